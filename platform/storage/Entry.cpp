// Refs, the folder registry, path resolution, BStatable and BEntry.
#include <AppHooks.h>
#include <Directory.h>
#include <Entry.h>
#include <Node.h>
#include <Path.h>
#include <PathMap.h>
#include <StoragePrivate.h>
#include <Trash.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// A folder known by its node: its path, how many open kit objects hold it,
// and whether a ref, a watch or a query hit made it known (kept then for
// the life of the process, as refs hold no count of their own).
struct KnownFolder {
  std::string path;
  uint32 opens = 0;
  bool pinned = false;
};

// Both maps change together under the one mutex. The opens count of a folder matches the number of
// descriptors in openedBy that name its key, so a descriptor must be entered and dropped through
// hold_folder and release_held.
struct Registry {
  std::mutex mutex;
  std::unordered_map<NodeKey, KnownFolder, NodeKeyHash> paths;
  std::unordered_map<int, NodeKey> openedBy;  // the descriptor of each open holder
};

// Drops the hold of the descriptor `fd`, and the folder with its last
// hold unless pinned; under the registry's lock.
void release_held(Registry& reg, int fd) {
  // A descriptor with no hold is ignored, so a release can be repeated. With two holders opens
  // goes 2, 1, 0, and only the step to 0 erases the folder, and then only if it is not pinned.
  auto held = reg.openedBy.find(fd);
  if (held == reg.openedBy.end()) return;
  // Looked up before the erase below, which destroys the key that held->second refers to.
  auto known = reg.paths.find(held->second);
  reg.openedBy.erase(held);
  if (known != reg.paths.end() && known->second.opens > 0 && --known->second.opens == 0 &&
      !known->second.pinned)
    reg.paths.erase(known);
}

// Built on first use, so code that runs during static initialisation already finds a working
// registry.
Registry& registry() {
  static Registry* instance = new Registry;  // outlives every static user
  return *instance;
}

}  // namespace

// Masks 11 bits of major and 20 of minor, 31 in all, so the result is never negative and cannot
// equal the -1 of an unset ref. Major 8, minor 1 gives (8 << 20) | 1 = 8388609.
int32 kit_device(dev_t device) {
  return (int32)(((major(device) & 0x7ff) << 20) | (minor(device) & 0xfffff));
}

void register_folder(int32 device, int64 node, const std::string& path) {
  Registry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  // Creates the record if the node is new, else refreshes its path. A count of open holders
  // already there is left alone, so pinning and holding can happen in either order.
  KnownFolder& known = reg.paths[NodeKey{device, node}];
  known.path = path;
  known.pinned = true;
}

void hold_folder(int fd, int32 device, int64 node, const std::string& path) {
  Registry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  release_held(reg, fd);  // a number closed without a word and reused
  KnownFolder& known = reg.paths[NodeKey{device, node}];
  known.path = path;
  known.opens++;
  reg.openedBy[fd] = NodeKey{device, node};
}

void release_folder(int fd) {
  Registry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  release_held(reg, fd);
}

// Counts held and pinned folders alike, including those whose path has gone stale, since
// folder_path does not erase them.
size_t known_folders() {
  Registry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  return reg.paths.size();
}

bool folder_path(int32 device, int64 node, std::string* path) {
  Registry& reg = registry();
  // The path is copied out under the lock and checked after it is released, so a slow file system
  // does not stall other threads that use the registry.
  std::string candidate;
  {
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto found = reg.paths.find(NodeKey{device, node});
    if (found == reg.paths.end()) return false;
    candidate = found->second.path;
  }
  // The folder may have moved or gone since: check it is still there.
  struct stat st;
  // The device and inode must match too: another folder may now stand at the remembered path. On a
  // mismatch the caller's string stays untouched.
  if (stat(candidate.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      kit_device(st.st_dev) != device || (int64)st.st_ino != node)
    return false;
  *path = candidate;
  return true;
}

// Adds a slash only where one is needed: "/" and "a" give "/a", "/x" and "a" give "/x/a". An empty
// folder returns the name as it is.
std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Expects an absolute path without a trailing slash: "/a/b" gives "/a", "/a" gives "/", and "/"
// gives itself. A trailing slash would only be cut off ("/a/" gives "/a"), which is why
// resolve_entry strips them first.
std::string parent_path(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Maps first, then puts the working directory in front of a result that is still relative. It does
// not tidy "." or "..", which is left to resolve_entry. If getcwd fails, the path is taken from
// "/".
std::string absolute_path(const char* path) {
  std::string mapped = map_path(path);
  if (!mapped.empty() && mapped[0] == '/') return mapped;
  std::string cwd;
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof(buffer)) != nullptr) cwd = buffer;
  return join_path(cwd.empty() ? std::string("/") : cwd, mapped);
}

namespace {

status_t real_folder(const std::string& path, std::string* resolved) {
  // The kernel's own name for an open folder costs two calls where
  // realpath looks at every component. realpath stays for every other
  // case: its errors, a "." that it takes without searching the folder,
  // systems without /proc.
  int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  char name[PATH_MAX];
  // Stays -1 when the open fails, which sends the code below to realpath.
  ssize_t length = -1;
  if (fd >= 0) {
    char link[32];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    // readlink adds no terminator, so the name is taken by its length below.
    length = readlink(link, name, sizeof(name));
    close(fd);
  }
  // A length equal to the buffer may mean a cut name, and a name that does not start with a slash
  // is no usable path; both go on to realpath.
  if (length > 0 && (size_t)length < sizeof(name) && name[0] == '/') {
    resolved->assign(name, (size_t)length);
    // A folder removed meanwhile is named "... (deleted)": let realpath say.
    static const char kDeleted[] = " (deleted)";
    // Leaves out the terminator: the suffix is 10 characters. A live folder whose name really ends
    // this way also fails the test and gets the right answer from realpath, only more slowly.
    const size_t tail = sizeof(kDeleted) - 1;
    if (resolved->size() < tail || resolved->compare(resolved->size() - tail, tail, kDeleted) != 0)
      return B_OK;
  }
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return errno_to_status(errno);
  *resolved = real;
  free(real);
  struct stat st;
  // realpath accepts plain files as well. A path to a file fails the O_DIRECTORY open above,
  // resolves here, and is then turned down as B_NOT_A_DIRECTORY.
  if (stat(resolved->c_str(), &st) != 0) return errno_to_status(errno);
  if (!S_ISDIR(st.st_mode)) return B_NOT_A_DIRECTORY;
  return B_OK;
}

}  // namespace

// Splits an absolute path into a resolved folder, which must exist, and a leaf, which need not. If
// "/a" links to "/r", then "/a/x" gives "/r" and "x". With traverse, each pass follows one link at
// the leaf and starts again on its target. The outputs are set only on success.
status_t resolve_entry(const std::string& path, bool traverse, std::string* parent,
                       std::string* leaf) {
  if (path.empty() || path[0] != '/') return B_BAD_VALUE;
  std::string current = path;
  for (int hops = 0;; hops++) {
    // Drop trailing slashes ("/a/b/" names "b").
    while (current.size() > 1 && current.back() == '/') current.pop_back();
    std::string folder = parent_path(current);
    std::string name = current.substr(current.rfind('/') + 1);
    // These names cannot serve as a leaf: "/a/b/.." must become the entry of "/a" in "/", not a
    // name ".." in "/a/b". The name is empty only for "/" itself.
    if (name.empty() || name == "." || name == "..") {
      // The path names a folder itself: resolve it whole.
      std::string real;
      status_t status = real_folder(current, &real);
      if (status != B_OK) return status;
      // The root has no parent to be named in, so it is given as "." in "/". BEntry::SetTo turns
      // that pair back into "/".
      if (real == "/") {
        *parent = "/";
        *leaf = ".";
        return B_OK;
      }
      *parent = parent_path(real);
      *leaf = real.substr(real.rfind('/') + 1);
      return B_OK;
    }
    // One byte of B_FILE_NAME_LENGTH is kept for the terminator, so an accepted leaf fits the
    // buffer that BEntry::GetName fills.
    if (name.size() >= B_FILE_NAME_LENGTH) return B_NAME_TOO_LONG;
    std::string realFolder;
    status_t status = real_folder(folder, &realFolder);
    if (status != B_OK) return status;
    if (!traverse) {
      *parent = realFolder;
      *leaf = name;
      return B_OK;
    }
    std::string full = join_path(realFolder, name);
    struct stat st;
    // A failed lstat also ends the walk with success: that is how a missing name, or the missing
    // target of a dangling link, becomes a usable entry.
    if (lstat(full.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *parent = realFolder;
      *leaf = name;
      return B_OK;
    }
    // Checked only when there is one more link to follow, so exactly B_MAX_SYMLINKS links may be
    // followed before a chain or loop fails.
    if (hops >= B_MAX_SYMLINKS) return B_LINK_LIMIT;
    std::vector<char> text((size_t)st.st_size + 2);
    ssize_t length = readlink(full.c_str(), text.data(), text.size() - 1);
    if (length < 0) return errno_to_status(errno);
    std::string target(text.data(), (size_t)length);
    if (target.empty()) return B_ENTRY_NOT_FOUND;
    // A relative target counts from the real folder of the link, not from the path it was reached
    // by. A link "/a/l" to "../b" gives "/a/../b", and the next pass resolves it to "b" in "/".
    current = target[0] == '/' ? target : join_path(realFolder, target);
  }
}

}  // namespace platform

using platform::join_path;
using platform::parent_path;

// entry_ref

entry_ref::entry_ref() : device(-1), directory(-1), name(nullptr) {}

entry_ref::entry_ref(int32 device, int64 directory, const char* name)
    : device(device), directory(directory), name(nullptr) {
  // A constructor cannot report a failed copy; the name is then null, as in an unset ref. The null
  // set above matters because set_name frees the old name first.
  set_name(name);
}

entry_ref::entry_ref(const entry_ref& other)
    : device(other.device), directory(other.directory), name(nullptr) {
  set_name(other.name);
}

entry_ref& entry_ref::operator=(const entry_ref& other) {
  if (this != &other) {
    device = other.device;
    directory = other.directory;
    set_name(other.name);
  }
  return *this;
}

entry_ref::~entry_ref() { free(name); }

status_t entry_ref::set_name(const char* newName) {
  free(name);
  // Cleared at once so that a null argument or a failed strdup leaves an unset name and not a
  // pointer to freed memory for the destructor.
  name = nullptr;
  if (newName == nullptr) return B_OK;
  name = strdup(newName);
  return name != nullptr ? B_OK : B_NO_MEMORY;
}

bool entry_ref::operator==(const entry_ref& other) const {
  if (device != other.device || directory != other.directory) return false;
  // A null name equals only another null name; this also keeps null away from strcmp.
  if (name == nullptr || other.name == nullptr) return name == other.name;
  return strcmp(name, other.name) == 0;
}

// Turns a ref into a path through folder_path, so it fails with B_ENTRY_NOT_FOUND when the folder
// is unknown or no longer at its path. The entry itself is not looked up and may be missing.
status_t ref_to_path(const entry_ref* ref, std::string* path) {
  if (ref == nullptr || ref->name == nullptr) return B_BAD_VALUE;
  // The name must be a single component; with a slash it would name something outside the ref's
  // own folder level.
  if (ref->name[0] == '\0' || strchr(ref->name, '/') != nullptr) return B_BAD_VALUE;
  std::string folder;
  if (!platform::folder_path(ref->device, ref->directory, &folder)) return B_ENTRY_NOT_FOUND;
  *path = strcmp(ref->name, ".") == 0 ? folder : join_path(folder, ref->name);
  return B_OK;
}

namespace {

// BRoster::Launch resolves refs through this hook: the app kit sits below
// the storage kit and cannot read a ref itself. Registered where refs are
// made, so every program that has one can launch it.
const bool kResolverRegistered = (platform::set_ref_path_resolver(ref_to_path), true);

}  // namespace

namespace platform {

namespace {

// Writes the low byte first: 0x0102 in 4 bytes becomes 02 01 00 00. Higher bytes of the value that
// do not fit are dropped.
void put_le(std::string* out, uint64 value, int bytes) {
  for (int i = 0; i < bytes; i++) out->push_back((char)(value >> (8 * i)));
}

// Moves `at` forward only on success, so the reads in unflatten_ref can be chained and stop at the
// first short field.
bool get_le(const uint8*& at, const uint8* end, int bytes, uint64* value) {
  if (end - at < bytes) return false;
  *value = 0;
  for (int i = 0; i < bytes; i++) *value |= (uint64)at[i] << (8 * i);
  at += bytes;
  return true;
}

}  // namespace

std::string flatten_ref(const entry_ref& ref) {
  std::string out;
  std::string name = ref.name != nullptr ? ref.name : "";
  std::string folder;
  // A folder that no longer resolves is written as an empty path. The ref can still be read back,
  // but a process that does not know the folder cannot resolve it.
  if (!folder_path(ref.device, ref.directory, &folder)) folder.clear();
  put_le(&out, (uint32)ref.device, 4);
  put_le(&out, (uint64)ref.directory, 8);
  // The fixed fields take 4 + 8 + 4 + 4 = 20 bytes; with the name "a" and the folder "/x" the
  // result is 23 bytes long.
  put_le(&out, name.size(), 4);
  out += name;
  put_le(&out, folder.size(), 4);
  out += folder;
  return out;
}

status_t unflatten_ref(const void* data, size_t size, entry_ref* ref) {
  if (data == nullptr || ref == nullptr) return B_BAD_VALUE;
  const uint8* at = static_cast<const uint8*>(data);
  const uint8* end = at + size;
  uint64 device, directory, nameLength, pathLength;
  // The name length is compared with the bytes left, not added to the pointer, so a huge length
  // cannot wrap past the end.
  if (!get_le(at, end, 4, &device) || !get_le(at, end, 8, &directory) ||
      !get_le(at, end, 4, &nameLength) || (uint64)(end - at) < nameLength)
    return B_BAD_VALUE;
  std::string name(reinterpret_cast<const char*>(at), (size_t)nameLength);
  at += nameLength;
  // The path must end exactly at the end of the data; extra bytes are refused as well as missing
  // ones.
  if (!get_le(at, end, 4, &pathLength) || (uint64)(end - at) != pathLength) return B_BAD_VALUE;
  std::string folder(reinterpret_cast<const char*>(at), (size_t)pathLength);
  // The strings are used through c_str below, which would silently cut them at an embedded null.
  if (name.find('\0') != std::string::npos || folder.find('\0') != std::string::npos)
    return B_BAD_VALUE;
  if (!folder.empty() && folder[0] == '/') {
    struct stat st;
    // The path comes from the data, so it is registered only if the disk confirms it. A path that
    // fails the test is dropped and the ref is still returned; it resolves only if this process
    // knows the folder by other means.
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        kit_device(st.st_dev) == (int32)(uint32)device && (int64)st.st_ino == (int64)directory)
      register_folder((int32)(uint32)device, (int64)directory, folder);
  }
  // Through uint32 first, so that the four bytes FF FF FF FF come back as -1, the device of an
  // unset ref.
  ref->device = (int32)(uint32)device;
  ref->directory = (int64)directory;
  // An empty name stands for null, which flatten_ref wrote as length 0, so an unset ref survives
  // the round trip.
  return ref->set_name(name.empty() ? nullptr : name.c_str());
}

}  // namespace platform

status_t get_ref_for_path(const char* path, entry_ref* ref) {
  if (path == nullptr || ref == nullptr) return B_BAD_VALUE;
  BEntry entry(path);
  status_t status = entry.InitCheck();
  if (status != B_OK) return status;
  return entry.GetRef(ref);
}

// BStatable

bool BStatable::IsFile() const {
  // The three type tests answer false when GetStat fails, so false does not prove that the node
  // exists. For an entry GetStat does not follow links: a link to a folder is a symbolic link
  // here, not a directory.
  struct stat st;
  return GetStat(&st) == B_OK && S_ISREG(st.st_mode);
}

bool BStatable::IsDirectory() const {
  struct stat st;
  return GetStat(&st) == B_OK && S_ISDIR(st.st_mode);
}

bool BStatable::IsSymLink() const {
  struct stat st;
  return GetStat(&st) == B_OK && S_ISLNK(st.st_mode);
}

#define STATABLE_GETTER(Method, Type, expression) \
  status_t BStatable::Method(Type* out) const {   \
    if (out == nullptr) return B_BAD_VALUE;       \
    struct stat st;                               \
    status_t status = GetStat(&st);               \
    if (status == B_OK) *out = (expression);      \
    return status;                                \
  }

// Drops the file type bits but keeps setuid, setgid and sticky: a mode of 0100644 is given as
// 0644.
STATABLE_GETTER(GetPermissions, mode_t, st.st_mode & 07777)
STATABLE_GETTER(GetSize, off_t, st.st_size)
STATABLE_GETTER(GetModificationTime, time_t, st.st_mtime)

#undef STATABLE_GETTER

status_t BStatable::GetNodeRef(node_ref* ref) const {
  if (ref == nullptr) return B_BAD_VALUE;
  struct stat st;
  status_t status = GetStat(&st);
  if (status != B_OK) return status;
  *ref = node_ref(platform::kit_device(st.st_dev), (int64)st.st_ino);
  // A folder's node ref is handed out to be watched or resolved later,
  // when its folder object may have gone: it stays known, as a ref's does.
  if (S_ISDIR(st.st_mode)) platform::register_folder(ref->device, ref->node, _Path());
  return B_OK;
}

status_t BStatable::GetCreationTime(time_t* ctime) const {
  if (ctime == nullptr) return B_BAD_VALUE;
  struct stat st;
  status_t status = GetStat(&st);
  if (status != B_OK) return status;
  struct statx birth;
  // statx can succeed without having a birth time, so the returned mask must be checked before
  // stx_btime is read.
  if (statx(AT_FDCWD, _Path().c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &birth) == 0 &&
      (birth.stx_mask & STATX_BTIME))
    *ctime = (time_t)birth.stx_btime.tv_sec;
  else
    *ctime = st.st_mtime;  // file systems that keep no birth time
  return B_OK;
}

status_t BStatable::SetPermissions(mode_t permissions) {
  struct stat st;
  status_t status = GetStat(&st);
  if (status != B_OK) return status;
  // chmod follows a symbolic link and would change the target instead of the link.
  if (S_ISLNK(st.st_mode)) return B_UNSUPPORTED;
  return chmod(_Path().c_str(), permissions & 07777) == 0 ? B_OK : errno_to_status(errno);
}

namespace {

// Sets one of the two times, leaving the other.
status_t set_time(const BStatable& node, time_t when, bool modification) {
  struct stat st;
  status_t status = node.GetStat(&st);
  if (status != B_OK) return status;
  struct timespec times[2];
  // UTIME_OMIT tells utimensat to leave a time alone. Both start that way, and the chosen one (0
  // is access, 1 modification) gets tv_nsec 0 below, without which it would be skipped too.
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  times[modification ? 1 : 0].tv_sec = when;
  times[modification ? 1 : 0].tv_nsec = 0;
  return utimensat(AT_FDCWD, node._Path().c_str(), times, AT_SYMLINK_NOFOLLOW) == 0
             ? (status_t)B_OK
             : errno_to_status(errno);
}

}  // namespace

status_t BStatable::SetModificationTime(time_t mtime) { return set_time(*this, mtime, true); }

status_t BStatable::SetAccessTime(time_t atime) { return set_time(*this, atime, false); }

// BEntry

BEntry::BEntry() : fStatus(B_NO_INIT) {}

BEntry::BEntry(const char* path, bool traverse) : fStatus(B_NO_INIT) { SetTo(path, traverse); }

BEntry::BEntry(const entry_ref* ref, bool traverse) : fStatus(B_NO_INIT) { SetTo(ref, traverse); }

BEntry::BEntry(const BDirectory* dir, const char* path, bool traverse) : fStatus(B_NO_INIT) {
  SetTo(dir, path, traverse);
}

BEntry::BEntry(const BEntry& other) : BStatable(), fPath(other.fPath), fStatus(other.fStatus) {}

BEntry& BEntry::operator=(const BEntry& other) {
  fPath = other.fPath;
  fStatus = other.fStatus;
  return *this;
}

BEntry::~BEntry() = default;

// The other SetTo forms end up here. The path is made absolute, then split and resolved, and fPath
// keeps the two parts joined again. On failure fPath stays empty and fStatus holds the reason.
status_t BEntry::SetTo(const char* path, bool traverse) {
  Unset();
  if (path == nullptr || path[0] == '\0') return fStatus = B_BAD_VALUE;
  std::string parent, leaf;
  fStatus = platform::resolve_entry(platform::absolute_path(path), traverse, &parent, &leaf);
  if (fStatus == B_OK) fPath = leaf == "." ? parent : join_path(parent, leaf);
  return fStatus;
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse) {
  Unset();
  std::string path;
  fStatus = ref_to_path(ref, &path);
  if (fStatus != B_OK) return fStatus;
  return SetTo(path.c_str(), traverse);
}

status_t BEntry::SetTo(const BDirectory* dir, const char* path, bool traverse) {
  Unset();
  if (dir == nullptr || dir->InitCheck() != B_OK || path == nullptr) return fStatus = B_BAD_VALUE;
  return SetTo(dir->_Resolve(path).c_str(), traverse);
}

// Nothing is checked: a path with a link or ".." in its folder part would break the comparison in
// operator== and the splitting at the last slash done elsewhere.
void BEntry::_SetResolved(const std::string& path) {
  fPath = path;
  fStatus = B_OK;
}

void BEntry::Unset() {
  fPath.clear();
  fStatus = B_NO_INIT;
}

status_t BEntry::InitCheck() const { return fStatus; }

bool BEntry::Exists() const {
  // lstat, so a dangling link exists; an entry set on a missing name does not.
  struct stat st;
  return fStatus == B_OK && lstat(fPath.c_str(), &st) == 0;
}

status_t BEntry::GetStat(struct stat* st) const {
  if (fStatus != B_OK) return fStatus;
  if (st == nullptr) return B_BAD_VALUE;
  return lstat(fPath.c_str(), st) == 0 ? B_OK : errno_to_status(errno);
}

status_t BEntry::GetRef(entry_ref* ref) const {
  if (fStatus != B_OK) return fStatus;
  if (ref == nullptr) return B_BAD_VALUE;
  std::string folder, name;
  // The root becomes the name "." in "/", which ref_to_path turns back into the folder alone.
  if (fPath == "/") {
    folder = "/";
    name = ".";
  } else {
    folder = parent_path(fPath);
    name = fPath.substr(fPath.rfind('/') + 1);
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return errno_to_status(errno);
  int32 device = platform::kit_device(st.st_dev);
  // Registered before the ref is filled in, as a ref holds only the folder's numbers and could not
  // be resolved without the remembered path.
  platform::register_folder(device, (int64)st.st_ino, folder);
  ref->device = device;
  ref->directory = (int64)st.st_ino;
  return ref->set_name(name.c_str());
}

status_t BEntry::GetPath(BPath* path) const {
  if (path == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) {
    // Cleared so that the caller does not go on with a path left from an earlier use.
    path->Unset();
    return fStatus;
  }
  return path->SetTo(fPath.c_str());
}

status_t BEntry::GetName(char* buffer) const {
  if (fStatus != B_OK) return fStatus;
  if (buffer == nullptr) return B_BAD_VALUE;
  std::string name = fPath == "/" ? std::string("/") : fPath.substr(fPath.rfind('/') + 1);
  // Linux names are at most 255 bytes, so a name always fits.
  snprintf(buffer, B_FILE_NAME_LENGTH, "%s", name.c_str());
  return B_OK;
}

status_t BEntry::GetParent(BEntry* parent) const {
  if (parent == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) return fStatus;
  if (fPath == "/") {
    parent->Unset();
    return B_ENTRY_NOT_FOUND;
  }
  // The parent's path is a separate string before SetTo clears anything, so an entry may be passed
  // to its own GetParent to climb one level.
  return parent->SetTo(parent_path(fPath).c_str());
}

status_t BEntry::GetParent(BDirectory* parent) const {
  if (parent == nullptr) return B_BAD_VALUE;
  BEntry entry;
  status_t status = GetParent(&entry);
  if (status != B_OK) return status;
  return parent->SetTo(&entry);
}

// Does the work of Rename and MoveTo: first the move on disk, then the Trash record, then fPath.
// `target` must be an absolute native path.
status_t BEntry::_MoveTo(const std::string& target, bool clobber) {
  // The Trash's records follow its entries in and out.
  bool fromTrash = platform::is_trashed_path(fPath);
  bool toTrash = platform::is_trashed_path(target);
  if (clobber) {
    if (rename(fPath.c_str(), target.c_str()) != 0) return errno_to_status(errno);
  } else if (renameat2(AT_FDCWD, fPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    // Other errors, such as a taken name, are final. These two may only mean that the flag or the
    // call is not supported, so the slower ways below are tried.
    if (errno != EINVAL && errno != ENOSYS) return errno_to_status(errno);
    // File systems without the flag: a hard link fails on a taken name;
    // folders cannot be linked, so they are checked first.
    struct stat st;
    if (lstat(fPath.c_str(), &st) != 0) return errno_to_status(errno);
    if (S_ISDIR(st.st_mode)) {
      if (lstat(target.c_str(), &st) == 0) return B_FILE_EXISTS;
      if (rename(fPath.c_str(), target.c_str()) != 0) return errno_to_status(errno);
    } else {
      // link makes the new name only if it is free, and the old name goes afterwards. If the old
      // name cannot be removed, the new one is taken away again so that the entry does not stay
      // under both.
      if (link(fPath.c_str(), target.c_str()) != 0) return errno_to_status(errno);
      if (unlink(fPath.c_str()) != 0) {
        status_t status = errno_to_status(errno);
        unlink(target.c_str());
        return status;
      }
    }
  }
  // Records are keyed by leaf name, so both names are taken while fPath is still the old path.
  std::string oldName = fPath.substr(fPath.rfind('/') + 1);
  std::string newName = target.substr(target.rfind('/') + 1);
  if (toTrash && !fromTrash) {
    // Without its record the entry could not be restored: undo the move.
    status_t status = platform::write_trash_info(newName, fPath);
    if (status != B_OK) {
      rename(target.c_str(), fPath.c_str());
      return status;
    }
  } else if (fromTrash && !toTrash) {
    platform::remove_trash_info(oldName);
  } else if (fromTrash && toTrash && oldName != newName) {
    platform::rename_trash_info(oldName, newName);
  }
  // Resolved anew because the target's folder part may contain links or "..". If that fails, the
  // move still counts as done and fPath keeps the old path.
  BEntry moved(target.c_str());
  if (moved.InitCheck() == B_OK) fPath = moved.fPath;
  return B_OK;
}

status_t BEntry::Rename(const char* path, bool clobber) {
  if (fStatus != B_OK) return fStatus;
  if (path == nullptr || path[0] == '\0') return B_BAD_VALUE;
  if (fPath == "/") return B_NOT_ALLOWED;
  std::string target = platform::map_path(path);
  // A relative name counts from the entry's own folder, not the working directory: "/a/b" renamed
  // to "c" aims at "/a/c".
  if (target[0] != '/') target = join_path(fPath.substr(0, fPath.rfind('/') + 1), target);
  return _MoveTo(target, clobber);
}

status_t BEntry::MoveTo(BDirectory* dir, const char* path, bool clobber) {
  if (fStatus != B_OK) return fStatus;
  if (dir == nullptr || dir->InitCheck() != B_OK) return B_BAD_VALUE;
  // Copied into a string of its own, since a null path means keeping the current leaf name.
  std::string name = path != nullptr ? std::string(path) : fPath.substr(fPath.rfind('/') + 1);
  if (name.empty()) return B_BAD_VALUE;
  return _MoveTo(dir->_Resolve(name.c_str()), clobber);
}

status_t BEntry::Remove() {
  if (fStatus != B_OK) return fStatus;
  struct stat st;
  if (lstat(fPath.c_str(), &st) != 0) return errno_to_status(errno);
  bool trashed = platform::is_trashed_path(fPath);
  // The type comes from lstat, so a link to a folder is unlinked and the folder stays. rmdir takes
  // only an empty folder.
  int result = S_ISDIR(st.st_mode) ? rmdir(fPath.c_str()) : unlink(fPath.c_str());
  if (result != 0) return errno_to_status(errno);
  // Only after the removal succeeded; an entry that is still in the Trash needs its record to be
  // restored.
  if (trashed) platform::remove_trash_info(fPath.substr(fPath.rfind('/') + 1));
  return B_OK;
}

bool BEntry::operator==(const BEntry& other) const {
  // Two entries that are not set up are equal when their status is the same. Otherwise resolved
  // paths are compared, not nodes, so two hard links to one file differ.
  if (fStatus != B_OK || other.fStatus != B_OK) return fStatus == other.fStatus;
  return fPath == other.fPath;
}
