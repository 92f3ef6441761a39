// The installer program: a self-extracting package's executable.
#include "VantreelApp.h"

#include <DisplayServer.h>

#include <stdio.h>

int main() {
  // Its windows and alerts (the first may come while the package is
  // opened) would wait on a user no display shows them to.
  if (!interface_kit::display_usable()) {
    fprintf(stderr,
            "VantreelInstaller: no display to show the installer on (vantreel-cli installs "
            "without one)\n");
    return 1;
  }
  VantreelApp* app = new VantreelApp;
  app->Run();
  VantreelApp::FreeGlobals();
  delete app;
  return 0;
}
