// The destination manager: destination folders, the rescue folder with
// rollback, the install log and the folder and path functions.
#include "DestManager.h"

#include "Alerts.h"
#include "InstallMessages.h"
#include "SPackData.h"

#include <AppFileInfo.h>
#include <File.h>
#include <FolderWalk.h>
#include <Message.h>
#include <NodeInfo.h>
#include <OS.h>
#include <PathMap.h>
#include <Query.h>
#include <SafeSave.h>
#include <Volume.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>

const char kRescueSubfolderPrefix[] = "Installer \xCF\xB7\xAB\xA8\xA0 Temp";
const char kRescueFolderPrefix[] = "PackageInstaller";

static const char kInstallFolderFailure[] =
    "The selected installation directory \"%s\" could not be created.";

ReplaceAsker::~ReplaceAsker() {}

int32 ReplaceAsker::ChooseLocation(const char*, const std::vector<std::string>&) { return 0; }

namespace {

// A file the caller opened itself, read through the kit.
class OpenedFile : public BFile {
 public:
  OpenedFile(int fd, const std::string& name) { _Adopt(fd, name); }
};

}  // namespace

bool ReadAppVersion(int folder, const char* name, int32 version[5]) {
  const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0) return false;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  OpenedFile program(fd, name);
  BAppFileInfo info(&program);
  version_info read;
  if (info.InitCheck() != B_OK || info.GetVersionInfo(&read, B_APP_VERSION_KIND) != B_OK)
    return false;
  const uint32 fields[5] = {read.major, read.middle, read.minor, read.variety, read.internal};
  for (int i = 0; i < 5; i++) version[i] = (int32)fields[i];
  return true;
}

static void Alert(const char* format, const char* argument) {
  char text[1024];
  FormatAlertText(text, sizeof(text), format, argument);
  doError(text);
}

static bool LstatPath(const std::string& path, struct stat* st) {
  return lstat(path.c_str(), st) == 0;
}

static std::string PathOf(const BDirectory* folder, const char* name) {
  return folder->_Path() + "/" + name;
}

// The components of a relative path: empty ones and "." dropped, each cut
// to 255 bytes; false for a ".." component.
static bool Components(const char* path, std::vector<std::string>* result) {
  result->clear();
  const char* at = path;
  while (*at != '\0') {
    while (*at == '/') at++;
    if (*at == '\0') break;
    const char* end = strchrnul(at, '/');
    std::string component(at, std::min<size_t>(end - at, B_FILE_NAME_LENGTH - 1));
    at = end;
    if (component == "..") return false;
    if (component != ".") result->push_back(component);
  }
  return true;
}

static std::string Joined(const std::vector<std::string>& components) {
  std::string text;
  for (const std::string& component : components) text += (text.empty() ? "" : "/") + component;
  return text;
}

// The walk's answer for a component that did not open as a folder.
static int WalkFailure(int folder, const char* name) {
  const int error = errno;
  struct stat st;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return ELOOP;
  return error;
}

int OpenBeneathByWalk(int base, const char* path, int flags, mode_t mode) {
  std::vector<std::string> components;
  if (!Components(path, &components)) {
    errno = EXDEV;
    return -1;
  }
  int current = fcntl(base, F_DUPFD_CLOEXEC, 0);
  for (size_t i = 0; current >= 0 && i < components.size(); i++) {
    const char* name = components[i].c_str();
    const bool last = i + 1 == components.size();
    int next = last ? openat(current, name, flags | O_NOFOLLOW | O_CLOEXEC, mode)
                    : openat(current, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = next < 0 ? WalkFailure(current, name) : 0;
    close(current);
    current = next;
    errno = error;
  }
  if (current >= 0 && components.empty()) {
    // The base itself, opened as asked.
    const int self = openat(current, ".", (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC);
    close(current);
    current = self;
  }
  return current;
}

int OpenBeneath(int base, const char* path, int flags, mode_t mode) {
  struct open_how how;
  memset(&how, 0, sizeof(how));
  how.flags = (uint64)(flags | O_NOFOLLOW | O_CLOEXEC);
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  std::vector<std::string> components;
  if (!Components(path, &components)) {
    errno = EXDEV;
    return -1;
  }
  const std::string relative = components.empty() ? "." : Joined(components);
  const int fd = (int)syscall(SYS_openat2, base, relative.c_str(), &how, sizeof(how));
  // Kernels before 5.6 (or a filter that refuses the call): the walk.
  if (fd < 0 && (errno == ENOSYS || errno == EPERM))
    return OpenBeneathByWalk(base, path, flags, mode);
  if (fd < 0 && errno == ENOTDIR) {
    // A folder asked for and a link found at the end: said as the walk says it.
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.mode = 0;
    const int end = (int)syscall(SYS_openat2, base, relative.c_str(), &how, sizeof(how));
    struct stat st;
    const bool link = end >= 0 && fstat(end, &st) == 0 && S_ISLNK(st.st_mode);
    if (end >= 0) close(end);
    errno = link ? ELOOP : ENOTDIR;
  }
  return fd;
}

// The folder at `path` below `base`, made where missing, never through a
// link; its descriptor or -1 with errno (ELOOP: a link on the way).
static int WalkCreating(int base, const std::vector<std::string>& components) {
  int current = fcntl(base, F_DUPFD_CLOEXEC, 0);
  for (size_t i = 0; current >= 0 && i < components.size(); i++) {
    const char* name = components[i].c_str();
    int next = openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && (mkdirat(current, name, 0777) == 0 || errno == EEXIST))
      next = openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = next < 0 ? WalkFailure(current, name) : 0;
    close(current);
    current = next;
    errno = error;
  }
  return current;
}

static status_t WalkStatus(int error) {
  switch (error) {
    case ELOOP:
    case EXDEV:
      return B_NOT_ALLOWED;
    case ENOTDIR:
      return B_NOT_A_DIRECTORY;
    case EEXIST:
      return B_FILE_EXISTS;
    default:
      return B_ERROR;
  }
}

// True when both descriptors are the same node.
static bool SameNode(int a, int b) {
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

static NodeIdentity IdentityOf(const struct statx& sx) {
  NodeIdentity identity;
  identity.node = node_ref((int32)makedev(sx.stx_dev_major, sx.stx_dev_minor), (int64)sx.stx_ino);
  if ((sx.stx_mask & STATX_BTIME) != 0)
    identity.born = (int64)sx.stx_btime.tv_sec * 1000000000 + sx.stx_btime.tv_nsec;
  return identity;
}

bool IdentifyEntry(int folder, const char* name, NodeIdentity* identity) {
  struct statx sx;
  const int flags = AT_SYMLINK_NOFOLLOW | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
  if (statx(folder, name, flags, STATX_INO | STATX_BTIME, &sx) != 0) return false;
  *identity = IdentityOf(sx);
  return true;
}

bool RemoveIdentifiedEntry(int folder, const char* name, const NodeIdentity& identity) {
  struct statx sx;
  if (statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &sx) != 0)
    return errno == ENOENT;
  if (IdentityOf(sx) != identity) return false;
  return unlinkat(folder, name, S_ISDIR(sx.stx_mode) ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT;
}

// A folder object on the folder `fd` names, found at `path`: null when the
// path no longer leads there.
static BDirectory* AdoptFolder(int fd, const std::string& path) {
  BDirectory* folder = new BDirectory(path.c_str());
  if (folder->InitCheck() != B_OK || !SameNode(fd, folder->_Fd())) {
    delete folder;
    folder = nullptr;
  }
  return folder;
}

static std::string Below(const std::string& base, const std::string& relative) {
  if (relative.empty()) return base;
  return base == "/" ? "/" + relative : base + "/" + relative;
}

status_t CreatePathAt(const BDirectory* start, const char* path, BEntry* result) {
  if (start == nullptr || start->InitCheck() != B_OK || path == nullptr || result == nullptr)
    return B_BAD_VALUE;
  std::vector<std::string> components;
  if (!Components(path, &components)) return B_NOT_ALLOWED;
  const int fd = WalkCreating(start->_Fd(), components);
  if (fd < 0) return WalkStatus(errno);
  close(fd);
  return result->SetTo(Below(start->_Path(), Joined(components)).c_str());
}

status_t CreateFullPath(const char* path, BEntry* result) {
  BDirectory root("/");
  return CreatePathAt(&root, path, result);
}

status_t root_find_directory(directory_which which, BPath* path) {
  BPath full;
  if (find_directory(which, &full) != B_OK) return B_BAD_VALUE;
  std::string text = full.Path();
  std::string boot = platform::native_folders().boot;
  std::string relative;
  if (boot != "/" && text.compare(0, boot.size(), boot) == 0 &&
      (text.size() == boot.size() || text[boot.size()] == '/')) {
    relative = text.substr(boot.size());
  } else {
    // Outside the boot folder: drop the first component as the mount point.
    size_t second = text.find('/', 1);
    relative = second == std::string::npos ? std::string() : text.substr(second);
    if (boot == "/") relative = text;
  }
  while (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
  return path->SetTo(("/" + relative).c_str());
}

std::string EscapeControls(const char* text) {
  std::string result;
  for (const char* at = text != nullptr ? text : ""; *at != '\0'; at++) {
    const unsigned char c = (unsigned char)*at;
    if (c == '\\') {
      result += "\\\\";
    } else if (c == '\n') {
      result += "\\n";
    } else if (c == '\t') {
      result += "\\t";
    } else if (c == '\r') {
      result += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      char code[8];
      snprintf(code, sizeof(code), "\\x%02x", c);
      result += code;
    } else {
      result += (char)c;
    }
  }
  return result;
}

void WritePath(const BDirectory* folder, BFile* log) {
  if (folder == nullptr || log == nullptr) return;
  std::string text = EscapeControls(folder->_Path().c_str());
  if (text.empty() || text.back() != '/') text += "/";
  log->Write(text.data(), text.size());
}

DestManager::DestManager(PackAttrib* attributes)
    : removeUnpatched(false),
      createTopFolder(attributes != nullptr && attributes->createTopFolder),
      writeLog(false),
      cancelled(false),
      lastReplaceChoice(2),
      dontAsk(false),
      archiveFlags(0),
      fAttributes(attributes),
      fVolume(-1),
      fInstallPath(nullptr),
      fInstallFolder(nullptr),
      fLog(nullptr),
      fSubfolderCounter(0),
      fBlockSize(1024),
      fAsker(nullptr),
      fProgress(nullptr),
      fVersionReader(ReadAppVersion),
      fClock(system_time) {}

DestManager::~DestManager() {
  _CloseLog(false);
  ClearDestinationLists();
  delete fInstallFolder;
  free(fInstallPath);
}

int64 DestManager::AllocExtra(int64 size) const {
  int64 rest = size % fBlockSize;
  return rest == 0 ? 0 : fBlockSize - rest;
}

bool DestManager::ReadVersion(int folder, const char* name, int32 version[5]) const {
  return fVersionReader != nullptr && fVersionReader(folder, name, version);
}

void DestManager::ClearDestinationLists() {
  for (BDirectory* folder : fDefaultFolders) delete folder;
  for (BDirectory* folder : fCustomFolders) delete folder;
  fDefaultFolders.assign(fAttributes != nullptr ? fAttributes->defaultDests.CountItems() : 0,
                         nullptr);
  fCustomFolders.assign(fAttributes != nullptr ? fAttributes->customDests.CountItems() : 0,
                        nullptr);
}

bool DestManager::SetupInstall(const entry_ref* folder, const char* path, int32 volume,
                               ArchiveFolderItem*, bool) {
  removeUnpatched = false;
  cancelled = false;
  dontAsk = false;
  _CloseLog(false);
  fVolume = volume;
  free(fInstallPath);
  fInstallPath = nullptr;
  delete fInstallFolder;
  fInstallFolder = nullptr;
  if (path != nullptr) {
    fInstallPath = strdup(path);
  } else if (folder != nullptr) {
    fInstallFolder = new BDirectory(folder);
    if (fInstallFolder->InitCheck() != B_OK) {
      delete fInstallFolder;
      fInstallFolder = nullptr;
    }
  }
  BVolume target(volume);
  char name[B_FILE_NAME_LENGTH] = "";
  target.GetName(name);
  fBlockSize = 1024;
  ClearDestinationLists();
  fJournal.clear();
  fIncomplete = 0;
  BEntry temp;
  if (target.GetRootDirectory(&fRoot) != B_OK) {
    Alert("Error creating temporary directory on volume \"%s\".", name);
    return false;
  }
  // Where the volume's root is not writable, the rescue folder and the log
  // go to the user's home on that volume.
  BDirectory* logFolder = nullptr;
  BPath home;
  if (access(fRoot._Path().c_str(), W_OK) != 0 &&
      root_find_directory(B_USER_DIRECTORY, &home) == B_OK)
    logFolder = OpenFolder(Below(fRoot._Path(), home.Path() + 1), false);
  else
    logFolder = OpenFolder(fRoot._Path(), false);
  if (logFolder != nullptr) fLogFolder.SetTo(logFolder->_Path().c_str());
  const bool sameLogFolder = logFolder != nullptr && SameNode(logFolder->_Fd(), fLogFolder._Fd());
  delete logFolder;
  if (!sameLogFolder || CreatePathAt(&fLogFolder, "var/tmp", &temp) != B_OK) {
    Alert("Error creating temporary directory on volume \"%s\".", name);
    return false;
  }
  BDirectory* temporary = OpenFolder(temp._Path(), false);
  if (temporary == nullptr) {
    Alert("Error creating temporary directory on volume \"%s\".", name);
    return false;
  }
  _KeepUnfinishedRescues(temporary);
  // A rescue folder of this install's own, private to the user: it holds the
  // replaced entries until the end. Another install, in this process or
  // another, never shares it.
  static std::atomic<uint32> sInstalls{0};
  bool made = false;
  for (int attempt = 0; !made && attempt < 1000; attempt++) {
    char leaf[64];
    snprintf(leaf, sizeof(leaf), "%s%d-%u", kRescueFolderPrefix, (int)getpid(),
             (unsigned)++sInstalls);
    fRescuePath = Below(temporary->_Path(), leaf);
    if (mkdirat(temporary->_Fd(), leaf, 0700) == 0) {
      const int fd =
          openat(temporary->_Fd(), leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      made = fd >= 0 && fRescueFolder.SetTo(fRescuePath.c_str()) == B_OK &&
             SameNode(fd, fRescueFolder._Fd());
      if (fd >= 0) close(fd);
      break;
    }
    if (errno != EEXIST) break;
  }
  delete temporary;
  if (!made) {
    fRescuePath.clear();
    fRescueFolder.Unset();
    Alert("Error creating temporary directory on volume \"%s\".", name);
    return false;
  }
  fSubfolderCounter = 0;
  return true;
}

// The writer of a rescue folder "PackageInstaller<pid>-<n>", or 0.
static pid_t RescueWriter(const char* leaf) {
  const size_t prefix = strlen(kRescueFolderPrefix);
  if (strncmp(leaf, kRescueFolderPrefix, prefix) != 0) return 0;
  char* end = nullptr;
  const long pid = strtol(leaf + prefix, &end, 10);
  if (end == leaf + prefix || *end != '-' || end[1] < '0' || end[1] > '9' || pid <= 0) return 0;
  for (const char* at = end + 1; *at != '\0'; at++)
    if (*at < '0' || *at > '9') return 0;
  return (pid_t)pid;
}

// Removes the empty folders below `fd` (depth first, through one
// descriptor chain, at any depth); true when none is left, so that the
// folder holds no rescued entry.
static bool RemoveEmptyFolders(int fd) {
  platform::FolderWalk walk(fd);
  bool empty = true;
  while (walk.Next()) {
    const char* name = walk.Item().name.c_str();
    struct stat st;
    if (walk.Leaving()) {
      empty = unlinkat(walk.Folder(), name, AT_REMOVEDIR) == 0 && empty;
    } else if (fstatat(walk.Folder(), name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
               !S_ISDIR(st.st_mode) || !walk.Enter(st)) {
      empty = false;
    }
  }
  return empty && walk.Complete() && !walk.TooDeep();
}

// Renames the rescue folder `leaf` in `folder` to "Installer Rescued Items"
// and the clock in units of 10 ms, or the first later number not taken.
// The name given, or empty when the rename failed.
static std::string KeepRescuedItems(int folder, const std::string& leaf, bigtime_t clock) {
  for (int n = 0; n < 1000; n++) {
    char name[64];
    snprintf(name, sizeof(name), "Installer Rescued Items %lld", (long long)(clock / 10000) + n);
    if (renameat2(folder, leaf.c_str(), folder, name, RENAME_NOREPLACE) == 0) return name;
    if (errno != EEXIST) break;
  }
  return "";
}

void DestManager::_KeepUnfinishedRescues(BDirectory* temporary) {
  DIR* listing = fdopendir(fcntl(temporary->_Fd(), F_DUPFD_CLOEXEC, 0));
  if (listing == nullptr) return;
  std::vector<std::string> unfinished;
  while (struct dirent* entry = readdir(listing)) {
    // Ours only: another user's installs are theirs to look after.
    const pid_t writer = RescueWriter(entry->d_name);
    struct stat st;
    if (writer > 0 && writer != getpid() && kill(writer, 0) != 0 && errno == ESRCH &&
        fstatat(temporary->_Fd(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == geteuid())
      unfinished.push_back(entry->d_name);
  }
  closedir(listing);
  for (const std::string& leaf : unfinished) {
    const int fd =
        openat(temporary->_Fd(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    const bool empty = RemoveEmptyFolders(fd);
    close(fd);
    if (empty && unlinkat(temporary->_Fd(), leaf.c_str(), AT_REMOVEDIR) == 0) continue;
    // What an install that never finished moved aside is the user's: it
    // stays, under the name a failed restore gives, and the user is told.
    const std::string kept = KeepRescuedItems(temporary->_Fd(), leaf, fClock());
    const std::string where = Below(temporary->_Path(), kept.empty() ? leaf : kept);
    Alert("An earlier install did not finish. The items it replaced are kept in \"%s\".",
          where.c_str());
  }
}

BDirectory* DestManager::_VolumePath(const char* path, bool create, const char* failure) {
  std::string relative = path;
  if (path[0] == '/') {
    // Only the volume form: "/boot/rest" is "rest" inside the install volume.
    if (strncmp(path, "/boot", 5) != 0 || (path[5] != '/' && path[5] != '\0')) {
      Alert("Error creating custom pathname \"%s\".", path);
      return nullptr;
    }
    relative = path + 5;
  }
  std::vector<std::string> components;
  if (!Components(relative.c_str(), &components)) {
    Alert(failure, path);
    return nullptr;
  }
  // On the boot volume the platform's folders are this system's own
  // ("home" is the user's home, "apps" the suite's applications folder);
  // other volumes, and places the platform does not name, keep its layout
  // below their root.
  std::string native;
  BVolume boot;
  if (BVolumeRoster().GetBootVolume(&boot) == B_OK && boot.Device() == fVolume) {
    const std::string literal = "/boot/" + Joined(components);
    native = platform::map_path(literal.c_str());
    if (native == literal) native.clear();
  }
  const std::string full = native.empty() ? Below(fRoot._Path(), Joined(components)) : native;
  BDirectory* folder = OpenFolder(full, create);
  if (folder == nullptr && create) Alert(failure, path);
  return folder;
}

// The folders an install trusts as they are: the volume's root and, on the
// boot volume, the platform's folders this system maps. Below them nothing
// is followed.
bool DestManager::_Anchor(const std::string& path, std::string* base, std::string* rest) const {
  const platform::NativeFolders native = platform::native_folders();
  const std::string anchors[] = {fRoot._Path(), native.home, native.settings, native.data,
                                 native.addOns, native.apps, native.temp};
  base->clear();
  for (const std::string& anchor : anchors) {
    if (anchor.empty() || anchor.size() <= base->size()) continue;
    const bool inside =
        path.compare(0, anchor.size(), anchor) == 0 &&
        (path.size() == anchor.size() || path[anchor.size()] == '/' || anchor == "/");
    if (inside) *base = anchor;
  }
  if (base->empty()) return false;
  *rest = path.substr(std::min(path.size(), base->size()));
  return true;
}

BDirectory* DestManager::OpenFolder(const std::string& path, bool create) const {
  std::string base, rest;
  std::vector<std::string> components;
  if (!_Anchor(path, &base, &rest) || !Components(rest.c_str(), &components)) return nullptr;
  int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseFd < 0 && create && create_directory(base.c_str(), 0777) == B_OK)
    baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseFd < 0) return nullptr;
  const int fd = create ? WalkCreating(baseFd, components)
                        : OpenBeneath(baseFd, rest.c_str(), O_RDONLY | O_DIRECTORY);
  close(baseFd);
  if (fd < 0) return nullptr;
  BDirectory* folder = AdoptFolder(fd, Below(base, Joined(components)));
  close(fd);
  return folder;
}

bool DestManager::StillInPlace(const BDirectory* folder) const {
  if (folder == nullptr || folder->InitCheck() != B_OK) return false;
  BDirectory* again = OpenFolder(folder->_Path(), false);
  const bool same = again != nullptr && SameNode(again->_Fd(), folder->_Fd());
  delete again;
  return same;
}

BDirectory* DestManager::_InstallFolder(bool create) {
  if (fInstallFolder == nullptr && fInstallPath != nullptr)
    fInstallFolder = _VolumePath(fInstallPath, create, kInstallFolderFailure);
  return fInstallFolder;
}

BDirectory* DestManager::_Resolve(DestItem* item, BDirectory** slot, bool create) {
  if (*slot != nullptr) return *slot;
  if (FindItem* find = dynamic_cast<FindItem*>(item)) {
    std::vector<std::string> matches;
    if (FetchQuery(find, &matches) != 0 || matches.empty()) return nullptr;
    int32 chosen = 0;
    if (matches.size() > 1) {
      chosen = fAsker != nullptr ? fAsker->ChooseLocation(find->title, matches) : 0;
      if (chosen < 0 || (size_t)chosen >= matches.size()) {
        cancelled = true;
        return nullptr;
      }
    }
    const std::string& found = matches[chosen];
    *slot = OpenFolder(found.substr(0, found.rfind('/')), false);
    return *slot;
  }
  if (item->code < 0) {
    *slot = _VolumePath(item->path, create, "Error creating custom pathname \"%s\".");
  } else {
    BPath relative;
    if (root_find_directory((directory_which)item->code, &relative) != B_OK) return nullptr;
    // The path is rooted at the volume: look it up below the install volume's root.
    *slot = _VolumePath(relative.Path() + 1, create, kInstallFolderFailure);
  }
  return *slot;
}

BDirectory* DestManager::_FileToPatch(BDirectory* folder, ArchivePatchItem* patch) {
  if (!StillInPlace(folder)) return nullptr;
  std::vector<platform::FolderItem> items;
  platform::list_folder(folder->_Fd(), &items);
  // In the kit's listing order, by name.
  std::sort(
      items.begin(), items.end(),
      [](const platform::FolderItem& a, const platform::FolderItem& b) { return a.name < b.name; });
  for (const platform::FolderItem& item : items) {
    struct stat st;
    if (fstatat(folder->_Fd(), item.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && st.st_size == patch->oldSize) {
      // The first listed; the node met here is the only one the patch
      // will rewrite.
      if (!IdentifyEntry(folder->_Fd(), item.name.c_str(), &patch->fileToPatchNode)) continue;
      BEntry(Below(folder->_Path(), item.name).c_str()).GetRef(&patch->fileToPatch);
      return folder;
    }
  }
  return nullptr;
}

BDirectory* DestManager::DirectoryFor(int32 destination, BDirectory* parent, bool custom,
                                      bool create, ArchivePatchItem* patch) {
  BDirectory* folder = nullptr;
  if (custom) {
    DestItem* item =
        fAttributes != nullptr ? fAttributes->customDests.ItemAt(destination) : nullptr;
    if (item == nullptr) {
      doError("Destination list index out of range. This package may be corrupt.");
      return nullptr;
    }
    folder = _Resolve(item, &fCustomFolders[destination], create);
  } else if (destination == -2) {
    folder = parent;
  } else if (destination == -1) {
    folder = _InstallFolder(create);
  } else if (destination >= 0 && fAttributes != nullptr) {
    DestItem* item = fAttributes->defaultDests.ItemAt(destination);
    if (item == nullptr) return nullptr;
    folder = _Resolve(item, &fDefaultFolders[destination], create);
  }
  if (folder != nullptr && patch != nullptr) return _FileToPatch(folder, patch);
  return folder;
}

int32 DestManager::FetchQuery(FindItem* item, std::vector<std::string>* result) {
  result->clear();
  if (item == nullptr) return -1;
  // Regular files of that size (and signature) on the install volume; the
  // signature goes into the query as data, never as predicate text.
  BQuery query;
  BVolume volume(fVolume);
  query.SetVolume(&volume);
  query.PushAttr("size");
  query.PushInt64(item->size);
  query.PushOp(B_EQ);
  if (item->signature != nullptr && item->signature[0] != '\0') {
    query.PushAttr("BEOS:APP_SIG");
    query.PushString(item->signature);
    query.PushOp(B_EQ);
    query.PushOp(B_AND);
  }
  if (query.Fetch() != B_OK) return -1;
  BEntry entry;
  while (query.GetNextEntry(&entry, false) == B_OK) {
    const std::string path = entry._Path();
    struct stat st;
    // The rescue folder holds what this install replaced: never a location.
    if (!fRescuePath.empty() && path.compare(0, fRescuePath.size() + 1, fRescuePath + "/") == 0)
      continue;
    if (LstatPath(path, &st) && S_ISREG(st.st_mode)) result->push_back(path);
  }
  // The chooser lists them in path order, whatever order the walk met them.
  std::sort(result->begin(), result->end());
  return 0;
}

void DestManager::SetInstallDir(BEntry* folder) {
  if (!createTopFolder || folder == nullptr) return;
  delete fInstallFolder;
  fInstallFolder = OpenFolder(folder->_Path(), false);
}

int32 DestManager::RememberFile(BEntry* created, BEntry*) {
  Step step;
  if (created == nullptr || !IdentifyEntry(AT_FDCWD, created->_Path().c_str(), &step.made))
    return 0;
  step.kind = kCreatedStep;
  step.path = created->_Path();
  fJournal.push_back(step);
  return 0;
}

void DestManager::RememberFile(const BDirectory* folder, const char* name) {
  Step step;
  if (!IdentifyEntry(folder->_Fd(), name, &step.made)) return;
  step.kind = kCreatedStep;
  step.path = Below(folder->_Path(), name);
  fJournal.push_back(step);
}

void DestManager::RememberRename(const BDirectory* folder, const char* from, const char* to) {
  Step step;
  step.kind = kRenamedStep;
  step.rescue.folder = folder->_Path();
  step.rescue.name = from;
  step.other = to;
  // Unidentified, it is never taken back (no node is the empty identity).
  IdentifyEntry(folder->_Fd(), "", &step.rescue.folderNode);
  IdentifyEntry(folder->_Fd(), to, &step.rescue.node);
  fJournal.push_back(step);
}

int32 DestManager::SafeDelete(BEntry* existing, BDirectory* folder, const NodeIdentity* met) {
  char name[B_FILE_NAME_LENGTH] = "";
  existing->GetName(name);
  DeleteItem record;
  record.folder = folder->_Path();
  record.name = name;
  const int from = folder->_Fd();
  const int rescue = fRescueFolder._Fd();
  // The entry this folder holds now, and only the one the decision met.
  bool moved = IdentifyEntry(from, name, &record.node) && (met == nullptr || record.node == *met) &&
               IdentifyEntry(from, "", &record.folderNode) && rescue >= 0;
  int into = rescue;
  if (moved && renameat2(from, name, rescue, name, RENAME_NOREPLACE) != 0) {
    moved = false;
    if (errno == EEXIST) {
      // A name rescued already: a subfolder of its own.
      char subName[B_FILE_NAME_LENGTH];
      snprintf(subName, sizeof(subName), "%s%d", kRescueSubfolderPrefix, (int)fSubfolderCounter++);
      if (mkdirat(rescue, subName, 0700) != 0 && errno != EEXIST) subName[0] = '\0';
      into = subName[0] != '\0'
                 ? openat(rescue, subName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                 : -1;
      moved = into >= 0 && renameat2(from, name, into, name, RENAME_NOREPLACE) == 0;
      record.subfolder = subName;
    }
  }
  // Another node put at the name between the look and the move goes back.
  NodeIdentity now;
  if (moved && (!IdentifyEntry(into, name, &now) || now != record.node)) {
    renameat2(into, name, from, name, RENAME_NOREPLACE);
    moved = false;
  }
  if (into >= 0 && into != rescue) close(into);
  if (!moved) {
    Alert("Error moving item \"%s\" to temporary directory.", name);
    return B_ERROR;
  }
  existing->SetTo(
      Below(fRescuePath, record.subfolder.empty() ? record.name : record.subfolder + "/" + name)
          .c_str());
  Step step;
  step.kind = kRescuedStep;
  step.rescue = record;
  fJournal.push_back(step);
  return B_OK;
}

// Removes the entry at `path` only when it is still the node this install
// made there: a folder only once it is empty again. True when it is gone
// (or was gone already); false when something not ours stands there.
// The folder is looked up below the volume without following links, so a
// folder swapped for a link since never leads the undo out of the install.
bool DestManager::_RemoveOwnEntry(const std::string& path, const NodeIdentity& made) const {
  const size_t slash = path.rfind('/');
  const std::string parentPath = slash == 0 ? "/" : path.substr(0, slash);
  std::unique_ptr<BDirectory> parent(OpenFolder(parentPath, false));
  struct stat st;
  if (parent == nullptr) return lstat(parentPath.c_str(), &st) != 0 && errno == ENOENT;
  return RemoveIdentifiedEntry(parent->_Fd(), path.c_str() + slash + 1, made);
}

// Puts an entry moved aside back into the folder it came from under its
// old name, beneath the folders' descriptors: only while the entry where
// it was put (in the rescue folder, or `renamed` in its own folder) is
// still that node and the folder's path (looked up without links) still
// leads to that very folder, never over an entry that took the name since.
bool DestManager::_PutBack(const DeleteItem& moved, const std::string* renamed) const {
  std::unique_ptr<BDirectory> folder(OpenFolder(moved.folder, false));
  NodeIdentity seen;
  if (folder == nullptr || !IdentifyEntry(folder->_Fd(), "", &seen) || seen != moved.folderNode)
    return false;
  const int holder = renamed != nullptr ? folder->_Fd() : fRescueFolder._Fd();
  const int from = moved.subfolder.empty()
                       ? fcntl(holder, F_DUPFD_CLOEXEC, 0)
                       : openat(holder, moved.subfolder.c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const char* now = renamed != nullptr ? renamed->c_str() : moved.name.c_str();
  bool back = from >= 0 && IdentifyEntry(from, now, &seen) && seen == moved.node &&
              renameat2(from, now, folder->_Fd(), moved.name.c_str(), RENAME_NOREPLACE) == 0;
  if (from >= 0) close(from);
  return back;
}

bool DestManager::_Undo(size_t mark) {
  bool complete = true;
  while (fJournal.size() > mark) {
    const Step step = fJournal.back();
    fJournal.pop_back();
    if (step.kind == kCreatedStep) {
      // Only the node this install made goes: an entry another program or
      // the user put at that name since, or a folder that now holds
      // something the install did not write, stays and is reported.
      if (!_RemoveOwnEntry(step.path, step.made)) {
        Alert("\"%s\" was changed after the install wrote it and was left in place.",
              step.path.c_str());
      }
    } else {
      // Back under its old name. What this install made at the name has
      // gone with its own step; an entry there now is someone else's, and
      // the one moved aside stays where it was put rather than take its
      // place.
      if (!_PutBack(step.rescue, step.kind == kRenamedStep ? &step.other : nullptr)) {
        Alert("Error restoring item \"%s\" to original location after cancelled install.",
              step.rescue.name.c_str());
        complete = false;
      }
    }
  }
  return complete;
}

bool DestManager::ReplacedSince(size_t mark) const {
  for (size_t i = mark; i < fJournal.size(); i++)
    if (fJournal[i].kind != kCreatedStep) return true;
  return false;
}

bool DestManager::UndoSince(size_t mark) {
  if (mark >= fJournal.size()) return true;
  const bool complete = _Undo(mark);
  if (!complete) fKeepRescue = true;
  return complete;
}

void DestManager::FinishInstall(bool restore) {
  bool complete = restore ? _Undo(0) : true;
  complete = complete && !fKeepRescue;
  fJournal.clear();
  fKeepRescue = false;
  if (!fRescuePath.empty()) {
    const size_t slash = fRescuePath.rfind('/');
    std::unique_ptr<BDirectory> temporary(OpenFolder(fRescuePath.substr(0, slash), false));
    if (!complete) {
      if (temporary == nullptr ||
          KeepRescuedItems(temporary->_Fd(), fRescuePath.substr(slash + 1), fClock()).empty())
        Alert("The items that could not be put back stay in \"%s\".", fRescuePath.c_str());
    } else {
      // Files are extracted without a sync each: the replaced ones go only
      // once the volume holds what replaced them.
      syncfs(fRescueFolder._Fd());
      // Emptied through its own descriptor and removed only while its name
      // in the temporary folder is still this very folder.
      NodeIdentity rescue;
      const bool removed =
          platform::remove_folder_contents(fRescueFolder._Fd()) &&
          IdentifyEntry(fRescueFolder._Fd(), "", &rescue) && temporary != nullptr &&
          RemoveIdentifiedEntry(temporary->_Fd(), fRescuePath.c_str() + slash + 1, rescue);
      if (!removed) {
        char name[B_FILE_NAME_LENGTH] = "";
        BVolume(fVolume).GetName(name);
        Alert("Some items could not be removed from the temporary directory on volume \"%s\".",
              name);
      }
    }
    fRescuePath.clear();
    fRescueFolder.Unset();
  }
  _CloseLog(true);
}

BFile* DestManager::LogFile() {
  if (fLog != nullptr) return fLog;
  std::string name;
  const char* package = fAttributes != nullptr ? fAttributes->name : nullptr;
  if (package != nullptr && package[0] != '\0') {
    const char* suffix = " Install Log";
    name.assign(package, strnlen(package, B_FILE_NAME_LENGTH - 1 - strlen(suffix)));
    for (char& c : name)
      if (c == '/') c = '_';
    name += suffix;
  } else {
    name = "Install Log";
  }
  // The log lies in the volume's root where the user may write there;
  // otherwise in the install folder, where the user looks for what the
  // install did (in the user's home on the volume for a package without
  // one).
  fLogAt.SetTo(fLogFolder._Path().c_str());
  if (!SameNode(fLogFolder._Fd(), fRoot._Fd())) {
    const BDirectory* install = _InstallFolder(true);
    if (install != nullptr && access(install->_Path().c_str(), W_OK) == 0) {
      fLogAt.SetTo(install->_Path().c_str());
      if (fLogAt.InitCheck() != B_OK || !SameNode(fLogAt._Fd(), install->_Fd()))
        fLogAt.SetTo(fLogFolder._Path().c_str());
    }
  }
  if (fLogAt.InitCheck() != B_OK) return nullptr;
  // Written into a new file of its own beside the name and put in place at
  // the end of the install: whatever stands at the name (a FIFO that would
  // stall the install, a hard link whose other name must not change) is
  // replaced, never written through.
  std::string temporary;
  const int fd = open_save_temporary_at(fLogAt._Fd(), name, 0644, &temporary);
  if (fd < 0) return nullptr;
  fLog = new BFile(PathOf(&fLogAt, temporary.c_str()).c_str(), B_READ_WRITE);
  const bool same = fLog->InitCheck() == B_OK && SameNode(fd, fLog->_Fd());
  close(fd);
  if (!same) {
    delete fLog;
    fLog = nullptr;
    unlinkat(fLogAt._Fd(), temporary.c_str(), 0);
    return nullptr;
  }
  fLogName = name;
  fLogTemporary = temporary;
  BNodeInfo(fLog).SetType("text/plain");
  return fLog;
}

void DestManager::_CloseLog(bool keep) {
  delete fLog;
  fLog = nullptr;
  if (fLogTemporary.empty()) return;
  const int folder = fLogAt._Fd();
  status_t status =
      keep ? put_save_temporary_at(folder, fLogTemporary, fLogName.c_str(), true) : (status_t)B_OK;
  if (status != B_OK) {
    // Something the log may not replace stands at its name (a folder): it
    // is kept under the first free name beside it.
    const std::string wanted = PathOf(&fLogAt, fLogName.c_str());
    std::string kept;
    for (int n = 2; n < 100 && kept.empty(); n++) {
      const std::string suffix = " " + std::to_string(n);
      const std::string name =
          fLogName.substr(0, std::min(fLogName.size(), B_FILE_NAME_LENGTH - 1 - suffix.size())) +
          suffix;
      const status_t put = put_save_temporary_at(folder, fLogTemporary, name.c_str(), false);
      if (put == B_OK) kept = name;
      if (put != B_FILE_EXISTS) break;
    }
    char text[2048];
    if (!kept.empty())
      FormatAlertText(text, sizeof(text),
                      "The install log could not be saved as \"%s\". It was saved as \"%s\".",
                      wanted.c_str(), PathOf(&fLogAt, kept.c_str()).c_str());
    else
      FormatAlertText(text, sizeof(text), "The install log could not be saved as \"%s\".",
                      wanted.c_str());
    doError(text);
  }
  if (!keep || status != B_OK) unlinkat(folder, fLogTemporary.c_str(), 0);
  fLogTemporary.clear();
}

void DestManager::Log(const char* text) {
  if (!writeLog) return;
  BFile* log = LogFile();
  if (log != nullptr) log->Write(text, strlen(text));
}

void DestManager::LogFolder(const BDirectory* folder) {
  if (writeLog) WritePath(folder, LogFile());
}

void DestManager::ReportFile(const char* name, const char* mode) {
  if (fProgress == nullptr) return;
  BMessage message(kInstallFile);
  if (mode != nullptr) message.AddString("mode", mode);
  message.AddString("filename", name);
  fProgress->Answer(&message);
}

int32 DestManager::ReportProgress(int64 bytes) {
  if (fProgress == nullptr) return 0;
  do {
    int64 part = bytes > INT32_MAX ? INT32_MAX : bytes;
    bytes -= part;
    BMessage message(kInstallBytes);
    message.AddInt32("bytes", (int32)part);
    if (fProgress->Answer(&message)) return B_CANCELED;
  } while (bytes > 0);
  return 0;
}
