// The game window, its view and the game thread.
#include "PelkWindow.h"

#include "GameSound.h"
#include "Levels.h"

#include <AppDefs.h>
#include <Application.h>
#include <InterfaceDefs.h>

#include <ctime>

PelkView::PelkView(BRect frame, GamePrefs* prefs)
    : BView(frame, "PelkView", B_FOLLOW_ALL, B_WILL_DRAW),
      fPrefs(prefs),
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

PelkWindow::PelkWindow(GamePrefs* prefs)
    : BWindow(BRect(50, 50, 50 + gLayout.windowWidth - 1, 50 + gLayout.windowHeight - 1),
              "Mazlo Deluxe", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      fPrefs(prefs),
      fView(new PelkView(Bounds(), prefs)),
      fPlaying(false),
      fThread(0) {
  AddChild(fView);
  fView->MakeFocus();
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
