/* The vertex tools: the vertex toolbox and the vertex-normal toolbox with their tool callbacks, the seven panels shown
   while vertices are selected ("Sel. Vertices", "Vertex Grab", "Unif. Scale", "Move Vertices", "Rotate Vertices",
   "Bevel", "SdS Weight") with their callbacks, and the typed vertex operations behind them.

   Everything works on the vertex selection of the global edit state
   edit3d: entries naming an object and a vertex index of its mesh. An
   entry whose index names no vertex of its mesh is passed over; an
   (object, vertex) pair listed twice counts once for moves, deletion,
   bevelling and merging. Before a vertex changes place its object becomes
   an edited mesh (kind 128). Every callback returns 1, also when its
   precondition fails (then nothing changes). The panel records are static
   and built on first use; the tracked blocks they own (child arrays, the
   colour swatch) are freed by paramFreeVertices at program end. Removing,
   bevelling, scaling, rotating and the plane-bound moves are the view
   editor's operations; the bevel's moving-vertex arrays stay the view
   editor's until the clean-up it registers for actionVertexBevel. */
#ifndef MD3DVTX_H
#define MD3DVTX_H

#include "3dmath.h"
#include "action3d.h"
#include "grframe.h"

/* The vertex toolbox (14 tools) and the vertex-normal toolbox (2). */
#define VERTEX3D_TOOLS 14
#define NORMAL3D_TOOLS 2
extern toolFuncDef vertex3dFunc[VERTEX3D_TOOLS];
extern toolFuncDef normal3dFunc[NORMAL3D_TOOLS];
/* Loads the icons and tips of both tables from the settings and hands them
   to the action switch; the result of the last load. */
int vertex3dInitTools(void);

/* --- tool callbacks (the toolkit's argument is not read) --- */

int select3dVertexCallback(grObjDef *caller);
int select3dVertexByRectangleCallback(grObjDef *caller);
int move3dVertexCallback(grObjDef *caller);
/* A grab radius of 0 or less becomes 10 first. */
int grab3dVertexCallback(grObjDef *caller);
/* Two or more selected vertices start the interactive rotation or scaling
   (an undo step first); fewer fall back to the vertex selection tool. */
int rotateVerticesCallback(grObjDef *caller);
int scaleVerticesCallback(grObjDef *caller);
int add3dVertexCallback(grObjDef *caller);
/* Merges every further selected vertex of the first entry's object into
   the first entry's vertex (one undo step "Merge vertices", pushed also
   when there is nothing to merge); the selection then names the merged
   vertex. Vertices of other objects are left alone. */
int merge3dVertexCallback(grObjDef *caller);
/* The moves parallel to a plane and along its normal: the plane is picked
   first (the selection is kept aside meanwhile). */
int faceMove3dVertexCallback(grObjDef *caller);
int normalMove3dVertexCallback(grObjDef *caller);
int editNormal3dVertexCallback(grObjDef *caller);
int normal3dOkCallback(grObjDef *caller);
/* Asks the position of a new vertex of the first entry's object. */
int new3dVertexCallback(grObjDef *caller);

/* --- the operations the panels and tools apply --- */

/* Drops every selection entry naming the same object and vertex as an
   earlier entry (list order kept). The number of entries dropped. */
int vertexSelectionUnique(void);
/* The typed move: adds delta to each selected vertex once (objects made
   edited meshes, face planes and bounds recomputed). The number of
   vertices moved. */
int vertexMoveSelected(const vector3d *delta);
/* Appends a vertex at p to the first entry's object (one undo step "Add
   new vertex"); the selection becomes that vertex, action
   actionVertexSelect. Nothing without a selected object. */
void vertexAddNew(const vector3d *p);

/* The bevel in progress: puts every new corner at percent / 100 of its way
   along its edge (percent clamped to 0..100). */
void bevelVertexProceed(float percent);

/* --- panels --- */

void paramsVertexInit(void);
void paramsVertexGrabInit(void);
void paramsScaleVerticesInit(void);
void paramsMoveVerticesInit(void);
void paramsRotateVerticesInit(void);
void paramsBevelVertexInit(void);
void paramsWeightVertexInit(void);
/* Registers the seven panels with the parameter area, and the "Bevel"
   input as the shower of the view bevel's percentage (edit3dHooks). */
void vertex3dRegisterPanels(void);
/* Program end: frees the child arrays and the swatch of the built panels. */
void paramFreeVertices(void);

int paramsVertexCallback(grObjDef *input);
int paramsVertexPositionCallback(grObjDef *input);
int vertexColorCallback(grObjDef *button);
int paramsVertexGrabCallback(grObjDef *input);
int paramsScaleVerticesCallback(grObjDef *input);
int paramsMoveVerticesCallback(grObjDef *button);
int paramsRotateVerticesAxisCallback(grObjDef *radio);
int paramsRotateVerticesCallback(grObjDef *input);
int paramsBevelVertexCallback(grObjDef *input);
int paramsWeightVertexCallback(grObjDef *input);

#endif
