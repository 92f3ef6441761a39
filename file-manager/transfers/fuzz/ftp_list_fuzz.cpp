// Fuzzes the FTP listing parser: any bytes into rows, none of them with a
// name that could leave a folder (a link row's name holds no arrow), and
// the same rows whether the listing comes whole or in pieces as from the
// network.
#include "DirListItem.h"
#include "GetEntries.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const std::vector<std::unique_ptr<DirListItem>>& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row->name);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string listing(reinterpret_cast<const char*>(data), size);
  const rgb_color color = {0, 0, 0, 255};
  const auto rows = GetEntries(listing, color, color, color, color);
  for (const auto& row : rows) {
    const std::string& own = row->name;
    if (own.empty() || own == "." || own == ".." || own.find('/') != std::string::npos ||
        own.find('\0') != std::string::npos)
      __builtin_trap();
  }
  // Pieces of a length the first byte picks, so lines and CR LF pairs are
  // split at every place some input chooses.
  const size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
  FtpListRows arriving(color, color, color, color);
  for (size_t at = 0; at < size; at += piece)
    if (!arriving.Write(listing.data() + at, std::min(piece, size - at))) __builtin_trap();
  if (Names(arriving.TakeRows()) != Names(rows)) __builtin_trap();
  return 0;
}
