// Applying difference files made by mkpatch.py: the three length forms at
// their bounds, the commands' edge cases, damaged patches with their
// texts, whole diffs, and progress. zlib.crc32 (in the tool) judges CRCs.
#include "ArcCatalog.h"
#include "Patch.h"
#include "SPackData.h"
#include "enginetest.h"

#include <Message.h>

#include <gtest/gtest.h>

using namespace enginetest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The tests write an old file of repeatable noise, have mkpatch.py turn command lists into
// difference files, and apply those with ArchivePatchItem. Make must run first: it gives command
// list i the files Patch(i) and Expected(i), the second being the result as Python sees it. Apply
// writes to the one file "new", so its contents have to be compared before the next call replaces
// them. Failures are judged by the recorded alerts, and progress travels through an SPackData to a
// Counter that keeps each report.
class PatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The longest copy takes 1052688 bytes from offset 63 and so ends at 1052751, one byte inside
    // this file of 1052752. A longer copy or a larger offset needs a larger file.
    std::string old(1052688 + 64, 0);
    uint32 seed = 7;
    for (char& c : old) {
      seed = seed * 1103515245 + 12345;
      // The fixed seed gives the same file in each run. The top byte is taken because the low bits
      // of such a generator repeat after a short period.
      c = (char)(seed >> 24);
    }
    writeFile(dir.file("old"), old);
  }

  // mkpatch.py --ops for each list of commands, all in one Python: patch
  // `i` is Patch(i), and Expected(i) the new file its commands make.
  void Make(const std::vector<std::string>& commands) {
    std::string jobs;
    for (size_t i = 0; i < commands.size(); i++) {
      // The commands travel in files because the longest insert is over two million hex digits,
      // far too much for a command line.
      writeFile(dir.file("ops" + std::to_string(i) + ".json"), commands[i]);
      jobs += "['--ops', '" + dir.file("ops" + std::to_string(i) + ".json") + "', '" +
              dir.file("old") + "', '" + Patch(i) + "', '" + Expected(i) + "'],";
    }
    // The assertion in the Python loop makes one failed job fail the whole run. Here a failure
    // leaves only this method, and the calling test carries on without its patches.
    ASSERT_TRUE(python("import mkpatch\nfor job in [" + jobs +
                       "]:\n  assert mkpatch.main(['mkpatch.py'] + job) == 0\n"));
  }

  std::string Patch(size_t i) const { return dir.file("patch" + std::to_string(i)); }
  std::string Expected(size_t i) const { return dir.file("expected" + std::to_string(i)); }

  int32 Apply(const std::string& patch, const std::string& old = "") {
    ArchivePatchItem item;
    // An empty name stands for the fixture's own old file. The strings made in this call live
    // until it returns, so the pointers from c_str stay valid throughout.
    return item.ApplyPatch((old.empty() ? dir.file("old") : old).c_str(), dir.file("new").c_str(),
                           patch.c_str(), 0);
  }

  // The bytes of a patch's first command.
  std::string FirstCommand(size_t i, size_t length) {
    // The commands start after the 20 bytes of the header.
    return readFile(Patch(i)).substr(20, length);
  }

  testsupport::TempDir dir;
};

TEST_F(PatchTest, LengthFormsAtTheirBoundsApplyAsPythonExpects) {
  struct Case {
    int length;
    std::string prefix;  // command byte and length bytes of an insert
  };
  // The low half of the command byte is the operation, and the length is stored less the smallest
  // its form can hold. The short form has four bits for 1 to 16, so 16 gives F0; the middle form
  // has 12 bits from 17, so 4112 gives 4095, or F1 FF; the long form has 20 bits from 4113, up to
  // 1052688. Prefixes with zero bytes need an explicit size, or the string would end early.
  const Case cases[] = {
      {16, "\xF0"},
      {17, std::string("\x01\x00", 2)},
      {4112, "\xF1\xFF"},
      {4113, std::string("\x02\x00\x00", 3)},
      {1052688, "\xF2\xFF\xFF"},
  };
  // Each length as an insert, then as a copy with a 3-byte offset.
  std::vector<std::string> commands;
  for (const Case& c : cases) {
    commands.push_back("[[\"insert\", \"" + std::string((size_t)c.length * 2, 'a') +
                       "\"], [\"end\"]]");
    // Each length makes two patches, the insert at an even number and the copy at the odd one
    // after it, which is why the loop below steps i twice.
    commands.push_back("[[\"copy\", 63, " + std::to_string(c.length) + ", 3], [\"end\"]]");
  }
  Make(commands);
  size_t i = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(FirstCommand(i, c.prefix.size()), c.prefix) << "insert " << c.length;
    AlertRecorder alerts;
    EXPECT_EQ(Apply(Patch(i)), 0) << "insert " << c.length;
    EXPECT_EQ(readFile(dir.file("new")), readFile(Expected(i))) << "insert " << c.length;
    EXPECT_TRUE(alerts.texts().empty());
    i++;

    // The copy: operation 6 + the form.
    std::string copy = c.prefix;
    // Operations 0 to 2 are inserts and 6 to 8 copies with a 3-byte offset, in the same order of
    // length forms, so F0 becomes F6 and F2 becomes F8.
    copy[0] = (char)(copy[0] + 6);
    EXPECT_EQ(FirstCommand(i, copy.size() + 3), copy + std::string("\x00\x00\x3f", 3))
        << "copy " << c.length;
    EXPECT_EQ(Apply(Patch(i)), 0) << "copy " << c.length;
    EXPECT_EQ(readFile(dir.file("new")), readFile(Expected(i))) << "copy " << c.length;
    i++;
  }
}

TEST_F(PatchTest, TheCommandsEdgeCases) {
  std::string old = readFile(dir.file("old"));
  struct Case {
    const char* what;
    std::string ops;
    std::string commands;  // the bytes after the header
    std::string result;
  };
  // In 43 00 00 the operation 3 is a short copy with a 2-byte offset, and the upper 4 means 5
  // bytes. In the last row 0B is a long copy with a 4-byte offset: two zero length bytes mean
  // 4113, then comes offset 16 and the end byte 0F. A patch may also stop without an end byte.
  const Case cases[] = {
      {"only the end byte", "[[\"end\"]]", "\x0F", ""},
      {"copy, 2-byte offset 16", "[[\"copy\", 16, 1, 2], [\"end\"]]",
       std::string("\x03\x00\x10\x0F", 4), old.substr(16, 1)},
      {"middle insert of 17", "[[\"insert\", \"" + std::string(34, 'b') + "\"]]",
       std::string("\x01\x00", 2) + std::string(17, '\xbb'), std::string(17, '\xbb')},
      {"commands end with the file", "[[\"copy\", 0, 5]]", std::string("\x43\x00\x00", 3),
       old.substr(0, 5)},
      {"long copy, 4-byte offset 16", "[[\"copy\", 16, 4113, 4], [\"end\"]]",
       std::string("\x0B\x00\x00\x00\x00\x00\x10\x0F", 8), old.substr(16, 4113)},
  };
  std::vector<std::string> commands;
  for (const Case& c : cases) commands.push_back(c.ops);
  Make(commands);
  size_t i = 0;
  for (const Case& c : cases) {
    std::string patch = Patch(i++);
    EXPECT_EQ(readFile(patch).substr(20), c.commands) << c.what;
    AlertRecorder alerts;
    EXPECT_EQ(Apply(patch), 0) << c.what;
    EXPECT_EQ(readFile(dir.file("new")), c.result) << c.what;
    EXPECT_TRUE(alerts.texts().empty()) << c.what;
  }
}

TEST_F(PatchTest, DamagedPatchesAndWrongFilesFailWithTheirTexts) {
  const std::string corrupt = "Patch data is corrupt. The patch cannot be applied.";
  const std::string newSize =
      "Patched file size does not match the original. Patch could not be completed.";
  std::string oldSize = std::to_string(readFile(dir.file("old")).size());
  // This file has the right size and the wrong contents, so it passes the size check and reaches
  // the checksum; "short" already fails on its size.
  writeFile(dir.file("other"), std::string(readFile(dir.file("old")).size(), 'x'));
  writeFile(dir.file("short"), "abc");
  struct Case {
    const char* what;
    std::string commands;
    std::string old;  // the file patched instead of "old"
    std::vector<std::string> texts;
  };
  // The two copies past the end differ in their start: one begins at the first byte after the
  // file, the other at 10 but with a length that runs over. An unknown operation gives two texts
  // because the size check of the new file still speaks after it. With other contents, a patch of
  // inserts alone takes nothing from the old file, so the new checksum agrees, yet the result is
  // still -1.
  const Case cases[] = {
      {"magic",
       R"({"ops": [["end"]], "header": {"magic": "Vqrx"}})",
       "",
       {"Patch header is invalid. The patch cannot be applied."}},
      {"copy past the end", "[[\"copy\", " + oldSize + ", 1]]", "", {corrupt}},
      {"copy reaching past the end", "[[\"copy\", 10, " + oldSize + "]]", "", {corrupt}},
      {"cut insert", R"([["raw", "f0616263"]])", "", {corrupt}},
      {"cut length", R"([["raw", "01"]])", "", {corrupt}},
      {"cut offset", R"([["raw", "0900"]])", "", {corrupt}},
      {"operation 12",
       R"([["copy", 0, 4], ["raw", "0c"], ["insert", "6162"]])",
       "",
       {"Error, unknown tag in patch data.", newSize}},
      {"operation 13",
       R"([["copy", 0, 4], ["raw", "0d"], ["insert", "6162"]])",
       "",
       {"Error, unknown tag in patch data.", newSize}},
      {"operation 14",
       R"([["copy", 0, 4], ["raw", "1e"], ["insert", "6162"]])",
       "",
       {"Error, unknown tag in patch data.", newSize}},
      {"new checksum",
       R"({"ops": [["copy", 0, 9]], "header": {"new_crc": 1}})",
       "",
       {"Patched file checksum does not match. Patch could not be completed."}},
      {"other contents",
       R"([["copy", 0, 9]])",
       "other",
       {"Orginal file checksum does not match. The patch cannot be applied.",
        "Patched file checksum does not match. Patch could not be completed."}},
      {"other contents, inserts only",
       R"([["insert", "6162"]])",
       "other",
       {"Orginal file checksum does not match. The patch cannot be applied."}},
      {"other size",
       R"([["insert", "6162"]])",
       "short",
       {"Warning, original file size does not match. Original file is not the file from which "
        "the patch was created. The patch cannot be applied."}},
      {"missing old file",
       R"([["end"]])",
       "none",
       {"Cannot open existing file. The patch cannot be applied."}},
  };
  std::vector<std::string> commands;
  for (const Case& c : cases) commands.push_back(c.commands);
  Make(commands);
  size_t i = 0;
  for (const Case& c : cases) {
    AlertRecorder alerts;
    EXPECT_EQ(Apply(Patch(i++), c.old.empty() ? "" : dir.file(c.old)), -1) << c.what;
    EXPECT_EQ(alerts.texts(), c.texts) << c.what;
  }
  AlertRecorder alerts;
  // The file ends well before the 20 bytes of a header and gets the same text as a wrong magic.
  writeFile(dir.file("cut"), "Vqrz\0\0\0");
  EXPECT_EQ(Apply(dir.file("cut")), -1);
  EXPECT_EQ(alerts.last(), "Patch header is invalid. The patch cannot be applied.");
  EXPECT_EQ(Apply(dir.file("none")), -1);
  EXPECT_EQ(alerts.last(), "Error opening patch data.");
}

// Sums the progress bytes it is sent.
class Counter : public ProgressSink {
 public:
  bool Answer(BMessage* progress) override {
    // Starting from 0, a message without the field adds nothing to the total but is still counted
    // as a report.
    int32 bytes = 0;
    progress->FindInt32("bytes", &bytes);
    total += bytes;
    messages++;
    reports.push_back(bytes);
    return false;
  }
  int64 total = 0;
  int messages = 0;
  std::vector<int32> reports;
};

// With as many progress bytes as the difference file holds, each report
// is the difference bytes consumed since the last (the header's 20, each
// command's byte, length bytes, offset bytes and inserted data): one once
// more than 4096 have been, and the rest at the end.
TEST_F(PatchTest, ProgressFollowsTheDifferenceBytesConsumed) {
  const auto insert = [](int bytes) {
    return "[\"insert\", \"" + std::string((size_t)bytes * 2, 'a') + "\"]";
  };
  struct Case {
    const char* what;
    std::string ops;
    std::vector<int32> reports;
  } cases[] = {
      {"short insert", "[" + insert(16) + ", [\"end\"]]", {38}},
      {"middle insert to 4096", "[" + insert(4074) + ", [\"end\"]]", {4097}},
      {"middle insert to 4097", "[" + insert(4075) + ", [\"end\"]]", {4097, 1}},
      {"copy with a 2-byte offset, then to 4097",
       "[[\"copy\", 16, 1, 2], " + insert(4072) + ", [\"end\"]]",
       {4097, 1}},
      {"middle insert past 4096, then a short one",
       "[" + insert(4112) + ", " + insert(1) + ", [\"end\"]]",
       {4134, 3}},
      {"long insert", "[" + insert(5000) + ", [\"end\"]]", {5023, 1}},
  };
  std::vector<std::string> commands;
  for (const Case& c : cases) commands.push_back(c.ops);
  Make(commands);
  size_t i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string patch = Patch(i++);
    ArchivePatchItem item;
    // Applied twice, the item reports the same both times.
    for (int pass = 0; pass < 2; pass++) {
      // The counter is new in each pass but the item is kept, so a remainder left in the item by
      // the first pass would show in the second.
      Counter counter;
      SPackData reader(&counter);
      item.SetProgressTarget(&reader);
      ASSERT_EQ(item.ApplyPatch(dir.file("old").c_str(), dir.file("new").c_str(), patch.c_str(),
                                (int64)readFile(patch).size()),
                0);
      EXPECT_EQ(counter.reports, c.reports) << "pass " << pass;
      // The reader is destroyed at the end of the pass, so the item must let go of it first.
      item.SetProgressTarget(nullptr);
    }
  }
}

TEST_F(PatchTest, AWholeDiffRebuildsTheNewFileAndReportsItsProgress) {
  std::string old = readFile(dir.file("old")).substr(0, 300000);
  // Against the old file, 13 bytes are inserted at 1000, the bytes from 51000 to 59999 are
  // dropped, and the 40000 from 160000 on give way to 5000 of 'z'. The result has 256013 bytes.
  std::string changed = old.substr(0, 1000) + "inserted text" + old.substr(1000, 50000) +
                        old.substr(60000, 100000) + std::string(5000, 'z') + old.substr(200000);
  writeFile(dir.file("old"), old);
  writeFile(dir.file("changed"), changed);
  ASSERT_EQ(testsupport::run(testsupport::python3() + " " + tool("mkpatch.py") + " " +
                             dir.file("old") + " " + dir.file("changed") + " " + dir.file("patch")),
            0);
  Counter counter;
  SPackData reader(&counter);
  ArchivePatchItem item;
  item.SetProgressTarget(&reader);
  ASSERT_EQ(item.ApplyPatch(dir.file("old").c_str(), dir.file("new").c_str(),
                            dir.file("patch").c_str(), 250000),
            0);
  EXPECT_EQ(readFile(dir.file("new")), changed);
  // The 250000 passed to ApplyPatch is the progress to hand out in total, whatever the size of the
  // patch, and the tolerance of 1 leaves room for rounding.
  EXPECT_NEAR((double)counter.total, 250000.0, 1.0);
  // At most one report per 4096 bytes of difference data, plus the last.
  EXPECT_LE(counter.messages, (int)(readFile(dir.file("patch")).size() / 4096) + 2);
}

}  // namespace
