// BNodeInfo types and update_mime_info over libmagic.
#include <Directory.h>
#include <FolderWalk.h>
#include <NodeInfo.h>
#include <StoragePrivate.h>

#include <errno.h>
#include <fcntl.h>
#include <magic.h>
#include <string.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

namespace {

const char kTypeAttr[] = "BEOS:TYPE";
const char kTypeKey[] = "user.BEOS:TYPE";

}  // namespace

BNodeInfo::BNodeInfo() : fNode(nullptr) {}

BNodeInfo::BNodeInfo(BNode* node) : fNode(nullptr) { SetTo(node); }

status_t BNodeInfo::SetTo(BNode* node) {
  fNode = nullptr;
  if (node == nullptr) return B_BAD_VALUE;
  if (node->InitCheck() != B_OK) return node->InitCheck();
  fNode = node;
  return B_OK;
}

status_t BNodeInfo::InitCheck() const {
  if (fNode == nullptr) return B_NO_INIT;
  return fNode->InitCheck();
}

namespace {

// The type text from the first `got` bytes of the stored value (its type
// code stripped), which may lack its NUL or be cut: up to the first NUL.
status_t type_from_value(const char* value, size_t got, char* type) {
  size_t length = strnlen(value, got);
  if (length == 0 || length >= B_MIME_TYPE_LENGTH) return B_BAD_TYPE;
  memcpy(type, value, length);
  type[length] = '\0';
  return B_OK;
}

}  // namespace

status_t BNodeInfo::GetType(char* type) const {
  status_t status = InitCheck();
  if (status != B_OK) return status;
  if (type == nullptr) return B_BAD_VALUE;
  char buffer[B_MIME_TYPE_LENGTH];
  ssize_t got = fNode->ReadAttr(kTypeAttr, B_MIME_STRING_TYPE, 0, buffer, sizeof(buffer));
  if (got < 0) return (status_t)got;
  return type_from_value(buffer, (size_t)got, type);
}

namespace platform {

status_t read_node_type(const std::string& path, char* type) {
  if (type == nullptr) return B_BAD_VALUE;
  // The stored value: the type's header, then the text.
  char value[sizeof kTypedAttrMark + 4 + B_MIME_TYPE_LENGTH];
  ssize_t got = lgetxattr(path.c_str(), kTypeKey, value, sizeof value);
  if (got < 0 && errno == ERANGE) {
    // A value longer than any type: judged whole, as a node does.
    BNode node(path.c_str());
    BNodeInfo info(&node);
    status_t status = info.InitCheck();
    return status == B_OK ? info.GetType(type) : status;
  }
  if (got < 0) return errno_to_status(errno);
  type_code stored;
  size_t at;
  decode_attr_value((const uint8*)value, (size_t)got, &stored, &at);
  return type_from_value(value + at, (size_t)got - at, type);
}

}  // namespace platform

status_t BNodeInfo::SetType(const char* type) {
  status_t status = InitCheck();
  if (status != B_OK) return status;
  if (type == nullptr) {
    status = fNode->RemoveAttr(kTypeAttr);
    return status == B_ENTRY_NOT_FOUND ? B_OK : status;
  }
  size_t length = strlen(type);
  if (length == 0 || length >= B_MIME_TYPE_LENGTH) return B_BAD_VALUE;
  ssize_t put = fNode->WriteAttr(kTypeAttr, B_MIME_STRING_TYPE, 0, type, length + 1);
  return put < 0 ? (status_t)put : B_OK;
}

namespace platform {

namespace {

// Asks libmagic through `ask` with the process's one cookie: loading the
// database is slow, and libmagic cookies are not thread-safe.
std::string sniff(const std::function<const char*(magic_t)>& ask) {
  static std::mutex mutex;
  static magic_t cookie = nullptr;
  static bool loaded = false;
  std::lock_guard<std::mutex> lock(mutex);
  if (!loaded) {
    loaded = true;
    cookie = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR | MAGIC_NO_CHECK_COMPRESS);
    if (cookie != nullptr && magic_load(cookie, nullptr) != 0) {
      magic_close(cookie);
      cookie = nullptr;
    }
  }
  if (cookie == nullptr) return std::string();
  const char* type = ask(cookie);
  return type != nullptr ? std::string(type) : std::string();
}

}  // namespace

std::string sniff_mime_type(const char* path) {
  return sniff([path](magic_t cookie) { return magic_file(cookie, path); });
}

std::string sniff_mime_type_of(int fd) {
  // An empty file is told by its size, as libmagic tells one named by path.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) return "inode/x-empty";
  return sniff([fd](magic_t cookie) { return magic_descriptor(cookie, fd); });
}

}  // namespace platform

namespace {

// A node the type update opened itself.
class OpenedNode : public BNode {
 public:
  OpenedNode(int fd, const std::string& path) { _Adopt(fd, path); }
};

// Opens the entry `name` of the open folder `parent` (or the path `name`
// with AT_FDCWD), a folder or a regular file as `st` says, never through a
// link and only while it is the node looked at; -1 otherwise (errno set).
int open_typed(int parent, const char* name, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return platform::open_same_folder(parent, name, st);
  int fd = openat(parent, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat opened;
  if (fd >= 0 &&
      (fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)) {
    close(fd);
    fd = -1;
    errno = ESTALE;
  }
  return fd;
}

// Types the open node `fd` (the caller's), a folder or a regular file
// known as `path`, where it has no type or `force` says so: `given`, or
// else the folder type or the sniffed one.
status_t type_node(int fd, const std::string& path, bool folder, bool force,
                   const char* given = nullptr) {
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return errno_to_status(errno);
  OpenedNode node(own, path);
  BNodeInfo info(&node);
  char current[B_MIME_TYPE_LENGTH];
  if (info.InitCheck() != B_OK || (!force && info.GetType(current) == B_OK)) return B_OK;
  std::string type = given != nullptr ? std::string(given)
                     : folder         ? std::string(B_DIRECTORY_MIME_TYPE)
                                      : platform::sniff_mime_type_of(fd);
  return type.empty() ? B_OK : info.SetType(type.c_str());
}

// Types everything below the open folder `top`, known as `path`, in the
// order of the names, through one descriptor chain (depth is no limit but
// the descriptors the process may hold: deeper than that, B_NO_MORE_FDS
// after the rest is typed). Each node is opened from its folder only while
// it is the one just looked at, never through a link, so a folder swapped
// for a link meanwhile never leads the update out of the tree. The first
// failure.
status_t type_below(int top, std::string path, bool force) {
  platform::FolderWalk walk(top, [](int, std::vector<platform::FolderItem>* items) {
    std::sort(items->begin(), items->end(),
              [](const platform::FolderItem& a, const platform::FolderItem& b) {
                return a.name < b.name;
              });
  });
  std::vector<size_t> above;  // the length of `path` above each folder entered
  status_t result = B_OK;
  auto keep = [&result](status_t status) {
    if (result == B_OK) result = status;
  };
  while (walk.Next()) {
    if (walk.Leaving()) {
      path.resize(above.back());
      above.pop_back();
      continue;
    }
    const std::string& name = walk.Item().name;
    struct stat st;
    if (fstatat(walk.Folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      keep(errno_to_status(errno));
      continue;
    }
    // Links carry no user attributes; other special files get no type.
    if (S_ISDIR(st.st_mode)) {
      if (!walk.Enter(st)) continue;
      above.push_back(path.size());
      path = platform::join_path(path, name);
      keep(type_node(walk.Folder(), path, true, force));
    } else if (S_ISREG(st.st_mode)) {
      const int fd = open_typed(walk.Folder(), name.c_str(), st);
      if (fd < 0) continue;
      keep(type_node(fd, platform::join_path(path, name), false, force));
      close(fd);
    }
  }
  if (walk.TooDeep()) keep(B_NO_MORE_FDS);
  return result;
}

}  // namespace

status_t platform::update_mime_info_at(int folder, const char* name, const char* type, bool force) {
  if (name == nullptr) return B_BAD_VALUE;
  struct stat st;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno_to_status(errno);
  // Links carry no user attributes; other special files get no type.
  const bool isFolder = S_ISDIR(st.st_mode);
  if (!isFolder && !S_ISREG(st.st_mode)) return B_OK;
  const int fd = open_typed(folder, name, st);
  if (fd < 0) return B_OK;
  const status_t result = type_node(fd, name, isFolder, force, type);
  close(fd);
  return result;
}

status_t update_mime_info(const char* path, int recursive, int, int force) {
  if (path == nullptr) return B_BAD_VALUE;
  BEntry entry(path);
  if (entry.InitCheck() != B_OK) return entry.InitCheck();
  if (!entry.Exists()) return B_ENTRY_NOT_FOUND;
  const std::string& own = entry._Path();
  struct stat st;
  if (fstatat(AT_FDCWD, own.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno_to_status(errno);
  // Links carry no user attributes; other special files get no type.
  const bool folder = S_ISDIR(st.st_mode);
  if (!folder && !S_ISREG(st.st_mode)) return B_OK;
  const int fd = open_typed(AT_FDCWD, own.c_str(), st);
  if (fd < 0) return platform::out_of_descriptors(errno) ? (status_t)B_NO_MORE_FDS : (status_t)B_OK;
  status_t result = type_node(fd, own, folder, force != 0);
  if (folder && recursive != 0) {
    const status_t below = type_below(fd, own, force != 0);
    if (result == B_OK) result = below;
  }
  close(fd);
  return result;
}
