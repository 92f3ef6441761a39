// The pane list's FTP and archive modes: entering FTP mode from a session
// file, listing the remote folder into rows, the client's log lines for
// the pane, recursive remote deletes, leaving the mode, and the (empty)
// archive listing.
#include "DirView.h"

#include "DirListItem.h"
#include "FtpLink.h"
#include "FtpSession.h"
#include "Helpers.h"

#include <Alert.h>
#include <Invoker.h>
#include <Message.h>
#include <Window.h>

#include <string.h>

#include <mutex>

namespace {

// Deeper remote trees are left in place rather than followed further.
const int kMaxDeleteDepth = 64;
const int kFtpTimedOut = 2;
const int kFtpLoginRefused = 530;

std::mutex& MakerMutex() {
  static std::mutex mutex;
  return mutex;
}
FtpLinkMaker& Maker() {
  static FtpLinkMaker maker = nullptr;
  return maker;
}

// A name that stays in the current remote folder.
bool PlainName(const char* name) {
  return name != nullptr && name[0] != '\0' && strcmp(name, ".") != 0 &&
         strcmp(name, "..") != 0 && strpbrk(name, "/\r\n") == nullptr;
}

void ConnectAlert(const char* text) {
  BAlert* alert = new BAlert("Connect Failed", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                             B_INFO_ALERT);
  alert->Go();
}

}  // namespace

void SetFtpLinkMaker(FtpLinkMaker maker) {
  std::lock_guard<std::mutex> lock(MakerMutex());
  Maker() = maker;
}

FtpLink* MakeFtpLink(unsigned int timeoutMs, FtpLinkCallback callback, void* userData) {
  FtpLinkMaker maker;
  {
    std::lock_guard<std::mutex> lock(MakerMutex());
    maker = Maker();
  }
  return maker != nullptr ? maker(timeoutMs, callback, userData) : nullptr;
}

int DirView::FtpCallback(int code, int64, char* text, void* userData) {
  BView* pane = static_cast<BView*>(userData);
  if (pane == nullptr) return 0;
  if (pane->Window() != nullptr) pane->Window()->UpdateIfNeeded();
  if (code == -1 && text != nullptr) {
    BMessage* status = new BMessage(MSG_FTP_STATUS);
    status->AddString("status", text);
    BInvoker invoker(status, pane);
    invoker.Invoke();
  }
  return 1;
}

void DirView::_EndFtp() {
  if (ftp != nullptr) {
    ftp->Disconnect();
    delete ftp;
    ftp = nullptr;
  }
  delete session;
  session = nullptr;
}

FtpRowColours DirView::_RowColours() const {
  return {ViewColor(), textColor, selTextColor, selBackColor};
}

bool DirView::DoFtp(const char* sessionFile) {
  if (Window() != nullptr) {
    Window()->Activate();
    Clear();
    Window()->UpdateIfNeeded();
  } else {
    Clear();
  }
  mode = MODE_FTP;
  previousPath = path;
  session = new FtpSessionRecord;
  ftp = MakeFtpLink(ftpTimeoutMs, FtpCallback, pane);
  ReadFtpSession(sessionFile != nullptr ? sessionFile : "", session);
  path = "Setting up Host information";
  NotifyParent(MSG_LIST_CHANGED);
  int result = -1;
  if (ftp != nullptr) {
    ftp->SetHost(session->host.c_str(), (unsigned)session->port);
    path = "ftp: Connecting...";
    NotifyParent(MSG_LIST_CHANGED);
    result = ftp->Connect(session->user.c_str(), session->pass.c_str());
  }
  if (result == 0) {
    path = "ftp: Connected!";
    NotifyParent(MSG_LIST_CHANGED);
    // A refused start folder leaves the login folder.
    ftp->ChangeDir(session->startDir.c_str());
    if (FtpPopulate() == 1) return true;
    BMessage end(MSG_END_FTP);
    if (Window() != nullptr) Window()->PostMessage(&end);
    return false;
  }
  if (result == kFtpTimedOut) {
    ConnectAlert("Timed out trying to connect.");
    path = "ftp: Failed to connect.  Please check you internet connection.";
  } else if (result == kFtpLoginRefused) {
    ConnectAlert(
        "The username or password supplied is incorrect.\nCheck your settings and try to "
        "reconnect.");
    path = "ftp: Bad username or password.";
  } else {
    ConnectAlert("Failed to connect to ftp server.\nPlease check your internet connection");
    path = "ftp: Failed to connect.";
  }
  NotifyParent(MSG_LIST_CHANGED);
  path = previousPath;
  Clear();
  Populate(path.c_str());
  NotifyParent(MSG_LIST_CHANGED);
  return false;
}

int DirView::FtpPopulate() {
  if (ftp == nullptr) return 0;
  InitTheLists();
  remoteDir.clear();
  ftp->PrintDir(&remoteDir);
  path = "ftp: " + remoteDir;
  NotifyParent(MSG_LIST_CHANGED);
  std::vector<std::unique_ptr<DirListItem>> rows;
  const FtpRowColours colours = _RowColours();
  if (ftp->ListRows(colours, &rows) != 0) {
    fm::MsgBox("Could not get a directory listing", B_STOP_ALERT);
    return 0;
  }
  if (remoteDir != "/")
    dirList.push_back(
        new DirListItem(colours.back, colours.text, colours.selText, colours.selBack));
  for (std::unique_ptr<DirListItem>& row : rows) {
    DirListItem* taken = row.release();
    (taken->isDir ? dirList : fileList).push_back(taken);
  }
  AddTheLists();
  PostPopulate();
  NotifyParent(MSG_LIST_CHANGED);
  return 1;
}

void DirView::FtpClear() {
  EmptyMarked();
  lastClicked = -1;
  focusRow = nullptr;
  const int32 count = CountItems();
  std::vector<DirListItem*> rows;
  rows.reserve((size_t)count);
  for (int32 i = 0; i < count; i++) rows.push_back(RowAt(i));
  MakeEmpty();
  for (DirListItem* row : rows) delete row;
  remoteDir.clear();
  dirList.clear();
  fileList.clear();
}

void DirView::DeleteFtpDir(const char* name) { _DeleteFtpDir(name, 0); }

void DirView::_DeleteFtpDir(const char* name, int depth) {
  // A folder that cannot be entered is left alone: listing "it" would list
  // the current folder, and going up would leave the wrong one.
  if (ftp == nullptr || depth >= kMaxDeleteDepth || ftp->ChangeDir(name) != 0) return;
  std::vector<std::unique_ptr<DirListItem>> rows;
  ftp->ListRows(_RowColours(), &rows);
  for (const std::unique_ptr<DirListItem>& row : rows) {
    if (!row->isDir) {
      ftp->DeleteFile(row->name.c_str());
    } else if (ftp->RemoveDir(row->name.c_str()) == 550) {
      _DeleteFtpDir(row->name.c_str(), depth + 1);
    }
  }
  rows.clear();
  if (ftp->ChangeDir("..") == 0) ftp->RemoveDir(name);
}

void DirView::Disconnect() {
  Clear();
  Populate(previousPath.c_str());
  NotifyParent(MSG_LIST_CHANGED);
}

const char* DirView::GetLocalDir() const {
  if (mode != MODE_FTP || session == nullptr) return nullptr;
  return session->localDir.c_str();
}

void DirView::FtpRename(const char* newName, int32 row) {
  DirListItem* item = RowAt(row);
  if (ftp == nullptr || item == nullptr || item->IsParent() || !PlainName(newName)) return;
  ftp->RenameFile(item->name.c_str(), newName);
  FtpClear();
  FtpPopulate();
}

void DirView::FtpMkDir(const char* name) {
  if (ftp == nullptr || !PlainName(name)) return;
  ftp->MakeDir(name);
  FtpClear();
  FtpPopulate();
}

void DirView::_FtpDelete(const std::vector<DirListItem*>& rows) {
  if (ftp == nullptr) return;
  std::vector<std::pair<std::string, bool>> names;
  for (DirListItem* row : rows) names.emplace_back(row->name, row->isDir);
  for (const auto& entry : names) {
    if (!entry.second) {
      ftp->DeleteFile(entry.first.c_str());
    } else if (ftp->RemoveDir(entry.first.c_str()) == 550) {
      BAlert* alert =
          new BAlert("Sir?", "The directory is not empty are you sure you want to delete it?",
                     "Cancel", "Delete", nullptr, B_WIDTH_FROM_LABEL, B_WARNING_ALERT);
      if (alert->Go() == 1) DeleteFtpDir(entry.first.c_str());
    }
  }
  FtpClear();
  FtpPopulate();
}

void DirView::_FtpOpen(DirListItem* row) {
  if (ftp == nullptr || row == nullptr || !row->isDir) return;
  const int changed = row->IsParent() ? ftp->ChangeDir("..") : ftp->ChangeDir(row->name.c_str());
  if (changed != 0) return;
  FtpClear();
  FtpPopulate();
}

bool DirView::DoZip(const char* archive) {
  if (Window() != nullptr) Window()->Activate();
  Clear();
  if (Window() != nullptr) Window()->UpdateIfNeeded();
  mode = MODE_ARCHIVE;
  previousPath = path;
  archiveDir.clear();
  archivePath = archive != nullptr ? archive : "";
  if (ZipPopulate() == 1) return true;
  Populate(path.c_str());
  return false;
}

int DirView::ZipPopulate() { return 1; }
