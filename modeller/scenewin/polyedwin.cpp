/* The planar polygon editor: the outline's edit record and widget (drawing, scrolling, picking, adding and removing
 * points), the flat mesh of the outline, and the modal window with its tools. */
#include "polyedwin.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "2dcurve.h"
#include "2dshape.h"
#include "3dbezier.h"
#include "3dface.h"
#include "3dgeom.h"
#include "3dprim.h"
#include "askstring.h"
#include "color.h"
#include "colordlg.h"
#include "dlgparts.h"
#include "grbutton.h"
#include "grframe.h"
#include "grscroll.h"
#include "grtool.h"
#include "modicons.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* Largest side of the texture image the editor resamples for its zoom;
   beyond it the texture is not shown. */
#define PLANE_EDIT_MAX_IMAGE 4096
/* Zooms the zoom dialog accepts: above 0 and at most this. */
#define PLANE_EDIT_MAX_ZOOM 10000.0f

/* The default outline: two segments, the plant's leaf. */
static const point2dDef defaultOutline[7] = {{0, 5}, {-4, 4}, {-2, -3}, {0, -5}, {2, -3}, {4, 4}, {0, 5}};

// The cast is unchecked, so the widget must be a user object whose data is the edit record, as
// makeDebugPlaneObj3dEdit sets it up.
static planeObj3dEditDef *editOf(const grObjDef *widget) {
  return (planeObj3dEditDef *)((const grUserDef *)widget)->data;
}

grUserDef *makeDebugPlaneObj3dEdit(const grObjDef *head, const char *file, int line) {
  if (!head) return NULL;
  // The caller's file and line go to the debug allocator, so both blocks are recorded under the
  // place that used the makePlaneObj3dEdit macro.
  grUserDef *widget = (grUserDef *)gDebugMalloc((int)sizeof *widget, file, line);
  *widget = grUserDef();
  *(grObjDef *)widget = *head;
  widget->type = grUser;
  widget->eventFn = editPlaneObj3dEvent;
  widget->drawFn = editPlaneObj3dDraw;
  // The record is zeroed before its fields are set. What is not assigned below therefore starts at
  // 0: no texture, no cached image, no grid and no scrollbar held.
  planeObj3dEditDef *e = (planeObj3dEditDef *)gDebugMalloc((int)sizeof *e, file, line);
  *e = planeObj3dEditDef();
  e->scrollX = e->scrollY = 500;
  e->nbSegments = 1;
  e->resolution = 8;
  e->points = (point2dDef *)gDebugArrayMalloc(4, sizeof(point2dDef), 0, file, line);
  e->points[0] = {3, 50};
  e->points[1] = {100, 50};
  e->points[2] = {100, 150};
  e->points[3] = {3, 150};
  e->picked = -1;
  e->showHandles = 1;
  e->mode = PLANE_EDIT_MOVE;
  e->zoom = 1.0f;
  widget->data = e;
  return widget;
}

// Must run whenever the zoom or the texture changes, because the cached image is scaled for one
// pair of them. Setting 0 makes the next drawTexture build it again.
static void dropImage(planeObj3dEditDef *e) {
  if (e->textureImage) freeImage(e->textureImage);
  e->textureImage = 0;
}

void freePlaneObj3dEdit(grUserDef *widget) {
  if (!widget) return;
  planeObj3dEditDef *e = (planeObj3dEditDef *)widget->data;
  // The record goes after the things it points to, and the widget goes last because it holds the
  // only pointer to the record.
  if (e) {
    gFree(e->points);
    if (e->texture) freeRaster(e->texture);
    dropImage(e);
    gFree(e);
  }
  gFree(widget);
}

int planeObj3dEditSetPoints(planeObj3dEditDef *edit, const point2dDef *points, int n) {
  // A chain of segments shares its end points, so 4, 7, 10... are valid counts: 7 gives (7 - 1) /
  // 3 = 2 segments, while 6 leaves a remainder and is refused.
  if (!edit || !points || n < 4 || (n - 1) % 3 != 0) return 0;
  // The copy is made before the old array is freed, so the given points may even lie in the
  // record's own outline.
  point2dDef *copy = (point2dDef *)gMallocArray(n, sizeof(point2dDef));
  memcpy(copy, points, (size_t)n * sizeof(point2dDef));
  gFree(edit->points);
  edit->points = copy;
  edit->nbSegments = (n - 1) / 3;
  // An index picked in the old outline means nothing in the new one and could lie past its end.
  edit->picked = -1;
  return 1;
}

/* ---- The mapping ---- */

typedef struct {
  int x1, y1, x2, y2; /* the drawing area, corners included */
  int cx, cy;
  float ox, oy, zoom;
} planeViewDef;

// A snapshot of the mapping for one event or one drawing. Take a new one after the scroll, the
// zoom or the widget's place changes. A 300 x 300 widget at (120, 10) gives an area of x 120 to
// 401 and y 10 to 291 with its centre at (261, 151).
static planeViewDef viewOf(const grObjDef *w) {
  const planeObj3dEditDef *e = editOf(w);
  planeViewDef v;
  v.x1 = w->x;
  v.y1 = w->y;
  // The 18 pixels hold the 15 pixel scrollbar and a gap of 3; the further 1 is there because the
  // corner itself belongs to the area.
  v.x2 = w->x + w->width - 18 - 1;
  v.y2 = w->y + w->height - 18 - 1;
  v.cx = w->x + (w->width - 18) / 2;
  v.cy = w->y + (w->height - 18) / 2;
  // Scroll 500 means no offset. A larger scrollX moves the outline left and a larger scrollY moves
  // it up, hence the opposite signs of the two lines.
  v.ox = (float)(500 - e->scrollX);
  v.oy = (float)(e->scrollY - 500);
  // outlineAt divides by the zoom, so a zoom of 0 or below is replaced by 1 here.
  v.zoom = e->zoom > 0 ? e->zoom : 1.0f;
  return v;
}

/* A float pixel offset as an int, far values held well off the widget. */
static int pixel(float v) {
  // Written as a negated test so that a NaN, which fails every comparison, also ends here.
  // Converting a NaN or a float beyond the int range to int is undefined.
  if (!(v > -100000.0f)) return -100000;
  if (v > 100000.0f) return 100000;
  return (int)v;
}

// Outline y grows upwards and screen y downwards, so x is added to the centre and y is subtracted.
// At zoom 10 with the scroll centred, the point (-4, 4) shows 40 pixels left of the centre and 40
// above it.
static int screenX(const planeViewDef *v, float x) { return v->cx + pixel((v->ox + x) * v->zoom); }
static int screenY(const planeViewDef *v, float y) { return v->cy - pixel((v->oy + y) * v->zoom); }

// The inverse of screenX and screenY: 40 pixels left of the centre at zoom 10 gives x = -4 when
// the scroll is centred. The forward mapping drops fractions of a pixel, so a point taken there
// and back may differ by less than one pixel.
static point2dDef outlineAt(const planeViewDef *v, int mx, int my) {
  point2dDef p = {(float)(mx - v->cx) / v->zoom - v->ox, (float)(v->cy - my) / v->zoom - v->oy};
  return p;
}

// The scrollbars are not window objects. Each is built afresh from the widget's place and the
// record's scroll value for one call, so it follows the widget without any state of its own; what
// must last is kept in the record.
static scrollDef editBar(const grObjDef *w, int vertical) {
  const planeObj3dEditDef *e = editOf(w);
  scrollDef bar = scrollDef();
  bar.owner = w->owner;
  bar.callback = emptyCallback;
  if (vertical) {
    bar.type = grVScroll;
    bar.x = w->x + w->width - 15;
    bar.y = w->y;
    bar.width = 15;
    // Both bars stop 15 pixels short, which leaves the corner where they would overlap empty.
    bar.height = w->height - 15;
    bar.value = e->scrollY;
  } else {
    bar.type = grHScroll;
    bar.x = w->x;
    bar.y = w->y + w->height - 15;
    bar.width = w->width - 15;
    bar.height = 15;
    bar.value = e->scrollX;
  }
  return bar;
}

/* ---- Drawing ---- */

void drawEditPlaneRect(int x, int y) {
  putLine(x - 2, y - 2, x + 2, y - 2);
  putLine(x + 2, y - 2, x + 2, y + 2);
  putLine(x + 2, y + 2, x - 2, y + 2);
  putLine(x - 2, y + 2, x - 2, y - 2);
}

// The four strokes share no pixel, since one inverted twice would return to its old colour. They
// cover 3 + 2 + 2 + 1 = 8 border pixels, and a second call at the same place removes the square.
void xorEditPlaneRect(int x, int y) {
  xorLine(x, y, x + 2, y);
  xorLine(x + 2, y + 1, x + 2, y + 2);
  xorLine(x + 1, y + 2, x, y + 2);
  xorLine(x, y + 1, x, y + 1);
}

static void drawTexture(planeObj3dEditDef *e, const planeViewDef *v) {
  const rasterDef *t = e->texture;
  if (!e->textureImage) {
    // The texture has 10 texels to the unit and the zoom is in pixels to the unit, so its screen
    // size is texels x zoom / 10: 256 texels take 256 pixels at zoom 10 and 512 at zoom 20.
    double w = (double)(int)((double)t->width * v->zoom) / 10, h = (double)(int)((double)t->height * v->zoom) / 10;
    // The limits are tested on the unrounded sizes, so neither side can become 0 when cut to an
    // int. Nothing is cached in this case, and the test is made again at the next drawing.
    if (w < 1 || h < 1 || w > PLANE_EDIT_MAX_IMAGE || h > PLANE_EDIT_MAX_IMAGE) return;
    rasterDef *scaled = scaleRaster(t, (int)w, (int)h);
    if (!scaled) return;
    // From here on the image is reused by later drawings, scrolling included, because only its
    // position depends on the scroll.
    e->textureImage = rasterToImage(scaled);
    freeRaster(scaled);
  }
  // The top left corner lies half the texture's size from the origin: (width - 1) / 20 units is
  // half the width at 10 texels to the unit. It is subtracted in x and added in y, as y points up.
  putImage(e->textureImage, v->cx + pixel((v->ox - (float)(t->width - 1) / 20) * v->zoom),
           v->cy - pixel(((float)(t->height - 1) / 20 + v->oy) * v->zoom));
}

static void drawGrid(const planeObj3dEditDef *e, const planeViewDef *v) {
  double spacing = (double)e->gridStep * v->zoom;
  // A spacing outside the accepted range falls back to 1, and doubling then brings any spacing
  // below 10 up to at least 10: 3 becomes 12, 1 becomes 16, and 10 stays. The start value must be
  // above 0, or neither the doubling nor the line loops would end.
  int s = spacing >= 1 && spacing < 1e6 ? (int)spacing : 1;
  while (s < 10) s *= 2;
  setColor(129);
  // The lines are counted from the corner of the area, so scrolling moves the two axes drawn below
  // but not these lines.
  for (int x = v->x1; x <= v->x2; x += s) putLine(x, v->y1, x, v->y2);
  for (int y = v->y1; y <= v->y2; y += s) putLine(v->x1, y, v->x2, y);
  setColor(5);
  int ax = screenX(v, 0), ay = screenY(v, 0);
  putLine(ax, v->y1, ax, v->y2);
  putLine(v->x1, ay, v->x2, ay);
}

static void drawSegment(const planeObj3dEditDef *e, const planeViewDef *v, int i) {
  // Segments overlap by one point, so segment i starts at 3i and its four points reach to 3i + 3,
  // which also starts the next segment.
  const point2dDef *p = &e->points[3 * i];
  if (e->showHandles) {
    setColor(180);
    putLine(screenX(v, p[0].x), screenY(v, p[0].y), screenX(v, p[1].x), screenY(v, p[1].y));
    putLine(screenX(v, p[2].x), screenY(v, p[2].y), screenX(v, p[3].x), screenY(v, p[3].y));
  }
  // The curve is drawn as straight steps between samples. The sample polygon is a new one for each
  // call and is freed here; a segment that gives none is left out.
  polygon2dDef *samples = bezierSpline2d(p, e->resolution);
  if (!samples) return;
  setColor(35);
  for (int k = 0; k + 1 < samples->nbPoints; k++)
    putLine(screenX(v, samples->points[k].x), screenY(v, samples->points[k].y), screenX(v, samples->points[k + 1].x),
            screenY(v, samples->points[k + 1].y));
  freePolygon2d(samples);
}

void editPlaneObj3dDraw(grObjDef *widget) {
  planeObj3dEditDef *e = editOf(widget);
  if (!e || !grDrawBegin(widget)) return;
  // The bars lie outside the drawing area, so they are drawn before the clip rectangle is set.
  scrollDef bar = editBar(widget, 1);
  scrollDraw(&bar);
  bar = editBar(widget, 0);
  scrollDraw(&bar);
  planeViewDef v = viewOf(widget);
  // Points, handles and the texture may map far outside the area; the clip keeps them off the
  // scrollbars and the neighbouring objects.
  setParentClipRectangle(v.x1, v.y1, v.x2, v.y2);
  setColor(0);
  putRectangle(v.x1, v.y1, v.x2, v.y2);
  // The layers go from back to front: background, texture, grid, point squares, then handle lines
  // and curves.
  if (e->texture) drawTexture(e, &v);
  if (e->gridStep != 0) drawGrid(e, &v);
  int nbPoints = 3 * e->nbSegments + 1;
  if (e->showHandles) {
    setColor(210);
    for (int i = 0; i < nbPoints; i++) drawEditPlaneRect(screenX(&v, e->points[i].x), screenY(&v, e->points[i].y));
  }
  for (int i = 0; i < e->nbSegments; i++) drawSegment(e, &v, i);
  // Undoes the clip set above, so that it does not stay in force for what is drawn after this
  // widget.
  setParentClipRectangle(0, 0, 0, 0);
  grDrawEnd(widget);
}

/* ---- Editing ---- */

/* The first point whose screen position is within 2 pixels of (mx, my) in
   x and in y; -1 when none. */
static int pointUnder(const planeObj3dEditDef *e, const planeViewDef *v, int mx, int my) {
  int nbPoints = 3 * e->nbSegments + 1;
  // The lowest index wins when points overlap. Where the outline closes, this gives point 0 rather
  // than the last one.
  for (int i = 0; i < nbPoints; i++)
    if (abs(screenX(v, e->points[i].x) - mx) <= 2 && abs(screenY(v, e->points[i].y) - my) <= 2) return i;
  return -1;
}

// Tests the click against the sampled steps of every segment, keeps the closest step, and splits
// its segment there. It changes only the record; the event function redraws afterwards.
void editPlaneObj3dAdd(grObjDef *widget, int mx, int my) {
  planeObj3dEditDef *e = editOf(widget);
  if (!e || e->nbSegments < 1) return;
  planeViewDef v = viewOf(widget);
  point2dDef p = outlineAt(&v, mx, my);
  // The nearest-point helper works on 3D vectors, so the outline is laid in the plane z = 0.
  vector3d target = {p.x, p.y, 0}, nearest = {0, 0, 0};
  int bestSegment = -1;
  float bestDistance = 0;
  point2dDef edgeStart = {0, 0}, edgeEnd = {0, 0};
  for (int s = 0; s < e->nbSegments; s++) {
    polygon2dDef *samples = bezierSpline2d(&e->points[3 * s], e->resolution);
    if (!samples) continue;
    for (int k = 0; k + 1 < samples->nbPoints; k++) {
      vector3d a = {samples->points[k].x, samples->points[k].y, 0};
      vector3d b = {samples->points[k + 1].x, samples->points[k + 1].y, 0}, n, d;
      nearestPointOfSegment(&n, &target, &a, &b);
      float distance = vectorLen(vectorSub(&d, &n, &target));
      // The first step is taken whatever its distance. After that only a strictly smaller one
      // replaces it, so the earlier segment wins a tie, as at a point shared by two segments.
      if (bestSegment < 0 || distance < bestDistance) {
        bestSegment = s;
        bestDistance = distance;
        nearest = n;
        // The samples are freed after each segment, so the ends of the best step are copied out
        // rather than pointed to.
        edgeStart = samples->points[k];
        edgeEnd = samples->points[k + 1];
      }
    }
    freePolygon2d(samples);
  }
  // Reached without a result when no segment could be sampled; the outline is then left as it was.
  if (bestSegment < 0) return;
  int n = 3 * e->nbSegments + 1, s = bestSegment;
  point2dDef *grown = (point2dDef *)gMallocArray((n + 3), sizeof(point2dDef));
  // Copies up to and including the first handle of segment s. With n = 7 and s = 0, points 0 and 1
  // stay in front, the new ones take 2, 3 and 4, and the 5 old points from index 2 on move to 5 to
  // 9, which gives 10 points or 3 segments.
  memcpy(grown, e->points, (size_t)(3 * s + 2) * sizeof(point2dDef));
  // The two ends of the nearest step become the handles on either side of the new point, so both
  // handles lie along the curve's direction there.
  grown[3 * s + 2] = edgeStart;
  grown[3 * s + 3] = {nearest.x, nearest.y};
  grown[3 * s + 4] = edgeEnd;
  memcpy(grown + 3 * s + 5, e->points + 3 * s + 2, (size_t)(n - 3 * s - 2) * sizeof(point2dDef));
  gFree(e->points);
  e->points = grown;
  e->nbSegments++;
  e->picked = -1;
}

void editPlaneObj3dDel(grObjDef *widget, int mx, int my) {
  planeObj3dEditDef *e = editOf(widget);
  if (!e) return;
  planeViewDef v = viewOf(widget);
  int i = pointUnder(e, &v, mx, my);
  // Only indexes that are multiples of 3 lie on the curve. Leaving out both ends keeps the outline
  // closed, and with one segment nothing qualifies, so the segment count cannot fall below 1.
  if (i <= 0 || i % 3 != 0 || i >= 3 * e->nbSegments) return;
  int n = 3 * e->nbSegments + 1;
  // Closes the gap over points i - 1, i and i + 1. With n = 7 and i = 3, points 5 and 6 move to 2
  // and 3, leaving old points 0, 1, 5 and 6: the outer handles of the two segments now serve the
  // joined one. The array is not shrunk.
  memmove(&e->points[i - 1], &e->points[i + 2], (size_t)(n - i - 2) * sizeof(point2dDef));
  e->nbSegments--;
  e->picked = -1;
}

int editPlaneObj3dEvent(int type, int x, int y, int key, grObjDef *widget) {
  planeObj3dEditDef *e = editOf(widget);
  if (!e) return 1;
  if (type == grEvKey) {
    if (key == 'w' || key == 'W') {
      e->scrollX = e->scrollY = 500;
      editPlaneObj3dDraw(widget);
    }
    return 1;
  }
  // The bars are temporary, so the pair gets pointers to the hold flags and scroll values in the
  // record, where changes outlast this call.
  scrollPairDef bars = {editBar(widget, 1), editBar(widget, 0), &e->vScrolling,
                        &e->hScrolling,     &e->scrollY,        &e->scrollX};
  int taken = scrollPairEvent(&bars, type, x, y, key);
  if (taken == 2) editPlaneObj3dDraw(widget);
  // What a scrollbar takes never reaches the points, so using a bar cannot pick, add or remove
  // one.
  if (taken) return 1;
  // Taken after the scrollbars have had the event, so the mapping uses the current scroll values.
  planeViewDef v = viewOf(widget);
  int last = 3 * e->nbSegments;
  switch (type) {
    case grEvButtonDown:
      if (e->mode != PLANE_EDIT_MOVE) break;
      // Hidden points are shown first, so the user sees what the same press may pick.
      if (!e->showHandles) {
        e->showHandles = 1;
        editPlaneObj3dDraw(widget);
      }
      e->picked = pointUnder(e, &v, x, y);
      break;
    case grEvDrag:
      // Drags without a picked point are ignored, and the upper test keeps the index inside the
      // present outline.
      if (e->picked < 0 || e->picked > last) break;
      e->points[e->picked] = outlineAt(&v, x, y);
      // The first and last points are one place stored twice. Moving one without the other would
      // open the outline.
      if (e->picked == 0)
        e->points[last] = e->points[0];
      else if (e->picked == last)
        e->points[0] = e->points[last];
      editPlaneObj3dDraw(widget);
      break;
    // Adding and removing wait for the release, so one click changes the outline once, whatever
    // the pointer did in between.
    case grEvButtonUp:
      if (e->mode == PLANE_EDIT_ADD)
        editPlaneObj3dAdd(widget, x, y);
      else if (e->mode == PLANE_EDIT_REMOVE)
        editPlaneObj3dDel(widget, x, y);
      else
        e->picked = -1;
      editPlaneObj3dDraw(widget);
      break;
    default: break;
  }
  return 1;
}

/* ---- The mesh ---- */

static int clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

obj3dDef *objPlaneObj3dEdit(const planeObj3dEditDef *edit, int color, const midmapDef *texture) {
  if (!edit || edit->nbSegments < 1 || !edit->points) return NULL;
  // The stored last point repeats the first and is left out, because the curve is marked closed
  // and joins back by itself: 2 segments give 6 points, not 7.
  int n = 3 * edit->nbSegments;
  curve2dDef *curve = newCurve2d(n);
  for (int i = 0; i < n; i++) {
    curve->points[i].x = edit->points[i].x;
    curve->points[i].y = edit->points[i].y;
    // Every third point lies on the curve; the two between are control points and are marked
    // neither on the curve nor visible.
    curve->points[i].onCurve = curve->points[i].visible = i % 3 == 0;
  }
  curve->closed = 1;
  curve2dUpdate(curve);
  shape2dDef *shape = newShape2d();
  shape2dAdd(shape, curve);
  obj3dDef *mesh = build3dBifacesPoly(shape, edit->resolution);
  // The shape is needed only to build the mesh, so it is released before the result is tested and
  // does not leak when no mesh comes back.
  freeShape2d(shape);
  if (!mesh) return NULL;
  int rgb = color & 0xFFFFFF;
  for (int f = 0; f < mesh->nbFaces; f++) {
    face3dDef *face = &mesh->faces[f];
    face->red = (rgb >> 16) & 0xFF;
    face->green = (rgb >> 8) & 0xFF;
    face->blue = rgb & 0xFF;
    // Each face carries the colour twice, as separate components and as the one-byte value that
    // rgbToColor gives.
    face->color = (unsigned char)rgbToColor(rgb);
  }
  midmapDef *copy = texture ? dupMidmap(texture) : NULL;
  // Without a texture, or when it cannot be copied, the plain coloured mesh is the result.
  if (!copy) return mesh;
  mesh->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *));
  mesh->textures[0] = copy;
  mesh->nbTextures = 1;
  int tw = copy->width, th = copy->height;
  for (int f = 0; f < mesh->nbFaces; f++) {
    face3dDef *face = &mesh->faces[f];
    // An index into the mesh's texture array, whose only entry was set above.
    face->texture = 0;
    face->drawFunc = draw3dFaceTexture;
    if (face->texturePos) gFree(face->texturePos);
    face->texturePos = (texturePosDef *)gMallocArray(face->nbPoints, sizeof(texturePosDef));
    for (int c = 0; c < face->nbPoints; c++) {
      const vector3d *at = &mesh->points[face->points[c]].local;
      // The origin falls on the middle of the map. With a width of 256, x = 2 gives 128 + 20 =
      // 148, while x = 20 gives 328 and is held at 255, so parts beyond the map repeat its edge
      // texels. v is subtracted because y points up.
      face->texturePos[c].u = clamp(tw / 2 + pixel(10 * at->x), 0, tw - 1);
      face->texturePos[c].v = clamp(th / 2 - pixel(10 * at->y), 0, th - 1);
    }
  }
  return mesh;
}

obj3dDef *planeObj3dDefaultLeaf(int color) {
  // A temporary record without a widget. The mesh depends only on the segments, points and
  // resolution, and the points are only read, which is why the constant outline can be lent here
  // and nothing is freed.
  planeObj3dEditDef e = planeObj3dEditDef();
  e.nbSegments = 2;
  e.resolution = 8;
  e.zoom = 10.0f;
  e.gridStep = 1.0f;
  e.points = (point2dDef *)defaultOutline;
  return objPlaneObj3dEdit(&e, color, NULL);
}

// Either polygon may be null and then counts as empty. Neither is changed or freed, and the result
// is the caller's.
polygon2dDef *polygon2dAdd(const polygon2dDef *a, const polygon2dDef *b) {
  int na = a ? a->nbPoints : 0, nb = b ? b->nbPoints : 0;
  polygon2dDef *sum = newPolygon2d(na + nb);
  if (na) memcpy(sum->points, a->points, (size_t)na * sizeof(point2dDef));
  if (nb) memcpy(sum->points + na, b->points, (size_t)nb * sizeof(point2dDef));
  return sum;
}

/* ---- The window ---- */

#define SWATCH_SIZE 27
// Tool numbers are positions in the items table of editPoly2dObjWinOpen. Entries 0 to 2 must match
// the PLANE_EDIT_ modes, since toolCallback stores them directly as the mode, so reorder the table
// and these values together.
#define TOOL_SHOW 3
#define TOOL_MATERIAL 4
#define TOOL_ZOOM 5

// The callbacks find the window's state in these statics, so only one such window can exist at a
// time; editPoly2dObjWinOpen sets them up on each opening.
static grWindowDef polyWindow;
static buttonDef okButton, cancelButton;
static toolGrpDef tools;
static grUserDef *editor;
static rasterDef *swatch;
static int currentColor, confirmed;

// Ends a tool that acts once instead of setting a mode: the group shows its first tool again, and
// both objects are redrawn so a new swatch, zoom or handle setting appears.
static void toolsDone(void) {
  tools.selected = 0;
  objDraw(&tools);
  objDraw(editor);
}

/* The chosen texture: a copy the window owns (the mesh gets its own), and
   the list's map it came from, preselected next time. */
static midmapDef *currentTexture;
// Borrowed from the list and never freed here, unlike currentTexture.
static midmapDef *chosenMap;

// With a null record only the window's own copy is released; the editor's raster and image then
// remain for freePlaneObj3dEdit.
static void clearTexture(planeObj3dEditDef *e) {
  if (currentTexture) freeMidmap(currentTexture);
  currentTexture = NULL;
  chosenMap = NULL;
  if (e && e->texture) freeRaster(e->texture);
  if (e) e->texture = NULL;
  if (e) dropImage(e);
}

/* "Texture" offers the scene's texture list (nothing changes without a
   choice, or while the program offers no list); "Color filled" takes a
   colour and clears the texture. */
static void chooseMaterial(void) {
  planeObj3dEditDef *e = editOf(editor);
  int choice = displayWarningMsg("Material", "Material type :", "Texture", "Color filled", NULL);
  if (choice == 1) {
    midmapDef *chosen = dlgTextureListWinOpen ? dlgTextureListWinOpen(chosenMap) : NULL;
    rasterDef *full = chosen ? midmapToRaster(chosen) : NULL;
    // The new raster is obtained before anything old is dropped, so a cancelled or failed choice
    // keeps the present material.
    if (!full) return;
    clearTexture(e);
    // Set after clearTexture, which resets it to null.
    chosenMap = chosen;
    currentTexture = dupMidmap(chosen);
    // The editor owns this raster from now on, so it is not freed here.
    e->texture = full;
    rasterDef *small = scaleRaster(full, SWATCH_SIZE, SWATCH_SIZE);
    // The material tool's picture is this same raster, so changing its pixels changes the button
    // at the next redraw.
    insertRaster(swatch, small, 0, 0);
    freeRaster(small);
    return;
  }
  if (choice != 2) return;
  currentColor = colorSelectWinOpen(currentColor);
  fillRaster(swatch, currentColor);
  clearTexture(e);
}

static void chooseZoom(planeObj3dEditDef *e) {
  char preset[32];
  snprintf(preset, sizeof preset, "%g", (double)e->zoom);
  float zoom = (float)atof(askString("Zoom", "draw zoom :", preset));
  // atof gives 0 for text that is not a number, so such an entry is refused like a zoom of 0 and
  // the old zoom stays. The finite test also keeps out typed infinities and NaNs.
  if (!isfinite(zoom) || zoom <= 0 || zoom > PLANE_EDIT_MAX_ZOOM) return;
  e->zoom = zoom;
  if (e->texture) dropImage(e);
}

static int toolCallback(grObjDef *) {
  planeObj3dEditDef *e = editOf(editor);
  int tool = tools.selected;
  // Mode tools stay selected and take effect at the next mouse event, so they return before the
  // reset in toolsDone.
  if (tool >= PLANE_EDIT_MOVE && tool <= PLANE_EDIT_REMOVE) {
    e->mode = tool;
    return 1;
  }
  if (tool == TOOL_SHOW)
    e->showHandles = !e->showHandles;
  else if (tool == TOOL_MATERIAL)
    chooseMaterial();
  else if (tool == TOOL_ZOOM)
    chooseZoom(e);
  toolsDone();
  return 1;
}

static int okCallback(grObjDef *) {
  confirmed = 1;
  // Only the answer is recorded here; the mesh is built in editPoly2dObjWinOpen once its blocking
  // loop has ended.
  rmWindow(polyWindow.id);
  return 0;
}

static int cancelCallback(grObjDef *) {
  confirmed = 0;
  rmWindow(polyWindow.id);
  return 0;
}

static void placeIn(grObjDef *o, int type, int x, int y, int width, int height) {
  o->type = (unsigned char)type;
  o->owner = &polyWindow;
  o->x = x;
  o->y = y;
  o->width = width;
  o->height = height;
}

obj3dDef *editPoly2dObjWinOpen(const char *title) {
  // Tested before any static is touched, because a second call would otherwise overwrite the
  // records of the open window.
  if (polyWindow.isOpen) return NULL;
  polyWindow = grWindowDef();
  okButton = buttonDef();
  placeIn(&okButton, grButton, 10, 290, 70, 20);
  okButton.text = "Ok";
  okButton.callback = okCallback;
  cancelButton = buttonDef();
  placeIn(&cancelButton, grButton, 11, 260, 70, 20);
  cancelButton.text = "Cancel";
  cancelButton.callback = cancelCallback;
  // Only a template for place and owner; its contents are copied into the new widget.
  grObjDef head = grObjDef();
  placeIn(&head, grUser, 120, 10, 300, 300);
  editor = makePlaneObj3dEdit(&head);
  planeObj3dEditDef *e = editOf(editor);
  planeObj3dEditSetPoints(e, defaultOutline, 7);
  // At this zoom the default outline, 10 units high, takes 100 of the 282 pixels of the drawing
  // area.
  e->zoom = 10.0f;
  e->gridStep = 1.0f;
  currentColor = 0x00FF00;
  swatch = newRaster(SWATCH_SIZE, SWATCH_SIZE, currentColor);
  tools = toolGrpDef();
  placeIn(&tools, grToolGrp, 10, 10, 72, 200);
  tools.hSpace = tools.vSpace = 2;
  static const struct {
    const char *icon; /* null: the material swatch */
    const char *tip;
  } items[] = {{"i_select", "Move points"},        {"i_add_pt", "Add point"},
               {"i_del_pt", "Remove point"},       {"i_shw_pt", "Show/Hide control points"},
               {NULL, "Material (color/texture)"}, {"i_zoom", "Set Zoom"}};
  for (const auto &item : items) {
    // Items are appended in table order, so each one's index is the number that toolCallback reads
    // from tools.selected.
    toolGrpItemDef *t = &tools.tools[tools.nbTools++];
    t->width = t->height = item.icon ? 33 : SWATCH_SIZE;
    t->image = item.icon ? modelerIcon(item.icon) : swatch;
    t->tip = item.tip;
    t->callback = toolCallback;
  }
  tools.selected = 0;
  confirmed = 0;
  addObject(&polyWindow, &okButton);
  addObject(&polyWindow, &cancelButton);
  addObject(&polyWindow, editor);
  addObject(&polyWindow, &tools);
  // The loop blocks until the window is done. If the window cannot be opened the loop is skipped,
  // confirmed is still 0, and the result is null after the same clean-up.
  if (addWindow(&polyWindow, CENTERED, CENTERED, title ? title : "", 430, 330)) mainBlockLoop();
  cleanWindow(&polyWindow);
  // Built before the clean-up below, because it reads the outline and the chosen map that are
  // freed there.
  obj3dDef *mesh = confirmed ? objPlaneObj3dEdit(e, currentColor, currentTexture) : NULL;
  clearTexture(NULL);
  freePlaneObj3dEdit(editor);
  editor = NULL;
  // Released only after cleanWindow, since the tool group points to it while the window exists.
  freeRaster(swatch);
  swatch = NULL;
  return mesh;
}
