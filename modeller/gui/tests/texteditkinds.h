/* For the text editor's tests: a fixture with one open window holding an
   editor whose rows take 10 characters (newline counted) and whose view
   shows 3 rows, driven through the dispatch over the port in memory. */
#ifndef TEXTEDITKINDS_H
#define TEXTEDITKINDS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakeport.h"
#include "gr_edit.h"
#include "kindtable.h"

class TextEdit : public ::testing::Test {
 protected:
  ScopedKinds kinds;
  grWindowDef window{};
  int id = 0;
  textEditDef *ed = nullptr;
  static inline std::vector<int> charKeys;
  static inline int callbacks = 0;

  /* x 10, y 10: the text area starts at (13, 13); width 24 + 11 x 7 gives
     rows of 10 characters; height 6 + 3 x 17 shows 3 rows. */
  static constexpr int X = 10, Y = 10, W = 10, WIDTH = 24 + (W + 1) * 7, HEIGHT = 6 + 3 * 17;

  void SetUp() override {
    fakePortReset();
    kinds.install({grTextEdit, grVScroll});
    charKeys.clear();
    callbacks = 0;
  }
  void TearDown() override {
    freeTextEdit(ed);
    freeGraphobj();
  }

  static void onChar(textEditDef *, int key) { charKeys.push_back(key); }
  static int onCallback(grObjDef *) { return ++callbacks, 1; }

  /* Opens the window with an editor holding text; active: clicked once,
     so that keys are applied and reach it. */
  void open(const char *text, bool active = true, int height = HEIGHT) {
    grObjDef head{};
    head.x = X;
    head.y = Y;
    head.width = WIDTH;
    head.height = height;
    head.owner = &window;
    ed = makeTextEdit(&head, text);
    ed->charFunc = onChar;
    ed->callback = onCallback;
    addObject(&window, ed);
    id = addWindow(&window, 4, 4, "edit", 300, 200);
    if (active) click(0, 0);
    callbacks = 0;
    fakeLog.clear();
  }
  int event(int type, int x, int y, int key = 0) { return mainEvent(id, type, x, y, key); }
  int key(int k) { return event(grEvKey, 0, 0, k); }
  void type(const std::string &s) {
    for (char c : s) key(c == '\n' ? 13 : (unsigned char)c);
  }
  /* Window pixels inside the cell of a visible (column, view row). */
  static int cellX(int col) { return X + 3 + col * 7 + 2; }
  static int cellY(int viewRow) { return Y + 3 + viewRow * 17 + 8; }
  void click(int col, int viewRow) {
    event(grEvButtonDown, cellX(col), cellY(viewRow));
    event(grEvButtonUp, cellX(col), cellY(viewRow));
  }
  void shiftKey(int k) {
    fakeHeldKeys.insert(grKeyLeftShift);
    key(k);
    fakeHeldKeys.clear();
  }

  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int r = 0; r < ed->nbRows; r++) out.emplace_back(ed->rows[r], ed->rows[r + 1]);
    return out;
  }
  std::string text() const { return ed->text; }
  std::vector<int> caret() const { return {ed->cursorCol, ed->cursorRow}; }
  /* Start and end of the selection, or {-1} without one. */
  std::vector<int> sel() const {
    if (ed->selStartCol == -1) return {-1};
    return {ed->selStartCol, ed->selStartRow, ed->selEndCol, ed->selEndRow};
  }
};

/* The rows a text breaks into with rows of w characters, newline counted. */
inline std::vector<std::string> wrapRows(const std::string &text, int w) {
  std::vector<std::string> out;
  std::string row;
  for (char c : text) {
    row += c;
    if ((int)row.size() >= w || c == '\n') {
      out.push_back(row);
      row.clear();
    }
  }
  out.push_back(row);
  return out;
}

#endif
