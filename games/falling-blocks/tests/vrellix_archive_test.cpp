// The depacker against hand-made codes and the Python packer, and the
// archive reader on "vrlx.dat" from mkvrlx.py and on hostile copies of it:
// the checked layer and the game's seeks and reads.
#include <gtest/gtest.h>

#include <TestKit.h>

#include "Depack.h"
#include "VrlxFiles.h"

#include <peer.h>
#include <tempdir.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using testsupport::readFile;
using testsupport::run;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

std::vector<uint8> bytes(std::initializer_list<int> list) {
  std::vector<uint8> out;
  for (int v : list) out.push_back((uint8)v);
  return out;
}

// One call of depack_rle. `packed` holds two colour bytes, A then B, followed by codes. `used` is
// the number of packed bytes the call must report as read, colours included, and `out` is compared
// just for calls that succeed.
struct DepackCase {
  const char* what;
  std::vector<uint8> packed;
  int32 length;
  int32 used;  // -1: refused
  std::vector<uint8> out;
};

TEST(Depack, EachCodeKindUnpacksAndOverrunsAreRefused) {
  // The top two bits of a code choose its kind and the low six hold the count less one: 0 copies
  // literals, 64 repeats B, 128 repeats the byte that follows and 192 repeats A. So 9, 8, 65, 194
  // gives two 8s and three 9s, five bytes from four. A run that passes the length is cut and still
  // succeeds, while input that ends too early gives -1.
  const DepackCase cases[] = {
      {"literal bytes", bytes({9, 8, 2, 1, 2, 3}), 3, 6, bytes({1, 2, 3})},
      {"runs of B and A", bytes({9, 8, 64 + 1, 192 + 2}), 5, 4, bytes({8, 8, 9, 9, 9})},
      {"a run of a given byte", bytes({9, 8, 128 + 3, 7}), 4, 4, bytes({7, 7, 7, 7})},
      {"a code past the length is cut", bytes({9, 8, 192 + 63}), 3, 3, bytes({9, 9, 9})},
      {"a later code past the length is cut", bytes({9, 8, 64 + 1, 192 + 63}), 3, 4,
       bytes({8, 8, 9})},
      {"a run of B past the length is cut", bytes({9, 8, 64 + 63}), 3, 3, bytes({8, 8, 8})},
      {"a byte run past the length is cut", bytes({9, 8, 128 + 63, 7}), 2, 4, bytes({7, 7})},
      {"a 64-byte literal",
       [] {
         // Code 63 is the longest literal, so the call reads 2 colours, 1 code and 64 bytes: 67.
         std::vector<uint8> p = bytes({0, 0, 63});
         for (int i = 0; i < 64; i++) p.push_back((uint8)i);
         return p;
       }(),
       64, 67,
       [] {
         std::vector<uint8> o;
         for (int i = 0; i < 64; i++) o.push_back((uint8)i);
         return o;
       }()},
      {"codes end before the length", bytes({9, 8, 192 + 1}), 3, -1, {}},
      {"a literal runs past the input", bytes({9, 8, 4, 1, 2}), 5, -1, {}},
      {"a byte run without its byte", bytes({9, 8, 128 + 1}), 2, -1, {}},
      {"no colours", bytes({9}), 1, -1, {}},
  };
  for (const DepackCase& c : cases) {
    // Eight bytes of 0xEE follow the room asked for. The first of them is checked after every
    // case, refused ones included, so output one byte too long shows up.
    std::vector<uint8> out(c.length + 8, 0xEE);
    EXPECT_EQ(c.used, depack_rle(c.packed.data(), (int32)c.packed.size(), out.data(), c.length))
        << c.what;
    if (c.used >= 0) {
      EXPECT_EQ(c.out, std::vector<uint8>(out.begin(), out.begin() + c.length)) << c.what;
    }
    EXPECT_EQ(0xEE, out[c.length]) << c.what << ": written past the length";
  }
}

TEST(Depack, UnpacksWhatThePythonPackerPacked) {
  REQUIRE_TOOL("python3", "python3");
  TempDir dir;
  std::mt19937 random(7);
  struct Sample {
    const char* what;
    // Gives the byte at an index. Two samples draw from `random` and change its state, so a second
    // call would give other bytes; the data are therefore built once and kept in `inputs`.
    std::function<uint8(int)> byte;
    int size;
  };
  const Sample samples[] = {
      {"noise", [&](int) { return (uint8)random(); }, 5000},
      {"long runs", [](int i) { return (uint8)(i / 300); }, 20000},
      {"two colours", [](int i) { return (uint8)((i / 7) % 2 ? 3 : 200); }, 4000},
      {"short mixed runs", [&](int i) { return (uint8)(i % 5 < 2 ? random() % 4 : i % 3); }, 9000},
      {"one byte", [](int) { return (uint8)42; }, 1},
  };
  // The packer packs every sample in one run.
  std::vector<std::string> inputs;
  std::string packs;
  for (const Sample& s : samples) {
    std::string data;
    for (int i = 0; i < s.size; i++) data.push_back((char)s.byte(i));
    inputs.push_back(data);
    // The sample is already in `inputs`, so the files are named from 1: sample 0 goes to file 1
    // and its packed form to 1.out. The reading loop below adds the 1 back.
    const std::string in = dir.file(std::to_string(inputs.size()));
    ASSERT_TRUE(writeFile(in, data));
    packs += "open('" + in + ".out', 'wb').write(mkvrlx.pack(open('" + in + "', 'rb').read()))\n";
  }
  // One Python process packs all the samples. A nonzero exit ends the test here, before a .out
  // file is read.
  ASSERT_EQ(0,
            run(testsupport::python3() + " -c " +
                shellQuote("import sys\nsys.path.insert(0, '" VRELLIX_TOOLS "')\nimport mkvrlx\n" +
                           packs)));
  for (size_t i = 0; i < inputs.size(); i++) {
    const std::string& data = inputs[i];
    const char* what = samples[i].what;
    std::string packed = readFile(dir.file(std::to_string(i + 1)) + ".out");
    std::vector<uint8> out(data.size());
    // The return value must equal the packed size, so the depacker needs every byte that the
    // packer wrote.
    EXPECT_EQ((int32)packed.size(), depack_rle((const uint8*)packed.data(), (int32)packed.size(),
                                               out.data(), (int32)data.size()))
        << what;
    EXPECT_EQ(0, memcmp(out.data(), data.data(), data.size())) << what;
  }
}

// Runs the body in a fresh folder holding a copy of the built archive.
class ArchiveFolder : public ::testing::Test {
 protected:
  // Reads the archive before changing folder, so that a relative VRELLIX_DATA path would still be
  // found. The size check stops the test before a case indexes into data that are too short.
  void SetUp() override {
    archive = readFile(VRELLIX_DATA "/vrlx.dat");
    ASSERT_GT(archive.size(), 100000u);
    old = getcwd(nullptr, 0);
    ASSERT_EQ(0, chdir(dir.path().c_str()));
  }
  // Runs even when an ASSERT in SetUp failed, and `old` is still null if that was the size check.
  // The folder is left before `dir` is destroyed with the fixture.
  void TearDown() override {
    vrlx_close();
    if (old != nullptr) {
      EXPECT_EQ(0, chdir(old));
    }
    free(old);
  }
  // The archive starts with a 32-bit entry count, followed by one 32-bit offset per entry, so
  // entry 3 has its offset at byte 16. This reads the unspoilt `archive`, even while a case is
  // changing a copy.
  int32 offset(int entry) const {
    int32 v;
    memcpy(&v, archive.data() + 4 + 4 * entry, 4);
    return v;
  }
  static void put(std::string& data, size_t at, int32 value) { memcpy(&data[at], &value, 4); }
  // Takes the bytes as the host stores them, as put() and offset() do, so the name holds on a
  // little-endian host.
  static std::string le(int32 value) { return std::string((const char*)&value, 4); }
  // A font entry of `glyphs` widths and `unpacked` bytes of glyphs, packed
  // as runs of colour A (64 bytes a code).
  static std::string font(int32 glyphs, int32 unpacked) {
    // Two zero colours, then one 0xff code (192 + 63) for each 64 bytes begun: 65 bytes take two
    // codes, and the depacker cuts the second run after one byte.
    const std::string packed =
        std::string(2, '\0') + std::string((size_t)(unpacked + 63) / 64, '\xff');
    // The order is glyph count, one width byte per glyph, unpacked length, packed length, packed
    // data.
    return le(glyphs) + std::string((size_t)glyphs, '\x08') + le(unpacked) +
           le((int32)packed.size()) + packed;
  }
  // A block entry: the dot table, then `unpacked` bytes packed as above.
  static std::string blocks(int32 unpacked) {
    const std::string packed =
        std::string(2, '\0') + std::string((size_t)(unpacked + 63) / 64, '\xff');
    // Here the packed length comes before the unpacked one, the reverse of the font and face
    // entries.
    return std::string(kDotTableBytes, '\0') + le((int32)packed.size()) + le(unpacked) + packed;
  }
  // A face entry of `unpacked` bytes packed as above.
  static std::string faces(int32 unpacked) {
    // For -1 the division gives no codes, so the packed data are the two colours alone, and the
    // negative length still goes into the entry.
    const std::string packed =
        std::string(2, '\0') + std::string((size_t)(unpacked + 63) / 64, '\xff');
    return le(unpacked) + le((int32)packed.size()) + packed;
  }
  // Moves the entry to the archive's end, holding only `bytes`.
  static void atEnd(std::string& data, int entry, const std::string& bytes) {
    // The size must be taken before the bytes are appended, as it is where they will start. The
    // old bytes stay in the file, so the other entries keep their offsets.
    put(data, 4 + 4 * (size_t)entry, (int32)data.size());
    data += bytes;
  }

  TempDir dir;
  std::string archive;
  char* old = nullptr;
};

TEST_F(ArchiveFolder, EveryEntryOfTheBuiltArchiveReads) {
  ASSERT_TRUE(writeFile(kArchiveName, archive));
  ASSERT_EQ(0, vrlx_init(kArchiveName));
  EXPECT_EQ(27, v_entries);
  EXPECT_EQ(0, vrlx_check_all());

  static uint8 palette[kPaletteBytes], picture[kPictureBytes];
  ASSERT_EQ(0, vrlx_load_picture(1, palette, picture));
  for (uint8 v : palette) EXPECT_LT(v, 64) << "palette values are 6-bit";
  // A packed length of the whole work buffer still reads (the bytes past the
  // picture's go unused).
  std::string longest = archive;
  // A picture entry is its palette, then the packed length, then the data. The table does not
  // change here, so no new vrlx_init is needed, unlike below, where atEnd moves entries.
  put(longest, (size_t)offset(0) + kPaletteBytes, kVrlxWorkBuffer);
  ASSERT_TRUE(writeFile(kArchiveName, longest));
  EXPECT_EQ(0, vrlx_load_picture(0, palette, picture));
  // So do the largest font, block table and faces.
  std::string largest = archive;
  // These entries are filled to the limits; HostileArchivesAreRefused goes one glyph or one byte
  // beyond them.
  atEnd(largest, 5, font(kFontMaxGlyphs, kFontMaxGlyphs * kGlyphBytes));
  atEnd(largest, 3, blocks(kBlockBytes));
  atEnd(largest, 6, faces(kFaceBytes));
  ASSERT_TRUE(writeFile(kArchiveName, largest));
  ASSERT_EQ(0, vrlx_init(kArchiveName));
  EXPECT_EQ(0, vrlx_check_all());
  // And the smallest font, of one glyph.
  std::string smallest = archive;
  atEnd(smallest, 5, font(1, kGlyphBytes));
  ASSERT_TRUE(writeFile(kArchiveName, smallest));
  ASSERT_EQ(0, vrlx_init(kArchiveName));
  EXPECT_EQ(0, vrlx_check_all());
  // The sample table maps sample 2 to entry 23, a RIFF file.
  FILE* sample = vrlx_open_fp(sample_entry(2));
  ASSERT_NE(nullptr, sample);
  char riff[4];
  ASSERT_EQ(4u, fread(riff, 1, 4, sample));
  EXPECT_EQ(0, memcmp(riff, "RIFF", 4));
}

TEST_F(ArchiveFolder, TheGamesSeeksAndReadsStayWithinTheOpenEntry) {
  ASSERT_TRUE(writeFile(kArchiveName, archive));
  init_v_files();
  const int descriptor = v_open(3);
  ASSERT_GE(descriptor, 0);
  const size_t base = (size_t)offset(3);
  char got[4];
  // Seeks count from the start of the open entry, not of the file, so the bytes must match those
  // at `base` + 10.
  v_seek(10);
  EXPECT_EQ(4, v_read(got, 4));
  EXPECT_EQ(archive.substr(base + 10, 4), std::string(got, 4));
  EXPECT_EQ(4, safe_read(descriptor, got, 4)) << "the same descriptor, read on";
  EXPECT_EQ(archive.substr(base + 14, 4), std::string(got, 4));
  v_seek(0);
  EXPECT_EQ(4, v_read(got, 4));
  EXPECT_EQ(archive.substr(base, 4), std::string(got, 4));

  const int32 length = offset(4) - offset(3);
  v_seek(length);  // the entry's very end is still inside
  const struct {
    const char* what;
    std::function<void()> call;
  } faults[] = {
      {"a seek past the entry", [length] { v_seek(length + 1); }},
      {"a negative seek", [] { v_seek(-1); }},
      {"a short read from a given descriptor",
       [] {
         // The pipe holds two bytes and its write end is closed, so a read of four meets the end
         // instead of waiting. Status 2 tells a failed set-up from the status 1 expected of the
         // fault.
         int ends[2];
         if (pipe(ends) != 0 || write(ends[1], "ab", 2) != 2) exit(2);
         close(ends[1]);
         char four[4];
         safe_read(ends[0], four, 4);
       }},
  };
  for (const auto& fault : faults) {
    // Each fault runs in a child process, because it ends the program. Reaching exit(0) means that
    // the fault went unnoticed, and the status check then fails.
    EXPECT_EXIT(
        {
          test_kit::AnswerAlert(0);
          v_open(3);
          fault.call();
          exit(0);
        },
        ::testing::ExitedWithCode(1), "")
        << fault.what;
  }
}

TEST_F(ArchiveFolder, HostileArchivesAreRefused) {
  struct Hostile {
    const char* what;
    std::function<void(std::string&)> spoil;
  };
  // The table of 27 entries takes 4 + 4 * 27 = 112 bytes, so a file of 30 bytes ends inside it and
  // an offset of 12 points back into it. Cases that overwrite a length leave the entry in place;
  // those using atEnd put it last, so that its bytes can stop at the file's end.
  const Hostile cases[] = {
      {"truncated in the table", [](std::string& a) { a.resize(30); }},
      {"truncated in the dot shapes",
       [this](std::string& a) { a.resize((size_t)offset(7) + 5000); }},
      {"33 entries", [](std::string& a) { put(a, 0, 33); }},
      {"no entries", [](std::string& a) { put(a, 0, 0); }},
      {"an offset past the end", [](std::string& a) { put(a, 4 + 4 * 8, (int32)a.size() + 10); }},
      {"an offset inside the table", [](std::string& a) { put(a, 4 + 4 * 2, 12); }},
      {"a picture's packed length past the work buffer",
       [this](std::string& a) { put(a, (size_t)offset(0) + kPaletteBytes, kVrlxWorkBuffer + 1); }},
      {"a negative packed length", [this](std::string& a) { put(a, (size_t)offset(8), -4); }},
      {"block graphics longer than their buffer",
       [this](std::string& a) { put(a, (size_t)offset(3) + kDotTableBytes + 4, kBlockBytes + 1); }},
      {"a negative block length",
       [this](std::string& a) { put(a, (size_t)offset(3) + kDotTableBytes + 4, -1); }},
      {"67 glyphs", [this](std::string& a) { put(a, (size_t)offset(5), 67); }},
      {"faces longer than their buffer",
       [this](std::string& a) { put(a, (size_t)offset(6), kFaceBytes + 1); }},
      {"packed data that end early (an RLE overrun)",
       [this](std::string& a) { put(a, (size_t)offset(8), 3); }},
      {"fewer entries than the game reads", [](std::string& a) { put(a, 0, 20); }},
      {"67 glyphs, each with its width", [](std::string& a) { atEnd(a, 5, font(67, 64)); }},
      {"no glyphs", [](std::string& a) { atEnd(a, 5, font(0, 0)); }},
      {"glyph bytes beyond what 66 glyphs hold",
       [](std::string& a) { atEnd(a, 5, font(66, 66 * kGlyphBytes + 1)); }},
      {"block bytes beyond their buffer",
       [](std::string& a) { atEnd(a, 3, blocks(kBlockBytes + 1)); }},
      {"face bytes beyond their buffer",
       [](std::string& a) { atEnd(a, 6, faces(kFaceBytes + 1)); }},
      {"a negative face length", [](std::string& a) { atEnd(a, 6, faces(-1)); }},
      {"a negative glyph length",
       [this](std::string& a) {
         // The width table has one byte per glyph, so the count must be read to find the unpacked
         // length behind it.
         int32 glyphs;
         memcpy(&glyphs, &a[(size_t)offset(5)], 4);
         put(a, (size_t)offset(5) + 4 + (size_t)glyphs, -1);
       }},
      {"the font's packed data of its two colours alone",
       [this](std::string& a) {
         // The packed length lies four bytes after the unpacked one. A length of 2 covers the two
         // colours and leaves no code to fill the glyphs.
         int32 glyphs;
         memcpy(&glyphs, &a[(size_t)offset(5)], 4);
         put(a, (size_t)offset(5) + 4 + (size_t)glyphs + 4, 2);
       }},
      // An entry moved to the file's end, where its bytes stop short.
      {"a picture's palette cut short", [](std::string& a) { atEnd(a, 0, std::string(100, 'p')); }},
      {"the dot table cut short", [](std::string& a) { atEnd(a, 3, std::string(100, 'd')); }},
      {"the font's count cut short", [](std::string& a) { atEnd(a, 5, "ab"); }},
      {"the font cut short after its widths",
       [](std::string& a) { atEnd(a, 5, std::string("\1\0\0\0\7\0", 6)); }},
      {"the faces' lengths cut short", [](std::string& a) { atEnd(a, 6, "ab"); }},
      {"the shapes' length cut short", [](std::string& a) { atEnd(a, 7, "ab"); }},
      {"the game-over picture's length cut short", [](std::string& a) { atEnd(a, 8, "ab"); }},
      {"the game-over picture's packed data cut short",
       [](std::string& a) { atEnd(a, 8, std::string("\x64\0\0\0", 4) + "0123456789"); }},
  };
  for (const Hostile& c : cases) {
    std::string spoilt = archive;
    c.spoil(spoilt);
    ASSERT_TRUE(writeFile(kArchiveName, spoilt));
    // Either stage may refuse: vrlx_init looks at the table, vrlx_check_all at the entries. The ||
    // keeps the second from running on a refused table.
    const int init = vrlx_init(kArchiveName);
    EXPECT_TRUE(init < 0 || vrlx_check_all() < 0) << c.what;
    if (init < 0) {
      EXPECT_EQ(-1, vrlx_open(0)) << c.what << ": the table refused has no entry";
    }
  }
  unlink(kArchiveName);
  EXPECT_EQ(-1, vrlx_init(kArchiveName)) << "no archive";
}

// A table of 1 to 32 entries, each offset from the table's end to the
// file's end; here a file of the table alone, every entry empty at its end
// but the last, which lies at `last`.
TEST_F(ArchiveFolder, TheTableHoldsUpTo32OffsetsBetweenItsEndAndTheFilesEnd) {
  // With 32 entries the table takes 4 + 4 * 32 = 132 bytes and so does the file, which leaves 132
  // as the one offset accepted; 131 and 133 miss it by a byte on either side. With one entry that
  // offset is 8.
  const struct {
    const char* what;
    int32 count, last, result;
  } tables[] = {
      {"32 entries at the table's end", 32, 132, 0},
      {"an offset a byte inside the table", 32, 131, -1},
      {"an offset a byte past the end", 32, 133, -1},
      {"one entry", 1, 8, 0},
      {"no entries", 0, 0, -1},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.what);
    std::string table(4 + 4 * (size_t)t.count, '\0');
    put(table, 0, t.count);
    for (int32 i = 0; i < t.count; i++)
      put(table, 4 + 4 * (size_t)i, i == t.count - 1 ? t.last : (int32)table.size());
    ASSERT_TRUE(writeFile("table.dat", table));
    EXPECT_EQ(t.result, vrlx_init("table.dat"));
    EXPECT_EQ(t.result == 0 ? t.count : 0, v_entries);
    // An empty entry at the file's very end still opens, while a refused table opens nothing. For
    // a count of 0 the entry asked for is -1.
    EXPECT_EQ(t.result == 0, vrlx_open(t.count - 1) >= 0);
  }
}

// Entry numbers run from 0 to the count less one.
TEST_F(ArchiveFolder, EntriesOutsideTheTableOrOfAVanishedArchiveOpenNothing) {
  ASSERT_TRUE(writeFile(kArchiveName, archive));
  ASSERT_EQ(0, vrlx_init(kArchiveName));
  const struct {
    int32 entry;
    bool opens;
  } cases[] = {{-1, false}, {0, true}, {26, true}, {27, false}, {kVrlxMaxEntries, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // Whatever was open is closed first, one entry open at a time.
    ASSERT_NE(nullptr, vrlx_open_fp(1));
    // vrlx_open must close the stream opened above even when it refuses the entry. The second half
    // of the loop checks the reverse, vrlx_open_fp closing the descriptor.
    EXPECT_EQ(c.opens, vrlx_open(c.entry) >= 0);
    EXPECT_EQ(nullptr, v_file_fp);
    ASSERT_GE(vrlx_open(1), 0);
    EXPECT_EQ(c.opens, vrlx_open_fp(c.entry) != nullptr);
    EXPECT_EQ(-1, v_file);
    if (c.opens) {
      EXPECT_EQ(offset(c.entry), vfile_seek_base);
    }
  }
  // Reads need an open entry and a count of 0 or more.
  char byte;
  EXPECT_EQ(-1, vrlx_read(&byte, 1)) << "a stream is open, no descriptor";
  ASSERT_GE(vrlx_open(3), 0);
  // Unlike v_read, vrlx_read returns 0 for success and not a byte count. The refused read and the
  // empty one leave the position alone, so the byte read after them is the first of entry 3.
  EXPECT_EQ(-1, vrlx_read(&byte, -1));
  EXPECT_EQ(0, vrlx_read(&byte, 0));
  EXPECT_EQ(0, vrlx_read(&byte, 1));
  EXPECT_EQ(archive[(size_t)offset(3)], byte);
  // A number cut by the archive's end is no number.
  ASSERT_GE(vrlx_open(26), 0);
  // Entry 26 runs to the archive's end, so this stops two bytes short of it, where a four-byte
  // number has half its bytes.
  ASSERT_EQ(0, vrlx_seek((int32)archive.size() - offset(26) - 2));
  int32 number = 0;
  EXPECT_EQ(-1, vrlx_read_int(&number));
  // Opening goes by the file's name each time, so a deleted archive opens nothing. Entry 26 was
  // still open, and the failed open must leave v_file at -1, not at the old descriptor.
  ASSERT_EQ(0, unlink(kArchiveName));
  EXPECT_EQ(-1, vrlx_open(0));
  EXPECT_EQ(-1, v_file);
  EXPECT_EQ(nullptr, vrlx_open_fp(0));
  EXPECT_EQ(nullptr, v_file_fp);
}

TEST_F(ArchiveFolder, TheCriticalErrorShowsTheAlert) {
  test_kit::ScopedRecording recording;
  test_kit::AnswerAlert(0);
  display_critical_error();
  std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Ombrixdes alert", alerts[0].title);
  EXPECT_EQ("Error reading vrlx.dat.", alerts[0].text);
  EXPECT_EQ(B_INFO_ALERT, alerts[0].type);
  EXPECT_EQ(std::vector<std::string>{"OK"}, alerts[0].labels);
}

TEST_F(ArchiveFolder, AHostileArchiveEndsTheGameWithStatusOneAndLeavesTheSettings) {
  std::string spoilt = archive;
  put(spoilt, 0, 33);
  ASSERT_TRUE(writeFile(kArchiveName, spoilt));
  // The child process of the exit test runs in this same folder, so a change it made to the
  // settings file would show in the check below.
  ASSERT_TRUE(writeFile(kSetupName, "VrLx"));
  EXPECT_EXIT(
      {
        test_kit::AnswerAlert(0);
        init_v_files();
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ("VrLx", readFile(kSetupName));
  // A short read inside an entry ends it the same way.
  spoilt = archive;
  spoilt.resize((size_t)offset(7) + 10);
  ASSERT_TRUE(writeFile(kArchiveName, spoilt));
  EXPECT_EXIT(
      {
        test_kit::AnswerAlert(0);
        init_v_files();
        static uint8 shapes[kShapeBytes];
        v_open(7);
        int32 packed;
        v_read(&packed, 4);
        v_read(shapes, packed);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
