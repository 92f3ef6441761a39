/* zksrun's command line from any arguments: a reading that succeeds names
   a script that is one of the arguments given and does not start with
   "-", and a document, when there is one, that is an argument too. */
#include <stdlib.h>

#include <fuzzinput.h>

#include "zksrunargs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzinput::Arguments arguments("zksrun", data, size);
  zksRunOptions options;
  if (!zksRunParseArguments(arguments.Count(), arguments.Vector(), &options)) return 0;
  if (!arguments.Holds(options.path) || options.path[0] == '-') abort();
  if (options.doc != NULL && !arguments.Holds(options.doc)) abort();
  return 0;
}
