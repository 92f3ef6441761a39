// The animation window's model: the tree of an empty scene ("Scene" with
// its three folders), the trees of objects, lights and cameras built once
// and reused at the next opening, the shown height, and the rules of the
// frame field and the time configuration.
#include <gtest/gtest.h>

#include "anim3d.h"
#include "animtree.h"
#include "scenetest.h"

using AnimationTree = SceneTest;

// Comparing the whole list of labels checks number, order and spelling of the children at once.
static std::vector<std::string> labels(const treeViewNodeDef *node) {
  std::vector<std::string> out;
  for (int i = 0; i < node->childCount; i++) out.push_back(node->children[i]->label);
  return out;
}

TEST_F(AnimationTree, AnEmptySceneShowsSceneWithThreeEmptyFolders) {
  treeViewNodeDef *root = edit3dToTreeView(&edit3d);
  EXPECT_STREQ(root->label, "Scene");
  EXPECT_EQ(root->open, 1);
  EXPECT_EQ(labels(root), (std::vector<std::string>{"Objects", "Lights", "Cameras"}));
  for (int i = 0; i < 3; i++) {
    // The folder kinds must be consecutive values in the order objects, lights, cameras.
    EXPECT_EQ(root->children[i]->kind, TREE_OBJECTS + i);
    EXPECT_EQ(root->children[i]->childCount, 0);
    EXPECT_EQ(root->children[i]->parent, root);
  }
  // Four lines of 12 are shown, the open root and its three folders. They are added to the
  // starting height 15, which gives 63.
  EXPECT_EQ(keyEditorNodeHeight(15, root), 15 + 4 * 12);
  freeTreeViewNode(root);
}

TEST_F(AnimationTree, TreesAreBuiltOnceAndReusedOnReopening) {
  editObj3dDef *obj = addObject(unitCube(), "Cube");
  modelerCameraDef *camera = newModelerCamera();
  camera->name = gStrdup("Eye");
  addElem(&edit3d.cameras, camera);
  treeViewNodeDef *first = edit3dToTreeView(&edit3d);
  // The scene object holds the animation data, so this pointer can be compared after the view
  // nodes are freed.
  animObjDef *built = obj->animObj;
  ASSERT_NE(built, nullptr);
  // The key marks this set of data. A second build would start without it, and the count checked
  // below would not be 1.
  animKeyableAddKey(built->groups[0]->keyables[1], newAnimKey(3, 1, 0, 0, 0, 0));
  // Frees the view nodes. The animation data they point to has to survive for the next tree.
  freeTreeViewNode(first);

  treeViewNodeDef *again = edit3dToTreeView(&edit3d);
  // The same pointer shows that the data was taken over and not built a second time.
  EXPECT_EQ(obj->animObj, built);
  EXPECT_EQ(built->groups[0]->keyables[1]->keyCount, 1);
  treeViewNodeDef *objects = again->children[0], *cameras = again->children[2];
  EXPECT_EQ(labels(objects), (std::vector<std::string>{"Cube"}));
  EXPECT_EQ(labels(cameras), (std::vector<std::string>{"Eye"}));
  treeViewNodeDef *cube = objects->children[0];
  EXPECT_EQ(cube->kind, TREE_OBJECT);
  EXPECT_EQ(cube->data, built);
  EXPECT_EQ(labels(cube), (std::vector<std::string>{"Position", "Rotation", "Scale", "Visibilty"}));
  EXPECT_EQ(labels(cube->children[3]), (std::vector<std::string>{"%"}));
  EXPECT_EQ(cube->children[0]->children[0]->kind, TREE_KEYABLE);
  EXPECT_EQ(cube->children[0]->children[0]->color, 180);
  EXPECT_EQ(labels(cameras->children[0]), (std::vector<std::string>{"Position", "PointTo", "Field Of View"}));
  // opening the folder and the object shows their lines
  objects->open = cube->open = 1;
  // Four lines for the root and folders, one for the cube and four for its groups make 9 lines,
  // 108 in all. The closed groups and the camera in its closed folder add nothing.
  EXPECT_EQ(keyEditorNodeHeight(0, again), 12 * (4 + 1 + 4));
  freeTreeViewNode(again);
}

TEST_F(AnimationTree, TheFrameFieldClampsToTheFramesAndTheConfigurationTakesOnlyPositiveNumbers) {
  // A frame count of 0 stands for a configuration that was never opened, so the call below fills
  // in the defaults.
  animTimeDef time = {0, 0, 0, 0, 0};
  animTimeFirstOpen(&time);
  EXPECT_EQ(time.frameCount, 150);
  EXPECT_EQ(time.lastFrame, 150);
  EXPECT_EQ(time.framesPerSecond, 30);
  struct {
    const char *typed;
    int frame;
  } frames[] = {
      {"-5", 0},  {"-1", 0},    {"0", 0},     {"1", 1},      {"400", 150}, {"149", 149}, {"42", 42},
      {"abc", 0}, {"151", 150}, {"150", 150}, {"12abc", 12}, {" 7", 7},    {"", 0},      {"99999999999999999999", 150}};
  for (auto &c : frames) {
    // The leading number is taken and held between 0 and the last frame: "400" becomes 150,
    // "12abc" becomes 12, and text without a number becomes 0.
    animTimeSetTyped(&time, c.typed);
    EXPECT_EQ(time.currentFrame, c.frame) << c.typed;
  }
  struct {
    const char *frames, *perSecond;
    int frameCount, framesPerSecond;
  } configs[] = {{"0", "x", 150, 30},
                 {"200", "25", 200, 25},
                 {"-3", "", 200, 25},
                 {"12a", "60", 12, 60},
                 {"1", "0", 1, 60},
                 {"99999999999", "1", 1, 1},
                 {"2147483647", "2147483647", 2147483647, 2147483647},
                 {"2147483648", "2147483648", 2147483647, 2147483647},
                 {"5", "99999999999", 5, 2147483647}};
  // The rows build on each other, so their order matters. "-3" and the empty text leave the 200
  // and 25 of the row before, and numbers too large for an int end at 2147483647.
  for (auto &c : configs) {
    animTimeConfigure(&time, c.frames, c.perSecond);
    EXPECT_EQ(time.frameCount, c.frameCount) << c.frames;
    EXPECT_EQ(time.framesPerSecond, c.framesPerSecond) << c.perSecond;
  }
  // A value other than the default 150, so that a second filling in of defaults would show.
  time.frameCount = 77;
  animTimeFirstOpen(&time);  // only the first opening sets the defaults
  EXPECT_EQ(time.frameCount, 77);
}
