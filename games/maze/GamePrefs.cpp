// Packing, reading and writing of "Mazlo Data", and the screen layout.
#include "GamePrefs.h"

#include "Fatal.h"

#include <RegularFile.h>
#include <SafeSave.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

const char* const kPrefsFileName = "Mazlo Data";

namespace {

// Little-endian field packer and unpacker over a fixed block.
struct Packer {
  // Next byte to write. It moves on with each call and there is no end check, so the caller's
  // block must have room for every field.
  uint8* p;
  void bytes(const void* v, size_t n) {
    memcpy(p, v, n);
    p += n;
  }
  // Writes the lowest n bytes of v, least significant first, whatever the byte order of the
  // machine: v = 0x0161 with n = 2 gives 61 01.
  void u(uint64 v, int n) {
    for (int i = 0; i < n; i++) *p++ = (uint8)(v >> (8 * i));
  }
};

struct Unpacker {
  const uint8* p;
  void bytes(void* v, size_t n) {
    memcpy(v, p, n);
    p += n;
  }
  uint64 u(int n) {
    uint64 v = 0;
    // Each byte is widened to 64 bits before the shift; in a plain int the shifts needed for an
    // 8-byte field would be undefined.
    for (int i = 0; i < n; i++) v |= (uint64)*p++ << (8 * i);
    return v;
  }
};

// Taking the array by reference lets N be its real size; a plain pointer would not compile here.
template <size_t N>
void terminate(char (&text)[N]) {
  text[N - 1] = '\0';
}

void copyText(char* to, size_t size, const char* from) { snprintf(to, size, "%s", from); }

}  // namespace

void ZapOutScores(ScoreList* scores) {
  // Read once so that all ten entries carry the same date.
  int32 now = (int32)time(nullptr);
  for (int i = kScoreCount - 1; i >= 0; i--) {
    // Clearing the entry first leaves no stray bytes behind the name's terminator, and EncodePrefs
    // writes the whole name array to the file.
    memset(&scores[i], 0, sizeof scores[i]);
    copyText(scores[i].name, sizeof scores[i].name, "Tervolin\xE2\x80\xA6");
    // Index 0 gets 10 * 1000 = 10000 and index 9 gets 1 * 1000, which keeps the table best first.
    scores[i].score = (kScoreCount - i) * 1000;
    scores[i].levels = 1;
    scores[i].mode = 1;
    scores[i].date = now;
  }
}

void DefaultPrefs(GamePrefs* prefs) {
  memset(prefs, 0, sizeof *prefs);
  static const int16 chars[kKeyCount] = {28, 29, 31, 30, 32};
  static const int32 codes[kKeyCount] = {0x61, 0x63, 0x62, 0x57, 0x5e};
  for (int i = 0; i < kKeyCount; i++) {
    prefs->keyChar[i] = chars[i];
    prefs->keyCode[i] = codes[i];
  }
  prefs->unusedFloat = 1.0f;
  prefs->framePeriod = kFrameRate;
  prefs->musicMode = 2;
  prefs->playMode = 1;
  prefs->eatingSound = 1;
  prefs->soundsInGame = 1;
  prefs->musicInGame = 0;
  prefs->cycleMusic = 1;
  prefs->startLevel = 0;
  copyText(prefs->startFile, sizeof prefs->startFile, "Pelk Levels");
  copyText(prefs->menuMusic, sizeof prefs->menuMusic, "UralVolga");
  copyText(prefs->gameMusic, sizeof prefs->gameMusic, "'dlaczego?'");
  copyText(prefs->scoreMusic, sizeof prefs->scoreMusic, "4aces");
  ZapOutScores(prefs->scores);
}

// The order of these calls is the file format, and DecodePrefs must mirror it. The sizes add up to
// kPrefsFileSize: 44 bytes up to framePeriod, 12 of modes and switches, 1024 of strings, 440 for
// ten scores and 112 for the tail make 1632.
void EncodePrefs(const GamePrefs& prefs, uint8* out) {
  Packer w{out};
  for (int16 c : prefs.keyChar) w.u((uint16)c, 2);
  w.bytes(prefs.reserved0, sizeof prefs.reserved0);
  for (int32 c : prefs.keyCode) w.u((uint32)c, 4);
  uint32 f;
  // Copies the float's bit pattern; a cast would convert the value to an integer and lose its
  // fraction.
  memcpy(&f, &prefs.unusedFloat, 4);
  w.u(f, 4);
  w.u((uint64)prefs.framePeriod, 8);
  w.u((uint16)prefs.musicMode, 2);
  w.u((uint16)prefs.playMode, 2);
  w.u(prefs.eatingSound, 1);
  w.u(prefs.soundsInGame, 1);
  w.u(prefs.musicInGame, 1);
  w.u(prefs.reserved1, 1);
  w.u((uint16)prefs.cycleMusic, 2);
  w.u((uint16)prefs.startLevel, 2);
  w.bytes(prefs.startFile, 256);
  w.bytes(prefs.menuMusic, 256);
  w.bytes(prefs.gameMusic, 256);
  w.bytes(prefs.scoreMusic, 256);
  for (const ScoreList& s : prefs.scores) {
    w.bytes(s.name, sizeof s.name);
    w.u((uint32)s.score, 4);
    w.u((uint16)s.levels, 2);
    w.u((uint16)s.mode, 2);
    w.u((uint32)s.date, 4);
  }
  w.bytes(prefs.reserved2, sizeof prefs.reserved2);
  w.u(prefs.flags, 1);
  w.bytes(prefs.reserved3, sizeof prefs.reserved3);
}

void DecodePrefs(const uint8* data, GamePrefs* prefs) {
  Unpacker r{data};
  for (int16& c : prefs->keyChar) c = (int16)r.u(2);
  r.bytes(prefs->reserved0, sizeof prefs->reserved0);
  for (int32& c : prefs->keyCode) c = (int32)r.u(4);
  uint32 f = (uint32)r.u(4);
  memcpy(&prefs->unusedFloat, &f, 4);
  prefs->framePeriod = (int64)r.u(8);
  // The value is already signed here, so a stored period with its top bit set counts as negative
  // and is raised to 1 too.
  if (prefs->framePeriod < 1) prefs->framePeriod = 1;
  prefs->musicMode = (int16)r.u(2);
  prefs->playMode = (int16)r.u(2);
  prefs->eatingSound = (uint8)r.u(1);
  prefs->soundsInGame = (uint8)r.u(1);
  prefs->musicInGame = (uint8)r.u(1);
  prefs->reserved1 = (uint8)r.u(1);
  prefs->cycleMusic = (int16)r.u(2);
  prefs->startLevel = (int16)r.u(2);
  r.bytes(prefs->startFile, 256);
  r.bytes(prefs->menuMusic, 256);
  r.bytes(prefs->gameMusic, 256);
  r.bytes(prefs->scoreMusic, 256);
  // Termination overwrites the last byte, so a stored string that fills all 256 bytes loses its
  // final one.
  terminate(prefs->startFile);
  terminate(prefs->menuMusic);
  terminate(prefs->gameMusic);
  terminate(prefs->scoreMusic);
  for (ScoreList& s : prefs->scores) {
    r.bytes(s.name, sizeof s.name);
    terminate(s.name);
    s.score = (int32)r.u(4);
    s.levels = (int16)r.u(2);
    s.mode = (int16)r.u(2);
    s.date = (int32)r.u(4);
  }
  r.bytes(prefs->reserved2, sizeof prefs->reserved2);
  prefs->flags = (uint8)r.u(1);
  r.bytes(prefs->reserved3, sizeof prefs->reserved3);
}

bool ReadPrefs(const char* path, GamePrefs* prefs) {
  std::string data;
  // The limit is one byte above the valid size, so an overlong file is not cut to a length that
  // would pass the size check below.
  const status_t status = read_regular_file(path, kPrefsFileSize + 1, &data);
  if (status == B_ENTRY_NOT_FOUND) return false;
  // The game writes exactly kPrefsFileSize bytes: anything else is not its
  // file (a 2 GB file of zeros would decode as nonsense).
  if (status != B_OK || data.size() != kPrefsFileSize) {
    fprintf(stderr, "Mazlo Deluxe: %s is no preferences file; the defaults are used\n", path);
    return false;
  }
  DecodePrefs(reinterpret_cast<const uint8*>(data.data()), prefs);
  return true;
}

bool WritePrefs(const char* path, const GamePrefs& prefs) {
  uint8 data[kPrefsFileSize];
  EncodePrefs(prefs, data);
  const bool ok = safe_save_file(path, data, kPrefsFileSize, 0644) == B_OK;
  if (!ok) DisplayFatalError("Could not write preferences.");
  return ok;
}

// Both layouts leave margins of 40 and 30 pixels. A 1024-pixel screen gives side 36 in an 800 x
// 600 window: (800 - 720) / 2 = 40 and (600 - 540) / 2 = 30. Width 800 still gives the small one,
// with 560 x 420 centred in 640 x 480.
GameLayout LayoutForScreen(int32 screenWidth) {
  GameLayout layout;
  layout.bigSprites = screenWidth > 800;
  layout.sprSide = layout.bigSprites ? 36 : 28;
  layout.windowWidth = layout.bigSprites ? 800 : 640;
  layout.windowHeight = layout.bigSprites ? 600 : 480;
  // Both sides divide evenly by 4, giving 9 or 7, so four animation steps cover exactly one cell.
  // A side that is no multiple of 4 would break that.
  layout.sprSteps = layout.pixelSpeed = layout.sprSide / 4;
  int32 left = (layout.windowWidth - 20 * layout.sprSide) / 2;
  int32 top = (layout.windowHeight - 15 * layout.sprSide) / 2;
  layout.playBounds = BRect(left, top, left + 20 * layout.sprSide, top + 15 * layout.sprSide);
  return layout;
}

// Bit 0 of the flags silences the advice whatever the screen is. Otherwise a colour space other
// than B_CMAP8 is enough to trigger it, even on a large screen.
bool ScreenDeservesWarning(const GamePrefs& prefs, color_space space, int32 width, int32 height) {
  return (prefs.flags & 1) == 0 && (space != B_CMAP8 || width < 800 || height < 600);
}
