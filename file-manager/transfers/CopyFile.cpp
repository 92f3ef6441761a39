// The copy engine: free-space check, data through a temporary, attributes.
#include "CopyFile.h"

#include "CopyProgress.h"
#include "OverWin.h"

#include <File.h>
#include <Helpers.h>
#include <Node.h>
#include <SafeSave.h>
#include <Volume.h>

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

const size_t kFirstBuffer = 512 * 1024;
const size_t kBufferStep = 8 * 1024;
// Blocks left free on the destination volume.
const off_t kReserveBlocks = 128;

// The copy buffer: 512 KiB, or 8 KiB less for each failed attempt.
struct CopyBuffer {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;

  bool Allocate() {
    for (size_t want = kFirstBuffer; want > 0; want -= kBufferStep) {
      bytes.reset(new (std::nothrow) char[want]);
      if (bytes) {
        size = want;
        return true;
      }
    }
    return false;
  }
};

// Opens a new temporary beside the target, named as a safe save's
// (".<name>.<pid>-<n>.part"), so that one left by a killed copy is known
// and removed by remove_stale_save_temporaries.
status_t open_temporary(const std::string& target, BFile* file, std::string* temporary) {
  static std::atomic<uint64> counter(0);
  size_t slash = target.rfind('/');
  std::string folder = target.substr(0, slash + 1);
  std::string name = target.substr(slash + 1);
  status_t status = B_FILE_EXISTS;
  for (int attempt = 0; status == B_FILE_EXISTS && attempt < 100; attempt++) {
    *temporary = folder + safe_save_temporary_name(name, getpid(), ++counter);
    status = file->SetTo(temporary->c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
  }
  return status;
}

// A write past the file-size limit fails (EFBIG) instead of ending the
// program, unless the program chose its own handling of the signal.
void ignore_size_signal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current;
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
      signal(SIGXFSZ, SIG_IGN);
  });
}

// Values other programs wrote without our type code: read and written as
// they are, so such a file copies whole.
const char kUserPrefix[] = "user.";

ssize_t raw_attribute_size(const std::string& path, const char* name) {
  ssize_t size = getxattr(path.c_str(), (kUserPrefix + std::string(name)).c_str(), nullptr, 0);
  return size >= 0 ? size : (ssize_t)errno_to_status(errno);
}

status_t copy_raw_attribute(const std::string& from, const std::string& to, const char* name) {
  std::string key = kUserPrefix + std::string(name);
  std::vector<char> value;
  for (int attempt = 0; attempt < 4; attempt++) {
    ssize_t size = getxattr(from.c_str(), key.c_str(), nullptr, 0);
    if (size < 0) return errno_to_status(errno);
    value.resize((size_t)size);
    size = getxattr(from.c_str(), key.c_str(), value.data(), value.size());
    if (size >= 0) {
      value.resize((size_t)size);
      if (setxattr(to.c_str(), key.c_str(), value.data(), value.size(), 0) == 0) return B_OK;
      return errno == E2BIG ? B_DEVICE_FULL : errno_to_status(errno);
    }
    if (errno != ERANGE) return errno_to_status(errno);  // ERANGE: it grew meanwhile
  }
  return B_BUSY;
}

// The information of both volumes (a device below 0 is its own status).
status_t volume_info(int32 source, int32 destination, fs_info* sourceInfo,
                     fs_info* destinationInfo) {
  if (source < 0) return source;
  if (destination < 0) return destination;
  status_t status = fs_stat_dev(source, sourceInfo);
  return status == B_OK ? fs_stat_dev(destination, destinationInfo) : status;
}

// Copies every attribute of `from` onto `to` (both open); values without
// our type code go byte for byte (through the paths).
status_t copy_attributes(BNode* from, BNode* to, const std::string& toPath, int32 sourceDevice,
                         int32 destinationDevice) {
  // The buffer comes with the first attribute: most files have none.
  CopyBuffer buffer;
  // Another program's advisory lock does not keep us from reading.
  bool locked = from->Lock() == B_OK;
  status_t status = B_OK;
  char name[B_ATTR_NAME_LENGTH];
  from->RewindAttrs();
  while (status == B_OK && (status = from->GetNextAttrName(name)) == B_OK) {
    attr_info info;
    status = from->GetAttrInfo(name, &info);
    if (status == B_BAD_TYPE) {
      status = copy_raw_attribute(from->_Path(), toPath, name);
      continue;
    }
    if (status != B_OK) break;
    if (buffer.size == 0 && !buffer.Allocate()) {
      status = B_NO_MEMORY;
      break;
    }
    index_info index;
    if (fs_stat_index(sourceDevice, name, &index) == B_OK)
      fs_create_index(destinationDevice, name, info.type, 0);
    off_t offset = 0;
    while (offset < info.size) {
      ssize_t got = from->ReadAttr(name, info.type, offset, buffer.bytes.get(), buffer.size);
      if (got <= 0) break;  // a failed read ends this attribute only
      ssize_t wrote = to->WriteAttr(name, info.type, offset, buffer.bytes.get(), (size_t)got);
      if (wrote < 0) {
        status = (status_t)wrote;
        break;
      }
      offset += got;
    }
  }
  if (status == B_ENTRY_NOT_FOUND) status = B_OK;
  if (locked) from->Unlock();
  return status;
}

// True when the incoming file was modified later than the existing one
// (whole seconds: equal times keep the existing file).
bool newer(HalvrenEntry* source, const std::string& target) {
  time_t incoming = 0, existing = 0;
  BEntry old(target.c_str());
  source->GetModificationTime(&incoming);
  old.GetModificationTime(&existing);
  return incoming > existing;
}

}  // namespace

bool keep_existing_target(HalvrenEntry* source, const std::string& target, CopyProgress* window,
                          OverWin* prompt) {
  const std::string sourcePath = source->_Path();
  int32 stored = prompt->answer.load();
  if (stored == OW_SKIP_ALL || stored == OW_CANCEL) return true;
  if (stored == OW_OVERWRITE_OLDER) return !newer(source, target);
  if (stored == OW_OVERWRITE_ALL) return false;
  if (window != nullptr) window->PromptShown();
  source->Overwrite(sourcePath.c_str(), target.c_str(), prompt);
  if (window != nullptr) window->PromptHidden();
  int32 now = prompt->answer.load();
  if (now == OW_OVERWRITE_OLDER) return !newer(source, target);
  return now != OW_OVERWRITE && now != OW_OVERWRITE_ALL;
}

namespace {

// Copies the data of the open source into `to`, a new temporary beside
// `target` (private until complete): every byte, the length checked.
status_t copy_data(BFile* from, const struct stat& st, const char* name,
                   const std::string& sourcePath, const std::string& target,
                   CopyProgress* window, BFile* to) {
  CopyBuffer buffer;
  if (!buffer.Allocate()) return B_NO_MEMORY;
  if (fchmod(to->_Fd(), 0600) != 0) return errno_to_status(errno);
  if (window != nullptr) window->FileStarted(sourcePath.c_str(), target.c_str(), st.st_size);
  // Sized in advance so the file system can place it at once.
  status_t status = to->SetSize(st.st_size);
  int64 done = 0;
  while (status == B_OK) {
    ssize_t got = from->Read(buffer.bytes.get(), buffer.size);
    if (got <= 0) {
      status = got < 0 ? (status_t)got : B_OK;
      break;
    }
    // Write stores every byte or fails: a short write is resumed.
    ssize_t wrote = to->Write(buffer.bytes.get(), (size_t)got);
    if (wrote < 0) {
      status = (status_t)wrote;
      break;
    }
    if (wrote != got) {
      status = B_IO_ERROR;
      break;
    }
    done += got;
    if (window != nullptr) {
      window->BytesCopied(name, done, got);
      if (window->CheckStop()) status = B_ERROR;
    }
  }
  // The length is what was read, whatever the size set in advance.
  if (status == B_OK) status = to->SetSize(done);
  off_t written = -1;
  if (status == B_OK && (status = to->GetSize(&written)) == B_OK && written != done)
    status = B_IO_ERROR;
  return status;
}

// Block estimate of an open source (see preflight_file_size).
status_t preflight_node(BNode* node, const struct stat& st, const fs_info* sourceVolume,
                        const fs_info* destinationVolume, off_t* blocks) {
  off_t blockSize = destinationVolume->block_size > 0 ? destinationVolume->block_size : 1;
  off_t estimate = (off_t)ceil((double)st.st_size / (double)blockSize) + 1;
  if (destinationVolume->flags & B_FS_HAS_ATTR) {
    bool locked = node->Lock() == B_OK;
    bool bfs = strcmp(destinationVolume->fsh_name, "bfs") == 0;
    int64 small = 0, indexBytes = 0;
    bool anyLarge = false;
    status_t status;
    char name[B_ATTR_NAME_LENGTH];
    node->RewindAttrs();
    while ((status = node->GetNextAttrName(name)) == B_OK) {
      attr_info info;
      status = node->GetAttrInfo(name, &info);
      if (status == B_BAD_TYPE) {
        ssize_t raw = raw_attribute_size(node->_Path(), name);
        status = raw >= 0 ? B_OK : (status_t)raw;
        info.size = raw;
      }
      if (status != B_OK) break;
      int64 need = info.size + (int64)strlen(name) + 9;
      if (bfs && small + need < blockSize - 232) {
        small += need;
      } else {
        estimate += (off_t)ceil((double)info.size / (double)blockSize) + 1;
        anyLarge = true;
      }
      index_info index;
      if (fs_stat_index(sourceVolume->dev, name, &index) == B_OK)
        indexBytes += info.size < 256 ? info.size : 256;
    }
    if (locked) node->Unlock();
    if (status != B_ENTRY_NOT_FOUND) return status;
    if (anyLarge) estimate += 2;
    estimate += (off_t)((indexBytes * 2) / blockSize) + 2;
  }
  *blocks = estimate;
  return B_OK;
}

}  // namespace

status_t preflight_file_size(const entry_ref* source, const fs_info* sourceVolume,
                             const fs_info* destinationVolume, off_t* blocks) {
  if (source == nullptr || sourceVolume == nullptr || destinationVolume == nullptr ||
      blocks == nullptr)
    return B_BAD_VALUE;
  BNode node(source);
  if (node.InitCheck() != B_OK) return node.InitCheck();
  struct stat st;
  status_t status = node.GetStat(&st);
  if (status != B_OK) return status;
  return preflight_node(&node, st, sourceVolume, destinationVolume, blocks);
}

status_t CopyFile(HalvrenEntry* source, const entry_ref* destination, CopyProgress* window,
                  OverWin* prompt, bool checkFreeSpace, CopyOutcome* outcome, bool keepTimes) {
  if (outcome != nullptr) *outcome = CopyOutcome::Failed;
  if (destination == nullptr) return B_BAD_VALUE;
  std::string target;
  status_t status = ref_to_path(destination, &target);
  if (status != B_OK) return status;
  return CopyFile(source, target.c_str(), window, prompt, checkFreeSpace, outcome, keepTimes);
}

status_t CopyFile(HalvrenEntry* source, const char* targetPath, CopyProgress* window,
                  OverWin* prompt, bool checkFreeSpace, CopyOutcome* outcome, bool keepTimes) {
  CopyOutcome ignored;
  if (outcome == nullptr) outcome = &ignored;
  *outcome = CopyOutcome::Failed;
  if (source == nullptr || targetPath == nullptr || targetPath[0] != '/') return B_BAD_VALUE;
  const std::string target = targetPath;
  std::string folder = target.substr(0, target.rfind('/'));
  if (folder.empty()) folder = "/";
  // The source is opened once: its data, stat and attributes all come
  // from this node.
  BFile from(source, B_READ_ONLY);
  if (from.InitCheck() != B_OK) return from.InitCheck();
  struct stat st;
  status_t status = from.GetStat(&st);
  if (status != B_OK) return status;

  fs_info sourceVolume, destinationVolume;
  int32 sourceDevice = dev_for_path(from._Path().c_str());
  int32 destinationDevice = dev_for_path(folder.c_str());
  status_t volumes =
      volume_info(sourceDevice, destinationDevice, &sourceVolume, &destinationVolume);
  if (checkFreeSpace) {
    if (volumes != B_OK) return volumes;
    off_t blocks = 0;
    status = preflight_node(&from, st, &sourceVolume, &destinationVolume, &blocks);
    if (status != B_OK) return status;
    if (blocks > destinationVolume.free_blocks - kReserveBlocks) {
      fm::MsgBox("Cannot Copy file.\nInsufficient space on destination.", B_INFO_ALERT);
      return B_DEVICE_FULL;
    }
  }

  struct stat existing;
  bool exists = lstat(target.c_str(), &existing) == 0;
  if (exists) {
    if (S_ISDIR(existing.st_mode)) return B_IS_A_DIRECTORY;
    if (prompt == nullptr) return B_FILE_EXISTS;
    if (keep_existing_target(source, target, window, prompt)) {
      *outcome = CopyOutcome::Skipped;
      return B_OK;
    }
  }

  ignore_size_signal();
  std::string temporary;
  BFile to;
  status = open_temporary(target, &to, &temporary);
  if (status != B_OK) return status;
  char name[B_FILE_NAME_LENGTH];
  source->GetName(name);
  status = copy_data(&from, st, name, source->_Path(), target, window, &to);
  bool keepsAttributes = volumes != B_OK || (destinationVolume.flags & B_FS_HAS_ATTR);
  if (status == B_OK && keepsAttributes)
    status = copy_attributes(&from, &to, temporary, sourceDevice, destinationDevice);
  // Mode bits last: a read-only mode would refuse the attributes.
  if (status == B_OK && fchmod(to._Fd(), st.st_mode & 07777) != 0)
    status = errno_to_status(errno);
  if (status == B_OK && keepTimes) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(to._Fd(), times) != 0) status = errno_to_status(errno);
  }
  to.Unset();
  if (status == B_OK) {
    // A target that appeared since it was found missing is not clobbered.
    int result = exists ? rename(temporary.c_str(), target.c_str())
                        : renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(),
                                    RENAME_NOREPLACE);
    if (result != 0) status = errno_to_status(errno);
  }
  if (status != B_OK) {
    unlink(temporary.c_str());
    return status;
  }
  *outcome = CopyOutcome::Copied;
  return B_OK;
}
