// BResources: the resource table of an ELF executable's ".rsrc" section
// or of a resource file, and writing resource files.
#include "Resources.h"

#include <Errors.h>
#include <File.h>
#include <SafeSave.h>

#include <errno.h>
#include <string.h>
#include <sys/xattr.h>

namespace {

// Reads a resource table into memory, answers lookups from that copy and writes changed tables
// back. SetTo decides which kind of file it was given and passes the table's bytes to
// SetToSection, which parses them into fItems; lookups go through _Find. Three fields carry the
// state: fStatus says whether the object is usable, fFile is set only when the table may be
// changed, and fChanged tells Sync there is something to write. AddResource and RemoveResource
// alter memory alone, so a change reaches the file only through Sync.
uint16 Le16(const uint8* p) { return (uint16)(p[0] | (p[1] << 8)); }
// Each byte is widened before the shift, since a byte of 0x80 or more moved up 24 bits would
// overflow a signed int. Bytes 01 02 00 00 give 1 + 2 * 256 = 513.
uint32 Le32(const uint8* p) {
  return (uint32)p[0] | ((uint32)p[1] << 8) | ((uint32)p[2] << 16) | ((uint32)p[3] << 24);
}
uint64 Le64(const uint8* p) { return (uint64)Le32(p) | ((uint64)Le32(p + 4) << 32); }

// A short read counts as failure just like an error, so callers never parse a partly filled
// buffer.
bool ReadExactly(BFile* file, off_t at, void* buffer, size_t size) {
  return file->ReadAt(at, buffer, size) == (ssize_t)size;
}

// Copies the user attributes of one open file onto another; a file system
// without them has none to copy.
status_t CopyAttributes(int from, int to) {
  // The first call, with no buffer, only asks for the length of the name list; the second fetches
  // the list.
  ssize_t size = flistxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP ? B_OK : errno_to_status(errno);
  std::vector<char> names((size_t)size);
  size = flistxattr(from, names.data(), names.size());
  if (size < 0) return errno_to_status(errno);
  std::vector<char> value;
  // The list holds NUL-terminated names back to back, so each step skips a name and its NUL: after
  // "user.a" the next name starts 7 bytes on.
  for (size_t at = 0; at < (size_t)size; at += strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    if (strncmp(name, "user.", 5) != 0) continue;
    const ssize_t length = fgetxattr(from, name, nullptr, 0);
    if (length < 0) return errno_to_status(errno);
    value.resize((size_t)length);
    const ssize_t got = fgetxattr(from, name, value.data(), value.size());
    // Running out of attribute space is reported as a full disk, whichever of the two errors the
    // file system uses for it.
    if (got < 0 || fsetxattr(to, name, value.data(), (size_t)got, 0) != 0)
      return errno == E2BIG || errno == ENOSPC ? B_DEVICE_FULL : errno_to_status(errno);
  }
  return B_OK;
}

// The bytes of a found resource: never null, so that an empty resource is
// told from a missing one.
const void* loaded_bytes(const std::vector<uint8>& data, size_t* size) {
  // An empty vector's data() may be null, so the address of a static byte stands in for it. It
  // must be static because the pointer outlives this call.
  static const uint8 kNothing = 0;
  if (size != nullptr) *size = data.size();
  return data.empty() ? &kNothing : data.data();
}

}  // namespace

BResources::BResources() : fStatus(B_NO_INIT) {}

BResources::BResources(BFile* file) : BResources() { SetTo(file); }

// The status of this last Sync is lost, so a caller that must know whether the save worked calls
// Sync itself first. The BFile has to outlive this object.
BResources::~BResources() { Sync(); }

// Starts by forgetting the previous table along with any changes not yet synced. The status is set
// to B_BAD_VALUE up front, so the early exits can simply return fStatus.
status_t BResources::SetTo(BFile* file, bool clobber) {
  fItems.clear();
  fFile = nullptr;
  fChanged = false;
  fStatus = B_BAD_VALUE;
  off_t fileSize = 0;
  if (file == nullptr || file->InitCheck() != B_OK || file->GetSize(&fileSize) != B_OK)
    return fStatus;
  // A resource file: empty, clobbered, or the table itself.
  uint8 magic[4];
  if (clobber || fileSize == 0) {
    fFile = file;
    // A clobbered file counts as changed at once, so Sync writes an empty table even if nothing is
    // added. A file that was already empty stays untouched until a resource is added.
    fChanged = clobber;
    return fStatus = B_OK;
  }
  if (fileSize >= 8 && ReadExactly(file, 0, magic, 4) && memcmp(magic, "RSRC", 4) == 0) {
    if ((uint64)fileSize > kMaxResourceSection) return fStatus;
    std::vector<uint8> table((size_t)fileSize);
    if (!ReadExactly(file, 0, table.data(), table.size())) return fStatus;
    // fFile is set after parsing because SetToSection clears it. The ELF path below leaves it
    // null, which is what makes an executable's resources read only.
    if (SetToSection(table.data(), table.size()) == B_OK) fFile = file;
    return fStatus;
  }
  // ELF64, little-endian: the section headers and their name table.
  uint8 header[64];
  if (!ReadExactly(file, 0, header, sizeof(header)) ||
      memcmp(header,
             "\x7f"
             "ELF",
             4) != 0 ||
      header[4] != 2 || header[5] != 1)
    return fStatus = B_BAD_VALUE;
  // These ELF64 header fields are the section header table's offset, the size of one header, the
  // number of headers, and the index of the section that holds the section names.
  uint64 sectionTable = Le64(header + 0x28);
  uint16 entrySize = Le16(header + 0x3A);
  uint16 sectionCount = Le16(header + 0x3C);
  uint16 namesIndex = Le16(header + 0x3E);
  // Section headers are 64 bytes: a larger size would make the header table
  // gigabytes long.
  const uint64 tableBytes = (uint64)sectionCount * entrySize;
  // Sizes are compared with what remains after the offset, because offset + size could wrap
  // around. With 64-byte entries and a 16-bit count the table is at most 65535 * 64 = 4194240
  // bytes. The index test also refuses a file with no sections.
  if (entrySize != 64 || namesIndex >= sectionCount || sectionTable > (uint64)fileSize ||
      tableBytes > (uint64)fileSize - sectionTable)
    return fStatus = B_BAD_VALUE;
  std::vector<uint8> table((size_t)tableBytes);
  if (!ReadExactly(file, (off_t)sectionTable, table.data(), table.size()))
    return fStatus = B_BAD_VALUE;
  const uint8* names = table.data() + (size_t)namesIndex * entrySize;
  uint64 namesOffset = Le64(names + 0x18);
  uint64 namesSize = Le64(names + 0x20);
  if (namesOffset > (uint64)fileSize || namesSize > (uint64)fileSize - namesOffset ||
      namesSize > kMaxResourceSection)
    return fStatus = B_BAD_VALUE;
  // The extra zero byte ends the last name even if the section does not, so the strcmp below
  // cannot run past the buffer.
  std::vector<char> nameBytes((size_t)namesSize + 1, 0);
  if (!ReadExactly(file, (off_t)namesOffset, nameBytes.data(), (size_t)namesSize))
    return fStatus = B_BAD_VALUE;
  for (uint16 i = 0; i < sectionCount; i++) {
    const uint8* entry = table.data() + (size_t)i * entrySize;
    uint32 nameAt = Le32(entry);
    // A name offset outside the name table only skips that section; the search goes on. The first
    // section called ".rsrc" is the one used.
    if (nameAt >= namesSize || strcmp(nameBytes.data() + nameAt, ".rsrc") != 0) continue;
    uint64 offset = Le64(entry + 0x18);
    uint64 size = Le64(entry + 0x20);
    if (offset > (uint64)fileSize || size > (uint64)fileSize - offset || size > kMaxResourceSection)
      return fStatus = B_BAD_VALUE;
    std::vector<uint8> section((size_t)size);
    if (!ReadExactly(file, (off_t)offset, section.data(), section.size()))
      return fStatus = B_BAD_VALUE;
    return SetToSection(section.data(), section.size());
  }
  return fStatus = B_ENTRY_NOT_FOUND;
}

// Parses into fItems and leaves the object without a file, so a table set this way cannot be
// changed. Any failure leaves no items behind. Bytes after the last record are ignored.
status_t BResources::SetToSection(const void* data, size_t size) {
  fItems.clear();
  fFile = nullptr;
  fChanged = false;
  static_assert((uint64)kMaxResources * sizeof(Item) <= kMaxResourceSection,
                "the most records a table lists fit in the section's limit");
  const uint8* p = static_cast<const uint8*>(data);
  if (size < 8 || memcmp(p, "RSRC", 4) != 0) return fStatus = B_BAD_VALUE;
  uint32 count = Le32(p + 4);
  size_t at = 8;
  // Each item takes at least 16 bytes: a count beyond that is a lie. In
  // memory a record takes more than in the section, so the count is also
  // held to what the section's limit holds of records.
  if (count > (size - at) / 16 || count > kMaxResources) return fStatus = B_BAD_VALUE;
  fItems.reserve(count);
  for (uint32 i = 0; i < count; i++) {
    // `at` never passes `size`, so the subtraction cannot wrap. Earlier names and data may have
    // used up the room that the count check assumed for this record.
    if (size - at < 16) {
      fItems.clear();
      return fStatus = B_BAD_VALUE;
    }
    Item item;
    item.type = Le32(p + at);
    item.id = (int32)Le32(p + at + 4);
    uint32 nameLength = Le32(p + at + 8);
    uint32 dataLength = Le32(p + at + 12);
    at += 16;
    // The order matters: the name must fit before its length is subtracted for the data check, and
    // memchr may only run over bytes known to be there. A NUL inside a name is refused because
    // names are handed out as C strings, which would end early.
    if (nameLength > size - at || dataLength > size - at - nameLength ||
        memchr(p + at, 0, nameLength) != nullptr) {
      fItems.clear();
      return fStatus = B_BAD_VALUE;
    }
    item.name.assign(reinterpret_cast<const char*>(p + at), nameLength);
    at += nameLength;
    item.data.assign(p + at, p + at + dataLength);
    at += dataLength;
    fItems.push_back(std::move(item));
  }
  return fStatus = B_OK;
}

// Searches in table order and returns the first match. The pointer leads into fItems, so adding or
// removing a resource can invalidate it.
const BResources::Item* BResources::_Find(type_code type, int32 id) const {
  for (const Item& item : fItems) {
    if (item.type == type && item.id == id) return &item;
  }
  return nullptr;
}

// A null name matches nothing, while an empty one matches the first unnamed resource of the type.
const BResources::Item* BResources::_Find(type_code type, const char* name) const {
  if (name == nullptr) return nullptr;
  for (const Item& item : fItems) {
    if (item.type == type && item.name == name) return &item;
  }
  return nullptr;
}

bool BResources::HasResource(type_code type, int32 id) const { return _Find(type, id) != nullptr; }

bool BResources::HasResource(type_code type, const char* name) const {
  return _Find(type, name) != nullptr;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* size) const {
  const Item* item = _Find(type, id);
  if (item != nullptr) return loaded_bytes(item->data, size);
  if (size != nullptr) *size = 0;
  return nullptr;
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* size) const {
  const Item* item = _Find(type, name);
  if (item != nullptr) return loaded_bytes(item->data, size);
  if (size != nullptr) *size = 0;
  return nullptr;
}

// Reading at or past the end gives 0, not an error. From a 10-byte resource, offset 8 and length 5
// copy 2 bytes.
ssize_t BResources::ReadResource(type_code type, int32 id, void* data, off_t offset,
                                 size_t length) const {
  const Item* item = _Find(type, id);
  if (item == nullptr || offset < 0) return B_BAD_VALUE;
  if ((uint64)offset >= item->data.size()) return 0;
  size_t count = item->data.size() - (size_t)offset;
  if (count > length) count = length;
  memcpy(data, item->data.data() + offset, count);
  return (ssize_t)count;
}

// The name points into the stored item, so it lasts no longer than a pointer from LoadResource.
bool BResources::GetResourceInfo(type_code type, int32 id, const char** name, size_t* size) const {
  const Item* item = _Find(type, id);
  if (item == nullptr) return false;
  if (name != nullptr) *name = item->name.c_str();
  if (size != nullptr) *size = item->data.size();
  return true;
}

bool BResources::GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
                                 size_t* size) const {
  if (index < 0 || (size_t)index >= fItems.size()) return false;
  const Item& item = fItems[(size_t)index];
  if (type != nullptr) *type = item.type;
  if (id != nullptr) *id = item.id;
  if (name != nullptr) *name = item.name.c_str();
  if (size != nullptr) *size = item.data.size();
  return true;
}

// The status is tested first, so an object that was never set reports B_NO_INIT, and only a loaded
// table without a file reports B_NOT_ALLOWED.
status_t BResources::_Writable() const {
  if (fStatus != B_OK) return fStatus;
  return fFile != nullptr ? B_OK : B_NOT_ALLOWED;
}

status_t BResources::AddResource(type_code type, int32 id, const void* data, size_t length,
                                 const char* name) {
  const status_t writable = _Writable();
  if (writable != B_OK) return writable;
  if ((data == nullptr && length > 0) || length > kMaxResourceSection) return B_BAD_VALUE;
  // The table written must be one SetTo reads again: within the section
  // limit, counting the resource this one replaces out.
  const size_t nameLength = name != nullptr ? strlen(name) : 0;
  // Counts the table header, this record's header, its name and its data. In an empty table a
  // 3-byte name with 10 bytes of data makes 8 + 16 + 3 + 10 = 37. The sum is 64 bits wide so that
  // it cannot wrap.
  uint64 table = 8 + 16 + (uint64)nameLength + length;
  Item* same = nullptr;
  for (Item& old : fItems) {
    if (old.type == type && old.id == id)
      same = &old;
    else
      table += 16 + (uint64)old.name.size() + old.data.size();
  }
  if (table > kMaxResourceSection || (same == nullptr && fItems.size() >= kMaxResources))
    return B_NO_MEMORY;
  // The new item is built in full before the old one is overwritten, so `data` and `name` may
  // point into the resource being replaced.
  Item item;
  item.type = type;
  item.id = id;
  item.name.assign(name != nullptr ? name : "", nameLength);
  const uint8* bytes = static_cast<const uint8*>(data);
  if (length > 0) item.data.assign(bytes, bytes + length);
  if (same != nullptr)
    *same = std::move(item);
  else
    fItems.push_back(std::move(item));
  fChanged = true;
  return B_OK;
}

status_t BResources::RemoveResource(type_code type, int32 id) {
  const status_t writable = _Writable();
  if (writable != B_OK) return writable;
  for (auto it = fItems.begin(); it != fItems.end(); ++it)
    if (it->type == type && it->id == id) {
      // Later items move down by one index, so a caller removing while it walks by index must not
      // step past the one that moved in. The iterator is invalid after the erase, hence the
      // immediate return.
      fItems.erase(it);
      fChanged = true;
      return B_OK;
    }
  return B_BAD_VALUE;
}

status_t BResources::Sync() {
  // With nothing to write this reports the object's own status, so a failed SetTo still shows
  // here.
  if (fFile == nullptr || !fChanged) return fStatus == B_OK ? B_OK : fStatus;
  std::vector<uint8> table;
  auto put32 = [&table](uint32 v) {
    for (int i = 0; i < 4; i++) table.push_back((uint8)(v >> (8 * i)));
  };
  table.insert(table.end(), {'R', 'S', 'R', 'C'});
  put32((uint32)fItems.size());
  for (const Item& item : fItems) {
    put32(item.type);
    put32((uint32)item.id);
    put32((uint32)item.name.size());
    put32((uint32)item.data.size());
    table.insert(table.end(), item.name.begin(), item.name.end());
    table.insert(table.end(), item.data.begin(), item.data.end());
  }
  // The new table replaces the file whole: a full disk or a kill half way
  // leaves the old one. The new file keeps the old one's attributes, and
  // the file object then names it.
  if (!fFile->IsWritable()) return B_NOT_ALLOWED;
  const std::string path = fFile->_Path();
  const uint32 mode = fFile->IsReadable() ? B_READ_WRITE : B_WRITE_ONLY;
  SafeSave save(path.c_str());
  if (save.Write(table.data(), table.size()) == B_OK) {
    // The attributes come from the old file through its open descriptor and must be on the new
    // file before Commit puts it in place.
    const status_t copied = CopyAttributes(fFile->_Fd(), save.FD());
    if (copied != B_OK) save.Fail(copied);
  }
  const status_t saved = save.Commit();
  // fChanged stays set on failure, so a later Sync tries again.
  if (saved != B_OK) return saved;
  fChanged = false;
  // The object's descriptor still refers to the replaced file, so it is opened again by path. The
  // mode keeps only the read and write access, without flags that create or erase.
  return fFile->SetTo(path.c_str(), mode);
}
