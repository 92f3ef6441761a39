// The file manager's number and size texts, its alert, volume lookup, the
// entry handle's tree size (judged by find), and list rows built from real
// entries: size, kind, permission and date texts (dates judged by date).
#include "DirListItem.h"
#include "HalvrenEntry.h"
#include "Helpers.h"
#include "Messages.h"

#include <Bitmap.h>
#include <FileIcons.h>
#include <FolderWalk.h>
#include <Path.h>
#include <PathMap.h>
#include <TestKit.h>
#include <Volume.h>
#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

using testsupport::runOutput;
using testsupport::shellQuote;

// Sets the length with ftruncate and writes no data, so on a file system with sparse files even
// the 5000000000-byte file costs almost no disk space. It returns void because the ASSERT macros
// need that; a failed one leaves only this helper, and the calling test runs on.
void WriteFile(const std::string& path, off_t size) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};
const rgb_color kRed = {255, 0, 0, 255};

// The BEntry is local and gone once this returns, so what the tests read from the row afterwards
// must not depend on that object still being alive.
std::unique_ptr<DirListItem> RowFor(const std::string& path, int mode = MODE_LOCAL,
                                    const char* format = "%D %R") {
  BEntry entry(path.c_str());
  return std::make_unique<DirListItem>(&entry, kWhite, false, mode, format, kBlack, kRed, kWhite);
}

TEST(NumberTexts, ConvertAsTheProgramWritesAndReadsSettings) {
  struct {
    int value;
    const char* text;
  } ints[] = {{0, "0"}, {-7, "-7"}, {42, "42"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const auto& c : ints) {
    // The longest int, "-2147483648", has 11 characters, so 12 bytes just hold it with its
    // terminating zero.
    char out[12];
    fm::itoa(c.value, out);
    EXPECT_STREQ(out, c.text);
    char longOut[24];
    fm::ltoa(c.value, longOut);
    EXPECT_STREQ(longOut, c.text);
  }
  char wide[24];
  // The expected text is that of a 64-bit long; on a platform with a 32-bit long this check fails.
  fm::ltoa(LONG_MAX, wide);
  EXPECT_STREQ(wide, "9223372036854775807");
  // Reading stops at the first character that is not a digit, so "1=2" gives 1, and a leading
  // space or minus sign gives 0 at once. There is no clamping: 4294967297 is 2^32 + 1 and wraps
  // round to 1.
  struct {
    const char* text;
    int value;
  } reads[] = {{"007", 7}, {" 7", 0}, {"1=2", 1},       {"12ab", 12},
               {"", 0},    {"-5", 0}, {"4294967297", 1}};
  for (const auto& c : reads) EXPECT_EQ(fm::atoi(c.text), c.value) << c.text;
  // Surplus decimals are cut off and not rounded: 12.97 with one decimal is "12.9", where rounding
  // would give "13.0". Missing ones are filled with zeros, as in "2.50".
  struct {
    float value;
    int decimals;
    const char* text;
  } floats[] = {{12.97f, 1, "12.9"}, {0.04f, 1, "0.0"}, {3.0f, 1, "3.0"}, {2.5f, 2, "2.50"}};
  for (const auto& c : floats) {
    char out[32];
    fm::ftoa(c.value, c.decimals, out);
    EXPECT_STREQ(out, c.text);
  }
}

// An exact power stays in the smaller unit, and division drops the remainder. GetSizeString goes
// up to G, while the column stops at K: 5000000000 / 1073741824 is 4.66, shown as "4 G", but the
// column divides by 1024 only, and 4882812.5 becomes "4882812 K".
TEST(SizeTexts, ChangeUnitJustPastEachPowerOf1024) {
  struct {
    int64 bytes;
    const char* text;    // GetSizeString
    const char* column;  // a file row's Size column
  } cases[] = {
      {0, "0 Bytes", "0 Bytes"},
      {1024, "1024 Bytes", "1024 Bytes"},
      {1025, "1 K", "1 K"},
      {1048576, "1024 K", "1024 K"},
      {1048577, "1 M", "1024 K"},
      {1073741824, "1024 M", "1048576 K"},
      {1073741825, "1 G", "1048576 K"},
      {5000000000LL, "4 G", "4882812 K"},
  };
  for (const auto& c : cases) {
    char out[32];
    fm::GetSizeString(c.bytes, out);
    EXPECT_STREQ(out, c.text);
    EXPECT_EQ(DirListItem::FileSizeText(c.bytes), c.column);
  }
}

// Only the low nine bits reach the text. In 04755 | S_IFREG the set-user-ID and file type bits are
// dropped, so the owner's last letter stays "x" and is not the "s" that ls prints.
TEST(Permissions, ShowOwnerGroupAndOthersOnly) {
  EXPECT_EQ(DirListItem::GetStrPermissions(0755), "rwxr-xr-x");
  EXPECT_EQ(DirListItem::GetStrPermissions(0640), "rw-r-----");
  EXPECT_EQ(DirListItem::GetStrPermissions(04755 | S_IFREG), "rwxr-xr-x");
  EXPECT_EQ(DirListItem::GetStrPermissions(0), "---------");
}

TEST(MsgBox, ShowsOneOkButtonTitledFoo) {
  test_kit::ScopedRecording recording;
  // The answer is chosen before the alert exists, so that MsgBox can return with nobody there to
  // press the button.
  test_kit::AnswerAlert(0);
  fm::MsgBox("Some unspecific error.");
  auto log = test_kit::TakeAlertLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].title, "foo");
  EXPECT_EQ(log[0].text, "Some unspecific error.");
  EXPECT_EQ(log[0].labels, std::vector<std::string>{"OK"});
}

TEST(GetVolume, FindsOnlyMountPointsByName) {
  // The caller owns the returned volume, hence the unique_ptr. A path that is not itself a mount
  // point gives null, even when it lies on a mounted volume as "/boot/home" does.
  std::unique_ptr<BVolume> boot(fm::GetVolume("/boot"));
  ASSERT_NE(boot, nullptr);
  BVolume expected;
  BVolumeRoster().GetBootVolume(&expected);
  EXPECT_EQ(boot->Device(), expected.Device());
  EXPECT_EQ(fm::GetVolume("/boot/home"), nullptr);
  char name[B_FILE_NAME_LENGTH];
  ASSERT_EQ(boot->GetName(name), B_OK);
  // The volume's own name directly under "/" is accepted as well as its mount point; one more
  // component after it is not.
  std::unique_ptr<BVolume> byName(fm::GetVolume((std::string("/") + name).c_str()));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(fm::GetVolume((std::string("/") + name + "/x").c_str()), nullptr);
}

// A tree of files, folders and links: the total matches find's sum of the
// regular files' sizes, beyond 32 bits and beyond a float's precision.
TEST(CopySize, SumsEveryRegularFileBelowAndCountsDirectEntries) {
  testsupport::TempDir dir;
  const std::string top = dir.file("top");
  ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((top + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((top + "/empty").c_str(), 0755), 0);
  WriteFile(top + "/a", 16777217);  // one past a float's exact range
  // Larger than 2^32 (4294967296), so a total kept in 32 bits would wrap.
  WriteFile(top + "/b", 5000000000LL);
  WriteFile(top + "/sub/c", 3);
  WriteFile(top + "/sub/d", 1);
  WriteFile(top + "/sub/e", 0);
  // If the walk followed this link, the 5000000000 bytes of "b" would be counted twice.
  ASSERT_EQ(symlink((top + "/b").c_str(), (top + "/link").c_str()), 0);
  ASSERT_EQ(symlink("/nowhere", (top + "/sub/dangling").c_str()), 0);
  // find does not follow links by default, so its sum has the same rule as CopySize. The "%.0f"
  // keeps awk from printing the large total with an exponent, and the newline it ends with is why
  // the comparison adds one.
  const std::string found =
      runOutput("find " + shellQuote(top) +
                " -type f -printf '%s\\n' | awk '{s+=$1} END {printf \"%.0f\\n\", s}'");
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path(top.c_str(), &ref), B_OK);
  HalvrenEntry entry(&ref);
  EXPECT_EQ(std::to_string(entry.CopySize()) + "\n", found);
  EXPECT_EQ(entry.fileCount, 5);  // a, b, sub, empty, link
  // The count is not reset between calls: the second adds another 5 to the first 5. Code that
  // reuses an entry has to allow for that.
  entry.CopySize();
  EXPECT_EQ(entry.fileCount, 10);

  // A regular file given directly counts itself as 1, whereas a link, dangling or not, and an
  // empty folder leave both size and count at 0.
  struct {
    const char* name;
    int64 size;
    int32 count;
  } leaves[] = {{"link", 0, 0}, {"a", 16777217, 1}, {"empty", 0, 0}, {"sub/dangling", 0, 0}};
  for (const auto& c : leaves) {
    entry_ref leaf;
    ASSERT_EQ(get_ref_for_path((top + "/" + c.name).c_str(), &leaf), B_OK);
    HalvrenEntry one(&leaf);
    EXPECT_EQ(one.CopySize(), c.size) << c.name;
    EXPECT_EQ(one.fileCount, c.count) << c.name;
  }
  // Made from an entry it counts from 0 too; an entry gone since gives 0.
  HalvrenEntry fromEntry(BEntry(top.c_str()));
  fromEntry.CopySize();
  EXPECT_EQ(fromEntry.fileCount, 5);
  WriteFile(dir.file("gone"), 7);
  entry_ref gone;
  // The ref must be taken while the file is still there; it names the entry by device, folder and
  // leaf name, so it outlives the unlink.
  ASSERT_EQ(get_ref_for_path(dir.file("gone").c_str(), &gone), B_OK);
  ASSERT_EQ(unlink(dir.file("gone").c_str()), 0);
  HalvrenEntry goneEntry(&gone);
  EXPECT_EQ(goneEntry.CopySize(), 0);
  EXPECT_EQ(goneEntry.fileCount, 0);
}

// A subfolder swapped for a link to another folder at the moment the walk
// opens it counts nothing; a file deeper than PATH_MAX counts.
TEST(CopySize, NeverCountsThroughAFolderSwappedForALinkAndReachesAnyDepth) {
  testsupport::TempDir dir;
  const std::string top = dir.file("top");
  ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((top + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("outside").c_str(), 0755), 0);
  WriteFile(top + "/a", 3);
  WriteFile(top + "/sub/b", 5);
  WriteFile(dir.file("outside/big"), 1000);
  const int topFd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int fd = testsupport::makeDeepFolders(topFd, 24, 0755);
  close(topFd);
  ASSERT_GE(fd, 0);
  // Created relative to the deepest folder's descriptor, because a full path longer than PATH_MAX
  // would be refused by open.
  const int deep = openat(fd, "deep", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(write(deep, "seven..", 7), 7);
  close(deep);
  close(fd);
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path(top.c_str(), &ref), B_OK);
  HalvrenEntry entry(&ref);
  {
    // The swap happens inside the walk, after "sub" was found and before it is opened. The block
    // ends the hook's life before the later checks and the cleanup.
    platform::ScopedFolderWalkHook swap([&](int parent, const char* name) {
      if (strcmp(name, "sub") != 0) return;
      renameat(parent, "sub", parent, "sub.moved");
      symlinkat(dir.file("outside").c_str(), parent, "sub");
    });
    // 3 bytes from "a" and 7 from "deep". Following the link would add the 1000 bytes of "big";
    // the 5 bytes moved away with the real folder are not counted either.
    EXPECT_EQ(entry.CopySize(), 3 + 7);
  }
  EXPECT_EQ(entry.fileCount, 3);  // a, sub, the first deep folder
  // The deep tree, which the folder's own removal cannot reach.
  testsupport::run("rm -rf " + shellQuote(top));
}

// Rows made from each kind of entry: kind, size text, permissions, and the
// date in the pane's format as date(1) prints the same time.
TEST(ListRow, ShowsEachKindOfEntry) {
  testsupport::TempDir dir;
  const std::string d = dir.path();
  WriteFile(d + "/file", 1025);
  // The mode given to open is reduced by the umask, so the permissions checked below are set
  // explicitly.
  chmod((d + "/file").c_str(), 0640);
  ASSERT_EQ(mkdir((d + "/folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink("file", (d + "/to-file").c_str()), 0);
  ASSERT_EQ(symlink("folder", (d + "/to-folder").c_str()), 0);
  ASSERT_EQ(symlink("missing", (d + "/dangling").c_str()), 0);
  // A link to itself can never be resolved, which tests a different failure from the missing
  // target of "dangling".
  ASSERT_EQ(symlink("loop", (d + "/loop").c_str()), 0);
  ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);
  // isDir is not proof of a folder: it is also true for the fifo and for links that cannot be
  // resolved. Only the regular file and the link leading to one give false.
  struct {
    const char* name;
    bool isDir;
    const char* sizeText;
    int64 size;
    bool icon;
  } cases[] = {
      {"file", false, "1 K", 1025, true},    {"folder", true, "[Directory]", 0, true},
      {"to-file", false, "[Link]", 0, true}, {"to-folder", true, "[Link]", 0, true},
      {"dangling", true, "[Link]", 0, true}, {"loop", true, "[Link]", 0, true},
      {"fifo", true, "--", 0, false},
  };
  for (const auto& c : cases) {
    auto row = RowFor(d + "/" + c.name);
    EXPECT_EQ(row->name, c.name);
    EXPECT_EQ(row->isDir, c.isDir) << c.name;
    EXPECT_EQ(row->sizeText, c.sizeText) << c.name;
    EXPECT_EQ(row->columnText[1], c.sizeText) << c.name;
    EXPECT_EQ(row->size, c.size) << c.name;
    EXPECT_EQ(row->icon != nullptr, c.icon) << c.name;
    EXPECT_FALSE(row->marked);
    EXPECT_FALSE(row->IsParent());
    struct stat st;
    // lstat and not stat, since the row must carry the inode of the link itself, and stat would
    // fail on "dangling" and "loop".
    ASSERT_EQ(lstat((d + "/" + c.name).c_str(), &st), 0);
    EXPECT_EQ(row->node.node, (int64)st.st_ino) << c.name;
  }
  // A folder shows the plain folder picture, without the link arrow.
  BBitmap folder(BRect(0, 0, 15, 15), B_CMAP8);
  ASSERT_EQ(platform::draw_icon(platform::kFolderIcon, false, &folder, B_MINI_ICON), B_OK);
  auto folderRow = RowFor(d + "/folder");
  ASSERT_NE(folderRow->icon, nullptr);
  EXPECT_EQ(memcmp(folderRow->icon->Bits(), folder.Bits(), folder.BitsLength()), 0);
  auto file = RowFor(d + "/file");
  EXPECT_EQ(file->columnText[3], "rw-r-----");
  EXPECT_EQ(file->columnText[2] + "\n",
            runOutput("date -r " + shellQuote(d + "/file") + " +'%D %R'"));
  auto other = RowFor(d + "/file", MODE_LOCAL, "%Y-%m-%d");
  EXPECT_EQ(other->columnText[2] + "\n",
            runOutput("date -r " + shellQuote(d + "/file") + " +%Y-%m-%d"));
  // A file row has no folder size to show.
  EXPECT_EQ(file->SetDirSize(nullptr, BRect()), 0);
  EXPECT_EQ(file->columnText[1], "1 K");
}

TEST(ListRow, QueryRowsShowTheFullPathUntilUpdated) {
  testsupport::TempDir dir;
  const std::string path = dir.file("found.txt");
  WriteFile(path, 10);
  auto row = RowFor(path, MODE_QUERY);
  BPath native(path.c_str());
  EXPECT_EQ(row->name, native.Path());
  EXPECT_EQ(row->columnText[0], native.Path());
  // Marked first, to show that Update renews the texts, turning the full path into the leaf name,
  // yet keeps the user's mark.
  row->marked = true;
  row->Update("%D %R");
  EXPECT_EQ(row->name, "found.txt");
  EXPECT_TRUE(row->marked);
}

TEST(ListRow, ParentAndFtpRows) {
  DirListItem parent(kWhite, kBlack, kRed, kWhite);
  EXPECT_TRUE(parent.IsParent());
  EXPECT_EQ(parent.name, "..");
  EXPECT_TRUE(parent.isDir);
  EXPECT_EQ(parent.columnText[1], "--");
  EXPECT_EQ(parent.columnText[2], "--");
  EXPECT_EQ(parent.columnText[3], "--");
  ASSERT_NE(parent.icon, nullptr);
  EXPECT_EQ(((uint8*)parent.icon->Bits())[2], 35);  // the arrow's tip

  // The first letter of the permissions decides the kind: "d" a folder, "l" a link. The size is
  // parsed beyond 32 bits, and 3000000000 / 1024 = 2929687.5 is cut to "2929687 K". Unlike local
  // rows, a remote folder or link keeps the listed number in size, though its text hides it.
  struct {
    const char* permissions;
    const char* size;
    bool isDir;
    const char* sizeText;
    int64 bytes;
  } cases[] = {
      {"drwxr-xr-x", "4096", true, "[Directory]", 4096},
      {"lrwxrwxrwx", "11", false, "[Link]", 11},
      {"-rw-r--r--", "1024", false, "1024 Bytes", 1024},
      {"-rw-r--r--", "3000000000", false, "2929687 K", 3000000000LL},
  };
  for (const auto& c : cases) {
    // The date is the server's own text and reaches its column unchanged; no pane format applies
    // to it.
    DirListItem row("name", c.size, "Jan  1 10:00", c.permissions, kWhite, kBlack, kRed, kWhite);
    EXPECT_EQ(row.name, "name");
    EXPECT_EQ(row.columnText[0], "name");
    EXPECT_EQ(row.columnText[2], "Jan  1 10:00");
    EXPECT_EQ(row.isDir, c.isDir) << c.permissions;
    EXPECT_EQ(row.sizeText, c.sizeText) << c.size;
    EXPECT_EQ(row.size, c.bytes) << c.size;
    EXPECT_EQ(row.columnText[3], c.permissions);
    // A remote row has no local entry to size.
    EXPECT_EQ(row.SetDirSize(nullptr, BRect()), 0);
    EXPECT_EQ(row.columnText[1], c.sizeText);
  }
}

}  // namespace
