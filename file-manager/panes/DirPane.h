// A pane of the main window: the path header, the folder list in its scroll
// container and the footer, stacked, and on request a folder tree in the
// left third beside the list; it lays them out, shows the list's folder
// and summary, drives the footer's progress bar, hands the node monitor's
// notices of the listed folder to the list, keeps the tree on the list's
// folder and sends the list to the folder chosen in the tree.
//
// The pane owns its header, footer and list container (which owns the
// list) and the tree's container (which owns the tree). It lives on the
// main window's thread; ResizeTo, GoToDir, DoTree, UnDoTree and
// GetPreferences lock the window themselves.
#pragma once

#include <View.h>

#include "Messages.h"

class CLVContainerView;
class DirView;
class ZorbFtr;
class ZrHeader;
class ZrTree;

class DirPane : public BView {
 public:
  // `path` is the first folder (null: "/"); `name` the view's name;
  // `number` the title of the list's first column.
  DirPane(BRect frame, const char* path, const char* name, const char* number);
  ~DirPane() override;

  void MessageReceived(BMessage* message) override;
  // Marks the pane as the focused one (the header's colour) and nothing
  // else: the list, never the pane, takes the keyboard focus.
  void MakeFocus(bool focused = true) override;
  bool GotFocus() const;

  // Moves the list to `path` when given, then shows the list's folder (or
  // query) in the header and its summary in the footer.
  void SetPath(const char* path);
  void GoToDir(const char* path);
  // Lays the pane out for a new size (the window calls it on every
  // resize); hides the view's own ResizeTo on purpose.
  void ResizeTo(float width, float height);
  // Reads the pane's settings; with `initial` false the list's too, and the
  // list is listed again.
  void GetPreferences(bool initial);
  // The sort key column (1 to 4; others give 1) and its mode (0 ascending,
  // 1 descending; others give 0), then a sort.
  void UseSortAndMode(int column, int sortMode);
  // Shows the folder tree, read from "/" and opened along the list's
  // folder; nothing when one is shown or the list is not on a local folder.
  void DoTree();
  // Removes the tree, if any.
  void UnDoTree();

  bool ShowsHeader() const { return showHeader; }
  bool ShowsFooter() const { return showFooter; }
  rgb_color FocusColor() const { return focusColor; }

  DirView* list;
  ZrHeader* header;
  ZorbFtr* footer;
  CLVContainerView* listContainer;
  CLVContainerView* treeContainer = nullptr;
  // The folder tree while it is shown, else null.
  ZrTree* tree = nullptr;

 private:
  void NodeMonitor(BMessage* message);
  void TreeSelected();
  // Takes the tree out and destroys it (no new layout).
  void DropTree();

  bool showHeader = true;
  bool showFooter = true;
  rgb_color focusColor = {200, 200, 200, 200};
};
