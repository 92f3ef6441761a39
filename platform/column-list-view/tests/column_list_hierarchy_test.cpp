// The hierarchical column list: rows placed under rows, shown and hidden
// by Expand and Collapse (collapsed descendants stay hidden and come back
// as they were), removed with their descendants; the full list against the
// rows shown; and the expander triangle, whose click toggles a row without
// selecting it (a picture for people).
#include <ColumnListView.h>
#include <Window.h>

#include <TestKit.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Row : public CLVListItem {
 public:
  Row(const char* name, bool super) : CLVListItem(0, super, false, 20), name(name) {}
  void DrawItemColumn(BView* owner, BRect rect, int32 column, bool) override {
    owner->SetHighColor(IsSelected() ? make_color(200, 200, 255) : owner->ViewColor());
    owner->FillRect(rect);
    if (column != 1) return;
    nameLeft = rect.left;
    owner->SetHighColor(0, 0, 0);
    owner->DrawString(name.c_str(), BPoint(rect.left + 2, rect.top + 14));
  }
  std::string name;
  float nameLeft = -1;  // where the name's column was last drawn
};

class Tree : public ColumnListView {
 public:
  Tree(BRect frame, CLVContainerView** container)
      : ColumnListView(frame, container, "tree", B_FOLLOW_ALL_SIDES, B_WILL_DRAW,
                       B_SINGLE_SELECTION_LIST, true) {
    AddColumn(new CLVColumn(nullptr, 20, CLV_EXPANDER | CLV_LOCK_AT_BEGINNING | CLV_NOT_MOVABLE));
    AddColumn(new CLVColumn(nullptr, 200, CLV_NOT_MOVABLE, 50));
  }
  // "a b" for the rows shown; "a a1:1" for the full list, with levels.
  std::string Shown() const {
    std::string text;
    for (int32 i = 0; i < CountItems(); i++)
      text += (i ? " " : "") + static_cast<Row*>(ItemAt(i))->name;
    return text;
  }
  std::string Full() const {
    std::ostringstream text;
    for (int32 i = 0; i < FullListCountItems(); i++) {
      const CLVListItem* row = FullListItemAt(i);
      text << (i ? " " : "") << static_cast<const Row*>(row)->name;
      if (row->OutlineLevel() > 0) text << ":" << row->OutlineLevel();
      EXPECT_EQ(FullListIndexOf(row), i);
    }
    return text.str();
  }
};

// a (a1 (a1x), a2), b (b1): rows made at level 0 and put under their
// folder, as a tree of folders does.
struct Fixture {
  Fixture() : tree(new Tree(BRect(0, 0, 299, 199), &container)) {
    for (const char* name : {"a", "b"}) Add(name, true, nullptr);
    Add("a1", true, "a");
    Add("a2", false, "a");
    Add("a1x", false, "a1");
    Add("b1", false, "b");
  }
  ~Fixture() { delete container; }
  void Add(const char* name, bool super, const char* under) {
    rows[name] = std::make_unique<Row>(name, super);
    if (under == nullptr)
      EXPECT_TRUE(tree->AddItem(rows[name].get()));
    else
      EXPECT_TRUE(tree->AddUnder(rows[name].get(), rows[under].get()));
  }
  Row* operator[](const std::string& name) { return rows[name].get(); }
  CLVContainerView* container = nullptr;
  Tree* tree;
  std::map<std::string, std::unique_ptr<Row>> rows;
};

struct Case {
  const char* steps;  // "+a" expand, "-a" collapse, "x a1" remove, "u a3 a" add under,
                      // "r 1 2" remove two shown rows from the second
  const char* shown;
  const char* full;
};

const Case kCases[] = {
    {"", "a b", "a a1:1 a1x:2 a2:1 b b1:1"},
    {"+a", "a a1 a2 b", "a a1:1 a1x:2 a2:1 b b1:1"},
    {"+a +a1", "a a1 a1x a2 b", "a a1:1 a1x:2 a2:1 b b1:1"},
    // Expanding a hidden row shows nothing until its folder opens.
    {"+a1", "a b", "a a1:1 a1x:2 a2:1 b b1:1"},
    {"+a1 +a", "a a1 a1x a2 b", "a a1:1 a1x:2 a2:1 b b1:1"},
    {"+a +a1 -a", "a b", "a a1:1 a1x:2 a2:1 b b1:1"},
    {"+a +a1 -a +a", "a a1 a1x a2 b", "a a1:1 a1x:2 a2:1 b b1:1"},
    {"+a -a1", "a a1 a2 b", "a a1:1 a1x:2 a2:1 b b1:1"},
    // A new row goes after the folder's last descendant, shown when it is open.
    {"+a u a3 a", "a a1 a2 a3 b", "a a1:1 a1x:2 a2:1 a3:1 b b1:1"},
    {"u a3 a", "a b", "a a1:1 a1x:2 a2:1 a3:1 b b1:1"},
    {"+a +a1 u a1y a1", "a a1 a1x a1y a2 b", "a a1:1 a1x:2 a1y:2 a2:1 b b1:1"},
    {"+b u c b", "a b b1 c", "a a1:1 a1x:2 a2:1 b b1:1 c:1"},
    // Removing a row takes its descendants along, shown or not.
    {"+a +a1 x a1", "a a2 b", "a a2:1 b b1:1"},
    {"x a", "b", "b b1:1"},
    {"+b x b1", "a b", "a a1:1 a1x:2 a2:1 b"},
    {"+a r 1 2", "a b", "a b b1:1"},
};

TEST(ColumnListHierarchy, ExpandCollapseAddUnderAndRemoveKeepFullAndShownListsInStep) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.steps);
    Fixture f;
    std::istringstream steps(c.steps);
    std::string step;
    while (steps >> step) {
      if (step[0] == '+') {
        f.tree->Expand(f[step.substr(1)]);
      } else if (step[0] == '-') {
        f.tree->Collapse(f[step.substr(1)]);
      } else if (step == "x") {
        steps >> step;
        EXPECT_TRUE(f.tree->RemoveItem(f[step]));
      } else if (step == "r") {
        int32 index, count;
        steps >> index >> count;
        EXPECT_TRUE(f.tree->RemoveItems(index, count));
      } else if (step == "u") {
        std::string name, under;
        steps >> name >> under;
        f.Add(name.c_str(), false, under.c_str());
      }
    }
    EXPECT_EQ(f.tree->Shown(), c.shown);
    EXPECT_EQ(f.tree->Full(), c.full);
  }
}

TEST(ColumnListHierarchy, ListCallsCountShownRowsAndHidingASelectedRowDeselectsIt) {
  Fixture f;
  f.tree->Expand(f["b"]);
  f.tree->Expand(f["a"]);
  EXPECT_EQ(f.tree->IndexOf(f["b1"]), 4);
  EXPECT_EQ(f.tree->FullListIndexOf(f["b1"]), 5);
  EXPECT_EQ(f.tree->ItemAt(1), f["a1"]);
  EXPECT_EQ(f.tree->IndexOf(f["a1x"]), -1);
  EXPECT_TRUE(f.tree->IsExpanded(0));
  EXPECT_FALSE(f.tree->IsExpanded(1));
  f.tree->Select(4);
  EXPECT_EQ(f.tree->CurrentSelection(), 4);
  f.tree->Collapse(f["b"]);
  EXPECT_EQ(f.tree->CurrentSelection(), -1);
  EXPECT_FALSE(f["b1"]->IsSelected());
  // A second row cannot be placed twice, nor under a stranger.
  Row stranger("s", false);
  EXPECT_FALSE(f.tree->AddUnder(f["a2"], f["b"]));
  EXPECT_FALSE(f.tree->AddUnder(f["a2"], &stranger));
  f.tree->MakeEmpty();
  EXPECT_EQ(f.tree->FullListCountItems(), 0);
  EXPECT_EQ(f.tree->CountItems(), 0);
}

TEST(ColumnListHierarchy, AClickOnTheTriangleTogglesTheRowWithoutSelectingIt) {
  BWindow* window = new BWindow(BRect(40, 40, 339, 239), "Tree", B_TITLED_WINDOW, 0);
  CLVContainerView* container = nullptr;
  Tree* tree = new Tree(BRect(0, 0, 279, 179), &container);
  std::map<std::string, std::unique_ptr<Row>> rows;
  for (const char* name : {"a", "a1", "a1x", "b"})
    rows[name] = std::make_unique<Row>(name, std::string(name) == "a" || std::string(name) == "a1");
  tree->AddItem(rows["a"].get());
  tree->AddItem(rows["b"].get());
  tree->AddUnder(rows["a1"].get(), rows["a"].get());
  tree->AddUnder(rows["a1x"].get(), rows["a1"].get());
  window->AddChild(container);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  const BPoint origin = container->Frame().LeftTop() + tree->Frame().LeftTop();
  window->Unlock();
  // Row a's triangle is at x 0..19, y 0..19; a1's one level in, at x 20..39.
  test_kit::Click(window, origin + BPoint(10, 10));
  test_kit::Click(window, origin + BPoint(30, 30));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(tree->Shown(), "a a1 a1x b");
  EXPECT_EQ(tree->CurrentSelection(), -1);
  // The expander column grows by a row's indentation, pushing the others.
  EXPECT_EQ(rows["a1"]->nameLeft, 20 + ColumnListView::kIndent);
  EXPECT_EQ(rows["a1x"]->nameLeft, 20 + 2 * ColumnListView::kIndent);
  window->Unlock();
  // A click beside the triangle selects the row.
  test_kit::Click(window, origin + BPoint(100, 50));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(tree->CurrentSelection(), 2);
  window->Unlock();
  const std::string png = testsupport::besideProgram("column-list-tree.png");
  EXPECT_EQ(test_kit::SavePng(window, png.c_str()), B_OK);
  test_kit::Click(window, origin + BPoint(10, 10));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(tree->Shown(), "a b");
  window->Unlock();
  // Row a's triangle, collapsed, points right: columns of 9, 7, 5, 3 and 1
  // pixels from x 7, centred on y 9.
  test_kit::Capture capture;
  ASSERT_TRUE(test_kit::ReadPixels(window, &capture));
  for (int32 y = 0; y < 20; y++)
    for (int32 x = 0; x < 20; x++) {
      const bool inked = x >= 7 && x <= 11 && abs(y - 9) <= 11 - x;
      EXPECT_EQ(inked, capture.At(int32(origin.x) + x, int32(origin.y) + y) == 0)
          << "at " << x << "," << y;
    }
  ASSERT_TRUE(window->Lock());
  window->Quit();
}

}  // namespace
