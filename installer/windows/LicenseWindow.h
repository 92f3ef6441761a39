// The licence-agreement window "license" (modal, "Agree" / "Disagree"),
// and two drawing pieces the installer's windows share: LabelView, a
// read-only word-wrapped text in the plain font at size 10, and
// DrawHSeparator, an etched horizontal line.
//
// The licence's formatting is a flattened run array (BTextView's layout);
// one that does not follow the layout is ignored and the text shown in the
// fixed font at size 11, as without one. A run larger than 72 is shown at
// 72.
#pragma once

#include "ModalDialog.h"

#include <TextView.h>
#include <View.h>

class LabelView : public BTextView {
 public:
  LabelView(BRect frame, const char* text);

  void AttachedToWindow() override;
  void FrameResized(float width, float height) override;
};

void DrawHSeparator(float left, float right, float y, BView* view);

class LicenseWindow : public ModalDialog {
 public:
  // Copies the text (`length` bytes) and the formatting (`styleLength`
  // bytes, null for none); clears *declined, positions and shows the
  // window, which stays locked by the constructing thread: nothing the
  // user does reaches it until the caller waits (WaitForWindow), then
  // reads *declined.
  LicenseWindow(const char* text, bool* declined, int32 length, const char* formatting,
                int32 styleLength);

  bool QuitRequested() override;

 private:
  bool* fDeclined;
};

class LicenseView : public BView {
 public:
  LicenseView(BRect frame, const char* text, int32 length, const char* formatting,
              int32 styleLength);
  ~LicenseView() override;

  void AttachedToWindow() override;
  void FrameResized(float width, float height) override;

 private:
  BTextView* fText = nullptr;
  char* fLicence;
  int32 fLength;
  char* fFormatting;
  int32 fStyleLength;
};
