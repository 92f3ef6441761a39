// Packing and restoring nodes: Python decodes what AddNodeEntry writes,
// ExtractNode restores what mkpkg.py stores, getfattr compares the
// attributes, and progress answers can cancel.
#include "InstallMessages.h"
#include "InstallPack.h"
#include "SPackData.h"
#include "enginetest.h"

#include <Directory.h>
#include <Errors.h>
#include <File.h>
#include <Message.h>

#include <gtest/gtest.h>

using namespace enginetest;
using testsupport::readFile;
using testsupport::shellQuote;
using testsupport::writeFile;

namespace {

// Answers progress, cancelling from the `cancelAt`th message on.
class Answerer : public ProgressSink {
 public:
  explicit Answerer(int cancelAt = 0) : fCancelAt(cancelAt) {}
  // True goes back only for the message whose number equals fCancelAt. Counting starts at 1, so
  // the default 0 never cancels, and a caller that went on after a true would get false again and
  // show up as a higher count in `messages`. The sink also checks that each message carries a byte
  // count, and `total` sums those counts.
  bool Answer(BMessage* progress) override {
    EXPECT_EQ(progress->what, (uint32)kInstallBytes);
    int32 bytes = 0;
    EXPECT_EQ(progress->FindInt32("bytes", &bytes), B_OK);
    total += bytes;
    return ++messages == fCancelAt;
  }
  int messages = 0;
  int64 total = 0;

 private:
  int fCancelAt;
};

// Each test gets a fresh directory with one source file that has both data and attributes.
// `contents` stays in memory as the reference for what a restore must give back.
class NodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here also skips the test body, since without setfattr the source file could not get
    // its attributes. The tests that read attributes back with getfattr ask for that tool
    // themselves.
    if (!testsupport::haveTool("setfattr")) GTEST_SKIP();
    contents = std::string(40000, 0);
    // i * 31 alone repeats every 256 bytes, so all 16 KiB chunks would look alike. The i / 97 term
    // shifts the pattern: byte 0 is 0 while byte 16384 is 168, so a swapped or repeated chunk
    // fails the comparison.
    for (size_t i = 0; i < contents.size(); i++) contents[i] = (char)(i * 31 + i / 97);
    source = dir.file("source");
    writeFile(source, contents);
    // A type of the kit's earlier layout, and other programs' values (one
    // starting like a type code but not of its shape, one of 4 bytes, an
    // empty one).
    ASSERT_EQ(testsupport::run("setfattr -n user.kind -v 0x4d494d53746578742f706c61696e00 " +
                               source + " && setfattr -n user.note -v 0x4c4f4e4700000000cafe " +
                               source + " && setfattr -n user.colour -v blue " + source +
                               " && setfattr -n user.empty -v '' " + source),
              0);
  }

  // The "user." attributes of a file as getfattr dumps them (names and
  // hex values, without the file line).
  std::string Attributes(const std::string& path) {
    // The file line has to go because it names the path, which differs between files. getfattr
    // ends its dump with a blank line, which is why the expected strings close with two newlines.
    // A file without such attributes gives an empty string.
    return testsupport::runOutput("getfattr -d -m '^user\\.' -e hex " + shellQuote(path) +
                                  " | tail -n +2");
  }

  testsupport::TempDir dir;
  std::string contents;
  std::string source;
};

TEST_F(NodeTest, PythonDecodesAPackedFileByteForByte) {
  REQUIRE_TOOL("getfattr", "attr");
  {
    // The inner scope closes both files before Python opens the packed node.
    BFile file(source.c_str(), B_READ_ONLY);
    BFile out(dir.file("node").c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
    FileIO stream(&out);
    Answerer progress;
    SPackData pack(&progress);
    ASSERT_EQ(pack.AddNodeEntry(&stream, &file, B_FILE_NODE), 0);
    // Progress reports every byte read from the file.
    EXPECT_EQ(progress.total, (int64)contents.size());
    // 40000 bytes split into 16384 + 16384 + 7232. The attributes add neither messages nor bytes
    // to the total.
    EXPECT_EQ(progress.messages, 3);  // 16 KiB chunks
  }
  std::string decoded = dir.file("decoded.json");
  // The unpacking in the script also checks counts: exactly one top record, with exactly two
  // children. Each attribute must hold name, type and data in that order, but the attributes are
  // compared as a dictionary, so their own order is free. The mask turns a type code read as a
  // negative number into its unsigned form, and n[5:] drops "user.".
  ASSERT_EQ(testsupport::run(testsupport::python3() + " " + tool("lspkg.py") + " --records " +
                             dir.file("node") + " > " + decoded),
            0);
  // The node, its data record first, then the attributes as the xattrs
  // hold them (read as the tools read them: typed, else raw bytes).
  EXPECT_TRUE(
      python("import os\n"
             "[node] = json.load(open('" +
             decoded +
             "'))\n"
             "assert node['tag'] == 'FiDa', node['tag']\n"
             "data, attrs = node['children']\n"
             "assert data['tag'] == 'FiMF' and data['codec'] == 2\n"
             "assert bytes.fromhex(data['hex']) == open('" +
             source +
             "','rb').read()\n"
             "assert attrs['tag'] == 'FBeA'\n"
             "seen = {}\n"
             "for a in attrs['children']:\n"
             "    f = {c['tag']: c for c in a['children']}\n"
             "    assert [c['tag'] for c in a['children']] == ['BeAN', 'BeAT', 'BeAD']\n"
             "    seen[f['BeAN']['text']] = (f['BeAT']['value'] & 0xFFFFFFFF, "
             "bytes.fromhex(f['BeAD']['hex']))\n"
             "from mkpkg import decode_attr\n"
             "want = {n[5:]: decode_attr(os.getxattr('" +
             source + "', n)) for n in os.listxattr('" + source +
             "')}\n"
             "assert want['colour'] == (0x52415754, b'blue'), want\n"
             "assert want['empty'] == (0x52415754, b''), want\n"
             "assert seen == want, (seen, want)\n"));

  // A folder has no data record; other flavors are refused.
  MMallocIO out;
  BNode folder(dir.path().c_str());
  SPackData pack(nullptr);
  ASSERT_EQ(pack.AddNodeEntry(&out, &folder, B_DIRECTORY_NODE), 0);
  // The explicit length 11 is needed because the bytes contain zeros, which would end a plain C
  // string: 4 for the tag, 3 for the bytes after it, 4 for the next tag. The literal is split
  // after \x04 because F, B, e and A are hex digits and would be read as part of the escape.
  EXPECT_EQ(std::string(out.Buffer(), 11), std::string("FoDa\0\0\x04"
                                                       "FBeA",
                                                       11));
  EXPECT_EQ(pack.AddNodeEntry(&out, &folder, (node_flavor)0), B_ERROR);
}

TEST_F(NodeTest, RestoresAStoredFileOverALongerOneWithItsAttributes) {
  REQUIRE_TOOL("getfattr", "attr");
  std::string tree = dir.file("tree");
  // cp -a carries the extended attributes along with the data; a plain copy could drop them and
  // leave nothing to restore.
  ASSERT_EQ(testsupport::run("mkdir " + tree + " && cp -a " + source + " " + tree + "/f"), 0);
  ASSERT_TRUE(makePackage(tree, "{}", dir.file("p.pkg")));
  // The stored node of "f" is the second one (after the top folder's).
  std::string listing = testsupport::runOutput(
      testsupport::python3() + " " + tool("lspkg.py") + " " + dir.file("p.pkg") + " | " +
      testsupport::python3() +
      " -c \"import json,sys; c = json.load(sys.stdin)['catalog']['children'][1];"
      " print([x['value'] for x in c['children'] if x['tag'] == 'OffT'][0])\"");
  int64 offset = std::stoll(listing);

  std::string target = dir.file("restored");
  // With 100000 bytes against 40000 stored, a restore that only overwrote the start would leave
  // 60000 bytes of 'L' at the end.
  writeFile(target, std::string(100000, 'L'));  // longer than the stored file
  entry_ref ref;
  BEntry(dir.file("p.pkg").c_str()).GetRef(&ref);
  InstallPack package(ref, false);
  ASSERT_NE(package.Entry(), nullptr);
  Answerer progress;
  package.SetProgressSink(&progress);
  // SetFile answers false on success, and the test runs it before extracting.
  ASSERT_FALSE(package.SetFile());
  // Opened without B_ERASE_FILE, so cutting the old tail is left to ExtractFile.
  BFile file(target.c_str(), B_READ_WRITE);
  ASSERT_EQ(package.ExtractFile(&file, offset), 0);
  EXPECT_EQ(readFile(target), contents);
  // Other programs' values come back byte for byte, and so does a typed
  // value of the earlier layout.
  EXPECT_EQ(Attributes(target),
            "user.colour=0x626c7565\nuser.empty=0x\n"
            "user.kind=0x4d494d53746578742f706c61696e00\n"
            "user.note=0x4c4f4e4700000000cafe\n\n");
  EXPECT_EQ(progress.total, (int64)contents.size());  // bytes written to the file
}

TEST_F(NodeTest, UnknownRecordsAreSkippedAndAFileNodeGivesAFolderOnlyItsAttributes) {
  REQUIRE_TOOL("getfattr", "attr");
  std::string stream = dir.file("stream");
  // Unknown records sit at every level: beside the data, between attributes, and inside an
  // attribute before the type, before the data and after it. Known tags with the wrong kind of
  // value, such as 'BeAN' as a number or 'FiMF' as a string, must not replace the values already
  // read. The last attribute has no name and must leave nothing behind.
  ASSERT_TRUE(
      python("attr = lambda n, d, extra=b'', late=b'', after=b'': R.container('BeAI',"
             " R.string('BeAN', n), extra, R.int32('BeAT', 0x52415754), late, R.binary('BeAD', d),"
             " after)\n"
             "open('" +
             stream +
             "','wb').write(R.container('FiDa', R.binary('FiMF', b'data'),"
             " R.string('Xtra', 'skip me'), R.binary('Xbin', b'zz'), R.string('FiMF', 'no'),"
             " R.container('FBeA', attr('one', b'1', R.container('What', R.int64('Deep', 5))),"
             " R.int32('Odd!', 3), attr('two', b'22', late=R.int32('Size', 9) +"
             " R.string('Nick', 'other') + R.int32('BeAN', 7) + R.string('BeAT', 'x') +"
             " R.string('BeAD', 'q'), after=R.binary('Bin!', b'9')),"
             " R.container('BeAI', R.int32('BeAT', 0x52415754), R.binary('BeAD', b'3')))))\n"
             "open('" +
             stream + "-empty','wb').write(R.container('FiDa', R.binary('FiMF', b'')))\n"));
  struct Case {
    const char* what;
    bool folder;
  };
  // The same stream goes to both kinds of target. For the folder the data record has to be passed
  // over so that the attributes behind it are still reached.
  for (const Case& c : {Case{"file", false}, Case{"folder", true}}) {
    std::string target = dir.file(c.what);
    std::unique_ptr<BNode> node;
    if (c.folder) {
      ASSERT_EQ(testsupport::run("mkdir " + target), 0);
      node = std::make_unique<BNode>(target.c_str());
    } else {
      node = std::make_unique<BFile>(target.c_str(), B_READ_WRITE | B_CREATE_FILE);
    }
    // Reopened for each case because extracting moves the stream's position.
    BFile file(stream.c_str(), B_READ_ONLY);
    FileIO in(&file);
    SPackData pack(nullptr);
    ASSERT_EQ(pack.ExtractNode(&in, node.get()), 0) << c.what;
    EXPECT_EQ(Attributes(target), "user.one=0x31\nuser.two=0x3232\n\n") << c.what;
    if (!c.folder) {
      EXPECT_EQ(readFile(target), "data");
    }
  }
  // An empty stored file restored over a longer one leaves it empty.
  const std::string longer = dir.file("longer");
  writeFile(longer, "longer than nothing");
  BFile empty((stream + "-empty").c_str(), B_READ_ONLY);
  FileIO in(&empty);
  // No B_ERASE_FILE here either: with no bytes to write, the old text goes only if ExtractNode
  // sets the length itself.
  BFile target(longer.c_str(), B_READ_WRITE);
  SPackData pack(nullptr);
  ASSERT_EQ(pack.ExtractNode(&in, &target), 0);
  EXPECT_EQ(readFile(longer), "");
}

TEST_F(NodeTest, ACancelledProgressAnswerEndsTheRestoreAtTheNextChunk) {
  std::string stream = dir.file("stream");
  ASSERT_TRUE(python("open('" + stream +
                     "','wb').write(R.container('FiDa',"
                     " R.binary('FiMF', bytes(range(256)) * 1024, level=0)))\n"));
  BFile file(stream.c_str(), B_READ_ONLY);
  FileIO in(&file);
  BFile target(dir.file("t").c_str(), B_READ_WRITE | B_CREATE_FILE);
  // The data is 256 KiB, sixteen times 16 KiB, and the first answer already cancels. A count of
  // exactly 1 shows that nothing more was reported after it.
  Answerer progress(1);
  SPackData pack(&progress);
  EXPECT_EQ(pack.ExtractNode(&in, &target), B_CANCELED);
  EXPECT_EQ(progress.messages, 1);
}

TEST_F(NodeTest, DamagedNodesFailWithAtMostOneMessage) {
  // `record` is a Python expression that builds the damaged stream, and `messages` is the exact
  // number of alerts expected while it is extracted.
  struct Case {
    const char* what;
    const char* record;
    size_t messages;
  };
  // The corrupt cases change the bits of byte 60 and keep the length, so the damage is in the
  // content and not a cut. The bomb is 17 MiB of zeros, which pack very small. The nested case
  // closes all its 71 containers, so depth is the only thing wrong with it.
  const Case cases[] = {
      {"not a node", "R.container('Fold', R.end())", 0},
      {"corrupt zlib",
       "(lambda b: b[:60] + bytes([b[60] ^ 0x55]) + b[61:])"
       "(R.container('FiDa', R.binary('FiMF', bytes(range(256)) * 64)))",
       1},
      {"attribute bomb",
       "R.container('FiDa', R.container('FBeA', R.container('BeAI',"
       " R.string('BeAN', 'a'), R.binary('BeAD', bytes(17 << 20)))))",
       0},
      {"corrupt attribute",
       "(lambda b: b[:60] + bytes([b[60] ^ 0x55]) + b[61:])(R.container('FiDa',"
       " R.container('FBeA', R.container('BeAI', R.string('BeAN', 'a'),"
       " R.binary('BeAD', bytes(range(256)) * 64)))))",
       1},
      {"attribute longer than it says",
       "R.container('FiDa', R.container('FBeA', R.container('BeAI', R.string('BeAN', 'a'),"
       " R.binary('BeAD', b'0123456789', unpacked=4))))",
       0},
      {"cut node", "R.container('FiDa', R.binary('FiMF', b'abc'))[:-9]", 1},
      {"nested too deep", "R.header('FiDa', 4) + R.header('Xtra', 4) * 70 + R.end() * 71", 0},
  };
  std::vector<std::pair<std::string, std::string>> streams;
  for (const Case& c : cases) streams.push_back({dir.file(c.what), c.record});
  ASSERT_TRUE(writeRecords(streams));
  for (const Case& c : cases) {
    BFile file(dir.file(c.what).c_str(), B_READ_ONLY);
    FileIO in(&file);
    BFile target(dir.file("t").c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
    // Made anew in each round before extracting, so the count belongs to this case alone.
    AlertRecorder alerts;
    SPackData pack(nullptr);
    // Any negative status will do; the exact code is not part of the check.
    EXPECT_LT(pack.ExtractNode(&in, &target), 0) << c.what;
    EXPECT_EQ(alerts.texts().size(), c.messages) << c.what;
    // A bad attribute record leaves no half value.
    EXPECT_EQ(Attributes(dir.file("t")).find("user.a"), std::string::npos) << c.what;
  }
}

// One attribute as a stream: writes grow it, seeks from the start, the
// position or the end stop at 0 and past the end extend it.
TEST_F(NodeTest, AnAttributeStreamSeeksLikeAFile) {
  BNode node(source.c_str());
  SAttrIO io(&node, "stream", 'RAWT');
  ASSERT_EQ(io.Write("hello", 5), 5);
  EXPECT_EQ(io.Position(), 5);
  // The cases run in order and each starts where the one before ended, first at 5. From 3, going
  // back 4 would give -1 and stops at 0. Two past the end of 5 gives 7, and the next case finds
  // the end at 7, which proves the attribute grew. An unknown mode is refused.
  struct Case {
    off_t offset;
    uint32 mode;
    off_t result;
  } cases[] = {
      {1, SEEK_SET, 1},  {2, SEEK_CUR, 3}, {-4, SEEK_CUR, 0}, {-1, SEEK_END, 4},
      {-9, SEEK_END, 0}, {2, SEEK_END, 7}, {0, SEEK_END, 7},  {1, 99, B_BAD_VALUE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(io.Seek(c.offset, c.mode), c.result) << c.offset << " from " << c.mode;
  ASSERT_EQ(io.Seek(1, SEEK_SET), 1);
  // Zero filled, so the three bytes read are already terminated for the string comparison.
  char read[8] = {};
  EXPECT_EQ(io.Read(read, 3), 3);
  EXPECT_STREQ(read, "ell");
  EXPECT_EQ(io.Position(), 4);
}

}  // namespace
