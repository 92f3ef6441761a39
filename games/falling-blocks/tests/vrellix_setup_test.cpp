// "setup.dat": the defaults of a fresh start (read back by Python's struct),
// short, foreign and out-of-range files, the settings folder and the old
// file beside the program, hostile entries at either name, and the
// high-score insertion rule.
#include <gtest/gtest.h>

#include "VrlxFiles.h"

#include <PathMap.h>
#include <deadline.h>
#include <hostile.h>
#include <peer.h>
#include <tempdir.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using testsupport::readFile;
using testsupport::runOutput;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Each test runs in a fresh folder with the defaults in the globals.
class SetupFolder : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the sandbox over home stands before
  // setup_path() is asked where the settings file lies.
  SetupFolder() : sandbox(home.path()), setup(setup_path()) {}
  void SetUp() override {
    // With a null buffer getcwd allocates the path, which TearDown frees. The move into dir
    // matters because kSetupName and kArchiveName are used as relative names below.
    old = getcwd(nullptr, 0);
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    set_default_config();
  }
  // This also runs when SetUp failed, so old may still be null: there is then no folder to go back
  // to, and free accepts null.
  void TearDown() override {
    if (old != nullptr) {
      EXPECT_EQ(0, chdir(old));
    }
    free(old);
  }
  // A file as save_config_file writes it for the given changes.
  template <typename Change>
  std::string fileWith(Change change) {
    // Defaults come first so that the file differs only by the change, and again after saving so
    // that a later load has to bring the changed values back itself. The file also stays on disk
    // at setup.
    set_default_config();
    change();
    EXPECT_TRUE(save_config_file());
    set_default_config();
    return readFile(setup);
  }

  TempDir home;
  platform::ScopedStorageSandbox sandbox;
  TempDir dir;  // the program's folder, current
  std::string setup;
  char* old = nullptr;
};

TEST_F(SetupFolder, AFreshStartWritesTheDefaults) {
  REQUIRE_TOOL("python3", "python3");
  sound_device = 0;  // not the default: the load must replace it
  EXPECT_EQ(1, load_config_file()) << "defaults made: the setup menu opens first";
  EXPECT_EQ(kSetupFileSize, (int)readFile(setup).size());
  // The "<" format is little-endian without padding: 5 + 4*4 + 5 + 3*4 = 38 bytes of header, then
  // five entries of 20 + 4 + 4 = 28 bytes from offset 38, which makes the 178 bytes expected
  // below.
  const std::string script =
      "import struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "h=struct.unpack_from('<5s4i5B3i',d)\n"
      "print(len(d),h[0],*h[1:])\n"
      "for k in range(5):\n"
      "  n,s,l=struct.unpack_from('<20sii',d,38+28*k)\n"
      "  print(n.rstrip(b'\\0').decode(),s,l)\n";
  std::string out =
      runOutput(testsupport::python3() + " -c " + shellQuote(script) + " " + shellQuote(setup));
  EXPECT_EQ(
      "178 b'VrLx\\x00' 2 44100 1 1 208 203 205 30 200 100 90 0\n"
      "Morvy 100000 100\nTilba 15000 50\nFenno 10000 30\nOska 6000 20\nDreb 3000 15\n",
      out);
  EXPECT_EQ(0, load_config_file()) << "the second start reads the file";
  EXPECT_EQ(2, sound_device);
}

// Out-of-range values do not make the file foreign: each load must return 0 and correct the one
// field. Starting music is taken modulo 6, so 7 gives 1, and -1 read as 4294967295 gives 3, where
// a signed remainder would stay -1.
TEST_F(SetupFolder, ReadValuesAreMadeSafe) {
  struct Case {
    const char* what;
    std::function<void()> write;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"starting music 7 becomes 1", [] { starting_music = 7; },
       [] { EXPECT_EQ(1, starting_music); }},
      {"a negative starting music is taken unsigned", [] { starting_music = -1; },
       [] { EXPECT_EQ((int32)(0xFFFFFFFFu % 6), starting_music); }},
      {"volumes are clamped",
       [] {
         music_volume = 250;
         sound_fx_volume = -3;
       },
       [] {
         EXPECT_EQ(100, music_volume);
         EXPECT_EQ(0, sound_fx_volume);
       }},
      {"a mix rate moves to the menu's next rate", [] { mix_rate = 20000; },
       [] { EXPECT_EQ(22050, mix_rate); }},
      {"a mix rate above the list becomes 44,100", [] { mix_rate = 48000; },
       [] { EXPECT_EQ(44100, mix_rate); }},
      {"names are terminated", [] { memset(high_scores[2].name, 'x', kHighScoreNameBytes); },
       [] { EXPECT_EQ(std::string(19, 'x'), high_scores[2].name); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(writeFile(setup, fileWith(c.write))) << c.what;
    ASSERT_EQ(0, load_config_file()) << c.what;
    SCOPED_TRACE(c.what);
    c.check();
  }
}

TEST_F(SetupFolder, ForeignFilesGiveDefaultsAndShortOnesKeepTheRest) {
  struct Case {
    const char* what;
    std::string file;
    int result;
    int32 device;
  };
  // Three sets of values tell the sources apart: the file holds device 1 and volume 33, the
  // defaults are 2 and 100, and the globals are set to 0 and 77 before each load.
  const std::string full = fileWith([] {
    sound_device = 1;
    music_volume = 33;
  });
  // The five magic bytes alone make a file valid, even with no field behind them. The device fills
  // bytes 5 to 8, so 9 bytes deliver it; the music volume fills bytes 26 to 29, so a cut at 28
  // must leave 77 whole, not half overwritten.
  const Case cases[] = {
      {"another magic", "VrLy" + full.substr(4), 1, 2},
      {"the magic's fifth byte not zero", "VrLx\1" + full.substr(5), 1, 2},
      {"a four-byte file", "VrLx", 1, 2},
      {"an empty file", "", 1, 2},
      {"the magic alone", full.substr(0, 5), 0, 0},
      {"the device only", full.substr(0, 9), 0, 1},
      {"cut inside the music volume", full.substr(0, 28), 0, 1},
  };
  for (const Case& c : cases) {
    set_default_config();
    sound_device = 0;
    music_volume = 77;
    ASSERT_TRUE(writeFile(setup, c.file));
    EXPECT_EQ(c.result, load_config_file()) << c.what;
    EXPECT_EQ(c.device, sound_device) << c.what;
    if (c.result == 1) {
      EXPECT_EQ(kSetupFileSize, (int)readFile(setup).size()) << c.what << ": rewritten";
    } else {
      EXPECT_EQ(77, music_volume) << c.what << ": a field past the end keeps its value";
    }
  }
}

TEST_F(SetupFolder, AWriteThatDoesNotFitKeepsTheOldFile) {
  ASSERT_TRUE(save_config_file());
  const std::string old = readFile(setup);
  // The file-size limit stands for a full disk: 100 bytes hold no setup.
  const int result = testsupport::runInChildWithin(30, [] {
    struct rlimit limit = {100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    // The new contents must differ from the old file, or an overwrite could go unnoticed.
    music_volume = 7;
    return save_config_file() ? 1 : 0;
  });
  EXPECT_EQ(0, result) << "the failure is reported and the game lives on";
  EXPECT_EQ(old, readFile(setup));
  // The -A option lists dot files too, so a hidden temporary would show up here.
  EXPECT_EQ("setup.dat\n",
            runOutput("ls -A " + shellQuote(setup_path().substr(0, setup.rfind('/')))))
      << "no temporary is left";
}

// Whatever lies at the settings file's name or at the old one's, the start
// goes on with the defaults without waiting, and leaves it as it was.
TEST_F(SetupFolder, HostileEntriesAtEitherNameGiveDefaultsAndAreLeftAlone) {
  const std::string beside = dir.file(kSetupName);
  for (const std::string& path : {setup, beside}) {
    for (const testsupport::HostileKind& hostile : testsupport::kHostileKinds) {
      SCOPED_TRACE(path + " as " + hostile.name);
      std::string why;
      const testsupport::Planted planted = testsupport::plantHostile(path, hostile, &why);
      ASSERT_NE(planted, testsupport::Planted::kFailed) << why;
      if (planted == testsupport::Planted::kSkipped) continue;
      const std::string before = testsupport::describeEntry(path);
      // The child bounds a load that blocks, for example on opening a FIFO. Device 0 beforehand
      // means that the 2 can only come from the defaults.
      const int result = testsupport::runInChildWithin(testsupport::kHangSeconds, [] {
        sound_device = 0;
        return load_config_file() == 1 && sound_device == 2 ? 0 : 1;
      });
      EXPECT_EQ(0, result) << "1: no defaults; -1: hung";
      EXPECT_EQ(before, testsupport::describeEntry(path));
      // Both names are cleared, since a load that met the entry beside the program may have saved
      // a file at setup, and the next round would read that instead of its own entry.
      std::filesystem::remove_all(setup);
      std::filesystem::remove_all(beside);
    }
  }
  // A FIFO held open by a writer that never writes, at the archive's name.
  ASSERT_EQ(0, mkfifo(kArchiveName, 0600));
  // On Linux, opening a FIFO for reading and writing returns without waiting for a peer. While
  // this descriptor is open, a blocking read would wait for data instead of seeing the end of the
  // file.
  const int archiveWriter = open(kArchiveName, O_RDWR | O_CLOEXEC);
  ASSERT_GE(archiveWriter, 0);
  EXPECT_EQ(0, testsupport::runInChildWithin(testsupport::kHangSeconds,
                                             [] { return vrlx_init(kArchiveName) == -1 ? 0 : 1; }));
  close(archiveWriter);
}

// A file beside the program, where earlier versions kept it, is read once
// and saved in the settings folder; it stays for whoever else reads it.
TEST_F(SetupFolder, AnOldFileBesideTheProgramMovesToTheSettingsFolder) {
  const std::string full = fileWith([] { music_volume = 33; });
  // fileWith left its file at setup, and that one would be read before the old one.
  std::filesystem::remove(setup);
  ASSERT_TRUE(writeFile(kSetupName, full));
  EXPECT_EQ(0, load_config_file());
  EXPECT_EQ(33, music_volume);
  EXPECT_EQ(full, readFile(setup));
  // The two files now disagree, 44 against 33, so the value after the load names the one that was
  // read.
  music_volume = 44;
  ASSERT_TRUE(save_config_file());
  EXPECT_EQ(0, load_config_file()) << "the settings folder's file wins";
  EXPECT_EQ(44, music_volume);
  EXPECT_EQ(full, readFile(kSetupName)) << "the old file is left";
}

TEST_F(SetupFolder, NewScoresTakeTheirPlace) {
  struct Case {
    const char* what;
    int32 score;
    int place;
    std::vector<int32> scores;
  };
  // Scores run from high to low and an equal one goes below those already there: 10000 passes
  // 100000, 15000 and 10000, lands at index 3, pushes 6000 to index 4 and drops 3000. A score that
  // does not beat the last entry gives -1.
  const Case cases[] = {
      {"a new best moves every entry down", 200000, 0, {200000, 100000, 15000, 10000, 6000}},
      {"equal to the third goes fourth", 10000, 3, {100000, 15000, 10000, 10000, 6000}},
      {"between the fourth and fifth", 4000, 4, {100000, 15000, 10000, 6000, 4000}},
      {"equal to the fifth is not entered", 3000, -1, {100000, 15000, 10000, 6000, 3000}},
      {"lower than all is not entered", 10, -1, {100000, 15000, 10000, 6000, 3000}},
  };
  for (const Case& c : cases) {
    set_default_config();
    EXPECT_EQ(c.place, insert_high_score(c.score, 12)) << c.what;
    std::vector<int32> scores;
    for (const high_score& entry : high_scores) scores.push_back(entry.score);
    EXPECT_EQ(c.scores, scores) << c.what;
    if (c.place >= 0) {
      // The entry that stood here moved down, and its name must not stay behind on the new score.
      EXPECT_STREQ("", high_scores[c.place].name) << c.what;
      EXPECT_EQ(12, high_scores[c.place].lines) << c.what;
    }
  }
  set_default_config();
  insert_high_score(200000, 1);
  EXPECT_STREQ("Oska", high_scores[4].name) << "the last entry is dropped";
}

}  // namespace
