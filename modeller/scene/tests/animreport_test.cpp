// The animation model's blocks in the tracked allocator's report: listed
// under the model's own tag, whichever call made them. A program of its
// own, since the report it reads is the allocator's only one.
#include <gtest/gtest.h>

#include <string>

#include "anim3d.h"
#include "memreport.h"

TEST(AnimationModelReport, ItsBlocksAreListedUnderTheModelsTag) {
  animObjDef *object = nullptr;
  const std::string report = trackedReportDuring([&] {
    object = newAnimObj("hero", 1, 0);  // the record and its name
    animObjSetName(object, "villain");  // a new name
    animGroupDef *group = newAnimGroup("g", 1, 0);
    animObjAddGroup(object, group);  // the group list
    animKeyableDef *keyable = newAnimKeyable("k", 1, 0);
    animGroupAddKeyable(group, keyable);                       // the keyable list
    animKeyableAddKey(keyable, newAnimKey(3, 1, 0, 0, 0, 0));  // the key list
  });
  size_t tagged = 0;
  for (size_t at = report.find("file: 3danimsp;"); at != std::string::npos; at = report.find("file: 3danimsp;", at + 1))
    tagged++;
  EXPECT_EQ(tagged, 8u) << report;
  EXPECT_NE(report.find("=> 8 blocks"), std::string::npos) << report;
  freeAnimObj(object);
}
