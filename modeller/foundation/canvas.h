/* Canvases: 8-bit images of colour-cube indices with a table of row starts,
   drawn by the renderer's 8-bit modes and shown in the 3D views; high-colour
   canvases (16-bit RGB565 pixels); and the 16 x 16 cursor block made from a
   small raster. Positions handed to the pastes may lie partly or wholly
   outside the destination: only the overlap is copied. */
#ifndef CANVAS_H
#define CANVAS_H

#include "raster.h"

typedef struct {
  int width;
  int height;
  int size;              /* width x height */
  int transparent;       /* when set, index 255 is not pasted by addCanvas */
  unsigned char **lines; /* row r starts at pixels + r x width */
  unsigned char *pixels;
} canvasDef;

/* A new canvas whose pixels are not cleared; null for a negative size or
   one too large for the allocator. */
canvasDef *newDebugCanvas(int width, int height, const char *file, int line);
#define newCanvas(w, h) newDebugCanvas((w), (h), __FILE__, __LINE__)
void freeCanvas(canvasDef *canvas);

/* Indices 216 to 255 give -1; -1 gives 255. */
rasterDef *canvasToRaster(const canvasDef *canvas);
canvasDef *rasterToCanvas(const rasterDef *raster);

/* Copies the source's rectangle at (x, y) into the destination's top-left
   corner; returns the rows copied. */
int subCanvas(const canvasDef *source, canvasDef *dest, int x, int y);
/* Paste the whole source at (x, y); return the rows copied. */
int quickAddCanvas(canvasDef *dest, const canvasDef *source, int x, int y);
int transpAddCanvas(canvasDef *dest, const canvasDef *source, int x, int y);
int addCanvas(canvasDef *dest, const canvasDef *source, int x, int y);
void plotCanvas(canvasDef *canvas, int x, int y, int index);

/* High-colour canvases: mode 1 is RGB565 (red in the top 5 bits). A raster
   pixel -1 becomes HIGH_COLOR_NONE and comes back as -1; the one real
   colour that would encode to that value takes the neighbouring green. */
#define HIGH_COLOR_NONE 0xF81F
typedef struct {
  int width;
  int height;
  int size;
  int mode;
  unsigned short **lines;
  unsigned short *pixels;
} highColorCvsDef;

extern int highColorMode;

highColorCvsDef *newHighColorCvs(int width, int height);
void freeHighColorCvs(highColorCvsDef *canvas);
highColorCvsDef *dupHighColorCvs(const highColorCvsDef *canvas);
rasterDef *highColorCvsToRaster(const highColorCvsDef *canvas);
highColorCvsDef *rasterToHighColorCvs(const rasterDef *raster);

/* The cursor block: 16 rows of 2 bytes each plane, bit 7 of the first byte
   of a row being column 0. A transparency bit of 1 leaves the pixel clear. */
typedef struct {
  unsigned char transparency[32];
  unsigned char image[32];
  int hotX;
  int hotY;
} cursorDef;

/* Black and white pixels of the top-left 16 x 16 are drawn (white ones set
   the image bit); every other colour, and anything beyond the raster, is
   transparent. Hot spot (7, 7). Released with gFree. */
cursorDef *rasterToCursor(const rasterDef *raster);

#endif
