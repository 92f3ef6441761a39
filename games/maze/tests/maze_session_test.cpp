// Start-up and quit over the data the tools make, and over hostile copies of
// it: every fatal data error stops the start and leaves "Mazlo Data" as it
// was. The data files read take the game's data type, and the advice about
// the screen comes until the player asks it not to.
#include "FatalRecorder.h"
#include "Levels.h"
#include "MazeSession.h"

#include <Mime.h>
#include <Node.h>
#include <NodeInfo.h>
#include <PathMap.h>
#include <TestKit.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <deadline.h>
#include <hostile.h>
#include <peer.h>
#include <tempdir.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A missing or unreadable file gives "", the same as an empty one, so the callers compare sizes or
// contents rather than look for an error.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream data;
  data << in.rdbuf();
  return data.str();
}

// The stream is a temporary that ends with the statement, which flushes and closes the file before
// the next step reads it. An existing file is emptied first, so no old tail stays behind shorter
// data.
void writeAll(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// A copy of the game's data beside a settings folder.
class GameFolders {
 public:
  GameFolders() {
    std::string pattern = testsupport::tempFolder() + "/maze-session-XXXXXX";
    // mkdtemp replaces the X's inside pattern's own buffer and returns a pointer to it, hence the
    // mutable data().
    fRoot = mkdtemp(pattern.data());
    // app ends in "/" and settings does not, so tests write app + "Pelk Anim" but settings +
    // "/Mazlo Data". StartSession is given both in just these forms.
    app = fRoot + "/app/";
    settings = fRoot + "/settings";
    testsupport::run("mkdir -p " + testsupport::shellQuote(app) + " " +
                     testsupport::shellQuote(settings));
    // The copy starts from inside the data folder so that the relative names land directly under
    // app. Tests spoil these copies and leave the made data as it is.
    testsupport::run("cd " MAZE_DATA
                     " && cp -r 'Pelk Graphics' 'Pelk Graphics Big' 'Pelk Anim' "
                     "'Pelk Levels' " +
                     testsupport::shellQuote(app));
  }
  // This also removes what a session wrote into settings, so the next GameFolders starts without
  // preferences.
  ~GameFolders() { testsupport::run("rm -rf " + testsupport::shellQuote(fRoot)); }
  std::string app, settings;

 private:
  std::string fRoot;
};

TEST(MazeSession, AStartWithoutPreferencesUsesDefaultsAndWritesThemAtQuit) {
  FatalRecorder fatal;
  GameFolders folders;
  MazeSession session;
  ASSERT_TRUE(StartSession(&session, folders.app.c_str(), folders.settings.c_str(), 1024))
      << fatal.Last();
  // With no file in the settings folder, the top score of 10000 can come only from the defaults.
  // Other tests use the same number to tell defaults from preferences that were read.
  EXPECT_EQ(session.prefs.scores[0].score, 10000);
  EXPECT_EQ(gLevels.fileCount, 1);
  session.prefs.startLevel = 1;
  ASSERT_TRUE(EndSession(&session));
  std::string data = readAll(folders.settings + "/Mazlo Data");
  // The size has to hold before data[54] is looked at: if quit wrote nothing, readAll gives "" and
  // that index would lie outside the string. Byte 54 must then carry the startLevel of 1 set after
  // the start.
  ASSERT_EQ(data.size(), kPrefsFileSize);
  EXPECT_EQ(data[54], 1);
}

// An application folder one byte longer than the game keeps stops the start
// with a message: cut short (its last "/" dropped) it would name other files,
// here links to a whole copy of the data.
TEST(MazeSession, AnApplicationFolderTooLongIsRefusedRatherThanCut) {
  FatalRecorder fatal;
  GameFolders folders;
  std::string deep = folders.settings + "/deep";
  while (1023 - deep.size() > 101) deep += "/" + std::string(100, 'd');
  // The loop adds 101 bytes a pass while more than 101 are left, so 1 to 101 remain for the last
  // "/" and name. If deep starts at 42 bytes, 981 are left; nine passes leave 72, filled by "/"
  // and 71 e's. The subtraction is unsigned, so deep must start below 1023 bytes.
  const std::string parent = deep;
  const std::string last(1023 - deep.size() - 1, 'e');
  deep += "/" + last;
  ASSERT_EQ(deep.size(), 1023u);
  testsupport::run("mkdir -p " + testsupport::shellQuote(deep));
  // The links stand beside the last folder, not in it: their names are the e's run together with
  // the item, as in "eeePelk Anim". That is the path a folder name cut to 1023 bytes would
  // produce, so a start that cut it would find all its data and return true.
  for (const char* item : {"Pelk Graphics", "Pelk Graphics Big", "Pelk Anim", "Pelk Levels"})
    ASSERT_EQ(symlink((folders.app + item).c_str(), (parent + "/" + last + item).c_str()), 0)
        << item;
  MazeSession session;
  // The added "/" makes 1024 bytes, one more than fits.
  EXPECT_FALSE(StartSession(&session, (deep + "/").c_str(), folders.settings.c_str(), 1024));
  EXPECT_NE(fatal.Last().find("too long"), std::string::npos) << fatal.Last();
}

// The stored type of the file at path, "" when it has none.
std::string TypeOf(const std::string& path) {
  BNode node(path.c_str());
  BNodeInfo info(&node);
  // GetType takes no length and may fill B_MIME_TYPE_LENGTH bytes, so the buffer must be that big.
  // It is read only after B_OK, since a failed call leaves it unset.
  char type[B_MIME_TYPE_LENGTH];
  return info.GetType(type) == B_OK ? type : "";
}

TEST(MazeSession, TheDataFilesReadTakeTheGamesDataType) {
  FatalRecorder fatal;
  GameFolders folders;
  const std::string levels = folders.app + "Pelk Levels/Pelk Levels";
  {
    // The levels file starts with a wrong type, so the check below shows that an existing type is
    // replaced and not just a lacking one filled in. The inner scope closes the node before the
    // session opens the file.
    BNode node(levels.c_str());
    BNodeInfo info(&node);
    ASSERT_EQ(info.SetType("text/plain"), B_OK) << "the file system keeps types";
  }
  MazeSession session;
  ASSERT_TRUE(StartSession(&session, folders.app.c_str(), folders.settings.c_str(), 1024))
      << fatal.Last();
  // A width of 1024 makes the start read the big sheet, so that one gets the type and "Pelk
  // Graphics" does not. The scripts are sampled at numbers 128 and 201.
  for (const char* file : {"Pelk Graphics Big", "Pelk Anim/XSheet 128", "Pelk Anim/XSheet 201",
                           "Pelk Levels/Pelk Levels"})
    EXPECT_EQ(TypeOf(folders.app + file), "application/x-Mazlo_Deluxe-data") << file;
  EXPECT_EQ(TypeOf(folders.app + "Pelk Graphics"), "")
      << "the small sheet, not read, stays as it was";
  EXPECT_TRUE(EndSession(&session));
}

TEST(MazeSession, TheScreenAdviceComesUntilThePlayerDeclinesIt) {
  // Advice is due when the space is not B_CMAP8, the width is under 800 or the height under 600,
  // unless bit 0 of flags is set. 800 x 600 itself is enough; 799 or 599 is not. Button 1 sets bit
  // 0. The 0x80 row shows that another bit neither silences the alert nor gets lost.
  const struct {
    const char* what;
    color_space space;
    int32 width, height;
    uint8 flags;
    int32 answer;  // the button chosen; -1: no alert
    uint8 flagsAfter;
  } cases[] = {
      {"8-bit 800 x 600", B_CMAP8, 800, 600, 0, -1, 0},
      {"8-bit 1024 x 768", B_CMAP8, 1024, 768, 0, -1, 0},
      {"32-bit, got it", B_RGB32, 1024, 768, 0, 0, 0},
      {"32-bit, don't tell me again", B_RGB32, 1024, 768, 0, 1, 1},
      {"8-bit but 799 wide", B_CMAP8, 799, 600, 0, 1, 1},
      {"8-bit but 599 high", B_CMAP8, 800, 599, 0x80, 0, 0x80},
      {"told not to", B_RGB32, 640, 480, 1, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_kit::ScopedRecording recording;
    GamePrefs prefs;
    DefaultPrefs(&prefs);
    prefs.flags = c.flags;
    // The answer is queued before the call because the alert is put up and answered inside
    // AdviseOnScreen.
    if (c.answer >= 0) test_kit::AnswerAlert(c.answer);
    AdviseOnScreen(&prefs, c.space, c.width, c.height);
    const std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
    EXPECT_EQ(prefs.flags, c.flagsAfter);
    if (c.answer < 0) {
      EXPECT_TRUE(alerts.empty());
      continue;
    }
    // This stops the test before alerts[0] is read from an empty list.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].type, B_INFO_ALERT);
    EXPECT_EQ(alerts[0].text,
              "Mazlo Deluxe runs best in an 8-bits (256 colors), 800x600 or bigger workspace.");
    EXPECT_EQ(alerts[0].labels, (std::vector<std::string>{"Got It", "Don't Tell Me Again"}));
  }
}

TEST(MazeSession, AFifoInPlaceOfThePreferencesStartsOnDefaultsWithoutWaiting) {
  GameFolders folders;
  const std::string prefs = folders.settings + "/Mazlo Data";
  ASSERT_EQ(mkfifo(prefs.c_str(), 0600), 0);
  // A writer that holds the FIFO open and never writes: even a read would
  // wait for ever.
  const int writer = open(prefs.c_str(), O_RDWR | O_CLOEXEC);
  // Opening for reading and writing returns at once, where write-only would wait for a reader.
  ASSERT_GE(writer, 0);
  // The start runs in a child with 30 seconds to finish, so a wait on the FIFO becomes a failed
  // result instead of a stuck test run. The child reports by exit code: 1 for no start, 2 for
  // wrong scores or a failed quit.
  const int started = testsupport::runInChildWithin(30, [&] {
    FatalRecorder fatal;
    MazeSession session;
    if (!StartSession(&session, folders.app.c_str(), folders.settings.c_str(), 1024)) return 1;
    return session.prefs.scores[0].score == 10000 && EndSession(&session) ? 0 : 2;
  });
  // The writer stays open until the child is done; closed sooner, it would give a reader end of
  // file and hide a wait.
  close(writer);
  EXPECT_EQ(started, 0) << "start-up went on with defaults and quit saved them";
  struct stat st;
  ASSERT_EQ(lstat(prefs.c_str(), &st), 0);
  // This must stop the test before readAll: opening a FIFO that has no writer would block.
  ASSERT_TRUE(S_ISREG(st.st_mode)) << "the defaults took the FIFO's place";
  EXPECT_EQ(readAll(prefs).size(), kPrefsFileSize);
}

// Whatever lies at the preferences' name, the start goes on with the
// defaults and leaves it as it was.
TEST(MazeSession, HostileEntriesAtThePreferencesNameStartOnDefaultsAndStay) {
  GameFolders folders;
  const std::string prefs = folders.settings + "/Mazlo Data";
  for (const testsupport::HostileKind& hostile : testsupport::kHostileKinds) {
    SCOPED_TRACE(hostile.name);
    std::string why;
    // The same name is used for each kind in turn, so the entry is removed at the end of each
    // pass, by rm -rf because it may be a folder.
    const testsupport::Planted planted = testsupport::plantHostile(prefs, hostile, &why);
    ASSERT_NE(planted, testsupport::Planted::kFailed) << why;
    if (planted == testsupport::Planted::kSkipped) continue;
    const std::string before = testsupport::describeEntry(prefs);
    // The child does not call EndSession: quitting saves the preferences, and here the entry has
    // to stay as planted.
    const int started = testsupport::runInChildWithin(testsupport::kHangSeconds, [&] {
      FatalRecorder fatal;
      MazeSession session;
      if (!StartSession(&session, folders.app.c_str(), folders.settings.c_str(), 1024)) return 1;
      return session.prefs.scores[0].score == 10000 ? 0 : 2;
    });
    EXPECT_EQ(started, 0) << "1: no start; 2: not the defaults; -1: hung";
    EXPECT_EQ(testsupport::describeEntry(prefs), before);
    testsupport::run("rm -rf " + testsupport::shellQuote(prefs));
  }
}

TEST(MazeSession, HostileDataEndsInOneFatalErrorAndKeepsThePreferences) {
  // Builds the 48 bytes in front of the levels: the count in bytes 4 and 5, high byte first, and
  // the four-letter kind at 40. A count of 2 gives 00 02, and -1 gives ff ff.
  auto header = [](int16 count, const char* kind) {
    std::string h(48, '\0');
    h[4] = (char)((uint16)count >> 8);
    h[5] = (char)(count & 0xff);
    h.replace(40, 4, kind);
    return h;
  };
  const struct {
    const char* what;
    std::function<void(const std::string& app)> spoil;
    std::string fatal;  // after the app folder is put in for %s
  } cases[] = {
      {"sheet truncated",
       [](const std::string& app) {
         // Half the file keeps the header readable and loses pixels, so the failure comes at the
         // bitmap and not at the header as in the next case.
         std::string s = readAll(app + "Pelk Graphics");
         writeAll(app + "Pelk Graphics", s.substr(0, s.size() / 2));
       },
       "MazloApp $ Cannot create main bitmap."},
      {"sheet without a header",
       [](const std::string& app) { writeAll(app + "Pelk Graphics", "short"); },
       "BitmapGrabber $ Cannot read file header."},
      {"sheet narrower than its frames",
       [](const std::string& app) {
         std::string s = readAll(app + "Pelk Graphics");
         // Same pixels, declared 28 pixels tall: the second row of frames is gone.
         const unsigned char bottom[4] = {0x41, 0xd8, 0, 0};  // 27.0f
         // A rectangle's edges are both inside it, so a bottom of 27.0 means rows 0 to 27, which
         // is 28.
         s.replace(12, 4, (const char*)bottom, 4);
         writeAll(app + "Pelk Graphics", s);
       },
       "BitmapGrabber $ Sheet too small for sequence 1000."},
      {"script at 0 frames per second",
       [](const std::string& app) {
         std::string s = readAll(app + "Pelk Anim/XSheet 130");
         s[24] = s[25] = 0;
         writeAll(app + "Pelk Anim/XSheet 130", s);
       },
       "PelkWindow $ Cannot properly read '@Pelk Anim/XSheet 130'."},
      {"script frame beyond its sequence",
       [](const std::string& app) {
         std::string s = readAll(app + "Pelk Anim/XSheet 191");  // red ghost going down
         s[28] = 0, s[29] = 18;
         writeAll(app + "Pelk Anim/XSheet 191", s);
       },
       "PelkWindow $ Cannot properly read '@Pelk Anim/XSheet 191'."},
      {"script missing",
       [](const std::string& app) { remove((app + "Pelk Anim/XSheet 201").c_str()); },
       "PelkWindow $ Cannot access '@Pelk Anim/XSheet 201'."},
      {"levels of another kind",
       [&](const std::string& app) {
         // One level takes 300 bytes, so count and length agree here and only the kind is wrong.
         writeAll(app + "Pelk Levels/Pelk Levels", header(1, "Frog") + std::string(300, '\0'));
       },
       "PelkWindow $ No level files available in '@Pelk Levels'."},
      {"levels short",
       [&](const std::string& app) {
         // Two levels need 600 bytes; 599 is one short.
         writeAll(app + "Pelk Levels/Pelk Levels", header(2, "Defa") + std::string(599, '\0'));
       },
       "PelkWindow $ No level files available in '@Pelk Levels'."},
      {"no levels",
       [&](const std::string& app) {
         writeAll(app + "Pelk Levels/Pelk Levels", header(0, "Defa"));
       },
       "PelkWindow $ No level files available in '@Pelk Levels'."},
      {"minus one levels",
       [&](const std::string& app) {
         writeAll(app + "Pelk Levels/Pelk Levels", header(-1, "Cust") + std::string(300, '\0'));
       },
       "PelkWindow $ No level files available in '@Pelk Levels'."},
      {"a cell of 81",
       [&](const std::string& app) {
         // 150 + 1 + 149 makes one whole level of 300 cells, so nothing but the value 0x51, which
         // is 81, can be refused. The folder holds a single level file, which is why refusing it
         // ends in "No level files available".
         writeAll(app + "Pelk Levels/Pelk Levels",
                  header(1, "Defa") + std::string(150, '\0') + '\x51' + std::string(149, '\0'));
       },
       "PelkWindow $ No level files available in '@Pelk Levels'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FatalRecorder fatal;
    GameFolders folders;
    GamePrefs prefs;
    DefaultPrefs(&prefs);
    // These values differ from the defaults, so the score of 424242 checked below proves that the
    // file was read before the fatal error.
    prefs.startLevel = 3;
    prefs.scores[0].score = 424242;
    ASSERT_TRUE(WritePrefs((folders.settings + "/Mazlo Data").c_str(), prefs));
    const std::string before = readAll(folders.settings + "/Mazlo Data");
    c.spoil(folders.app);

    MazeSession session;
    // At 640 the start reads "Pelk Graphics", the sheet that the first three cases spoil.
    EXPECT_FALSE(StartSession(&session, folders.app.c_str(), folders.settings.c_str(), 640));
    std::string want = c.fatal;
    // The "@" stands for the application folder with its final "/", so "@Pelk Levels" becomes the
    // full path. Messages without it are compared as they are.
    size_t at = want.find('@');
    if (at != std::string::npos) want.replace(at, 1, folders.app);
    EXPECT_EQ(fatal.Texts().size(), 1u);
    EXPECT_EQ(fatal.Last(), want);
    EXPECT_EQ(session.prefs.scores[0].score, 424242) << "the preferences were read";
    // Quitting after a failed start must not save: the file has to match the bytes taken before
    // it.
    EndSession(&session);
    EXPECT_EQ(readAll(folders.settings + "/Mazlo Data"), before);
  }
}

TEST(MazeSession, StartUpDeletesOnlyTheGamesOwnObsoleteType) {
  testsupport::TempDir temp;
  // Declared after temp, the sandbox ends first, while its folder still exists.
  platform::ScopedStorageSandbox sandbox{temp.path()};
  for (const char* type : {"data/x-Mazlo_Deluxe", "audio/x-STrk"})
    ASSERT_EQ(BMimeType(type).Install(), B_OK) << type;
  RemoveObsoleteTypes();
  EXPECT_FALSE(BMimeType("data/x-Mazlo_Deluxe").IsInstalled());
  EXPECT_TRUE(BMimeType("audio/x-STrk").IsInstalled());
  // "data" was not installed by name above; it came with its subtype and has to outlast it.
  EXPECT_TRUE(BMimeType("data").IsInstalled());
  RemoveObsoleteTypes();  // nothing left to do
  EXPECT_TRUE(BMimeType("audio/x-STrk").IsInstalled());
}

}  // namespace
