// The script editor on the real port layer, headless: Search > Replace...
// chosen from the menu bar, the dialog filled and accepted, then the
// confirmation keys Y, N and A typed straight away, without a click into
// the text: the menu and the dialog give the keyboard back to the text.
// Then the Edit menu's items that need a selection or a clipboard text, and
// the dialogs' fields, Tab and search area driven by the function keys.
#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3dmodzks.h"
#include "edit.h"
#include "edit3d.h"
#include "grmenu.h"
#include "livetest.h"
#include "porttest.h"
#include "tempdir.h"
#include "zkbe_main.h"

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

// A script file of the given text in a temporary folder, opened by the
// editor with "No" answering the question about an unsaved text; the
// warning hook is put back however the test ends.
struct EditedScript {
  TempDir dir;
  std::string path = dir.file("lines.zks");
  modelerScriptDef script{};
  edit3dHooksDef saved = edit3dHooks;
  explicit EditedScript(const char *text) {
    EXPECT_TRUE(writeFile(path, text));
    script.path = &path[0];
    edit3dHooks.displayWarningMsg = answerNo;
    asked.clear();
  }
  ~EditedScript() { edit3dHooks = saved; }
};

// The kinds of the Edit menu's Cut, Copy, Past, Delete and Indent...
std::vector<int> selectionItems() {
  std::vector<int> kinds;
  for (int i : {2, 3, 4, 5, 7}) kinds.push_back(scriptEdit.edit.items[i].kind);
  return kinds;
}

}  // namespace

TEST(ScriptEditorLive, ReplaceFromTheMenuTakesTheConfirmationKeysWithoutAClick) {
  EditedScript edited("a x\nb x\nc x\nd x\n");
  modelerScriptDef &script = edited.script;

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
}

TEST(ScriptEditorLive, TheEditMenuAndTheDialogsFollowTheSelectionTheClipboardAndTheFields) {
  EditedScript edited("a x\nb x\n");
  modelerScriptDef &script = edited.script;

  const int off = MENU_ITEM_DISABLED, on = MENU_ITEM_NORMAL;
  std::vector<int> bare, selected, copied;
  int confirmingWithoutReplacement = -1, areaWithout = -1, areaWithSelection = -1, stillOpen = -1;
  std::vector<std::string> askedAfterReplace, askedAfterFindNext;
  std::string search, replacement, text;
  porttest::runPort(
      [&] {
        setClipboard("", 0);
        modelerScriptEditWindow(&script);
        stillOpen = scriptEdit.window.isOpen;
      },
      [&] {
        BWindow *w = dialog("Edit");
        ASSERT_NE(w, nullptr);
        // the Edit menu without a selection or a clipboard text; "Select all
        // file" closes it, a click at the end of the first line ends the
        // selection
        const BPoint firstLineEnd(scriptEdit.editor->x + scriptEdit.editor->width - 40,
                                  scriptEdit.editor->y + 3 + lineHeight / 2);
        clickAt(w, titleOf(&scriptEdit.edit));
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        bare = selectionItems();
        clickAt(w, itemOf(&scriptEdit.edit, 0));
        clickAt(w, firstLineEnd);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        // a pattern without a replacement: no search, no box, the editor goes on
        clickAt(w, titleOf(&scriptEdit.search));
        clickAt(w, itemOf(&scriptEdit.search, 2)); /* "Replace..." */
        BWindow *d = dialog("Find & Replace");
        ASSERT_NE(d, nullptr);
        test_kit::TypeText(d, "x");
        clickAt(d, BPoint(65, 210)); /* "Ok" */
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        confirmingWithoutReplacement = scriptEdit.confirming;
        areaWithout = scriptEdit.area;
        // a replacement without a pattern: the same
        clickAt(w, titleOf(&scriptEdit.search));
        clickAt(w, itemOf(&scriptEdit.search, 2));
        d = dialog("Find & Replace");
        ASSERT_NE(d, nullptr);
        test_kit::TypeKey(d, server::kRawTab);
        test_kit::TypeText(d, "y");
        clickAt(d, BPoint(65, 210));
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        askedAfterReplace = asked;
        confirmingWithoutReplacement |= scriptEdit.confirming;
        // a pattern not in the text: the box, and the editor goes on
        clickAt(w, titleOf(&scriptEdit.search));
        clickAt(w, itemOf(&scriptEdit.search, 2));
        d = dialog("Find & Replace");
        ASSERT_NE(d, nullptr);
        test_kit::TypeText(d, "q");
        test_kit::TypeKey(d, server::kRawTab);
        test_kit::TypeText(d, "y");
        test_kit::TypeKey(d, server::kRawEnter);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        // Tab: the search field to the replacement, back, and on again;
        // Enter in the search field does not close the dialog
        test_kit::TypeKey(w, server::kRawF1 + 6);
        d = dialog("Find & Replace");
        ASSERT_NE(d, nullptr);
        test_kit::TypeKey(d, server::kRawTab);
        test_kit::TypeText(d, "y");
        test_kit::TypeKey(d, server::kRawTab);
        test_kit::TypeKey(d, server::kRawEnter);
        test_kit::TypeText(d, "x");
        test_kit::TypeKey(d, server::kRawTab);
        test_kit::TypeKey(d, server::kRawEnter);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        search = scriptEdit.searchText ? scriptEdit.searchText : "(none)";
        replacement = scriptEdit.replaceText ? scriptEdit.replaceText : "(none)";
        // a click into the text while confirming moves the caret (to the
        // end of the first line, where it was) but takes no edits: "c" ends
        // the confirmation
        clickAt(w, firstLineEnd);
        test_kit::TypeText(w, "c");
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        // Find next from the menu finds the second x and gives the keyboard
        // back: F6 then finds no third one
        clickAt(w, titleOf(&scriptEdit.search));
        clickAt(w, itemOf(&scriptEdit.search, 1)); /* "Find next" */
        test_kit::TypeKey(w, server::kRawF1 + 5);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        askedAfterFindNext = asked;
        // the Edit menu with the whole text selected, then with a copy
        clickAt(w, titleOf(&scriptEdit.edit));
        clickAt(w, itemOf(&scriptEdit.edit, 0)); /* "Select all file" */
        clickAt(w, titleOf(&scriptEdit.edit));
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        selected = selectionItems();
        clickAt(w, itemOf(&scriptEdit.edit, 3)); /* "Copy" */
        clickAt(w, titleOf(&scriptEdit.edit));
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        copied = selectionItems();
        clickAt(w, itemOf(&scriptEdit.edit, 0));
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        // "Find" with the text selected searches the selected area
        test_kit::TypeKey(w, server::kRawF1 + 4);
        d = dialog("Find");
        ASSERT_NE(d, nullptr);
        test_kit::TypeText(d, "q");
        clickAt(d, BPoint(65, 160)); /* "Ok" */
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        areaWithSelection = scriptEdit.area;
        text = scriptEdit.editor->text;
        // the lines after each line break of the selection indented by the
        // default 2, then saved with F2
        clickAt(w, titleOf(&scriptEdit.edit));
        clickAt(w, itemOf(&scriptEdit.edit, 7)); /* "Indent..." */
        d = dialog("Indent");
        ASSERT_NE(d, nullptr);
        test_kit::TypeKey(d, server::kRawEnter);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        test_kit::TypeKey(w, server::kRawF1 + 1);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        clickAt(w, titleOf(&scriptEdit.file));
        clickAt(w, itemOf(&scriptEdit.file, 5)); /* "Close" */
      });

  EXPECT_EQ(confirmingWithoutReplacement, 0);
  EXPECT_EQ(areaWithout, 1) << "From cursor without a selection";
  EXPECT_TRUE(askedAfterReplace.empty()) << "nothing was searched";
  EXPECT_EQ(search, "x");
  EXPECT_EQ(replacement, "y");
  EXPECT_EQ(askedAfterFindNext, (std::vector<std::string>{"Replace", "Find"}));
  EXPECT_EQ(bare, (std::vector<int>{off, off, off, off, off}));
  EXPECT_EQ(selected, (std::vector<int>{on, on, off, on, on}));
  EXPECT_EQ(copied, (std::vector<int>{on, on, on, on, on}));
  EXPECT_EQ(areaWithSelection, 3);
  EXPECT_EQ(text, "a x\nb x\n");
  EXPECT_EQ(testsupport::readFile(edited.path), "a x\n  b x\n  ");
  EXPECT_EQ(asked, (std::vector<std::string>{"Replace", "Find", "Find"}))
      << "q is not in the selection; the file was saved";
  EXPECT_EQ(stillOpen, 0) << "Close of a saved text asks nothing and removes the window";
}
