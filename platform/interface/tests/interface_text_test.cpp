// Text: every edit passing through InsertText and DeleteText, caret and
// selection keys, paging, keys in read-only fields and filtered
// characters, the byte limit at character boundaries, wrapping and
// positions, hidden typing, the clipboard keys, the text control's
// messages, and where the keys go: never into a hidden field, into the
// field clicked.
#include <Message.h>
#include <ScrollView.h>
#include <TabView.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

const uint32 kRawHome = 0x20, kRawEnd = 0x35, kRawLeft = 0x61, kRawRight = 0x63, kRawUp = 0x57,
             kRawDown = 0x62, kRawBackspace = 0x1e, kRawDelete = 0x34, kRawEnter = 0x47,
             kRawA = 0x3c, kRawS = 0x3d, kRawX = 0x4d, kRawC = 0x4e, kRawV = 0x4f,
             kRawPageUp = 0x21, kRawPageDown = 0x36;
const uint32 kShift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
const uint32 kCommand = B_COMMAND_KEY | B_LEFT_COMMAND_KEY;

typedef std::vector<std::string> Lines;

// A text view that logs each edit as "+offset:text" or "-from:to".
class CountingText : public BTextView {
 public:
  explicit CountingText(BRect frame)
      : BTextView(frame, "text", frame.OffsetToCopy(0, 0).InsetByCopy(2, 2), B_FOLLOW_NONE) {}
  Lines edits;

 protected:
  void InsertText(const char* text, int32 length, int32 offset,
                  const text_run_array* runs) override {
    edits.push_back("+" + std::to_string(offset) + ":" + std::string(text, (size_t)length));
    BTextView::InsertText(text, length, offset, runs);
  }
  void DeleteText(int32 from, int32 to) override {
    edits.push_back("-" + std::to_string(from) + ":" + std::to_string(to));
    BTextView::DeleteText(from, to);
  }
};

// A window holding one text view with the focus.
struct TextWindow {
  explicit TextWindow(const char* title) {
    window = new BWindow(BRect(50, 50, 349, 249), title, B_TITLED_WINDOW, 0);
    text = new CountingText(BRect(10, 10, 209, 109));
    window->AddChild(text);
    text->MakeFocus(true);
    window->Show();
  }
  ~TextWindow() {
    if (window->Lock()) window->Quit();
  }
  // Under the lock: the text, the selection and the edits since last time.
  std::string State(Lines* edits = nullptr) {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_TRUE(window->Lock());
    int32 start, end;
    text->GetSelection(&start, &end);
    std::string state =
        std::string(text->Text()) + " [" + std::to_string(start) + "," + std::to_string(end) + "]";
    if (edits != nullptr) *edits = text->edits;
    text->edits.clear();
    window->Unlock();
    return state;
  }
  BWindow* window;
  CountingText* text;
};

TEST(TextView, EveryEditPassesThroughInsertTextAndDeleteText) {
  TextWindow w("edits");
  Lines edits;
  test_kit::TypeText(w.window, "ab");
  EXPECT_EQ(w.State(&edits), "ab [2,2]");
  EXPECT_EQ(edits, (Lines{"+0:a", "+1:b"}));

  test_kit::TypeKey(w.window, kRawBackspace);
  test_kit::TypeKey(w.window, kRawHome);
  test_kit::TypeKey(w.window, kRawDelete);
  EXPECT_EQ(w.State(&edits), " [0,0]");
  EXPECT_EQ(edits, (Lines{"-1:2", "-0:1"}));

  // Select all, copy, type over it, paste twice, cut all.
  test_kit::TypeText(w.window, "xy");
  test_kit::TypeKey(w.window, kRawA, kCommand);
  test_kit::TypeKey(w.window, kRawC, kCommand);
  test_kit::TypeText(w.window, "z");
  test_kit::TypeKey(w.window, kRawV, kCommand);
  test_kit::TypeKey(w.window, kRawV, kCommand);
  EXPECT_EQ(w.State(&edits), "zxyxy [5,5]");
  EXPECT_EQ(edits, (Lines{"+0:x", "+1:y", "-0:2", "+0:z", "+1:xy", "+3:xy"}));
  test_kit::TypeKey(w.window, kRawA, kCommand);
  test_kit::TypeKey(w.window, kRawX, kCommand);
  EXPECT_EQ(w.State(&edits), " [0,0]");
  EXPECT_EQ(edits, (Lines{"-0:5"}));

  // Command with a letter that is no shortcut types nothing.
  test_kit::TypeKey(w.window, kRawS, kCommand);
  EXPECT_EQ(w.State(&edits), " [0,0]");
  EXPECT_TRUE(edits.empty());

  ASSERT_TRUE(w.window->Lock());
  w.text->SetText("new");
  w.text->Insert(3, "er", 2);
  w.text->Delete(0, 1);
  w.window->Unlock();
  EXPECT_EQ(w.State(&edits), "ewer [0,0]");
  EXPECT_EQ(edits, (Lines{"+0:new", "+3:er", "-0:1"}));

  // Text inserted before a selection moves both its ends on.
  ASSERT_TRUE(w.window->Lock());
  w.text->Select(1, 3);
  w.text->Insert(0, "ab", 2);
  w.window->Unlock();
  EXPECT_EQ(w.State(&edits), "abewer [3,5]");
}

TEST(TextView, CaretKeysMoveAndShiftExtendsFromTheAnchor) {
  TextWindow w("caret");
  ASSERT_TRUE(w.window->Lock());
  w.text->SetWordWrap(false);
  w.text->SetText("hello world\nsecond line");
  w.text->Select(6, 6);
  w.window->Unlock();
  struct Step {
    uint32 key;
    uint32 modifiers;
    const char* selection;
  };
  const Step steps[] = {
      {kRawRight, 0, "[7,7]"},       {kRawRight, kShift, "[7,8]"}, {kRawRight, kShift, "[7,9]"},
      {kRawLeft, kShift, "[7,8]"},   {kRawLeft, kShift, "[7,7]"},  {kRawLeft, kShift, "[6,7]"},
      {kRawRight, 0, "[7,7]"},       {kRawEnd, 0, "[11,11]"},      {kRawDown, 0, "[23,23]"},
      {kRawHome, kShift, "[12,23]"}, {kRawUp, 0, "[0,0]"},         {kRawLeft, 0, "[0,0]"},
      {kRawDown, kShift, "[0,12]"},  {kRawLeft, 0, "[0,0]"},
  };
  for (const Step& step : steps) {
    test_kit::TypeKey(w.window, step.key, step.modifiers);
    const std::string state = w.State();
    EXPECT_EQ(state.substr(state.find('[')), step.selection) << step.key;
  }
}

// Page Down and Up move the caret a view's height at the same x, Shift
// extending from the anchor.
TEST(TextView, PageKeysMoveTheCaretAViewsHeight) {
  TextWindow w("paging");
  std::string text;
  for (int i = 0; i < 40; i++) text += "line" + std::to_string(i % 10) + "\n";
  ASSERT_TRUE(w.window->Lock());
  w.text->SetWordWrap(false);
  w.text->SetText(text.c_str());
  w.text->Select(0, 0);
  const int32 linesPerPage = (int32)((w.text->Bounds().Height() + 1) / w.text->LineHeight());
  w.window->Unlock();
  ASSERT_GT(linesPerPage, 1);
  const std::string down = "[" + std::to_string(linesPerPage * 6) + ",";
  test_kit::TypeKey(w.window, kRawPageDown);
  EXPECT_EQ(w.State().substr(text.size() + 1), down + std::to_string(linesPerPage * 6) + "]");
  test_kit::TypeKey(w.window, kRawPageDown, kShift);
  EXPECT_EQ(w.State().substr(text.size() + 1), down + std::to_string(linesPerPage * 12) + "]");
  test_kit::TypeKey(w.window, kRawPageUp, kShift);
  test_kit::TypeKey(w.window, kRawPageUp);
  EXPECT_EQ(w.State().substr(text.size() + 1), "[0,0]");
}

// A field that cannot be edited still moves its caret and selects, but
// types and erases nothing; Command with Shift takes the shortcut's
// capital; a disallowed character is not typed, Tab is.
TEST(TextView, KeysFollowTheFieldsSettings) {
  TextWindow w("settings");
  ASSERT_TRUE(w.window->Lock());
  w.text->SetText("abc");
  w.text->Select(3, 3);
  w.text->MakeEditable(false);
  w.window->Unlock();
  test_kit::TypeText(w.window, "x");
  test_kit::TypeKey(w.window, kRawBackspace);
  test_kit::TypeKey(w.window, kRawLeft);
  test_kit::TypeKey(w.window, kRawDelete);
  EXPECT_EQ(w.State(), "abc [2,2]");
  test_kit::TypeKey(w.window, kRawA, kCommand | kShift);
  EXPECT_EQ(w.State(), "abc [0,3]");
  ASSERT_TRUE(w.window->Lock());
  w.text->MakeEditable(true);
  w.text->DisallowChar('q');
  w.text->Select(3, 3);
  w.window->Unlock();
  test_kit::TypeText(w.window, "dq\te");
  EXPECT_EQ(w.State(), "abcd\te [6,6]");
}

TEST(TextView, TheByteLimitCutsInsertionsAtACharacterBoundary) {
  TextWindow w("limit");
  ASSERT_TRUE(w.window->Lock());
  w.text->SetMaxBytes(5);
  w.text->SetText("abc");
  w.text->Select(3, 3);
  w.text->Insert("d\xc3\xa9");  // "dé": 3 bytes, 2 fit, the é does not
  EXPECT_STREQ(w.text->Text(), "abcd");
  w.window->Unlock();
  test_kit::TypeText(w.window, "ef");
  EXPECT_EQ(w.State(), "abcde [5,5]");
  // A character is deleted whole.
  ASSERT_TRUE(w.window->Lock());
  w.text->SetText("a\xc3\xa9");
  w.text->Select(3, 3);
  w.window->Unlock();
  test_kit::TypeKey(w.window, kRawBackspace);
  EXPECT_EQ(w.State(), "a [1,1]");
}

TEST(TextView, WrappedLinesBreakAfterSpacesAndPositionsRoundTrip) {
  TextWindow w("wrap");
  ASSERT_TRUE(w.window->Lock());
  CountingText* text = w.text;
  const float wordWidth = text->StringWidth("word ");
  text->SetTextRect(BRect(0, 0, wordWidth * 2.5f, 200));
  text->SetText("word word word word\nx");
  EXPECT_EQ(text->CountLines(), 3);
  EXPECT_EQ(text->OffsetAt(1), 10);  // "word word " then "word word"
  EXPECT_EQ(text->OffsetAt(2), 20);
  EXPECT_EQ(text->LineAt(12), 1);
  for (int32 offset : {0, 3, 10, 14, 19, 20, 21}) {
    float height = 0;
    const BPoint point = text->PointAt(offset, &height);
    EXPECT_EQ(height, text->LineHeight());
    EXPECT_EQ(text->OffsetAt(point + BPoint(0.4f, 1)), offset) << offset;
  }
  EXPECT_FLOAT_EQ(text->LineWidth(2), text->StringWidth("x"));
  EXPECT_EQ(text->LineWidth(3), 0) << "no such line";
  text->SetWordWrap(false);
  EXPECT_EQ(text->CountLines(), 2);
  EXPECT_EQ(text->TextHeight(0, 1), 2 * text->LineHeight());
  w.window->Unlock();
}

TEST(TextView, AScrollBarSpansTheLinesAndFollowsScrollToOffset) {
  BWindow* window = new BWindow(BRect(50, 50, 349, 249), "log", B_TITLED_WINDOW, 0);
  BTextView* text =
      new BTextView(BRect(0, 0, 199, 99), "log", BRect(0, 0, 199, 99), B_FOLLOW_ALL_SIDES);
  BScrollView* scroller = new BScrollView("scroller", text, B_FOLLOW_ALL_SIDES, 0, false, true);
  window->AddChild(scroller);
  window->Show();
  ASSERT_TRUE(window->Lock());
  std::string lines;
  for (int i = 0; i < 30; i++) lines += "line " + std::to_string(i) + "\n";
  text->Insert(lines.c_str());
  const float lineHeight = text->LineHeight();
  BScrollBar* bar = scroller->ScrollBar(B_VERTICAL);
  float min, max;
  bar->GetRange(&min, &max);
  EXPECT_EQ(max, 31 * lineHeight - 100);  // 30 lines and the empty last one
  text->ScrollToOffset(text->TextLength());
  EXPECT_EQ(bar->Value(), max);
  EXPECT_EQ(text->Bounds().bottom, 31 * lineHeight - 1);
  window->Quit();
}

TEST(TextView, HiddenTypingDrawsStarsAndCopiesNothing) {
  BWindow* window = new BWindow(BRect(50, 50, 349, 149), "hidden", B_TITLED_WINDOW, 0);
  CountingText* hidden = new CountingText(BRect(0, 0, 99, 29));
  CountingText* stars = new CountingText(BRect(0, 40, 99, 69));
  window->AddChild(hidden);
  window->AddChild(stars);
  hidden->HideTyping(true);
  hidden->SetText("p\xc3\xa4w");  // three characters, four bytes
  stars->SetText("***");
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::Capture capture;
  ASSERT_TRUE(test_kit::ReadPixels(window, &capture));
  int32 differ = 0, ink = 0;
  for (int32 y = 0; y < 30; y++)
    for (int32 x = 0; x < 100; x++) {
      differ += capture.At(x, y) != capture.At(x, y + 40);
      ink += capture.At(x, y) != 0xffffffU;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(ink, 10);

  // Copied from the plain field, then "copied" from the hidden one, then
  // pasted: the clipboard still holds the plain field's text.
  auto focus = [&](CountingText* view) {
    ASSERT_TRUE(window->Lock());
    view->MakeFocus(true);
    window->Unlock();
  };
  focus(stars);
  test_kit::TypeKey(window, kRawA, kCommand);
  test_kit::TypeKey(window, kRawC, kCommand);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  focus(hidden);
  test_kit::TypeKey(window, kRawA, kCommand);
  test_kit::TypeKey(window, kRawC, kCommand);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  focus(stars);
  test_kit::TypeKey(window, kRawA, kCommand);
  test_kit::TypeKey(window, kRawV, kCommand);
  test_kit::TypeKey(window, kRawV, kCommand);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_STREQ(stars->Text(), "******");
  EXPECT_STREQ(hidden->Text(), "p\xc3\xa4w");
  window->Quit();
}

// A window logging the codes of the text control's messages.
class FieldWindow : public BWindow {
 public:
  FieldWindow() : BWindow(BRect(50, 50, 349, 149), "field", B_TITLED_WINDOW, 0) {}
  void MessageReceived(BMessage* message) override {
    void* source = nullptr;
    if (message->FindPointer("source", &source) != B_OK) {
      BWindow::MessageReceived(message);
      return;
    }
    const uint32 w = message->what;
    const std::string line{(char)(w >> 24), (char)(w >> 16), (char)(w >> 8), (char)w};
    std::lock_guard<std::mutex> lock(fMutex);
    fLog.push_back(line);
  }
  Lines Take() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    std::lock_guard<std::mutex> lock(fMutex);
    Lines lines;
    lines.swap(fLog);
    return lines;
  }

 private:
  std::mutex fMutex;
  Lines fLog;
};

TEST(TextControl, PostsItsMessageOnEnterOrFocusLossOnlyWhenTheTextChanged) {
  FieldWindow* window = new FieldWindow();
  BTextControl* field =
      new BTextControl(BRect(10, 10, 200, 30), "name", "Name:", "old", new BMessage('done'));
  field->SetModificationMessage(new BMessage('edit'));
  BTextControl* other = new BTextControl(BRect(10, 40, 200, 60), "other", nullptr, "", nullptr);
  window->AddChild(field);
  window->AddChild(other);
  window->Show();
  ASSERT_TRUE(window->Lock());
  EXPECT_GT(field->Divider(), 0);
  EXPECT_EQ(other->Divider(), 0);
  field->MakeFocus(true);
  EXPECT_TRUE(field->TextView()->IsFocus());
  field->TextView()->SelectAll();
  window->Unlock();

  test_kit::TypeKey(window, kRawEnter);  // unchanged: nothing
  test_kit::TypeText(window, "ab");
  test_kit::TypeKey(window, kRawEnter);
  test_kit::TypeKey(window, kRawEnter);  // unchanged since the last post
  EXPECT_EQ(window->Take(), (Lines{"edit", "edit", "edit", "done"}));

  // Enter selected everything: "c" replaces it (two edits).
  test_kit::TypeText(window, "c");
  test_kit::Click(window, BPoint(100, 50));  // the other field takes the focus
  EXPECT_EQ(window->Take(), (Lines{"edit", "edit", "done"}));
  ASSERT_TRUE(window->Lock());
  EXPECT_STREQ(field->Text(), "c");
  EXPECT_TRUE(other->TextView()->IsFocus());
  window->Unlock();

  ASSERT_TRUE(window->Lock());
  field->SetText("set\nby program");
  EXPECT_STREQ(field->Text(), "set by program");  // one line
  field->MakeFocus(true);
  window->Unlock();
  test_kit::TypeKey(window, kRawEnter);
  EXPECT_EQ(window->Take(), Lines{});
  if (window->Lock()) window->Quit();
}

// A field on a page, inside a box on it, on a tab view with a second page:
// the keys typed reach the field while it is shown, and nothing once it is
// hidden whichever way, also when asked to take the focus while hidden.
TEST(Focus, AHiddenFieldNeverKeepsTheKeys) {
  struct Way {
    const char* name;
    void (*hide)(BTabView* tabs, BView* box, BTextControl* field);
  } ways[] = {
      {"another tab selected", [](BTabView* tabs, BView*, BTextControl*) { tabs->Select(1); }},
      {"the box around it hidden", [](BTabView*, BView* box, BTextControl*) { box->Hide(); }},
      {"the field hidden", [](BTabView*, BView*, BTextControl* field) { field->Hide(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    FieldWindow* window = new FieldWindow();
    BTabView* tabs = new BTabView(window->Bounds(), "tabs");
    BView* page = new BView(BRect(0, 0, 280, 60), "page", B_FOLLOW_ALL, 0);
    BView* box = new BView(BRect(0, 0, 250, 40), "box", B_FOLLOW_ALL, 0);
    BTextControl* field = new BTextControl(BRect(5, 5, 200, 25), "field", nullptr, "", nullptr);
    box->AddChild(field);
    page->AddChild(box);
    tabs->AddTab(page);
    tabs->AddTab(new BView(BRect(0, 0, 280, 60), "other", B_FOLLOW_ALL, 0));
    window->AddChild(tabs);
    window->Show();
    ASSERT_TRUE(window->Lock());
    field->MakeFocus(true);
    window->Unlock();
    test_kit::TypeText(window, "a");
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(window->Lock());
    way.hide(tabs, box, field);
    EXPECT_EQ(window->CurrentFocus(), nullptr);
    field->MakeFocus(true);
    EXPECT_EQ(window->CurrentFocus(), nullptr);
    window->Unlock();
    test_kit::TypeText(window, "b");
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(window->Lock());
    EXPECT_STREQ(field->Text(), "a");
    window->Quit();
  }
}

// Where a click puts the keys: a text control clicked on its label or the
// edge of its well, an editable text view that Tab does not reach; a
// disabled control neither keeps the focus nor takes it.
TEST(Focus, AClickOnATextFieldTakesTheKeys) {
  FieldWindow* window = new FieldWindow();
  BTextControl* labelled =
      new BTextControl(BRect(10, 10, 200, 30), "labelled", "Name:", "", nullptr);
  BTextView* plain = new BTextView(BRect(10, 40, 200, 60), "plain", BRect(0, 0, 190, 20),
                                   B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  BTextControl* disabled =
      new BTextControl(BRect(10, 70, 200, 90), "disabled", nullptr, "", nullptr);
  window->AddChild(labelled);
  window->AddChild(plain);
  window->AddChild(disabled);
  window->Show();
  ASSERT_TRUE(window->Lock());
  const float well = 10 + labelled->Divider() + 10;
  window->Unlock();
  struct Step {
    const char* name;
    BPoint where;  // in the window
    const char* typed;
    const char *labelledText, *plainText, *disabledText;
  } steps[] = {
      {"the label", BPoint(14, 20), "a", "a", "", ""},
      {"the plain view", BPoint(100, 50), "b", "a", "b", ""},
      {"the edge of the well", BPoint(well, 11), "c", "ac", "b", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    test_kit::Click(window, step.where);
    test_kit::TypeText(window, step.typed);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(window->Lock());
    EXPECT_STREQ(labelled->Text(), step.labelledText);
    EXPECT_STREQ(plain->Text(), step.plainText);
    EXPECT_STREQ(disabled->Text(), step.disabledText);
    window->Unlock();
  }

  ASSERT_TRUE(window->Lock());
  disabled->MakeFocus(true);
  disabled->SetEnabled(false);
  EXPECT_EQ(window->CurrentFocus(), nullptr);
  window->Unlock();
  test_kit::Click(window, BPoint(100, 80));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->CurrentFocus(), nullptr);
  window->Quit();
}

}  // namespace
