// The status window, its view and the progress sink that talks to it.
#include "StatusWindow.h"

#include "InstallMessages.h"
#include "PositionWindow.h"

#include <Button.h>
#include <Errors.h>
#include <Message.h>
#include <OS.h>
#include <StatusBar.h>

#include <stdio.h>
#include <string.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace {

// A message's answer: the sender waits for `handled`.
struct Exchange {
  // An Exchange lives on the stack of StatusSink::Answer(), so the view may touch it only until
  // the sender wakes. The mutex guards both flags.
  std::mutex mutex;
  std::condition_variable cond;
  bool handled = false;
  bool canceled = false;
};

const char* const kExchangeField = "_exchange";

// Ends the sender's wait with the answer; a message without the field has no one waiting and is
// ignored. Notifying under the lock matters: the sender cannot leave its wait and drop the
// Exchange before the lock is released.
void Finish(BMessage* message, bool canceled) {
  void* pointer = nullptr;
  if (message->FindPointer(kExchangeField, &pointer) != B_OK || pointer == nullptr) return;
  Exchange* exchange = static_cast<Exchange*>(pointer);
  std::lock_guard<std::mutex> lock(exchange->mutex);
  exchange->canceled = canceled;
  exchange->handled = true;
  exchange->cond.notify_all();
}

}  // namespace

StatusView::StatusView(BRect frame, const char* name)
    : BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW), fCancelled(true), fTotal(0), fCount(0) {
  fTrailing[0] = 0;
  BRect bounds = Bounds();
  fBar =
      new BStatusBar(BRect(10, 12, frame.Width() - 10, 26), "statusbar", "Progress!", "trailing");
  fBar->SetBarHeight(14);
  AddChild(fBar);
  fCancel = new BButton(
      BRect(bounds.right - 90, bounds.bottom - 34, bounds.right - 10, bounds.bottom - 10), "cancel",
      "Cancel", new BMessage('Canc'), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
  AddChild(fCancel);
}

void StatusView::AttachedToWindow() {
  SetViewColor(light_gray_background);
  // A control aims at its window by default, but 'Canc' is handled by this view.
  fCancel->SetTarget(this);
}

void StatusView::_Start(BMessage* message) {
  const char* text = "";
  message->FindString("text", &text);
  fTotal = 0;
  message->FindInt32("item count", &fTotal);
  fCount = 0;
  // The total becomes the bar's trailing label and the running count its trailing text, so the
  // third file of 12 reads "3 of 12".
  if (fTotal != 0)
    snprintf(fTrailing, sizeof(fTrailing), " of %d", (int)fTotal);
  else
    fTrailing[0] = 0;
  Window()->Show();
  Window()->Activate();
  fBar->Reset(text, fTrailing);
  // The engine's byte counts are 64-bit.
  int64 bytes = 0;
  if (message->FindInt64("bytes", &bytes) != B_OK) {
    int32 small = 0;
    message->FindInt32("bytes", &small);
    bytes = small;
  }
  fBar->SetMaxValue((float)bytes);
  fBar->Invalidate();
}

// Runs on the window's thread. A progress message must reach Finish() before its case returns, or
// the thread in Answer() waits on; a new kind sent through Answer() needs the same.
void StatusView::MessageReceived(BMessage* message) {
  switch (message->what) {
    case kInstallExtract:
      message->what = 'GeTs';
      message->AddString("text", "Installing: ");
      fCancel->SetEnabled(true);
      _Start(message);
      fCancelled = false;
      Finish(message, false);
      return;
    case 'GeTs':
      _Start(message);
      Finish(message, false);
      return;
    case kInstallFile: {
      fCount++;
      snprintf(fTrailing, sizeof(fTrailing), "%d", (int)fCount);
      const char* name = "";
      message->FindString("filename", &name);
      // A step of 0 changes the texts without moving the bar.
      fBar->Update(0, name, fTrailing);
      Finish(message, false);
      return;
    }
    case kInstallBytes: {
      int32 bytes = 0;
      message->FindInt32("bytes", &bytes);
      // Copied, because Update() replaces the strings these pointers belong to; Reset() below also
      // wipes them, along with the maximum and the value.
      const std::string text = fBar->Text();
      const std::string trailing = fBar->TrailingText();
      fBar->Update((float)bytes, text.c_str(), trailing.c_str());
      if (fCancelled) {
        // The label changes; the bar keeps its place.
        const float max = fBar->MaxValue();
        const float value = fBar->CurrentValue();
        const std::string trailingLabel = fBar->TrailingLabel();
        fBar->Reset("Canceling...", trailingLabel.c_str());
        fBar->SetMaxValue(max);
        fBar->SetTo(value, text.c_str(), trailing.c_str());
      }
      // The one place a cancel reaches the sender: the button only sets the flag, and the next
      // byte count carries it back.
      Finish(message, fCancelled);
      return;
    }
    case 'Canc':
      fCancelled = true;
      fCancel->SetEnabled(false);
      return;
    case kInstallDone:
      fTotal = 0;
      fCount = 0;
      fBar->SetText("Finished");
      fBar->SetTrailingText("");
      // This thread also does the drawing, so "Finished" must be painted and flushed before the
      // half-second sleep. The sender waits through it too, since Finish() comes last.
      Window()->UpdateIfNeeded();
      Window()->Flush();
      snooze(500000);
      fCancel->SetEnabled(false);
      Window()->Hide();
      fBar->Reset("Idle", "");
      fCancelled = false;
      Finish(message, false);
      return;
    default:
      break;
  }
  BView::MessageReceived(message);
}

StatusWindow::StatusWindow(BRect frame, const char* title)
    : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE) {
  MoveTo(-frame.Width() - 10, -frame.Height() - 10);
  AddChild(new StatusView(Bounds(), "statview"));
  PositionWindow(this, 0.5, 0.5);
  // Shown and hidden at once: the looper thread runs from now on and has
  // taken the constructor's lock over.
  BWindow::Show();
  BWindow::Hide();
}

void StatusWindow::Show() {
  if (IsHidden()) BWindow::Show();
}

// BWindow counts nested Show() and Hide() calls, so a second Hide() would need a second Show();
// the check keeps the count level.
void StatusWindow::Hide() {
  if (!IsHidden()) BWindow::Hide();
}

StatusSink::StatusSink(StatusWindow* window) {
  if (window->Lock()) {
    fView = BMessenger(window->FindView("statview"), window);
    window->Unlock();
  }
}

// Sends a copy with the Exchange attached and blocks until the view has handled it. Must not run
// on the window's own thread, which would then wait for itself. A failed send counts as not
// canceled.
bool StatusSink::Answer(BMessage* progress) {
  Exchange exchange;
  BMessage message(*progress);
  message.AddPointer(kExchangeField, &exchange);
  if (fView.SendMessage(&message) != B_OK) return false;
  std::unique_lock<std::mutex> lock(exchange.mutex);
  exchange.cond.wait(lock, [&] { return exchange.handled; });
  return exchange.canceled;
}
