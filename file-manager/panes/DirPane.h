// A pane of the main window: the path header, the folder list in its scroll
// container and the footer, stacked, and on request a folder tree in the
// left third beside the list; it lays them out, shows the list's folder
// and summary, drives the footer's progress bar, hands the node monitor's
// notices of the listed folder to the list, keeps the tree on the list's
// folder and sends the list to the folder chosen in the tree. In FTP mode
// a "Disconnect" button joins the header row and a status view at the
// bottom shows the FTP client's log lines.
//
// The pane owns its header, footer and list container (which owns the
// list), the tree's container (which owns the tree) and the FTP button
// and status scroll view (which owns the status view), also while they
// are taken out after a session. It lives on the main window's thread;
// ResizeTo, GoToDir, DoTree, UnDoTree, DoFtp, Disconnect, DoZip and
// GetPreferences lock the window themselves.
#pragma once

#include <View.h>

#include "Messages.h"

class BButton;
class BScrollView;
class BTextView;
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

  // Moves the list to `path` when given (an FTP pane's list asks the user
  // first and has the pane disconnect, or stays), then shows the list's
  // folder (or query) in the header and its summary in the footer.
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
  // Turns the pane into an FTP pane for session file `sessionFile`
  // ("<name>.ftp"): drops the tree, adds the button and the status view,
  // then the list connects and lists (blocking up to the client's
  // time-out). True when the remote folder is listed; on failure the list
  // has alerted, the pane shows the plain layout again without the button.
  bool DoFtp(const char* sessionFile);
  // Ends FTP mode: the button and the status view go, the list returns to
  // its local folder. Nothing outside FTP mode.
  void Disconnect();
  // The list's archive mode for the archive at `archive`.
  void DoZip(const char* archive);

  bool ShowsHeader() const { return showHeader; }
  // Show or hide the header or footer strip and lay the pane out again at
  // its size (the list takes a hidden strip's room).
  void SetHeaderVisible(bool show);
  void SetFooterVisible(bool show);
  // Asks the application to quit (posts B_QUIT_REQUESTED to it); true.
  bool QuitRequested();
  rgb_color FocusColor() const { return focusColor; }

  DirView* list;
  ZrHeader* header;
  ZorbFtr* footer;
  CLVContainerView* listContainer;
  CLVContainerView* treeContainer = nullptr;
  // The FTP button and status area: null until the first DoFtp; children
  // of the pane only while it is in FTP mode.
  BButton* disconnectButton = nullptr;
  BScrollView* statusScroll = nullptr;
  BTextView* statusView = nullptr;
  // The folder tree while it is shown, else null.
  ZrTree* tree = nullptr;

 private:
  void NodeMonitor(BMessage* message);
  // The list's summary into the footer, drawn at once when shown.
  void ShowSummary();
  void TreeSelected();
  // Takes the tree out and destroys it (no new layout).
  void DropTree();
  // Takes the FTP button and status area out and destroys them.
  void DropFtpViews();
  // The button and the status area are children: the FTP layout.
  bool ShowsFtpViews() const;
  // Takes the FTP button and status area out of the pane, keeping them.
  void HideFtpViews();
  // Appends one log line to the status view and shows the end.
  void AddStatusLine(const char* line);

  bool showHeader = true;
  bool showFooter = true;
  rgb_color focusColor = {200, 200, 200, 200};
};
