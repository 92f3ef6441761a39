// The blob editor driven through the view's events in view 1: the ".3db"
// files against bytes built by hand (hostile files refused with the blob,
// the selection and the undo ring unchanged, a failed save keeping the old
// file), the popup, the selection tool with its path-point drags and the
// continuity rules of the handles, the move, scale, rotate and duplicate
// tools, the add tools, an undo ending a gesture, a blob changed under a
// drag, and the pixels the sketch and the preview draw.

#include <dirent.h>
#include <unistd.h>

#include "3dedblob.h"
#include "3dedpick.h"
#include "blobpoly.h"
#include "blobtest.h"
#include "toolfixtures.h"
#include "tooltest.h"
#include "viewpixels.h"
#include "write_limit.h"

using namespace blobtest;

namespace {
// The file descriptors the test program holds open.
int openDescriptors() {
  int count = 0;
  if (DIR *dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) count++;
    closedir(dir);
  }
  return count;
}

std::vector<std::string> &warnings() {
  static std::vector<std::string> texts;
  return texts;
}

}  // namespace

class BlobTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    ed3ddrawBlobRegister();
    recordStatusTexts(draw_);
    warnings().clear();
    edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *, const char *) {
      warnings().push_back(std::string(title) + ": " + text);
      return 0;
    };
    edit3d.selectKind = selKindBlob;
    edit3d.action = actionBlobSelect;
    edit3d.blobStep = 2;
    edit3d.splineRes = 12;
  }
  void TearDown() override {
    ed3ddrawBlobResetDrag();
    ToolTest::TearDown();
  }

  // The edited blob replaced by blob.
  static void edit(blobDef *blob) {
    freeBlob(edit3d.blob);
    edit3d.blob = blob;
  }
  static void select(const std::vector<int> &indexes) {
    edit3dEmptySelection(&edit3d);
    for (int i : indexes) addElem(&edit3d.selection, ed3dPickIndexEntry(nullptr, i));
  }
  // The component indexes of the selection, front first.
  static std::vector<int> selection() {
    std::vector<int> out;
    for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->index);
    return out;
  }
  static vector3d centre(int i) { return centreOf(edit3d.blob->components[i]); }
  static float radius(int i) { return ((blobSphereDef *)edit3d.blob->components[i])->radius; }
  std::string lastStatus() { return statusTexts().empty() ? "" : statusTexts().back(); }
  std::string saved() {
    std::string path = dir_.file("saved.3db");
    EXPECT_EQ(ed3dblobSaveFile(path.c_str()), 1);
    return testsupport::readFile(path);
  }
};

#define EXPECT_AT(v, X, Y, Z) \
  do {                        \
    vector3d v_ = (v);        \
    EXPECT_FLOAT_EQ(v_.x, X); \
    EXPECT_FLOAT_EQ(v_.y, Y); \
    EXPECT_FLOAT_EQ(v_.z, Z); \
  } while (0)

// --- files ---

TEST_F(BlobTest, ASavedBlobIsTheHandBuiltBytesAndLoadsBackEqualWithOneUndoStep) {
  edit(threeComponents());
  std::string path = dir_.file("three.3db");
  ASSERT_EQ(ed3dblobSaveFile(path.c_str()), 1);
  EXPECT_EQ(testsupport::readFile(path), threeComponentsBytes());

  edit(newBlob(0.5f));
  blobAddComponent(edit3d.blob, sphere(9, 9, 9, 1));
  select({0});
  ed3dBlobDrag.selectedPoint = 2;
  // the preview shown, of the one small sphere
  edit3d.blobPreview = 1;
  edit3d.blobPreviewObj = blobQuickPolygonize(edit3d.blob, edit3d.blobStep);
  int steps = edit3d.undoCount;
  ASSERT_EQ(ed3dblobLoadFile(path.c_str()), 1);
  blobDef *expected = threeComponents();
  expectSameBlob(edit3d.blob, expected);
  obj3dDef *fresh = blobQuickPolygonize(expected, edit3d.blobStep);
  ASSERT_NE(edit3d.blobPreviewObj, nullptr);
  EXPECT_EQ(edit3d.blobPreviewObj->nbFaces, fresh->nbFaces) << "the preview shows the loaded blob";
  freeObj3d(fresh);
  freeObj3d(edit3d.blobPreviewObj);
  edit3d.blobPreviewObj = nullptr;
  edit3d.blobPreview = 0;
  EXPECT_TRUE(selection().empty());
  EXPECT_EQ(ed3dblobGetSelectedPoint(), -1);
  EXPECT_EQ(edit3d.undoCount, steps + 1);
  EXPECT_STREQ(edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS].label, "Load");
  EXPECT_EQ(saved(), threeComponentsBytes()) << "saved again byte for byte";
  edit3dUndo(1);
  ASSERT_EQ(edit3d.blob->nbComponents, 1);
  EXPECT_EQ(edit3d.blob->threshold, 0.5f);
  EXPECT_TRUE(warnings().empty());
  freeBlob(expected);
}

TEST_F(BlobTest, HostileFilesAreRefusedWithTheBlobSelectionAndUndoRingUnchanged) {
  const std::string good = threeComponentsBytes();
  std::string wrongTag = good, bigCount = good, smallCount = good, longer = good, shorter = good, trailing = good;
  wrongTag.replace(0, 8, "scene3de");
  std::string lastTagByte = good;
  lastTagByte[7] = '!';
  putBigUint32((unsigned char *)&bigCount[16], 1000000);
  putBigUint32((unsigned char *)&smallCount[16], 2);
  putBigUint32((unsigned char *)&longer[8], 0x7fffff00);
  putBigUint32((unsigned char *)&shorter[8], 40);
  trailing += "junk";
  std::string badChild = good;
  putBigUint32((unsigned char *)&badChild[20 + 8], 0x7ffffff0);  // the first sphere's length
  const std::string notBlob = "Error: Not a Trelliant blob File !", damaged = "Error: Damaged blob File !";
  const struct {
    const char *name;
    std::string bytes;
    std::string warning;
  } cases[] = {
      {"empty", "", notBlob},
      {"shorter than a header", good.substr(0, 11), notBlob},
      {"another chunk", wrongTag, notBlob},
      {"a tag wrong in its last byte", lastTagByte, notBlob},
      {"truncated payload", good.substr(0, good.size() - 5), damaged},
      {"header only", good.substr(0, 12), damaged},
      {"count beyond the components", bigCount, damaged},
      {"count short of the components", smallCount, damaged},
      {"length beyond the file", longer, damaged},
      {"length short of the file", shorter, damaged},
      {"bytes after the chunk", trailing, damaged},
      {"child longer than its parent", badChild, damaged},
  };
  edit(newBlob(0.5f));
  blobAddComponent(edit3d.blob, sphere(1, 2, 3, 4));
  select({0});
  const std::string before = saved();
  const int descriptors = openDescriptors();
  for (const auto &c : cases) {
    warnings().clear();
    std::string path = dir_.file("hostile.3db");
    ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
    int steps = edit3d.undoCount;
    EXPECT_EQ(ed3dblobLoadFile(path.c_str()), 0) << c.name;
    EXPECT_EQ(warnings(), std::vector<std::string>{c.warning}) << c.name;
    EXPECT_EQ(saved(), before) << c.name;
    EXPECT_EQ(selection(), std::vector<int>{0}) << c.name;
    EXPECT_EQ(edit3d.undoCount, steps) << c.name;
  }
  EXPECT_EQ(openDescriptors(), descriptors) << "every refused file closed";
  // the smallest blob file, a threshold and no components, is taken
  std::string empty = good.substr(0, 20);
  putBigUint32((unsigned char *)&empty[8], 8);
  putBigUint32((unsigned char *)&empty[16], 0);
  ASSERT_TRUE(testsupport::writeFile(dir_.file("empty.3db"), empty));
  warnings().clear();
  EXPECT_EQ(ed3dblobLoadFile(dir_.file("empty.3db").c_str()), 1);
  EXPECT_EQ(edit3d.blob->nbComponents, 0);
  EXPECT_EQ(saved(), empty);
  EXPECT_EQ(ed3dblobLoadFile(dir_.file("missing.3db").c_str()), 0);
  EXPECT_EQ(ed3dblobLoadFile(dir_.path().c_str()), 0) << "a folder";
  EXPECT_EQ(warnings(),
            (std::vector<std::string>{"Error: Unable to open the file !", "Error: Unable to open the file !"}));
}

TEST_F(BlobTest, AFailedSaveWarnsAndLeavesTheOldFileWhole) {
  edit(threeComponents());
  std::string path = dir_.file("kept.3db");
  ASSERT_TRUE(testsupport::writeFile(path, "the old file"));
  {
    WriteLimit limit(64);
    EXPECT_EQ(ed3dblobSaveFile(path.c_str()), 0);
  }
  EXPECT_EQ(ed3dblobSaveFile(dir_.file("no/such/folder.3db").c_str()), 0);
  EXPECT_EQ(warnings(),
            (std::vector<std::string>{"Error: Unable to write the file !", "Error: Unable to open the file !"}));
  EXPECT_EQ(testsupport::readFile(path), "the old file");
  // outside blob editing there is nothing to save: no file and no warning
  edit(nullptr);
  EXPECT_EQ(ed3dblobSaveFile(dir_.file("none.3db").c_str()), 0);
  EXPECT_NE(access(dir_.file("none.3db").c_str(), F_OK), 0);
  EXPECT_EQ(warnings().size(), 2u);
}

// --- popup and preview ---

using BlobPopup = PopupTest<BlobTest>;

TEST_F(BlobPopup, GreysTheSelectionItemsWithoutSelectionAndMarksTheViewMode) {
  edit(threeComponents());
  popupMenuDef *popup = ed3ddrawObjSetBlobPopup(&view_, 10, 10);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(texts(popup),
            (std::vector<std::string>{"View", "-", "Select element tool", "Move Selected Element tool (grey)",
                                      "Scale Selected Element tool (grey)", "Rotate Selected Element tool (grey)",
                                      "Delete Selected Element tool (grey)", "Duplicate Selected Element tool (grey)",
                                      "-", "Add Sphere component tool", "Add Ellipse component tool",
                                      "Add Face component tool", "Add Spline component tool", "-", "View squetch",
                                      "View object", "-", "Load ...", "Save ..."}));
  EXPECT_EQ(popup->items[14].kind, MENU_ITEM_MARKED);
  // the preview chosen: built, logged, marked, and the toolbox told of
  // the selection tool
  calls().clear();
  choose(popup, 15);
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "changeAction"), 1);
  EXPECT_EQ(edit3d.blobPreview, 1);
  ASSERT_NE(edit3d.blobPreviewObj, nullptr);
  EXPECT_GT(edit3d.blobPreviewObj->nbFaces, 0);
  EXPECT_EQ(logLines(), std::vector<std::string>{"blob: 3d view, step = 2"});
  select({1});
  popup = ed3ddrawObjSetBlobPopup(&view_, 10, 10);
  EXPECT_EQ(texts(popup)[3], "Move Selected Element tool");
  EXPECT_EQ(popup->items[15].kind, MENU_ITEM_MARKED);
  EXPECT_EQ(choose(popup, 15), 1) << "the marked mode does nothing";
  EXPECT_EQ(edit3d.blobPreview, 1);
  choose(popup, 7);
  EXPECT_EQ(edit3d.action, actionBlobDup);
  popup = ed3ddrawObjSetBlobPopup(&view_, 10, 10);
  calls().clear();
  choose(popup, 14);
  EXPECT_EQ(edit3d.blobPreview, 0);
  EXPECT_EQ(edit3d.blobPreviewObj, nullptr);
  EXPECT_EQ(edit3d.action, actionBlobSelect);
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "changeAction"), 1);
}

// --- the selection tool ---

TEST_F(BlobTest, KeyASelectsEveryComponentInIndexOrder) {
  edit(threeComponents());
  calls().clear();
  key('a');
  EXPECT_EQ(selection(), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(logLines(), std::vector<std::string>{"blob: select all"});
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  select({1});
  key('b');
  EXPECT_EQ(selection(), std::vector<int>{1}) << "another key does nothing";
  key('A');
  EXPECT_EQ(selection(), (std::vector<int>{2, 1, 0}));
}

TEST_F(BlobTest, ClicksOnCentresSelectAddAndRemoveWithShift) {
  // centres: sphere 0 at pixel (200, 200), sphere 1 at (240, 200); a
  // selected centre is grabbed, and a click without motion lets it go
  const struct {
    std::vector<int> before;
    int shift, x;
    std::vector<int> after;
    std::vector<std::string> log;
  } cases[] = {
      {{0}, 0, 240, {1}, {"blob: unique select compo nu 1"}},
      {{0}, 1, 240, {1, 0}, {"blob: select compo nu 1"}},
      {{}, 1, 200, {0}, {"blob: select compo nu 0"}},
      {{1, 0}, 1, 240, {0}, {}},
      {{1, 0}, 0, 240, {0}, {}},
      {{0}, 0, 200, {}, {}},
  };
  edit(threeComponents());
  for (const auto &c : cases) {
    select(c.before);
    test_kit::SetModifiers(c.shift ? B_LEFT_SHIFT_KEY : 0);
    skipped_ = (int)readLog().size();
    int steps = edit3d.undoCount;
    click(c.x, 200);
    EXPECT_EQ(selection(), c.after) << c.x << " shift " << c.shift;
    EXPECT_EQ(logLines(), c.log);
    EXPECT_EQ(edit3d.undoCount, steps);
  }
}

TEST_F(BlobTest, AClickOnASelectedCentreDeselectsWithoutUndoAndADragMovesWithOne) {
  edit(threeComponents());
  select({1});
  int steps = edit3d.undoCount;
  static int cursor;
  edit3dHooks.setCursor = [](int c) { cursor = c; };
  press(240, 200);
  cursor = -1;
  calls().clear();
  release(240, 200);
  EXPECT_TRUE(selection().empty());
  EXPECT_EQ(edit3d.undoCount, steps);
  EXPECT_EQ(cursor, CURSOR_DEFAULT);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  select({1});
  press(240, 200);
  dragTo(250, 180);
  release(250, 180);
  EXPECT_AT(centre(1), 50, 20, 0);
  EXPECT_EQ(lastStatus(), "object :\nx=50\ny=20\nz=0");
  EXPECT_EQ(edit3d.undoCount, steps + 1);
  EXPECT_EQ(selection(), std::vector<int>{1});
  dragTo(260, 170);  // the release ended the drag
  EXPECT_AT(centre(1), 50, 20, 0);
  // a drag that keeps to the press's column is a move all the same
  press(250, 180);
  dragTo(250, 160);
  release(250, 160);
  EXPECT_AT(centre(1), 50, 40, 0);
  EXPECT_EQ(edit3d.undoCount, steps + 2);
  EXPECT_EQ(selection(), std::vector<int>{1});
  edit3dUndo(1);
  edit3dUndo(1);
  EXPECT_AT(centre(1), 40, 0, 0);
  // a click on nothing refreshes nothing
  calls().clear();
  click(350, 350);
  EXPECT_TRUE(calls().empty());
}

// The spline's path: A0 (-100, -40), h1, h2 (-30, -30), A3 (-20, -40), h4
// (-10, -50), h5, A6 (20, -40); A3's continuity by case.
static blobComponentDef *testSpline(int continuity) {
  return spline(continuity,
                {{-100, -40, 0}, {-90, -30, 0}, {-30, -30, 0}, {-20, -40, 0}, {0, -60, 0}, {10, -50, 0}, {20, -40, 0}});
}

TEST_F(BlobTest, APathPointPickedFromASelectedSplineDragsWithItsHandles) {
  blobDef *blob = newBlob(1.0f);
  blobAddComponent(blob, testSpline(CURVE_SMOOTH));
  edit(blob);
  select({0});
  vector3d c;
  ed3dblobComponentCentre(edit3d.blob->components[0], &c);
  ASSERT_GT(fabsf(c.x + 20) + fabsf(c.y + 40), 8.0f) << "the centre box lies away from A3";
  // a press on a handle, or a pixel past A3's box, picks no path point
  for (auto [x, y] : {std::pair<int, int>{110, 230}, {181 + boxWidth, 240}}) {
    click(x, y);
    EXPECT_EQ(ed3dblobGetSelectedPoint(), -1) << x << "," << y;
  }
  calls().clear();
  click(180 + boxWidth, 240);  // A3, on its box's edge
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  EXPECT_EQ(ed3dblobGetSelectedPoint(), 3);
  EXPECT_EQ(ed3dblobGetSelectedOwner(), 0);
  int steps = edit3d.undoCount;
  press(180, 240);
  dragTo(185, 230);
  release(185, 230);
  const curve3dPtDef *p = ((blobSplineDef *)edit3d.blob->components[0])->path->points;
  EXPECT_FLOAT_EQ(p[3].x, -15);
  EXPECT_FLOAT_EQ(p[3].y, -30);
  EXPECT_FLOAT_EQ(p[2].x, -25);
  EXPECT_FLOAT_EQ(p[2].y, -20);
  EXPECT_FLOAT_EQ(p[4].x, 5);
  EXPECT_FLOAT_EQ(p[4].y, -50);
  EXPECT_FLOAT_EQ(p[0].x, -100) << "the other on-curve points stay";
  EXPECT_EQ(edit3d.undoCount, steps + 1);
  EXPECT_STREQ(edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS].label, "Move curve point");
  // the drag is over: its undo puts the point back and keeps it picked
  edit3dUndo(1);
  EXPECT_FLOAT_EQ(((blobSplineDef *)edit3d.blob->components[0])->path->points[3].x, -20);
  EXPECT_EQ(ed3dblobGetSelectedPoint(), 3);
  // a click on another component's centre lets the path point go and
  // shows that centre
  vector3d at = {60, 0, 0};
  blobAddComponent(edit3d.blob, newBlobSphere(&at, 5, 2));
  calls().clear();
  click(260, 200);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  EXPECT_EQ(selection(), std::vector<int>{1});
  EXPECT_EQ(ed3dblobGetSelectedPoint(), -1);
  EXPECT_EQ(ed3dblobGetSelectedOwner(), -1);
  EXPECT_EQ(lastStatus(), "x=60\ny=0\nz=0");
  // with a sphere selected, a press on nothing looks for no path
  click(110, 230);
  EXPECT_EQ(selection(), std::vector<int>{1});
  // an anchor without handles beside it moves alone
  edit(newBlob(1.0f));
  blobAddComponent(edit3d.blob, spline(CURVE_CORNER, {{-60, 0, 0}, {60, 0, 0}}));
  curve3dDef *two = ((blobSplineDef *)edit3d.blob->components[0])->path;
  two->points[1].onCurve = 1;
  curve3dUpdate(two);
  select({0});
  click(260, 200);
  ASSERT_EQ(ed3dblobGetSelectedPoint(), 1);
  press(260, 200);
  dragTo(265, 190);
  release(265, 190);
  EXPECT_FLOAT_EQ(two->points[1].x, 65);
  EXPECT_FLOAT_EQ(two->points[1].y, 10);
  EXPECT_FLOAT_EQ(two->points[0].x, -60);
  EXPECT_FLOAT_EQ(two->points[0].y, 0);
}

TEST_F(BlobTest, DraggingAHandleTurnsTheOppositeOneAsTheAnchorsContinuityAsks) {
  // A3 at (-20, -40) between h2 (-30, -30) and h4 (0, -60): h4 dragged to
  // (-10, -70), or h2 dragged to (-35, -20)
  const float arm2 = sqrtf(200), arm4 = sqrtf(800);           // |h2 - A3|, |h4 - A3|
  const float ux = -10 / sqrtf(1000), uy = 30 / sqrtf(1000);  // unit(A3 - h4')
  const struct {
    int continuity;
    int fromX, fromY, toX, toY;
    int dragged, opposite;
    float x, y;        // the opposite handle after the drag
    float pz, dz, oz;  // the path's depth, the dragged handle's, the opposite's after
  } cases[] = {
      {CURVE_CORNER, 200, 260, 190, 270, 4, 2, -30, -30, 0, 0, 0},
      {CURVE_CONTINUOUS, 200, 260, 190, 270, 4, 2, -20 + arm2 * ux, -40 + arm2 * uy, 0, 0, 0},
      {CURVE_SMOOTH, 200, 260, 190, 270, 4, 2, -30, -10, 0, 0, 0},
      {CURVE_CORNER, 170, 230, 165, 220, 2, 4, 0, -60, 0, 5, 0},
      {CURVE_CONTINUOUS, 170, 230, 165, 220, 2, 4, -20 + arm4 * 0.6f, -40 - arm4 * 0.8f, 0, 0, 0},
      {CURVE_SMOOTH, 170, 230, 165, 220, 2, 4, -5, -60, 5, 8, 2},
      // h1 beside the smooth A0 of the open path has no opposite: A6 stays
      {CURVE_SMOOTH, 110, 230, 115, 225, 1, 6, 20, -40, 0, 0, 0},
  };
  for (const auto &c : cases) {
    blobDef *blob = newBlob(1.0f);
    blobAddComponent(blob, testSpline(c.continuity));
    curve3dDef *path = ((blobSplineDef *)blob->components[0])->path;
    path->points[0].continuity = (unsigned char)c.continuity;
    for (int k = 0; k < path->nbPoints; k++) path->points[k].z = c.pz;
    path->points[c.dragged].z = c.dz;
    edit(blob);
    select({0});
    const int anchor = c.dragged == 1 ? 0 : 3;
    click(anchor ? 180 : 100, 240);  // A0 or A3 becomes the selected path point
    ASSERT_EQ(ed3dblobGetSelectedPoint(), anchor);
    press(c.fromX, c.fromY);
    dragTo(c.toX, c.toY);
    release(c.toX, c.toY);
    const curve3dPtDef *p = ((blobSplineDef *)edit3d.blob->components[0])->path->points;
    EXPECT_FLOAT_EQ(p[c.dragged].x, c.toX - 200) << c.continuity << " " << c.dragged;
    EXPECT_FLOAT_EQ(p[c.dragged].y, 200 - c.toY) << c.continuity << " " << c.dragged;
    EXPECT_NEAR(p[c.opposite].x, c.x, 1e-4) << c.continuity << " " << c.dragged;
    EXPECT_NEAR(p[c.opposite].y, c.y, 1e-4) << c.continuity << " " << c.dragged;
    EXPECT_FLOAT_EQ(p[c.opposite].z, c.oz) << c.continuity << " " << c.dragged;
    EXPECT_FLOAT_EQ(p[anchor].x, anchor ? -20 : -100) << "the anchor stays";
  }
  // a closed path of nine points, h8 between A6's h7 and A0: the handles
  // beside its first anchor and after its last one have opposites too
  const struct {
    int anchorX, fromX, fromY, dragged, opposite;
    float x, y;
  } closed[] = {{100, 110, 230, 1, 8, -115, -55}, {220, 230, 230, 7, 5, 5, -55}};
  for (const auto &c : closed) {
    blobDef *blob = newBlob(1.0f);
    blobAddComponent(blob, spline(CURVE_SMOOTH, {{-100, -40, 0},
                                                 {-90, -30, 0},
                                                 {-30, -30, 0},
                                                 {-20, -40, 0},
                                                 {0, -60, 0},
                                                 {10, -50, 0},
                                                 {20, -40, 0},
                                                 {30, -30, 0},
                                                 {-110, -50, 0}}));
    curve3dDef *path = ((blobSplineDef *)blob->components[0])->path;
    path->closed = 1;
    for (int k = 0; k < 9; k += 3) path->points[k].continuity = CURVE_SMOOTH;
    curve3dUpdate(path);
    edit(blob);
    select({0});
    click(c.anchorX, 240);
    ASSERT_EQ(ed3dblobGetSelectedPoint(), c.dragged == 1 ? 0 : 6);
    press(c.fromX, c.fromY);
    dragTo(c.fromX + 5, c.fromY - 5);
    release(c.fromX + 5, c.fromY - 5);
    EXPECT_FLOAT_EQ(path->points[c.opposite].x, c.x) << c.dragged;
    EXPECT_FLOAT_EQ(path->points[c.opposite].y, c.y) << c.dragged;
  }
}

// --- move, scale, rotate, duplicate ---

TEST_F(BlobTest, MoveDragsTheSelectionByItsSnappedCentreAndOneUndoBringsItBack) {
  edit(threeComponents());
  select({0, 1});
  edit3d.action = actionBlobMove;
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 5;
  int steps = edit3d.undoCount;
  // the handle at the two spheres' centre (20, 0, 0), pixel (220, 200):
  // a pixel beyond its box on either axis starts nothing
  for (auto [x, y] : {std::pair<int, int>{221 + boxWidth, 200}, {220, 199 - boxWidth}}) {
    press(x, y);
    dragTo(x + 12, y - 12);
    release(x + 12, y - 12);
  }
  EXPECT_EQ(edit3d.undoCount, steps);
  EXPECT_AT(centre(0), 0, 0, 0);
  press(220 + boxWidth, 200 - boxWidth);  // the corner of its box
  dragTo(232, 188);
  release(232, 188);
  EXPECT_EQ(lastStatus(), "x=30\ny=10\nz=0");
  EXPECT_AT(centre(0), 10, 10, 0);
  EXPECT_AT(centre(1), 50, 10, 0);
  EXPECT_AT(centre(2), 0, 30, 0);
  EXPECT_EQ(edit3d.undoCount, steps + 1);
  EXPECT_EQ(logLines(), std::vector<std::string>{"blob: move selected"});
  edit3dUndo(1);
  EXPECT_AT(centre(0), 0, 0, 0);
  EXPECT_AT(centre(1), 40, 0, 0);
}

TEST_F(BlobTest, ScaleByTheCornerHalfwayAlongXGivesHalfAndSpheresKeepTheLargestFactor) {
  edit(threeComponents());
  select({0, 1});
  edit3d.action = actionBlobScale;
  press(250, 190);  // corner (50, 10, 10); centre (20, 0, 0)
  dragTo(235, 190);
  release(235, 190);
  EXPECT_EQ(lastStatus(), "sx=0.5\nsy=1\nsz=1");
  EXPECT_AT(centre(0), 10, 0, 0);
  EXPECT_AT(centre(1), 30, 0, 0);
  EXPECT_FLOAT_EQ(radius(1), 10);
  // a press off the corner starts nothing
  int steps = edit3d.undoCount;
  press(100, 100);
  dragTo(120, 100);
  release(120, 100);
  EXPECT_EQ(edit3d.undoCount, steps);
}

TEST_F(BlobTest, RotateTurnsAboutTheViewAxisByTheWholeDegreesShown) {
  // corner (50, 10, 10) seen from the centre (20, 0, 0) along (30, 10);
  // the mouse taken to the direction turned by the angle
  const struct {
    int x, y;
    const char *text;
    float bx, by;
  } cases[] = {
      {210, 170, "teta=90", 20, 20},
      {190, 210, "teta=180", 0, 0},
      {230, 230, "teta=270", 20, -20},
  };
  for (const auto &c : cases) {
    edit(threeComponents());
    select({0, 1});
    edit3d.action = actionBlobRotate;
    press(250, 190);
    dragTo(c.x, c.y);
    release(c.x, c.y);
    EXPECT_EQ(lastStatus(), c.text);
    vector3d b = centre(1);
    EXPECT_NEAR(b.x, c.bx, 1e-3) << c.text;
    EXPECT_NEAR(b.y, c.by, 1e-3) << c.text;
    EXPECT_NEAR(b.z, 0, 1e-3) << c.text;
  }
}

TEST_F(BlobTest, DuplicateAppendsCopiesThatTheSelectionNamesAndMoves) {
  edit(threeComponents());
  select({0, 1, 2});
  edit3d.action = actionBlobDup;
  // the box of all three: (-10, -10, -10) to (50, 36, 10), centre (20, 13, 0)
  vector3d c, m;
  ASSERT_EQ(ed3dblobSelectionBounds(&c, &m), 1);
  auto [cx, cy] = pixelOf(c);
  int steps = edit3d.undoCount;
  press(cx, cy);
  dragTo(cx + 10, cy);
  release(cx + 10, cy);
  ASSERT_EQ(edit3d.blob->nbComponents, 6);
  EXPECT_EQ(selection(), (std::vector<int>{3, 4, 5}));
  EXPECT_AT(centre(0), 0, 0, 0);
  EXPECT_AT(centre(1), 40, 0, 0);
  EXPECT_AT(centre(2), 0, 30, 0);
  // copies in the order of the selection list (newest entry first)
  EXPECT_AT(centre(3), 10, 30, 0);
  EXPECT_AT(centre(4), 50, 0, 0);
  EXPECT_AT(centre(5), 10, 0, 0);
  EXPECT_EQ(lastStatus(), "x=20\ny=13\nz=0") << "the text keeps the centre of the press";
  EXPECT_EQ(edit3d.undoCount, steps + 1);
  // a press off the handle changes nothing and takes no step
  press(100, 100);
  release(100, 100);
  EXPECT_EQ(edit3d.undoCount, steps + 1);
  EXPECT_EQ(logLines(), std::vector<std::string>{"blob: duplicate"});
}

// --- add tools ---

TEST_F(BlobTest, AddToolsSizeTheNewComponentByTheDragAndDropANullOne) {
  for (int ellipse = 0; ellipse < 2; ellipse++) {
    edit(threeComponents());
    edit3d.action = ellipse ? actionBlobAddEllipse : actionBlobAddSphere;
    skipped_ = (int)readLog().size();
    int steps = edit3d.undoCount;
    click(250, 150);
    EXPECT_EQ(edit3d.blob->nbComponents, 3);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(edit3d.undoCount, steps);
    EXPECT_EQ(logLines().back(), ellipse ? "blob ellipse: null radius" : "blob sphere: null radius");
    calls().clear();
    press(250, 150);
    EXPECT_EQ(lastStatus(), "x=50\ny=50\nz=0\nrad=0");
    EXPECT_EQ(calls(), std::vector<std::string>{"update"}) << "every view shows the new component";
    // an ellipsoid one unit across has inverse radii of 1; one of no size
    // has none
    const struct {
      int y;
      float inverse;
    } sizes[] = {{149, 1}, {150, 0}};
    for (const auto &size : sizes) {
      dragTo(250, size.y);
      if (!ellipse) continue;
      for (int k = 0; k < 3; k++)
        EXPECT_FLOAT_EQ(((blobEllipseDef *)edit3d.blob->components[3])->invRadii[k], size.inverse) << size.y;
    }
    calls().clear();
    dragTo(250, 130);
    EXPECT_EQ(calls(), std::vector<std::string>{"update"}) << "every view follows the sizing";
    calls().clear();
    release(250, 130);
    EXPECT_EQ(calls(), std::vector<std::string>{"update"});
    EXPECT_EQ(edit3d.allocatedSet, 0) << "the gesture gave its clean-up back";
    dragTo(250, 100);  // the release ended the sizing
    ASSERT_EQ(edit3d.blob->nbComponents, 4);
    EXPECT_EQ(selection(), std::vector<int>{3});
    EXPECT_EQ(edit3d.undoCount, steps + 1);
    EXPECT_EQ(lastStatus(), "x=50\ny=50\nz=0\nrad=20");
    EXPECT_EQ(logLines().back(), "blob: add compo, center (50, 50, 0)");
    blobComponentDef *added = edit3d.blob->components[3];
    EXPECT_AT(centreOf(added), 50, 50, 0);
    if (ellipse) {
      ASSERT_EQ(added->kind, blobKindEllipse);
      for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(((blobEllipseDef *)added)->radii[k], 20);
        EXPECT_FLOAT_EQ(((blobEllipseDef *)added)->invRadii[k], 0.05f);
      }
    } else {
      ASSERT_EQ(added->kind, blobKindSphere);
      EXPECT_FLOAT_EQ(radius(3), 20);
      EXPECT_FLOAT_EQ(((blobSphereDef *)added)->radius2, 400);
    }
    // a radius of one unit is a size: that component stays
    press(150, 150);
    dragTo(150, 149);
    release(150, 149);
    EXPECT_EQ(edit3d.blob->nbComponents, 5) << ellipse;
  }
  // with the preview shown, the sizing rebuilds it at every step
  edit(threeComponents());
  edit3d.action = actionBlobAddSphere;
  edit3d.blobPreview = 1;
  edit3d.blobPreviewObj = blobQuickPolygonize(edit3d.blob, edit3d.blobStep);
  int facesBefore = edit3d.blobPreviewObj->nbFaces;
  press(350, 50);  // (150, 150), away from the others
  dragTo(350, 30);
  EXPECT_NE(edit3d.blobPreviewObj->nbFaces, facesBefore) << "the preview is made again with the new sphere";
  release(350, 30);
  freeObj3d(edit3d.blobPreviewObj);
  edit3d.blobPreviewObj = nullptr;
  edit3d.blobPreview = 0;
  // on a grid of 10 the centre and the dragged point snap, in the view's
  // plane whichever axes it shows
  const struct {
    bool side;
    vector3d centre;
  } snapped[] = {{false, {50, 50, 0}}, {true, {0, 50, 50}}};
  for (const auto &c : snapped) {
    edit(threeComponents());
    if (c.side) setSideView();
    edit3d.action = actionBlobAddSphere;
    edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 10;
    press(253, 146);
    dragTo(253, 124);
    release(253, 124);
    ASSERT_EQ(edit3d.blob->nbComponents, 4);
    EXPECT_AT(centreOf(edit3d.blob->components[3]), c.centre.x, c.centre.y, c.centre.z);
    EXPECT_FLOAT_EQ(radius(3), 30) << c.side;
  }
}

// --- gestures against a changing blob ---

TEST_F(BlobTest, AnUndoDuringADragEndsItFirst) {
  edit(threeComponents());
  select({0, 1});
  edit3d.action = actionBlobMove;
  press(220, 200);
  dragTo(230, 200);
  edit3dUndo(1);
  EXPECT_EQ(ed3dBlobDrag.tool, -1);
  dragTo(260, 200);
  release(260, 200);
  EXPECT_AT(centre(0), 0, 0, 0);
  EXPECT_AT(centre(1), 40, 0, 0);
  EXPECT_EQ(edit3d.allocatedSet, 0);
}

TEST_F(BlobTest, AComponentRemovedUnderADragIsNeverReadAgain) {
  edit(threeComponents());
  select({2});
  press(200, 170);  // the ellipsoid's centre (0, 30, 0)
  blobDelComponent(edit3d.blob, 2);
  dragTo(210, 170);
  release(210, 170);
  EXPECT_EQ(edit3d.blob->nbComponents, 2);
  EXPECT_EQ(ed3dBlobDrag.component, -1);
  // a sphere being sized, removed
  edit3d.action = actionBlobAddSphere;
  press(300, 100);
  blobDelComponent(edit3d.blob, 2);
  dragTo(300, 90);
  release(300, 90);
  EXPECT_EQ(edit3d.blob->nbComponents, 2);
  edit3d.action = actionBlobSelect;
  // a path point whose path shrank
  blobDef *blob = newBlob(1.0f);
  blobAddComponent(blob, testSpline(CURVE_SMOOTH));
  edit(blob);
  select({0});
  click(180, 240);
  press(180, 240);
  curve3dDef *path = ((blobSplineDef *)edit3d.blob->components[0])->path;
  path->nbPoints = 2;
  dragTo(190, 240);
  release(190, 240);
  path->nbPoints = 7;
  EXPECT_FLOAT_EQ(path->points[3].x, -20);
}

TEST_F(BlobTest, PathsDrawTheirLineRingsAcrossItAndTheSelectedPointWithItsHandles) {
  // the path of a new spline component, (-60, 0, 0) to (60, 0, 0): pixels
  // (140, 200) to (260, 200); rings of radius 10 stand across it as
  // vertical strokes; the second point is the selected path point
  blobDef *blob = newBlob(1.0f);
  blobAddComponent(blob, spline(CURVE_CORNER, {{-60, 0, 0}, {60, 0, 0}}));
  blobSplineDef *s = (blobSplineDef *)blob->components[0];
  ASSERT_EQ(s->radiiCount, 2);
  s->path->points[1].onCurve = 1;
  curve3dUpdate(s->path);
  edit(blob);
  ed3dBlobDrag.selectedPoint = 1;
  ed3dBlobDrag.selectedOwner = 0;
  const uint32 plain = viewpixels::rgbOf(unselectedColor), part = viewpixels::rgbOf(selectedPartColor),
               centreBox = viewpixels::rgbOf(unselectedBoxColor);
  test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawPutBlob(&view_); });
  const uint32 back = shot.At(300, 100) & 0xFFFFFF;
  EXPECT_EQ(shot.At(170, 200) & 0xFFFFFF, plain) << "the line";
  EXPECT_EQ(shot.At(230, 200) & 0xFFFFFF, plain) << "the line";
  EXPECT_EQ(shot.At(140, 193) & 0xFFFFFF, plain) << "the first ring";
  EXPECT_EQ(shot.At(260, 207) & 0xFFFFFF, plain) << "the second ring";
  for (auto [x, y] : {std::pair<int, int>{147, 193}, {253, 207}, {200, 190}, {200, 230}})
    EXPECT_EQ(shot.At(x, y) & 0xFFFFFF, back) << x << ", " << y << ": no ring is seen flat, no handle line";
  EXPECT_EQ(shot.At(137, 202) & 0xFFFFFF, plain) << "the first point's box";
  EXPECT_EQ(shot.At(257, 202) & 0xFFFFFF, part) << "the selected point's box drawn again";
  EXPECT_EQ(shot.At(197, 202) & 0xFFFFFF, centreBox);
  // a closed path of three anchors, pixels (140, 140), (260, 140) and
  // (200, 80), is joined back from its last point to its first
  blob = newBlob(1.0f);
  blobAddComponent(blob, spline(CURVE_CORNER, {{-60, 60, 0}, {60, 60, 0}, {0, 120, 0}}));
  s = (blobSplineDef *)blob->components[0];
  s->path->points[1].onCurve = s->path->points[2].onCurve = 1;
  s->path->closed = 1;
  curve3dUpdate(s->path);
  edit(blob);
  shot = viewpixels::drawn(&view_, [&] { ed3ddrawPutBlob(&view_); });
  EXPECT_EQ(shot.At(200, 140) & 0xFFFFFF, plain) << "the first side";
  EXPECT_EQ(shot.At(170, 110) & 0xFFFFFF, plain) << "the side that closes the path";
  // each ring stands across the line from the point's neighbours, the
  // first point's from the last and the last's from the first: strokes
  // slanting 7 pixels either way of each point
  const struct {
    int x, y;
    bool drawn;
  } rings[] = {{147, 133, true},  {140, 131, false}, {267, 147, true},
               {267, 133, false}, {207, 87, true},   {207, 73, false}};
  for (const auto &r : rings) EXPECT_EQ(viewpixels::near(shot, r.x, r.y, 1, plain) > 0, r.drawn) << r.x << ", " << r.y;
  // a path slanting 45 degrees into the depth, from pixel (170, 140): the
  // ring across it is seen as an ellipse 7 pixels wide either side
  blob = newBlob(1.0f);
  blobAddComponent(blob, spline(CURVE_CORNER, {{-30, 60, -30}, {30, 60, 30}}));
  s = (blobSplineDef *)blob->components[0];
  s->path->points[1].onCurve = 1;
  curve3dUpdate(s->path);
  edit(blob);
  shot = viewpixels::drawn(&view_, [&] { ed3ddrawPutBlob(&view_); });
  EXPECT_GT(viewpixels::near(shot, 163, 140, 1, plain), 0);
  EXPECT_EQ(viewpixels::near(shot, 160, 140, 1, plain), 0);
  EXPECT_EQ(shot.At(170, 130) & 0xFFFFFF, plain) << "the ring's top, 10 above";
  // the selected point of a path with handles: its box and the boxes of
  // the handles beside it, with lines to them, in the part colour; no box
  // at a handle otherwise
  blob = newBlob(1.0f);
  blobAddComponent(blob, testSpline(CURVE_SMOOTH));
  edit(blob);
  ed3dBlobDrag.selectedPoint = 3;
  shot = viewpixels::drawn(&view_, [&] { ed3ddrawPutBlob(&view_); });
  for (auto [x, y] : {std::pair<int, int>{177, 243}, {167, 227}, {203, 263}, {190, 250}})
    EXPECT_EQ(shot.At(x, y) & 0xFFFFFF, part) << x << ", " << y;
  EXPECT_EQ(shot.At(113, 227) & 0xFFFFFF, back) << "h1 unboxed";
  // an open path with handles, anchors at pixels (140, 220), (200, 220)
  // and (240, 260): a middle anchor's ring stands across its two array
  // neighbours, the last anchor's across the point before it
  blob = newBlob(1.0f);
  blobAddComponent(
      blob,
      spline(CURVE_CORNER,
             {{-60, -20, 0}, {-40, -20, 0}, {-20, -20, 0}, {0, -20, 0}, {20, -20, 0}, {40, -40, 0}, {40, -60, 0}}));
  edit(blob);
  ed3dBlobDrag.selectedPoint = -1;
  shot = viewpixels::drawn(&view_, [&] { ed3ddrawPutBlob(&view_); });
  const struct {
    int x, y;
    bool drawn;
  } across[] = {{200, 211, true}, {203, 211, false}, {247, 260, true}, {247, 253, false}};
  for (const auto &a : across) EXPECT_EQ((shot.At(a.x, a.y) & 0xFFFFFF) == plain, a.drawn) << a.x << ", " << a.y;
}

TEST_F(BlobTest, SpheresAndEllipsoidsDrawThreeOutlinesAndThePreviewItsMeshAndCentres) {
  // a selected sphere of radius 20 at pixel (140, 200); an ellipsoid of
  // radii 30, 15 and 10 at (260, 200); the same ellipsoid turned a quarter
  // about x at (200, 260), which shows its x and z radii
  blobDef *blob = newBlob(1.0f);
  blobAddComponent(blob, sphere(-60, 0, 0, 20));
  blobAddComponent(blob, ellipsoid(60, 0, 0, 30, 15, 10, 2));
  blobAddComponent(blob, ellipsoid(0, -60, 0, 30, 15, 10, 2));
  vector3d xAxis = {1, 0, 0};
  blobEllipseDef *turned = (blobEllipseDef *)blob->components[2];
  axeRotate(&xAxis, 90, &turned->matrix);
  turned->matrix.m[0][3] = turned->matrix.m[1][3] = turned->matrix.m[2][3] = 0;
  edit(blob);
  select({0});
  auto put = [&] { return viewpixels::drawn(&view_, [&] { ed3ddrawPutBlob(&view_); }); };
  const uint32 selected = viewpixels::rgbOf(selectedColor), plain = viewpixels::rgbOf(unselectedColor),
               centreBox = viewpixels::rgbOf(unselectedBoxColor), boundsBox = viewpixels::rgbOf(selectedBoxColor);
  test_kit::Capture sketch = put();
  const struct {
    int x, y;
    uint32 rgb;
    const char *what;
  } drawn[] = {
      {154, 186, selected, "the sphere's circle at 45 degrees"},
      {160, 200, selected, "the sphere's circle on x"},
      {281, 189, plain, "the ellipsoid's xy outline at 45 degrees"},
      {260, 185, plain, "the ellipsoid's top, 15 up"},
      {260, 188, plain, "the ellipsoid's yz outline, seen edge on"},
      {221, 253, plain, "the turned ellipsoid's xz outline at 45 degrees, 10 deep"},
      {257, 202, centreBox, "the ellipsoid's centre box"},
      {197, 262, centreBox, "the turned ellipsoid's centre box"},
      {137, 202, boundsBox, "the selection's centre box over the sphere's"},
      {157, 182, boundsBox, "the selection's corner box"},
  };
  for (const auto &d : drawn) EXPECT_GT(viewpixels::near(sketch, d.x, d.y, 1, d.rgb), 0) << d.what;
  // the sphere's outlines across x and across y are seen edge on, exactly
  // on the row and the column of its centre
  EXPECT_EQ(sketch.At(130, 200) & 0xFFFFFF, selected);
  EXPECT_EQ(sketch.At(140, 190) & 0xFFFFFF, selected);
  for (auto [x, y] : {std::pair<int, int>{130, 199}, {130, 201}, {139, 190}, {141, 190}})
    EXPECT_NE(sketch.At(x, y) & 0xFFFFFF, selected) << x << ", " << y;
  for (auto [x, y] : {std::pair<int, int>{260, 170}, {281, 193}, {271, 189}, {221, 249}})
    EXPECT_EQ(viewpixels::near(sketch, x, y, 1, plain), 0) << x << ", " << y << ": no outline of other radii";
  // the last tenth of an outline, from 350 degrees back to 0: on an
  // unselected sphere of radius 100 it passes (299, 209)
  blobDef *large = newBlob(1.0f);
  blobAddComponent(large, sphere(0, 0, 0, 100));
  std::swap(large, edit3d.blob);
  select({});
  test_kit::Capture shot = put();
  EXPECT_GT(viewpixels::near(shot, 299, 209, 1, plain), 0);
  EXPECT_EQ(shot.At(197, 202) & 0xFFFFFF, centreBox) << "the sphere's centre box";
  std::swap(large, edit3d.blob);
  freeBlob(large);
  select({0});
  // the preview: the mesh and every centre boxed
  blobViewCallback();
  ASSERT_TRUE(edit3d.blobPreview);
  const uint32 back = put().At(350, 50) & 0xFFFFFF;
  auto mesh = [&](const test_kit::Capture &shot) {
    int n = 0;
    for (uint32 p : shot.pixels) n += (p & 0xFFFFFF) != back && (p & 0xFFFFFF) != centreBox;
    return n;
  };
  ed3ddrawOf(&view_)->drawType = ED3D_WIRE_VISIBLE;
  test_kit::Capture visible = put();
  EXPECT_GT(mesh(visible), 100);
  for (auto [x, y] : {std::pair<int, int>{257, 202}, {197, 262}})
    EXPECT_EQ(visible.At(x, y) & 0xFFFFFF, centreBox) << x << ", " << y;
  EXPECT_EQ(visible.At(137, 202) & 0xFFFFFF, boundsBox);
  select({});
  EXPECT_EQ(put().At(137, 202) & 0xFFFFFF, centreBox) << "the first component's centre box";
  ed3ddrawOf(&view_)->drawType = ED3D_WIRE_ALL;
  blobViewCallback();
}

TEST_F(BlobTest, OnePointPathsShortRadiusArraysAndEmptyBlobsDrawOnlyWhatTheyHave) {
  blobDef *blob = newBlob(1.0f);
  blobSplineDef *one = (blobSplineDef *)spline(CURVE_CORNER, {{0, 0, 0}});
  one->radiiCount = 0;  // fewer radii than on-curve points: no ring
  blobAddComponent(blob, &one->head);
  blobAddComponent(blob, testSpline(CURVE_SMOOTH));
  ((blobSplineDef *)blob->components[1])->radiiCount = 1;
  blobAddComponent(blob, sphere(0, 0, 0, 0));
  blobAddComponent(blob, newBlobFace(5, 1));  // no mesh: nothing to draw
  blobSplineDef *pathless = (blobSplineDef *)newBlobSpline(2.0f);
  freeCurve3d(pathless->path);
  pathless->path = nullptr;  // no path: nothing to draw
  blobAddComponent(blob, &pathless->head);
  edit(blob);
  select({0, 1, 2, 3});
  ed3dBlobDrag.selectedPoint = 0;
  ed3dBlobDrag.selectedOwner = 0;
  auto put = [&] { return viewpixels::drawn(&view_, [&] { ed3ddrawPutBlob(&view_); }); };
  const uint32 selected = viewpixels::rgbOf(selectedColor), centreBox = viewpixels::rgbOf(unselectedBoxColor),
               boundsBox = viewpixels::rgbOf(selectedBoxColor);
  // The sketch: the selected spline's path in the selected colour, from
  // its start (100, 240) down through (200, 250); the centres' boxes (the
  // three components at the origin share (200, 200)); the selection's
  // bounds boxed at their corner (20, 0). No ring anywhere: neither the
  // one-point path nor the sphere of radius 0 has one.
  test_kit::Capture sketch = put();
  const uint32 back = sketch.At(300, 100) & 0xFFFFFF;
  EXPECT_GT(viewpixels::near(sketch, 100, 240, 3, selected), 0);
  EXPECT_GT(viewpixels::near(sketch, 200, 250, 2, selected), 0);
  EXPECT_EQ(sketch.At(197, 200) & 0xFFFFFF, centreBox);
  EXPECT_EQ(sketch.At(217, 200) & 0xFFFFFF, boundsBox);
  // the open path bends up to (140, 232.5) between its first two anchors
  // and has no chord back to its start
  EXPECT_GT(viewpixels::near(sketch, 140, 232, 1, selected), 0);
  EXPECT_EQ(sketch.At(140, 240) & 0xFFFFFF, back);
  for (auto [x, y] : {std::pair<int, int>{210, 200}, {200, 190}, {190, 205}, {200, 212}, {300, 300}})
    EXPECT_EQ(sketch.At(x, y) & 0xFFFFFF, back) << x << ", " << y;
  // The preview: the polygonised blob where the tube of the spline is, the
  // centres still boxed, the sketch's path gone.
  blobViewCallback();
  ASSERT_TRUE(edit3d.blobPreview);
  test_kit::Capture preview = put();
  int mesh = 0;
  for (int y = 225; y <= 250; y++)
    for (int x = 90; x <= 150; x++) {
      uint32 p = preview.At(x, y) & 0xFFFFFF;
      mesh += p != back && p != centreBox && p != boundsBox;
    }
  EXPECT_GT(mesh, 100);
  EXPECT_EQ(viewpixels::near(preview, 200, 250, 2, selected), 0);
  EXPECT_EQ(preview.At(197, 200) & 0xFFFFFF, centreBox);
  EXPECT_EQ(preview.At(300, 300) & 0xFFFFFF, back);
  // An empty blob, sketched or previewed, and none draw nothing.
  blobViewCallback();
  ASSERT_FALSE(edit3d.blobPreview);
  edit(newBlob(1.0f));
  test_kit::Capture empty = put();
  blobViewCallback();
  test_kit::Capture emptyPreview = put();
  blobViewCallback();
  freeBlob(edit3d.blob);
  edit3d.blob = nullptr;
  test_kit::Capture none = put();
  for (const test_kit::Capture *shot : {&empty, &emptyPreview, &none}) {
    int drawn = 0;
    for (uint32 p : shot->pixels) drawn += (p & 0xFFFFFF) != back;
    EXPECT_EQ(drawn, 0);
  }
}
