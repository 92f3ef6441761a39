// The file manager's main window: a menu bar and one to ten panes side by
// side; adding, removing, focusing and laying out panes, keeping their
// column widths equal, moving panes off an unmounted volume, and saving
// and restoring its state in the settings file.
//
// The window owns its panes (child views; `panes` lists them from left to
// right). Methods run on the window's thread or with the window locked;
// those that change the views lock it themselves (the lock nests).
#pragma once

#include <Window.h>

#include <string>
#include <vector>

class BMenuBar;
class DirPane;

class HalvrenWindow : public BWindow {
 public:
  static constexpr int kMaxPanes = 10;

  HalvrenWindow(BRect frame, const char* title);
  ~HalvrenWindow() override;

  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;
  void FrameResized(float width, float height) override;

  // A pane at the right end on `path` (nothing past ten panes); its list
  // takes the focus. `tree` is kept for the folder tree, which this
  // window does not show yet.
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

  std::vector<DirPane*> panes;
  BMenuBar* menuBar;
  bool settingsLoaded;

 private:
  void CreateMenus();
  void RemoveFocusedPane();
  void DeviceUnmounted(BMessage* message);
};
