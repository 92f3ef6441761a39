// The face and edge tools of the real program on the port layer, headless,
// driven as a user would: a box from the Objects menu; in the face toolbox
// two faces picked in view 4 (the second with Shift), "Small Face" typed
// from 50 to 80, "Face Extrude" typed as 2, a face deleted (the selection
// on the face before it), a face flipped twice (back as it was); in the
// edge toolbox an edge picked and bevelled, "Bevel" typed as 50. After
// every change our mesh checker and admesh judge the box. A picture per
// stage is left beside the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <Keymap.h>
#include <TestKit.h>

#include "3deddraw.h"
#include "3dededge.h"
#include "3dedfacs.h"
#include "3dedobj.h"
#include "3dmdedge.h"
#include "3dmdface.h"
#include "action3d.h"
#include "edit3d.h"
#include "grdropdown.h"
#include "grinput.h"
#include "livetest.h"
#include "meshtest.h"
#include "programtest.h"
#include "programviews.h"
#include "toolframe.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::clickToolAt;
using programviews::clickWith;
using programviews::faceMiddle;
using programviews::pixelOf;
using programviews::typeIntoPanel;

const int VIEW = 3;  // view 4: solid faces in perspective

// A point of face f half-way from its middle to its corners that face g
// lacks (the far side of f as seen across g).
BPoint awayFrom(const obj3dDef *mesh, int f, int g) {
  const face3dDef *face = &mesh->faces[f], *other = &mesh->faces[g];
  vector3d middle = {0, 0, 0}, far = {0, 0, 0};
  int nbFar = 0;
  for (int k = 0; k < face->nbPoints; k++) {
    const vector3d &p = mesh->points[face->points[k]].local;
    vectorAdd(&middle, &middle, &p);
    if (std::find(other->points, other->points + other->nbPoints, face->points[k]) != other->points + other->nbPoints)
      continue;
    vectorAdd(&far, &far, &p);
    nbFar++;
  }
  vectorScale(&middle, 0.5f / (float)face->nbPoints);
  vectorScale(&far, nbFar > 0 ? 0.5f / (float)nbFar : 0);
  vectorAdd(&middle, &middle, &far);
  return pixelOf(VIEW, middle);
}

std::vector<int> selectedFaceIndexes() {
  std::vector<int> out;
  for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(ed3dFaceIndexOf((selected3dDef *)n->element));
  return out;
}

void expectClosedOutwards(const obj3dDef *mesh) {
  EXPECT_EQ(edgeProblems(mesh), "");
  Topology t = topologyOf(mesh);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_ADMESH_CLOSED_OUTWARDS(admeshReport(mesh));
}

}  // namespace

TEST(FacePanelsLive, SmallFaceExtrudeDeleteFlipAndEdgeBevelTypedIntoThePanels) {
  REQUIRE_TOOL("admesh", "admesh");
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("facepanels");

  programtest::addBox(w);
  ASSERT_EQ(nbElem(edit3d.objects), 1);
  editObj3dDef *box = (editObj3dDef *)edit3d.objects->element;
  obj3dDef *mesh = &box->mesh;
  ASSERT_EQ(mesh->nbFaces, 6);

  // Two faces: the top by a click, then a shown side face with Shift.
  programtest::clickTab(w, 2);
  idle();
  ASSERT_EQ(edit3d.action, actionFaceSelect);
  const int top = 1;  // +z
  clickWith(w, faceMiddle(VIEW, mesh, top), 0);
  ASSERT_EQ(selectedFaceIndexes(), std::vector<int>{top});
  int side = -1;
  for (int f = 2; f < 6 && side < 0; f++)
    if (mesh->faces[f].visible) side = f;  // turned towards view 4 at the pick
  ASSERT_GE(side, 0);
  clickWith(w, awayFrom(mesh, side, top), B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
  std::vector<int> picked = selectedFaceIndexes();
  std::sort(picked.begin(), picked.end());
  ASSERT_EQ(picked, (std::vector<int>{top, side}));
  stage(w, "two_faces");

  // "Small Face": inset at 50, then 80 typed: the inner faces at 0.8 of
  // the outline's size, a quarter of a face's area each less.
  const double topArea = faceArea(mesh, top);
  clickToolAt(w, 5);
  ASSERT_EQ(edit3d.action, actionFaceSmall);
  ASSERT_EQ(mesh->nbFaces, 6 + 2 * 4);
  ffvalInputDef *scale = (ffvalInputDef *)paramsSmallFace.fields[pfFactor];
  EXPECT_EQ(scale->value, 50);
  typeIntoPanel(w, scale, "80");
  EXPECT_EQ(scale->value, 80);
  int inner = 0;
  for (int f = 0; f < mesh->nbFaces; f++) inner += std::abs(faceArea(mesh, f) - 0.64 * topArea) < 1e-3 * topArea;
  EXPECT_GE(inner, 1);
  expectClosedOutwards(mesh);
  stage(w, "small_face_80");

  // "Face Extrude" 2: the selected inner faces move out by 2.
  clickToolAt(w, 9);
  ASSERT_EQ(edit3d.action, actionFaceExtrude);
  typeIntoPanel(w, paramsExtrudeFace.fields[pfFactor], "2");
  EXPECT_NEAR(extrude3dFaceGetFactor(), 2, 1e-5);
  expectClosedOutwards(mesh);
  stage(w, "extruded_2");

  // Delete: the selection goes to the face before the last one removed.
  clickToolAt(w, 0);
  clickWith(w, faceMiddle(VIEW, mesh, top), 0);
  ASSERT_EQ(selectedFaceIndexes(), std::vector<int>{top});
  const int faces = mesh->nbFaces;
  clickToolAt(w, 3);
  EXPECT_EQ(mesh->nbFaces, faces - 1);
  EXPECT_EQ(selectedFaceIndexes(), std::vector<int>{top - 1});
  EXPECT_EQ(edgeProblems(mesh), "");
  stage(w, "deleted");

  // Flip twice: back as it was.
  const auto before = meshShapeOf(mesh);
  clickToolAt(w, 8);
  EXPECT_NE(meshShapeOf(mesh), before);
  clickToolAt(w, 8);
  EXPECT_EQ(meshShapeOf(mesh), before);
  stage(w, "flipped_twice");

  // The edge toolbox: a new box, one of its top edges picked at its middle
  // and bevelled; "Bevel" typed as 50.
  programtest::clickTab(w, 3);
  idle();
  programtest::addBox(w);
  box = (editObj3dDef *)edit3d.objects->element;
  mesh = &box->mesh;
  programtest::clickTab(w, 1);
  idle();
  ASSERT_EQ(edit3d.action, actionEdgeSelect);
  int picked1 = -1;
  for (int e = 0; e < mesh->nbSegments && picked1 < 0; e++) {
    const segmentDef *s = &mesh->segments[e];
    if (s->face1 != &mesh->faces[top] && s->face2 != &mesh->faces[top]) continue;
    vector3d c;
    vectorAdd(&c, &mesh->points[s->p1].local, &mesh->points[s->p2].local);
    vectorScale(&c, 0.5f);
    clickWith(w, pixelOf(VIEW, c), 0);
    if (edit3d.selection && ((selected3dDef *)edit3d.selection->element)->index == e) picked1 = e;
  }
  ASSERT_GE(picked1, 0);
  stage(w, "edge_picked");
  clickToolAt(w, 7);
  ASSERT_EQ(edit3d.action, actionEdgeBevel);
  ffvalInputDef *bevel = (ffvalInputDef *)paramsBevelEdge.fields[pfFactor];
  EXPECT_EQ(bevel->value, 50);
  typeIntoPanel(w, bevel, "50");
  EXPECT_EQ(ed3ddrawEdgeBevelGetPercentage(), 50);
  expectClosedOutwards(mesh);
  stage(w, "edge_bevel_50");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}
