// The self-extracting installer: mkpkg.py --append-to lays out the
// executable's ".rsrc" section with 'INsz', objcopy and the file size
// judge the offset, and the package reader finds the appended package.
#include "InstallPack.h"
#include "enginetest.h"

#include <Entry.h>
#include <Errors.h>
#include <File.h>
#include <Resources.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

using enginetest::AlertRecorder;
using enginetest::tool;
using testsupport::readFile;
using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Checks that a package appended to an executable can be found again through the size resource in
// the ".rsrc" section. The fixture prepares a small tree, a manifest and a copy of the running
// test program; append() hands them to mkpkg.py, and the tests hold the result against objcopy's
// dump, InstallPack and lspkg.py. Further tests cover resources that were there before, an offset
// that is missing or impossible, and resource tables cut short. The last test works in memory and
// needs neither the fixture nor objcopy.
const char* kManifest = R"({"name": "Demo", "groups": [{"name": "Base"}],
  "default_dests": [{"path": "/boot/apps"}]})";

// What lspkg.py says of a file: its exit status and its output.
struct Decoded {
  int status;
  std::string text;
};

// lspkg.py's verdicts on the files, from one Python run (its start-up is
// paid once): each as its status and the length of its output on a line,
// then the output. Fewer verdicts than files when the run failed.
std::vector<Decoded> lspkg(const std::vector<std::string>& files) {
  // The script takes the tools directory as sys.argv[1] and the files after it. Standard output is
  // caught per file, so that its length can be written ahead of it; standard error is caught too
  // and dropped, which keeps messages out of the verdicts.
  std::string command = testsupport::python3() + " -c " +
                        shellQuote(
                            "import contextlib, io, sys\n"
                            "sys.path.insert(0, sys.argv[1])\n"
                            "import lspkg\n"
                            "for name in sys.argv[2:]:\n"
                            "    out = io.StringIO()\n"
                            "    with contextlib.redirect_stdout(out), "
                            "contextlib.redirect_stderr(io.StringIO()):\n"
                            "        status = lspkg.main(['lspkg.py', name])\n"
                            "    text = out.getvalue().encode()\n"
                            "    sys.stdout.buffer.write(b'%d %d\\n' % (status, len(text)) "
                            "+ text)\n") +
                        " " + shellQuote(INSTALLER_TOOLS);
  for (const std::string& file : files) command += " " + shellQuote(file);
  std::istringstream said(testsupport::runOutput(command));
  std::vector<Decoded> verdicts;
  // The length lets a text hold spaces and newlines: for a line "0 5" followed by "hello",
  // ignore(1) skips the newline and read() takes exactly five bytes. Output that ends inside a
  // text stops the loop without a verdict for that file, so callers must check the count before
  // they index.
  for (Decoded d; said >> d.status;) {
    size_t length = 0;
    said >> length;
    said.ignore(1);
    d.text.resize(length);
    if (!said.read(&d.text[0], (std::streamsize)length)) break;
    verdicts.push_back(d);
  }
  return verdicts;
}

// googletest makes a new fixture object for each test, so the directory and the inputs in it are
// not shared and a test may add files freely.
class SelfExtracting : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TOOL("objcopy", "binutils");
    tree = dir.file("Demo");
    ASSERT_EQ(0, run("mkdir -p " + tree + " && printf hello > " + tree + "/readme"));
    writeFile(dir.file("m.json"), kManifest);
    // Any ELF executable carries the package; this test program is one.
    ASSERT_EQ(0, run("cp /proc/" + std::to_string(getpid()) + "/exe " + dir.file("stub")));
  }

  // Returns the exit status of mkpkg.py, 0 for success. The result goes to a path of its own, so
  // the stub stays without a package and can be used again later in the test.
  int append(const std::string& stub, const std::string& out) {
    return run(testsupport::python3() + " " + tool("mkpkg.py") + " --append-to " +
               shellQuote(stub) + " " + shellQuote(tree) + " " + dir.file("m.json") + " " +
               shellQuote(out));
  }

  static int64 fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
  }

  TempDir dir;
  std::string tree;
};

TEST_F(SelfExtracting, SizeResourceNamesWhereTheAppendedPackageStarts) {
  ASSERT_EQ(0, run(testsupport::python3() + " " + tool("mkpkg.py") + " " + tree + " " +
                   dir.file("m.json") + " " + dir.file("plain.pkg")));
  ASSERT_EQ(0, append(dir.file("stub"), dir.file("inst")));
  std::string plain = readFile(dir.file("plain.pkg"));
  std::string whole = readFile(dir.file("inst"));
  // The package lies at the very end of the file, so the difference of the sizes is its start:
  // 50000 bytes with a package of 2000 would give 48000.
  int64 start = (int64)whole.size() - (int64)plain.size();
  // A negative start would become a huge size_t and make substr() throw, so the test has to stop
  // here first.
  ASSERT_GT(start, 0);
  EXPECT_EQ(plain, whole.substr((size_t)start));

  // objcopy's view of the section: the table's last four bytes are the
  // big-endian offset, equal to the size of the executable part.
  ASSERT_EQ(0, run("objcopy --dump-section .rsrc=" + dir.file("rsrc") + " " + dir.file("inst") +
                   " " + dir.file("scratch")));
  std::string section = readFile(dir.file("rsrc"));
  ASSERT_GE(section.size(), 4u);
  // Unsigned bytes keep values from 0x80 up from being sign-extended in the shifts. The bytes 00
  // 01 00 00 give 65536.
  const uint8* tail = reinterpret_cast<const uint8*>(section.data() + section.size() - 4);
  EXPECT_EQ(start, (int64)(((uint32)tail[0] << 24) | (tail[1] << 16) | (tail[2] << 8) | tail[3]));

  // Must exist before the pack is opened, so that an alert raised by the constructor is recorded
  // and can be shown when the open fails.
  AlertRecorder alerts;
  entry_ref ref;
  ASSERT_EQ(B_OK, get_ref_for_path(dir.file("inst").c_str(), &ref));
  InstallPack pack(ref, true);
  ASSERT_NE(nullptr, pack.Entry()) << alerts.last();
  EXPECT_EQ(start, pack.PackageStart());
  PackAttrib attributes;
  ASSERT_EQ(0, pack.NewReadAttributes(&attributes));
  ASSERT_NE(nullptr, attributes.name);
  EXPECT_STREQ("Demo", attributes.name);
  EXPECT_TRUE(alerts.texts().empty());

  // The independent decoder finds the same package through 'INsz'.
  const std::vector<Decoded> decoded =
      lspkg({dir.file("inst"), dir.file("plain.pkg"), dir.file("stub")});
  // A failed Python run yields fewer verdicts, and indexing would then run past the vector. The
  // installer and the plain package must decode to the same text, so the executable in front must
  // leave no trace in it.
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[0].status, 0);
  EXPECT_EQ(decoded[0].text, decoded[1].text);
  EXPECT_EQ(decoded[2].status, 1) << "an executable without a package is malformed";
}

TEST_F(SelfExtracting, ResourcesAlreadyInTheExecutableAreKept) {
  // A ".rsrc" table with one 'TEXT' 128 "about" resource, made by Python.
  ASSERT_TRUE(
      enginetest::python("open('" + dir.file("text.rsrc") +
                         "','wb').write(b'RSRC' + struct.pack('<I',1) + "
                         "struct.pack('<IiII', R.tag_value('TEXT'), 128, 5, 2) + b'abouthi')"));
  // The lengths 5 and 2 in the table split its last seven bytes into the name "about" and the data
  // "hi", which the checks below expect back.
  ASSERT_EQ(0, run("objcopy --add-section .rsrc=" + dir.file("text.rsrc") + " " + dir.file("stub") +
                   " " + dir.file("stub2")));
  ASSERT_EQ(0, append(dir.file("stub2"), dir.file("inst")));
  BFile file(dir.file("inst").c_str(), B_READ_ONLY);
  BResources resources(&file);
  ASSERT_EQ(B_OK, resources.InitCheck());
  // The 'TEXT' resource from before plus the 'INsz' that mkpkg.py adds.
  EXPECT_EQ(2, resources.CountResources());
  size_t size = 0;
  const char* name = nullptr;
  const void* text = resources.LoadResource('TEXT', 128, &size);
  ASSERT_NE(nullptr, text);
  // The data carries no terminating zero, so the string is built from the size that LoadResource()
  // reported.
  EXPECT_EQ("hi", std::string(static_cast<const char*>(text), size));
  ASSERT_TRUE(resources.GetResourceInfo('TEXT', 128, &name, &size));
  EXPECT_STREQ("about", name);
  EXPECT_TRUE(resources.HasResource('TEXT', "about"));
  EXPECT_TRUE(resources.HasResource('INsz', 0));
}

TEST_F(SelfExtracting, ExecutablesWithoutAUsableSizeResourceAreRefused) {
  ASSERT_EQ(0, append(dir.file("stub"), dir.file("inst")));
  // An 'INsz' past the file's end, written over the real one.
  std::string whole = readFile(dir.file("inst"));
  // With the second name objcopy writes its copy to "scratch"; with one name it would rewrite
  // "inst" in place.
  ASSERT_EQ(0, run("objcopy --dump-section .rsrc=" + dir.file("rsrc") + " " + dir.file("inst") +
                   " " + dir.file("scratch")));
  std::string section = readFile(dir.file("rsrc"));
  // The section's bytes stand unchanged in the file, so searching for the dump gives its position
  // without reading ELF headers.
  size_t at = whole.find(section);
  ASSERT_NE(std::string::npos, at);
  std::string past = whole;
  // The offset is the last four bytes of the table, high byte first, so this writes 0x7fffffff, or
  // 2147483647. Four bytes replace four, so nothing else in the file moves.
  past.replace(at + section.size() - 4, 4, std::string("\x7f\xff\xff\xff", 4));
  writeFile(dir.file("past"), past);

  struct Case {
    const char* file;
    const char* text;
  } cases[] = {
      {"stub", "Could not read the size resource."},  // no ".rsrc" at all
      {"past", "Could not read the size resource."},
      {"missing", "Could not find specified package file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    AlertRecorder alerts;
    entry_ref ref;
    // The result is not checked, because "missing" has no file behind it and the pack itself has
    // to report that.
    get_ref_for_path(dir.file(c.file).c_str(), &ref);
    InstallPack pack(ref, true);
    EXPECT_EQ(nullptr, pack.Entry());
    // The recorder is new for each case, so this means exactly one alert per failed open, not one
    // followed by others.
    ASSERT_EQ(1u, alerts.texts().size());
    EXPECT_EQ(c.text, alerts.last());
  }
}

TEST(ResourceTable, EveryCutOfATableIsRefusedAndTheWholeOneRead) {
  // The explicit length of 8 keeps the zero bytes, at which a plain literal would end. The count
  // of 2 is stored low byte first.
  std::string table("RSRC\x02\0\0\0", 8);
  // Appends four 32-bit fields in the host's byte order, then the name and the data with no
  // padding. This agrees with the header's count on a little-endian host.
  auto item = [&](uint32 type, int32 id, const std::string& name, const std::string& data) {
    uint32 fields[4] = {type, (uint32)id, (uint32)name.size(), (uint32)data.size()};
    table += std::string(reinterpret_cast<const char*>(fields), sizeof(fields)) + name + data;
  };
  item('INsz', 0, "", std::string("\0\0\1\0", 4));
  item('BMAP', 7, "question", "pixels");
  // The table is 8 + 20 + 30 = 58 bytes, so the cuts run from 0 to 57. Cut 28 ends exactly after
  // the first item; even then that item must not be kept, since the header promises two.
  for (size_t cut = 0; cut < table.size(); cut++) {
    BResources resources;
    EXPECT_EQ(B_BAD_VALUE, resources.SetToSection(table.data(), cut)) << cut;
    EXPECT_EQ(0, resources.CountResources());
  }
  BResources resources;
  ASSERT_EQ(B_OK, resources.SetToSection(table.data(), table.size()));
  uint8 start[8];
  // The buffer has room for 8 bytes, but the result is the number of bytes present: 4 here, and 2
  // for "pixels" read from offset 4. An unknown id gives an error code instead.
  EXPECT_EQ(4, resources.ReadResource('INsz', 0, start, 0, sizeof(start)));
  EXPECT_EQ(2, resources.ReadResource('BMAP', 7, start, 4, sizeof(start)));
  EXPECT_EQ(B_BAD_VALUE, resources.ReadResource('BMAP', 8, start, 0, sizeof(start)));
  EXPECT_TRUE(resources.HasResource('BMAP', "question"));
}

}  // namespace
