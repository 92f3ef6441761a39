// Feeds arbitrary bytes to the TGA reader as a file.
#include "tga.h"
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzImageReaders(data, size, ".tga", {readTgaFile});
  return 0;
}
