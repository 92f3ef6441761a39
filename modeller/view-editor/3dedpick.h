/* The picking services the vertex, edge and face tools share: the first selected entry, index entries, the Shift-click
   toggling of an index, typed numbers and the rubber-band rectangle with the vertices it encloses.

   Everything works on the global edit state (edit3d) on the modeller's
   logic thread. Entries made here are tracked blocks owned by the
   selection list they are added to (freeSelectedElem). A typed answer that
   is not a number changes nothing. */
#ifndef ED3DPICK_H
#define ED3DPICK_H

#include "3deddraw.h"

/* The first entry of the selection, or null for an empty selection. */
selected3dDef *ed3dPickFirst(void);
/* Frees every entry but the first. */
void ed3dPickKeepFirst(void);
/* A new entry of obj naming the index (a vertex or an edge). */
selected3dDef *ed3dPickIndexEntry(editObj3dDef *obj, int index);
/* index of obj joins the selection, or leaves it when an entry already
   names it (the last entry stays); addLog is the log format (one int) of
   joining. */
void ed3dPickToggleIndex(editObj3dDef *obj, int index, const char *addLog);
/* A click on index of obj: with Shift the index is toggled as above;
   without Shift it becomes the whole selection (selectLog logged). */
void ed3dPickIndex(editObj3dDef *obj, int index, const char *addLog, const char *selectLog);
/* 1 when an entry of the list names index. */
int ed3dPickIndexListed(listDef *list, int index);
/* Adds to *list an entry of obj naming index, or naming the face, unless
   an entry of the list names it already. */
void ed3dPickAddIndexOnce(listDef **list, editObj3dDef *obj, int index);
void ed3dPickAddFaceOnce(listDef **list, editObj3dDef *obj, face3dDef *face);
/* The selection list replaced by list (taken over), with its kind and
   action made current. */
void ed3dPickReplaceSelection(listDef *list, edit3dSelectKind kind, int action);
/* Asks a whole number in a dialog preset with current (0 below it) into
   *number, read as the leading number of the answer: an answer that does
   not begin with one reads 0, one past the int range its nearest end. 0
   with *number untouched only when no answer came back. */
int ed3dPickAskIndex(const char *title, const char *prompt, int current, int *number);

/* The rubber band of a rectangle tool, corners held in rect (x1, y1, x2,
   y2): a press starts it, a drag redraws it in invert mode (in the drawing
   window and colour set by the caller). With pointFormat (three floats) the
   point of the view plane under the pointer goes to the status line. 1 when
   the event was a release, for the caller to select. */
int ed3dPickRectangleEvent(int type, int x, int y, const grObjDef *view, int rect[4], const char *pointFormat);
/* The entries a rectangle chose (the list taken over) replace the
   selection unless there are none; the refresh, and the size of the
   selection shown with the format (one int). */
void ed3dPickRectangleChosen(const grObjDef *view, listDef *chosen, const char *format);
/* The point of the view plane (through the origin, across the viewing
   direction) under (x, y); 0 when none. */
int ed3dPickViewPlanePoint(const grObjDef *view, int x, int y, vector3d *out);
/* The vertices of the mesh strictly inside the four planes that bound the
   rectangle (x1, y1)-(x2, y2) of the view: a new block (gFree) of one flag
   per vertex (at least one byte), or null when the planes cannot be
   formed. */
unsigned char *ed3dPickRectangleInside(const grObjDef *view, int x1, int y1, int x2, int y2, const obj3dDef *mesh);

#endif
