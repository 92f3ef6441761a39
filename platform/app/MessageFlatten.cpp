// The flattened form of BMessage (layout in Message.h) and its checked
// reader.
#include <Message.h>

#include "MessagePrivate.h"

#include <string.h>

#include <atomic>
#include <set>
#include <string>

// Turns a BMessage into one block of bytes and back. _Flatten appends a 16-byte header and then a
// record for each field; FlattenedSize and Flatten both run it on a temporary buffer. Both
// Unflatten overloads end in _Unflatten, which reads through the bounded Reader, calls itself for
// nested messages and charges memory to one budget shared across the nesting. The message itself
// changes only after the whole buffer has passed.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "flattened messages store item bytes as little-endian memory images");

namespace {

const char kMagic[4] = {'B', 'M', 'F', '1'};
const size_t kHeaderSize = 16;
const int kMaxDepth = 64;
const uint32 kFixedFlag = 1;

void putU32(std::vector<uint8>& out, uint32 value) {
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; i++) out.push_back((uint8)(value >> (8 * i)));
}

void setU32(std::vector<uint8>& out, size_t offset, uint32 value) {
  for (int i = 0; i < 4; i++) out[offset + i] = (uint8)(value >> (8 * i));
}

uint32 getU32(const uint8* data) {
  // The casts come before the shifts: a bare uint8 promotes to signed int, where a top byte of
  // 0x80 or more shifted by 24 would not fit.
  return (uint32)data[0] | (uint32)data[1] << 8 | (uint32)data[2] << 16 | (uint32)data[3] << 24;
}

// Reads from a bounded buffer; every read checks what is left.
struct Reader {
  const uint8* data;
  size_t size;
  size_t position = 0;

  // position never passes size, so this cannot wrap. The reads compare count with it instead of
  // adding count to position, a sum that could overflow.
  size_t Left() const { return size - position; }
  bool U32(uint32* value) {
    if (Left() < 4) return false;
    *value = getU32(data + position);
    position += 4;
    return true;
  }
  bool Bytes(size_t count, const uint8** bytes) {
    if (Left() < count) return false;
    *bytes = data + position;
    position += count;
    return true;
  }
};

const uint64 kDefaultRecordLimit = 0x7FFFFFFF;
std::atomic<uint64> recordLimit{kDefaultRecordLimit};

}  // namespace

uint64 platform::set_unflatten_record_limit(uint64 bytes) {
  return recordLimit.exchange(bytes == 0 ? kDefaultRecordLimit : bytes);
}

void BMessage::_Flatten(std::vector<uint8>& out) const {
  size_t start = out.size();
  out.insert(out.end(), kMagic, kMagic + 4);
  putU32(out, 0);  // total size, set below
  putU32(out, what);
  putU32(out, (uint32)fFields.size());
  for (const Field& field : fFields) {
    putU32(out, field.type);
    putU32(out, field.fixedSize ? kFixedFlag : 0);
    putU32(out, (uint32)field.name.size());
    out.insert(out.end(), field.name.begin(), field.name.end());
    putU32(out, (uint32)field.Count());
    if (field.fixedSize) {
      putU32(out, (uint32)field.itemSize);
      out.insert(out.end(), field.fixed.begin(), field.fixed.end());
    } else {
      for (const std::vector<uint8>& item : field.items) {
        putU32(out, (uint32)item.size());
        out.insert(out.end(), item.begin(), item.end());
      }
    }
  }
  // The total counts from start, so out may already hold other bytes. An empty message gives 16;
  // one int32 field named "a" adds 25 (type, flags, name length, 1 name byte, count, item size, 4
  // data bytes), making 41.
  setU32(out, start + 4, (uint32)(out.size() - start));
}

ssize_t BMessage::FlattenedSize() const {
  std::vector<uint8> flat;
  _Flatten(flat);
  return (ssize_t)flat.size();
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const {
  if (buffer == nullptr) return B_BAD_VALUE;
  // Flattened aside first, so that a buffer that is too small is refused untouched.
  std::vector<uint8> flat;
  _Flatten(flat);
  if (size < 0 || (size_t)size < flat.size()) return B_BAD_VALUE;
  memcpy(buffer, flat.data(), flat.size());
  return B_OK;
}

status_t BMessage::Unflatten(const char* buffer) {
  if (buffer == nullptr) return B_BAD_VALUE;
  const uint8* data = reinterpret_cast<const uint8*>(buffer);
  if (memcmp(data, kMagic, 4) != 0) return B_BAD_VALUE;
  // With no size given, the header's own total serves as the bound, so the buffer must really hold
  // that many bytes.
  return _Unflatten(data, getU32(data + 4), 0);
}

status_t BMessage::Unflatten(const char* buffer, ssize_t size) {
  if (buffer == nullptr || size < 0) return B_BAD_VALUE;
  return _Unflatten(reinterpret_cast<const uint8*>(buffer), (size_t)size, 0);
}

status_t BMessage::_Unflatten(const uint8* data, size_t size, int depth, uint64* recordRoom) {
  uint64 wholeRoom = recordLimit.load();
  // Nested calls are handed the outer call's counter, so nesting cannot multiply the limit.
  if (recordRoom == nullptr) recordRoom = &wholeRoom;
  // The size is tested before the header is read. Depth 0 is the outermost message, so up to 64
  // levels may nest inside it.
  if (depth > kMaxDepth || size < kHeaderSize || memcmp(data, kMagic, 4) != 0) return B_BAD_VALUE;
  uint32 total = getU32(data + 4);
  if (total < kHeaderSize || total > size) return B_BAD_VALUE;
  // Nested messages must fill their item exactly.
  if (depth > 0 && total != size) return B_BAD_VALUE;
  // Bounded by total, not size: at depth 0, bytes after the message are ignored. Position 8 is
  // past the magic and the total, and the next two reads cannot fail because total is at least 16.
  Reader reader{data, total, 8};
  uint32 command, fieldCount;
  reader.U32(&command);
  reader.U32(&fieldCount);

  std::vector<Field> fields;
  std::set<std::string> names;
  // fieldCount needs no bound of its own: each pass uses up at least 16 bytes or fails, and
  // nothing is reserved from it.
  for (uint32 i = 0; i < fieldCount; i++) {
    uint32 type, flags, nameLength, count;
    const uint8* nameBytes;
    if (!reader.U32(&type) || !reader.U32(&flags) || !reader.U32(&nameLength) ||
        !reader.Bytes(nameLength, &nameBytes) || !reader.U32(&count))
      return B_BAD_VALUE;
    // A field's record and its name's node in the set of names are held to
    // the same room as the items.
    static_assert(
        sizeof(Field) + sizeof(std::string) + 4 * sizeof(void*) <= platform::kUnflattenFieldBytes,
        "a field's records are counted whole");
    if (*recordRoom < platform::kUnflattenFieldBytes) return B_BAD_VALUE;
    *recordRoom -= platform::kUnflattenFieldBytes;
    std::string name(reinterpret_cast<const char*>(nameBytes), nameLength);
    if (type == B_ANY_TYPE || (flags & ~kFixedFlag) != 0 || count == 0 || count > INT32_MAX ||
        name.find('\0') != std::string::npos || !names.insert(name).second)
      return B_BAD_VALUE;
    bool fixed = (flags & kFixedFlag) != 0;
    size_t known = platform::known_item_size(type);
    bool variableType = type == B_STRING_TYPE || type == B_MESSAGE_TYPE;
    // Types of known size must be flagged fixed, strings and messages must not be; other types may
    // come either way.
    if ((known != 0 && !fixed) || (variableType && fixed)) return B_BAD_VALUE;
    Field field{name, type, fixed, 0, {}, {}};
    if (fixed) {
      uint32 itemSize;
      const uint8* bytes;
      if (!reader.U32(&itemSize) || itemSize == 0 || (known != 0 && itemSize != known))
        return B_BAD_VALUE;
      // Multiplied in 64 bits: 0x40000000 items of 4 bytes would wrap to 0 in 32 bits and pass.
      if ((uint64)count * itemSize > reader.Left() ||
          !reader.Bytes((size_t)count * itemSize, &bytes))
        return B_BAD_VALUE;
      field.itemSize = itemSize;
      field.fixed.assign(bytes, bytes + (size_t)count * itemSize);
    } else {
      // Every item takes at least its 4-byte size in the buffer, and its
      // record and heap block in memory.
      if (count > reader.Left() / 4 || count > *recordRoom / platform::kUnflattenItemBytes)
        return B_BAD_VALUE;
      *recordRoom -= count * platform::kUnflattenItemBytes;
      // Reserved only once count has passed both bounds. With 24-byte vectors and 8-byte pointers
      // an item costs 40, so a field of three strings takes 160 + 120 = 280 from the room.
      field.items.reserve(count);
      for (uint32 item = 0; item < count; item++) {
        uint32 itemSize;
        const uint8* bytes;
        if (!reader.U32(&itemSize) || !reader.Bytes(itemSize, &bytes)) return B_BAD_VALUE;
        // The zero test must come first, as it guards the index of the last byte.
        if (type == B_STRING_TYPE && (itemSize == 0 || bytes[itemSize - 1] != 0))
          return B_BAD_VALUE;
        // The nested message is decoded only to check it; the field keeps the raw bytes.
        if (type == B_MESSAGE_TYPE) {
          BMessage nested;
          if (nested._Unflatten(bytes, itemSize, depth + 1, recordRoom) != B_OK) return B_BAD_VALUE;
        }
        field.items.emplace_back(bytes, bytes + itemSize);
      }
    }
    fields.push_back(std::move(field));
  }
  if (reader.Left() != 0) return B_BAD_VALUE;
  // Every failure has returned by now, so a refused buffer leaves the old command and fields in
  // place.
  what = command;
  fFields.swap(fields);
  return B_OK;
}
