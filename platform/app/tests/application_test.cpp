// BApplication: Run on the calling thread, quit requests from any thread
// that close every window first, the legacy cursor; BClipboard round trips.
#include <AppHooks.h>
#include <Application.h>
#include <Clipboard.h>
#include <Idle.h>
#include <Message.h>

#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include "sanitizers.h"
#include "deadline.h"
#include "boundedthread.h"

namespace {

// Stands in for a window: a looper registered with the application kit the
// way the window kit registers its windows.
class FakeWindow : public BLooper {
 public:
  explicit FakeWindow(std::atomic<thread_id>* destroyedOn)
      : BLooper("fake window"), fDestroyedOn(destroyedOn) {
    platform::register_window(Key(), this);
  }
  ~FakeWindow() override {
    platform::unregister_window(Key());
    fDestroyedOn->store(find_thread(nullptr));
  }
  bool QuitRequested() override {
    asked++;
    return agree.load();
  }
  BWindow* Key() { return reinterpret_cast<BWindow*>(this); }

  std::atomic<bool> agree{true};
  std::atomic<int> asked{0};

 private:
  std::atomic<thread_id>* fDestroyedOn;
};

class TestApp : public BApplication {
 public:
  TestApp() : BApplication("application/x-vnd.test-app") {}
  void ReadyToRun() override { readyOn = find_thread(nullptr); }
  std::atomic<thread_id> readyOn{-1};
};

TEST(Application, QuitRequestFromAnyThreadQuitsEveryWindowThenEndsRun) {
  TestApp* app = new TestApp;
  EXPECT_EQ(be_app, app);
  EXPECT_TRUE(be_app_messenger.IsValid());
  EXPECT_STREQ(app->Signature(), "application/x-vnd.test-app");
  EXPECT_EQ(app->InitCheck(), B_OK);
  std::atomic<thread_id> destroyedOn[3];
  FakeWindow* windows[3];
  thread_id windowThreads[3];
  for (int i = 0; i < 3; i++) {
    destroyedOn[i] = -1;
    windows[i] = new FakeWindow(&destroyedOn[i]);
    windowThreads[i] = windows[i]->Run();
  }
  EXPECT_EQ(app->CountWindows(), 3);
  EXPECT_EQ(app->WindowAt(1), windows[1]->Key());
  EXPECT_EQ(app->WindowAt(3), nullptr);

  // The first request is refused by a window: nothing quits.
  windows[1]->agree = false;
  testsupport::BoundedThread asker("the thread asking to quit",
                                   [] { be_app->PostMessage(B_QUIT_REQUESTED); });
  ASSERT_TRUE(asker.joinWithin(10)) << "posting the quit request took more than 10 s";
  testsupport::BoundedThread closer("the thread asking to quit again", [&] {
    // Whatever it sees, it asks again with consent, so that Run ends.
    EXPECT_TRUE(testsupport::waitUntil(10, [&] { return windows[1]->asked.load() != 0; }))
        << "waited 10 s for the refusing window to be asked to quit; it was not";
    EXPECT_TRUE(platform::wait_until_idle());
    EXPECT_EQ(be_app->CountWindows(), 2);  // the first window agreed and has gone
    windows[1]->agree = true;
    be_app_messenger.SendMessage(B_QUIT_REQUESTED);
  });
  thread_id self = find_thread(nullptr);
  EXPECT_EQ(app->Run(), self);
  ASSERT_TRUE(closer.joinWithin(10)) << "the asking thread had not ended 10 s after Run returned";
  EXPECT_EQ(app->readyOn.load(), self);
  for (int i = 0; i < 3; i++) EXPECT_EQ(destroyedOn[i].load(), windowThreads[i]) << i;
  EXPECT_EQ(app->CountWindows(), 0);
  delete app;
  EXPECT_EQ(be_app, nullptr);
  EXPECT_FALSE(be_app_messenger.IsValid());
}

TEST(Application, QuitFromAnotherThreadWaitsForRunToEnd) {
  TestApp* app = new TestApp;
  std::atomic<bool> quitReturned{false};
  testsupport::BoundedThread quitter("the quitting thread", [&] {
    EXPECT_TRUE(testsupport::waitUntil(10, [&] { return app->readyOn.load() >= 0; }))
        << "waited 10 s for the application to be ready; it was not";
    app->Quit();
    quitReturned = true;
  });
  app->Run();
  ASSERT_TRUE(quitter.joinWithin(10))
      << "Quit from another thread had not returned 10 s after Run ended";
  EXPECT_TRUE(quitReturned.load());
  delete app;
}

TEST(Application, RunOnAnotherThreadThanTheConstructor) {
  TestApp* app = new TestApp;
  thread_id runner = -1;
  testsupport::BoundedThread thread("the thread running the application",
                                    [&] { runner = app->Run(); });
  EXPECT_TRUE(testsupport::waitUntil(10, [&] { return app->readyOn.load() >= 0; }))
      << "waited 10 s for the application to be ready on another thread; it was not";
  EXPECT_TRUE(app->Lock());  // free between messages, not held by its constructor
  app->Unlock();
  app->PostMessage(B_QUIT_REQUESTED);
  ASSERT_TRUE(thread.joinWithin(10)) << "Run had not returned 10 s after a quit request";
  EXPECT_EQ(runner, app->readyOn.load());
  delete app;
}

// Records what Run delivers, in order, and quits once ready.
class CommandLineApp : public BApplication {
 public:
  CommandLineApp() : BApplication("application/x-vnd.test-app") {}
  void ArgvReceived(int32 argc, char** argv) override {
    std::string line = "argv";
    for (int32 i = 0; i < argc; i++) line += std::string(" [") + argv[i] + "]";
    EXPECT_EQ(argv[argc], nullptr);
    events.push_back(line);
  }
  void ReadyToRun() override {
    events.push_back("ready");
    PostMessage(B_QUIT_REQUESTED);
  }
  void AboutRequested() override { events.push_back("posted before Run"); }
  std::vector<std::string> events;
};

TEST(Application, RunDeliversTheCommandLineBeforeReadyToRunOnlyWithArguments) {
  struct Case {
    std::vector<const char*> line;
    std::vector<std::string> events;
  } cases[] = {
      {{"prog"}, {"ready", "posted before Run"}},
      {{}, {"ready", "posted before Run"}},
      {{"prog", "/tmp/a b", "", "-x"},
       {"argv [prog] [/tmp/a b] [] [-x]", "ready", "posted before Run"}},
  };
  for (const Case& c : cases) {
    CommandLineApp* app = new CommandLineApp;
    const char* earlier[] = {"prog", "replaced"};
    app->SetCommandLine(2, earlier);
    std::vector<char*> copy;
    for (const char* argument : c.line) copy.push_back(strdup(argument));
    copy.push_back(nullptr);
    app->SetCommandLine((int)c.line.size(), copy.data());
    for (char* argument : copy) free(argument);  // the application keeps its own copy
    // Arguments waiting for Run keep the platform busy, so a wait for idle
    // cannot end before they are handled.
    EXPECT_EQ(platform::is_idle(), c.line.size() < 2) << c.line.size() << " words";
    app->PostMessage(B_ABOUT_REQUESTED);
    app->Run();
    EXPECT_EQ(app->events, c.events) << c.line.size() << " words";
    delete app;
  }
  // Never run: the queued arguments go with the application.
  CommandLineApp* app = new CommandLineApp;
  const char* line[] = {"prog", "x"};
  app->SetCommandLine(2, line);
  delete app;
  EXPECT_TRUE(platform::is_idle());
}

TEST(Application, MadeAndNeverRun) {
  status_t error;
  BApplication* app = new BApplication("not a signature", &error);
  EXPECT_EQ(error, B_BAD_VALUE);
  app->Quit();  // returns at once
  delete app;
  EXPECT_EQ(be_app, nullptr);
}

std::atomic<int> gCursorCalls{0};
void countCursor(void*) { gCursorCalls++; }

TEST(Application, SetCursorKeepsTheLegacyCursorForTheServer) {
  BApplication app("application/x-vnd.cursor-test");
  gCursorCalls = 0;
  platform::set_cursor_listener(countCursor, nullptr);
  uint32 before = platform::current_cursor(nullptr);
  uint8 cursor[68];
  for (int i = 0; i < 68; i++) cursor[i] = (uint8)(i * 3);
  cursor[0] = 16;
  cursor[1] = 1;
  cursor[2] = 5;  // hot spot
  cursor[3] = 9;
  app.SetCursor(cursor);
  uint8 stored[68] = {};
  EXPECT_EQ(platform::current_cursor(stored), before + 1);
  EXPECT_EQ(memcmp(stored, cursor, 68), 0);
  EXPECT_EQ(gCursorCalls.load(), 1);
  uint8 wrong[68] = {32, 8};  // not the 16 x 16 one-bit form: ignored
  app.SetCursor(wrong);
  EXPECT_EQ(platform::current_cursor(nullptr), before + 1);
  platform::set_cursor_listener(nullptr, nullptr);
}

std::string readText(BClipboard& clipboard) {
  std::string text;
  if (!clipboard.Lock()) return "(not locked)";
  const char* data;
  ssize_t size;
  if (clipboard.Data()->FindData("text/plain", B_MIME_TYPE, (const void**)&data, &size) == B_OK)
    text.assign(data, size);
  clipboard.Unlock();
  return text;
}

// A program's application makes a write past the file-size limit fail
// (EFBIG) as any refused write, which the program reports, instead of
// ending the program: a suite program whose output goes to a file under a
// limit of nothing fails its write and ends with its own status.
TEST(Application, AWritePastTheFileSizeLimitFailsRatherThanEndingTheProgram) {
  if (testsupport::kThreadSanitizer)
    GTEST_SKIP()
        << "the thread sanitizer's runtime writes a file of its own before the program starts, "
           "which the limit refuses with the signal";
  testsupport::TempDir dir;
  // No signature: the program is not entered in the registry, whose save
  // would make the same change.
  const std::string output =
      testsupport::runOutput("ulimit -f 0 && " + std::string(REGISTRY_CHILD) + " none > " +
                             dir.file("out") + " < /dev/null; echo $?");
  EXPECT_EQ(output, "1\n") << "1: its write failed; 153: it was ended by SIGXFSZ";
}

TEST(Clipboard, TextRoundTripBetweenClipboardObjects) {
  BApplication app("application/x-vnd.clipboard-test");
  ASSERT_NE(be_clipboard, nullptr);
  EXPECT_STREQ(be_clipboard->Name(), "system");
  EXPECT_EQ(be_clipboard->Data(), nullptr);  // not locked
  EXPECT_EQ(be_clipboard->Clear(), B_NOT_ALLOWED);

  ASSERT_TRUE(be_clipboard->Lock());
  uint32 count = be_clipboard->SystemCount();
  EXPECT_EQ(be_clipboard->Clear(), B_OK);
  const char text[] = "line one\nline two";
  BMessage* data = be_clipboard->Data();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->AddData("text/plain", B_MIME_TYPE, text, strlen(text)), B_OK);
  EXPECT_EQ(be_clipboard->Commit(), B_OK);
  EXPECT_EQ(be_clipboard->SystemCount(), count + 1);
  EXPECT_EQ(be_clipboard->LocalCount(), count + 1);
  be_clipboard->Unlock();

  // Another object of the same name, on another thread, sees the text.
  std::string seen;
  testsupport::BoundedThread reader("the thread reading the clipboard", [&] {
    BClipboard other("system");
    seen = readText(other);
  });
  ASSERT_TRUE(reader.joinWithin(10)) << "reading the clipboard on another thread took over 10 s";
  EXPECT_EQ(seen, text);
  // A clipboard of another name does not.
  BClipboard privateOne("private");
  EXPECT_EQ(readText(privateOne), "");

  // Uncommitted changes are dropped by Revert and never seen by others.
  ASSERT_TRUE(be_clipboard->Lock());
  be_clipboard->Clear();
  be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, "draft", 5);
  EXPECT_EQ(be_clipboard->Revert(), B_OK);
  be_clipboard->Unlock();
  EXPECT_EQ(readText(*be_clipboard), text);
}

// The desktop's clipboard, as the server mirrors it.
class Desktop : public platform::ClipboardSync {
 public:
  bool Fetch(BMessage* data) override {
    if (outside.empty()) return false;
    data->MakeEmpty();
    data->AddData("text/plain", B_MIME_TYPE, outside.data(), outside.size());
    outside.clear();
    return true;
  }
  void Committed(const BMessage& data) override {
    const void* bytes;
    ssize_t size;
    if (data.FindData("text/plain", B_MIME_TYPE, &bytes, &size) == B_OK)
      committed.assign(static_cast<const char*>(bytes), size);
  }
  std::string outside, committed;
};

TEST(Clipboard, TheSystemClipboardIsMirrored) {
  BApplication app("application/x-vnd.clipboard-mirror");
  Desktop desktop;
  platform::set_clipboard_sync(&desktop);
  desktop.outside = "from the desktop";
  EXPECT_EQ(readText(*be_clipboard), "from the desktop");
  ASSERT_TRUE(be_clipboard->Lock());
  be_clipboard->Clear();
  be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, "to the desktop", 14);
  be_clipboard->Commit();
  be_clipboard->Unlock();
  EXPECT_EQ(desktop.committed, "to the desktop");
  platform::set_clipboard_sync(nullptr);
}

}  // namespace
