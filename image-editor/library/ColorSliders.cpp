// RGBSlider and HSVSlider: colour ramps and the hue circle drawn as bars.
#include "ColorSliders.h"

#include <math.h>

#include "ColorModels.h"
#include "SwatchView.h"

namespace {

rgb_color C(uint8 r, uint8 g, uint8 b, uint8 a = 255) { return rgb_color{r, g, b, a}; }

// Drawing state a bar changes, put back afterwards.
struct SavedState {
  explicit SavedState(BView* view)
      : view(view),
        high(view->HighColor()),
        low(view->LowColor()),
        mode(view->DrawingMode()),
        pen(view->PenSize()) {}
  // Runs when DrawBar's local goes out of scope, so the offscreen view gets its state back only
  // after the frame is drawn.
  ~SavedState() {
    view->SetHighColor(high);
    view->SetLowColor(low);
    view->SetDrawingMode(mode);
    view->SetPenSize(pen);
  }
  BView* view;
  rgb_color high, low;
  drawing_mode mode;
  float pen;
};

// The disabled bar, or the sunken bevel round an enabled one.
void drawFrame(BView* view, BRect b, bool enabled) {
  // drawRamp leaves the view in alpha mode, so copying is set again before the opaque lines.
  view->SetDrawingMode(B_OP_COPY);
  if (!enabled) {
    view->SetHighColor(C(239, 239, 239));
    view->FillRect(b.InsetByCopy(1, 1));
    view->StrokeLine(BPoint(b.left, b.bottom + 1), BPoint(b.right + 1, b.bottom + 1));
    view->StrokeLine(BPoint(b.right + 1, b.bottom + 1), BPoint(b.right + 1, b.top));
    // Stays set for the left and top edges drawn after the branches, as the darker grey does in
    // the other one.
    view->SetHighColor(C(152, 152, 152));
  } else {
    view->SetHighColor(C(184, 184, 184));
    view->StrokeLine(BPoint(b.left - 1, b.top - 1), BPoint(b.left - 1, b.bottom + 1));
    view->StrokeLine(BPoint(b.left - 1, b.top - 1), BPoint(b.right + 1, b.top - 1));
    view->SetHighColor(C(255, 255, 255));
    view->StrokeLine(BPoint(b.left, b.bottom + 1), BPoint(b.right + 1, b.bottom + 1));
    view->StrokeLine(BPoint(b.right + 1, b.bottom + 1), BPoint(b.right + 1, b.top));
    view->SetHighColor(C(96, 96, 96));
  }
  view->StrokeLine(BPoint(b.left, b.bottom), BPoint(b.left, b.top));
  view->StrokeLine(BPoint(b.left, b.top), BPoint(b.right, b.top));
}

// One vertical line per column of r (and one past it), coloured by `at`.
template <typename ColourAt>
void drawRamp(BView* view, BRect r, ColourAt at) {
  // BRect edges are inclusive: left 1 to right 100 is 100 columns, so n is 100 and the loop draws
  // 101 lines. The last falls on the column that DrawBar's inset left free.
  const int32 n = (int32)(r.right - r.left + 1);
  view->SetDrawingMode(B_OP_ALPHA);
  view->SetPenSize(1);
  view->BeginLineArray(n + 1);
  for (int32 i = 0; i <= n; i++)
    view->AddLine(BPoint(r.left + i, r.top), BPoint(r.left + i, r.bottom), at(i, n));
  view->EndLineArray();
}

// Straight-line blend at step i of n, truncated to a byte; n must not be zero. A falling channel
// has a negative step: 200 to 100 at i = 10 of n = 50 gives 200 - 2 * 10 = 180.
uint8 between(uint8 from, uint8 to, int32 i, int32 n) {
  return (uint8)(from + ((float)to - (float)from) / (float)n * (float)i);
}

// Moves only the top edge, making the bar three pixels taller. Both BarFrame overrides use it, and
// DrawBar takes its rectangle from them.
BRect raised(BRect bar) {
  bar.top -= 3;
  return bar;
}

}  // namespace

RGBSlider::RGBSlider(BRect frame, const char* label, BMessage* message, uint8 value)
    : SpinSlider(frame, "RGBSlider", label, message, 0, 255, B_TRIANGLE_THUMB, B_FOLLOW_NONE,
                 B_WILL_DRAW | B_NAVIGABLE),
      fFrom(C(0, 0, 0)),
      fTo(C(255, 255, 255)) {
  SetBarThickness(5);
  SetValue(value);
}

RGBSlider::~RGBSlider() = default;

void RGBSlider::AttachedToWindow() { SpinSlider::AttachedToWindow(); }

BRect RGBSlider::BarFrame() const { return raised(SpinSlider::BarFrame()); }

void RGBSlider::SetColors(rgb_color from, rgb_color to) {
  fFrom = from;
  fTo = to;
  Invalidate();
}

void RGBSlider::DrawBar() {
  BView* view = OffscreenView();
  SavedState saved(view);
  const BRect b = BarFrame(), r = b.InsetByCopy(1, 1);
  if (IsEnabled()) {
    // Copy mode paints both pattern colours, high and low. The ramp then blends over the
    // checkerboard, so this fill has to come first.
    view->SetDrawingMode(B_OP_COPY);
    view->SetHighColor(C(226, 226, 226));
    view->SetLowColor(C(255, 255, 255));
    view->FillRect(r, kChecker);
    const rgb_color from = fFrom, to = fTo;
    drawRamp(view, r, [from, to](int32 i, int32 n) {
      return C(between(from.red, to.red, i, n), between(from.green, to.green, i, n),
               between(from.blue, to.blue, i, n), between(from.alpha, to.alpha, i, n));
    });
  }
  drawFrame(view, b, IsEnabled());
}

HSVSlider::HSVSlider(BRect frame, const char* label, BMessage* message, float value)
    : SpinSlider(frame, "HSVSlider", label, message, 0, 360, B_TRIANGLE_THUMB, B_FOLLOW_NONE,
                 B_WILL_DRAW | B_NAVIGABLE) {
  SetBarThickness(5);
  SetValue((int32)value);
}

HSVSlider::~HSVSlider() = default;

void HSVSlider::AttachedToWindow() { SpinSlider::AttachedToWindow(); }

BRect HSVSlider::BarFrame() const { return raised(SpinSlider::BarFrame()); }

// Shifts only the hues the bar shows; the slider's value stays as it is. Degrees of either sign
// will do, since DrawBar folds the sum into one turn.
void HSVSlider::SetOffset(float offset) {
  fOffset = offset;
  Invalidate();
}

void HSVSlider::SetColorValue(float value) {
  fValue = value;
  Invalidate();
}

void HSVSlider::SetColorSaturation(float saturation) {
  fSaturation = saturation;
  Invalidate();
}

void HSVSlider::DrawBar() {
  BView* view = OffscreenView();
  SavedState saved(view);
  const BRect b = BarFrame(), r = b.InsetByCopy(1, 1);
  if (IsEnabled()) {
    const double saturation = fSaturation, value = fValue, offset = fOffset;
    drawRamp(view, r, [saturation, value, offset](int32 i, int32 n) {
      // The offset may carry the hue past a turn either way.
      double hue = fmod((double)i * 360 / n + offset, 360);
      // fmod keeps the sign of its first operand: at i = 25 of n = 100 with offset -120 the sum is
      // -30, which becomes 330. Without an offset the last line, i = n, folds from 360 to 0, so
      // the bar ends on the hue it began with.
      if (hue < 0) hue += 360;
      return HSVtoRGB(hsv_color{hue, saturation, value, 255});
    });
  }
  drawFrame(view, b, IsEnabled());
}
