// Gradients: the default gradient, the colour table, gradient files judged
// by Python's struct module, the settings file and hostile files.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include <Entry.h>
#include <File.h>
#include <Message.h>
#include <PathMap.h>

#include "FakeHost.h"
#include "Gradient.h"
#include "deadline.h"
#include "peer.h"
#include "tempdir.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks how a Gradient turns its points into a table of colours, looks colours up in it, and
// loads from and saves to files. Calc spreads the points over the entries up to 1024 and GetColor
// reads what Calc left there, so a test that edits points by hand must call Calc before it looks.
// Points of kind 2 carry their own colour, while kinds 0 and 1 take the foreground and background
// from the FakeCommon. Files are found by name in one folder shared by the whole process, which
// the fixture sets and clears around each test.
rgb_color C(uint8 r, uint8 g, uint8 b, uint8 a = 255) { return rgb_color{r, g, b, a}; }

// Python writes a three-point gradient: 52 bytes.
const char kWriteThreePoints[] =
    "import struct,sys\n"
    "d=struct.pack('<i',2)\n"
    "d+=struct.pack('<ffi4B',0.0,0.0,2,10,20,30,255)\n"
    "d+=struct.pack('<ffi4B',0.5,0.25,2,200,100,0,255)\n"
    "d+=struct.pack('<ffi4B',1.0,0.5,1,0,0,0,0)\n"
    "open(sys.argv[1],'wb').write(d)\n";

// Points the gradient folder at a temporary one for the test's life.
class GradientFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { SetGradientFolder(dir.path().c_str()); }
  // The folder outlives the fixture object, so it is cleared here to keep one test's directory
  // from leaking into the next.
  void TearDown() override { SetGradientFolder(""); }
  std::string python(const std::string& script) {
    return testsupport::runOutput(testsupport::python3() + " -c " +
                                  testsupport::shellQuote(script));
  }
  // Python's three-point gradient at `path`; Python runs once for the
  // whole suite, each test gets a copy of what it wrote.
  static bool WriteThreePoints(const std::string& path) {
    // Kept across tests because it is static. A failed run leaves it empty, so the next caller
    // tries Python again.
    static std::string written;
    if (written.empty()) {
      testsupport::TempDir once;
      if (testsupport::run(testsupport::python3() + " -c " +
                           testsupport::shellQuote(kWriteThreePoints) + " " +
                           once.file("Sunset")) != 0)
        return false;
      written = testsupport::readFile(once.file("Sunset"));
    }
    // An empty string here means the read back failed, and it must not pass as a written gradient.
    return !written.empty() && testsupport::writeFile(path, written);
  }
  testsupport::TempDir dir;
  FakeCommon common;
};

TEST_F(GradientFolderTest, GetColorReadsTheEntryOfItsClampedPlace) {
  Gradient g(&common);
  // Low byte in red and high byte in green make every entry different, so a lookup that is off by
  // one cannot match by chance.
  for (int32 k = 0; k < GRADIENT_TABLE_SIZE; k++) g.table[k] = C(uint8(k), uint8(k >> 8), 0);
  // The place is scaled by 1023 and truncated: 0.25 gives 255.75 and reads entry 255, 0.999 gives
  // 1021.98 and reads 1021. Places outside 0 to 1 go to the nearer end, and NaN, which fails every
  // ordered comparison, must land on 0.
  struct Case {
    float where;
    int32 entry;
  } cases[] = {
      {-1, 0},        {0, 0},    {0.25f, 255}, {0.5f, 511},
      {0.999f, 1021}, {1, 1023}, {2, 1023},    {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(g.GetColor(c.where), g.table[c.entry]) << c.where;
}

TEST_F(GradientFolderTest, PointsBeyondTheLastAndHalvesOfNoWidth) {
  // A last point beyond the twenty kept: the nineteen segments that exist
  // are computed, the last one too.
  Gradient many(&common);
  for (int32 i = 0; i < GRADIENT_MAX_POINTS; i++) {
    many.position[i] = float(i) / (GRADIENT_MAX_POINTS - 1);
    many.mid[i] = 0.5f;
    many.kind[i] = 2;
    // Only the final point differs, so blue near the end proves that the last segment was computed
    // and not dropped.
    many.color[i] = i == GRADIENT_MAX_POINTS - 1 ? C(0, 0, 250) : C(100, 100, 100);
  }
  // Set by hand to an index outside the arrays, which Calc has to limit itself.
  many.last = 25;
  many.Calc();
  const rgb_color end = many.GetColor(1);  // nearly point 19's colour
  EXPECT_LT(end.red, 10);
  EXPECT_GT(end.blue, 240);
  // A second half of no width (mid 1) ends its segment on the midway colour.
  Gradient half(&common);
  half.position[1] = 0.5f;
  // The mid belongs to the point that ends the segment and is a fraction of that segment's width.
  // With mid 1 the midway colour falls on entry 512, so entry 256 is halfway to (100, 50, 25),
  // truncated to (50, 25, 12).
  half.mid[1] = 1;
  half.kind[0] = half.kind[1] = 2;
  half.color[0] = C(0, 0, 0);
  half.color[1] = C(200, 100, 50);
  half.Calc();
  EXPECT_EQ(half.table[512], C(100, 50, 25));
  EXPECT_EQ(half.table[256], C(50, 25, 12));
}

TEST_F(GradientFolderTest, DefaultRunsFromForegroundToBackground) {
  common.fg = C(0, 100, 200, 255);
  common.bg = C(255, 0, 50, 0);
  Gradient g(&common);
  EXPECT_STREQ(g.name, "New Gradient");
  EXPECT_EQ(g.last, 1);
  EXPECT_EQ(g.GetColor(0), common.fg);
  // 1 reads entry 1023, one step short of the background colour in 1024.
  EXPECT_EQ(g.table[1024], common.bg);
  // At entry 1023 red is about 254.75 and alpha about 0.25, and both are truncated.
  EXPECT_EQ(g.GetColor(1), C(254, 0, 50, 0));
  EXPECT_EQ(g.table[512], C(127, 50, 125, 127));  // (a + b) >> 1 halfway
  EXPECT_EQ(g.GetColor(-1), g.GetColor(0));
  EXPECT_EQ(g.GetColor(2), g.GetColor(1));
  // The colours are fetched when Calc runs.
  common.fg = C(9, 9, 9);
  // Changing the foreground alone leaves the finished table as it was.
  EXPECT_EQ(g.GetColor(0), C(0, 100, 200, 255));
  g.Calc();
  EXPECT_EQ(g.GetColor(0), C(9, 9, 9));
  Gradient copy(g, &common);
  EXPECT_EQ(copy.GetColor(0.3f), g.GetColor(0.3f));
}

TEST_F(GradientFolderTest, EntriesBeforeTheFirstPointAreUntouched) {
  Gradient g(&common);
  for (rgb_color& entry : g.table) entry = C(1, 2, 3, 4);
  // A first point at 0.25 starts the table's computed part at entry 256, so the marker colour must
  // survive up to entry 255.
  g.position[0] = 0.25f;
  g.kind[0] = g.kind[1] = 2;
  g.color[0] = C(0, 0, 0);
  g.color[1] = C(255, 255, 255);
  g.Calc();
  EXPECT_EQ(g.table[255], C(1, 2, 3, 4));
  EXPECT_EQ(g.table[256], C(0, 0, 0));
  EXPECT_EQ(g.table[1024], C(255, 255, 255));
}

// Either extreme leaves one half of the segment with no width, where a plain slope would divide by
// zero. With mid 0 the table starts at the midway 100 and climbs to 200, passing 150 at entry 512;
// with mid 1 it climbs from 0 and stops at 100, passing 50.
TEST_F(GradientFolderTest, MidsOfZeroAndOneStayFinite) {
  for (float mid : {0.0f, 1.0f}) {
    Gradient g(&common);
    g.kind[0] = g.kind[1] = 2;
    g.color[0] = C(0, 0, 0);
    g.color[1] = C(200, 200, 200);
    g.mid[1] = mid;
    g.Calc();
    EXPECT_EQ(g.table[0], mid == 0 ? C(100, 100, 100) : C(0, 0, 0)) << mid;
    EXPECT_EQ(g.table[1024], mid == 0 ? C(200, 200, 200) : C(100, 100, 100)) << mid;
    EXPECT_EQ(g.table[512], mid == 0 ? C(150, 150, 150) : C(50, 50, 50)) << mid;
  }
}

TEST_F(GradientFolderTest, FileWrittenByPythonLoadsAndSavesBack) {
  REQUIRE_TOOL("python3", "python3");
  std::string path = dir.path() + "/Sunset";
  ASSERT_TRUE(WriteThreePoints(path));
  std::string original = testsupport::readFile(path);
  // Four bytes for the index of the last point, then 16 for each of three points: position, mid,
  // kind and four colour bytes.
  ASSERT_EQ(original.size(), 52u);
  char name[] = "Sunset";
  Gradient g(name, &common);
  ASSERT_EQ(g.InitCheck(), B_OK);
  EXPECT_EQ(g.last, 2);
  EXPECT_EQ(g.color[1], C(200, 100, 0));
  EXPECT_EQ(g.GetColor(0), C(10, 20, 30));
  EXPECT_EQ(g.table[1024], common.bg);  // kind 1: the background colour
  // Segment 0 (0 ... 512) reaches its midway colour a quarter of the way,
  // each entry on the way truncated, every channel on its own slope.
  EXPECT_EQ(g.table[128], C(105, 60, 15));
  EXPECT_EQ(g.table[64], C(57, 40, 22));  // (10, 20, 30) + 64 / 128 of the way to the middle
  EXPECT_EQ(g.table[65], C(58, 40, 22));
  EXPECT_EQ(g.table[300], C(147, 77, 8));  // 172 / 384 of the way on to (200, 100, 0)
  char copy[] = "Sunset copy";
  g.Save(copy);
  EXPECT_EQ(testsupport::readFile(dir.path() + "/Sunset copy"), original);
  // Bytes 20 to 35 are the second point, after the 4-byte header and the first point's 16 bytes.
  std::string decoded = python(
      "import struct\n"
      "d=open('" +
      dir.path() +
      "/Sunset copy','rb').read()\n"
      "print(struct.unpack('<i',d[:4])[0], struct.unpack('<ffi4B',d[20:36]))\n");
  EXPECT_EQ(decoded, "2 (0.5, 0.25, 2, 200, 100, 0, 255)\n");
}

TEST_F(GradientFolderTest, SavingAShorterGradientReplacesTheFileWhole) {
  REQUIRE_TOOL("python3", "python3");
  std::string path = dir.path() + "/Sunset";
  ASSERT_TRUE(WriteThreePoints(path));
  Gradient g(&common);
  char name[] = "Sunset";
  g.Save(name);
  ASSERT_EQ(g.InitCheck(), B_OK);
  // Two points need 4 + 2 * 16 = 36 bytes. Had the old file been overwritten without being cut, 16
  // of its 52 bytes would remain, and unpack would also reject the wrong length.
  EXPECT_EQ(python("import struct\n"
                   "d=open('" +
                   path +
                   "','rb').read()\n"
                   "print(len(d), struct.unpack('<iffi4Bffi4B',d))\n"),
            "36 (1, 0.0, 0.0, 0, 255, 0, 0, 255, 1.0, 0.5, 1, 255, 255, 255, 255)\n");
  Gradient back(name, &common);
  EXPECT_EQ(back.InitCheck(), B_OK);
  EXPECT_EQ(back.last, 1);
}

TEST_F(GradientFolderTest, ASaveThatFailsOnAFullDiskKeepsTheOldFile) {
  REQUIRE_TOOL("python3", "python3");
  std::string path = dir.path() + "/Sunset";
  ASSERT_TRUE(WriteThreePoints(path));
  const std::string old = testsupport::readFile(path);
  // The file-size limit stands for a full disk: the new gradient's 84 bytes
  // do not fit in 40.
  const int result = testsupport::runInChildWithin(30, [&] {
    struct rlimit limit = {40, 40};
    // A separate exit code tells a limit that could not be set from a save that went wrong.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    Gradient g(&common);
    // Five points make 4 + 5 * 16 = 84 bytes, so the write must fail partway.
    g.last = 4;
    for (int i = 0; i <= 4; i++) g.position[i] = i / 4.0f;
    char name[] = "Sunset";
    g.Save(name);
    return g.InitCheck() == errno_to_status(EFBIG) ? 0 : 1;
  });
  EXPECT_EQ(result, 0) << "the save reports the failure and the process lives on";
  EXPECT_EQ(testsupport::readFile(path), old);
  // The -A option lists dot files too, so a hidden temporary would show.
  EXPECT_EQ(testsupport::runOutput("ls -A " + testsupport::shellQuote(dir.path())), "Sunset\n")
      << "no temporary is left";
}

TEST_F(GradientFolderTest, HostileFilesAndNamesAreRefused) {
  // Builds one 16-byte point; the 2 is the low byte of a little-endian kind, and the 200 is the
  // first colour byte.
  auto point = [](float position, float mid) {
    std::string p(16, '\0');
    memcpy(&p[0], &position, 4);
    memcpy(&p[4], &mid, 4);
    p[8] = 2;
    p[12] = char(200);
    return p;
  };
  auto header = [](int32 last) { return std::string(reinterpret_cast<char*>(&last), 4); };
  // The case with last 20 supplies all 21 points it announces, so it must be refused for the count
  // and not for its length. The truncated one announces three points and holds two.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short header", "\x02\x00"},
      {"last 0", header(0) + point(0, 0) + point(1, 0.5f)},
      {"last 20", header(20) + std::string(16 * 21, '\0')},
      {"last negative", header(-3) + point(0, 0) + point(1, 0.5f)},
      {"truncated points", header(2) + point(0, 0) + point(1, 0.5f)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testsupport::writeFile(dir.path() + "/bad", c.bytes));
    char name[] = "bad";
    Gradient g(name, &common);
    EXPECT_NE(g.InitCheck(), B_OK) << c.what;
    // A refused file must leave a usable default gradient, not a half-loaded one.
    EXPECT_STREQ(g.name, "New Gradient") << c.what;
    EXPECT_EQ(g.last, 1) << c.what;
  }
  // Out-of-range positions and mids are clamped; the table stays in bounds.
  float nan = std::numeric_limits<float>::quiet_NaN();
  ASSERT_TRUE(testsupport::writeFile(
      dir.path() + "/wild", header(2) + point(-5, nan) + point(nan, 7) + point(1e30f, -2)));
  char wild[] = "wild";
  Gradient g(wild, &common);
  ASSERT_EQ(g.InitCheck(), B_OK);
  // Positions -5, NaN and 1e30 become 0, 0 and 1. Mids NaN, 7 and -2 become 0.5, 1 and 0, so a NaN
  // mid falls back to the centre.
  EXPECT_EQ(g.position[0], 0);
  EXPECT_EQ(g.position[1], 0);
  EXPECT_EQ(g.position[2], 1);
  EXPECT_EQ(g.mid[0], 0.5f);
  EXPECT_EQ(g.mid[1], 1);
  EXPECT_EQ(g.mid[2], 0);

  for (const char* bad : {"../escape", "a/b", "..", ""}) {
    std::string copy = bad;
    Gradient named(copy.data(), &common);
    EXPECT_NE(named.InitCheck(), B_OK) << bad;
    // Saving under a refused name must not turn the earlier error into B_OK.
    named.Save(copy.data());
    EXPECT_NE(named.InitCheck(), B_OK) << bad;
  }
}

TEST_F(GradientFolderTest, CurrentGradientComesFromTheSettingsFile) {
  testsupport::TempDir sandbox;
  // While this object lives, map_path places the system paths used below inside the temporary
  // directory, so the user's real settings are not touched.
  platform::ScopedStorageSandbox scoped(sandbox.path());
  std::string gradients = platform::map_path("/boot/home/Gradients");
  ASSERT_EQ(testsupport::run("mkdir -p " + testsupport::shellQuote(gradients)), 0);
  SetGradientFolder(gradients.c_str());
  Gradient g(&common);
  g.SetCurrent();  // no settings file: nothing changes
  EXPECT_STREQ(g.name, "New Gradient");

  std::string gradientPath = gradients + "/Ocean";
  Gradient ocean(&common);
  char name[] = "Ocean";
  // Kind 2 makes the saved colour count; with kind 0 the first entry would be the foreground
  // again.
  ocean.kind[0] = 2;
  ocean.color[0] = C(0, 50, 250);
  ocean.Save(name);
  ASSERT_EQ(ocean.InitCheck(), B_OK);

  // The settings hold a reference to the gradient file, so the file has to be saved before the
  // reference is taken and flattened.
  BEntry entry(gradientPath.c_str());
  entry_ref ref;
  ASSERT_EQ(entry.GetRef(&ref), B_OK);
  BMessage settings;
  settings.AddRef("gradient", &ref);
  std::string folder = platform::map_path("/boot/home/config/settings/Korvane");
  ASSERT_EQ(testsupport::run("mkdir -p " + testsupport::shellQuote(folder)), 0);
  std::vector<char> flat(size_t(settings.FlattenedSize()));
  ASSERT_EQ(settings.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
  ASSERT_TRUE(testsupport::writeFile(folder + "/gradient", std::string(flat.begin(), flat.end())));
  g.SetCurrent();
  EXPECT_STREQ(g.name, "Ocean");
  EXPECT_EQ(g.GetColor(0), C(0, 50, 250));

  // Bytes that do not unflatten into a message must leave the gradient as it was.
  ASSERT_TRUE(testsupport::writeFile(folder + "/gradient", "garbage"));
  Gradient untouched(&common);
  untouched.SetCurrent();
  EXPECT_STREQ(untouched.name, "New Gradient");

  // A FIFO in place of the settings file, or of the gradient it names, is
  // refused at once.
  ASSERT_TRUE(testsupport::writeFile(folder + "/gradient", std::string(flat.begin(), flat.end())));
  ASSERT_EQ(unlink(gradientPath.c_str()), 0);
  ASSERT_EQ(mkfifo(gradientPath.c_str(), 0600), 0);
  // Round 0 has valid settings naming a FIFO; the end of the body then swaps the settings file
  // itself for a FIFO, which round 1 reads.
  for (int round = 0; round < 2; round++) {
    // Opening a FIFO for reading normally blocks until a writer comes, so the attempt runs in a
    // child with a time limit and a hang fails the test without stalling the suite.
    const int result = testsupport::runInChildWithin(testsupport::kHangSeconds, [&] {
      Gradient waiting(&common);
      waiting.SetCurrent();
      return strcmp(waiting.name, "New Gradient") == 0 ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << (round == 0 ? "the gradient" : "the settings") << " as a FIFO";
    ASSERT_EQ(unlink((folder + "/gradient").c_str()), 0);
    ASSERT_EQ(mkfifo((folder + "/gradient").c_str(), 0600), 0);
  }
}

}  // namespace
