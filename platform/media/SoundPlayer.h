// BSoundPlayer: a sound stream whose buffers a function of the caller fills,
// played through the shared audio output (SharedAudio.h).
//
// The buffer function runs on the sound thread with buffers of
// Format().buffer_size bytes, while the player is started and has data;
// a started player without data plays silence without calling it. Stop
// with block set returns after the last call has ended (at once when
// called from the buffer function itself). The player owns nothing of the
// caller's; the cookie is passed through.
#pragma once

#include <MediaDefs.h>

#include <atomic>
#include <memory>
#include <string>

class BSoundPlayer {
 public:
  typedef void (*BufferPlayerFunc)(void* cookie, void* buffer, size_t size,
                                   const media_raw_audio_format& format);
  enum sound_player_notification { B_STARTED = 1, B_STOPPED, B_SOUND_DONE };
  typedef void (*EventNotifierFunc)(void* cookie, sound_player_notification what, ...);

  // B_BAD_VALUE from InitCheck for a format the output cannot play (1 or 2
  // channels, a known sample format, a frame rate above 0); a buffer size
  // of 0 becomes 1024 frames.
  BSoundPlayer(const media_raw_audio_format* format, const char* name = nullptr,
               BufferPlayerFunc playerFunc = nullptr, EventNotifierFunc notifier = nullptr,
               void* cookie = nullptr);
  virtual ~BSoundPlayer();

  BSoundPlayer(const BSoundPlayer&) = delete;
  BSoundPlayer& operator=(const BSoundPlayer&) = delete;

  status_t InitCheck() const;
  media_raw_audio_format Format() const;
  const char* Name() const { return fName.c_str(); }

  // B_NO_INIT for an unusable format.
  status_t Start();
  void Stop(bool block = true, bool flush = true);
  bool IsPlaying() const { return fStarted.load(); }

  void SetHasData(bool hasData) { fHasData.store(hasData); }
  bool HasData() const { return fHasData.load(); }

  // Volume 0 and up (1 unchanged).
  void SetVolume(float volume);

 protected:
  // The default buffer function: calls the one given, or plays silence.
  virtual void PlayBuffer(void* buffer, size_t size, const media_raw_audio_format& format);

 private:
  class Stream;
  friend class Stream;

  std::string fName;
  BufferPlayerFunc fPlayerFunc;
  EventNotifierFunc fNotifier;
  void* fCookie;
  std::shared_ptr<Stream> fStream;
  std::atomic<bool> fStarted;
  std::atomic<bool> fHasData;
};
