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
  bool ChannelBusy(int16 channel) const override { return channel == busy; }
  int16 SoundLast() const override { return last; }
  std::vector<int16> played;
  int16 last = -1;
  int16 busy = 0;  // a channel that answers busy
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

// An object shows its next frame once its script's frame period has gone
// by, and its first again after the last.
TEST_F(PlayedLevel, FramesAdvanceOncePerPeriodAndWrapAfterTheLast) {
  Blit b;
  memset(&b, 0, sizeof b);
  SetSheet(&b, 63);
  const int16 last = (int16)(b.frameCount - 1);
  ASSERT_GE(last, 2);
  const struct {
    bigtime_t elapsed;
    int16 frame, want, wantFrame;
  } cases[] = {
      {b.framePeriod - 1, 0, -1, 0},
      {b.framePeriod, 0, -2, 1},
      {b.framePeriod, (int16)(last - 1), -2, last},
      {b.framePeriod, last, -3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.elapsed) + " from frame " + std::to_string(c.frame));
    b.frame = c.frame;
    b.lastFrameChange = sNow - c.elapsed;
    EXPECT_EQ(AdvanceFrame(&b), c.want);
    EXPECT_EQ(b.frame, c.wantFrame);
    if (c.want == -1) continue;
    EXPECT_EQ(b.lastFrameChange, sNow);
    EXPECT_EQ(AdvanceFrame(&b), -1) << "the next frame waits a whole period";
  }
}

// A pill frightens every ghost but the eyes going home.
TEST_F(PlayedLevel, APillLeavesTheEyesUnfrightened) {
  InitObjects(records);
  SetMazeCell(6, 8, 48);  // a pill of 250 left of the player's start
  ToGo++;
  DrawMaze(image.get());
  blits[2]->dead = 1;
  SetSheet(blits[2], 14);
  Eaten = 3;
  reqDir = kLeft;
  for (int steps = 0; GetMazeCell(6, 8) != 0 && steps < 20; steps++) step();
  ASSERT_EQ(GetMazeCell(6, 8), 0);
  EXPECT_EQ(gScore.score, 250);
  for (int i = 1; i <= 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(blits[i]->frightened != 0, i != 2);
    if (i != 2) {
      EXPECT_EQ(blits[i]->timestamp, sNow);
    }
  }
  EXPECT_EQ(blits[2]->sheet, 14) << "the eyes keep their look";
  EXPECT_EQ(Eaten, 0);
  EXPECT_EQ(PillTime, sNow);
}

// A frightened ghost that the living player meets is eaten: it scores by
// its place in the pill's order (the fifth counts as the first), shows those
// points and goes home as eyes; a caught player eats nothing.
TEST_F(PlayedLevel, AFrightenedGhostMetIsEatenForThePointsOfItsPlaceInTheOrder) {
  const struct {
    int16 eaten;
    bool playerDead;
    int32 points;
    int16 eatenNext;
  } cases[] = {
      {0, false, 200, 1},  {1, false, 400, 2}, {2, false, 800, 3},
      {3, false, 1600, 0}, {1, true, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.eaten) + (c.playerDead ? ", the player caught" : ""));
    InitObjects(records);
    NewScore(&gScore, 10000, 3);
    sounds.played.clear();
    blits[0]->dead = c.playerDead;
    // The ghost reaches the player's cell with this step.
    Blit* ghost = blits[1];
    ghost->x = (int16)(blits[0]->x + gLayout.pixelSpeed);
    ghost->y = blits[0]->y;
    ghost->column = (int16)(blits[0]->column + 1);
    ghost->row = blits[0]->row;
    SetBlitDir(ghost, kLeft);
    ghost->homeCounter = -2;
    ghost->frightened = 1;
    ghost->timestamp = sNow - 1000;
    SetSheet(ghost, (int16)(70 - GhostSheetOffset(ghost->kind)));
    memset(ghost->history, 7, sizeof ghost->history);  // where it went while frightened
    Eaten = c.eaten;
    gCycle = 3;  // an odd step: a frightened ghost moves
    AwayGhost(ghost);
    EXPECT_EQ(ghost->column, blits[0]->column);
    EXPECT_EQ(gScore.score, c.points);
    EXPECT_EQ(Eaten, c.eatenNext);
    EXPECT_EQ(ghost->dead != 0, !c.playerDead);
    EXPECT_EQ(ghost->frightened != 0, c.playerDead);
    EXPECT_EQ(contains(sounds.played, 11), !c.playerDead);
    if (!c.playerDead) {
      EXPECT_EQ(ghost->eatenOrder, c.eaten);
      EXPECT_EQ(ghost->sheet, 21 + c.eaten);
      EXPECT_EQ(ghost->timestamp, sNow);
      EXPECT_EQ(ghost->history[0][0], 0) << "the eyes start a track of their own";
    }
  }
}

// A fruit on the player's cell is eaten once, by a living player, and shows
// its points for 2.5 s before the place empties.
TEST_F(PlayedLevel, AFruitIsEatenOnceAndItsPointsStayTwoAndAHalfSeconds) {
  const struct {
    const char* what;
    bool playerCaught, active;
    int16 staying, playerColumn, wantSheet;
    int32 wantScore;
  } cases[] = {
      {"eaten", false, true, 25, 7, 17, 500},
      {"the fourth kind eaten", false, true, 61, 7, 20, 2000},
      {"by a caught player", true, true, 25, 7, 25, 0},
      {"eaten long ago", false, false, 25, 7, -1, 0},
      {"away from the player", false, true, 25, 9, 25, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InitObjects(records);
    NewScore(&gScore, 10000, 3);
    sounds.played.clear();
    Blit* fruit = blits[5];
    fruit->type = 'frub';
    fruit->kind = SetSheet(fruit, c.staying);
    fruit->active = c.active;
    fruit->timestamp = sNow - 10 * kOneSecond;  // it came long ago
    blits[0]->dead = c.playerCaught;
    blits[0]->x = (int16)(40 + 28 * c.playerColumn);
    ASSERT_EQ(Caught(fruit, blits[0]), c.playerColumn == 7);
    DeltaBlit(fruit);
    EXPECT_EQ(fruit->sheet, c.wantSheet);
    EXPECT_EQ(gScore.score, c.wantScore);
    EXPECT_EQ(contains(sounds.played, 2), c.wantScore > 0);
    if (c.wantScore == 0) {
      EXPECT_EQ(fruit->type, c.active ? 'frub' : 'fake') << "only an eaten fruit's time runs";
      continue;
    }
    EXPECT_FALSE(fruit->active);
    DeltaBlit(fruit);
    EXPECT_EQ(gScore.score, c.wantScore) << "eaten once";
    const bigtime_t eatenAt = sNow;
    while (sNow + fruit->framePeriod < eatenAt + kFruitLength && fruit->sheet == c.wantSheet) {
      sNow += fruit->framePeriod;
      DeltaBlit(fruit);
    }
    EXPECT_EQ(fruit->sheet, c.wantSheet) << "the points show to the end";
    sNow = eatenAt + kFruitLength - 1;
    DeltaBlit(fruit);
    EXPECT_EQ(fruit->type, 'frub') << "the points still show";
    sNow += 1;
    DeltaBlit(fruit);
    EXPECT_EQ(fruit->type, 'fake');
    EXPECT_EQ(fruit->sheet, -1);
    EXPECT_EQ(FruitTime, sNow);
  }
}

// A fruit left alone turns to its staying look when its appearing one has
// run once, and leaves when the staying one has.
TEST_F(PlayedLevel, AFruitLeftAloneAppearsStaysAndLeaves) {
  const int16 appearing[4] = {26, 39, 1, 62}, staying[4] = {25, 38, 0, 61};
  for (int kind = 0; kind < 4; kind++) {
    SCOPED_TRACE(kind);
    InitObjects(records);
    blits[0]->x = 40 + 28 * 12;  // away from the fruit's cell
    Blit* fruit = blits[5];
    fruit->type = 'frub';
    ASSERT_EQ(fruit->kind = SetSheet(fruit, appearing[kind]), kind);
    fruit->active = 1;
    fruit->lastFrameChange = fruit->timestamp = sNow;
    const int count = fruit->frameCount;
    int frames = 0;
    while (fruit->sheet == appearing[kind] && frames++ < 100) {
      sNow += fruit->framePeriod;
      DeltaBlit(fruit);
    }
    EXPECT_EQ(fruit->sheet, staying[kind]);
    EXPECT_EQ(frames, count) << "after its whole appearing animation";
    EXPECT_EQ(fruit->type, 'frub');
    while (fruit->type == 'frub' && frames++ < 200) {
      sNow += fruit->framePeriod;
      DeltaBlit(fruit);
    }
    EXPECT_EQ(fruit->type, 'fake');
    EXPECT_EQ(fruit->kind, -1);
    EXPECT_EQ(FruitTime, sNow);
  }
}

// A new fruit comes at random, but never within 4 s of the place emptying
// nor while three or four ghosts are eyes.
TEST_F(PlayedLevel, AFruitComesOnlyAfterFourSecondsAndWithTwoGhostsDeadAtMost) {
  const struct {
    bigtime_t empty;
    int deadGhosts;  // bit i - 1 for ghost i
    bool playerCaught, channelBusy, comes;
  } cases[] = {
      {kFruitStep - 1, 0, false, false, false}, {kFruitStep, 0, false, false, true},
      {kFruitStep, 0xc, false, false, true},    {kFruitStep, 0xc, true, false, true},
      {kFruitStep, 0xe, false, false, false},   {kFruitStep, 0x7, false, false, false},
      {kFruitStep, 0xf, false, false, false},   {kFruitStep, 0, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.empty) + " with " + std::to_string(c.deadGhosts) +
                 (c.playerCaught ? ", caught" : "") + (c.channelBusy ? ", busy" : ""));
    InitObjects(records);
    sounds.played.clear();
    sounds.busy = c.channelBusy ? 2 : 0;
    for (int i = 1; i <= 4; i++) blits[i]->dead = (c.deadGhosts >> (i - 1)) & 1;
    blits[0]->dead = c.playerCaught;
    FruitTime = sNow - c.empty;
    blits[5]->lastFrameChange = FruitTime;
    Blit* place = blits[5];
    for (int draw = 0; draw < 2000 && place->type == 'fake'; draw++) DeltaBlit(place);
    EXPECT_EQ(place->type == 'frub', c.comes);
    if (!c.comes) continue;
    EXPECT_TRUE(place->active);
    EXPECT_GE(place->kind, 0);
    const int16 appearing[4] = {26, 39, 1, 62};
    EXPECT_EQ(place->sheet, appearing[place->kind & 3]);
    EXPECT_EQ(place->timestamp, sNow);
    EXPECT_EQ(contains(sounds.played, 10), !c.channelBusy) << "unless its channel is busy";
    EXPECT_EQ(place->lastFrameChange, sNow) << "its first frame shows a whole period";
  }
  sounds.busy = 0;
  // Any of the four kinds may come.
  std::set<int16> kinds;
  for (int fruit = 0; fruit < 64; fruit++) {
    InitObjects(records);
    FruitTime = sNow - kFruitStep;
    for (int draw = 0; draw < 2000 && blits[5]->type == 'fake'; draw++) DeltaBlit(blits[5]);
    kinds.insert(blits[5]->kind);
  }
  EXPECT_EQ(kinds, (std::set<int16>{0, 1, 2, 3}));
}

// Row 13 of the first maze, and column 3 here, are opened end to end.
TEST_F(PlayedLevel, LeavingThroughAnEdgeComesBackAtTheOppositeOneInOneStep) {
  const struct {
    const char* edge;
    int16 column, row, direction, toColumn, toRow, x, y;
    bool wraps;
  } cases[] = {
      {"left", 0, 13, kLeft, 19, 13, 40 + 19 * 28, 30 + 13 * 28, true},
      {"right", 19, 13, kRight, 0, 13, 40, 30 + 13 * 28, true},
      {"top", 3, 0, kUp, 3, 14, 40 + 3 * 28, 30 + 14 * 28, true},
      {"bottom", 3, 14, kDown, 3, 0, 40 + 3 * 28, 30, true},
      // Into the first column or row is an ordinary step of 7 pixels.
      {"toward the left", 1, 13, kLeft, 1, 13, 40 + 28 - 7, 30 + 13 * 28, false},
      {"toward the top", 3, 1, kUp, 3, 1, 40 + 3 * 28, 30 + 28 - 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    ASSERT_TRUE(SetCurrentLevel(0, 0));
    InitObjects(records);
    memset(CurMaze + 13 * kMazeColumns, 0, kMazeColumns);
    for (int16 row = 0; row < kMazeRows; row++) SetMazeCell(3, row, 0);
    for (int i = 1; i <= 4; i++) blits[i]->homeCounter = 1000000;
    Blit* player = blits[0];
    SetBlit('pelk', player, 47, c.column, c.row, kStopped);
    DrawMaze(image.get());
    reqDir = c.direction;
    step();  // takes the request
    ASSERT_EQ(player->direction, c.direction);
    step();
    EXPECT_EQ(player->column, c.toColumn);
    EXPECT_EQ(player->row, c.toRow);
    EXPECT_EQ(player->x, c.x);
    EXPECT_EQ(player->y, c.y);
    EXPECT_EQ(player->wrapX && player->wrapY, c.wraps);
  }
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
