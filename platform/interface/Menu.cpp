// BMenu: items, marks, layout, drawing, and showing a menu for a choice.
#include <Menu.h>

#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "MenuLook.h"
#include "Scripts.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace interface_kit {

// Ascent and descent are rounded up separately, so 9.2 and 2.3 give 10 + 3 = 13 where rounding the
// sum would give 12. Leading is not counted.
float menu_line_height() {
  font_height height;
  be_plain_font->GetHeight(&height);
  return ceilf(height.ascent) + ceilf(height.descent);
}

// The text starts with "Alt+" whatever the modifiers are, and the others follow in a fixed order,
// so 's' with B_SHIFT_KEY gives "Alt+Shift+S". The arrow codes are not printable and get a word
// instead. GetPreferredSize measures this string to size the shortcut column.
std::string shortcut_text(char shortcut, uint32 modifiers) {
  std::string text = "Alt+";
  if (modifiers & B_CONTROL_KEY) text += "Ctrl+";
  if (modifiers & B_OPTION_KEY) text += "Opt+";
  if (modifiers & B_SHIFT_KEY) text += "Shift+";
  switch ((uint8)shortcut) {
    case B_UP_ARROW:
      return text + "Up";
    case B_DOWN_ARROW:
      return text + "Down";
    case B_LEFT_ARROW:
      return text + "Left";
    case B_RIGHT_ARROW:
      return text + "Right";
    default:
      break;
  }
  // The cast to uint8 matters: toupper is undefined for negative values, which a plain char above
  // 127 can be.
  text += (char)toupper((uint8)shortcut);
  return text;
}

}  // namespace interface_kit

namespace {

// The window a menu shows in while it waits for a choice.
class MenuWindow : public BWindow {
 public:
  MenuWindow(BRect frame, const char* title)
      : BWindow(frame, title, B_BORDERED_WINDOW,
                B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_RESIZABLE |
                    B_NOT_MINIMIZABLE) {}
};

bool is_separator(const BMenuItem* item) {
  return dynamic_cast<const BSeparatorItem*>(item) != nullptr;
}

}  // namespace

// Starts from an empty frame with resizeToFit on, so _ItemChanged sizes the view from its items
// even before it is in a window.
BMenu::BMenu(const char* name, menu_layout layout)
    : BMenu(BRect(0, 0, 0, 0), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE,
            layout, true) {}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout,
             bool resizeToFit)
    : BView(frame, name, resizingMode, flags), fLayout(layout), fResizeToFit(resizeToFit) {
  SetViewColor(interface_kit::kMenuPanelColor);
}

// The items are moved out of fItems and lose their fSuper before they are deleted, so nothing that
// runs during a deletion can find a half-destroyed list through its item. The superitem's link is
// cleared only if it still points here.
BMenu::~BMenu() {
  std::vector<BMenuItem*> items;
  items.swap(fItems);
  for (BMenuItem* item : items) {
    item->fSuper = nullptr;
    delete item;
  }
  if (fSuperitem != nullptr && fSuperitem->fSubmenu == this) fSuperitem->fSubmenu = nullptr;
}

bool BMenu::AddItem(BMenuItem* item) { return AddItem(item, CountItems()); }

// All checks come before the first change, so a refused item stays untouched with the caller. A
// set fSuper marks an item as owned, which keeps it out of a second menu. An index equal to
// CountItems() appends.
bool BMenu::AddItem(BMenuItem* item, int32 index) {
  if (item == nullptr || item->fSuper != nullptr || index < 0 || index > CountItems()) return false;
  fItems.insert(fItems.begin() + index, item);
  item->fSuper = this;
  // An item that arrives marked is treated as if it had just been marked: in radio mode it takes
  // the mark from the items already here.
  if (item->fMarked) _ItemMarked(item);
  _ItemChanged();
  return true;
}

bool BMenu::AddItem(BMenu* submenu) { return AddItem(submenu, CountItems()); }

bool BMenu::AddItem(BMenu* submenu, int32 index) {
  if (submenu == nullptr || submenu->fSuperitem != nullptr || index < 0 || index > CountItems())
    return false;
  BMenuItem* item = new BMenuItem(submenu);
  if (!AddItem(item, index)) {
    // Both links are cut before the item is deleted, so the submenu stays with the caller and can
    // be added again.
    item->fSubmenu = nullptr;
    submenu->fSuperitem = nullptr;
    delete item;
    return false;
  }
  return true;
}

bool BMenu::AddSeparatorItem() { return AddItem(new BSeparatorItem()); }

// Dropping fHighlighted here keeps _Highlight and KeyDown from reaching an item that the caller
// may delete next. The item's mark is left as it is.
bool BMenu::RemoveItem(BMenuItem* item) {
  auto at = std::find(fItems.begin(), fItems.end(), item);
  if (item == nullptr || at == fItems.end()) return false;
  fItems.erase(at);
  item->fSuper = nullptr;
  item->fSelected = false;
  if (fHighlighted == item) fHighlighted = nullptr;
  _ItemChanged();
  return true;
}

BMenuItem* BMenu::RemoveItem(int32 index) {
  BMenuItem* item = ItemAt(index);
  if (item != nullptr) RemoveItem(item);
  return item;
}

// The whole range is checked first, so a bad range removes nothing. Later items move down after
// each removal, so the same index is used every time: RemoveItems(2, 3) takes the items that were
// at 2, 3 and 4. Without deleteItems the caller needs its own pointers to them, as none are
// returned.
bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems) {
  if (index < 0 || count < 0 || index + count > CountItems()) return false;
  for (int32 i = 0; i < count; i++) {
    BMenuItem* item = RemoveItem(index);
    if (deleteItems) delete item;
  }
  return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const {
  if (index < 0 || index >= CountItems()) return nullptr;
  return fItems[index];
}

BMenu* BMenu::SubmenuAt(int32 index) const {
  BMenuItem* item = ItemAt(index);
  return item != nullptr ? item->Submenu() : nullptr;
}

int32 BMenu::CountItems() const { return (int32)fItems.size(); }

int32 BMenu::IndexOf(const BMenuItem* item) const {
  auto at = std::find(fItems.begin(), fItems.end(), item);
  return at == fItems.end() ? -1 : (int32)(at - fItems.begin());
}

int32 BMenu::IndexOf(const BMenu* submenu) const {
  for (int32 i = 0; i < CountItems(); i++)
    if (submenu != nullptr && fItems[i]->Submenu() == submenu) return i;
  return -1;
}

// An item is compared before its submenu is entered, and the first match wins, so of two equal
// labels the earlier one in this order is found.
BMenuItem* BMenu::FindItem(const char* label) const {
  if (label == nullptr) return nullptr;
  for (BMenuItem* item : fItems) {
    if (!is_separator(item) && strcmp(item->Label(), label) == 0) return item;
    if (item->Submenu() != nullptr) {
      BMenuItem* found = item->Submenu()->FindItem(label);
      if (found != nullptr) return found;
    }
  }
  return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const {
  for (BMenuItem* item : fItems) {
    if (item->Message() != nullptr && item->Message()->what == command) return item;
    if (item->Submenu() != nullptr) {
      BMenuItem* found = item->Submenu()->FindItem(command);
      if (found != nullptr) return found;
    }
  }
  return nullptr;
}

BMenuItem* BMenu::FindMarked() const {
  for (BMenuItem* item : fItems)
    if (item->IsMarked()) return item;
  return nullptr;
}

// Changes this menu's own flag only. IsEnabled combines it with the supermenus' flags, so a menu
// enabled here still reads as disabled under a disabled one.
void BMenu::SetEnabled(bool enabled) {
  fEnabled = enabled;
  Invalidate();
  if (fSuperitem != nullptr && fSuperitem->fSuper != nullptr)
    fSuperitem->fSuper->Invalidate(fSuperitem->Frame());
}

bool BMenu::IsEnabled() const {
  if (!fEnabled) return false;
  const BMenu* super = Supermenu();
  return super == nullptr || super->IsEnabled();
}

void BMenu::SetRadioMode(bool on) {
  // Set before _ItemMarked is called, which clears other marks only while this flag is on. With
  // items 1 and 3 marked, item 1 keeps its mark.
  fRadioMode = on;
  if (!on) return;
  // Keeps the first marked item only.
  BMenuItem* marked = FindMarked();
  if (marked != nullptr) _ItemMarked(marked);
}

bool BMenu::IsRadioMode() const { return fRadioMode; }

void BMenu::SetLabelFromMarked(bool on) {
  fLabelFromMarked = on;
  BMenuItem* marked = FindMarked();
  if (on && marked != nullptr) _ItemMarked(marked);
}

bool BMenu::IsLabelFromMarked() const { return fLabelFromMarked; }

// Stops at the first failure; the items before it keep the new target.
status_t BMenu::SetTargetForItems(BHandler* target) {
  for (BMenuItem* item : fItems) {
    status_t status = item->SetTarget(target);
    if (status != B_OK) return status;
  }
  return B_OK;
}

status_t BMenu::SetTargetForItems(BMessenger messenger) {
  for (BMenuItem* item : fItems) item->SetTarget(messenger);
  return B_OK;
}

BMenu* BMenu::Supermenu() const { return fSuperitem != nullptr ? fSuperitem->fSuper : nullptr; }

menu_layout BMenu::Layout() const { return fLayout; }

// The nearest owner view on the way up decides. A chain that ends without one gives null.
BWindow* BMenu::_DeliveryWindow() const {
  if (fOwnerView != nullptr) return fOwnerView->Window();
  const BMenu* super = Supermenu();
  return super != nullptr ? super->_DeliveryWindow() : nullptr;
}

// Expects the item to be marked already and changes only what follows from that: the other marks,
// the superitem's label and the owner view. The other marks are cleared directly in fMarked.
void BMenu::_ItemMarked(BMenuItem* item) {
  if (fRadioMode) {
    for (BMenuItem* other : fItems) {
      if (other == item || !other->fMarked) continue;
      other->fMarked = false;
      Invalidate(other->Frame());
    }
  }
  if (fLabelFromMarked && fSuperitem != nullptr) fSuperitem->SetLabel(item->Label());
  if (fOwnerView != nullptr) fOwnerView->Invalidate();
}

void BMenu::_ItemChanged() {
  // A menu of fixed size that is in no window skips the layout here; AttachedToWindow does it
  // later.
  if (fResizeToFit || Window() != nullptr) _Layout();
  Invalidate();
  if (fOwnerView != nullptr) fOwnerView->Invalidate();
}

// ---- layout and drawing ----

void BMenu::GetPreferredSize(float* width, float* height) {
  float w = 0, h = 0;
  if (fLayout == B_ITEMS_IN_ROW) {
    for (BMenuItem* item : fItems) {
      float itemWidth, itemHeight;
      item->GetContentSize(&itemWidth, &itemHeight);
      w += ceilf(itemWidth) + 2 * interface_kit::kMenuRowPadding;
      h = std::max(h, ceilf(itemHeight) + 2 * interface_kit::kMenuItemPadding);
    }
    if (h == 0) h = interface_kit::menu_line_height() + 2 * interface_kit::kMenuItemPadding;
  } else {
    // The widest label, the widest shortcut and the submenu arrow are tracked apart because they
    // may come from different items. Labels of 80 and 60 with a shortcut only on the shorter one
    // still need 80 plus the gap and the shortcut.
    float labels = 0, shortcuts = 0, arrows = 0;
    for (BMenuItem* item : fItems) {
      float itemWidth, itemHeight;
      item->GetContentSize(&itemWidth, &itemHeight);
      labels = std::max(labels, ceilf(itemWidth));
      h += ceilf(itemHeight) + (is_separator(item) ? 0 : 2 * interface_kit::kMenuItemPadding);
      if (item->fShortcut != 0) {
        const std::string text = interface_kit::shortcut_text(item->fShortcut, item->fModifiers);
        shortcuts = std::max(shortcuts, ceilf(be_plain_font->StringWidth(text.c_str())));
      }
      if (item->Submenu() != nullptr) arrows = 14;
    }
    w = 2 + interface_kit::kMenuMarkColumn + labels +
        (shortcuts > 0 ? interface_kit::kMenuShortcutGap + shortcuts : 0) + arrows + 10;
    // One pixel above and one below the items, matching _Layout, which starts at y = 1.
    h += 2;
  }
  // Extents: a rectangle includes its right and bottom edges.
  if (width != nullptr) *width = std::max(w, 1.0f) - 1;
  if (height != nullptr) *height = std::max(h, 1.0f) - 1;
}

void BMenu::ResizeToPreferred() {
  float width, height;
  GetPreferredSize(&width, &height);
  ResizeTo(width, height);
}

void BMenu::_Layout() {
  // Must come first: the item frames below are cut from Bounds().
  if (fResizeToFit) ResizeToPreferred();
  const BRect bounds = Bounds();
  if (fLayout == B_ITEMS_IN_ROW) {
    float x = 0;
    for (BMenuItem* item : fItems) {
      float width, height;
      item->GetContentSize(&width, &height);
      const float extent = ceilf(width) + 2 * interface_kit::kMenuRowPadding;
      // An extent of 60 at x = 0 covers 0 to 59 and the next item starts at 60, so neighbours
      // share no pixels.
      item->fFrame = BRect(x, 0, x + extent - 1, bounds.bottom);
      x += extent;
    }
    return;
  }
  // Items keep one pixel away from the edges, where Draw strokes the border.
  float y = 1;
  for (BMenuItem* item : fItems) {
    float width, height;
    item->GetContentSize(&width, &height);
    const float extent =
        ceilf(height) + (is_separator(item) ? 0 : 2 * interface_kit::kMenuItemPadding);
    item->fFrame = BRect(1, y, bounds.right - 1, y + extent - 1);
    y += extent;
  }
}

void BMenu::AttachedToWindow() { _Layout(); }

// The order matters: the panel colour covers the update area, the items go over it, and the border
// comes last. A row gets only a bottom line.
void BMenu::Draw(BRect updateRect) {
  SetHighColor(interface_kit::kMenuPanelColor);
  FillRect(updateRect);
  for (BMenuItem* item : fItems)
    if (item->Frame().Intersects(updateRect)) item->Draw();
  const BRect bounds = Bounds();
  if (fLayout == B_ITEMS_IN_ROW) {
    SetHighColor(interface_kit::kMenuShadowColor);
    StrokeLine(bounds.LeftBottom(), bounds.RightBottom());
  } else {
    SetHighColor(interface_kit::kMenuShadowColor);
    StrokeRect(bounds);
  }
}

BMenuItem* BMenu::_ItemAt(BPoint where) const {
  for (BMenuItem* item : fItems)
    if (item->Frame().Contains(where)) return item;
  return nullptr;
}

// ---- showing for a choice ----

void BMenu::_Highlight(BMenuItem* item) {
  // Mouse moves within one item end here, so its highlight is not set again on each of them.
  if (item == fHighlighted) return;
  if (fHighlighted != nullptr) fHighlighted->Highlight(false);
  fHighlighted = item;
  if (item != nullptr) item->Highlight(true);
}

// Answers the wait in _Track with an index; -1 makes ItemAt there return null, meaning no choice.
// Outside a wait this does nothing, so WindowActivated can call it unconditionally.
void BMenu::_Finish(BMenuItem* chosen) {
  if (fTrack != nullptr) fTrack->Answer(chosen != nullptr ? IndexOf(chosen) : -1);
}

// Pressing only highlights; the choice falls in MouseUp. A release anywhere but on an enabled item
// leaves the menu open.
void BMenu::MouseDown(BPoint where) {
  if (fTrack == nullptr) return;
  BMenuItem* item = _ItemAt(where);
  _Highlight(item != nullptr && item->IsEnabled() ? item : nullptr);
}

void BMenu::MouseUp(BPoint where) {
  if (fTrack == nullptr) return;
  BMenuItem* item = _ItemAt(where);
  if (item != nullptr && item->IsEnabled() && !is_separator(item)) _Finish(item);
}

void BMenu::MouseMoved(BPoint where, uint32, const BMessage*) {
  if (fTrack == nullptr) return;
  BMenuItem* item = _ItemAt(where);
  _Highlight(item != nullptr && item->IsEnabled() && !is_separator(item) ? item : nullptr);
}

void BMenu::KeyDown(const char* bytes, int32 numBytes) {
  if (fTrack == nullptr || numBytes < 1) return;
  switch ((uint8)bytes[0]) {
    case B_ESCAPE:
      _Finish(nullptr);
      break;
    case B_ENTER:
      if (fHighlighted != nullptr) _Finish(fHighlighted);
      break;
    case B_UP_ARROW:
    case B_DOWN_ARROW: {
      const int32 step = (uint8)bytes[0] == B_UP_ARROW ? -1 : 1;
      const int32 count = CountItems();
      // With nothing highlighted the start lies just outside the list, so Down reaches the first
      // item and Up the last.
      int32 index = fHighlighted != nullptr ? IndexOf(fHighlighted) : (step > 0 ? -1 : count);
      // At most one full round, so the loop ends even if no item can be chosen, and the highlight
      // then stays. An empty menu never reaches the modulo.
      for (int32 tries = 0; tries < count; tries++) {
        // Adding count keeps the value from going negative: with 4 items, Up from 0 gives (0 - 1 +
        // 4) % 4 = 3.
        index = (index + step + count) % count;
        BMenuItem* item = fItems[index];
        if (item->IsEnabled() && !is_separator(item)) {
          _Highlight(item);
          break;
        }
      }
      break;
    }
    default:
      break;
  }
}

void BMenu::WindowActivated(bool active) {
  if (!active) _Finish(nullptr);
}

// The choice comes from a script if one is queued, otherwise from a window opened here, and a menu
// already in a window gets neither. All three ways end in the same record, also when nothing was
// chosen.
BMenuItem* BMenu::_Track(BPoint screenWhere) {
  interface_kit::ChoiceRecord record;
  record.title = Name() != nullptr ? Name() : "";
  for (BMenuItem* item : fItems) record.labels.push_back(is_separator(item) ? "-" : item->Label());

  BMenuItem* chosen = nullptr;
  std::string label;
  bool none = false;
  if (interface_kit::PopMenuChoice(&label, &none)) {
    record.scripted = true;
    if (!none) {
      chosen = FindItem(label.c_str());
      // An item that opens a submenu is not a choice itself, so naming it in a script counts as
      // not offered.
      if (chosen == nullptr || !chosen->IsEnabled() || chosen->Submenu() != nullptr) {
        fprintf(stderr, "menu \"%s\": the scripted choice \"%s\" is not offered\n",
                record.title.c_str(), label.c_str());
        chosen = nullptr;
      }
    }
  } else if (Window() == nullptr) {
    interface_kit::UserWait wait;
    // Points at a local, so it must be null again before this block ends. It is set before the
    // window shows because the input hooks ignore events without it.
    fTrack = &wait;
    fHighlighted = nullptr;
    _Layout();
    float width, height;
    GetPreferredSize(&width, &height);
    // A view already wider than its items need keeps its width: with 149 against a preferred 99,
    // the window opens at 149.
    if (Bounds().Width() > width) width = Bounds().Width();
    MenuWindow* window = new MenuWindow(
        BRect(screenWhere.x, screenWhere.y, screenWhere.x + width, screenWhere.y + height),
        record.title.c_str());
    MoveTo(0, 0);
    window->AddChild(this);
    MakeFocus(true);
    window->Show();
    // Blocks until _Finish answers from one of the input hooks.
    chosen = ItemAt(wait.Wait());
    // Gone before the wait ends: nothing answers into it any more.
    if (window->Lock()) {
      // Removing the view before Quit keeps the window from deleting this menu along with its
      // other children.
      window->RemoveChild(this);
      window->Quit();
    }
    _Highlight(nullptr);
    fTrack = nullptr;
  } else {
    fprintf(stderr, "menu \"%s\": a menu in a window cannot be shown for a choice\n",
            record.title.c_str());
  }
  if (chosen != nullptr) {
    // A scripted choice may sit in a submenu, so the radio mode of the item's own menu counts, not
    // this one's.
    BMenu* menu = chosen->Menu();
    if (menu != nullptr && menu->IsRadioMode()) chosen->SetMarked(true);
    record.choice = chosen->Label();
    // Gives -1 for an item found in a submenu, as IndexOf looks only at this menu's items; the
    // label still identifies it.
    record.chosen = IndexOf(chosen);
  }
  interface_kit::RecordMenu(record);
  return chosen;
}
