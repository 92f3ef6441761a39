/* The modal image editor "Draw Images": menus, ten drawing tools, status fields and a colour area around the raster
 * drawing widget, with the filter, effect and transform commands; and the raster operations those commands are made of.
 */
#ifndef IMGEDIT_H
#define IMGEDIT_H

#include "raster.h"

/* The largest raster a command or dialog makes: larger sizes are refused
   with a warning and change nothing. */
#define IMGEDIT_MAX_PIXELS (64LL * 1024 * 1024)

/* Opens the editor on the raster, which the editor owns from then on and
   frees (null: a black 100 x 100 raster), and runs it until "Exit".
   Returns a new copy of the raster shown at the end, the caller's (null
   only when memory runs out). While the editor is already open it opens
   nothing and hands the raster straight back. */
rasterDef *imgeditWinOpen(rasterDef *raster);

/* While the editor is open: makes the raster (which the editor then owns)
   the shown one, empties the file path and shows its size. Does nothing
   (and frees the raster) when the editor is closed. */
void changeRaster(rasterDef *raster);
/* The colour the tools draw with (0x00RRGGBB), shown in the colour
   button. */
void imgeditSetCurrentColor(int color);
int imgeditIsOpen(void);

/* The filter menu's named kernels, in menu order, as the commands use
   them. */
typedef struct imgeditKernelDef {
  const char *entry; /* the menu text */
  const int *kernel; /* weights row by row, then the divisor */
  int size;          /* 3 or 5 */
} imgeditKernelDef;
extern const imgeditKernelDef imgeditKernels[];
extern const int imgeditNbKernels;

/* Whether a raster of width x height may be made: 1 to IMGEDIT_MAX_PIXELS
   pixels. */
int imgeditSizeAllowed(long long width, long long height);
/* The same, refusing with a warning box a size that is not allowed. */
int imgeditSizeAccepted(long long width, long long height);
/* A dialog text as an integer by the atoi rules, clamped to the int range
   instead of overflowing. */
int imgeditTextToInt(const char *text);
/* The user kernel of size x size weights (row by row, each limited to
   -9999..9999) with their sum as divisor, 1 when they sum to 0; a new
   raster. */
rasterDef *imgeditUserFilter(const rasterDef *raster, int size, const int *weights);
/* Mirrored left to right; a new raster. */
rasterDef *horizontalSwapRaster(const rasterDef *raster);
/* A black raster of the larger of each size with the raster at one of
   nine positions (0 top-left, 4 centre, 8 bottom-right, row by row);
   null when too large or the position is outside 0..8. */
rasterDef *imgeditEnlargeRaster(const rasterDef *raster, int width, int height, int position);
/* The size rotateRaster gives for the angle, within a pixel. */
void imgeditRotatedSize(int width, int height, int degrees, long long *outWidth, long long *outHeight);

#endif
