// The blob editor in four 3D views of a window on the real port layer,
// headless, driven by injected mouse and keys: three spheres and an
// ellipsoid added by dragging their radii, all selected, moved, scaled,
// rotated and duplicated with the tools chosen from the blob popup, the
// preview switched on and off from the popup, the blob saved to ".3db" and
// loaded back byte for byte, and a spline of a one-point path drawn. A
// picture of every stage is saved beside the test for people to look at.
// The test window's keys stand in for the file selector: 'w' saves the
// blob to the test's file, 'l' loads it; the popup's "Load ..." loads it
// again by the path typed into its selector, and both file items are then
// cancelled.
#include <string>

#include "3dedblob.h"
#include "3dedobj.h"
#include "action3d.h"
#include "blobtest.h"
#include "liveviews.h"
#include "tempdir.h"
#include "undo3d.h"

using namespace livetest;
using namespace liveviews;

namespace {

std::string blobFile, blobAgain;

int blobKeys(int key) {
  switch (key) {
    case grKeyEscape: return -1;
    case 'w': ed3dblobSaveFile(blobFile.c_str()); return 1;
    case 'l': ed3dblobLoadFile(blobFile.c_str()); return 1;
    default: return 0;
  }
}

// The pixel of a world point in view 1 (iso along +z, zoom 1).
BPoint pixel1(const vector3d &p) { return at(200 + (int)p.x, 200 - (int)p.y); }

std::vector<vector3d> centres() {
  std::vector<vector3d> out;
  for (int i = 0; i < edit3d.blob->nbComponents; i++) out.push_back(blobtest::centreOf(edit3d.blob->components[i]));
  return out;
}

// A popup spot of view 1 away from every component.
const int POPUP_X = 390, POPUP_Y = 390;

class BlobLive : public LiveViewsTest {};

TEST_F(BlobLive, BuildTransformDuplicatePreviewSaveAndLoadABlob) {
  testsupport::TempDir dir;
  blobFile = dir.file("live.3db");
  blobAgain = dir.file("again.3db");
  ed3ddrawObjResetDrag();
  ed3ddrawBlobRegister();
  edit3d.blob = newBlob(1.0f);
  edit3d.blobStep = 4;
  edit3d.splineRes = 12;
  edit3d.selectKind = selKindBlob;
  edit3d.action = actionBlobAddSphere;

  std::vector<vector3d> added, moved, scaled, rotated;
  vector3d boxCentre{}, boxCorner{};
  int components = 0, previewFaces = 0, dupSelected = 0, loadedSteps = 0, sketchChanged = 0;
  int afterCancels = -1, stepsOfCancels = -1, loadedByItem = 0;
  static int warnings;
  warnings = 0;
  edit3dHooks.displayWarningMsg = [](const char *, const char *, const char *, const char *, const char *) {
    warnings++;
    return 0;
  };
  std::string savedBytes;
  runViews("Blob tools", blobKeys, [&](BWindow *w) {
    // spheres at x = -40, 0, 40 of radius 20; an ellipsoid above of 15
    dragIn(w, 160, 200, 180, 200);
    dragIn(w, 200, 200, 220, 200);
    dragIn(w, 240, 200, 260, 200);
    choosePopupItem(w, POPUP_X, POPUP_Y, 10);  // "Add Ellipse component tool"
    dragIn(w, 200, 140, 215, 140);
    added = centres();
    savePicture(w, "blob_added.png");
    choosePopupItem(w, POPUP_X, POPUP_Y, 2);  // "Select element tool"
    test_kit::MouseMove(w, at(300, 300));
    typeKey(w, "a");
    // moved 20 to the right by the selection's centre
    choosePopupItem(w, POPUP_X, POPUP_Y, 3);  // "Move Selected Element tool"
    ASSERT_EQ(ed3dblobSelectionBounds(&boxCentre, &boxCorner), 1);
    BPoint c = pixel1(boxCentre);
    dragIn(w, (int)c.x, (int)c.y, (int)c.x + 20, (int)c.y);
    moved = centres();
    savePicture(w, "blob_moved.png");
    // the corner dragged halfway to the centre along x
    choosePopupItem(w, POPUP_X, POPUP_Y, 4);  // "Scale Selected Element tool"
    ASSERT_EQ(ed3dblobSelectionBounds(&boxCentre, &boxCorner), 1);
    BPoint m = pixel1(boxCorner);
    int half = (int)((boxCorner.x - boxCentre.x) / 2);
    dragIn(w, (int)m.x, (int)m.y, (int)m.x - half, (int)m.y);
    scaled = centres();
    savePicture(w, "blob_scaled.png");
    // the corner turned a quarter counter-clockwise about the centre
    choosePopupItem(w, POPUP_X, POPUP_Y, 5);  // "Rotate Selected Element tool"
    ASSERT_EQ(ed3dblobSelectionBounds(&boxCentre, &boxCorner), 1);
    m = pixel1(boxCorner);
    c = pixel1(boxCentre);
    dragIn(w, (int)m.x, (int)m.y, (int)c.x - ((int)c.y - (int)m.y), (int)c.y - ((int)m.x - (int)c.x));
    rotated = centres();
    savePicture(w, "blob_rotated.png");
    // copies of all four dragged down
    choosePopupItem(w, POPUP_X, POPUP_Y, 7);  // "Duplicate Selected Element tool"
    ASSERT_EQ(ed3dblobSelectionBounds(&boxCentre, &boxCorner), 1);
    c = pixel1(boxCentre);
    dragIn(w, (int)c.x, (int)c.y, (int)c.x, (int)c.y + 120);
    components = edit3d.blob->nbComponents;
    dupSelected = nbElem(edit3d.selection);
    savePicture(w, "blob_duplicated.png");
    test_kit::Capture sketch = shown(w);
    choosePopupItem(w, POPUP_X, POPUP_Y, 15);  // "View object"
    previewFaces = edit3d.blobPreviewObj ? edit3d.blobPreviewObj->nbFaces : 0;
    savePicture(w, "blob_preview.png");
    sketchChanged = changedIn(sketch, shown(w), 0, 0, SIDE, SIDE);
    choosePopupItem(w, POPUP_X, POPUP_Y, 14);  // "View squetch"
    // saved, loaded back, saved again
    typeKey(w, "w");
    savedBytes = testsupport::readFile(blobFile);
    int steps = edit3d.undoCount;
    typeKey(w, "l");
    loadedSteps = edit3d.undoCount - steps;
    ed3dblobSaveFile(blobAgain.c_str());
    savePicture(w, "blob_loaded.png");
    // the popup's "Load ..." loads the file whose path is typed into its
    // selector; then "Save ..." and "Load ..." cancelled leave the blob and
    // the undo ring as they were, however long the path answered before
    steps = edit3d.undoCount;
    choosePopupItem(w, POPUP_X, POPUP_Y, 17);
    BWindow *chooser = dialog("Load...");
    ASSERT_NE(chooser, nullptr);
    clickIn(chooser, 260, 32);  // the end of the name field
    for (int i = 0; i < 64; i++) test_kit::TypeKey(chooser, server::kRawBackspace);
    test_kit::TypeText(chooser, blobFile.c_str());
    clickIn(chooser, 320, 35);  // Ok
    loadedByItem = edit3d.undoCount - steps;
    int componentsBefore = edit3d.blob->nbComponents;
    steps = edit3d.undoCount;
    const struct {
      int item;
      const char *title;
    } fileItems[] = {{18, "Save..."}, {17, "Load..."}};
    for (const auto &f : fileItems) {
      choosePopupItem(w, POPUP_X, POPUP_Y, f.item);
      BWindow *files = dialog(f.title);
      ASSERT_NE(files, nullptr) << f.title;
      clickIn(files, 320, 65);  // Cancel
    }
    afterCancels = edit3d.blob->nbComponents - componentsBefore;
    stepsOfCancels = edit3d.undoCount - steps;
    // a spline whose path is a single point, that point selected
    blobAddComponent(edit3d.blob, blobtest::spline(CURVE_CORNER, {{-150, 150, 0}}));
    ed3dBlobDrag.selectedOwner = edit3d.blob->nbComponents - 1;
    ed3dBlobDrag.selectedPoint = 0;
    redrawViews();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    savePicture(w, "blob_one_point_path.png");
  });

  ASSERT_EQ(added.size(), 4u);
  const float addedAt[4][2] = {{-40, 0}, {0, 0}, {40, 0}, {0, 60}};
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(added[i].x, addedAt[i][0]) << i;
    EXPECT_FLOAT_EQ(added[i].y, addedAt[i][1]) << i;
  }
  ASSERT_EQ(moved.size(), 4u);
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(moved[i].x - added[i].x, 20, 1e-3) << i;
    EXPECT_NEAR(moved[i].y - added[i].y, moved[0].y - added[0].y, 1e-3) << i;
  }
  ASSERT_EQ(scaled.size(), 4u);
  // about the centre x of the moved spheres (20): offsets halved within a pixel
  EXPECT_NEAR(scaled[0].x - scaled[1].x, (moved[0].x - moved[1].x) / 2, 1.0);
  EXPECT_NEAR(scaled[2].x - scaled[1].x, (moved[2].x - moved[1].x) / 2, 1.0);
  ASSERT_EQ(rotated.size(), 4u);
  // a quarter turn: the left sphere now lies below the middle one
  EXPECT_LT(rotated[0].y, rotated[1].y - 10);
  EXPECT_NEAR(rotated[0].x, rotated[1].x, 3);
  EXPECT_EQ(components, 8);
  EXPECT_EQ(dupSelected, 4);
  EXPECT_GT(previewFaces, 0);
  EXPECT_GT(sketchChanged, 0) << "the preview is drawn differently from the sketch";
  EXPECT_FALSE(savedBytes.empty());
  EXPECT_EQ(loadedSteps, 1);
  EXPECT_EQ(testsupport::readFile(blobAgain), savedBytes) << "loaded back byte for byte";
  EXPECT_EQ(loadedByItem, 1);
  EXPECT_EQ(afterCancels, 0);
  EXPECT_EQ(stepsOfCancels, 0);
  EXPECT_EQ(warnings, 0) << "a cancel tries no file";
  ed3ddrawBlobResetDrag();
}

}  // namespace
