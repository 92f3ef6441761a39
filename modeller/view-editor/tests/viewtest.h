// What the view tests share: a fresh edit state (the scene fixture) with
// one view object standing for view 1 (418 x 418 at the window's origin,
// so its drawing area is 400 x 400 centred on (200, 200), iso, looking
// along +z, zoom 1: world (x, y) is pixel (200 + x, 200 - y)), the renderer
// set to iso scale 1 and field of view 800 as a draw leaves it, the view
// colours at their defaults, the module's drag state and tables reset,
// and gestures sent through objEvent as the toolkit sends them.
#pragma once
#include <TestKit.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3deddraw.h"
#include "3drender.h"
#include "action3d.h"
#include "facesnap.h"
#include "grmenu.h"
#include "scenetest.h"
#include "viewstate.h"

// The views link the port layer, whose logic entry is the program's: most
// of these tests never start the port; those judging a drawing by its
// pixels run it through porttest (viewpixels.h).
#include "porttest.h"

class ViewTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    readyViewEditor();
    test_kit::SetModifiers(0);
    memset(&window_, 0, sizeof window_);
    draw_ = newEd3dDraw(&edit3d, nullptr);
    memset((void *)&view_, 0, sizeof view_);
    ed3ddrawInitObject(&view_, draw_);
    view_.owner = &window_;
    view_.width = view_.height = 418;
    setView1();
    edit3d.viewCamera.position.local = {-150 / sqrtf(3), -150 / sqrtf(3), -150 / sqrtf(3)};
    edit3d.viewCamera.direction.local = {1 / sqrtf(3), 1 / sqrtf(3), 1 / sqrtf(3)};
    lib3dSetIsoScale(1);
    lib3dSetFov(800);
    tools().clear();
  }
  void TearDown() override {
    test_kit::SetModifiers(0);
    freeEd3dDraw(draw_);
    lib3dClean();
    ed3ddrawResetTables();
    SceneTest::TearDown();
  }

  // View 1 of the main window: iso wire view along +z at depth 150.
  void setView1() {
    draw_->drawType = ED3D_WIRE_ALL;
    draw_->lightAtUser = 1;
    draw_->isoView = 1;
    draw_->zoom = 1;
    draw_->centerX = draw_->centerY = 500;
    matrixSetUnit(&draw_->worldToView);
    draw_->worldToView.m[2][3] = 150;
  }
  // Looking along +x (view 2): screen x is world z, y is y, depth 150.
  void setSideView() {
    matrixSetUnit(&draw_->worldToView);
    draw_->worldToView.m[0][0] = 0;
    draw_->worldToView.m[0][2] = 1;
    draw_->worldToView.m[2][0] = 1;
    draw_->worldToView.m[2][2] = 0;
    draw_->worldToView.m[2][3] = 150;
  }
  // The same looking along +z in perspective (view 4's projection).
  void setPerspective() {
    setView1();
    draw_->isoView = 0;
  }

  int send(int type, int x, int y, int key = 0) { return objEvent(type, x, y, key, &view_); }
  int key(int k) { return send(grEvKey, 200, 200, k); }
  void drag(int x0, int y0, int x1, int y1) {
    send(grEvButtonDown, x0, y0);
    send(grEvDrag, x1, y1);
    send(grEvButtonUp, x1, y1);
  }

  // The pixel of a world point in this view.
  std::pair<int, int> pixelOf(vector3d w) {
    point3dDef p{};
    p.local = w;
    ed3ddrawPointCoord(&view_, &p, ed3ddrawScale(draw_));
    int x, y;
    ed3ddrawPointPixel(&view_, &p, &x, &y);
    return {x, y};
  }

  // A tool handler recording the events it is given.
  static std::vector<std::string> &tools() {
    static std::vector<std::string> t;
    return t;
  }
  static int recordingTool(int type, int x, int y, int key, grObjDef *) {
    tools().push_back(std::to_string(type) + " " + std::to_string(x) + "," + std::to_string(y) +
                      (key ? " key " + std::to_string(key) : ""));
    return 1;
  }

  grWindowDef window_;
  grUserDef view_;
  ed3dDrawDef *draw_ = nullptr;
};

// A view test (or one built on it) whose window is registered, so that its
// popups show, with a popup's item texts and the choice of an item.
template <class Base>
class PopupTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    this->window_.id = 42;
    addElem(&grWindowList, &this->window_);
  }
  void TearDown() override {
    delElem(&grWindowList, &this->window_);
    Base::TearDown();
  }
  // The items' texts in order ("-" for a separator), greyed ones marked.
  static std::vector<std::string> texts(const popupMenuDef *popup) {
    std::vector<std::string> out;
    for (int i = 0; i < popup->nbItems; i++)
      out.push_back(std::string(popup->items[i].text ? popup->items[i].text : "-") +
                    (popup->items[i].kind == MENU_ITEM_DISABLED ? " (grey)" : ""));
    return out;
  }
  // Chooses item i as a release on it does; 1 for an item doing nothing.
  static int choose(popupMenuDef *popup, int i) {
    popup->current = i;
    return popup->items[i].callback ? popup->items[i].callback(popup) : 1;
  }
};
