// The vertex, camera and light tools in the real program on the port layer,
// headless: a box, two of its faces picked in two views, "Faces to
// vertices" (a shared vertex listed twice), "Move Vertices" with dx typed
// as 1 (each vertex moves once), two vertices picked and merged; then the
// scene's camera aimed at the box through "Aim To :", the scene's light's
// "use Fade" ticked (0.1 and 10), and a spot light's full cone typed as
// 370 (kept as 10). The mesh checker runs after each vertex operation, and
// a picture per stage is left beside the test program.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <string>
#include <vector>

#include <Keymap.h>
#include <TestKit.h>

#include "3deddraw.h"
#include "action3d.h"
#include "edit3d.h"
#include "grcombo.h"
#include "grinput.h"
#include "grradio.h"
#include "grtool.h"
#include "livetest.h"
#include "meshtest.h"
#include "programtest.h"
#include "programviews.h"
#include "toolframe.h"
#include "win3d.h"
#include "zkmem.h"

namespace {

using programtest::click;
using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::clickTool;
using programviews::clickWith;
using programviews::middleOf;
using programviews::pixelOf;

// Pages the parameter area down (clicks low in its scroll bar) until the
// cell shows whole; a cell not drawn yet still holds its panel-relative
// place, left of the area.
void reveal(BWindow *w, const grObjDef *cell) {
  const containerDef &area = win3d.params;
  for (int i = 0; i < 40; i++) {
    idle();
    if (cell->x >= area.x && cell->y >= area.y + 10 && cell->y + cell->height <= area.y + area.height - 4) return;
    livetest::clickAt(w, pt(area.x + area.width - 8, area.y + area.height - 12));
  }
  ADD_FAILURE() << "the cell never showed";
}

// Replaces the text of an input of the parameter area by typing, then
// Enter.
void typeInto(BWindow *w, grObjDef *input, const char *text) {
  ASSERT_NE(input, nullptr);
  reveal(w, input);
  programviews::enterText(w, pt(input->x + input->width - 20, input->y + input->height / 2), text);
}

// Chooses item i of a combo box of the parameter area.
void choose(BWindow *w, comboDef *combo, int item) {
  ASSERT_NE(combo, nullptr);
  reveal(w, combo);
  programviews::chooseCombo(w, combo, item);
}

std::vector<std::pair<editObj3dDef *, int>> selectedVertices() {
  std::vector<std::pair<editObj3dDef *, int>> out;
  for (listDef *n = edit3d.selection; n; n = n->next)
    out.push_back({((selected3dDef *)n->element)->obj, ((selected3dDef *)n->element)->index});
  return out;
}

void expectSound(const obj3dDef *mesh) {
  for (int f = 0; f < mesh->nbFaces; f++)
    for (int k = 0; k < mesh->faces[f].nbPoints; k++) {
      ASSERT_GE(mesh->faces[f].points[k], 0);
      ASSERT_LT(mesh->faces[f].points[k], mesh->nbPoints);
    }
  EXPECT_EQ(edgeProblems(mesh), "");
}

}  // namespace

TEST(VertexCameraLightPanels, FacesToVerticesTypedMoveMergeAimFadeAndCone) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("vtxcampanels");

  // --- vertices ---
  programtest::addBox(w);
  ASSERT_NE(edit3d.objects, nullptr);
  editObj3dDef *box = (editObj3dDef *)edit3d.objects->element;
  programtest::clickTab(w, 2);  // faces
  idle();
  clickWith(w, middleOf(0), 0);
  clickWith(w, middleOf(1), B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
  ASSERT_EQ(edit3d.selectKind, selKindFace);
  ASSERT_EQ(nbElem(edit3d.selection), 2) << testsupport::readFile(run.install.file("modeler.log"));
  stage(w, "two_faces");
  clickTool(w, "Select the vertices of the selected faces and activate the vertex Toolbox");
  ASSERT_EQ(edit3d.selectKind, selKindVertex);
  std::map<int, int> listed;
  for (auto &v : selectedVertices()) listed[v.second]++;
  ASSERT_EQ(listed.size(), 6u);  // two faces sharing an edge
  std::vector<vector3d> before;
  for (int i = 0; i < box->mesh.nbPoints; i++) before.push_back(box->mesh.points[i].local);
  clickTool(w, "Move the selected vertices");
  ASSERT_EQ(edit3d.action, actionVertexMove);
  stage(w, "move_panel");
  paramsPanelDef *move = paramsGetPanel(pnMoveVertices);
  typeInto(w, move->children[3], "1");
  grObjDef *proceed = move->children[9];
  reveal(w, proceed);
  click(w, pt(proceed->x + proceed->width / 2, proceed->y + proceed->height / 2));
  for (int i = 0; i < box->mesh.nbPoints; i++) {
    float moved = box->mesh.points[i].local.x - before[(size_t)i].x;
    EXPECT_NEAR(moved, listed.count(i) ? 1 : 0, 1e-5) << "vertex " << i;
  }
  expectSound(&box->mesh);
  stage(w, "moved");

  // two vertices of one edge of the moved face, picked in view 4, merged
  const face3dDef &face = box->mesh.faces[0];
  int a = face.points[0], b = face.points[1];
  int count = box->mesh.nbPoints;
  clickTool(w, "Select vertices");
  clickWith(w, pixelOf(3, box->mesh.points[a].local), 0);
  clickWith(w, pixelOf(3, box->mesh.points[b].local), B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
  ASSERT_EQ(nbElem(edit3d.selection), 2);
  clickTool(w, "Merge selected vertices");
  EXPECT_EQ(box->mesh.nbPoints, count - 1);
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  expectSound(&box->mesh);
  stage(w, "merged");

  // --- the camera aimed at the box ---
  programtest::clickTab(w, 6);
  ASSERT_NE(edit3d.cameras, nullptr);
  modelerCameraDef *camera = (modelerCameraDef *)edit3d.cameras->element;
  for (int view = 0; view < 4; view++) {
    BPoint p = pixelOf(view, camera->cameraDef.position.local);
    const grUserDef &v = win3d.views[view];
    if (p.x > v.x + 5 && p.x < v.x + v.width - ED3D_SCROLL_STRIP - 5 && p.y > v.y + 5 &&
        p.y < v.y + v.height - ED3D_SCROLL_STRIP - 5) {
      clickWith(w, p, 0);
      break;
    }
  }
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  ASSERT_EQ(((selected3dDef *)edit3d.selection->element)->camera, camera);
  choose(w, (comboDef *)paramsGetPanel(pnCamera)->fields[pfCamAimTo], 0);  // "Obj."
  EXPECT_EQ(camera->pointedObj, box);
  EXPECT_NE(paramsGetPanel(pnCameraAim), nullptr);
  stage(w, "camera_aimed");

  // --- the light's fade, then a spot light's cone ---
  programtest::clickTab(w, 7);
  ASSERT_NE(edit3d.lights, nullptr);
  modelerLightDef *light = (modelerLightDef *)edit3d.lights->element;
  for (int view = 0; view < 4; view++) {
    BPoint p = pixelOf(view, light->lightDef.position.local);
    const grUserDef &v = win3d.views[view];
    if (p.x > v.x + 5 && p.x < v.x + v.width - ED3D_SCROLL_STRIP - 5 && p.y > v.y + 5 &&
        p.y < v.y + v.height - ED3D_SCROLL_STRIP - 5) {
      clickWith(w, p, 0);
      break;
    }
  }
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  radioDef *fade = (radioDef *)paramsGetPanel(pnLightFade)->fields[pfFadeUse];
  ASSERT_FALSE(fade->checked);
  reveal(w, fade);
  click(w, pt(fade->x + 6, fade->y + fade->height / 2));
  EXPECT_FLOAT_EQ(light->lightDef.fallOffStart, 0.1f);
  EXPECT_FLOAT_EQ(light->lightDef.fallOffEnd, 10);
  stage(w, "light_fade");

  clickTool(w, "Add Spot Lights");
  int lights = nbElem(edit3d.lights);
  clickWith(w, middleOf(2), 0);
  ASSERT_EQ(nbElem(edit3d.lights), lights + 1);
  programtest::clickTab(w, 7);
  modelerLightDef *spot = (modelerLightDef *)edit3d.lights->element;
  ASSERT_TRUE(spot->lightDef.spot);
  if (!edit3d.selection || ((selected3dDef *)edit3d.selection->element)->light != spot)
    clickWith(w, pixelOf(2, spot->lightDef.position.local), 0);
  ASSERT_EQ(((selected3dDef *)edit3d.selection->element)->light, spot);
  typeInto(w, paramsGetPanel(pnLightDir)->fields[pfSpotF], "370");
  EXPECT_EQ(spot->lightDef.innerAngle, 10);
  EXPECT_STREQ(((intInputDef *)paramsGetPanel(pnLightDir)->fields[pfSpotF])->text, "10");
  stage(w, "spot_cone");
  // shown again (the select tool rebuilds the panels), the off-light cone
  // is held from below at the full one
  clickTool(w, "Select a light");
  ASSERT_NE(edit3d.selection, nullptr);
  ASSERT_EQ(((selected3dDef *)edit3d.selection->element)->light, spot);
  typeInto(w, paramsGetPanel(pnLightDir)->fields[pfSpotO], "5");
  EXPECT_EQ(spot->lightDef.outerAngle, 10);
  EXPECT_STREQ(((intInputDef *)paramsGetPanel(pnLightDir)->fields[pfSpotO])->text, "10");
  stage(w, "spot_cone_bounded");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  std::string log = testsupport::readFile(run.install.file("modeler.log"));
  for (const char *line : {"drop translate vertices : (1, 0, 0)\n", "tools: down camera base\n",
                           "tools: down light fade\n", "tools: down light dir\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
  // every panel block (child arrays, swatches, object-name lists) freed
  gMemClose();
  programtest::expectACleanMemoryReport(run.work.file("mem.dbg"));
}
