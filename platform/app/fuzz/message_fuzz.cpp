// Unflattening hostile bytes: rejected or accepted, never a crash, and
// what is accepted flattens back to the same bytes.
#include <Message.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BMessage message;
  if (message.Unflatten(reinterpret_cast<const char*>(data), (ssize_t)size) != B_OK) return 0;
  std::vector<char> flat(message.FlattenedSize());
  if (message.Flatten(flat.data(), flat.size()) != B_OK) abort();
  if (flat.size() > size || memcmp(flat.data(), data, flat.size()) != 0) abort();
  char* name;
  type_code type;
  int32 count;
  for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
    const void* item;
    ssize_t itemSize;
    for (int32 j = 0; j < count; j++)
      if (message.FindData(name, type, j, &item, &itemSize) != B_OK) abort();
    BMessage nested;
    if (type == B_MESSAGE_TYPE && message.FindMessage(name, &nested) != B_OK) abort();
  }
  return 0;
}
