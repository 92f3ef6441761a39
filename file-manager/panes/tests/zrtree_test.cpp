// The folder tree beside a pane's list: every entry of "/" at the top and
// folders only below, read only along the paths it follows and where it is
// clicked; it follows the list (selecting the folder's row in the focused
// pane only), a click sends the list to the row's folder, and a drop starts
// a "Copy" into a folder row and nowhere else (only folder rows light up
// under a drag); no tree for query results, a new one for new preferences.
// A picture for people.
#include <ColumnListView.h>
#include <FolderWalk.h>
#include <Bitmap.h>
#include <Message.h>
#include <NodeInfo.h>
#include <Path.h>
#include <TestKit.h>

#include <dirent.h>
#include <fcntl.h>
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
  // A point of a tree row in window coordinates (the row is shown): by
  // default on its name, right of its expander wherever the depth of the
  // temporary folder puts it.
  BPoint TreePoint(ZrTreeListItem* row, float x = -1) {
    if (x < 0) x = (float)(row->OutlineLevel() + 1) * ColumnListView::kIndent + 20;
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
  // A second "deep" with its own "inner" and a "deep" of its own, read when
  // "beta" first opens.
  for (const char* dir : {"beta/deep", "beta/deep/inner", "beta/deep/deep"})
    ASSERT_EQ(mkdir((data + "/" + dir).c_str(), 0755), 0);
  Locked([&] {
    std::vector<std::string> top;
    for (int32 i = 0; i < tree->FullListCountItems(); i++)
      if (tree->RowAt(i)->OutlineLevel() == 0) top.push_back(tree->RowAt(i)->name);
    EXPECT_EQ(top, RootNames()) << "files and links of / included";
    // It scrolls both ways.
    ASSERT_NE(pane->treeContainer, nullptr);
    EXPECT_NE(pane->treeContainer->ScrollBar(B_VERTICAL), nullptr);
    EXPECT_NE(pane->treeContainer->ScrollBar(B_HORIZONTAL), nullptr);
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
    EXPECT_TRUE(Row(data + "/alpha/deep")->IsSuperItem()) << "its one entry is a folder";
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
      // Following the list never takes the focus.
      if (!c.focused) {
        EXPECT_FALSE(list->IsFocus());
      }
    });
  }
  Locked([&] { EXPECT_TRUE(Row(data + "/beta")->IsExpanded()); });

  // Straight to the tree: a path ending in "/" opens the rows along it and
  // selects none; of two folders "deep" holding "inner", the one under the
  // folder just opened is opened and its "inner" selected (the other one's
  // shown too); a path through a folder the tree does not hold selects
  // nothing; the first entry of "/" is found like any other.
  Locked([&] {
    pane->MakeFocus(true);
    tree->ExpandToPath((data + "/alpha/").c_str());
    EXPECT_EQ(SelectedName(), "(none)");
    EXPECT_TRUE(Row(data + "/alpha")->IsExpanded());
    for (const char* first : {"beta", "alpha"}) {
      SCOPED_TRACE(first);
      const std::string deep = data + "/" + first + "/deep";
      tree->ExpandToPath((deep + "/inner").c_str());
      EXPECT_TRUE(Row(deep)->IsExpanded());
      const ZrTreeListItem* nested = Row(deep + "/deep");  // beta's only
      EXPECT_TRUE(nested == nullptr || !nested->IsExpanded());
      ASSERT_NE(tree->GetSelected(), nullptr);
      EXPECT_EQ(*tree->GetSelected(), Row(deep + "/inner")->ref);
    }
    EXPECT_TRUE(Row(data + "/alpha/deep")->IsExpanded());
    tree->ExpandToPath((data + "/missing/nowhere").c_str());
    EXPECT_EQ(SelectedName(), "(none)");
    // A final name found inside a closed folder is selected there, and the
    // next path followed deselects it.
    ZrTreeListItem* closed = Row(data + "/alpha/deep");
    tree->Collapse(closed);
    tree->ExpandToPath((data + "/missing/inner").c_str());
    EXPECT_TRUE(Row(data + "/alpha/deep/inner")->IsSelected());
    tree->ExpandToPath((data + "/gamma").c_str());
    tree->Expand(closed);
    EXPECT_FALSE(Row(data + "/alpha/deep/inner")->IsSelected());
    EXPECT_EQ(SelectedName(), "gamma");
    const std::string first = tree->RowAt(0)->name;
    tree->ExpandToPath(("/" + first).c_str());
    EXPECT_EQ(SelectedName(), first);
  });

  // A link of "/" shows the icon of what it leads to and, opened, the
  // folders of the folder it leads to.
  Locked([&] {
    auto iconOf = [](const entry_ref& ref) {
      BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
      EXPECT_EQ(BNodeInfo::GetTrackerIcon(&ref, &icon, B_MINI_ICON), B_OK);
      return std::string((const char*)icon.Bits(), (size_t)icon.BitsLength());
    };
    int links = 0, opened = 0;
    for (int32 i = 0; i < tree->FullListCountItems(); i++) {
      ZrTreeListItem* row = tree->RowAt(i);
      struct stat st;
      const std::string at = "/" + row->name;
      if (row->OutlineLevel() != 0 || lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
      entry_ref target;
      if (get_ref_for_path(at.c_str(), &target) != B_OK || !BEntry(&target, true).Exists())
        continue;
      BEntry(&target, true).GetRef(&target);
      ASSERT_NE(row->icon, nullptr) << at;
      const std::string shown((const char*)row->icon->Bits(), (size_t)row->icon->BitsLength());
      EXPECT_EQ(shown, iconOf(target)) << at;
      EXPECT_NE(shown, iconOf(row->ref)) << at;
      links++;
      // Opened, it holds the folders of the folder it leads to.
      std::vector<std::string> folders;
      BPath targetPath(&target);
      const int fd = open(targetPath.Path(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;
      std::vector<platform::FolderItem> items;
      platform::list_folder(fd, &items);
      for (const auto& item : items) {
        struct stat inner;
        if (fstatat(fd, item.name.c_str(), &inner, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(inner.st_mode))
          folders.push_back(item.name);
      }
      close(fd);
      tree->Populate(row);
      std::vector<std::string> children = Children(row);
      std::sort(folders.begin(), folders.end());
      std::sort(children.begin(), children.end());
      EXPECT_EQ(children, folders) << at;
      EXPECT_EQ(row->IsSuperItem(), !folders.empty()) << at;
      opened += !folders.empty();
    }
    EXPECT_GT(links, 0) << "/ holds no link that leads somewhere";
    EXPECT_GT(opened, 0) << "no link of / leads to a folder holding folders";
  });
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
    EXPECT_TRUE(beta->populated) << "read, as far as it could be";
  });
  // A folder gone since its row was made adds nothing and is tried again
  // the next time.
  ASSERT_EQ(rmdir((data + "/gamma").c_str()), 0);
  Locked([&] {
    ZrTreeListItem* gamma = Row(data + "/gamma");
    ASSERT_NE(gamma, nullptr);
    tree->Populate(gamma);
    EXPECT_TRUE(Children(gamma).empty());
    EXPECT_FALSE(gamma->populated);
  });
  // Clicked, it counts as read.
  BPoint point;
  Locked([&] { point = TreePoint(Row(data + "/gamma")); });
  test_kit::Click(window, point);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] { EXPECT_TRUE(Row(data + "/gamma")->populated); });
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
    // In a pane that is not the focused one.
    pane->MakeFocus(false);
    list->SetPath((data + "/alpha").c_str());  // the folder's rows are read
    point = TreePoint(Row(data + "/beta"));
  });
  // A second click on a row reads it no more.
  test_kit::Click(window, point);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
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
    tree->DeselectAll();
    EXPECT_EQ(tree->Invoke(), 0);
    // The tree hands the keyboard focus to its scroll container.
    tree->MakeFocus(true);
    EXPECT_FALSE(tree->IsFocus());
    EXPECT_TRUE(tree->Parent()->IsFocus());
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
    // Top-level links of "/" to folders ("bin" on merged systems) are rows
    // too.
    for (int32 i = 0; i < tree->FullListCountItems() && link == nullptr; i++) {
      ZrTreeListItem* row = tree->RowAt(i);
      struct stat st, target;
      const std::string path = "/" + row->name;
      if (row->OutlineLevel() == 0 && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
          stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
        link = row;
    }
  });
  ASSERT_NE(link, nullptr) << "/ holds no link to a folder";
  struct Case {
    ZrTreeListItem* row;
    std::vector<std::string> destinations;
  };
  const Case cases[] = {
      {folder, {data + "/beta"}}, {link, {}},  // a link of "/": no place to copy into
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
  // The row is drawn again at once in the drag colour, and in the text
  // colour when the drag leaves.
  test_kit::ScopedRecording recording;
  auto gammaColours = [&] {
    std::vector<rgb_color> colours;
    for (const auto& record : recording.TakeDrawLog())
      if (record.view == "treeview" && record.text == "gamma") colours.push_back(record.color);
    return colours;
  };
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  recording.TakeDrawLog();
  test_kit::MouseMove(window, to);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(gammaColours(), std::vector<rgb_color>{make_color(255, 0, 0, 0)});
  Locked([&] {
    EXPECT_EQ(tree->dropRow, tree->IndexOf(Row(data + "/gamma")));
    EXPECT_TRUE(Row(data + "/gamma")->GetOver());
  });
  test_kit::MouseMove(window, from);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(gammaColours(), std::vector<rgb_color>{make_color(0, 0, 0, 0)});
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

  // Below the last row, in a window taller than the top level alone, a
  // drag highlights nothing and a drop copies nowhere.
  BPoint below;
  Locked([&] {
    tree->Collapse(Row(data.substr(0, data.find('/', 1))));
    tree->ScrollTo(0, 0);
    const float last = tree->ItemFrame(tree->CountItems() - 1).bottom;
    const float room = last + 60 - tree->Bounds().bottom;
    if (room > 0) {
      window->ResizeBy(0, room);
      pane->ResizeTo(pane->Frame().Width(), pane->Frame().Height() + room);
    }
  });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] {
    const BPoint inTree(80, tree->ItemFrame(tree->CountItems() - 1).bottom + 30);
    EXPECT_TRUE(tree->Bounds().Contains(inTree));
    EXPECT_LT(tree->IndexOf(inTree), 0);
    below = tree->ConvertToScreen(inTree) - window->Frame().LeftTop();
  });
  from = RowPoint(notesRow);
  test_kit::MouseDown(window, from);
  test_kit::MouseMove(window, from + BPoint(0, 8));
  test_kit::MouseMove(window, below);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] { EXPECT_EQ(tree->dropRow, -1); });
  test_kit::MouseUp(window, below);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(ScopedOperationRecorder::Take().empty());
}

}  // namespace

namespace {

// The tree is only for local folders, and a change of preferences builds it
// anew in the new colours.
TEST_F(Tree, QueriesShowNoTreeAndPreferencesRebuildIt) {
  Locked([&] {
    // Without settings: black text, red under a drag, grey selection.
    const ZrTreeListItem* first = pane->tree->RowAt(0);
    EXPECT_EQ(first->textColor, make_color(0, 0, 0, 0));
    EXPECT_EQ(first->selTextColor, make_color(255, 0, 0, 0));
    EXPECT_EQ(first->selBackColor, make_color(200, 200, 200, 200));
    mkdir((platform::native_folders().settings + "/Zubrant").c_str(), 0755);
    ASSERT_TRUE(
        testsupport::writeFile(platform::native_folders().settings + "/Zubrant/Zubrant.pref",
                               "bgRed=300\nbgGreen=1\nsbGreen=513\ntxtBlue=7\n"));
    pane->GetPreferences(false);
    ASSERT_NE(pane->tree, nullptr);
    // Low 8 bits, defaults for the keys left out; the rows are new, made in
    // the new colours.
    EXPECT_EQ(pane->tree->ViewColor(), make_color(44, 1, 255, 255));
    const ZrTreeListItem* row = pane->tree->RowAt(0);
    EXPECT_EQ(row->backColor, make_color(44, 1, 255, 255));
    EXPECT_EQ(row->selBackColor, make_color(200, 1, 200, 200));
    EXPECT_EQ(row->textColor, make_color(0, 0, 7, 0));
    EXPECT_EQ(row->selTextColor, make_color(255, 0, 0, 0));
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

namespace {

// Rows, 20 pixels high, draw their icon 16 by 16 from (2, 2) of the name
// column and the name 22 pixels right of the icon, its baseline centring
// the font's height, in the text colour or, while a drag is over the row,
// the drag colour; the selected row stands on the selection colour.
TEST_F(Tree, RowsDrawTheirIconNameAndColoursInPlace) {
  test_kit::ScopedRecording recording;
  ZrTreeListItem *selected = nullptr, *over = nullptr, *plain = nullptr;
  Locked([&] {
    list->SetPath((data + "/alpha").c_str());
    selected = Row(data + "/alpha");
    over = Row(data + "/beta");
    plain = Row(data + "/gamma");
    over->SetOver(true);
    tree->ScrollToItem(tree->IndexOf(plain));
    tree->Invalidate();
  });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const auto drawn = recording.TakeDrawLog();
  test_kit::Capture shot;
  ASSERT_TRUE(test_kit::ReadPixels(window, &shot));
  const struct {
    ZrTreeListItem* row;
    const char* name;
  } cases[] = {{selected, "selected"}, {over, "over"}, {plain, "plain"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Locked([&] {
      ZrTreeListItem* row = c.row;
      ASSERT_EQ(row->IsSelected(), row == selected);
      const BRect frame = tree->ItemFrame(tree->IndexOf(row));
      // Rows are 20 pixels high at the tree's font size, so the icon is
      // never lowered.
      EXPECT_EQ(row->Height(), 20);
      // The name column starts after the expander, one expander further in
      // for each level.
      const float left = 20 + 20 * (float)row->OutlineLevel();
      const BPoint icon(left + 2, frame.top + 2);
      int names = 0;
      for (const auto& record : drawn) {
        if (record.text != row->name || record.where.y < frame.top || record.where.y > frame.bottom)
          continue;
        names++;
        EXPECT_EQ(record.where, BPoint(icon.x + 22, icon.y + row->textOffset));
        EXPECT_EQ(record.color, row == over ? row->selTextColor : row->textColor);
        EXPECT_EQ(record.size, 14);
      }
      EXPECT_GE(names, 1);
      // The name's baseline centres the plain font's height in the row.
      font_height height;
      be_plain_font->GetHeight(&height);
      EXPECT_FLOAT_EQ(row->textOffset,
                      0.5f * (row->Height() - (ceilf(height.ascent) + ceilf(height.descent))) +
                          ceilf(height.ascent));
      const rgb_color back = row == selected ? row->selBackColor : row->backColor;
      ASSERT_NE(row->icon, nullptr);
      const uint8* bits = (const uint8*)row->icon->Bits();
      int wrong = 0;
      for (int y = -1; y <= 16; y++) {
        for (int x = -1; x <= 16; x++) {
          // One pixel around the picture shows the row.
          const bool inside = x >= 0 && x < 16 && y >= 0 && y < 16;
          const uint8 index =
              inside ? bits[y * row->icon->BytesPerRow() + x] : (uint8)B_TRANSPARENT_MAGIC_CMAP8;
          const rgb_color colour =
              index == B_TRANSPARENT_MAGIC_CMAP8 ? back : system_colors()->color_list[index];
          const BPoint at = tree->ConvertToScreen(icon + BPoint(x, y)) - window->Frame().LeftTop();
          wrong += shot.At((int32)at.x, (int32)at.y) !=
                   ((uint32)colour.red << 16 | (uint32)colour.green << 8 | colour.blue);
        }
      }
      EXPECT_EQ(wrong, 0);
    });
  }
}

}  // namespace
