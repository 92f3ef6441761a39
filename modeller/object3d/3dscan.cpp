/* Fixed-point polygon, edge walk and the helpers shared by the face
   rasterisers. */
#include "3dscan.h"

#include <math.h>
#include <string.h>

#include "color.h"

// Turns the clipped polygon held in lib3d into fixed-point vertices and walks its edges into
// lib3d.leftEdges and lib3d.rightEdges, one entry per screen row. A rasteriser calls scan3dLoad,
// may adjust the values, then passes them to scan3dEdges with a row count from scan3dCanvasRows or
// scan3dRasterRows, and fills spans between the rows returned. The other functions pick a face's
// light level, normals, dither patterns, texture and mip level. Working data sits in shared lib3d
// buffers, so one polygon must be finished before the next is loaded.
#define SCAN3D_LIMIT (1 << 29)

// One unit is 4096 steps. For -1.3 the sum is about -5324.3; the cast gives -5324, which lies
// above it, so the result drops to -5325.
int scan3dFixed(float value) {
  double f = (double)value * 4096.0 + 0.5;
  // The negated test also catches not-a-number, whose conversion to int would be undefined.
  if (!(f > -SCAN3D_LIMIT)) return isnan(f) ? 0 : -SCAN3D_LIMIT;
  if (f > SCAN3D_LIMIT) return SCAN3D_LIMIT;
  int i = (int)f; /* truncation, then down to the floor */
  return i > f ? i - 1 : i;
}

/* The fixed-point polygon takes the clipper's work space, which holds as
   many vertices as the polygon area. */
static_assert(SCAN3D_STRIDE == CLIP3D_FLOATS && sizeof(int) == sizeof(float),
              "a fixed-point vertex fills one clip vertex");

// nSlots may be at most SCAN3D_STRIDE - 2, or a vertex would spill into the next. The result lasts
// until the clip work space is written again.
int *scan3dLoad(int nSlots, const int *slots) {
  int n = lib3d.nbClipPoints;
  int *out = (int *)lib3d.clipWork;
  for (int i = 0; i < n; i++) {
    const float *p = lib3d.clipPoints[i];
    int *o = out + i * SCAN3D_STRIDE;
    o[0] = scan3dFixed(p[0]);
    o[1] = scan3dFixed(p[1]);
    for (int k = 0; k < nSlots; k++) o[2 + k] = scan3dFixed(p[slots[k]]);
  }
  return out;
}

// Starting with the last vertex as prev closes the polygon. When no row is touched, top and bottom
// come back as 100000 and -1, so the return value must be tested first.
int scan3dEdges(const int *vtx, int n, int nValues, const size_t *offsets, int rows, int *top, int *bottom) {
  int minRow = 100000, maxRow = -1;
  const int *prev = vtx + (n - 1) * SCAN3D_STRIDE;
  for (int i = 0; i < n; i++) {
    const int *cur = vtx + i * SCAN3D_STRIDE;
    int prevRow = prev[1] >> 12, curRow = cur[1] >> 12;
    // An edge within one row is skipped; its ends are set by the neighbouring edges, and its span
    // of 0 could not be divided by.
    if (prevRow != curRow) {
      /* An edge running down the screen is a right end, one running up a
         left end; either is walked from its upper vertex. */
      const int *up = curRow > prevRow ? prev : cur;
      const int *lo = curRow > prevRow ? cur : prev;
      edge3dDef *table = curRow > prevRow ? lib3d.rightEdges : lib3d.leftEdges;
      int r0 = up[1] >> 12, r1 = lo[1] >> 12, span = r1 - r0;
      // From column 10 at row 2 to column 20 at row 6, dx is 40960 / 4 = 10240, or 2.5 columns, so
      // rows 2 to 6 get 10, 12, 15, 17 and 20.
      int x = up[0], dx = (lo[0] - up[0]) / span;
      int value[SCAN3D_STRIDE - 2], step[SCAN3D_STRIDE - 2];
      for (int k = 0; k < nValues; k++) {
        value[k] = up[2 + k];
        step[k] = (lo[2 + k] - up[2 + k]) / span;
      }
      /* Rows outside the tables are passed over, not written. */
      int first = r0 < 0 ? 0 : r0, last = r1 > rows - 1 ? rows - 1 : r1;
      // An edge starting at row -3 has x and its values moved on three steps, so row 0 gets what a
      // full walk would have given it.
      if (first > r0) {
        int skip = first - r0;
        x += dx * skip;
        for (int k = 0; k < nValues; k++) value[k] += step[k] * skip;
      }
      // Both end rows are written, so where two edges of one side meet, the later one overwrites
      // the shared row.
      for (int r = first; r <= last; r++) {
        edge3dDef *e = table + r;
        e->x = x >> 12;
        for (int k = 0; k < nValues; k++) {
          *(int *)((char *)e + offsets[k]) = value[k];
          value[k] += step[k];
        }
        x += dx;
      }
      if (first <= last) {
        if (first < minRow) minRow = first;
        if (last > maxRow) maxRow = last;
      }
    }
    prev = cur;
  }
  *top = minRow;
  *bottom = maxRow;
  return maxRow >= 0;
}

static int tableRows(int height) {
  if (!lib3d.leftEdges || !lib3d.rightEdges) return 0;
  return height < lib3d.maxEdges ? height : lib3d.maxEdges;
}

int scan3dCanvasRows(void) { return lib3d.canvas ? tableRows(lib3d.canvas->height) : 0; }
int scan3dRasterRows(void) { return lib3d.raster ? tableRows(lib3d.raster->height) : 0; }

// Colours outside the cube share one static buffer, so the next such call changes the patterns an
// earlier caller still points to.
const unsigned char *scan3dPatterns(int color) {
  static unsigned char plain[COLOR_FADE_LEVELS * 4];
  if (color >= 0 && color < COLOR_CUBE_SIZE) return getDitherFade(color, 0);
  memset(plain, color & 255, sizeof plain);
  return plain;
}

// With ambient 40, diffuse 100, d 0.5 and fog 0.5 the level is (40 + 50) * 0.5 = 45. The normal is
// used at the length given.
int scan3dFlatLevel(const face3dDef *face, const vector3d *normal) {
  float d = 0;
  if (face->light)
    d = (normal->x * face->light->position.view.x + normal->y * face->light->position.view.y +
         normal->z * face->light->position.view.z) *
        face->light->intensity;
  float level = (float)face->ambient;
  /* A large product is limited before the conversion so it stays defined. */
  if (d > 0) level += (float)(int)fminf((float)face->diffuse * d, 1e6f);
  float lit = level * face->fog;
  if (!(lit > 0)) return 0;
  return lit >= 255 ? 255 : (int)lit;
}

const point3dDef *scan3dVertexNormal(const face3dDef *face, const obj3dDef *object, int k) {
  if (!face->normals || object->nbNormals <= 0 || !object->normals) return &face->normal;
  int index = face->normals[k];
  if (index < 0 || index >= object->nbNormals) index = 0;
  return &object->normals[index];
}

midmapDef *scan3dFaceTexture(const face3dDef *face, const obj3dDef *object, int index) {
  if (index < 0 || index >= object->nbTextures || !object->textures || !face->texturePos) return NULL;
  midmapDef *map = object->textures[index];
  // The side limit of 2^18 keeps a size shifted left by 12 within 2^30, which fits an int.
  if (!map || map->nbLevels < 1 || map->width <= 0 || map->height <= 0 || map->width > SCAN3D_MAX_TEXTURE ||
      map->height > SCAN3D_MAX_TEXTURE)
    return NULL;
  return map;
}

int scan3dTextureLevel(const midmapDef *map) {
  if (!lib3d.mipmap) return 0;
  const clipPoint3d *p = lib3d.clipPoints;
  float x0 = p[0][0], x1 = x0, y0 = p[0][1], y1 = y0;
  float u0 = p[0][3], u1 = u0, v0 = p[0][4], v1 = v0;
  for (int i = 1; i < lib3d.nbClipPoints; i++) {
    x0 = fminf(x0, p[i][0]);
    x1 = fmaxf(x1, p[i][0]);
    y0 = fminf(y0, p[i][1]);
    y1 = fmaxf(y1, p[i][1]);
    u0 = fminf(u0, p[i][3]);
    u1 = fmaxf(u1, p[i][3]);
    v0 = fminf(v0, p[i][4]);
    v1 = fmaxf(v1, p[i][4]);
  }
  // Compares the bounding box on screen with the one in the texture. An empty texture box divides
  // by zero, and the resulting infinity or not-a-number selects level 0.
  float ratio = ((x1 - x0) * (y1 - y0)) / ((u1 - u0) * (v1 - v0));
  if (!(ratio < 1.0f)) return 0; /* 1 or more, or not a number */
  int last = map->nbLevels - 1;
  if (ratio <= 0.0f) return last;
  int level = 0;
  // Each level quarters the texel count: 32 x 32 pixels showing 128 x 128 texels give 1/16, which
  // reaches 1 after two rounds, so level 2.
  while (ratio < 1.0f && level < last) {
    ratio *= 4.0f;
    level++;
  }
  return level;
}
