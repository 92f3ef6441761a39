// BBox: an etched or plain frame with a label in its top edge.
#include <Box.h>

#include <ControlLook.h>

#include <math.h>

// Draws a frame round the view's edge, lowered at the top when there is a label so that the line
// meets the text's middle. SetLabel() and a resize both invalidate the whole view, because Draw()
// works out the frame and the gap afresh from the bounds and font.
BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS), fBorder(border) {
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BBox::~BBox() = default;

// Takes the parent's colour, as Draw() fills the label's gap with it; under a transparent parent
// the panel colour stays.
void BBox::AttachedToWindow() {
  if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR) {
    SetViewColor(Parent()->ViewColor());
    SetLowColor(Parent()->ViewColor());
  }
}

void BBox::Draw(BRect) {
  BRect frame = Bounds();
  font_height height;
  GetFontHeight(&height);
  const float textHeight = ceilf(height.ascent) + ceilf(height.descent);
  // A text 15 pixels high lowers the top line by 7.
  if (fHasLabel) frame.top += floorf(textHeight / 2);
  const rgb_color dark = {120, 120, 120, 255};
  const rgb_color light = {255, 255, 255, 255};
  if (fBorder == B_FANCY_BORDER) {
    // One pixel smaller, so that the light copy shifted by (1, 1) still fits in the bounds.
    BRect outer = frame;
    outer.right -= 1;
    outer.bottom -= 1;
    BeginLineArray(8);
    AddLine(outer.LeftTop(), outer.RightTop(), dark);
    AddLine(outer.LeftTop(), outer.LeftBottom(), dark);
    AddLine(outer.LeftBottom(), outer.RightBottom(), dark);
    AddLine(outer.RightTop(), outer.RightBottom(), dark);
    const BRect inner = outer.OffsetByCopy(1, 1);
    AddLine(BPoint(inner.left, inner.top), BPoint(inner.right - 1, inner.top), light);
    AddLine(BPoint(inner.left, inner.top), BPoint(inner.left, inner.bottom - 1), light);
    AddLine(inner.LeftBottom(), inner.RightBottom(), light);
    AddLine(inner.RightTop(), inner.RightBottom(), light);
    EndLineArray();
  } else if (fBorder == B_PLAIN_BORDER) {
    SetHighColor(dark);
    StrokeRect(frame);
  }
  if (!fHasLabel) return;
  const float width = ceilf(StringWidth(fLabel.c_str()));
  // Blanks the line behind the label, from 2 pixels before the text to just after it.
  const BRect gap(frame.left + 6, Bounds().top, frame.left + 10 + width, Bounds().top + textHeight);
  SetHighColor(ViewColor());
  FillRect(gap);
  interface_kit::DrawLabel(this, fLabel.c_str(),
                           BPoint(gap.left + 2, Bounds().top + ceilf(height.ascent)), true);
}

void BBox::FrameResized(float, float) { Invalidate(); }

border_style BBox::Border() const { return fBorder; }

void BBox::SetLabel(const char* label) {
  // Kept apart from the string so that an empty label still counts as one, while null removes it.
  fHasLabel = label != nullptr;
  fLabel = label != nullptr ? label : "";
  Invalidate();
}

const char* BBox::Label() const { return fHasLabel ? fLabel.c_str() : nullptr; }
