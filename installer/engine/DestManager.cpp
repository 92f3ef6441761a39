// The destination manager: destination folders, the rescue folder with
// rollback, the install log and the folder and path functions.
#include "DestManager.h"

#include "Alerts.h"
#include "SPackData.h"

#include <AppFileInfo.h>
#include <File.h>
#include <Message.h>
#include <NodeInfo.h>
#include <OS.h>
#include <PathMap.h>
#include <Query.h>
#include <Volume.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

const char kRescueSubfolderPrefix[] = "Installer \xCF\xB7\xAB\xA8\xA0 Temp";

static const char kInstallFolderFailure[] =
    "The selected installation directory \"%s\" could not be created.";

ReplaceAsker::~ReplaceAsker() {}

int32 ReplaceAsker::ChooseLocation(const char*, const std::vector<std::string>&) { return 0; }

bool ReadAppVersion(const BEntry* file, int32 version[5]) {
  BFile program(file, B_READ_ONLY);
  if (program.InitCheck() != B_OK)
    return false;
  BAppFileInfo info(&program);
  version_info read;
  if (info.InitCheck() != B_OK || info.GetVersionInfo(&read, B_APP_VERSION_KIND) != B_OK)
    return false;
  const uint32 fields[5] = {read.major, read.middle, read.minor, read.variety, read.internal};
  for (int i = 0; i < 5; i++)
    version[i] = (int32)fields[i];
  return true;
}

static void Alert(const char* format, const char* argument) {
  char text[1024];
  snprintf(text, sizeof(text), format, argument);
  doError(text);
}

static bool LstatPath(const std::string& path, struct stat* st) {
  return lstat(path.c_str(), st) == 0;
}

static std::string PathOf(const BDirectory* folder, const char* name) {
  return folder->_Path() + "/" + name;
}

// True when a relative path has no ".." component.
static bool StaysInside(const char* path) {
  const char* at = path;
  while (*at != '\0') {
    while (*at == '/')
      at++;
    const char* end = strchrnul(at, '/');
    if (end - at == 2 && at[0] == '.' && at[1] == '.')
      return false;
    at = end;
  }
  return true;
}

// True when `path` resolves to `folder` or below it.
static bool InsideFolder(const std::string& path, const std::string& folder) {
  char* resolved = realpath(path.c_str(), nullptr);
  char* top = realpath(folder.c_str(), nullptr);
  bool inside = false;
  if (resolved != nullptr && top != nullptr) {
    size_t length = strlen(top);
    inside = strncmp(resolved, top, length) == 0 &&
             (resolved[length] == '/' || resolved[length] == '\0' || strcmp(top, "/") == 0);
  }
  free(resolved);
  free(top);
  return inside;
}

status_t CreatePathAt(const BDirectory* start, const char* path, BEntry* result) {
  if (start == nullptr || start->InitCheck() != B_OK || path == nullptr || result == nullptr)
    return B_BAD_VALUE;
  if (!StaysInside(path))
    return B_NOT_ALLOWED;
  std::string current = start->_Path();
  const std::string base = current;
  const char* at = path;
  while (*at != '\0') {
    while (*at == '/')
      at++;
    if (*at == '\0')
      break;
    const char* end = strchrnul(at, '/');
    size_t length = end - at > B_FILE_NAME_LENGTH - 1 ? B_FILE_NAME_LENGTH - 1 : end - at;
    std::string component(at, length);
    at = end;
    if (component == ".")
      continue;
    current += "/" + component;
    struct stat st;
    if (lstat(current.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && !InsideFolder(current, base))
      return B_NOT_ALLOWED;  // a link leading out of the starting folder
    if (stat(current.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode))
        return B_NOT_A_DIRECTORY;
    } else if (mkdir(current.c_str(), 0777) != 0) {
      return errno == EEXIST ? (status_t)B_FILE_EXISTS : (status_t)B_ERROR;
    }
  }
  return result->SetTo(current.c_str());
}

status_t CreateFullPath(const char* path, BEntry* result) {
  BDirectory root("/");
  return CreatePathAt(&root, path, result);
}

status_t root_find_directory(directory_which which, BPath* path) {
  BPath full;
  if (find_directory(which, &full) != B_OK)
    return B_BAD_VALUE;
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
    if (boot == "/")
      relative = text;
  }
  while (!relative.empty() && relative[0] == '/')
    relative.erase(0, 1);
  return path->SetTo(("/" + relative).c_str());
}

status_t RecursiveDelete(BEntry* entry) {
  if (entry == nullptr || entry->InitCheck() != B_OK)
    return B_BAD_VALUE;
  struct stat st;
  if (!LstatPath(entry->_Path(), &st))
    return B_ENTRY_NOT_FOUND;
  status_t status = B_OK;
  if (S_ISDIR(st.st_mode)) {
    BDirectory folder(entry->_Path().c_str());
    BEntry child;
    std::vector<std::string> children;
    while (folder.GetNextEntry(&child, false) == B_OK)
      children.push_back(child._Path());
    for (const std::string& path : children) {
      BEntry inner(path.c_str());
      status = RecursiveDelete(&inner);
    }
  }
  status_t removed = entry->Remove();
  return removed != B_OK ? removed : status;
}

void WritePath(const BDirectory* folder, BFile* log) {
  if (folder == nullptr || log == nullptr)
    return;
  std::string text = folder->_Path();
  if (text.empty() || text.back() != '/')
    text += "/";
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
  ClearDestinationLists();
  delete fInstallFolder;
  free(fInstallPath);
  delete fLog;
}

int64 DestManager::AllocExtra(int64 size) const {
  int64 rest = size % fBlockSize;
  return rest == 0 ? 0 : fBlockSize - rest;
}

bool DestManager::ReadVersion(const BEntry* file, int32 version[5]) const {
  return fVersionReader != nullptr && fVersionReader(file, version);
}

void DestManager::ClearDestinationLists() {
  for (BDirectory* folder : fDefaultFolders)
    delete folder;
  for (BDirectory* folder : fCustomFolders)
    delete folder;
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
  delete fLog;
  fLog = nullptr;
  ClearDestinationLists();
  fJournal.clear();
  BEntry temp;
  if (target.GetRootDirectory(&fRoot) != B_OK) {
    Alert("Error creating temporary directory on volume \"%s\".", name);
    return false;
  }
  // Where the volume's root is not writable, the rescue folder and the log
  // go to the user's home on that volume.
  fLogFolder.SetTo(fRoot._Path().c_str());
  BPath home;
  if (access(fRoot._Path().c_str(), W_OK) != 0 &&
      root_find_directory(B_USER_DIRECTORY, &home) == B_OK)
    fLogFolder.SetTo((fRoot._Path() + home.Path()).c_str());
  if (fLogFolder.InitCheck() != B_OK || CreatePathAt(&fLogFolder, "var/tmp", &temp) != B_OK) {
    Alert("Error creating temporary directory on volume \"%s\".", name);
    return false;
  }
  char leaf[64];
  snprintf(leaf, sizeof(leaf), "PackageInstaller%d", (int)find_thread(nullptr));
  fRescuePath = temp._Path() + "/" + leaf;
  // Private to the user: it holds the replaced entries until the end.
  if (mkdir(fRescuePath.c_str(), 0700) != 0 || fRescueFolder.SetTo(fRescuePath.c_str()) != B_OK) {
    Alert("Error creating temporary directory on volume \"%s\".", name);
    return false;
  }
  fSubfolderCounter = 0;
  return true;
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
  if (!StaysInside(relative.c_str())) {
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
    const size_t start = relative.find_first_not_of('/');
    const std::string literal =
        start == std::string::npos ? "/boot" : "/boot/" + relative.substr(start);
    native = platform::map_path(literal.c_str());
    if (native == literal)
      native.clear();
  }
  BEntry entry;
  if (create) {
    const status_t made = native.empty() ? CreatePathAt(&fRoot, relative.c_str(), &entry)
                                         : CreateFullPath(native.c_str(), &entry);
    if (made != B_OK) {
      Alert(failure, path);
      return nullptr;
    }
  } else {
    entry.SetTo(native.empty() ? (fRoot._Path() + "/" + relative).c_str() : native.c_str());
  }
  struct stat st;
  if (stat(entry._Path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return nullptr;
  return new BDirectory(entry._Path().c_str());
}

BDirectory* DestManager::_InstallFolder(bool create) {
  if (fInstallFolder == nullptr && fInstallPath != nullptr)
    fInstallFolder = _VolumePath(fInstallPath, create, kInstallFolderFailure);
  return fInstallFolder;
}

BDirectory* DestManager::_Resolve(DestItem* item, BDirectory** slot, bool create) {
  if (*slot != nullptr)
    return *slot;
  if (FindItem* find = dynamic_cast<FindItem*>(item)) {
    std::vector<std::string> matches;
    if (FetchQuery(find, &matches) != 0 || matches.empty())
      return nullptr;
    int32 chosen = 0;
    if (matches.size() > 1) {
      chosen = fAsker != nullptr ? fAsker->ChooseLocation(find->title, matches) : 0;
      if (chosen < 0 || (size_t)chosen >= matches.size()) {
        cancelled = true;
        return nullptr;
      }
    }
    const std::string& found = matches[chosen];
    *slot = new BDirectory(found.substr(0, found.rfind('/')).c_str());
    return *slot;
  }
  if (item->code < 0) {
    *slot = _VolumePath(item->path, create, "Error creating custom pathname \"%s\".");
  } else {
    BPath relative;
    if (root_find_directory((directory_which)item->code, &relative) != B_OK)
      return nullptr;
    // The path is rooted at the volume: look it up below the install volume's root.
    *slot = _VolumePath(relative.Path() + 1, create, kInstallFolderFailure);
  }
  return *slot;
}

BDirectory* DestManager::_FileToPatch(BDirectory* folder, ArchivePatchItem* patch) {
  BDirectory listing(folder->_Path().c_str());
  BEntry entry;
  std::vector<std::string> candidates;
  while (listing.GetNextEntry(&entry, false) == B_OK) {
    struct stat st;
    if (LstatPath(entry._Path(), &st) && S_ISREG(st.st_mode) && st.st_size == patch->oldSize)
      candidates.push_back(entry._Path());
  }
  if (candidates.empty())
    return nullptr;
  BEntry first(candidates.front().c_str());
  first.GetRef(&patch->fileToPatch);
  return folder;
}

BDirectory* DestManager::DirectoryFor(int32 destination, BDirectory* parent, bool custom,
                                      bool create, ArchivePatchItem* patch) {
  BDirectory* folder = nullptr;
  if (custom) {
    DestItem* item = fAttributes != nullptr ? fAttributes->customDests.ItemAt(destination)
                                            : nullptr;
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
    if (item == nullptr)
      return nullptr;
    folder = _Resolve(item, &fDefaultFolders[destination], create);
  }
  if (folder != nullptr && patch != nullptr)
    return _FileToPatch(folder, patch);
  return folder;
}

int32 DestManager::FetchQuery(FindItem* item, std::vector<std::string>* result) {
  result->clear();
  if (item == nullptr)
    return -1;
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
  if (query.Fetch() != B_OK)
    return -1;
  BEntry entry;
  while (query.GetNextEntry(&entry, false) == B_OK) {
    const std::string path = entry._Path();
    struct stat st;
    // The rescue folder holds what this install replaced: never a location.
    if (!fRescuePath.empty() && path.compare(0, fRescuePath.size() + 1, fRescuePath + "/") == 0)
      continue;
    if (LstatPath(path, &st) && S_ISREG(st.st_mode))
      result->push_back(path);
  }
  // The chooser lists them in path order, whatever order the walk met them.
  std::sort(result->begin(), result->end());
  return 0;
}

void DestManager::SetInstallDir(BEntry* folder) {
  if (!createTopFolder || folder == nullptr)
    return;
  delete fInstallFolder;
  fInstallFolder = new BDirectory(folder->_Path().c_str());
}

int32 DestManager::RememberFile(BEntry* created, BEntry*) {
  struct stat st;
  if (created == nullptr || !LstatPath(created->_Path(), &st))
    return 0;
  Step step;
  step.kind = kCreatedStep;
  step.path = created->_Path();
  step.node = node_ref((int32)st.st_dev, (int64)st.st_ino);
  fJournal.push_back(step);
  return 0;
}

void DestManager::RememberRename(const std::string& from, const std::string& to) {
  Step step;
  step.kind = kRenamedStep;
  step.path = from;
  step.other = to;
  fJournal.push_back(step);
}

int32 DestManager::SafeDelete(BEntry* existing, BDirectory* folder) {
  char name[B_FILE_NAME_LENGTH] = "";
  existing->GetName(name);
  DeleteItem record;
  BEntry folderEntry;
  folder->GetEntry(&folderEntry);
  folderEntry.GetRef(&record.folder);
  status_t status = existing->MoveTo(&fRescueFolder, nullptr, false);
  if (status != B_OK && fRescueFolder.Contains(name, B_ANY_NODE)) {
    char subName[B_FILE_NAME_LENGTH];
    snprintf(subName, sizeof(subName), "%s%d", kRescueSubfolderPrefix, (int)fSubfolderCounter++);
    std::string subPath = fRescuePath + "/" + subName;
    BDirectory sub;
    if ((mkdir(subPath.c_str(), 0700) == 0 || errno == EEXIST) &&
        sub.SetTo(subPath.c_str()) == B_OK)
      status = existing->MoveTo(&sub, nullptr, false);
  }
  if (status != B_OK) {
    Alert("Error moving item \"%s\" to temporary directory.", name);
    return status;
  }
  existing->GetRef(&record.rescued);
  Step step;
  step.kind = kRescuedStep;
  step.rescue = record;
  fJournal.push_back(step);
  return B_OK;
}

void DestManager::FinishInstall(bool restore) {
  bool complete = true;
  for (size_t i = fJournal.size(); restore && i-- > 0;) {
    const Step& step = fJournal[i];
    struct stat st;
    if (step.kind == kCreatedStep) {
      // Only our own node goes: an entry of that name that is not ours stays.
      if (LstatPath(step.path, &st) && (int64)st.st_ino == step.node.node &&
          (int32)st.st_dev == step.node.device) {
        BEntry entry(step.path.c_str());
        RecursiveDelete(&entry);
      }
    } else if (step.kind == kRenamedStep) {
      // Back under its old name, never over an entry that took that name.
      size_t slash = step.path.rfind('/');
      BDirectory folder(step.path.substr(0, slash).c_str());
      BEntry renamed(step.other.c_str());
      if (renamed.MoveTo(&folder, step.path.c_str() + slash + 1, false) != B_OK) {
        Alert("Error restoring item \"%s\" to original location after cancelled install.",
              step.path.c_str() + step.path.rfind('/') + 1);
        complete = false;
      }
    } else {
      BDirectory folder(&step.rescue.folder);
      BEntry rescued(&step.rescue.rescued);
      const char* name = step.rescue.rescued.name;
      status_t status = folder.InitCheck();
      if (status == B_OK) {
        BEntry newer(PathOf(&folder, name).c_str());
        if (LstatPath(newer._Path(), &st))
          RecursiveDelete(&newer);
        status = rescued.MoveTo(&folder, nullptr, false);
      }
      if (status != B_OK) {
        Alert("Error restoring item \"%s\" to original location after cancelled install.", name);
        complete = false;
      }
    }
  }
  fJournal.clear();
  if (!fRescuePath.empty()) {
    BEntry rescue(fRescuePath.c_str());
    if (!complete) {
      char kept[64];
      snprintf(kept, sizeof(kept), "Installer Rescued Items %lld", (long long)(fClock() / 10000));
      rescue.Rename(kept, false);
    } else if (RecursiveDelete(&rescue) != B_OK) {
      char name[B_FILE_NAME_LENGTH] = "";
      BVolume(fVolume).GetName(name);
      Alert("Some items could not be removed from the temporary directory on volume \"%s\".", name);
    }
    fRescuePath.clear();
    fRescueFolder.Unset();
  }
  delete fLog;
  fLog = nullptr;
}

BFile* DestManager::LogFile() {
  if (fLog != nullptr)
    return fLog;
  std::string name;
  const char* package = fAttributes != nullptr ? fAttributes->name : nullptr;
  if (package != nullptr && package[0] != '\0') {
    const char* suffix = " Install Log";
    name.assign(package, strnlen(package, B_FILE_NAME_LENGTH - 1 - strlen(suffix)));
    for (char& c : name)
      if (c == '/')
        c = '_';
    name += suffix;
  } else {
    name = "Install Log";
  }
  std::string path = PathOf(&fLogFolder, name.c_str());
  // Never through a link: the log stays in its folder.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0)
    return nullptr;
  close(fd);
  fLog = new BFile(path.c_str(), B_READ_WRITE);
  if (fLog->InitCheck() != B_OK) {
    delete fLog;
    fLog = nullptr;
    return nullptr;
  }
  BNodeInfo(fLog).SetType("text/plain");
  return fLog;
}

void DestManager::Log(const char* text) {
  if (!writeLog)
    return;
  BFile* log = LogFile();
  if (log != nullptr)
    log->Write(text, strlen(text));
}

void DestManager::LogFolder(const BDirectory* folder) {
  if (writeLog)
    WritePath(folder, LogFile());
}

void DestManager::ReportFile(const char* name, const char* mode) {
  if (fProgress == nullptr)
    return;
  BMessage message('CFln');
  if (mode != nullptr)
    message.AddString("mode", mode);
  message.AddString("filename", name);
  fProgress->Answer(&message);
}

int32 DestManager::ReportProgress(int64 bytes) {
  if (fProgress == nullptr)
    return 0;
  do {
    int64 part = bytes > INT32_MAX ? INT32_MAX : bytes;
    bytes -= part;
    BMessage message('Uprg');
    message.AddInt32("bytes", (int32)part);
    if (fProgress->Answer(&message))
      return B_CANCELED;
  } while (bytes > 0);
  return 0;
}
