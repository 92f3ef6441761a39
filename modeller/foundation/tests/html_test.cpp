// HTML contents and page splitting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "html.h"
#include "peer.h"
#include "tempdir.h"
#include "write_limit.h"

using namespace testsupport;

namespace {

// Runs a test inside a folder of its own, as the splitter writes to the current folder.
class InFolder {
 public:
  // Remembers the current folder before changing to path. If getcwd fails it keeps ".", and the
  // destructor then stays where it is. Tests declare this object after their TempDir, so that it
  // is destroyed first and the process has left the folder when the TempDir goes.
  explicit InFolder(const std::string &path) {
    char here[PATH_MAX];
    old_ = getcwd(here, sizeof here) ? here : ".";
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~InFolder() { EXPECT_EQ(chdir(old_.c_str()), 0); }

 private:
  std::string old_;
};

// Gives one name per line in byte order, whatever the user's locale. -A includes names that begin
// with a dot, so a stray hidden file would show up in the comparison.
std::string listing(const std::string &dir) { return runOutput("LC_ALL=C ls -A " + shellQuote(dir)); }

TEST(Html, CaseInsensitiveSearch) {
  const char *text = "<BODY><H2>x</H2>";
  // "<BODY>" takes six characters, so the match starts at text + 6 and is a pointer into the
  // caller's own text.
  EXPECT_EQ(stristr(text, "<h2>"), text + 6);
  EXPECT_EQ(stristr("abc", "H"), nullptr);
  // Unlike strstr, which returns the text itself for an empty pattern, this search finds nothing.
  EXPECT_EQ(stristr("abc", ""), nullptr);
  const char *aab = "aab";
  // The match at the first a fails on its second letter; the search has to go on from the very
  // next character to find "ab" at 1.
  EXPECT_EQ(stristr(aab, "ab"), aab + 1);
  EXPECT_EQ(stristr("ab", "abc"), nullptr);
  // '[' and '{' are 0x5B and 0x7B, as far apart as 'A' and 'a', so folding by that one bit without
  // a test for letters would match them.
  EXPECT_EQ(stristr("[\\]", "{|}"), nullptr);  // only letters fold
  const char *ends = "xAZ";
  EXPECT_EQ(stristr(ends, "az"), ends + 1);  // the first and last letter fold
  EXPECT_EQ(stristr("@", "`"), nullptr);     // the characters just before them do not
  EXPECT_EQ(stristr(nullptr, "a"), nullptr);
  EXPECT_EQ(stristr("a", nullptr), nullptr);
  EXPECT_EQ(zkHtmlRemoveSpaces(nullptr), nullptr);
}

TEST(Html, RemoveSpaces) {
  EXPECT_STREQ(zkHtmlRemoveSpaces("Split Face Toolbox"), "Split_Face_Toolbox");
  std::string longTitle(5000, 'a');
  // The result holds at most 1023 characters; a longer title is cut there without an error.
  EXPECT_EQ(std::string(zkHtmlRemoveSpaces(longTitle.c_str())), std::string(1023, 'a'));
  EXPECT_STREQ(zkHtmlRemoveSpaces("x y"), "x_y");  // nothing left of the longer text before
}

// The heading above the markers must stay out of the table, the stale line between them must go,
// and the headings below mix cases and have one named anchor.
const char kDocument[] =
    "<HTML><HEAD><TITLE>Manual</TITLE></HEAD><BODY>\n"
    "<H1>A</H1>\n"
    "<TABLE_OF_CONTENT>\n"
    "stale line of an older table\n"
    "</TABLE_OF_CONTENT>\n"
    "<H2><A NAME=\"b\">B</A></H2>\n"
    "<p>text of B</p>\n"
    "<h3>C</h3>\n"
    "<H2>D</H2>\n"
    "</BODY></HTML>\n";

// A heading of level n is listed inside n nested lists, so the table opens two for its first
// entry, B, at level 2. The font size is 7 - level: 5 for H2 and 4 for h3. B has an anchor name
// and becomes a link made from the file's name; C and D have none and stay plain text.
const char kWithTable[] =
    "<HTML><HEAD><TITLE>Manual</TITLE></HEAD><BODY>\n"
    "<H1>A</H1>\n"
    "<TABLE_OF_CONTENT>\n"
    "<UL>\n"
    "<UL>\n"
    "<LI><FONT SIZE=5><A HREF=\"doc.html#b\">B</A></FONT>\n"
    "<UL>\n"
    "<LI><FONT SIZE=4>C</FONT>\n"
    "</UL>\n"
    "<LI><FONT SIZE=5>D</FONT>\n"
    "</UL>\n"
    "</UL>\n"
    "</TABLE_OF_CONTENT>\n"
    "<H2><A NAME=\"b\">B</A></H2>\n"
    "<p>text of B</p>\n"
    "<h3>C</h3>\n"
    "<H2>D</H2>\n"
    "</BODY></HTML>\n";

TEST(Html, TableOfContentsIsGeneratedAndStable) {
  TempDir dir;
  std::string doc = dir.file("doc.html");
  ASSERT_TRUE(writeFile(doc, kDocument));
  ASSERT_EQ(zkHtmlTableOfContent(doc.c_str()), 1);
  EXPECT_EQ(readFile(doc), kWithTable);
  // The second run starts from a document that already has its table and must replace it with the
  // same one, not add another.
  ASSERT_EQ(zkHtmlTableOfContent(doc.c_str()), 1);
  EXPECT_EQ(readFile(doc), kWithTable);
  // The document is rewritten under its own name and no working file is left beside it.
  EXPECT_EQ(listing(dir.path()), "doc.html\n");
}

TEST(Html, TableOfContentsEdgeCases) {
  TempDir dir;
  std::string doc = dir.file("doc.html");
  std::string longHeading(5000, 'L');
  // In the last case the heading has no text, so it gets no entry and opens no list, and the CRLF
  // line ends come through unchanged. A document without markers also returns 1 and keeps its
  // bytes.
  struct Case {
    const char *name;
    std::string in, out;
  } cases[] = {
      // Without a closing marker the opening line is written again after the table.
      {"no closing marker", "<TABLE_OF_CONTENT>\n<H1>T</H1>\n",
       "<TABLE_OF_CONTENT>\n<UL>\n<LI><FONT SIZE=6>T</FONT>\n</UL>\n<TABLE_OF_CONTENT>\n"
       "<H1>T</H1>\n"},
      // A closing marker above the opening one closes nothing: nothing below is lost.
      {"closing marker first", "</TABLE_OF_CONTENT>\n<TABLE_OF_CONTENT>\n<H4>x</H4>\nkeep\n",
       "</TABLE_OF_CONTENT>\n<TABLE_OF_CONTENT>\n<UL>\n<UL>\n<UL>\n<UL>\n"
       "<LI><FONT SIZE=3>x</FONT>\n</UL>\n</UL>\n</UL>\n</UL>\n<TABLE_OF_CONTENT>\n"
       "<H4>x</H4>\nkeep\n"},
      {"long heading", "<TABLE_OF_CONTENT>\n</TABLE_OF_CONTENT>\n<H1>" + longHeading + "</H1>\n",
       "<TABLE_OF_CONTENT>\n<UL>\n<LI><FONT SIZE=6>" + longHeading + "</FONT>\n</UL>\n</TABLE_OF_CONTENT>\n<H1>" +
           longHeading + "</H1>\n"},
      {"no marker", "<H1>a</H1>\nplain\n", "<H1>a</H1>\nplain\n"},
      {"empty heading, no newline", "<TABLE_OF_CONTENT>\r\n</TABLE_OF_CONTENT>\r\n<H2></H2>",
       "<TABLE_OF_CONTENT>\r\n</TABLE_OF_CONTENT>\r\n<H2></H2>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFile(doc, c.in));
    ASSERT_EQ(zkHtmlTableOfContent(doc.c_str()), 1);
    EXPECT_EQ(readFile(doc), c.out);
  }
}

TEST(Html, TableOfContentsFailureKeepsTheDocument) {
  TempDir dir;
  EXPECT_EQ(zkHtmlTableOfContent(dir.file("missing.html").c_str()), 0);
  std::string doc = dir.file("doc.html");
  // The run of 20000 characters is longer than the 4000 allowed below, so a rewritten document
  // cannot be finished.
  std::string big = kDocument + std::string(20000, 'x') + "\n";
  ASSERT_TRUE(writeFile(doc, big));
  {
    // The braces end the limit's life before the document is read back and the folder listed.
    WriteLimit limit(4000);
    EXPECT_EQ(zkHtmlTableOfContent(doc.c_str()), 0);
  }
  EXPECT_EQ(readFile(doc), big);
  EXPECT_EQ(listing(dir.path()), "doc.html\n");
}

// The opening lines that the splitter gives its frame, contents and numbered pages alike.
std::string head(const std::string &title) {
  return "<HTML>\n  <HEADER>\n    <TITLE>" + title + "</TITLE>\n  </HEADER>\n";
}
const std::string kHead = head("Guide");
const char kEnd[] = "</HTML>\n\n\n";

TEST(Html, SplitWritesFramesContentsAndNumberedPages) {
  TempDir dir;
  std::string doc = dir.file("guide.html");
  ASSERT_TRUE(writeFile(doc,
                        "<html><title>Guide</title>\n<H2>Before</H2>\n</TABLE_OF_CONTENT>\n"
                        "<H1>One</H1>\nfirst\n<H2><A NAME=\"x\">One <B>a</B></A></H2>\n"
                        "<H2>One b</H2>\n<h1>Two</h1>\n<H3>Deep</H3>\nlast\n</html>\n"));
  InFolder in(dir.path());
  ASSERT_EQ(zkHTMLSplitDocument(doc.c_str(), NULL), 1);
  // A page is named by its heading counters joined with underscores. "One b" is the second H2
  // under the first H1, so 1_2; "Two" starts the lower counters again; "Deep" is an H3 with no H2
  // above it, so the skipped level counts 0 and gives 2_0_1. "Before" stands above the end of the
  // old table and gets no page.
  EXPECT_EQ(listing("."),
            "1.html\n1_1.html\n1_2.html\n2.html\n2_0_1.html\nempty.html\nguide.html\n"
            "index.html\ntoc.html\n");
  EXPECT_EQ(readFile("index.html"), std::string(kHead) +
                                        "  <FRAMESET COLS=\"250, *\">\n"
                                        "    <FRAME SRC=\"toc.html\" NAME=\"tocFrame\">\n"
                                        "    <FRAME SRC=\"empty.html\" NAME=\"docFrame\">\n"
                                        "  </FRAMESET>\n"
                                        "  <NOFRAME>\n"
                                        "    This web page requires a web browser\n"
                                        "    that supports frames.<BR>\n"
                                        "    Thank You.\n"
                                        "  </NOFRAME>\n" +
                                        kEnd);
  EXPECT_EQ(readFile("empty.html"), std::string(kHead) + "  <BODY>\n  </BODY>\n" + kEnd);
  // A page runs from its own heading up to the next one, whatever the level of that one.
  EXPECT_EQ(readFile("1.html"), std::string(kHead) + "  <BODY>\n<H1>One</H1>\nfirst\n  </BODY>\n" + kEnd);
  // The last page runs to the end of the document, so the document's own closing tag is copied in
  // front of the page's.
  EXPECT_EQ(readFile("2_0_1.html"), std::string(kHead) + "  <BODY>\n<H3>Deep</H3>\nlast\n</html>\n  </BODY>\n" + kEnd);
  // Link texts lose their inner tags: "One <B>a</B>" becomes "One a". The font size is 5 - level,
  // 4 for H1 down to 2 for H3.
  EXPECT_EQ(readFile("toc.html"), std::string(kHead) +
                                      "  <BODY>\n    <BASE TARGET=\"docFrame\">\n    <H1>Guide</H1>\n"
                                      "<UL>\n<LI><FONT SIZE=4><A HREF=\"1.html\">One</A></FONT>\n"
                                      "<UL>\n<LI><FONT SIZE=3><A HREF=\"1_1.html\">One a</A></FONT>\n"
                                      "<LI><FONT SIZE=3><A HREF=\"1_2.html\">One b</A></FONT>\n"
                                      "</UL>\n<LI><FONT SIZE=4><A HREF=\"2.html\">Two</A></FONT>\n"
                                      "<UL>\n<UL>\n<LI><FONT SIZE=2><A HREF=\"2_0_1.html\">Deep</A></FONT>\n"
                                      "</UL>\n</UL>\n</UL>\n"
                                      "  </BODY>\n" +
                                      kEnd);
}

TEST(Html, SplitWritesIntoTheFolderItIsGiven) {
  TempDir dir, elsewhere;
  std::string doc = dir.file("guide.html");
  ASSERT_TRUE(writeFile(doc, "<title>Guide</title>\n<H1>One</H1>\nfirst\n"));
  // The current folder differs from the target, so a page written to the wrong place would show in
  // the second listing.
  InFolder in(elsewhere.path());
  ASSERT_EQ(zkHTMLSplitDocument(doc.c_str(), dir.path().c_str()), 1);
  EXPECT_EQ(listing(dir.path()), "1.html\nempty.html\nguide.html\nindex.html\ntoc.html\n");
  EXPECT_EQ(listing("."), "");
}

TEST(Html, SplitEdgeCases) {
  TempDir dir;
  InFolder in(dir.path());
  std::string longHeading(3000, 'h');
  // No title, a level-7 heading (font size floor 1), a long heading, an unclosed tag.
  ASSERT_TRUE(writeFile("doc.html", "<H7>" + longHeading +
                                        "</H7>\n<H4>four</H4><H5>five</H5>\n<HR><H8>8</H8><H0>0</H0><H1 "
                                        "id=a>\n<H6></H6>\n<H1>cut <here</H1>\n<H1>open"));
  ASSERT_EQ(zkHTMLSplitDocument("doc.html", NULL), 1);
  std::string toc = readFile("toc.html");
  EXPECT_NE(toc.find("<TITLE></TITLE>"), std::string::npos);
  // A first heading at level 7 has six skipped levels above it, hence six zeros and a 1. The H4
  // after it raises the fourth counter and drops the deeper ones, which gives 0_0_0_1.
  EXPECT_NE(toc.find("<LI><FONT SIZE=1><A HREF=\"0_0_0_0_0_0_1.html\">" + longHeading + "</A>"), std::string::npos);
  // Font sizes 5 - level: 1 at level 4, and at least 1 below.
  EXPECT_NE(toc.find("<LI><FONT SIZE=1><A HREF=\"0_0_0_1.html\">four</A>"), std::string::npos) << toc;
  EXPECT_NE(toc.find("<LI><FONT SIZE=1><A HREF=\"0_0_0_1_1.html\">five</A>"), std::string::npos) << toc;
  // Tags that only begin like headings stay in their section; a heading
  // right after another's end and one without text are sections too.
  EXPECT_EQ(readFile("0_0_0_1_1.html"),
            head("") + "  <BODY>\n<H5>five</H5>\n<HR><H8>8</H8><H0>0</H0><H1 id=a>\n  </BODY>\n" + kEnd);
  EXPECT_EQ(readFile("0_0_0_1_1_1.html"), head("") + "  <BODY>\n<H6></H6>\n  </BODY>\n" + kEnd);
  // The text of the link stops at the tag that is never closed.
  EXPECT_NE(toc.find("<A HREF=\"1.html\">cut </A>"), std::string::npos);
  EXPECT_NE(toc.find("<A HREF=\"2.html\">open</A>"), std::string::npos);
  // The document ends inside the heading, without a closing tag or a newline, and the page's own
  // end follows directly.
  EXPECT_EQ(readFile("2.html"), head("") + "  <BODY>\n<H1>open  </BODY>\n" + kEnd);
}

TEST(Html, SplitFailuresReturnZero) {
  TempDir dir;
  InFolder in(dir.path());
  EXPECT_EQ(zkHTMLSplitDocument("missing.html", NULL), 0);
  ASSERT_TRUE(writeFile("doc.html", "<H1>a</H1>\n<H2>b</H2>\n"));
  // A folder in the way of a page: the page cannot be written.
  for (const char *blocked : {"1_1.html", "index.html", "toc.html"}) {
    SCOPED_TRACE(blocked);
    // Earlier rounds may have written a page of this name, and mkdir would fail on it. When there
    // is none, unlink fails and nothing is lost.
    unlink(blocked);
    ASSERT_EQ(mkdir(blocked, 0755), 0);
    EXPECT_EQ(zkHTMLSplitDocument("doc.html", NULL), 0);
    // rmdir succeeds only on an empty folder, so this also shows that the obstacle was still there
    // and nothing was put into it.
    ASSERT_EQ(rmdir(blocked), 0);
  }
  {
    // Ten bytes are fewer than the fixed opening lines of a page, so not even the smallest page
    // fits.
    WriteLimit limit(10);
    EXPECT_EQ(zkHTMLSplitDocument("doc.html", NULL), 0);
  }
  // The same call succeeds once nothing is in the way, so the zeros above came from the obstacles
  // and not from the document.
  EXPECT_EQ(zkHTMLSplitDocument("doc.html", NULL), 1);
}

}  // namespace
