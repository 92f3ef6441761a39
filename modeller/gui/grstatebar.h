/* State bars: a one-line message area with an optional icon (grStateBar),
   and the extended bar (grExStateBar) that adds a percentage box and is
   the main window's progress display. They take no events. */
#ifndef GRSTATEBAR_H
#define GRSTATEBAR_H

#include "grframe.h"
#include "raster.h"

typedef struct stateBarDef : grObjDef {
  const char *text;
  rasterDef *image; /* may be null */
} stateBarDef;

typedef struct exStateBarDef : grObjDef {
  const char *text;         /* the message; may be null */
  rasterDef *image;         /* may be null */
  const char *progressText; /* the running operation's name; may be null */
  unsigned char barColor;   /* colour-cube index of the progress bar */
  int total;                /* the amount of work; below 1: nothing is running */
  int current;              /* the work done */
} exStateBarDef;

void stateBarDraw(grObjDef *bar);
/* While total is 1 or more the bar shows the operation and its percentage
   in place of the message. */
void exStateBarDraw(grObjDef *bar);
/* Redraws the bar after its fields changed. */
void exStateBarUpdate(exStateBarDef *bar);

/* The progress function (work done, total) of long operations that run
   without a display: does nothing. */
void progressEmpty(int current, int total);

#endif
