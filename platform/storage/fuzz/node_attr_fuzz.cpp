// Extended attributes of any names and values on a listed file (written
// raw, as another program or a copied disk may leave them), read as the
// file manager lists and shows it: its type and icon through the node and
// through the quick path read, then every attribute's name, information and
// value. Nothing may read past a value or keep a name past its limit.
#include <Bitmap.h>
#include <Node.h>
#include <NodeInfo.h>

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char made[4096];
  static const std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    std::string file =
        std::string(tmp != nullptr ? tmp : "/tmp") + "/node-attr-fuzz-" + std::to_string(getpid());
    snprintf(made, sizeof made, "%s", file.c_str());
    atexit([] { unlink(made); });
    return file;
  }();
  unlink(path.c_str());
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) abort();
  // Records: a name length byte, the name, a value length (2 bytes), the value.
  for (size_t at = 0, records = 0; at < size && records < 16; records++) {
    size_t nameLength = data[at++];
    if (size - at < nameLength + 2) break;
    std::string key = "user." + std::string((const char*)data + at, nameLength);
    at += nameLength;
    size_t valueLength = data[at] | (size_t)data[at + 1] << 8;
    at += 2;
    if (valueLength > size - at) valueLength = size - at;
    if (key.find('\0') == std::string::npos) fsetxattr(fd, key.c_str(), data + at, valueLength, 0);
    at += valueLength;
  }
  close(fd);

  char type[B_MIME_TYPE_LENGTH];
  if (platform::read_node_type(path, type) == B_OK && strnlen(type, sizeof type) == sizeof type)
    abort();
  entry_ref ref;
  if (get_ref_for_path(path.c_str(), &ref) != B_OK) abort();
  BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
  BNodeInfo::GetTrackerIcon(&ref, &icon, B_MINI_ICON);

  BNode node(path.c_str());
  BNodeInfo info(&node);
  if (info.GetType(type) == B_OK && strnlen(type, sizeof type) == sizeof type) abort();
  char name[B_ATTR_NAME_LENGTH];
  for (int names = 0; node.GetNextAttrName(name) == B_OK; names++) {
    if (names > 16 || strnlen(name, sizeof name) == sizeof name) abort();
    attr_info attr;
    if (node.GetAttrInfo(name, &attr) != B_OK) continue;
    if (attr.size < 0 || attr.size > 65536) abort();
    std::string value((size_t)attr.size, '\0');
    ssize_t got = node.ReadAttr(name, attr.type, 0, &value[0], value.size());
    if (got > attr.size) abort();
    int32 number;
    node.ReadAttr(name, B_INT32_TYPE, 0, &number, sizeof number);
  }
  return 0;
}
