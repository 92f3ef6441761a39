// The destination manager of an install: which folder each item goes
// into, the rescue folder that keeps every entry an install replaces (and
// the list of entries it creates) so that a cancelled or failed install
// puts the volume back as it was, and the install log. Also the folder
// and path functions the installer uses everywhere.
//
// Nothing an install writes escapes the install volume: destination paths
// with ".." are refused, an absolute path is honoured only in volume form
// ("/boot/...", resolved inside the install volume's root), and every
// folder is looked up or made below the volume's root (on the boot volume,
// below the platform folder it lies in) without following any link, so a
// link an earlier item or package installed never leads an install out.
// Existing entries are tested without following links. Each install has a
// rescue folder of its own ("PackageInstaller<pid>-<n>"); one left by an
// install that died is kept as "Installer Rescued Items N" and reported,
// never in the way of the next. Failures are shown through doError and
// returned; no function throws.
#pragma once

#include "ArcCatalog.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Path.h>

#include <string>
#include <vector>

class ProgressSink;

// The replace dialog: answers 0 skip, 1 keep the existing entry renamed
// ".old", 2 replace, or B_CANCELED. `kind` 0 to 3 selects the text; the
// dialog may set *dontAsk.
class ReplaceAsker {
 public:
  virtual ~ReplaceAsker();
  virtual int32 AskReplace(const char* text, int32 kind, int32 proposed, bool* dontAsk) = 0;
  // The chooser of locations: the index of the chosen path, or -1 when it
  // was closed without a choice. The default takes the first.
  virtual int32 ChooseLocation(const char* title, const std::vector<std::string>& paths);
};

// Reads the application version (major, middle, minor, variety, internal)
// of the existing file `name` in the open folder `folder`; false when it is
// not a regular file there (a link is not followed, a FIFO not waited on)
// or has none.
typedef bool (*VersionReader)(int folder, const char* name, int32 version[5]);
// The reader a manager starts with: the file's application version
// resource ('APPV' 1, BAppFileInfo).
bool ReadAppVersion(int folder, const char* name, int32 version[5]);

// One rescued entry: the folder it came from (its path and node) and
// where it now is (a subfolder of the rescue folder, empty for the rescue
// folder itself, and its name), with the node it is.
struct DeleteItem {
  std::string folder;
  NodeIdentity folderNode;
  std::string subfolder;
  std::string name;
  NodeIdentity node;
};

// The name of the rescue subfolder prefix: "Installer " + five bytes + " Temp".
extern const char kRescueSubfolderPrefix[];
// The start of a rescue folder's name, followed by "<pid>-<n>".
extern const char kRescueFolderPrefix[];

class DestManager {
 public:
  // Takes the destination lists and the create-top-folder flag (not owned).
  explicit DestManager(PackAttrib* attributes);
  ~DestManager();
  DestManager(const DestManager&) = delete;
  DestManager& operator=(const DestManager&) = delete;

  // Prepares one install into `folder` (or `path` relative to the root of
  // `volume`); makes the rescue folder. False after showing why.
  bool SetupInstall(const entry_ref* folder, const char* path, int32 volume, ArchiveFolderItem* top,
                    bool unused);
  // The folder for an item (owned by the manager), or null.
  BDirectory* DirectoryFor(int32 destination, BDirectory* parent, bool custom, bool create,
                           ArchivePatchItem* patch);
  // The entries on the install volume matching the item's predicates
  // ("size = N", and the application signature when it has one), links
  // not followed, in name order. 0, or -1 without an item.
  int32 FetchQuery(FindItem* item, std::vector<std::string>* result);
  // Moves the entry named as `existing` out of the open `folder` into the
  // rescue folder, through the folder's descriptor (never by the entry's
  // path, which a swapped folder could lead elsewhere), and records it.
  // With `met`, only while the entry is still that node. 0, or an error
  // after showing it; the entry is then where it was.
  int32 SafeDelete(BEntry* existing, BDirectory* folder, const NodeIdentity* met = nullptr);
  // Restore: puts every rescued entry back and removes every entry the
  // install created; otherwise the rescued entries are discarded. A failed
  // restore keeps the rescue folder as "Installer Rescued Items N". Closes
  // the log.
  void FinishInstall(bool restore);
  // The journal's length now, and taking back every step made since then
  // (an item whose new entry did not complete gets its old one back).
  // False when something could not be put back; the rescue folder is then
  // kept at the end of the install.
  size_t JournalMark() const { return fJournal.size(); }
  bool UndoSince(size_t mark);
  // Whether the steps since `mark` moved an existing entry aside (rescued
  // or renamed it): the item replaced something.
  bool ReplacedSince(size_t mark) const;
  // Items that failed and were passed over on the user's "Continue": a
  // folder whose contents did not all arrive did not replace its old one.
  void NoteIncomplete() { fIncomplete++; }
  uint32 IncompleteItems() const { return fIncomplete; }
  // The folder at the native `path` on the install volume, looked up (or
  // made, with `create`) below the volume's root or the platform folder
  // it lies in without following links; null when it is not there.
  BDirectory* OpenFolder(const std::string& path, bool create) const;
  // Whether `folder`'s path still leads to it that way.
  bool StillInPlace(const BDirectory* folder) const;
  // The install log, opened on first use in an install (null on failure)
  // in the volume's root where the user may write there, else in the
  // install folder (the user's home on the volume without one); it takes
  // its name when the install finishes, or, when something it may not
  // replace stands there, the first free "<name> N" beside it, and says so.
  BFile* LogFile();
  // Appends text to the log when the log is on.
  void Log(const char* text);
  // Appends the folder's absolute path when the log is on.
  void LogFolder(const BDirectory* folder);

  static bool InstallPlatform(int32 platforms) { return (platforms & 2) != 0; }
  int64 AllocExtra(int64 size) const;
  int64 AllocSize(int64 size) const { return size + AllocExtra(size); }
  void SetInstallDir(BEntry* folder);
  void ClearDestinationLists();
  // Records an entry the install created, by its node, for rollback.
  int32 RememberFile(BEntry* created, BEntry* unused = nullptr);
  // The same for the entry `name` the install created in the open folder,
  // identified by that folder's descriptor (never through a link that took
  // the folder's place).
  void RememberFile(const BDirectory* folder, const char* name);
  // Records that the existing entry `from` of the open folder was renamed
  // `to` there (kept as ".old"), for rollback.
  void RememberRename(const BDirectory* folder, const char* from, const char* to);
  int32 BeginRememberList() { return 0; }

  // Progress: "CFln" with the file name; "Uprg" with bytes (B_CANCELED
  // when the answer says canceled).
  void ReportFile(const char* name, const char* mode = nullptr);
  int32 ReportProgress(int64 bytes);

  // Seams set by the engine (not owned).
  void SetReplaceAsker(ReplaceAsker* asker) { fAsker = asker; }
  ReplaceAsker* Asker() const { return fAsker; }
  void SetProgressSink(ProgressSink* progress) { fProgress = progress; }
  void SetVersionReader(VersionReader reader) { fVersionReader = reader; }
  bool ReadVersion(int folder, const char* name, int32 version[5]) const;
  // The clock of the "Installer Rescued Items" number (microseconds).
  void SetClock(bigtime_t (*clock)()) { fClock = clock; }

  const BDirectory* RescueFolder() const { return &fRescueFolder; }
  PackAttrib* Attributes() const { return fAttributes; }

  bool removeUnpatched;
  bool createTopFolder;
  bool writeLog;
  bool cancelled;
  int16 lastReplaceChoice;
  bool dontAsk;
  uint32 archiveFlags;  // the package's; bit 0: scripts are not extracted

 private:
  // The undo journal, undone from the last step to the first.
  enum StepKind { kCreatedStep, kRenamedStep, kRescuedStep };
  struct Step {
    StepKind kind;
    std::string path;   // created entry
    std::string other;  // renamed entry's new name
    NodeIdentity made;  // created entry's node
    DeleteItem rescue;  // rescued or renamed entry
  };

  bool _Undo(size_t mark);
  bool _RemoveOwnEntry(const std::string& path, const NodeIdentity& made) const;
  bool _PutBack(const DeleteItem& moved, const std::string* renamed) const;
  // Closes the log; `keep` puts it in place under its name, else it goes.
  void _CloseLog(bool keep);
  bool _Anchor(const std::string& path, std::string* base, std::string* rest) const;
  void _KeepUnfinishedRescues(BDirectory* temporary);
  BDirectory* _Resolve(DestItem* item, BDirectory** slot, bool create);
  BDirectory* _VolumePath(const char* path, bool create, const char* failure);
  BDirectory* _InstallFolder(bool create);
  BDirectory* _FileToPatch(BDirectory* folder, ArchivePatchItem* patch);

  PackAttrib* fAttributes;
  int32 fVolume;
  char* fInstallPath;
  BDirectory* fInstallFolder;
  BDirectory fRoot;
  BDirectory fLogFolder;  // the root, or the user's home when the root is not writable
  BDirectory fLogAt;      // the folder of this install's log
  BDirectory fRescueFolder;
  std::string fRescuePath;
  std::vector<Step> fJournal;
  bool fKeepRescue = false;  // an item's undo failed: the rescue folder stays
  uint32 fIncomplete = 0;
  std::vector<BDirectory*> fDefaultFolders;
  std::vector<BDirectory*> fCustomFolders;
  BFile* fLog;
  std::string fLogName;       // the log's name in its folder
  std::string fLogTemporary;  // the file it is written into until the end
  int32 fSubfolderCounter;
  int32 fBlockSize;
  ReplaceAsker* fAsker;
  ProgressSink* fProgress;
  VersionReader fVersionReader;
  bigtime_t (*fClock)();
};

// Opens `path` (relative; none is `base` itself) below the folder `base`
// without leaving it and without following a link on the way or at its
// end; `flags` as for openat (O_NOFOLLOW and O_CLOEXEC are added). A
// descriptor, or -1 with errno: ELOOP for a link, EXDEV for "..".
// OpenBeneath asks the kernel (openat2); OpenBeneathByWalk opens one
// component at a time, for kernels without it.
int OpenBeneath(int base, const char* path, int flags, mode_t mode = 0);
int OpenBeneathByWalk(int base, const char* path, int flags, mode_t mode = 0);
// Walks `path` below `start` component by component (slashes skipped,
// components cut to 255 bytes), entering folders and creating missing
// ones; `result` is the last one's entry (`start` itself for no
// components). A ".." component or a link on the way fails with
// B_NOT_ALLOWED, an existing non-folder with B_NOT_A_DIRECTORY. 0 or the
// first failure.
status_t CreatePathAt(const BDirectory* start, const char* path, BEntry* result);
status_t CreateFullPath(const char* path, BEntry* result);
// Who an entry is (IdentifyEntry); links are not followed, false when
// `name` is not in `folder`. An empty name: the open node `folder` itself.
bool IdentifyEntry(int folder, const char* name, NodeIdentity* identity);
// Removes `name` in `folder` only while it is still the node `identity`
// names (a folder only once empty). True when it is gone or was gone
// already; false when another node stands there or the removal failed.
bool RemoveIdentifiedEntry(int folder, const char* name, const NodeIdentity& identity);
// The platform folder with its volume's mount point removed ("/boot/home"
// gives "/home"), naming the same place below any volume's root;
// B_BAD_VALUE for an unknown code.
status_t root_find_directory(directory_which which, BPath* path);
// The text with its control characters escaped ("\n", "\t", "\r", "\xHH";
// a backslash doubled), so that a name stays on its log line.
std::string EscapeControls(const char* text);
// Writes the folder's absolute path, each component followed by "/"
// (control characters escaped).
void WritePath(const BDirectory* folder, BFile* log);
