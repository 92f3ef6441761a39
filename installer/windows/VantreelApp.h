// The installer program's application: the start-up of InstallApp, with
// the package handed to a real install window and the icons loaded from
// the program's own resources.
#pragma once

#include "InstallApp.h"

class VantreelApp : public InstallApp {
 public:
  explicit VantreelApp(const entry_ref* self = nullptr);

  // Releases the windows' shared icons and help pictures, then the
  // application's own globals; called once the message loop has ended.
  static void FreeGlobals();

 protected:
  void OpenInstallWindow(const char* name, InstallPack* package) override;
};
