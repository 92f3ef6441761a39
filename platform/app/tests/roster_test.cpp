// The roster's launches of refs: executables started with their
// arguments, everything else handed to the desktop opener, paths always
// whole and absolute, the desktop's stand-ins for the platform's own
// programs, failures reported; recorded, never started.
#include <AppHooks.h>
#include <Roster.h>

#include <Entry.h>
#include <Path.h>
#include <PathMap.h>

#include <deadline.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Refs resolve through the storage kit's own resolver; launches are
// recorded.
class Launches : public testing::Test {
 protected:
  void SetUp() override {
    // The storage kit registers its resolver wherever refs exist; one test
    // takes it away, so it is put back after each.
    fPrevious = platform::set_ref_path_resolver(nullptr);
    platform::set_ref_path_resolver(fPrevious);
    ASSERT_NE(fPrevious, nullptr);
    platform::set_launch_recorder([this](const std::vector<std::string>& argv) {
      recorded.push_back(argv);
      return (status_t)B_OK;
    });
    const char* opener = getenv("SUITE_OPENER");
    if (opener != nullptr) fOpener = opener;
    fHadOpener = opener != nullptr;
    unsetenv("SUITE_OPENER");
  }
  void TearDown() override {
    platform::set_launch_recorder(nullptr);
    platform::set_ref_path_resolver(fPrevious);
    if (fHadOpener) setenv("SUITE_OPENER", fOpener.c_str(), 1);
  }

  entry_ref refFor(const std::string& path) {
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
    return ref;
  }

  testsupport::TempDir dir;
  std::vector<std::vector<std::string>> recorded;

 private:
  platform::RefPathResolver fPrevious = nullptr;
  std::string fOpener;
  bool fHadOpener = false;
};

}  // namespace

TEST_F(Launches, ExecutablesGetTheirArgumentsAndOtherEntriesGoToTheOpener) {
  const std::string script = dir.file("tool");
  ASSERT_TRUE(testsupport::writeFile(script, "#!/bin/sh\n"));
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  ASSERT_TRUE(testsupport::writeFile(dir.file("notes.txt"), "text"));
  ASSERT_TRUE(testsupport::writeFile(dir.file("-rf"), "a name like an option"));
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);

  const char* args[] = {"two words", "--flag", "$(ls)"};
  struct Case {
    std::string path;
    int argc;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {script, 3, {script, "two words", "--flag", "$(ls)"}},
      {script, 0, {script}},
      {dir.file("notes.txt"), 3, {"xdg-open", dir.file("notes.txt")}},
      {dir.file("-rf"), 0, {"xdg-open", dir.file("-rf")}},
      {dir.file("folder"), 0, {"xdg-open", dir.file("folder")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const entry_ref ref = refFor(c.path);
    team_id team = -1;
    EXPECT_EQ(be_roster->Launch(&ref, c.argc, args, &team), B_OK);
    EXPECT_GT(team, 0);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], c.argv);
    recorded.clear();
  }

  setenv("SUITE_OPENER", "my-opener", 1);
  const entry_ref notes = refFor(dir.file("notes.txt"));
  EXPECT_EQ(be_roster->Launch(&notes), B_OK);
  EXPECT_EQ(recorded,
            (std::vector<std::vector<std::string>>{{"my-opener", dir.file("notes.txt")}}));
}

TEST_F(Launches, FailuresStartNothing) {
  const std::string folder = dir.file("gone");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const entry_ref inGone = refFor(folder + "/file");
  ASSERT_EQ(rmdir(folder.c_str()), 0);

  EXPECT_EQ(be_roster->Launch(static_cast<const entry_ref*>(nullptr)), B_BAD_VALUE);
  EXPECT_EQ(be_roster->Launch(&inGone, -1, nullptr), B_BAD_VALUE);
  EXPECT_NE(be_roster->Launch(&inGone), B_OK) << "its folder is gone";
  EXPECT_EQ(be_roster->Launch("application/x-vnd.unknown"), B_LAUNCH_FAILED_APP_NOT_FOUND);
  platform::set_ref_path_resolver(nullptr);
  const entry_ref here = refFor(dir.path());
  EXPECT_EQ(be_roster->Launch(&here), B_NO_INIT);
  EXPECT_TRUE(recorded.empty());

  // What the resolver answers: its own failure, or no path at all, starts
  // nothing; a relative path is handed on so that it cannot read as an
  // option.
  const struct {
    const char* what;
    platform::RefPathResolver resolver;
    status_t launched;
    std::vector<std::vector<std::string>> started;
  } resolved[] = {
      {"refused",
       [](const entry_ref*, std::string*) { return (status_t)B_PERMISSION_DENIED; },
       B_PERMISSION_DENIED,
       {}},
      {"no path",
       [](const entry_ref*, std::string* path) {
         path->clear();
         return (status_t)B_OK;
       },
       B_ENTRY_NOT_FOUND,
       {}},
      {"relative",
       [](const entry_ref*, std::string* path) {
         *path = "-notes.txt";
         return (status_t)B_OK;
       },
       B_OK,
       {{"xdg-open", "./-notes.txt"}}},
  };
  for (const auto& r : resolved) {
    platform::set_ref_path_resolver(r.resolver);
    EXPECT_EQ(be_roster->Launch(&here), r.launched) << r.what;
    EXPECT_EQ(recorded, r.started) << r.what;
    recorded.clear();
  }
}

// Tracker and StyledEdit, by signature or by the ref of their literal path,
// are the desktop's file browser and text editor (named by the
// environment, else the opener); an executable installed at the literal
// path wins.
TEST_F(Launches, TheDesktopStandsInForTheFileBrowserAndTheTextEditor) {
  platform::ScopedStorageSandbox sandbox(dir.path());
  const std::string launchers = platform::map_path("/boot/beos/system");
  const std::string apps = platform::map_path("/boot/apps");
  ASSERT_EQ(system(("mkdir -p '" + launchers + "' '" + apps + "'").c_str()), 0);
  const std::string folder = dir.path();
  const char* args[] = {folder.c_str()};
  entry_ref tracker, editor;
  ASSERT_EQ(get_ref_for_path("/boot/beos/system/Tracker", &tracker), B_OK);
  ASSERT_EQ(get_ref_for_path("/boot/apps/StyledEdit", &editor), B_OK);

  struct Case {
    const char* what;
    const char* browser;  // SUITE_FILE_BROWSER, null: unset
    const char* editor;   // SUITE_TEXT_EDITOR
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {"application/x-vnd.Be-TRAK", nullptr, nullptr, {"xdg-open", folder}},
      {"application/x-vnd.be-trak", "nautilus", "gedit", {"nautilus", folder}},
      {"Tracker", "thunar", nullptr, {"thunar", folder}},
      {"application/x-vnd.Be-STEE", nullptr, nullptr, {"xdg-open", folder}},
      {"StyledEdit", "thunar", "mousepad", {"mousepad", folder}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.browser ? setenv("SUITE_FILE_BROWSER", c.browser, 1) : unsetenv("SUITE_FILE_BROWSER");
    c.editor ? setenv("SUITE_TEXT_EDITOR", c.editor, 1) : unsetenv("SUITE_TEXT_EDITOR");
    const std::string what = c.what;
    const status_t status = what == "Tracker"      ? be_roster->Launch(&tracker, 1, args)
                            : what == "StyledEdit" ? be_roster->Launch(&editor, 1, args)
                                                   : be_roster->Launch(c.what, 1, args);
    EXPECT_EQ(status, B_OK);
    EXPECT_EQ(recorded, std::vector<std::vector<std::string>>{c.argv});
    recorded.clear();
  }
  unsetenv("SUITE_TEXT_EDITOR");

  const std::string installed = launchers + "/Tracker";
  ASSERT_TRUE(testsupport::writeFile(installed, "#!/bin/sh\n"));
  ASSERT_EQ(chmod(installed.c_str(), 0755), 0);
  EXPECT_EQ(be_roster->Launch(&tracker, 1, args), B_OK);
  EXPECT_EQ(recorded, (std::vector<std::vector<std::string>>{{installed, folder}}));

  // A stand-in that is not on the machine is a clear failure (nothing is
  // recorded: the launch is real and cannot start).
  platform::set_launch_recorder(nullptr);
  setenv("SUITE_FILE_BROWSER", "/nonexistent/file-browser", 1);
  EXPECT_EQ(be_roster->Launch("application/x-vnd.Be-TRAK", 1, args), B_LAUNCH_FAILED_APP_NOT_FOUND);
  unsetenv("SUITE_FILE_BROWSER");
}

namespace {

// Sets an environment variable (null: unsets it) for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : fName(name) {
    const char* old = getenv(name);
    fHad = old != nullptr;
    if (fHad) fOld = old;
    value != nullptr ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { fHad ? setenv(fName, fOld.c_str(), 1) : unsetenv(fName); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* fName;
  std::string fOld;
  bool fHad = false;
};

}  // namespace

// Started with nothing to open, the file browser opens the user's home
// folder, and the text editor needs a program of its own: the opener alone
// would only print its usage.
TEST_F(Launches, TheFileBrowserGivenNothingOpensTheHomeFolder) {
  const std::string home = dir.file("home");
  ScopedEnv noBrowser("SUITE_FILE_BROWSER", nullptr);
  ScopedEnv noEditor("SUITE_TEXT_EDITOR", nullptr);
  struct passwd* entry = getpwuid(getuid());
  const std::string passwordHome = entry != nullptr ? entry->pw_dir : "";
  struct Case {
    const char* signature;
    const char* home;     // HOME; null: unset
    const char* program;  // SUITE_FILE_BROWSER or SUITE_TEXT_EDITOR; null: unset
    status_t launched;
    std::vector<std::vector<std::string>> started;
  };
  const char* kBrowser = "application/x-vnd.Be-TRAK";
  const char* kEditor = "application/x-vnd.Be-STEE";
  const Case cases[] = {
      {kBrowser, home.c_str(), nullptr, B_OK, {{"xdg-open", home}}},
      {kBrowser, home.c_str(), "nautilus", B_OK, {{"nautilus", home}}},
      {kBrowser, nullptr, nullptr, B_OK, {{"xdg-open", passwordHome}}},
      {kBrowser, "", nullptr, B_OK, {{"xdg-open", passwordHome}}},
      {kEditor, home.c_str(), nullptr, B_LAUNCH_FAILED_APP_NOT_FOUND, {}},
      {kEditor, home.c_str(), "gedit", B_OK, {{"gedit"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.signature) + " HOME=" + (c.home ? c.home : "(unset)") + " " +
                 (c.program ? c.program : "(opener)"));
    ScopedEnv homeSet("HOME", c.home);
    ScopedEnv program(c.signature == kBrowser ? "SUITE_FILE_BROWSER" : "SUITE_TEXT_EDITOR",
                      c.program);
    EXPECT_EQ(be_roster->Launch(c.signature, 0, nullptr), c.launched);
    EXPECT_EQ(recorded, c.started);
    recorded.clear();
  }

  // Really started: the opener found in PATH gets the home folder.
  const std::string bin = dir.file("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  const std::string said = dir.file("said");
  ASSERT_TRUE(testsupport::writeFile(
      bin + "/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + said + ".part' && mv '" +
                             said + ".part' '" + said + "'\n"));
  ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
  const char* path = getenv("PATH");
  ScopedEnv pathSet("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str());
  ScopedEnv homeSet("HOME", home.c_str());
  platform::set_launch_recorder(nullptr);
  team_id team = -1;
  ASSERT_EQ(be_roster->Launch(kBrowser, 0, nullptr, &team), B_OK);
  EXPECT_GT(team, 0);
  std::string arguments;
  EXPECT_TRUE(testsupport::waitUntil(30, [&] {
    arguments = testsupport::readFile(said);
    return !arguments.empty();
  })) << "the opener did not run within 30 s";
  EXPECT_EQ(arguments, "1|" + home + "|");
}
