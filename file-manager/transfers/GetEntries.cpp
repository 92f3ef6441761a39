// The FTP listing parser: Unix long-listing lines into FTP rows.
#include "GetEntries.h"

#include "DirListItem.h"

#include <string.h>

namespace {

struct Span {
  size_t start;
  size_t end;
};

bool AllDigits(const char* text, Span span) {
  if (span.start == span.end) return false;
  for (size_t i = span.start; i < span.end; i++)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// A name the client may send back and store locally: something, not "."
// or "..", no "/" (for a link, in the part before its arrow), no control
// bytes anywhere.
bool IsSafeName(const std::string& name, bool link) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return false;
  const size_t arrow = link ? name.find(" -> ") : std::string::npos;
  const std::string own = name.substr(0, arrow);
  return !own.empty() && own != "." && own != ".." && own.find('/') == std::string::npos;
}

}  // namespace

bool ParseListLine(const char* line, size_t length, FtpListFields* fields) {
  if (length > 0 && line[length - 1] == '\r') length--;
  // The first eight columns, split at runs of blanks.
  if (length == 0 || line[0] == ' ') return false;
  Span columns[8];
  size_t at = 0;
  for (int i = 0; i < 8; i++) {
    while (at < length && line[at] == ' ') at++;
    if (at == length) return false;
    columns[i].start = at;
    while (at < length && line[at] != ' ') at++;
    columns[i].end = at;
  }
  // Without a group column the size is the fourth column and the name
  // starts at what was taken as the eighth.
  const bool noGroup = !AllDigits(line, columns[4]) && AllDigits(line, columns[3]);
  const int size = noGroup ? 3 : 4;
  // Sizes beyond 18 digits (an exabyte) are no sizes and would not fit
  // the row's 64-bit value.
  if (!AllDigits(line, columns[size]) || columns[size].end - columns[size].start > 18) return false;
  const Span& date = columns[size + 1];
  const Span& dateEnd = columns[size + 3];
  size_t nameStart = noGroup ? columns[7].start : columns[7].end;
  if (!noGroup) {
    while (nameStart < length && line[nameStart] == ' ') nameStart++;
  }
  if (nameStart >= length) return false;
  fields->permissions.assign(line + columns[0].start, columns[0].end - columns[0].start);
  fields->sizeText.assign(line + columns[size].start, columns[size].end - columns[size].start);
  fields->dateText.assign(line + date.start, dateEnd.end - date.start);
  fields->name.assign(line + nameStart, length - nameStart);
  return IsSafeName(fields->name, fields->permissions[0] == 'l');
}

std::vector<std::unique_ptr<DirListItem>> GetEntries(const char* listing, rgb_color back,
                                                     rgb_color text, rgb_color selText,
                                                     rgb_color selBack) {
  std::vector<std::unique_ptr<DirListItem>> rows;
  if (listing == nullptr) return rows;
  FtpListFields fields;
  const char* line = listing;
  for (bool first = true; *line != '\0'; first = false) {
    const char* lf = strchr(line, '\n');
    const size_t length = lf != nullptr ? (size_t)(lf - line) : strlen(line);
    // Only a real total line is passed over: servers without one keep
    // their first entry.
    const bool total = first && strncmp(line, "total", 5) == 0;
    if (!total && ParseListLine(line, length, &fields))
      rows.emplace_back(new DirListItem(fields.name.c_str(), fields.sizeText.c_str(),
                                        fields.dateText.c_str(), fields.permissions.c_str(), back,
                                        text, selText, selBack));
    if (lf == nullptr) break;
    line = lf + 1;
  }
  return rows;
}
