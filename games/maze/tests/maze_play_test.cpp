// A level from mklevels.py played headless with injected direction keys:
// ghosts leave home and chase, a pill frightens them, fruit comes and goes,
// lives are lost until the game is over. PNG frames are left for a person.
#include "FatalRecorder.h"
#include "GameSound.h"
#include "Ghosts.h"
#include "Levels.h"
#include "MazeGame.h"

#include <PngWriter.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <peer.h>
#include <tempdir.h>

namespace {

bigtime_t sNow = 100000000;  // well past any pill of an earlier game

// Records the effects the game asks for.
class RecordingSounds : public GameSoundSink {
 public:
  void PlayChannelSound(int16 sound, int16) override { played.push_back(sound), last = sound; }
  bool ChannelBusy(int16) const override { return false; }
  int16 SoundLast() const override { return last; }
  std::vector<int16> played;
  int16 last = -1;
};

bool contains(const std::vector<int16>& v, int16 x) {
  for (int16 e : v)
    if (e == x) return true;
  return false;
}

class PlayedLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppFolder(MAZE_DATA);
    gLayout = LayoutForScreen(640);
    BitmapGrabber grabber("Pelk Graphics", true);
    ASSERT_NE(grabber.CreateBitmap(true), nullptr) << fatal.Last();
    ASSERT_TRUE(LoadFrames(grabber, gLayout.sprSide, &gFrames)) << fatal.Last();
    ASSERT_TRUE(LoadXSheets("PelkWindow", gXSheets)) << fatal.Last();
    ASSERT_TRUE(LoadLevels("PelkWindow", "Pelk Levels", 0)) << fatal.Last();
    ASSERT_TRUE(SetCurrentLevel(0, 0));
    SetGameClock([] { return sNow; });
    SetGameSounds(&sounds);
    srandom(11);
    image = std::make_unique<PelkBitmap>(BRect(0, 0, 639, 479), B_CMAP8, false, false);
    NewScore(&gScore, 10000, 3);
    gCycle = 0;
    PillTime = FruitTime = 0;
  }
  void TearDown() override {
    SetGameSounds(nullptr);
    SetGameClock(nullptr);
    FreeFrames(&gFrames);
    for (XSheet*& s : gXSheets) FreeXSheet(s), s = nullptr;
    for (Blit*& b : blits) b = nullptr;
    FreeLevels();
    SetAppFolder("");
  }
  StepResult step() {
    sNow += 33333;
    return GameStep(image.get(), records);
  }
  void snapshot(const char* name) {
    const std::string png = testsupport::besideProgram(name);
    EXPECT_EQ(interface_kit::WritePng(png.c_str(), image.get()), B_OK);
    std::string size = testsupport::runOutput(
        testsupport::imageMagick() + " " + testsupport::shellQuote(png) + " -format '%w %h' info:");
    EXPECT_EQ(size, "640 480") << name;
  }

  FatalRecorder fatal;
  RecordingSounds sounds;
  std::unique_ptr<PelkBitmap> image;
  Blit records[6];
};

TEST_F(PlayedLevel, TheSixObjectsStartAsSetUp) {
  InitObjects(records);
  const struct {
    uint32 type;
    int16 sheet, kind, column, row, direction, dx;
    int64 homeCounter;  // ghosts wait (kind + 1) x 30 steps
  } want[6] = {
      {'pelk', 47, -1, 7, 8, kStopped, 0, 0}, {'ghsb', 65, 0, 9, 6, kRight, 7, 30},
      {'ghsb', 4, 1, 10, 6, kLeft, -7, 60},   {'ghsb', 29, 2, 9, 7, kRight, 7, 90},
      {'ghsb', 52, 3, 10, 7, kLeft, -7, 120}, {'fake', -1, -1, 7, 8, kStopped, 0, 0},
  };
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    const Blit* b = blits[i];
    ASSERT_EQ(b, &records[i]);
    EXPECT_EQ(b->type, want[i].type);
    EXPECT_EQ(b->initialType, want[i].type);
    EXPECT_EQ(b->sheet, want[i].sheet);
    if (i >= 1 && i <= 4) {
      EXPECT_EQ(b->kind, want[i].kind);
    }
    EXPECT_EQ(b->x, 40 + 28 * want[i].column);
    EXPECT_EQ(b->y, 30 + 28 * want[i].row);
    EXPECT_EQ(b->prevX, b->x);
    EXPECT_EQ(b->prevY, b->y);
    EXPECT_EQ(b->homeColumn, want[i].column);
    EXPECT_EQ(b->homeRow, want[i].row);
    EXPECT_EQ(b->direction, want[i].direction);
    EXPECT_EQ(b->prevDirection, want[i].direction);
    EXPECT_EQ(b->dx, want[i].dx);
    EXPECT_EQ(b->dy, 0);
    EXPECT_EQ(b->homeCounter, want[i].homeCounter);
    if (b->type == 'ghsb') {
      EXPECT_EQ(b->homeDirection, want[i].direction);
    }
    EXPECT_EQ(b->lastFrameChange, sNow);
  }
  EXPECT_EQ(reqDir, kStopped);
}

TEST_F(PlayedLevel, BehindGetReadyTheObjectsAnimateWhereTheyStand) {
  InitObjects(records);
  DrawMaze(image.get());
  const int16 side = gLayout.sprSide;
  for (Blit* b : blits) image->OffLongRecord(b->x, b->y, gLayout.sprSteps, side, b->background);
  int16 x[5], y[5], firstFrame[5];
  for (int i = 0; i < 5; i++)
    x[i] = blits[i]->x, y[i] = blits[i]->y, firstFrame[i] = blits[i]->frame;
  bool framesMoved = false;
  for (int n = 0; n < 30; n++) {
    sNow += 33333;
    const BRect dirty = AnimateWaitingObjects(image.get());
    for (int i = 0; i < 5; i++) {
      ASSERT_EQ(blits[i]->x, x[i]);
      ASSERT_EQ(blits[i]->y, y[i]);
      framesMoved |= blits[i]->frame != firstFrame[i];
      // Each object's square is in the area copied to the screen.
      EXPECT_TRUE(dirty.Contains(BRect(x[i], y[i], x[i] + side - 1, y[i] + side - 1)));
    }
  }
  EXPECT_TRUE(framesMoved);
  snapshot("maze_play_get_ready_objects.png");
}

TEST_F(PlayedLevel, GhostsChaseAPillFrightensThemAndTheGameEnds) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  InitObjects(records);
  DrawMaze(image.get());
  SetMazeCell(6, 8, 46);  // a pill just left of the player's start
  ToGo++;
  DrawMaze(image.get());
  const int16 foodBefore = ToGo;
  step();
  snapshot("maze_play_start.png");

  // The player goes left onto the pill: every ghost is frightened.
  reqDir = kLeft;
  int steps = 0;
  while (GetMazeCell(6, 8) != 0 && steps++ < 20) step();
  ASSERT_EQ(GetMazeCell(6, 8), 0) << "the pill was eaten";
  EXPECT_EQ(ToGo, foodBefore - 1);
  EXPECT_EQ(gScore.score, 100);
  EXPECT_TRUE(contains(sounds.played, 3));
  for (int i = 1; i <= 4; i++) {
    EXPECT_TRUE(blits[i]->frightened) << i;
    EXPECT_EQ(blits[i]->sheet, 70 - GhostSheetOffset(blits[i]->kind)) << i;
  }
  snapshot("maze_play_pill.png");

  // Standing still, the player waits for the ghosts: they leave home (at
  // column 12), come after it, and take the lives one by one.
  bool left = false, fruitCame = false, fruitWent = false, ghostsAnimated = false;
  int lifeLost = 0, stepsCaught = 0, ghostMovesWhileCaught = 0;
  StepResult result = kStepGoing;
  for (steps = 0; steps < 20000 && result != kStepGameOver; steps++) {
    const bool caught = blits[0]->dead != 0;
    result = step();
    for (int i = 1; i <= 4; i++) left |= blits[i]->homeCounter == -2;
    for (int i = 1; i <= 4; i++) ghostsAnimated |= blits[i]->frame > 0;
    // A caught player stops the ghosts until the level starts again.
    if (caught && result == kStepGoing) {
      stepsCaught++;
      for (int i = 1; i <= 4; i++)
        ghostMovesWhileCaught += blits[i]->x != blits[i]->prevX || blits[i]->y != blits[i]->prevY;
    }
    if (blits[5]->type == 'frub') fruitCame = true;
    if (fruitCame && blits[5]->type == 'fake') fruitWent = true;
    if (result == kStepLifeLost) {
      lifeLost++;
      if (lifeLost == 1) snapshot("maze_play_life_lost.png");
    }
  }
  EXPECT_TRUE(left) << "ghosts leave home";
  EXPECT_TRUE(ghostsAnimated);
  EXPECT_GT(stepsCaught, 0);
  EXPECT_EQ(ghostMovesWhileCaught, 0);
  EXPECT_EQ(result, kStepGameOver) << "after " << steps << " steps";
  EXPECT_EQ(lifeLost, 2) << "two lives lost before the last";
  EXPECT_EQ(gScore.lives, 0);
  EXPECT_TRUE(contains(sounds.played, 6)) << "the catch sound";
  EXPECT_TRUE(fruitCame);
  EXPECT_TRUE(fruitWent);
  snapshot("maze_play_game_over.png");
  EXPECT_TRUE(fatal.Texts().empty()) << fatal.Last();
}

TEST_F(PlayedLevel, LeavingThroughTheLeftEdgeComesBackOnTheRightInOneStep) {
  InitObjects(records);
  // Row 13 of the first maze is open at both ends.
  memset(CurMaze + 13 * kMazeColumns, 0, kMazeColumns);
  for (int i = 1; i <= 4; i++) blits[i]->homeCounter = 1000000;
  Blit* player = blits[0];
  SetBlit('pelk', player, 47, 0, 13, kStopped);
  DrawMaze(image.get());
  reqDir = kLeft;
  step();  // takes the request
  ASSERT_EQ(player->direction, kLeft);
  step();
  EXPECT_EQ(player->column, 19);
  EXPECT_EQ(player->row, 13);
  EXPECT_EQ(player->x, 40 + 19 * 28);
  EXPECT_TRUE(player->wrapX && player->wrapY);
}

// A turn shows, at random, one of the two forms that walk the new way.
TEST_F(PlayedLevel, ATurnShowsOneOfTheTwoFormsOfTheNewWay) {
  InitObjects(records);
  memset(CurMaze + 13 * kMazeColumns, 0, kMazeColumns);
  SetMazeCell(5, 12, 0);
  SetMazeCell(5, 14, 0);
  const std::set<int16> forms[5] = {{}, {43, 44}, {45, 46}, {40, 41}, {48, 49}};
  Blit* player = blits[0];
  for (int16 d = kLeft; d <= kUp; d++) {
    std::set<int16> seen;
    for (int i = 0; i < 200 && seen.size() < 2; i++) {
      SetBlit('pelk', player, 47, 5, 13, kStopped);
      int16 request = d;
      ChangePelkDir(player, &request);
      EXPECT_EQ(request, kStopped);
      seen.insert(player->sheet);
    }
    EXPECT_EQ(seen, forms[d]) << "way " << d;
  }
}

TEST_F(PlayedLevel, ARequestIntoAWallWaitsUntilTheWayIsFree) {
  InitObjects(records);
  for (int i = 1; i <= 4; i++) blits[i]->homeCounter = 1000000;
  // The player's start (7, 8) has a wall below it.
  ASSERT_NE(GetMazeCell(7, 9), 0);
  SetMazeCell(7, 9, 1);
  reqDir = kDown;
  for (int i = 0; i < 5; i++) step();
  EXPECT_EQ(blits[0]->direction, kStopped);
  EXPECT_EQ(reqDir, kDown);
  SetMazeCell(7, 9, 0);
  step();
  EXPECT_EQ(blits[0]->direction, kDown);
  EXPECT_EQ(reqDir, kStopped);
}

TEST_F(PlayedLevel, EatingPastTenThousandRingsTheExtraLife) {
  const struct {
    int32 startScore;
    bool extraLife;
  } cases[] = {{9999, true}, {5000, false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(SetCurrentLevel(0, 0));
    InitObjects(records);
    for (int i = 1; i <= 4; i++) blits[i]->homeCounter = 1000000;
    NewScore(&gScore, 10000, 3);
    gScore.score = c.startScore;
    sounds.played.clear();
    SetMazeCell(6, 8, 46);  // a pill left of the player's start
    reqDir = kLeft;
    for (int i = 0; i < 40 && GetMazeCell(6, 8) != 0; i++) step();
    ASSERT_EQ(GetMazeCell(6, 8), 0) << c.startScore;
    EXPECT_EQ(contains(sounds.played, 5), c.extraLife) << c.startScore;
    EXPECT_EQ(gScore.lives, c.extraLife ? 4 : 3) << c.startScore;
  }
}

}  // namespace
