// The game window's menus driven live and headless: music on and off, next
// music, the cycle flags, the "Musics" radio list, the hall of fame's music,
// new game and main screen, the forced pause on losing the focus, a paused
// game standing still, and the menus without sound.
#include "FatalRecorder.h"
#include "GameFonts.h"
#include "Levels.h"
#include "MazeSession.h"
#include "Objects.h"
#include "PelkSounds.h"
#include "PelkWindow.h"
#include "boundedthread.h"

#include <AppDefs.h>
#include <Application.h>
#include <ClockSource.h>
#include <Font.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <SharedAudio.h>
#include <StatusBar.h>
#include <TestKit.h>
#include <gtest/gtest.h>

#include <peer.h>
#include <tempdir.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <optional>

namespace {

const uint32 kCommand = B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
const uint32 kRawK = 0x43, kRawM = 0x52, kRawN = 0x51, kRawA = 0x3c, kRawF = 0x3f, kRawLeft = 0x61;
const uint32 kRawP = 0x30, kRawL = 0x44, kRawR = 0x2a;

// The application, the game data and a sound manager over copies of the
// made sounds and musics, mixed only when pulled.
class LiveGame {
 public:
  explicit LiveGame(bool withSound) {
    // The game's own faces, as the program sets them up before any font is
    // used.
    EXPECT_TRUE(UseGameFontConfig(MAZE_DATA));
    EXPECT_TRUE(FindGameFonts("MazloApp")) << fatal.Last();
    media_kit::SetAudioSink(media_kit::SinkKind::kPull);
    EXPECT_TRUE(StartSession(&session, MAZE_DATA, settings.path().c_str(), 640)) << fatal.Last();
    session.prefs.framePeriod = 2000;
    session.prefs.cycleMusic = 1;
    session.prefs.musicMode = 2;
    session.prefs.soundsInGame = 1;
    session.prefs.musicInGame = 1;
    if (withSound) {
      sounds = std::make_unique<PelkSounds>(MAZE_DATA, &session.prefs);
      EXPECT_TRUE(sounds->IsValid()) << fatal.Last();
      sounds->StartupMusic();
    }
    app = new BApplication("application/x-vnd.Tervolin-Mazlo_Deluxe");
    runner.emplace("the application's Run", [this] { app->Run(); });
    window = new PelkWindow(&session.prefs, sounds.get());
    window->Show();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }
  ~LiveGame() {
    window->Lock();
    window->StopGame();
    window->Quit();
    be_app->PostMessage(B_QUIT_REQUESTED);
    if (!runner->joinWithin(30)) {
      ADD_FAILURE() << "the application's Run had not ended 30 s after it was asked to quit";
      return;  // the runner's guard names the hang and ends the run
    }
    delete app;
    sounds.reset();
    EXPECT_TRUE(EndSession(&session));
    test_kit::WaitUntilIdle();
  }

  BMenuItem* Item(const char* label) {
    window->Lock();
    BMenuItem* item = window->KeyMenuBar()->FindItem(label);
    window->Unlock();
    return item;
  }
  bool Marked(const char* label) {
    window->Lock();
    bool marked = window->KeyMenuBar()->FindItem(label)->IsMarked();
    window->Unlock();
    return marked;
  }
  // A click on a menu title with the item chosen from it (or its submenu).
  void Choose(int32 title, const char* label) {
    window->Lock();
    BRect frame = window->KeyMenuBar()->ItemAt(title)->Frame();
    window->Unlock();
    test_kit::ChooseMenuItem(label);
    test_kit::Click(window, frame.LeftTop() + BPoint(3, 3));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  void Key(uint32 raw, const char* bytes, uint32 modifiers = kCommand) {
    test_kit::TypeKey(window, raw, modifiers, bytes);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }

  FatalRecorder fatal;
  testsupport::TempDir settings;
  MazeSession session;
  std::unique_ptr<PelkSounds> sounds;
  BApplication* app;
  std::optional<testsupport::BoundedThread> runner;
  PelkWindow* window;
};

TEST(MazeMenus, MusicCommandsCycleFlagsAndTheMusicsList) {
  LiveGame game(true);
  PelkSounds* sounds = game.sounds.get();
  ASSERT_EQ(3, sounds->MusicCount());
  // Started with the menu music, marked in the radio list.
  EXPECT_EQ(sounds->MusicFileIndex("UralVolga"), sounds->CurrentMusic());
  EXPECT_TRUE(game.Marked("UralVolga"));
  EXPECT_TRUE(sounds->MusicPlaying());
  game.window->Lock();
  EXPECT_TRUE(game.window->KeyMenuBar()->SubmenuAt(2)->IsEnabled());
  game.window->Unlock();

  game.Key(kRawM, "m");  // "Music On/Off"
  EXPECT_FALSE(sounds->MusicPlaying());
  game.Key(kRawM, "m");
  EXPECT_TRUE(sounds->MusicPlaying());

  game.Key(kRawK, "k");  // "Play Next Music": past the last comes the first
  EXPECT_EQ(0, sounds->CurrentMusic());
  EXPECT_TRUE(game.Marked("'dlaczego?'"));
  EXPECT_FALSE(game.Marked("UralVolga"));

  game.Choose(2, "4aces");
  EXPECT_EQ(1, sounds->CurrentMusic());
  EXPECT_TRUE(game.Marked("4aces"));
  EXPECT_EQ("4aces, 3K MOD ", sounds->MusicStatus());
  // The music bar under the main screen's buttons names it at the next
  // pulse, with its length as the maximum.
  BStatusBar* bar = nullptr;
  const int32 named = test_kit::AddIdlePredicate([&game, &bar] {
    game.window->Lock();
    bar = dynamic_cast<BStatusBar*>(game.window->FindView("MusicStatus"));
    const bool shown = bar != nullptr && strcmp(bar->Text(), "4aces, 3K MOD ") == 0;
    game.window->Unlock();
    return shown;
  });
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::RemoveIdlePredicate(named);
  ASSERT_NE(bar, nullptr);
  game.window->Lock();
  EXPECT_STREQ(bar->Label(), "Music:");
  EXPECT_GE(bar->MaxValue(), 1.0f);
  EXPECT_GT(bar->Frame().top, 400.0f);
  BFont font;
  bar->GetFont(&font);
  font_family family, gameFamily;
  font_style style, gameStyle;
  font.GetFamilyAndStyle(&family, &style);
  ourFont.GetFamilyAndStyle(&gameFamily, &gameStyle);
  EXPECT_EQ(std::string(gameFamily) + " " + gameStyle, std::string(family) + " " + style)
      << "the bar's texts are in the game's plain font";
  EXPECT_EQ(10.0f, font.Size()) << "the bar's texts are in 10 points";
  EXPECT_EQ(10.0f, bar->BarHeight());
  game.window->Unlock();
  // A second and a half of music on, the position shows beside the length
  // and the name stays.
  std::vector<float> mixed(media_kit::kOutputRate * media_kit::kOutputChannels * 3 / 2);
  ASSERT_EQ(B_OK, media_kit::PullOutput(mixed.data(), media_kit::kOutputRate * 3 / 2));
  std::string text;
  const int32 moved = test_kit::AddIdlePredicate([&game, bar, &text] {
    game.window->Lock();
    const bool shown = bar->CurrentValue() >= 1;
    text = bar->Text();
    game.window->Unlock();
    return shown;
  });
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::RemoveIdlePredicate(moved);
  EXPECT_EQ(text, "4aces, 3K MOD ");

  // Cycle flags: menus only at start; "In Game" adds bit 1; "Never" clears.
  struct Step {
    const char* choose;
    int16 flags;
    bool never, menus, inGame;
  } steps[] = {{nullptr, 1, false, true, false},    {"In Game", 3, false, true, true},
               {"In Menus", 2, false, false, true}, {"In Game", 0, true, false, false},
               {"In Menus", 1, false, true, false}, {"Never", 0, true, false, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.choose != nullptr ? s.choose : "start");
    if (s.choose != nullptr) game.Choose(2, s.choose);
    EXPECT_EQ(s.flags, game.session.prefs.cycleMusic);
    EXPECT_EQ(s.never, game.Marked("Never"));
    EXPECT_EQ(s.menus, game.Marked("In Menus"));
    EXPECT_EQ(s.inGame, game.Marked("In Game"));
  }

  // Sounds off disables "Wobo Wobo"; "Random Play" unticks "Linear Play…".
  game.Choose(1, "Sounds In Game");
  EXPECT_EQ(0, game.session.prefs.soundsInGame);
  EXPECT_FALSE(game.Item("Wobo Wobo")->IsEnabled());
  game.Choose(1, "Random Play");
  EXPECT_EQ(2, game.session.prefs.playMode);
  EXPECT_TRUE(game.Marked("Random Play"));
  EXPECT_FALSE(game.Marked("Linear Play\xE2\x80\xA6"));
  EXPECT_EQ(
      test_kit::SavePng(game.window, testsupport::besideProgram("maze_menus_window.png").c_str()),
      B_OK);

  // Between games the hall of fame brings its music, and its closing the
  // menu music, only when a music plays and the music mode is "Selected";
  // otherwise the music heard goes on, or stays off.
  struct Fame {
    const char* what;
    int16 mode;
    bool playing;
    const char* opened;  // the music while the hall of fame is open
    const char* closed;  // and once it is closed
  } fames[] = {
      {"selected while playing", 2, true, "4aces", "UralVolga"},
      {"random", 1, true, "'dlaczego?'", "'dlaczego?'"},
      {"none", 0, true, "'dlaczego?'", "'dlaczego?'"},
      {"selected with the music off", 2, false, "'dlaczego?'", "'dlaczego?'"},
  };
  for (const Fame& f : fames) {
    SCOPED_TRACE(f.what);
    game.Choose(2, "'dlaczego?'");
    if (!f.playing) game.Key(kRawM, "m");
    ASSERT_EQ(f.playing, sounds->MusicPlaying());
    game.window->Lock();
    game.session.prefs.musicMode = f.mode;
    game.window->Unlock();
    game.Key(kRawF, "f");
    BWindow* fame = test_kit::FindWindow("Mazlo Deluxe Hall Of Fame", 30000000);
    ASSERT_NE(nullptr, fame);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(sounds->MusicFileIndex(f.opened), sounds->CurrentMusic());
    EXPECT_EQ(f.playing, sounds->MusicPlaying());
    test_kit::CloseBox(fame);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(sounds->MusicFileIndex(f.closed), sounds->CurrentMusic());
    EXPECT_EQ(f.playing, sounds->MusicPlaying());
    test_kit::Focus(game.window, true);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    if (!f.playing) game.Key(kRawM, "m");
  }
  // A second word of the hall of fame's closing, with no hall of fame
  // open, changes no music.
  game.window->Lock();
  game.session.prefs.musicMode = 2;
  game.window->Unlock();
  game.Choose(2, "'dlaczego?'");
  ASSERT_EQ(B_OK, BMessenger(game.window).SendMessage(kMsgHallOfFameClosed));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(sounds->MusicFileIndex("'dlaczego?'"), sounds->CurrentMusic());
  EXPECT_TRUE(game.fatal.Texts().empty()) << game.fatal.Last();
}

TEST(MazeMenus, ANewGameLowersTheMusicAndLosingTheFocusPausesIt) {
  LiveGame game(true);
  MADDriverRec* driver = game.sounds->Driver()->Driver();
  game.Key(kRawN, "n");  // "New"
  ASSERT_TRUE(game.window->Playing());
  EXPECT_FALSE(game.Item("New")->IsEnabled());
  EXPECT_TRUE(game.Item("Main Screen")->IsEnabled());
  EXPECT_EQ(32, driver->volume.load());
  EXPECT_EQ(game.sounds->MusicFileIndex("'dlaczego?'"), game.sounds->CurrentMusic());

  // Waiting for the first key, losing the focus does not pause.
  test_kit::Focus(game.window, false);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_FALSE(game.window->ForcedPause());
  test_kit::Focus(game.window, true);
  game.Key(kRawLeft, "\x1c", 0);
  ASSERT_FALSE(game.window->View()->Waiting());

  struct Case {
    bool playerPaused;
    bool pausedAfterFocusBack;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playerPaused);
    if (c.playerPaused) {
      char pause[2] = {(char)game.session.prefs.keyChar[kKeyPause], 0};
      game.Key(0, pause, 0);
      ASSERT_TRUE(game.window->View()->Paused());
    }
    test_kit::Focus(game.window, false);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_TRUE(game.window->View()->Paused());
    EXPECT_EQ(!c.playerPaused, game.window->ForcedPause());
    test_kit::Focus(game.window, true);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(c.pausedAfterFocusBack, game.window->View()->Paused());
    EXPECT_FALSE(game.window->ForcedPause());
  }

  // "Hall Of Fame" opens its window with the hall-of-fame music; asked
  // again while another window is active, it only activates that window;
  // closed during the game, the game music comes back.
  game.Key(kRawF, "f");
  BWindow* fame = test_kit::FindWindow("Mazlo Deluxe Hall Of Fame", 30000000);
  ASSERT_NE(nullptr, fame);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(game.sounds->MusicFileIndex("4aces"), game.sounds->CurrentMusic());
  const int32 windows = be_app->CountWindows();
  test_kit::Focus(game.window, true);
  // Both windows must have taken the focus change before the command asks
  // whether the hall of fame is active.
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  game.Key(kRawF, "f");
  EXPECT_TRUE(test_kit::IsActive(fame));
  EXPECT_EQ(windows, be_app->CountWindows());
  test_kit::CloseBox(fame);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(game.sounds->MusicFileIndex("'dlaczego?'"), game.sounds->CurrentMusic());
  test_kit::Focus(game.window, true);
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  // Once the game is over (its thread ended, its end title still showing),
  // closing the hall of fame brings the menu music, not the game's.
  game.window->Lock();
  game.window->StopGame();
  game.window->Unlock();
  game.Key(kRawF, "f");
  fame = test_kit::FindWindow("Mazlo Deluxe Hall Of Fame", 30000000);
  ASSERT_NE(nullptr, fame);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(game.sounds->MusicFileIndex("4aces"), game.sounds->CurrentMusic());
  test_kit::CloseBox(fame);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(game.sounds->MusicFileIndex("UralVolga"), game.sounds->CurrentMusic());
  test_kit::Focus(game.window, true);
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  game.Key(kRawA, "a");  // "Main Screen"
  EXPECT_FALSE(game.window->Playing());
  EXPECT_TRUE(game.Item("New")->IsEnabled());
  EXPECT_FALSE(game.Item("Main Screen")->IsEnabled());
  EXPECT_EQ(64, driver->volume.load());
  EXPECT_EQ(game.sounds->MusicFileIndex("UralVolga"), game.sounds->CurrentMusic());
  EXPECT_TRUE(game.fatal.Texts().empty()) << game.fatal.Last();
}

TEST(MazeMenus, APausedGameStandsStillAndAPauseForTheLostFocusShowsUntilItComesBack) {
  LiveGame game(false);
  auto playArea = [&game] {
    game.window->Lock();
    const BRect play = gLayout.playBounds.OffsetByCopy(game.window->View()->Frame().LeftTop());
    game.window->Unlock();
    test_kit::Capture shot;
    EXPECT_TRUE(test_kit::ReadPixels(game.window, &shot));
    std::vector<uint32> pixels;
    for (int32 y = (int32)play.top; y <= (int32)play.bottom; y++)
      for (int32 x = (int32)play.left; x <= (int32)play.right; x++) pixels.push_back(shot.At(x, y));
    return pixels;
  };
  {
    // The game thread's frames pass only as the test moves the clock, and a
    // wait for the program ends only once the frame is drawn.
    platform::ScopedVirtualClock clock;
    clock.AdvanceWhileWaited(true);
    game.Key(kRawN, "n");
    ASSERT_TRUE(game.window->Playing());
    game.Key(kRawLeft, "\x1c", 0);
    ASSERT_FALSE(game.window->View()->Waiting());
    const char pause[2] = {(char)game.session.prefs.keyChar[kKeyPause], 0};
    auto places = [&game] {
      std::vector<int32> at;
      game.window->Lock();
      for (const Blit* b : blits) at.insert(at.end(), {b->x, b->y, b->frame, (int32)b->cycleCount});
      at.push_back(gCycle);
      game.window->Unlock();
      return at;
    };
    auto runFrames = [&game, &clock] {
      for (int i = 0; i < 8; i++) {
        clock.Advance(game.session.prefs.framePeriod);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
      }
    };
    game.Key(0, pause, 0);
    ASSERT_TRUE(game.window->View()->Paused());
    const std::vector<int32> paused = places();
    runFrames();
    EXPECT_EQ(paused, places()) << "the objects moved while the game was paused";
    game.Key(0, pause, 0);
    ASSERT_FALSE(game.window->View()->Paused());
    runFrames();
    EXPECT_NE(paused, places()) << "the objects stood still once the game went on";

    // Losing the focus pauses the game with "Game Paused" over the play
    // area; the focus back takes the words away with the pause.
    const std::vector<uint32> running = playArea();
    test_kit::Focus(game.window, false);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(game.window->ForcedPause());
    EXPECT_NE(running, playArea()) << "the pause is not shown";
    test_kit::Focus(game.window, true);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_FALSE(game.window->View()->Paused());
    EXPECT_EQ(running, playArea()) << "the pause is still shown";
  }
  // A game that has ended, its last picture still showing, has nothing to
  // pause.
  game.window->Lock();
  game.window->StopGame();
  game.window->Unlock();
  const std::vector<uint32> ended = playArea();
  test_kit::Focus(game.window, false);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_FALSE(game.window->ForcedPause());
  EXPECT_EQ(ended, playArea()) << "an ended game shows a pause";
  EXPECT_TRUE(game.fatal.Texts().empty()) << game.fatal.Last();
}

TEST(MazeMenus, WithoutSoundTheMusicMenuAndSoundItemsAreDisabled) {
  LiveGame game(false);
  game.window->Lock();
  EXPECT_FALSE(game.window->KeyMenuBar()->SubmenuAt(2)->IsEnabled());
  game.window->Unlock();
  EXPECT_FALSE(game.Item("Music In Game")->IsEnabled());
  EXPECT_FALSE(game.Item("Sounds In Game")->IsEnabled());
  EXPECT_FALSE(game.Item("Wobo Wobo")->IsEnabled());
  EXPECT_TRUE(game.Item("Preferences\xE2\x80\xA6")->IsEnabled());
  game.window->Lock();
  EXPECT_EQ(game.window->FindView("MusicStatus"), nullptr);
  game.window->Unlock();
  game.Key(kRawM, "m");  // nothing to toggle, nothing breaks
  game.Key(kRawK, "k");
  game.Key(kRawF, "f");  // nor has the hall of fame a music to bring
  BWindow* fame = test_kit::FindWindow("Mazlo Deluxe Hall Of Fame", 30000000);
  ASSERT_NE(nullptr, fame);
  test_kit::CloseBox(fame);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(game.fatal.Texts().empty()) << game.fatal.Last();
}

// Command+P opens the preferences, Command+L the choice of the starting
// level, and Command+R chooses random play.
TEST(MazeMenus, CommandKeysOpenThePreferencesAndTheLevelsAndChooseRandomPlay) {
  LiveGame game(false);
  const struct {
    uint32 raw;
    const char* bytes;
    const char* title;
  } windows[] = {{kRawP, "p", "Mazlo Deluxe Preferences"}, {kRawL, "l", "Select Starting Level"}};
  for (const auto& w : windows) {
    game.Key(w.raw, w.bytes);
    BWindow* opened = test_kit::FindWindow(w.title, 30000000);
    ASSERT_NE(opened, nullptr) << w.title;
    test_kit::CloseBox(opened);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  game.Key(kRawR, "r");
  EXPECT_TRUE(game.Marked("Random Play"));
  EXPECT_FALSE(game.Marked("Linear Play\xE2\x80\xA6"));
  EXPECT_TRUE(game.fatal.Texts().empty()) << game.fatal.Last();
}

}  // namespace
