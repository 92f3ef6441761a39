// The menus driven by a fake clock and a scripted key table: navigation,
// the setup record, volumes, key redefinition, high-score entry, the text
// and dot drawing over the built archive's font and shapes, and the device
// list against the module player's own driver order.
#include <gtest/gtest.h>

#include "Effects.h"
#include "GameCore.h"
#include "Menus.h"
#include "QVDisplay.h"
#include "QVDraw.h"
#include "QVKeys.h"
#include "QVSound.h"
#include "VrlxFiles.h"

#include <PathMap.h>
#include <tempdir.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

using testsupport::TempDir;

namespace {

// One scripted input: after `wait` ticks, press and release a key (tap),
// press it only (hold) or release it (let go).
enum Action { kTap, kHold, kLetGo };
// The wait counts from the input before, or from play() for the first one. `code` is one of the
// game's own key codes, as QV_KeyDown takes them.
struct Input {
  int32 wait;
  Action action;
  int32 code;
};

// Enough ticks for a page to scale in, or for a pulse to come to rest.
const int32 kGap = 70;

// The front is the next input to arrive and gUntilNext counts down the ticks left for that one
// alone, so the two are set together, in play() and after each delivery.
std::deque<Input> gScript;
int32 gUntilNext = 0;
// Counted from SetUp and not from play(), so all the cases of one test share the limit of 200000.
int32 gTicks = 0;

// The fake clock: one tick of timer thread 2 a wait; the script's next
// input arrives when due. The display thread empties the dirty list meanwhile.
int32 scriptedTick(int32 since) {
  // A menu loop whose script has run out would wait for a key for ever. This call is where the
  // test gets control back, so the limit turns such a hang into an abort, which ends the whole
  // test program.
  if (++gTicks > 200000) {
    fprintf(stderr, "the menu never returned\n");
    abort();
  }
  // With a wait of 70 the input arrives on the 70th call. The count is lowered before the test, so
  // waits of 0 and 1 both mean the very next tick. At most one input arrives a tick.
  if (!gScript.empty() && --gUntilNext <= 0) {
    const Input input = gScript.front();
    gScript.pop_front();
    // A tap makes both calls within one tick, so no menu step runs between the press and the
    // release. Input that must be seen as held needs kHold, with a later kLetGo.
    if (input.action != kLetGo) QV_KeyDown(input.code);
    if (input.action != kHold) QV_KeyUp(input.code);
    if (!gScript.empty()) gUntilNext = gScript.front().wait;
  }
  (void)since;
  single_timer_handler2();  // timer thread 2's tick: a music fade step, the counter
  // The count comes back at once, whatever `since` was, so a wait takes no real time and a menu
  // runs the same steps on a slow machine as on a fast one.
  return vrt_counter;
}

// Taps of the codes, kGap ticks apart.
std::vector<Input> taps(std::initializer_list<int32> codes) {
  std::vector<Input> list;
  // The first tap has its wait too, so lists joined with + keep the gap between the last input of
  // one and the first of the next.
  for (int32 code : codes) list.push_back({kGap, kTap, code});
  return list;
}

// The shown frame: a 32-bit direct window's target, the menu bar's rows
// above the picture.
std::vector<uint32> gFrame;

// The built archive's font, shapes and menu picture, the sine table, the
// display thread drawing into gFrame, a black game picture, the key table
// and the scripted clock; no game runs.
class Menus : public ::testing::Test {
 protected:
  // Runs once for all the tests of the fixture. The archive is opened before the font and the
  // picture are set up from it, and the whole window description is filled in before the display
  // thread starts to read it.
  static void SetUpTestSuite() {
    ASSERT_EQ(vrlx_init(VRELLIX_DATA "/vrlx.dat"), 0);
    init_sinwave(0);
    init_menu_font();
    init_menu();
    ASSERT_TRUE(QV_SetBaseDimensions(kPictureWidth, kPictureHeight, 8));
    // qv_buffer keeps the address of this storage while the display thread draws, so gFrame must
    // not be resized after this.
    gFrame.assign((size_t)kPictureWidth * (kPictureHeight + QV_MENU_ROWS), 0);
    qv_buffer = (uint8*)gFrame.data();
    // In bytes: 320 pixels of 4 bytes make rows of 1280.
    qv_bpr = kPictureWidth * 4;
    qv_depthclass = 4;
    qv_mag = 1;
    qv_winmode = QV_MODE_DIRECT;
    qv_numclip = 1;
    // The corners are inclusive, hence the - 1: the picture's 240 rows are QV_MENU_ROWS to
    // QV_MENU_ROWS + 239 of the frame.
    qv_clip[0] = QVRect{0, QV_MENU_ROWS, kPictureWidth - 1, kPictureHeight + QV_MENU_ROWS - 1};
    qv_stopDis = 1;
    QV_StartDisplayTask();
    // Once this is drawn the thread runs (stopping it earlier could be lost).
    QV_UpdateDisplayPartial(0, 0, 15, 15, nullptr);
    QV_WaitForUpdate();
  }
  // Stopping the thread quits "Write ben" for the rest of the process.
  static void TearDownTestSuite() { QV_StopDisplayTask(); }
  // Points the game's globals at this test's own picture and clock and puts the settings back to
  // their defaults, so that no test depends on what the one before left. A test sets its own
  // values after this.
  void SetUp() override {
    screen.assign(kPictureBytes, 0);
    savedScreen = virtual_screen;
    virtual_screen = screen.data();
    clear_block_array();
    savedWait = effects_wait_tick;
    effects_wait_tick = scriptedTick;
    gScript.clear();
    gTicks = 0;
    install_kb_isr();
    // Many scripts end with Escape still held. Without this the next test would begin with that
    // key down.
    memset(keys, 0, 256);
    clear_last_keys();
    set_default_config();
    can_return_to_game = 0;
    starting_level = 0;
    flip_pages(1);
  }
  // `screen` dies with the fixture object, so virtual_screen must stop pointing into it here.
  void TearDown() override {
    effects_wait_tick = savedWait;
    virtual_screen = savedScreen;
  }
  // Loads the script for the next menu call and drops what is left of the last one. Nothing is
  // delivered yet: the inputs arrive from scriptedTick once the menu, called after this on the
  // same thread, starts to wait.
  void play(const std::vector<Input>& inputs) {
    gScript.assign(inputs.begin(), inputs.end());
    gUntilNext = gScript.empty() ? 0 : gScript.front().wait;
  }
  // A pixel of the 8-bit picture, one byte each, row after row. There is no range check: x must be
  // 0 to 319 and y 0 to 239.
  uint8 at(int32 x, int32 y) const { return screen[(size_t)(y * kPictureWidth + x)]; }
  std::vector<uint8> screen;
  uint8* savedScreen = nullptr;
  int32 (*savedWait)(int32) = nullptr;
};

// `a` is taken by value, so the script passed in is left as it was. A braced list cannot be an
// operand of +, which is why the tests spell out std::vector<Input>{...} when they join one.
std::vector<Input> operator+(std::vector<Input> a, const std::vector<Input>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const int32 kEnter = kMenuKeyEnter, kUp = kMenuKeyUp, kDown = kMenuKeyDown;

// ---- Navigation ----

TEST_F(Menus, TheMainMenuWrapsAndItsChoicesGiveTheirModes) {
  struct Case {
    const char* what;
    int32 game;
    std::vector<Input> keys;
    int32 mode;
    int32 cursor;
    int32 start = 0;  // the cursor left by the visit before
  };
  // Without a game there are seven lines, 0 to 6. Six Downs reach Exit Game, the seventh wraps to
  // 0 and keypad 2 goes on to 1, Options. Two keypad 8s go from 0 to 6 and then 5, Credits. With a
  // game there is an eighth line, so Up from 0 gives 7.
  const Case cases[] = {
      {"New Game", 0, taps({kEnter}), MENU_NEW_GAME, 0},
      // "Return to Game" chosen last, the game has ended since.
      {"a cursor past the last line starts on the first", 0, taps({kEnter}), MENU_NEW_GAME, 0, 7},
      {"on the last line it stays there", 0, taps({kEnter}), MENU_EXIT, 6, 6},
      {"up from the first line wraps to Exit Game", 0, taps({kUp, kEnter}), MENU_EXIT, 6},
      {"down from Exit Game wraps to New Game", 0,
       taps({kDown, kDown, kDown, kDown, kDown, kDown, kDown, kMenuKeyPad2, kEnter}), MENU_OPTIONS,
       1},
      {"keypad 8 moves up", 0, taps({kMenuKeyPad8, kMenuKeyPad8, kEnter}), MENU_CREDITS, 5},
      {"High Scores", 0, taps({kDown, kDown, kDown, kDown, kEnter}), MENU_HIGH_SCORES, 4},
      {"with a game the eighth line returns to it", 1, taps({kUp, kEnter}), MENU_RETURN, 7},
      {"with a game Escape returns to it", 1, {{kGap, kHold, kMenuKeyEscape}}, MENU_RETURN, 0},
      {"without a game Escape does nothing", 0,
       std::vector<Input>{{kGap, kHold, kMenuKeyEscape}, {kGap, kLetGo, kMenuKeyEscape}} +
           taps({kEnter}),
       MENU_NEW_GAME, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case may leave Escape held, and a key held on entry does not act until it is released,
    // which would upset the next case that uses it.
    memset(keys, 0, 256);
    can_return_to_game = c.game;
    menu_current_y_pos = c.start;
    play(c.keys);
    EXPECT_EQ(main_menu(), c.mode);
    EXPECT_EQ(menu_current_y_pos, c.cursor);
    EXPECT_EQ(std::string(menu_strings[6]), "Exit Game");
    EXPECT_EQ(std::string(menu_strings[7]), c.game ? "Return to Game" : "");
  }
}

TEST_F(Menus, TheLevelLineCountsUpAndWrapsAfterNine) {
  starting_level = 8;
  menu_current_y_pos = 3;
  play(taps({kEnter, kEnter, kEnter, kUp, kUp, kUp, kEnter}));
  EXPECT_EQ(main_menu(), MENU_NEW_GAME);
  EXPECT_EQ(starting_level, 1);
  EXPECT_EQ(std::string(menu_strings[3]), "Level 1");
}

TEST_F(Menus, TheMusicLineCyclesThroughTheSixTitlesAndBecomesTheStartingMusic) {
  // Without a started driver the music calls do nothing; the archive is
  // opened from the current folder.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(VRELLIX_DATA), 0);
  starting_music = 4;
  current_music = 4;
  menu_current_y_pos = 2;
  play(taps({kEnter, kEnter, kEnter, kEnter, kUp, kUp, kEnter}));
  EXPECT_EQ(main_menu(), MENU_NEW_GAME);
  // The current folder belongs to the whole process, so it is put back before the results are
  // checked.
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(starting_music, 2) << "5, then 0, 1 and 2";
  EXPECT_EQ(current_music, 2);
  EXPECT_EQ(std::string(menu_strings[2]), std::string("Music:`") + music_titles[2] + "'");
}

TEST_F(Menus, EscapeHeldFromThePageBeforeDoesNotActUntilReleased) {
  // With a game to return to, an Escape that acted would give MENU_RETURN. Getting MENU_NEW_GAME
  // from the later Enter shows that the held key was passed over.
  can_return_to_game = 1;
  QV_KeyDown(kMenuKeyEscape);  // still held from the options page
  play(std::vector<Input>{{kGap, kLetGo, kMenuKeyEscape}} + taps({kEnter}));
  EXPECT_EQ(main_menu(), MENU_NEW_GAME);
}

// ---- Options and keyboard ----

TEST_F(Menus, VolumesFollowTheHeldArrowsOneAStepWithin0To100) {
  struct Case {
    const char* what;
    int32 line;
    int32 code;
    // How long the key is held, and so how many steps the volume can take.
    int32 ticks;
    int32 start;
    int32 music, effects;
  };
  const Case cases[] = {
      {"right raises the music", 0, kMenuKeyRight, 5, 50, 55, 50},
      {"keypad 6 stops at 100", 0, kMenuKeyPad6, 200, 50, 100, 50},
      {"left lowers the effects", 1, kMenuKeyLeft, 7, 50, 50, 43},
      {"keypad 4 stops at 0", 1, kMenuKeyPad4, 200, 50, 50, 0},
      {"the keyboard line holds no volume", 2, kMenuKeyRight, 5, 50, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    music_volume = sound_fx_volume = c.start;
    std::vector<Input> script;
    for (int32 k = 0; k < c.line; k++) script = script + taps({kDown});
    // The wait of the release is the time held: with 5 ticks the key is down for five steps and 50
    // becomes 55. With 200 ticks the volume meets its limit after 50 steps and has to stay there.
    script = script + std::vector<Input>{{kGap, kHold, c.code}, {c.ticks, kLetGo, c.code}};
    for (int32 k = c.line; k < 3; k++) script = script + taps({kMenuKeyDown});
    script = script + taps({kEnter});  // "Back To Main Menu"
    play(script);
    EXPECT_EQ(options_menu(), MENU_MAIN);
    EXPECT_EQ(music_volume, c.music);
    EXPECT_EQ(sound_fx_volume, c.effects);
    char line[40];
    snprintf(line, sizeof line, "Sound FX Volume:%d", (int)c.effects);
    // The line's text must show the volume as it ended, not as it was when the page opened.
    EXPECT_EQ(std::string(menu_strings[1]), line);
    EXPECT_EQ(std::string(menu_strings[2]), "Keyboard Setup");
  }
}

TEST_F(Menus, OptionsLeadToTheKeyboardPageAndEscapeToTheMainMenu) {
  play(taps({kDown, kDown, kEnter}));
  EXPECT_EQ(options_menu(), MENU_KEYBOARD);
  // A second visit with a new script. Escape is up on entry, so this press acts.
  play({{kGap, kHold, kMenuKeyEscape}});
  EXPECT_EQ(options_menu(), MENU_MAIN);
}

TEST_F(Menus, TheKeyboardPageStoresTheNextReleasedKeyButNeverEscape) {
  // Rotate Left (line 3) waits; Escape is ignored while it waits; Space is
  // taken; then Down (line 0) takes Right's code, already in use, and
  // Rotate Right (line 4, the last before "Back") takes Tab (15).
  play(taps({kDown, kDown, kDown, kEnter, kMenuKeyEscape, kMenuKeySpace, kUp, kUp, kUp, kEnter,
             kMenuKeyRight, kUp, kUp, kEnter, 15}) +
       std::vector<Input>{{kGap, kHold, kMenuKeyEscape}});
  EXPECT_EQ(keyboard_menu(), MENU_MAIN);
  const uint8 expected[5] = {205, 203, 205, kMenuKeySpace, 15};
  EXPECT_EQ(std::vector<uint8>(key_struct, key_struct + 5),
            std::vector<uint8>(expected, expected + 5));
  // These key names are four characters wide, so "Tab" carries a space at its end.
  EXPECT_EQ(std::string(menu_strings[3]), "Rotate Left:Spce");
  EXPECT_EQ(std::string(menu_strings[0]), "Down:Rght");
  EXPECT_EQ(std::string(menu_strings[4]), "Rotate Right:Tab ");
}

TEST_F(Menus, TheKeyboardPageGoesBackToOptions) {
  // Up from the first line wraps to "Back", which leads to the options page, while Escape on this
  // page leads to the main menu.
  play(taps({kUp, kEnter}));
  EXPECT_EQ(keyboard_menu(), MENU_OPTIONS);
}

// ---- Setup ----

TEST_F(Menus, TheSetupPageChangesTheSetupRecord) {
  struct Case {
    const char* what;
    int32 device, rate, stereo;
    std::vector<Input> keys;
    int32 mode;
    int32 deviceAfter, rateAfter, stereoAfter;
    const char* deviceLine;
  };
  // The lines are device, stereo, Play Game and Quit, so Up from the first line is Quit. A rate
  // outside the list moves up to the next one in it, as 20,000 does to 22,050, and one above the
  // list's end comes down to 44,100. A device outside 0 to 2 becomes 0.
  const Case cases[] = {
      {"Play Game keeps the record", 2, 44100, 1, taps({kDown, kDown, kEnter}), MENU_RETURN, 2,
       44100, 1, "BeOS Sound"},
      {"the device wraps from 2 to 0", 2, 44100, 1, taps({kEnter, kDown, kDown, kEnter}),
       MENU_RETURN, 0, 44100, 1, "Autodetect"},
      {"None, then stereo flips", 0, 22050, 1, taps({kEnter, kDown, kEnter, kDown, kEnter}),
       MENU_RETURN, 1, 22050, 0, "None"},
      {"Quit", 1, 11025, 0, taps({kUp, kEnter}), MENU_EXIT, 1, 11025, 0, "None"},
      {"48,000 becomes 44,100; Escape plays",
       2,
       48000,
       1,
       {{kGap, kHold, kMenuKeyEscape}},
       MENU_RETURN,
       2,
       44100,
       1,
       "BeOS Sound"},
      {"20,000 becomes the next rate of the list",
       2,
       20000,
       1,
       {{kGap, kHold, kMenuKeyEscape}},
       MENU_RETURN,
       2,
       22050,
       1,
       "BeOS Sound"},
      {"a device outside the list shows Autodetect", 9, 44100, 1, taps({kDown, kDown, kEnter}),
       MENU_RETURN, 0, 44100, 1, "Autodetect"},
      {"so does the first past it", 3, 44100, 1, taps({kDown, kDown, kEnter}), MENU_RETURN, 0,
       44100, 1, "Autodetect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rate cases end with Escape held, and the next case must start with it up.
    memset(keys, 0, 256);
    sound_device = c.device;
    mix_rate = c.rate;
    stereo_flag = c.stereo;
    play(c.keys);
    EXPECT_EQ(setup_menu(), c.mode);
    EXPECT_EQ(sound_device, c.deviceAfter);
    EXPECT_EQ(mix_rate, c.rateAfter);
    EXPECT_EQ(stereo_flag, c.stereoAfter);
    EXPECT_EQ(std::string(menu_strings[0]), c.deviceLine);
    EXPECT_EQ(std::string(menu_strings[1]), c.stereoAfter ? "Stereo" : "Mono");
  }
}

TEST_F(Menus, AVisitToTheSetupPageWritesTheSetupFile) {
  TempDir dir;
  platform::ScopedStorageSandbox sandbox(dir.path());
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // A pattern makes a shifted picture show. As 320 % 7 is 5, each row also starts on another value
  // than the row above.
  for (int32 i = 0; i < kPictureBytes; i++) screen[(size_t)i] = (uint8)(i % 7);
  // The copy is taken before the visit, since the menu draws into `screen` itself.
  const std::vector<uint8> game = screen;
  stereo_flag = 1;
  // Mono, then Play Game, once the fades and the page's scale-in are over.
  play(std::vector<Input>{{300, kTap, kDown}} + taps({kEnter, kDown, kEnter}));
  menu_handler(MENU_SETUP);
  ASSERT_EQ(chdir(previous), 0);

  EXPECT_EQ(screen, game) << "the game picture is put back";
  // The display thread fills gFrame, so its pixels can be compared only after it has finished the
  // last update.
  QV_WaitForUpdate();
  for (int32 y : {0, 100, 239}) {
    for (int32 x : {0, 161, 319}) {
      // The frame has QV_MENU_ROWS rows above the picture and holds colours, not palette indexes.
      // At 161,100 the picture's index is 100 * 320 + 161 = 32161, and 32161 % 7 = 3, so the frame
      // must show palette entry 3.
      EXPECT_EQ(gFrame[(size_t)((y + QV_MENU_ROWS) * kPictureWidth + x)],
                QV_palette[game[(size_t)(y * kPictureWidth + x)]])
          << "shown at " << x << "," << y;
    }
  }
  FILE* file = fopen(setup_path().c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // Larger than the 178 bytes expected, so that a file that is too long fails the length check
  // instead of being cut to fit.
  uint8 data[200];
  const size_t length = fread(data, 1, sizeof data, file);
  fclose(file);
  // Must stop the test when it fails: the bytes past `length` were not filled in.
  ASSERT_EQ(length, 178u);
  // Five bytes, the closing zero included. Four 32-bit numbers follow: device at 5, rate at 9 and
  // the stereo flag at 13. They are stored low byte first, so one byte is enough to check a small
  // value.
  EXPECT_EQ(memcmp(data, "VrLx", 5), 0);
  EXPECT_EQ(data[13], 0) << "stereo flag off";
  EXPECT_EQ(data[5], 2) << "device";
}

// ---- High scores ----

TEST(NameEntry, KeysTypeCapitalsOnlyWithExactlyOneOfShiftAndCapsLock) {
  struct Case {
    const char* what;
    int32 code;
    bool shift;
    int32 caps;
    const char* before;
    const char* after;
    int32 capsAfter;
    int32 result;
  };
  const Case cases[] = {
      {"a letter", 30, false, 0, "", "a", 0, 0},
      {"shift gives a capital", 16, true, 0, "a", "aQ", 0, 0},
      {"caps lock gives a capital", 50, false, 1, "", "M", 1, 0},
      {"caps lock and shift give lower case", 44, true, 1, "", "z", 1, 0},
      {"digits in keyboard order", 11, true, 0, "x", "x0", 0, 0},
      {"space", kMenuKeySpace, false, 0, "ab", "ab ", 0, 0},
      {"caps lock flips", kMenuKeyCapsLock, false, 1, "ab", "ab", 0, 0},
      {"backspace removes the last", kMenuKeyBackspace, false, 0, "ab", "a", 0, 0},
      {"backspace on nothing", kMenuKeyBackspace, false, 0, "", "", 0, 0},
      {"backspace on one character", kMenuKeyBackspace, false, 0, "a", "", 0, 0},
      // The ends of the alphabet in capitals.
      {"shift gives A", 30, true, 0, "", "A", 0, 0},
      {"caps lock gives Z", 44, false, 1, "", "Z", 1, 0},
      {"a key without a character", 59, false, 0, "ab", "ab", 0, 0},
      {"a key without a character keeps a full name", 59, false, 0, "abcdefghij", "abcdefghij", 0,
       0},
      // The ends of the rows of character keys not typed above.
      {"the first digit", 2, false, 0, "ab", "ab1", 0, 0},
      {"the top row's last", 25, false, 0, "ab", "abp", 0, 0},
      {"the middle row's last", 38, false, 0, "ab", "abl", 0, 0},
      {"the tenth character is added", 31, false, 0, "abcdefghi", "abcdefghis", 0, 0},
      {"the eleventh character replaces the tenth", 31, false, 0, "abcdefghij", "abcdefghis", 0, 0},
      {"Enter ends", kMenuKeyEnter, false, 0, "ab", "ab", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name sits in a record after other data, which no key may touch.
    char record[1 + kHighScoreNameMax + 1];
    // Backspace on an empty name is the risk here: a step back without a check would write over
    // this byte.
    record[0] = '#';
    char* name = record + 1;
    snprintf(name, kHighScoreNameMax + 1, "%s", c.before);
    // A copy, because name_entry_key flips the state through the pointer and the case is const.
    int32 caps = c.caps;
    EXPECT_EQ(name_entry_key(name, c.code, c.shift, &caps), c.result);
    EXPECT_EQ(std::string(name), c.after);
    EXPECT_EQ(caps, c.capsAfter);
    EXPECT_EQ(record[0], '#') << "the data before the name was overwritten";
  }

  // Every key of the game's key codes, those beside the rows of
  // characters included, types its row's character or nothing.
  struct Row {
    int32 first;
    const char* characters;
  } rows[] = {{2, "1234567890"}, {16, "qwertyuiop"}, {30, "asdfghjkl"}, {44, "zxcvbnm"}};
  // Goes through the codes between and beyond the rows as well, such as 26, just after "p", and
  // 51, just after "m", where reading one place too far in a row would show.
  for (int32 code = 0; code < 256; code++) {
    // These three end or edit the name, or change the caps state, and the cases above cover them.
    if (code == kMenuKeyEnter || code == kMenuKeyBackspace || code == kMenuKeyCapsLock) continue;
    std::string typed = "ab";
    if (code == kMenuKeySpace) typed += ' ';
    // Code 18 lies in the row that starts at 16, at place 18 - 16 = 2, so it types "e". A code in
    // no row leaves "ab" as it is.
    for (const Row& row : rows)
      if (code >= row.first && code < row.first + (int32)strlen(row.characters))
        typed += row.characters[code - row.first];
    char name[kHighScoreNameMax + 1] = "ab";
    int32 caps = 0;
    EXPECT_EQ(name_entry_key(name, code, false, &caps), 0) << "code " << code;
    EXPECT_EQ(std::string(name), typed) << "code " << code;
  }
}

TEST_F(Menus, ANewHighScoreIsPlacedAndItsTypedNameStored) {
  struct Case {
    const char* what;
    int32 score;
    std::vector<Input> keys;
    std::vector<std::string> names;
  };
  // In the first three cases one Enter ends the name and a second leaves the page. In the last no
  // name is asked for, so the "a" goes nowhere and a single Enter leaves. Codes 20, 18, 31 and 20
  // are t, e, s and t. The entry pushed below the fifth place drops out of the table.
  const Case cases[] = {
      {"between the second and third, shifted first letter",
       12000,
       std::vector<Input>{{kGap, kHold, kMenuKeyShiftLeft}} + taps({20}) +
           std::vector<Input>{{kGap, kLetGo, kMenuKeyShiftLeft}} +
           taps({18, 31, 20, kEnter, kEnter}),
       {"Morvy", "Tilba", "Test", "Fenno", "Oska"}},
      {"equal to the third goes fourth; backspace",
       10000,
       taps({30, 48, kMenuKeyBackspace, 46, kEnter, kEnter}),
       {"Morvy", "Tilba", "Fenno", "ac", "Oska"}},
      {"a new best moves every entry down",
       200000,
       taps({2, kEnter, kEnter}),
       {"1", "Morvy", "Tilba", "Fenno", "Oska"}},
      {"not above the fifth is only shown",
       3000,
       taps({30, kEnter}),
       {"Morvy", "Tilba", "Fenno", "Oska", "Dreb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before has changed the table, and each case counts its places from the default one.
    set_default_config();
    memset(keys, 0, 256);
    score = c.score;
    lines = 7;
    play(c.keys);
    EXPECT_EQ(high_scores_menu(1), MENU_MAIN);
    std::vector<std::string> names;
    for (const high_score& entry : high_scores) names.push_back(entry.name);
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(Menus, TheHighScorePageWithoutEntryLeavesOnEscape) {
  play({{kGap, kHold, kMenuKeyEscape}});
  EXPECT_EQ(high_scores_menu(0), MENU_MAIN);
  // The second column holds the scores and the third the lines: the first entry's score and the
  // fifth entry's lines are checked.
  EXPECT_EQ(std::string(menu_strings_2[0]), "100000");
  EXPECT_EQ(std::string(menu_strings_3[4]), "15");
}

// ---- Credits ----

TEST_F(Menus, CreditsTurnTheirPagesUntilEscapeAndListTheMusic) {
  // A page takes 48 steps in, 299 held and 48 out; Escape on the fifth.
  play({{4 * (48 + 299 + 48) + 100, kHold, kMenuKeyEscape}});
  EXPECT_EQ(credits_menu(), MENU_MAIN);
  EXPECT_EQ(std::string(menu_strings[0]), "Music");
  for (int32 music = 0; music < kMusicCount; music++) {
    char line[40];
    snprintf(line, sizeof line, "Music:`%s'", music_titles[music]);
    EXPECT_EQ(std::string(menu_strings[1 + music]), line);
  }
}

TEST_F(Menus, MusicTitlesAreTheArchiveModulesOwn) {
  for (int32 music = 0; music < kMusicCount; music++) {
    ASSERT_GE(vrlx_open(kFirstMusicEntry + music), 0);
    // One byte more than is read: a title may fill all 20 bytes, and the zero left after them ends
    // the string.
    char title[21] = {};
    ASSERT_EQ(vrlx_read(title, 20), 0);
    EXPECT_STREQ(title, music_titles[music]);
  }
  vrlx_close();
}

// ---- Text ----

TEST_F(Menus, GlyphsFillTheirCellScaledFromTheBottomRow) {
  // The table's numbers start at 1, with 0 for a character without a glyph, hence the - 1.
  const uint8* glyph = menu_font + (size_t)(xlat_table[(uint8)'A'] - 1) * kGlyphBytes;
  struct Case {
    int32 size;
    int32 cellRow;   // from the bottom
    int32 glyphRow;  // -1: cleared
  };
  // A glyph has 12 rows, stored from the bottom up, and size 48 draws them unscaled. The row shown
  // is cellRow * 48 / size, rounded down: at 64, row 15 gives 11 and row 4 gives 3; at 32, row 7
  // gives 10. Row 8 at 32 gives 12, past the glyph, so it is cleared.
  const Case cases[] = {
      {48, 0, 0},   {48, 11, 11}, {48, 12, -1}, {48, 15, -1},
      {64, 15, 11}, {64, 4, 3},   {32, 7, 10},  {32, 8, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " row " << c.cellRow);
    // A value other than the 0 of a cleared pixel, so that an untouched pixel can be told from one
    // written with 0.
    std::fill(screen.begin(), screen.end(), 77);
    draw_menu_char(40, 60, xlat_table[(uint8)'A'], c.size);
    for (int32 x = 0; x < 16; x++) {
      const uint8 expected = c.glyphRow < 0 ? 0 : glyph[c.glyphRow * 16 + x];
      // The cell covers rows 60 to 75 and cellRow counts up from its bottom, so row 0 is at y =
      // 75.
      EXPECT_EQ(at(40 + x, 60 + 15 - c.cellRow), expected);
    }
    EXPECT_EQ(at(39, 60), 77);
    EXPECT_EQ(at(56, 75), 77);
  }
}

TEST_F(Menus, StringsAreCentredByTheirWidthAndSizeZeroClearsThem) {
  EXPECT_EQ(xlat_table[(uint8)'A'], 1);
  EXPECT_EQ(xlat_table[(uint8)'z'], 52);
  EXPECT_EQ(xlat_table[(uint8)'0'], 62);
  EXPECT_EQ(xlat_table[(uint8)'_'], 66);
  EXPECT_EQ(xlat_table[(uint8)' '], 0);
  const int32 width = string_width("A b");
  // A glyph takes its own width and 2 more, a space takes 6. "b" is glyph 28, at place 27 of the
  // widths.
  EXPECT_EQ(width, width_table[0] + 2 + 6 + width_table[27] + 2);

  std::fill(screen.begin(), screen.end(), 77);
  plot_string(160, 100, "A b", 1, 48);
  const int32 left = 160 - width / 2;
  EXPECT_EQ(at(left - 1, 110), 77);
  EXPECT_NE(at(left, 110), 77);
  clear_string(160, 100, "A b", 1);
  // Clearing reaches 16 pixels past the string's width, the width of a whole cell, because the
  // last cell is wider than its letter. The pixel just after that must be untouched.
  for (int32 x = left; x < left + width + 16; x++) EXPECT_EQ(at(x, 108), 0);
  EXPECT_EQ(at(left + width + 16, 108), 77);
}

TEST_F(Menus, TheCursorGlyphBlinksWithBit4OfTheTickCounter) {
  std::fill(screen.begin(), screen.end(), 77);
  const int32 x = 160 - string_width("_") / 2;
  // 16 has bit 4 set, which hides the cursor; 32 has it clear, which shows it.
  vrt_counter = 16;
  plot_string(160, 50, "_", 1, 48);
  EXPECT_EQ(at(x, 65), 0) << "hidden: the cell is cleared";
  vrt_counter = 32;
  plot_string(160, 50, "_", 1, 48);
  const uint8* glyph = menu_font + (size_t)(kCursorGlyph - 1) * kGlyphBytes;
  // Row 65 is the bottom of the cell that starts at 50, so its left pixel is the glyph's first
  // byte.
  EXPECT_EQ(at(x, 65), glyph[0]);
}

TEST_F(Menus, ThePulseComesToRestFromAnyAngle) {
  set_default_config();
  strcpy(menu_strings[0], "New Game");
  // The starts lie on, just before and just after multiples of 1024: 992 is 32 short of one and
  // 1056 is 32 past it. A pulse that steps over its resting angle would run into the limit of 40
  // steps below.
  for (int32 start : {0, 32, 96, 992, 1056, 2016}) {
    SCOPED_TRACE(start);
    menu_scale_angle = start;
    int32 steps = 0;
    while (!scale_line(0, 1)) ASSERT_LT(++steps, 40);
    EXPECT_EQ(menu_scale_angle & 1023, 0);
  }
}

// ---- Dots ----

TEST_F(Menus, DotsLandOnlyOnBlackPixelsAndErasingLeavesThePictureAsBefore) {
  memcpy(screen.data(), menu_picture, kPictureBytes);
  const std::vector<uint8> before = screen;
  for (int32 i = 0; i < kMenuDots; i++) menu_dots[i].drawn = 0;  // drawn on another picture
  int32 drawn = 0;
  for (int32 pass = 0; pass < 50; pass++) {
    // Erasing comes first, while the dots still carry the places of the last drawing. The picture
    // must then be whole again before the next dots go on it.
    erase_menu_dots();
    ASSERT_EQ(screen, before);
    move_menu_dots();
    draw_menu_dots();
    for (int32 i = 0; i < kMenuDots; i++) {
      if (!menu_dots[i].drawn) continue;
      drawn++;
      // The saved picture is asked, since `screen` already has the dot on it. A dot that covers a
      // 0 can be taken away by writing 0, with no colour to remember.
      EXPECT_EQ(before[(size_t)(menu_dots[i].screen_y * kPictureWidth + menu_dots[i].screen_x)], 0);
    }
  }
  erase_menu_dots();
  EXPECT_EQ(screen, before);
  // Without this the test would also pass if no dot were drawn at all.
  EXPECT_GT(drawn, 1000) << "the shapes are spread over the picture";
  EXPECT_EQ(plot_point_menu(5, -1, 0), 0);
  EXPECT_EQ(plot_point_menu(5, 320, 0), 0);
}

TEST_F(Menus, TheShapeCycleMorphsToTheNextShapeOverSteps601To728) {
  setup_dots();
  // 599 moves, so that the one after the next line is step 600. Each count below depends on
  // setup_dots() having started the cycle afresh.
  for (int32 step = 1; step < 600; step++) move_menu_dots();
  const int32 from = menu_shape;
  move_menu_dots();  // step 600 chooses the next shape
  const int32 to = menu_next_shape;
  EXPECT_NE(to, from);
  for (int32 step = 601; step < 664; step++) move_menu_dots();
  move_menu_dots();  // step 664: half way
  const menu_dot& a = source_menu_dots[from * kMenuDots + 10];
  const menu_dot& b = source_menu_dots[to * kMenuDots + 10];
  // Step 664 is the 64th of the 128 morph steps. The product is taken before the division, as 64 /
  // 128 alone is 0 in whole numbers.
  EXPECT_EQ(menu_dots[10].x, a.x + (b.x - a.x) * 64 / 128);
  for (int32 step = 665; step <= 728; step++) move_menu_dots();
  // The 128th step gives the full difference, so the dots stand exactly on the next shape with no
  // rounding left.
  EXPECT_EQ(menu_shape, to);
  EXPECT_EQ(menu_dots[10].x, b.x);
  EXPECT_EQ(menu_dots[10].z, b.z);
}

// ---- Sound devices ----

TEST(SoundDevices, NumbersFollowTheModulePlayersDriverOrder) {
  // The glue registers the game's output driver; the silent one goes first.
  MD_RegisterDriver(&drv_gamesound);
  char* info = MikMod_InfoDriver();
  ASSERT_NE(info, nullptr);
  std::istringstream list(info);
  // The library allocated the text, so its own function frees it. The stream has its copy by then.
  MikMod_free(info);
  std::vector<std::string> lines;
  for (std::string line; std::getline(list, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 2u);
  // Each line of the list begins with the driver's number, counted from 1. That number must be the
  // place of its name in sd_strings, because the setup page stores the place as the device; 0 is
  // left for Autodetect.
  EXPECT_EQ(std::stoi(lines[0]), 1);
  EXPECT_NE(lines[0].find(drv_nos.Version), std::string::npos) << lines[0];
  EXPECT_EQ(std::string(sd_strings[1]), "None");
  EXPECT_EQ(std::stoi(lines[1]), 2);
  EXPECT_NE(lines[1].find(drv_gamesound.Version), std::string::npos) << lines[1];
  EXPECT_EQ(std::string(sd_strings[2]), drv_gamesound.Name);
  EXPECT_EQ(std::string(sd_strings[0]), "Autodetect");
}

}  // namespace
