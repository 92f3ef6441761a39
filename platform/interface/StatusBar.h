// BStatusBar: a progress bar with a line of text above it: the label and
// the text at the left, the trailing text and the trailing label at the
// right; the bar below is filled in proportion CurrentValue() / MaxValue().
//
// Values are kept within 0 .. MaxValue (default 100). Update(delta, text,
// trailing) adds delta and replaces both texts (null clears them, as the
// setters do); Reset(label, trailing) sets the value to 0 and the maximum to
// 100, clears both texts and sets the labels. Attached, the view is at
// least as tall as its text line and bar (it grows down when it is not).
// The texts are drawn in the view's high colour, which starts as the
// control text colour (SetHighColor changes it, as on a dark panel).
// All calls need the window locked once the bar
// is attached; each redraws what it changed.
#pragma once

#include <View.h>

#include <string>

class BStatusBar : public BView {
 public:
  BStatusBar(BRect frame, const char* name, const char* label = nullptr,
             const char* trailingLabel = nullptr);
  ~BStatusBar() override;

  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void FrameResized(float width, float height) override;

  void SetBarColor(rgb_color color);
  rgb_color BarColor() const;
  void SetBarHeight(float height);
  float BarHeight() const;

  void SetText(const char* text);
  const char* Text() const;
  void SetTrailingText(const char* text);
  const char* TrailingText() const;
  void SetMaxValue(float max);
  float MaxValue() const;
  float CurrentValue() const;
  const char* Label() const;
  const char* TrailingLabel() const;

  virtual void Update(float delta, const char* text = nullptr, const char* trailingText = nullptr);
  virtual void Reset(const char* label = nullptr, const char* trailingLabel = nullptr);
  void SetTo(float value, const char* text = nullptr, const char* trailingText = nullptr);

  // The bar's rectangle in the view (below the text line).
  BRect BarFrame() const;

 private:
  // Once attached, a bar too short for its text line and bar grows down.
  void _FitHeight();

  std::string fLabel, fTrailingLabel, fText, fTrailingText;
  float fMax = 100;
  float fValue = 0;
  float fBarHeight = 16;
  rgb_color fBarColor = {50, 150, 255, 255};
};
