// The game window live and headless: the game thread steps the level under
// the window lock, injected keys steer the player onto a pill, the ghosts
// come out and take the lives until "Game Over"; the score enters the hall
// of fame and "Mazlo Data". A game starts with five lives and the level
// start sound. PNG frames are left for a person.
#include "FatalRecorder.h"
#include "GameSound.h"
#include "Ghosts.h"
#include "Levels.h"
#include "MazeSession.h"
#include "PelkWindow.h"
#include "boundedthread.h"

#include <AppDefs.h>
#include <Application.h>
#include <TestKit.h>
#include <gtest/gtest.h>
#include <tempdir.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const uint32 kRawLeft = 0x61;

// The effects the game asks for, as "effect/channel" in order; installed as
// the game's sound for its life.
class RecordedSounds : public GameSoundSink {
 public:
  RecordedSounds() { SetGameSounds(this); }
  ~RecordedSounds() override { SetGameSounds(nullptr); }
  void PlayChannelSound(int16 sound, int16 channel) override {
    std::lock_guard<std::mutex> lock(fMutex);
    fPlayed.push_back(std::to_string(sound) + "/" + std::to_string(channel));
  }
  bool ChannelBusy(int16) const override { return false; }
  int16 SoundLast() const override { return -1; }
  std::vector<std::string> Played() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fPlayed;
  }

 private:
  std::mutex fMutex;
  std::vector<std::string> fPlayed;
};

// The game's clock for its life: the real clock, moved on by Skip as if
// that much time had passed at once.
class SkippingClock {
 public:
  SkippingClock() {
    sSkipped = 0;
    SetGameClock([] { return system_time() + sSkipped.load(); });
  }
  ~SkippingClock() { SetGameClock(nullptr); }
  void Skip(bigtime_t microseconds) { sSkipped += microseconds; }

 private:
  static std::atomic<bigtime_t> sSkipped;
};
std::atomic<bigtime_t> SkippingClock::sSkipped{0};

// The game's clock for its life: the real clock, counting its reads.
class CountingClock {
 public:
  CountingClock() {
    Reset();
    SetGameClock([] {
      sReads++;
      return system_time();
    });
  }
  ~CountingClock() { SetGameClock(nullptr); }
  void Reset() { sReads = 0; }
  int Reads() const { return sReads.load(); }

 private:
  static std::atomic<int> sReads;
};
std::atomic<int> CountingClock::sReads{0};

// The application running on a thread of its own, and the game's window
// (not yet shown) on the given preferences, for the life of a test.
struct RunningGame {
  BApplication* app = new BApplication("application/x-vnd.Tervolin-Mazlo_Deluxe");
  testsupport::BoundedThread runner{"the application's Run", [this] { app->Run(); }};
  PelkWindow* window;
  explicit RunningGame(GamePrefs* prefs) : window(new PelkWindow(prefs)) {}
  // Quits the window, which the caller holds locked, then the application.
  testing::AssertionResult End() {
    window->Quit();
    be_app->PostMessage(B_QUIT_REQUESTED);
    if (!runner.joinWithin(30))
      return testing::AssertionFailure()
             << "the application's Run had not ended 30 s after it was asked to quit";
    delete app;
    return testing::AssertionSuccess();
  }
};

TEST(MazeWindow, AGameRunsOnItsThreadAndTakesKeys) {
  FatalRecorder fatal;
  RecordedSounds sounds;
  SkippingClock clock;
  testsupport::TempDir settings;
  MazeSession session;
  ASSERT_TRUE(StartSession(&session, MAZE_DATA, settings.path().c_str(), 640)) << fatal.Last();
  session.prefs.framePeriod = 2000;  // quick steps: the test waits on real time
  for (int i = 5; i < kScoreCount; i++) session.prefs.scores[i].score = 0;

  RunningGame game(&session.prefs);
  PelkWindow* window = game.window;
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  ASSERT_TRUE(window->NewGame(0, 0));
  EXPECT_EQ(gScore.lives, 5);
  const std::vector<std::string> started = sounds.Played();
  EXPECT_EQ(started.empty() ? "" : started[0], "0/2") << "the level starts with its sound";
  gScore.lives = 3;       // three are enough to watch them go
  SetMazeCell(6, 8, 46);  // a pill left of the player's start
  ToGo++;
  DrawMaze(window->View()->Image());
  window->Unlock();
  EXPECT_TRUE(window->View()->Waiting());

  // The first key ends the wait and sends the player left, onto the pill.
  test_kit::TypeKey(window, kRawLeft, 0, "\x1c");
  const int32 pill = test_kit::AddIdlePredicate([window] {
    window->Lock();
    bool eaten = GetMazeCell(6, 8) == 0;
    window->Unlock();
    return eaten;
  });
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::RemoveIdlePredicate(pill);
  window->Lock();
  EXPECT_EQ(GetMazeCell(6, 8), 0);
  int frightened = 0;
  for (int i = 1; i <= 4; i++) frightened += blits[i]->frightened != 0;
  EXPECT_EQ(frightened, 4);
  window->Unlock();
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("maze_window_pill.png").c_str()),
            B_OK);

  // Standing still, the player is caught sooner or later: once the pill's
  // time is over, which goes by at once.
  clock.Skip(kPillLength);
  const int32 caught = test_kit::AddIdlePredicate([window] {
    window->Lock();
    bool lost = gScore.lives < 3 || !window->Playing();
    window->Unlock();
    return lost;
  });
  EXPECT_TRUE(test_kit::WaitUntilIdle(60000000));
  test_kit::RemoveIdlePredicate(caught);
  window->Lock();
  EXPECT_EQ(gScore.lives, 2);
  EXPECT_TRUE(window->View()->Waiting()) << "a new life waits for a key";
  window->Unlock();
  EXPECT_EQ(
      test_kit::SavePng(window, testsupport::besideProgram("maze_window_life_lost.png").c_str()),
      B_OK);

  // Two more keys, two more lives: then "Game Over" stands in the middle of
  // the maze and the score enters the hall of fame below the five 10000s.
  for (int life = 2; life >= 1; life--) {
    test_kit::TypeKey(window, kRawLeft, 0, "\x1c");
    const int32 next = test_kit::AddIdlePredicate([window, life] {
      window->Lock();
      bool lost = gScore.lives < life || !window->Playing();
      window->Unlock();
      return lost;
    });
    EXPECT_TRUE(test_kit::WaitUntilIdle(60000000));
    test_kit::RemoveIdlePredicate(next);
  }
  const int32 over = test_kit::AddIdlePredicate([window] { return !window->Playing(); });
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::RemoveIdlePredicate(over);
  EXPECT_FALSE(window->Playing());
  EXPECT_EQ(
      test_kit::SavePng(window, testsupport::besideProgram("maze_window_game_over.png").c_str()),
      B_OK);
  // The title is 212 x 28 pixels, centred in the play area at (214, 226);
  // the top of its G starts one letter pixel (4 screen pixels) in. The
  // image starts below the menu bar.
  const int32 top = (int32)window->View()->Frame().top;
  const uint32 ink = test_kit::PixelAt(window, 214 + 5, top + 226 + 1);
  EXPECT_EQ(ink & 0xffff00u, 0xffff00u) << std::hex << ink;
  window->Lock();
  const int32 score = gScore.score;
  EXPECT_GE(score, 100);
  EXPECT_EQ(window->View()->LastRank(), 5);
  window->Unlock();
  // The score entered the hall of fame: the name is asked for.
  EXPECT_NE(test_kit::FindWindow("Enter Your Name", 30000000), nullptr);
  const std::vector<std::string> played = sounds.Played();
  EXPECT_EQ(std::count(played.begin(), played.end(), "0/2"), 1) << "a lost life is no new level";
  EXPECT_EQ(played.empty() ? "" : played.back(), "1/2") << "the game ends with its sound";

  window->Lock();
  window->StopGame();
  ASSERT_TRUE(game.End());
  EXPECT_TRUE(EndSession(&session));
  GamePrefs written;
  ASSERT_TRUE(ReadPrefs(settings.file("Mazlo Data").c_str(), &written));
  EXPECT_EQ(written.scores[5].score, score);
  EXPECT_EQ(written.scores[4].score, 6000);
  EXPECT_TRUE(fatal.Texts().empty()) << fatal.Last();
  test_kit::WaitUntilIdle();
}

// The game thread waits one frame period before each step: with a long
// period the player, sent left by the first key, has not yet moved.
TEST(MazeWindow, TheFirstStepWaitsAWholeFramePeriod) {
  FatalRecorder fatal;
  testsupport::TempDir settings;
  MazeSession session;
  ASSERT_TRUE(StartSession(&session, MAZE_DATA, settings.path().c_str(), 640)) << fatal.Last();
  session.prefs.framePeriod = 2000000;

  RunningGame game(&session.prefs);
  PelkWindow* window = game.window;
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  ASSERT_TRUE(window->NewGame(0, 0));
  const bigtime_t started = system_time();
  SetMazeCell(6, 8, 0);  // the way left of the player's start is open
  const int16 x = blits[0]->x;
  window->Unlock();
  test_kit::TypeKey(window, kRawLeft, 0, "\x1c");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  EXPECT_FALSE(window->View()->Waiting()) << "the key ended the wait";
  if (system_time() - started < session.prefs.framePeriod) {
    EXPECT_EQ(blits[0]->x, x);
    EXPECT_EQ(reqDir, kLeft) << "the request waits for the first step";
  }
  window->StopGame();
  ASSERT_TRUE(game.End());
  EndSession(&session);
  EXPECT_TRUE(fatal.Texts().empty()) << fatal.Last();
  test_kit::WaitUntilIdle();
}

// Behind "Get Ready" the game thread animates the objects where they
// stand: however many frames it shows, the level has not begun.
TEST(MazeWindow, WhileTheGameWaitsForAKeyTheObjectsStayInPlace) {
  CountingClock clock;
  FatalRecorder fatal;
  testsupport::TempDir settings;
  MazeSession session;
  ASSERT_TRUE(StartSession(&session, MAZE_DATA, settings.path().c_str(), 640)) << fatal.Last();
  session.prefs.framePeriod = 2000;

  RunningGame game(&session.prefs);
  PelkWindow* window = game.window;
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  ASSERT_TRUE(window->NewGame(0, 0));
  int16 x[5];
  for (int i = 0; i < 5; i++) x[i] = blits[i]->x;
  clock.Reset();
  window->Unlock();
  // Each waiting frame reads the clock once for each of the five objects.
  const int32 animated = test_kit::AddIdlePredicate([&clock] { return clock.Reads() >= 5 * 20; });
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::RemoveIdlePredicate(animated);
  window->Lock();
  EXPECT_TRUE(window->View()->Waiting());
  EXPECT_EQ(gCycle, 1) << "no step of the level has run (a level's count starts at 1)";
  for (int i = 0; i < 5; i++) EXPECT_EQ(blits[i]->x, x[i]) << "object " << i;
  window->StopGame();
  ASSERT_TRUE(game.End());
  EndSession(&session);
  EXPECT_TRUE(fatal.Texts().empty()) << fatal.Last();
  test_kit::WaitUntilIdle();
}

// Linear play from the last of the standard levels wraps to the first
// level of the first file; the game ends with "Last Level Reached!" once
// as many levels were completed as all files hold.
TEST(MazeWindow, TheGameEndsWhenEveryLevelWasCompleted) {
  FatalRecorder fatal;
  testsupport::TempDir settings;
  MazeSession session;
  ASSERT_TRUE(StartSession(&session, MAZE_DATA, settings.path().c_str(), 640)) << fatal.Last();
  ASSERT_EQ(gLevels.total, 2);
  session.prefs.framePeriod = 2000;

  RunningGame game(&session.prefs);
  PelkWindow* window = game.window;
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  ASSERT_TRUE(window->NewGame(0, 1));
  ToGo = 0;
  EXPECT_EQ(window->View()->DoAnim(), kStepLevelDone);
  EXPECT_EQ(gScore.levelsCompleted, 1);
  EXPECT_EQ(CurFile, 0);
  EXPECT_EQ(CurLevel, 0) << "after the last level comes the first";
  window->Unlock();
  test_kit::TypeKey(window, kRawLeft, 0, "\x1c");  // the level starts
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  EXPECT_FALSE(window->View()->Waiting());
  // The game thread moves the player now, so a step may eat a block and
  // count one below none: the blocks left are set to none again until a
  // step ends the level (a few at most).
  StepResult step = kStepGoing;
  for (int i = 0; i < 8 && step == kStepGoing; i++) {
    ToGo = 0;
    step = window->View()->DoAnim();
  }
  EXPECT_EQ(step, kStepGameOver);
  EXPECT_EQ(gScore.levelsCompleted, 2);
  window->StopGame();
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The end title, for a person to look at.
  EXPECT_EQ(
      test_kit::SavePng(window, testsupport::besideProgram("maze_window_last_level.png").c_str()),
      B_OK);
  window->Lock();
  ASSERT_TRUE(game.End());
  EndSession(&session);
  EXPECT_TRUE(fatal.Texts().empty()) << fatal.Last();
  test_kit::WaitUntilIdle();
}

// A layout of no rows leaves the window without its image: that is
// reported, and the window stays up but starts no game.
TEST(MazeWindow, WithoutItsImageTheWindowReportsItAndStartsNoGame) {
  FatalRecorder fatal;
  testsupport::TempDir settings;
  MazeSession session;
  ASSERT_TRUE(StartSession(&session, MAZE_DATA, settings.path().c_str(), 640)) << fatal.Last();
  const GameLayout layout = gLayout;
  gLayout.windowHeight = 0;

  RunningGame game(&session.prefs);
  PelkWindow* window = game.window;
  EXPECT_EQ(fatal.Last(), "PelkWindow $ Invalid background world.");
  EXPECT_EQ(window->View()->Image(), nullptr);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  EXPECT_FALSE(window->NewGame(0, 0));
  window->Unlock();
  window->PostMessage(kMsgNewGame);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_FALSE(window->Playing());
  EXPECT_FALSE(window->InGame());

  window->Lock();
  ASSERT_TRUE(game.End());
  gLayout = layout;
  EndSession(&session);
  test_kit::WaitUntilIdle();
}

}  // namespace
