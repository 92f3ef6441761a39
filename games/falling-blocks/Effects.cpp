// Explosion dots, line-explosion effects, the game-over sweep, faces and the game-over picture.
#include "Effects.h"

#include "GameCore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Draws the moving effects straight into virtual_screen. Explosions turn board pixels into dots on
// a linked list headed by dot_nodes[0]; move_dots ages and shifts them, and draw_dots plots them
// through plot_point, which saves the pixel beneath so that clear_points can put it back.
// init_dots must run before the first dot is added, as it fills the ring of free records. Faces
// and the game-over picture keep a copy of their background instead, which has to be taken before
// it is restored.
const int32 kW = kPictureWidth, kH = kPictureHeight;
const int32 kWellWidth = kBoardWidth * kCell, kBandRows = kCell;

}  // namespace

// ---- Dots ----

dot_node dot_nodes[kMaxDots + 1];
// Ring of the free records: newDot takes at the head, remove_dot gives back at the tail. The two
// indexes are equal both when all records are free and when none is, so number_of_dots decides.
dot_node* empty_dot_nodes[kMaxDots];
int32 empty_dot_head = 0, empty_dot_tail = 0;
int32 number_of_dots = 0;
dot_node* current_dot = nullptr;
dot_node* previous_dot = nullptr;
uint8 color_lookups[kDotTableBytes];
saved_point saved_points[kMaxPoints];
int32 number_of_points = 0;

void init_dots() { clear_dots(); }

void clear_dots() {
  dot_nodes[0].next = nullptr;
  for (int32 i = 0; i < kMaxDots; i++) empty_dot_nodes[i] = &dot_nodes[i + 1];
  empty_dot_head = 0;
  empty_dot_tail = 0;
  number_of_dots = 0;
  current_dot = nullptr;
  previous_dot = nullptr;
}

namespace {

// A free record linked in as the newest dot, or null at the limit.
dot_node* newDot(int32 x, int32 y, int32 life, int32 colour) {
  if (number_of_dots >= kMaxDots || life <= 0) return nullptr;
  dot_node* dot = empty_dot_nodes[empty_dot_head];
  empty_dot_head = (empty_dot_head + 1) % kMaxDots;
  number_of_dots++;
  dot->x = x * 65536;
  dot->y = y * 65536;
  dot->age = 0;
  // Age runs to 1024: life 64 gives a step of 16 and the 64th move ends the dot; life 48 gives 21,
  // rounded down, and the 49th move ends it.
  dot->age_step = 1024 / life;
  dot->color = (colour & 255) * 4;
  dot->next = dot_nodes[0].next;
  dot_nodes[0].next = dot;
  return dot;
}

}  // namespace

void add_dot(int32 x, int32 y, int32 speed, int32 angle, int32 life, int32 colour) {
  dot_node* dot = newDot(x, y, life, colour);
  if (dot == nullptr) return;
  // The mask wraps the angle, negative ones too. With 2048 steps to a turn, the entry 512 further
  // on is the cosine, so angle 0 heads left, 512 up, 1024 right and 1536 down.
  dot->dx = -(int32)(((int64)speed * sinewave[(angle + 512) & (kSineSteps - 1)]) >> 7);
  dot->dy = -(int32)(((int64)speed * sinewave[angle & (kSineSteps - 1)]) >> 7);
}

void add_dot_ex(int32 x, int32 y, int32 target_x, int32 target_y, int32 steps, int32 colour) {
  dot_node* dot = newDot(x, y, steps, colour);
  if (dot == nullptr) return;
  dot->dx = (int32)(((int64)(target_x - x) * 65536) / steps);
  dot->dy = (int32)(((int64)(target_y - y) * 65536) / steps);
}

void reset_dot_list() {
  previous_dot = nullptr;
  current_dot = &dot_nodes[0];
}

dot_node* get_next_dot() {
  if (current_dot == nullptr) return nullptr;
  previous_dot = current_dot;
  current_dot = current_dot->next;
  return current_dot;
}

// Steps back to the previous record so that get_next_dot goes on with the dot after the removed
// one. Call it at most once per get_next_dot, since afterwards current_dot and previous_dot are
// the same record.
void remove_dot() {
  if (current_dot == nullptr || previous_dot == nullptr) return;
  previous_dot->next = current_dot->next;
  empty_dot_nodes[empty_dot_tail] = current_dot;
  empty_dot_tail = (empty_dot_tail + 1) % kMaxDots;
  number_of_dots--;
  current_dot = previous_dot;
}

void move_dots() {
  reset_dot_list();
  while (dot_node* dot = get_next_dot()) {
    dot->age += dot->age_step;
    const int32 x = dot->x + dot->dx, y = dot->y + dot->dy;
    if (dot->age >= 1024 || x < 0 || y < 0 || x > kW * 65536 || y > kH * 65536) {
      remove_dot();
    } else {
      dot->x = x;
      dot->y = y;
    }
  }
}

void draw_dots() {
  // Each colour has four entries, one per 256 of age: colour 5 at age 600 reads entry 20 + 2 = 22.
  // move_dots removes a dot at age 1024, which keeps the offset in 0..3.
  for (dot_node* dot = dot_nodes[0].next; dot != nullptr; dot = dot->next)
    plot_point(color_lookups[dot->color + dot->age / 256], dot->x >> 16, dot->y >> 16);
}

void plot_point(int32 colour, int32 x, int32 y) {
  if (x < 0 || x >= kW || y < 0 || y >= kH) return;
  if (number_of_points >= kMaxPoints) {
    printf("ACk! #points exceeded\n");
    return;
  }
  uint8* at = virtual_screen + y * kW + x;
  saved_points[number_of_points++] = saved_point{at, x, y, *at};
  *at = (uint8)colour;
  // Blocks are 16 by 16 pixels: point (100, 37) marks column 6 of block row 2.
  block_array[(y >> 4) * kBlocksAcross + (x >> 4)] = 3;
}

// Undoes the points last to first: where two dots share a pixel, the later one saved the earlier
// dot's colour, and only this order ends with the background. Anything drawn over a point since it
// was plotted is lost.
void clear_points() {
  while (number_of_points > 0) {
    const saved_point& point = saved_points[--number_of_points];
    *point.address = point.color;
    block_array[(point.y >> 4) * kBlocksAcross + (point.x >> 4)] = 3;
  }
}

// ---- Line explosions ----

namespace {

// Turns each pixel (x, y) of board row `row`'s band (i the band row 0..7,
// j the column 0..79) into a dot through `make`, then clears the band.
template <typename Make>
void explodeBand(int32 row, Make make) {
  // Pixels of colour 0 are passed on too, so a row of explode_all asks for 8 * 80 = 640 dots;
  // newDot drops those beyond kMaxDots, but the band is still cleared.
  if (row < 0 || row >= kBoardHeight) return;
  const int32 top = kWellY + kBandRows * row;
  for (int32 i = 0; i < kBandRows; i++) {
    uint8* line = virtual_screen + (top + i) * kW + kWellX;
    for (int32 j = 0; j < kWellWidth; j++) make(kWellX + j, top + i, i, j, line[j]);
  }
  for (int32 i = 0; i < kBandRows; i++)
    memset(virtual_screen + (top + i) * kW + kWellX, 0, kWellWidth);
}

// A dot with the random life, angle and speed of the scattering effects,
// drawn in that order.
void scatterDot(int32 x, int32 y, int32 colour) {
  const int32 life = 16 + (int32)(random() & 63);
  const int32 angle = (int32)(random() & 2047);
  const int32 speed = 128 + (int32)(random() & 511);
  add_dot(x, y, speed, angle, life, colour);
}

// A dot of random speed and life moving at `angle`, drawn life first.
void randomSpeedDot(int32 x, int32 y, int32 angle, int32 colour) {
  const int32 life = 16 + (int32)(random() & 63);
  const int32 speed = 128 + (int32)(random() & 511);
  add_dot(x, y, speed, angle, life, colour);
}

}  // namespace

void explode_all(int32 row) {
  explodeBand(row, [](int32 x, int32 y, int32, int32, uint8 c) { scatterDot(x, y, c); });
}

// Even band rows leave at angle 0 and odd ones at 1024, so they part in opposite directions.
void explode_x_split(int32 row) {
  explodeBand(row, [](int32 x, int32 y, int32 i, int32, uint8 c) {
    randomSpeedDot(x, y, (i & 1) ? 1024 : 0, c);
  });
}

void explode_up(int32 row) {
  explodeBand(row, [](int32 x, int32 y, int32, int32 j, uint8 c) {
    randomSpeedDot(x, y, 512 + 3 * (j - 40), c);
  });
}

void explode_up_2(int32 row) {
  explodeBand(row, [](int32 x, int32 y, int32, int32 j, uint8 c) {
    add_dot(x, y, 256, 512 + 8 * (j - 40), 64, c);
  });
}

// Stretches the band threefold: column j aims at x = 31 + 3 * j, from 31 to 268, and band rows
// also end up three pixels apart.
void explode_ex(int32 row) {
  explodeBand(row, [row](int32 x, int32 y, int32 i, int32 j, uint8 c) {
    add_dot_ex(x, y, 31 + 3 * j, 15 + 8 * row + 3 * i, 64, c);
  });
}

void explode_point(int32 row) {
  explodeBand(row,
              [](int32 x, int32 y, int32, int32, uint8 c) { add_dot_ex(x, y, 149, 213, 48, c); });
}

void explode_uneven_drop(int32 row) {
  explodeBand(
      row, [](int32 x, int32 y, int32, int32, uint8 c) { add_dot(x, y, 4 * x + 96, 1536, 48, c); });
}

void explode_implode(int32 row) {
  explodeBand(row, [row](int32 x, int32 y, int32, int32, uint8 c) {
    add_dot_ex(x, y, 148, 8 * row + 24, 48, c);
  });
}

void explode_uneven_x_split(int32 row) {
  explodeBand(row, [](int32 x, int32 y, int32 i, int32 j, uint8 c) {
    add_dot(x, y, 128 + 16 * i, j <= 39 ? 0 : 1024, 48, c);
  });
}

void explode_diag_split(int32 row) {
  explodeBand(row, [](int32 x, int32 y, int32, int32 j, uint8 c) {
    add_dot(x, y, 160, j <= 39 ? 256 : 1280, 48, c);
  });
}

void explode_line(int32 row) {
  static void (*const byLevel[10])(int32) = {
      explode_all,         explode_x_split, explode_up,
      explode_up_2,        explode_ex,      explode_point,
      explode_uneven_drop, explode_implode, explode_uneven_x_split,
      explode_diag_split};
  byLevel[(uint32)level % 10](row);
  update_blocks(kWellX, kWellY + kBandRows * row, kWellWidth, kBandRows);
}

// Takes every second column and skips colour 0, so a row yields at most 40 dots, yet all of it is
// cleared.
void explode_single_line(int32 picture_row) {
  if (picture_row < 0 || picture_row >= kH) return;
  uint8* line = virtual_screen + picture_row * kW;
  for (int32 x = kWellX; x < kWellX + kWellWidth; x += 2) {
    if (line[x] != 0) scatterDot(x, picture_row, line[x]);
  }
  memset(line + kWellX, 0, kWellWidth);
  update_blocks(kWellX, picture_row, kWellWidth, 1);
}

// Mode 2 starts the sweep and empties the board array, while its picture stays until swept. Each
// call with a mode other than 1 or 2 then explodes one picture row, and the one that completes
// kSweepRows shows the game-over picture. While explode_line_on is negative such calls do nothing.
void explode_board(int32 mode) {
  if (mode == 1) {
    explode_line_on = -1;
  } else if (mode == 2) {
    explode_line_on = 0;
    memset(board, 0, sizeof board);
  } else if (explode_line_on >= 0) {
    explode_single_line(kWellY + explode_line_on);
    if (++explode_line_on >= kSweepRows) {
      explode_line_on = -2;
      can_return_to_game = 0;
      display_gameover_gfx();
    }
  }
}

// ---- Faces ----

uint8 face_pictures[kFaceBytes];
uint8 face_backup[kFaceSize * kFaceSize];
int32 current_face = -1;
// Calls of draw_all_faces left for the face. 0 means no face; a negative count does not run down,
// so that face stays until replaced or reset.
int32 face_frame_counter = 0;
int32 scale_frame_counter = 0;

namespace {

const uint8* facePicture(int32 face) {
  return face_pictures + (size_t)((uint32)face % kFaceCount) * kFaceSize * kFaceSize;
}

void recordFace() { update_blocks(kFaceX, kFaceY, kFaceSize, kFaceSize); }

}  // namespace

void get_face_backup() {
  for (int32 y = 0; y < kFaceSize; y++)
    memcpy(face_backup + y * kFaceSize, virtual_screen + (kFaceY + y) * kW + kFaceX, kFaceSize);
}

void restore_face_backup() {
  for (int32 y = 0; y < kFaceSize; y++)
    memcpy(virtual_screen + (kFaceY + y) * kW + kFaceX, face_backup + y * kFaceSize, kFaceSize);
  recordFace();
}

void draw_face(int32 face) {
  const uint8* source = facePicture(face);
  for (int32 y = 0; y < kFaceSize; y++) {
    uint8* line = virtual_screen + (kFaceY + y) * kW + kFaceX;
    for (int32 x = 0; x < kFaceSize; x++) {
      const uint8 c = source[y * kFaceSize + x];
      if (c != kFaceTransparent) line[x] = c;
    }
  }
}

void draw_face_scaled(int32 face, int32 height) {
  if (height < 1 || height > kFaceSize) return;
  const uint8* source = facePicture(face);
  const int32 top = 165 - height / 2;
  // Source rows per drawn row in 16.16 fixed point, 0x320000 being 50: height 20 gives 2.5, so
  // drawn row 3 takes source row 7.
  const int32 step = 0x320000 / height;
  for (int32 k = 0; k < height; k++) {
    const int32 y = top + k;
    const uint8* row = source + ((step * k) >> 16) * kFaceSize;
    const uint8* back = face_backup + (y - kFaceY) * kFaceSize;
    uint8* line = virtual_screen + y * kW + kFaceX;
    // Transparent pixels come from the backup because the screen may still hold a smaller size of
    // the face.
    for (int32 x = 0; x < kFaceSize; x++) line[x] = row[x] == kFaceTransparent ? back[x] : row[x];
  }
}

void draw_new_face(int32 face, int32 duration) {
  if (face_frame_counter != 0) {
    // A face shows: the new one replaces it at once, over the background
    // (faces may differ in where they are transparent).
    for (int32 y = 0; y < kFaceSize; y++)
      memcpy(virtual_screen + (kFaceY + y) * kW + kFaceX, face_backup + y * kFaceSize, kFaceSize);
    draw_face(face);
    recordFace();
    current_face = face;
    face_frame_counter = duration;
    scale_frame_counter = 0;
  } else {
    current_face = face;
    face_frame_counter = duration;
    scale_frame_counter = kFacePopSteps;
  }
}

void draw_all_faces(int32 reset) {
  if (reset) {
    current_face = -1;
    face_frame_counter = 0;
    scale_frame_counter = 0;
    restore_face_backup();
    vrt_last = vrt_counter;
    num_lines_last = 0;
    triggered_high_last = triggered_higher_last = triggered_highest_last = 0;
    return;
  }
  if (face_frame_counter == 0) return;
  if (face_frame_counter > 0) face_frame_counter--;
  if (scale_frame_counter > 0) {
    static const int32 heights[kFacePopSteps] = {50, 40, 30, 20, 10, 1};
    // The table is read from its end, so the face grows from 1 to 50 rows and each size covers the
    // one before. The duration runs down meanwhile, so one below six ends before full size.
    draw_face_scaled(current_face, heights[--scale_frame_counter]);
    recordFace();
  }
  if (face_frame_counter == 0) {
    restore_face_backup();
    current_face = -1;
    scale_frame_counter = 0;
  }
}

// ---- Game over ----

uint8 gameover_gfx[kGameOverBytes];
uint8 gameover_backup[kGameOverBytes];

void display_gameover_gfx() {
  for (int32 y = 0; y < kGameOverHeight; y++) {
    uint8* line = virtual_screen + (kGameOverY + y) * kW + kGameOverX;
    const uint8* source = gameover_gfx + y * kGameOverWidth;
    // Saved in the same pass that draws, so a second call without display_gameover_gfx_backup in
    // between would save the picture as its own background.
    memcpy(gameover_backup + y * kGameOverWidth, line, kGameOverWidth);
    for (int32 x = 0; x < kGameOverWidth; x++) {
      if (source[x] != 0) line[x] = source[x];
    }
  }
  update_blocks(kGameOverX, kGameOverY, kGameOverWidth, kGameOverHeight);
}

void display_gameover_gfx_backup() {
  for (int32 y = 0; y < kGameOverHeight; y++)
    memcpy(virtual_screen + (kGameOverY + y) * kW + kGameOverX,
           gameover_backup + y * kGameOverWidth, kGameOverWidth);
  update_blocks(kGameOverX, kGameOverY, kGameOverWidth, kGameOverHeight);
}
