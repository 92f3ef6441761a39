// The older module-player calls over libmikmod 3: device numbers under this
// library's registration order, loaders registered once, start-up failures,
// voices and volumes, the module settings applied at the tick, loading
// modules and WAV samples (and refusing damaged ones), and the "BeOS Sound"
// driver's ring judged against libmikmod's own WAV driver: the same module
// gives the same PCM, byte for byte, and an underrun gives silence.
#include <mikmod2.h>

#include <MediaRoster.h>
#include <SharedAudio.h>

#include "ModuleFixture.h"
#include "WavHead.h"

#include <deadline.h>
#include <peer.h>
#include <tempdir.h>
#include "boundedthread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

void TickHandler() {
  MP_HandleTick();
  MD_SetBPM(static_cast<UBYTE>(mp_bpm.load()));
}

// Registration happens once per process, in the order the game uses:
// loader, its output driver, the silent driver; the WAV driver joins last
// as the judge.
class Registration : public ::testing::Environment {
 public:
  void SetUp() override {
    ML_RegisterLoader(&load_uni);
    MD_RegisterDriver(&drv_gamesound);
    MD_RegisterDriver(&drv_nos);
    MikMod_RegisterDriver(&drv_wav);
    MD_RegisterPlayer(TickHandler);
  }
};
const auto* const kRegistration = ::testing::AddGlobalTestEnvironment(new Registration);

struct ScopedPullSink {
  ScopedPullSink() { media_kit::SetAudioSink(media_kit::SinkKind::kPull); }
  ~ScopedPullSink() { media_kit::SetAudioSink(media_kit::SinkKind::kPull); }
};

// Starts the library on a device and shuts it down at the end.
struct ScopedMixer {
  explicit ScopedMixer(int device, const char* params = "") {
    md_device = static_cast<UWORD>(device);
    md_mixfreq = 44100;
    md_mode = DMODE_16BITS | DMODE_STEREO;
    md_numchn = 2;
    if (*params != '\0') {
      md_mode |= DMODE_SOFT_MUSIC | DMODE_SOFT_SNDFX;
      ok = MikMod_Init(params) == 0;
    } else {
      ok = MD_Init();
    }
    if (ok) MD_PlayStart();
  }
  ~ScopedMixer() {
    if (!ok) return;
    MD_PlayStop();
    MD_Exit();
  }
  bool ok;
};

// A WAV of 8-bit mono silence at 8000 Hz with `dataBytes` of samples.
std::string PcmWav(uint32 dataBytes) {
  auto little = [](uint32 value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; i++) out += static_cast<char>(value >> (8 * i));
    return out;
  };
  return "RIFF" + little(36 + dataBytes, 4) + "WAVEfmt " + little(16, 4) + little(1, 2) +
         little(1, 2) + little(8000, 4) + little(8000, 4) + little(1, 2) + little(8, 2) + "data" +
         little(dataBytes, 4) + std::string(dataBytes, '\x80');
}

FILE* OpenModule(testsupport::TempDir& dir, int patterns = 1) {
  const std::string path = dir.file("tune.mod");
  EXPECT_TRUE(testsupport::writeFile(path, media_test::MakeModule(patterns, 3)));
  return fopen(path.c_str(), "rb");
}

TEST(MikMod2, DevicesKeepTheirNumbersUnderRegistrationOrder) {
  char* info = MikMod_InfoDriver();
  ASSERT_NE(nullptr, info);
  const std::string list = info;
  MikMod_free(info);
  EXPECT_EQ(0u, list.find(std::string(" 1 ") + drv_nos.Version)) << list;
  EXPECT_NE(std::string::npos, list.find(std::string("\n 2 ") + drv_gamesound.Version)) << list;
  EXPECT_EQ(2, MikMod_DriverFromAlias("gamesound"));

  struct Case {
    int device;
    bool starts;
    const MDRIVER* driver;
  } cases[] = {
      {0, true, &drv_nos},  // autodetect finds the silent driver first
      {1, true, &drv_nos},
      {2, true, &drv_gamesound},
      {9, false, nullptr},
  };
  ScopedPullSink sink;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    ScopedMixer mixer(c.device);
    EXPECT_EQ(c.starts, mixer.ok) << myerr;
    if (c.starts) {
      EXPECT_STREQ(c.driver->Name, md_driver->Name);
    } else {
      EXPECT_STRNE("", myerr);
    }
  }
}

// The module loader that the shim adds itself, and no loader at all, are
// not added again. The library's list would hold the module loader twice
// and turn into a loop (so the list is read in a child, within a bound).
TEST(MikMod2, RegisteringTheOwnLoaderAgainOrNoneAddsNothing) {
  char* info = MikMod_InfoLoader();
  ASSERT_NE(nullptr, info);
  const std::string before = info;
  MikMod_free(info);
  const int result = testsupport::runInChildWithin(testsupport::kHangSeconds, [&before] {
    ML_RegisterLoader(&load_mod);
    ML_RegisterLoader(nullptr);
    char* after = MikMod_InfoLoader();
    if (after == nullptr || before != after) return 1;
    // Another loader is added.
    ML_RegisterLoader(&load_669);
    char* more = MikMod_InfoLoader();
    return more != nullptr && std::string(more).size() > before.size() ? 0 : 2;
  });
  EXPECT_EQ(0, result) << "1: the list changed; 2: another loader was not added; "
                       << testsupport::kChildHung << ": it never ended";
}

TEST(MikMod2, WithoutAnAudioOutputTheGameSoundDeviceDoesNotStart) {
  struct ScopedAbsent {
    ScopedAbsent() { media_kit::SetAudioOutputPresent(false); }
    ~ScopedAbsent() { media_kit::SetAudioOutputPresent(true); }
  } absent;
  ScopedMixer mixer(2);
  EXPECT_FALSE(mixer.ok);
  EXPECT_STRNE("", myerr);
}

// With a four-channel module playing, effects go on the voices after the
// music's; volumes 0..64 map to the library's 0..256; mp_volume and
// mp_loop reach the module at the tick and mp_bpm comes back.
TEST(MikMod2, VoicesVolumesAndModuleSettings) {
  testsupport::TempDir dir;
  ScopedMixer mixer(1);
  ASSERT_TRUE(mixer.ok) << myerr;
  FILE* file = OpenModule(dir);
  ASSERT_NE(nullptr, file);
  UNIMOD* module = ML_LoadFP(file);
  fclose(file);
  ASSERT_NE(nullptr, module) << myerr;
  EXPECT_EQ(4, module->numchn);
  MP_Init(module);
  md_numchn = static_cast<UBYTE>(module->numchn + 2);
  MD_Update();

  const struct {
    UBYTE given;
    UWORD library;
  } volumes[] = {{0, 0}, {57, 228}, {64, 256}, {200, 256}};
  for (const auto& v : volumes) {
    MD_VoiceSetVolume(5, v.given);
    EXPECT_EQ(v.library, Voice_GetVolume(5)) << int(v.given);
  }
  MD_VoiceSetPanning(4, 255);
  EXPECT_EQ(255u, Voice_GetPanning(4));
  MD_VoiceSetFrequency(4, 22050);
  EXPECT_EQ(22050u, Voice_GetFrequency(4));
  // Beyond the voices there are, nothing happens.
  MD_VoiceSetVolume(6, 64);
  EXPECT_EQ(0, Voice_GetVolume(6));

  mp_volume = 35;
  mp_loop = 1;
  TickHandler();
  EXPECT_EQ(44, module->volume);
  EXPECT_TRUE(module->wrap);
  EXPECT_EQ(module->bpm, mp_bpm.load());
  mp_volume = 100;
  mp_loop = 0;
  TickHandler();
  EXPECT_EQ(128, module->volume);
  EXPECT_FALSE(module->wrap);
  mp_volume = 101;  // above 100: full volume
  TickHandler();
  EXPECT_EQ(128, module->volume);
  mp_volume = 100;

  // Freeing a module that is not playing leaves the playing one alone.
  file = OpenModule(dir);
  UNIMOD* other = ML_LoadFP(file);
  fclose(file);
  ASSERT_NE(nullptr, other) << myerr;
  ML_Free(other);
  EXPECT_TRUE(Player_Active());
  ML_Free(module);
  EXPECT_FALSE(Player_Active());
  md_numchn = 2;
}

// Each start gives the library its voices afresh, also when the last
// session was ended by the library's own call rather than MD_Exit.
TEST(MikMod2, EachStartAppliesTheVoicesAgain) {
  {
    ScopedMixer first(1);
    ASSERT_TRUE(first.ok) << myerr;
    MD_VoiceSetVolume(1, 64);
    ASSERT_EQ(256, Voice_GetVolume(1));
    MikMod_Exit();
    first.ok = false;
  }
  ScopedMixer mixer(1);
  ASSERT_TRUE(mixer.ok) << myerr;
  MD_VoiceSetVolume(1, 64);
  EXPECT_EQ(256, Voice_GetVolume(1));
}

TEST(MikMod2, LoadsModulesAndSamplesAndRefusesDamagedOnes) {
  REQUIRE_TOOL("sox", "sox");
  testsupport::TempDir dir;
  ScopedMixer mixer(1);
  ASSERT_TRUE(mixer.ok) << myerr;
  const std::string wav = dir.file("e.wav");
  ASSERT_EQ(0, testsupport::run("sox -n -r 22050 -b 16 -c 1 " + wav + " synth 0.1 sine 440"));
  FILE* file = fopen(wav.c_str(), "rb");
  SAMPLE* sample = MW_LoadWavFP(file);
  fclose(file);
  ASSERT_NE(nullptr, sample) << myerr;
  EXPECT_EQ(22050u, sample->speed);
  EXPECT_EQ(2205u, sample->length);
  MD_VoicePlay(0, sample, 0);
  MD_VoicePlay(1, nullptr, 0);  // no sample: nothing
  MW_FreeWav(sample);

  // A sample in the middle of a file (an archive entry) loads from there.
  const std::string inside = dir.file("inside");
  ASSERT_TRUE(testsupport::writeFile(inside, "entry 7:" + testsupport::readFile(wav) + "more"));
  file = fopen(inside.c_str(), "rb");
  ASSERT_EQ(0, fseek(file, 8, SEEK_SET));
  sample = MW_LoadWavFP(file);
  fclose(file);
  ASSERT_NE(nullptr, sample) << myerr;
  EXPECT_EQ(2205u, sample->length);
  MW_FreeWav(sample);

  // A sample of more than 16 MiB keeps every byte of its length.
  const uint32 bigBytes = (1u << 24) + 2;
  ASSERT_TRUE(testsupport::writeFile(inside, PcmWav(bigBytes)));
  file = fopen(inside.c_str(), "rb");
  sample = MW_LoadWavFP(file);
  fclose(file);
  ASSERT_NE(nullptr, sample) << myerr;
  EXPECT_EQ(bigBytes, sample->length);
  MW_FreeWav(sample);

  const std::string module = media_test::MakeModule(1, 3);
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"text", "no module here"},
      {"header", module.substr(0, 1084)},
      {"half a pattern", module.substr(0, 1084 + 512)},
      {"wav header only", testsupport::readFile(wav).substr(0, 30)},
      {"wav data cut short", testsupport::readFile(wav).substr(0, 1000)},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.name);
    const std::string path = dir.file("bad");
    ASSERT_TRUE(testsupport::writeFile(path, d.bytes));
    myerr = "";
    FILE* f = fopen(path.c_str(), "rb");
    EXPECT_EQ(nullptr, ML_LoadFP(f));
    EXPECT_STRNE("", myerr);
    rewind(f);
    myerr = "";
    EXPECT_EQ(nullptr, MW_LoadWavFP(f));
    EXPECT_STRNE("", myerr);
    fclose(f);
  }
  // Sample data past what a sound loaded whole may take, in a sparse file.
  const std::string past = dir.file("past.wav");
  const uint64 frames = media_kit::kLargestLoadedSound / 2 + 1;
  const std::string head = media_test::WavHead(1, frames);
  ASSERT_TRUE(testsupport::writeSparse(past, head, (long long)(head.size() + 2 * frames)));
  FILE* f = fopen(past.c_str(), "rb");
  myerr = "";
  EXPECT_EQ(nullptr, MW_LoadWavFP(f));
  EXPECT_STRNE("", myerr);
  fclose(f);
  EXPECT_EQ(nullptr, ML_LoadFP(nullptr));
  EXPECT_EQ(nullptr, MW_LoadWavFP(nullptr));
}

// Plays the module through a started mixer for `updates` driver updates
// (each 8192 bytes of the ring) and returns `frames` frames of the
// stream's PCM.
std::vector<int16> PlayThroughTheRing(testsupport::TempDir& dir, int updates, size_t frames) {
  ScopedMixer mixer(2);
  EXPECT_TRUE(mixer.ok) << myerr;
  if (!mixer.ok) return {};
  FILE* file = OpenModule(dir, 2);
  UNIMOD* module = ML_LoadFP(file);
  fclose(file);
  EXPECT_NE(nullptr, module);
  if (module == nullptr) return {};
  MP_Init(module);
  md_numchn = static_cast<UBYTE>(module->numchn + 2);
  // The timer thread's part: MD_Update, paced by the stream.
  testsupport::BoundedThread timer("the timer thread updating the driver", [updates] {
    for (int i = 0; i < updates; i++) MD_Update();
  });
  std::vector<float> out(frames * 2);
  EXPECT_EQ(B_OK, media_kit::PullOutput(out.data(), frames));
  EXPECT_TRUE(timer.joinWithin(10)) << "the timer thread had not made its " << updates
                                    << " updates 10 s after the stream was pulled";
  ML_Free(module);
  md_numchn = 2;
  std::vector<int16> pcm(out.size());
  for (size_t i = 0; i < out.size(); i++) pcm[i] = static_cast<int16>(lrintf(out[i] * 32768.0f));
  return pcm;
}

TEST(MikMod2, TheRingHandsOnWhatTheLibrarysWavDriverWrites) {
  ScopedPullSink sink;
  testsupport::TempDir dir;
  // 53248 frames, about 1.2 s. The stream takes four updates a buffer, so
  // its seventh buffer gets only two: the mixer stops there, and the rest
  // of that buffer, pulled too, is an underrun.
  const int updates = 26;

  const std::string wav = dir.file("judge.wav");
  {
    ScopedMixer judge(MikMod_DriverFromAlias("wav"), ("file=" + wav).c_str());
    ASSERT_TRUE(judge.ok) << MikMod_strerror(MikMod_errno);
    FILE* file = OpenModule(dir, 2);
    UNIMOD* module = ML_LoadFP(file);
    fclose(file);
    ASSERT_NE(nullptr, module);
    MP_Init(module);
    md_numchn = static_cast<UBYTE>(module->numchn + 2);
    // The WAV driver writes 32768 bytes an update.
    for (int i = 0; i < updates / 4 + 1; i++) MD_Update();
    ML_Free(module);
    md_numchn = 2;
  }
  const std::string judged = testsupport::readFile(wav);
  ASSERT_GT(judged.size(), 44u + updates * 8192u);

  const size_t mixed = static_cast<size_t>(updates) * 4096;
  std::vector<int16> ours = PlayThroughTheRing(dir, updates, (updates + 2) * 2048);
  ASSERT_EQ(mixed + 2 * 4096, ours.size());
  size_t sounding = mixed;
  while (sounding < ours.size() && ours[sounding] == 0) sounding++;
  EXPECT_EQ(ours.size(), sounding) << "the underrun is not silent from sample " << sounding;
  ours.resize(mixed);
  const std::string ourBytes(reinterpret_cast<const char*>(ours.data()), ours.size() * 2);
  const std::string theirs = judged.substr(44, ourBytes.size());
  size_t differ = 0;
  while (differ < ourBytes.size() && ourBytes[differ] == theirs[differ]) differ++;
  EXPECT_EQ(ourBytes.size(), differ) << "first difference at byte " << differ;
  // Not silence: the comparison means something.
  double sum = 0;
  for (int16 s : ours) sum += std::fabs(s);
  EXPECT_GT(sum / ours.size(), 100.0);
}

}  // namespace
