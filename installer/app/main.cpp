// The installer program: a self-extracting package's executable.
#include "InstallApp.h"

int main() {
  InstallApp* app = new InstallApp;
  app->Run();
  InstallApp::FreeGlobals();
  delete app;
  return 0;
}
