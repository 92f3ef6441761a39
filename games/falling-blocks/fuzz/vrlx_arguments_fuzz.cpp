// The game's start arguments, the program name among them, from any input:
// the setup menu is asked for exactly when the name begins with "setup" or
// another argument is "setup", and no argument is read past its end.
#include "GameCore.h"

#include <fuzzinput.h>

#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first part of the input is the program's name.
  fuzzinput::Arguments arguments("", data, size);
  const int argc = arguments.Count() - 1;
  char** argv = arguments.Vector() + 1;
  bool asked = argc > 0 && strlen(argv[0]) >= 5 && memcmp(argv[0], "setup", 5) == 0;
  for (int i = 1; i < argc; i++) asked = asked || strcmp(argv[i], "setup") == 0;
  if (setup_requested(argc, argv) != asked) abort();
  return 0;
}
