// Session files: the six keys in order with mode 0600, the password only
// ever stored encrypted (and an older clear one read, then encrypted at
// the next save), the name and value refusals, and malformed or hostile
// files read without harm (and only from the settings folder).
#include "FtpSession.h"
#include "Settings.h"

#include <PathMap.h>
#include <SafeSave.h>
#include <deadline.h>
#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Has a space and an exclamation mark but no single quote, because the grep command in the first
// test puts it between single quotes.
const char kPassword[] = "Zq9!pass word";

// Every test gets its own temporary root, and the settings folder lies inside it. Read and Put
// touch the raw bytes there without going through the session code, so a test can check what a
// save really stored or plant a file no save would produce.
class SessionFiles : public ::testing::Test {
 protected:
  // The sandbox has to stand before GetPathOnly is asked, since every later path in the tests is
  // built from that answer.
  void SetUp() override {
    sandbox = std::make_unique<platform::ScopedStorageSandbox>(root.path());
    ASSERT_TRUE(GetPathOnly(&folder));
    folder += "/Zubrant";
    mkdir(folder.c_str(), 0700);
  }
  // A file that cannot be opened gives an empty string, the same as an empty file.
  std::string Read(const std::string& file) {
    std::ifstream in(folder + "/" + file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // Replaces whatever the file held. The stream is a temporary, so it is closed and the content
  // written out before Put returns.
  void Put(const std::string& file, const std::string& content) {
    std::ofstream(folder + "/" + file, std::ios::binary) << content;
  }
  // The values follow the order of the keys in the file, and tests change them by index: 0 is the
  // host, 1 the port, 3 the password, 4 the remote folder.
  static FtpSessionFields Fields(const char* pass) {
    FtpSessionFields f;
    const char* values[6] = {"ftp.example.org", "21", "anna", pass, "/pub", "/home/anna"};
    for (int i = 0; i < 6; i++) f.values[i] = values[i];
    return f;
  }

  // Declared before the sandbox so that it is destroyed after it: members go in reverse order.
  testsupport::TempDir root;
  std::unique_ptr<platform::ScopedStorageSandbox> sandbox;
  std::string folder;
};

TEST_F(SessionFiles, ANewSessionHoldsSixKeysInOrderPrivateWithThePasswordEncrypted) {
  ASSERT_TRUE(WriteFtpSession("Home", Fields(kPassword)));
  const std::string text = Read("Home.ftp");
  std::istringstream lines(text);
  std::string line;
  for (const char* key : kFtpSessionKeys) {
    ASSERT_TRUE(std::getline(lines, line)) << text;
    EXPECT_EQ(line.substr(0, line.find('=')), key);
  }
  // The six keys have used up the text, so a seventh line of any kind fails here.
  EXPECT_FALSE(std::getline(lines, line));
  EXPECT_NE(text.find("Pass=enc:"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat((folder + "/Home.ftp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The key file is made by the first save that needs it, and must be as private as the session.
  ASSERT_EQ(stat((folder + "/session.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nowhere in the settings folder in clear.
  EXPECT_EQ(testsupport::run("! grep -rqF '" + std::string(kPassword) + "' '" + folder + "'"), 0);

  FtpSessionRecord record;
  // Saving takes the bare name, reading takes the file name with its extension, and the record
  // gives the bare name back.
  ASSERT_TRUE(ReadFtpSession("Home.ftp", &record));
  EXPECT_EQ(record.name, "Home");
  EXPECT_EQ(record.host, "ftp.example.org");
  EXPECT_EQ(record.port, 21);
  EXPECT_EQ(record.user, "anna");
  EXPECT_EQ(record.pass, kPassword);
  EXPECT_EQ(record.startDir, "/pub");
  EXPECT_EQ(record.localDir, "/home/anna");
}

TEST_F(SessionFiles, RewritingChangesOnlyThePasswordLineAndKeepsTheMode) {
  ASSERT_TRUE(WriteFtpSession("Home", Fields(kPassword)));
  const std::string before = Read("Home.ftp");
  ASSERT_TRUE(WriteFtpSession("Home", Fields("other")));
  const std::string after = Read("Home.ftp");
  // Cuts from "Pass=" up to, but not including, the line's newline, so both texts keep an empty
  // line there and everything around it is compared byte for byte.
  auto withoutPass = [](std::string text) {
    const size_t at = text.find("Pass=");
    return text.erase(at, text.find('\n', at) - at);
  };
  EXPECT_EQ(withoutPass(before), withoutPass(after));
  EXPECT_NE(before, after);
  FtpSessionRecord record;
  ASSERT_TRUE(ReadFtpSession("Home.ftp", &record));
  EXPECT_EQ(record.pass, "other");
  struct stat st;
  ASSERT_EQ(stat((folder + "/Home.ftp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SessionFiles, AClearLegacyPasswordIsReadAndEncryptedAtTheNextSave) {
  Put("Old.ftp", "Host=h\nPort=2121\nUser=u\nPass=plain-old\nRemoteDir=\nLocalDir=\n");
  FtpSessionFields fields;
  LoadFtpSessionFields("Old.ftp", &fields);
  EXPECT_EQ(fields.values[3], "plain-old");
  EXPECT_EQ(fields.values[1], "2121");
  // The fields go back exactly as loaded, so the save alone turns the clear password into an
  // encrypted one.
  ASSERT_TRUE(WriteFtpSession("Old", fields));
  EXPECT_EQ(Read("Old.ftp").find("plain-old"), std::string::npos);
  FtpSessionRecord record;
  ASSERT_TRUE(ReadFtpSession("Old.ftp", &record));
  EXPECT_EQ(record.pass, "plain-old");
  EXPECT_EQ(record.port, 2121);
}

TEST_F(SessionFiles, NamesAndValuesThatCannotBeStoredAreRefusedWithNothingWritten) {
  // The values are refused because they would break the line format: "host\nPass=stolen" would put
  // a second Pass line ahead of the real one, and the first line of a key counts. The NUL case
  // gives its length, or the string would end at "a".
  struct Case {
    std::string name;
    int field;  // -1: the fields are fine
    std::string value;
  } const cases[] = {
      {"a/b", -1, ""},
      {".hidden", -1, ""},
      {"", -1, ""},
      {"tab\there", -1, ""},
      {std::string(201, 'n'), -1, ""},
      {"Fine", 0, "host\nPass=stolen"},
      {"Fine", 3, "pw\rx"},
      {"Fine", 4, std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    FtpSessionFields fields = Fields(kPassword);
    if (c.field >= 0) fields.values[c.field] = c.value;
    EXPECT_FALSE(WriteFtpSession(c.name, fields)) << c.name << " " << c.field;
  }
  // The longest name allowed; the case with 201 characters above is one too many.
  EXPECT_TRUE(IsValidSessionName(std::string(200, 'n')));
  EXPECT_TRUE(IsValidSessionName("a.b"));
  // Hidden names are listed too, so a stored ".hidden" would be found. The key file is let through
  // because a save may make it before it refuses.
  EXPECT_EQ(testsupport::run("test -z \"$(ls -A '" + folder + "' | grep -v session.key)\""), 0);
}

TEST_F(SessionFiles, MalformedFilesReadAsFarAsTheyGoAndNeverOverrun) {
  // With a valid key in place, the box cases below fail because of the box and not for want of a
  // key.
  ASSERT_TRUE(WriteFtpSession("Key", Fields(kPassword)));  // makes the key
  struct Case {
    const char* label;
    std::string content;
    bool ok;
    std::string host, pass;
    // Without a Port line the port is 21. With one, only its leading digits count: "2121x" gives
    // 2121, while "abc" and "-21" have none and give 0.
    int32 port;
  } const cases[] = {
      {"empty", "", true, "", "", 21},
      {"no port key", "Host=h\nUser=u\n", true, "h", "", 21},
      {"port without digits", "Port=abc\n", true, "", "", 0},
      {"port with a sign", "Port=-21\n", true, "", "", 0},
      {"port digits then text", "Port=2121x\n", true, "", "", 2121},
      {"no final newline", "Host=h\nPass=p", true, "h", "p", 21},
      {"first line counts", "Host=a\nHost=b\n", true, "a", "", 21},
      {"box with odd hex", "Pass=enc:abc\n", false, "", "", 21},
      {"box too short", "Pass=enc:00ff\n", false, "", "", 21},
      {"box not hex", "Pass=enc:" + std::string(100, 'z') + "\n", false, "", "", 21},
      {"box of another key", "Pass=enc:" + std::string(100, '0') + "\n", false, "", "", 21},
      {"long host", "Host=" + std::string(100000, 'h') + "\n", true, std::string(100000, 'h'), "",
       21},
      {"binary junk", std::string("\0\xff=\nHost=\x7f\n", 11), true, "\x7f", "", 21},
  };
  for (const Case& c : cases) {
    Put("Bad.ftp", c.content);
    FtpSessionRecord record;
    EXPECT_EQ(ReadFtpSession("Bad.ftp", &record), c.ok) << c.label;
    // The name comes from the file name, so it is set even when the password makes the read fail.
    EXPECT_EQ(record.name, "Bad") << c.label;
    EXPECT_EQ(record.host, c.host) << c.label;
    EXPECT_EQ(record.pass, c.pass) << c.label;
    EXPECT_EQ(record.port, c.port) << c.label;
  }
  FtpSessionRecord missing;
  EXPECT_FALSE(ReadFtpSession("Nothing.ftp", &missing));
  // Only files of the settings folder itself are sessions.
  Put("../Outside.ftp", "Host=outside\n");
  // The file does exist one level up, so the failure comes from its place and not from a missing
  // file.
  FtpSessionRecord outside;
  EXPECT_FALSE(ReadFtpSession("../Outside.ftp", &outside));
  EXPECT_EQ(outside.host, "");
}

TEST_F(SessionFiles, ALostOrForeignKeyFileNeverYieldsAPassword) {
  ASSERT_TRUE(WriteFtpSession("Home", Fields(kPassword)));
  struct Case {
    const char* label;
    std::string key;  // empty: no key file
  } const cases[] = {{"no key", ""}, {"short key", "123"}, {"other key", std::string(32, 'k')}};
  for (const Case& c : cases) {
    unlink((folder + "/session.key").c_str());
    if (!c.key.empty()) Put("session.key", c.key);
    FtpSessionRecord record;
    EXPECT_FALSE(ReadFtpSession("Home.ftp", &record)) << c.label;
    EXPECT_EQ(record.pass, "") << c.label;
    // Only the password is lost with the key; the fields stored in clear are still read.
    EXPECT_EQ(record.user, "anna") << c.label;
  }
}

// FIFOs in the place of a session file and of the key file: reading and
// saving give up at once, and nothing is written through them.
TEST_F(SessionFiles, AFifoInThePlaceOfASessionOrTheKeyNeverHangs) {
  ASSERT_EQ(mkfifo((folder + "/Piped.ftp").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((folder + "/session.key").c_str(), 0600), 0);
  // Opening a FIFO that has no other end can block forever, so the calls run in a child with a
  // time limit. Each success sets its own bit. "Other" has no FIFO of its own and must fail on the
  // key's.
  const int outcome = testsupport::runInChildWithin(20, [] {
    FtpSessionRecord record;
    FtpSessionFields fields;
    LoadFtpSessionFields("Piped.ftp", &fields);
    return (ReadFtpSession("Piped.ftp", &record) ? 1 : 0) |
           (WriteFtpSession("Piped", Fields(kPassword)) ? 2 : 0) |
           (WriteFtpSession("Other", Fields(kPassword)) ? 4 : 0);
  });
  EXPECT_EQ(outcome, 0) << "1 read, 2 and 4 saved; -1 hung";
}

// A save that meets the file-size limit keeps the old session whole; a key
// file's temporary left by a killed process goes at the next key made.
TEST_F(SessionFiles, AFailedSaveKeepsTheOldSessionAndLeavesNoTemporary) {
  ASSERT_TRUE(WriteFtpSession("Home", Fields(kPassword)));
  const std::string before = Read("Home.ftp");
  FtpSessionFields longer = Fields(kPassword);
  longer.values[4] = std::string(4096, 'd');
  const int saved = testsupport::runInChildWithin(20, [&] {
    // Set in the child only, since an ordinary process cannot raise a hard limit again. The folder
    // value of 4096 bytes alone exceeds the 1024 allowed.
    struct rlimit small = {1024, 1024};
    setrlimit(RLIMIT_FSIZE, &small);
    return WriteFtpSession("Home", longer) ? 1 : 0;
  });
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(Read("Home.ftp"), before);
  // Forces the next save to make a new key, which is when old temporaries of the key file are
  // cleared.
  unlink((folder + "/session.key").c_str());
  // A writer that no longer runs: a child that has ended.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  // Until it is waited for, an ended child still holds its process id and could pass for a running
  // writer.
  waitpid(gone, nullptr, 0);
  Put(safe_save_temporary_name("session.key", gone, 1), "half");
  ASSERT_TRUE(WriteFtpSession("Home", Fields(kPassword)));
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* e = readdir(dir))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(dir);
  // readdir gives no fixed order. The exact list then rules out a leftover of the failed save as
  // well as the planted one.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Home.ftp", "session.key"}));
}

}  // namespace
