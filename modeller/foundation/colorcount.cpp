/* Colour lists of rasters: counting the distinct pixel values and reducing
   them to a palette of n colours. A photograph holds hundreds of thousands
   of colours, so counting goes through a hash table and the reduction keeps
   the entries in a heap (smallest count first) and a k-d tree (nearest
   colour), with the same tie rules as a plain scan of the list. */
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <functional>

#include "raster.h"
#include "zkmem.h"

static colorCountDef *newColorCount(int count) {
  colorCountDef *list = (colorCountDef *)gMalloc(sizeof *list);
  list->count = count;
  list->colors = count ? (colorCountEntryDef *)gMallocArray(count, sizeof(colorCountEntryDef)) : NULL;
  return list;
}

void freeColorCount(colorCountDef *list) {
  if (!list) return;
  if (list->colors) gFree(list->colors);
  gFree(list);
}

static unsigned hashColor(int color, int bits) { return ((uint32_t)color * 0x9E3779B1u) >> (32 - bits); }

/* Orders entries by decreasing count, equal counts keeping their order:
   the sort keys are (count, place) pairs, unique, so a plain sort does. */
static void sortByCount(colorCountEntryDef *entries, int n) {
  if (n < 2) return;
  uint64_t *keys = (uint64_t *)gMallocArray(n, 8);
  colorCountEntryDef *copy = (colorCountEntryDef *)gMallocArray(n, sizeof *copy);
  for (int i = 0; i < n; i++) keys[i] = (uint64_t)(uint32_t)~entries[i].count << 32 | (uint32_t)i;
  std::sort(keys, keys + n);
  memcpy(copy, entries, (size_t)n * sizeof *copy);
  for (int i = 0; i < n; i++) entries[i] = copy[(uint32_t)keys[i]];
  gFree(copy);
  gFree(keys);
}

colorCountDef *countColor(const rasterDef *raster) {
  int n = raster && raster->pixels ? raster->width * raster->height : 0;
  /* Distinct colours in order of first appearance, and an open-addressing
     table of their positions (-1 for an empty slot). */
  int capacity = 1024, used = 0, bits = 11;
  /* the reduction's heap takes 16 bytes a colour, the most of any array
     sized by the colours (the table stays under 16 bytes a colour): a
     raster of more colours than one block of those can hold is refused */
  const long long most = gBlockBytes() / 16;
  colorCountEntryDef *entries = (colorCountEntryDef *)gMallocArray(capacity, sizeof *entries);
  int *table = (int *)gMallocArray((1 << bits), 4);
  memset(table, 0xFF, (size_t)4 << bits);
  int last = -1; /* position of the previous pixel's colour */
  for (int i = 0; i < n; i++) {
    int c = raster->pixels[i];
    if (last >= 0 && entries[last].color == c) {
      entries[last].count++;
      continue;
    }
    unsigned mask = (1u << bits) - 1, h = hashColor(c, bits);
    while (table[h] >= 0 && entries[table[h]].color != c) h = (h + 1) & mask;
    if (table[h] >= 0) {
      last = table[h];
      entries[last].count++;
      continue;
    }
    if (used == most) {
      gFree(table);
      gFree(entries);
      return NULL;
    }
    if (used == capacity) {
      capacity = 2LL * capacity < most ? 2 * capacity : (int)most;
      entries = (colorCountEntryDef *)gReallocArray(entries, capacity, sizeof *entries);
    }
    entries[used].color = c;
    entries[used].count = 1;
    table[h] = last = used++;
    if (2 * used > (1 << bits)) {
      gFree(table);
      if (!gArrayFits(1LL << (bits + 1), 4)) {
        gFree(entries);
        return NULL;
      }
      bits++;
      mask = (1u << bits) - 1;
      table = (int *)gMallocArray((1 << bits), 4);
      memset(table, 0xFF, (size_t)4 << bits);
      for (int k = 0; k < used; k++) {
        unsigned s = hashColor(entries[k].color, bits);
        while (table[s] >= 0) s = (s + 1) & mask;
        table[s] = k;
      }
    }
  }
  gFree(table);
  sortByCount(entries, used);
  colorCountDef *list = newColorCount(used);
  if (used) memcpy(list->colors, entries, (size_t)used * sizeof *entries);
  gFree(entries);
  return list;
}

static int colorDistance(int a, int b) {
  int dr = ((a >> 16) & 0xFF) - ((b >> 16) & 0xFF);
  int dg = ((a >> 8) & 0xFF) - ((b >> 8) & 0xFF);
  int db = (a & 0xFF) - (b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

/* A k-d tree over the entries of a list, laid out implicitly in `slots`:
   a range [lo, hi) of at most COLOR_LEAF entries is a leaf, scanned in full;
   a larger one splits at its middle on one channel, the lower half on the
   left. Entries are switched off as they are merged away; the counts of live
   entries per node let a search skip empty subtrees. */
#define COLOR_LEAF 8
typedef struct {
  int color;    /* 0x00RRGGBB */
  int position; /* in the list */
} colorSlotDef;

typedef struct {
  int count;            /* entries laid out */
  colorSlotDef *slots;  /* in tree layout */
  unsigned char *axis;  /* split channel of an inner node (by its middle): 0 blue, 1 green, 2 red */
  unsigned char *split; /* its split value */
  int *alive;           /* live entries under an inner node (by its middle) */
  int *leafAlive;       /* live entries of a leaf (by its first slot) */
  int *place;           /* tree slot of each list position */
  unsigned char *live;  /* 1 while the list position takes part */
} colorTreeDef;

static void buildColorTree(colorTreeDef *tree, int lo, int hi) {
  if (hi - lo <= COLOR_LEAF) {
    tree->leafAlive[lo] = hi - lo;
    return;
  }
  colorSlotDef *slots = tree->slots;
  int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
  for (int i = lo; i < hi; i++)
    for (int a = 0; a < 3; a++) {
      int v = (slots[i].color >> (8 * a)) & 0xFF;
      if (v < low[a]) low[a] = v;
      if (v > high[a]) high[a] = v;
    }
  int axis = 0;
  for (int a = 1; a < 3; a++)
    if (high[a] - low[a] > high[axis] - low[axis]) axis = a;
  int mid = lo + (hi - lo) / 2, shift = 8 * axis;
  std::nth_element(slots + lo, slots + mid, slots + hi, [shift](const colorSlotDef &a, const colorSlotDef &b) {
    return ((a.color >> shift) & 0xFF) < ((b.color >> shift) & 0xFF);
  });
  tree->axis[mid] = (unsigned char)axis;
  tree->split[mid] = (unsigned char)(slots[mid].color >> shift);
  tree->alive[mid] = hi - lo;
  buildColorTree(tree, lo, mid);
  buildColorTree(tree, mid, hi);
}

/* Lays the tree out over the live entries of list e (of total entries), so
   that merged-away entries no longer cost a visit. */
static void plantColorTree(colorTreeDef *tree, const colorCountEntryDef *e, int total) {
  int k = 0;
  for (int i = 0; i < total; i++)
    if (tree->live[i]) {
      tree->slots[k].color = e[i].color & 0xFFFFFF;
      tree->slots[k++].position = i;
    }
  tree->count = k;
  buildColorTree(tree, 0, k);
  for (int i = 0; i < k; i++) tree->place[tree->slots[i].position] = i;
}

static void removeFromColorTree(colorTreeDef *tree, int position) {
  tree->live[position] = 0;
  int slot = tree->place[position], lo = 0, hi = tree->count;
  while (hi - lo > COLOR_LEAF) {
    int mid = lo + (hi - lo) / 2;
    tree->alive[mid]--;
    if (slot < mid)
      hi = mid;
    else
      lo = mid;
  }
  tree->leafAlive[lo]--;
}

/* The live entry nearest to the colour q (red, green, blue); among equal
   distances the first in list order. */
static void nearestInColorTree(const colorTreeDef *tree, const int q[3], int lo, int hi, int *best, int *bestDistance) {
  if (hi - lo <= COLOR_LEAF) {
    if (!tree->leafAlive[lo]) return;
    for (int i = lo; i < hi; i++) {
      int p = tree->slots[i].position, c = tree->slots[i].color;
      if (!tree->live[p]) continue;
      int dr = q[2] - (c >> 16), dg = q[1] - ((c >> 8) & 0xFF), db = q[0] - (c & 0xFF);
      int d = dr * dr + dg * dg + db * db;
      if (d < *bestDistance || (d == *bestDistance && p < *best)) {
        *bestDistance = d;
        *best = p;
      }
    }
    return;
  }
  int mid = lo + (hi - lo) / 2;
  if (!tree->alive[mid]) return;
  int diff = q[tree->axis[mid]] - tree->split[mid];
  if (diff < 0) {
    nearestInColorTree(tree, q, lo, mid, best, bestDistance);
    if (diff * diff <= *bestDistance) nearestInColorTree(tree, q, mid, hi, best, bestDistance);
  } else {
    nearestInColorTree(tree, q, mid, hi, best, bestDistance);
    if (diff * diff <= *bestDistance) nearestInColorTree(tree, q, lo, mid, best, bestDistance);
  }
}

/* Merges the entries of a counted list (every count above 0) down to n live
   ones: the entry with the smallest count above 0 (first in list order among
   equals) gives its count to the nearest other live entry. */
static void mergeColors(colorCountDef *list, int n) {
  int m = list->count;
  colorCountEntryDef *e = list->colors;
  colorTreeDef tree;
  tree.slots = (colorSlotDef *)gMallocArray(m, sizeof(colorSlotDef));
  tree.axis = (unsigned char *)gMalloc(m);
  tree.split = (unsigned char *)gMalloc(m);
  tree.alive = (int *)gMallocArray(m, 4);
  tree.leafAlive = (int *)gMallocArray(m, 4);
  tree.place = (int *)gMallocArray(m, 4);
  tree.live = (unsigned char *)gMalloc(m);
  memset(tree.live, 1, (size_t)m);
  plantColorTree(&tree, e, m);

  /* Min-heap of (count, list position); an item is stale once the entry's
     count has changed. Each merge pushes one item. */
  uint64_t *heap = (uint64_t *)gMallocArray((long long)2 * m, 8);
  int heapSize = m;
  for (int i = 0; i < m; i++) heap[i] = (uint64_t)e[i].count << 32 | (uint32_t)i;
  std::greater<uint64_t> later;
  std::make_heap(heap, heap + heapSize, later);
  int liveCount = m;
  while (liveCount > n) {
    std::pop_heap(heap, heap + heapSize, later);
    uint64_t item = heap[--heapSize];
    int p = (int)(uint32_t)item;
    if (!tree.live[p] || (uint64_t)e[p].count != item >> 32) continue;
    removeFromColorTree(&tree, p);
    int q[3] = {e[p].color & 0xFF, (e[p].color >> 8) & 0xFF, (e[p].color >> 16) & 0xFF};
    int best = -1, bestDistance = 1 << 30;
    nearestInColorTree(&tree, q, 0, tree.count, &best, &bestDistance);
    e[best].count += e[p].count;
    e[p].count = 0;
    heap[heapSize++] = (uint64_t)e[best].count << 32 | (uint32_t)best;
    std::push_heap(heap, heap + heapSize, later);
    if (--liveCount * 2 < tree.count) plantColorTree(&tree, e, m);
  }
  gFree(heap);
  gFree(tree.slots);
  gFree(tree.axis);
  gFree(tree.split);
  gFree(tree.alive);
  gFree(tree.leafAlive);
  gFree(tree.place);
  gFree(tree.live);
}

colorCountDef *makePalette(const rasterDef *raster, int n) {
  if (n < 1) return newColorCount(0);
  colorCountDef *list = countColor(raster);
  if (!list) return NULL;
  colorCountDef *result = newColorCount(n);
  int k = 0;
  if (list->count > n) {
    mergeColors(list, n);
    for (int i = 0; i < list->count; i++)
      if (list->colors[i].count > 0) result->colors[k++] = list->colors[i];
    sortByCount(result->colors, k);
  } else {
    for (; k < list->count; k++) result->colors[k] = list->colors[k];
  }
  for (; k < n; k++) result->colors[k].color = result->colors[k].count = 0;
  freeColorCount(list);
  return result;
}

colorCountEntryDef *foundColor(colorCountDef *list, int color) {
  if (!list) return NULL;
  for (int i = 0; i < list->count; i++)
    if (list->colors[i].color == color) return &list->colors[i];
  return NULL;
}

int sortPalette(const colorCountEntryDef *a, const colorCountEntryDef *b) { return a->count < b->count ? 1 : 0; }

int getColorIndex(const colorCountDef *list, int color) {
  if (!list) return 0;
  for (int i = 0; i < list->count; i++)
    if (list->colors[i].color == color) return i;
  return 0;
}

int getBestColorIndex(const colorCountDef *list, int color) {
  int best = 0, bestDistance = 195076;
  if (!list) return 0;
  for (int i = 0; i < list->count; i++) {
    int d = colorDistance(list->colors[i].color, color);
    if (d == 0) return i;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}
