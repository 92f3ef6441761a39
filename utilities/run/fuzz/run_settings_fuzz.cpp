// Fuzzes the run window's settings reader with arbitrary file contents.
#include "runwindow.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  BPoint location;
  bool hasLocation = false;
  if (run::ParseSettings(reinterpret_cast<const char*>(data), size, &text, &location,
                         &hasLocation) &&
      text.size() > run::kMaxStoredCommand)
    __builtin_trap();
  return 0;
}
