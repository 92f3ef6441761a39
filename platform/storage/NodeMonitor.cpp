// The node monitor on inotify, with mount-table polling.
#include <AppDefs.h>
#include <Idle.h>
#include <Message.h>
#include <Messenger.h>
#include <NodeMonitor.h>
#include <StoragePrivate.h>
#include <Directory.h>
#include <Volume.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// IN_MODIFY and IN_ATTRIB on a folder watch also report changes to its entries, which is what lets
// files go without a watch of their own. IN_ONLYDIR and IN_DONT_FOLLOW make the call fail when the
// path has become a file or a link.
const uint32 kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                           IN_MOVE_SELF | IN_ATTRIB | IN_MODIFY | IN_ONLYDIR | IN_DONT_FOLLOW;
// This is the poll timeout in Run. When it expires with nothing received, the mount table is due
// for a look, provided some target watches mounts.
const int kMountPollMs = 1000;
// The longest quiet wait, in milliseconds, for the second half of a rename. It delays only batches
// that hold an unpaired IN_MOVED_FROM.
const int kPartnerWaitMs = 5;

typedef NodeKey Key;

Key node_key(int32 device, int64 node) { return Key{device, node}; }

// One target's interest in one node. Watch keeps a single entry per target and node and merges the
// flags of later calls into it.
struct Subscriber {
  BMessenger target;
  uint32 flags;
};

// One kernel watch: a folder with its names. Files are watched through
// their folder's watch (inotify reports changes of a folder's entries), so
// stat watches of files cost no kernel watch.
struct KernelWatch {
  int32 device;
  int64 node;
  // Used for lstat and opendir, so it has to follow the folder when a rename is seen; Process
  // replaces it then.
  std::string path;
  // Entry name to inode number as last seen. Once an entry is deleted its inode can't be looked up
  // any more, so removals take the number from here. It is -1 for an entry that had vanished
  // before it could be examined.
  std::unordered_map<std::string, int64> names;
};

// The notice that the entry `name` (node) was created in or removed from
// the watched folder: opcode B_ENTRY_CREATED or B_ENTRY_REMOVED.
BMessage EntryNotice(int32 opcode, const KernelWatch& watch, int64 node, const std::string& name) {
  BMessage message(B_NODE_MONITOR);
  message.AddInt32("opcode", opcode);
  message.AddInt32("device", watch.device);
  message.AddInt64("directory", watch.node);
  message.AddInt64("node", node);
  message.AddString("name", name.c_str());
  return message;
}

// A copy of one kernel event that outlives the read buffer. The done flag lets a rename consume
// its second half ahead of time, so the loop in Process doesn't report that half again.
struct Event {
  int wd;
  uint32 mask;
  uint32 cookie;
  std::string name;
  bool done;
};

// Callers register interest through Watch and Stop, while one detached thread in Run waits for
// inotify or a wake-up, reads the events into a batch and turns them into messages. fMutex guards
// the maps and flags. The private helpers that touch the maps expect the caller to hold it and
// must not lock it themselves, because a std::mutex can't be taken twice by one thread.
class Monitor {
 public:
  Monitor();

  status_t Watch(const node_ref* node, uint32 flags, const BMessenger& target);
  status_t Stop(const BMessenger& target);
  bool Idle();
  void RequestMountPoll();
  int32 WatchCount();
  void SetLimit(int32 limit);

 private:
  void Run();
  void DrainAndDeliver();
  void ReadAvailable(std::vector<Event>* events);
  static bool HasUnpairedHalf(const std::vector<Event>& events);
  void Process(std::vector<Event>& events);
  void Created(KernelWatch& watch, int wd, const std::string& name);
  int64 Removed(KernelWatch& watch, const std::string& name);
  void Rescan();
  void PollMounts();
  // Every target watching one of the nodes with one of the flags, once;
  // `entry` adds those watching the node of the entry itself by name.
  std::vector<BMessenger> Targets(std::initializer_list<Key> keys, uint32 wanted,
                                  const Key* entry = nullptr);
  void Send(const std::vector<BMessenger>& targets, BMessage* message);
  void Forget(int wd);
  status_t AddKernelWatch(int32 device, int64 node, const std::string& path);
  bool HasSubscribers(Key key) const;
  void RemoveKernelWatchIfUnused(Key key);

  std::mutex fMutex;
  int fInotify;
  int fWake;
  // Keyed by watch descriptor, with fWdByNode as the reverse index. AddKernelWatch fills both and
  // Forget clears both; they must change together.
  std::unordered_map<int, KernelWatch> fWatches;
  std::unordered_map<Key, int, NodeKeyHash> fWdByNode;
  // A list may be empty, since Send removes dead targets without erasing the key. Test with
  // HasSubscribers, not by the presence of a key.
  std::unordered_map<Key, std::vector<Subscriber>, NodeKeyHash> fSubscribers;
  // Where entries of watched folders are: node -> (folder watch, name).
  std::unordered_map<Key, std::pair<int, std::string>, NodeKeyHash> fLocated;
  std::vector<BMessenger> fMountWatchers;
  // The devices found by the previous mount poll, against which the next one is compared.
  std::vector<int32> fDevices;
  int32 fLimit = 0;  // 0: the system's
  bool fMountPollRequested = false;
  // True from before the events are read until they are delivered. During that time the kernel
  // queue can look empty although notices are still outstanding.
  bool fBusy = false;
  uint64 fGeneration = 0;
};

// The thread starts last because it uses both descriptors and the device list at once. Taking the
// list beforehand makes it the baseline, so volumes already mounted are not announced as new.
Monitor::Monitor() {
  fInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  fWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  fDevices = volume_devices();
  std::thread([this] { Run(); }).detach();
  add_idle_predicate([this] { return Idle(); });
}

// The queue is examined without the lock, so the state is checked on both sides of it. If the
// thread started a batch in between, either fBusy is set or, when the batch is already finished,
// fGeneration has moved on; both give false, and the caller has to ask again.
bool Monitor::Idle() {
  uint64 before;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fBusy || fMountPollRequested) return false;
    before = fGeneration;
  }
  int pending = 0;
  if (fInotify >= 0 && ioctl(fInotify, FIONREAD, &pending) != 0) pending = 0;
  if (pending > 0) return false;
  std::lock_guard<std::mutex> lock(fMutex);
  return !fBusy && fGeneration == before;
}

void Monitor::RequestMountPoll() {
  {
    // The flag is set before the wake-up is written. In the other order the thread could wake,
    // find no request and go back to sleep until its timeout.
    std::lock_guard<std::mutex> lock(fMutex);
    fMountPollRequested = true;
  }
  uint64 one = 1;
  if (write(fWake, &one, sizeof(one)) < 0) {
    // The counter is full: a wake-up is pending anyway.
  }
}

int32 Monitor::WatchCount() {
  std::lock_guard<std::mutex> lock(fMutex);
  return (int32)fWatches.size();
}

void Monitor::SetLimit(int32 limit) {
  std::lock_guard<std::mutex> lock(fMutex);
  fLimit = limit;
}

status_t Monitor::AddKernelWatch(int32 device, int64 node, const std::string& path) {
  Key key = node_key(device, node);
  // This comes before the limit check, so a folder already watched can gain subscribers at the
  // limit. With a limit of 2 and two watches, a third folder gets B_NO_MORE_FDS but the first two
  // still succeed.
  if (fWdByNode.count(key) != 0) return B_OK;
  if (fLimit > 0 && (int32)fWatches.size() >= fLimit) return B_NO_MORE_FDS;
  int wd = inotify_add_watch(fInotify, path.c_str(), kFolderMask);
  // inotify reports an exhausted watch limit as ENOSPC, which would otherwise read as a full disk.
  if (wd < 0) return errno == ENOSPC ? B_NO_MORE_FDS : errno_to_status(errno);
  KernelWatch& watch = fWatches[wd];
  watch.device = device;
  watch.node = node;
  watch.path = path;
  fWdByNode[key] = wd;
  {
    // Names after the watch exists, so no change falls between the two.
    // The names are read first so the maps are sized once for a large
    // folder.
    std::vector<std::pair<std::string, int64>> children;
    DIR* dir = opendir(path.c_str());
    if (dir != nullptr) {
      while (struct dirent* item = readdir(dir)) {
        if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0) continue;
        struct stat st;
        // The number from readdir is enough for plain files, which saves one stat per file in a
        // large listing. Only folders, and entries whose type the file system doesn't tell, are
        // examined further.
        int64 child = (int64)item->d_ino;
        // A mount point's d_ino is the covered folder's: stat tells the truth.
        if ((item->d_type == DT_DIR || item->d_type == DT_UNKNOWN) &&
            fstatat(dirfd(dir), item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          child = (int64)st.st_ino;
          if (S_ISDIR(st.st_mode))
            register_folder(kit_device(st.st_dev), child, join_path(path, item->d_name));
        }
        children.emplace_back(item->d_name, child);
      }
      closedir(dir);
    }
    watch.names.reserve(children.size());
    fLocated.reserve(fLocated.size() + children.size());
    for (std::pair<std::string, int64>& child : children) {
      // The name is copied here and moved in the next statement, so these two must keep their
      // order.
      fLocated[node_key(device, child.second)] = {wd, child.first};
      watch.names[std::move(child.first)] = child.second;
    }
  }
  return B_OK;
}

status_t Monitor::Watch(const node_ref* node, uint32 flags, const BMessenger& target) {
  if (fInotify < 0) return B_UNSUPPORTED;
  std::lock_guard<std::mutex> lock(fMutex);
  if (flags & B_WATCH_MOUNT) {
    if (std::find(fMountWatchers.begin(), fMountWatchers.end(), target) == fMountWatchers.end())
      fMountWatchers.push_back(target);
  }
  uint32 nodeFlags = flags & (B_WATCH_NAME | B_WATCH_STAT | B_WATCH_ATTR | B_WATCH_DIRECTORY);
  if (flags == B_STOP_WATCHING) {
    // Without a node, only the target's mount watch ends; its node watches stay.
    if (node == nullptr) {
      fMountWatchers.erase(std::remove(fMountWatchers.begin(), fMountWatchers.end(), target),
                           fMountWatchers.end());
      return B_OK;
    }
    Key key = node_key(node->device, node->node);
    auto found = fSubscribers.find(key);
    if (found == fSubscribers.end()) return B_BAD_VALUE;
    auto& list = found->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Subscriber& s) { return s.target == target; }),
               list.end());
    RemoveKernelWatchIfUnused(key);
    return B_OK;
  }
  // A request for mounts alone is complete here and needs no node.
  if (nodeFlags == 0) return B_OK;
  if (node == nullptr) return B_BAD_VALUE;
  Key key = node_key(node->device, node->node);
  std::string path;
  bool folder = folder_path(node->device, node->node, &path);
  if (!folder) {
    // Anything else is watched through the watched folder holding it.
    auto located = fLocated.find(key);
    if (located == fLocated.end()) return B_ENTRY_NOT_FOUND;
    path = join_path(fWatches[located->second.first].path, located->second.second);
    struct stat st;
    // The remembered place may be out of date. If the name now belongs to another inode, say 50
    // where the caller asked for 42, watching it would report the wrong node.
    if (lstat(path.c_str(), &st) != 0 || (int64)st.st_ino != node->node) return B_ENTRY_NOT_FOUND;
    folder = S_ISDIR(st.st_mode);
    if (folder) register_folder(node->device, node->node, path);
  }
  if (folder) {
    // The kernel watch is taken before the subscriber is stored, so a failure leaves no
    // subscription behind.
    status_t status = AddKernelWatch(node->device, node->node, path);
    if (status != B_OK) return status;
  }
  auto& list = fSubscribers[key];
  for (Subscriber& subscriber : list)
    if (subscriber.target == target) {
      // Flags add up: B_WATCH_NAME followed by B_WATCH_STAT leaves one subscriber with both.
      subscriber.flags |= nodeFlags;
      return B_OK;
    }
  list.push_back(Subscriber{target, nodeFlags});
  return B_OK;
}

bool Monitor::HasSubscribers(Key key) const {
  auto found = fSubscribers.find(key);
  return found != fSubscribers.end() && !found->second.empty();
}

// A folder's watch stays while the folder or an entry in it is watched.
void Monitor::RemoveKernelWatchIfUnused(Key key) {
  if (HasSubscribers(key)) return;
  fSubscribers.erase(key);
  auto wd = fWdByNode.find(key);
  // A node without a kernel watch of its own may have been the last reason to keep the watch of
  // the folder holding it, so that folder is checked instead. The folder is in fWdByNode, so the
  // recursion ends after one step.
  if (wd == fWdByNode.end()) {
    auto located = fLocated.find(key);
    if (located == fLocated.end()) return;
    auto folder = fWatches.find(located->second.first);
    if (folder != fWatches.end())
      RemoveKernelWatchIfUnused(node_key(folder->second.device, folder->second.node));
    return;
  }
  const KernelWatch& watch = fWatches[wd->second];
  // With no subscriptions left at all, the walk over the names can't find one and is skipped.
  if (!fSubscribers.empty())
    for (const auto& name : watch.names)
      if (HasSubscribers(node_key(watch.device, name.second))) return;
  // The bookkeeping is dropped at once. The kernel still queues IN_IGNORED for this descriptor,
  // and Process passes over it because the descriptor is no longer known.
  inotify_rm_watch(fInotify, wd->second);
  Forget(wd->second);
}

void Monitor::Forget(int wd) {
  auto found = fWatches.find(wd);
  if (found == fWatches.end()) return;
  // The last watch: every entry located is in it (or in a watch gone).
  if (fWatches.size() == 1) fLocated.clear();
  for (const auto& name : found->second.names) {
    if (fLocated.empty()) break;
    auto located = fLocated.find(node_key(found->second.device, name.second));
    // An inode can meanwhile be located through another watch, for example after a hard link was
    // seen in a second folder. That location must survive, so only those pointing to this
    // descriptor are erased.
    if (located != fLocated.end() && located->second.first == wd) fLocated.erase(located);
  }
  // Both keys are read from the entry, so it has to be erased from fWatches last.
  fWdByNode.erase(node_key(found->second.device, found->second.node));
  fWatches.erase(found);
}

status_t Monitor::Stop(const BMessenger& target) {
  std::lock_guard<std::mutex> lock(fMutex);
  fMountWatchers.erase(std::remove(fMountWatchers.begin(), fMountWatchers.end(), target),
                       fMountWatchers.end());
  // Emptied keys are collected first, because erasing from the map inside the range loop would
  // invalidate its iterator.
  std::vector<Key> keys;
  for (auto& entry : fSubscribers) {
    auto& list = entry.second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Subscriber& s) { return s.target == target; }),
               list.end());
    if (list.empty()) keys.push_back(entry.first);
  }
  for (Key key : keys) fSubscribers.erase(key);
  // Folders first lose their entries' subscriptions, then their own.
  std::vector<Key> folders;
  // The keys are copied because RemoveKernelWatchIfUnused can erase from fWatches while the next
  // loop runs.
  for (const auto& watch : fWatches)
    folders.push_back(node_key(watch.second.device, watch.second.node));
  for (Key key : folders) RemoveKernelWatchIfUnused(key);
  return B_OK;
}

// Collects the recipients before anything is sent, so Send can edit the subscriber lists freely. A
// target watching both folders of a move is found twice but added once, and gets one notice.
std::vector<BMessenger> Monitor::Targets(std::initializer_list<Key> keys, uint32 wanted,
                                         const Key* entry) {
  std::vector<BMessenger> targets;
  auto add = [&](Key key, uint32 flags) {
    auto found = fSubscribers.find(key);
    if (found == fSubscribers.end()) return;
    for (const Subscriber& subscriber : found->second)
      if ((subscriber.flags & flags) &&
          std::find(targets.begin(), targets.end(), subscriber.target) == targets.end())
        targets.push_back(subscriber.target);
  };
  for (Key key : keys) add(key, wanted);
  if (entry != nullptr) add(*entry, B_WATCH_NAME);
  return targets;
}

void Monitor::Send(const std::vector<BMessenger>& targets, BMessage* message) {
  for (const BMessenger& target : targets) {
    // A target whose looper has quit is dropped from every node.
    if (target.SendMessage(message) != B_BAD_PORT_ID) continue;
    for (auto& entry : fSubscribers) {
      auto& list = entry.second;
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](const Subscriber& s) { return s.target == target; }),
                 list.end());
    }
  }
}

void Monitor::Created(KernelWatch& watch, int wd, const std::string& name) {
  std::string path = join_path(watch.path, name);
  struct stat st;
  // Stays -1 when the entry is gone again before lstat. The name is recorded all the same, so its
  // later removal is still reported, with -1 as well.
  int64 node = -1;
  if (lstat(path.c_str(), &st) == 0) {
    node = (int64)st.st_ino;
    if (S_ISDIR(st.st_mode)) register_folder(watch.device, node, path);
  }
  watch.names[name] = node;
  fLocated[node_key(watch.device, node)] = {wd, name};
  BMessage message = EntryNotice(B_ENTRY_CREATED, watch, node, name);
  Send(Targets({node_key(watch.device, watch.node)}, B_WATCH_DIRECTORY), &message);
}

int64 Monitor::Removed(KernelWatch& watch, const std::string& name) {
  int64 node = -1;
  auto child = watch.names.find(name);
  if (child == watch.names.end()) return node;
  node = child->second;
  watch.names.erase(child);
  // With hard links "a" and "b" of one inode, the location holds whichever name was recorded last.
  // If that is "b", removing "a" must leave it alone.
  auto located = fLocated.find(node_key(watch.device, node));
  if (located != fLocated.end() && located->second.second == name) fLocated.erase(located);
  return node;
}

// The kernel dropped events: every watched folder is listed again and
// told as creations and removals (a move then shows as both).
void Monitor::Rescan() {
  for (auto& entry : fWatches) {
    KernelWatch& watch = entry.second;
    std::unordered_map<std::string, int64> now;
    DIR* dir = opendir(watch.path.c_str());
    if (dir == nullptr) continue;
    while (struct dirent* item = readdir(dir)) {
      if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0) continue;
      struct stat st;
      // The inode has to come from stat as in AddKernelWatch, or a mount point would differ from
      // its recorded number and be reported as replaced.
      now[item->d_name] = fstatat(dirfd(dir), item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                              ? (int64)st.st_ino
                              : (int64)item->d_ino;
    }
    closedir(dir);
    // A name whose inode changed counts in both lists. With a:1, b:2 recorded and b:3, c:4 found,
    // a and b are gone while b and c are added.
    std::vector<std::string> gone, added;
    for (const auto& name : watch.names) {
      auto found = now.find(name.first);
      if (found == now.end() || found->second != name.second) gone.push_back(name.first);
    }
    for (const auto& name : now) {
      auto found = watch.names.find(name.first);
      if (found == watch.names.end() || found->second != name.second) added.push_back(name.first);
    }
    Key key = node_key(watch.device, watch.node);
    // Removals go first. For a replaced name the reverse order would record the new inode and then
    // delete it again.
    for (const std::string& name : gone) {
      int64 node = Removed(watch, name);
      BMessage message = EntryNotice(B_ENTRY_REMOVED, watch, node, name);
      Send(Targets({key}, B_WATCH_DIRECTORY), &message);
    }
    for (const std::string& name : added) Created(watch, entry.first, name);
  }
}

void Monitor::Process(std::vector<Event>& events) {
  std::vector<Key> statChanged;
  for (size_t i = 0; i < events.size(); i++) {
    Event& event = events[i];
    if (event.done) continue;
    event.done = true;
    if (event.mask & IN_Q_OVERFLOW) {
      Rescan();
      continue;
    }
    auto found = fWatches.find(event.wd);
    if (found == fWatches.end()) continue;
    KernelWatch& watch = found->second;
    Key watchKey = node_key(watch.device, watch.node);
    // The kernel has ended this watch, as it does when the folder is deleted or its file system
    // unmounted.
    if (event.mask & IN_IGNORED) {
      Forget(event.wd);
      continue;
    }
    // Events without a name concern the watched folder itself.
    if (event.name.empty()) {
      if (event.mask & (IN_ATTRIB | IN_MODIFY)) statChanged.push_back(watchKey);
      continue;
    }
    if (event.mask & (IN_ATTRIB | IN_MODIFY)) {  // an entry's own change
      auto child = watch.names.find(event.name);
      // The name is resolved to its node right away, since a later event in the same batch may
      // rename or remove it.
      if (child != watch.names.end()) statChanged.push_back(node_key(watch.device, child->second));
      continue;
    }
    if (event.mask & IN_CREATE) {
      Created(watch, event.wd, event.name);
      continue;
    }
    if (event.mask & IN_MOVED_TO) {  // the other folder is not watched
      Created(watch, event.wd, event.name);
      continue;
    }
    if (!(event.mask & (IN_DELETE | IN_MOVED_FROM))) continue;
    Event* partner = nullptr;
    if (event.mask & IN_MOVED_FROM) {
      // The search only looks forward, because the kernel queues the "from" half before the "to"
      // half. The cookie is what ties the two together.
      for (size_t j = i + 1; j < events.size(); j++)
        if ((events[j].mask & IN_MOVED_TO) && events[j].cookie == event.cookie && !events[j].done) {
          partner = &events[j];
          break;
        }
    }
    int64 node = Removed(watch, event.name);
    auto to = partner != nullptr ? fWatches.find(partner->wd) : fWatches.end();
    // Reached for a deletion, for a move without a partner, and when the partner's folder is no
    // longer watched. Targets watching the entry itself by name are told too.
    if (to == fWatches.end()) {
      BMessage message = EntryNotice(B_ENTRY_REMOVED, watch, node, event.name);
      Key entryKey = node_key(watch.device, node);
      Send(Targets({watchKey}, B_WATCH_DIRECTORY, &entryKey), &message);
      continue;
    }
    // Otherwise the loop would come to this half later and report a creation on top of the move.
    partner->done = true;
    KernelWatch& target = to->second;
    std::string path = join_path(target.path, partner->name);
    struct stat st;
    // If the entry has already moved on, the number recorded under the old name is kept.
    if (lstat(path.c_str(), &st) == 0) {
      node = (int64)st.st_ino;
      if (S_ISDIR(st.st_mode)) register_folder(target.device, node, path);
    }
    // This must precede the next assignment, or it would delete the name just recorded. Renaming
    // "a" over an existing "b" drops the old inode of "b" first, then stores that of "a" under it.
    Removed(target, partner->name);  // a replaced entry
    target.names[partner->name] = node;
    fLocated[node_key(target.device, node)] = {partner->wd, partner->name};
    auto own = fWdByNode.find(node_key(target.device, node));
    if (own != fWdByNode.end()) fWatches[own->second].path = path;  // a watched folder
    BMessage message(B_NODE_MONITOR);
    message.AddInt32("opcode", B_ENTRY_MOVED);
    message.AddInt32("device", watch.device);
    message.AddInt64("from directory", watch.node);
    message.AddInt64("to directory", target.node);
    message.AddInt64("node", node);
    message.AddString("name", partner->name.c_str());
    message.AddString("from name", event.name.c_str());
    Key entryKey = node_key(target.device, node);
    Send(Targets({watchKey, node_key(target.device, target.node)}, B_WATCH_DIRECTORY, &entryKey),
         &message);
  }
  // Coalesced: one notice per node and batch, in order of first change.
  std::vector<Key> seen;
  // Stat notices follow all entry notices of the batch. Changes to nodes 42, 42, 43, 42 yield two
  // notices, for 42 and then 43.
  for (Key key : statChanged) {
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    auto found = fSubscribers.find(key);
    if (found == fSubscribers.end() || found->second.empty()) continue;
    BMessage message(B_NODE_MONITOR);
    message.AddInt32("opcode", B_STAT_CHANGED);
    message.AddInt32("device", key.device);
    message.AddInt64("node", key.node);
    Send(Targets({key}, B_WATCH_STAT), &message);
  }
}

void Monitor::ReadAvailable(std::vector<Event>* events) {
  alignas(inotify_event) char buffer[65536];
  for (;;) {
    ssize_t got = read(fInotify, buffer, sizeof(buffer));
    // The descriptor is non-blocking, so an empty queue ends the read with an error. The size is
    // asked once more to catch events that arrived just then.
    if (got <= 0) {
      int pending = 0;
      if (ioctl(fInotify, FIONREAD, &pending) == 0 && pending > 0) continue;
      return;
    }
    for (ssize_t at = 0; at + (ssize_t)sizeof(inotify_event) <= got;) {
      const inotify_event* raw = reinterpret_cast<const inotify_event*>(buffer + at);
      Event event{raw->wd, raw->mask, raw->cookie, std::string(), false};
      // The length counts the NUL padding. "a.txt" arrives with a length of 16, of which five
      // characters are the name, while the step to the next event must cover the header and all
      // 16.
      if (raw->len > 0) event.name.assign(raw->name, strnlen(raw->name, raw->len));
      events->push_back(std::move(event));
      at += (ssize_t)sizeof(inotify_event) + raw->len;
    }
  }
}

bool Monitor::HasUnpairedHalf(const std::vector<Event>& events) {
  for (size_t i = 0; i < events.size(); i++) {
    if (!(events[i].mask & IN_MOVED_FROM)) continue;
    bool paired = false;
    for (size_t j = i + 1; j < events.size() && !paired; j++)
      paired = (events[j].mask & IN_MOVED_TO) && events[j].cookie == events[i].cookie;
    if (!paired) return true;
  }
  return false;
}

void Monitor::DrainAndDeliver() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    // Set before the first read, so that Idle can't take a drained queue for a delivered one.
    fBusy = true;
    fGeneration++;
  }
  std::vector<Event> events;
  // New events are appended to the same batch, which keeps their order and lets a late half join
  // its partner. The lock isn't held here, so callers of Watch don't wait for the partner.
  for (;;) {
    ReadAvailable(&events);
    // The kernel queues the two halves of a rename one after the other: a
    // read may fall between them. A half still alone gets a short while
    // for its partner before it counts as a removal.
    if (!HasUnpairedHalf(events)) break;
    pollfd wait = {fInotify, POLLIN, 0};
    if (poll(&wait, 1, kPartnerWaitMs) <= 0) break;
  }
  std::lock_guard<std::mutex> lock(fMutex);
  if (fMountPollRequested) {
    fMountPollRequested = false;
    PollMounts();
  }
  Process(events);
  fBusy = false;
}

// Compares the mount table with the previous one: from devices 1, 2 to 2, 3 it reports 1 as
// unmounted and 3 as mounted.
void Monitor::PollMounts() {
  std::vector<int32> now = volume_devices();
  for (int32 device : fDevices) {
    if (std::find(now.begin(), now.end(), device) != now.end()) continue;
    BMessage message(B_NODE_MONITOR);
    message.AddInt32("opcode", B_DEVICE_UNMOUNTED);
    message.AddInt32("device", device);
    Send(fMountWatchers, &message);
  }
  for (int32 device : now) {
    if (std::find(fDevices.begin(), fDevices.end(), device) != fDevices.end()) continue;
    BMessage message(B_NODE_MONITOR);
    message.AddInt32("opcode", B_DEVICE_MOUNTED);
    message.AddInt32("new device", device);
    BVolume volume(device);
    BDirectory root;
    BEntry parent;
    node_ref parentRef;
    // The directory in the notice is the parent of the volume's root. If that can't be found, the
    // fields carry the values of a default node_ref.
    if (volume.GetRootDirectory(&root) == B_OK) {
      BEntry rootEntry;
      root.GetEntry(&rootEntry);
      if (rootEntry.GetParent(&parent) == B_OK) parent.GetNodeRef(&parentRef);
    }
    message.AddInt32("device", parentRef.device);
    message.AddInt64("directory", parentRef.node);
    Send(fMountWatchers, &message);
  }
  // Replacing the list last makes each difference count once.
  fDevices = now;
}

void Monitor::Run() {
  for (;;) {
    pollfd fds[2] = {{fInotify, POLLIN, 0}, {fWake, POLLIN, 0}};
    int ready = poll(fds, 2, kMountPollMs);
    // An interrupted poll goes on to a harmless drain; any other failure ends the thread.
    if (ready < 0 && errno != EINTR) return;
    if (fds[1].revents & POLLIN) {
      uint64 count;
      // Reading resets the counter. Left unread, it would make every following poll return at
      // once.
      if (read(fWake, &count, sizeof(count)) < 0) {
        // Already drained by an earlier wake-up.
      }
    }
    if (ready == 0) {
      std::lock_guard<std::mutex> lock(fMutex);
      // Only the request is recorded here; DrainAndDeliver carries it out, and Idle answers false
      // until then.
      if (!fMountWatchers.empty()) fMountPollRequested = true;
    }
    DrainAndDeliver();
  }
}

Monitor& monitor() {
  // Never destroyed, because the detached thread keeps using the object. The first call from
  // anywhere creates it and starts the thread.
  static Monitor* instance = new Monitor;  // its thread runs for the process's life
  return *instance;
}

}  // namespace

bool node_monitor_idle() { return monitor().Idle(); }

void poll_mounts_now() { monitor().RequestMountPoll(); }

int32 node_monitor_watch_count() { return monitor().WatchCount(); }

void set_node_monitor_watch_limit(int32 limit) { monitor().SetLimit(limit); }

}  // namespace platform

status_t watch_node(const node_ref* node, uint32 flags, BMessenger target) {
  if (!target.IsValid()) return B_BAD_VALUE;
  return platform::monitor().Watch(node, flags, target);
}

status_t watch_node(const node_ref* node, uint32 flags, const BHandler* handler,
                    const BLooper* looper) {
  status_t status;
  BMessenger target(handler, looper, &status);
  if (status != B_OK) return status;
  return watch_node(node, flags, target);
}

status_t stop_watching(BMessenger target) { return platform::monitor().Stop(target); }

status_t stop_watching(const BHandler* handler, const BLooper* looper) {
  status_t status;
  BMessenger target(handler, looper, &status);
  if (status != B_OK) return status;
  return stop_watching(target);
}
