// The ref fields of messages: refs are the storage kit's, so it defines
// what the app kit declares for them.
#include <Message.h>

#include "Entry.h"

status_t BMessage::AddRef(const char* name, const entry_ref* ref) {
  if (ref == nullptr) return B_BAD_VALUE;
  const std::string bytes = platform::flatten_ref(*ref);
  return AddData(name, B_REF_TYPE, bytes.data(), (ssize_t)bytes.size(), false);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const { return FindRef(name, 0, ref); }

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const {
  if (ref == nullptr) return B_BAD_VALUE;
  const void* data = nullptr;
  ssize_t size = 0;
  status_t status = FindData(name, B_REF_TYPE, index, &data, &size);
  if (status != B_OK) return status;
  return platform::unflatten_ref(data, (size_t)size, ref);
}

bool BMessage::HasRef(const char* name, int32 index) const {
  return HasData(name, B_REF_TYPE, index);
}
