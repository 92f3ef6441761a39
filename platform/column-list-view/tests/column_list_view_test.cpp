// The column list: a stable sort that hands the earlier row over as `a`
// (so a grouping the compare function calls equal survives both
// directions), label clicks cycling key and mode, resizing a column by its
// label edge, rows drawn column by column, the container's layout and
// ownership, and a picture for people.
#include <ColumnListView.h>
#include <Window.h>

#include <TestKit.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// A row of a small file list: kind 0 the parent row, 1 a folder, 2 a file.
class FileRow : public CLVListItem {
 public:
  FileRow(int32 order, int kind, const char* name, int64 size)
      : CLVListItem(0, false, false, 20), order(order), kind(kind), name(name), size(size) {}
  void DrawItemColumn(BView* owner, BRect rect, int32 column, bool) override {
    drawn.push_back({column, rect});
    owner->SetHighColor(IsSelected() ? make_color(200, 200, 255) : owner->ViewColor());
    owner->FillRect(rect);
    if (column < 0) return;
    const std::string text = column == 0   ? (kind == 0 ? ".." : name)
                             : column == 1 ? std::to_string(size)
                                           : (kind == 2 ? "file" : "folder");
    BRegion clip(rect);
    owner->ConstrainClippingRegion(&clip);
    owner->SetHighColor(0, 0, 0);
    owner->SetDrawingMode(B_OP_OVER);
    owner->DrawString(text.c_str(), BPoint(rect.left + 2, rect.top + 14));
    owner->SetDrawingMode(B_OP_COPY);
    owner->ConstrainClippingRegion(nullptr);
  }
  struct Drawn {
    int32 column;
    BRect rect;
  };
  std::vector<Drawn> drawn;
  int32 order;  // place before a sort, to check who is handed over as `a`
  int kind;
  std::string name;
  int64 size;
};

int gBackwardCalls = 0;

// Equal for the parent row and for a folder against a file; otherwise by
// name (column 0) or size (column 1).
int compare_rows(const CLVListItem* a, const CLVListItem* b, int32 column) {
  const FileRow* left = static_cast<const FileRow*>(a);
  const FileRow* right = static_cast<const FileRow*>(b);
  if (left->order > right->order) gBackwardCalls++;
  if (left->kind == 0 || right->kind == 0) return 0;
  if (left->kind != right->kind) return 0;
  if (column == 0) return strcmp(left->name.c_str(), right->name.c_str());
  if (column == 1) return left->size < right->size ? -1 : left->size > right->size ? 1 : 0;
  return 0;
}

// A list that logs its hooks and keeps a key column ascending or
// descending, never unsorted.
class FileList : public ColumnListView {
 public:
  FileList(BRect frame, CLVContainerView** container)
      : ColumnListView(frame, container, "files", B_FOLLOW_ALL_SIDES,
                       B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_SINGLE_SELECTION_LIST, false,
                       true, true, true, B_NO_BORDER, be_plain_font) {
    AddColumn(new CLVColumn("Name", 120, CLV_SORT_KEYABLE, 40));
    AddColumn(new CLVColumn("Size", 60, CLV_SORT_KEYABLE, 30));
    AddColumn(new CLVColumn("Kind", 50, 0, 20));
    SetSortFunction(compare_rows);
  }
  ~FileList() override {
    destroyed = true;
    for (int32 i = 0; i < CountItems(); i++) delete ItemAt(i);
  }
  void SetSortMode(int32 column, CLVSortMode mode) override {
    log.push_back("mode " + std::to_string(column) + " " + std::to_string(mode));
    ColumnListView::SetSortMode(column, mode == NoSort ? Ascending : mode);
  }
  void SortingChanged() override {
    int32 keys[3];
    CLVSortMode modes[3];
    const int32 count = Sorting(keys, modes);
    log.push_back(count > 0 ? "sorted " + std::to_string(keys[0]) + " " + std::to_string(modes[0])
                            : "sorted none");
  }
  void ColumnWidthChanged(int32 column, float width) override {
    log.push_back("width " + std::to_string(column) + " " + std::to_string((int)width));
  }
  std::string Order() const {
    std::string order;
    for (int32 i = 0; i < CountItems(); i++) {
      const FileRow* row = static_cast<const FileRow*>(ItemAt(i));
      order += (i ? " " : "") + (row->kind == 0 ? std::string("..") : row->name);
    }
    return order;
  }
  std::vector<std::string> log;
  static bool destroyed;
};
bool FileList::destroyed = false;

// The parent row, folders, files, added grouped (as a file list does).
void fill(FileList* list, int32 folders, int32 files) {
  int32 order = 0;
  list->AddItem(new FileRow(order++, 0, "..", 0));
  for (int32 i = 0; i < folders; i++) {
    char name[16];
    snprintf(name, sizeof name, "d%02d", (i * 7) % folders);
    list->AddItem(new FileRow(order++, 1, name, 0));
  }
  for (int32 i = 0; i < files; i++) {
    char name[16];
    snprintf(name, sizeof name, "f%02d", (i * 11) % files);
    list->AddItem(new FileRow(order++, 2, name, (i * 13) % 5));
  }
}

TEST(ColumnListView, SortingKeepsTheParentRowAndTheGroupingInBothDirections) {
  CLVContainerView* container = nullptr;
  FileList* list = new FileList(BRect(0, 0, 299, 199), &container);
  // Unsorted, a flat list keeps the rows in the order they were added, and
  // one added at a place goes there.
  fill(list, 12, 25);
  FileRow* placed = new FileRow(-1, 1, "d99", 0);
  ASSERT_TRUE(list->AddItem(placed, 1));
  EXPECT_EQ(list->ItemAt(1), placed);
  ASSERT_TRUE(list->RemoveItem(placed));
  delete placed;
  // A row added after one was removed and deleted reads nothing of it.
  ASSERT_TRUE(list->AddItem(new FileRow(list->CountItems(), 2, "f99", 0)));
  for (int32 i = 0; i < list->CountItems(); i++)
    EXPECT_EQ(static_cast<FileRow*>(list->ItemAt(i))->order, i) << i;
  struct Case {
    int32 key;
    CLVSortMode mode;
  };
  const Case cases[] = {{0, Ascending}, {0, Descending}, {1, Ascending}, {1, Descending}};
  for (const Case& c : cases) {
    // The mode kept for the column, the rows put in the other key's order,
    // then the watched sort by this key.
    list->SetSortMode(c.key, c.mode);
    list->SetSortKey(1 - c.key);
    for (int32 i = 0; i < list->CountItems(); i++)
      static_cast<FileRow*>(list->ItemAt(i))->order = i;
    gBackwardCalls = 0;
    list->SetSortKey(c.key);
    EXPECT_EQ(gBackwardCalls, 0) << c.key << " " << c.mode;
    // Row 0 stays, folders stay before files, each group in order.
    const FileRow* previous = nullptr;
    for (int32 i = 0; i < list->CountItems(); i++) {
      const FileRow* row = static_cast<const FileRow*>(list->ItemAt(i));
      EXPECT_EQ(row->kind == 0, i == 0);
      if (previous != nullptr && previous->kind == row->kind) {
        const int order = compare_rows(previous, row, c.key);
        EXPECT_LE(c.mode == Descending ? -order : order, 0) << i;
        if (order == 0) {
          EXPECT_LT(previous->order, row->order) << "stable at " << i;
        }
      }
      if (previous != nullptr) {
        EXPECT_LE(previous->kind, row->kind) << i;
      }
      previous = row;
    }
  }
  EXPECT_EQ(list->FullListCountItems(), list->CountItems());
  EXPECT_EQ(list->FullListIndexOf(list->FullListItemAt(5)), 5);
  // Removing a column moves the keys past it down; a stranger removes nothing.
  CLVColumn stranger("Other", 30);
  EXPECT_FALSE(list->RemoveColumn(&stranger));
  CLVColumn* size = list->ColumnAt(1);
  list->SetSortKey(2);
  EXPECT_TRUE(list->RemoveColumn(size));
  delete size;
  ASSERT_EQ(list->CountColumns(), 2);
  EXPECT_STREQ(list->ColumnAt(0)->GetLabel(), "Name");
  EXPECT_STREQ(list->ColumnAt(1)->GetLabel(), "Kind");
  int32 keys[3];
  ASSERT_EQ(list->Sorting(keys, nullptr), 1);
  EXPECT_EQ(keys[0], 1);
  delete container;
  EXPECT_TRUE(FileList::destroyed);
}

struct ListWindow {
  ListWindow() {
    window = new BWindow(BRect(40, 40, 399, 299), "Files", B_TITLED_WINDOW, 0);
    list = new FileList(BRect(10, 30, 309, 209), &container);
    window->AddChild(container);
    fill(list, 3, 4);
    list->SetSortKey(0);
    list->log.clear();
    window->Show();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }
  ~ListWindow() {
    if (window->Lock()) window->Quit();
  }
  std::vector<std::string> Log() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_TRUE(window->Lock());
    std::vector<std::string> log;
    log.swap(list->log);
    window->Unlock();
    return log;
  }
  BWindow* window;
  CLVContainerView* container = nullptr;
  FileList* list;
};

TEST(ColumnListView, TheContainerWrapsLabelsListAndBarsAndOwnsTheList) {
  ListWindow w;
  ASSERT_TRUE(w.window->Lock());
  const float labels = w.list->Frame().top;
  EXPECT_GT(labels, 10);
  EXPECT_EQ(w.list->Bounds().Width(), 299);
  EXPECT_EQ(w.list->Bounds().Height(), 179);
  EXPECT_EQ(w.container->Frame(), BRect(10, 30 - labels, 309 + B_V_SCROLL_BAR_WIDTH + 1,
                                        209 + B_H_SCROLL_BAR_HEIGHT + 1));
  BScrollBar* horizontal = w.container->ScrollBar(B_HORIZONTAL);
  ASSERT_NE(horizontal, nullptr);
  const BRect list = w.list->Frame();
  EXPECT_EQ(horizontal->Frame(),
            BRect(list.left, list.bottom + 1, list.right, list.bottom + 1 + B_H_SCROLL_BAR_HEIGHT));
  ASSERT_EQ(w.list->ScrollBar(B_VERTICAL), w.container->ScrollBar(B_VERTICAL));
  // Columns 120 + 60 + 50 = 230 fit in 300: nothing to scroll sideways;
  // widened past the view, the bar's range is what does not fit.
  float min, max;
  horizontal->GetRange(&min, &max);
  EXPECT_EQ(max, 0);
  w.list->ColumnAt(2)->SetWidth(200);
  horizontal->GetRange(&min, &max);
  EXPECT_EQ(max, 380 - 300);
  horizontal->SetValue(50);
  EXPECT_EQ(w.list->Bounds().left, 50);
  EXPECT_EQ(w.container->FindView("_labels_")->Bounds().left, 50);
  // A column belongs to one list once; a sort mode for a column past the
  // last changes nothing and reports no change of sorting.
  EXPECT_FALSE(w.list->AddColumn(w.list->ColumnAt(0)));
  EXPECT_FALSE(w.list->AddColumn(nullptr));
  EXPECT_EQ(w.list->CountColumns(), 3);
  w.list->ColumnListView::SetSortMode(3, Descending);
  w.list->ColumnListView::SetSortMode(-1, Descending);
  for (int32 i = 0; i < 3; i++) EXPECT_NE(w.list->ColumnAt(i)->SortMode(), Descending) << i;
  w.window->Unlock();
  EXPECT_EQ(w.Log(), std::vector<std::string>{});  // SetWidth is not a user resize
}

TEST(ColumnListView, LabelClicksCycleKeyAndModeAndEdgeDragsResize) {
  ListWindow w;
  // Label bar in window coordinates: the container's top plus a few pixels.
  ASSERT_TRUE(w.window->Lock());
  const float y = w.container->Frame().top + 5;
  const float left = w.container->Frame().left;
  w.window->Unlock();
  test_kit::Click(w.window, BPoint(left + 50, y));   // Name, the key: flips
  test_kit::Click(w.window, BPoint(left + 50, y));   // back
  test_kit::Click(w.window, BPoint(left + 150, y));  // Size: the new key
  test_kit::Click(w.window, BPoint(left + 200, y));  // Kind: not keyable
  EXPECT_EQ(w.Log(), (std::vector<std::string>{"mode 0 1", "sorted 0 1", "mode 0 0", "sorted 0 0",
                                               "sorted 1 0"}));
  ASSERT_TRUE(w.window->Lock());
  // By size: f00 0, f02 1, f03 3, f01 4; folders (size 0) keep their order.
  EXPECT_EQ(w.list->Order(), ".. d00 d01 d02 f00 f02 f03 f01");
  w.window->Unlock();

  // The Name label's right edge (x 119) dragged to 150, then far left.
  test_kit::MouseDown(w.window, BPoint(left + 119, y));
  test_kit::MouseMove(w.window, BPoint(left + 150, y));
  test_kit::MouseMove(w.window, BPoint(left + 0, y));
  test_kit::MouseUp(w.window, BPoint(left + 0, y));
  EXPECT_EQ(w.Log(), (std::vector<std::string>{"width 0 151", "width 0 40"}));
}

TEST(ColumnListView, RowsAreDrawnColumnByColumnWithTheRestAsColumnMinusOne) {
  ListWindow w;
  ASSERT_TRUE(w.window->Lock());
  FileRow* row = static_cast<FileRow*>(w.list->ItemAt(1));
  EXPECT_EQ(row->Height(), 20);  // at least its minimum height
  w.list->ColumnAt(1)->SetShown(false);
  row->drawn.clear();
  w.list->InvalidateItem(1);
  w.window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(w.window->Lock());
  ASSERT_EQ(row->drawn.size(), 3u);
  EXPECT_EQ(row->drawn[0].column, 0);
  EXPECT_EQ(row->drawn[0].rect, BRect(0, 20, 119, 39));
  EXPECT_EQ(row->drawn[1].column, 2);
  EXPECT_EQ(row->drawn[1].rect, BRect(120, 20, 169, 39));
  EXPECT_EQ(row->drawn[2].column, -1);
  EXPECT_EQ(row->drawn[2].rect, BRect(170, 20, 299, 39));
  w.list->ColumnAt(1)->SetShown(true);
  w.list->Select(2);
  w.window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const std::string png = testsupport::besideProgram("column-list.png");
  EXPECT_EQ(test_kit::SavePng(w.window, png.c_str()), B_OK);
  printf("picture: %s\n", png.c_str());
}

}  // namespace
