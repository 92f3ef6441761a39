/* The program's built-in pictures: letters of a 5 x 7 pixel alphabet, the logo and five cursors drawn in code; the
 * toolbox and quick-button images named among the built-in icons. */
#include "modimages.h"

#include <string.h>

#include "modicons.h"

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

// The font is one wide strip holding the 26 capitals side by side. It is static and shared, so
// callers get a pointer that they must not free.
static int fontPixels[FONT6X8_WIDTH * FONT6X8_HEIGHT];
static rasterDef font = {FONT6X8_WIDTH, FONT6X8_HEIGHT, fontPixels};
static int fontBuilt = 0;

const rasterDef *modelerFont6x8(void) {
  if (fontBuilt) return &font;
  // A value of -1 marks a pixel without ink, while the letters are written as 0, which is black.
  for (int i = 0; i < FONT6X8_WIDTH * FONT6X8_HEIGHT; i++) fontPixels[i] = -1;
  // Letter n occupies columns 6n + 1 to 6n + 5, with column 6n left blank as spacing: C, with n =
  // 2, fills columns 13 to 17. Rows 0 to 6 hold the glyph, and the rows below stay empty.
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
  // The position advances for skipped characters as well, so a space or a digit leaves a gap one
  // letter wide. At scale 2 the letters start 12 pixels apart and each is 10 wide.
  for (; *text; text++, x += 6 * scale) {
    if (*text < 'A' || *text > 'Z') continue;
    const char *const *g = glyphs[*text - 'A'];
    for (int row = 0; row < 7; row++)
      for (int col = 0; col < 5; col++) {
        if (g[row][col] != '#') continue;
        for (int dy = 0; dy < scale; dy++)
          for (int dx = 0; dx < scale; dx++) {
            int px = x + col * scale + dx, py = y + row * scale + dy;
            // Clipping is done for each pixel, so text that runs over an edge of the raster is cut
            // there and cannot write outside the array.
            if (px >= 0 && py >= 0 && px < r->width && py < r->height) r->pixels[py * r->width + px] = ink;
          }
      }
  }
}

/* The toolbox images in index order (the order of the main window's key
   table) and the quick-button images in the bar's order. */
static const char *const toolIcons[BUILTIN_TOOL_IMAGES] = {
    "i_vertex", "i_face",   "i_object", "i_camera", "i_light",    "i_blob",   "i_rotate", "i_extrud",
    "i_polygo", "i_toolbo", "i_vxf_mv", "i_vxn_mv", "i_stickf",   "i_pyrami", "i_patch",  "i_add_pl",
    "i_adpoly", "i_adspli", "i_circle", "i_rect",   "i_anim",     "i_edtpos", "i_keyfrm", "i_play",
    "i_normal", "i_archit", "i_deform", "i_miror",  "i_placut",   "i_polcut", "i_weight", "i_skin",
    "i_fc_new", "i_edge",   "i_morph",  "i_vwtool", "i_proj_plan"};

// An index outside the table gives null instead of an image, so callers can pass an unchecked one
// but must test the result.
const rasterDef *modelerBuiltinToolImage(int index) {
  return index >= 0 && index < BUILTIN_TOOL_IMAGES ? modelerIcon(toolIcons[index]) : NULL;
}

// The entries are matched to quickImageId by position alone, so a new identifier needs its name
// inserted at the same place. A missing name at the end would compile and leave a null entry.
static const char *const quickIcons[quickCount] = {"t_new",   "t_open", "t_save", "t_savep", "t_cut",      "t_copy",
                                                   "t_paste", "t_del",  "t_undo", "t_redo",  "t_material", "t_texture"};

const rasterDef *modelerBuiltinQuickImage(quickImageId id) {
  return id >= 0 && id < quickCount ? modelerIcon(quickIcons[id]) : NULL;
}

static int logoPixels[70 * 20];
static rasterDef logo = {70, 20, logoPixels};
static int logoBuilt = 0;

// The picture is drawn at the first call and reused afterwards. Red stays at 0x30 while green
// loses 2 and blue 4 per row, so the band goes from 0x3060C0 in the top row to 0x303A74 in the
// bottom one, row 19.
const rasterDef *modelerLogo(void) {
  if (logoBuilt) return &logo;
  /* A blue band darkening downwards, the name in white. */
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 70; x++) logoPixels[y * 70 + x] = (0x30 << 16) | ((0x60 - 2 * y) << 8) | (0xC0 - 4 * y);
  // Nine letters at 6 pixels each, starting at x = 8, end at column 60, and the 7 rows starting at
  // y = 6 end at row 12. The name thus fits the 70 x 20 picture without clipping.
  drawText(&logo, "TRELLIANT", 8, 6, 1, 0xFFFFFF);
  logoBuilt = 1;
  return &logo;
}

/* Cursor pictures: '#' black, 'o' white, anything else clear; and the hot
   spots. */
static const char *const cursorArt[cursorCount][16] = {
    {/* view: a cross */
     "......ooo.......", "......o#o.......", "......o#o.......", "......o#o.......", "......o#o.......",
     "......o#o.......", "oooooo...oooooo.", "o######.######o.", "oooooo...oooooo.", "......o#o.......",
     "......o#o.......", "......o#o.......", "......o#o.......", "......o#o.......", "......ooo.......",
     "................"},
    {/* move: four arrows */
     ".......o........", "......o#o.......", ".....o###o......", "......o#o.......", "..o...o#o...o...",
     ".o#ooo.#.ooo#o..", "o##############o", ".o#ooo.#.ooo#o..", "..o...o#o...o...", "......o#o.......",
     ".....o###o......", "......o#o.......", ".......o........", "................", "................",
     "................"},
    {/* rotate: a ring with an arrow head */
     ".....oooooo.....", "...oo######oo...", "..o##oooooo##o..", ".o#oo......oo#o.", ".o#o........o#o.",
     "o#o..........o#o", "o#o..........o#o", "o#o.......oooooo", "o#o........o##o.", ".o#o........oo..",
     ".o#oo...........", "..o##oooooo.....", "...oo######o....", ".....oooooo.....", "................",
     "................"},
    {/* scale: a diagonal double arrow */
     "oooooo..........", "o####o..........", "o##oo...........", "o#o#o...........", "o#oo#o..........",
     "oo..o#o.........", "......o#o.......", ".......o#o......", "........o#o..oo.", ".........o#oo#o.",
     "..........o#o#o.", "...........oo##o", "..........o####o", "..........oooooo", "................",
     "................"},
    {/* default: an arrow */
     "o...............", "oo..............", "o#o.............", "o##o............", "o###o...........",
     "o####o..........", "o#####o.........", "o######o........", "o#######o.......", "o####ooooo......",
     "o#o##o..........", "oo.o##o.........", "o..o##o.........", "....o##o........", "....o##o........",
     ".....oo........."},
};
// Each pair is column then row, in the order of the pictures above: the centre of the cross is at
// (7, 7), while the default arrow points with its tip at (0, 0).
static const int cursorHot[cursorCount][2] = {{7, 7}, {7, 6}, {7, 7}, {7, 7}, {0, 0}};
static cursorDef cursors[cursorCount];
static int cursorsBuilt = 0;

// The first valid request converts all the pictures, and later ones return the stored result. The
// pointer leads into a static array, so a cursor is shared by its users and must not be freed.
cursorDef *modelerBuiltinCursor(modelerCursorId id) {
  if (id < 0 || id >= cursorCount) return NULL;
  if (!cursorsBuilt) {
    for (int c = 0; c < cursorCount; c++) {
      cursorDef *cursor = &cursors[c];
      // The loops below only set bits and never clear any, so both masks have to start at zero.
      memset(cursor, 0, sizeof *cursor);
      for (int row = 0; row < 16; row++)
        for (int col = 0; col < 16; col++) {
          char p = cursorArt[c][row][col];
          // Each row is packed into two bytes with the leftmost pixel in the highest bit. The
          // pixel at row 3, column 10 goes to byte 3 * 2 + 1 = 7 with the bit 0x80 >> 2 = 0x20.
          unsigned char bit = (unsigned char)(0x80 >> (col & 7));
          int at = row * 2 + col / 8;
          // Two masks encode three states: a clear pixel sets the transparency bit, a white one
          // sets the image bit, and a black one leaves both at zero.
          if (p != '#' && p != 'o') cursor->transparency[at] |= bit;
          if (p == 'o') cursor->image[at] |= bit;
        }
      cursor->hotX = cursorHot[c][0];
      cursor->hotY = cursorHot[c][1];
    }
    // The flag is set after the last cursor is finished, so later calls skip the conversion
    // altogether.
    cursorsBuilt = 1;
  }
  return &cursors[id];
}
