// Explosion dots, line effects, faces, block drawing, fades, title pictures (against the Python
// depacker) and the changed-block grid.
#include <gtest/gtest.h>

#include "Effects.h"
#include "GameCore.h"
#include "QVDisplay.h"
#include "QVDraw.h"
#include "QVKeys.h"

#include <peer.h>
#include <tempdir.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Runs the game's drawing code on a 320 by 240 picture held in memory and compares what comes out
// with values worked out in the tests. The fixture points virtual_screen at a patterned buffer and
// replaces effects_wait_tick with a clock that returns at once, so fades and title pictures finish
// without real waiting. A test starts an effect, steps it, then reads screen, the dot list,
// block_array, or the display's qv_bits and QV_palette. This state is global, so the fixture sets
// it up before a test and puts the borrowed pointers back afterwards.
bool operator==(const QVRect& a, const QVRect& b) { return QVR_Equal(a, b); }
// Lies outside the anonymous namespace so that gtest's printer can find it through the argument's
// type; a failed comparison then shows rectangles such as (0,0,31,15).
std::ostream& operator<<(std::ostream& out, const QVRect& r) {
  return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

using testsupport::readFile;
using testsupport::run;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const int32 kW = kPictureWidth, kH = kPictureHeight;

// The fake clock: each wait is one tick, after which the display thread
// would have drawn every dirty rectangle.
std::function<void()> gOnTick;
// Ticks that one wait adds to the time it was given; a value above 1 plays a slow pass.
int32 gTickStep = 1;
// Waits so far. The count goes up before gOnTick runs, so the hook sees 1 on the first wait.
int32 gTicks = 0;

// Runs the hook before vrt_counter moves on, so the hook sees the palette and picture as they
// stand when the effect starts to wait. Emptying the dirty list stands for the display thread
// having drawn it.
int32 fakeTick(int32 since) {
  qv_numur = 0;
  gTicks++;
  if (gOnTick) gOnTick();
  vrt_counter = since + gTickStep;
  return vrt_counter;
}

// A patterned game picture, a shown 8-bit display picture, the sine table,
// no dots, the fake clock and the key table.
class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.assign(kPictureBytes, 0);
    // The final | 1 keeps every pixel odd and so never 0, which lets a cleared pixel be told from
    // an untouched one anywhere in the picture.
    for (int32 i = 0; i < kPictureBytes; i++) screen[i] = (uint8)((i * 7 + i / kW * 3) | 1);
    savedScreen = virtual_screen;
    virtual_screen = screen.data();
    ASSERT_TRUE(QV_SetBaseDimensions(kW, kH, 8));
    qv_numur = 0;
    qv_stopDis = 0;  // as while the display thread runs
    clear_block_array();
    init_sinwave(0);
    init_dots();
    number_of_points = 0;
    // Colour c at age stage s gives c + s, so a wrong stage shows up as a wrong pixel value:
    // colour 9 runs 9, 10, 11, 12.
    for (int32 i = 0; i < kDotTableBytes; i++) color_lookups[i] = (uint8)(i / 4 + i % 4);
    savedWait = effects_wait_tick;
    effects_wait_tick = fakeTick;
    gOnTick = nullptr;
    gTickStep = 1;
    gTicks = 0;
    vrt_counter = 1000;
    level = 0;
    explode_line_on = -1;
    install_kb_isr();
    clear_last_keys();
  }
  void TearDown() override {
    effects_wait_tick = savedWait;
    // Hooks capture locals of the test by reference, so none may stay installed once the test body
    // has returned.
    gOnTick = nullptr;
    virtual_screen = savedScreen;
    qv_stopDis = 1;
    qv_numur = 0;
  }
  uint8 at(int32 x, int32 y) const { return screen[(size_t)(y * kW + x)]; }
  // The list hangs off dot_nodes[0], which is only its head, with the newest dot first. Inserting
  // at the front turns it round into the order in which the dots were made.
  std::vector<dot_node*> dotsOldestFirst() const {
    std::vector<dot_node*> list;
    for (dot_node* d = dot_nodes[0].next; d != nullptr; d = d->next) list.insert(list.begin(), d);
    return list;
  }
  // Only the first qv_numur entries of qv_ur are current; what lies beyond them is left over.
  std::vector<QVRect> dirty() const { return std::vector<QVRect>(qv_ur, qv_ur + qv_numur); }
  std::vector<uint8> screen;
  uint8* savedScreen = nullptr;
  int32 (*savedWait)(int32) = nullptr;
};

// ---- Dots ----

TEST_F(Effects, DotsDrawnOverManyPassesLeaveThePictureAsBeforeAndFreeTheirRecords) {
  const std::vector<uint8> before = screen;
  // All of these start on one pixel, so clear_points has to restore correctly where points overlap
  // as well. The longest life here is 79, which gives an age step of 1024 / 79 = 12 and so 86
  // moves before age 1024 is passed; the hundred passes below outlast every dot.
  for (int32 k = 0; k < 1000; k++) add_dot(160, 120, 128 + k % 512, k * 37, 16 + k % 64, k);
  for (int32 k = 0; k < 1000; k++) add_dot_ex(k % kW, k % kH, 0, 0, 48, k);
  ASSERT_EQ(2000, number_of_dots);
  bool changed = false;
  for (int32 pass = 0; pass < 100; pass++) {
    // The order matters: the old points must be taken off before the dots move and are drawn
    // again, or the new points would be drawn over old dots instead of the picture.
    clear_points();
    EXPECT_EQ(before, screen) << "pass " << pass;
    move_dots();
    draw_dots();
    changed = changed || screen != before;
  }
  clear_points();
  EXPECT_TRUE(changed);
  EXPECT_EQ(before, screen);
  EXPECT_EQ(0, number_of_dots);
  // Every record went back to the ring: the full pool can be used again.
  for (int32 k = 0; k < kMaxDots + 10; k++) add_dot(10, 10, 256, 0, 64, 1);
  EXPECT_EQ(kMaxDots, number_of_dots);
}

TEST_F(Effects, DotsMoveTowardsTheirAngleAndAgeThroughTheColourTable) {
  struct Case {
    // A full turn is 2048 steps: 0 points left, 512 up, 1024 right and 1536 down. The last case is
    // 512 plus a whole turn and must behave like 512.
    int32 angle, dx, dy;
  } const cases[] = {{0, -1, 0}, {512, 0, -1}, {1024, 1, 0}, {1536, 0, 1}, {2048 + 512, 0, -1}};
  for (const Case& c : cases) {
    init_dots();
    add_dot(100, 100, 256 * 4, c.angle, 64, 9);  // 4 pixels a step
    for (int32 step = 0; step < 10; step++) move_dots();
    dot_node* d = dot_nodes[0].next;
    ASSERT_NE(nullptr, d);
    // Positions carry 16 fraction bits. The sine table peaks at 32769, so four pixels come to
    // 262152 units and not 262144, and a dot going left can end just under its whole pixel. Adding
    // 0x8000 rounds that to the pixel meant.
    EXPECT_EQ(100 + 40 * c.dx, (d->x + 0x8000) >> 16) << "angle " << c.angle;
    EXPECT_EQ(100 + 40 * c.dy, (d->y + 0x8000) >> 16) << "angle " << c.angle;
    // A life of 64 ages a dot by 1024 / 64 = 16 a step, so ten steps make 160. That is still below
    // 256, hence stage 0 of the colour in the lookup below.
    EXPECT_EQ(160, d->age);
    draw_dots();
    EXPECT_EQ(color_lookups[9 * 4 + 0], at(d->x >> 16, d->y >> 16));
    clear_points();
  }
  // A dot aimed at a point is halfway there after half its steps, and dies
  // after its life; one leaving the picture dies at once.
  init_dots();
  add_dot_ex(10, 20, 110, 220, 64, 3);
  for (int32 step = 0; step < 32; step++) move_dots();
  EXPECT_EQ(60, dot_nodes[0].next->x >> 16);
  EXPECT_EQ(120, dot_nodes[0].next->y >> 16);
  // The 64th step brings the age to 64 x 16 = 1024, which ends the dot.
  for (int32 step = 32; step < 64; step++) move_dots();
  EXPECT_EQ(0, number_of_dots);
  add_dot(0, 5, 256, 0, 64, 3);
  move_dots();
  EXPECT_EQ(0, number_of_dots);
  // No life or no steps makes no dot.
  add_dot(5, 5, 256, 0, 0, 3);
  add_dot_ex(5, 5, 9, 9, 0, 3);
  EXPECT_EQ(0, number_of_dots);
}

// A dot that comes to rest on the picture's left or top edge lives on and
// is drawn there; one step past it, it is gone.
TEST_F(Effects, DotsOnThePicturesEdgeLiveAndPastItGo) {
  struct Case {
    int32 fromX, fromY, toX, toY;
    int32 live;
  };
  const Case cases[] = {
      {10, 100, 0, 100, 1}, {100, 10, 100, 0, 1}, {10, 100, -1, 100, 0}, {100, 10, 100, -1, 0}};
  for (const Case& c : cases) {
    clear_dots();
    // A life of 10 gives an age step of 102, so after ten steps the age is 1020, just short of
    // 1024. The dot has arrived but still lives, in the last colour stage, 1020 / 256 = 3.
    add_dot_ex(c.fromX, c.fromY, c.toX, c.toY, 10, 7);
    for (int32 step = 0; step < 10; step++) move_dots();
    EXPECT_EQ(c.live, number_of_dots) << c.toX << "," << c.toY;
    if (c.live == 0) continue;
    draw_dots();
    EXPECT_EQ(color_lookups[7 * 4 + 3], at(c.toX, c.toY)) << c.toX << "," << c.toY;
    clear_points();
  }
}

TEST_F(Effects, PointsOutsideThePictureOrPastTheLimitAreNotDrawn) {
  const std::vector<uint8> before = screen;
  plot_point(1, -1, 0);
  plot_point(1, 0, -1);
  plot_point(1, kW, 0);
  plot_point(1, 0, kH);
  EXPECT_EQ(0, number_of_points);
  EXPECT_EQ(before, screen);
  for (int32 k = 0; k < kMaxPoints; k++) plot_point(0, k % kW, k / kW);
  testing::internal::CaptureStdout();
  // The refused point must leave no trace: its pixel keeps its value, and the clear that follows
  // still brings back the whole picture.
  plot_point(0, 5, 200);
  EXPECT_EQ("ACk! #points exceeded\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(before[200 * kW + 5], at(5, 200));
  clear_points();
  EXPECT_EQ(before, screen);
}

// ---- Line explosions ----

TEST_F(Effects, EachLineEffectTurnsTheWholeBandIntoDotsOfItsOwnColours) {
  using Check = std::function<bool(const dot_node*, int32 x, int32 y, int32 i, int32 j)>;
  const int32 row = 5;
  // Checks a dot aimed at (tx, ty): the distance in 16.16 fixed point divided by the steps,
  // truncated, and an age step that truncates too, such as 1024 / 48 = 21.
  auto toward = [](const dot_node* d, int32 x, int32 y, int32 tx, int32 ty, int32 steps) {
    return d->dx == (tx - x) * 65536 / steps && d->dy == (ty - y) * 65536 / steps &&
           d->age_step == 1024 / steps;
  };
  struct Case {
    const char* effect;
    Check check;
  } const cases[] = {
      {"explode_all", [](const dot_node* d, int32, int32, int32,
                         int32) { return d->age_step >= 1024 / 79 && d->age_step <= 1024 / 16; }},
      {"explode_x_split", [](const dot_node* d, int32, int32, int32 i,
                             int32) { return d->dy == 0 && (i % 2 == 0 ? d->dx < 0 : d->dx > 0); }},
      {"explode_up", [](const dot_node* d, int32, int32, int32, int32) { return d->dy < 0; }},
      {"explode_up_2",
       [](const dot_node* d, int32, int32, int32, int32 j) {
         // The angles fan out around straight up: column 40 has 512, column 0 has 192 and leans
         // left, column 79 has 824 and leans right. The mask keeps the index inside the 2048 sine
         // steps.
         return d->age_step == 16 && d->dy == -((256 * sinewave[(512 + 8 * (j - 40)) & 2047]) >> 7);
       }},
      {"explode_ex",
       [&](const dot_node* d, int32 x, int32 y, int32 i, int32 j) {
         return toward(d, x, y, 31 + 3 * j, 15 + 8 * row + 3 * i, 64);
       }},
      {"explode_point", [&](const dot_node* d, int32 x, int32 y, int32,
                            int32) { return toward(d, x, y, 149, 213, 48); }},
      {"explode_uneven_drop",
       [](const dot_node* d, int32 x, int32, int32, int32) {
         // The fall gets faster to the right: speed 4x + 96 is 532 at column 109, about two pixels
         // a step, and 848 at column 188, over three. The shift in the code and the division here
         // may round differently, so one unit of difference is allowed.
         return d->dx == 0 && std::abs(d->dy - (4 * x + 96) * 32769 / 128) <= 1;
       }},
      {"explode_implode", [&](const dot_node* d, int32 x, int32 y, int32,
                              int32) { return toward(d, x, y, 148, 8 * row + 24, 48); }},
      {"explode_uneven_x_split",
       [](const dot_node* d, int32, int32, int32 i, int32 j) {
         return d->dy == 0 && (j <= 39 ? d->dx < 0 : d->dx > 0) &&
                std::abs(std::abs(d->dx) - (128 + 16 * i) * 32769 / 128) <= 1;
       }},
      {"explode_diag_split",
       [](const dot_node* d, int32, int32, int32, int32 j) {
         // The halves fly apart in opposite directions: 256 is up and left, and 1280, half a turn
         // further, is down and right.
         const int32 angle = j <= 39 ? 256 : 1280;
         return (j <= 39 ? d->dx < 0 && d->dy < 0 : d->dx > 0 && d->dy > 0) &&
                d->dx == -((160 * sinewave[(angle + 512) & 2047]) >> 7) &&
                d->dy == -((160 * sinewave[angle & 2047]) >> 7);
       }},
  };
  for (int32 effect = 0; effect < 10; effect++) {
    SCOPED_TRACE(cases[effect].effect);
    init_dots();
    clear_block_array();
    // Gives 0, 11, 22 up to 99, so the levels differ in their tens as well as in the last digit
    // that selects the effect.
    level = 10 * effect + effect;  // the effect of level modulo 10
    const int32 top = kWellY + 8 * row;
    // A mostly empty row: colour 0 makes dots too.
    for (int32 i = 0; i < 8; i++)
      for (int32 j = 0; j < 80; j++)
        screen[(size_t)((top + i) * kW + kWellX + j)] = j % 7 ? 0 : (uint8)(i + j);
    explode_line(row);
    const std::vector<dot_node*> dots = dotsOldestFirst();
    ASSERT_EQ(640u, dots.size());
    // Dots are made row by row from the left, so dot k comes from row k / 80 and column k % 80;
    // dot 165 is row 2, column 5.
    for (int32 k = 0; k < 640; k++) {
      const int32 i = k / 80, j = k % 80, x = kWellX + j, y = top + i;
      ASSERT_EQ(x, dots[k]->x >> 16);
      ASSERT_EQ(y, dots[k]->y >> 16);
      ASSERT_EQ((j % 7 ? 0 : i + j) * 4, dots[k]->color);
      ASSERT_TRUE(cases[effect].check(dots[k], x, y, i, j)) << "dot " << k;
    }
    for (int32 i = 0; i < 8; i++)
      for (int32 j = 0; j < 80; j++) ASSERT_EQ(0, at(kWellX + j, top + i));
    // The band's blocks: columns 6..11 of block rows 3 and 4.
    for (int32 b = 0; b < kBlocksAcross * kBlocksDown; b++) {
      const bool band = b % 20 >= 6 && b % 20 <= 11 && (b / 20 == 3 || b / 20 == 4);
      ASSERT_EQ(band ? 3 : 0, block_array[b]) << "block " << b;
    }
  }
}

// The argument of explode_board selects the action: 2 starts the sweep, 0 does one picture row and
// 1 switches it off. explode_line_on is 0 after the start, -2 once the sweep is over and -1 when
// idle.
TEST_F(Effects, TheGameOverSweepMakesDotsFromEverySecondColouredPixelThenShowsThePicture) {
  for (int32 i = 0; i < kGameOverBytes; i++) gameover_gfx[i] = (uint8)(i % 3 == 0 ? 0 : 77);
  board[57] = 1;
  explode_board(2);
  EXPECT_EQ(0, explode_line_on);
  EXPECT_EQ(0, board[57]);
  // Paints the full width, not just the well, so that a sweep reaching past either side would be
  // noticed.
  for (int32 x = 0; x < kW; x++) screen[(size_t)(kWellY * kW + x)] = (uint8)(x % 4 == 3 ? 0 : 9);
  explode_board(0);
  // Columns 109, 111, ... 187: the odd ones are black when x % 4 == 3; the
  // coloured pixels either side of the well make none.
  std::vector<int32> expected, made;
  // Of the 40 columns visited, those with x % 4 == 3 are black, which leaves 20 dots.
  for (int32 x = kWellX; x < kWellX + 80; x += 2)
    if (x % 4 != 3) expected.push_back(x);
  for (dot_node* dot = dot_nodes[0].next; dot != nullptr; dot = dot->next)
    made.push_back(dot->x >> 16);
  std::sort(made.begin(), made.end());
  EXPECT_EQ(expected, made);
  EXPECT_EQ((int32)expected.size(), number_of_dots);
  for (int32 x = kWellX; x < kWellX + 80; x++) EXPECT_EQ(0, at(x, kWellY));
  EXPECT_EQ(9, at(kWellX - 1, kWellY));
  EXPECT_EQ(9, at(kWellX + 80, kWellY));
  const std::vector<uint8> underPicture = screen;
  // One row is already swept, so the loop starts at 1, and the sweep must not report its end
  // before the last call.
  for (int32 step = 1; step < kSweepRows; step++) {
    EXPECT_NE(-2, explode_line_on);
    explode_board(0);
  }
  EXPECT_EQ(-2, explode_line_on);
  EXPECT_EQ(0, can_return_to_game);
  // The picture is drawn with colour 0 transparent and taken away again.
  for (int32 y = 0; y < kGameOverHeight; y++)
    for (int32 x = 0; x < kGameOverWidth; x++) {
      const uint8 c = gameover_gfx[y * kGameOverWidth + x];
      const uint8 under = gameover_backup[y * kGameOverWidth + x];
      ASSERT_EQ(c ? c : under, at(kGameOverX + x, kGameOverY + y));
    }
  const std::vector<uint8> withPicture = screen;
  explode_board(0);  // after game over nothing happens
  EXPECT_EQ(withPicture, screen);
  display_gameover_gfx_backup();
  for (int32 y = 0; y < kGameOverHeight; y++)
    for (int32 x = 0; x < kGameOverWidth; x++)
      ASSERT_EQ(gameover_backup[y * kGameOverWidth + x], at(kGameOverX + x, kGameOverY + y));
  explode_board(1);
  EXPECT_EQ(-1, explode_line_on);
}

// ---- Faces ----

class Faces : public Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    for (int32 f = 0; f < kFaceCount; f++)
      for (int32 p = 0; p < kFaceSize * kFaceSize; p++)
        face_pictures[f * kFaceSize * kFaceSize + p] =
            (uint8)(p % 11 == 0 ? kFaceTransparent : 100 + f);
    // The background has to be saved while no face is on the picture, because erasing a face
    // copies this backup back.
    get_face_backup();
    draw_all_faces(1);
  }
  // Rows of the face area that differ from the background.
  int32 rowsShowing() const {
    // Works because a row of 50 pixels has at most five transparent ones, so a drawn row is bound
    // to differ from the background.
    int32 rows = 0;
    for (int32 y = 0; y < kFaceSize; y++)
      rows += memcmp(&screen[(size_t)((kFaceY + y) * kW + kFaceX)], face_backup + y * kFaceSize,
                     kFaceSize) != 0;
    return rows;
  }
  // The face fully drawn over the background.
  bool showing(int32 face) const {
    for (int32 y = 0; y < kFaceSize; y++)
      for (int32 x = 0; x < kFaceSize; x++) {
        const uint8 c = face_pictures[face * kFaceSize * kFaceSize + y * kFaceSize + x];
        if (at(kFaceX + x, kFaceY + y) !=
            (c == kFaceTransparent ? face_backup[y * kFaceSize + x] : c))
          return false;
      }
    return true;
  }
};

TEST_F(Faces, TheFirstFacePopsInOverSixStepsAndGoesWhenItsTimeIsUp) {
  draw_new_face(2, 10);
  EXPECT_EQ(0, rowsShowing());
  // The height is ten rows times the step number, except that the first step shows one row and not
  // none.
  const int32 heights[] = {1, 10, 20, 30, 40, 50};
  for (int32 h : heights) {
    draw_all_faces(0);
    EXPECT_EQ(h, rowsShowing());
  }
  EXPECT_TRUE(showing(2));
  for (int32 step = 6; step < 9; step++) draw_all_faces(0);
  EXPECT_TRUE(showing(2));
  draw_all_faces(0);  // the tenth step
  EXPECT_EQ(0, rowsShowing());
  EXPECT_EQ(-1, current_face);
  EXPECT_EQ(0, face_frame_counter);
}

TEST_F(Faces, ANewFaceReplacesAShowingOneAtOnceAndTheGameOverFaceStays) {
  draw_new_face(2, 160);
  for (int32 step = 0; step < 3; step++) draw_all_faces(0);  // mid pop-in
  draw_new_face(7, 160);
  EXPECT_TRUE(showing(7));
  EXPECT_EQ(7, current_face);
  draw_all_faces(0);
  EXPECT_TRUE(showing(7));
  // A time of -1 never runs out; the thousand steps go far beyond the 160 given to the other
  // faces.
  draw_new_face(6, -1);
  for (int32 step = 0; step < 1000; step++) draw_all_faces(0);
  EXPECT_TRUE(showing(6));
  vrt_counter = 4242;
  vrt_last = 0;
  num_lines_last = 3;
  triggered_high_last = triggered_higher_last = triggered_highest_last = 9;
  // Argument 1 resets: it removes the face, restarts the timing from the current vrt_counter and
  // forgets the counts from which faces are triggered.
  draw_all_faces(1);
  EXPECT_EQ(0, rowsShowing());
  EXPECT_EQ(-1, current_face);
  EXPECT_EQ(4242, vrt_last);
  EXPECT_EQ(0, num_lines_last);
  EXPECT_EQ(0, triggered_high_last + triggered_higher_last + triggered_highest_last);
}

// ---- Block drawing ----

TEST_F(Effects, BlocksAndClearedRectanglesClipAtThePictureEdges) {
  for (int32 i = 0; i < kBlockBytes; i++) block_graphics[i] = (uint8)(200 + i % 50);
  struct Case {
    // The first two overlap a corner by four pixels, the next four lie just outside an edge, and
    // the last two just fit inside one.
    int32 x, y;
  } const cases[] = {{-4, -4},  {316, 236}, {-8, 100}, {320, 100},
                     {100, -8}, {100, 240}, {312, 0},  {0, 232}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << "," << c.y << ")");
    const std::vector<uint8> before = screen;
    clear_block_array();
    draw_block_2(c.x, c.y, 3);
    for (int32 y = 0; y < kH; y++)
      for (int32 x = 0; x < kW; x++) {
        const bool inside = x >= c.x && x < c.x + 8 && y >= c.y && y < c.y + 8;
        const uint8 want =
            inside ? block_graphics[3 * 64 + (y - c.y) * 8 + (x - c.x)] : before[y * kW + x];
        ASSERT_EQ(want, at(x, y)) << x << "," << y;
        if (inside) {
          ASSERT_EQ(3, block_array[(y >> 4) * kBlocksAcross + (x >> 4)]);
        }
      }
    erase_block_2(c.x, c.y);
    // This square sits across the block's top left corner and clips on its own: at (320, 100) the
    // block is wholly outside, yet columns 317 to 319 are cleared.
    clear_virt(c.x - 3, c.y - 3, 6, 6);
    for (int32 y = 0; y < kH; y++)
      for (int32 x = 0; x < kW; x++) {
        const bool cleared = (x >= c.x && x < c.x + 8 && y >= c.y && y < c.y + 8) ||
                             (x >= c.x - 3 && x < c.x + 3 && y >= c.y - 3 && y < c.y + 3);
        ASSERT_EQ(cleared ? 0 : before[y * kW + x], at(x, y)) << x << "," << y;
      }
    // Assigning a vector of equal size reuses the storage, so virtual_screen stays valid. A swap
    // or move would leave it pointing at another buffer.
    screen = before;
  }
  // The raw block calls copy and clear 8 pixels a row at an address, rows
  // 320 bytes apart, and nothing beside them; the display lock and the
  // palette dot are empty, the text call answers its third argument.
  const std::vector<uint8> before = screen;
  clear_block_array();
  uint8* const at20 = &screen[(size_t)(20 * kW + 40)];
  draw_block(&block_graphics[2 * 64], at20, 5);
  for (int32 y = 0; y < kH; y++)
    for (int32 x = 0; x < kW; x++) {
      const bool inside = x >= 40 && x < 48 && y >= 20 && y < 25;
      ASSERT_EQ(inside ? block_graphics[2 * 64 + (y - 20) * 8 + (x - 40)] : before[y * kW + x],
                at(x, y))
          << x << "," << y;
    }
  lock_display();
  pal_dot();
  unlock_display();
  // Clears three of the five rows just drawn, so rows 23 and 24 must still show the block.
  clear_block(at20, 3);
  for (int32 y = 0; y < kH; y++)
    for (int32 x = 0; x < kW; x++) {
      const bool cleared = x >= 40 && x < 48 && y >= 20 && y < 23;
      const bool drawn = x >= 40 && x < 48 && y >= 23 && y < 25;
      ASSERT_EQ(cleared ? 0
                : drawn ? block_graphics[2 * 64 + (y - 20) * 8 + (x - 40)]
                        : before[y * kW + x],
                at(x, y))
          << x << "," << y;
    }
  for (uint8 record : block_array) ASSERT_EQ(0, record) << "raw copies record no block";
  EXPECT_EQ(7, print_t(1, 2, 7));
  screen = before;
  // The digits' glyphs follow the piece blocks.
  plot_font_char(digit_glyph(7), &screen[(size_t)(10 * kW + 10)]);
  // Glyphs are 5 by 5, 25 bytes each, after seven blocks of 64 bytes: digit 7 starts at 448 + 175
  // = 623.
  for (int32 y = 0; y < 5; y++)
    for (int32 x = 0; x < 5; x++)
      EXPECT_EQ(block_graphics[7 * 64 + 7 * 25 + y * 5 + x], at(10 + x, 10 + y));
}

// ---- The changed-block grid ----

TEST_F(Effects, ATypicalFrameReachesTheDisplayAsOneRectangleARunOfChangedBlocks) {
  // Picture pixels are never 0, so a 0 left here proves that nothing was copied to that place.
  memset(qv_bits, 0, (size_t)kPictureBytes);
  update_blocks(kWellX + 24, kWellY + 40, 24, 16);  // a falling piece: blocks 8..9 of rows 3..4
  update_blocks(36, 101, 42, 5);                    // the score: blocks 2..4 of row 6
  update_blocks(300, 230, 40, 40);                  // cut at the picture's corner
  plot_point(5, 0, 0);                              // a dot
  plot_point(5, 17, 0);
  blit_blocks();
  // Rectangles include their right and bottom edges and come row by row. Neighbours in a row join,
  // as the two dots do in 0 to 31, but rows are not joined, so the piece needs two.
  const std::vector<QVRect> want = {{0, 0, 31, 15},
                                    {128, 48, 159, 63},
                                    {128, 64, 159, 79},
                                    {32, 96, 79, 111},
                                    {288, 224, 319, 239}};
  EXPECT_EQ(want, dirty());
  for (int32 b = 0; b < kBlocksAcross * kBlocksDown; b++) ASSERT_EQ(0, block_array[b]);
  // The rectangles were copied from the game picture, nothing else.
  for (int32 y = 0; y < kH; y++)
    for (int32 x = 0; x < kW; x++) {
      bool marked = false;
      for (const QVRect& r : want)
        marked = marked || (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom);
      ASSERT_EQ(marked ? at(x, y) : 0, qv_bits[y * kW + x]) << x << "," << y;
    }
  // A second pass with nothing changed sends nothing.
  qv_numur = 0;
  blit_blocks();
  EXPECT_EQ(0, qv_numur);
}

TEST_F(Effects, ThePassTimingReturnsTheTicksSinceTheLastPassAtMostSix) {
  const int32 cases[][2] = {{1, 1}, {3, 3}, {6, 6}, {9, 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(0, flip_pages(1));
    gTickStep = c[0];
    // The clock always lands gTickStep past the time it is handed, so with 9 the full nine ticks
    // go by while the caller is told 6.
    EXPECT_EQ(c[1], flip_pages(0)) << c[0] << " ticks";
    EXPECT_EQ(c[1], flip_pages(0)) << c[0] << " ticks again";
  }
}

TEST(SineTable, IsAFullTurnOfTruncatedSinesBuiltFromAQuarter) {
  init_sinwave(0);
  for (int32 i = 0; i < kSineSteps; i++) {
    const double exact = std::sin(2.0 * M_PI * i / kSineSteps) * 32769.0;
    ASSERT_NEAR(exact, sinewave[i], 1.0) << i;
    // Half a turn on, the value must be the exact negative. That holds only if fractions are cut
    // towards zero; rounding down would make the negative half one larger.
    ASSERT_EQ(sinewave[i], -sinewave[(i + 1024) % kSineSteps]) << i;
  }
  EXPECT_EQ(0, sinewave[0]);
  EXPECT_EQ(32769, sinewave[512]);
  EXPECT_EQ(-32769, sinewave[1536]);
}

// ---- Palettes, fades and title pictures ----

TEST_F(Effects, PalettesConvertToEightBitsAndFadeByLevel) {
  uint8 six[kPaletteBytes];
  // Runs up to 69 to include values above the six-bit limit of 63, which must come out as 255; 63
  // itself gives 252.
  for (int32 i = 0; i < kPaletteBytes; i++) six[i] = (uint8)(i % 70);
  set_pal(six);
  for (int32 c = 0; c < 256; c++) {
    auto eight = [&](int32 v) { return v < 64 ? v * 4 : 255; };
    ASSERT_EQ(
        (uint32)(eight(six[3 * c]) << 16 | eight(six[3 * c + 1]) << 8 | eight(six[3 * c + 2])),
        QV_palette[c])
        << c;
  }
  // Level 0 leaves the palette as it is and 64 is black; levels outside that range count as the
  // nearer end. In between the result is truncated: 63 x 32 / 64 = 31.5 becomes 31.
  const int32 levels[][2] = {{-5, 63}, {0, 63}, {1, 62}, {32, 31}, {63, 0}, {64, 0}, {99, 0}};
  uint8 full[kPaletteBytes], out[kPaletteBytes];
  memset(full, 63, sizeof full);
  for (const auto& l : levels) {
    fade_pal_256(full, out, l[0]);
    EXPECT_EQ(l[1], out[0]) << "level " << l[0];
    EXPECT_EQ(l[1], out[kPaletteBytes - 1]) << "level " << l[0];
  }
}

TEST_F(Effects, FadesTakeOneStepATickOver63TicksAndEndOnTheirTarget) {
  uint8 full[kPaletteBytes];
  memset(full, 63, sizeof full);
  // The level a palette of 63s shows: 63 x (64 - level) / 64 = 63 - level.
  std::vector<int32> seen;
  gOnTick = [&] { seen.push_back(63 - (int32)(QV_palette[0] & 255) / 4); };
  uint8 black[kPaletteBytes] = {};
  set_pal(black);
  fade_in_pal(full);
  ASSERT_EQ(63u, seen.size());
  // The fade in counts its level down: sample 1 shows level 63 and sample 62 shows level 2. The
  // step after the last wait is checked separately below.
  for (int32 tick = 1; tick < 63; tick++) EXPECT_EQ(64 - tick, seen[(size_t)tick]) << tick;
  EXPECT_EQ(0xFCFCFCu, QV_palette[255]);  // the last step is the palette itself
  seen.clear();
  fade_out_pal(full);
  ASSERT_EQ(63u, seen.size());
  for (int32 tick = 1; tick < 63; tick++) EXPECT_EQ(tick, seen[(size_t)tick]) << tick;
  EXPECT_EQ(0u, QV_palette[255]);
}

class TitlePicture : public Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    ASSERT_EQ(0, vrlx_init(VRELLIX_DATA "/vrlx.dat"));
  }
  void TearDown() override {
    vrlx_close();
    Effects::TearDown();
  }
  // The displayed picture through the palette the display uses.
  static std::vector<uint32> shown() {
    // Compares colours, not palette indices, so both the pixels and the palette have to be right.
    std::vector<uint32> rgb((size_t)kPictureBytes);
    for (int32 i = 0; i < kPictureBytes; i++) rgb[(size_t)i] = QV_palette[qv_bits[i]];
    return rgb;
  }
};

TEST_F(TitlePicture, ShowsTheDepackedPictureThroughItsPaletteThenFadesAndClears) {
  // The Python depacker's view of entry 0: palette, packed length, data.
  const std::string archive = readFile(VRELLIX_DATA "/vrlx.dat");
  ASSERT_GT(archive.size(), 8u);
  // Copies the four bytes out, since an offset in the archive need not be aligned for a 32-bit
  // read.
  auto little = [&](size_t at) {
    uint32 v;
    memcpy(&v, archive.data() + at, 4);
    return v;
  };
  const size_t entry = little(4);
  const size_t packedLength = little(entry + kPaletteBytes);
  ASSERT_LE(entry + kPaletteBytes + 4 + packedLength, archive.size());
  TempDir dir;
  ASSERT_TRUE(
      writeFile(dir.file("packed"), archive.substr(entry + kPaletteBytes + 4, packedLength)));
  ASSERT_EQ(0,
            run(testsupport::python3() + " " VRELLIX_TOOLS "/mkvrlx.py unpack " +
                shellQuote(dir.file("packed")) + " " + shellQuote(dir.file("picture")) + " 76800"));
  const std::string pixels = readFile(dir.file("picture"));
  ASSERT_EQ((size_t)kPictureBytes, pixels.size());
  std::vector<uint32> want((size_t)kPictureBytes);
  for (int32 i = 0; i < kPictureBytes; i++) {
    // The uint8 cast is needed because char may be signed: index 200 would otherwise become -56
    // and read before the palette. The palette holds six-bit values, hence the times 4 below.
    const uint8* rgb = (const uint8*)archive.data() + entry + 3 * (uint8)pixels[(size_t)i];
    want[(size_t)i] = (uint32)(rgb[0] * 4) << 16 | (uint32)(rgb[1] * 4) << 8 | (uint32)(rgb[2] * 4);
  }
  // Fade in over 127 ticks, hold 120, fade out over 127; look mid-hold.
  std::vector<uint32> midHold;
  gOnTick = [&] {
    // Tick 187 falls inside the hold, which covers ticks 128 to 247, so the palette is at full
    // strength there.
    if (gTicks == 127 + 60) midHold = shown();
  };
  load_picture(0);
  EXPECT_EQ(127 + 120 + 127, gTicks);
  ASSERT_EQ(want.size(), midHold.size());
  EXPECT_TRUE(want == midHold);
  for (int32 i = 0; i < kPictureBytes; i++) ASSERT_EQ(0, qv_bits[i]) << "cleared at the end";
  EXPECT_EQ(0u, QV_palette[200]);
}

TEST_F(TitlePicture, EscapeEndsItAtOnceAndClearsTheReleaseHistory) {
  struct Case {
    const char* when;
    int32 tick;
  } const cases[] = {
      {"before it starts", 0}, {"fading in", 50}, {"holding", 200}, {"fading out", 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    gTicks = 0;
    qv_numur = 0;
    // It is the release of Escape that ends the picture, so one already in the history must count.
    // The hook cannot deliver it, as gTicks is at least 1 when it runs.
    if (c.tick == 0) QV_KeyUp(1);
    gOnTick = [&] {
      if (gTicks == c.tick) QV_KeyUp(1);
    };
    load_picture(2);
    // A release during a wait ends the picture on that same tick; one from before the start still
    // costs a single wait.
    EXPECT_EQ(c.tick == 0 ? 1 : c.tick, gTicks);
    // The Escape must be used up here, or whatever polls last_key next would act on it again.
    EXPECT_EQ(0, last_key());
    EXPECT_EQ(0u, QV_palette[200]);
    for (int32 i = 0; i < kPictureBytes; i++) ASSERT_EQ(0, qv_bits[i]);
  }
}

}  // namespace
