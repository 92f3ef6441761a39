// The game's bridge to the module-music library: one driver streamed
// through a sound player, the list of music files found in a folder, and
// loading, starting, pausing and stopping the current music.
//
// Ownership: the object owns the library, the driver, the loaded music, the
// music list and the sound player. Failures: set-up errors are written to
// standard error and leave the object without a driver (IsValid() false,
// every music call then does nothing); library errors of a call stay in
// LastError().
//
// Threads: the player's buffer function runs on the sound thread; the other
// calls come from the window's thread. The driver's own lock covers
// attaching and disposing a music while it renders.
#pragma once

#include <Entry.h>
#include <MADLibrary.h>
#include <MediaDefs.h>
#include <SoundPlayer.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct MusicFile {
  virtual ~MusicFile() = default;
  entry_ref ref;  // its name is the music's name everywhere in the game
  uint32 type;    // four-character format code, in the library's byte order
  off_t size;     // bytes
};

class MADDriverClass {
 public:
  // Default settings; value has no effect.
  explicit MADDriverClass(int32 value);
  MADDriverClass(MADDriverSettings* settings, int32 value);
  virtual ~MADDriverClass();

  MADDriverClass(const MADDriverClass&) = delete;
  MADDriverClass& operator=(const MADDriverClass&) = delete;

  static MADDriverSettings CreateDefaultDriver();
  // Always answers true; without a library or a driver the object stays
  // invalid, so that nothing is asked of a driver that does not exist.
  bool InitLibrary(MADDriverSettings* settings);

  // Loads the music of ref (identified again; type is not used), attaches
  // it and, with start, starts it. False on any library error.
  bool LoadMusic(const entry_ref* ref, uint32 type, bool start);
  // True when the library can read the file; type gets its format code.
  bool ValidMusicFile(const entry_ref* ref, uint32* type);
  // Appends every music of folder to the list (created at the first
  // successful scan; null before) and returns it. Entries the library does
  // not read are listed, one "folder/name" line each, in the text file
  // "Unrecognized Musics" of the folder's parent, when it can be written.
  std::vector<std::unique_ptr<MusicFile>>* FindMusics(const char* folder);

  void StartMusic();
  void PauseMusic();  // toggles
  void StopMusic(bool dispose);

  // Started, not stopped, and the driver reports the music's end.
  bool MusicEnd() const;
  bool MusicPlaying() const { return fPlaying.load(); }
  bool MusicLoaded() const { return fMusic != nullptr; }
  bool IsValid() const { return fValid; }
  int16 LastError() const { return fLastError; }
  MADDriverRec* Driver() const { return fDriver; }
  BSoundPlayer* Player() const { return fPlayer.get(); }

  void GetVolume(float*, float*) {}
  void SetVolume(float, float) {}

  static void DumpMediaFormat(const media_raw_audio_format& format);
  // The player's buffer function; cookie is the MADDriverClass.
  static void trackerStreamPlay(void* cookie, void* buffer, size_t size,
                                const media_raw_audio_format& format);

 private:
  int16 fLastError;
  bool fValid;
  std::atomic<bool> fPlaying;
  MADLibrary* fLibrary;
  MADDriverRec* fDriver;
  MADMusic* fMusic;
  MADDriverSettings fSettings;
  std::unique_ptr<std::vector<std::unique_ptr<MusicFile>>> fMusicList;
  std::unique_ptr<BSoundPlayer> fPlayer;
  std::atomic<bool> fFirstBuffer;
};

// The four bytes of a format code in memory order, as text.
std::string FormatCodeText(uint32 type);
