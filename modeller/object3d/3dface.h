/* Face rasterisers of the software renderer. Each turns one projected face
   of an object into pixels of the renderer's current target: an 8-bit canvas
   of colour-cube indices (faces arrive back to front, no depth buffer) or a
   32-bit raster with a depth buffer. All run the same three stages: copy the
   face's points and per-vertex values into the clipped polygon and clip it,
   walk its edges into the left and right scan-line tables, fill each row.
   The face-function tables map the ten face-drawing modes to rasterisers;
   the object chunk stores a face's rasteriser as its mode. */
#ifndef THREED_FACE_H
#define THREED_FACE_H

#include "3d.h"

/* The ten face-drawing modes, indices of the face-function tables. */
enum {
  DRAW3D_NO_SHADING = 0,
  DRAW3D_FLAT = 1,
  DRAW3D_PHONG = 2,
  DRAW3D_TEXTURE = 3,
  DRAW3D_TEXTURE_FLAT = 4,
  DRAW3D_TEXTURE_PHONG = 5,
  DRAW3D_TRANSPARENT_TEXTURE = 6,
  DRAW3D_BUMP = 7,
  DRAW3D_POINT = 8,
  DRAW3D_EDGE = 9,
  DRAW3D_FACE_MODES = 10
};
typedef int draw3dFaceMode;

extern draw3dFaceFunc draw3dFaceFuncList[DRAW3D_FACE_MODES];
extern draw3dFaceFunc draw3dFaceFuncListRgb[DRAW3D_FACE_MODES];
extern const char *draw3dFaceFuncNameList[DRAW3D_FACE_MODES];

/* The mode of a rasteriser: its index in the canvas table, else its first
   index in the raster table (flat RGB gives 1, Phong RGB 2), else -1. */
int draw3dFaceFuncMode(draw3dFaceFunc func);

/* Canvas rasterisers. */
void draw3dFaceNoShading(face3dDef *face, obj3dDef *object);
void draw3dFaceFlat(face3dDef *face, obj3dDef *object);
void draw3dFacePhong(face3dDef *face, obj3dDef *object);
void draw3dFaceBorder(face3dDef *face, obj3dDef *object);
void draw3dFacePoint(face3dDef *face, obj3dDef *object);
void draw3dFaceEdge(face3dDef *face, obj3dDef *object);
void draw3dFaceTexture(face3dDef *face, obj3dDef *object);
void draw3dFaceTexturePhong(face3dDef *face, obj3dDef *object);
void draw3dFaceTextureFlat(face3dDef *face, obj3dDef *object);
void draw3dFaceTransparentTexture(face3dDef *face, obj3dDef *object);
void draw3dFaceBump(face3dDef *face, obj3dDef *object);

/* Raster rasterisers. */
void draw3dFaceNoShadingRgb(face3dDef *face, obj3dDef *object);
void draw3dFaceFlatRgb(face3dDef *face, obj3dDef *object);
void draw3dFacePhongRgb(face3dDef *face, obj3dDef *object);
void draw3dFaceBorderRgb(face3dDef *face, obj3dDef *object);
void draw3dFaceCartoonRgb(face3dDef *face, obj3dDef *object);
void draw3dFaceTextureRgb(face3dDef *face, obj3dDef *object);
void draw3dFaceTextureFlatRgb(face3dDef *face, obj3dDef *object);
void draw3dFaceTexturePhongRgb(face3dDef *face, obj3dDef *object);
void draw3dFaceTransparentTextureRgb(face3dDef *face, obj3dDef *object);

/* One edge of an object into the raster in a 0x00RRGGBB colour, passing
   the depth test on equal depth (silhouettes of the cartoon mode). */
void draw3dEdgeRgb(segmentDef *segment, obj3dDef *object, int color);

/* Clip preparers: fill the clipped polygon with the face's vertices and the
   values of their clip mode, clip, and return what the clipper returns
   (callers look at the vertex count left). */
int clip3dFaceFlat(face3dDef *face, point3dDef *points);
int clip3dFaceFlatRgb(face3dDef *face, point3dDef *points);
/* normals: the object's nbNormals vertex normals (none: the face normal). */
int clip3dFacePhong(face3dDef *face, point3dDef *points, point3dDef *normals, int nbNormals);
int clip3dFacePhongRgb(face3dDef *face, obj3dDef *object);
int clip3dFaceCartoonRgb(face3dDef *face, obj3dDef *object);
int clip3dFaceTexture(face3dDef *face, point3dDef *points);
int clip3dFaceTextureRgb(face3dDef *face, point3dDef *points);
int clip3dFaceTexturePhongRgb(face3dDef *face, obj3dDef *object);
int clip3dEdgeRgb(segmentDef *segment, point3dDef *points);

#endif
