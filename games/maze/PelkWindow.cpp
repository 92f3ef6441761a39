// The game window, its view and the game thread.
#include "PelkWindow.h"

#include "Fatal.h"
#include "GameSound.h"
#include "Levels.h"
#include "PelkPrefsWindow.h"
#include "PelkSounds.h"
#include "ScoreWindows.h"

#include <AppDefs.h>
#include <Application.h>
#include <InterfaceDefs.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

PelkView::PelkView(BRect frame, GamePrefs* prefs)
    : BView(frame, "PelkWindow_MainView", B_FOLLOW_ALL, B_WILL_DRAW | B_PULSE_NEEDED),
      fPrefs(prefs),
      fSounds(nullptr),
      fImage(std::make_unique<PelkBitmap>(
          BRect(0, 0, gLayout.windowWidth - 1, gLayout.windowHeight - 1), B_CMAP8, false, false)),
      fRecords(),
      fWaiting(true),
      fPaused(false),
      fLastRank(-1),
      fGameOver(fImage->CreateStringBitmap("Game Over")),
      fLastLevel(fImage->CreateStringBitmap("Last Level Reached!")) {
  SetViewColor(0, 0, 0);
}

void PelkView::Draw(BRect updateRect) { DrawBitmap(fImage.get(), updateRect, updateRect); }

void PelkView::Pulse() {
  if (fSounds != nullptr) fSounds->AdvanceMusic();
}

void PelkView::KeyDown(const char* bytes, int32 numBytes) {
  if (numBytes != 1) return BView::KeyDown(bytes, numBytes);
  const int16 c = (uint8)bytes[0];
  static const int16 kWays[4] = {kLeft, kRight, kDown, kUp};
  for (int i = 0; i < 4; i++)
    if (c == fPrefs->keyChar[i]) {
      reqDir = kWays[i];
      fWaiting = false;
      return;
    }
  if (c == fPrefs->keyChar[kKeyPause] && !fWaiting) fPaused = !fPaused;
}

void PelkView::InitLevel(int16 file, int16 level) {
  SetCurrentLevel(file, level);
  CurFile = file;
  CurLevel = level;
  gCycle = 0;
  DrawMaze(fImage.get());
  InitObjects(fRecords);
  for (::Blit* b : blits)
    fImage->OffLongRecord(b->x, b->y, gLayout.sprSteps, gLayout.sprSide, b->background);
  fWaiting = true;
  Invalidate();
}

void PelkView::Blit(BRect area) { DrawBitmapAsync(fImage.get(), area, area); }

StepResult PelkView::DoAnim() {
  // The keyboard poll: a held direction key asks for its direction.
  key_info keys;
  if (get_key_info(&keys) == B_OK) {
    static const int16 kWays[4] = {kLeft, kRight, kDown, kUp};
    for (int i = 0; i < 4; i++) {
      uint32 code = (uint32)fPrefs->keyCode[i];
      if (code < 128 && (keys.key_states[code / 8] & (0x80 >> (code % 8)))) reqDir = kWays[i];
    }
  }
  StepResult result = GameStep(fImage.get(), fRecords);
  if (result == kStepLifeLost) {
    fWaiting = true;
    Blit(Bounds());
  } else {
    const int16 side = gLayout.sprSide;
    for (const ::Blit* b : blits) {
      Blit(BRect(b->prevX, b->prevY, b->prevX + side - 1, b->prevY + side - 1));
      Blit(BRect(b->x, b->y, b->x + side - 1, b->y + side - 1));
    }
  }
  if (result == kStepLevelDone) {
    gScore.levelsCompleted++;
    if (gScore.levelsCompleted < gLevels.total) {
      int16 file = CurFile;
      int16 level = fPrefs->playMode == 2 ? GetRandomLevel(&file) : AdvanceLevel(&file);
      InitLevel(file, level);
      Blit(Bounds());
    } else {
      DisplayTerminationString(fLastLevel.get());
      result = kStepGameOver;
    }
  } else if (result == kStepGameOver) {
    GameSounds()->PlayChannelSound(1, gGameChannel2);
    DisplayTerminationString(fGameOver.get());
  }
  Sync();
  return result;
}

void PelkView::DisplayTerminationString(const BBitmap* title) {
  if (title != nullptr) {
    BRect covered = fImage->TransferStringBitmap(title, gLayout.playBounds);
    Blit(covered);
  }
  fLastRank = InsertScore(fPrefs->scores, gScore.score, gScore.levelsCompleted,
                          fPrefs->playMode, (int32)time(nullptr));
}

PelkWindow::PelkWindow(GamePrefs* prefs, PelkSounds* sounds)
    : BWindow(BRect(50, 50, 50 + gLayout.windowWidth - 1, 50 + gLayout.windowHeight - 1),
              "Mazlo Deluxe", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      fPrefs(prefs),
      fSounds(sounds),
      fMenuBar(nullptr),
      fView(nullptr),
      fPrefsWindow(nullptr),
      fLevelsWindow(nullptr),
      fHOFWindow(nullptr),
      fInGame(false),
      fForcedPause(false),
      fPlaying(false),
      fThread(0) {
  fMenuBar = CreateMenuBar(Bounds());
  AddChild(fMenuBar);
  SetKeyMenuBar(fMenuBar);
  // The content below the menu bar is exactly the game image.
  const float barHeight = fMenuBar->Frame().bottom - fMenuBar->Frame().top + 1;
  ResizeTo(gLayout.windowWidth - 1, gLayout.windowHeight - 1 + barHeight);
  fView = new PelkView(BRect(0, barHeight, gLayout.windowWidth - 1,
                             barHeight + gLayout.windowHeight - 1),
                       prefs);
  fView->SetSounds(sounds);
  AddChild(fView);
  fView->MakeFocus();
  SetPulseRate(250000);
}

namespace {

BMenuItem* AddCommand(BMenu* menu, const char* label, uint32 what, char shortcut = 0) {
  BMenuItem* item = new BMenuItem(label, new BMessage(what), shortcut);
  menu->AddItem(item);
  return item;
}

}  // namespace

BMenuBar* PelkWindow::CreateMenuBar(const BRect& frame) {
  const bool soundValid = fSounds != nullptr && fSounds->IsValid();
  BMenuBar* bar = new BMenuBar(frame, "PelkWindow_MainMenu");

  BMenu* game = new BMenu("Game");
  AddCommand(game, "New", kMsgNewGame, 'N');
  AddCommand(game, "Main Screen", kMsgMainScreen, 'A')->SetEnabled(false);
  game->AddSeparatorItem();
  AddCommand(game, "Hall Of Fame", kMsgHallOfFame, 'F');
  game->AddSeparatorItem();
  BMenuItem* about = AddCommand(game, "About Mazlo Deluxe\xE2\x80\xA6", B_ABOUT_REQUESTED, 'H');
  about->SetTarget(be_app);
  game->AddSeparatorItem();
  AddCommand(game, "Quit", B_QUIT_REQUESTED, 'Q');
  bar->AddItem(game);

  BMenu* options = new BMenu("Options");
  AddCommand(options, "Preferences\xE2\x80\xA6", kMsgPreferences, 'P');
  options->AddSeparatorItem();
  BMenuItem* item = AddCommand(options, "Music In Game", kMsgMusicInGame);
  item->SetMarked(fPrefs->musicInGame != 0);
  item->SetEnabled(soundValid);
  item = AddCommand(options, "Sounds In Game", kMsgSoundsInGame);
  item->SetMarked(fPrefs->soundsInGame != 0);
  item->SetEnabled(soundValid);
  item = AddCommand(options, "Wobo Wobo", kMsgWobo);
  item->SetMarked(fPrefs->eatingSound != 0);
  item->SetEnabled(soundValid && fPrefs->soundsInGame != 0);
  options->AddSeparatorItem();
  AddCommand(options, "Linear Play\xE2\x80\xA6", kMsgLinearPlay, 'L')
      ->SetMarked(fPrefs->playMode == 1);
  AddCommand(options, "Random Play", kMsgRandomPlay, 'R')->SetMarked(fPrefs->playMode == 2);
  bar->AddItem(options);

  BMenu* music = new BMenu("Music");
  AddCommand(music, "Play Next Music", kMsgNextMusic, 'K');
  AddCommand(music, "Music On/Off", kMsgMusicToggle, 'M');
  BMenu* cycle = new BMenu("Cycle Music");
  AddCommand(cycle, "Never", kMsgCycleNever);
  AddCommand(cycle, "In Menus", kMsgCycleMenus);
  AddCommand(cycle, "In Game", kMsgCycleGame);
  music->AddItem(cycle);
  music->AddSeparatorItem();
  BMenu* musics = new BMenu("Musics");
  musics->SetRadioMode(true);
  if (soundValid && fSounds->MusicList() != nullptr) {
    int32 index = 0;
    for (const auto& file : *fSounds->MusicList()) {
      BMessage* message = new BMessage(kMsgSelectMusic);
      message->AddInt32("index", index++);
      musics->AddItem(new BMenuItem(file->ref.name, message));
    }
    if (fSounds->CurrentMusic() >= 0) {
      BMenuItem* current = musics->ItemAt(fSounds->CurrentMusic());
      if (current != nullptr) current->SetMarked(true);
    }
    fSounds->SetMusicMenu(musics);
  }
  music->AddItem(musics);
  music->SetEnabled(soundValid);
  bar->AddItem(music);
  fMenuBar = bar;
  SetCycleTicks();
  return bar;
}

void PelkWindow::SetCycleTicks() {
  const int16 flags = fPrefs->cycleMusic;
  if (BMenuItem* i = fMenuBar->FindItem(kMsgCycleNever)) i->SetMarked((flags & 3) == 0);
  if (BMenuItem* i = fMenuBar->FindItem(kMsgCycleMenus)) i->SetMarked((flags & 1) != 0);
  if (BMenuItem* i = fMenuBar->FindItem(kMsgCycleGame)) i->SetMarked((flags & 2) != 0);
}

void PelkWindow::PlayNamedMusic(const char* name) {
  if (fSounds == nullptr || !fSounds->MusicPlaying() || fPrefs->musicMode != 2) return;
  fSounds->PlayIndexedMusic(fSounds->MusicFileIndex(name), true);
}

void PelkWindow::SetGameVolume(int16 volume) {
  if (fSounds != nullptr && fSounds->IsValid() && fSounds->Driver()->Driver() != nullptr)
    fSounds->Driver()->Driver()->volume.store(volume);
}

void PelkWindow::MessageReceived(BMessage* message) {
  const BRect offset = Frame();
  const BPoint leftTop(offset.left + 50, offset.top + 50);
  auto toggle = [this](uint32 what, uint8* flag) {
    *flag = *flag ? 0 : 1;
    if (BMenuItem* item = fMenuBar->FindItem(what)) item->SetMarked(*flag != 0);
  };
  switch (message->what) {
    case kMsgNewGame:
      NewGame();
      break;
    case kMsgMainScreen:
      AbortGame();
      break;
    case kMsgHallOfFame:
      if (fHOFWindow != nullptr) {
        fHOFWindow->Activate();  // the server knows which is active; the window may not yet
        break;
      }
      fHOFWindow = new PelkHOFWindow(leftTop, fView->LastRank(), fPrefs->scores,
                                     BMessenger(this));
      PlayNamedMusic(fPrefs->scoreMusic);
      fHOFWindow->Show();
      break;
    case kMsgPreferences:
      if (fPrefsWindow != nullptr) {
        fPrefsWindow->Activate();
        break;
      } else {
        std::vector<std::string> names;
        const bool valid = fSounds != nullptr && fSounds->IsValid();
        if (valid && fSounds->MusicList() != nullptr)
          for (const auto& file : *fSounds->MusicList()) names.push_back(file->ref.name);
        fPrefsWindow = new PelkPrefsWindow(leftTop, fPrefs, valid ? &names : nullptr,
                                           BMessenger(this));
        fPrefsWindow->Show();
      }
      break;
    case kMsgLinearPlay:
      if (fLevelsWindow != nullptr) {
        fLevelsWindow->Activate();
        break;
      }
      fLevelsWindow = new PelkLevelsWindow(leftTop, fPrefs, BMessenger(this));
      fLevelsWindow->Show();
      break;
    case kMsgHallOfFameClosed:
      if (fHOFWindow == nullptr) break;
      PlayNamedMusic(fInGame ? fPrefs->gameMusic : fPrefs->menuMusic);
      fHOFWindow = nullptr;
      break;
    case kMsgPreferencesClosed:
      fPrefsWindow = nullptr;
      break;
    case kMsgLevelsClosed:
      fLevelsWindow = nullptr;
      break;
    case kMsgWobo:
      toggle(kMsgWobo, &fPrefs->eatingSound);
      gEatingSound = fPrefs->eatingSound != 0;
      break;
    case kMsgSoundsInGame:
      toggle(kMsgSoundsInGame, &fPrefs->soundsInGame);
      if (BMenuItem* item = fMenuBar->FindItem(kMsgWobo))
        item->SetEnabled(fPrefs->soundsInGame != 0);
      break;
    case kMsgMusicInGame:
      toggle(kMsgMusicInGame, &fPrefs->musicInGame);
      if (fPlaying && fSounds != nullptr && !fSounds->MusicPlaying() && fSounds->IsValid())
        fSounds->Driver()->StartMusic();
      break;
    case kMsgMusicToggle:
      if (fSounds == nullptr || !fSounds->IsValid()) break;
      if (fSounds->Driver()->MusicPlaying())
        fSounds->Driver()->StopMusic(false);
      else
        fSounds->Driver()->StartMusic();
      break;
    case kMsgNextMusic:
      if (fSounds == nullptr) break;
      if (fPrefs->musicMode == 1)
        fSounds->PlayRandomMusic(true);
      else
        fSounds->PlayNextMusic(true);
      break;
    case kMsgSelectMusic: {
      int32 index;
      if (fSounds != nullptr && message->FindInt32("index", &index) == B_OK && index >= 0 &&
          index < 0x7fff)
        fSounds->PlayIndexedMusic((int16)index, true);
      break;
    }
    case kMsgRandomPlay:
      fPrefs->playMode = 2;
      if (BMenuItem* item = fMenuBar->FindItem(kMsgRandomPlay)) item->SetMarked(true);
      if (BMenuItem* item = fMenuBar->FindItem(kMsgLinearPlay)) item->SetMarked(false);
      break;
    case kMsgCycleMenus:
    case kMsgCycleGame: {
      const int16 bit = message->what == kMsgCycleMenus ? 1 : 2;
      fPrefs->cycleMusic = (int16)(fPrefs->cycleMusic ^ bit);
      SetCycleTicks();
      break;
    }
    case kMsgCycleNever:
      fPrefs->cycleMusic = 0;
      SetCycleTicks();
      break;
    default:
      BWindow::MessageReceived(message);
  }
}

void PelkWindow::WindowActivated(bool active) {
  BWindow::WindowActivated(active);
  if (active) {
    if (fForcedPause) {
      fForcedPause = false;
      fView->SetPaused(false);
      fView->Invalidate();
    }
  } else if (fPlaying && !fView->Waiting() && !fView->Paused()) {
    // A pause the player made stays until the player ends it.
    fForcedPause = true;
    fView->SetPaused(true);
    snooze(10000);
    fView->Invalidate();
  }
}

void PelkWindow::NewGame() {
  const bool soundValid = fSounds != nullptr && fSounds->IsValid();
  if (soundValid) {
    PlayNamedMusic(fPrefs->gameMusic);
    if (!fPrefs->musicInGame) {
      if (fSounds->Driver()->MusicPlaying()) fSounds->Driver()->StopMusic(false);
    } else if (fPrefs->soundsInGame) {
      SetGameVolume(32);
    }
    fSounds->SetGameInProgress(true);
  }
  if (BMenuItem* item = fMenuBar->FindItem(kMsgNewGame)) item->SetEnabled(false);
  if (BMenuItem* item = fMenuBar->FindItem(kMsgMainScreen)) item->SetEnabled(true);
  fForcedPause = false;
  fView->SetPaused(false);
  srandom((unsigned)time(nullptr));
  int16 file = beginLevelFile;
  int16 level = beginLevelNum;
  if (fPrefs->playMode != 1) level = GetRandomLevel(&file);
  fInGame = true;
  if (!NewGame(file, level))
    DisplayFatalError("%s $ Cannot start game thread,", TypeName(typeid(*this)));
}

void PelkWindow::AbortGame() {
  if (!fInGame) return;
  StopGame();
  if (fSounds != nullptr && fSounds->IsValid()) {
    fSounds->SetGameInProgress(false);
    PlayNamedMusic(fPrefs->menuMusic);
    if (fPrefs->musicInGame && fPrefs->soundsInGame)
      SetGameVolume(64);
    else if (!fPrefs->musicInGame && !fSounds->Driver()->MusicPlaying() && fPrefs->musicMode != 0)
      fSounds->Driver()->StartMusic();
  }
  fInGame = false;
  fView->Invalidate();
  ResetGameMenu();
  SetTitle("Mazlo Deluxe");
}

void PelkWindow::ResetGameMenu() {
  if (BMenuItem* item = fMenuBar->FindItem(kMsgMainScreen)) item->SetEnabled(fInGame);
  if (BMenuItem* item = fMenuBar->FindItem(kMsgNewGame)) item->SetEnabled(true);
}

PelkWindow::~PelkWindow() { StopGame(); }

bool PelkWindow::NewGame(int16 file, int16 level) {
  StopGame();
  NewScore(&gScore, fPrefs->scores[0].score, 3);
  ResetLevelFlags();
  fView->InitLevel(file, level);
  fPlaying = true;
  fThread = spawn_thread(GameThread, "Mazlo_GameThread", 20, this);
  if (fThread <= 0 || resume_thread(fThread) != B_OK) {
    fPlaying = false;
    fThread = 0;
    return false;
  }
  return true;
}

void PelkWindow::StopGame() {
  fPlaying = false;
  if (fThread > 0) {
    // The thread may wait for the lock this thread holds.
    bool locked = IsLocked();
    if (locked) Unlock();
    status_t ignored;
    wait_for_thread(fThread, &ignored);
    if (locked) Lock();
    fThread = 0;
  }
}

bool PelkWindow::QuitRequested() {
  // Closing the game window ends the program.
  StopGame();
  be_app->PostMessage(B_QUIT_REQUESTED);
  return true;
}

int32 PelkWindow::GameThread(void* data) {
  PelkWindow* window = static_cast<PelkWindow*>(data);
  while (window->fPlaying) {
    snooze(window->fPrefs->framePeriod > 0 ? window->fPrefs->framePeriod : 1);
    if (!window->fPlaying || !window->Lock()) break;
    PelkView* view = window->fView;
    if (!view->Waiting() && !view->Paused() && view->DoAnim() == kStepGameOver)
      window->fPlaying = false;
    window->Unlock();
  }
  return 0;
}
