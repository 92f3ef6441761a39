// Fuzzes the animation-script reader.
#include "Sprites.h"

// Reads the last pair of a parsed script that has pairs, so that a count too large shows up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XSheet* sheet = ParseXSheet(data, size);
  if (sheet != nullptr && sheet->count > 0) {
    volatile int16 sink = sheet->pairs[sheet->count - 1].overlay;
    (void)sink;
  }
  FreeXSheet(sheet);
  return 0;
}
