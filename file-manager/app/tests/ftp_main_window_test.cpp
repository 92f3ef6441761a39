// FTP through the main window, headless, on a real server (python3-pyftpdlib
// on 127.0.0.1): "Ftp Connections" and a chosen session make the focused
// pane an FTP pane (header "ftp: /", the log in its status view with the
// password masked, the "Disconnect" button) and show the session's local
// folder in the next pane; rename and new folder through the pane's edit
// field reach the server; the button, the menu command and another folder
// (once the user confirms; a cancel changes nothing) each bring the local
// folder and the plain layout back; with one pane the session stays; a
// failed connection leaves the plain layout without a button. PNGs per
// stage.
#include <Button.h>
#include <ListItem.h>
#include <ListView.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <PathMap.h>
#include <ScrollView.h>
#include <TestKit.h>
#include <TextView.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <optional>

#include "ftp_peers.h"
#include "DirListItem.h"
#include "DirPane.h"
#include "DirView.h"
#include "EditControl.h"
#include "FtpSession.h"
#include "HalvrenApplication.h"
#include "HalvrenWindow.h"
#include "Messages.h"
#include "PaneHeader.h"
#include "peer.h"
#include "tempdir.h"
#include "boundedthread.h"

namespace {

using ftptest::PyFtpServer;

const uint32 kRawEnter = 0x47;

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A port of 127.0.0.1 that nobody listens on.
unsigned ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  unsigned port = 0;
  if (bind(s, (sockaddr*)&address, sizeof address) == 0 &&
      getsockname(s, (sockaddr*)&address, &length) == 0)
    port = ntohs(address.sin_port);
  close(s);
  return port;
}

class FtpMainWindow : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { sharedServer.Stop(); }
  // The suite's FTP server, serving this test's own folder; null when
  // pyftpdlib could not start.
  PyFtpServer* Server() { return sharedServer.For(served); }
  FtpMainWindow() : sandbox(tmp.path()) {
    platform::NativeFolders folders = platform::native_folders();
    home = folders.home;
    mkdir((folders.settings + "/Zubrant").c_str(), 0700);
    local = tmp.path() + "/local";
    served = tmp.path() + "/served";
    mkdir(local.c_str(), 0755);
    mkdir(served.c_str(), 0755);
    testsupport::writeFile(home + "/here.txt", "h");
    testsupport::writeFile(served + "/top.txt", "t");
    mkdir((served + "/docs").c_str(), 0755);
  }
  ~FtpMainWindow() override {
    if (app == nullptr) return;
    window()->PostMessage(B_QUIT_REQUESTED);
    if (!runner->joinWithin(30)) {
      ADD_FAILURE() << "the application's Run had not ended 30 s after it was asked to quit";
      return;  // the runner's guard names the hang and ends the run
    }
    delete app;
  }

  void Start() {
    app = new HalvrenApplication;
    const char* line[] = {"Zubrant"};
    app->SetCommandLine(1, line);
    runner.emplace("the application's Run", [this] { app->Run(); });
    Idle();
  }
  void Idle() { ASSERT_TRUE(test_kit::WaitUntilIdle()); }
  HalvrenWindow* window() { return app->mainWindow; }
  DirPane* pane(size_t i) { return window()->panes[i]; }
  void Locked(const std::function<void()>& f) {
    ASSERT_TRUE(window()->Lock());
    f();
    window()->Unlock();
  }
  void Picture(const char* stage) {
    Idle();
    EXPECT_EQ(test_kit::SavePng(
                  window(),
                  testsupport::besideProgram(std::string("ftp_main_") + stage + ".png").c_str()),
              B_OK);
  }
  void SaveSession(const char* name, unsigned port) {
    FtpSessionFields f;
    const std::string values[6] = {
        "127.0.0.1", std::to_string(port), PyFtpServer::kUser, PyFtpServer::kPassword, "", local};
    for (int i = 0; i < 6; i++) f.values[i] = values[i];
    ASSERT_TRUE(WriteFtpSession(name, f));
  }
  // The session chosen in "Ftp Sessions", opened from the main window.
  void ConnectThroughTheSessionsWindow(const char* name) {
    window()->PostMessage(MSG_FTP_CONNECTIONS);
    BWindow* sessions = test_kit::FindWindow("Ftp Sessions", 30000000);
    ASSERT_NE(sessions, nullptr);
    Idle();
    ASSERT_TRUE(sessions->Lock());
    BListView* rows = static_cast<BListView*>(sessions->FindView("lvConnections"));
    for (int32 i = 0; i < rows->CountItems(); i++)
      if (strcmp(static_cast<BStringItem*>(rows->ItemAt(i))->Text(), name) == 0) rows->Select(i);
    sessions->Unlock();
    test_kit::Click(sessions, BPoint(255, 37));
    Idle();
  }
  void Choose(const char* sessionFile) {
    BMessage chosen(MSG_FTP_SESSION);
    chosen.AddString("session", sessionFile);
    window()->PostMessage(&chosen);
    Idle();
  }
  // The first pane's layout: FTP (button and status area shown) or plain.
  void ExpectFtpLayout(bool ftp) {
    Locked([&] {
      DirPane* p = pane(0);
      const float w = p->Frame().Width(), h = p->Frame().Height();
      const bool shown = p->disconnectButton != nullptr && p->disconnectButton->Parent() == p;
      EXPECT_EQ(shown, ftp);
      EXPECT_EQ(p->statusScroll != nullptr && p->statusScroll->Parent() == p, ftp);
      EXPECT_EQ(p->header->Frame().Width(), ftp ? w - 100 : w);
      if (!ftp) return;
      EXPECT_STREQ(p->disconnectButton->Label(), "Disconnect");
      EXPECT_EQ(p->disconnectButton->Frame().left, w - 100);
      // The status area covers the bottom 50 pixels, its text inside it.
      EXPECT_EQ(p->statusScroll->Frame(), BRect(0, h - 50, w, h));
      EXPECT_TRUE(p->statusScroll->Bounds().Contains(p->statusView->Frame()));
      EXPECT_LE(p->listContainer->Frame().bottom, h - 50);
    });
  }
  // The first pane asked to show the local folder while it is an FTP pane:
  // it asks first, and `answer` is the button chosen.
  void AnswerLeavingForAnotherFolder(int32 answer) {
    test_kit::ScopedRecording recording;
    test_kit::AnswerAlert(answer);
    Locked([&] { pane(0)->SetPath(local.c_str()); });
    Idle();
    const auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Sir?");
    EXPECT_EQ(alerts[0].text, "Do you really want to disconnect from the ftp server?");
    EXPECT_EQ(alerts[0].labels, (std::vector<std::string>{"Cancel", "Disconnect"}));
  }
  std::string Status() {
    std::string text;
    Locked([&] {
      if (pane(0)->statusView != nullptr) text = pane(0)->statusView->Text();
    });
    return text;
  }
  // Selects the row in the first pane's list and finishes its edit field
  // with `text` and Enter.
  void FinishField(const char* text) {
    Locked([&] {
      DirView* list = pane(0)->list;
      ASSERT_NE(list->editControl, nullptr);
      list->editControl->SetText(text);
    });
    test_kit::TypeKey(window(), kRawEnter, 0, "\n");
    Idle();
  }

  static ftptest::SharedFtpServer sharedServer;
  testsupport::TempDir tmp;
  platform::ScopedStorageSandbox sandbox;
  std::string home, local, served;
  HalvrenApplication* app = nullptr;
  std::optional<testsupport::BoundedThread> runner;
};

ftptest::SharedFtpServer FtpMainWindow::sharedServer;

TEST_F(FtpMainWindow, ASessionMakesTheFocusedPaneAnFtpPaneUntilItIsLeft) {
  REQUIRE_TOOL(PyFtpServer::kPython, "python3-pyftpdlib");
  PyFtpServer* const server = Server();
  ASSERT_NE(server, nullptr) << "pyftpdlib did not start: install python3-pyftpdlib";
  SaveSession("Home", server->port());
  Start();
  ConnectThroughTheSessionsWindow("Home");
  Locked([&] {
    EXPECT_EQ(pane(0)->list->mode, MODE_FTP);
    EXPECT_STREQ(pane(0)->header->Text(), "ftp: /");
    EXPECT_GE(pane(0)->list->FindItem("top.txt"), 0);
    // The session's local folder is shown in the next pane.
    EXPECT_EQ(pane(1)->list->path, local);
  });
  ExpectFtpLayout(true);
  const std::string log = Status();
  EXPECT_NE(log.find("\nPASS ******"), std::string::npos) << log;
  EXPECT_EQ(log.find(PyFtpServer::kPassword), std::string::npos) << log;
  EXPECT_EQ(log.find('\r'), std::string::npos);
  Picture("1_connected");
  // A server's line stays one line of at most 1023 bytes, control bytes
  // shown as blanks.
  BMessage hostile(MSG_FTP_STATUS);
  hostile.AddString("status", ("550 a\rb\x1b\nc" + std::string(3000, 'x') + "\r\n").c_str());
  window()->PostMessage(&hostile, pane(0));
  Idle();
  const std::string after = Status();
  EXPECT_EQ(after.substr(log.size()), "\n550 a b  c" + std::string(1023 - 10, 'x'));

  // Rename and new folder through the pane's edit field.
  Locked([&] {
    DirView* list = pane(0)->list;
    list->MakeFocus(true);
    list->Select(list->FindItem("top.txt"));
  });
  window()->PostMessage(MSG_RENAME);
  Idle();
  FinishField("renamed.txt");
  EXPECT_TRUE(Exists(served + "/renamed.txt"));
  EXPECT_FALSE(Exists(served + "/top.txt"));
  window()->PostMessage(MSG_NEW_FOLDER);
  Idle();
  EXPECT_TRUE(Exists(served + "/New Folder"));
  FinishField("Made");
  EXPECT_TRUE(Exists(served + "/Made"));
  EXPECT_FALSE(Exists(served + "/New Folder"));
  Locked([&] {
    EXPECT_GE(pane(0)->list->FindItem("Made"), 0);
    EXPECT_GE(pane(0)->list->FindItem("renamed.txt"), 0);
  });
  Picture("2_renamed");

  // Each way out brings the local folder and the plain layout back; the
  // next session replaces the kept button and status area.
  struct Way {
    const char* label;
    std::function<void()> leave;
    std::string folder;
  } const ways[] = {
      {"the Disconnect button",
       [&] {
         BPoint middle;
         Locked([&] {
           BButton* button = pane(0)->disconnectButton;
           const BRect frame = button->Bounds();
           middle = button->ConvertToScreen(BPoint(frame.Width() / 2, frame.Height() / 2)) -
                    window()->Frame().LeftTop();
         });
         test_kit::Click(window(), middle);
       },
       home},
      {"Disconnect FTP Connection", [&] { window()->PostMessage(MSG_END_FTP); }, home},
      {"another folder, cancelled and then confirmed",
       [&] {
         AnswerLeavingForAnotherFolder(0);
         Locked([&] {
           EXPECT_EQ(pane(0)->list->mode, MODE_FTP);
           EXPECT_STREQ(pane(0)->header->Text(), "ftp: /");
           EXPECT_GE(pane(0)->list->FindItem("Made"), 0);
         });
         ExpectFtpLayout(true);
         AnswerLeavingForAnotherFolder(1);
       },
       local},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.label);
    if (&way != &ways[0]) Choose("Home.ftp");
    Locked([&] { ASSERT_EQ(pane(0)->list->mode, MODE_FTP); });
    way.leave();
    Idle();
    Locked([&] {
      EXPECT_EQ(pane(0)->list->mode, MODE_LOCAL);
      EXPECT_EQ(pane(0)->list->path, way.folder);
      EXPECT_EQ(pane(0)->header->Text(), way.folder);
      EXPECT_GE(pane(0)->list->FindItem(way.folder == home ? "here.txt" : ".."), 0);
    });
    ExpectFtpLayout(false);
  }
  Picture("3_disconnected");

  // The menu command on a local pane changes nothing.
  window()->PostMessage(MSG_END_FTP);
  Idle();
  Locked([&] { EXPECT_EQ(pane(0)->list->path, local); });
}

TEST_F(FtpMainWindow, WithOnePaneTheSessionStaysInItsPane) {
  REQUIRE_TOOL(PyFtpServer::kPython, "python3-pyftpdlib");
  PyFtpServer* const server = Server();
  ASSERT_NE(server, nullptr) << "pyftpdlib did not start: install python3-pyftpdlib";
  SaveSession("Home", server->port());
  ASSERT_TRUE(testsupport::writeFile(platform::native_folders().settings + "/Zubrant/Zubrant.pref",
                                     "NumPanes=1\nPane0=" + home + "\n"));
  Start();
  // The session's local folder is not shown in the FTP pane itself: no
  // question whether to disconnect comes up (one would be answered
  // "Cancel" at once and show here).
  {
    test_kit::ScopedRecording recording;
    test_kit::AnswerAlert(0);
    Choose("Home.ftp");
    EXPECT_TRUE(test_kit::TakeAlertLog().empty());
  }
  Locked([&] {
    ASSERT_EQ(window()->panes.size(), 1u);
    EXPECT_EQ(pane(0)->list->mode, MODE_FTP);
    EXPECT_STREQ(pane(0)->header->Text(), "ftp: /");
  });
  ExpectFtpLayout(true);
  // Saved, the FTP pane names the local folder it showed before.
  Locked([&] { window()->SaveSettings(); });
  const std::string saved =
      testsupport::readFile(platform::native_folders().settings + "/Zubrant/Zubrant.pref");
  EXPECT_NE(saved.find("\nPane0=" + home + "\n"), std::string::npos) << saved;
  // An unmount notice of any volume takes the FTP pane home once the user
  // agrees to disconnect.
  test_kit::ScopedRecording recording;
  test_kit::AnswerAlert(1);
  BMessage unmounted(B_NODE_MONITOR);
  unmounted.AddInt32("opcode", B_DEVICE_UNMOUNTED);
  unmounted.AddInt32("device", -5);
  window()->PostMessage(&unmounted);
  Idle();
  const auto asked = test_kit::TakeAlertLog();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Do you really want to disconnect from the ftp server?");
  Locked([&] {
    EXPECT_EQ(pane(0)->list->mode, MODE_LOCAL);
    EXPECT_EQ(pane(0)->list->path, home);
  });
}

TEST_F(FtpMainWindow, AFailedConnectionLeavesThePlainLayoutWithoutAButton) {
  SaveSession("Closed", ClosedPort());
  Start();
  test_kit::ScopedRecording recording;
  test_kit::AnswerAlert(0);
  Choose("Closed.ftp");
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Connect Failed");
  EXPECT_EQ(alerts[0].type, B_INFO_ALERT);
  // The attempt ran on the list's work thread; the window took its end.
  Locked([&] {
    EXPECT_EQ(pane(0)->list->mode, MODE_LOCAL);
    EXPECT_EQ(pane(0)->list->path, home);
    // The session's local folder went to the next pane as the attempt began.
    EXPECT_EQ(pane(1)->list->path, local);
  });
  ExpectFtpLayout(false);
  Picture("4_failed");
}

TEST_F(FtpMainWindow, AnArchiveOpensInTheFocusedPane) {
  testsupport::writeFile(home + "/a.zip", "PK");
  Start();
  BMessage open(MSG_OPEN_ARCHIVE);
  open.AddString("session", (home + "/a.zip").c_str());
  window()->PostMessage(&open);
  Idle();
  Locked([&] {
    EXPECT_EQ(pane(0)->list->mode, MODE_ARCHIVE);
    EXPECT_EQ(pane(0)->list->archivePath, home + "/a.zip");
    EXPECT_EQ(pane(0)->list->CountItems(), 0);
  });
}

}  // namespace
