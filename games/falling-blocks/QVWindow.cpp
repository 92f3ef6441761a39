// The DrawBitmap window, its view and the bitmap drawing of a pass.
#include "QVWindow.h"

#include "QVDisplay.h"
#include "QVDraw.h"
#include "QVKeys.h"
#include "QVTimers.h"

#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <View.h>

QV_Window* qv_win = nullptr;
QV_View* qv_view = nullptr;
BBitmap* qv_bm = nullptr;

namespace {

// Draws the dirty rectangles from the bitmap into the view ("Write ben" and
// "Direct Access" held by the pass).
void drawBitmap(int mag) {
  if (qv_win == nullptr || !qv_win->Lock()) return;
  for (int32 i = 0; i < qv_numur; i++) {
    QVRect r = qv_ur[i];
    BRect area = mag == 2 ? BRect(2 * r.left, 2 * r.top, 2 * r.right + 1, 2 * r.bottom + 1)
                          : BRect(r.left, r.top, r.right, r.bottom);
    qv_view->DrawBitmapAsync(qv_bm, area, area);
  }
  qv_win->Sync();
  qv_win->Unlock();
}

int32 depthClass(color_space space) {
  switch (space) {
    case B_CMAP8: return 1;
    case B_RGB15: return 2;
    case B_RGB16: return 3;
    case B_RGB32: return 4;
    default: return 0;
  }
}

}  // namespace

QV_View::QV_View(BRect frame) : BView(frame, "Video", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {
  SetViewColor(B_TRANSPARENT_32_BIT);
  SetLowColor(B_TRANSPARENT_32_BIT);
}

void QV_View::Draw(BRect updateRect) {
  const int32 mag = qv_mag > 0 ? qv_mag : 1;
  QV_RequestRepaint((int32)updateRect.left / mag, (int32)updateRect.top / mag,
                    (int32)updateRect.right / mag, (int32)updateRect.bottom / mag);
}

QV_Window::QV_Window(BRect frame)
    : BWindow(frame, "Vrellix", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {}

bool QV_Window::QuitRequested() {
  if (be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
  return true;
}

void QV_Window::WindowActivated(bool active) {
  if (active) {
    qv_inWin = 1;
  } else {
    QV_ReleaseAllDown();
    qv_inWin = 0;
  }
  QV_Activate(active);
}

bool QV_OpenBitmapWindow(int32 mag, color_space space) {
  const int32 depth = depthClass(space);
  if (qv_win != nullptr || qv_bits == nullptr || (mag != 1 && mag != 2) || depth == 0)
    return false;
  const int32 width = qv_basewidth * mag, height = qv_baseheight * mag;
  if (!QV_Fben().Acquire()) return false;
  delete qv_bm;
  qv_bm = new BBitmap(BRect(0, 0, width - 1, height - 1), space);
  qv_buffer = (uint8*)qv_bm->Bits();
  qv_bpr = qv_bm->BytesPerRow();
  qv_depthclass = depth;
  qv_mag = mag;
  qv_winmode = QV_MODE_BITMAP;
  qv_numclip = 1;
  qv_clip[0] = QVRect{0, 0, width - 1, height - 1};
  qv_drawBitmapHook = drawBitmap;
  qv_win = new QV_Window(BRect(0, 0, width - 1, height - 1 + QV_MENU_ROWS));
  qv_view = new QV_View(BRect(0, QV_MENU_ROWS, width - 1, height - 1 + QV_MENU_ROWS));
  qv_win->AddChild(qv_view);
  qv_view->MakeFocus();
  QV_Fben().Release();
  QV_StartDisplayTask();
  qv_win->Show();
  return true;
}

void QV_CloseDisplay() {
  QV_StopDisplayTask();
  if (qv_win != nullptr && qv_win->Lock()) qv_win->Quit();
  qv_win = nullptr;
  qv_view = nullptr;
  qv_buffer = nullptr;
  qv_drawBitmapHook = nullptr;
  delete qv_bm;
  qv_bm = nullptr;
}
