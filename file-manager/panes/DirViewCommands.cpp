// The pane list's commands on its rows: delete or trash, open in the text
// editor or the viewer, and renew the file types.
#include "DirView.h"

#include "DirListItem.h"
#include "Operations.h"

#include <Alert.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <Message.h>
#include <NodeInfo.h>
#include <Path.h>
#include <Roster.h>
#include <Window.h>

#include <string>

namespace {

// Up to this many rows the confirmation lists their names.
const size_t kListedRows = 20;

void FtpViewAlert() {
  BAlert* alert = new BAlert("Foo", "Sorry can't view a file on an FTP server.", "OK", nullptr,
                             nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
  alert->Go();
}

}  // namespace

void DirView::Trash() {
  std::vector<DirListItem*> rows = _OperationRows();
  if (rows.empty()) return;
  BPath trash;
  if (find_directory(B_TRASH_DIRECTORY, &trash, false) != B_OK) return;
  const bool inTrash = path == trash.Path();
  std::string text;
  if (rows.size() <= kListedRows) {
    text = inTrash ? "Do you really want permanently delete the following files/folders:"
                   : "Do you really want to delete the following files/folders:";
    for (DirListItem* row : rows) text += "\n\t" + row->name;
  } else {
    text = inTrash ? "Do you really want to permanently delete the "
                   : "Do you really want to delete the ";
    text += std::to_string(rows.size()) + " selected files/folders?";
  }
  BAlert* alert = new BAlert("Sir?", text.c_str(), "Cancel", "Delete", nullptr, B_WIDTH_FROM_LABEL,
                             inTrash ? B_STOP_ALERT : B_WARNING_ALERT);
  if (alert->Go() != 1) return;
  if (mode == MODE_FTP) {
    EmptyMarked();
    _FtpDelete(rows);
    return;
  }
  if (mode != MODE_LOCAL && mode != MODE_QUERY) return;
  BMessage message(MSG_DELETE_ITEMS);
  for (DirListItem* row : rows) message.AddRef("refs", &row->ref);
  EmptyMarked();
  StartOperation(Window()->Frame(), "Delete", path.c_str(), &message, this);
}

void DirView::OpenEditor() {
  if (mode == MODE_FTP) {
    FtpViewAlert();
    return;
  }
  if (mode != MODE_LOCAL && mode != MODE_QUERY) return;
  // The editor's literal path, or its signature where that folder does
  // not exist; both reach the desktop's text editor.
  entry_ref editor;
  const bool byPath = get_ref_for_path("/boot/apps/StyledEdit", &editor) == B_OK;
  for (int32 i = 0; CurrentSelection(i) >= 0; i++) {
    DirListItem* row = RowAt(CurrentSelection(i));
    if (row == nullptr || row->isDir || !_Listed(row)) continue;
    BPath file(&row->ref);
    if (file.InitCheck() != B_OK) continue;
    const char* args[] = {file.Path()};
    if (byPath)
      be_roster->Launch(&editor, 1, args);
    else
      be_roster->Launch("application/x-vnd.Be-STEE", 1, args);
  }
}

void DirView::OpenLister() {
  if (CurrentSelection(0) < 0) return;
  if (mode == MODE_FTP) {
    FtpViewAlert();
    return;
  }
  if (mode != MODE_LOCAL) return;
  // The first selected row, in the program's viewer.
  DirListItem* row = RowAt(CurrentSelection(0));
  if (row == nullptr || !_Listed(row)) return;
  BPath file(&row->ref);
  if (file.InitCheck() == B_OK) OpenInLister(BRect(50, 50, 300, 500), file.Path());
}

void DirView::Identify() {
  if (mode != MODE_LOCAL && mode != MODE_QUERY) return;
  std::vector<DirListItem*> rows = _OperationRows();
  if (rows.empty()) return;
  // The parent row is never among the rows; the first row of query
  // results is an entry like the others and is identified and redrawn too.
  for (DirListItem* row : rows) {
    const int32 index = IndexOf(row);
    BEntry entry(&row->ref, true);
    BPath target;
    if (entry.GetPath(&target) == B_OK) update_mime_info(target.Path(), 0, 1, 0);
    row->Update(&row->ref, dateFormat.c_str());
    if (index >= 0) InvalidateItem(index);
  }
  if (Window() != nullptr) Window()->UpdateIfNeeded();
}
