// Showing a modal dialog and waiting for its thread.
#include "ModalDialog.h"

#include <OS.h>
#include <Scripts.h>

ModalDialog::ModalDialog(BRect frame, const char* title, window_type type, uint32 flags)
    : BWindow(frame, title, type, flags) {}

// Releases an asker that is still waiting, however the window came to be destroyed.
ModalDialog::~ModalDialog() {
  if (fWait != nullptr) fWait->Answer(0);
}

int32 ModalDialog::Go() {
  interface_kit::UserWait wait;
  if (!IsLocked() && !Lock()) return 0;
  fWait = &wait;
  if (IsHidden()) Show();
  WaitForWindow(this);
  return 0;
}

void WaitForWindow(ModalDialog* window) {
  interface_kit::UserWait* own = nullptr;
  if (window->fWait == nullptr) {
    own = new interface_kit::UserWait;
    window->fWait = own;
  }
  interface_kit::UserWait* wait = window->fWait;
  // Read before the unlocking below, because from then on the window may quit and delete itself;
  // afterwards only these local copies are used. When Go supplied the wait object, own stays null
  // and the final delete does nothing.
  thread_id thread = window->Thread();
  while (window->IsLocked()) window->Unlock();
  wait->Wait();
  wait_for_thread(thread, nullptr);
  delete own;
}
