// "Generate Documentation" on the real port layer, headless: the path,
// title and prefix typed into its fields build one section on "Ok"; an
// empty prefix and "Cancel" build nothing.
#include <TestKit.h>
#include <Window.h>
#include <gtest/gtest.h>

#include <string>

#include "3dmoddoc.h"
#include "3dmodtbx.h"
#include "livetest.h"
#include "porttest.h"
#include "raster.h"
#include "tempdir.h"

using namespace livetest;

namespace {

class DocWindow : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  toolGrpDef tools{}, funcs{};
  void SetUp() override {
    tools.nbTools = 1;
    tools.selected = 0;
    tools.tools[0].data = (void *)"tbxObjectsBmp";
    tools.tools[0].tip = "Objects";
    funcs.nbTools = 1;
    funcs.tools[0].label = "Move";
    funcs.tools[0].data = (void *)"objMove";
    modelerToolboxes.tools = &tools;
    modelerToolboxes.funcs = &funcs;
  }
  void TearDown() override { modelerToolboxes = {}; }

  static void typeInto(BWindow *w, BPoint field, const std::string &text) {
    clickAt(w, field);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    test_kit::TypeText(w, text.c_str());
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }
  // Fills the three fields and presses the button at x.
  static void fill(const std::string &path, const std::string &title, const std::string &prefix, int buttonX) {
    BWindow *w = dialog("Generate Documentation");
    if (!w) return;
    typeInto(w, BPoint(150, 18), path);
    typeInto(w, BPoint(150, 48), title);
    typeInto(w, BPoint(150, 78), prefix);
    savePicture(w, "docwin.png");
    clickAt(w, BPoint(buttonX, 120));
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }
};

TEST_F(DocWindow, OkWithAPathAndAPrefixBuildsOneSection) {
  std::string html = dir.file("doc.html"), prefix = dir.file("obj");
  int results[3] = {-1, -1, -1};
  porttest::runPort(
      [&] {
        for (int &r : results) r = modDocWinOpen();
      },
      [&] {
        fill(html, "Object Toolbox", prefix, 40);
        fill(html, "Again", "", 40);           // no prefix: nothing
        fill(html, "Cancelled", prefix, 125);  // Cancel: nothing
      });
  EXPECT_EQ(results[0], 1);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(results[2], 0);
  std::string text = testsupport::readFile(html);
  EXPECT_NE(text.find("<A NAME=\"Object_Toolbox\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<PRE><B>Move</B></PRE>"), std::string::npos);
  EXPECT_EQ(text.find("Again"), std::string::npos);
  EXPECT_EQ(text.find("Cancelled"), std::string::npos);
}

}  // namespace
