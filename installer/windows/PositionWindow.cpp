// Window placement for the installer's windows.
#include "PositionWindow.h"

#include <Alert.h>
#include <Screen.h>
#include <Window.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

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

BAlert* NewPlacedAlert(const char* fmt, const char* arg, const char* button0, const char* button1,
                       const char* button2) {
  std::string text = fmt != nullptr ? fmt : "";
  if (arg != nullptr) {
    // Room for both texts: "%s" itself is replaced.
    std::string formatted(text.size() + strlen(arg) + 1, '\0');
    snprintf(&formatted[0], formatted.size(), text.c_str(), arg);
    formatted.resize(strlen(formatted.c_str()));
    text = formatted;
  }
  BAlert* alert =
      new BAlert("", text.c_str(), button0, button1, button2, B_WIDTH_FROM_WIDEST, B_WARNING_ALERT);
  PositionWindow(alert, 0.5f, 0.25f);
  return alert;
}

int32 PlacedAlert(const char* fmt, const char* arg, const char* button0, const char* button1,
                  const char* button2) {
  return NewPlacedAlert(fmt, arg, button0, button1, button2)->Go();
}
