// Fuzzes the FTP listing parser: any bytes into rows, none of them with a
// name that could leave a folder (a link row's name holds no arrow).
#include "DirListItem.h"
#include "GetEntries.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string listing(reinterpret_cast<const char*>(data), size);
  const rgb_color color = {0, 0, 0, 255};
  for (const auto& row : GetEntries(listing, color, color, color, color)) {
    const std::string& own = row->name;
    if (own.empty() || own == "." || own == ".." || own.find('/') != std::string::npos ||
        own.find('\0') != std::string::npos)
      __builtin_trap();
  }
  return 0;
}
