// Mount-table lines of any shape are parsed without reading past the text.
#include <Volume.h>

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::parse_mountinfo(reinterpret_cast<const char*>(data), size);
  return 0;
}
