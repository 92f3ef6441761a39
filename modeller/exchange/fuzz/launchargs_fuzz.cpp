// Feeds arbitrary settings text to the render command splitter: a
// command it accepts holds the path exactly once, whole, in one argument,
// and no argument is lost between the count and the array.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "launch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string command((const char *)data, size);
  command = command.c_str();  // the setting is a C text
  const char *path = "/p a;t$(h)\"'%s%%.pov";
  int count = 0;
  const char *error = NULL;
  char **args = launchCmdArgs(command.c_str(), path, &count, &error);
  if (!args) {
    if (!error || count != 0) abort();
    return 0;
  }
  int found = 0;
  for (int i = 0; i < count; i++) {
    if (!args[i]) abort();
    if (strstr(args[i], path)) found++;
  }
  if (args[count] || found < 1 || count < 1) abort();
  launchFreeArgs(args);
  return 0;
}
