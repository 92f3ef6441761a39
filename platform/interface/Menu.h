// BMenu: a list of items shown in a column (menus, pop-up menus) or a row
// (menu bars), drawn as a view.
//
// Items are added and removed with the menu's window locked (or while the
// menu is in no window). The menu owns its items and deletes them with
// itself; RemoveItem hands an item back to the caller.
//
// Radio mode keeps at most one item marked: marking one (SetMarked or
// choosing it) unmarks the others. With label-from-marked the item that
// holds the menu as its submenu (a menu bar title, a menu field) shows the
// marked item's label.
//
// A menu shown for a choice (a menu bar title clicked, BPopUpMenu::Go)
// opens in a window of its own, titled with the menu's name, and waits on
// the calling thread until an enabled item is released on, Enter chooses
// the highlighted item, or Escape or a deactivation ends it with no choice.
// Tests script the choice instead (platform/testing TestKit.h): then no
// window opens. Submenus of a shown menu are offered only through scripted
// choices, which find items by label in submenus too.
#pragma once

#include <View.h>

#include <vector>

class BMenuItem;
class BMessenger;

enum menu_layout {
  B_ITEMS_IN_ROW = 0,
  B_ITEMS_IN_COLUMN,
  B_ITEMS_IN_MATRIX,
};

namespace interface_kit {
class UserWait;
}

class BMenu : public BView {
 public:
  explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
  ~BMenu() override;

  // False (and the item is not taken) for a null item or one already in a
  // menu, or an index out of range.
  bool AddItem(BMenuItem* item);
  bool AddItem(BMenuItem* item, int32 index);
  // Adds a new item holding the submenu, labelled with its name.
  bool AddItem(BMenu* submenu);
  bool AddItem(BMenu* submenu, int32 index);
  bool AddSeparatorItem();
  // The item leaves the menu and belongs to the caller.
  bool RemoveItem(BMenuItem* item);
  BMenuItem* RemoveItem(int32 index);
  bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

  BMenuItem* ItemAt(int32 index) const;
  BMenu* SubmenuAt(int32 index) const;
  int32 CountItems() const;
  int32 IndexOf(const BMenuItem* item) const;
  int32 IndexOf(const BMenu* submenu) const;
  // Searches this menu and its submenus, depth first.
  BMenuItem* FindItem(const char* label) const;
  BMenuItem* FindItem(uint32 command) const;
  BMenuItem* FindMarked() const;

  virtual void SetEnabled(bool enabled);
  bool IsEnabled() const;
  virtual void SetRadioMode(bool on);
  bool IsRadioMode() const;
  virtual void SetLabelFromMarked(bool on);
  bool IsLabelFromMarked() const;
  // Sets every item's target (not the submenus' items).
  virtual status_t SetTargetForItems(BHandler* target);
  virtual status_t SetTargetForItems(BMessenger messenger);

  BMenu* Supermenu() const;
  menu_layout Layout() const;

  virtual void GetPreferredSize(float* width, float* height);
  void ResizeToPreferred();

  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseUp(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void WindowActivated(bool active) override;

 protected:
  BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout,
        bool resizeToFit);

  // The item whose frame holds the point (view coordinates), or null.
  BMenuItem* _ItemAt(BPoint where) const;
  // Lays the items out (frames) and, for menus that fit their items,
  // resizes the view.
  void _Layout();
  // The window that items without a target deliver to (the menu bar's or
  // menu field's), through the supermenus; null for a free menu.
  virtual BWindow* _DeliveryWindow() const;
  // The view that shows this menu as its choice (a menu field).
  void _SetOwnerView(BView* view) { fOwnerView = view; }

 private:
  friend class BMenuItem;
  friend class BMenuBar;
  friend class BMenuField;
  friend class BPopUpMenu;

  // Shows the menu for a choice at the screen point (top left) and waits
  // on the calling thread; the chosen item or null. A scripted choice
  // answers at once. Every choice is logged.
  BMenuItem* _Track(BPoint screenWhere);
  void _ItemMarked(BMenuItem* item);
  void _Highlight(BMenuItem* item);
  void _Finish(BMenuItem* chosen);
  void _ItemChanged();

  std::vector<BMenuItem*> fItems;
  BMenuItem* fSuperitem = nullptr;
  BView* fOwnerView = nullptr;  // a menu field showing this menu
  menu_layout fLayout;
  bool fResizeToFit;
  bool fEnabled = true;
  bool fRadioMode = false;
  bool fLabelFromMarked = false;
  BMenuItem* fHighlighted = nullptr;
  interface_kit::UserWait* fTrack = nullptr;  // while shown for a choice
};
