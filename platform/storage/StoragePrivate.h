// Inside the storage kit: the (device, inode) -> path registry of folders,
// the device number the kit reports for a stat, and path helpers. Not for
// programs.
#pragma once

#include <SupportDefs.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace platform {

// How a node's attribute is stored in its "user." extended attribute. A
// value the kit typed is stored as the 4-byte big-endian type code, then the
// data (the earlier layout) when that reads back as the same type and data;
// otherwise it starts with this mark (never the start of text: 0xFE is no
// UTF-8 byte), then the type code, then the data.
// A raw value (B_RAW_TYPE) is stored bare, so values other programs wrote
// read as B_RAW_TYPE byte for byte and the kit writes them back unchanged;
// raw data that would read as marked (or as the earlier layout) is marked.
inline constexpr uint8 kTypedAttrMark[4] = {0xFE, 0x01, 'K', 'T'};
// The type and where the data starts in a stored value: after the mark's
// header, after the 4-byte code of the kit's earlier layout (a code the
// kit's types name with data of that type's shape), else the whole value
// as B_RAW_TYPE. Never fails: every value reads as something.
void decode_attr_value(const uint8* value, size_t size, type_code* type, size_t* dataOffset);

// A (device, node) pair as a hash-map key.
struct NodeKey {
  int32 device;
  int64 node;
  bool operator==(const NodeKey& other) const {
    return device == other.device && node == other.node;
  }
};
struct NodeKeyHash {
  size_t operator()(const NodeKey& key) const {
    return (size_t)((uint64)key.node * 0x9E3779B97F4A7C15ull) ^ (size_t)(uint32)key.device;
  }
};

// The kit's device number for a Linux st_dev: the same in every process
// (major and minor packed), always positive.
int32 kit_device(dev_t device);

// Remembers that the folder at `path` (absolute, resolved) is (device,
// node), replacing what was known of that node (after a move). Every
// folder the kit watches or makes a ref in is registered for the life of
// the process, so refs built from notice fields resolve.
void register_folder(int32 device, int64 node, const std::string& path);
// The same for a folder a kit object holds open as the descriptor `fd`,
// known only until release_folder(fd) drops the last such hold (unless it
// was registered as well): memory follows the folders in use, not every
// folder ever opened.
void hold_folder(int fd, int32 device, int64 node, const std::string& path);
void release_folder(int fd);
// How many folders are known (for tests of the registry's memory).
size_t known_folders();
// The path of a registered folder that is still (device, node) on disk;
// false when unknown or no longer there.
bool folder_path(int32 device, int64 node, std::string* path);

// Joins a folder path and a name ("/" + "a" = "/a").
std::string join_path(const std::string& folder, const std::string& name);
// The folder holding an absolute path other than "/" with no trailing
// slash ("/a" gives "/", "/a/b" gives "/a").
std::string parent_path(const std::string& path);

// Splits an absolute path into its resolved parent folder and its leaf:
// the parent must exist (symbolic links in it are followed); the leaf need
// not. "/" gives parent "/" and leaf ".", and a leaf "." or ".." is
// resolved to the folder it names. `traverse` follows a link at the leaf
// (B_LINK_LIMIT for a loop). Returns B_OK, B_ENTRY_NOT_FOUND,
// B_NOT_A_DIRECTORY, B_PERMISSION_DENIED, B_LINK_LIMIT or B_BAD_VALUE.
status_t resolve_entry(const std::string& path, bool traverse, std::string* parent,
                       std::string* leaf);

// The devices of every volume now, real ones in mount order, then fakes.
std::vector<int32> volume_devices();

// An absolute version of a (mapped) path: relative paths are taken from
// the current folder.
std::string absolute_path(const char* path);

}  // namespace platform
