/* The modal prompts over the port in memory: their window and widget
   layout, the keys and buttons that end them, and what they hand back.
   Each dialog runs its real modal loop; a timer record queued before the
   call acts, once the dialog's window is open, as the user would. */
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <string>

#include "askstring.h"
#include "buttonkinds.h"

namespace {

std::function<void()> userAction;

void runUserAction(void *) {
  if (userAction) userAction();
}

class Prompts : public ::testing::Test {
 protected:
  ScopedKinds kinds;

  void SetUp() override {
    fakePortReset();
    installButtonKinds(kinds);
    userAction = nullptr;
  }
  void TearDown() override {
    userAction = nullptr;
    freeGraphobj();
  }

  /* Runs the action inside the next modal loop, once its window is open. */
  static void whenOpen(std::function<void()> action) {
    userAction = std::move(action);
    fakePostTimer(runUserAction, nullptr);
  }
  static grWindowDef *dialog() { return grWindowList ? (grWindowDef *)grWindowList->element : nullptr; }
  static int dialogId() { return dialog() ? dialog()->id : 0; }
  static void key(int k) { fakePostEvent(dialogId(), grEvKey, 0, 0, k); }
  static void type(const std::string &s) {
    for (char c : s) key((unsigned char)c);
  }
  static void click(int x, int y) {
    fakePostEvent(dialogId(), grEvButtonDown, x, y, 0);
    fakePostEvent(dialogId(), grEvButtonUp, x, y, 0);
  }
  /* The dialog's objects of one kind, in the order they were added. */
  static std::vector<grObjDef *> objectsOf(int type) {
    std::vector<grObjDef *> found;
    for (listDef *node = dialog()->objects; node; node = node->next) {
      grObjDef *o = (grObjDef *)node->element;
      if (o->type == type) found.insert(found.begin(), o);
    }
    return found;
  }
};

TEST_F(Prompts, AskStringOpensCentredAndEnterReturnsTheText) {
  fakeWindowDef opened{};
  std::vector<int> kinds;
  inputDef input{};
  buttonDef ok{};
  promptDef label{};
  whenOpen([&] {
    opened = *fakeWindow(dialogId());
    for (listDef *node = dialog()->objects; node; node = node->next)
      kinds.insert(kinds.begin(), ((grObjDef *)node->element)->type);
    input = *(inputDef *)objectsOf(grInput)[0];
    ok = *(buttonDef *)objectsOf(grButton)[0];
    label = *(promptDef *)objectsOf(grPrompt)[0];
    type("de");
    key(13);
  });
  char *answer = askString("Name", "Your name:", "abc");
  EXPECT_STREQ(answer, "de"); /* typed over the selected default */
  EXPECT_EQ(opened.title, "Name");
  EXPECT_EQ(opened.xCode, 4);
  EXPECT_EQ(opened.yCode, 4);
  EXPECT_EQ(opened.width, 300);
  EXPECT_EQ(opened.height, 100);
  EXPECT_EQ(kinds, (std::vector<int>{grButton, grInput, grPrompt}));
  EXPECT_EQ((std::vector<int>{ok.x, ok.y, ok.width, ok.height}), (std::vector<int>{125, 70, 50, 20}));
  EXPECT_STREQ(ok.text, "Ok");
  EXPECT_EQ((std::vector<int>{label.x, label.y}), (std::vector<int>{10, 10}));
  EXPECT_STREQ(label.text, "Your name:");
  EXPECT_EQ((std::vector<int>{input.x, input.y, input.width, input.height, input.resize}),
            (std::vector<int>{10, 30, 280, inputHeight(), GR_RESIZE_WIDTH}));
  EXPECT_EQ(input.cursor, 3); /* at the end of the default */
  EXPECT_EQ(input.selected, 1);
  EXPECT_EQ(input.hasFocus, 1);
  EXPECT_EQ(input.editable, 1);
  EXPECT_EQ(fakeOpenCount(), 0);
  EXPECT_EQ(grModalDepth, 0);
  EXPECT_EQ(dialog(), nullptr);
}

TEST_F(Prompts, AskStringKeysReachTheFieldWhereverTheFocusIs) {
  whenOpen([] {
    /* The Ok button's press commits the field, whose enter callback closes
       the dialog: the press alone answers. Before that, keys typed while
       the pointer rests anywhere still go to the field. */
    fakePostEvent(dialogId(), grEvMove, 150, 80, 0);
    type("xy");
    key(grKeyLeft);
    key(8);
    click(150, 80);
  });
  EXPECT_STREQ(askString("T", "P", "a"), "y");
}

TEST_F(Prompts, AskStringSelectsTheDefaultSoTypingReplacesItAndACaretKeyKeepsIt) {
  struct Case {
    const char *what;
    std::vector<int> keys;
    const char *answer;
  } cases[] = {
      {"typed over", {'a', 'r', 'm'}, "arm"},
      {"End, then typed", {grKeyEnd, 'a', 'r', 'm'}, "bonearm"},
      {"Home, then typed", {grKeyHome, 'a', 'r', 'm'}, "armbone"},
      {"Left, then typed", {grKeyLeft, 's'}, "bonse"},
      {"Backspace", {8}, ""},
      {"Delete, then typed", {grKeyDelete, 'x'}, "x"},
      {"a key that is no character", {grKeyInsert, 'x'}, "x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    whenOpen([&c] {
      for (int k : c.keys) key(k);
      key(13);
    });
    EXPECT_STREQ(askString("Bone", "Name:", "bone"), c.answer);
  }

  /* A click in the field puts the caret there and keeps the text. */
  whenOpen([] {
    click(10 + 3 + 2 * 7 + 1, 35);
    type("-");
    key(13);
  });
  EXPECT_STREQ(askString("Bone", "Name:", "bone"), "bo-ne");
}

TEST_F(Prompts, TheSelectedDefaultIsDrawnWhiteOnABlueBar) {
  std::vector<std::string> log;
  whenOpen([&] {
    mainRedraw(dialogId(), 0);
    log = fakeLog;
    key(13);
  });
  askString("Bone", "Name:", "bone");
  int id = 0;
  for (const std::string &l : log)
    if (l.rfind("rect ", 0) == 0) id = std::stoi(l.substr(5));
  ASSERT_NE(id, 0);
  /* The bar under the four characters, the caret after them left visible;
     then the text again in white. */
  std::string bar = "rect " + std::to_string(id) + ": 13 33 40 " + std::to_string(30 + inputHeight() - 3);
  auto at = std::find(log.begin(), log.end(), bar);
  ASSERT_NE(at, log.end());
  EXPECT_EQ(*(at - 1), "color 5");
  EXPECT_EQ(*(at + 1), "color 215");
  EXPECT_EQ(*(at + 2),
            "string " + std::to_string(id) + ": 13 " + std::to_string((inputHeight() + lineHeight) / 2 + 30) + " bone");
}

TEST_F(Prompts, AskStringWidthFollowsTheLongerTextAndTheDefaultIsCutToTheField) {
  std::string fifty(50, 'd');
  int width = 0;
  whenOpen([&] {
    width = fakeWindow(dialogId())->width;
    fakePostClose(dialogId()); /* the close box answers too */
  });
  EXPECT_EQ(std::string(askString("T", "short", fifty.c_str())), fifty);
  EXPECT_EQ(width, 50 * 7 + 20);

  whenOpen([&] { width = fakeWindow(dialogId())->width; });
  askString("T", std::string(60, 'p').c_str(), "");
  EXPECT_EQ(width, 60 * 7 + 20);

  /* A default longer than the field holds is cut, never copied past it. */
  std::string huge(5000, 'h');
  whenOpen([] { key(13); });
  char *answer = askString("T", "P", huge.c_str());
  EXPECT_EQ(strlen(answer), (size_t)GR_INPUT_SIZE - 1);
  /* A null prompt and default are empty texts; each call holds its three
     objects only. */
  int objects = 0;
  whenOpen([&] {
    width = fakeWindow(dialogId())->width;
    for (listDef *node = dialog()->objects; node; node = node->next) objects++;
    key(13);
  });
  EXPECT_STREQ(askString("T", nullptr, nullptr), "");
  EXPECT_EQ(width, 300);
  EXPECT_EQ(objects, 3);
}

TEST_F(Prompts, AskStringCannotBeReopenedFromWithinItself) {
  std::string inner;
  whenOpen([&] {
    inner = askString("Again", "P", "inner default");
    key(13);
  });
  EXPECT_STREQ(askString("T", "P", "outer"), "outer");
  EXPECT_EQ(inner, "inner default");
}

TEST_F(Prompts, AskMultipleStringsLaysOutLinesAndTabCyclesTheFocus) {
  askStringEntryDef entries[3];
  memset(entries, 0, sizeof entries);
  entries[0].prompt = "Height of it:";
  entries[1].prompt = "Width:";
  entries[2].prompt = "D:";
  strcpy(entries[0].answer, "10");
  memset(entries[2].answer, 'z', ASK_ANSWER_SIZE); /* no terminator at all */
  fakeWindowDef opened{};
  std::vector<grObjDef> prompts, inputs;
  grObjDef ok{};
  std::vector<int> focusAfterTabs;
  whenOpen([&] {
    opened = *fakeWindow(dialogId());
    for (grObjDef *o : objectsOf(grPrompt)) prompts.push_back(*o);
    for (grObjDef *o : objectsOf(grInput)) inputs.push_back(*o);
    ok = *objectsOf(grButton)[0];
    std::vector<grObjDef *> fields = objectsOf(grInput);
    auto focusIndex = [fields] {
      for (size_t i = 0; i < fields.size(); i++)
        if (dialog()->focus == fields[i]) return (int)i;
      return -1;
    };
    focusAfterTabs.push_back(focusIndex());
    /* Each Tab is handled before the next record: note where it went. */
    static std::function<void()> note;
    note = [&focusAfterTabs, focusIndex] { focusAfterTabs.push_back(focusIndex()); };
    for (int i = 0; i < 3; i++) {
      key(9);
      fakePostTimer([](void *) { note(); }, nullptr);
    }
    type("5");
    key(13); /* Enter does nothing here */
    key(9);
    key(9);
    key(9); /* back on the first line: its text is selected again */
    type("6");
    key(9);
    type("7");
    click(150, 117); /* Ok */
  });
  askMultipleStrings("Size", 3, entries);

  EXPECT_EQ(opened.width, 300);
  EXPECT_EQ(opened.height, 147);
  EXPECT_EQ(opened.title, "Size");
  EXPECT_EQ((std::vector<int>{ok.x, ok.y, ok.width, ok.height}), (std::vector<int>{125, 107, 50, 20}));
  const int m = 13 * 7; /* the widest prompt */
  ASSERT_EQ(prompts.size(), 3u);
  ASSERT_EQ(inputs.size(), 3u);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(prompts[i].x, 10);
    EXPECT_EQ(prompts[i].y, 10 + 30 * i);
    EXPECT_EQ(inputs[i].x, m + 20);
    EXPECT_EQ(inputs[i].y, 7 + 30 * i);
    EXPECT_EQ(inputs[i].width, 300 - (m + 20));
    EXPECT_EQ(inputs[i].height, inputHeight());
    EXPECT_EQ(inputs[i].resize, GR_RESIZE_WIDTH);
  }
  EXPECT_EQ(focusAfterTabs, (std::vector<int>{0, 1, 2, 0}));
  /* Each line's text is selected when the focus reaches it: typing
     replaces it. */
  EXPECT_STREQ(entries[0].answer, "6");
  EXPECT_STREQ(entries[1].answer, "7");
  EXPECT_EQ(strlen(entries[2].answer), (size_t)ASK_ANSWER_SIZE - 1);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(grModalDepth, 0);
}

TEST_F(Prompts, AskMultipleStringsKeepsTheAnswersWhenClosedByTheCloseBox) {
  askStringEntryDef entry;
  memset(&entry, 0, sizeof entry);
  entry.prompt = "";
  strcpy(entry.answer, "old");
  int x = 0;
  whenOpen([&] {
    x = objectsOf(grInput)[0]->x; /* no prompt: 20 */
    type("new ");
    fakePostClose(dialogId());
  });
  askMultipleStrings("One", 1, &entry);
  EXPECT_STREQ(entry.answer, "new ");
  EXPECT_EQ(x, 20);
  /* No entries (or fewer): just the button, and Tab goes nowhere. */
  for (int n : {0, -1}) {
    int height = 0;
    whenOpen([&] {
      height = fakeWindow(dialogId())->height;
      key(9);
      click(150, 27);
    });
    askMultipleStrings("None", n, nullptr);
    EXPECT_EQ(height, 57);
    EXPECT_EQ(dialog(), nullptr);
  }
  /* Entries missing: nothing opens. */
  fakeLog.clear();
  askMultipleStrings("Missing", 2, nullptr);
  EXPECT_TRUE(logged("open").empty());
}

/* Tab with the focus on no line goes to the first; the dialog cannot be
   opened from within itself. */
TEST_F(Prompts, AskMultipleStringsTabFromNowhereAndNoSecondDialog) {
  askStringEntryDef entries[2];
  memset(entries, 0, sizeof entries);
  entries[0].prompt = "A:";
  entries[1].prompt = "B:";
  askStringEntryDef inner;
  memset(&inner, 0, sizeof inner);
  inner.prompt = "C:";
  strcpy(inner.answer, "kept");
  int opened = 0;
  whenOpen([&] {
    askMultipleStrings("Inner", 1, &inner);
    opened = fakeOpenCount();
    setFocus(dialog(), nullptr);
    key(9);
    type("Q");
    click(150, 77);
  });
  askMultipleStrings("Two", 2, entries);
  EXPECT_STREQ(entries[0].answer, "Q");
  EXPECT_STREQ(entries[1].answer, "");
  EXPECT_STREQ(inner.answer, "kept");
  EXPECT_EQ(opened, 1);
}

TEST_F(Prompts, WarningButtonsAreSpreadEvenlyAndReturnTheirNumber) {
  struct Case {
    const char *message, *b1, *b2, *b3;
    int width, height, buttonY;
    std::vector<int> xs, widths;
    int press; /* the button the user presses */
  } cases[] = {
      {"Sure?", "Yes", "No", nullptr, 310, 67, 37, {56, 182}, {70, 70}, 2},
      /* The third label counts only with the second. */
      {"Sure?", "Ok", nullptr, "Other", 310, 67, 37, {120}, {70}, 1},
      /* Two lines of text: buttons at 2 x lineHeight + 20. */
      {"one two three four five six seven eight nine ten eleven twelve thirteen fourteen",
       "A",
       "B",
       "C",
       310,
       84,
       54,
       {25, 120, 215},
       {70, 70, 70},
       3},
      /* A label of 63 pixels: 73 wide; of 56: still 70. */
      {"Sure?", "Overwrite", "Keep one", nullptr, 310, 67, 37, {55, 183}, {73, 70}, 1},
      /* Wide labels widen the buttons and then the window. */
      {"x",
       "A rather long label here",
       "Another long label as well",
       "And a third long one",
       40 + 178 + 192 + 150,
       67,
       37,
       {10, 198, 400},
       {178, 192, 150},
       3},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.b1);
    fakeWindowDef opened{};
    std::vector<grObjDef> buttons;
    std::vector<std::string> labels;
    grObjDef text{};
    whenOpen([&] {
      opened = *fakeWindow(dialogId());
      for (grObjDef *o : objectsOf(grButton)) {
        buttons.push_back(*o);
        labels.push_back(((buttonDef *)o)->text ? ((buttonDef *)o)->text : "");
      }
      text = *objectsOf(grText)[0];
      const grObjDef &b = buttons[c.press - 1];
      click(b.x + b.width / 2, b.y + 10);
    });
    EXPECT_EQ(displayWarningMsg("Warning", c.message, c.b1, c.b2, c.b3), c.press);
    EXPECT_EQ(opened.width, c.width);
    EXPECT_EQ(opened.height, c.height);
    ASSERT_EQ(buttons.size(), c.xs.size());
    const char *given[3] = {c.b1, c.b2, c.b3};
    for (size_t i = 0; i < buttons.size(); i++) {
      EXPECT_EQ(labels[i], given[i]);
      EXPECT_EQ(buttons[i].x, c.xs[i]);
      EXPECT_EQ(buttons[i].y, c.buttonY);
      EXPECT_EQ(buttons[i].width, c.widths[i]);
      EXPECT_EQ(buttons[i].height, 20);
    }
    EXPECT_EQ((std::vector<int>{text.x, text.y, text.width, text.height}), (std::vector<int>{10, 10, c.width - 20, 0}));
    EXPECT_EQ(dialog(), nullptr);
  }
}

TEST_F(Prompts, WarningKeepsItsLayoutWhenResizedAndClosingAnswersNoButton) {
  std::vector<grObjDef> buttons;
  grObjDef text{};
  whenOpen([&] {
    fakePostEvent(dialogId(), grEvResize, 400, 120, 0);
    static std::function<void()> look;
    look = [&] {
      for (grObjDef *o : objectsOf(grButton)) buttons.push_back(*o);
      text = *objectsOf(grText)[0];
      fakePostClose(dialogId());
    };
    fakePostTimer([](void *) { look(); }, nullptr);
  });
  EXPECT_EQ(displayWarningMsg("W", "Message", "Yes", "No", nullptr), 0);
  ASSERT_EQ(buttons.size(), 2u);
  /* g = (400 - 140) / 3 = 86 */
  EXPECT_EQ(buttons[0].x, 86);
  EXPECT_EQ(buttons[1].x, 86 + 70 + 86);
  EXPECT_EQ(buttons[0].y, 90);
  EXPECT_EQ((std::vector<int>{text.x, text.y, text.width, text.height}), (std::vector<int>{10, 10, 380, 70}));

  /* The dialog cannot be opened from within itself: 0 at once. */
  int inner = -1;
  bool innerOpened = true;
  std::string shown;
  whenOpen([&] {
    fakeLog.clear();
    inner = displayWarningMsg("Again", "Inner", "Ok", nullptr, nullptr);
    innerOpened = !logged("open").empty();
    shown = ((textDef *)objectsOf(grText)[0])->text;
    fakePostClose(dialogId());
  });
  displayWarningMsg("W", "Message", "Ok", nullptr, nullptr);
  EXPECT_EQ(inner, 0);
  EXPECT_FALSE(innerOpened);
  EXPECT_EQ(shown, "Message"); /* the open dialog keeps its own */

  /* Without a first label nothing opens. */
  fakeLog.clear();
  EXPECT_EQ(displayWarningMsg("W", "Message", nullptr, "No", nullptr), -1);
  EXPECT_TRUE(logged("open").empty());
}

}  // namespace
