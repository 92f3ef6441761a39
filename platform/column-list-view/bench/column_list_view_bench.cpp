// A file pane's list at the scale of a big folder: 101,000 rows added to
// an attached list, sorted by a column either way, and 1,000 rows removed
// from the middle.
#include <benchmark/benchmark.h>

#include <ColumnListView.h>
#include <Window.h>

#include <TestKit.h>

#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const int32 kRows = 101000;

class NameRow : public CLVListItem {
 public:
  // Rows are level 0, neither super items nor expanded. The empty DrawItemColumn keeps cell
  // painting out of the timings.
  explicit NameRow(const char* name) : CLVListItem(0, false, false, 20), name(name) {}
  void DrawItemColumn(BView*, BRect, int32, bool) override {}
  std::string name;
};

// The casts hold only while every row in the list is a NameRow. The sort key is ignored, so
// sorting by Size would order by name too.
int by_name(const CLVListItem* a, const CLVListItem* b, int32) {
  return strcmp(static_cast<const NameRow*>(a)->name.c_str(),
                static_cast<const NameRow*>(b)->name.c_str());
}

// A shown window holding a list with two columns, locked for the caller.
struct Pane {
  Pane() {
    window = new BWindow(BRect(0, 0, 599, 799), "bench", B_TITLED_WINDOW, 0);
    CLVContainerView* container = nullptr;
    list = new ColumnListView(BRect(0, 0, 580, 760), &container);
    list->AddColumn(new CLVColumn("Name", 300, CLV_SORT_KEYABLE));
    list->AddColumn(new CLVColumn("Size", 100, CLV_SORT_KEYABLE));
    list->SetSortFunction(by_name);
    window->AddChild(container);
    window->Show();
    window->Lock();
    for (int32 i = 0; i < kRows; i++) {
      char name[32];
      // 7919 shares no factor with kRows, so each name occurs once, in scattered order: i = 1
      // gives 7919, i = 13 gives 102947 % 101000 = 1947. Zero padding makes strcmp follow the
      // numbers.
      snprintf(name, sizeof name, "file-%08d", (int)((i * 7919LL) % kRows));
      rows.emplace_back(new NameRow(name));
    }
  }
  ~Pane() {
    // The list doesn't own its rows, so it lets go of them before the vector frees them.
    list->MakeEmpty();
    window->Quit();
  }
  BWindow* window;
  ColumnListView* list;
  std::vector<std::unique_ptr<NameRow>> rows;
};

void BM_AddRows(benchmark::State& state) {
  Pane pane;
  for (auto _ : state) {
    for (auto& row : pane.rows) pane.list->AddItem(row.get());
    state.PauseTiming();
    pane.list->MakeEmpty();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddRows)->Unit(benchmark::kMillisecond);

void BM_SortRows(benchmark::State& state) {
  Pane pane;
  for (auto& row : pane.rows) pane.list->AddItem(row.get());
  // Sorts ascending outside the timing, so each timed pass, starting with Descending, reverses the
  // whole list.
  pane.list->SetSortKey(0);
  CLVSortMode mode = Descending;
  for (auto _ : state) {
    pane.list->SetSortMode(0, mode);
    mode = mode == Ascending ? Descending : Ascending;
  }
}
BENCHMARK(BM_SortRows)->Unit(benchmark::kMillisecond);

void BM_RemoveThousandFromTheMiddle(benchmark::State& state) {
  Pane pane;
  for (auto _ : state) {
    state.PauseTiming();
    pane.list->MakeEmpty();
    for (auto& row : pane.rows) pane.list->AddItem(row.get());
    pane.list->Draw(pane.list->Bounds());
    state.ResumeTiming();
    for (int32 i = 0; i < 1000; i++) {
      // The index stays put while later rows slide into it: the 1,000 calls take original rows
      // 50500 to 51499, leaving 100,000.
      pane.list->RemoveItem(kRows / 2);
      pane.list->Draw(pane.list->Bounds());  // each removal laid out and shown
    }
  }
}
BENCHMARK(BM_RemoveThousandFromTheMiddle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
