// BResources: typed, numbered (and optionally named) resources, kept
// either in an executable's ELF section ".rsrc" (added after linking with
// objcopy --add-section; read only) or as the whole content of a plain
// resource file (read and written). Both hold the same table, all numbers
// little-endian:
//
//   "RSRC"  uint32 count
//   count x { uint32 type, int32 id, uint32 nameLength, uint32 dataLength,
//             name bytes (no NUL), data bytes }
//
// SetTo reads the whole table into memory once; every length and offset
// is checked against the section and the file, and the count against
// kMaxResources; an executable's section headers must have their
// standard size (64 bytes). So a hostile file fails
// with B_BAD_VALUE (no section: B_ENTRY_NOT_FOUND) and leaves no resources.
// An empty file is a resource file without resources. Changes to a
// resource file stay in memory until Sync (or the destructor) replaces the
// file whole (a temporary beside it, renamed over it: on a full disk the
// old file stays) and opens the given file object on the new one; the
// file must then be open for writing. The object owns its copies;
// pointers from LoadResource live until the next change, SetTo or the
// destructor. Not thread-safe.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

class BFile;

// Largest resource section read into memory.
const size_t kMaxResourceSection = 64 * 1024 * 1024;
// Most resources one table lists: what the section's limit holds of their
// records in memory (a table claiming more is refused, and none is added
// past it, so that every table written is read again).
const uint32 kMaxResources = 512 * 1024;

class BResources {
 public:
  BResources();
  explicit BResources(BFile* file);

  ~BResources();

  // Reads the resources of `file` (not owned; kept for Sync; read from the
  // start, its position is not used): an ELF executable's section or a
  // resource file; with `clobber` the file becomes an empty resource file.
  // B_OK, B_ENTRY_NOT_FOUND for an executable without a ".rsrc" section, or
  // B_BAD_VALUE for a file that is neither.
  status_t SetTo(BFile* file, bool clobber = false);
  // Parses a section's bytes directly (the same checks).
  status_t SetToSection(const void* data, size_t size);
  status_t InitCheck() const { return fStatus; }

  int32 CountResources() const { return (int32)fItems.size(); }
  bool HasResource(type_code type, int32 id) const;
  bool HasResource(type_code type, const char* name) const;
  // The resource's bytes and size, or null when there is none.
  const void* LoadResource(type_code type, int32 id, size_t* size) const;
  const void* LoadResource(type_code type, const char* name, size_t* size) const;
  // Copies up to `length` bytes from `offset` of the resource; the count
  // copied, or B_BAD_VALUE when the resource is missing.
  ssize_t ReadResource(type_code type, int32 id, void* data, off_t offset, size_t length) const;
  // The resource's name (empty when none) and size.
  bool GetResourceInfo(type_code type, int32 id, const char** name, size_t* size) const;
  // The index-th resource (0 .. CountResources() - 1, in table order):
  // its type, id, name (empty when none) and size; false past the end.
  // Any pointer may be null.
  bool GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
                       size_t* size) const;

  // Resource files only (B_NOT_ALLOWED for an executable, B_NO_INIT before
  // SetTo). AddResource replaces a resource of the same type and id; one
  // that would make the table larger than kMaxResourceSection, or a new one
  // past kMaxResources, is refused with B_NO_MEMORY (the table unchanged),
  // so that every table written is read again.
  status_t AddResource(type_code type, int32 id, const void* data, size_t length,
                       const char* name = nullptr);
  // B_BAD_VALUE when there is no such resource.
  status_t RemoveResource(type_code type, int32 id);
  // Rewrites the file with the current table when it changed.
  status_t Sync();

 private:
  struct Item {
    type_code type;
    int32 id;
    std::string name;
    std::vector<uint8> data;
  };
  const Item* _Find(type_code type, int32 id) const;
  const Item* _Find(type_code type, const char* name) const;

  status_t _Writable() const;

  std::vector<Item> fItems;
  status_t fStatus;
  BFile* fFile = nullptr;  // a resource file, not owned; null for executables
  bool fChanged = false;
};
