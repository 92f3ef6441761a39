/* Diffuse and specular levels of one normal under the object's light, and
   the light's colour scale with the object's fog. */
#include "3dillum.h"

// Lights one view-space normal and mixes the result with material colours into red, green and blue
// bytes. Functions that take a normal go through computeLevels, which leaves two levels and three
// light scales in these globals. The per-texel functions read the scales from here, so an init has
// to run before them, and a later init for another face replaces what they see.
int diffuseLevel;
int specularLevel;
int lightScaleR, lightScaleG, lightScaleB;

/* Stands in for an object that was never lit by a projection. */
static const light3dDef whiteLight = {{}, 1.0f, 255, 255, 255, 0, 0, 0, 0, 0, {}, 0, 0, 1, 1};

static inline int byteLevel(float level) {
  /* Levels are built for intensities up to 1; brighter light saturates. */
  if (!(level > 0.0f)) return 0;
  if (level >= 1.0f) return 255;
  return (int)(level * 255.0f);
}

// Needs the view fields of the normal and light direction, the squared light distance and the fog
// to be filled in already. A normal facing away from the light gets both levels 0, but the scales
// are still set, so the ambient colour remains.
static void computeLevels(const rawMaterialDef *material, const point3dDef *normal, const obj3dDef *object) {
  const light3dDef *light = object->light ? object->light : &whiteLight;
  const vector3d *n = &normal->view, *l = &object->lightDir.view;
  float c = vectorDot(n, l);
  diffuseLevel = specularLevel = 0;
  if (c >= 0.0f) {
    float f = light->intensity;
    // The fade is linear in squared distance. With limits 10 and 20, a squared distance of 250
    // gives (400 - 250) / 300, half the intensity. Equal limits never reach the division.
    if (light->fallOffStart >= 0.0f && light->fallOffEnd > 0.0f && object->lightDist2 > light->fallOffStart2) {
      f = object->lightDist2 < light->fallOffEnd2 ? (light->fallOffEnd2 - object->lightDist2) /
                                                        (light->fallOffEnd2 - light->fallOffStart2) * light->intensity
                                                  : 0.0f;
    }
    // s is the cosine between the spot axis and the ray to the surface, so larger means nearer the
    // axis. With cosOuter 0.5 and cosInner 0.9, s = 0.7 halves the light.
    if (light->spot) {
      float s = -vectorDot(&light->direction.view, l);
      if (s <= light->cosOuter)
        f = 0.0f;
      else if (s < light->cosInner)
        f = f * (s - light->cosOuter) / (light->cosInner - light->cosOuter);
    }
    float m = c * f;
    diffuseLevel = byteLevel(m);
    /* The viewer looks along z. */
    float p = f * l->z * (2.0f * m * n->z - l->z);
    if (p >= 1.0f) {
      specularLevel = 255;
    } else if (p > 0.0f) {
      float e = (float)material->shininess;
      specularLevel = byteLevel(p / (p + e - p * e));
    }
  }
  float g = object->fog;
  if (g == 1.0f) {
    lightScaleR = light->red * 256;
    lightScaleG = light->green * 256;
    lightScaleB = light->blue * 256;
  } else {
    // Written negated so that a NaN fog also becomes 0, which makes the scales 0 and the result
    // black.
    if (!(g > 0.0f)) g = 0.0f;
    if (g > 1.0f) g = 1.0f;
    lightScaleR = (int)((float)light->red * g * 255.0f);
    lightScaleG = (int)((float)light->green * g * 255.0f);
    lightScaleB = (int)((float)light->blue * g * 255.0f);
  }
}

// Example with white light and no fog: ambient 15, diffuse 204, level 255 and no specular give 15
// + 203 = 218, and 65280 * 218 >> 16 = 217.
void ComputeIlluminationRGB(const rawMaterialDef *material, const point3dDef *normal, const obj3dDef *object,
                            unsigned char *red, unsigned char *green, unsigned char *blue) {
  computeLevels(material, normal, object);
  int d = diffuseLevel, s = specularLevel;
  const unsigned char *a = material->ambientColor, *df = material->diffuseColor, *sp = material->specularColor;
  *red = (unsigned char)illum3dChannel(lightScaleR, a[0], df[0] * d + sp[0] * s);
  *green = (unsigned char)illum3dChannel(lightScaleG, a[1], df[1] * d + sp[1] * s);
  *blue = (unsigned char)illum3dChannel(lightScaleB, a[2], df[2] * d + sp[2] * s);
}

int ComputeIllumination(const rawMaterialDef *material, const point3dDef *normal, const obj3dDef *object) {
  unsigned char r, g, b;
  ComputeIlluminationRGB(material, normal, object, &r, &g, &b);
  return (r << 16) | (g << 8) | b;
}

void ComputeIlluminationRGBLoopInit(const rawMaterialDef *material, const point3dDef *normal, const obj3dDef *object) {
  computeLevels(material, normal, object);
}

// Hands the levels out so the caller can vary them across a face, while the light scales stay in
// the globals for the loop functions.
void ComputeIlluminationCoefLoopInit(const rawMaterialDef *material, const point3dDef *normal, const obj3dDef *object,
                                     int *diffuse, int *specular) {
  computeLevels(material, normal, object);
  *diffuse = diffuseLevel;
  *specular = specularLevel;
}

static inline int cartoonChannel(int scale, int ambient, int specular, int color, int d, int s) {
  // Tested first, so a full highlight wins over the diffuse band. The product can reach 255 *
  // 65280 * 255, which fits 32 unsigned bits but not a signed int.
  if (s == 255) return (int)((255u * (unsigned)scale * (unsigned)specular) >> 24);
  if (d != 255) {
    int c = (ambient * scale) >> 16;
    return c > 255 ? 255 : c;
  }
  return (int)((255u * (unsigned)scale * (unsigned)color) >> 24);
}

int ComputeIlluminationCoefCartoonLoop(const rawMaterialDef *material, int color, int d, int s) {
  const unsigned char *a = material->ambientColor, *sp = material->specularColor;
  int r = cartoonChannel(lightScaleR, a[0], sp[0], (color >> 16) & 255, d, s);
  int g = cartoonChannel(lightScaleG, a[1], sp[1], (color >> 8) & 255, d, s);
  int b = cartoonChannel(lightScaleB, a[2], sp[2], color & 255, d, s);
  return (r << 16) | (g << 8) | b;
}
