/* The face-function tables and the clip preparers: each preparer copies a
   face's projected corners and the values its rasteriser interpolates into
   the clipped polygon and clips it. */
#include "3dface.h"

#include <math.h>

#include "3dclip.h"
#include "3dillum.h"
#include "3drender.h"
#include "3dscan.h"

// Maps drawing modes to rasterisers and back, and builds the vertex lists that the rasterisers
// read. A preparer puts view positions in slots 0 to 2 of the shared clip polygon, adds its own
// values from slot 3 on, and gives the clipper the number of added values. The result stays in
// lib3d.clipPoints and lib3d.nbClipPoints, so a caller must finish with it before another preparer
// runs.
draw3dFaceFunc draw3dFaceFuncList[DRAW3D_FACE_MODES] = {draw3dFaceNoShading,
                                                        draw3dFaceFlat,
                                                        draw3dFacePhong,
                                                        draw3dFaceTexture,
                                                        draw3dFaceTextureFlat,
                                                        draw3dFaceTexturePhong,
                                                        draw3dFaceTransparentTexture,
                                                        draw3dFaceBump,
                                                        draw3dFacePoint,
                                                        draw3dFaceEdge};

/* The raster has no bump, point or edge rasteriser: those modes draw flat,
   flat and smooth. */
draw3dFaceFunc draw3dFaceFuncListRgb[DRAW3D_FACE_MODES] = {draw3dFaceNoShadingRgb,
                                                           draw3dFaceFlatRgb,
                                                           draw3dFacePhongRgb,
                                                           draw3dFaceTextureRgb,
                                                           draw3dFaceTextureFlatRgb,
                                                           draw3dFaceTexturePhongRgb,
                                                           draw3dFaceTransparentTextureRgb,
                                                           draw3dFaceFlatRgb,
                                                           draw3dFaceFlatRgb,
                                                           draw3dFacePhongRgb};

// Entry i is the name of draw3dFaceFuncList[i], so the two tables must be reordered together.
const char *draw3dFaceFuncNameList[DRAW3D_FACE_MODES] = {"draw3dFaceNoShading",
                                                         "draw3dFaceFlat",
                                                         "draw3dFacePhong",
                                                         "draw3dFaceTexture",
                                                         "draw3dFaceTextureFlat",
                                                         "draw3dFaceTexturePhong",
                                                         "draw3dFaceTransparentTexture",
                                                         "draw3dFaceBump",
                                                         "draw3dFacePoint",
                                                         "draw3dFaceEdge"};

int draw3dFaceFuncMode(draw3dFaceFunc func) {
  for (int i = 0; i < DRAW3D_FACE_MODES; i++)
    if (draw3dFaceFuncList[i] == func) return i;
  // Flat fills raster entries 1, 7 and 8 and Phong entries 2 and 9, so the upward search gives
  // mode 1 for a face set from raster entry 7.
  for (int i = 0; i < DRAW3D_FACE_MODES; i++)
    if (draw3dFaceFuncListRgb[i] == func) return i;
  // Rasterisers in neither table, such as the border and cartoon ones, end here.
  return -1;
}

/* Room for the face's corners with their view position. */
static clipPoint3d *loadCorners(const face3dDef *face, const point3dDef *points) {
  int n = face->nbPoints > 0 ? face->nbPoints : 0;
  clipPoint3d *p = lib3dClipReserve(n);
  for (int k = 0; k < n; k++) {
    // Point indexes are used as they stand, so every entry of face->points must lie within the
    // points array.
    const vector3d *v = &points[face->points[k]].view;
    p[k][0] = v->x;
    p[k][1] = v->y;
    p[k][2] = v->z;
  }
  // Set before the callers add their values, because their loops over the corners run to this
  // count.
  lib3d.nbClipPoints = n;
  return p;
}

/* The corners' texture positions into attributes 3 and 4. */
static void loadTexturePos(const face3dDef *face, clipPoint3d *p) {
  for (int k = 0; k < lib3d.nbClipPoints; k++) {
    // A face without texture positions gets (0, 0) at each corner, so both slots hold defined
    // values for the clipper.
    p[k][3] = face->texturePos ? (float)face->texturePos[k].u : 0.0f;
    p[k][4] = face->texturePos ? (float)face->texturePos[k].v : 0.0f;
  }
}

int clip3dFaceFlat(face3dDef *face, point3dDef *points) {
  loadCorners(face, points);
  clip3dFace(0);
  return lib3d.nbClipPoints;
}

int clip3dFaceFlatRgb(face3dDef *face, point3dDef *points) {
  loadCorners(face, points);
  clip3dFaceRgb(0);
  return lib3d.nbClipPoints;
}

int clip3dFacePhong(face3dDef *face, point3dDef *points, point3dDef *normals, int nbNormals) {
  clipPoint3d *p = loadCorners(face, points);
  for (int k = 0; k < lib3d.nbClipPoints; k++) {
    const point3dDef *n = &face->normal;
    if (face->normals && normals && nbNormals > 0) {
      int index = face->normals[k];
      // An index outside the normals falls back to normal 0 for this draw and leaves the face
      // unchanged, unlike clip3dFaceTexturePhongRgb, which writes its correction back.
      n = &normals[index >= 0 && index < nbNormals ? index : 0];
    }
    // The limits keep the conversion to int on the next line within range; fminf also turns a NaN
    // into 1e6.
    float diffuse = fmaxf(fminf((float)face->diffuse * n->view.z, 1e6f), -1e6f);
    // Only the diffuse part is cut to a whole number. With diffuse 200, view z 0.75, ambient 40
    // and fog 0.5, the level is 150 + 20 = 170.
    float level = (float)(int)diffuse + (float)face->ambient * face->fog;
    // Only the top is capped here; a level below 0 passes on, and draw3dFacePhong limits the
    // pattern offset that comes from it.
    p[k][3] = level > 255.0f ? 255.0f : level;
  }
  clip3dFace(1);
  return lib3d.nbClipPoints;
}

int clip3dFacePhongRgb(face3dDef *face, obj3dDef *object) {
  clipPoint3d *p = loadCorners(face, object->points);
  const rawMaterialDef *material = scan3dMaterial(face);
  for (int k = 0; k < lib3d.nbClipPoints; k++) {
    unsigned char r, g, b;
    ComputeIlluminationRGB(material, scan3dVertexNormal(face, object, k), object, &r, &g, &b);
    p[k][3] = r;
    p[k][4] = g;
    p[k][5] = b;
  }
  clip3dFaceRgb(3);
  return lib3d.nbClipPoints;
}

int clip3dFaceCartoonRgb(face3dDef *face, obj3dDef *object) {
  clipPoint3d *p = loadCorners(face, object->points);
  const rawMaterialDef *material = scan3dMaterial(face);
  // Declared outside the loop so that a flat face's later corners reuse the levels found for
  // corner 0.
  int diffuse = 0, specular = 0;
  for (int k = 0; k < lib3d.nbClipPoints; k++) {
    /* A flat face lights all its corners with its own normal, once. */
    if (k == 0 || scan3dVertexNormal(face, object, k) != &face->normal)
      ComputeIlluminationCoefLoopInit(material, scan3dVertexNormal(face, object, k), object, &diffuse, &specular);
    p[k][3] = (float)diffuse;
    p[k][4] = (float)specular;
  }
  clip3dFaceRgb(2);
  return lib3d.nbClipPoints;
}

int clip3dFaceTexture(face3dDef *face, point3dDef *points) {
  // loadCorners must run first, since loadTexturePos loops over the count it sets.
  loadTexturePos(face, loadCorners(face, points));
  clip3dFace(2);
  return lib3d.nbClipPoints;
}

int clip3dFaceTextureRgb(face3dDef *face, point3dDef *points) {
  loadTexturePos(face, loadCorners(face, points));
  clip3dFaceRgb(2);
  return lib3d.nbClipPoints;
}

int clip3dFaceTexturePhongRgb(face3dDef *face, obj3dDef *object) {
  clipPoint3d *p = loadCorners(face, object->points);
  // Texture positions take slots 3 and 4, so the light levels go to 5 and 6 and the clipper is
  // given 4 values.
  loadTexturePos(face, p);
  const rawMaterialDef *material = scan3dMaterial(face);
  for (int k = 0; k < lib3d.nbClipPoints; k++) {
    const point3dDef *normal = &face->normal;
    if (face->normals && object->normals && object->nbNormals > 0) {
      /* An index past the normals is lowered to the last one, in the face
         too, so later draws agree. */
      if (face->normals[k] >= object->nbNormals) face->normals[k] = object->nbNormals - 1;
      // With the line above, this keeps the stored index in 0..nbNormals - 1; the test for
      // nbNormals > 0 makes sure that range is not empty.
      if (face->normals[k] < 0) face->normals[k] = 0;
      normal = &object->normals[face->normals[k]];
    }
    int diffuse, specular;
    ComputeIlluminationCoefLoopInit(material, normal, object, &diffuse, &specular);
    p[k][5] = (float)diffuse;
    p[k][6] = (float)specular;
  }
  clip3dFaceRgb(4);
  return lib3d.nbClipPoints;
}

int clip3dEdgeRgb(segmentDef *segment, point3dDef *points) {
  clipPoint3d *p = lib3dClipReserve(3);
  // The edge goes to the polygon clipper as a closed outline p1, p2, p1; draw3dEdgeRgb then draws
  // between the first two vertices left.
  const int ends[3] = {segment->p1, segment->p2, segment->p1};
  for (int k = 0; k < 3; k++) {
    const vector3d *v = &points[ends[k]].view;
    p[k][0] = v->x;
    p[k][1] = v->y;
    p[k][2] = v->z;
  }
  lib3d.nbClipPoints = 3;
  clip3dFaceRgb(0);
  return lib3d.nbClipPoints;
}
