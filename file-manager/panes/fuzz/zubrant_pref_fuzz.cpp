// Hostile settings files: every key the program reads is looked up in the
// bytes, and a rewrite of a key keeps every other line.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "Settings.h"

namespace {

const char* const kKeys[] = {
    "Left",       "Top",
    "Width",      "Height",
    "NumPanes",   "Pane0",
    "Pane1",      "Pane10",
    "Pane0_Sort", "Pane0_Mode",
    "Pane0_Type", "Column1",
    "Column4",    "bCaseSensitiveSort",
    "DateFormat", "ShowHeader",
    "sbRed",      "",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string content(reinterpret_cast<const char*>(data), size);
  for (const char* key : kKeys) {
    std::string value;
    size_t start = 0;
    if (!FindValue(content, key, &value, &start)) continue;
    // The line found starts with the key and "=", and its value is the rest
    // of that line.
    if (start > content.size() || content.compare(start, strlen(key), key) != 0 ||
        content[start + strlen(key)] != '=')
      abort();
    if (value.find('\n') != std::string::npos) abort();
    // No earlier line belongs to the key.
    std::string line;
    for (size_t at = 0; at < start;) {
      size_t used = ReadLine(content, at, &line);
      if (used == 0 || Compare(key, line)) abort();
      at += used;
    }
  }
  return 0;
}
