/* The edge tools of the 3D views: picking edges (with Shift to add and remove, 'n' and a typed number), dragging a
   selected edge, moving the selected edges together, rectangle selection, adding an edge across a face, the edge bevel
   and the openings and extrusion along edges with their drags, the edge popup with its connected edges, faces and
   vertices, and inserting a vertex on the edge under the pointer.

   Everything works on the edge selection of the global edit state
   (edit3d): entries of one object whose index names an edge of its mesh;
   entries naming no edge are passed over. A drag keeps its object with its
   vertex and edge counts at the press and writes back only while the
   object is in the scene with those counts. A drag pushes its undo step at
   its first motion (a click changes nothing and leaves no step); undoing an
   edge move returns to the edge tool. Moves recompute the planes of the
   faces around the moved vertices. The bevels own their moving-vertex
   arrays until ed3ddrawEdgeBevelFree, the openings theirs until
   ed3ddrawEdgeMovesFree. Typed answers that are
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
/* The add tool: add3dEdgeInit keeps the selection aside (edit3d's saved
   selection) and starts a vertex selection of one entry of the first
   entry's object; add3dEdgeFree, the clean-up of action 258, frees the
   vertex selection and puts the kept one back as an edge selection.
   add3dEdgeCallback runs the pending clean-up, add3dEdgeInit, registers
   add3dEdgeFree and makes 258 the action; nothing without a selection. */
void add3dEdgeInit(void);
void add3dEdgeFree(void);
int add3dEdgeCallback(void);
/* Removes the first selected edge by merging its two faces (one undo step
   "Remove edge"); action 256. */
int del3dEdgeCallback(void);

/* The interactive edge operations. The bevel of the first selected edge
   (log "bevel edge", undo step "Bevel edge", action 259) starts at 50
   percent, the shape the bevel is made in, without driving the cap; every
   bevel made while action 259 stays current joins the list of bevels that
   the drag and the "Bevel" panel drive together, until
   ed3ddrawEdgeBevelFree. The opening of the mesh along the selected edges
   into double or triple edges or a hole (log "edge : egde to face", undo
   step "Double edges", actions 261 to 263) is put at factor 1; the
   extrusion into strips (log "edge : extrude egdes", undo step "Extrude
   edge" pushed before the number of steps is asked, action 264) stays flat
   until its drag. The opening or extrusion keeps its moving-vertex array
   until ed3ddrawEdgeMovesFree. Each registers its free function as the
   clean-up of its action (an undo runs it first); with nothing made, or a
   typed answer that is not a number, the step pushed is taken back and the
   action becomes 256. Each returns 1. */
int bevel3dEdgeCallback(void);
int double3dEdgeCallback(void);
int triple3dEdgeCallback(void);
int hole3dEdgeCallback(void);
int extrude3dEdgeCallback(void);
/* Puts every bevel of the list at percentage / 100 of its way (clamped to
   0..100). */
void ed3ddrawEdgeBevelProceed(float percentage);
float ed3ddrawEdgeBevelGetPercentage(void);
/* Frees the bevels' arrays and empties the list. */
void ed3ddrawEdgeBevelFree(void);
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

/* One bevel of the bevel tool: its moving vertices and their object. */
typedef struct {
  linearVertexMoveArrayDef *moves;
  editObj3dDef *obj;
} ed3dEdgeBevelDef;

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
  /* the bevels made in the bevel tool (ed3dEdgeBevelDef), latest first */
  listDef *bevels;
  /* opening and extrusion: the moving vertices, their object; with the
     bevel: the press, the value at the press and the current one */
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
