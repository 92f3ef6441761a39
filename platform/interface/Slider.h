// BSlider: a horizontal bar with a thumb that picks a whole value within
// [minimum, maximum], with an optional label line above the bar.
//
// Layout: BarFrame() (virtual) is the bar; subclasses move or resize it
// and everything follows, because ValueForPoint, ThumbFrame, the mouse hit
// test and the drawing all read it. The thumb's centre sits at
// bar left + Position() × bar width.
//
// Input, tracked by events (pointer capture), never by polling: a press on
// the bar or the thumb moves the value to the pointer and follows it while
// the button is held. Every change by the user while tracking posts the
// modification message (when one is set); the release posts the control's
// message when the value differs from the one before the press. Keys, when
// focused: left/down arrow take KeyIncrementValue() off, right/up arrow add
// it, Home goes to the minimum, End to the maximum; each change posts the
// control's message. Both messages carry "when", "source" and "be:value"
// (BControl::Invoke). A disabled slider ignores mouse and keys.
//
// SnoozeAmount() is the pause, in microseconds, between repeated
// notifications of subclasses that notify from a thread while tracking;
// kept within [5000, 1000000] (default 20000).
//
// Drawing: Draw calls DrawSlider, which draws DrawBar, DrawThumb,
// DrawFocusMark and DrawText in turn into OffscreenView(). The window's
// surface is itself off screen until flushed, so OffscreenView() is the
// slider: a subclass's DrawBar draws with the ordinary view calls. The
// window must be locked for every call once the slider is attached.
#pragma once

#include <Control.h>

#include <memory>

enum thumb_style {
  B_BLOCK_THUMB,
  B_TRIANGLE_THUMB,
};

class BSlider : public BControl {
 public:
  // Takes the message. The value starts at the minimum; a maximum below
  // the minimum is raised to it.
  BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
          int32 maxValue, thumb_style thumbType = B_BLOCK_THUMB,
          uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
          uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
  ~BSlider() override;

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void GetPreferredSize(float* width, float* height) override;

  // Kept within the limits.
  void SetValue(int32 value) override;
  // Value() as a share of the range, 0…1 (0 for an empty range).
  float Position() const;
  // Sets the value nearest to that share of the range (clamped to 0…1).
  virtual void SetPosition(float position);

  // The value stays within new limits (moved in when outside).
  void SetLimits(int32 minimum, int32 maximum);
  void GetLimits(int32* minimum, int32* maximum) const;

  // Takes the message; null posts nothing while tracking.
  virtual void SetModificationMessage(BMessage* message);
  virtual void SetSnoozeAmount(int32 microseconds);
  int32 SnoozeAmount() const;
  // At least 1.
  virtual void SetKeyIncrementValue(int32 increment);
  int32 KeyIncrementValue() const;

  // At least 1 pixel; default 6.
  virtual void SetBarThickness(float thickness);
  float BarThickness() const;
  virtual void SetBarColor(rgb_color color);
  rgb_color BarColor() const;
  // The part of the bar left of the thumb is filled with `color` (when
  // given) while `use` is on.
  virtual void UseFillColor(bool use, const rgb_color* color = nullptr);
  thumb_style Style() const;

  // The bar, in view coordinates.
  virtual BRect BarFrame() const;
  // The thumb round its place on the bar.
  virtual BRect ThumbFrame() const;
  // The value whose thumb centre lies nearest to the point's x (clamped to
  // the bar's ends); the minimum when the bar has no width.
  virtual int32 ValueForPoint(BPoint point) const;

  virtual void DrawSlider();
  virtual void DrawBar();
  virtual void DrawThumb();
  virtual void DrawFocusMark();
  virtual void DrawText();
  BView* OffscreenView() const;

 private:
  float _ThumbHalfWidth() const;
  float _LabelHeight() const;
  float _ThumbCenter() const;
  int32 _ValueForShare(float share) const;  // share clamped to 0…1

  int32 fMin, fMax;
  thumb_style fStyle;
  std::unique_ptr<BMessage> fModificationMessage;
  int32 fSnooze = 20000;
  int32 fKeyIncrement = 1;
  float fBarThickness = 6;
  rgb_color fBarColor;
  rgb_color fFillColor;
  bool fUseFill = false;
  bool fTracking = false;
  int32 fValueAtPress = 0;
};
