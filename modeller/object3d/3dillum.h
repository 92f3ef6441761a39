/* Illumination of the 32-bit rasterisers: from a unit normal, the object's
   light preparation and the face's raw material, a diffuse and a specular
   level 0..255 and the light's colour scale, combined with the material's
   colours into 0x00RRGGBB. The "Init" functions compute the levels once per
   face or vertex into the illumination state; the "Loop" functions apply
   them per texel. The state holds the last init only. */
#ifndef ILLUM3D_H
#define ILLUM3D_H

#include "3d.h"
#include "3dmat.h"

/* The illumination state of the current face. */
extern int diffuseLevel;
extern int specularLevel;
extern int lightScaleR, lightScaleG, lightScaleB;

void ComputeIlluminationRGB(const rawMaterialDef *material, const point3dDef *normal, const obj3dDef *object,
                            unsigned char *red, unsigned char *green, unsigned char *blue);
int ComputeIllumination(const rawMaterialDef *material, const point3dDef *normal, const obj3dDef *object);
void ComputeIlluminationRGBLoopInit(const rawMaterialDef *material, const point3dDef *normal, const obj3dDef *object);
void ComputeIlluminationCoefLoopInit(const rawMaterialDef *material, const point3dDef *normal, const obj3dDef *object,
                                     int *diffuse, int *specular);

static inline int illum3dChannel(int scale, int ambient, int term) {
  int c = (scale * (ambient + (term >> 8))) >> 16;
  return c > 255 ? 255 : c;
}

/* With levels interpolated by the caller: the texel's channels replace
   the diffuse colour. */
static inline int ComputeIlluminationCoefLoop(const rawMaterialDef *m, int texel, int d, int s) {
  int r = illum3dChannel(lightScaleR, m->ambientColor[0], ((texel >> 16) & 255) * d + m->specularColor[0] * s);
  int g = illum3dChannel(lightScaleG, m->ambientColor[1], ((texel >> 8) & 255) * d + m->specularColor[1] * s);
  int b = illum3dChannel(lightScaleB, m->ambientColor[2], (texel & 255) * d + m->specularColor[2] * s);
  return (r << 16) | (g << 8) | b;
}

/* The same with the levels of the last init. */
static inline int ComputeIlluminationRGBLoop(const rawMaterialDef *m, int texel) {
  return ComputeIlluminationCoefLoop(m, texel, diffuseLevel, specularLevel);
}

/* As above, the specular term scaled by a gloss byte. */
static inline int ComputeIlluminationRGBSLoop(const rawMaterialDef *m, int texel, int gloss) {
  int d = diffuseLevel, ks = gloss * specularLevel;
  int r =
      illum3dChannel(lightScaleR, m->ambientColor[0], ((texel >> 16) & 255) * d + ((ks * m->specularColor[0]) >> 8));
  int g = illum3dChannel(lightScaleG, m->ambientColor[1], ((texel >> 8) & 255) * d + ((ks * m->specularColor[1]) >> 8));
  int b = illum3dChannel(lightScaleB, m->ambientColor[2], (texel & 255) * d + ((ks * m->specularColor[2]) >> 8));
  return (r << 16) | (g << 8) | b;
}

/* Three bands: specular 255 gives the specular colour, diffuse below 255
   the ambient colour, else the given colour. */
int ComputeIlluminationCoefCartoonLoop(const rawMaterialDef *material, int color, int d, int s);

#endif
