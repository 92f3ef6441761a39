/* The plasma generator, the recolouring of a raster through a palette table, the palette strip both palette dialogs
 * show, and the dialogs "Create Plasma" (plasmwin.cpp) and "Color Swap" (applypal.cpp). */
#ifndef PLASMA_H
#define PLASMA_H

#include "palwin.h"
#include "raster.h"

/* A new width x height raster of four drifting cosines looked up in the
   table of 256 colours (the caller's). Null for a size outside
   imgeditSizeAllowed or when memory runs out. Draws from its own
   generator, seeded by fxSeed. The fixed-point tables must be filled. */
rasterDef *makePlasma(int width, int height, const int *table);

/* In place: every pixel becomes the table's colour at its red byte
   (channel 1), green byte (2) or blue byte (any other value). */
void applyPaletteRaster(rasterDef *raster, int channel, const int *table);

/* A new 256 x 30 raster whose column i has the palette's colour i; null
   when memory runs out. */
rasterDef *makePaletteStrip(const paletteObjDef *palette);

/* "Create Plasma": the plasma after "Ok" (the caller's), null after
   "Cancel" or for a size refused with a warning. Sizes of 0 or less
   count as 100. */
rasterDef *plasmaWinEdit(void);

/* "Color Swap": after "Ok" recolours the raster in place; "Cancel", or
   grey weights adding up to 0 (refused with a warning), leave it alone. */
void applyPaletteWin(rasterDef *raster);

#endif
