// BSoundFile against sox: format, sizes and byte order of files sox makes,
// the raw frames equal to sox's own raw output, seeking, and files that are
// not sound, cut short or empty.
#include <SoundFile.h>

#include <Entry.h>
#include <StorageDefs.h>

#include <deadline.h>
#include <peer.h>
#include <tempdir.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::runOutput;
using testsupport::shellQuote;

// Reads on from the file's current frame, not from its start, until ReadFrames gives 0. After a
// seek it therefore returns just the rest of the file, and it leaves the position at the end.
std::string ReadAll(BSoundFile& file) {
  std::string bytes;
  // Sized in the file's own frames: 700 frames of 16-bit stereo take 2800 bytes. The 6615 frames
  // of 0.15 s at 44100 Hz need at least ten reads, the last one short, so only n frames are
  // appended.
  std::vector<char> buffer(700 * file.FrameSize());
  size_t n;
  while ((n = file.ReadFrames(buffer.data(), 700)) > 0)
    bytes.append(buffer.data(), n * file.FrameSize());
  return bytes;
}

// For each row sox makes a file; what BSoundFile reports is held against the row, its length
// against soxi, and its bytes against sox's raw output in the same byte order. Reading must
// therefore convert nothing.
TEST(SoundFile, ReadsFramesInTheFilesOwnOrderAsSoxWroteThem) {
  REQUIRE_TOOL("sox", "sox");
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    const char* soxOptions;  // how sox writes it
    int32 fileFormat;
    int32 rate, channels, sampleSize, byteOrder, sampleFormat;
    const char* rawOptions;  // sox options giving the same bytes raw
  } cases[] = {
      {"e.aiff", "-r 22050 -b 16 -c 1", B_AIFF_FILE, 22050, 1, 2, B_MEDIA_BIG_ENDIAN,
       media_raw_audio_format::B_AUDIO_SHORT, "-e signed -b 16 -B"},
      {"e.wav", "-r 44100 -b 16 -c 2", B_WAVE_FILE, 44100, 2, 2, B_MEDIA_LITTLE_ENDIAN,
       media_raw_audio_format::B_AUDIO_SHORT, "-e signed -b 16 -L"},
      {"e8.wav", "-r 11025 -b 8 -c 2", B_WAVE_FILE, 11025, 2, 1, B_MEDIA_LITTLE_ENDIAN,
       media_raw_audio_format::B_AUDIO_UCHAR, "-e unsigned -b 8"},
      {"e8.aiff", "-r 8000 -b 8 -c 1", B_AIFF_FILE, 8000, 1, 1, B_MEDIA_BIG_ENDIAN,
       media_raw_audio_format::B_AUDIO_CHAR, "-e signed -b 8"},
      {"e.au", "-r 8000 -b 16 -c 1 -e signed", B_UNIX_FILE, 8000, 1, 2, B_MEDIA_BIG_ENDIAN,
       media_raw_audio_format::B_AUDIO_SHORT, "-e signed -b 16 -B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    // A sweep, not a steady tone, so that frames read from the wrong place differ from the
    // expected ones.
    ASSERT_EQ(0, testsupport::run("sox -n " + std::string(c.soxOptions) + " " + shellQuote(path) +
                                  " synth 0.15 sine 300-900"));
    entry_ref ref;
    ASSERT_EQ(B_OK, get_ref_for_path(path.c_str(), &ref));
    BSoundFile file(&ref, B_READ_ONLY);
    ASSERT_EQ(B_OK, file.InitCheck());
    EXPECT_EQ(c.fileFormat, file.FileFormat());
    EXPECT_EQ(c.rate, file.SamplingRate());
    EXPECT_EQ(c.channels, file.CountChannels());
    EXPECT_EQ(c.sampleSize, file.SampleSize());
    EXPECT_EQ(c.byteOrder, file.ByteOrder());
    EXPECT_EQ(c.sampleFormat, file.SampleFormat());
    EXPECT_EQ(c.sampleSize * c.channels, file.FrameSize());
    // soxi -s counts samples per channel, which is the number of frames.
    EXPECT_EQ(atol(runOutput("soxi -s " + shellQuote(path)).c_str()), file.CountFrames());
    const std::string raw = runOutput("sox " + shellQuote(path) + " -t raw " + c.rawOptions + " -");
    EXPECT_EQ(raw, ReadAll(file));
    // Seeking back to a frame reads on from there.
    EXPECT_EQ(10, file.SeekToFrame(10));
    // The offset is in bytes: ten frames of e.wav skip 10 * 4 = 40 of them.
    EXPECT_EQ(raw.substr(10 * file.FrameSize()), ReadAll(file));
    EXPECT_EQ(B_BAD_VALUE, file.SeekToFrame(file.CountFrames() + 1));
    EXPECT_EQ(B_BAD_VALUE, file.SeekToFrame(-1));
    // Both refused seeks must leave the position where ReadAll left it, at the end.
    EXPECT_EQ(file.CountFrames(), file.FrameIndex());
  }
}

TEST(SoundFile, RefusesWhatIsNotASoundFileAndSurvivesCutOrEmptyOnes) {
  REQUIRE_TOOL("sox", "sox");
  testsupport::TempDir dir;
  const std::string whole = dir.file("whole.aiff");
  ASSERT_EQ(0, testsupport::run("sox -n -r 22050 -b 16 -c 1 " + whole + " synth 0.2 sine 440"));
  const std::string bytes = testsupport::readFile(whole);
  // The header stays whole and still promises all the frames, but half the bytes are gone.
  ASSERT_TRUE(testsupport::writeFile(dir.file("cut.aiff"), bytes.substr(0, bytes.size() / 2)));
  // Twenty bytes hold the 12-byte FORM header and a single chunk header, so no format can be read.
  ASSERT_TRUE(testsupport::writeFile(dir.file("header.aiff"), bytes.substr(0, 20)));
  ASSERT_TRUE(testsupport::writeFile(dir.file("text.aiff"), "just some words\n"));
  ASSERT_EQ(0,
            testsupport::run("sox -n -r 22050 -b 16 -c 1 " + dir.file("empty.aiff") + " trim 0 0"));

  entry_ref ref;
  // Nothing creates missing.aiff. Its ref must still be made, so that the failure comes from
  // opening the file.
  for (const char* name : {"header.aiff", "text.aiff", "missing.aiff"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(B_OK, get_ref_for_path(dir.file(name).c_str(), &ref));
    BSoundFile file(&ref, B_READ_ONLY);
    EXPECT_NE(B_OK, file.InitCheck());
    EXPECT_EQ(B_UNKNOWN_FILE, file.FileFormat());
    char buffer[64];
    EXPECT_EQ(0u, file.ReadFrames(buffer, 16));
  }

  // A FIFO held open by a writer that never writes is refused at once.
  const std::string fifo = dir.file("fifo.aiff");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // O_RDWR opens a FIFO without waiting for another end on Linux. While this descriptor lives, a
  // reader gets no end of file and would block, so it is closed only after the child is done.
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(B_OK, get_ref_for_path(fifo.c_str(), &ref));
  // In a child with a time limit, so that an open or read that blocks fails the test instead of
  // hanging it.
  const int refused = testsupport::runInChildWithin(testsupport::kHangSeconds, [&] {
    BSoundFile file(&ref, B_READ_ONLY);
    return file.InitCheck() != B_OK ? 0 : 1;
  });
  close(writer);
  EXPECT_EQ(0, refused);

  // Cut in half: the frames present are read, never more.
  ASSERT_EQ(B_OK, get_ref_for_path(dir.file("cut.aiff").c_str(), &ref));
  BSoundFile cut(&ref, B_READ_ONLY);
  // The cut file may be refused or opened; only if it opens must the bytes read fit in what the
  // file holds.
  if (cut.InitCheck() == B_OK) {
    std::string got = ReadAll(cut);
    EXPECT_LE(got.size(), bytes.size() / 2);
  }

  ASSERT_EQ(B_OK, get_ref_for_path(dir.file("empty.aiff").c_str(), &ref));
  BSoundFile empty(&ref, B_READ_ONLY);
  ASSERT_EQ(B_OK, empty.InitCheck());
  EXPECT_EQ(0, empty.CountFrames());
  EXPECT_EQ(0, empty.SeekToFrame(0));
  EXPECT_EQ("", ReadAll(empty));

  // Writing is not offered.
  ASSERT_EQ(B_OK, get_ref_for_path(whole.c_str(), &ref));
  // The file itself is sound, so only the open mode can be the cause of the refusal.
  BSoundFile writable(&ref, B_READ_WRITE);
  EXPECT_EQ(B_NOT_ALLOWED, writable.InitCheck());
}

}  // namespace
