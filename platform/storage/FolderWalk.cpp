// Walking a folder tree through descriptors: opening a subfolder from its
// parent only while it is the one looked at, listing, removing contents.
#include "FolderWalk.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace platform {

namespace {

// The static is built on first use and shared by every caller of open_same_folder. It is empty
// unless a ScopedFolderWalkHook lives.
std::function<void(int, const char*)>& walk_hook() {
  static std::function<void(int, const char*)> hook;
  return hook;
}

}  // namespace

ScopedFolderWalkHook::ScopedFolderWalkHook(std::function<void(int parent, const char* name)> hook) {
  walk_hook() = std::move(hook);
}

// Clears the hook instead of restoring an earlier one, so these scopes do not nest.
ScopedFolderWalkHook::~ScopedFolderWalkHook() { walk_hook() = nullptr; }

int open_same_folder(int parent, const char* name, const struct stat& looked, int access) {
  // Runs between the caller's look at the folder and the open below, the gap which the device and
  // node comparison guards.
  if (walk_hook()) walk_hook()(parent, name);
  const int fd = openat(parent, name, access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened;
  int error = fstat(fd, &opened) != 0 ? errno : 0;
  if (error == 0 && opened.st_dev == looked.st_dev && opened.st_ino == looked.st_ino) return fd;
  close(fd);
  // Set after close(), which may change errno itself.
  errno = error != 0 ? error : ESTALE;
  return -1;
}

OpenedFolder::OpenedFolder(int fd, const std::string& path) { _Adopt(fd, path); }

bool list_folder(int folder, std::vector<FolderItem>* items) {
  // Opening "." gives a new file description with its own read position, which a dup() of `folder`
  // would share.
  const int listFd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (dir == nullptr) {
    // fdopendir takes the descriptor over only when it succeeds; after that closedir closes it.
    if (listFd >= 0) close(listFd);
    return false;
  }
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    const dirent* item = readdir(dir);
    if (item == nullptr) break;
    if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0)
      items->push_back(FolderItem{item->d_name, item->d_ino, item->d_type});
  }
  const int error = errno;
  closedir(dir);
  errno = error;
  return error == 0;
}

bool out_of_descriptors(int error) { return error == EMFILE || error == ENFILE; }

FolderWalk::FolderWalk(int root, Arrange arrange) : fArrange(std::move(arrange)) {
  fLevels.push_back(Level{root, {}, 0, 0});
  _List(&fLevels.back());
}

FolderWalk::~FolderWalk() {
  // Starts at 1 because level 0 holds the root, which the caller closes.
  for (size_t i = 1; i < fLevels.size(); i++) close(fLevels[i].fd);
}

// A failed listing does not stop the walk: the entries read so far are still arranged and stepped
// through, and the failure shows in ListError() and Complete().
void FolderWalk::_List(Level* level) {
  if (!list_folder(level->fd, &level->items)) {
    level->error = errno;
    fComplete = false;
    if (out_of_descriptors(errno)) fTooDeep = true;
  }
  if (fArrange) fArrange(level->fd, &level->items);
}

// `next` moves on before the step is reported, so Item() is at next - 1. Popping a level therefore
// makes the folder just left the current item again: for a root with folder a (holding x) and file
// b, the steps are a, x, a leaving, b.
bool FolderWalk::Next() {
  fLeaving = false;
  Level& level = fLevels.back();
  if (level.next < level.items.size()) {
    level.next++;
    return true;
  }
  if (fLevels.size() == 1) return false;
  close(level.fd);
  fLevels.pop_back();
  fLeaving = true;
  return true;
}

const FolderItem& FolderWalk::Item() const {
  const Level& level = fLevels.back();
  return level.items[level.next - 1];
}

int FolderWalk::Folder() const { return fLevels.back().fd; }

bool FolderWalk::Enter(const struct stat& looked) {
  // On a leaving step the current item is the folder just finished, which would be walked again;
  // before the first Next() there is no current item at all.
  if (fLeaving || fLevels.back().next == 0) {
    errno = EINVAL;
    return false;
  }
  const int fd = open_same_folder(Folder(), Item().name.c_str(), looked);
  if (fd < 0) {
    if (out_of_descriptors(errno)) fTooDeep = true;
    return false;
  }
  fLevels.push_back(Level{fd, {}, 0, 0});
  _List(&fLevels.back());
  return true;
}

void FolderWalk::SkipRest() { fLevels.back().next = fLevels.back().items.size(); }

bool remove_folder_contents(int folder) {
  FolderWalk walk(folder);
  bool all = true;
  while (walk.Next()) {
    const FolderItem& item = walk.Item();
    const char* name = item.name.c_str();
    struct stat st;
    if (!walk.Leaving()) {
      if (fstatat(walk.Folder(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        all = all && errno == ENOENT;  // gone meanwhile
        continue;
      }
      // A folder goes once its contents went, when the walk leaves it.
      if (S_ISDIR(st.st_mode)) {
        // A folder that was not entered gets no leaving step, so it is never passed to unlinkat
        // and stays.
        if (!walk.Enter(st)) all = false;
        continue;
      }
    }
    // AT_REMOVEDIR fails on a folder that still holds something, so one entry left behind also
    // keeps the folders above it.
    if (unlinkat(walk.Folder(), name, walk.Leaving() ? AT_REMOVEDIR : 0) != 0) all = false;
  }
  all = all && walk.Complete();
  if (walk.TooDeep()) errno = EMFILE;
  return all;
}

}  // namespace platform
