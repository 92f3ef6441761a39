// The main window's menu bar and commands, headless in a sandbox: every
// item with a shortcut sends its code when Alt (+Shift) and its key are
// typed, every menu opens as the table says (a PNG per menu); Open in Left
// and Right Pane wrap round the panes; operation messages go to the next
// pane only when a keyboard command made them; the replies of other
// windows (601, 602, 614, 617) arrive as posted messages; the folder tree
// comes and goes with its keys and is saved; help pages, the file browser
// and the about box; Delete asks first; Empty Trash, naming what stays;
// Zoom there and back.
#include <AppDefs.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Path.h>
#include <PathMap.h>
#include <Screen.h>
#include <TestKit.h>
#include <Window.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <optional>

#include "DirListItem.h"
#include "DirPane.h"
#include "DirView.h"
#include "HalvrenApplication.h"
#include "HalvrenWindow.h"
#include "Messages.h"
#include "Operations.h"
#include "peer.h"
#include "tempdir.h"
#include "boundedthread.h"

namespace {

using testsupport::writeFile;

const uint32 kRawEscape = 0x01;
const uint32 kCommand = B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
const uint32 kShift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;

// The raw keys (the platform's PC layout) of the shortcuts' characters.
uint32 RawKey(char key) {
  static const std::map<char, uint32> raw = {{'O', 0x2f},
                                             {'E', 0x29},
                                             {'I', 0x2e},
                                             {'Y', 0x2c},
                                             {'N', 0x51},
                                             {'T', 0x2b},
                                             {'S', 0x3d},
                                             {'Q', 0x27},
                                             {'P', 0x30},
                                             {'D', 0x3e},
                                             {'U', 0x2d},
                                             {'F', 0x3f},
                                             {'V', 0x4f},
                                             {'R', 0x2a},
                                             {'/', 0x55},
                                             {'1', 0x12},
                                             {'2', 0x13},
                                             {'3', 0x14},
                                             {'4', 0x15},
                                             {'5', 0x16},
                                             {'6', 0x17},
                                             {'7', 0x18},
                                             {'8', 0x19},
                                             {'9', 0x1a},
                                             {'0', 0x1b},
                                             {(char)B_UP_ARROW, 0x57},
                                             {(char)B_LEFT_ARROW, 0x61},
                                             {(char)B_DOWN_ARROW, 0x62},
                                             {(char)B_RIGHT_ARROW, 0x63}};
  auto at = raw.find(key);
  EXPECT_NE(at, raw.end()) << "no raw key for " << (int)key;
  return at != raw.end() ? at->second : 0;
}

// The main window with its menu bar, logging the codes it gets instead of
// acting on them (the window's Quit too).
class LoggingWindow : public HalvrenWindow {
 public:
  LoggingWindow() : HalvrenWindow(BRect(50, 50, 849, 549), "menus") {}
  void MessageReceived(BMessage* message) override { Log(message->what); }
  bool QuitRequested() override {
    Log(B_QUIT_REQUESTED);
    return false;
  }
  std::vector<uint32> Take() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<uint32> codes;
    codes.swap(fCodes);
    return codes;
  }

 private:
  void Log(uint32 code) {
    std::lock_guard<std::mutex> lock(fMutex);
    fCodes.push_back(code);
  }
  std::mutex fMutex;
  std::vector<uint32> fCodes;
};

TEST(ZubrantMenus, EveryShortcutSendsItsItemsCodeAndEveryMenuOpensAsTabled) {
  // The window sets up the Terminal's profile in the home folder.
  testsupport::TempDir tmp;
  platform::ScopedStorageSandbox sandbox{tmp.path()};
  test_kit::ScopedRecording recording;
  LoggingWindow* window = new LoggingWindow;
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  std::vector<uint32> expected;
  for (int i = 0; i < kMenuEntryCount; i++) {
    const MenuEntry& entry = kMenuEntries[i];
    if (entry.key == 0) continue;
    SCOPED_TRACE(entry.label);
    test_kit::TypeKey(window, RawKey(entry.key), kCommand | (entry.shift ? kShift : 0));
    expected.push_back(entry.code);
  }
  EXPECT_EQ(window->Take(), expected);

  // Each title opens its menu with the table's items in order.
  for (int m = 0; m < kMenuCount; m++) {
    SCOPED_TRACE(kMenuTitles[m]);
    BRect title;
    ASSERT_TRUE(window->Lock());
    title = window->menuBar->ItemAt(m)->Frame();
    window->Unlock();
    test_kit::Click(window, title.LeftTop() + BPoint(3, 3));
    BWindow* menu = test_kit::FindWindow(kMenuTitles[m], 30000000);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const std::string png =
        testsupport::besideProgram(std::string("zubrant_menu_") + std::to_string(m) + ".png");
    EXPECT_EQ(test_kit::SavePng(menu, png.c_str()), B_OK);
    test_kit::TypeKey(menu, kRawEscape);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const std::vector<test_kit::Offered> offered = test_kit::TakeMenuLog();
    ASSERT_EQ(offered.size(), 1u);
    std::vector<std::string> labels;
    for (int i = 0; i < kMenuEntryCount; i++)
      if (kMenuEntries[i].menu == m) labels.push_back(kMenuEntries[i].label);
    EXPECT_EQ(offered[0].title, kMenuTitles[m]);
    EXPECT_EQ(offered[0].labels, labels);
  }
  EXPECT_TRUE(window->Take().empty()) << "a menu closed by Escape sends nothing";
  if (window->Lock()) window->Quit();
}

// The program started in this process on a sandbox home.
class Commands : public ::testing::Test {
 protected:
  Commands() : sandbox(tmp.path()) {
    home = platform::native_folders().home;
    for (const char* dir : {"alpha", "alpha/inner", "beta"})
      mkdir((home + "/" + dir).c_str(), 0755);
    writeFile(home + "/one.txt", "1");
  }
  ~Commands() override {
    if (app == nullptr) return;
    window()->PostMessage(B_QUIT_REQUESTED);
    if (!runner->joinWithin(30)) {
      ADD_FAILURE() << "the application's Run had not ended 30 s after it was asked to quit";
      return;  // the runner's guard names the hang and ends the run
    }
    delete app;
  }
  void Start(int panes) {
    mkdir((platform::native_folders().settings + "/Zubrant").c_str(), 0755);
    std::string prefs = "NumPanes=" + std::to_string(panes) + "\n";
    for (int i = 0; i < panes; i++) prefs += "Pane" + std::to_string(i) + "=" + home + "\n";
    writeFile(platform::native_folders().settings + "/Zubrant/Zubrant.pref", prefs);
    app = new HalvrenApplication;
    runner.emplace("the application's Run", [this] { app->Run(); });
    Idle();
  }
  void Idle() { ASSERT_TRUE(test_kit::WaitUntilIdle()); }
  HalvrenWindow* window() { return app->mainWindow; }
  void Locked(const std::function<void()>& f) {
    ASSERT_TRUE(window()->Lock());
    f();
    window()->Unlock();
  }
  // Pane `pane` takes the focus with the row of that name selected.
  void Choose(int pane, const char* name) {
    Locked([&] {
      DirView* list = window()->panes[pane]->list;
      list->MakeFocus(true);
      for (int32 i = 0; i < list->CountItems(); i++)
        if (list->RowAt(i)->name == name) list->Select(i);
    });
  }
  void Post(BMessage message) {
    window()->PostMessage(&message);
    Idle();
  }
  std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    Locked([&] {
      for (DirPane* pane : window()->panes) paths.push_back(pane->list->path);
    });
    return paths;
  }

  testsupport::TempDir tmp;
  platform::ScopedStorageSandbox sandbox;
  std::string home;
  HalvrenApplication* app = nullptr;
  std::optional<testsupport::BoundedThread> runner;
};

TEST_F(Commands, OpenInLeftAndRightPaneWrapRound) {
  struct Case {
    int panes, focused;
    const char* row;
    uint32 command;
    int changed;         // the pane that moves, -1 none
    const char* folder;  // below home, "" for home itself
  };
  const Case cases[] = {
      {3, 2, "alpha", MSG_OPEN_RIGHT, 0, "/alpha"},  // from the last to the first
      {3, 0, "alpha", MSG_OPEN_LEFT, 2, "/alpha"},   // from the first to the last
      {3, 1, "alpha", MSG_OPEN_LEFT, 0, "/alpha"},
      {2, 0, "one.txt", MSG_OPEN_LEFT, -1, ""},      // a file: nothing
      {2, 0, "one.txt", MSG_OPEN_RIGHT, 1, ""},      // a file: its folder
      {1, 0, "alpha", MSG_OPEN_RIGHT, 0, "/alpha"},  // one pane: itself
      {1, 0, "alpha", MSG_OPEN_LEFT, 0, "/alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.panes) + " panes, from " + std::to_string(c.focused) + " " +
                 c.row + " " + std::to_string(c.command));
    Start(c.panes);
    // The neighbour first moves away from home so that a change shows.
    if (c.changed >= 0 && c.changed != c.focused)
      Locked([&] { window()->panes[c.changed]->SetPath((home + "/beta").c_str()); });
    std::vector<std::string> expected = Paths();
    Choose(c.focused, c.row);
    Post(BMessage(c.command));
    if (c.changed >= 0) expected[c.changed] = home + c.folder;
    EXPECT_EQ(Paths(), expected);
    window()->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(runner->joinWithin(30))
        << "the application's Run had not ended 30 s after it was asked to quit";
    delete app;
    app = nullptr;
  }
}

// The commands on the focused pane's list and on the panes, each from two
// panes on home with "alpha" selected in the first.
TEST_F(Commands, ListAndPaneCommandsActOnTheFocusedPane) {
  struct Case {
    uint32 command;
    std::vector<std::string> paths;  // below home, "" for home
    int focused;                     // the pane with the focus after it
  };
  const Case cases[] = {
      {MSG_OPEN, {"/alpha", ""}, 0},
      {MSG_DOWN_LEVEL, {"", ""}, 0},  // only back down after Up a Level
      {MSG_UP_LEVEL, {"/..", ""}, 0},
      {MSG_ADD_PANE, {"", "", ""}, 2},
      {MSG_REMOVE_PANE, {""}, 0},
      {MSG_DEFAULT_PANES, {"", ""}, 1},
      {MSG_FOCUS_PANE + 1, {"", ""}, 1},
      {MSG_FOCUS_PANE + 2, {"", ""}, 0},  // "Pane 3" of two: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Start(2);
    Choose(0, "alpha");
    Post(BMessage(c.command));
    std::vector<std::string> expected;
    for (const std::string& path : c.paths) {
      std::string full = home + path;
      if (path == "/..") full = home.substr(0, home.rfind('/'));
      expected.push_back(full);
    }
    EXPECT_EQ(Paths(), expected);
    Locked([&] {
      ASSERT_LT(c.focused, (int)window()->panes.size());
      EXPECT_TRUE(window()->panes[c.focused]->list->IsFocus());
    });
    window()->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(runner->joinWithin(30))
        << "the application's Run had not ended 30 s after it was asked to quit";
    delete app;
    app = nullptr;
  }
}

TEST_F(Commands, KeyboardOperationsGoToTheNextPaneAndRepliesArriveAsPostedMessages) {
  Start(3);
  // The operation windows are recorded instead of opened.
  struct Started {
    std::string title, destination;
  };
  static std::mutex mutex;
  static std::vector<Started> started;
  SetOperationStarter(
      [](BRect, const char* title, const char* destination, const BMessage*, BHandler*) {
        std::lock_guard<std::mutex> lock(mutex);
        started.push_back({title, destination});
      });
  Locked([&] { window()->panes[0]->SetPath((home + "/beta").c_str()); });
  entry_ref one;
  ASSERT_EQ(get_ref_for_path((home + "/one.txt").c_str(), &one), B_OK);
  struct Case {
    const char* dragging;  // null: no field
    size_t operations;
  };
  for (const Case& c : {Case{"false", 1}, Case{"true", 0}, Case{nullptr, 0}}) {
    Choose(2, "one.txt");
    BMessage copy(B_SIMPLE_DATA);
    copy.AddRef("refs", &one);
    copy.AddString("From", home.c_str());
    if (c.dragging) copy.AddString("Dragging", c.dragging);
    Post(copy);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(started.size(), c.operations) << (c.dragging ? c.dragging : "none");
    // From the last pane the next one is the first, on "beta".
    if (c.operations > 0) {
      EXPECT_EQ(started[0].destination, home + "/beta");
    }
    started.clear();
  }
  SetOperationStarter(nullptr);

  // 601: query results in the focused list.
  BMessage results(MSG_QUERY_RESULTS);
  results.AddRef("ref", &one);
  results.AddString("QueryString", "name == one.txt");
  Choose(1, "alpha");
  Post(results);
  Locked([&] {
    DirView* list = window()->panes[1]->list;
    EXPECT_EQ(list->mode, MODE_QUERY);
    ASSERT_EQ(list->CountItems(), 1);
    EXPECT_EQ(list->RowAt(0)->name, home + "/one.txt");
    // Get Info and "Terminal at" take a query row's own path.
    list->Select(0);
    std::string item;
    list->GetItemPath(&item);
    EXPECT_EQ(item, home + "/one.txt");
  });
  Post(BMessage(MSG_GET_INFO));
  BWindow* info = test_kit::FindWindow("one.txt Info");
  ASSERT_NE(info, nullptr) << "Get Info on the query row";
  ASSERT_TRUE(info->Lock());
  info->Quit();
  Idle();
  // 614: the panes read the settings again.
  writeFile(platform::native_folders().settings + "/Zubrant/Zubrant.pref", "ShowHeader=0\n");
  Post(BMessage(MSG_PREFS_CHANGED));
  Locked([&] {
    for (DirPane* pane : window()->panes) EXPECT_FALSE(pane->ShowsHeader());
  });
  // 602 with a session that does not exist fails to connect (one alert)
  // and leaves the pane where it was; 617, Disconnect on a local pane and
  // "Pane 7" of three change nothing.
  const std::vector<std::string> before = Paths();
  test_kit::ScopedRecording failedSession;
  test_kit::AnswerAlert(0);
  BMessage session(MSG_FTP_SESSION);
  session.AddString("session", "nowhere.ftp");
  Post(session);
  EXPECT_EQ(test_kit::TakeAlertLog().size(), 1u) << "the failed connection's alert";
  BMessage permissions(MSG_SET_PERMISSIONS);
  permissions.AddString("Permissions", "777");
  Post(permissions);
  Post(BMessage(MSG_END_FTP));
  Post(BMessage(MSG_FOCUS_PANE + 6));
  EXPECT_EQ(Paths(), before);
  Locked([&] { EXPECT_TRUE(window()->panes[1]->list->IsFocus()); });
}

TEST_F(Commands, TheTreeComesAndGoesWithItsKeysAndIsSaved) {
  Start(2);
  Choose(1, "alpha");
  test_kit::TypeKey(window(), RawKey('V'), kCommand);
  Idle();
  Locked([&] {
    EXPECT_EQ(window()->panes[0]->tree, nullptr);
    ASSERT_NE(window()->panes[1]->tree, nullptr);
    // The tree takes the left third, the list the rest.
    const BRect pane = window()->panes[1]->Bounds();
    EXPECT_NEAR(window()->panes[1]->treeContainer->Frame().Width(), pane.Width() / 3, 1);
    EXPECT_GT(window()->panes[1]->listContainer->Frame().left, pane.Width() / 3 - 1);
    window()->SaveSettings();
  });
  const std::string prefs =
      testsupport::readFile(platform::native_folders().settings + "/Zubrant/Zubrant.pref");
  EXPECT_NE(prefs.find("Pane1_Type=1"), std::string::npos);
  EXPECT_NE(prefs.find("Pane0_Type=0"), std::string::npos);
  EXPECT_EQ(test_kit::SavePng(window(), testsupport::besideProgram("zubrant_tree.png").c_str()),
            B_OK);
  test_kit::TypeKey(window(), RawKey('V'), kCommand | kShift);
  Idle();
  Locked([&] { EXPECT_EQ(window()->panes[1]->tree, nullptr); });
}

TEST_F(Commands, HelpTrackerAboutEmptyTrashAndZoom) {
  test_kit::ScopedRecording recording;
  Start(2);
  Choose(0, "alpha");
  test_kit::AnswerAlert(0);
  for (uint32 code : {MSG_HELP, MSG_KEYBOARD_HELP, MSG_OPEN_TRACKER, MSG_ABOUT})
    Post(BMessage(code));
  // The help pages lie beside the program; without a launcher folder the
  // file browser is reached by its signature.
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  std::string folder(self, (size_t)length);
  folder.erase(folder.rfind('/'));
  EXPECT_EQ(recording.TakeLaunches(),
            (std::vector<std::vector<std::string>>{{"xdg-open", folder + "/Index.html"},
                                                   {"xdg-open", folder + "/keyboardzr.html"},
                                                   {"xdg-open", home}}));
  const std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "About Zubrant");
  EXPECT_EQ(alerts[0].labels, std::vector<std::string>{"Big Deal"});
  EXPECT_EQ(alerts[0].text.rfind("Zubrant v0.7.2\n\n", 0), 0u) << alerts[0].text;

  // Delete File(s) asks first (answered Cancel here: alpha stays).
  test_kit::AnswerAlert(0);
  Post(BMessage(MSG_DELETE));
  const std::vector<test_kit::Offered> asked = test_kit::TakeAlertLog();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Sir?");
  EXPECT_NE(asked[0].text.find("\n\talpha"), std::string::npos) << asked[0].text;
  struct stat st;
  EXPECT_EQ(stat((home + "/alpha").c_str(), &st), 0);

  // Empty Trash: a folder with its contents and a file go, without asking.
  BPath trash;
  ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &trash, true), B_OK);
  const std::string files = trash.Path();
  ASSERT_EQ(testsupport::run("mkdir -p '" + files + "/old/deeper' && touch '" + files +
                             "/old/deeper/f' '" + files + "/loose'"),
            0);
  Post(BMessage(MSG_EMPTY_TRASH));
  EXPECT_EQ(testsupport::runOutput("ls -A '" + files + "'"), "");
  EXPECT_TRUE(test_kit::TakeAlertLog().empty()) << "nothing failed, nothing to say";

  // An item of the Trash that cannot be deleted whole (it holds an
  // immutable file) is named in an alert; the rest goes.
  REQUIRE_TOOL("chattr", "e2fsprogs");
  ASSERT_EQ(testsupport::run("mkdir -p '" + files + "/kept' && touch '" + files + "/kept/stuck' '" +
                             files + "/other' && chattr +i '" + files + "/kept/stuck'"),
            0);
  test_kit::AnswerAlert(0);
  Post(BMessage(MSG_EMPTY_TRASH));
  testsupport::run("chattr -i '" + files + "/kept/stuck'");
  EXPECT_EQ(testsupport::runOutput("ls -A '" + files + "'"), "kept\n");
  const std::vector<test_kit::Offered> failures = test_kit::TakeAlertLog();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].text.find(files + "/kept"), std::string::npos) << failures[0].text;

  // Zoom fills the screen, a second Zoom goes back.
  BRect before, zoomed, after, screen;
  Locked([&] {
    before = window()->Frame();
    screen = BScreen(window()).Frame();
  });
  Post(BMessage(MSG_ZOOM));
  Locked([&] { zoomed = window()->Frame(); });
  Post(BMessage(MSG_ZOOM));
  Locked([&] { after = window()->Frame(); });
  EXPECT_EQ(zoomed, screen);
  EXPECT_EQ(after, before);
}

}  // namespace
