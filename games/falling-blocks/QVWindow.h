// The porting layer's DrawBitmap display: a window whose view shows the
// picture through an off-screen bitmap in the screen's colour space, the
// display thread converting the dirty rectangles into the bitmap and
// drawing them into the view (QVDraw.h). The other display modes and the
// switching between them are in QVModes.h.
//
// The window's top 19 rows are kept for the menu bar; the view below them
// shows the picture at the magnification. Closing the window asks the
// application to quit.
#pragma once

#include <View.h>
#include <Window.h>

class BBitmap;

// The picture's view: a redraw marks the part of the picture it covers
// dirty, so that the display thread repaints it. Its view colour is
// transparent, so a direct window's frame shows through it.
class QV_View : public BView {
 public:
  explicit QV_View(BRect frame);
  ~QV_View() override;
  void Draw(BRect updateRect) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
};

class QV_Window : public BWindow {
 public:
  explicit QV_Window(BRect frame);
  ~QV_Window() override;
  bool QuitRequested() override;
  void ScreenChanged(BRect frame, color_space space) override;
  void WindowActivated(bool active) override;
};

extern BWindow* qv_win;  // the window of the mode in use, or null
extern BBitmap* qv_bm;   // the DrawBitmap mode's off-screen bitmap, or null

// "Direct Access" held: makes sure the off-screen bitmap has the magnified
// size and the depth class's colour space (a new one otherwise) and points
// the display target and its one clip rectangle at it. False (no target)
// when the depth class has no bitmap space.
bool QV_MakeBitmap();
// "Direct Access" held: deletes the off-screen bitmap.
void QV_DeleteBitmap();
// The activation rule of the game's windows: keys are read while active;
// deactivation releases every held key; then pause on deactivate.
void QV_WindowActivated(bool active);
// Stops the display thread, closes the window and puts back the screen mode
// this session changed.
void QV_CloseDisplay();
