/* The edge tools of the 3D views: picking edges (with Shift to add and remove, 'n' and a typed number), dragging a selected edge, moving the selected edges together, rectangle selection, adding an edge across a face, the edge bevel and the openings and extrusion along edges with their drags, the edge popup with its connected edges, faces and vertices, and inserting a vertex on the edge under the pointer.

   Everything works on the edge selection of the global edit state
   (edit3d): entries of one object whose index names an edge of its mesh;
   entries naming no edge are passed over. A drag keeps its object with its
   vertex and edge counts at the press and writes back only while the
   object is in the scene with those counts. A drag pushes its undo step at
   its first motion (a click changes nothing and leaves no step); undoing an
   edge move returns to the edge tool. Moves recompute the planes of the
   faces around the moved vertices. The bevel and the openings own their
   moving-vertex array until ed3ddrawEdgeMovesFree. Typed answers that are
   not numbers change nothing. Everything runs on the modeller's logic
   thread. */
#ifndef ED3DEDGE_H
#define ED3DEDGE_H

#include "3deddraw.h"
#include "grmenu.h"
#include "meshface.h"

int ed3ddrawEdgeSelEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawEdgeMoveEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawEdgeAddEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawEdgeRecSelEv(int type, int x, int y, int key, grObjDef *view);
/* The edge popup at (x, y); null when the view's window is not registered. */
popupMenuDef *ed3ddrawObjSetEdgePopup(grObjDef *view, int x, int y);

/* The popup's callbacks, each returning 1. Connected edges: the pickable
   edges sharing a vertex with a selected edge, not selected themselves
   (action 256). Connected faces: the shown faces of the selected edges
   (face selection, action 32). Connected vertices: the ends of the
   selected edges (vertex selection, action 48). */
int selectConnected3dEdgeCallback(void);
int selectConnectedFaces3dEdgeCallback(void);
int selectConnectedVertices3dEdgeCallback(void);
/* The add tool: the selection becomes one vertex entry of the first
   entry's object (vertex selection) and the action 258. */
int add3dEdgeCallback(void);
/* Removes the first selected edge by merging its two faces (one undo step
   "Remove edge"); action 256. */
int del3dEdgeCallback(void);

/* The interactive edge operations: the bevel of the first selected edge
   (undo step "Bevel edge", action 259, at 50 percent) and the opening of
   the mesh along the selected edges into double or triple edges or a hole
   (undo step "Double edges", actions 261 to 263, at factor 1) or their
   extrusion into strips of a typed number of steps (undo step "Extrude
   edge", action 264). Each keeps its moving-vertex array until
   ed3ddrawEdgeMovesFree, which it registers as the clean-up of its action
   (an undo runs it first); with nothing made its step is taken back and
   the action becomes 256. Each returns 1. */
int bevel3dEdgeCallback(void);
int double3dEdgeCallback(void);
int triple3dEdgeCallback(void);
int hole3dEdgeCallback(void);
int extrude3dEdgeCallback(void);
/* Puts the bevel at percentage / 100 of its way (clamped to 0..100). */
void ed3ddrawEdgeBevelProceed(float percentage);
float ed3ddrawEdgeBevelGetPercentage(void);
/* Puts the opening's or extrusion's vertices at the factor. */
void linearMove3dEdgeProceed(float factor);
void ed3ddrawEdgeMovesFree(void);
int ed3ddrawEdgeBevelEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawEdgeLinearMoveEv(int type, int x, int y, int key, grObjDef *view);

/* Inserts a vertex on the edge of the object's mesh nearest (x, y) (within
   10 square pixels, on a face turned towards the viewer at the mesh's last
   projection, nearest the eye), after pushing the undo step "Add edge".
   1 when a vertex was inserted (the mesh's last vertex), 0 otherwise. */
int ed3ddrawAddVertexOnEdge(const grObjDef *view, int x, int y, editObj3dDef *obj);

/* The drag state of the edge tools, shared by the four views. */
typedef struct {
  /* selection and move: the grabbed edge (-1 none), its object, the
     counts at the press, the press, whether it has moved */
  int grabbed, tool;
  editObj3dDef *obj;
  int nbPoints, nbSegments;
  int pressX, pressY, moved;
  int nbVertices; /* move: the distinct ends of the selected edges */
  int *vertices;
  /* add: start and end vertices (-1 none), the candidates */
  int start, end;
  editObj3dDef *addObj;
  int nbCandidates;
  int *candidates;
  /* rectangle: press and current corners */
  int rect[4]; /* x1, y1, x2, y2 */
  /* bevel and linear moves: the moving vertices, their object, the press,
     the value at the press and the current one */
  linearVertexMoveArrayDef *moves;
  editObj3dDef *movesObj;
  int valueX;
  float valueStart, percentage, factor;
} ed3dEdgeDragDef;

extern ed3dEdgeDragDef ed3dEdgeDrag;
/* Ends a drag, frees the moving vertices and clears the state. */
void ed3ddrawEdgeResetDrag(void);
/* Clears the drag state (the program's start) and registers the handlers
   of actions 256 to 264. */
void ed3ddrawEdgeRegister(void);

#endif
