/* The modal "Voxel" window: a height field seen as a landscape from a camera the keys move, drawn by a column-by-column
 * voxel ray caster. */
#ifndef VOXELWIN_H
#define VOXELWIN_H

#include "canvas.h"
#include "graphobj.h"
#include "highfild.h"

#define VOXEL_WIDTH 320
#define VOXEL_HEIGHT 240
/* Direction table entries per turn. */
#define VOXEL_ANGLES 1920

/* The renderer. Positions in map cells; the map repeats in both
   directions. */
typedef struct {
  canvasDef *screen;  /* VOXEL_WIDTH x VOXEL_HEIGHT colour-cube indices: the picture */
  canvasDef *colors;  /* a colour-cube index per map cell, from the texture */
  canvasDef *heights; /* each sample truncated, low 8 bits */
  int camX, camY;     /* half the width and height at start */
  int camHeight;      /* 700 */
  int horizon;        /* 80 */
  int angle;          /* 1/1920 of a turn; 480 */
  int unused;
} drawVoxelDef;

/* A renderer of the field (its texture gives the colours; without one the
   map is black). Null for a null or empty field. The caller's. */
drawVoxelDef *newDrawVoxel(const heightfieldDef *field);
/* 0 for null, else the tracked free's result. */
int freeDrawVoxel(drawVoxelDef *voxel);
/* Renders one frame into screen (pixels no ray reaches keep their value). */
void voxelRender(drawVoxelDef *voxel);
/* Applies the key's move (arrows turn and walk, "a"/"z" rise and sink,
   page up/down tilt) after clearing the screen; any key clears. */
void voxelKey(drawVoxelDef *voxel, int key);

void voxelDraw(grObjDef *widget);
int voxelEvent(int type, int x, int y, int key, grObjDef *widget);
/* Shows the field until "Close"; the field stays the caller's. */
int voxelWinOpen(const heightfieldDef *field);

#endif
