// Installing catalogue items: replace policies, kept names, versions, and
// the extraction of folders, files, links and scripts.
#include "ItemExtract.h"

#include "Alerts.h"
#include "DestManager.h"

#include <NodeInfo.h>
#include <SafeSave.h>
#include <SymLink.h>

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>

const ReplaceAction kReplacePolicies[11] = {
    kAskUser,
    kNeverReplace,
    kRenameOld,
    kReplaceUnlessNewerVersion,
    kReplaceIfOlderCreation,
    kReplaceIfOlderModification,
    kMergeFolder,
    kUpdateOnly,
    kAskIfNotOlderVersion,
    kAskIfNewerCreation,
    kAskIfNewerModification,
};

static const char* const kReplaceKindLines[4] = {
    nullptr,
    "with a newer version already exists in\n\"",
    "with a newer creation time already exists in\n\"",
    "with a newer modification time already exists in\n\"",
};

void ReplaceText(char* buffer, size_t size, int32 kind, const char* name, const char* folderPath) {
  if (kind <= 0 || kind > 3)
    FormatAlertText(buffer, size, "An item with the name \"%s\" already exists in\n\"%s\"", name,
                    folderPath);
  else
    FormatAlertText(buffer, size, "An item named \"%s\"\n%s%s\"", name, kReplaceKindLines[kind],
                    folderPath);
}

void AppendPostfix(char* buffer, int32 size, const char* postfix, int32 at) {
  if (size <= 0) return;
  int32 length = (int32)strlen(postfix);
  if (at < 0) at = (int32)strnlen(buffer, size - 1);
  if (at + length + 1 > size) at = size - 1 - length;
  if (at < 0) {
    // The postfix alone is too long: keep its end.
    postfix += -at;
    at = 0;
  }
  memmove(buffer + at, postfix, strlen(postfix) + 1);
}

int32 CompareVersions(const int32 a[5], const int32 b[5]) {
  for (int i = 0; i < 5; i++) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

// Renames `name` in the open folder to a free name with the postfix (see
// RenameExisting) by its descriptor, never replacing an entry; the name
// given in *kept.
static status_t RenameExistingAt(const BDirectory* folder, const char* name, const char* postfix,
                                 DestManager* dest, std::string* kept) {
  char first[B_FILE_NAME_LENGTH];
  snprintf(first, sizeof(first), "%s", name);
  AppendPostfix(first, sizeof(first), postfix, -1);
  char candidate[B_FILE_NAME_LENGTH];
  strcpy(candidate, first);
  for (int32 counter = 1;; counter++) {
    if (renameat2(folder->_Fd(), name, folder->_Fd(), candidate, RENAME_NOREPLACE) == 0) {
      *kept = candidate;
      if (dest != nullptr) dest->RememberRename(folder, name, candidate);
      return B_OK;
    }
    if (errno != EEXIST) return errno == ENOENT ? (status_t)B_ENTRY_NOT_FOUND : (status_t)B_ERROR;
    if (counter == 2147483646) {
      doError("Could not create a unique file name!");
      return B_ERROR;
    }
    char next[B_FILE_NAME_LENGTH + 32];
    snprintf(next, sizeof(next), "%s%d", postfix, (int)counter);
    strcpy(candidate, first);
    AppendPostfix(candidate, sizeof(candidate), next, -1);
  }
}

status_t RenameExisting(BDirectory* folder, BEntry* entry, const char* postfix, DestManager* dest) {
  if (entry == nullptr) return 0;
  char name[B_FILE_NAME_LENGTH];
  entry->GetName(name);
  std::string kept;
  const status_t status = RenameExistingAt(folder, name, postfix, dest, &kept);
  if (status == B_OK) entry->SetTo((folder->_Path() + "/" + kept).c_str());
  return status;
}

// Formats one "%s" into a text and shows it as a Continue/Cancel question
// about an item that failed; "Continue" passes over it, noted as missing.
static int32 AskContinue(DestManager* dest, const char* format, const char* argument) {
  char text[1024];
  FormatAlertText(text, sizeof(text), format, argument);
  if (!askContinue(text)) return B_CANCELED;
  dest->NoteIncomplete();
  return 0;
}

// An attribute the file system would not take is no damaged package: the
// question says which and why.
static int32 AskAttributeFailure(DestManager* dest, InstallPack* package, const char* name) {
  char text[1024];
  FormatAlertText(text, sizeof(text), "The file \"%s\" could not be given its attribute %s.", name,
                  package->Reader()->AttributeFailure().c_str());
  if (!askContinue(text)) return B_CANCELED;
  dest->NoteIncomplete();
  return 0;
}

// Whether the item belongs to one of the chosen groups and to this platform.
static bool Chosen(const ArchiveItem* item, uint32 groups) {
  return (item->groups & groups) != 0 && DestManager::InstallPlatform(item->platforms);
}

// The folder an item goes into; null after a cancel (*status B_CANCELED)
// or when it cannot be found (*status the answer to the question).
static BDirectory* ItemFolder(ArchiveItem* item, BDirectory* parent, DestManager* dest,
                              int32* status) {
  if (dest->cancelled) {
    *status = B_CANCELED;
    return nullptr;
  }
  BDirectory* folder = dest->DirectoryFor(item->destination, parent, item->custom, true, nullptr);
  // The folder must still be where its path leads without links: an
  // earlier item may have replaced a folder on the way by a link.
  if (folder != nullptr && !dest->StillInPlace(folder)) folder = nullptr;
  if (folder == nullptr)
    *status = AskContinue(dest, "Destination directory for \"%s\" could not be found.", item->name);
  return folder;
}

static void LogLine(DestManager* dest, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
static void LogLine(DestManager* dest, const char* format, ...) {
  if (!dest->writeLog) return;
  // Whole, however long its paths: a line cut short would lose its end
  // of line and could end inside a character.
  va_list args;
  va_start(args, format);
  const std::string text = FormatText(format, args);
  va_end(args);
  dest->Log(text.c_str());
}

bool ArchiveItem::HandleExisting(BDirectory* folder, BEntry* existing, bool& skip,
                                 DestManager* dest, int32* status) {
  skip = false;
  if (replacePolicy < 0 || replacePolicy > 10) {
    doError("Unrecognized replacement option encountered.");
    skip = true;
    return false;
  }
  int32 kind = 0;
  bool ask = false;
  // The entry as the folder holds it (never through a path that a swapped
  // folder could lead elsewhere): the one the decision is about, and the
  // only one moved aside.
  char existingName[B_FILE_NAME_LENGTH] = "";
  existing->GetName(existingName);
  const int at = folder->_Fd();
  NodeIdentity met;
  struct statx sx;
  const bool found =
      statx(at, existingName, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0 &&
      IdentifyEntry(at, existingName, &met);
  const time_t modified = found ? (time_t)sx.stx_mtime.tv_sec : 0;
  const time_t born = !found                             ? 0
                      : (sx.stx_mask & STATX_BTIME) != 0 ? (time_t)sx.stx_btime.tv_sec
                                                         : modified;
  int32 theirs[5];
  switch (kReplacePolicies[replacePolicy]) {
    case kAskUser:
    case kMergeFolder:
      ask = true;
      break;
    case kNeverReplace:
      skip = true;
      return false;
    case kRenameOld:
      RenameExisting(folder, existing, ".old", dest);
      return true;
    case kReplaceUnlessNewerVersion:
      if (dest->ReadVersion(at, existingName, theirs) && CompareVersions(theirs, version) > 0) {
        skip = true;
        return false;
      }
      break;
    case kReplaceIfOlderCreation:
    case kReplaceIfOlderModification: {
      bool creation = kReplacePolicies[replacePolicy] == kReplaceIfOlderCreation;
      const time_t when = creation ? born : modified;
      if (!found || when >= (creation ? creationTime : modificationTime)) {
        skip = true;
        return false;
      }
      break;
    }
    case kUpdateOnly:
      break;
    case kAskIfNotOlderVersion:
      if (dest->ReadVersion(at, existingName, theirs) && CompareVersions(theirs, version) >= 0) {
        ask = true;
        kind = 1;
      }
      break;
    case kAskIfNewerCreation:
    case kAskIfNewerModification: {
      bool creation = kReplacePolicies[replacePolicy] == kAskIfNewerCreation;
      const time_t when = creation ? born : modified;
      if ((creation ? creationTime : modificationTime) < when) {
        ask = true;
        kind = creation ? 2 : 3;
      }
      break;
    }
  }
  if (ask) {
    int32 answer = dest->lastReplaceChoice;
    if (!dest->dontAsk) {
      char text[1024];
      ReplaceText(text, sizeof(text), kind, existingName, folder->_Path().c_str());
      answer = dest->Asker() != nullptr
                   ? dest->Asker()->AskReplace(text, kind, dest->lastReplaceChoice, &dest->dontAsk)
                   : 0;
      if (answer == (int32)B_CANCELED) {
        skip = true;
        *status = B_CANCELED;
        return false;
      }
      dest->lastReplaceChoice = (int16)answer;
    }
    if (answer == 1) {
      RenameExisting(folder, existing, ".old", dest);
      return true;
    }
    if (answer != 2) {
      skip = true;
      return false;
    }
  }
  // An entry that could not be moved aside stays, and the item with it.
  if (dest->SafeDelete(existing, folder, found ? &met : nullptr) != B_OK) {
    skip = true;
    return false;
  }
  return true;
}

bool ArchiveFolderItem::HandleExisting(BDirectory* folder, BEntry* existing, bool& skip,
                                       DestManager* dest, int32* status) {
  struct stat st;
  // A link is never a folder here: merging through it would leave the volume.
  char name[B_FILE_NAME_LENGTH] = "";
  existing->GetName(name);
  if (replacePolicy == 6 && fstatat(folder->_Fd(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(st.st_mode)) {
    skip = false;
    return false;
  }
  return ArchiveItem::HandleExisting(folder, existing, skip, dest, status);
}

// The process's file-creation mask, read without changing it (setting and
// restoring it would race with other threads creating files).
static mode_t CreationMask() {
  FILE* status = fopen("/proc/self/status", "r");
  unsigned int mask = 022;
  if (status != nullptr) {
    char line[256];
    while (fgets(line, sizeof(line), status) != nullptr) {
      if (sscanf(line, "Umask: %o", &mask) == 1) break;
    }
    fclose(status);
  }
  return (mode_t)mask & 0777;
}

void ArchiveItem::ISetType(const BDirectory* folder, const char* name, DestManager*) {
  const int fd = folder->_Fd();
  const struct timespec times[2] = {{0, UTIME_OMIT}, {InstalledTime(), 0}};
  struct stat st;
  if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISLNK(st.st_mode)) {
    utimensat(fd, name, times, AT_SYMLINK_NOFOLLOW);
    return;
  }
  // The node itself, and only while it is the one just looked at.
  const int node = openat(fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (node < 0) return;
  struct stat opened;
  if (fstat(node, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino) {
    const mode_t mode = InstalledMode();
    fchmod(node, mode);
    if ((mode & 0111) != 0) platform::update_mime_info_at(fd, name);
    futimens(node, times);
  }
  close(node);
}

// The stored permission bits as the creation mask allows: never more open
// than the package says (a 0600 file stays private).
mode_t ArchiveItem::InstalledMode() const { return (mode_t)permissions & 0777 & ~CreationMask(); }

mode_t ArchivePatchItem::InstalledMode() const {
  return modeStored ? ArchiveItem::InstalledMode() : fPatchedMode;
}

time_t ArchivePatchItem::InstalledTime() const {
  return timeStored ? ArchiveItem::InstalledTime() : time(nullptr);
}

void ArchiveFileItem::ISetType(const BDirectory* folder, const char* name, DestManager* dest) {
  if (mimeType != nullptr && mimeType[0] != '\0')
    platform::update_mime_info_at(folder->_Fd(), name, mimeType, true);
  ArchiveItem::ISetType(folder, name, dest);
}

// Looks up an existing entry of the item's name (links not followed) and
// applies the policy. Sets *entry to the item's name in the folder (the
// policy may move an old entry away and leave *entry naming where it went;
// see *existed) and *create; false when the item is skipped, with *status
// B_CANCELED when the user cancelled.
static bool ResolveExisting(ArchiveItem* item, BDirectory* folder, DestManager* dest, BEntry* entry,
                            bool* create, int32* status, bool* existed) {
  entry->SetTo((folder->_Path() + "/" + item->name).c_str());
  struct stat st;
  *existed = fstatat(folder->_Fd(), item->name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  *create = true;
  if (!*existed) return item->replacePolicy != 7;
  bool skip = false;
  *create = item->HandleExisting(folder, entry, skip, dest, status);
  return !skip;
}

int32 ArchiveItem::ExtractItem(InstallPack*, BDirectory*, DestManager*, uint32, bool,
                               BDirectory** output) {
  if (output != nullptr) *output = nullptr;
  return 0;
}

int32 ArchiveFolderItem::ExtractItem(InstallPack* package, BDirectory* parent, DestManager* dest,
                                     uint32 groups, bool, BDirectory** output) {
  *output = nullptr;
  if (!Chosen(this, groups)) return 0;
  if (topLevel && !dest->createTopFolder) {
    BDirectory* folder = dest->DirectoryFor(destination, parent, custom, true, nullptr);
    *output = folder != nullptr ? dest->OpenFolder(folder->_Path(), false) : nullptr;
    return 0;
  }
  int32 unreachable = 0;
  BDirectory* folder = ItemFolder(this, parent, dest, &unreachable);
  if (folder == nullptr) return unreachable;
  int32 status = 0;
  bool create = true, existed = false;
  BEntry existing;
  bool install = ResolveExisting(this, folder, dest, &existing, &create, &status, &existed);
  std::string path = folder->_Path() + "/" + name;
  struct stat st;
  if (install && !create &&
      !(fstatat(folder->_Fd(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)))
    install = false;
  if (!install) {
    if (status != (int32)B_CANCELED && !dest->cancelled &&
        dest->ReportProgress(size) == (int32)B_CANCELED)
      return B_CANCELED;
    return status;
  }
  if (create) {
    if (mkdirat(folder->_Fd(), name, 0777) != 0)
      return errno == EEXIST ? (int32)B_FILE_EXISTS : (int32)B_ERROR;
    dest->RememberFile(folder, name);
  }
  BDirectory* out = dest->OpenFolder(path, false);
  if (out == nullptr)
    return AskContinue(dest, "Destination directory for \"%s\" could not be found.", name);
  dest->LogFolder(folder);
  LogLine(dest, "%s/\n\tType: Folder\n", EscapeControls(name).c_str());
  BEntry outEntry(path.c_str());
  if (topLevel) dest->SetInstallDir(&outEntry);
  int32 result = 0;
  if (dataOffset >= 0) {
    if (topLevel) doError("Extracting attrs for top dir!");
    result = package->ExtractFile(out, dataOffset);
  }
  *output = out;
  return result;
}

// The file `name` in the folder, created exclusively and never through a
// link; B_OK or the failure.
static status_t CreateExclusive(const BDirectory* folder, const char* name, mode_t mode) {
  int fd = openat(folder->_Fd(), name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return errno == EEXIST ? (status_t)B_FILE_EXISTS : (status_t)B_ERROR;
  close(fd);
  return B_OK;
}

namespace {

// A temporary entry of the install's own, a name in an open folder (which
// outlives it): removed by that folder's descriptor however the step that
// made it ends, unless Keep() hands it on under its final name.
class OwnedTemporary {
 public:
  OwnedTemporary(const BDirectory* folder, const std::string& name)
      : fFolder(folder), fName(name) {}
  OwnedTemporary(const OwnedTemporary&) = delete;
  OwnedTemporary& operator=(const OwnedTemporary&) = delete;
  ~OwnedTemporary() {
    if (!fKept) unlinkat(fFolder->_Fd(), fName.c_str(), 0);
  }
  const std::string& Name() const { return fName; }
  std::string Path() const { return fFolder->_Path() + "/" + fName; }
  void Keep() { fKept = true; }

 private:
  const BDirectory* fFolder;
  std::string fName;
  bool fKept = false;
};

}  // namespace

// Writes the item's stored contents and attributes into a temporary beside
// `path` and renames it there: a kill or a failure half way never leaves a
// half file under the item's name. The entry it made, or the failure.
static int32 ExtractWhole(InstallPack* package, int64 dataOffset, const BDirectory* folder,
                          const char* name, BEntry* made) {
  const std::string path = folder->_Path() + "/" + name;
  // Private while written; the item's own mode is set once it is in place.
  // Not synced file by file: the install syncs its volume once before it
  // lets go of the files it replaced.
  SafeSave save(folder->_Fd(), name, 0600, kSafeSaveNoSync);
  if (save.InitCheck() != B_OK) return save.InitCheck();
  // Written through the kit by its name in the folder; the descriptor
  // check below makes sure it is the temporary the save made.
  BFile file(folder, save.TemporaryPath().c_str(), B_READ_WRITE);
  struct stat written, opened;
  if (file.InitCheck() != B_OK || fstat(save.FD(), &written) != 0 ||
      file.GetStat(&opened) != B_OK || written.st_ino != opened.st_ino ||
      written.st_dev != opened.st_dev)
    return B_ERROR;
  int32 result = package->ExtractFile(&file, dataOffset);
  file.Unset();
  // The old entry has moved away: anything at the name now is not ours to
  // replace.
  struct stat st;
  if (result == 0 && fstatat(folder->_Fd(), name, &st, AT_SYMLINK_NOFOLLOW) == 0)
    result = B_FILE_EXISTS;
  if (result != 0) {
    save.Discard();
    return result;
  }
  result = save.Commit();
  if (result == 0) made->SetTo(path.c_str());
  return result;
}

int32 ArchiveFileItem::ExtractItem(InstallPack* package, BDirectory* parent, DestManager* dest,
                                   uint32 groups, bool skip, BDirectory** output) {
  if (output != nullptr) *output = nullptr;
  if (!Chosen(this, groups)) return 0;
  if (skip) return dest->cancelled ? 0 : dest->ReportProgress(dest->AllocSize(size));
  dest->ReportFile(name);
  int32 unreachable = 0;
  BDirectory* folder = ItemFolder(this, parent, dest, &unreachable);
  if (folder == nullptr) return unreachable;
  int32 status = 0;
  bool create = true, existed = false;
  // What the replace policy moves aside comes back when the new file does
  // not complete (a full disk answered with "continue" keeps the old file).
  const size_t mark = dest->JournalMark();
  BEntry made;
  bool install = ResolveExisting(this, folder, dest, &made, &create, &status, &existed) && create;
  if (!install) {
    if (status == (int32)B_CANCELED) return status;
    return dest->cancelled ? 0 : dest->ReportProgress(dest->AllocSize(size));
  }
  int32 result = ExtractWhole(package, dataOffset, folder, name, &made);
  if (result != 0) {
    dest->UndoSince(mark);
    if (result == (int32)B_CANCELED) return B_CANCELED;
    if (result == (int32)B_FILE_EXISTS)
      return AskContinue(dest, "Error creating new file \"%s\".", name);
    if (!package->Reader()->AttributeFailure().empty())
      return AskAttributeFailure(dest, package, name);
    return AskContinue(dest, "Encountered an error when decompressing the file \"%s\".", name);
  }
  dest->RememberFile(folder, name);
  int64 extra = dest->AllocExtra(size);
  if (extra != 0 && dest->ReportProgress(extra) == (int32)B_CANCELED) return B_CANCELED;
  dest->LogFolder(folder);
  LogLine(dest, "%s\n\tSize: %lld bytes\t\tType: %s\n", EscapeControls(name).c_str(),
          (long long)size,
          mimeType != nullptr && mimeType[0] != '\0' ? EscapeControls(mimeType).c_str() : "N/A");
  ISetType(folder, name, dest);
  return 0;
}

int32 ArchiveLinkItem::ExtractItem(InstallPack* package, BDirectory* parent, DestManager* dest,
                                   uint32 groups, bool skip, BDirectory** output) {
  if (output != nullptr) *output = nullptr;
  // A link in a skipped folder has no folder to go into: its destination
  // would lead elsewhere (the install folder, one level up). Links take
  // no part in the progress.
  if (skip || !Chosen(this, groups)) return 0;
  int32 unreachable = 0;
  BDirectory* folder = ItemFolder(this, parent, dest, &unreachable);
  if (folder == nullptr) return unreachable;
  int32 status = 0;
  bool create = true, existed = false;
  BEntry existing;
  if (!ResolveExisting(this, folder, dest, &existing, &create, &status, &existed) || !create)
    return status;
  dest->ReportFile(name);
  std::string path = folder->_Path() + "/" + name;
  // The target is data, stored as given; symlinkat(2) never follows the new name.
  if (symlinkat(linkTarget != nullptr ? linkTarget : "", folder->_Fd(), name) != 0)
    return AskContinue(dest, "Error creating symbolic link \"%s\".", name);
  dest->RememberFile(folder, name);
  if (dataOffset >= 0) {
    // Links hold no user attributes on this system: the link's node takes
    // none (and never passes them on to its target); their restore fails
    // without harm to the link.
    BSymLink link(path.c_str());
    package->ExtractFile(&link, dataOffset);
  }
  dest->LogFolder(folder);
  LogLine(dest, "%s\n\tSymblic link to %s\n", EscapeControls(name).c_str(),
          EscapeControls(linkTarget).c_str());
  ISetType(folder, name, dest);
  return 0;
}

// Runs the script at `script` in `folder`, its output going to the log.
// The child's exit status; -1 when it could not be started or waited for.
static int32 RunScript(const std::string& script, const BDirectory* folder, DestManager* dest) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return -1;
  }
  if (child == 0) {
    close(pipeEnds[0]);
    if (fchdir(folder->_Fd()) != 0) _exit(127);
    dup2(pipeEnds[1], 1);
    dup2(pipeEnds[1], 2);
    char* argv[] = {const_cast<char*>(script.c_str()), nullptr};
    execv(script.c_str(), argv);
    _exit(127);  // not started: a failure, never success
  }
  close(pipeEnds[1]);
  char block[1024];
  ssize_t got;
  while ((got = read(pipeEnds[0], block, sizeof(block))) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (dest->writeLog) {
      BFile* log = dest->LogFile();
      if (log != nullptr) log->Write(block, got);
    }
  }
  close(pipeEnds[0]);
  int waitStatus = 0;
  pid_t done;
  while ((done = waitpid(child, &waitStatus, 0)) < 0 && errno == EINTR) {
  }
  if (done != child) return -1;
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

int32 ArchiveScriptItem::ExtractItem(InstallPack* package, BDirectory* parent, DestManager* dest,
                                     uint32 groups, bool skip, BDirectory** output) {
  if (output != nullptr) *output = nullptr;
  if ((this->groups & groups) == 0) return 0;
  if (skip) return dest->ReportProgress(dest->AllocSize(size));
  dest->ReportFile(name);
  int32 unreachable = 0;
  BDirectory* folder = ItemFolder(this, parent, dest, &unreachable);
  if (folder == nullptr) return unreachable;
  // A unique name of our own in the private rescue folder.
  char leaf[32] = "";
  status_t made = B_FILE_EXISTS;
  for (int n = 1; made == B_FILE_EXISTS && n < 100000; n++) {
    snprintf(leaf, sizeof(leaf), "tmpscript%05d", n);
    made = CreateExclusive(dest->RescueFolder(), leaf, 0700);
  }
  if (made != B_OK) return AskContinue(dest, "Error creating new file \"%s\".", name);
  OwnedTemporary scriptEntry(dest->RescueFolder(), leaf);
  const std::string script = scriptEntry.Path();
  bool run = true;
  if ((dest->archiveFlags & 1) != 0) {
    if (dest->ReportProgress(size) == (int32)B_CANCELED) return B_CANCELED;
  } else {
    BFile file(script.c_str(), B_READ_WRITE);
    int32 result = file.InitCheck() == B_OK ? package->ExtractFile(&file, dataOffset) : B_ERROR;
    off_t written = -1;
    file.GetSize(&written);
    file.Unset();
    if (result != 0) {
      if (result == (int32)B_CANCELED) return B_CANCELED;
      return AskContinue(dest, "Encountered an error when decompressing the file \"%s\".", name);
    }
    if (written != size) {
      char text[1024];
      FormatAlertText(text, sizeof(text),
                      "Warning, input and output file sizes do not match. The file \"%s\" may be "
                      "corrupt.",
                      name);
      doError(text);
      run = false;
    }
  }
  int32 result = 0;
  int64 extra = dest->AllocExtra(size);
  if (extra != 0 && dest->ReportProgress(extra) == (int32)B_CANCELED) result = B_CANCELED;
  if (run && result == 0) {
    LogLine(dest, "Executing shell script %s\n", EscapeControls(name).c_str());
    chmod(script.c_str(), 0700);
    int32 exit = RunScript(script, folder, dest);
    PackAttrib* attributes = dest->Attributes();
    if (exit != 0 && attributes != nullptr && attributes->scriptFailureFails) result = -1;
  }
  return result;
}

namespace {

// The file a patch item rewrites: its folder opened again below the volume
// without following links, and the regular file in it that the patch stage
// met. Everything the patch writes is made and renamed beneath that
// folder's descriptor, so a folder moved or swapped for a link meanwhile
// never leads the patch out of the install.
struct PatchTarget {
  std::string oldPath;
  std::string oldName;
  std::unique_ptr<BDirectory> folder;
  struct stat oldStat;
  NodeIdentity judged;  // the only node "remove unpatched" may delete
};

}  // namespace

// Creates, exclusively and private, the first of the files leaf(0),
// leaf(1), ... that is free in `folder`, under a name no user file has;
// its name in *made, false when none could be made.
template <typename Leaf>
static bool CreateFirstFree(const BDirectory* folder, Leaf leaf, std::string* made) {
  status_t status = B_FILE_EXISTS;
  for (int32 n = 0; status == B_FILE_EXISTS && n < INT32_MAX; n++) {
    *made = leaf(n);
    status = CreateExclusive(folder, made->c_str(), 0600);
  }
  return status == B_OK;
}

static std::string DiffLeaf(int32 n) {
  char leaf[32];
  snprintf(leaf, sizeof(leaf), "tmpatch_0%d", (int)n);
  return leaf;
}

// Finds again the regular file the patch stage met (the same node, in its
// folder reached below the volume without links); false after showing
// that it is no longer there.
static bool FindPatchTarget(const ArchivePatchItem* item, DestManager* dest, PatchTarget* target) {
  const std::string& oldPath = target->oldPath;
  target->oldName = oldPath.substr(oldPath.rfind('/') + 1);
  target->folder.reset(dest->OpenFolder(oldPath.substr(0, oldPath.rfind('/')), false));
  const char* oldName = target->oldName.c_str();
  if (target->folder != nullptr &&
      fstatat(target->folder->_Fd(), oldName, &target->oldStat, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(target->oldStat.st_mode) &&
      IdentifyEntry(target->folder->_Fd(), oldName, &target->judged) &&
      target->judged == item->fileToPatchNode)
    return true;
  char text[1024];
  FormatAlertText(text, sizeof(text), "The file to patch for \"%s\" is no longer there.",
                  item->name);
  doError(text);
  return false;
}

// Extracts the item's difference file into the temporary `diff`, setting
// *diffSize; 0, or the failure after showing it (a cancel silently).
static int32 ExtractDiff(InstallPack* package, int64 dataOffset, const BDirectory* rescue,
                         const OwnedTemporary& diff, const char* name, int64* diffSize) {
  BFile file(rescue, diff.Name().c_str(), B_READ_WRITE);
  int32 result = file.InitCheck() == B_OK ? package->ExtractFile(&file, dataOffset) : B_ERROR;
  off_t written = 0;
  file.GetSize(&written);
  *diffSize = written;
  if (result != 0 && result != (int32)B_CANCELED) {
    char text[1024];
    FormatAlertText(text, sizeof(text), "Encountered error when decompressing patch for \"%s\".",
                    name);
    doError(text);
  }
  return result;
}

// After the patched file took its place: the unpatched file (`unpatchedName`
// in the target's folder) goes when the install asks for it, unless another
// program has put a file of its own at that name since.
static void RemoveUnpatched(const PatchTarget& target, const std::string& unpatchedName,
                            DestManager* dest) {
  if (!dest->removeUnpatched ||
      RemoveIdentifiedEntry(target.folder->_Fd(), unpatchedName.c_str(), target.judged))
    return;
  char text[1024];
  FormatAlertText(text, sizeof(text),
                  "\"%s\" was changed after it was patched and was left in place.",
                  (target.folder->_Path() + "/" + unpatchedName).c_str());
  doError(text);
}

static void LogPatched(DestManager* dest, const ArchivePatchItem* item, const PatchTarget& target) {
  dest->LogFolder(target.folder.get());
  LogLine(dest, "%s\n\tSize: %lld bytes", EscapeControls(item->name).c_str(),
          (long long)item->size);
  if (item->mimeType != nullptr && item->mimeType[0] != '\0')
    LogLine(dest, "\t\tType: %s\n", EscapeControls(item->mimeType).c_str());
  else
    LogLine(dest, "\n");
  LogLine(dest, "\tPatched from original: %s\n", EscapeControls(target.oldPath.c_str()).c_str());
}

// Puts the patched temporary under the item's name (an entry already there
// moved aside as ".old"), all by the folder's descriptor, then types and
// logs it; -1 after showing why it cannot (the temporary then goes with
// its owner, and what was moved aside comes back with the install).
static int32 InstallPatched(ArchivePatchItem* item, const PatchTarget& target,
                            OwnedTemporary* patched, DestManager* dest) {
  const int folder = target.folder->_Fd();
  std::string unpatched = target.oldName;
  status_t status = B_OK;
  struct stat st;
  if (fstatat(folder, item->name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    std::string kept;
    status = RenameExistingAt(target.folder.get(), item->name, ".old", dest, &kept);
    if (status == B_OK && target.oldName == item->name) unpatched = kept;
  }
  if (status == B_OK &&
      renameat2(folder, patched->Name().c_str(), folder, item->name, RENAME_NOREPLACE) != 0)
    status = B_ERROR;
  if (status != B_OK) {
    doError("Error renaming newly patched file.");
    return -1;
  }
  patched->Keep();
  dest->RememberFile(target.folder.get(), item->name);
  RemoveUnpatched(target, unpatched, dest);
  item->ISetType(target.folder.get(), item->name, dest);
  LogPatched(dest, item, target);
  return 0;
}

int32 ArchivePatchItem::ExtractItem(InstallPack* package, BDirectory*, DestManager* dest,
                                    uint32 groups, bool skip, BDirectory** output) {
  if (output != nullptr) *output = nullptr;
  if ((this->groups & groups) == 0) return 0;
  // A patch whose file was not found at the patch stage is passed over
  // without progress: the install's totals were given without it, and
  // counting it again would carry the progress past its end.
  if (fileToPatch.name == nullptr) return 0;
  PatchTarget target;
  if (skip || ref_to_path(&fileToPatch, &target.oldPath) != B_OK ||
      !FindPatchTarget(this, dest, &target))
    return dest->ReportProgress(dest->AllocSize(size));
  fPatchedMode = target.oldStat.st_mode & 0777;
  std::string diffLeaf;
  if (!CreateFirstFree(dest->RescueFolder(), DiffLeaf, &diffLeaf)) {
    doError("Could not create temporary patch file.");
    return -1;
  }
  OwnedTemporary diff(dest->RescueFolder(), diffLeaf);
  dest->ReportFile(name, "Patching: ");
  int64 diffSize = 0;
  int32 result = ExtractDiff(package, dataOffset, dest->RescueFolder(), diff, name, &diffSize);
  if (result != 0) return result;
  int64 extra = dest->AllocExtra(size);
  if (extra != 0 && dest->ReportProgress(extra) == (int32)B_CANCELED) return B_CANCELED;
  // The folder must still be where the install put it: one moved away or
  // swapped for a link meanwhile is no longer part of the install.
  if (!dest->StillInPlace(target.folder.get())) {
    char text[1024];
    FormatAlertText(text, sizeof(text),
                    "The folder of the file to patch for \"%s\" was moved. The patch cannot be "
                    "applied.",
                    name);
    doError(text);
    return -1;
  }
  // The patched file is a temporary beside its target until it is whole;
  // one left by an install that was killed goes on the next patch.
  remove_stale_save_temporaries_at(target.folder->_Fd(), name);
  std::string newLeaf;
  const char* leafName = name;
  auto patchedLeaf = [leafName](int32 n) {
    return safe_save_temporary_name(leafName, getpid(), (uint64)n);
  };
  if (!CreateFirstFree(target.folder.get(), patchedLeaf, &newLeaf)) {
    doError("Could not create temporary patch file.");
    return -1;
  }
  OwnedTemporary patched(target.folder.get(), newLeaf);
  PatchFiles files;
  files.folder = target.folder->_Fd();
  files.oldName = target.oldName.c_str();
  files.newName = newLeaf.c_str();
  files.patchFolder = dest->RescueFolder()->_Fd();
  files.patchName = diffLeaf.c_str();
  files.expected = &fileToPatchNode;
  result = ApplyPatch(files, size - diffSize > 0 ? size - diffSize : 0);
  if (result == 0) result = InstallPatched(this, target, &patched, dest);
  return result;
}
