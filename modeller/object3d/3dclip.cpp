/* Sutherland-Hodgman clipping of the renderer's polygon: the near plane
   z = 1 in view space, then the four edges of the target in pixel space.
   The stages ping-pong between lib3d.clipPoints and lib3d.clipWork, which
   grow with the polygon (a stage can turn n vertices into 1.5 n). */
#include <math.h>
#include <string.h>

#include "3dclip.h"
#include "3drender.h"
#include "zkmem.h"
#include "zksys.h"

clipPoint3d *lib3dClipReserve(int n) {
  if (n > lib3d.maxClipPoints) {
    int size = lib3d.maxClipPoints < 64 ? 64 : lib3d.maxClipPoints;
    while (size < n) size *= 2;
    int bytes = size * (int)sizeof(clipPoint3d);
    lib3d.clipPoints = (clipPoint3d *)gRealloc(lib3d.clipPoints, bytes);
    lib3d.clipWork = (clipPoint3d *)gRealloc(lib3d.clipWork, bytes);
    lib3d.maxClipPoints = size;
  }
  return lib3d.clipPoints;
}

/* The result of a stage is in clipWork: make it the polygon. */
static void swapClip(int count) {
  clipPoint3d *t = lib3d.clipPoints;
  lib3d.clipPoints = lib3d.clipWork;
  lib3d.clipWork = t;
  lib3d.nbClipPoints = count;
}

/* Writes into out the point a fraction s of the way from p to q (3 + n
   floats). */
static inline void lerpPoint(float *out, const float *p, const float *q, float s, int floats) {
  for (int k = 0; k < floats; k++) out[k] = p[k] + (q[k] - p[k]) * s;
}

static void nearStage(int n) {
  int count = lib3d.nbClipPoints, out = 0, floats = 3 + n;
  lib3dClipReserve(count + count / 2 + 1);
  clipPoint3d *src = lib3d.clipPoints, *dst = lib3d.clipWork;
  const float *prev = src[count - 1];
  for (int i = 0; i < count; i++) {
    const float *cur = src[i];
    int curIn = cur[2] >= 1.0f, prevIn = prev[2] >= 1.0f;
    if (curIn != prevIn) {
      /* Cut in view space (projected coordinate x depth) and leave the
         point projected at depth 1. */
      float s = (1.0f - cur[2]) / (prev[2] - cur[2]);
      float *o = dst[out++];
      o[0] = cur[0] * cur[2] + (prev[0] * prev[2] - cur[0] * cur[2]) * s;
      o[1] = cur[1] * cur[2] + (prev[1] * prev[2] - cur[1] * cur[2]) * s;
      o[2] = 1.0f;
      for (int k = 3; k < floats; k++) o[k] = cur[k] + (prev[k] - cur[k]) * s;
    }
    if (curIn) memcpy(dst[out++], cur, sizeof(float) * floats);
    prev = cur;
  }
  swapClip(out);
}

/* One screen edge: axis 0 (x) or 1 (y); keep the side where the coordinate
   is >= limit (keepAbove) or <= limit. */
static void edgeStage(int n, int axis, float limit, int keepAbove) {
  int count = lib3d.nbClipPoints, out = 0, floats = 3 + n;
  lib3dClipReserve(count + count / 2 + 1);
  clipPoint3d *src = lib3d.clipPoints, *dst = lib3d.clipWork;
  const float *prev = src[count - 1];
  for (int i = 0; i < count; i++) {
    const float *cur = src[i];
    int curIn = keepAbove ? cur[axis] >= limit : cur[axis] <= limit;
    int prevIn = keepAbove ? prev[axis] >= limit : prev[axis] <= limit;
    if (curIn != prevIn) {
      float s = (prev[axis] - limit) / (prev[axis] - cur[axis]);
      float *o = dst[out++];
      lerpPoint(o, prev, cur, s, floats);
      o[axis] = limit;
    }
    if (curIn) memcpy(dst[out++], cur, sizeof(float) * floats);
    prev = cur;
  }
  swapClip(out);
}

static void clipToTarget(int n, int width, int height) {
  time3d.start = getTime();
  int count = lib3d.nbClipPoints;
  if (count <= 0 || width <= 0 || height <= 0 || !lib3d.clipPoints) {
    lib3d.nbClipPoints = 0;
    return;
  }
  if (n < 0) n = 0;
  if (n > CLIP3D_FLOATS - 3) n = CLIP3D_FLOATS - 3;
  float hw = (float)(width / 2), hh = (float)(height / 2);
  float cx = lib3d.centerX, cy = lib3d.centerY;
  clipPoint3d *p = lib3d.clipPoints;

  int inside = 1;
  for (int i = 0; i < count && inside; i++)
    inside = -hw < p[i][0] && p[i][0] < hw && -hh < p[i][1] && p[i][1] < hh && p[i][2] >= 1.0f;
  if (inside) {
    for (int i = 0; i < count; i++) {
      p[i][0] = cx + p[i][0];
      p[i][1] = cy - p[i][1];
      if (p[i][2] > LIB3D_MAX_DEPTH) p[i][2] = LIB3D_MAX_DEPTH;
    }
    time3d.clipping += time3dSince(time3d.start);
    return;
  }

  /* A vertex without a finite position cannot be cut sensibly. */
  for (int i = 0; i < count; i++)
    if (!isfinite(p[i][0]) || !isfinite(p[i][1]) || !isfinite(p[i][2])) {
      lib3d.nbClipPoints = 0;
      return;
    }

  nearStage(n);
  if (lib3d.nbClipPoints <= 2) return;
  p = lib3d.clipPoints;
  for (int i = 0; i < lib3d.nbClipPoints; i++) {
    p[i][0] = cx + p[i][0];
    p[i][1] = cy - p[i][1];
  }
  edgeStage(n, 0, 0.0f, 1);
  if (lib3d.nbClipPoints <= 2) return;
  edgeStage(n, 0, lib3d.maxX, 0);
  if (lib3d.nbClipPoints <= 2) return;
  edgeStage(n, 1, 0.0f, 1);
  if (lib3d.nbClipPoints <= 2) return;
  edgeStage(n, 1, lib3d.maxY, 0);
  p = lib3d.clipPoints;
  for (int i = 0; i < lib3d.nbClipPoints; i++)
    if (p[i][2] > LIB3D_MAX_DEPTH) p[i][2] = LIB3D_MAX_DEPTH;
  time3d.clipping += time3dSince(time3d.start);
}

void clip3dFace(int n) {
  const canvasDef *c = lib3d.canvas;
  clipToTarget(n, c ? c->width : 0, c ? c->height : 0);
}

void clip3dFaceRgb(int n) {
  const rasterDef *r = lib3d.raster;
  clipToTarget(n, r ? r->width : 0, r ? r->height : 0);
}
