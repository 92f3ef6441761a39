/* Textured canvas rasterisers: texture, Phong texture (the same on the
   canvas), flat texture, transparent texture and bump. Texture positions
   repeat the image in both directions. A face whose texture map is missing
   (or cannot be held as 8-bit levels) is drawn flat. */
#include "3dface.h"
#include "3drender.h"
#include "3dscan.h"
#include "color.h"
#include "zksys.h"

enum { TEXEL_PLAIN, TEXEL_FADED, TEXEL_TRANSPARENT, TEXEL_BUMP };

/* The clipped polygon's texture positions, shifted to the level, walked
   into the edge tables; 0 when nothing is to be filled. lap receives the
   clock after the walk. */
static int walkTexture(int shift, int *top, int *bottom, int *lap) {
  int rows = scan3dCanvasRows();
  if (!rows) return 0;
  int start = getTime();
  static const int slots[2] = {3, 4};
  static const size_t offsets[2] = {SCAN3D_U, SCAN3D_V};
  int *v = scan3dLoad(2, slots);
  int n = lib3d.nbClipPoints;
  for (int i = 0; i < n; i++) {
    v[i * SCAN3D_STRIDE + 2] >>= shift;
    v[i * SCAN3D_STRIDE + 3] >>= shift;
  }
  int ok = scan3dEdges(v, n, 2, offsets, rows, top, bottom);
  *lap = scan3dLap(&time3d.scan, start);
  return ok;
}

/* Spans of rule B over a canvas level, one texel per pixel: written as is,
   re-dithered at a fade, skipped when equal to the transparent index, or
   looked up in a shade table. */
static void fillTexture(const canvasDef *image, int shift, int kind, int fade, int transparent,
                        const unsigned char *table) {
  int top, bottom, start;
  if (!walkTexture(shift, &top, &bottom, &start)) return;
  canvasDef *canvas = lib3d.canvas;
  unsigned char *const *lines = image->lines;
  int wf = image->width << 12, hf = image->height << 12;
  /* Pattern byte p of texel t at the fade lies at t * 204 + p from here. */
  const unsigned char *faded = &colorVar.fade[0][0][0] + 4 * fade;
  for (int r = top; r <= bottom; r++) {
    const edge3dDef *le = &lib3d.leftEdges[r], *re = &lib3d.rightEdges[r];
    int lx = le->x, rx = re->x, len = rx - lx;
    if (len <= 0) continue;
    int su = (re->u - le->u) / len, sv = (re->v - le->v) / len;
    int cut = scan3dClampSpan(&lx, &rx, canvas->width);
    int u = scan3dWrap(le->u + su * cut, wf), v = scan3dWrap(le->v + sv * cut, hf);
    su %= wf;
    sv %= hf;
    unsigned char *row = canvas->lines[r];
    switch (kind) {
      case TEXEL_PLAIN:
        for (int x = lx; x <= rx; x++) {
          row[x] = lines[v >> 12][u >> 12];
          u = scan3dWrapStep(u, su, wf);
          v = scan3dWrapStep(v, sv, hf);
        }
        break;
      case TEXEL_FADED: {
        /* The row phase is the opposite of the flat fill's. */
        int phase = (r & 1) ? 0 : 2;
        for (int x = lx; x <= rx; x++) {
          int t = lines[v >> 12][u >> 12];
          row[x] = t < COLOR_CUBE_SIZE ? faded[t * COLOR_FADE_LEVELS * 4 + phase + (x & 1)] : (unsigned char)t;
          u = scan3dWrapStep(u, su, wf);
          v = scan3dWrapStep(v, sv, hf);
        }
        break;
      }
      case TEXEL_TRANSPARENT:
        for (int x = lx; x <= rx; x++) {
          int t = lines[v >> 12][u >> 12];
          if (t != transparent) row[x] = (unsigned char)t;
          u = scan3dWrapStep(u, su, wf);
          v = scan3dWrapStep(v, sv, hf);
        }
        break;
      default:
        for (int x = lx; x <= rx; x++) {
          row[x] = table[lines[v >> 12][u >> 12]];
          u = scan3dWrapStep(u, su, wf);
          v = scan3dWrapStep(v, sv, hf);
        }
        break;
    }
  }
  scan3dLap(&time3d.textureDraw, start);
}

/* The face's map as 8-bit levels, or null (the face is then drawn flat). */
static midmapDef *canvasMap(face3dDef *face, obj3dDef *object, int convert) {
  midmapDef *map = scan3dFaceTexture(face, object, face->texture);
  if (map && convert) midmapSetType(map, MIDMAP_CANVAS);
  if (!map || map->type != MIDMAP_CANVAS || !map->canvases) return NULL;
  return map;
}

static void drawTexture(face3dDef *face, obj3dDef *object, int kind) {
  midmapDef *map = canvasMap(face, object, 1);
  if (!map) {
    draw3dFaceFlat(face, object);
    return;
  }
  if (clip3dFaceTexture(face, object->points) < 3) return;
  int level = scan3dTextureLevel(map), fade = 0;
  if (kind == TEXEL_FADED) {
    face->level = scan3dFlatLevel(face, &face->normal.view);
    fade = scan3dClampFade(50 - (face->level * 50) / 255);
  }
  fillTexture(map->canvases[level], level, kind, fade, -1, NULL);
}

void draw3dFaceTexture(face3dDef *face, obj3dDef *object) { drawTexture(face, object, TEXEL_PLAIN); }

void draw3dFaceTexturePhong(face3dDef *face, obj3dDef *object) { drawTexture(face, object, TEXEL_PLAIN); }

void draw3dFaceTextureFlat(face3dDef *face, obj3dDef *object) { drawTexture(face, object, TEXEL_FADED); }

void draw3dFaceTransparentTexture(face3dDef *face, obj3dDef *object) {
  /* Level 0 as stored; a map held in full colour is brought to 8 bits. */
  midmapDef *map = canvasMap(face, object, 1);
  if (!map) {
    draw3dFaceFlat(face, object);
    return;
  }
  if (clip3dFaceTexture(face, object->points) < 3) return;
  fillTexture(map->canvases[0], 0, TEXEL_TRANSPARENT, 0, face->color, NULL);
}

static inline int nibble(int n) {
  n = n >= 8 ? n - 16 : n;
  return n < -7 ? -7 : n;
}

/* The shade of every bump texel: the face's colour at the light level of
   the face normal tilted by the texel's two gradients along the directions
   a (row gradient) and b (column gradient). A texel byte holds the row
   gradient in its high and the column gradient in its low four bits, so
   the table is indexed by the byte itself. */
static void bumpShades(face3dDef *face, unsigned char *table) {
  const clipPoint3d *p = lib3d.clipPoints;
  int n = lib3d.nbClipPoints;
  float f = lib3d.fov != 0.0f ? lib3d.fov : 1.0f;
  vector3d a = {0, 0, 0};
  /* The first pair of consecutive vertices that are apart gives a. */
  for (int k = 0; k < n; k++) {
    const float *p0 = p[k], *p1 = p[(k + 1) % n];
    a.x = (p0[0] * p0[2] - p1[0] * p1[2]) / f;
    a.y = (p0[1] * p0[2] - p1[1] * p1[2]) / f;
    a.z = p0[2] - p1[2];
    if (a.x != 0.0f || a.y != 0.0f || a.z != 0.0f) break;
  }
  vectorNorm(&a);
  vector3d b;
  vectorCross(&b, &face->normal.local, &a);
  const unsigned char *patterns = scan3dPatterns(face->color);
  unsigned char shade[15][15];
  for (int i = -7; i <= 7; i++)
    for (int j = -7; j <= 7; j++) {
      vector3d normal = face->normal.view;
      normal.x += i * a.x + j * b.x;
      normal.y += i * a.y + j * b.y;
      normal.z += i * a.z + j * b.z;
      vectorNorm(&normal);
      face->level = scan3dFlatLevel(face, &normal);
      shade[i + 7][j + 7] = patterns[4 * scan3dClampFade(50 - (face->level * 50) / 255)];
    }
  for (int t = 0; t < 256; t++) table[t] = shade[nibble(t >> 4) + 7][nibble(t & 15) + 7];
}

void draw3dFaceBump(face3dDef *face, obj3dDef *object) {
  /* Bump levels are 8-bit gradient images: they are never converted. */
  midmapDef *map = canvasMap(face, object, 0);
  if (!map) {
    draw3dFaceFlat(face, object);
    return;
  }
  if (clip3dFaceTexture(face, object->points) < 3) return;
  static unsigned char spare[256];
  canvasDef *scratch = lib3d.tmpCanvas;
  unsigned char *table = scratch && scratch->size >= 256 ? scratch->pixels : spare;
  bumpShades(face, table);
  fillTexture(map->canvases[0], 0, TEXEL_BUMP, 0, -1, table);
}
