/* The texture projector tools: the projector toolbox with its tool callbacks, the making of a new projector, its wire
   guide, the four projector panels, the order rules of an object's projectors and the re-projection of all of them.

   The tools work on the texture-projector object of the global edit state
   (edit3d.projObj) and its current projector (edit3d.projection); the
   guide (edit3d.guideObj) is owned by the edit state and rebuilt from the
   projector at every kind, texture or current-projector change. A
   projector's texture elements are the scene's; a projector owns its name
   and face list; an object owns its projectors. Every callback returns 1,
   also when its precondition fails (then nothing changes). Face indexes
   naming no face of the mesh (faces deleted since the projector was made)
   are passed over by re-projection and by the drawing of faces onto the
   texture. The panel records are static, built on first use and freed at
   program end (freeParams). Everything runs on the logic thread. */
#ifndef MD3DPTXT_H
#define MD3DPTXT_H

#include "action3d.h"
#include "csg3d.h"
#include "grframe.h"
#include "midmap.h"
#include "toolframe.h"
#include "txtproj.h"

/* What the tools need of the windows beside them; the program sets the
   texture list at start-up (null: the texture and gloss entries choose
   nothing). */
typedef struct {
  /* The one-line prompt: the text left, in a buffer of the dialog's. */
  char *(*askString)(const char *title, const char *prompt, const char *defaultText);
  /* The scene's texture list: the chain chosen, or null when cancelled. */
  midmapDef *(*textureListWinOpen)(midmapDef *preselect);
  /* Highlights an entry (counted from 1) of the function toolbox and
     redraws it. */
  void (*highlightTool)(int entry);
} textureProj3dHooksDef;
extern textureProj3dHooksDef textureProj3dHooks;

#define TEXTUREPROJ3D_TOOLS 12
extern toolFuncDef textureProj3dFunc[TEXTUREPROJ3D_TOOLS];
/* Registers the four panels and the table, points the object and face
   toolboxes' material entries at modeler3dNewTextureProjector, and loads
   the table's icons and tips; the result of the load. */
int textureProjInitTools(void);

/* --- projectors --- */

/* Asks a name, makes a projector without texture on the texture-projector
   object (on the selected faces of that object when the selection kind is
   faces: first of the array without faces, last with them), makes it
   current with its guide and enters the projector action. Nothing without
   a texture-projector object. */
int modeler3dNewTextureProjector(void);
/* Replaces the guide by a new one of the current projector and carries it
   over to the projector (re-projecting it); the guide is freed and none
   without a current projector. */
void modeler3dTextureProjectorUpdate(void);
/* The guide of a projector: a wire mesh 10 across (a square for a plane,
   two circles and the axis for a cylinder, three great circles for a
   sphere), its placement scale x rotation x translation from the
   projector, and three handles. Null for no projector or an unknown kind.
   The caller frees it (freeDrawObj3d). */
drawObj3dDef *textureProjectionToDrawObj3d(const textureProjectionDef *projector);
/* Applies every projector of the object that has a texture, in array
   order (so face projectors override an object-wide one), with its gloss
   map; returns the object. Null accepted. */
editObj3dDef *modelerObjUpdateTxtProj(editObj3dDef *object);

/* The order rules: the place the projector at place i swaps with when
   moved up (down), or -1 when it stays. A projector without faces stays
   first. */
int textureProjUpPlace(const editObj3dDef *object, int i);
int textureProjDownPlace(const editObj3dDef *object, int i);

/* Draws the outline of the texture positions of every listed face (every
   face for an empty list) into the projector's texture in 0xFFFF00 and
   rebuilds its chain; a message when the projector has no texture. */
void textureProjDrawFacesOnTexture(void);

/* --- tool callbacks --- */

int textureProjPlaneCallback(grObjDef *caller);
int textureProjCylinderCallback(grObjDef *caller);
int textureProjSphereCallback(grObjDef *caller);
int textureProjImageCallback(grObjDef *caller);
int textureProjGlossCallback(grObjDef *caller);
int textureProjRmCallback(grObjDef *caller);
int textureProjNameCallback(grObjDef *caller);
int textureProjUpCallback(grObjDef *caller);
int textureProjDownCallback(grObjDef *caller);
int textureProjDrawFacesCallback(grObjDef *caller);
int textureProjOkCallback(grObjDef *caller);

/* --- panels --- */

void paramsTextureProjInit(void);
void paramsTextureProjPosInit(void);
void paramsTextureProjPlaneInit(void);
void paramsTextureProjCylInit(void);
/* Program end: frees the child arrays of the built panels. */
void paramFreeTextureProj(void);
int paramsTextureProjCallback(grObjDef *input);
int paramsTextureProjPosCallback(grObjDef *input);
int paramsTextureProjPlaneCallback(grObjDef *input);
int paramsTextureProjCylCallback(grObjDef *input);

#endif
