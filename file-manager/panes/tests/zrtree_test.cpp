// The folder tree beside a pane's list: every entry of "/" at the top and
// folders only below, read only along the paths it follows and where it is
// clicked; it follows the list (selecting the folder's row in the focused
// pane only), a click sends the list to the row's folder, and a drop starts
// a "Copy" into a folder row and nowhere else (only folder rows light up
// under a drag); no tree for query results, a new one for new preferences.
// A picture for people.
#include <ColumnListView.h>
#include <FolderWalk.h>
#include <Message.h>
#include <TestKit.h>

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ZrTree.h"
#include "listwindow.h"

namespace {

using listtest::ScopedOperationRecorder;

class Tree : public listtest::ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    for (const char* dir : {"alpha", "alpha/deep", "alpha/deep/inner", "beta", "beta/b1", "gamma"})
      ASSERT_EQ(mkdir((data + "/" + dir).c_str(), 0755), 0);
    ASSERT_TRUE(testsupport::writeFile(data + "/alpha/file.txt", "x"));
    ASSERT_TRUE(testsupport::writeFile(data + "/notes.txt", "x"));
    ASSERT_EQ(symlink("deep", (data + "/alpha/link-to-deep").c_str()), 0);
    Open(data);
    Locked([&] {
      pane->MakeFocus(true);
      pane->DoTree();
      tree = pane->tree;
    });
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }

  ZrTreeListItem* Row(const std::string& path) {
    // The row of a full path: its components matched level by level.
    ZrTreeListItem* found = nullptr;
    uint32 level = 0;
    size_t from = 1;
    int32 start = 0;
    while (from <= path.size()) {
      size_t slash = path.find('/', from);
      if (slash == std::string::npos) slash = path.size();
      const std::string name = path.substr(from, slash - from);
      found = nullptr;
      for (int32 i = start; i < tree->FullListCountItems(); i++)
        if (tree->RowAt(i)->name == name && tree->RowAt(i)->OutlineLevel() == level) {
          found = tree->RowAt(i);
          start = i;
          break;
        }
      if (found == nullptr) return nullptr;
      level++;
      from = slash + 1;
    }
    return found;
  }
  std::vector<std::string> Children(ZrTreeListItem* row) {
    std::vector<std::string> names;
    const int32 at = tree->FullListIndexOf(row);
    for (int32 i = at + 1; i < tree->FullListCountItems(); i++) {
      if (tree->RowAt(i)->OutlineLevel() <= row->OutlineLevel()) break;
      if (tree->RowAt(i)->OutlineLevel() == row->OutlineLevel() + 1)
        names.push_back(tree->RowAt(i)->name);
    }
    return names;
  }
  std::string SelectedName() {
    ZrTreeListItem* row = static_cast<ZrTreeListItem*>(tree->ItemAt(tree->CurrentSelection()));
    return row != nullptr ? row->name : "(none)";
  }
  // The middle of a tree row in window coordinates (the row is shown).
  BPoint TreePoint(ZrTreeListItem* row, float x = 80) {
    tree->ScrollToItem(tree->IndexOf(row));
    BRect frame = tree->ItemFrame(tree->IndexOf(row));
    return tree->ConvertToScreen(BPoint(x, (frame.top + frame.bottom) / 2)) -
           window->Frame().LeftTop();
  }
  int Populated() {
    int count = 0;
    for (int32 i = 0; i < tree->FullListCountItems(); i++) count += tree->RowAt(i)->populated;
    return count;
  }

  ZrTree* tree = nullptr;
};

std::vector<std::string> RootNames() {
  std::vector<std::string> names;
  DIR* dir = opendir("/");
  while (struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

int Depth(const std::string& path) { return (int)std::count(path.begin(), path.end(), '/'); }

TEST_F(Tree, TheTopHoldsAllOfTheRootAndOnlyThePathFollowedIsRead) {
  Locked([&] {
    std::vector<std::string> top;
    for (int32 i = 0; i < tree->FullListCountItems(); i++)
      if (tree->RowAt(i)->OutlineLevel() == 0) top.push_back(tree->RowAt(i)->name);
    EXPECT_EQ(top, RootNames()) << "files and links of / included";
    // Only the folders above the pane's folder were read: its row has no
    // rows below it yet, only the expander of a folder holding folders.
    EXPECT_EQ(Populated(), Depth(data) - 1);
    ZrTreeListItem* shown = Row(data);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(SelectedName(), shown->name);
    EXPECT_EQ(*tree->GetSelected(), shown->ref);
    EXPECT_FALSE(shown->populated);
    EXPECT_TRUE(Children(shown).empty());
    EXPECT_TRUE(shown->IsSuperItem());
  });

  // The list moves: the tree opens the rows down to the new folder, which
  // lists folders only (no file, no link to a folder).
  Locked([&] { list->SetPath((data + "/alpha/deep").c_str()); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] {
    EXPECT_EQ(Children(Row(data)), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(Children(Row(data + "/alpha")), std::vector<std::string>{"deep"});
    EXPECT_EQ(SelectedName(), "deep");
    EXPECT_TRUE(Row(data + "/beta")->IsSuperItem());
    EXPECT_FALSE(Row(data + "/gamma")->IsSuperItem());
    EXPECT_FALSE(Row(data + "/beta")->populated);
    EXPECT_EQ(Populated(), Depth(data) + 1);
  });
  Locked([&] { tree->ScrollToSelection(); });
  const std::string png = testsupport::besideProgram("zrtree.png");
  EXPECT_EQ(test_kit::SavePng(window, png.c_str()), B_OK);

  // In a pane that is not the focused one, and for "/", rows open and none
  // is selected.
  struct Case {
    bool focused;
    std::string path;
    const char* selected;
  };
  const Case cases[] = {
      {false, data + "/beta", "(none)"},
      {true, data + "/beta/b1", "b1"},
      {true, "/", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Locked([&] {
      pane->MakeFocus(c.focused);
      list->SetPath(c.path.c_str());
    });
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    Locked([&] {
      EXPECT_EQ(SelectedName(), c.selected);
      EXPECT_EQ(list->path, c.path);
    });
  }
  Locked([&] { EXPECT_TRUE(Row(data + "/beta")->IsExpanded()); });
}

// A folder swapped for a link to a folder elsewhere after its row was made,
// or at the moment it is looked into for subfolders, shows nothing of
// what the link reaches.
TEST_F(Tree, AFolderSwappedForALinkNeverShowsWhatTheLinkReaches) {
  const std::string outside = root.file("outside");
  ASSERT_EQ(testsupport::run("mkdir -p " + testsupport::shellQuote(outside + "/leak")), 0);
  auto swap = [&](const std::string& folder) {
    using testsupport::shellQuote;
    ASSERT_EQ(testsupport::run("mv " + shellQuote(folder) + " " + shellQuote(folder + ".moved") +
                               " && ln -s " + shellQuote(outside) + " " + shellQuote(folder)),
              0);
  };
  Locked([&] { list->SetPath((data + "/alpha").c_str()); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  swap(data + "/beta");
  Locked([&] {
    ZrTreeListItem* beta = Row(data + "/beta");
    ASSERT_NE(beta, nullptr);
    tree->Populate(beta);
    EXPECT_TRUE(Children(beta).empty());
  });
  {
    platform::ScopedFolderWalkHook atOpen([&](int, const char* name) {
      const std::string opened = name;
      if (opened.size() > 6 && opened.compare(opened.size() - 6, 6, "/gamma") == 0)
        swap(data + "/gamma");
    });
    BEntry gamma((data + "/gamma").c_str());
    Locked([&] { EXPECT_FALSE(tree->FindChildren(&gamma)); });
  }
}

TEST_F(Tree, AClickReadsTheRowAndSendsTheListThereAndEnterTogglesIt) {
  BPoint point;
  Locked([&] {
    list->SetPath((data + "/alpha").c_str());  // the folder's rows are read
    point = TreePoint(Row(data + "/beta"));
  });
  test_kit::Click(window, point);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] {
    ZrTreeListItem* row = Row(data + "/beta");
    EXPECT_TRUE(row->populated) << "a click that only selects reads the folder too";
    EXPECT_EQ(Children(row), std::vector<std::string>{"b1"});
    EXPECT_FALSE(row->IsExpanded());
    EXPECT_EQ(list->path, data + "/beta");
    EXPECT_TRUE(list->IsFocus());
    EXPECT_EQ(SelectedName(), "beta");
    // Enter (the invocation) opens and closes the selected row.
    EXPECT_EQ(tree->Invoke(), 1);
    EXPECT_TRUE(row->IsExpanded());
    EXPECT_EQ(tree->IndexOf(Row(data + "/beta/b1")), tree->IndexOf(row) + 1);
    tree->Invoke();
    EXPECT_FALSE(row->IsExpanded());
  });
  Locked([&] { point = TreePoint(Row(data + "/gamma")); });
  test_kit::Click(window, point);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] { EXPECT_EQ(list->path, data + "/gamma"); });
}

TEST_F(Tree, FilesDroppedOnAFolderRowAreCopiedThereAndNowhereElse) {
  ScopedOperationRecorder operations;
  BMessage drop(B_SIMPLE_DATA);
  entry_ref notes;
  ASSERT_EQ(get_ref_for_path((data + "/notes.txt").c_str(), &notes), B_OK);
  drop.AddRef("refs", &notes);
  ZrTreeListItem* folder = nullptr;
  ZrTreeListItem* link = nullptr;
  Locked([&] {
    list->SetPath((data + "/alpha").c_str());  // the folder's rows are read
    folder = Row(data + "/beta");
    // Top-level links of "/" ("bin" on merged systems) are rows too.
    for (int32 i = 0; i < tree->FullListCountItems() && link == nullptr; i++) {
      ZrTreeListItem* row = tree->RowAt(i);
      struct stat st;
      const std::string path = "/" + row->name;
      if (row->OutlineLevel() == 0 && lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        link = row;
    }
  });
  ASSERT_NE(link, nullptr) << "/ holds no file or link";
  struct Case {
    ZrTreeListItem* row;
    std::vector<std::string> destinations;
  };
  const Case cases[] = {
      {folder, {data + "/beta"}}, {link, {}},  // a file or link of "/": no place to copy into
  };
  for (const Case& c : cases) {
    BPoint where;
    Locked([&] { where = TreePoint(c.row); });
    test_kit::MouseMove(window, where);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    window->PostMessage(&drop, tree);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    std::vector<std::string> destinations;
    for (const auto& started : ScopedOperationRecorder::Take()) {
      EXPECT_EQ(started.title, "Copy");
      entry_ref ref;
      EXPECT_EQ(started.message.FindRef("refs", &ref), B_OK);
      EXPECT_EQ(ref, notes);
      destinations.push_back(started.destination);
    }
    EXPECT_EQ(destinations, c.destinations);
  }
  Locked([&] { EXPECT_EQ(tree->dropRow, -1); });

  // A real drag of a row of the list onto a folder row of the tree.
  BPoint from, to;
  int32 notesRow = -1;
  Locked([&] {
    for (int32 i = 0; i < list->CountItems(); i++)
      if (list->RowAt(i)->name == "file.txt") notesRow = i;
  });
  ASSERT_GE(notesRow, 0);
  from = RowPoint(notesRow);
  // While the drag is over a folder row that row is highlighted; over a
  // link of "/" or outside the tree none is.
  BPoint overLink;
  Locked([&] { overLink = TreePoint(link); });
  test_kit::MouseDown(window, from);
  test_kit::MouseMove(window, from + BPoint(0, 8));
  test_kit::MouseMove(window, overLink);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] {
    EXPECT_EQ(tree->dropRow, -1);
    to = TreePoint(Row(data + "/gamma"));
  });
  test_kit::MouseMove(window, to);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] {
    EXPECT_EQ(tree->dropRow, tree->IndexOf(Row(data + "/gamma")));
    EXPECT_TRUE(Row(data + "/gamma")->GetOver());
  });
  test_kit::MouseMove(window, from);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] {
    EXPECT_EQ(tree->dropRow, -1);
    EXPECT_FALSE(Row(data + "/gamma")->GetOver());
  });
  test_kit::MouseUp(window, from);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ScopedOperationRecorder::Take();

  test_kit::Drag(window, from, window, to);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const std::vector<listtest::StartedOperation> dragged = ScopedOperationRecorder::Take();
  ASSERT_EQ(dragged.size(), 1u);
  EXPECT_EQ(dragged[0].title, "Copy");
  EXPECT_EQ(dragged[0].destination, data + "/gamma");
  Locked([&] { EXPECT_EQ(tree->dropRow, -1); });
}

}  // namespace

namespace {

// The tree is only for local folders, and a change of preferences builds it
// anew in the new colours.
TEST_F(Tree, QueriesShowNoTreeAndPreferencesRebuildIt) {
  Locked([&] {
    mkdir((platform::native_folders().settings + "/Zubrant").c_str(), 0755);
    ASSERT_TRUE(testsupport::writeFile(
        platform::native_folders().settings + "/Zubrant/Zubrant.pref", "bgRed=300\nbgGreen=1\n"));
    pane->GetPreferences(false);
    ASSERT_NE(pane->tree, nullptr);
    // Low 8 bits; the rows are new, made in the new colour.
    EXPECT_EQ(pane->tree->ViewColor(), make_color(44, 1, 255, 255));
    EXPECT_EQ(pane->tree->RowAt(0)->backColor, make_color(44, 1, 255, 255));
    pane->UnDoTree();
    EXPECT_EQ(pane->tree, nullptr);
    BMessage results(MSG_QUERY_RESULTS);
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path((data + "/notes.txt").c_str(), &ref), B_OK);
    results.AddRef("refs", &ref);
    list->Populate(&results);
    pane->DoTree();
    EXPECT_EQ(pane->tree, nullptr);
  });
}

}  // namespace
