// The source tree's place, as the build gives it.
#include "sourcetree.h"

#ifndef SUITE_SOURCE_DIR
#error "the build gives SUITE_SOURCE_DIR, the source tree's absolute path"
#endif

namespace testsupport {

const std::string& sourceRoot() {
  static const std::string root = SUITE_SOURCE_DIR;
  return root;
}

std::string sourcePath(const std::string& relative) { return sourceRoot() + "/" + relative; }

}  // namespace testsupport
