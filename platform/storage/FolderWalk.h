// Walking a folder tree through descriptors: each subfolder opened from its
// parent's descriptor, never by its path, and only while it is the folder
// that was looked at, so that a folder renamed and replaced meanwhile (by a
// link, another folder or a mount) never leads a walk out of its tree, and
// depth is no limit (no path longer than PATH_MAX is ever needed).
//
// No state but the test hook; any thread. Failure: -1 or false, errno set
// by the call that failed (ESTALE when the folder is no longer the one
// looked at).
#pragma once

#include <Directory.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The folder `name` of the open folder `parent` (or the path `name` when
// `parent` is AT_FDCWD), opened with `access` (O_RDONLY, or O_PATH for a
// folder only written into) without following a link at `name`, and only
// while it is still the folder `looked` (its lstat) on the same device and
// node; close-on-exec. The caller closes it; -1 otherwise.
int open_same_folder(int parent, const char* name, const struct stat& looked,
                     int access = O_RDONLY);

// One entry of a folder's listing: its name, node and type (DT_REG, DT_DIR
// ... or DT_UNKNOWN where the file system does not tell).
struct FolderItem {
  std::string name;
  ino_t node;
  unsigned char type;
};
// The entries of the open folder `folder` but "." and "..", in the order
// listed, read through a descriptor of their own (`folder` is not moved).
// False when it cannot be read; what was read is kept.
bool list_folder(int folder, std::vector<FolderItem>* items);

// Removes everything the open folder `folder` holds, at any depth, through
// descriptors alone: a link is removed, never followed, and a subfolder
// replaced since it was looked at is left alone. False when anything stays
// (the rest is removed anyway); an entry gone meanwhile counts as removed.
bool remove_folder_contents(int folder);

// A folder a walk opened itself, listed and named through the kit under
// the path it was met at (which may be longer than PATH_MAX): its entries
// are made from that path without a lookup. Owns the descriptor.
class OpenedFolder : public BDirectory {
 public:
  OpenedFolder(int fd, const std::string& path);
};

// For tests: while one lives, `hook` is called with the parent and the name
// just before open_same_folder opens a folder, so that a test can change
// the tree at that very point. Make one only while no walk runs.
class ScopedFolderWalkHook {
 public:
  explicit ScopedFolderWalkHook(std::function<void(int parent, const char* name)> hook);
  ~ScopedFolderWalkHook();
  ScopedFolderWalkHook(const ScopedFolderWalkHook&) = delete;
  ScopedFolderWalkHook& operator=(const ScopedFolderWalkHook&) = delete;
};

}  // namespace platform
