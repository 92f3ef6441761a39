// File panels: the answers of open, save and folder panels given by the
// test seam and by clicks in the panel window, cancelling, and an answer
// that waits for the next panel shown.
#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <FilePanel.h>
#include <ListView.h>
#include <Looper.h>
#include <Message.h>
#include <Path.h>
#include <Window.h>

#include <FilePanelScripts.h>
#include <TestKit.h>
#include <boundedthread.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Drives BFilePanel objects and checks the messages that reach a target looper. The fixture makes
// a temporary folder and runs a Recorder, which stores a copy of each message it receives; the
// test thread waits on that store through waitFor and Answers. Messages pile up for the length of
// a test, so each check waits for a running total, not for one new message. The last test does
// without the fixture: it makes its own application and checks what panels do once that has quit.
const uint32 kRawEnter = 0x47;

// A looper keeping copies of what it receives.
class Recorder : public BLooper {
 public:
  Recorder() : BLooper("panel target") {}
  // Runs in the looper's thread while the test reads from its own, hence the lock. The message is
  // copied because the looper frees it after this returns. Nothing is filtered or passed on to
  // BLooper, so whatever arrives here counts as an answer.
  void MessageReceived(BMessage* message) override {
    std::lock_guard<std::mutex> lock(fMutex);
    fMessages.push_back(*message);
  }
  std::vector<BMessage> Messages() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fMessages;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fMessages.size();
  }

 private:
  std::mutex fMutex;
  std::vector<BMessage> fMessages;
};

// Registers the condition as one more thing WaitUntilIdle has to wait for, and returns that call's
// result. The predicate is removed before returning because callers pass lambdas that capture
// their locals by reference.
bool waitFor(std::function<bool()> condition) {
  const int32 id = test_kit::AddIdlePredicate(condition);
  const bool idle = test_kit::WaitUntilIdle();
  test_kit::RemoveIdlePredicate(id);
  return idle;
}

// A missing ref, or one without a path, gives an empty string, so the caller's comparison fails
// instead of a std::string being built from null.
std::string refPath(const BMessage& message, const char* name, int32 index = 0) {
  entry_ref ref;
  if (message.FindRef(name, index, &ref) != B_OK) return "";
  BPath path(&ref);
  return path.Path() != nullptr ? path.Path() : "";
}

std::string text(const BMessage& message, const char* name) {
  const char* value = nullptr;
  return message.FindString(name, &value) == B_OK ? value : "";
}

// FindInt32's status is ignored: the caller relies on a missing field leaving the 0 in place,
// which no expected code equals.
int32 number(const BMessage& message, const char* name) {
  int32 value = 0;
  message.FindInt32(name, &value);
  return value;
}

// A folder with two files and a sub-folder, and a target looper.
class FilePanelTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::writeFile(fDir.file("alpha.txt"), "a"));
    ASSERT_TRUE(testsupport::writeFile(fDir.file("beta.txt"), "b"));
    ASSERT_EQ(mkdir(fDir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(get_ref_for_path(fDir.path().c_str(), &fFolder), B_OK);
    // Allocated with new and never deleted here, because a looper that has run deletes itself in
    // Quit; Quit must be called with the looper locked, as TearDown does.
    fRecorder = new Recorder;
    fRecorder->Run();
    fTarget = BMessenger(fRecorder);
  }
  void TearDown() override {
    if (fRecorder->Lock()) fRecorder->Quit();
  }
  // Waits for at least `count` messages since the test began and returns all of them. Callers then
  // assert the exact size, which also catches an answer sent twice.
  std::vector<BMessage> Answers(size_t count) {
    EXPECT_TRUE(waitFor([&] { return fRecorder->Count() >= count; }));
    return fRecorder->Messages();
  }

  testsupport::TempDir fDir;
  entry_ref fFolder;
  Recorder* fRecorder = nullptr;
  BMessenger fTarget;
};

}  // namespace

TEST_F(FilePanelTest, ScriptedAnswersReachTheTargetWithTheirFields) {
  struct Case {
    file_panel_mode mode;
    uint32 what;  // 0: the default message
    std::function<void(const std::string&)> answer;
    uint32 expectedWhat;
    std::string field;  // "refs", "directory" or "" for a cancel
  };
  const std::vector<Case> cases = {
      {B_OPEN_PANEL, 0,
       [](const std::string& dir) {
         EXPECT_TRUE(test_kit::AnswerFilePanel({dir + "/alpha.txt", dir + "/beta.txt"}));
       },
       B_REFS_RECEIVED, "refs"},
      {B_OPEN_PANEL, 'FolS',
       [](const std::string& dir) { EXPECT_TRUE(test_kit::AnswerFilePanel({dir + "/sub"})); },
       'FolS', "refs"},
      {B_SAVE_PANEL, 0,
       [](const std::string& dir) { EXPECT_TRUE(test_kit::AnswerSavePanel(dir.c_str(), "out")); },
       B_SAVE_REQUESTED, "directory"},
      {B_SAVE_PANEL, 'simg', [](const std::string&) { test_kit::CancelFilePanel(); }, B_CANCEL, ""},
  };
  // The recorder outlives the panels of the single cases, so the total grows by one per case: the
  // third case waits for 3 messages and looks at the last.
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedWhat);
    BFilePanel panel(c.mode, &fTarget, &fFolder, 0, true,
                     c.what != 0 ? new BMessage(c.what) : nullptr);
    panel.Show();
    EXPECT_TRUE(panel.IsShowing());
    c.answer(fDir.path());
    const std::vector<BMessage> answers = Answers(++seen);
    ASSERT_EQ(answers.size(), seen);
    const BMessage& got = answers.back();
    EXPECT_EQ(got.what, c.expectedWhat);
    // The answer can arrive before the panel has hidden itself, so this is waited for and not read
    // once.
    EXPECT_TRUE(waitFor([&] { return !panel.IsShowing(); })) << "hidden when done";
    if (c.field == "refs") {
      // Only the leading folder part is compared, so one check serves both open cases: "alpha.txt"
      // and "sub" lie in the same folder.
      EXPECT_EQ(refPath(got, "refs", 0).substr(0, fDir.path().size()), fDir.path());
    } else if (c.field == "directory") {
      EXPECT_EQ(refPath(got, "directory"), fDir.path());
      EXPECT_EQ(text(got, "name"), "out");
    } else {
      EXPECT_EQ(number(got, "old_what"), static_cast<int32>('simg'));
    }
  }
}

TEST_F(FilePanelTest, AnAnswerGivenWhileNoPanelIsShownWaitsForTheNextShow) {
  EXPECT_TRUE(test_kit::AnswerFilePanel({fDir.file("beta.txt")}));
  BFilePanel panel(B_OPEN_PANEL, &fTarget, &fFolder);
  // The scripted answer must not reach the target before Show, even though the panel already
  // exists.
  EXPECT_EQ(fRecorder->Count(), 0u);
  panel.Show();
  const std::vector<BMessage> answers = Answers(1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(refPath(answers[0], "refs"), fDir.file("beta.txt"));
}

TEST_F(FilePanelTest, TheWindowAnswersClicksKeysAndItsCloseBox) {
  // A folders-only panel: "Open" with nothing selected answers the folder
  // shown; a double click walks into "sub" first.
  BFilePanel folders(B_OPEN_PANEL, &fTarget, &fFolder, B_DIRECTORY_NODE, false);
  folders.Show();
  BWindow* window = folders.Window();
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(window); }));
  // Views may only be touched with their window locked, so all positions are worked out here and
  // used after the unlock.
  ASSERT_TRUE(window->Lock());
  BListView* list = static_cast<BListView*>(window->FindView("PanelList"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->CountItems(), 1) << "files are not offered";
  BRect row = list->ItemFrame(0);
  BPoint rowPoint = list->ConvertToScreen(BPoint(row.left + 20, row.top + 4));
  BRect openFrame = window->FindView("PanelDefault")->Frame();
  // A view's Frame is in its parent's coordinates, so the parent converts it to the screen; the
  // window then converts both points into its own coordinates for Click.
  BPoint open = window->FindView("PanelDefault")
                    ->Parent()
                    ->ConvertToScreen(BPoint(openFrame.left + 10, openFrame.top + 10));
  window->ConvertFromScreen(&rowPoint);
  window->ConvertFromScreen(&open);
  // The window's thread needs this lock to handle the clicks that follow.
  window->Unlock();
  test_kit::Click(window, rowPoint, B_PRIMARY_MOUSE_BUTTON, 0, 1);
  test_kit::Click(window, rowPoint, B_PRIMARY_MOUSE_BUTTON, 0, 2);
  // The walk into "sub" has to finish first, so that "Open" answers for the new folder with
  // nothing selected in it.
  test_kit::WaitUntilIdle();
  test_kit::Click(window, open);
  std::vector<BMessage> answers = Answers(1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(refPath(answers[0], "refs"), fDir.file("sub"));

  // A save panel: a typed name and Enter; then the close box cancels.
  BFilePanel save(B_SAVE_PANEL, &fTarget, &fFolder);
  save.SetSaveText("typed");
  save.Show();
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(save.Window()); }));
  test_kit::TypeKey(save.Window(), kRawEnter);
  answers = Answers(2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].what, static_cast<uint32>(B_SAVE_REQUESTED));
  EXPECT_EQ(text(answers[1], "name"), "typed");
  EXPECT_EQ(refPath(answers[1], "directory"), fDir.path());
  // The answer above hid the panel but did not end its window, so the same object can be shown and
  // answered again.
  save.Show();
  test_kit::CloseBox(save.Window());
  answers = Answers(3);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[2].what, static_cast<uint32>(B_CANCEL));
  EXPECT_TRUE(waitFor([&] { return !save.IsShowing(); }));
  EXPECT_TRUE(test_kit::ShownFilePanels().empty());

  // "Parent" from a folder just below the root shows the root.
  ASSERT_EQ(folders.SetPanelDirectory("/usr"), B_OK);
  folders.Show();
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(window); }))
      << "the panel was not shown again";
  ASSERT_TRUE(window->Lock());
  static_cast<BButton*>(window->FindView("PanelParent"))->Invoke();
  window->Unlock();
  test_kit::WaitUntilIdle();
  test_kit::Click(window, open);
  answers = Answers(4);
  ASSERT_EQ(answers.size(), 4u);
  // The parent of "/usr" is "/", and with no row selected the panel answers the folder it shows.
  EXPECT_EQ(refPath(answers[3], "refs"), "/");
}

TEST(FilePanelQuit, ShownAndHiddenPanelsLetTheApplicationQuitAndAreDeletedAfterwards) {
  BApplication* app = new BApplication("application/x-vnd.test-panel-quit");
  BFilePanel* shown = new BFilePanel(B_SAVE_PANEL);
  BFilePanel* hidden = new BFilePanel(B_OPEN_PANEL);
  shown->Show();
  // One window is on screen and the other has been shown and hidden again, so quitting is tried
  // with both states.
  hidden->Show();
  hidden->Hide();
  // Posted before Run starts: the request waits in the queue and is handled once the loop runs.
  app->PostMessage(B_QUIT_REQUESTED);
  // Run gets a thread of its own so that a panel holding up the quit fails the test after 10 s and
  // does not hang it.
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  ASSERT_TRUE(runner.joinWithin(10)) << "Run had not ended 10 s after the quit request";
  // The windows went with the application: the panels' calls do nothing.
  EXPECT_FALSE(shown->IsShowing());
  shown->SetSaveText("late");
  EXPECT_FALSE(hidden->Messenger().IsValid());
  delete shown;
  delete hidden;
  delete app;
}
