// SafeSave: a temporary beside the target, checked writes, sync, rename.
#include "SafeSave.h"

#include <Errors.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

constexpr char kSuffix[] = ".part";

status_t status_for(int error) {
  if (error == EDQUOT) return B_DEVICE_FULL;
  return errno_to_status(error);
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the entry `name` of `folder` (not followed when a link) has a user
// attribute; listing the names needs no right to read the file. False
// where the file system keeps none; errno tells when the list cannot be had.
status_t has_user_attributes(int folder, const std::string& name, bool* has) {
  const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
  std::vector<char> names(256);
  ssize_t length;
  while ((length = llistxattr(path.c_str(), names.data(), names.size())) < 0) {
    if (errno == ENOTSUP) length = 0;
    if (errno != ERANGE) break;
    names.resize(names.size() * 2);
  }
  if (length < 0) return status_for(errno);
  *has = false;
  for (ssize_t at = 0; at < length; at += (ssize_t)strlen(&names[at]) + 1)
    *has = *has || strncmp(&names[at], "user.", 5) == 0;
  return B_OK;
}

// Copies the extended attributes of the regular file `name` in `folder` (a
// link is never followed) to the file open as `to`. A user attribute that
// cannot be copied fails the copy, so a save never silently drops what the
// user attached; the other name spaces (access lists, security labels) are
// copied where the process may set them.
status_t copy_attributes(int folder, const std::string& name, int to) {
  const int from = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (from < 0 && (errno == EACCES || errno == EPERM)) {
    // A file we may write but not read: its user attributes cannot be
    // read, so replacing it would lose them.
    bool has = true;
    const status_t listed = has_user_attributes(folder, name, &has);
    return listed != B_OK || has ? B_PERMISSION_DENIED : B_OK;
  }
  // One that went or changed kind since has none to keep.
  if (from < 0) return B_OK;
  struct stat st;
  if (fstat(from, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(from);
    return B_OK;
  }
  std::vector<char> names(64), value(256);
  ssize_t length = 0;
  status_t status = B_OK;
  // A list or value may grow between asking its size and reading it.
  while ((length = flistxattr(from, names.data(), names.size())) < 0) {
    if (errno == ENOTSUP) length = 0;
    if (errno != ERANGE) break;
    names.resize(names.size() * 2);
  }
  if (length < 0) status = status_for(errno);
  for (ssize_t at = 0; status == B_OK && at < length; at += (ssize_t)strlen(&names[at]) + 1) {
    const char* attribute = &names[at];
    ssize_t size;
    while ((size = fgetxattr(from, attribute, value.data(), value.size())) < 0 && errno == ERANGE)
      value.resize(value.size() * 2);
    const bool copied = size >= 0 && fsetxattr(to, attribute, value.data(), (size_t)size, 0) == 0;
    if (!copied && strncmp(attribute, "user.", 5) == 0 && !(size < 0 && errno == ENODATA))
      status = status_for(errno);
  }
  close(from);
  return status;
}

// Gives the file the old one's owner and group, or the group alone where we
// belong to it. Giving a file away is a privilege: without it the new file is
// ours, which is no reason to keep the old contents, so false fails nothing.
bool keep_owner(int fd, uid_t owner, gid_t group) {
  return fchown(fd, owner, group) == 0 || fchown(fd, (uid_t)-1, group) == 0;
}

// Syncs the open folder `folder` (which may be open for paths only).
void sync_folder(int folder) {
  int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The folder of `path`, open for the *at calls (search and write leave
// suffice, as for a save by path), or -1 with errno set.
int open_folder_of(const std::string& path) {
  return open(folder_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Splits a temporary's name ".<name>.<pid>-<n>.part" into its target name
// (possibly shortened) and writer; false for any other name.
bool parse_temporary(const char* entry, std::string* name, pid_t* pid) {
  std::string text(entry);
  const size_t suffix = sizeof kSuffix - 1;
  if (text.size() < 1 + 1 + 3 + suffix || text[0] != '.' ||
      text.compare(text.size() - suffix, suffix, kSuffix) != 0)
    return false;
  std::string stem = text.substr(1, text.size() - 1 - suffix);
  size_t dot = stem.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string writer = stem.substr(dot + 1);
  size_t dash = writer.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == writer.size()) return false;
  for (size_t i = 0; i < writer.size(); i++)
    if (i != dash && (writer[i] < '0' || writer[i] > '9')) return false;
  if (dash > 9) return false;
  *pid = (pid_t)atol(writer.substr(0, dash).c_str());
  *name = stem.substr(0, dot);
  return *pid > 0;
}

bool process_gone(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

// This process's id for the temporaries' names, asked of the system once
// rather than once per file (a copy of thousands of files names thousands);
// a forked child forgets it and asks again.
std::atomic<pid_t> gWriterPid{0};

void forget_writer_pid() { gWriterPid.store(0, std::memory_order_relaxed); }

pid_t writer_pid() {
  pid_t pid = gWriterPid.load(std::memory_order_relaxed);
  if (pid != 0) return pid;
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(nullptr, nullptr, forget_writer_pid); });
  pid = getpid();
  gWriterPid.store(pid, std::memory_order_relaxed);
  return pid;
}

}  // namespace

void safe_save_ignore_size_signal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current;
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
      signal(SIGXFSZ, SIG_IGN);
  });
}

std::string safe_save_temporary_name(const std::string& name, pid_t pid, uint64 n) {
  std::string tail = "." + std::to_string(pid) + "-" + std::to_string(n) + kSuffix;
  std::string stem = name;
  if (1 + stem.size() + tail.size() > NAME_MAX) stem.resize(NAME_MAX - 1 - tail.size());
  return "." + stem + tail;
}

namespace {

// Calls `make` with fresh temporary names for the entry `name` until it
// makes one or fails other than with EEXIST. The name made, or empty with
// errno telling why.
template <typename Make>
std::string make_beside(const std::string& name, Make make) {
  static std::atomic<uint64> counter{0};
  errno = EEXIST;
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string temporary = safe_save_temporary_name(name, writer_pid(), ++counter);
    if (make(temporary)) return temporary;
    if (errno != EEXIST) break;
  }
  return "";
}

}  // namespace

int open_save_temporary_at(int folder, const std::string& name, mode_t mode,
                           std::string* temporary) {
  int fd = -1;
  *temporary = make_beside(name, [&](const std::string& candidate) {
    fd = openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                mode);
    return fd >= 0;
  });
  return fd >= 0 ? fd : status_for(errno);
}

status_t put_save_temporary_at(int folder, const std::string& temporary, const char* name,
                               bool replace) {
  const int result = replace ? renameat(folder, temporary.c_str(), folder, name)
                             : renameat2(folder, temporary.c_str(), folder, name, RENAME_NOREPLACE);
  return result == 0 ? B_OK : status_for(errno);
}

status_t safe_save_link(const char* path, const char* text) {
  if (!path || !*path || !text) return B_BAD_VALUE;
  const int folder = open_folder_of(path);
  if (folder < 0) return status_for(errno);
  const std::string name = name_of(path);
  const std::string temporary = make_beside(name, [&](const std::string& candidate) {
    return symlinkat(text, folder, candidate.c_str()) == 0;
  });
  status_t status = temporary.empty() ? status_for(errno) : B_OK;
  if (status == B_OK) {
    status = put_save_temporary_at(folder, temporary, name.c_str(), true);
    if (status != B_OK) unlinkat(folder, temporary.c_str(), 0);
  }
  close(folder);
  return status;
}

namespace {

// remove_stale_save_temporaries on the open folder `folder`.
void remove_stale_at(int folder, const char* name) {
  const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  int dfd = dirfd(dir);
  while (struct dirent* entry = readdir(dir)) {
    std::string target;
    pid_t pid;
    if (!parse_temporary(entry->d_name, &target, &pid)) continue;
    // A temporary name cut to the longest name holds the start of its
    // target's name; any other holds the whole name.
    if (name && target != name &&
        (strlen(entry->d_name) != NAME_MAX || target.empty() ||
         strncmp(name, target.c_str(), target.size()) != 0))
      continue;
    if (process_gone(pid)) unlinkat(dfd, entry->d_name, 0);
  }
  closedir(dir);
}

}  // namespace

void remove_stale_save_temporaries(const char* folder, const char* name) {
  const int fd = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  remove_stale_at(fd, name);
  close(fd);
}

void remove_stale_save_temporaries_at(int folder, const char* name) {
  remove_stale_at(folder, name);
}

SafeSave::SafeSave(const char* path, mode_t mode, uint32 flags) {
  if (!path || !*path) {
    fStatus = B_BAD_VALUE;
    return;
  }
  safe_save_ignore_size_signal();
  fSync = (flags & kSafeSaveNoSync) == 0;
  fTarget = path;
  struct stat st;
  if ((flags & kSafeSaveThroughLink) && lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved)) fTarget = resolved;
  }
  // Everything from here on is done beside the target by name in its open
  // folder: no other path is looked up again.
  fFolder = open_folder_of(fTarget);
  if (fFolder < 0) {
    fStatus = status_for(errno);
    return;
  }
  fName = name_of(fTarget);
  _Open(mode, folder_of(fTarget));
}

SafeSave::SafeSave(int folder, const char* name, mode_t mode, uint32 flags) {
  if (!name || !*name || strchr(name, '/') || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
    fStatus = B_BAD_VALUE;
    return;
  }
  safe_save_ignore_size_signal();
  fSync = (flags & kSafeSaveNoSync) == 0;
  fTarget = name;
  fFolder = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (fFolder < 0) {
    fStatus = status_for(errno);
    return;
  }
  fName = name;
  _Open(mode, "");
}

void SafeSave::_Open(mode_t mode, const std::string& shownFolder) {
  struct stat st;
  bool replacing = false;
  if (fstatat(fFolder, fName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      fStatus = B_IS_A_DIRECTORY;
      return;
    }
    replacing = S_ISREG(st.st_mode);
  }
  // A new file is made as open() makes one (the umask or the folder's
  // default ACL applied by the kernel, never by changing the process's
  // umask under other threads); a replaced file's temporary stays private
  // until Commit gives it the old file's owner and mode.
  const mode_t createMode = replacing ? 0600 : (mode & 07777);
  remove_stale_at(fFolder, fName.c_str());
  const int fd = open_save_temporary_at(fFolder, fName, createMode, &fTemporaryName);
  if (fd < 0) {
    fStatus = fd;
    return;
  }
  fTemporary = shownFolder.empty() ? fTemporaryName : shownFolder + "/" + fTemporaryName;
  fFD = fd;
  fStatus = B_OK;
  if (replacing) {
    fKeepOwner = st.st_uid != geteuid() || st.st_gid != getegid();
    fOwner = st.st_uid;
    fGroup = st.st_gid;
    fKeepMode = true;
    fMode = st.st_mode & 07777;
    // Before the caller writes: attributes the caller sets win.
    const status_t copied = copy_attributes(fFolder, fName, fFD);
    if (copied != B_OK) Fail(copied);
  }
}

SafeSave::~SafeSave() {
  Discard();
  if (fFolder >= 0) close(fFolder);
}

status_t SafeSave::Write(const void* data, size_t size) {
  if (fStatus != B_OK) return fStatus;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fFD, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? status_for(errno) : B_DEVICE_FULL);
      return fStatus;
    }
    bytes += n;
    size -= (size_t)n;
  }
  return B_OK;
}

void SafeSave::Fail(status_t why) {
  if (fStatus == B_OK) fStatus = why == B_OK ? B_ERROR : why;
}

status_t SafeSave::Commit(const char* backup) {
  if (fFD < 0) return fStatus == B_OK ? B_NO_INIT : fStatus;
  if (fStatus == B_OK && fKeepOwner) keep_owner(fFD, fOwner, fGroup);
  if (fStatus == B_OK && fKeepMode && fchmod(fFD, fMode) != 0) Fail(status_for(errno));
  if (fStatus == B_OK && fSync && fsync(fFD) != 0) Fail(status_for(errno));
  if (close(fFD) != 0) Fail(status_for(errno));
  fFD = -1;
  // The backup is named by its own folder, opened like the target's.
  const int backupFolder =
      fStatus == B_OK && backup && fTarget != backup ? open_folder_of(backup) : -1;
  const std::string backupName = backupFolder >= 0 ? name_of(backup) : "";
  const bool rotated =
      backupFolder >= 0 && renameat(fFolder, fName.c_str(), backupFolder, backupName.c_str()) == 0;
  if (fStatus == B_OK) {
    const status_t put = put_save_temporary_at(fFolder, fTemporaryName, fName.c_str(), true);
    if (put != B_OK) {
      Fail(put);
      if (rotated) renameat(backupFolder, backupName.c_str(), fFolder, fName.c_str());
    }
  }
  if (backupFolder >= 0) close(backupFolder);
  if (fStatus != B_OK) {
    unlinkat(fFolder, fTemporaryName.c_str(), 0);
  } else if (fSync) {
    sync_folder(fFolder);
  }
  fTemporary.clear();
  fTemporaryName.clear();
  return fStatus;
}

void SafeSave::Discard() {
  if (fFD >= 0) close(fFD);
  fFD = -1;
  if (!fTemporaryName.empty()) unlinkat(fFolder, fTemporaryName.c_str(), 0);
  fTemporary.clear();
  fTemporaryName.clear();
  if (fStatus == B_OK) fStatus = B_CANCELED;
}

status_t safe_save_file(const char* path, const void* data, size_t size, mode_t mode) {
  SafeSave save(path, mode);
  save.Write(data, size);
  return save.Commit();
}
