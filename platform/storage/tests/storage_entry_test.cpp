// Entries, refs, folders, files, links, attributes, the path map and
// volumes, judged against coreutils, findutils and getfattr where they can.
#include <Directory.h>
#include <Message.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Node.h>
#include <Path.h>
#include <PathMap.h>
#include <SymLink.h>
#include <Volume.h>

#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;

namespace {

// A sandbox root for the path map, switched off again at the end.
class Sandbox : public ::testing::Test {
 protected:
  // Gives back the full path, ready for the calls under test. A failed write is recorded but does
  // not stop the test. For a name such as "sub/keep" the callers make the folder first.
  std::string Make(const std::string& name, const std::string& bytes = "") {
    std::string path = temp.file(name);
    EXPECT_TRUE(testsupport::writeFile(path, bytes));
    return path;
  }
  // Declared before the sandbox on purpose: members are built in order and destroyed in reverse,
  // so the folder's path exists when the sandbox takes it, and the sandbox is switched off before
  // this object goes.
  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
};

// The longest matching folder decides. "/boot/home/config/settings/Zubrant" goes to ".config", not
// to "home/config/settings", and "/boot/homework" maps by "/boot" alone because "homework" is not
// the component "home". "/bootleg" merely shares letters with "/boot", so it comes back as given.
TEST_F(Sandbox, PlatformPathsMapIntoTheSandboxByWholeComponents) {
  const std::string root = temp.path();
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"/boot/home", root + "/home"},
      {"/boot/home/x/y", root + "/home/x/y"},
      {"/boot/home/config/settings/Zubrant", root + "/home/.config/Zubrant"},
      {"/boot/var/tmp/a", root + "/tmp/a"},
      {"/boot", root},
      {"/boot/", root + "/"},
      {"/bootleg/home", "/bootleg/home"},
      {"/boot/homework", root + "/homework"},
      {"/usr/bin", "/usr/bin"},
      {"relative/boot", "relative/boot"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::map_path(c.in), c.out) << c.in;
  // find_directory has to agree with the path map: the settings folder it reports is the one that
  // "/boot/home/config/settings" maps to in the table above.
  BPath settings;
  ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &settings), B_OK);
  EXPECT_STREQ(settings.Path(), (root + "/home/.config").c_str());
  BPath addOns;
  ASSERT_EQ(find_directory(B_USER_ADDONS_DIRECTORY, &addOns, true), B_OK);
  struct stat st;
  EXPECT_EQ(stat(addOns.Path(), &st), 0) << "create makes the folder";
  // A prefix test: the add-ons folder must lie inside the sandbox, while its exact place below the
  // root is left open here.
  EXPECT_EQ(std::string(addOns.Path()).compare(0, root.size(), root), 0);
  BPath home;
  ASSERT_EQ(find_directory(B_USER_DIRECTORY, &home), B_OK);
  EXPECT_STREQ(home.Path(), (root + "/home").c_str());
  // `home` still holds a good path from the call before. A failed lookup must empty it, so that a
  // caller who ignores the status does not go on with the old folder.
  EXPECT_EQ(find_directory((directory_which)12345, &home), B_BAD_VALUE);
  EXPECT_EQ(home.InitCheck(), B_NO_INIT);
}

// Outside a sandbox: the environment's folders in a temporary place, the
// sandbox switched off, both put back at the end.
class NativeMap : public ::testing::Test {
 protected:
  // Everything is saved before anything is changed: the sandbox root in the initializer, the four
  // variables in the loop, and only then are the new values set. Swapping these steps would put
  // the test's own values back at the end.
  NativeMap() : fSandbox(platform::storage_sandbox()) {
    for (Saved& saved : fSaved) {
      const char* value = getenv(saved.name);
      saved.had = value != nullptr;
      // Copied into a string because the pointer from getenv may no longer hold the old value once
      // setenv runs below. `had` is kept apart from the value, since a variable can be set and yet
      // empty.
      if (saved.had) saved.value = value;
    }
    // Each variable gets a folder of its own, so a mapped path shows which one it was built from:
    // ".../config/Zubrant" can come only from XDG_CONFIG_HOME, not from a default below HOME.
    setenv("HOME", (temp.path() + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp.path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (temp.path() + "/data").c_str(), 1);
    setenv("TMPDIR", (temp.path() + "/tmp").c_str(), 1);
    platform::set_storage_sandbox(nullptr);
  }
  ~NativeMap() override {
    for (const Saved& saved : fSaved) {
      // A variable that was unset is removed again rather than set to an empty string, which
      // getenv would report as present to the tests that follow.
      if (saved.had)
        setenv(saved.name, saved.value.c_str(), 1);
      else
        unsetenv(saved.name);
    }
    // An empty saved root means that no sandbox was on, and that state is asked for with a null
    // pointer, as in the constructor.
    platform::set_storage_sandbox(fSandbox.empty() ? nullptr : fSandbox.c_str());
  }
  testsupport::TempDir temp;

 private:
  // One row for each variable the constructor changes. A further setenv there needs a row here and
  // a larger array, or its value leaks into later tests.
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  } fSaved[4] = {{"HOME", false, ""},
                 {"XDG_CONFIG_HOME", false, ""},
                 {"XDG_DATA_HOME", false, ""},
                 {"TMPDIR", false, ""}};
  std::string fSandbox;
};

// Paths are native: only the platform's literal folders map, so a native
// "/boot/grub" or "/boot" itself stays reachable.
TEST_F(NativeMap, OnlyThePlatformsLiteralFoldersMapOutsideASandbox) {
  // Compare with the sandbox table: there "/boot" and "/boot/homework" move below the root, here
  // they stay as they are. Nested folders still go by the longest match, so "Desktop/Trash" lands
  // in the data folder while "Desktop/x" stays below home.
  const std::string root = temp.path();
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"/boot/home", root + "/home"},
      {"/boot/home/Desktop/x", root + "/home/Desktop/x"},
      {"/boot/home/config/settings/Zubrant", root + "/config/Zubrant"},
      {"/boot/home/config/add-ons/a", root + "/data/suite/add-ons/a"},
      {"/boot/home/Desktop/Trash", root + "/data/Trash/files"},
      {"/boot/var/tmp/t", root + "/tmp/t"},
      {"/boot/beos/system", root + "/data/suite/launchers/beos/system"},
      {"/boot/apps/x", root + "/data/suite/launchers/apps/x"},
      {"/boot", "/boot"},
      {"/boot/", "/boot/"},
      {"/boot/grub/grub.cfg", "/boot/grub/grub.cfg"},
      {"/boot/homework", "/boot/homework"},
      {"/boot/vmlinuz", "/boot/vmlinuz"},
      {"/", "/"},
      {"/home/user", "/home/user"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::map_path(c.in), c.out) << c.in;
}

// Hostile names are listed whole, in byte order, without "." and "..",
// and the listing ends with B_ENTRY_NOT_FOUND; find | sort is the judge.
TEST_F(Sandbox, FolderListsEveryNameInByteOrderAndEndsWithEntryNotFound) {
  std::string dir = temp.file("list");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  // Each name is meant to break a careless listing: a newline splits line-based output, a leading
  // dash looks like an option, bytes that are not UTF-8 upset text conversion, and 255 bytes is
  // the longest name common Linux file systems take.
  const std::vector<std::string> names = {
      "b",           "B",        "a\nnewline",        "quote\"'",
      "back\\slash", "-leading", "\xff\xfe non-utf8", std::string(255, 'n'),
      "space name",  "z"};
  for (const std::string& name : names)
    ASSERT_TRUE(testsupport::writeFile(dir + "/" + name, "x")) << name;
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
  // A FIFO, a dangling link and a link to itself must be listed like the rest. A listing that
  // opened or followed its entries could block on the first and fail on the others.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("missing", (dir + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", (dir + "/loop").c_str()), 0);

  // NUL ends each name, as it is the one byte besides the slash that no name can hold. LC_ALL=C
  // makes sort compare bytes instead of using the locale's order, and -mindepth 1 leaves out the
  // folder itself.
  std::string expected = runOutput("cd " + shellQuote(dir) +
                                   " && find . -mindepth 1 -maxdepth 1 -printf '%f\\0' | "
                                   "LC_ALL=C sort -z");
  std::string listed;
  BDirectory folder(dir.c_str());
  ASSERT_EQ(folder.InitCheck(), B_OK);
  BEntry entry;
  // Kept outside the loop, because the value that ends it tells a finished listing from one broken
  // off by an error.
  status_t status;
  while ((status = folder.GetNextEntry(&entry)) == B_OK) {
    char name[B_FILE_NAME_LENGTH];
    ASSERT_EQ(entry.GetName(name), B_OK);
    // The NUL is added by hand to match find's output, so the two strings can be compared whole,
    // order included.
    listed += std::string(name) + '\0';
  }
  EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
  EXPECT_EQ(listed, expected);
  // Ten names plus the folder, the FIFO and the two links make 14.
  EXPECT_EQ(folder.CountEntries(), (int32)names.size() + 4);
  EXPECT_EQ(folder.GetNextEntry(&entry), B_ENTRY_NOT_FOUND) << "counting keeps the position";
  ASSERT_EQ(folder.Rewind(), B_OK);
  EXPECT_EQ(folder.CountEntries(), (int32)names.size() + 4) << "counting before the first read";
  entry_ref ref;
  ASSERT_EQ(folder.GetNextRef(&ref), B_OK);
  // The dash is 0x2d and sorts before every letter, so this is the first entry in byte order.
  // Getting it proves that the count after Rewind did not use up an entry.
  EXPECT_STREQ(ref.name, "-leading");
}

// The records of a folder come in the same order as its entries, one
// cursor for both, with the node and the type (links not followed) that
// find gives, chained by d_reclen; a buffer too small keeps the record.
TEST_F(Sandbox, FolderRecordsCarryNodeAndTypeInTheEntriesOrder) {
  std::string dir = temp.file("records");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  for (const std::string& name : {std::string("a file"), std::string(255, 'n'), std::string("z")})
    ASSERT_TRUE(testsupport::writeFile(dir + "/" + name, "x"));
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("folder", (dir + "/link").c_str()), 0);
  // Three fields for each entry: the name, find's letter for the type, and the inode number. The
  // link points to a folder, so a listing that followed it would say "d" where find says "l".
  const std::string expected = runOutput("cd " + shellQuote(dir) +
                                         " && find . -mindepth 1 -maxdepth 1 "
                                         "-printf '%f %y %i\\0' | LC_ALL=C sort -z");
  // Turns d_type into the letter find prints. Any other type, DT_UNKNOWN included, becomes "?",
  // which matches nothing expected here and so fails the comparison.
  auto letter = [](unsigned char type) {
    switch (type) {
      case DT_REG:
        return 'f';
      case DT_DIR:
        return 'd';
      case DT_LNK:
        return 'l';
      case DT_FIFO:
        return 'p';
      default:
        return '?';
    }
  };
  BDirectory folder(dir.c_str());
  ASSERT_EQ(folder.InitCheck(), B_OK);
  // The first entry by name, the rest as records, three to a call.
  BEntry first;
  // In byte order the six entries are "a file", "fifo", "folder", "link", the 255 n's and "z". The
  // first is therefore a regular file, which is why its letter is written out as "f" below.
  ASSERT_EQ(folder.GetNextEntry(&first), B_OK);
  struct stat st;
  ASSERT_EQ(first.GetStat(&st), B_OK);
  char name[B_FILE_NAME_LENGTH];
  ASSERT_EQ(first.GetName(name), B_OK);
  std::string listed = std::string(name) + " f " + std::to_string(st.st_ino) + '\0';
  // Room for three records of full size, aligned because the bytes are read as struct dirent.
  alignas(struct dirent) char room[sizeof(struct dirent) * 3];
  // The first try offers the record's header and two bytes for the name, while "fifo", next in
  // order, needs five with its NUL. The loop then has to deliver "fifo" first, or the listing
  // comes out one short.
  struct dirent* buffer = reinterpret_cast<struct dirent*>(room);
  // A record that does not fit is kept for a larger buffer.
  EXPECT_EQ(folder.GetNextDirents(buffer, offsetof(struct dirent, d_name) + 2), B_BAD_VALUE);
  int32 given;
  int calls = 0;
  // Five entries are left, so the calls give three, then two, then 0. A negative result would end
  // the loop as well, hence the check of `given` after it.
  while ((given = folder.GetNextDirents(buffer, sizeof room, 3)) > 0) {
    calls++;
    const char* at = room;
    for (int32 i = 0; i < given; i++) {
      const struct dirent* record = reinterpret_cast<const struct dirent*>(at);
      listed += std::string(record->d_name) + " " + letter(record->d_type) + " " +
                std::to_string(record->d_ino) + '\0';
      // Records may be shorter than struct dirent, so the next one is found by the length this one
      // states, not by sizeof.
      at += record->d_reclen;
    }
  }
  EXPECT_EQ(given, 0) << "the end of the listing";
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(calls, 2) << "five records, three to a call";
  BEntry after;
  EXPECT_EQ(folder.GetNextEntry(&after), B_ENTRY_NOT_FOUND) << "one cursor for both";
}

// A ref holds a device, a folder's inode number and a name. The name need not exist, but the
// folder must, and it has to be found again from its two numbers alone.
TEST_F(Sandbox, RefsResolveThroughTheFolderRegistryEvenForMissingNames) {
  std::string dir = temp.file("refs");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path((dir + "/not yet").c_str(), &ref), B_OK);
  EXPECT_STREQ(ref.name, "not yet");
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  // The number is that of the folder, not of the entry: "not yet" has no inode of its own.
  EXPECT_EQ(ref.directory, (int64)st.st_ino);
  EXPECT_EQ(ref.device, dev_for_path(dir.c_str()));

  // A ref built from fields alone, as notices give them; given to itself
  // it keeps its name.
  entry_ref fromFields(ref.device, ref.directory, "not yet");
  entry_ref& same = fromFields;
  // The reference is a second name for the same object, so this is a true self-assignment. An
  // operator that dropped its old name before copying the new one would lose it here.
  fromFields = same;
  EXPECT_STREQ(fromFields.name, "not yet");
  BEntry entry(&fromFields);
  ASSERT_EQ(entry.InitCheck(), B_OK);
  EXPECT_FALSE(entry.Exists());
  BPath path(&entry);
  EXPECT_STREQ(path.Path(), (dir + "/not yet").c_str());
  // The same two numbers without a name are enough to open the folder itself.
  node_ref folderRef(ref.device, ref.directory);
  BDirectory byNode(&folderRef);
  EXPECT_EQ(byNode.InitCheck(), B_OK);

  // A missing last name is fine, as "not yet" showed. In the first row the folder before the last
  // name is missing, so there is no inode to put in the ref.
  struct Failure {
    const char* path;
    status_t status;
  } failures[] = {
      {"/no/such/folder/x", B_ENTRY_NOT_FOUND},
      {"", B_BAD_VALUE},
  };
  for (const Failure& failure : failures)
    EXPECT_EQ(get_ref_for_path(failure.path, &ref), failure.status) << failure.path;
  entry_ref unknown(ref.device, 999999999, "x");
  EXPECT_EQ(BEntry(&unknown).InitCheck(), B_ENTRY_NOT_FOUND);
  // Device and folder are the ones that resolved above, so the name alone causes the refusal.
  // Joined to the folder's path it would lead out of it.
  entry_ref sneaky(fromFields.device, fromFields.directory, "../escape");
  EXPECT_EQ(BEntry(&sneaky).InitCheck(), B_BAD_VALUE) << "a ref names one entry";

  // As message-field bytes: a round trip, and every cut or bent copy refused.
  std::string flat = platform::flatten_ref(fromFields);
  entry_ref back;
  ASSERT_EQ(platform::unflatten_ref(flat.data(), flat.size(), &back), B_OK);
  EXPECT_TRUE(back == fromFields);
  // Every shorter length is tried, from 0 to one byte less than the whole. The copy with one byte
  // too many is refused as well, so the length must fit exactly.
  for (size_t length = 0; length < flat.size(); length++)
    EXPECT_EQ(platform::unflatten_ref(flat.data(), length, &back), B_BAD_VALUE) << length;
  std::string longer = flat + "x";
  EXPECT_EQ(platform::unflatten_ref(longer.data(), longer.size(), &back), B_BAD_VALUE);
  std::string withNul = flat;
  // A NUL inside the name would make it end early for anyone who reads it as a C string, so the
  // bytes are refused rather than cut.
  withNul[16] = '\0';  // the first byte of the name
  EXPECT_EQ(platform::unflatten_ref(withNul.data(), withNul.size(), &back), B_BAD_VALUE);

  // The registry notices a folder that went away.
  ASSERT_EQ(rmdir(dir.c_str()), 0);
  // The same fields resolved before the rmdir, so a path remembered for the folder must be checked
  // again each time it is used.
  EXPECT_EQ(BEntry(&fromFields).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_F(Sandbox, RefsTravelInMessagesAndBadRefFieldsAreRefused) {
  const std::string folder = temp.file("docs");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path((folder + "/new name").c_str(), &ref), B_OK);
  BMessage message('refs');
  ASSERT_EQ(message.AddRef("refs", &ref), B_OK);
  ASSERT_TRUE(message.HasRef("refs"));
  // The ref is read from a copy of the message, so the field has to survive copying too.
  BMessage copy(message);
  entry_ref back;
  ASSERT_EQ(copy.FindRef("refs", &back), B_OK);
  EXPECT_EQ(back, ref);
  // Indexes start at 0 and one ref was added, so index 1 is already past the end.
  EXPECT_EQ(copy.FindRef("refs", 1, &back), B_BAD_INDEX);
  // The type is right but the content is not: a flat ref's name starts at byte 16, and these are
  // two bytes. The error must come from reading the field, not from its absence.
  copy.AddData("bad", B_REF_TYPE, "\x01\x02", 2, false);
  EXPECT_EQ(copy.FindRef("bad", &back), B_BAD_VALUE);
  EXPECT_EQ(copy.AddRef("null", nullptr), B_BAD_VALUE);
}

// Dots are resolved on the disk, not in the text. "link" points to "a/b", so "link/.." is "a";
// striking out the last two components would give the temporary folder instead.
TEST_F(Sandbox, PathsNormalizeDotsLinksAndSlashes) {
  ASSERT_EQ(mkdir(temp.file("a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(temp.file("a/b").c_str(), 0755), 0);
  ASSERT_EQ(symlink("a/b", temp.file("link").c_str()), 0);
  struct Case {
    std::string in;
    const char* leaf;
    std::string out;
  } cases[] = {
      {temp.path() + "/a/./b/../b", nullptr, temp.path() + "/a/b"},
      {temp.path() + "//a///b/", nullptr, temp.path() + "/a/b"},
      {temp.path() + "/link/..", nullptr, temp.path() + "/a"},
      {temp.path() + "/a", "b/new", temp.path() + "/a/b/new"},
      {"/", nullptr, "/"},
  };
  for (const Case& c : cases) {
    BPath path(c.in.c_str(), c.leaf);
    ASSERT_EQ(path.InitCheck(), B_OK) << c.in;
    EXPECT_EQ(std::string(path.Path()), c.out) << c.in;
  }
  // The root has no last component, so Leaf gives an empty string rather than the slash, and there
  // is no parent to go up to.
  BPath root("/");
  EXPECT_STREQ(root.Leaf(), "");
  BPath parent;
  EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);
  // Cancelling "x/.." in the text would hide that "missing" is not there. The path must fail
  // instead.
  EXPECT_EQ(BPath((temp.path() + "/missing/x/..").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
  // Long paths (up to what Linux path calls take) are never cut.
  std::string deep = temp.path();
  // Each round adds a slash and 200 letters, 4020 bytes in all, and "/file" brings it to 4025.
  // With Linux's limit of 4096 bytes including the NUL, 70 are left for the temporary folder's own
  // path, so more rounds would make mkdir fail.
  for (int i = 0; i < 20; i++) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  BEntry far((deep + "/file").c_str());
  BPath farPath(&far);
  EXPECT_EQ(std::string(farPath.Path()), deep + "/file");
  EXPECT_GT(strlen(farPath.Path()), 4000u);
}

// The second argument of BEntry chooses between the link itself (false) and what it points at
// (true). The links hold relative targets, which count from the folder the link is in.
TEST_F(Sandbox, TraversalFollowsLinksAndStopsAtLoops) {
  std::string target = Make("target", "t");
  ASSERT_EQ(symlink("target", temp.file("link").c_str()), 0);
  ASSERT_EQ(symlink("loop2", temp.file("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", temp.file("loop2").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", temp.file("dangling").c_str()), 0);

  BEntry link(temp.file("link").c_str(), false);
  EXPECT_TRUE(link.IsSymLink());
  BEntry followed(temp.file("link").c_str(), true);
  EXPECT_EQ(followed._Path(), target);
  EXPECT_EQ(BEntry(temp.file("loop1").c_str(), true).InitCheck(), B_LINK_LIMIT);
  EXPECT_TRUE(BEntry(temp.file("loop1").c_str(), false).IsSymLink());
  // A followed link whose target is missing is still a valid entry: it names a place where nothing
  // exists yet. A loop names no place at all, so it fails at once.
  BEntry dangling(temp.file("dangling").c_str(), true);
  ASSERT_EQ(dangling.InitCheck(), B_OK);
  EXPECT_FALSE(dangling.Exists());
  // A node opened by path follows links, so it meets the loop; BSymLink below opens the link
  // itself.
  EXPECT_EQ(BNode(temp.file("loop1").c_str()).InitCheck(), B_LINK_LIMIT);

  BSymLink symLink(temp.file("dangling").c_str());
  // Room for three letters and the NUL. The target "nowhere" has seven, so a caller sees from the
  // result that the text was cut.
  char text[4];
  EXPECT_EQ(symLink.ReadLink(text, sizeof(text)), 7) << "the full length, the text cut";
  EXPECT_STREQ(text, "now");
  EXPECT_FALSE(symLink.IsAbsolute());
}

TEST_F(Sandbox, RenameWithoutClobberRefusesATakenNameAndLosesNothing) {
  Make("a", "first");
  Make("b", "second");
  BEntry entry(temp.file("a").c_str());
  // Both files are read after the refusal, since a rename that replaced "b" first and reported the
  // error later would already have lost "second".
  EXPECT_EQ(entry.Rename("b"), B_FILE_EXISTS);
  EXPECT_EQ(testsupport::readFile(temp.file("a")), "first");
  EXPECT_EQ(testsupport::readFile(temp.file("b")), "second");
  ASSERT_EQ(entry.Rename("c"), B_OK);
  // The entry follows its file to the new name, so the calls below work on the same object without
  // setting it again.
  EXPECT_EQ(entry._Path(), temp.file("c"));
  EXPECT_EQ(testsupport::readFile(temp.file("c")), "first");
  // With true the taken name is replaced: "b" now holds "first", and its old content is gone.
  ASSERT_EQ(entry.Rename("b", true), B_OK);
  EXPECT_EQ(testsupport::readFile(temp.file("b")), "first");

  ASSERT_EQ(mkdir(temp.file("sub").c_str(), 0755), 0);
  BDirectory sub(temp.file("sub").c_str());
  // Without a name of its own, MoveTo keeps the current one, so "b" becomes "sub/b".
  ASSERT_EQ(entry.MoveTo(&sub), B_OK);
  EXPECT_EQ(entry._Path(), temp.file("sub/b"));

  // Across devices: /dev/shm is tmpfs where it exists.
  struct stat here, shm;
  // Skipped where /dev/shm is missing or shares a device with the temporary folder, as the move
  // would then be an ordinary rename.
  if (stat("/dev/shm", &shm) == 0 && stat(temp.path().c_str(), &here) == 0 &&
      shm.st_dev != here.st_dev) {
    BDirectory other("/dev/shm");
    // The move is reported as impossible, not turned into a copy and a delete, and the entry must
    // still name its file afterwards.
    EXPECT_EQ(entry.MoveTo(&other, "k1-cross-device-probe"), B_CROSS_DEVICE_LINK);
    EXPECT_TRUE(entry.Exists());
  }
  ASSERT_EQ(entry.Remove(), B_OK);
  EXPECT_FALSE(entry.Exists());
  // Removing "b" left "sub" empty, so it needs a new file before its removal can be refused.
  Make("sub/keep");
  BEntry full(temp.file("sub").c_str());
  EXPECT_EQ(full.Remove(), B_DIRECTORY_NOT_EMPTY);
}

TEST_F(Sandbox, FilesWriteReadAndAFifoOpensWithoutBlocking) {
  BDirectory dir(temp.path().c_str());
  BFile file;
  ASSERT_EQ(dir.CreateFile("data", &file), B_OK);
  EXPECT_TRUE(file.IsWritable());
  EXPECT_EQ(file.Write("hello world", 11), 11);
  // Position 6 is the "w" of "world", so "there" replaces that word and the size stays 11.
  EXPECT_EQ(file.WriteAt(6, "there", 5), 5);
  // Zeroed, so the 11 bytes read are followed by a NUL and can be compared as a string. The read
  // asks for 32 and gets what there is.
  char buffer[32] = {};
  EXPECT_EQ(file.ReadAt(0, buffer, sizeof(buffer)), 11);
  EXPECT_STREQ(buffer, "hello there");
  ASSERT_EQ(file.SetSize(5), B_OK);
  off_t size = 0;
  ASSERT_EQ(file.GetSize(&size), B_OK);
  EXPECT_EQ(size, 5);
  BFile again;
  // The third argument asks for failure when the name is taken.
  EXPECT_EQ(dir.CreateFile("data", &again, true), B_FILE_EXISTS);
  BFile reader(temp.file("data").c_str(), B_READ_ONLY);
  ASSERT_EQ(reader.InitCheck(), B_OK);
  reader.Unset();
  EXPECT_EQ(reader.InitCheck(), B_NO_INIT);
  EXPECT_EQ(reader.Read(buffer, sizeof(buffer)), B_NO_INIT) << "an unset file reads nothing";
  EXPECT_EQ(BFile(temp.path().c_str(), B_READ_ONLY).InitCheck(), B_IS_A_DIRECTORY);
  EXPECT_EQ(BFile(temp.file("none").c_str(), B_READ_ONLY).InitCheck(), B_ENTRY_NOT_FOUND);

  // Permissions and times, as a settings writer keeps them; stat judges.
  ASSERT_EQ(file.SetPermissions(0640), B_OK);
  // One time is set through the open file and the other through an entry. stat then prints both
  // with the mode, which shows that setting one left the others alone.
  ASSERT_EQ(file.SetModificationTime(1000000000), B_OK);
  BEntry asEntry(temp.file("data").c_str());
  ASSERT_EQ(asEntry.SetAccessTime(999999999), B_OK);
  EXPECT_EQ(runOutput("stat -c '%a %Y %X' " + shellQuote(temp.file("data"))),
            "640 1000000000 999999999\n");
  // The birth time as stat tells it (%W is 0 where none is kept; then the
  // modification time stands in).
  time_t created = 0;
  ASSERT_EQ(asEntry.GetCreationTime(&created), B_OK);
  long long birth = atoll(runOutput("stat -c %W " + shellQuote(temp.file("data"))).c_str());
  EXPECT_EQ((long long)created, birth != 0 ? birth : 1000000000LL);
  ASSERT_EQ(symlink("data", temp.file("datalink").c_str()), 0);
  // The entry stands for the link itself, whose mode Linux does not let one change. The call must
  // fail rather than pass the new mode on to "data", whose 640 is checked next.
  EXPECT_EQ(BEntry(temp.file("datalink").c_str()).SetPermissions(0600), B_UNSUPPORTED);
  EXPECT_EQ(runOutput("stat -c '%a' " + shellQuote(temp.file("data"))), "640\n");

  ASSERT_EQ(mkfifo(temp.file("fifo").c_str(), 0644), 0);
  // Opening a FIFO for reading normally waits for a writer, and there is none here. A node that
  // opened it that way would hang the test instead of failing it.
  BNode fifo(temp.file("fifo").c_str());
  EXPECT_EQ(fifo.InitCheck(), B_OK);
  BDirectory made;
  ASSERT_EQ(dir.CreateDirectory("made", &made), B_OK);
  EXPECT_TRUE(made.Contains(nullptr) == false);
  EXPECT_EQ(dir.CreateDirectory("made", nullptr), B_FILE_EXISTS);
  // Each kind of node is found only when its kind is asked for; a link is
  // a link, whatever it points at.
  struct Kind {
    const char* name;
    int32 flags;
    bool found;
  } kinds[] = {
      {"made", B_DIRECTORY_NODE, true},   {"made", B_FILE_NODE, false},
      {"data", B_FILE_NODE, true},        {"data", B_DIRECTORY_NODE | B_SYMLINK_NODE, false},
      {"datalink", B_SYMLINK_NODE, true}, {"datalink", B_FILE_NODE, false},
  };
  // The flags are a set of accepted kinds: "data" is a plain file, so asking for a folder or a
  // link misses it. "datalink" points to a plain file and still does not count as one.
  for (const Kind& k : kinds)
    EXPECT_EQ(dir.Contains(k.name, k.flags), k.found) << k.name << " " << k.flags;
}

// The bytes getfattr reads for the user attribute `name` of `path`, in hex.
std::string StoredHex(const std::string& path, const std::string& name) {
  // getfattr writes the bare value, od prints its bytes and tr removes the spacing, which leaves
  // lower-case hex. `name` goes into the command unquoted, so it must be a plain word.
  return runOutput("getfattr --only-values -n user." + name + " " + shellQuote(path) +
                   " | od -An -tx1 | tr -d ' \\n'");
}

// Attributes are user.* extended attributes: typed values behind a mark
// and their big-endian type code, raw values bare (getfattr judges).
TEST_F(Sandbox, AttributesAreUserXattrsThatGetfattrReads) {
  REQUIRE_TOOL("getfattr", "attr");
  std::string path = Make("attrs", "x");
  BNode node(path.c_str());
  ASSERT_EQ(node.InitCheck(), B_OK);
  // This first write finds out whether the file system keeps user attributes. It also leaves
  // "probe" behind, which the list of names at the end expects.
  if (node.WriteAttr("probe", B_STRING_TYPE, 0, "v", 2) == B_UNSUPPORTED)
    GTEST_SKIP() << "the file system keeps no user attributes";
  ASSERT_EQ(node.WriteAttr("zeta", B_INT32_TYPE, 0, "\x01\x02\x03\x04", 4), 4);
  ASSERT_EQ(node.WriteAttr("alpha", B_STRING_TYPE, 0, "hello", 6), 6);
  // Written at offset 3 into "hello": "hel" stays, "p!" and a NUL follow, so the value is "help!"
  // and still six bytes long.
  ASSERT_EQ(node.WriteAttr("alpha", B_STRING_TYPE, 3, "p!", 3), 3);
  ASSERT_EQ(node.WriteAttr("raw", B_RAW_TYPE, 0, "blue", 4), 4);

  // 4c 4f 4e 47 are the letters of the code and the four data bytes follow as they were given. No
  // mark stands in front, because a code with data of the right size already reads back with its
  // type.
  EXPECT_EQ(StoredHex(path, "zeta"), "4c4f4e4701020304")
      << "'LONG', the data: it reads back as itself";
  EXPECT_EQ(StoredHex(path, "raw"), "626c7565") << "raw bytes stored bare";
  char buffer[16] = {};
  EXPECT_EQ(node.ReadAttr("alpha", B_STRING_TYPE, 0, buffer, sizeof(buffer)), 6);
  EXPECT_STREQ(buffer, "help!");
  // An offset past the end gives 0 bytes, as with a file, not an error.
  EXPECT_EQ(node.ReadAttr("alpha", B_STRING_TYPE, 100, buffer, sizeof(buffer)), 0);
  attr_info info;
  ASSERT_EQ(node.GetAttrInfo("zeta", &info), B_OK);
  EXPECT_EQ(info.type, (uint32)B_INT32_TYPE);
  // The size counts the data alone: eight bytes are stored, four of them the type code.
  EXPECT_EQ(info.size, 4);
  EXPECT_EQ(node.GetAttrInfo("missing", &info), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(node.ReadAttr("missing", 0, 0, buffer, 4), B_ENTRY_NOT_FOUND);

  // An attribute set by another tool is listed with the kit's own, without the "user." prefix, and
  // takes its place in byte order.
  ASSERT_EQ(run("setfattr -n user.foreign -v x " + shellQuote(path)), 0);
  std::vector<std::string> names;
  char name[B_ATTR_NAME_LENGTH];
  while (node.GetNextAttrName(name) == B_OK) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "foreign", "probe", "raw", "zeta"}));
  ASSERT_EQ(node.RemoveAttr("zeta"), B_OK);
  EXPECT_EQ(node.RemoveAttr("zeta"), B_ENTRY_NOT_FOUND);
}

// Values other programs wrote read as raw bytes, whole, whatever their
// size; values of the kit's earlier layout (a type code, then data of that
// type's shape) still read as typed; raw data the kit writes that would
// read otherwise is marked, so it reads back as written.
TEST_F(Sandbox, EveryStoredValueReadsAsWhatItsWriterMeant) {
  std::string path = Make("values", "x");
  BNode node(path.c_str());
  ASSERT_EQ(node.InitCheck(), B_OK);
  if (node.WriteAttr("probe", B_RAW_TYPE, 0, "v", 1) == B_UNSUPPORTED)
    GTEST_SKIP() << "the file system keeps no user attributes";
  // The length is given so that the string is exactly these four bytes. With the four-byte type
  // code after it, a marked value starts eight bytes before its data.
  const std::string mark("\xfe\x01KT", 4);
  // `stored` is what lies on the disk, `type` and `data` what a reader must get. "MIMStext/plain"
  // with its NUL is 15 bytes: four of code, then 11 of text. "MIME types" also starts with four
  // capitals, yet comes back raw and whole.
  const struct {
    const char* what;
    std::string stored;
    type_code type;
    std::string data;
  } cases[] = {
      {"empty", "", B_RAW_TYPE, ""},
      {"one byte", "a", B_RAW_TYPE, "a"},
      {"three bytes", "abc", B_RAW_TYPE, "abc"},
      {"four bytes", "blue", B_RAW_TYPE, "blue"},
      {"five bytes", "hello", B_RAW_TYPE, "hello"},
      {"text", "hello attr", B_RAW_TYPE, "hello attr"},
      {"a code word without its shape", "MIME types", B_RAW_TYPE, "MIME types"},
      {"marked", mark + "LONG" + std::string("\1\2\3\4", 4), B_INT32_TYPE,
       std::string("\1\2\3\4", 4)},
      {"marked empty", mark + "CSTR", B_STRING_TYPE, ""},
      {"earlier int32", std::string("LONG\1\2\3\4", 8), B_INT32_TYPE, std::string("\1\2\3\4", 4)},
      {"earlier text", std::string("MIMStext/plain\0", 15), B_MIME_STRING_TYPE,
       std::string("text/plain\0", 11)},
      {"earlier message", "MSGGflat", B_MESSAGE_TYPE, "flat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written straight to the descriptor, past WriteAttr, as another program would. With flags 0
    // the call creates or replaces the attribute, so every row can use the same name.
    ASSERT_EQ(fsetxattr(node._Fd(), "user.v", c.stored.data(), c.stored.size(), 0), 0);
    attr_info info;
    ASSERT_EQ(node.GetAttrInfo("v", &info), B_OK);
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.size, (off_t)c.data.size());
    // Eight bytes more than expected, so a read that wrongly includes the mark or the code shows
    // up as a longer value instead of being cut to the right length.
    std::string got(c.data.size() + 8, '\0');
    ssize_t read = node.ReadAttr("v", c.type, 0, got.data(), got.size());
    ASSERT_GE(read, 0);
    got.resize((size_t)read);
    EXPECT_EQ(got, c.data);
  }

  // Raw data that starts like a marked or earlier value is marked when
  // the kit writes it; other raw data stays bare, empty too.
  for (const std::string& data : {mark + "LONG\1\2\3\4", std::string("LONG\1\2\3\4", 8),
                                  std::string("plain"), std::string()}) {
    SCOPED_TRACE(data);
    ASSERT_EQ(node.WriteAttr("w", B_RAW_TYPE, 0, data.data(), data.size()), (ssize_t)data.size());
    attr_info info;
    ASSERT_EQ(node.GetAttrInfo("w", &info), B_OK);
    EXPECT_EQ(info.type, (type_code)B_RAW_TYPE);
    std::string got(data.size() + 8, '\0');
    got.resize((size_t)node.ReadAttr("w", B_RAW_TYPE, 0, got.data(), got.size()));
    EXPECT_EQ(got, data);
    // A null buffer of size 0 asks only for the stored length.
    const ssize_t stored = fgetxattr(node._Fd(), "user.w", nullptr, 0);
    // The first two rows, 12 and 8 bytes, gain a mark and a code and take 20 and 16; "plain" and
    // the empty value stay at 5 and 0. The 5 only tells these four rows apart.
    EXPECT_EQ(stored, (ssize_t)data.size() + (data.size() > 5 ? 8 : 0));
  }
}

// A link opened as itself carries no attributes: writing, reading, listing
// and removing them never reach the file it names (getfattr judges).
TEST_F(Sandbox, ALinksNodeNeverTouchesTheAttributesOfItsTarget) {
  REQUIRE_TOOL("getfattr", "attr");
  std::string target = Make("outside", "x");
  // The hex spells "MIMSa", a code and one letter, so the target holds a value that the kit itself
  // could read or replace if the link led to it.
  ASSERT_EQ(run("setfattr -n user.kept -v 0x4d494d5361 " + shellQuote(target)), 0);
  std::string linkPath = temp.file("link");
  ASSERT_EQ(symlink(target.c_str(), linkPath.c_str()), 0);
  BSymLink link(linkPath.c_str());
  ASSERT_EQ(link.InitCheck(), B_OK);
  // Writing is refused both for a name the target has and for a new one, while reading, removing
  // and listing behave as if there were no attributes.
  EXPECT_EQ(link.WriteAttr("kept", B_STRING_TYPE, 0, "new", 4), B_NOT_ALLOWED);
  EXPECT_EQ(link.WriteAttr("added", B_STRING_TYPE, 0, "new", 4), B_NOT_ALLOWED);
  EXPECT_EQ(link.RemoveAttr("kept"), B_ENTRY_NOT_FOUND);
  char buffer[8];
  EXPECT_EQ(link.ReadAttr("kept", 0, 0, buffer, sizeof(buffer)), B_ENTRY_NOT_FOUND);
  char name[B_ATTR_NAME_LENGTH];
  EXPECT_EQ(link.GetNextAttrName(name), B_ENTRY_NOT_FOUND);
  // The whole list is compared: "kept" has its old value and "added" is not there.
  EXPECT_EQ(runOutput("getfattr -d -m - " + shellQuote(target) + " | grep user."),
            "user.kept=\"MIMSa\"\n");
}

// A file that may not be read opens for stat only; its attributes are still
// those of the node opened, never of a file that took its name since.
// Checked as an unprivileged user (root reads everything).
TEST_F(Sandbox, AnUnreadableFilesAttributesStayWithTheNodeOpened) {
  // When the test runs as root, the check is made by another user, who must be able to create and
  // rename files in this folder.
  ASSERT_EQ(chmod(temp.path().c_str(), 0777), 0);
  const std::string path = temp.file("sealed"), other = temp.file("other");
  // Returns 0 or the number of the step that failed. It may run in a forked child, where a failed
  // EXPECT would never reach the parent; an exit status does.
  auto check = [&]() -> int {
    // The files are made inside the check, so they belong to the user who runs it and who may
    // therefore change their mode.
    if (!testsupport::writeFile(path, "x") || !testsupport::writeFile(other, "y")) return 1;
    BNode writer(other.c_str());
    if (writer.WriteAttr("mark", B_STRING_TYPE, 0, "2", 1) == B_UNSUPPORTED) return 0;
    // Mode 0200 lets the owner write but not read, so the node cannot be opened for reading.
    if (chmod(path.c_str(), 0200) != 0) return 2;
    BNode node(path.c_str());
    if (node.InitCheck() != B_OK) return 3;
    // From here `path` names the other file, while `node` still holds the first, which no longer
    // has a name. Anything that goes back to the path reaches the wrong file.
    if (rename(other.c_str(), path.c_str()) != 0) return 4;
    char value[4] = {};
    ssize_t got = node.ReadAttr("mark", 0, 0, value, sizeof(value));
    // "mark" exists only on the file now at the path, so a successful read would have returned
    // that file's value. Either error is right: the node opened has no such attribute and may not
    // be read.
    if (got != B_PERMISSION_DENIED && got != B_ENTRY_NOT_FOUND) return 5;
    // Written and removed on the node opened too, never on the file now
    // at its path.
    if (node.WriteAttr("own", B_STRING_TYPE, 0, "1", 1) != 1) return 6;
    // Opened anew by path, so this is the other file. The "own" just written must not be found on
    // it, and the removal below must still find it on the first.
    BNode now(path.c_str());
    if (now.ReadAttr("own", 0, 0, value, sizeof(value)) != B_ENTRY_NOT_FOUND) return 7;
    return node.RemoveAttr("own") == B_OK ? 0 : 8;
  };
  if (geteuid() != 0) {
    EXPECT_EQ(check(), 0);
    return;
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user id is given up, the process no longer has the right to
    // change its group. The switch cannot be undone, hence the child process. Status 9 means it
    // failed.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
    // _exit skips destructors and exit handlers, which would otherwise run in the child too and
    // act on the parent's temporary folder and test state.
    _exit(check());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status to compare, so a crash is told apart from a
  // failed step first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "5, 7: the attribute of the file now at the path";
}

// An unreadable folder reports B_PERMISSION_DENIED rather than looking
// empty. Checked as an unprivileged user (root reads everything).
TEST_F(Sandbox, AnUnreadableFolderSaysSo) {
  std::string locked = temp.file("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
  ASSERT_TRUE(testsupport::writeFile(locked + "/inside", "x"));
  // The child has to pass through the temporary folder to get to "locked". If that were closed
  // too, the last step could not look at "locked" itself.
  ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
  // For the child, listing "locked" and looking at a file in it both need rights on "locked".
  // Looking at "locked" itself needs them only on the folder above, so that step must work.
  auto check = [&]() -> int {
    BDirectory dir(locked.c_str());
    if (dir.InitCheck() != B_PERMISSION_DENIED) return 1;
    BEntry inside((locked + "/inside").c_str());
    struct stat st;
    if (inside.GetStat(&st) != B_PERMISSION_DENIED) return 2;
    BEntry folder(locked.c_str());
    if (folder.InitCheck() != B_OK || !folder.IsDirectory()) return 3;
    return 0;
  };
  if (geteuid() != 0) {
    EXPECT_EQ(check(), 0);
    return;
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
    _exit(check());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: listing, 2: stat inside, 3: the folder itself";
}

// Three of the seven lines are kept. The others have too few fields, a device that is no pair of
// numbers, no lone dash before the type, or nothing after the dash; the last one also lacks its
// newline.
TEST(MountTable, LinesParseWithEscapesAndMalformedOnesAreSkipped) {
  const std::string text =
      "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "40 28 254:0 /srv /mnt/a\\040b ro shared:1 - ext4 /dev/vda rw\n"
      "41 28 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n"
      "broken line\n"
      "42 28 x:y / /bad rw - ext4 /dev/x rw\n"
      "43 28 8:18 / /no/separator rw ext4 /dev/y rw\n"
      "44 28 8:19 / /trunc rw -";
  auto entries = platform::parse_mountinfo(text.data(), text.size());
  ASSERT_EQ(entries.size(), 3u);
  // The kernel writes a space in a path as a backslash and the octal 040, since spaces separate
  // the fields.
  EXPECT_EQ(entries[1].mountPoint, "/mnt/a b");
  // This line mounts the folder "/srv" of a file system that is mounted at "/" as well. Both lines
  // say 254:0, so their device must come out equal, while 8:17 must differ.
  EXPECT_EQ(entries[1].root, "/srv");
  // The "ro" belongs to this mount. The "rw" at the end of the line describes the file system
  // below and must not win.
  EXPECT_TRUE(entries[1].readOnly);
  EXPECT_EQ(entries[2].type, "vfat");
  EXPECT_EQ(entries[0].device, entries[1].device);
  EXPECT_NE(entries[0].device, entries[2].device);
}

TEST_F(Sandbox, RealAndFakeVolumesAnswerDeviceQueries) {
  struct stat st;
  ASSERT_EQ(stat("/", &st), 0);
  int32 rootDevice = dev_for_path("/");
  ASSERT_GE(rootDevice, 0);
  fs_info info;
  ASSERT_EQ(fs_stat_dev(rootDevice, &info), B_OK);
  // A volume's root is given as the inode number of its top folder, the same kind of number a ref
  // uses for its folder.
  EXPECT_EQ(info.root, (int64)st.st_ino);
  EXPECT_EQ(fs_stat_dev(-5, &info), B_BAD_VALUE);
  EXPECT_LT(dev_for_path("/no/such/path"), 0);

  ASSERT_EQ(mkdir(temp.file("usb").c_str(), 0755), 0);
  platform::FakeVolume fake;
  fake.folder = temp.file("usb");
  fake.name = "Stick";
  fake.flags = B_FS_IS_REMOVABLE | B_FS_IS_PERSISTENT;
  // More than 32 bits can hold: cut to 32 bits it would read 705032705, so the check of Capacity
  // below notices a narrowed value.
  fake.capacity = 5000000001LL;
  fake.freeBytes = 123;
  int32 device = platform::add_fake_volume(fake);
  ASSERT_GE(device, 0);
  Make("usb/file");
  // On the disk this file shares a device with the rest of the temporary folder. The fake volume's
  // folder decides instead, for everything beneath it.
  EXPECT_EQ(dev_for_path(temp.file("usb/file").c_str()), device);
  BVolume volume(device);
  ASSERT_EQ(volume.InitCheck(), B_OK);
  EXPECT_EQ(volume.Capacity(), 5000000001LL);
  EXPECT_EQ(volume.FreeBytes(), 123);
  EXPECT_TRUE(volume.IsRemovable());
  // The flags given above do not include queries, so the answer follows them and not the real file
  // system underneath.
  EXPECT_FALSE(volume.KnowsQuery());
  char name[B_FILE_NAME_LENGTH];
  ASSERT_EQ(volume.GetName(name), B_OK);
  EXPECT_STREQ(name, "Stick");

  BVolumeRoster roster;
  BVolume next;
  bool sawRoot = false, sawFake = false;
  // The roster also lists whatever else the machine has mounted, so the test looks for its two
  // devices and expects neither a count nor an order.
  while (roster.GetNextVolume(&next) == B_OK) {
    sawRoot |= next.Device() == rootDevice;
    sawFake |= next.Device() == device;
  }
  EXPECT_TRUE(sawRoot);
  EXPECT_TRUE(sawFake);
  BVolume boot;
  ASSERT_EQ(roster.GetBootVolume(&boot), B_OK);
  // In the sandbox the boot volume is the one that holds "home", the place where "/boot/home" maps
  // to.
  EXPECT_EQ(boot.Device(), dev_for_path(temp.file("home").c_str()));
  // Once removed, the number is refused like one that was never given out. The removal also keeps
  // the fake volume away from later tests in the same process.
  platform::remove_fake_volume(device);
  EXPECT_EQ(BVolume(device).InitCheck(), B_BAD_VALUE);
}

}  // namespace
