// The calculator's reading of expressions and its result box; the ray-trace
// job's meshes and lights for one run.
#include <gtest/gtest.h>

#include "modcmd.h"
#include "3dmdtobj.h"
#include "scenetest.h"

TEST(Calculator, ReadsExpressionsAndRefusesBadOnes) {
  // A refused expression has ok 0 and no text; its value isn't compared.
  const struct {
    const char *expression;
    int ok;
    double value;
    const char *text;  // of the result box
  } cases[] = {{"2*3", 1, 6, "2*3\nresult = 6"},
               {"(1+2)^2", 1, 9, "(1+2)^2\nresult = 9"},
               {"2*", 0, 0, nullptr},
               {"", 0, 0, nullptr},
               {"sqrt(16)/4", 1, 1, "sqrt(16)/4\nresult = 1"},
               {"1/8", 1, 0.125, "1/8\nresult = 0.125"}};
  for (const auto &c : cases) {
    double value = -1;
    EXPECT_EQ(modeler3dCalculate(c.expression, &value), c.ok) << c.expression;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.expression;
    }
    // A marker: a refused expression has to leave the caller's buffer as it was.
    char text[64] = "untouched";
    EXPECT_EQ(modeler3dCalculatorText(c.expression, text, (int)sizeof text), c.ok) << c.expression;
    EXPECT_STREQ(text, c.text ? c.text : "untouched") << c.expression;
  }
  // Eight bytes hold seven characters and the closing zero: "2*3", the newline and "res". Cutting
  // the text still counts as success.
  char small[8];
  ASSERT_EQ(modeler3dCalculatorText("2*3", small, (int)sizeof small), 1);
  EXPECT_STREQ(small, "2*3\nres") << "cut to the buffer";
}

TEST_F(SceneTest, TheRayTraceJobTakesTheVisibleObjectsAndEveryLightForOneRun) {
  edit3d.splineRes = 8;
  rayTraceDef *job = newRayTrace();
  // one object and one light: an array of one each
  addCubeCallback(nullptr);
  addElem(&edit3d.lights, newModelerLight());
  modeler3dRayJobFill(job);
  ASSERT_EQ(job->nbObjects, 1);
  // The job holds the address of the scene's own mesh, not a copy, so it has to be emptied before
  // the objects it names go away.
  EXPECT_EQ(job->objects[0], &sceneObjects()[0]->mesh);
  ASSERT_EQ(job->nbLights, 1);
  EXPECT_EQ(job->lights[0], &((modelerLightDef *)edit3d.lights->element)->lightDef);
  modeler3dRayJobEmpty(job);
  // Makes three cubes in all. Hiding the middle one shows that the array is packed: entry 1 is the
  // third object, with no gap.
  for (int i = 0; i < 2; i++) addCubeCallback(nullptr);
  std::vector<editObj3dDef *> objs = sceneObjects();
  objs[1]->visible = 0;
  modeler3dRayJobFill(job);
  ASSERT_EQ(job->nbObjects, 2);
  EXPECT_EQ(job->objects[0], &objs[0]->mesh);
  EXPECT_EQ(job->objects[1], &objs[2]->mesh);
  EXPECT_EQ(job->nbLights, 1);
  modeler3dRayJobEmpty(job);
  EXPECT_EQ(job->objects, nullptr);
  EXPECT_EQ(job->nbLights, 0);
  // With all objects hidden the job must still fill and empty properly, with a count of 0.
  for (editObj3dDef *o : objs) o->visible = 0;
  modeler3dRayJobFill(job);
  EXPECT_EQ(job->nbObjects, 0);
  modeler3dRayJobEmpty(job);
  freeRayTrace(job);
}
