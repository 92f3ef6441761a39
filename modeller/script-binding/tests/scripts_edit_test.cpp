// The script editor's commands on a closed window: the status line, the
// commands that must do nothing (Find next before a search, a replace key
// outside confirmation), replace-all over a replacement holding the
// pattern, and closing a modified text by each answer of the question.
#include <gtest/gtest.h>

#include <string>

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

TEST_F(ScriptEditor, TheStatusLineCountsLinesAndLength) {
  open("ab\ncd\nef");
  scriptEditStatus();
  EXPECT_STREQ(scriptEdit.statusText, "Cursor : (Line=0001, Row=00)  #lines=3  Len=9  Not edited");
  scriptEdit.editor->modified = 1;
  scriptEditStatus();
  EXPECT_STREQ(scriptEdit.statusText, "Cursor : (Line=0001, Row=00)  #lines=3  Len=9  Modified  ");
}

TEST_F(ScriptEditor, FindNextWithoutASearchAndKeysOutsideConfirmationDoNothing) {
  open("one two one");
  EXPECT_EQ(scriptEditFindNext(nullptr), 1);
  scriptEditConfirmKey('A');
  EXPECT_STREQ(scriptEdit.editor->text, "one two one");
  EXPECT_TRUE(asked.empty()) << "no box either";
}

TEST_F(ScriptEditor, ReplaceAllGoesOnAfterTheInsertedText) {
  open("ab ab ab");
  scriptEdit.searchText = gStrdup("ab");
  scriptEdit.replaceText = gStrdup("abab");
  scriptEdit.area = 2;
  scriptEdit.lastFound = textEditFind(scriptEdit.editor, "ab", 2);
  ASSERT_TRUE(scriptEdit.lastFound.found);
  scriptEdit.confirming = 1;
  scriptEdit.editor->editState = 0;
  scriptEditConfirmKey('a');
  EXPECT_STREQ(scriptEdit.editor->text, "abab abab abab");
  EXPECT_FALSE(scriptEdit.confirming);
  EXPECT_EQ(scriptEdit.editor->editState, 2) << "edits are taken again";
}

TEST_F(ScriptEditor, ClosingAModifiedTextFollowsTheAnswer) {
  struct {
    int answer;
    bool closes, written;
  } cases[] = {{3, false, false}, {0, false, false}, {2, true, false}, {1, true, true}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_TRUE(writeFile(dir.file("s.zks"), "old"));
    open("new text");
    scriptEdit.editor->modified = 1;
    answer = c.answer;
    EXPECT_EQ(scriptEditClose(nullptr), c.closes ? 0 : 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Exit Warning");
    EXPECT_EQ(readFile(dir.file("s.zks")), c.written ? "new text" : "old");
    TearDown();
    SetUp();
  }
}

}  // namespace
