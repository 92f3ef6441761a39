// BPopUpMenu: a menu shown at a point for one choice.
//
// Go(where, deliversMessage, openAnyway, async) shows the menu with its top
// left at `where` (screen coordinates) and waits on the calling thread
// until the user chooses or dismisses it (see Menu.h); it returns the
// chosen item, or null. With deliversMessage the chosen item is also
// invoked (BMenuItem::Invoke: only items with a target, or in a menu field,
// deliver anything). With async, Go returns null at once and the choice is
// made on a thread of its own, the item then invoked as with
// deliversMessage; with SetAsyncAutoDestruct(true) the menu deletes itself
// after such a choice. openAnyway and the click-to-open rectangle are
// accepted and have no effect: the menu always stays open until a choice.
//
// Ownership: the caller owns the menu (and deletes it after Go) unless it
// was handed over with SetAsyncAutoDestruct for an asynchronous Go.
#pragma once

#include <Menu.h>

#include <atomic>

class BPopUpMenu : public BMenu {
 public:
  explicit BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
                      menu_layout layout = B_ITEMS_IN_COLUMN);
  ~BPopUpMenu() override;

  BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false,
                bool async = false);
  BMenuItem* Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
                bool async = false);

  void SetAsyncAutoDestruct(bool on);

 private:
  static int32 _AsyncEntry(void* data);

  bool fAutoDestruct = false;
  std::atomic<thread_id> fAsyncThread{-1};
};
