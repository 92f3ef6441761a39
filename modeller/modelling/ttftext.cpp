/* Extruded text strings. */
#include "ttftext.h"

#include "3dobject.h"
#include "3dproject.h"
#include "meshface.h"

obj3dDef *ttfGetStringObj3d(const ttfFontDef *font, const char *string, int steps, float scale) {
  if (!font || !string || !*string || !ttfStringFacesFit(font, string, steps)) return NULL;
  if (scale == 0) scale = 1;
  obj3dDef *text = NULL;
  ttfPenDef pen;
  ttfPenStart(&pen, font, string);
  float x;
  for (int glyph; (glyph = ttfPenNext(&pen, &x)) >= 0;) {
    obj3dDef *letter = ttfGetGlyphFaces(font, glyph, steps, 1 / scale);
    if (!letter) continue;
    if (!text) {
      text = letter;
      continue;
    }
    matrix3d move;
    matrixSetUnit(&move);
    move.m[0][3] = x;
    transformObject(letter, &move);
    int joined = obj3dAdd(text, letter);
    freeObj3d(letter);
    if (!joined) { /* more faces than one mesh holds */
      freeObj3d(text);
      return NULL;
    }
  }
  if (!text) return NULL;
  /* The caps are concave faces, which the renderer's scan conversion cannot
     fill: they are split into convex pieces. */
  for (int i = 0; i < text->nbFaces; i++) concaveFaceToConvexFaces(text, i);
  matrix3d size;
  matrixSetUnit(&size);
  addScaleMatrix(&size, scale, scale, scale);
  transformObject(text, &size);
  vector3d centre;
  obj3dBarycentre(text, &centre);
  matrix3d middle;
  matrixSetUnit(&middle);
  middle.m[0][3] = -centre.x;
  middle.m[1][3] = -centre.y;
  middle.m[2][3] = -centre.z;
  transformObject(text, &middle);
  return text;
}
