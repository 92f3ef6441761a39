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

#include "clsFTP.h"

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

// The longest listing line taken: no name or link target comes near it,
// and a server sending one without end cannot make the client keep it.
const size_t kFtpListLineLimit = 64 * 1024;

// One FTP row per entry, in the order of the lines of the whole text; a
// first line that begins with "total" is passed over. The caller owns the
// rows. A listing refused as FtpListRows refuses it gives no row.
std::vector<std::unique_ptr<DirListItem>> GetEntries(const std::string& listing, rgb_color back,
                                                     rgb_color text, rgb_color selText,
                                                     rgb_color selBack);

// The same rows built from a listing handed over in pieces as it arrives
// (clsFTP::List takes it as its sink): each line becomes its row once its
// LF has come, so the rows are ready when the listing ends. Pieces may
// split a line anywhere. A listing is refused (Write gives false, and no
// later piece is taken) when it passes FtpMemoryLimit() bytes, when its rows
// with the line waiting for its LF would take more than FtpMemoryLimit()
// bytes of memory (a row takes far more than its line: many short lines
// would otherwise fill the memory within the byte limit), or when a line
// passes kFtpListLineLimit bytes; Discard drops what came. Used by one
// thread.
class FtpListRows : public clsFTP::Sink {
 public:
  FtpListRows(rgb_color back, rgb_color text, rgb_color selText, rgb_color selBack);
  ~FtpListRows() override;
  FtpListRows(const FtpListRows&) = delete;
  FtpListRows& operator=(const FtpListRows&) = delete;

  bool Write(const char* data, size_t length) override;
  void Discard() override;
  // The rows, with that of a last line without LF; the caller owns them,
  // and the next piece begins a new listing.
  std::vector<std::unique_ptr<DirListItem>> TakeRows();

 private:
  friend std::vector<std::unique_ptr<DirListItem>> GetEntries(const std::string&, rgb_color,
                                                              rgb_color, rgb_color, rgb_color);
  // False when the listing is refused.
  bool Add(const char* data, size_t length);
  bool Line(const char* line, size_t length);
  // Drops what came and refuses every later piece until Discard or
  // TakeRows; gives false.
  bool Refuse();

  rgb_color fBack;
  rgb_color fText;
  rgb_color fSelText;
  rgb_color fSelBack;
  std::vector<std::unique_ptr<DirListItem>> fRows;
  FtpListFields fFields;
  // The start of a line whose LF has not come yet.
  std::string fPartial;
  size_t fTaken = 0;
  // What the rows take in memory.
  size_t fRowBytes = 0;
  bool fRefused = false;
  bool fFirstLine = true;
};
