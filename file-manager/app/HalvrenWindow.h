// The file manager's main window: a menu bar and one to ten panes side by
// side; adding, removing, focusing and laying out panes, keeping their
// column widths equal, moving panes off an unmounted volume, saving and
// restoring its state in the settings file, and every command of its menu
// bar, of the panes' context menus and keys and of the other windows.
//
// The window owns its panes (child views; `panes` lists them from left to
// right). Methods run on the window's thread or with the window locked;
// those that change the views lock it themselves (the lock nests).
// Commands act on the focused pane and do nothing without one.
#pragma once

#include <Window.h>

#include <string>
#include <vector>

class BMenuBar;
class DirPane;
class HalvrenWindow;

// The work of a command: runs on the window's thread with the message that
// asked for it.
using WindowCommand = void (*)(HalvrenWindow& window, BMessage* message);

// The menu bar, one row per item in order: its menu (an index into
// kMenuTitles), label ("-" for a separator line), message code, shortcut
// (0 for none; Command is implied, `shift` adds Shift) and the command the
// window runs for the code (null: the window's default handling). Menus
// appear in the order of kMenuTitles, even without items ("Add-Ons").
struct MenuEntry {
  int menu;
  const char* label;
  uint32 code;
  char key;
  bool shift;
  WindowCommand run;
};
extern const char* const kMenuTitles[];
extern const int kMenuCount;
extern const MenuEntry kMenuEntries[];
extern const int kMenuEntryCount;

class HalvrenWindow : public BWindow {
 public:
  static constexpr int kMaxPanes = 10;

  HalvrenWindow(BRect frame, const char* title);
  ~HalvrenWindow() override;

  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;
  void FrameResized(float width, float height) override;

  // A pane at the right end on `path` (nothing past ten panes); its list
  // takes the focus; with `tree` 1 it shows its folder tree.
  void AddFilePane(const char* path, int tree, int sortKey, int sortMode);
  void GetSettings();
  void SaveSettings();
  // Two panes on the home folder in place of all panes.
  void Default();
  void Clear();
  void GetPreferences();
  // The pane whose list (or any view inside it) holds the focus, or null.
  DirPane* GetFocusedPane();
  void FocusFirst();
  // Shows `path` in the focused pane, adding a pane on the home folder
  // first when none has the focus.
  void SetPath(const char* path);

  // The home folder as a native path: where new panes start.
  static std::string HomePath();

  // The small commands of the window itself.
  void DoRename();
  void DoNewFolder();
  void DoGetSpace();
  // The modal about box; returns once it is closed.
  void DoAboutBox();
  // Opens "Index.html" (0) or "keyboardzr.html" (1) from the program's
  // folder with the desktop's opener; failures are not reported.
  void Help(int which);
  // Deletes everything in the Trash without asking; what stays is named
  // in an alert.
  void EmptyTrash();
  // Hands an operation message built by a keyboard command ("Dragging"
  // "false") to the next pane's list, which has handled it on return.
  void DoDrag(BMessage* message);
  void RemoveFocusedPane();
  // The pane `step` places from the focused one, wrapping round; null
  // without a focused pane.
  DirPane* NeighbourPane(DirPane* pane, int step);
  void OpenBeside(int step);
  void OpenTracker();
  void DeviceUnmounted(BMessage* message);

  std::vector<DirPane*> panes;
  BMenuBar* menuBar;
  bool settingsLoaded;

 private:
  void CreateMenus();
};
