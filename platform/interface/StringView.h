// BStringView: one line of text that does not take input. The text is
// drawn in the high colour on the view colour (the parent's panel colour
// when attached), aligned in the bounds, with its baseline at the bottom
// less the font's descent. Text longer than the view is cut at the edge,
// never changed.
#pragma once

#include <View.h>

#include <string>

class BStringView : public BView {
 public:
  BStringView(BRect frame, const char* name, const char* text,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
  ~BStringView() override;

  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;

  // Redraws. Null clears the text.
  void SetText(const char* text);
  const char* Text() const;
  void SetAlignment(alignment flag);
  alignment Alignment() const;

  void GetPreferredSize(float* width, float* height);
  void ResizeToPreferred();

 private:
  std::string fText;
  alignment fAlign = B_ALIGN_LEFT;
};
