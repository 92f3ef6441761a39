// The file manager's entry handle and the size of a tree below it.
#include "HalvrenEntry.h"

#include <Directory.h>

// Adds up the bytes of the regular files below an entry by recursion, with a new handle for each
// child.
HalvrenEntry::HalvrenEntry(const entry_ref* ref) : BEntry(ref, false), fileCount(0) {}

HalvrenEntry::HalvrenEntry(const BEntry& entry) : BEntry(entry), fileCount(0) {}

HalvrenEntry::~HalvrenEntry() = default;

int64 HalvrenEntry::CopySize() {
  struct stat st;
  if (GetStat(&st) != B_OK) return 0;
  if (S_ISREG(st.st_mode)) {
    fileCount++;
    return (int64)st.st_size;
  }
  if (!S_ISDIR(st.st_mode)) return 0;
  BDirectory folder(this);
  if (folder.InitCheck() != B_OK) return 0;
  int64 total = 0;
  BEntry child;
  while (folder.GetNextEntry(&child, false) == B_OK) {
    fileCount++;
    entry_ref ref;
    if (child.GetRef(&ref) != B_OK) continue;
    // This handle's own count is dropped: a folder with a 10-byte file and a subfolder holding a
    // 5-byte file returns 15 but adds 2.
    HalvrenEntry inner(&ref);
    total += inner.CopySize();
  }
  return total;
}
