// BStreamingGameSound: a game sound whose buffers a hook (or a subclass's
// FillBuffer) fills on the sound thread, buffer after buffer while it
// plays. The hook may block until it has data; StopPlaying then waits
// for it to return.
#pragma once

#include <GameSound.h>

class BStreamingGameSound : public BGameSound {
 public:
  typedef void (*StreamHook)(void* cookie, void* buffer, size_t byteCount, BStreamingGameSound* me);

  // bufferFrameCount frames per hook call; bufferCount buffers are kept in
  // flight by real outputs (recorded; the shared output mixes one at a
  // time).
  BStreamingGameSound(size_t bufferFrameCount, const gs_audio_format* format,
                      size_t bufferCount = 2, BGameSoundDevice* device = nullptr);
  ~BStreamingGameSound() override;

  status_t SetStreamHook(StreamHook hook, void* cookie);
  size_t BufferFrameCount() const { return fBufferFrames; }
  size_t BufferCount() const { return fBufferCount; }

  // The default calls the hook, or writes silence without one.
  virtual void FillBuffer(void* buffer, size_t byteCount);

 protected:
  bool Render(void* buffer, size_t bytes) override;

 private:
  size_t fBufferFrames;
  size_t fBufferCount;
  std::atomic<StreamHook> fHook;
  std::atomic<void*> fCookie;
};
