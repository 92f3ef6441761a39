// The settings file: lookups by the first line of a key, rewrites that keep
// every other line, refused values, the file made on the first write and
// an unchanged file when a write fails.
#include "Settings.h"

#include <PathMap.h>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <string>
#include <vector>

#include "deadline.h"
#include "peer.h"
#include "tempdir.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

class SettingsFile : public ::testing::Test {
 protected:
  SettingsFile() : sandbox(tmp.path()) {
    folder = platform::native_folders().settings + "/Zubrant";
    file = folder + "/Zubrant.pref";
  }
  void Holds(const std::string& bytes) {
    mkdir(folder.c_str(), 0755);
    ASSERT_TRUE(writeFile(file, bytes));
  }
  std::string Get(const char* key) {
    std::string value = "<untouched>";
    return GetProfileString(kSettingsFolder, key, &value, kSettingsFile) ? value : "<none>";
  }
  bool Set(const char* key, const char* value) {
    return SetProfileString(kSettingsFolder, key, value, kSettingsFile);
  }
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    // Hidden names too: a temporary left behind would be one.
    while (dirent* e = readdir(dir))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(dir);
    return names;
  }

  testsupport::TempDir tmp;
  platform::ScopedStorageSandbox sandbox;
  std::string folder, file;
};

TEST_F(SettingsFile, LooksKeysUpByTheFirstLineThatStartsWithKeyAndEquals) {
  Holds(
      "Pane10=/ten\n"
      "Pane1=/one\n"
      "showheader=5\n"
      "ShowHeader =6\n"
      "Empty=\n"
      "Formula=a=b=c\n"
      "junk line\n"
      "\n"
      "Twice=first\n"
      "Twice=second\n"
      "Cr=abc\r\n"
      "Last=no newline");
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"Pane1", "/one"},       {"Pane10", "/ten"},     {"ShowHeader", "<none>"},
      {"Empty", ""},           {"Formula", "a=b=c"},   {"Twice", "first"},
      {"Cr", "abc\r"},         {"Last", "no newline"}, {"Missing", "<none>"},
      {"junk line", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.key), c.value) << c.key;
}

TEST_F(SettingsFile, WithoutAFileOrItsFoldersReadsFindNothingAndTheFirstWriteMakesThem) {
  // A fresh account: not even the settings folder above ours.
  const std::string settings = platform::native_folders().settings;
  rmdir(settings.c_str());
  struct stat st;
  ASSERT_NE(stat(settings.c_str(), &st), 0);
  EXPECT_EQ(Get("bgRed"), "<none>");
  EXPECT_NE(stat(folder.c_str(), &st), 0) << "reading made the folder";
  // In a child bounded in time: a failure would wait on its alert.
  EXPECT_EQ(testsupport::runInChildWithin(20, [&] { return Set("bgRed", "255") ? 1 : 0; }), 1)
      << "0: the first write failed; -1: it waited past 20 s";
  EXPECT_EQ(readFile(file), "bgRed=255\n");
}

// Another program (or another window) rewriting the file in place, to the
// same length and with its modification time put back: the next lookup
// reads what is there now.
TEST_F(SettingsFile, AnOutsideRewriteIsWhatTheNextLookupFinds) {
  Holds("bgRed=255\nsbRed=200\n");
  EXPECT_EQ(Get("bgRed"), "255");
  struct stat before;
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  ASSERT_TRUE(writeFile(file, "bgRed=000\nsbRed=200\n"));
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(Get("bgRed"), "000");
  EXPECT_TRUE(Set("sbRed", "100"));
  EXPECT_EQ(Get("sbRed"), "100");
}

TEST_F(SettingsFile, RewritingAKeyChangesOnlyItsFirstLineAndKeepsTheMode) {
  const std::string before = "Left=10\nbgRed=255\njunk\nTwice=1\nTwice=2\nTop=20\nLast=x";
  Holds(before);
  chmod(file.c_str(), 0600);
  EXPECT_TRUE(Set("bgRed", "0"));
  EXPECT_TRUE(Set("Twice", "3"));
  EXPECT_EQ(readFile(file), "Left=10\nbgRed=0\njunk\nTwice=3\nTwice=2\nTop=20\nLast=x");
  EXPECT_TRUE(Set("bgRed", "255"));
  EXPECT_TRUE(Set("Twice", "1"));
  EXPECT_EQ(readFile(file), before);
  // A new key follows a last line that had no newline on a line of its own.
  EXPECT_TRUE(Set("New", "v"));
  EXPECT_EQ(readFile(file), before + "\nNew=v\n");
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Zubrant.pref"});

  // The independent reader agrees: only the new line differs.
  std::string old = tmp.file("old.pref");
  ASSERT_TRUE(writeFile(old, before));
  EXPECT_EQ(testsupport::runOutput((testsupport::python3() + " ") + PREFREAD + " --changed " + old +
                                   " " + file),
            "+ New=v\n");
}

TEST_F(SettingsFile, RefusesValuesAndKeysThatWouldMakeOtherLines) {
  Holds("A=1\n");
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"A", "x\nB=2"}, {"A", "x\r"}, {"B", "\n"}, {"", "1"}, {"A=B", "1"}, {"A\n", "1"},
  };
  for (const Case& c : cases) EXPECT_FALSE(Set(c.key, c.value)) << c.key << "/" << c.value;
  EXPECT_EQ(readFile(file), "A=1\n");
}

TEST_F(SettingsFile, AFailedWriteReturnsFalseAndLeavesTheOldFile) {
  Holds("A=1\nB=2\n");
  // The file-size limit stops the write even for root, as a full disk
  // would; the process lives on to say so.
  const int written = testsupport::runInChildWithin(20, [&] {
    struct rlimit small = {16, 16};
    setrlimit(RLIMIT_FSIZE, &small);
    return Set("A", "a value far longer than sixteen bytes") ? 1 : 0;
  });
  EXPECT_EQ(written, 0);
  EXPECT_EQ(readFile(file), "A=1\nB=2\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Zubrant.pref"});
}

// A FIFO in the file's place (or a link to one) reads as no file and takes
// no write: nothing waits for a writer that never comes.
TEST_F(SettingsFile, AFifoInThePlaceOfTheFileNeverHangsAndIsNeverTaken) {
  mkdir(folder.c_str(), 0755);
  const std::string fifo = tmp.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link to a FIFO" : "a FIFO");
    unlink(file.c_str());
    ASSERT_EQ(link ? symlink(fifo.c_str(), file.c_str()) : mkfifo(file.c_str(), 0644), 0);
    const int outcome = testsupport::runInChildWithin(20, [&] {
      std::string value;
      const bool read = GetProfileString(kSettingsFolder, "A", &value, kSettingsFile);
      const bool made = CreatePrefFile(kSettingsFolder, kSettingsFile);
      const bool written = Set("A", "1");
      return (read ? 1 : 0) | (made ? 2 : 0) | (written ? 4 : 0);
    });
    EXPECT_EQ(outcome, 0) << "1 read, 2 made, 4 written; -1 hung";
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

// A file of one long line: at the limit it is read, one byte above it reads
// as none and takes no write.
TEST_F(SettingsFile, AFileAboveTheLimitReadsAsNoneAndTakesNoWrite) {
  for (size_t size : {kSettingsLimit, kSettingsLimit + 1}) {
    SCOPED_TRACE(size);
    const std::string bytes = "A=" + std::string(size - 2, 'x');
    Holds(bytes);
    EXPECT_EQ(Get("A"), size > kSettingsLimit ? "<none>" : bytes.substr(2));
    EXPECT_EQ(Set("B", "1"), size <= kSettingsLimit);
    EXPECT_EQ(readFile(file), size > kSettingsLimit ? bytes : bytes + "\nB=1\n");
  }
}

TEST_F(SettingsFile, SeveralKeysGoInOneRewriteOrNotAtAll) {
  Holds("A=1\nkeep=me\n");
  EXPECT_TRUE(SetProfileStrings(kSettingsFolder, {{"B", "2"}, {"A", "3"}}, kSettingsFile));
  EXPECT_EQ(readFile(file), "A=3\nkeep=me\nB=2\n");
  EXPECT_FALSE(SetProfileStrings(kSettingsFolder, {{"A", "4"}, {"C", "x\ny"}}, kSettingsFile));
  EXPECT_EQ(readFile(file), "A=3\nkeep=me\nB=2\n");
}

TEST_F(SettingsFile, ALinkAtThePathIsWrittenThroughToItsTarget) {
  std::string target = tmp.file("real.pref");
  ASSERT_TRUE(writeFile(target, "A=1\n"));
  mkdir(folder.c_str(), 0755);
  ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
  EXPECT_EQ(Get("A"), "1");
  EXPECT_TRUE(Set("A", "2"));
  EXPECT_EQ(readFile(target), "A=2\n");
  struct stat st;
  ASSERT_EQ(lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
