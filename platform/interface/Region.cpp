// Regions as banded rectangle lists. Every set operation cuts both operands
// at all their band edges, combines the x intervals of each elementary band
// and joins a band to the one above when both hold the same intervals, so
// the result is again banded, minimal in bands and free of overlaps.
#include <Region.h>

#include <stdio.h>

#include <algorithm>

namespace {

// Keeps a pixel set as a sorted list of rectangles plus their stored bounds. Float input is first
// rounded to inclusive integer rectangles; the include, exclude and intersect calls settle null,
// empty and self arguments, then hand both lists to Combine(), which builds a new list and swaps
// it in. Row-based queries walk the list from the top and stop at the first rectangle that starts
// below their range, so they depend on its order. Code that edits fRects must call UpdateFrame()
// afterwards, because Frame() and FrameInt() return the stored bounds.
typedef std::pair<int32, int32> Interval;  // [first, second), x

// Nearest pixel, halves upwards; far values are held where the edge
// arithmetic cannot overflow.
int32 round_coordinate(float v) {
  const float limit = 1 << 29;
  // NaN fails every ordered comparison, so the negated test catches it before the int32 cast,
  // which is undefined for NaN.
  if (!(v > -limit)) return -(1 << 29);  // also NaN
  if (v > limit) return 1 << 29;
  // 2.5 gives 3 and -2.5 gives -2.
  return (int32)floorf(v + 0.5f);
}

bool is_empty(const clipping_rect& r) { return r.left > r.right || r.top > r.bottom; }

// The x intervals of the rectangles of a banded list that cover row y.
void intervals_at(const std::vector<clipping_rect>& rects, int32 y, std::vector<Interval>& out) {
  out.clear();
  for (const clipping_rect& r : rects) {
    // Tops never decrease along the list, so no later rectangle can cover y.
    if (r.top > y) break;
    // The inclusive right edge becomes an exclusive end: columns 0 to 9 become [0, 10), so
    // touching intervals meet at equal numbers.
    if (r.bottom >= y) out.push_back(Interval(r.left, r.right + 1));
  }
}

// Tells whether x lies in one of the sorted, disjoint intervals. The caller keeps the cursor,
// which only moves forward, so x must not decrease between calls that share a cursor; a band then
// needs just one pass over each list.
bool inside(const std::vector<Interval>& list, size_t& cursor, int32 x) {
  while (cursor < list.size() && list[cursor].second <= x) cursor++;
  return cursor < list.size() && list[cursor].first <= x;
}

}  // namespace

clipping_rect to_clipping_rect(BRect rect) {
  return clipping_rect{round_coordinate(rect.left), round_coordinate(rect.top),
                       round_coordinate(rect.right), round_coordinate(rect.bottom)};
}

BRegion::BRegion() { UpdateFrame(); }

BRegion::BRegion(const BRegion& other) : fRects(other.fRects), fFrame(other.fFrame) {}

BRegion::BRegion(BRect rect) { Set(rect); }

BRegion::~BRegion() {}

BRegion& BRegion::operator=(const BRegion& other) {
  fRects = other.fRects;
  fFrame = other.fFrame;
  return *this;
}

// Comparing the lists in order is enough because equal pixel sets are stored as the same list:
// intervals are as wide as possible and matching neighbour bands are joined.
bool BRegion::operator==(const BRegion& other) const {
  if (fRects.size() != other.fRects.size()) return false;
  for (size_t i = 0; i < fRects.size(); i++) {
    const clipping_rect& a = fRects[i];
    const clipping_rect& b = other.fRects[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
      return false;
  }
  return true;
}

BRect BRegion::Frame() const {
  if (fRects.empty()) return BRect();
  return BRect(fFrame.left, fFrame.top, fFrame.right, fFrame.bottom);
}

clipping_rect BRegion::FrameInt() const { return fFrame; }

BRect BRegion::RectAt(int32 index) const {
  if (index < 0 || index >= CountRects()) return BRect();
  const clipping_rect& r = fRects[index];
  return BRect(r.left, r.top, r.right, r.bottom);
}

clipping_rect BRegion::RectAtInt(int32 index) const {
  if (index < 0 || index >= CountRects()) return clipping_rect{0, 0, -1, -1};
  return fRects[index];
}

int32 BRegion::CountRects() const { return (int32)fRects.size(); }

void BRegion::Set(BRect rect) { Set(to_clipping_rect(rect)); }

void BRegion::Set(clipping_rect rect) {
  fRects.clear();
  if (!is_empty(rect)) fRects.push_back(rect);
  UpdateFrame();
}

void BRegion::MakeEmpty() {
  fRects.clear();
  UpdateFrame();
}

bool BRegion::Intersects(BRect rect) const { return Intersects(to_clipping_rect(rect)); }

bool BRegion::Intersects(clipping_rect c) const {
  for (const clipping_rect& r : fRects) {
    if (r.top > c.bottom) break;
    // Edges are inclusive, so sharing a single row or column of pixels counts.
    if (r.left <= c.right && c.left <= r.right && r.top <= c.bottom && c.top <= r.bottom)
      return true;
  }
  return false;
}

bool BRegion::Contains(BPoint point) const {
  return Contains(round_coordinate(point.x), round_coordinate(point.y));
}

bool BRegion::Contains(int32 x, int32 y) const {
  for (const clipping_rect& r : fRects) {
    if (r.top > y) break;
    if (y <= r.bottom && x >= r.left && x <= r.right) return true;
  }
  return false;
}

void BRegion::OffsetBy(int32 dx, int32 dy) {
  // A common shift keeps the order and the bands intact, so Combine() is not needed.
  for (clipping_rect& r : fRects) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
  UpdateFrame();
}

void BRegion::OffsetBy(BPoint delta) {
  OffsetBy(round_coordinate(delta.x), round_coordinate(delta.y));
}

void BRegion::Include(BRect rect) { Include(to_clipping_rect(rect)); }

void BRegion::Include(clipping_rect rect) {
  if (is_empty(rect)) return;
  Combine(std::vector<clipping_rect>(1, rect), kUnion);
}

void BRegion::Include(const BRegion* region) {
  if (region != nullptr && region != this) Combine(region->fRects, kUnion);
}

void BRegion::Exclude(BRect rect) { Exclude(to_clipping_rect(rect)); }

void BRegion::Exclude(clipping_rect rect) {
  if (is_empty(rect)) return;
  Combine(std::vector<clipping_rect>(1, rect), kDifference);
}

void BRegion::Exclude(const BRegion* region) {
  if (region == nullptr) return;
  if (region == this) {
    MakeEmpty();
    return;
  }
  Combine(region->fRects, kDifference);
}

void BRegion::IntersectWith(const BRegion* region) {
  // Null acts as an empty region here, whereas Include() and Exclude() ignore it.
  if (region == nullptr) {
    MakeEmpty();
    return;
  }
  if (region != this) Combine(region->fRects, kIntersection);
}

void BRegion::PrintToStream() const {
  printf("BRegion(%d rects)\n", (int)fRects.size());
  for (const clipping_rect& r : fRects)
    printf("  (%d, %d, %d, %d)\n", (int)r.left, (int)r.top, (int)r.right, (int)r.bottom);
}

// Both lists must be banded. The distinct tops and bottoms + 1 cut y into bands within which
// neither operand changes, so row y0 stands for its whole band. The union of (0, 0, 9, 9) and (5,
// 5, 14, 14) has edges 0, 5, 10, 15 and gives rows 0-4 with [0, 10), rows 5-9 with [0, 15) and
// rows 10-14 with [5, 15): three rectangles.
void BRegion::Combine(const std::vector<clipping_rect>& other, Operation op) {
  std::vector<int32> edges;
  edges.reserve(2 * (fRects.size() + other.size()));
  for (const clipping_rect& r : fRects) {
    edges.push_back(r.top);
    edges.push_back(r.bottom + 1);
  }
  for (const clipping_rect& r : other) {
    edges.push_back(r.top);
    edges.push_back(r.bottom + 1);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  std::vector<clipping_rect> result;
  std::vector<Interval> a, b, combined, previous;
  std::vector<int32> xs;
  size_t previousStart = 0;  // first rectangle of the last band in result
  int32 previousEnd = 0;     // last band's bottom + 1
  for (size_t i = 0; i + 1 < edges.size(); i++) {
    const int32 y0 = edges[i];
    const int32 y1 = edges[i + 1];
    intervals_at(fRects, y0, a);
    intervals_at(other, y0, b);

    xs.clear();
    for (const Interval& v : a) {
      xs.push_back(v.first);
      xs.push_back(v.second);
    }
    for (const Interval& v : b) {
      xs.push_back(v.first);
      xs.push_back(v.second);
    }
    // The same cut along x: between neighbouring values membership in a and b is constant, so
    // testing xs[k] decides the whole piece.
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    combined.clear();
    size_t ca = 0, cb = 0;
    for (size_t k = 0; k + 1 < xs.size(); k++) {
      const bool inA = inside(a, ca, xs[k]);
      const bool inB = inside(b, cb, xs[k]);
      bool in = false;
      switch (op) {
        case kUnion:
          in = inA || inB;
          break;
        case kDifference:
          in = inA && !inB;
          break;
        case kIntersection:
          in = inA && inB;
          break;
      }
      if (!in) continue;
      // Touching pieces are joined, so [0, 5), [5, 10), [10, 15) become [0, 15). Without this,
      // equal bands could hold differently cut intervals and fail the comparison with previous.
      if (!combined.empty() && combined.back().second == xs[k])
        combined.back().second = xs[k + 1];
      else
        combined.push_back(Interval(xs[k], xs[k + 1]));
    }
    // previousEnd stays as it was, so the next band cannot be joined across this gap.
    if (combined.empty()) continue;

    // A band for rows 10-19 directly under one for rows 0-9 with the same intervals only moves the
    // earlier bottoms from 9 to 19.
    if (!result.empty() && previousEnd == y0 && combined == previous) {
      for (size_t k = previousStart; k < result.size(); k++) result[k].bottom = y1 - 1;
    } else {
      previousStart = result.size();
      for (const Interval& v : combined)
        result.push_back(clipping_rect{v.first, y0, v.second - 1, y1 - 1});
      previous = combined;
    }
    previousEnd = y1;
  }
  // The loop reads fRects to its end, so the result is built apart and swapped in only now.
  fRects.swap(result);
  UpdateFrame();
}

void BRegion::UpdateFrame() {
  if (fRects.empty()) {
    fFrame = clipping_rect{0, 0, -1, -1};
    return;
  }
  // The list is sorted by top, so the first rectangle already has the frame's top; the loop widens
  // the other three edges.
  fFrame = fRects[0];
  for (const clipping_rect& r : fRects) {
    fFrame.left = std::min(fFrame.left, r.left);
    fFrame.right = std::max(fFrame.right, r.right);
    fFrame.bottom = std::max(fFrame.bottom, r.bottom);
  }
}
