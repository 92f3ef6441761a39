// The Objects, Effects and Options commands: the fixed-parameter objects,
// the subdivision and mirror kind changes (with their undo), the physical
// properties text, and the greying of the menus by the selection.
#include <gtest/gtest.h>

#include "logcapture.h"
#include "action3d.h"
#include "modcmd.h"
#include "3dmdtobj.h"
#include "scenetest.h"
#include "win3d.h"

class ObjectCommandTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    edit3d.splineRes = 8;
  }
  editObj3dDef *addBox() {
    addCubeCallback(nullptr);
    return sceneObjects()[0];
  }
};

TEST_F(ObjectCommandTest, FixedObjectsAreAddedNamedLoggedAndUndoable) {
  const struct {
    grCallbackFn callback;
    const char *name, *log, *undo;
  } cases[] = {
      {addGrid3dCallback, "Grid 000", "object: add grid", "Add grid"},
      {addTorus3dCallback, "Torus 001", "object: add torus", "Add torus"},
      {addThickCube3dCallback, "Thick Box 002", "object: add thick cube", "Add thick cube"},
      {addThickCylinderCallback, "Thick Cylinder 003", "object: add thick cylinder", "Add thick cylinder"},
      {addThickSphereCallback, "Thick Sphere 004", "object: add thick sphere", "Add thick sphere"},
      {addThickCone3dCallback, "Thick Cone 005", "object: add thick cone", "Add thick cone"},
      {addThickTorus3dCallback, "Thick Torus 006", "object: add thick torus", "Add thick torus"},
  };
  LogCapture log;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.log);
    edit3d.action = actionFaceSelect;
    EXPECT_EQ(c.callback(nullptr), 1);
    ASSERT_FALSE(sceneObjects().empty());
    editObj3dDef *obj = sceneObjects()[0];
    EXPECT_GT(obj->mesh.nbFaces, 0);
    EXPECT_EQ(std::string(obj->csg3d.name).substr(std::string(obj->csg3d.name).size() - 3),
              std::string(c.name).substr(std::string(c.name).size() - 3));
    EXPECT_EQ(edit3d.action, actionObjSelect);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
    const edit3dUndoDef &step = edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS];
    EXPECT_STREQ(step.label, c.undo);
  }
  edit3dUndo(7);
  EXPECT_TRUE(sceneObjects().empty());
}

TEST_F(ObjectCommandTest, SubdivisionKindsGoRoundAndUndoGivesTheCageBack) {
  editObj3dDef *box = addBox();
  box->csg3d.id = CSG_SYMMETRICAL;
  box->mesh.points[0].weight = 200;
  sds3dCallback(nullptr);
  box = sceneObjects()[0];
  EXPECT_EQ(box->csg3d.id, CSG_SYMMETRICAL_SDS);
  EXPECT_EQ(box->csg3d.intParams[0], 1);
  EXPECT_EQ(box->mesh.points[0].weight, 0);
  // The step was taken before the change: undo gives the plain object back.
  edit3dUndo(1);
  box = sceneObjects()[0];
  EXPECT_EQ(box->csg3d.id, CSG_SYMMETRICAL);
  EXPECT_EQ(box->mesh.points[0].weight, 200);
  sds3dCallback(nullptr);
  unsds3dCallback(nullptr);
  box = sceneObjects()[0];
  EXPECT_EQ(box->csg3d.id, CSG_SYMMETRICAL);
  EXPECT_EQ(box->derivedMesh, nullptr);

  box = sceneObjects()[0];
  box->csg3d.id = CSG_MESH;
  selectObjects({box});
  sds3dCallback(nullptr);
  box = sceneObjects()[0];
  EXPECT_EQ(box->csg3d.id, CSG_SDS);
  box->csg3d.intParams[0] = 3;
  const int cageFaces = box->mesh.nbFaces;
  sds3dToObjectCallback(nullptr);
  EXPECT_EQ(box->csg3d.id, 20);
  EXPECT_EQ(box->mesh.nbFaces, cageFaces * 4 * 4 * 4);  // three passes over quads
  ASSERT_NE(box->csg3d.obj3d, nullptr);
  EXPECT_EQ(box->csg3d.obj3d->nbFaces, cageFaces);
  objectToSds3dCallback(nullptr);
  EXPECT_EQ(box->csg3d.id, CSG_SDS);
  EXPECT_EQ(box->mesh.nbFaces, cageFaces);
  EXPECT_EQ(box->csg3d.obj3d, nullptr);
}

TEST_F(ObjectCommandTest, CommandSTogglesTheFirstSelectedObjectsSubdivisionFromTheKindsThatHoldIt) {
  const struct {
    int kind, selected, before, after;  // the first entry's construction kind before and after Command+S
  } cases[] = {
      {selKindObject, 1, CSG_MESH, CSG_SDS},
      {selKindObject, 2, CSG_MESH, CSG_MESH},  // several objects: only from a face, vertex or edge selection
      {selKindFace, 2, CSG_MESH, CSG_SDS},
      {selKindVertex, 2, CSG_MESH, CSG_SDS},
      {selKindEdge, 2, CSG_MESH, CSG_SDS},
      {selKindBone, 1, CSG_MESH, CSG_MESH},
      {selKindObject, 1, CSG_SDS, CSG_MESH},
      {selKindObject, 1, CSG_SYMMETRICAL, CSG_SYMMETRICAL_SDS},
      {selKindObject, 1, CSG_SYMMETRICAL_SDS, CSG_SYMMETRICAL},
      {selKindObject, 1, 20, 20},  // a subdivision already made a mesh stays one
      {selKindObject, 1, 66, 66},
      {selKindObject, 0, CSG_MESH, CSG_MESH},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.selected << " selected, from " << c.before);
    editObj3dDef *second = addBox(), *first = addBox();
    first->csg3d.id = second->csg3d.id = c.before;
    std::vector<editObj3dDef *> chosen = {first, second};
    chosen.resize(c.selected);
    selectObjects(chosen);
    edit3d.selectKind = (edit3dSelectKind)c.kind;
    EXPECT_EQ(win3dShortcut(0xFE00 + 'S'), 1);
    EXPECT_EQ(sceneObjects()[0]->csg3d.id, c.after);
    freeEditState(&edit3d);
    SetUp();
  }
}

TEST_F(ObjectCommandTest, AMirrorPlaneOutsideTheMeshIsRefused) {
  editObj3dDef *box = addBox();
  box->csg3d.id = CSG_SYMMETRICAL;
  plane3dDef plane;
  // Vertices 0, 1, 2 of the box span one of its faces' planes.
  box->csg3d.intParams[13] = 0;
  box->csg3d.intParams[14] = 1;
  box->csg3d.intParams[15] = 2;
  EXPECT_TRUE(modeler3dMirorPlane(box, &plane));
  EXPECT_NEAR(plane.normal.local.x * plane.normal.local.x + plane.normal.local.y * plane.normal.local.y +
                  plane.normal.local.z * plane.normal.local.z,
              1, 1e-5);
  for (int bad : {-1, 8, 1 << 30}) {
    box->csg3d.intParams[14] = bad;
    EXPECT_FALSE(modeler3dMirorPlane(box, &plane)) << bad;
  }
  // Made permanent, such an object is left as it is.
  symmetrical3dToObjectCallback(nullptr);
  EXPECT_EQ(box->csg3d.id, CSG_SYMMETRICAL);
}

TEST_F(ObjectCommandTest, PhysicalPropertiesShowMassCentreAndThreeTensorRows) {
  editObj3dDef *box = addBox();
  char text[1024];
  ASSERT_TRUE(modeler3dPhysicText(box, text, sizeof text));
  std::string s = text;
  EXPECT_EQ(s.find("Object : Box 000\nMass   : 1000\n"), 0u) << s;
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = s.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(s.substr(at, end - at));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3].rfind("         |", 0), 0u);
  EXPECT_EQ(lines[4].rfind("Tensor = |", 0), 0u);
  EXPECT_EQ(lines[5].rfind("         |", 0), 0u);
}

TEST_F(ObjectCommandTest, MorphEditingStartsFromTheFirstSelectedObjectsShape) {
  editObj3dDef *box = addBox();
  box->mesh.points[0].world = vector3d{99, 99, 99};
  edit3d.selectKind = selKindBlob;
  morph3dTargetCallback(nullptr);
  EXPECT_EQ(edit3d.morphObj, nullptr);
  EXPECT_NE(edit3d.action, actionMorph);
  edit3d.selectKind = selKindObject;
  morph3dTargetCallback(nullptr);
  EXPECT_EQ(edit3d.morphObj, box);
  EXPECT_EQ(edit3d.morphTarget, nullptr);
  EXPECT_EQ(edit3d.action, actionMorph);
  EXPECT_EQ(box->mesh.points[0].world.x, box->mesh.points[0].local.x);
}

// A menu holding one item per callback, in the order given.
static void fillMenu(menuDef *menu, const std::vector<grCallbackFn> &callbacks) {
  memset(menu->items, 0, sizeof menu->items);
  menu->nbItems = (int)callbacks.size();
  for (size_t i = 0; i < callbacks.size(); i++)
    menu->items[i] = menuItemDef{"item", MENU_ITEM_NORMAL, callbacks[i], NULL, NULL};
}

static int kindOf(const menuDef *menu, grCallbackFn fn) {
  for (int i = 0; i < menu->nbItems; i++)
    if (menu->items[i].callback == fn) return menu->items[i].kind;
  return -1;
}

TEST_F(ObjectCommandTest, VertexToGridSnapsEverySelectedObjectOnceUndoable) {
  editObj3dDef *box = addBox();
  edit3d.gridStepX = 1;
  edit3d.gridStepY = 0;  // a step of 0 leaves the axis
  edit3d.gridStepZ = 0.5f;
  box->mesh.points[0].local = {0.6f, 0.6f, -0.3f};
  const int steps = edit3d.undoCount;
  EXPECT_EQ(roundVertexToGridCallback(nullptr), 1);
  EXPECT_FLOAT_EQ(box->mesh.points[0].local.x, 1);
  EXPECT_FLOAT_EQ(box->mesh.points[0].local.y, 0.6f);
  EXPECT_FLOAT_EQ(box->mesh.points[0].local.z, -0.5f);
  ASSERT_EQ(edit3d.undoCount, steps + 1);
  EXPECT_STREQ(edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS].label, "Vertices to grid");
  edit3dUndo(1);
  EXPECT_FLOAT_EQ(sceneObjects()[0]->mesh.points[0].local.x, 0.6f);
}

TEST_F(ObjectCommandTest, EditProjectorsNeedsAnObjectWithAProjector) {
  static std::vector<std::string> warned;
  warned.clear();
  edit3dHooks.displayWarningMsg = [](const char *, const char *text, const char *, const char *, const char *) {
    warned.push_back(text);
    return 1;
  };
  projector3dCallback(nullptr);
  addBox();
  projector3dCallback(nullptr);
  EXPECT_EQ(warned, (std::vector<std::string>{"Please, select an Object.",
                                              "There is no texture Projector associated with the selected object."}));
  EXPECT_NE(edit3d.action, actionTextureProj);
}

TEST_F(ObjectCommandTest, TheEffectsMenuFollowsTheSelection) {
  static menuDef menu;
  const std::vector<grCallbackFn> items = {reinit3dCallback,
                                           decimation3dCallback,
                                           sds3dCallback,
                                           unsds3dCallback,
                                           sds3dToObjectCallback,
                                           objectToSds3dCallback,
                                           symmetrical3dRemoveCallback,
                                           symmetrical3dToObjectCallback,
                                           remove3dNearVerticesCallback,
                                           physicProperties3dCallback,
                                           project3dObjectCallback,
                                           convertToPatchCallback};
  const int N = MENU_ITEM_NORMAL, D = MENU_ITEM_DISABLED;
  struct Case {
    const char *what;
    int objects, kind;
    std::vector<int> expected; /* in the order of items */
  };
  const Case cases[] = {
      {"nothing selected", 0, CSG_BOX, {D, D, D, D, D, D, D, D, D, D, D, N}},
      {"two objects", 2, CSG_BOX, {N, D, D, D, D, D, D, D, N, D, N, N}},
      {"one box", 1, CSG_BOX, {N, N, N, D, D, D, D, D, N, N, N, N}},
      {"one cage", 1, CSG_SDS, {N, N, D, N, N, D, D, D, N, N, N, N}},
      {"one converted", 1, 20, {N, N, D, D, D, N, D, D, N, N, N, N}},
      {"one mirrored cage", 1, CSG_SYMMETRICAL_SDS, {N, N, D, N, N, D, N, N, N, N, N, N}},
      {"one mirrored", 1, CSG_SYMMETRICAL, {N, N, N, D, D, D, N, N, N, N, N, N}},
      {"one mirrored converted", 1, 66, {N, N, D, D, D, N, D, D, N, N, N, N}},
  };
  addBox();
  addBox();
  std::vector<editObj3dDef *> objs = sceneObjects();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    objs[0]->csg3d.id = c.kind;
    std::vector<editObj3dDef *> chosen(objs.begin(), objs.begin() + c.objects);
    selectObjects(chosen);
    fillMenu(&menu, items);
    effectMenuOpen3dCallback(&menu);
    std::vector<int> got;
    for (grCallbackFn fn : items) got.push_back(kindOf(&menu, fn));
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(ObjectCommandTest, TheEditObjectsAndMaterialsMenusFollowTheSelectionKind) {
  static menuDef edit, objects;
  fillMenu(&edit, {translate3dCallback, undo3dLevelCallback, past3dCallback, evaluateEquation3dCallback});
  editMenuOpen3dCallback(&edit);
  EXPECT_EQ(kindOf(&edit, translate3dCallback), MENU_ITEM_DISABLED);
  EXPECT_EQ(kindOf(&edit, undo3dLevelCallback), MENU_ITEM_DISABLED);
  EXPECT_EQ(kindOf(&edit, past3dCallback), MENU_ITEM_DISABLED);
  EXPECT_EQ(kindOf(&edit, evaluateEquation3dCallback), MENU_ITEM_NORMAL);
  addBox();
  copy3dCallback(nullptr);
  editMenuOpen3dCallback(&edit);
  EXPECT_EQ(kindOf(&edit, translate3dCallback), MENU_ITEM_NORMAL);
  EXPECT_EQ(kindOf(&edit, undo3dLevelCallback), MENU_ITEM_NORMAL);
  EXPECT_EQ(kindOf(&edit, past3dCallback), MENU_ITEM_NORMAL);

  // A blob component selected: nothing of the Objects and Materials menus.
  const std::vector<grCallbackFn> adds = {addGrid3dCallback, addTorus3dCallback, addCubeCallback};
  for (edit3dSelectKind kind : {selKindBlob, selKindObject}) {
    edit3d.selectKind = kind;
    fillMenu(&objects, adds);
    objects.items[1].text = nullptr;  // a separator keeps its kind
    objects.items[1].kind = MENU_ITEM_DISABLED;
    objectMenuOpen3dCallback(&objects);
    int want = kind == selKindBlob ? MENU_ITEM_DISABLED : MENU_ITEM_NORMAL;
    EXPECT_EQ(objects.items[0].kind, want);
    EXPECT_EQ(objects.items[1].kind, MENU_ITEM_DISABLED);
    EXPECT_EQ(objects.items[2].kind, want);
    materialMenuOpen3dCallback(&objects);
    EXPECT_EQ(objects.items[0].kind, want);
  }
}
