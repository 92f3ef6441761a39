// The game's rules: the piece table and collisions, held keys and their
// repeat delay, gravity and soft drop, landing, line removal on the board
// and in the picture, levels, scores, faces and game over, each driven step
// by step with a fake tick counter; the volume keys of the main loop.
#include <gtest/gtest.h>

#include "Effects.h"
#include "GameCore.h"
#include "QVKeys.h"
#include "VrlxFiles.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

using Cell = std::pair<int32, int32>;

// A piece's cells moved so that the smallest x and y are 0.
std::set<Cell> shape(int32 piece, int32 rotation) {
  // The cells are collected first, because the smallest x and y must be known before a cell can be
  // moved. The result is a set, so the order of the cells in piece_def does not matter.
  std::vector<Cell> cells;
  for (const auto& c : piece_def[piece][rotation]) cells.emplace_back(c[0], c[1]);
  int32 minX = 99, minY = 99;
  for (const Cell& c : cells) {
    minX = std::min(minX, c.first);
    minY = std::min(minY, c.second);
  }
  std::set<Cell> out;
  for (const Cell& c : cells) out.insert({c.first - minX, c.second - minY});
  return out;
}

// A quarter turn: (x, y) -> (-y, x).
std::set<Cell> turned(const std::set<Cell>& cells) {
  std::set<Cell> out;
  int32 minX = 99, minY = 99;
  for (const Cell& c : cells) {
    minX = std::min(minX, -c.second);
    minY = std::min(minY, c.first);
  }
  // The cell (2, 1) of a shape three wide and two high turns to (-1, 2); with minX at -1 and minY
  // at 0 it is stored as (0, 2), so the result compares directly with shape().
  for (const Cell& c : cells) out.insert({-c.second - minX, c.first - minY});
  return out;
}

TEST(Pieces, EachRotationIsAQuarterTurnOfTheLastAndThePiecesHaveTheirShapes) {
  // A shape that a half turn leaves unchanged has two distinct rotations, as the bar, piece 5,
  // does; the square, piece 6, has one.
  const int32 distinctRotations[kPieceCount] = {2, 2, 4, 4, 4, 2, 1};
  for (int32 p = 0; p < kPieceCount; ++p) {
    std::set<std::set<Cell>> seen;
    for (int32 r = 0; r < kRotations; ++r) {
      std::set<Cell> cells = shape(p, r);
      // A set drops repeated cells, so a size under 4 means that the table names a cell twice.
      ASSERT_EQ(cells.size(), 4u) << "piece " << p << " rotation " << r;
      EXPECT_EQ(turned(cells), shape(p, (r + 1) % 4)) << "piece " << p << " rotation " << r;
      seen.insert(cells);
    }
    EXPECT_EQ((int32)seen.size(), distinctRotations[p]) << "piece " << p;
  }
}

TEST(Pieces, CollideWithTheWallsTheFloorAndFilledCellsButNotAboveTheWell) {
  struct Case {
    const char* what;
    int32 x, y, rotation, piece;
    int32 filled;  // a filled cell (x + 10 y), or -1
    int32 collides;
  };
  // x and y place the piece's box, not its first cell. The flat bar covers x to x + 3, so at 6 it
  // reaches the last column, 9, and at 7 it is out. The upright bar stands at x + 2 and covers y -
  // 2 to y + 1. The square covers x + 2 and x + 3, so at (4, 10) it fills columns 6 and 7 of rows
  // 10 and 11. Rotation 5 counts as 1.
  const Case cases[] = {
      {"bar flat inside the well", 6, 19, 0, 5, -1, 0},
      {"bar flat past the right wall", 7, 19, 0, 5, -1, 1},
      {"bar flat past the left wall", -1, 5, 0, 5, -1, 1},
      {"bar flat below the floor", 0, 20, 0, 5, -1, 1},
      {"bar upright reaching above row 0", 0, 0, 1, 5, -1, 0},
      {"bar upright far above the well", 3, -10, 1, 5, -1, 0},
      {"rotation taken modulo 4", 0, 0, 5, 5, -1, 0},
      {"square on a filled cell", 4, 10, 0, 6, 6 + 10 * 11, 1},
      {"square beside a filled cell", 4, 10, 0, 6, 8 + 10 * 11, 0},
  };
  for (const Case& c : cases) {
    clear_board();
    if (c.filled >= 0) board[c.filled] = 1;
    EXPECT_EQ(check_piece_colision(c.x, c.y, c.rotation, c.piece), c.collides) << c.what;
  }
  clear_board();
}

// A game in progress with a known piece, a key table of its own and a
// picture; the tick counter only moves when a test moves it.
class Game : public ::testing::Test {
 protected:
  // The order matters: the picture and starting_level must be in place before start_new(), which
  // draws the level and reads it. y_speed is zeroed afterwards, because start_new() sets it from
  // the level; without speed a piece stays where a test puts it.
  void SetUp() override {
    savedKeys = keys;
    memcpy(savedKeyStruct, key_struct, sizeof key_struct);
    savedVolumes[0] = music_volume;
    savedVolumes[1] = sound_fx_volume;
    keys = table;
    virtual_screen = picture.data();
    const uint8 codes[5] = {208, 203, 205, 200, 57};
    memcpy(key_struct, codes, sizeof codes);
    // The values run from 1 to 250 and start again, leaving out 0, so a drawn block pixel can be
    // told from the empty picture.
    for (int32 i = 0; i < kBlockBytes; ++i) block_graphics[i] = uint8(1 + i % 250);
    init_sinwave(0);
    init_dots();
    // High enough for a test to set vrt_last 500 ticks back without going below zero.
    vrt_counter = 5000;
    starting_level = 0;
    start_new();
    clear_board();
    y_speed = 0;
  }
  // The picture and the key table are members of the fixture, so the globals that point at them
  // must be reset before they are destroyed.
  void TearDown() override {
    keys = savedKeys;
    memcpy(key_struct, savedKeyStruct, sizeof key_struct);
    music_volume = savedVolumes[0];
    sound_fx_volume = savedVolumes[1];
    starting_level = 0;
    clear_dots();
    clear_points();
    virtual_screen = nullptr;
  }
  void hold(int32 key, bool on) { table[key_struct[key]] = on ? 1 : 0; }
  void place(int32 piece, int32 rotation, int32 x, int32 y) {
    current_piece = piece;
    current_rotate = rotation;
    current_x_pos = x;
    current_y_pos = y;
    // Drops the part of a row gathered so far, so that the step counts of a test start from a
    // whole row.
    y_counter = 0;
  }
  void step(int32 n = 1) {
    for (int32 i = 0; i < n; ++i) move_pieces(0);
  }
  // Rows first..19 full but for column 0.
  void fillBelow(int32 first) {
    for (int32 row = first; row < kBoardHeight; ++row)
      for (int32 x = 1; x < kBoardWidth; ++x) board[row * kBoardWidth + x] = 1;
  }
  uint8* wellPixel(int32 x, int32 y) { return &picture[(kWellY + y) * kPictureWidth + kWellX + x]; }
  // The level's three digits at (60, 112) and a pixel around them.
  std::vector<uint8> levelArea() {
    // Digits are 5 pixels wide and 6 apart, so three of them cover x 60 to 76, inside the 20 by 7
    // pixels taken.
    std::vector<uint8> area;
    for (int32 y = 111; y <= 117; ++y)
      for (int32 x = 59; x <= 78; ++x) area.push_back(picture[y * kPictureWidth + x]);
    return area;
  }

  std::vector<uint8> picture = std::vector<uint8>(kPictureBytes, 0);
  uint8 table[256] = {};
  uint8* savedKeys = nullptr;
  uint8 savedKeyStruct[5] = {};
  int32 savedVolumes[2] = {};
};

TEST_F(Game, AHeldKeyMovesAtOnceThenEverySixteenStepsAndATapMovesOnce) {
  place(6, 0, 4, 5);
  hold(KEY_LEFT, true);
  std::vector<int32> movedAt;
  for (int32 s = 1; s <= 40; ++s) {
    int32 before = current_x_pos;
    step();
    if (current_x_pos != before) movedAt.push_back(s);
  }
  // The square goes from x 4 to 1, still clear of the left wall, which it meets at -2, so no move
  // is lost to a collision.
  EXPECT_EQ(movedAt, (std::vector<int32>{1, 17, 33}));

  hold(KEY_LEFT, false);
  place(6, 0, 1, 5);
  for (int32 tap = 0; tap < 3; ++tap) {
    hold(KEY_RIGHT, true);
    // Two steps are far fewer than the 16 of a repeat, so each tap moves one column, from 1 to 4
    // in all. The step after the release lets the game see the key up; without it the next press
    // would count as the same hold.
    step(2);
    hold(KEY_RIGHT, false);
    step();
  }
  EXPECT_EQ(current_x_pos, 4);
}

TEST_F(Game, RotationsTurnBothWaysWrapAndAreRefusedWhenTheyCollide) {
  place(2, 0, 3, 5);
  hold(KEY_ROT_LEFT, true);
  step();
  EXPECT_EQ(current_rotate, 1);
  hold(KEY_ROT_LEFT, false);
  hold(KEY_ROT_RIGHT, true);
  step();
  // The first step turned 1 to 0. After the repeat delay the held key turns once more, from 0 to
  // 3.
  step(kRepeatSteps);
  EXPECT_EQ(current_rotate, 3) << "1 - 1 - 1 wraps to 3";

  // The upright bar at the right wall cannot lie down: no kicks.
  hold(KEY_ROT_RIGHT, false);
  // Upright at x 7 the bar stands in column 9. Flat it would cover 7 to 10, one past the last
  // column, so the turn is refused.
  place(5, 1, 7, 5);
  hold(KEY_ROT_LEFT, true);
  step();
  EXPECT_EQ(current_rotate, 1);
  EXPECT_EQ(current_x_pos, 7);
}

TEST_F(Game, GravityAndSoftDropMoveThePieceAtTheirSpeeds) {
  struct Case {
    const char* what;
    int32 speed;
    bool down;
    int32 steps, rows;
  };
  // Speeds count 0x10000 to the row, so 1024 needs 65536 / 1024 = 64 steps. Holding down uses
  // 0x8000 a step in place of the level's speed, giving 4 rows in 8 steps. A speed of 0x30000 is
  // held to 0x10000 and gives six rows in six steps, not 18.
  const Case cases[] = {
      {"level 0 falls a row in 64 steps", 1024, false, 64, 1},
      {"not a row before that", 1024, false, 63, 0},
      {"soft drop is half a row a step", 1024, true, 8, 4},
      {"a speed above one row a step counts as one row", 0x30000, false, 6, 6},
      // Kept as it was: above 0x8000 holding down is slower than gravity.
      {"soft drop at a speed of a row a step", 0x10000, true, 6, 3},
  };
  for (const Case& c : cases) {
    place(6, 0, 4, 0);
    y_speed = c.speed;
    hold(KEY_DOWN, c.down);
    step(c.steps);
    EXPECT_EQ(current_y_pos, c.rows) << c.what;
    hold(KEY_DOWN, false);
  }
}

TEST_F(Game, ClearingLinesScoresByRowsAndLevelAndRaisesTheLevelEveryTenLines) {
  struct Case {
    const char* what;
    int32 startLevel, linesBefore, rows;
    int32 level, speed, score;
  };
  // The rows score 100, 300, 600 or 1200 times the level plus one, with the level taken after a
  // raise: 4 rows from 8 lines make 12, so level 1 and 1200 * 2 = 2400. A game starts at a speed
  // of 1024 * (level + 1) and a raise adds 512, so reaching level 1 by lines gives 1536 while
  // starting there gives 2048.
  const Case cases[] = {
      {"1 row at level 0", 0, 0, 1, 0, 1024, 100},
      {"2 rows", 0, 0, 2, 0, 1024, 300},
      {"3 rows", 0, 0, 3, 0, 1024, 600},
      {"4 rows at level 0", 0, 0, 4, 0, 1024, 1200},
      {"the 10th line raises the level, scored after", 0, 9, 1, 1, 1536, 200},
      {"the 9th line does not", 0, 5, 4, 0, 1024, 1200},
      {"4 rows from 8 lines raise it once", 0, 8, 4, 1, 1536, 2400},
      {"the 20th line raises it again", 1, 19, 1, 2, 2560, 300},
      {"starting at level 1", 1, 0, 1, 1, 2048, 200},
      {"4 rows at level 9 with a raise", 8, 6, 4, 9, 9216 + 512, 12000},
  };
  for (const Case& c : cases) {
    starting_level = c.startLevel;
    start_new();
    lines = c.linesBefore;
    clear_board();
    fillBelow(kBoardHeight - c.rows);
    // The speed under test is put aside while 0x10000 makes the bar land within one step. A raise
    // adds to y_speed, so taking 0x10000 off again and adding the saved speed gives the level's
    // value, such as 1024 + 512 = 1536.
    int32 speed = y_speed;
    y_speed = 0x10000;
    // The upright bar stands in column 0, which fillBelow left open, over rows 16 to 19, so it
    // completes up to four rows at once.
    place(5, 1, -2, 18);
    step();
    EXPECT_EQ(lines_to_clear, c.rows) << c.what;
    EXPECT_EQ(lines, c.linesBefore + c.rows) << c.what;
    EXPECT_EQ(level, c.level) << c.what;
    EXPECT_EQ(y_speed - 0x10000 + speed, c.speed) << c.what;
    EXPECT_EQ(score, c.score) << c.what;
    // Each removed row takes kCell steps to scroll away, so the removal is over before the picture
    // is read.
    step(kCell * c.rows);
    // The level shown is the one a game started at it shows.
    const std::vector<uint8> shown = levelArea();
    starting_level = c.level;
    start_new();
    EXPECT_EQ(shown, levelArea()) << c.what;
  }
}

TEST_F(Game, RemovedRowsLetTheRowsAboveDownInTheBoardAndThePicture) {
  // Rows 17..19 full but for column 0; row 16 holds one cell at column 5,
  // row 18 gets an extra hole at column 9 so that it stays.
  fillBelow(17);
  board[18 * kBoardWidth + 9] = 0;
  board[16 * kBoardWidth + 5] = 1;
  // Mark the picture of row 16's cell and row 18.
  for (int32 y = 0; y < kCell; ++y) {
    memset(wellPixel(5 * kCell, 16 * kCell + y), 77, kCell);
    memset(wellPixel(kCell, 18 * kCell + y), 88, kCell);
  }
  y_speed = 0x10000;
  place(5, 1, -2, 18);  // the bar fills column 0 of rows 16..19
  step();
  ASSERT_EQ(lines_to_clear, 2);
  step(2 * kCell);
  ASSERT_EQ(lines_to_clear, 0);

  // Left: row 18 (holed at 9) and row 16 (bar cell + the cell at 5), both
  // two rows lower; the rest empty.
  for (int32 row = 0; row < kBoardHeight; ++row)
    for (int32 x = 0; x < kBoardWidth; ++x) {
      // Old row 18 goes down by one, as row 19 alone was removed beneath it, and keeps its hole at
      // 9. Old row 16 goes down by two, for rows 17 and 19, and ends in row 18.
      bool expected = (row == 19 && x != 9) || (row == 18 && (x == 0 || x == 5));
      EXPECT_EQ(board[row * kBoardWidth + x], expected ? 1 : 0) << "row " << row << " x " << x;
    }
  for (int32 y = 0; y < kCell; ++y) {
    EXPECT_EQ(*wellPixel(5 * kCell, 18 * kCell + y), 77) << y;
    EXPECT_EQ(*wellPixel(kCell, 19 * kCell + y), 88) << y;
    EXPECT_EQ(*wellPixel(5 * kCell, 16 * kCell + y), 0) << y;
  }
}

TEST_F(Game, ARemovalUnderAStackReachingRowZeroStaysInsideTheWell) {
  for (int32 row = 0; row < kBoardHeight; ++row) board[row * kBoardWidth + 5] = 1;
  for (int32 x = 0; x < kBoardWidth; ++x) board[19 * kBoardWidth + x] = 1;
  // The frame above the well.
  for (int32 y = kWellY - 8; y < kWellY; ++y)
    memset(&picture[y * kPictureWidth + kWellX], 55, kBoardWidth * kCell);
  // Starts the removal by hand, so that no piece has to land: the row goes into line_list, the
  // count into lines_to_clear, and scroll_lines(1) begins what the steps then carry on.
  line_list[0] = 19;
  lines_to_clear = 1;
  scroll_lines(1);
  step(kCell);
  EXPECT_EQ(lines_to_clear, 0);
  for (int32 y = kWellY - 8; y < kWellY; ++y)
    for (int32 x = 0; x < kBoardWidth * kCell; ++x)
      ASSERT_EQ(picture[y * kPictureWidth + kWellX + x], 55) << "picture row " << y;
  EXPECT_EQ(board[5], 0) << "the top row is emptied";
  EXPECT_EQ(board[19 * kBoardWidth + 5], 1);
}

TEST_F(Game, SoftDropStaysOffAfterAClearUntilReleasedOr840Steps) {
  for (bool releaseFirst : {false, true}) {
    clear_board();
    fillBelow(19);
    y_speed = 0x10000;
    place(5, 1, -2, 18);
    step();
    ASSERT_EQ(lines_to_clear, 1);
    hold(KEY_DOWN, true);  // held through the removal
    step(kCell);
    ASSERT_EQ(lines_to_clear, 0);
    y_speed = 1024;
    place(6, 0, 4, 0);
    if (releaseFirst) {
      // One step with the key up ends the lock and adds 1024 / 65536 of a row. Four half rows
      // follow, so the piece stands at row 2.
      hold(KEY_DOWN, false);
      step();
      hold(KEY_DOWN, true);
      step(4);
      EXPECT_EQ(current_y_pos, 2) << "pressed again: at once";
      continue;
    }
    // After 839 steps the piece has fallen 839 / 64 = 13.1 rows. The next two steps are half rows
    // and bring it to 14.1, and two more to 15.1, which the checks see as 13, 14 and 15.
    step(kDropLockSteps - 1);
    EXPECT_EQ(current_y_pos, 839 * 1024 / 0x10000) << "gravity's speed while held";
    step(2);
    EXPECT_EQ(current_y_pos, 14);
    step(2);
    EXPECT_EQ(current_y_pos, 15) << "soft drop again after 840 steps";
    hold(KEY_DOWN, false);
  }
}

TEST_F(Game, ClearsShowTheirFaces) {
  struct Case {
    const char* what;
    int32 rows;
    int32 lastRows;   // rows of the clear before
    int32 idleFace;   // face 11 showing
    int32 sinceLast;  // ticks since the clear before
    int32 face;
  };
  // Faces 2, 0, 9 and 7 answer one to four rows. A clear less than 160 ticks after the last shows
  // 1 for one row and 10 for three, and four rows following four show 8 whether soon or not.
  const Case cases[] = {
      {"1 row", 1, 0, 0, 500, 2},
      {"2 rows", 2, 0, 0, 500, 0},
      {"3 rows", 3, 0, 0, 500, 9},
      {"4 rows", 4, 0, 0, 500, 7},
      {"4 after 4", 4, 4, 0, 500, 8},
      {"1 row waking the idle face", 1, 0, 1, 500, 12},
      {"1 row soon after", 1, 0, 0, 100, 1},
      {"1 row 160 ticks after is not soon", 1, 0, 0, 160, 2},
      {"3 rows soon after", 3, 2, 0, 159, 10},
      {"4 rows soon after", 4, 4, 0, 100, 8},
  };
  for (const Case& c : cases) {
    clear_board();
    draw_all_faces(1);
    if (c.idleFace) draw_new_face(11, 320);
    num_lines_last = c.lastRows;
    vrt_last = vrt_counter - c.sinceLast;
    fillBelow(kBoardHeight - c.rows);
    y_speed = 0x10000;
    place(5, 1, -2, 18);
    step();
    EXPECT_EQ(current_face, c.face) << c.what;
    EXPECT_EQ(vrt_last, vrt_counter.load()) << c.what;
    EXPECT_EQ(num_lines_last, c.rows) << c.what;
    step(kCell * c.rows);
  }
}

TEST_F(Game, TheStackNearingTheTopShowsADangerFaceOncePerBand) {
  struct Case {
    int32 top;  // first filled row
    int32 face;
  };
  // The highest filled row picks the face: rows 5 to 7 give 3, rows 3 and 4 give 4, rows 0 to 2
  // give 5, and rows 8 and 9 give none.
  const Case cases[] = {{9, -1}, {8, -1}, {7, 3}, {5, 3}, {4, 4}, {3, 4}, {2, 5}, {0, 5}};
  for (const Case& c : cases) {
    draw_all_faces(1);
    clear_board();
    board[c.top * kBoardWidth + 9] = 1;
    place(6, 0, 0, 0);
    step();
    EXPECT_EQ(current_face, c.face) << "top " << c.top;
  }
  // Staying in the band: no new face until 300 steps have been spent
  // outside it.
  draw_all_faces(1);
  clear_board();
  board[6 * kBoardWidth + 9] = 1;
  step();
  EXPECT_EQ(current_face, 3);
  // With one frame left, a single drawing pass ends the face, so a second one during the 400 steps
  // would be noticed.
  face_frame_counter = 1;
  draw_all_faces(0);
  ASSERT_EQ(current_face, -1);
  step(400);
  EXPECT_EQ(current_face, -1);
}

TEST_F(Game, TheIdleFaceShowsOnce1800TicksAfterTheLastClear) {
  place(6, 0, 4, 5);
  const int32 start = vrt_last;
  struct Case {
    int32 ticks;
    int32 face;
  };
  // Several steps may fall on one tick, and a slow pass may skip ticks.
  const Case cases[] = {{1799, -1}, {1799, -1}, {1801, 11}};
  for (const Case& c : cases) {
    // Time jumps from 1799 to 1801 ticks, so a test for exactly 1800 would miss the face.
    vrt_counter = start + c.ticks;
    step();
    EXPECT_EQ(current_face, c.face) << c.ticks;
  }
  draw_all_faces(1);
  // The last clear is the same and the wait is long over, so the game must remember that the face
  // has already shown.
  vrt_last = start;
  vrt_counter = start + 1900;
  step();
  EXPECT_EQ(current_face, -1) << "not again for the same clear";
  // A clear lets it come again, 1800 ticks after that clear.
  fillBelow(kBoardHeight - 1);
  y_speed = 0x10000;
  place(5, 1, -2, 18);
  step();
  ASSERT_EQ(lines_to_clear, 1);
  step(kCell);
  // Gravity goes off again, so that the next piece does not land during the wait.
  y_speed = 0;
  draw_all_faces(1);
  vrt_counter = vrt_last + 1800;
  step();
  EXPECT_EQ(current_face, 11) << "1800 ticks after a clear";
  // A new game: on the 1800th tick exactly.
  start_new();
  clear_board();
  y_speed = 0;
  place(6, 0, 4, 5);
  vrt_counter = vrt_last + 1800;
  step();
  EXPECT_EQ(current_face, 11) << "at 1800 ticks";
}

TEST_F(Game, APieceThatCannotEnterEndsTheGameWithTheSweep) {
  // Column 6 full: every piece at (4, 0) has a cell there.
  for (int32 row = 0; row < kBoardHeight; ++row) board[row * kBoardWidth + 6] = 1;
  y_speed = 0x10000;
  // One step does it all: the square lands, the next piece is dealt at (4, 0) and collides, and
  // the sweep begins.
  place(6, 0, -2, 18);  // lands on the floor in columns 0 and 1
  step();
  // explode_line_on is -1 in play, 0 as the sweep starts and -2 once kSweepRows steps have ended
  // it.
  EXPECT_EQ(explode_line_on, 0);
  EXPECT_EQ(current_face, 6);
  EXPECT_EQ(face_frame_counter, -1);
  EXPECT_EQ(find_empty(), kBoardHeight) << "the sweep empties the board";
  step(kSweepRows);
  EXPECT_EQ(explode_line_on, -2);
  EXPECT_EQ(can_return_to_game, 0);
  int32 before = current_y_pos;
  step(100);
  EXPECT_EQ(current_y_pos, before) << "nothing moves after game over";
}

TEST_F(Game, LandingCellsAboveRowZeroAreLostAndTheGameGoesOn) {
  // The upright bar lands with its top cell above the well.
  for (int32 row = 2; row < kBoardHeight; ++row) board[row * kBoardWidth + 0] = 1;
  y_speed = 0x10000;
  // At y 0 the bar covers rows -2 to 1 and row 2 stops it at once. Two of its four cells are kept,
  // and as column 0 alone is filled, no row is completed.
  place(5, 1, -2, 0);
  step();
  EXPECT_EQ(board[0], 1);
  EXPECT_EQ(board[10], 1);
  EXPECT_NE(*wellPixel(3, 3), 0) << "the cell in row 0 drawn";
  EXPECT_EQ(*wellPixel(3, 3 - kCell), 0) << "the cell above the well not drawn";
  EXPECT_EQ(explode_line_on, -1);
  EXPECT_EQ(current_x_pos, 4);
  EXPECT_EQ(current_y_pos, 0);
}

TEST_F(Game, EveryDealCountsThePieceAndShowsTheNextInThePreview) {
  for (int32 deal = 0; deal < 20; ++deal) {
    // Must be read before the deal, because get_next_piece() makes this piece the current one and
    // picks another.
    int32 coming = next_piece;
    int32 before = piece_nums[coming];
    get_next_piece();
    EXPECT_EQ(current_piece, coming);
    EXPECT_EQ(piece_nums[coming], before + 1);
    // The preview holds exactly the next piece's cells.
    for (int32 cy = 0; cy < 2; ++cy)
      for (int32 cx = 0; cx < 4; ++cx) {
        bool cell = false;
        for (const auto& c : piece_def[next_piece][0]) cell |= c[0] == cx && c[1] == cy;
        // One pixel, 3 across and 3 down, stands for each cell of 8 by 8. That is enough, because
        // the fixture's block graphics hold no 0.
        uint8 pixel = picture[(kPreviewY + 8 * cy + 3) * kPictureWidth + kPreviewX + 8 * cx + 3];
        EXPECT_EQ(pixel != 0, cell) << "piece " << next_piece << " cell " << cx << "," << cy;
      }
  }
}

TEST_F(Game, NumbersShowTheirLastDigitsWithLeadingZeros) {
  struct Case {
    int32 count, value;
    const char* digits;
  };
  const Case cases[] = {{3, 1234, "234"}, {7, 42, "0000042"}, {4, 0, "0000"}};
  for (const Case& c : cases) {
    // Each digit is a 5 by 5 glyph, 6 pixels after the last. A value with too many digits loses
    // its first ones.
    plot_number(36, 101, c.count, c.value);
    for (int32 k = 0; k < c.count; ++k) {
      const uint8* glyph = digit_glyph(c.digits[k] - '0');
      for (int32 y = 0; y < 5; ++y)
        EXPECT_EQ(0, memcmp(&picture[(101 + y) * kPictureWidth + 36 + 6 * k], glyph + 5 * y, 5))
            << c.value << " digit " << k;
    }
  }
}

TEST_F(Game, VolumeKeysStepTheVolumesOnceAStepWithinTheirLimits) {
  struct Case {
    const char* what;
    int32 key;
    int32* volume;
    int32 before, after;
  };
  // The limits stop a step but do not pull a value back into range: at 80, above the top of 64, F6
  // leaves 80.
  const Case cases[] = {
      {"F5 lowers the music", kKeyF5, &music_volume, 10, 9},
      {"not below 0", kKeyF5, &music_volume, 0, 0},
      {"F6 raises it", kKeyF6, &music_volume, 63, 64},
      {"not above 64", kKeyF6, &music_volume, 64, 64},
      {"nor lowers a louder setting", kKeyF6, &music_volume, 80, 80},
      {"F7 lowers the effects", kKeyF7, &sound_fx_volume, 1, 0},
      {"F8 raises them", kKeyF8, &sound_fx_volume, 20, 21},
  };
  place(6, 0, 4, 5);
  for (const Case& c : cases) {
    *c.volume = c.before;
    // Set directly, since hold() reaches just the five keys of key_struct. The key is down for one
    // game_step(), which must change the volume by one at most.
    table[c.key] = 1;
    EXPECT_FALSE(game_step()) << c.what;
    table[c.key] = 0;
    EXPECT_EQ(*c.volume, c.after) << c.what;
  }
}

TEST(StartArguments, AskForSetupByProgramNameOrArgument) {
  struct Case {
    std::vector<const char*> args;
    bool setup;
  };
  // The program's own name counts when it begins with setup, while a later argument must match it
  // whole: setupVrellix is accepted as a name, setups is refused as an argument.
  const Case cases[] = {
      {{"Vrellix"}, false},           {{"setup"}, true},
      {{"setupVrellix"}, true},       {{"Vrellix", "setup"}, true},
      {{"Vrellix", "setups"}, false}, {{"Vrellix", "x", "setup"}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(setup_requested((int)c.args.size(), const_cast<char**>(c.args.data())), c.setup)
        << c.args.back();
}

}  // namespace
