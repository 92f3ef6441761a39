// The pane list's FTP and archive modes: the FTP work thread that runs the
// list's client, entering FTP mode from a session file, listing the remote
// folder into rows, the folder commands and recursive remote deletes, each a
// job on the work thread whose outcome the window takes when it is done,
// leaving the mode, and the (empty) archive listing.
#include "DirView.h"

#include "DirListItem.h"
#include "FtpLink.h"
#include "FtpSession.h"
#include "Helpers.h"

#include <Alert.h>
#include <Handler.h>
#include <Idle.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include <string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Deeper remote trees are left in place rather than followed further.
const int kMaxDeleteDepth = 64;
const int kFtpTimedOut = 2;
const int kFtpLoginRefused = 530;
const int kFtpFolderNotEmpty = 550;
// A job of the work thread has ended: its `done` runs.
const uint32 kFtpJobDone = 'FtpD';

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
  return name != nullptr && name[0] != '\0' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 &&
         strpbrk(name, "/\r\n") == nullptr;
}

void ConnectAlert(const char* text) {
  BAlert* alert =
      new BAlert("Connect Failed", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
  alert->Go();
}

// On the work thread: the current folder and its rows.
void ListFolder(FtpLink* link, const FtpRowColours& colours, FtpListing* listing) {
  listing->dir.clear();
  link->PrintDir(&listing->dir);
  listing->result = link->ListRows(colours, &listing->rows);
}

// On the work thread: a remote folder with its contents. A folder that
// cannot be entered is left alone: listing "it" would list the current
// folder, and going up would leave the wrong one. So is one whose rows,
// beside the `held` bytes of the rows of the levels above it, would take
// more than the FTP memory limit.
void DeleteTree(FtpLink* link, const FtpRowColours& colours, const std::string& name, int depth,
                size_t held = 0) {
  if (depth >= kMaxDeleteDepth || link->ChangeDir(name.c_str()) != 0) return;
  std::vector<std::unique_ptr<DirListItem>> rows;
  link->ListRows(colours, &rows);
  const size_t kept = DirListItem::MemoryBytes(rows);
  if (kept > FtpMemoryLimit() - held) rows.clear();
  for (const std::unique_ptr<DirListItem>& row : rows) {
    if (!row->isDir) {
      link->DeleteFile(row->name.c_str());
    } else if (link->RemoveDir(row->name.c_str()) == kFtpFolderNotEmpty) {
      DeleteTree(link, colours, row->name, depth + 1, held + kept);
    }
  }
  rows.clear();
  if (link->ChangeDir("..") == 0) link->RemoveDir(name.c_str());
}

}  // namespace

namespace {
std::atomic<size_t> gFtpMemoryLimit{kFtpMemoryLimit};
}  // namespace

size_t FtpMemoryLimit() { return gFtpMemoryLimit.load(); }

size_t SetFtpMemoryLimit(size_t bytes) {
  return gFtpMemoryLimit.exchange(bytes != 0 ? bytes : kFtpMemoryLimit);
}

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

// ---- the work thread ----

// What the window and the work thread share. The thread owns the link; the
// mutex guards the job hand-over, `running` and `ending`.
struct FtpWork::State {
  std::mutex mutex;
  std::condition_variable wake;
  Job job;
  bool running = false;
  bool ending = false;
  // Jobs handed over and not yet reported done, and the closing: while any
  // is under way the platform is not idle. A count, since the next job can
  // be handed over (from the previous one's `done`) before the thread has
  // counted the previous one off.
  std::atomic<int> working{0};
  std::unique_ptr<FtpLink> link;
  BMessenger replies;
  BMessenger status;
  int32 idleId = -1;

  // The link's log lines, as status lines of the pane; transfers go on.
  static int StatusLine(int code, int64, char* text, void* userData) {
    if (code == -1 && text != nullptr) {
      BMessage line(MSG_FTP_STATUS);
      line.AddString("status", text);
      static_cast<State*>(userData)->status.SendMessage(&line);
    }
    return 1;
  }

  static void Loop(std::shared_ptr<State> state) {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->wake.wait(lock, [&] { return state->job != nullptr || state->ending; });
        if (state->ending) break;
        job.swap(state->job);
        state->running = true;
      }
      job(state->link.get());
      job = nullptr;
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->running = false;
      }
      // Posted before the work counts as done: no idle moment between.
      state->replies.SendMessage(kFtpJobDone);
      state->working--;
      platform::idle_state_changed();
    }
    // A stopped link closes at once; another says QUIT, within its time-out.
    state->link->Disconnect();
    state->link.reset();
    platform::remove_idle_predicate(state->idleId);
    state->working = 0;
    platform::idle_state_changed();
  }
};

// The window's end of the work: takes kFtpJobDone and runs the job's `done`.
class FtpWork::Replies : public BHandler {
 public:
  explicit Replies(FtpWork* work) : BHandler("FtpWork"), fWork(work) {}
  void MessageReceived(BMessage* message) override {
    if (message->what != kFtpJobDone) {
      BHandler::MessageReceived(message);
      return;
    }
    FtpWork* work = fWork;
    work->fPending = false;
    Done done;
    done.swap(work->fDone);
    work->fInDone = true;
    if (done) done();
    done = nullptr;
    work->fInDone = false;
    // Ended inside `done`: this handler goes with the work.
    if (work->fEnded) work->_Finish();
  }

 private:
  FtpWork* fWork;
};

FtpWork::FtpWork(unsigned int timeoutMs, BLooper* window, BHandler* statusTarget)
    : fState(std::make_shared<State>()) {
  fState->link.reset(MakeFtpLink(timeoutMs, State::StatusLine, fState.get()));
  if (!fState->link || window == nullptr) return;
  fReplies = new Replies(this);
  window->AddHandler(fReplies);
  fState->replies = BMessenger(fReplies);
  fState->status = BMessenger(statusTarget);
  std::shared_ptr<State> state = fState;
  fState->idleId = platform::add_idle_predicate([state] { return state->working.load() == 0; });
  std::thread(State::Loop, fState).detach();
}

FtpWork::~FtpWork() = default;

bool FtpWork::Valid() const { return fReplies != nullptr; }

bool FtpWork::Busy() const { return fPending; }

bool FtpWork::Run(Job job, Done done) {
  if (!Valid() || fPending || fEnded) return false;
  fPending = true;
  fDone = std::move(done);
  fState->working++;
  {
    std::lock_guard<std::mutex> lock(fState->mutex);
    fState->job = std::move(job);
  }
  fState->wake.notify_one();
  return true;
}

void FtpWork::End(FtpWork* work) {
  if (work == nullptr) return;
  work->fEnded = true;
  work->fDone = nullptr;
  if (work->Valid()) {
    State* state = work->fState.get();
    state->working++;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->ending = true;
      state->job = nullptr;
      // Under the lock: the thread deletes the link only after it saw the end.
      if (state->running) state->link->Stop();
    }
    state->wake.notify_one();
  }
  if (!work->fInDone) work->_Finish();
}

void FtpWork::_Finish() {
  if (fReplies != nullptr) {
    if (fReplies->Looper() != nullptr) fReplies->Looper()->RemoveHandler(fReplies);
    delete fReplies;
  }
  delete this;
}

// ---- the list's FTP mode ----

void DirView::_EndFtp() {
  FtpWork::End(ftp);
  ftp = nullptr;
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
  ReadFtpSession(sessionFile != nullptr ? sessionFile : "", session);
  path = "Setting up Host information";
  NotifyParent(MSG_LIST_CHANGED);
  ftp = new FtpWork(ftpTimeoutMs, Window(), pane);
  const std::string host = session->host, user = session->user, pass = session->pass,
                    start = session->startDir;
  const unsigned int port = (unsigned)session->port;
  const FtpRowColours colours = _RowColours();
  auto result = std::make_shared<int>(-1);
  auto listing = std::make_shared<FtpListing>();
  if (ftp->Valid()) {
    path = "ftp: Connecting...";
    NotifyParent(MSG_LIST_CHANGED);
  }
  const bool started = ftp->Run(
      [=](FtpLink* link) {
        link->SetHost(host.c_str(), port);
        *result = link->Connect(user.c_str(), pass.c_str());
        if (*result != 0) return;
        // A refused start folder leaves the login folder.
        link->ChangeDir(start.c_str());
        ListFolder(link, colours, listing.get());
      },
      [=] { _FtpConnected(*result, listing.get()); });
  if (started) return true;
  _FtpConnected(-1, nullptr);
  return false;
}

void DirView::_FtpConnected(int result, FtpListing* listing) {
  if (result == 0) {
    path = "ftp: Connected!";
    NotifyParent(MSG_LIST_CHANGED);
    if (_FtpShow(listing) == 1) return;
    BMessage end(MSG_END_FTP);
    if (Window() != nullptr) Window()->PostMessage(&end);
    return;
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
  // The pane drops its FTP layout and has the list go back to its folder
  // (DoFtp's caller does so itself when nothing was started); without such
  // a pane the list goes back alone.
  if (listing != nullptr) NotifyParent(MSG_FTP_DISCONNECT);
  if (mode == MODE_FTP) Disconnect();
}

int DirView::_FtpShow(FtpListing* listing) {
  FtpClear();
  InitTheLists();
  remoteDir = listing->dir;
  path = "ftp: " + remoteDir;
  NotifyParent(MSG_LIST_CHANGED);
  if (listing->result != 0) {
    fm::MsgBox("Could not get a directory listing", B_STOP_ALERT);
    return 0;
  }
  const FtpRowColours colours = _RowColours();
  if (remoteDir != "/")
    dirList.push_back(
        new DirListItem(colours.back, colours.text, colours.selText, colours.selBack));
  for (std::unique_ptr<DirListItem>& row : listing->rows) {
    DirListItem* taken = row.release();
    (taken->isDir ? dirList : fileList).push_back(taken);
  }
  listing->rows.clear();
  AddTheLists();
  PostPopulate();
  NotifyParent(MSG_LIST_CHANGED);
  return 1;
}

bool DirView::_FtpThenList(std::function<bool(FtpLink*)> first, std::function<void()> then) {
  if (ftp == nullptr) return false;
  const FtpRowColours colours = _RowColours();
  auto listing = std::make_shared<FtpListing>();
  auto listed = std::make_shared<bool>(false);
  return ftp->Run(
      [=](FtpLink* link) {
        if (!first(link)) return;
        ListFolder(link, colours, listing.get());
        *listed = true;
      },
      [=] {
        if (*listed && _FtpShow(listing.get()) == 1 && then) then();
      });
}

int DirView::FtpPopulate() {
  return _FtpThenList([](FtpLink*) { return true; }) ? 1 : 0;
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

void DirView::DeleteFtpDir(const char* name) {
  const std::string folder = name != nullptr ? name : "";
  const FtpRowColours colours = _RowColours();
  _FtpThenList([=](FtpLink* link) {
    DeleteTree(link, colours, folder, 0);
    return true;
  });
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
  const std::string from = item->name, to = newName;
  _FtpThenList([=](FtpLink* link) {
    link->RenameFile(from.c_str(), to.c_str());
    return true;
  });
}

void DirView::FtpMkDir(const char* name, bool edit) {
  if (ftp == nullptr || !PlainName(name)) return;
  const std::string folder = name;
  _FtpThenList(
      [=](FtpLink* link) {
        link->MakeDir(folder.c_str());
        return true;
      },
      [=] {
        const int32 row = edit ? FindItem(folder.c_str()) : -1;
        if (row < 0) return;
        Select(row);
        Edit(row);
      });
}

void DirView::FtpChangeDir(const char* dir) {
  if (dir == nullptr) return;
  const std::string folder = dir;
  _FtpThenList([=](FtpLink* link) { return link->ChangeDir(folder.c_str()) == 0; });
}

void DirView::_FtpDelete(const std::vector<DirListItem*>& rows) {
  if (ftp == nullptr) return;
  std::vector<std::pair<std::string, bool>> names;
  for (DirListItem* row : rows) names.emplace_back(row->name, row->isDir);
  // Files and empty folders go at once; a folder that is not empty waits
  // for the user's word, asked on the window's thread.
  auto full = std::make_shared<std::vector<std::string>>();
  ftp->Run(
      [=](FtpLink* link) {
        for (const auto& entry : names) {
          if (!entry.second) {
            link->DeleteFile(entry.first.c_str());
          } else if (link->RemoveDir(entry.first.c_str()) == kFtpFolderNotEmpty) {
            full->push_back(entry.first);
          }
        }
      },
      [=] {
        std::vector<std::string> confirmed;
        for (const std::string& folder : *full) {
          BAlert* alert =
              new BAlert("Sir?", "The directory is not empty are you sure you want to delete it?",
                         "Cancel", "Delete", nullptr, B_WIDTH_FROM_LABEL, B_WARNING_ALERT);
          if (alert->Go() == 1) confirmed.push_back(folder);
        }
        const FtpRowColours colours = _RowColours();
        _FtpThenList([=](FtpLink* link) {
          for (const std::string& folder : confirmed) DeleteTree(link, colours, folder, 0);
          return true;
        });
      });
}

void DirView::_FtpOpen(DirListItem* row) {
  if (row == nullptr || !row->isDir) return;
  FtpChangeDir(row->IsParent() ? ".." : row->name.c_str());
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
