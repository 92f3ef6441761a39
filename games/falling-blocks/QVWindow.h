// The porting layer's DrawBitmap display: a window whose view shows the
// picture through an off-screen bitmap in the screen's colour space, the
// display thread converting the dirty rectangles into the bitmap and
// drawing them into the view (QVDraw.h).
//
// The window's top 19 rows are kept for the menu bar; the view below them
// shows the picture at the magnification. Closing the window asks the
// application to quit. Made and ended from one thread at a time.
#pragma once

#include <View.h>
#include <Window.h>

class BBitmap;

// The picture's view: a redraw marks the part of the picture it covers
// dirty, so that the display thread repaints it.
class QV_View : public BView {
public:
  explicit QV_View(BRect frame);
  void Draw(BRect updateRect) override;
};

class QV_Window : public BWindow {
public:
  explicit QV_Window(BRect frame);
  bool QuitRequested() override;
  void WindowActivated(bool active) override;
};

extern QV_Window* qv_win;
extern QV_View* qv_view;
extern BBitmap* qv_bm;

// Makes the DrawBitmap window for the picture at magnification mag (1 or
// 2) with its bitmap in colour space space (B_CMAP8, B_RGB15, B_RGB16 or
// B_RGB32), points the display target at the bitmap and starts the
// display thread; the window is shown. False when a window exists or the
// arguments are not handled.
bool QV_OpenBitmapWindow(int32 mag, color_space space);
// Stops the display thread and closes the window.
void QV_CloseDisplay();
