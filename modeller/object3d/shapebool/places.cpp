/* Grids and trees of boxes and grids of points for the boolean operations. */
#include <string.h>

#include <algorithm>

#include "places.h"
#include "shapebool.h"

namespace shapebool {

/* ------------------------------------------------------------------------
   Crossing search: the segments of one polygon binned in a grid of cells,
   so that each segment of the other meets only the segments near it.
   ------------------------------------------------------------------------ */

/* Entries the bins would hold: a layout too fine for long items is refused
   by its caller before anything is allocated. */
template <typename Range>
static int64_t binnedEntries(int count, Range range) {
  int64_t total = 0;
  for (int i = 0; i < count; i++) {
    int x0, y0, x1, y1;
    range(i, &x0, &y0, &x1, &y1);
    total += (int64_t)(x1 - x0 + 1) * (y1 - y0 + 1);
  }
  return total;
}

template <typename Range>
static void fillBins(boolRunDef *run, binsDef *b, int cellsX, int cellsY, int count, Range range) {
  int cells = cellsX * cellsY;
  b->start = (int *)scratchTake(run, sizeof(int) * (size_t)(cells + 1));
  memset(b->start, 0, sizeof(int) * (size_t)(cells + 1));
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < count; i++) {
      int x0, y0, x1, y1;
      range(i, &x0, &y0, &x1, &y1);
      for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
          int cell = y * cellsX + x;
          if (pass == 0)
            b->start[cell + 1]++;
          else
            b->items[b->start[cell]++] = i;
        }
    }
    if (pass == 0) {
      for (int c = 0; c < cells; c++) b->start[c + 1] += b->start[c];
      b->items = (int *)scratchTake(run, sizeof(int) * (size_t)b->start[cells]);
    } else {
      for (int c = cells; c > 0; c--) b->start[c] = b->start[c - 1]; /* filling moved each start one cell on */
      b->start[0] = 0;
    }
  }
}

void freeBins(boolRunDef *run, binsDef *b) {
  scratchGive(run, b->items);
  scratchGive(run, b->start);
}

/* Whether every coordinate of the points is a number other than an
   infinity: all exponent bits set marks the others. */
static bool allFinite(const point2dDef *points, int nbPoints) {
  uint32_t odd = 0;
  const unsigned char *bytes = (const unsigned char *)points;
  for (size_t k = 0; k < 2 * (size_t)nbPoints; k++) {
    uint32_t bits;
    memcpy(&bits, bytes + 4 * k, 4);
    odd |= (bits & 0x7f800000u) == 0x7f800000u;
  }
  return odd == 0;
}

/* The boxes of the runs of segments of a polygon, run r holding segments
   r * RUN_SEGMENTS on, into `boxes` (room for every run); true when every
   segment's box is a number on every side. A polygon whose coordinates
   are all finite has every run's box span the points its segments join;
   others are boxed segment by segment, as the boxes of segments with an
   end off the plane say. */
bool runBoxes(const point2dDef *points, int nbPoints, int nbSegments, boxDef *boxes) {
  const int runs = (nbSegments + RUN_SEGMENTS - 1) / RUN_SEGMENTS;
  if (allFinite(points, nbPoints)) {
    auto add = [](boxDef *box, const point2dDef &p) {
      box->minX = std::min(box->minX, p.x);
      box->minY = std::min(box->minY, p.y);
      box->maxX = std::max(box->maxX, p.x);
      box->maxY = std::max(box->maxY, p.y);
    };
    /* whole runs, whose points after the first all lie before the last */
    const int whole = std::min(runs, (nbPoints - 1) / RUN_SEGMENTS);
    for (int r = 0; r < whole; r++) {
      const point2dDef *p = &points[r * RUN_SEGMENTS];
      boxDef box = {p[0].x, p[0].y, p[0].x, p[0].y};
      for (int k = 1; k <= RUN_SEGMENTS; k++) add(&box, p[k]);
      boxes[r] = box;
    }
    for (int r = whole; r < runs; r++) {
      const int j = r * RUN_SEGMENTS, last = std::min(nbSegments, j + RUN_SEGMENTS);
      boxDef box = {points[j].x, points[j].y, points[j].x, points[j].y};
      for (int k = j + 1; k < last; k++) add(&box, points[k]);
      add(&box, points[last < nbPoints ? last : 0]);
      boxes[r] = box;
    }
    return true;
  }
  bool nan = false;
  for (int r = 0; r < runs; r++) {
    int j = r * RUN_SEGMENTS, last = std::min(nbSegments, j + RUN_SEGMENTS);
    boxDef box = segmentBox(&points[j], &points[j + 1 < nbPoints ? j + 1 : 0]);
    nan |= isnan(box.minX + box.minY + box.maxX + box.maxY);
    for (j++; j < last; j++) {
      boxDef b = segmentBox(&points[j], &points[j + 1 < nbPoints ? j + 1 : 0]);
      nan |= isnan(b.minX + b.minY + b.maxX + b.maxY);
      box.minX = std::min(box.minX, b.minX);
      box.minY = std::min(box.minY, b.minY);
      box.maxX = std::max(box.maxX, b.maxX);
      box.maxY = std::max(box.maxY, b.maxY);
    }
    boxes[r] = box;
  }
  return !nan;
}

void buildGrid(boolRunDef *run, boxGridDef *g, const boxDef *boxes, int count) {
  boxDef all = boxes[0];
  for (int i = 1; i < count; i++) {
    all.minX = std::min(all.minX, boxes[i].minX);
    all.minY = std::min(all.minY, boxes[i].minY);
    all.maxX = std::max(all.maxX, boxes[i].maxX);
    all.maxY = std::max(all.maxY, boxes[i].maxY);
  }
  g->x0 = all.minX;
  g->y0 = all.minY;
  float w = all.maxX - all.minX, h = all.maxY - all.minY;
  auto range = [&](int j, int *x0, int *y0, int *x1, int *y1) { cellRange(g, &boxes[j], x0, y0, x1, y1); };
  for (g->cells = std::max(1, std::min(1024, (int)(2.0 * sqrt((double)count))));; g->cells /= 2) {
    g->scaleX = w > 0.0f ? (float)g->cells / w : 0.0f;
    g->scaleY = h > 0.0f ? (float)g->cells / h : 0.0f;
    if (!isfinite(g->scaleX)) g->scaleX = 0.0f;
    if (!isfinite(g->scaleY)) g->scaleY = 0.0f;
    if (g->cells == 1 || binnedEntries(count, range) <= binBudget(count)) break;
  }
  fillBins(run, &g->bins, g->cells, g->cells, count, range);
}

void buildBoxTree(boxTreeDef *t, const boxDef *boxes, int count) {
  auto finite = [](const boxDef &b) {
    return isfinite(b.minX) && isfinite(b.minY) && isfinite(b.maxX) && isfinite(b.maxY);
  };
  t->order.clear();
  t->odd.clear();
  t->levels.clear();
  for (int i = 0; i < count; i++) (finite(boxes[i]) ? t->order : t->odd).push_back(i);
  const int n = (int)t->order.size();
  if (n == 0) return;
  auto middleX = [&](int i) { return boxes[i].minX / 2 + boxes[i].maxX / 2; };
  auto middleY = [&](int i) { return boxes[i].minY / 2 + boxes[i].maxY / 2; };
  std::sort(t->order.begin(), t->order.end(), [&](int a, int b) { return middleX(a) < middleX(b); });
  const int64_t leaves = (n + TREE_FAN - 1) / TREE_FAN;
  const int64_t slices = std::max<int64_t>(1, (int64_t)ceil(sqrt((double)leaves)));
  const int64_t perSlice = ((leaves + slices - 1) / slices) * TREE_FAN;
  for (int64_t from = 0; from < n; from += perSlice)
    std::sort(t->order.begin() + from, t->order.begin() + std::min<int64_t>(n, from + perSlice),
              [&](int a, int b) { return middleY(a) < middleY(b); });
  t->levels.emplace_back((size_t)n);
  for (int k = 0; k < n; k++) t->levels[0][k] = boxes[t->order[k]];
  while (t->levels.back().size() > 1) {
    const std::vector<boxDef> &below = t->levels.back();
    std::vector<boxDef> above((below.size() + TREE_FAN - 1) / TREE_FAN);
    for (size_t k = 0; k < below.size(); k++) {
      boxDef &b = above[k / TREE_FAN];
      if (k % TREE_FAN == 0) {
        b = below[k];
        continue;
      }
      b.minX = std::min(b.minX, below[k].minX);
      b.minY = std::min(b.minY, below[k].minY);
      b.maxX = std::max(b.maxX, below[k].maxX);
      b.maxY = std::max(b.maxY, below[k].maxY);
    }
    t->levels.push_back(std::move(above));
  }
}

static int bitsFor(uint64_t v) {
  int bits = 0;
  while (bits < 64 && (v >> bits) != 0) bits++;
  return bits;
}

/* A point's cell as one key, column above row, for sorting points spread
   over more columns than there are points. */
typedef struct {
  uint64_t key;
  int index;
} cellKeyDef;

/* Sorts the keys by a least-digit-first counting sort of their low `bits`
   bits (short lists by comparison), using `spare` as much room again;
   equal keys keep their order. */
#define KEY_DIGIT 11
static void sortKeys(boolRunDef *run, cellKeyDef *keys, cellKeyDef *spare, int count, int bits) {
  if (count < 512) {
    std::stable_sort(keys, keys + count, [](const cellKeyDef &a, const cellKeyDef &b) { return a.key < b.key; });
    return;
  }
  int *histogram = (int *)scratchTake(run, sizeof(int) * ((1 << KEY_DIGIT) + 1));
  cellKeyDef *from = keys, *to = spare;
  for (int shift = 0; shift < bits; shift += KEY_DIGIT) {
    const uint64_t mask = (1u << KEY_DIGIT) - 1;
    memset(histogram, 0, sizeof(int) * ((1 << KEY_DIGIT) + 1));
    for (int i = 0; i < count; i++) histogram[((from[i].key >> shift) & mask) + 1]++;
    for (int d = 0; d < (1 << KEY_DIGIT); d++) histogram[d + 1] += histogram[d];
    for (int i = 0; i < count; i++) to[histogram[(from[i].key >> shift) & mask]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) memcpy(keys, from, sizeof(cellKeyDef) * (size_t)count);
  scratchGive(run, histogram);
}

/* The points must be finite. Most point sets (points along outlines) span
   fewer columns than they have points: one counting pass then lays them
   out by column, and each column of more than SMALL_COLUMN points is put
   in order of rows. Others are sorted on whole cell keys. */
void buildPointGrid(boolRunDef *run, pointGridDef *g, const point2dDef *points, int count) {
  int n = std::max(1, count);
  float minXf = INFINITY, minYf = INFINITY, maxXf = -INFINITY, maxYf = -INFINITY;
  for (int i = 0; i < count; i++) {
    minXf = std::min(minXf, points[i].x);
    maxXf = std::max(maxXf, points[i].x);
    minYf = std::min(minYf, points[i].y);
    maxYf = std::max(maxYf, points[i].y);
  }
  int32_t minX = count ? cellCoordinate(run, minXf) : 0, minY = count ? cellCoordinate(run, minYf) : 0;
  int64_t columns = count ? (int64_t)cellCoordinate(run, maxXf) - minX + 1 : 0;
  auto columnOf = [&](int i) { return (uint32_t)((int64_t)cellCoordinate(run, points[i].x) - minX); };
  auto rowOf = [&](float y) { return (uint32_t)((int64_t)cellCoordinate(run, y) - minY); };
  g->points = (gridPointDef *)scratchTake(run, sizeof(gridPointDef) * (size_t)n);
  g->columns =
      (gridColumnDef *)scratchTake(run, sizeof(gridColumnDef) * (size_t)(std::min<int64_t>(columns, count) + 1));
  g->nbColumns = 0;
  auto put = [&](int at, int i) {
    gridPointDef *to = &g->points[at];
    to->x = points[i].x;
    to->y = points[i].y;
    to->index = i;
  };
  auto open = [&](uint32_t column, int start) {
    g->columns[g->nbColumns].column = column;
    g->columns[g->nbColumns++].start = start;
  };
  if (columns <= 2 * (int64_t)count) {
    int *start = (int *)scratchTake(run, sizeof(int) * (size_t)(columns + 1));
    memset(start, 0, sizeof(int) * (size_t)(columns + 1));
    for (int i = 0; i < count; i++) start[columnOf(i) + 1]++;
    for (int64_t c = 0; c < columns; c++) start[c + 1] += start[c];
    for (int i = 0; i < count; i++) put(start[columnOf(i)]++, i);
    /* filling moved each column's start onto the next one's */
    for (int64_t c = 0, from = 0; c < columns; from = start[c++])
      if (start[c] > from) open((uint32_t)c, (int)from);
    scratchGive(run, start);
    g->columns[g->nbColumns].start = count;
    for (int c = 0; c < g->nbColumns; c++) {
      gridPointDef *p = g->points + g->columns[c].start;
      int length = g->columns[c + 1].start - g->columns[c].start;
      for (int i = 0; i < length; i++) p[i].row = rowOf(p[i].y);
      if (length <= SMALL_COLUMN) continue;
      std::sort(p, p + length, [](const gridPointDef &a, const gridPointDef &b) {
        return a.row != b.row ? a.row < b.row : a.index < b.index;
      });
    }
  } else {
    int rowBits = bitsFor((uint64_t)((int64_t)cellCoordinate(run, maxYf) - minY));
    cellKeyDef *keys = (cellKeyDef *)scratchTake(run, sizeof(cellKeyDef) * 2 * (size_t)n);
    for (int i = 0; i < count; i++) {
      keys[i].key = (uint64_t)columnOf(i) << rowBits | rowOf(points[i].y);
      keys[i].index = i;
    }
    sortKeys(run, keys, keys + n, count, rowBits + bitsFor((uint64_t)(columns - 1)));
    for (int k = 0; k < count; k++) {
      uint32_t column = (uint32_t)(keys[k].key >> rowBits);
      if (k == 0 || column != g->columns[g->nbColumns - 1].column) open(column, k);
      put(k, keys[k].index);
      g->points[k].row = (uint32_t)(keys[k].key & (((uint64_t)1 << rowBits) - 1));
    }
    scratchGive(run, keys);
    g->columns[g->nbColumns].start = count;
  }
}

void markCrowded(const pointGridDef *g, unsigned char *crowded) {
  const gridPointDef *p = g->points;
  auto beside = [&](int u, int v) { return p[u].row <= p[v].row + 1 && p[v].row <= p[u].row + 1; };
  auto mark = [&](int u) { crowded[p[u].index] = 1; };
  /* each point of [from, end), in order of rows, with one of [with, withEnd) beside it */
  auto walk = [&](int from, int end, int with, int withEnd) {
    for (int u = from, w = with; u < end; u++) {
      while (w < withEnd && p[w].row + 1 < p[u].row) w++;
      if (w < withEnd && p[w].row <= p[u].row + 1) mark(u);
    }
  };
  for (int c = 0; c < g->nbColumns; c++) {
    const int from = g->columns[c].start, end = g->columns[c + 1].start;
    const bool small = end - from <= SMALL_COLUMN;
    if (small) {
      for (int u = from; u < end; u++)
        for (int v = u + 1; v < end; v++)
          if (beside(u, v)) {
            mark(u);
            mark(v);
          }
    } else {
      for (int u = from; u + 1 < end; u++)
        if (p[u + 1].row <= p[u].row + 1) {
          mark(u);
          mark(u + 1);
        }
    }
    if (c + 1 >= g->nbColumns || g->columns[c + 1].column != g->columns[c].column + 1) continue;
    const int besideEnd = g->columns[c + 2].start;
    if (small || besideEnd - end <= SMALL_COLUMN) {
      for (int u = from; u < end; u++)
        for (int v = end; v < besideEnd; v++)
          if (beside(u, v)) {
            mark(u);
            mark(v);
          }
    } else {
      walk(from, end, end, besideEnd);
      walk(end, besideEnd, from, end);
    }
  }
}

void freePointGrid(boolRunDef *run, pointGridDef *g) {
  scratchGive(run, g->columns);
  scratchGive(run, g->points);
}

}  // namespace shapebool
