// The whole game, headless, with injected keys: a fresh run with "setup"
// opens the setup menu and writes "setup.dat" in the settings folder, a game is played until rows
// clear and it is over, its score is entered in the high scores with a
// typed name, Option+C writes numbered captures, and the program quits
// through its own exit, keeping the new high score in "setup.dat"; a hostile "vrlx.dat" ends it
// with the alert and status 1, leaving "setup.dat" alone.
#include <gtest/gtest.h>

#include <AppDefs.h>
#include <ClockSource.h>
#include <MediaRoster.h>
#include <TestKit.h>
#include <Window.h>

#include "GameCore.h"
#include "Menus.h"
#include "QVApp.h"
#include "QVDisplay.h"
#include "QVKeys.h"
#include "QVTimers.h"
#include "QVWindow.h"
#include "VrlxFiles.h"
#include "boundedthread.h"

#include <peer.h>
#include <PathMap.h>
#include <tempdir.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <optional>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Platform raw key codes.
enum {
  kRawEscape = 0x01,
  kRawEnter = 0x47,
  kRawUp = 0x57,
  kRawDown = 0x62,
  kRawLeft = 0x61,
  kRawRight = 0x63,
  kRawC = 0x4e,
  kRawLeftOption = 0x66,
  kRawT = 0x2b,
  kRawE = 0x29,
  kRawS = 0x3d,
};

bool waitUntil(std::function<bool()> condition, bigtime_t timeout = 20000000) {
  int32 id = test_kit::AddIdlePredicate(condition);
  bool reached = test_kit::WaitUntilIdle(timeout);
  test_kit::RemoveIdlePredicate(id);
  return reached && condition();
}

// Until the key thread has made a whole pass after now.
bool keyThreadSaw() {
  const uint32 start = qv_keyPasses;
  return waitUntil([start] { return qv_keyPasses - start >= 2; });
}

void keyDown(uint32 raw) {
  test_kit::KeyDown(qv_win, raw);
  keyThreadSaw();
}

void keyUp(uint32 raw) {
  test_kit::KeyUp(qv_win, raw);
  keyThreadSaw();
}

// A key pressed and released; the menus act on the release and take it
// from the history when they do.
bool menuKey(uint32 raw) {
  keyDown(raw);
  keyUp(raw);
  return waitUntil([] { return last_key() == 0; });
}

bool lineIs(int32 line, const char* text) { return strcmp(menu_strings[line], text) == 0; }

int32 dealt() {
  int32 count = 0;
  for (int32 n : piece_nums) count += n;
  return count;
}

// ---- A small player: the placement with the fewest holes, then low ----

struct Placement {
  int32 rotation = 0, x = 0;
  double rating = -1e9;
};

double rate(const uint8* well) {
  int32 holes = 0, heights = 0, full = 0, bumps = 0, last = -1;
  for (int32 x = 0; x < kBoardWidth; x++) {
    int32 top = kBoardHeight;
    for (int32 y = 0; y < kBoardHeight; y++) {
      if (well[y * kBoardWidth + x]) {
        if (top == kBoardHeight) top = y;
      } else if (top < y) {
        holes++;
      }
    }
    const int32 height = kBoardHeight - top;
    heights += height;
    if (last >= 0) bumps += abs(height - last);
    last = height;
  }
  for (int32 y = 0; y < kBoardHeight; y++) {
    bool row = true;
    for (int32 x = 0; x < kBoardWidth; x++) row = row && well[y * kBoardWidth + x];
    full += row;
  }
  return 8.0 * full - 4.0 * holes - 0.5 * heights - 0.3 * bumps;
}

Placement choosePlacement(int32 piece, int32 spawnX, int32 spawnY) {
  Placement best;
  for (int32 rotation = 0; rotation < 4; rotation++) {
    if (check_piece_colision(spawnX, spawnY, rotation, piece)) continue;
    for (int32 x = -3; x < kBoardWidth + 3; x++) {
      if (check_piece_colision(x, spawnY, rotation, piece)) continue;
      int32 y = spawnY;
      while (!check_piece_colision(x, y + 1, rotation, piece)) y++;
      uint8 well[kBoardHeight * kBoardWidth];
      memcpy(well, board, sizeof well);
      for (int32 c = 0; c < kPieceCells; c++) {
        const int32 cx = x + piece_def[piece][rotation][c][0];
        const int32 cy = y + piece_def[piece][rotation][c][1];
        if (cy >= 0) well[cy * kBoardWidth + cx] = 1;
      }
      const double rating = rate(well);
      if (rating > best.rating) best = Placement{rotation, x, rating};
    }
  }
  return best;
}

// Presses `raw` until `done` holds, at most `tries` times.
void steer(uint32 raw, std::function<bool()> done, int tries) {
  for (int i = 0; i < tries && !done(); i++) {
    keyDown(raw);
    keyUp(raw);
  }
}

// Plays the current piece to the chosen place and drops it.
void playPiece() {
  const int32 count = dealt();
  const Placement place = choosePlacement(current_piece, current_x_pos, current_y_pos);
  steer(
      kRawUp, [&] { return current_rotate == place.rotation; }, 4);
  const uint32 direction = place.x < current_x_pos ? kRawLeft : kRawRight;
  steer(
      direction, [&] { return current_x_pos == place.x; }, kBoardWidth);
  keyDown(kRawDown);
  waitUntil([count] { return dealt() != count || explode_line_on != -1; });
  keyUp(kRawDown);
}

// The game with its timers running fast from the start: the title
// pictures and the menus' fades go by on the ticks. The game's own install
// then finds the timers running and keeps their speed; a test sets the
// real speed for what it plays.
void oldmainOnFastTicks(int argc, char** argv) {
  install_timer();
  QV_SetTimerSpeed(1000);
  oldmain(argc, argv);
}

// The application on its own thread, running the game in `folder`.
class LiveGame {
 public:
  LiveGame(const std::string& folder, const std::vector<std::string>& arguments) {
    getcwd(fHome, sizeof fHome);
    for (const std::string& argument : arguments) fArguments.push_back(strdup(argument.c_str()));
    fArguments.push_back(nullptr);
    targc = (int)arguments.size();
    targv = fArguments.data();
    media_kit::SetAudioOutputPresent(false);
    // A program's count of captures, numbered once per process: each game
    // here writes its own from the first number, as a fresh run does.
    qv_capnum = 0;
    qv_capture = 0;
    qv_gameRoutine = oldmainOnFastTicks;
    fApp = new QV_App(kVrellixSignature);
    chdir(folder.c_str());  // the program's folder: the game's files
  }
  ~LiveGame() {
    if (!Join()) {
      ADD_FAILURE() << "the application's Run had not ended 30 s after it was asked to quit";
      return;  // the runner's guard names the hang and ends the run
    }
    delete fApp;
    qv_gameRoutine = nullptr;
    for (char* argument : fArguments) free(argument);
    chdir(fHome);
  }
  void Run() {
    fRunner.emplace("the application's Run", [this] {
      fApp->Run();
      fRunEnded = true;
    });
  }
  // Runs on the calling thread until the application quits.
  void RunHere() { fApp->Run(); }
  // False when the application had not ended 30 s after it was asked to
  // quit. The end is waited for as the program's idle, so that a clock
  // that moves while the program is waited for lets its threads finish.
  bool Join() {
    return !fRunner ||
           (waitUntil([this] { return fRunEnded.load(); }, 30000000) && fRunner->joinWithin(30));
  }

 private:
  std::atomic<bool> fRunEnded{false};
  char fHome[PATH_MAX];
  std::vector<char*> fArguments;
  QV_App* fApp;
  std::optional<testsupport::BoundedThread> fRunner;
};

std::string builtArchive() { return readFile(std::string(VRELLIX_DATA) + "/vrlx.dat"); }

TEST(LiveGame, AFreshSetupRunPlaysAGameToItsEndAndCapturesFrames) {
  REQUIRE_TOOL("python3", "python3");
  REQUIRE_TOOL("pnmfile", "netpbm");
  TempDir folder;
  platform::ScopedStorageSandbox sandbox(folder.path());
  ASSERT_TRUE(writeFile(folder.file("vrlx.dat"), builtArchive()));
  // The game's time moves only while the test waits for it and all of the
  // game waits: its timers, key polls and drawing keep their pace against
  // each other and against the player, however busy the machine.
  platform::ScopedVirtualClock clock;
  clock.AdvanceWhileWaited(true);
  {
    LiveGame game(folder.path(), {"Vrellix", "setup"});
    game.Run();

    // The setup menu, and the settings written with their defaults.
    ASSERT_TRUE(waitUntil([] { return qv_win != nullptr && lineIs(2, "Play Game"); }));
    test_kit::Focus(qv_win);
    const std::string setup = setup_path();
    ASSERT_EQ(178u, readFile(setup).size());
    const std::string check =
        "import struct,sys\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "f=struct.unpack('<5s4i5B3i'+'20sii'*5,d)\n"
        "assert len(d)==178 and f[0]==b'VrLx\\0',f[0]\n"
        "assert f[2]==44100 and f[3]==1 and f[4]==1,f[1:5]\n"
        "assert f[5:10]==(208,203,205,30,200),f[5:10]\n"
        "assert f[13].rstrip(b'\\0')==b'Morvy' and f[14:16]==(100000,100),f[13:16]\n";
    ASSERT_TRUE(writeFile(folder.file("check.py"), check));
    EXPECT_EQ(
        0, testsupport::run(testsupport::python3() + " " + folder.file("check.py") + " " + setup));

    // "Play Game", then "New Game" from the main menu.
    ASSERT_TRUE(menuKey(kRawDown));
    ASSERT_TRUE(menuKey(kRawDown));
    ASSERT_TRUE(menuKey(kRawEnter));
    ASSERT_TRUE(waitUntil([] { return lineIs(0, "New Game") && lineIs(6, "Exit Game"); }));
    ASSERT_TRUE(menuKey(kRawEnter));
    ASSERT_TRUE(waitUntil([] { return explode_line_on == -1 && dealt() > 0; }));
    QV_SetTimerSpeed(14285);  // the player steers at the game's own pace
    // The table is lowered, as a player's first "setup.dat" would have it,
    // so that this game's few rows enter it: the game reads it only once
    // the game is over.
    for (high_score& entry : high_scores) {
      entry.score = 0;
      entry.lines = 0;
    }

    // Option+C turns captures on, then off again.
    keyDown(kRawLeftOption);
    keyDown(kRawC);
    keyUp(kRawC);
    const std::string second = folder.file("Capture001.ppm");
    EXPECT_TRUE(waitUntil([&second] { return access(second.c_str(), F_OK) == 0; }));
    keyDown(kRawC);
    keyUp(kRawC);
    keyUp(kRawLeftOption);
    EXPECT_EQ(0, qv_capture.load()) << "off again";

    // Left alone, the piece falls at the game's own pace: at the first
    // level a row every 64 steps, a step a tick, 70 ticks a second.
    {
      const int32 count = dealt(), top = current_y_pos;
      const bigtime_t start = system_time();
      ASSERT_TRUE(waitUntil([start] { return system_time() >= start + 5 * 64 * 14285; }));
      EXPECT_EQ(count, dealt()) << "still the first piece";
      EXPECT_NEAR(top + 5, current_y_pos, 1) << "rows fallen in 320 ticks";
    }

    // Rows are cleared, then the pieces only fall until the game is over.
    for (int piece = 0; piece < 60 && lines == 0 && explode_line_on == -1; piece++) playPiece();
    EXPECT_GT(lines, 0) << "rows cleared";
    EXPECT_GT(score, 0);
    QV_SetTimerSpeed(1000);
    keyDown(kRawDown);
    ASSERT_TRUE(waitUntil([] { return explode_line_on == -2; }, 120000000)) << "game over";
    keyUp(kRawDown);

    // Escape: the high scores, where the score takes the first row and a
    // name is typed (Enter ends it), then the main menu's "Exit Game".
    const int32 finalScore = score, finalLines = lines;
    ASSERT_TRUE(menuKey(kRawEscape));
    ASSERT_TRUE(waitUntil([] { return lineIs(6, "Return to Main Menu"); }));
    for (uint32 raw : {kRawT, kRawE, kRawS, kRawT, kRawEnter}) ASSERT_TRUE(menuKey(raw));
    ASSERT_TRUE(waitUntil([] { return strcmp(high_scores[0].name, "test") == 0; }));
    EXPECT_EQ(finalScore, high_scores[0].score);
    EXPECT_EQ(finalLines, high_scores[0].lines);
    ASSERT_TRUE(menuKey(kRawEnter));
    ASSERT_TRUE(waitUntil([] { return lineIs(0, "New Game") && lineIs(6, "Exit Game"); }));
    for (int i = 0; i < 8 && menu_current_y_pos != 6; i++) {
      const int32 before = menu_current_y_pos;
      ASSERT_TRUE(menuKey(menu_current_y_pos < 6 ? kRawDown : kRawUp));
      ASSERT_TRUE(waitUntil([before] { return menu_current_y_pos != before; }));
    }
    ASSERT_TRUE(menuKey(kRawEnter));
    // The game's own exit quits the application.
    ASSERT_TRUE(game.Join())
        << "the application's Run had not ended 30 s after it was asked to quit";
  }
  EXPECT_EQ(178u, readFile(setup_path()).size());
  const std::string kept =
      "import struct,sys\n"
      "f=struct.unpack('<5s4i5B3i'+'20sii'*5,open(sys.argv[1],'rb').read())\n"
      "print(f[13].rstrip(b'\\0').decode(), f[14] > 0)\n";
  ASSERT_TRUE(writeFile(folder.file("kept.py"), kept));
  EXPECT_EQ("test True\n", testsupport::runOutput(testsupport::python3() + " " +
                                                  folder.file("kept.py") + " " + setup_path()))
      << "the new high score is kept";
  for (const char* name :
       {"D_MainMain task", "KeyTask", "timer task", "timer task2", "Display Task"})
    EXPECT_EQ(B_NAME_NOT_FOUND, find_thread(name)) << name;

  // The captures read as 320 x 240 pictures in both peers.
  for (const char* name : {"Capture000.ppm", "Capture001.ppm"}) {
    const std::string path = folder.file(name);
    EXPECT_NE(std::string::npos, testsupport::runOutput("pnmfile " + path).find("320 by 240"))
        << name;
    EXPECT_EQ("320x240", testsupport::runOutput(testsupport::imageMagick() + " " + path +
                                                " -format %wx%h info:"))
        << name;
  }
}

// Prints the alerts shown, for the parent to read: the child ends in
// exit(1) inside the game.
void printAlerts() {
  for (const test_kit::Offered& alert : test_kit::TakeAlertLog())
    fprintf(stderr, "alert: %s\n", alert.text.c_str());
}

TEST(LiveGame, AHostileArchiveEndsTheGameWithTheAlertAndStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string archive = builtArchive();
  ASSERT_GT(archive.size(), 4096u);
  auto offset = [&archive](int entry) {
    int32 value;
    memcpy(&value, archive.data() + 4 + 4 * entry, 4);
    return (size_t)value;
  };
  auto put = [](std::string& data, size_t at, int32 value) { memcpy(&data[at], &value, 4); };
  struct Hostile {
    const char* what;
    std::function<void(std::string&)> spoil;
  };
  // Each spoils an entry the game reads while it starts (the game picture
  // is entry 1).
  const Hostile cases[] = {
      {"truncated", [&](std::string& a) { a.resize(offset(7) + 5000); }},
      {"33 entries", [&](std::string& a) { put(a, 0, 33); }},
      {"an offset past the end", [&](std::string& a) { put(a, 4 + 4 * 8, (int32)a.size() + 10); }},
      {"a packed length past the work buffer",
       [&](std::string& a) { put(a, offset(1) + kPaletteBytes, kVrlxWorkBuffer + 1); }},
      {"67 glyphs", [&](std::string& a) { put(a, offset(5), 67); }},
      {"an RLE overrun", [&](std::string& a) { put(a, offset(1) + kPaletteBytes, 3); }},
      // The sound entries are read while sound runs (the silent device).
      {"a sample entry without a sample",
       [&](std::string& a) { a.replace(offset(kFirstSampleEntry), 64, 64, '\0'); }},
      {"music entries without modules",
       [&](std::string& a) {
         for (int entry = kFirstMusicEntry; entry < kFirstSampleEntry; entry++)
           a.replace(offset(entry), 2000, 2000, '\0');
       }},
  };
  // Valid settings (so that the setup menu does not open), with values of
  // their own.
  std::string settings("VrLx", 5);
  auto add = [&settings](int32 value, int bytes) {
    settings.append(reinterpret_cast<const char*>(&value), bytes);
  };
  for (int32 value : {1, 22050, 0, 1}) add(value, 4);
  for (int32 key : {208, 203, 205, 30, 200}) add(key, 1);
  for (int32 value : {50, 40, 3}) add(value, 4);
  for (int place = 0; place < kHighScoreCount; place++) {
    std::string name = "Kept" + std::to_string(place);
    name.resize(kHighScoreNameBytes, '\0');
    settings += name;
    add(9000 - 1000 * place, 4);
    add(90 - 10 * place, 4);
  }
  ASSERT_EQ((size_t)kSetupFileSize, settings.size());
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    platform::ScopedStorageSandbox sandbox(folder.path());
    std::string spoilt = archive;
    c.spoil(spoilt);
    ASSERT_TRUE(writeFile(folder.file("vrlx.dat"), spoilt));
    ASSERT_TRUE(writeFile(setup_path(), settings));
    EXPECT_EXIT(
        {
          alarm(60);  // a game that runs on instead is a failure, not a hang
          test_kit::AnswerAlert(0);
          atexit(printAlerts);
          LiveGame game(folder.path(), {"Vrellix"});
          game.RunHere();
        },
        ::testing::ExitedWithCode(1), "alert: Error reading vrlx\\.dat\\.");
    EXPECT_EQ(settings, readFile(setup_path())) << "untouched";
  }
}

}  // namespace
