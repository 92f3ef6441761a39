// BStreamingGameSound: a game sound whose buffers a hook (or a subclass's
// FillBuffer) fills on the sound thread, buffer after buffer while it
// plays. The hook may block until it has data; StopPlaying then waits
// for it to return.
#pragma once

#include <GameSound.h>

class BStreamingGameSound : public BGameSound {
 public:
  typedef void (*StreamHook)(void* cookie, void* buffer, size_t byteCount, BStreamingGameSound* me);

  // bufferFrameCount frames per hook call; bufferCount, the buffers a
  // real output would keep in flight, is only checked: the shared output
  // mixes one at a time.
  BStreamingGameSound(size_t bufferFrameCount, const gs_audio_format* format,
                      size_t bufferCount = 2, BGameSoundDevice* device = nullptr);
  ~BStreamingGameSound() override;

  status_t SetStreamHook(StreamHook hook, void* cookie);

  // The default calls the hook, or writes silence without one.
  virtual void FillBuffer(void* buffer, size_t byteCount);

 protected:
  bool Render(void* buffer, size_t bytes) override;

 private:
  std::atomic<StreamHook> fHook;
  std::atomic<void*> fCookie;
};
