// The entry operations of HalvrenEntry: copy and move trees, the Trash,
// deleting, and the overwrite question they ask.
#include <HalvrenEntry.h>

#include "CopyFile.h"
#include "CopyProgress.h"
#include "OverwritePrompt.h"

#include <Directory.h>
#include <FindDirectory.h>
#include <FolderWalk.h>
#include <Path.h>
#include <SafeSave.h>
#include <SymLink.h>
#include <Trash.h>
#include <Volume.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Free names tried in the Trash before giving up.
const int kTrashNameTries = 10000;

std::string join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The folder's path with every link resolved, or "".
std::string resolved(const std::string& path) {
  BEntry entry(path.c_str(), true);
  return entry.InitCheck() == B_OK ? entry._Path() : std::string();
}

bool is_below_or_same(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          (folder == "/" || path[folder.size()] == '/'));
}

CopyOutcome worse(CopyOutcome a, CopyOutcome b) {
  if (a == CopyOutcome::Failed || b == CopyOutcome::Failed) return CopyOutcome::Failed;
  if (a == CopyOutcome::Skipped || b == CopyOutcome::Skipped) return CopyOutcome::Skipped;
  return CopyOutcome::Copied;
}

bool cancelled(OverwritePrompt* prompt) {
  return prompt != nullptr && prompt->answer.load() == OW_CANCEL;
}

void keep_times(const struct stat& st, const std::string& path) {
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// "notes", "notes copy", "notes copy2" ...
std::string trash_name(const std::string& name, int n) {
  if (n == 0) return name;
  if (n == 1) return name + " copy";
  return name + " copy" + std::to_string(n);
}

}  // namespace

CopyOutcome HalvrenEntry::CopyTo(const char* destination, CopyProgress* window,
                                 OverwritePrompt* prompt, bool move) {
  if (destination == nullptr || InitCheck() != B_OK) return CopyOutcome::Failed;
  char name[B_FILE_NAME_LENGTH];
  if (GetName(name) != B_OK) return CopyOutcome::Failed;
  std::string folder = resolved(destination);
  if (folder.empty()) return CopyOutcome::Failed;
  return _CopyInto(folder, name, window, prompt, move);
}

namespace {

// Removes the moved `entry`, named `name` in the open source folder
// `source` of a tree (never by a path, which a folder swapped meanwhile
// could lead elsewhere), or by its own path with AT_FDCWD.
bool remove_moved(HalvrenEntry* entry, int source, const std::string& name, bool folder) {
  if (source == AT_FDCWD) return entry->Remove() == B_OK;
  return unlinkat(source, name.c_str(), folder ? AT_REMOVEDIR : 0) == 0;
}

// Copies `entry` (whose lstat is `st`), anything but a folder, into
// `folder` as `name`; `at` holds the open folders of a tree copy, whose
// files are copied by name.
CopyOutcome copy_leaf(HalvrenEntry* entry, const struct stat& st, const std::string& folder,
                      const std::string& name, const CopyFolders* at, CopyProgress* window,
                      OverwritePrompt* prompt, bool move) {
  const std::string target = join(folder, name);
  if (target == entry->_Path()) return CopyOutcome::Failed;  // onto itself
  const int source = at != nullptr ? at->source : AT_FDCWD;

  if (S_ISREG(st.st_mode)) {
    CopyOutcome outcome = CopyOutcome::Failed;
    status_t status =
        at != nullptr ? CopyFileBetween(entry, *at, name.c_str(), window, prompt, &outcome, move)
                      : CopyFile(entry, target.c_str(), window, prompt, true, &outcome, move);
    if (status != B_OK) return CopyOutcome::Failed;
    if (move && outcome == CopyOutcome::Copied && !remove_moved(entry, source, name, false))
      return CopyOutcome::Failed;
    return outcome;
  }

  if (S_ISLNK(st.st_mode)) {
    // Re-made from its own text, so relative and broken links stay so.
    BSymLink link(entry);
    std::string text;
    if (link.ReadLink(&text) != B_OK) return CopyOutcome::Failed;
    // A name that is taken is asked about as a file's is.
    struct stat existing;
    const bool exists = lstat(target.c_str(), &existing) == 0;
    if (exists) {
      if (S_ISDIR(existing.st_mode) || prompt == nullptr) return CopyOutcome::Failed;
      if (keep_existing_target(entry, target, window, prompt)) return CopyOutcome::Skipped;
    }
    // One that replaces an entry stands complete beside it first, so a
    // failure keeps the old entry.
    const bool made = exists ? safe_save_link(target.c_str(), text.c_str()) == B_OK
                             : symlink(text.c_str(), target.c_str()) == 0;
    if (!made) return CopyOutcome::Failed;
    if (move) {
      keep_times(st, target);
      if (!remove_moved(entry, source, name, false)) return CopyOutcome::Failed;
    }
    return CopyOutcome::Copied;
  }

  if (window != nullptr) window->Alert("Error - Halvren Entry is not a File, Dir, or Link");
  return CopyOutcome::Failed;
}

// The kit's device of the folder at `path`; for one too deep for a path,
// that of the open folder `parent` when both are on one file system (such
// a path is not looked up: it would only fail, after a walk along it).
int32 folder_device(const std::string& path, int folder, int parent, int32 parentDevice) {
  const int32 device = path.size() < PATH_MAX ? dev_for_path(path.c_str()) : B_NAME_TOO_LONG;
  struct stat own, above;
  if (device < 0 && parent != AT_FDCWD && fstat(folder, &own) == 0 && fstat(parent, &above) == 0 &&
      own.st_dev == above.st_dev)
    return parentDevice;
  return device;
}

// Orders a folder's listing as its copy goes: files in the order of their
// nodes (from a cold cache their data is then read mostly in the volume's
// order rather than scattered by name), then other entries, then
// subfolders. A file the listing names as one needs no look of its own;
// any other entry is looked at without following a link and takes the
// type and node found, or DT_UNKNOWN when it cannot be looked at.
void arrange_for_copy(int folder, std::vector<platform::FolderItem>* items) {
  for (platform::FolderItem& item : *items) {
    if (item.type == DT_REG) continue;
    struct stat st;
    const bool looked = fstatat(folder, item.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    item.type = looked ? (unsigned char)IFTODT(st.st_mode) : (unsigned char)DT_UNKNOWN;
    if (looked) item.node = st.st_ino;
  }
  auto group = [](const platform::FolderItem& item) {
    return item.type == DT_REG ? 0 : item.type == DT_DIR ? 2 : 1;
  };
  std::stable_sort(items->begin(), items->end(),
                   [&group](const platform::FolderItem& a, const platform::FolderItem& b) {
                     const int first = group(a), second = group(b);
                     return first < second || (first == 0 && second == 0 && a.node < b.node);
                   });
}

// The lstat of the entry the walk is at, as it was when listed: false for
// one that could not be looked at then, or that is now another entry
// (swapped for a link or another node meanwhile), which is not copied.
bool look_listed(const platform::FolderWalk& walk, struct stat* st) {
  const platform::FolderItem& item = walk.Item();
  if (item.type == DT_REG) {
    // The copy opens the file without following a link, and reads the
    // rest from what it opened.
    st->st_mode = S_IFREG;
    st->st_ino = item.node;
    return true;
  }
  return item.type != DT_UNKNOWN &&
         fstatat(walk.Folder(), item.name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 &&
         st->st_ino == item.node;
}

// A folder of the tree being copied, with its copy, while the walk is in
// it: no path of its own (the copy keeps one path, of the folder it is in).
struct CopyLevel {
  int destination = -1;  // its copy, open O_PATH
  int32 sourceDevice = -1;
  int32 destinationDevice = -1;
  bool made = false;                          // made by this copy: its mode comes last
  struct stat st;                             // the source folder's lstat when entered
  size_t sourceLength = 0, targetLength = 0;  // of the paths above it
  CopyOutcome outcome = CopyOutcome::Copied;
};

// A folder tree copied with a walk through descriptors: no stack frame and
// no path per level, so depth is no limit but the descriptors the process
// may hold, and memory grows with the depth, not with its square.
class TreeCopy {
 public:
  TreeCopy(CopyProgress* window, OverwritePrompt* prompt, bool move)
      : fWindow(window), fPrompt(prompt), fMove(move) {}

  CopyOutcome Run(HalvrenEntry* entry, const struct stat& st, const std::string& target);

 private:
  bool _Make(int intoParent, const char* intoName, const std::string& target, CopyLevel* level);
  bool _Stopped(CopyOutcome* outcome);
  CopyOutcome _Finish(CopyLevel& level, int intoParent, const char* intoName);
  void _Folders(const CopyLevel& level, int source);

  CopyProgress* fWindow;
  OverwritePrompt* fPrompt;
  bool fMove;
  std::string fSource, fTarget;  // the paths of the folder the copy is in
  CopyFolders fFolders;          // the folder the copy is in, and its copy
  bool fTooDeep = false;         // a copy of a folder could not be opened for want of descriptors
};

// Makes the copy of a folder at `intoName` in `intoParent` (or merges into
// the folder there), private while it fills, and opens it.
bool TreeCopy::_Make(int intoParent, const char* intoName, const std::string& target,
                     CopyLevel* level) {
  const status_t made = mkdirat(intoParent, intoName, S_IRWXU) == 0 ? B_OK : errno_to_status(errno);
  struct stat there;
  if ((made != B_OK && made != B_FILE_EXISTS) ||
      fstatat(intoParent, intoName, &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(there.st_mode))
    return false;
  // A folder merged into: the temporaries of copies killed there go, once.
  if (made != B_OK) remove_stale_save_temporaries(target.c_str());
  level->made = made == B_OK;
  level->destination = platform::open_same_folder(intoParent, intoName, there, O_PATH);
  return level->destination >= 0;
}

// Whether the copy is to stop before its next entry, with what that makes
// of `outcome`.
bool TreeCopy::_Stopped(CopyOutcome* outcome) {
  if ((fWindow == nullptr || !fWindow->CheckStop()) && !cancelled(fPrompt)) return false;
  *outcome = worse(*outcome, cancelled(fPrompt) ? CopyOutcome::Skipped : CopyOutcome::Failed);
  return true;
}

void TreeCopy::_Folders(const CopyLevel& level, int source) {
  fFolders.source = source;
  fFolders.destination = level.destination;
  fFolders.destinationPath = fTarget;
  fFolders.sourceDevice = level.sourceDevice;
  fFolders.destinationDevice = level.destinationDevice;
  fFolders.fresh = level.made;
}

// The end of a folder whose entries were copied: its own mode last (a
// read-only one would refuse the children); a moved folder keeps its
// times (the caller removes it once it is empty). Never through a link
// that took the folder's name meanwhile.
CopyOutcome TreeCopy::_Finish(CopyLevel& level, int intoParent, const char* intoName) {
  close(level.destination);
  CopyOutcome outcome = level.outcome;
  if (level.made &&
      fchmodat(intoParent, intoName, level.st.st_mode & 07777, AT_SYMLINK_NOFOLLOW) != 0)
    outcome = CopyOutcome::Failed;
  if (fMove && outcome == CopyOutcome::Copied && level.made) {
    struct timespec times[2] = {level.st.st_atim, level.st.st_mtim};
    utimensat(intoParent, intoName, times, AT_SYMLINK_NOFOLLOW);
  }
  return outcome;
}

// A folder: made (or merged into), then its files, other entries and
// subfolders in that order. Each subfolder is entered only while it is
// the folder just listed, never through a link or a folder that took its
// name meanwhile. Every child is copied, a subfolder named like its folder
// too: leaving it out would lose it without a word. A moved folder made by
// the copy gets the source's attributes (a move keeps what it moves).
CopyOutcome TreeCopy::Run(HalvrenEntry* entry, const struct stat& st, const std::string& target) {
  fSource = entry->_Path();
  fTarget = target;
  std::vector<CopyLevel> levels(1);
  CopyLevel& top = levels.front();  // until the walk enters a folder
  top.st = st;
  if (!_Make(AT_FDCWD, target.c_str(), target, &top)) return CopyOutcome::Failed;
  const int root = platform::open_same_folder(AT_FDCWD, fSource.c_str(), st);
  if (root < 0) {
    close(top.destination);
    return CopyOutcome::Failed;
  }
  top.sourceDevice = folder_device(fSource, root, AT_FDCWD, -1);
  top.destinationDevice = folder_device(target, top.destination, AT_FDCWD, -1);
  // The folder's attributes, when it is moved to a volume that keeps them
  // (elsewhere they go, as a file's do).
  auto keepAttributes = [this](int source, const CopyLevel& level) {
    fs_info volume;
    if (!fMove || !level.made ||
        (fs_stat_dev(level.destinationDevice, &volume) == B_OK &&
         (volume.flags & B_FS_HAS_ATTR) == 0))
      return true;
    const int into = openat(level.destination, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool kept = into >= 0 && CopyNodeAttributes(source, into, fTarget, fWindow) == B_OK;
    if (into >= 0) close(into);
    return kept;
  };
  if (!keepAttributes(root, top)) top.outcome = CopyOutcome::Failed;
  platform::FolderWalk walk(root, arrange_for_copy);
  _Folders(top, root);
  while (walk.Next()) {
    CopyLevel& level = levels.back();
    const std::string& name = walk.Item().name;
    if (walk.Leaving()) {
      CopyLevel& above = levels[levels.size() - 2];
      CopyOutcome outcome = _Finish(level, above.destination, name.c_str());
      if (fMove && outcome == CopyOutcome::Copied &&
          unlinkat(walk.Folder(), name.c_str(), AT_REMOVEDIR) != 0)
        outcome = CopyOutcome::Failed;
      fSource.resize(level.sourceLength);
      fTarget.resize(level.targetLength);
      levels.pop_back();
      above.outcome = worse(above.outcome, outcome);
      _Folders(above, walk.Folder());
      continue;
    }
    if (_Stopped(&level.outcome)) {
      walk.SkipRest();
      continue;
    }
    struct stat childStat {};
    if (!look_listed(walk, &childStat)) {
      level.outcome = CopyOutcome::Failed;
      continue;
    }
    HalvrenEntry child{BEntry()};
    child._SetResolved(join(fSource, name));
    if (!S_ISDIR(childStat.st_mode)) {
      level.outcome = worse(level.outcome, copy_leaf(&child, childStat, fTarget, name, &fFolders,
                                                     fWindow, fPrompt, fMove));
      continue;
    }
    CopyLevel inner;
    inner.st = childStat;
    inner.sourceLength = fSource.size();
    inner.targetLength = fTarget.size();
    const std::string innerTarget = join(fTarget, name);
    if (!_Make(level.destination, name.c_str(), innerTarget, &inner)) {
      fTooDeep = fTooDeep || platform::out_of_descriptors(errno);
      if (inner.destination >= 0) close(inner.destination);
      level.outcome = CopyOutcome::Failed;
      continue;
    }
    const int parentSource = walk.Folder();
    if (!walk.Enter(childStat)) {
      close(inner.destination);
      level.outcome = CopyOutcome::Failed;
      continue;
    }
    fSource = child._Path();
    fTarget = innerTarget;
    inner.sourceDevice = folder_device(fSource, walk.Folder(), parentSource, level.sourceDevice);
    inner.destinationDevice =
        folder_device(fTarget, inner.destination, level.destination, level.destinationDevice);
    if (!keepAttributes(walk.Folder(), inner)) inner.outcome = CopyOutcome::Failed;
    levels.push_back(inner);
    _Folders(levels.back(), walk.Folder());
  }
  if (walk.TooDeep() || fTooDeep) {
    levels.front().outcome = CopyOutcome::Failed;
    if (fWindow != nullptr)
      fWindow->Alert(
          "Cannot copy the whole folder.\nIt is deeper than the folders this program may open "
          "at once.");
  }
  close(root);
  CopyOutcome outcome = _Finish(levels.front(), AT_FDCWD, target.c_str());
  if (fMove && outcome == CopyOutcome::Copied && entry->Remove() != B_OK)
    outcome = CopyOutcome::Failed;
  return outcome;
}

}  // namespace

CopyOutcome HalvrenEntry::_CopyInto(const std::string& folder, const std::string& name,
                                    CopyProgress* window, OverwritePrompt* prompt, bool move) {
  if (window != nullptr && window->CheckStop()) return CopyOutcome::Failed;
  if (cancelled(prompt)) return CopyOutcome::Skipped;
  struct stat st;
  if (GetStat(&st) != B_OK) return CopyOutcome::Failed;
  if (!S_ISDIR(st.st_mode)) return copy_leaf(this, st, folder, name, nullptr, window, prompt, move);
  // Onto itself, or into itself or below: nothing to do, or a copy that
  // would never end.
  if (join(folder, name) == _Path() || is_below_or_same(folder, _Path()))
    return CopyOutcome::Failed;
  return TreeCopy(window, prompt, move).Run(this, st, join(folder, name));
}

bool HalvrenEntry::TrashIt() {
  BPath trash;
  if (find_directory(B_TRASH_DIRECTORY, &trash, true) != B_OK) return false;
  BEntry parent;
  if (GetParent(&parent) != B_OK) return false;
  int32 here = dev_for_path(parent._Path().c_str());
  if (here < 0 || here != dev_for_path(trash.Path())) return false;
  BDirectory into(trash.Path());
  if (into.InitCheck() != B_OK) return false;
  char name[B_FILE_NAME_LENGTH];
  if (GetName(name) != B_OK) return false;
  for (int n = 0; n < kTrashNameTries; n++) {
    status_t status = MoveTo(&into, trash_name(name, n).c_str(), false);
    if (status == B_OK) return true;
    // A move that failed otherwise left the entry where it was: the caller
    // copies it in instead, rather than taking it as trashed.
    if (status != B_FILE_EXISTS) return false;
  }
  return false;
}

CopyOutcome HalvrenEntry::TrashCopy(CopyProgress* window) {
  BPath trash;
  if (find_directory(B_TRASH_DIRECTORY, &trash, true) != B_OK) return CopyOutcome::Failed;
  char name[B_FILE_NAME_LENGTH];
  if (GetName(name) != B_OK) return CopyOutcome::Failed;
  // The first free name, taken at once by its record (as a move would).
  std::string folder = resolved(trash.Path());
  if (folder.empty()) return CopyOutcome::Failed;
  remove_stale_save_temporaries(folder.c_str());
  std::string original = _Path();
  for (int n = 0; n < kTrashNameTries; n++) {
    std::string candidate = trash_name(name, n);
    struct stat st;
    std::string record = platform::trash_info_folder() + "/" + candidate + ".trashinfo";
    if (lstat(join(folder, candidate).c_str(), &st) == 0 || lstat(record.c_str(), &st) == 0)
      continue;
    if (candidate.size() >= B_FILE_NAME_LENGTH) return CopyOutcome::Failed;
    if (platform::write_trash_info(candidate, original) != B_OK) return CopyOutcome::Failed;
    CopyOutcome outcome = _CopyInto(folder, candidate, window, nullptr, true);
    // Nothing arrived: the record goes too.
    if (lstat(join(folder, candidate).c_str(), &st) != 0) platform::remove_trash_info(candidate);
    return outcome;
  }
  return CopyOutcome::Failed;
}

bool HalvrenEntry::IsInTrash() const {
  BPath trash;
  if (find_directory(B_TRASH_DIRECTORY, &trash, false) != B_OK) return false;
  std::string folder = resolved(trash.Path());
  return !folder.empty() && _Path() != folder && is_below_or_same(_Path(), folder);
}

bool HalvrenEntry::DeleteEntry() {
  struct stat st;
  if (GetStat(&st) != B_OK) return false;
  bool all = true;
  if (S_ISDIR(st.st_mode)) {
    const int folder = platform::open_same_folder(AT_FDCWD, _Path().c_str(), st);
    if (folder < 0) return false;
    all = platform::remove_folder_contents(folder);
    close(folder);
  }
  return Remove() == B_OK && all;
}

void HalvrenEntry::Overwrite(const char* source, const char* destination, OverwritePrompt* prompt) {
  if (prompt == nullptr) return;
  BEntry existing(destination, false);
  off_t size = 0;
  time_t modified = 0, incoming = 0;
  existing.GetSize(&size);
  existing.GetModificationTime(&modified);
  GetModificationTime(&incoming);
  // The size walk leaves the file counter as it was.
  int32 counted = fileCount;
  int64 incomingSize = CopySize();
  fileCount = counted;
  std::string existingLine = OverwriteInfoLine(size, modified);
  std::string incomingLine = OverwriteInfoLine(incomingSize, incoming);
  prompt->Ask(destination, source, existingLine.c_str(), incomingLine.c_str());
}

bool HalvrenEntry::EmptyTrash(std::vector<std::string>* failed) {
  BPath trash;
  if (find_directory(B_TRASH_DIRECTORY, &trash, false) != B_OK) return false;
  BDirectory folder(trash.Path());
  if (folder.InitCheck() != B_OK) return folder.InitCheck() == B_ENTRY_NOT_FOUND;
  bool all = true;
  BEntry child;
  while (folder.GetNextEntry(&child, false) == B_OK) {
    entry_ref ref;
    if (child.GetRef(&ref) != B_OK) continue;
    HalvrenEntry entry(&ref);
    if (!entry.DeleteEntry()) {
      all = false;
      if (failed != nullptr) failed->push_back(entry._Path());
    }
  }
  // Records whose entry is gone (left by other programs) go too.
  BDirectory records(platform::trash_info_folder().c_str());
  while (records.InitCheck() == B_OK && records.GetNextEntry(&child, false) == B_OK) {
    std::string name = child._Path().substr(child._Path().rfind('/') + 1);
    const std::string suffix = ".trashinfo";
    struct stat st;
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        lstat(join(trash.Path(), name.substr(0, name.size() - suffix.size())).c_str(), &st) == 0)
      continue;
    if (child.Remove() != B_OK) {
      all = false;
      if (failed != nullptr) failed->push_back(child._Path());
    }
  }
  return all;
}
