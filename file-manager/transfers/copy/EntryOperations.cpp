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

CopyOutcome copy_folder(HalvrenEntry* entry, const struct stat& st, const std::string& target,
                        const CopyFolders* at, const std::string& name, CopyProgress* window,
                        OverwritePrompt* prompt, bool move);

// Removes the moved `entry`: within the open source folder of a tree
// (never by a path, which a folder swapped meanwhile could lead elsewhere),
// else by its own path.
bool remove_moved(HalvrenEntry* entry, const CopyFolders* at, const std::string& name,
                  bool folder) {
  if (at == nullptr) return entry->Remove() == B_OK;
  return unlinkat(at->source, name.c_str(), folder ? AT_REMOVEDIR : 0) == 0;
}

// Copies `entry` (whose lstat is `st`) into `folder` as `name`; `at` holds
// the open folders of a tree copy, whose files are copied by name.
CopyOutcome copy_entry(HalvrenEntry* entry, const struct stat& st, const std::string& folder,
                       const std::string& name, const CopyFolders* at, CopyProgress* window,
                       OverwritePrompt* prompt, bool move) {
  std::string target = join(folder, name);
  const std::string& own = entry->_Path();
  // Onto itself, or a folder into itself or below: nothing to do, or a
  // copy that would never end.
  if (target == own) return CopyOutcome::Failed;
  if (S_ISDIR(st.st_mode) && is_below_or_same(folder, own)) return CopyOutcome::Failed;

  if (S_ISREG(st.st_mode)) {
    CopyOutcome outcome = CopyOutcome::Failed;
    status_t status =
        at != nullptr ? CopyFileBetween(entry, *at, name.c_str(), window, prompt, &outcome, move)
                      : CopyFile(entry, target.c_str(), window, prompt, true, &outcome, move);
    if (status != B_OK) return CopyOutcome::Failed;
    if (move && outcome == CopyOutcome::Copied && !remove_moved(entry, at, name, false))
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
      if (!remove_moved(entry, at, name, false)) return CopyOutcome::Failed;
    }
    return CopyOutcome::Copied;
  }

  if (!S_ISDIR(st.st_mode)) {
    if (window != nullptr) window->Alert("Error - Halvren Entry is not a File, Dir, or Link");
    return CopyOutcome::Failed;
  }
  return copy_folder(entry, st, target, at, name, window, prompt, move);
}

// An entry of a folder being copied, with its lstat when that worked; of
// a file only the type and node, from the listing (the copy reads the
// rest from the file it opens).
struct Child {
  BEntry entry;
  std::string name;
  struct stat st;
  bool known;
};

// The kit's device of the folder at `path`; for one too deep for a path,
// that of the open folder `parent` when both are on one file system.
int32 folder_device(const std::string& path, int folder, int parent, int32 parentDevice) {
  const int32 device = dev_for_path(path.c_str());
  struct stat own, above;
  if (device < 0 && parent != AT_FDCWD && fstat(folder, &own) == 0 && fstat(parent, &above) == 0 &&
      own.st_dev == above.st_dev)
    return parentDevice;
  return device;
}

// A folder: made (or merged into), then its files, other entries and
// subfolders in that order. One met in a tree (`at`, under `name`) is made
// and read within its parents' open folders: it is entered only while it
// is the folder just listed, never through a link or a folder that took
// its name meanwhile, and depth is no limit. Its parents stay open while
// it is copied.
CopyOutcome copy_folder(HalvrenEntry* entry, const struct stat& st, const std::string& target,
                        const CopyFolders* at, const std::string& name, CopyProgress* window,
                        OverwritePrompt* prompt, bool move) {
  const int intoParent = at != nullptr ? at->destination : AT_FDCWD;
  const char* intoName = at != nullptr ? name.c_str() : target.c_str();
  // Private while it fills (its own mode comes last).
  status_t made = mkdirat(intoParent, intoName, S_IRWXU) == 0 ? B_OK : errno_to_status(errno);
  struct stat there;
  if ((made != B_OK && made != B_FILE_EXISTS) ||
      fstatat(intoParent, intoName, &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(there.st_mode))
    return CopyOutcome::Failed;
  // A folder merged into: the temporaries of copies killed there go, once.
  if (made != B_OK) remove_stale_save_temporaries(target.c_str());
  const int sourceFd =
      platform::open_same_folder(at != nullptr ? at->source : AT_FDCWD,
                                 at != nullptr ? name.c_str() : entry->_Path().c_str(), st);
  if (sourceFd < 0) return CopyOutcome::Failed;
  platform::OpenedFolder source(sourceFd, entry->_Path());
  // Both folders stay open while the files are copied by name, and their
  // volumes are asked once.
  CopyFolders folders;
  folders.source = sourceFd;
  folders.destination = platform::open_same_folder(intoParent, intoName, there, O_PATH);
  if (folders.destination < 0) return CopyOutcome::Failed;
  folders.destinationPath = target;
  folders.sourceDevice =
      folder_device(entry->_Path(), sourceFd, at != nullptr ? at->source : AT_FDCWD,
                    at != nullptr ? at->sourceDevice : -1);
  folders.destinationDevice = folder_device(target, folders.destination, intoParent,
                                            at != nullptr ? at->destinationDevice : -1);
  folders.fresh = made == B_OK;
  // Every child is copied, a subfolder named like this folder too: leaving
  // it out would lose it without a word.
  std::vector<Child> groups[3];  // files, other entries, subfolders
  struct dirent listed;
  while (source.GetNextDirents(&listed, sizeof listed, 1) == 1) {
    Child child{BEntry(), listed.d_name, {}, false};
    if (source._ListedEntry(listed.d_name, &child.entry) != B_OK) continue;
    // A file the listing names as one needs no look of its own; any
    // other entry is looked at without following a link.
    if (listed.d_type == DT_REG) {
      child.st.st_mode = S_IFREG;
      child.st.st_ino = listed.d_ino;
      child.known = true;
    } else {
      child.known =
          fstatat(folders.source, child.name.c_str(), &child.st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    // One that cannot be looked at fails below, and counts as failed.
    int group = !child.known                ? 1
                : S_ISREG(child.st.st_mode) ? 0
                : S_ISDIR(child.st.st_mode) ? 2
                                            : 1;
    groups[group].push_back(std::move(child));
  }
  // Files go in the order of their nodes: from a cold cache their data is
  // then read mostly in the volume's order rather than scattered by name.
  std::stable_sort(groups[0].begin(), groups[0].end(),
                   [](const Child& a, const Child& b) { return a.st.st_ino < b.st.st_ino; });
  CopyOutcome outcome = CopyOutcome::Copied;
  for (int kind = 0; kind < 3; kind++) {
    for (const Child& child : groups[kind]) {
      if ((window != nullptr && window->CheckStop()) || cancelled(prompt)) {
        outcome = worse(outcome, cancelled(prompt) ? CopyOutcome::Skipped : CopyOutcome::Failed);
        break;
      }
      HalvrenEntry inner(child.entry);
      outcome = worse(outcome, child.known ? copy_entry(&inner, child.st, target, child.name,
                                                        &folders, window, prompt, move)
                                           : CopyOutcome::Failed);
    }
  }
  close(folders.destination);
  // The folder's own mode last (a read-only one would refuse the
  // children); a moved folder keeps its times, and goes once it is empty.
  // Never through a link that took the folder's name meanwhile.
  if (made == B_OK && fchmodat(intoParent, intoName, st.st_mode & 07777, AT_SYMLINK_NOFOLLOW) != 0)
    outcome = CopyOutcome::Failed;
  if (move && outcome == CopyOutcome::Copied) {
    if (made == B_OK) {
      struct timespec times[2] = {st.st_atim, st.st_mtim};
      utimensat(intoParent, intoName, times, AT_SYMLINK_NOFOLLOW);
    }
    if (!remove_moved(entry, at, name, true)) outcome = CopyOutcome::Failed;
  }
  return outcome;
}

}  // namespace

CopyOutcome HalvrenEntry::_CopyInto(const std::string& folder, const std::string& name,
                                    CopyProgress* window, OverwritePrompt* prompt, bool move) {
  if (window != nullptr && window->CheckStop()) return CopyOutcome::Failed;
  if (cancelled(prompt)) return CopyOutcome::Skipped;
  struct stat st;
  if (GetStat(&st) != B_OK) return CopyOutcome::Failed;
  return copy_entry(this, st, folder, name, nullptr, window, prompt, move);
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
