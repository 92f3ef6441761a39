// What the shape and curve editor tests share: the tool fixture with the
// curve module registered and its drag states reset, the spline resolution
// at its default 12, the status texts, warnings and cursor recorded, and
// the undo labels.
#pragma once
#include <string>
#include <vector>

#include "3dedcurv.h"
#include "tooltest.h"

class CurveTest : public PopupTest<ToolTest> {
 protected:
  void SetUp() override {
    PopupTest<ToolTest>::SetUp();
    ed3ddraw2dCurveResetDrag();
    ed3ddraw3dCurveResetDrag();
    ed3ddrawCurvRegister();
    edit3d.splineRes = 12;
    statusTexts().clear();
    warnings().clear();
    draw_->editCallback = [](int, const char *text) { statusTexts().push_back(text); };
    cursor() = -1;
    edit3dHooks.setCursor = [](int c) { cursor() = c; };
    edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *, const char *) {
      warnings().push_back(std::string(title) + ": " + text);
      return 1;
    };
  }
  void TearDown() override {
    ed3ddraw2dCurveResetDrag();
    ed3ddraw3dCurveResetDrag();
    PopupTest<ToolTest>::TearDown();
  }
  static std::vector<std::string> &statusTexts() {
    static std::vector<std::string> t;
    return t;
  }
  // The cursor last set, -1 for none.
  static int &cursor() {
    static int c = -1;
    return c;
  }
  static std::vector<std::string> &warnings() {
    static std::vector<std::string> w;
    return w;
  }
  static std::vector<std::string> undoLabels() {
    std::vector<std::string> out;
    for (int i = 0; i < edit3d.undoCount; i++)
      out.push_back(edit3d.undoRing[(edit3d.undoFirst + i) % UNDO_LEVELS].label);
    return out;
  }
  // The texts of the point popup of either editor with a point selected;
  // the straight and smooth tools are greyed unless two are.
  static std::vector<std::string> pointPopupTexts(bool two) {
    std::string pair = two ? "" : " (grey)";
    return {"View",
            "-",
            "Select points tool",
            "-",
            "Point Type",
            "Show",
            "-",
            "Move points tool",
            "Add point tool",
            "Remove selected points tool",
            "Straight tool" + pair,
            "Smooth tool" + pair,
            "Bevel tool (grey)"};
  }
  // The pixel of a plane point in view 1.
  static std::pair<int, int> px(float x, float y) { return {200 + (int)x, 200 - (int)y}; }
};
