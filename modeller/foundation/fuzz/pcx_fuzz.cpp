// Feeds arbitrary bytes to the PCX reader as a file.
#include "pcx.h"
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzImageReaders(data, size, ".pcx", {readPcxFile});
  return 0;
}
