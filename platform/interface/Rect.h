// A rectangle that includes its right and bottom edges: (0, 0, 9, 9) covers
// 10 x 10 pixels, Width() is right - left (9), and a rectangle is valid while
// left <= right and top <= bottom.
#pragma once

#include <math.h>

#include <Point.h>

class BRect {
 public:
  float left;
  float top;
  float right;
  float bottom;

  // An invalid (empty) rectangle.
  constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
  constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
  constexpr BRect(BPoint leftTop, BPoint rightBottom)
      : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

  void Set(float l, float t, float r, float b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void PrintToStream() const;

  BPoint LeftTop() const { return BPoint(left, top); }
  BPoint RightBottom() const { return BPoint(right, bottom); }
  BPoint LeftBottom() const { return BPoint(left, bottom); }
  BPoint RightTop() const { return BPoint(right, top); }

  // Inset moves every edge inwards (negative values grow the rectangle);
  // Offset moves the rectangle; the ...Copy forms leave this one alone.
  void InsetBy(float dx, float dy) {
    left += dx;
    top += dy;
    right -= dx;
    bottom -= dy;
  }
  void InsetBy(BPoint d) { InsetBy(d.x, d.y); }
  void OffsetBy(float dx, float dy) {
    left += dx;
    top += dy;
    right += dx;
    bottom += dy;
  }
  void OffsetBy(BPoint d) { OffsetBy(d.x, d.y); }
  void OffsetTo(float x, float y) {
    right += x - left;
    bottom += y - top;
    left = x;
    top = y;
  }
  void OffsetTo(BPoint p) { OffsetTo(p.x, p.y); }
  BRect InsetByCopy(float dx, float dy) const {
    BRect r(*this);
    r.InsetBy(dx, dy);
    return r;
  }
  BRect InsetByCopy(BPoint d) const { return InsetByCopy(d.x, d.y); }
  BRect OffsetByCopy(float dx, float dy) const {
    BRect r(*this);
    r.OffsetBy(dx, dy);
    return r;
  }
  BRect OffsetByCopy(BPoint d) const { return OffsetByCopy(d.x, d.y); }
  BRect OffsetToCopy(float x, float y) const {
    BRect r(*this);
    r.OffsetTo(x, y);
    return r;
  }
  BRect OffsetToCopy(BPoint p) const { return OffsetToCopy(p.x, p.y); }

  bool operator==(const BRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const BRect& o) const { return !(*this == o); }
  // Intersection (invalid when the two do not meet).
  BRect operator&(const BRect& o) const {
    return BRect(fmaxf(left, o.left), fmaxf(top, o.top), fminf(right, o.right),
                 fminf(bottom, o.bottom));
  }
  // The smallest rectangle holding both.
  BRect operator|(const BRect& o) const {
    return BRect(fminf(left, o.left), fminf(top, o.top), fmaxf(right, o.right),
                 fmaxf(bottom, o.bottom));
  }

  bool IsValid() const { return left <= right && top <= bottom; }
  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
  int32 IntegerWidth() const { return (int32)ceilf(right - left); }
  int32 IntegerHeight() const { return (int32)ceilf(bottom - top); }

  // Edges count as inside: rectangles that share an edge intersect.
  bool Intersects(BRect o) const {
    return IsValid() && o.IsValid() && left <= o.right && o.left <= right && top <= o.bottom &&
           o.top <= bottom;
  }
  bool Contains(BPoint p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
  bool Contains(BRect o) const {
    return o.left >= left && o.right <= right && o.top >= top && o.bottom <= bottom;
  }
};
