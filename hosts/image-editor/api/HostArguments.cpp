// Reads korvane-host's command line.
#include "HostArguments.h"

#include <string.h>

namespace korvane_host {

// Options are written while reading goes on, so a false return can leave *options partly filled.
bool ParseHostArguments(int argc, char** argv, HostOptions* options) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; i++) {
    // A "--set" with nothing after it falls through and counts as a positional argument.
    if (strcmp(argv[i], "--set") == 0 && i + 1 < argc) {
      std::string pair = argv[++i];
      // The first '=' splits the pair: "a=b=c" gives key "a" and value "b=c", and "a=" gives an
      // empty value.
      size_t equals = pair.find('=');
      if (equals == std::string::npos || equals == 0) return false;
      options->sets.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (positional.size() < 2) return false;
  options->command = positional[0];
  options->addOn = positional[1];
  if (positional.size() > 2) options->in = positional[2];
  if (positional.size() > 3) options->out = positional[3];
  const bool convert = options->command == "convert";
  if (!convert && options->command != "filter" && options->command != "cms") return false;
  return positional.size() <= 4 && (convert || positional.size() == 4);
}

}  // namespace korvane_host
