// The node monitor: changes made from outside with coreutils arrive as
// notices with the fields programs read, in order, moves paired.
#include <AppDefs.h>
#include <Directory.h>
#include <Entry.h>
#include <Idle.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <NodeMonitor.h>
#include <Volume.h>

#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

using testsupport::run;
using testsupport::shellQuote;

namespace {

// One notice as text, e.g. "created 5 a" or "moved 5->7 a<-b".
struct Notice {
  // The numbers start at -1, which no entry has as its inode; inode() gives the same value for a
  // path it cannot look up.
  int32 opcode = 0;
  int32 device = -1;
  int64 directory = -1, from = -1, to = -1, node = -1;
  std::string name, fromName;
};

// Turns each node monitor message into a Notice on the looper's own thread and hands the collected
// list to the test's thread through Take. The list is the only state the two threads share, and
// fMutex guards it.
class Recorder : public BLooper {
 public:
  Recorder() : BLooper("recorder") {}
  void MessageReceived(BMessage* message) override {
    if (message->what != B_NODE_MONITOR) return BLooper::MessageReceived(message);
    Notice notice;
    message->FindInt32("opcode", &notice.opcode);
    // A mount notice carries the volume under "new device", the other kinds under "device". Both
    // end up in the same field, so tests compare device without regard to the kind.
    message->FindInt32(notice.opcode == B_DEVICE_MOUNTED ? "new device" : "device", &notice.device);
    message->FindInt64("directory", &notice.directory);
    message->FindInt64("from directory", &notice.from);
    message->FindInt64("to directory", &notice.to);
    message->FindInt64("node", &notice.node);
    const char* text;
    // The pointer leads into the message, which does not outlive this call for long, so the text
    // is copied.
    if (message->FindString("name", &text) == B_OK) notice.name = text;
    if (message->FindString("from name", &text) == B_OK) notice.fromName = text;
    std::lock_guard<std::mutex> lock(fMutex);
    fNotices.push_back(notice);
  }
  std::vector<Notice> Take() {
    // The wait comes before the lock. With the mutex held, MessageReceived could not store its
    // notice and the wait would be for a thread that is itself waiting.
    EXPECT_TRUE(platform::wait_until_idle());
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<Notice> taken;
    // The swap leaves the list empty, so each Take returns just what arrived since the one before.
    taken.swap(fNotices);
    return taken;
  }

 private:
  std::mutex fMutex;
  std::vector<Notice> fNotices;
};

// Uses lstat, so a link gives its own inode and not that of its target.
int64 inode(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (int64)st.st_ino : -1;
}

node_ref ref_of(const std::string& path) {
  node_ref ref;
  BEntry(path.c_str()).GetNodeRef(&ref);
  return ref;
}

class Monitoring : public ::testing::Test {
 protected:
  void SetUp() override {
    // The looper is made with new because Quit deletes it; it must not be a member by value or be
    // deleted by hand.
    recorder = new Recorder;
    recorder->Run();
    watched = temp.file("watched");
    other = temp.file("other");
    ASSERT_EQ(mkdir(watched.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    BDirectory(watched.c_str());  // the kit has seen both folders
    BDirectory(other.c_str());
  }
  void TearDown() override {
    // The watches end before their target does. Quit needs the looper locked, and a failed Lock
    // means there is no looper left to quit.
    stop_watching(recorder);
    if (recorder->Lock()) recorder->Quit();
  }
  // Commands run inside the temporary folder, so they can use the short names. A failed command is
  // reported, but the assertion returns from this helper only; the test that called it goes on.
  void Shell(const std::string& command) {
    ASSERT_EQ(run("cd " + shellQuote(temp.path()) + " && " + command), 0) << command;
  }
  testsupport::TempDir temp;
  Recorder* recorder = nullptr;
  std::string watched, other;
};

TEST_F(Monitoring, OutsideChangesArriveInOrderWithTheFieldsProgramsRead) {
  Shell("touch watched/old watched/gone");
  // Both inodes are read before the changes: "gone" will have no inode to ask for afterwards, and
  // "old" will have lost its name.
  int64 goneNode = inode(watched + "/gone");
  int64 oldNode = inode(watched + "/old");
  node_ref folder = ref_of(watched);
  ASSERT_EQ(watch_node(&folder, B_WATCH_DIRECTORY, recorder), B_OK);

  // One shell, so the whole sequence lands in the kernel's queue at once.
  Shell(
      "touch watched/new && mkdir watched/dir && rm watched/gone && "
      "mv watched/old watched/renamed && touch other/in && mv other/in watched/ && "
      "mv watched/new other/out");
  auto notices = recorder->Take();
  struct Expected {
    // Only watched/ is being watched, so a move across its border looks like half a move.
    // "other/in" coming in is a creation under its new name, and "new" leaving for other/out is a
    // removal under its old one. The touch of other/in causes no notice at all, which leaves six.
    int32 opcode;
    const char* name;
    int64 node;  // -2: the entry's inode now, checked apart
  } expected[] = {
      {B_ENTRY_CREATED, "new", -2},
      {B_ENTRY_CREATED, "dir", inode(watched + "/dir")},
      {B_ENTRY_REMOVED, "gone", goneNode},
      {B_ENTRY_MOVED, "renamed", oldNode},
      {B_ENTRY_CREATED, "in", inode(watched + "/in")},
      {B_ENTRY_REMOVED, "new", -2},
  };
  ASSERT_EQ(notices.size(), sizeof(expected) / sizeof(expected[0]));
  for (size_t i = 0; i < notices.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(notices[i].opcode, expected[i].opcode);
    EXPECT_EQ(notices[i].name, expected[i].name);
    EXPECT_EQ(notices[i].device, folder.device);
    if (expected[i].node != -2) {
      EXPECT_EQ(notices[i].node, expected[i].node);
    }
    if (notices[i].opcode == B_ENTRY_MOVED) {
      EXPECT_EQ(notices[i].from, folder.node);
      EXPECT_EQ(notices[i].to, folder.node) << "a rename in a folder is one notice";
      EXPECT_EQ(notices[i].fromName, "old");
    } else {
      EXPECT_EQ(notices[i].directory, folder.node);
    }
  }
  // The removal names the node the creation named: its inode, or -1 both
  // times when the entry had already left before the monitor looked.
  EXPECT_EQ(notices[0].node, notices[5].node);
  // When the monitor did catch the inode, it can be checked after all, because the file lives on
  // as other/out.
  if (notices[0].node != -1) {
    EXPECT_EQ(notices[0].node, inode(other + "/out"));
  }

  // A ref built from the fields of a notice resolves.
  entry_ref ref(notices[3].device, notices[3].to, notices[3].name.c_str());
  BEntry entry(&ref);
  EXPECT_TRUE(entry.Exists());
}

TEST_F(Monitoring, AMoveBetweenTwoWatchedFoldersIsOneNoticePerTarget) {
  Shell("mkdir watched/sub && touch watched/file");
  int64 fileNode = inode(watched + "/file");
  int64 subNode = inode(watched + "/sub");
  node_ref a = ref_of(watched), b = ref_of(other);
  ASSERT_EQ(watch_node(&a, B_WATCH_DIRECTORY, recorder), B_OK);
  ASSERT_EQ(watch_node(&b, B_WATCH_DIRECTORY, recorder), B_OK);
  Shell("mv watched/file other/moved && mv watched/sub other/");
  auto notices = recorder->Take();
  // Two moves give two notices, although both the folder left and the folder entered are watched
  // by the same target; each notice names both folders.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].opcode, B_ENTRY_MOVED);
  EXPECT_EQ(notices[0].from, a.node);
  EXPECT_EQ(notices[0].to, b.node);
  EXPECT_EQ(notices[0].node, fileNode);
  EXPECT_EQ(notices[0].name, "moved");
  EXPECT_EQ(notices[1].node, subNode);
  // The moved folder is found at its new place by its node.
  node_ref sub(a.device, subNode);
  // Opened by device and inode alone, with no path. The kit must have carried the folder's known
  // place along with the move, or it would look under watched/ and miss it.
  BDirectory moved(&sub);
  ASSERT_EQ(moved.InitCheck(), B_OK);
  EXPECT_EQ(moved._Path(), other + "/sub");
}

// inotifywait records the raw events of the same changes: adjacent
// MOVED_FROM and MOVED_TO halves are one move, an unpaired half a removal
// or a creation. Our notices must tell the same story. (inotifywait shows
// no cookies, so a move out and a move in are kept apart by a creation.)
TEST_F(Monitoring, MovesPairLikeTheRawEventsInotifywaitRecords) {
  REQUIRE_TOOL("inotifywait", "inotify-tools");
  REQUIRE_TOOL("stdbuf", "coreutils");
  Shell("mkdir outside && touch watched/a watched/b other/c outside/d && mkdir watched/dir");
  node_ref a = ref_of(watched), b = ref_of(other);
  ASSERT_EQ(watch_node(&a, B_WATCH_DIRECTORY, recorder), B_OK);
  ASSERT_EQ(watch_node(&b, B_WATCH_DIRECTORY, recorder), B_OK);
  const std::string changes =
      "mv watched/a watched/a2 && mv watched/b other/b && mv other/c outside/c && "
      "touch other/apart && mv outside/d watched/d && mv watched/dir other/dir && touch other/e && "
      "rm other/e && "
      "mv -f watched/d watched/a2 && mkdir other/new && rmdir other/new";
  // Shell puts "cd ... &&" in front, and the leading "true;" closes that list. Without it the "&"
  // would send the cd into the background too, and the changes would run in the wrong folder. The
  // changes wait until inotifywait says its watches are established. Line buffering lets the
  // sentinel show up in the events file while the recorder is still running, and rc keeps the
  // result of that wait past the kill.
  Shell(
      "true; stdbuf -oL inotifywait -m -e create,delete,moved_from,moved_to --format '%w|%e|%f' "
      "watched/ other/ >events 2>setup & pid=$!; "
      "timeout 10 sh -c 'until grep -q established setup; do :; done' || exit 1; " +
      changes +
      " && touch watched/zz-sentinel; "
      "timeout 10 sh -c 'until grep -q zz-sentinel events; do :; done'; rc=$?; "
      "kill $pid; wait $pid; exit $rc");
  std::vector<std::string> raw;
  std::string events = testsupport::readFile(temp.file("events"));
  // Splits the file into lines. If the last one has no line break, end is npos, substr takes the
  // rest and the loop finishes.
  for (size_t at = 0; at < events.size();) {
    size_t end = events.find('\n', at);
    raw.push_back(events.substr(at, end - at));
    at = end == std::string::npos ? events.size() : end + 1;
  }
  std::vector<std::string> expected;
  for (size_t i = 0; i < raw.size(); i++) {
    // A line such as "watched/|MOVED_FROM|a" loses its folder here, which leaves "MOVED_FROM|a",
    // and the name is what follows the next bar. Events of folders have ",ISDIR" after the kind,
    // so the kind is matched as a prefix.
    std::string event = raw[i].substr(raw[i].find('|') + 1);
    std::string name = event.substr(event.find('|') + 1);
    if (name == "zz-sentinel") continue;
    if (event.find("MOVED_FROM") == 0 && i + 1 < raw.size() &&
        raw[i + 1].find("|MOVED_TO") != std::string::npos) {
      // Takes the second half along, so that the loop does not count it again as a creation.
      // "watched/|MOVED_FROM|b" followed by "other/|MOVED_TO|b" gives the single line "moved
      // b->b".
      std::string next = raw[++i];
      expected.push_back("moved " + name + "->" + next.substr(next.rfind('|') + 1));
    } else if (event.find("MOVED_FROM") == 0 || event.find("DELETE") == 0) {
      expected.push_back("removed " + name);
    } else {
      expected.push_back("created " + name);
    }
  }
  std::vector<std::string> told;
  for (const Notice& notice : recorder->Take()) {
    if (notice.name == "zz-sentinel") continue;
    if (notice.opcode == B_ENTRY_MOVED)
      told.push_back("moved " + notice.fromName + "->" + notice.name);
    else
      told.push_back(std::string(notice.opcode == B_ENTRY_CREATED ? "created " : "removed ") +
                     notice.name);
  }
  EXPECT_EQ(told, expected);
  // The commands make eleven changes: four paired moves, one move out, one move in, three
  // creations and two removals. The fixed count keeps the comparison from passing with two lists
  // that are equally short. Overwriting a2 adds no removal of its own.
  EXPECT_EQ(expected.size(), 11u) << events;
}

TEST_F(Monitoring, StatWatchesReportChangesOfFilesInWatchedFolders) {
  Shell("touch watched/grows");
  node_ref folder = ref_of(watched);
  ASSERT_EQ(watch_node(&folder, B_WATCH_DIRECTORY, recorder), B_OK);
  node_ref file = ref_of(watched + "/grows");
  ASSERT_EQ(watch_node(&file, B_WATCH_STAT, recorder), B_OK);
  Shell("echo a >> watched/grows && echo b >> watched/grows && chmod 600 watched/grows");
  auto notices = recorder->Take();
  ASSERT_GE(notices.size(), 1u);
  // Two writes and a change of mode may be merged on the way, so one to three notices are right,
  // as long as each is about this file.
  EXPECT_LE(notices.size(), 3u) << "never more than one per change";
  for (const Notice& notice : notices) {
    EXPECT_EQ(notice.opcode, B_STAT_CHANGED);
    EXPECT_EQ(notice.node, file.node);
    EXPECT_EQ(notice.device, file.device);
  }
  // A watch of the file by name hears of its own rename and removal only.
  Recorder* byName = new Recorder;
  byName->Run();
  ASSERT_EQ(watch_node(&file, B_WATCH_NAME, byName), B_OK);
  // The touch of another file in the same folder must not reach byName. After the rename the watch
  // still follows the file by its node, so the removal under the new name is heard too.
  Shell("touch watched/other && mv watched/grows watched/grown && rm watched/grown");
  auto named = byName->Take();
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0].opcode, B_ENTRY_MOVED);
  EXPECT_EQ(named[0].name, "grown");
  EXPECT_EQ(named[1].opcode, B_ENTRY_REMOVED);
  EXPECT_EQ(named[1].node, file.node);
  stop_watching(byName);
  if (byName->Lock()) byName->Quit();
  recorder->Take();

  // A file outside any watched folder cannot be found.
  node_ref stranger(file.device, 987654321);
  EXPECT_EQ(watch_node(&stranger, B_WATCH_STAT, recorder), B_ENTRY_NOT_FOUND);
}

TEST_F(Monitoring, StopWatchingEndsEveryWatchOfTheHandler) {
  Shell("touch watched/f");
  int32 before = platform::node_monitor_watch_count();
  node_ref a = ref_of(watched), b = ref_of(other), f = ref_of(watched + "/f");
  ASSERT_EQ(watch_node(&a, B_WATCH_DIRECTORY, recorder), B_OK);
  ASSERT_EQ(watch_node(&b, B_WATCH_DIRECTORY, recorder), B_OK);
  ASSERT_EQ(watch_node(&f, B_WATCH_STAT, recorder), B_OK);
  ASSERT_EQ(watch_node(nullptr, B_WATCH_MOUNT, recorder), B_OK);
  // Four watches were added but the count rises by two: one for each folder. The file uses the
  // watch of the folder it is in, and the mount watch takes none.
  EXPECT_EQ(platform::node_monitor_watch_count(), before + 2) << "files ride on folders";
  ASSERT_EQ(stop_watching(recorder), B_OK);
  EXPECT_EQ(platform::node_monitor_watch_count(), before);
  Shell("touch watched/x other/y && echo z >> watched/f");
  // Take waits for the monitor to settle first, so an empty list means that nothing was sent and
  // not that the notices were late.
  EXPECT_TRUE(recorder->Take().empty());
}

// At the watch limit a new listing fails clearly, while stat watches of
// files (which take no kernel watch) go on working; stopping the folder
// watch keeps the folder's kernel watch while a file in it is watched.
TEST_F(Monitoring, TheWatchLimitIsSpentOnListingsOnly) {
  Shell("touch watched/f");
  node_ref a = ref_of(watched), b = ref_of(other), f = ref_of(watched + "/f");
  ASSERT_EQ(watch_node(&a, B_WATCH_DIRECTORY, recorder), B_OK);
  // Setting the limit to the present count leaves no room for another kernel watch, whatever was
  // in use before this test.
  platform::set_node_monitor_watch_limit(platform::node_monitor_watch_count());
  EXPECT_EQ(watch_node(&b, B_WATCH_DIRECTORY, recorder), B_NO_MORE_FDS);
  EXPECT_EQ(watch_node(&f, B_WATCH_STAT, recorder), B_OK);
  platform::set_node_monitor_watch_limit(0);
  ASSERT_EQ(watch_node(&a, B_STOP_WATCHING, recorder), B_OK);
  // The new file would bring a creation notice if the listing were still watched. The write to f
  // has to bring a stat notice, which depends on the folder's kernel watch still being there.
  Shell("echo more >> watched/f && touch watched/unseen");
  auto notices = recorder->Take();
  ASSERT_FALSE(notices.empty());
  for (const Notice& notice : notices) EXPECT_EQ(notice.opcode, B_STAT_CHANGED);
}

TEST_F(Monitoring, MountWatchersHearOfVolumesComingAndGoing) {
  ASSERT_EQ(watch_node(nullptr, B_WATCH_MOUNT, recorder), B_OK);
  // Drops whatever has come in so far, so that the next Take holds the new volume's notice alone.
  recorder->Take();
  platform::FakeVolume fake;
  fake.folder = other;
  fake.name = "Disk";
  int32 device = platform::add_fake_volume(fake);
  ASSERT_GE(device, 0);
  auto mounted = recorder->Take();
  ASSERT_EQ(mounted.size(), 1u);
  EXPECT_EQ(mounted[0].opcode, B_DEVICE_MOUNTED);
  EXPECT_EQ(mounted[0].device, device);
  // The directory of a mount notice is the folder that contains the mount point, here the
  // temporary folder, and not the mounted folder itself.
  EXPECT_EQ(mounted[0].directory, inode(temp.path()));
  platform::remove_fake_volume(device);
  auto unmounted = recorder->Take();
  ASSERT_EQ(unmounted.size(), 1u);
  EXPECT_EQ(unmounted[0].opcode, B_DEVICE_UNMOUNTED);
  EXPECT_EQ(unmounted[0].device, device);
}

TEST_F(Monitoring, WatchesOfAQuitLooperEndQuietly) {
  Recorder* gone = new Recorder;
  gone->Run();
  node_ref folder = ref_of(watched);
  ASSERT_EQ(watch_node(&folder, B_WATCH_DIRECTORY, gone), B_OK);
  ASSERT_TRUE(gone->Lock());
  // Quits without stop_watching, which leaves the watch pointing at a target that is gone. The
  // pointer is dead from here on, since Quit deletes the looper.
  gone->Quit();
  Shell("touch watched/a && touch watched/b");
  // The changes above still concern a watched folder. The monitor has to come to rest even though
  // nobody is there to take their notices.
  EXPECT_TRUE(platform::wait_until_idle());
}

}  // namespace
