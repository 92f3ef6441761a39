// Injected pointer input for the GUI library's live tests: every move and
// click is handled (the program idle) before the next one comes.
#pragma once

#include <Point.h>
#include <TestKit.h>
#include <Window.h>

namespace zksguiinput {

// The pointer moved onto (x, y) in the window.
inline void moveTo(BWindow *w, int x, int y) {
  test_kit::MouseMove(w, BPoint(x, y));
  test_kit::WaitUntilIdle();
}

// The pointer moved onto (x, y), then a click there.
inline void click(BWindow *w, int x, int y) {
  moveTo(w, x, y);
  test_kit::Click(w, BPoint(x, y));
  test_kit::WaitUntilIdle();
}

}  // namespace zksguiinput
