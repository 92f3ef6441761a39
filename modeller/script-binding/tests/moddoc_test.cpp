// The toolbox documentation builder: sections of a small tool toolbox and
// a function toolbox of twenty tools, judged by tidy (the HTML) and
// ImageMagick's identify (the JPEG pictures): numbering, shortcut lines,
// rows left out, escaped texts and pictures linked only when written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "3dmoddoc.h"
#include "3dmodtbx.h"
#include "edit3d.h"
#include "peer.h"
#include "raster.h"
#include "rc.h"
#include "tempdir.h"

int mainApp(int, char **) { return 0; }

namespace {

using testsupport::readFile;

// Advances by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
int count(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// Sets up the two toolboxes the builder reads through the global modelerToolboxes: one whose
// selected entry is the tab being documented, and one holding that tab's tools. The global points
// into this fixture, so TearDown must clear it before the fixture goes.
class DocBuilder : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  toolGrpDef tools{}, funcs{};
  // the 18 letters of the shortcuts, then two that lie past the count given
  // (A and A), which no tool may take
  int letters[20] = {1, 3, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16, 17, 19, 20, 22, 24, 25, 0, 0};
  std::string html;
  // Static because capture is passed as a plain function and has no fixture to ask. Its value
  // lasts from test to test, so a test that depends on the screen picture sets it first. It is
  // compared with null and not read through.
  static rasterDef *shot;

  void SetUp() override {
    tools.nbTools = 2;
    tools.selected = 1;
    tools.tools[1].image = newRaster(32, 32, -1);
    // The data word is a resource key. The help text is looked up under the key with Help
    // appended, here tbxFaceBmpHelp, which is added to the table below.
    tools.tools[1].data = (void *)"tbxFaceBmp";
    tools.tools[1].tip = "Faces";
    funcs.x = 5, funcs.y = 100, funcs.width = 60, funcs.height = 200;
    funcs.nbTools = 20;
    for (int i = 0; i < 20; i++) {
      toolGrpItemDef &t = funcs.tools[i];
      // The first five tools have icons, each of a slightly different colour; the sixth has
      // neither icon nor label text, and the others have a label alone.
      if (i < 5) t.image = newRaster(32, 32, 0x204080 + i);
      t.label = i == 5 ? "" : "Tool";
      t.tip = "Moves <points> & faces";
      t.data = (void *)"faceMove";
    }
    edit3dResource = newResourceTable(16);
    resourceTableAddElem(edit3dResource, newStringResource("tbxFaceBmpHelp", "Edits \"faces\" <one> by one"));
    // The count of 18 and not the array's length of 20 limits the shortcuts, so the last two tools
    // must get none.
    modelerToolboxes = {&tools, &funcs, letters, 18, capture, nullptr};
    html = dir.file("doc.html");
    // The page is left without its closing tags, because the builder appends each section at the
    // end of the file.
    testsupport::writeFile(html, "<!DOCTYPE html>\n<html><head><title>Toolboxes</title></head><body>\n");
  }
  void TearDown() override {
    freeRaster(tools.tools[1].image);
    for (int i = 0; i < 5; i++) freeRaster(funcs.tools[i].image);
    freeResourceTable(edit3dResource);
    edit3dResource = nullptr;
    modelerToolboxes = {};
  }
  // Stands in for the screen grab. The corners are inclusive, hence the + 1: a toolbox 60 wide and
  // 200 high is expected as a picture of 61 x 201.
  static rasterDef *capture(int x1, int y1, int x2, int y2) {
    return shot ? newRaster(x2 - x1 + 1, y2 - y1 + 1, 0xcccccc) : nullptr;
  }
  // The name the builder makes from the prefix p, with the number in two digits: 3 gives p03.jpg.
  std::string picture(int n) {
    char name[16];
    snprintf(name, sizeof name, "p%02d.jpg", n);
    return dir.file(name);
  }
  // tidy's verdict of the page with the sections closed: 0 clean, 1
  // warnings, 2 errors.
  int tidyStatus(std::string *report) {
    // The closing tags go into a copy, so the document itself stays open for further sections.
    std::string page = readFile(html) + "</body></html>\n";
    testsupport::writeFile(dir.file("page.html"), page);
    int status = -1;
    *report = testsupport::runOutput("tidy -q -e " + testsupport::shellQuote(dir.file("page.html")) + " 2>&1", &status);
    return status;
  }
};
rasterDef *DocBuilder::shot = nullptr;

TEST_F(DocBuilder, ASectionNumbersItsPicturesAndTidyAcceptsIt) {
  REQUIRE_TOOL("tidy", "tidy");
  REQUIRE_TOOL("identify", "imagemagick");
  // Any non-null address turns capture on; the contents of the marker do not matter.
  rasterDef marker = {};
  shot = &marker;
  ASSERT_EQ(modelerBuildDoc(html.c_str(), "Face Toolbox", (dir.path() + "/p").c_str()), 1);
  std::string text = readFile(html);
  // The blank in the title becomes an underscore in the anchor and remains a blank in the visible
  // heading.
  EXPECT_NE(text.find("<A NAME=\"Face_Toolbox\"><IMG SRC=\"" + picture(1) + "\"> Face Toolbox</A>"), std::string::npos)
      << text;
  // the tab's icon 01, the toolbox on screen 02, the five tool icons 03 to 07
  for (int n = 1; n <= 7; n++) {
    EXPECT_EQ(count(text, "SRC=\"" + picture(n) + "\""), 1) << n;
    std::string shape = testsupport::runOutput("identify -format '%m %w %h' " + testsupport::shellQuote(picture(n)));
    EXPECT_EQ(shape, n == 2 ? "JPEG 61 201" : "JPEG 32 32") << n;
  }
  // Tools with a label alone use up no number, so the count ends at seven.
  EXPECT_NE(access(picture(8).c_str(), F_OK), 0);
  // The deeper indentation before TD tells the tools' rows from the single row of the outer table.
  // Twenty tools less the sixth make 19.
  EXPECT_EQ(count(text, "<TR>\n          <TD"), 19) << "the tool with neither icon nor label has no row";
  EXPECT_EQ(count(text, "CTRL-"), 17) << "shortcuts for the first 18 tools, the sixth has no row";
  // Letters count from 0 for A, so the first tool's 1 is B and the eighteenth's 25 is Z. The zeros
  // behind the count would show as CTRL-A, which must not appear.
  EXPECT_NE(text.find("CTRL-B"), std::string::npos);
  EXPECT_NE(text.find("CTRL-Z"), std::string::npos);
  EXPECT_EQ(text.find("CTRL-A"), std::string::npos);
  EXPECT_EQ(text.find("<points>"), std::string::npos);
  EXPECT_NE(text.find("Moves &lt;points&gt; &amp; faces"), std::string::npos);
  EXPECT_NE(text.find("      Edits &quot;faces&quot; &lt;one&gt; by one<BR>"), std::string::npos);
  std::string report;
  // Warnings are accepted, as the markup uses old tags such as FONT; errors, status 2, are not.
  EXPECT_LT(tidyStatus(&report), 2) << report;
}

// A section of three tools, line for line: the tab's icon, help and key,
// the toolbox's picture, a tool with an icon (and no label), tip, help and
// shortcut, one with a label of one letter only, and one with neither,
// which has no row.
TEST_F(DocBuilder, ASmallSectionIsWrittenLineForLine) {
  rasterDef marker = {};
  shot = &marker;
  funcs.nbTools = 3;
  // Gives the first tool a key of its own. Help is registered for faceTurn and not for faceMove,
  // so the first row has a help line and the second has none.
  funcs.tools[0].data = (void *)"faceTurn";
  for (int i : {1, 2}) {
    freeRaster(funcs.tools[i].image);
    // Cleared after the release because TearDown frees the first five images again.
    funcs.tools[i].image = nullptr;
  }
  funcs.tools[0].label = "";  // an icon is row enough
  funcs.tools[1].tip = nullptr;
  funcs.tools[1].label = "T";  // and so is a label of one letter
  funcs.tools[2].label = "";
  resourceTableAddElem(edit3dResource, newStringResource("faceTurnHelp", "Turns faces"));
  const std::string before = readFile(html);
  ASSERT_EQ(modelerBuildDoc(html.c_str(), "Face Toolbox", (dir.path() + "/p").c_str()), 1);
  // Comparing the whole file also shows that the earlier text is kept and the section starts right
  // behind it. The letters 1 and 3 appear as CTRL-B and CTRL-D; the third tool has no row and its
  // letter is not used.
  EXPECT_EQ(readFile(html), before + "<H2><A NAME=\"Face_Toolbox\"><IMG SRC=\"" + picture(1) +
                                "\"> Face Toolbox</A></H2>\n"
                                "      Edits &quot;faces&quot; &lt;one&gt; by one<BR>\n"
                                "<FONT SIZE=2><B>rc Key:</B>tbxFaceBmp</FONT><BR><BR>\n"
                                "<TABLE>\n  <TR>\n    <TD VALIGN=TOP>\n"
                                "      <IMG SRC=\"" +
                                picture(2) +
                                "\">\n"
                                "    </TD>\n    <TD VALIGN=TOP>\n      <TABLE>\n"
                                "        <TR>\n          <TD VALIGN=TOP>\n"
                                "            <IMG SRC=\"" +
                                picture(3) +
                                "\">\n"
                                "          </TD>\n          <TD VALIGN=TOP>\n"
                                "            Moves &lt;points&gt; &amp; faces<BR>\n"
                                "            Turns faces<BR>\n"
                                "            <FONT SIZE=2><B>rc Key:</B>faceTurn</FONT><BR>\n"
                                "            <FONT SIZE=2><B>shortkey:</B> CTRL-B</FONT><BR>\n"
                                "          </TD>\n        </TR>\n"
                                "        <TR>\n          <TD VALIGN=TOP>\n"
                                "            <PRE><B>T</B></PRE>\n"
                                "          </TD>\n          <TD VALIGN=TOP>\n"
                                "            <FONT SIZE=2><B>rc Key:</B>faceMove</FONT><BR>\n"
                                "            <FONT SIZE=2><B>shortkey:</B> CTRL-D</FONT><BR>\n"
                                "          </TD>\n        </TR>\n"
                                "      </TABLE>\n    </TD>\n  </TR>\n</TABLE>\n");
  EXPECT_NE(access(picture(4).c_str(), F_OK), 0);
  // The tab icon's transparent pixels are light grey in its picture.
  if (testsupport::haveTool("identify")) {
    // 204 is 0xcc. The icon was made with -1 throughout, so the corner pixel stands for the whole
    // picture.
    EXPECT_EQ(testsupport::runOutput("identify -format '%[pixel:p{0,0}]' " + testsupport::shellQuote(picture(1))),
              "srgb(204,204,204)");
  }
  // A tab without help shows its tip; an entry with neither icon nor label
  // text has no row.
  tools.tools[1].data = (void *)"tbxOther";
  // The first section tried an empty label; a null one must leave the row out as well.
  funcs.tools[2].label = nullptr;
  // Appends a second section to the same document, with a new prefix so that the pictures of the
  // first are not overwritten.
  ASSERT_EQ(modelerBuildDoc(html.c_str(), "Face Toolbox", (dir.path() + "/q").c_str()), 1);
  EXPECT_NE(readFile(html).find("</A></H2>\nFaces<BR><BR>\n<FONT SIZE=2><B>rc Key:</B>tbxOther</FONT>"),
            std::string::npos);
  // One labelled tool in each of the two sections. A row for the null label would make it three.
  EXPECT_EQ(count(readFile(html), "<PRE><B>"), 2);
}

TEST_F(DocBuilder, AScreenPictureThatFailsIsNeitherWrittenNorLinked) {
  REQUIRE_TOOL("tidy", "tidy");
  shot = nullptr;
  std::string prefix = dir.path() + "/p";
  ASSERT_EQ(modelerBuildDoc(html.c_str(), "Title with <tags> & \"quotes\"", prefix.c_str()), 1);
  // An empty title is accepted too. Both sections now link pictures of the same names, which is
  // why the first tool's picture is counted twice below.
  ASSERT_EQ(modelerBuildDoc(html.c_str(), "", prefix.c_str()), 1) << "the same prefix writes over the pictures";
  std::string text = readFile(html);
  EXPECT_EQ(access(picture(2).c_str(), F_OK), -1);
  EXPECT_EQ(count(text, picture(2)), 0);
  EXPECT_EQ(count(text, "SRC=\"" + picture(3) + "\""), 2) << "the number is used up: the first tool is 03";
  EXPECT_NE(text.find("Title with &lt;tags&gt; &amp; &quot;quotes&quot;</A>"), std::string::npos);
  std::string report;
  EXPECT_LT(tidyStatus(&report), 2) << report;
}

TEST_F(DocBuilder, ASectionThatCannotBeWrittenWholeLeavesTheDocumentAsItWas) {
  shot = nullptr;
  const std::string before = readFile(html), prefix = dir.path() + "/p";
  {
    SCOPED_TRACE("a write past the file-size limit");
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit low = old;
    // Leaves room for 200 bytes beyond the present document, less than a section needs, so the
    // writing has to fail partway. The limit holds for every file the process writes.
    low.rlim_cur = before.size() + 200;
    // Just the soft limit is lowered; the hard one keeps its value, so the old setting can be
    // restored without privileges.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    const int built = modelerBuildDoc(html.c_str(), "Face Toolbox", prefix.c_str());
    // Restored before anything is checked, so that neither the test's own output nor later tests
    // run under the low limit.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(built, 0);
    EXPECT_EQ(readFile(html), before);
  }
  {
    SCOPED_TRACE("a link at the document's name");
    const std::string other = dir.file("other.html");
    testsupport::writeFile(other, "not ours");
    // Puts a symbolic link in the document's place. The builder has to refuse it rather than write
    // through it to the other file.
    ASSERT_EQ(unlink(html.c_str()), 0);
    ASSERT_EQ(symlink(other.c_str(), html.c_str()), 0);
    EXPECT_EQ(modelerBuildDoc(html.c_str(), "Face Toolbox", prefix.c_str()), 0);
    EXPECT_EQ(readFile(other), "not ours");
    struct stat st;
    // lstat looks at the link itself, so this shows that it was not replaced by a regular file
    // either.
    EXPECT_TRUE(lstat(html.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  }
}

TEST_F(DocBuilder, NothingIsWrittenWithoutAFileOrToolboxes) {
  // The directory does not exist, so the document cannot be opened, although both toolboxes are
  // present.
  EXPECT_EQ(modelerBuildDoc(dir.file("missing/doc.html").c_str(), "T", "p"), 0);
  std::string before = readFile(html);
  // Each pass takes away one toolbox and puts the other back, so both absences are tried
  // separately.
  for (int missing = 0; missing < 2; missing++) {
    modelerToolboxes.tools = missing == 0 ? nullptr : &tools;
    modelerToolboxes.funcs = missing == 1 ? nullptr : &funcs;
    EXPECT_EQ(modelerBuildDoc(html.c_str(), "T", (dir.path() + "/p").c_str()), 0) << missing;
  }
  EXPECT_EQ(readFile(html), before);
  // Not even the first picture may be left behind: the toolboxes are checked before any icon is
  // written.
  EXPECT_NE(access(picture(1).c_str(), F_OK), 0);
}

// The menus follow the toolboxes: a heading per menu anchored at its title,
// its items listed with the submenus nested; separators and the items
// carrying a data word (scripts, developer items) are left out, while the
// submenu of such an item is still listed. A link at the name is refused.
TEST_F(DocBuilder, MenusAreListedWithoutSeparatorsScriptsOrDeveloperItems) {
  // Static storage starts out as zeros, so the fields not set below are null or 0.
  static popupMenuDef exportMenu, scripts;
  static menuDef file, help;
  // Its address alone is used, as a data word that is not null; the value plays no part.
  int script = 0;
  exportMenu.nbItems = 2;
  exportMenu.items[0] = {"To <obj>", MENU_ITEM_NORMAL, nullptr, nullptr, nullptr};
  // The fourth field is the data word and the fifth the submenu. This item has the former, so it
  // is missing from the list below while its neighbour stays.
  exportMenu.items[1] = {"A script", MENU_ITEM_NORMAL, nullptr, &script, nullptr};
  scripts.nbItems = 1;
  scripts.items[0] = {"Deep", MENU_ITEM_NORMAL, nullptr, nullptr, nullptr};
  file.title = "File Menu";
  file.nbItems = 5;
  file.items[0] = {"New", MENU_ITEM_NORMAL, nullptr, nullptr, nullptr};
  // A null text marks a separator.
  file.items[1] = {nullptr, MENU_ITEM_NORMAL, nullptr, nullptr, nullptr};
  file.items[2] = {"Export", MENU_ITEM_NORMAL, nullptr, nullptr, &exportMenu};
  file.items[3] = {"Developer", MENU_ITEM_NORMAL, nullptr, &script, &scripts};
  // This item and the one before it carry the same submenu, yet the text expected below holds Deep
  // just once.
  file.items[4] = {"", MENU_ITEM_NORMAL, nullptr, nullptr, &scripts};
  help.title = "Help";
  help.nbItems = 1;
  help.items[0] = {"About ...", MENU_ITEM_NORMAL, nullptr, nullptr, nullptr};
  menuBarDef bar{};
  // The menus are documented in the order of this list, File Menu before Help.
  addElemAtEnd(&bar.menus, &file);
  addElemAtEnd(&bar.menus, &help);
  const std::string before = readFile(html);
  ASSERT_EQ(modelerBuildMenuDoc(html.c_str(), &bar), 1);
  // The submenu of Export follows its entry as a nested list. Developer itself is absent, so the
  // list with Deep stands directly after it without an entry of its own. Titles become anchors as
  // in the toolbox sections, with an underscore for the blank.
  EXPECT_EQ(readFile(html), before +
                                "<H1><A NAME=\"menu\">Menus</A></H1>\n"
                                "<H2><A NAME=\"File_Menu\">File Menu</A></H2>\n"
                                "<UL>\n<LI><B>New</B>\n<LI><B>Export</B>\n<UL>\n<LI><B>To &lt;obj&gt;</B>\n</UL>\n"
                                "<UL>\n<LI><B>Deep</B>\n</UL>\n</UL>\n"
                                "<H2><A NAME=\"Help\">Help</A></H2>\n"
                                "<UL>\n<LI><B>About ...</B>\n</UL>\n");

  const std::string other = dir.file("other.html");
  testsupport::writeFile(other, "not ours");
  // The same refusal as for the toolbox sections: the target of the link must keep its text.
  ASSERT_EQ(unlink(html.c_str()), 0);
  ASSERT_EQ(symlink(other.c_str(), html.c_str()), 0);
  EXPECT_EQ(modelerBuildMenuDoc(html.c_str(), &bar), 0);
  EXPECT_EQ(readFile(other), "not ours");
  freeList(&bar.menus);
}

}  // namespace
