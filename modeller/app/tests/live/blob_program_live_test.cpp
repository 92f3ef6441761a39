// The blob editor in the real program on the port layer, headless: an empty
// blob made the edited one (as the blob command will), three spheres and an
// ellipsoid dragged in view 1 with the tools of the blob popup, all
// selected with 'a', moved, scaled, rotated and duplicated by their
// handles, the preview switched on and off, the blob saved through the
// file selector as ".3db" and loaded back from it byte for byte, and the
// quick bar's Undo giving back the blob of before the load. A picture per
// stage is left beside the test program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <TestKit.h>

#include "3dedblob.h"
#include "3deddraw.h"
#include "action3d.h"
#include "blob3d.h"
#include "edit3d.h"
#include "grmenu.h"
#include "livetest.h"
#include "programtest.h"
#include "programviews.h"
#include "win3d.h"

namespace {

using programtest::chooseFile;
using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::drag;
using programviews::middleOf;
using programviews::pixelOf;
using programviews::rowOf;

// Chooses row i of the blob popup opened near the corner of view 1.
void chooseBlobItem(BWindow *w, int i) {
  const grUserDef &v = win3d.views[0];
  BPoint spot = pt(v.x + v.width - ED3D_SCROLL_STRIP - 12, v.y + v.height - ED3D_SCROLL_STRIP - 12);
  test_kit::MouseMove(w, spot);
  test_kit::Click(w, spot, B_SECONDARY_MOUSE_BUTTON);
  idle();
  popupMenuDef *popup = win3d.window.popup;
  ASSERT_NE(popup, nullptr);
  ASSERT_GT(popup->nbItems, i);
  programtest::click(w, rowOf(popup, i));
}

std::vector<vector3d> centres() {
  std::vector<vector3d> out;
  for (int i = 0; i < edit3d.blob->nbComponents; i++) {
    const blobComponentDef *c = edit3d.blob->components[i];
    out.push_back(c->kind == blobKindSphere ? ((const blobSphereDef *)c)->center : ((const blobEllipseDef *)c)->center);
  }
  return out;
}

float distance(const vector3d &a, const vector3d &b) {
  vector3d d = {a.x - b.x, a.y - b.y, a.z - b.z};
  return sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
}

}  // namespace

TEST(BlobProgram, BuildTransformDuplicatePreviewSaveLoadAndUndo) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("blob");

  // The blob command's start: an empty blob edited, the selection tool.
  idle();
  edit3d.blob = newBlob(1.0f);
  if (edit3d.blobStep <= 0) edit3d.blobStep = 4;
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindBlob;
  edit3d.action = actionBlobSelect;

  chooseBlobItem(w, 9);  // "Add Sphere component tool"
  ASSERT_EQ(edit3d.action, actionBlobAddSphere);
  BPoint m = middleOf(0);
  for (int dx : {-60, 0, 60}) drag(w, pt((int)m.x + dx, (int)m.y), pt((int)m.x + dx + 20, (int)m.y));
  chooseBlobItem(w, 10);  // "Add Ellipse component tool"
  ASSERT_EQ(edit3d.action, actionBlobAddEllipse);
  drag(w, pt((int)m.x, (int)m.y - 70), pt((int)m.x + 15, (int)m.y - 70));
  ASSERT_EQ(edit3d.blob->nbComponents, 4);
  EXPECT_EQ(edit3d.blob->components[3]->kind, blobKindEllipse);
  const std::vector<vector3d> added = centres();
  stage(w, "added");

  // all four selected: the selection tool, then 'a' in the focused view 1
  chooseBlobItem(w, 2);  // "Select element tool"
  for (int i = 0; i < 4 && win3d.window.focus != &win3d.views[0]; i++) {
    test_kit::TypeText(w, "\t");
    idle();
  }
  ASSERT_EQ(win3d.window.focus, &win3d.views[0]);
  programtest::type(w, "a");
  idle();
  ASSERT_EQ(nbElem(edit3d.selection), 4);

  chooseBlobItem(w, 3);  // "Move Selected Element tool"
  vector3d c, corner;
  ASSERT_EQ(ed3dblobSelectionBounds(&c, &corner), 1);
  BPoint from = pixelOf(0, c);
  drag(w, from, pt((int)from.x + 30, (int)from.y));
  const std::vector<vector3d> moved = centres();
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(moved[i].x - added[i].x, moved[0].x - added[0].x, 1e-3) << i;
    EXPECT_NEAR(moved[i].y - added[i].y, moved[0].y - added[0].y, 1e-3) << i;
  }
  EXPECT_GT(distance(moved[0], added[0]), 1);
  stage(w, "moved");

  chooseBlobItem(w, 4);  // "Scale Selected Element tool"
  ASSERT_EQ(ed3dblobSelectionBounds(&c, &corner), 1);
  BPoint cornerAt = pixelOf(0, corner), centreAt = pixelOf(0, c);
  drag(w, cornerAt, pt(int(cornerAt.x + centreAt.x) / 2, int(cornerAt.y + centreAt.y) / 2));
  const std::vector<vector3d> scaled = centres();
  EXPECT_LT(distance(scaled[0], scaled[2]), distance(moved[0], moved[2]) * 0.75f);
  stage(w, "scaled");

  chooseBlobItem(w, 5);  // "Rotate Selected Element tool"
  ASSERT_EQ(ed3dblobSelectionBounds(&c, &corner), 1);
  cornerAt = pixelOf(0, corner);
  centreAt = pixelOf(0, c);
  drag(w, cornerAt, pt(int(centreAt.x - (centreAt.y - cornerAt.y)), int(centreAt.y - (cornerAt.x - centreAt.x))));
  const std::vector<vector3d> rotated = centres();
  EXPECT_GT(distance(rotated[0], scaled[0]), 1);
  EXPECT_NEAR(distance(rotated[0], rotated[2]), distance(scaled[0], scaled[2]), 0.01f) << "a turn keeps distances";
  stage(w, "rotated");

  chooseBlobItem(w, 7);  // "Duplicate Selected Element tool"
  ASSERT_EQ(ed3dblobSelectionBounds(&c, &corner), 1);
  from = pixelOf(0, c);
  drag(w, from, pt((int)from.x, (int)from.y + 90));
  ASSERT_EQ(edit3d.blob->nbComponents, 8);
  for (int i = 0; i < 4; i++) EXPECT_EQ(distance(centres()[i], rotated[i]), 0) << "the sources stay " << i;
  stage(w, "duplicated");

  chooseBlobItem(w, 15);  // "View object"
  ASSERT_EQ(edit3d.blobPreview, 1);
  ASSERT_NE(edit3d.blobPreviewObj, nullptr);
  EXPECT_GT(edit3d.blobPreviewObj->nbFaces, 0);
  stage(w, "preview");
  chooseBlobItem(w, 14);  // "View squetch"
  EXPECT_EQ(edit3d.blobPreview, 0);

  // saved through the file selector, loaded back, saved again
  chooseBlobItem(w, 18);  // "Save ..."
  chooseFile("Save...", "live.3db");
  idle();
  // the selector works in the process's current folder
  char folder[4096];
  ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
  const std::string here = folder;
  const std::string saved = testsupport::readFile(here + "/live.3db");
  ASSERT_FALSE(saved.empty());
  const int steps0 = edit3d.undoCount;
  chooseBlobItem(w, 17);  // "Load ..."
  chooseFile("Load...", "live.3db");
  idle();
  EXPECT_EQ(edit3d.undoCount, steps0 + 1);
  EXPECT_EQ(nbElem(edit3d.selection), 0);
  ASSERT_EQ(ed3dblobSaveFile((here + "/again.3db").c_str()), 1);
  EXPECT_EQ(testsupport::readFile(here + "/again.3db"), saved) << "loaded back byte for byte";
  stage(w, "loaded");

  // Undo takes the load back: the blob before it, 8 components
  programtest::undo(w);
  idle();
  ASSERT_NE(edit3d.blob, nullptr);
  EXPECT_EQ(edit3d.blob->nbComponents, 8);
  EXPECT_EQ(edit3d.undoCount, steps0);
  stage(w, "undone");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}
