// The run window: pressing Run runs one shell line per received file (in
// a fake process table) and closes the window, which saves the command and
// its position; the saved settings come back, cut and checked.
#include "run_fixture.h"
#include "runwindow.h"

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Entry.h>
#include <Message.h>
#include <OS.h>
#include <PathMap.h>
#include <ProcessTable.h>
#include <Screen.h>
#include <TextControl.h>

#include <TestKit.h>
#include <boundedthread.h>
#include <kernelthreads.h>
#include <deadline.h>
#include <hostile.h>
#include <tempdir.h>

#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace run;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

class RunWindowTest : public RunSandboxTest {
 protected:
  RunWindowTest() : RunSandboxTest("runwindow", "") {}

  // Opens a window on `folder`, hands it the files (when given) with
  // `what`, types `command`, presses Run and waits for the window to end.
  Lines PressRun(const std::string& folder, const char* command, const Lines* files,
                 uint32 what = B_REFS_RECEIVED) {
    RunWindow* window = new RunWindow(folder.c_str());
    if (files != nullptr) {
      BMessage refs(what);
      for (const std::string& file : *files) {
        std::ofstream(file) << "one\ntwo\n";
        entry_ref ref;
        EXPECT_EQ(get_ref_for_path(file.c_str(), &ref), B_OK);
        refs.AddRef("refs", &ref);
      }
      window->PostMessage(&refs, window);
    }
    static_cast<BTextControl*>(window->FindView("runtext"))->SetText(command);
    window->Show();
    // The window hands the files on to its view before Run is pressed.
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    const thread_id thread = window->Thread();
    window->PostMessage(kRunMessage, window->View());
    EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 10))
        << "the Run window's thread after Run was pressed";
    return TakeLog();
  }

  static std::string Shell(const std::string& line) { return "shell " + line; }
};

}  // namespace

TEST_F(RunWindowTest, RunInAQuotedFolderRunsTheCommandOncePerFile) {
  const std::string folder = (fRoot / "it's here").string();
  fs::create_directories(folder);
  const Lines files = {folder + "/a", folder + "/b c", folder + "/d'e"};
  const std::string quoted = "'" + fRoot.string() + "/it'\\''s here";
  const std::string cd = "cd " + quoted + "' && wc -l ";
  EXPECT_EQ(PressRun(folder, "wc -l $FILE", &files),
            (Lines{Shell(cd + quoted + "/a'"), Shell(cd + quoted + "/b c'"),
                   Shell(cd + quoted + "/d'\\''e'")}));
  // Files handed over as "DATA" are taken the same way, one as well.
  EXPECT_EQ(PressRun(folder, "wc -l $FILE", &files, kDataMessage).size(), 3u);
  const Lines one = {folder + "/a"};
  EXPECT_EQ(PressRun(folder, "wc -l $FILE", &one, kDataMessage), Lines{Shell(cd + quoted + "/a'")});
}

TEST_F(RunWindowTest, WithoutFilesTheCommandRunsOnceAndAnEmptyListRunsNothing) {
  const Lines none;
  // Each line is told on standard output before it runs.
  const std::string told = (fRoot / "stdout").string();
  fflush(stdout);
  const int kept = dup(STDOUT_FILENO);
  const int file = open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, STDOUT_FILENO);
  close(file);
  const Lines ran = PressRun("/f", "ls", nullptr);
  fflush(stdout);
  dup2(kept, STDOUT_FILENO);
  close(kept);
  EXPECT_EQ(ran, Lines{Shell("cd '/f' && ls")});
  EXPECT_EQ(testsupport::readFile(told), "Line is: cd '/f' && ls\n");
  EXPECT_EQ(PressRun("/f", "ls", &none), Lines{});
  // A "DATA" message without refs is not a file list.
  EXPECT_EQ(PressRun("/f", "ls", &none, kDataMessage), Lines{Shell("cd '/f' && ls")});
}

TEST_F(RunWindowTest, ClosingSavesTheCommandAndPositionForTheNextWindow) {
  PressRun("/f", "make -j2", nullptr);
  std::string text;
  BPoint location;
  bool hasLocation = false;
  ASSERT_TRUE(LoadSettings(&text, &location, &hasLocation));
  EXPECT_EQ(text, "make -j2");
  EXPECT_TRUE(hasLocation);
  EXPECT_EQ(location, BPoint(100, 100));

  const struct {
    BPoint saved;
    size_t length;
    BPoint opened;
  } cases[] = {
      {BPoint(300, 200), 10, BPoint(300, 200)},
      // Off every part of the main screen: the default place.
      {BPoint(-5000, -5000), 1024, BPoint(100, 100)},
      {BPoint(100000, 40), 1500, BPoint(100, 100)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SaveSettings(std::string(c.length, 'x').c_str(), c.saved));
    RunWindow* window = new RunWindow("/f");
    EXPECT_EQ(window->Frame().LeftTop(), c.opened);
    EXPECT_EQ(std::string(window->View()->Text()),
              std::string(std::min<size_t>(c.length, 1024), 'x'));
    window->Quit();
  }
}

// The Run program ends with its window; the window never runs its own
// program's loop, so the request waits in the application's queue.
TEST_F(RunWindowTest, ClosingTheWindowAsksTheProgramToQuit) {
  BApplication application(kAppSig);
  PressRun("/f", "ls", nullptr);
  EXPECT_EQ(application._RemoveQueuedMessages(B_QUIT_REQUESTED), 1);
}

TEST_F(RunWindowTest, AMissingOrDamagedSettingsFileGivesTheDefaults) {
  std::string text = "kept";
  BPoint location;
  bool hasLocation = false;
  EXPECT_FALSE(LoadSettings(&text, &location, &hasLocation));
  ASSERT_TRUE(SaveSettings("x", BPoint(1, 2)));
  const std::string path =
      platform::map_path((std::string("/boot/home/config/settings/") + kSig).c_str());
  fs::resize_file(path, fs::file_size(path) / 2);
  EXPECT_FALSE(LoadSettings(&text, &location, &hasLocation));
  EXPECT_EQ(text, "kept");
  RunWindow* window = new RunWindow("/f");
  EXPECT_EQ(window->Frame().LeftTop(), kWindowLoc);
  EXPECT_STREQ(window->View()->Text(), "");
  window->Quit();
}

TEST_F(RunWindowTest, AFailedSaveKeepsTheOldSettingsAndAFifoIsNeverWaitedOn) {
  ASSERT_TRUE(SaveSettings("old", BPoint(1, 2)));
  const std::string path =
      platform::map_path((std::string("/boot/home/config/settings/") + kSig).c_str());
  const std::string old = testsupport::readFile(path);
  // The file-size limit stands for a full disk.
  const int saved = testsupport::runInChildWithin(30, [] {
    struct rlimit limit = {4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    return SaveSettings(std::string(100000, 'x').c_str(), BPoint(3, 4)) ? 1 : 0;
  });
  EXPECT_EQ(saved, 0) << "the failure is reported and the program lives on";
  EXPECT_EQ(testsupport::readFile(path), old);
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(path).parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
        << "no temporary is left: " << entry.path();

  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const int loaded = testsupport::runInChildWithin(testsupport::kHangSeconds, [] {
    std::string text = "kept";
    BPoint location;
    bool hasLocation = false;
    return !LoadSettings(&text, &location, &hasLocation) && text == "kept" ? 0 : 1;
  });
  EXPECT_EQ(loaded, 0) << "a FIFO in place of the settings is read as none, at once";
  unlink(path.c_str());
}

// Whatever lies at the settings file's name, a new window opens at once on
// the defaults and leaves it as it was.
TEST_F(RunWindowTest, HostileEntriesAtTheSettingsNameGiveTheDefaultsAndStay) {
  const std::string path =
      platform::map_path((std::string("/boot/home/config/settings/") + kSig).c_str());
  fs::create_directories(fs::path(path).parent_path());
  for (const testsupport::HostileKind& hostile : testsupport::kHostileKinds) {
    SCOPED_TRACE(hostile.name);
    std::string why;
    const testsupport::Planted planted = testsupport::plantHostile(path, hostile, &why);
    ASSERT_NE(planted, testsupport::Planted::kFailed) << why;
    if (planted == testsupport::Planted::kSkipped) continue;
    const std::string before = testsupport::describeEntry(path);
    const int opened = testsupport::runInChildWithin(testsupport::kHangSeconds, [] {
      RunWindow* window = new RunWindow("/f");
      const bool defaults =
          window->Frame().LeftTop() == kWindowLoc && strcmp(window->View()->Text(), "") == 0;
      window->Quit();
      return defaults ? 0 : 1;
    });
    EXPECT_EQ(opened, 0) << "1: not the defaults; -1: hung";
    EXPECT_EQ(testsupport::describeEntry(path), before);
    fs::remove_all(path);
  }
}

// A picture for a person; the Run button keeps 45 pixels from the right
// edge at 43 x 31, whatever the window's width.
TEST_F(RunWindowTest, TheButtonSitsAtTheRightEdge) {
  RunWindow* window = new RunWindow("/f");
  static_cast<BTextControl*>(window->FindView("runtext"))->SetText("wc -l $FILE");
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const std::string png = testsupport::besideProgram("run-window.png");
  EXPECT_EQ(test_kit::SavePng(window, png.c_str()), B_OK);
  printf("picture: %s\n", png.c_str());
  window->Lock();
  BButton* button = static_cast<BButton*>(window->FindView("runbutton"));
  EXPECT_EQ(button->Frame(), BRect(255, 2, 298, 33));
  EXPECT_EQ(window->DefaultButton(), button) << "Enter presses Run";
  EXPECT_EQ(window->Frame(), BRect(100, 100, 400, 135));
  EXPECT_EQ(window->FindView("runtext")->Frame(), BRect(5, 5, 250, 30));
  EXPECT_EQ(window->Flags() & (B_NOT_ZOOMABLE | B_NOT_V_RESIZABLE),
            uint32(B_NOT_ZOOMABLE | B_NOT_V_RESIZABLE));
  float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
  window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
  EXPECT_EQ(minWidth, 100);
  EXPECT_EQ(minHeight, 0);
  window->Quit();
}

TEST_F(RunWindowTest, AboutShowsTheVersionWithOneOkButton) {
  RunWindow* window = new RunWindow("/f");
  test_kit::AnswerAlert(0);
  window->View()->AboutRequested();
  const std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "");
  EXPECT_EQ(alerts[0].type, B_INFO_ALERT);
  EXPECT_NE(alerts[0].text.find("2.5"), std::string::npos) << alerts[0].text;
  EXPECT_EQ(alerts[0].labels, Lines{"OK"});
  window->Quit();
}

// Shown to the user, the about box's "OK" answers Escape.
TEST_F(RunWindowTest, EscapeClosesTheAboutBox) {
  RunWindow* window = new RunWindow("/f");
  testsupport::BoundedThread about("the about box's Go",
                                   [window] { window->View()->AboutRequested(); });
  BWindow* alert = test_kit::FindWindow("", 30000000);
  ASSERT_NE(alert, nullptr);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::TypeKey(alert, 0x01);  // Escape
  const bool closed = about.joinWithin(10);
  EXPECT_TRUE(closed) << "the about box was still open 10 s after Escape";
  if (!closed) test_kit::TypeKey(alert, 0x47);  // Enter lets it go
  ASSERT_TRUE(about.joinWithin(10));
  const std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].choice, "OK");
  window->Quit();
}

// A settings file up to a mebibyte is read; a larger one is not ours.
TEST_F(RunWindowTest, ASettingsFileUpToAMebibyteIsRead) {
  const std::string path =
      platform::map_path((std::string("/boot/home/config/settings/") + kSig).c_str());
  fs::create_directories(fs::path(path).parent_path());
  const size_t limit = 1 << 20;
  // A message flattened to exactly `limit` bytes, then `extra` bytes more.
  auto write = [&](size_t extra) {
    BMessage settings;
    settings.AddString("text", "x");
    settings.AddPoint("loc", BPoint(300, 200));
    const size_t bare = (size_t)settings.FlattenedSize();
    settings.MakeEmpty();
    settings.AddString("text", std::string(limit - bare + 1, 'x').c_str());
    settings.AddPoint("loc", BPoint(300, 200));
    std::string data((size_t)settings.FlattenedSize(), '\0');
    ASSERT_EQ(data.size(), limit);
    ASSERT_EQ(settings.Flatten(&data[0], (ssize_t)data.size()), B_OK);
    data.append(extra, '\0');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
  };
  const struct {
    size_t extra;
    bool read;
  } cases[] = {{0, true}, {1, false}};
  for (const auto& c : cases) {
    write(c.extra);
    std::string text;
    BPoint location;
    bool hasLocation = false;
    EXPECT_EQ(LoadSettings(&text, &location, &hasLocation), c.read) << c.extra;
    EXPECT_EQ(text, c.read ? std::string(1024, 'x') : "") << c.extra;
  }
}

// A new window takes typing in its command field at once, without a click.
TEST_F(RunWindowTest, TypingGoesIntoTheCommandFieldFromTheStart) {
  RunWindow* window = new RunWindow("/f");
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::TypeText(window, "ls -l");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_STREQ(window->View()->Text(), "ls -l");
  window->Lock();
  window->Quit();
}
