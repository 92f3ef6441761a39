// The pane's header and footer strips: bevelled one-line views, the
// header's focus colour and the footer's progress bar.
#include "PaneHeader.h"

#include <StatusBar.h>
#include <Window.h>

#include <math.h>

#include "DirPane.h"
#include "DirView.h"

namespace {

const rgb_color kStripGrey = {216, 216, 216, 255};

// The ascent is rounded up to whole pixels, so an ascent of 10.2 gives 11 and DrawStrip puts the
// text at y = 16.
int32 Baseline(const BView* view) {
  font_height height;
  view->GetFontHeight(&height);
  return (int32)ceilf(height.ascent);
}

void FocusPaneList(BView* strip) {
  // The cast gives null when the strip has no parent or its parent is no DirPane; the click then
  // does nothing.
  DirPane* pane = dynamic_cast<DirPane*>(strip->Parent());
  if (pane && pane->list) pane->list->MakeFocus(true);
}

}  // namespace

void DrawStrip(BView* view, const char* text, int32 textBaseline) {
  BRect bounds = view->Bounds();
  // A BRect's width is right minus left, so w and h are the last pixel column and row, and the
  // grey lines fall inside the strip.
  float w = bounds.Width(), h = bounds.Height();
  view->FillRect(bounds, B_SOLID_LOW);
  rgb_color white = {255, 255, 255, 255};
  rgb_color grey = {152, 152, 152, 255};
  view->BeginLineArray(4);
  view->AddLine(BPoint(0, 0), BPoint(w, 0), white);
  view->AddLine(BPoint(0, 0), BPoint(0, h), white);
  view->AddLine(BPoint(0, h), BPoint(w, h), grey);
  view->AddLine(BPoint(w, 0), BPoint(w, h), grey);
  view->EndLineArray();
  // Only the glyphs are painted over the background. The mode stays with the view, so it is set
  // back after the text.
  view->SetDrawingMode(B_OP_OVER);
  view->DrawString(text, BPoint(9, (float)(textBaseline + 5)));
  view->SetDrawingMode(B_OP_COPY);
}

ZrHeader::ZrHeader(BRect frame, const char* text_, const char* name, rgb_color focusColor_,
                   uint32 resizingMode)
    : BView(frame, name, resizingMode, B_WILL_DRAW),
      text(text_ ? text_ : ""),
      textBaseline(Baseline(this)),
      selected(false),
      focusColor(focusColor_) {}

ZrHeader::~ZrHeader() = default;

void ZrHeader::Draw(BRect) { DrawStrip(this, text.c_str(), textBaseline); }

void ZrHeader::MouseDown(BPoint) { FocusPaneList(this); }

void ZrHeader::SetText(const char* text_) { text = text_ ? text_ : ""; }

void ZrHeader::SetSelected(bool selected_) {
  selected = selected_;
  // DrawStrip fills with the low colour, so it must change before the draw. Without a window there
  // is nothing to draw on, and the colour waits for the first Draw.
  SetLowColor(selected ? focusColor : kStripGrey);
  if (Window()) Draw(Bounds());
}

void ZrHeader::SetFocusColor(rgb_color color) {
  focusColor = color;
  SetLowColor(color);
}

ZorbFtr::ZorbFtr(BRect frame)
    : BView(frame, "Footer", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW), text(" ") {
  SetViewColor(kStripGrey);
  SetLowColor(kStripGrey);
  SetHighColor(78, 89, 126, 255);
  textBaseline = Baseline(this);
  bar = new BStatusBar(BRect(0, 0, frame.Width(), frame.Height()), "progress");
  bar->SetBarHeight(22);
}

ZorbFtr::~ZorbFtr() {
  // A view must leave its parent before it is deleted, and the bar is still a child when Stop was
  // not called after Start.
  if (bar->Parent()) RemoveChild(bar);
  delete bar;
}

void ZorbFtr::Draw(BRect) { DrawStrip(this, text.c_str(), textBaseline); }

void ZorbFtr::MouseDown(BPoint) { FocusPaneList(this); }

void ZorbFtr::Start(float maximum) {
  BWindow* window = Window();
  // The footer may also be outside a window; the bar is then added without a lock. Only a lock
  // taken here is released at the end.
  bool locked = window && window->Lock();
  if (!bar->Parent()) AddChild(bar);
  bar->Reset();
  bar->SetMaxValue(maximum);
  if (locked) window->Unlock();
}

void ZorbFtr::SetMax(int32 maximum) { bar->SetMaxValue((float)maximum); }

// BStatusBar::Update adds to the current value: after Start(50), two calls with 1 leave the bar at
// 2 of 50.
void ZorbFtr::Update(int32 count) { bar->Update((float)count); }

void ZorbFtr::Stop() {
  BWindow* window = Window();
  bool locked = window && window->Lock();
  if (bar->Parent()) RemoveChild(bar);
  if (locked) window->Unlock();
}

bool ZorbFtr::IsBarShown() const { return bar->Parent() != nullptr; }

void ZorbFtr::ResizeTo(float width, float height) {
  bar->MoveTo(0, -14);
  bar->ResizeTo(width, height);
  // The base class is named because a plain ResizeTo would call this method again without end. The
  // bar keeps its layout while it is detached, ready for the next Start.
  BView::ResizeTo(width, height);
}
