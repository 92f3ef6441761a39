// BSlider: value range, bar layout, thumb, event tracking and keys.
#include <Slider.h>

#include <ControlLook.h>
#include <Message.h>

#include <math.h>

using namespace interface_kit;

namespace {

// Maps an integer range onto a horizontal bar and back: Position turns the value into a share from
// 0 to 1, _ThumbCenter turns that into a pixel, and ValueForPoint takes a pointer position back to
// a value. BarFrame is the base of both drawing and hit testing. A press starts tracking, moves
// set the value and send the modification message, and the release sends the control's own message
// if the value differs from the one at the press. Keys change the value and send that message at
// once.
const float kBlockHalf = 8;     // half the block thumb's width
const float kTriangleHalf = 6;  // half the triangle thumb's base
const float kPad = 4;           // above the bar, below the label

}  // namespace

BSlider::BSlider(BRect frame, const char* name, const char* label, BMessage* message,
                 int32 minValue, int32 maxValue, thumb_style thumbType, uint32 resizingMode,
                 uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags),
      fMin(minValue),
      fMax(maxValue > minValue ? maxValue : minValue),
      fStyle(thumbType),
      fBarColor(make_color(184, 184, 184)),
      fFillColor(make_color(0, 0, 216)) {
  // Starts at the low limit, so the value is in range even when 0 is not, as with limits 10..20.
  BControl::SetValue(fMin);
}

BSlider::~BSlider() = default;

float BSlider::_ThumbHalfWidth() const {
  return fStyle == B_TRIANGLE_THUMB ? kTriangleHalf : kBlockHalf;
}

float BSlider::_LabelHeight() const { return Label() != nullptr ? LineHeight(this) : 0; }

BRect BSlider::BarFrame() const {
  const BRect bounds = Bounds();
  // The extra 4 make room for the block thumb, which stands 4 pixels above the bar. Without a
  // label, a block slider's bar starts at 8 and its thumb at 4.
  const float top = bounds.top + _LabelHeight() + kPad + (fStyle == B_BLOCK_THUMB ? 4 : 0);
  // Inset by half a thumb at each side, so the thumb stays within the bounds at both limits.
  return BRect(bounds.left + _ThumbHalfWidth(), top, bounds.right - _ThumbHalfWidth(),
               top + fBarThickness - 1);
}

float BSlider::_ThumbCenter() const {
  const BRect bar = BarFrame();
  // On a bar from 8 to 108, position 0.25 puts the centre at 33.
  return roundf(bar.left + Position() * (bar.right - bar.left));
}

BRect BSlider::ThumbFrame() const {
  const BRect bar = BarFrame();
  const float center = _ThumbCenter(), half = _ThumbHalfWidth();
  if (fStyle == B_TRIANGLE_THUMB)
    return BRect(center - half, bar.top + floorf(fBarThickness / 2), center + half,
                 bar.top + floorf(fBarThickness / 2) + half);
  return BRect(center - half, bar.top - 4, center + half, bar.bottom + 4);
}

int32 BSlider::ValueForPoint(BPoint point) const {
  const BRect bar = BarFrame();
  const float width = bar.right - bar.left;
  // A view no wider than its thumb leaves the bar no width, and the division below needs one.
  if (!(width > 0)) return fMin;
  float share = (point.x - bar.left) / width;
  return _ValueForShare(share);
}

// In 64 bits: the full int32 range does not fit an int32 difference.
int32 BSlider::_ValueForShare(float share) const {
  // A pointer past either end gives a share outside 0..1, so dragging beyond the bar holds the
  // value at the limit.
  share = share < 0 ? 0 : share > 1 ? 1 : share;
  // With limits -10..30, a share of 0.26 is 10.4 steps, rounded to 10, which gives the value 0.
  const int64 value = (int64)fMin + llround(share * ((double)fMax - (double)fMin));
  return value < fMin ? fMin : value > fMax ? fMax : (int32)value;
}

float BSlider::Position() const {
  // An empty range puts the thumb at the left end and avoids a division by zero.
  if (fMax <= fMin) return 0;
  return (float)(((double)Value() - fMin) / ((double)fMax - fMin));
}

void BSlider::SetPosition(float position) { SetValue(_ValueForShare(position)); }

void BSlider::SetValue(int32 value) {
  // The mouse, the keys, SetPosition and SetLimits all set the value through this clamp.
  BControl::SetValue(value < fMin ? fMin : value > fMax ? fMax : value);
}

void BSlider::SetLimits(int32 minimum, int32 maximum) {
  fMin = minimum;
  fMax = maximum > minimum ? maximum : minimum;
  // Setting the value to itself pulls it into the new range: 80 becomes 50 under limits 0..50.
  SetValue(Value());
  // Needed even when the value stays, as the thumb's place depends on the limits: 50 is halfway in
  // 0..100 but a quarter of the way in 0..200.
  Invalidate();
}

void BSlider::GetLimits(int32* minimum, int32* maximum) const {
  if (minimum != nullptr) *minimum = fMin;
  if (maximum != nullptr) *maximum = fMax;
}

// Takes ownership of the message and releases the one held before; null ends the messages sent
// during a drag.
void BSlider::SetModificationMessage(BMessage* message) { fModificationMessage.reset(message); }

void BSlider::SetSnoozeAmount(int32 microseconds) {
  fSnooze = microseconds < 5000 ? 5000 : microseconds > 1000000 ? 1000000 : microseconds;
}

int32 BSlider::SnoozeAmount() const { return fSnooze; }

void BSlider::SetKeyIncrementValue(int32 increment) {
  fKeyIncrement = increment < 1 ? 1 : increment;
}

int32 BSlider::KeyIncrementValue() const { return fKeyIncrement; }

void BSlider::SetBarThickness(float thickness) {
  fBarThickness = thickness < 1 ? 1 : roundf(thickness);
  Invalidate();
}

float BSlider::BarThickness() const { return fBarThickness; }

void BSlider::SetBarColor(rgb_color color) {
  fBarColor = color;
  Invalidate();
}

rgb_color BSlider::BarColor() const { return fBarColor; }

void BSlider::UseFillColor(bool use, const rgb_color* color) {
  fUseFill = use;
  // A null colour keeps the fill colour set before.
  if (color != nullptr) fFillColor = *color;
  Invalidate();
}

thumb_style BSlider::Style() const { return fStyle; }

// The drawing methods paint into the slider itself, so DrawBar and the triangle thumb put its high
// colour back when done.
BView* BSlider::OffscreenView() const { return const_cast<BSlider*>(this); }

void BSlider::GetPreferredSize(float* width, float* height) {
  const float labelWidth = Label() != nullptr ? StringWidth(Label()) : 0;
  if (width != nullptr) *width = fmaxf(Bounds().Width(), fmaxf(labelWidth, 4 * kBlockHalf));
  if (height != nullptr)
    *height = _LabelHeight() + kPad + (fStyle == B_BLOCK_THUMB ? 8 : 0) + fBarThickness +
              (fStyle == B_TRIANGLE_THUMB ? kTriangleHalf : 0) + kPad;
}

void BSlider::Draw(BRect) { DrawSlider(); }

void BSlider::DrawSlider() {
  // The thumb overlaps the bar and has to be painted after it.
  DrawBar();
  DrawThumb();
  DrawFocusMark();
  DrawText();
}

void BSlider::DrawBar() {
  BView* view = OffscreenView();
  const BRect bar = BarFrame();
  const rgb_color high = view->HighColor();
  const bool enabled = IsEnabled();
  const rgb_color grey = make_color(239, 239, 239);
  view->SetHighColor(enabled ? fBarColor : grey);
  view->FillRect(bar);
  // At the minimum the fill would still paint the bar's first column, as both edges of a rectangle
  // are painted.
  if (enabled && fUseFill && Value() > fMin) {
    view->SetHighColor(fFillColor);
    view->FillRect(BRect(bar.left, bar.top, _ThumbCenter(), bar.bottom));
  }
  // Sunken: dark above and left, light below and right.
  view->SetHighColor(enabled ? make_color(96, 96, 96) : make_color(152, 152, 152));
  view->StrokeLine(BPoint(bar.left - 1, bar.bottom + 1), BPoint(bar.left - 1, bar.top - 1));
  view->StrokeLine(BPoint(bar.left, bar.top - 1), BPoint(bar.right + 1, bar.top - 1));
  view->SetHighColor(make_color(255, 255, 255));
  view->StrokeLine(BPoint(bar.left, bar.bottom + 1), BPoint(bar.right + 1, bar.bottom + 1));
  view->StrokeLine(BPoint(bar.right + 1, bar.bottom), BPoint(bar.right + 1, bar.top));
  view->SetHighColor(high);
}

void BSlider::DrawThumb() {
  BView* view = OffscreenView();
  const BRect thumb = ThumbFrame();
  if (fStyle == B_BLOCK_THUMB) {
    DrawBevel(view, thumb, false);
    return;
  }
  // Point up at the bar's middle, one pixel wider each side per row.
  const rgb_color high = view->HighColor();
  const float center = (thumb.left + thumb.right) / 2;
  view->SetHighColor(IsEnabled() ? make_color(0, 0, 0) : make_color(152, 152, 152));
  // The triangle has rows 0 to 6, from 1 to 13 pixels wide, which is the full width of ThumbFrame.
  for (float row = 0; row <= thumb.bottom - thumb.top; row++)
    view->StrokeLine(BPoint(center - row, thumb.top + row), BPoint(center + row, thumb.top + row));
  view->SetHighColor(high);
}

void BSlider::DrawFocusMark() {
  // Qualified because the method of the same name hides the free function here.
  if (IsFocus() && IsEnabled()) interface_kit::DrawFocusMark(OffscreenView(), Bounds());
}

void BSlider::DrawText() {
  if (Label() == nullptr) return;
  const BRect bounds = Bounds();
  font_height height;
  GetFontHeight(&height);
  DrawLabel(OffscreenView(), Label(), BPoint(bounds.left + 1, bounds.top + ceilf(height.ascent)),
            IsEnabled());
}

void BSlider::MouseDown(BPoint where) {
  if (!IsEnabled()) return;
  const BRect bar = BarFrame(), thumb = ThumbFrame();
  // The whole reach of the thumb counts, not just the bar: half a thumb past each end, and one
  // pixel above and below.
  const bool onBar =
      where.x >= bar.left - _ThumbHalfWidth() && where.x <= bar.right + _ThumbHalfWidth() &&
      where.y >= fminf(bar.top, thumb.top) - 1 && where.y <= fmaxf(bar.bottom, thumb.bottom) + 1;
  if (!onBar) return;
  if (Flags() & B_NAVIGABLE) MakeFocus(true);
  fTracking = true;
  fValueAtPress = Value();
  SetMouseEventMask(B_POINTER_EVENTS, B_NO_POINTER_HISTORY | B_LOCK_WINDOW_FOCUS);
  // Makes the thumb jump to the pointer on the press itself. fTracking must be set by now, or
  // MouseMoved returns at once.
  MouseMoved(where, B_INSIDE_VIEW, nullptr);
}

void BSlider::MouseMoved(BPoint where, uint32, const BMessage*) {
  if (!fTracking) return;
  const int32 value = ValueForPoint(where);
  // Moves within the same value send no further modification messages.
  if (value == Value()) return;
  SetValue(value);
  if (fModificationMessage != nullptr) Invoke(fModificationMessage.get());
}

void BSlider::MouseUp(BPoint where) {
  if (!fTracking) return;
  // Takes the release point while fTracking is still set; clearing it first would lose the last
  // move.
  MouseMoved(where, B_INSIDE_VIEW, nullptr);
  fTracking = false;
  // A drag that ends on the value it began with sends nothing.
  if (Value() != fValueAtPress) Invoke();
}

void BSlider::KeyDown(const char* bytes, int32 numBytes) {
  if (!IsEnabled() || numBytes != 1) {
    BControl::KeyDown(bytes, numBytes);
    return;
  }
  // In 64 bits, since a step from a value near the int32 limits would overflow; the result is
  // clamped before it is narrowed again.
  int64 wanted;
  switch (bytes[0]) {
    case B_LEFT_ARROW:
    case B_DOWN_ARROW:
      wanted = (int64)Value() - fKeyIncrement;
      break;
    case B_RIGHT_ARROW:
    case B_UP_ARROW:
      wanted = (int64)Value() + fKeyIncrement;
      break;
    case B_HOME:
      wanted = fMin;
      break;
    case B_END:
      wanted = fMax;
      break;
    default:
      BControl::KeyDown(bytes, numBytes);
      return;
  }
  const int32 value = wanted < fMin ? fMin : wanted > fMax ? fMax : (int32)wanted;
  // At a limit, a further key press in that direction sends no message.
  if (value == Value()) return;
  SetValue(value);
  Invoke();
}
