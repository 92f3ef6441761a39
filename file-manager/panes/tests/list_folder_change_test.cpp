// The pane list acts only on the folder it shows: the node monitor's
// notices still queued for the folder just left (real changes by
// coreutils while the key that leaves it waits) never make, change or
// remove rows of the new listing; a file written under a temporary name
// and renamed into place shows; and the delete keys, the editor, the
// viewer and the operation keys never take an entry outside the listed
// folder.
#include "listwindow.h"

#include "EditControl.h"
#include "PaneHeader.h"

#include <NodeMonitor.h>

#include <deadline.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>

namespace listtest {
namespace {

using testsupport::runOutput;
using testsupport::shellQuote;

const uint32 kRawEnter = 0x47;
const uint32 kRawBackspace = 0x1e;
const uint32 kRawDelete = 0x34;
const uint32 kRawSpace = 0x5e;

ino_t Inode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Every case starts from `outer` holding the folder `sub`; both hold the
// files "twin" (of different sizes), "keep" and "gone".
class FolderChangeTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    Open(data);
    Locked([&] { list->MakeFocus(true); });
    test_kit::Focus(window);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }

  // Fresh folders for one case, shown in the pane.
  void Fixture(const std::string& name) {
    outer = data + "/" + name;
    sub = outer + "/sub";
    ASSERT_EQ(mkdir(outer.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    for (const std::string& folder : {outer, sub}) {
      WriteFile(folder + "/twin", folder == sub ? 20 : 10);
      WriteFile(folder + "/keep", 1);
      WriteFile(folder + "/gone", 1);
    }
    Locked([&] { list->SetPath(outer.c_str()); });
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }

  // Runs `command` in `folder` and waits until the node monitor has queued
  // the notices of its changes: the caller keeps the window busy (locked),
  // so they wait in its queue. The command's exit status.
  int ChangeAndQueueNotices(const std::string& folder, const std::string& command) {
    const int status = testsupport::run("cd " + shellQuote(folder) + " && " + command);
    if (!testsupport::waitUntil(
            10, [] { return platform::node_monitor_idle(); }, std::chrono::milliseconds(2)))
      ADD_FAILURE() << "awaited the node monitor's notices of `" << command
                    << "` for 10 s; it was still reading them";
    return status;
  }

  // Leaves the shown folder by a key (Enter on "sub", or Backspace from
  // it) and changes the folder left by `command` while the key waits in
  // the window's queue, so that the notices of the change queue up behind
  // it and reach the pane after the new listing.
  void LeaveWhileChanging(bool intoSub, const std::string& command) {
    const std::string left = intoSub ? outer : sub;
    if (!intoSub) {
      Locked([&] { list->SetPath(sub.c_str()); });
      ASSERT_TRUE(test_kit::WaitUntilIdle());
    }
    Locked([&] {
      list->Select(intoSub ? list->FindItem("sub") : 0);
      list->MakeFocus(true);
    });
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(window->Lock());
    if (intoSub)
      test_kit::TypeKey(window, kRawEnter, 0, "\n");
    else
      test_kit::TypeKey(window, kRawBackspace, 0, "\b");
    const int status = ChangeAndQueueNotices(left, command);
    window->Unlock();
    ASSERT_EQ(status, 0) << command;
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }

  // The rows name what ls lists in `folder`, each row's entry lies in it,
  // and a file's row shows the size of that folder's own file (the twins
  // differ). `shownAs`: the path the list shows the folder by, when
  // another one.
  void ExpectShowsOnly(const std::string& folder, const std::string& step,
                       const std::string& shownAs = "") {
    std::istringstream lines(runOutput("ls -A1 " + shellQuote(folder)));
    std::multiset<std::string> listed;
    for (std::string line; std::getline(lines, line);) listed.insert(line);
    std::multiset<std::string> rows;
    const ino_t inode = Inode(folder);
    Locked([&] {
      EXPECT_EQ(list->path, shownAs.empty() ? folder : shownAs) << step;
      for (int32 i = 0; i < list->CountItems(); i++) {
        DirListItem* row = list->RowAt(i);
        if (row->IsParent()) continue;
        rows.insert(row->name);
        EXPECT_EQ(row->ref.directory, (int64)inode) << step << ": row " << row->name;
        struct stat st;
        if (lstat((folder + "/" + row->name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
          EXPECT_EQ(row->size, st.st_size) << step << ": row " << row->name;
        }
      }
    });
    EXPECT_EQ(rows, listed) << step;
    // The footer sums the rows now shown.
    Locked([&] {
      std::string summary;
      list->GetFiles(&summary);
      EXPECT_EQ(pane->footer->text, summary) << step;
    });
  }

  std::string outer, sub;
};

TEST_F(FolderChangeTest, NoticesOfTheFolderJustLeftNeverReachTheNewListing) {
  const struct {
    const char* change;
    const char* command;
  } changes[] = {
      {"created", "echo made > made && mkdir made-dir"},
      {"created under a name the new folder lists", "rm twin && head -c 30 /dev/zero > twin"},
      {"removed", "rm gone"},
      {"renamed", "mv keep kept"},
      {"renamed onto a name the new folder lists", "mv keep twin"},
      {"written to a temporary and renamed into place",
       "echo fresh > .fresh.part && mv .fresh.part fresh"},
      {"created, then grown and given other permissions",
       "touch grown && truncate -s 5000 grown && chmod 600 grown"},
      {"extended attributes set", "touch tagged && setfattr -n user.tag -v 1 tagged keep"},
  };
  int n = 0;
  for (const auto& c : changes) {
    for (bool intoSub : {true, false}) {
      const std::string step =
          std::string(c.change) + (intoSub ? ", going into sub" : ", going up from sub");
      SCOPED_TRACE(step);
      Fixture("case" + std::to_string(n++));
      LeaveWhileChanging(intoSub, c.command);
      ExpectShowsOnly(intoSub ? sub : outer, step);
      // The new listing still follows its own folder. The file is written
      // whole under another name first: the listing may read it at once.
      Shell("cd " + shellQuote(intoSub ? sub : outer) +
            " && echo new > .after.part && mv .after.part after");
      ASSERT_TRUE(test_kit::WaitUntilIdle());
      ExpectShowsOnly(intoSub ? sub : outer, step + ", then a file made in it");
    }
  }
}

// Moves between the two folders are changes of the listed folder too.
TEST_F(FolderChangeTest, EntriesMovedIntoTheNewFolderShowAndThoseMovedOutGo) {
  Fixture("moves");
  LeaveWhileChanging(true, "mv keep sub/moved-in && mv sub/gone moved-out");
  ExpectShowsOnly(sub, "into sub");
  Locked([&] {
    EXPECT_GE(list->FindItem("moved-in"), 0);
    EXPECT_LT(list->FindItem("gone"), 0);
  });
}

// The suite's copies and downloads write a temporary and rename it over
// the target: the created notice finds the temporary gone already.
TEST_F(FolderChangeTest, AFileRenamedIntoPlaceShowsInTheListedFolder) {
  Fixture("rename-into-place");
  const struct {
    const char* file;
    const char* command;
  } cases[] = {
      {"fresh", "head -c 3000 /dev/zero > .fresh.part && mv .fresh.part fresh"},
      {"twin", "head -c 4000 /dev/zero > .twin.part && mv .twin.part twin"},
      {"from-outside", "head -c 5000 /dev/zero > ../from-outside && mv ../from-outside ."},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(window->Lock());
    const int status = ChangeAndQueueNotices(outer, c.command);
    window->Unlock();
    ASSERT_EQ(status, 0) << c.command;
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    Locked([&] {
      const int32 index = list->FindItem(c.file);
      ASSERT_GE(index, 0) << c.file;
      struct stat st;
      ASSERT_EQ(stat((outer + "/" + c.file).c_str(), &st), 0);
      EXPECT_EQ(list->RowAt(index)->size, st.st_size) << c.file;
      EXPECT_LT(list->FindItem((std::string(".") + c.file + ".part").c_str()), 0);
    });
    ExpectShowsOnly(outer, c.file);
  }
}

// A folder listed through a link is the link's target: its notices and
// its rows are taken as its own.
TEST_F(FolderChangeTest, AFolderListedThroughALinkFollowsItsChanges) {
  Fixture("linked");
  const std::string link = data + "/to-linked";
  ASSERT_EQ(symlink(outer.c_str(), link.c_str()), 0);
  Locked([&] { list->SetPath(link.c_str()); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Shell("cd " + shellQuote(outer) +
        " && echo made > .made.part && mv .made.part made && echo x > .late.part && mv "
        ".late.part late && rm gone");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ExpectShowsOnly(outer, "through the link", link);
  std::unique_ptr<BMessage> message;
  Locked([&] {
    list->Select(list->FindItem("late"));
    message.reset(list->GetRefMsg(-1, B_SIMPLE_DATA));
  });
  ASSERT_NE(message, nullptr);
  entry_ref ref;
  ASSERT_EQ(message->FindRef("refs", &ref), B_OK);
  EXPECT_STREQ(ref.name, "late");
}

// Downloads land one after another, each written under a temporary name
// and renamed: a temporary may be gone between its notice and its row, yet
// every file shows once, among the files, in name order, with its size.
TEST_F(FolderChangeTest, FilesRenamedIntoPlaceInABurstShowAmongTheFilesInOrder) {
  Fixture("burst");
  // One process writes and renames them all, as fast as a download
  // manager would (a process for each rename would take the test's time).
  Shell(testsupport::python3() + " -c " +
        shellQuote("import os, sys\n"
                   "os.chdir(sys.argv[1])\n"
                   "for i in range(100, 400):\n"
                   "  with open('.dl%d.part' % i, 'w') as f: f.write('%d\\n' % i)\n"
                   "  os.rename('.dl%d.part' % i, 'dl%d' % i)\n") +
        " " + shellQuote(outer));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ExpectShowsOnly(outer, "after the burst");
  Locked([&] {
    ASSERT_TRUE(list->RowAt(0)->IsParent());
    for (int32 i = 2; i < list->CountItems(); i++) {
      DirListItem* a = list->RowAt(i - 1);
      DirListItem* b = list->RowAt(i);
      EXPECT_FALSE(!a->isDir && b->isDir) << "folder " << b->name << " after the file " << a->name;
      if (a->isDir == b->isDir) {
        EXPECT_LT(a->name, b->name);
      }
    }
    // The groups the list keeps: the parent row and "sub", and the files.
    EXPECT_EQ(list->dirList.size(), 2u);
    EXPECT_EQ(list->fileList.size(), 303u);
  });
}

// The user's road: files appear in the folder just left, then F8 or Delete
// on every row of the new listing, answered "Delete". Only entries of the
// listed folder go to the delete operation.
TEST_F(FolderChangeTest, TheDeleteKeysTakeOnlyEntriesOfTheListedFolder) {
  ScopedOperationRecorder recorder;
  test_kit::ScopedRecording recording;
  Fixture("delete");
  LeaveWhileChanging(true, "echo a > stray && rm twin && echo bb > twin && mkdir stray-dir");
  const ino_t inode = Inode(sub);
  int32 count = 0;
  Locked([&] { count = list->CountItems(); });
  for (int32 i = 1; i < count; i++) {
    Locked([&] {
      list->EmptyMarked();
      list->Select(i);
      list->MakeFocus(true);
    });
    test_kit::AnswerAlert(1);
    if (i % 2)
      test_kit::PressFunctionKey(window, 8);
    else
      test_kit::TypeKey(window, kRawDelete, 0, "\x7f");
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  test_kit::TakeAlertLog();
  std::multiset<std::string> taken;
  for (const StartedOperation& started : recorder.Take()) {
    EXPECT_EQ(started.title, "Delete");
    EXPECT_EQ(started.destination, sub);
    entry_ref ref;
    for (int32 k = 0; started.message.FindRef("refs", k, &ref) == B_OK; k++) {
      EXPECT_EQ(ref.directory, (int64)inode) << ref.name << " lies outside the listed folder";
      taken.insert(ref.name);
    }
  }
  EXPECT_EQ(taken, (std::multiset<std::string>{"gone", "keep", "twin"}));
}

// Query results or an archive take the list's place while notices of the
// folder it listed are queued: the notices make, change or remove no row.
TEST_F(FolderChangeTest, QueuedNoticesNeverReachQueryResultsOrAnArchive) {
  for (bool query : {true, false}) {
    SCOPED_TRACE(query ? "query results" : "archive");
    Fixture(query ? "query" : "archive");
    ASSERT_TRUE(window->Lock());
    const int status = ChangeAndQueueNotices(outer, "echo x > made && mv keep kept && rm gone");
    if (query) {
      BMessage results(MSG_QUERY_RESULTS);
      entry_ref twin;
      EXPECT_EQ(get_ref_for_path((sub + "/twin").c_str(), &twin), B_OK);
      results.AddRef("ref", &twin);
      results.AddString("QueryString", "name == twin");
      list->Clear();
      list->Populate(&results);
    } else {
      EXPECT_TRUE(list->DoZip((outer + "/packed.zip").c_str()));
      EXPECT_EQ(list->mode, MODE_ARCHIVE);
      EXPECT_EQ(list->archivePath, outer + "/packed.zip");
    }
    window->Unlock();
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(Names(),
              query ? std::vector<std::string>{sub + "/twin"} : std::vector<std::string>{});
    if (!query) {
      // Going up leaves the archive for the folder it was entered from.
      Locked([&] { list->NavigateUp(); });
      ASSERT_TRUE(test_kit::WaitUntilIdle());
      Locked([&] {
        EXPECT_EQ(list->mode, MODE_LOCAL);
        EXPECT_EQ(list->path, outer);
      });
    }
  }
}

// The rename field opened over a row stays open while the window lists
// another folder in the pane: Enter then renames nothing, least of all
// the new folder's entry of the same name.
TEST_F(FolderChangeTest, ARenameOpenedBeforeAFolderChangeRenamesNothing) {
  Fixture("rename");
  Locked([&] { list->Edit(list->FindItem("keep")); });
  Locked([&] {
    list->SetPath(sub.c_str());
    ASSERT_NE(list->editControl, nullptr);
    list->editControl->SetText("renamed");
    // Not even when that entry is the one selected.
    list->Select(list->FindItem("keep"));
  });
  test_kit::TypeKey(window, kRawEnter, 0, "\n");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] { EXPECT_EQ(list->editControl, nullptr); });
  struct stat st;
  for (const std::string& folder : {outer, sub}) {
    EXPECT_EQ(lstat((folder + "/keep").c_str(), &st), 0) << folder;
    EXPECT_NE(lstat((folder + "/renamed").c_str(), &st), 0) << folder;
  }
  // Opened in the folder listed, the field renames.
  Locked([&] { list->Edit(list->FindItem("keep")); });
  Locked([&] { list->editControl->SetText("renamed"); });
  test_kit::TypeKey(window, kRawEnter, 0, "\n");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(lstat((sub + "/renamed").c_str(), &st), 0);
  ExpectShowsOnly(sub, "renamed in the folder listed");
}

// Making a folder from the list keeps the list following its folder: a
// file that arrived before still shows its size as it grows, a file made
// while the new folder's name is edited shows, and the name typed then
// goes to the new folder (its notice comes after its row was made).
TEST_F(FolderChangeTest, ANewFolderMadeFromTheListLosesNoNoticeOfOthers) {
  Fixture("new-folder");
  Shell("cd " + shellQuote(outer) + " && touch grows");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] { list->DoNewFolder(); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Shell("cd " + shellQuote(outer) +
        " && head -c 700 /dev/zero > grows && echo x > .during.part && mv .during.part during");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] {
    const int32 grows = list->FindItem("grows");
    ASSERT_GE(grows, 0);
    EXPECT_EQ(list->RowAt(grows)->size, 700);
    ASSERT_NE(list->editControl, nullptr);
    list->editControl->SetText("named");
  });
  test_kit::TypeKey(window, kRawEnter, 0, "\n");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  struct stat st;
  EXPECT_EQ(lstat((outer + "/named").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ExpectShowsOnly(outer, "after a new folder");
}

// A row whose entry lies elsewhere (however it came into the list) takes
// no command, selected or marked: neither the delete keys nor the viewer,
// the editor, the operation keys, Enter or Space act on it.
TEST_F(FolderChangeTest, ARowOfAnotherFolderTakesNoCommand) {
  ScopedOperationRecorder recorder;
  ScopedViewerRecorder viewer;
  test_kit::ScopedRecording recording;
  Fixture("stray-row");
  DirListItem* stray = nullptr;
  Locked([&] {
    BEntry elsewhere((sub + "/twin").c_str());
    stray =
        new DirListItem(&elsewhere, list->ViewColor(), false, MODE_LOCAL, list->dateFormat.c_str(),
                        list->textColor, list->selTextColor, list->selBackColor);
    list->fileList.push_back(stray);
    list->AddItem(stray);
  });
  const std::function<void()> commands[] = {
      [&] { test_kit::PressFunctionKey(window, 8); },
      [&] { test_kit::TypeKey(window, kRawDelete, 0, "\x7f"); },
      [&] { test_kit::PressFunctionKey(window, 3); },
      [&] { test_kit::PressFunctionKey(window, 4); },
      [&] { test_kit::PressFunctionKey(window, 5); },
      [&] { test_kit::PressFunctionKey(window, 6); },
      [&] { test_kit::TypeKey(window, kRawEnter, 0, "\n"); },
  };
  // Selected, then marked as well.
  for (bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "marked" : "selected");
    Locked([&] {
      list->Select(list->IndexOf(stray));
      if (marked) list->ToggleMark(list->IndexOf(stray));
      list->MakeFocus(true);
    });
    for (const auto& command : commands) {
      test_kit::AnswerAlert(1);
      command();
      ASSERT_TRUE(test_kit::WaitUntilIdle());
    }
    EXPECT_TRUE(test_kit::TakeAlertLog().empty());
    EXPECT_TRUE(recorder.Take().empty());
    EXPECT_TRUE(recording.TakeLaunches().empty());
    EXPECT_TRUE(window->Take(B_SIMPLE_DATA).empty());
    EXPECT_TRUE(ScopedViewerRecorder::Opened().empty());
    Locked([&] {
      std::unique_ptr<BMessage> message(list->GetRefMsg(-1, B_SIMPLE_DATA));
      EXPECT_EQ(message, nullptr);
      EXPECT_EQ(list->path, outer);
      // Nor is it renamed by name.
      list->Rename("renamed", -1);
    });
    struct stat st;
    EXPECT_EQ(lstat((sub + "/twin").c_str(), &st), 0);
  }
  // Nor does Space size a folder of another folder.
  ASSERT_EQ(mkdir((sub + "/nest").c_str(), 0755), 0);
  WriteFile(sub + "/nest/in", 2048);
  std::string before;
  Locked([&] {
    BEntry folder((sub + "/nest").c_str());
    stray = new DirListItem(&folder, list->ViewColor(), false, MODE_LOCAL, list->dateFormat.c_str(),
                            list->textColor, list->selTextColor, list->selBackColor);
    list->dirList.push_back(stray);
    list->AddItem(stray);
    list->EmptyMarked();
    list->Select(list->IndexOf(stray));
    before = stray->columnText[1];
  });
  test_kit::TypeKey(window, kRawSpace, 0, " ");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Locked([&] { EXPECT_EQ(stray->columnText[1], before); });
}

}  // namespace
}  // namespace listtest
