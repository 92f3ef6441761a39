/* The drawing conventions every widget follows: the standard colours, the
   bevelled frames, clipping to the enclosing widgets, the common start and
   end of a draw function, and the do-nothing functions given to widgets
   that need no action. */
#ifndef GRFRAME_H
#define GRFRAME_H

#include "graphobj.h"
#include "raster.h"

/* Colour-cube indices the widgets draw with. */
enum grColor {
  grBlack = 0,       /* text, dark bevel edges, carets */
  grBlue = 5,        /* titles of groups and containers, wrapped static text */
  grMidGrey = 129,   /* shadows, disabled text, selection bars, troughs, inactive tabs */
  grLightGrey = 172, /* the background of every widget and window */
  grRed = 180,
  grPaleYellow = 214, /* tool tips */
  grWhite = 215       /* light bevel edges, backgrounds of editable fields */
};

/* A widget's action: takes the widget record, returns 0 to end the running
   event loop, anything else to go on. */
typedef int (*grCallbackFn)(grObjDef *object);

/* The do-nothing functions: a callback and an event function answering 1,
   and a draw function drawing nothing. */
int emptyCallback(grObjDef *object);
int emptyEvent(int type, int x, int y, int key, grObjDef *object);
void emptyDraw(grObjDef *object);

/* The frames, drawn into the current drawing window over x .. x + w by
   y .. y + h: sunken, raised, raised and sunken with a double edge, and an
   etched groove. */
void drawDownBox(int x, int y, int w, int h);
void drawUpBox(int x, int y, int w, int h);
void drawUpRoundedBox(int x, int y, int w, int h);
void drawDownRoundedBox(int x, int y, int w, int h);
void drawRoundedBox(int x, int y, int w, int h);

/* on 1 pushes the rectangle of the object and of each of its holders onto
   the port's parent clips; on 0 pops as many. */
void setParentClip(grObjDef *object, int on);

/* Makes the owner's window the drawing window; returns 0 (and does
   nothing) for an object without an owner. */
int grSelectWindow(const grObjDef *object);

/* The common start of a draw: selects the owner's window and clips to the
   holders. Returns 0 (and does nothing) for an object without an owner,
   which has nowhere to draw. grDrawEnd undoes the clip. */
int grDrawBegin(grObjDef *object);
void grDrawEnd(grObjDef *object);

/* Whether (px, py) lies strictly inside the object's rectangle. */
int grInside(const grObjDef *object, int px, int py);

/* Draws a raster with its top-left corner at (x, y); pixels of -1 stay
   transparent. A null raster draws nothing. */
void grPutRaster(const rasterDef *raster, int x, int y);

#endif
