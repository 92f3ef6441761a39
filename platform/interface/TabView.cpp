// BTabView and BTab: a tab row drawn over a container of pages.
#include <ControlLook.h>
#include <Font.h>
#include <InterfaceDefs.h>
#include <TabView.h>

#include <math.h>

// The label is copied from the view's name once; renaming the view later does not change it. The
// tab has no owner until AddTab sets one.
BTab::BTab(BView* view) : fView(view), fOwner(nullptr) {
  if (view != nullptr && view->Name() != nullptr) fLabel = view->Name();
}

BTab::~BTab() = default;

void BTab::SetLabel(const char* label) {
  fLabel = label != nullptr ? label : "";
  // Tab widths come from the labels, so a new label can move the tabs after it; the whole view is
  // redrawn.
  if (fOwner != nullptr) fOwner->Invalidate();
}

bool BTab::IsSelected() const {
  if (fOwner == nullptr) return false;
  BTab* selected = fOwner->TabAt(fOwner->Selection());
  return selected == this;
}

BTabView::BTabView(BRect frame, const char* name, button_width width, uint32 resizingMode,
                   uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW), fWidth(width), fSelection(-1) {
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  font_height height;
  be_plain_font->GetHeight(&height);
  // Measured once, from the plain font: an ascent of 11.2 and a descent of 2.7 give 12 + 3 + 10 =
  // 25.
  fTabHeight = ceilf(height.ascent) + ceilf(height.descent) + 10;
  BRect bounds = Bounds();
  fContainer = new BView(BRect(0, fTabHeight, bounds.right, bounds.bottom), "view container",
                         B_FOLLOW_ALL, 0);
  fContainer->SetViewColor(B_TRANSPARENT_COLOR);
  AddChild(fContainer);
}

BTabView::~BTabView() {
  // Only the tab objects are deleted here. The pages are children of the container, itself a child
  // of this view, and go with the view tree.
  for (BTab* tab : fTabs) delete tab;
}

// Takes ownership of the tab. The target replaces any view the tab was made with, while a label
// already set is kept.
void BTabView::AddTab(BView* target, BTab* tab) {
  if (tab == nullptr) tab = new BTab(target);
  tab->fView = target;
  tab->fOwner = this;
  if (tab->fLabel.empty() && target != nullptr && target->Name() != nullptr)
    tab->fLabel = target->Name();
  fTabs.push_back(tab);
  if (target != nullptr) {
    fContainer->AddChild(target);
    // Tested before fSelection is set below, so the first page stays visible and later ones start
    // hidden, waiting for the Show in Select.
    if (fSelection >= 0) target->Hide();
  }
  if (fSelection < 0) fSelection = 0;
  Invalidate();
}

BTab* BTabView::TabAt(int32 index) const {
  return index >= 0 && index < CountTabs() ? fTabs[(size_t)index] : nullptr;
}

void BTabView::Select(int32 index) {
  // Hide and Show calls nest, so selecting the current tab again must not reach them.
  if (index < 0 || index >= CountTabs() || index == fSelection) return;
  BTab* old = TabAt(fSelection);
  if (old != nullptr && old->fView != nullptr) old->fView->Hide();
  fSelection = index;
  if (fTabs[(size_t)index]->fView != nullptr) fTabs[(size_t)index]->fView->Show();
  Invalidate();
}

// Adds up widths from x = 6. With the usual width, labels of 30 and 80 pixels give tabs of 70 (the
// least) and 100, so frames from 6 to 76 and 76 to 176. An index out of range yields an invalid
// rectangle.
BRect BTabView::TabFrame(int32 index) const {
  float x = 6;
  float widest = 0;
  for (BTab* tab : fTabs) widest = fmaxf(widest, ceilf(StringWidth(tab->Label())));
  for (int32 i = 0; i < CountTabs(); i++) {
    float label = ceilf(StringWidth(fTabs[(size_t)i]->Label())) + 20;
    float width = fWidth == B_WIDTH_FROM_LABEL    ? label
                  : fWidth == B_WIDTH_FROM_WIDEST ? widest + 20
                                                  : fmaxf(label, 70);
    if (i == index) return BRect(x, 0, x + width, fTabHeight);
    x += width;
  }
  return BRect();
}

void BTabView::Draw(BRect) {
  const rgb_color dark = {120, 120, 120, 255};
  const rgb_color light = {255, 255, 255, 255};
  BRect bounds = Bounds();
  BeginLineArray(4);
  AddLine(BPoint(0, fTabHeight), BPoint(bounds.right, fTabHeight), light);
  AddLine(BPoint(0, fTabHeight), BPoint(0, bounds.bottom), light);
  AddLine(BPoint(bounds.right, fTabHeight), BPoint(bounds.right, bounds.bottom), dark);
  AddLine(BPoint(0, bounds.bottom), BPoint(bounds.right, bounds.bottom), dark);
  EndLineArray();
  font_height height;
  GetFontHeight(&height);
  for (int32 i = 0; i < CountTabs(); i++) {
    BRect tab = TabFrame(i);
    bool selected = i == fSelection;
    if (!selected) tab.top += 3;
    SetHighColor(ViewColor());
    // The selected tab's fill runs one row further and paints over the light line drawn above, so
    // tab and page look joined. The frame must therefore be drawn first.
    FillRect(BRect(tab.left + 1, tab.top + 1, tab.right - 1, fTabHeight - (selected ? 0 : 1)));
    BeginLineArray(3);
    AddLine(BPoint(tab.left, fTabHeight), BPoint(tab.left, tab.top), light);
    AddLine(BPoint(tab.left, tab.top), BPoint(tab.right, tab.top), light);
    AddLine(BPoint(tab.right, tab.top), BPoint(tab.right, fTabHeight), dark);
    EndLineArray();
    // Centres the text in the tab: height 25, ascent 12 and descent 3 give 17 for the selected
    // tab, and 18.5, floored to 18, for one that starts 3 lower.
    float baseline =
        tab.top + (fTabHeight - tab.top + ceilf(height.ascent) - ceilf(height.descent)) / 2;
    interface_kit::DrawLabel(this, fTabs[(size_t)i]->Label(),
                             BPoint(tab.left + 10, floorf(baseline)), true);
  }
}

void BTabView::MouseDown(BPoint where) {
  // Neighbouring frames share an edge column; a click there goes to the left tab, which is tested
  // first.
  for (int32 i = 0; i < CountTabs(); i++)
    if (TabFrame(i).Contains(where)) {
      Select(i);
      return;
    }
  BView::MouseDown(where);
}
