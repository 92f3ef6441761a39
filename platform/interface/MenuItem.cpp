// BMenuItem and BSeparatorItem: labels, marks, shortcuts, targets, invoking
// and drawing.
#include <MenuItem.h>

#include <Handler.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Menu.h>
#include <Message.h>
#include <Window.h>

#include "MenuLook.h"

#include <math.h>

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, nullptr), fLabel(label != nullptr ? label : "") {
  SetShortcut(shortcut, modifiers);
}

// The submenu's name becomes the label, or an empty string when there is no submenu or no name.
BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : BInvoker(message, nullptr),
      fLabel(submenu != nullptr && submenu->Name() != nullptr ? submenu->Name() : ""),
      fSubmenu(submenu) {
  if (fSubmenu != nullptr) fSubmenu->fSuperitem = this;
}

// The item leaves its menu first, so the menu holds no pointer to a deleted item. The submenu goes
// with the item unless its pointer was cleared beforehand, as BMenuField::SetMenuItem does.
BMenuItem::~BMenuItem() {
  if (fSuper != nullptr) fSuper->RemoveItem(this);
  delete fSubmenu;
}

void BMenuItem::SetLabel(const char* label) {
  fLabel = label != nullptr ? label : "";
  // A new label can change the size the item needs, so the menu is told of a change instead of
  // just repainting the old frame.
  if (fSuper != nullptr) fSuper->_ItemChanged();
}

const char* BMenuItem::Label() const { return fLabel.c_str(); }

void BMenuItem::SetEnabled(bool enabled) {
  fEnabled = enabled;
  if (fSuper != nullptr) fSuper->Invalidate(fFrame);
}

// Walks up through the menus the item is in, so disabling one menu disables the items of its
// submenus too without touching their own flags.
bool BMenuItem::IsEnabled() const {
  if (!fEnabled) return false;
  for (const BMenu* menu = fSuper; menu != nullptr; menu = menu->Supermenu())
    if (!menu->fEnabled) return false;
  return true;
}

// The flag is set before the menu hears of it. The menu is told only of marking; clearing a mark
// needs just a repaint.
void BMenuItem::SetMarked(bool marked) {
  fMarked = marked;
  if (fSuper == nullptr) return;
  if (marked) fSuper->_ItemMarked(this);
  fSuper->Invalidate(fFrame);
}

bool BMenuItem::IsMarked() const { return fMarked; }

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers) {
  fShortcut = shortcut;
  fModifiers = shortcut != 0 ? (modifiers | B_COMMAND_KEY) : 0;
  if (fSuper != nullptr) fSuper->_ItemChanged();
}

char BMenuItem::Shortcut(uint32* modifiers) const {
  if (modifiers != nullptr) *modifiers = fModifiers;
  return fShortcut;
}

BMenu* BMenuItem::Submenu() const { return fSubmenu; }

BMenu* BMenuItem::Menu() const { return fSuper; }

BRect BMenuItem::Frame() const { return fFrame; }

status_t BMenuItem::SetTarget(const BHandler* handler, const BLooper* looper) {
  const status_t status = BInvoker::SetTarget(handler, looper);
  // Setting a null handler and looper, or a call that fails, puts the item back to delivering to
  // the window.
  fHasTarget = status == B_OK && (handler != nullptr || looper != nullptr);
  return status;
}

status_t BMenuItem::SetTarget(BMessenger messenger) {
  // A messenger counts as a set target even when it is not valid; Invoke then returns B_BAD_VALUE
  // and does not turn to the window.
  fHasTarget = true;
  return BInvoker::SetTarget(messenger);
}

BHandler* BMenuItem::Target(BLooper** looper) const {
  if (fHasTarget) return BInvoker::Target(looper);
  BWindow* window = _DeliveryWindow();
  // A window is both the handler and its looper, so the same pointer answers for both.
  if (looper != nullptr) *looper = window;
  return window;
}

BMessenger BMenuItem::Messenger() const {
  if (fHasTarget) return BInvoker::Messenger();
  BWindow* window = _DeliveryWindow();
  return window != nullptr ? BMessenger(window) : BMessenger();
}

BWindow* BMenuItem::_DeliveryWindow() const {
  return fSuper != nullptr ? fSuper->_DeliveryWindow() : nullptr;
}

status_t BMenuItem::Invoke(BMessage* message) {
  if (message == nullptr) message = Message();
  if (message == nullptr) return B_BAD_VALUE;
  BMessenger target = Messenger();
  if (!target.IsValid()) return B_BAD_VALUE;
  // The extra fields go into a copy, so the item's own message stays as it was and repeated
  // invoking does not pile up fields. An item in no menu sends the index -1.
  BMessage copy(*message);
  copy.AddInt64("when", system_time());
  copy.AddPointer("source", this);
  copy.AddInt32("index", fSuper != nullptr ? fSuper->IndexOf(this) : -1);
  return target.SendMessage(&copy);
}

void BMenuItem::GetContentSize(float* width, float* height) {
  const BFont* font = be_plain_font;
  if (width != nullptr) *width = font->StringWidth(fLabel.c_str());
  if (height != nullptr) *height = interface_kit::menu_line_height();
}

bool BMenuItem::IsSelected() const { return fSelected; }

// An item whose frame starts at (0, 0) has its content at (16, 3) in a column, which leaves room
// for the mark, and at (8, 3) in a row.
BPoint BMenuItem::ContentLocation() const {
  const float left = fSuper != nullptr && fSuper->Layout() == B_ITEMS_IN_ROW
                         ? interface_kit::kMenuRowPadding
                         : interface_kit::kMenuMarkColumn;
  return BPoint(fFrame.left + left, fFrame.top + interface_kit::kMenuItemPadding);
}

void BMenuItem::DrawContent() {
  BMenu* menu = fSuper;
  font_height height;
  be_plain_font->GetHeight(&height);
  BPoint at = menu->PenLocation();
  // The pen marks the top left of the content while DrawString wants a baseline, hence the added
  // ascent. The item must be in a menu here; Draw checks that before calling.
  menu->DrawString(fLabel.c_str(), BPoint(at.x, at.y + ceilf(height.ascent)));
}

void BMenuItem::Highlight(bool on) {
  fSelected = on;
  if (fSuper != nullptr) fSuper->Invalidate(fFrame);
}

void BMenuItem::Draw() {
  BMenu* menu = fSuper;
  if (menu == nullptr) return;
  const bool enabled = IsEnabled();
  // A disabled item keeps the plain background even when selected.
  menu->SetHighColor(fSelected && enabled ? interface_kit::kMenuSelectedColor
                                          : interface_kit::kMenuPanelColor);
  menu->FillRect(fFrame);
  // The low colour follows the background just filled, so that smoothed glyph edges blend into it.
  menu->SetLowColor(menu->HighColor());
  menu->SetHighColor(enabled ? interface_kit::kMenuTextColor : interface_kit::kMenuDisabledColor);
  const BPoint content = ContentLocation();
  const float middle = floorf((fFrame.top + fFrame.bottom) / 2);
  if (fMarked) {
    // A check mark in the column left of the label.
    const float x = fFrame.left + 5;
    // The strokes span 5 to 12 pixels from the left edge, inside the 16 pixel mark column.
    menu->StrokeLine(BPoint(x, middle), BPoint(x + 2, middle + 2));
    menu->StrokeLine(BPoint(x + 2, middle + 2), BPoint(x + 7, middle - 3));
  }
  menu->MovePenTo(content);
  DrawContent();
  if (menu->Layout() == B_ITEMS_IN_ROW) return;
  font_height height;
  be_plain_font->GetHeight(&height);
  // Worked out from the content location, not from the pen, which an overriding DrawContent may
  // have left anywhere.
  const float baseline = content.y + ceilf(height.ascent);
  if (fShortcut != 0) {
    const std::string text = interface_kit::shortcut_text(fShortcut, fModifiers);
    const float width = be_plain_font->StringWidth(text.c_str());
    menu->DrawString(text.c_str(), BPoint(fFrame.right - 6 - width, baseline));
  }
  if (fSubmenu != nullptr) {
    // A small arrow pointing right.
    const float x = fFrame.right - 8;
    // The columns are 7, 5, 3 and 1 pixels tall, from left to right.
    for (int i = 0; i < 4; i++)
      menu->StrokeLine(BPoint(x + i, middle - 3 + i), BPoint(x + i, middle + 3 - i));
  }
}

// The base version is named because this class's own SetEnabled does nothing; that empty override
// then keeps the separator disabled.
BSeparatorItem::BSeparatorItem() : BMenuItem("", nullptr) { BMenuItem::SetEnabled(false); }

void BSeparatorItem::SetEnabled(bool) {}

void BSeparatorItem::GetContentSize(float* width, float* height) {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = interface_kit::kMenuSeparatorHeight;
}

void BSeparatorItem::Draw() {
  BMenu* menu = Menu();
  if (menu == nullptr) return;
  const BRect frame = Frame();
  menu->SetHighColor(interface_kit::kMenuPanelColor);
  menu->FillRect(frame);
  // A dark line with a light one below it looks engraved. In a frame from 0 to 7 they fall on rows
  // 3 and 4.
  const float middle = floorf((frame.top + frame.bottom) / 2);
  menu->SetHighColor(interface_kit::kMenuShadowColor);
  menu->StrokeLine(BPoint(frame.left + 4, middle), BPoint(frame.right - 4, middle));
  menu->SetHighColor(interface_kit::kMenuLightColor);
  menu->StrokeLine(BPoint(frame.left + 4, middle + 1), BPoint(frame.right - 4, middle + 1));
}
