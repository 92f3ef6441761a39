// System services: environment variables and the current folder.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tempdir.h"
#include "zkmem.h"
#include "zksys.h"

TEST(ZkSys, GetEnvJoinsAndUpperCases) {
  setenv("TRELLIANT_DIR", "/opt/t", 1);
  EXPECT_STREQ(zkGetEnv("trelliant", "dir"), "/opt/t");
  EXPECT_STREQ(zkGetEnv("Trelliant", "DIR"), "/opt/t");
  unsetenv("TRELLIANT_DIR");
  EXPECT_EQ(zkGetEnv("trelliant", "dir"), nullptr);
  EXPECT_EQ(zkGetEnv(nullptr, "dir"), nullptr);
  EXPECT_EQ(zkGetEnv("trelliant", ""), nullptr);
  EXPECT_EQ(zkGetEnv("", "dir"), nullptr);
  std::string huge(2000, 'a');
  EXPECT_EQ(zkGetEnv(huge.c_str(), "dir"), nullptr);  // too long a name: no variable
}

TEST(ZkSys, SetEnvKeepsTheCase) {
  zkSetEnv("zkTest", "Key", "value");
  EXPECT_STREQ(getenv("zkTest_Key"), "value");
  EXPECT_EQ(getenv("ZKTEST_KEY"), nullptr);
  zkSetEnv("zkTest", "Key", "");  // empty value: nothing happens
  zkSetEnv("zkTest", nullptr, "x");
  zkSetEnv("", "Key", "x");  // no name: no variable "_Key"
  EXPECT_EQ(getenv("_Key"), nullptr);
  EXPECT_STREQ(getenv("zkTest_Key"), "value");
  std::string huge(1100, 'v');
  zkSetEnv("zkTest", "Key", huge.c_str());  // longer than an entry may be
  EXPECT_STREQ(getenv("zkTest_Key"), "value");
  unsetenv("zkTest_Key");
}

TEST(ZkSys, Folders) {
  char start[PATH_MAX];
  ASSERT_NE(getcwd(start, sizeof start), nullptr);
  char *here = currentDir();
  ASSERT_NE(here, nullptr);
  EXPECT_STREQ(here, start);
  gFree(here);  // a tracked block

  {
    testsupport::TempDir dir;
    EXPECT_EQ(changeDir(dir.path().c_str()), 0);
    char *now = currentDir();
    EXPECT_EQ(std::string(now), dir.path());
    gFree(now);
    EXPECT_NE(changeDir("no/such/folder"), 0);
    EXPECT_NE(changeDir(nullptr), 0);

    // A current folder that no longer exists cannot be read.
    ASSERT_EQ(mkdir(dir.file("gone").c_str(), 0755), 0);
    ASSERT_EQ(changeDir(dir.file("gone").c_str()), 0);
    ASSERT_EQ(rmdir(dir.file("gone").c_str()), 0);
    EXPECT_EQ(currentDir(), nullptr);
    ASSERT_EQ(changeDir(start), 0);
  }
}
