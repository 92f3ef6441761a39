// The levels, score and hall-of-fame windows live and headless: a level
// file chosen from the pop-up resets the number and switches play to
// linear, "Cancel" keeps everything; a typed name enters the hall of fame,
// which highlights it, and "Mazlo Data" holds it afterwards.
#include "FatalRecorder.h"
#include "Levels.h"
#include "ScoreWindows.h"
#include "Scores.h"
#include "Sprites.h"
#include "boundedthread.h"

#include <AppDefs.h>
#include <Application.h>
#include <AppHooks.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <StringView.h>
#include <TestKit.h>
#include <TextControl.h>
#include <gtest/gtest.h>
#include <peer.h>
#include <tempdir.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <optional>

namespace {

// The game window's stand-in: a menu bar with the play-mode items and a
// count of the closing messages.
class GameWindow : public BWindow {
 public:
  GameWindow() : BWindow(BRect(0, 0, 200, 100), "game", B_TITLED_WINDOW, 0) {
    BMenuBar* bar = new BMenuBar(BRect(0, 0, 200, 20), "bar");
    BMenu* options = new BMenu("Options");
    linear = new BMenuItem("Linear", new BMessage('pLin'));
    random = new BMenuItem("Random", new BMessage('pRan'));
    options->AddItem(linear);
    options->AddItem(random);
    // Matches the play mode 2 that SetUp puts in the preferences, so a switch to linear shows as a
    // change of marks.
    random->SetMarked(true);
    bar->AddItem(options);
    AddChild(bar);
    SetKeyMenuBar(bar);
  }
  // Runs in this window's own thread. The two closing messages are recorded in order of arrival
  // and go no further; the rest keep their BWindow handling.
  void MessageReceived(BMessage* message) override {
    if (message->what == 'rmLW' || message->what == 'rmHf')
      closed.push_back(message->what);
    else
      BWindow::MessageReceived(message);
  }
  BMenuItem* linear;
  BMenuItem* random;
  // Filled by the window's thread, so tests lock the window before they read it. It is not cleared
  // between closings: counts run from the start of the test.
  std::vector<uint32> closed;
};

// A level file of count empty levels.
void WriteLevelFile(const std::string& path, int16 count) {
  // A header of 48 bytes, then kMazeCells zero bytes per level. The count is stored high byte
  // first: 3 levels give 0 at offset 4 and 3 at offset 5.
  std::vector<uint8> data(48 + (size_t)count * kMazeCells, 0);
  data[4] = (uint8)(count >> 8);
  data[5] = (uint8)count;
  memcpy(&data[40], "Defa", 4);
  FILE* file = fopen(path.c_str(), "wb");
  // A fatal assertion in a helper leaves the helper alone; the caller goes on after it.
  ASSERT_NE(file, nullptr);
  fwrite(data.data(), 1, data.size(), file);
  fclose(file);
}

// Each test gets its own folder with two level files, preferences that name level index 1 of Beta
// in random mode, a running application and a game window. The windows under test work on prefs
// directly and report to the game window, so tests act on them with clicks or keys, wait for idle,
// then compare prefs and the recorded messages.
class ScoreWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.path() + "/";
    ASSERT_EQ(testsupport::run("mkdir " + testsupport::shellQuote(folder + "Pelk Levels")), 0);
    WriteLevelFile(folder + "Pelk Levels/Alpha", 3);
    WriteLevelFile(folder + "Pelk Levels/Beta", 2);
    SetAppFolder(folder.c_str());
    ASSERT_TRUE(LoadLevels("test", "Beta", 1)) << fatal.Last();
    DefaultPrefs(&prefs);
    strcpy(prefs.startFile, "Beta");
    prefs.startLevel = 1;
    prefs.playMode = 2;
    // The application object must exist before its Run is started in a second thread, and before
    // the first window is made.
    app = new BApplication("application/x-vnd.Tervolin-Mazlo_Deluxe");
    runner.emplace("the application's Run", [this] { app->Run(); });
    game = new GameWindow;
    game->Show();
  }
  void TearDown() override {
    // Quit needs the window locked and destroys it, so no Unlock follows. The application may be
    // deleted only after its Run has returned, hence the join between the quit request and the
    // delete.
    game->Lock();
    game->Quit();
    be_app->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(runner->joinWithin(30))
        << "the application's Run had not ended 30 s after it was asked to quit";
    delete app;
    FreeLevels();
    test_kit::WaitUntilIdle();
  }
  // Gives a point in window coordinates, halfway down but three quarters across: x is 75 in a view
  // 100 wide. In a menu field the label stands at the left, so the click falls towards the pop-up.
  // The name must belong to a view of that window.
  static BPoint CentreOf(BWindow* window, const char* name) {
    window->Lock();
    BView* view = window->FindView(name);
    BPoint where = window->ConvertFromScreen(
        view->ConvertToScreen(BPoint(view->Bounds().Width() * 0.75f, view->Bounds().Height() / 2)));
    window->Unlock();
    return where;
  }
  // Waits until the game window has recorded at least count closing messages in all. The predicate
  // captures a local by value and the fixture by pointer, and is removed again so that later waits
  // do not depend on it.
  void WaitForClose(size_t count) {
    const int32 done = test_kit::AddIdlePredicate([this, count] {
      game->Lock();
      bool closed = game->closed.size() >= count;
      game->Unlock();
      return closed;
    });
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    test_kit::RemoveIdlePredicate(done);
  }

  FatalRecorder fatal;
  testsupport::TempDir dir;  // removed with the fixture
  std::string folder;
  // The windows keep pointers into this, to the whole or to a name in its score table, so it has
  // to outlive them.
  GamePrefs prefs;
  BApplication* app = nullptr;
  // Optional because the thread can be started only once SetUp has made the application.
  std::optional<testsupport::BoundedThread> runner;
  GameWindow* game = nullptr;
};

TEST_F(ScoreWindows, AnotherLevelFileStartsAtItsFirstLevelAndPlayBecomesLinear) {
  PelkLevelsWindow* window = new PelkLevelsWindow(BPoint(60, 60), &prefs, BMessenger(game));
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The window runs in its own thread; its views are read with the lock held, after the wait for
  // idle. Level indexes count from 0 and labels from 1, so startLevel 1 shows as "2".
  window->Lock();
  BMenuField* files = dynamic_cast<BMenuField*>(window->FindView("Levels File"));
  BMenuField* numbers = dynamic_cast<BMenuField*>(window->FindView("Level Number"));
  EXPECT_STREQ(files->Menu()->FindMarked()->Label(), "Beta (2 levels)");
  EXPECT_EQ(numbers->Menu()->CountItems(), 2);
  EXPECT_STREQ(numbers->Menu()->FindMarked()->Label(), "2");
  EXPECT_STREQ(dynamic_cast<BStringView*>(window->FindView("Total Levels Files"))->Text(),
               "Available Levels Files: 2");
  EXPECT_STREQ(dynamic_cast<BStringView*>(window->FindView("Total Levels"))->Text(),
               "Available Levels: 5");
  window->Unlock();
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("maze_levels_window.png").c_str()),
            B_OK);

  // A level or a file named by no index, by -1, or by the file past the
  // last changes nothing.
  for (uint32 what : {uint32('lnSe'), uint32('lpSe')})
    for (int32 index : {-2, -1, 2}) {
      BMessage chosen(what);
      chosen.AddInt32("index", index);
      if (what == 'lnSe' && index == 2) continue;  // a level that stands
      window->PostMessage(&chosen);
    }
  // The same two messages with no "index" field at all; these too must leave the choice as it was.
  window->PostMessage('lnSe');
  window->PostMessage('lpSe');
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  EXPECT_EQ(window->StartingLevel(), 1);
  EXPECT_STREQ(window->LevelFileName(), "Beta");
  EXPECT_EQ(numbers->Menu()->CountItems(), 2);
  window->Unlock();

  // Alpha has a level 2 too, but a new file starts at its first level.
  test_kit::ChooseMenuItem("Alpha (3 levels)");
  // The item to choose is named before the click that opens the pop-up.
  test_kit::Click(window, CentreOf(window, "Levels File"));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  EXPECT_EQ(window->StartingLevel(), 0);
  EXPECT_STREQ(window->LevelFileName(), "Alpha");
  EXPECT_EQ(numbers->Menu()->CountItems(), 3);
  EXPECT_STREQ(numbers->Menu()->FindMarked()->Label(), "1");
  window->Unlock();

  test_kit::Click(window, CentreOf(window, "Okay"));
  // The preferences are written on "Okay" by the window's thread, so they are compared after its
  // closing message has come. The window pointer is not used from here on.
  WaitForClose(1);
  EXPECT_STREQ(prefs.startFile, "Alpha");
  EXPECT_EQ(prefs.startLevel, 0);
  EXPECT_EQ(prefs.playMode, 1);
  EXPECT_EQ(beginLevelFile, 0);
  EXPECT_EQ(beginLevelNum, 0);
  game->Lock();
  EXPECT_TRUE(game->linear->IsMarked());
  EXPECT_FALSE(game->random->IsMarked());
  // Comparing the whole list also rules out a second closing message.
  EXPECT_EQ(game->closed, std::vector<uint32>{'rmLW'});
  game->Unlock();
}

TEST_F(ScoreWindows, CancelInTheLevelsWindowChangesNothingButStillReports) {
  const GamePrefs before = prefs;
  PelkLevelsWindow* window = new PelkLevelsWindow(BPoint(60, 60), &prefs, BMessenger(game));
  window->Show();
  // The preferences hold level index 1, so choosing "1" makes a real change, index 0, for "Cancel"
  // to drop.
  test_kit::ChooseMenuItem("1");
  test_kit::Click(window, CentreOf(window, "Level Number"));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  EXPECT_EQ(window->StartingLevel(), 0);
  window->Unlock();
  test_kit::Click(window, CentreOf(window, "Cancel"));
  WaitForClose(1);
  // A comparison of all the bytes catches a change in any field, not just the level.
  EXPECT_EQ(memcmp(&before, &prefs, sizeof prefs), 0);
  game->Lock();
  EXPECT_TRUE(game->random->IsMarked());
  EXPECT_EQ(game->closed, std::vector<uint32>{'rmLW'});
  game->Unlock();
}

// Every text of the view tree is as wide as its view and its view lies
// within its parent: nothing is cut off.
static void ExpectEveryTextFits(BView* view) {
  for (int32 i = 0; i < view->CountChildren(); i++) {
    BView* child = view->ChildAt(i);
    SCOPED_TRACE(child->Name());
    // A child's frame is in its parent's coordinates, so it can be held directly against the
    // parent's bounds.
    EXPECT_TRUE(view->Bounds().Contains(child->Frame()));
    if (BStringView* text = dynamic_cast<BStringView*>(child)) {
      BFont font;
      text->GetFont(&font);
      // Width() is right minus left, one less than the pixel columns covered: bounds from 0 to 99
      // give 99 for 100 columns. The 1 makes up for that.
      EXPECT_LE(font.StringWidth(text->Text()), text->Bounds().Width() + 1) << text->Text();
    }
    ExpectEveryTextFits(child);
  }
}

TEST_F(ScoreWindows, TheHallOfFameAndTheHighScoreDialogShowTheirTextsWhole) {
  InsertScore(prefs.scores, 7500, 4, 2, 2000000000);
  // Index -1 highlights no row.
  PelkHOFWindow* hall = new PelkHOFWindow(BPoint(20, 20), -1, prefs.scores, BMessenger(game));
  PelkScoreWindow* score = new PelkScoreWindow(BPoint(80, 80), prefs.scores[0].name, 0);
  for (BWindow* window : {static_cast<BWindow*>(hall), static_cast<BWindow*>(score)}) {
    window->Show();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    window->Lock();
    SCOPED_TRACE(window->Title());
    ExpectEveryTextFits(window->ChildAt(0));
    window->Unlock();
  }
  hall->Lock();
  EXPECT_NE(std::string(hall->CellText(0, 4)), "");
  hall->Unlock();
  score->Lock();
  // Destroys the locked window, so there is no Unlock after it.
  score->Quit();
  test_kit::CloseBox(hall);
  WaitForClose(1);
}

// The title is centred; the headers and cells of the name and levels
// columns are aligned left, those of the score, mode and date right.
TEST_F(ScoreWindows, TheHallOfFameAlignsItsTitleAndEachColumn) {
  PelkHOFWindow* hall = new PelkHOFWindow(BPoint(20, 20), -1, prefs.scores, BMessenger(game));
  hall->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const struct {
    const char* name;
    alignment align;
  } texts[] = {{"HName", B_ALIGN_LEFT},
               {"HScore", B_ALIGN_RIGHT},
               {"HLevels", B_ALIGN_LEFT},
               {"HMode", B_ALIGN_RIGHT},
               {"HDate", B_ALIGN_RIGHT},
               // the first row's cells, under their headers (the levels
               // count is padded with blanks: its ink tells nothing)
               {"Name", B_ALIGN_LEFT},
               {"Score", B_ALIGN_RIGHT},
               {"PlayMode", B_ALIGN_RIGHT},
               {"Date", B_ALIGN_RIGHT}};
  // The lock is held just for the lookup and released before the drawn pixels are measured.
  auto inkOf = [hall](const char* name) {
    hall->Lock();
    BView* view = hall->FindView(name);
    hall->Unlock();
    return test_kit::InkMarginsOf(hall, view);
  };
  for (const auto& text : texts) {
    const test_kit::InkMargins gaps = inkOf(text.name);
    ASSERT_GE(gaps.left, 0) << text.name << ": no text";
    // the text at its side's edge (but for the glyph's own bearing), the
    // room on the other side
    const int near = text.align == B_ALIGN_LEFT ? gaps.left : gaps.right;
    // For left-aligned text with margins of 2 and 40, near is 2 and far is 40. Requiring far to
    // exceed near also fails a text that fills its view or sits in the middle.
    const int far = text.align == B_ALIGN_LEFT ? gaps.right : gaps.left;
    EXPECT_LE(near, 3) << text.name;
    EXPECT_GT(far, near) << text.name;
  }
  const test_kit::InkMargins gaps = inkOf("Title");
  // Both checks are needed: similar margins alone would pass a title that fills its view, and a
  // wide left margin alone would pass one pushed to the right.
  EXPECT_GT(gaps.left, 20) << "the title is centred";
  EXPECT_LE(std::abs(gaps.left - gaps.right), 3) << "the title is centred";
  test_kit::CloseBox(hall);
  WaitForClose(1);
}

TEST_F(ScoreWindows, ATypedNameEntersTheHallOfFameAndMazloData) {
  const rgb_color kWhite = {255, 255, 255, 255}, kRed = {255, 0, 0, 255};
  // 7500 falls below the default 10000, 9000 and 8000, which makes it row 3, the fourth.
  const int16 rank = InsertScore(prefs.scores, 7500, 4, 2, 1700000000);
  ASSERT_EQ(rank, 3);
  PelkHOFWindow* hall = new PelkHOFWindow(BPoint(20, 20), -1, prefs.scores, BMessenger(game));
  hall->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  hall->Lock();
  for (int16 row = 0; row < kScoreCount; row++)
    EXPECT_EQ(hall->RowColor(row), kWhite) << "row " << row;
  EXPECT_STREQ(hall->CellText(0, 1), "  10000");
  EXPECT_STREQ(hall->CellText(3, 2), "  4");
  EXPECT_STREQ(hall->CellText(3, 3), "Random");
  EXPECT_STREQ(hall->CellText(4, 3), "Linear");
  hall->Unlock();

  // The dialog gets the slot's own name buffer, so "Okay" changes prefs.scores itself.
  PelkScoreWindow* score = new PelkScoreWindow(BPoint(80, 80), prefs.scores[rank].name, rank);
  score->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  score->Lock();
  score->FindView("Player Name")->MakeFocus(true);
  score->Unlock();
  // The field's old text (the slot's previous name) first goes.
  for (int i = 0; i < 12; i++) test_kit::TypeKey(score, 0x1e);            // backspace
  const std::string typed = "Maze Runner With A Very Long Name Indeed!";  // 41 characters
  test_kit::TypeText(score, typed.c_str());
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::Click(score, CentreOf(score, "Okay"));
  const int32 lit = test_kit::AddIdlePredicate([hall] {
    hall->Lock();
    // White has blue 255 and the highlight red has 0, so this channel tells them apart. Waiting
    // for it ensures the name has been entered before it is compared.
    bool red = hall->RowColor(3).blue == 0;
    hall->Unlock();
    return red;
  });
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::RemoveIdlePredicate(lit);
  // 31 of the 41 bytes fit before the NUL: "Maze Runner With A Very Long Na".
  EXPECT_EQ(std::string(prefs.scores[rank].name), typed.substr(0, 31));
  uint8 cursor[68];
  ASSERT_GT(platform::current_cursor(cursor), 0u);
  EXPECT_EQ(memcmp(cursor, B_HAND_CURSOR, sizeof cursor), 0) << "the pointer is the arrow again";
  hall->Lock();
  EXPECT_EQ(hall->RowColor(3), kRed) << "the new entry";
  EXPECT_EQ(hall->RowColor(2), kWhite);
  EXPECT_EQ(std::string(hall->CellText(3, 0)), typed.substr(0, 31));
  hall->Unlock();
  EXPECT_EQ(test_kit::SavePng(hall, testsupport::besideProgram("maze_hall_of_fame.png").c_str()),
            B_OK);
  test_kit::CloseBox(hall);
  WaitForClose(1);

  // "Mazlo Data" as another reader sees it: the name at entry 3.
  REQUIRE_TOOL("python3", "python3");
  const std::string path = folder + "Mazlo Data";
  ASSERT_TRUE(WritePrefs(path.c_str(), prefs));
  // The format is little-endian without padding: 32 + 4 + 2 + 2 + 4 = 44 bytes an entry. The table
  // starts at 1080, so entry 3 is at 1080 + 132 = 1212. The name is cut at its first NUL before
  // printing.
  const std::string script =
      "import struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "n,s,l,m,t=struct.unpack_from('<32sihhi',d,1080+3*44)\n"
      "print(n.split(b'\\0')[0].decode(),s,l,m,t,sep='|')\n";
  int status = -1;
  const std::string out =
      testsupport::runOutput(testsupport::python3() + " -c " + testsupport::shellQuote(script) +
                                 " " + testsupport::shellQuote(path),
                             &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, typed.substr(0, 31) + "|7500|4|2|1700000000\n");
}

// The name field holds 31 bytes and a NUL: a character of 1 to 4 bytes that
// would end past them is left out whole, as is one of a stored name that
// fills all 32 bytes without a NUL.
TEST_F(ScoreWindows, ANameTooLongForItsFieldKeepsWholeCharacters) {
  const auto as = [](size_t n) { return std::string(n, 'a'); };
  // The limit counts bytes, not characters. After 29 letters a character of 2 bytes ends at 31 and
  // stays, and a following "z" is dropped; one of 3 bytes would end at 32 and goes whole, leaving
  // 29.
  const struct {
    std::string typed, kept;
  } cases[] = {
      {as(30) + "bc", as(30) + "b"},
      {as(30) + "\xC3\xA9", as(30)},
      {as(29) + "\xC3\xA9z", as(29) + "\xC3\xA9"},
      {as(29) + "\xE2\x82\xAC", as(29)},
      {as(28) + "\xE2\x82\xAC", as(28) + "\xE2\x82\xAC"},
      {as(30) + "\xF0\x9F\x98\x80", as(30)},
      {as(27) + "\xF0\x9F\x98\x80z", as(27) + "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    char name[32];
    // 30 letters and a character of 2 bytes fill the array exactly. Shown within 31 bytes, that
    // last character would be split, so 30 letters remain.
    memcpy(name, (std::string(30, 'n') + "\xC3\xA9").data(), sizeof name);  // no NUL
    PelkScoreWindow* score = new PelkScoreWindow(BPoint(80, 80), name, 0);
    score->Show();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(score->Lock());
    BTextControl* field = dynamic_cast<BTextControl*>(score->FindView("Player Name"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(std::string(field->Text()), std::string(30, 'n')) << "the stored name as shown";
    field->SetText(c.typed.c_str());
    score->Unlock();
    test_kit::Click(score, CentreOf(score, "Okay"));
    // The dialog writes into the local array from its own thread, so it must be done before the
    // array is read or goes out of scope. Reading it as a string relies on the NUL that "Okay"
    // stores.
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(std::string(name), c.kept);
  }
}

}  // namespace
