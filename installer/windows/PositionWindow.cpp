// Window placement for the installer's windows.
#include "PositionWindow.h"

#include <Screen.h>
#include <Window.h>

#include <algorithm>

const rgb_color light_gray_background = {230, 230, 230, 0};

BPoint WindowPlacement(BRect screen, BRect frame, float h, float v) {
  BRect free = screen.InsetByCopy(6, 6);
  const float width = frame.Width();
  const float height = frame.Height();
  float x = (free.right - width) * h;
  float y = (free.bottom - height) * v;
  // Kept inside on the right and bottom first, so that a window larger than
  // the free space ends at its left top rather than off screen.
  if (x + width > free.right) x = free.right - width;
  if (y + height > free.bottom) y = free.bottom - height;
  return BPoint(std::max(free.left, x), std::max(free.top, y));
}

void PositionWindow(BWindow* window, float h, float v) {
  BScreen screen(window);
  window->MoveTo(WindowPlacement(screen.Frame(), window->Frame(), h, v));
}

void PositionWindow(BWindow* window, BPoint where, float h, float v) {
  BScreen screen(window);
  BRect inside = screen.Frame().InsetByCopy(8, 26);
  if (inside.Contains(where)) {
    window->MoveTo(where);
    return;
  }
  PositionWindow(window, h, v);
}
