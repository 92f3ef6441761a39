/* The tool group (grToolGrp): a toolbox of small boxes holding an icon or a
   short label, laid out in rows that wrap at the group's width, one of them
   selected (drawn pressed). The secondary button shows a tool's tip while
   it is held; moving the pointer can raise the tool under it and report it
   to a hover callback. */
#ifndef GRTOOL_H
#define GRTOOL_H

#include "grframe.h"
#include "raster.h"

/* A group holds at most this many tools; larger counts are read as this
   many. */
#define TOOLGRP_MAX_TOOLS 64

/* The looks of a group: raised tools in a sunken frame; flat tools raised
   under the pointer between two ridges. Other values: flat tools, no frame. */
#define TOOLGRP_STYLE_RAISED 0
#define TOOLGRP_STYLE_FLAT_RIDGED 2

/* A tool with neither label nor image is a separator: a vertical groove
   that cannot be selected. */
typedef struct toolGrpItemDef {
  unsigned short width, height; /* the tool's box */
  const char *label;            /* may be null */
  rasterDef *image;             /* the icon; may be null */
  const char *tip;              /* may be null */
  void *data;                   /* the program's; the widget never reads it */
  grCallbackFn callback;        /* called with the group when the tool becomes selected */
} toolGrpItemDef;

typedef struct toolGrpDef : grObjDef {
  unsigned short hSpace; /* the gap left of every tool and at the start of each row */
  unsigned short vSpace; /* the gap above every row */
  int selected;          /* the selected tool, -1 for none */
  int nbTools;           /* 0 .. TOOLGRP_MAX_TOOLS */
  toolGrpItemDef tools[TOOLGRP_MAX_TOOLS];
  int tipImage;                                /* the screen under a shown tip, 0 when none is shown */
  int tipX, tipY;                              /* the top-left corner of the shown tip */
  int style;                                   /* TOOLGRP_STYLE_... */
  void (*hoverCallback)(toolGrpItemDef *tool); /* may be null */
} toolGrpDef;

/* The boxes of the tools (x, y in window pixels); returns how many tools
   were laid out. */
int toolGrpLayout(const toolGrpDef *group, int boxX[TOOLGRP_MAX_TOOLS], int boxY[TOOLGRP_MAX_TOOLS]);

void toolGrpDraw(grObjDef *group);
int toolGrpEvent(int type, int x, int y, int key, grObjDef *group);

#endif
