// Where the suite's sources lie, for tests that read the scripts, settings
// and peer programs kept beside them.
#pragma once

#include <string>

namespace testsupport {

// The source tree this build was configured from, an absolute path given by
// the build: a compiler cache may make __FILE__ relative to wherever the
// compiler ran, so no test finds its files from that.
const std::string& sourceRoot();

// sourceRoot() followed by "/" and `relative` (a path inside the tree).
std::string sourcePath(const std::string& relative);

}  // namespace testsupport
