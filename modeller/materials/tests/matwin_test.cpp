// The material and texture windows without a display: the face texture
// question, the placement window's outline edits, the material properties
// and their library files, the texture list and the multifractal window.
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "3dmat.h"
#include "3dmatraw.h"
#include "3dmattxt.h"
#include "3dmatw.h"
#include "3drender.h"
#include "deadline.h"
#include "grinput.h"
#include "logcapture.h"
#include "peer.h"
#include "scenetest.h"
#include "txtlstw.h"

// The port layer's entry, which these tests never start.
int mainApp(int, char **) { return 0; }

namespace {

// What the message boxes were asked, and the button every one answers.
std::vector<std::string> &messages() {
  static std::vector<std::string> m;
  return m;
}
int answer = 1;

// Dialog answers of the material windows' table.
midmapDef *listAnswer = nullptr;
int listCalls = 0, placementCalls = 0;
askStringEntryDef newTextureAnswer[3];
rasterDef *editorAnswer = nullptr;

class MaterialTest : public SceneTest {
 protected:
  materialDialogsDef saved = materialDialogs;
  void SetUp() override {
    SceneTest::SetUp();
    messages().clear();
    answer = 1;
    listAnswer = nullptr;
    listCalls = placementCalls = 0;
    edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *, const char *) {
      messages().push_back(std::string(title) + ": " + text);
      return answer;
    };
    materialDialogs.textureList = [](midmapDef *) {
      listCalls++;
      return listAnswer;
    };
    materialDialogs.placement = [](obj3dDef *, int) { placementCalls++; };
    materialDialogs.askMultipleStrings = [](const char *, int n, askStringEntryDef *entries) {
      for (int i = 0; i < n; i++) strcpy(entries[i].answer, newTextureAnswer[i].answer);
    };
    materialDialogs.imageEditor = [](const rasterDef *) { return editorAnswer; };
  }
  void TearDown() override {
    materialDialogs = saved;
    SceneTest::TearDown();
  }

  // A texture element of the scene (at the front of its list).
  textureElemDef *texture(const char *name, int w, int h) {
    textureElemDef *elem = newTextureElem(name, newRaster(w, h, 0x336699));
    addElem(&edit3d.textures, elem);
    return elem;
  }
  // An object of one 2 x 1 rectangle in z = 0 and a second unit square.
  editObj3dDef *rectangles(const char *name) {
    obj3dDef *mesh = meshOf({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}},
                            {{0, 1, 2, 3}, {4, 5, 6, 7}});
    return addObject(mesh, name);
  }
  void selectFace(editObj3dDef *obj, int face, bool append = false) {
    if (!append) edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindFace;
    selected3dDef *s = newSelected3d(obj);
    s->face = &obj->mesh.faces[face];
    addElemAtEnd(&edit3d.selection, s);
  }
  static void giveTable(obj3dDef *mesh, std::vector<midmapDef *> maps) {
    mesh->nbTextures = (int)maps.size();
    mesh->textures = (midmapDef **)gMalloc((int)maps.size() * (int)sizeof(midmapDef *));
    for (size_t i = 0; i < maps.size(); i++) mesh->textures[i] = maps[i];
  }
  static std::vector<std::string> textureNames() {
    std::vector<std::string> out;
    for (listDef *n = edit3d.textures; n; n = n->next) out.push_back(((textureElemDef *)n->element)->name);
    return out;
  }
};

// ---- The face texture question ----

TEST_F(MaterialTest, YesGivesTheFaceTheChosenTextureProjectedOverItsWholeSize) {
  LogCapture log;
  editObj3dDef *obj = rectangles("box");
  textureElemDef *elem = texture("stone", 256, 128);
  listAnswer = elem->midmap;
  selectFace(obj, 0);
  materialWinOpen(selKindFace, edit3d.selection);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"material : faces texture", "material : 1 face => uv edit"}));
  face3dDef *face = &obj->mesh.faces[0];
  ASSERT_EQ(obj->mesh.nbTextures, 1);
  EXPECT_EQ(obj->mesh.textures[0], elem->midmap);
  EXPECT_EQ(face->texture, 0);
  ASSERT_NE(face->texturePos, nullptr);
  std::vector<std::pair<int, int>> corners;  // u 0 .. 1 and v 0 .. 0.5 of the 2 x 1 face
  for (int i = 0; i < 4; i++) corners.emplace_back(face->texturePos[i].u, face->texturePos[i].v);
  std::sort(corners.begin(), corners.end());
  EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{{0, 0}, {0, 63}, {255, 0}, {255, 63}}));
  EXPECT_EQ(placementCalls, 1);  // one face: the placement window follows

  // Again on the textured face: straight to the placement window.
  materialWinOpen(selKindFace, edit3d.selection);
  EXPECT_EQ(listCalls, 1);
  EXPECT_EQ(placementCalls, 2);

  // The second face chooses the texture the mesh has: its entry is reused.
  selectFace(obj, 1);
  materialWinOpen(selKindFace, edit3d.selection);
  EXPECT_EQ(obj->mesh.nbTextures, 1);
  EXPECT_EQ(obj->mesh.faces[1].texture, 0);
  int maxU = 0, maxV = 0;  // a unit square spans the whole texture
  for (int i = 0; i < 4; i++)
    maxU = std::max(maxU, obj->mesh.faces[1].texturePos[i].u),
    maxV = std::max(maxV, obj->mesh.faces[1].texturePos[i].v);
  EXPECT_EQ(maxU, 255);
  EXPECT_EQ(maxV, 127);
}

TEST_F(MaterialTest, YesWithoutAChoiceOrWithTwoFacesLeavesThePlacementAlone) {
  editObj3dDef *obj = rectangles("box");
  selectFace(obj, 0);
  materialWinOpen(selKindFace, edit3d.selection);  // the list gives nothing
  EXPECT_EQ(obj->mesh.faces[0].texture, -1);
  EXPECT_EQ(obj->mesh.faces[0].texturePos, nullptr);
  EXPECT_EQ(obj->mesh.nbTextures, 0);

  listAnswer = texture("stone", 64, 64)->midmap;
  selectFace(obj, 0);
  selectFace(obj, 1, true);
  LogCapture log;
  materialWinOpen(selKindFace, edit3d.selection);
  EXPECT_EQ(obj->mesh.faces[0].texture, 0);
  EXPECT_EQ(obj->mesh.faces[1].texture, -1);  // only the first element's face
  EXPECT_EQ(placementCalls, 0);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"material : faces texture"});
}

TEST_F(MaterialTest, NoTakesTexturesOffTheFacesOrTheObjectsAndCancelChangesNothing) {
  textureElemDef *elem = texture("stone", 64, 64);
  editObj3dDef *a = rectangles("a"), *b = rectangles("b");
  for (editObj3dDef *o : {a, b}) {
    giveTable(&o->mesh, {elem->midmap});
    textureFace(&o->mesh, 0, 0);
    textureFace(&o->mesh, 1, 0);
  }
  LogCapture log;
  answer = 3;  // "Cancel"
  selectFace(a, 0);
  materialWinOpen(selKindFace, edit3d.selection);
  EXPECT_EQ(a->mesh.faces[0].texture, 0);
  EXPECT_TRUE(log.lines().empty());

  answer = 2;  // "No" on one face: the other face and the table stay
  materialWinOpen(selKindFace, edit3d.selection);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"material : face untexture"});
  EXPECT_EQ(a->mesh.faces[0].texture, -1);
  EXPECT_EQ(a->mesh.faces[0].texturePos, nullptr);
  EXPECT_EQ(a->mesh.faces[1].texture, 0);
  EXPECT_EQ(a->mesh.nbTextures, 1);

  selectObjects({a, b});  // "No" on objects: every face, and the tables go
  materialWinOpen(selKindObject, edit3d.selection);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"material : object untexture"});
  for (editObj3dDef *o : {a, b}) {
    EXPECT_EQ(o->mesh.nbTextures, 0);
    EXPECT_EQ(o->mesh.textures, nullptr);
    for (int f = 0; f < 2; f++) {
      EXPECT_EQ(o->mesh.faces[f].texture, -1);
      EXPECT_EQ(o->mesh.faces[f].texturePos, nullptr);
    }
  }
  EXPECT_EQ(nbElem(edit3d.textures), 1);  // the scene's list keeps it
}

TEST_F(MaterialTest, YesOnObjectsTexturesOnlyTheFirstFaceOfTheFirstObjectAndOpensNoPlacement) {
  editObj3dDef *a = rectangles("a"), *b = rectangles("b");
  textureElemDef *elem = texture("stone", 64, 64);
  listAnswer = elem->midmap;
  materialWinOpen(selKindObject, nullptr);  // no selection: nothing is asked
  EXPECT_TRUE(messages().empty());
  selectObjects({addObject(meshOf({{0, 0, 0}, {1, 0, 0}}, {}), "bare")});  // nor without a first face
  materialWinOpen(selKindObject, edit3d.selection);
  EXPECT_TRUE(messages().empty());
  selectObjects({a, b});
  materialWinOpen(selKindObject, edit3d.selection);
  EXPECT_EQ(a->mesh.faces[0].texture, 0);
  EXPECT_NE(a->mesh.faces[0].texturePos, nullptr);
  EXPECT_EQ(a->mesh.faces[1].texture, -1);
  EXPECT_EQ(b->mesh.faces[0].texture, -1);
  EXPECT_EQ(placementCalls, 0);
  EXPECT_EQ(a->csg3d.id, CSG_MESH);  // an edited mesh from now on
  EXPECT_EQ(messages(), std::vector<std::string>{"Material: Do you want to use a texture for the diffuse color ?"});
  selectObjects({a});  // one object: still no placement
  materialWinOpen(selKindObject, edit3d.selection);
  EXPECT_EQ(placementCalls, 0);

  // A face with a texture index but no positions is given a texture anew.
  gFree(a->mesh.faces[0].texturePos);
  a->mesh.faces[0].texturePos = nullptr;
  materialWinOpen(selKindObject, edit3d.selection);
  EXPECT_EQ(listCalls, 2);
  EXPECT_NE(a->mesh.faces[0].texturePos, nullptr);
}

TEST_F(MaterialTest, ATextureTheMeshHoldsKeepsItsEntryAndAFaceWithoutCornersIsLeftAlone) {
  editObj3dDef *obj = rectangles("box");
  midmapDef *other = texture("other", 8, 8)->midmap, *stone = texture("stone", 16, 16)->midmap;
  giveTable(&obj->mesh, {other, stone});
  listAnswer = stone;
  selectFace(obj, 0);
  materialWinOpen(selKindFace, edit3d.selection);
  EXPECT_EQ(obj->mesh.faces[0].texture, 1);
  EXPECT_EQ(obj->mesh.nbTextures, 2);

  // A face that cannot be projected: the chosen texture goes nowhere.
  face3dDef *face = &obj->mesh.faces[1];
  const int corners = face->nbPoints;
  face->nbPoints = 0;
  listAnswer = texture("third", 8, 8)->midmap;
  selectFace(obj, 1);
  materialWinOpen(selKindFace, edit3d.selection);
  face->nbPoints = corners;
  EXPECT_EQ(face->texture, -1);
  EXPECT_EQ(face->texturePos, nullptr);
  EXPECT_EQ(obj->mesh.nbTextures, 2);
  EXPECT_EQ(placementCalls, 1);  // the first face's only
}

// Whatever the answer, the normals of the smoothed faces are made again:
// for faces of the first entry's mesh, for objects of every one; a texture
// list closed without a choice ends the question before that.
TEST_F(MaterialTest, EveryAnswerMakesTheSmoothedNormalsAgain) {
  editObj3dDef *a = rectangles("a"), *b = rectangles("b");
  const struct {
    int kind, answer;
    bool a, b;
  } cases[] = {
      {selKindFace, 3, true, false},  {selKindFace, 2, true, false},  {selKindObject, 3, true, true},
      {selKindObject, 2, true, true}, {selKindFace, 1, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.answer));
    for (editObj3dDef *o : {a, b}) {
      for (int f = 0; f < o->mesh.nbFaces; f++) o->mesh.faces[f].material = &defaultSmoothMat;
      flatObj3d(&o->mesh);
      ASSERT_EQ(o->mesh.faces[0].normals, nullptr);
    }
    answer = c.answer;
    if (c.kind == selKindFace) {
      selectFace(a, 0);
      selectFace(b, 0, true);
    } else {
      selectObjects({a, b});
    }
    materialWinOpen(c.kind, edit3d.selection);
    EXPECT_EQ(a->mesh.faces[0].normals != nullptr, c.a);
    EXPECT_EQ(b->mesh.faces[0].normals != nullptr, c.b);
  }
}

// ---- The placement window ----

// A 256 x 256 texture at zoom 1 holding the given outline.
struct Place {
  texturePlaceDef p{};
  explicit Place(std::vector<point2dDef> points) {
    p.nbPoints = (int)points.size();
    p.points = (point2dDef *)gMalloc(p.nbPoints * (int)sizeof(point2dDef));
    for (int i = 0; i < p.nbPoints; i++) p.points[i] = points[i];
    p.raster = newRaster(256, 256, 0);
    p.zoom = 1;
    texturePlaceFrame(&p);
  }
  ~Place() {
    gFree(p.points);
    freeRaster(p.raster);
  }
  float minX() const { return extent(0, -1); }
  float maxX() const { return extent(0, 1); }
  float minY() const { return extent(1, -1); }
  float maxY() const { return extent(1, 1); }
  float extent(int axis, int sign) const {
    float v = axis ? p.points[0].y : p.points[0].x;
    for (int i = 1; i < p.nbPoints; i++) {
      float w = axis ? p.points[i].y : p.points[i].x;
      v = sign > 0 ? fmaxf(v, w) : fminf(v, w);
    }
    return v;
  }
};

const std::vector<point2dDef> square = {{100, 100}, {140, 100}, {140, 140}, {100, 140}};
// The same box, from a corner that is extreme on neither axis.
const std::vector<point2dDef> pentagon = {{110, 105}, {140, 100}, {140, 140}, {100, 140}, {100, 110}};

TEST_F(MaterialTest, OutlinesThatWouldLeaveTheTextureShrinkAboutTheirCentre) {
  struct Case {
    const char *what;
    int kind;  // 0 move by (a, 0), 1 rotate by a, 2 scale by a, 3 move by (0, a)
    float a;
    float minX, maxX, minY, maxY;
  } cases[] = {
      {"a move that fits keeps the size", 0, 100, 200, 240, 100, 140},
      {"a move over the border shrinks to it", 0, 120, 225, 255, 105, 135},
      {"a centre past the border collapses", 0, 200, 255, 255, 120, 120},
      {"a move over the left border shrinks to it", 0, -110, 0, 20, 110, 130},
      {"a move over the top shrinks to it", 3, -110, 110, 130, 0, 20},
      {"a move over the bottom shrinks to it", 3, 120, 105, 135, 225, 255},
      {"a quarter turn keeps a square", 1, 90, 100, 140, 100, 140},
      {"a double scale fits", 2, 2, 80, 160, 80, 160},
      {"a tenfold scale stops at the border", 2, 10, 0, 240, 0, 240},
  };
  for (const Case &c : cases)
    for (const auto *outline : {&square, &pentagon}) {
      Place place(*outline);
      if (c.kind == 0) texturePlaceMove(&place.p, c.a, 0, place.p.points);
      if (c.kind == 1) texturePlaceRotate(&place.p, (int)c.a, place.p.points);
      if (c.kind == 2) texturePlaceScale(&place.p, c.a, place.p.points);
      if (c.kind == 3) texturePlaceMove(&place.p, 0, c.a, place.p.points);
      EXPECT_NEAR(place.minX(), c.minX, 0.01) << c.what;
      EXPECT_NEAR(place.maxX(), c.maxX, 0.01) << c.what;
      EXPECT_NEAR(place.minY(), c.minY, 0.01) << c.what;
      EXPECT_NEAR(place.maxY(), c.maxY, 0.01) << c.what << " of " << outline->size() << " corners";
    }
  // Each corner goes where the turn or the scale about the centre takes it.
  Place turned(pentagon), scaled(pentagon);
  texturePlaceRotate(&turned.p, 90, turned.p.points);
  texturePlaceScale(&scaled.p, 2, scaled.p.points);
  EXPECT_NEAR(turned.p.points[0].x, 135, 0.01);
  EXPECT_NEAR(turned.p.points[0].y, 110, 0.01);
  EXPECT_NEAR(scaled.p.points[0].x, 100, 0.01);
  EXPECT_NEAR(scaled.p.points[0].y, 90, 0.01);
  Place whole({{0, 0}, {255, 0}, {255, 255}, {0, 255}});
  texturePlaceRotate(&whole.p, 45, whole.p.points);  // corners would leave
  EXPECT_GE(whole.minX(), -0.01);
  EXPECT_LE(whole.maxX(), 255.01);
  float side = hypotf(whole.p.points[1].x - whole.p.points[0].x, whole.p.points[1].y - whole.p.points[0].y);
  EXPECT_NEAR(side, 255 / sqrtf(2), 1);  // shrunk so that its corners touch the border
}

TEST_F(MaterialTest, TheFrameIsTheMiddleAndTheGreatestCornerOfTheOutline) {
  Place place({{50, 30}, {10, 10}, {30, 40}});
  EXPECT_FLOAT_EQ(place.p.center.x, 30);
  EXPECT_FLOAT_EQ(place.p.center.y, 25);
  EXPECT_FLOAT_EQ(place.p.handle.x, 50);
  EXPECT_FLOAT_EQ(place.p.handle.y, 40);
}

TEST_F(MaterialTest, SymmetryMirrorsAboutTheCentre) {
  Place place({{10, 10}, {50, 10}, {10, 30}});
  texturePlaceMirror(&place.p);
  EXPECT_FLOAT_EQ(place.p.points[0].x, 50);
  EXPECT_FLOAT_EQ(place.p.points[1].x, 10);
  EXPECT_FLOAT_EQ(place.p.points[2].x, 50);
  EXPECT_FLOAT_EQ(place.p.points[2].y, 30);
}

class PlacementTest : public MaterialTest {
 protected:
  editObj3dDef *obj = nullptr;
  face3dDef *face = nullptr;
  textureElemDef *stone = nullptr;
  void SetUp() override {
    MaterialTest::SetUp();
    lib3dInit(nullptr);
    obj = rectangles("box");
    stone = texture("stone", 256, 128);
    giveTable(&obj->mesh, {stone->midmap});
    face = &obj->mesh.faces[0];
    textureFace(&obj->mesh, 0, 0);
    for (int i = 0; i < 4; i++) face->texturePos[i] = {20 + 40 * (i == 1 || i == 2), 30 + 20 * (i >= 2)};
    ASSERT_EQ(materialTextureWinPrepare(&obj->mesh, 0), 1);
  }
  void TearDown() override {
    materialTextureFinish(0);
    lib3dClean();
    MaterialTest::TearDown();
  }
  texturePlaceDef *p() { return materialTexturePlace(); }
  int sx(float x) { return materialTextureView()->x + 3 + (int)(p()->zoom * x); }
  int sy(float y) { return materialTextureView()->y + 3 + (int)(p()->zoom * y); }
  void event(int type, int x, int y) { texturePlaceEvent(type, x, y, 0, materialTextureView()); }
};

TEST_F(PlacementTest, AFreeDragStopsAtTheTextureBorderAndOkWritesWholePixels) {
  materialTextureFreeCallback(nullptr);
  ASSERT_EQ(p()->mode, TEXTURE_PLACE_FREE);
  // A press 2 pixels off on either axis picks nothing; 1 pixel off picks.
  for (const auto &off : std::vector<std::pair<int, int>>{{2, 0}, {0, 2}, {-2, 1}}) {
    event(grEvButtonDown, sx(20) + off.first, sy(30) + off.second);
    event(grEvDrag, 900, 900);
    event(grEvButtonUp, 900, 900);
    EXPECT_FLOAT_EQ(p()->points[0].x, 20) << off.first << " " << off.second;
  }
  const struct {
    int x, y;
    float pointX, pointY;
  } drags[] = {{900, 900, 255, 127}, {-900, -900, 0, 0}};
  for (const auto &d : drags) {
    event(grEvButtonDown, sx(p()->points[0].x) + 1, sy(p()->points[0].y) - 1);
    event(grEvDrag, d.x, d.y);
    EXPECT_EQ(face->texturePos[0].u, (int)d.pointX);  // applied while dragging
    event(grEvButtonUp, d.x, d.y);
    event(grEvDrag, sx(30), sy(30));  // nothing is dragged once the button is up
    EXPECT_FLOAT_EQ(p()->points[0].x, d.pointX);
    EXPECT_FLOAT_EQ(p()->points[0].y, d.pointY);
  }
  // Two corners on one spot: the first in order is the one dragged.
  p()->points[1] = p()->points[0];
  event(grEvButtonDown, sx(0), sy(0));
  event(grEvDrag, sx(100), sy(100));
  event(grEvButtonUp, sx(100), sy(100));
  EXPECT_NEAR(p()->points[0].x, 100, 1);
  EXPECT_FLOAT_EQ(p()->points[1].x, 0);
  // Ok: truncated, then held to 0 .. 255 and 0 .. 127 (a texture 256 x 128).
  const point2dDef points[4] = {{-3.5f, -2}, {10.9f, 126}, {256, 128}, {254, 300}};
  const texturePosDef written[4] = {{0, 0}, {10, 126}, {255, 127}, {254, 127}};
  for (int i = 0; i < 4; i++) p()->points[i] = points[i];
  materialTextureFinish(1);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(face->texturePos[i].u, written[i].u) << i;
    EXPECT_EQ(face->texturePos[i].v, written[i].v) << i;
  }
}

TEST_F(PlacementTest, CancelPutsThePositionsAndTheTextureBackExactly) {
  std::vector<texturePosDef> before(face->texturePos, face->texturePos + 4);
  materialTextureFreeCallback(nullptr);
  event(grEvButtonDown, sx(60), sy(30));
  event(grEvDrag, sx(200), sy(100));
  event(grEvButtonUp, sx(200), sy(100));
  EXPECT_NE(face->texturePos[1].u, before[1].u);
  face->texture = 0;
  materialTextureFinish(0);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(face->texturePos[i].u, before[i].u);
    EXPECT_EQ(face->texturePos[i].v, before[i].v);
  }
  EXPECT_EQ(face->texture, 0);
}

// Another texture: the face shows its projection until Ok, which writes the
// outline as dragged, within the new texture.
TEST_F(PlacementTest, AfterLoadImageAFreeDragWaitsForOk) {
  listAnswer = texture("sand", 64, 32)->midmap;
  ASSERT_EQ(materialTextureLoadCallback(nullptr), 1);
  EXPECT_EQ(face->texture, 1);
  const std::vector<texturePosDef> projected(face->texturePos, face->texturePos + 4);
  materialTextureFreeCallback(nullptr);
  event(grEvButtonDown, sx(p()->points[0].x), sy(p()->points[0].y));
  event(grEvDrag, 900, 900);
  event(grEvButtonUp, 900, 900);
  EXPECT_FLOAT_EQ(p()->points[0].x, 63);
  EXPECT_FLOAT_EQ(p()->points[0].y, 31);
  EXPECT_EQ(face->texturePos[0].u, projected[0].u);
  EXPECT_EQ(face->texturePos[0].v, projected[0].v);
  materialTextureFinish(1);
  EXPECT_EQ(face->texturePos[0].u, 63);
  EXPECT_EQ(face->texturePos[0].v, 31);
}

TEST_F(PlacementTest, AProportionalMoveReframesTheCentreAndTheHandle) {
  ASSERT_EQ(p()->mode, TEXTURE_PLACE_ROTATE);
  float width = p()->handle.x - p()->center.x;
  int cx = sx(p()->center.x), cy = sy(p()->center.y);
  event(grEvButtonDown, cx, cy);
  event(grEvDrag, cx + 20, cy + 10);
  event(grEvButtonUp, cx + 30, cy + 10);
  EXPECT_NEAR(p()->center.x, 40 + 30 / p()->zoom, 1);
  EXPECT_NEAR(p()->center.y, 40 + 10 / p()->zoom, 1);
  EXPECT_NEAR(p()->handle.x - p()->center.x, width, 0.01);
  EXPECT_NEAR(p()->handle.y - p()->center.y, 10, 0.01);  // the outline is 20 high
  float maxX = fmaxf(fmaxf(p()->points[0].x, p()->points[1].x), fmaxf(p()->points[2].x, p()->points[3].x));
  EXPECT_FLOAT_EQ(p()->handle.x, maxX);
}

// The handle dragged about the centre (40, 40) of the outline (20, 30) ..
// (60, 50): "Rotate" turns it by the whole degrees between the handle's
// direction and the mouse's, either way round; "Scale" by the ratio of
// their distances. The mouse is taken far out, so that whole screen pixels
// barely move its direction; the outline changes at the button up only.
TEST_F(PlacementTest, DraggingTheHandleTurnsOrScalesTheOutlineAboutItsCentre) {
  using Outline = std::vector<std::pair<float, float>>;
  const Outline before = {{20, 30}, {60, 30}, {60, 50}, {20, 50}};
  const struct {
    const char *what;
    int mode;
    float mouseX, mouseY;  // texture pixels
    Outline after;
  } drags[] = {
      {"a quarter turn", TEXTURE_PLACE_ROTATE, 40 - 100, 40 + 200, {{50, 20}, {50, 60}, {30, 60}, {30, 20}}},
      {"a quarter turn back", TEXTURE_PLACE_ROTATE, 40 + 100, 40 - 200, {{30, 60}, {30, 20}, {50, 20}, {50, 60}}},
      {"along the handle: no turn", TEXTURE_PLACE_ROTATE, 40 + 200, 40 + 100, before},
      {"a half turn", TEXTURE_PLACE_ROTATE, 40 - 200, 40 - 100, {{60, 50}, {20, 50}, {20, 30}, {60, 30}}},
      // turns either way whose direction only the sign of the cross product
      // of the two directions tells: 9 and 1 degrees back, 46 forward
      {"9 degrees back",
       TEXTURE_PLACE_ROTATE,
       231,
       99.4f,
       {{18.68f, 33.25f}, {58.19f, 26.99f}, {61.32f, 46.75f}, {21.81f, 53.01f}}},
      {"1 degree back",
       TEXTURE_PLACE_ROTATE,
       220.9f,
       125.4f,
       {{19.83f, 30.35f}, {59.82f, 29.65f}, {60.17f, 49.65f}, {20.18f, 50.35f}}},
      {"46 degrees forward",
       TEXTURE_PLACE_ROTATE,
       76.5f,
       154.3f,
       {{33.3f, 18.67f}, {61.09f, 47.44f}, {46.7f, 61.33f}, {18.91f, 32.56f}}},
      // along the handle and against it, where rounding carries the cosine
      // of the two unit directions just past 1 and -1
      {"along the handle, the cosine past 1: no turn", TEXTURE_PLACE_ROTATE, 283.2f, 160, before},
      {"against it, the cosine past -1: a half turn",
       TEXTURE_PLACE_ROTATE,
       -490.7f,
       -222.1f,
       {{60, 50}, {20, 50}, {20, 30}, {60, 30}}},
      // 1.96 handle lengths once the mouse is on whole screen pixels
      {"twice as far", TEXTURE_PLACE_SCALE, 80, 60, {{0.7f, 20.4f}, {79.3f, 20.4f}, {79.3f, 59.6f}, {0.7f, 59.6f}}},
  };
  for (const auto &d : drags) {
    SCOPED_TRACE(d.what);
    for (int i = 0; i < 4; i++) p()->points[i] = {before[i].first, before[i].second};
    texturePlaceFrame(p());
    if (d.mode == TEXTURE_PLACE_SCALE) materialTextureScaleCallback(nullptr);
    ASSERT_EQ(p()->mode, d.mode);
    event(grEvButtonDown, sx(60), sy(50));  // the handle
    event(grEvDrag, sx(d.mouseX), sy(d.mouseY));
    EXPECT_FLOAT_EQ(p()->points[0].x, 20);
    event(grEvButtonUp, sx(d.mouseX), sy(d.mouseY));
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(p()->points[i].x, d.after[i].first, 0.1) << i;
      EXPECT_NEAR(p()->points[i].y, d.after[i].second, 0.1) << i;
    }
    EXPECT_NEAR(p()->center.x, 40, 0.1);
    EXPECT_NEAR(p()->center.y, 40, 0.1);
  }
}

// On a small texture, shown 4.125 times enlarged, a handle less than a texel
// from the centre lies apart from it on screen and scales the outline by the
// ratio of the distances: an outline of one texel square, its handle dragged
// five times as far, grows to five texels about its centre.
TEST_F(PlacementTest, AHandleWithinATexelOfTheCentreScalesToo) {
  listAnswer = texture("sand", 64, 32)->midmap;
  ASSERT_EQ(materialTextureLoadCallback(nullptr), 1);
  const point2dDef square[4] = {{10, 10}, {11, 10}, {11, 11}, {10, 11}};
  for (int i = 0; i < 4; i++) p()->points[i] = square[i];
  texturePlaceFrame(p());
  materialTextureScaleCallback(nullptr);
  event(grEvButtonDown, sx(11), sy(11));
  event(grEvDrag, sx(13), sy(13));
  event(grEvButtonUp, sx(13), sy(13));
  EXPECT_NEAR(p()->points[0].x, 10.5f - 2.5f, 0.3);
  EXPECT_NEAR(p()->points[2].x, 10.5f + 2.5f, 0.3);
  EXPECT_NEAR(p()->points[2].y, 10.5f + 2.5f, 0.3);
}

TEST_F(PlacementTest, RotateOrScaleStayOffWhileFreeIsChosen) {
  materialTextureFreeCallback(nullptr);
  materialTextureScaleCallback(nullptr);
  EXPECT_EQ(p()->mode, TEXTURE_PLACE_FREE);
  materialTextureProportionalCallback(nullptr);
  materialTextureScaleCallback(nullptr);
  EXPECT_EQ(p()->mode, TEXTURE_PLACE_SCALE);
}

TEST_F(PlacementTest, AFaceIndexOutsideOneToTheCountEditsTheFirstFace) {
  materialTextureFinish(0);
  textureFace(&obj->mesh, 1, 0);  // its second corner at (1, 2), the first face's at (60, 30)
  const struct {
    int index;
    float secondX;
  } cases[] = {{-1, 60}, {0, 60}, {1, 1}, {2, 60}, {3, 60}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_EQ(materialTextureWinPrepare(&obj->mesh, c.index), 1);
    EXPECT_FLOAT_EQ(p()->points[1].x, c.secondX);
    materialTextureFinish(0);
  }
  // A face without a texture of the table or without positions is refused.
  const struct {
    const char *what;
    int texture;
    bool positions;
  } refused[] = {{"no texture", -1, true}, {"past the table", 1, true}, {"no positions", 0, false}};
  texturePosDef *positions = obj->mesh.faces[1].texturePos;
  for (const auto &r : refused) {
    SCOPED_TRACE(r.what);
    obj->mesh.faces[1].texture = r.texture;
    obj->mesh.faces[1].texturePos = r.positions ? positions : nullptr;
    EXPECT_EQ(materialTextureWinPrepare(&obj->mesh, 1), 0);
    EXPECT_EQ(materialTexturePlace(), nullptr);
  }
  obj->mesh.faces[1].texture = 0;
  obj->mesh.faces[1].texturePos = positions;
  ASSERT_EQ(materialTextureWinPrepare(&obj->mesh, 0), 1);  // as the fixture leaves it
}

TEST_F(PlacementTest, ThePreviewIsLeftAsAPicture) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  for (int y = 0; y < 128; y++)  // a checker board, to see the placement
    for (int x = 0; x < 256; x++) stone->raster->pixels[y * 256 + x] = ((x / 16 + y / 16) & 1) ? 0xE0C040 : 0x3050A0;
  textureElemRecompute(stone);
  std::string tga = testsupport::besideProgram("texture_place_preview.tga");
  std::string png = testsupport::besideProgram("texture_place_preview.png");
  ASSERT_EQ(materialTextureSavePreview(tga.c_str()), 1);
  ASSERT_EQ(testsupport::run(testsupport::imageMagick() + " " + testsupport::shellQuote(tga) + " " +
                             testsupport::shellQuote(png)),
            0);
  printf("picture: %s\n", png.c_str());
}

// ---- Material properties ----

rawMaterialDef *addMaterial(int id, const char *name, unsigned char diffuse = 204) {
  rawMaterialDef *m = rawMaterialDup(&defaultMat);
  m->id = id;
  gFree(m->name);
  m->name = gStrdup(name);
  m->diffuseColor[0] = diffuse;
  addElem(&edit3d.materials, m);
  return m;
}

TEST_F(MaterialTest, NewTakesTheNextIdAndANameOfItsSuccessor) {
  addMaterial(5, "wood");
  rawMaterialDef *made = rawMaterialNew(&defaultMat);
  EXPECT_EQ(made->id, 6);
  EXPECT_STREQ(made->name, "material 007");
}

TEST_F(MaterialTest, UnitFieldsBecomeBytes) {
  struct Case {
    float value;
    int byte;
  } cases[] = {{0.5f, 127}, {1.5f, 255}, {1, 255}, {0, 0}, {-2, 0}, {NAN, 0}};
  for (const Case &c : cases) EXPECT_EQ(rawMaterialUnitByte(c.value), c.byte) << c.value;
}

TEST_F(MaterialTest, TheDefaultMaterialRefusesChangesAndOthersTakeThem) {
  rawMaterialDef *glass = addMaterial(2, "glass");
  rawMaterialWinPrepare(&defaultMat);
  ffvalInputDef *transparency = (ffvalInputDef *)rawMaterialWinField(2);
  transparency->value = 0.5f;
  rawMaterialFieldCallback(transparency);
  EXPECT_EQ(defaultMat.transparency, 0);
  EXPECT_EQ(transparency->value, 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Material: You can't edit/remove the default materials.");
  rawMaterialDelCallback(nullptr);
  EXPECT_EQ(nbElem(edit3d.materials), 3);
  EXPECT_EQ(rawMaterialProceduralCallback(nullptr), 1) << "the window stays open";
  EXPECT_EQ(messages().size(), 3u);

  rawMaterialWinSelect(elemPos(edit3d.materials, glass));
  ASSERT_EQ(rawMaterialWinCurrent(), glass);
  transparency->value = 0.5f;
  rawMaterialFieldCallback(transparency);
  EXPECT_EQ(glass->transparency, 127);
  rawMaterialWinRelease();
}

// A material read from a document without its preview raster shows its
// generator's sample on the diffuse swatch, made once, not the plain colour.
TEST_F(MaterialTest, AProceduralMaterialWithoutItsPreviewGetsOneFromItsGenerator) {
  static int previewsMade;
  previewsMade = 0;
  textureGenOpsDef savedOps = textureGenOps;
  textureGenOps = textureGenOpsDef{};
  textureGenOps.preview = [](const textureGenDispDef *) {
    previewsMade++;
    return newRaster(50, 50, 0x123456);
  };
  rawMaterialDef *wood = addMaterial(2, "wood");
  modelerMaterialDef *part = newModelerMaterial();
  static char record;  // stands for the generator, never looked into
  part->textureGen = (textureGenDispDef *)&record;
  wood->modelerMaterial = part;

  rawMaterialWinPrepare(wood);
  ASSERT_NE(part->preview, nullptr);
  EXPECT_EQ(previewsMade, 1);
  const rasterDef *swatch = rawMaterialWinDiffuseSwatch();
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->width, 65);
  EXPECT_EQ(swatch->height, 17);
  int middle = swatch->pixels[8 * 65 + 32];  // resampling may round a channel
  for (int shift : {16, 8, 0}) EXPECT_NEAR(middle >> shift & 0xFF, 0x123456 >> shift & 0xFF, 3) << std::hex << middle;
  rawMaterialWinSelect(elemPos(edit3d.materials, wood));
  EXPECT_EQ(previewsMade, 1) << "the preview is kept";
  rawMaterialWinRelease();
  part->textureGen = nullptr;
  textureGenOps = savedOps;
}

TEST_F(MaterialTest, DeletingAUsedMaterialGivesItsFacesTheDefaultOfItsSmoothing) {
  rawMaterialDef *soft = addMaterial(2, "soft");
  soft->smoothGroup = 3;
  editObj3dDef *obj = rectangles("box");
  obj->mesh.faces[1].material = soft;
  EXPECT_EQ(rawMaterialDelete(soft), &defaultSmoothMat);
  EXPECT_EQ(obj->mesh.faces[1].material, &defaultSmoothMat);
  EXPECT_EQ(rawMaterialDelete(&defaultMat), nullptr);
}

TEST_F(MaterialTest, ReplaceChangesOnlyTheChosenObjects) {
  rawMaterialDef *red = addMaterial(2, "red");
  editObj3dDef *a = rectangles("a"), *b = rectangles("b");
  listDef *chosen = nullptr;
  addElem(&chosen, b);
  rawMaterialReplace(&defaultMat, red, chosen);
  freeList(&chosen);
  EXPECT_EQ(a->mesh.faces[0].material, &defaultMat);
  EXPECT_EQ(b->mesh.faces[0].material, red);
}

std::string chunkOf(const rawMaterialDef &m) {
  FILE *f = tmpfile();
  write3dMaterialChunk(f, &m);
  long n = ftell(f);
  rewind(f);
  std::string bytes((size_t)n, '\0');
  EXPECT_EQ(fread(&bytes[0], 1, (size_t)n, f), (size_t)n);
  fclose(f);
  return bytes;
}

TEST_F(MaterialTest, LoadingALibraryMergesByNameUnderNewIds) {
  testsupport::TempDir dir;
  addMaterial(6, "metal", 10);
  rawMaterialDef same = defaultMat, other = defaultMat, fresh = defaultMat;
  same.name = (char *)"metal";
  same.diffuseColor[0] = 10;
  same.id = 40;
  other.name = (char *)"metal";
  other.diffuseColor[0] = 11;
  fresh.name = (char *)"gold";
  std::string path = dir.file("lib.mat");
  ASSERT_TRUE(testsupport::writeFile(path, chunkOf(same) + chunkOf(other) + chunkOf(fresh)));
  EXPECT_EQ(rawMaterialLoadFile(path.c_str()), 2);
  rawMaterialDef *metal7 = nullptr, *gold = nullptr;
  for (listDef *n = edit3d.materials; n; n = n->next) {
    rawMaterialDef *m = (rawMaterialDef *)n->element;
    if (!strcmp(m->name, "metal7")) metal7 = m;
    if (!strcmp(m->name, "gold")) gold = m;
  }
  ASSERT_NE(metal7, nullptr);
  EXPECT_EQ(metal7->id, 7);
  EXPECT_EQ(metal7->diffuseColor[0], 11);
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(gold->id, 8);

  std::string saved = dir.file("saved.mat");
  ASSERT_EQ(rawMaterialSaveFile(saved.c_str()), 1);
  while (edit3d.materials) {
    rawMaterialDef *m = (rawMaterialDef *)rmNthElem(&edit3d.materials, 0);
    freeExtendedMaterial(m);
  }
  addElem(&edit3d.materials, &defaultMat);
  addElem(&edit3d.materials, &defaultSmoothMat);
  EXPECT_EQ(rawMaterialLoadFile(saved.c_str()), 3);  // the defaults were not written
  ASSERT_EQ(rawMaterialSaveFile(saved.c_str()), 1);
  while (nbElem(edit3d.materials) > 2) {
    for (listDef *n = edit3d.materials; n; n = n->next)
      if (!rawMaterialProtected((rawMaterialDef *)n->element)) {
        rawMaterialDelete((rawMaterialDef *)n->element);
        break;
      }
  }
  ASSERT_EQ(rawMaterialSaveFile(saved.c_str()), 1);
  EXPECT_EQ(testsupport::readFile(saved), "");  // only the defaults: an empty file
}

TEST_F(MaterialTest, ABadLibraryIsRefusedWholeAndANamelessMaterialIsNamed) {
  testsupport::TempDir dir;
  rawMaterialDef good = defaultMat;
  good.id = 9;
  good.name = (char *)"good";
  std::string chunk = chunkOf(good);
  std::string nameless = std::string("rawmat3d\0\0\0\x10", 12) + std::string(16, '\x01');
  std::string huge = std::string("rawmat3d\x7f\xff\xff\xff", 12) + std::string(16, '\0');
  struct Case {
    const char *what;
    std::string bytes;
    int result;
  } cases[] = {
      {"cut short", chunk + chunk.substr(0, chunk.size() - 3), -1},
      {"longer than the file", chunk + huge, -1},
      {"a child past its parent", chunk.substr(0, 39) + "\x7f" + chunk.substr(40), -1},
      {"garbage after a chunk", chunk + "xyz", -1},
      {"another tag is skipped", std::string("other   \0\0\0\x02", 12) + "ab" + chunk, 1},
      {"no name", nameless, 1},
  };
  for (const Case &c : cases) {
    std::string path = dir.file("bad.mat");
    ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
    int before = nbElem(edit3d.materials);
    EXPECT_EQ(rawMaterialLoadFile(path.c_str()), c.result) << c.what;
    EXPECT_EQ(nbElem(edit3d.materials), before + (c.result > 0 ? c.result : 0)) << c.what;
  }
  EXPECT_EQ(rawMaterialLoadFile(dir.file("missing.mat").c_str()), -1);
  // A FIFO is refused without waiting for a writer (in a child ended should it wait).
  ASSERT_EQ(mkfifo(dir.file("pipe.mat").c_str(), 0600), 0);
  std::string pipe = dir.file("pipe.mat");
  EXPECT_EQ(testsupport::runInChildWithin(20, [&] { return rawMaterialLoadFile(pipe.c_str()) == -1 ? 0 : 1; }), 0);
  bool named = false;
  for (listDef *n = edit3d.materials; n; n = n->next)
    named |= !strcmp(((rawMaterialDef *)n->element)->name, "material");
  EXPECT_TRUE(named);
}

// ---- The texture list ----

TEST_F(MaterialTest, ALargeTextureIsShownAtTheLevelThatFitsTheView) {
  texture("big", 1024, 1024);
  textureListWinPrepare(nullptr, 550, 540);  // inner view 309 x 369
  EXPECT_EQ(textureListWinLevel(), 2);
  EXPECT_STREQ(textureListWinText(0), "1024 x 1024");
  EXPECT_STREQ(textureListWinText(1), "256 x 256");
  EXPECT_STREQ(textureListWinText(2), "1 / 4");
  textureListWinRelease();

  textureElemDef *big = (textureElemDef *)edit3d.textures->element;
  delElem(&edit3d.textures, big);
  freeTextureElem(big);
  textureListWinPrepare(nullptr, 550, 540);
  EXPECT_STREQ(textureListWinText(0), "");
  EXPECT_EQ(textureListWinShown(), nullptr);
  textureListWinRelease();
}

// The level shown: the one asked for, held to the chain, then up while it
// is wider or higher than the room; the last level whatever the room.
TEST_F(MaterialTest, TheLevelShownIsTheFirstFromTheOneAskedForThatFits) {
  midmapDef *map = plainMap(64, 32, 0);  // 64 x 32, 32 x 16, 16 x 8, 8 x 4
  const int last = map->nbLevels - 1;
  EXPECT_EQ(last, 3);
  const struct {
    int wanted, width, height, level;
  } cases[] = {
      {0, 64, 32, 0},
      {0, 63, 32, 1},
      {0, 64, 31, 1},
      {0, 32, 16, 1},
      {-1, 100, 100, 0},
      {2, 100, 100, 2},
      {last + 5, 100, 100, last},
      {last, 0, 0, last},
      {0, 0, 0, last},
  };
  for (const auto &c : cases)
    EXPECT_EQ(textureListViewLevel(map, c.wanted, c.width, c.height), c.level)
        << c.wanted << " in " << c.width << " x " << c.height;
  EXPECT_EQ(textureListViewLevel(nullptr, 3, 10, 10), 0);
  freeMidmap(map);

  // The window's room is its view less 6 (309 x 369 at 550 x 540). The
  // level field shows the level and offers the chain's levels; the check
  // shows whether a material made the texture.
  const struct {
    int width, height, level;
    const char *shown, *scale;
    int lastLevel;
    unsigned char generated;
  } textures[] = {
      {618, 16, 1, "309 x 8", "1 / 2", 2, 0},    {620, 16, 2, "155 x 4", "1 / 4", 2, 1},
      {16, 738, 1, "8 x 369", "1 / 2", 2, 0},    {16, 740, 2, "4 x 185", "1 / 4", 2, 0},
      {300, 300, 0, "300 x 300", "1 / 1", 6, 1}, {620, 8, 1, "310 x 4", "1 / 2", 1, 0},  // two levels
      {620, 4, 0, "620 x 4", "1 / 1", 0, 0},  // a single level, too wide for the room
  };
  for (const auto &t : textures) {
    SCOPED_TRACE(std::to_string(t.width) + " x " + std::to_string(t.height));
    textureElemDef *elem = texture("t", t.width, t.height);
    elem->generated = t.generated;
    textureListWinPrepare(nullptr, 550, 540);
    EXPECT_EQ(textureListWinShown(), elem->midmap);
    EXPECT_EQ(textureListWinLevel(), t.level);
    EXPECT_STREQ(textureListWinText(1), t.shown);
    EXPECT_STREQ(textureListWinText(2), t.scale);
    int max = -1;
    EXPECT_EQ(textureListWinLevelField(&max), t.level);
    EXPECT_EQ(max, t.lastLevel);
    EXPECT_EQ(textureListWinGenerated(), t.generated);
    textureListWinRelease();
  }
}

TEST_F(MaterialTest, PreselectionFallsBackToTheFirstTexture) {
  textureElemDef *a = texture("a", 8, 8);
  texture("b", 8, 8);
  midmapDef *stranger = plainMap(8, 8, 0);
  textureListWinPrepare(a->midmap, 550, 540);
  EXPECT_EQ(textureListWinSelected(), 1);
  textureListWinPrepare(stranger, 550, 540);
  EXPECT_EQ(textureListWinSelected(), 0);
  textureListWinRelease();
  freeMidmap(stranger);
}

TEST_F(MaterialTest, RemoveUnusedKeepsEveryTextureAMeshTableHolds) {
  textureElemDef *colour = texture("colour", 8, 8), *gloss = texture("gloss", 8, 8);
  textureElemDef *bump = texture("bump", 8, 8);
  texture("loose", 8, 8);
  editObj3dDef *obj = rectangles("box");
  giveTable(&obj->mesh, {colour->midmap, gloss->midmap, bump->midmap});
  face3dDef *face = &obj->mesh.faces[1];  // untextured, with a gloss map only
  face->glossTexture = 1;
  face->bumpTexture = 2;
  textureListWinPrepare(nullptr, 550, 540);
  textureListWinCleanCallback(nullptr);
  textureListWinRelease();
  EXPECT_EQ(textureNames(), (std::vector<std::string>{"bump", "gloss", "colour"}));
}

TEST_F(MaterialTest, ATextureInUseIsNotDeleted) {
  textureElemDef *held = texture("held", 8, 8);
  editObj3dDef *obj = rectangles("box");
  giveTable(&obj->mesh, {held->midmap});
  texture("free", 8, 8);
  textureListWinPrepare(held->midmap, 550, 540);
  textureListWinDelCallback(nullptr);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Textures: The texture 'held' is used by the object 'box'.\nThe texture can't be removed.");
  textureListWinSelect(0);
  textureListWinDelCallback(nullptr);
  textureListWinRelease();
  EXPECT_EQ(textureNames(), (std::vector<std::string>{"held"}));
}

TEST_F(MaterialTest, DupBlocksClosingUntilTheNamesDiffer) {
  texture("stone", 8, 8);
  textureListWinPrepare(nullptr, 550, 540);
  textureListWinDupCallback(nullptr);
  EXPECT_EQ(textureListWinOkCallback(nullptr), 1);  // stays open
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Trelliant Texture: Two textures have the same name stone.Please, Change one of the name.");
  textureListWinRelease();
}

TEST_F(MaterialTest, NewTextureChecksItsSizes) {
  struct Case {
    const char *width, *height;
    bool made;
    bool refused;
  } cases[] = {{"0", "10", false, false},         {"10", "abc", false, false}, {"-5", "10", false, false},
               {"100000", "100000", false, true}, {"10", "0", false, false},   {"1", "1", true, false},
               {"32", "16", true, false}};
  textureListWinPrepare(nullptr, 550, 540);
  for (const Case &c : cases) {
    messages().clear();
    strcpy(newTextureAnswer[0].answer, "fresh");
    strcpy(newTextureAnswer[1].answer, c.width);
    strcpy(newTextureAnswer[2].answer, c.height);
    int before = nbElem(edit3d.textures);
    EXPECT_EQ(textureListWinNewCallback(nullptr), 1) << "the window stays open";
    EXPECT_EQ(nbElem(edit3d.textures), before + c.made) << c.width << " x " << c.height;
    EXPECT_EQ(messages().size(), c.refused ? 1u : 0u) << c.width << " x " << c.height;
  }
  textureListWinRelease();
  textureElemDef *made = (textureElemDef *)edit3d.textures->element;
  EXPECT_EQ(made->raster->width, 32);
  EXPECT_EQ(made->raster->height, 16);
  EXPECT_STREQ(made->name, "fresh");
}

TEST_F(MaterialTest, AnEditThatResizesAUsedTextureKeepsTheOldImage) {
  textureElemDef *held = texture("held", 8, 8);
  editObj3dDef *obj = rectangles("box");
  giveTable(&obj->mesh, {held->midmap});
  textureFace(&obj->mesh, 0, 0);
  textureListWinPrepare(nullptr, 550, 540);
  editorAnswer = newRaster(16, 16, 0xFF0000);
  textureListWinEditCallback(nullptr);
  EXPECT_EQ(held->raster->width, 8);
  editorAnswer = newRaster(8, 8, 0xFF0000);  // same size: taken
  textureListWinEditCallback(nullptr);
  EXPECT_EQ(held->raster->pixels[0], 0xFF0000);
  EXPECT_EQ(held->midmap->rasters[0]->pixels[0], 0xFF0000);
  textureListWinRelease();
}

TEST_F(MaterialTest, AFailedSaveIsReported) {
  texture("stone", 8, 8);
  materialDialogs.selectFile = [](const char *, int) { return (char *)"/nonexistent-folder/stone.tga"; };
  textureListWinPrepare(nullptr, 550, 540);
  textureListWinSaveCallback(nullptr);
  textureListWinRelease();
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Texture List: The texture could not be saved.");
}

// ---- The multifractal window ----

TEST_F(MaterialTest, MultifractalValuesPassThroughTheirTexts) {
  multifractalWinLoad(0.25f, 0.5f, 4, 1);
  const char *texts[] = {"0.25", "0.5", "4", "1"};
  const int bars[] = {250, 500, 400, 100};
  for (int i = 0; i < 4; i++) {
    EXPECT_STREQ(multifractalText(i), texts[i]);
    EXPECT_EQ(multifractalBar(i), bars[i]);
  }
  float d, l, o, f;
  multifractalWinRead(&d, &l, &o, &f);
  EXPECT_EQ(d, 0.25f);
  EXPECT_EQ(o, 4.0f);

  multifractalWinLoad(0.12345f, 2.0f, 4, 1);
  multifractalWinRead(&d, &l, &o, &f);
  EXPECT_EQ(l, 2.0f);  // above its bar's range, untouched
  multifractalSetBar(2, 437);
  multifractalWinRead(&d, &l, &o, &f);
  EXPECT_STREQ(multifractalText(2), "4.37");
  EXPECT_EQ(o, 4.37f);
  EXPECT_EQ(d, 0.123f);  // every text rewritten from its bar
}

TEST_F(MaterialTest, MultifractalValuesNoBarPositionHoldsAreTakenAsTheNearestOne) {
  // As a material file may hold them: none is made whole as it is.
  multifractalWinLoad(NAN, 1e30f, -1e30f, INFINITY);
  const int bars[] = {0, INT_MAX, INT_MIN, INT_MAX};
  for (int i = 0; i < 4; i++) EXPECT_EQ(multifractalBar(i), bars[i]) << multifractalText(i);
}

}  // namespace
