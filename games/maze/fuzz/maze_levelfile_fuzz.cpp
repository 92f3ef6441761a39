// Fuzzes the level-file reader.
#include "Levels.h"

#include <cstdlib>

// Reads the last cell that the parsed level count promises, so that a count too large shows up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LevelFile* file = ParseLevelFile(data, size, "fuzz");
  if (file != nullptr) {
    volatile uint8 sink = file->levels[(size_t)file->levelCount * kMazeCells - 1];
    (void)sink;
  }
  free(file);
  return 0;
}
