// The game window "Mazlo Deluxe": its view, which shows the main screen
// between games and the off-screen image during one and runs the animation
// step, and the game thread that calls the step once per frame period under
// the window lock.
#pragma once

#include "MazeGame.h"

#include <OS.h>
#include <View.h>
#include <Window.h>

#include <atomic>
#include <memory>

class BMenu;
class BMenuBar;
class BMenuItem;
class BStringView;
class MusicBar;
class PelkSounds;
class StringControl;

// The version shown on the main screen.
extern const char* const programmeVersion;

class PelkView : public BView {
 public:
  // The two modes: the main screen between games, the image during one.
  enum : uint32 { kMenuMode = 'none', kGameMode = 'uScr' };

  // prefs must outlive the view; the hall of fame in it takes the score of
  // each game that ends. The view starts on the main screen.
  PelkView(BRect frame, GamePrefs* prefs);

  // The main screen draws its children only; a game draws the image, and
  // "Game Paused" over it while paused.
  void Draw(BRect updateRect) override;
  // With no game running, Enter or space starts one. Otherwise any key
  // ends the wait of a level or life; direction keys (the preferences' key
  // characters) set the requested direction; the pause key pauses and
  // resumes.
  void KeyDown(const char* bytes, int32 numBytes) override;

  // Sets up a level, writes the four number fields and shows "Get Ready"
  // until the player's first key.
  void InitLevel(int16 file, int16 level);
  // Switches between the main screen (buttons, title and version shown,
  // the game labels hidden, the image erased) and a game (the reverse).
  void SetMode(uint32 mode);
  // Enables or disables the main screen's five buttons (shown or not).
  void EnableButtons(bool enable);
  uint32 Mode() const { return fMode; }
  // One animation step (window locked): polls the keyboard, moves the
  // objects, redraws the image and copies the squares that changed. A
  // finished level leads to the next one until every level was played; the
  // last lost life shows "Game Over", the last level "Last Level
  // Reached!", and both enter the score into the hall of fame (the result
  // is then kStepGameOver).
  StepResult DoAnim();
  // One frame of the wait behind "Get Ready" (window locked): the objects
  // animate in place under the title.
  void WaitStep();
  // The hall-of-fame rank of the last game's score, -1 when none.
  int16 LastRank() const { return fLastRank; }

  // The off-screen image; null when it could not be made (reported as
  // fatal), and then no game starts.
  PelkBitmap* Image() const { return fImage.get(); }
  bool Waiting() const { return fWaiting; }
  bool Paused() const { return fPaused; }
  void SetPaused(bool paused) { fPaused = paused; }
  // The sound manager whose music moves on at each pulse; may be null.
  // With usable sound the view gets the music bar "MusicStatus".
  void SetSounds(PelkSounds* sounds);
  // Shows the music position, then lets the music move on.
  void Pulse() override;
  // Where the number fields are drawn in the image: food, lives, high
  // score, score.
  enum { kFoodField, kLivesField, kHighField, kScoreField, kFieldCount };
  BRect FieldFrame(int field) const { return fFields[field]; }

 private:
  void BuildMainScreen();
  void BuildGameLabels();
  void ActivateButtons(bool show);
  // Restarts the music bar on the music now playing: its name, length and
  // maximum in seconds.
  void SetMusicStatus(const char* name);
  // Advances the bar to the music's position in whole seconds.
  void UpdateMusicStatus();
  void Blit(BRect area);
  void DisplayTerminationString(const BBitmap* title);
  // Draws the "Get Ready" title over the play area, shows it and drops the
  // keys typed until now: the first key after it starts the level.
  void WaitPlayer();
  // The first key of a level or life: the maze without the title.
  void StartPlay();
  // Writes into the image every field whose number changed (all of them
  // when force), copying them to the screen when now.
  void DrawFields(bool force, bool now);

  static const int kButtonCount = 5;
  GamePrefs* fPrefs;
  PelkSounds* fSounds;
  std::unique_ptr<PelkBitmap> fImage;
  ::Blit fRecords[6];
  bool fWaiting;
  bool fPaused;
  int16 fLastRank;
  uint32 fMode;
  std::unique_ptr<BBitmap> fGetReady;
  std::unique_ptr<BBitmap> fGameOver;
  std::unique_ptr<BBitmap> fLastLevel;
  StringControl* fButtons[kButtonCount];
  BStringView* fTitle;
  BStringView* fInfo;
  BStringView* fLabels[kFieldCount];
  BRect fFields[kFieldCount];
  int32 fShown[kFieldCount];  // the numbers in the fields, -1 before any
  MusicBar* fMusicBar;        // null without usable sound
  int16 fBarMusic;            // the music the bar shows, -1 before any
  int32 fMusicShown;          // seconds
};

// The window's menu commands.
enum : uint32 {
  kMsgNewGame = 'nGam',
  kMsgMainScreen = 'aGam',
  kMsgHallOfFame = 'doHf',
  kMsgPreferences = 'doPr',
  kMsgMusicInGame = 'mGam',
  kMsgSoundsInGame = 'sGam',
  kMsgWobo = 'Wobo',
  kMsgLinearPlay = 'pLin',
  kMsgRandomPlay = 'pRan',
  kMsgNextMusic = 'pNMu',
  kMsgMusicToggle = 'mTog',
  kMsgCycleNever = 'cycN',
  kMsgCycleMenus = 'cycM',
  kMsgCycleGame = 'cycG',
  kMsgSelectMusic = 'pSMu',
  kMsgHallOfFameClosed = 'rmHf',
  kMsgPreferencesClosed = 'rmPr',
  kMsgLevelsClosed = 'rmLW'
};

class PelkWindow : public BWindow {
 public:
  // prefs must outlive the window, and so must sounds (null or invalid:
  // the music menu and the sound items are disabled).
  explicit PelkWindow(GamePrefs* prefs, PelkSounds* sounds = nullptr);
  ~PelkWindow() override;

  // The menu bar "PelkWindow_MainMenu" of the game, options and music.
  BMenuBar* CreateMenuBar(const BRect& frame);
  // Menu commands; anything else goes to BWindow.
  void MessageReceived(BMessage* message) override;
  // Losing the focus during a game pauses it; getting it back resumes only
  // a pause made that way.
  void WindowActivated(bool active) override;
  // "New": music for the game, then the first level by the play mode.
  void NewGame();
  // "Main Screen": ends the running game.
  void AbortGame();
  void ResetGameMenu();
  bool ForcedPause() const { return fForcedPause; }
  bool InGame() const { return fInGame; }

  // Starts a new game at the given level: joins the previous game thread
  // first, so two games never step at once. False, and no game, when the
  // view has no image (its making was reported as fatal).
  bool NewGame(int16 file, int16 level);
  // Stops the running game and waits for its thread.
  void StopGame();
  bool Playing() const { return fPlaying.load(); }
  PelkView* View() const { return fView; }
  // Stops the game and asks the application to quit.
  bool QuitRequested() override;

 private:
  static int32 GameThread(void* window);

  // A message the window handles itself, with the member that does it.
  using Handler = void (PelkWindow::*)(BMessage* message);
  struct Command {
    uint32 code;
    Handler run;
  };
  static const Command kCommands[];

  // Where the other windows open: 50 pixels in from the window's corner.
  BPoint DialogCorner() const;
  // Flips a preference flag and the check mark of its menu item.
  void ToggleFlag(uint32 what, uint8* flag);
  // The handlers of kCommands. The hall of fame, preferences and levels
  // windows open once: asked again, the open one comes to the front; their
  // closing messages forget them.
  void StartGame(BMessage* message);
  void EndGame(BMessage* message);
  void ShowHallOfFame(BMessage* message);
  void ShowPreferences(BMessage* message);
  void ShowLevels(BMessage* message);
  void HallOfFameClosed(BMessage* message);
  void PreferencesClosed(BMessage* message);
  void LevelsClosed(BMessage* message);
  void ToggleEatingSound(BMessage* message);
  void ToggleSoundsInGame(BMessage* message);
  void ToggleMusicInGame(BMessage* message);
  void ToggleMusic(BMessage* message);
  void PlayNextMusic(BMessage* message);
  void SelectMusic(BMessage* message);
  void ChooseRandomPlay(BMessage* message);
  void FlipCycleMusic(BMessage* message);
  void NeverCycleMusic(BMessage* message);

  // Plays the music named in the preferences when the music mode is 2
  // and music plays.
  void PlayNamedMusic(const char* name);
  void SetCycleTicks();
  void SetGameVolume(int16 volume);

  GamePrefs* fPrefs;
  PelkSounds* fSounds;
  BMenuBar* fMenuBar;
  PelkView* fView;
  BWindow* fPrefsWindow;
  BWindow* fLevelsWindow;
  BWindow* fHOFWindow;
  bool fInGame;
  bool fForcedPause;
  std::atomic<bool> fPlaying;
  thread_id fThread;
};
