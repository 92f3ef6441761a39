// A view test's drawing judged by its pixels: the drawing runs on the logic
// thread of the real port layer, headless, into a window of the view's size
// standing for the view's own, and what the window then shows is read back.
#pragma once
#include <Screen.h>
#include <TestKit.h>
#include <gtest/gtest.h>

#include <functional>

#include "color.h"
#include "graphobj.h"
#include "porttest.h"
#include "zkbe_app.h"
#include "zkbe_main.h"

namespace viewpixels {

inline int &redraws() {
  static int count = 0;
  return count;
}
inline void countRedraw(int, int) { redraws()++; }

// Opens the window (the view's owner takes its id), waits until the
// platform has cleared it, runs draw and returns what the window shows.
inline test_kit::Capture drawn(grUserDef *view, const std::function<void()> &draw) {
  test_kit::Capture shot;
  interface_kit::SetScreenMode(1024, 768, B_RGB32);
  porttest::runPort([&] {
    redraws() = 0;
    int id = openWindow(0, 0, "view", view->width, view->height, 0, countRedraw, nullptr, nullptr);
    while (redraws() == 0) waitEvent(ZKBE_WAIT_FOREVER);
    int ownerId = view->owner->id;
    view->owner->id = id;
    draw();
    EXPECT_TRUE(test_kit::ReadPixels(zkbeFindWindow(id), &shot));
    view->owner->id = ownerId;
    closeWindow(id);
  });
  return shot;
}

// The colour of a palette index as a window shows it.
inline uint32 rgbOf(int color) { return (uint32)colorToRgb((unsigned char)color) & 0xFFFFFF; }

// The number of pixels of the colour within radius r of (x, y).
inline int near(const test_kit::Capture &shot, int x, int y, int r, uint32 rgb) {
  int count = 0;
  for (int j = y - r; j <= y + r; j++)
    for (int i = x - r; i <= x + r; i++)
      if (i >= 0 && j >= 0 && i < shot.width && j < shot.height) count += (shot.At(i, j) & 0xFFFFFF) == rgb;
  return count;
}

}  // namespace viewpixels
