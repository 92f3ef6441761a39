// CopyWin: the small window that carries out one operation message and
// shows its progress - a local copy, move or link into a folder, a delete
// (into the Trash, or for good inside it), an FTP upload or download.
//
// Life: the constructor builds and shows the window (the message is
// copied; the creator keeps nothing); the first activation starts the
// operation and the window quits itself when it ends. Local copies, moves
// and links run on a "Work Thread" and the window offers Pause and Stop;
// FTP uploads and downloads run on it too (Stop, or closing the window,
// also stops the FTP client at once, whatever it waits for); deletes run
// on the window's own thread. The work thread reads
// the window's message and reports into the window until its very end, so
// the window outlives it: Quit() while it works acts as Stop (answering an
// open overwrite prompt with Cancel); from another thread it then waits
// until the work thread has ended and closed the window, on the window's
// own thread the window closes when the work thread ends.
//
// Pause and Stop act only at the work thread's check points, between
// buffers and between entries, where it holds no lock and does not wait
// for the overwrite prompt: Pause asks the kernel to suspend the thread
// there (a second press withdraws or ends the suspension), Stop sets the
// flag and resumes a paused thread so that it sees it. A file stopped
// half-way leaves its old target untouched (the engine copies into a
// temporary).
//
// Failures of moves, links, deletes and FTP transfers are gathered and
// shown in one alert when the operation ends.
#pragma once

#include "CopyProgress.h"

#include <Messenger.h>
#include <OS.h>
#include <Window.h>

#include <atomic>
#include <string>
#include <time.h>

class BEntry;
class BHandler;
class BMessage;
class BPictureButton;
class BStatusBar;
class BStringView;
class BView;
class OverWin;
class clsFTP;

// The codes of the window's buttons.
const uint32 MSG_COPY_PAUSE = 300;
const uint32 MSG_COPY_STOP = 301;

class CopyWin : public BWindow, public CopyProgress {
 public:
  // Centred on `centreOn`; copies `destPath` and the message; an upload
  // ends by sending MSG_UPLOAD_ENDED to `target` (when it still exists).
  CopyWin(BRect centreOn, const char* title, const char* destPath, const BMessage* operation,
          BHandler* target);
  ~CopyWin() override;

  void MessageReceived(BMessage* message) override;
  void WindowActivated(bool active) override;
  void Quit() override;

  // CopyProgress, called by the copy engine on the thread of the operation.
  void FileStarted(const char* from, const char* to, int64 size) override;
  void BytesCopied(const char* name, int64 fileDone, int64 added) override;
  bool CheckStop() override;
  void PromptShown() override;
  void PromptHidden() override;
  // Named among the failures shown when the operation ends.
  void AttributeNotCopied(const char* target, const char* name, status_t status) override;
  // An alert with the text and one "OK" button; returns once dismissed.
  void Alert(const char* text) override;

  // Performs the operation, then quits the window (on the work thread;
  // WindowActivated has already cleared notStarted).
  void DoOp();
  static int32 ThreadedDoOp(void* window);
  void PerformOp(BMessage* operation);
  // Uploads a local folder as the remote folder `name` inside the client's
  // current folder, and back. Its subfolders are entered from their parent
  // only while each is the one just listed, and files are read through
  // their folder without following a link, so a folder or file swapped
  // for a link while the upload runs never sends what lies outside the
  // tree; depth is no limit.
  void UploadDir(const char* localPath, const char* name);
  // Downloads the remote folder `name` (inside the current one) into
  // localParent/name. Each local folder is made in its parent's open
  // folder and entered from it only while it is the one just made or
  // found, and files are written into that open folder, so a folder
  // swapped for a link while the download runs never has files written or
  // replaced outside the tree; names from the server that are not plain
  // names are refused.
  void DownloadDir(const char* localParent, const char* name, int depth);
  // True when the existing target is to be replaced by the source.
  bool OverwriteFile(OverWin* prompt, BEntry* target, BEntry* source);
  // A string field of the window's message ("" when missing).
  std::string StringFrom(const char* field) const;

  BStatusBar* fileBar;
  BStatusBar* totalBar;
  BStringView* toText;
  BStringView* fromText;
  int32 lastPercent = 0;
  std::string currentName;
  // The server folder a download is reading now (its top folder, then each
  // subfolder as it is entered), which the overwrite prompt names.
  std::string remoteFolder;
  time_t startTime;
  std::atomic<bool> stop{false};
  BStringView* fromLabel;
  BStringView* toLabel;
  BPictureButton* stopButton;
  BPictureButton* pauseButton;
  std::string destPath;
  BHandler* target;
  BMessenger targetMessenger;  // made on the creating thread, which holds target's lock
  BView* container;
  BMessage* message;
  clsFTP* ftp = nullptr;
  bool notStarted = true;
  thread_id workThread = -1;

 private:
  bool _WorkerSuspended() const;
  void _Totals(BMessage* operation);
  void _Local(BMessage* operation, OverWin* prompt);
  void _Delete(BMessage* operation);
  void _Upload(BMessage* operation);
  // UploadDir for the open local folder `folder` at `localPath`, which it
  // closes, or for `opened`, why it could not be opened (`folder` -1). One
  // walk through descriptors, with no stack frame or path per level; a
  // tree deeper than the descriptors the process may hold is said to be
  // uploaded short.
  void _UploadDir(int folder, status_t opened, const std::string& localPath, const char* name);
  // Makes the remote folder `name` (for the local folder `localPath`) in
  // the current one and enters it; false, the failure noted, when it
  // cannot be entered.
  bool _EnterRemote(const char* name, const std::string& localPath);
  void _Download(BMessage* operation, OverWin* prompt);
  // DownloadDir into the open folder `parent` at `localParent` (-1 when it
  // could not be opened: every file then fails).
  // `held`: the bytes the rows of the levels above keep meanwhile; a level
  // whose rows would take more than FtpMemoryLimit() beside them fails.
  void _DownloadDir(int parent, const std::string& localParent, const std::string& leaf, int depth,
                    size_t held = 0);
  // Connects `ftp` with the message's "Host", "Port", "User" and the
  // password its "Password" key stands for; false (and a failure noted)
  // when that does not work.
  bool _Connect(BMessage* operation);
  // Notes a failed FTP command (not 0, not a skip, not stopped) with its
  // reply.
  void _FtpResult(int result, const std::string& what);
  // Disconnects and deletes `ftp` (set and dropped under the window's lock,
  // where Stop and Quit call its Stop).
  void _EndFtp();
  bool _Cancelled() const;
  void _Failed(const std::string& what);
  void _ReportFailures();

  OverWin* fPrompt = nullptr;  // the operation's prompt while it runs; set under the lock
  bool fWorking = false;       // the work thread runs; under the window's lock
  std::string fFailures;
  int32 fFailureCount = 0;
};

// Progress of the window's FTP client: redraws the window, updates the
// bars by the percent reached and names the file and its rate. Always
// returns 1 (go on).
int CopyFtpCallback(int percent, int64 bytes, char* text, void* window);

// The file bar's trailing text for `bytes` received in `seconds` whole
// seconds since the file's first report: "1536000 Bytes @ 250.0 kB/s".
std::string CopyRateText(int64 bytes, int64 seconds);

// Installs CopyWin as the panes' operation starter.
void InstallCopyWin();
