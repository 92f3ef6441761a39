// The texture projector's guide: the placement carried over to the
// projector, the texture following a moved centre, the face list and the
// gloss image (added once), a projector without texture left unmapped,
// the move, rotate and scale drags through view 1 with their texts and log
// lines, the scale held at 0.001, and the popups of the projector and
// script tools.
#include <math.h>

#include "3dedptxt.h"
#include "meshface.h"
#include "toolfixtures.h"
#include "txtproj.h"
#include "viewpixels.h"
#include "vtxedgetest.h"

namespace {

vector3d placed(const drawObj3dDef *guide, vector3d p) {
  vector3d out;
  pointTransform(&out, &p, &guide->matrix);
  return out;
}

}  // namespace

class ProjectorTool : public PopupTest<VertexEdgeTest> {
 protected:
  void SetUp() override {
    PopupTest<VertexEdgeTest>::SetUp();
    ed3ddrawPtxtRegister();
    recordStatusTexts(draw_);
    // two quads of side 20 in z = 0, x from -20 to 20, y from -10 to 10
    obj_ = addObject(meshOf({{-20, -10, 0}, {0, -10, 0}, {20, -10, 0}, {-20, 10, 0}, {0, 10, 0}, {20, 10, 0}},
                            {{0, 1, 4, 3}, {1, 2, 5, 4}}),
                     "Wall");
    colour_ = newTextureElem("wood", newRaster(16, 16, 0x806040));
    gloss_ = newTextureElem("shine", newRaster(8, 8, 0x404040));
    addElem(&edit3d.textures, colour_);
    addElem(&edit3d.textures, gloss_);
    projector_ = newTextureProjection(colour_, "proj");
    obj_->nbTextureProjections = 1;
    obj_->textureProjections = (textureProjectionDef **)gMalloc(sizeof(textureProjectionDef *));
    obj_->textureProjections[0] = projector_;
    edit3d.projObj = obj_;
    edit3d.projection = projector_;
    guide_ = planeProjectorGuide(projector_);
    guide_->position1 = projector_->position;
    guide_->position2.local = {projector_->size.local.x / 10, projector_->size.local.y / 10,
                               projector_->size.local.z / 10};
    updateTextureProjection(&edit3d, guide_);
    setAction(actionTextureProj, selKindObject);
  }
  void TearDown() override {
    freeDrawObj3d(edit3d.guideObj);
    edit3d.guideObj = nullptr;
    ed3ddrawPtxtResetDrag();
    PopupTest<VertexEdgeTest>::TearDown();
  }
  const face3dDef &face(int f) { return obj_->mesh.faces[f]; }
  int textureOf(const midmapDef *map) {
    for (int i = 0; i < obj_->mesh.nbTextures; i++)
      if (obj_->mesh.textures[i] == map) return i;
    return -1;
  }

  editObj3dDef *obj_ = nullptr;
  textureElemDef *colour_ = nullptr, *gloss_ = nullptr;
  textureProjectionDef *projector_ = nullptr;
  drawObj3dDef *guide_ = nullptr;
};

TEST_F(ProjectorTool, TheGuidesPlacementBecomesTheProjectorsAndTheTextureFollows) {
  // a new projector: both faces mapped from the centre
  ASSERT_EQ(textureOf(colour_->midmap), 0);
  EXPECT_EQ(face(0).texture, 0);
  EXPECT_EQ(face(1).texture, 0);
  int u0 = face(0).texturePos[0].u;
  // turned a quarter about z, moved and stretched along its own x
  matrix3d turn;
  vector3d z = {0, 0, 1};
  axeRotate(&z, 90, &turn);
  turn.m[0][3] = turn.m[1][3] = turn.m[2][3] = 0;
  guide_->matrix2 = turn;
  guide_->position1.local = {3, 4, 0};
  guide_->position2.local = {2, 1, 1};
  updateTextureProjection(&edit3d, guide_);
  vector3d rotateHandle = placed(guide_, {5, 0, 0});
  vector3d turned;
  vector3d ten = {10, 0, 0};
  vectorTransform(&turned, &ten, &turn);
  EXPECT_VEC(rotateHandle, 3 + turned.x, 4 + turned.y, 0);
  EXPECT_VEC(projector_->position.local, 3, 4, 0);
  EXPECT_VEC(projector_->size.local, 20, 10, 10);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_EQ(projector_->matrix.m[r][c], turn.m[r][c]);
  // back unturned, unscaled: moving the centre 10 along x slides the
  // texture 16 texels (the map's width over the extent of 10) the other way
  matrixSetUnit(&guide_->matrix2);
  guide_->position2.local = {1, 1, 1};
  guide_->position1.local = {0, 0, 0};
  updateTextureProjection(&edit3d, guide_);
  EXPECT_EQ(face(0).texturePos[0].u, u0);
  guide_->position1.local = {10, 0, 0};
  updateTextureProjection(&edit3d, guide_);
  EXPECT_EQ(face(0).texturePos[0].u, u0 - 16);
  EXPECT_EQ(obj_->mesh.nbTextures, 1);
}

TEST_F(ProjectorTool, TheFaceListAndTheGlossImageMarkOnlyTheirFacesAndTheImageIsAddedOnce) {
  // a fresh mesh without textures, and the projector limited to face 1
  obj3dDef *plain = meshOf({{-20, -10, 0}, {0, -10, 0}, {20, -10, 0}, {-20, 10, 0}, {0, 10, 0}, {20, 10, 0}},
                           {{0, 1, 4, 3}, {1, 2, 5, 4}});
  freeObj3dContents(&obj_->mesh);
  obj_->mesh = *plain;
  gFree(plain);
  addElem(&projector_->faces, intToElem(1));
  projector_->glossTexture = gloss_;
  updateTextureProjection(&edit3d, guide_);
  EXPECT_EQ(face(0).texture, -1);
  EXPECT_EQ(face(0).glossTexture, -1);
  EXPECT_EQ(face(1).texture, textureOf(colour_->midmap));
  EXPECT_EQ(face(1).glossTexture, textureOf(gloss_->midmap));
  EXPECT_EQ(obj_->mesh.nbTextures, 2);
  updateTextureProjection(&edit3d, guide_);
  EXPECT_EQ(obj_->mesh.nbTextures, 2);
  // an empty list maps and marks every face
  freeList(&projector_->faces);
  updateTextureProjection(&edit3d, guide_);
  EXPECT_EQ(face(0).glossTexture, textureOf(gloss_->midmap));
  EXPECT_EQ(face(0).texture, textureOf(colour_->midmap));
}

TEST_F(ProjectorTool, WithoutATextureOrAProjectorOnlyThePlacementChanges) {
  freeObj3dContents(&obj_->mesh);
  obj3dDef *plain = meshOf({{-20, -10, 0}, {20, -10, 0}, {20, 10, 0}}, {{0, 1, 2}});
  obj_->mesh = *plain;
  gFree(plain);
  projector_->colourTexture = nullptr;
  guide_->position1.local = {1, 2, 3};
  updateTextureProjection(&edit3d, guide_);
  EXPECT_VEC(projector_->position.local, 1, 2, 3);
  EXPECT_EQ(obj_->mesh.nbTextures, 0);
  EXPECT_EQ(face(0).texture, -1);
  edit3d.projection = nullptr;
  guide_->position1.local = {5, 5, 5};
  updateTextureProjection(&edit3d, guide_);
  EXPECT_VEC(placed(guide_, {0, 0, 0}), 5, 5, 5);
  EXPECT_VEC(projector_->position.local, 1, 2, 3);
}

TEST_F(ProjectorTool, TheCursorShowsTheHandleUnderThePointer) {
  static int cursor;
  edit3dHooks.setCursor = [](int c) { cursor = c; };
  const struct {
    int x, y, cursor;
  } hovers[] = {
      {200, 200, CURSOR_MOVE}, {205, 200, CURSOR_ROTATE}, {205, 195, CURSOR_SCALE}, {190, 190, CURSOR_DEFAULT}};
  for (const auto &h : hovers) {
    send(grEvMove, h.x, h.y);
    EXPECT_EQ(cursor, h.cursor) << h.x << ", " << h.y;
  }
}

TEST_F(ProjectorTool, DraggingTheCentreMovesTheProjector) {
  press(202, 201);
  EXPECT_EQ(ed3dPtxtDrag.mode, 0);
  EXPECT_EQ(statusTexts().back(), "txtProj center :\nx=0\ny=0\nz=0");
  dragTo(212, 191);
  EXPECT_VEC(projector_->position.local, 12, 9, 0);
  EXPECT_EQ(statusTexts().back(), "txtProj center :\nx=12\ny=9\nz=0");
  release(212, 191);
  EXPECT_EQ(ed3dPtxtDrag.mode, -1);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tmpObject: move"}));
  // the next press shows where the centre now is
  click(212, 191);
  EXPECT_EQ(statusTexts().back(), "txtProj center :\nx=12\ny=9\nz=0");
  // a press beside every handle starts nothing
  press(300, 300);
  dragTo(320, 320);
  EXPECT_VEC(projector_->position.local, 12, 9, 0);
  EXPECT_EQ(logLines().size(), 2u);
  release(320, 320);
  // on a grid of 5 the centre lands on the grid point nearest the
  // pointer, and every step of the drag refreshes the views
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 5;
  press(212, 191);
  calls().clear();
  dragTo(223, 186);
  EXPECT_VEC(projector_->position.local, 25, 15, 0);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  release(223, 186);
}

TEST_F(ProjectorTool, DraggingTheRotateHandleTurnsTheProjectorAboutTheViewAxis) {
  // the rotate handle at (5, 0, 0): pixel (205, 200); a quarter turn
  // counter-clockwise on screen puts it at (200, 195)
  press(205, 200);
  EXPECT_EQ(ed3dPtxtDrag.mode, 1);
  EXPECT_TRUE(statusTexts().empty()) << "no centre text for a turn";
  dragTo(200, 180);
  EXPECT_EQ(statusTexts().back(), "txtProj rotation :\nangle=90");
  EXPECT_VEC(placed(guide_, {5, 0, 0}), 0, 5, 0);
  EXPECT_VEC(projector_->position.local, 0, 0, 0);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_EQ(projector_->matrix.m[r][c], guide_->matrix2.m[r][c]);
  // a second quarter turn starts from the turned guide
  release(200, 180);
  press(200, 195);
  ASSERT_EQ(ed3dPtxtDrag.mode, 1);
  dragTo(180, 200);
  EXPECT_VEC(placed(guide_, {5, 0, 0}), -5, 0, 0);
  EXPECT_EQ(statusTexts().back(), "txtProj rotation :\nangle=90");
  // every angle stays a whole degree in 0..359, the centre included
  for (auto [x, y] : std::vector<std::pair<int, int>>{{200, 200}, {195, 200}, {205, 201}, {205, 199}}) {
    dragTo(x, y);
    int angle = atoi(statusTexts().back().c_str() + strlen("txtProj rotation :\nangle="));
    EXPECT_GE(angle, 0);
    EXPECT_LE(angle, 359);
  }
  release(205, 199);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tmpObject: rotate", "tmpObject: rotate"}));
}

TEST_F(ProjectorTool, DraggingTheScaleHandleSizesThePlaneButNeverToNothing) {
  // the scale handle at (5, 5, 0): pixel (205, 195)
  press(205, 195);
  EXPECT_EQ(ed3dPtxtDrag.mode, 2);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"tmpObject: scale"}));
  dragTo(210, 195);
  // x doubled, y kept, z kept (the handle has the centre's z)
  EXPECT_EQ(statusTexts().back(), "txtProj scale :\nx=0.2\ny=0.1\nz=0.1");
  EXPECT_VEC(projector_->size.local, 20, 10, 10);
  // onto the centre: held at 0.001, a finite mapping
  dragTo(200, 200);
  EXPECT_FLOAT_EQ(guide_->position2.local.x, ED3D_PROJ_MIN_SCALE);
  EXPECT_FLOAT_EQ(guide_->position2.local.y, ED3D_PROJ_MIN_SCALE);
  EXPECT_FLOAT_EQ(projector_->size.local.x, 10 * ED3D_PROJ_MIN_SCALE);
  EXPECT_GT(projector_->size.local.y, 0);
  release(200, 200);
  // the next drag starts from the guide as the press finds it
  guide_->position2.local = {1, 1, 1};
  updateTextureProjection(&edit3d, guide_);
  press(205, 195);
  dragTo(205, 185);
  EXPECT_EQ(statusTexts().back(), "txtProj scale :\nx=0.1\ny=0.3\nz=0.1");
  EXPECT_VEC(projector_->size.local, 10, 30, 10);
  release(205, 185);
  // the pointer snapped to a grid of 5: 12 pixels right count as 10
  guide_->position2.local = {1, 1, 1};
  updateTextureProjection(&edit3d, guide_);
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 5;
  press(205, 195);
  dragTo(212, 195);
  EXPECT_EQ(statusTexts().back(), "txtProj scale :\nx=0.2\ny=0.1\nz=0.1");
  release(212, 195);
}

TEST_F(ProjectorTool, TheSecondButtonOpensTheViewPopupAndTheGuideIsDrawnOnlyWhenThereIsOne) {
  // the guide in white: its centre box at (200, 200), its scale handle at (205, 195)
  const uint32 white = viewpixels::rgbOf(215);
  test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
  EXPECT_GT(viewpixels::near(shot, 200, 200, 3, white), 0);
  EXPECT_GT(viewpixels::near(shot, 205, 195, 3, white), 0);
  send(grEvButton2Up, 50, 50);
  EXPECT_NE(window_.popup, nullptr);
  window_.popup = nullptr;
  freeDrawObj3d(edit3d.guideObj);
  edit3d.guideObj = nullptr;
  send(grEvButton2Up, 50, 50);
  EXPECT_NE(window_.popup, nullptr);
  press(200, 200);  // no guide: ignored
  EXPECT_EQ(ed3dPtxtDrag.mode, -1);
  shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
  EXPECT_EQ(viewpixels::near(shot, 200, 200, 30, white), 0) << "no guide drawn";
  window_.popup = nullptr;
  setAction(actionScriptModifier, selKindObject);
  click(200, 200);
  send(grEvButton2Up, 50, 50);
  EXPECT_NE(window_.popup, nullptr);
}
