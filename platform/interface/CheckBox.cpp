// BCheckBox and BRadioButton: two-state controls with a mark and a label.
#include <CheckBox.h>
#include <RadioButton.h>

#include <ControlLook.h>

#include <math.h>

using namespace interface_kit;

namespace {

// Draws and operates the two mark controls, which share the helpers for the mark's place, label,
// focus and size. A press accepted by begin_press() sets fTracking, and a release inside the view
// then changes the value and invokes; Space does the same at once. They differ in the change: a
// check box toggles, while a radio button turns on and its SetValue() turns its siblings off.
const float kMarkSize = 12;  // the box or circle, pixels across

// The mark's square, centred on the first line at the left.
BRect mark_frame(const BView* view) {
  const BRect bounds = view->Bounds();
  // In a view 18 pixels high, (18 - 12) / 2 = 3, so the mark covers rows 3 to 14.
  const float top = floorf(bounds.top + (bounds.Height() + 1 - kMarkSize) / 2);
  return BRect(bounds.left + 1, top, bounds.left + kMarkSize, top + kMarkSize - 1);
}

void draw_label_and_focus(BControl* control, BRect mark) {
  const char* label = control->Label();
  const BRect bounds = control->Bounds();
  const float x = mark.right + 6;
  if (label != nullptr)
    DrawLabel(control, label, BPoint(x, CenteredBaseline(control, bounds)), control->IsEnabled());
  if (control->IsFocus()) {
    // Without a label the width is 0 and the focus mark shrinks to a narrow strip beside the mark.
    const float width = label != nullptr ? ceilf(control->StringWidth(label)) : 0;
    DrawFocusMark(control, BRect(x - 2, bounds.top, x + width + 1, bounds.bottom));
  }
}

void preferred_size(BControl* control, float* width, float* height) {
  const float textWidth = control->Label() != nullptr ? control->StringWidth(control->Label()) : 0;
  // The 10 covers the space before the label and the focus mark's overhang after it: text 60.4
  // wide gives 12 + 10 + 61 = 83.
  if (width != nullptr) *width = kMarkSize + 10 + ceilf(textWidth);
  const float line = LineHeight(control) + 4;
  if (height != nullptr) *height = line > kMarkSize + 2 ? line : kMarkSize + 2;
}

// A press on a mark control: when it is enabled, it takes the focus (if
// navigable) and follows the pointer until the release; false when not.
bool begin_press(BControl* control) {
  if (!control->IsEnabled()) return false;
  if (control->Flags() & B_NAVIGABLE) control->MakeFocus(true);
  // Asks for pointer events outside the view too, so that a release there still reaches MouseUp()
  // and ends the tracking.
  control->SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
  return true;
}

}  // namespace

// ---- BCheckBox ----

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
                     uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {}

BCheckBox::~BCheckBox() = default;

void BCheckBox::Draw(BRect) {
  const BRect mark = mark_frame(this);
  DrawWell(this, mark, IsEnabled() ? make_color(255, 255, 255) : make_color(230, 230, 230));
  if (Value() != B_CONTROL_OFF) {
    const BRect inner = mark.InsetByCopy(3, 3);
    SetHighColor(IsEnabled() ? make_color(0, 0, 0) : make_color(140, 140, 140));
    StrokeLine(inner.LeftTop(), inner.RightBottom());
    StrokeLine(inner.LeftBottom(), inner.RightTop());
  }
  draw_label_and_focus(this, mark);
}

void BCheckBox::MouseDown(BPoint) {
  if (begin_press(this)) fTracking = true;
}

void BCheckBox::MouseUp(BPoint where) {
  // A press on a disabled control never set fTracking, so its release does nothing.
  if (!fTracking) return;
  fTracking = false;
  // Tested after tracking has ended: sliding off before the release cancels the click and leaves
  // nothing pending.
  if (!Bounds().Contains(where)) return;
  // Changed before Invoke(), so code that reads Value() from there on sees the new state.
  SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
  Invoke();
}

void BCheckBox::KeyDown(const char* bytes, int32 numBytes) {
  if (numBytes == 1 && bytes[0] == B_SPACE) {
    // Space stops here on a disabled box; other keys go on to BControl.
    if (!IsEnabled()) return;
    SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
    Invoke();
    return;
  }
  BControl::KeyDown(bytes, numBytes);
}

void BCheckBox::GetPreferredSize(float* width, float* height) {
  preferred_size(this, width, height);
}

// ---- BRadioButton ----

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
                           uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {}

BRadioButton::~BRadioButton() = default;

void BRadioButton::Draw(BRect) {
  const BRect mark = mark_frame(this);
  SetHighColor(IsEnabled() ? make_color(255, 255, 255) : make_color(230, 230, 230));
  FillEllipse(mark);
  SetHighColor(120, 120, 120);
  StrokeEllipse(mark);
  if (Value() != B_CONTROL_OFF) {
    SetHighColor(IsEnabled() ? make_color(0, 0, 0) : make_color(140, 140, 140));
    FillEllipse(mark.InsetByCopy(3, 3));
  }
  draw_label_and_focus(this, mark);
}

void BRadioButton::MouseDown(BPoint) {
  if (begin_press(this)) fTracking = true;
}

void BRadioButton::MouseUp(BPoint where) {
  if (!fTracking) return;
  fTracking = false;
  if (!Bounds().Contains(where)) return;
  // Sets rather than toggles: a click on a button that is already on leaves it on and still
  // invokes.
  SetValue(B_CONTROL_ON);
  Invoke();
}

void BRadioButton::KeyDown(const char* bytes, int32 numBytes) {
  if (numBytes == 1 && bytes[0] == B_SPACE) {
    if (!IsEnabled()) return;
    SetValue(B_CONTROL_ON);
    Invoke();
    return;
  }
  BControl::KeyDown(bytes, numBytes);
}

// Keeps at most one button on among the direct children of one parent, so separate groups need
// separate parents. Setting a button off leaves the others alone, which means a group can have
// none on.
void BRadioButton::SetValue(int32 value) {
  if (value != B_CONTROL_OFF) value = B_CONTROL_ON;
  if (value == B_CONTROL_ON && Parent() != nullptr) {
    for (int32 i = 0; i < Parent()->CountChildren(); i++) {
      // Null for children of other kinds, which are passed over.
      BRadioButton* other = dynamic_cast<BRadioButton*>(Parent()->ChildAt(i));
      // Calls the base version directly, as turning a sibling off needs no further walk through
      // the group.
      if (other != nullptr && other != this) other->BControl::SetValue(B_CONTROL_OFF);
    }
  }
  BControl::SetValue(value);
}

void BRadioButton::GetPreferredSize(float* width, float* height) {
  preferred_size(this, width, height);
}
