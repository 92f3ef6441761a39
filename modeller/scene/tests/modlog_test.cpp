// The log file: where "logFile" puts it, its exact lines, the cut of long
// formatted lines (plain text and vectors are written whole), a folder it cannot be written in, and a new run
// overwriting it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "edit3d.h"
#include "modlog.h"
#include "scenetest.h"

// A settings table holding only "logFile" (when given) for one test.
class ScopedLogSetting {
 public:
  // With a null folder the new table stays empty, which stands for the setting being absent.
  explicit ScopedLogSetting(const char *folder) {
    saved_ = edit3dResource;
    edit3dResource = newResourceTable(8);
    if (folder) resourceTableAddElem(edit3dResource, newStringResource("logFile", folder));
  }
  ~ScopedLogSetting() {
    // The test's own table is freed while the global still points to it; putting the saved pointer
    // back first would lose it.
    freeResourceTable(edit3dResource);
    edit3dResource = saved_;
  }

 private:
  resourceTableDef *saved_;
};

// Runs in another current folder for one test.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::string &folder) {
    // The old folder has to be read before chdir, or the destructor would return to the new one.
    EXPECT_NE(getcwd(saved_, sizeof saved_), nullptr);
    EXPECT_EQ(chdir(folder.c_str()), 0);
  }
  ~ScopedCurrentFolder() { EXPECT_EQ(chdir(saved_), 0); }

 private:
  char saved_[4096];
};

static std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  size_t at = 0, end;
  // Text after the last newline is dropped: "a\nb" gives just "a", so a line counts once its end
  // is written.
  while ((end = text.find('\n', at)) != std::string::npos) {
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

TEST(ModelerLog, WritesEachLineAsCalledBetweenItsHeaderAndFooter) {
  testsupport::TempDir dir;
  ScopedLogSetting setting(dir.path().c_str());
  initModelerLogFile();
  auto linesNow = [&] { return linesOf(testsupport::readFile(dir.file("modeler.log"))).size(); };
  // The header is three lines: version, start time and a blank. The file is read while the log is
  // still open, so text held in a buffer would be missed.
  EXPECT_EQ(linesNow(), 3u);  // each write is flushed at once
  vector3d v = {1, 2.5f, -3};
  addModelerLogFile("object: add cube");
  EXPECT_EQ(linesNow(), 4u);
  add2ModelerLogFile("load file : %s", "scene.3de");
  addIntModelerLogFile("undo: %d back", 3);
  addFfvalModelerLogFile("tools: scale %g", 2.5f);
  addVectorModelerLogFile("vertex: move to ", &v);
  std::string longName(400, 'x');
  add2ModelerLogFile("load file : %s", longName.c_str());
  addModelerLogFile(longName.c_str());
  addVectorModelerLogFile(longName.c_str(), &v);
  // Three header lines and eight calls.
  EXPECT_EQ(linesNow(), 11u);
  closeModelerLogFile();
  addModelerLogFile("after the end");  // nothing
  std::vector<std::string> lines = linesOf(testsupport::readFile(dir.file("modeler.log")));
  // The 11 lines so far, the end line and a blank one; a line written after closing would make 14.
  // It asserts because the indexes below go up to 12.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("###Trelliant version: [A-Z][a-z]{2} [ 0-9]\\d \\d{4}, "
                                                    "\\d\\d:\\d\\d:\\d\\d")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("###Trelliant start at: \\w{3} \\w{3} .*\\d{4}"))) << lines[1];
  EXPECT_EQ(lines[2], "");
  std::vector<std::string> body(lines.begin() + 3, lines.begin() + 11);
  // "load file : " takes 12 characters, so 243 of the 400 x's fit in a line cut at 255. The vector
  // writer puts a space of its own before the bracket, hence two after "move to".
  EXPECT_EQ(body,
            (std::vector<std::string>{"object: add cube", "load file : scene.3de", "undo: 3 back", "tools: scale 2.5",
                                      "vertex: move to  (1, 2.5, -3)", "load file : " + longName.substr(0, 255 - 12),
                                      longName, longName + " (1, 2.5, -3)"}));
  EXPECT_TRUE(std::regex_match(lines[11], std::regex("###Trelliant end at: .*\\d{4}"))) << lines[11];
  EXPECT_EQ(lines[12], "");
  // the next run starts a new log
  initModelerLogFile();
  closeModelerLogFile();
  // Three header and two footer lines; appending to the 13 old ones would give 18.
  EXPECT_EQ(linesOf(testsupport::readFile(dir.file("modeler.log"))).size(), 5u);
}

TEST(ModelerLog, TheSettingNamesTheFolderWithOrWithoutItsSlash) {
  testsupport::TempDir dir;
  std::string deep = dir.path();
  for (int i = 0; i < 3; i++) {  // a folder longer than any fixed path buffer
    deep += "/" + std::string(200, 'a' + i);
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  for (const std::string &folder : {dir.path(), dir.path() + "/", deep}) {
    ScopedLogSetting setting(folder.c_str());
    initModelerLogFile();
    addModelerLogFile("here");
    closeModelerLogFile();
    std::string path = folder + (folder.back() == '/' ? "" : "/") + "modeler.log";
    EXPECT_EQ(linesOf(testsupport::readFile(path))[3], "here") << folder;
    // The first two folders are the same place, so a log left behind could satisfy the next round.
    unlink(path.c_str());
  }
  // without the setting: the current folder
  ScopedLogSetting none(nullptr);
  // Declared after dir, so it is destroyed first and the process has left the folder by the time
  // dir goes.
  ScopedCurrentFolder here(dir.path());
  initModelerLogFile();
  closeModelerLogFile();
  EXPECT_FALSE(testsupport::readFile(dir.file("modeler.log")).empty());
}

TEST(ModelerLog, AFolderThatCannotBeWrittenGivesNoLogAndNoError) {
  testsupport::TempDir dir;
  ScopedLogSetting setting(dir.file("missing/folder").c_str());
  initModelerLogFile();
  addModelerLogFile("nowhere");
  // Plain and formatted writers and the close must all cope with a log that did not open.
  addIntModelerLogFile("%d", 1);
  closeModelerLogFile();
  EXPECT_TRUE(testsupport::readFile(dir.file("missing/folder/modeler.log")).empty());
}
