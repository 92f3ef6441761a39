// The one audio output of the process, shared by every sound of the media
// and game kits: streams attach to it and are mixed to float stereo at
// 44.1 kHz, which a sink plays (SDL2), writes to a WAV file, discards, or
// hands to a test that pulls it.
//
// The sound thread: the sink's thread (SDL2's callback thread, or the kit's
// own paced thread for the null and WAV sinks) or, with the pull sink, the
// thread that calls PullOutput. Every stream's Fill runs there, one mixing
// pass at a time, under the output's mixing lock; Detach takes that lock,
// so once it returns the stream is never called again. A stream may detach
// itself from inside its own Fill.
//
// The sink comes from SetAudioSink (never called from a stream's Fill),
// or else from the environment variable
// SUITE_AUDIO: "sdl", "null", "pull" or "wav:<path>". Unset, the output
// tries SDL2 unless SUITE_BACKEND is "headless", and falls back to null.
#pragma once

#include <MediaDefs.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace media_kit {

constexpr uint32 kOutputRate = 44100;
constexpr uint32 kOutputChannels = 2;

enum class SinkKind { kNull, kPull, kWav, kSdl };

// Chooses the sink. Streams stay attached across the change; a WAV file in
// progress is completed. B_ERROR when SDL2 cannot open an audio device (the
// null sink is used then), or when the WAV file cannot be created.
status_t SetAudioSink(SinkKind kind, const char* wavPath = nullptr);
SinkKind CurrentSink();

// With the pull sink: mixes `frames` stereo frames into out (overwritten)
// on the calling thread. With another sink: B_NOT_ALLOWED, out untouched.
status_t PullOutput(float* out, size_t frames);

// A sample stream in its own format. The output asks for one buffer of
// the format's buffer_size at a time through Fill, converts it to float, resamples it
// to 44.1 kHz (sample and hold: exact at 44.1 kHz, each frame twice at
// 22.05 kHz) and adds it with the stream's gain and pan.
class AudioStream {
 public:
  // A format of 1 or 2 channels, a known sample format and a frame rate
  // above 0; bufferBytes is rounded down to whole frames (0: 1024 frames).
  AudioStream(const media_raw_audio_format& format);
  virtual ~AudioStream();

  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  // False when the format cannot be played.
  bool IsValid() const { return fFrameBytes != 0; }
  const media_raw_audio_format& Format() const { return fFormat; }

  // Gain 0 and up (1 unchanged); pan -1 (left) to 1 (right).
  void SetGain(float gain) { fGain.store(gain); }
  float Gain() const { return fGain.load(); }
  void SetPan(float pan);
  float Pan() const { return fPan.load(); }

  // Adds `frames` output frames to out; called on the sound thread.
  void MixInto(float* out, size_t frames);
  // Forgets the buffer in play: the next pass starts with a new one.
  void Restart();

 protected:
  // Fills one buffer of the format's buffer_size in the stream's format. Returns false
  // when the stream has nothing to play: the buffer then counts as
  // silence, and a stream that ends detaches itself.
  virtual bool Fill(void* buffer, size_t bytes) = 0;

 private:
  void Decode();

  media_raw_audio_format fFormat;
  size_t fFrameBytes;
  size_t fFrames;               // frames per buffer
  std::vector<uint8> fRaw;      // one buffer as the stream gives it
  std::vector<float> fDecoded;  // the same buffer, float, two channels
  size_t fPosition;             // frame of fDecoded being played
  uint64 fPhase;                // fraction of a frame, 32.32
  uint64 fStep;                 // stream frames per output frame, 32.32
  bool fSilent;
  std::atomic<float> fGain;
  std::atomic<float> fPan;
};

// Attaches a stream to the output: it is mixed from the next pass on,
// starting with a fresh buffer. Attaching an attached stream does nothing.
void Attach(const std::shared_ptr<AudioStream>& stream);
// Detaches it; returns after any pass that uses it has ended (at once on
// the sound thread). Detaching a detached stream does nothing.
void Detach(AudioStream* stream);
bool IsAttached(const AudioStream* stream);

// The most bytes a sound loaded whole into memory may take: a file
// claiming more (a sparse file is gigabytes for free) is refused before
// anything is allocated. Longer sounds stream.
const uint64 kLargestLoadedSound = uint64(256) << 20;

// Sound files decoded to float, for sounds loaded whole (any format
// libsndfile reads). B_BAD_VALUE for an unreadable or empty file, or one
// whose samples as floats would take more than kLargestLoadedSound.
status_t LoadSoundFile(const char* path, std::vector<float>* samples, uint32* channels,
                       float* frameRate);

}  // namespace media_kit
