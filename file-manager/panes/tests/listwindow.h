// A window holding one pane on a folder, for the list's tests: a storage
// sandbox for settings, a scratch folder, access to the rows under the
// window lock, and a log of the messages that reach the window.
#pragma once

#include "DirListItem.h"
#include "DirPane.h"
#include "DirView.h"
#include "Operations.h"

#include <Message.h>
#include <PathMap.h>
#include <TestKit.h>
#include <Window.h>
#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace listtest {

// One operation window the panes asked for.
struct StartedOperation {
  std::string title;
  std::string destination;
  BMessage message;
};

// While it lives, the panes' operation windows are recorded instead of
// made.
class ScopedOperationRecorder {
 public:
  ScopedOperationRecorder() {
    Take();
    SetOperationStarter(Record);
  }
  ~ScopedOperationRecorder() { SetOperationStarter(nullptr); }
  ScopedOperationRecorder(const ScopedOperationRecorder&) = delete;
  ScopedOperationRecorder& operator=(const ScopedOperationRecorder&) = delete;

  // The operations started since the last take.
  static std::vector<StartedOperation> Take() {
    std::lock_guard<std::mutex> lock(Mutex());
    std::vector<StartedOperation> taken;
    taken.swap(Log());
    return taken;
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<StartedOperation>& Log() {
    static std::vector<StartedOperation> log;
    return log;
  }
  static void Record(BRect, const char* title, const char* destination, const BMessage* message,
                     BHandler*) {
    std::lock_guard<std::mutex> lock(Mutex());
    Log().push_back({title, destination, *message});
  }
};

// While it lives, the files the panes open in the viewer are recorded
// with the viewer's frame.
class ScopedViewerRecorder {
 public:
  ScopedViewerRecorder() { SetListerOpener(Record); }
  ~ScopedViewerRecorder() {
    SetListerOpener(nullptr);
    Opened().clear();
  }
  ScopedViewerRecorder(const ScopedViewerRecorder&) = delete;
  ScopedViewerRecorder& operator=(const ScopedViewerRecorder&) = delete;

  // Called on the window's thread, read after the window is idle.
  static std::vector<std::pair<BRect, std::string>>& Opened() {
    static std::vector<std::pair<BRect, std::string>> opened;
    return opened;
  }

 private:
  static void Record(BRect frame, const char* path) { Opened().emplace_back(frame, path); }
};

// Keeps a copy of every message the window handles itself.
class RecordingWindow : public BWindow {
 public:
  RecordingWindow(BRect frame, const char* title) : BWindow(frame, title, B_TITLED_WINDOW, 0) {}
  void MessageReceived(BMessage* message) override {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fLog.push_back(*message);
    }
    BWindow::MessageReceived(message);
  }
  // The messages with this code since the last take.
  std::vector<BMessage> Take(uint32 what) {
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<BMessage> found, rest;
    for (BMessage& m : fLog) (m.what == what ? found : rest).push_back(m);
    fLog.swap(rest);
    return found;
  }

 private:
  std::mutex fMutex;
  std::vector<BMessage> fLog;
};

inline void WriteFile(const std::string& path, off_t size) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

inline void Shell(const std::string& command) {
  ASSERT_EQ(testsupport::run(command), 0) << command;
}

// One window with one pane; more can be opened with OpenWindow.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox = std::make_unique<platform::ScopedStorageSandbox>(root.path());
    data = root.file("data");
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  }
  void TearDown() override {
    for (RecordingWindow* w : windows)
      if (w->Lock()) w->Quit();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    sandbox.reset();
  }

  // A shown window with a pane on the folder; sets `window`, `pane` and
  // `list` to it.
  void Open(const std::string& folder, const char* title = "Panes") {
    window = new RecordingWindow(BRect(40, 40, 679, 519), title);
    pane = new DirPane(BRect(0, 0, 639, 479), folder.c_str(), "pane1", "1");
    window->AddChild(pane);
    list = pane->list;
    windows.push_back(window);
    window->Show();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }

  // Runs f with the window locked.
  template <typename F>
  void Locked(F f) {
    ASSERT_TRUE(window->Lock());
    f();
    window->Unlock();
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    Locked([&] {
      for (int32 i = 0; i < list->CountItems(); i++) names.push_back(list->RowAt(i)->name);
    });
    return names;
  }
  std::vector<std::string> Marked() {
    std::vector<std::string> names;
    Locked([&] {
      for (int32 i = 0; i < list->CountItems(); i++)
        if (list->RowAt(i)->marked) names.push_back(list->RowAt(i)->name);
    });
    return names;
  }
  int32 Selected() {
    int32 index = -2;
    Locked([&] { index = list->CurrentSelection(0); });
    return index;
  }
  // The middle of a row in window coordinates.
  BPoint RowPoint(int32 index) {
    BPoint point;
    Locked([&] {
      BRect frame = list->ItemFrame(index);
      point = list->ConvertToScreen(BPoint(60, (frame.top + frame.bottom) / 2));
      point -= window->Frame().LeftTop();
    });
    return point;
  }

  testsupport::TempDir root;
  std::unique_ptr<platform::ScopedStorageSandbox> sandbox;
  std::string data;
  std::vector<RecordingWindow*> windows;
  RecordingWindow* window = nullptr;
  DirPane* pane = nullptr;
  DirView* list = nullptr;
};

}  // namespace listtest
