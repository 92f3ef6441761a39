// The pane list's operation messages and commands: where copies, moves,
// packs, downloads and drops go (the pointer's row only for real drops),
// what is refused with which alert, the delete confirmation and its
// operation, the text editor launched per file and the file F3 views.
#include "listwindow.h"

#include <AppDefs.h>
#include <FindDirectory.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>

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
  } cases[] = {
      {MODE_QUERY, nullptr, B_SIMPLE_DATA, "foo", query},
      {MODE_QUERY, nullptr, MSG_FTP_ITEMS, "Foo", query},
      {MODE_LOCAL, "/", B_SIMPLE_DATA, "Warning",
       "Sorry can't copy files or folders to the root of the file system!"},
      {MODE_LOCAL, "/", MSG_FTP_ITEMS, "Warning",
       "Sorry can't copy files or folders to the root of the file system!"},
      {MODE_FTP, nullptr, MSG_FTP_ITEMS, "Foo",
       "Transferring from one Ftp server to another is not supported(Yet...we will support "
       "this."},
      {MODE_ARCHIVE, nullptr, MSG_FTP_ITEMS, nullptr, nullptr},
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
  } cases[] = {
      {nullptr, 0, "Do you really want to delete the following files/folders:\n\tbar\n\tfoo"},
      {nullptr, 1, "Do you really want to delete the following files/folders:\n\tbar\n\tfoo"},
      {trash.Path(), 1,
       "Do you really want permanently delete the following files/folders:\n\tbar\n\tfoo"},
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
  for (int rows : {20, 21}) {
    Locked([&] {
      list->EmptyMarked();
      list->Mark(1, rows);
    });
    test_kit::AnswerAlert(0);
    Locked([&] { list->Trash(); });
    auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u);
    if (rows == 21) {
      EXPECT_EQ(alerts[0].text, "Do you really want to delete the 21 selected files/folders?");
    } else {
      EXPECT_EQ(std::count(alerts[0].text.begin(), alerts[0].text.end(), '\t'), 20);
    }
  }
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
