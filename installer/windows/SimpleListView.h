// SimpleListView: the installer's list control. Rows of equal height drawn
// by the subclass (DrawItem); the selection is a range of rows (first ..
// last) plus a flag in each item; Shift extends from an anchor, Command
// toggles, arrows move (skipping disabled rows), Enter invokes a single
// selected row, a double click invokes, and a plain drag reorders rows
// (dropping on the row above the dragged one changes nothing). Mouse
// tracking polls the pointer every 20 ms on the window's thread.
//
// Ownership: the list of items is the subclass's (SetItems); the view
// never deletes items.
#pragma once

#include <View.h>

#include <vector>

class BScrollView;

struct ListItem {
  virtual ~ListItem();
  bool selected = false;
};

// A list item with a heap copy of a text.
struct StringItem : ListItem {
  explicit StringItem(const char* text);
  ~StringItem() override;
  StringItem(const StringItem&) = delete;
  StringItem& operator=(const StringItem&) = delete;
  char* text;
};

class SimpleListView : public BView {
 public:
  SimpleListView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);

  // Hooks, in order.
  virtual void SelectionSet() = 0;
  virtual void SelectItem(int32 index);
  virtual void SelectItem(ListItem* item);
  virtual void SelectAllItems();
  virtual void SelectNoItems();
  virtual void Invoke(int32 index) = 0;
  virtual void InvalidateItem(int32 index);
  // A null frame means the row's own frame.
  virtual void DrawItem(BRect update, int32 index, BRect* itemFrame) = 0;
  virtual void HighlightItem(bool on, int32 index, BRect* itemFrame);
  virtual bool IsItemDisabled(int32 index);

  void Draw(BRect update) override;
  void MouseDown(BPoint where) override;
  void WindowActivated(bool active) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void FrameResized(float width, float height) override;
  void ScrollTo(BPoint where) override;
  void MakeFocus(bool focus = true) override;
  void AttachedToWindow() override;

  BRect ItemFrame(int32 index) const;
  int32 IndexOf(ListItem* item) const;
  void Select(int32 index);
  void DeSelect(int32 index);
  void ToggleSelect(int32 index);
  void ReorderItem(int32 from, int32 to);
  void SetItemHeight(float height) { fItemHeight = height; }
  float ItemHeight() const { return fItemHeight; }
  void SetBaselineOffset(float offset) { fBaselineOffset = offset; }
  float BaselineOffset() const { return fBaselineOffset; }
  void SetMultipleSelect(bool multiple) { fMultiple = multiple; }
  void SetDragReorder(bool reorder) { fDragReorder = reorder; }
  void Update();
  void FixupScrollBar();

  void SetItems(std::vector<ListItem*>* items) { fItems = items; }
  std::vector<ListItem*>* Items() const { return fItems; }
  int32 CountItems() const { return fItems != nullptr ? (int32)fItems->size() : 0; }
  ListItem* ItemAt(int32 index) const;
  int32 FirstSelected() const { return fFirst; }
  int32 LastSelected() const { return fLast; }
  int32 Anchor() const { return fAnchor; }
  int32 Current() const { return fCurrent; }

 private:
  int32 _RowAt(float y) const { return (int32)(y / fItemHeight); }
  void _Recompute();
  void _ExtendTo(int32 row);
  void _DrawBar(int32 row);
  void _Track(int32 start, uint32 mods);
  void _Arrow(bool up, bool extend);

  std::vector<ListItem*>* fItems = nullptr;
  int32 fFirst = -1;
  int32 fLast = -1;
  float fItemHeight = 16;
  float fBaselineOffset = 3;
  bool fMultiple = true;
  bool fDragReorder = true;
  bool fHighlight = true;
  BScrollView* fScrollView = nullptr;
  int32 fAnchor = -1;
  int32 fCurrent = -1;
};
