// The pane list's operation messages and commands: where copies, moves,
// packs, downloads and drops go (the pointer's row only for real drops),
// what is refused with which alert, the delete confirmation and its
// operation, the text editor launched per file, the file F3 views and the
// name of a new folder.
#include "listwindow.h"

#include "EditControl.h"

#include <AppDefs.h>
#include <FindDirectory.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>
#include <ScrollView.h>
#include <deadline.h>

#include <dirent.h>
#include <string.h>

#include <algorithm>
#include <utility>

namespace listtest {
namespace {

// Rows "..", "zdir", "bar", "baz", "foo" in `data`; operations and alerts
// are recorded.
class OperationsTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    other = root.file("other");
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    for (const char* name : {"bar", "baz", "foo"}) WriteFile(data + "/" + name, 100);
    WriteFile(other + "/elsewhere", 10);
    ASSERT_EQ(mkdir((data + "/zdir").c_str(), 0755), 0);
    Open(data);
  }

  // An operation message of the file in `other` (or of none).
  BMessage Operation(uint32 what, const char* from, bool withRefs = true) {
    BMessage message(what);
    if (withRefs) {
      entry_ref ref;
      EXPECT_EQ(get_ref_for_path((other + "/elsewhere").c_str(), &ref), B_OK);
      message.AddRef("refs", &ref);
    }
    if (from != nullptr) message.AddString("From", from);
    return message;
  }

  // As the main window hands a keyboard command to the pane: synchronous,
  // not a drop.
  void Hand(BMessage* message) {
    Locked([&] { list->MessageReceived(message); });
  }

  std::string other;
  ScopedOperationRecorder recorder;
  test_kit::ScopedRecording recording;
};

TEST_F(OperationsTest, HandedOperationsGoToTheFolderShownWhateverThePointerIsOver) {
  // The pointer rests on the folder row: only a real drop would use it.
  test_kit::MouseMove(window, RowPoint(1));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const std::string here = data;
  const struct {
    uint32 what;
    const char* from;
    bool refs;
    const char* title;  // null: no operation window
  } cases[] = {
      {B_SIMPLE_DATA, "/elsewhere", true, "Copy"},
      {B_SIMPLE_DATA, nullptr, true, "Copy"},  // from another program
      {B_SIMPLE_DATA, here.c_str(), true, nullptr},
      {B_SIMPLE_DATA, "/elsewhere", false, nullptr},
      {MSG_PACK_ITEMS, here.c_str(), true, "Packing"},
      {MSG_FTP_ITEMS, "/remote", false, "Download"},
      {MSG_FTP_ITEMS, here.c_str(), false, nullptr},
      {MSG_ARCHIVE_ITEMS, "/some.zip", false, "Unpacking"},
  };
  for (const auto& c : cases) {
    BMessage message = Operation(c.what, c.from, c.refs);
    Hand(&message);
    auto started = recorder.Take();
    if (c.title == nullptr) {
      EXPECT_TRUE(started.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(started.size(), 1u) << c.title;
    EXPECT_EQ(started[0].title, c.title);
    EXPECT_EQ(started[0].destination, data) << c.title;
    EXPECT_EQ(started[0].message.what, c.what);
  }
  EXPECT_TRUE(test_kit::TakeAlertLog().empty());
}

TEST_F(OperationsTest, PanesThatCannotTakeAnOperationSayWhy) {
  const char* query = "This view contains Query Results. You cannot copy or move to it.";
  const struct {
    int32 mode;
    const char* path;  // null: the pane's folder
    uint32 what;
    const char* alertTitle;  // null: silently nothing
    const char* alertText;
    alert_type kind;
  } cases[] = {
      {MODE_QUERY, nullptr, B_SIMPLE_DATA, "foo", query, B_INFO_ALERT},
      {MODE_QUERY, nullptr, MSG_FTP_ITEMS, "Foo", query, B_INFO_ALERT},
      {MODE_LOCAL, "/", B_SIMPLE_DATA, "Warning",
       "Sorry can't copy files or folders to the root of the file system!", B_STOP_ALERT},
      {MODE_LOCAL, "/", MSG_FTP_ITEMS, "Warning",
       "Sorry can't copy files or folders to the root of the file system!", B_STOP_ALERT},
      {MODE_FTP, nullptr, MSG_FTP_ITEMS, "Foo",
       "Transferring from one Ftp server to another is not supported(Yet...we will support "
       "this.",
       B_INFO_ALERT},
      {MODE_ARCHIVE, nullptr, MSG_FTP_ITEMS, nullptr, nullptr, B_EMPTY_ALERT},
  };
  for (const auto& c : cases) {
    Locked([&] {
      list->mode = c.mode;
      list->path = c.path != nullptr ? c.path : data;
    });
    if (c.alertTitle != nullptr) test_kit::AnswerAlert(0);
    BMessage message = Operation(c.what, "/elsewhere", c.what == B_SIMPLE_DATA);
    Hand(&message);
    EXPECT_TRUE(recorder.Take().empty());
    auto alerts = test_kit::TakeAlertLog();
    if (c.alertTitle == nullptr) {
      EXPECT_TRUE(alerts.empty());
      continue;
    }
    ASSERT_EQ(alerts.size(), 1u) << c.alertTitle;
    EXPECT_EQ(alerts[0].title, c.alertTitle);
    EXPECT_EQ(alerts[0].text, c.alertText);
    EXPECT_EQ(alerts[0].type, c.kind) << c.alertTitle;
  }
  Locked([&] {
    list->mode = MODE_LOCAL;
    list->path = data;
  });
}

TEST_F(OperationsTest, ARealDropTakesTheFolderRowUnderThePointer) {
  RecordingWindow* target = window;
  DirView* targetList = list;
  const BPoint onFolder = RowPoint(1);
  const BPoint onParent = RowPoint(0);
  const BPoint onFile = RowPoint(3);
  const BPoint below = RowPoint(4) + BPoint(0, 200);
  Open(other, "Source");
  Locked([&] { window->MoveTo(700, 40); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const BPoint from = RowPoint(1);
  const struct {
    BPoint at;
    std::string destination;
  } cases[] = {
      {onFolder, data + "/zdir"},
      {onParent, root.path()},
      {onFile, data},
      {below, data},
  };
  for (const auto& c : cases) {
    test_kit::Drag(window, from, target, c.at);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    auto started = recorder.Take();
    ASSERT_EQ(started.size(), 1u) << c.destination;
    EXPECT_EQ(started[0].title, "Copy");
    EXPECT_EQ(started[0].destination, c.destination);
  }
  // Rows dropped back onto the folder they came from stay where they are.
  ASSERT_TRUE(target->Lock());
  EXPECT_EQ(targetList->path, data);
  target->Unlock();
  test_kit::Drag(window, from, window, RowPoint(1) + BPoint(0, 200));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(recorder.Take().empty());
}

TEST_F(OperationsTest, DeleteAsksAndHandsTheRowsToADeleteOperation) {
  BPath trash;
  ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &trash, true), B_OK);
  const struct {
    const char* shownPath;  // null: the pane's folder
    int32 answer;
    const char* text;
    alert_type kind;
  } cases[] = {
      {nullptr, 0, "Do you really want to delete the following files/folders:\n\tbar\n\tfoo",
       B_WARNING_ALERT},
      {nullptr, 1, "Do you really want to delete the following files/folders:\n\tbar\n\tfoo",
       B_WARNING_ALERT},
      {trash.Path(), 1,
       "Do you really want permanently delete the following files/folders:\n\tbar\n\tfoo",
       B_STOP_ALERT},
  };
  for (const auto& c : cases) {
    Locked([&] {
      list->path = c.shownPath != nullptr ? c.shownPath : data;
      list->EmptyMarked();
      list->ToggleMark(list->FindItem("bar"));
      list->ToggleMark(list->FindItem("foo"));
    });
    test_kit::AnswerAlert(c.answer);
    Locked([&] { list->Trash(); });
    auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Sir?");
    EXPECT_EQ(alerts[0].text, c.text);
    EXPECT_EQ(alerts[0].type, c.kind);
    EXPECT_EQ(alerts[0].labels, (std::vector<std::string>{"Cancel", "Delete"}));
    auto started = recorder.Take();
    if (c.answer == 0) {
      EXPECT_TRUE(started.empty());
      EXPECT_EQ(Marked().size(), 2u) << "Cancel keeps the marks";
      continue;
    }
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].title, "Delete");
    EXPECT_EQ(started[0].message.what, MSG_DELETE_ITEMS);
    EXPECT_EQ(started[0].destination, c.shownPath != nullptr ? c.shownPath : data);
    entry_ref ref;
    std::vector<std::string> names;
    for (int32 i = 0; started[0].message.FindRef("refs", i, &ref) == B_OK; i++)
      names.push_back(ref.name);
    EXPECT_EQ(names, (std::vector<std::string>{"bar", "foo"}));
    EXPECT_TRUE(Marked().empty());
  }
  Locked([&] { list->path = data; });
}

TEST_F(OperationsTest, DeleteKeysTakeTheSelectionButNeverTheParentRow) {
  const struct {
    const char* selected;
    bool viaF8;
    bool asks;
  } cases[] = {
      {"baz", false, true}, {"baz", true, true}, {"..", false, false}, {"..", true, false}};
  for (const auto& c : cases) {
    Locked([&] {
      list->EmptyMarked();
      list->Select(list->FindItem(c.selected));
      list->MakeFocus(true);
    });
    if (c.asks) test_kit::AnswerAlert(1);
    if (c.viaF8) {
      test_kit::PressFunctionKey(window, 8);
    } else {
      test_kit::Focus(window);
      test_kit::TypeKey(window, 0x34, 0, "\x7f");
    }
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(test_kit::TakeAlertLog().size(), c.asks ? 1u : 0u) << c.selected;
    auto started = recorder.Take();
    ASSERT_EQ(started.size(), c.asks ? 1u : 0u) << c.selected;
    if (!c.asks) continue;
    entry_ref ref;
    ASSERT_EQ(started[0].message.FindRef("refs", &ref), B_OK);
    EXPECT_STREQ(ref.name, "baz");
  }
}

TEST_F(OperationsTest, ManyRowsAreCountedInsteadOfListed) {
  for (int i = 0; i < 19; i++) WriteFile(data + "/many" + std::to_string(i), 1);
  test_kit::PressFunctionKey(window, 2);  // list again
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  BPath trash;
  ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &trash, true), B_OK);
  const struct {
    int rows;
    bool inTrash;
    const char* text;  // null: the names are listed
  } cases[] = {
      {20, false, nullptr},
      {21, false, "Do you really want to delete the 21 selected files/folders?"},
      {21, true, "Do you really want to permanently delete the 21 selected files/folders?"},
  };
  for (const auto& c : cases) {
    Locked([&] {
      list->path = c.inTrash ? trash.Path() : data;
      list->EmptyMarked();
      list->Mark(1, c.rows);
    });
    test_kit::AnswerAlert(0);
    Locked([&] { list->Trash(); });
    auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].type, c.inTrash ? B_STOP_ALERT : B_WARNING_ALERT);
    if (c.text != nullptr) {
      EXPECT_EQ(alerts[0].text, c.text);
    } else {
      EXPECT_EQ(std::count(alerts[0].text.begin(), alerts[0].text.end(), '\t'), 20);
    }
  }
  Locked([&] { list->path = data; });
}

TEST_F(OperationsTest, TheEditorStartsOncePerSelectedFileAndNeverForAFolder) {
  // Keys reach the active window only.
  test_kit::Focus(window);
  for (const char* name : {"foo", "zdir"}) {
    Locked([&] {
      list->Select(list->FindItem(name));
      list->MakeFocus(true);
    });
    test_kit::PressFunctionKey(window, 4);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  auto launches = recording.TakeLaunches();
  ASSERT_EQ(launches.size(), 1u);
  ASSERT_EQ(launches[0].size(), 2u);
  EXPECT_EQ(launches[0][1], data + "/foo");
  // An FTP pane cannot open its files.
  Locked([&] { list->mode = MODE_FTP; });
  test_kit::AnswerAlert(0);
  test_kit::PressFunctionKey(window, 4);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, "Sorry can't view a file on an FTP server.");
  EXPECT_EQ(alerts[0].type, B_INFO_ALERT);
  Locked([&] { list->mode = MODE_LOCAL; });
}

// Query results have no parent row: their first row is edited (in the
// editor found by its path), identified and deleted like any other, and
// never shown in the viewer.
TEST_F(OperationsTest, AQueryPaneEditsAndDeletesItsFirstRow) {
  Locked([&] {
    BMessage results(MSG_QUERY_RESULTS);
    for (const char* name : {"bar", "foo"}) {
      entry_ref ref;
      EXPECT_EQ(get_ref_for_path((data + "/" + name).c_str(), &ref), B_OK);
      results.AddRef("ref", &ref);
    }
    results.AddString("QueryString", "name == *");
    list->Clear();
    list->Populate(&results);
    ASSERT_EQ(list->mode, MODE_QUERY);
    ASSERT_EQ(list->RowAt(0)->name, data + "/bar");
    list->Select(0);
    list->MakeFocus(true);
  });
  test_kit::Focus(window);
  // The editor by its path, where the system has it there.
  const std::string editor = platform::native_folders().apps + "/apps/StyledEdit";
  Shell("mkdir -p " + testsupport::shellQuote(editor.substr(0, editor.rfind('/'))));
  ASSERT_TRUE(testsupport::writeFile(editor, "#!/bin/sh\n"));
  ASSERT_EQ(chmod(editor.c_str(), 0755), 0);
  test_kit::PressFunctionKey(window, 4);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  auto launches = recording.TakeLaunches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0], (std::vector<std::string>{editor, data + "/bar"}));
  // F3 gives the first row its type, and the row its new icon at once,
  // and opens no viewer on a query.
  ASSERT_TRUE(testsupport::writeFile(data + "/bar", "plain words\n"));
  auto iconPixels = [&] {
    std::vector<uint32> pixels;
    BPoint corner;
    Locked([&] {
      corner = list->ConvertToScreen(list->ItemFrame(0).LeftTop()) - window->Frame().LeftTop();
    });
    for (int y = 0; y < 19; y++)
      for (int x = 0; x < 20; x++)
        pixels.push_back(test_kit::PixelAt(window, corner.x + x, corner.y + y));
    return pixels;
  };
  const std::vector<uint32> untyped = iconPixels();
  ScopedViewerRecorder viewer;
  test_kit::PressFunctionKey(window, 3);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_NE(iconPixels(), untyped);
  BNode node((data + "/bar").c_str());
  BNodeInfo info(&node);
  char type[256] = "";
  info.GetType(type);
  EXPECT_STREQ(type, "text/plain");
  EXPECT_TRUE(ScopedViewerRecorder::Opened().empty());
  test_kit::AnswerAlert(1);
  Locked([&] { list->Trash(); });
  EXPECT_EQ(test_kit::TakeAlertLog().size(), 1u);
  auto started = recorder.Take();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].title, "Delete");
  entry_ref ref;
  ASSERT_EQ(started[0].message.FindRef("refs", &ref), B_OK);
  EXPECT_STREQ(ref.name, "bar");
}

TEST_F(OperationsTest, F3GivesTheMarkedFilesTheirTypesAndViewsTheSelectedOne) {
  ScopedViewerRecorder viewer;
  // The signature and header of a 1 x 1 picture, enough to sniff.
  const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0";
  ASSERT_TRUE(testsupport::writeFile(data + "/picture", std::string(png, sizeof png - 1)));
  ASSERT_TRUE(testsupport::writeFile(data + "/words", "plain words\n"));
  // A file that has a type keeps it, and a folder's files are left alone.
  ASSERT_TRUE(testsupport::writeFile(data + "/typed", std::string(png, sizeof png - 1)));
  {
    BNode node((data + "/typed").c_str());
    ASSERT_EQ(BNodeInfo(&node).SetType("text/x-kept"), B_OK);
  }
  ASSERT_TRUE(testsupport::writeFile(data + "/zdir/inner", "plain words\n"));
  // A link's row types the file it names.
  ASSERT_TRUE(testsupport::writeFile(data + "/target", std::string(png, sizeof png - 1)));
  ASSERT_EQ(symlink("target", (data + "/pointer").c_str()), 0);
  test_kit::PressFunctionKey(window, 2);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] {
    list->EmptyMarked();
    for (const char* name : {"picture", "words", "typed", "zdir", "pointer"})
      list->ToggleMark(list->FindItem(name));
    list->Select(list->FindItem("foo"));
    list->MakeFocus(true);
  });
  test_kit::Focus(window);
  test_kit::PressFunctionKey(window, 3);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const struct {
    const char* name;
    const char* type;  // "" for none
  } cases[] = {{"picture", "image/png"}, {"words", "text/plain"}, {"typed", "text/x-kept"},
               {"zdir/inner", ""},       {"target", "image/png"}, {"foo", ""}};
  for (const auto& c : cases) {
    BNode node((data + "/" + c.name).c_str());
    BNodeInfo info(&node);
    char type[256] = "";
    info.GetType(type);
    EXPECT_STREQ(type, c.type) << c.name;
  }
  ASSERT_EQ(ScopedViewerRecorder::Opened().size(), 1u);
  EXPECT_EQ(ScopedViewerRecorder::Opened()[0].first, BRect(50, 50, 300, 500));
  EXPECT_EQ(ScopedViewerRecorder::Opened()[0].second, data + "/foo");
}

}  // namespace
}  // namespace listtest

namespace listtest {
namespace {

// A new folder takes "New Folder", or "New Folder " with the first free
// number from 2 on, counting folders only; where a file holds the name the
// folder cannot be made and the field opens on the file's row. The rename
// field opens over the row's name, one at a time.
TEST_F(OperationsTest, ANewFolderTakesTheFirstFreeNameAndOpensTheField) {
  const struct {
    std::vector<const char*> folders, files;
    const char* made;  // null: none
    const char* field;
  } cases[] = {
      {{}, {}, "New Folder", "New Folder"},
      {{"New Folder", "New Folder 2"}, {}, "New Folder 3", "New Folder 3"},
      {{"New Folder 2"}, {}, "New Folder", "New Folder"},
      {{"New Folder"}, {"New Folder 2"}, nullptr, "New Folder 2"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string folder = data + "/case" + std::to_string(n++);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (const char* name : c.folders) ASSERT_EQ(mkdir((folder + "/" + name).c_str(), 0755), 0);
    for (const char* name : c.files) WriteFile(folder + "/" + name, 1);
    Locked([&] { list->SetPath(folder.c_str()); });
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    Locked([&] { list->DoNewFolder(); });
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    size_t entries = 0;
    if (DIR* dir = opendir(folder.c_str())) {
      while (struct dirent* entry = readdir(dir))
        entries += strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0;
      closedir(dir);
    }
    EXPECT_EQ(entries, c.folders.size() + c.files.size() + (c.made != nullptr ? 1 : 0));
    if (c.made != nullptr) {
      struct stat st;
      EXPECT_EQ(stat((folder + "/" + c.made).c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
    Locked([&] {
      ASSERT_NE(list->editControl, nullptr);
      EXPECT_STREQ(list->editControl->Text(), c.field);
      EXPECT_EQ(list->editControl->row, list->FindItem(c.field));
      // One field (the last case's went) over the Name column of the row:
      // 21 in from its left, 3 below its top, 2 short of the column's end
      // and 4 above its bottom.
      int fields = 0;
      for (int32 i = 0; i < list->CountChildren(); i++)
        fields += strcmp(list->ChildAt(i)->Name(), "renamecontainer") == 0;
      EXPECT_EQ(fields, 1);
      const BRect row = list->ItemFrame(list->FindItem(c.field));
      const float width = (float)(int32)list->ColumnAt(1)->Width();
      EXPECT_EQ(list->editContainer->Frame(),
                BRect(row.left + 21, row.top + 3, row.left + width - 2, row.bottom - 4));
    });
  }
  // The field keeps its text a pixel inside its frame and takes at most
  // 1024 bytes; typing replaces the name, Escape renames nothing, and Enter
  // renames the entry the field was opened on, though a folder arriving
  // meanwhile moved its row.
  Locked([&] {
    EditControl* field = list->editControl;
    const BRect frame = field->Frame();
    EXPECT_EQ(field->TextRect(), BRect(1, 1, frame.Width() - 2, frame.Height() - 2));
    field->SetText("");
    const std::string many(1100, 'x');
    field->Insert(many.c_str());
    EXPECT_EQ(field->TextLength(), 1024);
    // Closed, it leaves the new row selected.
    list->RenameCancel();
    EXPECT_EQ(list->CurrentSelection(0), list->FindItem("New Folder 2"));
  });
  test_kit::Focus(window);
  const std::string last = data + "/case" + std::to_string(n - 1);
  const struct {
    const char* key;
    uint32 raw;
    const char* typed;
    const char* arrives;  // a folder made while the field is open, sorted before
    const char* named;
  } keys[] = {{"\x1b", 0x01, "typed", nullptr, "New Folder"},
              {"\n", 0x47, "moved", "A new", "moved"}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.named);
    Locked([&] {
      const int32 row = list->FindItem("New Folder");
      ASSERT_GE(row, 0);
      list->Select(row);
      list->Edit(row);
    });
    test_kit::TypeText(window, k.typed);
    if (k.arrives != nullptr) {
      ASSERT_EQ(mkdir((last + "/" + k.arrives).c_str(), 0755), 0);
      ASSERT_TRUE(testsupport::waitUntil(
          10, [&] { return Names().size() > 3; }, std::chrono::milliseconds(2)))
          << "the new folder's row never came";
    }
    test_kit::TypeKey(window, k.raw, 0, k.key);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    Locked([&] {
      EXPECT_EQ(list->editControl, nullptr);
      EXPECT_TRUE(list->IsFocus()) << "the list takes the keys back";
    });
    struct stat st;
    EXPECT_EQ(stat((last + "/" + k.named).c_str(), &st), 0);
    if (k.arrives != nullptr) {
      EXPECT_EQ(stat((last + "/" + k.arrives).c_str(), &st), 0) << "the row it pushed down";
    }
  }
  // A name given for the selected row (the window's Rename command), and
  // names that would leave the folder, replace an entry or rename the
  // folder above, which change nothing; the same for a folder made by name.
  const struct {
    const char* row;
    const char* name;
    bool folder;  // made by name instead
    const char* left;
  } named[] = {{"moved", "named", false, "named"}, {"named", "New Folder 2", false, "named"},
               {"named", "A new", false, "named"}, {"named", "../escaped", false, "named"},
               {"..", "parent", false, "named"},   {nullptr, "../outside", true, "named"},
               {nullptr, "made", true, "made"}};
  for (const auto& c : named) {
    SCOPED_TRACE(c.name);
    Locked([&] {
      if (c.folder) {
        list->MkDir(c.name);
        return;
      }
      list->Select(list->FindItem(c.row));
      list->Rename(c.name, -1);
    });
    // The next row is found by the name the list shows.
    ASSERT_TRUE(testsupport::waitUntil(
        10,
        [&] {
          const auto shown = Names();
          return std::find(shown.begin(), shown.end(), c.left) != shown.end();
        },
        std::chrono::milliseconds(2)))
        << c.left << " never showed";
    struct stat st;
    EXPECT_EQ(stat((last + "/" + c.left).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
  }
  struct stat st;
  EXPECT_EQ(stat((last + "/New Folder 2").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  for (const std::string& gone : {data + "/escaped", data + "/parent", data + "/outside"})
    EXPECT_NE(stat(gone.c_str(), &st), 0) << gone;
  // Answers of a field already gone change nothing, not even the focus.
  Locked([&] {
    list->MakeFocus(false);
    BMessage done(MSG_RENAME_DONE);
    done.AddInt32("pos", 1);
    list->MessageReceived(&done);
    BMessage cancel(MSG_RENAME_CANCEL);
    list->MessageReceived(&cancel);
    EXPECT_EQ(list->editControl, nullptr);
    EXPECT_FALSE(list->IsFocus());
  });
  // The first row of query results is renamed like any other.
  Locked([&] {
    BMessage results(MSG_QUERY_RESULTS);
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path((data + "/bar").c_str(), &ref), B_OK);
    results.AddRef("ref", &ref);
    list->Clear();
    list->Populate(&results);
    ASSERT_EQ(list->mode, MODE_QUERY);
    list->Select(0);
    list->Edit(0);
  });
  test_kit::TypeText(window, "barred");
  test_kit::TypeKey(window, 0x47, 0, "\n");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(stat((data + "/barred").c_str(), &st), 0);
  // Query results take no folder.
  Locked([&] { list->MkDir("querymade"); });
  EXPECT_NE(stat((data + "/querymade").c_str(), &st), 0);
}

}  // namespace
}  // namespace listtest
