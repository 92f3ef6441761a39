// BStatusBar: texts and a proportional bar.
#include <StatusBar.h>

#include <ControlLook.h>

#include <math.h>

namespace {

// Null becomes the empty string, because building a std::string from a null pointer is undefined.
// The constructor, the text setters and Reset pass their arguments through here, which is why null
// clears a text.
std::string text_of(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

BStatusBar::BStatusBar(BRect frame, const char* name, const char* label, const char* trailingLabel)
    : BView(frame, name, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_FRAME_EVENTS),
      fLabel(text_of(label)),
      fTrailingLabel(text_of(trailingLabel)) {
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  SetHighColor(ui_color(B_CONTROL_TEXT_COLOR));
}

BStatusBar::~BStatusBar() = default;

void BStatusBar::AttachedToWindow() {
  // Without a parent, or with a transparent one, there is no colour to take over, so the panel
  // colour set by the constructor stays.
  if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR) {
    SetViewColor(Parent()->ViewColor());
    SetLowColor(Parent()->ViewColor());
  }
  _FitHeight();
}

// Does nothing until attached; AttachedToWindow calls it again then. Height() is one less than the
// number of pixel rows, hence the + 1 and - 1: a line height of 14 and a bar of 16 need 32 rows,
// so a height of 31. It only grows the view, so a thinner bar set later leaves the height alone.
void BStatusBar::_FitHeight() {
  if (Window() == nullptr) return;
  const float needed = interface_kit::LineHeight(this) + 2 + fBarHeight;
  if (Bounds().Height() + 1 < needed) ResizeTo(Bounds().Width(), needed - 1);
}

// The text line takes up space only while one of the four strings is non-empty, so the first text
// moves the bar down and clearing the last moves it back to the top.
BRect BStatusBar::BarFrame() const {
  const BRect bounds = Bounds();
  const bool hasText =
      !(fLabel.empty() && fText.empty() && fTrailingText.empty() && fTrailingLabel.empty());
  const float top = hasText ? bounds.top + interface_kit::LineHeight(this) + 2 : bounds.top;
  float bottom = top + fBarHeight - 1;
  // In a very short view this can put the bottom above the top; Draw tests for that with IsValid.
  if (bottom > bounds.bottom) bottom = bounds.bottom;
  return BRect(bounds.left, top, bounds.right, bottom);
}

void BStatusBar::Draw(BRect) {
  const BRect bounds = Bounds();
  font_height height;
  GetFontHeight(&height);
  const float baseline = bounds.top + ceilf(height.ascent);
  // The parts are joined without a separator, so callers supply their own spaces. The right side
  // runs the other way round, text before label: "3" and " of 10" give "3 of 10".
  const std::string left = fLabel + fText;
  const drawing_mode mode = DrawingMode();
  SetDrawingMode(B_OP_OVER);
  if (!left.empty()) DrawString(left.c_str(), BPoint(bounds.left, baseline));
  const std::string right = fTrailingText + fTrailingLabel;
  if (!right.empty()) {
    const float width = ceilf(StringWidth(right.c_str(), (int32)right.size()));
    DrawString(right.c_str(), BPoint(bounds.right + 1 - width, baseline));
  }
  SetDrawingMode(mode);
  const BRect bar = BarFrame();
  if (!bar.IsValid()) return;
  interface_kit::DrawWell(this, bar, make_color(255, 255, 255));
  const BRect inside = bar.InsetByCopy(1, 1);
  // The test of fMax also guards the division below, since SetMaxValue accepts 0.
  if (!inside.IsValid() || fMax <= 0 || fValue <= 0) return;
  // Whole pixels only: an inside 198 pixels wide at 50 of 100 fills 99, from left to left + 98.
  const float filled = floorf((inside.Width() + 1) * (fValue / fMax));
  if (filled < 1) return;
  // The fill leaves the high colour as it was: it is the colour of the texts.
  const rgb_color text = HighColor();
  SetHighColor(fBarColor);
  FillRect(BRect(inside.left, inside.top, inside.left + filled - 1, inside.bottom));
  SetHighColor(text);
}

void BStatusBar::FrameResized(float, float) { Invalidate(); }

void BStatusBar::SetBarColor(rgb_color color) {
  fBarColor = color;
  Invalidate();
}

rgb_color BStatusBar::BarColor() const { return fBarColor; }

void BStatusBar::SetBarHeight(float height) {
  fBarHeight = height < 1 ? 1 : roundf(height);
  _FitHeight();
  Invalidate();
}

float BStatusBar::BarHeight() const { return fBarHeight; }

void BStatusBar::SetText(const char* text) {
  fText = text_of(text);
  Invalidate();
}

const char* BStatusBar::Text() const { return fText.c_str(); }

void BStatusBar::SetTrailingText(const char* text) {
  fTrailingText = text_of(text);
  Invalidate();
}

const char* BStatusBar::TrailingText() const { return fTrailingText.c_str(); }

// Lowering the maximum pulls the value down with it; raising it again does not bring the old value
// back.
void BStatusBar::SetMaxValue(float max) {
  fMax = max > 0 ? max : 0;
  if (fValue > fMax) fValue = fMax;
  Invalidate();
}

float BStatusBar::MaxValue() const { return fMax; }

float BStatusBar::CurrentValue() const { return fValue; }

const char* BStatusBar::Label() const { return fLabel.c_str(); }

const char* BStatusBar::TrailingLabel() const { return fTrailingLabel.c_str(); }

void BStatusBar::SetTo(float value, const char* text, const char* trailingText) {
  fValue = value < 0 ? 0 : value > fMax ? fMax : value;
  fText = text_of(text);
  fTrailingText = text_of(trailingText);
  Invalidate();
}

// SetTo clamps the sum, so any excess is lost: at 90 of 100, adding 20 gives 100, and taking 20
// off then gives 80.
void BStatusBar::Update(float delta, const char* text, const char* trailingText) {
  SetTo(fValue + delta, text, trailingText);
}

void BStatusBar::Reset(const char* label, const char* trailingLabel) {
  fLabel = text_of(label);
  fTrailingLabel = text_of(trailingLabel);
  fText.clear();
  fTrailingText.clear();
  fValue = 0;
  fMax = 100;
  Invalidate();
}
