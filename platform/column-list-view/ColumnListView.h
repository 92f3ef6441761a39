// ColumnListView: a BListView whose rows (CLVListItem) are split into
// labelled columns, in a container (CLVContainerView) that holds the label
// bar above the list and the scroll bars.
//
// The constructor builds the container round the list - the list keeps
// `frame`'s size; the container adds the label bar above it, the border and
// the bars right and below - and hands it out through `container`. The
// container owns the list (destroying it destroys the list), and the list
// owns its columns. Rows are owned by the caller, as in a BListView.
//
// Sorting: a sort function, sort keys (columns, the first one leading) and
// a mode per column. SortItems() orders the rows by the keys with a stable
// merge sort that always passes the earlier row as `a` (the function's
// result is negated for a descending key), so rows the function calls
// equal keep their order in either direction. SetSortKey and SetSortMode
// sort at once and then call SortingChanged(); so does a click on the label
// of a sort-keyable column: another column becomes the only key, the key
// column's mode flips between ascending and descending. Dragging the right
// edge of a label resizes that column (not below its minimum) and calls
// ColumnWidthChanged.
//
// Indices: the BListView calls (ItemAt, IndexOf, CurrentSelection,
// InvalidateItem ...) count the rows shown; the FullList calls count every
// row. A flat list shows every row, so both count the same rows.
//
// Hierarchical lists (`hierarchical` true; rows must be CLVListItems): the
// full list holds every row in display order, each row's descendants right
// after it, deeper by their outline level. A row is shown when every row it
// lies below is expanded. AddItem appends a row at its own level (or puts
// it at a full-list index); AddUnder puts a row at the end of a row's
// descendants, one level below it; Expand and Collapse show and hide the
// descendants (hidden rows lose their selection); RemoveItem takes a row
// out with its descendants. A column with CLV_EXPANDER holds the expander
// triangle of super items (pointing right when collapsed, down when
// expanded), indented by 20 pixels per level (the columns after it move
// right by as much); a click on the triangle toggles the row and selects
// nothing. SortItems leaves a hierarchical list in its order. Calls need
// the window locked once attached; hooks run on the window's thread.
#pragma once

#include <CLVColumn.h>
#include <CLVListItem.h>
#include <ListView.h>
#include <ScrollBar.h>

#include <vector>

class BFont;
class ColumnListView;

typedef int (*CLVCompareFuncPtr)(const CLVListItem* item1, const CLVListItem* item2, int32 sortKey);

class CLVContainerView : public BView {
 public:
  CLVContainerView(BRect frame, ColumnListView* list, uint32 resizingMode, uint32 flags,
                   border_style border);
  ~CLVContainerView() override;

  void Draw(BRect updateRect) override;
  BScrollBar* ScrollBar(orientation posture) const;
  ColumnListView* List() const;

 private:
  friend class ColumnListView;

  ColumnListView* fList;
  BView* fLabels = nullptr;
  BScrollBar* fHorizontal = nullptr;
  BScrollBar* fVertical = nullptr;
  border_style fBorder;
};

class ColumnListView : public BListView {
 public:
  ColumnListView(BRect frame, CLVContainerView** container, const char* name = nullptr,
                 uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                 uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE,
                 list_view_type type = B_SINGLE_SELECTION_LIST, bool hierarchical = false,
                 bool horizontal = true, bool vertical = true, bool scrollViewCorner = true,
                 border_style border = B_NO_BORDER, const BFont* labelFont = be_plain_font);
  ~ColumnListView() override;

  void FrameResized(float width, float height) override;
  void ScrollTo(BPoint where) override;
  using BView::ScrollTo;
  void MouseDown(BPoint where) override;

  // Rows (hierarchical lists: see above; flat lists: the BListView's).
  bool AddItem(BListItem* item) override;
  // Hierarchical: `index` is a full-list index.
  bool AddItem(BListItem* item, int32 index) override;
  // False when `superItem` is not in the list or the list is flat.
  bool AddUnder(BListItem* item, BListItem* superItem);
  bool RemoveItem(BListItem* item) override;
  BListItem* RemoveItem(int32 index) override;
  bool RemoveItems(int32 index, int32 count) override;
  void MakeEmpty() override;
  void Expand(BListItem* item);
  void Collapse(BListItem* item);
  bool IsExpanded(int32 fullListIndex) const;
  bool IsHierarchical() const { return fHierarchical; }
  // The expander's indentation per outline level.
  static constexpr float kIndent = 20;

  // Columns (the list takes them).
  virtual bool AddColumn(CLVColumn* column);
  virtual bool RemoveColumn(CLVColumn* column);
  int32 CountColumns() const;
  CLVColumn* ColumnAt(int32 index) const;
  int32 IndexOfColumn(const CLVColumn* column) const;
  // The sum of the shown columns' widths.
  float ColumnsWidth() const;
  // The column whose label or cells are at x (contents coordinates), or -1.
  int32 ColumnAtX(float x) const;
  BFont LabelFont() const;

  // Hooks.
  virtual void ColumnWidthChanged(int32 column, float width);
  virtual void SortingChanged();

  // Sorting.
  void SetSortFunction(CLVCompareFuncPtr compare);
  // The column becomes the only sort key (ascending when its mode was none).
  void SetSortKey(int32 column);
  virtual void SetSortMode(int32 column, CLVSortMode mode);
  // Fills keys and modes (room for CountColumns() each, either may be null)
  // and returns the number of keys.
  int32 Sorting(int32* keys, CLVSortMode* modes) const;
  void SortItems();

  // Every row, shown or not (flat: the rows shown).
  int32 FullListCountItems() const;
  CLVListItem* FullListItemAt(int32 index) const;
  int32 FullListIndexOf(const CLVListItem* item) const;

  // Platform extension for CLVColumn: widths, labels or visibility changed.
  void _ColumnsChanged();
  // Platform extension for the label bar: a click on a label.
  void _LabelClicked(int32 column);
  // Platform extension for rows: the expander triangle's square in a row's
  // frame (false when the row shows none).
  bool _ExpanderRect(const CLVListItem* row, BRect rowFrame, BRect* rect) const;

 private:
  void _UpdateHorizontalBar();
  int _Compare(const CLVListItem* a, const CLVListItem* b) const;
  void _MergeSort(std::vector<BListItem*>& rows, std::vector<BListItem*>& scratch, size_t from,
                  size_t to) const;
  // Hierarchy helpers (full-list indices).
  int32 _FullIndex(const BListItem* item) const;
  int32 _SubtreeEnd(int32 index) const;
  bool _ChildrenShown(int32 index) const;
  // Inserts the row at full index `at` and shows it when its parent is
  // shown and expanded.
  void _InsertFull(CLVListItem* row, int32 at);

  CLVContainerView* fContainer;
  std::vector<CLVColumn*> fColumns;
  std::vector<int32> fSortKeys;
  CLVCompareFuncPtr fCompare = nullptr;
  BFont fLabelFont;
  bool fHierarchical;
  std::vector<CLVListItem*> fFull;  // hierarchical lists only
};
