// The install's progress window "Install": a status bar with the current
// file and the count of files done, and "Cancel". The engine drives its
// view "statview" only by messages ("Extr", "GeTs", "CFln", "Uprg",
// "Done"); StatusSink is the engine's progress sink that sends them and
// waits until the view has handled each one, reading "canceled" from the
// view's answer to "Uprg".
//
// Ownership: the window is a looper (ended by Quit); the sink does not own
// the window.
#pragma once

#include "SPackData.h"

#include <Messenger.h>
#include <View.h>
#include <Window.h>

class BButton;
class BStatusBar;

class StatusView : public BView {
 public:
  StatusView(BRect frame, const char* name);

  void AttachedToWindow() override;
  void MessageReceived(BMessage* message) override;

  bool Cancelled() const { return fCancelled; }

 private:
  void _Start(BMessage* message);

  BStatusBar* fBar;
  BButton* fCancel;
  bool fCancelled;
  int32 fTotal;
  int32 fCount;
  char fTrailing[40];
};

class StatusWindow : public BWindow {
 public:
  StatusWindow(BRect frame, const char* title);

  // Showing a shown window and hiding a hidden one do nothing.
  void Show() override;
  void Hide() override;
};

class StatusSink : public ProgressSink {
 public:
  explicit StatusSink(StatusWindow* window);
  // Delivers the message to the view and waits until it was handled; true
  // when the view answered "canceled" (to "Uprg").
  bool Answer(BMessage* progress) override;

 private:
  BMessenger fView;
};
