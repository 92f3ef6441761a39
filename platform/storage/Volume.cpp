// Volumes from the mount table, fake volumes, fs_stat_dev, dev_for_path.
#include <Directory.h>
#include <Messenger.h>
#include <NodeMonitor.h>
#include <PathMap.h>
#include <StoragePrivate.h>
#include <String.h>
#include <Volume.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

// File systems that hold no user files.
const char* const kPseudoTypes[] = {
    "proc",      "sysfs",           "cgroup", "cgroup2",  "devpts",     "mqueue",   "debugfs",
    "tracefs",   "securityfs",      "pstore", "bpf",      "autofs",     "configfs", "fusectl",
    "hugetlbfs", "binfmt_misc",     "nsfs",   "efivarfs", "rpc_pipefs", "devtmpfs", "ramfs",
    "selinuxfs", "fuse.gvfsd-fuse",
};

bool is_pseudo(const std::string& type) {
  for (const char* pseudo : kPseudoTypes)
    if (type == pseudo) return true;
  return false;
}

// Mount points escape space, tab, newline and backslash as \ooo.
std::string unescape(const std::string& text) {
  // The first digit may be at most 3 so that the value fits in one byte, and i + 3 must lie inside
  // the text, so a backslash near the end is copied as it stands. "\040" gives (0 << 6) | (4 << 3)
  // | 0 = 32, a space.
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
        text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
      out += (char)(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct Fake {
  int32 device;
  FakeVolume volume;
  std::string folder;  // resolved
};

// Guards gFakes and gNextFake, and further down gRealUnlisted and gRealKept.
std::mutex gFakeMutex;
// Never destroyed: the node monitor thread may still poll the volumes
// while the program exits.
std::vector<Fake>& gFakes = *new std::vector<Fake>;
// Only ever counts up, so the number of a removed fake volume is not handed to a later one.
int32 gNextFake = 0x7e000000;

// Copies the entry out under the lock: a pointer into gFakes would dangle once another thread adds
// or removes a volume.
bool find_fake(int32 device, Fake* out) {
  std::lock_guard<std::mutex> lock(gFakeMutex);
  for (const Fake& fake : gFakes)
    if (fake.device == device) {
      *out = fake;
      return true;
    }
  return false;
}

// A file system without user attributes has no handler for the "user."
// names: asking for one fails with ENOTSUP rather than ENODATA.
bool keeps_user_attributes(const std::string& root) {
  // One byte is enough, since the value is never used. A longer value fails with ERANGE, which
  // counts as support just as ENODATA does; only the two "not supported" errors mean no.
  char value[1];
  if (getxattr(root.c_str(), "user.-kit-probe-", value, sizeof(value)) >= 0) return true;
  return errno != ENOTSUP && errno != EOPNOTSUPP;
}

bool find_real(int32 device, MountEntry* out) {
  for (const MountEntry& entry : real_volumes())
    if (entry.device == device) {
      *out = entry;
      return true;
    }
  return false;
}

}  // namespace

// Works line by line. "25 1 8:2 / /home ro,relatime shared:1 - ext4 /dev/sda2 rw" splits into
// eleven fields with the dash at index 7, so the type is field 8, the source field 9, and readOnly
// is true.
std::vector<MountEntry> parse_mountinfo(const char* text, size_t length) {
  std::vector<MountEntry> entries;
  size_t at = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && text[end] != '\n') end++;
    std::vector<std::string> fields;
    size_t field = at;
    // Runs up to and including `end` so that the last field is closed too. The test i == end comes
    // first, which keeps text[length] from being read when the last line has no newline. Runs of
    // spaces yield no empty fields.
    for (size_t i = at; i <= end; i++) {
      if (i == end || text[i] == ' ') {
        if (i > field) fields.emplace_back(text + field, i - field);
        field = i + 1;
      }
    }
    // Moves on before any of the `continue`s below, so a skipped line cannot be parsed again
    // forever.
    at = end + 1;
    // id parent major:minor root mountpoint options [optional...] - type source super
    size_t dash = 0;
    // Six fixed fields come first, so the separator is at index 6 or later and 0 can stand for
    // "not found". The search stops at the first dash: a later one may be the source.
    for (size_t i = 6; i < fields.size(); i++)
      if (fields[i] == "-") {
        dash = i;
        break;
      }
    if (dash == 0 || dash + 2 >= fields.size()) continue;
    unsigned majorNumber = 0, minorNumber = 0;
    char tail = 0;
    // The extra %c catches trailing characters: "8:2" converts two items and passes, "8:2x"
    // converts three and is skipped.
    if (sscanf(fields[2].c_str(), "%u:%u%c", &majorNumber, &minorNumber, &tail) != 2) continue;
    MountEntry entry;
    // The same conversion is applied to st_dev in dev_for_path; the two must agree or a path's
    // device would not be found among the volumes.
    entry.device = kit_device(makedev(majorNumber, minorNumber));
    entry.root = unescape(fields[3]);
    entry.mountPoint = unescape(fields[4]);
    entry.type = fields[dash + 1];
    entry.source = unescape(fields[dash + 2]);
    // The added commas let "ro" match as a whole option at either end of the list, while
    // "errors=remount-ro" does not match.
    std::string options = "," + fields[5] + ",";
    entry.readOnly = options.find(",ro,") != std::string::npos;
    if (entry.mountPoint.empty() || entry.mountPoint[0] != '/') continue;
    entries.push_back(entry);
  }
  return entries;
}

namespace {

// The mount table read last, kept while the kernel reports no change: the
// table's file signals every mount and unmount to poll() (POLLPRI), so a
// volume lookup costs one poll instead of reading and parsing the table.
struct MountCache {
  // Held over the poll, the read and the copy in real_volumes, as all of them use the one shared
  // descriptor.
  std::mutex mutex;
  int fd = -1;
  bool valid = false;
  std::vector<MountEntry> volumes;
};

MountCache& mount_cache() {
  static MountCache* cache = new MountCache;  // outlives every static user
  return *cache;
}

std::string read_mount_table(int fd) {
  std::string text;
  // The descriptor stays open between calls, so its offset is still at the end of the previous
  // read.
  if (lseek(fd, 0, SEEK_SET) != 0) return text;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, (size_t)got);
  }
  return text;
}

// Declared ahead because real_volumes calls it before its definition below.
std::vector<MountEntry> volumes_of(const std::string& text);

}  // namespace

// Returns a copy, which the caller may keep using after the lock is gone and the cache has been
// replaced.
std::vector<MountEntry> real_volumes() {
  MountCache& cache = mount_cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.fd < 0) cache.fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  // Without the table there are no real volumes. Nothing is cached, so the next call tries to open
  // it again.
  if (cache.fd < 0) return volumes_of(std::string());
  struct pollfd changed = {cache.fd, POLLPRI, 0};
  // A timeout of 0 only asks and never waits. The poll comes before the read, so a mount that
  // arrives during the read is reported to the next call. The first call has no change to see,
  // hence the separate test of `valid`.
  bool moved = poll(&changed, 1, 0) > 0 && (changed.revents & (POLLPRI | POLLERR));
  if (moved || !cache.valid) {
    cache.volumes = volumes_of(read_mount_table(cache.fd));
    cache.valid = true;
  }
  return cache.volumes;
}

namespace {

// Keeps one entry per device, in the order of each device's first mount. If a device appears first
// as a bind mount of "/srv" and later with root "/", the later mount takes over the same slot;
// further mounts of it are ignored.
std::vector<MountEntry> volumes_of(const std::string& text) {
  std::vector<MountEntry> volumes;
  for (const MountEntry& entry : parse_mountinfo(text.data(), text.size())) {
    if (is_pseudo(entry.type)) continue;
    bool replaced = false;
    bool seen = false;
    for (MountEntry& known : volumes) {
      if (known.device != entry.device) continue;
      seen = true;
      // Prefer the mount of the file system's own root over bind mounts.
      if (known.root != "/" && entry.root == "/") {
        known = entry;
        replaced = true;
      }
    }
    if (!seen && !replaced) volumes.push_back(entry);
  }
  return volumes;
}

}  // namespace

int32 add_fake_volume(const FakeVolume& volume) {
  BEntry entry(volume.folder.c_str(), true);
  // The link is followed here, and the resolved path is what dev_for_path later compares with.
  if (entry.InitCheck() != B_OK) return entry.InitCheck();
  if (!entry.IsDirectory()) return B_NOT_A_DIRECTORY;
  int32 device;
  {
    std::lock_guard<std::mutex> lock(gFakeMutex);
    device = gNextFake++;
    gFakes.push_back(Fake{device, volume, entry._Path()});
  }
  // Called outside the block above: gFakeMutex is not recursive, and every lookup of fake volumes
  // takes it.
  poll_mounts_now();
  return device;
}

// An unknown device leaves the list as it is.
void remove_fake_volume(int32 device) {
  {
    std::lock_guard<std::mutex> lock(gFakeMutex);
    for (size_t i = 0; i < gFakes.size(); i++)
      if (gFakes[i].device == device) {
        gFakes.erase(gFakes.begin() + (long)i);
        break;
      }
  }
  poll_mounts_now();
}

// What ScopedRealVolumesUnlisted set (under gFakeMutex).
bool gRealUnlisted = false;
// Consulted only while gRealUnlisted is true.
std::vector<int32> gRealKept;

// Saves the previous state in the object and the destructor puts it back, so scopes must end in
// the reverse order of their start.
ScopedRealVolumesUnlisted::ScopedRealVolumesUnlisted(std::vector<int32> kept) {
  std::lock_guard<std::mutex> lock(gFakeMutex);
  fWasUnlisted = gRealUnlisted;
  fWasKept.swap(gRealKept);
  gRealUnlisted = true;
  gRealKept = std::move(kept);
}

ScopedRealVolumesUnlisted::~ScopedRealVolumesUnlisted() {
  std::lock_guard<std::mutex> lock(gFakeMutex);
  gRealUnlisted = fWasUnlisted;
  gRealKept.swap(fWasKept);
}

std::vector<int32> volume_devices() {
  std::vector<int32> devices;
  // Fetched before gFakeMutex is taken, so the mount cache's lock and this one are not held
  // together.
  const std::vector<MountEntry> real = real_volumes();
  std::lock_guard<std::mutex> lock(gFakeMutex);
  for (const MountEntry& entry : real)
    if (!gRealUnlisted ||
        std::find(gRealKept.begin(), gRealKept.end(), entry.device) != gRealKept.end())
      devices.push_back(entry.device);
  for (const Fake& fake : gFakes) devices.push_back(fake.device);
  return devices;
}

}  // namespace platform

int32 dev_for_path(const char* path) {
  if (path == nullptr) return B_BAD_VALUE;
  {
    // Without fake volumes the file system's own answer will do: no need
    // to resolve the path (a copy asks once per file).
    std::unique_lock<std::mutex> lock(platform::gFakeMutex);
    if (platform::gFakes.empty()) {
      // Released before the system calls, so a slow file system does not hold up other threads
      // that look for fake volumes.
      lock.unlock();
      std::string native = platform::map_path(path);
      struct stat st;
      // A mapped path that is not absolute falls through to BEntry below.
      if (!native.empty() && native[0] == '/')
        return stat(native.c_str(), &st) == 0 ? platform::kit_device(st.st_dev)
                                              : errno_to_status(errno);
    }
  }
  BEntry entry(path, true);
  if (entry.InitCheck() != B_OK) return entry.InitCheck();
  struct stat st;
  if (stat(entry._Path().c_str(), &st) != 0) return errno_to_status(errno);
  {
    // The deepest fake volume holding the path wins.
    std::lock_guard<std::mutex> lock(platform::gFakeMutex);
    const platform::Fake* best = nullptr;
    const std::string& native = entry._Path();
    for (const platform::Fake& fake : platform::gFakes) {
      const std::string& root = fake.folder;
      // The character after the prefix must be a slash: with root "/tmp/vol", "/tmp/vol/a" is
      // inside but "/tmp/vol2/a" is not. Root "/" is an exception, since its slash is already part
      // of the prefix.
      bool inside = native == root || (native.compare(0, root.size(), root) == 0 &&
                                       (root == "/" || native[root.size()] == '/'));
      // The longer root is the deeper one: for "/t/a/f" a volume at "/t/a" beats one at "/t".
      if (inside && (best == nullptr || root.size() > best->folder.size())) best = &fake;
    }
    if (best != nullptr) return best->device;
  }
  return platform::kit_device(st.st_dev);
}

status_t fs_stat_dev(int32 device, fs_info* info) {
  if (info == nullptr) return B_BAD_VALUE;
  // Fields that a branch below does not fill, such as a fake volume's node counts and device name,
  // stay zero.
  memset(info, 0, sizeof(*info));
  info->dev = device;
  platform::Fake fake;
  std::string root;
  if (platform::find_fake(device, &fake)) {
    root = fake.folder;
    // Keeps the divisions below from dividing by zero. With 4096-byte blocks, a capacity of
    // 1,000,000 becomes 244 blocks, and BVolume::Capacity then gives 999,424.
    off_t blockSize = fake.volume.blockSize > 0 ? fake.volume.blockSize : 1;
    info->flags = fake.volume.flags;
    info->block_size = blockSize;
    info->io_size = 65536;
    info->total_blocks = fake.volume.capacity / blockSize;
    info->free_blocks = fake.volume.freeBytes / blockSize;
    utf8_format(info->volume_name, sizeof(info->volume_name), "%s", fake.volume.name.c_str());
    utf8_format(info->fsh_name, sizeof(info->fsh_name), "%s", fake.volume.fileSystem.c_str());
  } else {
    platform::MountEntry entry;
    if (!platform::find_real(device, &entry)) return B_BAD_VALUE;
    root = entry.mountPoint;
    struct statvfs vfs;
    if (statvfs(root.c_str(), &vfs) != 0) return errno_to_status(errno);
    info->flags = B_FS_IS_PERSISTENT | B_FS_HAS_QUERY;
    if (platform::keeps_user_attributes(root)) info->flags |= B_FS_HAS_MIME | B_FS_HAS_ATTR;
    // The mount's own options and the flag from statvfs are both asked; either one makes the
    // volume read-only.
    if (entry.readOnly || (vfs.f_flag & ST_RDONLY)) info->flags |= B_FS_IS_READONLY;
    // Must follow the assignment of the flags above, which sets the persistent bit for every real
    // volume.
    if (entry.type == "tmpfs") info->flags &= ~(uint32)B_FS_IS_PERSISTENT;
    if (entry.type == "nfs" || entry.type == "nfs4" || entry.type == "cifs")
      info->flags |= B_FS_IS_SHARED;
    // statvfs counts f_blocks and f_bavail in units of f_frsize, not f_bsize, so this is the size
    // to multiply them by.
    info->block_size = (off_t)vfs.f_frsize;
    info->io_size = (off_t)vfs.f_bsize;
    info->total_blocks = (off_t)vfs.f_blocks;
    // The blocks open to unprivileged users; f_bfree would also count those reserved for root.
    info->free_blocks = (off_t)vfs.f_bavail;
    info->total_nodes = (off_t)vfs.f_files;
    info->free_nodes = (off_t)vfs.f_ffree;
    utf8_format(info->device_name, sizeof(info->device_name), "%s", entry.source.c_str());
    // "/media/usb" gives "usb". The root is kept whole, as nothing follows its slash.
    std::string name = root == "/" ? root : root.substr(root.rfind('/') + 1);
    utf8_format(info->volume_name, sizeof(info->volume_name), "%s", name.c_str());
    utf8_format(info->fsh_name, sizeof(info->fsh_name), "%s", entry.type.c_str());
  }
  struct stat st;
  // A failure here leaves the root inode 0 and the call still succeeds.
  if (stat(root.c_str(), &st) == 0) info->root = (int64)st.st_ino;
  return B_OK;
}

// BVolume

BVolume::BVolume() : fDevice(-1), fStatus(B_NO_INIT) {}

BVolume::BVolume(int32 device) : BVolume() { SetTo(device); }

status_t BVolume::SetTo(int32 device) {
  fs_info info;
  fStatus = fs_stat_dev(device, &info);
  // A failed volume has no device, so two volumes that failed with the same status compare equal.
  fDevice = fStatus == B_OK ? device : -1;
  return fStatus;
}

void BVolume::Unset() {
  fDevice = -1;
  fStatus = B_NO_INIT;
}

// Asks again on each call, so a remount as read-only shows at once. A volume that is unset or gone
// gives 0, which makes every query below answer false.
uint32 BVolume::_Flags() const {
  fs_info info;
  return fStatus == B_OK && fs_stat_dev(fDevice, &info) == B_OK ? info.flags : 0;
}

status_t BVolume::GetRootDirectory(BDirectory* directory) const {
  if (directory == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) return fStatus;
  platform::Fake fake;
  if (platform::find_fake(fDevice, &fake)) return directory->SetTo(fake.folder.c_str());
  platform::MountEntry entry;
  // The volume may have been unmounted since SetTo succeeded.
  if (!platform::find_real(fDevice, &entry)) return B_ENTRY_NOT_FOUND;
  return directory->SetTo(entry.mountPoint.c_str());
}

off_t BVolume::Capacity() const {
  fs_info info;
  // The error travels in the return value, so callers must check for it before using the result as
  // a size.
  if (fStatus != B_OK || fs_stat_dev(fDevice, &info) != B_OK) return B_NO_INIT;
  return info.total_blocks * info.block_size;
}

off_t BVolume::FreeBytes() const {
  fs_info info;
  if (fStatus != B_OK || fs_stat_dev(fDevice, &info) != B_OK) return B_NO_INIT;
  return info.free_blocks * info.block_size;
}

status_t BVolume::GetName(char* name) const {
  if (name == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) return fStatus;
  fs_info info;
  status_t status = fs_stat_dev(fDevice, &info);
  // Copies the full length whatever the name's size, so a smaller buffer would be overrun.
  if (status == B_OK) memcpy(name, info.volume_name, B_FILE_NAME_LENGTH);
  return status;
}

bool BVolume::IsReadOnly() const { return (_Flags() & B_FS_IS_READONLY) != 0; }
bool BVolume::IsRemovable() const { return (_Flags() & B_FS_IS_REMOVABLE) != 0; }
bool BVolume::IsPersistent() const { return (_Flags() & B_FS_IS_PERSISTENT) != 0; }
bool BVolume::KnowsAttr() const { return (_Flags() & B_FS_HAS_ATTR) != 0; }
bool BVolume::KnowsQuery() const { return (_Flags() & B_FS_HAS_QUERY) != 0; }

// BVolumeRoster

BVolumeRoster::BVolumeRoster() : fIndex(0), fRead(false), fTarget(nullptr) {}

BVolumeRoster::~BVolumeRoster() { StopWatching(); }

// Walks a list of devices taken at the first call. A volume unmounted since then fails in SetTo
// and is passed over. After the last one it keeps returning B_BAD_VALUE until Rewind.
status_t BVolumeRoster::GetNextVolume(BVolume* volume) {
  if (volume == nullptr) return B_BAD_VALUE;
  if (!fRead) {
    fDevices = platform::volume_devices();
    fIndex = 0;
    fRead = true;
  }
  while (fIndex < fDevices.size())
    if (volume->SetTo(fDevices[fIndex++]) == B_OK) return B_OK;
  return B_BAD_VALUE;
}

// The next GetNextVolume takes a new list, so volumes mounted in the meantime appear.
void BVolumeRoster::Rewind() { fRead = false; }

status_t BVolumeRoster::GetBootVolume(BVolume* volume) {
  if (volume == nullptr) return B_BAD_VALUE;
  int32 device = dev_for_path(platform::native_folders().home.c_str());
  // Negative values are error codes and are passed on.
  if (device < 0) return device;
  return volume->SetTo(device);
}

status_t BVolumeRoster::StartWatching(BMessenger target) {
  // One roster has at most one target; a second call replaces the first.
  StopWatching();
  status_t status = watch_node(nullptr, B_WATCH_MOUNT, target);
  // Owned by the roster and set only on success, so a non-null fTarget means there is a watch to
  // end.
  if (status == B_OK) fTarget = new BMessenger(target);
  return status;
}

void BVolumeRoster::StopWatching() {
  if (fTarget == nullptr) return;
  watch_node(nullptr, B_STOP_WATCHING, *fTarget);
  delete fTarget;
  fTarget = nullptr;
}

status_t fs_stat_index(int32 device, const char* name, index_info* info) {
  if (name == nullptr || info == nullptr) return B_BAD_VALUE;
  fs_info volume;
  status_t status = fs_stat_dev(device, &volume);
  // An unknown device is reported as such, ahead of the missing index.
  return status != B_OK ? status : B_ENTRY_NOT_FOUND;
}

status_t fs_create_index(int32 device, const char* name, uint32, uint32) {
  if (name == nullptr || name[0] == '\0') return B_BAD_VALUE;
  fs_info volume;
  return fs_stat_dev(device, &volume);
}
