// BGameSound: what every game sound shares: its format, playing and
// stopping on the shared audio output (SharedAudio.h), gain and pan.
//
// Gain and pan take effect from the next buffer mixed; a ramp duration is
// accepted and not applied. StopPlaying returns after the sound's last
// buffer call has ended (at once on the sound thread).
#pragma once

#include <GameSoundDefs.h>
#include <OS.h>

#include <atomic>
#include <memory>

namespace game_kit {
class GameStream;
}

class BGameSound {
 public:
  virtual ~BGameSound();

  BGameSound(const BGameSound&) = delete;
  BGameSound& operator=(const BGameSound&) = delete;

  // B_OK, or B_BAD_VALUE for a format the output cannot play (or a sound
  // that could not be made), B_NOT_ALLOWED for a device other than the
  // default.
  status_t InitCheck() const { return fStatus; }
  const gs_audio_format& Format() const { return fFormat; }

  virtual status_t StartPlaying();
  virtual bool IsPlaying();
  virtual status_t StopPlaying();

  // Gain 0 (silent) to 1; pan -1 (left) to 1 (right). B_NO_INIT before a
  // valid format, B_BAD_VALUE outside the range.
  status_t SetGain(float gain, bigtime_t duration = 0);
  float Gain() const;
  status_t SetPan(float pan, bigtime_t duration = 0);
  float Pan() const;

 protected:
  explicit BGameSound(BGameSoundDevice* device);

  // Sets the format and makes the stream; bufferFrames 0 gives 1024.
  status_t SetFormat(const gs_audio_format& format, size_t bufferFrames);
  // Fills one buffer of the sound's format on the sound thread. Returns
  // false when the sound has ended: it then stops.
  virtual bool Render(void* buffer, size_t bytes) = 0;
  // Called by StartPlaying before the stream is attached.
  virtual void Rewind() {}

  status_t fStatus;

 private:
  friend class game_kit::GameStream;

  gs_audio_format fFormat;
  std::shared_ptr<game_kit::GameStream> fStream;
};
