/* The main window's object list: a scrolling list of the scene's objects, lights and cameras, or by the current tool
   its bone tree, sequences, keyframes, morph targets, texture projectors or blob components, with selection by pointer,
   the object popup and the renames and keyframe edits it offers.

   The list is a user object (grUserDef) whose data is a selectListDef; the
   main window makes both and frees the record (freeSelectList). Everything
   shown is read from the edit state at each draw. Everything runs on the
   logic thread. */
#ifndef OBJLIST3D_H
#define OBJLIST3D_H

#include "edit3d.h"
#include "graphobj.h"
#include "grmenu.h"

typedef struct selectListDef {
  edit3dDef *edit; /* the edit state shown */
  int scrollPos;   /* 0 .. 1000, shared by every list kind */
  int scrollDrag;  /* 1 while a press begun on the scroll bar is followed */
} selectListDef;

/* A record for the edit state, scrolled to the top; freed by freeSelectList. */
selectListDef *newSelectList(edit3dDef *edit);
void freeSelectList(selectListDef *list);

/* The user object's draw and event routines (the object's data is the
   record); the event routine returns 1. */
void modeler3dSelectDraw(grObjDef *object);
int modeler3dSelectEvent(int type, int x, int y, int key, grObjDef *object);

/* The kinds of list, chosen by the current tool and the selection kind. */
typedef enum {
  selListObjects,
  selListBones,
  selListSequences,
  selListKeyframes,
  selListMorph,
  selListProjectors,
  selListBlob
} selectListKind;
selectListKind modeler3dSelectListKind(const edit3dDef *edit);

/* The geometry of the rows for a list object: the inner area and the top
   of the first row for R rows at the record's scroll position. */
typedef struct {
  int left, top, width, height; /* inner area */
  int firstTop;                 /* top of row 0 */
  int scrollable;               /* 1 when the rows do not fit */
} selectListGeomDef;
void modeler3dSelectGeom(const grObjDef *object, int rows, selectListGeomDef *geom);

/* Opens the object popup for a row of the object list at (x, y); returns
   the popup shown, null when the list's window is not open. */
popupMenuDef *modeler3dSelectPopup(grObjDef *object, int x, int y, int row);
/* The popup's record (11 items once opened) and its commands. */
extern popupMenuDef modeler3dPopup;
int modeler3dHideCallback(grObjDef *item);
int modeler3dUnhideCallback(grObjDef *item);
int modeler3dSelectCallback(grObjDef *item);
int modeler3dUnselectCallback(grObjDef *item);
int modeler3dRenameCallback(grObjDef *item);
int modeler3dStatCallback(grObjDef *item);
int modeler3dSelectAllCallback(grObjDef *item);
int modeler3dUnselectAllCallback(grObjDef *item);
int modeler3dHideAllCallback(grObjDef *item);
int modeler3dUnhideAllCallback(grObjDef *item);

/* The rotation part of a root bone's keyframe matrix from its three
   angles in degrees (each truncated and brought into 0 .. 359): x about
   the bone's first axis, then y about its second axis so turned, then z
   about its third axis turned by both. The translation of out is kept. */
void modeler3dRootRotation(const struct bone3dDef *bone, float xRot, float yRot, float zRot, matrix3d *out);

/* Built-in 16 x 16 icons of the light and camera rows. */
extern rasterDef s_light;
extern rasterDef s_camera;

#endif
