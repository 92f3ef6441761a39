// BPath: an absolute native path held as text. SetTo maps platform paths
// (PathMap.h), makes relative paths absolute and, when asked to normalize
// or when the text holds ".", ".." or repeated slashes, resolves the
// folder part on disk (the leaf may be missing). Path() is never cut and
// stays valid until the object changes. A failed SetTo leaves the path
// unset with the status in InitCheck(). Not thread-safe.
#pragma once

#include <StorageDefs.h>

#include <string>

class BDirectory;
class BEntry;
struct entry_ref;

class BPath {
 public:
  BPath();
  BPath(const char* dir, const char* leaf = nullptr, bool normalize = false);
  BPath(const BDirectory* dir, const char* leaf, bool normalize = false);
  BPath(const BEntry* entry);
  BPath(const entry_ref* ref);
  BPath(const BPath& other) = default;
  BPath& operator=(const BPath& other) = default;

  status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
  status_t SetTo(const BDirectory* dir, const char* leaf = nullptr, bool normalize = false);
  status_t SetTo(const BEntry* entry);
  status_t SetTo(const entry_ref* ref);
  // Adds a relative path below this one.
  status_t Append(const char* path, bool normalize = false);
  void Unset();
  status_t InitCheck() const { return fStatus; }

  // Null when unset.
  const char* Path() const;
  // The last component ("" for "/"); null when unset.
  const char* Leaf() const;
  // B_ENTRY_NOT_FOUND for "/".
  status_t GetParent(BPath* parent) const;

  bool operator==(const BPath& other) const;
  bool operator!=(const BPath& other) const { return !(*this == other); }

 private:
  std::string fPath;
  status_t fStatus;
};
