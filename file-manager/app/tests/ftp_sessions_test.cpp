// FTP sessions end to end: the editor writing a session file (keys in
// order, mode 0600, the password never in clear), its refusals, the
// sessions window listing, connecting and following the folder, and a
// pane in FTP mode on a real server (python3-pyftpdlib on 127.0.0.1):
// listing, moving about, new folder, rename, recursive delete, the log,
// the drag message, and the alerts and local folder of failed connections.
#include "CopyWin.h"
#include "FtpPaneLink.h"
#include "FtpSession.h"
#include "FtpSessionWindows.h"

#include "DirListItem.h"
#include "DirView.h"
#include "Messages.h"
#include "Operations.h"
#include "Settings.h"

#include "listwindow.h"
#include "ftp_peers.h"

#include <ColumnListView.h>
#include <Entry.h>
#include <ListItem.h>
#include <ListView.h>
#include <Message.h>
#include <Messenger.h>
#include <PathMap.h>
#include <TestKit.h>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>
#include <peer.h>
#include <tempdir.h>
#include "boundedthread.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ftptest::DribblingServer;
using ftptest::PyFtpServer;

// A pane holding one list: records the headers the list announces and the
// FTP log lines it receives.
class RecordingPane : public BView {
 public:
  // The list is built first because its constructor sets `container` through the pointer it is
  // given; that container view, not the list itself, is what becomes the pane's child. The list is
  // 15 pixels smaller than the pane both ways, so the 639 by 479 pane of OpenPane() holds a 624 by
  // 464 list.
  RecordingPane(BRect frame, const char* folder) : BView(frame, "pane1", B_FOLLOW_ALL, 0) {
    list = new DirView(BRect(0, 0, frame.Width() - 15, frame.Height() - 15), &container, folder,
                       "1", this);
    AddChild(container);
  }
  // Runs on the window's thread, while the tests read the two records from their own. An upload's
  // end goes back to the list before the mutex is taken, so the list's own work runs without it
  // held. The header text is read from list->path when the message is handled, not taken from the
  // message, and the log line is copied because the string belongs to the message.
  void MessageReceived(BMessage* message) override {
    if (message->what == MSG_UPLOAD_ENDED) list->UploadEnded(message);
    std::lock_guard<std::mutex> lock(mutex);
    if (message->what == MSG_LIST_CHANGED) headers.push_back(list->path);
    const char* status = nullptr;
    if (message->what == MSG_FTP_STATUS && message->FindString("status", &status) == B_OK)
      log.push_back(status);
  }
  DirView* list;
  CLVContainerView* container = nullptr;
  // Guards `headers` and `log`. Hold it only for a short block in a test: MessageReceived() needs
  // it too, so waiting for idle with it held would block the window's thread.
  std::mutex mutex;
  std::vector<std::string> headers;
  std::vector<std::string> log;
};

// Gives each test its own settings, local and served folders under one temporary root, a catcher
// window and, if OpenPane() is called, a window with one recording pane. Only the FTP server is
// shared by the suite. The helpers divide into those that lock the window for one step and Ftp(),
// which also waits for the work thread.
class FtpSessions : public ::testing::Test {
 protected:
  // The server outlives the single tests and is stopped once, after the last of them.
  static void TearDownTestSuite() { sharedServer.Stop(); }
  // The suite's FTP server, serving this test's own folder; null when
  // pyftpdlib could not start.
  PyFtpServer* Server() { return sharedServer.For(served); }
  // The sandbox has to stand before GetPathOnly() is asked for the settings folder, and the
  // folders must exist before a session or a pane uses them. A failed ASSERT here keeps the test
  // body from running.
  void SetUp() override {
    sandbox = std::make_unique<platform::ScopedStorageSandbox>(root.path());
    ASSERT_TRUE(GetPathOnly(&settings));
    settings += "/Zubrant";
    mkdir(settings.c_str(), 0700);
    local = root.file("local");
    served = root.file("served");
    ASSERT_EQ(mkdir(local.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(served.c_str(), 0755), 0);
    catcher = new listtest::RecordingWindow(BRect(100, 100, 700, 500), "Catcher");
    catcher->Show();
    InstallFtpPaneLink();
  }
  // The order matters: the windows go first, then the wait lets the remaining work end, and only
  // then is the sandbox taken down, so nothing still running loses its folders. Quit() is called
  // with the lock held and deletes the window, hence no Unlock(). `window` stays null in tests
  // that never call OpenPane().
  void TearDown() override {
    if (window != nullptr && window->Lock()) window->Quit();
    if (catcher->Lock()) catcher->Quit();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    sandbox.reset();
  }

  // The stream is a temporary, so the file is flushed and closed when the statement ends and is
  // complete on return. A file of the same name is replaced.
  void Put(const std::string& file, const std::string& content) {
    std::ofstream(settings + "/" + file, std::ios::binary) << content;
  }
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // Sets a field of a window by name, with the window locked.
  static void SetField(BWindow* w, const char* name, const char* text) {
    ASSERT_TRUE(w->Lock());
    BTextControl* field = dynamic_cast<BTextControl*>(w->FindView(name));
    ASSERT_NE(field, nullptr) << name;
    field->SetText(text);
    w->Unlock();
  }
  // Sorted by byte value, so a test need not know the list's own order; capitals come before small
  // letters, which puts "Work" ahead of "a.b". A window that cannot be locked or has no such list
  // gives an empty result, just like a list without rows.
  static std::vector<std::string> Rows(BWindow* w) {
    std::vector<std::string> rows;
    if (!w->Lock()) return rows;
    BListView* list = dynamic_cast<BListView*>(w->FindView("lvConnections"));
    for (int32 i = 0; list != nullptr && i < list->CountItems(); i++)
      rows.push_back(static_cast<BStringItem*>(list->ItemAt(i))->Text());
    w->Unlock();
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // A window with a recording pane on the local folder.
  void OpenPane() {
    // The pane fills the window: 679 - 40 and 519 - 40 give the same 639 by 479. Call this once
    // per test, as TearDown() closes only the window kept in `window`. The pane and its list
    // belong to that window and go with it.
    window = new BWindow(BRect(40, 40, 679, 519), "Panes", B_TITLED_WINDOW, 0);
    pane = new RecordingPane(BRect(0, 0, 639, 479), local.c_str());
    window->AddChild(pane);
    list = pane->list;
    window->Show();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  // An ASSERT that fails inside `f` returns from `f` alone, so the window is still unlocked, but
  // the test also goes on. `f` returns nothing; results leave through variables it captures by
  // reference.
  template <typename F>
  void Locked(F f) {
    ASSERT_TRUE(window->Lock());
    f();
    window->Unlock();
  }
  // An FTP call of the list, then the wait for its job on the work thread.
  template <typename F>
  void Ftp(F f) {
    // The lock is given back before the wait. The end of a job is handled on the window's thread,
    // which could not run while the test held the window.
    Locked(f);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  // Rows come in list order, a parent row included, so callers that compare whole listings sort
  // them first.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    Locked([&] {
      for (int32 i = 0; i < list->CountItems(); i++) names.push_back(list->RowAt(i)->name);
    });
    return names;
  }
  // Expects the name to be listed: FindItem() gives a negative index for a missing one, and the
  // result goes to Select() unchecked.
  void SelectRow(const char* name) {
    Locked([&] { list->Select(list->FindItem(name)); });
  }
  // The six values follow the order of the keys in the file: host, port, user, password, remote
  // folder, local folder. The file gets the ending ".ftp", so a session saved as "Home" is opened
  // with DoFtp("Home.ftp"). Saving a name again replaces its session, which the failure cases rely
  // on. With the empty remote folder the pane starts at "ftp: /".
  void SaveSession(const std::string& name, unsigned port, const char* password,
                   const char* remote = "") {
    FtpSessionFields f;
    const std::string values[6] = {
        "127.0.0.1", std::to_string(port), PyFtpServer::kUser, password, remote, local};
    for (int i = 0; i < 6; i++) f.values[i] = values[i];
    ASSERT_TRUE(WriteFtpSession(name, f));
  }

  static ftptest::SharedFtpServer sharedServer;
  // Declared before `sandbox`, so it is destroyed after it and the folder outlives the sandbox
  // that uses it.
  testsupport::TempDir root;
  std::unique_ptr<platform::ScopedStorageSandbox> sandbox;
  std::string settings, local, served;
  // Plays the main window's part: the sessions window sends it the chosen session, and its frame
  // is handed to the windows under test. Recorded messages are fetched with Take().
  listtest::RecordingWindow* catcher = nullptr;
  BWindow* window = nullptr;
  RecordingPane* pane = nullptr;
  DirView* list = nullptr;
};

ftptest::SharedFtpServer FtpSessions::sharedServer;

// ---- the editor ----

TEST_F(FtpSessions, TheEditorWritesHomeWithSixKeysPrivateAndThePasswordHidden) {
  // Recording starts before the editor opens, so the draw log checked further down also covers the
  // editor's first drawing.
  test_kit::ScopedRecording recording;
  new FtpWin(catcher->Frame(), nullptr, nullptr);
  BWindow* editor = test_kit::FindWindow("Ftp Connection", 30000000);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The port field, "text3", is left as the editor opens it; the "Port=21" expected in the file is
  // therefore the editor's own default.
  SetField(editor, "text1", "Home");
  SetField(editor, "text2", "ftp.example.org");
  SetField(editor, "text4", "anna");
  // The password is typed, and shown as stars only.
  test_kit::Click(editor, BPoint(200, 100));
  test_kit::TypeText(editor, "Se(ret pw");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::SavePng(editor, testsupport::besideProgram("ftp_editor.png").c_str()), B_OK);
  // A fixed point inside the button that saves. The window closing afterwards shows that the save
  // was accepted. If the editor's layout moves, this point has to move here and in the two other
  // clicks at the same place.
  test_kit::Click(editor, BPoint(100, 192));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::FindWindow("Ftp Connection"), nullptr);

  const std::string text = Read(settings + "/Home.ftp");
  std::istringstream lines(text);
  std::string line;
  // Each line is cut at its first '='. A line without one is kept whole, so a stray line also
  // breaks the comparison of the keys and their order.
  std::vector<std::string> keys;
  while (std::getline(lines, line)) keys.push_back(line.substr(0, line.find('=')));
  EXPECT_EQ(keys,
            (std::vector<std::string>{"Host", "Port", "User", "Pass", "RemoteDir", "LocalDir"}));
  EXPECT_NE(text.find("Port=21\n"), std::string::npos);
  EXPECT_NE(text.find("RemoteDir=\nLocalDir=\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat((settings + "/Home.ftp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The whole settings folder is searched, so a copy of the password in another file would count
  // as well. -F is needed because the text holds a parenthesis that should be matched literally;
  // the "!" turns grep's "not found" into exit status 0.
  EXPECT_EQ(testsupport::run("! grep -rqF 'Se(ret' '" + settings + "'"), 0);
  // The draw log holds the strings that were drawn, so this tells stars from clear text without
  // looking at pixels.
  for (const auto& drawn : recording.TakeDrawLog())
    EXPECT_EQ(drawn.text.find("Se(ret"), std::string::npos);
  // No alert is expected, and one that did come up is reported by its own text.
  for (const auto& alert : test_kit::TakeAlertLog()) ADD_FAILURE() << alert.text;
  FtpSessionRecord record;
  ASSERT_TRUE(ReadFtpSession("Home.ftp", &record));
  EXPECT_EQ(record.pass, "Se(ret pw");

  // Editing it shows the stored values; changing only the password
  // rewrites only that line.
  new FtpWin(catcher->Frame(), nullptr, "Home.ftp");
  editor = test_kit::FindWindow("Ftp Connection", 30000000);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(editor->Lock());
  EXPECT_STREQ(static_cast<BTextControl*>(editor->FindView("text2"))->Text(), "ftp.example.org");
  EXPECT_STREQ(static_cast<BTextControl*>(editor->FindView("text5"))->Text(), "Se(ret pw");
  editor->Unlock();
  SetField(editor, "text5", "new one");
  test_kit::Click(editor, BPoint(100, 192));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const std::string after = Read(settings + "/Home.ftp");
  // These two comparisons cover the file on both sides of the password: from the start up to
  // "Pass=", and from "RemoteDir=" to the end.
  EXPECT_EQ(after.substr(0, after.find("Pass=")), text.substr(0, text.find("Pass=")));
  EXPECT_EQ(after.substr(after.find("RemoteDir=")), text.substr(text.find("RemoteDir=")));
  ASSERT_TRUE(ReadFtpSession("Home.ftp", &record));
  EXPECT_EQ(record.pass, "new one");
}

TEST_F(FtpSessions, TheEditorRefusesWithInfoAndFocusAndWritesNothing) {
  // Each case breaks one rule, except the second, which leaves both host and port empty and
  // expects only the host's message: the checks run in the order of the fields and stop at the
  // first failure. A null `text` means that an alert must come but its wording is left open, as
  // for the names with a slash or a leading dot. `focused` is the field the user is sent back to.
  struct Case {
    const char* session;
    const char* host;
    const char* port;
    const char* user;
    const char* text;
    const char* focused;
  } const cases[] = {
      {"", "h", "21", "u", "You must assign a session name to this connection.", "text1"},
      {"S", "", "", "u", "You must assign a host to this connection.", "text2"},
      {"S", "h", "", "u", "You must assign a port to this connection.", "text3"},
      {"S", "h", "21", "", "You must assign a user name to this connection.", "text4"},
      {"a/b", "h", "21", "u", nullptr, "text1"},
      {".x", "h", "21", "u", nullptr, "text1"},
  };
  for (const Case& c : cases) {
    test_kit::ScopedRecording recording;
    new FtpWin(catcher->Frame(), nullptr, nullptr);
    BWindow* editor = test_kit::FindWindow("Ftp Connection", 30000000);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    SetField(editor, "text1", c.session);
    SetField(editor, "text2", c.host);
    SetField(editor, "text3", c.port);
    SetField(editor, "text4", c.user);
    // The answer is queued before the click, so it is ready when the alert opens and the editor is
    // not left waiting for a user.
    test_kit::AnswerAlert(0);
    test_kit::Click(editor, BPoint(100, 192));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u) << c.session;
    EXPECT_EQ(alerts[0].title, "Info");
    if (c.text != nullptr) {
      EXPECT_EQ(alerts[0].text, c.text);
    }
    ASSERT_EQ(test_kit::FindWindow("Ftp Connection"), editor) << c.session;
    ASSERT_TRUE(editor->Lock());
    // A BTextControl passes the focus to the text view inside it, so that view is asked and not
    // the control.
    EXPECT_TRUE(static_cast<BTextControl*>(editor->FindView(c.focused))->TextView()->IsFocus())
        << c.session;
    // Closes the refused editor, which is still locked here, so that the next case finds only its
    // own "Ftp Connection" window.
    editor->Quit();
  }
  // After all the refusals the settings folder must still be empty. -A lists names with a leading
  // dot too, so a file written for ".x" would not go unnoticed.
  EXPECT_EQ(testsupport::run("test -z \"$(ls -A '" + settings + "')\""), 0);
}

// ---- the sessions window ----

TEST_F(FtpSessions, TheSessionsWindowListsSessionFilesOnlyAndConnectsTheChosenOne) {
  test_kit::ScopedRecording recording;
  // Six files, of which two are sessions: the name must end in exactly ".ftp", in small letters.
  // Only that last ending is removed for the row, so "a.b.ftp" shows as "a.b".
  Put("Work.ftp", "Host=w\n");
  Put("a.b.ftp", "Host=a\n");
  Put("notes.ftp.bak", "Host=n\n");
  Put("Zubrant.pref", "x=1\n");
  Put("upper.FTP", "Host=u\n");
  Put("nodot", "Host=d\n");
  new ConWin(catcher->Frame(), catcher);
  BWindow* sessions = test_kit::FindWindow("Ftp Sessions", 30000000);
  ASSERT_NE(sessions, nullptr);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(Rows(sessions), (std::vector<std::string>{"Work", "a.b"}));
  EXPECT_EQ(test_kit::SavePng(sessions, testsupport::besideProgram("ftp_sessions.png").c_str()),
            B_OK);

  // A session saved meanwhile shows up; a deleted one goes.
  Put("Later.ftp", "Host=l\n");
  unlink((settings + "/Work.ftp").c_str());
  // The window follows the folder in its own time, so the predicate holds the wait until the rows
  // are as expected. Rows() takes the window's lock itself, so it must not be held here. The same
  // comparison after the wait prints the actual rows if they never got there.
  const int32 waiting = test_kit::AddIdlePredicate([&] {
    return Rows(sessions) == std::vector<std::string>{"Later", "a.b"};
  });
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  // The predicate captures locals by reference and has to be removed before they go out of scope.
  test_kit::RemoveIdlePredicate(waiting);
  EXPECT_EQ(Rows(sessions), (std::vector<std::string>{"Later", "a.b"}));

  ASSERT_TRUE(sessions->Lock());
  BListView* rows = static_cast<BListView*>(sessions->FindView("lvConnections"));
  for (int32 i = 0; i < rows->CountItems(); i++)
    if (strcmp(static_cast<BStringItem*>(rows->ItemAt(i))->Text(), "a.b") == 0) rows->Select(i);
  sessions->Unlock();
  test_kit::Click(sessions, BPoint(255, 37));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The message carries the file name with its ending, not the row's text: the row "a.b" arrives
  // as "a.b.ftp". Exactly one message is expected, and the sessions window closes itself after
  // sending it.
  auto chosen = catcher->Take(MSG_FTP_SESSION);
  ASSERT_EQ(chosen.size(), 1u);
  const char* session = nullptr;
  ASSERT_EQ(chosen[0].FindString("session", &session), B_OK);
  EXPECT_STREQ(session, "a.b.ftp");
  EXPECT_EQ(test_kit::FindWindow("Ftp Sessions"), nullptr);
  EXPECT_TRUE(test_kit::TakeAlertLog().empty());
}

TEST_F(FtpSessions, DoubleClickingARowConnectsLikeTheButton) {
  Put("Work.ftp", "Host=w\n");
  new ConWin(catcher->Frame(), catcher);
  BWindow* sessions = test_kit::FindWindow("Ftp Sessions", 30000000);
  ASSERT_NE(sessions, nullptr);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  BPoint row;
  ASSERT_TRUE(sessions->Lock());
  BListView* rows = static_cast<BListView*>(sessions->FindView("lvConnections"));
  // The item's frame is in the list's coordinates, while Click() takes a point relative to the
  // window. The middle of the row is therefore converted to the screen and the window's corner
  // subtracted.
  const BRect frame = rows->ItemFrame(0);
  row = rows->ConvertToScreen(BPoint(frame.left + 20, (frame.top + frame.bottom) / 2)) -
        sessions->Frame().LeftTop();
  sessions->Unlock();
  // The last argument is the click count: a double click is a first click with 1 followed by one
  // with 2. Just one session message may result from the pair.
  test_kit::Click(sessions, row, B_PRIMARY_MOUSE_BUTTON, 0, 1);
  test_kit::Click(sessions, row, B_PRIMARY_MOUSE_BUTTON, 0, 2);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  auto chosen = catcher->Take(MSG_FTP_SESSION);
  ASSERT_EQ(chosen.size(), 1u);
  const char* session = nullptr;
  ASSERT_EQ(chosen[0].FindString("session", &session), B_OK);
  EXPECT_STREQ(session, "Work.ftp");
  EXPECT_EQ(test_kit::FindWindow("Ftp Sessions"), nullptr);
}

TEST_F(FtpSessions, WithoutASelectionConnectEditAndDeleteOnlyAsk) {
  test_kit::ScopedRecording recording;
  new ConWin(catcher->Frame(), catcher);
  BWindow* sessions = test_kit::FindWindow("Ftp Sessions", 30000000);
  ASSERT_NE(sessions, nullptr);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The heights of the Connect, Edit and Delete buttons, which share one column. Each must give
  // the same alert and do nothing else: no session message and no editor, as checked after the
  // loop.
  for (float y : {37.f, 107.f, 142.f}) {
    test_kit::AnswerAlert(0);
    test_kit::Click(sessions, BPoint(255, y));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u) << y;
    EXPECT_EQ(alerts[0].title, "Hey");
    EXPECT_EQ(alerts[0].text, "Please select a session first.");
  }
  EXPECT_TRUE(catcher->Take(MSG_FTP_SESSION).empty());
  EXPECT_EQ(test_kit::FindWindow("Ftp Connection"), nullptr);
  // Delete asks by name and removes the file.
  Put("Gone.ftp", "Host=g\n");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(sessions->Lock());
  // "Gone" is the only session in this test's folder, so it is row 0.
  static_cast<BListView*>(sessions->FindView("lvConnections"))->Select(0);
  sessions->Unlock();
  // Button 1 confirms the deletion.
  test_kit::AnswerAlert(1);
  test_kit::Click(sessions, BPoint(255, 142));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, "Are you sure you want to delete the session: Gone?");
  EXPECT_NE(access((settings + "/Gone.ftp").c_str(), F_OK), 0);
  // With the last button the window closes without a session having been sent.
  test_kit::Click(sessions, BPoint(255, 177));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::FindWindow("Ftp Sessions"), nullptr);
}

// ---- a pane in FTP mode ----

TEST_F(FtpSessions, APaneConnectsListsMovesAboutAndChangesTheServer) {
  REQUIRE_TOOL(PyFtpServer::kPython, "python3-pyftpdlib");
  // The tree serves the later steps: "docs" is entered, and then deleted although it holds a file
  // and two nested folders; "top.txt" is dragged and renamed; "empty" only has to be listed.
  ASSERT_EQ(testsupport::run("cd '" + served +
                             "' && mkdir -p docs/sub/inner && echo a > docs/a.txt && echo d > "
                             "docs/sub/inner/deep.txt && echo t > top.txt && mkdir empty"),
            0);
  PyFtpServer* const server = Server();
  ASSERT_NE(server, nullptr) << "pyftpdlib did not start: install python3-pyftpdlib";
  SaveSession("Home", server->port(), PyFtpServer::kPassword);
  OpenPane();
  test_kit::ScopedRecording recording;

  // Despite the variable's name, true only says that the attempt has started; DoFtp() returns it
  // for a closed port as well. Whether the pane is connected shows in its mode, path and rows
  // after the wait.
  bool listed = false;
  Locked([&] { listed = list->DoFtp("Home.ftp"); });
  ASSERT_TRUE(listed);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(list->mode, MODE_FTP);
  EXPECT_EQ(list->path, "ftp: /");
  std::vector<std::string> names = Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"docs", "empty", "top.txt"}));
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("ftp_pane.png").c_str()), B_OK);
  Locked([&] { EXPECT_STREQ(list->GetLocalDir(), local.c_str()); });
  {
    std::lock_guard<std::mutex> lock(pane->mutex);
    // The connecting header is gone again by now, replaced by the path, so it is looked for among
    // the recorded headers.
    EXPECT_NE(std::find(pane->headers.begin(), pane->headers.end(), "ftp: Connecting..."),
              pane->headers.end());
    // Compares the first 11 characters, the length of "PASS ******", so whatever follows the stars
    // does not matter.
    EXPECT_TRUE(std::any_of(pane->log.begin(), pane->log.end(), [](const std::string& line) {
      return line.compare(0, 11, "PASS ******") == 0;
    }));
    for (const std::string& line : pane->log)
      EXPECT_EQ(line.find(PyFtpServer::kPassword), std::string::npos) << line;
  }
  // The drag message names the password by a key only.
  SelectRow("top.txt");
  Locked([&] {
    // With -1 the message is made from the selection, here "top.txt". The caller owns it. The key
    // under "Password" is exchanged for the real password by FindCredential(), so the password
    // itself does not travel in the message.
    std::unique_ptr<BMessage> drag(list->GetRefMsg(-1, B_SIMPLE_DATA));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->what, MSG_FTP_ITEMS);
    const char* key = "";
    drag->FindString("Password", &key);
    EXPECT_STRNE(key, PyFtpServer::kPassword);
    std::string password;
    EXPECT_TRUE(FindCredential(key, &password));
    EXPECT_EQ(password, PyFtpServer::kPassword);
    const char* file = "";
    const char* folder = "";
    drag->FindString("FtpFile", &file);
    drag->FindString("FtpPath", &folder);
    EXPECT_STREQ(file, "top.txt");
    EXPECT_STREQ(folder, "/");
  });

  // Into a folder (a parent row first), and back up.
  SelectRow("docs");
  // Entering a folder is a job on the work thread like connecting, so the path and rows are looked
  // at only after the wait inside Ftp().
  Ftp([&] { list->Invoke(); });
  EXPECT_EQ(list->path, "ftp: /docs");
  names = Names();
  ASSERT_FALSE(names.empty());
  Locked([&] { EXPECT_TRUE(list->RowAt(0)->IsParent()); });
  Ftp([&] { list->NavigateUp(); });
  EXPECT_EQ(list->path, "ftp: /");

  // New folder and rename on the server, each listed again.
  Ftp([&] { list->FtpMkDir("made"); });
  EXPECT_EQ(testsupport::run("test -d '" + served + "/made'"), 0);
  // The new name comes first, then the index of the row. The index is looked up under the same
  // lock as the call, so the rows cannot change in between.
  Ftp([&] { list->FtpRename("renamed.txt", list->FindItem("top.txt")); });
  EXPECT_EQ(testsupport::run("test -f '" + served + "/renamed.txt' && test ! -e '" + served +
                             "/top.txt'"),
            0);
  EXPECT_GE(list->FindItem("renamed.txt"), 0);

  // Deleting a folder that is not empty asks a second time.
  SelectRow("docs");
  // Two answers are queued because two questions follow: the general one, then the one about the
  // folder not being empty. Button 1 agrees to both.
  test_kit::AnswerAlert(1);
  test_kit::AnswerAlert(1);
  Ftp([&] { list->Trash(); });
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].title, "Sir?");
  EXPECT_EQ(alerts[1].text, "The directory is not empty are you sure you want to delete it?");
  // "docs" held sub/inner/deep.txt, so its absence shows that the deletion went down through the
  // nested folders before removing it.
  EXPECT_NE(access((served + "/docs").c_str(), F_OK), 0);
  EXPECT_LT(list->FindItem("docs"), 0);

  // Disconnect: the local folder again.
  Locked([&] { list->Disconnect(); });
  EXPECT_EQ(list->mode, MODE_LOCAL);
  EXPECT_EQ(list->path, local);
  Locked([&] { EXPECT_EQ(list->GetLocalDir(), nullptr); });
}

TEST_F(FtpSessions, DropsUploadIntoTheFtpPaneAndItsRowsDownloadIntoALocalOne) {
  REQUIRE_TOOL(PyFtpServer::kPython, "python3-pyftpdlib");
  REQUIRE_TOOL("curl", "curl");
  // Random bytes contain line ends and control bytes, so a transfer that treated the data as text
  // would fail the comparison with cmp.
  ASSERT_EQ(testsupport::run("head -c 300000 /dev/urandom > '" + local +
                             "/up.bin' && head -c "
                             "70000 /dev/urandom > '" +
                             served + "/down.bin'"),
            0);
  PyFtpServer* const server = Server();
  ASSERT_NE(server, nullptr) << "pyftpdlib did not start: install python3-pyftpdlib";
  SaveSession("Home", server->port(), PyFtpServer::kPassword);
  InstallCopyWin();
  OpenPane();
  Ftp([&] { ASSERT_TRUE(list->DoFtp("Home.ftp")); });

  // Upload: local refs reach the FTP pane.
  BMessage drop(B_SIMPLE_DATA);
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path((local + "/up.bin").c_str(), &ref), B_OK);
  drop.AddRef("refs", &ref);
  drop.AddString("From", local.c_str());
  // The drop is handed straight to the list under the window's lock, as the window's thread would
  // do it. The upload goes on after this call returns.
  Locked([&] { list->MessageReceived(&drop); });
  const std::string fetched = root.file("fetched.bin");
  // The pane lists the new file once the upload has ended.
  const int32 uploaded = test_kit::AddIdlePredicate([&] {
    bool listed = false;
    Locked([&] { listed = list->FindItem("up.bin") >= 0; });
    return listed;
  });
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::RemoveIdlePredicate(uploaded);
  EXPECT_EQ(testsupport::run("cmp '" + local + "/up.bin' '" + served + "/up.bin'"), 0);
  // curl fetches what the pane stored.
  EXPECT_EQ(testsupport::run("curl -s -o '" + fetched + "' '" + server->url("up.bin") +
                             "' && cmp '" + fetched + "' '" + local + "/up.bin'"),
            0);

  // Download: the FTP pane's rows reach a local pane.
  SelectRow("down.bin");
  std::unique_ptr<BMessage> rows;
  // The message is made while the pane is connected but dropped after Disconnect(), when the same
  // list shows the local folder. The download therefore has to work from the message and not from
  // the pane's own connection.
  Locked([&] { rows.reset(list->GetRefMsg(-1, B_SIMPLE_DATA)); });
  ASSERT_NE(rows, nullptr);
  Locked([&] { list->Disconnect(); });
  ASSERT_EQ(list->path, local);
  Locked([&] { list->MessageReceived(rows.get()); });
  // Compares contents and not mere existence, since the file may be there before its last bytes
  // are. -s keeps the repeated tries quiet; the cmp after the wait reports a difference.
  const int32 downloaded = test_kit::AddIdlePredicate([&] {
    return testsupport::run("cmp -s '" + served + "/down.bin' '" + local + "/down.bin'") == 0;
  });
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::RemoveIdlePredicate(downloaded);
  EXPECT_EQ(testsupport::run("cmp '" + served + "/down.bin' '" + local + "/down.bin'"), 0);
}

TEST_F(FtpSessions, HostileListingsGiveSafeRowsOnly) {
  REQUIRE_TOOL(PyFtpServer::kPython, "python3-pyftpdlib");
  // Names that forge listing lines, escape upwards or carry control bytes.
  ASSERT_EQ(
      testsupport::run("cd '" + served +
                       "' && touch ok.txt \"$(printf 'x\\r\\n-rw-r--r-- 1 u g 5 Jan 01 00:00 .')\""
                       " \"$(printf 'bell\\a')\""
                       " \"$(printf 'dir\\r\\ndrwxr-xr-x 1 u g 0 Jan 01 00:00 ..')\""),
      0);
  PyFtpServer* const server = Server();
  ASSERT_NE(server, nullptr) << "pyftpdlib did not start: install python3-pyftpdlib";
  SaveSession("Hostile", server->port(), PyFtpServer::kPassword);
  OpenPane();
  test_kit::ScopedRecording recording;
  Ftp([&] { EXPECT_TRUE(list->DoFtp("Hostile.ftp")); });
  // The forged "." and ".." lines and the name with a bell give no row; the
  // heads of the forging names are plain names.
  std::vector<std::string> names = Names();
  std::sort(names.begin(), names.end());
  // The four files make six listing lines, because the two names with a line break are split in
  // two. The lines for ".", ".." and the name with the bell are dropped, which leaves three rows.
  EXPECT_EQ(names, (std::vector<std::string>{"dir", "ok.txt", "x"}));
  Locked([&] { list->Disconnect(); });
}

TEST_F(FtpSessions, FailedConnectionsAlertAndShowTheLocalFolderAgain) {
  REQUIRE_TOOL(PyFtpServer::kPython, "python3-pyftpdlib");
  PyFtpServer* const server = Server();
  ASSERT_NE(server, nullptr) << "pyftpdlib did not start: install python3-pyftpdlib";
  // A port nobody listens on, a server that accepts and never speaks, and
  // one that greets and then never answers.
  int closed = socket(AF_INET, SOCK_STREAM, 0), silent = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Binding to port 0 lets the system choose a free port, and getsockname() then writes the choice
  // into `address`. Closing the socket leaves a port number without a listener.
  ASSERT_EQ(bind(closed, (sockaddr*)&address, sizeof address), 0);
  ASSERT_EQ(getsockname(closed, (sockaddr*)&address, &length), 0);
  const unsigned closedPort = ntohs(address.sin_port);
  close(closed);
  // `address` still holds the port chosen before, so it is set back to 0 to get a new one.
  address.sin_port = 0;
  ASSERT_EQ(bind(silent, (sockaddr*)&address, sizeof address), 0);
  // Nothing ever accepts on this socket. The system still completes the connection from the
  // backlog, so the client gets connected and then waits in vain for a greeting.
  ASSERT_EQ(listen(silent, 4), 0);
  ASSERT_EQ(getsockname(silent, (sockaddr*)&address, &length), 0);
  const unsigned silentPort = ntohs(address.sin_port);
  int mute = socket(AF_INET, SOCK_STREAM, 0);
  address.sin_port = 0;
  ASSERT_EQ(bind(mute, (sockaddr*)&address, sizeof address), 0);
  ASSERT_EQ(listen(mute, 4), 0);
  ASSERT_EQ(getsockname(mute, (sockaddr*)&address, &length), 0);
  const unsigned mutePort = ntohs(address.sin_port);
  testsupport::BoundedThread greeter("the server silent after its greeting", [mute] {
    // Serves a single connection: it sends the greeting without the terminating zero byte, then
    // reads and discards what the client sends until the client closes.
    const int peer = accept(mute, nullptr, nullptr);
    if (peer < 0) return;
    const char greeting[] = "220 hello\r\n";
    if (write(peer, greeting, sizeof greeting - 1) > 0) {
      char buffer[256];
      while (read(peer, buffer, sizeof buffer) > 0) {
      }
    }
    close(peer);
  });

  // The wrong password is refused by the real server, so that case gets 10 seconds for the answer
  // to arrive. The other three use 400 ms, which keeps the two silent servers from holding up the
  // test. A server that never greets counts as a failed connection; one that falls silent after
  // greeting counts as timed out.
  struct Case {
    const char* label;
    unsigned port;
    const char* password;
    unsigned timeoutMs;
    const char* alert;
    const char* status;
  } const cases[] = {
      {"wrong password", server->port(), "wrong", 10000,
       "The username or password supplied is incorrect.\nCheck your settings and try to "
       "reconnect.",
       "ftp: Bad username or password."},
      {"closed port", closedPort, PyFtpServer::kPassword, 400,
       "Failed to connect to ftp server.\nPlease check your internet connection",
       "ftp: Failed to connect."},
      {"server without a greeting", silentPort, PyFtpServer::kPassword, 400,
       "Failed to connect to ftp server.\nPlease check your internet connection",
       "ftp: Failed to connect."},
      {"server silent after its greeting", mutePort, PyFtpServer::kPassword, 400,
       "Timed out trying to connect.",
       "ftp: Failed to connect.  Please check you internet connection."},
  };
  OpenPane();
  for (const Case& c : cases) {
    SaveSession("Try", c.port, c.password);
    test_kit::ScopedRecording recording;
    test_kit::AnswerAlert(0);
    {
      std::lock_guard<std::mutex> lock(pane->mutex);
      // Two of the cases expect the same status text, so a header left from the case before could
      // satisfy the check for the next one.
      pane->headers.clear();
    }
    // The attempt starts; its failure comes when the work thread is done.
    Ftp([&] {
      // Set under the same lock and before DoFtp(), which starts the attempt.
      list->ftpTimeoutMs = c.timeoutMs;
      EXPECT_TRUE(list->DoFtp("Try.ftp")) << c.label;
    });
    auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u) << c.label;
    EXPECT_EQ(alerts[0].title, "Connect Failed");
    EXPECT_EQ(alerts[0].text, c.alert) << c.label;
    {
      std::lock_guard<std::mutex> lock(pane->mutex);
      EXPECT_NE(std::find(pane->headers.begin(), pane->headers.end(), c.status),
                pane->headers.end())
          << c.label;
    }
    EXPECT_EQ(list->mode, MODE_LOCAL) << c.label;
    EXPECT_EQ(list->path, local) << c.label;
    Locked([&] { EXPECT_EQ(list->GetLocalDir(), nullptr); });
  }
  close(silent);
  // On Linux this wakes the greeter if it is still waiting in accept(), as when no attempt reached
  // it. The socket is closed only after the join, so the thread never works on a descriptor that
  // has been closed or reused.
  shutdown(mute, SHUT_RDWR);
  EXPECT_TRUE(greeter.joinWithin(10))
      << "the server silent after its greeting still waited 10 s after the last attempt";
  close(mute);
}

// A server that greets a byte at a time, slowly and without end, while the
// pane's time-out is a minute: the window still answers at once, and
// Disconnect stops the attempt at once.
TEST_F(FtpSessions, TheWindowAnswersWhileAServerDribblesAndDisconnectStopsIt) {
  DribblingServer server;
  ASSERT_NE(server.port(), 0u);
  SaveSession("Slow", server.port(), PyFtpServer::kPassword);
  OpenPane();
  test_kit::ScopedRecording recording;
  // Locked() and not Ftp(): waiting for idle here would mean waiting for the attempt that the test
  // wants to find still running.
  Locked([&] {
    list->ftpTimeoutMs = 60000;
    EXPECT_TRUE(list->DoFtp("Slow.ftp"));
  });
  // Makes sure the attempt has reached the server, so that the checks below happen in the middle
  // of it.
  ASSERT_TRUE(server.WaitConnected()) << "no client connected to the dribbling server within 10 s";
  // A message to the window is handled (and dropped: no answer) at once.
  BMessage ping('ping'), reply;
  // The reply may take 5 seconds, given in microseconds, far less than the attempt's minute. A
  // window blocked by the connection would miss it.
  EXPECT_EQ(BMessenger(window).SendMessage(&ping, &reply, B_INFINITE_TIMEOUT, 5000000), B_OK);
  EXPECT_EQ(reply.what, (uint32)B_NO_REPLY);
  Locked([&] { EXPECT_EQ(list->path, "ftp: Connecting..."); });
  // Disconnect ends the attempt without its alert; the work ends soon.
  Locked([&] { list->Disconnect(); });
  // Checked before the wait: the pane is back on its local folder as soon as Disconnect() returns,
  // whether or not the work thread has finished.
  EXPECT_EQ(list->mode, MODE_LOCAL);
  EXPECT_EQ(list->path, local);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(test_kit::TakeAlertLog().empty());
}

// A refresh while the pane's work thread is busy keeps the rows; the
// listing that ends the job shows the folder.
TEST_F(FtpSessions, ARefreshDuringAJobKeepsTheRows) {
  REQUIRE_TOOL(PyFtpServer::kPython, "python3-pyftpdlib");
  ASSERT_EQ(testsupport::run("cd '" + served + "' && echo t > top.txt && mkdir docs"), 0);
  PyFtpServer* const server = Server();
  ASSERT_NE(server, nullptr) << "pyftpdlib did not start: install python3-pyftpdlib";
  SaveSession("Home", server->port(), PyFtpServer::kPassword);
  OpenPane();
  bool listed = false;
  Locked([&] { listed = list->DoFtp("Home.ftp"); });
  ASSERT_TRUE(listed);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const std::vector<std::string> before = Names();
  ASSERT_FALSE(before.empty());

  std::promise<void> gate;
  // A shared future can be copied, so the job keeps its own copy and does not refer to the test's
  // locals.
  std::shared_future<void> open = gate.get_future().share();
  bool started = false;
  Locked([&] {
    // Occupies the pane's work thread with a job that only waits for the gate. The 30 second limit
    // lets the thread go on even if the gate is never opened. The second function has nothing to
    // do here.
    started = list->ftp->Run(
        [open](FtpLink*) {
          EXPECT_EQ(open.wait_for(std::chrono::seconds(30)), std::future_status::ready)
              << "the job waited 30 s for the test to let it end";
        },
        [] {});
  });
  ASSERT_TRUE(started);
  Locked([&] { list->Refresh(); });
  // Compared while the gate is still closed, so the job is certainly running and the rows must be
  // the old ones.
  EXPECT_EQ(Names(), before);
  gate.set_value();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The same call with the work thread free again: now the folder can be listed, and it gives the
  // same rows in the same order.
  Locked([&] { list->Refresh(); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(Names(), before);
}

TEST_F(FtpSessions, ArchiveModeIsAnEmptyListUntilTheFolderChanges) {
  ASSERT_EQ(testsupport::run("touch '" + local + "/f.txt'"), 0);
  OpenPane();
  bool entered = false;
  // "f.zip" is never created, and DoZip() still returns true. The list is empty although the
  // folder holds "f.txt"; `archivePath` names the archive, while `path` stays on the folder.
  Locked([&] { entered = list->DoZip((local + "/f.zip").c_str()); });
  EXPECT_TRUE(entered);
  EXPECT_EQ(list->mode, MODE_ARCHIVE);
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(list->archivePath, local + "/f.zip");
  EXPECT_EQ(list->path, local);
}

}  // namespace
