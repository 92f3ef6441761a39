// The program "Vrellix": the falling-block game on the porting layer.
#include <stdio.h>

#include "GameCore.h"
#include "QVApp.h"

int main(int argc, char** argv) {
  targc = argc;
  targv = argv;
  DetectMMX();
  fprintf(stderr, "Vrellix: falling blocks, rotated and cleared line by line.\n");
  qv_gameRoutine = oldmain;
  QV_App* app = new QV_App(kVrellixSignature);
  app->Run();
  return 0;
}
