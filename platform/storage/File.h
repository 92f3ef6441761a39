// BFile: a regular file opened for reading and/or writing. Open modes are
// those of StorageDefs.h (B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE ...).
// Write writes every byte or fails (short writes are continued), so a
// count below the length never passes silently.
#pragma once

#include <Node.h>

class BDirectory;

class BFile : public BNode {
 public:
  BFile();
  BFile(const char* path, uint32 openMode);
  BFile(const entry_ref* ref, uint32 openMode);
  BFile(const BEntry* entry, uint32 openMode);
  BFile(const BDirectory* dir, const char* path, uint32 openMode);

  status_t SetTo(const char* path, uint32 openMode);
  status_t SetTo(const entry_ref* ref, uint32 openMode);
  status_t SetTo(const BEntry* entry, uint32 openMode);
  status_t SetTo(const BDirectory* dir, const char* path, uint32 openMode);
  void Unset() override;

  bool IsReadable() const;
  bool IsWritable() const;

  // Bytes read (0 at the end) or a status.
  ssize_t Read(void* buffer, size_t size);
  ssize_t ReadAt(off_t position, void* buffer, size_t size);
  ssize_t Write(const void* buffer, size_t size);
  ssize_t WriteAt(off_t position, const void* buffer, size_t size);
  // SEEK_SET/SEEK_CUR/SEEK_END; the new position or a status.
  off_t Seek(off_t position, uint32 seekMode);
  off_t Position() const;
  status_t GetSize(off_t* size) const;
  status_t SetSize(off_t size);

 private:
  uint32 fMode;
};
