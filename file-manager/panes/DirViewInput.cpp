// The pane list's keys, clicks, context menu, drags, marks, opening rows,
// going up and down a folder, and the selection across focus changes.
#include "DirView.h"

#include "DirListItem.h"
#include "DirPane.h"
#include "FtpLink.h"
#include "HalvrenEntry.h"

#include <AppDefs.h>
#include <Bitmap.h>
#include <FileIcons.h>
#include <Looper.h>
#include <Message.h>
#include <Mime.h>
#include <MenuItem.h>
#include <NodeInfo.h>
#include <PopUpMenu.h>
#include <Roster.h>
#include <Window.h>

#include <ctype.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <memory>

namespace {

// The modifiers of the input message being handled, else the live ones.
uint32 EventModifiers(BWindow* window) {
  int32 mods = (int32)modifiers();
  BMessage* current = window != nullptr ? window->CurrentMessage() : nullptr;
  if (current != nullptr) current->FindInt32("modifiers", &mods);
  return (uint32)mods;
}

// Searches by byte count, not up to a terminator, so a zero byte among the typed bytes does not
// cut the search short. The count must not be negative; FindKey turns away counts of zero or less
// first.
bool Contains(const char* bytes, int32 numBytes, char c) {
  return memchr(bytes, c, (size_t)numBytes) != nullptr;
}

// The first bytes that search the names: letters, digits and '.'.
const char kTypeAheadKeys[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.";

}  // namespace

// ---- marks ----

// Marks change flags, the marked list and the look of the rows; a range
// is redrawn at once, and the marked list is compacted in one pass, so
// marking every row of a large folder stays linear.
void DirView::Mark(int a, int b) {
  // The ends may come in either order and may lie outside the list. With 10 rows, (7, -1) becomes
  // 0 to 7 and (12, 15) becomes 12 to 9, which marks and redraws nothing; an empty list gives 0 to
  // -1.
  const int32 count = CountItems();
  const int from = std::max(std::min(a, b), 0);
  const int to = std::min(std::max(a, b), (int)count - 1);
  for (int i = from; i <= to; i++) {
    DirListItem* row = RowAt(i);
    // The parent row is never marked, whatever range a Shift-click spans:
    // an operation on it would copy, move or trash the folder above.
    if (row->marked || row->IsParent()) continue;
    // The flag and the list entry are set together. Skipping rows already flagged keeps a row from
    // entering markedList twice, which would make an operation handle it twice.
    row->marked = true;
    markedList.push_back(row);
  }
  if (from == to)
    InvalidateItem(from);
  else if (from < to)
    Invalidate();
}

void DirView::Unmark(int a, int b) {
  const int32 count = CountItems();
  const int from = std::max(std::min(a, b), 0);
  const int to = std::min(std::max(a, b), (int)count - 1);
  // Remembers whether a flag really went from set to clear. If none did, the pass over markedList
  // and the redraw are both skipped.
  bool changed = false;
  for (int i = from; i <= to; i++) {
    DirListItem* row = RowAt(i);
    changed |= row->marked;
    row->marked = false;
  }
  if (!changed) return;
  // The flags were cleared above, so a single pass drops the unmarked rows and keeps the others in
  // the order they were marked. Erasing row by row inside the loop would search the list again for
  // each one.
  markedList.erase(std::remove_if(markedList.begin(), markedList.end(),
                                  [](const DirListItem* row) { return !row->marked; }),
                   markedList.end());
  if (from == to)
    InvalidateItem(from);
  else
    Invalidate();
}

// Goes through Mark and Unmark so that flag, list and redraw stay in step. An index without a row
// is ignored, so callers may pass -1 for a click beside the rows.
void DirView::ToggleMark(int row) {
  DirListItem* item = RowAt(row);
  if (item == nullptr) return;
  if (item->marked)
    Unmark(row, row);
  else
    Mark(row, row);
}

void DirView::EmptyMarked() {
  // Walks the marked list, not all rows, and writes through its pointers. It must therefore run
  // while those rows still exist; FtpClear calls it before deleting them.
  if (markedList.empty()) return;
  for (DirListItem* row : markedList) row->marked = false;
  markedList.clear();
  Invalidate();
}

// Rebuilds the list from the row flags, without following the old pointers. It runs from the last
// row up, so marked rows 2, 5 and 7 end up listed as 7, 5, 2. An empty list is left empty without
// looking at the flags.
void DirView::UpdateMarkedList() {
  if (markedList.empty()) return;
  markedList.clear();
  for (int32 i = CountItems() - 1; i >= 0; i--)
    if (RowAt(i)->marked) markedList.push_back(RowAt(i));
}

// ---- keys ----

void DirView::_TypeAhead(char typed) {
  const int32 count = CountItems();
  // tolower is defined for unsigned char values, and the bytes of a non-ASCII name can be negative
  // as char; hence the cast here and on the names.
  const int c = tolower((uint8)typed);
  const int32 selected = CurrentSelection(0);
  // From the row after a selected row of that letter (wrapping), else from
  // the top: every row is looked at once.
  int32 start = 0;
  // With 10 rows and row 4 selected on that letter, the search visits 5 to 9 and then 0 to 4, so
  // repeated typing steps through the matches and a lone match stays selected. From row 9 the
  // start is 10, which the remainder below brings back to 0.
  if (selected >= 0 && tolower((uint8)RowAt(selected)->name[0]) == c) start = selected + 1;
  for (int32 k = 0; k < count; k++) {
    const int32 i = (start + k) % count;
    if (tolower((uint8)RowAt(i)->name[0]) == c) {
      Select(i, false);
      ScrollToSelection();
      return;
    }
  }
}

// Copy, move, link or pack of the marked rows, else the selected one (not
// the first row), handed to the window for the next pane.
void DirView::_SendOperation(uint32 code, const char* kind, bool) {
  const int32 selected = CurrentSelection(0);
  // With nothing marked, a missing selection (-1) and the parent row both fall below the first
  // entry row, so neither starts an operation.
  if (markedList.empty() && selected < _FirstEntryRow()) return;
  std::unique_ptr<BMessage> message(GetRefMsg(markedList.empty() ? selected : -1, code));
  if (message == nullptr) return;
  // StartDrag fills the same two fields with "true" and "Copy", so one receiver can tell a key
  // command from a drag. Copy, move and link share the code B_SIMPLE_DATA and differ just in
  // TypeOfCopy.
  message->AddString("Dragging", "false");
  message->AddString("TypeOfCopy", kind);
  _Dispatch(message.get(), Window());
}

// Every entry row flips; rows that were marked leave the list.
void DirView::_FlipMarks() {
  // Newly marked rows are appended during the loop and the rows that lost their flag are swept out
  // afterwards. If A is marked and B is not, the list goes from A to A, B and then to B.
  for (int32 i = _FirstEntryRow(); i < CountItems(); i++) {
    DirListItem* row = RowAt(i);
    row->marked = !row->marked;
    if (row->marked) markedList.push_back(row);
  }
  markedList.erase(std::remove_if(markedList.begin(), markedList.end(),
                                  [](const DirListItem* row) { return !row->marked; }),
                   markedList.end());
  Invalidate();
}

void DirView::_MarkSelected() {
  const int32 selected = CurrentSelection(0);
  if (selected >= _FirstEntryRow()) ToggleMark(selected);
}

// FindKey takes the first entry that fits, so the order matters: an entry that asks for a modifier
// must stand before the plain one for the same key, or Control-F5 would copy instead of pack. The
// columns are the key bytes, whether they may stand anywhere in the input or must be its first
// byte, the function key, the required modifiers, the action, and whether the list class gets the
// key afterwards.
const DirView::Key DirView::kKeys[] = {
    // Delete trashes the marked rows, else the selected one.
    {"\x7f", true, 0, 0, [](DirView& l, char) { l.Trash(); }, true},
    // Backspace goes up a folder; Space marks the selected row and sizes a
    // folder; Insert marks it and steps down.
    {"\x08", true, 0, 0, [](DirView& l, char) { l.NavigateUp(); }, true},
    {" ", true, 0, 0,
     [](DirView& l, char) {
       if (l.CurrentSelection(0) < l._FirstEntryRow()) return;
       l._MarkSelected();
       l.GetSize();
     },
     false},
    {"\x05", true, 0, 0,
     [](DirView& l, char) {
       // Steps down through the base class on purpose. This class's own KeyDown would search the
       // table again and, with Shift held, find the Shift-Down entry and toggle the mark straight
       // back.
       l._MarkSelected();
       const char down = B_DOWN_ARROW;
       l.ColumnListView::KeyDown(&down, 1);
     },
     false},
    // Command with a letter is a shortcut the window did not take: no search.
    {kTypeAheadKeys, false, 0, B_COMMAND_KEY, nullptr, false},
    {kTypeAheadKeys, false, 0, 0, [](DirView& l, char typed) { l._TypeAhead(typed); }, false},
    {"*", false, 0, 0, [](DirView& l, char) { l._FlipMarks(); }, false},
    {"+", false, 0, 0,
     [](DirView& l, char) {
       // Guards against a list without entries. With just a parent row the range would be (1, 0),
       // which Mark and Unmark turn round to 0 to 0, the parent row itself.
       if (l.CountItems() > l._FirstEntryRow()) l.Mark(l._FirstEntryRow(), l.CountItems() - 1);
     },
     false},
    {"-", false, 0, 0,
     [](DirView& l, char) {
       if (l.CountItems() > l._FirstEntryRow()) l.Unmark(l._FirstEntryRow(), l.CountItems() - 1);
     },
     false},
    // Shift with Up or Down marks the row it leaves.
    {"\x1e\x1f", true, 0, B_SHIFT_KEY, [](DirView& l, char) { l._MarkSelected(); }, true},
    // F1 help, F2 list again, F3 view, F4 edit, F5 copy (Control: pack; in
    // an archive: unpack), F6 move (Shift: rename), F7 new folder (Control:
    // query), F8 trash, F9 link.
    {"\x10", false, B_F1_KEY, 0, [](DirView& l, char) { l.NotifyParent(MSG_KEYBOARD_HELP); },
     true},
    {"\x10", false, B_F2_KEY, 0, [](DirView& l, char) { l.Refresh(); }, true},
    {"\x10", false, B_F3_KEY, 0,
     [](DirView& l, char) {
       l.Identify();
       l.OpenLister();
     },
     true},
    {"\x10", false, B_F4_KEY, 0, [](DirView& l, char) { l.OpenEditor(); }, true},
    {"\x10", false, B_F5_KEY, B_CONTROL_KEY,
     [](DirView& l, char) { l._SendOperation(MSG_PACK_ITEMS, "Pack", true); }, true},
    {"\x10", false, B_F5_KEY, 0,
     [](DirView& l, char) {
       // Inside an archive F5 sends a message code of its own; elsewhere it sends the general
       // B_SIMPLE_DATA operation.
       if (l.mode == MODE_ARCHIVE)
         l._SendOperation(MSG_ARCHIVE_ITEMS, "UnPack", true);
       else
         l._SendOperation(B_SIMPLE_DATA, "Copy", true);
     },
     true},
    // Renaming takes the selected row, never the parent row, even while
    // other rows are marked.
    {"\x10", false, B_F6_KEY, B_SHIFT_KEY,
     [](DirView& l, char) {
       if (!l.markedList.empty() || l.CurrentSelection(0) >= l._FirstEntryRow()) l.DoRename();
     },
     true},
    {"\x10", false, B_F6_KEY, 0,
     [](DirView& l, char) { l._SendOperation(B_SIMPLE_DATA, "Move", false); }, true},
    {"\x10", false, B_F7_KEY, B_CONTROL_KEY,
     [](DirView& l, char) {
       BMessage message(MSG_QUERY);
       l._Dispatch(&message, l.Window());
     },
     true},
    {"\x10", false, B_F7_KEY, 0,
     [](DirView& l, char) {
       BMessage message(MSG_NEW_FOLDER);
       l._Dispatch(&message, l.Window());
     },
     true},
    {"\x10", false, B_F8_KEY, 0, [](DirView& l, char) { l.Trash(); }, true},
    {"\x10", false, B_F9_KEY, 0,
     [](DirView& l, char) { l._SendOperation(B_SIMPLE_DATA, "Link", true); }, true},
};
const int DirView::kKeyCount = sizeof kKeys / sizeof kKeys[0];

const DirView::Key* DirView::FindKey(const char* bytes, int32 numBytes, int32 functionKey,
                                     uint32 modifiers) {
  if (numBytes <= 0) return nullptr;
  for (const Key& key : kKeys) {
    // strchr also finds the terminator of the key string, so a zero first byte has to be ruled out
    // or it would match each entry that looks at the first byte.
    const bool typed = key.anywhere
                           ? std::any_of(key.bytes, key.bytes + strlen(key.bytes),
                                         [&](char c) { return Contains(bytes, numBytes, c); })
                           : bytes[0] != '\0' && strchr(key.bytes, bytes[0]) != nullptr;
    // A zero function key or modifier mask accepts anything, and extra modifiers do not prevent a
    // match. Shift-F5 thus fails the Control entry and lands on plain copy, while Control-Shift-F5
    // still packs.
    if (typed && (key.functionKey == 0 || key.functionKey == functionKey) &&
        (modifiers & key.modifiers) == key.modifiers)
      return &key;
  }
  return nullptr;
}

void DirView::KeyDown(const char* bytes, int32 numBytes) {
  if (numBytes <= 0) return;
  // A function key's code comes with the message.
  int32 functionKey = 0;
  BMessage* current = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
  // Without a current message functionKey stays 0, and the function key entries, which each ask
  // for a particular key, do not match.
  if (bytes[0] == B_FUNCTION_KEY && current != nullptr) current->FindInt32("key", &functionKey);
  const Key* key = FindKey(bytes, numBytes, functionKey, EventModifiers(Window()));
  // An entry may have no action: it matches just to stop the search, as for Command with a letter,
  // and its passOn of false keeps the key from the base class too. The action runs before the base
  // class, so Shift-Down marks the row being left and not the one arrived at.
  if (key != nullptr && key->run != nullptr) key->run(*this, bytes[0]);
  if (key == nullptr || key->passOn) ColumnListView::KeyDown(bytes, numBytes);
}

// ---- mouse ----

void DirView::MouseDown(BPoint point) {
  // Comes first because gaining the focus restores the selection saved in focusRow, and a
  // Shift-click below starts its range from that selection.
  MakeFocus(true);
  const int32 row = IndexOf(point);
  BPoint where;
  uint32 buttons = 0;
  GetMouse(&where, &buttons, true);
  const uint32 mods = EventModifiers(Window());
  if (buttons & B_SECONDARY_MOUSE_BUTTON) {
    _ContextMenu(point, row);
    return;
  }
  const bool primary = (buttons & B_PRIMARY_MOUSE_BUTTON) != 0;
  if ((mods & B_SHIFT_KEY) && primary) {
    // Shift alone replaces the marks, Shift with Command adds to them. Mark runs before the base
    // class handles the click, since that can move the selection the range starts from: with row 3
    // selected, a click on row 7 marks 3 to 7.
    if (!(mods & B_COMMAND_KEY)) EmptyMarked();
    Mark(CurrentSelection(0), row);
    ColumnListView::MouseDown(point);
    return;
  }
  if ((mods & B_COMMAND_KEY) && primary) {
    // The first Command-click after a plain click also takes in the row clicked before: a click on
    // row 2 and then a Command-click on row 5 marks both.
    if (markedList.empty() && lastClicked != -1) ToggleMark(lastClicked);
    ToggleMark(row);
    lastClicked = row;
    ColumnListView::MouseDown(point);
    return;
  }
  if (row < 0) {
    ColumnListView::MouseDown(point);
    return;
  }
  // A press on a marked row keeps the marks for now, because it may begin a drag of the whole set.
  if (!RowAt(row)->marked) {
    EmptyMarked();
    lastClicked = row;
  }
  // Wait for the release or a move of 10 pixels, whichever comes first.
  where = point;
  uint32 held = buttons;
  // Polls about 25 times a second and holds up the window's thread meanwhile. The distance is
  // checked for each axis alone, so 9 pixels across and 9 down still count as waiting.
  while (held != 0 && fabsf(where.x - point.x) < 10 && fabsf(where.y - point.y) < 10) {
    snooze(40000);
    GetMouse(&where, &held, true);
  }
  if (markedList.empty()) lastClicked = row;
  if (where != point) {
    StartDrag(row);
    Select(row, false);
    return;
  }
  // The button went up without a move, so it was a plain click, and marks kept for a possible drag
  // are dropped now.
  if (held == 0) {
    EmptyMarked();
    lastClicked = row;
    ColumnListView::MouseDown(point);
  }
}

void DirView::_ContextMenu(BPoint point, int32 row) {
  // A click beside the rows has row -1, which makes both flags false; the menu then offers just
  // the commands that need no row.
  const bool parentRow = row >= 0 && row < _FirstEntryRow();
  const bool entryRow = row >= _FirstEntryRow();
  if (row >= 0) {
    Select(row, false);
    // A click on an unmarked row makes it the whole marked set, while one on a marked row keeps
    // the set, so the chosen command applies to all of it.
    if (!RowAt(row)->marked) {
      EmptyMarked();
      if (entryRow) Mark(row, row);
    }
  }
  popUpMenu = new BPopUpMenu("DirViewPopUp", false, false);
  BPopUpMenu* menu = popUpMenu;
  if (parentRow) menu->AddItem(new BMenuItem("Up One Level", new BMessage(MSG_OPEN)));
  if (entryRow) menu->AddItem(new BMenuItem("Open", new BMessage(MSG_OPEN)));
  if (row >= 0) menu->AddSeparatorItem();
  if (entryRow) {
    menu->AddItem(new BMenuItem("Edit Name", new BMessage(MSG_RENAME)));
    menu->AddItem(new BMenuItem("Get Info", new BMessage(MSG_GET_INFO)));
    menu->AddItem(new BMenuItem("Identify", new BMessage(MSG_IDENTIFY)));
    menu->AddItem(new BMenuItem("Delete File(s)", new BMessage(MSG_DELETE)));
    menu->AddSeparatorItem();
  }
  menu->AddItem(new BMenuItem("New Folder", new BMessage(MSG_NEW_FOLDER)));
  menu->AddItem(new BMenuItem("Open Tracker", new BMessage(MSG_OPEN_TRACKER)));
  if (entryRow && RowAt(row)->isDir) {
    const std::string label = std::string("Open Terminal To [") + RowAt(row)->name + "]";
    menu->AddItem(new BMenuItem(label.c_str(), new BMessage(MSG_OPEN_TERMINAL_AT)));
  } else {
    menu->AddItem(new BMenuItem("Open Terminal", new BMessage(MSG_OPEN_TERMINAL)));
  }
  menu->AddSeparatorItem();
  menu->AddItem(new BMenuItem("Add Pane", new BMessage(MSG_ADD_PANE)));
  menu->AddItem(new BMenuItem("Remove Pane", new BMessage(MSG_REMOVE_PANE)));
  menu->AddSeparatorItem();
  // The window shows or removes the tree of the focused pane: the one just
  // clicked.
  const DirPane* owner = dynamic_cast<const DirPane*>(pane);
  if (owner != nullptr && owner->tree != nullptr)
    menu->AddItem(new BMenuItem("Remove Tree", new BMessage(MSG_HIDE_TREE)));
  else
    menu->AddItem(new BMenuItem("View Tree", new BMessage(MSG_SHOW_TREE)));
  // Go waits here until the menu closes. It is told not to deliver the item's message itself, so
  // the choice is sent below, as a copy, because the item and its message are deleted with the
  // menu.
  BMenuItem* chosen = menu->Go(ConvertToScreen(point), false, false, false);
  if (chosen != nullptr && chosen->Message() != nullptr) {
    BMessage message(*chosen->Message());
    _Dispatch(&message, pane);
  }
  // Cleared before the delete so that the member does not point at a menu that is gone.
  popUpMenu = nullptr;
  delete menu;
}

void DirView::StartDrag(int row) {
  if (row < _FirstEntryRow() || RowAt(row) == nullptr) return;
  // Passes -1 when rows are marked, so the message covers the marked set, and the dragged row's
  // index otherwise.
  std::unique_ptr<BMessage> message(GetRefMsg(markedList.empty() ? row : -1, B_SIMPLE_DATA));
  if (message == nullptr) return;
  message->AddString("be:types", B_FILE_MIME_TYPE);
  message->AddString("be:filetypes", B_FILE_MIME_TYPE);
  message->AddInt32("be:actions", B_COPY_TARGET);
  message->AddInt32("be:actions", B_TRASH_TARGET);
  message->AddString("Dragging", "true");
  message->AddString("TypeOfCopy", "Copy");
  BBitmap* image;
  if (markedList.size() < 2 && RowAt(row)->icon != nullptr) {
    // DragMessage takes over the bitmap and deletes it, so the row's own icon must be copied, not
    // handed over.
    image = new BBitmap(RowAt(row)->icon);
  } else if (markedList.size() < 2) {
    // A row without a picture of its own (a fifo, a device) drags a page.
    image = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
    platform::draw_icon(platform::kDocumentIcon, false, image, B_MINI_ICON);
  } else {
    image = DirListItem::NewSeveralFilesIcon();
  }
  DragMessage(message.get(), image, B_OP_ALPHA, BPoint(8, 15), nullptr);
}

void DirView::MouseMoved(BPoint point, uint32, const BMessage* dragMessage) {
  const int32 row = IndexOf(point);
  auto redraw = [this](int32 index) {
    if (Window() != nullptr && Window()->Lock()) {
      InvalidateItem(index);
      Window()->Unlock();
    }
  };
  if (dragMessage != nullptr && row >= 0) {
    // Moving from folder row 3 to file row 4 clears and redraws row 3 and leaves dropRow at -1.
    // The row is looked up again and checked, since the list may have changed during the drag.
    if (dropRow != -1 && dropRow != row) {
      if (RowAt(dropRow) != nullptr) RowAt(dropRow)->SetOver(false);
      redraw(dropRow);
      dropRow = -1;
    }
    DirListItem* under = RowAt(row);
    // Testing GetOver first saves a redraw on each small movement within the same folder row.
    if (!under->GetOver() && under->isDir) {
      under->SetOver(true);
      redraw(row);
      dropRow = row;
    }
    return;
  }
  // Reached when no drag is under way or the pointer is beside the rows; the last highlighted
  // folder goes back to normal.
  if (dropRow != -1) {
    if (RowAt(dropRow) != nullptr) RowAt(dropRow)->SetOver(false);
    redraw(dropRow);
  }
  dropRow = -1;
}

// ---- opening rows, going up and down ----

status_t DirView::Invoke(BMessage* message) {
  // The result is 1 when a local or query list moves to another folder, 2 for a symbolic link
  // whose target cannot be reached, and 0 otherwise, including for launched files and for archive
  // and FTP rows.
  if (message != nullptr && message->what == MSG_LIST_SELECT) return 0;
  DirListItem* row = RowAt(CurrentSelection(0));
  if (row == nullptr) return 0;
  if (mode == MODE_ARCHIVE) {
    if (row->IsParent()) {
      NavigateUp();
    } else {
      // archiveDir keeps a trailing slash, so "a/" and the row "b" give "a/b/". NavigateUp relies
      // on that slash when it cuts the last part off.
      archiveDir += row->name + "/";
      Refresh();
    }
    return 0;
  }
  if (mode == MODE_FTP) {
    _FtpOpen(row);
    return 0;
  }
  if (mode != MODE_LOCAL && mode != MODE_QUERY) return 0;
  if (row->IsParent()) {
    NavigateUp();
    return 1;
  }
  if (!_Listed(row)) return 0;
  // Follows links, so st describes the target and a link to a folder opens as a folder.
  BEntry entry(&row->ref, true);
  struct stat st;
  if (entry.InitCheck() != B_OK || entry.GetStat(&st) != B_OK) {
    BEntry self(&row->ref, false);
    return self.IsSymLink() ? 2 : 0;
  }
  if (S_ISREG(st.st_mode)) {
    BNode node(&entry);
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH] = "";
    if (info.GetType(type) != B_OK) {
      // A file without a type is identified once, synchronously, so the type can be read again
      // right after. If there is still none, the emptied buffer matches neither zip type and the
      // file is launched.
      update_mime_info(entry._Path().c_str(), 0, 1, 0);
      if (info.GetType(type) != B_OK) type[0] = '\0';
    }
    if (strcmp(type, "Zip File") == 0 || strcmp(type, "application/zip") == 0) {
      BMessage open(MSG_OPEN_ARCHIVE);
      open.AddString("session", entry._Path().c_str());
      _Dispatch(&open, Window());
    } else {
      be_roster->Launch(&row->ref);
    }
    return 0;
  }
  if (!S_ISDIR(st.st_mode)) return 0;
  canNavigateDown = false;
  // In query results the row's name is used as the whole path; in a folder it is appended. The
  // root needs no extra slash: "/" and "boot" give "/boot", not "//boot".
  if (mode == MODE_QUERY) {
    path = row->name;
    mode = MODE_LOCAL;
  } else {
    if (path != "/") path += "/";
    path += row->name;
  }
  if (path.empty()) path = "/";
  Refresh();
  NotifyParent(MSG_LIST_CHANGED);
  return 1;
}

void DirView::NavigateUp() {
  if (mode == MODE_LOCAL) {
    if (path == "/") return;
    previousPath = path;
    // "/boot/home" splits into "/boot" and "home". For "/boot" the slash is at 0, the path becomes
    // empty and is set to "/" further down. The part cut off is kept so that the folder just left
    // can be selected in its parent.
    const size_t slash = path.rfind('/');
    const std::string cut = slash == std::string::npos ? path : path.substr(slash + 1);
    path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    Clear();
    if (path.empty()) path = "/";
    NotifyParent(MSG_LIST_CHANGED);
    canNavigateDown = true;
    Populate(path.c_str());
    const int found = FindItem(cut.c_str());
    if (found >= 0) {
      Select(found, false);
      ScrollToSelection();
    }
  } else if (mode == MODE_QUERY) {
    mode = MODE_LOCAL;
    Clear();
    NotifyParent(MSG_LIST_CHANGED);
    canNavigateDown = true;
    Populate(path.c_str());
  } else if (mode == MODE_ARCHIVE) {
    if (archiveDir.empty()) {
      mode = MODE_LOCAL;
      path = previousPath;
    } else {
      // "a/b/" becomes "a/", "a/" becomes "".
      const size_t end = archiveDir.size() - 1;
      // For a lone "/" end is 0, and end - 1 would wrap round to the largest size_t; rfind would
      // then find that same slash and the path would not get shorter.
      const size_t slash = end == 0 ? std::string::npos : archiveDir.rfind('/', end - 1);
      archiveDir = slash == std::string::npos ? std::string() : archiveDir.substr(0, slash + 1);
    }
    Refresh();
  } else if (mode == MODE_FTP && remoteDir != "/" && ftp != nullptr) {
    // Runs as a job on the FTP work thread, so the rows change later, when the new listing is
    // shown. The remote root has nothing above it.
    FtpChangeDir("..");
  }
}

void DirView::NavigateDown() {
  // Set by NavigateUp and cleared when Invoke enters a folder, because previousPath then no longer
  // names the place to step back to.
  if (!canNavigateDown) return;
  Clear();
  Populate(previousPath.c_str());
}

// ---- focus ----

void DirView::MakeFocus(bool focused) {
  if (pane != nullptr) pane->MakeFocus(focused);
  ColumnListView::MakeFocus(focused);
  if (!focused) {
    // On losing the focus the selected row, or the first if there was none, is remembered and
    // deselected. It is kept as a pointer, so it is found again even if its index changes.
    if (CurrentSelection(0) < 0) Select(0, false);
    focusRow = RowAt(CurrentSelection(0));
    DeselectAll();
  } else if (focusRow != nullptr) {
    // Looks the row up without reading through the pointer; a row that has left the list gives a
    // negative index and nothing is selected.
    const int32 index = IndexOf(focusRow);
    if (index >= 0) Select(index, false);
    focusRow = nullptr;
  }
}

// ---- the size of a folder row ----

DirListItem* DirView::GetSize() {
  const int32 selected = CurrentSelection(0);
  // Needs exactly one selected row; a second selection gives null, as does none.
  if (selected < 0 || CurrentSelection(1) >= 0) return nullptr;
  DirListItem* row = RowAt(selected);
  if (row == nullptr || !_Listed(row)) return nullptr;
  BRect frame = ItemFrame(selected);
  // Narrows the row's frame to the area of column 2: with widths of 200 and 60 for columns 1 and 2
  // it runs from 220 to 280. The returned row still belongs to the list.
  frame.left = ColumnAt(1)->Width() + 20;
  frame.right = frame.left + ColumnAt(2)->Width();
  row->SetDirSize(this, frame);
  return row;
}
