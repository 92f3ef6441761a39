// The package file reader on packages made by mkpkg.py: the magic and
// format-version checks, the size check, the package attributes, the
// group limit, and damaged packages of every kind.
#include "InstallPack.h"
#include "enginetest.h"

#include <Entry.h>

#include <gtest/gtest.h>

#include <string.h>

using namespace enginetest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Each test here has a package built from a JSON manifest over a tree of two small files, opens it
// with InstallPack and looks at what comes back. Opening makes the first checks: a refused package
// leaves Entry() null and puts its text in an alert, so an AlertRecorder has to exist before Open
// is called. Only a package with an entry goes on to NewReadAttributes, which fills a PackAttrib
// with texts, groups and destinations. Damaged packages start as good ones, then have bytes
// changed in memory or their attribute part replaced by a Python snippet. All files live in the
// fixture's temporary directory.
class PackageTest : public ::testing::Test {
 protected:
  // The tree must be there before any Make call. A failed assertion in SetUp keeps the test body
  // from running, so no test goes on without its input files.
  void SetUp() override {
    tree = dir.file("tree");
    ASSERT_EQ(testsupport::run("mkdir -p " + tree + "/sub && printf hello > " + tree +
                               "/a.txt && printf world > " + tree + "/sub/b"),
              0);
  }

  // The check is an EXPECT because ASSERT returns without a value and can't stand in a function
  // that returns a string. After a failure the path is still handed back, and the test fails again
  // where it uses the file. A test that needs two packages on disk at once must give them
  // different names.
  std::string Make(const std::string& manifest, const std::string& name = "p.pkg") {
    std::string out = dir.file(name);
    EXPECT_TRUE(makePackage(tree, manifest, out));
    return out;
  }

  testsupport::TempDir dir;
  std::string tree;
};

// The result of GetRef is not looked at, because a missing file has to reach InstallPack: the test
// of none.pkg expects the refusal and its text from there.
std::unique_ptr<InstallPack> Open(const std::string& path) {
  entry_ref ref;
  BEntry(path.c_str()).GetRef(&ref);
  return std::make_unique<InstallPack>(ref, false);
}

TEST_F(PackageTest, MagicChecksAndFormatVersionsAreMadeInOrder) {
  std::string good = readFile(Make("{\"format_version\": 2}"));
  struct Case {
    const char* what;
    // The offset counts from the start of the file. The table changes only offsets 0 to 7, the
    // bytes the magic checks look at.
    int at;               // byte to change (-1: none)
    uint8 value;          // its new value
    int version;          // "FVer" of the package
    const char* message;  // null: accepted
  };
  const char* newer =
      "This package file contains a newer format than is supported by this version of "
      "Vantreel.  Please upgrade to the latest version of Vantreel and then try to install "
      "this package again.\n\n";
  // The texts must equal the reader's letter for letter, so a change of wording there needs the
  // same change here. Byte 7 has two rows because the text depends on the value found: 0x0A is
  // reported as newline insertion, 0x20 as null stripping.
  const Case cases[] = {
      {"version 2", -1, 0, 2, nullptr},
      {"version 1", -1, 0, 1, nullptr},
      {"version 3", -1, 0, 3, newer},
      {"name", 1, 'X', 2, "Invalid package file."},
      {"name's last letter", 2, 'X', 2, "Invalid package file."},
      {"control", 3, 0x00, 2, "The package file is corrupt (control character stripping)"},
      {"high bit", 4, 0x7F, 2, "The package file is corrupt (high-bit strippping)"},
      {"newline", 5, 0x0D, 2, "The package file is corrupt (newline conversion)"},
      {"return", 6, 0x0A, 2, "The package file is corrupt (carriage return converstion"},
      {"newline insertion", 7, 0x0A, 2, "The package file is corrupt (newline insertion)"},
      {"null", 7, 0x20, 2, "The package file is corrupt (null stripping)"},
      // Two faults at once: the earlier check speaks.
      {"name before control", 0, 'Q', 2, "Invalid package file."},
  };
  for (const Case& c : cases) {
    // Version 2 rows reuse the bytes already in memory; versions 1 and 3 are built anew as v.pkg,
    // so that the version is the only thing that differs in them.
    std::string bytes =
        c.version == 2
            ? good
            : readFile(Make("{\"format_version\": " + std::to_string(c.version) + "}", "v.pkg"));
    if (c.at >= 0) bytes[c.at] = (char)c.value;
    // The table has put 'Q' at byte 0, and this adds the zero that alone gives the control
    // character text. Getting the name text instead proves the order of the checks. The row is
    // found by its label, so renaming it there alone would drop the second fault while the test
    // still passed.
    if (strcmp(c.what, "name before control") == 0) bytes[3] = 0;
    writeFile(dir.file("case.pkg"), bytes);
    // A new recorder for each case keeps the count of exactly one alert below free of texts from
    // earlier cases.
    AlertRecorder alerts;
    auto pack = Open(dir.file("case.pkg"));
    if (c.message == nullptr) {
      EXPECT_NE(pack->Entry(), nullptr) << c.what;
      EXPECT_TRUE(alerts.texts().empty()) << c.what;
      EXPECT_EQ(pack->FormatVersion(), c.version);
    } else {
      EXPECT_EQ(pack->Entry(), nullptr) << c.what;
      ASSERT_EQ(alerts.texts().size(), 1u) << c.what;
      // Only the start of the alert is compared, so a row may hold the beginning of a longer text.
      EXPECT_EQ(alerts.last().compare(0, strlen(c.message), c.message), 0)
          << c.what << ": " << alerts.last();
    }
  }
}

TEST_F(PackageTest, ShortAndMissingFilesAreRefusedWithTheirTexts) {
  // The slack makes the header declare 100 bytes more than the file has. For a file of 500 bytes
  // the alert would read 600 expected, 500 current.
  std::string path = Make("{\"size_slack\": 100}");
  off_t size = (off_t)readFile(path).size();
  AlertRecorder alerts;
  EXPECT_EQ(Open(path)->Entry(), nullptr);
  EXPECT_EQ(alerts.last(), "The archive data size is incorrect.\n(" + std::to_string(size + 100) +
                               " expected, " + std::to_string(size) + " current)");
  // These four bytes are a correct beginning, so the refusal comes from the length and not from
  // the name check.
  writeFile(dir.file("short.pkg"), "ZiD\x1a");
  EXPECT_EQ(Open(dir.file("short.pkg"))->Entry(), nullptr);
  // A search with rfind limited to position 0 is a test for a prefix; what follows the bracket is
  // not compared.
  EXPECT_EQ(alerts.last().rfind("Could not read complete file header (", 0), 0u);
  EXPECT_EQ(Open(dir.file("none.pkg"))->Entry(), nullptr);
  EXPECT_EQ(alerts.last(), "Could not find specified package file.");
}

TEST_F(PackageTest, ReadsThePackageAttributes) {
  std::string path = Make(R"({
    "name": "Demo", "description": "A demo", "licence": "Terms", "help": "Help text",
    "licence_styles": "styles", "create_top_folder": true, "folder_choosable": true,
    "script_fails": true,
    "groups": [{"name": "Base", "description": "B", "help": ""},
               {"name": "Extra", "description": "E", "help": "More"}],
    "group_order": [1, -1, 2, 7, 0],
    "default_dests": [{"path": "/boot/apps", "code": 1002}, {"path": "/boot/home"}],
    "custom_dests": [{"path": "rel/dir"}, {"title": "Tracker", "signature": "app/x", "size": 12},
                     {"title": "No signature", "size": 3}, {"signature": "app/y", "size": 4}]
  })");
  AlertRecorder alerts;
  auto pack = Open(path);
  ASSERT_NE(pack->Entry(), nullptr);
  PackAttrib attributes;
  ASSERT_EQ(pack->NewReadAttributes(&attributes), 0);
  EXPECT_STREQ(attributes.name, "Demo");
  EXPECT_STREQ(attributes.description, "A demo");
  EXPECT_STREQ(attributes.licence, "Terms");
  // The size counts the five letters of "Terms" without an ending zero.
  EXPECT_EQ(attributes.licenceSize, 5u);
  EXPECT_STREQ(attributes.help, "Help text");
  EXPECT_STREQ(attributes.licenceStyles, "styles");
  EXPECT_TRUE(attributes.createTopFolder);
  EXPECT_TRUE(attributes.folderChoosable);
  EXPECT_TRUE(attributes.scriptFailureFails);

  // The install brackets hold no state of their own.
  EXPECT_EQ(pack->BeginDecompression(), 0);
  EXPECT_EQ(pack->ResetDecompress(), 0);
  EXPECT_EQ(pack->EndDecompression(), 0);
  GroupList* groups = attributes.groups;
  ASSERT_EQ(groups->CountGroups(), 2);
  EXPECT_EQ(groups->GroupAt(0)->help, nullptr);  // an empty help text is none
  EXPECT_STREQ(groups->GroupAt(1)->help, "More");
  // Rows: Extra, separator, Base; the indexes 2 and 7 name no group and get
  // no row.
  ASSERT_EQ(groups->CountRows(), 3);
  EXPECT_EQ(groups->RowAt(0)->index, 1);
  EXPECT_EQ(groups->RowAt(1)->index, -1);
  EXPECT_EQ(groups->RowAt(2)->index, 0);
  EXPECT_EQ(groups->ViewIndexFor(1), 0);
  EXPECT_EQ(groups->ViewIndexFor(0), 1);  // group rows before it, separators not counted

  ASSERT_EQ(attributes.defaultDests.CountItems(), 2);
  EXPECT_STREQ(attributes.defaultDests.ItemAt(0)->path, "/boot/apps");
  EXPECT_EQ(attributes.defaultDests.ItemAt(0)->code, 1002);
  // The second destination has no code in the manifest, so it keeps the default kind, while the
  // first one above carries its own 1002.
  EXPECT_EQ(attributes.defaultDests.ItemAt(1)->code, kPathDestination);
  // The "DQue"s without a signature or without a title give no entry.
  ASSERT_EQ(attributes.customDests.CountItems(), 2);
  EXPECT_STREQ(attributes.customDests.ItemAt(0)->path, "rel/dir");
  // A record with both a title and a signature becomes a FindItem, one with a path a plain
  // destination. The list holds base pointers, so the cast is what tells the kinds apart, and the
  // assertion after it guards the reads of its fields.
  FindItem* find = dynamic_cast<FindItem*>(attributes.customDests.ItemAt(1));
  ASSERT_NE(find, nullptr);
  EXPECT_STREQ(find->title, "Tracker");
  EXPECT_STREQ(find->signature, "app/x");
  EXPECT_EQ(find->size, 12);
  EXPECT_TRUE(alerts.texts().empty());
}

// A destination that counts its own deletion.
class CountedDest : public DestItem {
 public:
  explicit CountedDest(int* deleted) : DestItem("dir", kPathDestination), fDeleted(deleted) {}
  // The override compiles only while the destructor of DestItem is virtual, which is also what
  // lets a delete through a DestItem pointer reach this count.
  ~CountedDest() override { ++*fDeleted; }

 private:
  // The counter belongs to the test and must outlive the item, which writes to it while being
  // destroyed.
  int* fDeleted;
};

TEST(PackAttribTest, DeletesEveryDestinationItHolds) {
  int deleted = 0;
  {
    // The inner block ends the life of the attributes before the count is read. Two items in each
    // of two lists give 4; with one item a list, a destructor that freed just the first would go
    // unnoticed.
    PackAttrib attributes;
    for (int i = 0; i < 2; i++) {
      attributes.defaultDests.AddItem(new CountedDest(&deleted));
      attributes.customDests.AddItem(new CountedDest(&deleted));
    }
  }
  EXPECT_EQ(deleted, 4);
}

TEST_F(PackageTest, AnFDstBeforeItsPathHasNoEffect) {
  std::string path = dir.file("dest.pkg");
  // The Python below cuts the file at the attribute offset, which it reads 7 bytes after the
  // "AOff" tag, past the tag, count and type of the record header. It then appends new attributes
  // and sets "FSiz" to the new length, so that the size check on opening still agrees.
  Make("{}", "dest.pkg");
  // Rewrite the attributes: one "DPat" with "FDst" first, then "PaNa".
  ASSERT_TRUE(
      python("d = bytearray(open('" + path +
             "','rb').read())\n"
             "aoff = struct.unpack('>q', d[d.index(b'AOff') + 7:][:8])[0]\n"
             "attrs = R.container('PkgA', R.container(3, R.container('DPat', R.int32('FDst', 1002),"
             " R.string('PaNa', '/p'))))\n"
             "d = d[:aoff] + attrs\n"
             "i = d.index(b'FSiz') + 7\n"
             "d[i:i + 8] = struct.pack('>q', len(d))\n"
             "open('" +
             path + "','wb').write(d)\n"));
  auto pack = Open(path);
  ASSERT_NE(pack->Entry(), nullptr);
  PackAttrib attributes;
  ASSERT_EQ(pack->NewReadAttributes(&attributes), 0);
  ASSERT_EQ(attributes.defaultDests.CountItems(), 1);
  // The 1002 came before there was a path to apply it to, so the destination has the default kind.
  EXPECT_EQ(attributes.defaultDests.ItemAt(0)->code, kPathDestination);
}

TEST_F(PackageTest, GroupsPastThe32ndAreRefusedWithTheLimitTextOnce) {
  std::string groups;
  for (int i = 0; i < 40; i++)
    groups += std::string(i ? "," : "") + "{\"name\": \"G" + std::to_string(i) + "\"}";
  std::string path = Make("{\"groups\": [" + groups + "]}");
  AlertRecorder alerts;
  auto pack = Open(path);
  PackAttrib attributes;
  ASSERT_EQ(pack->NewReadAttributes(&attributes), 0);
  EXPECT_EQ(attributes.groups->CountGroups(), 32);
  EXPECT_EQ(attributes.groups->CountRows(), 32);  // rows of refused groups name no group
  const std::string limit =
      "Sorry, no more groups can be added. There is a limit of 32 groups per package.";
  // Comparing the whole list checks the text and the count together: 40 groups are offered, 8 are
  // refused, and one alert speaks for all 8.
  EXPECT_EQ(alerts.texts(), std::vector<std::string>{limit});
  // The single alert holds for one reading of a package. A direct call on the full list is refused
  // with an alert of its own, hence two in all.
  EXPECT_FALSE(attributes.groups->AddGroup("more"));
  EXPECT_EQ(alerts.texts().size(), 2u);

  GroupList fresh;
  EXPECT_TRUE(fresh.AddGroup("one"));
  fresh.AddSeparator();
  EXPECT_TRUE(fresh.AddGroup("two"));
  EXPECT_EQ(fresh.ViewIndexFor(1), 2);
  // SetName takes a row and not a group index. The rows are "one", the separator and "two", so row
  // 2 is group 1, and naming row 1 changes nothing.
  fresh.SetName(1, "ignored");  // a separator row
  fresh.SetName(2, "renamed");
  EXPECT_STREQ(fresh.GroupAt(1)->name, "renamed");
  for (int32 row = 0; row < fresh.CountRows(); row++) fresh.RowAt(row)->selected = true;
  fresh.DeSelectAll();
  for (int32 row = 0; row < fresh.CountRows(); row++)
    EXPECT_FALSE(fresh.RowAt(row)->selected) << "row " << row;
}

// A package's group view lists each row as a block of its own, and each
// group row counts the rows before it: rows past what a view may list are
// left out, however many the package holds.
TEST_F(PackageTest, ViewRowsPastTheLimitAreLeftOut) {
  std::string path = Make("{\"groups\": [{\"name\": \"G\"}]}");
  // Rows alternate a separator and the group; all made in one Python.
  const int counts[] = {kMaxViewRows, kMaxViewRows + 1, 100000};
  std::string list;
  for (int count : counts) list += std::to_string(count) + ",";
  ASSERT_TRUE(python("d = bytearray(open('" + path +
                     "','rb').read())\n"
                     "aoff = struct.unpack('>q', d[d.index(b'AOff') + 7:][:8])[0]\n"
                     "groups = R.container(1, R.container('IGrp', R.string('GrpN', 'G')))\n"
                     "for n in [" +
                     list +
                     "]:\n"
                     "  view = R.container(2, *[R.int32('GrId', i % 2 - 1) for i in range(n)])\n"
                     "  open('" +
                     dir.file("rows") +
                     "%d.pkg' % n, 'wb').write(d[:aoff] + R.container('PkgA', groups, view))\n"));
  for (int count : counts) {
    auto pack = Open(dir.file("rows" + std::to_string(count) + ".pkg"));
    ASSERT_NE(pack->Entry(), nullptr) << count;
    PackAttrib attributes;
    ASSERT_EQ(pack->NewReadAttributes(&attributes), 0) << count;
    EXPECT_EQ(attributes.groups->CountRows(), kMaxViewRows) << count << " rows";
  }
}

// Opens a damaged package and reads what it offers; the sanitizers and the
// absence of hangs are the judges.
void ReadEverything(const std::string& path) {
  auto pack = Open(path);
  if (pack->Entry() == nullptr) return;
  PackAttrib attributes;
  // The status is ignored because a flipped bit may leave a readable package or spoil it, and
  // neither outcome is a failure here.
  pack->NewReadAttributes(&attributes);
}

TEST_F(PackageTest, DamagedPackagesAreRefusedCleanly) {
  std::string bytes = readFile(Make(R"({"name": "Demo", "licence": "Terms",
      "groups": [{"name": "A"}], "default_dests": [{"path": "/x", "code": 3}]})"));
  // Every byte of the header and of the attributes, which the reader
  // judges, and every 16th of the rest (the catalogue and the data, which
  // the package fuzz targets walk at length).
  const size_t tag = bytes.find("AOff");
  ASSERT_NE(tag, std::string::npos);
  uint64 attributes = 0;
  // The eight bytes after the 7-byte record header are the offset, highest byte first: an ending
  // of 02 10 gives 0x210, or 528. Without the uint8 cast a byte of 0x80 or more could be
  // sign-extended and fill the upper bits with ones.
  for (size_t i = tag + 7; i < tag + 15; i++) attributes = attributes << 8 | uint8(bytes[i]);
  ASSERT_LT(attributes, bytes.size());
  auto judged = [&](size_t at) {
    return at < 256 || (at >= attributes && at < attributes + 256) || at % 16 == 0 ||
           at + 16 >= bytes.size();
  };
  AlertRecorder alerts;
  // The loop stops one short of the full length, so each file is a true prefix, from the empty
  // file on, and must be refused.
  for (size_t cut = 0; cut < bytes.size(); cut++) {
    if (!judged(cut)) continue;
    writeFile(dir.file("cut.pkg"), bytes.substr(0, cut));
    auto pack = Open(dir.file("cut.pkg"));
    EXPECT_EQ(pack->Entry(), nullptr) << "prefix of " << cut << " bytes accepted";
  }
  for (size_t at = 0; at < bytes.size(); at++) {
    if (!judged(at)) continue;
    // The lowest and the highest bit stand for a small and a large change: 0x41 becomes 0x40 or
    // 0xC1. Each file starts from a fresh copy, so one bit at a time is wrong.
    for (int bit : {0, 7}) {
      std::string flipped = bytes;
      flipped[at] ^= (char)(1 << bit);
      writeFile(dir.file("flip.pkg"), flipped);
      ReadEverything(dir.file("flip.pkg"));
    }
  }
}

TEST_F(PackageTest, LengthBombsInTheAttributesAreRefused) {
  std::string path = Make("{}");
  struct Case {
    const char* what;
    const char* record;
  };
  // Each record is Python source placed inside the "PkgA" container. The 101 end records written
  // after it close the 100 nested containers and "PkgA" itself.
  const Case cases[] = {
      {"licence larger than the cap", "R.binary(7, bytes(17 << 20))"},
      {"licence longer than declared", "R.binary(7, bytes(1 << 20), unpacked=100)"},
      {"string length past the end", "R.header(13, 2) + struct.pack('>i', 0x7fffffff)"},
      {"negative string length", "R.header(13, 2) + struct.pack('>i', -5)"},
      {"containers nested too deep", "b''.join(R.header('Deep', 4) for i in range(100))"},
  };
  // Each bomb replaces the attributes of the package, all made in one Python.
  std::string records;
  for (const Case& c : cases) records += std::string(c.record) + ",\n";
  ASSERT_TRUE(python("d = bytearray(open('" + path +
                     "','rb').read())\n"
                     "aoff = struct.unpack('>q', d[d.index(b'AOff') + 7:][:8])[0]\n"
                     "for i, record in enumerate([" +
                     records +
                     "]):\n"
                     "  open('" +
                     dir.file("bomb") +
                     "%d.pkg' % i, 'wb').write(d[:aoff] + R.header('PkgA', 4) + record + "
                     "R.end() * 101)\n"));
  int i = 0;
  for (const Case& c : cases) {
    auto pack = Open(dir.file("bomb" + std::to_string(i++) + ".pkg"));
    // The package must still open, since the damage sits in the attributes and is met only when
    // they are read.
    ASSERT_NE(pack->Entry(), nullptr) << c.what;
    PackAttrib attributes;
    EXPECT_LT(pack->NewReadAttributes(&attributes), 0) << c.what;
    EXPECT_EQ(attributes.licence, nullptr) << c.what;
  }
}

}  // namespace
