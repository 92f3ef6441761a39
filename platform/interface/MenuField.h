// BMenuField: a label and a pop-up menu showing its current choice.
//
// The field shows the label left of the divider and, right of it, a box
// with the label of the field's menu item: with a label-from-marked menu
// (the usual BPopUpMenu) the marked item's label, else the menu's name. A
// click in the box shows the menu for a choice (Menu.h) and invokes the
// chosen item; items without a target of their own deliver to the field's
// window. SetMenuItem replaces that item with one of the program's own
// (an item that shows an icon, say), which then draws itself in the box.
//
// Ownership: the field owns the menu it is given. Used with its window
// locked.
#pragma once

#include <View.h>

#include <string>

class BMenu;
class BMenuItem;

class BMenuField : public BView {
 public:
  BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
             uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
  BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, bool fixedSize,
             uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
  ~BMenuField() override;

  BMenu* Menu() const;
  // The item that holds the menu; its label is what the box shows.
  BMenuItem* MenuItem() const;
  // Replaces the item the box shows with `item`, made on the field's menu
  // (BMenuItem(menu) or a kind of it): the field owns it and deletes the
  // item it replaces, but not the menu. The new item draws itself (its
  // Draw and DrawContent) in a one-item row over the box, left of the
  // arrow; a click there is the field's. False, and nothing changes, for a
  // null item or one that does not hold the field's menu.
  bool SetMenuItem(BMenuItem* item);
  void SetLabel(const char* label);
  const char* Label() const;
  void SetDivider(float divider);
  float Divider() const;
  virtual void SetEnabled(bool enabled);
  bool IsEnabled() const;

  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;

 private:
  BRect _Box() const;
  BRect _BarFrame() const;

  std::string fLabel;
  BMenu* fMenu;
  BMenuItem* fItem;
  float fDivider;
  BMenu* fBar = nullptr;  // child row showing a replaced item; null until then
  bool fEnabled = true;
};
