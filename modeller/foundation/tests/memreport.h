// A test program's tracked-allocator report: opened in a folder of the
// program's own before any test and handed whole to a check when the program
// ends (each test runs as a program of its own under ctest).
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

#include "tempdir.h"
#include "zkmem.h"

// The tracked allocator's report of what `body` does in this process: the
// allocator is closed and opened again with the report on, in a temporary
// folder, for the body alone; the report's text is given back, or a line
// saying why there is none.
inline std::string trackedReportDuring(const std::function<void()> &body) {
  testsupport::TempDir dir;
  char here[4096];
  if (!getcwd(here, sizeof here) || chdir(dir.path().c_str()) != 0) return "no folder for the report";
  setenv("ZKDEV", "TRUE", 1);
  gMemClose();
  gMemInit();
  body();
  gMemClose();
  unsetenv("ZKDEV");
  std::string report = testsupport::readFile(dir.file("mem.dbg"));
  return chdir(here) == 0 ? report : "cannot go back to the working folder";
}

class TrackedMemoryReport : public ::testing::Environment {
 public:
  // `name` starts the temporary folder's name; `check` reads the report.
  TrackedMemoryReport(std::string name, std::function<void(const std::string &)> check)
      : name_(std::move(name)), check_(std::move(check)) {}

  void SetUp() override {
    std::string pattern = testsupport::tempFolder() + "/" + name_ + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    setenv("ZKDEV", "TRUE", 1);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    gMemInit();
    ASSERT_EQ(chdir(here), 0);
  }
  void TearDown() override {
    gMemClose();
    check_(testsupport::readFile(dir_ + "/mem.dbg"));
    unlink((dir_ + "/mem.dbg").c_str());
    rmdir(dir_.c_str());
  }

 private:
  std::string name_;
  std::function<void(const std::string &)> check_;
  std::string dir_;
};
