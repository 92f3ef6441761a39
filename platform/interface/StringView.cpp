// BStringView: a line of text, aligned.
#include <StringView.h>

#include <ControlLook.h>

#include <math.h>

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags), fText(text != nullptr ? text : "") {
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BStringView::~BStringView() = default;

void BStringView::AttachedToWindow() {
  // A transparent parent has no colour to pass on; the panel colour from the constructor then
  // stays.
  if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR) {
    SetViewColor(Parent()->ViewColor());
    SetLowColor(Parent()->ViewColor());
  }
}

void BStringView::Draw(BRect) {
  if (fText.empty()) return;
  const BRect bounds = Bounds();
  font_height height;
  GetFontHeight(&height);
  const float width = StringWidth(fText.c_str(), (int32)fText.size());
  float x = bounds.left;
  // In bounds 100 pixels wide (Width() is 99), a text 40 wide starts at 60 when right aligned and
  // at 30 when centred. A text wider than the view gets a negative offset, so right alignment cuts
  // its start and centring cuts both ends.
  if (fAlign == B_ALIGN_RIGHT)
    x = bounds.right + 1 - ceilf(width);
  else if (fAlign == B_ALIGN_CENTER)
    x = floorf(bounds.left + (bounds.Width() + 1 - width) / 2);
  const drawing_mode mode = DrawingMode();
  SetDrawingMode(B_OP_OVER);
  DrawString(fText.c_str(), (int32)fText.size(), BPoint(x, bounds.bottom - ceilf(height.descent)));
  SetDrawingMode(mode);
}

void BStringView::SetText(const char* text) {
  // The copy is made before fText changes, so a pointer obtained from Text() may be passed in.
  const std::string next = text != nullptr ? text : "";
  if (next == fText) return;
  fText = next;
  Invalidate();
}

const char* BStringView::Text() const { return fText.c_str(); }

void BStringView::SetAlignment(alignment flag) {
  if (flag == fAlign) return;
  fAlign = flag;
  Invalidate();
}

alignment BStringView::Alignment() const { return fAlign; }

// Either pointer may be null when the caller wants only the other size.
void BStringView::GetPreferredSize(float* width, float* height) {
  if (width != nullptr) *width = ceilf(StringWidth(fText.c_str(), (int32)fText.size()));
  if (height != nullptr) *height = interface_kit::LineHeight(this);
}

// SetText does not resize the view, so call this again after a change of text if the view should
// fit it.
void BStringView::ResizeToPreferred() {
  float width = 0, height = 0;
  GetPreferredSize(&width, &height);
  ResizeTo(width, height);
}
