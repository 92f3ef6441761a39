// The copy engine: one regular file, data then attributes, into a
// destination reference, with a free-space check, the overwrite prompt
// and progress.
//
// The data goes into a temporary file beside the target, named as a safe
// save's (SafeSave.h: ".<name>.<pid>-<n>.part"; every byte written, the
// length checked, mode bits and attributes, for a move the times), which is
// then renamed over the target: a failure - a full disk, the file-size
// limit - or a stop removes only the temporary, so an existing target
// survives whole. The copy is not synced (copies stay fast; a crash may
// lose the new file, never the old one), but a file of more than 16 MiB
// is read ahead further and, while the machine holds as much dirty memory
// as starts the kernel's own flusher, its data starts going to the device
// step by step while the rest is copied. Temporaries of copies killed half
// way are removed by the next operation into their folder, once per folder
// (remove_stale_save_temporaries; the entry operations and the operation
// window call it, not CopyFile). Attributes are copied where the
// destination volume keeps them; one it refuses (too large for it, say)
// does not cost the file, which is kept with its data and the other
// attributes, while the refusal is told to the progress by name and
// returned.
#pragma once

#include <Entry.h>
#include <HalvrenEntry.h>

#include <errno.h>

#include <string>

class CopyProgress;
class OverwritePrompt;
struct fs_info;

// An attribute's value larger than the destination keeps for one file.
const status_t kAttributeTooLarge = B_POSIX_ERROR_BASE + E2BIG;

// Copies `source` to the file `destination` names (it need not exist).
// B_OK when the file was copied or kept at the prompt (`outcome` tells
// which), else the first error: B_DEVICE_FULL (after the "Insufficient
// space" alert through the progress) when the destination volume has no room, B_FILE_EXISTS
// for an existing target without a prompt, B_ERROR when stopped, an
// attribute's refusal (kAttributeTooLarge, say) with the file in place.
// With `keepTimes` the copy gets the source's access and modification
// times.
status_t CopyFile(HalvrenEntry* source, const entry_ref* destination, CopyProgress* window,
                  OverwritePrompt* prompt, bool checkFreeSpace, CopyOutcome* outcome = nullptr,
                  bool keepTimes = false);
// The same with the target as an absolute path whose folder is resolved.
status_t CopyFile(HalvrenEntry* source, const char* targetPath, CopyProgress* window,
                  OverwritePrompt* prompt, bool checkFreeSpace, CopyOutcome* outcome = nullptr,
                  bool keepTimes = false);

// The open folders a tree copy works between, for copying their files by
// name: nothing is looked up by path per file, and the volumes are asked
// once per pair. The caller owns and closes the descriptors.
struct CopyFolders {
  int source = -1;              // the folder holding the source files
  int destination = -1;         // the folder the copies go into
  std::string destinationPath;  // its resolved path
  int32 sourceDevice = -1;      // the volumes of both (dev_for_path)
  int32 destinationDevice = -1;
  // The destination was made by this copy, so its names are free: none is
  // looked up before copying. One taken meanwhile still fails the final
  // no-replace rename, and is then treated as an existing target.
  bool fresh = false;
};

// Copies `source`, the entry `name` in `folders.source`, to the same name
// in `folders.destination`, checking free space; a link that took the
// name is not followed (B_LINK_LIMIT). Otherwise as CopyFile.
status_t CopyFileBetween(HalvrenEntry* source, const CopyFolders& folders, const char* name,
                         CopyProgress* window, OverwritePrompt* prompt, CopyOutcome* outcome,
                         bool keepTimes);

// Copies the user attributes of the open node `from` onto the open node
// `to` (known as `target`) as stored; one the destination refuses is told
// to `window` by name and the others are still written. The first failure.
status_t CopyNodeAttributes(int from, int to, const std::string& target, CopyProgress* window);

// Asks `prompt` whether the existing `target` is to be replaced by
// `source`, unless an "All", "Older" or Cancel answer stored before
// decides; true when the existing entry is to be kept. Blocks until the
// prompt is answered.
bool keep_existing_target(HalvrenEntry* source, const std::string& target, CopyProgress* window,
                          OverwritePrompt* prompt);

// Sets the dirty bytes on the machine past which a large copy starts its
// data going to the device as it copies: 0 (always) for a caller that
// syncs its copies afterwards, which then finds most of the data written;
// below 0, what starts the kernel's background flusher, the default, with
// which a plain copy ends in memory as other programs' copies do. For
// every later copy of the process; any thread.
void set_copy_writeback_from(int64 bytes);
// The bytes large copies of this process have handed to the device as they
// went, since it started: whether the kernel wrote the rest meanwhile is
// its own affair. Any thread.
int64 copy_bytes_handed_to_device();

// Blocks of the destination volume the file and its attributes will take.
status_t preflight_file_size(const entry_ref* source, const fs_info* sourceVolume,
                             const fs_info* destinationVolume, off_t* blocks);
