// The preferences record "Mazlo Data" judged by Python's struct, and the
// screen layout.
#include "FatalRecorder.h"
#include "GamePrefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <deadline.h>
#include <peer.h>
#include <tempdir.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Checks the preferences record from both sides: Python's struct module reads what WritePrefs
// wrote and writes what ReadPrefs must decode, so a matching mistake in the C++ encoder and
// decoder cannot cancel out. Other tests cover short, missing and non-regular files, failed
// writes, and the layout and advice derived from the screen. Tests that put a file on disk keep it
// in a TempFolder, whose destructor deletes the folder and its contents even when an ASSERT
// returns early. Cases that might hang or need a lowered process limit run in a child.
class TempFolder {
 public:
  // mkdtemp replaces the X's in the buffer it is given, so the pattern has to be a writable
  // string; the finished name is then copied into fPath.
  TempFolder() {
    std::string pattern = testsupport::tempFolder() + "/maze-prefs-XXXXXX";
    fPath = mkdtemp(pattern.data());
  }
  ~TempFolder() { testsupport::run("rm -rf " + testsupport::shellQuote(fPath)); }
  std::string File(const char* name) const { return fPath + "/" + name; }
  std::string fPath;
};

// A failed script is reported with its text but does not stop the test, so the caller still
// compares whatever was printed. Starting status at -1 keeps an unset status from passing as
// success.
std::string python(const std::string& script) {
  int status = -1;
  std::string out = testsupport::runOutput(
      testsupport::python3() + " -c " + testsupport::shellQuote(script), &status);
  EXPECT_EQ(status, 0) << script;
  return out;
}

TEST(MazePrefs, DefaultsWrittenReadBackByStructAsTheTableSays) {
  REQUIRE_TOOL("python3", "python3");
  TempFolder folder;
  std::string path = folder.File("Mazlo Data");
  GamePrefs prefs;
  DefaultPrefs(&prefs);
  prefs.scores[3].score = 123456;
  snprintf(prefs.scores[3].name, sizeof prefs.scores[3].name, "Ada");
  ASSERT_TRUE(WritePrefs(path.c_str(), prefs));

  // The "<" turns off struct's own padding, so gaps are spelled out. The header takes 10 + 2 + 20
  // + 4 + 8 + 4 + 4 + 4 = 56 bytes, four names of 256 end at 1080, and ten scores of 44 end at
  // 1520.
  std::string out = python(
      "import struct\n"
      "d=open('" +
      path +
      "','rb').read()\n"
      "print(len(d))\n"
      "h=struct.unpack_from('<5h2x5ifqhh4Bhh',d,0)\n"
      "print(*h)\n"
      "names=[struct.unpack_from('256s',d,56+256*i)[0].split(b'\\0')[0].decode() for i in "
      "range(4)]\n"
      "print('|'.join(names))\n"
      "e=[struct.unpack_from('<32sihhi',d,1080+44*i) for i in range(10)]\n"
      "print(e[0][0].split(b'\\0')[0].decode(), e[0][1], e[9][1], "
      "e[3][0].split(b'\\0')[0].decode(), e[3][1], e[0][2], e[0][3])\n"
      "print(e[0][0].count(0), e[9][0].count(0))\n"
      "print(d[1588], sum(d[1520:1588]), sum(d[1589:]))\n");
  // The 21 zeros show that names are padded with NULs: "Tervolin" is 8 bytes and the ellipsis 3 in
  // UTF-8, leaving 32 - 11.
  EXPECT_EQ(out,
            "1632\n"
            "28 29 31 30 32 97 99 98 87 94 1.0 33333 2 1 1 1 0 0 1 0\n"
            "Pelk Levels|UralVolga|'dlaczego?'|4aces\n"
            "Tervolin\u2026 10000 1000 Ada 123456 1 1\n"
            "21 21\n"
            "0 0 0\n");
  // A new file is the player's to read and write, readable by others.
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask can only be read by setting it, so it is put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);
  // And the game reads back what it wrote.
  GamePrefs back;
  ASSERT_TRUE(ReadPrefs(path.c_str(), &back));
  EXPECT_EQ(back.framePeriod, kFrameRate);
  EXPECT_EQ(back.scores[3].score, 123456);
}

TEST(MazePrefs, AFileWrittenByStructIsReadFieldByField) {
  REQUIRE_TOOL("python3", "python3");
  TempFolder folder;
  std::string path = folder.File("Mazlo Data");
  // Strings without a NUL, a zero frame period and reserved bytes set.
  python(
      "import struct\n"
      "d=bytearray(1632)\n"
      "struct.pack_into('<5h2x5ifqhh4Bhh',d,0,65,66,67,68,69,1,2,3,4,5,1.0,0,1,2,0,1,0,0,3,7)\n"
      "d[56:56+256]=b'L'*256\n"
      "d[1080:1080+32]=b'N'*32\n"
      "struct.pack_into('<ihhi',d,1112,777,4,2,99)\n"
      "d[1520]=0x5a\n"
      "d[1588]=1\n"
      "open('" +
      path + "','wb').write(d)\n");
  GamePrefs prefs;
  ASSERT_TRUE(ReadPrefs(path.c_str(), &prefs));
  EXPECT_EQ(prefs.keyChar[kKeyLeft], 65);
  EXPECT_EQ(prefs.keyChar[kKeyPause], 69);
  // The key slots run left, right, down, up, pause, so up is the fourth code.
  EXPECT_EQ(prefs.keyCode[kKeyUp], 4);
  EXPECT_EQ(prefs.framePeriod, 1) << "a zero period would divide by zero later";
  EXPECT_EQ(prefs.musicMode, 1);
  EXPECT_EQ(prefs.playMode, 2);
  EXPECT_EQ(prefs.cycleMusic, 3);
  EXPECT_EQ(prefs.startLevel, 7);
  // All 256 bytes were filled, so the last one gives way to the terminator; the 32-byte score name
  // likewise keeps 31.
  EXPECT_EQ(strlen(prefs.startFile), 255u);
  EXPECT_EQ(strlen(prefs.scores[0].name), 31u);
  EXPECT_EQ(prefs.scores[0].score, 777);
  EXPECT_EQ(prefs.scores[0].levels, 4);
  EXPECT_EQ(prefs.scores[0].date, 99);
  EXPECT_EQ(prefs.flags, 1);

  // Reserved bytes go back out as they came in.
  uint8 again[kPrefsFileSize];
  EncodePrefs(prefs, again);
  EXPECT_EQ(again[1520], 0x5a);
}

TEST(MazePrefs, AShortOrMissingFileLeavesTheCallerOnDefaults) {
  TempFolder folder;
  std::string path = folder.File("Mazlo Data");
  // The temporary stream closes at the end of this statement, so all 1,631 bytes are on disk
  // before the read.
  std::ofstream(path) << std::string(kPrefsFileSize - 1, 'x');
  GamePrefs prefs;
  DefaultPrefs(&prefs);
  EXPECT_FALSE(ReadPrefs(path.c_str(), &prefs));
  EXPECT_FALSE(ReadPrefs(folder.File("none").c_str(), &prefs));
  EXPECT_EQ(prefs.keyChar[kKeyLeft], 28) << "the record is left untouched";
  EXPECT_STREQ(prefs.startFile, "Pelk Levels");
}

TEST(MazePrefs, AWriteThatDoesNotFitReportsAndKeepsTheOldFile) {
  TempFolder folder;
  std::string path = folder.File("Mazlo Data");
  GamePrefs prefs;
  DefaultPrefs(&prefs);
  ASSERT_TRUE(WritePrefs(path.c_str(), prefs));
  // The file-size limit stands for a full disk: 1,000 bytes hold no record.
  const int result = testsupport::runInChildWithin(30, [&] {
    FatalRecorder fatal;
    // The limit must stay out of the test process, where it would hamper later tests. Writing past
    // it raises SIGXFSZ, which ends a process by default, so a result of 0 also means the child
    // survived that.
    struct rlimit limit = {1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    // A changed level tells the two records apart: reading 0 back afterwards proves the old file
    // is still there.
    prefs.startLevel = 9;
    return !WritePrefs(path.c_str(), prefs) && fatal.Last() == "Could not write preferences." ? 0
                                                                                              : 1;
  });
  EXPECT_EQ(result, 0) << "the failure is reported and the game lives on";
  GamePrefs read;
  ASSERT_TRUE(ReadPrefs(path.c_str(), &read));
  EXPECT_EQ(read.startLevel, 0);
  // The -A option lists dot files too, so a hidden leftover would show.
  EXPECT_EQ(testsupport::runOutput("ls -A " + testsupport::shellQuote(folder.fPath)),
            "Mazlo Data\n")
      << "no temporary is left";
}

TEST(MazePrefs, AFifoOrFolderInPlaceOfTheFileIsRefusedWithoutWaiting) {
  TempFolder folder;
  std::string path = folder.File("Mazlo Data");
  for (bool fifo : {true, false}) {
    ASSERT_EQ(fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here;
    // the time limit turns such a wait into a failure.
    const int result = testsupport::runInChildWithin(testsupport::kHangSeconds, [&] {
      GamePrefs prefs;
      DefaultPrefs(&prefs);
      return ReadPrefs(path.c_str(), &prefs) ? 1 : 0;
    });
    EXPECT_EQ(result, 0) << (fifo ? "a FIFO" : "a folder");
    ASSERT_EQ(fifo ? unlink(path.c_str()) : rmdir(path.c_str()), 0);
  }
}

TEST(MazePrefs, AWriteIntoAMissingFolderReports) {
  FatalRecorder fatal;
  GamePrefs prefs;
  DefaultPrefs(&prefs);
  EXPECT_FALSE(WritePrefs("/nonexistent-folder/Mazlo Data", prefs));
  EXPECT_EQ(fatal.Last(), "Could not write preferences.");
}

TEST(MazeLayout, TheBigLayoutNeedsAScreenWiderThan800) {
  struct Case {
    int32 width;
    int16 side, steps;
    int32 imageWidth, imageHeight;
    BRect play;
    bool big;
  } cases[] = {
      {640, 28, 7, 640, 480, BRect(40, 30, 600, 450), false},
      {800, 28, 7, 640, 480, BRect(40, 30, 600, 450), false},
      {801, 36, 9, 800, 600, BRect(40, 30, 760, 570), true},
      {1920, 36, 9, 800, 600, BRect(40, 30, 760, 570), true},
  };
  // Both layouts hold the same 20 x 15 squares: 560 / 28 and 720 / 36 across, 420 / 28 and 540 /
  // 36 down. The speed divides the side evenly, 28 / 7 = 36 / 9 = 4, so four moves cross one
  // square.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    GameLayout layout = LayoutForScreen(c.width);
    EXPECT_EQ(layout.sprSide, c.side);
    EXPECT_EQ(layout.sprSteps, c.steps);
    EXPECT_EQ(layout.pixelSpeed, c.steps);
    EXPECT_EQ(layout.windowWidth, c.imageWidth);
    EXPECT_EQ(layout.windowHeight, c.imageHeight);
    EXPECT_EQ(layout.playBounds, c.play);
    EXPECT_EQ(layout.bigSprites, c.big);
  }
}

TEST(MazeLayout, TheScreenAdviceComesForSmallOrDeepScreensUntilDeclined) {
  GamePrefs prefs;
  DefaultPrefs(&prefs);
  // Exactly 800 x 600 in 8 bits is the smallest screen accepted; each case below breaks one
  // condition alone.
  EXPECT_FALSE(ScreenDeservesWarning(prefs, B_CMAP8, 800, 600));
  EXPECT_TRUE(ScreenDeservesWarning(prefs, B_RGB32, 1024, 768));
  EXPECT_TRUE(ScreenDeservesWarning(prefs, B_CMAP8, 799, 600));
  EXPECT_TRUE(ScreenDeservesWarning(prefs, B_CMAP8, 800, 599));
  // Declining wins even where both the size and the depth would call for advice.
  prefs.flags = 1;
  EXPECT_FALSE(ScreenDeservesWarning(prefs, B_RGB32, 640, 480));
}

}  // namespace
