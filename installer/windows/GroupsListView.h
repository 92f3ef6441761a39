// The install window's list of install groups, menu items with an icon,
// and a menu bar with a maximum width.
//
// IGroupsListView shows the group list's rows (groups and separators; a
// separator cannot be selected) and tells its target of every selection
// with "ISel": "name", "description", "helptext" (pointer, only for one
// selected group), "groups" (the bits of every group row from the first to
// the last selected one).
#pragma once

#include "SimpleListView.h"

#include <MenuBar.h>
#include <MenuItem.h>

#include <vector>

class BBitmap;
class BHandler;
class GroupList;

class IGroupsListView : public SimpleListView {
 public:
  // The group list and the target are the caller's.
  IGroupsListView(BRect frame, GroupList* groups, BHandler* target);
  ~IGroupsListView() override;

  void AttachedToWindow() override;
  void DrawItem(BRect update, int32 index, BRect* itemFrame) override;
  void SelectionSet() override;
  bool IsItemDisabled(int32 index) override;
  void Invoke(int32 index) override;

  // The master group index of a row (-1 for a separator).
  int32 GroupIndexAt(int32 row) const;

 private:
  struct Row : ListItem {
    explicit Row(int32 group) : group(group) {}
    int32 group;
  };

  GroupList* fGroups;
  BHandler* fTarget;
  std::vector<ListItem*> fRows;
};

class IconMenuItem : public BMenuItem {
 public:
  IconMenuItem(const char* label, BBitmap* icon, BMessage* message, bool ownsIcon);
  // Stands in a menu field's bar: never owns its icon.
  IconMenuItem(BBitmap* icon, BMenu* submenu);
  ~IconMenuItem() override;

  BBitmap* GetIcon() const { return fIcon; }
  // Ignored when the item owns its icon.
  void SetIcon(BBitmap* icon);
  // Posts a copy of the item's message with its "index" to its target.
  void MyInvoke();

  void DrawContent() override;
  void GetContentSize(float* width, float* height) override;
  void Highlight(bool on) override;

 private:
  void _DrawIcon();

  BBitmap* fIcon;
  bool fOwnsIcon;
  bool fSubmenuLook;
};

class IMenuBar : public BMenuBar {
 public:
  IMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
           bool resizeToFit);

  void SetMaxWidth(float width) { fMaxWidth = width; }
  void FrameResized(float width, float height) override;

 private:
  float fMaxWidth;
};
