// The installer's modal question windows: the asking thread shows the
// dialog and waits until the dialog's thread has ended; the dialog has
// written its answers through the asker's pointers by then. While the
// asker waits, its looper counts as waiting for the user (tests go on).
#pragma once

#include <Window.h>

namespace interface_kit {
class UserWait;
}

class ModalDialog : public BWindow {
 public:
  // Like BWindow's; the window is left locked by the constructing thread.
  ModalDialog(BRect frame, const char* title, window_type type, uint32 flags);
  ~ModalDialog() override;

  // Shows the window (locking it if needed) and waits until it has quit;
  // returns 0. The window is gone afterwards.
  int32 Go();

 private:
  friend void WaitForWindow(ModalDialog* window);

  interface_kit::UserWait* fWait = nullptr;
};

// Takes the window's thread, unlocks the window if the caller holds it,
// and waits for the thread to end (the window must have been shown).
void WaitForWindow(ModalDialog* window);
