/* The combo box (grCombo): shows one text of a list and opens the list
   below itself (above, when there is no room below) from its button. It
   works both by press-drag-release and by click-then-click. The open list
   saves the screen below it and puts it back when it closes. */
#ifndef GRCOMBO_H
#define GRCOMBO_H

#include "grframe.h"

/* The states of a combo box. */
enum comboState {
  comboClosed = 0,
  comboPressed = 1, /* opened by a press on the button that is still held */
  comboOpen = 2     /* open, waiting for a click */
};

typedef struct comboDef : grObjDef {
  int current;            /* the item shown */
  const char **items;     /* borrowed, ended by a null pointer; may be null */
  int state;              /* comboState */
  unsigned char disabled; /* 1: greyed out and inert */
  int savedImage;         /* the screen under the open list */
  int listX, listY;       /* the combo's x and y when its list opened */
  grCallbackFn callback;  /* required */
} comboDef;

void comboDrawStd(comboDef *combo);  /* the closed look */
void comboDrawList(comboDef *combo); /* the open list */
/* The list when it is open, else the closed look. */
void comboDraw(grObjDef *combo);
/* Where the open list lies: its top, its height and the number of items.
   Uses the drawing window's height, so select the combo's window first. */
void comboListPos(comboDef *combo, int *listY, int *listHeight, int *count);
int comboEvent(int type, int x, int y, int key, grObjDef *combo);

#endif
