// The parameter panels: which panels the tool and the selection stack, the
// layout of their fields to the container's width, and the values, steps
// and states the refresh writes into them. The families' panels are small
// panels made here (one per table row, fields by slot); the document and
// material panels are the module's own.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "logcapture.h"
#include "3dedfacs.h"
#include "action3d.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grinput.h"
#include "grradio.h"
#include "grstatic.h"
#include "modicons.h"
#include "params3d.h"
#include "scenetest.h"
#include "3dcurve.h"
#include "blob3d.h"
#include "bone3d.h"
#include "texelem.h"
#include "meshface.h"
#include "morph3d.h"
#include "txtproj.h"

namespace {

// The panels of this module are freed once, when the program ends, as at
// shutdown (a freed panel is not built again).
class FreeParamsAtEnd : public ::testing::Environment {
 public:
  // The environment is handed to gtest at load time, so this runs after the last test. By then
  // each ScopedPanels has put the table rows back, and freeParams finds the rows as they stood
  // before the tests, with no pointer to a panel made for a test.
  void TearDown() override { freeParams(); }
};
::testing::Environment *const freeAtEnd = ::testing::AddGlobalTestEnvironment(new FreeParamsAtEnd);

// The fields of the test panels by slot: f float, i integer, t text,
// p prompt, r check box, c choice, b button. Rows not listed have none.
const std::map<paramsPanelId, const char *> fieldKinds = {
    {pnObjSel, "fffttt"},
    {pnPivot, "fff"},
    {pnMesh, "ttt"},
    {pnSdsMesh, "ttt"},
    {pnCube, "fffiii"},
    {pn2Curves, "ii"},
    {pn1Curve, "i"},
    {pnSds, "i"},
    {pnFace, "tpttt"},
    {pnVertex, "tptpfffb"},
    {pnEdge, "tptpffft"},
    {pnWeightVertex, "f"},
    {pnWeightEdge, "f"},
    {pnLight, "tffffb"},
    {pnLightFade, "rff"},
    {pnLightDir, "iifffc"},
    {pnLightPointTo, "ctfffc"},
    {pnCamera, "tfffffffc"},
    {pnCameraAim, "ctfffc"},
    {pnShape, "ttt"},
    {pnShapeSel, "fftt"},
    {pnPolyShape, "if"},
    {pnMiror, "f"},
    {pnExtrudeFace, "f"},
    {pnRotateFace, "iii"},
    {pnCylinder, "ffiirr"},
    {pnGrid, "ffiir"},
    {pnAnimTranslation, "ff"},
    {pnAnimRotation, "ffffff"},
    {pnSphere, "fii"},
    {pnCone, "ffir"},
    {pnTorus, "ffii"},
    {pnThickCube, "ttttttiii"},
    {pnThickCylinder, "ttttttrr"},
    {pnThickSphere, "tttt"},
    {pnThickCone, "tttttr"},
    {pnThickTorus, "ttttt"},
    {pnVertexGrab, "f"},
    {pnBlob, "fft"},
    {pnBlobSpline, "ffffcff"},
    {pnRectangleShape, "ff"},
    {pnCircleShape, "f"},
    {pnTextureProj, "tttt"},
    {pnTextureProjPos, "fff"},
    {pnTextureProjPlane, "ff"},
    {pnTextureProjCyl, "ff"},
    {pnAnimBone, "ffffff"},
    {pnCurve3d, "t"},
    {pnMorph, "ttt"},
    {pnCurve3dPt, "fffc"},
    {pnCurve2dPt, "fffc"},  // no z: its third slot is left as made
};

// Panels made for a test and registered in the table for its length; the
// table, the hooks and the container are put back at its end.
class ScopedPanels {
 public:
  // The rows, the hooks and the container pointer are saved before anything is changed, since the
  // destructor restores them by plain copy. A test may therefore overwrite a hook or a row freely.
  // Two of these objects must end in the reverse order of their making, or the older table would
  // be overwritten by the newer one's copy.
  ScopedPanels() {
    memcpy(savedRows_, paramsPanels, sizeof savedRows_);
    savedHooks_ = paramsHooks;
    savedParams_ = params;
    container_.type = grContainer;
    // The layout tests reckon from this width: 200 less 25 gives drop-downs of 175, and 10 less
    // again gives grids of 165. Changing it changes what the fields are stretched to.
    container_.width = 200;
    container_.height = 400;
    params = &container_;
    // A row that already has a panel keeps it, so a module panel found in the table is tested as
    // it is. The other rows each get a panel from make(), including those with no entry in
    // fieldKinds, so that a rebuild finds a panel whichever one it asks for.
    for (int id = 0; id < pnCount; id++)
      if (!paramsPanels[id].panel) paramsRegisterPanel((paramsPanelId)id, make((paramsPanelId)id), nullptr, nullptr);
  }
  // The container is emptied first because its list points at the drop-downs of the panels taken
  // apart next. The panels and fields themselves live in the deques and go after this body has
  // run, when the table no longer refers to them.
  ~ScopedPanels() {
    containerRemoveAll(&container_);
    // The cell arrays came from gMalloc and the drop-down's list from dropDownButtonAdd, so
    // neither is released by the deques. The fields the cells point at are not freed here, as they
    // are elements of the deques below.
    for (paramsPanelDef *p : made_) {
      gFree(p->children);
      dropDownButtonRemoveAll(&p->drop);
    }
    // A refresh may give a choice field a list of items, as the camera's object list shows. The
    // array is released here, while the strings in it are left alone. The test panels start
    // without items, hence the null test.
    for (grObjDef *f : combos_)
      if (((comboDef *)f)->items) gFree((void *)((comboDef *)f)->items);
    // This must happen before the members are destroyed: until the rows are copied back, the table
    // holds addresses inside panels_.
    memcpy(paramsPanels, savedRows_, sizeof savedRows_);
    paramsHooks = savedHooks_;
    params = savedParams_;
  }
  // A panel titled as the table says with the fields of fieldKinds.
  paramsPanelDef *make(paramsPanelId id) {
    // A deque keeps its elements in place when more are added at its end, so the address taken
    // here stays good for the table, for made_ and for a test that holds the panel. The new
    // element starts zeroed, and the lines below set just what the layout and the refresh need.
    panels_.emplace_back();
    paramsPanelDef *p = &panels_.back();
    auto kinds = fieldKinds.find(id);
    std::string k = kinds == fieldKinds.end() ? "" : kinds->second;
    // A panel without fields still gets a grid of one row, whose single cell is null. The array
    // has one entry more than there are rows, left null at the end: "fff" gives three rows and
    // four entries, the last of them null.
    int rows = k.empty() ? 1 : (int)k.size();
    p->children = (grObjDef **)gMalloc((rows + 1) * (int)sizeof(grObjDef *));
    for (int i = 0; i <= rows; i++) p->children[i] = nullptr;
    // The same field goes into the cells, for the layout, and into the slots, for the refresh.
    // Letter i of the kind string is slot i, so the order of the letters must follow the slot
    // constants: in "tpttt" slot 0 is a text, slot 1 a prompt and slots 2 to 4 texts.
    for (size_t i = 0; i < k.size(); i++) p->children[i] = p->fields[i] = field(k[i]);
    p->drop.type = grDropDownButton;
    p->drop.width = 77;  // untouched unless laid out
    p->drop.titleHeight = 15;
    p->grid.type = grGridContainer;
    p->grid.nbColumns = 1;
    p->grid.nbRows = rows;
    p->grid.hGap = p->grid.vGap = 3;
    p->grid.cells = p->children;
    dropDownButtonAdd(&p->drop, &p->grid);
    // A panel marked as built is taken as it stands. Nothing could build these ones on demand,
    // since they are registered with null in place of the functions.
    p->built = 1;
    made_.push_back(p);
    return p;
  }
  // This takes the place of the program's parameter column while the object lives. It is public so
  // that a test could reach it, though the tests go through the params pointer, which holds its
  // address.
  containerDef container_{};

 private:
  // Makes one field of the kind named by a letter, in the deque for its type, and returns it as
  // the common base. The type tag set here is what tells a reader of the base pointer which cast
  // is right. An unknown letter would leave the pointer null and fail at the sizes below, so
  // fieldKinds may use just the seven letters handled.
  grObjDef *field(char kind) {
    grObjDef *f = nullptr;
    switch (kind) {
      case 'f':
        // The step of 0.5 doubles as a mark. Tests that find 0.5 after a refresh know that the
        // step was not written, as with the weights, the grab radius and the mean of several
        // edges.
        f = &ffvals_.emplace_back();
        f->type = grFfvalInput;
        ((ffvalInputDef *)f)->step = 0.5f;
        break;
      case 'i':
        f = &ints_.emplace_back();
        f->type = grIntInput;
        break;
      case 't':
        // Text fields start out editable, so a test that reads 0 there has seen the refresh
        // disable the field.
        f = &texts_.emplace_back();
        f->type = grInput;
        ((inputDef *)f)->editable = 1;
        break;
      case 'p':
        f = &prompts_.emplace_back();
        f->type = grPrompt;
        break;
      case 'r':
        f = &radios_.emplace_back();
        f->type = grRadio;
        break;
      case 'c':
        f = &combosStore_.emplace_back();
        f->type = grCombo;
        // The field is remembered so that the destructor can release the item list a refresh may
        // have put in it.
        combos_.push_back(f);
        break;
      case 'b':
        f = &buttons_.emplace_back();
        f->type = grButton;
        f->width = 40;
        f->height = 16;
        break;
    }
    // Just the button brings a width of its own, 40; the others get 60. Both are starting sizes,
    // which the layout may stretch.
    f->width = f->width ? f->width : 60;
    f->height = 16;
    return f;
  }
  // Copies of the shared state as found by the constructor. They are what the destructor writes
  // back, so nothing else should assign to them.
  paramsPanelRowDef savedRows_[pnCount];
  paramsHooksDef savedHooks_;
  containerDef *savedParams_;
  // Panels and fields are kept in deques and not in vectors because pointers to them are handed
  // out while more are still being added. A vector would move its elements as it grew and leave
  // the table, the cells and the slots pointing at freed memory.
  std::deque<paramsPanelDef> panels_;
  std::vector<paramsPanelDef *> made_;
  std::vector<grObjDef *> combos_;
  std::deque<ffvalInputDef> ffvals_;
  std::deque<intInputDef> ints_;
  std::deque<inputDef> texts_;
  std::deque<promptDef> prompts_;
  std::deque<radioDef> radios_;
  std::deque<comboDef> combosStore_;
  std::deque<buttonDef> buttons_;
};

// Each test gets a fresh edit state from SceneTest and a fresh set of panels. A test sets up the
// document, the selection and the tool, calls win3dSetParams to stack and fill the panels, or
// win3dUpdateParams to fill them alone, and then reads the fields by panel and slot.
class ParamsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The tests that do not set these themselves count on them: zero subdivisions become 8, and
    // fields that follow the grid step by 1. Tests about steps give each axis a different value to
    // tell the axes apart.
    edit3d.splineRes = 8;
    edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 1;
    panels_ = new ScopedPanels;
  }
  void TearDown() override {
    // The refresh makes a raster for each of these two colour buttons. They are released here
    // because ScopedPanels frees no images, and before the panels go, because the buttons are
    // stored inside them.
    for (buttonDef *b : {button(pnVertex, pfSelColor), button(pnLight, pfLightColor)})
      if (b && b->image) freeRaster(b->image);
    delete panels_;
    SceneTest::TearDown();
  }
  // Lists the stacked panels from first to last as the container holds them. Each element is cast
  // to a drop-down without a check, so nothing else may be put in the container. A missing title
  // is listed as an empty string, so that the panel still counts.
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (listDef *l = params->objects; l; l = l->next)
      out.push_back(((dropDownButtonDef *)l->element)->title ? ((dropDownButtonDef *)l->element)->title : "");
    return out;
  }
  // Gives a field of a panel as its base type. The accessors below cast it without looking at the
  // type tag, so the slot must hold the kind they name: asking ffval for a slot with the letter t
  // in fieldKinds would read the wrong structure.
  grObjDef *f(paramsPanelId id, int slot) { return paramsPanels[id].panel->fields[slot]; }
  ffvalInputDef *ffval(paramsPanelId id, int slot) { return (ffvalInputDef *)f(id, slot); }
  intInputDef *intField(paramsPanelId id, int slot) { return (intInputDef *)f(id, slot); }
  inputDef *text(paramsPanelId id, int slot) { return (inputDef *)f(id, slot); }
  buttonDef *button(paramsPanelId id, int slot) { return (buttonDef *)f(id, slot); }
  comboDef *combo(paramsPanelId id, int slot) { return (comboDef *)f(id, slot); }
  // Adds a unit cube to the scene with edges worked out by initSegObj3d: 8 vertices, 6 faces and
  // 12 edges. The kind is a label on the same cube, so an object called a torus here still has a
  // cube's mesh. The new object comes first in the scene's list and becomes the selection, so
  // tests that select something else empty the selection first.
  editObj3dDef *box(const char *name, int kind = CSG_BOX) {
    editObj3dDef *o = addObject(unitCube(), name, kind);
    initSegObj3d(&o->mesh, nullptr);
    return o;
  }
  ScopedPanels *panels_ = nullptr;
};

// One row of the stacking test. The setup runs on an emptied edit state and before the tool is
// set; the titles are what the container must then hold, in that order. The first member names the
// row in a failure message.
struct StackCase {
  const char *what;
  int action;
  std::function<void()> setup;
  std::vector<std::string> titles;
};

TEST_F(ParamsTest, TheToolAndTheSelectionChooseThePanelsInOrder) {
  // Adds a light and makes it the whole selection. A following light is pointed at the first
  // object of the scene, so a box has to be added before this is called with true. The selection
  // is emptied because adding the box selected it.
  auto lightOf = [](int spot, bool follows) {
    modelerLightDef *light = newModelerLight();
    light->lightDef.spot = spot;
    addElem(&edit3d.lights, light);
    if (follows) light->pointedObj = (editObj3dDef *)edit3d.objects->element;
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindLight;
    selected3dDef *entry = newSelected3d(nullptr);
    entry->light = light;
    addElem(&edit3d.selection, entry);
  };
  // Selects the vertices 0 to n - 1 of the object. The entries carry a bare index, and it is the
  // selection kind that says what it counts, so the bevel row reuses this helper and then changes
  // the kind to edges: index 0 becomes edge 0.
  auto vertices = [](editObj3dDef *obj, int n) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindVertex;
    for (int i = 0; i < n; i++) {
      selected3dDef *entry = newSelected3d(obj);
      entry->index = i;
      addElem(&edit3d.selection, entry);
    }
  };
  // Gives a new object one bone and selects it n times. With n = 2 the same bone is entered twice,
  // which is enough, since the stack depends on the number of entries. With n = 0 the object stays
  // the animated one with nothing selected, and the skeleton panel is still expected.
  auto bones = [&](int n, int joint) {
    editObj3dDef *b = box("arm");
    b->bones = newBone3d(&b->mesh);
    b->bones->joint = joint;
    edit3d.animObj = b;
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindBone;
    for (int i = 0; i < n; i++) {
      selected3dDef *entry = newSelected3d(b);
      entry->bone = b->bones;
      addElem(&edit3d.selection, entry);
    }
  };
  const std::vector<std::string> objectTail = {"Material", "3de File"};
  const StackCase cases[] = {
      {"one bone of a rotation joint with the bone tool",
       actionBoneSelect,
       [&] { bones(1, JOINT_ROTATION); },
       {"Bone", "Skeleton", "Bone", "Rot. Joint"}},
      {"one bone of a translation joint",
       actionBoneSelect,
       [&] { bones(1, JOINT_TRANSLATION); },
       {"Bone", "Skeleton", "Bone", "Trans. Joint"}},
      {"two bones: the skeleton alone after the tool's panel",
       actionBoneSelect,
       [&] { bones(2, JOINT_ROTATION); },
       {"Bone", "Skeleton"}},
      {"no bone", actionBoneSelect, [&] { bones(0, JOINT_ROTATION); }, {"Bone", "Skeleton"}},
      {"two objects with the move tool",
       actionObjMove,
       [&] {
         // Adding b selects it and puts it ahead of a in the scene's list, so the element after
         // the first is a. Adding an entry for a makes two selected objects, which drops the
         // panels that describe a single one: the pivot, the construction and the material.
         box("a");
         editObj3dDef *b = box("b");
         addElem(&edit3d.selection, newSelected3d((editObj3dDef *)edit3d.objects->next->element));
         (void)b;
       },
       {"Sel. Objects", "Mesh", "Move", "3de File"}},
      {"one box with the scale tool",
       actionObjScale,
       [&] { box("a"); },
       {"Sel. Objects", "Pivot", "Mesh", "Box", "Material", "Resize", "Unif. Scale", "3de File"}},
      {"a lathe",
       actionObjSelect,
       [&] { box("a", CSG_CLOSED_LATHE); },
       {"Sel. Objects", "Pivot", "Mesh", "Lathe", "Material", "3de File"}},
      {"then an extrusion, in the same shared panel",
       actionObjSelect,
       [&] { box("a", CSG_EXTRUDE); },
       {"Sel. Objects", "Pivot", "Mesh", "Extrude", "Material", "3de File"}},
      {"a merged object",
       actionObjSelect,
       [&] { box("a", CSG_MERGE); },
       {"Sel. Objects", "Pivot", "Mesh", "Material", "3de File"}},
      {"an edited mesh",
       actionObjSelect,
       [&] { box("a", CSG_MESH); },
       {"Sel. Objects", "Pivot", "Mesh", "Material", "3de File"}},
      {"a subdivision surface",
       actionObjSelect,
       [&] { box("a", CSG_SDS); },
       {"Sel. Objects", "Pivot", "Mesh", "SdS", "SdsMesh", "Material", "3de File"}},
      {"no object selected",
       actionObjSelect,
       [&] {
         // The box is kept in the scene, so the empty stack comes from the empty selection and not
         // from an empty document.
         box("a");
         edit3dEmptySelection(&edit3d);
       },
       {}},
      {"one vertex of a subdivision surface",
       actionVertexSelect,
       [&] { vertices(box("a", CSG_SDS), 1); },
       {"Mesh", "Sel. Vertices", "SdS Weight"}},
      {"two vertices of it", actionVertexSelect, [&] { vertices(box("a", CSG_SDS), 2); }, {"Mesh", "Sel. Vertices"}},
      {"faces with the extrude tool",
       actionFaceExtrude,
       [&] {
         // The entry made by adding the box stays in the selection and just the kind changes. That
         // is enough for the stack, which here shows the face panels, the material and the panel
         // of the tool.
         box("a");
         edit3d.selectKind = selKindFace;
       },
       {"Mesh", "Sel. Faces", "Material", "Face Extrude"}},
      {"a spot light aiming at a point",
       actionLightSelect,
       [&] {
         box("a");
         lightOf(1, false);
       },
       {"Light", "Light Fadeout", "Spot Light"}},
      {"a spot light following an object",
       actionLightSelect,
       [&] {
         box("a");
         lightOf(1, true);
       },
       {"Light", "Light Fadeout", "Spot Light", "Light Aim"}},
      {"a point light",
       actionLightSelect,
       [&] {
         box("a");
         lightOf(0, true);
       },
       {"Light", "Light Fadeout"}},
      {"the mirror tool, whatever is selected", actionMirorSelect, [&] { box("a"); }, {"Miror"}},
      {"a deformer before the selection's panels",
       actionDeformTwist,
       [&] { box("a"); },
       {"Twist", "Sel. Objects", "Pivot", "Mesh", "Box", "Material", "3de File"}},
      {"the projector tool without a projector", actionTextureProj, [&] { box("a"); }, {}},
      {"one edge of a subdivision surface with the bevel tool",
       actionEdgeBevel,
       [&] {
         // One entry on a subdivision surface is what brings in the weight panel, for an edge as
         // for a vertex. The tool's own panel comes last.
         vertices(box("a", CSG_SDS), 1);
         edit3d.selectKind = selKindEdge;
       },
       {"Mesh", "Sel. Edges", "SdS Weight", "Bevel"}},
      {"a rectangle with the rotate tool",
       actionShapeRotate,
       [&] {
         // The shape is registered in the set and also entered in the selection, whose entry has
         // no object. The outline is made as a four-sided polygon and then marked as a rectangle:
         // the mark, not the number of points, picks the last panel.
         edit3d.shapeSet = newShape2dSet();
         shape2dDef *shape = newShape2d();
         curve2dDef *rectangle = newCurve2dPoly(4, 4);
         rectangle->kind = CURVE2D_RECTANGLE;
         shape2dAppend(shape, rectangle);
         shape2dSetAdd(edit3d.shapeSet, shape);
         edit3d.selectKind = selKindShape;
         selected3dDef *entry = newSelected3d(nullptr);
         entry->shape = shape;
         addElem(&edit3d.selection, entry);
       },
       {"Shape", "Sel. Shapes", "Rotate", "Rectangle"}},
  };
  // The panels are shared by all rows, and a rebuild has to take down the stack of the row before.
  // A panel left behind would show up in the titles of the next row. This also covers the panel
  // used by both the lathe and the extrusion, whose title must change with the kind.
  for (const StackCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from an emptied edit state. The depth, the spline resolution and the two
    // default materials are then set again before the setup runs, because the objects and the
    // material panel draw on them.
    freeEditState(&edit3d);
    edit3d.drawDepth = 32;
    edit3d.splineRes = 8;
    addElem(&edit3d.materials, &defaultMat);
    addElem(&edit3d.materials, &defaultSmoothMat);
    c.setup();
    edit3d.action = c.action;
    win3dSetParams();
    EXPECT_EQ(titles(), c.titles);
  }
}

// With nothing selected the rebuild returns 0 and stacks nothing for objects, faces, vertices and
// edges. Shapes differ: their general panel is stacked even so, though the return value is still
// 0.
TEST_F(ParamsTest, AnEmptySelectionEndsTheRebuildWithItsCount) {
  box("a");
  edit3dEmptySelection(&edit3d);
  for (edit3dSelectKind kind : {selKindObject, selKindFace, selKindVertex, selKindEdge}) {
    edit3d.selectKind = kind;
    EXPECT_EQ(win3dSetParams(), 0);
    EXPECT_TRUE(titles().empty());
  }
  edit3d.selectKind = selKindShape;
  EXPECT_EQ(win3dSetParams(), 0);
  EXPECT_EQ(titles(), std::vector<std::string>{"Shape"});
  // a refresh of an empty selection, of any kind, reads no entry
  for (edit3dSelectKind kind : {selKindObject, selKindFace, selKindVertex, selKindEdge, selKindBlob, selKindBone,
                                selKindCurve3dPoint, selKindShape, selKindShapePoint, selKindLight, selKindCamera}) {
    // The refresh is called alone here, with the panels in place but no entry to fill them from.
    // It must return 1 for each kind and must not follow the null head of the selection.
    edit3d.selectKind = kind;
    EXPECT_EQ(win3dUpdateParams(), 1) << kind;
  }
}

// In morph play the panels come from hooks and not from the table. The test records the order in
// which the hooks are called: init and add while stacking, then init and update for the values.
TEST_F(ParamsTest, MorphPlayStacksTheTargetPanelsWithoutLayingThemOut) {
  // The hooks are plain function pointers, so their lambdas can capture nothing and reach the
  // test's data through statics. Statics outlive the test, hence the clearing, without which a
  // second run in the same process would find the calls of the first.
  static std::vector<std::string> calls;
  static paramsPanelDef *weights[2];
  calls.clear();
  // These two panels are made but not registered, so the table's own row is untouched and they can
  // reach the container just through the add hook. They still belong to panels_, which frees them.
  weights[0] = panels_->make(pnMove);
  weights[1] = panels_->make(pnMove);
  weights[0]->drop.title = "target a";
  weights[1]->drop.title = "target b";
  paramsHooks.morphTargetInit = [] { calls.push_back("init"); };
  paramsHooks.morphTargetAddToParams = [] {
    calls.push_back("add");
    for (paramsPanelDef *p : weights) containerAdd(params, &p->drop);
  };
  paramsHooks.morphTargetUpdate = [] { calls.push_back("update"); };
  edit3d.action = actionMorphPlay;
  win3dSetParams();
  EXPECT_EQ(titles(), (std::vector<std::string>{"target a", "target b"}));
  EXPECT_EQ(calls, (std::vector<std::string>{"init", "add", "init", "update"}));
  EXPECT_EQ(weights[0]->drop.width, 77);  // no layout pass
}

TEST_F(ParamsTest, FieldsStretchToTheGridWidthBesideTheOtherColumn) {
  box("a");
  edit3d.action = actionObjSelect;
  win3dSetParams();
  paramsPanelDef *material = paramsPanels[pnMaterial].panel;
  ASSERT_NE(material, nullptr);
  // With a container of 200 the drop-down is 175 wide and the grid 165. In the material panel the
  // stretched fields get 165 - 16 - 3 = 146, which is the grid less the swatch column and the gap
  // between the two columns.
  int gridWidth = (params->width - 25) - 10;
  EXPECT_EQ(material->drop.width, params->width - 25);
  // the second column holds only 16-pixel swatches
  for (int slot : {pfMatName, pfMatShininess, pfMatTransparency, pfMatReflexivity, pfMatSmooth, pfMatEdit}) {
    EXPECT_EQ(material->fields[slot]->width, gridWidth - 16 - 3) << slot;
    EXPECT_EQ(material->fields[slot]->height, 16);
  }
  EXPECT_EQ(material->fields[pfMatAmbient]->width, 16);
  // a one-column grid: the inputs take the grid's whole width
  paramsPanelDef *file = paramsPanels[pnFile].panel;
  EXPECT_EQ(file->fields[pfFileDir]->width, gridWidth);
  // The raster field keeps its 80 although it stands in the same one-column grid as the folder
  // field, which is stretched to 165. Stretching is for the inputs.
  EXPECT_EQ(file->fields[pfFileRaster]->width, 80);
  // and the drop-down is as high as its title and grid
  EXPECT_EQ(material->drop.panelHeight, 15 + material->grid.y + material->grid.height);
}

// The module's own panels free their cells (and the material panel its
// swatches) once; a panel marked unbuilt is made whole again on next need.
TEST_F(ParamsTest, TheOwnPanelsFreeTheirCellsOnceAndBuildAgainWhenNeeded) {
  // The function that frees each panel is listed beside the panel's id, so both go through the
  // same steps. The panel structure itself stays at the same address through all of them, and just
  // its cells come and go.
  const struct {
    paramsPanelId id;
    void (*free)(void);
  } cases[] = {{pnMaterial, paramFreeMaterial}, {pnFile, paramFreeFile}};
  for (const auto &c : cases) {
    paramsPanelDef *panel = paramsGetPanel(c.id);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->children, nullptr);
    c.free();
    EXPECT_EQ(panel->children, nullptr) << c.id;
    // The mark stays at 1 after the cells are gone, so that a late request at shutdown does not
    // build the panel again. That is why the test has to clear it by hand before asking for the
    // panel.
    EXPECT_EQ(panel->built, 1);
    c.free();  // twice is harmless
    panel->built = 0;
    EXPECT_EQ(paramsGetPanel(c.id), panel);
    EXPECT_NE(panel->children, nullptr) << c.id;
  }
  // Painting writes into the swatches' rasters, so this call would fail if the rebuild had brought
  // back the cells without them. The mask on the next line drops the top byte of the pixel and
  // leaves red, green and blue to compare.
  win3dUpdateMatParams(&defaultMat);  // the swatches are there again to paint
  EXPECT_EQ(((imageDef *)paramsPanels[pnMaterial].panel->fields[pfMatAmbient])->raster->pixels[0] & 0xFFFFFF,
            defaultMat.ambientColor[0] << 16 | defaultMat.ambientColor[1] << 8 | defaultMat.ambientColor[2]);
}

TEST_F(ParamsTest, FloatFieldsStepByTheGridStepOfTheirAxis) {
  edit3d.gridStepX = 0.1f;
  edit3d.gridStepY = 0.2f;
  edit3d.gridStepZ = 0.3f;
  editObj3dDef *b = box("a");
  // Three different sizes and a division count that differs from them show that each slot reads
  // its own entry of the record. The mesh stays a unit cube whatever the record says, which is why
  // the pivot and the centre read 0.5 and the sizes 1.
  b->csg3d.floatParams[0] = 10;
  b->csg3d.floatParams[1] = 20;
  b->csg3d.floatParams[2] = 30;
  b->csg3d.intParams[2] = 4;
  edit3d.action = actionObjSelect;
  win3dSetParams();
  // The third field of the box panel steps by the X grid step, 0.1, while the third field of the
  // pivot steps by the Z step, 0.3. The two panels follow different rules, and the table pins down
  // both.
  const struct {
    paramsPanelId panel;
    int slot;
    float value, step;
  } cases[] = {
      {pnCube, pfCubeX, 10, 0.1f},   {pnCube, pfCubeY, 20, 0.2f},   {pnCube, pfCubeZ, 30, 0.1f},
      {pnPivot, pfPosX, 0.5f, 0.1f}, {pnPivot, pfPosZ, 0.5f, 0.3f}, {pnObjSel, pfObjSelY, 0.5f, 0.2f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_FLOAT_EQ(ffval(c.panel, c.slot)->value, c.value);
    EXPECT_FLOAT_EQ(ffval(c.panel, c.slot)->step, c.step);
    EXPECT_EQ(ffval(c.panel, c.slot)->reformat, 1);
  }
  EXPECT_EQ(intField(pnCube, pfCubeDivZ)->value, 4);
  for (int slot : {pfObjSelSizeX, pfObjSelSizeY, pfObjSelSizeZ}) EXPECT_STREQ(text(pnObjSel, slot)->text, "1") << slot;
  EXPECT_STREQ(text(pnMesh, pfMeshFaces)->text, "6");
  EXPECT_STREQ(text(pnMesh, pfMeshEdges)->text, "12");
}

// Each construction kind shows its record in its own panel: float i is
// 1.5 + i, ints 2, 3, 0x101 and 0x100 (a check box shows an int's low byte);
// a float field steps by the X or the Y grid step.
TEST_F(ParamsTest, EachConstructionKindShowsItsRecordInItsPanel) {
  // One field and what it should show, written as text so that floats, integers, check boxes and
  // text fields can share a table. The step is compared for float inputs alone, so the rows for
  // the other types leave it at 0.
  struct Field {
    int slot;
    const char *shown;
    float step = 0;  // float fields only
  };
  // The X and Y steps differ from each other and from the Z step of 4 set in the loop, so a field
  // that took its step from the wrong axis fails.
  const float X = 0.25f, Y = 0.5f;
  // The check boxes show the low byte of an int: 0x101 gives 1 and 0x100 gives 0, while the
  // integer field for the box's third division shows the whole 257. The plane's ints 2 and 3
  // appear as 1 and 2, since the panel counts cells and the record counts points.
  const struct {
    int kind;
    paramsPanelId panel;
    std::vector<Field> fields;
  } cases[] = {
      {CSG_BOX,
       pnCube,
       {{pfCubeX, "1.5", X},
        {pfCubeY, "2.5", Y},
        {pfCubeZ, "3.5", X},
        {pfCubeDivX, "2"},
        {pfCubeDivY, "3"},
        {pfCubeDivZ, "257"}}},
      {CSG_CYLINDER,
       pnCylinder,
       {{pfCylR, "1.5", X}, {pfCylH, "2.5", Y}, {pfCylN, "2"}, {pfCylS, "3"}, {pfCylTop, "1"}, {pfCylBottom, "0"}}},
      {CSG_SPHERE, pnSphere, {{pfSphereR, "1.5", X}, {pfSphereV, "2"}, {pfSphereZ, "3"}}},
      {CSG_EXTRUDE, pn2Curves, {{pfCurvesDiv1, "2"}, {pfCurvesDiv2, "3"}}},
      {CSG_SKIN, pn2Curves, {{pfCurvesDiv1, "2"}, {pfCurvesDiv2, "3"}}},
      {CSG_PYRAMID, pn1Curve, {{pfCurvesDiv1, "2"}}},
      {CSG_PLANE_POLYGON, pn1Curve, {{pfCurvesDiv1, "2"}}},
      {CSG_GRID,
       pnGrid,
       {{pfGridX, "1.5", X}, {pfGridY, "2.5", X}, {pfGridDivX, "1"}, {pfGridDivY, "2"}, {pfGrid2Sided, "1"}}},
      {CSG_CONE, pnCone, {{pfConeR, "1.5", X}, {pfConeH, "2.5", Y}, {pfConeS, "2"}, {pfConeCap, "3"}}},
      {CSG_TORUS, pnTorus, {{pfTorusB, "1.5", X}, {pfTorusS, "2.5", Y}, {pfTorusDivB, "2"}, {pfTorusDivS, "3"}}},
      {CSG_SDS, pnSds, {{pfSdsLevel, "2"}}},
      {CSG_THICK_CUBE,
       pnThickCube,
       {{pfTCubeX, "1.5"},
        {pfTCubeY, "2.5"},
        {pfTCubeZ, "3.5"},
        {pfTCubeTX, "4.5"},
        {pfTCubeTY, "5.5"},
        {pfTCubeTZ, "6.5"},
        {pfTCubeDivX, "2"},
        {pfTCubeDivY, "3"},
        {pfTCubeDivZ, "257"}}},
      {CSG_THICK_CYLINDER,
       pnThickCylinder,
       {{pfTCylR, "1.5"},
        {pfTCylH, "2.5"},
        {pfTCylRT, "3.5"},
        {pfTCylHT, "4.5"},
        {pfTCylN, "2"},
        {pfTCylS, "3"},
        {pfTCylTop, "1"},
        {pfTCylBottom, "0"}}},
      {CSG_THICK_SPHERE,
       pnThickSphere,
       {{pfTSphereR1, "1.5"}, {pfTSphereR2, "2.5"}, {pfTSphereV, "2"}, {pfTSphereZ, "3"}}},
      {CSG_THICK_CONE,
       pnThickCone,
       {{pfTConeR, "1.5"},
        {pfTConeH, "2.5"},
        {pfTConeRT, "3.5"},
        {pfTConeHT, "4.5"},
        {pfTConeS, "2"},
        {pfTConeCap, "3"}}},
      {CSG_THICK_TORUS,
       pnThickTorus,
       {{pfTTorusB, "1.5"}, {pfTTorusS, "2.5"}, {pfTTorusThick, "3.5"}, {pfTTorusDivB, "2"}, {pfTTorusDivS, "3"}}},
  };
  edit3d.action = actionObjSelect;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    freeEditState(&edit3d);
    edit3d.gridStepX = X;
    edit3d.gridStepY = Y;
    edit3d.gridStepZ = 4;
    editObj3dDef *o = box("k", c.kind);
    // The six floats run from 1.5 to 6.5, so the value shown tells which entry was read. The four
    // ints likewise differ, and the last two also differ in their low byte.
    for (int i = 0; i < 6; i++) o->csg3d.floatParams[i] = 1.5f + (float)i;
    const int ints[] = {2, 3, 0x101, 0x100};
    memcpy(o->csg3d.intParams, ints, sizeof ints);
    win3dSetParams();
    for (const Field &field : c.fields) {
      SCOPED_TRACE(field.slot);
      // The type tag decides how the field is read back. A float is printed with %g, which drops
      // trailing zeros, so 1.5 gives "1.5"; a text field is compared as it stands. A type not
      // handled here would leave the string empty and fail the comparison.
      grObjDef *g = f(c.panel, field.slot);
      char number[32] = "";
      if (g->type == grFfvalInput) snprintf(number, sizeof number, "%g", ((ffvalInputDef *)g)->value);
      if (g->type == grIntInput) snprintf(number, sizeof number, "%d", ((intInputDef *)g)->value);
      if (g->type == grRadio) snprintf(number, sizeof number, "%d", ((radioDef *)g)->checked);
      EXPECT_EQ(g->type == grInput ? std::string(((inputDef *)g)->text) : std::string(number), field.shown);
      if (g->type == grFfvalInput) {
        EXPECT_FLOAT_EQ(((ffvalInputDef *)g)->step, field.step);
        EXPECT_EQ(((ffvalInputDef *)g)->reformat, 1);
      }
      if (g->type == grIntInput) {
        EXPECT_EQ(((intInputDef *)g)->reformat, 1);
      }
    }
  }
}

// A cylinder's record holds its top cap in int 2 and its bottom cap in
// int 3; a plane's record holds points per side, its panel cells.
TEST_F(ParamsTest, CapsAndPlaneCellsShowWhatTheRecordHolds) {
  editObj3dDef *cylinder = box("c", CSG_CYLINDER);
  // The two caps are set opposite to each other, so a panel that swapped them would fail. With
  // both the same, the mix-up would go unseen.
  const int cylinderInts[] = {2, 8, 0, 1};
  memcpy(cylinder->csg3d.intParams, cylinderInts, sizeof cylinderInts);
  edit3d.action = actionObjSelect;
  win3dSetParams();
  EXPECT_EQ(((radioDef *)f(pnCylinder, pfCylTop))->checked, 0);
  EXPECT_EQ(((radioDef *)f(pnCylinder, pfCylBottom))->checked, 1);

  freeEditState(&edit3d);
  editObj3dDef *plane = box("p", CSG_GRID);
  // Four points on a side bound three cells and three points bound two, so the panel has to show 3
  // and 2.
  const int gridInts[] = {4, 3, 0};
  memcpy(plane->csg3d.intParams, gridInts, sizeof gridInts);
  win3dSetParams();
  EXPECT_EQ(intField(pnGrid, pfGridDivX)->value, 3);
  EXPECT_EQ(intField(pnGrid, pfGridDivY)->value, 2);
}

// The path is split after its last slash, and the slash stays with the folder: "/home/me/scenes/"
// and "house.3de". A document without a name empties both fields, which also shows that the texts
// of the first row are not left standing.
TEST_F(ParamsTest, TheDocumentPanelShowsTheFolderAndTheFileOfTheDocument) {
  box("a");
  edit3d.action = actionObjSelect;
  const struct {
    const char *path, *folder, *file;
  } cases[] = {{"/home/me/scenes/house.3de", "/home/me/scenes/", "house.3de"}, {nullptr, "", ""}};
  for (const auto &c : cases) {
    // The name is copied to the heap because the edit state holds a pointer it may free. It is
    // released and set to null at the end of each row, so the clean-up after the test does not
    // free it a second time.
    edit3d.fileName = c.path ? gStrdup(c.path) : nullptr;
    win3dSetParams();
    EXPECT_STREQ(((inputDef *)paramsPanels[pnFile].panel->fields[pfFileDir])->text, c.folder);
    EXPECT_STREQ(((inputDef *)paramsPanels[pnFile].panel->fields[pfFileName])->text, c.file);
    if (edit3d.fileName) gFree(edit3d.fileName);
    edit3d.fileName = nullptr;
  }
}

TEST_F(ParamsTest, EditingTheMaterialAssignsTheChosenSceneMaterialToTheSelection) {
  // The lambda standing in for the material window cannot capture, so it returns the choice and
  // reports the material it was opened with through these two. Both are assigned again before use,
  // as they keep their values between runs.
  static rawMaterialDef *chosen;
  static rawMaterialDef *shown;
  paramsHooks.rawMaterialWinOpen = [](rawMaterialDef *current) {
    shown = current;
    return chosen;
  };
  // The copy is put in the scene's material list before it is chosen, so the faces end up pointing
  // at a material the document holds.
  rawMaterialDef *red = rawMaterialDup(&defaultMat);
  red->diffuseColor[0] = 255;
  addElem(&edit3d.materials, red);
  editObj3dDef *b = box("a");
  chosen = red;
  shown = nullptr;
  edit3d.action = actionObjSelect;
  LogCapture log;
  // Adding the box may have recorded calls of its own, so the record is cleared once the scene is
  // ready. Both edits run after this point, and the single log line and single update expected at
  // the end also prove that the edit with nothing selected did neither.
  calls().clear();

  edit3dEmptySelection(&edit3d);  // nothing selected: nothing happens
  EXPECT_EQ(paramsMaterialEditCallback(nullptr), 1);
  EXPECT_EQ(shown, nullptr);

  addElem(&edit3d.selection, newSelected3d(b));
  EXPECT_EQ(paramsMaterialEditCallback(nullptr), 1);
  EXPECT_EQ(shown, &defaultMat);  // the first face's material
  // The new material goes to the whole mesh, all six faces, although the window was opened with
  // the material of the first face alone.
  for (int f = 0; f < b->mesh.nbFaces; f++) EXPECT_EQ(b->mesh.faces[f].material, red);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"tools: down face add material"});
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
}

// A zero subdivision becomes the spline resolution (8) in the object too;
// the others stay.
TEST_F(ParamsTest, ZeroCurveSubdivisionsBecomeTheSplineResolutionInTheObject) {
  // Two-curve kinds have both counts filled in, each on its own: 0 and 5 become 8 and 5, and 5 and
  // 0 become 5 and 8. One-curve kinds have just the first one filled in, so the pyramid's second 0
  // stays 0. A count of 1 is kept, as zero alone is replaced.
  const struct {
    int kind, first, second;
    paramsPanelId panel;
    int shownFirst, shownSecond;
  } cases[] = {
      {CSG_LATHE, 0, 5, pn2Curves, 8, 5},        {CSG_LATHE, 5, 0, pn2Curves, 5, 8},
      {CSG_CLOSED_LATHE, 0, 0, pn2Curves, 8, 8}, {CSG_PYRAMID, 0, 0, pn1Curve, 8, 0},
      {CSG_PLANE_POLYGON, 1, 0, pn1Curve, 1, 0},
  };
  edit3d.action = actionObjSelect;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    freeEditState(&edit3d);
    edit3d.splineRes = 8;
    editObj3dDef *o = box("a", c.kind);
    o->csg3d.intParams[0] = c.first;
    o->csg3d.intParams[1] = c.second;
    // The rebuild writes the replacement into the object's record, not just into the field. Code
    // that reads the record after the panels have been shown therefore meets the 8.
    win3dSetParams();
    EXPECT_EQ(o->csg3d.intParams[0], c.shownFirst);
    EXPECT_EQ(o->csg3d.intParams[1], c.shownSecond);
    EXPECT_EQ(intField(c.panel, pfCurvesDiv1)->value, c.shownFirst);
    // The one-curve panel has a single field, so for those kinds the second count can be checked
    // in the object but not in the panel.
    if (c.panel == pn2Curves) {
      EXPECT_EQ(intField(c.panel, pfCurvesDiv2)->value, c.shownSecond);
    }
  }
}

// The material lives on the stack and its name is a literal, so it is passed straight to the
// refresh and never added to the scene, which could try to free it.
TEST_F(ParamsTest, TheMaterialPanelShowsColoursNumbersAndTheTexturePlaceholder) {
  rawMaterialDef plain = {};
  plain.name = (char *)"brass";
  plain.ambientColor[0] = 0x11, plain.ambientColor[1] = 0x22, plain.ambientColor[2] = 0x33;
  plain.diffuseColor[0] = 0x80;
  plain.specularColor[2] = 0xFF;
  plain.shininess = 40;
  // The panel shows this byte as a share of 255: 128 gives 0.501961 and 255 gives 1. The shininess
  // and the smoothing group are shown as they are stored, including the -1.
  plain.transparency = 128;
  plain.reflexivity = 255;
  plain.smoothGroup = -1;
  win3dUpdateMatParams(&plain);
  paramsPanelDef *m = paramsPanels[pnMaterial].panel;
  // Reads one pixel from the first row of a swatch. The colour bytes are packed as red, green,
  // blue from the top, so 0x11, 0x22, 0x33 read 0x112233, and a material with just red set to 0x80
  // reads 0x800000.
  auto pixel = [&](int slot) { return ((imageDef *)m->fields[slot])->raster->pixels[5]; };
  EXPECT_EQ(pixel(pfMatAmbient), 0x112233);
  EXPECT_EQ(pixel(pfMatDiffuse), 0x800000);
  EXPECT_EQ(pixel(pfMatSpecular), 0x0000FF);
  EXPECT_STREQ(((inputDef *)m->fields[pfMatTransparency])->text, "0.501961");
  EXPECT_STREQ(((inputDef *)m->fields[pfMatReflexivity])->text, "1");
  EXPECT_STREQ(((inputDef *)m->fields[pfMatShininess])->text, "40");
  EXPECT_STREQ(((inputDef *)m->fields[pfMatSmooth])->text, "-1");
  EXPECT_STREQ(((inputDef *)m->fields[pfMatName])->text, "brass");

  // A textured material changes what the diffuse swatch shows. Without a preview it gets the
  // pixels of the placeholder icon, compared here over the whole 16 by 16 square; once there is a
  // preview, it gets those pixels.
  modelerMaterialDef texture = {};
  plain.modelerMaterial = &texture;
  win3dUpdateMatParams(&plain);
  // The raster is looked up once and read again after the next refresh. The check therefore holds
  // just if the refresh paints into the existing raster instead of putting a new one in its place.
  const rasterDef *diffuse = ((imageDef *)m->fields[pfMatDiffuse])->raster;
  EXPECT_EQ(0, memcmp(diffuse->pixels, modelerIcon("m_gentextcfg")->pixels, 16 * 16 * sizeof(int)));
  texture.preview = newRaster(16, 16, 0x00FF00);
  win3dUpdateMatParams(&plain);
  EXPECT_EQ(diffuse->pixels[0], 0x00FF00);
  freeRaster(texture.preview);
}

TEST_F(ParamsTest, FacesShowTheirCountOrTheirOwnProperties) {
  editObj3dDef *b = box("a");
  obj3dDef *mesh = &b->mesh;
  // Face 2 gets texture 0 and the others keep -1, which means none. Index 0 is a real texture, so
  // a test for a nonzero index would miss it.
  textureFace(mesh, 2, 0);
  rawMaterialDef *brass = rawMaterialDup(&defaultMat);
  gFree(brass->name);
  brass->name = gStrdup("brass");
  addElem(&edit3d.materials, brass);
  mesh->faces[1].material = brass;
  edit3d.action = actionFaceSelect;
  // In this order, so that each row shows what the one before left.
  const struct {
    std::vector<int> faces;
    const char *prompt, *row;
    int editable;
    const char *points, *properties, *material;
  } cases[] = {
      {{1, 2, 3}, "# faces :", "3", 0, "12", "", "brass"},
      {{2}, "Face nu. :", "2", 1, "4", "convex, textured", "default.flat"},
      {{3, 2}, "# faces :", "2", 0, "8", "", "default.flat"},
      {{1}, "Face nu. :", "1", 1, "4", "convex", "brass"},  // no texture (index -1)
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.faces.size());
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindFace;
    for (int face : c.faces) {
      selected3dDef *entry = newSelected3d(b);
      entry->face = &mesh->faces[face];
      // Entries are added at the end so that the first face listed in the row is also the first of
      // the selection, which is the one whose material is shown.
      addElemAtEnd(&edit3d.selection, entry);
    }
    win3dSetParams();
    EXPECT_STREQ(((promptDef *)f(pnFace, pfSelRowPrompt))->text, c.prompt);
    EXPECT_STREQ(text(pnFace, pfSelRowText)->text, c.row);
    EXPECT_EQ(text(pnFace, pfSelRowText)->editable, c.editable);
    EXPECT_STREQ(text(pnFace, pfSelPoints)->text, c.points);
    EXPECT_STREQ(text(pnFace, pfSelProperties)->text, c.properties);
    EXPECT_STREQ(text(pnFace, pfSelName)->text, "a");
    EXPECT_STREQ(text(pnMesh, pfMeshFaces)->text, "6");  // the object's own counts
    EXPECT_STREQ(text(pnMesh, pfMeshVertices)->text, "8");
    // the first entry's face material
    EXPECT_STREQ(((inputDef *)paramsPanels[pnMaterial].panel->fields[pfMatName])->text, c.material);
  }

  // the extrusion distance of the view editor, stepping by the X grid step
  edit3d.gridStepX = 0.25f;
  edit3d.action = actionFaceExtrude;
  win3dSetParams();
  EXPECT_FLOAT_EQ(ffval(pnExtrudeFace, pfFactor)->value, extrude3dFaceGetFactor());
  EXPECT_FLOAT_EQ(ffval(pnExtrudeFace, pfFactor)->step, 0.25f);
}

TEST_F(ParamsTest, AVertexOutsideTheMeshEmptiesAndDisablesThePosition) {
  editObj3dDef *b = box("a", CSG_SDS);  // corner i at (i & 1, i >> 1 & 1, i >> 2 & 1)
  // The weight is a byte shown as a share of 255, so 51 reads 0.2. Corner 0 is moved off the cube
  // to {2, 4, 6} so that its three coordinates differ and a mix-up of axes shows, both alone and
  // in the mean with corner 7: (2 + 1) / 2 = 1.5, then 2.5 and 3.5.
  b->mesh.points[3].weight = 51;
  b->mesh.points[0].local = {2, 4, 6};
  edit3d.gridStepX = 0.1f;
  edit3d.gridStepY = 0.2f;
  edit3d.gridStepZ = 0.3f;
  edit3d.selectKind = selKindVertex;
  edit3d.action = actionVertexSelect;
  // The cube has vertices 0 to 7, so 8 and -1 sit just outside either end. In a group such indices
  // add nothing to the sum but still count in the divisor: {7, -1, 9} gives 1 / 3 on each axis and
  // is reported as 3 vertices.
  const struct {
    std::vector<int> indices;
    int enabled;
    std::vector<float> shown;  // x, y, z; none when emptied
    const char *rowPrompt, *row, *positionPrompt;
  } cases[] = {
      {{3}, 1, {1, 1, 0}, "vertex nu. :", "3", "Position :"},
      {{0}, 1, {2, 4, 6}, "vertex nu. :", "0", "Position :"},
      {{7}, 1, {1, 1, 1}, "vertex nu. :", "7", "Position :"},
      // several, right after one: the mean, the position disabled
      {{3, 6}, 0, {0.5f, 1, 0.5f}, "# vertices :", "2", "Barycenter :"},
      {{0, 7}, 0, {1.5f, 2.5f, 3.5f}, "# vertices :", "2", "Barycenter :"},
      {{8}, 0, {}, "vertex nu. :", "8", "Position :"},
      {{-1}, 0, {}, "vertex nu. :", "-1", "Position :"},
      // the mean of those in the mesh, over them all
      {{7, -1, 9}, 0, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}, "# vertices :", "3", "Barycenter :"},
  };
  const float steps[3] = {0.1f, 0.2f, 0.3f};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.indices[0]);
    edit3dEmptySelection(&edit3d);
    for (int index : c.indices) {
      selected3dDef *entry = newSelected3d(b);
      entry->index = index;
      addElemAtEnd(&edit3d.selection, entry);
    }
    // Stale content is planted before each refresh. An emptied field must lose the letter, and a
    // shown field must replace the step of 0.5, so neither check can pass on what the row before
    // left.
    for (int axis = 0; axis < 3; axis++) {
      ffval(pnVertex, pfSelX + axis)->text[0] = 'z';
      ffval(pnVertex, pfSelX + axis)->step = 0.5f;
    }
    win3dSetParams();
    EXPECT_STREQ(((promptDef *)f(pnVertex, pfSelRowPrompt))->text, c.rowPrompt);
    EXPECT_STREQ(((promptDef *)f(pnVertex, pfSelPosPrompt))->text, c.positionPrompt);
    EXPECT_STREQ(text(pnVertex, pfSelRowText)->text, c.row);
    EXPECT_EQ(text(pnVertex, pfSelRowText)->editable, c.indices.size() == 1 ? 1 : 0);
    for (int axis = 0; axis < 3; axis++) {
      SCOPED_TRACE(axis);
      const ffvalInputDef *field = ffval(pnVertex, pfSelX + axis);
      EXPECT_EQ(field->editable, c.enabled);
      if (c.shown.empty()) {
        EXPECT_STREQ(field->text, "");
        EXPECT_EQ(field->reformat, 0);
      } else {
        EXPECT_FLOAT_EQ(field->value, c.shown[(size_t)axis]);
        EXPECT_FLOAT_EQ(field->step, steps[axis]);
        EXPECT_EQ(field->reformat, 1);
      }
    }
  }
  // The weight of an SdS object's vertex, stepping as built; a plain
  // object's vertex leaves the field alone.
  edit3dEmptySelection(&edit3d);
  selected3dDef *entry = newSelected3d(b);
  entry->index = 3;
  addElem(&edit3d.selection, entry);
  win3dSetParams();
  EXPECT_FLOAT_EQ(ffval(pnWeightVertex, pfWeight)->value, 0.2f);
  EXPECT_FLOAT_EQ(ffval(pnWeightVertex, pfWeight)->step, 0.5f);
  // The kind is changed on the same object with the same vertex selected, so the missing weight
  // comes from the kind alone. The 9 is a value the refresh would not produce and shows that the
  // field was left untouched.
  b->csg3d.id = CSG_BOX;
  ffval(pnWeightVertex, pfWeight)->value = 9;
  win3dSetParams();
  EXPECT_FLOAT_EQ(ffval(pnWeightVertex, pfWeight)->value, 9);
  // the colour button gets a white image two borders smaller
  ASSERT_NE(button(pnVertex, pfSelColor)->image, nullptr);
  EXPECT_EQ(button(pnVertex, pfSelColor)->image->width, button(pnVertex, pfSelColor)->width - 6);
  EXPECT_EQ(button(pnVertex, pfSelColor)->image->height, 16 - 4);
  EXPECT_EQ(button(pnVertex, pfSelColor)->image->pixels[0], 0xFFFFFF);
  // made anew at each refresh, so it follows the button through a narrower
  // parameter column
  const int wide = button(pnVertex, pfSelColor)->width;
  params->width -= 40;
  win3dSetParams();
  params->width += 40;
  EXPECT_EQ(button(pnVertex, pfSelColor)->width, wide - 40);
  EXPECT_EQ(button(pnVertex, pfSelColor)->image->width, wide - 40 - 6);
}

TEST_F(ParamsTest, EdgesShowTheirMiddleAndLengthOrTheMeanOfTheirEnds) {
  editObj3dDef *b = box("a", CSG_SDS);
  obj3dDef *mesh = &b->mesh;
  ASSERT_EQ(mesh->nbSegments, 12);
  // The edge weight is a byte shown as a share of 255, so 102 reads 0.4. The other edges are
  // expected to show 0.
  mesh->segments[0].weight = 102;
  // A vertex number equal to nbPoints is the first one past the end. Edges 6 and 7 place it on
  // either end, so both ends have to be checked, and edge 5 goes well beyond it.
  mesh->segments[5].p2 = 99;  // edges naming no vertex, far past the last or just past it
  mesh->segments[6].p1 = mesh->nbPoints;
  mesh->segments[7].p2 = mesh->nbPoints;
  edit3d.gridStepX = 0.1f;
  edit3d.gridStepY = 0.2f;
  edit3d.gridStepZ = 0.3f;
  edit3d.selectKind = selKindEdge;
  edit3d.action = actionEdgeSelect;
  // Returns the sum of an edge's two ends, not their middle, so the rows divide by twice the
  // number of edges: 2 for one edge, 4 for two, 10 for five. It must not be called on edges 5 to
  // 7, whose ends were made to point outside the mesh.
  auto ends = [&](int k) {
    const vector3d &a = mesh->points[mesh->segments[k].p1].local, &c = mesh->points[mesh->segments[k].p2].local;
    return vector3d{a.x + c.x, a.y + c.y, a.z + c.z};
  };
  const vector3d e0 = ends(0), e1 = ends(1), e11 = ends(11);
  vector3d first5 = {0, 0, 0};  // edges 0 to 4, among them those from vertex 0
  for (int k = 0; k < 5; k++) {
    const vector3d e = ends(k);
    first5 = {first5.x + e.x, first5.y + e.y, first5.z + e.z};
  }
  // In {0, 20, 5} edge 20 does not exist and edge 5 has a bad end, so both add nothing, yet all
  // three count in the divisor: the sum of edge 0 over 6. The length is 1 for a sound edge, empty
  // for several, and stays at the planted "x" when a single edge has no position.
  const struct {
    std::vector<int> edges;
    bool position;  // shown (else emptied)
    vector3d shown;
    const char *rowPrompt, *row, *positionPrompt, *length;
  } cases[] = {
      {{0}, true, {e0.x / 2, e0.y / 2, e0.z / 2}, "edge nu. :", "0", "Position :", "1"},
      {{11}, true, {e11.x / 2, e11.y / 2, e11.z / 2}, "edge nu. :", "11", "Position :", "1"},
      {{12}, false, {}, "edge nu. :", "12", "Position :", "x"},
      {{-1}, false, {}, "edge nu. :", "-1", "Position :", "x"},
      {{5}, false, {}, "edge nu. :", "5", "Position :", "x"},
      {{6}, false, {}, "edge nu. :", "6", "Position :", "x"},
      {{7}, false, {}, "edge nu. :", "7", "Position :", "x"},
      // several: both ends of each in the mesh, over twice their number
      {{0, 1}, true, {(e0.x + e1.x) / 4, (e0.y + e1.y) / 4, (e0.z + e1.z) / 4}, "# edges :", "2", "Barycenter :", ""},
      {{0, 20, 5}, true, {e0.x / 6, e0.y / 6, e0.z / 6}, "# edges :", "3", "Barycenter :", ""},
      {{0, 6}, true, {e0.x / 4, e0.y / 4, e0.z / 4}, "# edges :", "2", "Barycenter :", ""},
      {{0, 1, 2, 3, 4}, true, {first5.x / 10, first5.y / 10, first5.z / 10}, "# edges :", "5", "Barycenter :", ""},
      {{0, 7}, true, {e0.x / 4, e0.y / 4, e0.z / 4}, "# edges :", "2", "Barycenter :", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.edges[0]);
    edit3dEmptySelection(&edit3d);
    for (int index : c.edges) {
      selected3dDef *entry = newSelected3d(b);
      entry->index = index;
      addElemAtEnd(&edit3d.selection, entry);
    }
    for (int axis = 0; axis < 3; axis++) {
      ffval(pnEdge, pfSelX + axis)->text[0] = 'z';
      ffval(pnEdge, pfSelX + axis)->step = 0.5f;
    }
    strcpy(text(pnEdge, pfSelLength)->text, "x");
    ffval(pnWeightEdge, pfWeight)->value = 9;
    win3dSetParams();
    const bool one = c.edges.size() == 1;
    // an SdS edge's weight, from its byte; none without a position
    EXPECT_FLOAT_EQ(ffval(pnWeightEdge, pfWeight)->value, !one || !c.position ? 9 : c.edges[0] == 0 ? 0.4f : 0);
    EXPECT_STREQ(((promptDef *)f(pnEdge, pfSelRowPrompt))->text, c.rowPrompt);
    EXPECT_STREQ(((promptDef *)f(pnEdge, pfSelPosPrompt))->text, c.positionPrompt);
    EXPECT_STREQ(text(pnEdge, pfSelRowText)->text, c.row);
    EXPECT_EQ(text(pnEdge, pfSelRowText)->editable, one ? 1 : 0);
    EXPECT_STREQ(text(pnEdge, pfSelLength)->text, c.length);
    const float steps[3] = {0.1f, 0.2f, 0.3f}, shown[3] = {c.shown.x, c.shown.y, c.shown.z};
    for (int axis = 0; axis < 3; axis++) {
      SCOPED_TRACE(axis);
      const ffvalInputDef *field = ffval(pnEdge, pfSelX + axis);
      EXPECT_EQ(field->editable, one && c.position ? 1 : 0);
      if (!c.position) {
        EXPECT_STREQ(field->text, "");
        continue;
      }
      EXPECT_FLOAT_EQ(field->value, shown[axis]);
      EXPECT_FLOAT_EQ(field->step, one ? steps[axis] : 0.5f);  // the mean keeps the steps
      EXPECT_EQ(field->reformat, 1);
    }
  }

  // The grab tool's radius, in its own panel.
  edit3d.selectKind = selKindVertex;
  edit3d.action = actionVertexGrab;
  // The radius comes from the edit state and not from the vertex selected. The vertex is there
  // because the selection must not be empty for the tool's panel to be reached.
  edit3d.grabRadius = 7;
  edit3dEmptySelection(&edit3d);
  selected3dDef *entry = newSelected3d(b);
  entry->index = 0;
  addElem(&edit3d.selection, entry);
  win3dSetParams();
  EXPECT_FLOAT_EQ(ffval(pnVertexGrab, pfFactor)->value, 7);
  EXPECT_FLOAT_EQ(ffval(pnVertexGrab, pfFactor)->step, 0.5f);  // its own
  edit3dEmptySelection(&edit3d);
}

// A blob spline's path runs A0 h1 h2 A3 h4 h5 A6 (on-curve points 0, 3 and
// 6, radii 10, 20 and 30): the point picked shows its place and the radius
// of the on-curve points before it, or nothing outside the path.
TEST_F(ParamsTest, ABlobSplineShowsThePickedPointAndItsRadius) {
  static int picked;
  paramsHooks.blobSelectedPoint = [] { return picked; };
  // The strength given here is read back at the end of each row. The path the spline came with is
  // freed and replaced, so that the number and the kind of its points are known.
  blobSplineDef *spline = (blobSplineDef *)newBlobSpline(2.5f);
  freeCurve3d(spline->path);
  spline->path = newCurve3d(7);
  for (int i = 0; i < 7; i++) {
    curve3dPtDef *pt = &spline->path->points[i];
    pt->x = (float)i, pt->y = 2.0f * (float)i, pt->z = 3.0f * (float)i;
    pt->onCurve = i % 3 == 0;
  }
  // The radii have to be fitted to the new path before they are written. The count is asserted
  // because the loop below writes three of them.
  blobSplineFitRadii(spline);
  ASSERT_GE(spline->radiiCount, 3);
  for (int k = 0; k < 3; k++) spline->radii[k] = 10.0f * (float)(k + 1);
  edit3d.blob = newBlob(0.5f);
  blobAddComponent(edit3d.blob, &spline->head);
  edit3d.selectKind = selKindBlob;
  edit3d.action = actionBlobSelect;
  edit3dEmptySelection(&edit3d);
  // The entry's index names the component of the blob, here its first. The point within that
  // component's path comes from the hook.
  selected3dDef *entry = newSelected3d(nullptr);
  entry->index = 0;
  addElem(&edit3d.selection, entry);
  edit3d.gridStepX = 0.1f;
  edit3d.gridStepY = 0.2f;
  edit3d.gridStepZ = 0.3f;
  const float steps[3] = {0.1f, 0.2f, 0.3f};
  const int count = spline->radiiCount;
  // The radius index is the number of on-curve points before the one picked. Point 0 has none and
  // reads radius 0, which is 10; points 4 and 6 have two, 0 and 3, and read radius 2, which is 30.
  // In the last row just two radii are counted, so index 2 falls outside and the radius is emptied
  // while the place is still shown.
  const struct {
    int point, radii;
    bool shown;
    float radius;  // 0: emptied
  } cases[] = {{0, count, true, 10},  {4, count, true, 30}, {6, count, true, 30},
               {-1, count, false, 0}, {7, count, false, 0}, {6, 2, true, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.point) + " of " + std::to_string(c.radii));
    picked = c.point;
    spline->radiiCount = c.radii;
    for (int slot = pfCompX; slot <= pfCompR; slot++) ffval(pnBlobSpline, slot)->text[0] = 'z';
    win3dSetParams();
    for (int axis = 0; axis < 3; axis++) {
      const ffvalInputDef *field = ffval(pnBlobSpline, pfCompX + axis);
      EXPECT_EQ(field->editable, c.shown ? 1 : 0) << axis;
      if (c.shown) {
        EXPECT_FLOAT_EQ(field->value, (float)(axis + 1) * (float)c.point) << axis;
        EXPECT_FLOAT_EQ(field->step, steps[axis]) << axis;
      } else {
        EXPECT_STREQ(field->text, "") << axis;
      }
    }
    const ffvalInputDef *radius = ffval(pnBlobSpline, pfCompR);
    EXPECT_EQ(radius->editable, c.radius > 0 ? 1 : 0);
    if (c.radius > 0) {
      EXPECT_FLOAT_EQ(radius->value, c.radius);
      EXPECT_FLOAT_EQ(radius->step, 0.5f);  // its own
    } else {
      EXPECT_STREQ(radius->text, "");
    }
    EXPECT_FLOAT_EQ(ffval(pnBlobSpline, pfCompStrength)->value, 2.5f);
  }
  // The count was lowered in the last row without touching the array. It is set back so that the
  // spline again describes all the radii it holds.
  spline->radiiCount = count;
  EXPECT_STREQ(text(pnBlob, pfBlobElems)->text, "1");
  EXPECT_FLOAT_EQ(ffval(pnBlob, pfBlobThreshold)->value, 0.5f);
}

// The test keeps one light and changes it step by step, refreshing after each change, so later
// checks also show that what an earlier state had put in the fields is replaced.
TEST_F(ParamsTest, LightsShowFadeSpotAndAimFields) {
  edit3d.gridStepX = 0.1f;
  edit3d.gridStepY = 0.2f;
  edit3d.gridStepZ = 0.3f;
  editObj3dDef *target = box("target");
  modelerLightDef *light = newModelerLight();
  addElem(&edit3d.lights, light);
  light->lightDef.spot = 1;
  light->lightDef.innerAngle = 20;
  light->lightDef.outerAngle = 30;
  light->lightDef.fallOffStart = -1;
  // The end of 50 alone does not make the light fade: with a begin below 0 the box is unchecked
  // and both bounds show 0, disabled.
  light->lightDef.fallOffEnd = 50;
  light->lightDef.red = 255;
  light->lightDef.green = 0x81;
  light->lightDef.blue = 0x13;
  light->lightDef.intensity = 0.75f;
  light->target.local = {1, 2, 3};
  light->lightDef.position.local = {4, 5, 6};
  gFree(light->name);
  light->name = gStrdup("lamp");
  // Adding the target box selected it, so the selection is emptied before the light gets its
  // entry.
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindLight;
  selected3dDef *entry = newSelected3d(nullptr);
  entry->light = light;
  addElem(&edit3d.selection, entry);
  edit3d.action = actionLightSelect;
  win3dSetParams();
  EXPECT_EQ(((radioDef *)f(pnLightFade, pfFadeUse))->checked, 0);
  EXPECT_STREQ(text(pnLight, pfLightName)->text, "lamp");
  EXPECT_FLOAT_EQ(ffval(pnLight, pfLightZ)->value, 6);
  EXPECT_FLOAT_EQ(ffval(pnLight, pfLightZ)->step, 0.3f);
  EXPECT_FLOAT_EQ(ffval(pnLight, pfLightI)->value, 0.75f);
  EXPECT_FLOAT_EQ(ffval(pnLight, pfLightI)->step, 0.1f);
  for (int slot : {pfFadeBegin, pfFadeEnd}) {
    EXPECT_EQ(ffval(pnLightFade, slot)->editable, 0);
    EXPECT_FLOAT_EQ(ffval(pnLightFade, slot)->value, 0);
  }
  EXPECT_FLOAT_EQ(ffval(pnLightDir, pfSpotZ)->value, 3);
  EXPECT_FLOAT_EQ(ffval(pnLightDir, pfSpotY)->step, 0.2f);
  EXPECT_FLOAT_EQ(ffval(pnLightDir, pfSpotZ)->step, 0.3f);
  // "o:" is held from below at the full-light angle
  EXPECT_EQ(intField(pnLightDir, pfSpotF)->value, 20);
  EXPECT_EQ(intField(pnLightDir, pfSpotO)->value, 30);
  EXPECT_EQ(intField(pnLightDir, pfSpotO)->min, 20);
  EXPECT_TRUE(intField(pnLightDir, pfSpotO)->flags & GR_INPUT_MIN);
  EXPECT_EQ(combo(pnLightDir, pfSpotAimTo)->current, 1);
  for (int axis = 0; axis < 3; axis++)  // a fixed target: Point To enabled
    EXPECT_EQ(ffval(pnLightDir, pfSpotX + axis)->editable, 1) << axis;
  EXPECT_EQ(button(pnLight, pfLightColor)->image->pixels[0], 0xFF8113);

  // The light now fades and follows an object. The end field may not go below the begin, so its
  // lower limit becomes 5. The vertex number of -1 stands for the object's centre, which is why
  // the vertex text says so and is read-only.
  light->lightDef.fallOffStart = 5;
  light->pointedObj = target;
  light->pointedVertex = -1;
  win3dSetParams();
  EXPECT_EQ(((radioDef *)f(pnLightFade, pfFadeUse))->checked, 1);
  EXPECT_EQ(ffval(pnLightFade, pfFadeEnd)->editable, 1);
  EXPECT_FLOAT_EQ(ffval(pnLightFade, pfFadeEnd)->min, 5);
  EXPECT_FLOAT_EQ(ffval(pnLightFade, pfFadeEnd)->value, 50);
  EXPECT_EQ(ffval(pnLightFade, pfFadeBegin)->editable, 1);
  // the fade's bounds: a begin of 0 and an end of 1 still fade
  light->lightDef.fallOffStart = 0;
  light->lightDef.fallOffEnd = 1;
  win3dSetParams();
  EXPECT_EQ(((radioDef *)f(pnLightFade, pfFadeUse))->checked, 1);
  EXPECT_FLOAT_EQ(ffval(pnLightFade, pfFadeEnd)->value, 1);
  EXPECT_EQ(combo(pnLightDir, pfSpotAimTo)->current, 0);
  EXPECT_EQ(ffval(pnLightDir, pfSpotX)->editable, 0);
  EXPECT_EQ(ffval(pnLightDir, pfSpotZ)->editable, 0);
  EXPECT_STREQ(text(pnLightPointTo, pfAimVertex)->text, "Obj. Center");
  EXPECT_EQ(combo(pnLightPointTo, pfAimAnchor)->current, 0);
  EXPECT_EQ(text(pnLightPointTo, pfAimVertex)->editable, 0);
  // the fade's bounds: a begin of 0 or more and an end above 0 fade; off,
  // both bounds show 0 disabled, whatever they showed
  const struct {
    float begin, end;
    int fade;
  } fades[] = {{-1, 50, 0}, {-0.5f, 50, 0}, {0, 50, 1}, {0.5f, 50, 1}, {0, 0, 0},
               {0, -1, 0},  {0, 0.5f, 1},   {2, 1, 1},  {-1, 0, 0}};
  for (const auto &c : fades) {
    SCOPED_TRACE(testing::Message() << c.begin << " to " << c.end);
    light->lightDef.fallOffStart = c.begin;
    light->lightDef.fallOffEnd = c.end;
    for (int slot : {pfFadeBegin, pfFadeEnd}) ffval(pnLightFade, slot)->value = 9;
    win3dSetParams();
    EXPECT_EQ(((radioDef *)f(pnLightFade, pfFadeUse))->checked, c.fade);
    EXPECT_EQ(ffval(pnLightFade, pfFadeBegin)->editable, c.fade);
    EXPECT_EQ(ffval(pnLightFade, pfFadeEnd)->editable, c.fade);
    EXPECT_FLOAT_EQ(ffval(pnLightFade, pfFadeBegin)->value, c.fade ? c.begin : 0);
    EXPECT_FLOAT_EQ(ffval(pnLightFade, pfFadeEnd)->value, c.fade ? c.end : 0);
    if (c.fade) {
      EXPECT_FLOAT_EQ(ffval(pnLightFade, pfFadeEnd)->min, c.begin);
    }
  }
}

TEST_F(ParamsTest, ACameraShowsItsPlaceAndAimsAtAVertexOfAnObjectOrAFixedPoint) {
  box("third");
  // The object is picked up while it is alone in the scene. The two added afterwards go in front
  // of it, so the list reads first, second, third, and the followed object is choice 2.
  editObj3dDef *followed = sceneObjects()[0];
  box("second");
  box("first");
  modelerCameraDef *camera = newModelerCamera();
  camera->fov = 45;
  camera->pointedObj = followed;
  camera->pointedVertex = 7;
  camera->pointOffset.local = {0, 1, 0};
  addElem(&edit3d.cameras, camera);
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindCamera;
  selected3dDef *entry = newSelected3d(nullptr);
  entry->camera = camera;
  addElem(&edit3d.selection, entry);
  edit3d.action = actionCameraSelect;
  // The anchor by vertex: the centre below 0, vertex 0 on; a followed
  // object outside the scene chooses the first entry.
  editObj3dDef stranger{};
  const struct {
    editObj3dDef *followed;
    int vertex, anchor, editable, current;
    const char *text;
  } aims[] = {{followed, 0, 1, 1, 2, "0"}, {followed, -1, 0, 0, 2, "Obj. Center"}, {&stranger, 3, 1, 1, 0, "3"}};
  for (const auto &a : aims) {
    camera->pointedObj = a.followed;
    camera->pointedVertex = a.vertex;
    win3dSetParams();
    EXPECT_EQ(combo(pnCameraAim, pfAimAnchor)->current, a.anchor) << a.vertex;
    EXPECT_EQ(text(pnCameraAim, pfAimVertex)->editable, a.editable) << a.vertex;
    EXPECT_STREQ(text(pnCameraAim, pfAimVertex)->text, a.text);
    EXPECT_EQ(combo(pnCameraAim, pfAimObject)->current, a.current) << a.vertex;
  }
  camera->pointedObj = followed;
  camera->pointedVertex = 7;
  ffval(pnCamera, pfCamFov)->editable = 1;                   // as built
  for (int twice = 0; twice < 2; twice++) win3dSetParams();  // the choice list is replaced, not leaked
  EXPECT_EQ(ffval(pnCamera, pfCamFov)->editable, 1) << "the field of view stays editable";
  EXPECT_FLOAT_EQ(ffval(pnCameraAim, pfAimDY)->value, 1);
  EXPECT_FLOAT_EQ(ffval(pnCameraAim, pfAimDY)->step, 1);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Camera", "Camera Aim"}));
  EXPECT_EQ(combo(pnCameraAim, pfAimAnchor)->current, 1);
  EXPECT_STREQ(text(pnCameraAim, pfAimVertex)->text, "7");
  EXPECT_EQ(text(pnCameraAim, pfAimVertex)->editable, 1);
  comboDef *objects = combo(pnCameraAim, pfAimObject);
  EXPECT_EQ(objects->current, 2);
  ASSERT_NE(objects->items, nullptr);
  EXPECT_STREQ(objects->items[0], "first");
  EXPECT_STREQ(objects->items[2], "third");
  // The item list ends with a null entry, so three objects take four places. Whoever walks the
  // list stops there.
  EXPECT_EQ(objects->items[3], nullptr);
  EXPECT_FLOAT_EQ(ffval(pnCamera, pfCamFov)->step, 1.0f);
  for (int axis = 0; axis < 3; axis++) EXPECT_EQ(ffval(pnCamera, pfCamToX + axis)->editable, 0) << axis;
  EXPECT_EQ(combo(pnCamera, pfCamAimTo)->current, 0);

  // A fixed target: "Aim To :" on "Fixe", Point To enabled; the name, the
  // place and the target step by the grid steps of their axes.
  edit3d.gridStepX = 0.1f;
  edit3d.gridStepY = 0.2f;
  edit3d.gridStepZ = 0.3f;
  // Without a followed object the aim panel leaves the stack and the camera's own target can be
  // edited. The earlier part of the test found the same fields disabled.
  camera->pointedObj = nullptr;
  gFree(camera->name);
  camera->name = gStrdup("eye");
  camera->cameraDef.position.local = {1, 2, 3};
  camera->target.local = {4, 5, 6};
  win3dSetParams();
  EXPECT_EQ(titles(), (std::vector<std::string>{"Camera"}));
  EXPECT_STREQ(text(pnCamera, pfCamName)->text, "eye");
  EXPECT_EQ(combo(pnCamera, pfCamAimTo)->current, 1);
  const float steps[3] = {0.1f, 0.2f, 0.3f};
  for (int axis = 0; axis < 3; axis++) {
    SCOPED_TRACE(axis);
    EXPECT_EQ(ffval(pnCamera, pfCamToX + axis)->editable, 1);
    EXPECT_FLOAT_EQ(ffval(pnCamera, pfCamX + axis)->value, 1.0f + axis);
    EXPECT_FLOAT_EQ(ffval(pnCamera, pfCamX + axis)->step, steps[axis]);
    EXPECT_FLOAT_EQ(ffval(pnCamera, pfCamToX + axis)->value, 4.0f + axis);
    EXPECT_FLOAT_EQ(ffval(pnCamera, pfCamToX + axis)->step, steps[axis]);
  }
  EXPECT_FLOAT_EQ(ffval(pnCamera, pfCamFov)->value, 45);
}

// A projector shows its kind by name (none outside the three kinds), what
// it covers, its texture (none without one) and its name, its centre stepping by the X grid
// step on every axis, and the size of its kind.
TEST_F(ParamsTest, AProjectorShowsItsKindCoverTextureAndSize) {
  edit3d.gridStepX = 0.1f;
  edit3d.gridStepY = 0.2f;
  edit3d.gridStepZ = 0.3f;
  edit3d.action = actionTextureProj;
  // The projector is handed to the edit state directly. The panels follow the tool and this
  // pointer, so the test needs no object and no selection.
  textureElemDef *wood = newTextureElem("wood", newRaster(2, 2, 0));
  textureProjectionDef *projector = newTextureProjection(wood, "front");
  projector->position.local = {1, 2, 3};
  projector->size.local = {4, 5, 6};
  projector->loops = 7;
  edit3d.projection = projector;
  // The plane takes its width and height from the first two sizes, 4 and 5, and the cylinder its
  // height from the third, 6, with the loops from their own member. The sphere has no measures to
  // show. Kinds -1 and 3 lie just outside the three known ones and leave all four fields at 9.
  const struct {
    int kind, faces;
    const char *name, *on;
    float planeW, planeH, height, loops;  // 9: left as it was
    textureElemDef *texture;
  } cases[] = {
      {-1, 0, "", "Object", 9, 9, 9, 9, wood},         {0, 0, "Plane", "Object", 4, 5, 9, 9, wood},
      {1, 2, "Cylindre", "2 faces", 9, 9, 6, 7, wood}, {2, 1, "Sphere", "1 faces", 9, 9, 9, 9, nullptr},
      {3, 0, "", "Object", 9, 9, 9, 9, wood},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    projector->projType = c.kind;
    projector->colourTexture = c.texture;
    // The list is emptied before it is filled, as the faces would otherwise add up from row to
    // row. With no faces the projector covers the whole object, and the text says so instead of
    // giving a count.
    freeList(&projector->faces);
    for (int i = 0; i < c.faces; i++) addElem(&projector->faces, intToElem(i));
    for (ffvalInputDef *field : {ffval(pnTextureProjPlane, pfProjPlaneW), ffval(pnTextureProjPlane, pfProjPlaneH),
                                 ffval(pnTextureProjCyl, pfProjCylHeight), ffval(pnTextureProjCyl, pfProjCylLoops)})
      field->value = 9;
    win3dUpdateParams();
    EXPECT_STREQ(text(pnTextureProj, pfProjType)->text, c.name);
    EXPECT_STREQ(text(pnTextureProj, pfProjOn)->text, c.on);
    EXPECT_STREQ(text(pnTextureProj, pfProjTexture)->text, c.texture ? "wood" : "");
    EXPECT_STREQ(text(pnTextureProj, pfProjName)->text, "front");
    for (int axis = 0; axis < 3; axis++) {
      EXPECT_FLOAT_EQ(ffval(pnTextureProjPos, pfPosX + axis)->value, 1.0f + axis);
      EXPECT_FLOAT_EQ(ffval(pnTextureProjPos, pfPosX + axis)->step, 0.1f);
    }
    EXPECT_FLOAT_EQ(ffval(pnTextureProjPlane, pfProjPlaneW)->value, c.planeW);
    EXPECT_FLOAT_EQ(ffval(pnTextureProjPlane, pfProjPlaneH)->value, c.planeH);
    EXPECT_FLOAT_EQ(ffval(pnTextureProjCyl, pfProjCylHeight)->value, c.height);
    EXPECT_FLOAT_EQ(ffval(pnTextureProjCyl, pfProjCylLoops)->value, c.loops);
  }
  // The pointer is cleared before the projector is freed, so the clean-up after the test cannot
  // reach it. The texture goes last because the projector refers to it.
  edit3d.projection = nullptr;
  freeTextureProjection(projector);
  freeTextureElem(wood);
}

// The morph tools show the morphed object's name and the current target's
// name, editable, and vertex count; without a target both are empty and
// the name is read-only.
TEST_F(ParamsTest, TheMorphToolsShowTheObjectAndItsCurrentTarget) {
  editObj3dDef *body = box("body");
  morph3dTargetDef *smile = newMorph3dTarget(nullptr, "smile");
  smile->nbVertices = 3;
  morph3dTargetDef *nameless = newMorph3dTarget(nullptr, nullptr);
  // The name is taken away from a target that otherwise exists. The field must then be empty yet
  // editable, unlike the row without a target, where it is empty and read-only.
  gFree(nameless->name);
  nameless->name = nullptr;
  const struct {
    editObj3dDef *obj;
    morph3dTargetDef *target;
    const char *objName, *name, *count;
    unsigned char editable;
  } cases[] = {{body, smile, "body", "smile", "3", 1},
               {body, nameless, "body", "", "0", 1},
               {body, nullptr, "body", "", "", 0},
               {nullptr, nullptr, "", "", "", 0}};
  for (int action : {actionMorph, actionMorphFaceSelect, actionMorphEdit}) {
    edit3d.action = action;
    for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message() << "tool " << action << ", target " << (c.target ? c.name : "none"));
      edit3d.morphObj = c.obj;
      edit3d.morphTarget = c.target;
      // The three texts get old content and the flag is set to the opposite of what is expected. A
      // refresh that skipped a field would therefore fail, even where the expected text is empty.
      for (int slot : {pfMorphObjName, pfMorphName, pfMorphNumVertices}) snprintf(text(pnMorph, slot)->text, 8, "old");
      text(pnMorph, pfMorphName)->editable = !c.editable;
      win3dUpdateParams();
      EXPECT_STREQ(text(pnMorph, pfMorphObjName)->text, c.objName);
      EXPECT_STREQ(text(pnMorph, pfMorphName)->text, c.name);
      EXPECT_STREQ(text(pnMorph, pfMorphNumVertices)->text, c.count);
      EXPECT_EQ(text(pnMorph, pfMorphName)->editable, c.editable);
    }
  }
  edit3d.morphObj = nullptr;
  edit3d.morphTarget = nullptr;
  freeMorph3dTarget(smile);
  freeMorph3dTarget(nameless);
}

// A point of the 3D curve or of a 2D shape shows its place, stepping by
// the grid steps, and its continuity; an index outside the curve shows
// nothing of a point.
TEST_F(ParamsTest, APointOfACurveShowsItsPlaceAndContinuity) {
  edit3d.gridStepX = 0.1f;
  edit3d.gridStepY = 0.2f;
  edit3d.gridStepZ = 0.3f;
  curve3dDef *curve = newCurve3d(3);
  // Point i gets the coordinates 1 + i, 2 + i and 3 + i and the continuity i, so both the place
  // and the choice tell which point was read. For index 2 the panel has to show 3, 4, 5 and choice
  // 2.
  for (int i = 0; i < 3; i++) curve->points[i] = curve3dPtDef{1.0f + i, 2.0f + i, 3.0f + i, 1, 1, (unsigned char)i, 0};
  curve2dDef *outline = newCurve2d(3);
  for (int i = 0; i < 3; i++) outline->points[i] = curve2dPtDef{1.0f + i, 2.0f + i, 1, 1, (unsigned char)i, 0};
  edit3d.curve3d = curve;
  edit3dEmptySelection(&edit3d);
  selected3dDef *entry = newSelected3d(nullptr);
  // The 2D outline comes from the selection entry, while the 3D curve comes from the edit state.
  // Both are set at once, and the selection kind decides which one the entry's index counts in.
  entry->curve = outline;
  addElem(&edit3d.selection, entry);
  const struct {
    edit3dSelectKind selectKind;
    paramsPanelId panel;
    int axes;
  } kinds[] = {{selKindCurve3dPoint, pnCurve3dPt, 3}, {selKindShapePoint, pnCurve2dPt, 2}};
  const struct {
    int index;
    bool shown;
  } cases[] = {{0, true}, {2, true}, {3, false}, {-1, false}};
  for (const auto &k : kinds) {
    edit3d.selectKind = k.selectKind;
    for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << k.selectKind << ", point " << c.index);
      entry->index = c.index;
      // An index outside the curve must leave these marks alone: the fields keep the 9 and are not
      // emptied. Index 3 is just past the three points and -1 just before them. The number of
      // points is shown in either case.
      for (int axis = 0; axis < k.axes; axis++) ffval(k.panel, pfPtX + axis)->value = 9;
      combo(k.panel, pfPtContinuity)->current = 9;
      win3dUpdateParams();
      if (k.selectKind == selKindCurve3dPoint) {
        EXPECT_STREQ(text(pnCurve3d, pfCountText)->text, "3");
      }
      const float steps[3] = {0.1f, 0.2f, 0.3f};
      for (int axis = 0; axis < k.axes; axis++) {
        EXPECT_FLOAT_EQ(ffval(k.panel, pfPtX + axis)->value, c.shown ? 1.0f + axis + c.index : 9) << axis;
        if (c.shown) {
          EXPECT_FLOAT_EQ(ffval(k.panel, pfPtX + axis)->step, steps[axis]) << axis;
        }
      }
      EXPECT_EQ(combo(k.panel, pfPtContinuity)->current, c.shown ? c.index : 9);
    }
  }
  // The entry and the edit state still point at the two curves, so both are let go before the
  // curves are freed.
  edit3dEmptySelection(&edit3d);
  edit3d.curve3d = nullptr;
  freeCurve3d(curve);
  freeCurve2d(outline);
}

// A shape of one curve shows its counts, the middle and half size of the
// selected shapes (from the extent hook), and the measures of its kind: a
// regular polygon its stored side count, a rectangle its width and height,
// a circle its radius, stepping by X; each kind leaves the others' fields
// alone.
TEST_F(ParamsTest, AShapeShowsItsCountsExtentAndTheMeasuresOfItsKind) {
  edit3d.gridStepX = 0.25f;
  edit3d.gridStepY = 0.5f;
  // The hook fills in fixed numbers in place of measuring the shape, four different ones, so that
  // each field can be traced to the argument it came from: the middle steps by the grid, the half
  // sizes are plain text.
  paramsHooks.shapeExtention = [](float *cx, float *cy, float *hx, float *hy) {
    *cx = 1.5f;
    *cy = 2.5f;
    *hx = 3;
    *hy = 4;
  };
  edit3d.shapeSet = newShape2dSet();
  shape2dDef *shape = newShape2d();
  curve2dDef *pentagon = newCurve2dPoly(4, 5);
  pentagon->kind = CURVE2D_POLY;  // as the polygon tool stores it
  // For a regular polygon the first parameter is the side count, stored as a float and shown in an
  // integer field. The second goes to the float field beside it.
  pentagon->param1 = 5.0f;
  pentagon->param2 = 4;
  shape2dAppend(shape, pentagon);
  shape2dSetAdd(edit3d.shapeSet, shape);
  edit3d.selectKind = selKindShape;
  edit3d.action = actionShapeSelect;
  win3dSetParams();  // no shape selected: no counts
  EXPECT_STREQ(text(pnShape, pfCountText2)->text, "no sel. shape");
  EXPECT_STREQ(text(pnShape, pfCountText3)->text, "no sel. shape");
  selected3dDef *entry = newSelected3d(nullptr);
  entry->shape = shape;
  addElem(&edit3d.selection, entry);
  win3dSetParams();
  EXPECT_EQ(titles(), (std::vector<std::string>{"Shape", "Sel. Shapes", "Polygon"}));
  EXPECT_STREQ(text(pnShape, pfCountText)->text, "1");
  EXPECT_STREQ(text(pnShape, pfCountText2)->text, "1");
  EXPECT_STREQ(text(pnShape, pfCountText3)->text, "5");
  EXPECT_FLOAT_EQ(ffval(pnShapeSel, pfShapeSelX)->value, 1.5f);
  EXPECT_FLOAT_EQ(ffval(pnShapeSel, pfShapeSelX)->step, 0.25f);
  EXPECT_FLOAT_EQ(ffval(pnShapeSel, pfShapeSelY)->value, 2.5f);
  EXPECT_FLOAT_EQ(ffval(pnShapeSel, pfShapeSelY)->step, 0.5f);
  EXPECT_STREQ(text(pnShapeSel, pfShapeSelMaxX)->text, "3");
  EXPECT_STREQ(text(pnShapeSel, pfShapeSelMaxY)->text, "4");
  EXPECT_EQ(intField(pnPolyShape, pfShapeA)->value, 5);
  EXPECT_FLOAT_EQ(ffval(pnPolyShape, pfShapeB)->value, 4);

  // The fields that belong to the other two kinds. For each kind the whole list is marked with 9
  // and checked again, so a value written to the wrong panel is caught.
  const std::vector<std::pair<paramsPanelId, int>> kindFields = {
      {pnRectangleShape, pfShapeA}, {pnRectangleShape, pfShapeB}, {pnCircleShape, pfShapeA}};
  const struct {
    int kind;
    paramsPanelId panel;
    std::vector<float> shown;
  } kinds[] = {{CURVE2D_RECTANGLE, pnRectangleShape, {6, 3}}, {CURVE2D_CIRCLE, pnCircleShape, {6}}};
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.kind);
    // The same curve is relabelled instead of being replaced. Its points remain those of the
    // pentagon, which shows that the measures come from the kind and the two parameters and not
    // from the outline.
    pentagon->kind = k.kind;
    pentagon->param1 = 6;
    pentagon->param2 = 3;
    intField(pnPolyShape, pfShapeA)->value = 9;
    for (const auto &[panel, slot] : kindFields) ffval(panel, slot)->value = 9;
    win3dSetParams();
    for (const auto &[panel, slot] : kindFields) {
      // The slot serves as the index into the expected values, which works because these panels
      // start at slot 0: the rectangle shows 6 and 3 and the circle just the 6.
      const float shown = panel == k.panel ? k.shown[(size_t)slot] : 9;
      EXPECT_FLOAT_EQ(ffval(panel, slot)->value, shown) << panel << " " << slot;
      if (panel == k.panel) {
        EXPECT_FLOAT_EQ(ffval(panel, slot)->step, 0.25f) << slot;
      }
    }
    EXPECT_EQ(intField(pnPolyShape, pfShapeA)->value, 9);
  }
}

}  // namespace

// The joint panels' limits are number fields: they show the selected
// bone's limits, not the zeros they were built with, so that editing one
// of them writes the others back unchanged.
TEST_F(ParamsTest, TheJointPanelsShowTheSelectedBonesLimits) {
  editObj3dDef *b = box("arm");
  bone3dDef *bone = newBone3d(&b->mesh);
  b->bones = bone;
  edit3d.animObj = b;
  // All eight limits are set at once and no two within a panel are equal, so each field can be
  // traced to its own limit. The fields follow in pairs, the lower limit before the upper one,
  // axis by axis.
  bone->minXRot = -180, bone->maxXRot = 180, bone->minYRot = -90, bone->maxYRot = 45;
  bone->minZRot = -10, bone->maxZRot = 20, bone->minTrans = -2, bone->maxTrans = 3;
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindBone;
  selected3dDef *entry = newSelected3d(b);
  entry->bone = bone;
  addElem(&edit3d.selection, entry);
  edit3d.action = actionBoneSelect;
  const struct {
    int joint;
    paramsPanelId panel;
    std::vector<float> limits;
  } cases[] = {
      {JOINT_ROTATION, pnAnimRotation, {-180, 180, -90, 45, -10, 20}},
      {JOINT_TRANSLATION, pnAnimTranslation, {-2, 3}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.joint);
    // The same bone is switched from one joint to the other. The rebuild then stacks the other
    // panel, and each one reads just its own limits from the bone.
    bone->joint = c.joint;
    win3dSetParams();
    for (size_t i = 0; i < c.limits.size(); i++) {
      EXPECT_FLOAT_EQ(ffval(c.panel, pfJointMin + (int)i)->value, c.limits[i]) << i;
      EXPECT_EQ(ffval(c.panel, pfJointMin + (int)i)->reformat, 1) << i;
    }
  }
  // The bone tools show where the one bone selected starts and ends: its
  // length along its direction.
  bone->center.local = {1, 2, 3};
  bone->zAxis.local = {0, 0.6f, 0.8f};
  bone->length = 5;
  for (int action : {actionBoneSelect, actionBoneMove}) {
    SCOPED_TRACE(action);
    edit3d.action = action;
    for (int i = 0; i < 6; i++) ffval(pnAnimBone, pfBoneStartX + i)->value = 9;
    win3dUpdateParams();
    // The end is the start plus the direction times the length: 5 times (0, 0.6, 0.8) is (0, 3,
    // 4), and added to (1, 2, 3) that gives (1, 5, 7).
    const float shown[6] = {1, 2, 3, 1, 5, 7};
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(ffval(pnAnimBone, pfBoneStartX + i)->value, shown[i]) << i;
  }
  // The selection entry and the edit state both refer to the object and its bone, so they are
  // cleared before the scene is taken down.
  edit3dEmptySelection(&edit3d);
  edit3d.animObj = nullptr;
}
