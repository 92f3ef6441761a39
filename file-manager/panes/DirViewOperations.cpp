// The pane list's side of the operation message: building it from the
// rows, and receiving copies, moves, links, packs, uploads, downloads and
// drops.
#include "DirView.h"

#include "DirListItem.h"
#include "FtpLink.h"
#include "FtpSession.h"
#include "Helpers.h"
#include "Operations.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Message.h>
#include <Path.h>
#include <Window.h>

#include <algorithm>

namespace {

const char* const kQueryRefusal =
    "This view contains Query Results. You cannot copy or move to it.";

void RootAlert() {
  BAlert* alert =
      new BAlert("Warning", "Sorry can't copy files or folders to the root of the file system!",
                 "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
  alert->Go();
}

void InfoAlert(const char* text) {
  BAlert* alert = new BAlert("Foo", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
  alert->Go();
}

bool SameText(const BMessage* message, const char* field, const std::string& text) {
  const char* value = nullptr;
  return message->FindString(field, &value) == B_OK && value != nullptr && text == value;
}

}  // namespace

// A command acts on what the pane shows: in a local listing only on
// entries of the listed folder, whatever row may stand for another one.
bool DirView::_Listed(const DirListItem* row) const {
  return mode != MODE_LOCAL || row->IsParent() || InListedFolder(&row->ref);
}

std::vector<DirListItem*> DirView::_OperationRows() {
  std::vector<DirListItem*> rows;
  for (DirListItem* row : markedList)
    if (!row->IsParent() && _Listed(row)) rows.push_back(row);
  if (!markedList.empty()) return rows;
  for (int32 i = 0; CurrentSelection(i) >= 0; i++) {
    DirListItem* row = RowAt(CurrentSelection(i));
    if (row != nullptr && !row->IsParent() && _Listed(row)) rows.push_back(row);
  }
  return rows;
}

BMessage* DirView::GetRefMsg(int32 row, uint32 code) {
  // Without marks the given row stands for the selection.
  DirListItem* extra = row >= 0 ? RowAt(row) : nullptr;
  if (extra != nullptr && !_Listed(extra)) extra = nullptr;
  std::vector<DirListItem*> rows;
  if (markedList.empty() && extra != nullptr)
    rows.push_back(extra);
  else
    rows = _OperationRows();
  if (extra != nullptr && std::find(rows.begin(), rows.end(), extra) == rows.end())
    rows.push_back(extra);
  if (rows.empty()) return nullptr;
  BMessage* message = new BMessage(code);
  if (mode == MODE_FTP && session != nullptr) {
    // The password travels as a key only this process can turn back.
    message->what = MSG_FTP_ITEMS;
    message->AddString("Host", session->host.c_str());
    message->AddString("User", session->user.c_str());
    message->AddString("Password", StoreCredential(session->pass.c_str()).c_str());
    message->AddString("FtpPath", remoteDir.c_str());
    for (DirListItem* r : rows)
      message->AddString(r->isDir ? "FtpDir" : "FtpFile", r->name.c_str());
    message->AddInt32("Port", session->port);
  } else if (mode == MODE_ARCHIVE) {
    message->what = MSG_ARCHIVE_ITEMS;
    message->AddString("Archive", archivePath.c_str());
    message->AddString("CopyFrom", archiveDir.c_str());
    for (DirListItem* r : rows)
      message->AddString(r->isDir ? "ZipDir" : "ZipFile", r->name.c_str());
  } else {
    for (DirListItem* r : rows)
      if (r->ref.name != nullptr) message->AddRef("refs", &r->ref);
  }
  message->AddString("From", path.c_str());
  return message;
}

// Copy, move, link or pack of "refs" into this pane's folder. Only a real
// drop looks at the row under the pointer (a folder row takes the copy);
// keyboard commands always go to the folder the pane shows.
void DirView::_ReceiveOperation(BMessage* message) {
  if (mode == MODE_QUERY) {
    fm::MsgBox(kQueryRefusal);
    return;
  }
  type_code type;
  int32 refs = 0;
  if (message->GetInfo("refs", &type, &refs) != B_OK || refs < 1) {
    ColumnListView::MessageReceived(message);
    return;
  }
  std::string destination = path;
  if (message->WasDropped() && mode == MODE_LOCAL) {
    DirListItem* row = RowAt(IndexOf(ConvertFromScreen(message->DropPoint())));
    if (row != nullptr && row->isDir) {
      BPath folder;
      if (row->IsParent() && folder.SetTo(path.c_str()) == B_OK &&
          folder.GetParent(&folder) == B_OK)
        destination = folder.Path();
      else if (!row->IsParent())
        destination = path + "/" + row->name;
    }
  }
  if (mode == MODE_FTP) {
    _Upload(message);
    return;
  }
  if (message->what != MSG_PACK_ITEMS && SameText(message, "From", destination)) return;
  if (path == "/") {
    RootAlert();
    return;
  }
  const char* title = message->what == MSG_PACK_ITEMS ? "Packing" : "Copy";
  StartOperation(Window()->Frame(), title, destination.c_str(), message, pane);
}

// Local entries dropped on an FTP pane go up into its remote folder, with
// the session's connection data (the password as a credential key).
void DirView::_Upload(BMessage* message) {
  if (session == nullptr || ftp == nullptr) return;
  BMessage upload(*message);
  upload.RemoveName("Session");
  upload.RemoveName("Host");
  upload.RemoveName("User");
  upload.RemoveName("Password");
  upload.RemoveName("FtpPath");
  upload.RemoveName("Port");
  upload.AddString("Session", session->name.c_str());
  upload.AddString("Host", session->host.c_str());
  upload.AddString("User", session->user.c_str());
  upload.AddString("Password", StoreCredential(session->pass.c_str()).c_str());
  // The folder of the last listing: asking the server would make the
  // window wait for the network.
  upload.AddString("FtpPath", remoteDir.c_str());
  upload.AddInt32("Port", session->port);
  StartOperation(Window()->Frame(), "Upload", remoteDir.c_str(), &upload, pane);
}

void DirView::_ReceiveRows(BMessage* message) {
  if (path == "/") {
    RootAlert();
    return;
  }
  if (SameText(message, "From", path)) return;
  switch (mode) {
    case MODE_LOCAL:
      StartOperation(Window()->Frame(), message->what == MSG_FTP_ITEMS ? "Download" : "Unpacking",
                     path.c_str(), message, pane);
      break;
    case MODE_FTP:
      InfoAlert(
          "Transferring from one Ftp server to another is not supported(Yet...we will support "
          "this.");
      break;
    case MODE_QUERY:
      InfoAlert(kQueryRefusal);
      break;
    default:
      break;
  }
}
