/* Untextured raster rasterisers: no shading, flat, Phong (Gouraud colours),
   border and cartoon, and the silhouette edges of the cartoon mode. Faces
   pass the depth test on a strictly smaller depth; edges on an equal one. */
#include "3dface.h"
#include "3dillum.h"
#include "3drender.h"
#include "3dscan.h"
#include "rasterdraw.h"
#include "zksys.h"

// Turns clipped polygons into raster pixels, one row at a time. A face function clips first, then
// walks the outline into lib3d.leftEdges and lib3d.rightEdges, then steps its values from left to
// right in fixed point with 12 fraction bits. The clip polygon and edge tables are shared, so
// these stages must keep their order and finish before the next face. Silhouette edges are stepped
// straight from their clipped ends, without the edge tables.
static inline int packRgb(int red, int green, int blue) { return red << 16 | green << 8 | blue; }

/* Walks the clipped polygon (x, y and the listed slots) into the edge
   tables; 0 when nothing is to be filled. lap receives the clock after the
   walk. */
static int walk(int nSlots, const int *slots, const size_t *offsets, int *top, int *bottom, int *lap) {
  int rows = scan3dRasterRows();
  // Returning here leaves top, bottom and lap unset, so callers use them only after a nonzero
  // result.
  if (!rows) return 0;
  int start = getTime();
  int *v = scan3dLoad(nSlots, slots);
  int ok = scan3dEdges(v, lib3d.nbClipPoints, nSlots, offsets, rows, top, bottom);
  *lap = scan3dLap(&time3d.scan, start);
  return ok;
}

// Slot and offset lists pair up by position: clip slot 2, the depth, is walked into the edge's
// depth field.
static const int depthSlot[1] = {2};
static const size_t depthOffset[1] = {SCAN3D_DEPTH};

/* Every pixel of the polygon nearer than the depth buffer takes color;
   rows with equal ends are drawn (rule A) or skipped (rule B). */
static void fillDepth(int color, int oneColumnRows) {
  int top, bottom, start;
  if (!scan3dDepthReady() || !walk(1, depthSlot, depthOffset, &top, &bottom, &start)) return;
  rasterDef *raster = lib3d.raster;
  int width = raster->width;
  for (int r = top; r <= bottom; r++) {
    const edge3dDef *le = &lib3d.leftEdges[r], *re = &lib3d.rightEdges[r];
    int lx = le->x, rx = re->x;
    if (lx > rx || (lx == rx && !oneColumnRows)) continue;
    // A one-column row has length 0, and taking 1 instead avoids dividing by it.
    int len = rx - lx > 0 ? rx - lx : 1;
    // Integer division cuts toward 0, so the value does not overshoot the right end: 4096 to 8192
    // over 3 columns steps by 1365 and ends at 8191.
    int step = (re->depth - le->depth) / len;
    // The step comes from the uncut row, and the start moves on by the columns cut at the left:
    // for lx = -10 and step 100, the depth at column 0 is le->depth + 1000.
    int depth = le->depth + step * scan3dClampSpan(&lx, &rx, width);
    int *pixel = raster->pixels + (size_t)r * width;
    int *z = lib3d.zBuffer + (size_t)r * width;
    for (int x = lx; x <= rx; x++) {
      // On equal depth the earlier pixel stays, so of two faces in one plane the first drawn wins.
      if (depth < z[x]) {
        z[x] = depth;
        pixel[x] = color;
      }
      depth += step;
    }
  }
  scan3dLap(&time3d.flatDraw, start);
}

void draw3dFaceNoShadingRgb(face3dDef *face, obj3dDef *object) {
  if (clip3dFaceFlatRgb(face, object->points) < 3) return;
  const unsigned char *c = scan3dMaterial(face)->diffuseColor;
  fillDepth(packRgb(c[0], c[1], c[2]), 0);
}

void draw3dFaceFlatRgb(face3dDef *face, obj3dDef *object) {
  if (clip3dFaceFlatRgb(face, object->points) < 3) return;
  unsigned char r, g, b;
  ComputeIlluminationRGB(scan3dMaterial(face), &face->normal, object, &r, &g, &b);
  fillDepth(packRgb(r, g, b), 1);
}

void draw3dFacePhongRgb(face3dDef *face, obj3dDef *object) {
  if (clip3dFacePhongRgb(face, object) < 3) return;
  static const int slots[4] = {2, 3, 4, 5};
  static const size_t offsets[4] = {SCAN3D_DEPTH, SCAN3D_RED, SCAN3D_GREEN, SCAN3D_BLUE};
  int top, bottom, start;
  if (!scan3dDepthReady() || !walk(4, slots, offsets, &top, &bottom, &start)) return;
  rasterDef *raster = lib3d.raster;
  int width = raster->width;
  for (int r = top; r <= bottom; r++) {
    const edge3dDef *le = &lib3d.leftEdges[r], *re = &lib3d.rightEdges[r];
    /* The right end itself is not drawn. */
    int lx = le->x, rx = re->x - 1, len = re->x - le->x;
    if (len <= 0) continue;
    // Steps span the full length although the last column is left out: red from 0 to 255 over 5
    // columns steps by 51 and draws 0, 51, 102, 153, 204.
    int sd = (re->depth - le->depth) / len, sr = (re->red - le->red) / len;
    int sg = (re->green - le->green) / len, sb = (re->blue - le->blue) / len;
    int cut = scan3dClampSpan(&lx, &rx, width);
    int depth = le->depth + sd * cut, red = le->red + sr * cut;
    int green = le->green + sg * cut, blue = le->blue + sb * cut;
    int *pixel = raster->pixels + (size_t)r * width;
    int *z = lib3d.zBuffer + (size_t)r * width;
    for (int x = lx; x <= rx; x++) {
      if (depth < z[x]) {
        z[x] = depth;
        // Truncated steps keep each channel between its two row ends, so ends within 0..255 fit
        // their bytes without clamping here.
        pixel[x] = (red >> 12) << 16 | (green >> 12) << 8 | (blue >> 12);
      }
      depth += sd;
      red += sr;
      green += sg;
      blue += sb;
    }
  }
  scan3dLap(&time3d.gouraudDraw, start);
}

void draw3dFaceBorderRgb(face3dDef *face, obj3dDef *object) {
  if (clip3dFaceFlatRgb(face, object->points) < 3) return;
  int top, bottom, start;
  // No slots are walked, as the fill neither tests nor writes depth; when nothing can be filled,
  // the outline below is still drawn.
  if (walk(0, NULL, NULL, &top, &bottom, &start)) {
    rasterDef *raster = lib3d.raster;
    for (int r = top; r <= bottom; r++) {
      int lx = lib3d.leftEdges[r].x, rx = lib3d.rightEdges[r].x;
      scan3dClampSpan(&lx, &rx, raster->width);
      int *pixel = raster->pixels + (size_t)r * raster->width;
      for (int x = lx; x <= rx; x++) pixel[x] = lib3d.borderRgb;
    }
    scan3dLap(&time3d.flatDraw, start);
  }
  int n = lib3d.nbClipPoints;
  const clipPoint3d *p = lib3d.clipPoints;
  for (int i = 0, prev = n - 1; i < n; prev = i++)
    lineRaster(lib3d.raster, (int)p[prev][0], (int)p[prev][1], (int)p[i][0], (int)p[i][1], lib3d.lineRgb);
}

void draw3dFaceCartoonRgb(face3dDef *face, obj3dDef *object) {
  if (clip3dFaceCartoonRgb(face, object) < 3) return;
  /* The levels are banded to 0 or 255, so four colours serve every pixel:
     [diffuse lit][specular lit]. */
  const rawMaterialDef *material = scan3dMaterial(face);
  const unsigned char *c = material->diffuseColor;
  int base = packRgb(c[0], c[1], c[2]), band[2][2];
  for (int d = 0; d < 2; d++)
    for (int s = 0; s < 2; s++) band[d][s] = ComputeIlluminationCoefCartoonLoop(material, base, d * 255, s * 255);
  static const int slots[3] = {2, 3, 4};
  static const size_t offsets[3] = {SCAN3D_DEPTH, SCAN3D_A, SCAN3D_B};
  int top, bottom, start;
  if (!scan3dDepthReady() || !walk(3, slots, offsets, &top, &bottom, &start)) return;
  rasterDef *raster = lib3d.raster;
  int width = raster->width;
  for (int r = top; r <= bottom; r++) {
    const edge3dDef *le = &lib3d.leftEdges[r], *re = &lib3d.rightEdges[r];
    int lx = le->x, rx = re->x, len = rx - lx;
    if (len <= 0) continue;
    int sd = (re->depth - le->depth) / len, sa = (re->coefA - le->coefA) / len;
    int sb = (re->coefB - le->coefB) / len;
    // Unlike the Phong fill, rx is kept at the right end, so that column is drawn too.
    int cut = scan3dClampSpan(&lx, &rx, width);
    int depth = le->depth + sd * cut, a = le->coefA + sa * cut, b = le->coefB + sb * cut;
    int *pixel = raster->pixels + (size_t)r * width;
    int *z = lib3d.zBuffer + (size_t)r * width;
    for (int x = lx; x <= rx; x++) {
      if (depth < z[x]) {
        z[x] = depth;
        // The fraction is dropped before the test, so diffuse counts as lit from 173 and specular
        // from 129.
        pixel[x] = band[(a >> 12) > 172][(b >> 12) > 128];
      }
      depth += sd;
      a += sa;
      b += sb;
    }
  }
  scan3dLap(&time3d.flatDraw, start);
}

void draw3dEdgeRgb(segmentDef *segment, obj3dDef *object, int color) {
  rasterDef *raster = lib3d.raster;
  if (!raster || !scan3dDepthReady()) return;
  if (clip3dEdgeRgb(segment, object->points) < 2) return;
  const clipPoint3d *p = lib3d.clipPoints;
  int x0 = scan3dFixed(p[0][0]), y0 = scan3dFixed(p[0][1]), z0 = scan3dFixed(p[0][2]);
  int x1 = scan3dFixed(p[1][0]), y1 = scan3dFixed(p[1][1]), z1 = scan3dFixed(p[1][2]);
  int c0 = x0 >> 12, r0 = y0 >> 12, c1 = x1 >> 12, r1 = y1 >> 12;
  // With both ends in one pixel nothing is drawn; this also guarantees that count below is at
  // least 1.
  if (c0 == c1 && r0 == r1) return;
  // Equal distances step along columns. From column 2, row 3 to column 5, row 9, the 6 rows win
  // over the 3 columns.
  int alongRows = (r1 > r0 ? r1 - r0 : r0 - r1) > (c1 > c0 ? c1 - c0 : c0 - c1);
  /* Step along the longer axis from the end with the smaller coordinate. */
  if (alongRows ? r1 < r0 : c1 < c0) {
    int t;
    t = x0, x0 = x1, x1 = t;
    t = y0, y0 = y1, y1 = t;
    t = z0, z0 = z1, z1 = t;
    t = c0, c0 = c1, c1 = t;
    t = r0, r0 = r1, r1 = t;
  }
  int count = alongRows ? r1 - r0 : c1 - c0;
  int other = alongRows ? x0 : y0;
  // Three columns over 6 rows give 12288 / 6 = 2048, half a column for each row.
  int otherStep = ((alongRows ? x1 : y1) - other) / count;
  int depthStep = (z1 - z0) / count, depth = z0;
  int width = raster->width, height = raster->height;
  for (int i = 0; i <= count; i++) {
    int column = alongRows ? other >> 12 : c0 + i;
    int row = alongRows ? r0 + i : other >> 12;
    if (column >= 0 && column < width && row >= 0 && row < height) {
      size_t at = (size_t)row * width + column;
      if (depth <= lib3d.zBuffer[at]) {
        // Storing the edge's depth stops a face drawn later at the same depth from covering it,
        // since faces need a smaller one.
        lib3d.zBuffer[at] = depth;
        raster->pixels[at] = color;
      }
    }
    other += otherStep;
    depth += depthStep;
  }
}
