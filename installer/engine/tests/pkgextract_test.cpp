// Destinations, rescue and rollback, and the replace policies of items
// installed into a fake volume.
#include "Alerts.h"
#include "DestManager.h"
#include "InstallLooper.h"
#include "InstallMessages.h"
#include "ItemExtract.h"
#include "enginetest.h"

#include <AppFileInfo.h>
#include <File.h>
#include <FolderWalk.h>
#include <Message.h>
#include <NodeInfo.h>
#include <Resources.h>
#include <PathMap.h>
#include <Volume.h>
#include <smallstack.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using enginetest::AlertRecorder;
using testsupport::readFile;
using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;
using testsupport::writeFile;

namespace {

// Answers the replace dialog from a script and records what it was asked.
class ScriptedAsker : public ReplaceAsker {
 public:
  // The three vectors grow together, so index n in each describes the n-th question. The tick is
  // only ever set to true here; when the script leaves it off, the caller's own initial value
  // stands.
  int32 AskReplace(const char* text, int32 kind, int32 proposed, bool* dontAsk) override {
    texts.push_back(text);
    kinds.push_back(kind);
    proposals.push_back(proposed);
    if (tickDontAsk) *dontAsk = true;
    return answer;
  }
  // The answers as the policy table uses them: 0 skips the item, 1 keeps the existing entry under
  // ".old", 2 replaces it. B_CANCELED may be given as well and stops the install.
  int32 answer = 2;
  bool tickDontAsk = false;
  std::vector<std::string> texts;
  std::vector<int32> kinds;
  std::vector<int32> proposals;
};

// Answers the chooser of locations with `choice` (-1: closed without one).
class ChoosingAsker : public ScriptedAsker {
 public:
  // Titles pile up from call to call, while offered holds just the paths of the latest call. The
  // value returned is an index into those paths: with choice 1 the caller goes on with the second
  // one.
  int32 ChooseLocation(const char* title, const std::vector<std::string>& paths) override {
    titles.push_back(title);
    offered = paths;
    return choice;
  }
  int32 choice = -1;
  std::vector<std::string> titles;
  std::vector<std::string> offered;
};

// The version every existing file reports in a test (none when unset).
bool sHasVersion = false;
// Read only while sHasVersion is true, so a test must set both. The policy test copies each row's
// existingVersion here even when the row has no version, which then goes unread.
int32 sVersion[5];
// Stands in for the manager's version reader. It ignores the folder and the name it is asked
// about, and leaves the caller's array untouched when it returns false.
bool TestVersion(int, const char*, int32 version[5]) {
  if (sHasVersion) memcpy(version, sVersion, sizeof(sVersion));
  return sHasVersion;
}
// A clock that stands still makes the names of kept rescue folders predictable: the tests expect
// "Installer Rescued Items 123456", the first six digits of this value, and 123457 when that name
// is taken.
bigtime_t FixedClock() { return 1234560000; }

// A fake volume in a temporary folder with the sandbox inside it, and a
// destination manager prepared for an install into "apps" on it.
class VolumeFixture : public ::testing::Test {
 protected:
  // The order matters: the folders exist before they are registered as sandbox and volume, and the
  // asker, version reader and clock are in place before SetupInstall begins an install that may
  // use them.
  void SetUp() override {
    mkdir(sandbox().c_str(), 0755);
    fSandbox = std::make_unique<platform::ScopedStorageSandbox>(sandbox());
    mkdir(volume().c_str(), 0755);
    mkdir(outside().c_str(), 0755);
    platform::FakeVolume fake;
    fake.folder = volume();
    fake.name = "Spare";
    fDevice = platform::add_fake_volume(fake);
    ASSERT_GE(fDevice, 0);
    // These globals outlive a test, so a version set by an earlier test would otherwise still be
    // reported here.
    sHasVersion = false;
    // The name must be malloc memory: the log test frees it and puts another strdup copy in its
    // place.
    fAttributes.name = strdup("Demo/Pack");
    fManager = std::make_unique<DestManager>(&fAttributes);
    fManager->SetReplaceAsker(&fAsker);
    fManager->SetVersionReader(TestVersion);
    fManager->SetClock(FixedClock);
    ASSERT_TRUE(fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false));
    // Destination -1 is the install folder itself, "apps" on the fake volume. The third argument
    // chooses the custom list rather than the default one, and the fourth lets the folder be made
    // when it is missing.
    fApps = fManager->DirectoryFor(-1, nullptr, false, true, nullptr);
    ASSERT_NE(fApps, nullptr);
  }
  // Undone in the reverse order of SetUp: the manager, which may still hold open folders on the
  // volume, goes before the volume is taken off the list, and the sandbox goes last.
  void TearDown() override {
    fManager.reset();
    platform::remove_fake_volume(fDevice);
    fSandbox.reset();
  }
  std::string sandbox() const { return fTemp.file("boot"); }
  std::string volume() const { return fTemp.file("vol"); }
  std::string outside() const { return fTemp.file("outside"); }
  std::string apps(const std::string& name = "") const {
    return volume() + "/apps" + (name.empty() ? "" : "/" + name);
  }
  // Uses lstat, so a link counts as existing even when its target does not, and a link's target is
  // never what is tested.
  static bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }
  // Sets the access and modification times together. The creation time cannot be set this way,
  // which is why the policy cases compare creation times against the moment the test runs.
  static void setTime(const std::string& path, time_t when) {
    struct timeval times[2] = {{when, 0}, {when, 0}};
    utimes(path.c_str(), times);
  }
  // A snapshot of a tree with its attributes, for comparing before/after.
  static std::string dump(const std::string& tree) {
    // Three sorted lists: each path with its type and link target, the extended attributes, and a
    // checksum per file. Modes and times are not part of it, so a test that cares adds them
    // itself. Each stage ends in sort, whose status is the pipeline's, so a tree without
    // attributes still reaches the checksums although grep selects nothing.
    return runOutput("cd " + shellQuote(tree) +
                     " && find . -printf '%p %y %l\\n' | LC_ALL=C sort && "
                     "getfattr -R -d -h . 2>/dev/null | grep -v '^$' | LC_ALL=C sort && "
                     "find . -type f -exec md5sum {} + | LC_ALL=C sort");
  }

  // Members are destroyed from the last to the first, so the declaration order keeps the temporary
  // folder, the attributes and the asker alive for longer than the manager, which was given
  // pointers to the latter two.
  testsupport::TempDir fTemp;
  std::unique_ptr<platform::ScopedStorageSandbox> fSandbox;
  int32 fDevice = -1;
  PackAttrib fAttributes;
  ScriptedAsker fAsker;
  std::unique_ptr<DestManager> fManager;
  // Borrowed from the manager and not deleted by the tests. A new SetupInstall makes its own
  // folders, so a test that goes on using this pointer fetches it again after that call.
  BDirectory* fApps = nullptr;
};

// What happened to the existing entry "f".
enum Fate { kKept, kRenamed, kRescued };

// One row of the replace policy test: the existing file, the item that meets it, and the outcome.
// The last field has a default so that most rows can leave it out.
struct PolicyCase {
  const char* what;
  int32 policy;
  bool hasVersion;
  int32 existingVersion[5];
  int32 itemVersion[5];
  // The item's creation and modification time (unless itemModified says
  // otherwise); the existing file was modified at 1000 and created now.
  int32 itemTime;
  int32 answer;  // the replace dialog's, when asked
  // What HandleExisting returns: whether the caller should go on to create the new entry. In each
  // row of the table it is the opposite of skip.
  bool create;
  bool skip;
  Fate fate;
  // The kind passed to the dialog: 0 for a plain clash of names, 1 for a version question, 2 for a
  // creation time and 3 for a modification time.
  int32 askedKind;         // -1: not asked
  int32 itemModified = 0;  // the item's modification time when not itemTime
};

// Policies 3 to 5 decide by version, creation and modification time without asking; 8 to 10
// compare the same things but ask instead of skipping. Ties differ: equal versions are replaced
// under 3 but asked about under 8, and equal modification times skip under 5 but replace under 10.
// With the file modified at 1000, an item time of 999 therefore asks under 10, while 1000 replaces
// silently. INT32_MAX stands for an item later than now.
const PolicyCase kPolicyCases[] = {
    {"0 asks, replace", 0, false, {}, {}, 1000, 2, true, false, kRescued, 0},
    {"0 asks, skip", 0, false, {}, {}, 1000, 0, false, true, kKept, 0},
    {"0 asks, keep as .old", 0, false, {}, {}, 1000, 1, true, false, kRenamed, 0},
    {"1 never replaces", 1, false, {}, {}, 1000, 2, false, true, kKept, -1},
    {"2 keeps the old one", 2, false, {}, {}, 1000, 2, true, false, kRenamed, -1},
    {"3 newer existing version skips",
     3,
     true,
     {2, 0, 0, 0, 0},
     {1, 5, 0, 0, 0},
     1000,
     2,
     false,
     true,
     kKept,
     -1},
    {"3 older existing version is replaced",
     3,
     true,
     {1, 0, 5, 0, 0},
     {2, 0, 0, 0, 0},
     1000,
     2,
     true,
     false,
     kRescued,
     -1},
    {"3 equal versions are replaced",
     3,
     true,
     {1, 2, 3, 4, 5},
     {1, 2, 3, 4, 5},
     1000,
     2,
     true,
     false,
     kRescued,
     -1},
    {"3 without version is replaced",
     3,
     false,
     {},
     {1, 0, 0, 0, 0},
     1000,
     2,
     true,
     false,
     kRescued,
     -1},
    {"4 older existing creation is replaced",
     4,
     false,
     {},
     {},
     INT32_MAX,
     2,
     true,
     false,
     kRescued,
     -1},
    {"4 newer existing creation skips", 4, false, {}, {}, 500, 2, false, true, kKept, -1},
    {"5 older existing modification is replaced",
     5,
     false,
     {},
     {},
     2000,
     2,
     true,
     false,
     kRescued,
     -1},
    {"5 same modification skips", 5, false, {}, {}, 1000, 2, false, true, kKept, -1},
    {"6 over a file asks", 6, false, {}, {}, 1000, 2, true, false, kRescued, 0},
    {"7 replaces", 7, false, {}, {}, 1000, 0, true, false, kRescued, -1},
    {"8 equal versions ask",
     8,
     true,
     {1, 2, 3, 4, 5},
     {1, 2, 3, 4, 5},
     1000,
     0,
     false,
     true,
     kKept,
     1},
    {"8 older existing version replaces silently",
     8,
     true,
     {1, 2, 3, 4, 4},
     {1, 2, 3, 4, 5},
     1000,
     0,
     true,
     false,
     kRescued,
     -1},
    {"8 signed fields compare as numbers",
     8,
     true,
     {-1, 0, 0, 0, 0},
     {1, 0, 0, 0, 0},
     1000,
     0,
     true,
     false,
     kRescued,
     -1},
    {"9 newer existing creation asks", 9, false, {}, {}, 500, 1, true, false, kRenamed, 2},
    {"9 newer item creation replaces", 9, false, {}, {}, INT32_MAX, 0, true, false, kRescued, -1},
    {"10 newer existing modification asks", 10, false, {}, {}, 999, 2, true, false, kRescued, 3},
    {"10 same modification replaces", 10, false, {}, {}, 1000, 0, true, false, kRescued, -1},
    // Between the existing file's modification (1000) and creation (now):
    // the creation times decide 4 and 9, the modification times 5 and 10.
    {"4 existing created after the item skips", 4, false, {}, {}, 2000, 2, false, true, kKept, -1},
    {"4 item created last replaces though modified first",
     4,
     false,
     {},
     {},
     INT32_MAX,
     2,
     true,
     false,
     kRescued,
     -1,
     500},
    {"5 item modified first skips though created last",
     5,
     false,
     {},
     {},
     INT32_MAX,
     2,
     false,
     true,
     kKept,
     -1,
     500},
    {"9 existing created after the item asks", 9, false, {}, {}, 2000, 2, true, false, kRescued, 2},
    {"9 item created last replaces though modified first",
     9,
     false,
     {},
     {},
     INT32_MAX,
     0,
     true,
     false,
     kRescued,
     -1,
     500},
    {"10 item modified first asks though created last",
     10,
     false,
     {},
     {},
     INT32_MAX,
     2,
     true,
     false,
     kRescued,
     3,
     500},
    {"11 is unknown", 11, false, {}, {}, 1000, 2, false, true, kKept, -1},
    {"-1 is unknown", -1, false, {}, {}, 1000, 2, false, true, kKept, -1},
};

// Each row gets a fresh "f", a fresh asker and a fresh install, so no answer, kept file or rescued
// entry of one row can decide the next. HandleExisting is called on its own, without a package, so
// nothing new is written at the name.
TEST_F(VolumeFixture, ReplacePoliciesFollowTheirTable) {
  for (const PolicyCase& c : kPolicyCases) {
    SCOPED_TRACE(c.what);
    run("rm -rf " + shellQuote(apps()) + "/*");
    writeFile(apps("f"), "old");
    // Must follow the write, which itself sets the modification time to now.
    setTime(apps("f"), 1000);
    sHasVersion = c.hasVersion;
    memcpy(sVersion, c.existingVersion, sizeof(sVersion));
    // Assigned in place because the manager holds this object's address; the assignment also
    // empties the recorded questions, so the count checked below is this row's alone.
    fAsker = ScriptedAsker();
    fAsker.answer = c.answer;
    ArchiveFileItem item;
    item.name = strdup("f");
    item.replacePolicy = c.policy;
    memcpy(item.version, c.itemVersion, sizeof(item.version));
    item.creationTime = c.itemTime;
    // A row that leaves itemModified at 0 gives the item one time for both. The row with INT32_MAX
    // and 500 creates the item after the existing file yet modifies it before, which shows which
    // of the two times a policy looks at.
    item.modificationTime = c.itemModified != 0 ? c.itemModified : c.itemTime;
    AlertRecorder alerts;
    BEntry existing(apps("f").c_str());
    bool skip = false;
    int32 status = 0;
    EXPECT_EQ(item.HandleExisting(fApps, &existing, skip, fManager.get(), &status), c.create);
    EXPECT_EQ(skip, c.skip);
    EXPECT_EQ(status, 0);
    // Whether renamed or rescued, the old entry has left the name, and since the new file is not
    // written in this test, "f" is there only if it was kept.
    EXPECT_EQ(exists(apps("f")), c.fate == kKept);
    EXPECT_EQ(readFile(apps("f.old")), c.fate == kRenamed ? "old" : "");
    // Has to be read before FinishInstall(false), which discards the rescued entries.
    bool rescued = readFile(fManager->RescueFolder()->_Path() + "/f") == "old";
    EXPECT_EQ(rescued, c.fate == kRescued);
    ASSERT_EQ(fAsker.kinds.size(), c.askedKind < 0 ? 0u : 1u);
    if (c.askedKind >= 0) {
      EXPECT_EQ(fAsker.kinds[0], c.askedKind);
      char text[1024];
      // Builds the expected text with the same function and the row's kind, so this row checks
      // that the right kind and names were used. The wording itself is checked in the next test.
      ReplaceText(text, sizeof(text), c.askedKind, "f", apps().c_str());
      EXPECT_EQ(fAsker.texts[0], text);
    }
    // Numbers outside 0 to 10 give this alert and skip the item, while the status stays 0: an
    // unknown policy does not stop the install.
    EXPECT_EQ(alerts.last(),
              c.policy < 0 || c.policy > 10 ? "Unrecognized replacement option encountered." : "");
    fManager->FinishInstall(false);
    ASSERT_TRUE(fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false));
    fApps = fManager->DirectoryFor(-1, nullptr, false, true, nullptr);
  }
}

// The folder path stands quoted on a line of its own at the end, after a sentence that depends on
// the kind.
TEST_F(VolumeFixture, ReplaceDialogTextsEndInTheFolderPath) {
  char text[1024];
  ReplaceText(text, sizeof(text), 0, "a", "/v/apps");
  EXPECT_STREQ(text, "An item with the name \"a\" already exists in\n\"/v/apps\"");
  ReplaceText(text, sizeof(text), 1, "a", "/v/apps");
  EXPECT_STREQ(text, "An item named \"a\"\nwith a newer version already exists in\n\"/v/apps\"");
  ReplaceText(text, sizeof(text), 3, "a", "/v/apps");
  EXPECT_STREQ(text,
               "An item named \"a\"\n"
               "with a newer modification time already exists in\n\"/v/apps\"");
}

// Unlike answer 0, which also skips but leaves the status at 0, a cancel must reach the caller
// through the status so that it can stop the whole install. The existing file stays where it is.
TEST_F(VolumeFixture, CancelInTheDialogSkipsAndCancels) {
  writeFile(apps("f"), "old");
  fAsker.answer = B_CANCELED;
  ArchiveFileItem item;
  item.name = strdup("f");
  item.replacePolicy = 0;
  BEntry existing(apps("f").c_str());
  bool skip = false;
  int32 status = 0;
  EXPECT_FALSE(item.HandleExisting(fApps, &existing, skip, fManager.get(), &status));
  EXPECT_TRUE(skip);
  EXPECT_EQ(status, (int32)B_CANCELED);
  EXPECT_EQ(readFile(apps("f")), "old");
}

// The ticked answer is remembered by the manager rather than by the item. In the first round the
// dialog is asked and answers 1; in the second that answer is used without a question, so two
// files are kept but one question is recorded.
TEST_F(VolumeFixture, DoNotAskAgainLastsOneInstall) {
  fAsker.answer = 1;
  fAsker.tickDontAsk = true;
  ArchiveFileItem item;
  item.name = strdup("f");
  item.replacePolicy = 0;
  for (int round = 0; round < 2; round++) {
    // Written anew in each round because keeping the old file moves it off this name. The second
    // one finds "f.old" taken and becomes "f.old.old1".
    writeFile(apps("f"), "old");
    BEntry existing(apps("f").c_str());
    bool skip = false;
    int32 status = 0;
    EXPECT_TRUE(item.HandleExisting(fApps, &existing, skip, fManager.get(), &status));
  }
  EXPECT_EQ(fAsker.kinds.size(), 1u);
  EXPECT_TRUE(exists(apps("f.old")));
  EXPECT_TRUE(exists(apps("f.old.old1")));
  // Ending the install and setting up another one drops the tick, so the next clash is asked about
  // again.
  fManager->FinishInstall(false);
  ASSERT_TRUE(fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false));
  fApps = fManager->DirectoryFor(-1, nullptr, false, true, nullptr);
  writeFile(apps("f"), "old");
  BEntry existing(apps("f").c_str());
  bool skip = false;
  int32 status = 0;
  item.HandleExisting(fApps, &existing, skip, fManager.get(), &status);
  ASSERT_EQ(fAsker.proposals.size(), 2u);
  // The answer itself outlives the install as the proposal: the second question offers 1, which
  // was the last choice, instead of deciding with it.
  EXPECT_EQ(fAsker.proposals[1], 1);
}

// Three files are kept in turn under each name. "a" gives "a.old", then "a.old.old1" and
// "a.old.old2", as the suffix is numbered once the plain one is taken. The other name already has
// 255 bytes, the most a file name may hold, so it has to be cut to make room.
TEST(RenameExistingTest, KeptNamesChainAndStayWithinANameLength) {
  testsupport::TempDir temp;
  BDirectory folder(temp.path().c_str());
  const std::string longName(255, 'n');
  for (const std::string& name : {std::string("a"), longName}) {
    for (int i = 0; i < 3; i++) {
      writeFile(temp.file(name), "v" + std::to_string(i));
      BEntry entry(temp.file(name).c_str());
      // No manager is passed, so the rename stands alone and is not noted for a later undo. The
      // tests of the undo pass one as the fourth argument.
      ASSERT_EQ(RenameExisting(&folder, &entry, ".old"), B_OK);
    }
  }
  EXPECT_EQ(readFile(temp.file("a.old")), "v0");
  EXPECT_EQ(readFile(temp.file("a.old.old1")), "v1");
  EXPECT_EQ(readFile(temp.file("a.old.old2")), "v2");
  // 251 letters and the 4 bytes of ".old" make 255. The numbered ".old1" is one byte longer, so
  // the next name keeps 250 letters.
  EXPECT_EQ(readFile(temp.file(longName.substr(0, 251) + ".old")), "v0");
  EXPECT_EQ(readFile(temp.file(longName.substr(0, 250) + ".old1")), "v1");
}

// The size includes the terminating zero. "name" and ".old" need 9 bytes, so 9 holds them whole
// and 8 gives "nam.old": the text is cut and the postfix stays complete. With 3 bytes even the
// postfix does not fit, and its last two characters, "ld", remain.
TEST(AppendPostfixTest, PlacesThePostfixWithinTheBuffer) {
  struct Case {
    const char* text;
    int32 size;
    // Where the postfix goes: -1 means the end of the text, and 2 cuts "name" to "na" first.
    int32 at;
    const char* result;
  } cases[] = {
      {"name", 16, -1, "name.old"}, {"name", 9, -1, "name.old"}, {"name", 8, -1, "nam.old"},
      {"name", 16, 2, "na.old"},    {"name", 3, -1, "ld"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    strcpy(buffer, c.text);
    // The row's size is passed instead of the real 32 bytes. In the last row the text is already
    // longer than the size it is said to fit in, which the function has to cope with.
    AppendPostfix(buffer, c.size, ".old", c.at);
    EXPECT_STREQ(buffer, c.result) << c.text << " " << c.size << " " << c.at;
  }
}

TEST(FormatAlertTextTest, ALongTextIsCutWholeCharactersFirst) {
  // Each character of 1 to 4 bytes, shifted so that the 1024-byte limit
  // falls on each of its bytes in turn.
  for (const std::string character : {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
    // One round per byte of the character: adding one "n" at the front moves each character
    // boundary along by one, so the limit meets each position within a character.
    for (size_t shift = 0; shift < character.size(); shift++) {
      std::string name(shift, 'n');
      while (name.size() < 1100) name += character;
      char text[1024];
      FormatAlertText(text, sizeof(text), "\"%s\"", name.c_str());
      const std::string shown = text;
      const std::string whole = "\"" + name + "\"";
      SCOPED_TRACE(testing::Message() << character.size() << "-byte characters, shift " << shift);
      // What is shown must be the beginning of the whole text, and may fall short of the 1023
      // usable bytes by less than one character. With 3-byte characters and no shift, one starts
      // at byte 1021 after the opening quote and would need bytes 1021 to 1023. It no longer fits,
      // so the text ends at 1021, which is above the bound of 1020.
      EXPECT_EQ(whole.compare(0, shown.size(), shown), 0);
      EXPECT_GT(shown.size(), sizeof(text) - 1 - character.size());
      // In UTF-8 the bytes within a character, after its first, have the form 10xxxxxx. The first
      // byte left out must not be one of them, or the cut went through a character.
      EXPECT_NE((uint8)whole[shown.size()] & 0xC0, 0x80) << "cut inside a character";
    }
  }
  char text[1024];
  // A short text passes through unchanged, with its multi-byte characters and a number as a second
  // argument.
  FormatAlertText(text, sizeof(text), "The file \"%s\" is %d bytes.", "\xC3\xA9t\xC3\xA9", 7);
  EXPECT_STREQ(text, "The file \"\xC3\xA9t\xC3\xA9\" is 7 bytes.");
}

// The result is -1, 0 or 1. Later fields count only while the earlier ones are equal: in the last
// row the fourth field, 5 against 4, decides although the fifth is 0 against 9. The fields are
// signed, so -1 comes before 0.
TEST(CompareVersionsTest, FirstDifferingFieldDecides) {
  struct Case {
    int32 a[5];
    int32 b[5];
    int32 result;
  } cases[] = {
      {{1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 0},  {{2, 0, 0, 0, 0}, {1, 9, 9, 9, 9}, 1},
      {{1, 0, 0, 0, 1}, {1, 0, 0, 0, 2}, -1}, {{-1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, -1},
      {{1, 2, 3, 5, 0}, {1, 2, 3, 4, 9}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.result);
}

TEST(ReadAppVersionTest, AProgramsVersionResourceIsItsVersion) {
  testsupport::TempDir temp;
  const std::string program = temp.file("tool"), plain = temp.file("plain");
  {
    // The inner block ends the resource object and then the file object before the program is
    // read, so that the resource has been written out by then.
    BFile file(program.c_str(), B_READ_WRITE | B_CREATE_FILE);
    BResources resources(&file);
    uint8 record[kVersionInfoSize] = {};
    // The five version fields are the first 20 bytes of the record; the rest stays zero. Copying
    // the integers as they lie in memory gives the stored form only on a little-endian machine.
    const uint32 fields[5] = {2, 1, 7, 3, 12};
    memcpy(record, fields, sizeof fields);  // little-endian, as stored
    ASSERT_EQ(resources.AddResource(kAppVersionType, 1, record, sizeof record), B_OK);
  }
  writeFile(plain, "no resources here");
  ASSERT_EQ(symlink(program.c_str(), temp.file("link").c_str()), 0);
  ASSERT_EQ(mkfifo(temp.file("fifo").c_str(), 0644), 0);
  // The reader takes an open folder and a name in it, not a path, so the lookup stays in the
  // folder that was opened even if its path changes meanwhile.
  const int folder = open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  int32 version[5] = {};
  ASSERT_TRUE(ReadAppVersion(folder, "tool", version));
  const int32 expected[5] = {2, 1, 7, 3, 12};
  EXPECT_EQ(CompareVersions(version, expected), 0);
  // Only a regular file met at the name: a link is not followed, a FIFO
  // not waited on.
  for (const char* none : {"plain", "missing", "link", "fifo"}) {
    SCOPED_TRACE(none);
    EXPECT_FALSE(ReadAppVersion(folder, none, version));
  }
  close(folder);
}

// Covers the kinds of change an undo has to take back: two replaced files of the same name, one
// kept as ".old", new files, and a new folder with something in it. The dump taken before is
// compared with the one after.
TEST_F(VolumeFixture, CancelPutsTheTreeBackWithItsAttributes) {
  REQUIRE_TOOL("getfattr", "attr");
  REQUIRE_TOOL("setfattr", "attr");
  run("mkdir -p " + shellQuote(apps("x")) + " " + shellQuote(apps("y")));
  writeFile(apps("x/a"), "xa");
  writeFile(apps("y/a"), "ya");
  writeFile(apps("b"), "b");
  // Only this file carries an attribute. A copy that kept just the contents would lose it, and the
  // dumps would differ.
  ASSERT_EQ(run("setfattr -n user.note -v kept " + shellQuote(apps("x/a"))), 0);
  const std::string before = dump(volume() + "/apps");
  // Replace x/a and y/a (same names: the second goes into subfolder 0),
  // keep b as b.old, and create new entries.
  BDirectory x(apps("x").c_str()), y(apps("y").c_str());
  BEntry xa(apps("x/a").c_str()), ya(apps("y/a").c_str()), b(apps("b").c_str());
  // SafeDelete moves the entry into the rescue folder. The first "a" takes that name there; the
  // second finds it taken and goes into the numbered subfolder 0, so neither overwrites the other.
  ASSERT_EQ(fManager->SafeDelete(&xa, &x), B_OK);
  ASSERT_EQ(fManager->SafeDelete(&ya, &y), B_OK);
  const std::string rescue = fManager->RescueFolder()->_Path();
  EXPECT_EQ(readFile(rescue + "/a"), "xa");
  EXPECT_EQ(readFile(rescue + "/" + kRescueSubfolderPrefix + "0/a"), "ya");
  struct stat st;
  ASSERT_EQ(stat(rescue.c_str(), &st), 0);
  // The rescue folder holds other folders' files during the install, so only its owner may enter
  // it.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The manager is passed so that it can take the name "b.old" back to "b" in the undo.
  ASSERT_EQ(RenameExisting(fApps, &b, ".old", fManager.get()), B_OK);
  // An entry is remembered after it was made, as it has to exist for the undo to know it again.
  // Three of these names had an old entry that comes back; "new" had none and simply goes.
  for (const char* made : {"x/a", "y/a", "b", "new"}) {
    writeFile(apps(made), "new");
    BEntry entry(apps(made).c_str());
    fManager->RememberFile(&entry);
  }
  // The folder is remembered before what is put into it. The undo has to empty it before it can
  // remove it.
  mkdir(apps("newdir").c_str(), 0755);
  BEntry newdir(apps("newdir").c_str());
  fManager->RememberFile(&newdir);
  writeFile(apps("newdir/inner"), "new");
  BEntry inner(apps("newdir/inner").c_str());
  fManager->RememberFile(&inner);
  fManager->FinishInstall(true);
  EXPECT_EQ(dump(volume() + "/apps"), before);
  // Once everything is back in its place, nothing of the rescue folder may remain.
  EXPECT_FALSE(exists(rescue));
}

// An undo takes away only the very entries the install made. Whatever
// another program or the user put in their place (or into a folder the
// install made) stays, and so does the replaced entry, kept in the rescue
// folder and reported rather than put back over it.
TEST_F(VolumeFixture, UndoLeavesWhatTheInstallDidNotWrite) {
  struct Case {
    const char* what;
    const char* made;   // what the install made at "a" after moving the old one aside
    const char* other;  // what another writer then did there
  } cases[] = {
      {"a file written at the name before the install could", "", "printf theirs > a"},
      {"a file the user put in place of the installed one", "file", "rm a && printf theirs > a"},
      {"a folder made at the name", "", "mkdir a && printf theirs > a/inner"},
      {"a file put into a folder the install made", "folder", "printf theirs > a/inner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false));
    // a new install's folders are its own: the last one's are gone
    fApps = fManager->DirectoryFor(-1, nullptr, false, true, nullptr);
    ASSERT_NE(fApps, nullptr);
    // Removing the kept folder of the previous case frees the name ending in 123456, so each case
    // can expect the same one although the clock stands still.
    run("rm -rf " + shellQuote(apps("a")) + " " + shellQuote(volume() + "/var/tmp") + "/Inst*");
    writeFile(apps("a"), "old");
    BEntry old(apps("a").c_str());
    ASSERT_EQ(fManager->SafeDelete(&old, fApps), B_OK);
    if (std::string(c.made) == "file") writeFile(apps("a"), "new");
    if (std::string(c.made) == "folder") mkdir(apps("a").c_str(), 0755);
    BEntry made(apps("a").c_str());
    // For the cases that made nothing, the name is empty at this moment. Whatever appears there
    // later must not be taken for the install's own entry, even though its name was remembered.
    fManager->RememberFile(&made);
    ASSERT_EQ(run("cd " + shellQuote(apps()) + " && " + c.other), 0);
    // Taken after the other writer, since its work is what must survive. The old "a" is in the
    // rescue folder at this point and so is not part of the dump.
    const std::string theirs = dump(apps());
    AlertRecorder alerts;
    fManager->FinishInstall(true);
    EXPECT_EQ(dump(apps()), theirs) << "what the install did not write stays";
    const std::string alert =
        "Error restoring item \"a\" to original location after cancelled install.";
    // Looked for among the alerts instead of compared with the whole list, so further alerts in
    // some of the cases do not matter.
    EXPECT_NE(std::find(alerts.texts().begin(), alerts.texts().end(), alert), alerts.texts().end())
        << alerts.last();
    EXPECT_EQ(readFile(volume() + "/var/tmp/Installer Rescued Items 123456/a"), "old");
  }
}

TEST_F(VolumeFixture, AFailedRestoreKeepsTheRescuedItemsUnderAFreeName) {
  // Each round fails to restore its item and leaves a kept folder behind. The first takes 123456;
  // the second runs with the same fixed clock, finds that name taken and moves on to 123457.
  const std::string tmp = volume() + "/var/tmp";
  for (const char* kept : {"Installer Rescued Items 123456", "Installer Rescued Items 123457"}) {
    SCOPED_TRACE(kept);
    ASSERT_TRUE(fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false));
    run("mkdir -p " + shellQuote(apps("x")));
    writeFile(apps("x/a"), "xa");
    BDirectory x(apps("x").c_str());
    BEntry xa(apps("x/a").c_str());
    ASSERT_EQ(fManager->SafeDelete(&xa, &x), B_OK);
    // With its folder gone, the rescued "a" has nowhere to return to. The undo reports that and
    // keeps the item instead of making the folder again.
    run("rm -rf " + shellQuote(apps("x")));
    AlertRecorder alerts;
    fManager->FinishInstall(true);
    EXPECT_EQ(alerts.texts(),
              std::vector<std::string>{
                  "Error restoring item \"a\" to original location after cancelled install."});
    EXPECT_EQ(readFile(tmp + "/" + kept + "/a"), "xa");
  }
}

// An install that never finished left its rescue folder behind: the next
// install keeps what it holds under a rescued-items name not yet taken,
// and says where.
TEST_F(VolumeFixture, AnUnfinishedInstallsItemsAreKeptUnderAFreeName) {
  // A child that ends at once and is waited for yields the number of a process that no longer
  // runs. A rescue folder named after it looks like one left by an install that ended, while that
  // of a running install would still be in use.
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  // _exit leaves without running the test program's own cleanup and exit handlers in the child.
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string tmp = volume() + "/var/tmp";
  const std::string stale = tmp + "/PackageInstaller" + std::to_string(ended) + "-1";
  // The first kept name is occupied beforehand, so the stale items must end up under the next
  // number, 123457.
  ASSERT_EQ(run("mkdir -p " + shellQuote(stale) + " " +
                shellQuote(tmp + "/Installer Rescued Items 123456")),
            0);
  ASSERT_TRUE(writeFile(stale + "/a", "old"));
  // Another that holds only empty folders, a chain of 1,000, goes without
  // a word, on a stack of 128 KiB: no frame per level.
  const std::string empty = tmp + "/PackageInstaller" + std::to_string(ended) + "-2";
  ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
  const int top = open(empty.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The call returns a descriptor of the deepest folder, which the test needs only to see that the
  // whole chain was made.
  const int bottom = testsupport::makeDeepFolders(top, 1000, 0700, "d");
  close(top);
  ASSERT_GE(bottom, 0);
  close(bottom);
  AlertRecorder alerts;
  bool setUp = false;
  // 128 KiB spread over 1,000 levels is about 131 bytes each, less than a recursive walk would use
  // per call, so a removal that recursed would run off this stack.
  ASSERT_TRUE(testsupport::runOnSmallStack(128 << 10, "the stale rescue folders' removal", [&] {
    setUp = fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false);
  }));
  ASSERT_TRUE(setUp);
  EXPECT_FALSE(exists(empty));
  // Two stale folders were found but only one alert is due: the one that held a file is reported,
  // while the empty chain just disappears.
  EXPECT_EQ(alerts.texts().size(), 1u);
  EXPECT_EQ(readFile(tmp + "/Installer Rescued Items 123457/a"), "old");
  EXPECT_EQ(alerts.last(),
            "An earlier install did not finish. The items it replaced are kept in \"" + tmp +
                "/Installer Rescued Items 123457\".");
}

TEST_F(VolumeFixture, FinishingWithoutRestoreDiscardsTheRescuedEntries) {
  writeFile(apps("a"), "old");
  BEntry a(apps("a").c_str());
  ASSERT_EQ(fManager->SafeDelete(&a, fApps), B_OK);
  writeFile(apps("a"), "new");
  BEntry made(apps("a").c_str());
  // Remembering begins anew here. As the install is finished and not undone, what is remembered
  // must not lead to the new file being removed.
  EXPECT_EQ(fManager->BeginRememberList(), 0);
  fManager->RememberFile(&made);
  fManager->FinishInstall(false);
  EXPECT_EQ(readFile(apps("a")), "new");
  // grep -q . succeeds if find prints anything, and the pipeline takes its status from grep, so 1
  // means there is nothing below the folder. The same idiom is used in several tests here.
  EXPECT_EQ(run("find " + shellQuote(volume() + "/var/tmp") + " -mindepth 1 | grep -q ."), 1);
}

// The folder an entry is moved aside from, the entry itself, or the
// rescued entry swapped just before the move aside or the undo. The move
// takes only the entry the open folder holds, and only the node the
// decision met; the undo puts back only the node it rescued, only into the
// very folder it came from, and otherwise keeps it in the rescue folder and
// says so. Nothing outside the install changes.
TEST_F(VolumeFixture, MovingAsideAndBackNeverFollowsASwap) {
  const std::string kept = volume() + "/var/tmp/Installer Rescued Items 123456/a";
  // Moves the real folder aside and puts a link to the outside folder at its name. Anyone who goes
  // by the path now lands outside; anyone holding the folder open still has the real one.
  const auto swapForLink = [&] {
    rename(apps("x").c_str(), apps("x.moved").c_str());
    symlink(outside().c_str(), apps("x").c_str());
  };
  const auto none = [] {};
  const std::string notMoved = "Error moving item \"a\" to temporary directory.";
  const std::string notBack =
      "Error restoring item \"a\" to original location after cancelled install.";
  struct Case {
    const char* what;
    // Two moments for a swap: after the node was identified but before the entry is moved aside,
    // and between that move and the undo.
    std::function<void()> beforeMove, beforeUndo;
    bool otherNodeMet;     // the decision met another node at the name
    const char* alert;     // what the user is told, or ""
    std::string ours;      // where the replaced entry is in the end
    bool renamed = false;  // kept as "a.old" rather than rescued
  } cases[] = {
      {"the folder swapped for a link before the move", swapForLink, none, false, notBack.c_str(),
       kept},
      {"the folder swapped for a link before the undo", none, swapForLink, false, notBack.c_str(),
       kept},
      {"the folder swapped for another folder before the undo", none,
       [&] {
         rename(apps("x").c_str(), apps("x.moved").c_str());
         // A real folder at the old name: the path resolves without a link, so only the folder's
         // identity shows that this is not where the entry came from.
         mkdir(apps("x").c_str(), 0755);
       },
       false, notBack.c_str(), kept},
      {"the rescued entry replaced before the undo", none,
       [&] {
         // The rescued file is moved away instead of deleted, so its inode number cannot be used
         // again, and its replacement has the same contents. Only a check of the node can tell the
         // two apart.
         const std::string rescued = fManager->RescueFolder()->_Path() + "/a";
         rename(rescued.c_str(), fTemp.file("aside").c_str());
         writeFile(rescued, "xa");
       },
       false, notBack.c_str(), fTemp.file("aside")},
      {"another node at the name than the one the decision met", none, none, true, notMoved.c_str(),
       apps("x/a")},
      {"no swap", none, none, false, "", apps("x/a")},
      {"kept as .old, the folder swapped for another folder before the undo", none,
       [&] {
         // The kept entry travels with its folder, so it ends as "x.moved/a.old": it is neither
         // brought back to a folder at another path nor lost.
         rename(apps("x").c_str(), apps("x.moved").c_str());
         mkdir(apps("x").c_str(), 0755);
       },
       false, notBack.c_str(), apps("x.moved/a.old"), true},
      {"kept as .old, the kept entry replaced before the undo", none,
       [&] {
         rename(apps("x/a.old").c_str(), fTemp.file("aside").c_str());
         writeFile(apps("x/a.old"), "xa");
       },
       false, notBack.c_str(), fTemp.file("aside"), true},
      {"kept as .old, no swap", none, none, false, "", apps("x/a"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run("rm -rf " + shellQuote(apps()) + "/* " + shellQuote(outside()) + "/* " +
        shellQuote(volume() + "/var/tmp") + "/Inst* " + shellQuote(fTemp.file("aside")));
    ASSERT_TRUE(fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false));
    ASSERT_EQ(run("mkdir -p " + shellQuote(apps("x"))), 0);
    writeFile(apps("x/a"), "xa");
    writeFile(outside() + "/a", "outside");
    const std::string outsideBefore = dump(outside());
    // Opened before any swap, so it holds the real folder throughout. The move aside works through
    // it and succeeds even after the path leads elsewhere.
    BDirectory x(apps("x").c_str());
    BEntry xa(apps("x/a").c_str());
    NodeIdentity met;
    ASSERT_TRUE(IdentifyEntry(x._Fd(), "a", &met));
    // Changes one bit of the birth time in the recorded identity while the rest still matches, as
    // if the file had been replaced by a younger one with the same inode number. SafeDelete must
    // then refuse to move it.
    if (c.otherNodeMet) met.born ^= 1;
    AlertRecorder alerts;
    c.beforeMove();
    // Only SafeDelete is given the node met earlier. RenameExisting takes the entry that stands in
    // the folder when it is called, so the cases with another node use SafeDelete.
    const status_t moved = c.renamed ? RenameExisting(&x, &xa, ".old", fManager.get())
                                     : fManager->SafeDelete(&xa, &x, &met);
    // A swapped folder does not make the move fail, only another node at the name does. The swap
    // shows up later, when the undo cannot put the entry back.
    EXPECT_EQ(moved == B_OK, !c.otherNodeMet);
    c.beforeUndo();
    fManager->FinishInstall(true);
    EXPECT_EQ(alerts.texts(),
              c.alert[0] != '\0' ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
    EXPECT_EQ(dump(outside()), outsideBefore);
    EXPECT_EQ(readFile(c.ours), "xa");
    if (c.ours != apps("x/a")) {
      // If the original ended up elsewhere, a file with its contents at "x/a" would be the
      // replacement put back without a look at its identity.
      EXPECT_NE(readFile(apps("x/a")), "xa") << "put back unchecked";
    }
    struct stat st;
    // The entry was moved out of the real folder and must not quietly return to it under the
    // folder's new name.
    EXPECT_EQ(lstat(apps("x.moved/a").c_str(), &st) == 0, false) << "left in the swapped folder";
    if (lstat(apps("x").c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(apps("x").c_str());
  }
}

// The rescue folder is emptied through its own descriptor and removed only
// while its name still holds it: a folder put in its place meanwhile keeps
// what it holds, and the user is told something stayed.
TEST_F(VolumeFixture, DiscardingTheRescuedEntriesLeavesAFolderPutInTheRescuesPlace) {
  writeFile(apps("a"), "old");
  BEntry a(apps("a").c_str());
  ASSERT_EQ(fManager->SafeDelete(&a, fApps), B_OK);
  const std::string rescue = fManager->RescueFolder()->_Path();
  // The manager still holds the rescue folder open, but the path it was made under now leads to a
  // folder with someone else's file. Removing by path would delete that file.
  ASSERT_EQ(rename(rescue.c_str(), fTemp.file("real rescue").c_str()), 0);
  ASSERT_EQ(mkdir(rescue.c_str(), 0700), 0);
  writeFile(rescue + "/theirs", "theirs");
  AlertRecorder alerts;
  fManager->FinishInstall(false);
  EXPECT_EQ(readFile(rescue + "/theirs"), "theirs");
  // The moved folder is empty because it was cleared through the descriptor. It remains itself, as
  // its name no longer leads to it, and that remainder is what the alert reports.
  EXPECT_EQ(run("find " + shellQuote(fTemp.file("real rescue")) + " -mindepth 1 | grep -q ."), 1)
      << "the rescue folder itself is emptied";
  EXPECT_EQ(alerts.texts(),
            std::vector<std::string>{"Some items could not be removed from the temporary "
                                     "directory on volume \"Spare\"."});
}

TEST(CreateFullPathTest, MakesTheMissingFoldersFromTheRootButNeverThroughAFileOrALink) {
  testsupport::TempDir dir;
  const std::string base = dir.path();
  ASSERT_TRUE(writeFile(base + "/file", "x"));
  ASSERT_EQ(symlink(base.c_str(), (base + "/link").c_str()), 0);
  // The rows share one tree. The second finds "a" and "b" already made by the first, and its
  // doubled slash, "." and closing slash vanish from the result. The link leads back into the same
  // folder and ".." would stay inside it, yet both are refused: what counts is how the path is
  // written and what stands on it.
  struct Case {
    std::string path;
    status_t status;
    std::string made;  // the folder the result names
  } const cases[] = {
      {base + "/a/b/c", B_OK, base + "/a/b/c"},    {base + "//a/./b/d/", B_OK, base + "/a/b/d"},
      {base + "/file/sub", B_NOT_A_DIRECTORY, ""}, {base + "/link/sub", B_NOT_ALLOWED, ""},
      {base + "/a/../escape", B_NOT_ALLOWED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    BEntry result;
    ASSERT_EQ(CreateFullPath(c.path.c_str(), &result), c.status);
    if (c.status != B_OK) continue;
    BPath made;
    ASSERT_EQ(result.GetPath(&made), B_OK);
    EXPECT_EQ(std::string(made.Path()), c.made);
    struct stat st;
    ASSERT_EQ(lstat(c.made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
  }
  struct stat st;
  // Had the link been followed, "sub" would now stand in the base folder and be visible through
  // the link as well.
  EXPECT_NE(lstat((base + "/link/sub").c_str(), &st), 0) << "nothing made through the link";
  EXPECT_NE(lstat((base + "/escape").c_str(), &st), 0);
}

TEST_F(VolumeFixture, AFolderOverALinkNeverMergesThroughIt) {
  ASSERT_EQ(symlink(outside().c_str(), apps("x").c_str()), 0);
  // Answer 0 comes first and leaves the link in place, so the second round meets the same link
  // without any new setup.
  for (int32 answer : {0, 2}) {
    SCOPED_TRACE(answer);
    fAsker = ScriptedAsker();
    fAsker.answer = answer;
    ArchiveFolderItem item;
    item.name = strdup("x");
    // Policy 6 merges a folder into an existing folder without asking. A link that leads to a
    // folder is not one, so the dialog is asked instead.
    item.replacePolicy = 6;
    // Group 1 matches the groups passed to ExtractItem, destination -2 leaves the item in the
    // parent folder it is given, and data offset -1 means it has no stored data, so the null
    // package is not needed.
    item.groups = 1;
    item.platforms = 2;
    item.destination = -2;
    item.dataOffset = -1;
    BDirectory* output = nullptr;
    // Both answers return 0, so the result does not tell whether there is a folder. That shows in
    // output: null when the item was passed over, otherwise a folder that now belongs to the
    // caller, which deletes it.
    EXPECT_EQ(item.ExtractItem(nullptr, fApps, fManager.get(), 1, false, &output), 0);
    EXPECT_EQ(fAsker.kinds.size(), 1u);
    struct stat st;
    ASSERT_EQ(lstat(apps("x").c_str(), &st), 0);
    if (answer == 0) {
      EXPECT_EQ(output, nullptr);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
    } else {
      ASSERT_NE(output, nullptr);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(output->_Path(), apps("x"));
    }
    delete output;
  }
  EXPECT_EQ(run("find " + shellQuote(outside()) + " -mindepth 1 | grep -q ."), 1);
  // A cancel puts the link back.
  fManager->FinishInstall(true);
  char target[512] = "";
  // readlink adds no terminating zero. The array starts out zeroed and one byte is held back, so
  // the text ends properly.
  ASSERT_GT(readlink(apps("x").c_str(), target, sizeof(target) - 1), 0);
  EXPECT_EQ(std::string(target), outside());
}

TEST_F(VolumeFixture, AFolderWithPolicy6MergesIntoAnExistingFolder) {
  mkdir(apps("x").c_str(), 0755);
  writeFile(apps("x/keep"), "k");
  ArchiveFolderItem item;
  item.name = strdup("x");
  // The counterpart of the link case: a real folder of the same name is entered without a
  // question, and what it already holds stays.
  item.replacePolicy = 6;
  item.groups = item.platforms = 2;
  item.destination = -2;
  item.dataOffset = -1;
  BDirectory* output = nullptr;
  EXPECT_EQ(item.ExtractItem(nullptr, fApps, fManager.get(), 2, false, &output), 0);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->_Path(), apps("x"));
  EXPECT_TRUE(fAsker.kinds.empty());
  EXPECT_EQ(readFile(apps("x/keep")), "k");
  delete output;
}

// An existing folder that cannot be moved aside (its name and the first
// rescue subfolder's are taken in the rescue folder) is neither replaced
// nor merged into: the folder item is passed over.
TEST_F(VolumeFixture, AFolderThatCannotBeMovedAsideIsPassedOver) {
  mkdir(apps("x").c_str(), 0755);
  writeFile(apps("x/keep"), "k");
  const std::string rescue = fManager->RescueFolder()->_Path();
  // Takes the name "x" in the rescue folder and puts a file where the first numbered subfolder
  // would be made, so both places an entry could be moved to are blocked.
  mkdir((rescue + "/x").c_str(), 0700);
  writeFile(rescue + "/" + kRescueSubfolderPrefix + "0", "");
  ArchiveFolderItem item;
  item.name = strdup("x");
  item.replacePolicy = 3;  // no version to compare: replace
  item.groups = item.platforms = 2;
  item.destination = -2;
  item.dataOffset = -1;
  AlertRecorder alerts;
  BDirectory* output = nullptr;
  // The failure to move the folder aside is told to the user but is not an error of the install:
  // the status is 0, and the null output makes the caller pass over what the folder would have
  // held.
  EXPECT_EQ(item.ExtractItem(nullptr, fApps, fManager.get(), 2, false, &output), 0);
  EXPECT_EQ(output, nullptr);
  delete output;
  EXPECT_EQ(alerts.texts(),
            std::vector<std::string>{"Error moving item \"x\" to temporary directory."});
  EXPECT_EQ(readFile(apps("x/keep")), "k");
}

// Both ways of opening below a folder (the kernel's, and the walk for
// kernels without it) agree: a link anywhere on the way, or at the end,
// and ".." are refused; plain folders and files open.
TEST_F(VolumeFixture, OpeningBelowAFolderNeverFollowsALink) {
  run("mkdir -p " + shellQuote(volume() + "/a/b") + " && touch " +
      shellQuote(volume() + "/a/b/file"));
  symlink(outside().c_str(), (volume() + "/out").c_str());
  symlink("a", (volume() + "/in").c_str());
  symlink("file", (volume() + "/a/b/alias").c_str());
  struct Case {
    const char* path;
    int flags;
    int error;  // 0: it opens
  } cases[] = {
      {"a/b", O_RDONLY | O_DIRECTORY, 0},
      {"a//./b/file", O_RDONLY, 0},
      {"", O_RDONLY | O_DIRECTORY, 0},
      {"out", O_RDONLY | O_DIRECTORY, ELOOP},
      {"in/b", O_RDONLY | O_DIRECTORY, ELOOP},
      {"a/b/alias", O_RDONLY, ELOOP},
      {"a/../a/b", O_RDONLY | O_DIRECTORY, EXDEV},
      {"a/missing", O_RDONLY, ENOENT},
  };
  // Paths are opened relative to this folder, so the empty path opens the folder itself.
  BDirectory root(volume().c_str());
  // Both functions have the same parameters and must give the same errors for the same path, so
  // callers need not know which one ran. A link gives ELOOP whether it leads outside, as "out", or
  // stays within, as "in/b"; ".." gives EXDEV even where it would come back to the same place.
  for (auto open : {OpenBeneath, OpenBeneathByWalk}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.path) + (open == OpenBeneath ? " (kernel)" : " (walk)"));
      const int fd = open(root._Fd(), c.path, c.flags, 0);
      EXPECT_EQ(fd >= 0 ? 0 : errno, c.error);
      if (fd >= 0) close(fd);
    }
  }
}

TEST_F(VolumeFixture, DestinationsStayInsideTheVolume) {
  // "/boot" stands for the root of the chosen volume, so "/boot/apps/tool" becomes "apps/tool" on
  // it. Any other absolute path is refused, as are paths with ".." and paths that meet a link.
  struct Case {
    const char* path;
    bool found;
    const char* where;  // below the volume root
  } cases[] = {
      {"lib/deep", true, "lib/deep"},      {"/boot/apps/tool", true, "apps/tool"},
      {"../escape", false, nullptr},       {"lib/../../escape", false, nullptr},
      {"/boot/../escape", false, nullptr}, {"/etc/escape", false, nullptr},
      {"out/escape", false, nullptr},      {"in/deeper", false, nullptr},
  };
  // A link on the way is never followed, whether it leads out of the volume
  // or stays within it.
  run("mkdir -p " + shellQuote(volume() + "/real"));
  symlink(outside().c_str(), (volume() + "/out").c_str());
  symlink("real", (volume() + "/in").c_str());
  for (const Case& c : cases)
    fAttributes.defaultDests.AddItem(new DestItem(c.path, kPathDestination));
  // Follows the eight path rows, so its index in the list is 8, which is used further down.
  fAttributes.defaultDests.AddItem(new DestItem("", B_USER_SETTINGS_DIRECTORY));
  // The destinations were added after SetupInstall, so the manager has to drop the lists it
  // prepared earlier before it is asked for these.
  fManager->ClearDestinationLists();
  AlertRecorder alerts;
  for (int32 i = 0; i < (int32)(sizeof(cases) / sizeof(cases[0])); i++) {
    SCOPED_TRACE(cases[i].path);
    BDirectory* folder = fManager->DirectoryFor(i, nullptr, false, true, nullptr);
    ASSERT_EQ(folder != nullptr, cases[i].found);
    if (folder != nullptr) {
      EXPECT_EQ(folder->_Path(), volume() + "/" + cases[i].where);
    }
  }
  // A refused path must also leave nothing behind, so each place it could have led to is looked
  // at, including the target of the link that stays within the volume.
  EXPECT_FALSE(exists(fTemp.file("escape")));
  EXPECT_FALSE(exists("/etc/escape"));
  EXPECT_FALSE(exists(outside() + "/escape"));
  EXPECT_FALSE(exists(volume() + "/real/deeper"));
  // A platform folder names the same place relative to any volume root.
  BPath relative;
  ASSERT_EQ(root_find_directory(B_USER_SETTINGS_DIRECTORY, &relative), B_OK);
  BDirectory* settings = fManager->DirectoryFor(8, nullptr, false, true, nullptr);
  ASSERT_NE(settings, nullptr) << relative.Path();
  std::string native = platform::native_folders().settings;
  // The native settings path begins with the sandbox's own path. Cutting off that many characters
  // leaves the part below the boot root, which must appear unchanged below the fake volume's root.
  EXPECT_EQ(settings->_Path(), volume() + native.substr(sandbox().size()));
  // The third argument selects the custom list, which has no entry 99. The answer is null with an
  // alert, not a fallback to some other folder.
  EXPECT_EQ(fManager->DirectoryFor(99, nullptr, true, true, nullptr), nullptr);
  EXPECT_EQ(alerts.last(), "Destination list index out of range. This package may be corrupt.");
}

TEST_F(VolumeFixture, OnTheBootVolumeThePlatformsFoldersAreThisSystemsOwn) {
  BVolume boot;
  ASSERT_EQ(BVolumeRoster().GetBootVolume(&boot), B_OK);
  struct Case {
    const char* folder;
    std::string where;
  } cases[] = {
      {"home", platform::native_folders().home},
      {"home/Desktop", platform::native_folders().home + "/Desktop"},
      {"/boot/home/config/settings", platform::native_folders().settings},
  };
  // Looked up, never made: a wrong answer must not touch the real root.
  ASSERT_EQ(mkdir((platform::native_folders().home + "/Desktop").c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // A manager of its own for each row, because the fixture's is busy with an install on the fake
    // volume.
    DestManager manager(&fAttributes);
    manager.SetClock(FixedClock);
    ASSERT_TRUE(manager.SetupInstall(nullptr, c.folder, boot.Device(), nullptr, false));
    BDirectory* folder = manager.DirectoryFor(-1, nullptr, false, false, nullptr);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->_Path(), c.where);
    manager.FinishInstall(false);
  }
}

// "b" is written before "a", yet "a" is chosen, so the order of names decides and not the order of
// creation. Given a patch, DirectoryFor looks for a file of the old size and notes it in
// fileToPatch; "c" with its 4 bytes does not count, and without a match the folder is null too.
TEST_F(VolumeFixture, APatchTakesTheFirstListedFileOfTheOldSize) {
  writeFile(apps("b"), "12345");
  writeFile(apps("a"), "abcde");
  writeFile(apps("c"), "1234");
  ArchivePatchItem patch;
  patch.oldSize = 5;
  EXPECT_EQ(fManager->DirectoryFor(-1, nullptr, false, false, &patch), fApps);
  EXPECT_STREQ(patch.fileToPatch.name, "a");
  patch.oldSize = 6;
  EXPECT_EQ(fManager->DirectoryFor(-1, nullptr, false, false, &patch), nullptr);
}

TEST_F(VolumeFixture, TheLogLivesInTheVolumeRootUnderASafeName) {
  // The package's name with its slashes made safe, cut so that the whole
  // name holds at most 255 bytes; "Install Log" for a package without one.
  struct Case {
    std::string package;
    std::string log;
  } const cases[] = {
      {"Demo/Pack", "Demo_Pack Install Log"},
      {"", "Install Log"},
      {std::string(243, 'n'), std::string(243, 'n') + " Install Log"},
      {std::string(244, 'n'), std::string(243, 'n') + " Install Log"},
  };
  // Ends the install begun by the fixture, so that each row starts with one of its own under its
  // own package name.
  fManager->FinishInstall(false);
  AlertRecorder alerts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package.size());
    // The name is changed between installs, and SetupInstall comes after it so that the new
    // install takes the new name. " Install Log" has 12 bytes, so 243 letters reach 255 exactly
    // and the 244th has to go.
    free(fAttributes.name);
    fAttributes.name = strdup(c.package.c_str());
    ASSERT_TRUE(fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false));
    fManager->writeLog = true;
    fManager->Log("line\n");
    fManager->FinishInstall(false);
    EXPECT_EQ(readFile(volume() + "/" + c.log), "line\n");
  }
  EXPECT_TRUE(alerts.texts().empty()) << alerts.last();
}

// Sizes count in whole blocks of 1024 bytes: the rest of the last block.
TEST(AllocationTest, SizesRoundUpToWholeBlocks) {
  PackAttrib attributes;
  DestManager manager(&attributes);
  // The extra is what is missing to the next multiple of 1024. For 1025 bytes it is 1023, which
  // gives two blocks or 2048 bytes; for 0 and for whole multiples it is 0, so no empty block is
  // added.
  const struct {
    int64 size, extra;
  } cases[] = {{0, 0}, {1, 1023}, {1023, 1}, {1024, 0}, {1025, 1023}, {4096, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(manager.AllocExtra(c.size), c.extra) << c.size;
    EXPECT_EQ(manager.AllocSize(c.size), c.size + c.extra) << c.size;
  }
}

// Whatever stands at the log's name is replaced, never written through: a
// FIFO would stall the install once its buffer is full, and the other name
// of a hard link would be emptied and overwritten.
TEST_F(VolumeFixture, TheLogReplacesAFifoOrAHardLinkAtItsName) {
  const std::string log = volume() + "/Demo_Pack Install Log";
  const std::string other = outside() + "/mine.txt";
  for (const char* planted : {"mkfifo", "ln"}) {
    SCOPED_TRACE(planted);
    ASSERT_TRUE(fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false));
    unlink(log.c_str());
    writeFile(other, "mine\n");
    // "mkfifo" takes just the log's name, while "ln" needs the other file first and makes the log
    // a second name for it. Anything written through that name would change "mine.txt".
    ASSERT_EQ(
        run(std::string(planted) + (std::string(planted) == "ln" ? " " + shellQuote(other) : "") +
            " " + shellQuote(log)),
        0);
    fManager->writeLog = true;
    fManager->Log("line\n");
    fManager->FinishInstall(false);
    struct stat st;
    ASSERT_EQ(lstat(log.c_str(), &st), 0);
    // Checked with an ASSERT before the file is read, as reading a FIFO without a writer would
    // hang the test. A link count of 1 shows that the log is a file of its own.
    ASSERT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << "never read through a FIFO";
    EXPECT_EQ(readFile(log), "line\n");
    EXPECT_EQ(readFile(other), "mine\n");
  }
}

}  // namespace

namespace {

// Installs every item of the package's catalogue depth first, each
// folder's contents into the folder its item gave.
int32 InstallAll(InstallPack* pack, DestManager* dest, uint32 groups) {
  ArcCatalog catalog;
  if (!catalog.Set(pack) || catalog.Rewind() != 0) return -1;
  ArchiveItem* top;
  if (catalog.GetFolderData(&top) != 0) return -1;
  ((ArchiveFolderItem*)top)->topLevel = true;
  // A stack that follows the walk: each folder item pushes one entry and each end mark pops one. A
  // folder that was passed over pushes null, so that its end mark still has something to pop.
  std::vector<BDirectory*> folders;
  BDirectory* output = nullptr;
  int32 status = top->ExtractItem(pack, nullptr, dest, groups, false, &output);
  folders.push_back(output);
  while (status >= 0 && !folders.empty()) {
    int32 kind = catalog.GetFolderItemType();
    if (kind < 0) return kind;
    if (kind == kCatalogEnd) {
      delete folders.back();
      folders.pop_back();
      continue;
    }
    ArchiveItem* item;
    int32 read =
        kind == kFolderItem ? catalog.GetFolderData(&item) : catalog.GetItemData(&item, kind);
    if (read != 0) return read;
    BDirectory* parent = folders.back();
    output = nullptr;
    // Items below a folder that was passed over are read from the catalogue, which the walk needs
    // in order to move on, but they are not extracted.
    if (parent != nullptr) status = item->ExtractItem(pack, parent, dest, groups, false, &output);
    if (kind == kFolderItem) folders.push_back(output);
  }
  for (BDirectory* folder : folders) delete folder;
  return status;
}

class PackageInstall : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    fSource = fTemp.file("src");
    run("mkdir -p " + shellQuote(fSource + "/Tool/sub"));
    writeFile(fSource + "/Tool/a.txt", "alpha\n");
    writeFile(fSource + "/Tool/sub/b.bin", std::string(3000, 'b'));
    symlink("a.txt", (fSource + "/Tool/ln").c_str());
    chmod((fSource + "/Tool/sub/b.bin").c_str(), 0755);
    // The script prints the name of the folder it runs in and always exits with 1, so the tests
    // can see both where it was started and whether its failure counts.
    fScript = "#!/bin/sh\necho hello from \"$(basename \"$PWD\")\"\nexit 1\n";
    writeFile(fTemp.file("run.sh"), fScript);
  }
  void Build(bool scriptFails) {
    REQUIRE_TOOL("setfattr", "attr");
    // Stored attributes: a 4-byte big-endian type, then the data.
    ASSERT_EQ(
        run("setfattr -n user.note -v 0x5445585474657874 " + shellQuote(fSource + "/Tool/a.txt")),
        0);
    // The replace policies are chosen for the tests that install over old files: the folders merge
    // by 6, a.txt is kept as ".old" by 2, and b.bin has no policy, which means 0 and so a
    // question.
    std::string manifest = R"({"name": "Tool", "create_top_folder": true, "script_fails": )" +
                           std::string(scriptFails ? "true" : "false") + R"(,
      "top": {"dest": -1, "replace": 6},
      "items": {"a.txt": {"mime": "text/plain", "replace": 2}, "sub": {"replace": 6},
                "sub/b.bin": {"mime": "application/x-tool"}},
      "extra_items": [{"kind": "script", "parent": "sub", "name": "run.sh", "size": )" +
                           std::to_string(fScript.size()) + R"(, "data": ")" +
                           fTemp.file("run.sh") + R"("}]})";
    BuildWith(manifest);
  }
  // The package of the source tree with `manifest`, opened for an install.
  void BuildWith(const std::string& manifest) {
    const std::string path = fTemp.file("tool.pkg");
    ASSERT_TRUE(enginetest::makePackage(fSource + "/Tool", manifest, path));
    entry_ref ref;
    BEntry(path.c_str()).GetRef(&ref);
    fPack = std::make_unique<InstallPack>(ref, false);
    ASSERT_NE(fPack->Entry(), nullptr);
    ASSERT_FALSE(fPack->SetFile());
    // Fills the attributes the manager already points to, which also changes the package's name:
    // the log of these tests is called "Tool Install Log".
    ASSERT_EQ(fPack->NewReadAttributes(&fAttributes), 0);
    // The fixture set the manager up before the package was read, so what the package says about
    // its top folder is handed over here.
    fManager->createTopFolder = fAttributes.createTopFolder;
    fManager->writeLog = true;
  }
  std::string fSource;
  std::string fScript;
  std::unique_ptr<InstallPack> fPack;
};

TEST_F(PackageInstall, InstallsTheTreeWithAttributesAndWritesTheLog) {
  Build(false);
  AlertRecorder alerts;
  ASSERT_EQ(InstallAll(fPack.get(), fManager.get(), 1), 0);
  fManager->FinishInstall(false);
  // Without --no-dereference diff would compare what the links lead to, and a link installed as a
  // plain copy would go unnoticed.
  EXPECT_EQ(run("diff -r --no-dereference " + shellQuote(fSource + "/Tool") + " " +
                shellQuote(apps("Tool"))),
            0);
  // The first line of getfattr's output names the file and differs between the two trees, so tail
  // starts at the second one.
  EXPECT_EQ(runOutput("getfattr --absolute-names -n user.note -e hex " +
                      shellQuote(apps("Tool/a.txt")) + " | tail -n +2"),
            runOutput("getfattr --absolute-names -n user.note -e hex " +
                      shellQuote(fSource + "/Tool/a.txt") + " | tail -n +2"));
  struct stat st;
  ASSERT_EQ(stat(apps("Tool/sub/b.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0700, 0700u);
  // The stored type of a program stays; its contents would sniff as text.
  BNode program(apps("Tool/sub/b.bin").c_str());
  char type[B_MIME_TYPE_LENGTH] = {};
  ASSERT_EQ(BNodeInfo(&program).GetType(type), B_OK);
  EXPECT_STREQ(type, "application/x-tool");
  std::string log = readFile(volume() + "/Tool Install Log");
  const std::string root = apps("Tool");
  // Replaces the temporary path wherever it occurs so that the log can be compared with a fixed
  // text. The loop ends because "<dest>" does not contain the path it replaces.
  for (size_t at; (at = log.find(root)) != std::string::npos;)
    log.replace(at, root.size(), "<dest>");
  // The script's last line shows that its output goes to the log and that it ran in "sub", the
  // folder it belongs to. Its exit status of 1 does no harm here because the package was built
  // without the failure flag.
  EXPECT_EQ(log,
            "<dest>/\n\tType: Folder\n"
            "<dest>/a.txt\n\tSize: 6 bytes\t\tType: text/plain\n"
            "<dest>/ln\n\tSymblic link to a.txt\n"
            "<dest>/sub/\n\tType: Folder\n"
            "<dest>/sub/b.bin\n\tSize: 3000 bytes\t\tType: application/x-tool\n"
            "Executing shell script run.sh\nhello from sub\n");
  EXPECT_EQ(alerts.texts(), std::vector<std::string>{"Extracting attrs for top dir!"});
}

// "Skip this item" on the top folder passes over everything in it: its
// files, folders and script, and its links, which have no folder to go
// into (those directly in it would land in the install folder above).
TEST_F(PackageInstall, SkippingAFolderSkipsEveryItemInIt) {
  // A link in a subfolder as well, so that links are met both directly in the skipped folder and
  // deeper down.
  symlink("../a.txt", (fSource + "/Tool/sub/up").c_str());
  BuildWith(R"({"name": "Tool", "create_top_folder": true, "top": {"dest": -1, "replace": 0},
      "extra_items": [{"kind": "script", "parent": "sub", "name": "run.sh", "size": )" +
            std::to_string(fScript.size()) + R"(, "data": ")" + fTemp.file("run.sh") + R"("}]})");
  mkdir(apps("Tool").c_str(), 0755);
  writeFile(apps("Tool/mine"), "the user's");
  const std::string before = dump(apps());
  fAsker.answer = 0;
  fAttributes.installFolderGroups = 1;  // as the item table gives it
  AlertRecorder alerts;
  // Driven through DoExtractItems, called directly in this thread, since the looper with its own
  // walk decides what happens to the items of a skipped folder.
  InstallLooper looper(fPack.get());
  BMessage install(kInstallExtract);
  install.AddInt32("groups", 1);
  install.AddPointer("destinations", fManager.get());
  EXPECT_EQ(looper.DoExtractItems(&install), 0);
  // One question for the top folder settles everything below it. The dump then shows that the
  // user's own file and the install folder are as they were.
  EXPECT_EQ(fAsker.texts.size(), 1u);
  EXPECT_TRUE(alerts.texts().empty()) << alerts.last();
  EXPECT_EQ(dump(apps()), before);
}

// Runs `act` once, at the first progress report it answers (from the
// package's reader while an item's data is extracted, or from the
// destination manager after an item took its place).
class OnFirstProgress : public ProgressSink {
 public:
  explicit OnFirstProgress(std::function<void()> act) : fAct(std::move(act)) {}
  // Returning false lets the work go on. The action is taken out of fAct before it runs, so a
  // further report, even one made while the action runs, does not start it again.
  bool Answer(BMessage* message) override {
    if (message->what == kInstallBytes && fAct) std::exchange(fAct, nullptr)();
    return false;
  }

 private:
  std::function<void()> fAct;
};

// The install folder swapped for a link to another folder just after a
// file took its place there (at its progress report, before its mode,
// type and time are set): what the link leads to keeps its file of that
// name as it was, and the cancelled install leaves it alone.
TEST_F(PackageInstall, AFileIsTypedInItsFolderEvenWhenTheFolderIsSwappedForALink) {
  REQUIRE_TOOL("getfattr", "attr");
  BuildWith(R"({"name": "Tool", "top": {"dest": -1}, "items": {"a.txt": {"mime": "text/plain"}}})");
  writeFile(outside() + "/a.txt", "outside");
  // An unusual mode and an old time make any change visible. The dump holds neither, so stat adds
  // both to the comparison.
  chmod((outside() + "/a.txt").c_str(), 0600);
  setTime(outside() + "/a.txt", 1000000000);
  const std::string before =
      dump(outside()) + runOutput("stat -c '%a %Y' " + shellQuote(outside() + "/a.txt"));
  OnFirstProgress swap([&] {
    rename(apps().c_str(), (apps() + ".moved").c_str());
    symlink(outside().c_str(), apps().c_str());
  });
  // Attached to the manager and not to the package, so the first report comes after the file has
  // taken its place and not while its data is read.
  fManager->SetProgressSink(&swap);
  AlertRecorder alerts(0);  // questions are answered "Cancel"
  InstallAll(fPack.get(), fManager.get(), 1);
  fManager->FinishInstall(true);
  // The sink is a local object, so the manager must let go of it before the test ends.
  fManager->SetProgressSink(nullptr);
  // Without this check the test would also pass if no progress had been reported and nothing had
  // been swapped.
  ASSERT_TRUE(exists(apps() + ".moved")) << "the swap never ran";
  EXPECT_EQ(dump(outside()) + runOutput("stat -c '%a %Y' " + shellQuote(outside() + "/a.txt")),
            before);
}

TEST_F(PackageInstall, AFailingScriptFailsOnlyUnderTheFlag) {
  for (bool flag : {false, true}) {
    SCOPED_TRACE(flag);
    Build(flag);
    // The script exits with 1 in both rounds, so the package's flag alone makes the difference
    // between 0 and -1.
    EXPECT_EQ(InstallAll(fPack.get(), fManager.get(), 1), flag ? -1 : 0);
    fManager->FinishInstall(true);
    // The round before ended its install with an undo, so the next one needs a new setup.
    ASSERT_TRUE(fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false));
  }
}

TEST_F(PackageInstall, CancelAfterReplacingPutsTheOldInstallBack) {
  REQUIRE_TOOL("getfattr", "attr");
  run("mkdir -p " + shellQuote(apps("Tool/sub")));
  writeFile(apps("Tool/a.txt"), "old a");
  writeFile(apps("Tool/sub/b.bin"), "old b");
  const std::string before = dump(volume() + "/apps");
  Build(false);
  // Only b.bin asks, as its policy is 0, and it is replaced. a.txt is kept as ".old" by its own
  // policy. The undo thus has to reverse both ways of putting an old file aside, and to leave the
  // merged folders standing.
  fAsker.answer = 2;
  ASSERT_EQ(InstallAll(fPack.get(), fManager.get(), 1), 0);
  EXPECT_EQ(readFile(apps("Tool/a.txt.old")), "old a");
  EXPECT_EQ(readFile(apps("Tool/sub/b.bin")), std::string(3000, 'b'));
  fManager->FinishInstall(true);
  EXPECT_EQ(dump(volume() + "/apps"), before);
}

}  // namespace

namespace {

// Cancels at the n-th "Uprg" it answers.
class CancelAt : public ProgressSink {
 public:
  explicit CancelAt(int n) : fLeft(n) {}
  // Other messages do not count, because the decrement runs only for byte reports. True asks for a
  // cancel and is returned for the n-th report alone; after that the counter is below zero.
  bool Answer(BMessage* message) override { return message->what == kInstallBytes && --fLeft == 0; }

 private:
  int fLeft;
};

TEST_F(PackageInstall, ACancelDuringAFileRemovesItAndRestoresTheRest) {
  REQUIRE_TOOL("getfattr", "attr");
  run("mkdir -p " + shellQuote(apps("Tool/sub")));
  writeFile(apps("Tool/a.txt"), "old a");
  writeFile(apps("Tool/sub/b.bin"), "old b");
  const std::string before = dump(volume() + "/apps");
  // b.bin (3000 bytes) is large enough for a second progress report.
  writeFile(fSource + "/Tool/sub/b.bin", std::string(100000, 'b'));
  Build(false);
  CancelAt sink(2);
  // Attached to the package, so the cancel arrives while an item's data is being read and not
  // between two items.
  fPack->SetProgressSink(&sink);
  fAsker.answer = 2;
  // The cancel must come back as B_CANCELED, distinct from the -1 of a failed item.
  EXPECT_EQ(InstallAll(fPack.get(), fManager.get(), 1), (int32)B_CANCELED);
  // The new file never completed: the old one is back at once.
  EXPECT_EQ(readFile(apps("Tool/sub/b.bin")), "old b");
  fManager->FinishInstall(true);
  EXPECT_EQ(dump(volume() + "/apps"), before);
}

class PatchInstall : public VolumeFixture {
 protected:
  // A package of one patch item "app" turning `oldText` into `newText`
  // (or with the difference file `diff` as given), made at kDiffMade, with
  // the item's further JSON `fields`.
  static constexpr time_t kDiffMade = 1700000000;
  // With no `diff` the tool makes one from the two texts. With one given, newText only supplies
  // the size the manifest claims. `fields` goes in right before the closing brace, so it must
  // start with a comma if it is not empty.
  void Build(const std::string& oldText, const std::string& newText, const std::string& diff = "",
             const std::string& fields = "") {
    writeFile(fTemp.file("old"), oldText);
    writeFile(fTemp.file("new"), newText);
    if (diff.empty())
      ASSERT_EQ(run(testsupport::python3() + " " + enginetest::tool("mkpatch.py") + " " +
                    shellQuote(fTemp.file("old")) + " " + shellQuote(fTemp.file("new")) + " " +
                    shellQuote(fTemp.file("diff"))),
                0);
    else
      writeFile(fTemp.file("diff"), diff);
    // The patch item takes its time from the difference file, which makes the time of the patched
    // file predictable.
    setTime(fTemp.file("diff"), kDiffMade);
    run("mkdir -p " + shellQuote(fTemp.file("tree/Top")));
    std::string manifest = R"({"top": {"dest": -1}, "extra_items": [{"kind": "patch", "name":
        "app", "dest": -1, "size": )" +
                           std::to_string(newText.size()) + R"(, "old_size": )" +
                           std::to_string(oldText.size()) + R"(, "data": ")" + fTemp.file("diff") +
                           R"(")" + fields + "}]}";
    const std::string path = fTemp.file("patch.pkg");
    ASSERT_TRUE(enginetest::makePackage(fTemp.file("tree/Top"), manifest, path));
    entry_ref ref;
    BEntry(path.c_str()).GetRef(&ref);
    fPack = std::make_unique<InstallPack>(ref, false);
    ASSERT_FALSE(fPack->SetFile());
    ArcCatalog catalog;
    ASSERT_TRUE(catalog.Set(fPack.get()));
    ASSERT_EQ(catalog.Rewind(), 0);
    ArchiveItem* top;
    ASSERT_EQ(catalog.GetFolderData(&top), 0);
    // The patch is the first thing in the otherwise empty top folder, so one step of the walk
    // reaches it.
    ASSERT_EQ(catalog.GetFolderItemType(), kPatchItem);
    ArchiveItem* item;
    ASSERT_EQ(catalog.GetItemData(&item, kPatchItem), 0);
    // Copied because the catalogue reuses its records and is itself gone when this method returns.
    // The tests prepare and extract the copy.
    fPatch = std::make_unique<ArchivePatchItem>(*(ArchivePatchItem*)item);
    fManager->writeLog = true;
  }
  // Whether a difference file's temporary is still in the rescue folder.
  bool DiffLeftBehind() {
    return run("ls " + shellQuote(fManager->RescueFolder()->_Path()) + " | grep -q '^tmpatch_'") ==
           0;
  }
  std::unique_ptr<InstallPack> fPack;
  std::unique_ptr<ArchivePatchItem> fPatch;
};

TEST_F(PatchInstall, PatchesTheFileOfTheOldSizeAndKeepsTheOriginal) {
  std::string oldText(5000, 'o'), newText = std::string(4000, 'o') + "new tail";
  Build(oldText, newText);
  writeFile(apps("app"), oldText);
  // Has to come before ExtractItem: this call finds the file of the old size and notes it in the
  // patch, and without that the patch is passed over.
  ASSERT_NE(fManager->DirectoryFor(-1, nullptr, false, false, fPatch.get()), nullptr);
  BDirectory* output = nullptr;
  ASSERT_EQ(fPatch->ExtractItem(fPack.get(), fApps, fManager.get(), 1, false, &output), 0);
  EXPECT_EQ(readFile(apps("app")), newText);
  EXPECT_EQ(readFile(apps("app.old")), oldText);
  // The patched file is built under another name and then takes its place, so neither that name
  // nor the extracted difference may remain afterwards.
  EXPECT_EQ(run("ls " + shellQuote(apps()) + " | grep -q patchedfile"), 1);
  EXPECT_FALSE(DiffLeftBehind());
  fManager->FinishInstall(false);
  // 4000 bytes and the 8 of "new tail" make the 4008 in the log. The path stands there twice
  // because the patched file keeps the name of the original.
  EXPECT_EQ(readFile(volume() + "/Demo_Pack Install Log"),
            apps() + "/app\n\tSize: 4008 bytes\n\tPatched from original: " + apps("app") + "\n");
}

TEST_F(PatchInstall, APatchedFileKeepsTheModeOfTheFileItPatchesAndGetsATrueTime) {
  const std::string original = fTemp.file("original");
  writeFile(original, "the maker's copy");
  chmod(original.c_str(), 0604);
  struct Case {
    const char* what;
    std::string fields;
    bool older;  // a package whose patch item has neither mode nor time
    // Without a copy of the original in the manifest the patched file keeps the 0640 of the file
    // it replaces; with one, the mode of that copy, 0604, wins.
    mode_t mode;
  } cases[] = {
      {"made by the tool", "", false, 0640},
      {"made by the tool from a copy of the original", R"(, "original": ")" + original + "\"",
       false, 0604},
      {"of an older tool", "", true, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build("old contents", "new contents", "", c.fields);
    // Clearing the two flags on the copied item gives the state of a package that stored neither
    // value, so no separate package has to be made for it.
    if (c.older) fPatch->modeStored = fPatch->timeStored = false;
    unlink(apps("app.old").c_str());
    writeFile(apps("app"), "old contents");
    chmod(apps("app").c_str(), 0640);
    ASSERT_NE(fManager->DirectoryFor(-1, nullptr, false, false, fPatch.get()), nullptr);
    const time_t before = time(nullptr);
    BDirectory* output = nullptr;
    ASSERT_EQ(fPatch->ExtractItem(fPack.get(), fApps, fManager.get(), 1, false, &output), 0);
    struct stat st;
    ASSERT_EQ(stat(apps("app").c_str(), &st), 0);
    EXPECT_EQ(readFile(apps("app")), "new contents");
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (c.older) {
      // Without a stored time the file gets the time of patching, which must lie between the
      // moment noted before and now.
      EXPECT_GE(st.st_mtime, before);
      EXPECT_LE(st.st_mtime, time(nullptr));
    } else {
      EXPECT_EQ(st.st_mtime, kDiffMade);
    }
  }
}

TEST_F(PatchInstall, APatchThatFailsLeavesTheOriginalAlone) {
  std::string oldText(300, 'o');
  // The second row's difference is filled in below, once the tool has written it. Left empty, it
  // would make Build produce a valid patch.
  struct Case {
    const char* what;
    std::string diff;
    const char* alert;
  } cases[] = {
      {"bad magic", std::string("XXXX") + std::string(16, '\0'),
       "Patch header is invalid. The patch cannot be applied."},
      {"copy past the end", "", nullptr},
  };
  // A copy past the old file's end, made by the tool's raw commands.
  ASSERT_TRUE(
      enginetest::python("open('" + fTemp.file("past") +
                         "','wb').write(b'Vqrz' + struct.pack('>IIII', 300, "
                         "zlib.crc32(b'o' * 300), 10, 0) + bytes([0x93, 0x01, 0x20, 0x0f]))\n"));
  // The header written above carries the right size and checksum of the old file and the size of
  // the new one, so the failure has to come from the commands and not from the checks before them.
  cases[1].diff = readFile(fTemp.file("past"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(oldText, "0123456789", c.diff);
    run("rm -rf " + shellQuote(apps()) + "/*");
    writeFile(apps("app"), oldText);
    ASSERT_NE(fManager->DirectoryFor(-1, nullptr, false, false, fPatch.get()), nullptr);
    AlertRecorder alerts;
    BDirectory* output = nullptr;
    EXPECT_EQ(fPatch->ExtractItem(fPack.get(), fApps, fManager.get(), 1, false, &output), -1);
    EXPECT_EQ(readFile(apps("app")), oldText);
    // Lists whatever stands beside "app" in the folder. The status 1 means nothing does, neither
    // an ".old" file nor a half-made new one.
    EXPECT_EQ(run("ls " + shellQuote(apps()) + " | grep -v '^app$' | grep -q ."), 1);
    EXPECT_FALSE(DiffLeftBehind());
    if (c.alert != nullptr) {
      ASSERT_FALSE(alerts.texts().empty());
      EXPECT_EQ(alerts.texts().front(), c.alert);
    }
  }
}

// Runs `act` when the patcher reports its last progress, after it has read
// the old file and before it puts the patched one in place.
class OnLastProgress : public ProgressSink {
 public:
  explicit OnLastProgress(std::function<void()> act) : fAct(std::move(act)) {}
  bool Answer(BMessage* message) override {
    // The action is not used up: it runs at each byte report that reaches this sink, so it has to
    // bear being called more than once.
    if (message->what == kInstallBytes && fAct) fAct();
    return false;
  }

 private:
  std::function<void()> fAct;
};

TEST_F(PatchInstall, RemovingTheUnpatchedFileDeletesOnlyTheNodeItPatched) {
  const std::string oldText(5000, 'o'), newText = std::string(4000, 'o') + "new tail";
  struct Case {
    const char* what;
    bool replacedMeanwhile;
  } cases[] = {{"the patched file goes", false}, {"another program's file stays", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(oldText, newText);
    run("rm -rf " + shellQuote(apps()) + "/* " + shellQuote(fTemp.file("moved")));
    writeFile(apps("app"), oldText);
    ASSERT_NE(fManager->DirectoryFor(-1, nullptr, false, false, fPatch.get()), nullptr);
    // Asks for the old version to be deleted after patching instead of staying as "app.old". The
    // deletion must hit the file that was patched, not just whatever then has the name.
    fManager->removeUnpatched = true;
    // The judged file is moved away (so its inode stays taken) and another
    // file takes its name.
    OnLastProgress sink([&] {
      struct stat st;
      if (!c.replacedMeanwhile || lstat(apps("app").c_str(), &st) != 0) return;
      rename(apps("app").c_str(), fTemp.file("moved").c_str());
      writeFile(apps("app"), "another program's file");
    });
    // The reader serves only to carry the patcher's reports to the sink. Both are local to the
    // round, so the target is cleared again below.
    SPackData reader(&sink);
    fPatch->SetProgressTarget(&reader);
    AlertRecorder alerts;
    BDirectory* output = nullptr;
    ASSERT_EQ(fPatch->ExtractItem(fPack.get(), fApps, fManager.get(), 1, false, &output), 0);
    fPatch->SetProgressTarget(nullptr);
    EXPECT_EQ(readFile(apps("app")), newText);
    if (c.replacedMeanwhile) {
      // The other file was moved to "app.old" when the patched one took the name. Since it is not
      // the node that was patched, it stays there and the user is told.
      EXPECT_EQ(readFile(apps("app.old")), "another program's file");
      EXPECT_EQ(alerts.last(), "\"" + apps("app.old") +
                                   "\" was changed after it was patched and was left in place.");
    } else {
      EXPECT_EQ(access(apps("app.old").c_str(), F_OK), -1);
      EXPECT_TRUE(alerts.texts().empty()) << alerts.last();
    }
  }
}

// The patch stage found "app"; while the difference is extracted, the
// folder or the file is swapped (even for a file just like it: the patch
// rewrites only the node it was shown). The patch is refused, writes
// nothing outside the install or in it, never blocks, and the install is
// put back.
TEST_F(PatchInstall, APatchRefusesAFolderOrFileSwappedWhileItsDifferenceIsExtracted) {
  std::string oldText(200000, 0);
  uint32 seed = 11;
  // A fixed seed gives the same 200,000 bytes in each run. The arithmetic is unsigned, so it may
  // wrap, and the top byte of each step is used.
  for (char& c : oldText) c = (char)((seed = seed * 1103515245 + 12345) >> 24);
  const std::string newText = oldText.substr(0, 150000) + "a new tail";
  const std::string real = volume() + "/apps.moved";
  const std::string cannotOpen = "Cannot open existing file. The patch cannot be applied.";
  struct Case {
    const char* what;
    std::function<void()> swap;
    std::string alert;
  } cases[] = {
      {"the folder swapped for a link",
       [&] {
         // The file outside has exactly the old contents, so a patch that followed the link would
         // find it fitting and change it.
         writeFile(outside() + "/app", oldText);
         rename(apps().c_str(), real.c_str());
         symlink(outside().c_str(), apps().c_str());
       },
       "The folder of the file to patch for \"app\" was moved. The patch cannot be applied."},
      {"the file swapped for a FIFO",
       [&] {
         unlink(apps("app").c_str());
         mkfifo(apps("app").c_str(), 0644);
       },
       cannotOpen},
      {"a link in place of the file",
       [&] {
         writeFile(outside() + "/app", oldText);
         unlink(apps("app").c_str());
         symlink((outside() + "/app").c_str(), apps("app").c_str());
       },
       cannotOpen},
      {"another file of the same contents in its place",
       [&] {
         // The old node kept elsewhere, so that its number is not reused.
         rename(apps("app").c_str(), fTemp.file("aside").c_str());
         writeFile(apps("app"), oldText);
       },
       "The file to patch was replaced since it was found. The patch cannot be applied."},
  };
  // The volume without the install's own rescue folder.
  const auto volumeNow = [&] {
    // Drops the lines that mention the install's rescue folder, which comes and goes with the
    // install. A last line without a newline is kept too, since the end of the text then counts as
    // its end.
    std::string all = dump(volume()), kept;
    for (size_t at = 0, end; at < all.size(); at = end + 1) {
      end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(at, end - at);
      if (line.find(kRescueFolderPrefix) == std::string::npos) kept += line + "\n";
    }
    return kept;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run("rm -rf " + shellQuote(apps()) + "/* " + shellQuote(outside()) + "/*");
    writeFile(apps("app"), oldText);
    Build(oldText, newText);
    // Build turned the log on. Written into the volume's root, it would show up as a difference
    // between the two snapshots.
    fManager->writeLog = false;
    ASSERT_NE(fManager->DirectoryFor(-1, nullptr, false, false, fPatch.get()), nullptr);
    std::string volumeSwapped, outsideSwapped;
    // The snapshots are taken right after the swap, so they show the other program's work. The
    // failed patch and its undo must leave exactly that.
    OnFirstProgress sink([&] {
      c.swap();
      volumeSwapped = volumeNow();
      outsideSwapped = dump(outside());
    });
    fPack->SetProgressSink(&sink);
    // A patch blocked in opening a FIFO is let go after a while, and fails.
    std::mutex lock;
    std::condition_variable changed;
    bool done = false, blocked = false;
    // A reader that opens a FIFO waits for a writer. If the patch is not done after 20 seconds,
    // this thread opens the writing end, which frees it and lets the test fail instead of hang.
    // With O_NONBLOCK the thread itself cannot get stuck when there is no reader.
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> held(lock);
      if (changed.wait_for(held, std::chrono::seconds(20), [&] { return done; })) return;
      blocked = true;
      const int writer = open(apps("app").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) close(writer);
    });
    AlertRecorder alerts;
    BDirectory* output = nullptr;
    const int32 result =
        fPatch->ExtractItem(fPack.get(), nullptr, fManager.get(), 1, false, &output);
    {
      std::lock_guard<std::mutex> held(lock);
      // Set under the lock that the waiting thread holds when it checks the value, so the wake-up
      // cannot be missed. After the join, blocked can be read without the lock.
      done = true;
    }
    changed.notify_all();
    watchdog.join();
    fPack->SetProgressSink(nullptr);
    EXPECT_FALSE(blocked) << "the patch waited in opening a FIFO";
    EXPECT_EQ(result, -1);
    EXPECT_EQ(alerts.texts(), std::vector<std::string>{c.alert});
    EXPECT_FALSE(DiffLeftBehind());
    fManager->FinishInstall(true);
    ASSERT_FALSE(volumeSwapped.empty()) << "the swap never ran";
    EXPECT_EQ(volumeNow(), volumeSwapped);
    EXPECT_EQ(dump(outside()), outsideSwapped);
    // The folder back in its place for the next install.
    if (rename(real.c_str(), (apps() + ".link").c_str()) == 0) {
      // Only the first case renames the folder, so only then does the rename above succeed. The
      // link at the folder's name is removed before the real folder returns to it.
      unlink(apps().c_str());
      rename((apps() + ".link").c_str(), apps().c_str());
    }
    ASSERT_TRUE(fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false));
  }
}

TEST_F(PatchInstall, APatchWhoseFileWasNotFoundIsPassedOver) {
  Build(std::string(300, 'o'), "new");
  EXPECT_EQ(fManager->DirectoryFor(-1, nullptr, false, false, fPatch.get()), nullptr);
  BDirectory* output = nullptr;
  EXPECT_EQ(fPatch->ExtractItem(fPack.get(), fApps, fManager.get(), 1, false, &output), 0);
  // No file at all on the volume: neither a result nor a log, although the log was turned on.
  EXPECT_EQ(run("find " + shellQuote(volume()) + " -type f | grep -q ."), 1);
}

// Records what an install reports to the status window.
class ProgressRecorder : public ProgressSink {
 public:
  bool Answer(BMessage* message) override {
    if (message->what == kInstallExtract) {
      // A start message carries the totals, and the byte messages carry steps that are added up.
      // The initial -1 values remain if no start was ever reported.
      starts++;
      message->FindInt32("item count", &itemCount);
      message->FindInt64("bytes", &bytes);
    } else if (message->what == kInstallBytes) {
      int32 part = 0;
      message->FindInt32("bytes", &part);
      advanced += part;
    }
    return false;
  }
  int32 starts = 0;
  int32 itemCount = -1;
  int64 bytes = -1;
  int64 advanced = 0;
};

// A whole install of two patches through the install looper, the second in
// a folder "sub" that is never replaced: its file found or not, the user
// declining to choose among several folders for it, or its folder passed
// over because "sub" exists.
TEST_F(PatchInstall, TheLooperCountsEachPatchOnceInTheTotalsAndTheProgress) {
  const std::string oldText(5000, 'o'), newText = std::string(4000, 'o') + "new tail";
  Build(oldText, newText);
  run("mkdir -p " + shellQuote(fTemp.file("tree/Top/sub")) + " " + shellQuote(volume() + "/a") +
      " " + shellQuote(volume() + "/b"));
  // Two files of the size the FindItem looks for, in different folders, so that the user has to
  // choose between them.
  writeFile(volume() + "/a/tool", "12345");
  writeFile(volume() + "/b/tool", "12345");
  fAttributes.customDests.AddItem(new FindItem("Find tool", 5, ""));
  const int64 secondSize = 3000;
  // The first patch has 4008 bytes, which count as 4096, and the second 3000, which count as 3072.
  // With no file of 4321 bytes to patch, the second drops out of the totals: 1 item and 4096
  // bytes. If only its folder is passed over, both stay in: 2 items and 7168 bytes. There its old
  // size of 5000 matches "app", so it is found and then not applied.
  struct Case {
    const char* what;
    bool subExists;
    const char* second;  // the second patch's old size and destination
    int32 result;
    int32 itemCount;  // the totals the status window is given
    int64 bytes;
    bool patched;  // the first patch's file afterwards
  } cases[] = {
      {"its file is missing", false, R"("old_size": 4321, "dest": -1)", 0, 1, 4096, true},
      {"the chooser is closed without a choice", false,
       R"("old_size": 4321, "dest": 0, "custom": 1)", (int32)B_CANCELED, -1, -1, false},
      {"its folder is passed over", true, R"("old_size": 5000, "dest": -1)", 0, 2, 4096 + 3072,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run("rm -rf " + shellQuote(apps()) + "/* " + shellQuote(volume() + "/Demo_Pack Install Log"));
    writeFile(apps("app"), oldText);
    if (c.subExists) mkdir(apps("sub").c_str(), 0755);
    const std::string patch = R"({"kind": "patch", "data": ")" + fTemp.file("diff") + R"(", )";
    const std::string manifest =
        R"({"top": {"dest": -1}, "items": {"sub": {"dest": -1, "replace": 1}}, "extra_items": [)" +
        patch + R"("name": "app", "dest": -1, "size": )" + std::to_string(newText.size()) +
        R"(, "old_size": 5000}, )" + patch + R"("parent": "sub", "name": "tool", "size": )" +
        std::to_string(secondSize) + ", " + c.second + "}]}";
    const std::string path = fTemp.file("two.pkg");
    ASSERT_TRUE(enginetest::makePackage(fTemp.file("tree/Top"), manifest, path));
    entry_ref ref;
    BEntry(path.c_str()).GetRef(&ref);
    InstallPack pack(ref, false);
    ASSERT_TRUE(fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false));
    ChoosingAsker chooser;
    fManager->SetReplaceAsker(&chooser);
    ProgressRecorder progress;
    InstallLooper looper(&pack);
    looper.SetProgressSink(&progress);
    BMessage install(kInstallExtract);
    install.AddInt32("groups", 1);
    // The totals as they would be handed in before the patches are looked up. The looper has to
    // lower them itself for a patch without a file.
    install.AddInt64("bytes",
                     fManager->AllocSize(newText.size()) + fManager->AllocSize(secondSize));
    install.AddInt32("item count", 2);
    install.AddPointer("destinations", fManager.get());
    AlertRecorder alerts;
    EXPECT_EQ(looper.DoExtractItems(&install), c.result);
    // A cancelled choice stops the install before anything is reported or
    // asked; a patch without its file is counted neither in the totals
    // nor in the progress, a passed-over one in both.
    EXPECT_TRUE(alerts.texts().empty()) << alerts.last();
    EXPECT_EQ(progress.starts, c.result == 0 ? 1 : 0);
    EXPECT_EQ(progress.itemCount, c.itemCount);
    EXPECT_EQ(progress.bytes, c.bytes);
    // The steps must add up to the announced total, also when an item was passed over, or the
    // progress bar would stop short of its end.
    EXPECT_EQ(progress.advanced, c.result == 0 ? progress.bytes : 0);
    EXPECT_EQ(readFile(apps("app")), c.patched ? newText : oldText);
    EXPECT_FALSE(exists(apps("tool")) || exists(apps("sub/tool")));
    EXPECT_EQ(exists(volume() + "/Demo_Pack Install Log"), c.result == 0);
    // The chooser ends with this round, so the manager is given the fixture's asker again.
    fManager->SetReplaceAsker(&fAsker);
  }
}

}  // namespace

namespace {

TEST_F(VolumeFixture, AFileOverALinkNeverWritesThroughIt) {
  // The package's own link "x" to a place outside, then a file "x".
  const std::string tree = fTemp.file("tree/Top");
  run("mkdir -p " + shellQuote(tree));
  // The link's target does not exist. If the file were written through the link, the target would
  // be created, which is easy to detect.
  symlink((outside() + "/target").c_str(), (tree + "/x").c_str());
  writeFile(fTemp.file("payload"), "payload");
  const std::string path = fTemp.file("link.pkg");
  ASSERT_TRUE(enginetest::makePackage(
      tree,
      R"({"top": {"dest": -1}, "extra_items": [{"kind": "file", "name": "x", "data": ")" +
          fTemp.file("payload") + R"("}]})",
      path));
  entry_ref ref;
  BEntry(path.c_str()).GetRef(&ref);
  InstallPack pack(ref, false);
  ASSERT_FALSE(pack.SetFile());
  for (int32 answer : {0, 2}) {
    SCOPED_TRACE(answer);
    fAsker = ScriptedAsker();
    fAsker.answer = answer;
    ArcCatalog catalog;
    ASSERT_TRUE(catalog.Set(&pack));
    ASSERT_EQ(catalog.Rewind(), 0);
    ArchiveItem* item;
    ASSERT_EQ(catalog.GetFolderData(&item), 0);
    // The link comes first in the catalogue and is installed without a question, as nothing has
    // its name yet. The file of the same name then meets the link and causes the one question
    // counted below.
    for (int32 kind : {kLinkItem, kFileItem}) {
      ASSERT_EQ(catalog.GetFolderItemType(), kind);
      ASSERT_EQ(catalog.GetItemData(&item, kind), 0);
      BDirectory* output = nullptr;
      EXPECT_EQ(item->ExtractItem(&pack, fApps, fManager.get(), 1, false, &output), 0);
    }
    EXPECT_EQ(fAsker.kinds.size(), 1u);
    EXPECT_FALSE(exists(outside() + "/target"));
    struct stat st;
    ASSERT_EQ(lstat(apps("x").c_str(), &st), 0);
    EXPECT_EQ(S_ISREG(st.st_mode), answer == 2);
    if (answer == 2) {
      EXPECT_EQ(readFile(apps("x")), "payload");
    }
    fManager->FinishInstall(true);
    // There was no "x" before the install, so the undo must leave none, whichever of the two
    // entries stood there in the end.
    EXPECT_FALSE(exists(apps("x")));
    ASSERT_TRUE(fManager->SetupInstall(nullptr, "apps", fDevice, nullptr, false));
    fApps = fManager->DirectoryFor(-1, nullptr, false, true, nullptr);
  }
}

}  // namespace

namespace {

TEST_F(VolumeFixture, AFoundDestinationIsTheFolderOfTheMatchingApplication) {
  REQUIRE_TOOL("setfattr", "attr");
  run("mkdir -p " + shellQuote(volume() + "/a") + " " + shellQuote(volume() + "/b") + " " +
      shellQuote(volume() + "/c"));
  // Stored attributes: a 4-byte big-endian type ('MIMS'), then the text.
  const std::string sig = "0x4d494d53" + std::string("6170702f78");  // "app/x"
  for (const char* where : {"a/app", "b/app", "c/other"}) {
    writeFile(volume() + "/" + where, "12345");
    ASSERT_EQ(
        run("setfattr -n user.BEOS:APP_SIG -v " + sig + " " + shellQuote(volume() + "/" + where)),
        0);
  }
  // The right size but no signature, so it must not be among the matches.
  writeFile(volume() + "/c/plain", "12345");
  fAttributes.customDests.AddItem(new FindItem("Find app", 5, "app/x"));
  fAttributes.customDests.AddItem(new FindItem("Find none", 6, "app/x"));
  fManager->ClearDestinationLists();
  ChoosingAsker asker;
  fManager->SetReplaceAsker(&asker);
  std::vector<std::string> matches;
  // Size and signature must both match, while the name does not matter: "c/other" is found too.
  // The result lists full paths in order, and the chooser's answer is an index into that list.
  ASSERT_EQ(fManager->FetchQuery((FindItem*)fAttributes.customDests.ItemAt(0), &matches), 0);
  EXPECT_EQ(matches, (std::vector<std::string>{volume() + "/a/app", volume() + "/b/app",
                                               volume() + "/c/other"}));
  // Closing the chooser without a choice cancels the install.
  EXPECT_EQ(fManager->DirectoryFor(0, nullptr, true, false, nullptr), nullptr);
  EXPECT_TRUE(fManager->cancelled);
  EXPECT_EQ(asker.titles, std::vector<std::string>{"Find app"});
  asker.choice = 1;
  // Choice 1 is "b/app", and the destination is the folder that holds it. The earlier cancelled
  // choice was not remembered as an answer, so the chooser is asked again.
  BDirectory* found = fManager->DirectoryFor(0, nullptr, true, false, nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->_Path(), volume() + "/b");
  // No file has 6 bytes, so there is nothing to choose from and no destination.
  EXPECT_EQ(fManager->DirectoryFor(1, nullptr, true, false, nullptr), nullptr);
}

}  // namespace

namespace {

TEST_F(VolumeFixture, AReadOnlyRootPutsTheRescueInTheHomeAndTheLogInTheInstallFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to drop to another user";
  fManager->FinishInstall(false);
  run("mkdir -p " + shellQuote(volume() + "/home") + " " + shellQuote(apps()));
  // The volume's root stays with root and is closed to others for writing, while "home" and, at
  // first, the install folder belong to the user the child becomes.
  ASSERT_EQ(chown((volume() + "/home").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(apps().c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(volume().c_str(), 0755), 0);
  // The child must be able to pass through the temporary folder to reach the volume at all.
  chmod(fTemp.path().c_str(), 0755);
  struct Case {
    const char* installFolder;
    std::string log;
  } cases[] = {
      {"apps", apps("Demo_Pack Install Log")},
      // The install folder is the root the user may not write either.
      {"", volume() + "/home/Demo_Pack Install Log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installFolder);
    // A child that is not the volume's owner installs; it reports by its status.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group has to change first, since after setuid the process no longer has the right to
      // change it.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      DestManager manager(&fAttributes);
      if (!manager.SetupInstall(nullptr, c.installFolder, fDevice, nullptr, false)) _exit(3);
      manager.writeLog = true;
      manager.Log("x");
      // Tests whether the path starts with the given folder, and has to do so before FinishInstall
      // removes the rescue folder.
      bool placed = manager.RescueFolder()->_Path().rfind(volume() + "/home/var/tmp/", 0) == 0;
      manager.FinishInstall(false);
      // The exit status tells the parent what went wrong: 2 the change of user, 3 the setup, 4 the
      // place of the rescue folder, 5 the log. _exit keeps the child from running the rest of the
      // test program.
      _exit(!placed ? 4 : readFile(c.log) == "x" ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(exists(volume() + "/Demo_Pack Install Log"));
  }
}

}  // namespace
