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

// A name the client may send back and store locally: something besides
// blanks, not "." or "..", no "/", no control bytes.
bool IsSafeName(const std::string& name) {
  if (name.find_first_not_of(' ') == std::string::npos || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return false;
  return name.find('/') == std::string::npos;
}

const char kArrow[] = " -> ";

}  // namespace

bool ParseListLine(const char* line, size_t length, FtpListFields* fields) {
  if (length > 0 && line[length - 1] == '\r') length--;
  // A NUL would end the texts made from the line: no row.
  if (memchr(line, '\0', length) != nullptr) return false;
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
  // One blank parts the date from the name; any further blank is the name's.
  const size_t nameStart = dateEnd.end + 1;
  if (nameStart >= length) return false;
  fields->permissions.assign(line + columns[0].start, columns[0].end - columns[0].start);
  fields->sizeText.assign(line + columns[size].start, columns[size].end - columns[size].start);
  fields->dateText.assign(line + date.start, dateEnd.end - date.start);
  fields->name.assign(line + nameStart, length - nameStart);
  fields->linkTarget.clear();
  if (fields->permissions[0] == 'l') {
    const size_t arrow = fields->name.find(kArrow);
    if (arrow != std::string::npos) {
      fields->linkTarget = fields->name.substr(arrow + sizeof kArrow - 1);
      fields->name.resize(arrow);
    }
  }
  return IsSafeName(fields->name);
}

std::vector<std::unique_ptr<DirListItem>> GetEntries(const std::string& listing, rgb_color back,
                                                     rgb_color text, rgb_color selText,
                                                     rgb_color selBack) {
  FtpListRows rows(back, text, selText, selBack);
  // A refused listing has dropped its rows: none are taken.
  rows.Add(listing.data(), listing.size());
  return rows.TakeRows();
}

FtpListRows::FtpListRows(rgb_color back, rgb_color text, rgb_color selText, rgb_color selBack)
    : fBack(back), fText(text), fSelText(selText), fSelBack(selBack) {}

FtpListRows::~FtpListRows() = default;

bool FtpListRows::Write(const char* data, size_t length) {
  if (fRefused) return false;
  if (length > FtpMemoryLimit() - fTaken) return Refuse();
  fTaken += length;
  return Add(data, length);
}

bool FtpListRows::Add(const char* data, size_t length) {
  const char* const end = data + length;
  while (data < end && !fRefused) {
    const char* lf = static_cast<const char*>(memchr(data, '\n', (size_t)(end - data)));
    const size_t piece = (size_t)((lf != nullptr ? lf : end) - data);
    // The line waiting for its LF is kept whole, within the line limit and
    // beside the rows within the memory limit.
    if (piece > kFtpListLineLimit - fPartial.size() ||
        fPartial.size() + piece > FtpMemoryLimit() - fRowBytes)
      return Refuse();
    if (lf == nullptr) {
      fPartial.append(data, piece);
      return true;
    }
    if (fPartial.empty()) {
      Line(data, piece);
    } else {
      fPartial.append(data, piece);
      Line(fPartial.data(), fPartial.size());
      fPartial.clear();
    }
    data = lf + 1;
  }
  return !fRefused;
}

bool FtpListRows::Line(const char* line, size_t length) {
  // Only a real total line is passed over: servers without one keep their
  // first entry.
  const bool total = fFirstLine && length >= 5 && memcmp(line, "total", 5) == 0;
  fFirstLine = false;
  if (total || !ParseListLine(line, length, &fFields)) return true;
  std::unique_ptr<DirListItem> row(
      new DirListItem(fFields.name.c_str(), fFields.sizeText.c_str(), fFields.dateText.c_str(),
                      fFields.permissions.c_str(), fBack, fText, fSelText, fSelBack));
  const size_t bytes = row->MemoryBytes() + sizeof row;
  if (bytes > FtpMemoryLimit() - fRowBytes) return Refuse();
  fRowBytes += bytes;
  fRows.push_back(std::move(row));
  return true;
}

bool FtpListRows::Refuse() {
  Discard();
  fRefused = true;
  return false;
}

void FtpListRows::Discard() {
  fRows.clear();
  fRows.shrink_to_fit();
  fPartial.clear();
  fPartial.shrink_to_fit();
  fTaken = 0;
  fRowBytes = 0;
  fRefused = false;
  fFirstLine = true;
}

std::vector<std::unique_ptr<DirListItem>> FtpListRows::TakeRows() {
  if (!fPartial.empty()) Line(fPartial.data(), fPartial.size());
  std::vector<std::unique_ptr<DirListItem>> rows;
  rows.swap(fRows);
  Discard();
  return rows;
}
