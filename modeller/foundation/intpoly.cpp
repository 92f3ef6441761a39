/* Integer polygons, their "intpoly " chunk and point-segment geometry. */
#include "intpoly.h"

#include <stdint.h>
#include <string.h>

#include "fixed.h"
#include "zkmem.h"

// A count of 0 or less gives null without reaching the allocator, which is how the polygons made
// here keep null points when they are empty.
static intPointDef *newPoints(int count, const char *file, int line) {
  if (count <= 0) return NULL;
  return (intPointDef *)gDebugArrayMalloc(count, sizeof(intPointDef), 0, file, line);
}

polygonDef *newDebugPolygon(int count, const char *file, int line) {
  polygonDef *polygon = (polygonDef *)gDebugMalloc((int)sizeof *polygon, file, line);
  polygon->count = count > 0 ? count : 0;
  polygon->points = newPoints(count, file, line);
  if (polygon->points) memset(polygon->points, 0, sizeof(intPointDef) * (size_t)count);
  return polygon;
}

polygonDef *dupDebugPolygon(const polygonDef *polygon, const char *file, int line) {
  if (!polygon) return NULL;
  polygonDef *copy = (polygonDef *)gDebugMalloc((int)sizeof *copy, file, line);
  copy->count = polygon->count > 0 ? polygon->count : 0;
  copy->points = newPoints(copy->count, file, line);
  if (copy->points) memcpy(copy->points, polygon->points, sizeof(intPointDef) * (size_t)copy->count);
  return copy;
}

void freePolygon(polygonDef *polygon) {
  if (!polygon) return;
  if (polygon->points) gFree(polygon->points);
  gFree(polygon);
}

void addPolygons(const polygonDef *first, const polygonDef *second, polygonDef *result) {
  /* Read before result is filled: result may be one of the two. */
  const intPointDef *a = first->points, *b = second->points;
  int n1 = first->count > 0 ? first->count : 0, n2 = second->count > 0 ? second->count : 0;
  // skip is 1 when both polygons hold the joint point, which is then taken once. Joining
  // (0,0),(4,0) with (4,0),(4,4) gives 2 + 2 - 1 = 3 points.
  int skip = n1 > 0 && n2 > 0 && a[n1 - 1].x == b[0].x && a[n1 - 1].y == b[0].y;
  intPointDef *points = newPoints(n1 + n2 - skip, __FILE__, __LINE__);
  if (n1) memcpy(points, a, sizeof(intPointDef) * (size_t)n1);
  if (n2 - skip) memcpy(points + n1, b + skip, sizeof(intPointDef) * (size_t)(n2 - skip));
  result->count = n1 + n2 - skip;
  result->points = points;
}

void polygonScale(polygonDef *polygon, int factor) {
  for (int i = 0; i < polygon->count; i++) {
    // The shift rounds toward minus infinity, so halving with factor 2048 turns 3 into 1 but -3
    // into -2.
    polygon->points[i].x = (int)(((int64_t)factor * polygon->points[i].x) >> 12);
    polygon->points[i].y = (int)(((int64_t)factor * polygon->points[i].y) >> 12);
  }
}

void polygonTranslate(polygonDef *polygon, int dx, int dy) {
  for (int i = 0; i < polygon->count; i++) {
    polygon->points[i].x += dx;
    polygon->points[i].y += dy;
  }
}

// Follows a ray from (x, y) toward larger x and flips the answer at each edge it crosses, so an
// odd number of crossings means inside. Point 0 is paired with the last point, which supplies the
// closing edge.
int insidePolygon(const polygonDef *polygon, int x, int y) {
  int inside = 0;
  for (int i = 0; i < polygon->count; i++) {
    const intPointDef *q = &polygon->points[i];
    const intPointDef *p = &polygon->points[i ? i - 1 : polygon->count - 1];
    // An edge covers the row of its smaller y but not that of its larger y, so a ray passing
    // through a vertex between two edges does not count it twice. Horizontal edges fail both
    // ranges, which also keeps the divisor from being 0. In the square (0,0),(4,0),(4,4),(0,4),
    // the ray from (2,2) crosses just the edge at x = 4, so the point is inside.
    if (((q->y <= y && y < p->y) || (p->y <= y && y < q->y)) &&
        x < ((int64_t)p->x - q->x) * ((int64_t)y - q->y) / ((int64_t)p->y - q->y) + q->x)
      inside = !inside;
  }
  return inside;
}

int polygonLen(const polygonDef *polygon) {
  // The sum keeps 12 fraction bits until the end, so the fractions of several segments add up:
  // three diagonals of (1,1) come to about 4.24 and return 4, not 3.
  int64_t sum = 0;
  for (int i = polygon->count - 1; i > 0; i--) {
    double dx = (double)polygon->points[i].x - polygon->points[i - 1].x;
    double dy = (double)polygon->points[i].y - polygon->points[i - 1].y;
    double square = dx * dx + dy * dy;
    /* fixedSqrt while its argument fits in 31 bits (segments shorter than
       724); longer segments in double precision. */
    sum += square < (1 << 19) ? fixedSqrt((int)square << 12) : (int64_t)(sqrt(square) * 4096.0);
  }
  return (int)(sum >> 12);
}

void polygonExtent(const polygonDef *polygon, intPointDef *min, intPointDef *max) {
  if (polygon->count <= 0) return;
  *min = *max = polygon->points[0];
  for (int i = 1; i < polygon->count; i++) {
    const intPointDef *p = &polygon->points[i];
    if (p->x < min->x) min->x = p->x;
    if (p->y < min->y) min->y = p->y;
    if (p->x > max->x) max->x = p->x;
    if (p->y > max->y) max->y = p->y;
  }
}

int firstXOnPolygon(const polygonDef *polygon, int x, intPointDef *point) {
  for (int k = 1; k < polygon->count; k++) {
    const intPointDef *a = &polygon->points[k - 1], *b = &polygon->points[k];
    if ((x < a->x || x > b->x) && (x < b->x || x > a->x)) continue;
    point->x = x;
    // A vertical segment would divide by 0, so its second point's y is taken. Otherwise, from
    // (0,0) to (4,8) at x = 1, the result is -8 * -3 / -4 + 8 = 2.
    point->y =
        a->x == b->x ? b->y : (int)(((int64_t)a->y - b->y) * ((int64_t)x - b->x) / ((int64_t)a->x - b->x) + b->y);
    return k;
  }
  return -1;
}

int swapPolygonPoints(polygonDef *polygon) {
  int half = polygon->count / 2;
  for (int i = 0; i < half; i++) {
    intPointDef t = polygon->points[i];
    polygon->points[i] = polygon->points[polygon->count - 1 - i];
    polygon->points[polygon->count - 1 - i] = t;
  }
  return half;
}

/* One row of an edge table: x whole, u and v with 12 fraction bits. */
typedef struct {
  int x;
  int64_t u, v;
  // Becomes 1 once an edge has filled the row. The caller zeroes the tables first and skips rows
  // that lack either side.
  int set;
} edgeEntryDef;

/* Walks the edge from p to q over the rows first..last of the tables (rows
   of the polygon's own y), storing the entries that fall in that range. */
static void walkEdge(edgeEntryDef *table, int first, int last, const intPointDef *p, const intPointDef *q,
                     const intPointDef *tp, const intPointDef *tq) {
  // The ends are ordered by y so that rows is positive. The caller leaves out horizontal edges,
  // for which the divisions below would be by 0.
  const intPointDef *top = p->y < q->y ? p : q, *bottom = p->y < q->y ? q : p;
  const intPointDef *ttop = p->y < q->y ? tp : tq, *tbottom = p->y < q->y ? tq : tp;
  int64_t rows = (int64_t)bottom->y - top->y;
  // Change per row, with 12 fraction bits. An edge from (0,0) to (10,4) has sx = 10240, giving x =
  // 2 on row 1 and 5 on row 2.
  int64_t sx = ((int64_t)bottom->x - top->x) * 4096 / rows;
  int64_t su = ((int64_t)tbottom->x - ttop->x) * 4096 / rows;
  int64_t sv = ((int64_t)tbottom->y - ttop->y) * 4096 / rows;
  // Clipping moves where the walk begins, but k still counts from the true upper end, so an edge
  // that starts above the first row enters it with the right x, u and v.
  int64_t from = top->y > first ? top->y : first, to = bottom->y < last ? bottom->y : last;
  for (int64_t y = from; y <= to; y++) {
    int64_t k = y - top->y; /* the slopes added k times since the upper end */
    edgeEntryDef *e = &table[y - first];
    e->x = (int)(((int64_t)top->x * 4096 + k * sx) >> 12);
    e->u = (int64_t)ttop->x * 4096 + k * su;
    e->v = (int64_t)ttop->y * 4096 + k * sv;
    e->set = 1;
  }
}

void drawTexturedPolygon(const polygonDef *polygon, const intPointDef *texturePoints, const canvasDef *source,
                         int rowOffset, canvasDef *dest) {
  int n = polygon->count;
  if (n <= 2) return;
  int minY = polygon->points[0].y, maxY = minY;
  for (int i = 1; i < n; i++) {
    if (polygon->points[i].y < minY) minY = polygon->points[i].y;
    if (polygon->points[i].y > maxY) maxY = polygon->points[i].y;
  }
  /* Only rows that land inside the destination are kept (the last polygon
     row is never drawn). */
  int64_t first = minY > -(int64_t)rowOffset ? minY : -(int64_t)rowOffset;
  int64_t last = (int64_t)maxY - 1 < (int64_t)dest->height - 1 - rowOffset ? (int64_t)maxY - 1
                                                                           : (int64_t)dest->height - 1 - rowOffset;
  if (first > last) return;
  int rows = (int)(last - first + 1);
  edgeEntryDef *left = (edgeEntryDef *)gMallocArray(rows, sizeof(edgeEntryDef));
  edgeEntryDef *right = (edgeEntryDef *)gMallocArray(rows, sizeof(edgeEntryDef));
  memset(left, 0, sizeof(edgeEntryDef) * (size_t)rows);
  memset(right, 0, sizeof(edgeEntryDef) * (size_t)rows);
  for (int i = 0; i < n; i++) {
    int j = i ? i - 1 : n - 1;
    const intPointDef *q = &polygon->points[i], *p = &polygon->points[j];
    if (p->y == q->y) continue;
    walkEdge(q->y > p->y ? right : left, (int)first, (int)last, p, q, &texturePoints[j], &texturePoints[i]);
  }
  for (int r = 0; r < rows; r++) {
    const edgeEntryDef *l = &left[r], *e = &right[r];
    int64_t span = (int64_t)e->x - l->x;
    // A zero span would be a divisor of 0. A negative one passes, but then x0 exceeds x1 and the
    // column loop draws nothing.
    if (!l->set || !e->set || span == 0) continue;
    int64_t du = (e->u - l->u) / span, dv = (e->v - l->v) / span;
    int64_t x0 = l->x > 0 ? l->x : 0, x1 = e->x < dest->width - 1 ? e->x : dest->width - 1;
    // Columns cut off at the left edge still advance the texture: with l->x = -3, drawing starts
    // at column 0 with u three steps on.
    int64_t u = l->u + (x0 - l->x) * du, v = l->v + (x0 - l->x) * dv;
    unsigned char *row = dest->lines[first + r + rowOffset];
    for (int64_t x = x0; x <= x1; x++, u += du, v += dv) {
      // The shift rounds down, so a slightly negative u gives -1 and fails the range test instead
      // of reading texel 0.
      int64_t tu = u >> 12, tv = v >> 12;
      if (tu >= 0 && tu < source->width && tv >= 0 && tv < source->height) row[x] = source->lines[tv][tu];
    }
  }
  gFree(left);
  gFree(right);
}

int polygonChunkSize(const polygonDef *polygon) { return 4 + 8 * polygon->count; }

int writePolygonChunk(FILE *file, const polygonDef *polygon) {
  int ok = writeChunkHeader(file, "intpoly ", polygonChunkSize(polygon)) && writeBigInt32(file, polygon->count);
  for (int i = 0; ok && i < polygon->count; i++)
    ok = writeBigInt32(file, polygon->points[i].x) && writeBigInt32(file, polygon->points[i].y);
  return ok;
}

/* Points are read a block at a time into an array that grows with what
   the file actually holds, so a count the file does not back never
   reserves much memory. */
#define POLYGON_IO_BLOCK 1024

polygonDef *readPolygonChunk(FILE *file, const chunkDef *header, polygonDef *polygon) {
  polygon->count = 0;
  polygon->points = NULL;
  int32_t count;
  if (header->length < 4 || !readBigInt32(file, &count)) return NULL;
  // Dividing the payload avoids the overflow that 8 * count could have, and length is at least 4
  // here. A length of 28 allows up to 3 points.
  if (count < 0 || count > (header->length - 4) / 8) return NULL;
  intPointDef *points = NULL;
  int capacity = 0, done = 0;
  unsigned char bytes[POLYGON_IO_BLOCK * 8];
  while (done < count) {
    int n = count - done < POLYGON_IO_BLOCK ? count - done : POLYGON_IO_BLOCK;
    if (fread(bytes, 8, (size_t)n, file) != (size_t)n) {
      if (points) gFree(points);
      return NULL;
    }
    if (done + n > capacity) {
      // Capacity doubles up to count, with the first block setting the start: 5000 points grow it
      // through 1024, 2048, 4096 and 5000.
      capacity = capacity * 2 < count ? capacity * 2 : count;
      if (capacity < done + n) capacity = done + n;
      intPointDef *grown = (intPointDef *)gTryReallocArray(points, capacity, sizeof(intPointDef));
      if (!grown) {
        gFreeAny(points);
        return NULL;
      }
      points = grown;
    }
    for (int i = 0; i < n; i++) {
      points[done + i].x = getBigInt(bytes + 8 * i);
      points[done + i].y = getBigInt(bytes + 8 * i + 4);
    }
    done += n;
  }
  // header is const, so a copy is shortened by the bytes already read and skipChunk gets just the
  // remainder.
  chunkDef rest = *header;
  rest.length -= 4 + 8 * count;
  if (!skipChunk(file, &rest)) {
    if (points) gFree(points);
    return NULL;
  }
  polygon->count = count;
  polygon->points = points;
  return polygon;
}

void point2Line(const intPointDef *a, const intPointDef *b, const intPointDef *p, intPointDef *result) {
  int64_t dx = (int64_t)a->x - b->x, dy = (int64_t)a->y - b->y;
  int64_t l = dx * dx + dy * dy;
  if (l == 0) {
    *result = *a;
    return;
  }
  // d is the dot product of the line's direction and p, and c is the cross product that points of
  // the line share; together they fix the foot. For a = (0,2), b = (4,2) and p = (1,5), l = 16, d
  // = -4 and c = -8, giving (1,2).
  int64_t d = dx * p->x + dy * p->y;
  int64_t c = (int64_t)a->x * b->y - (int64_t)a->y * b->x;
  result->x = (int)((dx * d - dy * c) / l);
  result->y = (int)((dy * d + dx * c) / l);
}

/* 1 when v lies strictly below both a and b or strictly above both. */
static int outside(int64_t v, int a, int b) { return (v < a && v < b) || (v > a && v > b); }

static int64_t squaredDistance(const intPointDef *a, const intPointDef *b) {
  int64_t dx = (int64_t)a->x - b->x, dy = (int64_t)a->y - b->y;
  return dx * dx + dy * dy;
}

void point2Seg(const intPointDef *a, const intPointDef *b, const intPointDef *p, intPointDef *result) {
  point2Line(a, b, p, result);
  // The foot lies on the line, so leaving the bounding box of ab means it is past an end, and the
  // end closer to the foot is also the closer one to p.
  if (outside(result->x, a->x, b->x) || outside(result->y, a->y, b->y))
    *result = squaredDistance(result, a) < squaredDistance(result, b) ? *a : *b;
}

int segIntersect(const intPointDef *a, const intPointDef *b, const intPointDef *c, const intPointDef *d,
                 intPointDef *result) {
  int64_t abx = (int64_t)a->x - b->x, aby = (int64_t)a->y - b->y;
  int64_t cdx = (int64_t)c->x - d->x, cdy = (int64_t)c->y - d->y;
  int64_t den = abx * cdy - aby * cdx;
  if (den == 0) return 0;
  // e and f are the cross products that place the two lines. For (0,0)-(4,4) and (0,4)-(4,0), den
  // = -32, e = 0 and f = -16, giving (2,2).
  int64_t e = (int64_t)a->x * b->y - (int64_t)a->y * b->x;
  int64_t f = (int64_t)c->x * d->y - (int64_t)c->y * d->x;
  int64_t x = (e * cdx - abx * f) / den, y = (e * cdy - aby * f) / den;
  result->x = (int)x;
  result->y = (int)y;
  return !(outside(x, a->x, b->x) || outside(y, a->y, b->y) || outside(x, c->x, d->x) || outside(y, c->y, d->y));
}
