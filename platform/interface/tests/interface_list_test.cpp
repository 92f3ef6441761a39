// Lists: the default keys and clicks of a list view, its selection and
// invocation messages, SelectionChanged on every change and only then,
// rows found by point and frame, the scroll bar following the rows, and a
// stable sort.
#include <ListView.h>
#include <Message.h>
#include <ScrollView.h>
#include <Window.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

const uint32 kRawHome = 0x20, kRawEnd = 0x35, kRawUp = 0x57, kRawDown = 0x62, kRawPageDown = 0x36,
             kRawEnter = 0x47;
const uint32 kShift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
const uint32 kCommand = B_COMMAND_KEY | B_LEFT_COMMAND_KEY;

typedef std::vector<std::string> Lines;

// A text row of a fixed height, so that rows sit at known places.
class Row : public BStringItem {
 public:
  Row(const char* text, float height = 20) : BStringItem(text), fHeight(height) {}
  // The row's own height is set after the base call, so it replaces whatever height the base class
  // took from the font.
  void Update(BView* owner, const BFont* font) override {
    BStringItem::Update(owner, font);
    SetHeight(fHeight);
  }

 private:
  float fHeight;
};

// A list that logs SelectionChanged with the selection, and a window that
// logs the list's messages with their "index" fields.
class LoggingList : public BListView {
 public:
  LoggingList(BRect frame, Lines* log)
      : BListView(frame, "list", B_MULTIPLE_SELECTION_LIST, B_FOLLOW_ALL_SIDES), fLog(log) {}
  // This pushes without the window's mutex. It relies on the list being changed with its window
  // locked, which Take also does before it reads the log.
  void SelectionChanged() override { fLog->push_back("changed " + Selection(this)); }
  // CurrentSelection(i) gives the i-th selected row and a negative number past the last one, which
  // ends the loop. Rows 1 to 3 give "1,2,3"; no selection gives "-".
  static std::string Selection(BListView* list) {
    std::string text;
    for (int32 i = 0, index; (index = list->CurrentSelection(i)) >= 0; i++)
      text += (i ? "," : "") + std::to_string(index);
    return text.empty() ? "-" : text;
  }

 private:
  Lines* fLog;
};

class ListWindow : public BWindow {
 public:
  explicit ListWindow(int32 rows) : BWindow(BRect(50, 50, 249, 250), "list", B_TITLED_WINDOW, 0) {
    // The list shows 100 pixels: five rows of 20.
    list = new LoggingList(BRect(0, 0, 99, 99), &fLog);
    // The list does not own its rows; the window's destructor deletes the ones still in it.
    for (int32 i = 0; i < rows; i++) list->AddItem(new Row(("row " + std::to_string(i)).c_str()));
    list->SetInvocationMessage(new BMessage('invk'));
    list->SetSelectionMessage(new BMessage('slct'));
    scroller = new BScrollView("scroller", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true,
                               B_NO_BORDER);
    AddChild(scroller);
    list->MakeFocus(true);
  }
  // This runs before the base destructor takes the views down, so list is still valid. A row that
  // a test removes is no longer found here, so the test must delete it.
  ~ListWindow() override {
    for (int32 i = 0; i < list->CountItems(); i++) delete list->ItemAt(i);
  }
  void MessageReceived(BMessage* message) override {
    if (message->what != 'invk' && message->what != 'slct') {
      BWindow::MessageReceived(message);
      return;
    }
    std::string line = message->what == 'invk' ? "invoked" : "selection";
    int32 index;
    // Each selected row adds one "index" field. With none the line stays a bare "selection", which
    // is what the tests expect after a deselection.
    for (int32 i = 0; message->FindInt32("index", i, &index) == B_OK; i++)
      line += (i ? "," : " ") + std::to_string(index);
    void* source = nullptr;
    // A wrong sender alters the line, so the exact comparisons in the tests catch it without a
    // check of their own.
    if (message->FindPointer("source", &source) != B_OK || source != list) line += " no-source";
    std::lock_guard<std::mutex> lock(fMutex);
    fLog.push_back(line);
  }
  // The log since last time, and the vertical scroll position.
  Lines Take(float* scrolled = nullptr) {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_TRUE(Lock());
    if (scrolled != nullptr) *scrolled = list->Bounds().top;
    std::lock_guard<std::mutex> lock(fMutex);
    Lines lines;
    // The swap leaves the log empty, so the next Take sees only what happened after this one.
    lines.swap(fLog);
    Unlock();
    return lines;
  }
  LoggingList* list;
  BScrollView* scroller;

 private:
  std::mutex fMutex;
  Lines fLog;
};

TEST(ListView, DefaultKeysMoveExtendScrollAndInvoke) {
  ListWindow* window = new ListWindow(30);
  window->Show();
  struct Step {
    uint32 key;
    uint32 modifiers;
    const char* selection;
    float scrolled;
  };
  // The steps build on each other. The plain Down to row 1 sets the anchor, so the Shift steps
  // grow to 1-3, shrink back to 1 and then grow upward to 0,1. Thirty rows of 20 are 600 pixels,
  // of which 100 show, so End scrolls to 500. Page Down goes from row 0 to 5, whose lower end at
  // 120 needs a scroll of 20; row 10 ends at 220 and needs 120.
  const Step steps[] = {
      {kRawDown, 0, "0", 0},
      {kRawDown, 0, "1", 0},
      {kRawDown, kShift, "1,2", 0},
      {kRawDown, kShift, "1,2,3", 0},
      {kRawUp, kShift, "1,2", 0},
      {kRawUp, kShift, "1", 0},
      {kRawUp, kShift, "0,1", 0},
      {kRawEnd, 0, "29", 500},
      {kRawHome, 0, "0", 0},
      {kRawPageDown, 0, "5", 20},
      {kRawPageDown, kShift, "5,6,7,8,9,10", 120},
  };
  for (const Step& step : steps) {
    test_kit::TypeKey(window, step.key, step.modifiers);
    float scrolled = -1;
    const Lines log = window->Take(&scrolled);
    const std::string selection = step.selection;
    std::string indices = selection;
    // "changed" comes first because the hook is called directly, while the selection message has
    // to pass through the window's queue.
    EXPECT_EQ(log, (Lines{"changed " + selection, "selection " + indices})) << selection;
    EXPECT_EQ(scrolled, step.scrolled) << selection;
  }
  test_kit::TypeKey(window, kRawEnter);
  EXPECT_EQ(window->Take(), (Lines{"invoked 5,6,7,8,9,10"}));
  if (window->Lock()) window->Quit();
}

TEST(ListView, ClicksSelectExtendToggleAndDoubleClicksInvoke) {
  ListWindow* window = new ListWindow(5);
  window->Show();
  struct Step {
    float y;
    uint32 modifiers;
    int32 clicks;
    Lines log;
  };
  // With rows of 20 pixels, y 45 is row 2, 85 row 4, 65 row 3 and 25 row 1. Shift extends from row
  // 2 to row 4; Command takes row 3 out and puts it back. The double click finds its row already
  // selected, so only the invocation is logged.
  const Step steps[] = {
      {45, 0, 1, {"changed 2", "selection 2"}},
      {105, 0, 1, {}},  // below the last row: nothing
      {85, kShift, 1, {"changed 2,3,4", "selection 2,3,4"}},
      {65, kCommand, 1, {"changed 2,4", "selection 2,4"}},
      {65, kCommand, 1, {"changed 2,3,4", "selection 2,3,4"}},
      {25, 0, 1, {"changed 1", "selection 1"}},
      {25, 0, 1, {}},  // the selected row again: no change
      {25, 0, 2, {"invoked 1"}},
  };
  for (const Step& step : steps) {
    test_kit::Click(window, BPoint(30, step.y), B_PRIMARY_MOUSE_BUTTON, step.modifiers,
                    step.clicks);
    EXPECT_EQ(window->Take(), step.log) << step.y;
  }
  if (window->Lock()) window->Quit();
}

TEST(ListView, RemovingRowsShiftsTheSelectionAndReportsOnlyRealChanges) {
  ListWindow* window = new ListWindow(6);
  window->Show();
  ASSERT_TRUE(window->Lock());
  LoggingList* list = window->list;
  list->Select(1, 3, false);
  window->Unlock();
  EXPECT_EQ(window->Take(), (Lines{"changed 1,2,3", "selection 1,2,3"}));

  ASSERT_TRUE(window->Lock());
  // The selected rows 1,2,3 become 0,1,2 but are the same rows, so nothing is logged.
  delete list->RemoveItem(0);  // unselected: the selection moves up, unchanged
  EXPECT_EQ(LoggingList::Selection(list), "0,1,2");
  list->Select(1, 2, true);  // already selected: no change
  EXPECT_EQ(list->RemoveItem(99), nullptr);
  // Of the selected 0,1,2 the middle one goes, and the rows left over are 0,1.
  BListItem* removed = list->RemoveItem(1);  // selected: a change
  delete removed;
  list->DeselectAll();
  list->DeselectAll();
  window->Unlock();
  // Both hooks ran while the test held the lock; the messages were handled only after Unlock, so
  // they follow together. The second DeselectAll left no trace.
  EXPECT_EQ(window->Take(), (Lines{"changed 0,1", "changed -", "selection 0,1", "selection"}));

  // Shift+Down extends from where the keyboard left off.
  ASSERT_TRUE(window->Lock());
  list->Select(2);
  window->Unlock();
  window->Take();
  test_kit::TypeKey(window, kRawDown, kShift);
  EXPECT_EQ(window->Take(), (Lines{"changed 2,3", "selection 2,3"}));

  // Emptying a list with one row selected is a change; an empty one, not.
  ASSERT_TRUE(window->Lock());
  list->Select(1);
  EXPECT_EQ(LoggingList::Selection(list), "1");
  window->Unlock();
  window->Take();
  ASSERT_TRUE(window->Lock());
  // The pointers are gathered first because MakeEmpty drops the rows without deleting them, and
  // afterwards the list can no longer name them.
  std::vector<BListItem*> rows;
  for (int32 i = 0; i < list->CountItems(); i++) rows.push_back(list->ItemAt(i));
  list->MakeEmpty();
  list->MakeEmpty();
  for (BListItem* row : rows) delete row;
  window->Unlock();
  EXPECT_EQ(window->Take(), (Lines{"changed -", "selection"}));
  if (window->Lock()) window->Quit();
}

TEST(ListView, RowsOfMixedHeightsAreFoundByPointAndTheScrollBarFollowsThem) {
  ListWindow* window = new ListWindow(0);
  ASSERT_TRUE(window->Lock());
  LoggingList* list = window->list;
  const float heights[] = {20, 35, 10, 50, 20};
  for (float height : heights) list->AddItem(new Row("r", height));
  // Inserted at the front, this row shifts the others by one: the row of 50 pixels moves from
  // index 3 to 4.
  list->AddItem(new Row("first", 5), 0);
  window->Show();
  // Tops: 0 5 25 60 70 120; total 140.
  struct Case {
    float y;
    int32 index;
  };
  // The pairs sit on either side of the row edges: 24 is the last pixel of row 1 and 25 the first
  // of row 2. 140 is just past the last row, -1 just above the first.
  const Case cases[] = {{0, 0},  {4, 0},  {5, 1},   {24, 1},   {25, 2},
                        {69, 3}, {70, 4}, {139, 5}, {140, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(list->IndexOf(BPoint(10, c.y)), c.index) << c.y;
  EXPECT_EQ(list->ItemFrame(4), BRect(0, 70, 99, 119));
  EXPECT_EQ(list->ItemFrame(6), BRect());

  BScrollBar* bar = window->scroller->ScrollBar(B_VERTICAL);
  float min, max;
  bar->GetRange(&min, &max);
  // The rows take 140 pixels and 100 show, so 40 remain to scroll.
  EXPECT_EQ(max, 40);
  EXPECT_FLOAT_EQ(bar->Proportion(), 100.0f / 140);
  bar->SetValue(40);
  EXPECT_EQ(list->IndexOf(BPoint(10, 40)), 2);  // view coordinates: unchanged
  // Row 4 is the one of 50 pixels. The remaining 90 fit into 100, so the range shrinks to 0 and
  // the list must come back from 40.
  delete list->RemoveItem(4);                   // 50 fewer: everything fits
  bar->GetRange(&min, &max);
  EXPECT_EQ(max, 0);
  EXPECT_EQ(list->Bounds().top, 0);
  // Going from the end keeps the lower indices valid while rows disappear.
  for (int32 i = list->CountItems() - 1; i >= 0; i--) delete list->RemoveItem(i);
  window->Quit();
}

// The arguments point to the list's item pointers, not to the items, hence the double indirection.
// Only the first letter counts, so "b1" and "b2" tie and their order shows whether the sort is
// stable.
int compare_first_letter(const void* a, const void* b) {
  const BStringItem* left = *(const BStringItem* const*)a;
  const BStringItem* right = *(const BStringItem* const*)b;
  return left->Text()[0] - right->Text()[0];
}

TEST(ListView, SortingIsStableAndKeepsTheSelectionWithItsRows) {
  ListWindow* window = new ListWindow(0);
  ASSERT_TRUE(window->Lock());
  LoggingList* list = window->list;
  for (const char* text : {"b1", "a1", "b2", "a2", "c1", "a3"}) list->AddItem(new Row(text));
  list->Select(2);  // "b2"
  list->SortItems(compare_first_letter);
  std::string order;
  for (int32 i = 0; i < list->CountItems(); i++)
    order += std::string(static_cast<BStringItem*>(list->ItemAt(i))->Text()) + " ";
  EXPECT_EQ(order, "a1 a2 a3 b1 b2 c1 ");
  // "b2" was selected at index 2 and now stands at 4.
  EXPECT_EQ(list->CurrentSelection(0), 4);
  // DoForEach walks the rows in this order until one answers true.
  std::string walked;
  list->DoForEach(
      [](BListItem* item, void* data) {
        const std::string text = static_cast<BStringItem*>(item)->Text();
        *static_cast<std::string*>(data) += text + " ";
        return text == "b1";
      },
      &walked);
  EXPECT_EQ(walked, "a1 a2 a3 b1 ");
  // A lambda passed as a plain function pointer cannot capture, so the counter has to be static;
  // it is reset separately because its initialization happens only once.
  static int32 visits;
  visits = 0;
  list->DoForEach([](BListItem*) { return ++visits == 6; });
  EXPECT_EQ(visits, 6);
  window->Quit();
}

}  // namespace
