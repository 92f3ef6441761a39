// The Trash's records, typed attributes at the file system's limits, and
// what volumes tell of their blocks and attribute support, judged by
// trash-cli, getfattr and setfattr.
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Node.h>
#include <Path.h>
#include <PathMap.h>
#include <Trash.h>
#include <Volume.h>

#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;

namespace {

class Trash : public ::testing::Test {
 protected:
  Trash() { EXPECT_EQ(find_directory(B_TRASH_DIRECTORY, &trash, true), B_OK); }
  std::string Make(const std::string& name, const std::string& bytes = "x") {
    std::string path = temp.file(name);
    EXPECT_TRUE(testsupport::writeFile(path, bytes));
    return path;
  }
  // What trash-list reads from the sandbox's Trash: "date time path" lines.
  std::string TrashList() {
    std::string data = platform::native_folders().data;
    return runOutput("XDG_DATA_HOME=" + shellQuote(data) + " trash-list 2>/dev/null | sort");
  }
  std::string InfoOf(const std::string& name) {
    return testsupport::readFile(platform::trash_info_folder() + "/" + name + ".trashinfo");
  }
  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
  BPath trash;
};

TEST(TrashPaths, PercentEncodingKeepsOnlyUnreservedBytesAndSlashes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"/a/b.c-d_e~f", "/a/b.c-d_e~f"},
      {"/a b/\"q\"", "/a%20b/%22q%22"},
      {"/new\nline", "/new%0Aline"},
      {"/\xff\xc3\xbc%", "/%FF%C3%BC%25"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::percent_encode_path(c.in), c.out);
}

// Names a user may really have: blanks, quotes, a newline, bytes that are
// no UTF-8. Each moved in gets a record trash-list reads back; moved out
// or removed, the record goes with it.
TEST_F(Trash, EntriesMovedInAreListedByTrashCliAndTheirRecordsFollowThem) {
  REQUIRE_TOOL("trash-list", "trash-cli");
  BDirectory into(trash.Path());
  ASSERT_EQ(into.InitCheck(), B_OK);
  const std::vector<std::string> names = {"plain", "two words", "quote\"s'",
                                          "bad\xff"
                                          "byte"};
  for (const std::string& name : names) {
    BEntry entry(Make(name).c_str());
    ASSERT_EQ(entry.MoveTo(&into), B_OK) << name;
    EXPECT_NE(InfoOf(name).find("Path=" + platform::percent_encode_path(temp.file(name))),
              std::string::npos)
        << name;
  }
  std::string listed = TrashList();
  for (const char* shown : {"/plain\n", "/two words\n", "/quote\"s'\n"})
    EXPECT_NE(listed.find(temp.path() + shown), std::string::npos) << shown << " in " << listed;
  EXPECT_NE(listed.find("bad"), std::string::npos) << listed;

  // Out again, renamed within, removed: no record outlives its entry.
  BEntry plain((std::string(trash.Path()) + "/plain").c_str());
  BDirectory back(temp.path().c_str());
  ASSERT_EQ(plain.MoveTo(&back, "restored"), B_OK);
  EXPECT_EQ(InfoOf("plain"), "");
  BEntry words((std::string(trash.Path()) + "/two words").c_str());
  ASSERT_EQ(words.Rename("renamed"), B_OK);
  EXPECT_EQ(InfoOf("two words"), "");
  EXPECT_NE(InfoOf("renamed").find("two%20words"), std::string::npos);
  ASSERT_EQ(words.Remove(), B_OK);
  EXPECT_EQ(InfoOf("renamed"), "");
  std::string after = TrashList();
  EXPECT_EQ(after.find("/plain"), std::string::npos) << after;
  EXPECT_EQ(after.find("two words"), std::string::npos) << after;
  EXPECT_NE(after.find("quote"), std::string::npos) << after;
}

// A move into the Trash that cannot leave its record is undone.
TEST_F(Trash, AMoveInWithoutRoomForTheRecordIsUndone) {
  // A file where the record folder belongs stops root as well.
  ASSERT_TRUE(testsupport::writeFile(platform::trash_info_folder(), "in the way"));
  std::string path = Make("kept");
  BEntry entry(path.c_str());
  BDirectory into(trash.Path());
  EXPECT_EQ(entry.MoveTo(&into), B_NOT_A_DIRECTORY);
  EXPECT_EQ(testsupport::readFile(path), "x");
  EXPECT_EQ(entry._Path(), path);
  EXPECT_EQ(runOutput("ls -A " + shellQuote(trash.Path())), "");
}

// A record is named after its entry, never after a path: a name that
// would lead out of the record folder writes nothing.
TEST_F(Trash, ARecordNameThatIsAPathIsRefused) {
  const std::string info = platform::trash_info_folder();
  for (const char* name : {"", "../escape", "sub/name"}) {
    EXPECT_EQ(platform::write_trash_info(name, temp.file("x")), B_BAD_VALUE) << name;
  }
  EXPECT_EQ(testsupport::readFile(info + "/../escape.trashinfo"), "");
  EXPECT_EQ(testsupport::readFile(info + "/sub/name.trashinfo"), "");
}

// Attributes: a value the file system cannot hold is a full device; a
// link carries none of its own (the node is the link's target).
TEST_F(Trash, AttributesPastTheFileSystemsRoomFailAsAFullDeviceAndLinksCarryNone) {
  REQUIRE_TOOL("getfattr", "attr");
  std::string path = Make("big");
  BNode node(path.c_str());
  if (node.WriteAttr("probe", B_STRING_TYPE, 0, "v", 2) == B_UNSUPPORTED)
    GTEST_SKIP() << "the file system keeps no user attributes";
  std::string huge(70000, 'h');  // past every Linux file system's value limit
  EXPECT_EQ(node.WriteAttr("huge", B_RAW_TYPE, 0, huge.data(), huge.size()), B_DEVICE_FULL);
  char name[B_ATTR_NAME_LENGTH];
  std::vector<std::string> names;
  while (node.GetNextAttrName(name) == B_OK) names.push_back(name);
  EXPECT_EQ(names, std::vector<std::string>{"probe"}) << "nothing half-written";

  ASSERT_EQ(symlink(path.c_str(), temp.file("link").c_str()), 0);
  BNode viaLink(temp.file("link").c_str());
  ASSERT_EQ(viaLink.WriteAttr("through", B_STRING_TYPE, 0, "t", 2), 2);
  EXPECT_EQ(runOutput("getfattr -h --absolute-names -d " + shellQuote(temp.file("link")) +
                      " 2>&1 | grep -c user.through"),
            "0\n");
  EXPECT_EQ(
      runOutput("getfattr --absolute-names -d " + shellQuote(path) + " | grep -c user.through"),
      "1\n");
}

TEST_F(Trash, VolumesTellBlocksAndWhetherTheyKeepAttributes) {
  REQUIRE_TOOL("setfattr", "attr");
  // Real volumes: B_FS_HAS_ATTR exactly where setfattr can add a user
  // attribute.
  for (const std::string& folder : {temp.path(), std::string("/dev/shm")}) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) continue;
    std::string probe = folder + "/t1-attr-probe-" + std::to_string(getpid());
    ASSERT_TRUE(testsupport::writeFile(probe, ""));
    bool canSet = run("setfattr -n user.p -v 1 " + shellQuote(probe) + " 2>/dev/null") == 0;
    unlink(probe.c_str());
    fs_info info;
    ASSERT_EQ(fs_stat_dev(dev_for_path(folder.c_str()), &info), B_OK) << folder;
    EXPECT_EQ((info.flags & B_FS_HAS_ATTR) != 0, canSet) << folder;
    EXPECT_GT(info.block_size, 0) << folder;
  }

  // A fake volume: sizes in blocks of its own size; the index calls are
  // harmless no-ops.
  ASSERT_EQ(mkdir(temp.file("full").c_str(), 0755), 0);
  platform::FakeVolume fake;
  fake.folder = temp.file("full");
  fake.name = "Full";
  fake.capacity = 1 << 20;
  fake.freeBytes = 5000;
  fake.blockSize = 2048;
  fake.fileSystem = "bfs";
  int32 device = platform::add_fake_volume(fake);
  ASSERT_GE(device, 0);
  fs_info info;
  ASSERT_EQ(fs_stat_dev(device, &info), B_OK);
  EXPECT_EQ(info.block_size, 2048);
  EXPECT_EQ(info.free_blocks, 2);
  EXPECT_EQ(info.total_blocks, 512);
  EXPECT_STREQ(info.fsh_name, "bfs");
  index_info index;
  EXPECT_EQ(fs_stat_index(device, "name", &index), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(fs_create_index(device, "name", B_STRING_TYPE, 0), B_OK);
  EXPECT_EQ(fs_stat_index(-5, "name", &index), B_BAD_VALUE);
  platform::remove_fake_volume(device);
}

}  // namespace
