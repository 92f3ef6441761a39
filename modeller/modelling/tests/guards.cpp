// Linked into every modelling test program: the tracked allocator reports
// to a file of the program's own, and at the end no block may have had its
// guards overwritten or been released twice or from a wrong address. A tool
// that writes one corner past a face's arrays passes every check of its
// result, and only the guards see it.
#include <sstream>
#include <string>

#include "memreport.h"

namespace {

void expectNoGuardOrReleaseFault(const std::string &text) {
  std::istringstream report(text);
  for (std::string line; std::getline(report, line);)
    EXPECT_TRUE(line.rfind("#block", 0) != 0 && line.rfind("#free unknow", 0) != 0) << line;
}

::testing::Environment *const guardReport =
    ::testing::AddGlobalTestEnvironment(new TrackedMemoryReport("modelling-guards", expectNoGuardOrReleaseFault));

}  // namespace
