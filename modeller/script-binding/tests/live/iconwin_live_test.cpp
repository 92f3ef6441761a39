// "Trelliant, Edit Icon" on the real port layer, headless: a press on a
// function-toolbox button while picking opens it, a 64 x 48 image is
// loaded through the file selector, the transparent colour is picked from
// the icon, and "Ok" rewrites a temporary modeler.rc changing only the
// edited keys; "Cancel" and a refused overwrite change nothing; a press
// picks only inside the icon after "Set Transp. Color". Pictures
// of the window are left beside the test program.
#include <TestKit.h>
#include <Window.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "3dmodimg.h"
#include "3dmodtbx.h"
#include "edit3d.h"
#include "livetest.h"
#include "peer.h"
#include "porttest.h"
#include "raster.h"
#include "rc.h"
#include "tempdir.h"
#include "zkmem.h"

using namespace livetest;

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const char settings[] =
    "# settings of the test\n"
    "title s= Trelliant\n"
    "faceMoveBmp i= old.tga\n"
    "faceMoveBmpTransp s= 0xcccccc\n"
    "   odd  line kept as it is\n"
    "tail s= end\n";

// The settings folder with modeler.rc and the old icon, the folder the
// file selector opens in with wood.tga (red top-left quarter on blue), and
// the toolboxes of one function tool whose key is faceMove.
class IconWindow : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  std::string start, rc, source;
  toolGrpDef tools{}, funcs{};
  static int questions;

  static int grCallbackRuns(grObjDef *) { return 1; }
  static int answerCancel(const char *, const char *, const char *, const char *, const char *) {
    questions++;
    return 0;
  }

  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    start = here;
    ASSERT_EQ(mkdir(dir.file("rc").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("src").c_str(), 0755), 0);
    rc = dir.file("rc/modeler.rc");
    ASSERT_TRUE(writeFile(rc, settings));
    rasterDef *old = newRaster(32, 32, 0x00ff00);
    ASSERT_TRUE(saveRaster(old, dir.file("rc/old.tga").c_str()));
    freeRaster(old);
    rasterDef *wood = newRaster(64, 48, 0x0000ff);
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 32; x++) wood->pixels[y * 64 + x] = 0xff0000;
    source = dir.file("src/wood.tga");
    ASSERT_TRUE(saveRaster(wood, source.c_str()));
    freeRaster(wood);

    edit3dResource = loadResourceTableFile(rc.c_str(), 64);
    edit3d.rcFile = gStrdup(rc.c_str());
    funcs.nbTools = 1;
    funcs.tools[0].data = (void *)"faceMove";
    funcs.tools[0].callback = grCallbackRuns;
    funcs.selected = 0;
    modelerToolboxes.tools = &tools;
    modelerToolboxes.funcs = &funcs;
    questions = 0;
    edit3dHooks.displayWarningMsg = answerCancel;
    ASSERT_EQ(chdir(dir.file("src").c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(start.c_str()), 0);
    freeResourceTable(edit3dResource);
    edit3dResource = nullptr;
    gFree(edit3d.rcFile);
    edit3d.rcFile = nullptr;
    modelerToolboxes = {};
    edit3dHooks = edit3dHooksDef{};
  }

  // Picking, then a press on the function tool: the window opens.
  void pickFunctionTool() {
    selectIconStart();
    EXPECT_EQ(edit3d.iconPicking, 1);
    EXPECT_EQ(funcs.selected, -1);
    funcs.selected = 0;
    funcs.tools[0].callback(&funcs);
    EXPECT_EQ(edit3d.iconPicking, 0);
    EXPECT_EQ(funcs.tools[0].callback, grCallbackRuns) << "the toolbox answers as before";
    EXPECT_EQ(funcs.selected, 0);
  }

  static void click(BWindow *w, BPoint at) {
    clickAt(w, at);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }
  // The file selector: the name typed into its field, then Ok.
  static void chooseFile(const char *name) {
    BWindow *w = dialog("Load...");
    if (!w) return;
    click(w, BPoint(260, 32));
    for (int i = 0; i < 40; i++) test_kit::TypeKey(w, 0x1e);
    test_kit::TypeText(w, name);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    click(w, BPoint(320, 35));
  }
};
int IconWindow::questions = 0;

TEST_F(IconWindow, OkRewritesOnlyTheEditedKeys) {
  porttest::runPort([&] { pickFunctionTool(); },
                    [&] {
                      BWindow *w = dialog("Trelliant, Edit Icon");
                      if (!w) return;
                      savePicture(w, "iconwin_open.png");
                      click(w, BPoint(145, 15));  // "Load ..."
                      chooseFile("wood.tga");
                      w = dialog("Trelliant, Edit Icon");
                      if (!w) return;
                      click(w, BPoint(145, 40));  // "Set Transp. Color"
                      click(w, BPoint(27, 15));   // the icon's red corner
                      savePicture(w, "iconwin_picked.png");
                      click(w, BPoint(40, 180));  // "Ok"
                    });
  EXPECT_EQ(readFile(rc),
            "# settings of the test\n"
            "title s= Trelliant\n"
            "faceMoveBmp i= wood.tga\n"
            "faceMoveBmpTransp s= 0xff0000\n"
            "   odd  line kept as it is\n"
            "tail s= end\n");
  EXPECT_EQ(questions, 0);
  REQUIRE_TOOL("identify", "imagemagick");
  EXPECT_EQ(testsupport::runOutput("identify -format '%w %h' " + testsupport::shellQuote(dir.file("rc/wood.tga"))),
            "32 32");
  rasterDef *old = loadRaster(dir.file("rc/old.tga").c_str());
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->pixels[0], 0x00ff00) << "the former icon file is left alone";
  freeRaster(old);
}

TEST_F(IconWindow, CancelAndARefusedOverwriteChangeNothing) {
  rasterDef *other = newRaster(32, 32, 0x808080);
  ASSERT_TRUE(saveRaster(other, dir.file("rc/wood.tga").c_str()));
  freeRaster(other);
  std::string before = readFile(dir.file("rc/wood.tga"));
  porttest::runPort([&] { pickFunctionTool(); },
                    [&] {
                      BWindow *w = dialog("Trelliant, Edit Icon");
                      if (!w) return;
                      click(w, BPoint(145, 15));
                      chooseFile("wood.tga");  // asked about the file already there: Cancel
                      w = dialog("Trelliant, Edit Icon");
                      if (!w) return;
                      click(w, BPoint(145, 40));
                      click(w, BPoint(27, 15));    // picks from the old green icon
                      click(w, BPoint(125, 180));  // "Cancel"
                    });
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(readFile(rc), settings);
  EXPECT_EQ(readFile(dir.file("rc/wood.tga")), before);
  resourceDef *transp = resourceTableGetElem(edit3dResource, "faceMoveBmpTransp");
  ASSERT_NE(transp, nullptr);
  EXPECT_STREQ(transp->text, "0xcccccc") << "the table changes only on Ok";
}

// The swatch is framed white on a dark colour (red + green + blue below
// 382) and black on a light one; a resized window lays itself out again
// (for 400 x 300 the right group at x 202, both groups 190 high, the
// buttons at y 270) and is drawn again whole, even one pixel wider.
TEST_F(IconWindow, TheSwatchFrameAndALargerWindow) {
  struct {
    const char *colour;
    uint32 frame;
  } cases[] = {{"0x808080", 0x000000u},
               {"0x80807f", 0x000000u},
               {"0x807f7f", 0x000000u},
               {"0x7f807f", 0x000000u},
               {"0x7f7f7f", 0xffffffu}};
  const int n = (int)(sizeof cases / sizeof cases[0]);
  std::vector<int> results;
  porttest::runPort(
      [&] {
        for (auto &c : cases) {
          resourceDef *transp = resourceTableGetElem(edit3dResource, "faceMoveBmpTransp");
          gFree(transp->text);
          transp->text = gStrdup(c.colour);
          results.push_back(iconRcWinOpen("faceMoveBmp"));
        }
      },
      [&] {
        for (int i = 0; i < n; i++) {
          BWindow *w = dialog("Trelliant, Edit Icon");
          if (!w) return;
          test_kit::Capture shot = shown(w);
          EXPECT_EQ(at(shot, 162, 80), cases[i].frame) << cases[i].colour;
          if (i < n - 1) {
            click(w, BPoint(125, 180));  // "Cancel"
            continue;
          }
          test_kit::Resize(w, 400, 300);
          shot = shown(w);
          EXPECT_EQ(at(shot, 212, 90), 0x7f7f7fu) << "the swatch moved with the right group";
          savePicture(w, "iconwin_resized.png");
          // edges at 400 x 300 (a = 192, c = 202), each beside its outside
          struct Edge {
            int x, y;
            uint32 colour;
            const char *what;
          };
          const Edge edges[] = {
              {206, 90, 0xccccccu, "swatch at c + 5"},       {207, 90, 0xffffffu, "swatch at c + 5"},
              {201, 120, 0xccccccu, "right group at c"},     {202, 120, 0x999999u, "right group at c"},
              {196, 120, 0x999999u, "left group a wide"},    {197, 120, 0xffffffu, "left group a wide"},
              {198, 120, 0xccccccu, "left group a wide"},    {393, 120, 0x999999u, "right group a wide"},
              {395, 120, 0xccccccu, "right group a wide"},   {100, 258, 0xccccccu, "left group 190 high"},
              {100, 259, 0x999999u, "left group 190 high"},  {100, 260, 0xffffffu, "left group 190 high"},
              {300, 258, 0xccccccu, "right group 190 high"}, {300, 259, 0x999999u, "right group 190 high"},
              {300, 260, 0xffffffu, "right group 190 high"}, {40, 269, 0xccccccu, "Ok at y 270"},
              {40, 270, 0xffffffu, "Ok at y 270"},           {180, 69, 0xccccccu, "left group at y 70"},
              {180, 70, 0x999999u, "left group at y 70"},    {380, 69, 0xccccccu, "right group at y 70"},
              {380, 70, 0x999999u, "right group at y 70"},   {125, 269, 0xccccccu, "Cancel at y 270"},
              {125, 270, 0xffffffu, "Cancel at y 270"},      {4, 120, 0xccccccu, "left group at x 5"},
              {5, 120, 0x999999u, "left group at x 5"},
          };
          for (auto &e : edges) EXPECT_EQ(at(shot, e.x, e.y), e.colour) << e.what << " (" << e.x << ", " << e.y << ")";
          // one pixel wider: a = (401 - 15) / 2 = 193, c = 203; the whole
          // window is drawn again, so no edge stays where it stood
          test_kit::Resize(w, 401, 300);
          shot = shown(w);
          const Edge wider[] = {
              {196, 120, 0xccccccu, "left group's former edge"},  {197, 120, 0x999999u, "left group a wide"},
              {198, 120, 0xffffffu, "left group a wide"},         {202, 120, 0xccccccu, "right group's former edge"},
              {203, 120, 0x999999u, "right group at c"},          {204, 120, 0xffffffu, "right group at c"},
              {393, 120, 0xccccccu, "right group's former edge"}, {395, 120, 0x999999u, "right group a wide"},
          };
          for (auto &e : wider) EXPECT_EQ(at(shot, e.x, e.y), e.colour) << e.what << " (" << e.x << ", " << e.y << ")";
          click(w, BPoint(125, 280));  // "Cancel" at its new place
          if (test_kit::FindWindow("Trelliant, Edit Icon")) {
            ADD_FAILURE() << "Cancel is not at y 270";
            click(w, BPoint(125, 180));
          }
        }
      });
  EXPECT_EQ(results, std::vector<int>(n, 0));
  EXPECT_EQ(readFile(rc), settings);
}

// A press on the icon picks its pixel only after "Set Transp. Color" and
// only inside the icon: the picker is 34 wide and high, the icon 32 (a
// press reaches the picker only inside its frame, from its second row and
// column). Each case is one opening closed with "Ok"; the colour text is
// read back from the table.
TEST_F(IconWindow, APressPicksTheIconsPixelOnlyAfterSetTranspAndInsideTheIcon) {
  rasterDef *icon = newRaster(32, 32, 0);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) icon->pixels[y * 32 + x] = (x * 8) << 16 | (y * 8) << 8 | 0x11;
  ASSERT_TRUE(saveRaster(icon, dir.file("rc/old.tga").c_str()));
  freeRaster(icon);
  struct {
    bool set;
    int x, y;
    const char *transp;
  } cases[] = {
      {false, 1, 1, "0xcccccc"},  {true, 32, 1, "0xcccccc"}, {true, 1, 32, "0xcccccc"}, {true, 1, 1, "0x080811"},
      {true, 31, 31, "0xf8f811"}, {true, 31, 1, "0xf80811"}, {true, 1, 31, "0x08f811"},
  };
  std::vector<std::string> texts;
  porttest::runPort(
      [&] {
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
          iconRcWinOpen("faceMoveBmp");
          texts.push_back(resourceTableGetElem(edit3dResource, "faceMoveBmpTransp")->text);
        }
      },
      [&] {
        for (auto &c : cases) {
          BWindow *w = dialog("Trelliant, Edit Icon");
          if (!w) return;
          if (c.set) click(w, BPoint(145, 40));  // "Set Transp. Color"
          click(w, BPoint(25 + c.x, 13 + c.y));
          click(w, BPoint(40, 180));  // "Ok"
        }
      });
  ASSERT_EQ(texts.size(), sizeof cases / sizeof cases[0]);
  for (size_t i = 0; i < texts.size(); i++)
    EXPECT_EQ(texts[i], cases[i].transp) << "press at " << cases[i].x << ", " << cases[i].y
                                         << (cases[i].set ? "" : " unset");
}

// A tool without an icon resource gets a black 32 x 32 icon and the
// transparent colour "0xcccccc", both appended on "Ok": a function tool
// names its resource by its key and "Bmp", a tool-toolbox tab by its whole
// resource name.
TEST_F(IconWindow, AMissingIconIsCreatedBlackWithTheDefaultColour) {
  funcs.tools[0].data = (void *)"faceCut";
  tools.nbTools = 1;
  tools.tools[0].data = (void *)"tbxObjectsBmp";
  tools.tools[0].callback = grCallbackRuns;
  porttest::runPort(
      [&] {
        pickFunctionTool();
        selectIconStart();
        EXPECT_EQ(tools.selected, -1);
        tools.selected = 0;
        tools.tools[0].callback(&tools);
        EXPECT_EQ(tools.tools[0].callback, grCallbackRuns);
      },
      [&] {
        for (int i = 0; i < 2; i++) {
          BWindow *w = dialog("Trelliant, Edit Icon");
          if (!w) return;
          test_kit::Capture shot = shown(w);
          EXPECT_EQ(at(shot, 170, 90), 0xccccccu);
          click(w, BPoint(40, 180));  // "Ok"
        }
      });
  std::string text = readFile(rc);
  ASSERT_EQ(text.compare(0, strlen(settings), settings), 0) << "the old lines stay as they were";
  std::string added = text.substr(strlen(settings));  // the table's order
  for (const char *line : {"faceCutBmp i= faceCutBmp.tga\n", "faceCutBmpTransp s= 0xcccccc\n",
                           "tbxObjectsBmp i= tbxObjectsBmp.tga\n", "tbxObjectsBmpTransp s= 0xcccccc\n"})
    EXPECT_NE(added.find(line), std::string::npos) << line << added;
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 4) << added;
  for (const char *name : {"rc/faceCutBmp.tga", "rc/tbxObjectsBmp.tga"}) {
    rasterDef *icon = loadRaster(dir.file(name).c_str());
    ASSERT_NE(icon, nullptr) << name;
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->pixels[0], 0);
    freeRaster(icon);
  }
}

// "Ok" with a settings file that cannot be rewritten says so.
TEST_F(IconWindow, ASettingsFileThatCannotBeWrittenIsReported) {
  gFree(edit3d.rcFile);
  edit3d.rcFile = gStrdup(dir.file("gone/modeler.rc").c_str());
  int result = -1;
  porttest::runPort([&] { result = iconRcWinOpen("faceMoveBmp"); },
                    [&] {
                      BWindow *w = dialog("Trelliant, Edit Icon");
                      if (w) click(w, BPoint(40, 180));
                    });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(questions, 1);
}

}  // namespace
