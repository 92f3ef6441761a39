// The installer's list control: selection, keys, tracking and reordering.
#include "SimpleListView.h"

#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <Window.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace {

// Keeps a row selection in step with mouse and keyboard input while leaving drawing and reactions
// to the subclass. The selection is held twice: as a flag in each item and as the bounds fFirst to
// fLast, with fAnchor as the fixed end and fCurrent as the moving end of a range. MouseDown()
// changes the flags for the click and can hand over to _Track(), which polls until release;
// KeyDown() goes through _Arrow(). Select() and DeSelect() touch flags and pixels only, so their
// callers must set the bounds, by hand or with _Recompute(), and then call SelectionSet().
const bigtime_t kPollInterval = 20000;

enum TrackMode { kTrackPlain, kTrackShift, kTrackCommand };

}  // namespace

ListItem::~ListItem() {}

StringItem::StringItem(const char* text) : text(strdup(text != nullptr ? text : "")) {}

StringItem::~StringItem() { free(text); }

SimpleListView::SimpleListView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags | B_FRAME_EVENTS) {}

ListItem* SimpleListView::ItemAt(int32 index) const {
  if (fItems == nullptr || index < 0 || index >= (int32)fItems->size()) return nullptr;
  return (*fItems)[index];
}

// Rows tile without overlap because a BRect includes its bottom edge: at height 16, row 2 covers
// 32 to 47 and row 3 starts at 48.
BRect SimpleListView::ItemFrame(int32 index) const {
  return BRect(0, index * fItemHeight, 1000, index * fItemHeight + fItemHeight - 1);
}

int32 SimpleListView::IndexOf(ListItem* item) const {
  for (int32 i = CountItems() - 1; i >= 0; i--)
    if (ItemAt(i) == item) return i;
  return -1;
}

bool SimpleListView::IsItemDisabled(int32) { return false; }

void SimpleListView::HighlightItem(bool on, int32 index, BRect* itemFrame) {
  if (on) InvertRect(itemFrame != nullptr ? *itemFrame : ItemFrame(index));
}

void SimpleListView::InvalidateItem(int32 index) { Invalidate(ItemFrame(index)); }

// Sets the flag and paints over the row as it is, without clearing it first. Rows that are
// disabled or already selected are left alone, so a highlight that inverts isn't applied twice.
void SimpleListView::Select(int32 index) {
  ListItem* item = ItemAt(index);
  if (item == nullptr || IsItemDisabled(index) || item->selected) return;
  item->selected = true;
  if (Window() != nullptr) DrawItem(Bounds(), index, nullptr);
}

void SimpleListView::DeSelect(int32 index) {
  ListItem* item = ItemAt(index);
  if (item == nullptr || IsItemDisabled(index) || !item->selected) return;
  item->selected = false;
  if (Window() != nullptr) {
    BRect frame = ItemFrame(index);
    // The row is wiped before DrawItem(), which would otherwise draw the plain row over the old
    // highlight.
    FillRect(frame, B_SOLID_LOW);
    DrawItem(Bounds(), index, &frame);
  }
}

void SimpleListView::ToggleSelect(int32 index) {
  ListItem* item = ItemAt(index);
  if (item == nullptr) return;
  item->selected = !item->selected;
  if (Window() != nullptr) {
    BRect frame = ItemFrame(index);
    if (!item->selected) FillRect(frame, B_SOLID_LOW);
    DrawItem(Bounds(), index, &frame);
  }
}

// For selecting from code: sets the flag and widens the bounds to take in the row, without drawing
// or SelectionSet(). With bounds 3 to 5, row 8 makes them 3 to 8, though 6 and 7 stay unselected.
void SimpleListView::SelectItem(int32 index) {
  ListItem* item = ItemAt(index);
  if (item == nullptr) return;
  item->selected = true;
  if (fFirst < 0) {
    fFirst = fLast = fAnchor = fCurrent = index;
  } else if (index < fFirst) {
    fFirst = fCurrent = index;
  } else if (index > fLast) {
    fLast = fCurrent = index;
  }
}

void SimpleListView::SelectItem(ListItem* item) {
  const int32 index = IndexOf(item);
  if (index >= 0) SelectItem(index);
}

void SimpleListView::SelectNoItems() {
  if (fFirst >= 0)
    for (int32 i = fFirst; i <= fLast; i++)
      if (ListItem* item = ItemAt(i)) item->selected = false;
  fFirst = fLast = fAnchor = fCurrent = -1;
}

void SimpleListView::SelectAllItems() {
  for (int32 i = 0; i < CountItems(); i++) ItemAt(i)->selected = true;
  fFirst = fAnchor = 0;
  fLast = fCurrent = CountItems() - 1;
}

// To be called after the item list changes. Bounds that reach past the new end are dropped as a
// whole, not trimmed, and the subclass is told.
void SimpleListView::Update() {
  FixupScrollBar();
  if (fFirst >= CountItems() || fLast >= CountItems()) {
    fFirst = fLast = fAnchor = fCurrent = -1;
    SelectionSet();
  }
  Invalidate();
}

void SimpleListView::ReorderItem(int32 from, int32 to) {
  if (from == to || fItems == nullptr || from < 0 || from >= CountItems()) return;
  ListItem* item = (*fItems)[from];
  fItems->erase(fItems->begin() + from);
  // The item lands just below row `to` as counted before the erase. Moving 5 to 2 inserts at 3;
  // moving 2 to 5 inserts at 5, since the erase shifted row 5 up to 4. A target of -1 puts it at
  // the top.
  int32 at = to < from ? to + 1 : to;
  at = std::max<int32>(0, std::min<int32>(at, (int32)fItems->size()));
  fItems->insert(fItems->begin() + at, item);
  Invalidate();
}

void SimpleListView::Draw(BRect update) {
  const int32 first = (int32)(update.top / fItemHeight);
  const int32 last = std::min<int32>((int32)(update.bottom / fItemHeight), CountItems() - 1);
  if (first < 0) return;
  BRect frame = ItemFrame(first);
  const float step = (float)(int32)fItemHeight;
  for (int32 i = first; i <= last; i++) {
    DrawItem(update, i, &frame);
    frame.OffsetBy(0, step);
  }
}

void SimpleListView::FixupScrollBar() {
  BScrollBar* bar = ScrollBar(B_VERTICAL);
  if (bar == nullptr) return;
  int32 total = (int32)(CountItems() * fItemHeight);
  const int32 visible = (int32)Bounds().Height();
  // A list that fits gets an empty range and proportion 1. With 10 rows of 16 and a visible height
  // of 100, total is 160, the range 0 to 60 and the proportion 0.625.
  if (total - 1 < visible) total = visible;
  bar->SetRange(0, (float)(total - visible));
  bar->SetProportion(total > 0 ? (float)visible / (float)total : 1);
  bar->SetValue(Bounds().top);
  bar->SetSteps(fItemHeight / 2, (float)visible);
}

void SimpleListView::ScrollTo(BPoint where) {
  if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
    float min = 0, max = 0;
    bar->GetRange(&min, &max);
    where.y = std::max(min, std::min(max, where.y));
  }
  BView::ScrollTo(where);
}

void SimpleListView::AttachedToWindow() {
  fScrollView = dynamic_cast<BScrollView*>(Parent());
  FixupScrollBar();
  SetViewColor(255, 255, 255);
}

void SimpleListView::FrameResized(float width, float height) {
  BView::FrameResized(width, height);
  FixupScrollBar();
}

void SimpleListView::MakeFocus(bool focus) {
  BView::MakeFocus(focus);
  if (fHighlight && fScrollView != nullptr) fScrollView->SetBorderHighlighted(focus);
}

void SimpleListView::WindowActivated(bool active) {
  BView::WindowActivated(active);
  if (IsFocus() && fHighlight && fScrollView != nullptr) fScrollView->SetBorderHighlighted(active);
}

void SimpleListView::_Recompute() {
  fFirst = fLast = -1;
  for (int32 i = 0; i < CountItems(); i++) {
    if (!ItemAt(i)->selected) continue;
    if (fFirst < 0) fFirst = i;
    fLast = i;
  }
}

// Moves the current end of a Shift range to `row`: anchor..row selected,
// what fell out of that range deselected.
void SimpleListView::_ExtendTo(int32 row) {
  if (fAnchor < 0) fAnchor = fCurrent = row;
  // With anchor 3, current end 7 and row 5, rows 6 and 7 are deselected and 3 to 5 selected; rows
  // outside both ranges are not touched.
  const int32 oldLow = std::min(fAnchor, fCurrent), oldHigh = std::max(fAnchor, fCurrent);
  const int32 low = std::min(fAnchor, row), high = std::max(fAnchor, row);
  for (int32 i = oldLow; i <= oldHigh; i++)
    if (i < low || i > high) DeSelect(i);
  for (int32 i = low; i <= high; i++) Select(i);
  fCurrent = row;
}

// Inverts a two-pixel bar at the lower edge of the row, so a second call with the same row takes
// it away again.
void SimpleListView::_DrawBar(int32 row) {
  const float y = (row + 1) * fItemHeight - 1;
  const BRect bounds = Bounds();
  if (y - 1 < bounds.top || y > bounds.bottom) return;
  SetDrawingMode(B_OP_INVERT);
  FillRect(BRect(0, y, bounds.right, y + 1), B_MIXED_COLORS);
  SetDrawingMode(B_OP_COPY);
}

void SimpleListView::MouseDown(BPoint where) {
  MakeFocus(true);
  int32 modifiers = 0, clicks = 1;
  if (BMessage* message = Window()->CurrentMessage()) {
    message->FindInt32("modifiers", &modifiers);
    message->FindInt32("clicks", &clicks);
  }
  const int32 row = _RowAt(where.y);
  // The cast in _RowAt() turns a small negative y into row 0, so the sign is tested on its own.
  if (where.y < 0 || row >= CountItems() || IsItemDisabled(row)) return;
  // The first click of the pair has already selected the row. The second waits for the release and
  // invokes only when the pointer is still over the same row.
  if (clicks == 2 && row == fFirst) {
    BPoint point;
    uint32 buttons = 0;
    GetMouse(&point, &buttons);
    while (buttons != 0) {
      snooze(kPollInterval);
      GetMouse(&point, &buttons);
    }
    if (point.y >= 0 && _RowAt(point.y) == row) Invoke(row);
    return;
  }
  TrackMode mode = kTrackPlain;
  if ((modifiers & B_SHIFT_KEY) != 0 && fMultiple) {
    mode = kTrackShift;
    // Tests whether row and fCurrent lie on opposite sides of the anchor: anchor 5, current 8 and
    // row 2 give -9. Rows 2 to 5 are then added to 5 to 8, and 8 becomes the anchor.
    if (fCurrent >= 0 && fAnchor >= 0 && (row - fAnchor) * (fCurrent - fAnchor) < 0) {
      // The far side of the anchor: the old current end becomes the anchor.
      const int32 oldCurrent = fCurrent;
      for (int32 i = std::min(fAnchor, row); i <= std::max(fAnchor, row); i++) Select(i);
      fAnchor = oldCurrent;
      fCurrent = row;
    } else {
      _ExtendTo(row);
    }
  } else if ((modifiers & B_COMMAND_KEY) != 0 && fMultiple) {
    mode = kTrackCommand;
    ToggleSelect(row);
    fAnchor = fCurrent = row;
  } else {
    if (fFirst >= 0)
      for (int32 i = fFirst; i <= fLast; i++)
        if (i != row) DeSelect(i);
    fFirst = fLast = fAnchor = fCurrent = row;
    Select(row);
    // With reordering off the click ends here and reports at once; otherwise _Track() reports
    // after the release.
    if (!fDragReorder) {
      SelectionSet();
      return;
    }
    SetPenSize(1);
  }
  _Track(row, (uint32)mode);
}

void SimpleListView::_Track(int32 start, uint32 trackMode) {
  const TrackMode mode = (TrackMode)trackMode;
  // Read after the toggle in MouseDown(), so a Command drag gives the rows it passes the state the
  // first row just took.
  const bool paint = ItemAt(start) != nullptr && ItemAt(start)->selected;
  SetHighColor(0, 0, 0);
  SetLowColor(255, 255, 255);
  // -2 means no bar is drawn, because -1 is already a drop position, above the first row.
  int32 barRow = -2;
  BPoint point;
  uint32 buttons = 0;
  GetMouse(&point, &buttons);
  while (buttons != 0) {
    BRect bounds = Bounds();
    if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
      float min = 0, max = 0, small = 0, large = 0;
      bar->GetRange(&min, &max);
      bar->GetSteps(&small, &large);
      if (point.y < bounds.top && bounds.top > min) {
        ScrollBy(0, -small);
        Window()->UpdateIfNeeded();
      } else if (point.y > bounds.bottom && bounds.top < max) {
        ScrollBy(0, small);
        Window()->UpdateIfNeeded();
      }
    }
    int32 row = _RowAt(std::max(0.f, point.y));
    row = std::max<int32>(0, std::min<int32>(row, CountItems() - 1));
    switch (mode) {
      case kTrackShift:
        if (row != fCurrent) _ExtendTo(row);
        break;
      case kTrackCommand:
        if (row != fCurrent) {
          // A fast drag can jump several rows between polls; from 3 to 6 this paints 4, 5 and 6.
          const int32 step = row > fCurrent ? 1 : -1;
          for (int32 i = fCurrent + step; i != row + step; i += step) {
            if (paint)
              Select(i);
            else
              DeSelect(i);
          }
          fCurrent = row;
        }
        break;
      case kTrackPlain:
        if (point.y < Bounds().top) row = -1;
        if (row != fCurrent) {
          if (barRow != -2) _DrawBar(barRow);
          barRow = -2;
          if (row != start) {
            _DrawBar(row);
            barRow = row;
          }
          fCurrent = row;
        }
        break;
    }
    snooze(kPollInterval);
    GetMouse(&point, &buttons);
  }
  if (mode == kTrackPlain) {
    if (barRow != -2) _DrawBar(barRow);
    if (fCurrent != start && fCurrent != start - 1) {
      ReorderItem(start, fCurrent);
      // After an upward move the row sits one below the drop row: 5 dropped on 2 ends at 3.
      // Downward, the drop row's index is already its new place.
      if (fCurrent < start) fCurrent++;
    } else {
      fCurrent = start;
    }
    fFirst = fLast = fAnchor = fCurrent;
  } else {
    _Recompute();
    // A drag that deselected may have left the anchor on an unselected row, so both ends move to
    // the first row still selected, or to -1.
    if (!paint && mode == kTrackCommand) fAnchor = fCurrent = fFirst;
  }
  SelectionSet();
}

void SimpleListView::_Arrow(bool up, bool extend) {
  const int32 count = CountItems();
  if (count == 0) return;
  int32 next;
  if (up) {
    if (fCurrent == 0) return;
    if (fCurrent < 0) {
      if (IsItemDisabled(0)) return;
      next = 0;
    } else {
      next = fCurrent - 1;
      while (next >= 0 && IsItemDisabled(next)) next--;
      if (next < 0) return;
    }
  } else {
    if (fCurrent == count - 1) return;
    next = fCurrent < 0 ? 0 : fCurrent + 1;
    while (next < count && IsItemDisabled(next)) next++;
    if (next >= count) return;
  }
  if (extend && fCurrent >= 0) {
    // Moving back toward the anchor gives up the row being left; moving away adds the next one.
    // With anchor 2 and current 4, up deselects 4 and down selects 5.
    const bool shrinking = up ? fAnchor < fCurrent : fCurrent < fAnchor;
    if (shrinking)
      DeSelect(fCurrent);
    else
      Select(next);
    fCurrent = next;
    _Recompute();
  } else {
    if (fFirst >= 0)
      for (int32 i = fFirst; i <= fLast; i++) DeSelect(i);
    Select(next);
    fFirst = fLast = fAnchor = fCurrent = next;
  }
  if (up && (fCurrent - 1) * fItemHeight < Bounds().top) ScrollBy(0, -fItemHeight);
  if (!up && (fCurrent + 1) * fItemHeight > Bounds().bottom) ScrollBy(0, fItemHeight);
  SelectionSet();
}

void SimpleListView::KeyDown(const char* bytes, int32 numBytes) {
  int32 modifiers = 0;
  if (BMessage* message = Window()->CurrentMessage()) message->FindInt32("modifiers", &modifiers);
  const bool extend = (modifiers & B_SHIFT_KEY) != 0 && fMultiple;
  switch (bytes[0]) {
    case B_ENTER:
      if (fFirst >= 0 && fFirst == fLast) Invoke(fFirst);
      return;
    case B_PAGE_UP:
      // One row less than the visible height, so a row of the old page stays in view. The
      // selection does not move.
      ScrollBy(0, -(Bounds().Height() - fItemHeight));
      return;
    case B_PAGE_DOWN:
      ScrollBy(0, Bounds().Height() - fItemHeight);
      return;
    case B_UP_ARROW:
      _Arrow(true, extend);
      return;
    case B_DOWN_ARROW:
      _Arrow(false, extend);
      return;
    default:
      break;
  }
  BView::KeyDown(bytes, numBytes);
}
