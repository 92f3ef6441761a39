/* The raster drawing widget: one raster shown at a whole-number zoom with a pixel grid and scrollbars, drawn into with
 * the mouse by nine tools, with the previous raster and a clipboard raster kept beside it. */
#ifndef DRAW_RST_H
#define DRAW_RST_H

#include "graphobj.h"
#include "raster.h"

/* Tool codes; any other code draws nothing and only reports pixels. */
enum drawRasterTool {
  DRAW_RST_PLOT = 0,
  DRAW_RST_LINE = 1,
  DRAW_RST_RECT = 2,
  DRAW_RST_ELLI = 3,
  DRAW_RST_FILL = 4,
  DRAW_RST_RECT_FILL = 5,
  DRAW_RST_ELLI_FILL = 6,
  DRAW_RST_SELECT = 7,
  DRAW_RST_PASTE = 8
};

/* Rubber bands on the screen, drawn inverted (drawing one twice removes
   it). */
enum drawRasterBand { DRAW_BAND_NONE = 0, DRAW_BAND_LINE, DRAW_BAND_RECT, DRAW_BAND_MOVING_RECT, DRAW_BAND_ELLI };

typedef void (*drawRasterPixelFn)(int column, int row);

/* The widget's data. The widget owns the current, previous and clipboard
   rasters and the cached screen image. */
typedef struct drawRasterDef {
  rasterDef *raster;               /* shown and edited; never null once made */
  int image;                       /* the visible part as last built, 0 for none */
  rasterDef *oldRaster;            /* current before the last change, or null */
  int zoom;                        /* screen pixels per raster pixel, 1 at creation */
  int hPos, vPos;                  /* scroll positions, 0 .. 1000 */
  int band[4];                     /* x0, y0, x1, y1 in window pixels (see drawRasterGetRect) */
  int bandKind;                    /* drawRasterBand on the screen now, DRAW_BAND_NONE for none */
  int startColumn, startRow;       /* the pixel under the press */
  int pressed;                     /* 1 between a press over the image and its release */
  unsigned char rebuild;           /* 1: the cached image must be rebuilt at the next draw */
  int action;                      /* drawRasterTool */
  int color;                       /* 0x00RRGGBB, white at creation */
  rasterDef *clipboard;            /* or null */
  drawRasterPixelFn pixelCallback; /* after every button event over the image; may be null */
  int vGrab, hGrab;                /* a scrollbar holds the pointer until the release */
} drawRasterDef;

/* Where the view lies, worked out alike by drawing and events. */
typedef struct drawRasterViewDef {
  int hasHScroll, hasVScroll;
  int vw, vh; /* the visible rectangle's size */
  int cw, ch; /* whole raster pixels that fit in it */
  int ox, oy; /* the first visible pixel */
  int aw, ah; /* the active area: the image's part of the visible rectangle */
} drawRasterViewDef;

/* A new widget with the template's head (window, rectangle, resize
   flags), of kind grUser; it owns the raster from then on (null gives a
   black 100 x 100 one). Register it with addObject. */
grUserDef *drawRasterMake(const grObjDef *templ, rasterDef *raster, drawRasterPixelFn pixelCallback);
/* Frees the rasters, the cached image, the data and the object; null does
   nothing. The caller removes it from its window first. */
void freeDrawRaster(grUserDef *widget);

/* Makes the raster current and redraws. The same raster (edited in place)
   only redraws; a new one pushes the current to previous and frees the
   former previous. Null does nothing. */
void drawRasterChange(grUserDef *widget, rasterDef *raster);
/* A zoom below 1 counts as 1. A new zoom scrolls to the top-left corner. */
void drawRasterSetZoom(grUserDef *widget, int zoom);
int drawRasterGetZoom(const grUserDef *widget);
/* Borrowed: owned by the widget, valid until the next change. */
rasterDef *drawRasterGetRaster(const grUserDef *widget);
rasterDef *drawRasterGetOldRaster(const grUserDef *widget);
rasterDef *drawRasterGetClipboardRaster(const grUserDef *widget);
void drawRasterSetAction(grUserDef *widget, int action);
int drawRasterGetAction(const grUserDef *widget);
void drawRasterSetColor(grUserDef *widget, int color);
/* Exchanges the current raster and the clipboard; nothing without a
   clipboard. */
void drawRasterSwap(grUserDef *widget);
/* Scroll positions 0 .. 1000 (clamped); the view is redrawn. */
void drawRasterSetScroll(grUserDef *widget, int hPos, int vPos);

void drawRasterView(const grUserDef *widget, drawRasterViewDef *view);
void drawRasterDraw(grObjDef *widget);
int drawRasterEvent(int type, int x, int y, int key, grObjDef *widget);

/* Sets to black the rows and columns 0, step, 2 step, ... of the raster
   (a step below 1 does nothing). */
void addGrid(rasterDef *raster, int step);
/* The pixels a filled rectangle or a selection dragged between two pixels
   covers: from the smaller to the larger, the larger excluded. */
void drawRasterSpan(int a, int b, int *from, int *count);

#endif
