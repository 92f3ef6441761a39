// DirView: the file list of one pane - a column list of a local folder, of
// query results, a remote FTP folder or the inside of an archive, with its sort order, marks,
// keys, clicks, drags and the live updates the node monitor brings.
//
// A pane (a BView, `pane`) owns exactly one list and receives every
// notification synchronously: the list calls the handler's MessageReceived
// through a looper that never runs ("PathLooper"). Rows are DirListItems the
// list owns; `dirList`, `fileList` and `markedList` hold the same pointers
// grouped by kind and by mark. Row 0 is the parent row ".." in every local
// folder that has one; in "/" and in query mode it is an ordinary entry,
// and the list treats it so wherever it matters (marks, sums, updates).
// Paths and names are native and never cut.
//
// Rows are also found by their node (device, inode) and by their ref
// through hash indexes, so a node-monitor notice costs O(1) whatever the
// size of the folder, and an entry that has gone is still found.
//
// Everything runs on the window's thread with the window locked. Listing
// errors are shown in an alert (MsgBox) and leave the list empty.
#pragma once

#include "FtpLink.h"
#include "Messages.h"

#include <ColumnListView.h>
#include <Entry.h>

#include <string>
#include <unordered_map>
#include <vector>

class BBitmap;
class BPopUpMenu;
struct FtpSessionRecord;
class BScrollView;
class DirListItem;
class EditControl;

class DirView : public ColumnListView {
 public:
  // The list's keys, tried in this order: a row takes a key when one of
  // its `bytes` is among the typed bytes (`anywhere`) or is the first of
  // them, with B_FUNCTION_KEY also when the key code is `functionKey`, and
  // while every one of its `modifiers` is held. Its `run` (null: nothing)
  // gets the list and the first typed byte; with `passOn` the column
  // list's own handling follows (the arrows move the selection, Page Down
  // selects a page further). A key no row takes is the column list's.
  struct Key {
    const char* bytes;
    bool anywhere;
    int32 functionKey;
    uint32 modifiers;
    void (*run)(DirView& list, char typed);
    bool passOn;
  };
  static const Key kKeys[];
  static const int kKeyCount;
  // The row that takes the key, or null.
  static const Key* FindKey(const char* bytes, int32 numBytes, int32 functionKey, uint32 modifiers);

  DirView(BRect frame, CLVContainerView** container, const char* initialPath, const char* label,
          BView* pane);
  ~DirView() override;

  void MessageReceived(BMessage* message) override;
  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint point) override;
  void MouseMoved(BPoint point, uint32 transit, const BMessage* dragMessage) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void MakeFocus(bool focused = true) override;
  void SelectionChanged() override;
  void ColumnWidthChanged(int32 column, float width) override;
  void SetSortMode(int32 column, CLVSortMode mode) override;
  void SortingChanged() override;
  // Opens the selected row: 1 when the folder changed, 2 for a link whose
  // target is missing, 0 otherwise. The selection message is ignored.
  status_t Invoke(BMessage* message = nullptr) override;

  // Listing. Populate(path) returns 1, or -1 when the folder does not
  // exist (rows, path and header then stay as they were).
  int Populate(const char* newPath);
  int Populate(BMessage* results);
  void Clear();
  void InitTheLists();
  void AddTheLists();
  void PostPopulate();

  // FTP mode: the list runs its own client (made by MakeFtpLink) on an
  // FtpWork thread, so the window never waits for the network; each call
  // below starts a job and returns, the rows change when it is done, and
  // a call made while a job is pending does nothing. The client's log lines
  // reach the pane as MSG_FTP_STATUS. Clear (the pane's Disconnect) stops a
  // job at once. DoFtp reads the session file (<name>.ftp), connects and
  // lists its start folder: true when the attempt started; a failed
  // connection later shows the "Connect Failed" alert and sends
  // MSG_FTP_DISCONNECT to the pane (the list back on its local folder),
  // a failed first listing posts MSG_END_FTP to the window; false, back on
  // the local folder after the alert, when no client could be made.
  // FtpPopulate lists the current remote folder (1 started, else 0); a
  // failed listing shows "Could not get a directory listing". FtpClear
  // drops the rows, staying connected. DeleteFtpDir removes a remote folder
  // with its contents: a folder it cannot enter is left, and it goes no
  // deeper than 64 levels. Disconnect returns to the local folder shown
  // before. GetLocalDir: the session's local folder in FTP mode, else null.
  bool DoFtp(const char* sessionFile);
  int FtpPopulate();
  void FtpClear();
  void DeleteFtpDir(const char* name);
  void Disconnect();
  const char* GetLocalDir() const;
  // Remote rename of a row, new remote folder (plain names only; with
  // `edit` its row is then selected and opened for renaming) and a change
  // of the remote folder, each followed by a new listing.
  void FtpRename(const char* newName, int32 row);
  void FtpMkDir(const char* name, bool edit = false);
  void FtpChangeDir(const char* dir);
  // Archive mode: an empty list inside the archive; ZipPopulate adds no
  // rows and returns 1.
  bool DoZip(const char* archive);
  int ZipPopulate();

  // Changing the folder. In FTP mode SetPath asks the user first: "Cancel"
  // changes nothing, "Disconnect" sends MSG_FTP_DISCONNECT to the pane.
  void SetPath(const char* newPath);
  void Refresh();
  // An upload into this FTP pane's session ended (MSG_UPLOAD_ENDED): the
  // remote folder is listed again when the pane still shows it.
  void UploadEnded(const BMessage* message);
  void GoToDir(const char* newPath);
  void NavigateUp();
  void NavigateDown();

  // Questions about the rows.
  // 0 without a selection, 1 for a folder row (the buffer gets its path),
  // 2 for a file row (the buffer gets the folder).
  int GetSelected(std::string* buffer);
  // The path of the first marked row, else the selected one ("" without).
  void GetItemPath(std::string* buffer);
  int FindItem(const char* name);
  // "4 of 10k in 2 of 5 files selected".
  void GetFiles(std::string* text);
  // The status that ended a listing: true only for B_ENTRY_NOT_FOUND;
  // any other failure is shown in an alert.
  bool CheckError(status_t status, const char* folderPath);
  // The operation message of the marked rows plus `row` (when not -1),
  // else of `row`, else of the selected row; owned by the caller; null when
  // there is no row to take.
  BMessage* GetRefMsg(int32 row, uint32 code);

  // Pane commands on the marked rows, else the selected one (the parent
  // row never counts): Trash asks, then starts a "Delete" operation window;
  // OpenEditor starts the text editor once per selected file; OpenLister
  // opens the viewer (nothing until it exists); Identify renews the file
  // types of the rows.
  void Trash();
  void OpenEditor();
  void OpenLister();
  void Identify();

  // Sorting, columns and settings.
  static int CompareFunc(const CLVListItem* a, const CLVListItem* b, int32 column);
  int32 GetSort();
  int32 GetSortMode();
  void SetColumnWidth(int column, int width);
  int ColumnWidth(int column);
  void GetPreferences();
  void AlternateColors();
  // The Date column's strftime format for rows made from now on (at most
  // 31 bytes of it are kept), and whether progress steps reach the pane.
  void SetDateFormat(const char* format);
  void SetProgressFlag(bool show);
  // Asks the application to quit (posted, so it happens after the current
  // message); always true.
  bool QuitRequested();

  // Marks (the keyboard never marks the parent row).
  void Mark(int a, int b);
  void Unmark(int a, int b);
  void ToggleMark(int row);
  void EmptyMarked();
  void UpdateMarkedList();
  void StartDrag(int row);
  // The size of the one selected folder row into its Size cell.
  DirListItem* GetSize();

  // Node monitoring: the pane calls these for the notices of the listed
  // folder. `node` is the notice's node when it has one. Notices may still
  // be queued for a folder the list has left, so each operation takes only
  // entries of the listed folder (InListedFolder) and ignores the rest.
  void StopNodeMonitoring();
  // Whether the entry lies in the folder of the local listing shown
  // (never while the list shows query results, a server or an archive).
  bool InListedFolder(const entry_ref* ref) const;
  // 1 when the row counts as a folder, 2 otherwise (the pane then watches
  // the file's stat); 0 when no row was made. A row already showing the
  // same node under the name is read again and kept.
  int AddEntry(entry_ref* ref);
  void RemoveEntry(entry_ref* ref, const node_ref* node = nullptr);
  void UpdateEntry(node_ref* node);
  // A rename within the listed folder: the row of `old` takes `now`. When
  // no row stands for `old` (a file written under a temporary name that
  // had gone before its creation was seen) the entry is added: the answer
  // is then AddEntry's, else 0.
  int UpdateEntry(entry_ref* now, entry_ref* old, const node_ref* node = nullptr);

  // In-place rename and new folder (defined with the rename field).
  void DoRename();
  void Edit(int32 row);
  void Rename(const char* newName, int32 row);
  void DoNewFolder();
  void MkDir(const char* name);
  void RenameDone(BMessage* message);
  void RenameCancel();

  // Notifications to the pane.
  void NotifyParent(uint32 code);
  void UpdateStatusBar(uint32 code);
  void SetStatusBarMax(int max);

  DirListItem* RowAt(int32 index) const;

  int32 mode = MODE_LOCAL;
  std::string path;
  BView* pane;
  BLooper* pathLooper;
  std::string previousPath;
  std::string remoteDir;
  std::string queryString;
  bool canNavigateDown = false;
  std::vector<DirListItem*> dirList;
  std::vector<DirListItem*> fileList;
  std::vector<DirListItem*> markedList;
  // The folder of the local listing shown (unset while none is): every row
  // but the parent row names an entry of it.
  node_ref watchedNode;
  bool monitoring = false;
  std::string homePath;
  EditControl* editControl = nullptr;
  BScrollView* editContainer = nullptr;
  int32 lastClicked = -1;
  std::string dateFormat;
  bool showProgress = true;
  bool alternateColors = true;
  BPopUpMenu* popUpMenu = nullptr;
  std::string archivePath;
  std::string archiveDir;
  rgb_color textColor;
  rgb_color selTextColor;
  rgb_color selBackColor;
  DirListItem* focusRow = nullptr;
  int32 dropRow = -1;
  // The FTP session and the client's work while in FTP mode (owned; Clear
  // ends them).
  FtpSessionRecord* session = nullptr;
  FtpWork* ftp = nullptr;
  unsigned int ftpTimeoutMs = 60000;

 private:
  struct NodeHash {
    size_t operator()(const node_ref& n) const {
      return (size_t)((uint64)n.node * 0x9E3779B97F4A7C15ull) ^ (size_t)(uint32)n.device;
    }
  };
  struct RefHash {
    size_t operator()(const entry_ref* r) const;
  };
  struct RefEqual {
    bool operator()(const entry_ref* a, const entry_ref* b) const { return *a == *b; }
  };

  // Starts the folder's watch; the status of reading the node or watching.
  status_t DoNodeMonitor(const char* folder);
  DirListItem* _NewRow(BEntry* entry, bool isParent, int rowMode, const node_ref* folder = nullptr);
  // The indexes are built at the first look-up after a listing (a listing
  // that sees no change never pays for them); rows of the list only.
  void _Index(DirListItem* row);
  void _Unindex(DirListItem* row);
  void _EnsureIndexed();
  // Takes the row out of the list, the groups, the marks and the indexes
  // and destroys it.
  void _DestroyRow(DirListItem* row);
  DirListItem* _FindRow(const entry_ref* ref, const node_ref* node);
  // Where a new row goes: after the parent row, folders before files, by
  // the sort key within its group.
  int32 _InsertionIndex(const DirListItem* row);
  void _Resort(DirListItem* row);
  // Rebuilds a row from `now` (null: its own entry) and keeps it in the
  // group and the place its kind and key ask for now.
  void _Rebuild(DirListItem* row, const entry_ref* now);
  void _Colour(int32 from);
  void _ColourRows(int32 from, int32 to);
  void _Dispatch(BMessage* message, BHandler* handler);
  void _ContextMenu(BPoint point, int32 row);
  void _SendOperation(uint32 code, const char* kind, bool markSelected);
  // An operation message that reached this list: copy, move, link or pack
  // of "refs" (B_SIMPLE_DATA, MSG_PACK_ITEMS), or rows of an FTP or archive
  // pane (MSG_FTP_ITEMS, MSG_ARCHIVE_ITEMS).
  void _ReceiveOperation(BMessage* message);
  void _ReceiveRows(BMessage* message);
  void _Upload(BMessage* message);
  // The rows an operation or command takes: marked, else selected; the
  // parent row is left out, and so is a row of a local listing whose
  // entry is not in the listed folder (_Listed).
  std::vector<DirListItem*> _OperationRows();
  bool _Listed(const DirListItem* row) const;
  void _TypeAhead(char c);
  void _FlipMarks();
  // Toggles the selected row's mark (the parent row never takes one).
  void _MarkSelected();
  bool _ParentAt0() const;
  // The first row that is an entry: 1 below the parent row "..", 0 where
  // there is none ("/", the root of an FTP server), so that the first
  // entry there can be marked, copied, moved, renamed and dragged.
  int32 _FirstEntryRow() const { return _ParentAt0() ? 1 : 0; }
  void _ProgressStep();
  // Ends the client's work (it disconnects on its own) and the session.
  void _EndFtp();
  FtpRowColours _RowColours() const;
  // The end of DoFtp's job: the first listing, or the alert and the way back.
  void _FtpConnected(int result, FtpListing* listing);
  // Shows a listing job's rows: 1, or 0 after the box.
  int _FtpShow(FtpListing* listing);
  // Runs `first` on the work thread, then (when it gives true) lists the
  // current remote folder into the rows and runs `then` on the window's
  // thread; false when nothing was started.
  bool _FtpThenList(std::function<bool(FtpLink*)> first, std::function<void()> then = nullptr);
  // Deletes the rows on the server (folders with their contents), then
  // lists again.
  void _FtpDelete(const std::vector<DirListItem*>& rows);
  // Opens a folder row (or the parent row) of the remote listing.
  void _FtpOpen(DirListItem* row);

  std::unordered_multimap<node_ref, DirListItem*, NodeHash> fNodeIndex;
  std::unordered_map<const entry_ref*, DirListItem*, RefHash, RefEqual> fRefIndex;
  // False while rows listed since the last look-up are not in the indexes.
  bool fIndexed = true;
  // The rows are painted in alternating colours (by index, when drawn).
  bool fStriped = false;
  bigtime_t fLastProgress = 0;
  int32 fPendingSteps = 0;
};
