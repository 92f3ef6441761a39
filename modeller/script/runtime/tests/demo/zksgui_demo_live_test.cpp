// The shipped ZKGUI demo script compiled with the GUI library and the
// modeller's script library, as the modeller compiles its scripts, and run
// as an export script on the real port layer, headless: its entry points,
// then zkmMain driven by injected input (the name greeted, a shape from the
// list, a size from the combo box, a colour from the canvas's popup, an item
// of the File menu's submenu) until "Close". Its resource file names the
// menu text, the tip and a 32 x 32 icon. Pictures are saved beside the test.
#include <gtest/gtest.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>

#include "livetest.h"
#include "peer.h"
#include "sourcetree.h"
#include "porttest.h"
#include "rc.h"
#include "zkbe_main.h"
#include "zkmbind.h"
#include "zkslib.h"
#include "zksgrobj.h"
#include "zksguiinput.h"
#include "zksrst.h"

using namespace livetest;
using namespace zksguiinput;

namespace {

// The installation's scripts folder in the source tree.
std::string scriptsFolder() { return testsupport::sourcePath("modeller/app/install/scripts/"); }

void registerModeller(scriptMachineDef *m) {
  zkscriptSetZkguiLib(m);
  zkscriptSetTrelliantLib(m);
}

std::string runText(scriptMachineDef *m, const char *entry) {
  zkScriptRunFunc(m, zkScriptGetFuncAdr(m, entry));
  const char *t = zksStrText(m, zkScriptGetExternParam(m));
  zkScriptUnstack(m, 0);
  return t ? t : "<null>";
}

}  // namespace

TEST(ZkguiDemo, TheResourcesNameTheMenuTextTipAndIcon) {
  REQUIRE_TOOL("identify", "imagemagick");
  std::string rc = scriptsFolder() + "zkguidemo.rc";
  resourceTableDef *table = loadResourceTableFile(rc.c_str(), 512);
  ASSERT_NE(table, nullptr);
  const resourceDef *name = resourceTableGetElem(table, "zkguiDemoName");
  const resourceDef *icon = resourceTableGetElem(table, "zkguiDemoIcon");
  ASSERT_TRUE(name && icon && resourceTableGetElem(table, "zkguiDemoHelp"));
  EXPECT_STREQ(name->text, "ZKGUI Demo");
  ASSERT_NE(icon->raster, nullptr);
  EXPECT_EQ(icon->raster->width, 32);
  EXPECT_EQ(icon->raster->height, 32);
  freeResourceTable(table);
  std::string size =
      testsupport::runOutput("identify -format '%w %h' " + testsupport::shellQuote(scriptsFolder() + "zkguidemo.bmp"));
  EXPECT_EQ(size, "32 32");
}

TEST(ZkguiDemo, RunsAsAnExportScriptWithEveryWidget) {
  std::string messages, name, iconRc, helpRc;
  int compiled = 0, kind = -1, ran = 0;
  bool windowsLeft = true;
  test_kit::Capture first, popup, last;
  porttest::runPort(
      [&] {
        scriptMachineDef *m = zkScriptNewMachine(0);
        compiled = zksCompile((scriptsFolder() + "zkguidemo.zks").c_str(), m, registerModeller);
        for (const char *t; (t = zkScriptGetNextError(m));) messages += std::string(t) + "\n";
        if (compiled) {
          zkScriptRunFunc(m, zkScriptGetFuncAdr(m, "zkmGetScriptType"));
          kind = zkScriptGetIntParam(m);
          zkScriptUnstack(m, 0);
          name = runText(m, "zkmGetScriptStringRc");
          iconRc = runText(m, "zkmGetScriptIconRc");
          helpRc = runText(m, "zkmGetScriptHelpRc");
          zkScriptRunFunc(m, zkScriptGetFuncAdr(m, "zkmInit"));
          ran = zkScriptRunFunc(m, zkScriptGetFuncAdr(m, "zkmMain"));
          zkScriptUnstack(m, 0);
        }
        zkScriptFreeMachine(m);
        windowsLeft = grWindowList != nullptr;
      },
      [&] {
        BWindow *w = test_kit::FindWindow("ZKGUI Demo", 10000000);
        ASSERT_NE(w, nullptr);
        first = shown(w);
        click(w, 260, 45);                                   // "Greet"
        click(w, 60, 88 + 3 + lineHeight + lineHeight / 2);  // "Square"
        click(w, 140, 201);                                  // the combo's list
        click(w, 90, 212 + 2 * lineHeight + 8);              // "Large"
        moveTo(w, 200, 90);
        test_kit::MouseDown(w, BPoint(200, 90), B_SECONDARY_MOUSE_BUTTON);
        test_kit::MouseUp(w, BPoint(200, 90), B_SECONDARY_MOUSE_BUTTON);
        test_kit::WaitUntilIdle();
        popup = shown(w);
        savePicture(w, "zkguidemo-popup.png");
        click(w, 220, 90 + 3 + lineHeight + lineHeight / 2);  // "Green"
        // File > Recent > "second", press-drag-release.
        moveTo(w, 20, 10);
        test_kit::MouseDown(w, BPoint(20, 10));
        int recentRow = 22 + 3 + 2 * lineHeight;
        moveTo(w, 30, recentRow + lineHeight - 4);
        moveTo(w, 170, recentRow + lineHeight - 4);
        moveTo(w, 170, recentRow + lineHeight + lineHeight / 2);
        test_kit::MouseUp(w, BPoint(170, recentRow + lineHeight + lineHeight / 2));
        last = shown(w);
        savePicture(w, "zkguidemo.png");
        click(w, 370, 293);  // "Close"
        // Should a gesture have missed, a click in the open leaves any menu
        // and "Close" ends the script's loop all the same.
        if (test_kit::FindWindow("ZKGUI Demo", 1000000)) {
          click(w, 300, 300);
          click(w, 370, 293);
        }
      });
  ASSERT_TRUE(compiled) << messages;
  EXPECT_EQ(kind, 0) << "an export script";
  EXPECT_EQ(name, "zkguiDemoName");
  EXPECT_EQ(iconRc, "zkguiDemoIcon");
  EXPECT_EQ(helpRc, "zkguiDemoHelp");
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(windowsLeft);
  ASSERT_GE(first.width, 420);
  // The canvas: a yellow disc on the gradient at first; after the choices a
  // large green square (60 pixels from its middle at 290, 155).
  EXPECT_EQ(at(first, 290, 155), 0xFFFF00u);
  EXPECT_NE(at(first, 290 - 40, 155 - 40), 0x00FF00u);
  EXPECT_EQ(at(last, 290 - 40, 155 - 40), 0x00FF00u);
  EXPECT_GT(changedIn(first, popup, 200, 90, 240, 120), 100) << "the popup shows";
  // The status line tells the greeting, then the submenu's menu.
  EXPECT_GT(changedIn(first, last, 10, 284, 300, 300), 50);
}
