/* The vertex tools of the 3D views: picking vertices (with Shift to add and remove, 'n', a typed number, a typed
   position), rectangle selection, the vertex popup, the move, grab, plane-parallel and plane-normal drags, scaling and
   rotation (start, apply and read operations the panels drive too), the interactive vertex bevel, adding a vertex on an
   edge and dragging vertex normals.

   Everything works on the vertex selection of the global edit state
   (edit3d): entries of one object whose index names a vertex of its mesh;
   entries naming no vertex of their mesh are passed over. A drag keeps the
   object and its vertex count at the press and writes back only while the
   object is in the scene with that count; otherwise the drag ends. A drag
   pushes its undo step at its first motion, so a click changes nothing and
   leaves no step. Vertex moves recompute the planes of the faces around
   the moved vertices. Typed answers that are not numbers change nothing.
   The bevel state owns its moving-vertex arrays until
   ed3ddrawVertexBevelFree (the clean-up registered for action 61, which an
   undo runs first). Everything runs on the modeller's logic thread. */
#ifndef ED3DVTX_H
#define ED3DVTX_H

#include "3deddraw.h"
#include "grmenu.h"
#include "meshface.h"

/* --- selection --- */

int ed3ddrawVertexSelEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawVertexRecSelEv(int type, int x, int y, int key, grObjDef *view);
/* The vertex popup at (x, y); null when the view's window is not
   registered. */
popupMenuDef *ed3ddrawObjSetVtxPopup(grObjDef *view, int x, int y);
/* The selection becomes the neighbours (along edges) of the selected
   vertices that are not selected; action 48. Returns 1. */
int selectConnected3dVertexCallback(void);
/* The selection becomes the faces holding a selected vertex, each once
   (face selection, action 32). Returns 1. */
int selectFaces3dVertexCallback(void);
/* The vertices of the mesh inside the rectangle (x1, y1)-(x2, y2) of the
   view: a new block (gFree) of one flag per vertex, or null when the
   rectangle's bounding planes cannot be formed. Outside Wire All a vertex
   counts only as a corner of a face turned towards the viewer, or, with
   noBackCorners, only when no face turned away holds it. */
unsigned char *ed3ddrawRectangleVertices(const grObjDef *view, int x1, int y1, int x2, int y2, obj3dDef *mesh,
                                         int noBackCorners);

/* --- moving --- */

int ed3ddrawVertexMoveEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawVertexGrabEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawVertexMoveFaceEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawVertexMoveNormalEv(int type, int x, int y, int key, grObjDef *view);

/* Plane-bound moves. Start: the vertex selection is kept aside, replaced
   by one entry of the first entry's object, and plane picking begins
   (pending the given action: actionVertexParallelPick or
   actionVertexNormalPick; action actionPlanePickFace, face selection).
   Done: the plane through the vertices of the first three entries (three
   distinct vertices not in line) becomes the picked plane, the kept
   selection comes back (vertex selection) and the action becomes the
   pending one's move (54 or 56). 0, and nothing changed, when no such
   plane is picked. */
int ed3ddrawVertexPlanePickStart(int pending);
int ed3ddrawVertexPlanePickDone(void);

/* --- scaling and rotation (need two or more selected vertices) --- */

void ed3ddrawVertexScaleInit(void);
void ed3ddrawVertexScaleProceed(float distance);
float ed3ddrawVertexScaleGetFactor(void);
void ed3ddrawVertexRotateInit(void);
/* angle: any whole number of degrees, brought into 0..359. */
void ed3ddrawVertexRotateProceed(const vector3d *axis, int angle);
int ed3ddrawVertexRotateGetAngle(void);
const vector3d *ed3ddrawVertexRotateGetAxis(void);
/* Draws the rotation's handle and centre boxes in the view. */
void ed3ddrawVertexRotateDraw(grObjDef *view);
int ed3ddrawVertexScaleEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawVertexRotateEv(int type, int x, int y, int key, grObjDef *view);

/* --- bevel, adding, normals --- */

/* Logs "bevel vertices : %d selected vertices" and pushes the undo step
   "Bevel vertices" (restoring action 48), an empty selection included;
   then bevels every selected vertex of the first entry's object, its caps'
   corners half way along their edges, and tells the panel the percentage
   50 (modelerVertexBevelPercent). When a vertex was bevelled the selection
   names a corner of the first cap. With a selection, bevelled or not,
   registers ed3ddrawVertexBevelFree as the clean-up of action 61 and makes
   it the action; with none the action becomes 48. Returns 1. */
int bevel3dVertexCallback(void);
/* Removes the selected vertices (one undo step "Remove vertices"); the
   first entry then names vertex 0; action 48. Nothing for an empty
   selection. Returns 1. */
int del3dVertexCallback(void);
/* After vertex a left obj's mesh (the vertices above it one lower), what
   names its vertices by index follows: a mirrored object's three plane
   vertices, its morph targets and its bones' links (those naming a go). */
void ed3ddrawVertexRemoved(editObj3dDef *obj, int a);
/* Puts every bevel at percentage / 100 of its way (clamped to 0..100). */
void ed3ddrawVertexBevelProceed(float percentage);
float ed3ddrawVertexBevelGetPercentage(void);
/* Frees the bevel's arrays (nothing when there are none). */
void ed3ddrawVertexBevelFree(void);
/* A drag sets the percentage 1 per 3 pixels to the left of the press,
   from the one at the press, and tells the panel. */
int ed3ddrawVertexBevelEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawVertexAddEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawNormalEv(int type, int x, int y, int key, grObjDef *view);

/* The drag state of the vertex tools, shared by the four views. */
typedef struct {
  /* the drag of one vertex (selection tool) or of a drag list (move tools:
     the tool dragging, -1 none); the object and vertex count at the press */
  int tool;
  editObj3dDef *obj;
  int count;
  int pressX, pressY;
  int moved;   /* the first motion happened (and pushed the undo step) */
  int grabbed; /* the grabbed vertex */
  int nbItems; /* the drag list: vertex, start position, weight */
  int *items;
  vector3d *starts;
  float *weights;
  /* rectangle: press and current corners */
  int rect[4]; /* x1, y1, x2, y2 */
  /* scaling and rotation: the vertices of the first entry's object at the
     start, their start positions, that object and its vertex count */
  int nbStarts;
  int *startIndex;
  vector3d *startPos;
  editObj3dDef *startObj;
  int startCount;
  vector3d centre;
  float scaleStored, scaleCurrent;
  int scaleX, scalePressed;
  /* rotation */
  vector3d handle, handleStart, refDir, axis;
  int angle, rotateMode;
  /* bevel */
  int bevelX;
  float bevelStart, bevelPercentage;
  int nbBevels;
  linearVertexMoveArrayDef **bevels;
  editObj3dDef *bevelObj;
  /* normals: the normal dragged (-1 none) and its vertex */
  int normal, normalVertex;
  editObj3dDef *normalObj;
} ed3dVtxDragDef;

extern ed3dVtxDragDef ed3dVtxDrag;
/* Ends a drag in progress, frees the bevel arrays and clears the state. */
void ed3ddrawVtxResetDrag(void);
/* Clears the drag state (the program's start) and registers the handlers
   of the vertex actions and the rotation overlay. */
void ed3ddrawVtxRegister(void);

#endif
