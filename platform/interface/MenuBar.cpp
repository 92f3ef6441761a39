// BMenuBar: titles in a row, their menus shown on a click, and the window's
// menu shortcuts.
#include <MenuBar.h>

#include <MenuItem.h>
#include <Window.h>

#include <ctype.h>

namespace {

// Only these four modifiers take part in a match. Other bits, such as a lock key's, are masked off
// on both sides, so they can't keep a shortcut from firing.
const uint32 kShortcutModifiers = B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY;

uint32 folded(uint32 key) { return key < 128 ? (uint32)tolower((int)key) : key; }

// Searches depth first in item order, so the first enabled match wins and a disabled one does not
// stop the search. The key must already be folded and the modifiers masked, as _FireShortcut does.
BMenuItem* find_shortcut(const BMenu* menu, uint32 key, uint32 modifiers) {
  for (int32 i = 0; i < menu->CountItems(); i++) {
    BMenuItem* item = menu->ItemAt(i);
    uint32 itemModifiers;
    const char shortcut = item->Shortcut(&itemModifiers);
    // The cast to uint8 keeps a shortcut byte above 127 from turning into a huge value by sign
    // extension.
    if (shortcut != 0 && folded((uint8)shortcut) == key &&
        (itemModifiers & kShortcutModifiers) == modifiers && item->IsEnabled())
      return item;
    if (item->Submenu() != nullptr) {
      BMenuItem* found = find_shortcut(item->Submenu(), key, modifiers);
      if (found != nullptr) return found;
    }
  }
  return nullptr;
}

}  // namespace

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
                   bool resizeToFit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout, false) {
  if (resizeToFit) {
    float width, height;
    GetPreferredSize(&width, &height);
    ResizeTo(frame.Width(), height);
  }
}

BMenuBar::~BMenuBar() {}

menu_bar_border BMenuBar::Border() const { return fBorder; }

void BMenuBar::AttachedToWindow() {
  BMenu::AttachedToWindow();
  // Only a bar that finds the role free takes it; a second bar leaves the first in place.
  if (Window()->KeyMenuBar() == nullptr) Window()->SetKeyMenuBar(this);
}

void BMenuBar::DetachedFromWindow() {
  if (Window()->KeyMenuBar() == this) Window()->SetKeyMenuBar(nullptr);
}

BWindow* BMenuBar::_DeliveryWindow() const { return Window(); }

void BMenuBar::MouseDown(BPoint where) {
  BMenuItem* item = _ItemAt(where);
  if (item == nullptr || !item->IsEnabled()) return;
  BMenu* menu = item->Submenu();
  if (menu == nullptr) {
    item->Invoke();
    return;
  }
  _Highlight(item);
  BPoint below = ConvertToScreen(item->Frame().LeftBottom());
  below.y += 1;
  // The title stays highlighted while the menu is tracked, and the highlight is cleared before the
  // chosen item is invoked.
  BMenuItem* chosen = menu->_Track(below);
  _Highlight(nullptr);
  if (chosen != nullptr) chosen->Invoke();
}

bool BMenuBar::_FireShortcut(uint32 key, uint32 modifiers) {
  BMenuItem* item = find_shortcut(this, folded(key), modifiers & kShortcutModifiers);
  if (item == nullptr) return false;
  item->Invoke();
  return true;
}
