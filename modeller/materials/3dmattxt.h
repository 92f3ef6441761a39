/* The modal "Texture Material Cfg" window: one face's outline placed on
   its texture, with a 3D preview seen from the front of the face. */
#ifndef MAT3DTXT_H
#define MAT3DTXT_H

#include "2dmatrix.h"
#include "3d.h"
#include "graphobj.h"
#include "raster.h"

/* The texture view's data. Owns its points, raster and screen image. */
typedef struct texturePlaceDef {
  int nbPoints;
  point2dDef *points;  /* texture pixels, one per vertex of the face */
  point2dDef center;   /* the outline is moved, rotated and scaled about it */
  point2dDef handle;   /* dragged to rotate or scale */
  rasterDef *raster;   /* the texture's full-size level */
  float zoom;          /* screen pixels per texture pixel */
  int mode;            /* TEXTURE_PLACE_FREE, _ROTATE or _SCALE */
  int image;           /* the zoomed texture on screen; 0 none (made at the next draw) */
  void (*apply)(void); /* after each drag step and each draw; may be null */
} texturePlaceDef;

enum { TEXTURE_PLACE_FREE = 0, TEXTURE_PLACE_ROTATE = 1, TEXTURE_PLACE_SCALE = 2 };

/* Runs the window on the face at index of the mesh (the first face when
   the index is not 1 .. count - 1), which must have a texture and
   positions. "Ok" writes the outline into the positions as whole pixels
   within the texture; "Cancel" puts the positions and the texture index
   back as they were. */
void materialTextureWinOpen(obj3dDef *mesh, int faceIndex);

/* The two halves of an opening, for callers that drive the window's
   records themselves: Prepare picks the face, saves its positions and
   builds the view and preview records (0, doing nothing, when the face
   has no texture or positions or a window is already prepared); Finish
   writes (result 1) or restores (0) and frees them. */
int materialTextureWinPrepare(obj3dDef *mesh, int faceIndex);
void materialTextureFinish(int result);

/* The fitting transforms: from the record's points into out (count
   points; may be the points themselves). An outline that would leave
   the texture is shrunk about its centre (limited to the texture) until
   it fits. The angle is taken modulo 360 in whole degrees. */
void texturePlaceMove(const texturePlaceDef *place, float dx, float dy, point2dDef *out);
void texturePlaceRotate(const texturePlaceDef *place, int angle, point2dDef *out);
void texturePlaceScale(const texturePlaceDef *place, float factor, point2dDef *out);
/* Centre at the middle of the points' bounding box, handle at its corner
   of greatest x and y. */
void texturePlaceFrame(texturePlaceDef *place);
/* Mirrors the outline about the centre's x, then fits it in. */
void texturePlaceMirror(texturePlaceDef *place);

void texturePlaceDraw(grObjDef *object);
/* Button down, drag and up edit the outline by the mode; returns 1. */
int texturePlaceEvent(int type, int x, int y, int key, grObjDef *object);
/* Writes the points into the edited face (truncated, not limited) and
   redraws the preview. */
void texturePlaceApply(void);

/* The window's buttons and options; "Ok" and "Cancel" return 0. */
int materialTextureOkCallback(grObjDef *object);
int materialTextureCancelCallback(grObjDef *object);
int materialTextureFreeCallback(grObjDef *object);
int materialTextureProportionalCallback(grObjDef *object);
int materialTextureRotateCallback(grObjDef *object);
int materialTextureScaleCallback(grObjDef *object);
int materialTextureSymmetryCallback(grObjDef *object);
int materialTextureLoadCallback(grObjDef *object);

/* The open window's texture view and record (null when closed), and the
   preview's picture written as an image file: 1 when written. */
grObjDef *materialTextureView(void);
texturePlaceDef *materialTexturePlace(void);
int materialTextureSavePreview(const char *path);

#endif
