// The FTP listing parser: the columns of long-listing lines as servers send
// them, lines that give no row, and whole listings into rows.
#include "DirListItem.h"
#include "GetEntries.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

namespace {

const rgb_color kColor = {0, 0, 0, 255};

TEST(FtpListLine, ColumnsSplitAtBlankRunsAndTheNameKeepsItsOwnBlanks) {
  struct Case {
    const char* line;
    const char* permissions;
    const char* size;
    const char* date;
    const char* name;
  } cases[] = {
      {"drwxr-xr-x   2 owner group 4096 Jan  1 12:00 dirname\r", "drwxr-xr-x", "4096",
       "Jan  1 12:00", "dirname"},
      {"drwxr-xr-x 12 owner group 4096 Jan 1 12:00 dirname", "drwxr-xr-x", "4096", "Jan 1 12:00",
       "dirname"},
      // Link counts of three digits and more keep the columns in place.
      {"drwxr-xr-x 123 owner group 4096 Jan 01 2020 many", "drwxr-xr-x", "4096", "Jan 01 2020",
       "many"},
      {"-rw-r--r--   1 owner    group    5000000000 Dec 31 23:59 huge.iso", "-rw-r--r--",
       "5000000000", "Dec 31 23:59", "huge.iso"},
      // The longest size taken: 18 digits.
      {"-rw-r--r-- 1 o g 999999999999999999 Jan 01 12:00 vast", "-rw-r--r--", "999999999999999999",
       "Jan 01 12:00", "vast"},
      {"-rw-r--r-- 1 o g 1 Jan 01 12:00 with  two blanks ", "-rw-r--r--", "1", "Jan 01 12:00",
       "with  two blanks "},
      {"lrwxrwxrwx 1 o g 11 Jan 01 12:00 link -> /etc/passwd", "lrwxrwxrwx", "11", "Jan 01 12:00",
       "link"},
      // Blanks that begin a name are the name's: only one parts it from the date.
      {"-rw-r--r-- 1 o g 1 Jan 01 12:00   lead", "-rw-r--r--", "1", "Jan 01 12:00", "  lead"},
      {"-rw-r--r-- 1 owner 7 Feb 02  2020  lead", "-rw-r--r--", "7", "Feb 02  2020", " lead"},
      // Owner and group given as numbers are still owner and group.
      {"-rw-r--r-- 1 1000 1000 5 Jan 01 12:00 numeric", "-rw-r--r--", "5", "Jan 01 12:00",
       "numeric"},
      // Servers that leave out the group column.
      {"-rw-r--r-- 1 owner 77 Feb 02 10:00 nogroup.txt", "-rw-r--r--", "77", "Feb 02 10:00",
       "nogroup.txt"},
      {"-rw-r--r-- 1 o g 3 Jan 01 12:00 \xff\xfe not utf-8", "-rw-r--r--", "3", "Jan 01 12:00",
       "\xff\xfe not utf-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FtpListFields fields;
    ASSERT_TRUE(ParseListLine(c.line, strlen(c.line), &fields));
    EXPECT_EQ(fields.permissions, c.permissions);
    EXPECT_EQ(fields.sizeText, c.size);
    EXPECT_EQ(fields.dateText, c.date);
    EXPECT_EQ(fields.name, c.name);
  }
}

TEST(FtpListLine, LinesWithoutEveryColumnOrWithAnUnsafeNameGiveNoRow) {
  const char* lines[] = {
      "",
      "total 12",
      "-rw-r--r-- 1 o g 1 Jan 01 12:00",
      "-rw-r--r-- 1 o g 1 Jan 01 12:00 ",
      "-rw-r--r-- 1 o g 1 Jan 01 12:00   ",
      "drwxr-xr-x 2 o g 1 Jan 01 12:00 .",
      "drwxr-xr-x 2 o g 1 Jan 01 12:00 ..",
      "-rw-r--r-- 1 o g 1 Jan 01 12:00 a/b",
      "-rw-r--r-- 1 o g 1 Jan 01 12:00 ../x",
      "-rw-r--r-- 1 o g 1 Jan 01 12:00 /etc/passwd",
      "-rw-r--r-- 1 o g 1 Jan 01 12:00 c\rd",
      "-rw-r--r-- 1 o g 1 Jan 01 12:00 tab\there",
      "-rw-r--r-- 1 o g 1 Jan 01 12:00 bell\x07",
      "-rw-r--r-- 1 o g 1 Jan 01 12:00 del\x7f",
      "lrwxrwxrwx 1 o g 1 Jan 01 12:00 a/b -> x",
      "lrwxrwxrwx 1 o g 1 Jan 01 12:00 .. -> x",
      " -rw-r--r-- 1 o g 1 Jan 01 12:00 indented",
      "-rw-r--r-- 1 o g size Jan 01 12:00 not-a-number",
      "-rw-r--r-- 1 o g -1 Jan 01 12:00 negative",
      "-rw-r--r-- 1 o g 1234567890123456789 Jan 01 12:00 beyond-int64",
      "12-25-20  10:30AM       <DIR>          dosdir",
      "12-25-20  10:31AM                 1234 dosfile.txt",
      "226 Transfer complete.",
  };
  for (const char* line : lines) {
    FtpListFields fields;
    EXPECT_FALSE(ParseListLine(line, strlen(line), &fields)) << line;
  }
}

std::vector<std::string> Names(const std::vector<std::unique_ptr<DirListItem>>& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row->name);
  return names;
}

std::vector<std::string> Names(const std::string& listing) {
  return Names(GetEntries(listing, kColor, kColor, kColor, kColor));
}

// The names of the rows of `listing` handed over in pieces of `piece`
// bytes, as a listing arrives from the server.
std::vector<std::string> NamesInPieces(const std::string& listing, size_t piece) {
  FtpListRows rows(kColor, kColor, kColor, kColor);
  for (size_t at = 0; at < listing.size(); at += piece)
    EXPECT_TRUE(rows.Write(listing.data() + at, std::min(piece, listing.size() - at)));
  return Names(rows.TakeRows());
}

TEST(FtpListing, OnlyATotalFirstLineIsPassedOverAndNoEntryIsLost) {
  struct Case {
    const char* listing;
    std::vector<std::string> names;
  } cases[] = {
      {"total 8\r\n-rw-r--r-- 1 o g 1 Jan 01 12:00 a\r\n-rw-r--r-- 1 o g 1 Jan 01 12:00 b\r\n",
       {"a", "b"}},
      // A server without a total line keeps its first entry.
      {"-rw-r--r-- 1 o g 1 Jan 01 12:00 a\r\n-rw-r--r-- 1 o g 1 Jan 01 12:00 b\r\n", {"a", "b"}},
      // The last line needs no line feed; nor does a single one.
      {"total 1\n-rw-r--r-- 1 o g 1 Jan 01 12:00 a\n-rw-r--r-- 1 o g 1 Jan 01 12:00 last",
       {"a", "last"}},
      {"-rw-r--r-- 1 o g 1 Jan 01 12:00 only", {"only"}},
      // A broken line in the middle: the lines after it still count.
      {"total 1\n-rw-r--r-- 1 o g 1 Jan 01 12:00\n-rw-r--r-- 1 o g 1 Jan 01 12:00 after\n",
       {"after"}},
      {"total 0\r\ndrwxr-xr-x 2 o g 1 Jan 01 12:00 .\r\ndrwxr-xr-x 2 o g 1 Jan 01 12:00 ..\r\n",
       {}},
      {"", {}},
      {"\n\n\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(c.listing), c.names) << c.listing;
    // Pieces that split lines, a CR from its LF and the total line give
    // the same rows.
    for (size_t piece : {1, 2, 3, 7, 40})
      EXPECT_EQ(NamesInPieces(c.listing, piece), c.names) << c.listing << " in pieces of " << piece;
  }
}

TEST(FtpListing, RowsTakenInPiecesStartAnewAfterTakingOrDiscarding) {
  // A first line beginning with "total" is passed over even when it has
  // the columns of a row; a later one would be a row.
  const std::string listing =
      "total 1 o g 1 Jan 01 12:00 t\r\n-rw-r--r-- 1 o g 1 Jan 01 12:00 a\r\n"
      "total 1 o g 1 Jan 01 12:00 later\r\n";
  const std::vector<std::string> names = {"a", "later"};
  FtpListRows rows(kColor, kColor, kColor, kColor);
  ASSERT_TRUE(rows.Write(listing.data(), listing.size()));
  ASSERT_TRUE(rows.Write("-rw-r--r-- 1 o g 1 Jan 01 12:00 broken", 38));
  rows.Discard();
  EXPECT_EQ(Names(rows.TakeRows()), std::vector<std::string>{});
  // A new listing: its total line is passed over again.
  ASSERT_TRUE(rows.Write(listing.data(), listing.size()));
  EXPECT_EQ(Names(rows.TakeRows()), names);
  ASSERT_TRUE(rows.Write(listing.data(), listing.size()));
  EXPECT_EQ(Names(rows.TakeRows()), names);
}

TEST(FtpListing, ANulByteSpoilsOnlyItsOwnLine) {
  using namespace std::string_literals;
  const std::string listing =
      "total 3\r\n-rw-r--r-- 1 o g 1 Jan 01 12:00 a\r\n"
      "-rw-r--r-- 1 o g 1 Jan 01 12:00 b\0c\r\n"
      "-rw-r--r-- 1 o g 1 Ja\0n 01 12:00 dated\r\n"
      "\0\r\n-rw-r--r-- 1 o g 1 Jan 01 12:00 after\r\n"s;
  EXPECT_EQ(Names(listing), (std::vector<std::string>{"a", "after"}));
}

TEST(FtpListLine, ALinkRowKeepsItsTargetApartFromItsName) {
  const char line[] = "lrwxrwxrwx 1 o g 9 Jan 01 12:00  spaced -> ../up/there";
  FtpListFields fields;
  ASSERT_TRUE(ParseListLine(line, strlen(line), &fields));
  EXPECT_EQ(fields.name, " spaced");
  EXPECT_EQ(fields.linkTarget, "../up/there");
  const char plain[] = "-rw-r--r-- 1 o g 9 Jan 01 12:00 not -> a link";
  ASSERT_TRUE(ParseListLine(plain, strlen(plain), &fields));
  EXPECT_EQ(fields.name, "not -> a link");
  EXPECT_EQ(fields.linkTarget, "");
  const char bare[] = "lrwxrwxrwx 1 o g 9 Jan 01 12:00 no arrow";
  ASSERT_TRUE(ParseListLine(bare, strlen(bare), &fields));
  EXPECT_EQ(fields.name, "no arrow");
  EXPECT_EQ(fields.linkTarget, "");
}

TEST(FtpListing, AListingIsTakenUpToTheMemoryLimitAndRefusedPastIt) {
  // Lines of 1023 blanks-free bytes give no row and keep nothing waiting.
  std::string piece;
  while (piece.size() < 1024 * 1024) piece += std::string(1023, 'x') + "\n";
  ASSERT_EQ(kFtpMemoryLimit % piece.size(), 0u);
  FtpListRows rows(kColor, kColor, kColor, kColor);
  // The count starts anew with each listing.
  for (int listing = 0; listing < 2; listing++) {
    for (size_t taken = 0; taken < kFtpMemoryLimit; taken += piece.size())
      ASSERT_TRUE(rows.Write(piece.data(), piece.size()))
          << "listing " << listing << " refused after " << taken << " bytes";
    EXPECT_FALSE(rows.Write("\n", 1));
    rows.Discard();
  }
}

TEST(FtpListing, ALineIsTakenUpToTheLineLimitAndTheListingRefusedPastIt) {
  const std::string head = "-rw-r--r-- 1 o g 1 Jan 01 12:00 ";
  const struct {
    const char* name;
    size_t length;  // of the line without its LF
    bool ended;     // by an LF
    bool taken;
  } cases[] = {
      {"a line of just the limit", kFtpListLineLimit, true, true},
      {"a line of one byte past it", kFtpListLineLimit + 1, true, false},
      {"a line of just the limit still waiting for its LF", kFtpListLineLimit, false, true},
      {"a line past the limit that never ends", kFtpListLineLimit + 1, false, false},
  };
  for (const auto& c : cases) {
    const std::string line =
        head + std::string(c.length - head.size(), 'n') + (c.ended ? "\n" : "");
    for (size_t piece : {line.size(), size_t(1000)}) {
      SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
      FtpListRows rows(kColor, kColor, kColor, kColor);
      bool taken = true;
      for (size_t at = 0; at < line.size() && taken; at += piece)
        taken = rows.Write(line.data() + at, std::min(piece, line.size() - at));
      EXPECT_EQ(taken, c.taken);
      EXPECT_EQ(rows.Write("\n", 1), c.taken) << "a refused listing takes nothing more";
      const auto got = rows.TakeRows();
      ASSERT_EQ(got.size(), c.taken ? 1u : 0u);
      if (c.taken) {
        EXPECT_EQ(got[0]->name.size(), c.length - head.size());
      }
      EXPECT_TRUE(rows.Write(line.data(), 1)) << "the next listing starts anew";
    }
  }
  EXPECT_TRUE(Names(std::string(kFtpListLineLimit + 1, 'x') + "\n").empty());
}

TEST(FtpListing, RowsAreRefusedOnceTheyWouldTakeMoreMemoryThanTheLimit) {
  // Short lines, each a row taking many times its bytes: 32 MiB of them,
  // an eighth of the byte limit, would take gigabytes as rows.
  const std::string line = "- 1 o g 1 J 1 1 n\n";
  std::string piece;
  while (piece.size() < 1024 * 1024) piece += line;
  FtpListRows rows(kColor, kColor, kColor, kColor);
  size_t taken = 0;
  while (taken < kFtpMemoryLimit / 8 && rows.Write(piece.data(), piece.size()))
    taken += piece.size();
  EXPECT_LT(taken, kFtpMemoryLimit / 8) << "the rows were never refused";
  EXPECT_GT(taken, kFtpMemoryLimit / 1024) << "refused long before the rows filled the limit";
  EXPECT_FALSE(rows.Write(line.data(), line.size())) << "a refused listing takes nothing more";
  EXPECT_TRUE(rows.TakeRows().empty());
  ASSERT_TRUE(rows.Write(line.data(), line.size())) << "the next listing starts anew";
  EXPECT_EQ(rows.TakeRows().size(), 1u);
}

TEST(FtpListing, RowsTakeTheirKindSizeAndWholeNameFromTheLine) {
  const std::string longName(300, 'n');
  const std::string listing =
      "drwxr-xr-x 2 o g 4096 Jan 01 12:00 folder\r\n"
      "-rw-r--r-- 1 o g 5000000000 Jan 01 12:00 huge\r\n"
      "lrwxrwxrwx 1 o g 4 Jan 01 12:00 l -> huge\r\n"
      "-rw-r--r-- 1 o g 1 Jan 01 12:00 " +
      longName + "\r\n";
  const auto rows = GetEntries(listing, kColor, kColor, kColor, kColor);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[0]->isDir);
  EXPECT_EQ(rows[0]->sizeText, "[Directory]");
  EXPECT_FALSE(rows[1]->isDir);
  EXPECT_EQ(rows[1]->size, 5000000000LL);
  EXPECT_EQ(rows[2]->sizeText, "[Link]");
  EXPECT_EQ(rows[2]->name, "l");
  EXPECT_EQ(rows[3]->name, longName);
  EXPECT_EQ(rows[3]->columnText[2], "Jan 01 12:00");
  EXPECT_EQ(rows[3]->columnText[3], "-rw-r--r--");
}

}  // namespace
