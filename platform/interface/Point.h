// A point of the platform's coordinate system: integer values are pixel
// centres, y grows downwards.
#pragma once

#include <SupportDefs.h>

// Holds an x, y pair with component-wise arithmetic that returns a new point or changes this one
// in place.
class BRect;

class BPoint {
 public:
  float x;
  float y;

  constexpr BPoint() : x(0), y(0) {}
  constexpr BPoint(float px, float py) : x(px), y(py) {}

  void Set(float px, float py) {
    x = px;
    y = py;
  }
  void PrintToStream() const;

  BPoint operator+(const BPoint& other) const { return BPoint(x + other.x, y + other.y); }
  BPoint operator-(const BPoint& other) const { return BPoint(x - other.x, y - other.y); }
  BPoint& operator+=(const BPoint& other) {
    x += other.x;
    y += other.y;
    return *this;
  }
  BPoint& operator-=(const BPoint& other) {
    x -= other.x;
    y -= other.y;
    return *this;
  }
  // Exact float comparison without tolerance; a NaN coordinate makes a point unequal even to
  // itself.
  bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
  bool operator!=(const BPoint& other) const { return !(*this == other); }
};

// The constexpr constructor gives it its value before dynamic initialisation, so static
// initialisers elsewhere can read it.
extern const BPoint B_ORIGIN;
