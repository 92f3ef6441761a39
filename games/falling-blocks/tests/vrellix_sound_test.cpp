// The sound glue end to end: archive entries through the glue calls to the
// PCM the output driver's ring hands to the stream, judged against the
// library's own WAV driver; effects over music; start-up by device; volumes,
// voices and fades; a silent game when no driver starts; damaged entries;
// the single sounds; a WAV rendered through the sink for a person.
#include <gtest/gtest.h>

#include "GameCore.h"
#include "QVSound.h"
#include "VrlxFiles.h"
#include "boundedthread.h"

#include <MediaRoster.h>
#include <SharedAudio.h>
#include <SimpleGameSound.h>

#include <peer.h>
#include <deadline.h>
#include <tempdir.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using testsupport::TempDir;

namespace {

const std::string kArchive = VRELLIX_DATA "/vrlx.dat";

// Registers the glue's drivers (through a first start-up) and then the
// library's WAV driver, the judge, as device 3.
class Registration : public ::testing::Environment {
 public:
  void SetUp() override {
    init_sound(1, 44100, 0, 1, 1);
    sound_shut_down();
    MikMod_RegisterDriver(&drv_wav);
  }
};
const auto* const kRegistration = ::testing::AddGlobalTestEnvironment(new Registration);
constexpr int kWavDevice = 3;

struct ScopedPullSink {
  ScopedPullSink() { media_kit::SetAudioSink(media_kit::SinkKind::kPull); }
  ~ScopedPullSink() { media_kit::SetAudioSink(media_kit::SinkKind::kPull); }
};

struct ScopedMusicVolume {
  explicit ScopedMusicVolume(int32 volume) : saved(music_volume) { music_volume = volume; }
  ~ScopedMusicVolume() { music_volume = saved; }
  int32 saved;
};

// The sound started on a device and shut down at the end.
struct ScopedSound {
  explicit ScopedSound(int32 device, int32 stereo = 1)
      : ok(init_sound(device, 44100, 1, 1, stereo)) {}
  ~ScopedSound() { sound_shut_down(); }
  int32 ok;
};

struct ScopedDir {
  explicit ScopedDir(const std::string& path) {
    if (getcwd(saved, sizeof saved) == nullptr) saved[0] = '\0';
    EXPECT_EQ(0, chdir(path.c_str()));
  }
  ~ScopedDir() {
    if (saved[0] != '\0') {
      EXPECT_EQ(0, chdir(saved));
    }
  }
  char saved[4096];
};

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, vrlx_init(kArchive.c_str())) << kArchive;
    set_music_volume(100);
  }
  void TearDown() override { vrlx_close(); }

  // The bytes of an archive entry.
  static std::string Entry(int32 entry) {
    const std::string all = testsupport::readFile(kArchive);
    const size_t end = entry + 1 < v_entries ? size_t(seek_table[entry + 1]) : all.size();
    return all.substr(seek_table[entry], end - seek_table[entry]);
  }
  // The samples of the archive loaded into slots 0..11.
  static void LoadSamples() {
    for (int32 k = 0; k < kSampleCount; k++)
      ASSERT_EQ(0, load_sound_fp(k, vrlx_open_fp(sample_entry(k)))) << k << ": " << myerr;
  }
};

// Plays module entry `music` on the game's output for `updates` driver
// updates (8192 bytes each) and returns the stream's PCM as the sink got
// it. `beforeUpdate` runs on the timer thread before each update.
std::string PlayThroughTheRing(int32 music, int updates,
                               const std::function<void(int)>& beforeUpdate = nullptr,
                               bool withSamples = false) {
  ScopedPullSink sink;
  ScopedSound sound(2);
  EXPECT_EQ(1, sound.ok) << myerr;
  if (!sound.ok) return {};
  if (withSamples) {
    for (int32 k = 0; k < kSampleCount; k++) load_sound_fp(k, vrlx_open_fp(sample_entry(k)));
  }
  EXPECT_EQ(0, play_uni_fp(vrlx_open_fp(music))) << myerr;
  testsupport::BoundedThread timer("the timer thread's updates", [&] {
    for (int i = 0; i < updates; i++) {
      if (beforeUpdate) beforeUpdate(i);
      single_timer_handler();
    }
  });
  const size_t frames = size_t(updates) * 2048;
  std::vector<float> out(frames * 2);
  EXPECT_EQ(B_OK, media_kit::PullOutput(out.data(), frames));
  EXPECT_TRUE(timer.joinWithin(30))
      << "the timer thread had not ended 30 s after " << updates << " updates were pulled";
  std::string pcm(out.size() * 2, '\0');
  for (size_t i = 0; i < out.size(); i++) {
    const int16 s = static_cast<int16>(lrintf(out[i] * 32768.0f));
    pcm[2 * i] = static_cast<char>(s & 0xFF);
    pcm[2 * i + 1] = static_cast<char>((s >> 8) & 0xFF);
  }
  return pcm;
}

size_t FirstDifference(const std::string& a, const std::string& b, size_t from = 0) {
  size_t i = from;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  return i;
}

double MeanLevel(const std::string& pcm, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i + 1 < to; i += 2)
    sum += std::fabs(int16(uint8(pcm[i]) | uint8(pcm[i + 1]) << 8));
  return sum / double((to - from) / 2);
}

// Every module of the archive, started through the glue: the game's output
// hands the stream exactly what the library's WAV driver writes for the
// same entry with the same settings.
TEST_F(SoundTest, EveryArchiveModulePlaysAsTheLibrarysWavDriverRendersIt) {
  const int updates = 16;  // 32768 frames, about 0.74 s
  for (int32 music = kFirstMusicEntry; music < kFirstMusicEntry + 6; music++) {
    SCOPED_TRACE(music);
    TempDir dir;
    {
      ScopedDir here(dir.path());
      ScopedSound judge(kWavDevice);
      ASSERT_EQ(1, judge.ok) << myerr;
      ASSERT_EQ(0, play_uni_fp(vrlx_open_fp(music))) << myerr;
      for (int i = 0; i < updates / 4; i++) single_timer_handler();  // 32768 bytes each
    }
    const std::string judged = testsupport::readFile(dir.file("music.wav"));
    ASSERT_GE(judged.size(), 44u + updates * 8192u);
    const std::string theirs = judged.substr(44, updates * 8192u);

    const std::string ours = PlayThroughTheRing(music, updates);
    ASSERT_EQ(theirs.size(), ours.size());
    EXPECT_EQ(ours.size(), FirstDifference(ours, theirs)) << "first difference at that byte";
    EXPECT_GT(MeanLevel(ours, 0, ours.size()), 100.0) << "not silence";
  }
}

// An effect mixes over the music from the update after play_sound for the
// sample's length and then stops; a volume of 0 or an empty slot plays
// nothing; stop_uni stops the music while an effect goes on.
TEST_F(SoundTest, EffectsStartMixOverTheMusicAndStop) {
  const int updates = 12;
  const int start = 3;
  const std::string music = PlayThroughTheRing(kFirstMusicEntry, updates, nullptr, true);
  ASSERT_EQ(size_t(updates) * 8192, music.size());

  // Sample 0: 2000 frames at 22,050 Hz, 4000 output frames: two buffers.
  const std::string effect = PlayThroughTheRing(
      kFirstMusicEntry, updates,
      [](int i) {
        if (i == start) play_sound(0, 0, 100, 128);
      },
      true);
  const size_t from = start * 8192u;
  const size_t first = FirstDifference(music, effect);
  EXPECT_LE(from, first);
  EXPECT_GT(from + 64, first) << "the effect starts with its buffer";
  EXPECT_EQ(music.substr(from + 3 * 8192), effect.substr(from + 3 * 8192))
      << "the effect has ended";

  const struct {
    const char* what;
    int32 number, volume;
  } silent[] = {{"volume 0", 0, 0}, {"an empty slot", 13, 100}, {"no such slot", 40, 100}};
  for (const auto& c : silent) {
    SCOPED_TRACE(c.what);
    const std::string none = PlayThroughTheRing(
        kFirstMusicEntry, updates,
        [&c](int i) {
          if (i == start) play_sound(c.number, 0, c.volume, 128);
        },
        true);
    EXPECT_EQ(music, none);
  }

  const std::string stopped = PlayThroughTheRing(
      kFirstMusicEntry, updates,
      [](int i) {
        if (i == start) {
          stop_uni();
          play_sound(1, 1, 100, 0);
        }
      },
      true);
  EXPECT_EQ(music.substr(0, from), stopped.substr(0, from));
  EXPECT_GT(MeanLevel(stopped, from, from + 8192), 100.0) << "the effect plays on its own";
  EXPECT_EQ(0.0, MeanLevel(stopped, from + 4 * 8192, stopped.size())) << "then silence";
}

// While timer thread 1 waits for the stream to free a buffer, the main
// task's voice, volume and module calls go through at once: the wait
// happens outside the library's lock.
TEST_F(SoundTest, TheMainTaskNeverWaitsForTheStream) {
  ScopedPullSink sink;
  ScopedSound sound(2);
  ASSERT_EQ(1, sound.ok) << myerr;
  LoadSamples();
  ASSERT_EQ(0, play_uni_fp(vrlx_open_fp(kFirstMusicEntry))) << myerr;
  std::atomic<int> mixed{0};
  testsupport::BoundedThread timer("the timer thread mixing nine buffers", [&mixed] {
    // What two stream buffers take (the last one is freed only when the
    // stream asks again).
    for (int i = 0; i < 9; i++) {
      single_timer_handler();
      mixed++;
    }
  });
  // The ring is full once two buffers are mixed.
  EXPECT_TRUE(testsupport::waitUntil(
      10, [&] { return mixed >= 2; }, std::chrono::milliseconds(1)))
      << "waited 10 s for two buffers mixed; " << mixed << " were";

  std::mutex lock;
  std::condition_variable doneChanged;
  bool done = false;
  testsupport::BoundedThread mainTask("the main task changing sound and music", [&] {
    play_sound(0, 0, 100, 128);
    set_music_volume(50);
    play_uni_fp(vrlx_open_fp(kFirstMusicEntry + 1));
    std::lock_guard<std::mutex> hold(lock);
    done = true;
    doneChanged.notify_all();
  });
  bool beforeThePull;
  {
    std::unique_lock<std::mutex> hold(lock);
    beforeThePull = doneChanged.wait_for(hold, std::chrono::seconds(30), [&done] { return done; });
  }
  // The stream takes what the timer thread mixes until both threads end.
  std::vector<float> out(2 * 2048);
  for (int pulls = 0; pulls < 40; pulls++) {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (done && mixed == 9) break;
    }
    ASSERT_EQ(B_OK, media_kit::PullOutput(out.data(), 2048));
  }
  ASSERT_TRUE(mainTask.joinWithin(30)) << "the main task had not ended 30 s after the pulls";
  ASSERT_TRUE(timer.joinWithin(30))
      << "the timer had not ended 30 s after the pulls; mixed " << mixed << " of 9";
  EXPECT_TRUE(beforeThePull) << "the main task's calls had waited 30 s for the stream to pull";
}

// Device numbers under this library's registration order, and the
// failures: out of range, and the game's output without an audio output.
TEST_F(SoundTest, StartsOnTheDeviceAskedOrFailsWithAReason) {
  struct ScopedOutput {
    explicit ScopedOutput(bool present) { media_kit::SetAudioOutputPresent(present); }
    ~ScopedOutput() { media_kit::SetAudioOutputPresent(true); }
  };
  const struct {
    int32 device;
    bool present;
    int32 started;
    const char* driver;  // or the error text when not started
  } cases[] = {
      {0, true, 1, "No Sound"},  // autodetect finds the silent driver first
      {1, true, 1, "No Sound"},
      {2, true, 1, "BeOS Sound"},
      {2, false, 0, "No such hardware detected, check your 'BLASTER' env. variable"},
      {4, true, 0, nullptr},
      {-1, true, 0, nullptr},
      {65536, true, 0, nullptr},  // not autodetect by wrapping
  };
  ScopedPullSink sink;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    ScopedOutput output(c.present);
    myerr = "";
    ScopedSound sound(c.device);
    EXPECT_EQ(c.started, sound.ok);
    EXPECT_EQ(c.started, md_active_flag.load());
    if (c.started) {
      EXPECT_STREQ(c.driver, md_driver->Name);
    } else if (c.driver != nullptr) {
      EXPECT_STREQ(c.driver, myerr);
    } else {
      EXPECT_STRNE("", myerr);
    }
  }
}

// With a four-channel module playing, effects use voices 4 and 5 at
// volume × 64 / 100 (the library's 0..256 is four times that), at the
// sample's rate; the music volume maps 0..100 to 0..35.
TEST_F(SoundTest, EffectVoicesAndVolumes) {
  ScopedSound sound(1);
  ASSERT_EQ(1, sound.ok) << myerr;
  LoadSamples();
  ASSERT_EQ(0, play_uni_fp(vrlx_open_fp(kFirstMusicEntry))) << myerr;
  ASSERT_EQ(4, mf->numchn);
  EXPECT_EQ(6, md_numchn.load());
  single_timer_handler();

  const struct {
    int32 voice, volume;
    int channel;
    UWORD library;
  } effects[] = {{0, 90, 4, 57 * 4}, {0, 1, 4, 0},     {1, 100, 5, 256},
                 {1, 99, 5, 63 * 4}, {0, 101, 4, 256}, {0, 250, 4, 256}};
  for (const auto& e : effects) {
    SCOPED_TRACE(e.volume);
    play_sound(2, e.voice, e.volume, 255);
    EXPECT_EQ(e.library, Voice_GetVolume(e.channel));
    EXPECT_EQ(255u, Voice_GetPanning(e.channel));
    EXPECT_EQ(samps[2]->speed, Voice_GetFrequency(e.channel));
  }
  // Nothing plays for volume 0, or on a voice or from a slot that is not
  // there: no music voice below them, and no voice number that would wrap
  // round to the music's first (4 + 252 = 256).
  const struct {
    const char* what;
    int32 number, voice, volume;
  } silent[] = {{"volume 0", 2, 0, 0},
                {"voice -1", 2, -1, 100},
                {"voice 252", 2, 252, 100},
                {"slot -1", -1, 0, 100},
                {"slot 16", kSampleSlots, 0, 100}};
  const std::vector<UWORD> before = {Voice_GetVolume(0), Voice_GetVolume(3), Voice_GetVolume(4)};
  for (const auto& c : silent) {
    SCOPED_TRACE(c.what);
    play_sound(c.number, c.voice, c.volume, 0);
    EXPECT_EQ(before,
              (std::vector<UWORD>{Voice_GetVolume(0), Voice_GetVolume(3), Voice_GetVolume(4)}));
    EXPECT_EQ(255u, Voice_GetPanning(4));
  }

  const struct {
    int32 volume;
    int module;
  } music[] = {{100, 35}, {50, 17}, {0, 0}, {101, 35}, {-3, 0}};
  for (const auto& m : music) {
    set_music_volume(m.volume);
    EXPECT_EQ(m.module, mp_volume.load()) << m.volume;
  }

  stop_uni();
  EXPECT_EQ(0, playing_uni_flag.load());
  EXPECT_EQ(nullptr, mf);
  EXPECT_EQ(2, md_numchn.load());
}

// Mono asks for the same stereo output; only the effects are centred.
TEST_F(SoundTest, MonoCentresTheEffects) {
  ScopedSound sound(1, 0);
  ASSERT_EQ(1, sound.ok) << myerr;
  LoadSamples();
  single_timer_handler();
  play_sound(0, 1, 100, 0);
  EXPECT_EQ(128u, Voice_GetPanning(1));
}

// Fades step on timer thread 2 with the tick counter: in from silence to
// (length − 1) / length, out from full to 1 / length, of the music volume.
TEST_F(SoundTest, FadesStepWithTheTickCounter) {
  const struct {
    int32 kind, steps, music;
    int first, last;  // mp_volume after the first and the last step
  } fades[] = {{1, 32, 100, 0, 96 * 7 / 20},
               {2, 32, 100, 35, 3 * 7 / 20},
               {2, 32, 50, 17, 1 * 7 / 20},
               // One step: in gives silence, out the full volume.
               {1, 1, 100, 0, 0},
               {2, 1, 100, 35, 35}};
  for (const auto& f : fades) {
    SCOPED_TRACE(testing::Message() << f.kind << " over " << f.steps << " at " << f.music);
    ScopedMusicVolume volume(f.music);
    const int32 ticks = int32(vrt_counter);
    bg_music_fade(f.kind, f.steps);
    EXPECT_EQ(f.kind, bg_music_fade_state());
    single_timer_handler2();
    EXPECT_EQ(f.first, mp_volume.load());
    for (int i = 1; i < f.steps; i++) single_timer_handler2();
    EXPECT_EQ(f.last, mp_volume.load());
    EXPECT_EQ(0, bg_music_fade_state());
    single_timer_handler2();
    EXPECT_EQ(f.last, mp_volume.load()) << "until the volume is set again";
    EXPECT_EQ(ticks + f.steps + 1, int32(vrt_counter));
  }
  // Fades of no steps or of another kind do not start, and end a running one.
  for (const auto& refused : {std::pair<int32, int32>{1, 0}, {0, 32}, {3, 32}}) {
    bg_music_fade(2, 32);
    bg_music_fade(refused.first, refused.second);
    EXPECT_EQ(0, bg_music_fade_state()) << refused.first << " over " << refused.second;
  }

  // The older tick handler only counts: a running fade takes no step.
  bg_music_fade(2, 32);
  const int32 ticks = int32(vrt_counter), faded = mp_volume.load();
  v1handler();
  EXPECT_EQ(ticks + 1, int32(vrt_counter));
  EXPECT_EQ(faded, mp_volume.load());
  EXPECT_EQ(2, bg_music_fade_state());
  bg_music_fade(2, 0);
}

// No driver (the game's retry with device 4 fails too): every call does
// nothing and the update returns at once, while fades and the tick
// counter go on.
TEST_F(SoundTest, WithoutADriverEveryCallIsANoOp) {
  ScopedSound sound(4);
  ASSERT_EQ(0, sound.ok);
  EXPECT_EQ(-1, play_uni_fp(vrlx_open_fp(kFirstMusicEntry)));
  EXPECT_EQ(-1, load_sound_fp(0, vrlx_open_fp(sample_entry(0))));
  for (SAMPLE* s : samps) EXPECT_EQ(nullptr, s);
  EXPECT_EQ(0, playing_uni_flag.load());
  play_sound(0, 0, 100, 128);
  unload_sound(0);
  stop_uni();
  single_timer_handler();
  md_poll_handler();
  sound_shut_down();

  const int32 ticks = int32(vrt_counter);
  bg_music_fade(2, 2);
  single_timer_handler2();
  single_timer_handler2();
  EXPECT_EQ(0, bg_music_fade_state());
  EXPECT_EQ(ticks + 2, int32(vrt_counter));
}

// Entries that hold no module or no WAV sample: a clear -1, the music
// stopped or the slot empty, and playing the slot does nothing.
TEST_F(SoundTest, DamagedEntriesFailCleanly) {
  ScopedSound sound(1);
  ASSERT_EQ(1, sound.ok) << myerr;
  const std::string module = Entry(kFirstMusicEntry);
  const std::string wav = Entry(sample_entry(0));
  const struct {
    const char* what;
    std::string bytes;
  } damaged[] = {
      {"text", "no module or sample here"},
      {"a module's header only", module.substr(0, 1084)},
      {"half a pattern", module.substr(0, 1084 + 512)},
      {"a WAV header only", wav.substr(0, 30)},
      {"a WAV without its data chunk", wav.substr(0, 36)},
      {"a WAV whose data end early", wav.substr(0, 1000)},
      {"nothing", ""},
  };
  TempDir dir;
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.what);
    ASSERT_EQ(0, play_uni_fp(vrlx_open_fp(kFirstMusicEntry))) << myerr;
    const std::string path = dir.file("entry");
    ASSERT_TRUE(testsupport::writeFile(path, d.bytes));
    FILE* file = fopen(path.c_str(), "rb");
    myerr = "";
    EXPECT_EQ(-1, play_uni_fp(file));
    EXPECT_STRNE("", myerr);
    EXPECT_EQ(0, playing_uni_flag.load());
    EXPECT_EQ(nullptr, mf);
    rewind(file);
    myerr = "";
    EXPECT_EQ(-1, load_sound_fp(3, file));
    EXPECT_STRNE("", myerr);
    EXPECT_EQ(nullptr, samps[3]);
    play_sound(3, 0, 100, 128);
    fclose(file);
  }
  EXPECT_EQ(-1, play_uni_fp(nullptr));
  EXPECT_EQ(-1, load_sound_fp(3, nullptr));
  EXPECT_EQ(-1, load_sound_fp(16, vrlx_open_fp(sample_entry(0))));
  EXPECT_EQ(-1, load_sound_fp(-1, vrlx_open_fp(sample_entry(0))));
}

// The porting layer's single sounds: 8-bit mono data plays at its own
// rate for its length, then stops; file sounds load or give null; a null
// sound is ignored.
TEST_F(SoundTest, SingleSounds) {
  ScopedPullSink sink;
  std::vector<uint8> data(100, 0xC0);
  BSimpleGameSound* sound = QV_AddSound(data.data(), 100, 127, 22050, 128);
  ASSERT_NE(nullptr, sound);
  EXPECT_FALSE(QV_IsPlaying(sound));
  QV_StartSound(sound);
  EXPECT_TRUE(QV_IsPlaying(sound));
  std::vector<float> out(2 * 400);
  ASSERT_EQ(B_OK, media_kit::PullOutput(out.data(), 400));
  EXPECT_GT(out[0], 0.2f);
  EXPECT_EQ(out[0], out[1]) << "centred";
  EXPECT_EQ(out[0], out[2 * 199]) << "100 frames at 22,050 Hz last 200 output frames";
  EXPECT_EQ(0.0f, out[2 * 200]);
  // The sound's stream is asked for its next buffer after 1024 of its
  // frames: it then ends.
  out.resize(2 * 4096);
  ASSERT_EQ(B_OK, media_kit::PullOutput(out.data(), 4096));
  EXPECT_FALSE(QV_IsPlaying(sound)) << "it ended";
  QV_UpdateSound(sound, 0, 64, 500);
  EXPECT_NEAR(64 / 127.0f, sound->Gain(), 1e-6);
  EXPECT_EQ(1.0f, sound->Pan());
  QV_StartSound(sound);
  QV_RemoveSound(sound);

  TempDir dir;
  const std::string wav = dir.file("effect.wav");
  const std::string text = dir.file("text.wav");
  ASSERT_TRUE(testsupport::writeFile(wav, Entry(sample_entry(0))));
  ASSERT_TRUE(testsupport::writeFile(text, "not a sound"));
  BSimpleGameSound* file = QV_AddFileSound(wav.c_str());
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(2000u, file->FrameCount());
  QV_RemoveSound(file);
  EXPECT_EQ(nullptr, QV_AddFileSound(text.c_str()));
  EXPECT_EQ(nullptr, QV_AddFileSound(dir.file("none.wav").c_str()));
  EXPECT_EQ(nullptr, QV_AddFileSound(nullptr));
  EXPECT_EQ(nullptr, QV_AddSound(nullptr, 100, 127, 22050, 128));
  EXPECT_EQ(nullptr, QV_AddSound(data.data(), 0, 127, 22050, 128));

  EXPECT_FALSE(QV_IsPlaying(nullptr));
  QV_StartSound(nullptr);
  QV_StopSound(nullptr);
  QV_UpdateSound(nullptr, 0, 1, 1);
  QV_RemoveSound(nullptr);
  EXPECT_EQ(1, QV_StartSoundHandler());
}

// Music and effects through the WAV sink, left beside the test program for
// a person to hear; Python's wave module reads it.
TEST_F(SoundTest, MusicAndEffectsThroughTheWavSink) {
  REQUIRE_TOOL("python3", "python3");
  const std::string path = testsupport::besideProgram("vrellix_sound.wav");
  ASSERT_EQ(B_OK, media_kit::SetAudioSink(media_kit::SinkKind::kWav, path.c_str()));
  {
    ScopedSound sound(2);
    ASSERT_EQ(1, sound.ok) << myerr;
    LoadSamples();
    ASSERT_EQ(0, play_uni_fp(vrlx_open_fp(kFirstMusicEntry + 2))) << myerr;
    for (int i = 0; i < 12; i++) {
      if (i % 3 == 1) play_sound(i % kSampleCount, i % 2, 90, i % 2 ? 200 : 56);
      single_timer_handler();
    }
  }
  ASSERT_EQ(B_OK, media_kit::SetAudioSink(media_kit::SinkKind::kPull));
  const std::string check =
      testsupport::python3() +
      " -c \"import wave,struct,sys; w=wave.open(sys.argv[1]); "
      "n=w.getnframes(); d=w.readframes(n); "
      "assert (w.getnchannels(),w.getsampwidth(),w.getframerate())==(2,2,44100); "
      "assert n>=4*2048, n; "
      "assert max(abs(v) for v in struct.unpack('<%dh'%(len(d)//2),d))>1000\" " +
      testsupport::shellQuote(path);
  EXPECT_EQ(0, testsupport::run(check));
}

}  // namespace
