// HalvrenEntry: the file manager's handle on one entry (file, folder or
// symbolic link, never followed) with the size of everything below it.
//
// Whoever creates one deletes it. CopySize walks the tree on the calling
// thread and locks nothing; entries it cannot read count 0 bytes.
#pragma once

#include <Entry.h>

class HalvrenEntry : public BEntry {
 public:
  explicit HalvrenEntry(const entry_ref* ref);
  ~HalvrenEntry() override;

  // Bytes of a regular file, or the sum over a folder's tree (links and
  // special files count 0). Raises fileCount by one for a file and, for a
  // folder, by one per direct entry of any kind.
  int64 CopySize();

  int32 fileCount;
};
