// The sound manager over the effects and music the tools make: folder
// faults, effects converted whatever the file holds, the two-channel mixer,
// music lists with unreadable files, the choice of music, pausing, and the
// music rendered against the module player's own output.
#include "FatalRecorder.h"
#include "PelkSounds.h"
#include "boundedthread.h"

#include <Entry.h>
#include <Menu.h>
#include <MenuItem.h>
#include <SharedAudio.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <peer.h>
#include <tempdir.h>

namespace {

using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;

// Every test mixes on its own thread: nothing plays unless pulled.
struct ScopedPullSink {
  ScopedPullSink() { media_kit::SetAudioSink(media_kit::SinkKind::kPull); }
  // Resetting here matters to a test that switched to the WAV sink: the next one pulls again.
  // Declared before the manager, this object is destroyed after it, so the sink changes once the
  // streams are gone.
  ~ScopedPullSink() { media_kit::SetAudioSink(media_kit::SinkKind::kPull); }
};

// An application folder holding copies of the made effects and musics.
class AppFolder {
 public:
  AppFolder() : app(dir.path() + "/") {
    // Nothing separates MAZE_DATA from the folder names, so the macro has to end in "/".
    run("cp -r " MAZE_DATA "'Pelk Sounds' " MAZE_DATA "'Pelk Musics' " + shellQuote(app));
    DefaultPrefs(&prefs);
    // Without this PlayChannelSound starts nothing. The manager is given a pointer to prefs, so a
    // test can change the setting later and see it take effect; the folder must therefore outlive
    // the manager.
    prefs.soundsInGame = 1;
  }
  std::string sounds() const { return app + "Pelk Sounds/"; }
  std::string musics() const { return app + "Pelk Musics/"; }

  // dir comes first because app is built from its path, and members are initialised in the order
  // they are declared.
  testsupport::TempDir dir;
  std::string app;
  GamePrefs prefs;
};

const media_raw_audio_format kEffectFormat = {22050.f, 1, media_raw_audio_format::B_AUDIO_FLOAT,
                                              B_MEDIA_LITTLE_ENDIAN, 8192};

// One buffer of the effect mixer.
std::vector<float> MixOnce(PelkSounds* sounds) {
  // The samples start at 7, a value no mix of two effects can reach, so one the mixer leaves
  // unwritten shows up. 2048 floats of 4 bytes are the 8192 bytes that kEffectFormat names.
  std::vector<float> buffer(2048, 7.f);
  PelkSounds::SoundStreamer(sounds, buffer.data(), buffer.size() * 4, kEffectFormat);
  return buffer;
}

TEST(PelkSounds, AFaultySoundFolderStopsTheGame) {
  ScopedPullSink sink;
  struct Case {
    const char* what;
    // The manager wants exactly 12 files, so 11 and 13 are both refused, with the same message.
    // The 0-frame case writes a proper AIFF with no samples in it and keeps the count at 12, so
    // the scan gets as far as reading the file.
    const char* change;  // shell command run in the sound folder
    const char* message;
  } cases[] = {
      {"11 files", "rm '04 Spare'", "PelkSounds $ Not enough files in sound directory."},
      {"13 files", "cp '04 Spare' '12 More'", "PelkSounds $ Not enough files in sound directory."},
      {"no folder", "cd .. && rm -r 'Pelk Sounds'", "PelkSounds $ Cannot access sounds directory"},
      {"0 frames", "rm '04 Spare' && sox -n -r 22050 -b 16 -c 1 -t aiff '04 Spare' trim 0 0",
       "PelkSounds $ Cannot initiate reading of sound file '04 Spare' in directory"},
      {"not a sound", "echo hello > '04 Spare'", "PelkSounds $ Bad sound file '04 Spare'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FatalRecorder fatal;
    AppFolder folder;
    ASSERT_EQ(0, run("cd " + shellQuote(folder.sounds()) + " && " + c.change));
    PelkSounds sounds(folder.app.c_str(), &folder.prefs);
    EXPECT_FALSE(sounds.IsValid());
    // A result of 0 means that the fatal text begins with the message; what follows it is left
    // open.
    EXPECT_EQ(0, fatal.Last().find(c.message)) << fatal.Last();
    sounds.PlayChannelSound(0, 1);  // an invalid manager does nothing
    EXPECT_FALSE(sounds.ChannelBusy(1));
    // -1 means that no effect was started.
    EXPECT_EQ(-1, sounds.SoundLast());
  }
}

TEST(PelkSounds, EffectsBecome16BitMonoInHostOrderWhateverTheFileHolds) {
  REQUIRE_TOOL("sox", "sox");
  ScopedPullSink sink;
  FatalRecorder fatal;
  AppFolder folder;
  // Effect 4 as 8-bit stereo WAV, effect 7 as 24-bit AIFF;
  // sox itself says what their 16-bit mono samples are.
  const std::string s = folder.sounds();
  // The formats are named with -t because the file names have no extension. Sine waves of 300 and
  // 500 Hz make the two channels differ, so taking just one of them would not pass for a mono mix.
  // The 24-bit file is made as x and moved over the original, since sox cannot write the file it
  // is reading; a leftover x would be a 13th file.
  ASSERT_EQ(
      0, run("cd " + shellQuote(s) +
             " && sox -n -r 11025 -b 8 -c 2 -t wav '04 Spare' "
             "synth 0.3 sine 300 sine 500 && sox '07 Still' -b 24 -t aiff x && mv x '07 Still'"));
  PelkSounds sounds(folder.app.c_str(), &folder.prefs);
  ASSERT_TRUE(sounds.IsValid()) << fatal.Last();
  ASSERT_EQ(12, sounds.CountSounds());
  struct Case {
    int effect;
    const char* file;
    // The largest difference allowed, in 16-bit steps. One 8-bit step is 256 of them, so 260 lets
    // the stereo mix round one step apart; 24-bit input may differ by 2, and effect 0 has to match
    // exactly.
    int tolerance;
  } cases[] = {{4, "04 Spare", 260}, {7, "07 Still", 2}, {0, "00 Start", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = shellQuote(s + c.file);
    const SoundSample* sound = sounds.SoundAt(c.effect);
    ASSERT_NE(nullptr, sound);
    // soxi -s counts samples per channel, which is frames, so the stereo file must not come out
    // twice as long.
    EXPECT_EQ(atol(runOutput("soxi -s " + path).c_str()), sound->frameCount);
    EXPECT_EQ(atol(runOutput("soxi -r " + path).c_str()), sound->sampleRate);
    EXPECT_EQ(2, sound->frameSize);
    // "remix -" mixes all channels into one, and the raw output is little-endian so that memcpy
    // can read it below.
    std::string raw = runOutput("sox " + path +
                                " -t raw -e signed -b 16 -L -c 1 - remix - "
                                "2>/dev/null");
    // The sizes must agree before the loop copies two bytes per frame out of raw.
    ASSERT_EQ((size_t)sound->frameCount * 2, raw.size());
    // Keeping the worst difference gives one failure per file instead of one per sample.
    int worst = 0;
    for (int32 i = 0; i < sound->frameCount; i++) {
      int16 expected;
      memcpy(&expected, raw.data() + 2 * i, 2);  // this host is little-endian
      worst = std::max(worst, std::abs(expected - sound->frames[(size_t)i]));
    }
    EXPECT_LE(worst, c.tolerance);
  }
}

TEST(PelkSounds, TheMixerPlaysTwoChannelsAcrossBuffersAndEndsEachOnItsOwn) {
  ScopedPullSink sink;
  FatalRecorder fatal;
  AppFolder folder;
  PelkSounds sounds(folder.app.c_str(), &folder.prefs);
  ASSERT_TRUE(sounds.IsValid()) << fatal.Last();
  const SoundSample* longOne = sounds.SoundAt(0);   // 0.6 s: several buffers
  const SoundSample* shortOne = sounds.SoundAt(9);  // 0.05 s: inside one buffer
  ASSERT_GT(longOne->frameCount, 2 * 2048);
  ASSERT_LT(shortOne->frameCount, 2048);

  // With no channel busy the mixer still has to write the whole buffer, replacing the 7s with
  // silence.
  EXPECT_EQ(std::vector<float>(2048, 0.f), MixOnce(&sounds));
  sounds.PlayChannelSound(0, 2);
  sounds.PlayChannelSound(9, 1);
  EXPECT_EQ(9, sounds.SoundLast());
  EXPECT_TRUE(sounds.ChannelBusy(1));
  EXPECT_TRUE(sounds.ChannelBusy(2));
  std::vector<float> first = MixOnce(&sounds);
  for (size_t i = 0; i < 2048; i++) {
    // Each 16-bit sample is divided by 32767 and the channels are added: 16384 on both gives about
    // 1.0. Past the end of the short effect only the long one is left.
    float expected = longOne->frames[i] / 32767.f;
    if (i < (size_t)shortOne->frameCount) expected += shortOne->frames[i] / 32767.f;
    ASSERT_NEAR(expected, first[i], 1e-6) << i;
  }
  EXPECT_FALSE(sounds.ChannelBusy(1));  // ended inside the buffer
  EXPECT_TRUE(sounds.ChannelBusy(2));
  std::vector<float> second = MixOnce(&sounds);
  // Frame 2048 is the first one the previous buffer did not reach, so this shows that channel 2
  // kept its position.
  EXPECT_FLOAT_EQ(longOne->frames[2048] / 32767.f, second[0]);

  // What does nothing: effect 12 or -1, channel 3, sounds off (playing ones go on).
  sounds.PlayChannelSound(12, 1);
  sounds.PlayChannelSound(-1, 1);
  sounds.PlayChannelSound(3, 3);
  // The manager reads this through its pointer, so the change holds from the next call. Channel 2
  // plays on regardless, as the loop below relies on.
  folder.prefs.soundsInGame = 0;
  sounds.PlayChannelSound(3, 1);
  EXPECT_FALSE(sounds.ChannelBusy(1));
  EXPECT_FALSE(sounds.ChannelBusy(3));
  // The refused calls must leave the last effect at 9.
  EXPECT_EQ(9, sounds.SoundLast());
  while (sounds.ChannelBusy(2)) MixOnce(&sounds);
  EXPECT_EQ(std::vector<float>(2048, 0.f), MixOnce(&sounds));

  // Numbers outside 0 to 11 get 4096, the same as effect 0.
  struct Priority {
    int16 effect, priority;
  } priorities[] = {{0, 4096}, {3, 20}, {7, 10}, {8, 1}, {11, 30}, {12, 4096}, {-1, 4096}};
  for (const Priority& p : priorities) EXPECT_EQ(p.priority, PelkSounds::GetPriority(p.effect));
}

// A sound that fills a buffer exactly is still playing after it: the
// channel ends with the next buffer, which it leaves silent.
TEST(PelkSounds, ASoundThatFillsTheBufferExactlyEndsWithTheNextBuffer) {
  ScopedPullSink sink;
  FatalRecorder fatal;
  AppFolder folder;
  PelkSounds sounds(folder.app.c_str(), &folder.prefs);
  ASSERT_TRUE(sounds.IsValid()) << fatal.Last();
  const SoundSample* sound = sounds.SoundAt(9);
  const size_t frames = (size_t)sound->frameCount;
  sounds.PlayChannelSound(9, 1);
  std::vector<float> buffer(frames, 0.f);
  // The byte count passed is this buffer's own, not the 8192 in the format, so the mixer has to go
  // by the argument or it would write past the end.
  PelkSounds::SoundStreamer(&sounds, buffer.data(), frames * 4, kEffectFormat);
  EXPECT_FLOAT_EQ(sound->frames[frames - 1] / 32767.f, buffer[frames - 1]);
  EXPECT_TRUE(sounds.ChannelBusy(1)) << "ended with the buffer it filled";
  std::vector<float> next(frames, 7.f);
  // The channel finds no frames left here: it writes silence over the 7s and only then stops being
  // busy.
  PelkSounds::SoundStreamer(&sounds, next.data(), frames * 4, kEffectFormat);
  EXPECT_EQ(std::vector<float>(frames, 0.f), next);
  EXPECT_FALSE(sounds.ChannelBusy(1));
}

TEST(PelkSounds, EffectsStartedWhileTheSoundThreadMixesAreNeverTorn) {
  ScopedPullSink sink;
  FatalRecorder fatal;
  AppFolder folder;
  PelkSounds sounds(folder.app.c_str(), &folder.prefs);
  ASSERT_TRUE(sounds.IsValid()) << fatal.Last();
  // PullOutput fills stereo frames, hence two floats for each of the 4096.
  testsupport::BoundedThread mixer("the stream pulling 200 buffers", [&] {
    std::vector<float> out(2 * 4096);
    for (int i = 0; i < 200; i++) media_kit::PullOutput(out.data(), 4096);
  });
  // Both threads use the channels at once here. 12 is even, so even effects land on channel 1 and
  // odd ones on channel 2: i = 13 starts effect 1 on channel 2. Each call may replace a sound that
  // the mixer is in the middle of.
  for (int i = 0; i < 2000; i++) sounds.PlayChannelSound((int16)(i % 12), (int16)(1 + i % 2));
  ASSERT_TRUE(mixer.joinWithin(30)) << "the stream had not pulled 200 buffers within 30 s";
}

// Beside the three made modules: one with a damaged header, a text file,
// and one cut short after a sound header (recognised, but it cannot load).
class MusicFolder : public AppFolder {
 public:
  MusicFolder() {
    std::string menu = testsupport::readFile(musics() + "UralVolga");
    // 1084 bytes is the whole header of a 31-sample module: 20 for the title, 31 x 30 for the
    // samples, 2 + 128 for the order and 4 for the signature. Overwriting it all leaves nothing to
    // recognise the file by.
    testsupport::writeFile(musics() + "Broken", std::string(1084, '\xff') + menu.substr(1084));
    testsupport::writeFile(musics() + "Notes", "not music\n");
    // Cutting at 1100 keeps the full header and just 16 bytes of pattern data.
    testsupport::writeFile(musics() + "Zcut", menu.substr(0, 1100));
  }
};

TEST(PelkSounds, TheMusicListSkipsWhatTheLibraryCannotReadAndLogsIt) {
  ScopedPullSink sink;
  FatalRecorder fatal;
  MusicFolder folder;
  // A longer log of an earlier scan is replaced whole.
  testsupport::writeFile(folder.app + "Unrecognized Musics", std::string(4096, 'x'));
  // A music reached through a link counts the size of the file it names.
  const std::string linked = folder.app + "UralVolga.mod";
  // The module moves out of the folder and a link takes its name, so the list should look the same
  // as before.
  ASSERT_EQ(0, rename((folder.musics() + "UralVolga").c_str(), linked.c_str()));
  ASSERT_EQ(0, symlink(linked.c_str(), (folder.musics() + "UralVolga").c_str()));
  PelkSounds sounds(folder.app.c_str(), &folder.prefs);
  ASSERT_TRUE(sounds.IsValid()) << fatal.Last();
  // The three made modules and Zcut: a file is listed once it is recognised, before anyone tries
  // to load it.
  ASSERT_EQ(4, sounds.MusicCount());
  // The list is in byte order of the names, the quote mark before digits and digits before
  // letters. The position in it is the index that MusicFileIndex returns and PlayIndexedMusic
  // takes.
  const char* names[] = {"'dlaczego?'", "4aces", "UralVolga", "Zcut"};
  for (int i = 0; i < 4; i++) {
    EXPECT_STREQ(names[i], (*sounds.MusicList())[(size_t)i]->ref.name);
    EXPECT_EQ(i, sounds.MusicFileIndex(names[i]));
    struct stat st;
    ASSERT_EQ(0, stat((folder.musics() + names[i]).c_str(), &st));
    // stat follows links, so for UralVolga this expects the size of the module and not of the
    // link.
    EXPECT_EQ(st.st_size, (*sounds.MusicList())[(size_t)i]->size) << names[i];
  }
  EXPECT_EQ(-1, sounds.MusicFileIndex("Broken"));
  const std::string folderPath = folder.app + "Pelk Musics";
  // Comparing the whole text also shows that none of the 4096 x's of the earlier log survive.
  EXPECT_EQ(folderPath + "/Broken\n" + folderPath + "/Notes\n",
            testsupport::readFile(folder.app + "Unrecognized Musics"));
  ASSERT_TRUE(sounds.PlayIndexedMusic(1, true));
  // Index 3 is Zcut, which fails to load. The music started just before has to stay current and go
  // on playing.
  EXPECT_FALSE(sounds.PlayIndexedMusic(3, true));
  EXPECT_EQ(1, sounds.CurrentMusic());
  EXPECT_TRUE(sounds.MusicPlaying());

  // A music folder that cannot be read gives no musics and no log.
  AppFolder empty;
  run("rm -r " + shellQuote(empty.musics()));
  PelkSounds none(empty.app.c_str(), &empty.prefs);
  ASSERT_TRUE(none.IsValid());
  EXPECT_EQ(0, none.MusicCount());
  // With an empty list both ways of choosing a music report failure.
  EXPECT_FALSE(none.PlayRandomMusic(true));
  EXPECT_FALSE(none.PlayNextMusic(true));
  EXPECT_EQ("", testsupport::readFile(empty.app + "Unrecognized Musics"));
}

TEST(PelkSounds, TheMusicLogNeverEmptiesTheFileALinkAtItsNameNames) {
  ScopedPullSink sink;
  FatalRecorder fatal;
  MusicFolder folder;
  const std::string log = folder.app + "Unrecognized Musics", other = folder.app + "other";
  testsupport::writeFile(other, "not ours");
  ASSERT_EQ(0, symlink(other.c_str(), log.c_str()));
  PelkSounds sounds(folder.app.c_str(), &folder.prefs);
  ASSERT_TRUE(sounds.IsValid()) << fatal.Last();
  // MusicFolder has two unreadable files, so there is something to log. A log that cannot go to
  // its name must not cost the list any entries.
  EXPECT_EQ(4, sounds.MusicCount());
  EXPECT_EQ("not ours", testsupport::readFile(other));
}

TEST(PelkSounds, NextMusicWrapsRandomNeverRepeatsAndTheMenuFollows) {
  ScopedPullSink sink;
  FatalRecorder fatal;
  AppFolder folder;
  PelkSounds sounds(folder.app.c_str(), &folder.prefs);
  ASSERT_TRUE(sounds.IsValid()) << fatal.Last();
  BMenu menu("Musics");
  // Radio mode allows one mark at a time. The items are added in list order, so a music's index is
  // also its place in the menu.
  menu.SetRadioMode(true);
  for (const auto& file : *sounds.MusicList()) menu.AddItem(new BMenuItem(file->ref.name, nullptr));
  sounds.SetMusicMenu(&menu);

  EXPECT_EQ(-1, sounds.CurrentMusic());
  // From -1, no music yet, the next is 0; after 2, the last of three, it wraps to 0.
  for (int16 expected : {0, 1, 2, 0}) {
    ASSERT_TRUE(sounds.PlayNextMusic(false));
    EXPECT_EQ(expected, sounds.CurrentMusic());
    EXPECT_TRUE(menu.ItemAt(expected)->IsMarked());
  }
  EXPECT_EQ("'dlaczego?', 3K MOD ", sounds.MusicStatus());
  // 3 is one past the end. A refused index leaves the current music as it was.
  EXPECT_FALSE(sounds.PlayIndexedMusic(3, true));
  EXPECT_FALSE(sounds.PlayIndexedMusic(-1, true));
  EXPECT_EQ(0, sounds.CurrentMusic());
  std::set<int16> played;
  // Each draw must differ from the one before, which leaves two candidates. If these are equally
  // likely, the chance that 30 draws miss one of the three musics is about 1 in 2^28, so the count
  // of 3 does not depend on luck.
  for (int i = 0; i < 30; i++) {
    int16 before = sounds.CurrentMusic();
    ASSERT_TRUE(sounds.PlayRandomMusic(true));
    EXPECT_NE(before, sounds.CurrentMusic());
    played.insert(sounds.CurrentMusic());
  }
  EXPECT_EQ(played.size(), 3u) << "any music may come, the first too";
  EXPECT_TRUE(sounds.MusicPlaying());

  // With two, random takes turns between them.
  AppFolder pair;
  run("cd " + shellQuote(pair.musics()) + " && rm -- 4aces");
  PelkSounds two(pair.app.c_str(), &pair.prefs);
  ASSERT_EQ(2, two.MusicCount());
  for (int i = 0; i < 10; i++) {
    const int16 before = two.CurrentMusic();
    ASSERT_TRUE(two.PlayRandomMusic(false));
    EXPECT_NE(before, two.CurrentMusic());
  }

  // With one music, random plays that one again.
  AppFolder single;
  // The quote marks are part of the file name, so it goes through shellQuote. Ruling out the
  // current music would leave nothing to choose here, which is why a repeat is right.
  run("cd " + shellQuote(single.musics()) + " && rm -- " + shellQuote("'dlaczego?'") + " 4aces");
  PelkSounds one(single.app.c_str(), &single.prefs);
  ASSERT_EQ(1, one.MusicCount());
  ASSERT_TRUE(one.PlayRandomMusic(true));
  ASSERT_TRUE(one.PlayRandomMusic(true));
  EXPECT_EQ(0, one.CurrentMusic());
}

// The music driver's buffer function at both output widths: silence until
// a music plays, then each rendered sample as one float, and silence for a
// buffer of another size; a driver the library refuses stays invalid.
TEST(PelkSounds, TheMusicDriverGivesOneFloatPerRenderedSampleAtEightOrSixteenBits) {
  ScopedPullSink sink;
  AppFolder folder;
  entry_ref ref;
  ASSERT_EQ(B_OK, get_ref_for_path((folder.musics() + "4aces").c_str(), &ref));
  struct Case {
    int16 bits;
    // The expected float for sample i. 8-bit samples are unsigned around 128, so 128 gives 0 and
    // 255 gives 1; 16-bit ones are signed, so 32767 gives 1.
    float (*expected)(const void* rendered, size_t i);
  } cases[] = {
      {8, [](const void* r, size_t i) { return (((const uint8*)r)[i] - 128) / 127.0f; }},
      {16, [](const void* r, size_t i) { return ((const int16*)r)[i] / 32767.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    MADDriverSettings settings = MADDriverClass::CreateDefaultDriver();
    settings.outputBits = c.bits;
    MADDriverClass driver(&settings, 0);
    ASSERT_TRUE(driver.IsValid());
    const MADDriverRec* rec = driver.Driver();
    // The count covers both channels. A 16-bit sample takes 2 bytes and its float 4, so the stream
    // buffer is twice the render buffer, and four times at 8 bits.
    const size_t samples = (size_t)rec->bytesPerRender / (size_t)(c.bits / 8);
    const media_raw_audio_format format = driver.Player()->Format();
    EXPECT_EQ(samples * 4, format.buffer_size);
    EXPECT_EQ(44100.f, format.frame_rate);
    EXPECT_EQ(2u, format.channel_count);
    EXPECT_EQ(uint32(media_raw_audio_format::B_AUDIO_FLOAT), format.format);
    EXPECT_EQ(uint32(B_MEDIA_LITTLE_ENDIAN), format.byte_order);
    std::vector<float> out(samples, 7.f);
    // The test calls the buffer function itself. With the pull sink nothing else calls it
    // meanwhile, so renderBuffer still holds this call's samples when they are compared below.
    MADDriverClass::trackerStreamPlay(&driver, out.data(), samples * 4, format);
    EXPECT_EQ(std::vector<float>(samples, 0.f), out) << "silence before a music plays";

    ASSERT_TRUE(driver.LoadMusic(&ref, 0, true));
    // Until a buffer's first sample is heard: the first is converted too.
    bool heard = false;
    // The loop compares whole buffers until one starts with a sample that is not silent. 400
    // buffers are the limit, so a driver that stays silent fails at EXPECT_TRUE(heard) instead of
    // looping on.
    for (int buffer = 0; buffer < 400 && !heard; buffer++) {
      MADDriverClass::trackerStreamPlay(&driver, out.data(), samples * 4, format);
      for (size_t i = 0; i < samples; i++) {
        ASSERT_FLOAT_EQ(c.expected(rec->renderBuffer, i), out[i]) << "sample " << i;
      }
      heard = out[0] != 0.f;
    }
    EXPECT_TRUE(heard);
    // One sample too many is enough to count as another size. The 7s show that the whole buffer is
    // silenced, its last sample included.
    std::vector<float> other(samples + 1, 7.f);
    MADDriverClass::trackerStreamPlay(&driver, other.data(), other.size() * 4, format);
    EXPECT_EQ(std::vector<float>(samples + 1, 0.f), other) << "a buffer of another size";
  }

  MADDriverSettings settings = MADDriverClass::CreateDefaultDriver();
  settings.outputBits = 12;
  // The capture has to begin before the constructor, which is what prints the message.
  testing::internal::CaptureStderr();
  MADDriverClass refused(&settings, 0);
  EXPECT_NE(std::string::npos,
            testing::internal::GetCapturedStderr().find("Cannot create driver.\n"));
  EXPECT_FALSE(refused.IsValid());
  // On a refused driver loading fails and starting does nothing, so callers need not check IsValid
  // first.
  EXPECT_FALSE(refused.LoadMusic(&ref, 0, true));
  refused.StartMusic();
  EXPECT_FALSE(refused.MusicPlaying());
}

TEST(PelkSounds, PausingHoldsTheMusicWhereItIsAndPausingAgainGoesOnFromThere) {
  ScopedPullSink sink;
  FatalRecorder fatal;
  AppFolder folder;
  PelkSounds sounds(folder.app.c_str(), &folder.prefs);
  ASSERT_TRUE(sounds.IsValid()) << fatal.Last();
  ASSERT_TRUE(sounds.PlayIndexedMusic(0, true));
  MADDriverClass* driver = sounds.Driver();
  std::vector<float> out(2 * 1024);
  float loudest = 0;
  auto pull = [&](int buffers) {
    // Reset on each call, so loudest describes only the stretch just pulled and the paused one can
    // be told from the music before it.
    loudest = 0;
    for (int i = 0; i < buffers; i++) {
      media_kit::PullOutput(out.data(), 1024);
      for (float v : out) loudest = std::max(loudest, std::fabs(v));
    }
  };
  // The position comes from the library and not from the driver's own flags, so it shows whether
  // rendering really stopped.
  auto position = [driver] {
    int32 full = 0, now = 0;
    MADGetMusicStatus(driver->Driver(), &full, &now);
    return now;
  };
  // 60 buffers of 1024 frames are 61440 frames, about 1.4 s at 44100 a second: enough to get past
  // any silence at the start.
  pull(60);
  const int32 played = position();
  ASSERT_GT(played, 0);
  ASSERT_GT(loudest, 0.f);

  driver->PauseMusic();
  EXPECT_FALSE(driver->MusicPlaying());
  // The stream is still pulled while paused, so it has to deliver silence without rendering, which
  // would move the position on.
  pull(60);
  EXPECT_EQ(played, position()) << "held while paused";
  EXPECT_EQ(0.f, loudest) << "silent while paused";

  // The same call pauses and resumes, depending on the state it finds.
  driver->PauseMusic();
  EXPECT_TRUE(driver->MusicPlaying());
  pull(60);
  EXPECT_GT(position(), played) << "on from where it stopped, not from the start";
  EXPECT_GT(loudest, 0.f);
}

TEST(PelkSounds, StartupMusicFollowsTheMusicMode) {
  ScopedPullSink sink;
  FatalRecorder fatal;
  struct Case {
    int16 mode;
    const char* menuMusic;
    bool playing;
    // -1 already means no current music, so -2 marks the rows where the choice is left open.
    int16 current;  // -2: any
  } cases[] = {
      {2, "4aces", true, 1}, {2, "Gone", true, -2}, {1, "", true, -2}, {0, "4aces", false, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    AppFolder folder;
    folder.prefs.musicMode = c.mode;
    strcpy(folder.prefs.menuMusic, c.menuMusic);
    PelkSounds sounds(folder.app.c_str(), &folder.prefs);
    sounds.StartupMusic();
    EXPECT_EQ(c.playing, sounds.MusicPlaying());
    // This holds in mode 0 too: a music is loaded there but not started.
    EXPECT_TRUE(sounds.Driver()->MusicLoaded());
    if (c.current != -2) {
      EXPECT_EQ(c.current, sounds.CurrentMusic());
    }
  }
}

// Pulls the output until the music ends; returns the frames and the RMS of
// both channels together.
void PlayToTheEnd(PelkSounds* sounds, long* frames, double* rms) {
  std::vector<float> out(2 * 1024);
  double sum = 0;
  *frames = 0;
  // A music that does not end would keep this going, so it gives up after 60 s, or 2646000 frames.
  // The count goes up in whole buffers and can pass the true end by as much as one.
  while (!sounds->Driver()->MusicEnd() && *frames < 44100L * 60) {
    media_kit::PullOutput(out.data(), 1024);
    // Squares of both channels go into one sum, so the mean below divides by twice the frames.
    for (float v : out) sum += (double)v * v;
    *frames += 1024;
  }
  *rms = std::sqrt(sum / (2.0 * (double)*frames));
}

TEST(PelkSounds, TheMusicPlaysAsLongAndAsLoudAsTheModulePlayersOwnAndThenCycles) {
  REQUIRE_TOOL("xmp", "xmp");
  REQUIRE_TOOL("sox", "sox");
  ScopedPullSink sink;
  FatalRecorder fatal;
  AppFolder folder;
  // One pattern at speed 2 keeps the music short. A and B hold the same bytes, which leaves two
  // list entries, 0 and 1, for the cycling below.
  ASSERT_EQ(0, run("cd " + shellQuote(folder.musics()) + " && rm * && " + testsupport::python3() +
                   " " MAZE_TOOLS "/mkmusics.py --one A --patterns 1 --speed 2 && cp A B"));
  folder.prefs.musicMode = 2;
  folder.prefs.cycleMusic = 1;  // in menus only
  PelkSounds sounds(folder.app.c_str(), &folder.prefs);
  ASSERT_EQ(2, sounds.MusicCount());
  ASSERT_TRUE(sounds.PlayIndexedMusic(0, true));
  int32 full = 0, now = 0;
  // full is the length the library states, in sixtieths of a second; it is compared with the
  // peer's length further down.
  MADGetMusicStatus(sounds.Driver()->Driver(), &full, &now);
  long frames;
  double rms;
  PlayToTheEnd(&sounds, &frames, &rms);

  const std::string wav = folder.dir.file("peer.wav");
  ASSERT_EQ(0, run("xmp -q -o " + shellQuote(wav) + " " + shellQuote(folder.musics() + "A") +
                   " >/dev/null 2>&1"));
  long peerFrames = atol(runOutput("soxi -s " + shellQuote(wav)).c_str());
  // sox prints its statistics on stderr, so 2>&1 is needed to catch them. The search text must
  // match sox's spacing exactly.
  std::string stat = runOutput("sox " + shellQuote(wav) + " -n stat 2>&1");
  const char* at = strstr(stat.c_str(), "RMS     amplitude:");
  ASSERT_NE(nullptr, at) << stat;
  const double peerRms = atof(at + strlen("RMS     amplitude:"));
  // 2048 frames are about 46 ms. The two counts compare directly because both outputs run at 44100
  // frames a second.
  EXPECT_NEAR((double)peerFrames, (double)frames, 2048.0);  // whole render stretches
  EXPECT_NEAR(peerRms, rms, 0.1 * peerRms);
  // Converts frames to sixtieths: 44100 frames are 60.
  EXPECT_NEAR(peerFrames / 44100.0 * 60.0, (double)full, 2.0);

  // Ended in the menus with cycling on: the next music plays; in a game
  // with only the menu bit set, the ended music stays.
  sounds.AdvanceMusic();
  EXPECT_EQ(1, sounds.CurrentMusic());
  // The second music has to reach its end as well, because AdvanceMusic acts on an ended one.
  PlayToTheEnd(&sounds, &frames, &rms);
  sounds.SetGameInProgress(true);
  sounds.AdvanceMusic();
  EXPECT_EQ(1, sounds.CurrentMusic());
  // Still at its end shows that the music was not started again, which the index alone would not
  // tell.
  EXPECT_TRUE(sounds.Driver()->MusicEnd());
}

TEST(PelkSounds, TheGameMusicGoesToAWavFileForAPersonToHear) {
  REQUIRE_TOOL("sox", "sox");
  FatalRecorder fatal;
  AppFolder folder;
  // The file goes beside the program and not into the temporary folder, so it is still there after
  // the test.
  const std::string wav = testsupport::besideProgram("maze_music.wav");
  {
    // Declared first, so it is destroyed last: the manager is gone before the sink changes back.
    ScopedPullSink restore;
    ASSERT_EQ(B_OK, media_kit::SetAudioSink(media_kit::SinkKind::kWav, wav.c_str()));
    PelkSounds sounds(folder.app.c_str(), &folder.prefs);
    ASSERT_TRUE(sounds.IsValid()) << fatal.Last();
    ASSERT_TRUE(sounds.PlayIndexedMusic(sounds.MusicFileIndex("'dlaczego?'"), true));
    // An effect on channel 2 is heard together with the music.
    sounds.PlayChannelSound(0, 2);
    // The WAV sink plays in real time: wait for two seconds of music.
    int32 full = 0, now = 0;
    // The status counts sixtieths of a second, so 120 is two seconds.
    while (now < 120) {
      std::this_thread::yield();
      MADGetMusicStatus(sounds.Driver()->Driver(), &full, &now);
    }
  }  // back to the pull sink: the file is complete
  // Two seconds are 88200 frames; up to 4096 of them, about 93 ms, may be lacking.
  EXPECT_GE(atol(runOutput("soxi -s " + shellQuote(wav)).c_str()), 2 * 44100 - 4096);
  std::string stat = runOutput("sox " + shellQuote(wav) + " -n stat 2>&1");
  const char* at = strstr(stat.c_str(), "RMS     amplitude:");
  ASSERT_NE(nullptr, at) << stat;
  // A low bar that tells sound from silence and says nothing about quality.
  EXPECT_GT(atof(at + strlen("RMS     amplitude:")), 0.02);
}

}  // namespace
