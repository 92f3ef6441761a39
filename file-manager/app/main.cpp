// The file manager's program: the application object, run until it quits.
// Folders named on the command line reach it as its argument message.
#include <AppDefs.h>
#include <Message.h>

#include "HalvrenApplication.h"

int main(int argc, char** argv) {
  HalvrenApplication app;
  if (argc > 1) {
    BMessage arguments(B_ARGV_RECEIVED);
    arguments.AddInt32("argc", argc);
    for (int i = 0; i < argc; i++) arguments.AddString("argv", argv[i]);
    app.PostMessage(&arguments);
  }
  app.Run();
  return 0;
}
