// The module-music library: identifying and loading modules (and refusing
// what is not one), rendering judged against `xmp -o` of the same module
// (length, level), the status in sixtieths agreeing with the time played,
// seeking, volume, stop and reset, and swapping musics while a sound thread
// renders.
#include <MADLibrary.h>

#include "ModuleFixture.h"

#include <deadline.h>
#include <peer.h>
#include <tempdir.h>
#include "boundedthread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

MADDriverSettings DefaultSettings() {
  MADDriverSettings s;
  memset(&s, 0, sizeof s);
  s.driverMode = 4;
  s.outputBits = 16;
  s.outputRate = 0xAC440000;
  s.outputMode = 3;
  s.voiceCount = 7;
  s.repeatMusic = 1;
  s.reverbSize = 45;
  s.reverbStrength = 60;
  s.oversampling = 1;
  return s;
}

class MadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MADNoErr, MADInitLibrary("add-ons", 0, &fLibrary));
    MADDriverSettings settings = DefaultSettings();
    ASSERT_EQ(MADNoErr, MADCreateDriver(&settings, fLibrary, &fDriver));
    fModule = fDir.file("tune.mod");
    ASSERT_TRUE(testsupport::writeFile(fModule, media_test::MakeModule(1, 3)));
  }
  void TearDown() override {
    if (fMusic != nullptr) MADDisposeMusic(&fMusic);
    if (fDriver != nullptr) MADDisposeDriver(fDriver);
    if (fLibrary != nullptr) MADDisposeLibrary(fLibrary);
  }

  void LoadAndPlay(const std::string& path) {
    char type[5];
    ASSERT_EQ(MADNoErr, MADMusicIdentifyCString(fLibrary, type, path.c_str()));
    ASSERT_EQ(MADNoErr, MADLoadMusicFileCString(fLibrary, &fMusic, type, path.c_str()));
    MADAttachDriverToMusic(fDriver, fMusic);
    ASSERT_EQ(MADNoErr, MADStartDriver(fDriver));
    ASSERT_EQ(MADNoErr, MADPlayMusic(fDriver));
  }

  // Renders until the music ends; returns the frames and the samples.
  std::vector<int16> RenderToEnd() {
    std::vector<int16> all;
    const size_t n = static_cast<size_t>(fDriver->bytesPerRender) / 2;
    for (int i = 0; i < 100000 && !fDriver->musicEnded; i++) {
      EXPECT_EQ(MADNoErr, DirectSave(fDriver->renderBuffer, fDriver, fDriver));
      if (fDriver->musicEnded) break;
      const int16* b = static_cast<const int16*>(fDriver->renderBuffer);
      all.insert(all.end(), b, b + n);
    }
    return all;
  }

  bool RenderIsSilent() {
    DirectSave(fDriver->renderBuffer, fDriver, fDriver);
    const int16* b = static_cast<const int16*>(fDriver->renderBuffer);
    for (int i = 0; i < fDriver->bytesPerRender / 2; i++)
      if (b[i] != 0) return false;
    return true;
  }

  testsupport::TempDir fDir;
  std::string fModule;
  MADLibrary* fLibrary = nullptr;
  MADDriverRec* fDriver = nullptr;
  MADMusic* fMusic = nullptr;
};

double Rms(const int16* s, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; i++) sum += static_cast<double>(s[i]) * s[i];
  return n ? sqrt(sum / n) : 0;
}

TEST_F(MadTest, DriverRecordMatchesItsSettings) {
  EXPECT_EQ(16, fDriver->outputBits);
  EXPECT_EQ(kMADFramesPerRender * 4, fDriver->bytesPerRender);
  EXPECT_NE(nullptr, fDriver->renderBuffer);
  EXPECT_EQ(64, fDriver->volume.load());
  EXPECT_EQ(0, fDriver->musicEnded.load());

  // 8-bit output: half the bytes, silence at 128.
  MADDriverSettings eight = DefaultSettings();
  eight.outputBits = 8;
  MADDriverRec* small = nullptr;
  ASSERT_EQ(MADNoErr, MADCreateDriver(&eight, fLibrary, &small));
  EXPECT_EQ(kMADFramesPerRender * 2, small->bytesPerRender);
  ASSERT_EQ(MADNoErr, DirectSave(small->renderBuffer, small, small));
  const uint8* b = static_cast<const uint8*>(small->renderBuffer);
  EXPECT_EQ(std::vector<uint8>(small->bytesPerRender, 0x80),
            std::vector<uint8>(b, b + small->bytesPerRender));
  EXPECT_EQ(MADParametersErr, DirectSave(small->renderBuffer, fDriver, small));
  // Nothing to play or rewind before a music is attached.
  EXPECT_EQ(MADNoMusicAttached, MADPlayMusic(small));
  EXPECT_EQ(MADNoMusicAttached, MADReset(small));
  // A music goes to its own driver again, and to another once its driver
  // is gone.
  MADMusic* loose = nullptr;
  ASSERT_EQ(MADNoErr, MADLoadMusicFileCString(fLibrary, &loose, "MOD ", fModule.c_str()));
  ASSERT_EQ(MADNoErr, MADAttachDriverToMusic(small, loose));
  EXPECT_EQ(MADNoErr, MADAttachDriverToMusic(small, loose));
  MADDisposeDriver(small);
  EXPECT_EQ(MADNoErr, MADAttachDriverToMusic(fDriver, loose));
  MADDisposeMusic(&loose);

  MADDriverSettings bad = DefaultSettings();
  bad.outputBits = 12;
  MADDriverRec* other = nullptr;
  EXPECT_EQ(MADParametersErr, MADCreateDriver(&bad, fLibrary, &other));
  bad = DefaultSettings();
  bad.outputRate = 0;
  EXPECT_EQ(MADParametersErr, MADCreateDriver(&bad, fLibrary, &other));
  EXPECT_EQ(nullptr, other);
  // Rates from 8000 Hz to the fastest the player renders make a driver
  // that plays what is attached to it.
  const struct {
    uint32 hertz;
    MADErr created;
  } rates[] = {
      {7999, MADParametersErr}, {8000, MADNoErr}, {49170, MADNoErr}, {49171, MADParametersErr}};
  for (const auto& r : rates) {
    SCOPED_TRACE(r.hertz);
    MADDriverSettings at = DefaultSettings();
    at.outputRate = r.hertz << 16;
    MADDriverRec* driver = nullptr;
    ASSERT_EQ(r.created, MADCreateDriver(&at, fLibrary, &driver));
    if (driver == nullptr) continue;
    MADMusic* music = nullptr;
    ASSERT_EQ(MADNoErr, MADLoadMusicFileCString(fLibrary, &music, "MOD ", fModule.c_str()));
    EXPECT_EQ(MADNoErr, MADAttachDriverToMusic(driver, music));
    MADDisposeDriver(driver);
    MADDisposeMusic(&music);
  }
  // Callers tell the outcomes apart by their codes: no two are the same.
  const std::set<MADErr> codes{MADNoErr,      MADParametersErr, MADUnknownFormat,
                               MADReadingErr, MADNeedMemory,    MADNoMusicAttached};
  EXPECT_EQ(6u, codes.size());
}

TEST_F(MadTest, IdentifiesModulesAndRefusesEverythingElse) {
  char type[5] = "????";
  EXPECT_EQ(MADNoErr, MADMusicIdentifyCString(fLibrary, type, fModule.c_str()));
  EXPECT_STREQ("MOD ", type);

  const std::string module = media_test::MakeModule(1, 3);
  struct Bad {
    const char* name;
    std::string bytes;
  } bad[] = {
      {"text.mod", "this is not music\n"},
      {"empty.mod", ""},
      {"header.mod", module.substr(0, 600)},
      {"no-patterns.mod", module.substr(0, 1084 + 100)},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    const std::string path = fDir.file(b.name);
    ASSERT_TRUE(testsupport::writeFile(path, b.bytes));
    MADMusic* music = nullptr;
    // Some damaged files pass identification on their header; loading
    // them must fail or give a music that renders without harm.
    const MADErr identified = MADMusicIdentifyCString(fLibrary, type, path.c_str());
    if (identified != MADNoErr) {
      // Loading refuses it for the same reason: not a music it knows.
      EXPECT_EQ(MADUnknownFormat, identified);
      EXPECT_EQ(identified, MADLoadMusicFileCString(fLibrary, &music, nullptr, path.c_str()));
      EXPECT_EQ(nullptr, music);
    } else if (MADLoadMusicFileCString(fLibrary, &music, type, path.c_str()) == MADNoErr) {
      MADAttachDriverToMusic(fDriver, music);
      MADStartDriver(fDriver);
      MADPlayMusic(fDriver);
      for (int i = 0; i < 50; i++) DirectSave(fDriver->renderBuffer, fDriver, fDriver);
      MADDisposeMusic(&music);
    }
  }
  EXPECT_NE(MADNoErr, MADMusicIdentifyCString(fLibrary, type, fDir.file("missing.mod").c_str()));

  // A FIFO among the musics, held open by a writer that never writes, is
  // refused at once by both.
  const std::string fifo = fDir.file("fifo.mod");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const int refused = testsupport::runInChildWithin(testsupport::kHangSeconds, [&] {
    MADMusic* music = nullptr;
    return MADMusicIdentifyCString(fLibrary, type, fifo.c_str()) == MADReadingErr &&
                   MADLoadMusicFileCString(fLibrary, &music, nullptr, fifo.c_str()) == MADReadingErr
               ? 0
               : 1;
  });
  close(writer);
  EXPECT_EQ(0, refused);
}

// xmp -o renders the same module: ours has the same length (within one
// render stretch) and a level within a small tolerance; the status agrees
// with the time played.
TEST_F(MadTest, RendersLikeTheLibrarysOwnPlayer) {
  REQUIRE_TOOL("xmp", "xmp");
  REQUIRE_TOOL("soxi", "sox");
  const std::string reference = fDir.file("reference.wav");
  ASSERT_EQ(0, testsupport::run("xmp -q -o " + reference + " " + fModule + " >/dev/null 2>&1"));
  const long referenceFrames = atol(testsupport::runOutput("soxi -s " + reference).c_str());
  ASSERT_GT(referenceFrames, 44100);

  LoadAndPlay(fModule);
  std::vector<int16> ours;
  const size_t n = static_cast<size_t>(fDriver->bytesPerRender) / 2;
  int32 full = 0, now = 0;
  for (int i = 0; i < 100000; i++) {
    DirectSave(fDriver->renderBuffer, fDriver, fDriver);
    if (fDriver->musicEnded) break;
    const int16* b = static_cast<const int16*>(fDriver->renderBuffer);
    ours.insert(ours.end(), b, b + n);
    if (i == 80) {
      ASSERT_EQ(MADNoErr, MADGetMusicStatus(fDriver, &full, &now));
      const double played = 81.0 * kMADFramesPerRender / 44100 * 60;
      EXPECT_NEAR(played, now, 60.0 * kMADFramesPerRender / 44100 + 1);
      EXPECT_NEAR(referenceFrames * 60.0 / 44100, full, 2);
    }
  }
  const long ourFrames = static_cast<long>(ours.size() / 2);
  EXPECT_NEAR(referenceFrames, ourFrames, kMADFramesPerRender);
  EXPECT_TRUE(RenderIsSilent());  // ended: silence from then on

  std::string ref = testsupport::readFile(reference);
  ASSERT_GT(ref.size(), 44u);
  const int16* refSamples = reinterpret_cast<const int16*>(ref.data() + 44);
  const double refRms = Rms(refSamples, (ref.size() - 44) / 2);
  const double ourRms = Rms(ours.data(), ours.size());
  ASSERT_GT(refRms, 100.0);
  EXPECT_NEAR(1.0, ourRms / refRms, 0.15) << "ours " << ourRms << " reference " << refRms;
}

TEST_F(MadTest, SeekStopResetAndVolumeSteerTheRendering) {
  // Four patterns: seeking lands on a pattern's start.
  const std::string module = fDir.file("four.mod");
  ASSERT_TRUE(testsupport::writeFile(module, media_test::MakeModule(4, 2)));
  LoadAndPlay(module);
  int32 full = 0, now = 0;
  ASSERT_EQ(MADNoErr, MADGetMusicStatus(fDriver, &full, &now));
  ASSERT_GT(full, 120);

  // No driver, or a range with no room between its ends, is refused.
  const struct {
    const char* call;
    MADErr answer;
  } refused[] = {
      {"start no driver", MADStartDriver(nullptr)},
      {"stop no driver", MADStopDriver(nullptr)},
      {"play on no driver", MADPlayMusic(nullptr)},
      {"stop music on no driver", MADStopMusic(nullptr)},
      {"reset no driver", MADReset(nullptr)},
      {"seek on no driver", MADSetMusicStatus(nullptr, 0, 100, 50)},
      {"seek in an empty range", MADSetMusicStatus(fDriver, 100, 100, 100)},
      {"seek in a backward range", MADSetMusicStatus(fDriver, 100, 99, 100)},
  };
  for (const auto& r : refused) EXPECT_EQ(MADParametersErr, r.answer) << r.call;
  MADGetMusicStatus(fDriver, &full, &now);
  EXPECT_EQ(0, now) << "a refused seek leaves the music where it was";

  // Half way, then played on.
  ASSERT_EQ(MADNoErr, MADSetMusicStatus(fDriver, 0, 100, 50));
  DirectSave(fDriver->renderBuffer, fDriver, fDriver);
  MADGetMusicStatus(fDriver, &full, &now);
  EXPECT_NEAR(full / 2.0, now, 8);
  // The end reached, then a seek back makes it play again.
  RenderToEnd();
  EXPECT_EQ(1, fDriver->musicEnded.load());
  MADSetMusicStatus(fDriver, 0, 100, 0);
  EXPECT_EQ(0, fDriver->musicEnded.load());
  EXPECT_FALSE(RenderIsSilent());

  // Stopped music and a stopped driver are silent; reset rewinds.
  MADStopMusic(fDriver);
  EXPECT_TRUE(RenderIsSilent());
  MADPlayMusic(fDriver);
  MADStopDriver(fDriver);
  EXPECT_TRUE(RenderIsSilent());
  MADStartDriver(fDriver);
  for (int i = 0; i < 40; i++) DirectSave(fDriver->renderBuffer, fDriver, fDriver);
  ASSERT_EQ(MADNoErr, MADReset(fDriver));
  MADGetMusicStatus(fDriver, &full, &now);
  EXPECT_EQ(0, now);

  // Volume 0 silences, 32 halves the level.
  std::vector<int16> loud = RenderToEnd();
  MADReset(fDriver);
  fDriver->volume = 32;
  std::vector<int16> half = RenderToEnd();
  ASSERT_EQ(loud.size(), half.size());
  EXPECT_NEAR(0.5, Rms(half.data(), half.size()) / Rms(loud.data(), loud.size()), 0.05);
  MADReset(fDriver);
  fDriver->volume = 0;
  EXPECT_TRUE(RenderIsSilent());
}

// The program swaps musics (load, attach, dispose the old one) while the
// sound thread renders: no render sees a disposed music.
TEST_F(MadTest, MusicsSwapSafelyWhileTheSoundThreadRenders) {
  LoadAndPlay(fModule);
  std::atomic<bool> done{false};
  testsupport::BoundedThread sound("the sound thread", [&] {
    std::vector<uint8> buffer(static_cast<size_t>(fDriver->bytesPerRender));
    while (!done) {
      DirectSave(buffer.data(), fDriver, fDriver);
      int32 full, now;
      MADGetMusicStatus(fDriver, &full, &now);
    }
  });
  for (int i = 0; i < 20; i++) {
    MADMusic* next = nullptr;
    ASSERT_EQ(MADNoErr, MADLoadMusicFileCString(fLibrary, &next, "MOD ", fModule.c_str()));
    MADAttachDriverToMusic(fDriver, next);
    MADPlayMusic(fDriver);
    MADDisposeMusic(&fMusic);
    fMusic = next;
    fDriver->volume = static_cast<int16>(i * 3);
  }
  done = true;
  ASSERT_TRUE(sound.joinWithin(10))
      << "the sound thread still rendered 10 s after it was told to end";
  EXPECT_EQ(fMusic, fDriver->music);
}

}  // namespace
