// The game window, its view and the game thread.
#include "PelkWindow.h"

#include "Fatal.h"
#include "GameFonts.h"
#include "GameSound.h"
#include "Levels.h"
#include "PelkPrefsWindow.h"
#include "PelkSounds.h"
#include "ScoreWindows.h"
#include "StringControl.h"

#include <AppDefs.h>
#include <Application.h>
#include <InterfaceDefs.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <StringView.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

// Runs the game window: menu commands, main-screen buttons and closing notices of other windows
// arrive as messages, which PelkWindow looks up in a table of handlers. Starting a game stops the
// previous one, resets the score, has PelkView set up a level, and spawns a thread that locks the
// window for each frame and advances the view by one step. The view draws into an off-screen image
// and copies changed rectangles to the screen. fPlaying tells the thread to go on, while fInGame
// stays set after a game over until the player returns to the main screen.
const char* const programmeVersion = "1.1.2";

namespace {

const rgb_color kBlack = {0, 0, 0, 255};
const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kRed = {255, 0, 0, 255};

// The main screen's buttons, top to bottom; toApp sends to the application
// instead of the game window.
const struct {
  const char* label;
  uint32 what;
  bool toApp;
} kButtons[] = {
    {"Play The Game", kMsgNewGame, false},   {"Set Preferences", kMsgPreferences, false},
    {"Hall Of Fame", kMsgHallOfFame, false}, {"About Mazlo Deluxe", B_ABOUT_REQUESTED, true},
    {"Quit", B_QUIT_REQUESTED, false},
};

// The game labels' names and texts by field.
const struct {
  const char* name;
  const char* text;
} kLabels[] = {
    {"Food", "Food %: "}, {"Lives", "Lives: "}, {"HighScore", "High: "}, {"Score", "Score: "}};

// Low colour and view colour are both black so that the edges of the white letters blend with the
// background. The caller attaches the returned view, after which its parent owns it.
BStringView* WhiteText(BRect frame, const char* name, const char* text, const BFont& font,
                       alignment align) {
  BStringView* view = new BStringView(frame, name, text);
  view->SetFont(&font);
  view->SetAlignment(align);
  view->SetViewColor(kBlack);
  view->SetLowColor(kBlack);
  view->SetHighColor(kWhite);
  return view;
}

}  // namespace

// The three title bitmaps are made by fImage, so fImage has to be declared ahead of them in the
// class. If the image could not be made they stay null, and NewGame refuses to start.
PelkView::PelkView(BRect frame, GamePrefs* prefs)
    : BView(frame, "PelkWindow_MainView", B_FOLLOW_ALL, B_WILL_DRAW | B_PULSE_NEEDED),
      fPrefs(prefs),
      fSounds(nullptr),
      fImage(CreateBackgroundWorld(TypeName(typeid(PelkWindow)), gLayout.windowWidth,
                                   gLayout.windowHeight)),
      fRecords(),
      fWaiting(true),
      fPaused(false),
      fLastRank(-1),
      fMode(kMenuMode),
      fGetReady(fImage ? fImage->CreateStringBitmap("Get Ready") : nullptr),
      fGameOver(fImage ? fImage->CreateStringBitmap("Game Over") : nullptr),
      fLastLevel(fImage ? fImage->CreateStringBitmap("Last Level Reached!") : nullptr),
      fButtons(),
      fTitle(nullptr),
      fInfo(nullptr),
      fLabels(),
      fFields(),
      fShown(),
      fMusicBar(nullptr),
      fBarMusic(-1),
      fMusicShown(0) {
  SetViewColor(kBlack);
  SetLowColor(kBlack);
  SetHighColor(kWhite);
  BuildMainScreen();
  BuildGameLabels();
  // Comes after both Build calls, because it goes through the buttons, the title and the labels
  // without checking them for null.
  ActivateButtons(true);
}

void PelkView::BuildMainScreen() {
  const float width = gLayout.windowWidth;
  const float height = gLayout.windowHeight;
  BFont font(ourBoldFont);
  font.SetSize(60);
  fTitle =
      WhiteText(BRect(0, 0, width - 1, 60), "Mazlo Deluxe", "Mazlo Deluxe", font, B_ALIGN_CENTER);
  AddChild(fTitle);
  char info[256];
  snprintf(info, sizeof info, "Version: %s", programmeVersion);
  font = ourFont;
  font.SetSize(10);
  fInfo = WhiteText(BRect(0, 150, width - 1, 166), "Info", info, font, B_ALIGN_CENTER);
  AddChild(fInfo);
  font = ourBoldFont;
  font.SetSize(40);
  // The 250 is five buttons of 50 pixels. For a height of 480 the first button starts at 115 + 52
  // = 167 and the last ends at 416.
  const float first = std::floor((height - 250) / 2) + 52;
  for (int i = 0; i < kButtonCount; i++) {
    const float textWidth = font.StringWidth(kButtons[i].label) + 2;
    const float left = std::floor((width - textWidth) / 2);
    const float top = first + 50 * i;
    StringControl* button =
        new StringControl(BRect(left, top, left + textWidth - 1, top + 49), kButtons[i].label,
                          kButtons[i].label, new BMessage(kButtons[i].what), &kRed, &kWhite, &font);
    button->SetViewColor(kBlack);
    button->SetLowColor(kBlack);
    AddChild(button);
    // A control sends to its own window unless told otherwise, so only buttons marked toApp are
    // redirected.
    if (kButtons[i].toApp && be_app != nullptr) button->SetTarget(be_app);
    fButtons[i] = button;
  }
}

// Lays out one row of labels and number fields directly below the maze, working inwards from both
// ends. The labels become child views, while the fields are only rectangles that DrawFields fills
// in the image.
void PelkView::BuildGameLabels() {
  BFont font(ourBoldFont);
  font.SetSize(16);
  const BRect& play = gLayout.playBounds;
  // BRect::Height is bottom minus top, so this is the first pixel row after the maze.
  const float top = play.top + play.Height() + 1;
  const float bottom = top + 18;
  auto labelWidth = [&font](int field) {
    return std::ceil(font.StringWidth(kLabels[field].text)) + 8;
  };
  // From the right: score field, its label, high-score field, its label.
  fFields[kScoreField] = BRect(play.right - 83, top, play.right, bottom);
  BRect score(fFields[kScoreField].left - labelWidth(kScoreField), top,
              fFields[kScoreField].left - 1, bottom);
  // Both score fields are 84 pixels wide for the seven characters of their format in DrawFields,
  // and food and lives are 36 for three and 24 for two: 12 pixels a character throughout. A change
  // to a format needs a matching change here.
  fFields[kHighField] = BRect(score.left - 84, top, score.left - 1, bottom);
  BRect high(fFields[kHighField].left - labelWidth(kHighField), top, fFields[kHighField].left - 1,
             bottom);
  // From the left: food label, its field, 8 pixels, lives label, its field.
  BRect food(play.left, top, play.left + labelWidth(kFoodField) - 1, bottom);
  fFields[kFoodField] = BRect(food.right + 1, top, food.right + 36, bottom);
  BRect lives(fFields[kFoodField].right + 9, top,
              fFields[kFoodField].right + 8 + labelWidth(kLivesField), bottom);
  fFields[kLivesField] = BRect(lives.right + 1, top, lives.right + 24, bottom);
  const BRect frames[kFieldCount] = {food, lives, high, score};
  for (int i = 0; i < kFieldCount; i++) {
    const bool right = i == kHighField || i == kScoreField;
    fLabels[i] = WhiteText(frames[i], kLabels[i].name, kLabels[i].text, font,
                           right ? B_ALIGN_RIGHT : B_ALIGN_LEFT);
    AddChild(fLabels[i]);
    // No value has been drawn yet; -1 differs from a normal count, so the next DrawFields draws
    // the field even without force.
    fShown[i] = -1;
  }
}

// Swaps the main screen for the game labels or back. The IsHidden tests matter because Show and
// Hide nest: a view hidden twice would need two Shows to reappear.
void PelkView::ActivateButtons(bool show) {
  auto reveal = [](BView* view, bool visible) {
    if (visible && view->IsHidden())
      view->Show();
    else if (!visible && !view->IsHidden())
      view->Hide();
  };
  for (StringControl* button : fButtons) reveal(button, show);
  reveal(fTitle, show);
  reveal(fInfo, show);
  for (BStringView* label : fLabels) reveal(label, !show);
  // The music bar sits under the buttons, and at the top during a game.
  if (fMusicBar != nullptr)
    fMusicBar->MoveTo(gLayout.windowWidth / 4.0f, show ? gLayout.windowHeight - 32.0f : 0.0f);
}

void PelkView::EnableButtons(bool enable) {
  for (StringControl* button : fButtons) button->SetEnabled(enable);
}

// Switching to the menu clears the image area and the pause, so nothing of the old game is carried
// over. The redraw is requested last, when the mode and the child views already agree.
void PelkView::SetMode(uint32 mode) {
  fMode = mode;
  if (mode == kMenuMode && fImage != nullptr) {
    fImage->BlitterZap(0, 0, (int16)gLayout.windowWidth, (int16)gLayout.windowHeight);
    fPaused = false;
  }
  ActivateButtons(mode == kMenuMode);
  Invalidate();
}

// In menu mode the child views and the black background are the whole picture, so the image is not
// copied.
void PelkView::Draw(BRect updateRect) {
  if (fMode == kMenuMode || fImage == nullptr) return;
  DrawBitmap(fImage.get(), updateRect, updateRect);
  // The pause text goes onto the view and not into the image, so the next copy of that area from
  // the image removes it.
  if (!fPaused) return;
  BFont font(ourBoldFont);
  font.SetSize(40);
  SetFont(&font);
  SetHighColor(kWhite);
  const BRect& play = gLayout.playBounds;
  const char* text = "Game Paused";
  const float x = play.left + std::floor((play.Width() - font.StringWidth(text)) / 2);
  DrawString(text, BPoint(x, std::floor(play.top + play.Height() / 2)));
}

// Redraws the fields whose values changed, or all four with force. InitLevel passes now as false
// because it invalidates the whole view afterwards; DoAnim passes true to copy each changed field
// at once.
void PelkView::DrawFields(bool force, bool now) {
  const FrameSequence* lcd = gFrames.seq[kLCDSequence];
  // Food is the share still to be eaten: 45 of 180 blocks left shows 25. Without blocks it shows 0
  // instead of dividing by zero.
  const int32 values[kFieldCount] = {totalBlocks > 0 ? ToGo * 100 / totalBlocks : 0, gScore.lives,
                                     gScore.highScore, gScore.score};
  static const char* const kFormats[kFieldCount] = {"%3ld", "%2ld", "%7ld", "%7ld"};
  for (int i = 0; i < kFieldCount; i++) {
    if (!force && values[i] == fShown[i]) continue;
    fShown[i] = values[i];
    if (lcd == nullptr) continue;
    char text[32];
    snprintf(text, sizeof text, kFormats[i], (long)values[i]);
    fImage->DrawNumString(lcd, fFields[i], text);
    if (now) Blit(fFields[i]);
  }
}

// Holds the game until a key is pressed. Key presses already queued are dropped, because KeyDown
// would take the first of them as the signal to start.
void PelkView::WaitPlayer() {
  fWaiting = true;
  if (fGetReady != nullptr) Blit(fImage->TransferStringBitmap(fGetReady.get(), gLayout.playBounds));
  if (Window() != nullptr) Window()->_RemoveQueuedMessages(B_KEY_DOWN);
}

// The title is put in again after the objects have moved, as they may have been drawn over it.
// Sync waits until the copy is finished before the next frame changes the image.
void PelkView::WaitStep() {
  const BRect dirty = AnimateWaitingObjects(fImage.get());
  if (fGetReady != nullptr) fImage->TransferStringBitmap(fGetReady.get(), gLayout.playBounds);
  Blit(dirty);
  Sync();
}

void PelkView::StartPlay() {
  fWaiting = false;
  // The leading colons are needed: inside PelkView the plain name Blit means the method, not the
  // global type.
  for (::Blit* b : blits) b->frame = 0;
  // Redrawing the maze wipes the title out of the image. It has to come before the objects'
  // backgrounds are recorded, or they would hold pieces of the title.
  DrawMaze(fImage.get());
  for (::Blit* b : blits)
    fImage->OffLongRecord(b->x, b->y, gLayout.sprSteps, gLayout.sprSide, b->background);
  Blit(gLayout.playBounds);
}

// The music bar is made once, at the first call with a valid manager. Its callback keeps the
// sounds pointer, so the manager must outlive this view.
void PelkView::SetSounds(PelkSounds* sounds) {
  fSounds = sounds;
  if (fMusicBar != nullptr || sounds == nullptr || !sounds->IsValid()) return;
  const float width = gLayout.windowWidth;
  const float height = gLayout.windowHeight;
  fMusicBar = new MusicBar(BRect(width / 4, height - 32, width * 3 / 4 - 1, height - 8),
                           "MusicStatus", "Music:", "00:00",
                           [sounds](float percent) { sounds->SetMusicPosition(percent); });
  BFont font(ourFont);
  font.SetSize(10);
  fMusicBar->SetFont(&font);
  fMusicBar->SetBarHeight(10);
  fMusicBar->SetViewColor(kBlack);
  fMusicBar->SetLowColor(kBlack);
  fMusicBar->SetHighColor(kWhite);
  AddChild(fMusicBar);
  if (fMode != kMenuMode) fMusicBar->MoveTo(width / 4, 0);
}

// Prepares the bar for a newly chosen music. The driver's length is divided by 60 to give seconds,
// so 7500 becomes 125 and is shown as 02:05.
void PelkView::SetMusicStatus(const char* name) {
  MADDriverRec* driver = fSounds->Driver()->Driver();
  int32 full = 0, position = 0;
  if (driver == nullptr || MADGetMusicStatus(driver, &full, &position) != MADNoErr) full = 0;
  const int32 length = full / 60;
  char trailing[16];
  snprintf(trailing, sizeof trailing, "%02d:%02d", (int)(length / 60 % 100), (int)(length % 60));
  // Reset empties the bar, so the count of seconds shown has to return to 0 with it;
  // UpdateMusicStatus adds differences to both.
  fMusicShown = 0;
  fMusicBar->Reset("Music:", trailing);
  fMusicBar->SetText(name);
  // Follows Reset, which sets its own maximum. An unknown length becomes 1, so the bar never has a
  // maximum of zero.
  fMusicBar->SetMaxValue(length > 0 ? length : 1);
}

// Brings the bar up to date with the driver, restarting it when the current index has changed.
// Between full seconds it returns without touching the bar, which keeps it from being redrawn at
// every pulse.
void PelkView::UpdateMusicStatus() {
  if (fMusicBar == nullptr || fMusicBar->IsHidden() || !fSounds->IsValid()) return;
  if (fSounds->CurrentMusic() != fBarMusic) {
    fBarMusic = fSounds->CurrentMusic();
    SetMusicStatus(fSounds->MusicStatus().c_str());
  }
  MADDriverRec* driver = fSounds->Driver()->Driver();
  int32 full = 0, position = 0;
  if (driver == nullptr || MADGetMusicStatus(driver, &full, &position) != MADNoErr) return;
  const int32 seconds = position / 60;
  if (seconds == fMusicShown) return;
  char trailing[16];
  // The slash joins this text to the trailing label set at Reset, so 12 seconds into a piece of
  // 02:05 reads 00:12/02:05.
  snprintf(trailing, sizeof trailing, "%02d:%02d/", (int)(seconds / 60 % 100), (int)(seconds % 60));
  // The kit's Update replaces both texts: the music's name goes in again.
  const std::string name = fMusicBar->Text();
  // Update takes a difference and not a position: from 11 to 12 seconds it adds 1, and after a
  // jump back it adds a negative number.
  fMusicBar->Update((float)(seconds - fMusicShown), name.c_str(), trailing);
  fMusicShown = seconds;
}

// Runs on the window's thread at the rate set in the PelkWindow constructor. The status comes
// first, so music that AdvanceMusic starts here shows in the bar at the next pulse.
void PelkView::Pulse() {
  UpdateMusicStatus();
  if (fSounds != nullptr) fSounds->AdvanceMusic();
}

void PelkView::KeyDown(const char* bytes, int32 numBytes) {
  if (numBytes != 1) return BView::KeyDown(bytes, numBytes);
  // The cast through uint8 keeps characters above 127 positive.
  const int16 c = (uint8)bytes[0];
  PelkWindow* window = dynamic_cast<PelkWindow*>(Window());
  if (window == nullptr || !window->Playing()) {
    if (c == B_ENTER || c == B_SPACE)
      Window()->PostMessage(kMsgNewGame);
    else
      BView::KeyDown(bytes, numBytes);
    return;
  }
  // Any single-byte key ends the wait and is then handled as usual, so a direction key starts the
  // game already steering and the pause key starts it paused.
  if (fWaiting) StartPlay();
  static const int16 kWays[4] = {kLeft, kRight, kDown, kUp};
  for (int i = 0; i < 4; i++)
    if (c == fPrefs->keyChar[i]) {
      reqDir = kWays[i];
      return;
    }
  if (c == fPrefs->keyChar[kKeyPause]) {
    fPaused = !fPaused;
    Invalidate(gLayout.playBounds);
    return;
  }
  BView::KeyDown(bytes, numBytes);
}

// Sets up a level in the image and leaves it waiting for the player. The level is made current
// before the maze is drawn, and the objects' backgrounds are recorded from the finished maze. It
// runs on the window's thread for a new game and on the game thread, with the window locked,
// between levels.
void PelkView::InitLevel(int16 file, int16 level) {
  GameSounds()->PlayChannelSound(0, gGameChannel2);
  SetCurrentLevel(file, level);
  CurFile = file;
  CurLevel = level;
  gCycle = 1;
  DrawMaze(fImage.get());
  InitObjects(fRecords);
  for (::Blit* b : blits)
    fImage->OffLongRecord(b->x, b->y, gLayout.sprSteps, gLayout.sprSide, b->background);
  DrawFields(true, false);
  if (Window() != nullptr) {
    // Levels count from 0 internally and from 1 in the title, so level 4 is shown as Level 5. A
    // file number out of range gives an empty name.
    const std::string title =
        "Mazlo Deluxe @ Level " + std::to_string(CurLevel + 1) + ", \"" +
        (file >= 0 && file < gLevels.fileCount ? gLevels.files[file]->name : "") + "\"";
    Window()->SetTitle(title.c_str());
  }
  WaitPlayer();
  Invalidate();
}

// Image and view share coordinates, so one rectangle serves as source and target. The copy is
// asynchronous; WaitStep and DoAnim therefore finish with Sync.
void PelkView::Blit(BRect area) { DrawBitmapAsync(fImage.get(), area, area); }

// Plays one frame and copies what changed to the screen. GameThread calls it with the window
// locked and stops the game when it returns kStepGameOver.
StepResult PelkView::DoAnim() {
  // The keyboard poll: a held direction key asks for its direction.
  key_info keys;
  if (get_key_info(&keys) == B_OK) {
    static const int16 kWays[4] = {kLeft, kRight, kDown, kUp};
    for (int i = 0; i < 4; i++) {
      uint32 code = (uint32)fPrefs->keyCode[i];
      // Key states are a bit field with the lowest code in the top bit of each byte: code 97 is
      // byte 12, mask 0x40. The limit of 128 keeps the index within its 16 bytes, and a negative
      // code becomes huge and is skipped. If several keys are held, the last one in the order
      // left, right, down, up wins.
      if (code < 128 && (keys.key_states[code / 8] & (0x80 >> (code % 8)))) reqDir = kWays[i];
    }
  }
  StepResult result = GameStep(fImage.get(), fRecords);
  DrawFields(false, true);
  if (result == kStepLifeLost) {
    WaitPlayer();
    Blit(Bounds());
  } else {
    const int16 side = gLayout.sprSide;
    // Copies both the place an object left and the place it now occupies, so no trail stays on the
    // screen.
    for (const ::Blit* b : blits) {
      Blit(BRect(b->prevX, b->prevY, b->prevX + side - 1, b->prevY + side - 1));
      Blit(BRect(b->x, b->y, b->x + side - 1, b->y + side - 1));
    }
  }
  if (result == kStepLevelDone) {
    gScore.levelsCompleted++;
    // The count was raised just before, so with 10 levels the tenth completion leaves 10, which is
    // not below the total, and the game ends with the last-level title.
    if (gScore.levelsCompleted < gLevels.total) {
      int16 file = CurFile;
      int16 level = fPrefs->playMode == 2 ? GetRandomLevel(&file) : AdvanceLevel(&file);
      InitLevel(file, level);
      Blit(Bounds());
    } else {
      DisplayTerminationString(fLastLevel.get());
      // Reported as a game over so that GameThread leaves its loop in the same way.
      result = kStepGameOver;
    }
  } else if (result == kStepGameOver) {
    GameSounds()->PlayChannelSound(1, gGameChannel2);
    DisplayTerminationString(fGameOver.get());
  }
  Sync();
  return result;
}

// Ends a game on the screen and in the hall of fame. It runs on the game thread, which is why it
// leaves the thread alone and only resets the menu; the thread ends itself once DoAnim returns.
void PelkView::DisplayTerminationString(const BBitmap* title) {
  if (title != nullptr) {
    BRect covered = fImage->TransferStringBitmap(title, gLayout.playBounds);
    Blit(covered);
  }
  if (PelkWindow* window = dynamic_cast<PelkWindow*>(Window())) window->ResetGameMenu();
  // A negative rank means the score earned no place. The rank is kept because the hall of fame
  // window is given it later.
  fLastRank = InsertScore(fPrefs->scores, gScore.score, gScore.levelsCompleted, fPrefs->playMode,
                          (int32)time(nullptr));
  // A score in the hall of fame asks for the player's name.
  if (fLastRank >= 0 && Window() != nullptr) {
    const BRect frame = Window()->Frame();
    (new PelkScoreWindow(BPoint(frame.left + 50, frame.top + 50), fPrefs->scores[fLastRank].name,
                         fLastRank))
        ->Show();
  }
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
  // BRect edges are inclusive, hence the -1 on each size. The bar's height is read after AddChild,
  // when the menu bar is attached to the window.
  ResizeTo(gLayout.windowWidth - 1, gLayout.windowHeight - 1 + barHeight);
  fView = new PelkView(
      BRect(0, barHeight, gLayout.windowWidth - 1, barHeight + gLayout.windowHeight - 1), prefs);
  fView->SetSounds(sounds);
  AddChild(fView);
  fView->MakeFocus();
  // The rate is in microseconds, so the view's Pulse comes four times a second.
  SetPulseRate(250000);
}

namespace {

// The menu owns the item after AddItem; the pointer is returned so that the caller can mark,
// disable or redirect it.
BMenuItem* AddCommand(BMenu* menu, const char* label, uint32 what, char shortcut = 0) {
  BMenuItem* item = new BMenuItem(label, new BMessage(what), shortcut);
  menu->AddItem(item);
  return item;
}

}  // namespace

// Builds the menus from the current preferences, so fPrefs and fSounds must be set beforehand.
// Without a valid sound manager the sound and music entries are still there but disabled.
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
  // In radio mode marking one item unmarks the others, so PlayIndexedMusic only has to mark the
  // new one.
  musics->SetRadioMode(true);
  if (soundValid && fSounds->MusicList() != nullptr) {
    int32 index = 0;
    for (const auto& file : *fSounds->MusicList()) {
      BMessage* message = new BMessage(kMsgSelectMusic);
      // The index is the file's place in the manager's list, which SelectMusic passes to
      // PlayIndexedMusic. The items must stay in list order, since the current one is found by
      // position below.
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
  // Stored here already, ahead of the constructor's assignment, because SetCycleTicks looks the
  // items up through fMenuBar.
  fMenuBar = bar;
  SetCycleTicks();
  return bar;
}

void PelkWindow::SetCycleTicks() {
  const int16 flags = fPrefs->cycleMusic;  // "Never" beside a set bit would contradict it
  if (BMenuItem* i = fMenuBar->FindItem(kMsgCycleNever)) i->SetMarked((flags & 3) == 0);
  if (BMenuItem* i = fMenuBar->FindItem(kMsgCycleMenus)) i->SetMarked((flags & 1) != 0);
  if (BMenuItem* i = fMenuBar->FindItem(kMsgCycleGame)) i->SetMarked((flags & 2) != 0);
}

// Changes the piece only while music is playing and mode 2 is set, so it never breaks a silence.
// An unknown name becomes index -1, which is refused, and the current music goes on.
void PelkWindow::PlayNamedMusic(const char* name) {
  if (fSounds == nullptr || !fSounds->MusicPlaying() || fPrefs->musicMode != 2) return;
  fSounds->PlayIndexedMusic(fSounds->MusicFileIndex(name), true);
}

void PelkWindow::SetGameVolume(int16 volume) {
  if (fSounds != nullptr && fSounds->IsValid() && fSounds->Driver()->Driver() != nullptr)
    fSounds->Driver()->Driver()->volume.store(volume);
}

// The menu commands and the news of the other windows.
const PelkWindow::Command PelkWindow::kCommands[] = {
    {kMsgNewGame, &PelkWindow::StartGame},
    {kMsgMainScreen, &PelkWindow::EndGame},
    {kMsgHallOfFame, &PelkWindow::ShowHallOfFame},
    {kMsgPreferences, &PelkWindow::ShowPreferences},
    {kMsgLinearPlay, &PelkWindow::ShowLevels},
    {kMsgHallOfFameClosed, &PelkWindow::HallOfFameClosed},
    {kMsgPreferencesClosed, &PelkWindow::PreferencesClosed},
    {kMsgLevelsClosed, &PelkWindow::LevelsClosed},
    {kMsgWobo, &PelkWindow::ToggleEatingSound},
    {kMsgSoundsInGame, &PelkWindow::ToggleSoundsInGame},
    {kMsgMusicInGame, &PelkWindow::ToggleMusicInGame},
    {kMsgMusicToggle, &PelkWindow::ToggleMusic},
    {kMsgNextMusic, &PelkWindow::PlayNextMusic},
    {kMsgSelectMusic, &PelkWindow::SelectMusic},
    {kMsgRandomPlay, &PelkWindow::ChooseRandomPlay},
    {kMsgCycleMenus, &PelkWindow::FlipCycleMusic},
    {kMsgCycleGame, &PelkWindow::FlipCycleMusic},
    {kMsgCycleNever, &PelkWindow::NeverCycleMusic},
};

// Runs the first table entry whose code matches. Codes missing from the table go to BWindow.
void PelkWindow::MessageReceived(BMessage* message) {
  for (const Command& command : kCommands) {
    if (command.code != message->what) continue;
    (this->*command.run)(message);
    return;
  }
  BWindow::MessageReceived(message);
}

BPoint PelkWindow::DialogCorner() const {
  const BRect frame = Frame();
  return BPoint(frame.left + 50, frame.top + 50);
}

// Any nonzero flag becomes 0 and zero becomes 1, and the menu mark is set from the result so that
// the two cannot drift apart.
void PelkWindow::ToggleFlag(uint32 what, uint8* flag) {
  *flag = *flag ? 0 : 1;
  if (BMenuItem* item = fMenuBar->FindItem(what)) item->SetMarked(*flag != 0);
}

void PelkWindow::StartGame(BMessage*) { NewGame(); }

void PelkWindow::EndGame(BMessage*) { AbortGame(); }

// A non-null pointer means the window is open, and it is then brought forward instead of being
// made twice. The closing notice, sent through the messenger, sets the pointer back to null.
void PelkWindow::ShowHallOfFame(BMessage*) {
  if (fHOFWindow != nullptr) {
    fHOFWindow->Activate();  // the server knows which is active; the window may not yet
    return;
  }
  fHOFWindow =
      new PelkHOFWindow(DialogCorner(), fView->LastRank(), fPrefs->scores, BMessenger(this));
  PlayNamedMusic(fPrefs->scoreMusic);
  fHOFWindow->Show();
}

void PelkWindow::ShowPreferences(BMessage*) {
  if (fPrefsWindow != nullptr) {
    fPrefsWindow->Activate();
    return;
  }
  std::vector<std::string> names;
  const bool valid = fSounds != nullptr && fSounds->IsValid();
  if (valid && fSounds->MusicList() != nullptr)
    for (const auto& file : *fSounds->MusicList()) names.push_back(file->ref.name);
  fPrefsWindow =
      new PelkPrefsWindow(DialogCorner(), fPrefs, valid ? &names : nullptr, BMessenger(this));
  fPrefsWindow->Show();
}

void PelkWindow::ShowLevels(BMessage*) {
  if (fLevelsWindow != nullptr) {
    fLevelsWindow->Activate();
    return;
  }
  fLevelsWindow = new PelkLevelsWindow(DialogCorner(), fPrefs, BMessenger(this));
  fLevelsWindow->Show();
}

void PelkWindow::HallOfFameClosed(BMessage*) {
  if (fHOFWindow == nullptr) return;
  // A game that has ended (its end title still showing) is no game.
  PlayNamedMusic(fPlaying ? fPrefs->gameMusic : fPrefs->menuMusic);
  fHOFWindow = nullptr;
}

// Without this reset the menu command would go on activating a window that no longer exists.
void PelkWindow::PreferencesClosed(BMessage*) { fPrefsWindow = nullptr; }

void PelkWindow::LevelsClosed(BMessage*) { fLevelsWindow = nullptr; }

void PelkWindow::ToggleEatingSound(BMessage*) {
  ToggleFlag(kMsgWobo, &fPrefs->eatingSound);
  // The global is kept equal to the preference, so the change also reaches a game in progress.
  gEatingSound = fPrefs->eatingSound != 0;
}

void PelkWindow::ToggleSoundsInGame(BMessage*) {
  ToggleFlag(kMsgSoundsInGame, &fPrefs->soundsInGame);
  // Repeats the rule from CreateMenuBar: the eating sound can only be chosen while game sounds are
  // on.
  if (BMenuItem* item = fMenuBar->FindItem(kMsgWobo)) item->SetEnabled(fPrefs->soundsInGame != 0);
}

void PelkWindow::ToggleMusicInGame(BMessage*) {
  ToggleFlag(kMsgMusicInGame, &fPrefs->musicInGame);
  if (fPlaying && fSounds != nullptr && !fSounds->MusicPlaying() && fSounds->IsValid())
    fSounds->Driver()->StartMusic();
}

void PelkWindow::ToggleMusic(BMessage*) {
  if (fSounds == nullptr || !fSounds->IsValid()) return;
  if (fSounds->Driver()->MusicPlaying())
    fSounds->Driver()->StopMusic(false);
  else
    fSounds->Driver()->StartMusic();
}

void PelkWindow::PlayNextMusic(BMessage*) {
  if (fSounds == nullptr) return;
  if (fPrefs->musicMode == 1)
    fSounds->PlayRandomMusic(true);
  else
    fSounds->PlayNextMusic(true);
}

void PelkWindow::SelectMusic(BMessage* message) {
  int32 index;
  // The limit is checked before the cast, because 65536 would otherwise turn into index 0.
  // PlayIndexedMusic checks the number against the list.
  if (fSounds != nullptr && message->FindInt32("index", &index) == B_OK && index >= 0 &&
      index < 0x7fff)
    fSounds->PlayIndexedMusic((int16)index, true);
}

// These two items are not in a radio menu, so both marks are set by hand. A running game follows
// the new mode at its next level, when DoAnim reads it.
void PelkWindow::ChooseRandomPlay(BMessage*) {
  fPrefs->playMode = 2;
  if (BMenuItem* item = fMenuBar->FindItem(kMsgRandomPlay)) item->SetMarked(true);
  if (BMenuItem* item = fMenuBar->FindItem(kMsgLinearPlay)) item->SetMarked(false);
}

// One handler serves both cycle items and tells them apart by the message code. The exclusive or
// flips one bit and keeps the other: 1 with bit 2 becomes 3, and flipping again gives 1.
void PelkWindow::FlipCycleMusic(BMessage* message) {
  const int16 bit = message->what == kMsgCycleMenus ? 1 : 2;
  fPrefs->cycleMusic = (int16)(fPrefs->cycleMusic ^ bit);
  SetCycleTicks();
}

void PelkWindow::NeverCycleMusic(BMessage*) {
  fPrefs->cycleMusic = 0;
  SetCycleTicks();
}

// Pauses a running game when the window loses focus and resumes it when focus returns.
// fForcedPause records that the pause was made here. A game still waiting for its first key is
// left as it is.
void PelkWindow::WindowActivated(bool active) {
  BWindow::WindowActivated(active);
  // Between games the main screen's buttons answer only in the active window.
  if (!fPlaying) fView->EnableButtons(active);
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
  // Without its image (reported when it was made) the game cannot be
  // played; the program is ending.
  if (fView->Image() == nullptr) return;
  const bool soundValid = fSounds != nullptr && fSounds->IsValid();
  if (soundValid) {
    // Has to come before the music is stopped, since PlayNamedMusic does nothing in silence. The
    // game's piece is then already the loaded one if the player turns the music on later.
    PlayNamedMusic(fPrefs->gameMusic);
    if (!fPrefs->musicInGame) {
      if (fSounds->Driver()->MusicPlaying()) fSounds->Driver()->StopMusic(false);
    } else if (fPrefs->soundsInGame) {
      // Music is lowered to 32 only when effects will play over it; AbortGame sets it back to 64.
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
  // Set before the thread starts, because ResetGameMenu reads it when the game ends.
  fInGame = true;
  if (!NewGame(file, level))
    DisplayFatalError("%s $ Cannot start game thread,", TypeName(typeid(*this)));
}

// Returns to the main screen, from a running game or from one whose end title still shows. The
// thread is stopped first, so that it no longer draws into the image that SetMode clears.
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
  // Cleared before ResetGameMenu, which would otherwise leave Main Screen enabled.
  fInGame = false;
  fView->SetMode(PelkView::kMenuMode);
  ResetGameMenu();
  SetTitle("Mazlo Deluxe");
}

// After a game over fInGame is still set, so both New and Main Screen can be chosen; after
// AbortGame only New can.
void PelkWindow::ResetGameMenu() {
  if (BMenuItem* item = fMenuBar->FindItem(kMsgMainScreen)) item->SetEnabled(fInGame);
  if (BMenuItem* item = fMenuBar->FindItem(kMsgNewGame)) item->SetEnabled(true);
}

// The thread works on this object, so it must have ended before the members are destroyed.
PelkWindow::~PelkWindow() { StopGame(); }

bool PelkWindow::NewGame(int16 file, int16 level) {
  if (fView->Image() == nullptr) return false;
  // The score, level and object globals are shared with the game thread, so the old thread has to
  // be gone before they are reset.
  StopGame();
  NewScore(&gScore, fPrefs->scores[0].score, kStartLives);
  ResetLevelFlags();
  fView->SetMode(PelkView::kGameMode);
  fView->InitLevel(file, level);
  // Set before the thread is resumed, because its loop tests the flag first and would end at once.
  fPlaying = true;
  fThread = spawn_thread(GameThread, "Mazlo_GameThread", 20, this);
  // A spawned thread stays suspended until it is resumed, so both calls have to succeed.
  if (fThread <= 0 || resume_thread(fThread) != B_OK) {
    fPlaying = false;
    fThread = 0;
    return false;
  }
  return true;
}

// Asks the game thread to end and waits until it has. It may be called at any time from the
// window's side: a thread that finished by itself is still waited for, and with no thread nothing
// happens. The game thread must not call it, as it would wait for itself.
void PelkWindow::StopGame() {
  fPlaying = false;
  if (fThread > 0) {
    // The thread may wait for the lock this thread holds.
    bool locked = IsLocked();
    // The thread may be blocked in Lock, so waiting with the lock held would stop both for good.
    // The lock is taken again afterwards because the caller still counts on having it.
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
    // Sleeps without the lock, which lets the window handle keys and menus between frames. A
    // period of 20000 microseconds allows at most 50 frames a second, less the time each frame
    // takes; a period of 0 or less becomes 1.
    snooze(window->fPrefs->framePeriod > 0 ? window->fPrefs->framePeriod : 1);
    // The flag is tested again because StopGame may have cleared it during the sleep. Lock fails
    // when the window is gone.
    if (!window->fPlaying || !window->Lock()) break;
    PelkView* view = window->fView;
    // While paused the loop goes on sleeping and locking but moves nothing, so play resumes
    // without a new thread.
    if (!view->Paused()) {
      if (view->Waiting())
        view->WaitStep();
      else if (view->DoAnim() == kStepGameOver)
        window->fPlaying = false;
    }
    window->Unlock();
  }
  return 0;
}
