// The script editor on the real port layer, headless: Search > Replace...
// chosen from the menu bar, the dialog filled and accepted, then the
// confirmation keys Y, N and A typed straight away, without a click into
// the text: the menu and the dialog give the keyboard back to the text.
#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>
#include <gtest/gtest.h>

#include <string>

#include "3dmodzks.h"
#include "edit.h"
#include "edit3d.h"
#include "grmenu.h"
#include "livetest.h"
#include "porttest.h"
#include "tempdir.h"

using namespace livetest;

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

std::vector<std::string> asked;

// "No" to the question about the unsaved text: the window closes as it is.
int answerNo(const char *title, const char *, const char *, const char *, const char *) {
  asked.push_back(title);
  return 2;
}

// The middle of the menu's title, and of its item's row once it is open.
BPoint titleOf(menuDef *menu) { return BPoint(menu->x + menu->width / 2, menu->y + menu->height / 2); }
BPoint itemOf(menuDef *menu, int index) {
  int lx, ly, lw, lh;
  menuListPos(menu, &lx, &ly, &lw, &lh);
  return BPoint(lx + 20, ly + index * lineHeight + lineHeight / 2);
}

}  // namespace

TEST(ScriptEditorLive, ReplaceFromTheMenuTakesTheConfirmationKeysWithoutAClick) {
  TempDir dir;
  std::string path = dir.file("lines.zks");
  ASSERT_TRUE(writeFile(path, "a x\nb x\nc x\nd x\n"));
  modelerScriptDef script{};
  script.path = &path[0];
  edit3dHooksDef saved = edit3dHooks;
  edit3dHooks.displayWarningMsg = answerNo;
  asked.clear();

  std::string confirming, text;
  porttest::runPort([&] { modelerScriptEditWindow(&script); },
                    [&] {
                      BWindow *w = dialog("Edit");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, titleOf(&scriptEdit.search));
                      clickAt(w, itemOf(&scriptEdit.search, 2)); /* "Replace..." */
                      BWindow *d = dialog("Find & Replace");
                      ASSERT_NE(d, nullptr);
                      test_kit::TypeText(d, "x"); /* the search field has the focus */
                      clickAt(d, BPoint(110, 97));
                      test_kit::TypeText(d, "y");
                      test_kit::TypeKey(d, server::kRawEnter); /* Enter there is "Ok" */
                      ASSERT_TRUE(test_kit::WaitUntilIdle());
                      confirming = scriptEdit.statusText;
                      for (const char *key : {"y", "n", "a"}) {
                        test_kit::TypeText(w, key);
                        ASSERT_TRUE(test_kit::WaitUntilIdle());
                      }
                      text = scriptEdit.editor->text;
                      clickAt(w, titleOf(&scriptEdit.file));
                      clickAt(w, itemOf(&scriptEdit.file, 5)); /* "Close" */
                    });

  EXPECT_NE(confirming.find("Replace ? Yes No All Cancel"), std::string::npos) << confirming;
  EXPECT_EQ(text, "a y\nb x\nc y\nd y\n");
  EXPECT_EQ(asked, (std::vector<std::string>{"Exit Warning"}));
  edit3dHooks = saved;
}
