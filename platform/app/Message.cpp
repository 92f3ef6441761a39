// BMessage: typed fields in insertion order.
#include <Message.h>

#include <ClockSource.h>

#include "AppPrivate.h"
#include "MessagePrivate.h"

#include <stdio.h>
#include <string.h>

namespace platform {

// Stores a message's data as a list of named fields and moves typed values in and out of it as raw
// bytes. The typed Add, Find and Replace methods turn their value into bytes and a size, then go
// through _Add, _Item or _Replace, where names, types, indexes and sizes are checked. Items of a
// fixed-size field lie packed in one byte vector, while strings, nested messages and other
// variable items get a vector each. Nested messages are kept flattened and are parsed again on
// lookup. Apart from the fields, a message may carry a shared reply target, through which
// SendReply, or the destructor if nobody answered, reaches the sender.
size_t known_item_size(type_code type) {
  switch (type) {
    case B_BOOL_TYPE:
    case B_INT8_TYPE:
    case B_UINT8_TYPE:
    case B_CHAR_TYPE:
      return 1;
    case B_INT16_TYPE:
    case B_UINT16_TYPE:
      return 2;
    case B_INT32_TYPE:
    case B_UINT32_TYPE:
    case B_FLOAT_TYPE:
    case B_RGB_COLOR_TYPE:
      return 4;
    case B_INT64_TYPE:
    case B_UINT64_TYPE:
    case B_DOUBLE_TYPE:
    case B_OFF_T_TYPE:
    case B_TIME_TYPE:
    case B_POINT_TYPE:
      return 8;
    case B_RECT_TYPE:
      return 16;
    case B_POINTER_TYPE:
      return sizeof(void*);
    default:
      // Zero means the size is not fixed by the type, so _Add goes by the caller's size and fixed
      // flag instead.
      return 0;
  }
}

}  // namespace platform

namespace {

// Points and rects are the interface kit's plain float records (x, y) and
// (left, top, right, bottom); their bytes are copied as such.
const size_t kPointSize = 2 * sizeof(float);
// Both sizes must agree with known_item_size, 8 bytes for a point and 16 for a rect, or _Add
// refuses the item.
const size_t kRectSize = 4 * sizeof(float);

// Strings keep their terminator; an item without one is refused, so
// FindString always gives a terminated string.
bool validString(const void* data, size_t size) {
  // Only the last byte is tested, so a string with an earlier NUL passes too. The size test comes
  // first because size - 1 would wrap around for an empty item.
  return size > 0 && static_cast<const char*>(data)[size - 1] == '\0';
}

const uint8 kEmptyItem = 0;

}  // namespace

// For fixed-size fields the count is derived from the byte total: 12 bytes of 4-byte items give 3.
// This divides by itemSize, which is why _Add refuses fixed items of size zero.
int32 BMessage::Field::Count() const {
  return fixedSize ? (int32)(fixed.size() / itemSize) : (int32)items.size();
}

// Does no bounds check; callers compare index with Count() first. The pointer leads into the
// field's own storage, so adding, replacing or removing items can invalidate it.
const uint8* BMessage::Field::Item(int32 index, size_t* size) const {
  if (fixedSize) {
    *size = itemSize;
    // Items are back to back: item 2 of a 4-byte field starts at byte 8. The cast widens index
    // before the multiplication, so the offset is not computed in 32 bits.
    return fixed.data() + (size_t)index * itemSize;
  }
  *size = items[index].size();
  // The data() of an empty vector may be null. Pointing at a real byte gives callers a non-null
  // pointer for a zero-length item; the size of 0 tells them not to read it.
  return items[index].empty() ? &kEmptyItem : items[index].data();
}

BMessage::BMessage() : what(0) {}

BMessage::BMessage(uint32 command) : what(command) {}

// fReplyTo is left out on purpose of the list and starts null, so destroying a copy does not send
// B_NO_REPLY while the delivered message is still to be answered.
BMessage::BMessage(const BMessage& other)
    : what(other.what), fFields(other.fFields), fDrop(other.fDrop), fIsReply(other.fIsReply) {}

BMessage::~BMessage() {
  // Releases a sender that is still blocked. IsSourceWaiting gives up the target's mutex before
  // SendReply takes it again; if another thread answers in between, SendReply returns
  // B_DUPLICATE_REPLY and nothing is overwritten.
  if (IsSourceWaiting()) SendReply(B_NO_REPLY);
}

// False also when there is a return address but its sender does not block for the answer; such a
// message can still be answered with SendReply.
bool BMessage::IsSourceWaiting() const {
  if (fReplyTo == nullptr || !fReplyTo->waiting) return false;
  // done is set under this mutex by whichever thread answers, so it has to be read under it as
  // well.
  std::lock_guard<std::mutex> lock(fReplyTo->mutex);
  return !fReplyTo->done;
}

status_t BMessage::SendReply(uint32 command, BHandler* replyTo) {
  BMessage reply(command);
  // The local message has no return address of its own, so its destructor sends nothing.
  return SendReply(&reply, replyTo);
}

// Takes one of two paths. If the sender does not block, a copy of the reply is posted to its
// looper; if it does, the copy is placed in the shared target and the waiting thread is woken.
status_t BMessage::SendReply(BMessage* reply, BHandler* /*replyTo*/, bigtime_t /*timeout*/) {
  if (reply == nullptr) return B_BAD_VALUE;
  if (fReplyTo == nullptr) return B_BAD_REPLY;
  // This reference keeps the target alive after fReplyTo is reset below, since its looper id and
  // token are still needed for the post.
  std::shared_ptr<platform::ReplyTarget> target = fReplyTo;
  if (!target->waiting) {
    // Answered once: the address goes with the answer.
    fReplyTo.reset();
    // The caller's message stays unmarked; only the copy becomes a reply. With the address already
    // dropped, a second call on this path ends in B_BAD_REPLY, whatever the post returned.
    BMessage answer(*reply);
    answer.fIsReply = true;
    return platform::post_to_looper(target->looperId, answer, target->token, target->token < 0);
  }
  // The lock covers the test of done and the storing of the reply, so of two threads answering at
  // once exactly one succeeds and the other gets B_DUPLICATE_REPLY.
  std::lock_guard<std::mutex> lock(target->mutex);
  if (target->done) return B_DUPLICATE_REPLY;
  target->reply = std::make_unique<BMessage>(*reply);
  target->reply->fIsReply = true;
  // Set after the reply is in place, so a target marked done has a reply to pick up.
  target->done = true;
  platform::notify_waiters(target->cv);
  return B_OK;
}

// The return address of the message assigned to is neither replaced nor cleared: a delivered
// message that is overwritten still owes its own sender an answer.
BMessage& BMessage::operator=(const BMessage& other) {
  if (this != &other) {
    what = other.what;
    fFields = other.fFields;
    fDrop = other.fDrop;
    fIsReply = other.fIsReply;
  }
  return *this;
}

bool BMessage::WasDropped() const { return fDrop.dropped; }

// A linear search in insertion order. Names are unique, because _Add extends an existing field and
// Rename refuses a name in use, so the first match is the only one. The pointer is good only until
// fFields grows or loses an element.
BMessage::Field* BMessage::_Find(const char* name) {
  if (name == nullptr) return nullptr;
  for (Field& field : fFields)
    if (field.name == name) return &field;
  return nullptr;
}

const BMessage::Field* BMessage::_Find(const char* name) const {
  // The cast lets both forms share one search; the search itself changes nothing.
  return const_cast<BMessage*>(this)->_Find(name);
}

// Checks an item's bytes against what its type requires.
static status_t checkItem(type_code type, const void* data, size_t size) {
  // Keeps the promise that FindString and PrintToStream rely on, that a string item can be read up
  // to its NUL.
  if (type == B_STRING_TYPE && !validString(data, size)) return B_BAD_VALUE;
  if (type == B_MESSAGE_TYPE) {
    // A whole flattened message, nothing after it.
    const uint8* bytes = static_cast<const uint8*>(data);
    BMessage probe;
    // The size test must come first, as it makes sure that bytes 4 to 7 exist. They hold the total
    // size the message records for itself, little-endian, and it has to equal the item's size: a
    // 40-byte message with 3 bytes behind it has size 43 but records 40, and is refused.
    if (size < 8 || probe.Unflatten(static_cast<const char*>(data), (ssize_t)size) != B_OK ||
        ((uint32)bytes[4] | (uint32)bytes[5] << 8 | (uint32)bytes[6] << 16 |
         (uint32)bytes[7] << 24) != size)
      return B_BAD_VALUE;
  }
  return B_OK;
}

// Appends one item, creating the field if the name is new. The item is checked in full before
// fFields is touched, so a refused item leaves no empty field behind.
status_t BMessage::_Add(const char* name, type_code type, const void* data, size_t size,
                        bool fixed) {
  if (name == nullptr || (data == nullptr && size > 0) || type == B_ANY_TYPE) return B_BAD_VALUE;
  size_t known = platform::known_item_size(type);
  // For types of known size the caller's flag is overridden: an int32 passed to AddData with
  // isFixedSize false is still stored as fixed, and one of 3 bytes is refused.
  if (known != 0) {
    if (size != known) return B_BAD_VALUE;
    fixed = true;
  }
  // Strings and messages vary in length, and AddData's flag defaults to true, so it is ignored for
  // them. Otherwise the first string would set the length for those that follow.
  if (type == B_STRING_TYPE || type == B_MESSAGE_TYPE) fixed = false;
  if (fixed && size == 0) return B_BAD_VALUE;
  status_t status = checkItem(type, data, size);
  if (status != B_OK) return status;
  Field* field = _Find(name);
  if (field == nullptr) {
    // The first item settles the field's type, layout and item size for as long as the field
    // exists.
    fFields.push_back(Field{name, type, fixed, fixed ? size : 0, {}, {}});
    field = &fFields.back();
  } else {
    if (field->type != type) return B_BAD_TYPE;
    // For an existing field its own layout counts, not the fixed argument. Under a field of 6-byte
    // fixed items a 6-byte item is accepted either way and a 7-byte one is not.
    if (field->fixedSize && size != field->itemSize) return B_BAD_VALUE;
    // Indexes and counts are int32, so one more item could not be counted or reached.
    if (field->Count() == INT32_MAX) return B_NO_MEMORY;
  }
  const uint8* bytes = static_cast<const uint8*>(data);
  if (field->fixedSize)
    field->fixed.insert(field->fixed.end(), bytes, bytes + size);
  else
    field->items.emplace_back(bytes, bytes + size);
  return B_OK;
}

// The common lookup behind the Find and Has methods. It tests name, then type, then index, and the
// first failure decides the error; data and size are written only on success.
status_t BMessage::_Item(const char* name, type_code type, int32 index, const void** data,
                         size_t* size) const {
  if (name == nullptr) return B_BAD_VALUE;
  const Field* field = _Find(name);
  if (field == nullptr) return B_NAME_NOT_FOUND;
  if (type != B_ANY_TYPE && field->type != type) return B_BAD_TYPE;
  // Field::Item relies on this check.
  if (index < 0 || index >= field->Count()) return B_BAD_INDEX;
  *data = field->Item(index, size);
  return B_OK;
}

status_t BMessage::_FindFixed(const char* name, type_code type, int32 index, void* out,
                              size_t size) const {
  if (out == nullptr) return B_BAD_VALUE;
  const void* data;
  size_t itemSize;
  status_t status = _Item(name, type, index, &data, &itemSize);
  if (status != B_OK) return status;
  // The stored item must be exactly as large as the output, so the copy can neither overrun it nor
  // leave part of it unset. As this comes before the memcpy, a failed call leaves out as it was.
  if (itemSize != size) return B_BAD_TYPE;
  memcpy(out, data, size);
  return B_OK;
}

// Overwrites an existing item and never creates a field or an item: an unknown name gives
// B_NAME_NOT_FOUND, an index past the end B_BAD_INDEX. A variable-size item may change its length,
// a fixed one may not.
status_t BMessage::_Replace(const char* name, type_code type, int32 index, const void* data,
                            size_t size) {
  if (name == nullptr || (data == nullptr && size > 0)) return B_BAD_VALUE;
  Field* field = _Find(name);
  if (field == nullptr) return B_NAME_NOT_FOUND;
  if (type != B_ANY_TYPE && field->type != type) return B_BAD_TYPE;
  if (index < 0 || index >= field->Count()) return B_BAD_INDEX;
  if (field->fixedSize && size != field->itemSize) return B_BAD_VALUE;
  // Checks against the field's own type, not the requested one, so replacing through B_ANY_TYPE
  // cannot put unterminated bytes into a string field.
  status_t status = checkItem(field->type, data, size);
  if (status != B_OK) return status;
  const uint8* bytes = static_cast<const uint8*>(data);
  if (field->fixedSize)
    memcpy(field->fixed.data() + (size_t)index * size, bytes, size);
  else
    field->items[index].assign(bytes, bytes + size);
  return B_OK;
}

status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
                           type_code* typeFound, int32* countFound) const {
  const char* name;
  status_t status = GetInfo(typeRequested, index, &name, typeFound, countFound);
  // The name still belongs to the message although the pointer is not const. Callers must not
  // write through it, and it ends with the field or its next rename.
  if (status == B_OK && nameFound != nullptr) *nameFound = const_cast<char*>(name);
  return status;
}

// index counts only the fields of the requested type. With fields int32, string, int32 and a
// request for B_INT32_TYPE at index 1, the first is passed over as number 0, the string is not
// counted, and the third is returned.
status_t BMessage::GetInfo(type_code typeRequested, int32 index, const char** nameFound,
                           type_code* typeFound, int32* countFound) const {
  if (index < 0) return B_BAD_INDEX;
  int32 seen = 0;
  for (const Field& field : fFields) {
    if (typeRequested != B_ANY_TYPE && field.type != typeRequested) continue;
    if (seen++ < index) continue;
    if (nameFound != nullptr) *nameFound = field.name.c_str();
    if (typeFound != nullptr) *typeFound = field.type;
    if (countFound != nullptr) *countFound = field.Count();
    return B_OK;
  }
  // Separates no field of that type at all from too few of them. An empty message therefore gives
  // B_BAD_TYPE, even for B_ANY_TYPE.
  return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const {
  if (name == nullptr) return B_BAD_VALUE;
  const Field* field = _Find(name);
  if (field == nullptr) return B_NAME_NOT_FOUND;
  if (typeFound != nullptr) *typeFound = field->type;
  if (countFound != nullptr) *countFound = field->Count();
  return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const {
  if (name == nullptr) return B_BAD_VALUE;
  const Field* field = _Find(name);
  if (field == nullptr) return B_NAME_NOT_FOUND;
  if (typeFound != nullptr) *typeFound = field->type;
  if (fixedSize != nullptr) *fixedSize = field->fixedSize;
  return B_OK;
}

// Counts fields, not items: a string field holding three strings adds one.
int32 BMessage::CountNames(type_code type) const {
  int32 count = 0;
  for (const Field& field : fFields)
    if (type == B_ANY_TYPE || field.type == type) count++;
  return count;
}

bool BMessage::IsEmpty() const { return fFields.empty(); }

// True when the code is an underscore followed by three capital letters, read from the highest
// byte down: '_ABC' passes, '_AB1' and 'ABCD' do not.
bool BMessage::IsSystem() const {
  if ((what >> 24) != '_') return false;
  for (int shift = 16; shift >= 0; shift -= 8) {
    char c = (char)((what >> shift) & 0xff);
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

status_t BMessage::Rename(const char* oldName, const char* newName) {
  if (oldName == nullptr || newName == nullptr) return B_BAD_VALUE;
  Field* field = _Find(oldName);
  if (field == nullptr) return B_NAME_NOT_FOUND;
  // Must come before the search for newName, which would find this same field and report
  // B_NAME_IN_USE. It comes after the search for oldName, so a missing field is still an error.
  if (strcmp(oldName, newName) == 0) return B_OK;
  if (_Find(newName) != nullptr) return B_NAME_IN_USE;
  // Changed in place, so the field keeps its position and its items.
  field->name = newName;
  return B_OK;
}

static void printCode(uint32 code) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = (char)((code >> shift) & 0xff);
    // Where char is signed, bytes from 128 up are negative and fail the first test; where it is
    // unsigned they fail the second. Either way they print as a dot.
    putchar(c >= 32 && c < 127 ? c : '.');
  }
}

void BMessage::PrintToStream() const {
  printf("BMessage('");
  printCode(what);
  printf("') {\n");
  for (const Field& field : fFields) {
    printf("        %s, type = '", field.name.c_str());
    printCode(field.type);
    printf("', count = %d\n", (int)field.Count());
    // Item values are printed for strings only. Reading them with %s depends on the terminator
    // checked when they were stored.
    if (field.type == B_STRING_TYPE)
      for (const std::vector<uint8>& item : field.items)
        printf("            \"%s\"\n", reinterpret_cast<const char*>(item.data()));
  }
  printf("}\n");
  fflush(stdout);
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                           bool isFixedSize, int32 /*count*/) {
  // Tested before the cast, which would turn -1 into an enormous size. The other methods that take
  // an ssize_t length do the same.
  if (numBytes < 0) return B_BAD_VALUE;
  return _Add(name, type, data, (size_t)numBytes, isFixedSize);
}

// Later items move down by one, so a loop that removes several should run from the highest index
// to the lowest.
status_t BMessage::RemoveData(const char* name, int32 index) {
  if (name == nullptr) return B_BAD_VALUE;
  Field* field = _Find(name);
  if (field == nullptr) return B_NAME_NOT_FOUND;
  if (index < 0 || index >= field->Count()) return B_BAD_INDEX;
  // Taking the last item takes the field with it, so the name is then reported as not found rather
  // than as a field with no items.
  if (field->Count() == 1) return RemoveName(name);
  if (field->fixedSize) {
    // For 4-byte items and index 1 this erases bytes 4 to 7.
    auto start = field->fixed.begin() + (ptrdiff_t)((size_t)index * field->itemSize);
    field->fixed.erase(start, start + (ptrdiff_t)field->itemSize);
  } else {
    field->items.erase(field->items.begin() + index);
  }
  return B_OK;
}

status_t BMessage::RemoveName(const char* name) {
  if (name == nullptr) return B_BAD_VALUE;
  for (auto field = fFields.begin(); field != fFields.end(); ++field) {
    if (field->name == name) {
      fFields.erase(field);
      // Returns at once because erase has invalidated the iterator; as names are unique there is
      // nothing more to look for.
      return B_OK;
    }
  }
  return B_NAME_NOT_FOUND;
}

status_t BMessage::MakeEmpty() {
  // Only the fields go. The command code, the drop data and the return address stay, so a sender
  // still waits for its answer.
  fFields.clear();
  return B_OK;
}

// Fixed-size numbers: one definition per type.
#define MESSAGE_NUMBER_TYPE(Name, CType, Code)                                       \
  status_t BMessage::Add##Name(const char* name, CType value) {                      \
    return _Add(name, Code, &value, sizeof value, true);                             \
  }                                                                                  \
  status_t BMessage::Find##Name(const char* name, CType* value) const {              \
    return _FindFixed(name, Code, 0, value, sizeof(CType));                          \
  }                                                                                  \
  status_t BMessage::Find##Name(const char* name, int32 index, CType* value) const { \
    return _FindFixed(name, Code, index, value, sizeof(CType));                      \
  }

// The value's size has to match what known_item_size gives for the code, or _Add refuses it. The
// Find forms need no null check of their own, since _FindFixed makes it.
MESSAGE_NUMBER_TYPE(Int8, int8, B_INT8_TYPE)
MESSAGE_NUMBER_TYPE(Int16, int16, B_INT16_TYPE)
MESSAGE_NUMBER_TYPE(Int32, int32, B_INT32_TYPE)
MESSAGE_NUMBER_TYPE(Int64, int64, B_INT64_TYPE)
MESSAGE_NUMBER_TYPE(Float, float, B_FLOAT_TYPE)
MESSAGE_NUMBER_TYPE(Double, double, B_DOUBLE_TYPE)

#undef MESSAGE_NUMBER_TYPE

status_t BMessage::ReplaceInt32(const char* name, int32 value) {
  // Replaces item 0 and leaves further items of the field alone.
  return _Replace(name, B_INT32_TYPE, 0, &value, sizeof value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value) {
  return _Replace(name, B_INT32_TYPE, index, &value, sizeof value);
}

bool BMessage::HasInt32(const char* name, int32 index) const {
  return HasData(name, B_INT32_TYPE, index);
}

// Booleans are one byte, 0 or 1.
status_t BMessage::AddBool(const char* name, bool value) {
  uint8 byte = value ? 1 : 0;
  return _Add(name, B_BOOL_TYPE, &byte, 1, true);
}

status_t BMessage::FindBool(const char* name, bool* value) const {
  return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const {
  if (value == nullptr) return B_BAD_VALUE;
  // Read into a local byte first, so a failed lookup leaves the caller's value untouched. A
  // nonzero byte counts as true, since AddData can store values other than 1 under this type.
  uint8 byte;
  status_t status = _FindFixed(name, B_BOOL_TYPE, index, &byte, 1);
  if (status == B_OK) *value = byte != 0;
  return status;
}

status_t BMessage::ReplaceBool(const char* name, bool value) { return ReplaceBool(name, 0, value); }

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value) {
  uint8 byte = value ? 1 : 0;
  return _Replace(name, B_BOOL_TYPE, index, &byte, 1);
}

status_t BMessage::AddPointer(const char* name, const void* pointer) {
  // What is stored is the address itself, hence &pointer. The object pointed to is neither copied
  // nor owned, and must outlive the uses of the address.
  return _Add(name, B_POINTER_TYPE, &pointer, sizeof pointer, true);
}

status_t BMessage::FindPointer(const char* name, void** pointer) const {
  return _FindFixed(name, B_POINTER_TYPE, 0, pointer, sizeof(void*));
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const {
  return _FindFixed(name, B_POINTER_TYPE, index, pointer, sizeof(void*));
}

status_t BMessage::AddPoint(const char* name, const BPoint& point) {
  return _Add(name, B_POINT_TYPE, &point, kPointSize, true);
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const {
  return _FindFixed(name, B_POINT_TYPE, 0, point, kPointSize);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const {
  return _FindFixed(name, B_POINT_TYPE, index, point, kPointSize);
}

status_t BMessage::AddRect(const char* name, const BRect& rect) {
  return _Add(name, B_RECT_TYPE, &rect, kRectSize, true);
}

status_t BMessage::FindRect(const char* name, BRect* rect) const {
  return _FindFixed(name, B_RECT_TYPE, 0, rect, kRectSize);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const {
  return _FindFixed(name, B_RECT_TYPE, index, rect, kRectSize);
}

status_t BMessage::ReplaceRect(const char* name, const BRect& rect) {
  return _Replace(name, B_RECT_TYPE, 0, &rect, kRectSize);
}

status_t BMessage::ReplaceRect(const char* name, int32 index, const BRect& rect) {
  return _Replace(name, B_RECT_TYPE, index, &rect, kRectSize);
}

status_t BMessage::AddString(const char* name, const char* string) {
  if (string == nullptr) return B_BAD_VALUE;
  // The added byte is the terminator: "abc" is stored as 4 bytes and an empty string as 1, so a
  // string item never has size zero.
  return _Add(name, B_STRING_TYPE, string, strlen(string) + 1, false);
}

status_t BMessage::FindString(const char* name, const char** string) const {
  return FindString(name, 0, string);
}

// Hands out the stored bytes without copying them. Callers that go on to change the message must
// copy the string first.
status_t BMessage::FindString(const char* name, int32 index, const char** string) const {
  if (string == nullptr) return B_BAD_VALUE;
  const void* data;
  size_t size;
  status_t status = _Item(name, B_STRING_TYPE, index, &data, &size);
  if (status == B_OK) *string = static_cast<const char*>(data);
  return status;
}

status_t BMessage::ReplaceString(const char* name, const char* string) {
  return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string) {
  if (string == nullptr) return B_BAD_VALUE;
  return _Replace(name, B_STRING_TYPE, index, string, strlen(string) + 1);
}

bool BMessage::HasString(const char* name, int32 index) const {
  return HasData(name, B_STRING_TYPE, index);
}

// Stores a flattened snapshot, so later changes to the message do not show in the field. As
// flattening is finished before _Add runs, a message can even be added to itself.
status_t BMessage::AddMessage(const char* name, const BMessage* message) {
  if (message == nullptr) return B_BAD_VALUE;
  std::vector<uint8> flat;
  message->_Flatten(flat);
  return _Add(name, B_MESSAGE_TYPE, flat.data(), flat.size(), false);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const {
  return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const {
  if (message == nullptr) return B_BAD_VALUE;
  const void* data;
  size_t size;
  status_t status = _Item(name, B_MESSAGE_TYPE, index, &data, &size);
  if (status != B_OK) return status;
  // Parsed into a local message and assigned only on success, so a failure leaves the caller's
  // message as it was. The result is an independent copy; changing it does not change the field.
  BMessage found;
  status =
      found._Unflatten(static_cast<const uint8*>(data), size, 0, platform::message_memory_limit());
  if (status == B_OK) *message = found;
  return status;
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message) {
  return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message) {
  if (message == nullptr) return B_BAD_VALUE;
  std::vector<uint8> flat;
  // The flattened size may differ from that of the old item, which is possible because message
  // fields are never fixed-size.
  message->_Flatten(flat);
  return _Replace(name, B_MESSAGE_TYPE, index, flat.data(), flat.size());
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
                            ssize_t* numBytes) const {
  return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const {
  // Both outputs are required, because the size is the only way to know where raw data ends. With
  // a zero-length item the pointer is non-null and the size 0.
  if (data == nullptr || numBytes == nullptr) return B_BAD_VALUE;
  const void* found;
  size_t size;
  status_t status = _Item(name, type, index, &found, &size);
  if (status != B_OK) return status;
  *data = found;
  *numBytes = (ssize_t)size;
  return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data,
                               ssize_t numBytes) {
  return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t numBytes) {
  if (numBytes < 0) return B_BAD_VALUE;
  return _Replace(name, type, index, data, (size_t)numBytes);
}

// True only if the item at this index exists with this type; a wrong type, a missing name and a
// bad index all give false.
bool BMessage::HasData(const char* name, type_code type, int32 index) const {
  const void* data;
  size_t size;
  return _Item(name, type, index, &data, &size) == B_OK;
}
