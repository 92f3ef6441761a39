// BDirectory: folders listed in byte order, and making entries in them.
#include <Directory.h>
#include <File.h>
#include <PathMap.h>
#include <StoragePrivate.h>
#include <SymLink.h>

#include <dirent.h>
#include <errno.h>
#include <stddef.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

// Opens a folder, lists it from a sorted snapshot of its names, and resolves relative paths
// against it to find or make entries. The SetTo overloads lead to the one taking a BEntry, which
// opens the folder; failures stay in fStatus, which the other calls check. The first read, or a
// count made before it, loads all names into fNames. GetNextEntry, GetNextRef and GetNextDirents
// share the cursor fIndex, so mixing them continues one listing, and changes in the folder appear
// in it only after Rewind.
BDirectory::BDirectory() : fIndex(0), fNamesRead(false) {}

BDirectory::BDirectory(const char* path) : BDirectory() { SetTo(path); }

BDirectory::BDirectory(const entry_ref* ref) : BDirectory() { SetTo(ref); }

BDirectory::BDirectory(const node_ref* ref) : BDirectory() { SetTo(ref); }

BDirectory::BDirectory(const BEntry* entry) : BDirectory() { SetTo(entry); }

BDirectory::BDirectory(const BDirectory* dir, const char* path) : BDirectory() { SetTo(dir, path); }

status_t BDirectory::SetTo(const char* path) {
  Unset();
  BEntry entry(path, true);
  return SetTo(&entry);
}

status_t BDirectory::SetTo(const entry_ref* ref) {
  Unset();
  BEntry entry(ref, true);
  return SetTo(&entry);
}

status_t BDirectory::SetTo(const node_ref* ref) {
  Unset();
  if (ref == nullptr) return fStatus = B_BAD_VALUE;
  std::string path;
  // A node_ref holds only numbers, so the folder's path is looked up first and opened like any
  // other.
  if (!platform::folder_path(ref->device, ref->node, &path)) return fStatus = B_ENTRY_NOT_FOUND;
  return SetTo(path.c_str());
}

status_t BDirectory::SetTo(const BEntry* entry) {
  Unset();
  if (entry == nullptr) return fStatus = B_BAD_VALUE;
  if (entry->InitCheck() != B_OK) return fStatus = entry->InitCheck();
  // The entry may be a link that was not followed; building it again with traversal opens the
  // folder it leads to. O_DIRECTORY below makes opening anything but a folder fail.
  BEntry target(entry->_Path().c_str(), true);
  if (target.InitCheck() != B_OK) return fStatus = target.InitCheck();
  return _Open(target._Path(), O_RDONLY | O_DIRECTORY);
}

status_t BDirectory::SetTo(const BDirectory* dir, const char* path) {
  Unset();
  if (dir == nullptr || dir->InitCheck() != B_OK || path == nullptr) return fStatus = B_BAD_VALUE;
  return SetTo(dir->_Resolve(path).c_str());
}

void BDirectory::Unset() {
  BNode::Unset();
  fNames.clear();
  fIndex = 0;
  fNamesRead = false;
}

// Maps first, because it is the mapped form that decides: an absolute result stands alone, while a
// relative one such as "b/c" is joined to this folder's path.
std::string BDirectory::_Resolve(const char* path) const {
  std::string mapped = platform::map_path(path);
  if (!mapped.empty() && mapped[0] == '/') return mapped;
  return platform::join_path(_Path(), mapped);
}

status_t BDirectory::GetEntry(BEntry* entry) const {
  if (entry == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) return fStatus;
  return entry->SetTo(_Path().c_str());
}

status_t BDirectory::FindEntry(const char* path, BEntry* entry, bool traverse) const {
  if (entry == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK || path == nullptr) {
    entry->Unset();
    return fStatus != B_OK ? fStatus : B_BAD_VALUE;
  }
  status_t status = entry->SetTo(_Resolve(path).c_str(), traverse);
  // A BEntry may name a file that does not exist yet, so a successful SetTo does not prove that
  // anything was found.
  if (status == B_OK && !entry->Exists()) {
    entry->Unset();
    return B_ENTRY_NOT_FOUND;
  }
  return status;
}

bool BDirectory::Contains(const char* path, int32 nodeFlags) const {
  BEntry entry;
  if (FindEntry(path, &entry) != B_OK) return false;
  struct stat st;
  if (entry.GetStat(&st) != B_OK) return false;
  // A link is judged as a link, whatever it points to. What is neither link nor folder, a socket
  // for example, counts as a file.
  if (S_ISLNK(st.st_mode)) return (nodeFlags & B_SYMLINK_NODE) != 0;
  if (S_ISDIR(st.st_mode)) return (nodeFlags & B_DIRECTORY_NODE) != 0;
  return (nodeFlags & B_FILE_NODE) != 0;
}

status_t BDirectory::_ReadNames() {
  fNames.clear();
  fIndex = 0;
  // Opening "." anew gives the listing a read position and a descriptor of its own, so closedir
  // leaves the node's descriptor open.
  int fd = openat(_Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno_to_status(errno);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    // fdopendir takes over the descriptor only when it succeeds, so it is closed here, after errno
    // is saved from being overwritten by close.
    status_t status = errno_to_status(errno);
    close(fd);
    return status;
  }
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart. It is read again before closedir can change it.
    errno = 0;
    struct dirent* item = readdir(dir);
    if (item == nullptr) break;
    if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0) continue;
    fNames.push_back({item->d_name, item->d_ino, item->d_type});
  }
  status_t status = errno != 0 ? errno_to_status(errno) : B_OK;
  closedir(dir);
  std::sort(fNames.begin(), fNames.end());
  fNamesRead = true;
  return status;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse) {
  if (entry == nullptr) return B_BAD_VALUE;
  entry->Unset();
  if (fStatus != B_OK) return fStatus;
  if (!fNamesRead) {
    status_t status = _ReadNames();
    if (status != B_OK) return status;
  }
  while (fIndex < fNames.size()) {
    // The folder's path is resolved already: only a link needs more.
    std::string path = platform::join_path(_Path(), fNames[fIndex++].name);
    struct stat st;
    if (traverse && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        entry->SetTo(path.c_str(), true) == B_OK)
      return B_OK;
    // A link loop is still listed: as itself.
    entry->_SetResolved(path);
    return B_OK;
  }
  return B_ENTRY_NOT_FOUND;
}

int32 BDirectory::GetNextDirents(struct dirent* buffer, size_t length, int32 count) {
  if (buffer == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) return fStatus;
  if (!fNamesRead) {
    status_t status = _ReadNames();
    if (status != B_OK) return status;
  }
  char* at = reinterpret_cast<char*>(buffer);
  size_t used = 0;
  int32 given = 0;
  for (; given < count && fIndex < fNames.size(); given++) {
    const Listed& next = fNames[fIndex];
    // A record holds its name and the null, rounded up as the kernel's are.
    const size_t size =
        (offsetof(struct dirent, d_name) + next.name.size() + 1 + alignof(struct dirent) - 1) &
        ~(alignof(struct dirent) - 1);
    // A record that does not fit stays under the cursor for the next call.
    if (used + size > length) break;
    struct dirent* record = reinterpret_cast<struct dirent*>(at + used);
    record->d_ino = next.node;
    // Advances the cursor and stores the position after this record: the first one gets 1.
    record->d_off = (off_t)++fIndex;
    record->d_reclen = (unsigned short)size;
    record->d_type = next.type;
    memcpy(record->d_name, next.name.c_str(), next.name.size() + 1);
    used += size;
  }
  // Returning 0 means the end of the folder, so a buffer too small for even one record must fail
  // instead. The cursor has not moved, and a larger buffer can go on from there.
  if (given == 0 && count > 0 && fIndex < fNames.size()) return B_BAD_VALUE;
  return given;
}

status_t BDirectory::_ListedEntry(const char* name, BEntry* entry) const {
  // Only a single name is accepted: a slash would reach past this folder's own entries, and an
  // empty name would mean the folder itself.
  if (entry == nullptr || name == nullptr || name[0] == '\0' || strchr(name, '/') != nullptr)
    return B_BAD_VALUE;
  if (fStatus != B_OK) return fStatus;
  entry->_SetResolved(platform::join_path(_Path(), name));
  return B_OK;
}

status_t BDirectory::GetNextRef(entry_ref* ref) {
  if (ref == nullptr) return B_BAD_VALUE;
  BEntry entry;
  // Links are not followed, so the ref names the link and not its target.
  status_t status = GetNextEntry(&entry, false);
  if (status != B_OK) return status;
  return entry.GetRef(ref);
}

status_t BDirectory::Rewind() {
  if (fStatus != B_OK) return fStatus;
  // The names are dropped, not just the cursor reset, so the next call reads the folder afresh.
  fNames.clear();
  fIndex = 0;
  fNamesRead = false;
  return B_OK;
}

int32 BDirectory::CountEntries() {
  if (fStatus != B_OK) return fStatus;
  // Before the first GetNext the names read are the ones it will give:
  // counting a listing about to be read costs no second read.
  if (!fNamesRead) {
    status_t status = _ReadNames();
    if (status == B_OK) return (int32)fNames.size();
    // A failed read is tried again, and reported, by the first GetNext.
    fNames.clear();
    fNamesRead = false;
    return status;
  }
  // Counts anew without disturbing a listing under way: the old names are set aside and put back,
  // even when the read fails. With 2 of 5 names given and one file added since, this returns 6
  // while the listing goes on with the third of its 5.
  std::vector<Listed> keep;
  keep.swap(fNames);
  size_t index = fIndex;
  bool read = fNamesRead;
  status_t status = _ReadNames();
  int32 count = status == B_OK ? (int32)fNames.size() : status;
  fNames.swap(keep);
  fIndex = index;
  fNamesRead = read;
  return count;
}

status_t BDirectory::CreateDirectory(const char* path, BDirectory* dir) {
  if (fStatus != B_OK) return fStatus;
  if (path == nullptr || path[0] == '\0') return B_BAD_VALUE;
  std::string full = _Resolve(path);
  // Makes the last folder of the path only, unlike create_directory; the process's umask reduces
  // the 0777.
  if (mkdir(full.c_str(), 0777) != 0) return errno_to_status(errno);
  return dir != nullptr ? dir->SetTo(full.c_str()) : B_OK;
}

status_t BDirectory::CreateFile(const char* path, BFile* file, bool failIfExists) {
  if (fStatus != B_OK) return fStatus;
  if (path == nullptr || path[0] == '\0') return B_BAD_VALUE;
  // Unless failIfExists is set, a file already there is emptied.
  uint32 mode = B_READ_WRITE | B_CREATE_FILE | (failIfExists ? B_FAIL_IF_EXISTS : B_ERASE_FILE);
  BFile local;
  // Without a caller's file the new one is opened in `local` and closed on return.
  BFile* target = file != nullptr ? file : &local;
  return target->SetTo(_Resolve(path).c_str(), mode);
}

status_t BDirectory::CreateSymLink(const char* path, const char* linkToPath, BSymLink* link) {
  if (fStatus != B_OK) return fStatus;
  if (path == nullptr || path[0] == '\0' || linkToPath == nullptr) return B_BAD_VALUE;
  std::string full = _Resolve(path);
  // The link's text is stored as given, neither mapped nor resolved: a relative one counts from
  // the link's own folder, and its target need not exist.
  if (symlink(linkToPath, full.c_str()) != 0) return errno_to_status(errno);
  return link != nullptr ? link->SetTo(full.c_str()) : B_OK;
}

status_t create_directory(const char* path, mode_t mode) {
  if (path == nullptr || path[0] == '\0') return B_BAD_VALUE;
  std::string full = platform::absolute_path(path);
  // Makes each leading part in turn: "/a/b" gives "/a" at 2 and "/a/b" at 4, the end counting as a
  // slash. Starting at 1 skips the root.
  for (size_t at = 1; at <= full.size(); at++) {
    if (at != full.size() && full[at] != '/') continue;
    std::string part = full.substr(0, at);
    // A part that exists already is fine here, even if it is a file: then the next mkdir fails,
    // or, for the last part, the check below reports it.
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return errno_to_status(errno);
  }
  struct stat st;
  if (stat(full.c_str(), &st) != 0) return errno_to_status(errno);
  return S_ISDIR(st.st_mode) ? (status_t)B_OK : (status_t)B_NOT_A_DIRECTORY;
}
