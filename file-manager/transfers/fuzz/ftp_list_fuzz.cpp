// Fuzzes the FTP listing parser: any text into rows, none of them with a
// name that could leave a folder.
#include "DirListItem.h"
#include "GetEntries.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string listing(reinterpret_cast<const char*>(data), size);
  const rgb_color color = {0, 0, 0, 255};
  for (const auto& row : GetEntries(listing.c_str(), color, color, color, color)) {
    const bool link = row->columnText[3][0] == 'l';
    const std::string own = link ? row->name.substr(0, row->name.find(" -> ")) : row->name;
    if (own.empty() || own == "." || own == ".." || own.find('/') != std::string::npos)
      __builtin_trap();
  }
  return 0;
}
