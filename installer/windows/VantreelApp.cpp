// The installer program's application.
#include "VantreelApp.h"

#include "HelpButton.h"
#include "Icons.h"
#include "InstallWindow.h"

VantreelApp::VantreelApp(const entry_ref* self) : InstallApp(self) {
  InstallWindow::SetCloseApp(true);
  SetGlobalIcons(appRef);
}

VantreelApp::~VantreelApp() {
  HelpButton::Free();
  FreeGlobalIcons();
}

void VantreelApp::OpenInstallWindow(const char* name, InstallPack* package) {
  // The window owns the package from here on, also when it cannot open.
  InstallWindow::Open(name, package, true);
}
