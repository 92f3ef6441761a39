// vrellix_font OUT: renders the menu font's glyphs, in the order of the
// game's own character table, with the suite's bold face and writes them
// for mkvrlx.py: one width byte per glyph, then per glyph 12 rows of 16
// bytes (bottom row first), 1 where the glyph has ink.
#include <Bitmap.h>
#include <Font.h>
#include <Painter.h>
#include <SafeSave.h>

#include <stdio.h>
#include <string.h>

#include <vector>

#include "Menus.h"

namespace {

const int kColumns = 16, kRows = 12;
// The baseline, in rows from the top: room for descenders below it.
const float kBaseline = 9;
const float kSize = 11;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: vrellix_font OUT\n");
    return 2;
  }
  std::vector<char> characters(kMenuFontGlyphs + 1, 0);
  for (int c = 1; c < 256; c++)
    if (xlat_table[c] >= 1 && xlat_table[c] <= kMenuFontGlyphs) characters[xlat_table[c]] = (char)c;
  BFont font("DejaVu Sans", "Bold", kSize);
  BBitmap cell(BRect(0, 0, kColumns - 1, kRows - 1), B_RGB32);
  std::vector<unsigned char> widths, masks;
  for (int glyph = 1; glyph <= kMenuFontGlyphs; glyph++) {
    const char text[2] = {characters[glyph], 0};
    if (text[0] == 0) {
      fprintf(stderr, "vrellix_font: glyph %d has no character\n", glyph);
      return 1;
    }
    memset(cell.Bits(), 0, cell.BitsLength());
    Painter painter;
    if (!painter.SetTarget(&cell)) return 1;
    painter.SetHighColor(make_color(255, 255, 255, 255));
    painter.SetDrawingMode(B_OP_OVER);
    painter.DrawString(text, 1, BPoint(1, kBaseline), font);
    int width = (int)(font.StringWidth(text) + 2.5f);
    if (width > kColumns) width = kColumns;
    widths.push_back((unsigned char)width);
    for (int row = kRows - 1; row >= 0; row--) {
      const uint8* line = (const uint8*)cell.Bits() + row * cell.BytesPerRow();
      for (int x = 0; x < kColumns; x++) masks.push_back(line[4 * x + 1] >= 128 ? 1 : 0);
    }
  }
  // Whole or not at all: a refused write leaves no half font behind.
  std::vector<unsigned char> data(widths);
  data.insert(data.end(), masks.begin(), masks.end());
  if (safe_save_file(argv[1], data.data(), data.size()) != B_OK) {
    fprintf(stderr, "vrellix_font: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
