// Reads the headless installer's command line into its options.
#include "CliOptions.h"

#include <stdlib.h>

#include <string>

// Walks the arguments once, left to right: an option that takes a value consumes the next argument
// with ++i, and the first two remaining words become installer and volume, so options may stand
// before, between or after them.
bool ParseCliArguments(int argc, char** argv, CliOptions* options) {
  int position = 0;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    // A value option in last place matches no branch of its own and ends at the leading-dash test,
    // which refuses it.
    bool hasValue = i + 1 < argc;
    if (arg == "--plain") {
      options->plain = true;
    } else if (arg == "--log") {
      options->log = true;
    } else if (arg == "--groups" && hasValue) {
      // Base 0 reads "0x6" as 6 and "010" as 8; text without digits gives 0.
      options->groups = (uint32)strtoul(argv[++i], nullptr, 0);
    } else if (arg == "--path" && hasValue) {
      options->path = argv[++i];
    } else if (arg == "--cancel-at" && hasValue) {
      options->cancelAt = (int32)strtol(argv[++i], nullptr, 10);
    } else if (arg == "--hold-at" && hasValue) {
      options->holdAt = (int32)strtol(argv[++i], nullptr, 10);
    } else if (arg == "--answer" && hasValue) {
      std::string answer = argv[++i];
      if (answer != "continue" && answer != "cancel") return false;
      options->answerContinue = answer == "continue";
    } else if (arg == "--replace" && hasValue) {
      options->replace = (int32)strtol(argv[++i], nullptr, 10);
    } else if (arg == "--clock" && hasValue) {
      options->clock = strtoll(argv[++i], nullptr, 10);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return false;
    } else if (position == 0) {
      // Keeps argv[i], not arg.c_str(), because arg dies with this iteration.
      options->installer = argv[i];
      position++;
    } else if (position == 1) {
      options->volume = argv[i];
      position++;
    } else {
      return false;
    }
  }
  return position == 2;
}
