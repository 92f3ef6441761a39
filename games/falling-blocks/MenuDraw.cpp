// The menus' drawing: the scalable font, the cursor and page animations, the
// dot cloud of morphing 3D shapes, and the palette fades run as screen passes.
#include "Menus.h"
#include "MenuPass.h"

#include "Effects.h"
#include "GameCore.h"
#include "QVDisplay.h"
#include "QVSound.h"
#include "VrlxFiles.h"

#include <cstdlib>
#include <cstring>

// Indexed by character code. Entries are one-based glyph numbers, and 0 marks a character without
// a glyph, so users subtract 1 before indexing the font or the widths.
const uint8 xlat_table[256] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  63, 0,  0,  0,  0,  0,  0,  0,  0,
    62, 53, 54, 55, 56, 57, 58, 59, 60, 61, 64, 0,  0,  0,  0,  0,  0,  1,  2,  3,  4,  5,  6,  7,
    8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 0,  0,  0,  0,  66,
    65, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49,
    50, 51, 52, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

int32 number_of_chars = 0;
uint8 width_table[kMenuFontGlyphs];
uint8* menu_font = nullptr;

// source_menu_dots holds the shapes end to end, kMenuDots records each; menu_dots is the one
// moving copy that is drawn. All three blocks come from init_menu_font, and the move, draw and
// erase routines do nothing while menu_dots is null.
menu_dot* menu_dots = nullptr;
menu_dot* source_menu_dots = nullptr;
int32* morph_table = nullptr;
int32 menu_shape = 0, menu_next_shape = 0, menu_shape_step = 0;
int32 obj_x = 0, obj_y = 0, obj_z = 0, z_angle = 0, y_angle = 0;
int32 obj_x_angle = 0, obj_y_angle = 0, obj_z_angle = 0;
int32 menu_scale_angle = 0, hs_scale_angle = 0;

// A page with another layout puts its own drawer here before scale_in and must leave it in place
// until its scale_out is done.
void (*menu_page_drawer)(int32 size) = draw_menu_page;

namespace {

enum {
  kGlyphCell = 16,  // a glyph's cell, 16 x 16
  kGlyphRows = 12,
  kUnknownAdvance = 6,  // pen advance of characters not in the font
  kMorphStart = 600,    // shape cycle: morphing runs on steps 601..728
  kMorphSteps = 128,
  kProjectionBase = 0x14000000,
};

// The mask wraps angles, negative ones included, which needs kSineSteps to be a power of two.
int32 sine(int32 angle) { return sinewave[angle & (kSineSteps - 1)]; }

// The glyph of a character, 0 when the loaded font lacks it.
int32 glyph_of(char c) {
  // Without the cast, a character above 127 could be a negative index where char is signed.
  const int32 glyph = xlat_table[(uint8)c];
  return glyph <= number_of_chars ? glyph : 0;
}

// The pulse's size at an angle: 32..64, 48 at rest.
int32 pulse_size(int32 angle) { return sine(angle) / 2048 + kScaleSteps; }

// One step of a pulse drawn by draw(size); see scale_line.
template <typename Draw>
int32 pulse(int32* angle, int32 finishing, Draw draw) {
  if (!finishing) {
    // Draws before advancing, so a pulse that starts from rest shows the rest size first.
    draw(pulse_size(*angle));
    *angle = (*angle + 32) & (kSineSteps - 1);
    return 0;
  }
  // The sine is zero at angles 0 and 1024, so both are rest positions and the pulse stops at
  // whichever comes next.
  if ((*angle & 1023) == 0) {
    draw(kScaleSteps);
    return 1;
  }
  // Advance by 64, stopping at the rest position rather than passing it (an
  // angle left at an odd multiple of 32 would never land on it).
  const int32 next = *angle + 64;
  *angle = ((next >> 10) != (*angle >> 10) ? next & ~1023 : next) & (kSineSteps - 1);
  // From angle 992 the step would reach 1056; it is cut back to 1024, size 48 is drawn, and the
  // next call returns 1.
  draw(pulse_size(*angle));
  return 0;
}

// Sets the palette at a fade level (0 the palette, 64 black).
void set_faded(const uint8* palette, int32 level) {
  // Each level is worked out from the full palette, so rounding does not build up over the fade.
  uint8 faded[kPaletteBytes];
  fade_pal_256(palette, faded, level);
  set_pal(faded);
}

// Runs a fade as screen passes: level(d) for d = ticks since the start,
// until 63 ticks have passed.
template <typename Level>
void menu_fade(const uint8* palette, Level level) {
  // step() counts ticks while after() sets the palette, so a pass that catches up on several ticks
  // changes the palette once, to the latest level. The dots keep moving throughout.
  int32 ticks = 0;
  menu_passes([&] { return ++ticks >= 63; },
              [&] { set_faded(palette, level(ticks < 63 ? ticks : 63)); });
}

}  // namespace

// ---- Text ----

int32 string_width(const char* text) {
  int32 width = 0;
  for (const char* c = text; *c != 0; c++) {
    const int32 glyph = glyph_of(*c);
    // These advances must equal those of plot_string, or centring and clearing would miss the
    // drawn text.
    width += glyph != 0 ? width_table[glyph - 1] + 2 : kUnknownAdvance;
  }
  return width;
}

void plot_string(int32 x, int32 y, const char* text, int32 centred, int32 size) {
  const int32 width = string_width(text);
  // A centred string 41 wide at x = 160 starts at 160 - 20 = 140.
  int32 pen = centred ? x - width / 2 : x;
  // Size 0 wipes the string as one rectangle. It is a cell wider than the text because the last
  // glyph fills a whole 16-pixel cell, which can reach past its advance.
  if (size <= 0) {
    clear_virt(pen, y, width + kGlyphCell, kGlyphCell);
    return;
  }
  for (const char* c = text; *c != 0; c++) {
    const int32 glyph = glyph_of(*c);
    if (glyph == 0) {
      pen += kUnknownAdvance;
      continue;
    }
    // The cursor glyph blinks: 16 ticks shown, 16 cleared.
    if (glyph == kCursorGlyph && (vrt_counter & 16) != 0)
      draw_menu_char(pen, y, glyph, 0);
    else
      draw_menu_char(pen, y, glyph, size);
    // The pen moves by the glyph's own width, not by its cell, so neighbouring cells may overlap
    // and the later one wins.
    pen += width_table[glyph - 1] + 2;
  }
}

void clear_string(int32 x, int32 y, const char* text, int32 centred) {
  plot_string(x, y, text, centred, 0);
}

// Scales height only; columns are copied one to one. Rows are taken from the bottom of the cell
// upwards, so the text keeps its bottom edge while it pulses.
void plot_menu_char_scaled(int32 x, int32 y, int32 glyph, int32 size) {
  const uint8* source = menu_font + (size_t)(glyph - 1) * kGlyphBytes;
  for (int32 n = 0; n < kGlyphCell; n++) {
    const int32 row = y + kGlyphCell - 1 - n;
    if (row < 0 || row >= kPictureHeight) continue;
    // The font row is found in 16.16 fixed point, with a step of 48 / size. At 48 row n shows font
    // row n; at 32 the step is 1.5, so n = 7 gives row 10 and n = 8 gives 12, past the glyph; at
    // 64, n = 15 gives row 11. Size 0 avoids the division and gives no row at all.
    const int32 glyphRow = size > 0 ? (int32)(((0x300000 / size) * n) >> 16) : -1;
    uint8* line = virtual_screen + row * kPictureWidth;
    for (int32 i = 0; i < kGlyphCell; i++) {
      const int32 column = x + i;
      if (column < 0 || column >= kPictureWidth) continue;
      // Cell rows past the glyph are written as 0, which removes what a larger size left there on
      // the step before.
      line[column] = glyphRow >= 0 && glyphRow < kGlyphRows ? source[glyphRow * kGlyphCell + i] : 0;
    }
  }
}

void draw_menu_char(int32 x, int32 y, int32 glyph, int32 size) {
  if (glyph < 1 || glyph > number_of_chars || menu_font == nullptr) return;
  // Rejects only cells wholly outside the picture; partly visible ones are clipped pixel by pixel
  // in plot_menu_char_scaled.
  if (x <= -kGlyphCell || y <= -kGlyphCell || x >= kPictureWidth || y >= kPictureHeight) return;
  plot_menu_char_scaled(x, y, glyph, size < 0 ? 0 : size > 64 ? 64 : size);
  update_blocks(x, y, kGlyphCell, kGlyphCell);
}

void draw_hs_row(int32 row, int32 size) {
  const int32 y = menu_line_y(row);
  plot_string(105, y, menu_strings[row], 1, size);
  plot_string(220, y, menu_strings_2[row], 1, size);
  plot_string(280, y, menu_strings_3[row], 1, size);
}

void draw_menu_page(int32 size) {
  for (int32 line = 0; line < kMenuLines; line++) {
    if (menu_strings[line][0] != 0)
      plot_string(160, menu_line_y(line), menu_strings[line], 1, size);
  }
}

// With finishing 0 the line pulses on and the result is 0. With finishing set, call it once per
// step until it returns 1; the line is then drawn at rest size. All lines share one angle, so a
// line must come to rest before another takes over the pulse.
int32 scale_line(int32 line, int32 finishing) {
  return pulse(&menu_scale_angle, finishing, [line](int32 size) {
    plot_string(160, menu_line_y(line), menu_strings[line], 1, size);
  });
}

// Has its own angle, so a name row and the return line pulse independently.
int32 scale_line_hs(int32 row, int32 finishing) {
  return pulse(&hs_scale_angle, finishing, [row](int32 size) { draw_hs_row(row, size); });
}

void scale_in() {
  int32 step = 0;
  menu_passes([&] {
    menu_page_drawer(step + 1);
    return ++step >= kScaleSteps;
  });
}

// Sizes run from 47 down to 0, and the last draw at 0 clears the page's text.
void scale_out() {
  int32 step = 0;
  menu_passes([&] {
    menu_page_drawer(kScaleSteps - 1 - step);
    return ++step >= kScaleSteps;
  });
}

// ---- Dots ----

void setup_dots() {
  obj_x = 0;
  obj_y = 0x1000000;
  obj_z = 0;
  z_angle = 0;
  y_angle = 0;
  obj_x_angle = obj_y_angle = obj_z_angle = 512;
  menu_next_shape = 0;
  menu_shape = (int32)(random() % kMenuShapes);
  menu_shape_step = 0;
  // menu_dots gets its own copy because morphing changes the coordinates, while the source shapes
  // must stay intact as start and target.
  memcpy(menu_dots, source_menu_dots + menu_shape * kMenuDots, sizeof(menu_dot) * kMenuDots);
  for (int32 i = 0; i < kMenuDots; i++) menu_dots[i].drawn = 0;
}

// Needs menu_shape and menu_next_shape set first; morph_dots then relies on the table until the
// morph ends.
void build_morph_table() {
  const menu_dot* from = source_menu_dots + menu_shape * kMenuDots;
  const menu_dot* to = source_menu_dots + menu_next_shape * kMenuDots;
  for (int32 i = 0; i < kMenuDots; i++) {
    // Subtracting as unsigned lets extreme coordinates wrap instead of overflowing a signed
    // integer.
    morph_table[3 * i] = (int32)((uint32)to[i].x - (uint32)from[i].x);
    morph_table[3 * i + 1] = (int32)((uint32)to[i].y - (uint32)from[i].y);
    morph_table[3 * i + 2] = (int32)((uint32)to[i].z - (uint32)from[i].z);
  }
}

// Works from the source shape at each step instead of adding to the last position, so rounding
// does not pile up. A difference of 1000 gives 250 at step 32 and the full 1000 at step 128, which
// lands exactly on the target shape.
void morph_dots(int32 step) {
  const menu_dot* from = source_menu_dots + menu_shape * kMenuDots;
  for (int32 i = 0; i < kMenuDots; i++) {
    menu_dots[i].x = (int32)(from[i].x + (int64)morph_table[3 * i] * step / kMorphSteps);
    menu_dots[i].y = (int32)(from[i].y + (int64)morph_table[3 * i + 1] * step / kMorphSteps);
    menu_dots[i].z = (int32)(from[i].z + (int64)morph_table[3 * i + 2] * step / kMorphSteps);
  }
}

void move_menu_dots() {
  if (menu_dots == nullptr) return;
  menu_shape_step++;
  if (menu_shape_step == kMorphStart) {
    // Draws again until the shape differs from the current one, so a morph is visible; this needs
    // at least two shapes.
    do {
      menu_next_shape = (int32)(random() % kMenuShapes);
    } while (menu_next_shape == menu_shape);
    build_morph_table();
  } else if (menu_shape_step > kMorphStart) {
    morph_dots(menu_shape_step - kMorphStart);
    // At step 728 the dots have reached the target, which becomes the start shape of the next
    // cycle.
    if (menu_shape_step == kMorphStart + kMorphSteps) {
      menu_shape = menu_next_shape;
      menu_shape_step = 0;
    }
  }

  // Projection in 64-bit integers: the archive's coordinates are not
  // trusted to keep 32-bit products in range.
  const int64 sz = sine(z_angle) >> 4, cz = sine(z_angle + 512) >> 4;
  const int64 sy = sine(y_angle) >> 4, cy = sine(y_angle + 512) >> 4;
  for (int32 i = 0; i < kMenuDots; i++) {
    menu_dot& dot = menu_dots[i];
    const int64 m = (cz * dot.x - sz * dot.y) >> 11;
    // o grows with the dot's depth; it sets both the divisor of the projection and the colour.
    const int64 o = sy * m + cy * dot.z + obj_z;
    const int64 r = (o + kProjectionBase) >> 9;
    if (r <= 0) {  // behind the viewer: not shown
      // plot_point_menu refuses negative coordinates, so -1 hides the dot.
      dot.screen_x = dot.screen_y = -1;
      continue;
    }
    const int64 sx = (cy * m + obj_x - sy * dot.z) / r + 160;
    const int64 sy2 = (sz * dot.x + cz * dot.y + obj_y) / r + 120;
    const bool inside = sx >= 0 && sx < kPictureWidth && sy2 >= 0 && sy2 < kPictureHeight;
    dot.screen_x = inside ? (int32)sx : -1;
    dot.screen_y = inside ? (int32)sy2 : -1;
    const int64 shade = o >> 23;
    // The colour index falls by one for each 2^23 of depth and stops at 224: a shade of 5 gives
    // 234, and 15 or more gives 224.
    dot.colour = o < 0 ? 0 : 239 - (int32)(shade < 15 ? shade : 15);
  }

  // The position is updated after the projection, so a new offset shows on the next step. Unsigned
  // sums wrap instead of overflowing.
  obj_x = (int32)((uint32)obj_x + (uint32)(sine(obj_x_angle) * 8));
  obj_y = (int32)((uint32)obj_y + (uint32)(sine(obj_y_angle) * 4));
  obj_z = (int32)((uint32)obj_z + (uint32)(sine(obj_z_angle) * 16));
  // The other rotation's sine varies the speed, so the path does not repeat as a plain circle
  // would.
  obj_x_angle = (obj_x_angle + (sine(z_angle) >> 14) + 3) & (kSineSteps - 1);
  obj_y_angle = (obj_y_angle + (sine(z_angle) >> 14) + 2) & (kSineSteps - 1);
  obj_z_angle = (obj_z_angle + (sine(y_angle) >> 14) + 4) & (kSineSteps - 1);
  z_angle = (z_angle + 5) & (kSineSteps - 1);
  y_angle = (y_angle + 2) & (kSineSteps - 1);
}

int32 plot_point_menu(int32 colour, int32 x, int32 y) {
  if (x < 0 || y < 0 || x >= kPictureWidth || y >= kPictureHeight) return 0;
  uint8* pixel = virtual_screen + y * kPictureWidth + x;
  // Dots take only empty pixels, so they pass behind text and picture. The result 0 tells the
  // caller not to erase this pixel later.
  if (*pixel != 0) return 0;
  *pixel = (uint8)colour;
  update_blocks(x, y, 1, 1);
  return 1;
}

void erase_point_menu(int32 x, int32 y) {
  if (x < 0 || y < 0 || x >= kPictureWidth || y >= kPictureHeight) return;
  // Zero is the right value to put back because plot_point_menu only claims pixels that were zero.
  virtual_screen[y * kPictureWidth + x] = 0;
  update_blocks(x, y, 1, 1);
}

void draw_menu_dots() {
  if (menu_dots == nullptr) return;
  for (int32 i = 0; i < kMenuDots; i++) {
    menu_dot& dot = menu_dots[i];
    dot.drawn = plot_point_menu(dot.colour, dot.screen_x, dot.screen_y);
  }
}

// Must run before move_menu_dots, which overwrites the screen positions needed here; menu_passes
// keeps that order.
void erase_menu_dots() {
  if (menu_dots == nullptr) return;
  for (int32 i = 0; i < kMenuDots; i++) {
    menu_dot& dot = menu_dots[i];
    if (dot.drawn) erase_point_menu(dot.screen_x, dot.screen_y);
    dot.drawn = 0;
  }
}

// ---- Fades ----

void fade_in_menu_pal(const uint8* palette) {
  menu_fade(palette, [](int32 d) { return 64 - d; });
  // The fade's last level is 64 - 63 = 1, so the exact palette is set at the end.
  set_pal(palette);
}

void fade_out_menu_pal(const uint8* palette) {
  menu_fade(palette, [](int32 d) { return d; });
}
