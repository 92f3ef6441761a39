// The pane list following its folder while it changes from outside (the
// system calls coreutils make, or coreutils themselves): new, renamed,
// moved and removed entries keep the rows grouped, sorted by the key column
// and marked as before, in every sort; the rows always name what ls lists;
// row 0 of "/" is an entry like any other.
#include "listwindow.h"

#include "Settings.h"

#include <Path.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

namespace listtest {
namespace {

using testsupport::runOutput;
using testsupport::shellQuote;

class LiveTest : public ListTest {
 protected:
  void Run(const std::string& command) {
    Shell("cd " + shellQuote(data) + " && " + command);
    // Hundreds of notices take their time under the sanitizers on a busy
    // machine; the wait ends as soon as they are handled.
    ASSERT_TRUE(test_kit::WaitUntilIdle())
        << "the list had not handled the notices of: " << command;
  }
  // A change made with the system calls coreutils make, without a shell
  // and a program for each (they cost most of a test's processor time);
  // `change` says whether the calls went through.
  void Change(const std::string& what, const std::function<bool()>& change) {
    ASSERT_TRUE(change()) << what << ": " << strerror(errno);
    ASSERT_TRUE(test_kit::WaitUntilIdle()) << "the list had not handled the notices of: " << what;
  }
  std::string At(const std::string& name) const { return data + "/" + name; }
  bool Rename(const std::string& from, const std::string& to) const {
    return rename(At(from).c_str(), At(to).c_str()) == 0;
  }
  // What ls lists, as a set.
  std::set<std::string> Listed() {
    std::istringstream lines(runOutput("ls -A1 " + shellQuote(data)));
    std::set<std::string> names;
    for (std::string line; std::getline(lines, line);) names.insert(line);
    return names;
  }
  // Parent row, then folders, then files, each group in key order. With
  // `photograph` set, a PNG of each step for a person to look at.
  void ExpectGroupedAndSorted(const char* step) {
    if (photograph) {
      std::string file = std::string("list_live_") + step + ".png";
      std::replace(file.begin(), file.end(), ' ', '_');
      EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram(file).c_str()), B_OK);
    }
    Locked([&] {
      const int32 count = list->CountItems();
      ASSERT_GT(count, 0);
      EXPECT_TRUE(list->RowAt(0)->IsParent()) << step;
      int32 key = list->GetSort();
      int direction = list->GetSortMode() == Descending ? -1 : 1;
      for (int32 i = 2; i < count; i++) {
        DirListItem* a = list->RowAt(i - 1);
        DirListItem* b = list->RowAt(i);
        EXPECT_FALSE(!a->isDir && b->isDir) << step << ": folder " << b->name << " after a file";
        if (a->isDir == b->isDir) {
          EXPECT_LE(direction * DirView::CompareFunc(a, b, key), 0)
              << step << ": " << a->name << " before " << b->name << " by column " << key;
        }
      }
    });
    std::set<std::string> rows;
    for (const std::string& name : Names())
      if (name != "..") rows.insert(name);
    EXPECT_EQ(rows, Listed()) << step;
  }
  bool photograph = false;
};

TEST_F(LiveTest, OutsideChangesKeepGroupsOrderAndMarksInEverySort) {
  Run("mkdir m-dir && head -c 500 /dev/zero > m-file && head -c 50 /dev/zero > keep"
      " && touch -d '2000-01-01' keep && mkdir outside");
  Open(data);
  const struct {
    int32 column;
    CLVSortMode mode;
  } sorts[] = {{1, Ascending}, {1, Descending}, {2, Ascending}, {2, Descending},
               {3, Ascending}, {3, Descending}, {4, Ascending}, {4, Descending}};
  int n = 0;
  for (const auto& sort : sorts) {
    photograph = n == 0;
    const int index = n++;
    const std::string s = std::to_string(index);
    Locked([&] {
      list->SetSortKey(sort.column);
      list->SetSortMode(sort.column, sort.mode);
      list->EmptyMarked();
      list->ToggleMark(list->FindItem("keep"));
    });
    Change("new file", [&] {
      WriteFile(At("new" + s), index * 1000);
      return chmod(At("new" + s).c_str(), 0600) == 0;
    });
    ExpectGroupedAndSorted("touch");
    Change("mkdir", [&] { return mkdir(At("dir" + s).c_str(), 0755) == 0; });
    ExpectGroupedAndSorted("mkdir");
    Change("mv within", [&] { return Rename("keep", "kept" + s); });
    ExpectGroupedAndSorted("mv within");
    EXPECT_EQ(Marked(), std::vector<std::string>{"kept" + s});
    Change("mv out", [&] { return Rename("new" + s, "outside/new" + s); });
    ExpectGroupedAndSorted("mv out");
    Change("mv in", [&] { return Rename("outside/new" + s, "back" + s); });
    ExpectGroupedAndSorted("mv in");
    Change("rm", [&] { return Rename("kept" + s, "keep") && unlink(At("back" + s).c_str()) == 0; });
    ExpectGroupedAndSorted("rm");
    // A marked entry removed outside leaves the marks with it.
    Locked([&] { list->ToggleMark(list->FindItem("m-file")); });
    Change("rm marked", [&] {
      if (!Rename("m-file", "gone") || unlink(At("gone").c_str()) != 0) return false;
      WriteFile(At("m-file"), 500);
      return true;
    });
    EXPECT_EQ(Marked(), std::vector<std::string>{"keep"});
    Locked([&] { EXPECT_EQ(list->markedList.size(), 1u); });
    ExpectGroupedAndSorted("rm marked");
  }
}

TEST_F(LiveTest, AGrowingFileShowsItsNewSize) {
  Open(data);
  Run("touch growing");
  Run("truncate -s 5000 growing");
  Locked([&] {
    DirListItem* row = list->RowAt(list->FindItem("growing"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->size, 5000);
    EXPECT_EQ(row->columnText[1], "4 K");
  });
}

TEST_F(LiveTest, ManyFilesComeAndGo) {
  Open(data);
  Run("for i in $(seq 1 300); do echo $i > f$i; done");
  EXPECT_EQ(Names().size(), 301u);
  ExpectGroupedAndSorted("300 created");
  Run("rm f1* && mkdir d1 d2");
  ExpectGroupedAndSorted("f1* removed");
  // The rows shown keep alternating backgrounds after the changes.
  Locked([&] {
    const rgb_color even = list->ViewColor();
    for (int32 i = 0; i < 10; i++)
      EXPECT_EQ(list->RowAt(i)->backColor.red, (uint8)(i % 2 ? even.red - 10 : even.red)) << i;
  });
  Run("rm -r f* d1 d2");
  EXPECT_EQ(Names(), std::vector<std::string>{".."});
}

// A selected row removed outside hands the selection to the row that takes
// its place, or to the last row when it was the last; the rows keep their
// stripes, and stay plain without alternate colours.
TEST_F(LiveTest, ARemovedSelectedRowHandsTheSelectionToTheRowInItsPlace) {
  for (const char* name : {"a", "b", "c", "d", "e"}) WriteFile(At(name), 1);
  const struct {
    const char* selected;
    const char* removed;
    const char* thenSelected;
  } steps[] = {
      {"b", "b", "c"},   // in the middle
      {"d", "d", "e"},   // the row before the last
      {"e", "e", "c"},   // the last
      {"a", "c", "a"},   // another row
      {"a", "a", ".."},  // the last file
  };
  for (const bool alternate : {true, false}) {
    SCOPED_TRACE(alternate ? "alternate colours" : "plain rows");
    ASSERT_TRUE(SetProfileString(kSettingsFolder, "bAlternateColors", alternate ? "1" : "0",
                                 kSettingsFile));
    Open(data);
    for (const auto& step : steps) {
      SCOPED_TRACE(std::string(step.removed) + " removed");
      Locked([&] { list->Select(list->FindItem(step.selected)); });
      Change(step.removed, [&] { return unlink(At(step.removed).c_str()) == 0; });
      Locked([&] {
        DirListItem* selected = list->RowAt(list->CurrentSelection(0));
        EXPECT_EQ(selected != nullptr ? selected->name : "(none)", step.thenSelected);
        const rgb_color even = list->ViewColor();
        for (int32 i = 0; i < list->CountItems(); i++)
          EXPECT_EQ(list->RowAt(i)->backColor.red,
                    (uint8)(alternate && i % 2 ? even.red - 10 : even.red))
              << "row " << i;
      });
    }
    for (const char* name : {"a", "b", "c", "d", "e"}) WriteFile(At(name), 1);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
}

// In "/" the first row is an entry: its notices reach it like any other.
TEST_F(LiveTest, RootKeepsRowZeroAsAnEntry) {
  Open("/");
  Locked([&] {
    const int32 count = list->CountItems();
    DirListItem* first = list->RowAt(0);
    ASSERT_FALSE(first->IsParent());
    const std::string name = first->name;
    node_ref node = first->node;
    first->columnText[1] = "stale";
    list->UpdateEntry(&node);
    EXPECT_NE(list->RowAt(list->FindItem(name.c_str()))->columnText[1], "stale");
    // A creation notice for it replaces the row instead of adding a twin.
    entry_ref ref = list->RowAt(list->FindItem(name.c_str()))->ref;
    list->AddEntry(&ref);
    EXPECT_EQ(list->CountItems(), count);
    EXPECT_FALSE(list->RowAt(0)->IsParent());
  });
}

// A folder made beside the parent row alone stays below it, whether its
// name sorts before ".." or the names sort the other way.
TEST_F(LiveTest, ANewFolderNeverGoesAboveTheParentRow) {
  Open(data);
  const struct {
    CLVSortMode mode;
    const char* name;
  } cases[] = {{Descending, "x"}, {Ascending, "!a"}};
  for (const auto& c : cases) {
    Locked([&] {
      list->SetSortKey(1);
      list->SetSortMode(1, c.mode);
    });
    Change(c.name, [&] { return mkdir(At(c.name).c_str(), 0755) == 0; });
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", c.name})) << c.mode;
    Change(c.name, [&] { return rmdir(At(c.name).c_str()) == 0; });
  }
}

// A new file goes after the files it equals in the key column, as a
// stable sort of the rows in the order they came puts it.
TEST_F(LiveTest, ANewFileGoesAfterTheFilesOfTheSameKey) {
  WriteFile(At("a5"), 5);
  WriteFile(At("c5"), 5);
  Open(data);
  Locked([&] {
    list->SetSortKey(2);
    list->SetSortMode(2, Ascending);
  });
  // Written beside the folder and renamed in, so that it arrives whole: a
  // file seen while still empty would be placed by a size of 0.
  Change("b5", [&] {
    WriteFile(data + ".b5", 5);
    return rename((data + ".b5").c_str(), At("b5").c_str()) == 0;
  });
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "a5", "c5", "b5"}));
}

}  // namespace
}  // namespace listtest
