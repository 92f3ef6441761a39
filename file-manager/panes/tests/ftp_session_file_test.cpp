// Session files: the six keys in order with mode 0600, the password only
// ever stored encrypted (and an older clear one read, then encrypted at
// the next save), the name and value refusals, and malformed or hostile
// files read without harm (and only from the settings folder).
#include "FtpSession.h"
#include "Settings.h"

#include <PathMap.h>
#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

const char kPassword[] = "Zq9!pass word";

class SessionFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox = std::make_unique<platform::ScopedStorageSandbox>(root.path());
    ASSERT_TRUE(GetPathOnly(&folder));
    folder += "/Zubrant";
    mkdir(folder.c_str(), 0700);
  }
  std::string Read(const std::string& file) {
    std::ifstream in(folder + "/" + file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  void Put(const std::string& file, const std::string& content) {
    std::ofstream(folder + "/" + file, std::ios::binary) << content;
  }
  static FtpSessionFields Fields(const char* pass) {
    FtpSessionFields f;
    const char* values[6] = {"ftp.example.org", "21", "anna", pass, "/pub", "/home/anna"};
    for (int i = 0; i < 6; i++) f.values[i] = values[i];
    return f;
  }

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
  EXPECT_FALSE(std::getline(lines, line));
  EXPECT_NE(text.find("Pass=enc:"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat((folder + "/Home.ftp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((folder + "/session.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nowhere in the settings folder in clear.
  EXPECT_EQ(testsupport::run("! grep -rqF '" + std::string(kPassword) + "' '" + folder + "'"), 0);

  FtpSessionRecord record;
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
  ASSERT_TRUE(WriteFtpSession("Old", fields));
  EXPECT_EQ(Read("Old.ftp").find("plain-old"), std::string::npos);
  FtpSessionRecord record;
  ASSERT_TRUE(ReadFtpSession("Old.ftp", &record));
  EXPECT_EQ(record.pass, "plain-old");
  EXPECT_EQ(record.port, 2121);
}

TEST_F(SessionFiles, NamesAndValuesThatCannotBeStoredAreRefusedWithNothingWritten) {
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
  EXPECT_TRUE(IsValidSessionName(std::string(200, 'n')));
  EXPECT_TRUE(IsValidSessionName("a.b"));
  EXPECT_EQ(testsupport::run("test -z \"$(ls -A '" + folder + "' | grep -v session.key)\""), 0);
}

TEST_F(SessionFiles, MalformedFilesReadAsFarAsTheyGoAndNeverOverrun) {
  ASSERT_TRUE(WriteFtpSession("Key", Fields(kPassword)));  // makes the key
  struct Case {
    const char* label;
    std::string content;
    bool ok;
    std::string host, pass;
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
    EXPECT_EQ(record.name, "Bad") << c.label;
    EXPECT_EQ(record.host, c.host) << c.label;
    EXPECT_EQ(record.pass, c.pass) << c.label;
    EXPECT_EQ(record.port, c.port) << c.label;
  }
  FtpSessionRecord missing;
  EXPECT_FALSE(ReadFtpSession("Nothing.ftp", &missing));
  // Only files of the settings folder itself are sessions.
  Put("../Outside.ftp", "Host=outside\n");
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
    EXPECT_EQ(record.user, "anna") << c.label;
  }
}

}  // namespace
