// The folder tree: its rows with icon and name, reading folders lazily,
// following a path, the selection it reports to its pane and the drops it
// takes on folder rows.
#include "ZrTree.h"

#include <Bitmap.h>
#include <Directory.h>
#include <FolderWalk.h>
#include <Message.h>
#include <NodeInfo.h>
#include <Path.h>
#include <Window.h>

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "DirPane.h"
#include "Helpers.h"
#include "Messages.h"
#include "Operations.h"
#include "Settings.h"

namespace {

// A colour component from the settings: its low 8 bits, or the default.
uint8 ReadComponent(const char* key, int fallback) {
  std::string value;
  if (!GetProfileString(kSettingsFolder, key, &value, kSettingsFile)) return (uint8)fallback;
  // The cast keeps the low byte, so a parsed 300 becomes 44. Each component is a lookup of its
  // own, which reads the settings file again.
  return (uint8)fm::atoi(value.c_str());
}

rgb_color ReadColour(const char* prefix, int red, int green, int blue, int alpha) {
  // The prefix and the component's name form the key: "bg" looks up "bgRed", "bgGreen", "bgBlue"
  // and "bgAlpha".
  const std::string p = prefix;
  return make_color(
      ReadComponent((p + "Red").c_str(), red), ReadComponent((p + "Green").c_str(), green),
      ReadComponent((p + "Blue").c_str(), blue), ReadComponent((p + "Alpha").c_str(), alpha));
}

bool IsFolder(BEntry* entry) {
  struct stat st;
  return entry->GetStat(&st) == B_OK && S_ISDIR(st.st_mode);
}

}  // namespace

// ---- rows ----

ZrTreeListItem::ZrTreeListItem(BEntry* entry, rgb_color backColor, rgb_color textColor,
                               rgb_color selTextColor, rgb_color selBackColor, int level,
                               bool superItem, bool expanded)
    : CLVListItem((uint32)level, superItem, expanded, 20),
      backColor(backColor),
      selTextColor(selTextColor),
      textColor(textColor),
      selBackColor(selBackColor) {
  char leaf[B_FILE_NAME_LENGTH];
  if (entry->GetName(leaf) == B_OK) name = leaf;
  entry->GetRef(&ref);
  // Kept as the row's identity: Populate opens the folder only if it still matches this. For an
  // entry that was not followed it describes a link itself, which is how a link row is recognised
  // later.
  entry->GetStat(&looked);
  // A link shows its target's icon; a broken one its own.
  entry_ref shown = ref;
  BEntry target(&ref, true);
  entry_ref followed;
  if (target.InitCheck() == B_OK && target.Exists() && target.GetRef(&followed) == B_OK)
    shown = followed;
  // BRect edges are inclusive, so 0 to 15 makes 16 by 16 pixels. The row owns the bitmap; without
  // an icon the pointer is null and only the name is drawn.
  icon = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
  if (BNodeInfo::GetTrackerIcon(&shown, icon, B_MINI_ICON) != B_OK) {
    delete icon;
    icon = nullptr;
  }
}

ZrTreeListItem::~ZrTreeListItem() { delete icon; }

void ZrTreeListItem::Update(BView* owner, const BFont* font) {
  CLVListItem::Update(owner, font);
  font_height height;
  be_plain_font->GetHeight(&height);
  // Centres the text line in the row and goes down to its baseline. With a height of 20, an ascent
  // of 11 and a descent of 3 this is 0.5 * (20 - 14) + 11 = 14.
  textOffset =
      0.5f * (Height() - (ceilf(height.ascent) + ceilf(height.descent))) + ceilf(height.ascent);
}

void ZrTreeListItem::DrawItemColumn(BView* owner, BRect frame, int32 column, bool complete) {
  const rgb_color background = IsSelected() ? selBackColor : backColor;
  owner->SetLowColor(background);
  owner->SetDrawingMode(B_OP_COPY);
  if (IsSelected() || complete) {
    owner->SetHighColor(background);
    owner->FillRect(frame);
  }
  // Keeps a long name inside its column. The clipping belongs to the owner view, so it is lifted
  // again at the end for the next column or row.
  BRegion clip(frame);
  owner->ConstrainClippingRegion(&clip);
  if (column == 1) {
    BRect iconRect(frame.left + 2, frame.top + 2, frame.left + 17, frame.top + 17);
    // The icon is laid out for rows of height 20; a taller row moves it down by half the excess,
    // so a height of 26 gives 3 pixels.
    if (Height() > 20) iconRect.OffsetBy(0, ceilf((Height() - 20) * 0.5f));
    if (icon != nullptr) {
      owner->SetDrawingMode(B_OP_OVER);
      owner->DrawBitmap(icon, iconRect);
      owner->SetDrawingMode(B_OP_COPY);
    }
    // The selected text colour marks the row under a drag. A selected row differs by its
    // background and keeps the normal text colour.
    owner->SetHighColor(over ? selTextColor : textColor);
    owner->DrawString(name.c_str(), BPoint(iconRect.left + 22, iconRect.top + textOffset));
  }
  owner->ConstrainClippingRegion(nullptr);
}

// ---- the tree ----

ZrTree::ZrTree(BRect frame, BView* pane, CLVContainerView** container)
    : ColumnListView(frame, container, "treeview", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW,
                     B_SINGLE_SELECTION_LIST, true, true, true, true, B_NO_BORDER, be_plain_font),
      pane(pane) {
  // Comes before any row is made, because _NewRow hands the view colour and the other colours set
  // here to each row.
  GetPreferences();
  // The order of the columns matters: the expander is column 0, and DrawItemColumn draws icon and
  // name in column 1.
  AddColumn(new CLVColumn(nullptr, 20, CLV_EXPANDER | CLV_LOCK_AT_BEGINNING | CLV_NOT_MOVABLE, 20));
  AddColumn(new CLVColumn(nullptr, 1000, CLV_SORT_KEYABLE | CLV_NOT_MOVABLE, 50));
  SetFontSize(14);
}

ZrTree::~ZrTree() {
  fSilent = true;
  std::vector<ZrTreeListItem*> rows;
  // The pointers are collected first, because emptying the list does not delete its rows and they
  // could not be reached afterwards. The full list also holds rows under collapsed folders.
  for (int32 i = 0; i < FullListCountItems(); i++) rows.push_back(RowAt(i));
  MakeEmpty();
  for (ZrTreeListItem* row : rows) delete row;
}

ZrTreeListItem* ZrTree::RowAt(int32 fullListIndex) const {
  return static_cast<ZrTreeListItem*>(FullListItemAt(fullListIndex));
}

// Rows take their colours when they are made, so a later call changes the view's background and
// the rows made after it, not the existing ones.
void ZrTree::GetPreferences() {
  textColor = ReadColour("txt", 0, 0, 0, 0);
  selTextColor = ReadColour("seltxt", 255, 0, 0, 0);
  backColor = ReadColour("bg", 255, 255, 255, 255);
  SetViewColor(backColor);
  selBackColor = ReadColour("sb", 200, 200, 200, 200);
}

ZrTreeListItem* ZrTree::_NewRow(BEntry* entry, int level) {
  return new ZrTreeListItem(entry, ViewColor(), textColor, selTextColor, selBackColor, level, false,
                            false);
}

void ZrTree::Populate(const char*) {
  BDirectory root("/");
  if (root.InitCheck() != B_OK) return;
  BEntry entry;
  // Links are not followed here, so each row describes the link itself. Unlike the rows of deeper
  // folders, the top level takes every entry, files included.
  while (root.GetNextEntry(&entry, false) == B_OK) {
    // FindChildren opens every folder on the way, which can take a while; pending redraws are
    // handled between the rows.
    if (Window() != nullptr) Window()->UpdateIfNeeded();
    ZrTreeListItem* row = _NewRow(&entry, 0);
    AddItem(row);
    // A link here leads to its folder (opening the row follows it), so it
    // takes the expander of that folder.
    BEntry shown(&row->ref, S_ISLNK(row->looked.st_mode));
    if (FindChildren(&shown)) row->SetSuperItem(true);
  }
}

void ZrTree::Populate(ZrTreeListItem* row) {
  // A link at the top is followed to its folder; any other row's folder is
  // read only while it is still the folder its row was made for, so one
  // swapped for a link meanwhile never shows what lies elsewhere.
  const bool followed = row->OutlineLevel() == 0 && S_ISLNK(row->looked.st_mode);
  BEntry folderEntry(&row->ref, followed);
  BPath path;
  if (folderEntry.GetPath(&path) != B_OK) return;
  struct stat target = row->looked;
  // For a link, the row's own record describes the link and not its folder, so the folder it leads
  // to is looked at afresh for the comparison below.
  if (followed && lstat(path.Path(), &target) != 0) return;
  const int fd = platform::open_same_folder(AT_FDCWD, path.Path(), target);
  // A folder that is gone leaves the row unmarked. Any other failure to open goes on to mark it as
  // populated, so ExpandToPath will not read it again.
  if (fd < 0 && errno == ENOENT) return;
  if (fd >= 0) {
    platform::OpenedFolder folder(fd, path.Path());
    BEntry entry;
    while (folder.GetNextEntry(&entry, false) == B_OK) {
      // Files and links to folders stay out.
      struct stat st;
      char leaf[B_FILE_NAME_LENGTH];
      if (entry.GetName(leaf) != B_OK || fstatat(fd, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISDIR(st.st_mode))
        continue;
      ZrTreeListItem* child = _NewRow(&entry, 1);
      AddUnder(child, row);
      if (FindChildren(&entry)) child->SetSuperItem(true);
    }
  }
  row->populated = true;
}

bool ZrTree::FindChildren(BEntry* entry) {
  BPath path;
  if (entry->GetPath(&path) != B_OK) return false;
  // This path counts as having children without being read.
  if (strcmp(path.Path(), "/hood") == 0) return true;
  struct stat st;
  if (entry->GetStat(&st) != B_OK || !S_ISDIR(st.st_mode)) return false;
  // Read only while it is the folder just looked at.
  const int fd = platform::open_same_folder(AT_FDCWD, path.Path(), st);
  if (fd < 0) return false;
  std::vector<platform::FolderItem> items;
  platform::list_folder(fd, &items);
  bool found = false;
  // One real subfolder is enough for an expander, so the search stops there. Names are looked up
  // relative to the open folder, and links to folders do not count.
  for (size_t i = 0; !found && i < items.size(); i++)
    found =
        fstatat(fd, items[i].name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
  close(fd);
  return found;
}

void ZrTree::ExpandToPath(const char* path) {
  if (path == nullptr) return;
  const std::string work = path;
  const size_t first = work.find('/');
  std::vector<std::string> components;
  if (first == std::string::npos) {
    components.push_back(work);
  } else {
    size_t from = first + 1;
    for (size_t slash; (slash = work.find('/', from)) != std::string::npos; from = slash + 1)
      components.push_back(work.substr(from, slash - from));
    components.push_back(work.substr(from));
  }
  uint32 depth = 0;
  int32 start = 0;
  for (size_t c = 0; c + 1 < components.size(); c++) {
    // Children follow their parent in the full list, so the search goes on from the last match.
    // The depth check passes over rows of the same name at other levels.
    for (int32 i = start; i < FullListCountItems(); i++) {
      ZrTreeListItem* row = RowAt(i);
      if (row->name != components[c] || row->OutlineLevel() != depth) continue;
      // The children must be in the list before the row is expanded and the next component is
      // looked for.
      if (!row->populated) Populate(row);
      Expand(row);
      depth = row->OutlineLevel() + 1;
      start = i;
      break;
    }
  }
  DeselectAll();
  DirPane* owner = dynamic_cast<DirPane*>(pane);
  // The folders are opened and the old selection cleared in any case; only a pane that has the
  // focus gets the new row selected.
  if (owner == nullptr || !owner->GotFocus()) return;
  const std::string& last = components.back();
  for (int32 i = start; i < FullListCountItems(); i++) {
    ZrTreeListItem* row = RowAt(i);
    if (row->name != last) continue;
    // The index among the visible rows; it is negative when the row lies under a collapsed one.
    const int32 shown = IndexOf(row);
    // Following a path must not report a selection back to the pane, so _PostSelect is muted
    // around it.
    fSilent = true;
    if (shown >= 0)
      Select(shown);
    else
      row->Select();  // counted as selected once its folder opens
    fSilent = false;
    break;
  }
}

entry_ref* ZrTree::GetSelected() {
  ZrTreeListItem* row = static_cast<ZrTreeListItem*>(ItemAt(CurrentSelection(0)));
  // Points into the row, which keeps ownership: the reference is good only while the row exists.
  // Null when nothing is selected.
  return row != nullptr ? &row->ref : nullptr;
}

void ZrTree::DeselectAll() {
  fSilent = true;
  ColumnListView::DeselectAll();
  // The base class clears the visible rows. ExpandToPath can also select a row under a collapsed
  // folder, and that one has to be cleared by hand.
  for (int32 i = 0; i < FullListCountItems(); i++)
    if (RowAt(i)->IsSelected() && IndexOf(RowAt(i)) < 0) RowAt(i)->Deselect();
  // Reports are on again from here, so a caller that wants silence afterwards must set the flag
  // itself, as ExpandToPath does.
  fSilent = false;
}

void ZrTree::_PostSelect() {
  if (fSilent || Window() == nullptr || Parent() == nullptr) return;
  Window()->PostMessage(MSG_TREE_SELECT, Parent());
}

void ZrTree::SelectionChanged() { _PostSelect(); }

void ZrTree::MouseDown(BPoint where) {
  ColumnListView::MouseDown(where);
  ZrTreeListItem* row = static_cast<ZrTreeListItem*>(ItemAt(IndexOf(where)));
  if (row != nullptr && !row->populated) {
    // Set before reading, so that a Populate which returns early still counts and later clicks do
    // not read the folder again.
    row->populated = true;
    Populate(row);
  }
  // Posted for every click, so clicking the row that is already selected reports it once more.
  _PostSelect();
}

status_t ZrTree::Invoke(BMessage*) {
  ZrTreeListItem* row = static_cast<ZrTreeListItem*>(ItemAt(CurrentSelection(0)));
  if (row == nullptr) return 0;
  if (row->IsExpanded())
    Collapse(row);
  else
    Expand(row);
  return 1;
}

void ZrTree::MakeFocus(bool) {
  if (Parent() != nullptr) Parent()->MakeFocus(true);
}

bool ZrTree::_IsFolder(const ZrTreeListItem* row) const {
  // The link is not followed, so a link to a folder is no drop target. The disk is asked each
  // time, as the entry may have changed since the row was made.
  BEntry entry(&row->ref, false);
  return IsFolder(&entry);
}

void ZrTree::_SetDropRow(int32 index) {
  // The mouse moves many times over one row; without this check each move would redraw it.
  if (index == dropRow) return;
  BWindow* window = Window();
  const bool locked = window != nullptr && window->Lock();
  if (ZrTreeListItem* old = static_cast<ZrTreeListItem*>(ItemAt(dropRow))) {
    old->SetOver(false);
    InvalidateItem(dropRow);
  }
  // At most one row is highlighted. -1 stands for none, and stays when the index has no row.
  dropRow = -1;
  if (ZrTreeListItem* row = static_cast<ZrTreeListItem*>(ItemAt(index))) {
    row->SetOver(true);
    InvalidateItem(index);
    dropRow = index;
  }
  if (locked) window->Unlock();
}

void ZrTree::_ClearDropRow() { _SetDropRow(-1); }

// Only folder rows take a drop, so only they are highlighted.
void ZrTree::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
  int32 index = -1;
  if (dragMessage != nullptr && transit != B_EXITED_VIEW && transit != B_OUTSIDE_VIEW &&
      Bounds().Contains(where)) {
    index = IndexOf(where);
    ZrTreeListItem* row = static_cast<ZrTreeListItem*>(ItemAt(index));
    if (row == nullptr || !_IsFolder(row)) index = -1;
  }
  _SetDropRow(index);
}

void ZrTree::MessageReceived(BMessage* message) {
  type_code type;
  int32 count = 0;
  // Only a drop with at least one entry in "refs" is handled here; every other message goes to the
  // base class.
  if (message->what != B_SIMPLE_DATA || message->GetInfo("refs", &type, &count) != B_OK ||
      count < 1) {
    ColumnListView::MessageReceived(message);
    return;
  }
  uint32 buttons;
  GetMouse(&dropPoint, &buttons);
  ZrTreeListItem* row = static_cast<ZrTreeListItem*>(ItemAt(IndexOf(dropPoint)));
  if (row == nullptr) return;
  BEntry entry(&row->ref, false);
  BPath path;
  // A file or link row is no place to copy into: the drop is refused.
  if (IsFolder(&entry) && entry.GetPath(&path) == B_OK && Window() != nullptr)
    StartOperation(Window()->Frame(), "Copy", path.Path(), message, pane);
  // Reached for a refused row as well, so the highlight does not outlast the drop.
  _ClearDropRow();
}
