// BSimpleGameSound: a whole sound held in memory, played from its start
// each time it is started, once or looping.
#pragma once

#include <GameSound.h>

#include <atomic>
#include <vector>

struct entry_ref;

class BSimpleGameSound : public BGameSound {
 public:
  // The sound file (any that libsndfile reads, 1 or 2 channels) decoded to
  // float; InitCheck B_BAD_VALUE when it cannot be read.
  explicit BSimpleGameSound(const entry_ref* file, BGameSoundDevice* device = nullptr);
  // A copy of frameCount frames of data in the given format.
  BSimpleGameSound(const void* data, size_t frameCount, const gs_audio_format* format,
                   BGameSoundDevice* device = nullptr);
  ~BSimpleGameSound() override;

  status_t SetIsLooping(bool looping);
  size_t FrameCount() const;

 protected:
  bool Render(void* buffer, size_t bytes) override;
  void Rewind() override { fPosition = 0; }

 private:
  std::vector<uint8> fData;
  size_t fFrameBytes;
  size_t fPosition;  // bytes played; sound thread only while playing
  std::atomic<bool> fLooping;
};
