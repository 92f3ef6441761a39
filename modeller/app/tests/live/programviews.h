// What the live tests of the program's 3D views and tool panels share: the rows of a shown popup, a view's middle and
// the pixel of a scene point (or of a face's middle) in it, popups opened with the second button and their rows chosen,
// entries of a view's popup and of its "From ..." list chosen, drags and clicks with modifiers, the function toolbox's
// tools by tip or place, "Add Shape" of the shape toolbox, text typed into a field of the parameter area, a combo's
// entry chosen, the scene's objects, the undo labels and the selection as they stand, and whether a mesh is closed.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <Keymap.h>
#include <TestKit.h>

#include "3deddraw.h"
#include "3dedobj.h"
#include "edit3d.h"
#include "grcombo.h"
#include "grdropdown.h"
#include "grmenu.h"
#include "grtool.h"
#include "livetest.h"
#include "programtest.h"
#include "toolframe.h"
#include "undo3d.h"
#include "win3d.h"

namespace programviews {

using programtest::pt;

// The middle of row i of a shown popup.
inline BPoint rowOf(const popupMenuDef *popup, int i) {
  return pt(popup->x + 20, popup->y + 3 + i * lineHeight + lineHeight / 2);
}

// The middle of a view's drawing area.
inline BPoint middleOf(int view) {
  const grUserDef &v = win3d.views[view];
  return pt(v.x + (v.width - ED3D_SCROLL_STRIP) / 2, v.y + (v.height - ED3D_SCROLL_STRIP) / 2);
}

// The pixel of a point of the scene in a view.
inline BPoint pixelOf(int view, const vector3d &at) {
  point3dDef q;
  int x, y;
  ed3dToolProject(&win3d.views[view], &at, &q, &x, &y);
  return pt(x, y);
}

// Opens the popup of the view at p (the second button) and returns it.
inline popupMenuDef *openPopup(BWindow *w, BPoint p) {
  test_kit::MouseMove(w, p);
  test_kit::Click(w, p, B_SECONDARY_MOUSE_BUTTON);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  return win3d.window.popup;
}

// Moves to a row of a shown popup and presses there.
inline void chooseRow(BWindow *w, BPoint row) {
  test_kit::MouseMove(w, row);
  test_kit::Click(w, row);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

// Row `item` of the submenu of row 0 of the popup of view `view` ("View"
// in the tools' popups): the submenu opened by hovering its row, then the
// pointer taken into it by its left edge and the row chosen.
inline void chooseSubItem(BWindow *w, int view, int item) {
  popupMenuDef *popup = openPopup(w, middleOf(view));
  ASSERT_NE(popup, nullptr);
  test_kit::MouseMove(w, rowOf(popup, 0));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  popupMenuDef *sub = popup->items[0].subMenu;
  ASSERT_NE(sub, nullptr);
  ASSERT_TRUE(sub->shown);
  BPoint row = rowOf(sub, item);
  test_kit::MouseMove(w, pt(sub->x + 2, (int)row.y));
  chooseRow(w, row);
}

// The entry of the "From ..." list (row 0 of the "View" submenu of the
// popup of view `view`) whose text is given; each submenu opened by
// hovering its row and entered by its left edge.
inline void chooseFrom(BWindow *w, int view, const char *text) {
  popupMenuDef *popup = openPopup(w, middleOf(view));
  ASSERT_NE(popup, nullptr);
  test_kit::MouseMove(w, rowOf(popup, 0));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  popupMenuDef *sub = popup->items[0].subMenu;
  ASSERT_NE(sub, nullptr);
  ASSERT_TRUE(sub->shown);
  BPoint row = rowOf(sub, 0);
  test_kit::MouseMove(w, pt(sub->x + 2, (int)row.y));
  test_kit::MouseMove(w, row);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  popupMenuDef *from = sub->items[0].subMenu;
  ASSERT_NE(from, nullptr);
  ASSERT_TRUE(from->shown);
  int item = 0;
  while (item < from->nbItems && !(from->items[item].text && !strcmp(from->items[item].text, text))) item++;
  ASSERT_LT(item, from->nbItems) << "no entry " << text;
  row = rowOf(from, item);
  test_kit::MouseMove(w, pt(from->x + 2, (int)row.y));
  chooseRow(w, row);
}

// A drag of the first button with the modifiers held, through its middle.
// The moves and presses are recorded with the steps.
inline void drag(BWindow *w, BPoint from, BPoint to, uint32 modifiers = 0) {
  using programtest::Action;
  using programtest::record;
  BPoint half = pt(int(from.x + to.x) / 2, int(from.y + to.y) / 2);
  test_kit::SetModifiers(modifiers);
  record(Action::Move, w, from);
  test_kit::MouseMove(w, from, modifiers);
  record(Action::Down, w, from);
  test_kit::MouseDown(w, from, B_PRIMARY_MOUSE_BUTTON, modifiers);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  record(Action::Move, w, half);
  test_kit::MouseMove(w, half, modifiers);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  record(Action::Move, w, to);
  test_kit::MouseMove(w, to, modifiers);
  record(Action::Up, w, to);
  test_kit::MouseUp(w, to, B_PRIMARY_MOUSE_BUTTON, modifiers);
  test_kit::SetModifiers(0);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

// A click of the first button with the modifiers held (the handler reads
// them when it runs).
inline void clickWith(BWindow *w, BPoint at, uint32 modifiers = 0) {
  test_kit::SetModifiers(modifiers);
  test_kit::MouseMove(w, at, modifiers);
  test_kit::MouseDown(w, at, B_PRIMARY_MOUSE_BUTTON, modifiers);
  test_kit::MouseUp(w, at, B_PRIMARY_MOUSE_BUTTON, modifiers);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::SetModifiers(0);
}

// Presses tool n (from 0) of the function toolbox (a recorded click).
inline void clickToolAt(BWindow *w, int n) {
  programtest::idle();
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  ASSERT_GT(toolGrpLayout(&win3d.funcBox, x, y), n);
  const toolGrpItemDef &tool = win3d.funcBox.tools[n];
  programtest::click(w, pt(x[n] + tool.width / 2, y[n] + tool.height / 2));
}

// The middle of the tool of the function toolbox whose tip is given, once
// the program is idle; false (and a failure) when there is none.
inline bool toolOf(const char *tip, BPoint *at) {
  programtest::idle();
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  int n = toolGrpLayout(&win3d.funcBox, x, y);
  for (int i = 0; i < n; i++) {
    const toolGrpItemDef &tool = win3d.funcBox.tools[i];
    if (tool.tip && !strcmp(tool.tip, tip)) {
      *at = pt(x[i] + tool.width / 2, y[i] + tool.height / 2);
      return true;
    }
  }
  ADD_FAILURE() << "no tool \"" << tip << "\"";
  return false;
}

// Presses the tool of the function toolbox whose tip is given (a recorded
// click).
inline void clickTool(BWindow *w, const char *tip) {
  BPoint at;
  if (toolOf(tip, &at)) programtest::click(w, at);
}

// The same press when it opens a modal window: no wait for the program to
// be idle after it.
inline void pressTool(BWindow *w, const char *tip) {
  BPoint at;
  if (toolOf(tip, &at)) livetest::clickAt(w, at);
}

// "Add Shape" from the shape toolbox: button n of the window (80 x 20 at
// x 10 + 90 n, y 40) pressed.
inline void addShape(BWindow *w, int button) {
  clickTool(w, "Add new curve (smooth, poly, text)");
  BWindow *ask = livetest::dialog("Add Shape");
  ASSERT_NE(ask, nullptr);
  livetest::clickAt(ask, pt(10 + 90 * button + 40, 50));
  programtest::idle();
}

// Row `item` of the popup that the second button opens at p, chosen.
inline void choosePopupRow(BWindow *w, BPoint p, int item) {
  popupMenuDef *popup = openPopup(w, p);
  ASSERT_NE(popup, nullptr);
  chooseRow(w, rowOf(popup, item));
}

// The pixel of the middle of face f of a mesh in a view.
inline BPoint faceMiddle(int view, const obj3dDef *mesh, int f) {
  vector3d c = {0, 0, 0};
  const face3dDef *face = &mesh->faces[f];
  for (int k = 0; k < face->nbPoints; k++) vectorAdd(&c, &c, &mesh->points[face->points[k]].local);
  vectorScale(&c, 1.0f / (float)face->nbPoints);
  return pixelOf(view, c);
}

// Text typed into a field at `at` (a recorded click there): its old text
// erased, then Enter.
inline void enterText(BWindow *w, BPoint at, const char *text) {
  programtest::click(w, at);
  programtest::backspaces(w, 12);
  programtest::type(w, text);
  test_kit::TypeKey(w, server::kRawEnter);
  programtest::idle();
}

// The panel a field of the parameter area stands in, or null.
inline const dropDownButtonDef *panelOf(const grObjDef *field) {
  return field->parent ? (const dropDownButtonDef *)field->parent->parent : nullptr;
}

// Closes every other open panel of the parameter area whose title shows
// (a click on it, as a user would), so that the field's panel comes up;
// the area places its panels when it draws them.
inline void bringIntoView(BWindow *w, const grObjDef *field) {
  for (listDef *n = params->objects; n; n = n->next) {
    dropDownButtonDef *d = (dropDownButtonDef *)n->element;
    if (d == panelOf(field) || d->type != grDropDownButton || !d->open) continue;
    if (d->y < params->y || d->y + d->titleHeight > params->y + params->height) continue;
    programtest::click(w, pt(params->x + d->x + d->width / 2, d->y + d->titleHeight / 2));
  }
}

// The window point at the middle of a field of the parameter area (a
// panel's cells take window coordinates when the panel draws).
inline BPoint fieldMiddle(const grObjDef *field) {
  return pt(field->x + field->width / 2, field->y + field->height / 2);
}

// Text typed into a field of a panel shown in the parameter area, at its
// middle, which must stand above the area's bottom.
inline void typeInto(BWindow *w, const grObjDef *field, const char *text) {
  ASSERT_NE(field, nullptr);
  BPoint at = fieldMiddle(field);
  ASSERT_LT(at.y, win3d.params.y + win3d.params.height - 6) << "the field is below the area";
  enterText(w, at, text);
}

// Text typed into a field of a panel of the parameter area, once every
// other open panel is closed so that the field's panel comes up.
inline void typeIntoPanel(BWindow *w, const grObjDef *field, const char *text) {
  ASSERT_NE(field, nullptr);
  ASSERT_NE(panelOf(field), nullptr);
  programtest::idle();
  bringIntoView(w, field);
  BPoint middle = fieldMiddle(field);
  ASSERT_GT(middle.y, params->y);
  ASSERT_LT(middle.y, params->y + params->height);
  enterText(w, middle, text);
}

// Entry `item` of a combo chosen: pressed on its arrow, released on the
// entry's row of the list it opens.
inline void chooseCombo(BWindow *w, comboDef *combo, int item) {
  BPoint arrow = pt(combo->x + combo->width - 10, combo->y + combo->height / 2);
  test_kit::MouseMove(w, arrow);
  test_kit::MouseDown(w, arrow);
  programtest::idle();
  int ly, lh, n;
  comboListPos(combo, &ly, &lh, &n);
  BPoint row = pt(combo->x + 20, ly + 3 + item * lineHeight + lineHeight / 2);
  test_kit::MouseMove(w, row);
  test_kit::MouseUp(w, row);
  programtest::idle();
}

// The objects of the scene, in order.
inline std::vector<editObj3dDef *> sceneObjects() {
  std::vector<editObj3dDef *> out;
  for (listDef *n = edit3d.objects; n; n = n->next) out.push_back((editObj3dDef *)n->element);
  return out;
}

// The labels of the undo ring, oldest first.
inline std::vector<std::string> undoLabels() {
  std::vector<std::string> out;
  for (int i = 0; i < edit3d.undoCount; i++) out.push_back(edit3d.undoRing[(edit3d.undoFirst + i) % UNDO_LEVELS].label);
  return out;
}

// Whether every directed edge of the mesh is used once and its reverse
// once too: a closed, consistently turned surface (and not an empty one).
inline bool closedMesh(const obj3dDef *mesh) {
  std::map<std::pair<int, int>, int> uses;
  for (int f = 0; f < mesh->nbFaces; f++) {
    const face3dDef &face = mesh->faces[f];
    for (int k = 0; k < face.nbPoints; k++) uses[{face.points[k], face.points[(k + 1) % face.nbPoints]}]++;
  }
  for (const auto &u : uses)
    if (u.second != 1 || !uses.count({u.first.second, u.first.first})) return false;
  return mesh->nbFaces > 0;
}

// The objects of the selection's entries, in order.
inline std::vector<void *> selectionNow() {
  std::vector<void *> out;
  for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->obj);
  return out;
}

// The vertex indexes of the selection's entries, in order.
inline std::vector<int> selectedIndexes() {
  std::vector<int> out;
  for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->index);
  return out;
}

}  // namespace programviews
