/* The face tools of the 3D views: face picking (with Shift to add and remove, 'n' and a typed face number), rectangle
   selection, the face popup with its connected-faces callbacks, and the interactive face operations: extrusion,
   scaling, rotation (each a family of start, apply, read and end operations over one program-wide state, which the
   panels drive too) and the view handler of the inset.

   Everything works on the face selection of the global edit state
   (edit3d): entries of one object, each naming a face of its mesh. The
   extrusion state owns its groups and a backup copy of the edited object
   until extrudeFaceFree; the end operations are the clean-up the tool
   callbacks register for their action, and an undo runs that clean-up
   first. An operation whose object has left the scene in the meantime
   drops its state without touching the object. Typed answers that are not
   numbers change nothing. Everything runs on the modeller's logic thread. */
#ifndef ED3DFACS_H
#define ED3DFACS_H

#include "3deddraw.h"
#include "grmenu.h"

/* --- selection --- */

int ed3ddrawFaceSelEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawFaceRecSelEv(int type, int x, int y, int key, grObjDef *view);
/* The face popup at (x, y) (plane-picking items during actionPlanePickFace);
   null when the view's window is not registered. */
popupMenuDef *ed3ddrawObjSetFacePopup(grObjDef *view, int x, int y);
/* Adds the faces sharing an edge with a selected face (once, or until
   nothing is added); nothing with an empty selection. Return 1. */
int selectConnected3dFaceCallback(void);
int selectAllConnected3dFaceCallback(void);
/* The index of an entry's face in its object's mesh; -1 when the entry
   names no face of it. */
int ed3dFaceIndexOf(const selected3dDef *entry);

/* --- extrusion --- */

/* One vertex of an extrusion group: the mesh vertex, its new vertex (-1
   until made) and the direction it moves along (the sum of the distinct
   normals of the group's faces around it). */
typedef struct {
  int vertex;
  int newVertex;
  vector3d direction;
} faceExtrudeVertexDef;

/* One connected group of extruded faces: the vertex entries, the vertex
   pairs of its internal edges (smaller index first) and the faces whose
   normals the apply operations recompute. Arrays are tracked blocks owned
   by the group. */
typedef struct {
  obj3dDef *mesh;
  int nbVertices;
  faceExtrudeVertexDef *vertices;
  int nbEdges;
  int *edges; /* 2 per edge */
  int nbFaces;
  int *faces;
} faceExtrudeGroupDef;

void extrude3dFaceInit(void);
void extrude3dFaceProceed(float distance);
void extrude3dFaceProceedAdd(float step);
float extrude3dFaceGetFactor(void);
void extrudeFaceFree(void);
/* The groups of the extrusion in progress (front: the last built). */
listDef *extrude3dFaceGroups(void);

/* --- scaling and rotation --- */

void scale3dFaceInit(void);
void scale3dFaceProceed(float factor);
float scale3dFaceGetFactor(void);
void scaleFaceFree(void);
void rotate3dFaceInit(void);
void rotate3dFaceProceed(int a1, int a2, int a3);
void rotate3dFaceGetFactor(int *a1, int *a2, int *a3);
void rotateFaceFree(void);

/* --- the handlers of the face operations --- */

int ed3ddrawFaceExtEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawFaceScaleEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawFaceRotEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawFaceSmallEv(int type, int x, int y, int key, grObjDef *view);

/* --- the new-face tool --- */

/* Picks the vertices of the new face: the selection's entries name
   vertices (index) of the first entry's object, latest first. */
int ed3ddrawNewFaceEv(int type, int x, int y, int key, grObjDef *view);
/* The tool's popup (Ok, Cancel) at (x, y); null when the view's window is
   not registered. */
popupMenuDef *ed3ddrawObjSetNewFacePopup(grObjDef *view, int x, int y);
/* Draws the order numbers of the picked vertices (1 the oldest), each set
   away from their mean; nothing for fewer than two. */
void ed3ddrawNewFaceDraw(grObjDef *view);
/* The vertex of the mesh under (x, y): the nearest in front of the viewer
   among those whose handle box (bounds included, or excluded when strict)
   holds the point; a vertex at depth 0 or behind is taken only when no
   vertex in front is hit. -1 for none. */
int ed3dPickVertex(const grObjDef *view, const obj3dDef *mesh, int x, int y, int strict);

/* The drag state of the face handlers, shared by the four views. */
typedef struct {
  int rect[4];                  /* rectangle: press and current corners (x1, y1, x2, y2) */
  int extrudePressed, extrudeX; /* extrusion: a press in the tool, its x */
  float extrudeStep;            /* the step of the drag in progress */
  int scaleDragging, scaleX, scaleMoved, scaleUndo;
  float scaleStart;
  int rotateDragging, rotateX, rotateY, rotateStart[3];
  int smallDragging, smallX;
  float smallStart;
} ed3dFacsDragDef;

extern ed3dFacsDragDef ed3dFacsDrag;
void ed3ddrawFacsResetDrag(void);
/* Registers the handlers of the face actions (32, 38 to 43, 74) and the
   new-face tool's overlay. */
void ed3ddrawFacsRegister(void);

#endif
