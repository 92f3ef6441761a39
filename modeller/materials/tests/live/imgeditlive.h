// What the image editor's live tests share: its menus by title and entry,
// presses that wait for the program, and the answers to its prompts and
// warning box.
#pragma once
#include <TestKit.h>
#include <Keymap.h>
#include <Window.h>
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "livetest.h"
#include "zkbe_main.h"

namespace imgeditlive {

enum { M_FILE, M_EDIT, M_ZOOM, M_FILTER, M_EFFECT, M_TRANS };
inline const char *const kTitles[] = {"File", "Edit", "Zoom", "filter", "effect", "Trans"};

// The menu bar lays the titles out from x = 5, 5 apart.
inline int titleX(int m) {
  int x = 5;
  for (int k = 0; k < m; k++) x += (int)strlen(kTitles[k]) * charWidth + 9 + 5;
  return x;
}

inline void press(BWindow *w, BPoint p) {
  livetest::clickAt(w, p);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

// Opens the menu, moves down to the entry and lets go there.
inline void choose(BWindow *w, int m, int entry) {
  BPoint title(titleX(m) + 8, 3 + (lineHeight + 3) / 2);
  BPoint item(titleX(m) + 20, lineHeight + 5 + entry * lineHeight + lineHeight / 2);
  test_kit::MouseMove(w, title);
  test_kit::MouseDown(w, title);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::MouseMove(w, item);
  test_kit::MouseUp(w, item);
}

// Replaces the texts of a prompt of several lines (null keeps a line) and
// presses its "Ok".
inline void answerLines(const char *title, int n, std::vector<const char *> texts) {
  BWindow *w = livetest::dialog(title);
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < n; i++) {
    if (i < (int)texts.size() && texts[i]) {
      test_kit::TypeKey(w, server::kRawEnd);  // Tab leaves the caret at the start
      for (int k = 0; k < 12; k++) test_kit::TypeKey(w, server::kRawBackspace);
      test_kit::TypeText(w, texts[i]);
    }
    test_kit::TypeKey(w, server::kRawTab);
  }
  press(w, BPoint(150, 30 * n + 27));
}

// "Ok" of the editor's warning box.
inline void acknowledge() {
  BWindow *w = livetest::dialog("Image editor");
  ASSERT_NE(w, nullptr);
  test_kit::Capture shot = livetest::shown(w);
  press(w, BPoint(155, shot.height - 20));
}

inline int pixel(const rasterDef *r, int c, int row) { return r->pixels[row * r->width + c]; }

}  // namespace imgeditlive
