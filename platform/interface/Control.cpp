// BControl: label, value, enabled state and the invoker of every control.
#include <Control.h>

#include <Message.h>
#include <Window.h>

// fLabel cannot hold null, so fHasLabel tells a null label from an empty one, and Label() returns
// null only for the former.
BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags),
      BInvoker(message, nullptr, nullptr),
      fLabel(label != nullptr ? label : ""),
      fHasLabel(label != nullptr) {
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BControl::~BControl() = default;

void BControl::AttachedToWindow() {
  // Under a transparent parent, or with none, the panel colour from the constructor stays.
  if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR) {
    SetViewColor(Parent()->ViewColor());
    SetLowColor(Parent()->ViewColor());
  }
  // A valid target set before attaching is kept.
  if (!Messenger().IsValid()) SetTarget(Window());
}

// The window calls MakeFocus(false) on the old focus after the new one
// took its place, so the state is not compared with IsFocus() here.
void BControl::MakeFocus(bool focus) {
  BView::MakeFocus(focus);
  Invalidate();
}

void BControl::SetLabel(const char* label) {
  fHasLabel = label != nullptr;
  fLabel = label != nullptr ? label : "";
  Invalidate();
}

const char* BControl::Label() const { return fHasLabel ? fLabel.c_str() : nullptr; }

void BControl::SetValue(int32 value) {
  // Setting the same value again costs no redraw, which matters for callers that set it on every
  // pointer move.
  if (value == fValue) return;
  fValue = value;
  Invalidate();
}

int32 BControl::Value() const { return fValue; }

void BControl::SetEnabled(bool enabled) {
  if (enabled == fEnabled) return;
  fEnabled = enabled;
  // A disabled control gives up the focus. fEnabled is already false here, so a MakeFocus()
  // override sees the new state.
  if (!enabled && IsFocus()) MakeFocus(false);
  Invalidate();
}

bool BControl::IsEnabled() const { return fEnabled; }

void BControl::GetPreferredSize(float* width, float* height) {
  if (width != nullptr) *width = Bounds().Width();
  if (height != nullptr) *height = Bounds().Height();
}

void BControl::ResizeToPreferred() {
  float width = 0, height = 0;
  GetPreferredSize(&width, &height);
  ResizeTo(width, height);
}

status_t BControl::Invoke(BMessage* message) {
  // Null stands for the control's own message; with neither, nothing is sent.
  if (message == nullptr) message = Message();
  if (message == nullptr) return B_BAD_VALUE;
  // Add calls append to a field, so adding to the kept message itself would pile up another
  // "when", "source" and "be:value" with each call.
  BMessage copy(*message);
  copy.AddInt64("when", system_time());
  copy.AddPointer("source", this);
  // The value is read at this moment, so a caller must call SetValue() before Invoke(), as
  // BColorControl::_Pick() does.
  copy.AddInt32("be:value", fValue);
  return BInvoker::Invoke(&copy);
}
