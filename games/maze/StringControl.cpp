// The glowing string control and the music bar.
#include "StringControl.h"

#include <OS.h>
#include <Window.h>

namespace {
// Paints a label whose colour shows its state, and turns presses on a status bar into seek
// positions. The view's high colour carries that state: focus changes, pointer crossings and the
// colour setters write it and invalidate, so Draw only paints the text in whatever colour is
// current. The bar hands the pointer's position to PercentInStrip and passes an accepted result to
// its callback.
const rgb_color kDefaultText = {0, 0, 0, 255};
const rgb_color kDefaultGlow = {0, 100, 255, 255};
}  // namespace

StringControl::StringControl(BRect frame, const char* name, const char* label, BMessage* message,
                             const rgb_color* textColor, const rgb_color* glowColor,
                             const BFont* font, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags),
      fFont(font != nullptr ? *font : *be_plain_font),
      fTextX(1),
      fTextY(0),
      fTextColor(textColor != nullptr ? *textColor : kDefaultText),
      fGlowColor(glowColor != nullptr ? *glowColor : kDefaultGlow),
      fEnabled(true),
      fGlowing(false),
      fFocused(false) {
  // The view draws with its own font while the measuring methods use fFont, so the two have to
  // match.
  SetFont(&fFont, B_FONT_ALL);
  SetHighColor(fTextColor);
  font_height height;
  fFont.GetHeight(&height);
  // This is a baseline, not a top edge: a frame 20 high and a descent of 4 give 20 - 5 = 15.
  fTextY = frame.Height() - (height.descent + 1);
}

void StringControl::Draw(BRect) {
  DrawString(Label() != nullptr ? Label() : "", BPoint(fTextX, fTextY));
}

void StringControl::MakeFocus(bool focus) {
  BControl::MakeFocus(focus);
  if (focus == fFocused) return;
  fFocused = focus;
  SetHighColor(focus ? fGlowColor : fTextColor);
  Invalidate();
}

void StringControl::MouseDown(BPoint) { Invoke(); }

void StringControl::MouseMoved(BPoint, uint32 transit, const BMessage* dragMessage) {
  // Only crossings of the edge matter, and a drag passing over must not light the label.
  if (dragMessage != nullptr || transit == B_INSIDE_VIEW || !fEnabled) return;
  if (transit == B_ENTERED_VIEW) {
    fGlowing = true;
    SetHighColor(fGlowColor);
    Invalidate();
  } else if (transit == B_EXITED_VIEW && !fFocused) {
    fGlowing = false;
    SetHighColor(fTextColor);
    Invalidate();
  }
}

// The 2 extra pixels leave one on each side of the text, matching the offsets of 1 in
// ResizeToPreferred. Either pointer may be null.
void StringControl::GetPreferredSize(float* width, float* height) {
  font_height metrics;
  fFont.GetHeight(&metrics);
  if (width != nullptr) *width = fFont.StringWidth(Label() != nullptr ? Label() : "") + 2;
  if (height != nullptr) *height = metrics.ascent + metrics.descent + 2;
}

void StringControl::ResizeToPreferred() {
  float width, height;
  GetPreferredSize(&width, &height);
  ResizeTo(width, height);
  font_height metrics;
  fFont.GetHeight(&metrics);
  fTextX = 1;
  fTextY = metrics.ascent + 1;
  Invalidate();
}

void StringControl::SetEnabled(bool enabled) {
  BControl::SetEnabled(enabled);
  // fEnabled still holds the old state here, so it may be updated only after this test.
  if (!fEnabled && enabled) SetHighColor(fTextColor);
  fEnabled = enabled;
  Invalidate();
}

void StringControl::SetTextColor(rgb_color color) {
  fTextColor = color;
  if (!fGlowing) {
    SetHighColor(fTextColor);
    Invalidate();
  }
}

void StringControl::SetTextColor(uint8 r, uint8 g, uint8 b, uint8 a) {
  SetTextColor(rgb_color{r, g, b, a});
}

void StringControl::SetGlowColor(rgb_color color) {
  fGlowColor = color;
  if (fGlowing) {
    SetHighColor(fGlowColor);
    Invalidate();
  }
}

void StringControl::SetGlowColor(uint8 r, uint8 g, uint8 b, uint8 a) {
  SetGlowColor(rgb_color{r, g, b, a});
}

// With bounds from 0 to 200, x = 50 gives 25, while -10 and 250 clamp to 0 and 100. On false
// *percent stays unwritten.
bool PercentInStrip(BRect bounds, float barHeight, BPoint where, float* percent) {
  if (where.y < bounds.bottom - barHeight || where.y > bounds.bottom) return false;
  float x = where.x - bounds.left;
  if (x < 0) x = 0;
  if (x > bounds.Width()) x = bounds.Width();
  *percent = bounds.Width() > 0 ? x * 100 / bounds.Width() : 0;
  return true;
}

MusicBar::MusicBar(BRect frame, const char* name, const char* label, const char* trailingLabel,
                   std::function<void(float)> seek)
    : BStatusBar(frame, name, label, trailingLabel), fSeek(std::move(seek)) {}

void MusicBar::MouseDown(BPoint where) {
  uint32 buttons = B_PRIMARY_MOUSE_BUTTON;
  GetMouse(&where, &buttons);
  // Polls every 10 ms until the release, holding up the window's thread meanwhile.
  while (buttons & B_PRIMARY_MOUSE_BUTTON) {
    float percent;
    if (PercentInStrip(Bounds(), BarHeight(), where, &percent) && fSeek) fSeek(percent);
    snooze(10000);
    GetMouse(&where, &buttons);
  }
}
