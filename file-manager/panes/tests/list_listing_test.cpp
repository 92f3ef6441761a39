// The pane list's listings: grouping and order in every sort column and
// direction, the settings it reads, the footer's summary, query results,
// listing errors, going up and down, focus, opening rows, and folders full
// of hostile names, links and special files.
#include "listwindow.h"

#include "Helpers.h"
#include "PaneHeader.h"
#include "Settings.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Path.h>
#include <StatusBar.h>
#include <Roster.h>

#include <descriptors.h>
#include <tempdir.h>

#include <fcntl.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>

namespace listtest {
namespace {

using testsupport::shellQuote;

// Folders and files whose name, size, date and permission orders differ.
void MakeMixedFolder(const std::string& d) {
  Shell("cd " + shellQuote(d) +
        " && mkdir b-dir A-dir && ln -s A-dir link-dir"
        " && head -c 30 /dev/zero > c && head -c 10 /dev/zero > a && head -c 20 /dev/zero > B"
        " && touch -d '2001-01-01 10:00' B && touch -d '2002-01-01 10:00' c"
        " && touch -d '2003-01-01 10:00' a && chmod 600 a && chmod 644 B && chmod 640 c");
}

struct SortCase {
  int32 column;
  CLVSortMode mode;
  std::vector<std::string> files;
};

TEST_F(ListTest, KeepsParentFoldersFilesAndMarksInEverySort) {
  MakeMixedFolder(data);
  Open(data);
  const SortCase cases[] = {
      {1, Ascending, {"B", "a", "c"}}, {1, Descending, {"c", "a", "B"}},
      {2, Ascending, {"a", "B", "c"}}, {2, Descending, {"c", "B", "a"}},
      {3, Ascending, {"B", "c", "a"}}, {3, Descending, {"a", "c", "B"}},
      {4, Ascending, {"a", "c", "B"}}, {4, Descending, {"B", "c", "a"}},
  };
  Locked([&] { list->Mark(list->FindItem("c"), list->FindItem("c")); });
  for (const SortCase& c : cases) {
    Locked([&] {
      list->SetSortKey(c.column);
      list->SetSortMode(c.column, c.mode);
      EXPECT_EQ(list->GetSort(), c.column);
      EXPECT_EQ(list->GetSortMode(), c.mode);
    });
    const auto names = Names();
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], "..") << c.column << "/" << c.mode;
    std::vector<std::string> folders(names.begin() + 1, names.begin() + 4);
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"A-dir", "b-dir", "link-dir"}));
    EXPECT_EQ(std::vector<std::string>(names.begin() + 4, names.end()), c.files)
        << "column " << c.column << " mode " << c.mode;
    EXPECT_EQ(Marked(), std::vector<std::string>{"c"});
  }
  // The "no sorting" mode stays a direction.
  Locked([&] {
    list->SetSortMode(4, NoSort);
    EXPECT_EQ(list->GetSort(), 4);
    EXPECT_EQ(list->GetSortMode(), Ascending);
  });
}

TEST_F(ListTest, ReadsColoursCaseDateFormatAndProgressBarFromTheSettings) {
  MakeMixedFolder(data);
  WriteFile(data + "/d", 1);  // eight rows: the last one odd
  ASSERT_TRUE(SetProfileString(kSettingsFolder, "bgRed", "5", kSettingsFile));
  ASSERT_TRUE(SetProfileString(kSettingsFolder, "bgGreen", "10", kSettingsFile));
  ASSERT_TRUE(SetProfileString(kSettingsFolder, "bgBlue", "9", kSettingsFile));
  ASSERT_TRUE(SetProfileString(kSettingsFolder, "bCaseSensitiveSort", "0", kSettingsFile));
  ASSERT_TRUE(SetProfileString(kSettingsFolder, "bAlternateColors", "0", kSettingsFile));
  ASSERT_TRUE(SetProfileString(kSettingsFolder, "DateFormat", "%Y|%m", kSettingsFile));
  ASSERT_TRUE(SetProfileString(kSettingsFolder, "ShowProgressBar", "0", kSettingsFile));
  Open(data);
  const auto names = Names();
  EXPECT_EQ(std::vector<std::string>(names.begin() + 4, names.end()),
            (std::vector<std::string>{"a", "B", "c", "d"}));
  Locked([&] {
    EXPECT_EQ(list->ViewColor().red, 5);
    EXPECT_FALSE(list->showProgress);
    EXPECT_EQ(list->RowAt(list->FindItem("a"))->columnText[2], "2003|01");
    // Without alternate colours a listing leaves every row plain ...
    EXPECT_EQ(list->RowAt(1)->backColor.red, 5);
    // ... but a click on a column label paints them alternately anyway.
    // Odd rows are 10 darker, wrapping below 0.
    list->SortingChanged();
    for (int32 i = 0; i < list->CountItems(); i++) {
      const rgb_color c = list->RowAt(i)->backColor;
      const int expected[4] = {i % 2 ? 251 : 5, i % 2 ? 0 : 10, i % 2 ? 255 : 9, 255};
      EXPECT_EQ((std::vector<int>{c.red, c.green, c.blue, c.alpha}),
                std::vector<int>(expected, expected + 4))
          << "row " << i;
    }
  });
  fm::SetbCaseSensitiveSort(true);
}

TEST_F(ListTest, TheDateFormatAndProgressFlagSetByCallersHold) {
  MakeMixedFolder(data);
  Open(data);
  Locked([&] {
    EXPECT_TRUE(list->showProgress);  // the setting's default
    list->SetDateFormat("%Y");
    list->SetProgressFlag(false);
    list->Refresh();
  });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] {
    EXPECT_EQ(list->RowAt(list->FindItem("a"))->columnText[2], "2003");
    EXPECT_FALSE(list->showProgress);
    list->SetDateFormat(std::string(40, 'y').c_str());
    EXPECT_EQ(list->dateFormat, std::string(31, 'y'));
    list->SetDateFormat(
        (std::string(30, 'y') + "\xC3\xA9").c_str());  // a letter over the cut goes whole
    EXPECT_EQ(list->dateFormat, std::string(30, 'y'));
    EXPECT_TRUE(list->QuitRequested());
  });
}

TEST_F(ListTest, FooterSumsFileRowsMarkedOrSelectedIn64Bits) {
  // One byte short of 5k marked and of 10k in all: the kilobytes are cut.
  const int sizes[] = {3000, 2119, 2000, 2000, 1120};
  for (int i = 0; i < 5; i++) WriteFile(data + "/f" + std::to_string(i), sizes[i]);
  ASSERT_EQ(mkdir((data + "/sub").c_str(), 0755), 0);
  Open(data);
  std::string text;
  Locked([&] {
    list->Mark(list->FindItem("f0"), list->FindItem("f1"));
    list->GetFiles(&text);
  });
  EXPECT_EQ(text, "4 of 9k in 2 of 5 files selected");
  // The listing's progress bar had a step for each entry and the parent row.
  Locked([&] { EXPECT_EQ(pane->footer->Bar()->MaxValue(), 7); });
  WriteFile(data + "/huge", 5000000000LL);
  Locked([&] {
    list->Refresh();
    list->Select(list->FindItem("huge"));
    list->GetFiles(&text);
  });
  EXPECT_EQ(text, "4882812 of 4882822k in 1 of 6 files selected");

  const std::string empty = root.file("empty");
  ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
  Locked([&] {
    list->SetPath(empty.c_str());
    list->GetFiles(&text);
  });
  EXPECT_EQ(text, "0 of 0k in 0 of 0 files selected");
}

// Query rows: full paths, no parent row; the first row counts in the
// footer and a row's path is its own.
TEST_F(ListTest, QueryResultsListFullPathsAndCountEveryRow) {
  WriteFile(data + "/one", 2048);
  WriteFile(data + "/two", 1024);
  ASSERT_EQ(mkdir((data + "/dir").c_str(), 0755), 0);
  Open(data);
  BMessage results(MSG_QUERY_RESULTS);
  results.AddString("QueryString", "((name==\"*o*\"))");
  for (const char* name : {"one", "two", "dir"}) {
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path((data + "/" + name).c_str(), &ref), B_OK);
    results.AddRef("found", &ref);
  }
  std::string text, itemPath;
  Locked([&] {
    list->Clear();
    list->Populate(&results);
    EXPECT_EQ(list->mode, MODE_QUERY);
    EXPECT_EQ(list->queryString, "((name==\"*o*\"))");
    EXPECT_EQ(list->path, data);
    list->Select(list->FindItem((data + "/two").c_str()));
    list->GetFiles(&text);
    list->GetItemPath(&itemPath);
  });
  EXPECT_EQ(Names(), (std::vector<std::string>{data + "/dir", data + "/one", data + "/two"}));
  EXPECT_EQ(text, "1 of 3k in 1 of 2 files selected");
  EXPECT_EQ(itemPath, data + "/two");
  Locked([&] { EXPECT_EQ(pane->footer->Bar()->MaxValue(), 3); });

  // Files only: the first row is a file and counts; sorted the other way
  // it is painted in the first row's colour.
  BMessage files(MSG_QUERY_RESULTS);
  files.AddString("QueryString", "((size>=1))");
  for (const char* name : {"one", "two"}) {
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path((data + "/" + name).c_str(), &ref), B_OK);
    files.AddRef("refs", &ref);
  }
  Locked([&] {
    list->Clear();
    list->Populate(&files);
    list->GetFiles(&text);
    list->SetSortMode(1, Descending);
    EXPECT_EQ(list->RowAt(0)->name, data + "/two");
    EXPECT_EQ(list->RowAt(0)->backColor, list->ViewColor());
    list->SetSortMode(1, Ascending);
  });
  EXPECT_EQ(text, "0 of 3k in 0 of 2 files selected");

  BMessage none(MSG_QUERY_RESULTS);
  none.AddString("QueryString", "((size>=1))");
  Locked([&] {
    list->Clear();
    list->Populate(&none);
    EXPECT_EQ(list->CountItems(), 0);
    EXPECT_EQ(pane->footer->Bar()->MaxValue(), 0);
    EXPECT_EQ(list->queryString, "((size>=1))");
    // Going up leaves the query for the folder shown before.
    list->NavigateUp();
    EXPECT_EQ(list->mode, MODE_LOCAL);
    EXPECT_EQ(list->path, data);
  });
  EXPECT_EQ(Names().size(), 4u);
}

TEST_F(ListTest, ListingErrorsAreShownAndMissingFoldersChangeNothing) {
  WriteFile(data + "/file", 1);
  Open(data);
  test_kit::ScopedRecording recording;
  // The same folder again is not listed again: marks stay.
  Locked([&] {
    list->Mark(1, 1);
    list->SetPath(data.c_str());
  });
  EXPECT_EQ(Marked(), std::vector<std::string>{"file"});
  // A missing folder: no alert, the list empty, the folder kept, no
  // progress bar left in the footer.
  Locked([&] { list->SetPath((data + "/missing").c_str()); });
  EXPECT_EQ(list->path, data);
  EXPECT_TRUE(Names().empty());
  Locked([&] { EXPECT_FALSE(pane->footer->IsBarShown()); });
  EXPECT_TRUE(test_kit::TakeAlertLog().empty());

  struct {
    status_t status;
    const char* text;
    bool result;
  } cases[] = {
      {B_ENTRY_NOT_FOUND, nullptr, true},
      {B_OK, nullptr, false},
      {B_LINK_LIMIT,
       "Link limit exceeded.  It is possible that a cyclic link exists in your file system.",
       false},
      {B_NOT_A_DIRECTORY, "The directory, /x/y, is not valid.\nThe volume may not be mounted.",
       false},
      {B_ERROR, "Some unspecific error.", false},
      {B_PERMISSION_DENIED, "The directory, /x/y, cannot be read: Permission denied.", false},
  };
  for (const auto& c : cases) {
    if (c.text != nullptr) test_kit::AnswerAlert(0);
    bool result = !c.result;
    Locked([&] { result = list->CheckError(c.status, "/x/y"); });
    EXPECT_EQ(result, c.result) << c.status;
    auto alerts = test_kit::TakeAlertLog();
    if (c.text == nullptr) {
      EXPECT_TRUE(alerts.empty()) << c.status;
    } else {
      ASSERT_EQ(alerts.size(), 1u) << c.status;
      EXPECT_EQ(alerts[0].title, "foo");
      EXPECT_EQ(alerts[0].text, c.text);
    }
  }
  // A file is no folder: the alert names it and the list stays empty.
  test_kit::AnswerAlert(0);
  Locked([&] { list->SetPath((data + "/file").c_str()); });
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text,
            "The directory, " + data + "/file, is not valid.\nThe volume may not be mounted.");
}

TEST_F(ListTest, AMissingFirstFolderFallsBackToTheHomeFolder) {
  Open(data + "/gone");
  const std::string home = platform::map_path("/boot/home");
  EXPECT_EQ(list->path, home);
  EXPECT_EQ(home.compare(0, root.path().size(), root.path()), 0) << home;
}

TEST_F(ListTest, UpDownAndOpeningRowsMoveBetweenFolders) {
  ASSERT_EQ(mkdir((data + "/mail").c_str(), 0755), 0);
  WriteFile(data + "/mail/letter", 5);
  ASSERT_EQ(mkdir((data + "/other").c_str(), 0755), 0);
  Open(data + "/mail");
  Locked([&] {
    list->NavigateUp();
    EXPECT_EQ(list->path, data);
    ASSERT_GE(list->CurrentSelection(0), 0);
    EXPECT_EQ(list->RowAt(list->CurrentSelection(0))->name, "mail");
    list->NavigateDown();
  });
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "letter"}));
  std::string buffer;
  Locked([&] {
    EXPECT_EQ(list->path, data + "/mail");
    // The parent row opens the folder above.
    list->Select(0);
    EXPECT_EQ(list->GetSelected(&buffer), 1);
    EXPECT_EQ(buffer, data + "/mail");
    EXPECT_EQ(list->Invoke(nullptr), 1);
    EXPECT_EQ(list->path, data);
    list->Select(list->FindItem("other"));
    EXPECT_EQ(list->GetSelected(&buffer), 1);
    EXPECT_EQ(buffer, data + "/other");
    // The selection message opens nothing.
    BMessage select(MSG_LIST_SELECT);
    EXPECT_EQ(list->Invoke(&select), 0);
    EXPECT_EQ(list->Invoke(nullptr), 1);
    EXPECT_EQ(list->path, data + "/other");
    // The same path again does nothing: the rows stay the same objects.
    DirListItem* first = list->RowAt(0);
    list->SetPath((data + "/other").c_str());
    EXPECT_EQ(list->RowAt(0), first);
  });
}

// What the window's commands take from the list: the folder a selection
// opens (GetSelected: 1 a folder, 2 a file's folder, 0 no selection) and
// the entry a command acts on (GetItemPath: the first marked row first).
TEST_F(ListTest, SelectedFolderAndItemPathForEachKindOfRow) {
  ASSERT_EQ(mkdir((data + "/sub").c_str(), 0755), 0);
  WriteFile(data + "/file", 1);
  Open(data);
  BMessage results(MSG_QUERY_RESULTS);
  for (const char* name : {"sub", "file"}) {
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path((data + "/" + name).c_str(), &ref), B_OK);
    results.AddRef("refs", &ref);
  }
  const std::string sub = data + "/sub", file = data + "/file";
  const struct {
    std::string folder;  // "": the query results of sub and file
    std::string selected, marked;
    int kind;
    std::string buffer, itemPath;
  } cases[] = {
      {data, "", "", 0, "untouched", ""},  {data, "..", "", 1, data, data + "/.."},
      {data, "sub", "", 1, sub, sub},      {data, "file", "", 2, data, file},
      {data, "sub", "file", 1, sub, file}, {"/", "boot", "", 1, "/boot", "/boot"},
      {"", sub, "", 1, sub, sub},          {"", file, "", 2, file, file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + " selected " + c.selected + " marked " + c.marked);
    std::string buffer = "untouched", itemPath = "untouched";
    int kind = -1;
    Locked([&] {
      if (c.folder.empty() && list->mode != MODE_QUERY) {
        list->Clear();
        list->Populate(&results);
      } else if (!c.folder.empty()) {
        list->SetPath(c.folder.c_str());
      }
      list->EmptyMarked();
      list->DeselectAll();
      if (!c.selected.empty()) list->Select(list->FindItem(c.selected.c_str()));
      if (!c.marked.empty())
        list->Mark(list->FindItem(c.marked.c_str()), list->FindItem(c.marked.c_str()));
      kind = list->GetSelected(&buffer);
      list->GetItemPath(&itemPath);
    });
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(buffer, c.buffer);
    EXPECT_EQ(itemPath, c.itemPath);
  }
}

TEST_F(ListTest, OpeningFilesLaunchesThemOrOpensArchives) {
  Shell("cd " + shellQuote(data) + " && " + testsupport::python3() +
        " -c \"import zipfile; zipfile.ZipFile('pack.zip','w').writestr('x','y')\""
        " && echo text > note && ln -s gone dangling");
  Open(data);
  test_kit::ScopedRecording recording;
  status_t result = -1;
  Locked([&] {
    list->Select(list->FindItem("pack.zip"));
    list->Invoke(nullptr);
    list->Select(list->FindItem("note"));
    list->Invoke(nullptr);
    list->Select(list->FindItem("dangling"));
    result = list->Invoke(nullptr);
  });
  EXPECT_EQ(result, 2);
  auto opened = window->Take(MSG_OPEN_ARCHIVE);
  ASSERT_EQ(opened.size(), 1u);
  const char* session = nullptr;
  ASSERT_EQ(opened[0].FindString("session", &session), B_OK);
  EXPECT_EQ(std::string(session), data + "/pack.zip");
  auto launches = recording.TakeLaunches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].back(), data + "/note");
}

TEST_F(ListTest, FocusLossHidesTheSelectionAndFocusBringsItBack) {
  for (const char* name : {"a", "b", "c"}) WriteFile(data + "/" + name, 1);
  Open(data);
  Locked([&] {
    list->MakeFocus(true);
    list->Select(2);
    list->MakeFocus(false);
    EXPECT_EQ(list->CurrentSelection(0), -1);
    list->MakeFocus(true);
    EXPECT_EQ(list->CurrentSelection(0), 2);
  });
}

TEST_F(ListTest, ColumnWidthsAreKeptAndReportedToTheWindow) {
  Open(data);
  Locked([&] {
    EXPECT_EQ(list->ColumnWidth(5), -1);
    EXPECT_EQ(list->ColumnWidth(-1), -1);
    EXPECT_EQ(list->ColumnWidth(0), 20);
    // The five columns, the first and the last included, take a width
    // (what the window restores at start); any other number changes none.
    const struct {
      int column, width;
    } cases[] = {{1, 150}, {0, 24}, {4, 90}, {5, 50}, {7, 50}, {-1, 50}};
    for (const auto& c : cases) {
      std::vector<int> before;
      for (int i = 0; i < 5; i++) before.push_back(list->ColumnWidth(i));
      list->SetColumnWidth(c.column, c.width);
      for (int i = 0; i < 5; i++)
        EXPECT_EQ(list->ColumnWidth(i), i == c.column ? c.width : before[i])
            << c.column << ": " << i;
    }
    list->ColumnWidthChanged(2, 88.7f);
  });
  auto reports = window->Take(MSG_COLUMN_WIDTH);
  ASSERT_EQ(reports.size(), 1u);
  const char* index = nullptr;
  const char* width = nullptr;
  reports[0].FindString("ColumnIndex", &index);
  reports[0].FindString("ColumnWidth", &width);
  EXPECT_STREQ(index, "2");
  EXPECT_STREQ(width, "88");
}

TEST_F(ListTest, RootHasNoParentRow) {
  Open("/");
  const auto names = Names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
  Locked([&] { EXPECT_FALSE(list->RowAt(0)->IsParent()); });
  // Shift-F6 renames any row, marks or not, the first one included: with no
  // parent row it is an entry like the others.
  ASSERT_GE(names.size(), 2u);
  const struct {
    int32 row;
    bool opens;
  } cases[] = {{0, true}, {1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Locked([&] {
      list->MakeFocus(true);
      list->Mark(0, 1);
      list->Select(c.row);
    });
    test_kit::PressFunctionKey(window, 6, B_SHIFT_KEY);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    Locked([&] {
      EXPECT_EQ(list->editControl != nullptr, c.opens);
      if (list->editControl != nullptr) list->RenameCancel();
    });
  }
}

// Rows draw themselves: the parent row's arrow from (2, 2) of its first
// column, over the row's background; each text 2 pixels into its column
// on the row's baseline, in the marked-text colour when the row is marked
// or lit as a drop target, else in the text colour; the selected row on
// the selection colour out to the list's right edge.
TEST_F(ListTest, RowsDrawIconsTextsAndColoursInPlace) {
  for (const char* name : {"marked", "over", "plain"}) WriteFile(data + "/" + name, 1);
  ASSERT_EQ(mkdir((data + "/afolder").c_str(), 0755), 0);
  Open(data);
  test_kit::ScopedRecording recording;
  Locked([&] {
    list->Mark(list->FindItem("marked"), list->FindItem("marked"));
    list->RowAt(list->FindItem("over"))->SetOver(true);
    list->Select(0);
    list->Invalidate();
  });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const rgb_color red = {255, 0, 0, 0}, black = {0, 0, 0, 0};
  const struct {
    const char* name;
    rgb_color color;
  } cases[] = {{"marked", red}, {"over", red}, {"plain", black}};
  const auto drawn = recording.TakeDrawLog();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BRect frame;
    float offset = 0;
    Locked([&] {
      const int32 row = list->FindItem(c.name);
      frame = list->ItemFrame(row);
      offset = list->RowAt(row)->textOffset;
    });
    // Name, size, date and permissions, each 2 pixels into its column.
    std::vector<float> xs;
    for (const auto& record : drawn) {
      if (record.window != "Panes" || record.where.y != frame.top + offset) continue;
      EXPECT_EQ(record.color, c.color) << record.text;
      xs.push_back(record.where.x);
    }
    EXPECT_EQ(xs, (std::vector<float>{20 + 2, 128 + 2, 198 + 2, 343 + 2}));
  }
  // The window's pixels: each picture whole, 16 by 16 from (2, 2) of its
  // row, transparent where the row shows through; the selected parent row
  // on the selection colour out to the list's right edge.
  test_kit::Capture shot;
  ASSERT_TRUE(test_kit::ReadPixels(window, &shot));
  for (const char* name : {"..", "afolder"}) {
    SCOPED_TRACE(name);
    Locked([&] {
      const int32 row = list->FindItem(name);
      const BRect frame = list->ItemFrame(row);
      const DirListItem* item = list->RowAt(row);
      const rgb_color back = row == 0 ? item->selBackColor : item->backColor;
      const uint8* bits = (const uint8*)item->icon->Bits();
      int wrong = 0;
      for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
          const uint8 index = bits[y * item->icon->BytesPerRow() + x];
          const rgb_color c =
              index == B_TRANSPARENT_MAGIC_CMAP8 ? back : system_colors()->color_list[index];
          const BPoint at = list->ConvertToScreen(BPoint(frame.left + 2 + x, frame.top + 2 + y)) -
                            window->Frame().LeftTop();
          wrong += shot.At((int32)at.x, (int32)at.y) !=
                   ((uint32)c.red << 16 | (uint32)c.green << 8 | c.blue);
        }
      }
      EXPECT_EQ(wrong, 0);
      if (row == 0) {
        const BPoint edge =
            list->ConvertToScreen(BPoint(600, frame.top + 1)) - window->Frame().LeftTop();
        EXPECT_EQ(shot.At((int32)edge.x, (int32)edge.y), 0xC8C8C8u);
      }
    });
  }

  // A change of marks redraws the rows it touches, one row or a range.
  const struct {
    std::function<void()> change;
    std::vector<std::pair<std::string, rgb_color>> drawn;
  } steps[] = {
      {[&] { list->Unmark(list->FindItem("marked"), list->FindItem("marked")); },
       {{"marked", black}}},
      {[&] { list->Mark(list->FindItem("marked"), list->FindItem("plain")); },
       {{"marked", red}, {"plain", red}}},
      {[&] { list->Unmark(list->FindItem("marked"), list->FindItem("plain")); },
       {{"marked", black}, {"plain", black}}},
      {[&] { list->Mark(list->FindItem("plain"), list->FindItem("plain")); }, {{"plain", red}}},
      {[&] { list->EmptyMarked(); }, {{"plain", black}}},
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
    SCOPED_TRACE(i);
    recording.TakeDrawLog();
    Locked(steps[i].change);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const auto records = recording.TakeDrawLog();
    for (const auto& expected : steps[i].drawn) {
      bool found = false;
      for (const auto& record : records)
        found |= record.text == expected.first && record.color == expected.second;
      EXPECT_TRUE(found) << expected.first;
    }
  }
}

// The size of a folder row (Space, or the window's Get Size): everything
// below it, in whole kilobytes, drawn into the Size column at once.
TEST_F(ListTest, AFolderRowsSizeIsSummedAndDrawnAtOnce) {
  for (const char* name : {"k0", "k1"}) ASSERT_EQ(mkdir((data + "/" + name).c_str(), 0755), 0);
  WriteFile(data + "/k0/in", 1023);
  WriteFile(data + "/k1/in", 1024);
  WriteFile(data + "/file", 5);
  Open(data);
  test_kit::ScopedRecording recording;
  // Nothing selected sizes nothing; the first row of query results is a
  // folder like any other.
  const struct {
    const char* name;  // null: none selected
    const char* text;  // the Size column afterwards
    bool drawn;
    bool query;  // the rows are query results of the folder alone
  } cases[] = {{"k0", "0 K", true, false},
               {"k1", "1 K", true, false},
               {"file", "5 Bytes", false, false},
               {nullptr, nullptr, false, false},
               {"k1", "1 K", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "none");
    int32 row = -1;
    Locked([&] {
      if (c.query) {
        BMessage results(MSG_QUERY_RESULTS);
        entry_ref ref;
        ASSERT_EQ(get_ref_for_path((data + "/" + c.name).c_str(), &ref), B_OK);
        results.AddRef("ref", &ref);
        list->Clear();
        list->Populate(&results);
        ASSERT_EQ(list->mode, MODE_QUERY);
      }
      row = c.name == nullptr ? -1 : c.query ? 0 : list->FindItem(c.name);
      if (row >= 0)
        list->Select(row);
      else
        list->DeselectAll();
    });
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    Locked([&] {
      recording.TakeDrawLog();
      const DirListItem* sized = list->GetSize();
      const auto drawn = recording.TakeDrawLog();
      ASSERT_EQ(drawn.size(), c.drawn ? 1u : 0u);
      if (row < 0) {
        EXPECT_EQ(sized, nullptr);
        return;
      }
      EXPECT_EQ(sized, list->RowAt(row));
      EXPECT_EQ(list->RowAt(row)->columnText[1], c.text);
      if (!c.drawn) return;
      EXPECT_EQ(drawn[0].text, c.text);
      EXPECT_EQ(drawn[0].where,
                BPoint(128 + 2, list->ItemFrame(row).top + list->RowAt(row)->textOffset));
    });
  }
  // The size is drawn inside its column, however narrow: the column's
  // pixels (its frame includes its right edge) change and the column
  // beside it does not. A sparse gigabyte makes the text wider.
  ASSERT_EQ(truncate((data + "/k1/in").c_str(), 1 << 30), 0);
  BPoint cell;
  int width = 0;
  float height = 0;
  Locked([&] {
    list->ColumnAt(2)->SetWidth(0);
    width = (int)list->ColumnAt(2)->Width();
    BRect frame = list->ItemFrame(0);
    cell = list->ConvertToScreen(BPoint(128, frame.top)) - window->Frame().LeftTop();
    height = frame.Height();
    list->RowAt(0)->columnText[1] = "";
  });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  auto pixels = [&](int from, int to) {
    std::vector<uint32> taken;
    for (int y = 0; y <= height; y++)
      for (int x = from; x <= to; x++)
        taken.push_back(test_kit::PixelAt(window, cell.x + x, cell.y + y));
    return taken;
  };
  const auto inside = pixels(0, width), beside = pixels(width + 1, width + 40);
  Locked([&] {
    list->GetSize();
    EXPECT_EQ(list->RowAt(0)->columnText[1], "1048576 K");
  });
  EXPECT_NE(pixels(0, width), inside);
  EXPECT_EQ(pixels(width + 1, width + 40), beside);
}

// A folder deeper than the descriptors the program may hold (a chain of 100
// with 20 to spare) shows its short size as short, in the words the Get
// Info uses; with the limit back, the whole size alone.
TEST_F(ListTest, AFolderRowsSizeCountedShortSaysSo) {
  ASSERT_EQ(mkdir((data + "/chain").c_str(), 0755), 0);
  const int top = open((data + "/chain").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int bottom = testsupport::makeDeepFolders(top, 100, 0755, "d");
  close(top);
  ASSERT_GE(bottom, 0);
  close(bottom);
  WriteFile(data + "/chain/in", 2048);
  Open(data);
  Locked([&] { list->Select(list->FindItem("chain")); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] {
    {
      testsupport::ScopedFileLimit limit(20);
      ASSERT_TRUE(limit.Lowered());
      list->GetSize();
    }
    EXPECT_EQ(list->RowAt(list->FindItem("chain"))->columnText[1],
              "2 K, the deepest folders not counted");
    list->GetSize();
    EXPECT_EQ(list->RowAt(list->FindItem("chain"))->columnText[1], "2 K");
  });
}

// Names a shell or a terminal might choke on, links that lead nowhere or in
// circles, a fifo and a path of about 4 KiB: all listed whole, sorted in
// every column, drawn, and nothing blocks.
TEST_F(ListTest, HostileNamesAreListedSortedAndDrawn) {
  const std::vector<std::string> names = {
      "new\nline",           "quo\"te's", "back\\slash", "-leading", "\xff\xfe-bytes",
      std::string(255, 'n'), "loop",      "dangling",    "fifo",     "deep"};
  Shell("cd " + shellQuote(data) + " && ln -s loop loop && ln -s nowhere dangling &&" +
        " mkfifo fifo && mkdir deep");
  for (size_t i = 0; i < 6; i++) WriteFile(data + "/" + names[i], (off_t)i);
  std::string deep = data + "/deep";
  while (deep.size() < 3900) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  WriteFile(deep + "/bottom", 1);
  Open(data);
  test_kit::ScopedRecording recording;
  for (int32 column = 1; column <= 4; column++) {
    for (CLVSortMode mode : {Ascending, Descending}) {
      Locked([&] {
        list->SetSortKey(column);
        list->SetSortMode(column, mode);
      });
      const auto listed = Names();
      ASSERT_EQ(listed.size(), names.size() + 1);
      EXPECT_EQ(listed[0], "..");
      for (const std::string& name : names)
        EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1) << name;
    }
  }
  Locked([&] {
    EXPECT_TRUE(list->RowAt(list->FindItem("fifo"))->isDir);
    EXPECT_TRUE(list->RowAt(list->FindItem("loop"))->isDir);
    list->Invalidate();
  });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_EQ(test_kit::SavePng(window, testsupport::besideProgram("list_hostile.png").c_str()),
            B_OK);
  bool drewNewline = false;
  for (const auto& record : recording.TakeDrawLog()) drewNewline |= record.text == "new\nline";
  EXPECT_TRUE(drewNewline);
  Locked([&] { list->SetPath(deep.c_str()); });
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "bottom"}));
  EXPECT_EQ(list->path, deep);
}

// The unreadable folder is listed in a child process of an unprivileged
// user (root reads everything); the child runs the second test below.
TEST_F(ListTest, AnUnreadableFolderIsReportedNotShownEmpty) {
  const std::string locked = data + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  WriteFile(locked + "/inside", 1);
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(data.c_str(), 0755), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(9);
    setenv("FM_UNREADABLE", locked.c_str(), 1);
    execl("/proc/self/exe", "list_listing_test",
          "--gtest_filter=UnreadableChild.ListsTheFolderInEnv", (char*)nullptr);
    _exit(8);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(locked.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(UnreadableChild, ListsTheFolderInEnv) {
  const char* folder = getenv("FM_UNREADABLE");
  if (folder == nullptr) GTEST_SKIP() << "run by AnUnreadableFolderIsReportedNotShownEmpty";
  testsupport::TempDir home;
  platform::ScopedStorageSandbox sandbox(home.path());
  test_kit::ScopedRecording recording;
  test_kit::AnswerAlert(0);
  RecordingWindow* window = new RecordingWindow(BRect(0, 0, 399, 299), "Locked");
  DirPane* pane = new DirPane(BRect(0, 0, 399, 299), folder, "pane1", "1");
  window->AddChild(pane);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text,
            std::string("The directory, ") + folder + ", cannot be read: Permission denied.");
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(pane->list->CountItems(), 1);  // the parent row only
  EXPECT_EQ(pane->list->path, folder);
  window->Quit();
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

}  // namespace
}  // namespace listtest
