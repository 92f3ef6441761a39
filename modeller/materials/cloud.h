/* The clouded sky generator (white clouds by random block subdivision over a vertical colour gradient) and its modal
 * dialog "Cloud Parameters". */
#ifndef CLOUD_H
#define CLOUD_H

#include "raster.h"

/* A new width x height raster: clouds over the gradient from the top
   colour (first row) to the bottom colour (0x00RRGGBB), then softened.
   Only the low byte of the base level and of the amplitude counts. Null
   for a size outside imgeditSizeAllowed or when memory runs out. Draws
   from its own generator, seeded by fxSeed. */
rasterDef *makeCloudedSky(int width, int height, int baseLevel, int amplitude, int bottomColor, int topColor);

/* The level map before the subdivision: all base level (low byte)
   framed in 255 (the top quarter of the rows, the bottom quarter less two
   rows, and a quarter of the columns on each side); width x height bytes
   the caller frees with gFree. Null as makeCloudedSky. */
unsigned char *cloudFrameLevels(int width, int height, int baseLevel);

/* The level map makeCloudedSky colours, width x height bytes (255 the sky
   colour, 0 white), before softening; the caller frees it with gFree.
   Null as above. */
unsigned char *makeCloudLevels(int width, int height, int baseLevel, int amplitude);

/* Runs the dialog (built at the first call and kept as left afterwards).
   After "Ok" the new sky, the caller's; null after "Cancel" and for a size
   refused with a warning (0 or less, or above the editor's limit). */
rasterDef *cloudWinOpen(void);
void cloudWinInit(void);
void cloudWinClose(void);

/* The dialog's texts as the callbacks leave them; for tests. */
const char *cloudIntensityText(void);
const char *cloudSmoothText(void);
void cloudSetSliders(int intensity, int smooth);

#endif
