// The renderer launcher: how a command setting becomes arguments, and the
// program it names run on a path no shell ever sees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launch.h"
#include "tempdir.h"

namespace {

// Runs command settings through the launcher and checks the arguments, exit statuses and error
// texts that come back. The setting tests go through argsOf, which copies the launcher's
// NULL-terminated array into a vector, compares its length with the reported count and frees the
// array; a refusal yields an empty vector and the reason. The launching tests start real programs
// such as touch and test, so files on disk and exit statuses show how the path arrived. The text
// tests check two string builders whose results are released with gFree.
std::vector<std::string> argsOf(const char *command, const char *path, std::string *error = nullptr) {
  // Starts at -1 so that the 0 expected on a refusal must have been written by launchCmdArgs.
  int count = -1;
  const char *why = nullptr;
  char **args = launchCmdArgs(command, path, &count, &why);
  std::vector<std::string> out;
  if (!args) {
    EXPECT_EQ(count, 0);
    if (error) *error = why ? why : "";
    return out;
  }
  for (int i = 0; args[i]; i++) out.push_back(args[i]);
  EXPECT_EQ(count, (int)out.size());
  launchFreeArgs(args);
  return out;
}

TEST(LaunchArgs, CutTheSettingAndPutThePathInItsArgument) {
  const char *path = "/tmp/my scene; $(rm -rf x) `id` 'q\" %d.pov";
  // A quote escaped by a backslash stays in the argument, '' makes an empty argument and %% gives
  // one percent sign. The path's own blanks, quotes and %d must come out untouched, so none of
  // these rules may reach the text put in for %s.
  const struct {
    const char *command;
    std::vector<std::string> args;
  } cases[] = {
      {"povray +I%s", {"povray", std::string("+I") + path}},
      {"  povray\t+I%s   +W320 ", {"povray", std::string("+I") + path, "+W320"}},
      {"rendrib %s", {"rendrib", path}},
      {"povray +I\\\"%s\\\" -D", {"povray", std::string("+I\"") + path + "\"", "-D"}},
      {"povray '+I\"%s\"'", {"povray", std::string("+I\"") + path + "\""}},
      {"\"my renderer\" \"%s\" 100%%", {"my renderer", path, "100%"}},
      {"r 'a b' \"c\\\"d\\\\e\" f\\ g %s", {"r", "a b", "c\"d\\e", "f g", path}},
      {"r '' %s", {"r", "", path}},
  };
  for (const auto &c : cases) EXPECT_EQ(argsOf(c.command, path), c.args) << c.command;
}

TEST(LaunchArgs, RefuseSettingsThatCannotBeUsedSafely) {
  const char *refused[] = {
      "",              // no program
      "   ",           // no program
      "povray +I",     // no %s
      "povray %s %s",  // the path twice
      "povray %n%s",   // a conversion other than %s
      "povray %d %s",  //
      "povray %s %",   // a lone percent
      "povray \"%s",   // an unclosed quote
      "povray '%s",    //
  };
  for (const char *command : refused) {
    std::string error;
    EXPECT_TRUE(argsOf(command, "/tmp/a.pov", &error).empty()) << command;
    EXPECT_FALSE(error.empty()) << command;
  }
  EXPECT_TRUE(argsOf(NULL, "/tmp/a.pov").empty());
}

TEST(LaunchCmd, RunsTheProgramOnThePathAndNothingElse) {
  testsupport::TempDir dir;
  // a shell would make "ran" in the current folder, the temporary one here
  struct InDir {
    std::string before;
    explicit InDir(const std::string &to) {
      char here[4096];
      before = getcwd(here, sizeof here) ? here : ".";
      EXPECT_EQ(chdir(to.c_str()), 0);
    }
    // inDir is declared after dir and so destroyed first: the process is back in its former folder
    // before dir's destructor runs.
    ~InDir() { EXPECT_EQ(chdir(before.c_str()), 0); }
  } inDir(dir.path());
  std::string marker = dir.file("ran");
  std::string path = dir.file("scene with blanks; $(touch ran) `touch ran`.pov");
  const char *error = nullptr;
  EXPECT_EQ(launchCmd("touch %s", path.c_str(), &error), 0);
  EXPECT_EQ(access(path.c_str(), F_OK), 0) << "the file of the path itself";
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a shell ran the path";
  // the program's exit status comes back
  EXPECT_EQ(launchCmd("test -d %s", path.c_str(), &error), 1);
  EXPECT_EQ(launchCmd("test -f %s", path.c_str(), &error), 0);
  // extra arguments follow the setting's, each as it is
  const char *const size[] = {"=", path.c_str(), NULL};
  // Runs test with the path, "=" and the path again, which exits 0 because both sides match; with
  // "+W320" on the right it exits 1.
  EXPECT_EQ(launchCmdWith("test %s", path.c_str(), size, &error), 0);
  const char *const other[] = {"=", "+W320", NULL};
  EXPECT_EQ(launchCmdWith("test %s", path.c_str(), other, &error), 1);
}

TEST(LaunchCmd, ReportsWhatCouldNotRun) {
  const char *error = nullptr;
  // -1 stands apart from the exit statuses 0 and 1 of programs that did run.
  EXPECT_EQ(launchCmd("no-such-renderer-here %s", "/tmp/a.pov", &error), -1);
  ASSERT_NE(error, nullptr);
  error = nullptr;
  EXPECT_EQ(launchCmd("touch %d", "/tmp/a.pov", &error), -1);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(launchCmd("touch %d", "/tmp/a.pov", NULL), -1);
}

TEST(LaunchText, ReplacesOnlyTheFileNamesSuffix) {
  // A dot in a folder name is no suffix, so "/a.b/scene" gains ".rib", and "s.c.d" loses just its
  // last part.
  const struct {
    const char *path, *suffix, *result;
  } cases[] = {
      {"/a/scene.old", ".pov", "/a/scene.pov"}, {"/a/scene", ".pov", "/a/scene.pov"},
      {"/a.b/scene", ".rib", "/a.b/scene.rib"}, {"/a.b/s.c.d", ".tiff", "/a.b/s.c.tiff"},
      {"scene.x", ".pov", "scene.pov"},         {"", ".pov", ".pov"},
  };
  for (const auto &c : cases) {
    char *text = launchPathWithSuffix(c.path, c.suffix);
    EXPECT_STREQ(text, c.result) << c.path;
    gFree(text);
  }
}

TEST(LaunchText, FormatsTextsOfAnyLength) {
  std::string longText(5000, 'a');
  char *text = launchText("%s-%03d", longText.c_str(), 7);
  EXPECT_EQ(std::string(text), longText + "-007");
  gFree(text);
}

}  // namespace
