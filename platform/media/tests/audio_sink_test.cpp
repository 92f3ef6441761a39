// The sink SUITE_AUDIO chooses for a program's first sound: each value in a
// process of its own, as the output chooses once per process.
#include <SharedAudio.h>

#include <deadline.h>
#include <tempdir.h>
#include <write_limit.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

using media_kit::SinkKind;

TEST(AudioSink, TheEnvironmentChoosesTheSinkOfTheProcess) {
  testsupport::TempDir temp;
  const std::string recording = temp.file("out.wav"), unknown = temp.file("unknown.wav"),
                    kept = temp.file("kept.txt"), linked = temp.file("linked.wav");
  ASSERT_TRUE(testsupport::writeFile(kept, "not a capture"));
  ASSERT_EQ(link(kept.c_str(), linked.c_str()), 0);
  const std::string wavRecording = "wav:" + recording, wavUnknown = "WAV:" + unknown,
                    wavLinked = "wav:" + linked;
  // A null value leaves SUITE_AUDIO unset; an empty one counts as unset.
  // Without a choice a headless program is silent and any other one plays
  // through the system's sound (here SDL's dummy device).
  struct Case {
    const char* what;
    const char* value;
    const char* backend;
    SinkKind sink;
  } const cases[] = {
      {"unset, headless: discarded", nullptr, "headless", SinkKind::kNull},
      {"empty, in a window: the system's sound", "", nullptr, SinkKind::kSdl},
      {"a WAV file", wavRecording.c_str(), nullptr, SinkKind::kWav},
      {"pulled by the program", "pull", nullptr, SinkKind::kPull},
      {"discarded", "null", nullptr, SinkKind::kNull},
      {"an unknown value: discarded, no file written", wavUnknown.c_str(), nullptr,
       SinkKind::kNull},
      {"a name another file is linked to: discarded, that file kept", wavLinked.c_str(), nullptr,
       SinkKind::kNull},
  };
  for (const Case& c : cases) {
    // The child ends through exit, which completes a WAV file.
    EXPECT_EXIT(
        {
          if (c.value != nullptr)
            setenv("SUITE_AUDIO", c.value, 1);
          else
            unsetenv("SUITE_AUDIO");
          if (c.backend != nullptr)
            setenv("SUITE_BACKEND", c.backend, 1);
          else
            unsetenv("SUITE_BACKEND");
          setenv("SDL_AUDIODRIVER", "dummy", 1);
          exit(media_kit::CurrentSink() == c.sink ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << c.what;
  }
  EXPECT_EQ(testsupport::readFile(recording).substr(0, 4), "RIFF");
  EXPECT_NE(access(unknown.c_str(), F_OK), 0);
  EXPECT_EQ(testsupport::readFile(kept), "not a capture");
}

// A steady tone in the output's own format.
class Tone : public media_kit::AudioStream {
 public:
  Tone()
      : AudioStream({44100.0f, 2, media_raw_audio_format::B_AUDIO_SHORT, B_MEDIA_HOST_ENDIAN, 0}) {}

 protected:
  bool Fill(void* buffer, size_t bytes) override {
    int16* samples = static_cast<int16*>(buffer);
    for (size_t i = 0; i < bytes / 2; i++) samples[i] = 1000;
    return true;
  }
};

uint32 Le32(const std::string& bytes, size_t at) {
  uint32 value = 0;
  for (int i = 3; i >= 0; i--) value = value << 8 | (uint8)bytes[at + (size_t)i];
  return value;
}

// On a full volume the capture stops growing and its header counts the
// whole frames the file holds: the limit here falls inside a frame.
TEST(AudioSink, AWavCaptureOnAFullVolumeCountsOnlyWhatTheFileHolds) {
  testsupport::TempDir temp;
  const std::string recording = temp.file("full.wav");
  const off_t room = 44 + 3 * 4096 + 6;
  const int result = testsupport::runInChildWithin(testsupport::kHangSeconds, [&] {
    WriteLimit limit((rlim_t)room);
    if (media_kit::SetAudioSink(SinkKind::kWav, recording.c_str()) != B_OK) return 2;
    media_kit::Attach(std::make_shared<Tone>());
    const bool filled = testsupport::waitUntil(20, [&] {
      struct stat st;
      return stat(recording.c_str(), &st) == 0 && st.st_size >= room - 2;
    });
    // Completes the capture.
    media_kit::SetAudioSink(SinkKind::kNull);
    return filled ? 0 : 3;
  });
  ASSERT_EQ(result, 0) << "the capture did not fill its room in time";
  const std::string wav = testsupport::readFile(recording);
  ASSERT_EQ(wav.size(), (size_t)room - 2);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(Le32(wav, 40), wav.size() - 44);
}

}  // namespace
