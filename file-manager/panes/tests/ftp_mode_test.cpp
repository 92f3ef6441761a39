// The list's FTP mode against a scripted server model (for what a real
// server will not do on request): remote deletes that meet a folder they
// may not enter or a tree deeper than they follow, a first listing that
// fails, and a refused start folder.
#include "FtpLink.h"
#include "FtpSession.h"
#include "PaneHeader.h"
#include "listwindow.h"

#include <Button.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <TextView.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <set>

namespace {

using listtest::ListTest;
using listtest::RecordingWindow;
using listtest::ScopedOperationRecorder;
using listtest::WriteFile;

// A remote tree: full paths ("/a/b") to folder or file, a current folder,
// folders whose CWD is refused, and the commands that changed something.
struct Remote {
  std::map<std::string, bool> entries;  // path -> is a folder
  std::set<std::string> refused;
  // Folders listing that many more files beside their entries, each of a
  // name of kPaddingName bytes: rows taking much memory, at no cost here.
  std::map<std::string, size_t> padding;
  static constexpr size_t kPaddingName = 60 * 1024;
  std::string cwd = "/";
  int connectResult = 0;
  bool listFails = false;
  std::vector<std::string> log;
  std::atomic<int> quits{0};

  static std::string Parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
  }
  std::string Join(const char* name) const { return (cwd == "/" ? "" : cwd) + "/" + name; }
  bool HasChildren(const std::string& path) const {
    for (const auto& e : entries)
      if (e.first != path && Parent(e.first) == path) return true;
    return false;
  }
};

Remote* gRemote = nullptr;

class FakeLink : public FtpLink {
 public:
  void SetHost(const char*, unsigned int) override {}
  int Connect(const char*, const char*) override { return gRemote->connectResult; }
  int Disconnect() override {
    gRemote->quits++;
    return 0;
  }
  int ChangeDir(const char* dir) override {
    if (dir[0] == '\0') return 0;
    if (strcmp(dir, "..") == 0) {
      gRemote->cwd = Remote::Parent(gRemote->cwd);
      return 0;
    }
    const std::string target = dir[0] == '/' ? dir : gRemote->Join(dir);
    auto found = gRemote->entries.find(target);
    if (target != "/" &&
        (gRemote->refused.count(target) || found == gRemote->entries.end() || !found->second))
      return 550;
    gRemote->cwd = target;
    return 0;
  }
  int PrintDir(std::string* dir) override {
    *dir = gRemote->cwd;
    return 0;
  }
  int ListRows(const FtpRowColours& c, std::vector<std::unique_ptr<DirListItem>>* rows) override {
    if (gRemote->listFails) return 1;
    for (const auto& e : gRemote->entries) {
      if (Remote::Parent(e.first) != gRemote->cwd || e.first == gRemote->cwd) continue;
      const std::string name = e.first.substr(e.first.rfind('/') + 1);
      rows->emplace_back(new DirListItem(name.c_str(), "1", "Jan 01 00:00",
                                         e.second ? "drwxr-xr-x" : "-rw-r--r--", c.back, c.text,
                                         c.selText, c.selBack));
    }
    const auto padded = gRemote->padding.find(gRemote->cwd);
    for (size_t i = 0; padded != gRemote->padding.end() && i < padded->second; i++) {
      std::string name = std::to_string(i);
      name.resize(Remote::kPaddingName, 'p');
      rows->emplace_back(new DirListItem(name.c_str(), "1", "Jan 01 00:00", "-rw-r--r--", c.back,
                                         c.text, c.selText, c.selBack));
    }
    return 0;
  }
  int MakeDir(const char*) override { return 0; }
  int RemoveDir(const char* name) override {
    const std::string target = gRemote->Join(name);
    // As a server does: a file is no folder to remove.
    auto found = gRemote->entries.find(target);
    if (found != gRemote->entries.end() && !found->second) return 550;
    if (gRemote->HasChildren(target)) return 550;
    gRemote->log.push_back("RMD " + target);
    return gRemote->entries.erase(target) ? 0 : 550;
  }
  int DeleteFile(const char* name) override {
    // Padding is listed only, never kept.
    if (strlen(name) >= Remote::kPaddingName) return 550;
    const std::string target = gRemote->Join(name);
    gRemote->log.push_back("DELE " + target);
    return gRemote->entries.erase(target) ? 0 : 550;
  }
  int RenameFile(const char*, const char*) override { return 0; }
  void Stop() override {}
};

FtpLink* MakeFake(unsigned int, FtpLinkCallback, void*) { return new FakeLink; }

class FtpMode : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    gRemote = &remote;
    SetFtpLinkMaker(MakeFake);
    FtpSessionFields fields;
    const char* values[6] = {"h", "21", "u", "p", "", ""};
    for (int i = 0; i < 6; i++) fields.values[i] = values[i];
    ASSERT_TRUE(WriteFtpSession("Fake", fields));
  }
  void TearDown() override {
    if (list != nullptr) Locked([&] { list->Clear(); });
    // The closing link still says QUIT to the scripted server.
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    SetFtpLinkMaker(nullptr);
    gRemote = nullptr;
    ListTest::TearDown();
  }
  void Add(std::initializer_list<const char*> folders, std::initializer_list<const char*> files) {
    for (const char* f : folders) remote.entries[f] = true;
    for (const char* f : files) remote.entries[f] = false;
  }
  // An FTP call of the list, then the wait for its job.
  void Ftp(const std::function<void()>& call) {
    Locked(call);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  std::vector<std::string> Left() const {
    std::vector<std::string> left;
    for (const auto& e : remote.entries) left.push_back(e.first);
    return left;
  }

  Remote remote;
};

// A list alone in a plain view that keeps every header the list announces.
class HeaderPane : public BView {
 public:
  HeaderPane(BRect frame, const char* folder) : BView(frame, "pane1", B_FOLLOW_ALL, 0) {
    list = new DirView(BRect(0, 0, frame.Width() - 15, frame.Height() - 15), &container, folder,
                       "1", this);
    AddChild(container);
  }
  void MessageReceived(BMessage* message) override {
    if (message->what == MSG_LIST_CHANGED) headers.push_back(list->path);
  }
  DirView* list;
  CLVContainerView* container = nullptr;
  std::vector<std::string> headers;
};

// Each answer to the login: a session that connects shows "ftp: Connected!"
// and then its folder; one that does not says why in an alert and in the
// header, and the list shows its local folder again.
TEST_F(FtpMode, TheLoginsAnswerDecidesTheAlertTheHeaderAndTheModeAfterIt) {
  WriteFile(data + "/local", 1);
  window = new RecordingWindow(BRect(40, 40, 679, 519), "Panes");
  HeaderPane* headerPane = new HeaderPane(BRect(0, 0, 639, 479), data.c_str());
  window->AddChild(headerPane);
  list = headerPane->list;
  windows.push_back(window);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const char* const timedOut = "Timed out trying to connect.";
  const char* const refused =
      "The username or password supplied is incorrect.\nCheck your settings and try to reconnect.";
  const char* const failed =
      "Failed to connect to ftp server.\nPlease check your internet connection";
  const struct {
    int result;
    const char* alert;  // null: connected
    const char* status;
  } cases[] = {
      {0, nullptr, "ftp: Connected!"},
      {1, failed, "ftp: Failed to connect."},
      {2, timedOut, "ftp: Failed to connect.  Please check you internet connection."},
      {3, failed, "ftp: Failed to connect."},
      {421, failed, "ftp: Failed to connect."},
      {529, failed, "ftp: Failed to connect."},
      {530, refused, "ftp: Bad username or password."},
      {531, failed, "ftp: Failed to connect."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    remote.connectResult = c.result;
    test_kit::ScopedRecording recording;
    test_kit::AnswerAlert(0);
    Locked([&] { headerPane->headers.clear(); });
    Ftp([&] { EXPECT_TRUE(list->DoFtp("Fake.ftp")); });
    std::vector<std::string> alerts;
    for (const auto& alert : test_kit::TakeAlertLog()) {
      EXPECT_EQ(alert.title, "Connect Failed");
      EXPECT_EQ(alert.type, B_INFO_ALERT);
      EXPECT_EQ(alert.labels, std::vector<std::string>(1, "OK"));
      alerts.push_back(alert.text);
    }
    EXPECT_EQ(alerts, c.alert != nullptr ? std::vector<std::string>(1, c.alert)
                                         : std::vector<std::string>());
    const std::string after = c.alert != nullptr ? data : "ftp: /";
    Locked([&] {
      // From the first header of the attempt (the list's Clear shows the
      // local folder once before it).
      const std::vector<std::string>& all = headerPane->headers;
      const std::vector<std::string> headers(
          std::find(all.begin(), all.end(), "Setting up Host information"), all.end());
      ASSERT_GE(headers.size(), 4u);
      EXPECT_EQ(std::vector<std::string>(headers.begin(), headers.begin() + 3),
                (std::vector<std::string>{"Setting up Host information", "ftp: Connecting...",
                                          c.status}));
      for (size_t i = 3; i < headers.size(); i++) EXPECT_EQ(headers[i], after) << i;
      EXPECT_EQ(list->mode, c.alert != nullptr ? MODE_LOCAL : MODE_FTP);
      // The session's local folder, empty in this session, while connected.
      const char* localDir = list->GetLocalDir();
      EXPECT_EQ(localDir != nullptr ? std::string(localDir) : std::string("null"),
                c.alert != nullptr ? "null" : "");
    });
    const std::vector<std::string> local = {"..", "local"};
    EXPECT_EQ(Names(), c.alert != nullptr ? local : std::vector<std::string>());
    EXPECT_TRUE(window->Take(MSG_END_FTP).empty());
    // Leaving the mode ends the session on the server.
    remote.quits = 0;
    if (c.alert == nullptr) Ftp([&] { list->Disconnect(); });
    EXPECT_EQ(remote.quits, c.alert == nullptr ? 1 : 0);
  }
  // A pane around the list keeps its button and status area after a login
  // and drops them when the login fails.
  for (int result : {0, 530}) {
    remote.connectResult = result;
    Open(data);
    test_kit::ScopedRecording recording;
    test_kit::AnswerAlert(0);
    Ftp([&] { EXPECT_TRUE(pane->DoFtp("Fake.ftp")); });
    Locked([&] {
      const bool shown = pane->disconnectButton != nullptr &&
                         pane->disconnectButton->Parent() != nullptr &&
                         pane->statusScroll != nullptr && pane->statusScroll->Parent() != nullptr;
      EXPECT_EQ(shown, result == 0) << result;
    });
    if (result == 0) Ftp([&] { pane->Disconnect(); });
  }
}

TEST_F(FtpMode, DeletingATreeLeavesFoldersItMayNotEnterAndComesBackUp) {
  Add({"/top", "/top/sub", "/top/locked", "/other"},
      {"/top/f1", "/top/sub/f2", "/top/locked/keep", "/other/x"});
  remote.refused = {"/top/locked", "/other"};
  Open(data);
  test_kit::ScopedRecording recording;
  Ftp([&] { ASSERT_TRUE(list->DoFtp("Fake.ftp")); });
  Ftp([&] { list->DeleteFtpDir("top"); });
  EXPECT_EQ(remote.cwd, "/");
  EXPECT_EQ(Left(), (std::vector<std::string>{"/other", "/other/x", "/top", "/top/locked",
                                              "/top/locked/keep"}));
  // A folder refused at once: nothing listed or deleted, no step up.
  remote.log.clear();
  Ftp([&] { list->DeleteFtpDir("other"); });
  EXPECT_TRUE(remote.log.empty());
  EXPECT_EQ(remote.cwd, "/");
  EXPECT_TRUE(test_kit::TakeAlertLog().empty());
}

// A chain of folders with a file at the bottom: sixty-four levels go
// whole; one more and nothing of the chain goes, and the delete still
// comes back up.
TEST_F(FtpMode, DeletingATreeDeeperThanSixtyFourLevelsStopsThereAndComesBackUp) {
  Open(data);
  test_kit::ScopedRecording recording;
  Ftp([&] { ASSERT_TRUE(list->DoFtp("Fake.ftp")); });
  for (int levels : {63, 64, 65, 70}) {
    SCOPED_TRACE(std::to_string(levels) + " levels");
    remote.entries.clear();
    std::string path;
    for (int level = 1; level <= levels; level++) {
      path += "/d" + std::to_string(level);
      remote.entries[path] = true;
    }
    remote.entries[path + "/bottom"] = false;
    Ftp([&] { list->DeleteFtpDir("d1"); });
    EXPECT_EQ(remote.cwd, "/");
    const bool followed = levels <= 64;
    EXPECT_EQ(remote.entries.count(path + "/bottom"), followed ? 0u : 1u);
    EXPECT_EQ(remote.entries.count("/d1"), followed ? 0u : 1u);
  }
}

// The rows of every level down to the one being deleted stay in memory:
// a folder whose rows would take more than the limit beside those above
// it is left whole, though it fits alone.
TEST_F(FtpMode, DeletingATreeKeepsTheRowsOfAllItsLevelsWithinTheMemoryLimit) {
  Open(data);
  test_kit::ScopedRecording recording;
  Ftp([&] { ASSERT_TRUE(list->DoFtp("Fake.ftp")); });
  struct ScopedLimit {
    size_t old = SetFtpMemoryLimit(8 << 20);
    ~ScopedLimit() { SetFtpMemoryLimit(old); }
  } limit;
  // Rows taking about six tenths of the limit (a row keeps its name twice).
  const size_t rows = FtpMemoryLimit() * 6 / 10 / (2 * Remote::kPaddingName);
  for (const bool bothPadded : {true, false}) {
    SCOPED_TRACE(bothPadded ? "both levels padded" : "only the lower level padded");
    remote.entries.clear();
    Add({"/big", "/big/a", "/big/a/b"}, {"/big/f", "/big/a/g"});
    remote.padding.clear();
    remote.padding["/big/a"] = rows;
    if (bothPadded) remote.padding["/big"] = rows;
    Ftp([&] { list->DeleteFtpDir("big"); });
    EXPECT_EQ(remote.cwd, "/");
    EXPECT_EQ(Left(), bothPadded
                          ? (std::vector<std::string>{"/big", "/big/a", "/big/a/b", "/big/a/g"})
                          : std::vector<std::string>{});
  }
}

TEST_F(FtpMode, AFailedFirstListingEndsTheSessionThroughTheWindow) {
  remote.listFails = true;
  Open(data);
  test_kit::ScopedRecording recording;
  test_kit::AnswerAlert(0);
  Ftp([&] { EXPECT_TRUE(list->DoFtp("Fake.ftp")); });
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, "Could not get a directory listing");
  EXPECT_EQ(alerts[0].type, B_STOP_ALERT);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(window->Take(MSG_END_FTP).size(), 1u);
  // The header names the folder that could not be listed.
  Locked([&] { EXPECT_STREQ(pane->header->Text(), "ftp: /"); });
}

TEST_F(FtpMode, ARefusedStartFolderLeavesTheLoginFolderWithoutAParentRow) {
  Add({"/pub"}, {"/readme"});
  FtpSessionFields fields;
  const char* values[6] = {"h", "21", "u", "p", "/nowhere", ""};
  for (int i = 0; i < 6; i++) fields.values[i] = values[i];
  ASSERT_TRUE(WriteFtpSession("Start", fields));
  Open(data);
  test_kit::ScopedRecording recording;
  Ftp([&] { ASSERT_TRUE(list->DoFtp("Start.ftp")); });
  EXPECT_EQ(list->path, "ftp: /");
  EXPECT_EQ(Names(), (std::vector<std::string>{"pub", "readme"}));
  // Remote rows are as high as local ones.
  Locked([&] {
    for (int32 i = 0; i < list->CountItems(); i++) EXPECT_EQ(list->ItemFrame(i).Height(), 19) << i;
  });
  // Into /pub (empty): only the parent row.
  Locked([&] { list->Select(list->FindItem("pub")); });
  Ftp([&] { list->Invoke(); });
  EXPECT_EQ(list->path, "ftp: /pub");
  EXPECT_EQ(Names(), (std::vector<std::string>{".."}));
  Locked([&] { EXPECT_TRUE(list->RowAt(0)->IsParent()); });
}

// The remote rows come sorted by the pane's settings (names descending
// here, folders before files), and the footer counts the files.
TEST_F(FtpMode, RemoteRowsAreSortedByThePanesSettingsAndCountedInTheFooter) {
  Add({"/pub", "/zeta"}, {"/alpha", "/readme"});
  Open(data);
  test_kit::ScopedRecording recording;
  Locked([&] { pane->UseSortAndMode(1, 1); });
  Ftp([&] { ASSERT_TRUE(pane->DoFtp("Fake.ftp")); });
  EXPECT_EQ(Names(), (std::vector<std::string>{"zeta", "pub", "readme", "alpha"}));
  Locked([&] {
    EXPECT_NE(pane->footer->text.find(" in 0 of 2 files selected"), std::string::npos)
        << pane->footer->text;
  });
}

// The FTP layout at each size and with either strip left out: the button
// beside the header, the status area over the bottom 50 pixels with its
// text inside the border and left of the scroll bar, and the list between
// the header strip and the status area.
TEST_F(FtpMode, TheLayoutPutsTheButtonBesideTheHeaderAndTheLogAtTheBottom) {
  Add({"/pub"}, {"/readme"});
  Open(data);
  test_kit::ScopedRecording recording;
  Ftp([&] { ASSERT_TRUE(pane->DoFtp("Fake.ftp")); });
  const struct {
    float w, h;
    bool header, footer;
    float listTop;
  } steps[] = {
      {639, 479, true, true, 23},  {500, 300, true, true, 23},  {500, 300, false, true, 0},
      {500, 300, true, false, 23}, {400, 200, false, false, 0}, {639, 479, true, true, 23},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + (s.header ? " header" : "") +
                 (s.footer ? " footer" : ""));
    Locked([&] {
      pane->SetHeaderVisible(s.header);
      pane->SetFooterVisible(s.footer);
      // Twice, as the window does: the children that follow the pane's
      // edges settle once the pane has its size.
      pane->ResizeTo(s.w, s.h);
      pane->ResizeTo(s.w, s.h);
      EXPECT_EQ(pane->header->Frame(), BRect(0, 0, s.w - 100, 22));
      EXPECT_EQ(pane->disconnectButton->Frame().LeftTop(), BPoint(s.w - 100, 0));
      EXPECT_EQ(pane->listContainer->Frame(), BRect(2, s.listTop, s.w + 2, s.h - 54));
      EXPECT_EQ(pane->statusScroll->Frame(), BRect(0, s.h - 50, s.w, s.h));
      const BRect bar = pane->statusScroll->ScrollBar(B_VERTICAL)->Frame();
      const BRect text = pane->statusView->Frame();
      EXPECT_EQ(text, BRect(2, 2, bar.left - 1, 48));
      EXPECT_EQ(pane->statusView->TextRect(), BRect(2, 0, text.Width() - 2, 46));
    });
  }
}

// An FTP pane's rows travel with its session (the password as a key that
// this process turns back), folders and files by name; local entries
// handed to it go up into its remote folder with its own session in place
// of any connection fields they came with.
TEST_F(FtpMode, RowsTravelWithTheSessionAndUploadsTakeThePanesOwn) {
  Add({"/pub", "/pub/in"}, {"/pub/readme", "/pub/zz"});
  remote.cwd = "/pub";
  Open(data);
  test_kit::ScopedRecording recording;
  ScopedOperationRecorder recorder;
  Ftp([&] { ASSERT_TRUE(pane->DoFtp("Fake.ftp")); });
  ASSERT_EQ(Names(), (std::vector<std::string>{"..", "in", "readme", "zz"}));
  auto text = [](const BMessage& m, const char* field, int32 i = 0) {
    const char* value = nullptr;
    return m.FindString(field, i, &value) == B_OK ? std::string(value) : std::string("-");
  };
  auto port = [](const BMessage& m) {
    int32 value = -1;
    m.FindInt32("Port", &value);
    return value;
  };
  auto password = [&](const BMessage& m) {
    std::string clear;
    return FindCredential(text(m, "Password").c_str(), &clear) ? clear : std::string("-");
  };
  std::unique_ptr<BMessage> rows;
  Locked([&] {
    list->Select(list->FindItem("zz"));
    rows.reset(list->GetRefMsg(-1, B_SIMPLE_DATA));
  });
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->what, MSG_FTP_ITEMS);
  EXPECT_EQ(text(*rows, "Host"), "h");
  EXPECT_EQ(text(*rows, "User"), "u");
  EXPECT_NE(text(*rows, "Password"), "p");
  EXPECT_EQ(password(*rows), "p");
  EXPECT_EQ(text(*rows, "FtpPath"), "/pub");
  EXPECT_EQ(text(*rows, "FtpFile"), "zz");
  EXPECT_EQ(text(*rows, "FtpDir"), "-");
  EXPECT_EQ(port(*rows), 21);
  EXPECT_EQ(text(*rows, "From"), "ftp: /pub");
  // Marked rows, folder and file, in the order they stand.
  Locked([&] {
    list->Select(list->FindItem("in"));
    list->ToggleMark(list->FindItem("in"));
    list->ToggleMark(list->FindItem("readme"));
    rows.reset(list->GetRefMsg(-1, B_SIMPLE_DATA));
  });
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(text(*rows, "FtpDir"), "in");
  EXPECT_EQ(text(*rows, "FtpDir", 1), "-");
  EXPECT_EQ(text(*rows, "FtpFile"), "readme");
  EXPECT_EQ(text(*rows, "FtpFile", 1), "-");

  // An upload: "refs" kept, the connection fields the pane's own.
  WriteFile(data + "/up", 3);
  BMessage handed(B_SIMPLE_DATA);
  entry_ref up;
  ASSERT_EQ(get_ref_for_path((data + "/up").c_str(), &up), B_OK);
  handed.AddRef("refs", &up);
  for (const char* field : {"Session", "Host", "User", "Password", "FtpPath"})
    handed.AddString(field, "elsewhere");
  handed.AddInt32("Port", 2121);
  handed.AddString("From", data.c_str());
  Locked([&] { list->MessageReceived(&handed); });
  auto started = recorder.Take();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].title, "Upload");
  EXPECT_EQ(started[0].destination, "/pub");
  const BMessage& upload = started[0].message;
  entry_ref ref;
  EXPECT_EQ(upload.FindRef("refs", &ref), B_OK);
  EXPECT_EQ(ref, up);
  const struct {
    const char* field;
    std::string value;
  } fields[] = {{"Session", "Fake"}, {"Host", "h"}, {"User", "u"}, {"FtpPath", "/pub"}};
  for (const auto& f : fields) {
    EXPECT_EQ(text(upload, f.field), f.value) << f.field;
    EXPECT_EQ(text(upload, f.field, 1), "-") << f.field;
  }
  EXPECT_EQ(password(upload), "p");
  EXPECT_EQ(text(upload, "Password", 1), "-");
  EXPECT_EQ(port(upload), 21);
  int32 ports = 0;
  type_code type;
  EXPECT_EQ(upload.GetInfo("Port", &type, &ports), B_OK);
  EXPECT_EQ(ports, 1);
}

// Deleting remote rows: files and empty folders go at once, a folder that
// is not empty asks again, and its Cancel keeps it while the other rows
// still go; the rows are listed anew and no row stays marked.
TEST_F(FtpMode, DeletingRemoteRowsAsksAgainForAFolderThatIsNotEmpty) {
  Add({"/full", "/empty", "/other"}, {"/full/x", "/f"});
  Open(data);
  test_kit::ScopedRecording recording;
  Ftp([&] { ASSERT_TRUE(pane->DoFtp("Fake.ftp")); });
  const struct {
    std::vector<int32> answers;
    std::vector<std::string> left;
  } rounds[] = {
      {{1, 0}, {"/full", "/full/x", "/other"}},
      {{1, 1}, {"/other"}},
  };
  for (const auto& r : rounds) {
    Locked([&] {
      for (const char* name : {"full", "empty", "f"})
        if (list->FindItem(name) >= 0) list->ToggleMark(list->FindItem(name));
    });
    for (int32 answer : r.answers) test_kit::AnswerAlert(answer);
    Ftp([&] {
      list->Trash();
      EXPECT_TRUE(list->markedList.empty()) << "the marks go while the server is asked";
    });
    auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].type, B_WARNING_ALERT);
    EXPECT_EQ(alerts[1].title, "Sir?");
    EXPECT_EQ(alerts[1].text, "The directory is not empty are you sure you want to delete it?");
    EXPECT_EQ(alerts[1].type, B_WARNING_ALERT);
    EXPECT_EQ(alerts[1].labels, (std::vector<std::string>{"Cancel", "Delete"}));
    EXPECT_EQ(Left(), r.left);
    std::vector<std::string> rows;
    for (const std::string& path : r.left) {
      if (Remote::Parent(path) == "/") rows.push_back(path.substr(1));
    }
    EXPECT_EQ(Names(), rows);
    Locked([&] { EXPECT_TRUE(list->markedList.empty()); });
  }
  // F3 cannot view a remote file: with a row selected it says so and
  // leaves the row as it was, with none it does nothing.
  test_kit::Focus(window);
  for (bool selected : {false, true}) {
    Locked([&] {
      list->DeselectAll();
      if (selected) list->Select(list->FindItem("other"));
      list->MakeFocus(true);
    });
    if (selected) test_kit::AnswerAlert(0);
    test_kit::PressFunctionKey(window, 3);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(Names(), (std::vector<std::string>{"other"}));
    auto alerts = test_kit::TakeAlertLog();
    const std::vector<std::string> texts =
        selected ? std::vector<std::string>{"Sorry can't view a file on an FTP server."}
                 : std::vector<std::string>{};
    std::vector<std::string> shown;
    for (const auto& alert : alerts) {
      shown.push_back(alert.text);
      EXPECT_EQ(alert.type, B_INFO_ALERT);
    }
    EXPECT_EQ(shown, texts);
  }
}

// Another folder ends the session only when the user agrees: "Cancel"
// leaves the remote listing, "Disconnect" lists the local folder.
TEST_F(FtpMode, LeavingForALocalFolderAsksFirst) {
  Add({"/pub"}, {"/readme"});
  WriteFile(data + "/local", 1);
  Open(root.path());
  test_kit::ScopedRecording recording;
  Ftp([&] { ASSERT_TRUE(pane->DoFtp("Fake.ftp")); });
  const struct {
    int32 answer;
    int32 mode;
    std::vector<std::string> names;
  } cases[] = {{0, MODE_FTP, {"pub", "readme"}}, {1, MODE_LOCAL, {"..", "local"}}};
  for (const auto& c : cases) {
    test_kit::AnswerAlert(c.answer);
    Ftp([&] { list->SetPath(data.c_str()); });
    auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u) << c.answer;
    EXPECT_EQ(alerts[0].title, "Sir?");
    EXPECT_EQ(alerts[0].text, "Do you really want to disconnect from the ftp server?");
    EXPECT_EQ(alerts[0].type, B_WARNING_ALERT);
    EXPECT_EQ(alerts[0].labels, (std::vector<std::string>{"Cancel", "Disconnect"}));
    EXPECT_EQ(list->mode, c.mode) << c.answer;
    EXPECT_EQ(Names(), c.names) << c.answer;
    Locked([&] {
      ASSERT_NE(pane->disconnectButton, nullptr);
      EXPECT_EQ(pane->disconnectButton->Parent() != nullptr, c.mode == MODE_FTP);
    });
  }
  EXPECT_EQ(list->path, data);
}

}  // namespace
