// The Objects, Effects and Options commands: the fixed-parameter objects,
// the subdivision and mirror kind changes (with their undo), the physical
// properties text, the procedural textures generated again, and the
// greying of the menus by the selection.
#include <gtest/gtest.h>

#include "logcapture.h"
#include "action3d.h"
#include "modcmd.h"
#include "3dmdtobj.h"
#include "scenetest.h"
#include "modscript.h"
#include "texelem.h"
#include "win3d.h"

// The fixture for the object commands. The tests that loop over cases call freeEditState and then
// SetUp again for a fresh scene, so SetUp has to work more than once within a test.
class ObjectCommandTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    edit3d.splineRes = 8;
  }
  // The command puts the new box at the front of the list and leaves it selected; many tests below
  // run a command straight after this without selecting anything.
  editObj3dDef *addBox() {
    addCubeCallback(nullptr);
    return sceneObjects()[0];
  }
};

TEST_F(ObjectCommandTest, FixedObjectsAreAddedNamedLoggedAndUndoable) {
  // The numbers run on from 000 to 006 across the kinds, so the rows depend on their order: a row
  // put in the middle shifts the numbers after it.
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
    // Set to the face tool on each pass, so that the return to the object tool checked below is
    // the command's own doing.
    edit3d.action = actionFaceSelect;
    EXPECT_EQ(c.callback(nullptr), 1);
    ASSERT_FALSE(sceneObjects().empty());
    editObj3dDef *obj = sceneObjects()[0];
    EXPECT_GT(obj->mesh.nbFaces, 0);
    // Compares the last three characters, the number: "Torus 001" gives "001". A name shorter than
    // three characters would make the start position wrap round and substr throw.
    EXPECT_EQ(std::string(obj->csg3d.name).substr(std::string(obj->csg3d.name).size() - 3),
              std::string(c.name).substr(std::string(c.name).size() - 3));
    EXPECT_EQ(edit3d.action, actionObjSelect);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
    // The newest step of the ring lies count - 1 places after the oldest, wrapped at UNDO_LEVELS:
    // with first 0 and count 3 it is slot 2. There has to be at least one step.
    const edit3dUndoDef &step = edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS];
    EXPECT_STREQ(step.label, c.undo);
  }
  // Seven objects were added with one step each, so seven steps back empty the scene.
  edit3dUndo(7);
  EXPECT_TRUE(sceneObjects().empty());
}

TEST_F(ObjectCommandTest, SubdivisionKindsGoRoundAndUndoGivesTheCageBack) {
  editObj3dDef *box = addBox();
  box->csg3d.id = CSG_SYMMETRICAL;
  // Weights other than 0, so that their reset by the change to a subdivision cage can be seen, and
  // their return by undo.
  box->mesh.points[0].weight = 200;
  box->mesh.segments[0].weight = 150;
  // Parameter 0 becomes the subdivision level and must go from 5 to 1, whatever it held; parameter
  // 1 shows that the others aren't touched.
  box->csg3d.intParams[0] = 5;
  box->csg3d.intParams[1] = 7;
  edit3d.action = actionFaceSelect;
  sds3dCallback(nullptr);
  box = sceneObjects()[0];
  EXPECT_EQ(box->csg3d.id, CSG_SYMMETRICAL_SDS);
  EXPECT_EQ(box->csg3d.intParams[0], 1) << "the subdivision level";
  EXPECT_EQ(box->csg3d.intParams[1], 7) << "the other parameters are kept";
  EXPECT_EQ(box->mesh.points[0].weight, 0);
  EXPECT_EQ(box->mesh.segments[0].weight, 0);
  // The step was taken before the change: undo gives the plain object back,
  // with the object tools.
  edit3dUndo(1);
  // Read from the list again, because after an undo the object at the front need not be the struct
  // that was there before.
  box = sceneObjects()[0];
  EXPECT_EQ(box->csg3d.id, CSG_SYMMETRICAL);
  EXPECT_EQ(box->mesh.points[0].weight, 200);
  EXPECT_EQ(box->mesh.segments[0].weight, 150);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  sds3dCallback(nullptr);
  box = sceneObjects()[0];
  // Planted by hand, as no view is drawn here. Once the object is no longer a cage this mesh would
  // be out of date, so the command has to clear it.
  box->derivedMesh = gridMesh(2, 2);  // the subdivided mesh the views show
  unsds3dCallback(nullptr);
  box = sceneObjects()[0];
  EXPECT_EQ(box->csg3d.id, CSG_SYMMETRICAL);
  EXPECT_EQ(box->derivedMesh, nullptr);

  box = sceneObjects()[0];
  // The same round for an object without a mirror plane: a plain mesh becomes CSG_SDS, not the
  // mirrored kind.
  box->csg3d.id = CSG_MESH;
  selectObjects({box});
  sds3dCallback(nullptr);
  box = sceneObjects()[0];
  EXPECT_EQ(box->csg3d.id, CSG_SDS);
  box->csg3d.intParams[0] = 3;
  box->derivedMesh = gridMesh(2, 2);
  // The cage's size is the measure for all the counts below.
  const int cageFaces = box->mesh.nbFaces;
  sds3dToObjectCallback(nullptr);
  // Kind 20 is what a CSG_SDS cage turns into here, and the kind from which objectToSds3dCallback
  // finds its way back.
  EXPECT_EQ(box->csg3d.id, 20);
  EXPECT_EQ(box->derivedMesh, nullptr) << "the mesh made is shown itself";
  EXPECT_EQ(box->mesh.nbFaces, cageFaces * 4 * 4 * 4);  // three passes over quads
  ASSERT_NE(box->csg3d.obj3d, nullptr);
  // The cage is kept in csg3d.obj3d while the subdivided mesh takes its place; this is what makes
  // the way back possible.
  EXPECT_EQ(box->csg3d.obj3d->nbFaces, cageFaces);
  objectToSds3dCallback(nullptr);
  EXPECT_EQ(box->csg3d.id, CSG_SDS);
  EXPECT_EQ(box->mesh.nbFaces, cageFaces);
  // The cage has moved back into the mesh, so no second reference to it may remain here.
  EXPECT_EQ(box->csg3d.obj3d, nullptr);
  // A converted object that kept no cage becomes a plain mesh.
  box->csg3d.id = 66;
  objectToSds3dCallback(nullptr);
  EXPECT_EQ(box->csg3d.id, CSG_MESH);
  EXPECT_EQ(box->mesh.nbFaces, cageFaces);
  // A cage that cannot be subdivided (a face naming no vertex) is left.
  box->csg3d.id = CSG_SDS;
  // Valid vertex numbers run from 0 to nbPoints - 1, so nbPoints is the first one out of range.
  // The right corner is saved and put back after the refusal, as the conversions below need a
  // whole cage.
  const int corner = box->mesh.faces[0].points[0];
  box->mesh.faces[0].points[0] = box->mesh.nbPoints;
  sds3dToObjectCallback(nullptr);
  EXPECT_EQ(box->csg3d.id, CSG_SDS);
  EXPECT_EQ(box->mesh.nbFaces, cageFaces);
  box->mesh.faces[0].points[0] = corner;
  // Converted twice, the object keeps the mesh it was converted from last
  // (the cage before is released).
  box->csg3d.intParams[0] = 1;
  // At level 1 each conversion multiplies the faces by 4. A cage of 6 faces becomes 24 and then
  // 96, and the mesh kept is the one of 24, not the first cage.
  sds3dToObjectCallback(nullptr);
  sds3dToObjectCallback(nullptr);
  EXPECT_EQ(box->csg3d.id, 20);
  ASSERT_NE(box->csg3d.obj3d, nullptr);
  EXPECT_EQ(box->csg3d.obj3d->nbFaces, cageFaces * 4);
  EXPECT_EQ(box->mesh.nbFaces, cageFaces * 16);
}

TEST_F(ObjectCommandTest, ConversionsLogTheSelectionCountAndChangeOnlyTheKindsTheyServe) {
  // One row per command. The box starts as CSG_BOX, so a row whose last value is CSG_BOX shows a
  // command that runs but leaves a kind it doesn't serve.
  const struct {
    grCallbackFn command;
    const char *log;  // with the number of selection entries
    bool emptyRuns;   // an empty selection still logs and refreshes
    bool switches;    // the object tools are made current
    int after;        // the kind of a selected box
  } cases[] = {
      {sds3dCallback, "sds %d 3d objects", true, false, CSG_SDS},
      {unsds3dCallback, "unsds %d 3d objects", true, false, CSG_BOX},
      {sds3dToObjectCallback, "to sds %d 3d objects", false, true, 20},
      {objectToSds3dCallback, "from sds %d 3d objects", false, true, CSG_BOX},
      {symmetrical3dRemoveCallback, "remove symmetrical for %d 3d objects", true, true, CSG_BOX},
      {symmetrical3dToObjectCallback, "symmetrical to object for %d 3d objects", false, true, CSG_BOX},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.log);
    for (int selected : {0, 1}) {
      SCOPED_TRACE(selected ? "one box" : "nothing selected");
      addBox();
      // addBox leaves its box selected, so the pass without a selection has to empty it first.
      if (!selected) edit3dEmptySelection(&edit3d);
      edit3d.action = actionFaceSelect;
      // Drops the calls recorded while adding the box; the log is captured from here on for the
      // same reason, so that both hold the command's traces alone.
      calls().clear();
      LogCapture log;
      EXPECT_EQ(c.command(nullptr), 1);
      // With nothing selected, a command whose emptyRuns is false has to stay silent: no log line,
      // no tool change and no refresh, though it still returns 1.
      const bool runs = selected || c.emptyRuns;
      std::vector<std::string> lines, expected;
      char line[64];
      snprintf(line, sizeof line, c.log, selected);
      if (runs) lines.push_back(line);
      EXPECT_EQ(log.lines(), lines);
      // The order counts: the tool is changed before the views are refreshed.
      if (runs && c.switches) expected.push_back("changeAction");
      if (runs) expected.push_back("update");
      EXPECT_EQ(calls(), expected);
      EXPECT_EQ(edit3d.action, runs && c.switches ? actionObjSelect : actionFaceSelect);
      EXPECT_EQ(sceneObjects()[0]->csg3d.id, selected ? c.after : CSG_BOX);
      // Each pass gets a new scene, so that the object at index 0 is its own box and no selection
      // or tool is carried over.
      freeEditState(&edit3d);
      SetUp();
    }
  }
}

TEST_F(ObjectCommandTest, CommandSTogglesTheFirstSelectedObjectsSubdivisionFromTheKindsThatHoldIt) {
  // Rows with two objects show the rule for several: from an object selection nothing changes,
  // from faces, vertices or edges the first one does. Kinds 20 and 66 are left as they are.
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
    // The second is made first: new objects go to the front, so the object called first ends up
    // both at index 0 of the scene and first in the selection.
    editObj3dDef *second = addBox(), *first = addBox();
    first->csg3d.id = second->csg3d.id = c.before;
    std::vector<editObj3dDef *> chosen = {first, second};
    // Cuts the list to the first 0, 1 or 2 objects. A count above 2 would fill it with null
    // pointers.
    chosen.resize(c.selected);
    selectObjects(chosen);
    // Set after selectObjects so that this kind is the one in force when the key arrives. The
    // entries remain the objects chosen above; just the kind varies.
    edit3d.selectKind = (edit3dSelectKind)c.kind;
    // The shortcut returns 1 in the rows where nothing changes too, so the kind checked next is
    // what tells the cases apart.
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
  // Parameters 13, 14 and 15 are the numbers of the three vertices that span the mirror plane. The
  // normal's squared length is checked next: it has to be of unit length.
  EXPECT_TRUE(modeler3dMirorPlane(box, &plane));
  EXPECT_NEAR(plane.normal.local.x * plane.normal.local.x + plane.normal.local.y * plane.normal.local.y +
                  plane.normal.local.z * plane.normal.local.z,
              1, 1e-5);
  // One below the range, the first number past the box's vertices 0 to 7, and one far beyond.
  for (int bad : {-1, 8, 1 << 30}) {
    box->csg3d.intParams[14] = bad;
    EXPECT_FALSE(modeler3dMirorPlane(box, &plane)) << bad;
  }
  // Made permanent, such an object is left as it is; so is a mirrored cage
  // converted to a mesh.
  symmetrical3dToObjectCallback(nullptr);
  // Parameter 14 still holds the last bad number from the loop, so the object has no usable plane
  // here or in the cage conversion that follows.
  EXPECT_EQ(box->csg3d.id, CSG_SYMMETRICAL);
  box->csg3d.id = CSG_SYMMETRICAL_SDS;
  const int cageFaces = box->mesh.nbFaces;
  sds3dToObjectCallback(nullptr);
  EXPECT_EQ(box->csg3d.id, CSG_SYMMETRICAL_SDS);
  EXPECT_EQ(box->mesh.nbFaces, cageFaces);
  // With the plane in the mesh the mirrored cage is what is subdivided.
  box->csg3d.intParams[14] = 1;
  // One pass of subdivision, so that the face count below can be told from the cage's by a factor
  // of 4.
  box->csg3d.intParams[0] = 1;
  sds3dToObjectCallback(nullptr);
  EXPECT_EQ(box->csg3d.id, 66);
  // The mirrored half adds its faces before the pass, so the result exceeds four times the cage: a
  // cage of 6 faces would give just 24 without its mirror image.
  EXPECT_GT(box->mesh.nbFaces, cageFaces * 4);
}

TEST_F(ObjectCommandTest, PhysicalPropertiesShowMassCentreAndThreeTensorRows) {
  editObj3dDef *box = addBox();
  char text[1024];
  ASSERT_TRUE(modeler3dPhysicText(box, text, sizeof text));
  std::string s = text;
  EXPECT_EQ(s.find("Object : Box 000\nMass   : 1000\n"), 0u) << s;
  std::vector<std::string> lines;
  // Cuts the text at its newlines. Text after the last newline wouldn't be counted, so six lines
  // means that all six are ended by one.
  for (size_t at = 0, end; (end = s.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(s.substr(at, end - at));
  ASSERT_EQ(lines.size(), 6u);
  // rfind with position 0 looks at the start of the line alone, so this tests for a prefix. The
  // middle one of the three tensor rows carries the label.
  EXPECT_EQ(lines[3].rfind("         |", 0), 0u);
  EXPECT_EQ(lines[4].rfind("Tensor = |", 0), 0u);
  EXPECT_EQ(lines[5].rfind("         |", 0), 0u);
}

TEST_F(ObjectCommandTest, MorphEditingStartsFromTheFirstSelectedObjectsShape) {
  editObj3dDef *box = addBox();
  // A world position far from the local one, so that the last check can see it being replaced by
  // the object's shape.
  box->mesh.points[0].world = vector3d{99, 99, 99};
  // With a blob component selected the command must do nothing, although the box is still there;
  // the same call with the kind set back then succeeds.
  edit3d.selectKind = selKindBlob;
  morph3dTargetCallback(nullptr);
  EXPECT_EQ(edit3d.morphObj, nullptr);
  EXPECT_NE(edit3d.action, actionMorph);
  edit3d.selectKind = selKindObject;
  morph3dTargetCallback(nullptr);
  EXPECT_EQ(edit3d.morphObj, box);
  // Editing has begun on the object, but no target has been chosen or made yet.
  EXPECT_EQ(edit3d.morphTarget, nullptr);
  EXPECT_EQ(edit3d.action, actionMorph);
  EXPECT_EQ(box->mesh.points[0].world.x, box->mesh.points[0].local.x);
}

// Regenerating the procedural textures: each material with a generator in
// list order, its faces' progress told under its name, then one refresh;
// materials without a generator are passed over.
TEST_F(ObjectCommandTest, RegeneratingTellsTheProgressOfEachProceduralMaterialThenRefreshes) {
  // The table of texture functions is shared by the whole program, so it is saved here and put
  // back at the end for the tests that follow.
  textureGenOpsDef saved = textureGenOps;
  // Reports success without reading its arguments, which is why the address of a plain int can
  // stand for a generator.
  textureGenOps.faceTexture = [](obj3dDef *, int, float, struct textureGenDispDef *) { return 1; };
  static int generator;  // never read: only its presence counts
  rawMaterialDef *made[3];
  const char *names[3] = {"wood", "stone", "marble"};
  for (int i = 0; i < 3; i++) {
    made[i] = rawMaterialDup(&defaultMat);
    // The copy's own name is released before a new one is allocated, so that the material owns the
    // name it is freed with.
    gFree(made[i]->name);
    made[i]->name = gStrdup(names[i]);
    modelerMaterialDef *part = newModelerMaterial();
    // The material at index 1, stone, gets no generator, though it has a face below: the progress
    // must skip it.
    if (i != 1) part->textureGen = (struct textureGenDispDef *)&generator;
    made[i]->modelerMaterial = part;
  }
  // Added from last to first, because addElem puts a new element at the front.
  for (int i = 2; i >= 0; i--) addElem(&edit3d.materials, made[i]);  // wood, stone, marble in list order
  editObj3dDef *box = addBox();
  // Wood has two faces and so reports 1/2 and 2/2; marble has one and reports 1/1.
  box->mesh.faces[0].material = box->mesh.faces[1].material = made[0];
  box->mesh.faces[2].material = made[1];
  box->mesh.faces[3].material = made[2];
  // Adding the box recorded calls of its own, which would stand before the expected ones.
  calls().clear();
  EXPECT_EQ(txtGen3dRefreshCallback(nullptr), 1);
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"Generating material wood textures1/2", "Generating material wood textures2/2",
                                      "Generating material marble textures1/1", "update"}));
  // The faces must let go of the materials before these are freed, or the box would keep pointers
  // to released memory.
  for (int f = 0; f < box->mesh.nbFaces; f++) box->mesh.faces[f].material = &defaultMat;
  for (rawMaterialDef *m : made) {
    // Taken off the scene's list before being freed, so that the list doesn't keep a dead entry.
    delElem(&edit3d.materials, m);
    ((modelerMaterialDef *)m->modelerMaterial)->textureGen = nullptr;
    // The generator pointer has been cleared just before: it led to a static int, which was not
    // allocated and can't be freed with the material.
    freeExtendedMaterial(m);
  }
  textureGenOps = saved;
}

// A menu holding one item per callback, in the order given.
static void fillMenu(menuDef *menu, const std::vector<grCallbackFn> &callbacks) {
  // The menus are static and filled again for each case, so the slots left over from a longer menu
  // are cleared too. The number of callbacks must not exceed the menu's slots.
  memset(menu->items, 0, sizeof menu->items);
  menu->nbItems = (int)callbacks.size();
  for (size_t i = 0; i < callbacks.size(); i++)
    menu->items[i] = menuItemDef{"item", MENU_ITEM_NORMAL, callbacks[i], NULL, NULL};
}

// Finds an item by its callback and gives the first match, or -1 when no item has it. Items
// sharing a callback have to be looked up by index instead.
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
  // With step 1, 0.6 goes to 1. With step 0.5, -0.3 is -0.6 steps, nearest to -1 step, which gives
  // -0.5; this also covers rounding below zero.
  box->mesh.points[0].local = {0.6f, 0.6f, -0.3f};
  const int steps = edit3d.undoCount;
  EXPECT_EQ(roundVertexToGridCallback(nullptr), 1);
  EXPECT_FLOAT_EQ(box->mesh.points[0].local.x, 1);
  EXPECT_FLOAT_EQ(box->mesh.points[0].local.y, 0.6f);
  EXPECT_FLOAT_EQ(box->mesh.points[0].local.z, -0.5f);
  // Moving the vertices takes a single undo step, whose label is checked next.
  ASSERT_EQ(edit3d.undoCount, steps + 1);
  EXPECT_STREQ(edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS].label, "Vertices to grid");
  edit3dUndo(1);
  EXPECT_FLOAT_EQ(sceneObjects()[0]->mesh.points[0].local.x, 0.6f);
}

TEST_F(ObjectCommandTest, EditProjectorsNeedsAnObjectWithAProjector) {
  // Static because the hook is a plain function pointer, so its lambda can't capture a local. It
  // is cleared since a static outlives one run of the test.
  static std::vector<std::string> warned;
  warned.clear();
  edit3dHooks.displayWarningMsg = [](const char *, const char *text, const char *, const char *, const char *) {
    warned.push_back(text);
    return 1;
  };
  // The first call finds no object at all; the second, after addBox, finds one without a
  // projector. The two warnings tell these cases apart.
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
    // The first number says how many objects are selected, taken from the front of the scene; kind
    // is given to the front object alone.
    int objects, kind;
    std::vector<int> expected; /* in the order of items */
    edit3dSelectKind selectKind;
  };
  // Columns three to six are subdividing, its undoing, making a mesh and going back. A cage has
  // the first and the last disabled, a converted object has just the last enabled, and a plain box
  // just the first.
  const Case cases[] = {
      {"nothing selected", 0, CSG_BOX, {D, D, D, D, D, D, D, D, D, D, D, N}, selKindObject},
      {"two objects", 2, CSG_BOX, {N, D, D, D, D, D, D, D, N, D, N, N}, selKindObject},
      {"one box", 1, CSG_BOX, {N, N, N, D, D, D, D, D, N, N, N, N}, selKindObject},
      {"one cage", 1, CSG_SDS, {N, N, D, N, N, D, D, D, N, N, N, N}, selKindObject},
      {"one converted", 1, 20, {N, N, D, D, D, N, D, D, N, N, N, N}, selKindObject},
      {"one mirrored cage", 1, CSG_SYMMETRICAL_SDS, {N, N, D, N, N, D, N, N, N, N, N, N}, selKindObject},
      {"one mirrored", 1, CSG_SYMMETRICAL, {N, N, N, D, D, D, N, N, N, N, N, N}, selKindObject},
      {"one mirrored converted", 1, 66, {N, N, D, D, D, N, D, D, N, N, N, N}, selKindObject},
      {"faces of one box", 1, CSG_BOX, {D, D, D, D, D, D, D, D, D, D, N, N}, selKindFace},
  };
  addBox();
  addBox();
  std::vector<editObj3dDef *> objs = sceneObjects();
  // The Modifier menu belongs to the whole window, so its content is copied here and put back
  // after the loop.
  popupMenuDef modifiers = win3d.modifierMenu;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    objs[0]->csg3d.id = c.kind;
    std::vector<editObj3dDef *> chosen(objs.begin(), objs.begin() + c.objects);
    selectObjects(chosen);
    edit3d.selectKind = c.selectKind;
    // Filled anew for each row, so that items disabled by the row before don't carry over.
    fillMenu(&menu, items);
    win3d.modifierMenu.nbItems = 1;
    // Starts as MARKED, a kind that none of the rows expects, so that the check below passes only
    // if the callback has set the item.
    win3d.modifierMenu.items[0] = menuItemDef{"Twist", MENU_ITEM_MARKED, modeler3dTwistDeformerCallback, NULL, NULL};
    effectMenuOpen3dCallback(&menu);
    std::vector<int> got;
    for (grCallbackFn fn : items) got.push_back(kindOf(&menu, fn));
    EXPECT_EQ(got, c.expected);
    // the Modifier submenu follows the objects selected
    EXPECT_EQ(win3d.modifierMenu.items[0].kind, c.expected[0]);
  }
  win3d.modifierMenu = modifiers;
}

TEST_F(ObjectCommandTest, TheEditObjectsAndMaterialsMenusFollowTheSelectionKind) {
  static menuDef edit, objects;
  // At this point nothing is selected, copied or there to be undone, so the first three items are
  // to be greyed; evaluating an equation needs none of these.
  fillMenu(&edit, {translate3dCallback, undo3dLevelCallback, past3dCallback, evaluateEquation3dCallback});
  editMenuOpen3dCallback(&edit);
  EXPECT_EQ(kindOf(&edit, translate3dCallback), MENU_ITEM_DISABLED);
  EXPECT_EQ(kindOf(&edit, undo3dLevelCallback), MENU_ITEM_DISABLED);
  EXPECT_EQ(kindOf(&edit, past3dCallback), MENU_ITEM_DISABLED);
  EXPECT_EQ(kindOf(&edit, evaluateEquation3dCallback), MENU_ITEM_NORMAL);
  addBox();
  copy3dCallback(nullptr);
  // The menu isn't filled again: the callback has to turn the greyed items back to normal, not
  // just disable them.
  editMenuOpen3dCallback(&edit);
  EXPECT_EQ(kindOf(&edit, translate3dCallback), MENU_ITEM_NORMAL);
  EXPECT_EQ(kindOf(&edit, undo3dLevelCallback), MENU_ITEM_NORMAL);
  EXPECT_EQ(kindOf(&edit, past3dCallback), MENU_ITEM_NORMAL);

  // Paste follows the clipboard of the tool family in use: shapes from 208
  // to 223, the 3D curve from 224 to 239, objects otherwise.
  static int filled;  // stands for a clipboard's content; never read
  // Both ends of each range are tried with the action just outside. Each action comes twice: with
  // its own clipboard filled alone, then with the other two filled, which must not enable Paste.
  const struct {
    int action;
    bool objects, shapes, curve;  // the clipboards filled
    int paste;
  } pastes[] = {
      {207, true, false, false, MENU_ITEM_NORMAL}, {207, false, true, true, MENU_ITEM_DISABLED},
      {208, false, true, false, MENU_ITEM_NORMAL}, {208, true, false, true, MENU_ITEM_DISABLED},
      {223, false, true, false, MENU_ITEM_NORMAL}, {223, true, false, true, MENU_ITEM_DISABLED},
      {224, false, false, true, MENU_ITEM_NORMAL}, {224, true, true, false, MENU_ITEM_DISABLED},
      {239, false, false, true, MENU_ITEM_NORMAL}, {239, true, true, false, MENU_ITEM_DISABLED},
      {240, true, false, false, MENU_ITEM_NORMAL}, {240, false, true, true, MENU_ITEM_DISABLED},
  };
  // The real copy made above is kept aside while false pointers take its place, and put back after
  // the loop so that the scene doesn't end up with the address of a static int.
  editObj3dDef *copied = edit3d.copyObj;
  for (const auto &c : pastes) {
    SCOPED_TRACE(testing::Message() << "action " << c.action << ", objects " << c.objects << ", shapes " << c.shapes
                                    << ", curve " << c.curve);
    edit3d.action = c.action;
    edit3d.copyObj = c.objects ? (editObj3dDef *)&filled : nullptr;
    edit3d.copyShapes = c.shapes ? (shape2dSetDef *)&filled : nullptr;
    edit3d.copyCurve = c.curve ? (curve3dDef *)&filled : nullptr;
    editMenuOpen3dCallback(&edit);
    EXPECT_EQ(kindOf(&edit, past3dCallback), c.paste);
  }
  edit3d.copyObj = copied;
  edit3d.copyShapes = nullptr;
  edit3d.copyCurve = nullptr;
  edit3d.action = actionObjSelect;

  // A blob component selected: nothing of the Objects and Materials menus.
  // The Objects menu's first item opens the base objects, whose items follow
  // it; the thick base objects keep theirs. Separators, of no text or an
  // empty one, keep their kinds; a label of one letter is an item.
  static popupMenuDef base, thick;
  // Copied whole, as the loop writes over the window's own menu; the copy is put back at the end
  // of the test.
  thick = win3d.thickBaseObjectsMenu;
  // emptyCallback stands at both ends, so a lookup by callback couldn't reach the last item; the
  // checks below go by index.
  const std::vector<grCallbackFn> adds = {emptyCallback,   addGrid3dCallback,      addTorus3dCallback,
                                          addCubeCallback, addThickCube3dCallback, emptyCallback};
  for (edit3dSelectKind kind : {selKindBlob, selKindObject}) {
    SCOPED_TRACE(kind == selKindBlob ? "a blob component" : "an object");
    edit3d.selectKind = kind;
    fillMenu(&objects, adds);
    objects.items[0].subMenu = &base;
    objects.items[5].subMenu = &win3d.thickBaseObjectsMenu;
    objects.items[2].text = nullptr;
    objects.items[3].text = "";
    // MARKED is neither of the two kinds the callback gives to items, so a separator that it
    // changed would show.
    objects.items[2].kind = objects.items[3].kind = MENU_ITEM_MARKED;
    objects.items[4].text = "Z";
    // The two submenus start out alike, both with one marked Box. After the callback the base
    // menu's item must have changed and the thick one's must not.
    base.nbItems = 1;
    base.items[0] = menuItemDef{"Box", MENU_ITEM_MARKED, addCubeCallback, NULL, NULL};
    win3d.thickBaseObjectsMenu.nbItems = 1;
    win3d.thickBaseObjectsMenu.items[0] = menuItemDef{"Box", MENU_ITEM_MARKED, addThickCube3dCallback, NULL, NULL};
    objectMenuOpen3dCallback(&objects);
    int want = kind == selKindBlob ? MENU_ITEM_DISABLED : MENU_ITEM_NORMAL;
    EXPECT_EQ(objects.items[0].kind, want);
    EXPECT_EQ(base.items[0].kind, want);
    EXPECT_EQ(objects.items[1].kind, want);
    EXPECT_EQ(objects.items[2].kind, MENU_ITEM_MARKED);
    EXPECT_EQ(objects.items[3].kind, MENU_ITEM_MARKED);
    EXPECT_EQ(objects.items[4].kind, want);
    EXPECT_EQ(objects.items[5].kind, want);
    EXPECT_EQ(win3d.thickBaseObjectsMenu.items[0].kind, MENU_ITEM_MARKED);
    materialMenuOpen3dCallback(&objects);
    EXPECT_EQ(objects.items[0].kind, want);
  }
  win3d.thickBaseObjectsMenu = thick;
}
