// The game's sound manager: the twelve effects of "Pelk Sounds" mixed two
// at a time into a sound player, the music driver with the music files of
// "Pelk Musics", and the choice of which music plays.
//
// Ownership: the manager owns its effects, both channel records, the
// effects player and the music driver; the music menu and the status
// handler are the caller's. Failures: a sound folder that cannot be read,
// does not hold exactly 12 entries, or an effect that cannot be read ends
// in a fatal error (DisplayFatalError) and leaves the manager invalid;
// every call of an invalid manager does nothing.
//
// Threads: SoundStreamer runs on the effects player's thread while
// PlayChannelSound runs on the game's threads; a channel is handed over
// through its atomic state. The music calls come from the window's thread.
#pragma once

#include "GamePrefs.h"
#include "GameSound.h"
#include "MADDriverClass.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class BMenu;

// One effect: four header values, then frame count 16-bit mono samples in
// host byte order (converted at load from whatever the file holds).
struct SoundSample {
  int32 frameCount;
  int32 frameSize;   // bytes of one frame, 2 after conversion
  int32 sampleSize;  // bytes of one sample, 2 after conversion
  int32 sampleRate;
  std::vector<int16> frames;
};

// A mixer channel. The writer takes the channel out of play (state 0),
// fills the fields, and publishes it (state 1, release); the mixer reads
// the fields only after seeing state 1 (acquire) and hands an ended
// channel back with a compare-and-swap, so it never sees a half-written
// record and never ends a sound started after the one it mixed.
struct ChannelStream {
  std::atomic<int> state{0};  // 0 inactive, 1 active, 2 being written
  int16 priority = 0;
  const SoundSample* sound = nullptr;
  uint32 position = 0;   // frames played
  uint32 frameSize = 0;  // copied from the sound
  bool active() const { return state.load(std::memory_order_acquire) == 1; }
};

class PelkSounds : public GameSoundSink {
 public:
  // appFolder ends in "/"; prefs must outlive the manager. blockSize is the
  // number of effects reserved at once.
  PelkSounds(const char* appFolder, GamePrefs* prefs, int32 blockSize = 12);
  ~PelkSounds() override;

  PelkSounds(const PelkSounds&) = delete;
  PelkSounds& operator=(const PelkSounds&) = delete;

  void InitStreams();
  // Scans the music folder; returns the number of music files.
  int16 FindMusics();

  void PlayChannelSound(int16 effect, int16 channel) override;
  bool ChannelBusy(int16 channel) const override;
  int16 SoundLast() const override { return fLastEffect.load(); }
  static int16 GetPriority(int16 effect);

  int16 MusicFileIndex(const char* name) const;
  bool PlayIndexedMusic(int16 index, bool start);
  bool PlayNextMusic(bool start);
  bool PlayRandomMusic(bool start);
  void StartupMusic();
  // Called at every pulse: once the music ended, the next or a random one
  // plays when the cycle flags ask for it in menus or in a game.
  void AdvanceMusic();
  void SetMusicPosition(float percent);

  bool MusicPlaying() const;
  bool IsValid() const { return fValid; }

  // The menu whose items are the music files (the chosen one is marked).
  void SetMusicMenu(BMenu* menu) { fMusicMenu = menu; }
  // Whether a game is in progress (for cycling the music).
  void SetGameInProgress(bool on) { fGameInProgress = on; }
  // "name, NNK CODE" of the music last chosen, for the game view.
  const std::string& MusicStatus() const { return fMusicStatus; }

  int32 CountSounds() const { return (int32)fSounds.size(); }
  const SoundSample* SoundAt(int32 index) const;
  MADDriverClass* Driver() const { return fDriver.get(); }
  const std::vector<std::unique_ptr<MusicFile>>* MusicList() const { return fMusicList; }
  int16 MusicCount() const { return fMusicCount; }
  int16 CurrentMusic() const { return fCurrentMusic; }

  static void SoundStreamer(void* cookie, void* buffer, size_t size,
                            const media_raw_audio_format& format);
  static void MixChannel(ChannelStream* channel, float* buffer, size_t size);

 private:
  bool LoadSound(const char* folder, const entry_ref& ref);
  ChannelStream* Channel(int16 channel) const;

  std::vector<std::unique_ptr<SoundSample>> fSounds;
  std::string fAppFolder;
  GamePrefs* fPrefs;
  std::atomic<int16> fLastEffect;
  std::unique_ptr<ChannelStream> fChannel1;
  std::unique_ptr<ChannelStream> fChannel2;
  std::unique_ptr<BSoundPlayer> fPlayer;
  bool fValid;
  std::unique_ptr<MADDriverClass> fDriver;
  const std::vector<std::unique_ptr<MusicFile>>* fMusicList;
  BMenu* fMusicMenu;
  int16 fMusicCount;
  int16 fCurrentMusic;
  std::atomic<bool> fGameInProgress;
  std::atomic<bool> fFirstBuffer;
  std::string fMusicStatus;
};
