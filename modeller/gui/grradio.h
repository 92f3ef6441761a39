/* Check marks and exclusive choices: the radio (grRadio) is an on/off mark
   with a text, toggled by a click; the option (grOption) is a column of
   radio marks of which exactly one is chosen, optionally inside a titled
   group frame. */
#ifndef GRRADIO_H
#define GRRADIO_H

#include "grframe.h"

/* An option holds at most this many choices; larger counts are read as
   this many. */
#define OPTION_MAX_CHOICES 64

typedef struct radioDef : grObjDef {
  unsigned char checked;  /* 1 on */
  unsigned char readOnly; /* clicks are ignored; the program sets checked */
  const char *text;       /* may be null */
  grCallbackFn callback;  /* required: called after every toggle */
} radioDef;

typedef struct optionDef : grObjDef {
  const char *title; /* set: the choices sit inside a group frame with this title */
  int selected;      /* the chosen alternative */
  int nbChoices;     /* 1 .. OPTION_MAX_CHOICES */
  const char *choices[OPTION_MAX_CHOICES];
  grCallbackFn callback; /* may be null: called when the choice changes */
} optionDef;

/* The release toggles the mark and calls the callback. */
void radioDraw(grObjDef *radio);
int radioEvent(int type, int x, int y, int key, grObjDef *radio);

/* A release on the mark of another choice (a square of the row height at
   the row's left end) selects it and calls the callback. */
void optionDraw(grObjDef *option);
int optionEvent(int type, int x, int y, int key, grObjDef *option);

#endif
