// The file library called as the machine calls it: lines, numbers in both
// byte orders and as text, short files, names that open nothing, and files
// a script leaves open.
#include "zksfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tempdir.h"
#include "zksrst.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Each test runs against a machine and a temporary folder of its own. Files and strings are
// uint32_t handles of that machine, with 0 as null, so a handle must not be used after the machine
// it came from is freed.
class ScriptFiles : public ::testing::Test {
 protected:
  scriptMachineDef *m = nullptr;
  TempDir dir;
  void SetUp() override { m = zkScriptNewMachine(0); }
  // Frees whatever m holds by now, so a test that frees the machine itself has to put a new one in
  // m first.
  void TearDown() override { zkScriptFreeMachine(m); }
  uint32_t name(const std::string &file) { return zksStrNewFromStr(m, dir.file(file).c_str()); }
  // Building a std::string from a null pointer is undefined, so a null handle becomes a marker
  // that a failed comparison can print.
  std::string text(uint32_t s) {
    const char *t = zksStrText(m, s);
    return t ? t : "<null>";
  }
};

TEST_F(ScriptFiles, LinesKeepTheirEndAndTheEndGivesNull) {
  ASSERT_TRUE(writeFile(dir.file("t.txt"), "ab\ncd"));
  uint32_t f = zksReadFileTextNew(m, name("t.txt"));
  ASSERT_NE(f, 0u);
  EXPECT_EQ(text(zksReadFileGetLine(m, f)), "ab\n");
  // "cd" is still unread here. The end shows only after the second line, which has no newline of
  // its own to return.
  EXPECT_FALSE(zksReadFileIsEof(m, f));
  EXPECT_EQ(text(zksReadFileGetLine(m, f)), "cd");
  EXPECT_TRUE(zksReadFileIsEof(m, f));
  // Handle 0, not an empty string, marks the end, so a script can tell it from a line without
  // text.
  EXPECT_EQ(zksReadFileGetLine(m, f), 0u);
  zksReadFileClose(m, f);
  EXPECT_TRUE(zksReadFileIsEof(m, f)) << "a closed file is at its end";
  // Closing null must do nothing.
  zksReadFileClose(m, 0);
}

TEST_F(ScriptFiles, LongLinesComeInPieces) {
  ASSERT_TRUE(writeFile(dir.file("long.txt"), std::string(1500, 'x') + "\n"));
  uint32_t f = zksReadFileTextNew(m, name("long.txt"));
  // The file holds 1501 characters. The first piece takes 1023 of them and the second the
  // remaining 478, newline included.
  EXPECT_EQ(zksStrLen(m, zksReadFileGetLine(m, f)), 1023);
  EXPECT_EQ(zksStrLen(m, zksReadFileGetLine(m, f)), 478);
}

TEST_F(ScriptFiles, NumbersReadInTheChosenByteOrder) {
  // The length is given because the data contains zero bytes, where a plain C string would stop.
  // The reads below take 2 + 2 + 1 + 4 = 9 of the 10 bytes, which leaves one for the failing word.
  ASSERT_TRUE(writeFile(dir.file("n.bin"), std::string("\x12\x34\xff\xff\x80\x3f\x80\x00\x00\x01", 10)));
  for (bool big : {true, false}) {
    uint32_t f = zksReadFileBinaryNew(m, name("n.bin"), big);
    EXPECT_EQ(zksReadFileGetWord(m, f), big ? 0x1234 : 0x3412);
    // Words read unsigned: ff ff is 65535, not -1, and is the same in both byte orders.
    EXPECT_EQ(zksReadFileGetWord(m, f), 65535);
    EXPECT_EQ(zksReadFileGetByte(m, f), 128);
    // The bits are compared, not the float values: 3f 80 00 00 is 1.0 in big-endian order but a
    // tiny denormal in little-endian order.
    EXPECT_EQ(zksToWord(zksReadFileGetFloat(m, f)), big ? 0x3f800000 : 0x0000803f);
    EXPECT_EQ(zksReadFileGetWord(m, f), 0) << "one byte left: no word";
    EXPECT_TRUE(zksReadFileIsEof(m, f));
    zksReadFileClose(m, f);
  }
  uint32_t t = zksReadFileTextNew(m, name("n.bin"));
  EXPECT_EQ(zksReadFileGetDWord(m, t), (int32_t)0xffff3412) << "a text file reads little-endian";
}

TEST_F(ScriptFiles, NumbersWriteAsBytesOrDecimals) {
  // The binary outputs contain zero bytes, so each case carries its size: 4 + 2 + 4 + 1 = 11 bytes
  // for the binary files.
  struct {
    const char *file;
    int binary;
    bool big;
    const char *expected;
    size_t size;
  } cases[] = {
      {"t.txt", 0, false, "1244641.5A", 10},
      {"big.bin", 1, true, "\x00\x00\x00\x01\x11\x70\x3f\xc0\x00\x00\x41", 11},
      {"little.bin", 1, false, "\x01\x00\x00\x00\x70\x11\x00\x00\xc0\x3f\x41", 11},
  };
  for (auto &c : cases) {
    uint32_t f = c.binary ? zksWriteFileBinaryNew(m, name(c.file), c.big) : zksWriteFileTextNew(m, name(c.file));
    ASSERT_NE(f, 0u);
    zksWriteFilePutDWord(m, f, c.binary ? 1 : 12);
    // Only the low 16 bits are written: 70000 - 65536 = 4464, which is 0x1170 in the binary files
    // and "4464" in the text file.
    zksWriteFilePutWord(m, f, 70000);
    zksWriteFilePutFloat(m, f, 1.5f);
    // Bytes are cut to 8 bits: 321 - 256 = 65, the letter A, written as a raw byte even in the
    // text file.
    zksWriteFilePutByte(m, f, 321);
    zksReadFileClose(m, f);
    EXPECT_EQ(readFile(dir.file(c.file)), std::string(c.expected, c.size)) << c.file;
  }
}

TEST_F(ScriptFiles, PutLineWritesTheTextAlone) {
  uint32_t f = zksWriteFileTextNew(m, name("l.txt"));
  zksWriteFilePutLine(m, f, zksStrNewFromStr(m, "a"));
  zksWriteFilePutLine(m, f, zksStrNewFromStr(m, "b"));
  zksWriteFilePutLine(m, f, 0);
  zksReadFileClose(m, f);
  EXPECT_EQ(readFile(dir.file("l.txt")), "ab");
}

TEST_F(ScriptFiles, NamesThatOpenNothingGiveNull) {
  EXPECT_EQ(zksReadFileTextNew(m, 0), 0u);
  EXPECT_EQ(zksReadFileTextNew(m, zksStrNewFromStr(m, "")), 0u);
  EXPECT_EQ(zksReadFileTextNew(m, name("missing")), 0u);
  EXPECT_EQ(zksWriteFileTextNew(m, name("no/such/folder")), 0u);
  // The name is a path, never a command.
  EXPECT_EQ(zksReadFileTextNew(m, zksStrNewFromStr(m, "|echo x")), 0u);
  // Had the name been run as a command, it would have created the file "ran", so the stat below
  // must fail.
  EXPECT_EQ(zksWriteFileTextNew(m, zksStrNewFromStr(m, ("|touch " + dir.file("ran")).c_str())), 0u);
  struct stat st;
  EXPECT_NE(stat(dir.file("ran").c_str(), &st), 0);
}

TEST_F(ScriptFiles, ReadersAndWritersAreDistinctTypes) {
  ASSERT_TRUE(writeFile(dir.file("r.txt"), "x"));
  uint32_t r = zksReadFileTextNew(m, name("r.txt"));
  uint32_t w = zksWriteFileTextNew(m, name("w.txt"));
  // A write through a reader's handle must do nothing, and must not move the reader either: its
  // first byte is still x below.
  zksWriteFilePutLine(m, r, zksStrNewFromStr(m, "no"));
  EXPECT_EQ(zksReadFileGetByte(m, w), 0);
  EXPECT_EQ(zksReadFileGetByte(m, r), 'x');
}

TEST_F(ScriptFiles, FilesLeftOpenAreClosedWithTheMachine) {
  ASSERT_TRUE(writeFile(dir.file("old.txt"), "old"));
  uint32_t w = zksWriteFileTextNew(m, name("old.txt"));
  zksWriteFilePutLine(m, w, zksStrNewFromStr(m, "new"));
  EXPECT_EQ(readFile(dir.file("old.txt")), "old") << "the old file stays until the close";
  // The reader's handle is dropped on purpose, so that the machine has an open reader as well as
  // an open writer to close.
  zksReadFileTextNew(m, name("old.txt"));
  zkScriptFreeMachine(m);
  // TearDown frees m again, so it needs a live machine here.
  m = zkScriptNewMachine(0);
  EXPECT_EQ(readFile(dir.file("old.txt")), "new");
}

}  // namespace
