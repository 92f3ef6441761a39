// Item extraction helpers: the replace policies as one table, the texts
// of the replace dialog, renaming kept entries and comparing versions.
// The items' ExtractItem and HandleExisting (declared in ArcCatalog.h)
// are in ItemExtract.cpp.
#pragma once

#include <SupportDefs.h>

class BDirectory;
class BEntry;
class DestManager;

// What a replace policy does with an existing entry of the item's name.
enum ReplaceAction {
  kAskUser,       // the replace dialog decides
  kNeverReplace,  // skip the item
  kRenameOld,     // keep the existing entry as name.old
  kReplaceUnlessNewerVersion,
  kReplaceIfOlderCreation,
  kReplaceIfOlderModification,
  kMergeFolder,  // install into an existing folder; anything else asks
  kUpdateOnly,   // replace; nothing installed where no entry exists
  kAskIfNotOlderVersion,
  kAskIfNewerCreation,
  kAskIfNewerModification
};

// The policy codes 0 to 10 in order; a code past the end is unknown.
extern const ReplaceAction kReplacePolicies[11];

// The replace dialog's text of `kind` (0 to 3) for `name` in the folder
// at `folderPath`, into `buffer` (cut to `size`).
void ReplaceText(char* buffer, size_t size, int32 kind, const char* name, const char* folderPath);

// Renames `entry` (in `folder`) to a free name with the postfix: a.old,
// then a.old.old1, a.old.old2 ... each cut to 255 bytes. The rename's
// status; a null entry gives 0. With a manager, the rename is recorded so
// that a cancelled install takes it back.
status_t RenameExisting(BDirectory* folder, BEntry* entry, const char* postfix,
                        DestManager* dest = nullptr);
// Writes `postfix` at `at` (the text's end when negative) so that the
// result fits `size` bytes with its NUL; when it would not, the postfix
// ends at the buffer's end and the text before it is cut.
void AppendPostfix(char* buffer, int32 size, const char* postfix, int32 at);
// 1 when `a` is newer than `b`, -1 when older, 0 when equal: major,
// middle, minor, variety, internal as signed numbers.
int32 CompareVersions(const int32 a[5], const int32 b[5]);
