/* The modal "True Type Font" window: a text in a loaded TrueType font turned into 2D shapes or a 3D object, with a
 * preview of its outlines. */
#ifndef TTFWIN_H
#define TTFWIN_H

#include "2dpoly.h"
#include "2dshape.h"
#include "3d.h"
#include "graphobj.h"

/* The preview strip's data. */
typedef struct {
  unsigned char background;    /* colour-cube index; 0 */
  unsigned char lineColor;     /* 210 */
  float scale;                 /* pixels per font unit */
  polygon2dArrayDef *outlines; /* owned; null when empty */
} drawPolyDef;

/* Fills the window's records (every opening). */
void ttfTextWinInit(void);
/* The window started on the text, resolution and scale; after "Ok" with a
   font loaded, the glyph shapes of the typed text (one per glyph) or the
   object of its faces, the caller's; null after "Cancel", without a font,
   or while the window is already open. The font is freed on closing. A
   typed character, a resolution or a font whose outlines would take more
   than a string's may (ttfStringFits) is refused with a message, the text,
   resolution or font kept; so is "Ok" while the shapes or the object could
   not be made (ttfStringShapeBytes, ttfStringFacesFit), the window staying
   open. */
shape2dSetDef *ttfShapeWinOpen(const char *text, int resolution, float scale);
obj3dDef *ttfTextWinOpen(const char *text, int resolution, float scale);
/* Loads the font at the path into the open window (what "Load..." does
   after the file selector); 1 when loaded, 0 (message shown, the previous
   font kept) when it cannot be read or the text's outlines in it would not
   fit. */
int ttfTextWinLoadFont(const char *path);

void drawPolyDraw(grObjDef *widget);
int drawPolyEvent(int type, int x, int y, int key, grObjDef *widget);

/* The scale a typed text gives: its number when finite and above 0, else
   the old scale. */
float ttfWinTypedScale(const char *text, float old);

#endif
