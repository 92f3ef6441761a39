// GetEntries: the rows of an FTP LIST reply in the Unix long-listing form
// (permissions, links, owner, group, size, three date columns, name).
//
// Pure text work, no state: safe on any thread and on any bytes (a NUL is
// a byte like any other: it spoils its own line, never the lines after it).
// The name is everything after the one blank that follows the date, so
// names that begin or end with blanks keep them; a link ("l...") row is
// "name -> target", split at its first " -> ". Lines that do not have
// every column, and names that could not safely become a local file name
// or a remote argument ("", only blanks, ".", "..", names holding "/" or
// control bytes), give no row; nothing is cut.
#pragma once

#include <GraphicsDefs.h>

#include <memory>
#include <string>
#include <vector>

class DirListItem;

// The columns of one listing line.
struct FtpListFields {
  std::string permissions;
  std::string sizeText;
  std::string dateText;  // month, day and time or year with their spacing as sent
  std::string name;
  std::string linkTarget;  // what a link row points at; empty for others
};

// Parses one line (without its LF; a trailing CR is dropped); false when
// it gives no row.
bool ParseListLine(const char* line, size_t length, FtpListFields* fields);

// One FTP row per entry, in the order of the lines of the whole text; a
// first line that begins with "total" is passed over. The caller owns the
// rows.
std::vector<std::unique_ptr<DirListItem>> GetEntries(const std::string& listing, rgb_color back,
                                                     rgb_color text, rgb_color selText,
                                                     rgb_color selBack);
