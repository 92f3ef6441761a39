// BGameSound: the stream each game sound plays through on the shared
// audio output.
#include <GameSound.h>

#include <SharedAudio.h>

namespace game_kit {

// Joins a game sound to the shared audio output: the output pulls buffers through Fill, which asks
// the owning BGameSound to Render them. SetFormat must succeed first, since it makes the stream
// the other calls work on. StartPlaying then stops, rewinds, raises the playing flag and attaches,
// while StopPlaying lowers the flag and detaches.
class GameStream : public media_kit::AudioStream {
 public:
  GameStream(BGameSound* owner, const media_raw_audio_format& format)
      : AudioStream(format), fOwner(owner) {}

  std::atomic<bool> playing{false};

 protected:
  bool Fill(void* buffer, size_t bytes) override {
    if (!playing.load()) return false;
    if (fOwner->Render(buffer, bytes)) return true;
    // Render has reported the end, so the sound takes itself off the output and IsPlaying turns
    // false without a StopPlaying.
    playing.store(false);
    media_kit::Detach(this);
    return false;
  }

 private:
  BGameSound* fOwner;
};

}  // namespace game_kit

BGameSound::BGameSound(BGameSoundDevice* device)
    : fStatus(device == nullptr ? B_NO_INIT : B_NOT_ALLOWED), fFormat() {}

BGameSound::~BGameSound() {
  if (fStream) media_kit::Detach(fStream.get());
}

status_t BGameSound::SetFormat(const gs_audio_format& format, size_t bufferFrames) {
  if (fStatus == B_NOT_ALLOWED) return fStatus;
  media_raw_audio_format raw = {format.frame_rate, format.channel_count, format.format,
                                format.byte_order, 0};
  const size_t frameBytes = media_sample_size(format.format) * format.channel_count;
  // In bytes: 0 frames of 16-bit stereo gives 1024 * 4 = 4096.
  raw.buffer_size = (bufferFrames != 0 ? bufferFrames : 1024) * frameBytes;
  fStream = std::make_shared<game_kit::GameStream>(this, raw);
  if (!fStream->IsValid()) {
    fStream.reset();
    return fStatus = B_BAD_VALUE;
  }
  fFormat = format;
  fFormat.buffer_size = raw.buffer_size;
  return fStatus = B_OK;
}

status_t BGameSound::StartPlaying() {
  if (fStatus != B_OK) return B_NO_INIT;
  // Restarting a playing sound starts it over.
  StopPlaying();
  // Comes after the stop, so Render is no longer moving the position that this resets.
  Rewind();
  fStream->playing.store(true);
  media_kit::Attach(fStream);
  return B_OK;
}

bool BGameSound::IsPlaying() { return fStream && fStream->playing.load(); }

status_t BGameSound::StopPlaying() {
  if (fStatus != B_OK) return B_NO_INIT;
  fStream->playing.store(false);
  media_kit::Detach(fStream.get());
  return B_OK;
}

status_t BGameSound::SetGain(float gain, bigtime_t) {
  if (fStatus != B_OK) return B_NO_INIT;
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(gain >= 0.0f && gain <= 1.0f)) return B_BAD_VALUE;
  fStream->SetGain(gain);
  return B_OK;
}

float BGameSound::Gain() const { return fStream ? fStream->Gain() : 0.0f; }

status_t BGameSound::SetPan(float pan, bigtime_t) {
  if (fStatus != B_OK) return B_NO_INIT;
  if (!(pan >= -1.0f && pan <= 1.0f)) return B_BAD_VALUE;
  fStream->SetPan(pan);
  return B_OK;
}

float BGameSound::Pan() const { return fStream ? fStream->Pan() : 0.0f; }
