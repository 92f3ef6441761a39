// ColumnListView and CLVContainerView: the columns, the label bar, the
// container's layout, horizontal scrolling and sorting by keys.
#include <ColumnListView.h>

#include <ControlLook.h>
#include <Font.h>
#include <Window.h>

#include <math.h>
#include <stdint.h>

#include <algorithm>

namespace {

// Ascent and descent are rounded up separately to keep whole pixels: 9.3 and 2.1 give 10 + 3 + 6 =
// 19.
float label_height(const BFont& font) {
  font_height height;
  font.GetHeight(&height);
  return ceilf(height.ascent) + ceilf(height.descent) + 6;
}

// Must agree with CLVContainerView::Draw, which paints the fancy border as a well with a second
// line one pixel further in, and the plain one as a single line.
float border_size(border_style border) {
  return border == B_FANCY_BORDER ? 2 : border == B_PLAIN_BORDER ? 1 : 0;
}

// The label bar: one bevelled label per shown column, the sort keys marked
// with a triangle; clicks sort, drags of a label's right edge resize. It
// scrolls sideways with the list, so its coordinates are the contents'.
class LabelView : public BView {
 public:
  LabelView(BRect frame, ColumnListView* list)
      : BView(frame, "_labels_", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW), fList(list) {
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  }

  void AttachedToWindow() override {
    const BFont font = fList->LabelFont();
    SetFont(&font);
  }

  void Draw(BRect) override {
    const BRect bounds = Bounds();
    // Sorting writes one entry per key with no bound of its own, so both arrays must have room for
    // all keys; the extra entry keeps them from being empty when there are no columns.
    std::vector<int32> keys((size_t)fList->CountColumns() + 1);
    std::vector<CLVSortMode> modes(keys.size());
    const int32 count = fList->Sorting(keys.data(), modes.data());
    float x = 0;
    for (int32 i = 0; i < fList->CountColumns(); i++) {
      CLVColumn* column = fList->ColumnAt(i);
      if (!column->IsShown()) continue;
      const BRect frame(x, bounds.top, x + column->Width() - 1, bounds.bottom);
      interface_kit::DrawBevel(this, frame, false);
      // Keeps a long label and the triangle inside the bevel. The clipping must be lifted again
      // before the next column, whose bevel lies outside this region.
      const BRegion clip(frame.InsetByCopy(2, 2));
      BRegion region(clip);
      ConstrainClippingRegion(&region);
      interface_kit::DrawLabel(this, column->GetLabel(),
                               BPoint(frame.left + 4, interface_kit::CenteredBaseline(this, frame)),
                               true);
      for (int32 k = 0; k < count; k++) {
        if (keys[k] != i || column->SortMode() == NoSort) continue;
        // A triangle at the right: pointing up ascending, down descending;
        // black for the leading key, grey for the others.
        SetHighColor(k == 0 ? make_color(0, 0, 0) : make_color(120, 120, 120));
        const float cx = frame.right - 8, cy = floorf((frame.top + frame.bottom) / 2);
        // Four lines of 1, 3, 5 and 7 pixels; ascending runs down from the tip at cy - 2,
        // descending runs up from the tip at cy + 2.
        for (float r = 0; r <= 3; r++) {
          const float y = column->SortMode() == Ascending ? cy - 2 + r : cy + 2 - r;
          StrokeLine(BPoint(cx - r, y), BPoint(cx + r, y));
        }
      }
      ConstrainClippingRegion(nullptr);
      x += column->Width();
    }
    // Fills the bar right of the last column with an empty label, whose right edge lies beyond the
    // bounds and so is not seen.
    if (x <= bounds.right)
      interface_kit::DrawBevel(this, BRect(x, bounds.top, bounds.right + 2, bounds.bottom), false);
  }

  // Edges are tested before labels, so a press that starts a resize does not sort as well.
  void MouseDown(BPoint where) override {
    float x = 0;
    for (int32 i = 0; i < fList->CountColumns(); i++) {
      CLVColumn* column = fList->ColumnAt(i);
      if (!column->IsShown()) continue;
      const float right = x + column->Width() - 1;
      // The edge can be grabbed from two pixels on either side: a column 50 wide at x 0 has its
      // edge at 49, so 47 to 51 count, although 50 and 51 already belong to the next label.
      if (!(column->Flags() & CLV_NOT_RESIZABLE) && fabsf(where.x - right) <= 2) {
        fResizing = i;
        // The offset holds both the column's left edge and the distance from the pointer to the
        // edge. Pressed at 51 with width 50 it is 1, so moving to 71 gives a width of 70 without a
        // jump.
        fGrab = where.x - column->Width();
        // Pointer events keep coming when the drag leaves the narrow bar, so the release is seen
        // there too.
        SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
        return;
      }
      x += column->Width();
    }
    const int32 index = fList->ColumnAtX(where.x);
    if (index >= 0 && (fList->ColumnAt(index)->Flags() & CLV_SORT_KEYABLE))
      fList->_LabelClicked(index);
  }

  void MouseMoved(BPoint where, uint32, const BMessage*) override {
    if (fResizing < 0) return;
    CLVColumn* column = fList->ColumnAt(fResizing);
    // The index was stored at the press, and the list may have fewer columns by now.
    if (column == nullptr) return;
    const float before = column->Width();
    column->SetWidth(roundf(where.x - fGrab));
    // SetWidth may clamp the width, so the hook is told the width that resulted, and nothing at
    // all while the pointer moves on below the minimum.
    if (column->Width() != before) fList->ColumnWidthChanged(fResizing, column->Width());
  }

  void MouseUp(BPoint) override { fResizing = -1; }

 private:
  ColumnListView* fList;
  // The index of the column being resized, or -1 when no drag is running.
  int32 fResizing = -1;
  float fGrab = 0;
};

}  // namespace

// ---- CLVContainerView ----

CLVContainerView::CLVContainerView(BRect frame, ColumnListView* list, uint32 resizingMode,
                                   uint32 flags, border_style border)
    : BView(frame, nullptr, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS),
      fList(list),
      fBorder(border) {
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

CLVContainerView::~CLVContainerView() = default;

void CLVContainerView::Draw(BRect) {
  const BRect bounds = Bounds();
  if (fBorder == B_PLAIN_BORDER) {
    SetHighColor(120, 120, 120);
    StrokeRect(bounds);
  } else if (fBorder == B_FANCY_BORDER) {
    interface_kit::DrawWell(this, bounds, ViewColor());
    SetHighColor(64, 64, 64);
    StrokeRect(bounds.InsetByCopy(1, 1));
  }
}

BScrollBar* CLVContainerView::ScrollBar(orientation posture) const {
  return posture == B_VERTICAL ? fVertical : fHorizontal;
}

ColumnListView* CLVContainerView::List() const { return fList; }

// ---- ColumnListView ----

ColumnListView::ColumnListView(BRect frame, CLVContainerView** container, const char* name,
                               uint32 resizingMode, uint32 flags, list_view_type type,
                               bool hierarchical, bool horizontal, bool vertical, bool,
                               border_style border, const BFont* labelFont)
    : BListView(frame, name, type, B_FOLLOW_ALL_SIDES, flags),
      fLabelFont(labelFont != nullptr ? *labelFont : *be_plain_font),
      fHierarchical(hierarchical) {
  const float b = border_size(border);
  const float labels = label_height(fLabelFont);
  const float w = frame.Width(), h = frame.Height();
  // The caller's frame describes the list alone, in the coordinates of the container's future
  // parent, so the container grows outwards from it. With a top of 50, a border of 2 and labels 19
  // high, the container starts at 50 - 19 - 2 = 29.
  BRect outer(frame.left - b, frame.top - labels - b, frame.right + b, frame.bottom + b);
  if (vertical) outer.right += B_V_SCROLL_BAR_WIDTH + 1;
  if (horizontal) outer.bottom += B_H_SCROLL_BAR_HEIGHT + 1;
  fContainer = new CLVContainerView(outer, this, resizingMode, 0, border);
  LabelView* labelView = new LabelView(BRect(b, b, b + w, b + labels - 1), this);
  fContainer->fLabels = labelView;
  fContainer->AddChild(labelView);
  // From here on the list's position is relative to the container: directly below the label bar,
  // which ends one pixel above b + labels. The list keeps its size, so it appears where the
  // caller's frame put it.
  MoveTo(b, b + labels);
  fContainer->AddChild(this);
  const float listBottom = b + labels + h, listRight = b + w;
  if (vertical) {
    fContainer->fVertical =
        new BScrollBar(BRect(listRight + 1, b, listRight + 1 + B_V_SCROLL_BAR_WIDTH, listBottom),
                       "_VSB_", this, 0, 0, B_VERTICAL);
    fContainer->AddChild(fContainer->fVertical);
  }
  if (horizontal) {
    fContainer->fHorizontal =
        new BScrollBar(BRect(b, listBottom + 1, listRight, listBottom + 1 + B_H_SCROLL_BAR_HEIGHT),
                       "_HSB_", this, 0, 0, B_HORIZONTAL);
    fContainer->AddChild(fContainer->fHorizontal);
  }
  // The list is already a child of the container, so it is the container that the caller places in
  // a window.
  if (container != nullptr) *container = fContainer;
}

// Deletes the columns still in the list; one taken out by RemoveColumn belongs to the caller
// again. Rows are not deleted here.
ColumnListView::~ColumnListView() {
  for (CLVColumn* column : fColumns) delete column;
}

BFont ColumnListView::LabelFont() const { return fLabelFont; }

void ColumnListView::FrameResized(float width, float height) {
  BListView::FrameResized(width, height);
  _UpdateHorizontalBar();
}

// The labels follow sideways only and stay at the top. They take the position from Bounds after
// the base has scrolled, so both views show the same left edge.
void ColumnListView::ScrollTo(BPoint where) {
  BListView::ScrollTo(where);
  if (fContainer->fLabels != nullptr) fContainer->fLabels->ScrollTo(Bounds().left, 0);
}

void ColumnListView::_UpdateHorizontalBar() {
  BScrollBar* bar = fContainer->fHorizontal;
  if (bar == nullptr) return;
  // Bounds edges are inclusive, hence the +1. With 200 pixels visible and columns 260 wide, the
  // range is 0 to 60, the proportion about 0.77 and the steps 10 and 190; when all columns fit,
  // the range is empty.
  const float visible = Bounds().Width() + 1;
  const float total = ColumnsWidth();
  bar->SetRange(0, total > visible ? total - visible : 0);
  bar->SetProportion(total > 0 ? std::min(1.0f, visible / total) : 1);
  bar->SetSteps(10, visible > 20 ? visible - 10 : 10);
}

// Columns call this after a change of label, width or visibility. It redraws both views but does
// not sort, as none of these affects the order of rows.
void ColumnListView::_ColumnsChanged() {
  _UpdateHorizontalBar();
  if (fContainer->fLabels != nullptr) fContainer->fLabels->Invalidate();
  Invalidate();
}

// ---- columns ----

bool ColumnListView::AddColumn(CLVColumn* column) {
  // A column that already has a parent is refused, even if that parent is this list, since two
  // owners would delete it twice. On false the caller still owns it.
  if (column == nullptr || column->fParent != nullptr) return false;
  column->fParent = this;
  fColumns.push_back(column);
  _ColumnsChanged();
  return true;
}

// Hands the column back to the caller, who may add it to another list because its parent is
// cleared.
bool ColumnListView::RemoveColumn(CLVColumn* column) {
  const int32 index = IndexOfColumn(column);
  if (index < 0) return false;
  fColumns.erase(fColumns.begin() + index);
  column->fParent = nullptr;
  // Keys past the removed column move down; its own key goes.
  std::vector<int32> keys;
  // Keys are column indices, so they must follow the erase: with keys 1 and 3, removing column 1
  // leaves the single key 2. A stale key would make _Compare read the wrong column or past the
  // end.
  for (int32 key : fSortKeys)
    if (key != index) keys.push_back(key > index ? key - 1 : key);
  fSortKeys = keys;
  _ColumnsChanged();
  return true;
}

int32 ColumnListView::CountColumns() const { return (int32)fColumns.size(); }

CLVColumn* ColumnListView::ColumnAt(int32 index) const {
  return index >= 0 && index < CountColumns() ? fColumns[index] : nullptr;
}

int32 ColumnListView::IndexOfColumn(const CLVColumn* column) const {
  auto at = std::find(fColumns.begin(), fColumns.end(), column);
  return at == fColumns.end() ? -1 : (int32)(at - fColumns.begin());
}

float ColumnListView::ColumnsWidth() const {
  float width = 0;
  for (CLVColumn* column : fColumns)
    if (column->IsShown()) width += column->Width();
  return width;
}

// Each column owns its left edge but not its right: with widths 50 and 30, x 49.5 is column 0, x
// 50 is column 1, and x 80 gives -1. Hidden columns are skipped without shifting the indices.
int32 ColumnListView::ColumnAtX(float x) const {
  float left = 0;
  for (int32 i = 0; i < CountColumns(); i++) {
    if (!fColumns[i]->IsShown()) continue;
    if (x >= left && x < left + fColumns[i]->Width()) return i;
    left += fColumns[i]->Width();
  }
  return -1;
}

void ColumnListView::ColumnWidthChanged(int32, float) {}

// A hook for subclasses, called by SetSortKey and SetSortMode after the rows have been put in
// their new order.
void ColumnListView::SortingChanged() {}

// ---- sorting ----

void ColumnListView::SetSortFunction(CLVCompareFuncPtr compare) { fCompare = compare; }

// Replaces all keys by one column. An index out of range, such as -1, leaves no key, and the rows
// then stay in their present order.
void ColumnListView::SetSortKey(int32 column) {
  fSortKeys.clear();
  if (column >= 0 && column < CountColumns()) {
    fSortKeys.push_back(column);
    // _Compare skips a key whose mode is NoSort, so a column chosen as key must be given a
    // direction or choosing it would do nothing.
    if (fColumns[column]->fSortMode == NoSort) fColumns[column]->fSortMode = Ascending;
  }
  SortItems();
  if (fContainer->fLabels != nullptr) fContainer->fLabels->Invalidate();
  SortingChanged();
}

void ColumnListView::SetSortMode(int32 column, CLVSortMode mode) {
  if (column < 0 || column >= CountColumns()) return;
  // Written to the field, not through CLVColumn::SetSortMode, which would call this method again
  // without end.
  fColumns[column]->fSortMode = mode;
  if (std::find(fSortKeys.begin(), fSortKeys.end(), column) != fSortKeys.end()) SortItems();
  if (fContainer->fLabels != nullptr) fContainer->fLabels->Invalidate();
  SortingChanged();
}

// Either array may be null; with both null the call just returns the number of keys, from which a
// caller can size them. Keys come in order of weight, the leading one first.
int32 ColumnListView::Sorting(int32* keys, CLVSortMode* modes) const {
  for (size_t i = 0; i < fSortKeys.size(); i++) {
    if (keys != nullptr) keys[i] = fSortKeys[i];
    if (modes != nullptr) modes[i] = fColumns[fSortKeys[i]]->fSortMode;
  }
  return (int32)fSortKeys.size();
}

// A click on the leading key flips its direction. A click on another label makes that column the
// sole key with the mode it had before, so one left descending sorts descending again.
void ColumnListView::_LabelClicked(int32 column) {
  if (!fSortKeys.empty() && fSortKeys[0] == column) {
    SetSortMode(column, fColumns[column]->fSortMode == Ascending ? Descending : Ascending);
    return;
  }
  SetSortKey(column);
}

// The first key that tells the rows apart decides; later keys count only on a tie. Needs a compare
// function, which SortItems checks before sorting. Rows equal under all keys give 0 and keep their
// order.
int ColumnListView::_Compare(const CLVListItem* a, const CLVListItem* b) const {
  for (int32 key : fSortKeys) {
    const CLVSortMode mode = fColumns[key]->fSortMode;
    if (mode == NoSort) continue;
    const int result = fCompare(a, b, key);
    if (result != 0) return mode == Descending ? -result : result;
  }
  return 0;
}

// Stable, and every comparison passes the row that came first as `a`:
// insertion sort for short runs (the sorted prefix came before the row
// being placed), then merges of neighbouring runs (every row of the left
// run came before every row of the right one).
void ColumnListView::_MergeSort(std::vector<BListItem*>& rows, std::vector<BListItem*>& scratch,
                                size_t from, size_t to) const {
  // The range includes from but not to. Rows are cast without a check, so all rows of a sorted
  // list must be CLVListItem objects.
  if (to - from <= 8) {
    for (size_t i = from + 1; i < to; i++) {
      BListItem* row = rows[i];
      size_t j = i;
      // Moves past strictly greater rows only; stopping at an equal one is what keeps the sort
      // stable.
      while (j > from &&
             _Compare(static_cast<CLVListItem*>(rows[j - 1]), static_cast<CLVListItem*>(row)) > 0) {
        rows[j] = rows[j - 1];
        j--;
      }
      rows[j] = row;
    }
    return;
  }
  const size_t middle = from + (to - from) / 2;
  _MergeSort(rows, scratch, from, middle);
  _MergeSort(rows, scratch, middle, to);
  size_t left = from, right = middle, out = from;
  while (left < middle && right < to) {
    // On a tie the left row is taken, as it came first; testing for >= 0 here would swap equal
    // rows.
    if (_Compare(static_cast<CLVListItem*>(rows[left]), static_cast<CLVListItem*>(rows[right])) > 0)
      scratch[out++] = rows[right++];
    else
      scratch[out++] = rows[left++];
  }
  while (left < middle) scratch[out++] = rows[left++];
  while (right < to) scratch[out++] = rows[right++];
  // The merged range goes back into rows, where the caller's own merge reads it. One scratch array
  // as long as rows serves the whole recursion, since each call uses only its own range.
  std::copy(scratch.begin() + (long)from, scratch.begin() + (long)to, rows.begin() + (long)from);
}

// A hierarchical list is left alone: sorting just the shown rows would part them from their
// parents and from the order in fFull. The order is worked out on a copy and applied in one go by
// _Reorder.
void ColumnListView::SortItems() {
  if (fHierarchical || fCompare == nullptr || fSortKeys.empty() || CountItems() < 2) return;
  std::vector<BListItem*> rows(_Rows());
  std::vector<BListItem*> scratch(rows.size());
  _MergeSort(rows, scratch, 0, rows.size());
  _Reorder(rows);
}

// ---- the full list and the hierarchy ----

int32 ColumnListView::FullListCountItems() const {
  // In a hierarchical list fFull holds all rows, hidden ones included, while the base list holds
  // just those shown. A flat list does not use fFull, so the base list is the full list.
  return fHierarchical ? (int32)fFull.size() : CountItems();
}

CLVListItem* ColumnListView::FullListItemAt(int32 index) const {
  if (!fHierarchical) return static_cast<CLVListItem*>(ItemAt(index));
  return index >= 0 && index < (int32)fFull.size() ? fFull[index] : nullptr;
}

int32 ColumnListView::FullListIndexOf(const CLVListItem* item) const {
  return fHierarchical ? _FullIndex(item) : IndexOf(item);
}

int32 ColumnListView::_FullIndex(const BListItem* item) const {
  if (item == nullptr) return -1;
  auto at = std::find(fFull.begin(), fFull.end(), item);
  return at == fFull.end() ? -1 : (int32)(at - fFull.begin());
}

// Rows stand in outline order, each followed by its descendants, so a subtree ends at the first
// row that is no deeper. For levels 0, 1, 2, 1, 0 the subtree of index 0 ends at 4 and that of
// index 1 at 3.
int32 ColumnListView::_SubtreeEnd(int32 index) const {
  const uint32 level = fFull[index]->OutlineLevel();
  int32 end = index + 1;
  while (end < (int32)fFull.size() && fFull[end]->OutlineLevel() > level) end++;
  return end;
}

// A row's children are shown when the row is shown and expanded.
bool ColumnListView::_ChildrenShown(int32 index) const {
  // Being in the base list is what counts as shown; an expanded row under a collapsed one is not
  // there, so its children stay hidden.
  return fFull[index]->IsExpanded() && BListView::IndexOf(fFull[index]) >= 0;
}

// Puts the row into fFull, and into the base list too if it is to be seen. A row with no lower
// level above it is at the top and is shown.
void ColumnListView::_InsertFull(CLVListItem* row, int32 at) {
  fFull.insert(fFull.begin() + at, row);
  // The parent: the nearest row above with a lower level.
  bool shown = true;
  for (int32 i = at - 1; i >= 0; i--) {
    if (fFull[i]->OutlineLevel() < row->OutlineLevel()) {
      shown = _ChildrenShown(i);
      break;
    }
  }
  if (!shown) return;
  int32 visible = 0;
  // Hidden rows have no place in the base list, so the search goes up to the nearest shown one. A
  // row added after collapsed A at shown index 4, whose two children are hidden, passes both
  // children and lands at 5.
  for (int32 i = at - 1; i >= 0; i--) {
    const int32 shownAt = BListView::IndexOf(fFull[i]);
    if (shownAt >= 0) {
      visible = shownAt + 1;
      break;
    }
  }
  // The qualified call matters: this class's own AddItem would insert the row into fFull a second
  // time.
  BListView::AddItem(row, visible);
}

bool ColumnListView::AddItem(BListItem* item) {
  if (!fHierarchical) return BListView::AddItem(item);
  return AddItem(item, (int32)fFull.size());
}

bool ColumnListView::AddItem(BListItem* item, int32 index) {
  if (!fHierarchical) return BListView::AddItem(item, index);
  CLVListItem* row = dynamic_cast<CLVListItem*>(item);
  // The index counts rows of the full list, and one equal to its size appends. A row already in
  // the list is refused, as it may have just one place.
  if (row == nullptr || index < 0 || index > (int32)fFull.size() || _FullIndex(row) >= 0)
    return false;
  _InsertFull(row, index);
  return true;
}

bool ColumnListView::AddUnder(BListItem* item, BListItem* superItem) {
  CLVListItem* row = dynamic_cast<CLVListItem*>(item);
  const int32 parent = _FullIndex(superItem);
  if (!fHierarchical || row == nullptr || parent < 0 || _FullIndex(row) >= 0) return false;
  // The level must be set before the insertion, which finds the parent by comparing levels.
  // Inserting at the end of the subtree makes the row the last child.
  row->fLevel = fFull[parent]->OutlineLevel() + 1;
  _InsertFull(row, _SubtreeEnd(parent));
  return true;
}

// The row's descendants leave with it, and none of them is deleted here. A hidden row has nothing
// in the base list, so only fFull changes.
bool ColumnListView::RemoveItem(BListItem* item) {
  if (!fHierarchical) return BListView::RemoveItem(item);
  const int32 index = _FullIndex(item);
  if (index < 0) return false;
  const int32 end = _SubtreeEnd(index);
  const int32 shownAt = BListView::IndexOf(item);
  if (shownAt >= 0) {
    int32 count = 1;
    // Shown descendants follow their row without a gap, so they can go in one call. This runs
    // before fFull is cut, since the row's level is still read from it.
    while (shownAt + count < CountItems() &&
           static_cast<CLVListItem*>(ItemAt(shownAt + count))->OutlineLevel() >
               fFull[index]->OutlineLevel())
      count++;
    BListView::RemoveItems(shownAt, count);
  }
  fFull.erase(fFull.begin() + index, fFull.begin() + end);
  return true;
}

BListItem* ColumnListView::RemoveItem(int32 index) {
  if (!fHierarchical) return BListView::RemoveItem(index);
  // This index counts shown rows, unlike the one AddItem takes. Descendants are removed too,
  // though only the row itself is returned.
  BListItem* item = ItemAt(index);
  return item != nullptr && RemoveItem(item) ? item : nullptr;
}

bool ColumnListView::RemoveItems(int32 index, int32 count) {
  if (!fHierarchical) return BListView::RemoveItems(index, count);
  // Written as a subtraction because index + count could overflow.
  if (index < 0 || count < 0 || index > CountItems() - count) return false;
  std::vector<BListItem*> rows;
  // The rows are collected first, because each removal shifts the indices behind it and may take
  // several rows. RemoveItem simply returns false for a row that has already gone.
  for (int32 i = 0; i < count; i++) rows.push_back(ItemAt(index + i));
  for (BListItem* row : rows) RemoveItem(row);  // a descendant may have gone with its row
  return true;
}

void ColumnListView::MakeEmpty() {
  fFull.clear();
  BListView::MakeEmpty();
}

bool ColumnListView::IsExpanded(int32 fullListIndex) const {
  const CLVListItem* row = FullListItemAt(fullListIndex);
  return row != nullptr && row->IsExpanded();
}

void ColumnListView::Expand(BListItem* item) {
  const int32 index = _FullIndex(item);
  if (!fHierarchical || index < 0 || item->IsExpanded()) return;
  // The flag is set even when the row itself is hidden; its children then appear once the rows
  // above it are expanded.
  item->SetExpanded(true);
  int32 shownAt = BListView::IndexOf(item);
  if (shownAt >= 0) {
    // Shows the descendants whose rows above are all expanded.
    const int32 end = _SubtreeEnd(index);
    // The level of the last collapsed row met; deeper rows are skipped, and UINT32_MAX hides none.
    // Expanding A over collapsed B (level 1), its child C (2) and D (1) shows B, skips C because 2
    // > 1, and shows D.
    uint32 hiddenBelow = UINT32_MAX;
    for (int32 i = index + 1; i < end; i++) {
      const uint32 level = fFull[i]->OutlineLevel();
      if (level > hiddenBelow) continue;
      hiddenBelow = fFull[i]->IsExpanded() ? UINT32_MAX : level;
      // Raising the index first puts each row directly below the one shown before it.
      BListView::AddItem(fFull[i], ++shownAt);
    }
  }
  const int32 row = BListView::IndexOf(item);
  if (row >= 0) InvalidateItem(row);
}

// Only this row's flag changes. Expanded descendants keep theirs, so expanding the row again
// brings back the same view.
void ColumnListView::Collapse(BListItem* item) {
  const int32 index = _FullIndex(item);
  if (!fHierarchical || index < 0 || !item->IsExpanded()) return;
  item->SetExpanded(false);
  const int32 shownAt = BListView::IndexOf(item);
  if (shownAt < 0) return;
  int32 count = 0;
  while (shownAt + 1 + count < CountItems() &&
         static_cast<CLVListItem*>(ItemAt(shownAt + 1 + count))->OutlineLevel() >
             fFull[index]->OutlineLevel())
    count++;
  // Hidden rows lose their selection.
  for (int32 i = shownAt + 1; i <= shownAt + count; i++)
    if (IsItemSelected(i)) Deselect(i);
  if (count > 0) BListView::RemoveItems(shownAt + 1, count);
  InvalidateItem(shownAt);
}

// DrawItem paints the triangle in this rectangle and MouseDown tests clicks against it, so the two
// agree on its place. Without a shown expander column there is no triangle.
bool ColumnListView::_ExpanderRect(const CLVListItem* row, BRect rowFrame, BRect* rect) const {
  if (!fHierarchical || row == nullptr || !row->IsSuperItem()) return false;
  float x = 0;
  for (CLVColumn* column : fColumns) {
    if (!column->IsShown()) continue;
    if (column->Flags() & CLV_EXPANDER) {
      const float left = x + row->OutlineLevel() * kIndent;
      // A square as large as the column and the row allow, centred in the row's height: a column
      // 12 wide in a row of 20 pixels gives size 12, starting 4 below the top.
      const float size = std::min(column->Width(), rowFrame.Height() + 1);
      const float top = rowFrame.top + floorf((rowFrame.Height() + 1 - size) / 2);
      *rect = BRect(left, top, left + size - 1, top + size - 1);
      return true;
    }
    x += column->Width();
  }
  return false;
}

void ColumnListView::MouseDown(BPoint where) {
  if (fHierarchical) {
    const int32 index = BListView::IndexOf(where);
    CLVListItem* row = static_cast<CLVListItem*>(ItemAt(index));
    BRect triangle;
    if (row != nullptr && _ExpanderRect(row, ItemFrame(index), &triangle) &&
        triangle.Contains(where)) {
      if (row->IsExpanded())
        Collapse(row);
      else
        Expand(row);
      // Returning before the base class sees the press means that a click on the triangle does not
      // select the row.
      return;
    }
  }
  BListView::MouseDown(where);
}
