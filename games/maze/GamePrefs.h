// The maze game's preferences record with its hall of fame, the file
// "Mazlo Data" that stores it, and the screen-dependent layout.
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

// One hall-of-fame entry (44 bytes in the file).
struct ScoreList {
  char name[32];  // NUL-terminated player name
  int32 score;
  int16 levels;  // levels completed in that game
  int16 mode;    // play mode of that game: 1 linear, 2 random
  int32 date;    // seconds since 1970
};

enum { kKeyLeft = 0, kKeyRight, kKeyDown, kKeyUp, kKeyPause, kKeyCount };
enum { kScoreCount = 10 };
const bigtime_t kFrameRate = 33333;  // frame period for 30 frames per second
const size_t kPrefsFileSize = 1632;
extern const char* const kPrefsFileName;  // "Mazlo Data"

// The record in memory. The file is this record packed field by field,
// little-endian; reserved bytes are kept as read.
struct GamePrefs {
  int16 keyChar[kKeyCount];  // what KeyDown compares
  uint8 reserved0[2];
  int32 keyCode[kKeyCount];  // what the keyboard poll tests
  float unusedFloat;
  int64 framePeriod;  // microseconds between animation steps, at least 1
  int16 musicMode;    // 0 none, 1 random, 2 selected
  int16 playMode;     // 1 linear, 2 random
  uint8 eatingSound;
  uint8 soundsInGame;
  uint8 musicInGame;
  uint8 reserved1;
  int16 cycleMusic;  // bit 0 in menus, bit 1 in game
  int16 startLevel;  // 0-based level number for linear play
  char startFile[256];
  char menuMusic[256];
  char gameMusic[256];
  char scoreMusic[256];
  ScoreList scores[kScoreCount];  // best first
  uint8 reserved2[68];
  uint8 flags;  // bit 0: do not warn again about the screen
  uint8 reserved3[43];
};

// Fills the ten entries with the default names and scores 10000 ... 1000,
// dated now.
void ZapOutScores(ScoreList* scores);
// A record of defaults (all other bytes zero).
void DefaultPrefs(GamePrefs* prefs);

// Packs the record into exactly kPrefsFileSize bytes.
void EncodePrefs(const GamePrefs& prefs, uint8* out);
// Unpacks kPrefsFileSize bytes. Every string is NUL-terminated by force and
// a frame period below 1 becomes 1, so nothing read can overrun or divide by
// zero later.
void DecodePrefs(const uint8* data, GamePrefs* prefs);

// Reads the file at path; false (record untouched) when it is no regular file
// (a FIFO or device there is refused without waiting), cannot be opened or
// holds other than kPrefsFileSize bytes (said on stderr unless it is missing).
bool ReadPrefs(const char* path, GamePrefs* prefs);
// Replaces the file through a safe save (SafeSave.h), so a failed write - a
// full disk, the file-size limit - keeps the old preferences. On failure reports
// "Could not write preferences." through DisplayFatalError and returns false.
bool WritePrefs(const char* path, const GamePrefs& prefs);

// The game image and sprite sizes chosen from the main screen.
struct GameLayout {
  int16 sprSide;     // 28 or 36
  int16 sprSteps;    // 32-bit words in one sprite row
  int16 pixelSpeed;  // pixels moved per animation step
  int32 windowWidth;
  int32 windowHeight;
  BRect playBounds;  // the 20 x 15-cell maze, centred
  bool bigSprites;
};

// The layout for a screen of that width: the big one only when strictly
// wider than 800 pixels.
GameLayout LayoutForScreen(int32 screenWidth);
// Whether start-up should advise an 8-bit 800 x 600 or bigger screen.
bool ScreenDeservesWarning(const GamePrefs& prefs, color_space space, int32 width, int32 height);
