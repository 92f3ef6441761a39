// What the install flow does not call: the settings with their defaults
// and file, update offers, the activity log and the package database on
// fake volumes; the settings and records survive a full disk.
#include "Log.h"
#include "PackageDB.h"
#include "SettingsManager.h"
#include "Upgrades.h"
#include "enginetest.h"

#include <File.h>
#include <FindDirectory.h>
#include <NodeInfo.h>
#include <Path.h>
#include <PathMap.h>
#include <Point.h>
#include <Resources.h>
#include <Volume.h>

#include <peakmemory.h>
#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using enginetest::AlertRecorder;

// The `true` asks find_directory to create a missing directory. The result is copied into a
// std::string because Path() points into the local BPath.
std::string settingsFile() {
  BPath path;
  find_directory(B_COMMON_SETTINGS_DIRECTORY, &path, true);
  path.Append(kSettingsFileName);
  return path.Path();
}

// No explicit save is made here. The end of the inner block is all that lies between the change to
// the port and the reading of the file, so destroying the manager must leave the changed settings
// on disk.
TEST(Settings, ANewFileGetsTheDefaultsAndAChangeSurvivesTheNextStart) {
  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
  AlertRecorder alerts;
  {
    SettingsManager settings(false);
    BMessage* s = settings.Settings();
    struct Default {
      const char* key;
      type_code type;
    } defaults[] = {
        {"download/path", B_STRING_TYPE},    {"download/flags", B_INT32_TYPE},
        {"comm/checkfreq", B_INT32_TYPE},    {"comm/checkday", B_INT16_TYPE},
        {"comm/checkhr", B_INT16_TYPE},      {"comm/listenerauto", B_BOOL_TYPE},
        {"comm/servername", B_STRING_TYPE},  {"comm/proxy", B_STRING_TYPE},
        {"comm/proxyport", B_INT32_TYPE},    {"install/log", B_BOOL_TYPE},
        {"install/logpath", B_STRING_TYPE},  {"install/preview", B_BOOL_TYPE},
        {"install/usepath", B_BOOL_TYPE},    {"install/path", B_STRING_TYPE},
        {"update/mode", B_INT32_TYPE},       {"general/setwindow", B_POINT_TYPE},
        {"general/manwindow", B_POINT_TYPE}, {"general/prefpanel", B_INT16_TYPE},
        {"logging/flags", B_INT32_TYPE},     {"notification/freq", B_INT32_TYPE},
    };
    // A missing key ends the test, since its type would mean nothing, while a wrong type is noted
    // and the loop goes on to the next key.
    for (const Default& d : defaults) {
      type_code type = 0;
      int32 count = 0;
      ASSERT_EQ(s->GetInfo(d.key, &type, &count), B_OK) << d.key;
      EXPECT_EQ(type, d.type) << d.key;
    }
    // Both start at -1, outside the accepted ranges, so a field that cannot be read fails the
    // check below. Day and hour are held to a range and not to one value, so a manager may pick
    // them differently from run to run.
    int16 day = -1, hour = -1;
    s->FindInt16("comm/checkday", &day);
    s->FindInt16("comm/checkhr", &hour);
    EXPECT_TRUE(day >= 0 && day <= 6 && hour >= 0 && hour <= 7);
    const char* downloads = nullptr;
    // Just the last path component is compared: for "/x/y/Downloads" rfind gives the last slash
    // and substr leaves "/Downloads". The folders above it may be anything.
    s->FindString("download/path", &downloads);
    EXPECT_EQ(std::string(downloads).substr(std::string(downloads).rfind('/')), "/Downloads");
    // AddInt32 appends to a name that already exists. Without the removal the default 8080 would
    // stay at index 0, and that is the value FindInt32 returns.
    s->RemoveName("comm/proxyport");
    s->AddInt32("comm/proxyport", 3128);
  }
  // The file is a resource file whose 'Sett' 0 is the flattened settings.
  BFile file(settingsFile().c_str(), B_READ_ONLY);
  BResources resources(&file);
  size_t size = 0;
  // The returned bytes belong to `resources`, which therefore has to live until Unflatten has read
  // them.
  const void* flat = resources.LoadResource('Sett', 0, &size);
  ASSERT_NE(flat, nullptr);
  BMessage stored;
  ASSERT_EQ(stored.Unflatten(static_cast<const char*>(flat), (ssize_t)size), B_OK);
  int32 port = 0;
  EXPECT_EQ(stored.FindInt32("comm/proxyport", &port), B_OK);
  EXPECT_EQ(port, 3128);

  SettingsManager again(true);
  // Cleared again so that 3128 can come only from the second manager and not from the lookup in
  // the file above.
  port = 0;
  again.Settings()->FindInt32("comm/proxyport", &port);
  EXPECT_EQ(port, 3128);
  again.Settings()->RemoveName("comm/proxyport");
  // The recorder has been in place since before the first manager, so this covers both starts and
  // the save between them.
  EXPECT_TRUE(alerts.texts().empty()) << alerts.last();
}

TEST(Settings, DamagedStoredSettingsAreReportedAndTheDefaultsStay) {
  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
  { SettingsManager first(false); }
  {
    // The first manager is gone by now and has left a file behind. This block swaps its settings
    // resource for bytes that do not unflatten, and it closes the file before the next manager
    // opens it.
    BFile file(settingsFile().c_str(), B_READ_WRITE);
    BResources resources(&file);
    // The 11 counts the letters of the literal without its terminating zero. The data begins like
    // a flattened message and then breaks off into garbage.
    ASSERT_EQ(resources.AddResource('Sett', 0, "BMF1garbage", 11), B_OK);
  }
  // Created after the first manager has come and gone, so the last alert belongs to the start that
  // meets the damage.
  AlertRecorder alerts;
  SettingsManager settings(true);
  // rfind with position 0 can match only at the very start, which makes this a "starts with" test.
  // The reason that follows the prefix is left open.
  EXPECT_EQ(alerts.last().rfind("Could not read saved settings from disk: ", 0), 0u)
      << alerts.last();
  int32 port = 0;
  settings.Settings()->FindInt32("comm/proxyport", &port);
  // 8080 is the default: one unreadable resource must not leave the manager with empty settings.
  EXPECT_EQ(port, 8080);
}

// Runs `body` in a child process whose files may not grow past `limit`
// bytes (a full disk for every write); the child's exit status.
int WithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  // The limit is set in a child because a lowered hard limit cannot be raised again without
  // privileges, and the rest of the tests must go on writing freely. What the body changes in
  // memory is lost with the child; what it does to files stays for the parent to inspect.
  pid_t child = fork();
  if (child == 0) {
    // A write past the limit then fails as on a full disk, rather than
    // ending the child (whether the process ignores SIGXFSZ already
    // depends on what ran in it before).
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are set alike. Exit status 99 keeps a failed setup apart from the small
    // codes the bodies return.
    struct rlimit size = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(99);
    // _exit ends the child on the spot: the caller's locals, such as its temporary folder, are not
    // destroyed here, and stdio buffers copied from the parent are not flushed a second time. An
    // EXPECT in the body would be recorded in the child alone, so a body reports through its
    // return value.
    _exit(body());
  }
  int status = 0;
  // The test for a failed fork has to come first, because waitpid with -1 would wait for any
  // child.
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  // A child killed by a signal gives 128 plus the signal's number, for example 134 for SIGABRT
  // (6), so a crash cannot pass for the 0 that callers expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A save that does not fit leaves the saved settings as they were: the
// next start reads them without a word.
TEST(Settings, ASaveOnAFullDiskKeepsTheOldSettings) {
  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
  {
    SettingsManager first(false);
    // A value other than the default 8080, so the last check can tell the old settings from a
    // fresh set of defaults.
    first.Settings()->ReplaceInt32("comm/proxyport", 3128);
  }
  off_t size = 0;
  ASSERT_EQ(BFile(settingsFile().c_str(), B_READ_ONLY).GetSize(&size), B_OK);
  // The allowance is the present file size plus 100 bytes. A rewrite of about the same length
  // would fit, while the 64 KiB proxy string set below cannot.
  const int child = WithFileSizeLimit((rlim_t)size + 100, [] {
    AlertRecorder alerts;
    SettingsManager settings(false);
    settings.Settings()->ReplaceString("comm/proxy", std::string(64 * 1024, 'p').c_str());
    // The save must be called before the alert is looked at, and && keeps that order. Both the
    // returned error and the message to the user are required.
    const bool failed =
        settings.SaveSettings() != B_OK && alerts.last().rfind("Error saving settings: ", 0) == 0;
    settings.Settings()->RemoveName("comm/proxy");
    return failed ? 0 : 1;
  });
  EXPECT_EQ(child, 0) << "the save must fail and say so";
  // The child's recorder ended with the child. This one sees just what the parent's own start
  // reports.
  AlertRecorder alerts;
  SettingsManager again(true);
  int32 port = 0;
  again.Settings()->FindInt32("comm/proxyport", &port);
  EXPECT_EQ(port, 3128);
  EXPECT_TRUE(alerts.texts().empty()) << alerts.last();
}

// Traced for "a": the target holds 1, 2 and the source 7, 8. The first target value goes, the 2
// moves down to index 0, and both source values are appended, giving 2, 7, 8. A name found only in
// the target stays, and one found only in the source comes over with its type.
TEST(Settings, MergingReplacesTheFirstValueAndAddsEveryValueWithItsType) {
  BMessage target, source;
  target.AddInt32("a", 1);
  target.AddInt32("a", 2);
  target.AddString("keep", "k");
  source.AddInt32("a", 7);
  source.AddInt32("a", 8);
  source.AddPoint("p", BPoint(1, 2));
  ASSERT_EQ(MergeMessage(target, source), B_OK);
  int32 values[3] = {0, 0, 0};
  for (int32 i = 0; i < 3; i++) target.FindInt32("a", i, &values[i]);
  EXPECT_EQ(values[0], 2);
  EXPECT_EQ(values[1], 7);
  EXPECT_EQ(values[2], 8);
  BPoint p;
  EXPECT_EQ(target.FindPoint("p", &p), B_OK);
  EXPECT_TRUE(target.HasString("keep"));
}

// Builds an offer in its raw form, where even numbers and flags are strings. A null price leaves
// the field out altogether, which is not the same as an empty price.
BMessage offer(const char* version, const char* price, const char* language) {
  BMessage m;
  m.AddString("versionid", version);
  if (price != nullptr) m.AddString("upgradeprice", price);
  m.AddString("language", language);
  m.AddString("platform", "x86");
  m.AddString("mediatype", "3");
  m.AddString("competitive", "1");
  m.AddString("status", "ok");
  return m;
}

TEST(Upgrades, OffersOfOneVersionMergeAndAnOfferWithoutPriceIsDropped) {
  UpgradeItemList list;
  BMessage first = offer("42", "10.0", "English"), second = offer("42", "8.0", "German"),
           priceless = offer("43", nullptr, "French");
  list.AddUpgrade(&first);
  list.AddUpgrade(&second);
  EXPECT_EQ(list.AddUpgrade(&priceless), 0) << "dropped, with the result 0";
  ASSERT_EQ(list.CountItems(), 1);
  // This pointer is used again after more offers have been added, so the list has to change the
  // merged item in place and not put a new one there.
  UpgradeItem* merged = list.ItemAt(0);
  int64 version = 0;
  float price = 0;
  int32 media = 0;
  bool competitive = false;
  // The item holds typed values made from the raw strings: "42" is read as an int64, "8.0" as a
  // float under another name, "3" as an int32 and "1" as true. Of the prices 10.0 and 8.0 the
  // lower one is kept.
  EXPECT_EQ(merged->FindInt64("versionid", &version), B_OK);
  EXPECT_EQ(version, 42);
  EXPECT_EQ(merged->FindFloat("fprice", &price), B_OK);
  EXPECT_FLOAT_EQ(price, 8.0f);
  EXPECT_EQ(merged->FindInt32("mediatype", &media), B_OK);
  EXPECT_EQ(media, 3);
  EXPECT_EQ(merged->FindBool("competitive", &competitive), B_OK);
  EXPECT_TRUE(competitive);
  const char* language = nullptr;
  EXPECT_EQ(merged->FindString("language", 1, &language), B_OK);
  EXPECT_STREQ(language, "German");
  EXPECT_FALSE(merged->HasString("platform", 1)) << "x86 was there already";
  // The raw status and the raw price string are not carried into the item; the price lives on as
  // "fprice".
  EXPECT_FALSE(merged->HasString("status"));
  EXPECT_FALSE(merged->HasString("upgradeprice"));

  // The archived list must rebuild the same single offer. SetTo with null is refused with -1.
  BMessage archive;
  ASSERT_EQ(list.Archive(&archive), B_OK);
  UpgradeItemList again(&archive);
  ASSERT_EQ(again.CountItems(), 1);
  EXPECT_EQ(again.ItemAt(0)->FindFloat("fprice", &price), B_OK);
  EXPECT_EQ(again.SetTo(nullptr), -1);

  // Another version stays an offer of its own, and the offer of version 42
  // behind it still takes a later one of 42: a dearer price is not taken,
  // a language already there in other letters is not added, a new
  // platform is.
  BMessage other = offer("44", "12.0", "English"), dearer = offer("42", "9.0", "english");
  // Against the merged offer this one has a higher price (9.0 to 8.0), a known language in other
  // letters and a platform not listed yet, so the platform is the one thing it should add.
  dearer.ReplaceString("platform", "ppc");
  list.AddUpgrade(&other);
  list.AddUpgrade(&dearer);
  ASSERT_EQ(list.CountItems(), 2);
  EXPECT_EQ(list.ItemAt(1)->FindInt64("versionid", &version), B_OK);
  EXPECT_EQ(version, 44);
  EXPECT_EQ(merged->FindFloat("fprice", &price), B_OK);
  EXPECT_FLOAT_EQ(price, 8.0f);
  // Index 2 would be a third language after English and German.
  EXPECT_FALSE(merged->HasString("language", 2));
  const char* platform = nullptr;
  EXPECT_EQ(merged->FindString("platform", 1, &platform), B_OK);
  EXPECT_STREQ(platform, "ppc");
  // A new offer goes where it is asked, or last past the end.
  struct Place {
    // `index` is the place asked for and `at` the place expected. The list starts as 42, 44.
    // Asking for 0 puts 45 in front; 3 is then exactly the end; 9 lies past the end and gives 4;
    // -1 also means last and gives 5.
    int64 version;
    int32 index;
    int32 at;
  } places[] = {{45, 0, 0}, {46, 3, 3}, {47, 9, 4}, {48, -1, 5}};
  for (const Place& p : places) {
    // The version is given as an int64 here, the type in which items keep it, and each row uses a
    // new one so that nothing merges.
    BMessage raw;
    raw.AddInt64("versionid", p.version);
    list.AddUpgrade(new UpgradeItem(&raw), p.index);
    // The pointer difference is the row's number: 3 items after the first row, 6 after the fourth.
    ASSERT_EQ(list.CountItems(), 3 + (int32)(&p - places));
    EXPECT_EQ(list.ItemAt(p.at)->FindInt64("versionid", &version), B_OK);
    EXPECT_EQ(version, p.version) << p.index;
  }
}

TEST(ActivityLog, EventsComeBackInOrderWithTheirTimeThenNothing) {
  testsupport::TempDir temp;
  Log log(temp.path().c_str());
  for (int32 i = 0; i < 2; i++) {
    BMessage event('evnt');
    event.AddInt32("n", i);
    ASSERT_EQ(log.PostLogEvent(&event), 0);
  }
  // No event, or one past the entry limit, is refused and adds nothing.
  EXPECT_EQ(log.PostLogEvent(nullptr), -1);
  // The payload alone is as long as the limit, so the message around it takes the entry past it.
  BMessage huge('evnt');
  huge.AddData("blob", B_RAW_TYPE, std::string(kMaxLogEntry, 'x').data(), kMaxLogEntry);
  EXPECT_EQ(log.PostLogEvent(&huge), -1);
  for (int32 i = 0; i < 2; i++) {
    // The caller owns the returned message, and null marks the end of the walk.
    std::unique_ptr<BMessage> entry(log.GetNextEntry());
    ASSERT_NE(entry, nullptr) << i;
    int32 n = -1;
    EXPECT_EQ(entry->FindInt32("n", &n), B_OK);
    EXPECT_EQ(n, i);
    const char* stamp = nullptr;
    ASSERT_EQ(entry->FindString("timestamp", &stamp), B_OK);
    // The parts add up to 3+1+3+1+2+1+8+1+2 = 22, so each has a fixed width and a one-digit hour
    // is padded.
    EXPECT_EQ(std::string(stamp).size(), 22u) << stamp;  // "Sun Dec 13 08:05:09 AM"
  }
  // The walk now stands at the end. The same Log goes on below, and an entry posted later must be
  // the next one read, without a return to the first.
  EXPECT_EQ(log.GetNextEntry(), nullptr);
  // An entry the disk had no room for is taken back whole: one posted
  // after it is read next.
  off_t size = 0;
  ASSERT_EQ(BFile(temp.file(kLogFileName).c_str(), B_READ_ONLY).GetSize(&size), B_OK);
  // With 100 bytes to spare, the start of the entry may reach the file before the write fails.
  // Such a remainder would stand in front of the next entry and stop the walk there.
  const int child = WithFileSizeLimit((rlim_t)size + 100, [&] {
    BMessage big('evnt');
    big.AddString("text", std::string(4096, 't').c_str());
    return log.PostLogEvent(&big) == -1 ? 0 : 1;
  });
  EXPECT_EQ(child, 0) << "the post must fail";
  BMessage after('evnt');
  after.AddInt32("n", 2);
  ASSERT_EQ(log.PostLogEvent(&after), 0);
  std::unique_ptr<BMessage> next(log.GetNextEntry());
  ASSERT_NE(next, nullptr) << "the entry after a failed one";
  int32 n = -1;
  EXPECT_EQ(next->FindInt32("n", &n), B_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(log.GetNextEntry(), nullptr);
  ASSERT_EQ(log.EraseLogFile(), B_OK);
  EXPECT_EQ(log.GetNextEntry(), nullptr);
  // After an erase the walk starts again at the first entry.
  ASSERT_EQ(log.PostLogEvent(&after), 0);
  next.reset(log.GetNextEntry());
  EXPECT_NE(next, nullptr);
  // A Log can be made for a folder that does not exist; the failure shows when an event is posted.
  Log nowhere("/nonexistent/folder");
  BMessage event('evnt');
  EXPECT_EQ(nowhere.PostLogEvent(&event), -1);
}

// An entry's length is held to the limit and to the bytes the file holds
// after it, before any room is taken: a log cut short (or a sparse one,
// whose hole reads as zeros) claiming the limit takes no 16 MB to refuse.
TEST(ActivityLog, AnEntryLongerThanTheFileOrTheLimitIsRefusedBeforeItsRoomIsTaken) {
  testsupport::TempDir temp;
  const std::string path = temp.file(kLogFileName);
  // An entry starts with a four-byte length in the machine's own byte order, and the message
  // follows. This gives the bytes of such a length.
  auto length = [](uint32 value) { return std::string((const char*)&value, sizeof value); };
  // The third row holds every byte it claims, 4 + limit + 1, so only the limit can refuse it. The
  // second has 4 + limit - 1 bytes and must fail on the file's size. 0x80000000 is negative as an
  // int32 and would slip under a signed comparison with the limit.
  struct Row {
    const char* what;
    std::string head;
    off_t size;  // the file's length, the rest a hole
  } rows[] = {
      {"the limit, in a file of 12 bytes", length(kMaxLogEntry) + "BMF1", 12},
      {"the limit, in a sparse file one byte short of it", length(kMaxLogEntry),
       (off_t)kMaxLogEntry + 3},
      {"one byte past the limit", length(kMaxLogEntry + 1), (off_t)kMaxLogEntry + 5},
      {"a length negative as a signed number", length(0x80000000u), 64},
  };
  for (const Row& row : rows) {
    // Each row starts from an emptied file. ftruncate then extends it with a hole, which gives the
    // wanted size without writing 16 MB.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, row.head.data(), row.head.size()), (ssize_t)row.head.size());
    ASSERT_EQ(ftruncate(fd, row.size), 0);
    ASSERT_EQ(close(fd), 0);
    Log log(temp.path().c_str());
    // Where the peak cannot be reset the memory check is left out, but the refusal is still
    // tested. The base is taken just before the read, so the growth is that of GetNextEntry.
    const bool measured = testsupport::resetPeakMemory();
    const long base = testsupport::statusKib("VmRSS");
    EXPECT_EQ(log.GetNextEntry(), nullptr) << row.what;
    if (measured) {
      // 4096 KiB leaves room for ordinary allocations and is still far below a 16 MB buffer.
      EXPECT_LT(testsupport::peakGrowthKib(base), 4096) << row.what;
    }
  }
}

TEST(ActivityLog, ABadEntryEndsTheWalkWithoutReadingPastIt) {
  testsupport::TempDir temp;
  const std::string path = temp.file(kLogFileName);
  // Read as little-endian lengths: `huge` claims 2147483647 bytes and has none, `cut` claims 32
  // and has 4, and `garbage` claims 4 and has them, but they are no message. The last case in the
  // loop is two bytes, less than a length. The sizes are passed explicitly because the zeros would
  // otherwise end the strings.
  const std::string huge("\xff\xff\xff\x7f", 4), cut("\x20\0\0\0BMF1", 8),
      garbage("\x04\0\0\0junk", 8);
  for (const std::string& bytes : {huge, cut, garbage, std::string("\x01\0", 2)}) {
    ASSERT_TRUE(testsupport::writeFile(path, bytes));
    Log log(temp.path().c_str());
    EXPECT_EQ(log.GetNextEntry(), nullptr);
  }
  // A FIFO in the log's place is refused at once by readers and writers.
  ASSERT_EQ(unlink(path.c_str()), 0);
  // An ordinary open of a FIFO waits for the other end, so a Log that did not refuse it would hang
  // the test here.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  Log log(temp.path().c_str());
  EXPECT_EQ(log.GetNextEntry(), nullptr);
  BMessage event('evnt');
  EXPECT_EQ(log.PostLogEvent(&event), -1);
  EXPECT_EQ(log.EraseLogFile(), B_ERROR);
  // Nor is the file another name leads to (a hard link or a symbolic one)
  // emptied or written.
  for (const char* kind : {"ln", "ln -s"}) {
    SCOPED_TRACE(kind);
    const std::string other = temp.file("other");
    // Removes the FIFO in the first round and the hard link in the second, since ln does not
    // replace an existing name. The Log object stays the same throughout, so it has to look at
    // what is in place on each call.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(testsupport::writeFile(other, "mine"));
    ASSERT_EQ(testsupport::run(std::string(kind) + " " + other + " " + path), 0);
    EXPECT_EQ(log.PostLogEvent(&event), -1);
    EXPECT_EQ(log.EraseLogFile(), B_ERROR);
    EXPECT_EQ(testsupport::readFile(other), "mine");
  }
}

// Gives each test two fake volumes, each backed by a folder of its own in the temporary directory.
// Records are then reached either through the database with a device number or directly by path.
class PackageVolumes : public ::testing::Test {
 protected:
  void SetUp() override {
    fSandbox = std::make_unique<platform::ScopedStorageSandbox>(fTemp.path());
    for (int i = 0; i < 2; i++) {
      const std::string folder = fTemp.file("volume" + std::to_string(i));
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
      platform::FakeVolume fake;
      fake.folder = folder;
      fake.name = "volume" + std::to_string(i);
      fDevices[i] = platform::add_fake_volume(fake);
      ASSERT_GE(fDevices[i], 0);
    }
  }
  // The volumes are registered with the platform layer and not owned by the fixture, so without
  // this they would still be there for the next test.
  void TearDown() override {
    for (int32 device : fDevices) platform::remove_fake_volume(device);
  }
  // The Replace calls need the fields to exist already, so this relies on a new PackageItem coming
  // with them filled in.
  int32 add(PackageDB* db, int volume, const char* name, const char* version, const char* developer,
            int32 released) {
    PackageItem item;
    item.data.ReplaceString("package", name);
    item.data.ReplaceString("version", version);
    item.data.ReplaceString("developer", developer);
    item.data.ReplaceInt32("releasedate", released);
    return db->AddPackage(&item, fDevices[volume]);
  }
  // Declared first and so destroyed last: the sandbox that points into this folder ends before the
  // folder goes.
  testsupport::TempDir fTemp;
  std::unique_ptr<platform::ScopedStorageSandbox> fSandbox;
  int32 fDevices[2] = {-1, -1};
};

TEST_F(PackageVolumes, RecordsAreFoundByNameVersionDeveloperAndDate) {
  PackageDB db;
  // Must come before the first add, which creates the database on that volume.
  EXPECT_FALSE(db.HasDB(fDevices[0]));
  ASSERT_EQ(add(&db, 0, "Tool", "1.0", "Qorel", 100), 0);
  ASSERT_EQ(add(&db, 0, "Tool", "2.0", "Qorel", 200), 0);
  ASSERT_EQ(add(&db, 1, "Tool", "3.0", "Other", 300), 0);
  ASSERT_EQ(add(&db, 1, "Game", "1.0", "Qorel", 150), 0);
  ASSERT_EQ(add(&db, 0, "Kit", "1.0b", "Qorel", 50), 0);
  EXPECT_EQ(add(&db, 1, "a/b", "1", "x", 1), -1) << "a name stays one entry";
  EXPECT_TRUE(db.HasDB(fDevices[0]));

  // The record file: named by name and version, typed, readable by anyone.
  const std::string record = fTemp.file("volume0/home/config/settings/packages/Tool2.0.db");
  BNode node(record.c_str());
  BNodeInfo info(&node);
  char type[B_MIME_TYPE_LENGTH] = "";
  // The type is compared only where it can be read back, since it is kept as a file attribute and
  // the host's file system may not support those.
  if (info.GetType(type) == B_OK) {
    EXPECT_STREQ(type, kPackageRecordType);
  }

  PackageItem found;
  // Name and developer match in any letter case, the version only exactly, down to a trailing
  // space. Null matches anything, and a null version does not mean the newest: "tool" gives 1.0
  // although 2.0 and 3.0 exist. The search covers both volumes, as the record by "other" is on the
  // second.
  struct Case {
    const char* name;
    const char* version;
    const char* developer;
    const char* want;  // version, or null for none
  } cases[] = {
      {"tool", nullptr, nullptr, "1.0"}, {"TOOL", "2.0", nullptr, "2.0"},
      {"Tool", "2.0", "qorel", "2.0"},   {"Tool", nullptr, "other", "3.0"},
      {"Tool", "2.0", "Other", nullptr}, {"Tool", "2.0 ", nullptr, nullptr},
      {"KIT", "1.0b", nullptr, "1.0b"},  {"kit", "1.0B", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // A new item for each row, so that a version left by an earlier match cannot pass for this
    // one's.
    PackageItem result;
    const int32 status = db.FindPackage(&result, c.name, c.version, c.developer);
    if (c.want == nullptr) {
      EXPECT_EQ(status, -1) << c.name << " " << (c.version ? c.version : "-");
      continue;
    }
    ASSERT_EQ(status, 0) << c.name;
    const char* version = nullptr;
    result.data.FindString("version", &version);
    EXPECT_STREQ(version, c.want);
  }
  PackageItem older;
  // The Tool records date from 100, 200 and 300. Before 250 the latest is 200, version 2.0. The
  // bound is strict: 100 finds nothing and 101 finds the record of 100.
  ASSERT_EQ(db.FindNextOlderVersion(&older, "tool", nullptr, 250), 0);
  const char* version = nullptr;
  older.data.FindString("version", &version);
  EXPECT_STREQ(version, "2.0");
  EXPECT_EQ(db.FindNextOlderVersion(&older, "tool", "qorel", 100), -1) << "not before itself";
  ASSERT_EQ(db.FindNextOlderVersion(&older, "tool", "QOREL", 101), 0);
  older.data.FindString("version", &version);
  EXPECT_STREQ(version, "1.0");
  EXPECT_STREQ(older.fileRef.name, "Tool1.0.db") << "the found record's file comes with it";
  EXPECT_EQ(db.FindPackage(&older, nullptr, nullptr, nullptr), -1) << "no name finds nothing";

  // The database neither counts nor removes records: the one asked to go
  // stays found.
  EXPECT_EQ(db.CountPackages(), 0);
  ASSERT_EQ(db.FindPackage(&older, "Tool", "2.0", nullptr), 0);
  EXPECT_EQ(db.RemovePackage(&older, fDevices[0]), -1);
  EXPECT_EQ(db.FindPackage(&older, "Tool", "2.0", nullptr), 0);

  // One volume's records only; a file that is no record is passed over.
  ASSERT_TRUE(testsupport::writeFile(fTemp.file("volume1/home/config/settings/packages/notes.txt"),
                                     "not a record"));
  // Restarts the walk, so the count does not depend on where earlier calls left it. On the second
  // volume that makes Tool 3.0 and Game 1.0; the name with a slash was refused and left no record.
  db.Rewind();
  int count = 0;
  for (PackageItem item; db.GetNextPackage(&item, kPackageData, fDevices[1]) == 0;) count++;
  EXPECT_EQ(count, 2);
}

// Rewriting a record on a full disk fails and leaves the record readable
// as it was.
TEST_F(PackageVolumes, ARecordRewrittenOnAFullDiskStaysAsItWas) {
  PackageDB db;
  ASSERT_EQ(add(&db, 0, "Tool", "1.0", "Qorel", 100), 0);
  const std::string record = fTemp.file("volume0/home/config/settings/packages/Tool1.0.db");
  off_t size = 0;
  ASSERT_EQ(BFile(record.c_str(), B_READ_ONLY).GetSize(&size), B_OK);
  const int child = WithFileSizeLimit((rlim_t)size + 100, [&] {
    PackageItem item;
    BEntry entry(record.c_str());
    // Exit status 2 means the record could not be read, so no rewrite was tried; 1 means the
    // oversized write went through. WritePackage is given no path and has to take the file from
    // the item filled here.
    if (db.ReadPackage(&item, &entry, kPackageData) != 0) return 2;
    item.data.ReplaceString("description", std::string(64 * 1024, 'd').c_str());
    return db.WritePackage(&item, kPackageData) == -1 ? 0 : 1;
  });
  EXPECT_EQ(child, 0) << "the write must fail";
  PackageItem found;
  ASSERT_EQ(db.FindPackage(&found, "Tool", "1.0", nullptr), 0);
  int32 released = 0;
  found.data.FindInt32("releasedate", &released);
  EXPECT_EQ(released, 100);
}

TEST_F(PackageVolumes, OffersAreStoredWithTheRecord) {
  PackageDB db;
  PackageItem item;
  item.data.ReplaceString("package", "Tool");
  BMessage raw = offer("9", "5.5", "English");
  // The raw offer is converted as it is added, so the record stores the typed price, checked below
  // as a float.
  item.Updates()->AddUpgrade(&raw);
  ASSERT_EQ(db.AddPackage(&item, fDevices[0]), 0);
  PackageItem read;
  BEntry record(fTemp.file("volume0/home/config/settings/packages/Tool.db").c_str());
  // The flags choose which parts of a record are read. The offers have to be asked for along with
  // the data.
  ASSERT_EQ(db.ReadPackage(&read, &record, kPackageData | kPackageOffers), 0);
  ASSERT_EQ(read.Updates()->CountItems(), 1);
  float price = 0;
  EXPECT_EQ(read.Updates()->ItemAt(0)->FindFloat("fprice", &price), B_OK);
  EXPECT_FLOAT_EQ(price, 5.5f);
  const char* newName = nullptr;
  // Null may be passed for results the caller does not want; here just the new name is asked for.
  EXPECT_TRUE(MapOldPackageName("vantreel demo", &newName, nullptr, nullptr, nullptr));
  EXPECT_STREQ(newName, "Vantreel");
  EXPECT_FALSE(MapOldPackageName("Unknown", &newName, nullptr, nullptr, nullptr));
}

}  // namespace
