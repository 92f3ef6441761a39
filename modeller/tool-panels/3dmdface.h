/* The face tools: the face, new-face and polygon-on-a-face toolboxes with their callbacks, the five face panels with
   theirs, and the moving-vertex protocol that the inset, the bevels and the edge paths share.

   Every callback takes no argument (or the toolkit's caller, which it does
   not read) and returns 1. The callbacks work on the face selection of the
   global edit state edit3d, write their log line, push their undo step
   before changing a mesh and reach the main window through edit3dHooks and
   paramsFrameHooks. Entries naming no face of their object are skipped;
   a selection spanning several objects is handled object by object, and
   only the entries of the object changed are re-pointed. Everything runs
   on the logic thread. */
#ifndef MDFACE_H
#define MDFACE_H

#include "edit3d.h"
#include "meshface.h"
#include "toolframe.h"

/* --- the moving-vertex protocol ---

   A tool whose result stays adjustable after it starts (the inset here,
   the vertex bevel, the edge bevel) keeps the moving-vertex arrays of the
   geometry it made in a store of its own, registers the store's Free
   function as the clean-up of its action with
   vertexMovesRegister(action, free) BEFORE it makes the geometry (so the
   clean-up of the previous tool never sees the new state), and drives the
   arrays through vertexMovesProceed while its action lasts. The action
   change runs the Free function once; the geometry stays where the last
   factor put it. A tool started again inside its own action keeps the
   registration and the one Free function covers every array kept since.

   A store owns its arrays and its list nodes; it borrows the objects. */
typedef struct {
  listDef *entries; /* vertexMoveEntryDef, newest first */
} vertexMoveStoreDef;

/* One kept array with the scene object whose mesh it moves. */
typedef struct {
  editObj3dDef *obj;
  linearVertexMoveArrayDef *moves;
} vertexMoveEntryDef;

/* Takes over an array made on obj's mesh; a null array is ignored. */
void vertexMovesAdd(vertexMoveStoreDef *store, editObj3dDef *obj, linearVertexMoveArrayDef *moves);
/* Puts every kept array at the factor and recomputes the face planes of
   their meshes; arrays whose object has left the scene are passed over.
   Nothing for an empty store (a freed one). */
void vertexMovesProceed(vertexMoveStoreDef *store, float factor);
/* Frees every kept array; the store becomes empty. */
void vertexMovesFree(vertexMoveStoreDef *store);
/* Registers the clean-up of an interactive action (win3dSetAllocatedAction):
   a registration of the same action stays, any other clean-up runs first. */
void vertexMovesRegister(int action, void (*cleanUp)(void));

/* --- the inset ("Small Face") --- */

/* Moves every pending inset's new corners to percentage % of their way
   from the corners to the face's centre (0: on the outline, 100: at the
   centre); nothing without one. */
void small3dFaceProceed(float percentage);
/* The panel's and the views' entry: the inner face at scale % of the
   outline's size about its centre (small3dFaceProceed(100 - scale)). */
void small3dFaceScale(float scale);
/* The "Small Face" panel's value (50 until set); the set writes the
   panel's input when it is built. */
float smallFaceGetPercentage(void);
void smallFaceSetPercentage(float percentage);
/* The clean-up of the inset: frees its moving-vertex arrays. */
void smallFaceFree(void);
/* The factor the views' scaling reached, written into the "Face Scale"
   panel's input when the panel is built (marked to show it again). */
void scaleFaceShowFactor(float factor);

/* --- tool callbacks of the face toolbox --- */

int select3dFaceCallback(void);
int recSelect3dFaceCallback(void);
/* One face: the material window (inert until the program sets
   face3dHooks.materialWinOpen); several: a texture projector on them
   (inert until face3dHooks.newTextureProjector is set). */
int color3dFaceCallback(void);
int del3dFaceCallback(void);
int midPoint3dFaceCallback(void);
int small3dFaceCallback(void);
int split3dFaceCallback(void);
int addPoly3dFaceCallback(void);
int invert3dFaceCallback(void);
int extrude3dFaceCallback(void);
int scale3dFaceCallback(void);
int rotate3dFaceCallback(void);
int toConvex3dFaceCallback(void);
int separate3dFaceCallback(void);
int vertex3dFaceCallback(void);
int new3dFaceCallback(void);
int hide3dFaceCallback(void);
int unhide3dFaceCallback(void);

/* The new-face tool's Ok and Cancel. */
int faceNewOkCallback(void);
int faceNewCancelCallback(void);

/* The polygon-on-a-face tools: the six drawing modes, Ok and Cancel. */
int faceAddPolyAddEgdeCallback(void);
int faceAddPolyDelEgdeCallback(void);
int faceAddPolyMovePointCallback(void);
int faceAddPolyDelPointCallback(void);
int faceAddPolyAddRegularCallback(void);
int faceAddPolyAddSquareCallback(void);
int faceAddPolyOkCallback(void);
int faceAddPolyCancelCallback(void);

/* What the face tools call of the modules above them, which fill these at
   start-up; a null hook (a program without them) leaves its tool inert. */
typedef struct {
  /* the material window on the selection (kind and list) */
  int (*materialWinOpen)(int selectKind, listDef *selection);
  /* a texture projector on the selected faces of edit3d.projObj */
  int (*newTextureProjector)(void);
} face3dHooksDef;
extern face3dHooksDef face3dHooks;

/* --- tables and panels --- */

#define FACE3D_TOOLS 18
#define NEW_FACE3D_TOOLS 4
#define FACE_ADD_POLY_TOOLS 8
extern toolFuncDef face3dFunc[FACE3D_TOOLS];
extern toolFuncDef newFace3dFunc[NEW_FACE3D_TOOLS];
extern toolFuncDef faceAddPolyFunc[FACE_ADD_POLY_TOOLS];
/* Registers the three tables with the action switch and loads their
   icons and tips from the settings; registers the five panels. Returns
   the last load's result. */
int face3dInitTools(void);

extern paramsPanelDef paramsFace, paramsSmallFace, paramsExtrudeFace, paramsScaleFace, paramsRotateFace;
void paramsFaceInit(void);
void paramsSmallFaceInit(void);
void paramsExtrudeFaceInit(void);
void paramsScaleFaceInit(void);
void paramsRotateFaceInit(void);
int paramsFaceCallback(grObjDef *input);
int paramsSmallFaceCallback(grObjDef *input);
int paramsExtrudeFaceCallback(grObjDef *input);
int paramsScaleFaceCallback(grObjDef *input);
int paramsRotateFaceCallback(grObjDef *input);
/* Frees the built panels' child arrays (program end). */
void paramFreeFaces(void);

#endif
