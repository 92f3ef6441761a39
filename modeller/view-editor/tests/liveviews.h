// What the live view tests share: four 3D views (418 x 418 each, a 400 x 400
// drawing area) in a window on the real port layer, views 1 to 3 parallel
// wire views along +z, +x and +y and view 4 a perspective wire view along
// +z, redrawn on every update of the scene; the injected gestures and typing
// that drive them; and the fixture readying the renderer, the view colours
// and the tool tables.
#pragma once
#include <gtest/gtest.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include "3deddraw.h"
#include "3drender.h"
#include "grmenu.h"
#include "livetest.h"
#include "porttest.h"
#include "scenetest.h"
#include "viewstate.h"
#include "zkbe_main.h"

namespace liveviews {

const int SIDE = 418;  // each view: a 400 x 400 drawing area
inline grWindowDef window;
inline grUserDef views[4];
inline ed3dDrawDef *records[4];

inline void redrawViews() {
  for (grUserDef &view : views) objDraw(&view);
}

// The window with its four views; keyFn answers the window's keys.
inline void openViews(int (*keyFn)(int)) {
  const float rows[4][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                               {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
                               {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                               {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  memset((void *)&window, 0, sizeof window);
  for (int i = 0; i < 4; i++) {
    records[i] = newEd3dDraw(&edit3d, nullptr);
    memset((void *)&views[i], 0, sizeof views[i]);
    ed3ddrawInitObject(&views[i], records[i]);
    views[i].owner = &window;
    views[i].x = (i % 2) * SIDE;
    views[i].y = (i / 2) * SIDE;
    views[i].width = views[i].height = SIDE;
    ed3dDrawDef *draw = records[i];
    draw->drawType = ED3D_WIRE_ALL;
    draw->lightAtUser = 1;
    draw->isoView = i < 3;
    for (int r = 0; r < 3; r++) {
      for (int c = 0; c < 3; c++) draw->worldToView.m[r][c] = rows[i][r][c];
      draw->worldToView.m[r][3] = r == 2 ? 150.0f : 0.0f;
    }
    addObject(&window, &views[i]);
  }
  window.keyFn = keyFn;
}

inline void closeViews() {
  rmWindow(window.id);
  cleanWindow(&window);
  for (ed3dDrawDef *&record : records) {
    freeEd3dDraw(record);
    record = nullptr;
  }
}

inline BPoint at(int x, int y) { return BPoint(x, y); }

// Ends the window's loop with Escape however the driving function ends (a
// failed assertion returns early), so that a failure never hangs the test.
struct EscapeAtEnd {
  BWindow *window;
  ~EscapeAtEnd() {
    if (window) test_kit::TypeKey(window, server::kRawEscape);
  }
};

inline void dragIn(BWindow *w, int x0, int y0, int x1, int y1) {
  test_kit::MouseMove(w, at(x0, y0));
  test_kit::MouseDown(w, at(x0, y0));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::MouseMove(w, at((x0 + x1) / 2, (y0 + y1) / 2));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::MouseMove(w, at(x1, y1));
  test_kit::MouseUp(w, at(x1, y1));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

inline void clickIn(BWindow *w, int x, int y) {
  test_kit::MouseMove(w, at(x, y));
  test_kit::Click(w, at(x, y));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

inline void typeKey(BWindow *w, const char *text) {
  test_kit::TypeText(w, text);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

// Replaces the text of the focused line of a dialog by the text: the caret
// taken past the default's characters, which Backspace erases.
inline void retype(BWindow *dialog, int erase, const char *text) {
  for (int i = 0; i < erase; i++) test_kit::TypeKey(dialog, server::kRawRightArrow);
  for (int i = 0; i < erase; i++) test_kit::TypeKey(dialog, server::kRawBackspace);
  test_kit::TypeText(dialog, text);
}

// The middle of item i of a shown popup.
inline BPoint itemOf(const popupMenuDef *popup, int i) {
  return at(popup->x + 20, popup->y + 3 + i * lineHeight + lineHeight / 2);
}

// Opens the popup of the view at (x, y) and chooses item i.
inline void choosePopupItem(BWindow *w, int x, int y, int item) {
  test_kit::MouseMove(w, at(x, y));
  test_kit::Click(w, at(x, y), B_SECONDARY_MOUSE_BUTTON);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_NE(window.popup, nullptr);
  BPoint row = itemOf(window.popup, item);
  test_kit::MouseMove(w, row);
  test_kit::Click(w, row);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

// Runs the window of the four views, titled title, with keyFn answering its
// keys, on the port layer while drive (given the window) works it from
// outside; Escape ends the window's loop however drive ends.
template <class Drive>
void runViews(const char *title, int (*keyFn)(int), Drive drive) {
  porttest::runPort(
      [&] {
        openViews(keyFn);
        if (addWindow(&window, CENTERED, CENTERED, title, 2 * SIDE, 2 * SIDE)) mainBlockLoop();
        closeViews();
      },
      [&] {
        BWindow *w = livetest::dialog(title);
        ASSERT_NE(w, nullptr);
        EscapeAtEnd end{w};
        drive(w);
      });
}

}  // namespace liveviews

// The scene fixture with the renderer started, the view colours at their
// defaults, the views' drag state and tool tables reset, and the scene's
// updates and redraws drawing the four views.
class LiveViewsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    readyViewEditor();
    edit3dHooks.modeler3dUpdate = liveviews::redrawViews;
    edit3dHooks.modeler3dRedraw = liveviews::redrawViews;
  }
  void TearDown() override {
    lib3dClean();
    SceneTest::TearDown();
  }
};
