/* Places of the boolean operations: grids of boxes, trees of boxes and
   grids of points in the cells of a run's reach, which put near each
   other what may meet. Ownership: bins and point grids are carved from
   the run's work area and go back to it by freeBins and freePointGrid, in
   the reverse order of their making; a box tree owns its vectors.
   Threading: as the run. Failure: none; boxes that are not numbers are
   met by every box. */
#ifndef ZKSHAPEBOOL_PLACES_H
#define ZKSHAPEBOOL_PLACES_H

#include "shapebool.h"

namespace shapebool {

/* A cell index along one axis; monotone in v, NaN going to cell 0. */
inline int cellOf(float v, float origin, float scale, int cells) {
  float c = (v - origin) * scale;
  if (!(c >= 0.0f)) return 0;
  if (c >= (float)(cells - 1)) return cells - 1;
  return (int)c;
}

/* Items binned in cells by the range of cells each covers: the items of
   cell c are items[start[c]] .. items[start[c + 1] - 1], in item order.
   range(i, &x0, &y0, &x1, &y1) gives item i's inclusive range of cell
   columns and rows. */
typedef struct {
  int *start; /* cells + 1 offsets into items */
  int *items;
} binsDef;

/* The most entries bins of count items may hold before their cells are
   made coarser. */
inline int64_t binBudget(int count) { return 16 * (int64_t)count + 65536; }

/* Boxes in a grid of square-ish cells over their union. */
typedef struct {
  int cells; /* per side */
  float x0, y0, scaleX, scaleY;
  binsDef bins;
} boxGridDef;

inline void cellRange(const boxGridDef *g, const boxDef *b, int *x0, int *y0, int *x1, int *y1) {
  *x0 = cellOf(b->minX, g->x0, g->scaleX, g->cells);
  *x1 = cellOf(b->maxX, g->x0, g->scaleX, g->cells);
  *y0 = cellOf(b->minY, g->y0, g->scaleY, g->cells);
  *y1 = cellOf(b->maxY, g->y0, g->scaleY, g->cells);
}

/* Calls visit(item) once for each item binned in a cell that box touches:
   stamp (one slot per item) marks those visited for query, so an item
   binned in several of the cells is visited once. */
template <class Visit>
void forEachNear(const boxGridDef *g, const boxDef *box, int *stamp, int query, Visit visit) {
  int x0, y0, x1, y1;
  cellRange(g, box, &x0, &y0, &x1, &y1);
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      int cell = y * g->cells + x;
      for (int k = g->bins.start[cell]; k < g->bins.start[cell + 1]; k++) {
        int item = g->bins.items[k];
        if (stamp[item] == query) continue;
        stamp[item] = query;
        visit(item);
      }
    }
}

/* Boxes in a tree of nested boxes packed from the bottom: the boxes in
   slices by the x of their middles, in order of y within each, are taken
   TREE_FAN at a time under one box, and those again, up to one. A small
   box meets the boxes about it in a few steps however unevenly they crowd
   (outlines crossing thousands of times about one place), where the cells
   of a grid over them all would each hold thousands. A box not a number
   everywhere is met by every box. */
#define TREE_FAN 8

typedef struct {
  std::vector<int> order;                  /* the finite boxes, in the order of the bottom level */
  std::vector<std::vector<boxDef>> levels; /* bottom up: level 0 the boxes in that order */
  std::vector<int> odd;                    /* the others */
} boxTreeDef;

/* Calls visit(item) once for each box of the tree that box touches (and
   for each box not a number everywhere), in no particular order. */
template <class Visit>
void forEachInTree(const boxTreeDef *t, const boxDef *box, Visit visit) {
  for (const int i : t->odd) visit(i);
  if (t->levels.empty()) return;
  std::pair<int, int> stack[64 * TREE_FAN];
  int depth = 0;
  stack[depth++] = {(int)t->levels.size() - 1, 0};
  while (depth > 0) {
    const auto [level, k] = stack[--depth];
    if (boxesApart(&t->levels[level][k], box)) continue;
    if (level == 0) {
      visit(t->order[k]);
      continue;
    }
    const int end = std::min((int)t->levels[level - 1].size(), (k + 1) * TREE_FAN);
    for (int c = k * TREE_FAN; c < end; c++) stack[depth++] = {level - 1, c};
  }
}

/* Points in the cells of the reach in force, laid out by column of their
   cell, the points of a column of more than SMALL_COLUMN points in order
   of rows; the columns that hold points are listed in order, so that the
   column after a column, when it holds points, is the next in the list. */
typedef struct {
  float x, y;
  uint32_t row; /* counted from the least row */
  int index;    /* the point's index as given */
} gridPointDef;

typedef struct {
  uint32_t column; /* counted from the least column */
  int start;       /* its first point; the next column's start ends it */
} gridColumnDef;

typedef struct {
  int nbColumns;
  gridPointDef *points;
  gridColumnDef *columns; /* nbColumns + 1, the last one's start ending the points */
} pointGridDef;

#define CELL_LIMIT 1073741824.0f /* cell coordinates are clamped to +-2^30 */

/* The floor of v in cells of the reach in force, monotone in v; rounding
   towards zero and stepping down below it is floorf without a library
   call. */
inline int32_t cellCoordinate(const boolRunDef *run, float v) {
  float c = v * run->reach.cellScale;
  if (!(c > -CELL_LIMIT)) return (int32_t)-CELL_LIMIT;
  if (c > CELL_LIMIT) return (int32_t)CELL_LIMIT;
  int32_t i = (int32_t)c;
  return i - (c < (float)i);
}

/* Columns of up to this many points are not put in order of rows: their
   points meet those of the column and of the next by pairs. */
#define SMALL_COLUMN 8

/* Calls visit(i, j) once for every pair of points of the grid within
   squared distance below the reach in force. Such points lie in one column or in
   two next to each other. A point of a small column meets the later points
   of its column and every point of the next; two larger columns are in
   order of rows, so a point meets the later points of its column up to
   the row above, and the points of the next column in the three rows
   beside it, found by a walk down that column which only moves on. */
template <typename Visit>
void pointGridPairs(boolRunDef *run, const pointGridDef *g, Visit visit) {
  const gridPointDef *p = g->points;
  const gridColumnDef *columns = g->columns;
  const float same2 = run->reach.same2;
  auto meet = [&](int u, int v) {
    run->looks++;
    float dx = p[u].x - p[v].x, dy = p[u].y - p[v].y;
    if (dx * dx + dy * dy < same2) visit(p[u].index, p[v].index);
  };
  for (int c = 0; c < g->nbColumns; c++) {
    int from = columns[c].start, end = columns[c + 1].start, besideEnd = end;
    if (c + 1 < g->nbColumns && columns[c + 1].column == columns[c].column + 1) besideEnd = columns[c + 2].start;
    int small = end - from <= SMALL_COLUMN, besideSmall = besideEnd - end <= SMALL_COLUMN;
    for (int u = from, w = end; u < end; u++) {
      if (small) {
        for (int v = u + 1; v < end; v++) meet(u, v);
      } else {
        for (int v = u + 1; v < end && p[v].row <= p[u].row + 1; v++) meet(u, v);
      }
      if (small || besideSmall) {
        for (int v = end; v < besideEnd; v++) meet(u, v);
      } else {
        uint32_t row = p[u].row;
        while (w < besideEnd && p[w].row + 1 < row) w++;
        for (int v = w; v < besideEnd && p[v].row <= row + 1; v++) meet(u, v);
      }
    }
  }
}

/* Sets crowded[i] for every point i of the grid with another point in its
   cell or in a cell beside it; leaves the others as they are. Each column
   meets itself and the column after it: pairwise where either holds at
   most SMALL_COLUMN points, else by walks along both in order of rows, so
   that a crowd of thousands in a few cells costs a step per point. */
void markCrowded(const pointGridDef *g, unsigned char *crowded);

void freeBins(boolRunDef *run, binsDef *b);
bool runBoxes(const point2dDef *points, int nbPoints, int nbSegments, boxDef *boxes);
void buildGrid(boolRunDef *run, boxGridDef *g, const boxDef *boxes, int count);
void buildBoxTree(boxTreeDef *t, const boxDef *boxes, int count);
void buildPointGrid(boolRunDef *run, pointGridDef *g, const point2dDef *points, int count);
void freePointGrid(boolRunDef *run, pointGridDef *g);

}  // namespace shapebool

#endif
