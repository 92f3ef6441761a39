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

// A depth-first walk of the tree below an open folder that keeps, per
// level, only the folder's descriptor and the rest of its listing: no stack
// frame and no path per level, so depth is no limit but the descriptors the
// process may hold (one per level). A folder deeper than that is not
// entered, and TooDeep() says so, so that a walk reports it rather than
// giving a short result.
//
// Next() steps through the entries of the current folder; Enter() goes
// into the folder the current entry names, whose entries come next and
// then, once they are done and it is closed, a step that leaves it. One
// owner, one thread; errno as the failed call left it.
class FolderWalk {
 public:
  // Arranges a folder's listing before it is walked (orders it, fills in
  // types), given the open folder.
  using Arrange = std::function<void(int folder, std::vector<FolderItem>* items)>;

  // Walks below the open folder `root`, which stays the caller's.
  explicit FolderWalk(int root, Arrange arrange = nullptr);
  ~FolderWalk();
  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;

  // To the next step: an entry of the current folder (Leaving() false), or
  // the end of a folder entered, now closed (Leaving() true; Item() names
  // it). False once the root's entries are done.
  bool Next();
  bool Leaving() const { return fLeaving; }
  // The entry of this step, in the open folder Folder(); valid until the
  // next Next() or Enter().
  const FolderItem& Item() const;
  int Folder() const;
  // Levels entered below the root (0 for the root's own entries).
  size_t Depth() const { return fLevels.size() - 1; }
  // Enters the folder the current entry names, while it is still `looked`
  // (open_same_folder): its entries are the next steps. False, nothing
  // entered, when it cannot be opened.
  bool Enter(const struct stat& looked);
  // Passes over the rest of the current folder's entries: its end comes
  // next.
  void SkipRest();

  // Why the current folder (the one Folder() names, the root before the
  // first step) was not listed whole (its errno), or 0.
  int ListError() const { return fLevels.back().error; }

  // A folder was not entered for want of descriptors: the tree is deeper
  // than the process may walk.
  bool TooDeep() const { return fTooDeep; }
  // Every folder entered (and the root) was listed whole.
  bool Complete() const { return fComplete; }

 private:
  // A folder entered: its listing, and the entry after the current one.
  // Its own entry is the current one of the level above.
  struct Level {
    int fd;
    std::vector<FolderItem> items;
    size_t next;
    int error;  // why its listing is not whole, or 0
  };
  void _List(Level* level);

  Arrange fArrange;
  std::vector<Level> fLevels;
  bool fLeaving = false;
  bool fTooDeep = false;
  bool fComplete = true;
};

// Whether a failure to open (errno) is for want of descriptors.
bool out_of_descriptors(int error);

// Removes everything the open folder `folder` holds, at any depth, through
// descriptors alone: a link is removed, never followed, and a subfolder
// replaced since it was looked at is left alone. False when anything stays
// (the rest is removed anyway), with errno EMFILE when the tree was deeper
// than the descriptors the process may hold; an entry gone meanwhile counts
// as removed.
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
