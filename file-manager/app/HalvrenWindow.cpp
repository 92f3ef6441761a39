// The main window: panes side by side, their layout and focus, the column
// widths they share, unmounted volumes, and the window's settings.
#include "HalvrenWindow.h"

#include <Application.h>
#include <ColumnListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <PathMap.h>
#include <Volume.h>

#include <algorithm>

#include "DirPane.h"
#include "DirView.h"
#include "Helpers.h"
#include "Messages.h"
#include "Settings.h"

namespace {

// The panes begin below the menu bar.
const float kMenuHeight = 20;

bool Read(const std::string& key, std::string* value) {
  return GetProfileString(kSettingsFolder, key.c_str(), value, kSettingsFile);
}

void Write(const std::string& key, const std::string& value) {
  SetProfileString(kSettingsFolder, key.c_str(), value.c_str(), kSettingsFile);
}

std::string Number(int value) { return std::to_string(value); }

}  // namespace

std::string HalvrenWindow::HomePath() { return platform::map_path("/boot/home"); }

HalvrenWindow::HalvrenWindow(BRect frame, const char* title)
    : BWindow(frame, title, B_TITLED_WINDOW, 0, B_CURRENT_WORKSPACE),
      menuBar(nullptr),
      settingsLoaded(false) {
  Lock();
  CreateMenus();
  panes.reserve(5);
  Unlock();
  watch_node(nullptr, B_WATCH_MOUNT, this);
}

HalvrenWindow::~HalvrenWindow() { stop_watching(this); }

void HalvrenWindow::CreateMenus() {
  menuBar = new BMenuBar(BRect(0, 0, Bounds().Width(), kMenuHeight - 1), "MenuBar");
  BMenu* file = new BMenu("File");
  file->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
  menuBar->AddItem(file);
  AddChild(menuBar);
}

void HalvrenWindow::AddFilePane(const char* path, int /*tree*/, int sortKey, int sortMode) {
  if ((int)panes.size() >= kMaxPanes) return;
  Lock();
  int n = (int)panes.size() + 1;
  std::string name = "pane" + Number(n);
  std::string number = n == kMaxPanes ? "0" : Number(n);
  DirPane* pane = new DirPane(Frame(), path, name.c_str(), number.c_str());
  panes.push_back(pane);
  AddChild(pane);
  pane->list->MakeFocus(true);
  BRect frame = Frame();
  FrameResized(frame.Width() + 1, frame.Height() + 1);
  FrameResized(frame.Width() + 1, frame.Height() + 1);
  pane->UseSortAndMode(sortKey, sortMode);
  Unlock();
}

void HalvrenWindow::FrameResized(float width, float height) {
  Lock();
  size_t n = panes.size();
  if (n > 0) {
    float w = width / (float)n;
    BRect r(0, 0, -1, -1);
    for (size_t i = 0; i < n; i++) {
      DirPane* pane = panes[i];
      pane->ResizeTo(w, height - kMenuHeight);
      pane->MoveTo(i == 0 ? 0 : r.right + 1, kMenuHeight);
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
    panes.erase(panes.begin());
    RemoveChild(pane);
    delete pane;
  }
  Unlock();
}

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
    panes[0]->MakeFocus(true);
  }
  Unlock();
}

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
    int count = std::min(fm::atoi(value.c_str()), kMaxPanes);
    for (int i = 0; i < count; i++) {
      std::string key = "Pane" + Number(i);
      std::string path;
      if (!Read(key, &path)) {
        AddFilePane(HomePath().c_str(), 0, 1, 0);
        continue;
      }
      if (Read(key + "_Sort", &value)) sort = fm::atoi(value.c_str());
      if (Read(key + "_Mode", &value)) mode = fm::atoi(value.c_str());
      int tree = Read(key + "_Type", &value) ? fm::atoi(value.c_str()) : 0;
      AddFilePane(path.c_str(), tree, sort, mode);
    }
  }
  for (int c = 1; c <= 4; c++) {
    if (!Read("Column" + Number(c), &value)) continue;
    int width = fm::atoi(value.c_str());
    for (DirPane* pane : panes) pane->list->SetColumnWidth(c, width);
  }
  settingsLoaded = true;
  GetPreferences();
}

void HalvrenWindow::SaveSettings() {
  BRect frame = Frame();
  Write("Left", Number((int)frame.left));
  Write("Top", Number((int)frame.top));
  Write("Width", Number((int)frame.Width()));
  Write("Height", Number((int)frame.Height()));
  Write("bCaseSensitiveSort", fm::GetbCaseSensitiveSort() ? "1" : "0");
  Write("NumPanes", Number((int)panes.size()));
  if (panes.empty()) return;
  for (size_t i = 0; i < panes.size(); i++) {
    DirView* list = panes[i]->list;
    std::string key = "Pane" + Number((int)i);
    const std::string& shown = list->path;
    bool ftp = shown.size() > 2 && shown.compare(0, 3, "ftp") == 0;
    Write(key, ftp ? list->previousPath : shown);
    Write(key + "_Sort", Number(list->GetSort()));
    Write(key + "_Mode", Number(list->GetSortMode()));
    Write(key + "_Type", "0");  // the folder tree is not shown yet
  }
  for (int c = 1; c <= 4; c++)
    Write("Column" + Number(c), Number(panes[0]->list->ColumnWidth(c)));
}

void HalvrenWindow::RemoveFocusedPane() {
  BRect bounds = Bounds();
  DirPane* focused = GetFocusedPane();
  if (focused == nullptr || panes.size() < 2) return;
  Lock();
  panes.erase(std::find(panes.begin(), panes.end(), focused));
  RemoveChild(focused);
  delete focused;
  panes.back()->list->MakeFocus(true);
  for (size_t i = 0; i < panes.size(); i++)
    panes[i]->list->ColumnAt(0)->SetLabel(Number((int)i + 1).c_str());
  FrameResized(bounds.Width(), bounds.Height());
  FrameResized(bounds.Width(), bounds.Height());
  Unlock();
}

void HalvrenWindow::DeviceUnmounted(BMessage* message) {
  int32 opcode, device = -1;
  if (message->FindInt32("opcode", &opcode) != B_OK || opcode != B_DEVICE_UNMOUNTED) return;
  message->FindInt32("device", &device);
  for (DirPane* pane : panes) {
    // No device (a path that is not local, or gone): home as well.
    int32 shown = dev_for_path(pane->list->path.c_str());
    if (shown == device || shown < 0) pane->SetPath(HomePath().c_str());
  }
}

void HalvrenWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case MSG_NEW_FOLDER:
    case MSG_RENAME: {
      DirPane* pane = GetFocusedPane();
      if (pane == nullptr) break;
      if (message->what == MSG_NEW_FOLDER)
        pane->list->DoNewFolder();
      else
        pane->list->DoRename();
      break;
    }
    case MSG_ADD_PANE:
      AddFilePane(HomePath().c_str(), 0, 1, 0);
      break;
    case MSG_REMOVE_PANE:
      RemoveFocusedPane();
      break;
    case MSG_COLUMN_WIDTH: {
      const char* index;
      const char* width;
      if (!settingsLoaded || message->FindString("ColumnIndex", &index) != B_OK ||
          message->FindString("ColumnWidth", &width) != B_OK)
        break;
      for (DirPane* pane : panes) pane->list->SetColumnWidth(fm::atoi(index), fm::atoi(width));
      break;
    }
    case B_NODE_MONITOR:
      DeviceUnmounted(message);
      break;
    default:
      if (message->what >= 1000 && message->what <= 1009) {
        size_t n = message->what - 1000;
        if (panes.size() > n) panes[n]->list->MakeFocus(true);
        break;
      }
      BWindow::MessageReceived(message);
  }
}

bool HalvrenWindow::QuitRequested() {
  SaveSettings();
  be_app->PostMessage(B_QUIT_REQUESTED);
  return true;
}
