// The copy engine: free-space check, data through a temporary, attributes.
#include "CopyFile.h"

#include "CopyProgress.h"
#include "OverwritePrompt.h"

#include <Node.h>
#include <OS.h>
#include <SafeSave.h>
#include <Volume.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

const size_t kFirstBuffer = 512 * 1024;
const size_t kSmallestBuffer = 64 * 1024;
const size_t kBufferStep = 8 * 1024;
// Bytes one in-kernel copy call moves between two progress reports.
const size_t kRangeStep = 16 << 20;
// Blocks left free on the destination volume.
const off_t kReserveBlocks = 128;
// How long the free space of a volume asked once is trusted (other
// programs fill volumes too).
// The kits' clock, so that a test's virtual clock holds it still.
const bigtime_t kVolumeAge = 1000000;

// The copy buffer for data that goes through user space: up to 512 KiB
// (no more than the file needs, at least 64 KiB), 8 KiB less for each
// failed attempt.
struct CopyBuffer {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;

  bool Allocate(size_t need = kFirstBuffer) {
    size_t first = need < kSmallestBuffer ? kSmallestBuffer : need;
    if (first > kFirstBuffer) first = kFirstBuffer;
    for (size_t want = first; want > 0; want -= want > kBufferStep ? kBufferStep : want) {
      bytes.reset(new (std::nothrow) char[want]);
      if (bytes) {
        size = want;
        return true;
      }
    }
    return false;
  }
};

// A descriptor closed when it goes.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  int Close() {
    int result = fd >= 0 ? close(fd) : 0;
    fd = -1;
    return result;
  }
};

// A node on a descriptor the engine opened itself: the kit's attribute
// calls on it without a second lookup of the path.
class OpenedNode : public BNode {
 public:
  OpenedNode(int fd, const std::string& path) {
    int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own >= 0) _Adopt(own, path);
  }
};

// The path of `name` in `folder`.
std::string in_folder(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Attribute values are copied as they are stored, byte for byte, whoever
// wrote them (the kit's typed values and other programs' alike), empty
// ones too.
const char kUserPrefix[] = "user.";
// Room for the names or the value of the usual file in one call.
const size_t kAttributeRoom = 4096;

// The attributes of an open source, read once: names in the node's order
// with the values as stored. A file's attributes are few and small, so
// they are held rather than read again for the copy.
struct SourceAttributes {
  std::vector<std::string> names;
  std::vector<std::string> values;
};

// The names of the user attributes of `fd`, one call for the usual file.
status_t list_attributes(int fd, std::vector<std::string>* names) {
  char room[kAttributeRoom];
  std::vector<char> grown;
  char* list = room;
  ssize_t size = flistxattr(fd, room, sizeof room);
  // ERANGE: more names than the room, or they grew meanwhile.
  for (int attempt = 0; size < 0 && errno == ERANGE && attempt < 4; attempt++) {
    ssize_t need = flistxattr(fd, nullptr, 0);
    if (need < 0) break;
    grown.resize((size_t)need + kAttributeRoom);
    list = grown.data();
    size = flistxattr(fd, list, grown.size());
  }
  if (size < 0) return errno == ENOTSUP || errno == EOPNOTSUPP ? B_OK : errno_to_status(errno);
  const size_t prefix = sizeof kUserPrefix - 1;
  for (size_t at = 0; at < (size_t)size;) {
    const char* key = list + at;
    size_t length = strnlen(key, (size_t)size - at);
    if (length > prefix && strncmp(key, kUserPrefix, prefix) == 0 &&
        length - prefix < B_ATTR_NAME_LENGTH)
      names->emplace_back(key + prefix, length - prefix);
    at += length + 1;
  }
  std::sort(names->begin(), names->end());
  return B_OK;
}

// The stored value of the user attribute `name` of `fd`, one call for a
// small one; B_ENTRY_NOT_FOUND for one that went meanwhile.
status_t read_attribute(int fd, const std::string& name, std::string* value) {
  const std::string key = kUserPrefix + name;
  char room[kAttributeRoom];
  ssize_t size = fgetxattr(fd, key.c_str(), room, sizeof room);
  if (size >= 0) {
    value->assign(room, (size_t)size);
    return B_OK;
  }
  for (int attempt = 0; errno == ERANGE && attempt < 4; attempt++) {  // it grew meanwhile
    size = fgetxattr(fd, key.c_str(), nullptr, 0);
    if (size < 0) break;
    value->resize((size_t)size);
    size = fgetxattr(fd, key.c_str(), &(*value)[0], value->size());
    if (size >= 0) {
      value->resize((size_t)size);
      return B_OK;
    }
  }
  return errno == ERANGE ? B_BUSY : errno_to_status(errno);
}

// Reads every attribute of the open source, its node locked meanwhile
// (another program's advisory lock does not keep us from reading).
status_t read_attributes(int fd, SourceAttributes* attributes) {
  bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  status_t status = list_attributes(fd, &attributes->names);
  size_t kept = 0;
  for (size_t i = 0; status == B_OK && i < attributes->names.size(); i++) {
    std::string value;
    status = read_attribute(fd, attributes->names[i], &value);
    // One that went meanwhile is not copied.
    if (status == B_ENTRY_NOT_FOUND) {
      status = B_OK;
      continue;
    }
    attributes->names[kept++] = attributes->names[i];
    attributes->values.push_back(std::move(value));
  }
  attributes->names.resize(status == B_OK ? kept : 0);
  if (locked) flock(fd, LOCK_UN);
  return status;
}

// The volumes of the folder pair copied between last, asked once for the
// folder pair rather than once per file, and again when the destination
// folder's volume changes (a mount, a fake volume) or the answer is older
// than kVolumeAge. The blocks the engine estimated for the files copied
// since come off the free count. Shared by every copying thread.
struct VolumePair {
  std::string sourceFolder;
  std::string destinationFolder;
  int32 sourceDevice = -1;
  int32 destinationDevice = -1;
  status_t status = B_NO_INIT;  // of the devices and their information
  fs_info source;
  fs_info destination;
  bigtime_t asked = 0;  // system_time()
  // What the pair was found not to offer: sharing blocks, in-kernel copies.
  bool noClone = false;
  bool noRangeCopy = false;
  // Attribute names asked about on the source volume, with whether it has
  // an index of each: asked once per name, not once per file.
  std::vector<std::pair<std::string, bool>> indexed;
  bool remembered = false;  // this is (a copy of) the remembered pair
};

std::mutex gVolumesMutex;
VolumePair gVolumes;

// The volumes of `sourcePath`'s folder and of `folder` (the target's),
// whose devices (dev_for_path) are given; the source's is asked for only
// when the pair is not known yet, where the caller has none.
VolumePair volumes_for(const std::string& sourcePath, const std::string& folder,
                       std::optional<int32> sourceDevice, int32 destinationDevice) {
  std::string sourceFolder = sourcePath.substr(0, sourcePath.rfind('/') + 1);
  const bigtime_t now = system_time();
  {
    std::lock_guard<std::mutex> lock(gVolumesMutex);
    if (gVolumes.status == B_OK && gVolumes.destinationDevice == destinationDevice &&
        (!sourceDevice || gVolumes.sourceDevice == *sourceDevice) &&
        gVolumes.destinationFolder == folder && gVolumes.sourceFolder == sourceFolder &&
        now - gVolumes.asked < kVolumeAge)
      return gVolumes;
  }
  VolumePair pair;
  pair.sourceFolder = sourceFolder;
  pair.destinationFolder = folder;
  pair.sourceDevice = sourceDevice ? *sourceDevice : dev_for_path(sourcePath.c_str());
  pair.destinationDevice = destinationDevice;
  pair.asked = now;
  pair.remembered = true;
  // A device below 0 is its own status. A copy within one volume asks it
  // once: its mount, room and attribute support are one answer.
  pair.status = pair.sourceDevice < 0        ? pair.sourceDevice
                : pair.destinationDevice < 0 ? pair.destinationDevice
                                             : fs_stat_dev(pair.sourceDevice, &pair.source);
  if (pair.status == B_OK && pair.destinationDevice == pair.sourceDevice)
    pair.destination = pair.source;
  else if (pair.status == B_OK)
    pair.status = fs_stat_dev(pair.destinationDevice, &pair.destination);
  std::lock_guard<std::mutex> lock(gVolumesMutex);
  if (pair.status == B_OK && gVolumes.sourceDevice == pair.sourceDevice &&
      gVolumes.destinationDevice == pair.destinationDevice) {
    pair.noClone = gVolumes.noClone;
    pair.noRangeCopy = gVolumes.noRangeCopy;
  }
  gVolumes = pair;
  return pair;
}

// Whether the source volume of `pair` has an index of the attribute
// `name` (fs_stat_index), asked once while the pair is remembered.
bool source_indexed(const VolumePair& pair, const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(gVolumesMutex);
    if (pair.remembered && gVolumes.sourceDevice == pair.sourceDevice &&
        gVolumes.asked == pair.asked)
      for (const auto& known : gVolumes.indexed)
        if (known.first == name) return known.second;
  }
  index_info index;
  bool indexed = fs_stat_index(pair.sourceDevice, name.c_str(), &index) == B_OK;
  std::lock_guard<std::mutex> lock(gVolumesMutex);
  if (pair.remembered && gVolumes.sourceDevice == pair.sourceDevice && gVolumes.asked == pair.asked)
    gVolumes.indexed.emplace_back(name, indexed);
  return indexed;
}

// Updates the remembered pair after a copy between its volumes: `blocks`
// fewer free, and what the copy found the pair not to offer.
void volumes_used(const VolumePair& pair, off_t blocks, bool noClone, bool noRangeCopy) {
  std::lock_guard<std::mutex> lock(gVolumesMutex);
  if (gVolumes.sourceDevice != pair.sourceDevice ||
      gVolumes.destinationDevice != pair.destinationDevice)
    return;
  gVolumes.destination.free_blocks -= blocks;
  gVolumes.noClone |= noClone;
  gVolumes.noRangeCopy |= noRangeCopy;
}

// Why the destination refused an attribute's value of `size` bytes on the
// open `to`. A value larger than the file system keeps for one file fails
// with E2BIG, or with ENOSPC on file systems that have no other word for
// it; ENOSPC means a full volume only when the volume lacks room for the
// value.
status_t attribute_refused(int error, int to, size_t size) {
  if (error == ENOSPC) {
    struct statvfs volume;
    if (fstatvfs(to, &volume) == 0 &&
        (uint64)volume.f_bavail * volume.f_frsize > (uint64)size + 2 * volume.f_frsize)
      error = E2BIG;
  }
  return error == E2BIG ? kAttributeTooLarge : errno_to_status(error);
}

// Writes the attributes read from the source onto `to` (open) as stored,
// making on the destination volume the indexes the source volume has of
// their names. One the destination refuses is told to `window` by name
// and the others are still written; the first refusal's status is
// returned.
status_t copy_attributes(int from, const std::string& sourcePath,
                         const SourceAttributes& attributes, const VolumePair& volumes, int to,
                         const std::string& target, CopyProgress* window) {
  status_t first = B_OK;
  for (size_t i = 0; i < attributes.names.size(); i++) {
    const std::string& name = attributes.names[i];
    if (volumes.status == B_OK && source_indexed(volumes, name)) {
      // The type goes with the index; the kit reads it from the value.
      OpenedNode node(from, sourcePath);
      attr_info info;
      if (node.GetAttrInfo(name.c_str(), &info) == B_OK)
        fs_create_index(volumes.destinationDevice, name.c_str(), info.type, 0);
    }
    const std::string& value = attributes.values[i];
    if (fsetxattr(to, (kUserPrefix + name).c_str(), value.data(), value.size(), 0) == 0) continue;
    const status_t status = attribute_refused(errno, to, value.size());
    if (window != nullptr) window->AttributeNotCopied(target.c_str(), name.c_str(), status);
    if (first == B_OK) first = status;
  }
  return first;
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

status_t CopyNodeAttributes(int from, int to, const std::string& target, CopyProgress* window) {
  SourceAttributes attributes;
  status_t status = read_attributes(from, &attributes);
  if (status != B_OK) return status;
  // No volumes asked: a folder's attribute names make no index.
  return copy_attributes(from, std::string(), attributes, VolumePair(), to, target, window);
}

bool keep_existing_target(HalvrenEntry* source, const std::string& target, CopyProgress* window,
                          OverwritePrompt* prompt) {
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

// Writes all `size` bytes or fails (a short write is resumed).
status_t write_all(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t put = write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno_to_status(errno);
    bytes += put;
    size -= (size_t)put;
  }
  return B_OK;
}

// The text of the small file `path` (a /proc file), empty when it
// cannot be read.
std::string proc_text(const char* path) {
  char text[4096];
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  const ssize_t got = read(fd, text, sizeof text);
  close(fd);
  return std::string(text, got > 0 ? (size_t)got : 0);
}

// The first number after `key` in `text`, times `unit`; -1 when there is
// none.
int64 number_after(const std::string& text, const char* key, int64 unit) {
  const size_t found = text.find(key);
  if (found == std::string::npos) return -1;
  const char* at = text.c_str() + found + strlen(key);
  while (*at == ' ' || *at == ':') at++;
  char* end;
  const long long number = strtoll(at, &end, 10);
  return end == at || number < 0 ? -1 : (int64)number * unit;
}

// Dirty bytes on the machine past which a large copy starts its own data
// going to the device (see Streaming); below 0, the kernel's own measure.
std::atomic<int64> gWritebackFrom{-1};

// Bytes large copies of the process have handed to the device as they went.
std::atomic<int64> gHandedToDevice{0};

// The dirty memory at which the kernel's flusher starts writing in the
// background (dirty_background_bytes, else that ratio of the memory
// available), or -1 when the kernel does not tell.
int64 writeback_from() {
  const int64 set = gWritebackFrom.load();
  if (set >= 0) return set;
  int64 limit = number_after(proc_text("/proc/sys/vm/dirty_background_bytes"), "", 1);
  if (limit <= 0) {
    const int64 ratio = number_after(proc_text("/proc/sys/vm/dirty_background_ratio"), "", 1);
    const int64 available = number_after(proc_text("/proc/meminfo"), "MemAvailable", 1024);
    limit = ratio < 0 || available < 0 ? -1 : available / 100 * ratio;
  }
  return limit;
}

// The bytes on the machine waiting to be written or being written, -1
// when the kernel does not tell.
int64 dirty_now() {
  const std::string meminfo = proc_text("/proc/meminfo");
  const int64 dirty = number_after(meminfo, "\nDirty", 1024);
  const int64 writeback = number_after(meminfo, "\nWriteback", 1024);
  return dirty < 0 || writeback < 0 ? -1 : dirty + writeback;
}

// A file of more than one step is streamed: the source is read ahead
// further and, once the machine holds as much dirty memory as starts the
// kernel's own flusher, each step written starts going to the
// device while the next is copied, so a large copy does not pile dirty
// pages on the machine until the kernel stops every writer to flush them.
// Below that the copy ends in memory as other programs' copies do, and the
// kernel writes it when it sees fit: writing during a copy from a warm
// cache costs the copy more than it saves a later sync. A hint only:
// whether the device was written is never asked, and a failure changes
// nothing.
struct Streaming {
  int to;
  bool on;
  int64 from = -1;    // dirty bytes past which steps are written (writeback_from)
  int64 dirty = 0;    // the machine's dirty bytes when `counted` bytes were copied
  off_t counted = 0;  // (the machine is asked again only when the estimate reaches `from`)
  off_t started = 0;  // bytes of `to` handed to the device so far

  Streaming(int source, int destination, const struct stat& st)
      : to(destination), on(S_ISREG(st.st_mode) && st.st_size > (off_t)kRangeStep) {
    if (!on) return;
    posix_fadvise(source, 0, 0, POSIX_FADV_SEQUENTIAL);
    from = writeback_from();
    if (from > 0) dirty = dirty_now();
  }
  // The first `written` bytes of the copy are in place.
  void Written(off_t written) {
    if (!on || written - started < (off_t)kRangeStep) return;
    // Steps copied below the mark go with the first step past it.
    if (from > 0) {
      if (dirty + (written - counted) < from) return;
      dirty = dirty_now();
      counted = written;
      if (dirty < from) return;
    }
    sync_file_range(to, started, written - started, SYNC_FILE_RANGE_WRITE);
    gHandedToDevice += written - started;
    started = written;
  }
};

// True when an in-kernel copy failed for want of support, not for a fault
// of the data: the bytes then go through user space from where it stopped.
bool range_copy_unsupported(int error) {
  return error == ENOSYS || error == EOPNOTSUPP || error == EXDEV || error == EINVAL ||
         error == EBADF || error == ETXTBSY;
}

// Copies bytes [begin, end) of `from` to the same place in `to`, in the
// kernel where the volumes allow, else through user space; `copied` learns
// each step (it sets the status to stop).
template <typename Copied>
status_t copy_span(int from, int to, off_t begin, off_t end, VolumePair* pair, Copied& copied,
                   status_t& status) {
  CopyBuffer buffer;
  while (status == B_OK && begin < end) {
    const size_t want = end - begin < (off_t)kRangeStep ? (size_t)(end - begin) : kRangeStep;
    off_t in = begin, out = begin;
    ssize_t moved = pair->noRangeCopy ? -1 : copy_file_range(from, &in, to, &out, want, 0);
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0 && !pair->noRangeCopy && !range_copy_unsupported(errno))
      return errno_to_status(errno);
    if (moved < 0) {
      pair->noRangeCopy = errno == ENOSYS || errno == EOPNOTSUPP || errno == EXDEV;
      if (buffer.size == 0 && !buffer.Allocate(want)) return B_NO_MEMORY;
      moved = pread(from, buffer.bytes.get(), want < buffer.size ? want : buffer.size, begin);
      if (moved < 0 && errno == EINTR) continue;
      if (moved < 0) return errno_to_status(errno);
      for (ssize_t put = 0; moved > 0 && put < moved;) {
        ssize_t wrote = pwrite(to, buffer.bytes.get() + put, (size_t)(moved - put), begin + put);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return errno_to_status(errno);
        put += wrote;
      }
    }
    if (moved == 0) return B_IO_ERROR;  // the source ended early
    begin += moved;
    copied(moved);
  }
  return status;
}

// Blocks of `blockSize` that `bytes` of data take.
off_t blocks_for(off_t bytes, off_t blockSize) { return (bytes + blockSize - 1) / blockSize; }

// The destination volume's block, for counting what a copy takes of it.
off_t destination_block_size(const VolumePair& volumes) {
  return volumes.destination.block_size > 0 ? volumes.destination.block_size : 1;
}

// Whether the data of `st` is copied extent by extent: a file with fewer
// blocks than its length has holes.
bool has_holes(const struct stat& st) {
  return S_ISREG(st.st_mode) && (int64)st.st_blocks * 512 < st.st_size;
}

// Copies a file with holes: its data spans (SEEK_DATA, SEEK_HOLE) at their
// places, the holes left unwritten, and the length set at the end.
// Nothing is copied on a file system that cannot tell its holes. Once the
// walk has begun, `*dataBlocks` gets the destination blocks of the spans
// found, as data_blocks counts them.
template <typename Copied>
void copy_sparse(int from, int to, off_t size, VolumePair* pair, Copied& copied, status_t& status,
                 off_t* dataBlocks) {
  const off_t blockSize = destination_block_size(*pair);
  for (off_t at = 0; status == B_OK && at < size;) {
    off_t data = lseek(from, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) data = size;  // a hole to the end
    if (data < 0 && at == 0) return;
    if (data < 0) {
      status = errno_to_status(errno);
      return;
    }
    if (data > size) data = size;
    off_t hole = data < size ? lseek(from, data, SEEK_HOLE) : size;
    if (hole < 0) {
      status = errno_to_status(errno);
      return;
    }
    if (hole > size) hole = size;
    if (at == 0) *dataBlocks = 0;
    *dataBlocks += blocks_for(hole - data, blockSize);
    if (data > at) copied(data - at);  // a hole counts as copied
    status = copy_span(from, to, data, hole, pair, copied, status);
    at = hole;
  }
  if (status == B_OK && ftruncate(to, size) != 0) status = errno_to_status(errno);
}

// Copies the data of the open source `from` into `to`, a new temporary
// beside `target` (private until complete): every byte, the length
// checked. Blocks are shared where the file system can (a clone), else
// copied in the kernel, else read and written; `pair` learns which the
// volumes refuse so the next file does not ask again. The destination
// blocks of the data of a file with holes that was copied extent by
// extent go to `*dataBlocks`, which is otherwise left as it is.
status_t copy_data(int from, const struct stat& st, const char* name, const std::string& sourcePath,
                   const std::string& target, CopyProgress* window, int to, VolumePair* pair,
                   off_t* dataBlocks) {
  if (window != nullptr) window->FileStarted(sourcePath.c_str(), target.c_str(), st.st_size);
  status_t status = B_OK;
  int64 done = 0;
  auto copied = [&](int64 added) {
    done += added;
    if (window != nullptr) {
      window->BytesCopied(name, done, added);
      if (window->CheckStop()) status = B_ERROR;
    }
  };
  // Sizes of 0 are read to the end: files of the kernel's own file
  // systems give their text without a size.
  bool viaUser = st.st_size == 0;
  Streaming streaming(from, to, st);
  if (!viaUser && !pair->noClone) {
    // A clone takes the whole file as it is now, grown or not.
    struct stat cloned;
    if (ioctl(to, FICLONE, from) != 0)
      pair->noClone = true;
    else if (fstat(to, &cloned) != 0)
      status = errno_to_status(errno);
    else
      copied(cloned.st_size);
  }
  // A file with fewer blocks than its length has holes: only its data is
  // copied, so the copy keeps them (a clone kept them already); what it
  // did not copy the plain copy below takes.
  if (status == B_OK && !viaUser && done == 0 && has_holes(st))
    copy_sparse(from, to, st.st_size, pair, copied, status, dataBlocks);
  while (status == B_OK && !viaUser && done < st.st_size) {
    size_t want = st.st_size - done < (int64)kRangeStep ? (size_t)(st.st_size - done) : kRangeStep;
    ssize_t moved = pair->noRangeCopy ? -1 : copy_file_range(from, nullptr, to, nullptr, want, 0);
    if (moved > 0) {
      copied(moved);
      streaming.Written(done);
    } else if (moved == 0 || pair->noRangeCopy || range_copy_unsupported(errno)) {
      // Unsupported, or the source ended early: the rest goes through
      // user space, from where the kernel stopped, to the real end.
      if (moved < 0 && !pair->noRangeCopy)
        pair->noRangeCopy = errno == ENOSYS || errno == EOPNOTSUPP || errno == EXDEV;
      viaUser = true;
    } else if (errno != EINTR) {
      status = errno_to_status(errno);
    }
  }
  if (status == B_OK && viaUser) {
    CopyBuffer buffer;
    if (!buffer.Allocate((size_t)(st.st_size - done))) return B_NO_MEMORY;
    while (status == B_OK) {
      ssize_t got = read(from, buffer.bytes.get(), buffer.size);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got < 0) status = errno_to_status(errno);
        break;
      }
      status = write_all(to, buffer.bytes.get(), (size_t)got);
      if (status != B_OK) break;
      copied(got);
      streaming.Written(done);
    }
  }
  // The length is what was copied. A clone's length is the file system's
  // word, so it is asked again; bytes written in order into the private,
  // fresh temporary make a length of exactly what was written (the holes'
  // too, set by copy_sparse), which needs no second look per file.
  struct stat written;
  if (status == B_OK && !pair->noClone && fstat(to, &written) != 0) status = errno_to_status(errno);
  if (status == B_OK && !pair->noClone && written.st_size != done) status = B_IO_ERROR;
  return status;
}

// Blocks of `blockSize` the data of the open file `fd` takes once copied.
// A file with fewer blocks than its length has holes, and the copy writes
// only its data (copy_sparse): its data extents count, not its length.
off_t data_blocks(int fd, const struct stat& st, off_t blockSize) {
  auto blocksFor = [blockSize](off_t bytes) { return blocks_for(bytes, blockSize); };
  if (fd < 0 || !has_holes(st)) return blocksFor(st.st_size);
  // The copy reads from the descriptor's own offset later: it is kept.
  const off_t offset = lseek(fd, 0, SEEK_CUR);
  off_t blocks = 0;
  for (off_t at = 0; at < st.st_size;) {
    off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // a hole to the end
    off_t hole = data < 0 ? -1 : lseek(fd, data, SEEK_HOLE);
    if (hole < 0) {
      // Extents cannot be asked for: every byte counts.
      blocks = blocksFor(st.st_size);
      break;
    }
    if (hole > st.st_size) hole = st.st_size;
    blocks += blocksFor(hole - data);
    at = hole > data ? hole : st.st_size;
  }
  if (offset >= 0) lseek(fd, offset, SEEK_SET);
  return blocks;
}

// Blocks of the estimate besides the data's: the node's and, where the
// destination keeps them, the attributes' (see preflight_file_size).
off_t node_blocks(const SourceAttributes& attributes, const VolumePair& volumes) {
  const fs_info* destinationVolume = &volumes.destination;
  const off_t blockSize = destination_block_size(volumes);
  off_t estimate = 1;
  if (destinationVolume->flags & B_FS_HAS_ATTR) {
    bool bfs = strcmp(destinationVolume->fsh_name, "bfs") == 0;
    int64 small = 0, indexBytes = 0;
    bool anyLarge = false;
    for (size_t i = 0; i < attributes.names.size(); i++) {
      const std::string& name = attributes.names[i];
      int64 size = (int64)attributes.values[i].size();
      int64 need = size + (int64)name.size() + 9;
      if (bfs && small + need < blockSize - 232) {
        small += need;
      } else {
        estimate += blocks_for(size, blockSize) + 1;
        anyLarge = true;
      }
      if (source_indexed(volumes, name)) indexBytes += size < 256 ? size : 256;
    }
    if (anyLarge) estimate += 2;
    estimate += (off_t)((indexBytes * 2) / blockSize) + 2;
  }
  return estimate;
}

// Block estimate of the open source `fd` of `st` with `attributes` (see
// preflight_file_size).
off_t preflight_blocks(int fd, const struct stat& st, const SourceAttributes& attributes,
                       const VolumePair& volumes) {
  return data_blocks(fd, st, destination_block_size(volumes)) + node_blocks(attributes, volumes);
}

}  // namespace

void set_copy_writeback_from(int64 bytes) { gWritebackFrom.store(bytes); }

int64 copy_bytes_handed_to_device() { return gHandedToDevice.load(); }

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
  SourceAttributes attributes;
  if (destinationVolume->flags & B_FS_HAS_ATTR) status = read_attributes(node._Fd(), &attributes);
  if (status != B_OK) return status;
  VolumePair volumes;  // not the remembered pair: its indexes are asked afresh
  volumes.sourceDevice = sourceVolume->dev;
  volumes.source = *sourceVolume;
  volumes.destination = *destinationVolume;
  *blocks = preflight_blocks(node._Fd(), st, attributes, volumes);
  return B_OK;
}

status_t CopyFile(HalvrenEntry* source, const entry_ref* destination, CopyProgress* window,
                  OverwritePrompt* prompt, bool checkFreeSpace, CopyOutcome* outcome,
                  bool keepTimes) {
  if (outcome != nullptr) *outcome = CopyOutcome::Failed;
  if (destination == nullptr) return B_BAD_VALUE;
  std::string target;
  status_t status = ref_to_path(destination, &target);
  if (status != B_OK) return status;
  return CopyFile(source, target.c_str(), window, prompt, checkFreeSpace, outcome, keepTimes);
}

namespace {

// Where one file is copied from and to: names in open folders (an
// absolute source path with AT_FDCWD).
struct Route {
  int sourceFolder;
  const char* sourceName;
  int targetFolder;
  std::string targetName;
  std::string folder;  // the target folder's path
  std::optional<int32> sourceDevice;
  int32 destinationDevice;
  bool fresh;  // see CopyFolders
  // O_NOFOLLOW for a file of a tree, which a link that took its name
  // meanwhile must not lead out of the tree; 0 for a source given alone.
  int sourceFlags;
};

// What to do about the entry found at the target: B_OK with *keep when it
// stays (kept at the prompt), B_OK to replace it, else the failure.
status_t settle_existing(HalvrenEntry* source, const struct stat& existing,
                         const std::string& target, CopyProgress* window, OverwritePrompt* prompt,
                         bool* keep) {
  *keep = false;
  if (S_ISDIR(existing.st_mode)) return B_IS_A_DIRECTORY;
  if (prompt == nullptr) return B_FILE_EXISTS;
  *keep = keep_existing_target(source, target, window, prompt);
  return B_OK;
}

status_t copy_file(HalvrenEntry* source, const Route& route, CopyProgress* window,
                   OverwritePrompt* prompt, bool checkFreeSpace, CopyOutcome* outcome,
                   bool keepTimes) {
  *outcome = CopyOutcome::Failed;
  const std::string target = in_folder(route.folder, route.targetName);
  // The source is opened once: its data, stat and attributes all come
  // from this descriptor (a link given alone is followed, a FIFO does not
  // block it).
  const std::string& sourcePath = source->_Path();
  if (source->InitCheck() != B_OK) return source->InitCheck();
  Descriptor from;
  from.fd = openat(route.sourceFolder, route.sourceName,
                   O_RDONLY | O_CLOEXEC | O_NONBLOCK | route.sourceFlags);
  if (from.fd < 0) return errno_to_status(errno);
  struct stat st;
  if (fstat(from.fd, &st) != 0) return errno_to_status(errno);
  if (S_ISDIR(st.st_mode)) return B_IS_A_DIRECTORY;
  if (!S_ISREG(st.st_mode) && fcntl(from.fd, F_SETFL, 0) != 0) return errno_to_status(errno);
  VolumePair volumes =
      volumes_for(sourcePath, route.folder, route.sourceDevice, route.destinationDevice);
  if (checkFreeSpace && volumes.status != B_OK) return volumes.status;
  // The attributes are read once, for the estimate and the copy alike.
  const bool keepsAttributes =
      volumes.status != B_OK || (volumes.destination.flags & B_FS_HAS_ATTR);
  SourceAttributes attributes;
  if (keepsAttributes) {
    status_t status = read_attributes(from.fd, &attributes);
    if (status != B_OK) return status;
  }
  // The blocks the copy takes of the destination volume. A file's data
  // takes no more than its length, so the holes of a file that fits at its
  // length are not looked for here: the copy finds them anyway, and counts
  // the blocks of its data for the volume's remembered free count.
  off_t blocks = 0, nodeBlocks = 0;
  bool holesUncounted = false;  // `blocks` counts the length of a file with holes
  if (checkFreeSpace) {
    const off_t blockSize = destination_block_size(volumes);
    const off_t room = volumes.destination.free_blocks - kReserveBlocks;
    nodeBlocks = node_blocks(attributes, volumes);
    blocks = blocks_for(st.st_size, blockSize) + nodeBlocks;
    holesUncounted = has_holes(st);
    if (holesUncounted && blocks > room) {
      blocks = data_blocks(from.fd, st, blockSize) + nodeBlocks;
      holesUncounted = false;
    }
    if (blocks > room) {
      if (window != nullptr) window->Alert("Cannot Copy file.\nInsufficient space on destination.");
      return B_DEVICE_FULL;
    }
  }

  const int into = route.targetFolder;
  const char* name = route.targetName.c_str();
  struct stat existing;
  bool exists = !route.fresh && fstatat(into, name, &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists) {
    bool keep;
    status_t status = settle_existing(source, existing, target, window, prompt, &keep);
    if (status != B_OK) return status;
    if (keep) {
      *outcome = CopyOutcome::Skipped;
      return B_OK;
    }
  }

  safe_save_ignore_size_signal();
  std::string temporary;
  Descriptor to;
  to.fd = open_save_temporary_at(into, name, 0600, &temporary);
  if (to.fd < 0) return to.fd;
  char sourceName[B_FILE_NAME_LENGTH];
  source->GetName(sourceName);
  const bool noClone = volumes.noClone, noRangeCopy = volumes.noRangeCopy;
  off_t dataBlocks = -1;
  status_t status =
      copy_data(from.fd, st, sourceName, sourcePath, target, window, to.fd, &volumes, &dataBlocks);
  // An attribute the destination refuses does not cost the file: it is
  // kept with its data and the other attributes, and the refusal is told
  // by name and returned.
  status_t attributesStatus = B_OK;
  if (status == B_OK)
    attributesStatus =
        copy_attributes(from.fd, sourcePath, attributes, volumes, to.fd, target, window);
  // Mode bits last: a read-only mode would refuse the attributes.
  if (status == B_OK && fchmod(to.fd, st.st_mode & 07777) != 0) status = errno_to_status(errno);
  if (status == B_OK && keepTimes) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(to.fd, times) != 0) status = errno_to_status(errno);
  }
  if (to.Close() != 0 && status == B_OK) status = errno_to_status(errno);
  bool kept = false;
  if (status == B_OK) {
    // A target that appeared since it was found missing (or, in a fresh
    // folder, not looked for) is not clobbered unasked.
    status = put_save_temporary_at(into, temporary, name, exists);
    if (status == B_FILE_EXISTS && fstatat(into, name, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
      status = settle_existing(source, existing, target, window, prompt, &kept);
      if (status == B_OK && !kept) status = put_save_temporary_at(into, temporary, name, true);
    }
  }
  // A clone, or a volume that cannot tell holes, left the data uncounted.
  if (status == B_OK && !kept && holesUncounted)
    blocks =
        (dataBlocks >= 0 ? dataBlocks : data_blocks(from.fd, st, destination_block_size(volumes))) +
        nodeBlocks;
  if (volumes.status == B_OK &&
      (status == B_OK || volumes.noClone != noClone || volumes.noRangeCopy != noRangeCopy))
    volumes_used(volumes, status == B_OK && !kept ? blocks : 0, volumes.noClone,
                 volumes.noRangeCopy);
  if (status != B_OK || kept) {
    unlinkat(into, temporary.c_str(), 0);
    if (kept) *outcome = CopyOutcome::Skipped;
    return status;
  }
  if (attributesStatus != B_OK) return attributesStatus;
  *outcome = CopyOutcome::Copied;
  return B_OK;
}

}  // namespace

status_t CopyFile(HalvrenEntry* source, const char* targetPath, CopyProgress* window,
                  OverwritePrompt* prompt, bool checkFreeSpace, CopyOutcome* outcome,
                  bool keepTimes) {
  CopyOutcome ignored;
  if (outcome == nullptr) outcome = &ignored;
  *outcome = CopyOutcome::Failed;
  if (source == nullptr || targetPath == nullptr || targetPath[0] != '/') return B_BAD_VALUE;
  if (source->InitCheck() != B_OK) return source->InitCheck();
  const std::string target = targetPath;
  Route route;
  route.folder = target.substr(0, target.rfind('/'));
  if (route.folder.empty()) route.folder = "/";
  route.targetName = target.substr(target.rfind('/') + 1);
  Descriptor into;
  into.fd = open(route.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (into.fd < 0) return errno_to_status(errno);
  route.sourceFolder = AT_FDCWD;
  route.sourceName = source->_Path().c_str();
  route.targetFolder = into.fd;
  route.destinationDevice = dev_for_path(route.folder.c_str());
  route.fresh = false;
  route.sourceFlags = 0;
  return copy_file(source, route, window, prompt, checkFreeSpace, outcome, keepTimes);
}

status_t CopyFileBetween(HalvrenEntry* source, const CopyFolders& folders, const char* name,
                         CopyProgress* window, OverwritePrompt* prompt, CopyOutcome* outcome,
                         bool keepTimes) {
  CopyOutcome ignored;
  if (outcome == nullptr) outcome = &ignored;
  *outcome = CopyOutcome::Failed;
  if (source == nullptr || name == nullptr || name[0] == '\0' || strchr(name, '/') != nullptr)
    return B_BAD_VALUE;
  Route route;
  route.sourceFolder = folders.source;
  route.sourceName = name;
  route.targetFolder = folders.destination;
  route.targetName = name;
  route.folder = folders.destinationPath;
  route.sourceDevice = folders.sourceDevice;
  route.destinationDevice = folders.destinationDevice;
  route.fresh = folders.fresh;
  route.sourceFlags = O_NOFOLLOW;
  return copy_file(source, route, window, prompt, true, outcome, keepTimes);
}
