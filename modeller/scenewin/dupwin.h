/* The duplicate windows ("Duplicate Type", "Duplicate Objects") and the duplicate layouts. */
#ifndef DUPWIN_H
#define DUPWIN_H

/* The chooser picks how to duplicate; the window lays copies out on a
   cube, sphere, cylinder, rectangle, circle or line pattern with a live
   preview; the layout routine serves both. The windows are modal, run on
   the logic thread, one opening at a time, and keep nothing between
   openings. Copies are capped at DUP_MAX_POSITIONS: beyond, nothing is
   made and the window warns. */

#include "3d.h"
#include "list.h"

/* Layout codes of modelerWinDup: the page index of the window. */
enum {
  DUP_LAYOUT_CUBE = 0,
  DUP_LAYOUT_SPHERE = 1,
  DUP_LAYOUT_CYLINDER = 2,
  DUP_LAYOUT_RECTANGLE = 3,
  DUP_LAYOUT_CIRCLE = 4,
  DUP_LAYOUT_LINE = 5,
  DUP_NB_LAYOUTS = 6
};

/* Codes of the chooser: what the caller starts. */
enum {
  DUP_MODE_CIRCLE = 0,
  DUP_MODE_RECTANGLE = 1,
  DUP_MODE_SPLINE = 2,
  DUP_MODE_MOUSE = 3,
  DUP_MODE_WINDOW = 4,
  DUP_MODE_CANCEL = 5
};

/* No layout makes more copies than this; one asking for more makes none
   and the window warns. */
#define DUP_MAX_POSITIONS 100000

/* The copy and move hooks of the layout: copy returns a new element, move
   translates an element by the offset. */
typedef void *(*dupCopyFn)(const void *element);
typedef void (*dupMoveFn)(void *element, const vector3d *offset);

/* The number of positions of a layout with these ranges and counts (each
   below 1 read as 1, axes the layout lacks ignored): exact up to
   DUP_MAX_POSITIONS, DUP_MAX_POSITIONS + 1 for anything above; 0 for an
   unknown layout. Draws nothing from the random generator. */
int modelerWinDupCount(int layout, const vector3d *from, const vector3d *to, int nx, int ny, int nz);

/* For each position of the layout (from, to: the pattern's ranges, not
   changed; nx, ny, nz its counts; jitter r) and for each element of
   objects in list order: a copy moved by the position's offset, pushed at
   the front of a new list. *count receives the number of positions (as
   modelerWinDupCount). The list nodes are the caller's to free, the copies
   whoever's takes them. When positions times elements exceed
   DUP_MAX_POSITIONS nothing is made (an empty list). */
listDef *modelerWinDup(listDef *objects, int layout, const vector3d *from, const vector3d *to, int nx, int ny, int nz,
                       int *count, float r, dupCopyFn copy, dupMoveFn move);

/* The hooks for meshes (obj3dDef) and for edit objects (editObj3dDef). */
void *dupWinCopyMesh(const void *mesh);
void dupWinMoveMesh(void *mesh, const vector3d *offset);
void *dupWinCopyEditObj(const void *obj);
void dupWinMoveEditObj(void *obj, const vector3d *offset);

/* The chooser: returns the code of the button pressed (DUP_MODE_...);
   closed without a button it returns DUP_MODE_CANCEL. */
int duplicate3dWinOpen(void);

/* The "Duplicate Objects" window over the edit state's selection: Ok puts
   the copies at the front of edit3d.objects and pushes an undo step of
   kind UNDO_ADDED naming them; Cancel changes nothing. */
void modelerDupWinOpen(void);

#endif
