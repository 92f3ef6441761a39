/* The item structure of Bezier curves, shared by the 2D and the 3D curves:
   which items are on-curve points and which are handles, the stretches they
   form, visibility, reversal, and the edits that insert, remove and
   straighten items. It sees an item array only through its record size;
   every item record ends with the four flag bytes onCurve, visible,
   continuity, reserved. Geometry (the positions of new items) stays with
   the curves. An item counts as on-curve when its onCurve byte is 1.
   Indexes are taken modulo the item count wherever a stretch wraps. */
#ifndef ZKCURVEITEMS_H
#define ZKCURVEITEMS_H

#include <stddef.h>

typedef struct {
  unsigned char *items; /* the curve's item array (null when count is 0) */
  int size;             /* bytes per item */
  int count;
  int closed;
  int cubicOnly; /* every stretch that is not straight is cubic (3D) */
} curveItemsDef;

static inline curveItemsDef curveItemsView(void *items, int size, int count, int closed, int cubicOnly) {
  curveItemsDef c = {(unsigned char *)items, size, count, closed != 0, cubicOnly};
  return c;
}

/* Flags of an item, by index modulo the count. */
typedef struct {
  unsigned char onCurve, visible, continuity, reserved;
} curveFlagsDef;

static inline curveFlagsDef *curveItemFlags(const curveItemsDef *c, int index) {
  int i = index;
  if (i < 0 || i >= c->count) {
    i %= c->count;
    if (i < 0) i += c->count;
  }
  return (curveFlagsDef *)(c->items + (size_t)i * (size_t)c->size + c->size - 4);
}

static inline int curveItemOn(const curveItemsDef *c, int index) { return curveItemFlags(c, index)->onCurve == 1; }

/* Handles of the stretch that starts at item index: 0 straight, 1
   quadratic, 2 cubic (the items after the start decide, cyclically). */
int curveStretchHandles(const curveItemsDef *c, int index);

/* The walk of flattening: from *next, the next on-curve item that starts a
   stretch, or -1 when none is left. *handles gets its handle count (0 also
   for the last point of an open curve, which gives one point alone) and
   *next moves past the stretch's handles. Start with *next = 0. */
int curveNextStretch(const curveItemsDef *c, int *next, int *handles);

/* Points of the curve flattened with steps (>= 0) per Bezier stretch. */
long long curvePolygonCount(const curveItemsDef *c, int steps);
/* The stretch that a position on that polygon falls in: returns the index
   of its on-curve point and the parameter in *t; 0 with *t = 0 past the
   last stretch. */
int curvePolygonPosToStretch(const curveItemsDef *c, int steps, float position, float *t);

/* visible = 1 for on-curve points and 0 for handles (mode 0), 1 for all
   (mode 1), 0 for all (mode 2). */
void curveSetVisible(curveItemsDef *c, int mode);
/* Makes the picked item and its handles or its point visible. */
void curveSelectedVisible(curveItemsDef *c, int index);
/* Reverses items 1..count-1 in place. */
void curveReverse(curveItemsDef *c);

/* Replaces `removed` items from `at` by `added` new ones (copied from
   addedItems) in a new array of exactly the new size; the old array is
   freed. at + removed must not exceed the count. */
void curveItemsSplice(curveItemsDef *c, int at, int removed, const void *addedItems, int added);

/* Checks a split of the stretch at index: -1 when index is out of range or
   not an on-curve point, 0 when the stretch cannot be split (three handles
   in a row, or handles that wrap past the end), else 1 with the stretch's
   handle count in *handles. */
int curveSplitCheck(const curveItemsDef *c, int index, int *handles);
/* Removes an on-curve point with the handles that no longer fit. */
void curveRemovePoint(curveItemsDef *c, int index);
/* Removes the handles between two on-curve points; returns how many. */
int curveStraighten(curveItemsDef *c, int index1, int index2);
/* The straight stretch that two adjacent on-curve points bound, for
   splining: 1 with its start and end items and the neighbours to reflect
   (before the start, after the end), or 0 when they bound none. */
int curveSplineStretch(const curveItemsDef *c, int index1, int index2, int *start, int *end, int *before, int *after);

/* The neighbours of polygon point j that give its two handles in a smooth
   curve through n points: the first handle follows prev -> next, the
   second next2 -> j (open curves repeat their end points). */
void curveSmoothNeighbours(int n, int closed, int j, int *prev, int *next, int *next2);

/* Scales one side of a box; a negative factor turns it over. */
void curveScaleRange(float *min, float *max, float s);

#endif
