// BMenuItem and BSeparatorItem: the entries of a menu.
//
// An item has a label, a message and optionally a submenu, a keyboard
// shortcut, a mark and an enabled state. The shortcut always includes the
// Command key: SetShortcut('n', B_SHIFT_KEY) fires on Command+Shift+N;
// letters match in either case, and the arrow keys (B_UP_ARROW ...) may be
// shortcuts too.
//
// Invoke() posts a copy of the message with "when" (int64 system_time),
// "source" (pointer to the item) and "index" (int32, the item's place in its
// menu) to the target: the one given with SetTarget or, without one, the
// window that shows the menu bar or menu field the item belongs to. An item
// of a free-standing pop-up menu without a target delivers nothing
// (B_BAD_VALUE): its caller takes the chosen item from BPopUpMenu::Go.
//
// Target() and Messenger() give the target in effect (the window when none
// was set); called through a BInvoker pointer they give only a target that
// was set. Ownership: the item owns its message and its submenu; a menu
// owns its items. Items are used on the thread that holds the menu's window locked
// (or, for a menu in no window, by its owner).
#pragma once

#include <Invoker.h>
#include <Messenger.h>
#include <Rect.h>

#include <string>

class BHandler;
class BLooper;
class BMenu;
class BMessage;
class BWindow;

class BMenuItem : public BInvoker {
 public:
  BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
  explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
  ~BMenuItem() override;

  BMenuItem(const BMenuItem&) = delete;
  BMenuItem& operator=(const BMenuItem&) = delete;

  virtual void SetLabel(const char* label);
  const char* Label() const;
  virtual void SetEnabled(bool enabled);
  // False when the item or a menu it is in is disabled.
  bool IsEnabled() const;
  virtual void SetMarked(bool marked);
  bool IsMarked() const;
  // Command is added to the modifiers; a 0 shortcut removes it.
  virtual void SetShortcut(char shortcut, uint32 modifiers);
  char Shortcut(uint32* modifiers = nullptr) const;

  BMenu* Submenu() const;
  BMenu* Menu() const;
  BRect Frame() const;

  status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr) override;
  status_t SetTarget(BMessenger messenger) override;
  BHandler* Target(BLooper** looper = nullptr) const;
  BMessenger Messenger() const;
  // Posts a copy of `message` (or of the item's own) with the fields
  // above. B_BAD_VALUE without a message or a target; the messenger's
  // error when posting fails.
  status_t Invoke(BMessage* message = nullptr) override;

 protected:
  // Size of the label part (the shortcut column is the menu's).
  virtual void GetContentSize(float* width, float* height);
  // Draws the label at the content location (the pen is there).
  virtual void DrawContent();
  // Draws the item: background (highlighted or not), mark, content,
  // shortcut and submenu arrow.
  virtual void Draw();
  virtual void Highlight(bool on);
  bool IsSelected() const;
  BPoint ContentLocation() const;

 private:
  friend class BMenu;
  friend class BMenuField;  // hands the menu of a replaced bar item over

  BWindow* _DeliveryWindow() const;

  std::string fLabel;
  BMenu* fSubmenu = nullptr;
  BMenu* fSuper = nullptr;
  BRect fFrame;
  char fShortcut = 0;
  uint32 fModifiers = 0;
  bool fEnabled = true;
  bool fMarked = false;
  bool fSelected = false;
  bool fHasTarget = false;
};

// A line between groups of items; never chosen, never invoked.
class BSeparatorItem : public BMenuItem {
 public:
  BSeparatorItem();
  void SetEnabled(bool enabled) override;

 protected:
  void GetContentSize(float* width, float* height) override;
  void Draw() override;
};
