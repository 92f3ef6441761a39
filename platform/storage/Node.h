// BNode: an open node (file, folder, link target, fifo) and its attributes.
// SetTo follows symbolic links; a fifo or device opens without blocking; a
// node that may not be read still opens for stat and attributes.
// The node keeps one file descriptor, closed by Unset or the destructor.
//
// Attributes are Linux extended attributes "user.<name>": raw values
// (B_RAW_TYPE) as the bare bytes, so other programs' attributes read and
// copy byte for byte, other types after their type code (behind a mark where
// the bare code would be misread)
// (StoragePrivate.h), read and written on the node the object opened,
// never on what its path names later. An empty value is a value. File systems
// without user attributes fail with B_UNSUPPORTED or B_NOT_ALLOWED. A
// symbolic link opened as itself (BSymLink) has none: it lists none, reads
// give B_ENTRY_NOT_FOUND and writes B_NOT_ALLOWED, and no call ever
// reaches the node the link names. A missing attribute gives
// B_ENTRY_NOT_FOUND; ext4 keeps
// about 4 KiB per node (B_DEVICE_FULL past that). Attribute names are
// listed in byte order.
#pragma once

#include <Entry.h>
#include <TypeConstants.h>

#include <string>
#include <vector>

struct attr_info {
  uint32 type;
  off_t size;
};

class BNode : public BStatable {
 public:
  BNode();
  explicit BNode(const char* path);
  BNode(const entry_ref* ref);
  BNode(const BEntry* entry);
  ~BNode() override;
  BNode(const BNode&) = delete;
  BNode& operator=(const BNode&) = delete;

  status_t SetTo(const char* path);
  status_t SetTo(const entry_ref* ref);
  status_t SetTo(const BEntry* entry);
  virtual void Unset();
  status_t InitCheck() const { return fStatus; }

  status_t GetStat(struct stat* st) const override;

  // Advisory lock for the kit's callers (flock): B_BUSY when held elsewhere.
  status_t Lock();
  status_t Unlock();
  status_t Sync();

  // ReadAttr gives the bytes read from `offset` (at most `length`), or a
  // status; the type given is not checked (as callers expect). WriteAttr
  // writes the bytes at `offset` (growing the value; offset 0 replaces
  // it) and returns the count written.
  ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
                   size_t length) const;
  ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                    size_t length);
  status_t RemoveAttr(const char* name);
  status_t GetAttrInfo(const char* name, attr_info* info) const;
  // Iterates the attribute names: B_ENTRY_NOT_FOUND after the last.
  // `buffer` holds at least B_ATTR_NAME_LENGTH bytes.
  status_t GetNextAttrName(char* buffer);
  status_t RewindAttrs();

  bool operator==(const BNode& other) const;
  bool operator!=(const BNode& other) const { return !(*this == other); }

  // Platform extensions: the descriptor (-1 when unset) and the native
  // path the node was opened by.
  int _Fd() const { return fFd; }
  const std::string& _Path() const override { return fPath; }

 protected:
  // Opens the resolved path with the flags (O_CLOEXEC and O_NONBLOCK are
  // added; O_NONBLOCK is cleared again after the open).
  status_t _Open(const std::string& path, int flags, mode_t mode = 0);
  // Adopts an open descriptor.
  void _Adopt(int fd, const std::string& path);
  status_t fStatus;

 private:
  status_t _ReadValue(const char* name, std::vector<uint8>* value) const;

  int fFd;
  std::string fPath;
  std::vector<std::string> fAttrNames;
  size_t fAttrIndex;
  bool fAttrsRead;
};
