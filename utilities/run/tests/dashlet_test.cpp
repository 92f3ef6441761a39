// The add-on build loaded the way the file manager loads it: process_refs
// opens a run window on the folder with the selection and returns only
// once that window has closed.
#include "run_fixture.h"
#include "runwindow.h"
#include "boundedthread.h"

#include <deadline.h>

#include <Application.h>
#include <Entry.h>
#include <Message.h>
#include <PathMap.h>
#include <ProcessTable.h>
#include <TextControl.h>
#include <TrackerAddOn.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

class DashletTest : public RunSandboxTest {
 protected:
  DashletTest() : RunSandboxTest("dashlet", "a folder") {}

  // Invokes the add-on on "a folder" with `files` selected, presses Run
  // with `command` once the window is up, and returns the lines run.
  Lines Invoke(const Lines& files, const char* command) {
    entry_ref directory;
    EXPECT_EQ(get_ref_for_path((fRoot / "a folder").c_str(), &directory), B_OK);
    BMessage selection(B_REFS_RECEIVED);
    for (const std::string& name : files) {
      const fs::path file = fRoot / "a folder" / name;
      std::ofstream(file) << "1\n2\n";
      entry_ref ref;
      EXPECT_EQ(get_ref_for_path(file.c_str(), &ref), B_OK);
      selection.AddRef("refs", &ref);
    }
    std::atomic<bool> returned{false};
    status_t status = B_ERROR;
    testsupport::BoundedThread tracker("the add-on's run_tracker_addon", [&] {
      status = platform::run_tracker_addon(DASHLET_PATH, &directory, &selection);
      returned = true;
    });
    BWindow* window = test_kit::FindWindow("Run", 30000000);
    EXPECT_NE(window, nullptr);
    if (window != nullptr) {
      // Found from its construction on: wait until it is shown and has
      // handed the selection to its view.
      const int32 shown =
          test_kit::AddIdlePredicate([window] { return test_kit::IsShown(window); });
      EXPECT_TRUE(test_kit::WaitUntilIdle());
      test_kit::RemoveIdlePredicate(shown);
      EXPECT_FALSE(returned.load());
      window->Lock();
      static_cast<BTextControl*>(window->FindView("runtext"))->SetText(command);
      BView* view = window->FindView("RunView");
      window->PostMessage(run::kRunMessage, view);
      window->Unlock();
    }
    EXPECT_TRUE(tracker.joinWithin(30))
        << "the add-on had not returned 30 s after its command was run; window found: "
        << (window != nullptr);
    EXPECT_EQ(status, B_OK);
    return TakeLog();
  }
};

}  // namespace

TEST_F(DashletTest, EachSelectedFileRunsOneLineWithItsQuotedPath) {
  const std::string folder = (fRoot / "a folder").string();
  const std::string cd = "shell cd '" + folder + "' && wc -l '" + folder + "/";
  EXPECT_EQ(Invoke({"one", "t w o", "3'"}, "wc -l $FILE"),
            (Lines{cd + "one'", cd + "t w o'", cd + "3'\\''" + "'"}));
  EXPECT_EQ(Invoke({"alone"}, "wc -l $FILE"), Lines{cd + "alone'"});
}

TEST_F(DashletTest, NoSelectionRunsTheCommandOnceInTheFolder) {
  EXPECT_EQ(Invoke({}, "ls"), Lines{"shell cd '" + (fRoot / "a folder").string() + "' && ls"});
}

TEST_F(DashletTest, TheAddOnKeepsItsOwnSettingsFile) {
  Invoke({}, "make");
  EXPECT_TRUE(fs::exists(platform::map_path("/boot/home/config/settings/x-vnd.qmv-run-addon")));
  EXPECT_FALSE(fs::exists(platform::map_path("/boot/home/config/settings/x-vnd.qmv-run")));
}

// Tracker hosts the add-on: closing the add-on's window must leave the
// host application running.
TEST_F(DashletTest, ClosingTheWindowAsksTheHostNothing) {
  BApplication host("application/x-vnd.dashlet-host-test");
  Invoke({}, "ls");
  EXPECT_EQ(host._RemoveQueuedMessages(B_QUIT_REQUESTED), 0);
}

// The add-on carries its own copy of the kits for when it is started as a
// program; loaded, it must leave the loading program's kits as they were
// (the copy's initialisers would make the application's messenger anew).
TEST(DashletAsAnAddOn, LoadingItLeavesTheProgramsKitsAsTheyWere) {
  const int status = testsupport::runInChildWithin(testsupport::kHangSeconds, [] {
    BApplication* application = new BApplication("application/x-vnd.dashlet-host-test");
    if (!be_app_messenger.IsValid()) return 2;
    status_t error;
    if (platform::load_tracker_addon(DASHLET_PATH, &error) == nullptr) return 3;
    const bool kept = be_app_messenger.IsValid();
    delete application;
    return kept ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "1: the application's messenger was made anew; 2, 3: no "
                          "application or no add-on; -1: hung";
}

TEST(TrackerAddOnLoader, RefusesWhatItCannotLoad) {
  entry_ref directory;
  BMessage refs;
  EXPECT_EQ(platform::run_tracker_addon("/nonexistent.so", &directory, &refs), B_ERROR);
  EXPECT_EQ(platform::run_tracker_addon(DASHLET_PATH, nullptr, &refs), B_BAD_VALUE);
  EXPECT_EQ(platform::run_tracker_addon(nullptr, &directory, &refs), B_BAD_VALUE);
}
