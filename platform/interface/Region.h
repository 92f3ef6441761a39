// A set of pixels kept as a union of non-overlapping rectangles, sorted top
// to bottom and left to right (in bands of equal top and bottom). The
// rectangles include their right and bottom edges, like BRect. Float
// rectangles and points are rounded to the nearest pixel (halves upwards),
// the same rule the drawing code uses, so a region of a rectangle holds
// exactly the pixels FillRect of it paints.
#pragma once

#include <vector>

#include <Rect.h>

struct clipping_rect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};

class BRegion {
 public:
  BRegion();
  BRegion(const BRegion& other);
  BRegion(BRect rect);
  ~BRegion();
  BRegion& operator=(const BRegion& other);
  bool operator==(const BRegion& other) const;

  // Bounds of all rectangles; invalid when the region is empty.
  BRect Frame() const;
  clipping_rect FrameInt() const;
  BRect RectAt(int32 index) const;
  clipping_rect RectAtInt(int32 index) const;
  int32 CountRects() const;
  // The rectangles themselves (CountRects() of them).
  const clipping_rect* Rects() const { return fRects.data(); }

  void Set(BRect rect);
  void Set(clipping_rect rect);
  void MakeEmpty();

  bool Intersects(BRect rect) const;
  bool Intersects(clipping_rect rect) const;
  bool Contains(BPoint point) const;
  bool Contains(int32 x, int32 y) const;

  void OffsetBy(int32 dx, int32 dy);
  void OffsetBy(BPoint delta);

  void Include(BRect rect);
  void Include(clipping_rect rect);
  void Include(const BRegion* region);
  void Exclude(BRect rect);
  void Exclude(clipping_rect rect);
  void Exclude(const BRegion* region);
  void IntersectWith(const BRegion* region);

  void PrintToStream() const;

 private:
  enum Operation { kUnion, kDifference, kIntersection };
  void Combine(const std::vector<clipping_rect>& other, Operation op);
  void UpdateFrame();

  std::vector<clipping_rect> fRects;
  clipping_rect fFrame;
};

// The pixel rectangle of a BRect under the rounding rule above.
clipping_rect to_clipping_rect(BRect rect);
