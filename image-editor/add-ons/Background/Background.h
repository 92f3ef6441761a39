// Background: the converter add-on that makes the handed image the desktop
// background (a PNG at a fixed path dropped on the Backgrounds preferences
// by scripting), or, without an image, gives the host a screenshot as a new
// one-layer document named "ScreenShot".
#pragma once

#include "KorvaneAddOn.h"

class BBitmap;

// The exported file (through the path map) and the Backgrounds
// preferences' signature.
extern const char* const kWallpaperPath;
extern const char* const kBackgroundsSignature;

class BackgroundHook : public KorvaneConverter {
 public:
  // Does the whole job: exports `bitmap` when given, else takes a
  // screenshot. Reads "has_been_warned" from the settings.
  BackgroundHook(BMessage* settings, KorvaneCommon* common, KorvaneDocument* document,
                 BBitmap* bitmap);
  ~BackgroundHook() override;

  bool QuitRequested() override;
  status_t SaveState(BMessage* settings) override;

  // Writes the bitmap to `path` in the format of MIME type `mime` (the
  // last output format of the roster with that type; 0 when none) and
  // sets the file's type. The old file is replaced only by a whole new
  // one (written beside it and renamed over it). B_OK or the
  // translation's (or the file's) error; the bitmap stays the caller's.
  status_t SaveImage(BBitmap* bitmap, const char* path, const char* mime);

 private:
  void Export(BBitmap* bitmap);
  void Screenshot();

  bool fWarned;
};

// Sets the alpha byte of every pixel of a B_RGB32 or B_RGBA32 bitmap to
// 255; leaves other spaces and NULL alone.
void nuke_alpha(BBitmap* bitmap);

// The entry point the host calls.
KORVANE_EXPORT KorvaneConverter* instantiate_converter(BMessage* settings, KorvaneCommon* common,
                                                       KorvaneDocument* document, BBitmap* bitmap);
