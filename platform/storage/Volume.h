// Volumes: the mounted real file systems of /proc/self/mountinfo (pseudo
// file systems left out; a device mounted twice counts once, at its first
// mount of the file system's root), plus fake volumes that tests add over
// folders with their own device number, flags and sizes. Every real volume
// knows queries: BQuery walks it (there is no index).
//
// fs_stat_dev and dev_for_path answer for both. A fake volume's folder
// and everything below it belong to the fake device. The mount table is
// read again only after the kernel reports a mount or unmount, so these
// calls are cheap enough for once per copied file. The functions are
// thread-safe; BVolume and BVolumeRoster objects are not.
#pragma once

#include <Mime.h>
#include <StorageDefs.h>

#include <sys/types.h>
#include <time.h>

#include <string>
#include <vector>

class BBitmap;
class BDirectory;
class BMessenger;

enum {
  B_FS_IS_READONLY = 0x00000001,
  B_FS_IS_REMOVABLE = 0x00000002,
  B_FS_IS_PERSISTENT = 0x00000004,
  B_FS_IS_SHARED = 0x00000008,
  B_FS_HAS_MIME = 0x00010000,
  B_FS_HAS_ATTR = 0x00020000,
  B_FS_HAS_QUERY = 0x00040000
};

#define B_OS_NAME_LENGTH 32

struct fs_info {
  int32 dev;
  int64 root;
  uint32 flags;
  off_t block_size;
  off_t io_size;
  off_t total_blocks;
  off_t free_blocks;
  off_t total_nodes;
  off_t free_nodes;
  char device_name[128];
  char volume_name[B_FILE_NAME_LENGTH];
  char fsh_name[B_OS_NAME_LENGTH];
};

// The device of the volume holding `path` (mapped): a fake volume's when
// the path lies in one. A negative status when the path does not exist.
int32 dev_for_path(const char* path);
// B_BAD_VALUE for an unknown device. A real volume has B_FS_HAS_ATTR when
// its file system answers for user attributes (probed at its root).
status_t fs_stat_dev(int32 device, fs_info* info);

// Attribute indices: Linux file systems keep none. fs_stat_index finds no
// index (B_ENTRY_NOT_FOUND) and fs_create_index does nothing (B_OK), so
// callers that index what they copy work unchanged.
struct index_info {
  uint32 type;
  off_t size;
  time_t modification_time;
  time_t creation_time;
  uid_t uid;
  gid_t gid;
};
status_t fs_stat_index(int32 device, const char* name, index_info* info);
status_t fs_create_index(int32 device, const char* name, uint32 type, uint32 flags);

class BVolume {
 public:
  BVolume();
  explicit BVolume(int32 device);

  status_t SetTo(int32 device);
  void Unset();
  status_t InitCheck() const { return fStatus; }

  int32 Device() const { return fDevice; }
  status_t GetRootDirectory(BDirectory* directory) const;
  off_t Capacity() const;
  off_t FreeBytes() const;
  // The volume's name: the last component of its mount point ("/" for the
  // root), into a buffer of B_FILE_NAME_LENGTH bytes.
  status_t GetName(char* name) const;
  bool IsReadOnly() const;
  bool IsRemovable() const;
  bool IsPersistent() const;
  bool KnowsAttr() const;
  bool KnowsQuery() const;
  // The kit's volume icon into a CMAP8 bitmap of the size asked for (see
  // BNodeInfo::GetTrackerIcon); B_BAD_VALUE for any other bitmap. Defined
  // with the file icons: a caller links be_storage_display.
  status_t GetIcon(BBitmap* icon, icon_size which) const;

  bool operator==(const BVolume& other) const {
    return fStatus == other.fStatus && fDevice == other.fDevice;
  }
  bool operator!=(const BVolume& other) const { return !(*this == other); }

 private:
  uint32 _Flags() const;

  int32 fDevice;
  status_t fStatus;
};

class BVolumeRoster {
 public:
  BVolumeRoster();
  ~BVolumeRoster();
  BVolumeRoster(const BVolumeRoster&) = delete;
  BVolumeRoster& operator=(const BVolumeRoster&) = delete;

  // Volumes in mount order, then fake volumes; B_BAD_VALUE after the last.
  status_t GetNextVolume(BVolume* volume);
  void Rewind();
  // The volume holding the home folder.
  status_t GetBootVolume(BVolume* volume);

  // Mount and unmount notices to the target (node monitor, B_WATCH_MOUNT).
  status_t StartWatching(BMessenger target);
  void StopWatching();

 private:
  std::vector<int32> fDevices;
  size_t fIndex;
  bool fRead;
  BMessenger* fTarget;
};

namespace platform {

// One line of a mount table.
struct MountEntry {
  int32 device;            // kit device number of "major:minor"
  std::string root;        // the mounted folder of the file system
  std::string mountPoint;  // unescaped
  std::string type;
  std::string source;
  bool readOnly;
};

// Parses /proc/self/mountinfo text; malformed lines are skipped. Never
// reads past `length`.
std::vector<MountEntry> parse_mountinfo(const char* text, size_t length);

// The real volumes now (pseudo file systems left out, one per device).
std::vector<MountEntry> real_volumes();

// Test seam: fake volumes. Capacity and free space are bytes; fs_stat_dev
// gives them as blocks of `blockSize` (rounded down), so a test can fake a
// full volume of any block size. Nothing checks writes against them.
struct FakeVolume {
  std::string folder;  // existing folder that becomes the volume's root
  std::string name;
  uint32 flags = B_FS_IS_PERSISTENT | B_FS_HAS_ATTR | B_FS_HAS_MIME;
  off_t capacity = 0;
  off_t freeBytes = 0;
  off_t blockSize = 1;
  std::string fileSystem = "fake";  // fs_info's fsh_name
};
// Gives the fake device number (negative status when the folder is
// missing). Removing one posts an unmount notice to mount watchers.
int32 add_fake_volume(const FakeVolume& volume);
void remove_fake_volume(int32 device);

// Test seam: while one lives, the roster lists only fake volumes and those
// of `kept` (real ones stay reachable by device), so a search of all
// volumes walks nothing else. Not nested across threads.
class ScopedRealVolumesUnlisted {
 public:
  explicit ScopedRealVolumesUnlisted(std::vector<int32> kept = {});
  ~ScopedRealVolumesUnlisted();
  ScopedRealVolumesUnlisted(const ScopedRealVolumesUnlisted&) = delete;
  ScopedRealVolumesUnlisted& operator=(const ScopedRealVolumesUnlisted&) = delete;

 private:
  bool fWasUnlisted;
  std::vector<int32> fWasKept;
};

}  // namespace platform
