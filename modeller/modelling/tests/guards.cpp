// Linked into every modelling test program: the tracked allocator reports
// to a file of the program's own, and at the end no block may have had its
// guards overwritten or been released twice or from a wrong address. A tool
// that writes one corner past a face's arrays passes every check of its
// result, and only the guards see it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "tempdir.h"
#include "zkmem.h"

namespace {

class GuardReport : public ::testing::Environment {
 public:
  void SetUp() override {
    char folder[] = "/tmp/modelling-guards-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    setenv("ZKDEV", "TRUE", 1);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    gMemInit();
    ASSERT_EQ(chdir(here), 0);
  }
  void TearDown() override {
    gMemClose();
    std::istringstream report(testsupport::readFile(dir_ + "/mem.dbg"));
    for (std::string line; std::getline(report, line);)
      EXPECT_TRUE(line.rfind("#block", 0) != 0 && line.rfind("#free unknow", 0) != 0) << line;
    unlink((dir_ + "/mem.dbg").c_str());
    rmdir(dir_.c_str());
  }

 private:
  std::string dir_;
};

::testing::Environment *const guardReport = ::testing::AddGlobalTestEnvironment(new GuardReport);

}  // namespace
