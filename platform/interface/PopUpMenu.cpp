// BPopUpMenu: showing a menu at a point, synchronously or on a thread of
// its own.
#include <PopUpMenu.h>

#include <MenuItem.h>

namespace {

struct AsyncChoice {
  BPopUpMenu* menu;
  BPoint where;
};

}  // namespace

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(name, layout) {
  SetRadioMode(radioMode);
  SetLabelFromMarked(labelFromMarked);
}

BPopUpMenu::~BPopUpMenu() {
  // An asynchronous choice still running owns the menu: wait for it, unless
  // this is that choice deleting the menu.
  if (fAsyncThread >= 0 && fAsyncThread != find_thread(nullptr))
    wait_for_thread(fAsyncThread, nullptr);
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool async) {
  return Go(where, deliversMessage, openAnyway, BRect(), async);
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool, BRect, bool async) {
  if (async) {
    if (fAsyncThread >= 0) return nullptr;
    AsyncChoice* choice = new AsyncChoice{this, where};
    fAsyncThread = spawn_thread(_AsyncEntry, "pop-up menu", B_NORMAL_PRIORITY, choice);
    if (fAsyncThread < 0) {
      delete choice;
      return nullptr;
    }
    resume_thread(fAsyncThread);
    return nullptr;
  }
  BMenuItem* chosen = _Track(where);
  if (chosen != nullptr && deliversMessage) chosen->Invoke();
  return chosen;
}

int32 BPopUpMenu::_AsyncEntry(void* data) {
  AsyncChoice* choice = static_cast<AsyncChoice*>(data);
  BPopUpMenu* menu = choice->menu;
  const BPoint where = choice->where;
  delete choice;
  BMenuItem* chosen = menu->_Track(where);
  if (chosen != nullptr) chosen->Invoke();
  if (menu->fAutoDestruct)
    delete menu;
  else
    menu->fAsyncThread = -1;
  return 0;
}

void BPopUpMenu::SetAsyncAutoDestruct(bool on) { fAutoDestruct = on; }
