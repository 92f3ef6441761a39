// The owning work array: freed on every way out of its scope, handed over
// whole by release, and recorded as made where its maker made it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "memreport.h"
#include "workarray.h"

namespace {

workArray<int> counted(int count) {
  workArray<int> table(count);
  for (int i = 0; i < count; i++) table[i] = i;
  return table;
}

TEST(WorkArray, IsFreedOnceWhereverItsScopeEndsAndAReleasedBlockNamesItsMaker) {
  int madeAt = 0;
  int *kept = nullptr;
  std::string report = trackedReportDuring([&] {
    for (int exit = 0; exit < 2; exit++) {
      workArray<double> early(8);
      early.fill(1.5);
      if (exit == 0) continue;
      EXPECT_EQ(early[7], 1.5);
    }
    workArray<int> moved = counted(5);
    EXPECT_EQ(moved[4], 4);
    workArray<int> none(0), negative(-3);
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(negative.get(), nullptr);
    madeAt = __LINE__ + 1;
    workArray<int> handed(3);
    kept = handed.release();
    EXPECT_EQ(handed.get(), nullptr);
  });
  std::string madeHere = std::string("file: ") + __FILE__ + "; line " + std::to_string(madeAt) + "; size 12";
  EXPECT_NE(report.find(madeHere), std::string::npos) << report;
  EXPECT_NE(report.find("=> 1 blocks"), std::string::npos) << "only the released block is left\n" << report;
  EXPECT_EQ(report.find("#free"), std::string::npos) << report;
  EXPECT_EQ(report.find("#block"), std::string::npos) << report;
  gFree(kept);
}

}  // namespace
