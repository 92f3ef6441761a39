// What the run tools' window tests share: a fresh folder under the
// temporary folder as the storage sandbox, and a fake process table whose
// log tells the lines run, both for one test.
#pragma once

#include <PathMap.h>
#include <ProcessTable.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

class RunSandboxTest : public ::testing::Test {
 protected:
  using Lines = std::vector<std::string>;

  // The root is <temp>/<prefix>-<pid>, made with `folder` inside it (the
  // root alone when folder is empty); it is removed with the test.
  RunSandboxTest(const char* prefix, const char* folder)
      : fRoot(std::filesystem::temp_directory_path() /
              (std::string(prefix) + "-" + std::to_string(getpid()))),
        fMade(std::filesystem::create_directories(fRoot / folder)),
        fSandbox(fRoot.string()) {}
  ~RunSandboxTest() override { std::filesystem::remove_all(fRoot); }

  // The lines run since the last call.
  Lines TakeLog() {
    Lines log = fTable.Log();
    fTable.ClearLog();
    return log;
  }

  std::filesystem::path fRoot;
  bool fMade;
  platform::ScopedStorageSandbox fSandbox;
  platform::FakeProcessTable fTable;
  platform::ScopedProcessTable fInstall{&fTable};
};
