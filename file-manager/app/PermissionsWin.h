// The permissions dialog "Set File Permissions": nine check boxes for the
// read, write and execute bits of owner, group and others. "OK" sends
// MSG_SET_PERMISSIONS with the int32 "Permissions" (the nine bits only) to
// the window given at construction and stays open; "Cancel" and the close
// box close it without a report. It reads and changes no file; every box
// starts unchecked. The dialog shows itself; the opener keeps no
// reference.
#pragma once

#include <Window.h>

#include <string>

class BCheckBox;

class PermissionsWin : public BWindow {
 public:
  // Centred on `frame` (the opener's Frame()); reports go to `target`.
  PermissionsWin(BRect frame, BWindow* target);
  ~PermissionsWin() override;

  void MessageReceived(BMessage* message) override;

  // The mode value of the boxes as they stand.
  unsigned int GetPermissions() const;
  // "rw-r--r--": the list rows' permission text of `mode`.
  static std::string GetStrPermissions(unsigned int mode);

 private:
  BWindow* target;
  BCheckBox* boxes[9];
};
