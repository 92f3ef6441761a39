/* Scrollbars (grVScroll, grHScroll): a trough with a thumb whose position
   runs from 0 to 1000 whatever the length of the content; and the slider
   (grSlider): a horizontal scale with ticks and labels that sets a float
   between a minimum and a maximum in steps. Widgets that scroll build a
   scrollbar record of their own for each draw and event and read its value
   back after passing it the event. */
#ifndef GRSCROLL_H
#define GRSCROLL_H

#include "grframe.h"

typedef struct scrollDef : grObjDef {
  int value;             /* 0 top or left .. 1000 bottom or right */
  int disabled;          /* non-zero: no thumb, clicks ignored */
  grCallbackFn callback; /* after every change request; emptyCallback for none */
} scrollDef;

typedef struct sliderDef : grObjDef {
  float min, max; /* the range */
  float step;     /* a dragged value lands on min + a whole number of steps */
  float value;
  grCallbackFn callback; /* may be null */
} sliderDef;

/* The thumb takes 17 pixels of the bar's length; its top (left) edge. */
int vScrollThumbTop(scrollDef *bar);
int hScrollThumbLeft(scrollDef *bar);

/* Paging happens on release (one tenth of the range per click); a drag
   moves the thumb only when the press was on it. */
void vScrollDraw(grObjDef *bar);
int vScrollEvent(int type, int x, int y, int key, grObjDef *bar);
void hScrollDraw(grObjDef *bar);
int hScrollEvent(int type, int x, int y, int key, grObjDef *bar);

/* By the record's kind (6 vertical, 7 horizontal; other kinds do nothing);
   scrollEvent answers 1 whatever the callback returned. */
void scrollDraw(grObjDef *bar);
int scrollEvent(int type, int x, int y, int key, grObjDef *bar);

/* The two scrollbars a widget draws inside itself, as it lays them out for
   this event, with the widget's grab flags and scroll values (0..1000): a
   press on either bar takes it until the release. */
typedef struct {
  scrollDef vertical, horizontal;
  int *vGrab, *hGrab;
  int *vValue, *hValue;
} scrollPairDef;
/* Routes an event to the bar that has the pointer or takes it now: 0 when
   it is for neither (nothing done), 1 when a bar took it, 2 when the bar's
   value moved too (it is then copied to the widget's value). */
int scrollPairEvent(scrollPairDef *pair, int type, int x, int y, int key);

/* Labels that would collide are skipped; only a press on the thumb lets a
   drag move it. */
void sliderDraw(grObjDef *slider);
int sliderEvent(int type, int x, int y, int key, grObjDef *slider);

#endif
