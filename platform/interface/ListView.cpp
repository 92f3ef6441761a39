// BListView: rows, lazy layout, selection, default keys and clicks.
#include <ListView.h>

#include <Looper.h>
#include <Message.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <Window.h>

#include <math.h>

#include <algorithm>

namespace {

// Shows a column of items it does not own, stacked by whole-pixel heights. fTops runs parallel to
// fItems, but just its first fLaidOut entries are valid; _LayOutTo fills in more when a position
// is needed, while fTotalHeight is kept up to date on each insertion and removal. Selection lives
// in the items, with fSelectedCount as its tally, so changes here go through _SetSelected. fAnchor
// is the fixed end of a range selection and fLast the end that keys and clicks move; both are -1
// when unset. Mouse and key input end in the selection methods, which report through
// _SelectionChangedBy.
float row_height(const BListItem* item) { return ceilf(item->Height()); }

// The modifiers of the input message being handled, else the live ones.
int32 event_modifiers(BWindow* window) {
  int32 mods = (int32)modifiers();
  BMessage* current = window != nullptr ? window->CurrentMessage() : nullptr;
  if (current != nullptr) current->FindInt32("modifiers", &mods);
  return mods;
}

}  // namespace

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags), fType(type) {
  SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
  SetLowColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
}

BListView::~BListView() { delete fSelectionMessage; }

void BListView::AttachedToWindow() {
  // A target set before attaching is kept; otherwise messages go to the window.
  if (!Messenger().IsValid()) SetTarget(Window());
  BFont font;
  GetFont(&font);
  // Items added before attaching were counted with heights not yet taken from this font, so the
  // sum starts again.
  fTotalHeight = 0;
  for (BListItem* item : fItems) {
    item->Update(this, &font);
    fTotalHeight += row_height(item);
  }
  // Cached tops came from the old heights; the array keeps its length and is refilled on demand.
  fLaidOut = 0;
  _UpdateScrollBar();
}

// ---- layout ----

void BListView::_LayOutTo(int32 index) const {
  if (index >= (int32)fItems.size()) index = (int32)fItems.size() - 1;
  // Extends the valid prefix from where it stopped. Heights 13, 13 and 20 give tops 0, 13 and 26.
  // On an empty list index becomes -1 and nothing runs.
  for (int32 i = fLaidOut; i <= index; i++)
    fTops[i] = i == 0 ? 0 : fTops[i - 1] + row_height(fItems[i - 1]);
  if (index + 1 > fLaidOut) fLaidOut = index + 1;
}

float BListView::_ItemTop(int32 index) const {
  _LayOutTo(index);
  return fTops[index];
}

BRect BListView::ItemFrame(int32 index) {
  if (index < 0 || index >= CountItems()) return BRect();
  const float top = _ItemTop(index);
  const BRect bounds = Bounds();
  // Rectangle edges are inclusive, hence the -1: a row at top 13 with height 13 covers 13 to 25
  // and the next starts at 26.
  return BRect(bounds.left, top, bounds.right, top + row_height(fItems[index]) - 1);
}

int32 BListView::IndexOf(BPoint point) const {
  if (fItems.empty() || point.y < 0) return -1;
  // The binary search reads the whole array, so every top must be valid first.
  _LayOutTo((int32)fItems.size() - 1);
  // Finds the first top beyond the point; the row before it is the candidate. With tops 0, 13 and
  // 26, y = 20 stops at entry 2 and gives row 1, and y = 13 also gives row 1.
  auto after = std::upper_bound(fTops.begin(), fTops.end(), point.y);
  const int32 index = (int32)(after - fTops.begin()) - 1;
  // The last row has no successor to bound it, so a point below it is caught here.
  if (index < 0 || point.y >= fTops[index] + row_height(fItems[index])) return -1;
  return index;
}

void BListView::InvalidateItem(int32 index) {
  if (index < 0 || index >= CountItems() || Window() == nullptr) return;
  Invalidate(ItemFrame(index));
}

void BListView::_UpdateScrollBar() {
  BScrollBar* bar = ScrollBar(B_VERTICAL);
  if (bar == nullptr) return;
  // Inclusive edges again: a bounds height of 99 shows 100 pixels. With ten rows of 13 the range
  // is 0 to 30 and the proportion 100 / 130.
  const float visible = Bounds().Height() + 1;
  const float room = fTotalHeight - visible;
  bar->SetRange(0, room > 0 ? room : 0);
  bar->SetProportion(fTotalHeight > 0 ? visible / fTotalHeight : 1);
  const float step = fItems.empty() ? 20 : std::max(1.0f, row_height(fItems[0]));
  // A page step keeps one row of overlap: 100 visible and rows of 13 give 87. A view no taller
  // than a row steps by the row.
  bar->SetSteps(step, visible > step ? visible - step : step);
}

void BListView::FrameResized(float, float) { _UpdateScrollBar(); }

void BListView::Draw(BRect updateRect) {
  if (fItems.empty()) return;
  _LayOutTo((int32)fItems.size() - 1);
  auto after = std::upper_bound(fTops.begin(), fTops.end(), updateRect.top);
  // Starts at the row holding the top of the update area, so rows above it are not visited.
  int32 index = std::max<int32>(0, (int32)(after - fTops.begin()) - 1);
  const BRect bounds = Bounds();
  for (; index < (int32)fItems.size() && fTops[index] <= updateRect.bottom; index++) {
    BListItem* item = fItems[index];
    const BRect frame(bounds.left, fTops[index], bounds.right, fTops[index] + row_height(item) - 1);
    // A fractional update top such as 12.5 can fall between one row's bottom at 12 and the next
    // top at 13; that row needs no drawing.
    if (frame.bottom >= updateRect.top) item->DrawItem(this, frame, false);
  }
}

void BListView::MakeFocus(bool focus) {
  BView::MakeFocus(focus);
  BScrollView* scroller = dynamic_cast<BScrollView*>(Parent());
  if (scroller != nullptr) scroller->SetBorderHighlighted(focus);
}

// ---- rows ----

void BListView::_Inserted(int32 index) {
  // Called once the item is in fItems; brings tops, totals, selection indices and screen into line
  // with it.
  BListItem* item = fItems[index];
  if (Window() != nullptr) {
    BFont font;
    GetFont(&font);
    // Must precede row_height, which reads the height this sets.
    item->Update(this, &font);
  }
  // Rows below move down by the new row's height: their tops stay valid.
  const float height = row_height(item);
  // The new row takes over the top of the row it displaces. Inserting height 20 at row 1 of tops
  // 0, 13, 26 gives 0, 13, 33, 46.
  if (fLaidOut > index) {
    fTops.insert(fTops.begin() + index, fTops[index]);
    for (int32 i = index + 1; i <= fLaidOut; i++) fTops[i] += height;
    fLaidOut++;
  } else {
    // A placeholder that keeps fTops as long as fItems; it lies beyond the valid prefix and is
    // computed before use.
    fTops.insert(fTops.begin() + index, 0);
  }
  fTotalHeight += height;
  // An item can arrive already selected, and the tally must include it.
  if (item->IsSelected()) fSelectedCount++;
  // Keeps both indices on the same items; -1 is below any valid index and stays.
  if (fAnchor >= index) fAnchor++;
  if (fLast >= index) fLast++;
  if (Window() != nullptr) {
    const BRect bounds = Bounds();
    const float top = _ItemTop(index);
    // Rows above are unmoved, so painting starts at the new row, and is skipped if that lies below
    // the visible part.
    if (top <= bounds.bottom) Invalidate(BRect(bounds.left, top, bounds.right, bounds.bottom));
    _UpdateScrollBar();
  }
}

// The item has already left fItems, so its height is passed in by the caller.
void BListView::_Removed(int32 index, float height) {
  // Rows below move up by the removed row's height.
  fTops.erase(fTops.begin() + index);
  if (fLaidOut > index) {
    fLaidOut--;
    for (int32 i = index; i < fLaidOut; i++) fTops[i] -= height;
  }
  fTotalHeight -= height;
  // A removed anchor becomes -1, which the next test leaves alone.
  if (fAnchor == index) fAnchor = -1;
  if (fAnchor > index) fAnchor--;
  if (fLast == index) fLast = -1;
  if (fLast > index) fLast--;
  if (Window() != nullptr) {
    const BRect bounds = Bounds();
    // After removing the last row no row has this index; the reduced total is where the row began.
    const float top = index < CountItems() ? _ItemTop(index) : fTotalHeight;
    if (top <= bounds.bottom) Invalidate(BRect(bounds.left, top, bounds.right, bounds.bottom));
    _UpdateScrollBar();
  }
}

bool BListView::AddItem(BListItem* item) { return AddItem(item, CountItems()); }

bool BListView::AddItem(BListItem* item, int32 index) {
  // An index equal to the count is allowed and appends.
  if (item == nullptr || index < 0 || index > CountItems()) return false;
  fItems.insert(fItems.begin() + index, item);
  _Inserted(index);
  return true;
}

bool BListView::RemoveItem(BListItem* item) { return RemoveItem(IndexOf(item)) != nullptr; }

BListItem* BListView::RemoveItem(int32 index) {
  if (index < 0 || index >= CountItems()) return nullptr;
  BListItem* item = fItems[index];
  // The item keeps its own selected flag after removal; just the tally drops. The report comes
  // last, when a hook or receiver finds the list consistent.
  const bool wasSelected = item->IsSelected();
  if (wasSelected) fSelectedCount--;
  fItems.erase(fItems.begin() + index);
  _Removed(index, row_height(item));
  _SelectionChangedBy(wasSelected);
  return item;
}

bool BListView::RemoveItems(int32 index, int32 count) {
  // Comparing with the count minus `count` avoids the overflow that index + count could have.
  if (index < 0 || count < 0 || index > CountItems() - count) return false;
  bool selectionChanged = false;
  for (int32 i = 0; i < count; i++) {
    // The following row slides into the same index after each removal, so the index stays fixed.
    BListItem* item = fItems[index];
    if (item->IsSelected()) {
      fSelectedCount--;
      selectionChanged = true;
    }
    fItems.erase(fItems.begin() + index);
    _Removed(index, row_height(item));
  }
  // One report covers the whole batch.
  _SelectionChangedBy(selectionChanged);
  return true;
}

void BListView::MakeEmpty() {
  const bool hadSelection = fSelectedCount > 0;
  // Drops the pointers alone; the items remain with their owner, selected flags included.
  fItems.clear();
  fTops.clear();
  fLaidOut = 0;
  fTotalHeight = 0;
  fSelectedCount = 0;
  fAnchor = fLast = -1;
  if (Window() != nullptr) {
    Invalidate();
    ScrollTo(Bounds().left, 0);
    _UpdateScrollBar();
  }
  _SelectionChangedBy(hadSelection);
}

BListItem* BListView::ReplaceItem(int32 index, BListItem* item) {
  if (item == nullptr || index < 0 || index >= CountItems()) return nullptr;
  // Replacing a selected row reports the change from the removal, before the new item is in place.
  BListItem* old = RemoveItem(index);
  AddItem(item, index);
  return old;
}

BListItem* BListView::ItemAt(int32 index) const {
  return index >= 0 && index < CountItems() ? fItems[index] : nullptr;
}

int32 BListView::IndexOf(const BListItem* item) const {
  if (item == nullptr) return -1;
  auto at = std::find(fItems.begin(), fItems.end(), item);
  return at == fItems.end() ? -1 : (int32)(at - fItems.begin());
}

int32 BListView::CountItems() const { return (int32)fItems.size(); }

bool BListView::IsEmpty() const { return fItems.empty(); }

void BListView::SortItems(int (*compare)(const void*, const void*)) {
  std::vector<BListItem*> order(fItems);
  // The comparison receives addresses of item pointers, as with qsort, so it must dereference
  // twice. Equal items keep their order.
  std::stable_sort(order.begin(), order.end(),
                   [compare](BListItem* a, BListItem* b) { return compare(&a, &b) < 0; });
  _Reorder(order);
}

void BListView::_Reorder(const std::vector<BListItem*>& order) {
  if (order.size() != fItems.size()) return;
  fItems = order;
  // Tops depend on order and are rebuilt; the total height and selected count do not.
  fLaidOut = 0;
  // Old indices may now name other items, so both restart at the first selected row, or -1 if
  // none.
  fAnchor = fLast = CurrentSelection(0);
  if (Window() != nullptr) Invalidate();
}

void BListView::DoForEach(bool (*func)(BListItem* item)) {
  // A true result from the callback stops the walk. The count is read again each round, so the
  // bound follows a callback that removes rows.
  for (int32 i = 0; i < CountItems(); i++)
    if (func(fItems[i])) break;
}

void BListView::DoForEach(bool (*func)(BListItem* item, void* data), void* data) {
  for (int32 i = 0; i < CountItems(); i++)
    if (func(fItems[i], data)) break;
}

// ---- selection ----

int32 BListView::CurrentSelection(int32 i) const {
  if (i < 0 || i >= fSelectedCount) return -1;
  // The countdown moves on selected rows alone, because && tests it last. With rows 1 and 4
  // selected, i = 1 passes row 1 and returns 4.
  for (int32 index = 0; index < CountItems(); index++)
    if (fItems[index]->IsSelected() && i-- == 0) return index;
  return -1;
}

bool BListView::IsItemSelected(int32 index) const {
  return index >= 0 && index < CountItems() && fItems[index]->IsSelected();
}

// Changes the item's flag and the tally together and tells whether anything changed. The index
// must be valid; callers check or clamp it.
bool BListView::_SetSelected(int32 index, bool selected) {
  BListItem* item = fItems[index];
  if (item->IsSelected() == selected) return false;
  if (selected) {
    item->Select();
    fSelectedCount++;
  } else {
    item->Deselect();
    fSelectedCount--;
  }
  InvalidateItem(index);
  return true;
}

bool BListView::_SelectOnly(int32 from, int32 to) {
  bool changed = false;
  // Rows outside the range go first, ending early once nothing is selected. `|=` still calls
  // _SetSelected when `changed` is already true, where || would skip it. Rows already in the
  // wanted state are not repainted.
  for (int32 i = 0; i < CountItems() && fSelectedCount > 0; i++)
    if (i < from || i > to) changed |= _SetSelected(i, false);
  for (int32 i = from; i <= to; i++) changed |= _SetSelected(i, true);
  return changed;
}

void BListView::_SelectionChangedBy(bool changed) {
  if (!changed) return;
  SelectionChanged();
  // The null test matters: Invoke(nullptr) would send the invocation message instead.
  if (fSelectionMessage != nullptr) Invoke(fSelectionMessage);
}

void BListView::SelectionChanged() {}

void BListView::Select(int32 index, bool extend) {
  if (index < 0 || index >= CountItems()) return;
  bool changed;
  // A single-selection list ignores `extend` and replaces the selection.
  if (extend && fType == B_MULTIPLE_SELECTION_LIST)
    changed = _SetSelected(index, true);
  else
    changed = _SelectOnly(index, index);
  // Set before reporting, so a hook that selects another row has the last word.
  fAnchor = fLast = index;
  _SelectionChangedBy(changed);
}

void BListView::Select(int32 from, int32 to, bool extend) {
  if (from > to) std::swap(from, to);
  if (from < 0) from = 0;
  // On an empty list this makes `to` -1, below `from`, and the call ends.
  if (to >= CountItems()) to = CountItems() - 1;
  if (from > to) return;
  if (fType == B_SINGLE_SELECTION_LIST) {
    // One row must stand for the range: the higher index, so Select(5, 2) picks row 5.
    Select(to, false);
    return;
  }
  bool changed = false;
  if (extend) {
    for (int32 i = from; i <= to; i++) changed |= _SetSelected(i, true);
  } else {
    changed = _SelectOnly(from, to);
  }
  fAnchor = from;
  fLast = to;
  _SelectionChangedBy(changed);
}

void BListView::Deselect(int32 index) {
  if (index < 0 || index >= CountItems()) return;
  // The anchor and last row are left where they were.
  _SelectionChangedBy(_SetSelected(index, false));
}

void BListView::DeselectAll() {
  bool changed = false;
  for (int32 i = 0; i < CountItems() && fSelectedCount > 0; i++) changed |= _SetSelected(i, false);
  _SelectionChangedBy(changed);
}

// ---- messages ----

void BListView::SetSelectionMessage(BMessage* message) {
  // Passing the message already held must not delete it.
  if (message == fSelectionMessage) return;
  delete fSelectionMessage;
  fSelectionMessage = message;
}

void BListView::SetInvocationMessage(BMessage* message) { SetMessage(message); }

status_t BListView::Invoke(BMessage* message) {
  if (message == nullptr) message = Message();
  if (message == nullptr) return B_BAD_VALUE;
  // The added fields go into a copy; otherwise the kept message would gain more of them on each
  // call.
  BMessage copy(*message);
  copy.AddInt64("when", system_time());
  copy.AddPointer("source", this);
  // One "index" entry per selected row, in ascending order, and none without a selection.
  for (int32 i = 0; i < CountItems(); i++)
    if (fItems[i]->IsSelected()) copy.AddInt32("index", i);
  return BInvoker::Invoke(&copy);
}

// ---- scrolling ----

void BListView::ScrollToItem(int32 index) {
  if (index < 0 || index >= CountItems()) return;
  const BRect frame = ItemFrame(index);
  const BRect bounds = Bounds();
  // Scrolls as little as needed: a row above the view goes to its top edge, one below to its
  // bottom edge. A row bottom of 259 with a bounds height of 99 scrolls to 160.
  if (frame.top < bounds.top)
    ScrollTo(bounds.left, frame.top);
  else if (frame.bottom > bounds.bottom)
    ScrollTo(bounds.left, std::max(0.0f, frame.bottom - bounds.Height()));
}

// Without a selection the index is -1, which ScrollToItem ignores.
void BListView::ScrollToSelection() { ScrollToItem(CurrentSelection(0)); }

// ---- input ----

void BListView::MouseDown(BPoint where) {
  if (Flags() & B_NAVIGABLE) MakeFocus(true);
  const int32 index = IndexOf(where);
  // A click below the last row keeps the selection.
  if (index < 0) return;
  int32 clicks = 1;
  const int32 mods = event_modifiers(Window());
  BMessage* current = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
  if (current != nullptr) current->FindInt32("clicks", &clicks);
  // A repeated click invokes when it hits the selected row that was handled last; on another row
  // it counts as an ordinary click.
  if (clicks >= 2 && IsItemSelected(index) && index == fLast) {
    Invoke();
    return;
  }
  if (fType == B_MULTIPLE_SELECTION_LIST && (mods & B_SHIFT_KEY) && fAnchor >= 0) {
    // The hook run by the report may call Select and move fAnchor, so the range's fixed end is
    // saved and restored. With anchor 3, a shift-click on 6 selects 3 to 6, and another on 1
    // selects 1 to 3.
    const int32 anchor = fAnchor;
    _SelectionChangedBy(_SelectOnly(std::min(anchor, index), std::max(anchor, index)));
    fAnchor = anchor;
    fLast = index;
  } else if (fType == B_MULTIPLE_SELECTION_LIST && (mods & B_COMMAND_KEY)) {
    if (IsItemSelected(index)) {
      Deselect(index);
      // Deselect does not move these, so a later shift-click extends from the row toggled off.
      fAnchor = fLast = index;
    } else {
      Select(index, true);
    }
  } else {
    Select(index, false);
  }
}

void BListView::_MoveSelection(int32 to, bool extend) {
  if (CountItems() == 0) return;
  // Callers may pass one past either end: Up on row 0 asks for -1 and stays at 0.
  to = std::max<int32>(0, std::min(to, CountItems() - 1));
  if (extend && fType == B_MULTIPLE_SELECTION_LIST && fAnchor >= 0) {
    const int32 anchor = fAnchor;
    _SelectionChangedBy(_SelectOnly(std::min(anchor, to), std::max(anchor, to)));
    fAnchor = anchor;
    fLast = to;
  } else {
    Select(to, false);
  }
  ScrollToItem(to);
}

void BListView::KeyDown(const char* bytes, int32 numBytes) {
  if (numBytes != 1) {
    BView::KeyDown(bytes, numBytes);
    return;
  }
  const bool shift = (event_modifiers(Window()) & B_SHIFT_KEY) != 0;
  const int32 last = CountItems() - 1;
  const float page = Bounds().Height() + 1;
  switch (bytes[0]) {
    case B_UP_ARROW:
      // With no last row, Up enters from the bottom and Down from the top.
      _MoveSelection(fLast < 0 ? last : fLast - 1, shift);
      break;
    case B_DOWN_ARROW:
      _MoveSelection(fLast < 0 ? 0 : fLast + 1, shift);
      break;
    case B_HOME:
      _MoveSelection(0, shift);
      break;
    case B_END:
      _MoveSelection(last, shift);
      break;
    case B_PAGE_UP:
    case B_PAGE_DOWN: {
      // An empty list has no top to read, so _ItemTop must not be called.
      if (last < 0) break;
      const int32 from = fLast < 0 ? 0 : fLast;
      // Looks one page away from the last row's top: page 100, rows of 13 and row 2 at 26 give y =
      // 126, which is row 9.
      const float y = _ItemTop(from) + (bytes[0] == B_PAGE_UP ? -page : page);
      int32 to = IndexOf(BPoint(0, y));
      // Beyond either end no row is found, so the move stops at the first or last row.
      if (to < 0) to = bytes[0] == B_PAGE_UP ? 0 : last;
      _MoveSelection(to, shift);
      break;
    }
    case B_ENTER:
      // Enter without a selection is consumed and does nothing.
      if (fSelectedCount > 0) Invoke();
      break;
    default:
      BView::KeyDown(bytes, numBytes);
      break;
  }
}
