/* Push buttons (kind grButton) and two-state buttons (grStateButton): a
   raised frame that sinks while pressed, holding a text, an image or both. */
#ifndef GRBUTTON_H
#define GRBUTTON_H

#include "grframe.h"

typedef struct buttonDef : grObjDef {
  unsigned char pressed; /* held down; for a state button its state (1 on) */
  const char *text;      /* may be null */
  rasterDef *image;      /* may be null */
  grCallbackFn callback; /* required: emptyCallback when there is nothing to do */
} buttonDef;

void buttonDraw(grObjDef *button);
/* A press sinks the button; the release calls the callback when the
   pointer is still inside (releasing outside cancels). */
int buttonEvent(int type, int x, int y, int key, grObjDef *button);
/* A press toggles the state and calls the callback; releases do nothing. */
int stateButtonEvent(int type, int x, int y, int key, grObjDef *button);

#endif
