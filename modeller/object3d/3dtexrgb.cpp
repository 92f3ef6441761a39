/* Textured raster rasterisers: texture, flat-lit texture (with an optional
   gloss map), Phong-lit texture and transparent texture. Texture positions
   repeat the image in both directions; pixels pass the depth test on a
   strictly smaller depth. A face whose texture map is missing (or holds grey
   levels) is drawn by the flat raster rasteriser. */
#include "3dface.h"
#include "3dillum.h"
#include "3drender.h"
#include "3dscan.h"
#include "zksys.h"

enum { TEXEL_PLAIN, TEXEL_TRANSPARENT, TEXEL_FLAT, TEXEL_GLOSS, TEXEL_PHONG, TEXEL_PHONG_GLOSS };

/* The face's map as 32-bit levels, or null. */
static midmapDef *rasterMap(face3dDef *face, obj3dDef *object) {
  midmapDef *map = scan3dFaceTexture(face, object, face->texture);
  if (map) midmapSetType(map, MIDMAP_RASTER);
  if (!map || map->type != MIDMAP_RASTER || !map->rasters) return NULL;
  return map;
}

/* The grey level of the face's gloss map matching a colour level texel for
   texel, or null when there is none of that size. */
static const unsigned char *glossLevel(const face3dDef *face, const obj3dDef *object, int level,
                                       const rasterDef *image) {
  if (face->glossTexture < 0 || face->glossTexture >= object->nbTextures || !object->textures) return NULL;
  const midmapDef *gloss = object->textures[face->glossTexture];
  if (!gloss || gloss->type != MIDMAP_MONO || level >= gloss->nbLevels) return NULL;
  const monoRasterDef *grey = gloss->monoRasters[level];
  if (!grey || grey->width != image->width || grey->height != image->height) return NULL;
  return grey->levels;
}

/* Spans of rule B: depth, u and v (and the two light coefficients for the
   Phong kinds) walked and stepped; each pixel nearer than the depth buffer
   takes its texel, lit as the kind says. */
static void fillTexture(const face3dDef *face, const rasterDef *image, int shift, int kind,
                        const unsigned char *gloss) {
  int rows = scan3dRasterRows();
  if (!rows || !scan3dDepthReady()) return;
  const rasterDef *target = lib3d.raster;
  int start = getTime();
  static const int slots[5] = {2, 3, 4, 5, 6};
  static const size_t offsets[5] = {SCAN3D_DEPTH, SCAN3D_U, SCAN3D_V, SCAN3D_A, SCAN3D_B};
  int phong = kind == TEXEL_PHONG || kind == TEXEL_PHONG_GLOSS;
  int nValues = phong ? 5 : 3;
  int *vtx = scan3dLoad(nValues, slots);
  int n = lib3d.nbClipPoints;
  for (int i = 0; i < n; i++) {
    vtx[i * SCAN3D_STRIDE + 3] >>= shift;
    vtx[i * SCAN3D_STRIDE + 4] >>= shift;
  }
  int top, bottom;
  int ok = scan3dEdges(vtx, n, nValues, offsets, rows, &top, &bottom);
  start = scan3dLap(&time3d.scan, start);
  if (!ok) return;
  const rawMaterialDef *material = scan3dMaterial(face);
  const int *texels = image->pixels;
  int tw = image->width, wf = tw << 12, hf = image->height << 12;
  int width = target->width;
  for (int r = top; r <= bottom; r++) {
    const edge3dDef *le = &lib3d.leftEdges[r], *re = &lib3d.rightEdges[r];
    int lx = le->x, rx = re->x, len = rx - lx;
    if (len <= 0) continue;
    int sd = (re->depth - le->depth) / len;
    int su = (re->u - le->u) / len, sv = (re->v - le->v) / len;
    int sa = phong ? (re->coefA - le->coefA) / len : 0;
    int sb = phong ? (re->coefB - le->coefB) / len : 0;
    int cut = scan3dClampSpan(&lx, &rx, width);
    int depth = le->depth + sd * cut;
    int u = scan3dWrap(le->u + su * cut, wf), v = scan3dWrap(le->v + sv * cut, hf);
    int a = phong ? le->coefA + sa * cut : 0, b = phong ? le->coefB + sb * cut : 0;
    su %= wf;
    sv %= hf;
    int *pixel = target->pixels + (size_t)r * width;
    int *z = lib3d.zBuffer + (size_t)r * width;
    for (int x = lx; x <= rx; x++) {
      if (depth < z[x]) {
        int at = (v >> 12) * tw + (u >> 12), texel = texels[at];
        switch (kind) {
          case TEXEL_PLAIN: break;
          case TEXEL_TRANSPARENT:
            if (texel == -1) goto next;
            break;
          case TEXEL_FLAT: texel = ComputeIlluminationRGBLoop(material, texel); break;
          case TEXEL_GLOSS: texel = ComputeIlluminationRGBSLoop(material, texel, gloss[at]); break;
          case TEXEL_PHONG: texel = ComputeIlluminationCoefLoop(material, texel, a >> 12, b >> 12); break;
          default: texel = ComputeIlluminationCoefLoop(material, texel, a >> 12, ((b >> 12) * gloss[at]) >> 8); break;
        }
        z[x] = depth;
        pixel[x] = texel;
      }
    next:
      depth += sd;
      u = scan3dWrapStep(u, su, wf);
      v = scan3dWrapStep(v, sv, hf);
      a += sa;
      b += sb;
    }
  }
  scan3dLap(&time3d.textureDraw, start);
}

/* Clips with the plain texture preparer, chooses the level and fills. */
static void drawTexture(face3dDef *face, obj3dDef *object, int kind) {
  midmapDef *map = rasterMap(face, object);
  if (!map) {
    draw3dFaceFlatRgb(face, object);
    return;
  }
  if (clip3dFaceTextureRgb(face, object->points) < 3) return;
  int level = scan3dTextureLevel(map);
  const rasterDef *image = map->rasters[level];
  const unsigned char *gloss = NULL;
  if (kind == TEXEL_FLAT) {
    ComputeIlluminationRGBLoopInit(scan3dMaterial(face), &face->normal, object);
    gloss = glossLevel(face, object, level, image);
    if (gloss) kind = TEXEL_GLOSS;
  }
  fillTexture(face, image, level, kind, gloss);
}

void draw3dFaceTextureRgb(face3dDef *face, obj3dDef *object) { drawTexture(face, object, TEXEL_PLAIN); }

void draw3dFaceTextureFlatRgb(face3dDef *face, obj3dDef *object) { drawTexture(face, object, TEXEL_FLAT); }

void draw3dFaceTransparentTextureRgb(face3dDef *face, obj3dDef *object) {
  drawTexture(face, object, TEXEL_TRANSPARENT);
}

void draw3dFaceTexturePhongRgb(face3dDef *face, obj3dDef *object) {
  midmapDef *map = rasterMap(face, object);
  if (!map) {
    draw3dFaceFlatRgb(face, object);
    return;
  }
  if (clip3dFaceTexturePhongRgb(face, object) < 3) return;
  int level = scan3dTextureLevel(map);
  const rasterDef *image = map->rasters[level];
  const unsigned char *gloss = glossLevel(face, object, level, image);
  fillTexture(face, image, level, gloss ? TEXEL_PHONG_GLOSS : TEXEL_PHONG, gloss);
}
