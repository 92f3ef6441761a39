// BView's drawing state and drawing calls. Each call paints the window's
// surface at once through the view's Painter, with the surface locked for
// the length of the call and the changed area recorded for presenting.
#include <View.h>

#include <Bitmap.h>
#include <DisplayServer.h>
#include <Window.h>

#include "Scripts.h"

#include <math.h>
#include <string.h>

// Prepares the painter and holds the surface for one drawing call. Does
// nothing for a view that is in no window.
class BView::DrawScope {
 public:
  // fSurface stays null unless _PrepareDraw succeeds, so it also records that the lock is held.
  // Both the destructor and operator bool rely on that.
  explicit DrawScope(BView* view) : fView(view), fSurface(nullptr) {
    if (!view->_PrepareDraw()) return;
    fSurface = view->fOwner->fSurface.get();
    fSurface->lock.lock();
  }
  // The dirty rectangle is handed over before the unlock, because the surface's dirty state is
  // shared with the window's presenting check, which reads it under this same lock.
  ~DrawScope() {
    if (fSurface == nullptr) return;
    clipping_rect dirty;
    if (fView->fPainter.TakeDirty(&dirty)) fSurface->AddDirty(dirty);
    fSurface->lock.unlock();
  }
  // A copy would unlock the same mutex a second time.
  DrawScope(const DrawScope&) = delete;
  DrawScope& operator=(const DrawScope&) = delete;
  explicit operator bool() const { return fSurface != nullptr; }

 private:
  BView* fView;
  interface_kit::Surface* fSurface;
};

// Points the painter at the surface, with the clipping the view has now.
// The caches are checked against the window's geometry, the surface's
// pixels and the view's own clipping changes, so the common case costs a
// few comparisons.
bool BView::_PrepareDraw() {
  BWindow* window = fOwner;
  if (window == nullptr) return false;
  // While a picture is being recorded the window's caches below are not consulted at all.
  // DrawScope still takes the window surface's lock afterwards.
  if (fRecording != nullptr) return _PrepareRecording();
  interface_kit::Surface* surface = window->fSurface.get();
  const BRegion& visible = _Visible();
  // All four keys must match. The clip generation stands for both the constraint and the update
  // clip, so code that changes either must call _ClipChanged(), or the painter goes on using the
  // old clipping. It starts at 1 while fPainterClip starts at 0, so the first call never matches.
  if (fPainterGeometry == window->fGeometryGeneration && fPainterSurface == surface->generation &&
      fPainterClip == fClipGeneration && fPainterBits == surface->Bits())
    return true;
  fPainter.SetTarget(surface->Bits(), surface->BytesPerRow(), surface->width, surface->height,
                     B_RGB32);
  BRegion clip(visible);
  if (fConstraint) {
    // The constraint is kept in view coordinates and the clip is in window coordinates, so a copy
    // is shifted and the stored region stays as it was. With the view's offset at 20, a constraint
    // covering x 0 to 9 becomes 20 to 29; a fractional offset is rounded to whole pixels.
    BRegion constraint(*fConstraint);
    constraint.OffsetBy((int32)lroundf(fOffset.x), (int32)lroundf(fOffset.y));
    clip.IntersectWith(&constraint);
  }
  // This region is already in window coordinates and needs no shift. _DrawTree sets it for the
  // length of a Draw call.
  if (fUpdateClip != nullptr) clip.IntersectWith(fUpdateClip);
  fPainter.SetClipping(&clip);
  fPainter.SetOrigin(fOffset);
  fPainterGeometry = window->fGeometryGeneration;
  fPainterSurface = surface->generation;
  fPainterClip = fClipGeneration;
  fPainterBits = surface->Bits();
  return true;
}

// ---- state ----

void BView::SetViewColor(rgb_color color) { fViewColor = color; }

// The colour is only stored. It shows when the window next clears the view during an update, so a
// caller that wants to see it sooner has to invalidate the view.
void BView::SetViewColor(uchar red, uchar green, uchar blue, uchar alpha) {
  SetViewColor(make_color(red, green, blue, alpha));
}

rgb_color BView::ViewColor() const { return fViewColor; }

// The colour lives in the painter and needs no surface, so it can be set before the view is in a
// window.
void BView::SetHighColor(rgb_color color) {
  if (color != fPainter.HighColor()) fPainter.SetHighColor(color);
}

void BView::SetHighColor(uchar red, uchar green, uchar blue, uchar alpha) {
  SetHighColor(make_color(red, green, blue, alpha));
}

rgb_color BView::HighColor() const { return fPainter.HighColor(); }

void BView::SetLowColor(rgb_color color) {
  if (color != fPainter.LowColor()) fPainter.SetLowColor(color);
}

void BView::SetLowColor(uchar red, uchar green, uchar blue, uchar alpha) {
  SetLowColor(make_color(red, green, blue, alpha));
}

rgb_color BView::LowColor() const { return fPainter.LowColor(); }

void BView::SetDrawingMode(drawing_mode mode) { fPainter.SetDrawingMode(mode); }

drawing_mode BView::DrawingMode() const { return fPainter.DrawingMode(); }

void BView::SetPenSize(float size) { fPainter.SetPenSize(size); }

float BView::PenSize() const { return fPainter.PenSize(); }

void BView::MovePenTo(BPoint point) { fPen = point; }

void BView::MovePenTo(float x, float y) { fPen.Set(x, y); }

BPoint BView::PenLocation() const { return fPen; }

void BView::SetFont(const BFont* font, uint32 mask) {
  if (font == nullptr) return;
  // Only a mask with all the bits copies the whole font object. Any other mask goes attribute by
  // attribute and leaves the unselected ones as they were.
  if ((mask & B_FONT_ALL) == B_FONT_ALL) {
    fFont = *font;
    return;
  }
  if (mask & B_FONT_FAMILY_AND_STYLE) {
    font_family family;
    font_style style;
    font->GetFamilyAndStyle(&family, &style);
    fFont.SetFamilyAndStyle(family, style);
  }
  if (mask & B_FONT_SIZE) fFont.SetSize(font->Size());
  if (mask & B_FONT_SHEAR) fFont.SetShear(font->Shear());
  if (mask & B_FONT_ROTATION) fFont.SetRotation(font->Rotation());
  if (mask & B_FONT_SPACING) fFont.SetSpacing(font->Spacing());
  if (mask & B_FONT_ENCODING) fFont.SetEncoding(font->Encoding());
  if (mask & B_FONT_FACE) fFont.SetFace(font->Face());
  if (mask & B_FONT_FLAGS) fFont.SetFlags(font->Flags());
}

void BView::GetFont(BFont* font) const {
  if (font != nullptr) *font = fFont;
}

void BView::SetFontSize(float size) { fFont.SetSize(size); }

void BView::GetFontHeight(font_height* height) const { fFont.GetHeight(height); }

float BView::StringWidth(const char* text) const { return fFont.StringWidth(text); }

float BView::StringWidth(const char* text, int32 length) const {
  return fFont.StringWidth(text, length);
}

// The region is copied, so the caller keeps its own and may change it afterwards without effect
// here.
void BView::ConstrainClippingRegion(BRegion* region) {
  if (region != nullptr)
    fConstraint.reset(new BRegion(*region));
  else
    fConstraint.reset();
  // Makes the next _PrepareDraw rebuild the painter's clipping.
  _ClipChanged();
}

// Gives the visible part in view coordinates, narrowed by the constraint but not by the area being
// updated during Draw. A view in no window gets an empty region.
void BView::GetClippingRegion(BRegion* region) const {
  if (region == nullptr) return;
  region->MakeEmpty();
  if (fOwner == nullptr) return;
  // _Visible() is not const because it works on cached members, hence the cast.
  BRegion clip(const_cast<BView*>(this)->_Visible());
  clip.OffsetBy((int32)-lroundf(fOffset.x), (int32)-lroundf(fOffset.y));
  // Done after the shift back to view coordinates, since the constraint is stored in those.
  if (fConstraint) clip.IntersectWith(fConstraint.get());
  *region = clip;
}

// ---- drawing ----

void BView::StrokeLine(BPoint to, pattern p) { StrokeLine(fPen, to, p); }

// The pen moves to the end point even when nothing is painted, so chained calls keep their shape:
// after a line to (10, 0), StrokeLine((10, 5)) starts at (10, 0).
void BView::StrokeLine(BPoint from, BPoint to, pattern p) {
  {
    DrawScope scope(this);
    if (scope) fPainter.StrokeLine(from, to, p);
  }
  fPen = to;
}

void BView::BeginLineArray(int32 count) {
  // Lines left from an earlier Begin without an End are dropped. A count of zero or less is
  // skipped, as a negative one would turn into a huge size.
  fLineArray.clear();
  if (count > 0) fLineArray.reserve((size_t)count);
}

void BView::AddLine(BPoint start, BPoint end, rgb_color color) {
  fLineArray.push_back({start, end, color});
}

void BView::EndLineArray() {
  {
    DrawScope scope(this);
    if (scope) {
      // Each line's colour is set as the painter's high colour, so the view's own is saved here
      // and put back after the loop.
      const rgb_color high = fPainter.HighColor();
      for (const Line& line : fLineArray) {
        if (line.color != fPainter.HighColor()) fPainter.SetHighColor(line.color);
        fPainter.StrokeLine(line.start, line.end, B_SOLID_HIGH);
      }
      if (high != fPainter.HighColor()) fPainter.SetHighColor(high);
    }
  }
  // This also runs when the view is in no window, so lines collected then are discarded, not kept
  // for later.
  fLineArray.clear();
}

// This and the other shape calls leave the pen alone and quietly paint nothing when the view is in
// no window.
void BView::StrokeRect(BRect rect, pattern p) {
  DrawScope scope(this);
  if (scope) fPainter.StrokeRect(rect, p);
}

void BView::FillRect(BRect rect, pattern p) {
  DrawScope scope(this);
  if (scope) fPainter.FillRect(rect, p);
}

void BView::InvertRect(BRect rect) {
  DrawScope scope(this);
  if (scope) fPainter.InvertRect(rect);
}

void BView::FillRegion(BRegion* region, pattern p) {
  if (region == nullptr) return;
  DrawScope scope(this);
  if (scope) fPainter.FillRegion(*region, p);
}

void BView::StrokeEllipse(BRect rect, pattern p) {
  DrawScope scope(this);
  if (scope) fPainter.StrokeEllipse(rect, p);
}

void BView::StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p) {
  DrawScope scope(this);
  if (scope) fPainter.StrokeEllipse(center, xRadius, yRadius, p);
}

void BView::FillEllipse(BRect rect, pattern p) {
  DrawScope scope(this);
  if (scope) fPainter.FillEllipse(rect, p);
}

void BView::FillEllipse(BPoint center, float xRadius, float yRadius, pattern p) {
  DrawScope scope(this);
  if (scope) fPainter.FillEllipse(center, xRadius, yRadius, p);
}

void BView::StrokeArc(BRect rect, float startAngle, float arcAngle, pattern p) {
  DrawScope scope(this);
  if (scope) fPainter.StrokeArc(rect, startAngle, arcAngle, p);
}

void BView::StrokeArc(BPoint center, float xRadius, float yRadius, float startAngle, float arcAngle,
                      pattern p) {
  DrawScope scope(this);
  if (scope) fPainter.StrokeArc(center, xRadius, yRadius, startAngle, arcAngle, p);
}

void BView::FillArc(BRect rect, float startAngle, float arcAngle, pattern p) {
  DrawScope scope(this);
  if (scope) fPainter.FillArc(rect, startAngle, arcAngle, p);
}

void BView::FillArc(BPoint center, float xRadius, float yRadius, float startAngle, float arcAngle,
                    pattern p) {
  DrawScope scope(this);
  if (scope) fPainter.FillArc(center, xRadius, yRadius, startAngle, arcAngle, p);
}

void BView::DrawString(const char* text, escapement_delta* delta) {
  if (text != nullptr) DrawString(text, (int32)strlen(text), delta);
}

// Exactly length bytes are used, so the text may be part of a longer string. Null or empty text
// leaves the pen where it is.
void BView::DrawString(const char* text, int32 length, escapement_delta* delta) {
  if (text == nullptr || length <= 0) return;
  // Logged before drawing, while fPen is still the start of the text. The record is made even if
  // clipping then hides every pixel.
  if (interface_kit::DrawLogEnabled() && fOwner != nullptr) {
    interface_kit::RecordDraw(interface_kit::DrawRecord{
        fOwner->Title(), Name() != nullptr ? Name() : "", std::string(text, (size_t)length), fPen,
        HighColor(), fFont.Size()});
  }
  // The pen advances either way: the painter returns its new place, and without a window the
  // text's width is added to x.
  DrawScope scope(this);
  if (scope)
    fPen = fPainter.DrawString(text, length, fPen, fFont, delta);
  else
    fPen.x += fFont.StringWidth(text, length);
}

// The pen is set first, so it ends up at the location even when the text is null.
void BView::DrawString(const char* text, BPoint location, escapement_delta* delta) {
  fPen = location;
  DrawString(text, delta);
}

void BView::DrawString(const char* text, int32 length, BPoint location, escapement_delta* delta) {
  fPen = location;
  DrawString(text, length, delta);
}

void BView::DrawChar(char c) {
  // DrawString takes a pointer, so the single byte gets a small terminated buffer of its own.
  const char text[2] = {c, 0};
  DrawString(text, 1);
}

void BView::DrawChar(char c, BPoint location) {
  fPen = location;
  DrawChar(c);
}

void BView::DrawBitmap(const BBitmap* bitmap) { DrawBitmap(bitmap, fPen); }

// Width() is right minus left, one less than the pixel count. A bitmap 16 pixels wide has a width
// of 15, and placed at x 10 it covers 10 to 25, again 16 pixels, so nothing is scaled.
void BView::DrawBitmap(const BBitmap* bitmap, BPoint where) {
  if (bitmap == nullptr || !bitmap->IsValid()) return;
  const BRect bounds = bitmap->Bounds();
  DrawBitmap(bitmap, bounds,
             BRect(where.x, where.y, where.x + bounds.Width(), where.y + bounds.Height()));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect dest) {
  if (bitmap == nullptr || !bitmap->IsValid()) return;
  DrawBitmap(bitmap, bitmap->Bounds(), dest);
}

// The other DrawBitmap overloads end here. The bitmap is checked again because this one is also
// called directly, and before the scope so that a bad bitmap takes no lock.
void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect dest) {
  if (bitmap == nullptr || !bitmap->IsValid()) return;
  DrawScope scope(this);
  if (scope) fPainter.DrawBitmap(bitmap, source, dest);
}

// The Async calls defer nothing: they go through DrawBitmap on the calling thread.
void BView::DrawBitmapAsync(const BBitmap* bitmap) { DrawBitmap(bitmap); }

void BView::DrawBitmapAsync(const BBitmap* bitmap, BPoint where) { DrawBitmap(bitmap, where); }

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect dest) { DrawBitmap(bitmap, dest); }

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect dest) {
  DrawBitmap(bitmap, source, dest);
}
