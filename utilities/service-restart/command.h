// The command-line restart tool: the argument loop over the service words,
// writing its messages to `out` (each end of line flushes).
#pragma once

#include <ostream>
#include <vector>

namespace sorvix {

enum Verb { kKill, kLaunch, kReset };

// One thing the command line asks for, in the order given. `argument` (the
// service word, or the unrecognized option) points into the argv read.
struct CommandStep {
  enum Kind { kHelp, kAct, kInstantShutdown, kUnrecognized } kind;
  Verb verb;
  const char* argument;
};

// Reads argv[1..argc) into steps without carrying any out; no arguments at
// all ask for the help. Pure: no I/O, any thread.
std::vector<CommandStep> ParseCommandLine(int argc, const char* const* argv);

// Carries out the arguments left to right; returns the exit status: 2 when
// a "Bad arguments" or "Unrecognized option" message was printed (the
// remaining arguments are still carried out), else 0. A usage error is not
// reported as success: a script that calls the tool must be able to tell
// that a word it passed was not understood.
int RunCommandLine(int argc, const char* const* argv, std::ostream& out);

}  // namespace sorvix
