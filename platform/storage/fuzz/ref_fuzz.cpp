// Flattened refs of any shape are read without reading past the bytes,
// and what is read flattens back to a readable ref.
#include <Entry.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  entry_ref ref;
  if (platform::unflatten_ref(data, size, &ref) != B_OK) return 0;
  std::string again = platform::flatten_ref(ref);
  entry_ref back;
  if (platform::unflatten_ref(again.data(), again.size(), &back) != B_OK || !(back == ref)) abort();
  return 0;
}
