// The module-music library the maze game calls: identify, load and render
// tracker modules, over libxmp.
//
// A library handle, a driver that renders one attached music at a time
// into its render buffer (16-bit or 8-bit stereo at the settings' rate),
// and musics, each a module loaded into its own player. Every call returns
// a MADErr (MADNoErr = 0). Handles are owned by the caller and released
// with the matching Dispose call; a music attached to a driver is detached
// when either is disposed.
//
// Threads: DirectSave runs on a sound thread while the other calls come
// from the program's threads; the driver's lock makes attaching, disposing,
// seeking, resetting and starting a different music safe during rendering.
// The public fields of the driver record may be read (and volume written)
// without a lock.
#pragma once

#include <SupportDefs.h>

#include <atomic>
#include <mutex>

typedef int16 MADErr;

enum {
  MADNoErr = 0,
  MADParametersErr = -1,  // a null or mismatched handle, a bad setting
  MADUnknownFormat = -2,  // the library cannot read the file
  MADReadingErr = -3,     // the file cannot be opened or is damaged
  MADNeedMemory = -4,
  MADNoMusicAttached = -5
};

// The settings a driver is made with: 36 bytes in host byte order. Only
// outputBits (8 or 16) and outputRate (16.16 fixed point, 8000 to 49170 Hz,
// the fastest the player renders) steer the rendering; the other values are
// kept as given.
struct MADDriverSettings {
  int16 driverMode;
  int16 outputBits;
  uint32 outputRate;
  int16 outputMode;
  int16 voiceCount;
  uint8 repeatMusic;
  uint8 libraryFlag;
  uint8 reserved1;
  uint8 reserved2;
  int32 delay;
  int32 reverbOn;
  int32 reverbSize;
  int32 reverbStrength;
  int32 oversampling;
};
static_assert(sizeof(MADDriverSettings) == 36, "the settings record is 36 bytes");

struct MADLibrary;
struct MADMusic;

// Frames of stereo sound one DirectSave renders.
constexpr int32 kMADFramesPerRender = 1024;

struct MADDriverRec {
  // What the program reads and writes.
  int16 outputBits;               // 8 or 16
  std::atomic<uint8> musicEnded;  // 1 once the attached music played to its end
  int32 bytesPerRender;           // bytes of one DirectSave
  void* renderBuffer;             // bytesPerRender bytes, owned by the driver
  std::atomic<int16> volume;      // 0 (silent) to 64 (full), 64 at creation

  // The driver's own state, under lock.
  std::mutex lock;
  MADDriverSettings settings;
  MADMusic* music;
  bool running;  // MADStartDriver .. MADStopDriver
  bool playing;  // MADPlayMusic .. MADStopMusic
  int16 appliedVolume;
};

MADErr MADInitLibrary(const char* plugFolder, uint8 flag, MADLibrary** library);
MADErr MADDisposeLibrary(MADLibrary* library);

MADErr MADCreateDriver(const MADDriverSettings* settings, MADLibrary* library,
                       MADDriverRec** driver);
MADErr MADDisposeDriver(MADDriverRec* driver);

// Identifies the file at path; on success type holds the four-character
// format code and a NUL ("MOD ", "XM  ", "S3M ", "IT  ", ...).
MADErr MADMusicIdentifyCString(MADLibrary* library, char type[5], const char* path);
// Loads the file at path into a new music; the type is not needed (the
// library identifies the file again).
MADErr MADLoadMusicFileCString(MADLibrary* library, MADMusic** music, const char* type,
                               const char* path);
MADErr MADDisposeMusic(MADMusic** music);

// The driver renders that music from its start from now on; a music
// attached before is detached (not disposed).
MADErr MADAttachDriverToMusic(MADDriverRec* driver, MADMusic* music);

MADErr MADStartDriver(MADDriverRec* driver);
MADErr MADStopDriver(MADDriverRec* driver);
MADErr MADPlayMusic(MADDriverRec* driver);
MADErr MADStopMusic(MADDriverRec* driver);
// Back to the start of the music; the ended flag clears.
MADErr MADReset(MADDriverRec* driver);

// Jumps to (position - low) / (high - low) of the music's length, at the
// start of the pattern playing then; an ended music plays again.
MADErr MADSetMusicStatus(MADDriverRec* driver, int32 low, int32 high, int32 position);
// The music's length and the position reached, in sixtieths of a second.
MADErr MADGetMusicStatus(MADDriverRec* driver, int32* fullTime, int32* currentTime);

// Renders the next bytesPerRender bytes of the attached music into buffer
// (silence while the driver is stopped, the music stopped or ended, or
// none attached). The settings come from settingsDriver, which must be the
// driver itself.
MADErr DirectSave(void* buffer, MADDriverRec* settingsDriver, MADDriverRec* driver);
