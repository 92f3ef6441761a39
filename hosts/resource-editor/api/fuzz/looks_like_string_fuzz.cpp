// Fuzz target: BResourceParser::LooksLikeString on arbitrary bytes, given
// in a block of exactly their size so any read past it is caught.
#include <ResourceAddon.h>

#include <stdlib.h>
#include <string.h>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) memcpy(copy.get(), data, size);
  bool cString = false;
  const bool text = BResourceParser::LooksLikeString(copy.get(), size, &cString);
  if (cString && (!text || size == 0 || copy[size - 1] != 0)) abort();
  return 0;
}
