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
#include "toolframe.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;

const int VIEW = 3;  // view 4: solid faces in perspective

// Presses entry n (from 0) of the function toolbox.
void clickTool(BWindow *w, int n) {
  idle();
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  ASSERT_GT(toolGrpLayout(&win3d.funcBox, x, y), n);
  const toolGrpItemDef &tool = win3d.funcBox.tools[n];
  programtest::click(w, pt(x[n] + tool.width / 2, y[n] + tool.height / 2));
}

// The panel (drop-down) holding a field of the parameter area.
const dropDownButtonDef *panelOf(const grObjDef *field) {
  return field->parent ? (const dropDownButtonDef *)field->parent->parent : nullptr;
}

// The window point at the middle of a field of the parameter area (a
// panel's cells take window coordinates when the panel draws).
BPoint fieldMiddle(const grObjDef *field) { return pt(field->x + field->width / 2, field->y + field->height / 2); }

// Closes every other open panel of the parameter area whose title shows
// (a click on it, as a user would), so that the field's panel comes up;
// the area places its panels when it draws them.
void bringIntoView(BWindow *w, grObjDef *field) {
  for (listDef *n = params->objects; n; n = n->next) {
    dropDownButtonDef *d = (dropDownButtonDef *)n->element;
    if (d == panelOf(field) || d->type != grDropDownButton || !d->open) continue;
    if (d->y < params->y || d->y + d->titleHeight > params->y + params->height) continue;
    programtest::click(w, pt(params->x + d->x + d->width / 2, d->y + d->titleHeight / 2));
  }
}

// Clicks the middle of a field of the parameter area, empties it and types
// the text followed by Enter.
void typeInto(BWindow *w, grObjDef *field, const char *text) {
  ASSERT_NE(field, nullptr);
  ASSERT_NE(panelOf(field), nullptr);
  bringIntoView(w, field);
  BPoint middle = fieldMiddle(field);
  ASSERT_GT(middle.y, params->y);
  ASSERT_LT(middle.y, params->y + params->height);
  programtest::click(w, middle);
  programtest::backspaces(w, 12);
  programtest::type(w, text);
  test_kit::TypeKey(w, server::kRawEnter);
  idle();
}

// The pixel of a point of the mesh in the view.
BPoint pixelOf(const vector3d &c) {
  point3dDef q;
  int x, y;
  ed3dToolProject(&win3d.views[VIEW], &c, &q, &x, &y);
  return pt(x, y);
}

BPoint faceMiddle(const obj3dDef *mesh, int f) {
  vector3d c = {0, 0, 0};
  const face3dDef *face = &mesh->faces[f];
  for (int k = 0; k < face->nbPoints; k++) vectorAdd(&c, &c, &mesh->points[face->points[k]].local);
  vectorScale(&c, 1.0f / (float)face->nbPoints);
  return pixelOf(c);
}

// A point of face f half-way from its middle to its corners that face g
// lacks (the far side of f as seen across g).
BPoint awayFrom(const obj3dDef *mesh, int f, int g) {
  const face3dDef *face = &mesh->faces[f], *other = &mesh->faces[g];
  vector3d middle = {0, 0, 0}, far = {0, 0, 0};
  int nbFar = 0;
  for (int k = 0; k < face->nbPoints; k++) {
    const vector3d &p = mesh->points[face->points[k]].local;
    vectorAdd(&middle, &middle, &p);
    if (std::find(other->points, other->points + other->nbPoints, face->points[k]) != other->points + other->nbPoints) continue;
    vectorAdd(&far, &far, &p);
    nbFar++;
  }
  vectorScale(&middle, 0.5f / (float)face->nbPoints);
  vectorScale(&far, nbFar > 0 ? 0.5f / (float)nbFar : 0);
  vectorAdd(&middle, &middle, &far);
  return pixelOf(middle);
}

void clickWith(BWindow *w, BPoint at, uint32 modifiers) {
  test_kit::SetModifiers(modifiers);
  test_kit::MouseMove(w, at, modifiers);
  test_kit::MouseDown(w, at, B_PRIMARY_MOUSE_BUTTON, modifiers);
  test_kit::MouseUp(w, at, B_PRIMARY_MOUSE_BUTTON, modifiers);
  idle();  // the handler reads the modifiers when it runs
  test_kit::SetModifiers(0);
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
  clickWith(w, faceMiddle(mesh, top), 0);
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
  clickTool(w, 5);
  ASSERT_EQ(edit3d.action, actionFaceSmall);
  ASSERT_EQ(mesh->nbFaces, 6 + 2 * 4);
  ffvalInputDef *scale = (ffvalInputDef *)paramsSmallFace.fields[pfFactor];
  EXPECT_EQ(scale->value, 50);
  typeInto(w, scale, "80");
  EXPECT_EQ(scale->value, 80);
  int inner = 0;
  for (int f = 0; f < mesh->nbFaces; f++) inner += std::abs(faceArea(mesh, f) - 0.64 * topArea) < 1e-3 * topArea;
  EXPECT_GE(inner, 1);
  expectClosedOutwards(mesh);
  stage(w, "small_face_80");

  // "Face Extrude" 2: the selected inner faces move out by 2.
  clickTool(w, 9);
  ASSERT_EQ(edit3d.action, actionFaceExtrude);
  typeInto(w, paramsExtrudeFace.fields[pfFactor], "2");
  EXPECT_NEAR(extrude3dFaceGetFactor(), 2, 1e-5);
  expectClosedOutwards(mesh);
  stage(w, "extruded_2");

  // Delete: the selection goes to the face before the last one removed.
  clickTool(w, 0);
  clickWith(w, faceMiddle(mesh, top), 0);
  ASSERT_EQ(selectedFaceIndexes(), std::vector<int>{top});
  const int faces = mesh->nbFaces;
  clickTool(w, 3);
  EXPECT_EQ(mesh->nbFaces, faces - 1);
  EXPECT_EQ(selectedFaceIndexes(), std::vector<int>{top - 1});
  EXPECT_EQ(edgeProblems(mesh), "");
  stage(w, "deleted");

  // Flip twice: back as it was.
  const auto before = meshShapeOf(mesh);
  clickTool(w, 8);
  EXPECT_NE(meshShapeOf(mesh), before);
  clickTool(w, 8);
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
    clickWith(w, pixelOf(c), 0);
    if (edit3d.selection && ((selected3dDef *)edit3d.selection->element)->index == e) picked1 = e;
  }
  ASSERT_GE(picked1, 0);
  stage(w, "edge_picked");
  clickTool(w, 7);
  ASSERT_EQ(edit3d.action, actionEdgeBevel);
  ffvalInputDef *bevel = (ffvalInputDef *)paramsBevelEdge.fields[pfFactor];
  EXPECT_EQ(bevel->value, 50);
  typeInto(w, bevel, "50");
  EXPECT_EQ(ed3ddrawEdgeBevelGetPercentage(), 50);
  expectClosedOutwards(mesh);
  stage(w, "edge_bevel_50");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}
