// A colour swatch for settings panels: its colour over a checkerboard, a
// click (of the set click count) asks the host's colour window to edit it,
// dropped and edited colours are taken, and it drags out as a colour and
// as the text "#RRGGBB". SetColorWindow is the request any panel can make.
#pragma once

#include <Control.h>

#include "KorvaneHost.h"

// The 8 x 8 checkerboard under colours that may be transparent (high over
// low), shared by the swatch and the colour sliders.
extern const pattern kChecker;

// Asks the host add-on "ColorWindowAddon" to edit `color`; it answers
// `target` with 'setC' messages. Nothing when common is NULL.
void SetColorWindow(KorvaneCommon* common, const char* title, const rgb_color& color,
                    BHandler* target);
// "#" and two upper-case hexadecimal digits for each of red, green, blue:
// new char[8], freed by the caller with delete[].
char* RGBtoText(const rgb_color& color);

enum { SWATCH_SET_COLOR = 'setC', SWATCH_CONFIGURE = 'conf' };

class KSwatchView : public BControl {
 public:
  // The title (not copied) is the tip and the colour window's title; with
  // a title one click opens the colour window, without none.
  KSwatchView(BRect frame, KorvaneCommon* common, const char* title, rgb_color color,
              BMessage* message);
  // Starts with opaque black.
  KSwatchView(BRect frame, KorvaneCommon* common, const char* title, BMessage* message);
  ~KSwatchView() override;

  void MessageReceived(BMessage* message) override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void SetEnabled(bool enabled) override;
  // The click count that opens the colour window; 0 never.
  virtual void SetClicks(int32 clicks);
  virtual void SetColor(const rgb_color& color);
  virtual void DrawOffscreen();
  virtual void Init();

  rgb_color Color() const { return fColor; }
  // Takes effect at the next redraw.
  void SetActive(bool active) { fActive = active; }
  // The 13 x 13 drag image (the caller's).
  BBitmap* make_bitmap();

 private:
  KorvaneCommon* fCommon;
  bool fActive;
  const char* fTitle;
  int32 fClicks;
  BBitmap* fBitmap;  // the swatch as drawn, B_RGB32 over the bounds
  rgb_color fColor;
};
