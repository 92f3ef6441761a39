// The preferences window "Mazlo Deluxe Preferences": the five game keys,
// the frame rate and the music settings, edited on a private copy of the
// preferences record that goes back to the game only on "Okay" or the close
// box.
#pragma once

#include "GamePrefs.h"

#include <Control.h>
#include <Messenger.h>
#include <StatusBar.h>
#include <Window.h>

#include <string>
#include <vector>

class BMenuField;
class BPopUpMenu;
class BRadioButton;

// The name shown for a key character ("TAB", "Left Arrow", "'a'", ...);
// fills buffer (at least 12 bytes) and returns it.
const char* KeyName(int16 character, char* buffer, size_t size);

// A field that takes the next single-byte key pressed for its role (its
// name: "Left", "Right", "Down", "Up" or "Pause") and stores the character
// and raw key code into the window's copy.
class GameKeyControl : public BControl {
 public:
  GameKeyControl(BRect frame, const char* name, int16 key);

  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void SetKeyName();
  const char* KeyNameText() const { return fName; }

 private:
  float fDescent;
  char fName[16];
};

// The frame rate, 1 ... 100 frames per second, set by pressing in the bar.
class GameSpeedBar : public BStatusBar {
 public:
  GameSpeedBar(BRect frame, const char* name, const char* label, const char* trailingLabel);

  void AttachedToWindow() override;
  void MouseDown(BPoint where) override;
  // The frame period in microseconds for the bar's rate.
  int64 ConvertSpeed() const;

 private:
  void ShowRate(float rate);
};

class PelkPrefsWindow : public BWindow {
 public:
  // prefs (the game's record) must outlive the window. musics lists the
  // sound manager's music file names; null when the sound manager is not
  // valid (the music controls are then disabled). owner gets 'rmPr' when
  // the window closes.
  PelkPrefsWindow(BPoint leftTop, GamePrefs* prefs, const std::vector<std::string>* musics,
                  BMessenger owner);
  ~PelkPrefsWindow() override;

  bool QuitRequested() override;
  void DispatchMessage(BMessage* message, BHandler* handler) override;
  const char* GetKeyName(int16 character);
  GamePrefs* GetPrefs() const { return fCopy; }

 private:
  BPopUpMenu* MusicMenu(const char* name, uint32 what, const char* current);
  void EnableMusicFields();

  bool fSaveOnClose;
  char fKeyName[16];
  GamePrefs* fGamePrefs;
  GamePrefs* fCopy;
  std::vector<std::string> fMusics;
  bool fSoundValid;
  BMessenger fOwner;
  BMenuField* fMusicFields[3];
};
