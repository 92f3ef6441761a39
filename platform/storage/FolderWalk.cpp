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

std::function<void(int, const char*)>& walk_hook() {
  static std::function<void(int, const char*)> hook;
  return hook;
}

}  // namespace

ScopedFolderWalkHook::ScopedFolderWalkHook(std::function<void(int parent, const char* name)> hook) {
  walk_hook() = std::move(hook);
}

ScopedFolderWalkHook::~ScopedFolderWalkHook() { walk_hook() = nullptr; }

int open_same_folder(int parent, const char* name, const struct stat& looked, int access) {
  if (walk_hook()) walk_hook()(parent, name);
  const int fd = openat(parent, name, access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened;
  int error = fstat(fd, &opened) != 0 ? errno : 0;
  if (error == 0 && opened.st_dev == looked.st_dev && opened.st_ino == looked.st_ino) return fd;
  close(fd);
  errno = error != 0 ? error : ESTALE;
  return -1;
}

OpenedFolder::OpenedFolder(int fd, const std::string& path) { _Adopt(fd, path); }

bool list_folder(int folder, std::vector<FolderItem>* items) {
  const int listFd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (dir == nullptr) {
    if (listFd >= 0) close(listFd);
    return false;
  }
  for (;;) {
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

bool remove_folder_contents(int folder) {
  std::vector<FolderItem> items;
  bool all = list_folder(folder, &items);
  for (const FolderItem& item : items) {
    const char* name = item.name.c_str();
    struct stat st;
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      all = all && errno == ENOENT;  // gone meanwhile
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      const int inner = open_same_folder(folder, name, st);
      if (inner < 0) {
        all = false;
        continue;
      }
      all = remove_folder_contents(inner) && all;
      close(inner);
    }
    if (unlinkat(folder, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) all = false;
  }
  return all;
}

}  // namespace platform
