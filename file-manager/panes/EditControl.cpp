// The rename field and the pane list's in-place rename and new folder:
// opening the field over a row, its answers, renaming the row's entry and
// making a folder with a free "New Folder" name.
#include "EditControl.h"

#include <Directory.h>
#include <Entry.h>
#include <Invoker.h>
#include <Message.h>
#include <ScrollView.h>
#include <Window.h>

#include <string.h>

#include "DirListItem.h"
#include "DirView.h"
#include "Helpers.h"
#include "Messages.h"

EditControl::EditControl(BRect frame, int32 row_, const char* text, BHandler* target_,
                         uint32 acceptCode_, uint32 cancelCode_)
    : BTextView(frame, "rename", BRect(1, 1, frame.Width() - 2, frame.Height() - 2), B_FOLLOW_ALL,
                B_WILL_DRAW),
      oldName(text),
      target(target_),
      row(row_),
      acceptCode(acceptCode_),
      cancelCode(cancelCode_) {
  SetMaxBytes(1024);
  SetText(text);
}

EditControl::~EditControl() = default;

void EditControl::Send(uint32 code, bool withRow) {
  BMessage* message = new BMessage(code);
  if (withRow) message->AddInt32("pos", row);
  BInvoker invoker(message, target);
  invoker.Invoke();
}

void EditControl::KeyDown(const char* bytes, int32 numBytes) {
  if (memchr(bytes, B_ESCAPE, (size_t)numBytes)) {
    Send(cancelCode, false);
  } else if (memchr(bytes, B_ENTER, (size_t)numBytes)) {
    Send(acceptCode, true);
  } else {
    BTextView::KeyDown(bytes, numBytes);
  }
}

void EditControl::MakeFocus(bool focused) {
  if (focused)
    BTextView::MakeFocus(true);
  else
    Send(cancelCode, false);
}

bool IsPlainName(const char* name) {
  return name[0] != '\0' && strchr(name, '/') == nullptr && strcmp(name, ".") != 0 &&
         strcmp(name, "..") != 0;
}

namespace {

DirListItem* Row(DirView* list, int32 index) {
  return dynamic_cast<DirListItem*>(list->ItemAt(index));
}

}  // namespace

// The parent row is never renamed; where row 0 is an entry ("/", query
// results) it is renamed like any other.
void DirView::DoRename() {
  const int32 selected = CurrentSelection(0);
  if (selected >= _FirstEntryRow()) Edit(selected);
}

void DirView::Edit(int32 row) {
  DirListItem* item = Row(this, row);
  if (item == nullptr) return;
  if (editContainer) RenameCancel();
  int32 w = (int32)ColumnAt(1)->Width();
  BRect f = ItemFrame(row);
  BRect frame(f.left + 21, f.top + 3, f.left + w - 2, f.bottom - 4);
  editControl =
      new EditControl(frame, row, item->name.c_str(), this, MSG_RENAME_DONE, MSG_RENAME_CANCEL);
  editControl->folder = watchedNode;
  editContainer = new BScrollView("renamecontainer", editControl, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0,
                                  false, false, B_NO_BORDER);
  BWindow* window = Window();
  bool locked = window && window->Lock();
  AddChild(editContainer);
  editControl->MakeFocus(true);
  editControl->SelectAll();
  if (locked) window->Unlock();
}

void DirView::RenameDone(BMessage* message) {
  if (editControl == nullptr) return;
  std::string newName = editControl->Text();
  int32 row = editControl->row;
  message->FindInt32("pos", &row);
  // Rows added or removed by the node monitor while the field was open
  // move the entry: rename the row that holds the name the field opened
  // with, or nothing when it has gone.
  DirListItem* item = Row(this, row);
  if (item == nullptr || item->name != editControl->oldName)
    row = FindItem(editControl->oldName.c_str());
  // Another folder listed since the field opened may hold the same name:
  // its entry is not the one the user chose.
  if (editControl->folder != watchedNode) row = -1;
  BWindow* window = Window();
  bool locked = window && window->Lock();
  if (!newName.empty() && row >= 0) Rename(newName.c_str(), row);
  BScrollView* container = editContainer;
  editControl = nullptr;
  editContainer = nullptr;
  RemoveChild(container);
  delete container;
  MakeFocus(true);
  if (locked) window->Unlock();
}

void DirView::RenameCancel() {
  if (editContainer == nullptr) return;
  BWindow* window = Window();
  bool locked = window && window->Lock();
  BScrollView* container = editContainer;
  editControl = nullptr;
  editContainer = nullptr;
  RemoveChild(container);
  delete container;
  MakeFocus(true);
  if (locked) window->Unlock();
}

void DirView::Rename(const char* newName, int32 row) {
  if (row == -1) row = CurrentSelection(0);
  if (mode == MODE_FTP) {
    FtpRename(newName, row);
    return;
  }
  DirListItem* item = Row(this, row);
  // A name with "/" or "." or ".." would move the entry elsewhere.
  if (item == nullptr || item->IsParent() || !IsPlainName(newName)) return;
  if ((mode != MODE_LOCAL && mode != MODE_QUERY) || !_Listed(item)) return;
  // The row's ref names the entry in both modes (a query row's name is
  // its full path). Failures are silent: the entry stays as it was.
  BEntry entry(&item->ref);
  entry.Rename(newName, false);
}

void DirView::MkDir(const char* name) {
  if (mode == MODE_FTP) {
    FtpMkDir(name);
    return;
  }
  if (mode != MODE_LOCAL || !IsPlainName(name)) return;
  BDirectory folder(path.c_str());
  folder.CreateDirectory(name, nullptr);
}

void DirView::DoNewFolder() {
  std::string name = "New Folder";
  for (int32 n = 1;;) {
    bool taken = false;
    for (DirListItem* item : dirList)
      if (item->isDir && !item->IsParent() && item->name == name) taken = true;
    if (!taken) break;
    if (++n > 999998) {
      fm::MsgBox(
          "Hum...you never should have hit this limit.\n  You have more folders starting with "
          "\"New Folder\" then Zubrant is prepared to handle.",
          B_INFO_ALERT);
      return;
    }
    name = "New Folder " + std::to_string(n);
  }
  if (mode == MODE_LOCAL) {
    // The folder's notice finds the row made here and keeps it.
    MkDir(name.c_str());
    entry_ref ref;
    std::string full = path == "/" ? "/" + name : path + "/" + name;
    if (get_ref_for_path(full.c_str(), &ref) == B_OK && BEntry(&ref).IsDirectory()) AddEntry(&ref);
  } else if (mode == MODE_FTP) {
    // Made and listed on the work thread; the row is edited once it is there.
    FtpMkDir(name.c_str(), true);
    return;
  }
  for (int32 i = CountItems() - 1; i >= 0; i--) {
    DirListItem* item = Row(this, i);
    if (item && item->name == name) {
      Select(i);
      Edit(i);
      return;
    }
  }
}
