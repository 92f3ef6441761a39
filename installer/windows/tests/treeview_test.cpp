// The tree widget: edits keep first and last children right, Successor
// visits the visible rows in display order, the layout indents open
// branches, hit tests and rows under the pointer, the darkened icons, and
// live in a window the expander, the rubber band and its modifiers; the
// bulk opening, selection, indent and scroll-bar scaling; collapsing to a
// level.
#include "TreeView.h"

#include <Bitmap.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <ScrollBar.h>
#include <Window.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Labels(TreeItem* first) {
  std::string labels;
  for (TreeItem* item = first; item != nullptr; item = item->Successor())
    labels += item->Label() != nullptr ? item->Label() : "?";
  return labels;
}

std::string Children(TreeItem* parent) {
  std::string labels;
  for (TreeItem* item = parent->FirstChild(); item != nullptr; item = item->NextSibling())
    labels += item->Label();
  return labels + "|" + (parent->LastChild() != nullptr ? parent->LastChild()->Label() : "");
}

}  // namespace

TEST(TreeItem, EditsKeepTheChildListAndItsLastChild) {
  struct Step {
    const char* op;  // "add", "sibling", "remove"
    char label;
    int32 index;  // add: the index; sibling: after the child of that label
    const char* children;
  } steps[] = {
      {"add", 'a', TreeItem::kAppend, "a|a"},
      {"add", 'b', TreeItem::kAppend, "ab|b"},
      {"add", 'z', 0, "zab|b"},  // first, the last stays
      {"add", 'c', TreeItem::kAppend, "zabc|c"},
      {"add", 'm', 2, "zambc|c"},  // after the second child
      {"remove", 'b', 0, "zamc|c"},
      {"remove", 'c', 0, "zam|m"},  // the last child removed
      {"add", 'd', TreeItem::kAppend, "zamd|d"},
      {"sibling", 'e', 'd', "zamde|e"},
      {"add", 'f', 99, "zamdef|f"},        // past the end
      {"sibling", 'h', 'a', "zahmdef|f"},  // after a middle child: the last stays
  };
  TreeItem root;
  std::vector<std::unique_ptr<TreeItem>> items;
  for (const Step& s : steps) {
    const std::string op = s.op;
    if (op == "remove") {
      TreeItem* found = root.FindChild([&](TreeItem* item) { return item->Label()[0] == s.label; });
      ASSERT_NE(nullptr, found);
      EXPECT_EQ(found, root.RemoveChild(found));
    } else {
      items.emplace_back(new TreeItem(std::string(1, s.label).c_str(), nullptr));
      if (op == "add") {
        root.AddChild(items.back().get(), s.index);
      } else {
        TreeItem* after =
            root.FindChild([&](TreeItem* item) { return item->Label()[0] == (char)s.index; });
        after->AddSibling(items.back().get());
      }
    }
    if (std::string(s.children) != Children(&root)) {
      ADD_FAILURE() << s.op << " " << s.label << ": " << Children(&root);
    }
  }
}

namespace {

// An item that counts how often it is invoked.
struct InvokedItem : TreeItem {
  using TreeItem::TreeItem;
  void Invoke() override { invoked++; }
  int invoked = 0;
};

// A handler that counts the messages it is sent.
struct Counter : BHandler {
  void MessageReceived(BMessage*) override { received++; }
  int received = 0;
};

// a (b (c), d), e, f (g) in a view of 300 x 60, indent 25: rows of 19; e
// counts its invocations.
class TreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    window = new BWindow(BRect(40, 40, 339, 99), "Tree", B_TITLED_WINDOW, 0);
    tree = new TreeView(BRect(0, 0, 299, 59), "tree", "", nullptr, B_FOLLOW_ALL, 0);
    window->AddChild(tree);
    for (char c : std::string("abcdefg"))
      items[c] = c == 'e' ? new InvokedItem("e", nullptr)
                          : new TreeItem(std::string(1, c).c_str(), nullptr);
    tree->AddItem(items['a']);
    items['a']->AddChild(items['b'], TreeItem::kAppend);
    items['b']->AddChild(items['c'], TreeItem::kAppend);
    items['a']->AddChild(items['d'], TreeItem::kAppend);
    tree->AddItem(items['e']);
    tree->AddItem(items['f']);
    items['f']->AddChild(items['g'], TreeItem::kAppend);
  }
  void TearDown() override {
    if (window->Lock()) window->Quit();
  }
  void Run() {
    window->Show();
    window->Unlock();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  std::string Selected() {
    std::string selected;
    window->Lock();
    for (TreeItem* item = tree->Root()->FirstChild(); item != nullptr; item = item->Successor())
      if (item->isSelected()) selected += item->Label();
    window->Unlock();
    return selected;
  }

  BWindow* window;
  TreeView* tree;
  std::map<char, TreeItem*> items;
  Counter counter;  // outlives the window, which forgets it as it goes
};

}  // namespace

TEST_F(TreeFixture, LayoutSuccessorHitTestsAndRows) {
  EXPECT_EQ("abcdefg", Labels(tree->Root()->FirstChild()));
  struct Place {
    char item;
    float x, y;
  } places[] = {{'a', 0, 0},  {'b', 25, 19}, {'c', 50, 38}, {'d', 25, 57},
                {'e', 0, 76}, {'f', 0, 95},  {'g', 25, 114}};
  for (const Place& p : places) {
    EXPECT_FLOAT_EQ(p.x, items[p.item]->Position().x) << p.item;
    EXPECT_FLOAT_EQ(p.y, items[p.item]->Position().y) << p.item;
  }
  EXPECT_FLOAT_EQ(133, tree->TotalHeight());
  items['b']->Collapse();
  tree->RecalculatePositions();
  EXPECT_EQ("abdefg", Labels(tree->Root()->FirstChild()));
  EXPECT_TRUE(items['c']->isHidden());
  EXPECT_FLOAT_EQ(38, items['d']->Position().y);
  // Expander zone: x below indent + offset - h / 2 = 25.5 past the item's x.
  struct Hit {
    char item;
    BPoint point;
    int32 result;
  } hits[] = {{'a', BPoint(10, 9), 1},
              {'a', BPoint(30, 9), 2},
              {'a', BPoint(10, 30), 0},
              {'e', BPoint(10, 66), 2},  // childless: the row
              {'b', BPoint(40, 28), 1},
              // The row's lines 0 to 19 and the zone's open ends, x 0 and 25.5.
              {'a', BPoint(10, -1), 0},
              {'a', BPoint(10, 0), 1},
              {'a', BPoint(10, 19), 1},
              {'a', BPoint(10, 20), 0},
              {'a', BPoint(0, 9), 2},
              {'a', BPoint(25, 9), 1},
              {'a', BPoint(25.5, 9), 2},
              {'a', BPoint(26, 9), 2}};
  for (const Hit& h : hits)
    EXPECT_EQ(h.result, items[h.item]->HitTest(tree, h.point))
        << h.item << " " << h.point.x << "," << h.point.y;
  EXPECT_EQ(items['d'], items['a']->ItemAt(BPoint(100, 45)));
  EXPECT_EQ(nullptr, items['b']->ItemAt(BPoint(100, 45))) << "c is hidden under b";
  // The line between two rows belongs to neither.
  struct At {
    float y;
    char item;
  } ats[] = {{0, 0}, {1, 'a'}, {18, 'a'}, {19, 0}, {20, 'b'}};
  for (const At& a : ats)
    EXPECT_EQ(a.item != 0 ? items[a.item] : nullptr, items['a']->ItemAt(BPoint(100, a.y))) << a.y;
  // A removed item leaves its tree whole and the rows below move up.
  tree->RemoveItem(items['e']);
  EXPECT_EQ(nullptr, items['e']->Parent());
  EXPECT_EQ(nullptr, items['e']->NextSibling());
  EXPECT_EQ("abdfg", Labels(tree->Root()->FirstChild()));
  EXPECT_FLOAT_EQ(57, items['f']->Position().y);
  delete items['e'];
  // Removing the current item under a closed branch, or a branch holding
  // it, leaves the view without a current item (the removed one may be
  // deleted next).
  tree->SetCurrent(items['c']);
  tree->RemoveItem(items['c']);
  EXPECT_EQ(nullptr, tree->Current());
  items['b']->AddChild(items['c'], TreeItem::kAppend);
  tree->SetCurrent(items['c']);
  tree->RemoveItem(items['b']);
  EXPECT_EQ(nullptr, tree->Current());
  tree->Root()->AddChild(items['b'], TreeItem::kAppend);
  items['b']->Explode();
  window->Unlock();
}

// The branches deeper than the level close with everything in them; an item
// closes itself only when it has more children than the limit.
TEST(CTreeItem, CollapseToClosesDeepBranchesAndCrowdedItems) {
  CTreeItem root("r", nullptr), a("a", nullptr), b("b", nullptr);
  TreeItem c("c", nullptr), d("d", nullptr), e("e", nullptr);
  root.AddChild(&a, TreeItem::kAppend);
  a.AddChild(&b, TreeItem::kAppend);
  b.AddChild(&c, TreeItem::kAppend);
  root.AddChild(&d, TreeItem::kAppend);
  root.AddChild(&e, TreeItem::kAppend);
  auto collapsed = [&] {
    std::string labels;
    for (TreeItem* item : std::vector<TreeItem*>{&root, &a, &b, &c, &d, &e})
      if (item->IsCollapsed()) labels += item->Label();
    return labels;
  };

  root.CollapseTo(2, 3);
  EXPECT_EQ(collapsed(), "") << "nothing deeper than two levels, no item over three children";
  root.CollapseTo(1, 3);
  EXPECT_EQ(collapsed(), "bc") << "the branch two levels down closes, all of it";
  root.CollapseTo(1, 2);
  EXPECT_EQ(collapsed(), "rbc") << "the root has three children, over the limit of two";
}

TEST(DarkenBitmap, LowersColoursButKeepsWhiteBlackAndTransparent) {
  BBitmap source(BRect(0, 0, 3, 0), B_CMAP8), target(BRect(0, 0, 3, 0), B_CMAP8);
  const color_map* map = system_colors();
  auto index = [&](uint8 r, uint8 g, uint8 b) {
    return map->index_map[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)];
  };
  uint8* bits = static_cast<uint8*>(source.Bits());
  bits[0] = index(255, 255, 255);
  bits[1] = index(0, 0, 0);
  bits[2] = B_TRANSPARENT_MAGIC_CMAP8;
  bits[3] = index(200, 200, 200);
  DarkenBitmap(&source, &target, 75);
  const uint8* out = static_cast<const uint8*>(target.Bits());
  EXPECT_EQ(bits[0], out[0]);
  EXPECT_EQ(bits[1], out[1]);
  EXPECT_EQ(B_TRANSPARENT_MAGIC_CMAP8, out[2]);
  const rgb_color darker = map->color_list[out[3]];
  EXPECT_NEAR(200 - 75, darker.red, 12);
  BBitmap other(BRect(0, 0, 2, 0), B_CMAP8);
  memset(other.Bits(), 7, other.BitsLength());
  DarkenBitmap(&source, &other, 75);
  EXPECT_EQ(7, static_cast<uint8*>(other.Bits())[0]) << "sizes differ: nothing done";
}

TEST_F(TreeFixture, ExpanderBandAndModifiersSelectRows) {
  Run();
  // Lines redrawn below an open branch's own row still show its children:
  // b's expander and label come back in lines 25 to 37 as they were.
  test_kit::Capture whole, part;
  ASSERT_TRUE(test_kit::ReadPixels(window, &whole));
  window->Lock();
  tree->Invalidate(BRect(0, 25, 299, 37));
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(test_kit::ReadPixels(window, &part));
  int shown = 0, changed = 0;
  for (int32 y = 25; y <= 37; y++)
    for (int32 x = 0; x < 300; x++) {
      shown += whole.At(x, y) != whole.At(299, 37);
      changed += part.At(x, y) != whole.At(x, y);
    }
  EXPECT_GT(shown, 20);
  EXPECT_EQ(0, changed);
  // The expander of "a" closes its branch.
  test_kit::Click(window, BPoint(10, 9));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  EXPECT_TRUE(items['a']->IsCollapsed());
  EXPECT_FLOAT_EQ(19, items['e']->Position().y);
  window->Unlock();
  // The rows without children are drawn too: e's page icon shows.
  int dark = 0;
  for (int32 y = 20; y < 38; y++)
    for (int32 x = 20; x < 50; x++) {
      const uint32 pixel = test_kit::PixelAt(window, x, y);
      if (((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff) < 100) dark++;
    }
  EXPECT_GT(dark, 20);
  // Opened again, the rows below move back down; closed once more.
  test_kit::Click(window, BPoint(10, 9));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  EXPECT_FALSE(items['a']->IsCollapsed());
  EXPECT_FLOAT_EQ(76, items['e']->Position().y);
  window->Unlock();
  test_kit::Click(window, BPoint(10, 9));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // Rows now: a 0, e 19, f 38, g 57 (view 60 high).
  test_kit::Drag(window, BPoint(60, 5), window, BPoint(60, 45));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("aef", Selected());
  test_kit::Click(window, BPoint(120, 59));  // on g: a plain press selects it alone
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("g", Selected());
  window->Lock();
  EXPECT_EQ(items['g'], tree->Current());
  window->Unlock();
  // A press on the line between a and e selects the row starting there.
  test_kit::Click(window, BPoint(60, 19));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("e", Selected());
  test_kit::Click(window, BPoint(120, 59));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // Command: the first row entered (g, selected) sets every row to off...
  test_kit::Drag(window, BPoint(60, 58), window, BPoint(60, 25), B_COMMAND_KEY);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("", Selected());
  // ...and from an unselected row to on.
  test_kit::Drag(window, BPoint(60, 25), window, BPoint(60, 2), B_COMMAND_KEY);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("ae", Selected());
  // The expander zone of a row without children is the row.
  test_kit::Click(window, BPoint(10, 28));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("e", Selected());
  // With f closed the rows end at 57: a press on the last row's last line
  // selects it, one line lower (below every row) deselects everything.
  test_kit::Click(window, BPoint(10, 47));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::Click(window, BPoint(60, 56));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("f", Selected());
  test_kit::Click(window, BPoint(60, 57));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("", Selected());
  // A double click invokes the current row; on a row not yet current, or
  // with Shift or Command held, it only makes the row current.
  struct Press {
    float y;
    uint32 modifiers;
    int32 clicks;
    int invoked;
  } presses[] = {{28, 0, 1, 0}, {28, 0, 2, 1},           {47, 0, 1, 1},
                 {28, 0, 2, 1}, {28, B_SHIFT_KEY, 2, 1}, {28, B_COMMAND_KEY, 2, 1},
                 {28, 0, 2, 2}};
  // The view sends its own message with the row's invocation.
  window->Lock();
  window->AddHandler(&counter);
  tree->SetMessage(new BMessage('Invk'));
  tree->SetTarget(&counter);
  window->Unlock();
  for (const Press& p : presses) {
    test_kit::Click(window, BPoint(120, p.y), B_PRIMARY_MOUSE_BUTTON, p.modifiers, p.clicks);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    window->Lock();
    EXPECT_EQ(p.invoked, static_cast<InvokedItem*>(items['e'])->invoked)
        << p.y << " " << p.modifiers << " " << p.clicks;
    EXPECT_EQ(p.invoked, counter.received) << p.y << " " << p.modifiers << " " << p.clicks;
    EXPECT_EQ(p.y == 28 ? items['e'] : items['f'], tree->Current());
    window->Unlock();
  }
}

TEST_F(TreeFixture, BulkOperationsOpenSelectIndentAndScaleTheScrollBar) {
  BScrollBar* bar = new BScrollBar(BRect(300, 0, 314, 59), "bar", tree, 0, 0, B_VERTICAL);
  window->AddChild(bar);
  tree->SetScrollBars(nullptr, bar);
  items['a']->Collapse();
  items['f']->Collapse();
  tree->RecalculatePositions();
  EXPECT_EQ("aef", Labels(tree->Root()->FirstChild()));

  tree->ExplodeAll();
  EXPECT_EQ("abcdefg", Labels(tree->Root()->FirstChild()));
  EXPECT_FLOAT_EQ(133, tree->TotalHeight());
  // A view 59 high over rows 133 high: the bar scrolls the rest by rows.
  float low, high, small, large;
  bar->GetRange(&low, &high);
  EXPECT_FLOAT_EQ(0, low);
  EXPECT_FLOAT_EQ(133 - 59, high);
  EXPECT_FLOAT_EQ(59.0f / 133, bar->Proportion());
  bar->GetSteps(&small, &large);
  EXPECT_FLOAT_EQ(19, small);
  EXPECT_FLOAT_EQ(38, large);

  // Rows exactly as high as the view need no scrolling; a line less does.
  struct Fit {
    float height, high, proportion;
  } fits[] = {{133, 0, 1}, {132, 1, 132.0f / 133}, {134, 0, 1}};
  for (const Fit& f : fits) {
    tree->RecalculateScrollbars(300, f.height);
    bar->GetRange(&low, &high);
    EXPECT_FLOAT_EQ(0, low) << f.height;
    EXPECT_FLOAT_EQ(f.high, high) << f.height;
    EXPECT_FLOAT_EQ(f.proportion, bar->Proportion()) << f.height;
  }

  tree->SetItemIndent(10);
  EXPECT_FLOAT_EQ(10, items['b']->Position().x);
  EXPECT_FLOAT_EQ(20, items['c']->Position().x);

  EXPECT_FALSE(tree->AnySelected());
  tree->SelectAll(true);
  EXPECT_TRUE(tree->AnySelected());
  tree->SetSelectionMode(1);  // the same mode keeps the selection
  EXPECT_TRUE(tree->AnySelected());
  tree->SetSelectionMode(0);  // another clears it
  EXPECT_FALSE(tree->AnySelected());

  EXPECT_TRUE(items['g']->CanHaveChildren()) << "even a leaf may get children";
  tree->Purge();
  bar->GetRange(&low, &high);
  EXPECT_FLOAT_EQ(0, high) << "an empty tree scrolls nowhere";
  EXPECT_FLOAT_EQ(1, bar->Proportion());
  window->Unlock();
}

TEST(FileTree, TakesNoPathsOfItsOwn) {
  FileTree tree(BRect(0, 0, 99, 99));
  char path[] = "/boot/home";
  EXPECT_EQ(0, tree.AddFilePath(path));
  EXPECT_EQ(nullptr, tree.Root()->FirstChild());
}
