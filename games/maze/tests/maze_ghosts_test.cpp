// Ghost direction choosers on small mazes, the eyes' loop guard, and the
// catch rule, with the sprites and scripts the data tools make.
#include "FatalRecorder.h"
#include "Ghosts.h"
#include "Levels.h"
#include "MazeGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Loads the small layout's frames and all scripts once for every test.
class GhostWorld : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FatalRecorder fatal;
    SetAppFolder(MAZE_DATA);
    gLayout = LayoutForScreen(640);
    BitmapGrabber grabber("Pelk Graphics", true);
    ASSERT_NE(grabber.CreateBitmap(true), nullptr) << fatal.Last();
    ASSERT_TRUE(LoadFrames(grabber, gLayout.sprSide, &gFrames)) << fatal.Last();
    ASSERT_TRUE(LoadXSheets("PelkWindow", gXSheets)) << fatal.Last();
    SetAppFolder("");
  }
  static void TearDownTestSuite() {
    FreeFrames(&gFrames);
    for (XSheet*& s : gXSheets) FreeXSheet(s), s = nullptr;
  }
  void SetUp() override {
    SetGameClock([] { return (bigtime_t)100000000; });
    player = std::make_unique<Blit>();
    ghost = std::make_unique<Blit>();
    blits[0] = player.get();
    blits[1] = ghost.get();
  }
  void TearDown() override {
    SetGameClock(nullptr);
    blits[0] = blits[1] = nullptr;
  }

  // The maze: '#' walls, anything else a corridor; rows not given are walls.
  static void maze(const std::vector<std::string>& rows) {
    memset(CurMaze, 1, sizeof CurMaze);
    for (size_t r = 0; r < rows.size(); r++)
      for (size_t c = 0; c < rows[r].size() && c < kMazeColumns; c++)
        SetMazeCell((int16)c, (int16)r, rows[r][c] == '#' ? 1 : rows[r][c] == '-' ? 45 : 0);
  }
  void place(Blit* b, uint32 type, int16 sheet, int16 column, int16 row, int16 direction) {
    b->type = type;
    b->kind = SetSheet(b, sheet);
    b->column = column;
    b->row = row;
    b->x = (int16)(gLayout.playBounds.left + column * gLayout.sprSide);
    b->y = (int16)(gLayout.playBounds.top + row * gLayout.sprSide);
    SetBlitDir(b, direction);
  }
  std::unique_ptr<Blit> player, ghost;
};

// A crossing at column 5, row 5 with every way open, walls elsewhere
// unless a test opens them.
const std::vector<std::string> kCrossing = {
    "####################", "####################", "####################", "####################",
    "#####.##############", "#.........##########", "#####.##############", "#####.##############",
    "#####.##############", "#####.#########.....", "####################",
};

TEST_F(GhostWorld, StraightTurnsTowardThePlayersRowWhenItCan) {
  maze(kCrossing);
  place(player.get(), 'pelk', 47, 3, 7, kStopped);
  place(ghost.get(), 'ghsb', 63 - 0, 5, 5, kRight);
  StraightDir(ghost.get());
  EXPECT_EQ(ghost->direction, kDown);
  EXPECT_EQ(ghost->sheet, 63);
  EXPECT_EQ(ghost->dy, 7);

  SetMazeCell(5, 6, 1);  // down blocked
  place(ghost.get(), 'ghsb', 68, 5, 5, kRight);
  StraightDir(ghost.get());
  EXPECT_EQ(ghost->direction, kRight);
}

TEST_F(GhostWorld, QuasiStraightTakesTheFirstTurnInOrder) {
  maze(kCrossing);
  SetMazeCell(5, 6, 1);  // only left, right and up
  place(player.get(), 'pelk', 47, 5, 9, kStopped);
  place(ghost.get(), 'ghsb', 72 - 61, 5, 5, kUp);
  ASSERT_EQ(ghost->kind, 1);
  QuasiStraightDir(ghost.get());
  EXPECT_EQ(ghost->direction, kLeft);
  EXPECT_EQ(ghost->sheet, 66 - 61);

  // Up in a corridor, the player below and to the right: up is the first
  // turn, before the blocked way across.
  SetMazeCell(5, 6, 0);
  place(player.get(), 'pelk', 47, 9, 9, kStopped);
  place(ghost.get(), 'ghsb', 72 - 61, 5, 7, kUp);
  QuasiStraightDir(ghost.get());
  EXPECT_EQ(ghost->direction, kUp);
}

TEST_F(GhostWorld, AFrightenedGhostLetsTheFallbackOverruleTheFirstTurn) {
  maze(kCrossing);
  SetMazeCell(4, 5, 1);  // left blocked
  SetMazeCell(5, 6, 1);  // down blocked
  place(player.get(), 'pelk', 47, 9, 5, kStopped);
  place(ghost.get(), 'ghsb', 69, 5, 5, kRight);
  ghost->frightened = 1;
  AwayDir(ghost.get());
  EXPECT_EQ(ghost->direction, kUp);
  EXPECT_EQ(ghost->sheet, 73) << "the frightened sheet going up";
}

TEST_F(GhostWorld, StraightFacesADeadEndUntilThePlayerChangesRow) {
  // Column 5, row 5 reached from the left with nothing but the way back.
  maze({"####################", "####################", "####################",
        "####################", "####################", "#.....##############"});
  const struct {
    int16 column, direction, playerColumn, playerRow;
    int16 first, second;
  } cases[] = {
      {5, kRight, 2, 8, kDown, kLeft},    // another row: toward it first, though blocked
      {5, kRight, 2, 5, kRight, kRight},  // same row: keeps facing the dead end
      {1, kLeft, 2, 8, kDown, kRight},    // the left end: toward the row, then back
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.playerRow));
    place(player.get(), 'pelk', 47, c.playerColumn, c.playerRow, kStopped);
    place(ghost.get(), 'ghsb', c.direction == kLeft ? 66 : 68, c.column, 5, c.direction);
    StraightDir(ghost.get());
    EXPECT_EQ(ghost->direction, c.first);
    StraightDir(ghost.get());
    EXPECT_EQ(ghost->direction, c.second);
  }
}

TEST_F(GhostWorld, OrthoGoesAcrossFirst) {
  maze(kCrossing);
  place(player.get(), 'pelk', 47, 5, 1, kStopped);
  place(ghost.get(), 'ghsb', 68 - 36, 5, 5, kRight);
  ASSERT_EQ(ghost->kind, 2);
  OrthoDir(ghost.get());
  EXPECT_EQ(ghost->direction, kUp);
  EXPECT_EQ(ghost->sheet, 72 - 36);
}

TEST_F(GhostWorld, RandomNeverTurnsBackWhileAnotherWayIsFree) {
  maze(kCrossing);
  place(player.get(), 'pelk', 47, 3, 7, kStopped);
  for (unsigned seed = 1; seed <= 40; seed++) {
    srandom(seed);
    place(ghost.get(), 'ghsb', 68 - 13, 5, 5, kRight);
    ASSERT_EQ(ghost->kind, 3);
    RandomDir(ghost.get());
    EXPECT_NE(ghost->direction, kLeft);
    EXPECT_TRUE(CheckDir(ghost->direction, 5, 5));
  }
  // In a dead end the way back is all there is.
  maze({"", "", "", "", "", "#.....##############"});
  place(ghost.get(), 'ghsb', 68 - 13, 5, 5, kRight);
  RandomDir(ghost.get());
  EXPECT_EQ(ghost->direction, kLeft);
}

// Each state's mover, as the object step runs it: a chasing ghost and eyes
// move a cell in four steps, a frightened ghost in eight; eyes go up
// through the door.
TEST_F(GhostWorld, EachStateMovesAtItsOwnPace) {
  const struct {
    const char* what;
    bool frightened, dead;
    int16 direction, column, row, toColumn, toRow;
    int steps;
  } cases[] = {
      {"chasing", false, false, kRight, 2, 5, 3, 5, 4},
      {"frightened", true, false, kRight, 2, 5, 3, 5, 8},
      {"eyes", false, true, kUp, 5, 5, 5, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    maze(kCrossing);
    SetMazeCell(5, 4, 45);
    place(player.get(), 'pelk', 47, 15, 9, kStopped);
    place(ghost.get(), 'ghsb', c.dead ? 13 : 66, c.column, c.row, c.direction);
    ghost->homeCounter = -2;
    ghost->frightened = c.frightened;
    ghost->dead = c.dead;
    ghost->timestamp = GameNow();
    ghost->homeColumn = 5;
    ghost->homeRow = 0;
    ClearHistory(ghost.get());
    gCycle = 1;
    int steps = 0;
    while (steps < 20 && (ghost->column != c.toColumn || ghost->row != c.toRow)) {
      gCycle++;
      DispatchGhost(ghost.get());
      steps++;
    }
    EXPECT_EQ(steps, c.steps);
  }
}

TEST_F(GhostWorld, EyesPassTheDoorThatStopsLivingGhosts) {
  maze({"", "", "", "", "#####-##############", "#.........##########"});
  EXPECT_FALSE(CheckDir(kUp, 5, 5));
  EXPECT_TRUE(CheckEyesDir(kUp, 5, 5));
  // Moves wrap at the maze edges: column 0 looks at column 19.
  maze({"", "", "", "", "", ".........##########."});
  EXPECT_TRUE(CheckDir(kLeft, 0, 5));
  EXPECT_TRUE(CheckDir(kRight, 19, 5));  // and column 19 at column 0
  EXPECT_FALSE(CheckDir(kUp, 0, 5));
}

// A frightened ghost's first look stays for a second whatever way it turns,
// and its blinking look to the end; other looks follow the new way.
TEST_F(GhostWorld, AFrightenedGhostKeepsItsFirstLookForASecondAndItsBlinkingToTheEnd) {
  place(ghost.get(), 'ghsb', 66, 5, 5, kRight);
  const int16 o = GhostSheetOffset(ghost->kind);
  const struct {
    int16 sheet;
    bigtime_t age;
    int16 want;
  } cases[] = {
      {70, 0, 70}, {70, kOneSecond - 1, 70}, {70, kOneSecond, 67}, {71, 5 * kOneSecond, 71},
      {69, 0, 67},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sheet) + " after " + std::to_string(c.age));
    SetSheet(ghost.get(), (int16)(c.sheet - o));
    ghost->timestamp = GameNow() - c.age;
    SetAwayDir(ghost.get(), kLeft);
    EXPECT_EQ(ghost->direction, kLeft);
    EXPECT_EQ(ghost->sheet, c.want - o);
  }
}

// A frightened ghost blinks from 5.5 s after its pill, its blinking going
// on undisturbed, and from 7 s it chases again with the look of its way.
TEST_F(GhostWorld, AFrightenedGhostBlinksFromFiveAndAHalfSecondsAndChasesFromSeven) {
  const bigtime_t blink = kPillLength - kOneNHalfSecondTime;
  const struct {
    bigtime_t age;
    int16 from, sheet;
    bool frightened;
  } cases[] = {
      {blink - 1, 70, 70, true},
      {blink, 70, 71, true},
      {kPillLength - 1, 71, 71, true},
      {kPillLength, 71, 68, false},
  };
  maze(kCrossing);
  place(player.get(), 'pelk', 47, 15, 9, kStopped);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    place(ghost.get(), 'ghsb', 66 - 61, 2, 5, kRight);  // the second ghost's sheets
    const int16 o = GhostSheetOffset(ghost->kind);
    ASSERT_EQ(o, 61);
    SetSheet(ghost.get(), (int16)(c.from - o));
    ghost->frame = 1;
    ghost->homeCounter = -2;
    ghost->frightened = 1;
    ghost->timestamp = GameNow() - c.age;
    memset(ghost->history, 7, sizeof ghost->history);
    gCycle = 2;  // an even step: the ghost stands
    AwayGhost(ghost.get());
    EXPECT_EQ(ghost->sheet, c.sheet - o);
    EXPECT_EQ(ghost->frame, c.sheet == c.from ? 1 : 0) << "a look kept goes on where it was";
    EXPECT_EQ(ghost->frightened != 0, c.frightened);
    EXPECT_EQ(ghost->direction, kRight);
    if (!c.frightened) {
      EXPECT_EQ(ghost->history[0][0], 0) << "a chase starts a new track";
    }
  }
}

// A frightened ghost chooses its way anew, away from the player, on
// reaching a cell, and before a wall where it stands (at a dead end never
// straight back: a way across first, left here, wall or not).
TEST_F(GhostWorld, AFrightenedGhostChoosesOnReachingACellAndBeforeAWall) {
  const struct {
    const char* what;
    int16 column, row, direction;
    bool stepShort;  // one step short of the cell, coming from the left
    int16 want;
  } cases[] = {
      {"reaching the crossing", 5, 5, kRight, true, kUp},
      {"before a wall", 5, 4, kUp, false, kLeft},
  };
  maze(kCrossing);
  place(player.get(), 'pelk', 47, 15, 9, kStopped);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    place(ghost.get(), 'ghsb', 66, c.column, c.row, c.direction);
    const int16 x = ghost->x, y = ghost->y;
    if (c.stepShort) {
      ghost->x = (int16)(x - ghost->dx);
      ghost->column = (int16)(c.column - 1);
    }
    SetSheet(ghost.get(), 70);
    ghost->homeCounter = -2;
    ghost->frightened = 1;
    ghost->timestamp = GameNow();
    gCycle = 3;  // an odd step: a frightened ghost moves
    AwayGhost(ghost.get());
    EXPECT_EQ(ghost->direction, c.want);
    EXPECT_EQ(ghost->column, c.column);
    EXPECT_EQ(ghost->x, x);
    EXPECT_EQ(ghost->y, y);
  }
}

TEST_F(GhostWorld, EyesBackOnTheSameTrackTakeTheReverseOfTheirChoice) {
  bool free[4] = {true, true, true, true};
  // Column 5, then 6, then 5 again, the same way each time.
  const struct {
    int16 row, direction, choice, choiceAgain, want;
  } tracks[] = {
      {5, kRight, kDown, kDown, kUp},   // been here: the reverse of the choice
      {0, kLeft, kLeft, kLeft, kDown},  // reverse is straight back: toward home row 7
      {5, kRight, kDown, kUp, kUp},     // another choice is no loop
  };
  for (const auto& t : tracks) {
    SCOPED_TRACE(std::to_string(t.row) + " " + std::to_string(t.choiceAgain));
    ClearHistory(ghost.get());
    memset(ghost->background, 0x5a, sizeof ghost->background);
    ghost->column = 5;
    ghost->row = t.row;
    ghost->direction = t.direction;
    EXPECT_EQ(GhostAvoidLoop(ghost.get(), t.choice, 9, 7, free), t.choice);
    ghost->column = 6;
    EXPECT_EQ(GhostAvoidLoop(ghost.get(), t.choice, 9, 7, free), t.choice);
    ghost->column = 5;
    EXPECT_EQ(GhostAvoidLoop(ghost.get(), t.choiceAgain, 9, 7, free), t.want);
    EXPECT_EQ(ghost->history[0][3], t.want);
    EXPECT_EQ(ghost->background[0], 0x5a) << "the pixels under the eyes are kept";
    EXPECT_EQ(ghost->background[7], 0x5a);
  }

  // Where the reverse of the choice is blocked or straight back, the side
  // toward home wins when free: toward the home row across a horizontal
  // way (up from it), toward the home column across a vertical one (right
  // from it); else the other side, else the choice. Eyes at column 5, row 5.
  const bool all[4] = {true, true, true, true};
  const struct {
    bool free[4];  // left, right, down, up
    int16 homeColumn, homeRow, direction, choice, want;
  } cases[] = {
      {{true, true, true, true}, 9, 9, kRight, kRight, kDown},
      {{true, true, true, true}, 9, 2, kRight, kRight, kUp},
      {{true, true, true, true}, 9, 5, kRight, kRight, kUp},
      {{true, true, true, false}, 9, 2, kRight, kRight, kDown},
      {{true, true, false, false}, 9, 9, kRight, kRight, kRight},
      {{true, true, true, false}, 9, 9, kRight, kDown, kDown},
      {{true, true, true, true}, 2, 9, kDown, kDown, kLeft},
      {{true, true, true, true}, 5, 9, kDown, kDown, kRight},
      {{true, true, true, true}, 9, 9, kUp, kUp, kRight},
      {{true, false, true, true}, 9, 9, kDown, kDown, kLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.homeColumn) + "," + std::to_string(c.homeRow) + " going " +
                 std::to_string(c.direction) + ", choosing " + std::to_string(c.choice));
    ClearHistory(ghost.get());
    ghost->column = 5;
    ghost->row = 5;
    ghost->direction = c.direction;
    GhostAvoidLoop(ghost.get(), c.choice, c.homeColumn, c.homeRow, all);
    EXPECT_EQ(GhostAvoidLoop(ghost.get(), c.choice, c.homeColumn, c.homeRow, c.free), c.want);
  }
}

TEST_F(GhostWorld, ACatchNeedsASharedLineAndAQuarterOfASpriteOfOverlap) {
  maze(kCrossing);
  const struct {
    int16 dx, dy;
    bool caught;
  } cases[] = {
      {0, 0, true},   {21, 0, true},  {22, 0, false}, {0, 21, true},
      {0, -21, true}, {0, 22, false}, {3, 3, false},  {-21, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    place(player.get(), 'pelk', 47, 5, 5, kStopped);
    place(ghost.get(), 'ghsb', 65, 5, 5, kRight);
    ghost->x = (int16)(ghost->x + c.dx);
    ghost->y = (int16)(ghost->y + c.dy);
    EXPECT_EQ(Caught(ghost.get(), player.get()), c.caught);
  }
  place(ghost.get(), 'ghsb', 65, 5, 5, kRight);
  ghost->type = 'fake';
  EXPECT_FALSE(Caught(ghost.get(), player.get()));
}

TEST_F(GhostWorld, UnknownScriptNumbersShowNothing) {
  place(ghost.get(), 'ghsb', 74, 5, 5, kRight);
  EXPECT_EQ(ghost->sheet, -1);
  EXPECT_EQ(ghost->kind, -1);
  EXPECT_EQ(ghost->mainSequence, nullptr);
  place(ghost.get(), 'ghsb', -3, 5, 5, kRight);
  EXPECT_EQ(ghost->sheet, -1);
}

}  // namespace
