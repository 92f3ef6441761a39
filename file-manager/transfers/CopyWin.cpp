// The operation window: its views and pictures, the start on the first
// activation, the work thread with Pause and Stop, and the local, delete
// and FTP operations.
#include "CopyWin.h"

#include "CopyFile.h"
#include "GetEntries.h"
#include "OverWin.h"
#include "clsFTP.h"

#include <DirListItem.h>
#include <HalvrenEntry.h>
#include <Helpers.h>
#include <Messages.h>
#include <Operations.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Autolock.h>
#include <Directory.h>
#include <Errors.h>
#include <FolderWalk.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <Picture.h>
#include <PictureButton.h>
#include <SafeSave.h>
#include <StatusBar.h>
#include <StopWatch.h>
#include <String.h>
#include <StringView.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Local folders deeper than this are not downloaded (a server that lists
// a folder inside itself without end).
const int kMaxDownloadDepth = 64;
// Each server reply within a minute, each transfer at its pace (clsFTP.h).
const unsigned int kFtpTimeoutMs = 60000;
// The longest line of the failures alert.
const size_t kFailureLineBytes = 400;

BRect CentredOn(BRect r) {
  const float x = (r.left + r.right) / 2;
  const float y = (r.top + r.bottom) / 2;
  return BRect(x - 150, y - 48, x + 150, y + 48);
}

bool HasString(const BMessage* message, const char* field) {
  const char* value = nullptr;
  return message->FindString(field, &value) == B_OK;
}

int32 CountRefs(const BMessage* message) {
  type_code type;
  int32 count = 0;
  if (message->GetInfo("refs", &type, &count) != B_OK) return 0;
  return count;
}

// A server path and a name in it, with one slash between ("/" and "a" make
// "/a").
std::string RemoteChild(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string StringField(const BMessage* message, const char* field) {
  const char* value = nullptr;
  if (message->FindString(field, &value) != B_OK || value == nullptr) return "";
  return value;
}

bool IsFolder(const entry_ref* ref) {
  HalvrenEntry entry(ref);
  struct stat st;
  return entry.GetStat(&st) == B_OK && S_ISDIR(st.st_mode);
}

// The three 20 x 20 glyph pictures of the buttons.
enum Glyph { kStop, kPause, kPlay };

// A triangle filled row by row (the kit has no polygon fill): the left
// edge is x = 6 from y = 4 to 15, the tip at (15, 9).
void FillPlayTriangle(BView* view) {
  for (int y = 4; y <= 15; y++) {
    const float right = y <= 9 ? 6 + (15 - 6) * (y - 4) / 5.0f : 6 + (15 - 6) * (15 - y) / 6.0f;
    view->StrokeLine(BPoint(6, y), BPoint(right, y));
  }
}

BPicture* RecordGlyph(BView* view, Glyph glyph) {
  view->BeginPicture(new BPicture);
  const BRect square(0, 0, 19, 19);
  view->FillRect(square, B_SOLID_LOW);
  // A rounded frame, corner radii 4.
  view->StrokeLine(BPoint(4, 0), BPoint(15, 0));
  view->StrokeLine(BPoint(4, 19), BPoint(15, 19));
  view->StrokeLine(BPoint(0, 4), BPoint(0, 15));
  view->StrokeLine(BPoint(19, 4), BPoint(19, 15));
  view->StrokeArc(BRect(0, 0, 8, 8), 90, 90);
  view->StrokeArc(BRect(11, 0, 19, 8), 0, 90);
  view->StrokeArc(BRect(0, 11, 8, 19), 180, 90);
  view->StrokeArc(BRect(11, 11, 19, 19), 270, 90);
  switch (glyph) {
    case kStop:
      view->FillRect(BRect(6, 6, 13, 13));
      break;
    case kPause:
      view->FillRect(BRect(6, 6, 8, 13));
      view->FillRect(BRect(11, 6, 13, 13));
      break;
    case kPlay:
      FillPlayTriangle(view);
      break;
  }
  return view->EndPicture();
}

void StartCopyWin(BRect frame, const char* title, const char* destination, const BMessage* message,
                  BHandler* handler) {
  new CopyWin(frame, title, destination, message, handler);
}

// Asks the operation's overwrite prompt before a download replaces a local
// file; the prompt's stored "All" answers hold as for local copies.
class DownloadAsk : public FtpOverwriteAsk {
 public:
  DownloadAsk(CopyWin* window, OverWin* prompt) : fWindow(window), fPrompt(prompt) {}

  Answer Ask(const char* localPath, const char* remoteName) override {
    switch (fPrompt->answer.load()) {
      case OW_OVERWRITE_ALL:
        return kReplace;
      case OW_SKIP_ALL:
      case OW_OVERWRITE_OLDER:  // the remote file's time is not known
        return kSkip;
      case OW_CANCEL:
        return kCancel;
      default:
        break;
    }
    struct stat st;
    std::string existingInfo;
    if (lstat(localPath, &st) == 0) existingInfo = OverwriteInfoLine(st.st_size, st.st_mtime);
    const std::string incoming = RemoteChild(fWindow->remoteFolder, remoteName);
    fPrompt->SetPaths(localPath, incoming.c_str(), existingInfo.c_str(), "");
    fWindow->PromptShown();
    fPrompt->DoDisplay();
    const int32 answer = fPrompt->WaitForAnswer();
    fWindow->PromptHidden();
    if (answer == OW_OVERWRITE || answer == OW_OVERWRITE_ALL) return kReplace;
    return answer == OW_CANCEL ? kCancel : kSkip;
  }

 private:
  CopyWin* fWindow;
  OverWin* fPrompt;
};

}  // namespace

// ---- construction ----

CopyWin::CopyWin(BRect centreOn, const char* title, const char* destination,
                 const BMessage* operation, BHandler* handler)
    : BWindow(CentredOn(centreOn), title, B_TITLED_WINDOW,
              B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE,
              B_CURRENT_WORKSPACE),
      startTime(time(nullptr)),
      destPath(destination != nullptr ? destination : ""),
      target(handler),
      targetMessenger(handler != nullptr && handler->Looper() != nullptr ? BMessenger(handler)
                                                                         : BMessenger()),
      message(new BMessage(*operation)) {
  container = new BView(BRect(0, 0, 330, 212), "FtpConContainer", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  container->SetViewColor(216, 216, 216);
  const uint32 follow = B_FOLLOW_LEFT | B_FOLLOW_TOP;
  fromLabel = new BStringView(BRect(10, 1, 48, 15), "label1", "From :", follow, B_WILL_DRAW);
  toLabel = new BStringView(BRect(10, 16, 48, 30), "label2", "To     :", follow, B_WILL_DRAW);
  fromText =
      new BStringView(BRect(50, 1, 290, 15), "label2", "initializing...", follow, B_WILL_DRAW);
  toText =
      new BStringView(BRect(50, 16, 290, 30), "label2", "initializing...", follow, B_WILL_DRAW);
  fileBar = new BStatusBar(BRect(10, 31, 290, 41), "fileprogress", "Copying: ", " Bytes");
  totalBar = new BStatusBar(BRect(10, 61, 290, 65), "mainprogress", nullptr, "");

  BView* temp = new BView(BRect(0, 0, 19, 19), "temp", B_FOLLOW_NONE, B_WILL_DRAW);
  AddChild(temp);
  temp->SetPenSize(0.25);
  std::unique_ptr<BPicture> stopPicture(RecordGlyph(temp, kStop));
  std::unique_ptr<BPicture> pausePicture(RecordGlyph(temp, kPause));
  std::unique_ptr<BPicture> playPicture(RecordGlyph(temp, kPlay));
  RemoveChild(temp);
  delete temp;
  pauseButton =
      new BPictureButton(BRect(305, 5, 325, 25), "PauseButton", pausePicture.get(),
                         playPicture.get(), new BMessage(MSG_COPY_PAUSE), B_TWO_STATE_BUTTON);
  stopButton =
      new BPictureButton(BRect(305, 30, 325, 50), "StopButton", stopPicture.get(),
                         stopPicture.get(), new BMessage(MSG_COPY_STOP), B_ONE_STATE_BUTTON);

  container->AddChild(fromLabel);
  container->AddChild(toLabel);
  container->AddChild(toText);
  container->AddChild(fromText);
  container->AddChild(fileBar);
  container->AddChild(totalBar);
  container->AddChild(pauseButton);
  container->AddChild(stopButton);
  AddChild(container);

  // One file (no total to show), a download, or an upload of several
  // entries: the total bar goes out of view.
  const uint32 what = message->what;
  if (what == MSG_FTP_ITEMS) {
    ResizeBy(0, -32);
  } else if (what == B_SIMPLE_DATA || what == MSG_PACK_ITEMS) {
    const int32 refs = CountRefs(message);
    entry_ref ref;
    if (refs == 1 && message->FindRef("refs", &ref) == B_OK && !IsFolder(&ref))
      ResizeBy(0, -32);
    else if (refs > 1 && HasString(message, "Session"))
      ResizeBy(0, -32);
  }
  Show();
}

CopyWin::~CopyWin() { delete message; }

std::string CopyWin::StringFrom(const char* field) const { return StringField(message, field); }

// ---- start, pause and stop ----

void CopyWin::WindowActivated(bool) {
  if (!notStarted) return;
  notStarted = false;
  // Local copies and every FTP transfer run on the work thread: the window
  // never waits for a disk or the network, and Stop is heard at once.
  const bool local = message->what == B_SIMPLE_DATA && !HasString(message, "Session");
  if (local || message->what == MSG_FTP_ITEMS || message->what == B_SIMPLE_DATA) {
    stop = false;
    workThread = spawn_thread(ThreadedDoOp, "Work Thread", 10, this);
    if (workThread <= 0) {
      Quit();
      return;
    }
    if (local) ResizeBy(30, 0);
    fWorking = true;
    resume_thread(workThread);
    return;
  }
  PerformOp(message);
  Quit();
}

int32 CopyWin::ThreadedDoOp(void* window) {
  static_cast<CopyWin*>(window)->DoOp();
  return 0;
}

void CopyWin::DoOp() {
  PerformOp(message);
  // The work thread's last touch of the window: a Quit() from elsewhere
  // waits for this one.
  if (Lock()) {
    fWorking = false;
    Quit();
  }
}

void CopyWin::Quit() {
  if (!fWorking || find_thread(nullptr) == workThread) {
    BWindow::Quit();
    return;
  }
  stop = true;
  if (ftp != nullptr) ftp->Stop();
  if (_WorkerSuspended()) resume_thread(workThread);
  if (fPrompt != nullptr && fPrompt->IsShown()) fPrompt->PostMessage(OW_CANCEL);
  if (find_thread(nullptr) == Thread()) return;
  const thread_id worker = workThread;
  while (IsLocked()) Unlock();
  wait_for_thread(worker, nullptr);
}

// Suspended or asked to be: the kernel reports both alike.
bool CopyWin::_WorkerSuspended() const {
  thread_info info;
  return workThread > 0 && get_thread_info(workThread, &info) == B_OK &&
         info.state == B_THREAD_SUSPENDED;
}

void CopyWin::MessageReceived(BMessage* received) {
  switch (received->what) {
    case MSG_COPY_PAUSE: {
      if (workThread <= 0) break;
      const bool suspended = _WorkerSuspended();
      if (suspended)
        resume_thread(workThread);
      else
        suspend_thread(workThread);
      // The picture shows the thread's state: play while paused.
      pauseButton->SetValue(suspended ? 0 : 1);
      break;
    }
    case MSG_COPY_STOP:
      stop = true;
      // A transfer waiting for the server ends at once.
      if (ftp != nullptr) ftp->Stop();
      if (_WorkerSuspended()) resume_thread(workThread);
      pauseButton->SetValue(0);
      break;
    default:
      BWindow::MessageReceived(received);
      break;
  }
}

// ---- what the copy engine reports ----

void CopyWin::FileStarted(const char* from, const char* to, int64 size) {
  BAutolock lock(this);
  if (!lock.IsLocked()) return;
  fileBar->Reset();
  fileBar->SetMaxValue((float)size);
  toText->SetText(to);
  fromText->SetText(from);
}

void CopyWin::BytesCopied(const char* name, int64 fileDone, int64 added) {
  BAutolock lock(this);
  if (!lock.IsLocked()) return;
  const std::string done = std::to_string(fileDone);
  fileBar->Update((float)added, name, done.c_str());
  totalBar->Update((float)added);
}

bool CopyWin::CheckStop() {
  // The one place the work thread can be paused: no lock is held here.
  if (find_thread(nullptr) == workThread) suspend_check_point();
  return stop.load();
}

void CopyWin::PromptShown() {
  BAutolock lock(this);
  if (lock.IsLocked()) Hide();
}

void CopyWin::PromptHidden() {
  BAutolock lock(this);
  if (lock.IsLocked()) Show();
}

void CopyWin::AttributeNotCopied(const char* target, const char* name, status_t status) {
  _Failed(std::string(target) + ": attribute \"" + name + "\" not copied: " +
          (status == kAttributeTooLarge ? "too large for the destination" : status_text(status)));
}

void CopyWin::Alert(const char* text) { fm::MsgBox(text, B_INFO_ALERT); }

namespace {

struct ErrorText {
  status_t status;
  const char* text;
  const char* button;
};

const ErrorText kErrorTexts[] = {
    {B_BAD_VALUE, "Initialization for output incorrect.", "OK"},
    {B_FILE_EXISTS, "Strange but this file exists.", "Even Brannoc Can't Fix it"},
    {B_BUSY, "The node is busy.", "OK"},
    {B_ENTRY_NOT_FOUND, "Couldn't create file.", "OK"},
    {B_FILE_ERROR, "A file system error prevented the operation.", "OK"},
    {B_LINK_LIMIT, "A cyclic loop has been detected in the file system.", "OK"},
    {B_NAME_TOO_LONG, "The path specified is too long.", "OK"},
    {B_NO_MEMORY, "Out of Memory.", "OK"},
    {B_NO_MORE_FDS, "Too many files are open.", "OK"},
    {B_IS_A_DIRECTORY, "Can't replace a directory with a file.", "OK"},
    {B_NOT_A_DIRECTORY, "A portion of the path is not a directory.", "OK"},
    {B_NOT_ALLOWED, "This volume is read only.", "OK"},
    {B_PERMISSION_DENIED, "Permission denied.", "OK"},
};

}  // namespace

void HalvrenEntry::ShowError(status_t status) {
  const char* text = "Unknown Error.";
  const char* button = "OK";
  for (const ErrorText& row : kErrorTexts)
    if (row.status == status) {
      text = row.text;
      button = row.button;
    }
  BAlert* alert =
      new BAlert("Sorry Dorvick", text, button, nullptr, nullptr, B_WIDTH_FROM_LABEL, B_STOP_ALERT);
  alert->Go();
}

// ---- the operation ----

void CopyWin::PerformOp(BMessage* operation) {
  BRect frame;
  {
    BAutolock lock(this);
    frame = Frame();
  }
  OverWin* prompt = new OverWin(frame, "Item Exists", this);
  {
    BAutolock lock(this);
    fPrompt = prompt;
  }
  {
    BStopWatch watch("CopyWin::PerformOp Timer");
    const bool hasRefs = CountRefs(operation) > 0;
    if (operation->what == MSG_FTP_ITEMS) {
      _Download(operation, prompt);
    } else if (operation->what == MSG_DELETE_ITEMS && hasRefs) {
      _Delete(operation);
    } else if (operation->what == B_SIMPLE_DATA && hasRefs) {
      _Totals(operation);
      if (HasString(operation, "Session"))
        _Upload(operation);
      else
        _Local(operation, prompt);
    }
  }
  {
    BAutolock lock(this);
    fPrompt = nullptr;
  }
  if (prompt->Lock()) prompt->Quit();
  _ReportFailures();
}

void CopyWin::_Totals(BMessage* operation) {
  int64 total = 0;
  bool whole = true;
  const int32 count = CountRefs(operation);
  entry_ref ref;
  for (int32 i = 0; operation->FindRef("refs", i, &ref) == B_OK; i++) {
    HalvrenEntry entry(&ref);
    bool counted = true;
    total += entry.CopySize(&counted);
    whole = whole && counted;
  }
  const bool move = StringField(operation, "TypeOfCopy") == "Move";
  const std::string text =
      std::string(move ? "Moving " : "Copying ") + std::to_string(count) + " files or directories";
  // A tree deeper than the program may open is said to be counted short.
  const std::string trailing =
      std::to_string(total / 1024) + " K" + (whole ? "" : std::string(", ") + kDeepestNotCounted);
  BAutolock lock(this);
  totalBar->SetMaxValue((float)total);
  totalBar->SetTrailingText(trailing.c_str());
  totalBar->SetText(text.c_str());
}

void CopyWin::_Local(BMessage* operation, OverWin* prompt) {
  std::string kind = StringField(operation, "TypeOfCopy");
  if (kind.empty()) kind = "Copy";
  const bool move = kind == "Move";
  const bool link = kind == "Link";
  BDirectory folder;
  if ((move || link) && folder.SetTo(destPath.c_str()) != B_OK) {
    _Failed(destPath + ": " + status_text(folder.InitCheck()));
    return;
  }
  // Temporaries of copies killed in the destination go, once per operation.
  if (!link) remove_stale_save_temporaries(destPath.c_str());
  entry_ref ref;
  for (int32 i = 0; operation->FindRef("refs", i, &ref) == B_OK; i++) {
    if (CheckStop()) break;
    HalvrenEntry entry(&ref);
    BPath source;
    entry.GetPath(&source);
    const std::string name = ref.name != nullptr ? ref.name : "";
    if (link) {
      const std::string linkPath = destPath + "/" + name;
      status_t status = source.InitCheck() == B_OK
                            ? folder.CreateSymLink(linkPath.c_str(), source.Path(), nullptr)
                            : source.InitCheck();
      if (status != B_OK) _Failed(linkPath + ": " + status_text(status));
    } else if (move) {
      BEntry target(&folder, name.c_str());
      if (target.InitCheck() != B_OK) {
        _Failed(destPath + "/" + name + ": " + status_text(target.InitCheck()));
        break;
      }
      status_t status = entry.MoveTo(&folder, nullptr, false);
      if (status == B_FILE_EXISTS) {
        if (OverwriteFile(prompt, &target, &entry)) {
          status = entry.MoveTo(&folder, nullptr, true);
          if (status != B_OK) {
            _Failed(std::string(source.Path()) + ": " + status_text(status));
            break;
          }
        }
        if (prompt->answer.load() == OW_CANCEL) break;
      } else if (status == B_CROSS_DEVICE_LINK) {
        // What went wrong inside, once said (an attribute refused), is not
        // said again for the whole entry.
        const int32 said = fFailureCount;
        if (entry.CopyTo(destPath.c_str(), this, prompt, true) == CopyOutcome::Failed && !stop &&
            fFailureCount == said)
          _Failed(std::string(source.Path()) + ": not moved completely");
      } else if (status != B_OK) {
        _Failed(std::string(source.InitCheck() == B_OK ? source.Path() : name.c_str()) + ": " +
                status_text(status));
        break;
      }
    } else {
      const int32 said = fFailureCount;
      if (entry.CopyTo(destPath.c_str(), this, prompt) == CopyOutcome::Failed && !stop &&
          fFailureCount == said)
        _Failed(std::string(source.InitCheck() == B_OK ? source.Path() : name.c_str()) +
                ": not copied completely");
    }
    if (prompt->answer.load() == OW_CANCEL) break;
  }
}

// Each entry on its own: one inside the Trash goes for good, any other
// into the Trash (moved on its volume, else copied under a free name and
// removed after the complete copy).
void CopyWin::_Delete(BMessage* operation) {
  const int32 count = CountRefs(operation);
  {
    BAutolock lock(this);
    const std::string text = "Deleting " + std::to_string(count) + " files or directories";
    totalBar->SetText(text.c_str());
  }
  entry_ref ref;
  for (int32 i = 0; operation->FindRef("refs", i, &ref) == B_OK; i++) {
    HalvrenEntry entry(&ref);
    BPath path;
    entry.GetPath(&path);
    const std::string shown = path.InitCheck() == B_OK ? path.Path() : ref.name;
    bool done;
    if (entry.IsInTrash())
      done = entry.DeleteEntry();
    else
      done = entry.TrashIt() || entry.TrashCopy(this) == CopyOutcome::Copied;
    if (!done) _Failed(shown + ": not deleted");
  }
}

bool CopyWin::OverwriteFile(OverWin* prompt, BEntry* existing, BEntry* source) {
  int32 answer = prompt->answer.load();
  if (answer == 0 || answer == OW_SKIP || answer == OW_OVERWRITE) {
    BPath existingPath, sourcePath;
    existing->GetPath(&existingPath);
    source->GetPath(&sourcePath);
    // Hidden while the prompt waits, with no lock held, so that the
    // window keeps answering Pause and Stop.
    PromptShown();
    Overwrite(existingPath.Path(), sourcePath.Path(), prompt);
    PromptHidden();
    answer = prompt->answer.load();
  }
  switch (answer) {
    case OW_OVERWRITE:
    case OW_OVERWRITE_ALL:
      return true;
    case OW_OVERWRITE_OLDER: {
      time_t sourceTime = 0, existingTime = 0;
      return source->GetModificationTime(&sourceTime) == B_OK &&
             existing->GetModificationTime(&existingTime) == B_OK && sourceTime > existingTime;
    }
    default:
      return false;
  }
}

// ---- failures ----

bool CopyWin::_Cancelled() const {
  return fPrompt != nullptr && fPrompt->answer.load() == OW_CANCEL;
}

void CopyWin::_Failed(const std::string& what) {
  fFailureCount++;
  // The alert names the first failures, each in a line of a length people
  // can read (a name or a reply may run to kilobytes); the count tells the
  // rest.
  // A server's reply ends in a line break, and one may hold several lines:
  // each failure stays one line of the alert.
  std::string line = what;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  if (fFailureCount <= 10) fFailures += "\n" + utf8_shortened(line, kFailureLineBytes);
}

void CopyWin::_ReportFailures() {
  if (fFailureCount == 0) return;
  std::string text = std::to_string(fFailureCount) +
                     (fFailureCount == 1 ? " item failed:" : " items failed:") + fFailures;
  if (fFailureCount > 10) text += "\n...";
  BAlert* alert =
      new BAlert("Err", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
  alert->Go();
}

// ---- FTP ----

bool CopyWin::_Connect(BMessage* operation) {
  std::string password;
  if (!FindCredential(StringField(operation, "Password").c_str(), &password)) {
    _Failed(StringField(operation, "Host") + ": no password for this session");
    return false;
  }
  int32 port = 21;
  operation->FindInt32("Port", &port);
  {
    // Set and dropped under the window's lock: Stop reaches it from there.
    BAutolock lock(this);
    ftp = new clsFTP(kFtpTimeoutMs, CopyFtpCallback, this);
    if (stop) ftp->Stop();
  }
  ftp->SetHost(StringField(operation, "Host").c_str(), (unsigned)port, nullptr, 0);
  const int result =
      ftp->Connect(StringField(operation, "User").c_str(), password.c_str(), nullptr);
  if (result == 0) return true;
  if (!stop)
    _Failed(StringField(operation, "Host") + ": " + std::to_string(result) + " " + ftp->GetReply());
  _EndFtp();
  return false;
}

void CopyWin::_EndFtp() {
  ftp->Disconnect();
  BAutolock lock(this);
  delete ftp;
  ftp = nullptr;
}

void CopyWin::_FtpResult(int result, const std::string& what) {
  // What a Stop cut short is no failure to report.
  if (result != 0 && result != FTP_SKIPPED && !stop)
    _Failed(what + ": " + std::to_string(result) + " " + ftp->GetReply());
}

void CopyWin::_Upload(BMessage* operation) {
  {
    BAutolock lock(this);
    fileBar->SetMaxValue(100);
    totalBar->SetMaxValue(100);
  }
  if (!_Connect(operation)) return;
  _FtpResult(ftp->ChangeDir(StringField(operation, "FtpPath").c_str()),
             StringField(operation, "FtpPath"));
  entry_ref ref;
  for (int32 i = 0; operation->FindRef("refs", i, &ref) == B_OK; i++) {
    lastPercent = 0;
    HalvrenEntry entry(&ref);
    BPath path;
    struct stat st;
    if (entry.GetPath(&path) != B_OK || entry.GetStat(&st) != B_OK) continue;
    {
      BAutolock lock(this);
      toText->SetText(destPath.c_str());
      fromText->SetText(path.Path());
    }
    if (S_ISREG(st.st_mode)) {
      currentName = ref.name;
      _FtpResult(ftp->Upload(path.Path(), ref.name, true, false), path.Path());
    } else if (S_ISDIR(st.st_mode)) {
      UploadDir(path.Path(), ref.name);
    }
  }
  _EndFtp();
  BMessage ended(MSG_UPLOAD_ENDED);
  ended.AddString("FtpPath", StringField(operation, "FtpPath").c_str());
  targetMessenger.SendMessage(&ended);
}

void CopyWin::UploadDir(const char* localPath, const char* name) {
  struct stat st;
  const int folder =
      lstat(localPath, &st) == 0 ? platform::open_same_folder(AT_FDCWD, localPath, st) : -1;
  _UploadDir(folder, folder < 0 ? errno_to_status(errno) : B_OK, localPath, name);
}

// Says that a local folder of an upload could not be opened or listed.
static void FolderAlert(status_t status, const std::string& localPath) {
  const char* text = nullptr;
  std::string notFolder;
  switch (status) {
    case B_ENTRY_NOT_FOUND:
      notFolder = "The path, " + localPath + ", that you are trying to upload is not valid.";
      text = notFolder.c_str();
      break;
    case B_FILE_ERROR:
      text = "The directory object was not initialized properly.";
      break;
    case B_NO_MEMORY:
      text = "Not enough memory to traverse the directory.";
      break;
    case B_BAD_VALUE:
      text = "Invalid input value, or the directory object was not initialized properly.";
      break;
    case B_NOT_A_DIRECTORY:
      notFolder = "The directory, " + localPath + ", is not valid.\nThe volume may not be mounted.";
      text = notFolder.c_str();
      break;
    case B_NAME_TOO_LONG:
      text = "The name returned for an entry is too long.";
      break;
    case B_LINK_LIMIT:
      text = "Link limit exceeded.  It is possible that a cyclic link exists in your file system.";
      break;
    case B_ERROR:
      text = "Some unspecific error.";
      break;
    default:
      break;
  }
  if (text != nullptr) {
    BAlert* alert = new BAlert("Err", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
    alert->Go();
  }
}

bool CopyWin::_EnterRemote(const char* name, const std::string& localPath) {
  ftp->MakeDir(name);
  const int entered = ftp->ChangeDir(name);
  // Never fill the folder we are in with what belongs below it.
  if (entered != 0) _FtpResult(entered, localPath);
  return entered == 0;
}

void CopyWin::_UploadDir(int folder, status_t opened, const std::string& localPath,
                         const char* name) {
  if (opened == B_ENTRY_NOT_FOUND) {
    FolderAlert(opened, localPath);
    return;
  }
  if (!_EnterRemote(name, localPath)) {
    if (folder >= 0) close(folder);
    return;
  }
  if (opened != B_OK) {
    FolderAlert(opened, localPath);
    ftp->ChangeDir("..");
    return;
  }
  bool tooDeep = false;
  {
    // The local folder the walk is in: one path, grown and cut as the walk
    // enters and leaves folders, for what the user is told.
    std::string path = localPath;
    // In the byte order of their names, as the folder lists them.
    platform::FolderWalk walk(folder, [](int, std::vector<platform::FolderItem>* items) {
      std::sort(items->begin(), items->end(),
                [](const platform::FolderItem& a, const platform::FolderItem& b) {
                  return a.name < b.name;
                });
    });
    if (walk.ListError() != 0) FolderAlert(errno_to_status(walk.ListError()), path);
    // The depth of a folder entered here but not on the server, whose
    // entries are passed over (0: none).
    size_t unentered = 0;
    while (walk.Next()) {
      const platform::FolderItem& item = walk.Item();
      const char* childName = item.name.c_str();
      if (walk.Leaving()) {
        path.resize(path.size() - item.name.size() - 1);
        if (walk.Depth() + 1 == unentered)
          unentered = 0;
        else
          ftp->ChangeDir("..");
        continue;
      }
      const std::string childPath = path + "/" + item.name;
      struct stat st;
      if (fstatat(walk.Folder(), childName, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      lastPercent = 0;
      if (S_ISREG(st.st_mode)) {
        currentName = item.name;
        // Handed to the client as the file this open reached, whatever its
        // path leads to meanwhile.
        const int file =
            openat(walk.Folder(), childName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        _FtpResult(file < 0 ? FTP_LOCAL_FILE
                            : ftp->Upload(("/proc/self/fd/" + std::to_string(file)).c_str(),
                                          childName, true, false),
                   childPath);
        if (file >= 0) close(file);
      } else if (S_ISDIR(st.st_mode)) {
        if (!walk.Enter(st)) {
          // Past the descriptors the process may hold, said once at the end.
          const status_t status = errno_to_status(errno);
          if (walk.TooDeep()) continue;
          if (status == B_ENTRY_NOT_FOUND) {
            FolderAlert(status, childPath);
          } else if (_EnterRemote(childName, childPath)) {
            FolderAlert(status, childPath);
            ftp->ChangeDir("..");
          }
          continue;
        }
        path = childPath;
        const int listError = walk.ListError();
        if (!_EnterRemote(childName, path)) {
          walk.SkipRest();
          unentered = walk.Depth();
          continue;
        }
        if (listError != 0) FolderAlert(errno_to_status(listError), path);
      }
    }
    tooDeep = walk.TooDeep();
  }
  close(folder);
  if (tooDeep)
    Alert(
        "Cannot upload the whole folder.\nIt is deeper than the folders this program may open "
        "at once.");
  ftp->ChangeDir("..");
}

void CopyWin::_Download(BMessage* operation, OverWin* prompt) {
  {
    BAutolock lock(this);
    fileBar->SetMaxValue(100);
    totalBar->SetMaxValue(100);
  }
  if (!_Connect(operation)) return;
  DownloadAsk ask(this, prompt);
  ftp->SetOverwriteAsk(&ask);
  const std::string remote = StringField(operation, "FtpPath");
  _FtpResult(ftp->ChangeDir(remote.c_str()), remote);
  remoteFolder = remote;
  type_code type;
  int32 files = 0, folders = 0;
  operation->GetInfo("FtpFile", &type, &files);
  operation->GetInfo("FtpDir", &type, &folders);
  {
    BAutolock lock(this);
    const std::string text = std::to_string(files + folders) + " Files or Directories";
    totalBar->SetText(text.c_str());
  }
  const char* name = nullptr;
  for (int32 i = 0; operation->FindString("FtpFile", i, &name) == B_OK; i++) {
    if (_Cancelled()) break;
    lastPercent = 0;
    {
      BAutolock lock(this);
      toText->SetText(destPath.c_str());
      fromText->SetText(remote.c_str());
    }
    currentName = name;
    _FtpResult(ftp->Download(name, destPath.c_str(), name, true, false), RemoteChild(remote, name));
  }
  for (int32 i = 0; operation->FindString("FtpDir", i, &name) == B_OK; i++) {
    if (_Cancelled()) break;
    lastPercent = 0;
    currentName = name;
    DownloadDir(destPath.c_str(), name, 0);
  }
  _EndFtp();
}

void CopyWin::DownloadDir(const char* localParent, const char* name, int depth) {
  // The folder the user chose, links and all; one that cannot be opened
  // fails every file as a folder that cannot be made there.
  const int parent = open(localParent, O_PATH | O_DIRECTORY | O_CLOEXEC);
  _DownloadDir(parent, localParent, name != nullptr ? name : "", depth);
  if (parent >= 0) close(parent);
}

void CopyWin::_DownloadDir(int parent, const std::string& localParent, const std::string& leaf,
                           int depth, size_t held) {
  // A name the server gave that cannot be a local folder name is refused
  // before anything is created or entered.
  if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('/') != std::string::npos ||
      depth >= kMaxDownloadDepth) {
    _Failed(localParent + "/" + leaf + ": not a usable folder name or too deep");
    return;
  }
  const std::string localPath = localParent + "/" + leaf;
  const status_t created = mkdirat(parent, leaf.c_str(), 0777) == 0 ? B_OK : errno_to_status(errno);
  switch (created) {
    case B_BUSY:
      fm::MsgBox("Node is busy and can not be acessed");
      break;
    case B_BAD_VALUE:
      fm::MsgBox("Illegal path specified");
      break;
    case B_NAME_TOO_LONG:
      fm::MsgBox("The path Zubrant is trying to create is too long for the file system.");
      break;
    default:
      break;
  }
  // Entered from its parent only while it is the folder just looked at:
  // one swapped for a link or another folder meanwhile is never written
  // into, and its files fail as files of a folder that could not be made.
  struct stat st;
  int folder = -1;
  if (parent >= 0 && fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    folder = platform::open_same_folder(parent, leaf.c_str(), st, O_PATH);
    const status_t why = folder < 0 ? errno_to_status(errno) : B_OK;
    if (why != B_OK) _Failed(localPath + ": " + status_text(why));
  }
  const int entered = ftp->ChangeDir(leaf.c_str());
  if (entered != 0) {
    _FtpResult(entered, leaf);
    if (folder >= 0) close(folder);
    return;
  }
  const std::string above = remoteFolder;
  remoteFolder = RemoteChild(remoteFolder, leaf);
  const rgb_color none = {0, 0, 0, 255};
  FtpListRows listing(none, none, none, none);
  _FtpResult(ftp->List(nullptr, &listing, false), leaf);
  std::vector<std::unique_ptr<DirListItem>> rows = listing.TakeRows();
  const size_t kept = DirListItem::MemoryBytes(rows);
  if (kept > FtpMemoryLimit() - held) {
    _Failed(localPath + ": its listing with those of the folders above is more than the client " +
            "keeps in memory");
    rows.clear();
  }
  for (const auto& row : rows) {
    if (_Cancelled()) break;
    lastPercent = 0;
    currentName = row->name;
    if (row->isDir)
      _DownloadDir(folder, localPath, row->name, depth + 1, held + kept);
    else
      _FtpResult(ftp->Download(row->name.c_str(), folder, localPath.c_str(), row->name.c_str(),
                               true, false),
                 localPath + "/" + row->name);
  }
  if (folder >= 0) close(folder);
  remoteFolder = above;
  ftp->ChangeDir("..");
}

// ---- FTP progress ----

std::string CopyRateText(int64 bytes, int64 seconds) {
  char rate[32];
  fm::ftoa((float)bytes / ((seconds + 1) * 1024.0f), 1, rate);
  return std::to_string(bytes) + " Bytes @ " + rate + " kB/s";
}

int CopyFtpCallback(int percent, int64 bytes, char*, void* data) {
  CopyWin* window = static_cast<CopyWin*>(data);
  if (window == nullptr) return 1;
  if (percent == -1) return 1;
  BAutolock lock(window);
  if (window->lastPercent == 0) {
    window->fileBar->Reset(nullptr, nullptr);
    window->startTime = time(nullptr);
  }
  const float delta = (float)(percent - window->lastPercent);
  window->fileBar->Update(delta);
  window->totalBar->Update(delta);
  window->lastPercent = percent;
  window->fileBar->SetText(window->currentName.c_str());
  const std::string rate = CopyRateText(bytes, (int64)(time(nullptr) - window->startTime));
  window->fileBar->SetTrailingText(rate.c_str());
  window->totalBar->SetTrailingText(std::to_string(bytes).c_str());
  return window->stop ? 0 : 1;
}

void InstallCopyWin() { SetOperationStarter(StartCopyWin); }
