/* The image editor's modal windows "profil Edit" (the profile curve of the deformations, in a spline profile editor
 * with three preset curves) and "Enlarge" (a larger size and where the old image goes). */
#ifndef DEFORWIN_H
#define DEFORWIN_H

#include "intpoly.h"

/* Runs "profil Edit" (built at the first call; the curve stays as left,
   and every opening starts in move mode). Always stores a new polygon of
   the profile in *profile (the caller frees it with freePolygon); returns
   1 after "Ok", 0 after "Cancel". */
int profilWinOpen(polygonDef **profile);
/* The three presets (0 arch, 1 falling, 2 rising) applied to the window's
   editor, and its curve; for tests. */
void profilWinPreset(int preset);
polygonDef *profilWinPolygon(void);

/* Runs "Enlarge" with the two values in its fields; afterwards each
   field's value replaces its variable when greater than 0. Returns the
   chosen position 0 .. 8 (row by row, 4 the centre) after "Ok", -1 after
   "Cancel". */
int openPosWindow(int *width, int *height);

#endif
