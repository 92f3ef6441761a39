// The installer application: start-up on an executable without a package
// quits after one "Quit" alert, a self-extracting installer reaches the
// install window's hand-over with its file name, and the alert functions
// are real alerts whose answers the test scripts.
#include "Alerts.h"
#include "InstallApp.h"
#include "InstallPack.h"

#include <AppDefs.h>
#include <Errors.h>
#include <TestKit.h>
#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

using testsupport::run;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Records the hand-over, then ends the loop.
class RecordingApp : public InstallApp {
 public:
  using InstallApp::InstallApp;
  std::string windowName;
  int32 windows = 0;

 protected:
  void OpenInstallWindow(const char* name, InstallPack* package) override {
    windowName = name;
    windows++;
    InstallApp::OpenInstallWindow(name, package);
    PostMessage(B_QUIT_REQUESTED);
  }
};

std::string ownExecutable() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return std::string(path, length > 0 ? (size_t)length : 0);
}

TEST(InstallApp, StartsOnlyOnAnExecutableCarryingAPackage) {
  REQUIRE_TOOL("objcopy", "binutils");
  TempDir dir;
  ASSERT_EQ(0, run("mkdir -p " + dir.file("Demo") + " && printf x > " + dir.file("Demo/f")));
  writeFile(dir.file("m.json"), R"({"name": "Demo", "groups": [{"name": "Base"}]})");
  ASSERT_EQ(0, run(testsupport::python3() + " " + std::string(INSTALLER_TOOLS) +
                   "/mkpkg.py --append-to " + ownExecutable() + " " + dir.file("Demo") + " " +
                   dir.file("m.json") + " " + dir.file("DemoInstaller")));
  struct Case {
    std::string file;  // empty: none given, the program's own file
    int32 windows;
    std::vector<std::string> alerts;
  } cases[] = {
      {ownExecutable(), 0, {"Could not read the size resource."}},
      {"", 0, {"Could not read the size resource."}},
      {dir.file("DemoInstaller"), 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test_kit::ScopedRecording recording;
    for (size_t i = 0; i < c.alerts.size(); i++) test_kit::AnswerAlert(0);
    entry_ref ref;
    if (!c.file.empty()) {
      ASSERT_EQ(B_OK, get_ref_for_path(c.file.c_str(), &ref));
    }
    RecordingApp* app = new RecordingApp(c.file.empty() ? nullptr : &ref);
    app->Run();
    EXPECT_EQ(c.windows, app->windows);
    if (c.windows > 0) {
      EXPECT_EQ("DemoInstaller", app->windowName);
      ASSERT_NE(nullptr, app->Package());
      EXPECT_GT(app->Package()->PackageStart(), 0);
    }
    delete app;
    std::vector<test_kit::Offered> log = test_kit::TakeAlertLog();
    ASSERT_EQ(c.alerts.size(), log.size());
    for (size_t i = 0; i < log.size(); i++) {
      EXPECT_EQ(c.alerts[i], log[i].text);
      EXPECT_EQ(std::vector<std::string>{"Quit"}, log[i].labels);
      EXPECT_EQ("", log[i].title);
    }
  }
}

TEST(InstallAlerts, AnswersAndTextsAreTheAlertsOwn) {
  test_kit::ScopedRecording recording;
  test_kit::AnswerAlert(1);
  EXPECT_EQ((int32)B_CANCELED,
            handleInstallError("Error creating new file \"%s\".", "a%sb", B_ERROR, nullptr));
  test_kit::AnswerAlert(0);
  EXPECT_EQ(0, handleInstallError("Error creating new file \"%s\".", "x", B_ERROR, nullptr));
  test_kit::AnswerAlert(0);
  EXPECT_EQ(0, doError("100% done", nullptr));
  // The engine's sink goes to the same alerts while the application lives.
  entry_ref ref;
  ASSERT_EQ(B_OK, get_ref_for_path(ownExecutable().c_str(), &ref));
  InstallApp* app = new InstallApp(&ref);
  test_kit::AnswerAlert(1);
  EXPECT_FALSE(askContinue("Go on?"));
  delete app;
  // Without the application no alert is shown: the engine's own sink
  // answers, and never goes on (an alert shown all the same would).
  test_kit::AnswerAlert(0);
  EXPECT_FALSE(askContinue("Go on alone?"));

  std::vector<test_kit::Offered> log = test_kit::TakeAlertLog();
  ASSERT_EQ(4u, log.size());
  EXPECT_EQ("Error creating new file \"a%sb\".", log[0].text);
  EXPECT_EQ((std::vector<std::string>{"Continue", "Cancel"}), log[0].labels);
  EXPECT_EQ("Cancel", log[0].choice);
  EXPECT_EQ("Continue", log[1].choice);
  EXPECT_EQ("100% done", log[2].text);
  EXPECT_EQ(std::vector<std::string>{"OK"}, log[2].labels);
  EXPECT_EQ("Go on?", log[3].text);
  EXPECT_EQ((std::vector<std::string>{"Continue", "Cancel"}), log[3].labels);
}

}  // namespace
