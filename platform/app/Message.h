// BMessage: a command code (`what`) and named fields, each holding one or
// more items of one type. Fields keep the order they were added in.
//
// Typed Add/Find/Replace for int8..int64, bool, float, double, string,
// point, rect, pointer, message and raw data. Errors: B_NAME_NOT_FOUND (no
// such field), B_BAD_TYPE (the field holds another type), B_BAD_INDEX (no
// such item), B_BAD_VALUE (null arguments, or data of a size that does not
// fit the field). A Find that fails leaves its output untouched. Pointers
// that Find hands out (strings, data) point into the message and stay valid
// until the message is changed or destroyed.
//
// Flattened form (Flatten/Unflatten), our own format, all integers
// little-endian:
//   "BMF1"  magic (4 bytes)
//   uint32  total size in bytes, header included
//   uint32  what
//   uint32  field count
//   per field:
//     uint32  type code
//     uint32  flags (bit 0: fixed-size items)
//     uint32  name length, then the name's bytes (no terminator)
//     uint32  item count
//     fixed-size:    uint32 item size, then count * size bytes
//     variable-size: per item uint32 size, then the bytes
// Item bytes are the values' little-endian memory images; a string item
// includes its terminating NUL; a message item is that message flattened.
// Unflatten checks every count, size and offset against the data, the item
// sizes of the known fixed types, string terminators and nested messages
// (to a depth of 64), and rejects bad input with B_BAD_VALUE leaving the
// message unchanged. Each variable-size item takes a record and a heap block
// beside its bytes, which a few bytes of the buffer can ask for: the field
// and item records of one message, those nested in it included, are held to
// 2^31 - 1 bytes (see MessagePrivate.h), and more is refused as bad input.
//
// Replies: a message delivered by BMessenger::SendMessage with a reply
// handler or a reply message may be answered once with SendReply (any
// thread); a second answer gives B_DUPLICATE_REPLY, a message no one
// awaits B_BAD_REPLY. A delivered message whose sender waits and that is
// destroyed unanswered answers B_NO_REPLY itself. Copies of a message do
// not carry its return address.
#pragma once

#include <AppDefs.h>
#include <OS.h>
#include <TypeConstants.h>

#include <memory>
#include <string>
#include <vector>

class BHandler;
class BPoint;
class BRect;
struct entry_ref;

namespace interface_kit {
struct DropMark;
}
namespace platform {
struct ReplyTarget;
}

class BMessage {
 public:
  uint32 what;

  BMessage();
  explicit BMessage(uint32 what);
  BMessage(const BMessage& other);
  virtual ~BMessage();
  BMessage& operator=(const BMessage& other);

  // Answers the sender (see above). The reply is copied; `replyTo` (where
  // an answer to the answer would go) is accepted and not used.
  status_t SendReply(BMessage* reply, BHandler* replyTo = nullptr,
                     bigtime_t timeout = B_INFINITE_TIMEOUT);
  status_t SendReply(uint32 command, BHandler* replyTo = nullptr);
  // True while a sender waits for this message's reply.
  bool IsSourceWaiting() const;
  // True for a message that came back as the answer to another.
  bool IsReply() const { return fIsReply; }

  // The index-th field of the type (B_ANY_TYPE: of any type), in the order
  // the fields were added.
  status_t GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
                   int32* countFound = nullptr) const;
  status_t GetInfo(type_code typeRequested, int32 index, const char** nameFound,
                   type_code* typeFound, int32* countFound = nullptr) const;
  status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
  status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
  int32 CountNames(type_code type) const;
  bool IsEmpty() const;
  bool IsSystem() const;
  status_t Rename(const char* oldName, const char* newName);
  void PrintToStream() const;

  // Drag and drop: true for a message that reached its handler by a drop
  // (copies keep it); the point of the drop in screen coordinates and,
  // through `offset`, where the pointer was in the drag image. The drop
  // point is defined by the interface kit, which delivers drops.
  bool WasDropped() const;
  BPoint DropPoint(BPoint* offset = nullptr) const;

  ssize_t FlattenedSize() const;
  status_t Flatten(char* buffer, ssize_t size) const;
  // Trusts the size recorded in the buffer: only for buffers that Flatten
  // made in this process. Outside data goes through the sized form.
  status_t Unflatten(const char* buffer);
  status_t Unflatten(const char* buffer, ssize_t size);

  status_t AddRect(const char* name, const BRect& rect);
  status_t AddPoint(const char* name, const BPoint& point);
  status_t AddString(const char* name, const char* string);
  status_t AddInt8(const char* name, int8 value);
  status_t AddInt16(const char* name, int16 value);
  status_t AddInt32(const char* name, int32 value);
  status_t AddInt64(const char* name, int64 value);
  status_t AddBool(const char* name, bool value);
  status_t AddFloat(const char* name, float value);
  status_t AddDouble(const char* name, double value);
  status_t AddPointer(const char* name, const void* pointer);
  status_t AddMessage(const char* name, const BMessage* message);
  status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                   bool isFixedSize = true, int32 count = 1);
  // Refs travel as B_REF_TYPE fields; these four are defined by the
  // storage kit (be_storage), which knows what a ref holds.
  status_t AddRef(const char* name, const entry_ref* ref);
  status_t FindRef(const char* name, entry_ref* ref) const;
  status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
  bool HasRef(const char* name, int32 index = 0) const;

  status_t RemoveData(const char* name, int32 index = 0);
  status_t RemoveName(const char* name);
  status_t MakeEmpty();

  status_t FindRect(const char* name, BRect* rect) const;
  status_t FindRect(const char* name, int32 index, BRect* rect) const;
  status_t FindPoint(const char* name, BPoint* point) const;
  status_t FindPoint(const char* name, int32 index, BPoint* point) const;
  status_t FindString(const char* name, const char** string) const;
  status_t FindString(const char* name, int32 index, const char** string) const;
  status_t FindInt8(const char* name, int8* value) const;
  status_t FindInt8(const char* name, int32 index, int8* value) const;
  status_t FindInt16(const char* name, int16* value) const;
  status_t FindInt16(const char* name, int32 index, int16* value) const;
  status_t FindInt32(const char* name, int32* value) const;
  status_t FindInt32(const char* name, int32 index, int32* value) const;
  status_t FindInt64(const char* name, int64* value) const;
  status_t FindInt64(const char* name, int32 index, int64* value) const;
  status_t FindBool(const char* name, bool* value) const;
  status_t FindBool(const char* name, int32 index, bool* value) const;
  status_t FindFloat(const char* name, float* value) const;
  status_t FindFloat(const char* name, int32 index, float* value) const;
  status_t FindDouble(const char* name, double* value) const;
  status_t FindDouble(const char* name, int32 index, double* value) const;
  status_t FindPointer(const char* name, void** pointer) const;
  status_t FindPointer(const char* name, int32 index, void** pointer) const;
  status_t FindMessage(const char* name, BMessage* message) const;
  status_t FindMessage(const char* name, int32 index, BMessage* message) const;
  // B_ANY_TYPE finds the field whatever its type.
  status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
  status_t FindData(const char* name, type_code type, int32 index, const void** data,
                    ssize_t* numBytes) const;

  status_t ReplaceRect(const char* name, const BRect& rect);
  status_t ReplaceRect(const char* name, int32 index, const BRect& rect);
  status_t ReplaceString(const char* name, const char* string);
  status_t ReplaceString(const char* name, int32 index, const char* string);
  status_t ReplaceInt32(const char* name, int32 value);
  status_t ReplaceInt32(const char* name, int32 index, int32 value);
  status_t ReplaceBool(const char* name, bool value);
  status_t ReplaceBool(const char* name, int32 index, bool value);
  status_t ReplaceMessage(const char* name, const BMessage* message);
  status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);
  status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
  status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
                       ssize_t numBytes);

  bool HasString(const char* name, int32 index = 0) const;
  bool HasInt32(const char* name, int32 index = 0) const;
  bool HasData(const char* name, type_code type, int32 index = 0) const;

 private:
  friend class BLooper;
  friend class BApplication;

  struct Field {
    std::string name;
    type_code type;
    bool fixedSize;
    size_t itemSize;                        // fixed-size fields
    std::vector<uint8> fixed;               // fixed-size items, back to back
    std::vector<std::vector<uint8>> items;  // variable-size items
    int32 Count() const;
    const uint8* Item(int32 index, size_t* size) const;
  };

  Field* _Find(const char* name);
  const Field* _Find(const char* name) const;
  status_t _Add(const char* name, type_code type, const void* data, size_t size, bool fixed);
  status_t _Item(const char* name, type_code type, int32 index, const void** data,
                 size_t* size) const;
  status_t _FindFixed(const char* name, type_code type, int32 index, void* out, size_t size) const;
  status_t _Replace(const char* name, type_code type, int32 index, const void* data, size_t size);
  void _Flatten(std::vector<uint8>& out) const;
  // recordRoom: the bytes the field and item records of this message and those
  // nested in it may still take; null starts from the whole limit.
  status_t _Unflatten(const uint8* data, size_t size, int depth, uint64* recordRoom = nullptr);

  std::vector<Field> fFields;

  // Set by the interface kit when it delivers the message as a drop.
  friend struct interface_kit::DropMark;
  struct Drop {
    bool dropped = false;
    float x = 0, y = 0;              // screen coordinates
    float offsetX = 0, offsetY = 0;  // in the drag image
  };
  Drop fDrop;

  // Delivery: the handler the looper gives the message to.
  int32 fTargetToken = -1;
  bool fPreferredTarget = false;
  // Where the answer goes (only on the delivered copy; never copied).
  friend class BMessenger;
  std::shared_ptr<platform::ReplyTarget> fReplyTo;
  bool fIsReply = false;
};
