// sorvixcmd's command line from any arguments, read without acting: every
// argument is accounted for once (an option, the service word after it, or
// an unrecognized option), and the words carried are the arguments given.
#include <stdlib.h>
#include <string.h>

#include <fuzzinput.h>

#include "command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzinput::Arguments arguments("sorvixcmd", data, size);
  const int argc = arguments.Count();
  std::vector<sorvix::CommandStep> steps = sorvix::ParseCommandLine(argc, arguments.Vector());
  int consumed = 0;
  for (const sorvix::CommandStep& step : steps) {
    consumed += step.kind == sorvix::CommandStep::kAct ? 2 : 1;
    if (step.kind == sorvix::CommandStep::kAct || step.kind == sorvix::CommandStep::kUnrecognized) {
      if (!arguments.Holds(step.argument)) abort();
    }
  }
  // No arguments add one help of their own.
  if (consumed != (argc <= 1 ? 1 : argc - 1)) abort();
  return 0;
}
