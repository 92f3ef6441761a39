/* The modeller's logic, called once by the port layer: start-up, the main loop until Quit, shutdown. */
#include "graphobj.h"
#include "mainapp.h"
#include "modredraw.h"
#include "modstart.h"
#include "zkbe_main.h"

int mainApp(int argc, char **argv) {
  (void)argc;
  (void)argv;
  int id = modelerStart();
  /* the one place every command ends */
  modeler3dCommandStart();
  setEventEndHook(modeler3dCommandEnded);
  mainLoop();
  setEventEndHook(NULL);
  rmWindow(id);
  return modelerStop();
}
