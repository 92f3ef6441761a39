// The headless installer's command line read into options, apart from the
// install it drives, so the reading can be tried on any arguments.
// Pure: no I/O. The options' texts point into the argv given, which must
// outlive them. Any thread.
#pragma once

#include <SupportDefs.h>

struct CliOptions {
  const char* installer = nullptr;
  const char* volume = nullptr;
  bool plain = false;
  uint32 groups = 1;
  const char* path = "";
  int32 cancelAt = 0;
  int32 holdAt = 0;
  bool answerContinue = false;
  int32 replace = 2;
  bool log = false;
  long long clock = -1;
};

// Reads argv[1..argc): true with *options filled when they name an
// installer and a volume folder with known options; false on anything else
// (the caller prints the usage). *options may be partly set on false.
bool ParseCliArguments(int argc, char** argv, CliOptions* options);
