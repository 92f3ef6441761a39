// Feeds arbitrary bytes to the JPEG reader as a file.
#include "jpeg.h"
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzImageReaders(data, size, ".jpg", {readJpegFile});
  return 0;
}
