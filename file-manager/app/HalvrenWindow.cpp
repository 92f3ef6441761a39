// The main window: panes side by side, their layout and focus, the column
// widths they share, unmounted volumes, the window's settings, the menu bar
// and the commands.
#include "HalvrenWindow.h"

#include <Alert.h>
#include <Application.h>
#include <ColumnListView.h>
#include <Entry.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <PathMap.h>
#include <Roster.h>
#include <Volume.h>

#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "AddOns.h"
#include "DirPane.h"
#include "DirView.h"
#include "FtpSessionWindows.h"
#include "GetInfo.h"
#include "HalvrenEntry.h"
#include "Helpers.h"
#include "ListedText.h"
#include "Messages.h"
#include "OptionsWindow.h"
#include "Operations.h"
#include "PermissionsWin.h"
#include "QueryWindow.h"
#include "Settings.h"
#include "Terminal.h"

namespace {

// The panes begin below the menu bar.
const float kMenuHeight = 20;

// False makes GetSettings fall back to a default, so a missing key is a normal case. Read and
// Write must keep naming the same folder and file, or saved values would not be found again.
bool Read(const std::string& key, std::string* value) {
  return GetProfileString(kSettingsFolder, key.c_str(), value, kSettingsFile);
}

void Write(const std::string& key, const std::string& value) {
  SetProfileString(kSettingsFolder, key.c_str(), value.c_str(), kSettingsFile);
}

std::string Number(int value) { return std::to_string(value); }

// The program's own file: the help pages lie beside it.
std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink does not end the text with a zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string program(path, (size_t)length);
  // Cut before the last slash: "/opt/zubrant/app" gives "/opt/zubrant". Help therefore adds page
  // names that begin with "/".
  return program.substr(0, program.rfind('/'));
}

const char kAboutText[] =
    "Zubrant v0.7.2\n\n"
    "Copyright the Zubrant developers. Free to use, change and share.\n\n\n"
    "Mail:\t\tzubrant@example.org\n"
    "Web:\t\thttps://zubrant.example.org";

// --- the commands of the menu table and of the other messages ---

void OpenSelected(HalvrenWindow& w, BMessage*) {
  // The focus may lie outside the panes or nowhere, so this handler and its neighbours do nothing
  // when GetFocusedPane gives null.
  if (DirPane* pane = w.GetFocusedPane()) pane->list->Invoke();
}
void ShowRename(HalvrenWindow& w, BMessage*) { w.DoRename(); }
void ShowInfo(HalvrenWindow& w, BMessage*) {
  DirPane* pane = w.GetFocusedPane();
  if (pane == nullptr) return;
  // Identify comes before the Get Info window is built, because that window reads the entry once
  // in its constructor and would not show a later change.
  pane->list->Identify();
  std::string path;
  pane->list->GetItemPath(&path);
  (new GetInfo(BRect(100, 100, 410, 500), path.c_str()))->Show();
}
void IdentifySelected(HalvrenWindow& w, BMessage*) {
  if (DirPane* pane = w.GetFocusedPane()) pane->list->Identify();
}
void ShowNewFolder(HalvrenWindow& w, BMessage*) { w.DoNewFolder(); }
void TrashSelected(HalvrenWindow& w, BMessage*) {
  if (DirPane* pane = w.GetFocusedPane()) pane->list->Trash();
}
void EmptyTheTrash(HalvrenWindow& w, BMessage*) { w.EmptyTrash(); }
void ShowSpace(HalvrenWindow& w, BMessage*) { w.DoGetSpace(); }
void ShowAbout(HalvrenWindow& w, BMessage*) { w.DoAboutBox(); }
void UpALevel(HalvrenWindow& w, BMessage*) {
  if (DirPane* pane = w.GetFocusedPane()) pane->list->NavigateUp();
}
void OpenLeft(HalvrenWindow& w, BMessage*) { w.OpenBeside(-1); }
void OpenRight(HalvrenWindow& w, BMessage*) { w.OpenBeside(1); }
void DownALevel(HalvrenWindow& w, BMessage*) {
  if (DirPane* pane = w.GetFocusedPane()) pane->list->NavigateDown();
}
void AddPane(HalvrenWindow& w, BMessage*) {
  // The new pane starts without a tree, sorted by key 1 in mode 0, the same start values Default
  // uses. At kMaxPanes the call does nothing.
  w.AddFilePane(HalvrenWindow::HomePath().c_str(), 0, 1, 0);
}
void RemovePane(HalvrenWindow& w, BMessage*) { w.RemoveFocusedPane(); }
void DefaultPanes(HalvrenWindow& w, BMessage*) { w.Default(); }
void ShowQuery(HalvrenWindow& w, BMessage*) { new QueryWindow(w.Bounds(), &w); }  // it shows itself
void ShowFtpConnections(HalvrenWindow& w, BMessage*) {
  new ConWin(w.Frame(), &w);
}  // it shows itself
void EndFtp(HalvrenWindow& w, BMessage*) {
  if (DirPane* pane = w.GetFocusedPane()) pane->Disconnect();
}
void ShowTree(HalvrenWindow& w, BMessage*) {
  if (DirPane* pane = w.GetFocusedPane()) pane->DoTree();
}
void HideTree(HalvrenWindow& w, BMessage*) {
  if (DirPane* pane = w.GetFocusedPane()) pane->UnDoTree();
}
void ShowPreferences(HalvrenWindow& w, BMessage*) {
  new OptionsWindow(w.Bounds(), &w);
}  // it shows itself
void ZoomWindow(HalvrenWindow& w, BMessage*) { w.Zoom(); }
void OpenFileBrowser(HalvrenWindow& w, BMessage*) { w.OpenTracker(); }
// MSG_OPEN_TERMINAL opens at the pane's folder, MSG_OPEN_TERMINAL_AT at
// its marked or selected row.
void OpenTerminalHere(HalvrenWindow& w, BMessage* message) {
  if (DirPane* pane = w.GetFocusedPane())
    OpenTerminal(pane->list, message->what == MSG_OPEN_TERMINAL_AT);
}
// The codes MSG_FOCUS_PANE + n: the list of pane n, when there is one.
void FocusPane(HalvrenWindow& w, BMessage* message) {
  const size_t n = message->what - MSG_FOCUS_PANE;
  // n counts from 0, so "Pane 4" gives n = 3; with two panes open, 2 > 3 is false and the command
  // is ignored.
  if (w.panes.size() > n) w.panes[n]->list->MakeFocus(true);
}
void ShowKeyboardHelp(HalvrenWindow& w, BMessage*) { w.Help(1); }
void ShowHelp(HalvrenWindow& w, BMessage*) { w.Help(0); }

void MakeNamedFolder(HalvrenWindow& w, BMessage* message) {
  const char* text = nullptr;
  // The B_OK test must stand first: after a failed FindString, text is still null and text[0]
  // could not be read. An empty name creates nothing.
  if (message->FindString("text", &text) != B_OK || text[0] == 0) return;
  DirPane* pane = w.GetFocusedPane();
  if (pane == nullptr) return;
  w.Activate(true);
  pane->list->MkDir(text);
}
void RenameSelected(HalvrenWindow& w, BMessage* message) {
  const char* text = nullptr;
  DirPane* pane = w.GetFocusedPane();
  if (pane == nullptr || message->FindString("text", &text) != B_OK || text[0] == 0) return;
  w.Activate(true);
  pane->list->Rename(text, -1);
}
void ShareColumnWidth(HalvrenWindow& w, BMessage* message) {
  const char* index;
  const char* width;
  // Until GetSettings has set settingsLoaded, width messages are dropped, so one handled early
  // cannot spread a width over all panes. Index and width travel as text and become numbers below.
  if (!w.settingsLoaded || message->FindString("ColumnIndex", &index) != B_OK ||
      message->FindString("ColumnWidth", &width) != B_OK)
    return;
  for (DirPane* each : w.panes) each->list->SetColumnWidth(fm::atoi(index), fm::atoi(width));
}
void ShowQueryResults(HalvrenWindow& w, BMessage* message) {
  DirPane* pane = w.GetFocusedPane();
  if (pane == nullptr) return;
  // The results go to the pane focused when they arrive, which may differ from the one focused
  // when the query was opened. Clear runs first so that Populate starts from an emptied list.
  pane->list->Clear();
  pane->list->Populate(message);
}
void ReadPreferences(HalvrenWindow& w, BMessage*) { w.GetPreferences(); }
void HandToNextPane(HalvrenWindow& w, BMessage* message) { w.DoDrag(message); }
void ShowPermissions(HalvrenWindow& w, BMessage*) {
  new PermissionsWin(w.Frame(), &w);
}  // it shows itself
void StartFtpSession(HalvrenWindow& w, BMessage* message) {
  const char* name = nullptr;
  DirPane* pane = w.GetFocusedPane();
  if (pane == nullptr || message->FindString("session", &name) != B_OK) return;
  // The name lives only as long as the message; the pane's calls may
  // dispatch others.
  const std::string session = name;
  if (!pane->DoFtp(session.c_str())) return;
  // The session's local folder goes to the next pane; with one pane
  // that is the FTP pane itself, which keeps its session.
  const char* localDir = pane->list->GetLocalDir();
  // The step wraps round: with three panes and the session in the last, the local folder goes to
  // the first.
  DirPane* next = w.NeighbourPane(pane, 1);
  if (localDir != nullptr && localDir[0] != '\0' && next != nullptr && next != pane)
    next->SetPath(localDir);
}
void OpenArchive(HalvrenWindow& w, BMessage* message) {
  const char* archive = nullptr;
  DirPane* pane = w.GetFocusedPane();
  // The archive's name travels in the field "session", the same field StartFtpSession reads; the
  // message code tells the two apart.
  if (pane != nullptr && message->FindString("session", &archive) == B_OK) pane->DoZip(archive);
}
// The add-on of the item's label, on the focused pane's list (none
// without a focused pane).
void RunAddOnOf(HalvrenWindow& w, BMessage* message) {
  DirPane* pane = w.GetFocusedPane();
  RunAddOn(message, pane != nullptr ? pane->list : nullptr);
}
// The permissions dialog's choice is taken and not applied to any file.
void IgnorePermissions(HalvrenWindow&, BMessage*) {}
void LeaveUnmountedVolume(HalvrenWindow& w, BMessage* message) { w.DeviceUnmounted(message); }

// The messages that reach the window from elsewhere than its menu bar:
// the panes, the dialogs, the add-ons menu and the volume monitor.
struct MessageCommand {
  uint32 code;
  WindowCommand run;
};
// CommandFor searches this table after the menu table and takes the first match, so a code listed
// in both would run the menu's handler. A code in neither goes to BWindow.
const MessageCommand kMessageCommands[] = {
    {MSG_NEW_FOLDER_NAME, MakeNamedFolder},
    {MSG_RENAME_DONE, RenameSelected},
    {MSG_COLUMN_WIDTH, ShareColumnWidth},
    {MSG_QUERY_RESULTS, ShowQueryResults},
    {MSG_PREFS_CHANGED, ReadPreferences},
    {B_SIMPLE_DATA, HandToNextPane},
    {MSG_FTP_ITEMS, HandToNextPane},
    {MSG_PACK_ITEMS, HandToNextPane},
    {MSG_ARCHIVE_ITEMS, HandToNextPane},
    {MSG_PERMISSIONS, ShowPermissions},
    {MSG_FTP_SESSION, StartFtpSession},
    {MSG_OPEN_ARCHIVE, OpenArchive},
    {MSG_ADD_ON, RunAddOnOf},
    {MSG_OPEN_TERMINAL_AT, OpenTerminalHere},
    {MSG_SET_PERMISSIONS, IgnorePermissions},
    {B_NODE_MONITOR, LeaveUnmountedVolume},
};

}  // namespace

// The position of a title is the menu number used in the first column of kMenuEntries. Inserting a
// title anywhere but at the end shifts those numbers, and the add-ons menu must stay last because
// kAddOnsMenu is derived from the count.
const char* const kMenuTitles[] = {"File",    "Navigation", "View",   "Applications",
                                   "Windows", "Help",       "Add-Ons"};
const int kMenuCount = sizeof kMenuTitles / sizeof kMenuTitles[0];
// The last menu lists the Tracker add-ons found when the window is made.
const int kAddOnsMenu = kMenuCount - 1;

// Each row gives the menu number, label, message code, shortcut key, whether Shift is needed, and
// handler. The label "-" makes a separator. Quit has no handler, so B_QUIT_REQUESTED is left to
// the base class, which asks QuitRequested. Some keys serve twice, as 'P' adds a pane and Shift
// with 'P' removes one, so a new row needs an unused pair of key and Shift.
const MenuEntry kMenuEntries[] = {
    {0, "Open", MSG_OPEN, 'O', false, OpenSelected},
    {0, "Rename", MSG_RENAME, 'E', false, ShowRename},
    {0, "Get Info", MSG_GET_INFO, 'I', false, ShowInfo},
    {0, "Identify", MSG_IDENTIFY, 'Y', false, IdentifySelected},
    {0, "New Folder", MSG_NEW_FOLDER, 'N', false, ShowNewFolder},
    {0, "Delete File(s)", MSG_DELETE, 'T', false, TrashSelected},
    {0, "Empty Trash", MSG_EMPTY_TRASH, 0, false, EmptyTheTrash},
    {0, "-", 0, 0, false, nullptr},
    {0, "Calculate Occupied Space", MSG_GET_SPACE, 'S', false, ShowSpace},
    {0, "-", 0, 0, false, nullptr},
    {0, "About", MSG_ABOUT, 0, false, ShowAbout},
    {0, "-", 0, 0, false, nullptr},
    {0, "Quit", B_QUIT_REQUESTED, 'Q', false, nullptr},
    {1, "Up a Level", MSG_UP_LEVEL, (char)B_UP_ARROW, false, UpALevel},
    {1, "Open in Left Pane", MSG_OPEN_LEFT, (char)B_LEFT_ARROW, false, OpenLeft},
    {1, "Open in Right Pane", MSG_OPEN_RIGHT, (char)B_RIGHT_ARROW, false, OpenRight},
    {1, "Down a Level", MSG_DOWN_LEVEL, (char)B_DOWN_ARROW, false, DownALevel},
    {2, "Add Pane", MSG_ADD_PANE, 'P', false, AddPane},
    {2, "Remove Pane", MSG_REMOVE_PANE, 'P', true, RemovePane},
    {2, "Revert to Default", MSG_DEFAULT_PANES, 'D', false, DefaultPanes},
    {2, "Query", MSG_QUERY, 'U', false, ShowQuery},
    {2, "Ftp Connections", MSG_FTP_CONNECTIONS, 'F', false, ShowFtpConnections},
    {2, "Disconnect FTP Connection", MSG_END_FTP, 'F', true, EndFtp},
    {2, "Convert View to Tree View", MSG_SHOW_TREE, 'V', false, ShowTree},
    {2, "Remove Tree View", MSG_HIDE_TREE, 'V', true, HideTree},
    {2, "Preferences", MSG_PREFERENCES, 'R', false, ShowPreferences},
    {2, "Zoom", MSG_ZOOM, '/', false, ZoomWindow},
    {3, "Open Tracker", MSG_OPEN_TRACKER, 0, false, OpenFileBrowser},
    {3, "Open Terminal", MSG_OPEN_TERMINAL, 'T', true, OpenTerminalHere},
    {4, "Pane 1", MSG_FOCUS_PANE + 0, '1', false, FocusPane},
    {4, "Pane 2", MSG_FOCUS_PANE + 1, '2', false, FocusPane},
    {4, "Pane 3", MSG_FOCUS_PANE + 2, '3', false, FocusPane},
    {4, "Pane 4", MSG_FOCUS_PANE + 3, '4', false, FocusPane},
    {4, "Pane 5", MSG_FOCUS_PANE + 4, '5', false, FocusPane},
    {4, "Pane 6", MSG_FOCUS_PANE + 5, '6', false, FocusPane},
    {4, "Pane 7", MSG_FOCUS_PANE + 6, '7', false, FocusPane},
    {4, "Pane 8", MSG_FOCUS_PANE + 7, '8', false, FocusPane},
    {4, "Pane 9", MSG_FOCUS_PANE + 8, '9', false, FocusPane},
    {4, "Pane 10", MSG_FOCUS_PANE + 9, '0', false, FocusPane},
    {5, "Keybord Shortcuts", MSG_KEYBOARD_HELP, 0, false, ShowKeyboardHelp},
    {5, "Help", MSG_HELP, 0, false, ShowHelp},
};
const int kMenuEntryCount = sizeof kMenuEntries / sizeof kMenuEntries[0];

// The result is a temporary string; its c_str() may be passed straight into a call but must not be
// kept after that statement.
std::string HalvrenWindow::HomePath() { return platform::map_path("/boot/home"); }

HalvrenWindow::HalvrenWindow(BRect frame, const char* title)
    : BWindow(frame, title, B_TITLED_WINDOW, 0, B_CURRENT_WORKSPACE),
      menuBar(nullptr),
      settingsLoaded(false) {
  // A window's lock can be taken again by the thread that holds it, so methods here that lock may
  // call one another, as AddFilePane calls FrameResized. Each Lock needs its own Unlock.
  Lock();
  CreateMenus();
  // The Terminal commands need the profile snippet that opens a folder.
  SetupTerminal();
  // This reserves room and sets no limit; kMaxPanes is the limit, checked in AddFilePane.
  panes.reserve(5);
  Unlock();
  // With no node given, this watches mounting and unmounting of volumes. The notices arrive as
  // B_NODE_MONITOR and reach DeviceUnmounted through kMessageCommands.
  watch_node(nullptr, B_WATCH_MOUNT, this);
}

// Ends the volume watch started in the constructor, so that no further notices are addressed to a
// window that is gone.
HalvrenWindow::~HalvrenWindow() { stop_watching(this); }

void HalvrenWindow::CreateMenus() {
  // As wide as the window; the bar takes the height its titles need.
  menuBar = new BMenuBar(BRect(0, 0, Bounds().Width(), 0), "MenuBar",
                         B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
  // The menus are held by number while they are filled, so a table row can find its menu by index;
  // they join the bar afterwards in the order of the titles.
  std::vector<BMenu*> menus;
  for (int m = 0; m < kMenuCount; m++)
    menus.push_back(new BMenu(kMenuTitles[m], B_ITEMS_IN_COLUMN));
  for (int i = 0; i < kMenuEntryCount; i++) {
    const MenuEntry& entry = kMenuEntries[i];
    if (strcmp(entry.label, "-") == 0) {
      menus[entry.menu]->AddSeparatorItem();
      continue;
    }
    // The item takes over the new message, and the menu takes over the item. Items in a window's
    // menu bar send to that window by default, so the code comes back through MessageReceived.
    menus[entry.menu]->AddItem(new BMenuItem(entry.label, new BMessage(entry.code), entry.key,
                                             entry.shift ? B_SHIFT_KEY : 0));
  }
  FillAddOnsMenu(menus[kAddOnsMenu]);
  for (BMenu* menu : menus) menuBar->AddItem(menu);
  AddChild(menuBar);
}

// Adds a pane at the right end, gives it the focus and lays all panes out anew. The pane must be
// in panes before FrameResized runs, or it would get no share of the width.
void HalvrenWindow::AddFilePane(const char* path, int tree, int sortKey, int sortMode) {
  if ((int)panes.size() >= kMaxPanes) return;
  Lock();
  int n = (int)panes.size() + 1;
  std::string name = "pane" + Number(n);
  // The label matches the shortcut in the Windows menu: panes show their number, and the last one
  // allowed shows "0", the key of "Pane 10".
  std::string number = n == kMaxPanes ? "0" : Number(n);
  DirPane* pane = new DirPane(Frame(), path, name.c_str(), number.c_str());
  panes.push_back(pane);
  AddChild(pane);
  // A view can take the focus only once it belongs to a window, so this follows AddChild. SetPath
  // relies on the new pane having the focus.
  pane->list->MakeFocus(true);
  BRect frame = Frame();
  // A frame's width is right minus left, one less than the pixels it covers: a frame from 0 to 799
  // has width 799, and 800 is shared among the panes.
  FrameResized(frame.Width() + 1, frame.Height() + 1);
  FrameResized(frame.Width() + 1, frame.Height() + 1);
  if (tree == 1) pane->DoTree();
  pane->UseSortAndMode(sortKey, sortMode);
  Unlock();
}

// Runs as the window's resize hook and is also called by hand when a pane is added or removed.
// Every pane gets an equal share of the width and the height left under the menu bar.
void HalvrenWindow::FrameResized(float width, float height) {
  Lock();
  size_t n = panes.size();
  // Without panes there is nothing to place, and the division below would have a zero divisor.
  if (n > 0) {
    float w = width / (float)n;
    BRect r(0, 0, -1, -1);
    for (size_t i = 0; i < n; i++) {
      DirPane* pane = panes[i];
      pane->ResizeTo(w, height - kMenuHeight);
      pane->MoveTo(i == 0 ? 0 : r.right + 1, kMenuHeight);
      // The next pane is placed from the frame this one really took. With width 600 and two panes,
      // the first spans 0 to 300 and the second begins at 301, so they share no pixel column.
      r = pane->Frame();
      pane->ResizeTo(r.Width(), r.Height());
    }
  }
  Unlock();
}

DirPane* HalvrenWindow::GetFocusedPane() {
  Lock();
  BView* view = CurrentFocus();
  DirPane* pane = nullptr;
  // The focus usually sits on a view inside a pane, so the search climbs through the parents until
  // one is a DirPane. It ends with null when the top is reached without one.
  for (; view != nullptr && pane == nullptr; view = view->Parent())
    pane = dynamic_cast<DirPane*>(view);
  Unlock();
  return pane;
}

void HalvrenWindow::FocusFirst() {
  if (!panes.empty()) panes[0]->list->MakeFocus(true);
}

void HalvrenWindow::SetPath(const char* path) {
  DirPane* pane = GetFocusedPane();
  if (pane == nullptr) {
    // AddFilePane focuses what it adds, so asking again finds the new pane. When the limit
    // prevents adding, the second answer is null too and the path is dropped.
    AddFilePane(HomePath().c_str(), 0, 1, 0);
    pane = GetFocusedPane();
    if (pane == nullptr) return;
  }
  pane->SetPath(path);
}

void HalvrenWindow::Clear() {
  Lock();
  while (!panes.empty()) {
    DirPane* pane = panes.front();
    // The pane leaves panes before it is deleted, so the list never holds a dead pointer.
    // RemoveChild gives the view back to the caller, which must then delete it.
    panes.erase(panes.begin());
    RemoveChild(pane);
    delete pane;
  }
  Unlock();
}

// Discards the present panes and opens two on the home folder, the second ending up with the
// focus. GetSettings also comes here when no pane count is stored.
void HalvrenWindow::Default() {
  Clear();
  AddFilePane(HomePath().c_str(), 0, 1, 0);
  AddFilePane(HomePath().c_str(), 0, 1, 0);
}

void HalvrenWindow::GetPreferences() {
  Lock();
  for (DirPane* pane : panes) {
    pane->GetPreferences(false);
    pane->MakeFocus(false);
  }
  if (!panes.empty()) {
    panes[0]->GetPreferences(false);
    // All panes gave up the focus above, so after a change of preferences the first pane has it,
    // whichever had it before.
    panes[0]->MakeFocus(true);
  }
  Unlock();
}

// The order matters: the window gets its size before the panes, which are laid out from its frame,
// and the column widths come after the panes that receive them.
void HalvrenWindow::GetSettings() {
  int sort = 1, mode = 0;
  std::string value;
  if (Read("Left", &value)) {
    int x = fm::atoi(value.c_str());
    Read("Top", &value);  // a missing "Top" leaves "Left" in the buffer
    MoveTo((float)x, (float)fm::atoi(value.c_str()));
  }
  if (Read("Width", &value)) {
    int w = fm::atoi(value.c_str());
    Read("Height", &value);
    ResizeTo((float)w, (float)fm::atoi(value.c_str()));
  }
  if (!Read("NumPanes", &value)) {
    Default();
  } else {
    // A stored count above kMaxPanes is cut to it. Zero or a negative count makes no pane, and
    // SetPath adds one when it is next called.
    int count = std::min(fm::atoi(value.c_str()), kMaxPanes);
    for (int i = 0; i < count; i++) {
      // Keys count from 0, unlike the labels: the first pane is "Pane0", with "Pane0_Sort",
      // "Pane0_Mode" and "Pane0_Type". SaveSettings must build the same names.
      std::string key = "Pane" + Number(i);
      std::string path;
      // A file cut short after the key holds no folder: as if it were missing.
      if (!Read(key, &path) || path.empty()) {
        AddFilePane(HomePath().c_str(), 0, 1, 0);
        continue;
      }
      if (Read(key + "_Sort", &value)) sort = fm::atoi(value.c_str());
      if (Read(key + "_Mode", &value)) mode = fm::atoi(value.c_str());
      int tree = Read(key + "_Type", &value) ? fm::atoi(value.c_str()) : 0;
      AddFilePane(path.c_str(), tree, sort, mode);
    }
  }
  // Column 0 is left out here and in SaveSettings; its heading carries the pane's number.
  for (int c = 1; c <= 4; c++) {
    if (!Read("Column" + Number(c), &value)) continue;
    int width = fm::atoi(value.c_str());
    for (DirPane* pane : panes) pane->list->SetColumnWidth(c, width);
  }
  // From here on ShareColumnWidth accepts width messages.
  settingsLoaded = true;
  GetPreferences();
}

// Writes what GetSettings reads. Keys of panes that no longer exist are not removed, but reading
// stops at "NumPanes", so they have no effect.
void HalvrenWindow::SaveSettings() {
  BRect frame = Frame();
  Write("Left", Number((int)frame.left));
  Write("Top", Number((int)frame.top));
  Write("Width", Number((int)frame.Width()));
  Write("Height", Number((int)frame.Height()));
  Write("bCaseSensitiveSort", fm::GetbCaseSensitiveSort() ? "1" : "0");
  Write("NumPanes", Number((int)panes.size()));
  // The column widths are taken from the first pane, so without panes the work ends here, with
  // "NumPanes" already stored as 0.
  if (panes.empty()) return;
  for (size_t i = 0; i < panes.size(); i++) {
    DirView* list = panes[i]->list;
    std::string key = "Pane" + Number((int)i);
    const std::string& shown = list->path;
    // A path that begins with "ftp" belongs to a server, so the list's previousPath is stored in
    // its place. A local "/data/ftp" begins with a slash and is stored as it is.
    bool ftp = shown.size() > 2 && shown.compare(0, 3, "ftp") == 0;
    Write(key, ftp ? list->previousPath : shown);
    Write(key + "_Sort", Number(list->GetSort()));
    Write(key + "_Mode", Number(list->GetSortMode()));
    Write(key + "_Type", panes[i]->tree != nullptr ? "1" : "0");
  }
  for (int c = 1; c <= 4; c++) Write("Column" + Number(c), Number(panes[0]->list->ColumnWidth(c)));
}

void HalvrenWindow::RemoveFocusedPane() {
  BRect bounds = Bounds();
  DirPane* focused = GetFocusedPane();
  // The last remaining pane cannot be removed.
  if (focused == nullptr || panes.size() < 2) return;
  Lock();
  panes.erase(std::find(panes.begin(), panes.end(), focused));
  RemoveChild(focused);
  delete focused;
  // The focus may have gone with the deleted pane, so the last pane takes it and later commands
  // have one to work on.
  panes.back()->list->MakeFocus(true);
  // The panes after the removed one move up: when pane 2 of 3 goes, the old pane 3 becomes "2", as
  // the Windows menu counts. After a removal there are fewer than kMaxPanes, so the label "0" is
  // not needed.
  for (size_t i = 0; i < panes.size(); i++)
    panes[i]->list->ColumnAt(0)->SetLabel(Number((int)i + 1).c_str());
  FrameResized(bounds.Width(), bounds.Height());
  FrameResized(bounds.Width(), bounds.Height());
  Unlock();
}

void HalvrenWindow::DeviceUnmounted(BMessage* message) {
  int32 opcode, device = -1;
  // The watch also reports mounting; that and every other opcode is ignored.
  if (message->FindInt32("opcode", &opcode) != B_OK || opcode != B_DEVICE_UNMOUNTED) return;
  message->FindInt32("device", &device);
  for (DirPane* pane : panes) {
    // The listed folder's node tells its volume: its path may name a
    // folder of the volume beneath by now. No device (a path that is not
    // local, or gone): home as well.
    DirView* list = pane->list;
    const bool listedThere = list->mode == MODE_LOCAL && list->watchedNode.device == device;
    const int32 shown = dev_for_path(list->path.c_str());
    if (listedThere || shown == device || shown < 0) pane->SetPath(HomePath().c_str());
  }
}

DirPane* HalvrenWindow::NeighbourPane(DirPane* pane, int step) {
  auto at = std::find(panes.begin(), panes.end(), pane);
  if (at == panes.end()) return nullptr;
  const int count = (int)panes.size();
  // The remainder can be negative, so count is added before the second one. With three panes,
  // index 0 and step -1: -1 % 3 is -1, plus 3 is 2, the last pane. A single pane is its own
  // neighbour.
  return panes[(((int)(at - panes.begin()) + step) % count + count) % count];
}

void HalvrenWindow::DoRename() {
  if (DirPane* pane = GetFocusedPane()) pane->list->DoRename();
}

void HalvrenWindow::DoNewFolder() {
  if (DirPane* pane = GetFocusedPane()) pane->list->DoNewFolder();
}

void HalvrenWindow::DoGetSpace() {
  if (DirPane* pane = GetFocusedPane()) pane->list->GetSize();
}

void HalvrenWindow::DoAboutBox() {
  BAlert* about = new BAlert("About Zubrant", kAboutText, "Big Deal", nullptr, nullptr,
                             B_WIDTH_AS_USUAL, B_INFO_ALERT);
  about->Go();
}

void HalvrenWindow::Help(int which) {
  const std::string page = ProgramFolder() + (which == 0 ? "/Index.html" : "/keyboardzr.html");
  BEntry entry(page.c_str(), false);
  entry_ref ref;
  // Launching a document's ref opens it in the application preferred for its type. If no ref can
  // be made, nothing happens.
  if (entry.GetRef(&ref) == B_OK) be_roster->Launch(&ref);
}

void HalvrenWindow::EmptyTrash() {
  std::vector<std::string> failed;
  if (HalvrenEntry::EmptyTrash(&failed)) return;
  // The Trash is emptied without asking, but what could not be deleted is
  // said, never passed over.
  std::string text = fm::ListedText("These items could not be deleted from the Trash:", failed, 20);
  // A failure that names no item would leave a heading with nothing under it, so a general text
  // replaces it.
  if (failed.empty()) text = "The Trash could not be emptied.";
  fm::MsgBox(text.c_str(), B_STOP_ALERT);
}

void HalvrenWindow::DoDrag(BMessage* message) {
  const char* dragging = nullptr;
  // Only messages whose "Dragging" text is exactly "false" are passed on; a missing field or any
  // other text ends here.
  if (message->FindString("Dragging", &dragging) != B_OK || strcmp(dragging, "false") != 0) return;
  // Without a focused pane the search finds nothing and gives null. With one pane the message goes
  // to that pane's own list, called directly and not posted, so it is handled before this returns.
  DirPane* next = NeighbourPane(GetFocusedPane(), 1);
  if (next != nullptr) next->list->MessageReceived(message);
}

// Open in Left Pane (-1) shows the selected folder in the pane to the
// left; Open in Right Pane (1) whatever path the selection gives (a file
// row gives its folder) in the pane to the right.
void HalvrenWindow::OpenBeside(int step) {
  DirPane* pane = GetFocusedPane();
  if (pane == nullptr || pane->list->CurrentSelection(0) < 0) return;
  if (pane->list->mode == MODE_FTP) {
    fm::MsgBox("Navigating this way is not supported.(Yet)", B_INFO_ALERT);
    return;
  }
  std::string buffer;
  const int kind = pane->list->GetSelected(&buffer);
  if (step < 0 && kind != 1) return;
  // The result is used unchecked: this relies on the focused pane being in panes, for which
  // NeighbourPane always finds an answer, if need be the pane itself.
  NeighbourPane(pane, step)->SetPath(buffer.c_str());
}

void HalvrenWindow::OpenTracker() {
  DirPane* pane = GetFocusedPane();
  if (pane == nullptr) return;
  // The copy keeps the text that argv points to alive until the launch call returns.
  const std::string folder = pane->list->path;
  const char* argv[] = {folder.c_str()};
  BEntry entry("/boot/beos/system/Tracker", true);
  entry_ref ref;
  // Where no launcher folder exists the file browser is reached by its
  // signature; a failed launch is not reported.
  if (entry.GetRef(&ref) == B_OK)
    be_roster->Launch(&ref, 1, argv);
  else
    be_roster->Launch("application/x-vnd.Be-TRAK", 1, argv);
}

namespace {

// The command for a message code: the menu table's, else the other
// messages'; null when the window's default handling takes the code.
WindowCommand CommandFor(uint32 code) {
  // Rows without a handler are passed over, so separators with their code 0 and Quit do not match
  // here.
  for (const MenuEntry& entry : kMenuEntries)
    if (entry.run != nullptr && entry.code == code) return entry.run;
  for (const MessageCommand& command : kMessageCommands)
    if (command.code == code) return command.run;
  return nullptr;
}

}  // namespace

void HalvrenWindow::MessageReceived(BMessage* message) {
  if (WindowCommand run = CommandFor(message->what))
    run(*this, message);
  else
    BWindow::MessageReceived(message);
}

bool HalvrenWindow::QuitRequested() {
  // The settings are saved while the panes still exist, since their paths, sorting and widths are
  // read from them. The application is then told to quit by a posted message, which does not wait,
  // and true lets this window close.
  SaveSettings();
  be_app->PostMessage(B_QUIT_REQUESTED);
  return true;
}
