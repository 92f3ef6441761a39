// The text editor on the real port layer, headless, in a small script
// window of the test's own (F1 find, F2 replace, F3 indent, F4 save,
// Escape closes, as a script editor binds them): a file is loaded, edited
// by injected clicks and keys with find, replace, Shift selection, indent
// and the clipboard, and saved; the file holds the edit and the previous
// version lies beside it as ".bak".
#include <gtest/gtest.h>

#include <TestKit.h>
#include <Window.h>

#include <string>

#include "gr_edit.h"
#include "livetest.h"
#include "porttest.h"
#include "tempdir.h"
#include "zkbe_app.h"

using namespace livetest;

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

textEditDef *editor;
std::string savePath;
int saved = -1;

int scriptKeys(int key) {
  searchResultDef found;
  switch (key) {
    case grKeyF1:  // find from the start of the text
      if (textEditFind(editor, "let b", 2).found) textEditDraw(editor);
      return 1;
    case grKeyF1 + 1:  // F2: replace the next one from the caret
      found = textEditFind(editor, "print", 1);
      if (found.found) textEditDraw(textEditReplace(editor, found, "show", 1));
      return 1;
    case grKeyF1 + 2:  // F3: indent the selected lines
      textEditIndent(editor, 2);
      return 1;
    case grKeyF1 + 3:  // F4: save
      saved = textEditSave(editor, savePath.c_str());
      return 1;
    case grKeyEscape: return -1;
    default: return 0;
  }
}

const uint32 kShift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
const uint32 kCommand = B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
enum RawKey : uint32 {
  kEscape = 0x01,
  kF1 = 0x02,
  kF2 = 0x03,
  kF3 = 0x04,
  kF4 = 0x05,
  kReturn = 0x47,
  kUp = 0x57,
  kDown = 0x62,
  kHome = 0x20,
  kEnd = 0x35,
  kX = 0x4d,
  kC = 0x4e,
  kV = 0x4f
};

}  // namespace

TEST(TextEditLive, EditFindReplaceIndentClipboardAndSaveWithBackup) {
  TempDir dir;
  savePath = dir.file("script.txt");
  const std::string original = "let a = 1\nlet b = 2\nprint a\nprint b\n";
  ASSERT_TRUE(writeFile(savePath, original));
  int loaded = 0;
  uint32 selected = 0, unselected = 0, selColor = 1, backColor = 1;
  std::string afterLoop;
  porttest::runPort(
      [&] {
        grWindowDef window{};
        grObjDef head{};
        head.x = 10;
        head.y = 10;
        head.width = 380;
        head.height = 180;
        head.owner = &window;
        editor = makeTextEdit(&head, "");
        loaded = textEditLoad(editor, savePath.c_str());
        addObject(&window, editor);
        window.keyFn = scriptKeys;
        addWindow(&window, 4, 4, "Script", 400, 200);
        selColor = rgbOf(editor->selColor);
        backColor = rgbOf(editor->backColor);
        mainLoop();
        afterLoop = editor->text;
        rmWindow(window.id);
        freeTextEdit(editor);
        editor = nullptr;
      },
      [&] {
        BWindow *w = test_kit::FindWindow("Script", 10000000);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        // The text area starts at (13, 13); row r's band at 13 + r x lineHeight + 1.
        auto cell = [](int col, int row) {
          return BPoint(16 + col * charWidth + charWidth / 2, 13 + row * lineHeight + lineHeight / 2);
        };
        auto key = [&](uint32 raw, uint32 modifiers = 0) {
          test_kit::TypeKey(w, raw, modifiers);
          // Shift is read when the key is handled: let it be handled first.
          EXPECT_TRUE(test_kit::WaitUntilIdle());
        };
        test_kit::Click(w, cell(0, 0));  // activates the editor
        key(kF1);                        // selects "let b" on row 1
        selected = test_kit::PixelAt(w, 16 + 2 * charWidth, 13 + lineHeight + 1);
        unselected = test_kit::PixelAt(w, 16 + 7 * charWidth, 13 + lineHeight + 1);
        key(kC, kCommand);
        key(kEnd);
        key(kReturn);
        key(kV, kCommand);  // "let b" again, on a line of its own
        test_kit::TypeText(w, " = 3");
        key(kF2);  // both "print"s become "show"
        key(kF2);
        test_kit::Click(w, cell(0, 3));
        key(kDown, kShift);
        key(kEnd, kShift);
        key(kF3);            // "show a" and "show b" indented by 2
        key(kHome, kShift);  // the selection shrinks to the line "  show a"
        key(kX, kCommand);   // and is cut
        key(kDown);
        key(kV, kCommand);  // pasted after the last line
        key(kF4);
        key(kEscape);
      });
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(selected, selColor);
  EXPECT_EQ(unselected, backColor);
  const std::string edited = "let a = 1\nlet b = 2\nlet b = 3\n  show b\n  show a\n";
  EXPECT_EQ(afterLoop, edited);
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(readFile(savePath), edited);
  EXPECT_EQ(readFile(dir.file("script.bak")), original);
}
