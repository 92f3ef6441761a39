// The script editor's commands on a closed window: the status line, the
// commands that must do nothing (Find next before a search, a replace key
// outside confirmation), Find next, the confirmation keys of a replace, and
// closing a modified text by each answer of the question.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "edit.h"
#include "edit3d.h"
#include "tempdir.h"
#include "zkmem.h"

// The library links the port layer, whose logic entry is the program's;
// these tests never start the port.
int mainApp(int, char **) { return 0; }

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

int answer = 0;
std::vector<std::string> asked;

// An editor record holding the text, the window never opened; the
// question's answer and the boxes recorded.
class ScriptEditor : public ::testing::Test {
 protected:
  TempDir dir;
  edit3dHooksDef saved = edit3dHooks;
  void SetUp() override {
    asked.clear();
    edit3dHooks.displayWarningMsg = [](const char *title, const char *, const char *, const char *, const char *) {
      asked.push_back(title);
      return answer;
    };
  }
  void open(const std::string &text) {
    grObjDef head = grObjDef();
    head.width = 600;
    head.height = 400;
    scriptEdit.editor = makeTextEdit(&head, text.c_str());
    scriptEdit.editor->editState = 2;
    scriptEdit.fileName = gStrdup(dir.file("s.zks").c_str());
    scriptEdit.area = 1;
  }
  void TearDown() override {
    freeTextEdit(scriptEdit.editor);
    scriptEdit.editor = nullptr;
    for (char **text : {&scriptEdit.fileName, &scriptEdit.searchText, &scriptEdit.replaceText}) {
      if (*text) gFree(*text);
      *text = nullptr;
    }
    scriptEdit.confirming = 0;
    edit3dHooks = saved;
  }
};

TEST_F(ScriptEditor, TheStatusLineShowsTheCaretAndCountsOrAsksWhileReplacing) {
  struct {
    const char *caretAfter; /* the text a search puts the caret after, or none */
    int modified, confirming;
    const char *status;
  } cases[] = {
      {nullptr, 0, 0, "Cursor : (Line=0001, Row=00)  #lines=3  Len=9  Not edited"},
      {nullptr, 1, 0, "Cursor : (Line=0001, Row=00)  #lines=3  Len=9  Modified  "},
      {"cd", 0, 0, "Cursor : (Line=0002, Row=02)  #lines=3  Len=9  Not edited"},
      {"cd", 1, 1, "Cursor : (Line=0002, Row=02)  Replace ? Yes No All Cancel"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.status);
    open("ab\ncd\nef");
    if (c.caretAfter) {
      ASSERT_TRUE(textEditFind(scriptEdit.editor, c.caretAfter, 2).found);
    }
    scriptEdit.editor->modified = (unsigned char)c.modified;
    scriptEdit.confirming = c.confirming;
    scriptEditStatus();
    EXPECT_STREQ(scriptEdit.statusText, c.status);
    TearDown();
    SetUp();
  }
}

TEST_F(ScriptEditor, FindNextWithoutASearchAndKeysOutsideConfirmationDoNothing) {
  open("one two one");
  EXPECT_EQ(scriptEditFindNext(nullptr), 1);
  scriptEditConfirmKey('A');
  EXPECT_STREQ(scriptEdit.editor->text, "one two one");
  EXPECT_TRUE(asked.empty()) << "no box either";
}

// Find next repeats the stored search from the caret, within the selection
// when the area is the selected one; each search that finds nothing says
// so in a box.
TEST_F(ScriptEditor, FindNextRepeatsTheStoredSearchFromTheCaret) {
  struct {
    int area;
    std::vector<int> carets; /* the caret's column after each Find next, -1: the box */
  } cases[] = {{1, {2, 5, -1}}, {2, {2, 5, -1}}, {3, {2, -1}}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.area);
    open("ab ab");
    if (c.area == 3) {
      scriptEdit.editor->selStartCol = scriptEdit.editor->selStartRow = scriptEdit.editor->selEndRow = 0;
      scriptEdit.editor->selEndCol = 3; /* "ab ": the second match ends outside */
    }
    scriptEdit.searchText = gStrdup("ab");
    scriptEdit.area = c.area;
    for (int caret : c.carets) {
      asked.clear();
      EXPECT_EQ(scriptEditFindNext(nullptr), 1);
      if (caret < 0) {
        EXPECT_EQ(asked, std::vector<std::string>{"Find"});
      } else {
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(scriptEdit.editor->cursorCol, caret);
      }
    }
    TearDown();
    SetUp();
  }
}

// Confirmation starts on the first match, as a replace leaves it; each
// key in turn, in either case: Y replaces and goes to the next match, N
// goes to it, A replaces this one and every later one, C stops, any other
// key is ignored. Without a next match confirmation ends and the text
// takes edits again. Replacing all goes on after the inserted text, and in
// the selected area only matches within the selection are taken.
TEST_F(ScriptEditor, ConfirmationKeysReplaceSkipReplaceAllOrStop) {
  struct {
    const char *replacement;
    int area;
    const char *keys, *text;
    int confirming;
  } cases[] = {
      {"xy", 1, "y", "xy ab ab", 1},         {"xy", 1, "Y", "xy ab ab", 1},
      {"xy", 1, "nY", "ab xy ab", 1},        {"xy", 1, "Nyy", "ab xy xy", 0},
      {"xy", 1, "nnn", "ab ab ab", 0},       {"xy", 1, "a", "xy xy xy", 0},
      {"xy", 1, "nA", "ab xy xy", 0},        {"xy", 1, "c", "ab ab ab", 0},
      {"xy", 1, "Cy", "ab ab ab", 0},        {"xy", 1, "q", "ab ab ab", 1},
      {"abab", 2, "a", "abab abab abab", 0}, {"xy", 3, "a", "xy xy ab", 0}, /* the selection holds the first two */
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " area " + std::to_string(c.area));
    open("ab ab ab");
    if (c.area == 3) {
      scriptEdit.editor->selStartCol = scriptEdit.editor->selStartRow = scriptEdit.editor->selEndRow = 0;
      scriptEdit.editor->selEndCol = 5;
    }
    scriptEdit.searchText = gStrdup("ab");
    scriptEdit.replaceText = gStrdup(c.replacement);
    scriptEdit.area = c.area;
    scriptEdit.lastFound = textEditFind(scriptEdit.editor, "ab", c.area);
    ASSERT_TRUE(scriptEdit.lastFound.found);
    scriptEdit.confirming = 1;
    scriptEdit.editor->editState = 0;
    scriptEditStatus();
    for (const char *k = c.keys; *k; k++) scriptEditConfirmKey(*k);
    EXPECT_STREQ(scriptEdit.editor->text, c.text);
    EXPECT_EQ(scriptEdit.confirming, c.confirming);
    EXPECT_EQ(strstr(scriptEdit.statusText, "Replace ?") != nullptr, c.confirming == 1) << scriptEdit.statusText;
    EXPECT_EQ(scriptEdit.editor->editState, c.confirming ? 0 : 2) << "edits are taken again once it ends";
    TearDown();
    SetUp();
  }
  EXPECT_TRUE(asked.empty()) << "no box";
}

TEST_F(ScriptEditor, ClosingAModifiedTextFollowsTheAnswer) {
  struct {
    int answer;
    bool unwritable, closes, written;
  } cases[] = {{3, false, false, false},
               {0, false, false, false},
               {2, false, true, false},
               {1, false, true, true},
               {1, true, false, false}}; /* "Yes" but the save failed: the text stays */
  for (auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.answer) + (c.unwritable ? " unwritable" : ""));
    ASSERT_TRUE(writeFile(dir.file("s.zks"), "old"));
    open("new text");
    if (c.unwritable) {
      gFree(scriptEdit.fileName);
      scriptEdit.fileName = gStrdup(dir.file("missing/s.zks").c_str());
    }
    scriptEdit.editor->modified = 1;
    answer = c.answer;
    EXPECT_EQ(scriptEditClose(nullptr), c.closes ? 0 : 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Exit Warning");
    EXPECT_EQ(readFile(dir.file("s.zks")), c.written ? "new text" : "old");
    EXPECT_EQ(scriptEdit.editor->modified, c.written ? 0 : 1);
    TearDown();
    SetUp();
  }
}

}  // namespace
