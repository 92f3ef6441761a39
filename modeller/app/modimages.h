/* The program's own built-in pictures: the 6 x 8 letter font, the 37 toolbox images, the 12 quick-button images, the
   logo and the five cursors.

   Every raster returned here is static (built on first use, never freed);
   callers copy what they change. The toolbox and quick-button images are
   built-in icons (modicons.h). Logic thread only. */
#ifndef MODIMAGES_H
#define MODIMAGES_H

#include "canvas.h"
#include "raster.h"

/* The font: one raster of 157 x 8; letter n (0 = a, drawn as a capital)
   in columns 6n .. 6n + 5, the first of them blank, column 156 blank;
   -1 is blank, 0 ink. */
#define FONT6X8_WIDTH 157
#define FONT6X8_HEIGHT 8
const rasterDef *modelerFont6x8(void);

/* Toolbox image i (0 .. 36, the order of the main window's key table),
   32 x 32; null for other indexes. */
#define BUILTIN_TOOL_IMAGES 37
const rasterDef *modelerBuiltinToolImage(int index);

/* Quick-button images, 16 x 16, in the bar's order of buttons. */
typedef enum {
  quickNew,
  quickOpen,
  quickSave,
  quickSaveIncr,
  quickCut,
  quickCopy,
  quickPaste,
  quickDelete,
  quickUndo,
  quickRedo,
  quickMaterial,
  quickTexture,
  quickCount
} quickImageId;
const rasterDef *modelerBuiltinQuickImage(quickImageId id);

/* The logo, 70 x 20. */
const rasterDef *modelerLogo(void);

/* The built-in cursors (static records). */
typedef enum { cursorView, cursorMove, cursorRotate, cursorScale, cursorDefault, cursorCount } modelerCursorId;
cursorDef *modelerBuiltinCursor(modelerCursorId id);

#endif
