// Feeds arbitrary bytes to the GIF reader as a file.
#include "gif.h"
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzImageReaders(data, size, ".gif", {readGifFile});
  return 0;
}
