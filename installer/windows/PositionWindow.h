// Placing the installer's windows and alerts at fractions of the free space
// of their screen.
#pragma once

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>

class BAlert;
class BWindow;

// Where a window of `frame` goes on a screen of `screen`: the free space is
// the screen inset by 6; the window's left top is the free space's right
// and bottom less the window's size, times h and v, kept inside the free
// space (a window larger than it sits at its left top).
BPoint WindowPlacement(BRect screen, BRect frame, float h, float v);
// Moves the window there (its screen's frame).
void PositionWindow(BWindow* window, float h, float v);
// Moves the window to `where` when the point lies in the screen inset by 8
// across and 26 down; otherwise as above.
void PositionWindow(BWindow* window, BPoint where, float h, float v);

// The installer's alert (empty title, buttons sized from the widest label,
// warning icon) with `fmt` formatted with `arg` (one "%s"; null: `fmt` as
// it is), placed at 0.5, 0.25. The caller shows it with Go(), which deletes
// it.
BAlert* NewPlacedAlert(const char* fmt, const char* arg, const char* button0,
                       const char* button1 = nullptr, const char* button2 = nullptr);
// Shows that alert and waits: the index of the pressed button.
int32 PlacedAlert(const char* fmt, const char* arg, const char* button0 = "OK",
                  const char* button1 = nullptr, const char* button2 = nullptr);

// The background of the installer's views and texts (230, 230, 230).
extern const rgb_color light_gray_background;
