// The drawing engine under BView: paints into rows of pixels (a window's
// surface or a bitmap) in the platform's coordinates, where integer
// coordinates are pixel centres and rectangles include their right and
// bottom edges. Shapes are never antialiased: a line includes both end
// points, one pixel wide. Every primitive touches each pixel at most once,
// so B_OP_INVERT (flip the colour bits) drawn twice restores the target
// exactly. Targets: B_RGB32, B_RGBA32, B_RGB16, B_RGB15, B_RGBA15 and
// B_CMAP8, each written directly in its own format (no shadow buffer).
//
// A Painter is not locked: its owner (a window under its lock, a bitmap's
// view) serialises the calls. Coordinates given to the primitives are moved
// by the origin, then rounded to the nearest pixel (halves upwards), then
// clipped to the clipping region and the target.
#pragma once

#include <vector>

#include <Bitmap.h>
#include <Font.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <Region.h>

class Painter {
 public:
  Painter();

  // False (and no target) for an unsupported space or a null bitmap.
  bool SetTarget(void* bits, int32 bytesPerRow, int32 width, int32 height, color_space space);
  bool SetTarget(BBitmap* bitmap);

  void SetHighColor(rgb_color color);
  rgb_color HighColor() const { return fHigh; }
  void SetLowColor(rgb_color color);
  rgb_color LowColor() const { return fLow; }
  void SetDrawingMode(drawing_mode mode) { fMode = mode; }
  drawing_mode DrawingMode() const { return fMode; }
  // Widths below 1.5 draw one-pixel lines.
  void SetPenSize(float size) { fPenSize = size; }
  float PenSize() const { return fPenSize; }
  // Added to every coordinate of the primitives.
  void SetOrigin(BPoint origin) { fOrigin = origin; }
  BPoint Origin() const { return fOrigin; }
  // Clipping region in target pixels (not moved by the origin); null
  // clips to the target only.
  void SetClipping(const BRegion* region);

  void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
  void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
  void InvertRect(BRect rect);
  // A region in the primitives' coordinates (moved by the origin).
  void FillRegion(const BRegion& region, const pattern& p = B_SOLID_HIGH);
  void StrokeLine(BPoint from, BPoint to, const pattern& p = B_SOLID_HIGH);
  // Ellipses and arcs inside a rectangle; the pixels of the outline are the
  // border pixels of the filled ellipse.
  void StrokeEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
  void FillEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
  // Angles in degrees, 0 pointing right, counter-clockwise on the screen,
  // measured on the circle the ellipse is stretched from; span may be
  // negative; a span of 360 or more is the whole ellipse.
  void StrokeArc(BRect rect, float startAngle, float span, const pattern& p = B_SOLID_HIGH);
  void FillArc(BRect rect, float startAngle, float span, const pattern& p = B_SOLID_HIGH);
  // The same around a centre: the rectangle (cx - rx, cy - ry, cx + rx, cy + ry).
  void StrokeEllipse(BPoint center, float rx, float ry, const pattern& p = B_SOLID_HIGH) {
    StrokeEllipse(Around(center, rx, ry), p);
  }
  void FillEllipse(BPoint center, float rx, float ry, const pattern& p = B_SOLID_HIGH) {
    FillEllipse(Around(center, rx, ry), p);
  }
  void StrokeArc(BPoint center, float rx, float ry, float startAngle, float span,
                 const pattern& p = B_SOLID_HIGH) {
    StrokeArc(Around(center, rx, ry), startAngle, span, p);
  }
  void FillArc(BPoint center, float rx, float ry, float startAngle, float span,
               const pattern& p = B_SOLID_HIGH) {
    FillArc(Around(center, rx, ry), startAngle, span, p);
  }

  // Draws UTF-8 text with its baseline starting at pen; returns the pen
  // after the text. Only pixels where a glyph has ink are touched: COPY
  // and OVER paint the high colour (COPY antialiases against the low
  // colour, OVER against the target), ERASE the low colour, INVERT flips
  // the pixels a glyph covers at least half.
  BPoint DrawString(const char* text, int32 length, BPoint pen, const BFont& font,
                    const escapement_delta* delta = nullptr);

  // Draws the source rectangle of the bitmap into the destination rectangle,
  // scaled nearest-neighbour when the sizes differ. COPY converts every
  // pixel (transparent magic values stay magic); OVER skips the source's
  // transparent magic pixels; INVERT flips the target under the other
  // pixels; ALPHA blends with the source's alpha.
  void DrawBitmap(const BBitmap* bitmap, BRect source, BRect dest);
  void DrawPixels(const void* bits, int32 bytesPerRow, color_space space, int32 width, int32 height,
                  BRect source, BRect dest);

  // Bounds of every pixel touched since the last call (false when none).
  bool TakeDirty(clipping_rect* bounds);

 private:
  struct Span;
  template <class F>
  void FillSpanIn(const F& f, int32 y, int32 x0, int32 x1);
  template <class F>
  void GlyphRowIn(const F& f, int32 y, int32 x0, int32 x1, const uint8* coverage);
  template <class S, class D>
  void BitmapRowIn(const S& s, const D& d, const uint8* sourceRow, const int32* columns, int32 y,
                   int32 x0, int32 x1);
  template <class S>
  void BitmapRowFrom(const S& s, const uint8* sourceRow, const int32* columns, int32 y, int32 x0,
                     int32 x1);

  // Paints pixels x0..x1 of row y after clipping.
  void Span(int32 y, int32 x0, int32 x1);
  void FillSpanClipped(int32 y, int32 x0, int32 x1);
  void GlyphRow(int32 y, int32 x0, int32 x1, const uint8* coverage);
  void Touch(int32 y, int32 x0, int32 x1);
  void UpdatePixels();
  void BeginPattern(const pattern& p);
  static BRect Around(BPoint c, float rx, float ry) {
    return BRect(c.x - rx, c.y - ry, c.x + rx, c.y + ry);
  }
  int32 Round(float v) const;
  bool PixelRect(BRect rect, clipping_rect* out) const;
  void Ellipse(BRect rect, bool fill, bool arc, float start, float span);
  void ThickLine(float x0, float y0, float x1, float y1);
  template <class Put>
  void WalkLine(bool xMajor, int32 first, int32 last, int32 b, int64 d, int64 major, int64 minor,
                int32 step, const Put& put);

  uint8* fBits;
  int32 fBytesPerRow;
  int32 fWidth;
  int32 fHeight;
  color_space fSpace;

  rgb_color fHigh;
  rgb_color fLow;
  uint32 fHighWord;
  uint32 fLowWord;
  uint32 fHighPixel;  // in the target's format
  uint32 fLowPixel;
  drawing_mode fMode;
  float fPenSize;
  BPoint fOrigin;

  pattern fPattern;
  bool fSolidHigh;
  bool fSolidLow;

  std::vector<clipping_rect> fClip;  // clipped to the target, banded
  clipping_rect fClipFrame;          // bounds of fClip
  bool fHasDirty;
  clipping_rect fDirty;
};
