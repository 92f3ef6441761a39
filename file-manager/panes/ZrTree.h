// The folder tree a pane may show beside its list (ZrTree): the entries of
// the file system's root and, below them, folders only, each folder read
// the first time it is opened (clicked, or on a path being followed). The
// tree follows the list (ExpandToPath opens the rows along the list's
// folder and, in the focused pane, selects its row), drives it (a change of
// selection or a click posts MSG_TREE_SELECT to its parent, from where it
// reaches the pane) and takes drops of files on folder rows, which start a
// "Copy" operation into that folder.
//
// Rows (ZrTreeListItem) are owned by the tree and destroyed with it; the
// pane owns the tree through its container. Everything runs on the main
// window's thread with the window locked. Folders that cannot be read add
// no rows and are not reported; rows are never refreshed while the tree
// exists, and a row's folder is read only while it is still the folder the
// row was made for (a link is followed only at the top), so a folder
// swapped for a link never shows what lies elsewhere.
#pragma once

#include <ColumnListView.h>
#include <Entry.h>

#include <sys/stat.h>

#include <string>

class BBitmap;

class ZrTreeListItem : public CLVListItem {
 public:
  ZrTreeListItem(BEntry* entry, rgb_color backColor, rgb_color textColor, rgb_color selTextColor,
                 rgb_color selBackColor, int level, bool superItem, bool expanded);
  ~ZrTreeListItem() override;

  void Update(BView* owner, const BFont* font) override;
  void DrawItemColumn(BView* owner, BRect frame, int32 column, bool complete) override;

  // The row is highlighted as a drop target.
  bool GetOver() const { return over; }
  void SetOver(bool value) { over = value; }

  // The folder's children have been read and added.
  bool populated = false;
  entry_ref ref;
  // The entry as it was when its row was made (not following a link): a
  // folder's children are read only while it is still that node.
  struct stat looked = {};
  // The entry's name, never cut.
  std::string name;
  BBitmap* icon = nullptr;  // owned; null when the entry has no icon
  rgb_color backColor;
  float textOffset = 0;
  rgb_color selTextColor;
  rgb_color textColor;
  rgb_color selBackColor;
  bool over = false;
};

class ZrTree : public ColumnListView {
 public:
  // `pane` is told of the selection (through the parent views) and asked
  // whether it is the focused one (DirPane::GotFocus); the container is
  // delivered through `container`.
  ZrTree(BRect frame, BView* pane, CLVContainerView** container);
  ~ZrTree() override;

  void MessageReceived(BMessage* message) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  // The tree never holds the keyboard focus: its container takes it.
  void MakeFocus(bool focused = true) override;
  void SelectionChanged() override;
  // Toggles the selected row open or closed: 1, or 0 without a selection.
  status_t Invoke(BMessage* message = nullptr) override;

  // The colours from the settings (missing keys: their defaults).
  void GetPreferences();
  // The top level: every entry of "/" (the argument is not used).
  void Populate(const char* path);
  // A folder's subfolders below its row; the row counts as populated
  // unless its folder has gone.
  void Populate(ZrTreeListItem* row);
  // The entry is a folder holding at least one folder ("/hood" always).
  bool FindChildren(BEntry* entry);
  // Opens the rows along the path and, in the focused pane, selects the
  // row of its last component (no MSG_TREE_SELECT for that).
  void ExpandToPath(const char* path);
  // The selected row's entry, or null; valid while the row exists.
  entry_ref* GetSelected();
  // Clears the selection of every row, collapsed ones too.
  void DeselectAll();

  ZrTreeListItem* RowAt(int32 fullListIndex) const;

  BView* pane;
  BPoint dropPoint;
  rgb_color textColor;
  rgb_color selTextColor;
  rgb_color backColor;
  rgb_color selBackColor;
  // The row (shown-row index) highlighted under a drag; -1 for none.
  int32 dropRow = -1;

 private:
  ZrTreeListItem* _NewRow(BEntry* entry, int level);
  void _ClearDropRow();
  void _PostSelect();
  // Highlights the folder row at a shown-row index (-1: none).
  void _SetDropRow(int32 index);
  bool _IsFolder(const ZrTreeListItem* row) const;

  // Set while the tree changes the selection itself: no MSG_TREE_SELECT.
  bool fSilent = false;
};
