/* The raster drawing widget: view geometry, the cached screen image, scrollbars, rubber bands and the nine drawing
 * tools. */
#include "draw_rst.h"

#include <stdlib.h>
#include <string.h>

#include "color.h"
#include "grframe.h"
#include "grscroll.h"
#include "rasterdraw.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* The window grey the widget's rectangle is cleared with. */
#define DRAW_RST_BACKGROUND 172
/* The colour-cube index rubber bands are inverted with. */
#define DRAW_RST_BAND_COLOR 5
/* Scrollbars: 15 pixels thick, 3 from the widget's edges, 21 taken off
   the other axis. */
#define DRAW_RST_GUTTER 21

static drawRasterDef *dataOf(const grUserDef *widget) { return (drawRasterDef *)widget->data; }

/* ---- Geometry ---- */

void drawRasterView(const grUserDef *widget, drawRasterViewDef *v) {
  const drawRasterDef *d = dataOf(widget);
  int z = d->zoom, rw = d->raster->width, rh = d->raster->height;
  int w = widget->width, h = widget->height;
  // The product is taken in long long because a wide raster at a high zoom can pass the int range.
  // An image that fills the widget exactly already gets its scrollbar.
  v->hasHScroll = (long long)rw * z >= w;
  v->hasVScroll = (long long)rh * z >= h;
  // Each bar takes its gutter from the other axis: the horizontal one shortens the view and the
  // vertical one narrows it.
  v->vh = v->hasHScroll ? h - DRAW_RST_GUTTER : h;
  v->vw = v->hasVScroll ? w - DRAW_RST_GUTTER : w;
  // A widget thinner than the gutter would otherwise get a negative view size.
  if (v->vw < 0) v->vw = 0;
  if (v->vh < 0) v->vh = 0;
  // Counts only cells that fit whole: a view 659 wide at zoom 6 holds 109 columns, with 5 screen
  // pixels left over.
  v->cw = v->vw / z;
  v->ch = v->vh / z;
  // A position of 0 to 1000 maps onto the hidden columns. With 4096 columns and 659 visible, 500
  // gives 3437 * 500 / 1000 = 1718, and 1000 gives 3437, which brings the last column to the
  // view's edge.
  v->ox = v->hasHScroll && rw > v->cw ? (int)((long long)(rw - v->cw) * d->hPos / 1000) : 0;
  v->oy = v->hasVScroll && rh > v->ch ? (int)((long long)(rh - v->ch) * d->vPos / 1000) : 0;
  // aw and ah are the screen area treated as image, the smaller of the enlarged raster and the
  // view: 100 columns at zoom 6 in a view of 680 give 600. Events are tested and tools clipped
  // against them.
  long long iw = (long long)rw * z, ih = (long long)rh * z;
  v->aw = iw < v->vw ? (int)iw : v->vw;
  v->ah = ih < v->vh ? (int)ih : v->vh;
}

/* The two scrollbars as they lie now; one that does not exist has no
   size, so nothing hits it. */
static void fillScrollPair(grUserDef *widget, const drawRasterViewDef *v, scrollPairDef *pair) {
  drawRasterDef *d = dataOf(widget);
  memset(pair, 0, sizeof *pair);
  pair->horizontal = scrollDef();
  pair->vertical = scrollDef();
  placeObject(&pair->horizontal, widget->owner, grHScroll, widget->x + 3, widget->y + widget->height - 18,
              v->hasHScroll ? widget->width - DRAW_RST_GUTTER : 0, v->hasHScroll ? 15 : 0);
  placeObject(&pair->vertical, widget->owner, grVScroll, widget->x + widget->width - 18, widget->y + 3,
              v->hasVScroll ? 15 : 0, v->hasVScroll ? widget->height - DRAW_RST_GUTTER : 0);
  pair->horizontal.parent = pair->vertical.parent = widget->parent;
  pair->horizontal.value = d->hPos;
  pair->vertical.value = d->vPos;
  pair->horizontal.callback = pair->vertical.callback = emptyCallback;
  // The pair lives only for one draw or one event. These pointers lead into the widget's own
  // record, so grabs and positions last beyond it.
  pair->vGrab = &d->vGrab;
  pair->hGrab = &d->hGrab;
  pair->vValue = &d->vPos;
  pair->hValue = &d->hPos;
}

// Turns two ends into a start and a length that leaves out the greater end: 5 and 2 give from 2
// and count 3, that is 2, 3 and 4. Equal ends give a count of 0.
void drawRasterSpan(int a, int b, int *from, int *count) {
  *from = a < b ? a : b;
  *count = abs(a - b);
}

/* ---- Records ---- */

grUserDef *drawRasterMake(const grObjDef *templ, rasterDef *raster, drawRasterPixelFn pixelCallback) {
  // The template gives the widget its place and owner; type and handlers are then set here
  // whatever the template holds. The widget owns the raster from now on and frees it in
  // freeDrawRaster.
  grUserDef *widget = (grUserDef *)gMalloc(sizeof(grUserDef));
  *widget = grUserDef();
  *(grObjDef *)widget = *templ;
  widget->type = grUser;
  widget->drawFn = drawRasterDraw;
  widget->eventFn = drawRasterEvent;
  drawRasterDef *d = (drawRasterDef *)gMalloc(sizeof(drawRasterDef));
  // Zero is a valid start for the rest: no cached image, old raster or clipboard, no gesture, and
  // both scroll positions at the beginning.
  memset(d, 0, sizeof *d);
  d->raster = raster ? raster : newRaster(100, 100, 0);
  d->zoom = 1;
  d->rebuild = 1;
  d->action = DRAW_RST_PLOT;
  d->color = 0x00FFFFFF;
  d->pixelCallback = pixelCallback;
  widget->data = d;
  return widget;
}

// An image number of 0 means that none is cached, and drawRasterDraw builds a new one when it
// finds that.
static void dropImage(drawRasterDef *d) {
  if (d->image) freeImage(d->image);
  d->image = 0;
}

// Frees the shown raster, the previous one and the clipboard along with the widget, so pointers
// obtained from the getters end here.
void freeDrawRaster(grUserDef *widget) {
  if (!widget) return;
  drawRasterDef *d = dataOf(widget);
  if (d) {
    if (d->raster) freeRaster(d->raster);
    if (d->oldRaster) freeRaster(d->oldRaster);
    if (d->clipboard) freeRaster(d->clipboard);
    dropImage(d);
    gFree(d);
  }
  gFree(widget);
}

static int isShown(const grUserDef *widget) { return widget->owner && widget->owner->isOpen; }

/* Clears the rectangle to the window grey and draws the view anew. */
static void clearAndRedraw(grUserDef *widget) {
  drawRasterDef *d = dataOf(widget);
  // Clearing wipes a band from the screen. Its state must go as well, because inverting it again
  // would draw it instead of removing it.
  d->rebuild = 1;
  d->bandKind = DRAW_BAND_NONE;
  d->pressed = 0;
  if (!isShown(widget) || !grDrawBegin(widget)) return;
  setColor(DRAW_RST_BACKGROUND);
  putRectangle(widget->x, widget->y, widget->x + widget->width, widget->y + widget->height);
  // The bracket is closed first because drawRasterDraw opens its own.
  grDrawEnd(widget);
  drawRasterDraw(widget);
}

// The flag is set even when the widget is hidden, so the next draw does not show an outdated
// image.
static void redraw(grUserDef *widget) {
  dataOf(widget)->rebuild = 1;
  if (isShown(widget)) drawRasterDraw(widget);
}

// Takes ownership of the raster and keeps the replaced one as the single previous version. A null
// raster is ignored.
void drawRasterChange(grUserDef *widget, rasterDef *raster) {
  drawRasterDef *d = dataOf(widget);
  if (!raster) return;
  // Passing the raster already shown means that it was edited in place: nothing is freed or
  // exchanged, and only the view is rebuilt.
  if (raster != d->raster) {
    // The previous raster is freed unless it is the one coming back: with A shown and B kept,
    // passing B shows B and keeps A, so the same call steps back and forth.
    if (d->oldRaster && d->oldRaster != raster) freeRaster(d->oldRaster);
    d->oldRaster = d->raster;
    d->raster = raster;
  }
  clearAndRedraw(widget);
}

void drawRasterSetZoom(grUserDef *widget, int zoom) {
  drawRasterDef *d = dataOf(widget);
  // The view divides by the zoom, so it must never fall below 1.
  if (zoom < 1) zoom = 1;
  if (zoom == d->zoom) return;
  d->zoom = zoom;
  d->hPos = d->vPos = 0;
  clearAndRedraw(widget);
}

int drawRasterGetZoom(const grUserDef *widget) { return dataOf(widget)->zoom; }
rasterDef *drawRasterGetRaster(const grUserDef *widget) { return dataOf(widget)->raster; }
rasterDef *drawRasterGetOldRaster(const grUserDef *widget) { return dataOf(widget)->oldRaster; }
rasterDef *drawRasterGetClipboardRaster(const grUserDef *widget) { return dataOf(widget)->clipboard; }
void drawRasterSetAction(grUserDef *widget, int action) { dataOf(widget)->action = action; }
int drawRasterGetAction(const grUserDef *widget) { return dataOf(widget)->action; }
void drawRasterSetColor(grUserDef *widget, int color) { dataOf(widget)->color = color; }

void drawRasterSwap(grUserDef *widget) {
  drawRasterDef *d = dataOf(widget);
  /* A clipboard without pixels would leave nothing to edit. */
  if (!d->clipboard || d->clipboard->width <= 0 || d->clipboard->height <= 0) return;
  // The two rasters change places and nothing is copied or freed, so a second swap restores the
  // picture. The previous raster kept by drawRasterChange is not involved.
  rasterDef *shown = d->raster;
  d->raster = d->clipboard;
  d->clipboard = shown;
  d->hPos = d->vPos = 0;
  clearAndRedraw(widget);
}

void drawRasterSetScroll(grUserDef *widget, int hPos, int vPos) {
  drawRasterDef *d = dataOf(widget);
  // Positions are thousandths of the scrollable range; beyond 1000 the view would start past the
  // last full page of the raster.
  d->hPos = hPos < 0 ? 0 : hPos > 1000 ? 1000 : hPos;
  d->vPos = vPos < 0 ? 0 : vPos > 1000 ? 1000 : vPos;
  redraw(widget);
}

// Blackens the first row and first column of each step x step cell. A step of 1 would blacken the
// whole raster, which is why buildImage adds the grid only above zoom 1.
void addGrid(rasterDef *raster, int step) {
  if (!raster || step < 1) return;
  for (int y = 0; y < raster->height; y++) {
    int *row = raster->pixels + (size_t)y * raster->width;
    if (y % step == 0) {
      memset(row, 0, (size_t)raster->width * sizeof(int));
      continue;
    }
    for (int x = 0; x < raster->width; x += step) row[x] = 0;
  }
}

/* ---- Drawing ---- */

/* The screen image of the visible part: cut out, enlarged with its grid
   at a zoom above 1. 0 when nothing is visible. */
static int buildImage(const drawRasterDef *d, const drawRasterViewDef *v) {
  int w = d->raster->width - v->ox, h = d->raster->height - v->oy;
  // Limits the cut to whole cells that are really there: the raster may end before the view does.
  if (w > v->cw) w = v->cw;
  if (h > v->ch) h = v->ch;
  if (w <= 0 || h <= 0) return 0;
  // Cutting before enlarging keeps the work proportional to the view and not to the size of the
  // raster.
  rasterDef *cut = subRaster(d->raster, v->ox, v->oy, w, h);
  if (!cut) return 0;
  int image = 0;
  if (d->zoom == 1) {
    image = rasterToImageQuick(cut);
  } else {
    rasterDef *big = magnifyRaster(cut, d->zoom);
    if (big) {
      addGrid(big, d->zoom);
      image = rasterToImageQuick(big);
      freeRaster(big);
    }
  }
  freeRaster(cut);
  return image;
}

void drawRasterDraw(grObjDef *object) {
  grUserDef *widget = (grUserDef *)object;
  drawRasterDef *d = dataOf(widget);
  if (!grDrawBegin(object)) return;
  drawRasterViewDef v;
  drawRasterView(widget, &v);
  scrollPairDef pair;
  fillScrollPair(widget, &v, &pair);
  if (v.hasHScroll) scrollDraw(&pair.horizontal);
  if (v.hasVScroll) scrollDraw(&pair.vertical);
  if (v.vw > 0 && v.vh > 0) {
    setClipRectangle(object->x, object->y, object->x + v.vw - 1, object->y + v.vh - 1);
    // The image is rebuilt only when flagged or absent; other redraws just put the cached one
    // back. Code that changes the raster must therefore set rebuild or write into the image as
    // plotTool does.
    if (d->rebuild || !d->image) {
      dropImage(d);
      d->image = buildImage(d, &v);
      d->rebuild = 0;
    }
    if (d->image) putImage(d->image, object->x, object->y);
    setClipRectangle(0, 0, 0, 0);
  }
  grDrawEnd(object);
}

/* ---- Rubber bands ---- */

/* An outline through the four corners, each pixel inverted once. */
static void xorRect(int x0, int y0, int x1, int y1) {
  // The corners are sorted first because the side lines below run from y0 + 1 to y1 - 1 and need
  // y0 on top.
  if (x0 > x1) {
    int t = x0;
    x0 = x1;
    x1 = t;
  }
  if (y0 > y1) {
    int t = y0;
    y0 = y1;
    y1 = t;
  }
  xorLine(x0, y0, x1, y0);
  // A band one row high would otherwise be inverted twice and vanish; the test on x1 does the same
  // for one column.
  if (y1 != y0) xorLine(x0, y1, x1, y1);
  if (y1 - y0 > 1) {
    // The corners belong to the horizontal lines already, so the sides begin and end one pixel
    // further in.
    xorLine(x0, y0 + 1, x0, y1 - 1);
    if (x1 != x0) xorLine(x1, y0 + 1, x1, y1 - 1);
  }
}

/* Inverts the band now stored: shows it, or removes it when shown. */
static void xorBand(const drawRasterDef *d) {
  // The four numbers depend on the kind: two end points for a line or rectangle, corner and size
  // for the moving rectangle, and for the ellipse its centre and a point whose distances give the
  // radii.
  const int *b = d->band;
  setColor(DRAW_RST_BAND_COLOR);
  switch (d->bandKind) {
    case DRAW_BAND_LINE: xorLine(b[0], b[1], b[2], b[3]); break;
    case DRAW_BAND_RECT: xorRect(b[0], b[1], b[2], b[3]); break;
    case DRAW_BAND_MOVING_RECT:
      if (b[2] > 0 && b[3] > 0) xorRect(b[0], b[1], b[0] + b[2] - 1, b[1] + b[3] - 1);
      break;
    case DRAW_BAND_ELLI: xorArcEllipse(b[0], b[1], abs(b[0] - b[2]), abs(b[1] - b[3]), 0, 360); break;
    default: break;
  }
}

/* The band of one gesture: the press starts it at the point, a drag
   moves its free corner (or the whole moving rectangle), the release
   removes it and returns 1 (the commit). */
static int trackBand(drawRasterDef *d, int kind, int type, int x, int y) {
  if (type == grEvButtonDown) {
    d->bandKind = kind;
    d->band[0] = x;
    d->band[1] = y;
    // The moving rectangle holds its size in these two, set by pasteTool just before the press is
    // handed on.
    if (kind != DRAW_BAND_MOVING_RECT) {
      d->band[2] = x;
      d->band[3] = y;
    }
    xorBand(d);
    return 0;
  }
  // The old band has to be inverted with its old coordinates, so this comes before they are
  // overwritten. With no band of this kind shown there is nothing to remove.
  if (d->bandKind == kind) xorBand(d);
  if (kind == DRAW_BAND_MOVING_RECT) {
    d->band[0] = x;
    d->band[1] = y;
  } else {
    d->band[2] = x;
    d->band[3] = y;
  }
  // The last coordinates stay stored after the release, and shapeTool reads them as the ends of
  // the shape.
  if (type == grEvButtonUp) {
    d->bandKind = DRAW_BAND_NONE;
    return 1;
  }
  d->bandKind = kind;
  xorBand(d);
  return 0;
}

/* ---- Tools ---- */

/* What a tool gets: the event, the snapped point (top-left corner of the
   pixel's cell) and the raster pixel. */
typedef struct {
  int type, sx, sy, column, row;
} toolEventDef;

// Writes the pixel to the raster, the screen and the cached image, so a drag needs no rebuild and
// its cost does not grow with the raster. Each event sets its one pixel; points between two drag
// events are not joined.
static void plotTool(grUserDef *widget, const toolEventDef *e) {
  drawRasterDef *d = dataOf(widget);
  int z = d->zoom, index = rgbToColor(d->color);
  plotRaster(d->raster, e->column, e->row, d->color);
  setColor(index);
  if (z == 1)
    putPixel(e->sx, e->sy);
  else
    putRectangle(e->sx + 1, e->sy + 1, e->sx + z - 1, e->sy + z - 1);
  /* The cached image keeps the cell, so a redraw without a rebuild shows
     it too. */
  if (!d->image || d->rebuild) return;
  // The cached image starts at the widget's corner, so screen positions are made relative to it.
  int ix = e->sx - widget->x, iy = e->sy - widget->y;
  if (z == 1) {
    putPixelImage(d->image, ix, iy, index);
    return;
  }
  // Starting at 1 spares the grid lines: at zoom 6 a cell changes 25 of its 36 pixels.
  for (int y = 1; y < z; y++)
    for (int x = 1; x < z; x++) putPixelImage(d->image, ix + x, iy + y, index);
}

/* At zoom 1 the committed shape is drawn on the screen too; at a larger
   zoom the view is rebuilt. */
static void shapeTool(grUserDef *widget, const toolEventDef *e, int band) {
  drawRasterDef *d = dataOf(widget);
  // The start is kept in raster pixels beside the band's screen points, so the shape is written to
  // the raster exactly at any zoom.
  if (e->type == grEvButtonDown) {
    d->startColumn = e->column;
    d->startRow = e->row;
  }
  // Goes on only at the release, when the band is already off the screen and the shape can be
  // drawn over clean pixels.
  if (!trackBand(d, band, e->type, e->sx, e->sy)) return;
  rasterDef *r = d->raster;
  int sc = d->startColumn, sr = d->startRow, c = e->column, w = e->row, color = d->color;
  int x0 = d->band[0], y0 = d->band[1], x1 = d->band[2], y1 = d->band[3];
  int onScreen = d->zoom == 1;
  setColor(rgbToColor(color));
  switch (d->action) {
    case DRAW_RST_LINE:
      lineRaster(r, sc, sr, c, w, color);
      if (onScreen) putLine(x0, y0, x1, y1);
      break;
    case DRAW_RST_RECT:
      lineRaster(r, sc, sr, c, sr, color);
      lineRaster(r, c, sr, c, w, color);
      lineRaster(r, c, w, sc, w, color);
      lineRaster(r, sc, w, sc, sr, color);
      if (onScreen) {
        putLine(x0, y0, x1, y0);
        putLine(x1, y0, x1, y1);
        putLine(x1, y1, x0, y1);
        putLine(x0, y1, x0, y0);
      }
      break;
    case DRAW_RST_RECT_FILL: {
      int fc, nc, fr, nr;
      // The spans leave out the greater column and row: dragging from column 5 to 2 fills 2 to 4,
      // and a release in the starting column or row fills nothing.
      drawRasterSpan(sc, c, &fc, &nc);
      drawRasterSpan(sr, w, &fr, &nr);
      for (int y = fr; y < fr + nr; y++)
        for (int x = fc; x < fc + nc; x++) plotRaster(r, x, y, color);
      /* The screen shows the same pixels: the last row and column stay. */
      if (onScreen && nc > 0 && nr > 0) {
        int left = x0 < x1 ? x0 : x1, top = y0 < y1 ? y0 : y1;
        putRectangle(left, top, left + nc - 1, top + nr - 1);
      }
      break;
    }
    case DRAW_RST_ELLI:
      // The press is the centre and the distances to the release are the two radii, as in the
      // band.
      ellipseRaster(r, sc, sr, abs(sc - c), abs(sr - w), color);
      if (onScreen) putArcEllipse(x0, y0, abs(x0 - x1), abs(y0 - y1), 0, 360);
      break;
    case DRAW_RST_ELLI_FILL:
      discRaster(r, sc, sr, abs(sc - c), abs(sr - w), color);
      if (onScreen) putDisc(x0, y0, abs(x0 - x1), abs(y0 - y1));
      break;
    default: break;
  }
  // The cached image does not have the shape yet, even where the screen does, so the next draw
  // must rebuild it.
  d->rebuild = 1;
  // This runs inside the drawing bracket of drawRasterEvent, so grDrawBegin is nested here.
  if (!onScreen) drawRasterDraw(widget);
}

static void fillTool(grUserDef *widget, const toolEventDef *e) {
  drawRasterDef *d = dataOf(widget);
  if (e->type != grEvButtonDown) return;
  /* A pixel of the drawing colour already: nothing to fill. */
  if (rasterGetRgb(d->raster, e->column, e->row) == d->color) return;
  // Only the press fills; drags and the release have been turned away above. The filled area can
  // have any form, so the whole view is rebuilt.
  paintRaster(d->raster, e->column, e->row, d->color);
  redraw(widget);
}

static void selectTool(grUserDef *widget, const toolEventDef *e) {
  drawRasterDef *d = dataOf(widget);
  if (e->type == grEvButtonDown) {
    d->startColumn = e->column;
    d->startRow = e->row;
  }
  if (!trackBand(d, DRAW_BAND_RECT, e->type, e->sx, e->sy)) return;
  int fc, nc, fr, nr;
  drawRasterSpan(d->startColumn, e->column, &fc, &nc);
  drawRasterSpan(d->startRow, e->row, &fr, &nr);
  // Keeps the selection inside the raster, as the cut for the clipboard must not reach past its
  // edges.
  if (fc + nc > d->raster->width) nc = d->raster->width - fc;
  if (fr + nr > d->raster->height) nr = d->raster->height - fr;
  // A selection without width or height stores an empty clipboard, which drawRasterSwap refuses to
  // show.
  rasterDef *copy = nc > 0 && nr > 0 ? subRaster(d->raster, fc, fr, nc, nr) : newRaster(0, 0, 0);
  if (!copy) return;
  // The old clipboard goes only once the copy exists, so a failed copy leaves it usable.
  if (d->clipboard) freeRaster(d->clipboard);
  d->clipboard = copy;
}

static void pasteTool(grUserDef *widget, const toolEventDef *e) {
  drawRasterDef *d = dataOf(widget);
  if (!d->clipboard) return;
  if (e->type == grEvButtonDown) {
    // The band is measured in screen pixels: a clipboard 20 wide at zoom 6 shows a rectangle of
    // 120.
    d->band[2] = d->clipboard->width * d->zoom;
    d->band[3] = d->clipboard->height * d->zoom;
  }
  if (!trackBand(d, DRAW_BAND_MOVING_RECT, e->type, e->sx, e->sy)) return;
  // The pixel under the release becomes the top-left corner of the pasted picture.
  addRaster(d->raster, d->clipboard, e->column, e->row);
  redraw(widget);
}

static void runTool(grUserDef *widget, const toolEventDef *e) {
  switch (dataOf(widget)->action) {
    case DRAW_RST_PLOT: plotTool(widget, e); break;
    case DRAW_RST_LINE: shapeTool(widget, e, DRAW_BAND_LINE); break;
    case DRAW_RST_RECT:
    case DRAW_RST_RECT_FILL: shapeTool(widget, e, DRAW_BAND_RECT); break;
    case DRAW_RST_ELLI:
    case DRAW_RST_ELLI_FILL: shapeTool(widget, e, DRAW_BAND_ELLI); break;
    case DRAW_RST_FILL: fillTool(widget, e); break;
    case DRAW_RST_SELECT: selectTool(widget, e); break;
    case DRAW_RST_PASTE: pasteTool(widget, e); break;
    default: break;
  }
}

/* ---- Events ---- */

int drawRasterEvent(int type, int x, int y, int key, grObjDef *object) {
  grUserDef *widget = (grUserDef *)object;
  drawRasterDef *d = dataOf(widget);
  drawRasterViewDef v;
  drawRasterView(widget, &v);
  scrollPairDef pair;
  fillScrollPair(widget, &v, &pair);
  // The scrollbars get each event first, and one they handle goes no further. The result 2 is the
  // case in which the view is drawn again.
  int scrolled = scrollPairEvent(&pair, type, x, y, key);
  if (scrolled) {
    if (scrolled == 2) redraw(widget);
    return 1;
  }
  if (type != grEvButtonDown && type != grEvButtonUp && type != grEvDrag) return 1;
  int wx = widget->x, wy = widget->y;
  int inside = x >= wx && x < wx + v.aw && y >= wy && y < wy + v.ah;
  if (!inside) {
    /* A release away from the image ends the gesture: its band goes. */
    if (type == grEvButtonUp && d->pressed) {
      // Inverting the band once more removes it. The tool is not run, so nothing is written to the
      // raster.
      if (d->bandKind != DRAW_BAND_NONE && grDrawBegin(object)) {
        setClipRectangle(wx, wy, wx + v.aw - 1, wy + v.ah - 1);
        xorBand(d);
        setClipRectangle(0, 0, 0, 0);
        grDrawEnd(object);
      }
      d->bandKind = DRAW_BAND_NONE;
      d->pressed = 0;
    }
    return 1;
  }
  /* Only a gesture begun over the image drags and commits; the pixel
     callback hears every event over it. */
  if (type == grEvButtonDown) d->pressed = 1;
  int z = d->zoom, c = (x - wx) / z, r = (y - wy) / z;
  // With the widget at x 10, zoom 6 and ox 100, a press at x 33 falls in cell 23 / 6 = 3: the
  // snapped point is 3 * 6 + 10 = 28 and the raster column 103.
  toolEventDef e = {type, c * z + wx, r * z + wy, c + v.ox, r + v.oy};
  if (d->pressed && grDrawBegin(object)) {
    // The clip keeps bands and shapes off the scrollbars and the grey around the image; its
    // corners are inclusive, hence the - 1.
    setClipRectangle(wx, wy, wx + v.aw - 1, wy + v.ah - 1);
    runTool(widget, &e);
    setClipRectangle(0, 0, 0, 0);
    grDrawEnd(object);
  }
  // Cleared only after the tool has run, because the release is the event that commits a shape, a
  // selection or a paste.
  if (type == grEvButtonUp) d->pressed = 0;
  if (d->pixelCallback) d->pixelCallback(e.column, e.row);
  return 1;
}
