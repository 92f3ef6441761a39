// BBox: a frame round a group of views, with an optional label cut into
// its top edge. B_FANCY_BORDER is an etched two-line frame, B_PLAIN_BORDER
// one line, B_NO_BORDER none. It takes no input.
#pragma once

#include <View.h>

#include <string>

class BBox : public BView {
 public:
  BBox(BRect frame, const char* name = nullptr, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
       uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
       border_style border = B_FANCY_BORDER);
  ~BBox() override;

  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void FrameResized(float width, float height) override;

  border_style Border() const;
  // Null removes the label.
  void SetLabel(const char* label);
  const char* Label() const;

 private:
  border_style fBorder;
  std::string fLabel;
  bool fHasLabel = false;
};
