// The game's rules: the piece table, collisions, the logic step with its
// repeat delays and gravity, landing, line removal, scoring, the danger and
// idle faces, dealing and starting a game.
#include "GameCore.h"

#include "Effects.h"
#include "QVKeys.h"
#include "QVSound.h"
#include "VrlxFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Faces and sounds of a clear of 1..4 rows (index 0 unused).
const int32 kClearFace[5] = {0, 2, 0, 9, 7};
const int32 kClearSound[5] = {0, 9, 7, 7, 10};
const int32 kFaceSteps = 160;
const int32 kIdleFaceSteps = 320;
const int32 kDangerSteps = 300;
// At 70 ticks a second, just under 2.3 seconds.
const int32 kQuickClearTicks = 160;
const int32 kCentre = 128;

// Pieces dealt since start-up: tells a new piece from the last one even
// when both are of the same kind.
int32 gDealt;
// The idle face has shown since the last clear (or game start).
bool gIdleShown;
// Line removal: the listed row being removed, its step and the well's top.
int32 gScrollRow, gScrollStep, gScrollTop;
int32 gScrollCount;

int32 ticks() { return vrt_counter; }

bool held(int32 key) { return keys != nullptr && keys[key_struct[key]] != 0; }

void effect_sound(int32 number) { play_sound(number, 1, sound_fx_volume, kCentre); }

uint8* well_row(int32 pixelRow) {
  return virtual_screen + (kWellY + pixelRow) * kPictureWidth + kWellX;
}

void draw_in_well(bool draw, int32 x, int32 y, int32 piece, int32 rotation) {
  int32 px = kWellX + kCell * x, py = kWellY + kCell * y;
  if (draw)
    draw_piece(px, py, piece, rotation);
  else
    erase_piece(px, py, piece, rotation);
}

void place_piece() {
  const int32(*cells)[2] = piece_def[current_piece][current_rotate & 3];
  for (int32 c = 0; c < kPieceCells; ++c) {
    int32 x = current_x_pos + cells[c][0], y = current_y_pos + cells[c][1];
    // The collision test lets cells stick out above row 0; such cells are dropped here instead of
    // being written in front of the board.
    if (y >= 0 && y < kBoardHeight && x >= 0 && x < kBoardWidth) board[y * kBoardWidth + x] = 1;
  }
}

bool row_full(int32 row) {
  for (int32 x = 0; x < kBoardWidth; ++x)
    if (!board[row * kBoardWidth + x]) return false;
  return true;
}

// The face and sound of a clear of `found` rows.
void clear_face(int32 found) {
  int32 face = kClearFace[found], sound = kClearSound[found];
  // num_lines_last and vrt_last must still describe the previous clear here, so land calls this
  // before updating them. A single row taken while idle face 11 is showing gets face 12 and sound
  // 8.
  if (found == 1 && current_face == 11 && face_frame_counter != 0) {
    face = 12;
    sound = 8;
  } else if (found == 4 && num_lines_last == 4) {
    face = 8;
    sound = 11;
  }
  draw_new_face(face, kFaceSteps);
  effect_sound(sound);
  // A quick clear replaces the face just drawn but keeps the sound already started.
  if (found < 4 && ticks() - vrt_last < kQuickClearTicks)
    draw_new_face(found == 1 ? 1 : 10, kFaceSteps);
}

// Entered with the piece on a colliding position; the old values say where it is still drawn.
void land(int32 oldX, int32 oldY, int32 oldRotate) {
  play_sound(0, 0, sound_fx_volume / 2, 21 * current_x_pos + 23);
  --current_y_pos;
  place_piece();
  // A sideways move or turn may have succeeded in this same step, so the picture has to follow it.
  // Erasing comes first because the two positions can overlap.
  draw_in_well(false, oldX, oldY, current_piece, oldRotate);
  draw_in_well(true, current_x_pos, current_y_pos, current_piece, current_rotate);

  int32 found = 0;
  // Four rows at most, so line_list cannot overflow. The order from bottom to top matters:
  // scroll_lines relies on later entries lying higher.
  for (int32 row = current_y_pos + 1; row >= current_y_pos - 2; --row) {
    if (row < 0 || row >= kBoardHeight || !row_full(row)) continue;
    explode_line(row);
    memset(board + row * kBoardWidth, 0, kBoardWidth);
    line_list[found++] = row;
  }
  if (found > 0) {
    lines_to_clear = found;
    scroll_lines(1);
    // Releasing the key ends this hold-off early, because move_pieces then zeroes the counter.
    key_repeat[KEY_DOWN] = kDropLockSteps;
    // lines does not include this clear yet: at 17 lines, four more give 7 + 4 = 11 and a new
    // level. With four rows at most, one clear raises the level only once.
    if (lines % 10 + found > 9) {
      ++level;
      y_speed += kFallRaise;
      plot_number(60, 112, 3, level);
    }
    clear_face(found);
    vrt_last = ticks();
    gIdleShown = false;
    num_lines_last = found;
    lines += found;
    // Uses the level after any raise, so the clear that reaches level 1 already counts double.
    score += (level + 1) * line_scores[found];
    plot_number(144, 195, 4, lines);
    plot_number(36, 101, 7, score);
  }

  // Dealt before the removal has run: the collision test below sees the full rows emptied, but the
  // rows above them not yet moved down.
  get_next_piece();
  if (check_piece_colision(current_x_pos, current_y_pos, current_rotate, current_piece)) {
    draw_new_face(6, -1);
    explode_board(2);
    effect_sound(5);
  }
}

// Moves the piece sideways (dx) or turns it (turn) unless that collides.
void try_move(int32 dx, int32 turn) {
  // The mask wraps both ways: turning by -1 from rotation 0 gives 3.
  int32 rotation = (current_rotate + turn) & 3;
  if (!check_piece_colision(current_x_pos + dx, current_y_pos, rotation, current_piece)) {
    current_x_pos += dx;
    current_rotate = rotation;
  }
}

// The delay starts even if try_move refused the move. Counters are lowered before this test, so a
// key held from step n acts again at step n + 16.
void repeat_key(int32 key, int32 dx, int32 turn) {
  if (!held(key)) {
    key_repeat[key] = 0;
  } else if (key_repeat[key] == 0) {
    try_move(dx, turn);
    key_repeat[key] = kRepeatSteps;
  }
}

// Copies well pixel row `from` into `to`; rows above the well are empty.
void copy_well_row(int32 from, int32 to) {
  if (from < 0)
    memset(well_row(to), 0, kBoardWidth * kCell);
  else
    memcpy(well_row(to), well_row(from), kBoardWidth * kCell);
}

}  // namespace

// Each trigger is a countdown refilled while the stack stays high enough, so a face shows on
// entering its band and not again until the countdown has run out. The bands are a topmost filled
// row of 5 to 7, 3 to 4, and 0 to 2. A higher band also refills the lower ones, so a shrinking
// stack does not replay their faces at once.
void almost_to_top() {
  if (triggered_high_last > 0) --triggered_high_last;
  if (triggered_higher_last > 0) --triggered_higher_last;
  if (triggered_highest_last > 0) --triggered_highest_last;
  int32 h = find_empty() - 1;
  if (h >= 7) return;
  if (h <= 1) {
    if (triggered_highest_last == 0) {
      draw_new_face(5, kFaceSteps);
      if (triggered_higher_last == 0) effect_sound(4);
    }
    triggered_highest_last = kDangerSteps;
    triggered_higher_last = kDangerSteps;
  } else if (h <= 3) {
    if (triggered_higher_last == 0) {
      draw_new_face(4, kFaceSteps);
      effect_sound(4);
    }
    triggered_higher_last = kDangerSteps;
  } else if (triggered_high_last == 0) {
    draw_new_face(3, kFaceSteps);
    effect_sound(3);
  }
  triggered_high_last = kDangerSteps;
}

// Each listed row takes eight calls, each moving the pixels above it down by one. With row 19
// removed and the stack starting at row 17, the top is pixel row 128: step 0 fills rows 152 up to
// 129, step 7 rows 159 up to 136.
void scroll_lines(int32 start) {
  if (start) {
    gScrollCount = lines_to_clear;
    gScrollRow = 0;
    gScrollStep = 0;
    return;
  }
  if (lines_to_clear <= 0) return;
  int32 row = line_list[gScrollRow];
  // The row above the stack; never below the removed row.
  if (gScrollStep == 0) gScrollTop = std::min((find_empty() - 1) * kCell, kCell * row);
  int32 s = gScrollStep, top = gScrollTop;
  // Works upwards so that each row is copied before it is overwritten.
  for (int32 i = kCell * row + s; i >= std::max(top + s + 1, 0); --i) copy_well_row(i - 1, i);
  int32 cleared = top + s;
  if (cleared >= 0) memset(well_row(cleared), 0, kBoardWidth * kCell);
  int32 first = cleared < 0 ? 0 : cleared;
  update_blocks(kWellX, kWellY + first, kBoardWidth * kCell, kCell * row + s - first + 1);

  if (++gScrollStep < kCell) return;
  gScrollStep = 0;
  // The remaining entries lie higher and have just moved down: once 19 is removed, a listed 17
  // becomes 18.
  for (int32 k = gScrollRow + 1; k < gScrollCount; ++k) ++line_list[k];
  // The board follows only when the pixels have moved a whole cell; the ranges overlap, hence
  // memmove.
  memmove(board + kBoardWidth, board, row * kBoardWidth);
  memset(board, 0, kBoardWidth);
  ++gScrollRow;
  --lines_to_clear;
}

void draw_piece(int32 x, int32 y, int32 piece, int32 rotation) {
  const int32(*cells)[2] = piece_def[piece][rotation & 3];
  for (int32 c = 0; c < kPieceCells; ++c) {
    int32 py = y + kCell * cells[c][1];
    if (py > kWellY - 1) draw_block_2(x + kCell * cells[c][0], py, piece);
  }
}

void erase_piece(int32 x, int32 y, int32 piece, int32 rotation) {
  const int32(*cells)[2] = piece_def[piece][rotation & 3];
  for (int32 c = 0; c < kPieceCells; ++c) {
    int32 py = y + kCell * cells[c][1];
    if (py > kWellY - 1) erase_block_2(x + kCell * cells[c][0], py);
  }
}

void plot_number(int32 x, int32 y, int32 count, int32 value) {
  // Unsigned, so the remainder is always a valid digit, even for a negative value.
  uint32 rest = uint32(value);
  for (int32 k = count - 1; k >= 0; --k) {
    plot_font_char(digit_glyph(int32(rest % 10)), virtual_screen + y * kPictureWidth + x + 6 * k);
    rest /= 10;
  }
  update_blocks(x, y, 6 * count, 5);
}

void build_rand_table() { srandom(uint32(ticks())); }

// Pieces are counted when they enter play, not when they appear in the preview.
void get_next_piece() {
  current_piece = next_piece;
  clear_virt(kPreviewX, kPreviewY, 32, 16);
  next_piece = int32(random() % kPieceCount);
  draw_piece(kPreviewX, kPreviewY, next_piece, 0);
  ++piece_nums[current_piece];
  plot_number(248, 47 + 11 * current_piece, 4, piece_nums[current_piece]);
  current_x_pos = 4;
  current_y_pos = 0;
  current_rotate = 0;
  y_counter = 0;
  ++gDealt;
}

void start_new() {
  score = 0;
  level = starting_level;
  lines = 0;
  clear_virt(kWellX, kWellY, kBoardWidth * kCell, kBoardHeight * kCell);
  clear_virt(kPreviewX, kPreviewY, 32, 16);
  move_to_mode_x(virtual_screen, draw_address);
  for (int32 p = 0; p < kPieceCount; ++p) {
    piece_nums[p] = 0;
    plot_number(248, 47 + 11 * p, 4, 0);
  }
  plot_number(144, 195, 4, lines);
  plot_number(36, 101, 7, score);
  plot_number(60, 112, 3, level);
  plot_number(36, 89, 7, high_scores[0].score);
  build_rand_table();
  clear_board();
  move_pieces(1);
  // Fills the preview first, as get_next_piece moves it into play and draws another; both draws
  // must follow the seeding.
  next_piece = int32(random() % kPieceCount);
  get_next_piece();
  // Level 3 gives 4096, a row every 16 steps.
  y_speed = kFallPerLevel * (level + 1);
  explode_line_on = -1;
  lines_to_clear = 0;
  draw_all_faces(1);
  gIdleShown = false;
  can_return_to_game = 1;
}

// Line removal comes first, then the game-over sweep; either one suspends keys and gravity for the
// step.
void move_pieces(int32 reset) {
  if (reset) {
    memset(key_repeat, 0, sizeof key_repeat);
    return;
  }
  if (lines_to_clear > 0) {
    scroll_lines(0);
    return;
  }
  if (explode_line_on >= 0) {
    explode_board(0);
    return;
  }
  if (explode_line_on == -2) return;

  almost_to_top();
  int32 oldX = current_x_pos, oldY = current_y_pos, oldRotate = current_rotate;
  int32 oldDeal = gDealt;
  for (int32& counter : key_repeat)
    if (counter > 0) --counter;

  repeat_key(KEY_LEFT, -1, 0);
  repeat_key(KEY_RIGHT, 1, 0);
  repeat_key(KEY_ROT_LEFT, 0, 1);
  repeat_key(KEY_ROT_RIGHT, 0, -1);

  int32 speed = y_speed;
  if (!held(KEY_DOWN))
    key_repeat[KEY_DOWN] = 0;
  else if (key_repeat[KEY_DOWN] == 0)
    speed = kSoftDropSpeed;
  if (speed > 0xFFFF) speed = 0x10000;
  y_counter += speed;
  // At most one row a step, and the remainder is dropped: at speed 1536 a row takes 43 steps. Soft
  // drop takes two.
  if (y_counter > 0xFFFF) {
    ++current_y_pos;
    y_counter = 0;
  }

  if (check_piece_colision(current_x_pos, current_y_pos, current_rotate, current_piece))
    land(oldX, oldY, oldRotate);

  if (lines_to_clear == 0 &&
      (current_x_pos != oldX || current_y_pos != oldY || current_rotate != oldRotate)) {
    // After a landing the old position belongs to the locked piece, which must stay visible.
    if (gDealt == oldDeal) draw_in_well(false, oldX, oldY, current_piece, oldRotate);
    draw_in_well(true, current_x_pos, current_y_pos, current_piece, current_rotate);
  }

  // Once per clear (or game), however the steps fall on the ticks.
  if (!gIdleShown && ticks() - vrt_last >= kIdleFaceTicks) {
    gIdleShown = true;
    draw_new_face(11, kIdleFaceSteps);
    effect_sound(6);
  }
}
