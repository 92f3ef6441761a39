// BScrollBar: a bar with an arrow at each end and a thumb whose place
// shows Value() within [min, max] and whose length shows Proportion() (the
// visible share of the target's contents).
//
// SetValue keeps the value within the range, rounds it to a whole pixel
// and calls ValueChanged, which scrolls the target view along the bar's
// axis; the target's own ScrollTo moves the bar's value in turn, without
// calling ValueChanged again. A click on an arrow moves by the small step,
// one on the track beside the thumb by the large step (defaults 1 and 10),
// and dragging the thumb follows the pointer. A bar whose range is empty
// (min == max) shows no thumb. The window must be locked for every call
// once the bar is attached.
#pragma once

#include <View.h>

#define B_V_SCROLL_BAR_WIDTH 14.0f
#define B_H_SCROLL_BAR_HEIGHT 14.0f

class BScrollBar : public BView {
 public:
  BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
             orientation posture);
  ~BScrollBar() override;

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;

  void SetValue(float value);
  float Value() const;
  // Scrolls the target (the default); called by SetValue on a change.
  virtual void ValueChanged(float newValue);
  void SetProportion(float proportion);
  float Proportion() const;
  void SetRange(float min, float max);
  void GetRange(float* min, float* max) const;
  void SetSteps(float smallStep, float largeStep);
  void GetSteps(float* smallStep, float* largeStep) const;
  void SetTarget(BView* target);
  BView* Target() const;
  orientation Orientation() const;

  // Platform extension: the target scrolled to `value` by itself.
  void _TargetScrolled(float value);

 private:
  float _Length() const;                               // pixels along the axis
  float _Thickness() const;                            // pixels across
  void _ThumbSpan(float* start, float* length) const;  // along the axis, track coordinates
  float _Along(BPoint point) const;
  void _ThumbMayHaveChanged(float oldStart, float oldLength);

  BView* fTarget;
  orientation fOrientation;
  float fMin, fMax;
  float fValue = 0;
  float fProportion = 0;
  float fSmallStep = 1, fLargeStep = 10;
  bool fDragging = false;
  float fDragOffset = 0;  // pointer position within the thumb
};
