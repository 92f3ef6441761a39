/* The two modal windows of the 2D shape drawing: "Add Shape", asking which primitive to add, and "Boolean Operation",
   previewing the five combinations of two shapes and giving back a copy of the one picked.

   Both windows are static records rebuilt at every opening and alive only
   during their nested modal loop. The boolean window's result set and its
   preview record exist only while it is open; the shape it returns is a new
   one that the caller owns. Closing a window with its close box answers as
   "Nothing" and "Cancel" do: -1, and no shape. Logic thread only. */
#ifndef ED3DMDSHWIN_H
#define ED3DMDSHWIN_H

#include "2dshape.h"
#include "graphobj.h"
#include "grbutton.h"
#include "grstatic.h"
#include "grradio.h"
#include "grtool.h"

/* --- "Add Shape" --- */

/* The answers of "Add Shape". */
enum {
  ADD_SHAPE_NOTHING = -1,
  ADD_SHAPE_RECTANGLE = 1,
  ADD_SHAPE_CIRCLE = 2,
  ADD_SHAPE_POLYGON = 3,
  ADD_SHAPE_TEXT = 4
};

/* Builds the window's records (every opening). */
void addShapeWinInit(void);
/* Opens "Add Shape" (460 x 75, centred) and runs its loop: the answer of
   the button pressed, ADD_SHAPE_NOTHING when closed. */
int addShapeWinOpen(void);

/* --- "Boolean Operation" --- */

/* The results of the tool group's entries, in its order. */
#define BOOL2D_NB_RESULTS 5

/* The preview: the joint box of the two shapes mapped onto the preview
   object at scale pixels per unit, y growing upwards. shown is borrowed
   from the result set (null: the black field only). */
typedef struct {
  float minX, minY, maxX, maxY;
  float scale;
  const shape2dDef *shown;
} bool2dPreviewDef;

/* The window's records, exposed for the layout's tests. */
typedef struct {
  grWindowDef window;
  promptDef prompt;
  buttonDef ok, cancel;
  optionDef keep; /* 0 "Keep", 1 "Remove" */
  grUserDef preview;
  toolGrpDef operations;
} bool2dWinDef;
extern bool2dWinDef bool2dWin;

/* Builds the window's records (every opening), the preview record borrowed
   by the preview object (may be null). */
void bool2dWinInit(bool2dPreviewDef *preview);
/* The preview of two shapes: their joint box, the scale that fits it into
   width x height pixels (the smaller of the two ratios; a box without
   extent on an axis is limited by the other one, and without any extent
   the scale is 1), nothing shown. */
bool2dPreviewDef bool2dPreviewFit(const shape2dDef *a, const shape2dDef *b, int width, int height);
/* The pixel of the preview object for the point (px, py): the box's
   lower left corner on the object's bottom-left pixel, its far edges on
   the last column and row. */
void bool2dPreviewMap(const bool2dPreviewDef *preview, const grObjDef *object, float px, float py, int *x, int *y);
/* Lays the window out again for a new size (the window's resize function). */
void bool2dWinResize(int width, int height);
/* Opens "Boolean Operation" (550 x 460, centred) on a and b and runs its
   loop. Returns a copy of the result picked when "Ok" was pressed, else
   null (also without curves in a or b); *keep := 1 when "Keep" was
   chosen, else 0. The shapes are not changed. */
shape2dDef *bool2dWinOpen(const shape2dDef *a, const shape2dDef *b, unsigned char *keep);

#endif
