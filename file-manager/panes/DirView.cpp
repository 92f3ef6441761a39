// The pane list: its columns and settings, the listings of a folder and of
// query results, the sort order and row colours, and the footer's summary.
#include "DirView.h"

#include "DirListItem.h"
#include "Helpers.h"
#include "Operations.h"
#include "Settings.h"

#include <Alert.h>
#include <Application.h>
#include <Directory.h>
#include <Errors.h>
#include <Looper.h>
#include <Message.h>
#include <Path.h>
#include <PathMap.h>
#include <Utf8.h>
#include <Window.h>

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <algorithm>

namespace {

// Progress notices to the footer and redraws during a listing, at most
// this often (microseconds).
const bigtime_t kProgressInterval = 50000;

rgb_color Colour(uint8 r, uint8 g, uint8 b, uint8 a) {
  rgb_color c = {r, g, b, a};
  return c;
}

// The kit's sort key and mode of a list.
int32 FirstKey(const ColumnListView* list, CLVSortMode* mode) {
  // Both arrays have room for eight entries, so the column count is checked before Sorting fills
  // them. A list with more than eight columns is answered like an unsorted one: -1 and NoSort.
  int32 keys[8];
  CLVSortMode modes[8];
  if (list->CountColumns() > 8 || list->Sorting(keys, modes) == 0) {
    *mode = NoSort;
    return -1;
  }
  *mode = modes[0];
  return keys[0];
}

}  // namespace

size_t DirView::RefHash::operator()(const entry_ref* r) const {
  // RefEqual compares whole refs, so the hash may use only what equal refs share: directory,
  // device and name. Entries of one folder differ in the name alone, so every byte of it is mixed
  // in. A null name hashes like an empty one.
  size_t h = (size_t)((uint64)r->directory * 0x9E3779B97F4A7C15ull) ^ (size_t)(uint32)r->device;
  for (const char* p = r->name; p != nullptr && *p != '\0'; p++) h = h * 131 + (uint8)*p;
  return h;
}

DirView::DirView(BRect frame, CLVContainerView** container, const char* initialPath,
                 const char* label, BView* pane)
    : ColumnListView(frame, container, nullptr, B_FOLLOW_ALL_SIDES,
                     B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_SINGLE_SELECTION_LIST, false,
                     true, true, true, B_NO_BORDER, be_plain_font),
      pane(pane) {
  // The list view takes ownership of both messages, so they are allocated here and not deleted in
  // the destructor.
  SetInvocationMessage(new BMessage(MSG_LIST_INVOKE));
  SetSelectionMessage(new BMessage(MSG_LIST_SELECT));
  SetFontSize(12);
  GetPreferences();
  pathLooper = new BLooper("PathLooper", 10, 100);
  // Never run: only its DispatchMessage is used, from the window's thread.
  pathLooper->Unlock();
  // The path is only remembered here. The first listing waits for AttachedToWindow.
  path = initialPath != nullptr ? initialPath : "/";
  // Native, like every path the list holds.
  homePath = platform::map_path("/boot/home");
  // Column 0 carries the pane's label and has no sort flag. The sortable columns added after it
  // get the indexes 1 to 4, which are the case numbers in CompareFunc, so a change in their order
  // has to be made there too.
  AddColumn(
      new CLVColumn(label != nullptr ? label : "", 20, CLV_NOT_MOVABLE | CLV_NOT_RESIZABLE, 20));
  AddColumn(new CLVColumn("Name", 108, CLV_SORT_KEYABLE, 20));
  AddColumn(new CLVColumn("Size", 70, CLV_SORT_KEYABLE, 20));
  AddColumn(new CLVColumn("Date", 145, CLV_SORT_KEYABLE, 20));
  AddColumn(new CLVColumn("Permissions", 100, CLV_SORT_KEYABLE, 20));
  SetSortFunction(CompareFunc);
  SetSortKey(1);
  SortItems();
}

DirView::~DirView() {
  // The rows, the node watch and the FTP work end first, while the looper that carries
  // notifications still exists.
  Clear();
  // Quit has to be called with the looper locked. As this looper was never run, Quit deletes it
  // directly instead of waiting for a thread to end.
  if (pathLooper->Lock()) pathLooper->Quit();
}

void DirView::AttachedToWindow() {
  ColumnListView::AttachedToWindow();
  // Only a folder that does not exist gives -1. One that cannot be read has been reported by then
  // and stays the list's folder, so the home folder is not tried for it.
  if (Populate(path.c_str()) == -1) {
    path = homePath;
    Populate(path.c_str());
  }
  NotifyParent(MSG_LIST_CHANGED);
}

DirListItem* DirView::RowAt(int32 index) const { return (DirListItem*)ItemAt(index); }

bool DirView::_ParentAt0() const {
  DirListItem* first = RowAt(0);
  return first != nullptr && first->IsParent();
}

// ---- notifications ----

void DirView::_Dispatch(BMessage* message, BHandler* handler) {
  // DispatchMessage calls the handler directly, so the handler has finished when this returns.
  // That is why callers can pass a message on their stack, and why a handler must not keep the
  // pointer.
  if (handler != nullptr) pathLooper->DispatchMessage(message, handler);
}

void DirView::NotifyParent(uint32 code) {
  BMessage message(code);
  _Dispatch(&message, pane);
}

void DirView::UpdateStatusBar(uint32 code) {
  if (!showProgress) return;
  BMessage message(code);
  _Dispatch(&message, pane);
}

void DirView::SetStatusBarMax(int max) {
  if (!showProgress) return;
  BMessage message(MSG_PROGRESS_MAX);
  message.AddInt32("maxvalue", max);
  _Dispatch(&message, pane);
}

// One step of a listing. Steps and redraws go out at most every 50 ms;
// a step notice carries in "count" how many rows it stands for.
void DirView::_ProgressStep() {
  // Every row is counted, also when no notice goes out. If 300 rows are made within one interval,
  // the next notice carries a count of 300. Steps left over at the end of a listing are not sent;
  // the stop notice follows instead.
  fPendingSteps++;
  const bigtime_t now = system_time();
  if (now - fLastProgress < kProgressInterval) return;
  fLastProgress = now;
  // The listing keeps the window's thread busy, so pending redraws are carried out from here.
  if (Window() != nullptr) Window()->UpdateIfNeeded();
  if (showProgress) {
    BMessage message(MSG_PROGRESS_STEP);
    message.AddInt32("count", fPendingSteps);
    _Dispatch(&message, pane);
  }
  fPendingSteps = 0;
}

void DirView::SelectionChanged() { NotifyParent(MSG_LIST_CHANGED); }

// ---- settings ----

void DirView::SetDateFormat(const char* format) {
  if (format == nullptr) format = "";
  dateFormat.assign(format, utf8_prefix_length(format, strlen(format), 31));
}

void DirView::SetProgressFlag(bool show) { showProgress = show; }

bool DirView::QuitRequested() {
  if (be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
  return true;
}

void DirView::GetPreferences() {
  // All reads share this string, so a value must be used or copied before the next read overwrites
  // it.
  std::string value;
  auto read = [&value](const char* key) {
    return GetProfileString(kSettingsFolder, key, &value, kSettingsFile);
  };
  auto number = [&](const char* key, int fallback) {
    return read(key) ? fm::atoi(value.c_str()) : fallback;
  };
  // The keys are built from the group and the channel, so "bg" reads "bgRed", "bgBlue", "bgGreen"
  // and "bgAlpha". Each missing key falls back on its own default. The casts keep the low byte, so
  // a stored 256 becomes 0.
  auto colour = [&](const char* group, int r, int g, int b, int a) {
    char key[32];
    snprintf(key, sizeof key, "%sRed", group);
    const int red = number(key, r);
    snprintf(key, sizeof key, "%sBlue", group);
    const int blue = number(key, b);
    snprintf(key, sizeof key, "%sGreen", group);
    const int green = number(key, g);
    snprintf(key, sizeof key, "%sAlpha", group);
    const int alpha = number(key, a);
    return Colour((uint8)red, (uint8)green, (uint8)blue, (uint8)alpha);
  };
  dateFormat = read("DateFormat") ? value : std::string("%D %R");
  showProgress = number("ShowProgressBar", 1) != 0;
  fm::SetbCaseSensitiveSort(number("bCaseSensitiveSort", 1) != 0);
  SetViewColor(colour("bg", 255, 255, 255, 255));
  alternateColors = number("bAlternateColors", 1) != 0;
  // These three colours reach a row through _NewRow, so rows already in the list do not get them
  // from here.
  textColor = colour("txt", 0, 0, 0, 0);
  selTextColor = colour("seltxt", 255, 0, 0, 0);
  selBackColor = colour("sb", 200, 200, 200, 200);
}

// ---- listing ----

DirListItem* DirView::_NewRow(BEntry* entry, bool isParent, int rowMode, const node_ref* folder) {
  DirListItem* row = new DirListItem(entry, ViewColor(), isParent, rowMode, dateFormat.c_str(),
                                     textColor, selTextColor, selBackColor, folder);
  _Index(row);
  return row;
}

void DirView::InitTheLists() {
  // A new listing is painted plain unless it is striped again.
  fStriped = false;
  // Only the groupings are emptied and no row is destroyed. The rows belong to the list, and Clear
  // is what deletes them.
  dirList.clear();
  fileList.clear();
  dirList.reserve(5);
  fileList.reserve(5);
}

void DirView::AddTheLists() {
  std::vector<BListItem*> rows;
  rows.reserve(dirList.size() + fileList.size());
  // Folders go in before files. Populate puts the parent row into dirList first, which makes it
  // row 0.
  rows.insert(rows.end(), dirList.begin(), dirList.end());
  rows.insert(rows.end(), fileList.begin(), fileList.end());
  for (BListItem* row : rows) AddItem(row);
}

void DirView::PostPopulate() {
  // Sorting comes first because the stripes depend on a row's index.
  SortItems();
  if (alternateColors) AlternateColors();
}

int DirView::Populate(const char* newPath) {
  // Callers pass path.c_str(), and path itself is assigned further down, so the text is copied
  // first. Rows already in the list are not removed here; SetPath and Refresh call Clear
  // beforehand.
  const std::string target = newPath != nullptr ? newPath : "/";
  UpdateStatusBar(MSG_PROGRESS_START);
  StopNodeMonitoring();
  mode = MODE_LOCAL;
  // Left unset until the new folder's node is known, so that notices still queued for the previous
  // folder match nothing.
  watchedNode = node_ref();
  InitTheLists();
  BDirectory folder;
  status_t status = folder.SetTo(target.c_str());
  // Only a missing folder stops here, before path is changed. Any other failure goes on with no
  // entries: path moves to the folder and CheckError below shows the reason.
  if (status == B_ENTRY_NOT_FOUND) {
    UpdateStatusBar(MSG_PROGRESS_STOP);
    return -1;
  }
  const int32 entries = status == B_OK ? folder.CountEntries() : 0;
  // The extra one is the single step sent before the entries are read: a folder with 10 entries
  // gives a maximum of 11.
  SetStatusBarMax(entries + 1);
  fIndexed = false;
  if (target != "/") {
    BEntry up((target + "/..").c_str());
    if (up.Exists()) dirList.push_back(_NewRow(nullptr, true, MODE_LOCAL));
  }
  UpdateStatusBar(MSG_PROGRESS_STEP);
  fLastProgress = system_time();
  fPendingSteps = 0;
  BEntry entry;
  node_ref folderNode;
  if (status == B_OK) status = folder.GetNodeRef(&folderNode);
  // Watched before it is read: an entry made while the listing runs comes
  // as a notice too (and finds its row listed already, or adds it).
  const status_t watched = DoNodeMonitor(target.c_str());
  if (status == B_OK) {
    watchedNode = folderNode;
    // Links are not followed, so a link is listed as itself. The loop leaves in status what ended
    // it: B_ENTRY_NOT_FOUND after the last entry, or a real error, and CheckError tells the two
    // apart.
    while ((status = folder.GetNextEntry(&entry, false)) == B_OK) {
      DirListItem* row = _NewRow(&entry, false, MODE_LOCAL, &folderNode);
      (row->isDir ? dirList : fileList).push_back(row);
      _ProgressStep();
    }
  }
  const bool listed = CheckError(status, target.c_str());
  AddTheLists();
  // The rows are in the list only from here on, so the next look-up has to build the indexes with
  // them.
  fIndexed = false;
  // A folder whose listing failed has been reported once already.
  if (listed) CheckError(watched, nullptr);
  // Assigned before the pane is notified, because the pane reads the list's folder when it handles
  // MSG_LIST_CHANGED.
  path = target;
  PostPopulate();
  UpdateStatusBar(MSG_PROGRESS_STOP);
  NotifyParent(MSG_LIST_CHANGED);
  // Done after sorting, so the selection falls on the row that ends up on top.
  Select(0, false);
  return 1;
}

int DirView::Populate(BMessage* results) {
  UpdateStatusBar(MSG_PROGRESS_START);
  StopNodeMonitoring();
  // No node watch is started in this mode, and path keeps the folder listed before.
  mode = MODE_QUERY;
  watchedNode = node_ref();
  InitTheLists();
  const char* predicate = nullptr;
  queryString = results->FindString("QueryString", &predicate) == B_OK ? predicate : "";
  // Sent ahead of the rows so that the pane can show the query while they are still being made;
  // the notice at the end brings the summary up to date.
  NotifyParent(MSG_LIST_CHANGED);
  const char* field = nullptr;
  type_code type;
  int32 count = 0;
  // Takes the first field that holds refs, whatever its name. A message without one gives an empty
  // list.
  if (results->GetInfo(B_REF_TYPE, 0, &field, &type, &count) != B_OK) count = 0;
  SetStatusBarMax(count);
  fIndexed = false;
  fLastProgress = system_time();
  fPendingSteps = 0;
  for (int32 i = 0; i < count; i++) {
    entry_ref ref;
    // A ref that cannot be read or opened is skipped, so there may be fewer rows than the maximum
    // announced above.
    if (results->FindRef(field, i, &ref) != B_OK) continue;
    BEntry entry(&ref, false);
    if (entry.InitCheck() != B_OK) continue;
    DirListItem* row = _NewRow(&entry, false, MODE_QUERY);
    (row->isDir ? dirList : fileList).push_back(row);
    _ProgressStep();
  }
  AddTheLists();
  fIndexed = false;
  SortItems();
  if (alternateColors) AlternateColors();
  NotifyParent(MSG_LIST_CHANGED);
  UpdateStatusBar(MSG_PROGRESS_STOP);
  return 1;
}

void DirView::Clear() {
  StopNodeMonitoring();
  watchedNode = node_ref();
  // Marks, focus row and drop row refer to rows, so they are reset before any row is destroyed.
  EmptyMarked();
  lastClicked = -1;
  focusRow = nullptr;
  dropRow = -1;
  const int32 count = CountItems();
  std::vector<DirListItem*> rows;
  rows.reserve((size_t)count);
  // MakeEmpty takes the items out without deleting them, so their pointers are collected first and
  // deleted below, once the list and the indexes no longer hold them.
  for (int32 i = 0; i < count; i++) rows.push_back(RowAt(i));
  MakeEmpty();
  fNodeIndex.clear();
  fRefIndex.clear();
  // Empty indexes are complete for an empty list.
  fIndexed = true;
  for (DirListItem* row : rows) delete row;
  remoteDir.clear();
  dirList.clear();
  fileList.clear();
  // This ends the FTP session as well, so code that wants to stay connected has to use FtpClear.
  _EndFtp();
}

bool DirView::CheckError(status_t status, const char* folderPath) {
  // This is how GetNextEntry reports that a folder has been read to its end, so it counts as
  // success. B_OK shows no alert but still stops the progress bar and gives false.
  if (status == B_ENTRY_NOT_FOUND) return true;
  if (status != B_OK) {
    std::string text;
    switch (status) {
      case B_NAME_TOO_LONG:
        text = "The name returned for an entry is too long.";
        break;
      case B_BAD_VALUE:
        text = "Invalid input value, or the directory object was not initialized properly.";
        break;
      case B_NO_MEMORY:
        text = "Not enough memory for this operation.";
        break;
      case B_FILE_ERROR:
        text = "The directory object was not initialized properly.";
        break;
      case B_LINK_LIMIT:
        text =
            "Link limit exceeded.  It is possible that a cyclic link exists in your file system.";
        break;
      case B_NOT_A_DIRECTORY:
        text = std::string("The directory, ") + (folderPath != nullptr ? folderPath : "") +
               ", is not valid.\nThe volume may not be mounted.";
        break;
      case B_ERROR:
        text = "Some unspecific error.";
        break;
      default:
        // Every other failure (a folder that may not be read ...) is shown
        // too, so such a folder never just looks empty.
        text = folderPath != nullptr ? std::string("The directory, ") + folderPath +
                                           ", cannot be read: " + status_text(status) + "."
                                     : std::string(status_text(status)) + ".";
        break;
    }
    fm::MsgBox(text.c_str(), B_INFO_ALERT);
  }
  UpdateStatusBar(MSG_PROGRESS_STOP);
  return false;
}

// ---- changing the folder ----

void DirView::SetPath(const char* newPath) {
  // Another folder ends an FTP session, so the user is asked first; the pane
  // disconnects (and drops its FTP layout) before the new folder is listed.
  if (mode == MODE_FTP) {
    BAlert* alert =
        new BAlert("Sir?", "Do you really want to disconnect from the ftp server?", "Cancel",
                   "Disconnect", nullptr, B_WIDTH_FROM_LABEL, B_WARNING_ALERT);
    // Go returns the index of the button, counted from 0, so 1 is "Disconnect". Any other answer
    // leaves the session and the list as they are.
    if (alert->Go() != 1) return;
    // The pane handles this before the call returns, so the comparison below already sees the
    // local folder the list went back to.
    NotifyParent(MSG_FTP_DISCONNECT);
  }
  const std::string target = newPath != nullptr ? newPath : "/";
  // Choosing the current folder does not list it again; Refresh does that.
  if (target == path) return;
  Clear();
  Populate(target.c_str());
}

void DirView::Refresh() {
  if (mode == MODE_LOCAL) {
    Clear();
    // Clear leaves path alone, so it still names the folder to list. Query results have no branch
    // here and stay as they are.
    Populate(path.c_str());
  } else if (mode == MODE_ARCHIVE) {
    Clear();
  } else if (mode == MODE_FTP) {
    // A job still running lists the folder when it ends; clearing the rows
    // now would leave the pane empty, since no second job can start.
    if (ftp != nullptr && ftp->Busy()) return;
    // FtpClear and not Clear, which would end the session needed for the new listing.
    FtpClear();
    FtpPopulate();
  }
}

void DirView::UploadEnded(const BMessage* message) {
  const char* folder = nullptr;
  if (mode == MODE_FTP && message->FindString("FtpPath", &folder) == B_OK && remoteDir == folder)
    Refresh();
}

void DirView::GoToDir(const char* newPath) {
  // FTP and archive listings are left alone, without the question SetPath asks. A null path keeps
  // the current folder.
  if (mode != MODE_LOCAL && mode != MODE_QUERY) return;
  if (newPath != nullptr) {
    path = newPath;
    previousPath = path;
  }
  NotifyParent(MSG_LIST_CHANGED);
  Refresh();
}

// ---- questions about the rows ----

int DirView::GetSelected(std::string* buffer) {
  // Without a selection the index is -1, for which RowAt gives null.
  DirListItem* row = RowAt(CurrentSelection(0));
  if (row == nullptr) return 0;
  if (mode == MODE_LOCAL || mode == MODE_FTP)
    *buffer = path;
  else if (mode == MODE_QUERY)
    *buffer = row->name;
  // For a file the buffer now holds the listed folder, or in query mode the row's own full path.
  if (!row->isDir) return 2;
  // The parent row adds nothing, so the buffer keeps the listed folder. Otherwise "home" in
  // "/boot" gives "/boot/home", and the test for "/" keeps "boot" in the root from becoming
  // "//boot".
  if (mode == MODE_LOCAL && !row->IsParent()) {
    if (*buffer != "/") *buffer += "/";
    *buffer += row->name;
  }
  return 1;
}

void DirView::GetItemPath(std::string* buffer) {
  // A mark takes precedence over the selection, and of several marked rows the first in markedList
  // counts.
  DirListItem* row = !markedList.empty() ? markedList.front() : RowAt(CurrentSelection(0));
  buffer->clear();
  if (row == nullptr) return;
  // A query row's name already is its full path.
  if (mode == MODE_QUERY) {
    *buffer = row->name;
    return;
  }
  *buffer = path;
  if (path != "/") *buffer += "/";
  *buffer += row->name;
}

int DirView::FindItem(const char* name) {
  const int32 count = CountItems();
  for (int32 i = 0; i < count; i++)
    if (RowAt(i)->name == name) return i;
  return -1;
}

void DirView::GetFiles(std::string* text) {
  int64 totalBytes = 0, selectedBytes = 0;
  int32 total = 0, selected = 0;
  const int32 count = CountItems();
  for (int32 i = 0; i < count; i++) {
    DirListItem* row = RowAt(i);
    // Folder rows, the parent row among them, are left out.
    if (row->isDir) continue;
    total++;
    totalBytes += row->size;
    // One test for both states, so a row that is marked and also selected is counted once.
    if (row->marked || row->IsSelected()) {
      selected++;
      selectedBytes += row->size;
    }
  }
  char line[128];
  // The bytes are summed before the division, which rounds down: two selected files of 600 bytes
  // show as 1k, while dividing each one first would give 0.
  snprintf(line, sizeof line, "%lld of %lldk in %d of %d files selected",
           (long long)(selectedBytes / 1024), (long long)(totalBytes / 1024), (int)selected,
           (int)total);
  *text = line;
}

// ---- sorting and columns ----

int DirView::CompareFunc(const CLVListItem* first, const CLVListItem* second, int32 column) {
  const DirListItem* a = (const DirListItem*)first;
  const DirListItem* b = (const DirListItem*)second;
  if (a->IsParent() || (a->isDir && !b->isDir)) return 0;
  switch (column) {
    case 1:
      // strcmp goes by byte value, so "Zoo" comes before "apple"; strcasecmp puts "apple" first.
      return fm::GetbCaseSensitiveSort() ? strcmp(a->name.c_str(), b->name.c_str())
                                         : strcasecmp(a->name.c_str(), b->name.c_str());
    case 2:
      // Compared and not subtracted, since the difference of two large sizes need not fit into the
      // int result.
      return a->size < b->size ? -1 : a->size > b->size ? 1 : 0;
    case 3:
      // Read once when the row was made: sorting costs no file-system call.
      return a->modified < b->modified ? -1 : a->modified > b->modified ? 1 : 0;
    case 4:
      // Permissions are ordered by the text shown in the cell; the text of column 4 is at index 3.
      return strcmp(a->columnText[3].c_str(), b->columnText[3].c_str());
    default:
      return 0;
  }
}

int32 DirView::GetSort() {
  CLVSortMode mode;
  return FirstKey(this, &mode);
}

int32 DirView::GetSortMode() {
  CLVSortMode mode;
  FirstKey(this, &mode);
  return mode;
}

void DirView::SetSortMode(int32 column, CLVSortMode sortMode) {
  // A request for no sorting becomes ascending, so this call does not leave the column without an
  // order.
  ColumnListView::SetSortMode(column, sortMode == NoSort ? Ascending : sortMode);
}

// A new order changes the row indexes, so the stripes have to be assigned again.
void DirView::SortingChanged() { AlternateColors(); }

void DirView::SetColumnWidth(int column, int width) {
  if (column >= 0 && column < CountColumns()) ColumnAt(column)->SetWidth(width);
}

int DirView::ColumnWidth(int column) {
  // An unknown column gives -1, where SetColumnWidth ignores it.
  if (column < 0 || column >= CountColumns()) return -1;
  return (int)ColumnAt(column)->Width();
}

void DirView::ColumnWidthChanged(int32 column, float width) {
  BMessage message(MSG_COLUMN_WIDTH);
  char text[16];
  // The numbers travel as text, and the width loses its fraction: 108.7 is sent as "108".
  // AddString copies the text, so one buffer serves for both.
  fm::itoa((int)column, text);
  message.AddString("ColumnIndex", text);
  fm::itoa((int)width, text);
  message.AddString("ColumnWidth", text);
  // This notice goes to the window and not to the pane. While the list is not attached, Window()
  // is null and _Dispatch drops it.
  _Dispatch(&message, Window());
}

// Row i gets the view colour, odd rows 10 darker in red, green and blue
// (wrapping), alpha unchanged.
void DirView::_ColourRows(int32 from, int32 to) {
  const rgb_color even = ViewColor();
  rgb_color odd = even;
  // With a view colour of 255 the odd rows get 245; a channel of 5 wraps to 251.
  odd.red = (uint8)(even.red - 10);
  odd.green = (uint8)(even.green - 10);
  odd.blue = (uint8)(even.blue - 10);
  // Both ends are limited to existing rows, so callers may pass a range that reaches beyond the
  // list.
  for (int32 i = std::max<int32>(from, 0); i <= to && i < CountItems(); i++)
    RowAt(i)->backColor = i % 2 ? odd : even;
}

// After a row came or went the stripes from there on shift: the rows get
// their colours when they are drawn, so a notice costs nothing per row.
void DirView::_Colour(int32) {
  fStriped = true;
  Invalidate();
}

void DirView::AlternateColors() {
  fStriped = true;
  _ColourRows(0, CountItems() - 1);
  Invalidate();
}

void DirView::Draw(BRect updateRect) {
  if (fStriped && CountItems() > 0) {
    // Only the rows in the area to be drawn are coloured, which keeps the cost independent of the
    // folder's size. A corner that lies on no row gives a negative index, and the range then
    // extends to the first or the last row.
    int32 first = IndexOf(BPoint(updateRect.left, updateRect.top));
    int32 last = IndexOf(BPoint(updateRect.left, updateRect.bottom));
    _ColourRows(first < 0 ? 0 : first, last < 0 ? CountItems() - 1 : last);
  }
  ColumnListView::Draw(updateRect);
}

// ---- messages ----

void DirView::MessageReceived(BMessage* message) {
  switch (message->what) {
    case MSG_RENAME_DONE:
      RenameDone(message);
      break;
    case MSG_RENAME_CANCEL:
      RenameCancel();
      break;
    // Dropped items arrive as B_SIMPLE_DATA and share their handling with the pack request.
    case B_SIMPLE_DATA:
    case MSG_PACK_ITEMS:
      _ReceiveOperation(message);
      break;
    case MSG_FTP_ITEMS:
    case MSG_ARCHIVE_ITEMS:
      _ReceiveRows(message);
      break;
    default:
      // The column list needs the messages not handled here for its own work.
      ColumnListView::MessageReceived(message);
      break;
  }
}
