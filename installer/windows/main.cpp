// The installer program: a self-extracting package's executable.
#include "VantreelApp.h"

int main() {
  VantreelApp* app = new VantreelApp;
  app->Run();
  VantreelApp::FreeGlobals();
  delete app;
  return 0;
}
