// The sink SUITE_AUDIO chooses for a program's first sound: each value in a
// process of its own, as the output chooses once per process.
#include <SharedAudio.h>

#include <tempdir.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

using media_kit::SinkKind;

TEST(AudioSink, TheEnvironmentChoosesTheSinkOfTheProcess) {
  testsupport::TempDir temp;
  const std::string recording = temp.file("out.wav"), unknown = temp.file("unknown.wav");
  struct Case {
    const char* what;
    std::string value;
    SinkKind sink;
  } const cases[] = {
      {"a WAV file", "wav:" + recording, SinkKind::kWav},
      {"pulled by the program", "pull", SinkKind::kPull},
      {"discarded", "null", SinkKind::kNull},
      {"an unknown value: discarded, no file written", "WAV:" + unknown, SinkKind::kNull},
  };
  for (const Case& c : cases) {
    // The child ends through exit, which completes a WAV file.
    EXPECT_EXIT(
        {
          setenv("SUITE_AUDIO", c.value.c_str(), 1);
          exit(media_kit::CurrentSink() == c.sink ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << c.what;
  }
  EXPECT_EQ(testsupport::readFile(recording).substr(0, 4), "RIFF");
  EXPECT_NE(access(unknown.c_str(), F_OK), 0);
}

}  // namespace
