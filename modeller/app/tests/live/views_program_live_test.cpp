// The four views of the real program on the port layer, headless: Objects >
// Base Objects > Sphere and Box; each of the six draw types chosen from the
// "View" submenu of a view's popup; the view keys x, y, z, c, v, +, -, the
// arrows and a Control-drag reorient view 1 and keep the selection; in the
// face tools a rubber band takes one face of the box, the face popup's
// extrude tool and a 40-pixel drag add four faces (closed and outward, as
// our checker and admesh judge), and the quick bar's Undo gives the mesh
// back exactly. A picture per stage is left beside the test program.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <Keymap.h>
#include <TestKit.h>

#include "3deddraw.h"
#include "action3d.h"
#include "edit3d.h"
#include "grmenu.h"
#include "livetest.h"
#include "meshtest.h"
#include "programtest.h"
#include "programviews.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::chooseRow;
using programviews::drag;
using programviews::middleOf;
using programviews::openPopup;
using programviews::rowOf;
using programviews::selectionNow;

// The rectangle (x1, y1, x2, y2), two pixels wider on each side, around the
// pixels of a face of the mesh in a view.
std::vector<int> faceRectangle(int view, const obj3dDef *mesh, int face) {
  const grObjDef *v = &win3d.views[view];
  const ed3dDrawDef *draw = ed3ddrawOf(v);
  std::vector<int> r = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  for (int k = 0; k < mesh->faces[face].nbPoints; k++) {
    point3dDef p = mesh->points[mesh->faces[face].points[k]];
    ed3ddrawPointCoord(v, &p, ed3ddrawScale(draw));
    int x, y;
    ed3ddrawPointPixel(v, &p, &x, &y);
    r = {std::min(r[0], x - 2), std::min(r[1], y - 2), std::max(r[2], x + 2), std::max(r[3], y + 2)};
  }
  return r;
}

}  // namespace

TEST(ViewsProgram, DrawTypesViewKeysAndAFaceExtrudedThenUndone) {
  REQUIRE_TOOL("admesh", "admesh");
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("views");

  // Sphere, then Box: the box is the selection.
  programtest::chooseMenu(w, &win3d.objectsMenu, 0, &win3d.baseObjectsMenu, 2);
  idle();
  programtest::addBox(w);
  ASSERT_EQ(nbElem(edit3d.objects), 2);
  editObj3dDef *box = (editObj3dDef *)edit3d.objects->element;
  ASSERT_STREQ(box->csg3d.name, "Box 001");
  const std::vector<void *> selected = selectionNow();
  ASSERT_EQ(selected, std::vector<void *>{box});
  stage(w, "added");

  // The six draw types from view 1's popup.
  for (int type = 0; type < ED3D_NB_DRAW_TYPES; type++) {
    programviews::chooseSubItem(w, 0, 4 + type);
    EXPECT_EQ(ed3ddrawOf(&win3d.views[0])->drawType, type);
    stage(w, std::string("type_") + std::to_string(type));
  }

  // The view keys go to view 1 once a Tab gave it the focus.
  for (int i = 0; i < 4 && win3d.window.focus != &win3d.views[0]; i++) {
    test_kit::TypeText(w, "\t");
    idle();
  }
  ASSERT_EQ(win3d.window.focus, &win3d.views[0]);
  ed3dDrawDef *view1 = ed3ddrawOf(&win3d.views[0]);
  const struct {
    const char *text;
    uint32 key;
    bool reorients;
  } keys[] = {{"x", 0, true},
              {"y", 0, true},
              {"z", 0, true},
              {"c", 0, false},
              {"v", 0, false},
              {"+", 0, true},
              {"-", 0, true},
              {nullptr, server::kRawLeftArrow, true},
              {nullptr, server::kRawRightArrow, true},
              {nullptr, server::kRawDown, true}};
  for (const auto &k : keys) {
    const ed3dDrawDef before = *view1;
    if (k.text)
      test_kit::TypeText(w, k.text);
    else
      test_kit::TypeKey(w, k.key);
    idle();
    if (k.reorients) {
      EXPECT_TRUE(memcmp(&before.worldToView, &view1->worldToView, sizeof before.worldToView) != 0 ||
                  before.zoom != view1->zoom)
          << (k.text ? k.text : "arrow");
    }
    EXPECT_EQ(selectionNow(), selected) << (k.text ? k.text : "arrow");
  }
  const matrix3d beforeControl = view1->worldToView;
  BPoint centre = middleOf(0);
  drag(w, centre, pt((int)centre.x - 30, (int)centre.y), B_LEFT_CONTROL_KEY);
  EXPECT_NE(memcmp(&beforeControl, &view1->worldToView, sizeof beforeControl), 0);
  EXPECT_EQ(selectionNow(), selected);
  stage(w, "view_keys");

  // The face tools; view 4 draws solid faces, so only the faces turned
  // towards it count, and a rubber band around the top face takes it alone.
  programtest::clickTab(w, 2);
  idle();
  ASSERT_EQ(edit3d.action, actionFaceSelect);
  ASSERT_EQ(ed3ddrawOf(&win3d.views[3])->drawType, ED3D_SOLID);
  popupMenuDef *facePopup = openPopup(w, middleOf(3));
  ASSERT_NE(facePopup, nullptr);
  chooseRow(w, rowOf(facePopup, 3));  // "Select faces by rectangle tool"
  ASSERT_EQ(edit3d.action, actionFaceRectSelect);
  const int top = 1;  // +z of the box
  std::vector<int> r = faceRectangle(3, &box->mesh, top);
  drag(w, pt(r[0], r[1]), pt(r[2], r[3]));
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->face, &box->mesh.faces[top]);
  stage(w, "face_selected");

  const auto before = meshShapeOf(&box->mesh);
  const int faces = box->mesh.nbFaces;
  facePopup = openPopup(w, middleOf(3));
  ASSERT_NE(facePopup, nullptr);
  chooseRow(w, rowOf(facePopup, 7));  // "Extrude faces tool"
  ASSERT_EQ(edit3d.action, actionFaceExtrude);
  BPoint from = middleOf(3);
  drag(w, from, pt((int)from.x + 40, (int)from.y));
  EXPECT_EQ(box->mesh.nbFaces, faces + 4);
  EXPECT_EQ(edgeProblems(&box->mesh), "");
  Topology t = topologyOf(&box->mesh);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_ADMESH_CLOSED_OUTWARDS(admeshReport(&box->mesh));
  stage(w, "extruded");

  programtest::undo(w);
  idle();
  box = (editObj3dDef *)edit3d.objects->element;
  EXPECT_EQ(meshShapeOf(&box->mesh), before);
  stage(w, "undone");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}
