// Game sounds on the shared output: the streaming sound's hook buffers
// reach the output sample for sample, simple sounds play once (or loop)
// with their gain and pan, and sounds from files decode as sox made them.
#include <Entry.h>
#include <SharedAudio.h>
#include <SimpleGameSound.h>
#include <StreamingGameSound.h>

#include "WavHead.h"

#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Selects the pull sink for tests that fetch the output themselves. The destructor selects pull
// too, so leaving the scope does not bring back a kind set earlier.
struct ScopedPullSink {
  ScopedPullSink() { media_kit::SetAudioSink(media_kit::SinkKind::kPull); }
  ~ScopedPullSink() { media_kit::SetAudioSink(media_kit::SinkKind::kPull); }
};

// Returns interleaved stereo: frame f is at 2 * f (left) and 2 * f + 1 (right). The check is an
// EXPECT because gtest's ASSERT macros need a function returning void.
std::vector<float> Pull(size_t frames) {
  std::vector<float> out(frames * 2);
  EXPECT_EQ(B_OK, media_kit::PullOutput(out.data(), frames));
  return out;
}

TEST(StreamingGameSound, HookBuffersReachTheOutputSampleForSample) {
  ScopedPullSink sink;
  gs_audio_format format = {44100.f, 2, gs_audio_format::B_GS_S16, B_MEDIA_LITTLE_ENDIAN, 0};
  BStreamingGameSound sound(8192, &format, 2);
  ASSERT_EQ(B_OK, sound.InitCheck());
  // 8192 frames of two 16-bit channels take four bytes each, 32768 bytes in all, although the
  // format passed in gave 0.
  EXPECT_EQ(8192u * 4, sound.Format().buffer_size);
  struct Hook {
    std::vector<int16> written;
    BStreamingGameSound* seen = nullptr;
    static void Fill(void* cookie, void* buffer, size_t bytes, BStreamingGameSound* me) {
      Hook* h = static_cast<Hook*>(cookie);
      h->seen = me;
      int16* s = static_cast<int16*>(buffer);
      for (size_t i = 0; i < bytes / 2; i++) {
        // 37 is odd, so the ramp needs 65536 samples to repeat and the 32768 written here all
        // differ: -32768, -32731, -32694 and so on. A dropped, repeated or swapped sample shows in
        // the comparison.
        s[i] = static_cast<int16>((h->written.size() * 37) % 65536 - 32768);
        h->written.push_back(s[i]);
      }
    }
  } hook;
  sound.SetStreamHook(Hook::Fill, &hook);
  ASSERT_EQ(B_OK, sound.StartPlaying());
  EXPECT_TRUE(sound.IsPlaying());
  std::vector<float> out = Pull(8192 + 500);
  EXPECT_EQ(&sound, hook.seen);
  // 8692 frames use up the first buffer and 500 frames of the second, so the hook has filled both.
  ASSERT_EQ(2u * 8192 * 2, hook.written.size());  // two hook calls
  for (size_t i = 0; i < out.size(); i++)
    ASSERT_EQ(hook.written[i], static_cast<int>(out[i] * 32768.0f)) << "sample " << i;

  ASSERT_EQ(B_OK, sound.StopPlaying());
  // The next pull must be silent although 7692 frames of the second buffer were not pulled, and it
  // must not run the hook again.
  const size_t calls = hook.written.size();
  EXPECT_EQ(std::vector<float>(200, 0.0f), Pull(100));
  EXPECT_EQ(calls, hook.written.size());
}

TEST(StreamingGameSound, RefusesWhatCannotPlay) {
  gs_audio_format good = {44100.f, 2, gs_audio_format::B_GS_S16, B_MEDIA_LITTLE_ENDIAN, 0};
  gs_audio_format threeChannels = good;
  threeChannels.channel_count = 3;
  EXPECT_EQ(B_BAD_VALUE, BStreamingGameSound(0, &good).InitCheck());
  EXPECT_EQ(B_BAD_VALUE, BStreamingGameSound(8192, nullptr).InitCheck());
  EXPECT_EQ(B_BAD_VALUE, BStreamingGameSound(8192, &threeChannels).InitCheck());
  // Room for two stereo frames, exactly what the accepted case below reads. The oversized count
  // must be refused by arithmetic alone: (2^30 + 1) * 4 is 4 GiB plus 4 bytes, which would wrap to
  // 4 in 32 bits.
  const int16 frames[4] = {0, 0, 0, 0};
  EXPECT_EQ(B_BAD_VALUE, BSimpleGameSound(nullptr, 2, &good).InitCheck()) << "no samples";
  EXPECT_EQ(B_BAD_VALUE, BSimpleGameSound(frames, 0, &good).InitCheck()) << "no frames";
  // Four bytes a frame: more than 4 GiB of them is refused before a byte is read.
  EXPECT_EQ(B_BAD_VALUE, BSimpleGameSound(frames, (size_t(1) << 30) + 1, &good).InitCheck())
      << "too many frames";
  EXPECT_EQ(B_OK, BSimpleGameSound(frames, 2, &good).InitCheck());
  // The device pointer is really the address of a format, so it must be refused without being
  // dereferenced.
  BStreamingGameSound other(8192, &good, 2, reinterpret_cast<BGameSoundDevice*>(&good));
  EXPECT_EQ(B_NOT_ALLOWED, other.InitCheck());
  EXPECT_EQ(B_NO_INIT, other.StartPlaying());
  EXPECT_EQ(B_NO_INIT, other.SetGain(0.5f));
}

// Unsigned 8-bit big-endian stereo (each mono byte twice), as single
// sounds are made from raw game data.
TEST(SimpleGameSound, PlaysOnceWithGainAndPanThenStops) {
  ScopedPullSink sink;
  std::vector<uint8> data;
  for (int i = 0; i < 300; i++) {
    // Bytes 64 and 192 lie around the midpoint 128 and decode to -0.5 and 0.5; even frames are the
    // negative ones.
    uint8 v = static_cast<uint8>(128 + (i % 2 ? 64 : -64));
    data.push_back(v);
    data.push_back(v);
  }
  gs_audio_format format = {44100.f, 2, gs_audio_format::B_GS_U8, B_MEDIA_BIG_ENDIAN, 0};
  BSimpleGameSound sound(data.data(), 300, &format);
  ASSERT_EQ(B_OK, sound.InitCheck());
  EXPECT_EQ(300u, sound.FrameCount());

  struct PanCase {
    // The expected magnitudes are 0.5 times the gain, with pan lowering only the side it moves
    // away from: pan 0.5 halves the left to 0.25 and leaves the right at 0.5.
    float gain, pan, left, right;
  } cases[] = {
      {1.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.25f, 0.25f}, {1.0f, -1.0f, 0.5f, 0.0f},
      {1.0f, 1.0f, 0.0f, 0.5f}, {1.0f, 0.5f, 0.25f, 0.5f},
  };
  for (const PanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << " pan " << c.pan);
    ASSERT_EQ(B_OK, sound.SetGain(c.gain));
    ASSERT_EQ(B_OK, sound.SetPan(c.pan));
    // The previous case played to the end, so this start must begin again at frame 0.
    ASSERT_EQ(B_OK, sound.StartPlaying());
    std::vector<float> out = Pull(2000);
    for (size_t f = 0; f < 300; f++) {
      const float sign = f % 2 ? 1.0f : -1.0f;
      ASSERT_FLOAT_EQ(sign * c.left, out[2 * f]) << f;
      ASSERT_FLOAT_EQ(sign * c.right, out[2 * f + 1]) << f;
    }
    for (size_t i = 600; i < out.size(); i++) ASSERT_EQ(0.0f, out[i]) << i;
    // The end reached, the sound is no longer playing.
    EXPECT_FALSE(sound.IsPlaying());
  }
  EXPECT_EQ(B_BAD_VALUE, sound.SetGain(1.5f));
  EXPECT_EQ(B_BAD_VALUE, sound.SetPan(-2.0f));

  // Looping plays on across the end.
  sound.SetPan(0.0f);
  sound.SetGain(1.0f);
  sound.SetIsLooping(true);
  sound.StartPlaying();
  // 700 frames are two passes and 100 frames of a third: frame 300 is frame 0 of the second pass,
  // and frame 601 is frame 1 of the third.
  std::vector<float> looped = Pull(700);
  EXPECT_FLOAT_EQ(-0.5f, looped[2 * 300]);
  EXPECT_FLOAT_EQ(0.5f, looped[2 * 601]);
  EXPECT_TRUE(sound.IsPlaying());
  sound.StopPlaying();
  EXPECT_FALSE(sound.IsPlaying());
}

TEST(SimpleGameSound, LoadsSoundFilesAndRefusesOthers) {
  REQUIRE_TOOL("sox", "sox");
  ScopedPullSink sink;
  testsupport::TempDir dir;
  const std::string aiff = dir.file("e.aiff");
  ASSERT_EQ(0, testsupport::run("sox -n -r 22050 -b 16 -c 1 " + aiff + " synth 0.1 square 441"));
  entry_ref ref;
  ASSERT_EQ(B_OK, get_ref_for_path(aiff.c_str(), &ref));
  BSimpleGameSound sound(&ref);
  ASSERT_EQ(B_OK, sound.InitCheck());
  EXPECT_EQ(static_cast<size_t>(atol(testsupport::runOutput("soxi -s " + aiff).c_str())),
            sound.FrameCount());
  EXPECT_EQ(22050.f, sound.Format().frame_rate);
  sound.StartPlaying();
  std::vector<float> out = Pull(1000);
  // A square wave: each 22.05 kHz frame twice, on both sides.
  EXPECT_EQ(out[0], out[2]);
  EXPECT_EQ(out[0], out[1]);
  // Silence would satisfy both equalities above, so the level is checked too.
  EXPECT_GT(std::fabs(out[0]), 0.4f);

  // The text has the FORM tag that opens an AIFF file but no valid content after it, so matching
  // the tag is not enough to load it.
  ASSERT_TRUE(testsupport::writeFile(dir.file("bad.aiff"), "FORM not really"));
  ASSERT_EQ(B_OK, get_ref_for_path(dir.file("bad.aiff").c_str(), &ref));
  BSimpleGameSound bad(&ref);
  EXPECT_EQ(B_BAD_VALUE, bad.InitCheck());
  EXPECT_EQ(B_NO_INIT, bad.StartPlaying());
}

TEST(SoundFiles, ASoundLoadedWholeIsBoundByWhatItsSamplesTakeInMemory) {
  testsupport::TempDir dir;
  // The limit counted in decoded floats, not frames: stereo passes it with about half as many
  // frames as mono.
  const uint64 kFloats = media_kit::kLargestLoadedSound / sizeof(float);
  const struct {
    const char* name;
    uint32 channels;
    uint64 frames;
    status_t result;
  } cases[] = {
      {"a short mono sound", 1, 1000, B_OK},
      {"mono samples one frame past the limit", 1, kFloats + 1, B_BAD_VALUE},
      {"stereo samples one frame past the limit", 2, kFloats / 2 + 1, B_BAD_VALUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    const std::string head = media_test::WavHead(c.channels, c.frames);
    // Samples take two bytes in the file and four once decoded, so the refused files are only
    // about half the limit in size. Comparing the file's length with the limit would let them
    // through.
    ASSERT_TRUE(testsupport::writeSparse(path, head, head.size() + c.frames * c.channels * 2));
    std::vector<float> samples;
    uint32 channels = 0;
    float rate = 0;
    EXPECT_EQ(media_kit::LoadSoundFile(path.c_str(), &samples, &channels, &rate), c.result);
    EXPECT_EQ(samples.size(), c.result == B_OK ? c.frames * c.channels : 0u);
  }
}

}  // namespace
