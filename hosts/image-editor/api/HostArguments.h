// korvane-host's command line read into what to run: the command, the
// add-on, the files and the settings given with --set. Pure: no I/O, any
// thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvane_host {

struct HostOptions {
  std::string command;
  std::string addOn;
  std::string in;
  std::string out;
  std::vector<std::pair<std::string, std::string>> sets;
};

// Reads argv[1..argc): true with *options filled for "filter" or "cms"
// with an add-on, an input and an output, or "convert" with an add-on and
// up to an input and an output, each "--set" taking a key=value with a
// key; false on anything else (the caller prints the usage).
bool ParseHostArguments(int argc, char** argv, HostOptions* options);

}  // namespace korvane_host
