// The command-line restart tool: the argument loop over the service words,
// writing its messages to `out` (each end of line flushes).
#pragma once

#include <ostream>

namespace sorvix {

// Carries out the arguments left to right; returns the exit status: 2 when
// a "Bad arguments" or "Unrecognized option" message was printed (the
// remaining arguments are still carried out), else 0.
int RunCommandLine(int argc, const char* const* argv, std::ostream& out);

}  // namespace sorvix
