// The spin button and the spin control.
#include "SpinControl.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <TextView.h>
#include <Window.h>

namespace {

// Darkens (tint above 1) or lightens (below 1) a colour; 0 is white.
rgb_color tint(rgb_color c, float amount) {
  // An amount of 1 or more scales the channel by 2 - amount, so 1 leaves it alone and 2 gives
  // black. Below 1 the channel moves towards 255: 216 with 0.59 becomes 216 + 39 * 0.41 = 231.99,
  // stored as 231.
  auto channel = [amount](uint8 v) {
    float out = amount >= 1 ? v * (2 - amount) : v + (255 - v) * (1 - amount);
    // Limited before the cast, because converting an out-of-range float to uint8 is undefined; an
    // amount above 2 makes out negative.
    return uint8(out < 0 ? 0 : (out > 255 ? 255 : out));
  };
  return rgb_color{channel(c.red), channel(c.green), channel(c.blue), c.alpha};
}

// Saturates instead of wrapping. Callers do their sums in int64 first, so stepping up from
// 2147483647 stays at 2147483647.
int32 clampValue(int64 v) {
  return int32(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

}  // namespace

SpinButton::SpinButton(BRect frame, const char* name, BMessage* message, int32 minimum,
                       int32 maximum, int32 value, int32 step, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, nullptr, message, resizingMode, flags),
      fMinimum(minimum),
      fMaximum(maximum),
      fDefault(value),
      fStep(step),
      fPressed(0),
      fLastX(0),
      fLastY(0) {
  // The limits must already be stored here, since SetValue clamps against them.
  SetValue(value);
  // Read back after clamping, so the value restored by Enter and space starts within the limits:
  // 300 with limits 0 to 255 is kept as 255.
  fDefault = Value();
  ResizeToPreferred();
}

SpinButton::~SpinButton() = default;

void SpinButton::GetPreferredSize(float* width, float* height) {
  if (width != nullptr) *width = 14;
  if (height != nullptr) *height = 17;
}

// The upper limit is applied last, so it wins if the limits are crossed.
void SpinButton::SetValue(int32 value) {
  if (value < fMinimum) value = fMinimum;
  if (value > fMaximum) value = fMaximum;
  BControl::SetValue(value);
}

void SpinButton::SetLimitValues(int32 minimum, int32 maximum) {
  fMinimum = minimum;
  fMaximum = maximum;
}

void SpinButton::GetLimitValues(int32* minimum, int32* maximum) const {
  if (minimum != nullptr) *minimum = fMinimum;
  if (maximum != nullptr) *maximum = fMaximum;
}

// The halves are split inside a one-pixel border. Bounds of 0-14 by 0-17 give 1-13 by 1-16 and a
// mid of 8.5, so the upper half ends at 7.5 and the lower starts at 8.5. Any part other than 1 or
// 2 gives the whole inset area.
BRect SpinButton::ButtonFrame(int32 part) const {
  BRect b = Bounds().InsetByCopy(1, 1);
  float mid = b.top + (b.bottom - b.top) * 0.5f;
  if (part == 1) return BRect(b.left, b.top, b.right, mid - 1);
  if (part == 2) return BRect(b.left, mid, b.right, b.bottom);
  return b;
}

// Returns the half under the point, edges included, or 0 on the border and in the gap between the
// halves, such as y = 8 at the preferred size.
int32 SpinButton::ButtonAt(BPoint where) const {
  for (int32 part = 1; part <= 2; part++) {
    BRect f = ButtonFrame(part);
    if (where.x >= f.left && where.x <= f.right && where.y >= f.top && where.y <= f.bottom)
      return part;
  }
  return 0;
}

void SpinButton::UpdateValue(int32 value) {
  if (value != Value()) {
    // Set before Invoke, because the receiver reads the new number back through Value().
    SetValue(value);
    Invoke();
  }
  // Done even when the value stays the same, so a press or release is still shown. While dragging
  // (3) neither half is drawn pressed, so nothing is redrawn here.
  if (fPressed == 1 || fPressed == 2) Invalidate(ButtonFrame(fPressed));
}

void SpinButton::MouseDown(BPoint where) {
  if (IsEnabled()) {
    // Set before UpdateValue, which uses it to choose the half to redraw.
    fPressed = ButtonAt(where);
    if (fPressed != 0) {
      // The view is tiny; without the event mask, a drag would stop being reported once the
      // pointer left it.
      SetEventMask(B_POINTER_EVENTS, B_SUSPEND_VIEW_FOCUS | B_NO_POINTER_HISTORY);
      // A press steps by 1; dragging, the wheel and the page keys step by fStep.
      UpdateValue(clampValue(int64(Value()) + (fPressed == 1 ? 1 : -1)));
    }
    fLastX = where.x;
    fLastY = where.y;
  }
  BControl::MouseDown(where);
}

void SpinButton::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
  if (fPressed != 0) {
    int32 d = int32(where.y - fLastY);
    // The pointer has to travel at least 5 whole pixels for a step. The reference point then moves
    // along, so three successive moves of 5 pixels make three steps.
    if (d < -4 || d > 4) {
      // Upward movement (negative d) raises the value. The sum is made in 64 bits, so it cannot
      // overflow before clampValue.
      UpdateValue(clampValue(int64(Value()) + (d < 0 ? fStep : -int64(fStep))));
      // Changed only after UpdateValue, which still sees the pressed half and invalidates it; that
      // half is then drawn released while the drag goes on.
      fPressed = 3;
      fLastX = where.x;
      fLastY = where.y;
    }
  }
  BControl::MouseMoved(where, transit, dragMessage);
}

void SpinButton::MouseUp(BPoint where) {
  if (IsEnabled() && fPressed != 0) {
    // Passing the current value never invokes; it only invalidates a half that is still pressed.
    UpdateValue(Value());
    fPressed = 0;
    Invalidate();
  }
  BControl::MouseUp(where);
}

void SpinButton::KeyDown(const char* bytes, int32 numBytes) {
  if (numBytes != 1) {
    BControl::KeyDown(bytes, numBytes);
    return;
  }
  // Widened so that adding or subtracting a step near the int32 limits cannot overflow.
  int64 value = Value();
  switch (bytes[0]) {
    case B_UP_ARROW:
      UpdateValue(clampValue(value + 1));
      // The arrows are also handed to BControl after stepping, unlike the page, Home and End keys,
      // which end here.
      BControl::KeyDown(bytes, numBytes);
      break;
    case B_DOWN_ARROW:
      UpdateValue(clampValue(value - 1));
      BControl::KeyDown(bytes, numBytes);
      break;
    case B_PAGE_UP:
      UpdateValue(clampValue(value + fStep));
      break;
    case B_PAGE_DOWN:
      UpdateValue(clampValue(value - fStep));
      break;
    case B_HOME:
      // Home goes to the maximum and End to the minimum, in keeping with up meaning more.
      UpdateValue(fMaximum);
      break;
    case B_END:
      UpdateValue(fMinimum);
      break;
    case B_ENTER:
    case B_SPACE:
      // Enter and space restore the starting value, and BControl's own handling of these keys is
      // bypassed.
      UpdateValue(fDefault);
      break;
    default:
      BControl::KeyDown(bytes, numBytes);
      break;
  }
}

void SpinButton::MessageReceived(BMessage* message) {
  if (message->what == B_MOUSE_WHEEL_CHANGED) {
    float dy = 0;
    message->FindFloat("be:wheel_delta_y", &dy);
    // Only the sign of the delta counts: -1 and -3 both raise the value by one fStep.
    UpdateValue(clampValue(int64(Value()) + (dy < 0 ? fStep : -int64(fStep))));
    return;
  }
  BControl::MessageReceived(message);
}

void SpinButton::Draw(BRect) {
  // With focus, the navigation-coloured rectangle takes the place of the sunken outer frame.
  if (IsFocus()) {
    SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
    StrokeRect(Bounds());
  } else {
    DrawButton(Bounds(), 0);
  }
  DrawButton(ButtonFrame(1), 1);
  DrawButton(ButtonFrame(2), 2);
}

void SpinButton::DrawButton(BRect r, int32 part) {
  rgb_color base = ViewColor();
  bool pressed = part != 0 && part == fPressed;
  // light colours the left and top edges, dark the right and bottom ones. A released half has
  // white above and a darker shade below, so it looks raised; pressing turns this round.
  float light = part == 0 ? 1.295f : (pressed ? 1.147f : 0.0f);
  float dark = part == 0 ? (IsEnabled() ? 1.555f : 1.407f) : (pressed ? 0.385f : 1.147f);
  SetHighColor(tint(base, light));
  StrokeLine(BPoint(r.left, r.bottom), BPoint(r.left, r.top));
  StrokeLine(BPoint(r.left, r.top), BPoint(r.right, r.top));
  SetHighColor(tint(base, dark));
  StrokeLine(BPoint(r.right, r.top), BPoint(r.right, r.bottom));
  StrokeLine(BPoint(r.right, r.bottom), BPoint(r.left, r.bottom));
  if (part == 0) return;
  r.InsetBy(1, 1);
  SetHighColor(tint(base, 0.59f));
  FillRect(r);
  SetHighColor(tint(base, IsEnabled() ? 1.555f : 1.407f));
  // The arrow is three lines of length 4, 2 and 0, each starting one pixel further right. At the
  // preferred size the upper one starts at x = 5 and runs from y = 5 up to 3, the lower from y =
  // 11 down to 13. Pressing shifts it down by one.
  float x = (r.left + r.right) / 2 - 2;
  float y = (r.top + r.bottom) / 2 - 0.25f + (part == 1 ? 1 : -1) + (pressed ? 1 : 0);
  float direction = part == 1 ? -1 : 1;
  for (int32 i = 0; i < 3; i++) {
    float length = float(4 - 2 * i);
    StrokeLine(BPoint(x + i, y + direction * i), BPoint(x + i + length, y + direction * i));
  }
}

SpinControl::SpinControl(BRect frame, const char* name, const char* label, BMessage* message,
                         int32 minimum, int32 maximum, int32 value, int32 step, uint32 resizingMode,
                         uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags), fScale(1) {
  BRect inside = Bounds();
  fTextControl =
      new BTextControl(inside, "TextControl", label, "", new BMessage(SPIN_TEXT_CHANGED),
                       B_FOLLOW_LEFT | B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
  fSpinButton = new SpinButton(inside, "SpinButton", new BMessage(SPIN_BUTTON_CHANGED), minimum,
                               maximum, value, step, B_FOLLOW_RIGHT | B_FOLLOW_TOP,
                               B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE);
  // From here the view tree owns both children and deletes them with this view, which is why the
  // destructor has nothing to do.
  AddChild(fTextControl);
  AddChild(fSpinButton);
  BTextView* text = fTextControl->TextView();
  text->SetMaxBytes(10);
  // Printable characters other than a sign and digits are refused.
  for (uint32 c = B_SPACE; c < 256; c++) text->DisallowChar(c);
  for (const char* c = "+-0123456789"; *c != '\0'; c++) text->AllowChar(uint32(*c));
  // Takes the value as the button clamped it, and writes the first text.
  SetValue(fSpinButton->Value());
  // Lays out the children at once for a valid frame; an empty BRect leaves that to a later
  // FrameResized.
  if (frame.right >= frame.left && frame.bottom >= frame.top)
    FrameResized(frame.Width(), frame.Height());
}

SpinControl::~SpinControl() = default;

void SpinControl::SetValue(int32 value) {
  // The button goes first because it holds the limits; the text and BControl then take its clamped
  // result. Asking for 300 with a maximum of 255 puts 255 in all three.
  fSpinButton->SetValue(value);
  int32 now = fSpinButton->Value();
  char text[64];
  // With a scale of 100, the value 150 is shown as 1.5 and 200 as 2, since %g drops trailing
  // zeros.
  if (fScale == 1)
    snprintf(text, sizeof(text), "%d", int(now));
  else
    snprintf(text, sizeof(text), "%g", double(now / fScale));
  fTextControl->SetText(text);
  BControl::SetValue(now);
}

void SpinControl::MessageReceived(BMessage* message) {
  switch (message->what) {
    case SPIN_BUTTON_CHANGED:
      // The button has already changed itself; this brings the text and this control's value into
      // line before the control's own message goes out.
      SetValue(fSpinButton->Value());
      Invoke();
      return;
    case SPIN_TEXT_CHANGED: {
      float number;
      // Text that is not a number (empty, a sign alone) puts the value back.
      if (sscanf(fTextControl->Text(), "%f", &number) != 1 || !std::isfinite(number)) {
        // Rewrites the text from the last value, without invoking.
        SetValue(Value());
        return;
      }
      double scaled = fScale != 1 ? double(number) * fScale : double(number);
      // The limits of 4e9 keep the conversion to int64 defined while still lying outside int32, so
      // clampValue saturates. Fractions are cut towards zero: 1.239 typed at a scale of 100 gives
      // 123.
      SetValue(clampValue(int64(std::trunc(std::fmax(std::fmin(scaled, 4e9), -4e9)))));
      Invoke();
      return;
    }
    case B_MOUSE_WHEEL_CHANGED:
      // The button steps and invokes, which comes back here as SPIN_BUTTON_CHANGED and updates the
      // text.
      fSpinButton->MessageReceived(message);
      return;
    default:
      BControl::MessageReceived(message);
  }
}

// The scale must not be zero, as SetValue divides by it. The text is not rewritten here; it takes
// the new scale at the next SetValue.
void SpinControl::SetScale(float scale) {
  fScale = scale;
  if (scale == 1)
    fTextControl->TextView()->DisallowChar('.');
  else
    fTextControl->TextView()->AllowChar('.');
  Invalidate();
}

void SpinControl::GetPreferredSize(float* width, float* height) {
  float textWidth = 0, textHeight = 0, buttonWidth = 0, buttonHeight = 0;
  fTextControl->GetPreferredSize(&textWidth, &textHeight);
  fSpinButton->GetPreferredSize(&buttonWidth, &buttonHeight);
  if (width != nullptr) *width = textWidth + buttonWidth;
  if (height != nullptr) *height = textHeight > buttonHeight ? textHeight : buttonHeight;
}

void SpinControl::FrameResized(float width, float height) {
  float buttonWidth = 0;
  fSpinButton->GetPreferredSize(&buttonWidth, nullptr);
  fTextControl->MoveTo(0, 0);
  // Leaves one pixel before the button: at a width of 100 the text control spans 0-85 and the
  // button 86-100.
  fTextControl->ResizeTo(width - buttonWidth - 1, height);
  fSpinButton->MoveTo(width - buttonWidth, 0);
  fSpinButton->ResizeTo(buttonWidth, height - 1);
  BTextView* text = fTextControl->TextView();
  text->ScrollTo(0, 0);
  // The inner text view gets what remains after the label's divider and the margins.
  text->ResizeTo(width - buttonWidth - fTextControl->Divider() - 10, height - 6);
  BControl::FrameResized(width, height);
}

void SpinControl::SetEnabled(bool enabled) {
  fTextControl->SetEnabled(enabled);
  fSpinButton->SetEnabled(enabled);
  BControl::SetEnabled(enabled);
}

void SpinControl::AttachedToWindow() {
  BControl::AttachedToWindow();
  SetValue(Value());
  // The children report to this control, not to the window. This waits until now because a target
  // handler must belong to a looper.
  fTextControl->SetTarget(this);
  fSpinButton->SetTarget(this);
}

void SpinControl::SetLabel(const char* label) {
  // The text control draws the label; BControl keeps its own copy so that Label() agrees.
  fTextControl->SetLabel(label);
  BControl::SetLabel(label);
}

void SpinControl::SetDivider(float divider) { fTextControl->SetDivider(divider); }
float SpinControl::Divider() const { return fTextControl->Divider(); }

void SpinControl::SetLimitValues(int32 minimum, int32 maximum) {
  // The limits are held by the button alone, so there is no second copy to keep in step.
  fSpinButton->SetLimitValues(minimum, maximum);
}

void SpinControl::GetLimitValues(int32* minimum, int32* maximum) const {
  fSpinButton->GetLimitValues(minimum, maximum);
}
