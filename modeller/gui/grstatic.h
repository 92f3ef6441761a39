/* The widgets that only show something: labels (grPrompt), word-wrapped
   texts (grText), titled group frames (grGroup), images (grImage, the one
   of them with an action) and plain shapes (grGraphic). */
#ifndef GRSTATIC_H
#define GRSTATIC_H

#include "grframe.h"

/* A label: its text's top-left corner is (x, y); width and height are not
   used. Style 1 is engraved, any other plain. */
typedef struct promptDef : grObjDef {
  unsigned char style;
  const char *text;
} promptDef;

/* Text in blue, broken at blanks to the widget's width, "\n" breaking lines;
   null shows nothing. */
typedef struct textDef : grObjDef {
  const char *text;
} textDef;

/* An etched frame with its title centred on the top edge. */
typedef struct groupDef : grObjDef {
  const char *title;
} groupDef;

/* A raster drawn at (x, y) in its own size; the head's size is only for
   hit testing. A press calls the callback when there is one. */
typedef struct imageDef : grObjDef {
  rasterDef *raster;     /* may be null: nothing is drawn */
  grCallbackFn callback; /* may be null */
} imageDef;

enum grGraphicShape { grShapeLine = 0, grShapeRectangle = 1, grShapeEllipse = 2 };

/* A line from corner to corner, a filled rectangle or an ellipse filling
   the widget, in one colour. */
typedef struct graphicDef : grObjDef {
  int shape;           /* grGraphicShape; other values draw nothing */
  unsigned char color; /* colour-cube index */
} graphicDef;

void promptDraw(grObjDef *prompt);
/* Clears the area of the current text, then draws the label: for a label
   whose text changed since it was drawn. */
void promptRedraw(grObjDef *prompt);

/* The number of lines textDraw draws (0 for a null text). */
int textNbLines(grObjDef *text);
void textDraw(grObjDef *text);

void groupDraw(grObjDef *group);

void imageDraw(grObjDef *image);
int imageEvent(int type, int x, int y, int key, grObjDef *image);

void graphicDraw(grObjDef *graphic);
int graphicEvent(int type, int x, int y, int key, grObjDef *graphic);

#endif
