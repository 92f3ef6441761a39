// The DrawBitmap window, its view, its off-screen bitmap and the bitmap
// drawing of a pass.
#include "QVWindow.h"

#include "QVDisplay.h"
#include "QVDraw.h"
#include "QVKeys.h"
#include "QVModes.h"
#include "QVTimers.h"

#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <Screen.h>
#include <View.h>

// Shows the picture in a window by way of an off-screen bitmap and passes the window's events on
// to the rest of the porting layer. QV_MakeBitmap points the shared drawing target at the bitmap
// and installs drawBitmap as the hook that copies the dirty rectangles to the view. A redraw
// request only marks an area dirty, and activation changes key reading and pausing.
BWindow* qv_win = nullptr;
BBitmap* qv_bm = nullptr;

namespace {

// Draws the dirty rectangles from the bitmap into the view ("Write ben" and
// "Direct Access" held by the pass).
void drawBitmap(int mag) {
  if (qv_win == nullptr || qv_view == nullptr || qv_bm == nullptr || !qv_win->Lock()) return;
  for (int32 i = 0; i < qv_numur; i++) {
    QVRect r = qv_ur[i];
    // Both edges of a rectangle are included, hence the + 1: picture columns 10..19 become 20..39
    // when doubled.
    BRect area = mag == 2 ? BRect(2 * r.left, 2 * r.top, 2 * r.right + 1, 2 * r.bottom + 1)
                          : BRect(r.left, r.top, r.right, r.bottom);
    qv_view->DrawBitmapAsync(qv_bm, area, area);
  }
  // Waits until the queued draws are done, so that the bitmap can be changed again after this
  // returns.
  qv_win->Sync();
  qv_win->Unlock();
}

}  // namespace

bool QV_MakeBitmap() {
  if (qv_screencs < 1 || qv_screencs > 4) return false;
  const color_space space = qv_colorspaces[qv_screencs - 1];
  const BRect bounds(0, 0, qv_magwidth - 1, qv_magheight - 1);
  if (qv_bm == nullptr || qv_bm->Bounds() != bounds || qv_bm->ColorSpace() != space) {
    delete qv_bm;
    qv_bm = new BBitmap(bounds, space);
  }
  // Set again even when the bitmap is reused, since the target may have been pointed elsewhere
  // meanwhile.
  qv_buffer = (uint8*)qv_bm->Bits();
  qv_bpr = qv_bm->BytesPerRow();
  qv_numclip = 1;
  qv_clip[0] = QVRect{0, 0, qv_magwidth - 1, qv_magheight - 1};
  qv_drawBitmapHook = drawBitmap;
  return true;
}

void QV_DeleteBitmap() {
  // The target is cleared only when it points into this bitmap; another mode's target stays.
  if (qv_buffer != nullptr && qv_bm != nullptr && qv_buffer == (uint8*)qv_bm->Bits())
    qv_buffer = nullptr;
  delete qv_bm;
  qv_bm = nullptr;
}

QV_View::QV_View(BRect frame) : BView(frame, "Video", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {
  SetViewColor(B_TRANSPARENT_32_BIT);
  SetLowColor(B_TRANSPARENT_32_BIT);
}

QV_View::~QV_View() {}

void QV_View::Draw(BRect updateRect) {
  // Read once, so the value tested is the value divided by; 0 or less counts as 1.
  const int32 given = qv_mag;
  const int32 mag = given > 0 ? given : 1;
  QV_RequestRepaint((int32)updateRect.left / mag, (int32)updateRect.top / mag,
                    (int32)updateRect.right / mag, (int32)updateRect.bottom / mag);
}

void QV_View::MouseMoved(BPoint, uint32, const BMessage*) {}

QV_Window::QV_Window(BRect frame)
    : BWindow(frame, "Vrellix", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {}

QV_Window::~QV_Window() {
  if (qv_full) QV_ShowCursor();
}

bool QV_Window::QuitRequested() {
  if (be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
  return true;
}

void QV_Window::ScreenChanged(BRect frame, color_space space) {
  QV_ScreenChanged(frame, space, true);
}

void QV_Window::WindowActivated(bool active) { QV_WindowActivated(active); }

void QV_WindowActivated(bool active) {
  if (active) {
    qv_inWin = 1;
  } else {
    // Held keys are released before QV_Activate, which may suspend the main task.
    QV_ReleaseAllDown();
    qv_inWin = 0;
  }
  QV_Activate(active);
}

void QV_CloseDisplay() {
  // The display thread goes first, because its drawing uses the window and the bitmap removed
  // below.
  QV_StopDisplayTask();
  // Quit needs the lock held and deletes the window itself, so only the pointer is cleared
  // afterwards.
  if (qv_win != nullptr && qv_win->Lock()) qv_win->Quit();
  qv_win = nullptr;
  qv_view = nullptr;
  qv_menubar = nullptr;
  qv_buffer = nullptr;
  qv_drawBitmapHook = nullptr;
  delete qv_bm;
  qv_bm = nullptr;
  QV_RestoreScreen();
  qv_modeMade = false;
}
