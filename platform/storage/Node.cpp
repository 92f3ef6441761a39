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
const size_t kMarkBytes = sizeof platform::kTypedAttrMark;
const size_t kHeaderBytes = kMarkBytes + 4;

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

// The type codes values of the kit's earlier layout (the code, then the
// data, no mark) could start with, and the data each has: a size, kAnySize,
// or kText (text ending in its NUL, as the kit's writers stored text).
// Earlier values are told from other programs' values only by these
// shapes, so a foreign value is taken for one only when it starts with one
// of these codes and has its shape; the codes that are words other text
// may start with ('TEXT', 'MIME') need the closing NUL, the kit's string
// and MIME string codes ('CSTR', 'MIMS'), which the kit's writers also
// stored without it, do not.
const ssize_t kAnySize = -1;
const ssize_t kText = -2;
const struct {
  type_code type;
  ssize_t size;
} kEarlierLayoutTypes[] = {
    {B_ASCII_TYPE, kText},      {B_BOOL_TYPE, 1},
    {B_CHAR_TYPE, 1},           {B_DOUBLE_TYPE, 8},
    {B_FLOAT_TYPE, 4},          {B_INT8_TYPE, 1},
    {B_INT16_TYPE, 2},          {B_INT32_TYPE, 4},
    {B_INT64_TYPE, 8},          {B_UINT8_TYPE, 1},
    {B_UINT16_TYPE, 2},         {B_UINT32_TYPE, 4},
    {B_UINT64_TYPE, 8},         {B_OFF_T_TYPE, 8},
    {B_SIZE_T_TYPE, 8},         {B_SSIZE_T_TYPE, 8},
    {B_TIME_TYPE, 8},           {B_POINT_TYPE, 8},
    {B_RECT_TYPE, 16},          {B_RGB_COLOR_TYPE, 4},
    {B_LARGE_ICON_TYPE, 1024},  {B_MINI_ICON_TYPE, 256},
    {B_MESSAGE_TYPE, kAnySize}, {B_RAW_TYPE, kAnySize},
    {B_MIME_TYPE, kText},       {B_MIME_STRING_TYPE, kAnySize},
    {B_STRING_TYPE, kAnySize},
};

bool earlier_layout(const uint8* value, size_t size) {
  if (size < 4) return false;
  const type_code type = get_type(value);
  const size_t dataSize = size - 4;
  for (const auto& known : kEarlierLayoutTypes) {
    if (known.type != type) continue;
    if (known.size == kAnySize) return true;
    if (known.size == kText) return dataSize > 0 && value[size - 1] == '\0';
    return dataSize == (size_t)known.size;
  }
  return false;
}

// The stored value for `data` of `type`: raw data bare when it reads back
// as the same raw bytes; typed data in the earlier layout (the type, then
// the data) when it reads back as that type and data, so that values the
// kit read are written back byte for byte and earlier readers still take
// them; else marked with its type.
std::vector<uint8> encode_value(type_code type, const std::vector<uint8>& data) {
  type_code readType;
  size_t at;
  if (type == B_RAW_TYPE) {
    platform::decode_attr_value(data.data(), data.size(), &readType, &at);
    if (readType == B_RAW_TYPE && at == 0) return data;
  } else {
    std::vector<uint8> earlier(4 + data.size());
    put_type(earlier.data(), type);
    if (!data.empty()) memcpy(earlier.data() + 4, data.data(), data.size());
    platform::decode_attr_value(earlier.data(), earlier.size(), &readType, &at);
    if (readType == type && at == 4) return earlier;
  }
  std::vector<uint8> value(kHeaderBytes + data.size());
  memcpy(value.data(), platform::kTypedAttrMark, kMarkBytes);
  put_type(value.data() + kMarkBytes, type);
  if (!data.empty()) memcpy(value.data() + kHeaderBytes, data.data(), data.size());
  return value;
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

namespace platform {

void decode_attr_value(const uint8* value, size_t size, type_code* type, size_t* dataOffset) {
  if (size >= kHeaderBytes && memcmp(value, kTypedAttrMark, kMarkBytes) == 0) {
    *type = get_type(value + kMarkBytes);
    *dataOffset = kHeaderBytes;
  } else if (earlier_layout(value, size)) {
    *type = get_type(value);
    *dataOffset = 4;
  } else {
    *type = B_RAW_TYPE;
    *dataOffset = 0;
  }
}

}  // namespace platform

BNode::BNode() : fStatus(B_NO_INIT), fFd(-1), fAttrIndex(0), fAttrsRead(false) {}

BNode::BNode(const char* path) : BNode() { SetTo(path); }

BNode::BNode(const entry_ref* ref) : BNode() { SetTo(ref); }

BNode::BNode(const BEntry* entry) : BNode() { SetTo(entry); }

BNode::~BNode() { Unset(); }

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
  // Every folder the kit holds open is known, so refs into it resolve.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    platform::hold_folder(fd, platform::kit_device(st.st_dev), (int64)st.st_ino, path);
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
  if (fFd >= 0) {
    platform::release_folder(fFd);
    close(fFd);
  }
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
      return B_OK;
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
  type_code stored;
  size_t at;
  platform::decode_attr_value(value.data(), value.size(), &stored, &at);
  size_t dataSize = value.size() - at;
  if ((uint64)offset >= dataSize) return 0;
  size_t count = std::min(length, dataSize - (size_t)offset);
  memcpy(buffer, value.data() + at + offset, count);
  return (ssize_t)count;
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                         size_t length) {
  if (fStatus != B_OK) return fStatus;
  if (!valid_attr_name(name) || offset < 0 || (buffer == nullptr && length > 0)) return B_BAD_VALUE;
  std::vector<uint8> data;
  if (offset > 0) {
    std::vector<uint8> old;
    status_t status = _ReadValue(name, &old);
    if (status != B_OK && status != B_ENTRY_NOT_FOUND) return status;
    type_code stored;
    size_t at;
    platform::decode_attr_value(old.data(), old.size(), &stored, &at);
    data.assign(old.begin() + (ptrdiff_t)at, old.end());
  }
  size_t end = (size_t)offset + length;
  if (offset == 0 || data.size() < end) data.resize(end, 0);
  if (length > 0) memcpy(data.data() + offset, buffer, length);
  const std::vector<uint8> value = encode_value(type, data);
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
  size_t at;
  platform::decode_attr_value(value.data(), value.size(), &info->type, &at);
  info->size = (off_t)(value.size() - at);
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
