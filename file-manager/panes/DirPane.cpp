// The pane: building and laying out header, list, footer and folder tree,
// the FTP layout with its button and status view, the list's and the
// tree's notifications, the node monitor's notices and the pane's settings.
#include "DirPane.h"

#include <Application.h>
#include <Button.h>
#include <ColumnListView.h>
#include <Entry.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <Path.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <TextView.h>
#include <Utf8.h>
#include <Window.h>

#include <math.h>
#include <string.h>

#include <string>

#include "DirView.h"
#include "Helpers.h"
#include "Operations.h"
#include "PaneHeader.h"
#include "Settings.h"
#include "ZrTree.h"

namespace {

const float kStrip = 23;
// The FTP layout: the button's width and the status area's height.
const float kButtonWidth = 100;
const float kStatusHeight = 50;
// The status view inside its fancy-bordered scroll view.
const float kStatusBorder = 2;
// Longer log lines are cut.
const size_t kMaxStatusLine = 1023;

// Locks the pane's window, when it has one, for the life of the object.
class WindowLock {
 public:
  explicit WindowLock(BView* view) : fWindow(view->Window()) {
    fLocked = fWindow && fWindow->Lock();
  }
  ~WindowLock() {
    if (fLocked) fWindow->Unlock();
  }

 private:
  BWindow* fWindow;
  bool fLocked;
};

// A numeric setting's value, or `fallback` when the key is missing.
int ReadNumber(const char* key, int fallback) {
  std::string value;
  if (!GetProfileString(kSettingsFolder, key, &value, kSettingsFile)) return fallback;
  return fm::atoi(value.c_str());
}

// Hide() and Show() nest: change the view only when its state differs.
void SetShown(BView* view, bool show) {
  if (view->IsHidden() == show) {
    if (show)
      view->Show();
    else
      view->Hide();
  }
}

}  // namespace

DirPane::DirPane(BRect frame, const char* path, const char* name, const char* number)
    : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW) {
  SetViewColor(216, 216, 216, 255);
  SetLowColor(216, 216, 216, 255);
  SetHighColor(0, 0, 0, 255);
  float w = frame.Width(), h = frame.Height();
  GetPreferences(true);
  // The settings shape the layout from the window's first preferences
  // call on; the first layout shows both strips.
  showHeader = true;
  showFooter = true;
  std::string headerName = std::string(name ? name : "") + "str";
  header = new ZrHeader(BRect(0, 0, w - 1, 25), path ? path : "/", headerName.c_str(), focusColor,
                        B_FOLLOW_LEFT | B_FOLLOW_TOP);
  list = new DirView(BRect(0, 23, w - 15, h - 39), &listContainer, path, number, this);
  footer = new ZorbFtr(BRect(0, h - 23, w - 1, h - 25));
  AddChild(header);
  AddChild(listContainer);
  AddChild(footer);
}

DirPane::~DirPane() {
  DropTree();
  list->Clear();
  DropFtpViews();
  RemoveChild(footer);
  RemoveChild(header);
  RemoveChild(listContainer);
  delete footer;
  delete header;
  delete listContainer;
}

void DirPane::SetPath(const char* path) {
  if (path) list->SetPath(path);
  header->SetText(list->mode == MODE_QUERY ? list->queryString.c_str() : list->path.c_str());
  if (Window()) header->Draw(header->Bounds());
  ShowSummary();
}

void DirPane::ShowSummary() {
  list->GetFiles(&footer->text);
  if (Window()) footer->Draw(footer->Bounds());
}

void DirPane::GoToDir(const char* path) {
  WindowLock lock(this);
  list->GoToDir(path);
  if (tree != nullptr) tree->ExpandToPath(path);
}

void DirPane::ResizeTo(float w, float h) {
  WindowLock lock(this);
  float hh = showHeader ? kStrip : 0;
  float fh = showFooter ? kStrip : 0;
  listContainer->MoveTo(2, hh);
  if (ShowsFtpViews()) {
    header->ResizeTo(w - kButtonWidth, 22);
    disconnectButton->MoveTo(w - kButtonWidth, 0);
    // The status area covers the footer's strip whether the footer shows
    // or not: the list ends above it either way (sized by the footer's
    // state, a pane without footer would hide its last rows under the log).
    listContainer->ResizeTo(w, h - 31 - kStrip - hh);
    // The status area covers the bottom strip; its text view fills the
    // inside of the border, left of the scroll bar, and wraps there.
    statusScroll->MoveTo(0, h - kStatusHeight);
    statusScroll->ResizeTo(w, kStatusHeight);
    const float textWidth = w - 2 * kStatusBorder - B_V_SCROLL_BAR_WIDTH - 1;
    const float textHeight = kStatusHeight - 2 * kStatusBorder;
    statusView->MoveTo(kStatusBorder, kStatusBorder);
    statusView->ResizeTo(textWidth, textHeight);
    statusView->SetTextRect(BRect(2, 0, textWidth - 2, textHeight));
  } else if (tree != nullptr) {
    const float t = floorf(w / 3), th = h - hh - fh;
    treeContainer->MoveTo(0, hh);
    treeContainer->ResizeTo(t, th);
    listContainer->ResizeTo(2 * t - 1, th);
    listContainer->MoveTo(t + 1, hh);
    header->ResizeTo(w, 22);
  } else {
    listContainer->ResizeTo(w - 1, h - hh - fh);
    header->ResizeTo(w, 22);
  }
  if (showFooter) {
    footer->MoveTo(0, h - 22);
    footer->ResizeTo(w, 22);
  }
  BView::ResizeTo(w, h);
  if (showHeader && Window()) {
    header->Draw(header->Bounds());
    // A hidden footer is not drawn over the list that took its strip.
    if (showFooter) footer->Draw(footer->Bounds());
  }
}

void DirPane::SetHeaderVisible(bool show) {
  WindowLock lock(this);
  showHeader = show;
  SetShown(header, show);
  ResizeTo(Frame().Width(), Frame().Height());
}

void DirPane::SetFooterVisible(bool show) {
  WindowLock lock(this);
  showFooter = show;
  SetShown(footer, show);
  ResizeTo(Frame().Width(), Frame().Height());
}

bool DirPane::QuitRequested() {
  if (be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
  return true;
}

void DirPane::GetPreferences(bool initial) {
  focusColor.red = (uint8)ReadNumber("sbRed", 200);
  focusColor.blue = (uint8)ReadNumber("sbBlue", 200);
  focusColor.green = (uint8)ReadNumber("sbGreen", 200);
  focusColor.alpha = (uint8)ReadNumber("sbAlpha", 200);
  showHeader = ReadNumber("ShowHeader", 1) != 0;
  showFooter = ReadNumber("ShowFooter", 1) != 0;
  if (initial) return;
  list->GetPreferences();
  list->Refresh();
  header->SetFocusColor(focusColor);
  // The strips follow the settings at once: at start-up and when the
  // preferences are saved, not at the next resize. A strip left out is
  // hidden too: left shown under the list, it would draw over its top rows.
  {
    WindowLock lock(this);
    SetShown(header, showHeader);
    SetShown(footer, showFooter);
    if (disconnectButton != nullptr && disconnectButton->Parent() == this)
      SetShown(disconnectButton, showHeader);
    ResizeTo(Frame().Width(), Frame().Height());
  }
  // A shown tree is built anew so that it takes the new colours.
  if (tree != nullptr) {
    WindowLock lock(this);
    DropTree();
    ResizeTo(Frame().Width(), Frame().Height());
    DoTree();
  }
}

void DirPane::DoTree() {
  if (tree != nullptr || list->mode != MODE_LOCAL) return;
  const float w = Frame().Width(), h = Frame().Height();
  {
    WindowLock lock(this);
    tree = new ZrTree(BRect(0, 25, (floorf(w / 3) - 4) - 14, h - 40), this, &treeContainer);
    tree->SetViewColor(list->ViewColor());
    AddChild(treeContainer);
  }
  ResizeTo(w, h);
  const std::string folder = list->path;
  tree->Populate(folder.c_str());
  tree->ExpandToPath(folder.c_str());
}

void DirPane::DropTree() {
  if (tree == nullptr) return;
  WindowLock lock(this);
  RemoveChild(treeContainer);
  delete treeContainer;
  treeContainer = nullptr;
  tree = nullptr;
}

void DirPane::UnDoTree() {
  if (tree == nullptr) return;
  DropTree();
  ResizeTo(Frame().Width(), Frame().Height());
}

bool DirPane::DoFtp(const char* sessionFile) {
  WindowLock lock(this);
  const float w = Frame().Width(), h = Frame().Height();
  DropTree();
  // A pane already in FTP mode replaces its button and status area.
  DropFtpViews();
  disconnectButton =
      new BButton(BRect(w - kButtonWidth + 1, 0, w, 21), "ButtonDisconnect", "Disconnect",
                  new BMessage(MSG_FTP_DISCONNECT), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  AddChild(disconnectButton);
  if (!showHeader) disconnectButton->Hide();
  disconnectButton->SetTarget(this);
  statusView =
      new BTextView(BRect(0, 0, w - 14, kStatusHeight - 2 * kStatusBorder), "StatusWindow",
                    BRect(2, 0, w - 16, kStatusHeight), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  statusView->SetWordWrap(true);
  statusView->MakeEditable(false);
  statusScroll = new BScrollView("ScrollContainer", statusView, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0,
                                 false, true, B_FANCY_BORDER);
  AddChild(statusScroll);
  // The FTP layout stands before the list connects, so the log of the
  // attempt shows while the window redraws.
  ResizeTo(w, h);
  if (list->DoFtp(sessionFile)) return true;
  // Failed: the button goes; the status area is taken out but kept until
  // the next session (lines of the attempt still queued land there).
  RemoveChild(disconnectButton);
  delete disconnectButton;
  disconnectButton = nullptr;
  RemoveChild(statusScroll);
  ResizeTo(w, h);
  return false;
}

void DirPane::Disconnect() {
  if (list->mode != MODE_FTP) return;
  WindowLock lock(this);
  HideFtpViews();
  list->Disconnect();
  ResizeTo(Frame().Width(), Frame().Height());
}

void DirPane::DoZip(const char* archive) {
  WindowLock lock(this);
  list->DoZip(archive);
}

bool DirPane::ShowsFtpViews() const {
  return disconnectButton != nullptr && disconnectButton->Parent() == this &&
         statusScroll != nullptr && statusScroll->Parent() == this;
}

void DirPane::HideFtpViews() {
  if (disconnectButton != nullptr && disconnectButton->Parent() == this)
    RemoveChild(disconnectButton);
  if (statusScroll != nullptr && statusScroll->Parent() == this) RemoveChild(statusScroll);
}

void DirPane::DropFtpViews() {
  HideFtpViews();
  delete disconnectButton;
  disconnectButton = nullptr;
  // The scroll view owns the status view.
  delete statusScroll;
  statusScroll = nullptr;
  statusView = nullptr;
}

void DirPane::AddStatusLine(const char* line) {
  if (statusView == nullptr || line == nullptr) return;
  size_t keep = utf8_prefix_length(line, strnlen(line, kMaxStatusLine + 1), kMaxStatusLine);
  // The server's line end goes; other control bytes it sent show as
  // blanks, so one log line stays one line.
  while (keep > 0 && (line[keep - 1] == '\r' || line[keep - 1] == '\n')) keep--;
  std::string text = "\n";
  text.append(line, keep);
  for (size_t i = 1; i < text.size(); i++)
    if ((unsigned char)text[i] < 0x20 || text[i] == 0x7f) text[i] = ' ';
  statusView->Insert(text.c_str(), (int32)text.size());
  statusView->ScrollToOffset(statusView->TextLength());
}

void DirPane::TreeSelected() {
  entry_ref* ref = tree != nullptr ? tree->GetSelected() : nullptr;
  if (ref != nullptr) {
    BEntry entry(ref, true);
    BPath path;
    if (entry.GetPath(&path) == B_OK) list->SetPath(path.Path());
  }
  if (!list->IsFocus()) list->MakeFocus(true);
}

void DirPane::UseSortAndMode(int column, int sortMode) {
  if (column < 1 || column >= list->CountColumns()) column = 1;
  if (sortMode != Descending) sortMode = Ascending;
  list->SetSortKey(column);
  list->SetSortMode(column, (CLVSortMode)sortMode);
  list->SortItems();
}

void DirPane::MakeFocus(bool focused) { header->SetSelected(focused); }

bool DirPane::GotFocus() const { return header->IsSelected(); }

void DirPane::MessageReceived(BMessage* message) {
  switch (message->what) {
    case MSG_LIST_CHANGED: {
      WindowLock lock(this);
      SetPath(nullptr);
      if (tree != nullptr) tree->ExpandToPath(list->path.c_str());
      break;
    }
    case MSG_TREE_SELECT:
      TreeSelected();
      break;
    case MSG_FTP_DISCONNECT:
      Disconnect();
      break;
    case MSG_UPLOAD_ENDED: {
      WindowLock lock(this);
      list->UploadEnded(message);
      break;
    }
    case MSG_FTP_STATUS: {
      const char* line = nullptr;
      if (message->FindString("status", &line) != B_OK) break;
      WindowLock lock(this);
      AddStatusLine(line);
      break;
    }
    case MSG_PROGRESS_START:
      footer->Start(100);
      break;
    case MSG_PROGRESS_STOP:
      footer->Stop();
      break;
    case MSG_PROGRESS_STEP: {
      // The list sends a step at most every 50 ms, with the rows it stands
      // for.
      int32 count = 1;
      message->FindInt32("count", &count);
      footer->Update(count);
      break;
    }
    case MSG_PROGRESS_MAX: {
      int32 maximum;
      if (message->FindInt32("maxvalue", &maximum) == B_OK) footer->SetMax(maximum);
      break;
    }
    case B_NODE_MONITOR:
      NodeMonitor(message);
      break;
    default:
      BView::MessageReceived(message);
  }
}

void DirPane::NodeMonitor(BMessage* message) {
  int32 opcode;
  if (message->FindInt32("opcode", &opcode) != B_OK) return;
  int32 device = -1;
  int64 directory = -1, node = -1, from = -1, to = -1;
  const char* name = nullptr;
  const char* fromName = nullptr;
  message->FindInt32("device", &device);
  message->FindInt64("directory", &directory);
  message->FindInt64("node", &node);
  message->FindInt64("from directory", &from);
  message->FindInt64("to directory", &to);
  message->FindString("name", &name);
  message->FindString("from name", &fromName);
  entry_ref ref(device, directory, name);
  node_ref nref(device, node);
  // Notices of a folder the list has left may still be queued: the list
  // takes only entries of the folder it lists (the entry's folder, never
  // the name looked up in the list's current folder, decides).
  int added = 0;
  switch (opcode) {
    case B_ENTRY_CREATED:
      added = list->AddEntry(&ref);
      break;
    case B_ENTRY_REMOVED:
      list->RemoveEntry(&ref, &nref);
      break;
    case B_ENTRY_MOVED: {
      entry_ref now(device, to, name);
      entry_ref old(device, from, fromName ? fromName : name);
      const bool into = list->InListedFolder(&now);
      const bool outOf = list->InListedFolder(&old);
      if (into && outOf) {
        added = list->UpdateEntry(&now, &old, &nref);
      } else if (into) {
        added = list->AddEntry(&now);
      } else if (outOf) {
        list->RemoveEntry(&old, &nref);
        list->UpdateMarkedList();
      }
      break;
    }
    case B_STAT_CHANGED:
      list->UpdateEntry(&nref);
      break;
  }
  // A new file row follows its file's size and date (as it is written).
  // The row was read before the watch began: a write that ended between
  // the two sends no notice, so the row is read again once watched.
  if (added == 2 && watch_node(&nref, B_WATCH_STAT, this) == B_OK) list->UpdateEntry(&nref);
  // The footer's counts and sizes follow the rows.
  ShowSummary();
}
