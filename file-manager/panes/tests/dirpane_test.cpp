// The pane in a window of its own, headless: its strips' colours and
// layout from the settings, going to a folder, the footer's progress bar
// driven by the list's notices, and the node monitor's notices of outside
// changes (coreutils) reaching the list as added, renamed, moved and
// removed rows.
#include <ColumnListView.h>
#include <Message.h>
#include <PathMap.h>
#include <StatusBar.h>
#include <TestKit.h>
#include <Window.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DirListItem.h"
#include "DirPane.h"
#include "DirView.h"
#include "PaneHeader.h"
#include "peer.h"
#include "tempdir.h"

namespace {

using testsupport::shellQuote;
using testsupport::writeFile;

class Pane : public ::testing::Test {
 protected:
  Pane() : sandbox(tmp.path()) {
    folder = tmp.file("shown");
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/sub").c_str(), 0755);
    for (const char* name : {"a.txt", "c.txt", "e.txt"}) writeFile(folder + "/" + name, "x");
    writeFile(folder + "/sub/d.txt", "dd");
    settings = platform::native_folders().settings + "/Zubrant";
  }
  ~Pane() override {
    if (window && window->Lock()) window->Quit();
  }
  void Prefs(const std::string& text) {
    mkdir(settings.c_str(), 0755);
    ASSERT_TRUE(writeFile(settings + "/Zubrant.pref", text));
  }
  void Open() {
    window = new BWindow(BRect(0, 0, 599, 399), "pane test", B_TITLED_WINDOW, 0);
    pane = new DirPane(window->Bounds(), folder.c_str(), "pane1", "1");
    window->AddChild(pane);
    // As the window does: preferences, marks, then the layout (twice: the
    // footer follows the pane's bottom while the pane first grows).
    pane->GetPreferences(false);
    pane->MakeFocus(false);
    pane->ResizeTo(600, 400);
    pane->ResizeTo(600, 400);
    window->Show();
    Idle();
  }
  void Idle() { ASSERT_TRUE(test_kit::WaitUntilIdle()); }
  void Locked(const std::function<void()>& f) {
    ASSERT_TRUE(window->Lock());
    f();
    window->Unlock();
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    Locked([&] {
      for (int32 i = 0; i < pane->list->CountItems(); i++)
        rows.push_back(dynamic_cast<DirListItem*>(pane->list->ItemAt(i))->name);
    });
    return rows;
  }
  uint32 HeaderPixel() {
    Idle();
    return test_kit::PixelAt(window, 300, 12);
  }

  testsupport::TempDir tmp;
  platform::ScopedStorageSandbox sandbox;
  std::string folder, settings;
  BWindow* window = nullptr;
  DirPane* pane = nullptr;
};

TEST_F(Pane, TheHeaderShowsTheFocusColourOnlyWhileItsPaneIsTheFocusedOne) {
  Open();
  Locked([&] { EXPECT_EQ(std::string(pane->header->Text()), folder); });
  EXPECT_EQ(HeaderPixel(), 0xD8D8D8u);
  Locked([&] { pane->MakeFocus(true); });
  EXPECT_EQ(HeaderPixel(), 0xC8C8C8u);
  Locked([&] { EXPECT_TRUE(pane->GotFocus()); });
  Locked([&] { pane->MakeFocus(false); });
  EXPECT_EQ(HeaderPixel(), 0xD8D8D8u);
  // A new focus colour shows at once, selected or not, until the pane is
  // marked again.
  Locked([&] {
    pane->header->SetFocusColor(rgb_color{255, 0, 0, 255});
    pane->header->Invalidate();
  });
  EXPECT_EQ(HeaderPixel(), 0xFF0000u);
  Locked([&] { pane->MakeFocus(true); });
  EXPECT_EQ(HeaderPixel(), 0xFF0000u);
  Locked([&] { pane->MakeFocus(false); });
  EXPECT_EQ(HeaderPixel(), 0xD8D8D8u);
}

// Saved preferences show at once: the header in the new focus colour, and
// a strip left out no longer drawn over the list that takes its place, at
// the layout that follows and at every later one of the same size.
TEST_F(Pane, SavedPreferencesRedrawTheStripsAtOnce) {
  Open();
  // The footer's summary, in its text colour, along one line of its strip.
  const uint32 kFooterText = 0x4E597E;
  auto footerTextShown = [&] {
    Idle();
    int found = 0;
    for (int x = 0; x < 200; x++) found += test_kit::PixelAt(window, x, 390) == kFooterText;
    return found > 0;
  };
  ASSERT_TRUE(footerTextShown());
  Prefs("sbRed=255\nsbGreen=0\nsbBlue=0\n");
  Locked([&] { pane->GetPreferences(false); });
  EXPECT_EQ(HeaderPixel(), 0xFF0000u);
  const struct {
    const char* prefs;
    bool headerShown, footerShown;
  } steps[] = {
      {"ShowFooter=0\n", true, false},
      {"ShowHeader=0\n", false, true},
      {"ShowHeader=0\nShowFooter=0\n", false, false},
      {"", true, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.prefs);
    Prefs(std::string("sbRed=255\nsbGreen=0\nsbBlue=0\n") + s.prefs);
    Locked([&] { pane->GetPreferences(false); });
    for (int layout = 0; layout < 2; layout++) {
      EXPECT_EQ(HeaderPixel() == 0xFF0000u, s.headerShown);
      EXPECT_EQ(footerTextShown(), s.footerShown);
      Locked([&] { pane->ResizeTo(600, 400); });
    }
  }
}

TEST_F(Pane, TheHeaderKeepsAFolderPathLongerThanItsStripWhole) {
  folder = tmp.file(std::string(200, 'n'));
  mkdir(folder.c_str(), 0755);
  folder += "/" + std::string(150, 'm');
  mkdir(folder.c_str(), 0755);
  Open();
  Locked([&] {
    EXPECT_EQ(pane->list->path, folder);
    EXPECT_EQ(std::string(pane->header->Text()), folder);
  });
}

TEST_F(Pane, SettingsGiveTheFocusColourByTheLowByteAndDropTheHeaderStrip) {
  Prefs("sbRed=300\nsbGreen=10\nsbBlue=20x\nShowHeader=0\n");
  Open();
  Locked([&] {
    rgb_color c = pane->FocusColor();
    EXPECT_EQ(c.red, 44);
    EXPECT_EQ(c.green, 10);
    EXPECT_EQ(c.blue, 20);
    EXPECT_EQ(c.alpha, 200);
    // The list takes the header's strip; the header stays where it was.
    EXPECT_EQ(pane->listContainer->Frame().top, 0);
    EXPECT_EQ(pane->header->Frame().top, 0);
    EXPECT_EQ(pane->footer->Frame().top, 400 - 22);
  });
}

TEST_F(Pane, HiddenStripsGiveTheirRoomToTheListAndComeBack) {
  Open();
  const struct {
    bool header, footer;
    float listTop, listBottom;
  } steps[] = {
      {false, true, 0, 400 - 23}, {false, false, 0, 400},     {false, false, 0, 400},
      {true, false, 23, 400},     {true, true, 23, 400 - 23},
  };
  for (const auto& s : steps) {
    Locked([&] {
      pane->SetHeaderVisible(s.header);
      pane->SetFooterVisible(s.footer);
      EXPECT_EQ(pane->header->IsHidden(), !s.header);
      EXPECT_EQ(pane->footer->IsHidden(), !s.footer);
      EXPECT_EQ(pane->listContainer->Frame().top, s.listTop);
      EXPECT_EQ(pane->listContainer->Frame().bottom, s.listBottom);
    });
  }
}

TEST_F(Pane, TheFooterShowsOneProgressBarFromStartToStop) {
  Open();
  Locked([&] {
    EXPECT_FALSE(pane->footer->IsBarShown());
    BMessage start(MSG_PROGRESS_START), stop(MSG_PROGRESS_STOP), step(MSG_PROGRESS_STEP);
    BMessage max(MSG_PROGRESS_MAX);
    max.AddInt32("maxvalue", 10);
    pane->MessageReceived(&start);
    pane->MessageReceived(&step);
    pane->MessageReceived(&start);  // a second start resets the one bar
    pane->MessageReceived(&max);
    pane->MessageReceived(&step);
    BMessage steps(MSG_PROGRESS_STEP);
    steps.AddInt32("count", 3);
    pane->MessageReceived(&steps);
    EXPECT_TRUE(pane->footer->IsBarShown());
    EXPECT_EQ(pane->footer->CountChildren(), 1);
    EXPECT_EQ(pane->footer->Bar()->CurrentValue(), 4);
    EXPECT_EQ(pane->footer->Bar()->MaxValue(), 10);
    pane->MessageReceived(&stop);
    pane->MessageReceived(&stop);
    EXPECT_FALSE(pane->footer->IsBarShown());
  });
}

TEST_F(Pane, GoingToAFolderListsItUnderItsPathInTheHeader) {
  Open();
  pane->GoToDir((folder + "/sub").c_str());
  Idle();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "d.txt"}));
  Locked([&] { EXPECT_EQ(std::string(pane->header->Text()), folder + "/sub"); });
}

TEST_F(Pane, OutsideChangesReachTheListThroughThePane) {
  REQUIRE_TOOL("mv", "coreutils");
  Open();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "sub", "a.txt", "c.txt", "e.txt"}));
  std::string f = shellQuote(folder);
  ASSERT_EQ(testsupport::run("cd " + f +
                             " && touch new.txt && mv a.txt b.txt && mv c.txt sub/ && "
                             "mv sub/d.txt . && rm e.txt && mkdir made"),
            0);
  Idle();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "made", "sub", "b.txt", "d.txt", "new.txt"}));
  // A file created while listed is watched for its size.
  ASSERT_EQ(testsupport::run("truncate -s 5000 " + f + "/new.txt"), 0);
  Idle();
  Locked([&] {
    DirListItem* row =
        dynamic_cast<DirListItem*>(pane->list->ItemAt(pane->list->FindItem("new.txt")));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->size, 5000);
    std::string footer = pane->footer->text;
    EXPECT_NE(footer.find("in 0 of 3 files selected"), std::string::npos) << footer;
  });
}

// The saved sort of a pane: columns 1 to 4 in either direction; another
// column gives the name, another mode ascending.
TEST_F(Pane, TheSavedSortTakesColumnsOneToFourAndEitherDirection) {
  Open();
  const struct {
    int column, mode;
    int32 key, direction;
  } cases[] = {{4, 1, 4, Descending}, {0, 1, 1, Descending}, {2, 0, 2, Ascending},
               {5, 1, 1, Descending}, {1, 1, 1, Descending}, {3, 2, 3, Ascending},
               {1, -1, 1, Ascending}};
  for (const auto& c : cases) {
    Locked([&] {
      pane->UseSortAndMode(c.column, c.mode);
      EXPECT_EQ(pane->list->GetSort(), c.key) << c.column << "/" << c.mode;
      EXPECT_EQ(pane->list->GetSortMode(), c.direction) << c.column << "/" << c.mode;
    });
  }
  Locked([&] { pane->UseSortAndMode(1, 1); });
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "sub", "e.txt", "c.txt", "a.txt"}));
}

// The tree takes the left third of the pane beside the list, between the
// strips; removed, it gives the list its room back.
TEST_F(Pane, TheTreeTakesTheLeftThirdBesideTheList) {
  Open();
  Locked([&] {
    pane->DoTree();
    ASSERT_NE(pane->tree, nullptr);
    EXPECT_EQ(pane->treeContainer->Frame(), BRect(0, 23, 200, 377));
    EXPECT_EQ(pane->listContainer->Frame(), BRect(201, 23, 600, 377));
    EXPECT_EQ(pane->header->Frame(), BRect(0, 0, 600, 22));
    EXPECT_EQ(pane->footer->Frame(), BRect(0, 378, 600, 400));
    pane->ResizeTo(450, 400);
    EXPECT_EQ(pane->header->Frame(), BRect(0, 0, 450, 22));
    pane->UnDoTree();
    EXPECT_EQ(pane->tree, nullptr);
    EXPECT_EQ(pane->listContainer->Frame(), BRect(2, 23, 451, 377));
    pane->ResizeTo(600, 400);
    EXPECT_EQ(pane->header->Frame(), BRect(0, 0, 600, 22));
  });
}

}  // namespace
