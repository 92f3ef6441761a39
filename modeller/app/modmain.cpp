/* The modeller's logic, called once by the port layer: start-up, the main loop until Quit, shutdown. */
#include "graphobj.h"
#include "mainapp.h"
#include "modstart.h"
#include "zkbe_main.h"

int mainApp(int argc, char **argv) {
  (void)argc;
  (void)argv;
  int id = modelerStart();
  mainLoop();
  rmWindow(id);
  return modelerStop();
}
