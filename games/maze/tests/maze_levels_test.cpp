// Level files made by mklevels.py, hostile level files, and level choice.
#include "FatalRecorder.h"
#include "Levels.h"
#include "Sprites.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <peer.h>
#include <tempdir.h>

// Allocations that report failure by answering NULL fail on demand: the
// count of them to let through, -1 while none is to fail.
static int gNothrowArraysLeft = -1;

// Replaces the library's nothrow array form for the whole test program, so any linked code that
// writes new (std::nothrow) T[n] comes through here. Plain new and the throwing array form are
// untouched, which keeps strings and containers working while a failure is set up.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  // The count stays at 0 after a failure, so further nothrow array allocations fail too until it
  // is set back to -1.
  if (gNothrowArraysLeft == 0) return nullptr;
  if (gNothrowArraysLeft > 0) gNothrowArraysLeft--;
  try {
    // Forwarding to the throwing form avoids calling itself and takes memory that an ordinary
    // delete[] can release.
    return ::operator new[](size);
  } catch (const std::bad_alloc&) {
    // The function is noexcept, so a bad_alloc that got out of it would end the program.
    return nullptr;
  }
}

namespace {

// Lets `granted` such allocations through and fails the next one, for the
// fixture's life.
struct FailingNothrowArray {
  explicit FailingNothrowArray(int granted) { gNothrowArraysLeft = granted; }
  // Without this reset every later test in the program would go on failing its nothrow
  // allocations.
  ~FailingNothrowArray() { gNothrowArraysLeft = -1; }
};

// An application folder holding "Pelk Levels"; the level tables are freed
// when it goes.
class LevelFolder {
 public:
  // mkdtemp fills in the X's in place, so the pattern must be a writable string. The path ends in
  // a slash because names are simply appended to it.
  LevelFolder() {
    std::string pattern = testsupport::tempFolder() + "/maze-levels-XXXXXX";
    fPath = std::string(mkdtemp(pattern.data())) + "/";
    testsupport::run("mkdir " + testsupport::shellQuote(fPath + "Pelk Levels"));
    SetAppFolder(fPath.c_str());
  }
  // The level tables and the application folder are global, so both are put back before the files
  // go; otherwise the next test would start with this one's state.
  ~LevelFolder() {
    FreeLevels();
    SetAppFolder("");
    testsupport::run("rm -rf " + testsupport::shellQuote(fPath));
  }
  std::string Levels(const std::string& name) const { return fPath + "Pelk Levels/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // test calls LoadLevels.
    std::ofstream(Levels(name), std::ios::binary) << bytes;
  }
  // mklevels.py with the shipped mazes, repeated to give count levels.
  void Make(const std::string& name, int count, const char* kind = "Defa") const {
    std::string mazes;
    // Even levels use the hall and odd ones the cross: a count of 3 gives hall, cross, hall.
    for (int i = 0; i < count; i++) mazes += i % 2 ? " mazes/02-cross.txt" : " mazes/01-hall.txt";
    // The maze paths are relative, hence the cd into the tools folder. A failed ASSERT here
    // returns only from Make; the calling test goes on.
    ASSERT_EQ(testsupport::run(std::string("cd ") + MAZE_TOOLS + " && " + testsupport::python3() +
                               " mklevels.py --kind " + kind + " -o " +
                               testsupport::shellQuote(Levels(name)) + mazes),
              0);
  }
  std::string fPath;
};

// A level file as bytes: header with count and kind, then the cells given.
// The words and the title that the game does not use are all ones.
std::string levelBytes(int16 count, const char* kind, const std::string& cells) {
  std::string head(48, '\xff');
  // The count is stored high byte first at offsets 4 and 5: 256 becomes 01 00, and -1 becomes ff
  // ff.
  head[4] = (char)((uint16)count >> 8);
  head[5] = (char)(count & 0xff);
  // The kind must be exactly four characters, or the header would no longer be 48 bytes and the
  // cells would shift.
  head.replace(40, 4, kind);
  return head + cells;
}

TEST(MazeLevels, FilesFromTheToolLoadInNameOrderAndCountTheirFood) {
  REQUIRE_TOOL("python3", "python3");
  FatalRecorder fatal;
  LevelFolder folder;
  // The files are written in reverse name order, so the indexes checked below hold only if loading
  // sorts them.
  folder.Make("b custom", 3, "Cust");
  folder.Make("a standard", 2);
  ASSERT_TRUE(LoadLevels("PelkWindow", "b custom", 2)) << fatal.Last();
  EXPECT_EQ(gLevels.fileCount, 2);
  EXPECT_EQ(gLevels.total, 5);
  EXPECT_STREQ(gLevels.files[0]->name, "a standard");
  EXPECT_EQ(gLevels.files[1]->kind, (uint32)'Cust');
  EXPECT_EQ(beginLevelFile, 1);
  EXPECT_EQ(beginLevelNum, 2);

  // Level 1 of file 0 is the second maze in "a standard", the cross, and the cells below are read
  // from it.
  ASSERT_TRUE(SetCurrentLevel(0, 1));
  EXPECT_EQ(GetMazeCell(0, 0), 1) << "corner wall";
  EXPECT_EQ(GetMazeCell(1, 1), 46) << "pill";
  EXPECT_EQ(GetMazeCell(11, 6), 45) << "door of the ghost house";
  EXPECT_EQ(GetMazeCell(7, 8), 47) << "the player's start";
  int food = 0;
  for (int r = 0; r < kMazeRows; r++)
    for (int c = 0; c < kMazeColumns; c++) food += IsEatable(GetMazeCell(c, r));
  EXPECT_EQ(ToGo, food);
  EXPECT_EQ(totalBlocks, ToGo);
  // Selecting a level is what marks it as played; a level of the other file stays unmarked.
  EXPECT_TRUE(GetLevelFlag(0, 1));
  EXPECT_FALSE(GetLevelFlag(1, 0));
  EXPECT_TRUE(fatal.Texts().empty());
}

TEST(MazeLevels, RejectedFilesAreSkippedAndNoneLeftIsFatal) {
  FatalRecorder fatal;
  LevelFolder folder;
  const std::string level(kMazeCells, '\0');
  std::string cell81 = level;
  cell81[299] = 81;
  std::string firstCell81 = level;
  firstCell81[0] = 81;
  // Each entry breaks one rule: "short header" has 47 bytes instead of 48, and "short levels"
  // promises two levels but lacks one cell. Cell 81 is tried at two offsets, so a check that skips
  // the first cell would be noticed.
  const std::pair<const char*, std::string> rejected[] = {
      {"another kind", levelBytes(1, "Frog", level)},
      {"short header", levelBytes(1, "Defa", "").substr(0, 47)},
      {"short levels", levelBytes(2, "Defa", level + level.substr(1))},
      {"no levels", levelBytes(0, "Defa", "")},
      {"minus one", levelBytes(-1, "Cust", level)},
      {"cell 81", levelBytes(1, "Defa", cell81)},
      {"first cell 81", levelBytes(1, "Defa", firstCell81)},
      {"empty", ""},
  };
  for (const auto& file : rejected) folder.Write(file.first, file.second);
  EXPECT_FALSE(LoadLevels("PelkWindow", "Pelk Levels", 0));
  EXPECT_EQ(fatal.Last(),
            "PelkWindow $ No level files available in '" + folder.fPath + "Pelk Levels'.");

  // 80 is the highest cell value accepted. The rejected files are still in the folder, so a count
  // of 1 also shows that they are passed over beside a good file.
  std::string cell80 = level;
  cell80[0] = 80;
  folder.Write("z good", levelBytes(1, "Defa", cell80));
  ASSERT_TRUE(LoadLevels("PelkWindow", "Pelk Levels", 0));
  EXPECT_EQ(gLevels.fileCount, 1);
  EXPECT_STREQ(gLevels.files[0]->name, "z good");
}

TEST(MazeLevels, NoMemoryForTheTablesIsFatalAndLeavesNoneLoaded) {
  FatalRecorder fatal;
  LevelFolder folder;
  folder.Write("one", levelBytes(1, "Defa", std::string(kMazeCells, '\0')));
  const std::pair<int, const char*> failures[] = {
      {0, "Not enough memory to read levels list."},
      {1, "Not enough memory to setup levels list."},
  };
  // The number granted picks the allocation that fails: with 0 the first one, for reading the
  // list, and with 1 the second, for setting it up.
  for (const auto& failure : failures) {
    {
      FailingNothrowArray failing(failure.first);
      EXPECT_FALSE(LoadLevels("PelkWindow", "Pelk Levels", 0));
    }
    EXPECT_EQ(fatal.Last(), failure.second);
    EXPECT_EQ(gLevels.fileCount, 0);
    EXPECT_EQ(gLevelsFlag, nullptr);
  }
  EXPECT_TRUE(LoadLevels("PelkWindow", "Pelk Levels", 0));
}

TEST(MazeLevels, AMissingFolderIsFatal) {
  FatalRecorder fatal;
  LevelFolder folder;
  testsupport::run("rmdir " + testsupport::shellQuote(folder.fPath + "Pelk Levels"));
  EXPECT_FALSE(LoadLevels("PelkWindow", "Pelk Levels", 0));
  EXPECT_EQ(fatal.Last(),
            "PelkWindow $ Cannot access levels directory '" + folder.fPath + "Pelk Levels'.");
}

// Unlike a file with bad contents, which is skipped, a directory among the level files ends the
// loading. "a good" sorts before it, so the empty tables show that files already read are dropped
// too.
TEST(MazeLevels, AnEntryThatIsNoFileStopsTheLoadingAndKeepsNothing) {
  FatalRecorder fatal;
  LevelFolder folder;
  folder.Write("a good", levelBytes(1, "Defa", std::string(kMazeCells, '\0')));
  testsupport::run("mkdir " + testsupport::shellQuote(folder.Levels("b folder")));
  folder.Write("c good", levelBytes(1, "Defa", std::string(kMazeCells, '\0')));
  EXPECT_FALSE(LoadLevels("PelkWindow", "a good", 0));
  EXPECT_EQ(fatal.Last(), "PelkWindow $ Cannot access level file 'b folder'.");
  EXPECT_EQ(gLevels.fileCount, 0);
  EXPECT_EQ(gLevelsFlag, nullptr);
}

// The level total is 16 bits wide: a file that would take it past 32767
// is skipped, one that reaches it exactly is kept.
TEST(MazeLevels, AFileBeyondTheLevelTotalsRangeIsSkipped) {
  FatalRecorder fatal;
  LevelFolder folder;
  const std::string level(kMazeCells, '\0');
  std::string many;
  for (int i = 0; i < INT16_MAX - 1; i++) many += level;
  // 32766 levels here and one in "b last" make exactly 32767; the one in "c beyond" would make
  // 32768.
  folder.Write("a many", levelBytes(INT16_MAX - 1, "Defa", many));
  folder.Write("b last", levelBytes(1, "Cust", level));
  folder.Write("c beyond", levelBytes(1, "Defa", level));
  ASSERT_TRUE(LoadLevels("PelkWindow", "b last", 0)) << fatal.Last();
  EXPECT_EQ(gLevels.fileCount, 2);
  EXPECT_EQ(gLevels.total, INT16_MAX);
  EXPECT_EQ(LevelFileIndex("c beyond"), -1);
  ASSERT_TRUE(SetCurrentLevel(1, 0));
  EXPECT_TRUE(GetLevelFlag(1, 0));
}

TEST(MazeLevels, LinearPlayStartsAtTheFirstLevelWhenTheStartNamesNone) {
  FatalRecorder fatal;
  LevelFolder folder;
  const std::string level(kMazeCells, '\0');
  folder.Write("one", levelBytes(2, "Defa", level + level));
  folder.Write("two", levelBytes(3, "Defa", level + level + level));
  std::string levels256;
  for (int i = 0; i < 256; i++) levels256 += level;
  folder.Write("wide", levelBytes(256, "Cust", levels256));
  // Sorted by name the files are 0, 1 and 2. A level equal to the file's count is one too many:
  // "two" has levels 0 to 2, so 3 falls back to 0, 0. "wide" goes past 8 bits: 256 cut to a byte
  // would be level 0 of file 2, not the expected file 0.
  const struct {
    const char* file;
    int16 level;
    int16 beginFile, beginLevel;
  } cases[] = {
      {"two", 2, 1, 2}, {"two", 3, 0, 0}, {"two", -1, 0, 0},     {"missing", 1, 0, 0},
      {"one", 1, 0, 1}, {"two", 0, 1, 0}, {"wide", 255, 2, 255}, {"wide", 256, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.level));
    ASSERT_TRUE(LoadLevels("PelkWindow", c.file, c.level));
    EXPECT_EQ(beginLevelFile, c.beginFile);
    EXPECT_EQ(beginLevelNum, c.beginLevel);
  }
}

TEST(MazeLevels, AdvanceLevelWrapsFromTheLastLevelOfTheLastFile) {
  FatalRecorder fatal;
  LevelFolder folder;
  const std::string level(kMazeCells, '\0');
  folder.Write("one", levelBytes(2, "Defa", level + level));
  folder.Write("two", levelBytes(1, "Defa", level));
  ASSERT_TRUE(LoadLevels("PelkWindow", "one", 0));
  const struct {
    int16 file, level, nextFile, nextLevel;
  } cases[] = {{0, 0, 0, 1}, {0, 1, 1, 0}, {1, 0, 0, 0}};
  for (const auto& c : cases) {
    // AdvanceLevel takes the level from the global CurLevel but the file from its argument, which
    // it also updates, so both are set before each call.
    CurLevel = c.level;
    int16 file = c.file;
    EXPECT_EQ(AdvanceLevel(&file), c.nextLevel);
    EXPECT_EQ(file, c.nextFile);
  }
}

TEST(MazeLevels, RandomPlayNeverRepeatsUntilEveryLevelIsPlayed) {
  FatalRecorder fatal;
  LevelFolder folder;
  const std::string level(kMazeCells, '\0');
  folder.Write("one", levelBytes(3, "Defa", level + level + level));
  folder.Write("two", levelBytes(1, "Defa", level));
  folder.Write("three", levelBytes(2, "Cust", level + level));
  folder.Write("zfour", levelBytes(1, "Cust", level));
  ASSERT_TRUE(LoadLevels("PelkWindow", "one", 0));
  // With nothing played the first choice is the level drawn: every one comes.
  std::set<std::pair<int16, int16>> drawn;
  for (unsigned seed = 1; seed <= 400; seed++) {
    srandom(seed);
    // -1 is no valid file index, so a call that left it unset would show up in the set.
    int16 file = -1;
    int16 number = GetRandomLevel(&file);
    drawn.insert({file, number});
  }
  EXPECT_EQ((int)drawn.size(), gLevels.total);
  for (unsigned seed : {1u, 7u, 12345u}) {
    srandom(seed);
    // The pass for the previous seed marked every level as played, so the flags must be cleared
    // first.
    ResetLevelFlags();
    std::set<std::pair<int16, int16>> played;
    for (int i = 0; i < gLevels.total; i++) {
      int16 file = -1;
      int16 number = GetRandomLevel(&file);
      ASSERT_TRUE(played.insert({file, number}).second) << "repeated " << file << "/" << number;
      // GetRandomLevel only chooses; without this selection the level would not be marked and
      // could come up again.
      ASSERT_TRUE(SetCurrentLevel(file, number));
    }
    // Everything played: the full search comes back to the level drawn.
    srandom(seed + 1);
    // These two draws repeat those GetRandomLevel makes, the file first and then a level within
    // it. Seeding again with the same value must then give the same pair, so a change in the
    // number or order of its draws breaks this check.
    const int16 drawnFile = (int16)GetRandom(0, (uint16)gLevels.fileCount);
    const int16 drawnLevel = (int16)GetRandom(0, (uint16)gLevels.files[drawnFile]->levelCount);
    srandom(seed + 1);
    int16 file = -1;
    int16 number = GetRandomLevel(&file);
    EXPECT_EQ(file, drawnFile);
    EXPECT_EQ(number, drawnLevel);
  }
}

TEST(MazeLevels, BadSelectionsAreFatalAndChangeNothing) {
  FatalRecorder fatal;
  LevelFolder folder;
  std::string first(kMazeCells, '\0'), second(kMazeCells, '\0');
  first[5] = 46;
  second[7] = 47;
  second[8] = 77;
  folder.Write("one", levelBytes(2, "Defa", first + second));
  ASSERT_TRUE(LoadLevels("PelkWindow", "one", 0));
  ASSERT_TRUE(SetCurrentLevel(0, 1));
  EXPECT_EQ(GetMazeCell(8, 0), 77) << "the second level's cells";
  const struct {
    int16 file, level;
    const char* error;
  } bad[] = {
      {1, 0, "Bad level file selected."},
      {-1, 0, "Bad level file selected."},
      {0, 2, "Bad level number selected."},
      {0, -1, "Bad level number selected."},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(SetCurrentLevel(c.file, c.level));
    EXPECT_EQ(fatal.Last(), c.error);
  }
  // The second level holds two eatable cells, 47 and 77, and the first only one, so a count of 2
  // shows that the refused selections left the current level in place.
  EXPECT_EQ(ToGo, 2);
  EXPECT_EQ(GetMazeCell(8, 0), 77);
}

TEST(MazeCells, PillsAndFoodCountAndScoreWallsAndTheDoorDoNot) {
  const struct {
    uint8 cell;
    bool eatable;
    // The eatable values are 46 to 48 and 76 to 80; 45, 49 and 75 pin the edges of these ranges.
    // 47, which also marks the player's start, counts as food like the others.
    int32 points;
  } cases[] = {
      {0, false, 0},  {1, false, 0},   {44, false, 0}, {45, false, 0}, {46, true, 100},
      {47, true, 10}, {48, true, 250}, {49, false, 0}, {75, false, 0}, {76, true, 400},
      {77, true, 15}, {78, true, 20},  {79, true, 25}, {80, true, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((int)c.cell);
    EXPECT_EQ(IsEatable(c.cell), c.eatable);
    EXPECT_EQ(CellPoints(c.cell), c.points);
  }
}

TEST(MazeCells, GetRandomStaysInItsHalfOpenRange) {
  srandom(3);
  // The high end is excluded: {0, 1} can give only 0, and {0, 65535} at most 65534.
  const std::pair<uint16, uint16> ranges[] = {{0, 1}, {0, 4}, {5, 9}, {0, 65535}};
  for (const auto& range : ranges) {
    for (int i = 0; i < 2000; i++) {
      uint16 v = GetRandom(range.first, range.second);
      EXPECT_GE(v, range.first);
      EXPECT_LT(v, range.second);
    }
  }
  // The largest draw (all 16 bits set) still gives one below high.
  srandom(5);
  // Counts the draws before the first whose low 16 bits are all set, then seeds again and discards
  // that many, so that GetRandom receives exactly this draw. This relies on GetRandom taking its
  // value from the next call of random().
  long before = 0;
  while ((random() & 0xffff) != 0xffff) before++;
  srandom(5);
  for (long i = 0; i < before; i++) random();
  EXPECT_EQ(GetRandom(0, 65535), 65534);
}

}  // namespace
