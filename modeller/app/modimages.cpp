/* The program's built-in pictures, drawn in code: letters of a 5 x 7 pixel alphabet, toolbox tiles labelled with two letters, quick-button tiles with one, the logo and five cursors. */
#include "modimages.h"

#include <string.h>

/* The alphabet, 7 rows of 5 columns per letter ('#' ink). */
static const char *const glyphs[26][7] = {
    {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"},
    {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "},
    {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "},
    {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "},
    {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"},
    {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "},
    {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"},
    {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"},
    {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
    {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "},
    {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"},
    {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"},
    {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"},
    {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"},
    {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "},
    {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "},
    {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"},
    {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"},
    {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "},
    {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "},
    {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "},
    {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "},
    {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "},
    {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"},
    {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "},
    {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"},
};

static int fontPixels[FONT6X8_WIDTH * FONT6X8_HEIGHT];
static rasterDef font = {FONT6X8_WIDTH, FONT6X8_HEIGHT, fontPixels};
static int fontBuilt = 0;

const rasterDef *modelerFont6x8(void) {
  if (fontBuilt) return &font;
  for (int i = 0; i < FONT6X8_WIDTH * FONT6X8_HEIGHT; i++) fontPixels[i] = -1;
  for (int n = 0; n < 26; n++)
    for (int row = 0; row < 7; row++)
      for (int col = 0; col < 5; col++)
        if (glyphs[n][row][col] == '#') fontPixels[row * FONT6X8_WIDTH + 6 * n + 1 + col] = 0;
  fontBuilt = 1;
  return &font;
}

/* Letters of text (capitals) drawn in ink at (x, y), each glyph pixel a
   scale x scale block, letters scale x 6 apart. */
static void drawText(rasterDef *r, const char *text, int x, int y, int scale, int ink) {
  for (; *text; text++, x += 6 * scale) {
    if (*text < 'A' || *text > 'Z') continue;
    const char *const *g = glyphs[*text - 'A'];
    for (int row = 0; row < 7; row++)
      for (int col = 0; col < 5; col++) {
        if (g[row][col] != '#') continue;
        for (int dy = 0; dy < scale; dy++)
          for (int dx = 0; dx < scale; dx++) {
            int px = x + col * scale + dx, py = y + row * scale + dy;
            if (px >= 0 && py >= 0 && px < r->width && py < r->height) r->pixels[py * r->width + px] = ink;
          }
      }
  }
}

/* A tile: background with a lighter top-left and a darker bottom-right
   edge, the label centred. */
static void drawTile(rasterDef *r, int background, const char *label, int scale) {
  int w = r->width, h = r->height;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int c = background;
      if (x == 0 || y == 0) c = 0xFFFFFF;
      else if (x == w - 1 || y == h - 1) c = 0x404040;
      r->pixels[y * w + x] = c;
    }
  int n = (int)strlen(label);
  int tw = n * 6 * scale - scale, th = 7 * scale;
  drawText(r, label, (w - tw) / 2, (h - th) / 2, scale, 0x101010);
}

/* Labels of the toolbox images in index order, and their tile colours. */
static const char *const toolLabels[BUILTIN_TOOL_IMAGES] = {
    "VX", "FC", "OB", "CA", "LI", "BL", "RO", "EX", "PO", "TB", "SF", "SN", "ST",
    "PY", "PA", "AP", "AD", "AS", "CI", "RE", "AN", "EP", "KF", "PL", "NO", "AR",
    "DF", "MI", "PC", "CU", "WE", "SK", "NF", "ED", "MO", "VW", "PJ"};
static const int tileColors[6] = {0xB0D0F0, 0xB0F0C0, 0xF0E0A0, 0xF0B8B8, 0xD8C0F0, 0xC0E8E8};

static int toolPixels[BUILTIN_TOOL_IMAGES][32 * 32];
static rasterDef toolRasters[BUILTIN_TOOL_IMAGES];

const rasterDef *modelerBuiltinToolImage(int index) {
  if (index < 0 || index >= BUILTIN_TOOL_IMAGES) return NULL;
  rasterDef *r = &toolRasters[index];
  if (!r->pixels) {
    r->width = r->height = 32;
    r->pixels = toolPixels[index];
    drawTile(r, tileColors[index % 6], toolLabels[index], 2);
  }
  return r;
}

static const char *const quickLabels[quickCount] = {"N", "O", "S", "I", "X", "C",
                                                    "V", "D", "U", "R", "M", "T"};
static int quickPixels[quickCount][16 * 16];
static rasterDef quickRasters[quickCount];

const rasterDef *modelerBuiltinQuickImage(quickImageId id) {
  if (id < 0 || id >= quickCount) return NULL;
  rasterDef *r = &quickRasters[id];
  if (!r->pixels) {
    r->width = r->height = 16;
    r->pixels = quickPixels[id];
    drawTile(r, 0xE0E0E0, quickLabels[id], 1);
  }
  return r;
}

static int logoPixels[70 * 20];
static rasterDef logo = {70, 20, logoPixels};
static int logoBuilt = 0;

const rasterDef *modelerLogo(void) {
  if (logoBuilt) return &logo;
  /* A blue band darkening downwards, the name in white. */
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 70; x++) logoPixels[y * 70 + x] = (0x30 << 16) | ((0x60 - 2 * y) << 8) | (0xC0 - 4 * y);
  drawText(&logo, "TRELLIANT", 8, 6, 1, 0xFFFFFF);
  logoBuilt = 1;
  return &logo;
}

/* Cursor pictures: '#' black, 'o' white, anything else clear; and the hot
   spots. */
static const char *const cursorArt[cursorCount][16] = {
    {/* view: a cross */
     "......ooo.......", "......o#o.......", "......o#o.......", "......o#o.......",
     "......o#o.......", "......o#o.......", "oooooo...oooooo.", "o######.######o.",
     "oooooo...oooooo.", "......o#o.......", "......o#o.......", "......o#o.......",
     "......o#o.......", "......o#o.......", "......ooo.......", "................"},
    {/* move: four arrows */
     ".......o........", "......o#o.......", ".....o###o......", "......o#o.......",
     "..o...o#o...o...", ".o#ooo.#.ooo#o..", "o##############o", ".o#ooo.#.ooo#o..",
     "..o...o#o...o...", "......o#o.......", ".....o###o......", "......o#o.......",
     ".......o........", "................", "................", "................"},
    {/* rotate: a ring with an arrow head */
     ".....oooooo.....", "...oo######oo...", "..o##oooooo##o..", ".o#oo......oo#o.",
     ".o#o........o#o.", "o#o..........o#o", "o#o..........o#o", "o#o.......oooooo",
     "o#o........o##o.", ".o#o........oo..", ".o#oo...........", "..o##oooooo.....",
     "...oo######o....", ".....oooooo.....", "................", "................"},
    {/* scale: a diagonal double arrow */
     "oooooo..........", "o####o..........", "o##oo...........", "o#o#o...........",
     "o#oo#o..........", "oo..o#o.........", "......o#o.......", ".......o#o......",
     "........o#o..oo.", ".........o#oo#o.", "..........o#o#o.", "...........oo##o",
     "..........o####o", "..........oooooo", "................", "................"},
    {/* default: an arrow */
     "o...............", "oo..............", "o#o.............", "o##o............",
     "o###o...........", "o####o..........", "o#####o.........", "o######o........",
     "o#######o.......", "o####ooooo......", "o#o##o..........", "oo.o##o.........",
     "o..o##o.........", "....o##o........", "....o##o........", ".....oo........."},
};
static const int cursorHot[cursorCount][2] = {{7, 7}, {7, 6}, {7, 7}, {7, 7}, {0, 0}};
static cursorDef cursors[cursorCount];
static int cursorsBuilt = 0;

cursorDef *modelerBuiltinCursor(modelerCursorId id) {
  if (id < 0 || id >= cursorCount) return NULL;
  if (!cursorsBuilt) {
    for (int c = 0; c < cursorCount; c++) {
      cursorDef *cursor = &cursors[c];
      memset(cursor, 0, sizeof *cursor);
      for (int row = 0; row < 16; row++)
        for (int col = 0; col < 16; col++) {
          char p = cursorArt[c][row][col];
          unsigned char bit = (unsigned char)(0x80 >> (col & 7));
          int at = row * 2 + col / 8;
          if (p != '#' && p != 'o') cursor->transparency[at] |= bit;
          if (p == 'o') cursor->image[at] |= bit;
        }
      cursor->hotX = cursorHot[c][0];
      cursor->hotY = cursorHot[c][1];
    }
    cursorsBuilt = 1;
  }
  return &cursors[id];
}
