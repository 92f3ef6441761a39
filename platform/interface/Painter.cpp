// The drawing engine. Every primitive is cut into horizontal spans of whole
// pixels, each pixel in at most one span; spans are clipped against the
// clipping rectangles (banded, so a row's search stops early) and painted
// by a loop specialised for the target's pixel format and the drawing mode.
#include <Painter.h>

#include <math.h>
#include <string.h>

#include <algorithm>

#include "PixelFormats.h"

using pixel::Cmap8;
using pixel::Rgb15;
using pixel::Rgb16;
using pixel::Rgb32;

namespace {

// The limit is 2^29, so the difference of two clamped coordinates is at most 2^30 and still fits
// an int32, with room for pen offsets of ordinary size.
const int32 kCoordinateLimit = 1 << 29;

// The highest bit is the leftmost pixel and the row repeats every 8 pixels: x = 10 tests bit 0x20.
// The mask works for negative x too.
inline bool pattern_bit(uint8 row, int32 x) { return (row & (0x80 >> (x & 7))) != 0; }

// Limits the value before the cast, because converting a double that an int32 can't hold is
// undefined.
int32 clamp_coordinate(double v) {
  if (!(v > -kCoordinateLimit)) return -kCoordinateLimit;  // also NaN
  if (v > kCoordinateLimit) return kCoordinateLimit;
  return (int32)v;
}

// Largest u >= 0 with u^2 * h^2 <= w^2 * (h^2 - v^2), or -1.
int64 ellipse_half_width(int64 w, int64 h, int64 v) {
  // With sides near 2^30 the product reaches about 2^120, far beyond 64 bits. h must be above
  // zero, which ellipse_row makes sure of.
  typedef __int128 big;
  const big limit = (big)w * w * ((big)h * h - (big)v * v);
  if (limit < 0) return -1;
  const big h2 = (big)h * h;
  // The floating point root is only a first guess; the two loops move it to the exact integer. For
  // w = h = 4 and v = 1 the limit is 240, the guess 3, and 9 * 16 = 144 fits while 16 * 16 = 256
  // does not.
  int64 m = (int64)(sqrt((double)limit) / (double)h);
  while (m > 0 && (big)m * m * h2 > limit) m--;
  while ((big)(m + 1) * (m + 1) * h2 <= limit) m++;
  return m;
}

// The pixels x of row y inside the ellipse that fills the rectangle: those
// whose centres lie in the ellipse through the rectangle's outer edges,
// computed exactly in doubled coordinates.
bool ellipse_row(const clipping_rect& e, int32 y, int32* left, int32* right) {
  if (y < e.top || y > e.bottom || e.left > e.right) return false;
  const int64 w = (int64)e.right - e.left + 1, h = (int64)e.bottom - e.top + 1;
  // Twice the distance of the row from the centre, so a centre between two rows stays a whole
  // number; sum is likewise twice the centre's x.
  const int64 v = 2 * (int64)y - ((int64)e.top + e.bottom);
  const int64 sum = (int64)e.left + e.right;
  int64 m = ellipse_half_width(w, h, v);
  // Twice a pixel's x has to differ from sum by a value of sum's own parity. In the 4 by 4 ellipse
  // from 0 to 3, row 0 gives m = 2 with sum = 3, so m drops to 1 and the row covers pixels 1 to 2.
  // If m drops below 0, the row is empty.
  if (m >= 0 && ((m - sum) & 1) != 0) m--;
  if (m < 0) return false;
  *left = (int32)((sum - m) / 2);
  *right = (int32)((sum + m) / 2);
  return true;
}

// One row of an ellipse: its pixels, or none.
struct EllipseRow {
  bool valid;
  int32 left, right;
  EllipseRow(const clipping_rect& e, int32 y) { valid = ellipse_row(e, y, &left, &right); }
};

// ceil(a / b) for b > 0.
int64 ceil_div(int64 a, int64 b) {
  // Integer division cuts towards zero, which already is the ceiling for a negative a: -3 / 4
  // gives 0. Only a positive remainder needs the extra one, so 5 / 4 gives 2.
  const int64 q = a / b;
  return q + ((a % b != 0 && a > 0) ? 1 : 0);
}

// Spaces that share one memory layout of their colour bits.
int layout(color_space space) {
  switch (space) {
    case B_RGBA32:
      return B_RGB32;
    case B_RGBA15:
      return B_RGB15;
    default:
      return space;
  }
}

}  // namespace

// Starts without a target: the clipping list is empty, and the drawing methods paint nothing while
// it is.
Painter::Painter()
    : fBits(nullptr),
      fBytesPerRow(0),
      fWidth(0),
      fHeight(0),
      fSpace(B_NO_COLOR_SPACE),
      fHigh(make_color(0, 0, 0)),
      fLow(make_color(255, 255, 255)),
      fHighWord(0),
      fLowWord(0),
      fHighPixel(0),
      fLowPixel(0),
      fMode(B_OP_COPY),
      fPenSize(1),
      fOrigin(0, 0),
      fPattern(B_SOLID_HIGH),
      fSolidHigh(true),
      fSolidLow(false),
      fClipFrame{0, 0, -1, -1},
      fHasDirty(false),
      fDirty{0, 0, -1, -1} {
  UpdatePixels();
}

// Checks the buffer's description before storing it. On failure the painter is left without a
// target and with an empty clip, so later drawing does nothing. The memory is used in place, so it
// must outlive its use as the target.
bool Painter::SetTarget(void* bits, int32 bytesPerRow, int32 width, int32 height,
                        color_space space) {
  const int bytes = pixel::bytes_per_pixel(space);
  if (bits == nullptr || bytes == 0 || width <= 0 || height <= 0 || bytesPerRow < width * bytes) {
    fBits = nullptr;
    fWidth = fHeight = fBytesPerRow = 0;
    fSpace = B_NO_COLOR_SPACE;
    SetClipping(nullptr);
    return false;
  }
  fBits = (uint8*)bits;
  fBytesPerRow = bytesPerRow;
  fWidth = width;
  fHeight = height;
  fSpace = space;
  // The stored pixel values depend on the colour space, so they are made again for the new one.
  UpdatePixels();
  // An earlier clipping region does not survive a change of target; the whole new target is open
  // for drawing.
  SetClipping(nullptr);
  return true;
}

bool Painter::SetTarget(BBitmap* bitmap) {
  if (bitmap == nullptr || !bitmap->IsValid()) return SetTarget(nullptr, 0, 0, 0, B_NO_COLOR_SPACE);
  return SetTarget(bitmap->Bits(), bitmap->BytesPerRow(), bitmap->PixelWidth(),
                   bitmap->PixelHeight(), bitmap->ColorSpace());
}

void Painter::SetHighColor(rgb_color color) {
  fHigh = color;
  UpdatePixels();
}

void Painter::SetLowColor(rgb_color color) {
  fLow = color;
  UpdatePixels();
}

// Keeps each colour in two forms: the 32-bit word that blending works on, and the value in the
// target's format that plain fills store directly. It has to run after a change of either colour
// or of the space.
void Painter::UpdatePixels() {
  fHighWord = pixel::color_word(fHigh);
  fLowWord = pixel::color_word(fLow);
  switch (fSpace) {
    case B_CMAP8: {
      const Cmap8 f(pixel::palette());
      fHighPixel = f.Store(fHighWord);
      fLowPixel = f.Store(fLowWord);
      break;
    }
    case B_RGB15:
    case B_RGBA15:
      fHighPixel = Rgb15().Store(fHighWord);
      fLowPixel = Rgb15().Store(fLowWord);
      break;
    case B_RGB16:
      fHighPixel = Rgb16().Store(fHighWord);
      fLowPixel = Rgb16().Store(fLowWord);
      break;
    default:
      fHighPixel = fHighWord;
      fLowPixel = fLowWord;
      break;
  }
}

// Cuts the region to the target's bounds. The row painters write straight to memory with no check
// of their own, so no rectangle in the list may reach outside. A null region means the whole
// target, an empty one means nothing is drawn.
void Painter::SetClipping(const BRegion* region) {
  fClip.clear();
  fClipFrame = clipping_rect{0, 0, -1, -1};
  if (fBits == nullptr) return;
  const clipping_rect bounds = {0, 0, fWidth - 1, fHeight - 1};
  if (region == nullptr) {
    fClip.push_back(bounds);
    fClipFrame = bounds;
    return;
  }
  const clipping_rect* rects = region->Rects();
  for (int32 i = 0; i < region->CountRects(); i++) {
    const clipping_rect r = {
        std::max(rects[i].left, bounds.left), std::max(rects[i].top, bounds.top),
        std::min(rects[i].right, bounds.right), std::min(rects[i].bottom, bounds.bottom)};
    if (r.left > r.right || r.top > r.bottom) continue;
    if (fClip.empty()) {
      // The region's rectangles come sorted by top, so the first one kept gives the frame's top
      // and the later ones need not change it.
      fClipFrame = r;
    } else {
      fClipFrame.left = std::min(fClipFrame.left, r.left);
      fClipFrame.right = std::max(fClipFrame.right, r.right);
      fClipFrame.bottom = std::max(fClipFrame.bottom, r.bottom);
    }
    fClip.push_back(r);
  }
}

// Hands over the bounds of what was painted since the last call and starts afresh. When nothing
// was painted the caller's rectangle is left as it was.
bool Painter::TakeDirty(clipping_rect* bounds) {
  const bool had = fHasDirty;
  if (had && bounds != nullptr) *bounds = fDirty;
  fHasDirty = false;
  return had;
}

// Grows the dirty rectangle by one row's pixels, x1 included. The result is a bounding box, so it
// can also cover pixels that were not painted.
void Painter::Touch(int32 y, int32 x0, int32 x1) {
  if (!fHasDirty) {
    fDirty = clipping_rect{x0, y, x1, y};
    fHasDirty = true;
    return;
  }
  fDirty.left = std::min(fDirty.left, x0);
  fDirty.right = std::max(fDirty.right, x1);
  fDirty.top = std::min(fDirty.top, y);
  fDirty.bottom = std::max(fDirty.bottom, y);
}

// Has to run before the first span of a shape, since the span loops read the pattern and these two
// flags. The flags let them skip the bit test for each pixel.
void Painter::BeginPattern(const pattern& p) {
  fPattern = p;
  bool allHigh = true, allLow = true;
  for (uint8 row : p.data) {
    allHigh = allHigh && row == 0xff;
    allLow = allLow && row == 0;
  }
  fSolidHigh = allHigh;
  fSolidLow = allLow;
}

// Halves go up for both signs, 2.5 to 3 and -0.5 to 0, so a shape keeps its size in pixels when it
// is moved by whole pixels across zero.
int32 Painter::Round(float v) const { return clamp_coordinate(floor((double)v + 0.5)); }

// Adds the origin before rounding. Right and bottom are inclusive, so a rectangle from 0 to 0 is
// one pixel wide; false means there are no pixels.
bool Painter::PixelRect(BRect rect, clipping_rect* out) const {
  *out = clipping_rect{Round(rect.left + fOrigin.x), Round(rect.top + fOrigin.y),
                       Round(rect.right + fOrigin.x), Round(rect.bottom + fOrigin.y)};
  return out->left <= out->right && out->top <= out->bottom;
}

// ---- spans ----

void Painter::Span(int32 y, int32 x0, int32 x1) {
  if (x0 > x1) return;
  for (const clipping_rect& r : fClip) {
    // The list is sorted by top, so no later rectangle can reach this row either.
    if (r.top > y) break;
    if (r.bottom < y) continue;
    const int32 a = std::max(x0, r.left), b = std::min(x1, r.right);
    if (a <= b) FillSpanClipped(y, a, b);
  }
}

// Picks the format once for the whole span, which keeps that choice out of the pixel loop. The
// span must already lie inside the target.
void Painter::FillSpanClipped(int32 y, int32 x0, int32 x1) {
  Touch(y, x0, x1);
  switch (fSpace) {
    case B_CMAP8:
      FillSpanIn(Cmap8(pixel::palette()), y, x0, x1);
      break;
    case B_RGB15:
    case B_RGBA15:
      FillSpanIn(Rgb15(), y, x0, x1);
      break;
    case B_RGB16:
      FillSpanIn(Rgb16(), y, x0, x1);
      break;
    default:
      FillSpanIn(Rgb32(), y, x0, x1);
      break;
  }
}

template <class F>
void Painter::FillSpanIn(const F& f, int32 y, int32 x0, int32 x1) {
  typedef typename F::T T;
  // The row offset is computed as size_t, so a large buffer does not overflow 32 bits.
  T* p = (T*)(fBits + (size_t)y * fBytesPerRow) + x0;
  const int32 n = x1 - x0 + 1;
  const T high = (T)fHighPixel, low = (T)fLowPixel;
  // The pattern is tied to the target's coordinates, not to the shape, so shapes side by side join
  // without a seam.
  const uint8 row = fPattern.data[y & 7];
  switch (fMode) {
    case B_OP_COPY:
      if (fSolidHigh || fSolidLow) {
        std::fill_n(p, n, fSolidHigh ? high : low);
      } else {
        for (int32 i = 0; i < n; i++) p[i] = pattern_bit(row, x0 + i) ? high : low;
      }
      break;
    case B_OP_OVER:
    case B_OP_ERASE: {
      // Both modes paint only where the pattern has a set bit, over with the high colour and erase
      // with the low one. Other pixels keep what they had, so an all-clear pattern paints nothing.
      const T value = fMode == B_OP_OVER ? high : low;
      if (fSolidLow) break;
      if (fSolidHigh) {
        std::fill_n(p, n, value);
      } else {
        for (int32 i = 0; i < n; i++)
          if (pattern_bit(row, x0 + i)) p[i] = value;
      }
      break;
    }
    case B_OP_INVERT:
      if (fSolidLow) break;
      for (int32 i = 0; i < n; i++)
        if (fSolidHigh || pattern_bit(row, x0 + i)) p[i] = f.Invert(p[i]);
      break;
    default:
      for (int32 i = 0; i < n; i++) {
        // In the remaining modes each pixel has a source: the high colour for a set bit, the low
        // one for a clear bit. The combination is made on 32-bit words, so the target pixel is
        // loaded and stored again.
        const uint32 source =
            fSolidHigh || (!fSolidLow && pattern_bit(row, x0 + i)) ? fHighWord : fLowWord;
        p[i] = f.Store(pixel::combine(fMode, f.Load(p[i]), source, fHighWord, fLowWord));
      }
      break;
  }
}

// ---- rectangles and regions ----

void Painter::FillRect(BRect rect, const pattern& p) {
  clipping_rect r;
  if (fClip.empty() || !PixelRect(rect, &r)) return;
  BeginPattern(p);
  // Limiting the rows to the clip's frame keeps a huge rectangle from looping over rows that can't
  // show.
  const int32 top = std::max(r.top, fClipFrame.top);
  const int32 bottom = std::min(r.bottom, fClipFrame.bottom);
  for (int32 y = top; y <= bottom; y++) Span(y, r.left, r.right);
}

void Painter::StrokeRect(BRect rect, const pattern& p) {
  clipping_rect r;
  if (fClip.empty() || !PixelRect(rect, &r)) return;
  BeginPattern(p);
  // Pens below 1.5 count as one pixel, the same limit as for lines and ellipses.
  const int32 pen = fPenSize < 1.5f ? 1 : clamp_coordinate(floor(fPenSize + 0.5));
  // An even pen puts its extra pixel to the right and below. With a pen of 4 around a left edge at
  // 10 and a right edge at 20, before is 1 and after is 2: the sides cover 9 to 12 and 19 to 22,
  // with the hole from 13 to 18.
  const int32 before = (pen - 1) / 2, after = pen - 1 - before;
  const clipping_rect outer = {r.left - before, r.top - before, r.right + after, r.bottom + after};
  const clipping_rect hole = {r.left + after + 1, r.top + after + 1, r.right - before - 1,
                              r.bottom - before - 1};
  // When the sides meet there is no hole, and each row is drawn as one span. Two overlapping spans
  // would invert their shared pixels twice in B_OP_INVERT.
  const bool hasHole = hole.left <= hole.right && hole.top <= hole.bottom;
  const int32 top = std::max(outer.top, fClipFrame.top);
  const int32 bottom = std::min(outer.bottom, fClipFrame.bottom);
  for (int32 y = top; y <= bottom; y++) {
    if (hasHole && y >= hole.top && y <= hole.bottom) {
      Span(y, outer.left, hole.left - 1);
      Span(y, hole.right + 1, outer.right);
    } else {
      Span(y, outer.left, outer.right);
    }
  }
}

// Borrows the fill with the invert mode set; the caller's mode is put back afterwards.
void Painter::InvertRect(BRect rect) {
  const drawing_mode mode = fMode;
  fMode = B_OP_INVERT;
  FillRect(rect, B_SOLID_HIGH);
  fMode = mode;
}

// The rectangles go through FillRect, so the origin and the clipping apply to the region as well.
void Painter::FillRegion(const BRegion& region, const pattern& p) {
  for (int32 i = 0; i < region.CountRects(); i++) FillRect(region.RectAt(i), p);
}

// ---- lines ----

void Painter::StrokeLine(BPoint from, BPoint to, const pattern& p) {
  if (fClip.empty()) return;
  BeginPattern(p);
  if (fPenSize >= 1.5f) {
    // The ends are passed on unrounded, so a thick line keeps its exact position and slope.
    ThickLine(from.x + fOrigin.x, from.y + fOrigin.y, to.x + fOrigin.x, to.y + fOrigin.y);
    return;
  }
  int32 x0 = Round(from.x + fOrigin.x), y0 = Round(from.y + fOrigin.y);
  int32 x1 = Round(to.x + fOrigin.x), y1 = Round(to.y + fOrigin.y);
  // A tie goes to x, so an exact diagonal is walked along x.
  const bool xMajor = std::abs((int64)x1 - x0) >= std::abs((int64)y1 - y0);
  // Always walk the major axis upwards, so a line and its reverse are the
  // same pixels.
  if (xMajor ? x0 > x1 : y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  // Walk from a to b along the major axis; the minor axis steps by one
  // each time the midpoint test says so. Steps before the clip are counted
  // in one go: after k steps the minor axis has moved ceil((2k minor -
  // major) / (2 major)) times.
  const int32 a0 = xMajor ? x0 : y0, a1 = xMajor ? x1 : y1;
  const int32 b0 = xMajor ? y0 : x0, b1 = xMajor ? y1 : x1;
  const int64 major = (int64)a1 - a0, minor = std::abs((int64)b1 - b0);
  const int32 step = b1 > b0 ? 1 : -1;
  // Only steps inside the clip's frame are walked. This limits the major axis; what sticks out
  // along the minor axis is cut off by Span.
  const int32 first = std::max(a0, xMajor ? fClipFrame.left : fClipFrame.top);
  const int32 last = std::min(a1, xMajor ? fClipFrame.right : fClipFrame.bottom);
  if (first > last) return;
  const int64 k = (int64)first - a0;
  // The guard on major also keeps a single point from dividing by zero.
  const int64 moved = major == 0 || k == 0 ? 0 : ceil_div(2 * k * minor - major, 2 * major);
  // The decision value as it stands after k steps. For a line from (0, 0) to (10, 4) clipped to
  // start at x = 3, moved is ceil(14 / 20) = 1 and d0 is 8 - 10 + 24 - 20 = 2, the same as walking
  // there from 0.
  const int64 d0 = 2 * minor - major + 2 * k * minor - 2 * major * moved;
  const int32 bFirst = (int32)(b0 + step * moved);
  // The walk's pixels all lie between its first and last step; when one
  // clipping rectangle holds them and the line is plain high colour on 32
  // bits, rows are filled directly instead of span by span through the
  // clipping list. Both paths give the same pixels.
  const int64 bLast =
      last == a1
          ? b1
          : bFirst +
                (int64)step * (ceil_div(2 * ((int64)last - a0) * minor - major, 2 * major) - moved);
  clipping_rect box;
  // The minor axis may run downwards, so the two ends are put in order to make a proper box.
  const int32 bLow = (int32)std::min<int64>(bFirst, bLast),
              bHigh = (int32)std::max<int64>(bFirst, bLast);
  box = xMajor ? clipping_rect{first, bLow, last, bHigh} : clipping_rect{bLow, first, bHigh, last};
  const clipping_rect* inside = nullptr;
  for (const clipping_rect& r : fClip)
    if (r.left <= box.left && r.right >= box.right && r.top <= box.top && r.bottom >= box.bottom) {
      inside = &r;
      break;
    }
  if (inside != nullptr && fMode == B_OP_COPY && fSolidHigh && fSpace != B_CMAP8 &&
      fSpace != B_RGB15 && fSpace != B_RGBA15 && fSpace != B_RGB16) {
    // Marking the first and last row at full width gives the same dirty bounds as marking every
    // row between them.
    Touch(box.top, box.left, box.right);
    Touch(box.bottom, box.left, box.right);
    const uint32 high = (uint32)fHighPixel;
    WalkLine(xMajor, first, last, bFirst, d0, major, minor, step, [&](int32 y, int32 x0, int32 x1) {
      std::fill_n((uint32*)(fBits + (size_t)y * fBytesPerRow) + x0, x1 - x0 + 1, high);
    });
    return;
  }
  WalkLine(xMajor, first, last, bFirst, d0, major, minor, step,
           [&](int32 y, int32 x0, int32 x1) { Span(y, x0, x1); });
}

// Walks a one-pixel line from step first to last of its major axis, the
// minor axis at b with decision d, handing each row's run of pixels to put.
template <class Put>
void Painter::WalkLine(bool xMajor, int32 first, int32 last, int32 b, int64 d, int64 major,
                       int64 minor, int32 step, const Put& put) {
  // In an x-major line neighbouring pixels often share a row, so they are gathered into one run.
  // In a y-major line each row has a single pixel.
  int32 runStart = first;
  for (int32 a = first; a <= last; a++) {
    if (!xMajor) {
      put(a, b, b);
    } else if (a == last || d > 0) {
      // A positive d means the minor axis moves after this pixel, so the row's run ends here. On
      // the line from (0, 0) to (10, 4), d is -2 at x = 0 and 6 at x = 1, so row 0 gets pixels 0
      // to 1.
      put(b, runStart, a);
      runStart = a + 1;
    }
    if (d > 0) {
      b += step;
      d -= 2 * major;
    }
    d += 2 * minor;
  }
}

// A line pen pixels wide: the pixels whose centres fall in the rectangle
// around it (half-open, so widths are exact), reaching half a pixel past
// both end points like a one-pixel line does.
void Painter::ThickLine(float x0, float y0, float x1, float y1) {
  const double width = fPenSize, half = width / 2;
  double ux = (double)x1 - x0, uy = (double)y1 - y0;
  const double length = sqrt(ux * ux + uy * uy);
  if (length > 0) {
    ux /= length;
    uy /= length;
  } else {
    // A line of no length has no direction, so it is taken as horizontal: a point comes out one
    // pixel wide and the pen's width tall.
    ux = 1;
    uy = 0;
  }
  const double ex = ux * 0.5, ey = uy * 0.5;
  const double nx = -uy * half, ny = ux * half;
  // The corners run around the rectangle in order, so each one and the next make an edge, the last
  // joining the first.
  const double xs[4] = {x0 - ex + nx, x1 + ex + nx, x1 + ex - nx, x0 - ex - nx};
  const double ys[4] = {y0 - ey + ny, y1 + ey + ny, y1 + ey - ny, y0 - ey - ny};
  double top = ys[0], bottom = ys[0];
  for (double v : ys) {
    top = std::min(top, v);
    bottom = std::max(bottom, v);
  }
  // Pixel centres lie on whole numbers and the lower edge is left out. A horizontal line at y = 5
  // with a pen of 2 spans 4 to 6 and so fills rows 4 and 5.
  const int32 first = std::max(clamp_coordinate(ceil(top)), fClipFrame.top);
  const int32 last = std::min(clamp_coordinate(ceil(bottom)) - 1, fClipFrame.bottom);
  for (int32 y = first; y <= last; y++) {
    double left = 0, right = 0;
    bool any = false;
    for (int i = 0; i < 4; i++) {
      const int j = (i + 1) % 4;
      const double ya = ys[i], yb = ys[j];
      // Level edges have no single crossing with a row. The others count their upper end but not
      // their lower one, so the test agrees with the half-open rows above.
      if (ya == yb || y < std::min(ya, yb) || y >= std::max(ya, yb)) continue;
      const double x = xs[i] + (y - ya) * (xs[j] - xs[i]) / (yb - ya);
      left = any ? std::min(left, x) : x;
      right = any ? std::max(right, x) : x;
      any = true;
    }
    // The same half-open rule across the row: from 3.2 to 6 the pixels are 4 and 5.
    if (any) Span(y, clamp_coordinate(ceil(left)), clamp_coordinate(ceil(right)) - 1);
  }
}

// ---- ellipses and arcs ----

void Painter::StrokeEllipse(BRect rect, const pattern& p) {
  BeginPattern(p);
  Ellipse(rect, false, false, 0, 360);
}

void Painter::FillEllipse(BRect rect, const pattern& p) {
  BeginPattern(p);
  Ellipse(rect, true, false, 0, 360);
}

void Painter::StrokeArc(BRect rect, float startAngle, float span, const pattern& p) {
  BeginPattern(p);
  Ellipse(rect, false, true, startAngle, span);
}

void Painter::FillArc(BRect rect, float startAngle, float span, const pattern& p) {
  BeginPattern(p);
  Ellipse(rect, true, true, startAngle, span);
}

// Draws all four ellipse and arc shapes. Fills paint the outer ellipse's rows; outlines cut the
// inner ellipse's interior out of them; arcs then filter the pixels by angle. The pattern must
// have been set before.
void Painter::Ellipse(BRect rect, bool fill, bool arc, float start, float span) {
  clipping_rect r;
  if (fClip.empty() || !PixelRect(rect, &r)) return;
  clipping_rect outer = r, inner = r;
  if (!fill && fPenSize >= 1.5f) {
    const int32 pen = clamp_coordinate(floor(fPenSize + 0.5));
    // The pen is split as in StrokeRect. A pen of 3 on a rectangle from 10 to 20 gives an outer
    // ellipse from 9 to 21 and an inner one from 11 to 19. A thin pen leaves both equal to the
    // rectangle.
    const int32 before = (pen - 1) / 2, after = pen - 1 - before;
    outer = clipping_rect{r.left - before, r.top - before, r.right + after, r.bottom + after};
    inner = clipping_rect{r.left + after, r.top + after, r.right - before, r.bottom - before};
  }

  double from = 0, range = 360;
  // A span of a full turn or more is drawn as a whole ellipse, without angle tests. A negative
  // span is turned round: start 30 with span -60 becomes 60 degrees from -30, which is then
  // brought to 330.
  if (arc && fabs(span) < 360) {
    from = span < 0 ? start + span : start;
    range = fabs(span);
    from = fmod(from, 360);
    if (from < 0) from += 360;
  } else {
    arc = false;
  }
  const int64 w = (int64)r.right - r.left + 1, h = (int64)r.bottom - r.top + 1;
  const int64 cx2 = (int64)r.left + r.right, cy2 = (int64)r.top + r.bottom;
  auto inArc = [&](int32 x, int32 y) {
    const int64 u = 2 * (int64)x - cx2, v = 2 * (int64)y - cy2;
    // The centre has no angle, so it belongs to every arc; without this a filled arc could miss
    // its tip.
    if (u == 0 && v == 0) return true;
    // Angles run counter-clockwise from the right while y grows downwards, hence the minus sign.
    // Scaling by w and h measures them as on a circle stretched to the rectangle, so 45 degrees
    // points at its corner.
    double angle = atan2(-(double)v * w, (double)u * h) * (180 / M_PI);
    // The added 720 keeps the value positive for fmod, as angle is at least -180 and from is below
    // 360.
    double offset = fmod(angle - from + 720, 360);
    // The small tolerance at both ends keeps pixels that lie exactly on an arc's edge from being
    // lost to rounding.
    return offset <= range + 1e-9 || offset >= 360 - 1e-9;
  };
  auto emit = [&](int32 y, int32 x0, int32 x1) {
    if (x0 > x1) return;
    if (!arc) {
      Span(y, x0, x1);
      return;
    }
    // The angle is tested pixel by pixel, so the range is cut to the target's width first. That
    // also makes -1 free to mean that no run is open.
    const int32 first = std::max(x0, 0), last = std::min(x1, fWidth - 1);
    int32 runStart = -1;
    for (int32 x = first; x <= last; x++) {
      const bool in = inArc(x, y);
      if (in && runStart < 0) runStart = x;
      if ((!in || x == last) && runStart >= 0) {
        // A run closed by the row's last pixel includes it; one closed by a pixel outside the arc
        // ends just before it.
        Span(y, runStart, in ? x : x - 1);
        runStart = -1;
      }
    }
  };

  // An outline leaves out the inner ellipse's interior: its pixels whose
  // four neighbours are in it too. Three inner rows slide down with y.
  const int32 top = std::max(outer.top, fClipFrame.top);
  const int32 bottom = std::min(outer.bottom, fClipFrame.bottom);
  // With a one-pixel pen both ellipses are the same, so the row already computed for the inner one
  // is used again.
  const bool thin = outer.left == inner.left && outer.right == inner.right;
  EllipseRow above(inner, top - 1), here(inner, top), below(inner, top);
  for (int32 y = top; y <= bottom; y++) {
    if (!fill) below = EllipseRow(inner, y + 1);
    const EllipseRow row = fill || !thin ? EllipseRow(outer, y) : here;
    if (row.valid) {
      int32 holeLeft = 0, holeRight = -1;
      if (!fill && here.valid && above.valid && below.valid) {
        // A pixel is interior when its left and right neighbours are in this row and the rows
        // above and below contain it. In the 4 by 4 ellipse row 1 covers 0 to 3 and row 0 covers 1
        // to 2, so the hole is 1 to 2 and pixels 0 and 3 are drawn.
        holeLeft = std::max(here.left + 1, std::max(above.left, below.left));
        holeRight = std::min(here.right - 1, std::min(above.right, below.right));
      }
      // A missing neighbour row or an empty overlap leaves no hole, so the row is drawn whole, as
      // at the top and bottom of an outline.
      if (holeLeft > holeRight) {
        emit(y, row.left, row.right);
      } else {
        emit(y, row.left, std::min(row.right, holeLeft - 1));
        emit(y, std::max(row.left, holeRight + 1), row.right);
      }
    }
    above = here;
    here = below;
  }
}

// ---- text ----

void Painter::GlyphRow(int32 y, int32 x0, int32 x1, const uint8* coverage) {
  // Clips one row of a glyph in the same way as Span, relying on the same order of rectangles.
  for (const clipping_rect& r : fClip) {
    if (r.top > y) break;
    if (r.bottom < y) continue;
    const int32 a = std::max(x0, r.left), b = std::min(x1, r.right);
    if (a > b) continue;
    Touch(y, a, b);
    // The coverage holds one byte per pixel starting at x0, so it is advanced past the pixels
    // clipped off on the left.
    const uint8* c = coverage + (a - x0);
    switch (fSpace) {
      case B_CMAP8:
        GlyphRowIn(Cmap8(pixel::palette()), y, a, b, c);
        break;
      case B_RGB15:
      case B_RGBA15:
        GlyphRowIn(Rgb15(), y, a, b, c);
        break;
      case B_RGB16:
        GlyphRowIn(Rgb16(), y, a, b, c);
        break;
      default:
        GlyphRowIn(Rgb32(), y, a, b, c);
        break;
    }
  }
}

template <class F>
void Painter::GlyphRowIn(const F& f, int32 y, int32 x0, int32 x1, const uint8* coverage) {
  typedef typename F::T T;
  T* p = (T*)(fBits + (size_t)y * fBytesPerRow) + x0;
  const int32 n = x1 - x0 + 1;
  for (int32 i = 0; i < n; i++) {
    const uint32 c = coverage[i];
    if (c == 0) continue;
    switch (fMode) {
      case B_OP_COPY:
        // Copy blends from the low colour to the high one without looking at the target, so glyph
        // edges are right only over a background of the low colour. Over blends with the pixel
        // already there. Full coverage stores the ready-made pixel value.
        p[i] = c == 255 ? (T)fHighPixel : f.Store(pixel::blend(fLowWord, fHighWord, c));
        break;
      case B_OP_OVER:
        p[i] = c == 255 ? (T)fHighPixel : f.Store(pixel::blend(f.Load(p[i]), fHighWord, c));
        break;
      case B_OP_ERASE:
        p[i] = c == 255 ? (T)fLowPixel : f.Store(pixel::blend(f.Load(p[i]), fLowWord, c));
        break;
      case B_OP_INVERT:
        // An inversion can't be partial, so pixels at least about half covered count as inside.
        // The default case below uses the same threshold.
        if (c >= 128) p[i] = f.Invert(p[i]);
        break;
      case B_OP_ALPHA:
        p[i] = f.Store(
            pixel::blend(f.Load(p[i]), fHighWord | 0xff000000u, (fHighWord >> 24) * c / 255));
        break;
      default:
        if (c >= 128)
          p[i] = f.Store(pixel::combine(fMode, f.Load(p[i]), fHighWord, fHighWord, fLowWord));
        break;
    }
  }
}

// Draws UTF-8 text from the pen on and returns where the pen ends up, without the origin. The pen
// moves even when clipping hides every glyph. Null or empty text, or a font without an instance,
// returns the pen unchanged.
BPoint Painter::DrawString(const char* text, int32 length, BPoint pen, const BFont& font,
                           const escapement_delta* delta) {
  const interface_kit::FontInstance* instance = font.Instance();
  if (text == nullptr || length <= 0 || instance == nullptr) return pen;
  const interface_kit::FontUse use(instance);
  // The flag that disables smoothing wins over the one that forces it; with neither, the global
  // setting decides.
  const bool antialiased = (font.Flags() & B_DISABLE_ANTIALIASING) ? false
                           : (font.Flags() & B_FORCE_ANTIALIASING)
                               ? true
                               : interface_kit::TextAntialiasing();
  const char* end = text + length;
  double x = pen.x;
  // Rounded once for the whole string, so all its glyphs sit on the same pixel row.
  const int32 baseline = Round(pen.y + fOrigin.y);
  // Only characters whose ink may reach the clip are rendered: a long
  // string of a huge size draws a few of its glyphs, not all.
  const BRect ink = instance->InkBounds();
  // Stops at the given length or at a zero byte, whichever comes first. NextCodePoint moves text
  // forward.
  while (text < end && *text != 0) {
    const uint32 code = interface_kit::NextCodePoint(&text, end);
    // Only the drawing position is rounded, not x itself, so errors don't add up: with an advance
    // of 6.4 the glyphs start at 0, 6, 13 and 19.
    const int32 origin = Round((float)x + fOrigin.x);
    if (!fClip.empty() && origin + ink.right >= fClipFrame.left &&
        origin + ink.left <= fClipFrame.right && baseline + ink.bottom >= fClipFrame.top &&
        baseline + ink.top <= fClipFrame.bottom) {
      const interface_kit::Glyph* glyph = instance->GlyphFor(code, antialiased);
      if (glyph->width > 0) {
        const int32 left = origin + glyph->left;
        const int32 right = left + glyph->width - 1;
        for (int32 row = 0; row < glyph->height; row++) {
          const int32 y = baseline + glyph->top + row;
          if (y < fClipFrame.top || y > fClipFrame.bottom) continue;
          GlyphRow(y, left, right, glyph->coverage + (size_t)row * glyph->width);
        }
      }
    }
    // Glyphs skipped by the ink test still advance the pen, so the visible ones keep their places.
    x += instance->Advance(code);
    if (delta != nullptr) x += code == ' ' ? delta->space : delta->nonspace;
  }
  return BPoint((float)x, pen.y);
}

// ---- bitmaps ----

void Painter::DrawBitmap(const BBitmap* bitmap, BRect source, BRect dest) {
  if (bitmap == nullptr || !bitmap->IsValid()) return;
  const BRect bounds = bitmap->Bounds();
  // Makes the source relative to the bitmap's first pixel, since its bounds need not start at (0,
  // 0).
  source.OffsetBy(-bounds.left, -bounds.top);
  DrawPixels(bitmap->Bits(), bitmap->BytesPerRow(), bitmap->ColorSpace(), bitmap->PixelWidth(),
             bitmap->PixelHeight(), source, dest);
}

void Painter::DrawPixels(const void* bits, int32 bytesPerRow, color_space space, int32 width,
                         int32 height, BRect source, BRect dest) {
  clipping_rect d;
  if (bits == nullptr || fClip.empty() || pixel::bytes_per_pixel(space) == 0 || width <= 0 ||
      height <= 0 || !PixelRect(dest, &d))
    return;
  // The origin moves only the destination; the source stays in the bitmap's own pixels.
  const clipping_rect s = {Round(source.left), Round(source.top), Round(source.right),
                           Round(source.bottom)};
  if (s.left > s.right || s.top > s.bottom) return;
  const int64 sw = (int64)s.right - s.left + 1, sh = (int64)s.bottom - s.top + 1;
  const int64 dw = (int64)d.right - d.left + 1, dh = (int64)d.bottom - d.top + 1;

  // Source column of every target column the clip can reach (-1: none).
  const int32 firstX = std::max(d.left, 0), lastX = std::min(d.right, fWidth - 1);
  if (firstX > lastX) return;
  // Sized by the columns that lie in the target, so a huge scale does not need a huge table. The
  // mapping is the same for every row and is computed once.
  std::vector<int32> columns((size_t)(lastX - firstX + 1));
  for (int32 x = firstX; x <= lastX; x++) {
    // Samples at the centre of each target pixel. Two source columns stretched to four give 0, 0,
    // 1, 1; four shrunk to two give 1 and 3.
    const int64 sx = s.left + ((2 * ((int64)x - d.left) + 1) * sw) / (2 * dw);
    // Columns outside the source are marked -1, and the row loops leave their target pixels as
    // they were.
    columns[x - firstX] = sx >= 0 && sx < width ? (int32)sx : -1;
  }

  // Unscaled runs between formats of one layout are plain copies.
  const int bytes = pixel::bytes_per_pixel(fSpace);
  // Only copy mode can move raw bytes, because the other modes need the target's pixel or a test
  // of the source's.
  const bool sameLayout = fMode == B_OP_COPY && sw == dw && layout(space) == layout(fSpace);

  const int32 top = std::max(d.top, fClipFrame.top);
  const int32 bottom = std::min(d.bottom, fClipFrame.bottom);
  for (int32 y = top; y <= bottom; y++) {
    const int64 sy = s.top + ((2 * ((int64)y - d.top) + 1) * sh) / (2 * dh);
    if (sy < 0 || sy >= height) continue;
    const uint8* sourceRow = (const uint8*)bits + (size_t)sy * bytesPerRow;
    for (const clipping_rect& r : fClip) {
      if (r.top > y) break;
      if (r.bottom < y) continue;
      const int32 a = std::max(firstX, r.left), b = std::min(lastX, r.right);
      if (a > b) continue;
      Touch(y, a, b);
      const int32* cols = columns.data() + (a - firstX);
      // Unscaled columns go up by one, so a valid first column and a last one exactly b - a
      // further on prove that all between are valid and adjacent. If either end falls outside the
      // source, the pixel loop takes over.
      if (sameLayout && cols[0] >= 0 && cols[b - a] == cols[0] + (b - a)) {
        memcpy(fBits + (size_t)y * fBytesPerRow + (size_t)a * bytes,
               sourceRow + (size_t)cols[0] * bytes, (size_t)(b - a + 1) * bytes);
        continue;
      }
      switch (space) {
        case B_CMAP8:
          BitmapRowFrom(Cmap8(pixel::palette()), sourceRow, cols, y, a, b);
          break;
        case B_RGB15:
        case B_RGBA15:
          BitmapRowFrom(Rgb15(), sourceRow, cols, y, a, b);
          break;
        case B_RGB16:
          BitmapRowFrom(Rgb16(), sourceRow, cols, y, a, b);
          break;
        default:
          BitmapRowFrom(Rgb32(), sourceRow, cols, y, a, b);
          break;
      }
    }
  }
}

// The second half of the format choice: the source format is fixed by the caller and the target's
// is picked here, so BitmapRowIn is compiled for each pair.
template <class S>
void Painter::BitmapRowFrom(const S& s, const uint8* sourceRow, const int32* columns, int32 y,
                            int32 x0, int32 x1) {
  switch (fSpace) {
    case B_CMAP8:
      BitmapRowIn(s, Cmap8(pixel::palette()), sourceRow, columns, y, x0, x1);
      break;
    case B_RGB15:
    case B_RGBA15:
      BitmapRowIn(s, Rgb15(), sourceRow, columns, y, x0, x1);
      break;
    case B_RGB16:
      BitmapRowIn(s, Rgb16(), sourceRow, columns, y, x0, x1);
      break;
    default:
      BitmapRowIn(s, Rgb32(), sourceRow, columns, y, x0, x1);
      break;
  }
}

template <class S, class D>
void Painter::BitmapRowIn(const S& s, const D& d, const uint8* sourceRow, const int32* columns,
                          int32 y, int32 x0, int32 x1) {
  typedef typename S::T ST;
  typedef typename D::T DT;
  const ST* src = (const ST*)sourceRow;
  DT* p = (DT*)(fBits + (size_t)y * fBytesPerRow) + x0;
  const int32 n = x1 - x0 + 1;
  switch (fMode) {
    case B_OP_COPY:
      for (int32 i = 0; i < n; i++)
        if (columns[i] >= 0) p[i] = d.Store(s.LoadKeepMagic(src[columns[i]]));
      break;
    case B_OP_OVER:
      for (int32 i = 0; i < n; i++) {
        if (columns[i] < 0) continue;
        const ST v = src[columns[i]];
        if (!s.IsMagic(v)) p[i] = d.Store(s.Load(v));
      }
      break;
    case B_OP_ERASE:
    case B_OP_INVERT:
      for (int32 i = 0; i < n; i++) {
        if (columns[i] < 0 || s.IsMagic(src[columns[i]])) continue;
        // The bitmap serves only as a mask here: its colours don't matter, just which pixels are
        // not magic.
        p[i] = fMode == B_OP_INVERT ? d.Invert(p[i]) : (DT)fLowPixel;
      }
      break;
    case B_OP_ALPHA:
      for (int32 i = 0; i < n; i++) {
        if (columns[i] < 0) continue;
        const uint32 w = s.Load(src[columns[i]]);
        // Each source pixel's top byte is its own alpha; the colour passed to the blend is made
        // opaque so that this alpha is the only weight.
        p[i] = d.Store(pixel::blend(d.Load(p[i]), w | 0xff000000u, w >> 24));
      }
      break;
    default:
      for (int32 i = 0; i < n; i++) {
        if (columns[i] < 0) continue;
        const ST v = src[columns[i]];
        if (s.IsMagic(v)) continue;
        p[i] = d.Store(pixel::combine(fMode, d.Load(p[i]), s.Load(v), fHighWord, fLowWord));
      }
      break;
  }
}
