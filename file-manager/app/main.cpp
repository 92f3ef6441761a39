// The file manager's program: the application object, run until it quits.
// Folders named on the command line reach it as its argument message.
#include "HalvrenApplication.h"

int main(int argc, char** argv) {
  HalvrenApplication app;
  app.SetCommandLine(argc, argv);
  app.Run();
  return 0;
}
