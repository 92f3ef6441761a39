// HalvrenEntry: the file manager's handle on one entry (file, folder or
// symbolic link, never followed) with the size of everything below it and
// the operations that copy, move, trash and delete it.
//
// Whoever creates one deletes it. CopySize walks the tree on the calling
// thread and locks nothing; entries it cannot read count 0 bytes. The
// operations (the copy engine's library, which needs the storage kit
// alone) run on the operation's thread, lock nothing and report through
// their results and the operation's CopyProgress.
#pragma once

#include <Entry.h>

#include <string>
#include <vector>

class CopyProgress;
class OverwritePrompt;

// What became of an entry and everything below it: all copied (and, for a
// move, the sources gone), something kept at the prompt (nothing failed),
// or something failed or was stopped.
enum class CopyOutcome { Copied, Skipped, Failed };

// What every size shown for a folder adds when CopySize was not whole.
extern const char kDeepestNotCounted[];  // "the deepest folders not counted"

class HalvrenEntry : public BEntry {
 public:
  explicit HalvrenEntry(const entry_ref* ref);
  // The entry another one names, taken as it is (no lookup).
  explicit HalvrenEntry(const BEntry& entry);
  ~HalvrenEntry() override;

  // Bytes of a regular file, or the sum over a folder's tree at any depth
  // (links and special files count 0, and a folder swapped for a link or
  // another folder while the walk runs is not counted through it). Raises
  // fileCount by one for a file and, for a folder, by one per direct entry
  // of any kind. `whole`, when given, tells whether every folder was
  // counted: false for a tree deeper than the descriptors the process may
  // hold, whose deepest folders are then left out.
  int64 CopySize(bool* whole = nullptr);

  // Copies the entry into the destination folder under its own name,
  // asking `prompt` about existing files; `window` and `prompt` may be
  // null. Files go through a temporary beside the target, keep their mode
  // bits and, for a move, their times; links are re-made from their own
  // text. A folder merges into an existing one. Refused (Failed): the
  // entry onto itself, a folder into itself or below. With `move`, each
  // source entry is removed only after its complete copy, a folder once it
  // is empty: nothing kept at the prompt, failed or stopped is removed.
  // A copy gives the folders it makes no attributes; a move gives them the
  // source folder's (a move keeps what it moves). Any depth is copied
  // through one descriptor chain; a tree deeper than the descriptors the
  // process may hold fails, with an alert through `window`, and its
  // sources stay. After a Cancel at the prompt no further entry is started.
  CopyOutcome CopyTo(const char* destination, CopyProgress* window, OverwritePrompt* prompt,
                     bool move = false);
  // Moves the entry into the Trash when both are on one volume, under a
  // free name (" copy", " copy2" ... added when taken). False on any
  // failure, for another volume (see TrashCopy) and when no free name is
  // found in a bounded number of tries.
  bool TrashIt();
  // For an entry on another volume than the Trash: copies it into the
  // Trash under a free name with its record, then removes each source
  // entry after its complete copy (a move without prompt).
  CopyOutcome TrashCopy(CopyProgress* window);
  // True for an entry in the Trash or below one of its folders.
  bool IsInTrash() const;
  // Removes the entry for good, a folder with everything in it (links not
  // followed). False when anything stayed; the rest is removed anyway.
  bool DeleteEntry();
  // Fills the prompt with the existing file at `destination` and this
  // entry (the incoming file at `source`), shows it and waits for the
  // answer, which the caller reads from the prompt.
  void Overwrite(const char* source, const char* destination, OverwritePrompt* prompt);
  // The "Sorry Dorvick" alert for a status; returns once dismissed
  // (defined with the operation window, so only programs with windows
  // link it).
  static void ShowError(status_t status);
  // Removes every entry of the Trash and every record left in it. False
  // when something stayed; its paths are added to `failed` when given.
  static bool EmptyTrash(std::vector<std::string>* failed);

  int32 fileCount;

 private:
  CopyOutcome _CopyInto(const std::string& folder, const std::string& name, CopyProgress* window,
                        OverwritePrompt* prompt, bool move);
};
