// BEntryList: something that hands out entries one by one (a folder, a
// query). GetNextEntry and GetNextRef give B_ENTRY_NOT_FOUND after the
// last entry.
#pragma once

#include <Entry.h>

class BEntryList {
 public:
  virtual ~BEntryList() = default;
  virtual status_t GetNextEntry(BEntry* entry, bool traverse = false) = 0;
  virtual status_t GetNextRef(entry_ref* ref) = 0;
  virtual status_t Rewind() = 0;
  virtual int32 CountEntries() = 0;
};
