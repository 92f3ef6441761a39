// What the live tests of the program's 3D views share: the rows of a shown popup, a view's middle and the pixel of a scene point in it, popups opened with the second button, entries of a view's popup and of its "From ..." list chosen, drags and clicks with modifiers, the function toolbox's tools by tip, and the selection as it stands.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include <Keymap.h>
#include <TestKit.h>

#include "3deddraw.h"
#include "3dedobj.h"
#include "edit3d.h"
#include "grmenu.h"
#include "grtool.h"
#include "livetest.h"
#include "programtest.h"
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
inline void drag(BWindow *w, BPoint from, BPoint to, uint32 modifiers = 0) {
  test_kit::SetModifiers(modifiers);
  test_kit::MouseMove(w, from, modifiers);
  test_kit::MouseDown(w, from, B_PRIMARY_MOUSE_BUTTON, modifiers);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::MouseMove(w, pt(int(from.x + to.x) / 2, int(from.y + to.y) / 2), modifiers);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::MouseMove(w, to, modifiers);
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

// Presses the tool of the function toolbox whose tip is given.
inline void clickTool(BWindow *w, const char *tip) {
  programtest::idle();
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  int n = toolGrpLayout(&win3d.funcBox, x, y);
  for (int i = 0; i < n; i++) {
    const toolGrpItemDef &tool = win3d.funcBox.tools[i];
    if (tool.tip && !strcmp(tool.tip, tip)) {
      livetest::clickAt(w, pt(x[i] + tool.width / 2, y[i] + tool.height / 2));
      programtest::idle();
      return;
    }
  }
  ADD_FAILURE() << "no tool \"" << tip << "\"";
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
