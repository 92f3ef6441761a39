// The headless installer's command line from any arguments: a reading that
// succeeds names an installer and a volume folder that are arguments given
// (not copies or leftovers), the install folder is one too or empty, and
// the question answer is only set by "--answer continue".
#include "CliOptions.h"

#include <fuzzinput.h>

#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzinput::Arguments arguments("vantreel-cli", data, size);
  CliOptions options;
  if (!ParseCliArguments(arguments.Count(), arguments.Vector(), &options)) return 0;
  if (!arguments.Holds(options.installer) || !arguments.Holds(options.volume)) abort();
  if (options.path[0] != '\0' && !arguments.Holds(options.path)) abort();
  if (options.answerContinue) {
    bool asked = false;
    char** argv = arguments.Vector();
    for (int i = 1; i + 1 < arguments.Count(); i++)
      if (strcmp(argv[i], "--answer") == 0 && strcmp(argv[i + 1], "continue") == 0) asked = true;
    if (!asked) abort();
  }
  return 0;
}
