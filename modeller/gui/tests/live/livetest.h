// What the live tests share on the test's side: the windows' pixels read
// back once everything is idle, colours of the modeller's cube, counts over
// rectangles of a picture, the dialog window now open, and pictures saved
// beside the test program (in the build folder) for people to look at.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <TestKit.h>
#include <Window.h>

#include <string>

#include "color.h"
#include "graphobj.h"
#include "tempdir.h"
#include "zkbe_app.h"

namespace livetest {

// The cube colour as 0xRRGGBB, as the foundation converts it.
inline uint32 cube(int index) { return (uint32)colorToRgb((unsigned char)index); }

// The cube colour as 0xRRGGBB, as the running application converts it.
inline uint32 rgbOf(int cubeIndex) { return (uint32)zkgui_app->colorToRgb32(cubeIndex) & 0xFFFFFF; }

// Sets the common head of a widget record: its kind, window and frame.
template <class T>
T *place(T *o, grWindowDef *owner, int type, int x, int y, int w, int h) {
  o->type = (unsigned char)type;
  o->owner = owner;
  o->x = x;
  o->y = y;
  o->width = w;
  o->height = h;
  return o;
}

// A window key function: Escape ends the window's loop.
inline int escapeEnds(int key) { return key == grKeyEscape ? -1 : 0; }

// The pointer moved onto the point, then a click there.
inline void clickAt(BWindow *w, BPoint p) {
  test_kit::MouseMove(w, p);
  test_kit::Click(w, p);
}

// The window's pixels once the logic thread and every looper are idle.
inline test_kit::Capture shown(BWindow *w) {
  test_kit::Capture shot;
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(test_kit::ReadPixels(w, &shot));
  return shot;
}

inline uint32 at(const test_kit::Capture &shot, int x, int y) { return shot.At(x, y) & 0xFFFFFF; }

// The pixels of the rectangle (inclusive) that have the colour.
inline int countIn(const test_kit::Capture &shot, int x1, int y1, int x2, int y2, uint32 color) {
  int n = 0;
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) n += at(shot, x, y) == color;
  return n;
}

inline bool anyIn(const test_kit::Capture &shot, int x1, int y1, int x2, int y2, uint32 color) {
  return countIn(shot, x1, y1, x2, y2, color) > 0;
}

// The pixels of the rectangle (inclusive) that differ between two shots.
inline int changedIn(const test_kit::Capture &a, const test_kit::Capture &b, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) n += at(a, x, y) != at(b, x, y);
  return n;
}

// The window of the dialog now open (the one closed before it is gone once
// everything is idle).
inline BWindow *dialog(const char *title) {
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  BWindow *w = test_kit::FindWindow(title, 10000000);
  EXPECT_NE(w, nullptr) << title;
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  return w;
}

inline void savePicture(BWindow *w, const char *name) {
  std::string png = testsupport::besideProgram(name);
  EXPECT_EQ(test_kit::SavePng(w, png.c_str()), B_OK);
  printf("picture: %s\n", png.c_str());
}

}  // namespace livetest
