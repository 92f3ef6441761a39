// The fixture both copy tests start from: a storage sandbox with an empty
// source folder "from" and an empty destination folder "to" in it.
#pragma once

#include <PathMap.h>
#include <gtest/gtest.h>
#include <tempdir.h>

#include <sys/stat.h>

#include <memory>
#include <string>

class TwoFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox = std::make_unique<platform::ScopedStorageSandbox>(root.path());
    from = root.file("from");
    to = root.file("to");
    ASSERT_EQ(mkdir(from.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(to.c_str(), 0755), 0);
  }
  void TearDown() override { sandbox.reset(); }

  testsupport::TempDir root;
  std::unique_ptr<platform::ScopedStorageSandbox> sandbox;
  std::string from, to;
};
