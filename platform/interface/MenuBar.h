// BMenuBar: the row of menu titles at the top of a window.
//
// Each title is an item holding a submenu; a click on a title shows that
// menu for a choice (see Menu.h) and invokes the chosen item. The first
// menu bar added to a window becomes its key menu bar: Command + key
// shortcuts of its items (in any submenu, enabled ones only) fire through
// the window's key handling, after the shortcuts the program added with
// BWindow::AddShortcut and before the built-in Command+Q and Command+W.
// Items without a target deliver to the window. The bar owns its menus
// (through their items); it is used with its window locked, and a click
// waits in the window's thread until the menu's choice is made.
#pragma once

#include <Menu.h>

enum menu_bar_border {
  B_BORDER_FRAME,
  B_BORDER_CONTENTS,
  B_BORDER_EACH_ITEM,
};

class BMenuBar : public BMenu {
 public:
  // The bar keeps the frame's width and takes the height its titles need.
  BMenuBar(BRect frame, const char* name, uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
           menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
  ~BMenuBar() override;

  menu_bar_border Border() const;

  void AttachedToWindow() override;
  void DetachedFromWindow() override;
  void MouseDown(BPoint where) override;

  // Platform extension for the window's key handling: invokes the enabled
  // item whose shortcut is the key (its first byte) with these modifiers;
  // false when there is none.
  bool _FireShortcut(uint32 key, uint32 modifiers);

 protected:
  BWindow* _DeliveryWindow() const override;

 private:
  menu_bar_border fBorder = B_BORDER_FRAME;
};
