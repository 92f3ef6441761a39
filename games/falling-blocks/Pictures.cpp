// Palettes, fades and title pictures, the sine table, block drawing and the changed-block grid with
// the pass timing.
#include "Effects.h"

#include "GameCore.h"
#include "QVDisplay.h"
#include "QVKeys.h"

#include <BlockClip.h>
#include <OS.h>

#include <cmath>
#include <cstring>

namespace {

const int32 kW = kPictureWidth, kH = kPictureHeight;
const int32 kFadeTicks = 63;
const int32 kPictureFadeTicks = 127;
const int32 kPictureHoldTicks = 120;

// Polls about once a millisecond and returns the tick it saw, which can be several past since when
// the caller comes late.
int32 waitForTick(int32 since) {
  for (;;) {
    const int32 now = vrt_counter;
    if (now != since) return now;
    snooze(1000);
  }
}

int32 gLastPass = 0;  // the tick of the last drawing pass

}  // namespace

// The fades, the picture hold and flip_pages all wait through this pointer. A replacement must
// return a tick later than since, or the fade and hold loops never reach their end.
int32 (*effects_wait_tick)(int32 since) = waitForTick;

// ---- Palettes and pictures ----

uint8 backup_pal[kPaletteBytes];

// Takes 6-bit components and hands on 8-bit ones: 63 becomes 252, and 64 or more is held at 255
// because the product would not fit a byte.
void set_pal(const uint8* palette) {
  for (int32 i = 0; i < kPaletteBytes; i++)
    backup_pal[i] = palette[i] < 64 ? (uint8)(palette[i] * 4) : 255;
  QV_SetPalette(backup_pal);
}

// Level 0 leaves the palette as it is and 64 gives black; levels outside that range are clamped.
// At level 32 a component of 63 becomes 63 * 32 >> 6 = 31.
void fade_pal_256(const uint8* palette, uint8* out, int32 level) {
  if (level < 0) level = 0;
  if (level > 64) level = 64;
  for (int32 i = 0; i < kPaletteBytes; i++) out[i] = (uint8)((palette[i] * (64 - level)) >> 6);
}

namespace {

// One palette step a tick from the tick after `start` until `ticks` have
// passed: level(d) with d the ticks since the start. Returns false when
// Escape (the latest released key) asked to stop, if `escapable`.
template <typename Level>
bool fadeSteps(const uint8* palette, int32 ticks, bool escapable, Level level) {
  uint8 faded[kPaletteBytes];
  const int32 start = vrt_counter;
  int32 now = start;
  do {
    now = effects_wait_tick(now);
    // A stop leaves the palette part-faded, so load_picture follows a false result with
    // abort_picture.
    if (escapable && last_key() == kKeyEscape) return false;
    // The level follows the tick counter, not the number of passes: a late pass skips levels and
    // the fade still ends on time.
    fade_pal_256(palette, faded, level(now - start));
    set_pal(faded);
  } while (now - start < ticks);
  return true;
}

}  // namespace

void fade_in_pal(const uint8* palette) {
  // The last step shows the palette itself, not a 64th short of it.
  fadeSteps(palette, kFadeTicks, false, [](int32 d) { return d >= kFadeTicks ? 0 : 64 - d; });
}

void fade_out_pal(const uint8* palette) {
  // The last step, d = 63, already gives black for 6-bit colours, since 63 * 1 >> 6 is 0.
  fadeSteps(palette, kFadeTicks, false, [](int32 d) { return d; });
}

void load_picture(int32 entry) {
  static uint8 black[kPaletteBytes];
  uint8 palette[kPaletteBytes];
  // Black goes up before the new pixels are copied; otherwise the picture would flash in the
  // previous palette.
  set_pal(black);
  if (vrlx_load_picture(entry, palette, virtual_screen) < 0) critical_file_error();
  move_to_mode_x(virtual_screen, draw_address);
  // Two ticks a level: d = 1 gives level 63 and d = 127 gives 0, the full palette. The fade-out
  // below mirrors this, ending at level 63.
  if (!fadeSteps(palette, kPictureFadeTicks, true, [](int32 d) { return (128 - d) / 2; })) {
    abort_picture();
    return;
  }
  const int32 start = vrt_counter;
  for (int32 now = start; now - start < kPictureHoldTicks;) {
    now = effects_wait_tick(now);
    if (last_key() == kKeyEscape) {
      abort_picture();
      return;
    }
  }
  if (!fadeSteps(palette, kPictureFadeTicks, true, [](int32 d) { return d / 2; })) {
    abort_picture();
    return;
  }
  QV_ClearDisplay(0);
}

void abort_picture() {
  static uint8 black[kPaletteBytes];
  // Forgets the Escape that stopped the picture, so that the next check of last_key does not act
  // on it again.
  clear_last_keys();
  set_pal(black);
  QV_ClearDisplay(0);
}

uint8 block_graphics[kBlockBytes];

// The digits follow the seven 64-byte blocks, 25 bytes each (5 rows of 5), so digit 3 starts at
// 448 + 75 = 523. The unsigned remainder keeps a negative d inside the ten glyphs.
const uint8* digit_glyph(int32 d) { return block_graphics + 7 * 64 + ((uint32)d % 10) * 25; }

void load_effects_data() {
  if (vrlx_load_blocks(color_lookups, block_graphics) < 0 || vrlx_load_faces(face_pictures) < 0 ||
      vrlx_load_game_over(gameover_gfx) < 0)
    critical_file_error();
}

// ---- Sine table ----

int32 sinewave[kSineSteps];

void init_sinwave(int32 allocate) {
  (void)allocate;
  // Only the first quarter, both ends included, is computed; the rest is mirrored and then negated
  // from it, so the halves match exactly. This needs kSineSteps to be a multiple of 4. The peak is
  // 32769, too large for an int16.
  const int32 quarter = kSineSteps / 4;
  for (int32 i = 0; i <= quarter; i++)
    sinewave[i] = (int32)(std::sin(2.0 * M_PI * i / kSineSteps) * 32769.0);
  for (int32 i = 1; i < quarter; i++) sinewave[2 * quarter - i] = sinewave[i];
  for (int32 i = 0; i < 2 * quarter; i++) sinewave[2 * quarter + i] = -sinewave[i];
}

// ---- Changed blocks and the pass timing ----

uint8 block_array[kBlocksAcross * kBlocksDown];

void move_to_mode_x(const uint8* buffer, int32 page) {
  (void)page;
  QV_UpdateDisplay(buffer);
}

// Marks the 16 by 16 blocks that a pixel rectangle touches, after clipping it to the picture. With
// x = 10 and width 8 the pixels 10 to 17 fall in columns 0 and 1, so both are marked.
void update_blocks(int32 x, int32 y, int32 width, int32 height) {
  if (width <= 0 || height <= 0) return;
  int32 left = x, top = y, right = x + width - 1, bottom = y + height - 1;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right >= kW) right = kW - 1;
  if (bottom >= kH) bottom = kH - 1;
  if (left > right || top > bottom) return;
  for (int32 by = top >> 4; by <= bottom >> 4; by++)
    for (int32 bx = left >> 4; bx <= right >> 4; bx++) block_array[by * kBlocksAcross + bx] = 3;
}

void clear_block_array() { memset(block_array, 0, sizeof block_array); }

void blit_blocks() {
  for (int32 row = 0; row < kBlocksDown; row++) {
    uint8* marks = block_array + row * kBlocksAcross;
    for (int32 first = 0; first < kBlocksAcross; first++) {
      if (marks[first] == 0) continue;
      // Neighbouring marked blocks in a row go out as one rectangle, which saves entries in the
      // dirty list: columns 2 to 4 give pixels 32 to 79. The marks are cleared once sent.
      int32 last = first;
      while (last + 1 < kBlocksAcross && marks[last + 1] != 0) last++;
      QV_UpdateDisplayPartial(16 * first, 16 * row, 16 * last + 15, 16 * row + 15, virtual_screen);
      memset(marks + first, 0, (size_t)(last - first + 1));
      first = last;
    }
  }
}

// Call with reset set before a run of passes, so that time spent elsewhere does not count towards
// the first one.
int32 flip_pages(int32 reset) {
  if (reset) {
    gLastPass = vrt_counter;
    return 0;
  }
  const int32 now = effects_wait_tick(gLastPass);
  const int32 ticks = now - gLastPass;
  gLastPass = now;
  // The caller gets the ticks to advance by, at most 6: after a stall of 40 ticks the remaining 34
  // are dropped, not caught up later.
  return ticks < 6 ? ticks : 6;
}

void lock_display() {}
void unlock_display() {}
void pal_dot() {}
int32 print_t(int32 a, int32 b, int32 c) {
  (void)a;
  (void)b;
  return c;
}

// ---- Drawing primitives ----

void draw_block(const uint8* block, uint8* destination, int32 rows) {
  // Like clear_block and plot_font_char, this neither clips nor marks changed blocks: the caller
  // passes a destination wholly inside a buffer of kW-byte rows and calls update_blocks itself.
  for (int32 y = 0; y < rows; y++) memcpy(destination + y * kW, block + y * 8, 8);
}

void clear_block(uint8* destination, int32 rows) {
  for (int32 y = 0; y < rows; y++) memset(destination + y * kW, 0, 8);
}

void plot_font_char(const uint8* glyph, uint8* destination) {
  for (int32 y = 0; y < 5; y++) memcpy(destination + y * kW, glyph + y * 5, 5);
}

void clear_virt(int32 x, int32 y, int32 width, int32 height) {
  int32 skipX, skipY;
  if (!clip_block(kW, kH, x, y, width, height, skipX, skipY)) return;
  for (int32 row = 0; row < height; row++)
    memset(virtual_screen + (y + row) * kW + x, 0, (size_t)width);
  update_blocks(x, y, width, height);
}

void draw_block_2(int32 x, int32 y, int32 piece) {
  const uint8* block = block_graphics + ((uint32)piece % 7) * 64;
  int32 width = 8, height = 8, skipX, skipY;
  if (!clip_block(kW, kH, x, y, width, height, skipX, skipY)) return;
  // skipX and skipY step over the part of the block cut off at the left and top, so a block half
  // outside the picture still shows its correct half.
  for (int32 row = 0; row < height; row++)
    memcpy(virtual_screen + (y + row) * kW + x, block + (skipY + row) * 8 + skipX, (size_t)width);
  update_blocks(x, y, width, height);
}

void erase_block_2(int32 x, int32 y) { clear_virt(x, y, 8, 8); }
