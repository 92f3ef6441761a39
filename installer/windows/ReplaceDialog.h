// The replace dialog: an item to install meets an existing one and the
// package says to ask. Three choices (replace 2, rename the existing item
// 1, skip 0), "Don't ask again", "Continue Install" and "Cancel Install"
// (B_CANCELED). The asking thread waits in Go() and then reads the choice
// and the flag it handed in.
#pragma once

#include "ModalDialog.h"

#include <View.h>

class ReplaceDialog : public ModalDialog {
 public:
  // The radio button of *choice starts on; the text is the caller's (it
  // must outlive Go()).
  ReplaceDialog(int32* choice, bool* dontAsk, const char* text, uint8 kind);

  bool QuitRequested() override;
  void MessageReceived(BMessage* message) override;

 private:
  int32* fChoice;
  bool* fDontAsk;
};

class ReplaceView : public BView {
 public:
  ReplaceView(BRect frame, int16 choice, const char* text, uint8 kind);

  void AttachedToWindow() override;
  void Draw(BRect update) override;

 private:
  int16 fChoice;
  const char* fText;
  uint8 fKind;
};

// The radio labels of a kind of conflict: replace (choice 2), rename
// (choice 1), skip (choice 0).
struct ReplaceLabels {
  const char* replace;
  const char* rename;
  const char* skip;
};
ReplaceLabels ReplaceLabelsFor(uint8 kind);
