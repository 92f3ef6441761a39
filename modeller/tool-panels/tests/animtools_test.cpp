// The skeleton and animation tools: the toolbox tables, the bone panels
// and their callbacks (joint choices, limits, bone ends with a start moved
// onto the end refused), the per-bone joint panels of a pose (clamping,
// rows by free axis, freed when removed), the "bone weighting" dialog
// applying only changed rows, bone deletion, the "Join Definition" window,
// the sequence, keyframe and pose-edit steps (time answers, paste, cut,
// delete), the play loop's poses and stops, and the skinned vertices of a
// posed keyframe judged by Eigen.
#include <gtest/gtest.h>
#include <math.h>

#include <Eigen/Geometry>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "3dedanim.h"
#include "3dmdanim.h"
#include "3dmdjoint.h"
#include "grcontainer.h"
#include "scenetest.h"
#include "zkbe_main.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

namespace {

// The static panels are built once per program; their child arrays go
// before the allocator's report is read.
class AnimPanelsRelease : public ::testing::Environment {
 public:
  // Runs once, after the last test of the program, because the tests share the static panels and
  // rebuild them in place. The test framework owns the environment registered below and deletes it
  // itself.
  void TearDown() override { paramsFreeAnim(); }
};
::testing::Environment *const animPanelsRelease = ::testing::AddGlobalTestEnvironment(new AnimPanelsRelease);

// What a test tells the hooks to answer and what the hooks saw. The hooks are plain function
// pointers, so their lambdas capture nothing and reach this record through the global pointer
// below.
struct Script {
  std::deque<std::string> answers;         // the string dialog's answers in turn, then its preset
  std::vector<std::string> asked;          // "title: prompt [preset]"
  // Row 0 is the root, row 1 "upper" and row 2 "lower" with the skeleton that arm() builds. A row
  // left out keeps the text the dialog was given.
  std::map<int, std::string> weightEdits;  // row -> typed text in "bone weighting"
  int weightAnswer = 1;                    // 1 OK, 0 Cancel
  std::vector<std::string> weightShown;    // "name=mean" per row
  std::vector<int> weightDialog;           // its width and height, a cell's width and height
  std::vector<std::string> status;         // play texts
  // Called once per event pass of the play loop. Unless a test's pump stops the loop or changes
  // what it plays, the loop has no reason to end.
  std::function<void()> pump;              // one pass's events
  // The step is added before the value is returned, so the first reading is already one tick past
  // now. With the default tick of 0 the clock stands still.
  int now = 0, tick = 0;                   // the clock and its step per reading
  std::vector<bone3dDef *> articulated;
  // Counts the calls asking the main window to set up its parameter panels again.
  int rebuilds = 0;
};
// Set by SetUp to the running fixture's own record, so each test starts with empty lists and
// default answers.
Script *script;

// Puts scripted hooks and a private panel area in place of the program's, and offers the arm
// skeleton with its selections and sequences. Most tests call arm() first, since obj_, upper_ and
// lower_ are null until then.
class AnimToolTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    script = &script_;
    // The hook tables and the panel area are globals that outlive the fixture. They are saved
    // before the first overwrite so that TearDown can give them back.
    saved_ = anim3dHooks;
    savedFrame_ = paramsFrameHooks;
    savedParams_ = params;
    area_.type = grContainer;
    area_.width = 200;
    area_.height = 400;
    // Panels added by the tools land in area_, so a test can count its children and read its
    // redraw flag.
    params = &area_;
    // A step different from 1, so that the translation panel can be seen to take its input step
    // from the grid while the rotation panel does not.
    edit3d.gridStepX = 0.5f;
    // An index of -1 names no sequence or keyframe. Zero would name the first one as soon as a
    // test creates it.
    edit3d.sequenceIndex = edit3d.keyframeIndex = -1;
    // Answers with the next scripted text, or with the preset once the script is used up, as a
    // user who accepts the dialog unchanged. The answer is static because the returned pointer
    // must outlive this call; the next question overwrites it.
    anim3dHooks.askString = [](const char *title, const char *prompt, const char *preset) {
      script->asked.push_back(std::string(title) + ": " + prompt + " [" + preset + "]");
      static std::string answer;
      answer = script->answers.empty() ? preset : script->answers.front();
      if (!script->answers.empty()) script->answers.pop_front();
      return (char *)answer.c_str();
    };
    // Plays the user of the weighting dialog. The shown texts are recorded before the edits are
    // written, so weightShown holds what the tool computed and not what was typed. Column 0 is the
    // bone's name and column 1 its mean weight.
    anim3dHooks.askArray = [](const char *, int width, int height, arrayDef *array) {
      script->weightDialog = {width, height, array->cellWidth, array->cellHeight};
      for (int r = 0; r < array->rows; r++)
        script->weightShown.push_back(std::string(arrayCell(array, 0, r)->text) + "=" + arrayCell(array, 1, r)->text);
      for (const auto &[row, text] : script->weightEdits) arraySetText(array, 1, row, text.c_str());
      return script->weightAnswer;
    };
    anim3dHooks.articulationWinOpen = [](bone3dDef *bone) {
      script->articulated.push_back(bone);
      return bone;
    };
    anim3dHooks.showStatus = [](const char *text) { script->status.push_back(text); };
    // The test for an empty pump is needed because calling an empty std::function throws.
    anim3dHooks.pumpEvents = [] {
      if (script->pump) script->pump();
    };
    anim3dHooks.currentView = [] { return &view_; };
    // The assignment's result is the new time, so successive readings go now + tick, now + 2 *
    // tick and so on. A negative tick gives a clock that runs backwards.
    anim3dHooks.clock = [] { return script->now += script->tick; };
    paramsFrameHooks.win3dSetParams = [] {
      script->rebuilds++;
      return 1;
    };
  }
  void TearDown() override {
    // The per-bone panels leave the parameter area when they are freed, so this comes while params
    // still points at area_ and before the area is emptied.
    paramsSkeletonAnimFree();
    containerRemoveAll(&area_);
    freeKeyframe(edit3d.keyframe);
    freeKeyframe(edit3d.keyframeCopy);
    // Both pointers are cleared after the frees, so the global edit state keeps no address of a
    // freed keyframe.
    edit3d.keyframe = edit3d.keyframeCopy = nullptr;
    anim3dHooks = saved_;
    paramsFrameHooks = savedFrame_;
    params = savedParams_;
    SceneTest::TearDown();
  }

  // A strip of 12 vertices (2 per row, rows y = 0, 10, ..., 50) with an
  // arm: the root (0,0)-(0,10) fixed, "upper" (0,10)-(0,30) and "lower"
  // (0,30)-(0,50), rotation joints with x and z free (-90..90), y fixed. Rows 0-1 on the
  // root, row 2 half root half upper, row 3 on upper, rows 4-5 on lower.
  void arm() {
    obj3dDef *mesh = gridMesh(1, 5);
    for (int i = 0; i < mesh->nbPoints; i++) {
      // The grid comes with unit spacing: x 0 and 1 become -5 and 5, and y 0 to 5 become 0 to 50.
      // Row r holds vertices 2r and 2r + 1, so vertex 6 lies at (-5, 30, 0) and vertex 11 at (5,
      // 50, 0).
      point3dDef &p = mesh->points[i];
      p.local = {p.local.x * 10 - 5, p.local.y * 10, 0};
      // The world position serves as the rest position: the skinning test reads it after local has
      // been overwritten by a pose.
      p.world = p.local;
    }
    obj_ = addObject(mesh, "Strip");
    bone3dDef *root = newBone3d(&obj_->mesh);
    // The root's frame is written by hand with zAxis along the bone. It follows the rule Y =
    // direction x X: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    root->center.local = {0, 0, 0};
    root->zAxis.local = {0, 1, 0};
    root->xAxis.local = {1, 0, 0};
    root->yAxis.local = {0, 0, -1};
    root->length = 10;
    obj_->bones = root;
    point3dDef a{}, b{}, c{};
    a.local = {0, 10, 0};
    b.local = {0, 30, 0};
    c.local = {0, 50, 0};
    // Each bone starts where its father ends. The order of creation also fixes the joints of a
    // keyframe: joint 0 is the root's, joint 1 that of upper and joint 2 that of lower.
    upper_ = addBone3d(root, &a, &b, "upper");
    lower_ = addBone3d(upper_, &b, &c, "lower");
    for (bone3dDef *bone : {upper_, lower_}) {
      bone->joint = JOINT_ROTATION;
      bone->minXRot = bone->minZRot = -90;
      bone->maxXRot = bone->maxZRot = 90;
      // Equal limits mark an axis as not free, which is why the per-bone panels show no y row for
      // these bones.
      bone->minYRot = bone->maxYRot = 0;
    }
    // Replaces a bone's attachments. The two arrays run in parallel: weights[k] belongs to the
    // vertex vertexIndexes[k], so both are resized to the same count before either is filled.
    auto attach = [](bone3dDef *bone, std::vector<std::pair<int, float>> weights) {
      bone->nbVertices = (int)weights.size();
      bone->vertexIndexes = (int *)gRealloc(bone->vertexIndexes, bone->nbVertices * (int)sizeof(int));
      bone->weights = (float *)gRealloc(bone->weights, bone->nbVertices * (int)sizeof(float));
      for (size_t k = 0; k < weights.size(); k++) {
        bone->vertexIndexes[k] = weights[k].first;
        bone->weights[k] = weights[k].second;
      }
    };
    // The weights of each vertex add up to 1 over the three bones. Vertices 4 and 5 are shared, .5
    // here and .5 on upper, so a blended vertex is always present in the tests.
    attach(root, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, .5f}, {5, .5f}});
    attach(upper_, {{4, .5f}, {5, .5f}, {6, 1}, {7, 1}});
    attach(lower_, {{8, 1}, {9, 1}, {10, 1}, {11, 1}});
    edit3d.animObj = obj_;
    selectBones({root});
  }
  // Selects these bones in the order given. The loop runs backwards because addElem puts its
  // element at the head of the list; the first bone of the vector so becomes the first selected,
  // which is the one several tools act on. An empty vector leaves nothing selected.
  void selectBones(const std::vector<bone3dDef *> &bones) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindBone;
    for (auto it = bones.rbegin(); it != bones.rend(); ++it) {
      selected3dDef *entry = newSelected3d(obj_);
      entry->bone = *it;
      addElem(&edit3d.selection, entry);
    }
  }
  // Built backwards for the same reason as the bone selection. The indexes are stored unchecked,
  // so a test may select a vertex twice or one beyond the mesh.
  void selectVertices(const std::vector<int> &vertices) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindVertex;
    for (auto it = vertices.rbegin(); it != vertices.rend(); ++it) {
      selected3dDef *entry = newSelected3d(obj_);
      entry->index = *it;
      addElem(&edit3d.selection, entry);
    }
  }
  // Keeps the stored order, so a comparison also checks that new attachments go at the end and
  // that a removal does not reorder the rest.
  static std::vector<std::pair<int, float>> weightsOf(const bone3dDef *bone) {
    std::vector<std::pair<int, float>> out;
    for (int k = 0; k < bone->nbVertices; k++) out.push_back({bone->vertexIndexes[k], bone->weights[k]});
    return out;
  }
  // A sequence "walk" of keyframes at these times, the upper bone turned
  // about x by 10 degrees per keyframe; made current.
  sequence3dDef *walk(const std::vector<int> &times) {
    // The list of sequences is made once and kept, so several calls on one object add several
    // sequences.
    if (!obj_->sequences) obj_->sequences = newSequences3d();
    sequence3dDef *sequence = newSequence3d("walk");
    for (size_t i = 0; i < times.size(); i++) {
      keyframeDef *k = newKeyframe(obj_->bones);
      k->time = times[i];
      // Gives each keyframe a turn that identifies it: with times {0, 2000} the first holds 0
      // degrees and the second 10. Joint 1 is the upper bone's.
      k->joints[1]->xRot = 10.0f * (float)i;
      sequence3dAddKeyframe(sequence, k);
    }
    sequences3dAddSequence(obj_->sequences, sequence);
    // The new sequence is the last of the list, so its index is the count less one. Without this
    // the tools would still work on the sequence chosen before.
    edit3d.sequenceIndex = obj_->sequences->nbSequences - 1;
    return sequence;
  }
  std::vector<int> times(const sequence3dDef *sequence) {
    std::vector<int> out;
    for (int i = 0; i < sequence->nbKeyframes; i++) out.push_back(sequence->keyframes[i]->time);
    return out;
  }
  // Copies the current positions, so the result stays comparable after another pose has
  // overwritten the mesh.
  std::vector<vector3d> positions() {
    std::vector<vector3d> out;
    for (int i = 0; i < obj_->mesh.nbPoints; i++) out.push_back(obj_->mesh.points[i].local);
    return out;
  }

  Script script_;
  anim3dHooksDef saved_;
  paramsFrameHooksDef savedFrame_;
  containerDef *savedParams_ = nullptr;
  containerDef area_{};
  // Static because the currentView hook cannot capture the fixture. It therefore keeps its values
  // from one test to the next, and a test that depends on a flag sets it first.
  static inline ed3dDrawDef view_{};
  editObj3dDef *obj_ = nullptr;
  bone3dDef *upper_ = nullptr, *lower_ = nullptr;
};

// Compares each coordinate on its own, so the distance between the points may be a little larger
// than the tolerance.
void expectNear(const vector3d &a, const vector3d &b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// The cell counts the panel's children in their stored order. The cast is unchecked: the caller
// must name a cell that holds a prompt.
const char *promptText(const paramsPanelDef &panel, int cell) {
  return ((const promptDef *)panel.children[cell])->text;
}

}  // namespace

TEST_F(AnimToolTest, TheSixToolboxesAreRegisteredWithTheirCountsTipsAndKeys) {
  anim3dInitTools();
  const struct {
    toolTableId id;
    int count;
    int entry;
    const char *label, *tip, *key;
  } rows[] = {
      {toolsAnimation3d, 12, 3, nullptr, "Remove the selected bone", "boneDel"},
      {toolsAnimation3d, 12, 11, nullptr, "save skeleton and animation", "boneSave"},
      {toolsAnimWeight3d, 4, 1, nullptr, nullptr, nullptr},
      {toolsSequence3d, 6, 4, "Dup", "Not done", "animSeqDup"},
      {toolsKeyframe3d, 9, 6, "Cpy", "Copy the selected keyframe", "animKeyCopy"},
      {toolsPosEdit3d, 4, 1, "ik", "Inverse Kinematic edit", "animPosIk"},
      {toolsPlay3d, 3, 2, nullptr, "Stop playing", "animPlayOk"},
  };
  // A null label in a row means the label is not checked. A null tip or key is checked: the string
  // comparison then demands that the table holds null too, as for the weight toolbox.
  for (const auto &r : rows) {
    const toolTableDef &table = toolTables[r.id];
    // Stops the test here when a table was not registered, because the entry below is read through
    // this pointer.
    ASSERT_NE(table.table, nullptr) << table.name;
    EXPECT_EQ(table.count, r.count) << table.name;
    const toolFuncDef &tool = table.table[r.entry];
    EXPECT_STREQ(tool.tip, r.tip) << table.name;
    EXPECT_STREQ(tool.key, r.key) << table.name;
    if (r.label) {
      EXPECT_STREQ(tool.label, r.label) << table.name;
    }
  }
}

TEST_F(AnimToolTest, TheBonePanelsHaveTheirCellsAndTheJointChoiceFollowsTheSelection) {
  arm();
  paramsAnimSkeletonInit();
  EXPECT_STREQ(paramsAnimSkeleton.drop.title, "Skeleton");
  EXPECT_EQ(paramsAnimSkeleton.grid.nbRows, 6);
  EXPECT_STREQ(promptText(paramsAnimSkeleton, 4), "# bones :");
  paramsAnimTranslationInit();
  // The translation limits step by the grid's 0.5 set in SetUp, as they are lengths; the rotation
  // limits further down step by 1.
  EXPECT_FLOAT_EQ(((ffvalInputDef *)paramsAnimTranslation.fields[pfJointMin])->step, 0.5f);
  paramsAnimRotationInit();
  EXPECT_EQ(paramsAnimRotation.grid.nbRows, 9);
  EXPECT_STREQ(promptText(paramsAnimRotation, 7), "Y Axe");
  EXPECT_FLOAT_EQ(((ffvalInputDef *)paramsAnimRotation.fields[pfJointMaxZ])->step, 1.0f);

  // "Bone": five prompts, each over the field the refresh writes
  selectBones({upper_});
  paramsBoneInit();
  // Ten rows for five prompts and five fields put one cell in each row, so prompt i is child 2i
  // and its field child 2i + 1. The loop below depends on that count and therefore follows an
  // assertion that ends the test.
  ASSERT_EQ(paramsBone.grid.nbRows, 10);
  const char *const boneRows[5] = {"Bone :", "Father :", "# childs :", "# vertices :", "Joint :"};
  const int boneSlots[5] = {pfBoneName, pfBoneFather, pfBoneChilds, pfBoneVertices, pfBoneJoint};
  for (int i = 0; i < 5; i++) {
    EXPECT_STREQ(promptText(paramsBone, 2 * i), boneRows[i]);
    EXPECT_EQ(paramsBone.fields[boneSlots[i]], paramsBone.children[2 * i + 1]) << boneRows[i];
  }

  const struct {
    std::vector<bone3dDef *> selected;
    const char *first;
    int disabled;
  } cases[] = {
      {{}, nullptr, 1},
      {{obj_->bones}, "Root", 1},
      {{upper_}, "Fixed", 0},
  };
  // The combo is read from its slot again after each init, since the panel is filled anew for the
  // current selection. With nothing selected the expected first item is null; the root gets a
  // disabled "Root"; a bone with a father gets the joint types, starting with "Fixed".
  for (const auto &c : cases) {
    selectBones(c.selected);
    paramsBoneInit();
    auto *combo = (comboDef *)paramsBone.fields[pfBoneJoint];
    ASSERT_NE(combo, nullptr);
    EXPECT_STREQ(combo->items[0], c.first);
    EXPECT_EQ(combo->disabled, c.disabled);
  }
}

TEST_F(AnimToolTest, TheJointChoiceAndLimitPanelsWriteTheFirstSelectedBone) {
  arm();
  paramsBoneInit();
  paramsAnimTranslationInit();
  paramsAnimRotationInit();
  // The combo built for the root is kept while the selection changes. The callback looks up the
  // selected bone when it is called, not when the panel was built.
  auto *combo = (comboDef *)paramsBone.fields[pfBoneJoint];
  selectBones({});
  combo->current = JOINT_TRANSLATION;
  EXPECT_EQ(paramsBoneCallback(combo), 1);
  EXPECT_EQ(script->rebuilds, 0);  // nothing selected: nothing done

  // Installed after the call without a selection, so the log of calls holds what the accepted
  // choice does and nothing before it.
  edit3dHooks.modeler3dRedraw = [] { calls().push_back("redraw"); };
  // Two bones are selected to show that the choice goes to the first alone: lower stays a rotation
  // joint.
  selectBones({upper_, lower_});
  paramsBoneCallback(combo);
  EXPECT_EQ(upper_->joint, JOINT_TRANSLATION);
  EXPECT_EQ(lower_->joint, JOINT_ROTATION);
  EXPECT_EQ(script->rebuilds, 1);  // "Trans. Joint" replaces "Rot. Joint"
  EXPECT_EQ(area_.redraw, 1);
  EXPECT_EQ(calls(), std::vector<std::string>{"redraw"});
  // the first choice is a joint type like the others
  combo->current = JOINT_FIXED;
  EXPECT_EQ(paramsBoneCallback(combo), 1);
  EXPECT_EQ(upper_->joint, JOINT_FIXED);
  combo->current = JOINT_TRANSLATION;
  paramsBoneCallback(combo);

  ((ffvalInputDef *)paramsAnimTranslation.fields[pfJointMin])->value = -2;
  ((ffvalInputDef *)paramsAnimTranslation.fields[pfJointMax])->value = 7;
  paramsAnimTranslationCallback(nullptr);
  EXPECT_EQ(upper_->minTrans, -2);
  EXPECT_EQ(upper_->maxTrans, 7);
  // The six slots from pfJointMin on run minimum then maximum for x, y and z. They get 10, 20, ...
  // 60, all different, so two limits exchanged by the callback would show.
  for (int i = 0; i < 6; i++) ((ffvalInputDef *)paramsAnimRotation.fields[pfJointMin + i])->value = 10.0f * (i + 1);
  // The rotation limits are written although the bone is a translation joint at this point: the
  // callback does not depend on the joint type.
  paramsAnimRotationCallback(nullptr);
  const float limits[6] = {upper_->minXRot, upper_->maxXRot, upper_->minYRot,
                           upper_->maxYRot, upper_->minZRot, upper_->maxZRot};
  for (int i = 0; i < 6; i++) EXPECT_EQ(limits[i], 10.0f * (i + 1)) << i;
}

TEST_F(AnimToolTest, MovingABoneEndKeepsTheOtherAndAStartMovedOntoTheEndIsRefused) {
  arm();
  paramsAnimBoneInit();
  selectBones({upper_});
  // Fills three neighbouring fields, x then y then z from the given slot, as typing would. Nothing
  // moves until the matching callback is called.
  auto typed = [](int first, vector3d p) {
    ((ffvalInputDef *)paramsAnimBone.fields[first])->value = p.x;
    ((ffvalInputDef *)paramsAnimBone.fields[first + 1])->value = p.y;
    ((ffvalInputDef *)paramsAnimBone.fields[first + 2])->value = p.z;
  };
  typed(pfBoneStartX, {10, 10, 0});
  paramsAnimBoneStartCallback(nullptr);
  vector3d end;
  // The bone stores its start, direction and length, so the end is derived. Moving the start to
  // (10, 10, 0) with the end held at (0, 30, 0) must change both direction and length: sqrt(10 *
  // 10 + 20 * 20) = sqrt(500).
  ed3ddrawBoneEnd(upper_, &end);
  expectNear(end, {0, 30, 0});
  expectNear(upper_->center.local, {10, 10, 0});
  EXPECT_NEAR(upper_->length, sqrtf(500), 1e-4);
  // the frame stays orthonormal: X perpendicular to the direction, Y = d x X
  const vector3d &d = upper_->zAxis.local, &x = upper_->xAxis.local, &y = upper_->yAxis.local;
  EXPECT_NEAR(d.x * x.x + d.y * x.y + d.z * x.z, 0, 1e-5);
  expectNear(y, {d.y * x.z - d.z * x.y, d.z * x.x - d.x * x.z, d.x * x.y - d.y * x.x});

  // Now the start must hold: from (10, 10, 0) to (10, 40, 0) the length is 30.
  typed(pfBoneEndX, {10, 40, 0});
  paramsAnimBoneEndCallback(nullptr);
  expectNear(upper_->center.local, {10, 10, 0});
  EXPECT_NEAR(upper_->length, 30, 1e-4);

  const bone3dDef before = *upper_;
  // The start is typed onto the end just set. A bone of length zero would have no direction to
  // build its frame from, so the bone keeps its values and the fields are filled from it again.
  typed(pfBoneStartX, {10, 40, 0});
  paramsAnimBoneStartCallback(nullptr);
  expectNear(upper_->center.local, before.center.local);
  EXPECT_EQ(upper_->length, before.length);
  EXPECT_EQ(((ffvalInputDef *)paramsAnimBone.fields[pfBoneStartY])->value, 10);  // shown again
}

TEST_F(AnimToolTest, APoseValueIsLoweredToTheMaximumThenRaisedToTheMinimum) {
  const struct {
    float value, min, max, expected;
  } cases[] = {{50, 0, 10, 10}, {-5, 0, 10, 0}, {4, 0, 10, 4}, {5, 8, 2, 8}, {1, 8, 2, 8}};
  // The last two cases have a minimum of 8 above a maximum of 2. A value of 5 is lowered to 2 and
  // then raised to 8, so the minimum wins; doing the steps in the other order would give 2.
  for (const auto &c : cases) EXPECT_EQ(anim3dClampPose(c.value, c.min, c.max), c.expected) << c.value;
}

TEST_F(AnimToolTest, PerBonePanelsHaveARowPerFreeAxisAndTheirInputsPoseTheMeshWithinTheLimits) {
  arm();
  upper_->minZRot = upper_->maxZRot = 0;  // only x is free
  lower_->minXRot = lower_->maxXRot = lower_->minZRot = lower_->maxZRot = 0;
  bone3dDef *slide = nullptr, *wrist = nullptr;
  {
    point3dDef a{}, b{}, c{};
    a.local = {0, 50, 0};
    b.local = {0, 60, 0};
    c.local = {0, 70, 0};
    // The chain goes on from the end of lower, one sliding bone and then one turning bone, so that
    // each kind of panel appears. Both are added before the pose starts, because a keyframe gets
    // its joints from the bones existing when it is made.
    slide = addBone3d(lower_, &a, &b, "slide");
    slide->joint = JOINT_TRANSLATION;
    slide->minTrans = 0;
    slide->maxTrans = 10;
    wrist = addBone3d(slide, &b, &c, "wrist");  // only z is free
    wrist->joint = JOINT_ROTATION;
    wrist->minXRot = wrist->maxXRot = wrist->minYRot = wrist->maxYRot = 0;
    wrist->minZRot = -30;
    wrist->maxZRot = 30;
  }
  anim3dPosEditCallback(nullptr);
  ASSERT_NE(edit3d.keyframe, nullptr);
  EXPECT_EQ(edit3d.action, actionPoseEdit);
  // The pending action remembers where the pose was started. It decides what ending the pose does
  // and which tool comes back.
  EXPECT_EQ(edit3d.pendingAction, actionBoneSelect);
  paramsSkeletonAnimInit();
  paramsSkeletonAnimAddToParams();
  // Four records for five bones: the root has none. They follow the order of the bones down the
  // chain, which the lookups by position below rely on.
  ASSERT_EQ(nbElem(skeletonAnimParams), 4);
  EXPECT_EQ(containerNbGrObj(&area_), 4);

  auto *upperRec = (skeletonAnimParamDef *)getNthElem(&skeletonAnimParams, 0);
  auto *lowerRec = (skeletonAnimParamDef *)getNthElem(&skeletonAnimParams, 1);
  auto *slideRec = (skeletonAnimParamDef *)getNthElem(&skeletonAnimParams, 2);
  auto *wristRec = (skeletonAnimParamDef *)getNthElem(&skeletonAnimParams, 3);
  // A record holds a rotation panel or a translation panel according to its bone's joint. The
  // assertion comes before these pointers are followed.
  ASSERT_TRUE(upperRec->rotation && lowerRec->rotation && slideRec->translation && wristRec->rotation);
  EXPECT_STREQ(upperRec->rotation->panel.drop.title, "upper");
  EXPECT_EQ(upperRec->rotation->nbRows, 1);
  EXPECT_EQ(upperRec->rotation->panel.grid.nbColumns, 2);
  EXPECT_STREQ(upperRec->rotation->prompts[0].text, "x:");
  EXPECT_EQ(upperRec->rotation->inputs[0].flags, (unsigned)(GR_INPUT_MIN | GR_INPUT_MAX));
  EXPECT_EQ(upperRec->rotation->inputs[0].reformat, 1);  // shows the bone's turn
  EXPECT_EQ(lowerRec->rotation->nbRows, 0);              // its title alone
  EXPECT_STREQ(lowerRec->rotation->panel.drop.title, "lower");
  EXPECT_EQ(lowerRec->rotation->panel.children[0], nullptr);
  EXPECT_EQ(lowerRec->rotation->panel.children[1], nullptr);
  EXPECT_STREQ(slideRec->translation->prompts[0].text, "trans. :");
  ASSERT_EQ(wristRec->rotation->nbRows, 1);
  EXPECT_STREQ(wristRec->rotation->prompts[0].text, "z:");
  // Row 0 of this panel is the z axis, as x and y are not free. The input must therefore find its
  // axis by the row's meaning and not by the row number, or the typed value would end in xRot.
  ffvalInputDef *zRot = &wristRec->rotation->inputs[0];
  zRot->value = -45;
  paramsSkeletonAnimTransRotInputCallback(zRot);
  EXPECT_EQ(wristRec->joint->zRot, -30);
  EXPECT_EQ(wristRec->joint->xRot, 0);

  ffvalInputDef *trans = &slideRec->translation->inputs[0];
  trans->value = 50;
  paramsSkeletonAnimTransRotInputCallback(trans);
  EXPECT_EQ(slideRec->joint->trans, 10);
  EXPECT_EQ(trans->value, 10);  // shown as stored
  ffvalInputDef *xRot = &upperRec->rotation->inputs[0];
  // 120 is held at the upper bone's maximum of 90, which also makes the resulting position easy to
  // work out.
  xRot->value = 120;
  paramsSkeletonAnimTransRotInputCallback(xRot);
  EXPECT_EQ(upperRec->joint->xRot, 90);
  // The expected point for vertex 6: at rest it lies 20 above the bone's start, so a quarter turn
  // brings y down to 10 and sends the 20 into z. The sign depends on which way the bone's X axis
  // was built, so it is read from the bone.
  EXPECT_EQ(upper_->xRot, 90);  // the pose copies the joint into its bone
  // vertex 6 (row 3, on upper alone) turned a quarter about x around (0, 10, 0)
  expectNear(obj_->mesh.points[6].local, {-5, 10, upper_->xAxis.local.x > 0 ? 20.0f : -20.0f}, 1e-3f);

  // An input that belongs to no panel: the callback answers 1 as usual and must leave the pose
  // alone.
  ffvalInputDef stranger{};
  const std::vector<vector3d> before = positions();
  EXPECT_EQ(paramsSkeletonAnimTransRotInputCallback(&stranger), 1);
  for (size_t i = 0; i < before.size(); i++) expectNear(obj_->mesh.points[i].local, before[i]);

  // The pose was started from the bone tools, so nothing is stored in a sequence; the panels go
  // and the mesh returns to rest.
  posEdit3dEndCallback(nullptr);  // test deformation ends: rest shape back
  EXPECT_EQ(skeletonAnimParams, nullptr);
  EXPECT_EQ(containerNbGrObj(&area_), 0);  // freed panels left the area
  EXPECT_EQ(edit3d.action, actionBoneSelect);
  expectNear(obj_->mesh.points[6].local, {-5, 30, 0});
}

TEST_F(AnimToolTest, EachTypedTurnIsHeldWithinTheLimitsOfItsOwnAxis) {
  arm();
  // Limits of 10, 20 and 30 for x, y and z, all different, so a value held by another axis's
  // limits would show. As no pair is equal, the panel gets all three rows.
  upper_->minXRot = -10;
  upper_->maxXRot = 10;
  upper_->minYRot = -20;
  upper_->maxYRot = 20;
  upper_->minZRot = -30;
  upper_->maxZRot = 30;
  anim3dPosEditCallback(nullptr);
  paramsSkeletonAnimInit();
  edit3dHooks.modeler3dRedraw = [] { calls().push_back("redraw"); };
  auto *upperRec = (skeletonAnimParamDef *)getNthElem(&skeletonAnimParams, 0);
  ASSERT_TRUE(upperRec->rotation && upperRec->joint);
  ASSERT_EQ(upperRec->rotation->nbRows, 3);
  const char *const letters[3] = {"x:", "y:", "z:"};
  // These point into the pose keyframe's joint. They stay valid because no new pose is started
  // while the loops run.
  float *const turns[3] = {&upperRec->joint->xRot, &upperRec->joint->yRot, &upperRec->joint->zRot};
  for (int axis = 0; axis < 3; axis++) {
    EXPECT_STREQ(upperRec->rotation->prompts[axis].text, letters[axis]);
    // One value above the maximum, one below the minimum and one inside. For y they must become
    // 20, -20 and 5.
    for (float typed : {100.0f, -100.0f, 5.0f}) {
      ffvalInputDef *input = &upperRec->rotation->inputs[axis];
      input->value = typed;
      // The log and the redraw flag are reset for each typed value, so every single input must ask
      // for its own redraw.
      calls().clear();
      area_.redraw = 0;
      EXPECT_EQ(paramsSkeletonAnimTransRotInputCallback(input), 1);
      EXPECT_EQ(area_.redraw, 1);
      EXPECT_EQ(calls(), std::vector<std::string>{"redraw"});
      const float limit = 10.0f * (float)(axis + 1);
      const float expected = typed > limit ? limit : typed < -limit ? -limit : typed;
      EXPECT_EQ(*turns[axis], expected) << letters[axis] << " typed " << typed;
    }
  }
}

TEST_F(AnimToolTest, APoseKeyframeReplacedWhileItsPanelsLiveGetsPanelsOfItsOwn) {
  arm();
  anim3dPosEditCallback(nullptr);
  paramsSkeletonAnimInit();
  // Kept to check the first panels before the keyframe is replaced. It is not used afterwards,
  // since the second call frees that keyframe.
  const keyframeDef *first = edit3d.keyframe;
  ASSERT_EQ(((skeletonAnimParamDef *)skeletonAnimParams->element)->joint, first->joints[1]);
  anim3dPosEditCallback(nullptr);  // a new pose keyframe, the old one freed
  // The panels hold pointers to the keyframe's joints. If this init kept the ones already built,
  // their inputs would write into a freed keyframe.
  paramsSkeletonAnimInit();
  EXPECT_EQ(((skeletonAnimParamDef *)skeletonAnimParams->element)->joint, edit3d.keyframe->joints[1]);
}

TEST_F(AnimToolTest, BoneWeightingAppliesOnlyTheRowsTheUserChanged) {
  arm();
  // No case edits row 0, so the root's weights must come through all six unchanged. They are taken
  // once and never reset.
  const std::vector<std::pair<int, float>> rootBefore = weightsOf(obj_->bones);
  // Fixes the height of a text line so that the dialog's size can be computed: 3 rows of 14 plus
  // 10 is 52. The destructor puts the old height back however the test is left.
  struct ScopedLineHeight {
    int saved = lineHeight;
    ScopedLineHeight() { lineHeight = 14; }
    ~ScopedLineHeight() { lineHeight = saved; }
  } font;
  struct Case {
    const char *name;
    std::map<int, std::string> edits;
    int answer;
    std::vector<std::pair<int, float>> upper, lower;
  };
  // A row counts as changed when its text differs from the one shown. Writing back an untouched
  // mean would be wrong: upper shows 0.666667, which would flatten its weights of .5, .5 and 1.
  const Case cases[] = {
      // every row left at its mean over the selected attached vertices
      // (upper: 4, 5, 6): nothing changes
      {"unchanged", {}, 1, {{4, .5f}, {5, .5f}, {6, 1}, {7, 1}}, {{8, 1}, {9, 1}, {10, 1}, {11, 1}}},
      // 0.25 on upper: the attached get it, 9 is attached after them
      {"typed",
       {{1, "0.25"}},
       1,
       {{4, .25f}, {5, .25f}, {6, .25f}, {7, 1}, {9, .25f}},
       {{8, 1}, {9, 1}, {10, 1}, {11, 1}}},
      // 0 on lower detaches the selected 9, keeping the order of the rest
      {"zero", {{2, "0"}}, 1, {{4, .5f}, {5, .5f}, {6, 1}, {7, 1}}, {{8, 1}, {10, 1}, {11, 1}}},
      // 0 on upper detaches the first selected vertex too
      {"zero on the first", {{1, "0"}}, 1, {{7, 1}}, {{8, 1}, {9, 1}, {10, 1}, {11, 1}}},
      // 0.5 on lower, which holds the second selected alone: the first, third
      // and fourth are attached after its own
      {"typed on a bone holding few",
       {{2, "0.5"}},
       1,
       {{4, .5f}, {5, .5f}, {6, 1}, {7, 1}},
       {{8, 1}, {9, .5f}, {10, 1}, {11, 1}, {4, .5f}, {5, .5f}, {6, .5f}}},
      {"cancelled",
       {{1, "0.25"}, {2, "0"}},
       0,
       {{4, .5f}, {5, .5f}, {6, 1}, {7, 1}},
       {{8, 1}, {9, 1}, {10, 1}, {11, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Puts a bone's attachments back, since the cases change them and share one skeleton. The
    // count is set first because both arrays are sized from it.
    auto reset = [](bone3dDef *bone, std::vector<std::pair<int, float>> w) {
      bone->nbVertices = (int)w.size();
      bone->vertexIndexes = (int *)gRealloc(bone->vertexIndexes, bone->nbVertices * (int)sizeof(int));
      bone->weights = (float *)gRealloc(bone->weights, bone->nbVertices * (int)sizeof(float));
      for (size_t k = 0; k < w.size(); k++) {
        bone->vertexIndexes[k] = w[k].first;
        bone->weights[k] = w[k].second;
      }
    };
    reset(upper_, {{4, .5f}, {5, .5f}, {6, 1}, {7, 1}});
    reset(lower_, {{8, 1}, {9, 1}, {10, 1}, {11, 1}});
    // Vertex 9 counts once and 40 is passed over, as the mesh has 12 vertices. This leaves 4, 9, 5
    // and 6, the order in which newly attached vertices are appended.
    selectVertices({4, 9, 5, 6, 9, 40});  // a repeat and an index beyond the mesh
    script->weightEdits = c.edits;
    script->weightAnswer = c.answer;
    script->weightShown.clear();
    animWeightOkCallback(nullptr);
    // Each mean is taken over the selected vertices attached to that bone: root (.5 + .5) / 2 =
    // 0.5, upper (.5 + .5 + 1) / 3 = 0.666667, and lower has 9 alone, so 1. These texts are the
    // same in each case because the skeleton is reset.
    EXPECT_EQ(script->weightShown, (std::vector<std::string>{"root=0.5", "upper=0.666667", "lower=1"}));
    // two columns of cells 80 wide and a line high, and 10 more each way
    EXPECT_EQ(script->weightDialog, (std::vector<int>{170, 3 * 14 + 10, 80, 14}));
    EXPECT_EQ(weightsOf(upper_), c.upper);
    EXPECT_EQ(weightsOf(lower_), c.lower);
    EXPECT_EQ(weightsOf(obj_->bones), rootBefore);
    EXPECT_EQ(edit3d.action, actionBoneSelect);
    EXPECT_EQ(edit3d.selectKind, selKindBone);
    // Accepting empties the selection even when no row changed; cancelling leaves it. Both return
    // to the bone tools.
    EXPECT_EQ(edit3d.selection == nullptr, c.answer == 1);
  }
}

TEST_F(AnimToolTest, DeletingABoneHandsItsSonsToItsFatherAndTheRootStays) {
  arm();
  anim3dPosEditCallback(nullptr);
  // A clipboard copy is made so that both keyframes of the edit state can be checked. Each had
  // three joints and must lose the one whose bone is deleted.
  edit3d.keyframeCopy = keyframeDup(edit3d.keyframe);
  selectBones({upper_});
  anim3dDelBonesCallback();
  // Ends the test if the father does not have exactly one son, because the next line reads
  // sons[0].
  ASSERT_EQ(obj_->bones->nbSons, 1);
  EXPECT_EQ(obj_->bones->sons[0], lower_);
  EXPECT_EQ(lower_->father, obj_->bones);
  // The deleted bone's entry must not stay selected. Its father takes its place, which also makes
  // the root the target of the second deletion.
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->bone, obj_->bones);
  EXPECT_EQ(edit3d.keyframe->nbJoints, 2);
  EXPECT_EQ(edit3d.keyframeCopy->nbJoints, 2);
  EXPECT_EQ(edit3d.action, actionBoneSelect);
  anim3dDelBonesCallback();  // the root
  EXPECT_EQ(bone3dNbBones(obj_->bones), 2);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->bone, obj_->bones);
}

TEST_F(AnimToolTest, TheJointWindowShowsTheBoneAndWritesBackTypeAndEveryLimit) {
  bone3dDef bone{};
  // A value that is none of the three joint types, used to see what the window does when no box
  // matches.
  bone.joint = 5;
  bone.minXRot = -10;
  bone.maxXRot = 20.5f;
  bone.minTrans = 3;
  bone.maxTrans = 4;
  articulation3dWinInit();
  articulation3dWinDef &w = articulation3dWin;
  // each opening checks the box of the bone's type alone
  const struct {
    int joint;
    int none, rotation, translation;
  } types[] = {{JOINT_ROTATION, 0, 1, 0}, {JOINT_FIXED, 1, 0, 0}, {JOINT_TRANSLATION, 0, 0, 1}, {5, 0, 0, 0}};
  // The window is static and refilled for each type, so a box left checked by the previous bone
  // would show. Type 5 comes last and leaves all three boxes clear for the apply that follows.
  for (const auto &t : types) {
    bone.joint = t.joint;
    articulation3dWinFill(&bone);
    EXPECT_EQ(w.none.checked, t.none) << t.joint;
    EXPECT_EQ(w.rotation.checked, t.rotation) << t.joint;
    EXPECT_EQ(w.translation.checked, t.translation) << t.joint;
  }
  EXPECT_STREQ(w.limits[jwMinX].text, "-10");
  EXPECT_STREQ(w.limits[jwMaxX].text, "20.5");
  EXPECT_STREQ(w.limits[jwMaxTrans].text, "4");
  articulation3dWinApply(&bone);
  EXPECT_EQ(bone.joint, JOINT_FIXED);  // type 5 unless a box is chosen

  // Two boxes are chosen one after the other. They exclude each other, so the later choice stands
  // alone.
  articulation3dWinTransCallback(&w.translation);
  articulation3dWinRotCallback(&w.rotation);
  EXPECT_FALSE(w.none.checked || w.translation.checked);
  // A cleared text and a text that is no number both read as 0. The minimum of 30 then stands
  // above a maximum of 0: the window stores the limits as typed and does not reorder them.
  w.limits[jwMinX].text[0] = 0;                                         // cleared
  snprintf(w.limits[jwMinY].text, sizeof w.limits[jwMinY].text, "30");  // above its maximum: kept
  snprintf(w.limits[jwMaxY].text, sizeof w.limits[jwMaxY].text, "abc");
  articulation3dWinApply(&bone);
  EXPECT_EQ(bone.joint, JOINT_ROTATION);
  EXPECT_EQ(bone.minXRot, 0);
  EXPECT_EQ(bone.minYRot, 30);
  EXPECT_EQ(bone.maxYRot, 0);
  EXPECT_EQ(bone.minTrans, 3);  // translation limits kept for a rotation joint
  EXPECT_EQ(bone.maxTrans, 4);
  // The button's callback answers 0, unlike the tools' callbacks, which answer 1.
  EXPECT_EQ(w.ok.callback(&w.ok), 0);
}

TEST_F(AnimToolTest, EachLimitOfTheJointWindowHasItsOwnPlaceAndField) {
  bone3dDef bone{};
  float *const fields[jwNbLimits] = {&bone.minXRot, &bone.maxXRot, &bone.minYRot,  &bone.maxYRot,
                                     &bone.minZRot, &bone.maxZRot, &bone.minTrans, &bone.maxTrans};
  // The limits get the values 1 to 8, each different, so a text filled from the wrong field or
  // written back to the wrong one is seen at once.
  for (int k = 0; k < jwNbLimits; k++) *fields[k] = (float)(k + 1);
  articulation3dWinInit();
  articulation3dWinDef &w = articulation3dWin;
  articulation3dWinFill(&bone);
  for (int k = 0; k < jwNbLimits; k++) {
    const inputDef &input = w.limits[k];
    EXPECT_EQ(std::string(input.text), std::to_string(k + 1)) << k;
    // The inputs stand in pairs, one row per axis and 60 apart. For k = 5, the maximum of z, that
    // gives x = 140 and y = 120 + 60 * 2 = 240.
    EXPECT_EQ(input.x, k % 2 ? 140 : 10) << k;  // minimum left, maximum right
    EXPECT_EQ(input.y, 120 + 60 * (k / 2)) << k;
    // Ten times the shown value is typed, so a limit that the apply leaves alone cannot pass by
    // keeping its old number.
    snprintf(w.limits[k].text, sizeof w.limits[k].text, "%d", 10 * (k + 1));
  }
  articulation3dWinApply(&bone);
  for (int k = 0; k < jwNbLimits; k++) EXPECT_EQ(*fields[k], 10.0f * (float)(k + 1)) << k;
  // the boxes, prompts, arrows and button where the window lays them
  const struct {
    const grObjDef *widget;
    int x, y;
  } places[] = {{&w.none, 10, 10},
                {&w.rotation, 10, 40},
                {&w.translation, 10, 70},
                {&w.axisPrompts[0], 10, 100},
                {&w.axisPrompts[3], 10, 280},
                {&w.arrows[0], 120, 127},
                {&w.arrows[3], 120, 307},
                {&w.ok, 10, 360}};
  // The prompts and arrows repeat every 60 like the inputs, so checking the first and the fourth
  // fixes the spacing: 100 and 280 for the prompts, 127 and 307 for the arrows. The pointer
  // difference prints the row's number when one fails.
  for (const auto &p : places) {
    EXPECT_EQ(p.widget->x, p.x) << &p - places;
    EXPECT_EQ(p.widget->y, p.y) << &p - places;
  }
  EXPECT_STREQ(w.axisPrompts[3].text, "z Translation :");
}

TEST_F(AnimToolTest, TheArticulationToolOpensTheWindowForTheFirstSelectedBone) {
  arm();
  // lower is put first although it is the son, to show that the order of selection decides and not
  // the place in the skeleton.
  selectBones({lower_, upper_});
  anim3dArticulationCallback(nullptr);
  EXPECT_EQ(script->articulated, std::vector<bone3dDef *>{lower_});
  EXPECT_EQ(edit3d.action, actionBoneSelect);
}

TEST_F(AnimToolTest, TypedTimesAndSpeedsAreReadAsTheUserMeansThem) {
  const struct {
    const char *answer;
    int ms;
  } times[] = {{"2.0009", 2000}, {"1.5", 1500},     {"abc", 0}, {"", 0},
               {"-0.0019", -1},  {"1e12", INT_MAX}, {"nan", 0}, {nullptr, 0}};
  // The answer is in seconds and is cut towards zero after conversion: 2.0009 gives 2000 and
  // -0.0019 gives -1. A time too large for an int stops at INT_MAX, and text that is no number
  // gives 0.
  for (const auto &t : times) EXPECT_EQ(anim3dTimeOfAnswer(t.answer), t.ms) << (t.answer ? t.answer : "none");
  const struct {
    const char *answer;
    int factor;
  } speeds[] = {{"2", 2},         {"1", 1}, {"0", 1}, {"-3", 1}, {"fast", 1}, {"10", 10}, {"2147483647", INT_MAX},
                {"2147483648", 1}};
  // A speed is a whole divisor of at least 1. Anything else falls back to 1, including a number
  // one past the largest int, which is not held at INT_MAX as a time would be.
  for (const auto &s : speeds) EXPECT_EQ(anim3dSpeedOfAnswer(s.answer), s.factor) << s.answer;
}

TEST_F(AnimToolTest, ANewSequenceIsNamedAndKeyframesAreAddedInTimeOrder) {
  arm();
  script->answers = {"run"};
  sequence3dKeyframeCallback(nullptr);
  ASSERT_NE(obj_->sequences, nullptr);
  // The sequence is read from the list on the next line, so the test ends here when none was
  // added.
  ASSERT_EQ(obj_->sequences->nbSequences, 1);
  sequence3dDef *run = obj_->sequences->sequences[0];
  EXPECT_STREQ(run->name, "run");
  EXPECT_EQ(edit3d.sequenceIndex, 0);
  EXPECT_EQ(edit3d.action, actionKeyframeEdit);

  // the first keyframe is not asked; the next ones are, by the last time
  for (const char *answer : {"2", "1.5"}) {
    // The first keyframe goes in at time 0 without a question, so "2" is never used and the next
    // pass replaces it. The second keyframe is asked for and gets 1.5 seconds.
    script->answers = {answer};
    keyframe3dNewCallback(nullptr);
    EXPECT_EQ(edit3d.action, actionPoseEdit);
    // An index of -1 marks the pose as a new keyframe, so ending it adds one to the sequence and
    // does not replace one.
    EXPECT_EQ(edit3d.keyframeIndex, -1);
    posEdit3dEndCallback(nullptr);
    EXPECT_EQ(edit3d.action, actionKeyframeEdit);
  }
  keyframe3dNewCallback(nullptr);
  script->answers = {"3"};
  posEdit3dEndCallback(nullptr);
  EXPECT_EQ(script->asked, (std::vector<std::string>{"Sequence: Sequence name : [seq]", "Key frame: Time : [0]",
                                                     "Key frame: Time : [1.5]"}));
  EXPECT_EQ(times(run), (std::vector<int>{0, 1500, 3000}));
  // The duration follows the last keyframe's time, 3 seconds here.
  EXPECT_EQ(run->duration, 3000);
  // a keyframe added before the last leaves the duration
  keyframe3dNewCallback(nullptr);
  script->answers = {"1"};
  // The keyframe of 1 second is inserted between 0 and 1.5, so the keyframes stay sorted by time
  // whatever order they were made in.
  posEdit3dEndCallback(nullptr);
  EXPECT_EQ(times(run), (std::vector<int>{0, 1000, 1500, 3000}));
  EXPECT_EQ(run->duration, 3000);
}

TEST_F(AnimToolTest, EditingAnEmptySequenceLeavesNoKeyframeToEdit) {
  arm();
  // a sequence index naming no sequence changes nothing
  edit3d.action = actionSequenceEdit;
  EXPECT_EQ(sequence3dEditCallback(nullptr), 1);
  EXPECT_EQ(edit3d.action, actionSequenceEdit);

  sequence3dDef *empty = walk({});
  // A leftover index from another sequence. Opening an empty sequence must reset it, or the
  // keyframe tools would reach past the end.
  edit3d.keyframeIndex = 3;
  sequence3dEditCallback(nullptr);
  EXPECT_EQ(edit3d.keyframeIndex, -1);
  // Even without a keyframe there is a pose to show, with one joint for each of the three bones.
  ASSERT_NE(edit3d.keyframe, nullptr);
  EXPECT_EQ(edit3d.keyframe->nbJoints, 3);
  keyframeDef *pose = edit3d.keyframe;
  // With no keyframe to edit, the tool keeps the same pose object and the keyframe tools stay
  // current.
  keyframe3dEditCallback(nullptr);
  EXPECT_EQ(edit3d.keyframe, pose);
  EXPECT_EQ(edit3d.action, actionKeyframeEdit);
  EXPECT_EQ(empty->nbKeyframes, 0);
}

TEST_F(AnimToolTest, EditingASequenceShowsItsFirstKeyframeOverTheShapeAsItIsNow) {
  arm();
  // a vertex moved since the rest shape was last taken: the sequence's
  // rest shape is the mesh as it is now
  obj_->mesh.points[0].local.x = -6;
  sequence3dDef *s = walk({0, 1000});
  // The first keyframe of walk() has no turn and would look like the rest shape. A quarter turn
  // makes it visible that this keyframe was posed.
  s->keyframes[0]->joints[1]->xRot = 90;
  edit3d.keyframeIndex = -1;
  sequence3dEditCallback(nullptr);
  EXPECT_EQ(edit3d.keyframeIndex, 0);
  EXPECT_EQ(edit3d.action, actionKeyframeEdit);
  // vertex 6 (on upper alone) turned a quarter about x around (0, 10, 0)
  expectNear(obj_->mesh.points[6].local, {-5, 10, upper_->xAxis.local.x > 0 ? 20.0f : -20.0f}, 1e-3f);
  keyframe3dEndCallback(nullptr);
  EXPECT_EQ(obj_->mesh.points[0].local.x, -6);
  expectNear(obj_->mesh.points[6].local, {-5, 30, 0});
}

TEST_F(AnimToolTest, EditingAKeyframeReplacesItKeepingItsTime) {
  arm();
  sequence3dDef *s = walk({0, 1000});
  edit3d.keyframeIndex = 1;
  keyframe3dEditCallback(nullptr);
  // The turn is made on the pose keyframe, which is a copy. The sequence changes when the pose
  // ends, and the old time is carried over without a question.
  edit3d.keyframe->joints[1]->xRot = 45;
  posEdit3dEndCallback(nullptr);
  EXPECT_EQ(times(s), (std::vector<int>{0, 1000}));
  EXPECT_EQ(s->keyframes[1]->joints[1]->xRot, 45);
  EXPECT_TRUE(script->asked.empty());
}

TEST_F(AnimToolTest, PasteInsertsByTimeAndCutCopiesThenDeletes) {
  arm();
  sequence3dDef *s = walk({0, 2000});
  edit3d.keyframeIndex = 1;
  // The copied keyframe holds time 2000 and a turn of 10, so the turn tells later which keyframe
  // was pasted.
  keyframe3dCopyCallback(nullptr);
  ASSERT_NE(edit3d.keyframeCopy, nullptr);
  script->answers = {"1"};
  keyframe3dPastCallback(nullptr);
  EXPECT_EQ(script->asked, std::vector<std::string>{"Key frame: Time : [2]"});
  EXPECT_EQ(times(s), (std::vector<int>{0, 1000, 2000}));
  EXPECT_EQ(edit3d.keyframeIndex, 2);  // the last index, not the pasted one's
  EXPECT_EQ(s->keyframes[1]->joints[1]->xRot, 10);

  edit3d.keyframeIndex = 0;
  // The cut replaces the earlier clipboard with the keyframe it removes: time 0 and turn 0 instead
  // of 2000 and 10.
  keyframe3dCutCallback(nullptr);
  EXPECT_EQ(times(s), (std::vector<int>{1000, 2000}));
  ASSERT_NE(edit3d.keyframeCopy, nullptr);
  EXPECT_EQ(edit3d.keyframeCopy->time, 0);
  EXPECT_EQ(edit3d.keyframeCopy->joints[1]->xRot, 0);

  keyframe3dDelCallback(nullptr);  // deletes index 0 and empties the clipboard
  EXPECT_EQ(edit3d.keyframeCopy, nullptr);
  EXPECT_EQ(times(s), (std::vector<int>{2000}));
  keyframe3dPastCallback(nullptr);  // nothing to paste
  EXPECT_EQ(times(s), (std::vector<int>{2000}));

  bone3dDef *other = newBone3d(&obj_->mesh);  // the skeleton of another object
  // The joints of this keyframe refer to bones that the current object does not have, so the paste
  // must refuse it and leave the times as they are.
  edit3d.keyframeCopy = newKeyframe(other);
  keyframe3dPastCallback(nullptr);
  EXPECT_EQ(times(s), (std::vector<int>{2000}));
  freeBone3d(other);

  // copying with no keyframe chosen leaves the clipboard empty
  edit3d.keyframeIndex = 5;
  keyframe3dCopyCallback(nullptr);
  EXPECT_EQ(edit3d.keyframeCopy, nullptr);
  // a keyframe copied before a bone was added is pasted with a joint for it
  edit3d.keyframeIndex = 0;
  keyframe3dCopyCallback(nullptr);
  point3dDef a{}, b{};
  a.local = {0, 50, 0};
  b.local = {0, 60, 0};
  // The clipboard keyframe was taken with three bones and now there are four. Pasted as it was, it
  // would have no joint for "hand".
  addBone3d(lower_, &a, &b, "hand");
  script->answers = {"3"};
  keyframe3dPastCallback(nullptr);
  ASSERT_EQ(times(s), (std::vector<int>{2000, 3000}));
  EXPECT_EQ(s->keyframes[1]->nbJoints, 4);
  // nothing is pasted into, or deleted from, a sequence index naming no
  // sequence; the delete still empties the clipboard
  edit3d.sequenceIndex = 4;
  keyframe3dPastCallback(nullptr);
  EXPECT_EQ(edit3d.action, actionKeyframeEdit);
  keyframe3dDelCallback(nullptr);
  EXPECT_EQ(edit3d.keyframeCopy, nullptr);
  edit3d.sequenceIndex = 0;
  EXPECT_EQ(times(s), (std::vector<int>{2000, 3000}));
}

TEST_F(AnimToolTest, EndingAPoseStoresItByWhereItWasStarted) {
  arm();
  sequence3dDef *s = walk({0, 1000});
  // Puts the edit state where a user would leave it after turning the upper bone: a fresh pose
  // keyframe and a mesh deformed by it. The old pose keyframe is freed first because the edit
  // state holds one at a time.
  auto posed = [&](float xRot) {
    freeKeyframe(edit3d.keyframe);
    edit3d.keyframe = newKeyframe(obj_->bones);
    edit3d.keyframe->joints[1]->xRot = xRot;
    keyframeSetPos(edit3d.keyframe, &obj_->mesh, &matrixUnit);
  };
  const struct {
    const char *name;
    int pending, sequence, keyframe;
    std::vector<float> turns;  // the upper bone's turn in each keyframe after
    bool rest;                 // the mesh back at its rest shape
  } cases[] = {
      {"the first keyframe edited", actionKeyframeEdit, 0, 0, {45, 10}, false},
      {"an index past the last", actionKeyframeEdit, 0, 2, {0, 10}, false},
      {"no sequence", actionKeyframeEdit, 3, 0, {0, 10}, false},
      {"a test deformation", actionBoneSelect, 0, 0, {0, 10}, true},
      {"another tool", actionObjSelect, 0, 0, {0, 10}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The first case writes 45 into this keyframe, so the turn is reset before each case;
    // otherwise the later ones could not show that they store nothing.
    s->keyframes[0]->joints[1]->xRot = 0;
    posed(45);
    // This field decides the outcome: the keyframe tools store the pose if both indexes name
    // something, the bone tools bring back the rest shape, and another tool does neither. In each
    // case it becomes the current action.
    edit3d.pendingAction = c.pending;
    edit3d.sequenceIndex = c.sequence;
    edit3d.keyframeIndex = c.keyframe;
    posEdit3dEndCallback(nullptr);
    ASSERT_EQ(times(s), (std::vector<int>{0, 1000}));
    EXPECT_EQ(s->keyframes[0]->joints[1]->xRot, c.turns[0]);
    EXPECT_EQ(s->keyframes[1]->joints[1]->xRot, c.turns[1]);
    EXPECT_EQ(edit3d.action, c.pending);
    // Vertex 6 has z = 0 at rest, and a turn of 45 degrees about x takes it out of that plane. Its
    // z therefore tells whether the rest shape came back.
    EXPECT_EQ(obj_->mesh.points[6].local.z == 0, c.rest);
  }
}

TEST_F(AnimToolTest, ThePlayPoseShowsAKeyframeNearItsTimeAndInterpolatesBetween) {
  arm();
  sequence3dDef *s = walk({100, 1000, 2000});
  char status[160];
  const struct {
    int p, key;
    const char *text;
  } cases[] = {
      {50, 0, "t=0.05\n  key = 0"},
      {995, 1, "t=0.995\n  key = 1"},
      // a keyframe is shown itself within 9 ms of its time, either side
      {991, 1, "t=0.991\n  key = 1"},
      {990, 1, "t=0.99\n  key 1 = 1\n  key 2 = 0\n p = 0.0111111"},
      {1009, 1, "t=1.009\n  key = 1"},
      {1010, 2, "t=1.01\n  key 1 = 2\n  key 2 = 1\n p = 0.99"},
      {550, 1, "t=0.55\n  key 1 = 1\n  key 2 = 0\n p = 0.5"},
      {1500, 2, "t=1.5\n  key 1 = 2\n  key 2 = 1\n p = 0.5"},
      {2500, -1, "unchanged"},
  };
  for (const auto &c : cases) {
    // Filled beforehand because a time past the last keyframe must leave the status alone and
    // return -1. Before the first keyframe, as at 50, the first one is shown.
    snprintf(status, sizeof status, "unchanged");
    // Between two keyframes "key 1" is the later one, whose index is returned, and p is the share
    // of the earlier: (later - time) / (later - earlier). At 990 that is (1000 - 990) / (1000 -
    // 100) = 0.0111111, and at 1010 it is (2000 - 1010) / 1000 = 0.99.
    EXPECT_EQ(keyframe3dPlayPose(s, c.p, &obj_->mesh, status, sizeof status), c.key) << c.p;
    EXPECT_STREQ(status, c.text);
  }
  // p = 995 poses keyframe 1 itself
  keyframe3dPlayPose(s, 995, &obj_->mesh, status, sizeof status);
  // The played positions are copied before the same mesh is posed directly by keyframe 1 for the
  // comparison.
  const std::vector<vector3d> near = positions();
  keyframeSetPos(s->keyframes[1], &obj_->mesh, &matrixUnit);
  for (size_t i = 0; i < near.size(); i++) expectNear(near[i], obj_->mesh.points[i].local);
  // p = 550 poses the even blend of keyframes 0 and 1
  keyframe3dPlayPose(s, 550, &obj_->mesh, status, sizeof status);
  const std::vector<vector3d> played = positions();
  // The time 550 lies halfway between 100 and 1000, so the two shares are equal and the comparison
  // does not depend on which keyframe the fraction counts.
  keyframeDef *half = keyframeLerp(s->keyframes[0], s->keyframes[1], 0.5f);
  keyframeSetPos(half, &obj_->mesh, &matrixUnit);
  freeKeyframe(half);
  for (size_t i = 0; i < played.size(); i++) expectNear(played[i], obj_->mesh.points[i].local);
}

TEST_F(AnimToolTest, PlayingIsRefusedWithoutAKeyframeOrALastTimeAboveZero) {
  arm();
  const struct {
    std::vector<int> keys;
    bool noSequence, plays;
  } cases[] = {{{}, false, false}, {{0}, false, false}, {{0, 1000}, true, false}, {{0, 1}, false, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys.size());
    // Each case adds its own sequence and makes it current. A last time of 0 gives no duration to
    // loop over, while 1 millisecond is enough to play.
    walk(c.keys);
    if (c.noSequence) edit3d.sequenceIndex = 7;
    script->asked.clear();
    script->status.clear();
    // Stops the loop in its first pass. An accepted play thus asks once for the speed and shows
    // one status; a refused one does neither.
    script->pump = [] { play3dEndCallback(nullptr); };
    keyframe3dPlayCallback(nullptr);
    EXPECT_EQ(script->asked.size(), c.plays ? 1u : 0u);
    EXPECT_EQ(script->status.size(), c.plays ? 1u : 0u);
    EXPECT_EQ(edit3d.action, actionKeyframeEdit);
  }
  script->pump = nullptr;
}

TEST_F(AnimToolTest, ThePlayLoopLoopsOverTheDurationAndStopsWhenToldOrWhenItsWorldChanges) {
  arm();
  const struct {
    const char *name;
    // Receives the number of the pass, counted from 1, and interferes in the chosen one. The loop
    // must notice within that pass, so the passes expected equal the number at which it acts.
    std::function<void(int pass)> pump;
    int passes, action;
  } cases[] = {
      {"stop button",
       [](int pass) {
         if (pass == 4) play3dEndCallback(nullptr);
       },
       4, actionKeyframeEdit},
      {"tool change",
       [](int pass) {
         if (pass == 2) edit3d.action = actionBoneSelect;
       },
       2, actionBoneSelect},
      {"sequence gone",
       [](int pass) {
         // The played sequence is freed under the loop. The loop must look it up again after the
         // events and not keep a pointer across them.
         if (pass == 3) sequences3dRmSequence(edit3d.animObj->sequences, 0);
       },
       3, actionKeyframeEdit},
      {"object gone",
       [](int pass) {
         if (pass == 1) edit3d.animObj = nullptr;
       },
       1, actionKeyframeEdit},
      {"keyframes gone",
       [](int pass) {
         sequence3dDef *played = edit3d.animObj->sequences->sequences[0];
         while (pass == 2 && played->nbKeyframes) sequence3dDelKeyframe(played, 0);
       },
       2, actionKeyframeEdit},
  };
  // Static because the redraw hook is a plain function pointer, whose lambda can reach a static
  // variable but no local one.
  static int redraws;
  edit3dHooks.modeler3dRedraw = [] { redraws++; };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    redraws = 0;
    // One case clears the animated object, so it is set again for each.
    edit3d.animObj = obj_;
    walk({0, 1000, 2000});
    edit3d.sequenceIndex = 0;
    script->status.clear();
    script->answers = {"2"};  // half speed
    // The clock reads 1000 when play starts and 2000 in the first pass. At half speed the elapsed
    // 1000 counts as 500, then come 1000 and 1500, and 2000 wraps round the duration to 0.
    script->now = 0;
    script->tick = 1000;
    int pass = 0;
    // Captures the local counter and the case by reference. That holds because the hook runs
    // inside the play call below, and the pump is replaced after the loop.
    script->pump = [&] { c.pump(++pass); };
    keyframe3dPlayCallback(nullptr);
    EXPECT_EQ(pass, c.passes);
    EXPECT_EQ(redraws, c.passes);  // the view drawn once per pass
    EXPECT_EQ(edit3d.action, c.action);
    // Removing the keyframes one by one leaves the duration at 2000. The alternative value serves
    // the case whose sequence is gone.
    EXPECT_EQ(obj_->sequences->nbSequences ? obj_->sequences->sequences[0]->duration : 2000, 2000);
    if (c.passes == 4) {  // the clock reads 2000, 3000, ...: p = 500, 1000, 1500, 0
      EXPECT_EQ(script->status,
                (std::vector<std::string>{"t=0.5\n  key 1 = 1\n  key 2 = 0\n p = 0.5", "t=1\n  key = 1",
                                          "t=1.5\n  key 1 = 2\n  key 2 = 1\n p = 0.5", "t=0\n  key = 0"}));
    }
    // Leaves the object without sequences, so the next walk() makes the one that index 0 names.
    if (obj_->sequences->nbSequences) sequences3dRmSequence(obj_->sequences, 0);
  }
  // a clock read lower than at the start (it wrapped) counts as no time
  walk({0, 1000, 2000});
  edit3d.sequenceIndex = 0;
  script->status.clear();
  script->answers = {"1"};
  // Play starts at a reading of 4000 and the first pass reads 3000. The difference of -1000 must
  // count as 0, so the first keyframe is shown.
  script->now = 5000;
  script->tick = -1000;
  script->pump = [] { play3dEndCallback(nullptr); };
  keyframe3dPlayCallback(nullptr);
  EXPECT_EQ(script->status, std::vector<std::string>{"t=0\n  key = 0"});
  script->pump = nullptr;
}

TEST_F(AnimToolTest, ShowHideBonesTogglesTheCurrentView) {
  // The view is shared by all tests, so the flag is set before it is toggled. The pose and play
  // buttons act on the same flag of the same view.
  view_.showBones = 0;
  posEdit3dViewCallback(nullptr);
  EXPECT_EQ(view_.showBones, 1);
  play3dViewCallback(nullptr);
  EXPECT_EQ(view_.showBones, 0);
  EXPECT_EQ(edit3d.action, actionAnimPlay);
}

// Linear blend skinning of a posed keyframe against Eigen in double: each
// vertex is the weighted sum of its rest position under each bone's pose,
// a bone's pose its father's after its own turn about its start point (X,
// then Y, then Z of its rest frame) or slide along its direction.
TEST_F(AnimToolTest, SkinnedVerticesOfAPosedKeyframeMatchEigen) {
  arm();
  // One turning and one sliding bone in the same chain, so that the slide must follow its father's
  // turn. The turns and the slide set below lie within the limits, so no clamping disturbs the
  // comparison.
  lower_->joint = JOINT_TRANSLATION;
  lower_->minTrans = -20;
  lower_->maxTrans = 20;
  sequence3dDef *s = walk({0, 1000});
  keyframeDef *k = s->keyframes[1];
  k->joints[1]->xRot = 30;
  k->joints[1]->zRot = -45;
  k->joints[2]->trans = 7;
  edit3d.keyframeIndex = 1;
  sequence3dEditCallback(nullptr);  // poses by keyframe 0
  keyframe3dEditCallback(nullptr);  // the pose keyframe: a copy of keyframe 1
  // Poses the mesh from the edited keyframe under a unit matrix, so the vertices stay in the
  // object's own space, where the expected values are computed.
  keyframeSetPos(edit3d.keyframe, &obj_->mesh, &matrixUnit);

  auto eig = [](const vector3d &v) { return Eigen::Vector3d(v.x, v.y, v.z); };
  // Computes a bone's pose by going up to the root, which does not move. It is a std::function
  // because the lambda has to call itself by name.
  std::function<Eigen::Affine3d(const bone3dDef *)> poseOf = [&](const bone3dDef *bone) -> Eigen::Affine3d {
    if (!bone->father) return Eigen::Affine3d::Identity();
    // The joint is found by its bone and not by its index, so the reference does not share the
    // program's assumption about the order of joints.
    const joint3dDef *joint = nullptr;
    for (int i = 0; i < edit3d.keyframe->nbJoints; i++)
      if (edit3d.keyframe->joints[i]->bone == bone) joint = edit3d.keyframe->joints[i];
    Eigen::Affine3d local = Eigen::Affine3d::Identity();
    if (bone->joint == JOINT_ROTATION) {
      auto rad = [](float a) { return (double)a * M_PI / 180.0; };
      Eigen::Vector3d c = eig(bone->center.local);
      // Read from the right: the start point goes to the origin, the turns about X, Y and Z
      // follow, and the start point goes back. With two axes turned, 30 about x and -45 about z,
      // another order would give other positions.
      local = Eigen::Translation3d(c) * Eigen::AngleAxisd(rad(joint->zRot), eig(bone->zAxis.local)) *
              Eigen::AngleAxisd(rad(joint->yRot), eig(bone->yAxis.local)) *
              Eigen::AngleAxisd(rad(joint->xRot), eig(bone->xAxis.local)) * Eigen::Translation3d(-c);
    } else if (bone->joint == JOINT_TRANSLATION) {
      local = Eigen::Translation3d(eig(bone->zAxis.local) * (double)joint->trans);
    }
    // The bone's own motion comes first and its father's after it, so the slide of 7 is carried
    // along by the upper bone's turn.
    return poseOf(bone->father) * local;
  };
  // Starts at zero because the loop adds one weighted term per attachment; vertices 4 and 5
  // receive two. The rest positions come from world, as local already holds the pose.
  std::vector<Eigen::Vector3d> expected(obj_->mesh.nbPoints, Eigen::Vector3d::Zero());
  for (const bone3dDef *bone : {(const bone3dDef *)obj_->bones, (const bone3dDef *)upper_, (const bone3dDef *)lower_})
    for (int n = 0; n < bone->nbVertices; n++)
      expected[bone->vertexIndexes[n]] +=
          bone->weights[n] * (poseOf(bone) * eig(obj_->mesh.points[bone->vertexIndexes[n]].world));
  for (int v = 0; v < obj_->mesh.nbPoints; v++) {
    const vector3d &got = obj_->mesh.points[v].local;
    // The program works in float and the reference in double, hence a tolerance on the distance in
    // place of equality.
    EXPECT_LT((Eigen::Vector3d(got.x, got.y, got.z) - expected[v]).norm(), 1e-3) << "vertex " << v;
  }
  // the rest shape comes back when the keyframe toolbox closes
  posEdit3dEndCallback(nullptr);
  // Two steps close the two levels: ending the pose returns to the keyframe tools, and ending
  // those returns to the sequence tools and gives back the rest shape.
  keyframe3dEndCallback(nullptr);
  expectNear(obj_->mesh.points[11].local, {5, 50, 0});
  EXPECT_EQ(edit3d.action, actionSequenceEdit);
}
