// Feeds arbitrary bytes to the JPEG reader as a file.
#include "jpeg.h"
#include "fuzz_image.h"

// Frames that claim more pixels than this are skipped: a legal but huge
// image only measures the machine's memory, not the reader.
static bool claimsHugeFrame(const uint8_t *data, size_t size) {
  for (size_t i = 0; i + 8 < size; i++) {
    if (data[i] != 0xFF || data[i + 1] < 0xC0 || data[i + 1] > 0xCF) continue;
    if (data[i + 1] == 0xC4 || data[i + 1] == 0xC8 || data[i + 1] == 0xCC) continue;
    unsigned height = data[i + 5] << 8 | data[i + 6];
    unsigned width = data[i + 7] << 8 | data[i + 8];
    if ((uint64_t)width * height > (1u << 22)) return true;
  }
  return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (claimsHugeFrame(data, size)) return 0;
  fuzzImageReaders(data, size, ".jpg", {readJpegFile});
  return 0;
}
