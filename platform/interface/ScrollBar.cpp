// BScrollBar: value, range, proportion and steps; arrows, track and thumb.
#include <ScrollBar.h>

#include <ControlLook.h>

#include <math.h>

using namespace interface_kit;

// Turns a value into a thumb position along one axis, and pointer positions back into values.
// _Length, _Thickness and _Along hide the orientation, so drawing and hit testing share one
// layout: a square arrow box at each end, the track between them, and the thumb where _ThumbSpan
// puts it. Clicks and drags go through SetValue, which stores the value and then has ValueChanged
// scroll the target. _TargetScrolled is the way back and only stores and redraws, so the two views
// do not call each other in circles.
BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
                       orientation posture)
    : BView(frame, name,
            posture == B_VERTICAL ? B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM
                                  : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
            // Arrows and thumb are placed by the whole length: a new
            // length redraws all of it.
            B_WILL_DRAW | B_FRAME_EVENTS | B_FULL_UPDATE_ON_RESIZE),
      fTarget(target),
      fOrientation(posture),
      fMin(min),
      fMax(max > min ? max : min) {
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BScrollBar::~BScrollBar() = default;

float BScrollBar::_Length() const {
  const BRect bounds = Bounds();
  // Both edges of a rectangle count as pixels: a height of 127 is 128 pixels.
  return fOrientation == B_VERTICAL ? bounds.Height() + 1 : bounds.Width() + 1;
}

float BScrollBar::_Thickness() const {
  const BRect bounds = Bounds();
  return fOrientation == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
}

float BScrollBar::_Along(BPoint point) const {
  const BRect bounds = Bounds();
  return fOrientation == B_VERTICAL ? point.y - bounds.top : point.x - bounds.left;
}

// The thumb's first pixel and length along the bar; length 0 when the range
// is empty or the track too short.
void BScrollBar::_ThumbSpan(float* start, float* length) const {
  const float thickness = _Thickness();
  const float track = _Length() - 2 * thickness;
  *start = thickness;
  *length = 0;
  if (fMax <= fMin || track < 4) return;
  // With 128 pixels of length and 14 of thickness the track has 100. A proportion of 0.25 gives a
  // thumb of 25, which leaves 75 to move in; value 80 in 0..200 then starts it at 14 + 30 = 44. A
  // proportion of 0 means none is set, and the thumb is as long as the bar is thick.
  float size = fProportion > 0 ? roundf(fProportion * track) : thickness;
  if (size < 10) size = 10;
  // Must follow the minimum of 10: on a track of 6 pixels the thumb is 6 long, not 10.
  if (size > track) size = track;
  *length = size;
  *start = thickness + roundf((fValue - fMin) / (fMax - fMin) * (track - size));
}

void BScrollBar::Draw(BRect) {
  const BRect bounds = Bounds();
  const float length = _Length(), thickness = _Thickness();
  // A rectangle from `from` to `to` along the bar, across its full width.
  auto span = [&](float from, float to) {
    return fOrientation == B_VERTICAL
               ? BRect(bounds.left, bounds.top + from, bounds.right, bounds.top + to)
               : BRect(bounds.left + from, bounds.top, bounds.left + to, bounds.bottom);
  };
  DrawWell(this, bounds, make_color(184, 184, 184));
  const bool active = fMax > fMin;
  for (int end = 0; end < 2; end++) {
    const BRect box = end == 0 ? span(0, thickness - 1) : span(length - thickness, length - 1);
    DrawBevel(this, box, false);
    // A small triangle pointing away from the track: its tip at the
    // outer side, widening by one pixel each side per step inwards.
    const float cx = floorf((box.left + box.right) / 2), cy = floorf((box.top + box.bottom) / 2);
    const float r = floorf(thickness / 4);
    SetHighColor(active ? make_color(0, 0, 0) : make_color(140, 140, 140));
    for (float i = 0; i <= r; i++) {
      // At a thickness of 14, r is 3: the first arrow's lines lie at -1, 0, 1 and 2 from the
      // centre and are 1, 3, 5 and 7 pixels long. The second arrow mirrors the offsets.
      const float at = end == 0 ? -floorf(r / 2) + i : floorf(r / 2) - i;
      if (fOrientation == B_VERTICAL)
        StrokeLine(BPoint(cx - i, cy + at), BPoint(cx + i, cy + at));
      else
        StrokeLine(BPoint(cx + at, cy - i), BPoint(cx + at, cy + i));
    }
  }
  float start, size;
  _ThumbSpan(&start, &size);
  if (size > 0) DrawBevel(this, span(start, start + size - 1), false);
}

void BScrollBar::MouseDown(BPoint where) {
  if (fMax <= fMin) return;
  const float along = _Along(where);
  const float length = _Length(), thickness = _Thickness();
  float start, size;
  _ThumbSpan(&start, &size);
  // The arrow boxes are tested first, so the later branches deal with the track alone.
  if (along < thickness) {
    SetValue(fValue - fSmallStep);
  } else if (along >= length - thickness) {
    SetValue(fValue + fSmallStep);
  } else if (size > 0 && along >= start && along < start + size) {
    fDragging = true;
    // Keeps the grabbed pixel under the pointer; without it the thumb's first pixel would jump
    // there on the first move.
    fDragOffset = along - start;
    SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
  } else if (along < start) {
    SetValue(fValue - fLargeStep);
  } else {
    SetValue(fValue + fLargeStep);
  }
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*) {
  if (!fDragging) return;
  float start, size;
  _ThumbSpan(&start, &size);
  const float thickness = _Thickness();
  const float room = _Length() - 2 * thickness - size;
  // A thumb that fills the track has nowhere to go, and the division below would be by zero.
  if (room <= 0) return;
  const float position = _Along(where) - fDragOffset - thickness;
  // The reverse of _ThumbSpan: in its example the thumb's first pixel at 44 gives position 30, and
  // 30 / 75 of 200 is 80. A pointer beyond the track gives a value outside the range, which
  // SetValue clamps.
  SetValue(fMin + position / room * (fMax - fMin));
}

void BScrollBar::MouseUp(BPoint) { fDragging = false; }

void BScrollBar::SetValue(float value) {
  value = roundf(value);
  // Clamped after rounding, so a fractional limit holds: with a maximum of 99.5, the value 99.5
  // rounds to 100 and comes back to 99.5.
  if (value < fMin) value = fMin;
  if (value > fMax) value = fMax;
  if (value == fValue) return;
  // Stored before ValueChanged runs, so that _TargetScrolled, called back with the same value,
  // returns at once.
  fValue = value;
  Invalidate();
  ValueChanged(value);
}

float BScrollBar::Value() const { return fValue; }

void BScrollBar::ValueChanged(float newValue) {
  if (fTarget == nullptr) return;
  // Starts from the present origin, so the other axis stays where it is.
  BPoint origin = fTarget->Bounds().LeftTop();
  if (fOrientation == B_VERTICAL)
    origin.y = newValue;
  else
    origin.x = newValue;
  fTarget->ScrollTo(origin);
}

void BScrollBar::_TargetScrolled(float value) {
  if (value == fValue) return;
  fValue = value;
  Invalidate();
}

// Redraws only when the thumb moved or changed size on screen (lists
// change range and proportion with every row added).
void BScrollBar::_ThumbMayHaveChanged(float oldStart, float oldLength) {
  float start, length;
  _ThumbSpan(&start, &length);
  if (start != oldStart || length != oldLength) Invalidate();
}

void BScrollBar::SetProportion(float proportion) {
  proportion = proportion < 0 ? 0 : proportion > 1 ? 1 : proportion;
  if (proportion == fProportion) return;
  float start, length;
  // The old span has to be measured before the field changes, for comparison with the new one.
  _ThumbSpan(&start, &length);
  fProportion = proportion;
  _ThumbMayHaveChanged(start, length);
}

float BScrollBar::Proportion() const { return fProportion; }

void BScrollBar::SetRange(float min, float max) {
  if (max < min) max = min;
  if (min == fMin && max == fMax) return;
  float start, length;
  _ThumbSpan(&start, &length);
  const bool wasActive = fMax > fMin;
  fMin = min;
  fMax = max;
  const float clamped = fValue < fMin ? fMin : fValue > fMax ? fMax : fValue;
  const bool moved = clamped != fValue;
  fValue = clamped;
  if (wasActive != (fMax > fMin))
    Invalidate();  // the arrows change colour
  else
    _ThumbMayHaveChanged(start, length);
  // Comes last, when range and value already agree, because the target may call back into the bar.
  // Value 80 under a new range of 0..50 scrolls the target to 50.
  if (moved) ValueChanged(clamped);
}

void BScrollBar::GetRange(float* min, float* max) const {
  if (min != nullptr) *min = fMin;
  if (max != nullptr) *max = fMax;
}

void BScrollBar::SetSteps(float smallStep, float largeStep) {
  fSmallStep = smallStep;
  fLargeStep = largeStep;
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const {
  if (smallStep != nullptr) *smallStep = fSmallStep;
  if (largeStep != nullptr) *largeStep = fLargeStep;
}

void BScrollBar::SetTarget(BView* target) { fTarget = target; }

BView* BScrollBar::Target() const { return fTarget; }

orientation BScrollBar::Orientation() const { return fOrientation; }
