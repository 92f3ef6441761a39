/* The deformation lattice of the 3D views: its record, set-up over the selected objects, tricubic evaluation, drawing,
 * the handle and tube-path handler and the tube deformer's popup. */
/* The lattice bends the meshes of the objects selected when it is set up:
   a box of (cells x + 1)(cells y + 1)(cells z + 1) handles over their
   common extent, each vertex bound to the 4 x 4 x 4 handles around its
   cell and recomputed by Catmull-Rom interpolation whenever handles move.
   The deformers of the scene layer (deform3d.h) place the handles and call
   the update through edit3dHooks.ed3ddrawDeformUpdate, which
   ed3ddrawDefoRegister points here.

   Ownership: the lattice record, its bindings, flags and edge list are
   tracked blocks owned by the edit state (edit3d.deform points at the
   record's first field) from ed3ddrawDeformInit to ed3ddrawDeformFree; the
   object list holds the deformed objects without owning them. While a
   lattice lives, each bound vertex's world position holds its rest
   position. The set-up registers ed3ddrawDeformCancel as the clean-up of
   the lattice's actions, so an undo first puts the rest shapes back and
   frees the lattice before it frees what the bindings point into. A
   lattice whose objects left the scene or changed their vertex counts
   meanwhile is let go, unapplied, by the next update, drawing or event.
   Everything runs on the modeller's logic thread. */
#ifndef ED3DDEFO_H
#define ED3DDEFO_H

#include "3deddraw.h"
#include "deform3d.h"
#include "grmenu.h"

/* The binding of one mesh vertex: the 4 x 4 x 4 handles around its cell,
   entry (dz + 1) * 16 + (dy + 1) * 4 + (dx + 1) for dx, dy, dz in -1..2
   (each index clamped to the lattice), and its spline parameters. */
typedef struct {
  point3dDef *vertex;
  point3dDef *handles[64];
  float u, v, w;
} ed3ddrawDeformVertexDef;

/* The whole lattice. Its first field is what the deformers see: the cell
   counts, the lower and upper corners and the handles (controlPoints),
   handle (i, j, k) at i + (cx + 1)(j + (cy + 1) k). */
typedef struct {
  ed3ddrawDeformDef cells;
  listDef *objects; /* editObj3dDef, newest first; not owned */
  int visible;      /* 1: drawn */
  int nbVertices;
  ed3ddrawDeformVertexDef *bindings;
  int nbHandles;
  unsigned char *selected; /* one flag per handle */
  int nbEdges;
  int (*edges)[2]; /* handle index pairs of the lattice lines */
} ed3ddrawLatticeDef;

/* The whole lattice of a record the set-up made (null for null). */
ed3ddrawLatticeDef *ed3ddrawLatticeOf(ed3ddrawDeformDef *deform);

/* Builds edit->deform over the objects of the selection list (freeing a
   lattice already there), empties the selection and registers
   ed3ddrawDeformCancel as the clean-up of the current action (the caller
   then makes the lattice's action current with ed3ddrawDeformSetAction).
   Cell counts below 1 count as 1. 1 when built; 0, and nothing changed,
   for an empty selection or a lattice too large to hold (more than 2^20
   handles or 2^21 bound vertices). */
int ed3ddrawDeformInit(edit3dDef *edit, int cellsX, int cellsY, int cellsZ);
/* Recomputes every bound vertex from the handles, then the normals of the
   deformed meshes. deform must come from ed3ddrawDeformInit (null
   accepted). Returns 1. */
int ed3ddrawDeformUpdate(ed3ddrawDeformDef *deform);
/* Frees the lattice (not its objects); edit3d.deform is cleared when it
   pointed at it. Null accepted. */
void ed3ddrawDeformFree(ed3ddrawDeformDef *deform);
/* The clean-up of the lattice's actions: every bound vertex back at its
   rest position, normals recomputed, the lattice of edit3d freed. */
void ed3ddrawDeformCancel(void);
/* Makes action (one of the lattice's: 106, 107, 240 to 244) current with
   the lattice's clean-up registered for it, and announces it: the
   deformers' callbacks enter and move between the lattice's actions
   through it, so that announcing the action does not end the lattice. */
void ed3ddrawDeformSetAction(int action);

/* The remapping of a parameter through the spline of an end cell. */
float beginCatMulSpline(float t);
float endCatMulSpline(float t);
float singleCatMulSpline(float t);
/* x in 0..1 with f(x) = y by 20 rounds of bisection (0 for y <= 0, 1 for
   y >= 1); f must grow from f(0) = 0 to f(1) = 1. */
float invertFunc(float y, float (*f)(float));

/* The lattice (and the tube path for action 244) drawn into the view. */
void ed3ddrawDeformDraw(grObjDef *view);
/* The handler of actions 106, 107 and 240 to 244. */
int ed3ddrawDeformEv(int type, int x, int y, int key, grObjDef *view);
/* The tube deformer's popup at (x, y); null when the view's window is not
   registered. */
popupMenuDef *ed3ddrawObjSetTubeDeformerPopup(grObjDef *view, int x, int y);

/* The drag state, shared by the four views: the grabbed handle or path
   point (-1: none) and the press. */
typedef struct {
  int grabbed;
  int pressX, pressY;
} ed3dDefoDragDef;

extern ed3dDefoDragDef ed3dDefoDrag;
void ed3ddrawDefoResetDrag(void);
/* Clears the drag state, registers the handler and overlay of the
   lattice's actions and points the deformers' update hook here. */
void ed3ddrawDefoRegister(void);

#endif
