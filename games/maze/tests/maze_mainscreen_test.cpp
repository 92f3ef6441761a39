// The game view between and during games, live and headless: the main
// screen's buttons start a game, "Get Ready" waits for a key, the pause key
// writes "Game Paused", the number fields show the counters, "Game Over"
// enables "New" again and "Main Screen" erases the image and brings the
// buttons back. PNG frames are left for a person.
#include "FatalRecorder.h"
#include "Levels.h"
#include "MazeSession.h"
#include "PelkWindow.h"
#include "boundedthread.h"

#include <AppDefs.h>
#include <Application.h>
#include <Control.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <StringView.h>
#include <TestKit.h>
#include <gtest/gtest.h>
#include <tempdir.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

const uint32 kRawLeft = 0x61, kRawSpace = 0x5e;
const char* const kButtonNames[] = {"Play The Game", "Set Preferences", "Hall Of Fame",
                                    "About Mazlo Deluxe", "Quit"};
const char* const kLabelNames[] = {"Food", "Lives", "HighScore", "Score"};

bool WaitFor(std::function<bool()> condition, bigtime_t timeout) {
  const int32 id = test_kit::AddIdlePredicate(std::move(condition));
  const bool met = test_kit::WaitUntilIdle(timeout);
  test_kit::RemoveIdlePredicate(id);
  return met;
}

// Which of the named views are shown, as a string of 1s and 0s.
std::string Shown(BWindow* window, const char* const* names, int count) {
  std::string shown;
  window->Lock();
  for (int i = 0; i < count; i++) {
    BView* view = window->FindView(names[i]);
    shown += view != nullptr && !view->IsHidden() ? '1' : '0';
  }
  window->Unlock();
  return shown;
}

// Which of the named controls are enabled, as a string of 1s and 0s.
std::string Enabled(BWindow* window, const char* const* names, int count) {
  std::string enabled;
  window->Lock();
  for (int i = 0; i < count; i++) {
    BControl* control = dynamic_cast<BControl*>(window->FindView(names[i]));
    enabled += control != nullptr && control->IsEnabled() ? '1' : '0';
  }
  window->Unlock();
  return enabled;
}

bool ItemEnabled(PelkWindow* window, uint32 what) {
  window->Lock();
  BMenuItem* item = window->KeyMenuBar()->FindItem(what);
  const bool enabled = item != nullptr && item->IsEnabled();
  window->Unlock();
  return enabled;
}

// Counts the pixels of the window's row y between x0 and x1 whose colour
// passes the test.
int CountInRow(const test_kit::Capture& capture, int32 y, int32 x0, int32 x1,
               bool (*test)(uint32)) {
  int count = 0;
  for (int32 x = x0; x <= x1; x++) count += test(capture.At(x, y));
  return count;
}

test_kit::InkMargins InkOf(BWindow* window, const char* name) {
  window->Lock();
  BView* view = window->FindView(name);
  window->Unlock();
  return test_kit::InkMarginsOf(window, view);
}

void SavePng(PelkWindow* window, const char* name) {
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram(name).c_str()), B_OK);
}

TEST(MazeMainScreen, ButtonsStartAGameThatEndsBackOnTheMainScreen) {
  FatalRecorder fatal;
  testsupport::TempDir settingsFolder;
  const std::string settings = settingsFolder.path();
  MazeSession session;
  ASSERT_TRUE(StartSession(&session, MAZE_DATA, settings.c_str(), 640)) << fatal.Last();
  session.prefs.framePeriod = 2000;

  BApplication* app = new BApplication("application/x-vnd.Tervolin-Mazlo_Deluxe");
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  PelkWindow* window = new PelkWindow(&session.prefs);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  PelkView* view = window->View();
  const int32 top = (int32)view->Frame().top;

  // The main screen: five red buttons, title and version; no game labels.
  EXPECT_EQ(view->Mode(), (uint32)PelkView::kMenuMode);
  EXPECT_EQ(Shown(window, kButtonNames, 5), "11111");
  EXPECT_EQ(Shown(window, kLabelNames, 4), "0000");
  window->Lock();
  BView* info = window->FindView("Info");
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(static_cast<BStringView*>(info)->Text(), "Version: 1.1.2");
  BRect play = window->FindView("Play The Game")->Frame();
  window->Unlock();
  EXPECT_EQ(play.top, (480 - 250) / 2 + 52);
  test_kit::Capture capture;
  ASSERT_TRUE(test_kit::ReadPixels(window, &capture));
  const int32 middle = top + (int32)(play.top + play.bottom) / 2;
  EXPECT_GT(CountInRow(capture, middle, (int32)play.left, (int32)play.right,
                       [](uint32 c) { return c == 0xff0000u; }),
            10);
  SavePng(window, "maze_mainscreen_menu.png");
  // The title and the version line are centred.
  for (const char* name : {"Mazlo Deluxe", "Info"}) {
    const test_kit::InkMargins margins = InkOf(window, name);
    EXPECT_GT(margins.left, 50) << name;
    EXPECT_LE(std::abs(margins.left - margins.right), 3) << name;
  }

  // Between games the buttons answer only while the window is active.
  struct Focus {
    bool active;
    const char* enabled;
  } focus[] = {{true, "11111"}, {false, "00000"}, {true, "11111"}};
  for (const Focus& f : focus) {
    test_kit::Focus(window, f.active);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(Enabled(window, kButtonNames, 5), f.enabled) << "active " << f.active;
  }

  // A click on "Play The Game": the game waits behind "Get Ready".
  test_kit::Click(window, BPoint(play.left + play.Width() / 2, middle));
  ASSERT_TRUE(WaitFor([window] { return window->InGame(); }, 30000000));
  EXPECT_EQ(view->Mode(), (uint32)PelkView::kGameMode);
  EXPECT_TRUE(view->Waiting());
  EXPECT_EQ(Shown(window, kButtonNames, 5), "00000");
  EXPECT_EQ(Shown(window, kLabelNames, 4), "1111");
  EXPECT_FALSE(ItemEnabled(window, kMsgNewGame));
  window->Lock();
  EXPECT_EQ(std::string(window->Title()).rfind("Mazlo Deluxe @ Level 1, \"", 0), 0u)
      << window->Title();
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  SavePng(window, "maze_mainscreen_get_ready.png");
  // "High: " and "Score: " stand against their fields: the 8 pixels a label
  // has beyond its text lie left of it.
  for (const char* name : {"HighScore", "Score"}) {
    const test_kit::InkMargins margins = InkOf(window, name);
    EXPECT_GE(margins.left, 6) << name;
  }
  // The score field reads "      0": its last glyph has ink, its first none.
  ASSERT_TRUE(test_kit::ReadPixels(window, &capture));
  const BRect score = view->FieldFrame(PelkView::kScoreField);
  auto lit = [](uint32 c) { return c != 0; };
  int lastGlyph = 0, firstGlyph = 0;
  for (int32 y = (int32)score.top; y <= (int32)score.bottom; y++) {
    lastGlyph += CountInRow(capture, top + y, (int32)score.right - 11, (int32)score.right, lit);
    firstGlyph += CountInRow(capture, top + y, (int32)score.left, (int32)score.left + 11, lit);
  }
  EXPECT_GT(lastGlyph, 0);
  EXPECT_EQ(firstGlyph, 0);

  // The first key starts play; the pause key stops and resumes it.
  test_kit::TypeKey(window, kRawLeft, 0, "\x1c");
  ASSERT_TRUE(WaitFor([view] { return !view->Waiting(); }, 30000000));
  const char pause[2] = {(char)session.prefs.keyChar[kKeyPause], 0};
  test_kit::TypeText(window, pause);
  ASSERT_TRUE(WaitFor([view] { return view->Paused(); }, 30000000));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  SavePng(window, "maze_mainscreen_paused.png");
  test_kit::TypeText(window, pause);
  ASSERT_TRUE(WaitFor([view] { return !view->Paused(); }, 30000000));

  // One life left: standing still, the game ends; "New" is back.
  window->Lock();
  gScore.lives = 1;
  window->Unlock();
  ASSERT_TRUE(WaitFor([window] { return !window->Playing(); }, 60000000));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(ItemEnabled(window, kMsgNewGame));
  EXPECT_TRUE(ItemEnabled(window, kMsgMainScreen));
  EXPECT_EQ(view->Mode(), (uint32)PelkView::kGameMode) << "the end title stays";
  SavePng(window, "maze_mainscreen_game_over.png");

  // "Main Screen": the image is erased and the buttons come back.
  window->PostMessage(kMsgMainScreen);
  ASSERT_TRUE(WaitFor([window] { return !window->InGame(); }, 30000000));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(view->Mode(), (uint32)PelkView::kMenuMode);
  EXPECT_EQ(Shown(window, kButtonNames, 5), "11111");
  EXPECT_EQ(Shown(window, kLabelNames, 4), "0000");
  EXPECT_FALSE(ItemEnabled(window, kMsgMainScreen));
  window->Lock();
  EXPECT_STREQ(window->Title(), "Mazlo Deluxe");
  const BBitmap* image = view->Image();
  const uint8* bits = static_cast<const uint8*>(image->Bits());
  int32 inked = 0;
  for (int32 i = 0; i < image->BitsLength(); i++) inked += bits[i] != 0;
  window->Unlock();
  EXPECT_EQ(inked, 0);
  SavePng(window, "maze_mainscreen_back.png");

  // Space on the main screen starts the next game.
  test_kit::TypeKey(window, kRawSpace, 0, " ");
  ASSERT_TRUE(WaitFor([window] { return window->InGame(); }, 30000000));
  EXPECT_TRUE(view->Waiting());

  window->Lock();
  window->StopGame();
  window->Quit();
  be_app->PostMessage(B_QUIT_REQUESTED);
  ASSERT_TRUE(runner.joinWithin(30))
      << "the application's Run had not ended 30 s after it was asked to quit";
  delete app;
  EXPECT_TRUE(EndSession(&session));
  EXPECT_TRUE(fatal.Texts().empty()) << fatal.Last();
  test_kit::WaitUntilIdle();
}

}  // namespace
