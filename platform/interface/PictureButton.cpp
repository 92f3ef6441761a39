// BPictureButton: the pictures, pressing and releasing, one or two states.
#include <PictureButton.h>

#include <ControlLook.h>
#include <Window.h>

namespace {

// Runs a button whose whole look is a set of pictures, copied here so that the caller keeps its
// own. Mouse events drive fTracking and fPressed, from which, with the value, ShownPicture picks
// what Draw paints. A release inside the bounds, Enter or Space ends in _Click, which updates the
// value and invokes.
std::unique_ptr<BPicture> copy_of(const BPicture* picture) {
  return picture != nullptr ? std::make_unique<BPicture>(*picture) : nullptr;
}

}  // namespace

BPictureButton::BPictureButton(BRect frame, const char* name, BPicture* off, BPicture* on,
                               BMessage* message, uint32 behavior, uint32 resizingMode,
                               uint32 flags)
    : BControl(frame, name, nullptr, message, resizingMode, flags),
      fEnabledOff(copy_of(off)),
      fEnabledOn(copy_of(on)),
      fBehavior(behavior) {}

BPictureButton::~BPictureButton() = default;

const BPicture* BPictureButton::ShownPicture() const {
  // A pressed two-state button previews the result of a release: value 1 while pressed gives off,
  // value 0 gives on.
  const bool on = fBehavior == B_TWO_STATE_BUTTON ? (Value() != 0) != fPressed : fPressed;
  if (!IsEnabled()) {
    const BPicture* disabled = on ? fDisabledOn.get() : fDisabledOff.get();
    // A missing disabled picture falls back to the enabled one for the same state.
    if (disabled != nullptr) return disabled;
  }
  return on ? fEnabledOn.get() : fEnabledOff.get();
}

void BPictureButton::Draw(BRect) {
  DrawPicture(ShownPicture(), BPoint(0, 0));
  if (IsFocus()) interface_kit::DrawFocusMark(this, Bounds());
}

void BPictureButton::MouseDown(BPoint where) {
  if (!IsEnabled()) return;
  if (Flags() & B_NAVIGABLE) MakeFocus(true);
  fTracking = true;
  fPressed = Bounds().Contains(where);
  Invalidate();
  // Keeps pointer events coming outside the view, so MouseUp can end the tracking there.
  SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
}

void BPictureButton::MouseMoved(BPoint where, uint32, const BMessage*) {
  // Redraws only when the pointer crosses the button's edge.
  if (!fTracking || fPressed == Bounds().Contains(where)) return;
  fPressed = !fPressed;
  Invalidate();
}

void BPictureButton::MouseUp(BPoint where) {
  if (!fTracking) return;
  fTracking = false;
  fPressed = false;
  Invalidate();
  if (Bounds().Contains(where)) _Click();
}

void BPictureButton::KeyDown(const char* bytes, int32 numBytes) {
  if (numBytes == 1 && (bytes[0] == B_ENTER || bytes[0] == B_SPACE)) {
    // A disabled button still swallows these keys.
    if (IsEnabled()) _Click();
    return;
  }
  BControl::KeyDown(bytes, numBytes);
}

void BPictureButton::_Click() {
  // The value changes before Invoke, so the receiver finds the new state.
  if (fBehavior == B_TWO_STATE_BUTTON) SetValue(Value() != 0 ? 0 : 1);
  Invoke();
}

void BPictureButton::SetDisabledOff(BPicture* picture) {
  // Frees the previous copy, so pointers obtained from DisabledOff go stale.
  fDisabledOff = copy_of(picture);
  Invalidate();
}

BPicture* BPictureButton::EnabledOff() const { return fEnabledOff.get(); }
BPicture* BPictureButton::DisabledOff() const { return fDisabledOff.get(); }
