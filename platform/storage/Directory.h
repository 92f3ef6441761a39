// BDirectory: an open folder. Entries come in the byte order of their
// names, without "." and "..", and GetNextEntry gives B_ENTRY_NOT_FOUND
// after the last (callers rely on that status). The names are read once
// at the first GetNext (or CountEntries) after SetTo or Rewind; later
// changes show after the next Rewind. Opening a folder registers it so refs into it resolve.
#pragma once

#include <EntryList.h>
#include <Node.h>

#include <dirent.h>

#include <string>
#include <vector>

class BFile;
class BSymLink;

class BDirectory : public BNode, public BEntryList {
 public:
  BDirectory();
  explicit BDirectory(const char* path);
  BDirectory(const entry_ref* ref);
  BDirectory(const node_ref* ref);
  BDirectory(const BEntry* entry);
  BDirectory(const BDirectory* dir, const char* path);

  status_t SetTo(const char* path);
  status_t SetTo(const entry_ref* ref);
  // Resolves through the folder registry: B_ENTRY_NOT_FOUND for a folder
  // the kit has never seen.
  status_t SetTo(const node_ref* ref);
  status_t SetTo(const BEntry* entry);
  status_t SetTo(const BDirectory* dir, const char* path);
  void Unset() override;

  status_t GetEntry(BEntry* entry) const;
  // The entry at a path relative to this folder (it must exist).
  status_t FindEntry(const char* path, BEntry* entry, bool traverse = false) const;
  bool Contains(const char* path, int32 nodeFlags = B_ANY_NODE) const;

  status_t GetNextEntry(BEntry* entry, bool traverse = false) override;
  // The next entries of the same listing as GetNextEntry, as records in
  // `buffer` chained by d_reclen (name, node and type; DT_UNKNOWN where
  // the file system does not tell the type): as many whole records as
  // `length` holds, at most `count`. The number given, 0 after the last,
  // B_BAD_VALUE when not even the next record fits (it is kept for a
  // larger buffer), or the listing's failure.
  int32 GetNextDirents(struct dirent* buffer, size_t length, int32 count = INT32_MAX);
  status_t GetNextRef(entry_ref* ref) override;
  status_t Rewind() override;
  int32 CountEntries() override;

  // Paths relative to this folder (or absolute). CreateFile with
  // failIfExists false opens and empties an existing file.
  status_t CreateDirectory(const char* path, BDirectory* dir);
  status_t CreateFile(const char* path, BFile* file, bool failIfExists = false);
  status_t CreateSymLink(const char* path, const char* linkToPath, BSymLink* link);

  // Platform extension: a path below this folder, mapped and absolute.
  std::string _Resolve(const char* path) const;
  // Platform extension: the entry of `name`, a name this folder listed,
  // without looking it up again (the folder's path is resolved already).
  status_t _ListedEntry(const char* name, BEntry* entry) const;

 private:
  // One entry of the listing, as the folder gave it.
  struct Listed {
    std::string name;
    ino_t node;
    unsigned char type;  // DT_REG, DT_DIR ... or DT_UNKNOWN
    bool operator<(const Listed& other) const { return name < other.name; }
  };

  status_t _ReadNames();

  std::vector<Listed> fNames;
  size_t fIndex;
  bool fNamesRead;
};

// Creates every missing folder of a path (mode 0755 less the umask).
status_t create_directory(const char* path, mode_t mode);
