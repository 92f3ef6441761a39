/* The grid container: the layout of its cells in rows and columns, their drawing and events. */
#include "grgrid.h"

#include <stddef.h>

#include "grholder.h"

// Keeps the loops within the fixed colW and rowH arrays of gridContainerComputeSize; a negative
// count becomes an empty grid.
static int clampCount(int n) {
  if (n < 0) return 0;
  return n > GRID_MAX_CELLS ? GRID_MAX_CELLS : n;
}

/* The cell in row r and column c (the table's stride is the full column
   count, whatever part of it is laid out). */
static grObjDef *cellAt(gridContainerDef *g, int r, int c) { return g->cells ? g->cells[r * g->nbColumns + c] : NULL; }

// Measures all cells first and places them afterwards, since a column's width is known only once
// every row has been seen. Cells are measured as they are now: one that changes its size while
// drawing is laid out by the new size at the next layout.
void gridContainerComputeSize(gridContainerDef *g) {
  int columns = clampCount(g->nbColumns), rows = clampCount(g->nbRows);
  int colW[GRID_MAX_CELLS] = {0}, rowH[GRID_MAX_CELLS] = {0};
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < columns; c++) {
      grObjDef *cell = cellAt(g, r, c);
      if (!cell) continue;
      // Cells 30 and 50 wide with hGap 4 make the column 54 wide. A column holding only empty
      // cells stays at 0, without a gap.
      if (cell->width + g->hGap > colW[c]) colW[c] = cell->width + g->hGap;
      if (cell->height + g->vGap > rowH[r]) rowH[r] = cell->height + g->vGap;
    }
  }
  int top = g->y;
  for (int r = 0; r < rows; r++) {
    int left = g->x;
    for (int c = 0; c < columns; c++) {
      grObjDef *cell = cellAt(g, r, c);
      if (cell) {
        // The layout is what links a cell to the grid; the cell's drawing follows this link to
        // clip itself to the grid and its holders.
        cell->parent = g;
        cell->x = left;
        cell->y = top;
      }
      left += colW[c];
    }
    top += rowH[r];
  }
  // The sum includes the gap after the last column: columns of 54 and 34 give a width of 88. The
  // height likewise includes the last row's gap.
  int width = 0;
  for (int c = 0; c < columns; c++) width += colW[c];
  g->width = width;
  g->height = top - g->y;
}

void gridContainerDraw(grObjDef *object) {
  gridContainerDef *g = (gridContainerDef *)object;
  // The layout comes before grDrawBegin, so that the cells are clipped to the grid's new rectangle
  // rather than to its former one.
  gridContainerComputeSize(g);
  if (!grDrawBegin(g)) return;
  int columns = clampCount(g->nbColumns), rows = clampCount(g->nbRows);
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++)
      if (cellAt(g, r, c)) objDraw(cellAt(g, r, c));
  grDrawEnd(g);
}

// Callers pass the cell's event call as the argument, so the handler has already run, and may have
// set redraw, when the flag is tested here.
static int finish(gridContainerDef *g, int result) {
  if (g->redraw) gridContainerDraw(g);
  return result;
}

int gridContainerEvent(int type, int x, int y, int key, grObjDef *object) {
  gridContainerDef *g = (gridContainerDef *)object;
  g->redraw = 0;
  // Without a focus cell, a key goes on to the pressed cell or to the cell under the pointer.
  if (!g->hasFocus) g->focus = NULL;
  if (type == grEvKey && g->focus) return finish(g, objEvent(type, x, y, key, g->focus));
  if (g->pressed) {
    grObjDef *cell = g->pressed;
    // The release still reaches the pressed cell through the local pointer, even when the pointer
    // has left that cell.
    if (type == grEvButtonUp || type == grEvButton2Up) g->pressed = NULL;
    return finish(g, objEvent(type, x, y, key, cell));
  }
  int columns = clampCount(g->nbColumns), rows = clampCount(g->nbRows);
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < columns; c++) {
      grObjDef *cell = cellAt(g, r, c);
      if (!cell || !grInside(cell, x, y)) continue;
      if (type == grEvButtonDown || type == grEvButton2Down) g->pressed = cell;
      if (type == grEvButtonDown && objTakesFocus(cell->type)) {
        grObjDef *old = g->focus;
        // The old cell is redrawn without its flag before the new one gets it, so two cells never
        // show the focus together. A press on the focused cell passes through both steps and ends
        // with the flag set.
        if (old) {
          old->hasFocus = 0;
          objDraw(old);
        }
        cell->hasFocus = 1;
        objDraw(cell);
        g->focus = cell;
      }
      return finish(g, objEvent(type, x, y, key, cell));
    }
  }
  return 1;
}

int gridContainerCommit(grObjDef *object) {
  gridContainerDef *g = (gridContainerDef *)object;
  int columns = clampCount(g->nbColumns), rows = clampCount(g->nbRows);
  // The & operator, unlike &&, commits the remaining cells even after one has answered 0. The != 0
  // is needed because a result of 2 would otherwise clear the lowest bit.
  int result = 1;
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++)
      if (cellAt(g, r, c)) result &= commitObject(cellAt(g, r, c)) != 0;
  return result;
}
