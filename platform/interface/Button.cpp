// BButton: press, track, release and invoke; default-button marking.
#include <Button.h>

#include <ControlLook.h>
#include <Window.h>

#include <math.h>

using namespace interface_kit;

// Turns a press and release, or a key, into Invoke(). MouseDown() starts tracking, MouseMoved()
// keeps Value() at 1 just while the pointer is inside, and MouseUp() ends both. The window holds
// which button is the default; fDefaultWanted remembers the wish until there is a window to tell.
BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {}

BButton::~BButton() = default;

void BButton::Draw(BRect) {
  BRect frame = Bounds();
  if (IsDefault()) {
    SetHighColor(0, 0, 0);
    StrokeRect(frame);
    // Makes room for the default frame, so the bevel shrinks and the button's bounds stay the
    // same.
    frame.InsetBy(1, 1);
  }
  DrawBevel(this, frame, Value() != 0);
  if (IsFocus()) DrawFocusMark(this, frame.InsetByCopy(2, 2));
  const char* label = Label();
  if (label == nullptr) return;
  const float width = StringWidth(label);
  const float x = floorf(frame.left + (frame.Width() + 1 - width) / 2);
  DrawLabel(this, label, BPoint(x, CenteredBaseline(this, frame)), IsEnabled());
}

void BButton::MouseDown(BPoint where) {
  if (!IsEnabled()) return;
  if (Flags() & B_NAVIGABLE) MakeFocus(true);
  fTracking = true;
  SetValue(Bounds().Contains(where) ? 1 : 0);
  SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*) {
  if (fTracking) SetValue(Bounds().Contains(where) ? 1 : 0);
}

void BButton::MouseUp(BPoint where) {
  if (!fTracking) return;
  fTracking = false;
  // Raised again before Invoke(), so Value() is already 0 when the message goes out.
  SetValue(0);
  if (Bounds().Contains(where)) Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes) {
  if (numBytes == 1 && (bytes[0] == B_ENTER || bytes[0] == B_SPACE)) {
    // A disabled button swallows the key and does not hand it to BControl.
    if (IsEnabled()) Invoke();
    return;
  }
  BControl::KeyDown(bytes, numBytes);
}

void BButton::AttachedToWindow() {
  BControl::AttachedToWindow();
  if (fDefaultWanted) MakeDefault(true);
}

void BButton::DetachedFromWindow() {
  // fDefaultWanted is left set, so a button attached again becomes the default again.
  if (IsDefault()) Window()->SetDefaultButton(nullptr);
}

void BButton::MakeDefault(bool isDefault) {
  BWindow* window = Window();
  fDefaultWanted = isDefault;
  if (window == nullptr || isDefault == IsDefault()) return;
  // Read before it is replaced: the old default must redraw to lose its frame.
  BButton* previous = window->DefaultButton();
  window->SetDefaultButton(isDefault ? this : nullptr);
  if (previous != nullptr && previous != this) previous->Invalidate();
  Invalidate();
}

bool BButton::IsDefault() const { return Window() != nullptr && Window()->DefaultButton() == this; }

void BButton::GetPreferredSize(float* width, float* height) {
  const float textWidth = Label() != nullptr ? StringWidth(Label()) : 0;
  // Text 60.2 wide gives 61 + 20 = 81; text 40 wide gets the minimum, 75.
  if (width != nullptr) *width = ceilf(textWidth) + 20 > 75 ? ceilf(textWidth) + 20 : 75;
  if (height != nullptr) *height = LineHeight(this) + 10;
}
