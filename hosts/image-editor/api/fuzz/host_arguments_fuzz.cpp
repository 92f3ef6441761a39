// korvane-host's command line from any arguments: a reading that succeeds
// names a known command, takes its add-on and files from the arguments
// given, and keeps one key=value per "--set" whose key is not empty and
// holds no "=".
#include <stdlib.h>
#include <string.h>

#include <fuzzinput.h>

#include "HostArguments.h"

namespace {

bool IsArgument(char** argv, int argc, const std::string& text) {
  for (int i = 1; i < argc; i++)
    if (text == argv[i]) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzinput::Arguments arguments("korvane-host", data, size);
  const int argc = arguments.Count();
  char** argv = arguments.Vector();
  korvane_host::HostOptions options;
  if (!korvane_host::ParseHostArguments(argc, argv, &options)) return 0;
  if (options.command != "convert" && options.command != "filter" && options.command != "cms")
    abort();
  if (!IsArgument(argv, argc, options.addOn)) abort();
  if (options.command != "convert" &&
      (!IsArgument(argv, argc, options.in) || !IsArgument(argv, argc, options.out)))
    abort();
  size_t setFlags = 0;
  for (int i = 1; i + 1 < argc; i++)
    if (strcmp(argv[i], "--set") == 0) setFlags++, i++;
  if (options.sets.size() != setFlags) abort();
  for (const auto& [key, value] : options.sets) {
    if (key.empty() || key.find('=') != std::string::npos) abort();
    if (!IsArgument(argv, argc, "--set") || !IsArgument(argv, argc, key + "=" + value)) abort();
  }
  return 0;
}
