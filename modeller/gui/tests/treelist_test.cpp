// The string tree list over the port in memory: the rows derived from the names, opening and closing groups, selecting
// by click and key, scrolling.
#include "treelist.h"

#include <string>
#include <vector>

#include "buttonkinds.h"
#include "dispatchtest.h"
#include "zkmem.h"

namespace {

// The list at (10, 20): level k's column is at 17 + 9k, its text at
// 26 + 9k; row r is centred at 31 + 17r; the rows end at 189.
int column(int level) { return 17 + 9 * level; }
int rowY(int row) { return 31 + 17 * row; }

class TreeList : public DispatchTest {
 protected:
  grWindowDef window{};
  grUserDef widget{};
  strTreeListDef list{};
  std::vector<const char *> names;
  static int calls;

  void SetUp() override {
    fakePortReset();
    calls = 0;
  }
  void TearDown() override {
    strTreeListCloseAll(&list);
    freeGraphobj();
  }
  static void counted(grObjDef *) { calls++; }

  void show(std::vector<const char *> entries, int selected, int height = 200) {
    names = std::move(entries);
    names.push_back(nullptr);
    list.entries = names.data();
    list.selected = selected;
    list.callback = counted;
    widget.type = grUser;
    widget.owner = &window;
    widget.x = 10;
    widget.y = 20;
    widget.width = 200;
    widget.height = height;
    widget.data = &list;
    widget.eventFn = strTreeListEvent;
    widget.drawFn = strTreeListDraw;
    addObject(&window, &widget);
    id = addWindow(&window, 4, 4, "list", 300, 300);
  }
  void open(const char *text) {
    list.open = (char **)gRealloc(list.open, (list.nbOpen + 1) * (int)sizeof(char *));
    list.open[list.nbOpen++] = gStrdup(text);
  }
  // The rows as drawn: "level:text" from top to bottom.
  std::vector<std::string> rows() {
    fakeLog.clear();
    strTreeListDraw(&widget);
    std::vector<std::string> out;
    for (auto &line : ::logged("string ")) {
      // "string 3: x y text"
      size_t colon = line.find(':');
      size_t xEnd = line.find(' ', colon + 2), yEnd = line.find(' ', xEnd + 1);
      int x = std::stoi(line.substr(colon + 2, xEnd - colon - 2));
      out.push_back(std::to_string((x - 26) / 9) + ":" + line.substr(yEnd + 1));
    }
    return out;
  }
  std::vector<std::string> opened() const { return std::vector<std::string>(list.open, list.open + list.nbOpen); }
};
int TreeList::calls = 0;

typedef std::vector<std::string> Rows;

TEST_F(TreeList, GroupsHoldingTheSelectionOpenOthersStayClosed) {
  show({"default.flat", "default.smooth", "metal.gold"}, 0);
  EXPECT_EQ(rows(), (Rows{"0:default", "1:flat", "1:smooth", "0:metal"}));
  // The selected row's band and its text over it.
  EXPECT_TRUE(logged(at("rect", {33, rowY(1) - 8, 189, rowY(1) + 8})));
  EXPECT_EQ(lastColorOf(at("rect", {33, rowY(1) - 8, 189, rowY(1) + 8})), "129");
  EXPECT_LT(logIndex(at("rect", {33, rowY(1) - 8, 189, rowY(1) + 8})),
            logIndex(at("string", {35, rowY(1) + 6}) + " flat"));
  // Boxes on the group rows, a stub and a link up to the parent on leaves.
  EXPECT_TRUE(logged(at("image", {column(0) - 4, rowY(0) - 4, 9, 9})));
  EXPECT_TRUE(logged(at("image", {column(0) - 4, rowY(3) - 4, 9, 9})));
  EXPECT_TRUE(logged(at("line", {column(0) + 4, rowY(0), column(0) + 7, rowY(0)})));
  EXPECT_FALSE(logged(at("line", {column(0) - 4, rowY(0), column(0) - 9, rowY(0)})));  // only below level 0
  // The band's sunken frame: its top and bottom edges.
  EXPECT_TRUE(logged(at("line", {188, rowY(1) - 8, 34, rowY(1) - 8})));
  EXPECT_TRUE(logged(at("line", {34, rowY(1) + 9, 188, rowY(1) + 9})));
  EXPECT_TRUE(logged(at("line", {column(1) - 9, rowY(2), column(1) + 7, rowY(2)})));
  EXPECT_TRUE(logged(at("line", {column(0), rowY(0) + 4, column(0), rowY(2)})));
  EXPECT_TRUE(logged(at("pclip", {10, 20, 190, 219})));
}

TEST_F(TreeList, AOneComponentNameBetweenGroupsHasAStubAndKeepsTheGroupGoing) {
  show({"a.x", "solo", "a.y"}, 0);
  EXPECT_EQ(rows(), (Rows{"0:a", "1:x", "0:solo", "1:y"}));
  // The stub spans the box's width and reaches to the text.
  EXPECT_TRUE(logged(at("line", {column(0) - 4, rowY(2), column(0) + 7, rowY(2)})));
  // The last leaf still hangs from the first group's box.
  EXPECT_TRUE(logged(at("line", {column(0), rowY(0) + 4, column(0), rowY(3)})));
}

TEST_F(TreeList, ABoxClickOpensAGroupAndClosingForgetsTheGroupsInsideIt) {
  show({"default.flat", "metal.gold", "metal.deep.x", "metallic.red"}, 0);
  open("metallic");
  click(column(0), rowY(2));  // metal's box
  EXPECT_EQ(opened(), (std::vector<std::string>{"metallic", "metal"}));
  EXPECT_EQ(rows(), (Rows{"0:default", "1:flat", "0:metal", "1:gold", "1:deep", "0:metallic", "1:red"}));
  // Each row links up to its own group's box.
  EXPECT_TRUE(logged(at("line", {column(0), rowY(2) + 4, column(0), rowY(3)})));
  EXPECT_TRUE(logged(at("line", {column(0), rowY(5) + 4, column(0), rowY(6)})));
  // A group inside another has a stub to the left of its box, too.
  EXPECT_TRUE(logged(at("line", {column(1) - 4, rowY(4), column(1) - 9, rowY(4)})));
  click(column(1), rowY(4));  // deep's box
  EXPECT_EQ(opened(), (std::vector<std::string>{"metallic", "metal", "metal.deep"}));
  click(column(0), rowY(2));  // metal's box again
  EXPECT_EQ(opened(), (std::vector<std::string>{"metallic"}));
  EXPECT_EQ(calls, 0);
}

TEST_F(TreeList, TheGroupOfTheSelectionStaysOpen) {
  show({"default.flat", "default.smooth", "metal.gold"}, 1);
  click(column(0), rowY(0));
  EXPECT_EQ(opened(), (std::vector<std::string>{}));
  EXPECT_EQ(rows().size(), 4u);
}

TEST_F(TreeList, RowsTable) {
  static const std::string group126 = std::string(126, 'g') + ".leaf", name127(127, 'n'), name128(128, 'n');
  const struct {
    std::vector<const char *> names;
    int selected;
    std::vector<const char *> open;
    Rows rows;
  } cases[] = {
      // A one-part name between two groups keeps the group going.
      {{"a.x", "solo", "a.y"}, 0, {}, {"0:a", "1:x", "0:solo", "1:y"}},
      // A new group at a level starts the levels below it afresh.
      {{"a.x.1", "b.x.2"}, 0, {"b"}, {"0:a", "1:x", "2:1", "0:b", "1:x"}},
      {{"a.x.1", "b.x.2"}, 0, {"b.x"}, {"0:a", "1:x", "2:1", "0:b", "1:x", "2:2"}},
      {{"a.x.p.1", "a.y.p.2"}, 1, {"a.x.p"}, {"0:a", "1:x", "2:p", "3:1", "1:y", "2:p", "3:2"}},
      // Closed groups hide what is inside them.
      {{"a.x.1", "a.x.2", "b"}, 2, {}, {"0:a", "0:b"}},
      // A name of more than eight parts keeps the rest in its last part.
      {{"a.b.c.d.e.f.g.h.i.j"}, 0, {}, {"0:a", "1:b", "2:c", "3:d", "4:e", "5:f", "6:g", "7:h.i.j"}},
      {{}, 0, {}, {}},
      // A row shows at most 127 characters of its part.
      {{group126.c_str()}, 0, {}, {"0:" + std::string(126, 'g'), "1:leaf"}},
      {{name127.c_str()}, 0, {}, {"0:" + name127}},
      {{name128.c_str()}, 0, {}, {"0:" + name127}},
      // A selection left past the names, or none, opens no group.
      {{"a.x", "b.y"}, 1, {}, {"0:a", "0:b", "1:y"}},
      {{"a.x", "b.y"}, 2, {}, {"0:a", "0:b"}},
      {{"a.x", "b.y"}, -1, {}, {"0:a", "0:b"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rows.size());
    show(c.names, c.selected);
    for (const char *o : c.open) open(o);
    EXPECT_EQ(rows(), c.rows);
    strTreeListCloseAll(&list);
    freeGraphobj();
    window = grWindowDef();
  }
}

TEST_F(TreeList, ClicksOnANameSelectIt) {
  show({"default.flat", "default.smooth", "single", "metal.gold"}, 0);
  click(100, rowY(2) + 3);  // smooth: within 4 of the row's centre
  EXPECT_EQ(list.selected, 1);
  EXPECT_EQ(calls, 1);
  click(100, rowY(2) + 3);  // already selected: no call
  EXPECT_EQ(calls, 1);
  click(100, rowY(1) + 6);  // flat, but too far below its centre
  EXPECT_EQ(list.selected, 1);
  click(100, rowY(3) + 7);  // a one-part name takes half a row
  EXPECT_EQ(list.selected, 2);
  click(190, rowY(1));  // beyond the rows' right edge
  EXPECT_EQ(list.selected, 2);
  EXPECT_EQ(calls, 2);
}

// Hits are strict: a box within 4 pixels of its centre both ways, a leaf's
// text right of its column plus 9 and left of the rows' end within 4 of
// its centre, a one-part name's within half a row.
TEST_F(TreeList, ClicksHitWithinTheEdgesOfTheBoxAndTheText) {
  // Rows: default, flat, smooth, single, metal (closed).
  show({"default.flat", "default.smooth", "single", "metal.gold"}, 0);
  const int box = column(0), leaf = column(1) + 9, single = column(0) + 9;
  const struct {
    int x, y;
    int selected;  // after the click
    bool opened;   // metal
  } cases[] = {
      {box + 3, rowY(4) + 3, 0, true}, {box - 3, rowY(4) - 3, 0, true}, {box + 4, rowY(4), 0, false},
      {box - 4, rowY(4), 0, false},    {box, rowY(4) + 4, 0, false},    {box, rowY(4) - 4, 0, false},
      {leaf, rowY(2), 0, false},       {leaf + 1, rowY(2), 1, false},   {188, rowY(2) + 3, 1, false},
      {189, rowY(2), 0, false},        {100, rowY(2) - 3, 1, false},    {100, rowY(2) - 4, 0, false},
      {single, rowY(3), 0, false},     {single + 1, rowY(3), 2, false}, {100, rowY(3) - 8, 0, false},
      {100, rowY(3) - 7, 2, false},    {100, rowY(3) + 8, 0, false},    {100, rowY(3) + 7, 2, false},
      {column(1), rowY(2), 0, false},                             // a leaf has no box
      {100, rowY(2) + 4, 0, false},    {100, rowY(4), 0, false},  // nor is a group's name a hit
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    list.selected = 0;
    strTreeListCloseAll(&list);
    click(c.x, c.y);
    EXPECT_EQ(list.selected, c.selected);
    EXPECT_EQ(list.nbOpen == 1, c.opened);
  }
}

TEST_F(TreeList, ArrowKeysStepThroughEveryNameAndStopAtTheEnds) {
  show({"a.x", "a.y", "b.z", "c"}, 0);
  click(100, rowY(1));  // the focus; x is already selected
  const struct {
    int key, selected;
  } steps[] = {{grKeyUp, 0},   {grKeyDown, 1}, {grKeyDown, 2}, {grKeyDown, 3},
               {grKeyDown, 3}, {grKeyUp, 2},   {grKeyUp, 1},   {grKeyUp, 0}};
  for (const auto &s : steps) {
    ev(grEvKey, 0, 0, s.key);
    EXPECT_EQ(list.selected, s.selected);
  }
  EXPECT_EQ(calls, 6);
  // A selection outside the names (none, or left past the names that
  // went) is not moved by either key.
  for (int outside : {-1, 4}) {
    list.selected = outside;
    ev(grEvKey, 0, 0, grKeyDown);
    ev(grEvKey, 0, 0, grKeyUp);
    EXPECT_EQ(list.selected, outside);
  }
  EXPECT_EQ(calls, 6);
  list.selected = 2;
  // The selection's group opened by the rule: b shows z.
  EXPECT_EQ(rows(), (Rows{"0:a", "0:b", "1:z", "0:c"}));
}

TEST_F(TreeList, ShowSelectedCentresTheSelectionsRow) {
  std::vector<const char *> many;
  static const char *labels[] = {"e0",  "e1",  "e2",  "e3",  "e4",  "e5",  "e6",  "e7",  "e8",  "e9",
                                 "e10", "e11", "e12", "e13", "e14", "e15", "e16", "e17", "e18", "e19"};
  many.assign(labels, labels + 20);
  const struct {
    int count, height, selected, scroll;
  } cases[] = {
      {20, 10 * lineHeight, 15, 1000},
      {20, 10 * lineHeight, 10, 500},
      {20, 10 * lineHeight, 2, 0},
      {20, 10 * lineHeight, 19, 1000},
      // 40 rows in 36 pixels: (17 x 30 - 18) x 1000 / 644 is 763.97, and
      // the last row's 1001.55 is held at the end.
      {40, 36, 30, 763},
      {40, 36, 39, 1000},
  };
  for (const auto &c : cases) {
    std::vector<const char *> names(c.count, "e");
    show(c.count == 20 ? many : names, c.selected, c.height);
    strTreeListShowSelected(&widget);
    EXPECT_EQ(list.scroll, c.scroll) << c.count << " " << c.selected;
    freeGraphobj();
    window = grWindowDef();
  }
  for (int height : {400, 20 * lineHeight}) {  // everything fits, the second time exactly
    show(many, 3, height);
    list.scroll = 700;
    strTreeListShowSelected(&widget);
    EXPECT_EQ(list.scroll, 0) << height;
    freeGraphobj();
    window = grWindowDef();
  }
  // The selection's own row counts, not the group row it opened: rows
  // e0 .. e9, g, x (selected, 11 rows above it), y, e10 .. e16.
  static const char *grouped[] = {"e0",  "e1",  "e2",  "e3",  "e4",  "e5",  "e6",  "e7",  "e8", "e9",
                                  "g.x", "g.y", "e10", "e11", "e12", "e13", "e14", "e15", "e16"};
  show(std::vector<const char *>(grouped, grouped + 19), 10, 10 * lineHeight);
  strTreeListShowSelected(&widget);
  EXPECT_EQ(list.scroll, 600);
}

TEST_F(TreeList, TheScrollbarHoldsTheMouseFromPressToRelease) {
  std::vector<const char *> many(30, "name");
  show(many, 0, 100);
  // The bar at (192, 22), 15 x 96: a click below the thumb pages a tenth.
  ev(grEvButtonDown, 199, 110);
  EXPECT_EQ(list.scrollGrab, 1);
  ev(grEvButtonUp, 30, 300);
  EXPECT_EQ(list.scrollGrab, 0);
  EXPECT_EQ(list.scroll, 100);
  // Only a press strictly inside the bar takes the mouse.
  const struct {
    int type, x, y, grabbed;
  } events[] = {{grEvButtonDown, 192, 70, 0},  {grEvButtonDown, 193, 70, 1},  {grEvButtonDown, 206, 70, 1},
                {grEvButtonDown, 207, 70, 0},  {grEvButtonDown, 199, 22, 0},  {grEvButtonDown, 199, 23, 1},
                {grEvButtonDown, 199, 117, 1}, {grEvButtonDown, 199, 118, 0}, {grEvMove, 199, 70, 0}};
  for (const auto &e : events) {
    ev(e.type, e.x, e.y);
    EXPECT_EQ(list.scrollGrab, e.grabbed) << e.type << " at " << e.x << ", " << e.y;
    ev(grEvButtonUp, e.x, e.y);
  }
}

// Rows taller than the view move up by their excess times the scroll over
// 1000; rows that fit stay, whatever the scroll says.
TEST_F(TreeList, ScrolledRowsMoveUpByTheirShareOfTheExcess) {
  const struct {
    int rows, height, scroll, shift;
  } cases[] = {
      {30, 100, 100, 41},     // (30 x 17 - 100) x 100 / 1000
      {70, 100, 1000, 1090},  // the whole excess
      {3, 200, 500, 0},
  };
  for (const auto &c : cases) {
    show(std::vector<const char *>(c.rows, "name"), 0, c.height);
    list.scroll = c.scroll;
    fakeLog.clear();
    strTreeListDraw(&widget);
    EXPECT_TRUE(logged(at("string", {26, rowY(0) - c.shift + 6}) + " name")) << c.rows << " rows";
    freeGraphobj();
    window = grWindowDef();
  }
}

TEST_F(TreeList, WithoutNamesOnlyTheFrameIsDrawnAndClicksDoNothing) {
  grUserDef bare{};
  bare.type = grUser;
  bare.owner = &window;
  bare.width = bare.height = 50;
  bare.data = &list;
  bare.eventFn = strTreeListEvent;
  bare.drawFn = strTreeListDraw;
  addObject(&window, &bare);
  id = addWindow(&window, 4, 4, "list", 300, 300);
  click(20, 10);
  ev(grEvKey, 0, 0, grKeyDown);
  strTreeListShowSelected(&bare);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(list.scroll, 0);
  EXPECT_EQ(::logged("string "), std::vector<std::string>{});
}

}  // namespace
