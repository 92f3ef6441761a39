// The installer program's application.
#include "VantreelApp.h"

#include "Alerts.h"
#include "HelpButton.h"
#include "Icons.h"
#include "InstallWindow.h"
#include "PositionWindow.h"

namespace {

// The engine's alerts as the installer's placed alerts. The engine's texts
// are complete: "%" in them is not a format.
int32 PlacedAlerts(AlertKind kind, const char* text) {
  switch (kind) {
    case kAlertFatal:
      return PlacedAlert(text, nullptr, "Quit");
    case kAlertQuestion:
      return PlacedAlert(text, nullptr, errCONTINUE, "Cancel") == 1 ? 1 : 0;
    case kAlertError:
    default:
      return PlacedAlert(text, nullptr, "OK");
  }
}

}  // namespace

VantreelApp::VantreelApp(const entry_ref* self) : InstallApp(self) {
  SetAlertSink(PlacedAlerts);
  InstallWindow::SetCloseApp(true);
  SetGlobalIcons(appRef);
}

void VantreelApp::FreeGlobals() {
  HelpButton::Free();
  FreeGlobalIcons();
  InstallApp::FreeGlobals();
}

void VantreelApp::OpenInstallWindow(const char* name, InstallPack* package) {
  // The window owns the package from here on, also when it cannot open.
  InstallWindow::Open(name, package, true);
}
