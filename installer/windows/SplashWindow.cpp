// The splash window and its timer.
#include "SplashWindow.h"

#include "PositionWindow.h"

#include <AppDefs.h>
#include <Bitmap.h>
#include <Messenger.h>
#include <OS.h>

// Shows a picture until a three-second timer thread or a click sends B_QUIT_REQUESTED. The timer
// holds a BMessenger rather than the window, so if a click has closed the window first, its late
// message merely fails to be delivered. A null bitmap keeps the starting size and leaves the view
// blank.
SplashWindow::SplashWindow(BBitmap* bitmap)
    : BWindow(BRect(0, 0, 100, 100), "", B_MODAL_WINDOW, B_NOT_MOVABLE | B_NOT_RESIZABLE) {
  if (bitmap != nullptr) {
    ResizeTo(bitmap->Bounds().Width(), bitmap->Bounds().Height());
    PositionWindow(this, 0.5, 0.4);
  }
  AddChild(new SplashView(Bounds(), bitmap));
  BMessenger* messenger = new BMessenger(this);
  // Showing runs the window's thread, which takes the constructor's lock over.
  Show();
  thread_id timer = spawn_thread(timeout_thread, "", B_NORMAL_PRIORITY, messenger);
  // The thread owns the messenger once it runs; if it never starts, the messenger is deleted here
  // and no timer closes the window.
  if (timer < 0 || resume_thread(timer) != B_OK) delete messenger;
}

int32 timeout_thread(void* data) {
  BMessenger* messenger = static_cast<BMessenger*>(data);
  snooze(3000000);
  messenger->SendMessage(B_QUIT_REQUESTED);
  delete messenger;
  return 0;
}

SplashView::SplashView(BRect frame, BBitmap* bitmap)
    : BView(frame, "", B_FOLLOW_ALL, B_WILL_DRAW), fBitmap(bitmap) {}

void SplashView::Draw(BRect update) {
  if (fBitmap != nullptr) DrawBitmap(fBitmap, update, update);
}

void SplashView::MouseDown(BPoint) {
  BPoint point;
  uint32 buttons = 0;
  GetMouse(&point, &buttons);
  while (buttons != 0) {
    snooze(20000);
    GetMouse(&point, &buttons);
  }
  if (Bounds().Contains(point)) Window()->PostMessage(B_QUIT_REQUESTED);
}

void SwapComponents(uint32* pixels, int32 bytes) {
  // The top byte comes round to the bottom: 0x11223344 becomes 0x22334411.
  for (int32 i = 0; i < bytes / 4; i++) pixels[i] = (pixels[i] << 8) | (pixels[i] >> 24);
}
