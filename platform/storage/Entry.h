// Refs and entries. An entry_ref names an entry by its folder (device,
// inode) and its name; a node_ref names a node by (device, inode). Linux
// cannot open a folder by inode, so the kit remembers the path of every
// folder it has listed, opened, watched or made a ref in, and refs resolve
// through that registry (a folder moved or removed since fails with
// B_ENTRY_NOT_FOUND).
//
// Devices are int32 and inodes int64 as in node-monitor notices: the kit's
// device number packs the Linux major and minor so that every process
// agrees on it.
//
// BEntry is a location in the file system: a folder that exists and a
// name in it, which need not exist (a missing name still gives a ref).
// Paths given in are mapped (PathMap.h); paths given out are native and
// never cut. Objects are not thread-safe; distinct objects may be used on
// distinct threads.
#pragma once

#include <StorageDefs.h>

#include <sys/stat.h>
#include <time.h>

#include <string>

class BDirectory;
class BPath;

struct entry_ref {
  entry_ref();
  entry_ref(int32 device, int64 directory, const char* name);
  entry_ref(const entry_ref& other);
  entry_ref& operator=(const entry_ref& other);
  ~entry_ref();

  // Copies the name (null clears it).
  status_t set_name(const char* name);

  bool operator==(const entry_ref& other) const;
  bool operator!=(const entry_ref& other) const { return !(*this == other); }

  int32 device;
  int64 directory;
  char* name;  // owned; null for an unset ref
};

struct node_ref {
  node_ref() : device(-1), node(-1) {}
  node_ref(int32 device, int64 node) : device(device), node(node) {}
  bool operator==(const node_ref& other) const {
    return device == other.device && node == other.node;
  }
  bool operator!=(const node_ref& other) const { return !(*this == other); }
  bool operator<(const node_ref& other) const {
    return device != other.device ? device < other.device : node < other.node;
  }

  int32 device;
  int64 node;
};

// The ref of the entry at a path (mapped, not traversed; the leaf may be
// missing). B_ENTRY_NOT_FOUND when the folder does not exist.
status_t get_ref_for_path(const char* path, entry_ref* ref);

// What entries and nodes can tell of the node's stat data.
class BStatable {
 public:
  virtual ~BStatable() = default;
  // lstat of an entry, fstat of a node; B_NO_INIT when unset.
  virtual status_t GetStat(struct stat* st) const = 0;

  bool IsFile() const;
  bool IsDirectory() const;
  bool IsSymLink() const;
  status_t GetNodeRef(node_ref* ref) const;
  status_t GetPermissions(mode_t* permissions) const;
  status_t GetSize(off_t* size) const;
  status_t GetModificationTime(time_t* mtime) const;
  // The birth time where the file system keeps one, else the
  // modification time (Linux cannot set a birth time).
  status_t GetCreationTime(time_t* ctime) const;

  // Setters act on the node itself (a symbolic link's own times; its
  // permissions cannot change on Linux: B_UNSUPPORTED). A failure leaves
  // the node as it was.
  status_t SetPermissions(mode_t permissions);
  status_t SetModificationTime(time_t mtime);
  status_t SetAccessTime(time_t atime);

  // The native path the setters act on ("" when unset).
  virtual const std::string& _Path() const = 0;
};

class BEntry : public BStatable {
 public:
  BEntry();
  explicit BEntry(const char* path, bool traverse = false);
  BEntry(const entry_ref* ref, bool traverse = false);
  BEntry(const BDirectory* dir, const char* path, bool traverse = false);
  BEntry(const BEntry& other);
  BEntry& operator=(const BEntry& other);
  ~BEntry() override;

  // traverse = true follows a symbolic link at the leaf (B_LINK_LIMIT for
  // a loop; a dangling link leaves the entry on its missing target).
  status_t SetTo(const char* path, bool traverse = false);
  status_t SetTo(const entry_ref* ref, bool traverse = false);
  // A path relative to the folder (an absolute one ignores it).
  status_t SetTo(const BDirectory* dir, const char* path, bool traverse = false);
  void Unset();
  status_t InitCheck() const;

  bool Exists() const;
  status_t GetStat(struct stat* st) const override;
  status_t GetRef(entry_ref* ref) const;
  status_t GetPath(BPath* path) const;
  // The leaf name into a buffer of at least B_FILE_NAME_LENGTH bytes.
  status_t GetName(char* buffer) const;
  status_t GetParent(BEntry* parent) const;
  status_t GetParent(BDirectory* parent) const;

  // Renames within the folder. Without clobber a taken name fails with
  // B_FILE_EXISTS (atomically: renameat2 with RENAME_NOREPLACE). The name
  // may be a relative path, as with rename(2).
  status_t Rename(const char* path, bool clobber = false);
  // Moves into `dir` under `path` (null keeps the name); across devices
  // B_CROSS_DEVICE_LINK. A move into the Trash writes the entry's record
  // there (the move is undone when that fails), a move out drops it
  // (Trash.h).
  status_t MoveTo(BDirectory* dir, const char* path = nullptr, bool clobber = false);
  // unlink, or rmdir for a folder (B_DIRECTORY_NOT_EMPTY when it is not);
  // an entry of the Trash loses its record with it.
  status_t Remove();

  bool operator==(const BEntry& other) const;
  bool operator!=(const BEntry& other) const { return !(*this == other); }

  // Platform extension: the native path ("" when unset).
  const std::string& _Path() const override { return fPath; }
  // Platform extension: takes a native path whose folder part is known to
  // be resolved (one a walk met), without a lookup.
  void _SetResolved(const std::string& path);

 private:
  friend class BDirectory;
  status_t _MoveTo(const std::string& target, bool clobber);

  std::string fPath;
  status_t fStatus;
};

// Platform extension: the native path of a ref.
status_t ref_to_path(const entry_ref* ref, std::string* path);

namespace platform {

// A ref as the bytes of a B_REF_TYPE message field, little-endian: int32
// device, int64 directory, uint32 name length, the name, uint32 path
// length, the folder's native path (so a ref read in another process or
// from a file resolves). unflatten_ref checks every length against the
// bytes present (B_BAD_VALUE for anything malformed) and registers the
// folder path only when it is still that (device, directory) on disk.
std::string flatten_ref(const entry_ref& ref);
status_t unflatten_ref(const void* data, size_t size, entry_ref* ref);

}  // namespace platform
