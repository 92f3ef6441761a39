// Feeds arbitrary bytes to the BMP reader as a file.
#include "bmp.h"
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzImageReaders(data, size, ".bmp", {readBmpFile, readRawBmpFile});
  return 0;
}
