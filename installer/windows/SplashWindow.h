// The installer's splash window: a picture shown for three seconds or
// until it is clicked (a press released outside keeps it). No install
// flow opens it.
#pragma once

#include <View.h>
#include <Window.h>

class BBitmap;

class SplashWindow : public BWindow {
 public:
  // The bitmap is the caller's and must outlive the window; null gives an
  // empty 100 x 100 window. The window shows itself.
  explicit SplashWindow(BBitmap* bitmap);
};

class SplashView : public BView {
 public:
  SplashView(BRect frame, BBitmap* bitmap);
  void Draw(BRect update) override;
  void MouseDown(BPoint where) override;

 private:
  BBitmap* fBitmap;
};

// Sleeps three seconds, then asks the window of the messenger (taken and
// deleted) to quit.
int32 timeout_thread(void* messenger);

// Rotates every whole 32-bit word of the pixels left by 8 bits.
void SwapComponents(uint32* pixels, int32 bytes);
