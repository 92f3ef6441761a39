// The shared audio output: the list of attached streams, the mixing pass,
// format conversion and resampling, and the four sinks (SDL2, WAV file,
// null, pull).
#include <SharedAudio.h>

#include <RegularFile.h>
#include <SafeSave.h>

#include <SDL.h>
#include <sndfile.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

const media_raw_audio_format media_raw_audio_format::wildcard = {0.0f, 0, 0, 0, 0};

namespace media_kit {
namespace {

// Frames of one pass of the kit's paced thread and of SDL2's callback.
constexpr size_t kBlockFrames = 1024;

// A 16-bit stereo WAV file whose header is brought up to date after every
// block, so that the file is whole even if the process ends abruptly. The
// header counts only the frames that reached the file: on a full volume the
// file stops growing and says how much it holds.
class WavFile {
 public:
  ~WavFile() { Close(); }

  bool Open(const char* path) {
    Close();
    // The capture grows in place block by block, as a log does: a link at
    // its name is not followed, a file with another name is never written
    // through, and a FIFO or device is refused, never waited on or written.
    fFd = open_sole_regular_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Past the process's file-size limit a write fails like one on a full
    // volume, rather than ending the program.
    safe_save_ignore_size_signal();
    if (fFd < 0) {
      fFd = -1;
      return false;
    }
    fDataBytes = 0;
    if (!WriteHeader()) {
      Close();
      return false;
    }
    return true;
  }

  void Write(const float* samples, size_t frames) {
    if (fFd < 0) return;
    int16 pcm[kBlockFrames * kOutputChannels];
    bool full = false;
    while (frames > 0 && !full) {
      size_t n = std::min(frames, kBlockFrames);
      for (size_t i = 0; i < n * kOutputChannels; i++) {
        float v = std::lrint(samples[i] * 32768.0f);
        v = std::min(32767.0f, std::max(-32768.0f, v));
        int16 s = static_cast<int16>(v);
        // Little-endian on any host.
        uint8* b = reinterpret_cast<uint8*>(&pcm[i]);
        b[0] = static_cast<uint8>(s & 0xff);
        b[1] = static_cast<uint8>((s >> 8) & 0xff);
      }
      // A WAV file holds at most 4 GiB of data: the capture ends there.
      const size_t bytes = std::min<size_t>(n * kOutputChannels * 2, kMaxDataBytes - fDataBytes);
      const size_t written = WriteAt(pcm, bytes, kHeaderBytes + fDataBytes);
      // Only whole frames count; a cut one is taken back.
      const size_t frameBytes = kOutputChannels * 2;
      fDataBytes += static_cast<uint32>(written - written % frameBytes);
      full = written < n * kOutputChannels * 2;
      if (written % frameBytes != 0 && ftruncate(fFd, kHeaderBytes + fDataBytes) != 0) {
        // The cut frame stays past the data the header counts.
      }
      samples += n * kOutputChannels;
      frames -= n;
    }
    WriteHeader();
  }

  void Close() {
    if (fFd < 0) return;
    WriteHeader();
    close(fFd);
    fFd = -1;
  }

 private:
  static constexpr size_t kHeaderBytes = 44;
  static constexpr uint32 kMaxDataBytes = 0xffffffffu - 36 - (0xffffffffu - 36) % 4;

  static void Put32(uint8* p, uint32 v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8>(v >> (8 * i));
  }
  static void Put16(uint8* p, uint16 v) {
    p[0] = static_cast<uint8>(v);
    p[1] = static_cast<uint8>(v >> 8);
  }

  // Writes what it can of `size` bytes at `offset`; the bytes written.
  size_t WriteAt(const void* data, size_t size, off_t offset) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fFd, bytes + done, size - done, offset + (off_t)done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += (size_t)n;
    }
    return done;
  }

  bool WriteHeader() {
    uint8 h[kHeaderBytes];
    memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + fDataBytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, kOutputChannels);
    Put32(h + 24, kOutputRate);
    Put32(h + 28, kOutputRate * kOutputChannels * 2);
    Put16(h + 32, kOutputChannels * 2);
    Put16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    Put32(h + 40, fDataBytes);
    return WriteAt(h, sizeof h, 0) == sizeof h;
  }

  int fFd = -1;
  uint32 fDataBytes = 0;
};

class Output {
 public:
  static Output& Get() {
    static Output output;
    return output;
  }

  ~Output() { StopSink(); }

  status_t SetSink(SinkKind kind, const char* path) {
    std::lock_guard<std::mutex> control(fControlLock);
    fChosen = true;
    return StartSink(kind, path);
  }

  SinkKind Sink() {
    std::lock_guard<std::mutex> control(fControlLock);
    ChooseDefault();
    return fKind;
  }

  status_t Pull(float* out, size_t frames) {
    {
      std::lock_guard<std::mutex> control(fControlLock);
      ChooseDefault();
      if (fKind != SinkKind::kPull) return B_NOT_ALLOWED;
    }
    Mix(out, frames);
    return B_OK;
  }

  void Attach(const std::shared_ptr<AudioStream>& stream) {
    {
      std::lock_guard<std::mutex> control(fControlLock);
      ChooseDefault();
    }
    std::lock_guard<std::recursive_mutex> mix(fMixLock);
    for (const auto& s : fStreams)
      if (s == stream) return;
    stream->Restart();
    fStreams.push_back(stream);
    fWake.notify_all();
  }

  void Detach(AudioStream* stream) {
    std::lock_guard<std::recursive_mutex> mix(fMixLock);
    for (size_t i = 0; i < fStreams.size(); i++) {
      if (fStreams[i].get() == stream) {
        fStreams.erase(fStreams.begin() + static_cast<long>(i));
        return;
      }
    }
  }

  bool IsAttached(const AudioStream* stream) {
    std::lock_guard<std::recursive_mutex> mix(fMixLock);
    for (const auto& s : fStreams)
      if (s.get() == stream) return true;
    return false;
  }

  // One mixing pass: out is overwritten with the sum of every stream.
  void Mix(float* out, size_t frames) {
    std::lock_guard<std::recursive_mutex> mix(fMixLock);
    std::fill(out, out + frames * kOutputChannels, 0.0f);
    // A stream may detach itself (or another) while it fills: the pass
    // works on a snapshot, whose capacity is kept between passes.
    fSnapshot.assign(fStreams.begin(), fStreams.end());
    for (const auto& s : fSnapshot) s->MixInto(out, frames);
    fSnapshot.clear();
  }

 private:
  Output() { fSnapshot.reserve(16); }

  void ChooseDefault() {
    if (fChosen) return;
    fChosen = true;
    const char* env = getenv("SUITE_AUDIO");
    if (env != nullptr && *env != '\0') {
      if (strcmp(env, "sdl") == 0) {
        StartSink(SinkKind::kSdl, nullptr);
      } else if (strcmp(env, "pull") == 0) {
        StartSink(SinkKind::kPull, nullptr);
      } else if (strncmp(env, "wav:", 4) == 0) {
        if (StartSink(SinkKind::kWav, env + 4) != B_OK)
          fprintf(stderr, "media kit: cannot write \"%s\"; sound is discarded\n", env + 4);
      } else {
        if (strcmp(env, "null") != 0)
          fprintf(stderr, "media kit: SUITE_AUDIO=%s is not sdl, null, pull or wav:<path>\n", env);
        StartSink(SinkKind::kNull, nullptr);
      }
      return;
    }
    const char* backend = getenv("SUITE_BACKEND");
    if (backend != nullptr && strcmp(backend, "headless") == 0)
      StartSink(SinkKind::kNull, nullptr);
    else
      StartSink(SinkKind::kSdl, nullptr);
  }

  // Called with the control lock held.
  status_t StartSink(SinkKind kind, const char* path) {
    StopSink();
    fKind = kind;
    switch (kind) {
      case SinkKind::kPull:
        return B_OK;
      case SinkKind::kSdl:
        if (OpenSdl()) return B_OK;
        fKind = SinkKind::kNull;
        StartPaced();
        return B_ERROR;
      case SinkKind::kWav:
        if (!fWav.Open(path)) {
          fKind = SinkKind::kNull;
          StartPaced();
          return B_ERROR;
        }
        StartPaced();
        return B_OK;
      case SinkKind::kNull:
        StartPaced();
        return B_OK;
    }
    return B_OK;
  }

  void StopSink() {
    if (fSdlDevice != 0) {
      SDL_CloseAudioDevice(fSdlDevice);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      fSdlDevice = 0;
    }
    if (fThread.joinable()) {
      {
        std::lock_guard<std::recursive_mutex> mix(fMixLock);
        fQuit = true;
      }
      fWake.notify_all();
      fThread.join();
      fQuit = false;
    }
    fWav.Close();
  }

  bool OpenSdl() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = kOutputChannels;
    want.samples = kBlockFrames;
    want.callback = SdlCallback;
    want.userdata = this;
    SDL_AudioSpec have;
    fSdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (fSdlDevice == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    SDL_PauseAudioDevice(fSdlDevice, 0);
    return true;
  }

  static void SdlCallback(void* self, Uint8* stream, int bytes) {
    static_cast<Output*>(self)->Mix(reinterpret_cast<float*>(stream),
                                    static_cast<size_t>(bytes) / (sizeof(float) * kOutputChannels));
  }

  // The null and WAV sinks: a thread mixing one block per block of real
  // time while streams are attached, asleep otherwise.
  void StartPaced() {
    fThread = std::thread([this] { Paced(); });
  }

  void Paced() {
    std::vector<float> block(kBlockFrames * kOutputChannels);
    const auto period = std::chrono::microseconds(kBlockFrames * 1000000 / kOutputRate);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
      {
        std::unique_lock<std::recursive_mutex> mix(fMixLock);
        while (!fQuit && fStreams.empty()) {
          fWake.wait(mix);
          next = std::chrono::steady_clock::now();
        }
        if (fQuit) return;
      }
      Mix(block.data(), kBlockFrames);
      if (fKind == SinkKind::kWav) fWav.Write(block.data(), kBlockFrames);
      next += period;
      std::unique_lock<std::recursive_mutex> mix(fMixLock);
      fWake.wait_until(mix, next, [this] { return fQuit; });
      if (fQuit) return;
    }
  }

  std::mutex fControlLock;  // sink choice
  bool fChosen = false;
  SinkKind fKind = SinkKind::kNull;

  std::recursive_mutex fMixLock;  // the stream list and every pass
  std::condition_variable_any fWake;
  std::vector<std::shared_ptr<AudioStream>> fStreams;
  std::vector<std::shared_ptr<AudioStream>> fSnapshot;

  std::thread fThread;
  bool fQuit = false;
  SDL_AudioDeviceID fSdlDevice = 0;
  WavFile fWav;
};

float ReadFloat(const uint8* p, bool swap) {
  uint32 u;
  memcpy(&u, p, 4);
  if (swap) u = __builtin_bswap32(u);
  float f;
  memcpy(&f, &u, 4);
  return f;
}

}  // namespace

status_t SetAudioSink(SinkKind kind, const char* wavPath) {
  return Output::Get().SetSink(kind, wavPath);
}

SinkKind CurrentSink() { return Output::Get().Sink(); }

status_t PullOutput(float* out, size_t frames) { return Output::Get().Pull(out, frames); }

void Attach(const std::shared_ptr<AudioStream>& stream) { Output::Get().Attach(stream); }
void Detach(AudioStream* stream) { Output::Get().Detach(stream); }
bool IsAttached(const AudioStream* stream) { return Output::Get().IsAttached(stream); }

AudioStream::AudioStream(const media_raw_audio_format& format)
    : fFormat(format),
      fFrameBytes(0),
      fFrames(0),
      fPosition(0),
      fPhase(0),
      fStep(0),
      fSilent(true),
      fGain(1.0f),
      fPan(0.0f) {
  size_t sample = media_sample_size(format.format);
  if (sample == 0 || format.channel_count < 1 || format.channel_count > 2 ||
      !(format.frame_rate > 0.0f) || format.frame_rate > 1.0e6f ||
      (format.byte_order != B_MEDIA_BIG_ENDIAN && format.byte_order != B_MEDIA_LITTLE_ENDIAN))
    return;
  size_t frameBytes = sample * format.channel_count;
  size_t frames = format.buffer_size / frameBytes;
  if (frames == 0) frames = 1024;
  fFrames = frames;
  fFormat.buffer_size = frames * frameBytes;
  fFrameBytes = frameBytes;
  fRaw.resize(fFormat.buffer_size);
  fDecoded.resize(frames * 2);
  fStep = static_cast<uint64>(
      std::llround(static_cast<double>(format.frame_rate) / kOutputRate * 4294967296.0));
  fPosition = frames;  // the first pass asks for a buffer
}

AudioStream::~AudioStream() = default;

void AudioStream::Restart() {
  fPosition = fFrames;
  fPhase = 0;
}

void AudioStream::SetPan(float pan) { fPan.store(std::min(1.0f, std::max(-1.0f, pan))); }

void AudioStream::Decode() {
  const bool swap = fFormat.byte_order != B_MEDIA_HOST_ENDIAN;
  const uint32 channels = fFormat.channel_count;
  const uint8* p = fRaw.data();
  const size_t samples = fFrames * channels;
  float* d = fDecoded.data();
  // Decoded samples go to d[] in stream order, then mono is spread.
  switch (fFormat.format) {
    case media_raw_audio_format::B_AUDIO_FLOAT:
      for (size_t i = 0; i < samples; i++) d[i] = ReadFloat(p + 4 * i, swap);
      break;
    case media_raw_audio_format::B_AUDIO_SHORT:
      for (size_t i = 0; i < samples; i++) {
        uint16 u;
        memcpy(&u, p + 2 * i, 2);
        if (swap) u = __builtin_bswap16(u);
        d[i] = static_cast<int16>(u) * (1.0f / 32768.0f);
      }
      break;
    case media_raw_audio_format::B_AUDIO_INT:
      for (size_t i = 0; i < samples; i++) {
        uint32 u;
        memcpy(&u, p + 4 * i, 4);
        if (swap) u = __builtin_bswap32(u);
        d[i] = static_cast<float>(static_cast<int32>(u) * (1.0 / 2147483648.0));
      }
      break;
    case media_raw_audio_format::B_AUDIO_UCHAR:
      for (size_t i = 0; i < samples; i++) d[i] = (p[i] - 128) * (1.0f / 128.0f);
      break;
    case media_raw_audio_format::B_AUDIO_CHAR:
      for (size_t i = 0; i < samples; i++) d[i] = static_cast<int8>(p[i]) * (1.0f / 128.0f);
      break;
  }
  if (channels == 1) {
    for (size_t i = fFrames; i-- > 0;) {
      d[2 * i + 1] = d[i];
      d[2 * i] = d[i];
    }
  }
}

void AudioStream::MixInto(float* out, size_t frames) {
  if (!IsValid()) return;
  const float gain = fGain.load();
  const float pan = fPan.load();
  const float left = gain * std::min(1.0f, 1.0f - pan);
  const float right = gain * std::min(1.0f, 1.0f + pan);
  for (size_t i = 0; i < frames; i++) {
    // A stream faster than the output may step over a whole short buffer.
    while (fPosition >= fFrames) {
      fPosition -= fFrames;
      fSilent = !Fill(fRaw.data(), fRaw.size());
      if (!fSilent) Decode();
      // A stream that detached itself stays silent for the rest of the pass.
      if (fSilent && !IsAttached(this)) return;
    }
    if (!fSilent) {
      out[2 * i] += fDecoded[2 * fPosition] * left;
      out[2 * i + 1] += fDecoded[2 * fPosition + 1] * right;
    }
    fPhase += fStep;
    fPosition += static_cast<size_t>(fPhase >> 32);
    fPhase &= 0xffffffffu;
  }
}

status_t LoadSoundFile(const char* path, std::vector<float>* samples, uint32* channels,
                       float* frameRate) {
  SF_INFO info;
  memset(&info, 0, sizeof info);
  // A FIFO or device under the name is refused without waiting.
  const int fd = open_regular_file(path);
  if (fd < 0) return B_BAD_VALUE;
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (file == nullptr) return B_BAD_VALUE;
  status_t result = B_BAD_VALUE;
  if (info.frames > 0 && info.channels >= 1 && info.channels <= 2 && info.samplerate > 0 &&
      uint64(info.frames) <= kLargestLoadedSound / (sizeof(float) * uint64(info.channels))) {
    samples->resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    sf_count_t got = sf_readf_float(file, samples->data(), info.frames);
    if (got > 0) {
      samples->resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
      *channels = static_cast<uint32>(info.channels);
      *frameRate = static_cast<float>(info.samplerate);
      result = B_OK;
    }
  }
  sf_close(file);
  return result;
}

}  // namespace media_kit
