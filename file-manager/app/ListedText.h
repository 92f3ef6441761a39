// The text of an alert that names what failed: a heading, then an indented
// line for each of the first few items, then "... and N more". Header only;
// pure, any thread.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace fm {

inline std::string ListedText(std::string heading, const std::vector<std::string>& items,
                              size_t shown) {
  shown = std::min(items.size(), shown);
  for (size_t i = 0; i < shown; i++) heading += "\n\t" + items[i];
  if (items.size() > shown)
    heading += "\n\t... and " + std::to_string(items.size() - shown) + " more";
  return heading;
}

}  // namespace fm
