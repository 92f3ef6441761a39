/* The item structure of Bezier curves, shared by the 2D and the 3D curves. */
#include "curveitems.h"

#include <string.h>

#include "zkmem.h"

/* Largest item record handled (a 3D item takes 16 bytes). */
#define MAX_ITEM_SIZE 32

// Brings an index round into the array: with 5 items, 6 becomes 1 and -1 becomes 4. The remainder
// of a negative number is negative in C++, hence the correction. Needs at least one item.
static int wrap(const curveItemsDef *c, int index) {
  if (index >= 0 && index < c->count) return index;
  int i = index % c->count;
  return i < 0 ? i + c->count : i;
}

static unsigned char *itemAt(const curveItemsDef *c, int index) { return c->items + (size_t)index * (size_t)c->size; }

// Handles between the on-curve item index and the next on-curve one: 0 for a straight stretch, 1
// for a quadratic, 2 for a cubic. When cubicOnly is set, 1 is never returned.
int curveStretchHandles(const curveItemsDef *c, int index) {
  if (curveItemOn(c, index + 1)) return 0;
  if (!c->cubicOnly && curveItemOn(c, index + 2)) return 1;
  return 2;
}

/* Handles of the stretch that ends at the on-curve item index. */
static int handlesBefore(const curveItemsDef *c, int index) {
  if (curveItemOn(c, index - 1)) return 0;
  if (!c->cubicOnly && curveItemOn(c, index - 2)) return 1;
  return 2;
}

// Steps through the stretches: start with *next = 0 and call until it returns -1. Off-curve items
// before a point are skipped, and the last point of an open curve comes back with 0 handles. An
// open curve on, off, off, on yields item 0 with 2 handles, then item 3 with 0.
int curveNextStretch(const curveItemsDef *c, int *next, int *handles) {
  int i = *next;
  while (i < c->count && !curveItemOn(c, i)) i++;
  if (i >= c->count) {
    *next = c->count;
    return -1;
  }
  *handles = !c->closed && i == c->count - 1 ? 0 : curveStretchHandles(c, i);
  *next = i + 1 + *handles;
  return i;
}

// A curved stretch gives `steps` polygon points and a straight one gives 1; the open curve on,
// off, off, on with 10 steps has 11. The sum is wide because the product may not fit an int.
long long curvePolygonCount(const curveItemsDef *c, int steps) {
  long long total = 0;
  int next = 0, handles;
  while (curveNextStretch(c, &next, &handles) >= 0) total += handles ? steps : 1;
  return total;
}

// Inverse of the numbering in curvePolygonCount: finds the stretch holding a polygon position and
// the parameter t within it. On an open curve on, off, off, on with 10 steps, 2.5 gives item 0 and
// t = 0.25. A position beyond the polygon gives item 0 and t = 0.
int curvePolygonPosToStretch(const curveItemsDef *c, int steps, float position, float *t) {
  *t = 0;
  /* beyond the range of int no polygon point is meant */
  if (!(position > -2147483648.0f && position < 2147483648.0f)) return 0;
  // NaN does not get here either: it fails both comparisons above, and converting it to int would
  // be undefined.
  int k = (int)position;
  long long first = 0; /* polygon index of the current stretch's first point */
  int next = 0, handles, i;
  while ((i = curveNextStretch(c, &next, &handles)) >= 0) {
    if (!handles) {
      if (k == first) {
        *t = position - (float)k;
        return i;
      }
      first++;
    } else if (steps > 0) {
      if (first <= k && k < first + steps) {
        *t = (position - (float)first) / (float)steps;
        return i;
      }
      first += steps;
    }
  }
  return 0;
}

void curveSetVisible(curveItemsDef *c, int mode) {
  for (int i = 0; i < c->count; i++) {
    curveFlagsDef *f = curveItemFlags(c, i);
    // Mode 0 shows the on-curve points only, mode 1 everything, any other mode nothing.
    f->visible = mode == 0 ? f->onCurve == 1 : mode == 1;
  }
}

static void showIfHandle(curveItemsDef *c, int index) {
  if (!curveItemOn(c, index)) curveItemFlags(c, index)->visible = 1;
}

// Shows item p and the handles that belong with it, without hiding anything. On a closed curve a
// selected handle also brings up its on-curve point and the handle on that point's far side; the
// following point is tried before the preceding one.
void curveSelectedVisible(curveItemsDef *c, int p) {
  if (p < 0 || p >= c->count) return;
  curveItemFlags(c, p)->visible = 1;
  if (!c->closed) {
    if (p + 1 < c->count) showIfHandle(c, p + 1);
    if (p > 0) showIfHandle(c, p - 1);
  } else if (curveItemOn(c, p)) {
    showIfHandle(c, p + 1);
    showIfHandle(c, p - 1);
  } else if (curveItemOn(c, p + 1)) {
    curveItemFlags(c, p + 1)->visible = 1;
    showIfHandle(c, p + 2);
  } else if (curveItemOn(c, p - 1)) {
    curveItemFlags(c, p - 1)->visible = 1;
    showIfHandle(c, p - 2);
  }
}

static void swapItems(curveItemsDef *c, int i, int j) {
  // Item records must not be larger than MAX_ITEM_SIZE.
  unsigned char tmp[MAX_ITEM_SIZE];
  memcpy(tmp, itemAt(c, i), (size_t)c->size);
  memcpy(itemAt(c, i), itemAt(c, j), (size_t)c->size);
  memcpy(itemAt(c, j), tmp, (size_t)c->size);
}

void curveReverse(curveItemsDef *c) {
  // Item 0 stays in place, so the curve still starts at the same point: 0 1 2 3 becomes 0 3 2 1.
  for (int lo = 1, hi = c->count - 1; lo < hi; lo++, hi--) swapItems(c, lo, hi);
}

/* Moves item 0 to the end and every other item down one. */
static void rotateLeft(curveItemsDef *c) {
  unsigned char tmp[MAX_ITEM_SIZE];
  memcpy(tmp, c->items, (size_t)c->size);
  memmove(c->items, itemAt(c, 1), (size_t)(c->count - 1) * (size_t)c->size);
  memcpy(itemAt(c, c->count - 1), tmp, (size_t)c->size);
}

// Replaces `removed` items from `at` on by the added ones. The old array is freed only after
// copying, so addedItems may point into it; pointers into the old array are invalid afterwards.
void curveItemsSplice(curveItemsDef *c, int at, int removed, const void *addedItems, int added) {
  int total = c->count - removed + added;
  size_t size = (size_t)c->size;
  unsigned char *items = total > 0 ? (unsigned char *)gMallocArray(c->size, total) : NULL;
  if (at > 0) memcpy(items, c->items, (size_t)at * size);
  if (added > 0) memcpy(items + (size_t)at * size, addedItems, (size_t)added * size);
  int tail = c->count - at - removed;
  if (tail > 0) memcpy(items + (size_t)(at + added) * size, itemAt(c, at + removed), (size_t)tail * size);
  if (c->items) gFree(c->items);
  c->items = items;
  c->count = total;
}

// Returns -1 if index is not an on-curve item, 0 if a two-handle stretch is not properly ended,
// and 1 if it can be split. Only then is *handles written.
int curveSplitCheck(const curveItemsDef *c, int index, int *handles) {
  if (index < 0 || index >= c->count || !curveItemOn(c, index)) return -1;
  int h = curveStretchHandles(c, index);
  if (h == 2 && (!curveItemOn(c, index + 3) || index + 2 >= c->count)) return 0;
  *handles = h;
  return 1;
}

/* Keeps only the count items from `from` on, in a new array. */
static void keepSlice(curveItemsDef *c, int from, int count) {
  unsigned char *items = count > 0 ? (unsigned char *)gMallocArray(c->size, count) : NULL;
  if (count > 0) memcpy(items, itemAt(c, from), (size_t)count * (size_t)c->size);
  if (c->items) gFree(c->items);
  c->items = items;
  c->count = count;
}

void curveRemovePoint(curveItemsDef *c, int a) {
  int n = c->count;
  if (a < 0 || a >= n || !curveItemOn(c, a)) return;
  int points = 0;
  for (int i = 0; i < n; i++) points += curveItemOn(c, i);
  // At least two on-curve points always remain.
  if (points <= 2) return;
  // An end point of an open curve goes together with the handles up to its neighbour, which
  // becomes the new end.
  if (!c->closed && a == 0) {
    int k = 1;
    while (!curveItemOn(c, k)) k++;
    if (k != n - 1) keepSlice(c, k, n - k);
    return;
  }
  if (!c->closed && a == n - 1) {
    int i = n - 2;
    while (i > 0 && !curveItemOn(c, i)) i--;
    if (i > 0) keepSlice(c, 0, i + 1);
    return;
  }
  if (c->closed && (a == 0 || a == n - 1)) {
    /* bring the point away from the ends of the array, keeping item 0 on-curve
     */
    for (int turn = 0; turn < 3 || !curveItemOn(c, 0); turn++) {
      // The point's index follows each turn: 0 becomes n - 1, any other drops by one.
      rotateLeft(c);
      a = a == 0 ? n - 1 : a - 1;
    }
  }
  /* A straight neighbour makes the merged stretch straight; otherwise each
     side keeps its handle farthest from the point. */
  int before = handlesBefore(c, a), after = curveStretchHandles(c, a);
  int curved = before && after;
  // With two handles on each side, only the inner ones go with the point and the outer two form a
  // new cubic. With 2 before and none after, both go and the stretch becomes straight.
  int first = a - (curved ? before - 1 : before);
  int last = a + (curved ? after - 1 : after);
  int removed = last - first + 1;
  // On a closed curve the removed run can pass an end of the array; what is kept is then one
  // contiguous slice. With n = 9, first = -1 and last = 2, items 3 to 7 remain.
  if (first >= 0 && last < n)
    curveItemsSplice(c, first, removed, NULL, 0);
  else if (first < 0)
    keepSlice(c, last + 1, n - removed);
  else
    keepSlice(c, last - n + 1, n - removed);
  for (int turn = 0; turn < c->count && !curveItemOn(c, 0); turn++) rotateLeft(c);
}

/* Removes the items strictly inside the span from s on (in place). */
static int removeInside(curveItemsDef *c, int s, int span) {
  for (int i = s + 1; i < s + span; i++)
    if (curveItemOn(c, i)) return -1;
  int tail = c->count - s - span;
  if (span > 1 && tail > 0) memmove(itemAt(c, s + 1), itemAt(c, s + span), (size_t)tail * (size_t)c->size);
  c->count -= span - 1;
  return span - 1;
}

int curveStraighten(curveItemsDef *c, int a, int b) {
  int n = c->count;
  if (a < 0 || a >= n || b < 0 || b >= n || a == b) return 0;
  if (!c->closed) {
    int removed = a < b ? removeInside(c, a, b - a) : removeInside(c, b, a - b);
    return removed > 0 ? removed : 0;
  }
  // An end at item 0 counts as n, so the stretch over the array's end works too: n = 6, a = 3, b =
  // 0 removes items 4 and 5. If this direction fails, the one from b to a is tried.
  int span = b == 0 ? n - a : b - a;
  int removed = span >= 1 ? removeInside(c, a, span) : -1;
  if (removed < 0) {
    span = a == 0 ? n - b : a - b;
    removed = span >= 1 ? removeInside(c, b, span) : -1;
  }
  return removed > 0 ? removed : 0;
}

// Accepts two adjacent on-curve points in either order and puts them in curve order; on a closed
// curve the last and first items count as adjacent, start being the last. The outputs are written
// only when 1 is returned.
int curveSplineStretch(const curveItemsDef *c, int index1, int index2, int *start, int *end, int *before, int *after) {
  int n = c->count;
  if (index1 < 0 || index1 >= n || index2 < 0 || index2 >= n || index1 == index2) return 0;
  if (!curveItemOn(c, index1) || !curveItemOn(c, index2)) return 0;
  int s = index1 < index2 ? index1 : index2, e = index1 < index2 ? index2 : index1;
  if (c->closed && s == 0 && e == n - 1) {
    *start = n - 1;
    *end = 0;
  } else if (e == s + 1) {
    *start = s;
    *end = e;
  } else {
    return 0;
  }
  *before = wrap(c, *start - 1);
  *after = wrap(c, *end + 1);
  return 1;
}

// An open curve repeats its end points instead of wrapping: n = 5, j = 3 gives 2, 4, 4. There j
// must be at most n - 2, as *next is not limited.
void curveSmoothNeighbours(int n, int closed, int j, int *prev, int *next, int *next2) {
  if (closed) {
    *prev = (j + n - 1) % n;
    *next = (j + 1) % n;
    *next2 = (j + 2) % n;
  } else {
    *prev = j > 0 ? j - 1 : 0;
    *next = j + 1;
    *next2 = j >= n - 2 ? n - 1 : j + 2;
  }
}

// A negative factor swaps the ends: 1 to 3 scaled by -2 becomes -6 to -2.
void curveScaleRange(float *min, float *max, float s) {
  float a = *min * s, b = *max * s;
  *min = a < b ? a : b;
  *max = a < b ? b : a;
}
