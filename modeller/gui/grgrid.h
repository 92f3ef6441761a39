/* The grid container (kind 20): lays its cells out in rows and columns and
   sizes itself. Every cell sits at the top left of its slot; a column is as
   wide as its widest cell plus hGap, a row as high as its highest cell plus
   vGap. Cells get absolute coordinates from the layout, which runs on every
   draw. */
#ifndef GRGRID_H
#define GRGRID_H

#include "grframe.h"

/* The layout handles at most this many rows and columns; cells beyond are
   neither laid out, drawn nor given events. */
#define GRID_MAX_CELLS 128

typedef struct gridContainerDef : grObjDef {
  int nbColumns, nbRows;
  int hGap, vGap;    /* added to every column's width and every row's height */
  grObjDef **cells;  /* nbRows x nbColumns borrowed pointers, row by row; null is an empty cell */
  grObjDef *focus;   /* the cell with the grid's keyboard focus */
  grObjDef *pressed; /* the cell that got the last press, until the release */
  int redraw;        /* a cell's handler sets it to have the grid redrawn */
} gridContainerDef;

void gridContainerComputeSize(gridContainerDef *g);
void gridContainerDraw(grObjDef *g);
/* Returns the cell's result. */
int gridContainerEvent(int type, int x, int y, int key, grObjDef *g);
int gridContainerCommit(grObjDef *g);

#endif
