// The texture projector tools (order rules, guide meshes, new projectors,
// typed sizes, the gloss map, removal and OK) and the morph target tools
// (face choice, displacements after editing, duplicates, weights).
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "3dedvtx.h"
#include "3dmdmorp.h"
#include "3dmdptxt.h"
#include "grinput.h"
#include "logcapture.h"
#include "morph3d.h"
#include "scenetest.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

namespace {

// The texture the list window answers with, and the warnings' answer.
struct Dialogs {
  static midmapDef *&chosen() {
    static midmapDef *m = nullptr;
    return m;
  }
  static std::vector<std::string> &warnings() {
    static std::vector<std::string> w;
    return w;
  }
  static std::vector<int> &highlighted() {
    static std::vector<int> h;
    return h;
  }
};

class ProjectorTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    obj = addObject(gridMesh(2, 1), "grid");
    edit3d.projObj = obj;
    saved_ = textureProj3dHooks;
    textureProj3dHooks.askString = [](const char *, const char *, const char *preset) {
      static std::string answer;
      answer = preset;
      return (char *)answer.c_str();
    };
    textureProj3dHooks.textureListWinOpen = [](midmapDef *) { return Dialogs::chosen(); };
    textureProj3dHooks.highlightTool = [](int entry) { Dialogs::highlighted().push_back(entry); };
    Dialogs::warnings().clear();
    edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *, const char *) {
      Dialogs::warnings().push_back(std::string(title) + ": " + text);
      return 1; /* "Yes" */
    };
  }
  void TearDown() override {
    freeDrawObj3d(edit3d.guideObj); /* the edit state's, kept by the mode */
    edit3d.guideObj = nullptr;
    textureProj3dHooks = saved_;
    SceneTest::TearDown();
  }
  textureElemDef *addTexture(const char *name, int w, int h) {
    textureElemDef *elem = newTextureElem(name, newRaster(w, h, 0x808080));
    addElemAtEnd(&edit3d.textures, elem);
    return elem;
  }
  // A new projector made on the given faces (none: the whole object).
  textureProjectionDef *newProjector(const std::vector<int> &faces) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = faces.empty() ? selKindObject : selKindFace;
    for (int f : faces) {
      selected3dDef *entry = newSelected3d(obj);
      entry->face = &obj->mesh.faces[f];
      addElemAtEnd(&edit3d.selection, entry);
    }
    modeler3dNewTextureProjector();
    return edit3d.projection;
  }
  std::vector<textureProjectionDef *> order() const {
    return std::vector<textureProjectionDef *>(obj->textureProjections,
                                               obj->textureProjections + obj->nbTextureProjections);
  }
  editObj3dDef *obj = nullptr;
  textureProj3dHooksDef saved_;
};

TEST_F(ProjectorTest, NewProjectorsOnTheObjectGoFirstAndOnFacesLast) {
  textureProjectionDef *a = newProjector({});
  textureProjectionDef *b = newProjector({0, 1});
  textureProjectionDef *c = newProjector({});
  EXPECT_EQ(order(), (std::vector<textureProjectionDef *>{c, a, b}));
  calls().clear();
  edit3dEmptySelection(&edit3d);
  EXPECT_EQ(modeler3dNewTextureProjector(), 1);
  EXPECT_EQ(calls(), (std::vector<std::string>{"changeAction", "update"}));
  EXPECT_EQ(nbElem(b->faces), 2);
  EXPECT_EQ((int)(intptr_t)b->faces->element, 1); /* selection order reversed */
  EXPECT_EQ(edit3d.action, actionTextureProj);
  EXPECT_STREQ(c->name, "projector");
  ASSERT_NE(edit3d.guideObj, nullptr);
}

// Up and Down on (object-wide A, faces B, faces C) and on (B, C).
TEST_F(ProjectorTest, UpAndDownKeepTheObjectWideProjectorFirst) {
  textureProjectionDef *a = newProjector({});
  textureProjectionDef *b = newProjector({0});
  textureProjectionDef *c = newProjector({1});
  struct Case {
    textureProjectionDef *moved;
    int up;
    std::vector<textureProjectionDef *> after;
  } cases[] = {
      {c, 1, {a, c, b}}, {c, 1, {a, c, b}},                    /* second place under an object-wide first: stays */
      {a, 0, {a, c, b}}, {c, 0, {a, b, c}}, {c, 0, {a, b, c}}, /* last: stays */
  };
  for (const Case &k : cases) {
    edit3d.projection = k.moved;
    (k.up ? textureProjUpCallback : textureProjDownCallback)(nullptr);
    EXPECT_EQ(order(), k.after);
  }
  // Without the object-wide one: a face projector may leave the front.
  edit3d.projection = a;
  textureProjRmCallback(nullptr);
  edit3d.projection = b;
  textureProjDownCallback(nullptr);
  EXPECT_EQ(order(), (std::vector<textureProjectionDef *>{c, b}));
  EXPECT_EQ(textureProjUpPlace(obj, 1), 0);
  // Up into the first place; the entry of the moved one's kind is lit and
  // the views redrawn
  b->projType = TXTPROJ_SPHERE;
  calls().clear();
  Dialogs::highlighted().clear();
  EXPECT_EQ(textureProjUpCallback(nullptr), 1);
  EXPECT_EQ(order(), (std::vector<textureProjectionDef *>{b, c}));
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  EXPECT_EQ(Dialogs::highlighted(), std::vector<int>{TXTPROJ_SPHERE + 1});
}

TEST(ProjectorGuide, MeshSizesAndHandlesFollowTheKind) {
  struct Case {
    int kind, points, edges;
    float handleHeight;
  } cases[] = {{TXTPROJ_PLANE, 4, 4, 0}, {TXTPROJ_CYLINDER, 50, 49, 5}, {TXTPROJ_SPHERE, 72, 72, 5}};
  for (const Case &k : cases) {
    textureProjectionDef *p = newTextureProjection(nullptr, "p");
    p->projType = k.kind;
    p->size.local = {20, 30, 40};
    p->position.local = {1, 2, 3};
    drawObj3dDef *guide = textureProjectionToDrawObj3d(p);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->mesh->nbPoints, k.points);
    EXPECT_EQ(guide->mesh->nbSegments, k.edges);
    EXPECT_EQ(guide->handles[2].local.z, k.handleHeight);
    for (int e = 0; e < guide->mesh->nbSegments; e++) {
      EXPECT_LT(guide->mesh->segments[e].p1, guide->mesh->segments[e].p2);
      EXPECT_LT(guide->mesh->segments[e].p2, k.points);
    }
    EXPECT_FLOAT_EQ(guide->position2.local.x * 10, 20);
    EXPECT_FLOAT_EQ(guide->matrix.m[0][0], 2); /* the 10-wide guide drawn 20 wide */
    EXPECT_FLOAT_EQ(guide->matrix.m[2][3], 3);
    freeDrawObj3d(guide);
    freeTextureProjection(p);
  }
  textureProjectionDef *p = newTextureProjection(nullptr, "p");
  p->projType = 7;
  EXPECT_EQ(textureProjectionToDrawObj3d(p), nullptr);
  freeTextureProjection(p);
}

TEST_F(ProjectorTest, ATypedWidthBecomesTheExtentAndTheGuideSize) {
  textureProjectionDef *p = newProjector({});
  textureProjInitTools();
  paramsPanelDef *panel = paramsGetPanel(pnTextureProjPlane);
  ASSERT_NE(panel, nullptr);
  ((ffvalInputDef *)panel->fields[pfProjPlaneW])->value = 20;
  ((ffvalInputDef *)panel->fields[pfProjPlaneH])->value = 5;
  EXPECT_EQ(paramsTextureProjPlaneCallback(nullptr), 1);
  EXPECT_EQ(p->size.local.x, 20);
  EXPECT_EQ(p->size.local.y, 5);
  EXPECT_FLOAT_EQ(edit3d.guideObj->matrix.m[0][0], 2);
  // a cylinder's typed height and loops
  textureProjCylinderCallback(nullptr);
  panel = paramsGetPanel(pnTextureProjCyl);
  ASSERT_NE(panel, nullptr);
  ((ffvalInputDef *)panel->fields[pfProjCylHeight])->value = 30;
  ((ffvalInputDef *)panel->fields[pfProjCylLoops])->value = 2;
  EXPECT_EQ(paramsTextureProjCylCallback(nullptr), 1);
  EXPECT_EQ(p->size.local.z, 30);
  EXPECT_EQ(p->loops, 2);
  // with no current projector the panels change nothing
  edit3d.projection = nullptr;
  ((ffvalInputDef *)panel->fields[pfProjCylHeight])->value = 50;
  EXPECT_EQ(paramsTextureProjCylCallback(nullptr), 1);
  EXPECT_EQ(paramsTextureProjPlaneCallback(nullptr), 1);
  EXPECT_EQ(p->size.local.z, 30);
  EXPECT_EQ(p->size.local.x, 20);
  paramFreeTextureProj();
}

// Each centre input moves the projector on its own axis; the name input
// renames it with what was typed.
TEST_F(ProjectorTest, EachCentreInputAndTheNameInputStoreTheirOwnValue) {
  textureProjectionDef *p = newProjector({});
  textureProjInitTools();
  paramsPanelDef *pos = paramsGetPanel(pnTextureProjPos);
  ASSERT_NE(pos, nullptr);
  const struct {
    int field;
    float value;
    vector3d after;
  } cases[] = {{pfPosX, 4, {4, 0, 0}}, {pfPosY, -2, {4, -2, 0}}, {pfPosZ, 7, {4, -2, 7}}};
  for (const auto &k : cases) {
    ((ffvalInputDef *)pos->fields[k.field])->value = k.value;
    EXPECT_EQ(paramsTextureProjPosCallback(nullptr), 1);
    EXPECT_EQ(p->position.local.x, k.after.x) << k.field;
    EXPECT_EQ(p->position.local.y, k.after.y) << k.field;
    EXPECT_EQ(p->position.local.z, k.after.z) << k.field;
    EXPECT_FLOAT_EQ(edit3d.guideObj->matrix.m[2][3], k.after.z) << k.field; /* the guide drawn there */
  }
  inputDef *name = (inputDef *)paramsGetPanel(pnTextureProj)->fields[pfProjName];
  snprintf(name->text, sizeof name->text, "%s", "wall");
  EXPECT_EQ(paramsTextureProjCallback(nullptr), 1);
  EXPECT_STREQ(p->name, "wall");
  // with no current projector the name input renames nothing
  edit3d.projection = nullptr;
  snprintf(name->text, sizeof name->text, "%s", "floor");
  EXPECT_EQ(paramsTextureProjCallback(nullptr), 1);
  EXPECT_EQ(paramsTextureProjPosCallback(nullptr), 1);
  EXPECT_STREQ(p->name, "wall");
  // nor do the centre and sizes without a guide, with or without a
  // projector (the main window makes the first projector current on
  // entering the mode without building its guide)
  freeDrawObj3d(edit3d.guideObj);
  edit3d.guideObj = nullptr;
  for (textureProjectionDef *current : {(textureProjectionDef *)nullptr, p}) {
    edit3d.projection = current;
    for (int (*typed)(grObjDef *) :
         {paramsTextureProjPosCallback, paramsTextureProjPlaneCallback, paramsTextureProjCylCallback})
      EXPECT_EQ(typed(nullptr), 1);
  }
  EXPECT_EQ(p->position.local.z, 7);
  EXPECT_EQ(p->size.local.x, 10);
  paramFreeTextureProj();
}

// The kind entries set the kind and give the guide of that kind; the name
// entry renames only on a non-empty answer; without a current projector
// each entry only enters the mode again.
TEST_F(ProjectorTest, TheKindAndNameEntriesChangeTheCurrentProjector) {
  textureProjectionDef *p = newProjector({});
  const struct {
    int (*entry)(grObjDef *);
    int kind, guidePoints;
  } kinds[] = {{textureProjCylinderCallback, TXTPROJ_CYLINDER, 50},
               {textureProjSphereCallback, TXTPROJ_SPHERE, 72},
               {textureProjPlaneCallback, TXTPROJ_PLANE, 4}};
  for (const auto &k : kinds) {
    EXPECT_EQ(k.entry(nullptr), 1);
    EXPECT_EQ(p->projType, k.kind);
    ASSERT_NE(edit3d.guideObj, nullptr);
    EXPECT_EQ(edit3d.guideObj->mesh->nbPoints, k.guidePoints);
  }
  static const char *answer;
  textureProj3dHooks.askString = [](const char *, const char *, const char *) { return (char *)answer; };
  const struct { const char *answer, *name; } names[] = {{"w", "w"}, {"wall", "wall"}, {"", "wall"}, {nullptr, "wall"}};
  for (const auto &k : names) {
    answer = k.answer;
    calls().clear();
    Dialogs::highlighted().clear();
    EXPECT_EQ(textureProjNameCallback(nullptr), 1);
    EXPECT_STREQ(p->name, k.name) << (k.answer ? k.answer : "(cancelled)");
    EXPECT_EQ(calls(), std::vector<std::string>{"update"});
    EXPECT_EQ(Dialogs::highlighted(), std::vector<int>{TXTPROJ_PLANE + 1});
  }
  edit3d.projection = nullptr;
  answer = "floor";
  for (int (*entry)(grObjDef *) : {textureProjSphereCallback, textureProjNameCallback, textureProjDrawFacesCallback,
                                   textureProjUpCallback, textureProjDownCallback, textureProjRmCallback}) {
    calls().clear();
    EXPECT_EQ(entry(nullptr), 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"changeAction"});
    EXPECT_EQ(edit3d.action, actionTextureProj);
  }
  EXPECT_EQ(p->projType, TXTPROJ_PLANE);
  EXPECT_STREQ(p->name, "wall");
}

// Where Up and Down take the projector at place i, by whether the first
// and the moved projector have faces (-1: it stays).
TEST_F(ProjectorTest, UpAndDownPlacesAtEveryEnd) {
  textureProjectionDef *wide = newProjector({});
  newProjector({0});
  newProjector({1});  // (object-wide, faces, faces)
  const struct { int i, up, down; } places[] = {{-1, -1, -1}, {0, -1, -1}, {1, -1, 2}, {2, 1, -1}, {3, -1, -1}};
  for (const auto &p : places) {
    EXPECT_EQ(textureProjUpPlace(obj, p.i), p.up) << p.i;
    EXPECT_EQ(textureProjDownPlace(obj, p.i), p.down) << p.i;
  }
  // without the object-wide projector the first may move down, the second up
  edit3d.projection = wide;
  textureProjRmCallback(nullptr);
  EXPECT_EQ(textureProjDownPlace(obj, 0), 1);
  EXPECT_EQ(textureProjUpPlace(obj, 1), 0);
  EXPECT_EQ(textureProjDownPlace(obj, 1), -1);
  EXPECT_EQ(textureProjUpPlace(nullptr, 1), -1);
  EXPECT_EQ(textureProjDownPlace(nullptr, 0), -1);
}

TEST_F(ProjectorTest, AColourGlossMapBecomesAMonochromeCopyOfTheDiffuseSize) {
  textureElemDef *diffuse = addTexture("wood", 16, 16);
  textureElemDef *colour = addTexture("marks", 8, 8);
  textureProjectionDef *p = newProjector({});
  textureProjGlossCallback(nullptr);
  EXPECT_EQ(Dialogs::warnings(),
            (std::vector<std::string>{"Texture Projector Gloss Map: Please, select a diffuse texture before."}));
  Dialogs::warnings().clear();
  Dialogs::chosen() = diffuse->midmap;
  textureProjImageCallback(nullptr);
  EXPECT_EQ(p->colourTexture, diffuse);
  Dialogs::chosen() = colour->midmap;
  textureProjGlossCallback(nullptr);
  ASSERT_NE(p->glossTexture, nullptr);
  EXPECT_STREQ(p->glossTexture->name, "marks_gloss");
  EXPECT_EQ(p->glossTexture->kind, TEXTURE_ELEM_MONO);
  EXPECT_EQ(p->glossTexture->raster->width, 16);
  EXPECT_EQ(p->glossTexture->midmap->width, 16);  // its map made again at that size
  /* one question, for the copy; none for its size */
  EXPECT_EQ(Dialogs::warnings(),
            std::vector<std::string>{"Texture Projector Gloss Map: The selected Texture is not a monochrome texture. "
                                     "Do you want to create a monochrome copy ?"});
  // OK re-projects: every face textured with the diffuse map and the gloss.
  edit3d.selectKind = selKindObject;
  LogCapture log;
  calls().clear();
  EXPECT_EQ(textureProjOkCallback(nullptr), 1);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  EXPECT_EQ(edit3d.projObj, nullptr);
  EXPECT_EQ(edit3d.projection, nullptr);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"texture proj: Close"});
  EXPECT_EQ(calls(), (std::vector<std::string>{"changeAction", "update"}));
  for (int f = 0; f < obj->mesh.nbFaces; f++) {
    EXPECT_EQ(obj->mesh.textures[obj->mesh.faces[f].texture], diffuse->midmap);
    EXPECT_EQ(obj->mesh.textures[obj->mesh.faces[f].glossTexture], p->glossTexture->midmap);
  }
}

// A monochrome gloss map of another size: resized into a new "_gloss"
// texture on "Yes", left as it was on "No".
TEST_F(ProjectorTest, AMonochromeGlossMapOfAnotherSizeIsResizedOnlyOnYes) {
  struct Case {
    int answer;
    bool glossSet;
  } cases[] = {{2, false}, {1, true}};
  textureElemDef *diffuse = addTexture("wood", 16, 16);
  textureElemDef *mono = newMonoTextureElem("grey", newMonoRaster(4, 4, 100));
  addElemAtEnd(&edit3d.textures, mono);
  for (const Case &k : cases) {
    static int answer;
    static std::vector<std::string> asked;
    answer = k.answer;
    asked.clear();
    edit3dHooks.displayWarningMsg = [](const char *, const char *text, const char *, const char *, const char *) {
      asked.push_back(text);
      return answer;
    };
    textureProjectionDef *p = newProjector({});
    p->colourTexture = diffuse;
    Dialogs::chosen() = mono->midmap;
    int before = nbElem(edit3d.textures);
    textureProjGlossCallback(nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{"The selected Texture hasn't the same size than the Diffuse Texture. "
                                              "Do you want to resize it ?"});
    EXPECT_EQ(p->glossTexture != nullptr, k.glossSet);
    EXPECT_EQ(nbElem(edit3d.textures), before + (k.glossSet ? 1 : 0));
    if (!p->glossTexture) continue;
    EXPECT_STREQ(p->glossTexture->name, "grey_gloss");
    EXPECT_EQ(p->glossTexture->raster->width, 16);
    EXPECT_EQ(mono->raster->width, 4); /* the chosen one unchanged */
  }
  // a monochrome map of the diffuse size is taken as it is, unasked
  textureElemDef *same = newMonoTextureElem("fine", newMonoRaster(16, 16, 100));
  addElemAtEnd(&edit3d.textures, same);
  textureProjectionDef *p = newProjector({});
  p->colourTexture = diffuse;
  Dialogs::chosen() = same->midmap;
  edit3dHooks.displayWarningMsg = [](const char *, const char *, const char *, const char *, const char *) {
    ADD_FAILURE() << "asked";
    return 1;
  };
  textureProjGlossCallback(nullptr);
  EXPECT_EQ(p->glossTexture, same);
  // of the diffuse width or height only: asked
  for (int wide : {0, 1}) {
    textureElemDef *half = newMonoTextureElem("half", newMonoRaster(wide ? 16 : 8, wide ? 8 : 16, 100));
    addElemAtEnd(&edit3d.textures, half);
    Dialogs::chosen() = half->midmap;
    static int questions;
    questions = 0;
    edit3dHooks.displayWarningMsg = [](const char *, const char *, const char *, const char *, const char *) {
      questions++;
      return 2; /* "No" */
    };
    textureProjGlossCallback(nullptr);
    EXPECT_EQ(questions, 1) << wide;
    EXPECT_EQ(p->glossTexture, same) << wide;
  }
}

// The projector edited last was projected last; OK projects them all again
// in their order, so a face projector wins on its faces over the
// object-wide one before it.
TEST_F(ProjectorTest, OkProjectsEveryProjectorAgainInItsOrder) {
  textureElemDef *wood = addTexture("wood", 16, 16), *tiles = addTexture("tiles", 16, 16);
  textureProjectionDef *onFace = newProjector({0});
  Dialogs::chosen() = tiles->midmap;
  textureProjImageCallback(nullptr);
  textureProjectionDef *wide = newProjector({});
  Dialogs::chosen() = wood->midmap;
  textureProjImageCallback(nullptr);
  ASSERT_EQ(order(), (std::vector<textureProjectionDef *>{wide, onFace}));
  EXPECT_EQ(obj->mesh.textures[obj->mesh.faces[0].texture], wood->midmap); /* the last edited over all */
  edit3d.selectKind = selKindObject;
  textureProjOkCallback(nullptr);
  EXPECT_EQ(obj->mesh.textures[obj->mesh.faces[0].texture], tiles->midmap);
  EXPECT_EQ(obj->mesh.textures[obj->mesh.faces[1].texture], wood->midmap);
}

TEST_F(ProjectorTest, FacesThatNoLongerExistArePassedOver) {
  textureElemDef *diffuse = addTexture("wood", 16, 16);
  textureProjectionDef *p = newProjector({1});
  p->colourTexture = diffuse;
  addElem(&p->faces, (void *)(intptr_t)57);
  modelerObjUpdateTxtProj(obj);
  EXPECT_EQ(obj->mesh.faces[0].texture, -1);
  EXPECT_GE(obj->mesh.faces[1].texture, 0);
  // The face's outline drawn onto the texture in yellow.
  textureProjDrawFacesOnTexture();
  int yellow = 0;
  for (int i = 0; i < 16 * 16; i++) yellow += (diffuse->raster->pixels[i] & 0xFFFFFF) == 0xFFFF00;
  EXPECT_GT(yellow, 0);
  textureProjOkCallback(nullptr); /* the selection still names faces */
  EXPECT_EQ(edit3d.action, actionFaceSelect);
}

TEST_F(ProjectorTest, RemovingAProjectorClosesTheGapAndTheFirstBecomesCurrent) {
  textureProjectionDef *a = newProjector({});
  newProjector({0});
  textureProjectionDef *c = newProjector({1});
  edit3d.projection = obj->textureProjections[1];
  const int steps = edit3d.undoCount;
  a->projType = TXTPROJ_CYLINDER;
  a->position.local = {3, 0, 0};
  calls().clear();
  Dialogs::highlighted().clear();
  EXPECT_EQ(textureProjRmCallback(nullptr), 1);
  EXPECT_EQ(order(), (std::vector<textureProjectionDef *>{a, c}));
  EXPECT_EQ(edit3d.projection, a);
  EXPECT_EQ(Dialogs::highlighted(), std::vector<int>{TXTPROJ_CYLINDER + 1}); /* the new current one's kind */
  ASSERT_NE(edit3d.guideObj, nullptr);
  EXPECT_EQ(edit3d.guideObj->position1.local.x, 3); /* its guide, where it stands */
  EXPECT_EQ(edit3d.guideObj->mesh->nbPoints, 50);
  EXPECT_NE(edit3d.guideObj, nullptr);
  EXPECT_EQ(edit3d.undoCount, steps + 1);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  // the last, object-wide, leaves for object selection
  edit3d.projection = c;
  textureProjRmCallback(nullptr);
  EXPECT_EQ(edit3d.projection, a);  // one left: it is current
  EXPECT_EQ(edit3d.action, actionTextureProj);
  edit3d.projection = a;
  textureProjRmCallback(nullptr);
  EXPECT_EQ(obj->nbTextureProjections, 0);
  EXPECT_EQ(obj->textureProjections, nullptr);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  EXPECT_EQ(textureProjRmCallback(nullptr), 1);  // none left: nothing to remove
}

TEST_F(ProjectorTest, RemovingTheLastFaceProjectorLeavesForFaceSelection) {
  LogCapture log;
  newProjector({0});
  textureProjRmCallback(nullptr);
  EXPECT_EQ(obj->nbTextureProjections, 0);
  EXPECT_EQ(edit3d.projection, nullptr);
  EXPECT_EQ(edit3d.guideObj, nullptr);
  EXPECT_EQ(edit3d.action, actionFaceSelect);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"texture proj: Remove"}));
}

// --- morph targets ---

class MorphTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    obj = addObject(gridMesh(2, 1), "grid");
    for (int i = 0; i < obj->mesh.nbPoints; i++) obj->mesh.points[i].world = obj->mesh.points[i].local;
    edit3d.morphObj = obj;
    saved_ = morph3dHooks;
    morph3dHooks.askString = [](const char *, const char *, const char *) { return (char *)"smile"; };
  }
  void TearDown() override {
    paramsMorphTargetFree();
    morph3dHooks = saved_;
    SceneTest::TearDown();
  }
  // A target on both faces (sharing an edge) with every vertex raised by dz.
  morph3dTargetDef *targetRaisedBy(float dz) {
    morphingTargetAddCallback(nullptr);
    edit3dEmptySelection(&edit3d);
    for (int f = 0; f < 2; f++) {
      selected3dDef *entry = newSelected3d(obj);
      entry->face = &obj->mesh.faces[f];
      addElemAtEnd(&edit3d.selection, entry);
    }
    morphingTargetFaceOkCallback(nullptr);
    for (int i = 0; i < obj->mesh.nbPoints; i++) obj->mesh.points[i].local.z += dz;
    morphingTargetEditOkCallback(nullptr);
    return edit3d.morphTarget;
  }
  editObj3dDef *obj = nullptr;
  morph3dHooksDef saved_;
};

TEST_F(MorphTest, TheMorphPanelsFreeReleasesItsCellsOnceAndLeavesItBuilt) {
  morphInitTools();
  paramsPanelDef *panel = paramsGetPanel(pnMorph);
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->children, nullptr);
  paramFreeMorph();
  EXPECT_EQ(panel->children, nullptr);
  EXPECT_EQ(panel->built, 1);
  paramFreeMorph();                           // twice is harmless
  EXPECT_EQ(paramsGetPanel(pnMorph), panel);  // a freed panel is not built again
  EXPECT_EQ(panel->children, nullptr);
}

TEST_F(MorphTest, FacesSharingAnEdgeGiveEachVertexOnceAndDisplacementsAreShownMinusRest) {
  morph3dTargetDef *t = targetRaisedBy(2);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "smile");
  EXPECT_EQ(t->nbVertices, 6);
  for (int k = 0; k < t->nbVertices; k++) {
    EXPECT_EQ(t->displacements[k].local.x, 0);
    EXPECT_EQ(t->displacements[k].local.z, 2);
  }
  EXPECT_EQ(edit3d.action, actionMorph);
  EXPECT_EQ(obj->mesh.points[0].world.z, 0); /* the rest shape kept */
}

// Each vertex moved its own way while editing: its displacement is where
// it was left less where it rests; unmoved vertices get none.
TEST_F(MorphTest, EveryDisplacementIsTheEditedPositionLessTheRestOne) {
  struct Move {
    int vertex;
    vector3d by;
  } moves[] = {{0, {1, 0, 0}}, {2, {0, -2.5f, 0}}, {4, {0.5f, 0.5f, 3}}, {5, {0, 0, 0}}};
  morphingTargetAddCallback(nullptr);
  edit3dEmptySelection(&edit3d);
  selected3dDef *entry = newSelected3d(obj);
  entry->face = &obj->mesh.faces[1];
  addElem(&edit3d.selection, entry);
  morphingTargetFaceOkCallback(nullptr);
  morph3dTargetDef *t = edit3d.morphTarget;
  for (const Move &m : moves) vectorAdd(&obj->mesh.points[m.vertex].local, &obj->mesh.points[m.vertex].local, &m.by);
  obj->mesh.points[4].world.z = 99; /* a tool moving the rest position: put back */
  morphingTargetEditOkCallback(nullptr);
  ASSERT_EQ(t->nbVertices, 4);
  EXPECT_EQ(obj->mesh.points[4].world.z, 0);
  for (const Move &m : moves) {
    int k = 0;
    while (k < t->nbVertices && t->vertexIndexes[k] != m.vertex) k++;
    if (m.vertex == 0) {
      EXPECT_EQ(k, t->nbVertices) << "vertex 0 is not on the face";
      continue;
    }
    ASSERT_LT(k, t->nbVertices);
    EXPECT_EQ(t->displacements[k].local.x, m.by.x);
    EXPECT_EQ(t->displacements[k].local.y, m.by.y);
    EXPECT_EQ(t->displacements[k].local.z, m.by.z);
  }
}

TEST_F(MorphTest, ADuplicateCopiesTheSourceDisplacements) {
  morph3dTargetDef *source = targetRaisedBy(3);
  morphingTargetDupCallback(nullptr);
  EXPECT_EQ(edit3d.action, actionMorphEdit);
  morphingTargetEditOkCallback(nullptr);
  morph3dTargetDef *copy = edit3d.morphTarget;
  ASSERT_NE(copy, source);
  ASSERT_EQ(copy->nbVertices, source->nbVertices);
  for (int k = 0; k < copy->nbVertices; k++) EXPECT_EQ(copy->displacements[k].local.z, 3);
}

TEST_F(MorphTest, AWeightOfFiftyShowsTheTargetAtHalfStrength) {
  targetRaisedBy(4);
  morphingTargetPlayCallback(nullptr);
  paramsMorphTargetInit();
  ASSERT_EQ(nbElem(paramsMorphTargetPanels()), 1);
  paramsMorphTargetDef *panel = (paramsMorphTargetDef *)paramsMorphTargetPanels()->element;
  EXPECT_STREQ(panel->panel.drop.title, "smile");
  panel->input.value = 50;
  calls().clear();
  EXPECT_EQ(paramsMorphTargetInputCallback(&panel->input), 1);
  EXPECT_EQ(obj->mesh.points[3].local.z, 2);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  // a weight set elsewhere is shown, and the mesh follows it
  edit3d.morphTarget->weight = 25;
  panel->input.reformat = 0;
  paramsMorphTargetUpdate();
  EXPECT_EQ(panel->input.value, 25);
  EXPECT_EQ(panel->input.reformat, 1);
  EXPECT_EQ(obj->mesh.points[3].local.z, 1);
  edit3d.morphTarget->weight = 50;
  morphingTargetPlayOkCallback(nullptr);
  EXPECT_EQ(paramsMorphTargetPanels(), nullptr);
  EXPECT_EQ(edit3d.morphTarget->weight, 50);
}

TEST_F(MorphTest, EditingOkWithFewerVerticesThanSavedCopiesOnlyThoseBothHave) {
  morphingTargetAddCallback(nullptr);
  morphingTargetFaceOkCallback(nullptr);
  /* two vertices added meanwhile: the saved copy holds six */
  obj3dDef *mesh = &obj->mesh;
  point3dDef *grown = (point3dDef *)gMalloc((mesh->nbPoints + 2) * (int)sizeof(point3dDef));
  memset(grown, 0, (mesh->nbPoints + 2) * sizeof(point3dDef));
  memcpy(grown, mesh->points, mesh->nbPoints * sizeof(point3dDef));
  gFree(mesh->points);
  mesh->points = grown;
  mesh->nbPoints += 2;
  grown[7].world.z = 7;
  morphingTargetEditOkCallback(nullptr);
  EXPECT_EQ(edit3d.action, actionMorph);
  EXPECT_EQ(grown[7].world.z, 7);
}

TEST_F(MorphTest, TheGrabRadiusAndTheTwoVertexToolsAtTheirBounds) {
  const struct { float radius, kept; } radii[] = {{-1, 10}, {0, 10}, {0.5f, 0.5f}};
  for (const auto &r : radii) {
    edit3d.grabRadius = r.radius;
    LogCapture log;
    morphingTargetEditGrabCallback();
    EXPECT_EQ(edit3d.grabRadius, r.kept);
    EXPECT_EQ(edit3d.morphAction, actionVertexGrab);
    char line[64];
    snprintf(line, sizeof line, "vertex: grab radius=%g", r.kept);
    EXPECT_EQ(log.lines(), std::vector<std::string>{line});
  }
  // scaling and turning need two vertices
  for (int n : {1, 2}) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindVertex;
    for (int i = 0; i < n; i++) {
      selected3dDef *entry = newSelected3d(obj);
      entry->index = i;
      addElem(&edit3d.selection, entry);
    }
    const int steps = edit3d.undoCount;
    morphingTargetEditScaleCallback();
    EXPECT_EQ(edit3d.morphAction, n > 1 ? actionVertexScale : actionVertexSelect) << n;
    EXPECT_EQ(edit3d.undoCount, steps + (n > 1)) << n;
    EXPECT_EQ(edit3d.action, actionMorphEdit);
    ed3ddrawVtxResetDrag();  // the views let go of the kept vertices
  }
}

TEST_F(MorphTest, TheMorphPanelRenamesTheCurrentTargetWithEveryTypedLetter) {
  morphInitTools();
  inputDef *name = (inputDef *)paramsGetPanel(pnMorph)->fields[pfMorphName];
  ASSERT_NE(name, nullptr);
  name->editable = 1;  // as the refresh makes it with a current target
  name->text[0] = 0;
  name->cursor = 0;
  name->selected = 0;
  // without a current target typing names nothing
  inputEvent(grEvKey, 0, 0, 'x', name);
  morphingTargetAddCallback(nullptr);  // "smile", current
  ASSERT_NE(edit3d.morphTarget, nullptr);
  name->text[0] = 0;
  name->cursor = 0;
  std::vector<std::string> names;
  for (char key : std::string("joy")) {
    inputEvent(grEvKey, 0, 0, key, name);
    names.push_back(edit3d.morphTarget->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"j", "jo", "joy"}));
  EXPECT_EQ(paramsMorphNameCallback(name), 1);
  paramFreeMorph();
}

TEST_F(MorphTest, EmptyNamesCancelAddAndLeaveNamesAlone) {
  morph3dHooks.askString = [](const char *, const char *, const char *) { return (char *)""; };
  morphingTargetAddCallback(nullptr);
  EXPECT_EQ(obj->nbMorphTargets, 0);
  EXPECT_EQ(edit3d.action, actionMorph);
  morphingTargetEditCallback(nullptr); /* no current target: the list again */
  EXPECT_EQ(edit3d.action, actionMorph);
  // a name of one letter is a name; adding shows the rest shape
  morph3dHooks.askString = [](const char *, const char *, const char *) { return (char *)"smile"; };
  morph3dTargetDef *raised = targetRaisedBy(2);
  obj3dMorph(&obj->mesh, raised, 1.0f);
  morph3dHooks.askString = [](const char *, const char *, const char *) { return (char *)"a"; };
  morphingTargetAddCallback(nullptr);
  EXPECT_EQ(obj->nbMorphTargets, 2);
  EXPECT_EQ(edit3d.action, actionMorphFaceSelect);
  EXPECT_EQ(obj->mesh.points[3].local.z, 0);
}

}  // namespace
