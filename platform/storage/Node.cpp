// BNode: an open node and its attributes as "user." extended attributes.
#include <Node.h>
#include <StoragePrivate.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

namespace {

const char kUserPrefix[] = "user.";
const size_t kTypeBytes = 4;

std::string attr_key(const char* name) { return std::string(kUserPrefix) + name; }

void put_type(uint8* out, type_code type) {
  out[0] = (uint8)(type >> 24);
  out[1] = (uint8)(type >> 16);
  out[2] = (uint8)(type >> 8);
  out[3] = (uint8)type;
}

type_code get_type(const uint8* in) {
  return ((type_code)in[0] << 24) | ((type_code)in[1] << 16) | ((type_code)in[2] << 8) | in[3];
}

bool valid_attr_name(const char* name) {
  return name != nullptr && name[0] != '\0' && strlen(name) < B_ATTR_NAME_LENGTH;
}

// How the attribute calls reach a node's descriptor.
enum class AttrAccess {
  kDescriptor,  // an ordinary open: the f*xattr calls
  kOpenedNode,  // opened for stat only (O_PATH), which no f*xattr call takes:
                // through /proc/self/fd, which names exactly the node opened,
                // never what its path names now; the node is no link, so
                // nothing past it is followed
  kLink,        // a link itself (O_PATH | O_NOFOLLOW): it holds no user
                // attributes, and no call may reach the node it names
};

AttrAccess attr_access(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || !(flags & O_PATH)) return AttrAccess::kDescriptor;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) return AttrAccess::kLink;
  return AttrAccess::kOpenedNode;
}

std::string opened_node_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A descriptor that changes the attributes of `fd`'s node (reached as
// `access` says), which *close tells to close when it is not `fd` itself;
// -1 with errno set. A node opened for stat only takes no f*xattr call: a
// regular file is opened again for writing as the very node opened (no
// name that anything could have changed is looked up), which writing a
// user attribute needs leave to do anyway; other nodes so opened take no
// attribute writes.
int attr_writer(int fd, AttrAccess access, bool* close) {
  *close = false;
  if (access == AttrAccess::kDescriptor) return fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    errno = EACCES;
    return -1;
  }
  const int writer =
      open(opened_node_path(fd).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  *close = writer >= 0;
  return writer;
}

}  // namespace

BNode::BNode() : fStatus(B_NO_INIT), fFd(-1), fAttrIndex(0), fAttrsRead(false) {}

BNode::BNode(const char* path) : BNode() { SetTo(path); }

BNode::BNode(const entry_ref* ref) : BNode() { SetTo(ref); }

BNode::BNode(const BEntry* entry) : BNode() { SetTo(entry); }

BNode::~BNode() {
  if (fFd >= 0) close(fFd);
}

status_t BNode::_Open(const std::string& path, int flags, mode_t mode) {
  int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  // A node that may not be read can still be looked at (stat, and
  // attributes through the node opened); a folder that may not be read
  // cannot be listed, so it fails.
  if (fd < 0 && errno == EACCES && flags == O_RDONLY) fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return fStatus = errno_to_status(errno);
  if (!(flags & O_NONBLOCK)) {
    int current = fcntl(fd, F_GETFL);
    if (current >= 0) fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
  }
  _Adopt(fd, path);
  return fStatus;
}

void BNode::_Adopt(int fd, const std::string& path) {
  fFd = fd;
  fPath = path;
  fStatus = B_OK;
  // Every folder the kit opens is remembered, so refs into it resolve.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    platform::register_folder(platform::kit_device(st.st_dev), (int64)st.st_ino, path);
}

status_t BNode::SetTo(const char* path) {
  Unset();
  BEntry entry(path, true);
  return SetTo(&entry);
}

status_t BNode::SetTo(const entry_ref* ref) {
  Unset();
  BEntry entry(ref, true);
  return SetTo(&entry);
}

status_t BNode::SetTo(const BEntry* entry) {
  Unset();
  if (entry == nullptr) return fStatus = B_BAD_VALUE;
  if (entry->InitCheck() != B_OK) return fStatus = entry->InitCheck();
  // Most entries are no links and open where they are (a listing opens one
  // per row); a link fails to open so and is resolved to what it leads to.
  if (_Open(entry->_Path(), O_RDONLY | O_NOFOLLOW) == B_OK) return fStatus;
  BEntry target(entry->_Path().c_str(), true);
  if (target.InitCheck() != B_OK) return fStatus = target.InitCheck();
  return _Open(target._Path(), O_RDONLY);
}

void BNode::Unset() {
  if (fFd >= 0) close(fFd);
  fFd = -1;
  fPath.clear();
  fStatus = B_NO_INIT;
  fAttrNames.clear();
  fAttrIndex = 0;
  fAttrsRead = false;
}

status_t BNode::GetStat(struct stat* st) const {
  if (fStatus != B_OK) return fStatus;
  if (st == nullptr) return B_BAD_VALUE;
  return fstat(fFd, st) == 0 ? B_OK : errno_to_status(errno);
}

status_t BNode::Lock() {
  if (fStatus != B_OK) return fStatus;
  if (flock(fFd, LOCK_EX | LOCK_NB) == 0) return B_OK;
  return errno == EWOULDBLOCK ? B_BUSY : errno_to_status(errno);
}

status_t BNode::Unlock() {
  if (fStatus != B_OK) return fStatus;
  return flock(fFd, LOCK_UN) == 0 ? B_OK : errno_to_status(errno);
}

status_t BNode::Sync() {
  if (fStatus != B_OK) return fStatus;
  return fsync(fFd) == 0 ? B_OK : errno_to_status(errno);
}

status_t BNode::_ReadValue(const char* name, std::vector<uint8>* value) const {
  std::string key = attr_key(name);
  const AttrAccess access = attr_access(fFd);
  if (access == AttrAccess::kLink) return B_ENTRY_NOT_FOUND;
  const std::string node = access == AttrAccess::kOpenedNode ? opened_node_path(fFd) : "";
  const bool byPath = access == AttrAccess::kOpenedNode;
  for (int attempt = 0; attempt < 4; attempt++) {
    ssize_t size = byPath ? getxattr(node.c_str(), key.c_str(), nullptr, 0)
                          : fgetxattr(fFd, key.c_str(), nullptr, 0);
    if (size < 0) return errno_to_status(errno);
    value->resize((size_t)size);
    ssize_t got = byPath ? getxattr(node.c_str(), key.c_str(), value->data(), value->size())
                         : fgetxattr(fFd, key.c_str(), value->data(), value->size());
    if (got >= 0) {
      value->resize((size_t)got);
      // A value without its type code was not written by the kit.
      return value->size() >= kTypeBytes ? B_OK : B_BAD_TYPE;
    }
    if (errno != ERANGE) return errno_to_status(errno);  // ERANGE: it grew meanwhile
  }
  return B_BUSY;
}

ssize_t BNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer,
                        size_t length) const {
  if (fStatus != B_OK) return fStatus;
  if (!valid_attr_name(name) || offset < 0 || (buffer == nullptr && length > 0)) return B_BAD_VALUE;
  std::vector<uint8> value;
  status_t status = _ReadValue(name, &value);
  if (status != B_OK) return status;
  size_t dataSize = value.size() - kTypeBytes;
  if ((uint64)offset >= dataSize) return 0;
  size_t count = std::min(length, dataSize - (size_t)offset);
  memcpy(buffer, value.data() + kTypeBytes + offset, count);
  return (ssize_t)count;
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                         size_t length) {
  if (fStatus != B_OK) return fStatus;
  if (!valid_attr_name(name) || offset < 0 || (buffer == nullptr && length > 0)) return B_BAD_VALUE;
  std::vector<uint8> value;
  if (offset > 0) {
    status_t status = _ReadValue(name, &value);
    if (status != B_OK && status != B_ENTRY_NOT_FOUND) return status;
  }
  if (value.size() < kTypeBytes) value.assign(kTypeBytes, 0);
  size_t end = kTypeBytes + (size_t)offset + length;
  if (offset == 0 || value.size() < end) value.resize(end, 0);
  put_type(value.data(), type);
  if (length > 0) memcpy(value.data() + kTypeBytes + offset, buffer, length);
  std::string key = attr_key(name);
  const AttrAccess access = attr_access(fFd);
  if (access == AttrAccess::kLink) return B_NOT_ALLOWED;
  bool close_writer;
  const int writer = attr_writer(fFd, access, &close_writer);
  if (writer < 0) return errno_to_status(errno);
  int result = fsetxattr(writer, key.c_str(), value.data(), value.size(), 0);
  const int error = errno;
  if (close_writer) close(writer);
  // A value past what the file system holds per node (E2BIG past its
  // largest value, ENOSPC past its room per node) fails as a full device.
  if (result != 0) return error == E2BIG ? B_DEVICE_FULL : errno_to_status(error);
  fAttrsRead = false;
  return (ssize_t)length;
}

status_t BNode::RemoveAttr(const char* name) {
  if (fStatus != B_OK) return fStatus;
  if (!valid_attr_name(name)) return B_BAD_VALUE;
  std::string key = attr_key(name);
  const AttrAccess access = attr_access(fFd);
  if (access == AttrAccess::kLink) return B_ENTRY_NOT_FOUND;
  bool close_writer;
  const int writer = attr_writer(fFd, access, &close_writer);
  if (writer < 0) return errno_to_status(errno);
  int result = fremovexattr(writer, key.c_str());
  const int error = errno;
  if (close_writer) close(writer);
  return result == 0 ? B_OK : errno_to_status(error);
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const {
  if (fStatus != B_OK) return fStatus;
  if (!valid_attr_name(name) || info == nullptr) return B_BAD_VALUE;
  std::vector<uint8> value;
  status_t status = _ReadValue(name, &value);
  if (status != B_OK) return status;
  info->type = get_type(value.data());
  info->size = (off_t)(value.size() - kTypeBytes);
  return B_OK;
}

status_t BNode::RewindAttrs() {
  if (fStatus != B_OK) return fStatus;
  fAttrIndex = 0;
  fAttrsRead = false;
  return B_OK;
}

status_t BNode::GetNextAttrName(char* buffer) {
  if (fStatus != B_OK) return fStatus;
  if (buffer == nullptr) return B_BAD_VALUE;
  if (!fAttrsRead) {
    fAttrNames.clear();
    const AttrAccess access = attr_access(fFd);
    const bool byPath = access == AttrAccess::kOpenedNode;
    const std::string node = byPath ? opened_node_path(fFd) : "";
    std::vector<char> list;
    ssize_t size = 0;
    for (int attempt = 0; access != AttrAccess::kLink && attempt < 4; attempt++) {
      size = byPath ? listxattr(node.c_str(), nullptr, 0) : flistxattr(fFd, nullptr, 0);
      if (size < 0) break;
      list.resize((size_t)size);
      size = byPath ? listxattr(node.c_str(), list.data(), list.size())
                    : flistxattr(fFd, list.data(), list.size());
      if (size >= 0 || errno != ERANGE) break;
    }
    if (size < 0 && errno != ENOTSUP) return errno_to_status(errno);
    for (size_t at = 0; size > 0 && at < (size_t)size;) {
      const char* key = list.data() + at;
      size_t length = strnlen(key, (size_t)size - at);
      if (length > sizeof(kUserPrefix) - 1 &&
          strncmp(key, kUserPrefix, sizeof(kUserPrefix) - 1) == 0 &&
          length - (sizeof(kUserPrefix) - 1) < B_ATTR_NAME_LENGTH)
        fAttrNames.emplace_back(key + sizeof(kUserPrefix) - 1, length - (sizeof(kUserPrefix) - 1));
      at += length + 1;
    }
    std::sort(fAttrNames.begin(), fAttrNames.end());
    fAttrsRead = true;
  }
  if (fAttrIndex >= fAttrNames.size()) return B_ENTRY_NOT_FOUND;
  const std::string& name = fAttrNames[fAttrIndex++];
  memcpy(buffer, name.c_str(), name.size() + 1);
  return B_OK;
}

bool BNode::operator==(const BNode& other) const {
  node_ref mine, theirs;
  if (GetNodeRef(&mine) != B_OK || other.GetNodeRef(&theirs) != B_OK)
    return fStatus != B_OK && other.fStatus != B_OK;
  return mine == theirs;
}
