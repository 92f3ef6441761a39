// BListView: a vertical list of BListItem rows with a selection, an
// invocation message and a selection message.
//
// Indices are 0-based; out-of-range indices give null, -1 or false and
// change nothing. The list never owns its items: RemoveItem, MakeEmpty and
// the destructor leave them to the caller. Row tops are kept in a table
// filled lazily, so adding rows at the end costs O(1) and the first layout
// after an insertion in the middle O(rows after it).
//
// Default input: a click selects the row under it (in a multiple-selection
// list Shift extends from the anchor and Command toggles), a double click on
// a row invokes; Up and Down move the selection (Shift extends), Home, End,
// Page Up and Page Down move it to the first, last or a page further, Enter
// invokes. Every change of the selection calls SelectionChanged() and then
// posts the selection message, if any. Invoke() posts the invocation
// message with "when", "source" and "index" (every selected row) added.
// A vertical scroll bar that targets the list gets its range, proportion
// and steps from the rows.
//
// Hooks run on the window's thread; every call needs the window locked
// once the list is attached. AttachedToWindow measures the rows added before
// (Update with the list's font): a subclass overriding it calls it first.
#pragma once

#include <Invoker.h>
#include <ListItem.h>
#include <View.h>

#include <vector>

enum list_view_type {
  B_SINGLE_SELECTION_LIST,
  B_MULTIPLE_SELECTION_LIST,
};

class BListView : public BView, public BInvoker {
 public:
  BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
  ~BListView() override;

  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void FrameResized(float width, float height) override;
  void MakeFocus(bool focus = true) override;

  // Rows.
  virtual bool AddItem(BListItem* item);
  virtual bool AddItem(BListItem* item, int32 index);
  virtual bool RemoveItem(BListItem* item);
  virtual BListItem* RemoveItem(int32 index);
  virtual bool RemoveItems(int32 index, int32 count);
  virtual void MakeEmpty();
  BListItem* ReplaceItem(int32 index, BListItem* item);
  BListItem* ItemAt(int32 index) const;
  int32 IndexOf(const BListItem* item) const;
  // The row under a point of the view, or -1.
  int32 IndexOf(BPoint point) const;
  int32 CountItems() const;
  bool IsEmpty() const;
  // qsort-style: the function gets pointers to two item pointers. Stable.
  void SortItems(int (*compare)(const void*, const void*));
  void DoForEach(bool (*func)(BListItem* item));
  void DoForEach(bool (*func)(BListItem* item, void* data), void* data);

  // Selection.
  // The index of the i-th selected row, -1 past the last.
  int32 CurrentSelection(int32 i = 0) const;
  void Select(int32 index, bool extend = false);
  void Select(int32 from, int32 to, bool extend = false);
  bool IsItemSelected(int32 index) const;
  void Deselect(int32 index);
  void DeselectAll();
  virtual void SelectionChanged();

  // Messages. The list owns both; SetInvocationMessage is SetMessage.
  void SetSelectionMessage(BMessage* message);
  void SetInvocationMessage(BMessage* message);
  status_t Invoke(BMessage* message = nullptr) override;

  // Geometry and scrolling.
  BRect ItemFrame(int32 index);
  void InvalidateItem(int32 index);
  void ScrollToSelection();
  // Scrolls so that the row is wholly visible.
  void ScrollToItem(int32 index);

 protected:
  // Platform extension for subclasses: the row's top in view coordinates.
  float _ItemTop(int32 index) const;
  // Platform extension for subclasses that sort: the rows in order, and a
  // new order of the same rows (a permutation), laid out and redrawn.
  const std::vector<BListItem*>& _Rows() const { return fItems; }
  void _Reorder(const std::vector<BListItem*>& order);

 private:
  void _Inserted(int32 index);
  void _Removed(int32 index, float height);
  void _LayOutTo(int32 index) const;
  void _UpdateScrollBar();
  void _SelectionChangedBy(bool changed);
  bool _SetSelected(int32 index, bool selected);
  bool _SelectOnly(int32 from, int32 to);  // rows outside from..to deselected
  void _MoveSelection(int32 to, bool extend);

  std::vector<BListItem*> fItems;
  mutable std::vector<float> fTops;  // valid below fLaidOut
  mutable int32 fLaidOut = 0;
  float fTotalHeight = 0;
  int32 fSelectedCount = 0;
  int32 fAnchor = -1;  // where a Shift extension starts
  int32 fLast = -1;    // the row the keyboard moves from
  list_view_type fType;
  BMessage* fSelectionMessage = nullptr;
};
