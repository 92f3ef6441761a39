// The lattice, the morph-target and the texture projector tools in four 3D
// views of a window on the real port layer, headless, driven by injected
// mouse and keys: a cube bent by dragging two handles of the free lattice,
// the lattice cancelled, the cube bent along a tube path whose top point is
// dragged in the front view and the path applied again with Space (admesh
// judging the bent cube closed each time), a flat object bent in the same
// lattice; a morph target edited with the vertex tools, the selection
// staying inside it; a texture projector moved and scaled with the texture
// following in the textured fourth view. A picture of every stage is saved
// beside the test for people to look at. The test window's keys stand in
// for the toolboxes: 'd' starts the free lattice, 'h' moves its handles,
// 'k' cancels it, 't' starts the tube deformer.
#include <math.h>

#include <string>

#include "3dcurve.h"
#include "3dedcalls.h"
#include "3deddefo.h"
#include "3dedmorp.h"
#include "3dedobj.h"
#include "3dedpick.h"
#include "3dedptxt.h"
#include "3dedvtx.h"
#include "action3d.h"
#include "facesnap.h"
#include "livetest.h"
#include "liveviews.h"
#include "meshtest.h"
#include "morph3d.h"
#include "peer.h"
#include "toolfixtures.h"
#include "txtproj.h"

using namespace livetest;
using namespace liveviews;

namespace {

editObj3dDef *liveCube = nullptr;

// The tube deformer's start: a lattice of 1 x 1 x 3 cells, hidden, and a
// straight path of 4 points from its lower to its upper z through the
// middle of its x and y extent.
void startTube() {
  selectObjects({liveCube});
  ed3ddrawDeformInit(&edit3d, 1, 1, 3);
  ed3ddrawLatticeDef *l = ed3ddrawLatticeOf(edit3d.deform);
  l->visible = 0;
  freeCurve3d(edit3d.curve3d);
  curve3dDef *path = newCurve3d(4);
  const ed3ddrawDeformDef &c = l->cells;
  for (int i = 0; i < 4; i++)
    path->points[i] = {(c.boxMin.x + c.boxMax.x) / 2,
                       (c.boxMin.y + c.boxMax.y) / 2,
                       c.boxMin.z + (c.boxMax.z - c.boxMin.z) * i / 3,
                       (unsigned char)(i % 3 == 0),
                       1,
                       0,
                       0};
  edit3d.curve3d = path;
  edit3d.selectKind = selKindCurve3dPoint;
  ed3ddrawDeformSetAction(actionDeformTube);
}

int latticeKeys(int key) {
  switch (key) {
    case grKeyEscape: return -1;
    case 'd':
      selectObjects({liveCube});
      ed3ddrawDeformInit(&edit3d, 1, 1, 1);
      ed3ddrawDeformSetAction(actionDeformSelect);
      return 1;
    case 'h': ed3ddrawDeformSetAction(actionDeformMove); return 1;
    case 'k':
      ed3ddrawDeformCancel();
      selectObjects({liveCube});
      edit3d.action = actionObjSelect;
      modelerChangeAction();
      return 1;
    case 't': startTube(); return 1;
    default: return 0;
  }
}

class DeformLive : public LiveViewsTest {
 protected:
  void SetUp() override {
    LiveViewsTest::SetUp();
    ed3ddrawVtxResetDrag();
    ed3ddrawVtxRegister();
    ed3ddrawDefoRegister();
    ed3ddrawMorpRegister();
    ed3ddrawPtxtRegister();
    ed3dToolCalls = ed3dToolCallsDef{};
  }
  void TearDown() override {
    ed3ddrawDeformFree(edit3d.deform);
    freeDrawObj3d(edit3d.guideObj);
    edit3d.guideObj = nullptr;
    ed3ddrawVtxResetDrag();
    ed3ddrawDefoResetDrag();
    ed3ddrawPtxtResetDrag();
    ed3ddrawResetTables();
    LiveViewsTest::TearDown();
  }
};

std::vector<vector3d> pointsOf(const editObj3dDef *obj) {
  std::vector<vector3d> out;
  for (int v = 0; v < obj->mesh.nbPoints; v++) out.push_back(obj->mesh.points[v].local);
  return out;
}

TEST_F(DeformLive, BendACubeWithTheFreeLatticeAndAlongATubePath) {
  REQUIRE_TOOL("admesh", "admesh");
  liveCube = modelerNewObj3d(&edit3d, 1, "Cube", centredCube(40));
  edit3d.selectKind = selKindObject;
  edit3d.action = actionObjSelect;
  std::vector<vector3d> bent, cancelled, tubed, respaced;
  int selectedHandles = 0, actionAfterMove = -1;
  AdmeshReport bentJudged, tubeJudged;
  runViews("Lattice", latticeKeys, [&](BWindow *w) {
    savePicture(w, "lattice_start.png");
    typeKey(w, "d");
    savePicture(w, "lattice_shown.png");
    // the handles at the upper right corner of view 1, both layers
    clickIn(w, 240, 160);
    for (int h = 0; h < 8; h++) selectedHandles += ed3ddrawLatticeOf(edit3d.deform)->selected[h];
    typeKey(w, "h");
    dragIn(w, 240, 160, 270, 130);
    actionAfterMove = edit3d.action;
    bent = pointsOf(liveCube);
    bentJudged = admeshReport(&liveCube->mesh);
    redrawViews();
    savePicture(w, "lattice_bent.png");
    typeKey(w, "k");
    cancelled = pointsOf(liveCube);
    savePicture(w, "lattice_cancelled.png");
    // the tube: view 3 looks along +y, screen y = -z; the path's top
    // point (0, 0, 40) at (200, 418 + 160); select it, drag it 30 along x
    typeKey(w, "t");
    clickIn(w, 200, SIDE + 160);
    dragIn(w, 200, SIDE + 160, 230, SIDE + 160);
    tubed = pointsOf(liveCube);
    tubeJudged = admeshReport(&liveCube->mesh);
    savePicture(w, "lattice_tube.png");
    typeKey(w, " ");
    respaced = pointsOf(liveCube);
    savePicture(w, "lattice_tube_space.png");
  });
  EXPECT_EQ(selectedHandles, 2);
  EXPECT_EQ(actionAfterMove, actionDeformMove) << "moving between the lattice's actions keeps it";
  // the corner vertices under the dragged handles went along
  EXPECT_NEAR(bent[3].x, 70, 0.05);
  EXPECT_NEAR(bent[3].y, 70, 0.05);
  EXPECT_NEAR(bent[7].x, 70, 0.05);
  EXPECT_FLOAT_EQ(bent[0].x, -40);
  EXPECT_ADMESH_CLOSED_OUTWARDS(bentJudged);
  for (int v = 0; v < 8; v++) {
    EXPECT_FLOAT_EQ(cancelled[v].x, v & 1 ? 40 : -40) << "cancelling puts the rest shape back";
    EXPECT_FLOAT_EQ(cancelled[v].y, v & 2 ? 40 : -40);
    EXPECT_FLOAT_EQ(cancelled[v].z, v & 4 ? 40 : -40);
  }
  // the top of the cube followed the path's end, its bottom stayed
  EXPECT_GT(tubed[4].x, -40 + 20);
  EXPECT_NEAR(tubed[0].x, -40, 0.05);
  EXPECT_ADMESH_CLOSED_OUTWARDS(tubeJudged);
  for (int v = 0; v < 8; v++) EXPECT_NEAR(respaced[v].x, tubed[v].x, 1e-4) << "Space applies the same path";
}

TEST_F(DeformLive, AFlatObjectBendsInTheLatticeWithoutLeavingIt) {
  // a quad in z = 0: the lattice has no depth
  editObj3dDef *flat = modelerNewObj3d(
      &edit3d, 1, "Flat", meshOf({{-40, -40, 0}, {40, -40, 0}, {40, 40, 0}, {-40, 40, 0}}, {{0, 1, 2, 3}}));
  initSegObj3d(&flat->mesh, nullptr);
  liveCube = flat;
  edit3d.selectKind = selKindObject;
  std::vector<vector3d> atRest, bent;
  runViews("Flat lattice", latticeKeys, [&](BWindow *w) {
    typeKey(w, "d");
    ed3ddrawDeformUpdate(edit3d.deform);
    atRest = pointsOf(flat);
    clickIn(w, 240, 160);
    typeKey(w, "h");
    dragIn(w, 240, 160, 260, 140);
    bent = pointsOf(flat);
    redrawViews();
    savePicture(w, "lattice_flat.png");
  });
  for (int v = 0; v < 4; v++) {
    EXPECT_TRUE(std::isfinite(bent[v].x) && std::isfinite(bent[v].y) && std::isfinite(bent[v].z));
    EXPECT_FLOAT_EQ(atRest[v].z, 0) << "the flat axis is bound exactly";
  }
  EXPECT_NEAR(bent[2].x, 60, 0.05);
  EXPECT_NEAR(bent[2].y, 60, 0.05);
  EXPECT_FLOAT_EQ(bent[0].x, -40);
}

// The morph tool's callbacks of target editing, as the morph panels give
// them: the sub-action of the item chosen.
int morphMove() {
  edit3d.morphAction = actionVertexMove;
  return modelerChangeAction();
}
int morphRectangle() {
  edit3d.morphAction = actionVertexRectSelect;
  return modelerChangeAction();
}

TEST_F(DeformLive, EditAMorphTargetWithTheVertexTools) {
  editObj3dDef *cube = modelerNewObj3d(&edit3d, 1, "Cube", centredCube(40));
  for (int v = 0; v < cube->mesh.nbPoints; v++) cube->mesh.points[v].world = cube->mesh.points[v].local;
  morph3dTargetDef *target = newMorph3dTarget(nullptr, "smile");
  point3dDef zero{};
  morph3dTargetAddVertex(target, 1, &zero);
  morph3dTargetAddVertex(target, 3, &zero);
  cube->nbMorphTargets = 1;
  cube->morphTargets = (morph3dTargetDef **)gMalloc(sizeof(morph3dTargetDef *));
  cube->morphTargets[0] = target;
  edit3d.morphObj = cube;
  edit3d.morphTarget = target;
  edit3dEmptySelection(&edit3d);
  addElem(&edit3d.selection, ed3dPickIndexEntry(cube, 1));
  edit3d.selectKind = selKindVertex;
  edit3d.action = actionMorphEdit;
  edit3d.morphAction = actionVertexSelect;
  ed3dToolCalls.morphingTargetEditMoveCallback = morphMove;
  ed3dToolCalls.morphingTargetEditRecSelCallback = morphRectangle;
  std::vector<int> afterOutside, afterShift, afterRectangle;
  vector3d moved[2] = {};
  runViews("Morph target", escapeEnds, [&](BWindow *w) {
    savePicture(w, "morph_start.png");
    clickIn(w, 160, 240);  // vertex 0, outside the target
    afterOutside = selectedIndexes();
    const uint32 shift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
    test_kit::SetModifiers(shift);
    test_kit::MouseMove(w, at(240, 160), shift);
    test_kit::Click(w, at(240, 160), B_PRIMARY_MOUSE_BUTTON, shift);  // vertex 3 joins
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    test_kit::SetModifiers(0);
    afterShift = selectedIndexes();
    savePicture(w, "morph_selected.png");
    choosePopupItem(w, 300, 300, 5);  // "Move vertices tool"
    dragIn(w, 240, 160, 260, 150);
    moved[0] = cube->mesh.points[1].local;
    moved[1] = cube->mesh.points[3].local;
    savePicture(w, "morph_moved.png");
    choosePopupItem(w, 300, 300, 3);  // "Select vertices by rectangle tool"
    dragIn(w, 100, 100, 180, 300);    // the left side only: none of the target
    afterRectangle = selectedIndexes();
    savePicture(w, "morph_rectangle.png");
  });
  EXPECT_EQ(afterOutside, std::vector<int>{1});
  EXPECT_EQ(afterShift, (std::vector<int>{3, 1}));
  EXPECT_FLOAT_EQ(moved[0].x, 60);
  EXPECT_FLOAT_EQ(moved[0].y, -30);
  EXPECT_FLOAT_EQ(moved[1].x, 60);
  EXPECT_FLOAT_EQ(moved[1].y, 50);
  EXPECT_EQ(afterRectangle, std::vector<int>{1});
}

TEST_F(DeformLive, MoveAndScaleATextureProjectorAndTheTextureFollows) {
  // a wall of two quads facing view 1, textured in view 4
  editObj3dDef *wall =
      modelerNewObj3d(&edit3d, 1, "Wall",
                      meshOf({{-60, -40, 0}, {0, -40, 0}, {60, -40, 0}, {-60, 40, 0}, {0, 40, 0}, {60, 40, 0}},
                             {{0, 3, 4, 1}, {1, 4, 5, 2}}));
  initSegObj3d(&wall->mesh, nullptr);
  rasterDef *checker = newRaster(16, 16, 0xffffff);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) checker->pixels[y * 16 + x] = (x / 4 + y / 4) % 2 ? 0xc03020 : 0xf0e0a0;
  textureElemDef *colour = newTextureElem("checker", checker);
  addElem(&edit3d.textures, colour);
  textureProjectionDef *projector = newTextureProjection(colour, "proj");
  projector->size.local = {40, 40, 40};
  wall->nbTextureProjections = 1;
  wall->textureProjections = (textureProjectionDef **)gMalloc(sizeof(textureProjectionDef *));
  wall->textureProjections[0] = projector;
  edit3d.projObj = wall;
  edit3d.projection = projector;
  drawObj3dDef *guide = planeProjectorGuide(projector);
  guide->position2.local = {4, 4, 4};
  updateTextureProjection(&edit3d, guide);
  edit3d.selectKind = selKindObject;
  edit3d.action = actionTextureProj;
  int u0 = wall->mesh.faces[0].texturePos[0].u, uMoved = 0, uScaled = 0;
  vector3d centre{}, size{};
  runViews("Texture projector", escapeEnds, [&](BWindow *w) {
    records[3]->drawType = ED3D_PHONG;
    redrawViews();
    savePicture(w, "projector_start.png");
    dragIn(w, 200, 200, 220, 200);  // the centre 20 to the right
    uMoved = wall->mesh.faces[0].texturePos[0].u;
    centre = projector->position.local;
    savePicture(w, "projector_moved.png");
    // the scale handle at (20 + 20, 20): doubled along x
    dragIn(w, 240, 180, 260, 180);
    uScaled = wall->mesh.faces[0].texturePos[0].u;
    size = projector->size.local;
    savePicture(w, "projector_scaled.png");
  });
  EXPECT_FLOAT_EQ(centre.x, 20);
  EXPECT_FLOAT_EQ(centre.y, 0);
  EXPECT_EQ(uMoved, u0 - 8) << "20 units at 16 texels per 40 units";
  EXPECT_FLOAT_EQ(size.x, 80);
  EXPECT_FLOAT_EQ(size.y, 40);
  EXPECT_NE(uScaled, uMoved);
}

}  // namespace
