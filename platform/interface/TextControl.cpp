// BTextControl: label, well and a one-line field that reports edits and
// commits to its control.
#include <TextControl.h>

#include <ControlLook.h>
#include <Message.h>
#include <TextView.h>
#include <Window.h>

#include <math.h>

#include <algorithm>

using namespace interface_kit;

namespace {

// The field: one line, no Tab; Enter and focus loss commit.
class TextInput : public BTextView {
 public:
  TextInput(BRect frame, BTextControl* owner, uint32 flags)
      : BTextView(frame, "_input_", BRect(0, 0, frame.Width(), frame.Height()),
                  B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | flags),
        navigable((flags & B_NAVIGABLE) != 0),
        fOwner(owner) {
    SetWordWrap(false);
  }

  // Enabled, it is edited and, when made navigable, reached by Tab;
  // disabled, neither, and it gives up the focus.
  void Enable(bool enabled) {
    // Losing the focus commits a pending edit, so this comes before the field is made read-only.
    if (!enabled && IsFocus()) MakeFocus(false);
    MakeEditable(enabled);
    SetFlags(enabled && navigable ? Flags() | B_NAVIGABLE : Flags() & ~B_NAVIGABLE);
  }

  void KeyDown(const char* bytes, int32 numBytes) override {
    if (numBytes == 1 && bytes[0] == B_ENTER) {
      // Enter is never inserted. The text is selected afterwards so that typing replaces it.
      fOwner->_Committed();
      SelectAll();
      return;
    }
    if (numBytes == 1 && bytes[0] == B_TAB) {
      // Skips BTextView, which would insert the Tab, and leaves the key to the basic view
      // handling.
      BView::KeyDown(bytes, numBytes);
      return;
    }
    BTextView::KeyDown(bytes, numBytes);
  }

  void MakeFocus(bool focus) override {
    // The base class goes first so that IsFocus is up to date when the owner redraws its focus
    // mark.
    BTextView::MakeFocus(focus);
    if (!focus) fOwner->_Committed();
    fOwner->Invalidate();
  }

  // True while the control itself sets the text, so that such changes are not reported as edits.
  bool settingText = false;
  const bool navigable;  // as made: Tab reaches it while enabled

 protected:
  void InsertText(const char* text, int32 length, int32 offset,
                  const text_run_array* runs) override {
    // One line: newlines typed or pasted become spaces.
    std::string line(text, (size_t)length);
    // Each replacement is one byte for one byte, so length and the offsets in runs stay valid;
    // "\r\n" becomes two spaces.
    for (char& c : line)
      if (c == '\n' || c == '\r') c = ' ';
    BTextView::InsertText(line.data(), length, offset, runs);
    // Reported after the insertion, so the field already holds the new text.
    if (!settingText) fOwner->_Edited();
  }
  void DeleteText(int32 from, int32 to) override {
    BTextView::DeleteText(from, to);
    if (!settingText) fOwner->_Edited();
  }

 private:
  BTextControl* fOwner;
};

}  // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label,
                           const char* initialText, BMessage* message, uint32 resizingMode,
                           uint32 flags)
    : BControl(frame, name, label, message, resizingMode, (flags & ~B_NAVIGABLE) | B_FRAME_EVENTS),
      fCommitted(initialText != nullptr ? initialText : "") {
  // A label 41.3 pixels wide gives 42 + 6 = 48; without a label the well starts at the left edge.
  fDivider = label != nullptr && label[0] != '\0' ? ceilf(StringWidth(label)) + 6 : 0;
  // The field, not the control, takes part in keyboard navigation.
  TextInput* input = new TextInput(BRect(0, 0, 10, 10), this, flags & B_NAVIGABLE);
  // The size of 10 by 10 is provisional: _LayOutField works on fField, so the pointer must be set
  // before the call.
  fField = input;
  _LayOutField();
  input->settingText = true;
  input->SetText(initialText);
  input->settingText = false;
  AddChild(fField);
}

BTextControl::~BTextControl() { delete fModificationMessage; }

// With a divider of 48 and bounds of 0 to 199 by 0 to 23, the field spans 50 to 197 by 2 to 21. A
// line height of 15 in those 20 rows puts the text at row 2. The max calls keep sizes from going
// negative in a tiny view.
void BTextControl::_LayOutField() {
  const BRect bounds = Bounds();
  const BRect field(fDivider + 2, bounds.top + 2, bounds.right - 2, bounds.bottom - 2);
  fField->MoveTo(field.left, field.top);
  fField->ResizeTo(std::max(0.0f, field.Width()), std::max(0.0f, field.Height()));
  const float line = fField->LineHeight();
  const float top = floorf(std::max(0.0f, (field.Height() + 1 - line) / 2));
  fField->SetTextRect(BRect(1, top, std::max(1.0f, field.Width() - 1), top + line - 1));
}

void BTextControl::AttachedToWindow() {
  BControl::AttachedToWindow();
  static_cast<TextInput*>(fField)->Enable(IsEnabled());
}

void BTextControl::Draw(BRect) {
  const BRect bounds = Bounds();
  const char* label = Label();
  // A divider of 0 leaves no room for the label, so it is not drawn.
  if (label != nullptr && fDivider > 0) {
    const float width = StringWidth(label);
    float x = bounds.left;
    if (fLabelAlign == B_ALIGN_RIGHT) x = fDivider - 4 - width;
    if (fLabelAlign == B_ALIGN_CENTER) x = floorf((fDivider - width) / 2);
    DrawLabel(this, label, BPoint(x, CenteredBaseline(this, bounds)), IsEnabled());
  }
  const BRect well(fDivider, bounds.top, bounds.right, bounds.bottom);
  DrawWell(this, well.InsetByCopy(1, 1),
           IsEnabled() ? make_color(255, 255, 255) : make_color(230, 230, 230));
  if (fField->IsFocus())
    DrawFocusMark(this, well);
  else {
    // Paints the outer ring in the view colour, which removes a focus mark left from before.
    SetHighColor(ViewColor());
    StrokeRect(well);
  }
}

void BTextControl::MouseDown(BPoint) {
  if (IsEnabled()) fField->MakeFocus(true);
}

// The control passes focus on to its field, so taking it away here also commits a pending edit.
void BTextControl::MakeFocus(bool focus) { fField->MakeFocus(focus); }

void BTextControl::SetEnabled(bool enabled) {
  BControl::SetEnabled(enabled);
  static_cast<TextInput*>(fField)->Enable(enabled);
  fField->SetViewColor(enabled ? make_color(255, 255, 255) : make_color(230, 230, 230));
  fField->Invalidate();
}

void BTextControl::FrameResized(float, float) {
  _LayOutField();
  Invalidate();
}

// The divider stays where it is; a longer label needs SetDivider as well.
void BTextControl::SetLabel(const char* label) {
  BControl::SetLabel(label);
  Invalidate();
}

void BTextControl::SetText(const char* text) {
  TextInput* input = static_cast<TextInput*>(fField);
  input->settingText = true;
  fField->SetText(text);
  input->settingText = false;
  // The new text counts as committed, so losing the focus afterwards sends no message.
  fCommitted = fField->Text();
}

const char* BTextControl::Text() const { return fField->Text(); }

BTextView* BTextControl::TextView() const { return fField; }

void BTextControl::SetDivider(float divider) {
  fDivider = roundf(divider < 0 ? 0 : divider);
  _LayOutField();
  Invalidate();
}

float BTextControl::Divider() const { return fDivider; }

// Takes ownership. Passing the current message again must return early, or it would be deleted and
// then kept.
void BTextControl::SetModificationMessage(BMessage* message) {
  if (message == fModificationMessage) return;
  delete fModificationMessage;
  fModificationMessage = message;
}

void BTextControl::SetAlignment(alignment label, alignment text) {
  fLabelAlign = label;
  fField->SetAlignment(text);
  Invalidate();
}

// The preferred width is simply the current one.
void BTextControl::GetPreferredSize(float* width, float* height) {
  if (width != nullptr) *width = Bounds().Width();
  if (height != nullptr) *height = fField->LineHeight() + 7;
}

void BTextControl::_Edited() {
  // The null test matters: Invoke given null would fall back to the control's own message.
  if (fModificationMessage != nullptr) Invoke(fModificationMessage);
}

// Sends the control's message only when the text differs from the last commit. Enter followed by a
// loss of focus therefore sends it once, and an edit typed back to the old text sends nothing.
// fCommitted is updated before Invoke, so a commit that happens during the call finds nothing new.
void BTextControl::_Committed() {
  if (fCommitted == fField->Text()) return;
  fCommitted = fField->Text();
  Invoke();
}
