// FtpLink: the FTP client as a pane's list sees it - the calls of its FTP
// mode, made by a maker that the transfers side installs (the panes sit
// below the client; the application and the tests install the maker) - and
// FtpWork, which runs a list's link on a work thread of its own.
//
// Results are the client's: 0 success, small numbers for local failures
// (2 a time-out, 9 stopped), else the server's unexpected reply code. Every
// link call blocks its thread until the server answered or the time-out
// passed (each reply within the time-out, each transfer at a pace), so a
// window never calls a link itself: it hands jobs to its FtpWork. A link
// belongs to one thread at a time (Stop excepted, from any thread);
// Disconnect before deleting a connected one.
#pragma once

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BHandler;
class BLooper;
class DirListItem;

// A listing or a download into memory larger than this is refused, and so
// are rows past it: those of one listing, and those a walk down a remote
// tree keeps of all its levels at once.
const size_t kFtpMemoryLimit = 256u * 1024 * 1024;
// The limit in force: kFtpMemoryLimit unless a test set another;
// thread-safe.
size_t FtpMemoryLimit();
// Sets the limit (0 restores kFtpMemoryLimit) and returns the one it
// replaces. For tests, which lower it so that its boundary sits on a small
// input.
size_t SetFtpMemoryLimit(size_t bytes);

// Log lines (code -1) and progress; 0 stops a transfer.
typedef int (*FtpLinkCallback)(int code, int64 bytes, char* text, void* userData);

// The colours of the rows a listing makes.
struct FtpRowColours {
  rgb_color back, text, selText, selBack;
};

class FtpLink {
 public:
  virtual ~FtpLink() = default;
  virtual void SetHost(const char* host, unsigned int port) = 0;
  virtual int Connect(const char* user, const char* password) = 0;
  virtual int Disconnect() = 0;
  virtual int ChangeDir(const char* dir) = 0;
  virtual int PrintDir(std::string* dir) = 0;
  // LIST of the current folder (active data connection) into rows, in
  // the order of the lines; unsafe names give no row.
  virtual int ListRows(const FtpRowColours& colours,
                       std::vector<std::unique_ptr<DirListItem>>* rows) = 0;
  virtual int MakeDir(const char* name) = 0;
  virtual int RemoveDir(const char* name) = 0;
  virtual int DeleteFile(const char* name) = 0;
  virtual int RenameFile(const char* from, const char* to) = 0;
  // Any thread: the running call ends at once, and every later one fails;
  // Disconnect then closes without waiting.
  virtual void Stop() = 0;
};

typedef FtpLink* (*FtpLinkMaker)(unsigned int timeoutMs, FtpLinkCallback callback, void* userData);

// Installs the maker (null removes it); thread-safe.
void SetFtpLinkMaker(FtpLinkMaker maker);
// A new link from the installed maker; null when none is installed.
FtpLink* MakeFtpLink(unsigned int timeoutMs, FtpLinkCallback callback, void* userData);

// What a listing job brings back to the window: the remote folder, the
// LIST result and the rows (owned until the list takes them).
struct FtpListing {
  std::string dir;
  int result = -1;
  std::vector<std::unique_ptr<DirListItem>> rows;
};

// A list's FTP link on its own work thread. Made, used and ended on the
// window's thread with the window locked; none of its calls waits for the
// network. One job runs at a time: Run hands it to the work thread, and its
// `done` runs afterwards on the window's thread (through a handler added to
// the window), with the window locked, unless the work was ended first.
// The link's log lines go to `statusTarget` as MSG_FTP_STATUS ("status").
// While a job runs, or the ended work still closes its connection, the
// platform is not idle (Idle.h), so tests wait for a job like a message.
// Failure: a missing link maker makes no link (Valid false).
class FtpWork {
 public:
  typedef std::function<void(FtpLink* link)> Job;
  typedef std::function<void()> Done;

  FtpWork(unsigned int timeoutMs, BLooper* window, BHandler* statusTarget);
  FtpWork(const FtpWork&) = delete;
  FtpWork& operator=(const FtpWork&) = delete;

  bool Valid() const;
  // False, nothing started, while an earlier job or its `done` is pending.
  bool Run(Job job, Done done);
  bool Busy() const;
  // Stops a running job at once (it ends with result 9), drops its `done`,
  // disconnects on the work thread and deletes the work (also from inside
  // one of its `done`s).
  static void End(FtpWork* work);

  struct State;
  class Replies;

 private:
  ~FtpWork();
  void _Finish();

  std::shared_ptr<State> fState;
  Replies* fReplies = nullptr;
  Done fDone;
  bool fPending = false;
  bool fInDone = false;
  bool fEnded = false;
};
