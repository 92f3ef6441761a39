// BScrollView: a frame round a target view with optional scroll bars on its
// right and bottom edges.
//
// The constructor takes the target (which must have no parent yet) as its
// child: the scroll view's frame is the target's frame grown by the border
// (2 pixels fancy, 1 plain, 0 none) and by the bars, and the target keeps
// its size inside it. The scroll view owns the target and the bars (they
// are its children). The bars target the target view; the target sets their
// range and proportion (BListView does it by itself).
#pragma once

#include <ScrollBar.h>
#include <View.h>

class BScrollView : public BView {
 public:
  BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = 0, bool horizontal = false, bool vertical = false,
              border_style border = B_FANCY_BORDER);
  ~BScrollView() override;

  void Draw(BRect updateRect) override;
  void FrameResized(float width, float height) override;

  // This scroll view's own bars (null where it has none).
  BScrollBar* ScrollBar(orientation posture) const;
  BView* Target() const;
  void SetBorder(border_style border);
  border_style Border() const;
  // A highlighted border is drawn in the keyboard navigation colour (a
  // sign that the target has the focus).
  void SetBorderHighlighted(bool highlighted);

 private:
  static float _BorderSize(border_style border);

  BView* fTarget;
  BScrollBar* fHorizontal = nullptr;
  BScrollBar* fVertical = nullptr;
  border_style fBorder;
  bool fHighlighted = false;
};
