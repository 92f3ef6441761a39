// BScrollView: the border and the bars round a target.
#include <ScrollView.h>

#include <ControlLook.h>

namespace {

// Builds a scroll view outwards from its target: outer_frame grows the target's frame by border
// and bars, and the constructor then moves the target inside the border and lays the bars along
// the inner edges. The order matters, since the target's frame is read in its future parent's
// coordinates before MoveTo changes it to the scroll view's own. After that this code touches the
// layout again only in SetBorder; resizing here just redraws the border.
BRect outer_frame(BView* target, bool horizontal, bool vertical, float border) {
  BRect frame = target->Frame().InsetByCopy(-border, -border);
  // A bar 14 wide covers 15 pixels, hence the + 1. A target at 10..109 across with a fancy border
  // gives 8..111, and 8..126 with the bar; inside, the target spans 2..101 and the bar 102..116.
  if (vertical) frame.right += B_V_SCROLL_BAR_WIDTH + 1;
  if (horizontal) frame.bottom += B_H_SCROLL_BAR_HEIGHT + 1;
  return frame;
}

}  // namespace

float BScrollView::_BorderSize(border_style border) {
  return border == B_FANCY_BORDER ? 2 : border == B_PLAIN_BORDER ? 1 : 0;
}

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
                         bool horizontal, bool vertical, border_style border)
    : BView(outer_frame(target, horizontal, vertical, _BorderSize(border)), name, resizingMode,
            flags | B_WILL_DRAW | B_FRAME_EVENTS),
      fTarget(target),
      fBorder(border) {
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  const float size = _BorderSize(border);
  const BRect inner = Bounds().InsetByCopy(size, size);
  fTarget->MoveTo(inner.left, inner.top);
  AddChild(fTarget);
  if (vertical) {
    // With both bars, each stops short of the other and leaves the corner free. With inner.bottom
    // at 66 the vertical bar ends at 51 and the horizontal one starts at 52.
    const float bottom = horizontal ? inner.bottom - B_H_SCROLL_BAR_HEIGHT - 1 : inner.bottom;
    // The range starts empty, so the bar shows no thumb and ignores clicks until SetRange is
    // called.
    fVertical =
        new BScrollBar(BRect(inner.right - B_V_SCROLL_BAR_WIDTH, inner.top, inner.right, bottom),
                       "_VSB_", fTarget, 0, 0, B_VERTICAL);
    AddChild(fVertical);
  }
  if (horizontal) {
    const float right = vertical ? inner.right - B_V_SCROLL_BAR_WIDTH - 1 : inner.right;
    fHorizontal =
        new BScrollBar(BRect(inner.left, inner.bottom - B_H_SCROLL_BAR_HEIGHT, right, inner.bottom),
                       "_HSB_", fTarget, 0, 0, B_HORIZONTAL);
    AddChild(fHorizontal);
  }
}

BScrollView::~BScrollView() = default;

void BScrollView::Draw(BRect) {
  const BRect bounds = Bounds();
  const rgb_color dark =
      fHighlighted ? ui_color(B_KEYBOARD_NAVIGATION_COLOR) : make_color(120, 120, 120);
  if (fBorder == B_PLAIN_BORDER) {
    SetHighColor(dark);
    StrokeRect(bounds);
  } else if (fBorder == B_FANCY_BORDER) {
    const rgb_color light = fHighlighted ? dark : make_color(255, 255, 255);
    // The count has to cover the eight AddLine calls below.
    BeginLineArray(8);
    AddLine(bounds.LeftTop(), bounds.RightTop(), dark);
    AddLine(bounds.LeftTop(), bounds.LeftBottom(), dark);
    AddLine(bounds.LeftBottom(), bounds.RightBottom(), light);
    AddLine(bounds.RightTop(), bounds.RightBottom(), light);
    const BRect inner = bounds.InsetByCopy(1, 1);
    const rgb_color black = fHighlighted ? dark : make_color(64, 64, 64);
    AddLine(inner.LeftTop(), inner.RightTop(), black);
    AddLine(inner.LeftTop(), inner.LeftBottom(), black);
    AddLine(inner.LeftBottom(), inner.RightBottom(), black);
    AddLine(inner.RightTop(), inner.RightBottom(), black);
    EndLineArray();
  }
}

void BScrollView::FrameResized(float, float) { Invalidate(); }

BScrollBar* BScrollView::ScrollBar(orientation posture) const {
  return posture == B_VERTICAL ? fVertical : fHorizontal;
}

BView* BScrollView::Target() const { return fTarget; }

void BScrollView::SetBorder(border_style border) {
  if (border == fBorder) return;
  // Positive when the border grows. The scroll view keeps its own size, so the children give up or
  // gain this much at each edge that touches the border.
  const float delta = _BorderSize(border) - _BorderSize(fBorder);
  fBorder = border;
  for (int32 i = 0; i < CountChildren(); i++) {
    BView* child = ChildAt(i);
    BRect frame = child->Frame();
    // Children keep their place against the edges they touch.
    const BRect bounds = Bounds();
    // The new size less delta is the old size, so this asks whether the edge lay against the old
    // border. From fancy to plain, delta is -1 and the limit 2: a left edge at 2 moves to 1.
    if (frame.left <= bounds.left + _BorderSize(border) - delta) frame.left += delta;
    if (frame.top <= bounds.top + _BorderSize(border) - delta) frame.top += delta;
    if (frame.right >= bounds.right - _BorderSize(border) + delta) frame.right -= delta;
    if (frame.bottom >= bounds.bottom - _BorderSize(border) + delta) frame.bottom -= delta;
    child->MoveTo(frame.left, frame.top);
    child->ResizeTo(frame.Width(), frame.Height());
  }
  Invalidate();
}

border_style BScrollView::Border() const { return fBorder; }

void BScrollView::SetBorderHighlighted(bool highlighted) {
  if (highlighted == fHighlighted) return;
  fHighlighted = highlighted;
  Invalidate();
}
