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
  setenv("ZK_A~Z", "tilde", 1);
  EXPECT_STREQ(zkGetEnv("zk", "a~z"), "tilde");  // letters only change case
  unsetenv("ZK_A~Z");
  // A missing or empty part names no variable, even one that the joined
  // name would be.
  setenv("TRELLIANT_", "no key", 1);
  setenv("_DIR", "no name", 1);
  setenv("(NULL)_DIR", "null name", 1);
  setenv("TRELLIANT_(NULL)", "null key", 1);
  EXPECT_EQ(zkGetEnv(nullptr, "dir"), nullptr);
  EXPECT_EQ(zkGetEnv("trelliant", nullptr), nullptr);
  EXPECT_EQ(zkGetEnv("trelliant", ""), nullptr);
  EXPECT_EQ(zkGetEnv("", "dir"), nullptr);
  for (const char *set : {"TRELLIANT_", "_DIR", "(NULL)_DIR", "TRELLIANT_(NULL)"}) unsetenv(set);
  std::string huge(2000, 'a');
  EXPECT_EQ(zkGetEnv(huge.c_str(), "dir"), nullptr);  // too long a name: no variable
  // The joined name holds at most 1023 characters; a longer one names no
  // variable, not even the one its first 1023 characters would name.
  for (int length : {1022, 1023, 1024}) {
    std::string name(length - 4, 'a'), variable(length - 4, 'A');
    variable += "_DIR";
    std::string cut = variable.substr(0, 1023);
    setenv(cut.c_str(), "/opt/cut", 1);
    setenv(variable.c_str(), "/opt/long", 1);
    const char *value = zkGetEnv(name.c_str(), "dir");
    if (length <= 1023)
      EXPECT_STREQ(value, "/opt/long") << length;
    else
      EXPECT_EQ(value, nullptr) << length;
    unsetenv(variable.c_str());
    unsetenv(cut.c_str());
  }
}

TEST(ZkSys, SetEnvKeepsTheCase) {
  zkSetEnv("zkTest", "Key", "value");
  EXPECT_STREQ(getenv("zkTest_Key"), "value");
  EXPECT_EQ(getenv("ZKTEST_KEY"), nullptr);
  zkSetEnv("zkTest", "Key", "");  // empty value: nothing happens
  zkSetEnv("zkTest", "Key", nullptr);
  zkSetEnv("zkTest", nullptr, "x");
  zkSetEnv("zkTest", "", "x");
  zkSetEnv("", "Key", "x");  // no name: no variable "_Key"
  zkSetEnv(nullptr, "Key", "x");
  for (const char *unset : {"_Key", "zkTest_", "zkTest_(null)", "(null)_Key"})
    EXPECT_EQ(getenv(unset), nullptr) << unset;
  EXPECT_STREQ(getenv("zkTest_Key"), "value");
  std::string huge(1100, 'v');
  zkSetEnv("zkTest", "Key", huge.c_str());  // longer than an entry may be
  EXPECT_STREQ(getenv("zkTest_Key"), "value");
  // The entry "zkTest_Key=value" holds at most 1023 characters.
  for (int length : {1022, 1023, 1024}) {
    std::string value(length - 11, 'v');
    zkSetEnv("zkTest", "Key", value.c_str());
    EXPECT_STREQ(getenv("zkTest_Key"), length <= 1023 ? value.c_str() : "value") << length;
    setenv("zkTest_Key", "value", 1);
  }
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
