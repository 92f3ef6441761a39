/* The machinery the face rasterisers share after clipping: the conversion
   of the clipped polygon to 12-bit fixed point, the edge walk into the two
   scan-line tables, span bounds, texture level choice and wrapping, the dither
   patterns of the canvas, the face's material, the depth buffer check and the
   timing of the stages. Everything here runs in 32-bit integers; the inner
   loops of the rasterisers only add. */
#ifndef SCAN3D_H
#define SCAN3D_H

#include <stddef.h>

#include "3d.h"
#include "3drender.h"
#include "midmap.h"
#include "zksys.h"

/* Values per vertex of the fixed-point polygon: x, y, then up to six. */
#define SCAN3D_STRIDE 8

/* Offsets of the edge-table fields the walk can fill. */
#define SCAN3D_LIGHT offsetof(edge3dDef, light)
#define SCAN3D_U offsetof(edge3dDef, u)
#define SCAN3D_V offsetof(edge3dDef, v)
#define SCAN3D_A offsetof(edge3dDef, coefA)
#define SCAN3D_B offsetof(edge3dDef, coefB)
#define SCAN3D_RED offsetof(edge3dDef, red)
#define SCAN3D_GREEN offsetof(edge3dDef, green)
#define SCAN3D_BLUE offsetof(edge3dDef, blue)
#define SCAN3D_DEPTH offsetof(edge3dDef, depth)

/* A float in fixed point (round half up), held within +-2^29 so that the
   differences the walk divides stay 32-bit; not-a-number gives 0. */
int scan3dFixed(float value);

/* The clipped polygon in fixed point: x, y, then the clip slots listed in
   slots (2 is the depth, 3 and up the attributes). It is written over the
   clipper's work space, which is free once the polygon is clipped. */
int *scan3dLoad(int nSlots, const int *slots);

/* Walks the polygon's edges into lib3d's edge tables: values k of each
   vertex (after x and y) go to the field at offsets[k]. Rows are limited to
   the given count. Returns 0 when no row was touched, else the first and
   last row touched. */
int scan3dEdges(const int *vertices, int n, int nValues, const size_t *offsets, int rows, int *top, int *bottom);

/* Adds the milliseconds since start to a timing bucket; returns the clock
   reading, the start of the next stage. */
static inline int scan3dLap(int *bucket, int start) {
  int now = getTime();
  *bucket += (int)((unsigned)now - (unsigned)start);
  return now;
}

/* Rows and columns the current canvas or raster offers the walk. */
int scan3dCanvasRows(void);
int scan3dRasterRows(void);

/* Per-pixel step of a value over a span of len pixels (0 for none). */
static inline int scan3dStep(int left, int right, int len) { return len > 0 ? (right - left) / len : 0; }

/* Limits a span of columns lx..rx (inclusive) to 0..width-1; returns the
   pixels cut on the left, which the caller's values must skip. */
static inline int scan3dClampSpan(int *lx, int *rx, int width) {
  int cut = 0;
  if (*lx < 0) {
    cut = -*lx;
    *lx = 0;
  }
  if (*rx > width - 1) *rx = width - 1;
  return cut;
}

/* Position modulo size (both fixed point, size > 0): 0 <= result < size. */
static inline int scan3dWrap(int value, int size) {
  value %= size;
  return value < 0 ? value + size : value;
}
/* Keeps a wrapped position in 0..size-1 after adding a wrapped step. */
static inline int scan3dWrapStep(int value, int step, int size) {
  value += step;
  if (value >= size)
    value -= size;
  else if (value < 0)
    value += size;
  return value;
}

/* The 51 fade patterns of a cube colour, four bytes each (fade f at 4 f);
   a colour outside the cube gives patterns of that index itself. */
const unsigned char *scan3dPatterns(int color);
static inline int scan3dClampFade(int fade) { return fade < 0 ? 0 : fade > 50 ? 50 : fade; }

/* The canvas light level of a normal: ambient plus diffuse times the
   normal's dot product with the light's view position and intensity when
   positive, times the fog, limited to 0..255. */
int scan3dFlatLevel(const face3dDef *face, const vector3d *normal);

/* The normal used at corner k: the object's vertex normal, the first one
   for an index outside the array, the face's normal for a face or object
   without normals. */
const point3dDef *scan3dVertexNormal(const face3dDef *face, const obj3dDef *object, int k);

/* The face's material, the built-in flat one when it has none. */
static inline const rawMaterialDef *scan3dMaterial(const face3dDef *face) {
  return face->material ? face->material : &defaultMat;
}

/* 1 when the depth buffer covers the current raster (which must be set). */
static inline int scan3dDepthReady(void) {
  const rasterDef *r = lib3d.raster;
  return lib3d.zBuffer && (long long)r->width * r->height <= lib3d.zBufferSize;
}

/* The face's texture map, or null when the face has none to draw with. */
midmapDef *scan3dFaceTexture(const face3dDef *face, const obj3dDef *object, int index);

/* Mip level for the clipped polygon (slots 3 and 4 the texture position). */
int scan3dTextureLevel(const midmapDef *map);

/* Largest texture side the fixed-point addressing handles. */
#define SCAN3D_MAX_TEXTURE (1 << 18)

#endif
