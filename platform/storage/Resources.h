// BResources: the typed, numbered (and optionally named) resources of an
// executable, kept in its ELF section ".rsrc" (added after linking with
// objcopy --add-section). The section is a table, all numbers
// little-endian:
//
//   "RSRC"  uint32 count
//   count x { uint32 type, int32 id, uint32 nameLength, uint32 dataLength,
//             name bytes (no NUL), data bytes }
//
// SetTo reads the whole table into memory once; every length and offset
// is checked against the section and the file, so a hostile file fails
// with B_BAD_VALUE (no section: B_ENTRY_NOT_FOUND) and leaves no resources.
// The object owns its copies; pointers from LoadResource live until the
// next SetTo or the destructor. Not thread-safe.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

class BFile;

// Largest resource section read into memory.
const size_t kMaxResourceSection = 64 * 1024 * 1024;

class BResources {
public:
  BResources();
  explicit BResources(BFile* file);

  // Reads the resources of `file` (read from the start; its position is
  // not used). B_OK, B_ENTRY_NOT_FOUND without a ".rsrc" section, or
  // B_BAD_VALUE for a file that is not a sound ELF file.
  status_t SetTo(BFile* file);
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

private:
  struct Item {
    type_code type;
    int32 id;
    std::string name;
    std::vector<uint8> data;
  };
  const Item* _Find(type_code type, int32 id) const;
  const Item* _Find(type_code type, const char* name) const;

  std::vector<Item> fItems;
  status_t fStatus;
};
