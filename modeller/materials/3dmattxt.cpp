/* The "Texture Material Cfg" window: a face's outline edited on its texture. */
#include "3dmattxt.h"

#include <math.h>
#include <string.h>

#include "3drender.h"
#include "3dmatw.h"
#include "fixed.h"
#include "grbutton.h"
#include "grframe.h"
#include "grradio.h"
#include "grstatic.h"
#include "meshface.h"
#include "txtlstw.h"
#include "view3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* Records draw only inside a window on screen. */
static void drawIfOpen(grObjDef *object) {
  if (object && object->owner && object->owner->isOpen) objDraw(object);
}

// The border takes 3 pixels on each side, so 264 remain for the texture; fitZoom takes off the
// same 6.
#define VIEW_SIZE 270
// Shared by texturePlaceDraw and clearInner, so a cleared view has the same ground as a freshly
// drawn one.
#define VIEW_GREY 172

/* The window's records and the state of one opening. */
typedef struct {
  grWindowDef window;
  grUserDef view;
  // Made by makePreview and freed by materialTextureFinish; null between openings, which its users
  // test.
  view3dObjDef *preview;
  buttonDef load, symmetry, ok, cancel;
  groupDef frame;
  radioDef free, proportional, rotate, scale;
  obj3dDef *mesh;
  int faceIndex;
  // A copy of the face's nbPoints positions, owned here; cancelling copies it back.
  texturePosDef *savedPos; /* the positions at opening */
  int savedTexture;
  int result;
  int drag;         /* -1 none; free: the vertex; proportional: 0 centre, 1 handle */
  // Allocated when the centre or handle is pressed, copied into the place's points on release and
  // freed there, or by materialTextureFinish if the drag was cut short.
  point2dDef *work; /* the outline during a proportional drag */
  int lastX, lastY; /* the mouse at the last proportional step */
  // Non-null marks an opening in progress: materialTextureWinPrepare refuses a second one, and
  // materialTextureFinish does nothing without it.
  texturePlaceDef *place;
} materialTextureWinDef;

/* One opening at a time; the drag state is set when a window is prepared. */
static materialTextureWinDef textureWin;

// Valid between materialTextureWinPrepare and materialTextureFinish, while mesh is set.
static face3dDef *editedFace(void) { return &textureWin.mesh->faces[textureWin.faceIndex]; }

/* --- the fitting transforms --- */

static void limitCenter(const rasterDef *raster, float x, float y, point2dDef *c) {
  // Coordinates are pixel positions, so the greatest is the size less one: a 256 wide texture
  // allows 0 .. 255. x and y come by value, so c may be the very point they were read from.
  float w1 = (float)(raster->width - 1), h1 = (float)(raster->height - 1);
  c->x = x < 0 ? 0 : x > w1 ? w1 : x;
  c->y = y < 0 ? 0 : y > h1 ? h1 : y;
}

/* The factor about c that brings the points' box within the texture. */
static float fitFactor(const rasterDef *raster, const point2dDef *points, int n, const point2dDef *c) {
  // No points, nothing to fit: the factor 1 leaves the outline as it is.
  if (n <= 0) return 1;
  float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (int i = 1; i < n; i++) {
    minX = fminf(minX, points[i].x);
    maxX = fmaxf(maxX, points[i].x);
    minY = fminf(minY, points[i].y);
    maxY = fmaxf(maxY, points[i].y);
  }
  float w1 = (float)(raster->width - 1), h1 = (float)(raster->height - 1), s = 1;
  // c must already be limited to the texture: with minX < 0 <= c->x the divisor is above zero, and
  // the other three sides follow likewise. With c->x 100 and minX -50, s is 100 / 150, and the
  // leftmost point lands on 100 - 150 x 2/3 = 0. The smallest factor of the four sides wins;
  // starting from 1 means an outline is shrunk but not enlarged.
  if (minX < 0) s = fminf(s, c->x / (c->x - minX));
  if (maxX > w1) s = fminf(s, (w1 - c->x) / (maxX - c->x));
  if (minY < 0) s = fminf(s, c->y / (c->y - minY));
  if (maxY > h1) s = fminf(s, (h1 - c->y) / (maxY - c->y));
  return s;
}

/* out = c + s (out - c): the transformed outline shrunk into the texture. */
static void shrinkInto(const rasterDef *raster, point2dDef *out, int n, const point2dDef *c) {
  // The factor is taken from the whole outline before any point moves; measuring inside the loop
  // would mix old and shrunk points.
  float s = fitFactor(raster, out, n, c);
  for (int i = 0; i < n; i++) {
    out[i].x = c->x + s * (out[i].x - c->x);
    out[i].y = c->y + s * (out[i].y - c->y);
  }
}

// Moves the outline by (dx, dy) without touching the centre or handle. out may be place->points
// itself, as texturePlaceMirror does, because the second loop reads out and no longer the source
// points.
void texturePlaceMove(const texturePlaceDef *place, float dx, float dy, point2dDef *out) {
  point2dDef c;
  limitCenter(place->raster, place->center.x + dx, place->center.y + dy, &c);
  /* The shifted outline decides the factor; it then shrinks about c. */
  for (int i = 0; i < place->nbPoints; i++) {
    out[i].x = place->points[i].x + dx;
    out[i].y = place->points[i].y + dy;
  }
  float s = fitFactor(place->raster, out, place->nbPoints, &c);
  for (int i = 0; i < place->nbPoints; i++) {
    // Taking off the shift and the old centre leaves the point's offset from the centre, which is
    // scaled and set about the limited centre. With centre 100, dx 20, a point at 110 and s 1, it
    // goes 130, then 10, then 130.
    out[i].x = (out[i].x - dx - place->center.x) * s + c.x;
    out[i].y = (out[i].y - dy - place->center.y) * s + c.y;
  }
}

void texturePlaceRotate(const texturePlaceDef *place, int angle, point2dDef *out) {
  // Brings negative and large angles to 0 .. 359, since % keeps the sign in C++: -90 becomes 270.
  angle = (angle % 360 + 360) % 360;
  point2dDef c;
  limitCenter(place->raster, place->center.x, place->center.y, &c);
  float cs = floatCos(angle), sn = floatSin(angle);
  for (int i = 0; i < place->nbPoints; i++) {
    float dx = place->points[i].x - c.x, dy = place->points[i].y - c.y;
    // y grows downwards, so a positive angle turns clockwise on screen: at 90 an offset (1, 0)
    // becomes (0, 1), below the centre.
    out[i].x = c.x + cs * dx - sn * dy;
    out[i].y = c.y + sn * dx + cs * dy;
  }
  shrinkInto(place->raster, out, place->nbPoints, &c);
}

// Scales about the limited centre, then shrinks again if the result leaves the texture, so a large
// factor stops where the outline meets an edge.
void texturePlaceScale(const texturePlaceDef *place, float factor, point2dDef *out) {
  point2dDef c;
  limitCenter(place->raster, place->center.x, place->center.y, &c);
  for (int i = 0; i < place->nbPoints; i++) {
    out[i].x = c.x + factor * (place->points[i].x - c.x);
    out[i].y = c.y + factor * (place->points[i].y - c.y);
  }
  shrinkInto(place->raster, out, place->nbPoints, &c);
}

// Sets the centre to the middle of the points' box and the handle to its lower right corner.
// Points (10,20), (50,20) and (50,60) give centre (30,40) and handle (50,60). It must follow a
// change of points for the squares to match the outline.
void texturePlaceFrame(texturePlaceDef *place) {
  if (place->nbPoints <= 0) return;
  float minX = place->points[0].x, maxX = minX, minY = place->points[0].y, maxY = minY;
  for (int i = 1; i < place->nbPoints; i++) {
    minX = fminf(minX, place->points[i].x);
    maxX = fmaxf(maxX, place->points[i].x);
    minY = fminf(minY, place->points[i].y);
    maxY = fmaxf(maxY, place->points[i].y);
  }
  place->center.x = (minX + maxX) / 2;
  place->center.y = (minY + maxY) / 2;
  place->handle.x = maxX;
  place->handle.y = maxY;
}

void texturePlaceMirror(texturePlaceDef *place) {
  // Reflects about the vertical line through the centre: with centre 100, x 130 becomes 70.
  for (int i = 0; i < place->nbPoints; i++) place->points[i].x = 2 * place->center.x - place->points[i].x;
  // A move by nothing, used for its fitting: mirrored points outside the texture are shrunk back
  // about the centre.
  texturePlaceMove(place, 0, 0, place->points);
}

/* --- drawing --- */

/* Drawing needs a window on screen; records outside one draw nothing. */
static int drawBegin(grObjDef *object) { return object->owner && object->owner->isOpen && grDrawBegin(object); }

// Skips the 3 pixel border and truncates to a pixel: with o->x 10 and zoom 2, x 10.6 gives 10 + 3
// + 21 = 34.
static int screenX(const grObjDef *o, const texturePlaceDef *p, float x) { return o->x + 3 + (int)(p->zoom * x); }
static int screenY(const grObjDef *o, const texturePlaceDef *p, float y) { return o->y + 3 + (int)(p->zoom * y); }

/* The outline of a 5 x 5 square, each pixel inverted once. */
static void xorSquare(int x, int y) {
  // Each side stops one pixel before the next corner; a corner drawn by two sides would be
  // inverted twice and so vanish.
  xorLine(x - 2, y - 2, x + 1, y - 2);
  xorLine(x + 2, y - 2, x + 2, y + 1);
  xorLine(x + 2, y + 2, x - 1, y + 2);
  xorLine(x - 2, y + 2, x - 2, y - 1);
}

static void xorSegment(const grObjDef *o, const texturePlaceDef *p, const point2dDef *a, const point2dDef *b) {
  xorLine(screenX(o, p, a->x), screenY(o, p, a->y), screenX(o, p, b->x), screenY(o, p, b->y));
}

// Inverting twice restores the picture, so a second call with the same points erases the outline.
static void xorOutline(grObjDef *o, const texturePlaceDef *p, const point2dDef *points) {
  if (!drawBegin(o)) return;
  setColor(255);
  for (int i = 0; i < p->nbPoints; i++) {
    // The added nbPoints - 1 pairs point 0 with the last one, which closes the outline without a
    // negative index.
    xorSegment(o, p, &points[(i + p->nbPoints - 1) % p->nbPoints], &points[i]);
    xorSquare(screenX(o, p, points[i].x), screenY(o, p, points[i].y));
  }
  grDrawEnd(o);
}

/* The two edges at vertex i and its square. */
static void xorVertex(grObjDef *o, const texturePlaceDef *p, int i) {
  if (!drawBegin(o)) return;
  setColor(255);
  int n = p->nbPoints;
  xorSegment(o, p, &p->points[(i + n - 1) % n], &p->points[i]);
  xorSegment(o, p, &p->points[i], &p->points[(i + 1) % n]);
  xorSquare(screenX(o, p, p->points[i].x), screenY(o, p, p->points[i].y));
  grDrawEnd(o);
}

static void clearInner(grObjDef *o) {
  if (!drawBegin(o)) return;
  setColor(VIEW_GREY);
  // Stops inside the 3 pixel border, so the sunken box drawn by texturePlaceDraw stays.
  putRectangle(o->x + 3, o->y + 3, o->x + o->width - 4, o->y + o->height - 4);
  grDrawEnd(o);
}

void texturePlaceDraw(grObjDef *object) {
  texturePlaceDef *p = (texturePlaceDef *)((grUserDef *)object)->data;
  if (!p) return;
  if (drawBegin(object)) {
    setColor(VIEW_GREY);
    putRectangle(object->x, object->y, object->x + object->width - 1, object->y + object->height - 1);
    drawDownBox(object->x, object->y, object->width, object->height);
    // The zoomed image is made at the first draw and kept; loading another texture sets it to 0 so
    // that it is made again.
    if (!p->image) {
      if (p->zoom != 1) {
        rasterDef *zoomed =
            scaleRaster(p->raster, (int)(p->raster->width * p->zoom), (int)(p->raster->height * p->zoom));
        if (zoomed) p->image = rasterToImage(zoomed);
        freeRaster(zoomed);
      } else {
        p->image = rasterToImage(p->raster);
      }
    }
    if (p->image) putImage(p->image, object->x + 3, object->y + 3);
    grDrawEnd(object);
    // xorOutline opens and closes drawing itself, hence the grDrawEnd before it.
    xorOutline(object, p, p->points);
    // The centre and handle cannot be dragged in free mode, so their squares are left out there.
    if (p->mode != TEXTURE_PLACE_FREE && drawBegin(object)) {
      setColor(255);
      xorSquare(screenX(object, p, p->center.x), screenY(object, p, p->center.y));
      xorSquare(screenX(object, p, p->handle.x), screenY(object, p, p->handle.y));
      grDrawEnd(object);
    }
  }
  // Drawing also hands the points on to the face. This stands outside the drawBegin test, so it
  // happens without a window on screen too.
  if (p->apply) p->apply();
}

/* --- events --- */

static int hits(const grObjDef *o, const texturePlaceDef *p, const point2dDef *point, int mx, int my) {
  // Measured in screen pixels, so the 3 x 3 target stays the same size at any zoom.
  return abs(mx - screenX(o, p, point->x)) < 2 && abs(my - screenY(o, p, point->y)) < 2;
}

// The inverse of screenX and screenY. The result is not limited to the texture; callers do that.
static void mouseToTexture(const grObjDef *o, const texturePlaceDef *p, int mx, int my, float *x, float *y) {
  *x = (float)(mx - (o->x + 3)) / p->zoom;
  *y = (float)(my - (o->y + 3)) / p->zoom;
}

/* The working outline for the proportional drag step at the last mouse. */
static void proportionalStep(grObjDef *o, texturePlaceDef *p) {
  // Works from the points at the start of the drag, not from the last step, so rounding does not
  // build up; the place itself is left unchanged.
  materialTextureWinDef *w = &textureWin;
  if (w->drag == 0) {
    // Screen pixels back to texture pixels: at zoom 2, a mouse 10 to the right moves the outline
    // by 5.
    float dx = (w->lastX - screenX(o, p, p->center.x)) / p->zoom;
    float dy = (w->lastY - screenY(o, p, p->center.y)) / p->zoom;
    texturePlaceMove(p, dx, dy, w->work);
  } else if (p->mode == TEXTURE_PLACE_ROTATE) {
    // The handle is truncated to the pixel it is drawn on, as the mouse position is; a drag
    // starting on that pixel then gives an angle of exactly 0.
    float l = (int)(p->zoom * p->handle.x) / p->zoom - p->center.x;
    float m = (int)(p->zoom * p->handle.y) / p->zoom - p->center.y;
    float mx, my;
    mouseToTexture(o, p, w->lastX, w->lastY, &mx, &my);
    float n = mx - p->center.x, q = my - p->center.y;
    float hl = sqrtf(l * l + m * m), ml = sqrtf(n * n + q * q);
    int angle = 0;
    /* A handle or a mouse on the centre gives no direction: no turn. */
    if (hl > 0 && ml > 0) {
      l /= hl, m /= hl, n /= ml, q /= ml;
      // Rounding can bring the product just past 1 or -1, where acosf gives no number.
      float cosine = fmaxf(-1, fminf(1, l * n + m * q));
      angle = (int)(acosf(cosine) * 180 / (float)M_PI + 0.5f);
      // acosf yields 0 .. 180 without a side; the sign of the cross product tells it. Handle (1,
      // 0) and mouse (0, -1) give 90 with a product of -1, so the turn is 270.
      if (angle != 0 && l * q - m * n < 0) angle = 360 - angle;
    }
    texturePlaceRotate(p, angle, w->work);
  } else {
    float mx, my;
    mouseToTexture(o, p, w->lastX, w->lastY, &mx, &my);
    float hx = p->handle.x - p->center.x, hy = p->handle.y - p->center.y;
    float handle = sqrtf(hx * hx + hy * hy);
    // Ratio of the distances from the centre: handle at 50 and mouse at 75 give 1.5. A handle on
    // the centre has no distance to divide by and gives 1.
    float factor =
        handle > 0 ? sqrtf((mx - p->center.x) * (mx - p->center.x) + (my - p->center.y) * (my - p->center.y)) / handle
                   : 1;
    texturePlaceScale(p, factor, w->work);
  }
}

static void endDrag(grObjDef *o) {
  // The full redraw clears what inverted drawing left in the view, and its apply step passes the
  // final points to the face and preview.
  textureWin.drag = -1;
  clearInner(o);
  texturePlaceDraw(o);
}

int texturePlaceEvent(int type, int x, int y, int, grObjDef *object) {
  materialTextureWinDef *w = &textureWin;
  texturePlaceDef *p = (texturePlaceDef *)((grUserDef *)object)->data;
  // Without points there is nothing to grab, and the index arithmetic modulo nbPoints would divide
  // by zero.
  if (!p || p->nbPoints <= 0) return 1;
  if (p->mode == TEXTURE_PLACE_FREE) {
    if (type == grEvButtonDown) {
      for (int i = 0; i < p->nbPoints; i++)
        if (hits(object, p, &p->points[i], x, y)) {
          // Where vertices overlap, the one with the lowest index is taken.
          w->drag = i;
          xorVertex(object, p, i);
          break;
        }
    } else if (type == grEvDrag && w->drag >= 0 && w->drag < p->nbPoints) {
      // Erases the two edges at the old position; the point may change after this and not before.
      xorVertex(object, p, w->drag);
      point2dDef *point = &p->points[w->drag];
      mouseToTexture(object, p, x, y, &point->x, &point->y);
      limitCenter(p->raster, point->x, point->y, point);
      xorVertex(object, p, w->drag);
      if (p->apply) p->apply();
    } else if (type == grEvButtonUp && w->drag >= 0) {
      endDrag(object);
    }
    return 1;
  }
  if (type == grEvButtonDown) {
    const point2dDef *hit = NULL;
    // The centre is tested first, so it wins where both squares fall together.
    if (hits(object, p, &p->center, x, y)) {
      w->drag = 0, hit = &p->center;
    } else if (hits(object, p, &p->handle, x, y)) {
      w->drag = 1, hit = &p->handle;
    }
    if (!hit) return 1;
    // The drag starts from the square's own pixel rather than the mouse's, which may be one pixel
    // off; otherwise a centre drag would begin with a small jump.
    w->lastX = screenX(object, p, hit->x);
    w->lastY = screenY(object, p, hit->y);
    gFree(w->work);
    w->work = (point2dDef *)gMallocArray(p->nbPoints, sizeof(point2dDef));
    memcpy(w->work, p->points, (size_t)p->nbPoints * sizeof(point2dDef));
  } else if (type == grEvDrag && w->drag >= 0 && w->work) {
    // Rebuilds the outline of the previous mouse position so that drawing it again erases it;
    // lastX and lastY may move on only after that.
    proportionalStep(object, p);
    xorOutline(object, p, w->work);
    w->lastX = x, w->lastY = y;
    proportionalStep(object, p);
    xorOutline(object, p, w->work);
    if (p->apply) p->apply();
  } else if (type == grEvButtonUp && w->drag >= 0 && w->work) {
    w->lastX = x, w->lastY = y;
    proportionalStep(object, p);
    // In the proportional modes the points change here, on release, and not while dragging.
    memcpy(p->points, w->work, (size_t)p->nbPoints * sizeof(point2dDef));
    // The turned or scaled outline has a new box, so centre and handle are taken afresh for the
    // next drag.
    texturePlaceFrame(p);
    gFree(w->work);
    w->work = NULL;
    endDrag(object);
  }
  return 1;
}

// Takes no argument, being called through the place's apply pointer, and so finds the face through
// textureWin. Positions are truncated to whole pixels: 10.9 is stored as 10.
void texturePlaceApply(void) {
  materialTextureWinDef *w = &textureWin;
  texturePlaceDef *p = w->place;
  if (!p || !w->mesh) return;
  face3dDef *face = editedFace();
  if (face->texturePos)
    for (int i = 0; i < p->nbPoints && i < face->nbPoints; i++) {
      face->texturePos[i].u = (int)p->points[i].x;
      face->texturePos[i].v = (int)p->points[i].y;
    }
  if (w->preview) drawIfOpen(w->preview);
}

/* --- options and buttons --- */

static void setMode(int mode, int proportional, int rotate, int scale) {
  // Sets the mode and the four radio marks together so that they cannot disagree; drawing is left
  // to redrawOptions.
  materialTextureWinDef *w = &textureWin;
  if (w->place) w->place->mode = mode;
  w->proportional.checked = (unsigned char)proportional;
  w->free.checked = (unsigned char)!proportional;
  w->rotate.checked = (unsigned char)rotate;
  w->scale.checked = (unsigned char)scale;
}

// Rotate and Scale share the same view, so a change between them redraws just their marks. Going
// to or from Free passes all, because the centre and handle squares appear or vanish.
static void redrawOptions(int all) {
  materialTextureWinDef *w = &textureWin;
  drawIfOpen(&w->rotate);
  drawIfOpen(&w->scale);
  if (!all) return;
  drawIfOpen(&w->free);
  drawIfOpen(&w->proportional);
  drawIfOpen(&w->view);
}

int materialTextureFreeCallback(grObjDef *) {
  setMode(TEXTURE_PLACE_FREE, 0, 0, 0);
  redrawOptions(1);
  return 1;
}

int materialTextureProportionalCallback(grObjDef *) {
  setMode(TEXTURE_PLACE_ROTATE, 1, 1, 0);
  redrawOptions(1);
  return 1;
}

// With Free chosen, the click falls back to free mode and clears both marks. The argument is
// unused, so materialTextureWinPrepare can pass null.
int materialTextureRotateCallback(grObjDef *) {
  if (textureWin.proportional.checked)
    setMode(TEXTURE_PLACE_ROTATE, 1, 1, 0);
  else
    setMode(TEXTURE_PLACE_FREE, 0, 0, 0);
  redrawOptions(0);
  return 1;
}

int materialTextureScaleCallback(grObjDef *) {
  if (textureWin.proportional.checked)
    setMode(TEXTURE_PLACE_SCALE, 1, 0, 1);
  else
    setMode(TEXTURE_PLACE_FREE, 0, 0, 0);
  redrawOptions(0);
  return 1;
}

int materialTextureSymmetryCallback(grObjDef *) {
  if (!textureWin.place) return 1;
  texturePlaceMirror(textureWin.place);
  // On screen, this redraw also applies the mirrored points to the face. Off screen nothing is
  // drawn, and the points stay in the place until applied or finished.
  drawIfOpen(&textureWin.view);
  return 1;
}

static float fitZoom(const rasterDef *raster, const grObjDef *view) {
  // The smaller ratio lets both sides fit: in the 264 pixel space, a 528 x 264 texture gives 0.5
  // and 1, so 0.5. Small textures are enlarged.
  float zx = (float)(view->width - 6) / (float)raster->width;
  float zy = (float)(view->height - 6) / (float)raster->height;
  return zx < zy ? zx : zy;
}

/* Index of map in the mesh's table, appended when absent. */
static int meshTextureIndex(obj3dDef *mesh, midmapDef *map) {
  for (int i = 0; i < mesh->nbTextures; i++)
    if (mesh->textures[i] == map) return i;
  // The table may move here, so a pointer to it taken earlier no longer holds. Existing indices
  // keep their meaning, since the new entry goes last.
  mesh->textures = (midmapDef **)gReallocArray(mesh->textures, (mesh->nbTextures + 1), sizeof(midmapDef *));
  mesh->textures[mesh->nbTextures] = map;
  return mesh->nbTextures++;
}

int materialTextureLoadCallback(grObjDef *) {
  materialTextureWinDef *w = &textureWin;
  if (!w->place || !w->mesh) return 1;
  face3dDef *face = editedFace();
  // An index outside the mesh's table counts as no current texture.
  midmapDef *current =
      face->texture >= 0 && face->texture < w->mesh->nbTextures ? w->mesh->textures[face->texture] : NULL;
  midmapDef *map = materialDialogs.textureList(current);
  if (!map || map->width <= 0 || map->height <= 0) return 1;
  rasterDef *raster = midmapToRaster(map);
  polygon2dDef *polygon = faceToPolygon2d(w->mesh, w->faceIndex);
  // The loop below writes one position for each face point, so the counts must agree. On failure
  // both temporaries are freed and the face keeps its texture and positions.
  if (!raster || !polygon || polygon->nbPoints != face->nbPoints) {
    freeRaster(raster);
    freePolygon2d(polygon);
    return 1;
  }
  /* The index and the new positions go in together, once both are known. */
  face->texture = meshTextureIndex(w->mesh, map);
  for (int i = 0; i < face->nbPoints; i++) {
    // Scaling by the size less one keeps a coordinate of 1 on the last pixel: 0.5 in a 256 wide
    // map gives 127.
    face->texturePos[i].u = (int)((map->width - 1) * polygon->points[i].x);
    face->texturePos[i].v = (int)((map->height - 1) * polygon->points[i].y);
  }
  freePolygon2d(polygon);
  texturePlaceDef *p = w->place;
  freeRaster(p->raster);
  // The place owns the raster from here on; the old one was freed just before.
  p->raster = raster;
  if (p->image) freeImage(p->image);
  p->image = 0;
  p->zoom = fitZoom(raster, &w->view);
  p->apply = NULL;
  clearInner(&w->view);
  drawIfOpen(&w->view);
  if (w->preview) drawIfOpen(w->preview);
  return 1;
}

int materialTextureOkCallback(grObjDef *) {
  textureWin.result = 1;
  rmWindow(textureWin.window.id);
  return 0;
}

int materialTextureCancelCallback(grObjDef *) {
  textureWin.result = 0;
  rmWindow(textureWin.window.id);
  return 0;
}

grObjDef *materialTextureView(void) { return textureWin.place ? &textureWin.view : NULL; }
texturePlaceDef *materialTexturePlace(void) { return textureWin.place; }

int materialTextureSavePreview(const char *path) {
  if (!textureWin.preview) return 0;
  view3dDef *view = (view3dDef *)textureWin.preview->data;
  view3dRender(view);
  return view3dSavePicture(view, path);
}

/* --- the window --- */

static void place(grObjDef *object, int type, int x, int y, int width, int height, int resize) {
  // Callers reset the record first and place it afterwards; the other way round, the reset would
  // wipe the position and resize flags.
  placeObject(object, &textureWin.window, type, x, y, width, height);
  object->resize = resize;
}

static void fillButton(buttonDef *b, int x, int y, int width, const char *text, grCallbackFn fn, int resize) {
  *b = buttonDef();
  place(b, grButton, x, y, width, 20, resize);
  b->text = text;
  b->callback = fn;
}

static void fillRadio(radioDef *r, int x, int y, const char *text, int checked, grCallbackFn fn) {
  *r = radioDef();
  place(r, grRadio, x, y, 130, 20, GR_RESIZE_X);
  r->text = text;
  r->checked = (unsigned char)checked;
  r->callback = fn;
}

static void fillWindow(void) {
  materialTextureWinDef *w = &textureWin;
  w->view = grUserDef();
  place(&w->view, grUser, 10, 10, VIEW_SIZE, VIEW_SIZE, GR_RESIZE_WIDTH | GR_RESIZE_HEIGHT);
  w->view.drawFn = texturePlaceDraw;
  w->view.eventFn = texturePlaceEvent;
  fillButton(&w->load, 20, 310, 110, "Load image...", materialTextureLoadCallback, GR_RESIZE_Y);
  w->frame = groupDef();
  place(&w->frame, grGroup, 300, 240, 320, 120, GR_RESIZE_WIDTH | GR_RESIZE_X);
  w->frame.title = "Texture Place";
  fillRadio(&w->free, 460, 260, "Free", 0, materialTextureFreeCallback);
  fillRadio(&w->proportional, 310, 260, "Proportional", 1, materialTextureProportionalCallback);
  fillRadio(&w->rotate, 310, 294, "Rotate", 1, materialTextureRotateCallback);
  fillRadio(&w->scale, 310, 330, "Scale", 0, materialTextureScaleCallback);
  fillButton(&w->symmetry, 460, 330, 80, "Symmetry", materialTextureSymmetryCallback, GR_RESIZE_X);
  fillButton(&w->ok, 20, 375, 70, "Ok", materialTextureOkCallback, GR_RESIZE_Y);
  fillButton(&w->cancel, 110, 375, 70, "Cancel", materialTextureCancelCallback, GR_RESIZE_Y);
}

/* The preview looks at the face from in front of it. */
static void makePreview(obj3dDef *mesh, face3dDef *face) {
  materialTextureWinDef *w = &textureWin;
  grObjDef head = grObjDef();
  place(&head, grUser, 300, 10, 320, 200, GR_RESIZE_X);
  vector3d eye = {0, 0, 0};
  // Sums the face's corners; divided by their count below, they give the middle of the face the
  // camera looks at.
  for (int i = 0; i < face->nbPoints; i++) {
    const vector3d &v = mesh->points[face->points[i]].local;
    eye.x += v.x, eye.y += v.y, eye.z += v.z;
  }
  float n = (float)(face->nbPoints > 0 ? face->nbPoints : 1);
  float radius = mesh->nbSpheres > 0 ? mesh->sphereRadii[0] : 1;
  // The distance grows with the mesh's first sphere radius, so large and small meshes fill the
  // preview alike; a mesh without spheres counts as radius 1.
  float distance = lib3dGetFov() * radius / 200;
  const vector3d &normal = face->normal.local;
  eye = {eye.x / n + normal.x * distance, eye.y / n + normal.y * distance, eye.z / n + normal.z * distance};
  vector3d direction = {-normal.x, -normal.y, -normal.z};
  w->preview = newView3dObj(&head, &eye, &direction);
  w->preview->resize = head.resize;
  addElem(&((view3dDef *)w->preview->data)->objects, mesh);
}

// Takes over the raster, which freePlace later frees. The view must already have its size, because
// fitZoom reads it.
static texturePlaceDef *newPlace(const face3dDef *face, rasterDef *raster) {
  texturePlaceDef *p = (texturePlaceDef *)gMalloc((int)sizeof(texturePlaceDef));
  // Zeroing leaves image at none, so the first draw makes it.
  memset(p, 0, sizeof *p);
  p->nbPoints = face->nbPoints;
  p->points = (point2dDef *)gMallocArray((face->nbPoints > 0 ? face->nbPoints : 1), sizeof(point2dDef));
  for (int i = 0; i < face->nbPoints; i++) {
    p->points[i].x = (float)face->texturePos[i].u;
    p->points[i].y = (float)face->texturePos[i].v;
  }
  p->raster = raster;
  p->zoom = fitZoom(raster, &textureWin.view);
  p->mode = TEXTURE_PLACE_ROTATE;
  p->apply = texturePlaceApply;
  texturePlaceFrame(p);
  return p;
}

static void freePlace(texturePlaceDef *p) {
  if (!p) return;
  gFree(p->points);
  freeRaster(p->raster);
  if (p->image) freeImage(p->image);
  gFree(p);
}

// Sets up everything but the window on screen, so the editor can also be driven without a display.
// After a return of 1, materialTextureFinish must be called to release it; a return of 0 leaves
// nothing to release.
int materialTextureWinPrepare(obj3dDef *mesh, int faceIndex) {
  materialTextureWinDef *w = &textureWin;
  if (!mesh || mesh->nbFaces <= 0 || w->place) return 0;
  // An index out of range means face 0 rather than a refusal: in a mesh of 12 faces, both -1 and
  // 12 edit face 0.
  if (faceIndex < 1 || faceIndex >= mesh->nbFaces) faceIndex = 0;
  face3dDef *face = &mesh->faces[faceIndex];
  if (face->texture < 0 || face->texture >= mesh->nbTextures || !face->texturePos || face->nbPoints <= 0) return 0;
  rasterDef *raster = midmapToRaster(mesh->textures[face->texture]);
  if (!raster || raster->width <= 0 || raster->height <= 0) {
    freeRaster(raster);
    return 0;
  }
  w->result = 0; /* closed otherwise than by a button: as "Cancel" */
  w->mesh = mesh;
  w->faceIndex = faceIndex;
  w->savedTexture = face->texture;
  // Saved before anything can apply new positions; drawing alone already writes to the face.
  w->savedPos = (texturePosDef *)gMallocArray(face->nbPoints, sizeof(texturePosDef));
  memcpy(w->savedPos, face->texturePos, (size_t)face->nbPoints * sizeof(texturePosDef));
  w->drag = -1;
  // Must come before newPlace, which takes the zoom from the view's size.
  fillWindow();
  makePreview(mesh, face);
  w->place = newPlace(face, raster);
  w->view.data = w->place;
  // Proportional was marked by fillWindow, so this sets rotate mode and the matching marks, now
  // that the place exists.
  materialTextureRotateCallback(NULL);
  return 1;
}

void materialTextureWinOpen(obj3dDef *mesh, int faceIndex) {
  materialTextureWinDef *w = &textureWin;
  if (!materialTextureWinPrepare(mesh, faceIndex)) return;
  grObjDef *records[] = {&w->view,   w->preview, &w->load,     &w->frame, &w->free,  &w->proportional,
                         &w->rotate, &w->scale,  &w->symmetry, &w->ok,    &w->cancel};
  for (grObjDef *record : records) addObject(&w->window, record);
  w->window.keyFn = NULL;
  w->window.resizeFn = NULL;
  w->window.closeFn = NULL;
  w->window.fixedSize = 0;
  // If the window cannot be added, the loop is skipped, and the result still 0 makes
  // materialTextureFinish put the face back.
  if (addWindow(&w->window, CENTERED, CENTERED, "Texture Material Cfg", 650, 415)) mainBlockLoop();
  // The window is cleaned while its preview record still exists; materialTextureFinish frees that
  // record.
  cleanWindow(&w->window);
  materialTextureFinish(w->result);
}

void materialTextureFinish(int result) {
  materialTextureWinDef *w = &textureWin;
  texturePlaceDef *p = w->place;
  // A second call finds no place and does nothing, so nothing is freed twice.
  if (!p) return;
  freeView3dObj(w->preview);
  w->preview = NULL;
  w->result = result;
  face3dDef *face = editedFace();
  if (w->result == 1 && face->texturePos) {
    for (int i = 0; i < p->nbPoints && i < face->nbPoints; i++) {
      int x = (int)p->points[i].x, y = (int)p->points[i].y;
      // Truncated and limited to the texture: in a 256 wide one, 260 is stored as 255.
      face->texturePos[i].u = x < 0 ? 0 : x > p->raster->width - 1 ? p->raster->width - 1 : x;
      face->texturePos[i].v = y < 0 ? 0 : y > p->raster->height - 1 ? p->raster->height - 1 : y;
    }
  } else if (face->texturePos && face->texture >= 0) {
    // The positions and the texture index go back together, since positions are pixels of that one
    // texture.
    memcpy(face->texturePos, w->savedPos, (size_t)face->nbPoints * sizeof(texturePosDef));
    face->texture = w->savedTexture;
  }
  gFree(w->savedPos);
  w->savedPos = NULL;
  gFree(w->work);
  w->work = NULL;
  // Cleared before the place is freed, so a later draw or event on the view returns at once
  // instead of reading freed memory.
  w->view.data = NULL;
  freePlace(p);
  w->place = NULL;
  w->mesh = NULL;
  w->drag = -1;
}
