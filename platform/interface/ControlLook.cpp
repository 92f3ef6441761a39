// The controls' shared look: bevels, wells, the focus mark and labels.
#include <ControlLook.h>

#include <View.h>

#include <math.h>

namespace interface_kit {

namespace {

// Saves the view's high colour and mode and gives them back.
class StateSaver {
 public:
  // Only the high colour and drawing mode are saved; a helper that changes other view state must
  // restore it itself. The view must outlive the saver.
  explicit StateSaver(BView* view)
      : fView(view), fHigh(view->HighColor()), fMode(view->DrawingMode()) {}
  // Being a destructor, this also covers early returns, such as the one in DrawBevel() for tiny
  // frames.
  ~StateSaver() {
    fView->SetHighColor(fHigh);
    fView->SetDrawingMode(fMode);
  }

 private:
  BView* fView;
  rgb_color fHigh;
  drawing_mode fMode;
};

const rgb_color kLight = {255, 255, 255, 255};
const rgb_color kDark = {120, 120, 120, 255};
const rgb_color kDarker = {64, 64, 64, 255};

}  // namespace

void DrawBevel(BView* view, BRect frame, bool pressed) {
  StateSaver saver(view);
  view->SetDrawingMode(B_OP_COPY);
  view->SetHighColor(pressed ? make_color(184, 184, 184) : ui_color(B_PANEL_BACKGROUND_COLOR));
  view->FillRect(frame);
  view->SetHighColor(kDarker);
  view->StrokeRect(frame);
  BRect inner = frame.InsetByCopy(1, 1);
  // A frame less than three pixels wide or high has no room inside the outline, so it gets the
  // fill and outline but no bevel.
  if (!inner.IsValid()) return;
  // Swapping the two colours is what turns a raised frame into a sunken one.
  const rgb_color topLeft = pressed ? kDark : kLight;
  const rgb_color bottomRight = pressed ? kLight : kDark;
  // The array must have room for every AddLine() before EndLineArray(); raise the 4 when adding
  // lines.
  view->BeginLineArray(4);
  view->AddLine(inner.LeftTop(), inner.RightTop(), topLeft);
  view->AddLine(inner.LeftTop(), inner.LeftBottom(), topLeft);
  view->AddLine(inner.LeftBottom(), inner.RightBottom(), bottomRight);
  view->AddLine(inner.RightTop(), inner.RightBottom(), bottomRight);
  view->EndLineArray();
}

void DrawWell(BView* view, BRect frame, rgb_color fill) {
  StateSaver saver(view);
  view->SetDrawingMode(B_OP_COPY);
  view->SetHighColor(fill);
  view->FillRect(frame);
  // These lines lie on the frame's own edge, over the fill, so content has to start one pixel
  // further in.
  view->BeginLineArray(4);
  view->AddLine(frame.LeftTop(), frame.RightTop(), kDark);
  view->AddLine(frame.LeftTop(), frame.LeftBottom(), kDark);
  view->AddLine(frame.LeftBottom(), frame.RightBottom(), kLight);
  view->AddLine(frame.RightTop(), frame.RightBottom(), kLight);
  view->EndLineArray();
}

void DrawFocusMark(BView* view, BRect frame) {
  StateSaver saver(view);
  view->SetDrawingMode(B_OP_COPY);
  view->SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
  view->StrokeRect(frame);
}

void DrawLabel(BView* view, const char* text, BPoint baseline, bool enabled) {
  // Accepts null because BControl::Label() returns it for a control without a label.
  if (text == nullptr || text[0] == '\0') return;
  StateSaver saver(view);
  view->SetDrawingMode(B_OP_OVER);
  view->SetHighColor(enabled ? ui_color(B_CONTROL_TEXT_COLOR) : make_color(140, 140, 140));
  view->DrawString(text, baseline);
}

float LineHeight(const BView* view) {
  font_height height;
  view->GetFontHeight(&height);
  // The sum is rounded once, unlike in CenteredBaseline(), which rounds each part and leaves out
  // the leading.
  return ceilf(height.ascent + height.descent + height.leading);
}

float CenteredBaseline(const BView* view, BRect frame) {
  font_height height;
  view->GetFontHeight(&height);
  const float textHeight = ceilf(height.ascent) + ceilf(height.descent);
  // Height() + 1 counts the pixel rows of an inclusive rect. With top 10, Height() 19, ascent 9.3
  // and descent 2.6, the text takes 10 + 3 = 13 rows, and 10 + 3.5 + 10 = 23.5 is floored to 23, a
  // whole pixel.
  return floorf(frame.top + (frame.Height() + 1 - textHeight) / 2 + ceilf(height.ascent));
}

}  // namespace interface_kit
