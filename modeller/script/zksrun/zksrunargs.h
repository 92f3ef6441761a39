/* zksrun's command line read into what to run: the script, the document
   to write and the instruction budget. Pure: no I/O, any thread. The texts
   point into the argv given. */
#pragma once

struct zksRunOptions {
  long long budget; /* -1: no budget */
  const char *doc;  /* NULL: no document */
  const char *path;
};

/* Reads argv[1..argc): 1 with *options filled when one script is named
   and every option is known; 0 otherwise (the caller prints the usage). */
int zksRunParseArguments(int argc, char **argv, zksRunOptions *options);
