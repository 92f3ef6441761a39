// The strips above and below a pane's list: the header (ZrHeader) with the
// folder path or query text, coloured while its pane is the focused one,
// and the footer (ZorbFtr) with the listing's summary and, while a folder
// is being listed, a progress bar. A click on either gives the keyboard
// focus to the pane's list. Both live on the main window's thread.
#pragma once

#include <View.h>

#include <string>

class BStatusBar;

class ZrHeader : public BView {
 public:
  // The text is kept whole; only what is drawn is cut by the strip's width.
  ZrHeader(BRect frame, const char* text, const char* name, rgb_color focusColor,
           uint32 resizingMode);
  ~ZrHeader() override;

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;

  // No redraw: the pane draws after setting the text.
  void SetText(const char* text);
  const char* Text() const { return text.c_str(); }
  // The focus colour as background when selected, grey when not; drawn
  // at once.
  void SetSelected(bool selected);
  bool IsSelected() const { return selected; }
  // Stored and made the background at once, whatever the selection; no
  // redraw.
  void SetFocusColor(rgb_color color);

 private:
  std::string text;
  int32 textBaseline;
  bool selected;
  rgb_color focusColor;
};

class ZorbFtr : public BView {
 public:
  explicit ZorbFtr(BRect frame);
  ~ZorbFtr() override;

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;

  // The text shown; " " until the first listing. The pane sets it.
  std::string text;

  // The progress bar: shown from Start (reset, with that maximum) to Stop.
  void Start(float maximum);
  void SetMax(int32 maximum);
  // Advances the bar by `count` steps.
  void Update(int32 count = 1);
  void Stop();
  bool IsBarShown() const;
  BStatusBar* Bar() const { return bar; }
  // Lays the bar out (its lower part shows in the strip) and resizes the
  // footer.
  void ResizeTo(float width, float height);

 private:
  BStatusBar* bar;  // owned; a child only between Start and Stop
  int32 textBaseline;
};

// The strip drawing both share: bevel, background and one line of text.
void DrawStrip(BView* view, const char* text, int32 textBaseline);
