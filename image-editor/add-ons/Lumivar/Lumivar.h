// Lumivar: the colour-management add-on that applies a display gamma to
// single colours and to rectangles of 32-bit bitmaps through a 256-entry
// table, with a slider view to set the gamma (1.00 to 3.00).
#pragma once

#include <View.h>

#include "KorvaneAddOn.h"

class GammaCMS;
class SpinSlider;

enum { GAMMA_SET = 'setG' };

// The slider panel. It changes its GammaCMS's gamma on "setG". The view
// and the CMS may end in either order: whichever goes first unlinks itself
// from the other.
class GammaConfig : public BView {
 public:
  explicit GammaConfig(GammaCMS* cms);
  ~GammaConfig() override;

  void MessageReceived(BMessage* message) override;
  void AttachedToWindow() override;

  SpinSlider* Slider() const { return fSlider; }

 private:
  friend class GammaCMS;
  SpinSlider* fSlider;
  GammaCMS* fCMS;
};

class GammaCMS : public KorvaneCMS {
 public:
  // Reads the double "gamma" of the settings (1.8 without one), clamped
  // to 1.0..3.0; a value that is not a number gives 1.8.
  explicit GammaCMS(BMessage* settings);
  // Deletes the configuration view unless a window holds it (the window
  // then deletes it, and the view no longer reaches this object).
  ~GammaCMS() override;

  status_t SaveState(BMessage* settings) override;
  // MapBitmap without its result.
  void Transform(BBitmap* bitmap, BRect rect) override;
  // Red, green and blue through the table; alpha stays. Nothing without
  // an output.
  void Transform(rgb_color in, rgb_color* out) override;
  BView* GetConfigView() override;

  // Maps blue, green and red of every pixel of rect (cut to the bitmap)
  // in place; alpha stays. B_BAD_VALUE, with nothing changed, for a
  // missing bitmap or one that is not 32-bit.
  status_t MapBitmap(BBitmap* bitmap, BRect rect);

  double Gamma() const { return fGamma; }
  // Sets the gamma (clamped as at construction) and rebuilds the table.
  void SetGamma(double gamma);
  const uint8* Table() const { return fTable; }

 private:
  friend class GammaConfig;
  double fGamma;
  uint8 fTable[256];
  GammaConfig* fConfig;
};

// The gamma a stored or given value stands for: 1.0..3.0, 1.8 for NaN.
double ClampGamma(double gamma);
// table[i] = 255 * (i / 255) ^ (1.8 / gamma), truncated.
void BuildGammaTable(double gamma, uint8 table[256]);

// The entry point the host calls.
KORVANE_EXPORT KorvaneCMS* instantiate_cms(BMessage* settings);
