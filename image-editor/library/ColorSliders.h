// Spin sliders whose bar shows the colours their value selects, for colour
// panels: RGBSlider picks one channel 0-255 over a ramp between two colours
// (over a checkerboard, so transparency shows; black to white until
// SetColors); HSVSlider picks a hue 0-360 over the hue circle at a given
// saturation and value, each hue moved by an offset.
#pragma once

#include "SpinSlider.h"

class RGBSlider : public SpinSlider {
 public:
  // Takes the message.
  RGBSlider(BRect frame, const char* label, BMessage* message, uint8 value);
  ~RGBSlider() override;

  void AttachedToWindow() override;
  void DrawBar() override;
  BRect BarFrame() const override;
  // Stores both ends and redraws.
  virtual void SetColors(rgb_color from, rgb_color to);

 private:
  rgb_color fFrom, fTo;
};

class HSVSlider : public SpinSlider {
 public:
  // Takes the message; the value is truncated to a whole number.
  HSVSlider(BRect frame, const char* label, BMessage* message, float value);
  ~HSVSlider() override;

  void AttachedToWindow() override;
  void DrawBar() override;
  BRect BarFrame() const override;
  // Each stores and redraws.
  void SetOffset(float offset);
  void SetColorValue(float value);
  void SetColorSaturation(float saturation);

 private:
  float fValue = 1.0f;
  float fSaturation = 1.0f;
  float fOffset = 0;
};
