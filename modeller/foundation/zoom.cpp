/* Filtered scaling of rasters: the filter kernels, the source pixels' weights
   for each target pixel, and the two separable passes. */
#include "zoom.h"

#include <math.h>
#include <string.h>

#include "zkmem.h"

double Poly_filter(double x) {
  double a = fabs(x);
  return a < 1.0 ? (2.0 * a - 3.0) * a * a + 1.0 : 0.0;
}

double box_filter(double x) { return x > -0.5 && x <= 0.5 ? 1.0 : 0.0; }

double triangle_filter(double x) {
  double a = fabs(x);
  return a < 1.0 ? 1.0 - a : 0.0;
}

double bell_filter(double x) {
  double a = fabs(x);
  if (a < 0.5) return 0.75 - a * a;
  if (a < 1.5) return 0.5 * (a - 1.5) * (a - 1.5);
  return 0.0;
}

double B_spline_filter(double x) {
  double a = fabs(x);
  if (a < 1.0) return 0.5 * a * a * a - a * a + 2.0 / 3.0;
  if (a < 2.0) return (2.0 - a) * (2.0 - a) * (2.0 - a) / 6.0;
  return 0.0;
}

double sinc(double x) {
  if (x == 0.0) return 1.0;
  x *= M_PI;
  return sin(x) / x;
}

double Lanczos3_filter(double x) {
  double a = fabs(x);
  return a < 3.0 ? sinc(a) * sinc(a / 3.0) : 0.0;
}

/* The Mitchell-Netravali cubic with B = C = 1/3. */
double Mitchell_filter(double x) {
  double a = fabs(x), a2 = a * a;
  if (a < 1.0) return (7.0 * a * a2 - 12.0 * a2 + 16.0 / 3.0) / 6.0;
  if (a < 2.0) return (-(7.0 / 3.0) * a * a2 + 12.0 * a2 - 20.0 * a + 32.0 / 3.0) / 6.0;
  return 0.0;
}

/* The kernel in use and its support; nothing changes them. */
static double (*const filter)(double) = Mitchell_filter;
static const double fwidth = 2.0;

typedef struct {
  int pixel;
  double weight;
} contribDef;

typedef struct {
  int n;
  contribDef *p;
} clistDef;

/* The contribution lists of the pass in progress, one per destination
   column (first pass) or row (second pass), all in one block. */
static clistDef *contrib;
static contribDef *contribEntries;

static void buildContrib(int dstSize, int srcSize, double scale) {
  double support = scale < 1.0 ? fwidth / scale : fwidth;
  double fscale = scale < 1.0 ? 1.0 / scale : 1.0;
  int capacity = (int)floor(2.0 * support + 1.0);
  contrib = (clistDef *)gMallocArray(dstSize, sizeof(clistDef));
  contribEntries = (contribDef *)gMallocArray((long long)dstSize * capacity, sizeof(contribDef));
  for (int i = 0; i < dstSize; i++) {
    clistDef *list = &contrib[i];
    list->n = 0;
    list->p = contribEntries + (size_t)i * capacity;
    double center = i / scale;
    int left = (int)ceil(center - support), right = (int)floor(center + support);
    for (int j = left; j <= right && list->n < capacity; j++) {
      double weight = filter((center - j) / fscale) / fscale;
      int n = j < 0 ? -j : j >= srcSize ? 2 * srcSize - 1 - j : j;
      /* A window wider than the source can mirror past the far edge. */
      if (n < 0) n = 0;
      if (n >= srcSize) n = srcSize - 1;
      list->p[list->n].pixel = n;
      list->p[list->n].weight = weight;
      list->n++;
    }
    /* The kernel's weights sum to about one, less where the window is cut:
       scaled to sum to one, a flat colour keeps its level. */
    double sum = 0;
    for (int k = 0; k < list->n; k++) sum += list->p[k].weight;
    if (sum != 0)
      for (int k = 0; k < list->n; k++) list->p[k].weight /= sum;
  }
}

static void freeContrib(void) {
  gFree(contribEntries);
  gFree(contrib);
  contrib = NULL;
  contribEntries = NULL;
}

/* t is the share of the weight on pixels without colour; the colours are
   the mean over the others (not darkened towards black by that share),
   rounded to the nearest level. */
static int toPixel(double t, double r, double g, double b) {
  if (t > 0.5) return -1;
  double coloured = 1.0 - t;
  int ri = (int)floor(r / coloured + 0.5), gi = (int)floor(g / coloured + 0.5), bi = (int)floor(b / coloured + 0.5);
  ri = ri < 0 ? 0 : ri > 255 ? 255 : ri;
  gi = gi < 0 ? 0 : gi > 255 ? 255 : gi;
  bi = bi < 0 ? 0 : bi > 255 ? 255 : bi;
  return ri << 16 | gi << 8 | bi;
}

/* First pass: every row of src (width sw) filtered into dst (width dw)
   through the lists. */
static void zoomRows(const int *src, int sw, int *dst, int dw, int rows) {
  for (int y = 0; y < rows; y++) {
    const int *s = src + (size_t)y * sw;
    int *d = dst + (size_t)y * dw;
    for (int i = 0; i < dw; i++) {
      const clistDef *list = &contrib[i];
      double t = 0, r = 0, g = 0, b = 0;
      for (int k = 0; k < list->n; k++) {
        int p = s[list->p[k].pixel];
        double w = list->p[k].weight;
        if (p == -1) {
          t += w;
        } else {
          r += w * ((p >> 16) & 0xFF);
          g += w * ((p >> 8) & 0xFF);
          b += w * (p & 0xFF);
        }
      }
      d[i] = toPixel(t, r, g, b);
    }
  }
}

/* Second pass: each destination row j of dst is the weighted sum of the
   rows of src (both of width w) that list j names, accumulated row by row
   (the order of the terms per pixel is the list's order). */
static void zoomColumns(const int *src, int *dst, int w, int rows) {
  double *acc = (double *)gMallocArray((long long)w * 4, sizeof(double));
  double *t = acc, *r = acc + w, *g = acc + 2 * w, *b = acc + 3 * w;
  for (int j = 0; j < rows; j++) {
    const clistDef *list = &contrib[j];
    memset(acc, 0, (size_t)w * 4 * sizeof(double));
    for (int k = 0; k < list->n; k++) {
      const int *s = src + (size_t)list->p[k].pixel * w;
      double wt = list->p[k].weight;
      for (int i = 0; i < w; i++) {
        int p = s[i];
        if (p == -1) {
          t[i] += wt;
        } else {
          r[i] += wt * ((p >> 16) & 0xFF);
          g[i] += wt * ((p >> 8) & 0xFF);
          b[i] += wt * (p & 0xFF);
        }
      }
    }
    int *d = dst + (size_t)j * w;
    for (int i = 0; i < w; i++) d[i] = toPixel(t[i], r[i], g[i], b[i]);
  }
  gFree(acc);
}

rasterDef *zoomRaster(const rasterDef *raster, int width, int height) {
  if (!raster) return NULL;
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  if (width == raster->width && height == raster->height) return dupRaster(raster);
  rasterDef *result = newRaster(width, height, 0);
  if (!result || !raster->pixels) return result;
  rasterDef *tmp = newRaster(width, raster->height, 0);
  if (!tmp) {
    freeRaster(result);
    return NULL;
  }
  buildContrib(width, raster->width, (double)width / raster->width);
  zoomRows(raster->pixels, raster->width, tmp->pixels, width, raster->height);
  freeContrib();
  buildContrib(height, raster->height, (double)height / raster->height);
  zoomColumns(tmp->pixels, result->pixels, width, height);
  freeContrib();
  freeRaster(tmp);
  return result;
}
