/* Reads zksrun's command line. */
#include "zksrunargs.h"

#include <stdlib.h>
#include <string.h>

int zksRunParseArguments(int argc, char **argv, zksRunOptions *options) {
  options->budget = -1;
  options->doc = NULL;
  options->path = NULL;
  for (int i = 1; i < argc; i++) {
    // An option that comes last, with no value after it, fails this test and the next and lands in
    // the '-' branch: "-budget" alone makes the result 0.
    if (strcmp(argv[i], "-budget") == 0 && i + 1 < argc)
      options->budget = atoll(argv[++i]);
    else if (strcmp(argv[i], "-doc") == 0 && i + 1 < argc)
      options->doc = argv[++i];
    else if (argv[i][0] == '-' || options->path)
      return 0;
    else
      options->path = argv[i];
  }
  return options->path != NULL;
}
