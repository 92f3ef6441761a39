/* Untextured canvas rasterisers: no shading, flat, Phong, border, point and
   edge. The canvas holds colour-cube indices; shades come from the dither
   patterns of the face's colour, a pixel at column x of row r taking
   pattern byte (r & 1) * 2 + (x & 1). */
#include <string.h>

#include "3dface.h"
#include "3drender.h"
#include "3dscan.h"
#include "canvasdraw.h"
#include "zksys.h"

/* Columns lx..rx of a row in the two pattern bytes of the row's phase. */
static inline void fillDither(unsigned char *row, int lx, int rx, unsigned char even, unsigned char odd) {
  if (even == odd) {
    memset(row + lx, even, (size_t)(rx - lx + 1));
    return;
  }
  int x = lx;
  if (x & 1) row[x++] = odd;
  for (; x < rx; x += 2) {
    row[x] = even;
    row[x + 1] = odd;
  }
  if (x == rx) row[x] = even;
}

/* Walks the clipped polygon's x into the edge tables; 0 when nothing is to
   be filled. The walk's time goes to scan; lap receives the clock after it. */
static int walkOutline(int rows, int *top, int *bottom, int *lap) {
  int start = getTime();
  int *v = scan3dLoad(0, NULL);
  int ok = scan3dEdges(v, lib3d.nbClipPoints, 0, NULL, rows, top, bottom);
  *lap = scan3dLap(&time3d.scan, start);
  return ok;
}

/* Fills the clipped polygon, every row from its left to its right end
   inclusive, in a dither pattern (pattern bytes 0 and 1 on even rows, 2 and
   3 on odd rows). */
static void fillPattern(const unsigned char *pattern) {
  int rows = scan3dCanvasRows(), top, bottom, start;
  if (!rows || !walkOutline(rows, &top, &bottom, &start)) return;
  canvasDef *canvas = lib3d.canvas;
  for (int r = top; r <= bottom; r++) {
    int lx = lib3d.leftEdges[r].x, rx = lib3d.rightEdges[r].x;
    scan3dClampSpan(&lx, &rx, canvas->width);
    if (lx > rx) continue;
    const unsigned char *p = pattern + (r & 1) * 2;
    fillDither(canvas->lines[r], lx, rx, p[0], p[1]);
  }
  scan3dLap(&time3d.flatDraw, start);
}

void draw3dFaceNoShading(face3dDef *face, obj3dDef *object) {
  if (clip3dFaceFlat(face, object->points) < 3) return;
  fillPattern(scan3dPatterns(face->color) + 4 * 50);
}

void draw3dFaceFlat(face3dDef *face, obj3dDef *object) {
  if (clip3dFaceFlat(face, object->points) < 3) return;
  face->level = scan3dFlatLevel(face, &face->normal.view);
  int fade = scan3dClampFade(50 - (face->level * 50) / 255);
  fillPattern(scan3dPatterns(face->color) + 4 * fade);
}

void draw3dFacePhong(face3dDef *face, obj3dDef *object) {
  if (clip3dFacePhong(face, object->points, object->normals, object->nbNormals) < 3) return;
  int rows = scan3dCanvasRows();
  if (!rows) return;
  int start = getTime();
  const int slots[1] = {3};
  int *v = scan3dLoad(1, slots);
  int n = lib3d.nbClipPoints;
  /* The walk carries the pattern offset 200 - 200 L / 255 (fixed point):
     full light 0, no light 200. */
  for (int i = 0; i < n; i++) {
    int *value = v + i * SCAN3D_STRIDE + 2;
    if (*value < -2000 * 4096) *value = -2000 * 4096;
    *value = 200 * 4096 - (*value * 200) / 255;
  }
  const size_t offsets[1] = {SCAN3D_LIGHT};
  int top, bottom;
  int ok = scan3dEdges(v, n, 1, offsets, rows, &top, &bottom);
  start = scan3dLap(&time3d.scan, start);
  if (!ok) return;
  canvasDef *canvas = lib3d.canvas;
  const unsigned char *patterns = scan3dPatterns(face->color);
  for (int r = top; r <= bottom; r++) {
    const edge3dDef *le = &lib3d.leftEdges[r], *re = &lib3d.rightEdges[r];
    int lx = le->x, rx = re->x;
    if (lx >= rx) continue;
    int step = scan3dStep(le->light, re->light, rx - lx);
    int light = le->light + step * scan3dClampSpan(&lx, &rx, canvas->width);
    unsigned char *row = canvas->lines[r];
    const unsigned char *phase = patterns + (r & 1) * 2;
    for (int x = lx; x <= rx; x++) {
      /* A light level below 0 would point past the colour's last fade. */
      int offset = light >> 12;
      offset = offset < 0 ? 0 : offset > 200 ? 200 : offset;
      row[x] = phase[(offset & ~3) + (x & 1)];
      light += step;
    }
  }
  scan3dLap(&time3d.gouraudDraw, start);
}

/* Integer parts of the clipped vertex i. */
static inline int clipX(int i) { return (int)lib3d.clipPoints[i][0]; }
static inline int clipY(int i) { return (int)lib3d.clipPoints[i][1]; }

void draw3dFaceBorder(face3dDef *face, obj3dDef *object) {
  if (clip3dFaceFlat(face, object->points) < 3) return;
  unsigned char plain[4];
  memset(plain, face->color, sizeof plain);
  fillPattern(plain);
  int n = lib3d.nbClipPoints;
  for (int i = 0, prev = n - 1; i < n; prev = i++)
    lineCanvas(lib3d.canvas, clipX(prev), clipY(prev), clipX(i), clipY(i), lib3d.borderColor2);
}

void draw3dFacePoint(face3dDef *face, obj3dDef *object) {
  canvasDef *canvas = lib3d.canvas;
  if (!canvas) return;
  /* The last column and the last row are never drawn. */
  for (int k = 0; k < face->nbPoints; k++) {
    const vector3d *p = &object->points[face->points[k]].view;
    if (!(p->z > 1.0f)) continue;
    int x = scan3dFixed(lib3d.centerX + p->x), y = scan3dFixed(lib3d.centerY - p->y);
    if (x < 0 || y < 0) continue;
    int column = x >> 12, row = y >> 12;
    if (column < (int)lib3d.maxX && row < (int)lib3d.maxY && column < canvas->width && row < canvas->height)
      canvas->lines[row][column] = face->color;
  }
}

void draw3dFaceEdge(face3dDef *face, obj3dDef *object) {
  if (clip3dFaceFlat(face, object->points) < 3) return;
  int start = getTime();
  /* n - 1 lines: the outline is left open between the last vertex and the
     first. */
  for (int i = 1; i < lib3d.nbClipPoints; i++)
    lineCanvas(lib3d.canvas, clipX(i), clipY(i), clipX(i - 1), clipY(i - 1), face->color);
  scan3dLap(&time3d.flatDraw, start);
}
