/* The object tools of the 3D views: select (with select-next, adding and removing), move, rotate, scale, duplicate and
   pivot handlers, the object popup, and the small services every tool module shares (handle hits, mapping the pointer
   back into the scene, undo steps pushed at the first motion, texts to the status line).

   The handlers work on the global edit state (edit3d) in the object
   selection and reach the main window through edit3dHooks and the tool
   table of 3dedcalls.h. A move, rotate, scale or duplicate drag keeps a
   backup of the vertices of the objects selected at the press (a tracked
   block owned by the drag state, freed at the release or when the drag is
   abandoned); it writes back only while those objects are still in the
   scene with the vertex counts they had at the press, and ends otherwise.
   Everything runs on the modeller's logic thread. */
#ifndef ED3DOBJ_H
#define ED3DOBJ_H

#include "3deddraw.h"
#include "grmenu.h"

/* --- shared services of the tool modules --- */

/* p's view triple and pixel (x, y) in the view. */
void ed3dToolProject(const grObjDef *view, const vector3d *p, point3dDef *out, int *x, int *y);
/* 1 when (x, y) lies on the handle box of p: within boxWidth pixels on
   both axes, bounds included, or bounds excluded when strict. */
int ed3dToolHandleHit(const grObjDef *view, const vector3d *p, int x, int y, int strict);
/* The pointer (x, y) mapped back into the scene at the view depth of ref,
   snapped to the grid when snap is set. */
void ed3dToolMapBack(const grObjDef *view, const vector3d *ref, int x, int y, int snap, vector3d *out);
/* The same at a depth kept from an earlier projection (ref's view z). */
void ed3dToolMapBackAt(const grObjDef *view, const point3dDef *ref, int x, int y, int snap, vector3d *out);
/* Shows a text in the status line through the view's editCallback (null:
   only the panels are refreshed). */
void ed3dToolText(const grObjDef *view, const char *text);
/* The same with a format of three floats (and at most one int after them). */
void ed3dToolVectorText(const grObjDef *view, const char *format, const vector3d *v);
/* Pushes an undo step; 1 when one was pushed (the selection kind may
   refuse it), so that a caller removes only its own. */
int ed3dToolPushUndo(int kind, const char *label, int undoAction);
/* A drag whose press was (pressX, pressY): 0 while it has not left the
   press; at its first motion *moved is set and, given a label, an undo
   step (UNDO_CHANGED, undoAction) is pushed; 1 from then on. The step
   waits for the motion so that a click, which changes nothing, leaves no
   step: idle clicks would push the real history out of the undo ring. */
int ed3dToolDragMotion(int *moved, int pressX, int pressY, int x, int y, const char *undoLabel, int undoAction);
/* 1 when the object is in the scene's object list. */
int ed3dToolObjInScene(const editObj3dDef *obj);
/* The angle in whole degrees 0..359 between the unit vectors r and v,
   turning positively about axis a; 0 for a zero vector. */
int ed3dToolAngle(const vector3d *r, const vector3d *v, const vector3d *a);
/* T(c) * m * T(-c): m applied about the centre c (m's translation ignored). */
void ed3dToolAbout(const matrix3d *m, const vector3d *c, matrix3d *out);
/* Clears the popup, gives it the frame of the tool popups ("View" with the
   view popup, a separator) and returns the number of items set. */
int ed3dToolPopupFrame(popupMenuDef *popup, grObjDef *view);
/* Adds an item (null text: a separator); returns the new count. */
int ed3dToolPopupItem(popupMenuDef *popup, const char *text, int kind, grCallbackFn callback, void *data);
/* Makes the popup the open popup of the view's window and shows it at
   (x, y): popupMenuShow's result, or null when the window is not
   registered. */
popupMenuDef *ed3dToolPopupShow(popupMenuDef *popup, grObjDef *view, int x, int y);
/* An item callback that sets the action held in the chosen item's data and
   applies it (changeActionCallback). */
int ed3dToolActionItem(grObjDef *popup);

/* A new text (owned by the caller): the format (one int conversion)
   filled with the smallest number from 0 up that gives no name of the
   list's elements (nameOf reads an element's name, null accepted). */
char *ed3dToolFreeName(const char *format, listDef *list, const char *(*nameOf)(const void *element));
/* A typed answer read as a whole decimal integer or number into *value:
   1, or 0 with *value untouched for a null text or one that is not such a
   number (blanks after it allowed), so that an unreadable answer changes
   nothing. */
int ed3dToolReadInt(const char *text, int *value);
int ed3dToolReadFloat(const char *text, float *value);
/* Asks a number in a dialog preset with the text preset, read as
   ed3dToolReadFloat reads it. */
int ed3dToolAskFloat(const char *title, const char *prompt, const char *preset, float *value);
/* Sets the drawing window of the view's window and the colour, for the
   rubber bands drawn in invert mode. */
void ed3dToolDrawIn(const grObjDef *view, int color);

/* --- the object tools --- */

int ed3ddrawObjSelectEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawObjTransEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawObjRotateEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawObjScaleEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawObjDupEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawObjPivotEv(int type, int x, int y, int key, grObjDef *view);
/* The object popup at (x, y); null when the view's window is not registered. */
popupMenuDef *ed3ddrawObjSetObjPopup(grObjDef *view, int x, int y);

/* The drag state of the object tools, shared by the four views. */
typedef struct {
  /* select and pivot: the grabbed object, the press, whether the drag has
     moved (and pushed its undo step) */
  editObj3dDef *grabbed;
  int pressX, pressY;
  int moved;
  /* move, rotate, scale, duplicate: the tool dragging (its action, -1
     none), the objects at the press with their vertex counts, the backup of
     their vertices, the transform of the last drag */
  int tool;
  int nbObjects;
  editObj3dDef **objects;
  int *counts;
  int nbBackup;
  point3dDef *backup;
  matrix3d m;
  point3dDef ref;   /* barycentre (move, duplicate) or maximum point, with its depth */
  vector3d centre;  /* rotation and scaling centre */
  vector3d refDir;  /* rotation: the reference direction */
  int dragX, dragY; /* press of the backup drag */
  /* duplicate: the objects copied (the selection before the press) and
     whether the press pushed its undo step */
  int nbOriginals;
  editObj3dDef **originals;
  int dupUndo;
} ed3dObjDragDef;

extern ed3dObjDragDef ed3dObjDrag;
/* Abandons a drag in progress (the vertices put back) and clears the state. */
void ed3ddrawObjResetDrag(void);
/* Registers the six handlers with the views' dispatch. */
void ed3ddrawObjRegister(void);

#endif
