// The shared audio output and BSoundPlayer: conversion of each stream
// format to the output, mixing, the start/stop/has-data rules, Stop(true)
// waiting for the last call, and the WAV sink judged by soxi and sox.
#include <MediaRoster.h>
#include <SharedAudio.h>
#include <SoundPlayer.h>

#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "deadline.h"
#include "boundedthread.h"

namespace {

// Makes the output a pull sink for the test, and leaves it so afterwards.
struct ScopedPullSink {
  ScopedPullSink() { media_kit::SetAudioSink(media_kit::SinkKind::kPull); }
  // The sink belongs to the whole process. A test that switches to the WAV or SDL sink inside the
  // scope is brought back here, even when an assertion leaves it early.
  ~ScopedPullSink() { media_kit::SetAudioSink(media_kit::SinkKind::kPull); }
};

// Pulls stereo float frames, two floats each. The buffer starts at -9, far outside what the tests
// play, so a sample the output failed to write shows up in a comparison.
std::vector<float> Pull(size_t frames) {
  std::vector<float> out(frames * 2, -9.0f);
  EXPECT_EQ(B_OK, media_kit::PullOutput(out.data(), frames));
  return out;
}

// A proc writing byte patterns: byte i of the k-th call is (k * 7 + i) & 0xff.
struct Pattern {
  int calls = 0;
  static void Proc(void* cookie, void* buffer, size_t size, const media_raw_audio_format&) {
    Pattern* self = static_cast<Pattern*>(cookie);
    uint8* b = static_cast<uint8*>(buffer);
    for (size_t i = 0; i < size; i++) b[i] = static_cast<uint8>(self->calls * 7 + i);
    self->calls++;
  }
};

// A stream format with the function that works out, from the raw bytes the player's hook wrote,
// what the output must hold.
struct FormatCase {
  const char* name;
  media_raw_audio_format format;
  // The float the output expects for frame f, channel c, from the pattern.
  float (*expect)(const uint8* raw, size_t frame, int channel);
  size_t repeat;  // output frames per stream frame (0: half a frame)
};

// memcpy takes the bytes in the host's order, so this matches a little-endian stream on a
// little-endian host.
float FloatLE(const uint8* raw, size_t f, int c) {
  float v;
  memcpy(&v, raw + (2 * f + c) * 4, 4);
  return v;
}
// The channel is ignored: a mono stream must reach both sides of the output with the same value.
float MonoFloat(const uint8* raw, size_t f, int) {
  float v;
  memcpy(&v, raw + f * 4, 4);
  return v;
}
// The high byte comes first: bytes 1, 2 make 258, which is 258 / 32768. The cast to int16 restores
// the sign, and the divisor maps -32768 to exactly -1.
float ShortBE(const uint8* raw, size_t f, int c) {
  const uint8* p = raw + (2 * f + c) * 2;
  return static_cast<int16>((p[0] << 8) | p[1]) / 32768.0f;
}
// The low byte comes first: the same bytes 1, 2 make 513 here, so a stream played in the wrong
// order fails.
float ShortLE(const uint8* raw, size_t f, int c) {
  const uint8* p = raw + (2 * f + c) * 2;
  return static_cast<int16>((p[1] << 8) | p[0]) / 32768.0f;
}
// Unsigned samples have their silence at 128: 0 becomes -1, 128 becomes 0 and 60 becomes -68 / 128
// = -0.53125.
float UcharMono(const uint8* raw, size_t f, int) { return (raw[f] - 128) / 128.0f; }

// The hook keeps a copy of all it writes, and the expected output is computed from that copy.
// Comparison is exact, so rates are converted by repeating or skipping whole frames, without
// interpolation.
TEST(SoundPlayer, EachStreamFormatReachesTheOutputConverted) {
  ScopedPullSink sink;
  typedef media_raw_audio_format F;
  const FormatCase cases[] = {
      // The float cases read pattern bytes below 61 as floats: small and
      // finite.
      {"float stereo 44.1k",
       {44100.f, 2, F::B_AUDIO_FLOAT, B_MEDIA_LITTLE_ENDIAN, 4096},
       FloatLE,
       1},
      {"float mono 22.05k",
       {22050.f, 1, F::B_AUDIO_FLOAT, B_MEDIA_LITTLE_ENDIAN, 8192},
       MonoFloat,
       2},
      {"short stereo big-endian",
       {44100.f, 2, F::B_AUDIO_SHORT, B_MEDIA_BIG_ENDIAN, 2048},
       ShortBE,
       1},
      {"short stereo little-endian",
       {44100.f, 2, F::B_AUDIO_SHORT, B_MEDIA_LITTLE_ENDIAN, 2048},
       ShortLE,
       1},
      {"uchar mono 22.05k", {22050.f, 1, F::B_AUDIO_UCHAR, B_MEDIA_BIG_ENDIAN, 300}, UcharMono, 2},
      // One frame a buffer at twice the output's rate: every other frame.
      {"short stereo 88.2k, tiny buffers",
       {88200.f, 2, F::B_AUDIO_SHORT, B_MEDIA_LITTLE_ENDIAN, 4},
       ShortLE,
       0},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    struct Capture {
      std::vector<uint8> raw;
      static void Proc(void* cookie, void* buffer, size_t size, const media_raw_audio_format&) {
        Capture* self = static_cast<Capture*>(cookie);
        uint8* b = static_cast<uint8*>(buffer);
        // The value follows the position in the whole stream, not in the buffer: with 2048-byte
        // buffers the second starts at 2048 % 61 = 35. A buffer lost, repeated or swapped
        // therefore shows.
        for (size_t i = 0; i < size; i++) b[i] = static_cast<uint8>((self->raw.size() + i) % 61);
        self->raw.insert(self->raw.end(), b, b + size);
      }
    } capture;
    BSoundPlayer player(&c.format, "test", Capture::Proc, nullptr, &capture);
    ASSERT_EQ(B_OK, player.InitCheck());
    // The size asked for must be kept, even the 4 bytes of the last case.
    EXPECT_EQ(c.format.buffer_size, player.Format().buffer_size);
    player.SetHasData(true);
    ASSERT_EQ(B_OK, player.Start());
    // More than one stream buffer, in odd-sized pulls.
    std::vector<float> out;
    // Together 4410 frames. The second pull ends at frame 4333, an odd number, so at 22.05 kHz the
    // third must begin with the second half of a repeated stream frame.
    for (size_t n : {1000u, 3333u, 77u}) {
      std::vector<float> part = Pull(n);
      out.insert(out.end(), part.begin(), part.end());
    }
    // Stopped before the copy is examined, so no further call can grow the vector while it is
    // read.
    player.Stop(true);
    const size_t frames = out.size() / 2;
    // repeat 0: the stream is twice as fast, output frame f is stream frame 2f.
    const size_t needed = c.repeat ? frames / c.repeat : 2 * frames - 1;
    // Guards the loop below, which indexes the copy without a check of its own.
    ASSERT_GE(capture.raw.size() / (media_sample_size(c.format.format) * c.format.channel_count),
              needed);
    for (size_t f = 0; f < frames; f++)
      for (int ch = 0; ch < 2; ch++)
        ASSERT_EQ(c.expect(capture.raw.data(), c.repeat ? f / c.repeat : 2 * f, ch),
                  out[2 * f + ch])
            << "frame " << f << " channel " << ch;
  }
}

TEST(SoundPlayer, PlaysOnlyWhileStartedWithDataAndMixesPlayers) {
  ScopedPullSink sink;
  // A buffer holds 512 frames of 8 bytes and each pull below takes whole buffers, so no remainder
  // of one step leaks into the next.
  media_raw_audio_format format = {44100.f, 2, media_raw_audio_format::B_AUDIO_FLOAT,
                                   B_MEDIA_HOST_ENDIAN, 512 * 8};
  // Fills each buffer with one value. 0.25 and -0.5 are exact in binary, as are their sums and
  // halves here, so the mix can be compared for equality.
  struct Constant {
    float value;
    int calls = 0;
    static void Proc(void* cookie, void* buffer, size_t size, const media_raw_audio_format&) {
      Constant* self = static_cast<Constant*>(cookie);
      float* f = static_cast<float*>(buffer);
      for (size_t i = 0; i < size / 4; i++) f[i] = self->value;
      self->calls++;
    }
  } a{0.25f}, b{-0.5f};
  BSoundPlayer first(&format, "a", Constant::Proc, nullptr, &a);
  BSoundPlayer second(&format, "b", Constant::Proc, nullptr, &b);

  // Started without data: silence, no call.
  first.Start();
  EXPECT_EQ(std::vector<float>(2048, 0.0f), Pull(1024));
  EXPECT_EQ(0, a.calls);

  first.SetHasData(true);
  second.SetHasData(true);  // has data, never started
  EXPECT_EQ(std::vector<float>(2048, 0.25f), Pull(1024));
  EXPECT_EQ(0, b.calls);

  second.Start();
  // Set before the next pull, so the first sound of this player is already at half volume.
  second.SetVolume(0.5f);
  std::vector<float> both = Pull(512);
  EXPECT_EQ(std::vector<float>(1024, 0.0f), both);  // 0.25 + 0.5 * -0.5
  first.Stop(true);
  const int callsAtStop = a.calls;
  // Only the second player is left, at -0.5 * 0.5. The first one's hook must not run again, though
  // it still has data.
  EXPECT_EQ(std::vector<float>(1024, -0.25f), Pull(512));
  EXPECT_EQ(callsAtStop, a.calls);
}

TEST(SoundPlayer, RefusesFormatsTheOutputCannotPlay) {
  typedef media_raw_audio_format F;
  // Each row has one fault: no channels, three channels, a rate of zero, an unknown sample format,
  // an unknown byte order. The buffer size of 0 is not one: the blocking stop test plays with it.
  const media_raw_audio_format bad[] = {
      {44100.f, 0, F::B_AUDIO_FLOAT, B_MEDIA_LITTLE_ENDIAN, 0},
      {44100.f, 3, F::B_AUDIO_FLOAT, B_MEDIA_LITTLE_ENDIAN, 0},
      {0.f, 2, F::B_AUDIO_FLOAT, B_MEDIA_LITTLE_ENDIAN, 0},
      {44100.f, 2, 0x33, B_MEDIA_LITTLE_ENDIAN, 0},
      {44100.f, 2, F::B_AUDIO_SHORT, 7, 0},
  };
  for (const auto& format : bad) {
    BSoundPlayer player(&format);
    EXPECT_EQ(B_BAD_VALUE, player.InitCheck());
    // Start on a refused player reports the missing set-up, not the reason the constructor found.
    EXPECT_EQ(B_NO_INIT, player.Start());
  }
  BSoundPlayer none(nullptr);
  EXPECT_EQ(B_BAD_VALUE, none.InitCheck());
}

// Stop(true) from another thread returns only after the call in progress
// has ended, and no call follows.
TEST(SoundPlayer, BlockingStopWaitsForTheCallInProgress) {
  ScopedPullSink sink;
  // Holds the hook inside a call until the test lets it go. The flags for the condition variable
  // are guarded by the lock; the two atomics are also used without it.
  struct Gate {
    std::mutex lock;
    std::condition_variable cv;
    bool inside = false;
    bool release = false;
    std::atomic<int> calls{0};
    std::atomic<bool> stopReturned{false};
    // Starts as true, the failing value, so the test cannot pass if the hook never reached its
    // end.
    bool stopReturnedDuringCall = true;
    static void Proc(void* cookie, void* buffer, size_t size, const media_raw_audio_format&) {
      Gate* g = static_cast<Gate*>(cookie);
      memset(buffer, 0, size);
      g->calls++;
      std::unique_lock<std::mutex> hold(g->lock);
      g->inside = true;
      g->cv.notify_all();
      // Waiting gives up the lock, which the test needs to set release. The time limit ends the
      // call even if the test never gets that far.
      EXPECT_TRUE(g->cv.wait_for(hold, std::chrono::seconds(10), [g] { return g->release; }))
          << "the player's hook waited 10 s for the test to release it";
      // Read as the last act of the call: true here would mean that Stop came back while the hook
      // was still running.
      g->stopReturnedDuringCall = g->stopReturned.load();
    }
  } gate;
  media_raw_audio_format format = {44100.f, 2, media_raw_audio_format::B_AUDIO_FLOAT,
                                   B_MEDIA_HOST_ENDIAN, 0};
  BSoundPlayer player(&format, "gate", Gate::Proc, nullptr, &gate);
  player.SetHasData(true);
  player.Start();
  // The pull runs the hook, which blocks, so it needs a thread of its own while this one directs
  // the test.
  testsupport::BoundedThread sound("the pull of one buffer", [] {
    std::vector<float> out(2 * 4096);
    media_kit::PullOutput(out.data(), 4096);
  });
  {
    // Stop must not be called before the hook is inside, or there would be no call in progress to
    // wait for.
    std::unique_lock<std::mutex> hold(gate.lock);
    EXPECT_TRUE(gate.cv.wait_for(hold, std::chrono::seconds(10), [&] { return gate.inside; }))
        << "waited 10 s for the player to call its hook; it did not";
  }
  testsupport::BoundedThread stopper("the stopping thread", [&] {
    player.Stop(true);
    gate.stopReturned = true;
  });
  // Stop has begun once the player says it no longer plays.
  EXPECT_TRUE(testsupport::waitUntil(
      10, [&] { return !player.IsPlaying(); }, std::chrono::milliseconds(1)))
      << "waited 10 s for Stop to begin; the player still played";
  {
    // Changed under the lock, so the hook cannot test the flag, miss the notification and then
    // sleep.
    std::lock_guard<std::mutex> hold(gate.lock);
    gate.release = true;
  }
  gate.cv.notify_all();
  ASSERT_TRUE(stopper.joinWithin(10)) << "Stop had not returned 10 s after the hook was released";
  ASSERT_TRUE(sound.joinWithin(10)) << "the pull had not returned 10 s after the hook was released";
  EXPECT_FALSE(gate.stopReturnedDuringCall);
  EXPECT_EQ(1, gate.calls.load());
  // A further pull must not reach the stopped player's hook.
  std::vector<float> after = Pull(4096);
  EXPECT_EQ(1, gate.calls.load());
}

// The hook calls Stop(true) on its own player. Waiting there for the call in progress would mean
// waiting for itself, and the pull would never return.
TEST(SoundPlayer, StopFromItsOwnBufferFunctionDoesNotWaitForItself) {
  ScopedPullSink sink;
  struct SelfStop {
    BSoundPlayer* player = nullptr;
    int calls = 0;
    static void Proc(void* cookie, void* buffer, size_t size, const media_raw_audio_format&) {
      SelfStop* self = static_cast<SelfStop*>(cookie);
      memset(buffer, 0, size);
      self->calls++;
      self->player->Stop(true);
    }
  } self;
  // Buffers of 256 frames: the pull of 2048 would take eight calls, so a count of one shows that
  // the stop took effect after the first.
  media_raw_audio_format format = {44100.f, 2, media_raw_audio_format::B_AUDIO_FLOAT,
                                   B_MEDIA_HOST_ENDIAN, 256 * 8};
  BSoundPlayer player(&format, "self", SelfStop::Proc, nullptr, &self);
  // Must be set before Start, as the hook uses the pointer in its first call.
  self.player = &player;
  player.SetHasData(true);
  player.Start();
  Pull(2048);
  EXPECT_EQ(1, self.calls);
  EXPECT_FALSE(player.IsPlaying());
}

TEST(MediaRoster, AudioOutputFollowsTheSwitch) {
  // The switch is shared by the process, so it is turned on again even if an assertion ends the
  // test early.
  struct ScopedPresence {
    ~ScopedPresence() { media_kit::SetAudioOutputPresent(true); }
  } restore;
  BMediaRoster* roster = BMediaRoster::Roster();
  ASSERT_NE(nullptr, roster);
  EXPECT_EQ(roster, BMediaRoster::CurrentRoster());
  media_node node;
  media_kit::SetAudioOutputPresent(false);
  EXPECT_EQ(B_NAME_NOT_FOUND, roster->GetAudioOutput(&node));
  // A failed lookup must leave a node that cannot be taken for a real one.
  EXPECT_EQ(-1, node.node);
  media_kit::SetAudioOutputPresent(true);
  EXPECT_EQ(B_OK, roster->GetAudioOutput(&node));
  EXPECT_GE(node.node, 0);
}

// A 440 Hz tone at half scale through the WAV sink, judged by soxi (rate,
// channels, length) and sox (RMS level).
TEST(WavSink, WritesWhatIsPlayedInRealTime) {
  REQUIRE_TOOL("soxi", "sox");
  testsupport::TempDir dir;
  const std::string wav = dir.file("out.wav");
  struct Tone {
    double phase = 0;
    std::mutex lock;
    std::condition_variable cv;
    int calls = 0;
    static void Proc(void* cookie, void* buffer, size_t size, const media_raw_audio_format&) {
      Tone* t = static_cast<Tone*>(cookie);
      float* f = static_cast<float*>(buffer);
      for (size_t i = 0; i < size / 8; i++) {
        float v = static_cast<float>(0.5 * sin(t->phase));
        // The phase is carried from call to call, so the sine has no jump where two buffers meet.
        t->phase += 2 * M_PI * 440 / 44100;
        f[2 * i] = f[2 * i + 1] = v;
      }
      std::lock_guard<std::mutex> hold(t->lock);
      t->calls++;
      t->cv.notify_all();
    }
  } tone;
  {
    // Declared before the player and so destroyed after it: the player is gone when the sink
    // changes back and the file is completed.
    ScopedPullSink restore;
    ASSERT_EQ(B_OK, media_kit::SetAudioSink(media_kit::SinkKind::kWav, wav.c_str()));
    media_raw_audio_format format = {44100.f, 2, media_raw_audio_format::B_AUDIO_FLOAT,
                                     B_MEDIA_HOST_ENDIAN, 1024 * 8};
    BSoundPlayer player(&format, "tone", Tone::Proc, nullptr, &tone);
    player.SetHasData(true);
    player.Start();
    std::unique_lock<std::mutex> hold(tone.lock);
    // Nothing pulls here; the WAV sink itself calls the hook, from another thread, and the test
    // only counts.
    EXPECT_TRUE(tone.cv.wait_for(hold, std::chrono::seconds(10), [&] { return tone.calls >= 12; }))
        << "waited 10 s for 12 calls of the tone's hook; " << tone.calls << " came";
    // The hook takes this lock and Stop(true) waits for the hook, so stopping with the lock held
    // could block both.
    hold.unlock();
    player.Stop(true);
  }  // back to the pull sink: the file is complete
  EXPECT_EQ("44100\n", testsupport::runOutput("soxi -r " + wav));
  EXPECT_EQ("2\n", testsupport::runOutput("soxi -c " + wav));
  long frames = atol(testsupport::runOutput("soxi -s " + wav).c_str());
  // Twelve calls of 1024 frames were made; one buffer may be missing, as the last call need not
  // have reached the file.
  EXPECT_GE(frames, 11 * 1024);
  // sox prints its statistics on stderr, hence the redirection.
  std::string stat = testsupport::runOutput("sox " + wav + " -n stat 2>&1");
  const char* rms = strstr(stat.c_str(), "RMS     amplitude:");
  ASSERT_NE(nullptr, rms) << stat;
  // The RMS of a sine is its peak over the square root of two: 0.5 gives about 0.354.
  EXPECT_NEAR(0.5 / sqrt(2.0), atof(rms + strlen("RMS     amplitude:")), 0.02);
}

TEST(WavSink, NeitherFollowsALinkNorWritesIntoAFifoAtItsName) {
  testsupport::TempDir dir;
  const std::string wav = dir.file("out.wav"), other = dir.file("other");
  ScopedPullSink restore;
  testsupport::writeFile(other, "not ours");
  ASSERT_EQ(0, symlink(other.c_str(), wav.c_str()));
  EXPECT_NE(B_OK, media_kit::SetAudioSink(media_kit::SinkKind::kWav, wav.c_str()));
  EXPECT_EQ("not ours", testsupport::readFile(other));
  ASSERT_EQ(0, unlink(wav.c_str()));
  // With a reader waiting, opening the FIFO would succeed: only the check
  // of what lies at the name refuses it.
  ASSERT_EQ(0, mkfifo(wav.c_str(), 0600));
  // O_NONBLOCK lets the read end open although no writer exists yet.
  const int reader = open(wav.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_NE(B_OK, media_kit::SetAudioSink(media_kit::SinkKind::kWav, wav.c_str()));
  char byte;
  // Without a writer read gives 0, and with a silent one -1; a result of 1 would be a byte the
  // sink wrote.
  EXPECT_LE(read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
  close(reader);
}

// The SDL2 sink on SDL's own disk-writing audio driver: what the device
// was handed is the tone played, float stereo at 44.1 kHz.
TEST(SdlSink, HandsTheMixToTheAudioDevice) {
  testsupport::TempDir dir;
  const std::string raw = dir.file("device.raw");
  // SDL reads these variables when it opens the device, so they are set before the sink is chosen.
  // They are removed at the end so that later tests do not inherit them.
  struct ScopedEnv {
    ScopedEnv(const std::string& file) {
      setenv("SDL_AUDIODRIVER", "disk", 1);
      setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
      setenv("SDL_DISKAUDIODELAY", "1", 1);
    }
    ~ScopedEnv() {
      unsetenv("SDL_AUDIODRIVER");
      unsetenv("SDL_DISKAUDIOFILE");
      unsetenv("SDL_DISKAUDIODELAY");
    }
  } env(raw);
  struct Level {
    std::mutex lock;
    std::condition_variable cv;
    int calls = 0;
    static void Proc(void* cookie, void* buffer, size_t size, const media_raw_audio_format&) {
      Level* l = static_cast<Level*>(cookie);
      float* f = static_cast<float*>(buffer);
      // Left and right have opposite signs, so swapped channels or a shift by one sample would not
      // match below.
      for (size_t i = 0; i < size / 4; i++) f[i] = i % 2 ? -0.25f : 0.25f;
      std::lock_guard<std::mutex> hold(l->lock);
      l->calls++;
      l->cv.notify_all();
    }
  } level;
  {
    ScopedPullSink restore;
    ASSERT_EQ(B_OK, media_kit::SetAudioSink(media_kit::SinkKind::kSdl));
    EXPECT_EQ(media_kit::SinkKind::kSdl, media_kit::CurrentSink());
    media_raw_audio_format format = {44100.f, 2, media_raw_audio_format::B_AUDIO_FLOAT,
                                     B_MEDIA_HOST_ENDIAN, 512 * 8};
    BSoundPlayer player(&format, "level", Level::Proc, nullptr, &level);
    player.SetHasData(true);
    player.Start();
    std::unique_lock<std::mutex> hold(level.lock);
    EXPECT_TRUE(level.cv.wait_for(hold, std::chrono::seconds(10), [&] { return level.calls >= 6; }))
        << "waited 10 s for 6 calls of the level's hook; " << level.calls << " came";
    hold.unlock();
    player.Stop(true);
  }
  const std::string bytes = testsupport::readFile(raw);
  // Six calls were made, but only two buffers, 8192 bytes, must have reached the file; the rest
  // may have been under way at the stop.
  ASSERT_GE(bytes.size(), 2u * 512 * 8);
  const float* f = reinterpret_cast<const float*>(bytes.data());
  size_t tone = 0;
  // Counts the frames that hold the tone, one pair of floats at a time, and passes over silence
  // around it.
  for (size_t i = 0; i + 1 < bytes.size() / 4; i += 2)
    if (f[i] == 0.25f && f[i + 1] == -0.25f) tone++;
  EXPECT_GE(tone, 2u * 512);
}

}  // namespace
