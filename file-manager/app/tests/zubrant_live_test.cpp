// The file manager started in this process, headless, in a sandbox: its
// panes on a fixture home folder, the settings files it starts from and
// the file it writes on quitting (judged by an independent reader), panes
// added and removed, column widths shared, in-place rename and the new
// folder, and the folders handed to the program. A PNG per stage is left
// beside the test program.
#include <AppDefs.h>
#include <CheckBox.h>
#include <ColumnListView.h>
#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <Path.h>
#include <PathMap.h>
#include <TestKit.h>
#include <Window.h>

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <optional>

#include "CopyFile.h"
#include "DirListItem.h"
#include "DirPane.h"
#include "DirView.h"
#include "EditControl.h"
#include "HalvrenApplication.h"
#include "HalvrenWindow.h"
#include "Messages.h"
#include "OptionsWindow.h"
#include "PaneHeader.h"
#include "deadline.h"
#include "hostile.h"
#include "peer.h"
#include "tempdir.h"
#include "kernelthreads.h"
#include "boundedthread.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const uint32 kRawEscape = 0x01;
const uint32 kRawEnter = 0x47;

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Replaces every "{home}" of a text by the home folder.
std::string WithHome(std::string text, const std::string& home) {
  for (size_t at; (at = text.find("{home}")) != std::string::npos;) text.replace(at, 6, home);
  return text;
}

class Zubrant : public ::testing::Test {
 protected:
  Zubrant() : sandbox(tmp.path()) {
    platform::NativeFolders folders = platform::native_folders();
    home = folders.home;
    settingsDir = folders.settings + "/Zubrant";
    pref = settingsDir + "/Zubrant.pref";
    mkdir((home + "/alpha").c_str(), 0755);
    mkdir((home + "/beta").c_str(), 0755);
    writeFile(home + "/one.txt", std::string(1000, 'x'));
    writeFile(home + "/two.txt", std::string(2500, 'y'));
  }
  ~Zubrant() override {
    if (app) Quit();
  }

  void Prefs(const std::string& text) {
    mkdir(settingsDir.c_str(), 0755);
    ASSERT_TRUE(writeFile(pref, WithHome(text, home)));
  }
  // Starts the program as its main does, with these folders as arguments.
  void Start(const std::vector<std::string>& folders = {}) {
    app = new HalvrenApplication;
    std::vector<const char*> line = {"Zubrant"};
    for (const std::string& folder : folders) line.push_back(folder.c_str());
    app->SetCommandLine((int)line.size(), line.data());
    runner.emplace("the application's Run", [this] { app->Run(); });
    Idle();
  }
  // The menu's Quit: the window saves and the application ends.
  void Quit() {
    window()->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(runner->joinWithin(30))
        << "the application's Run had not ended 30 s after it was asked to quit";
    delete app;
    app = nullptr;
  }
  void Idle() { ASSERT_TRUE(test_kit::WaitUntilIdle()); }
  // Waits until the node monitor has queued the notices of the changes
  // made so far (while the window is kept busy, they wait in its queue).
  void NoticesQueued() {
    EXPECT_TRUE(testsupport::waitUntil(
        10, [] { return platform::node_monitor_idle(); }, std::chrono::milliseconds(2)))
        << "waited 10 s for the node monitor to queue the notices; it was still busy";
  }
  HalvrenWindow* window() { return app->mainWindow; }
  // Runs `f` with the window locked.
  void Locked(const std::function<void()>& f) {
    ASSERT_TRUE(window()->Lock());
    f();
    window()->Unlock();
  }
  std::vector<std::string> PanePaths() {
    std::vector<std::string> paths;
    Locked([&] {
      for (DirPane* pane : window()->panes) paths.push_back(pane->list->path);
    });
    return paths;
  }
  std::vector<std::string> Rows(DirView* list) {
    std::vector<std::string> rows;
    Locked([&] {
      for (int32 i = 0; i < list->CountItems(); i++)
        rows.push_back(dynamic_cast<DirListItem*>(list->ItemAt(i))->name);
    });
    return rows;
  }
  void Picture(const char* stage) {
    Idle();
    EXPECT_EQ(
        test_kit::SavePng(
            window(), testsupport::besideProgram(std::string("zubrant_") + stage + ".png").c_str()),
        B_OK);
  }
  std::string Reader(const std::string& arguments) {
    return testsupport::runOutput((testsupport::python3() + " ") + PREFREAD + " " + arguments);
  }

  testsupport::TempDir tmp;
  platform::ScopedStorageSandbox sandbox;
  std::string home, settingsDir, pref;
  HalvrenApplication* app = nullptr;
  std::optional<testsupport::BoundedThread> runner;
};

TEST_F(Zubrant, FirstStartShowsTwoPanesOnHomeAndWritesTheSettingsInSaveOrder) {
  Start();
  ASSERT_EQ(PanePaths(), (std::vector<std::string>{home, home}));
  DirPane* first = window()->panes[0];
  // The sandbox keeps the settings folder in the home folder, and the
  // window gave the home folder the Terminal's profile.
  EXPECT_EQ(Rows(first->list), (std::vector<std::string>{"..", ".config", "alpha", "beta",
                                                         ".profile", "one.txt", "two.txt"}));
  Locked([&] {
    EXPECT_STREQ(window()->Title(), "Zubrant v0.7.2");
    EXPECT_EQ(std::string(first->header->Text()), home);
    EXPECT_NE(first->footer->text.find("k in 0 of 3 files selected"), std::string::npos)
        << first->footer->text;
    EXPECT_TRUE(first->GotFocus());
    EXPECT_FALSE(window()->panes[1]->GotFocus());
    EXPECT_TRUE(first->list->IsFocus());
  });
  Picture("01_first_start");
  // The first start already wrote every key, in the order SaveSettings
  // writes them.
  std::string keys =
      "Left\nTop\nWidth\nHeight\nbCaseSensitiveSort\nNumPanes\n"
      "Pane0\nPane0_Sort\nPane0_Mode\nPane0_Type\n"
      "Pane1\nPane1_Sort\nPane1_Mode\nPane1_Type\n"
      "Column1\nColumn2\nColumn3\nColumn4\n";
  EXPECT_EQ(Reader("--keys " + pref), keys);
  EXPECT_EQ(Reader(pref + " Left Top Width Height NumPanes Pane0 Pane1_Sort Column1"),
            "Left=10\nTop=40\nWidth=993\nHeight=677\nNumPanes=2\nPane0=" + home +
                "\nPane1_Sort=1\nColumn1=108\n");
  Quit();
}

// What lies at the name of a file read at start never keeps the window
// from opening on its defaults, and is left as it was.
TEST_F(Zubrant, StartsOnDefaultsWhateverLiesAtTheNamesOfItsFiles) {
  mkdir(settingsDir.c_str(), 0755);
  for (const std::string& path : {home + "/.profile", pref}) {
    for (const testsupport::HostileKind& hostile : testsupport::kHostileKinds) {
      SCOPED_TRACE(path + " as " + hostile.name);
      std::string why;
      const testsupport::Planted planted = testsupport::plantHostile(path, hostile, &why);
      ASSERT_NE(planted, testsupport::Planted::kFailed) << why;
      if (planted == testsupport::Planted::kSkipped) continue;
      const std::string before = testsupport::describeEntry(path);
      const int outcome = testsupport::runInChildWithin(testsupport::kHangSeconds, [&] {
        Start();
        const bool onHome = PanePaths() == std::vector<std::string>{home, home};
        Quit();
        return onHome ? 0 : 1;
      });
      EXPECT_EQ(outcome, 0) << "1: panes not on home; -1: hung";
      EXPECT_EQ(testsupport::describeEntry(path), before);
      std::filesystem::remove_all(path);
    }
  }
}

TEST_F(Zubrant, StartsFromTheSettingsFile) {
  struct Case {
    const char* name;
    const char* file;                // "{home}" stands for the home folder; null: none
    std::vector<std::string> paths;  // relative to home ("" = home)
    std::vector<int> sorts, modes;
    float left, top;  // -1: where the window was built
  } cases[] = {
      {"no file", nullptr, {"", ""}, {1, 1}, {0, 0}, 10, 40},
      {"NumPanes 3 with pane 1 missing",
       "NumPanes=3\nPane0={home}/alpha\nPane0_Sort=3\nPane0_Mode=1\nPane2={home}/beta\n",
       {"/alpha", "", "/beta"},
       {3, 1, 3},
       {1, 0, 1},
       10,
       40},
      {"NumPanes 12 gives ten panes",
       "NumPanes=12\nPane0={home}/beta\nPane11={home}/alpha\n",
       {"/beta", "", "", "", "", "", "", "", "", ""},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       10,
       40},
      {"NumPanes 0 gives no pane", "NumPanes=0\n", {}, {}, {}, 10, 40},
      {"Left without Top", "Left=33\nNumPanes=1\nPane0={home}\n", {""}, {1}, {0}, 33, 33},
      {"= and CR in values",
       "NumPanes=2\nPane0={home}/a=b\nPane1={home}/beta\r\nPane1_Sort=2\r\n",
       {"/a=b", ""},
       {1, 2},
       {0, 0},
       10,
       40},
      {"sort values out of range",
       "NumPanes=1\nPane0={home}\nPane0_Sort=99\nPane0_Mode=7\n",
       {""},
       {1},
       {0},
       10,
       40},
      {"hostile numbers",
       "Left=4294967295\nTop=-7\nWidth=4294967295\nHeight=99999999999999\nNumPanes=1\n"
       "Pane0={home}\nPane0_Sort=4294967295\nPane0_Mode=-1\nPane0_Type=4294967295\n"
       "Column1=4294967295\nColumn2=99999999999999\nColumn3=0\n",
       {""},
       {1},
       {0},
       -1,
       0},
      {"cut short", "NumPanes=2\nPane0=", {"", ""}, {1, 1}, {0, 0}, 10, 40},
      {"duplicates: the first line counts",
       "NumPanes=1\nNumPanes=3\nPane0={home}/alpha\nPane0={home}/beta\nPane0_Sort=4\n"
       "Pane0_Sort=2\n",
       {"/alpha"},
       {4},
       {0},
       10,
       40},
  };
  mkdir((home + "/a=b").c_str(), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(pref.c_str());
    if (c.file) Prefs(c.file);
    // The program starts without a word to the user; alerts (one per
    // listing of a pane at most) would be answered at once and show here.
    test_kit::ScopedRecording recording;
    for (int i = 0; i < 4; i++) test_kit::AnswerAlert(0);
    Start();
    EXPECT_TRUE(test_kit::TakeAlertLog().empty());
    std::vector<std::string> expected;
    for (const std::string& p : c.paths) expected.push_back(home + p);
    EXPECT_EQ(PanePaths(), expected);
    Locked([&] {
      std::vector<int> sorts, modes;
      for (DirPane* pane : window()->panes) {
        sorts.push_back(pane->list->GetSort());
        modes.push_back(pane->list->GetSortMode());
      }
      EXPECT_EQ(sorts, c.sorts);
      EXPECT_EQ(modes, c.modes);
      EXPECT_EQ(window()->Frame().left, c.left);
      EXPECT_EQ(window()->Frame().top, c.top);
    });
    Quit();
  }
}

// "Show Footer?" (and "Show Header?") saved in the preferences window: every
// pane gives the strip to its list at once, with no resize, and again
// after a restart; ticked again, the strip comes back.
TEST_F(Zubrant, SavedStripSettingsTakeEffectAtOnceAndAfterARestart) {
  Start();
  // Each pane's strips as shown: the header's and footer's, and the room
  // the list takes above and below.
  auto strips = [&] {
    std::vector<std::string> shown;
    Locked([&] {
      for (DirPane* pane : window()->panes) {
        const BRect list = pane->listContainer->Frame();
        shown.push_back(std::string(pane->header->IsHidden() ? "-" : "header") + " " +
                        (pane->footer->IsHidden() ? "-" : "footer") + " " +
                        std::to_string((int)list.top) + " " +
                        std::to_string((int)(pane->Bounds().bottom - list.bottom)));
      }
    });
    return shown;
  };
  // Ticks the two boxes as given in the preferences window and saves.
  auto save = [&](bool header, bool footer) {
    Locked([&] { new OptionsWindow(window()->Bounds(), window()); });
    Idle();
    OptionsWindow* options =
        dynamic_cast<OptionsWindow*>(test_kit::FindWindow("Zubrant Preferences Dialog", 30000000));
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->Lock());
    options->general->showHeader->SetValue(header);
    options->general->showFooter->SetValue(footer);
    BView* ok = options->FindView("SaveOptions");
    const BPoint at = ok->ConvertToScreen(BPoint(5, 5)) - options->Frame().LeftTop();
    options->Unlock();
    test_kit::Click(options, at);
    Idle();
    options->PostMessage(B_QUIT_REQUESTED);
    Idle();
  };
  const std::vector<std::string> both(2, "header footer 23 23"), noFooter(2, "header - 23 0"),
      none(2, "- - 0 0");
  EXPECT_EQ(strips(), both);
  save(true, false);
  EXPECT_EQ(strips(), noFooter);
  Quit();
  Start();
  EXPECT_EQ(strips(), noFooter);
  save(false, false);
  EXPECT_EQ(strips(), none);
  save(true, true);
  EXPECT_EQ(strips(), both);
}

// The folder the program was started in, for the life of a test.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& path) : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingFolder() { std::filesystem::current_path(previous); }

 private:
  std::filesystem::path previous;
};

// Each argument goes to the focused pane; with none focused, a pane on home
// is added first while there are fewer than ten, else the argument is
// dropped. A name relative to the folder the program started in (home
// here) is shown by its full path; a full path is shown as given, a link
// too.
TEST_F(Zubrant, WithoutAFocusedPaneAFolderFromTheCommandLineAddsAPaneOnHomeFirst) {
  struct Case {
    int panes;
    std::vector<std::string> shown;  // relative to home ("" = home)
    std::vector<std::string> arguments = {"{home}/alpha", "{home}/beta"};
  } cases[] = {
      // Both arguments went to the one pane made for the first; the last
      // stays.
      {0, {"/beta"}},
      {9, {"", "", "", "", "", "", "", "", "", "/beta"}},
      {10, {"", "", "", "", "", "", "", "", "", ""}},
      {0, {"/alpha"}, {"alpha"}},
      {0, {"/beta"}, {"./beta"}},
      {0, {"/to-alpha"}, {"{home}/to-alpha"}},
  };
  ASSERT_EQ(symlink((home + "/alpha").c_str(), (home + "/to-alpha").c_str()), 0);
  WorkingFolder startedIn(home);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.panes) + " panes, first argument " + c.arguments[0]);
    Prefs("NumPanes=" + std::to_string(c.panes) + "\n");
    Start();
    Locked([&] {
      if (BView* focus = window()->CurrentFocus()) focus->MakeFocus(false);
    });
    BMessage arguments(B_ARGV_RECEIVED);
    arguments.AddInt32("argc", (int32)c.arguments.size() + 1);
    arguments.AddString("argv", "Zubrant");
    for (const std::string& argument : c.arguments)
      arguments.AddString("argv", WithHome(argument, home).c_str());
    app->PostMessage(&arguments);
    Idle();
    std::vector<std::string> expected;
    for (const std::string& p : c.shown) expected.push_back(home + p);
    EXPECT_EQ(PanePaths(), expected);
    // The pane added for an argument takes the default sort (key 1, mode
    // 0) and no tree, as every pane the settings made here.
    Locked([&] {
      for (DirPane* pane : window()->panes) {
        EXPECT_EQ(pane->list->GetSort(), 1);
        EXPECT_EQ(pane->list->GetSortMode(), 0);
        EXPECT_EQ(pane->tree, nullptr);
      }
    });
    Quit();
  }
}

TEST_F(Zubrant, AFolderNameWithALineBreakIsShownButNeverBreaksTheSettingsFile) {
  Prefs("NumPanes=1\nPane0={home}/alpha\n");
  std::string odd = home + "/line\nPane7=injected";
  ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
  Start({odd});
  EXPECT_EQ(PanePaths(), std::vector<std::string>{odd});
  Quit();
  // The value is refused: the pane's line keeps its last good folder.
  EXPECT_EQ(Reader(pref + " Pane0 Pane7"), "Pane0=" + home + "/alpha\nPane7 missing\n");
}

// References go to the focused pane from the last to the first, so the
// first stays; a link is shown as the link, not where it leads. A message
// whose "refs" are missing or of another type changes nothing.
TEST_F(Zubrant, OpenedReferencesLeaveTheFirstOneShown) {
  ASSERT_EQ(symlink((home + "/alpha").c_str(), (home + "/to-alpha").c_str()), 0);
  const struct {
    std::vector<std::string> refs;  // names in home
    std::string shown;              // by the first pane, relative to home
  } cases[] = {
      {{"alpha", "beta", ".config"}, "/alpha"},
      {{"beta"}, "/beta"},
      {{"to-alpha"}, "/to-alpha"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refs[0]);
    Start();
    BMessage refs(B_REFS_RECEIVED);
    for (const std::string& name : c.refs) {
      entry_ref ref;
      ASSERT_EQ(get_ref_for_path((home + "/" + name).c_str(), &ref), B_OK);
      refs.AddRef("refs", &ref);
    }
    app->PostMessage(&refs);
    BMessage wrongType(B_REFS_RECEIVED);
    wrongType.AddString("refs", home.c_str());
    app->PostMessage(&wrongType);
    BMessage missing(B_REFS_RECEIVED);
    app->PostMessage(&missing);
    Idle();
    EXPECT_EQ(PanePaths(), (std::vector<std::string>{home + c.shown, home}));
    Quit();
  }
}

TEST_F(Zubrant, QuitChangesOnlyTheLinesOfWhatChangedAndARestartRestoresIt) {
  // Widths none of the built columns has, so that a width lost on the way
  // in or out shows.
  Prefs(
      "Left=50\nTop=60\nWidth=800\nHeight=500\nbCaseSensitiveSort=1\nNumPanes=2\n"
      "Pane0={home}\nPane0_Sort=1\nPane0_Mode=0\nPane0_Type=0\n"
      "Pane1={home}/alpha\nPane1_Sort=1\nPane1_Mode=0\nPane1_Type=0\n"
      "Column1=121\nColumn2=73\nColumn3=162\nColumn4=94\n"
      "DateFormat=%D %R\nsomebody's line\nPane9=/kept\n");
  auto expectWidths = [&](std::vector<int> widths) {  // of columns 1 to 4, in every pane
    for (DirPane* pane : window()->panes)
      for (int c = 1; c <= 4; c++)
        EXPECT_EQ(pane->list->ColumnWidth(c), widths[c - 1]) << "column " << c;
  };
  std::string before = tmp.file("before.pref");
  ASSERT_TRUE(writeFile(before, readFile(pref)));
  Start();
  Locked([&] {
    EXPECT_EQ(window()->Frame(), BRect(50, 60, 850, 560));
    expectWidths({121, 73, 162, 94});
  });
  // An unchanged run writes the same file.
  Quit();
  EXPECT_EQ(Reader("--changed " + before + " " + pref), "");

  Start();
  Locked([&] {
    // Sort the second pane by size, descending; widen its Size column as a
    // user would (the list tells the window, which spreads the width).
    window()->panes[1]->UseSortAndMode(2, 1);
    DirView* list = window()->panes[1]->list;
    list->ColumnAt(2)->SetWidth(150);
    list->ColumnWidthChanged(2, 150);
  });
  Locked([&] {
    for (DirPane* pane : window()->panes) EXPECT_EQ(pane->list->ColumnWidth(2), 150);
  });
  // A pane added later starts with the built widths; the saved widths are
  // the first pane's.
  window()->PostMessage(MSG_ADD_PANE);
  Picture("02_three_panes");
  Quit();
  EXPECT_EQ(Reader("--changed " + before + " " + pref),
            "- NumPanes=2\n+ NumPanes=3\n- Pane1_Sort=1\n+ Pane1_Sort=2\n- Pane1_Mode=0\n"
            "+ Pane1_Mode=1\n- Column2=73\n+ Column2=150\n+ Pane2=" +
                home + "\n+ Pane2_Sort=1\n+ Pane2_Mode=0\n+ Pane2_Type=0\n");

  Start();
  EXPECT_EQ(PanePaths(), (std::vector<std::string>{home, home + "/alpha", home}));
  Locked([&] {
    EXPECT_EQ(window()->Frame(), BRect(50, 60, 850, 560));
    DirView* second = window()->panes[1]->list;
    EXPECT_EQ(second->GetSort(), 2);
    EXPECT_EQ(second->GetSortMode(), 1);
    expectWidths({121, 150, 162, 94});
  });
  Quit();
}

TEST_F(Zubrant, AddingAndRemovingPanesRenumbersThemAndLaysThemOutSideBySide) {
  Start();
  window()->PostMessage(MSG_ADD_PANE);
  window()->PostMessage(MSG_ADD_PANE);
  Idle();
  window()->PostMessage(1001);  // focus the second pane
  window()->PostMessage(MSG_REMOVE_PANE);
  Idle();
  Locked([&] {
    ASSERT_EQ(window()->panes.size(), 3u);
    std::vector<std::string> labels;
    for (DirPane* pane : window()->panes) labels.push_back(pane->list->ColumnAt(0)->GetLabel());
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(window()->GetFocusedPane(), window()->panes[2]);
    // Each pane starts one pixel right of its neighbour's right edge.
    for (size_t i = 1; i < 3; i++)
      EXPECT_EQ(window()->panes[i]->Frame().left, window()->panes[i - 1]->Frame().right + 1);
  });
  Picture("03_removed_second_of_four");
  // Without a focused pane "Remove Pane" removes nothing.
  Locked([&] { window()->CurrentFocus()->MakeFocus(false); });
  window()->PostMessage(MSG_REMOVE_PANE);
  Idle();
  EXPECT_EQ(PanePaths().size(), 3u);
  // Ten panes at most; the last one left is never removed.
  for (int i = 0; i < 9; i++) window()->PostMessage(MSG_ADD_PANE);
  Idle();
  EXPECT_EQ(PanePaths().size(), 10u);
  Locked([&] { EXPECT_STREQ(window()->panes[9]->list->ColumnAt(0)->GetLabel(), "0"); });
  for (int i = 0; i < 12; i++) window()->PostMessage(MSG_REMOVE_PANE);
  Idle();
  EXPECT_EQ(PanePaths().size(), 1u);
  Quit();
}

TEST_F(Zubrant, AnUnmountNoticeSendsThePanesOfThatVolumeHome) {
  Prefs("NumPanes=2\nPane0={home}/alpha\nPane1={home}/beta\n");
  Start();
  int32 device = -1;
  Locked([&] { device = window()->panes[0]->list->watchedNode.device; });
  auto notice = [&](int32 opcode, int32 dev) {
    BMessage message(B_NODE_MONITOR);
    message.AddInt32("opcode", opcode);
    message.AddInt32("device", dev);
    window()->PostMessage(&message);
    Idle();
  };
  notice(B_DEVICE_UNMOUNTED, device + 1);
  notice(B_DEVICE_MOUNTED, device);
  EXPECT_EQ(PanePaths(), (std::vector<std::string>{home + "/alpha", home + "/beta"}));
  // The second pane shows an archive that lies in "beta".
  Locked([&] { window()->panes[1]->DoZip((home + "/beta/packed.zip").c_str()); });
  notice(B_DEVICE_UNMOUNTED, device);
  EXPECT_EQ(PanePaths(), (std::vector<std::string>{home, home}));
  Locked([&] { EXPECT_EQ(window()->panes[1]->list->mode, MODE_LOCAL); });
  Quit();
}

// The trash the program's delete operations fill: the names in it.
std::vector<std::string> TrashedNames() {
  BPath trash;
  EXPECT_EQ(find_directory(B_TRASH_DIRECTORY, &trash, true), B_OK);
  std::vector<std::string> names;
  BDirectory folder(trash.Path());
  BEntry entry;
  char name[B_FILE_NAME_LENGTH];
  while (folder.GetNextEntry(&entry, false) == B_OK)
    if (entry.GetName(name) == B_OK) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// Files written in the home folder while the key that opens "alpha" waits
// in the window's queue: their notices reach the pane after it lists
// "alpha". F8 and Delete, answered "Delete", then go through every row of
// "alpha": the real delete operation trashes alpha's files and nothing of
// the home folder.
TEST_F(Zubrant, TheDeleteKeysAfterAFolderChangeTrashOnlyEntriesOfTheListedFolder) {
  writeFile(home + "/alpha/in-alpha.txt", "a");
  writeFile(home + "/alpha/two.txt", "alpha's own");
  Prefs("NumPanes=2\nPane0={home}\nPane1={home}/beta\n");
  Start();
  test_kit::ScopedRecording recording;
  DirView* list = window()->panes[0]->list;
  Locked([&] {
    list->MakeFocus(true);
    list->Select(list->FindItem("alpha"));
  });
  test_kit::Focus(window());
  Idle();
  ASSERT_TRUE(window()->Lock());
  test_kit::TypeKey(window(), kRawEnter, 0, "\n");
  const bool written = writeFile(home + "/stray.txt", "home's") &&
                       unlink((home + "/two.txt").c_str()) == 0 &&
                       writeFile(home + "/two.txt", "home's second") &&
                       mkdir((home + "/stray-folder").c_str(), 0755) == 0;
  NoticesQueued();
  window()->Unlock();
  ASSERT_TRUE(written);
  Idle();
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"..", "in-alpha.txt", "two.txt"}));
  Picture("06_after_the_folder_change");
  for (int i = 0; i < 2; i++) {
    Locked([&] { list->Select(1); });
    test_kit::AnswerAlert(1);
    if (i == 0)
      test_kit::PressFunctionKey(window(), 8);
    else
      test_kit::TypeKey(window(), 0x34, 0, "\x7f");
    Idle();
  }
  EXPECT_EQ(Rows(list), std::vector<std::string>{".."});
  EXPECT_EQ(TrashedNames(), (std::vector<std::string>{"in-alpha.txt", "two.txt"}));
  EXPECT_EQ(readFile(home + "/two.txt"), "home's second");
  EXPECT_EQ(readFile(home + "/stray.txt"), "home's");
  EXPECT_TRUE(IsDir(home + "/stray-folder"));
  EXPECT_EQ(readFile(home + "/one.txt"), std::string(1000, 'x'));
  Quit();
}

// The copy engine writes a temporary and renames it over the target: the
// other pane shows the file, with its size, and no temporary - also when
// the window is busy until the rename is done, so that the temporary's
// creation is seen only after it has gone.
TEST_F(Zubrant, FilesTheCopyEngineWritesShowInTheOtherPane) {
  Prefs("NumPanes=2\nPane0={home}\nPane1={home}/beta\n");
  Start();
  test_kit::ScopedRecording recording;
  DirView* list = window()->panes[0]->list;
  Locked([&] {
    list->MakeFocus(true);
    list->Select(list->FindItem("two.txt"));
  });
  test_kit::PressFunctionKey(window(), 5);
  // The copy runs on the operation window's work thread.
  Idle();
  for (thread_id t; (t = find_thread("Work Thread")) > 0;)
    ASSERT_TRUE(testsupport::kernelThreadEnds(t, 20));
  Idle();
  entry_ref one;
  ASSERT_EQ(get_ref_for_path((home + "/one.txt").c_str(), &one), B_OK);
  HalvrenEntry source(&one);
  ASSERT_TRUE(window()->Lock());
  const status_t copied =
      CopyFile(&source, (home + "/beta/one.txt").c_str(), nullptr, nullptr, false);
  NoticesQueued();
  window()->Unlock();
  ASSERT_EQ(copied, B_OK);
  Idle();
  DirView* other = window()->panes[1]->list;
  EXPECT_EQ(Rows(other), (std::vector<std::string>{"..", "one.txt", "two.txt"}));
  Locked([&] {
    EXPECT_EQ(other->RowAt(other->FindItem("one.txt"))->size, 1000);
    EXPECT_EQ(other->RowAt(other->FindItem("two.txt"))->size, 2500);
  });
  Quit();
}

// A real volume unmounted under a pane that lists its root: the mount
// point's path now names the folder beneath, yet the pane goes home
// rather than showing (and acting on) the rows of a volume that has gone.
// Needs the right to mount a tmpfs; skipped without it.
TEST_F(Zubrant, AVolumeUnmountedUnderAPaneSendsItHome) {
  const std::string point = home + "/volume";
  ASSERT_EQ(mkdir(point.c_str(), 0755), 0);
  writeFile(point + "/beneath.txt", "under the mount point");
  if (mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs: " << strerror(errno);
  struct Unmount {
    std::string point;
    bool mounted = true;
    ~Unmount() {
      if (mounted) umount2(point.c_str(), MNT_DETACH);
    }
  } unmount{point};
  writeFile(point + "/on-the-volume.txt", "x");
  platform::poll_mounts_now();
  Prefs("NumPanes=2\nPane0={home}/volume\nPane1={home}/beta\n");
  Start();
  EXPECT_EQ(Rows(window()->panes[0]->list), (std::vector<std::string>{"..", "on-the-volume.txt"}));
  ASSERT_EQ(umount2(point.c_str(), 0), 0) << strerror(errno);
  unmount.mounted = false;
  platform::poll_mounts_now();
  Idle();
  EXPECT_EQ(PanePaths(), (std::vector<std::string>{home, home + "/beta"}));
  Quit();
}

class ZubrantRename : public Zubrant {
 protected:
  // Selects the row of that name in the first pane and opens the field.
  void OpenOn(const char* name) {
    Locked([&] {
      DirView* list = window()->panes[0]->list;
      list->MakeFocus(true);
      list->Select(list->FindItem(name));
    });
    window()->PostMessage(MSG_RENAME);
    Idle();
    Locked([&] {
      ASSERT_NE(list()->editControl, nullptr);
      EXPECT_STREQ(list()->editControl->Text(), name);
    });
  }
  DirView* list() { return window()->panes[0]->list; }
  void Type(const char* text) {
    test_kit::TypeText(window(), text);
    Idle();
  }
  void Key(uint32 raw, const char* bytes) {
    test_kit::TypeKey(window(), raw, 0, bytes);
    Idle();
  }
  bool FieldOpen() {
    bool open = false;
    Locked([&] { open = list()->editControl != nullptr; });
    return open;
  }
};

TEST_F(ZubrantRename, EnterRenamesEscapeAndFocusLossDoNot) {
  Start();
  OpenOn("one.txt");
  // With the focus in the field, the focused pane is still the list's.
  Locked([&] { EXPECT_EQ(window()->GetFocusedPane(), window()->panes[0]); });
  Type("uno.txt");
  Picture("04_rename_typed");
  Key(kRawEnter, "\n");
  EXPECT_FALSE(FieldOpen());
  EXPECT_TRUE(Exists(home + "/uno.txt"));
  EXPECT_FALSE(Exists(home + "/one.txt"));
  EXPECT_EQ(Rows(list()), (std::vector<std::string>{"..", ".config", "alpha", "beta", ".profile",
                                                    "two.txt", "uno.txt"}));
  Locked([&] { EXPECT_TRUE(list()->IsFocus()); });

  // A row added above while the field is open does not move the rename.
  OpenOn("two.txt");
  ASSERT_TRUE(writeFile(home + "/a-new.txt", ""));
  Idle();
  Type("deux.txt");
  Key(kRawEnter, "\n");
  EXPECT_TRUE(Exists(home + "/deux.txt"));
  EXPECT_TRUE(Exists(home + "/a-new.txt"));
  ASSERT_EQ(rename((home + "/deux.txt").c_str(), (home + "/two.txt").c_str()), 0);
  Idle();

  OpenOn("two.txt");
  Type("zzz");
  Key(kRawEscape, "\x1b");
  EXPECT_FALSE(FieldOpen());
  EXPECT_TRUE(Exists(home + "/two.txt"));
  EXPECT_FALSE(Exists(home + "/zzz"));

  OpenOn("two.txt");
  Type("yyy");
  BRect second;
  Locked([&] { second = window()->panes[1]->Frame(); });
  test_kit::Click(window(), BPoint(second.left + 60, second.top + 80));
  Idle();
  EXPECT_FALSE(FieldOpen());
  EXPECT_TRUE(Exists(home + "/two.txt"));
  EXPECT_FALSE(Exists(home + "/yyy"));
  Quit();
}

TEST_F(ZubrantRename, NamesThatLeaveTheFolderRenameNothing) {
  Start();
  for (const char* name : {"../escaped", "sub/x", ".", ".."}) {
    SCOPED_TRACE(name);
    OpenOn("two.txt");
    Locked([&] { list()->editControl->SetText(name); });
    Key(kRawEnter, "\n");
    EXPECT_FALSE(FieldOpen());
    EXPECT_TRUE(Exists(home + "/two.txt"));
  }
  EXPECT_FALSE(Exists(tmp.path() + "/escaped"));
  EXPECT_FALSE(Exists(home + "/../escaped"));
  Quit();
}

TEST_F(ZubrantRename, NewFolderTakesTheFirstFreeNumberAndOpensTheField) {
  mkdir((home + "/New Folder").c_str(), 0755);
  mkdir((home + "/New Folder 2").c_str(), 0755);
  writeFile(home + "/New Folder 3 is a file", "");
  Start();
  window()->PostMessage(MSG_NEW_FOLDER);
  Idle();
  EXPECT_TRUE(IsDir(home + "/New Folder 3"));
  Locked([&] {
    ASSERT_NE(list()->editControl, nullptr);
    EXPECT_STREQ(list()->editControl->Text(), "New Folder 3");
  });
  Picture("05_new_folder_3");
  Type("Fresh");
  Key(kRawEnter, "\n");
  EXPECT_TRUE(IsDir(home + "/Fresh"));
  EXPECT_FALSE(Exists(home + "/New Folder 3"));
  std::vector<std::string> rows = Rows(list());
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Fresh"), 1);
  Quit();
}

}  // namespace
