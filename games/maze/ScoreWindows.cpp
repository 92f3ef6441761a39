// The levels, score and hall-of-fame windows.
#include "ScoreWindows.h"

#include "GameFonts.h"
#include "Levels.h"

#include <AppDefs.h>
#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <String.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <Utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// The small windows' control font, its line height and the "Okay" width.
struct Look {
  BFont font;
  float h;
  float w;
};

// Measures on a copy of ourFont, so setting size 10 leaves the shared font as it was. The line
// height includes the leading, and the button and field heights below are multiples of it or add
// to it.
Look SmallLook() {
  Look look{ourFont, 0, 0};
  look.font.SetSize(10);
  font_height height;
  look.font.GetHeight(&height);
  look.h = height.ascent + height.descent + height.leading;
  look.w = look.font.StringWidth("Okay");
  return look;
}

// "Okay" at the bottom right (the default button) and, with cancel, a
// "Cancel" of the same size 16 to its left; returns the Okay frame.
BRect AddButtons(BView* main, const Look& look, BMessage* cancel) {
  // Both buttons are 2 * w wide and h high, placed from the bottom right corner. With bounds 300
  // wide and w = 25, Okay spans 234 to 284; Cancel, moved left by 66, spans 168 to 218, which
  // leaves the gap of 16.
  const BRect bounds = main->Bounds();
  BRect okay(bounds.right - 16 - 2 * look.w, bounds.bottom - 3 * look.h, bounds.right - 16,
             bounds.bottom - 2 * look.h);
  // Okay sends B_QUIT_REQUESTED to its own window, so accepting a dialog and closing it by its
  // title bar both end in QuitRequested, where the result is stored.
  BButton* button = new BButton(okay, "Okay", "Okay", new BMessage(B_QUIT_REQUESTED));
  main->AddChild(button);
  button->MakeDefault(true);
  // The button takes over the cancel message. A null one means the dialog has no way to leave
  // without storing.
  if (cancel != nullptr) {
    BRect frame = okay;
    frame.OffsetBy(-(2 * look.w + 16), 0);
    main->AddChild(new BButton(frame, "Cancel", "Cancel", cancel));
  }
  return okay;
}

// The open hall-of-fame window, which the score window tells about the new
// entry; a messenger, so a window that closed meanwhile is simply missed.
std::mutex openHofLock;
// Invalid until a hall-of-fame window has been built, and again after that window closes. Each
// window runs in its own thread, so reads and writes go through openHofLock.
BMessenger openHof;

// Carries the row as the int16 "index" from the score window to the hall of fame.
const uint32 kHighlightRow = 'hfHl';

}  // namespace

// ---- PelkLevelsWindow ----

PelkLevelsWindow::PelkLevelsWindow(BPoint leftTop, GamePrefs* prefs, BMessenger owner)
    : BWindow(BRect(leftTop.x, leftTop.y, leftTop.x + 300, leftTop.y + 180),
              "Select Starting Level", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      fFileMenu(nullptr),
      fFileField(nullptr),
      fNumberMenu(nullptr),
      fNumberField(nullptr),
      fSaveOnClose(true),
      fStartingLevel(prefs->startLevel),
      fFileName(),
      fPrefs(prefs),
      fOwner(owner) {
  // The choices are kept in members until the window closes, so Cancel leaves the preferences
  // untouched.
  snprintf(fFileName, sizeof fFileName, "%s", prefs->startFile);
  const Look look = SmallLook();
  BView* main = new BView(Bounds(), "Levels_MainView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  main->SetViewColor(222, 222, 222);
  AddChild(main);
  const BRect okay = AddButtons(main, look, new BMessage('cnLW'));

  BBox* box = new BBox(BRect(16, 16, Bounds().right - 16, okay.top - look.h), "Level");
  box->SetLabel("Level");
  main->AddChild(box);
  // Children of the box are placed in its own coordinates, hence these sizes rather than the
  // window's.
  const float boxWidth = box->Bounds().Width();
  const float boxHeight = box->Bounds().Height();

  // Radio mode with the label taken from the marked item: marking an item is what makes the field
  // show it.
  fFileMenu = new BPopUpMenu("Levels List", true, true);
  for (int16 i = 0; i < gLevels.fileCount; i++) {
    char label[300];
    snprintf(label, sizeof label, "%s (%d levels)", gLevels.files[i]->name,
             gLevels.files[i]->levelCount);
    BMenuItem* item = new BMenuItem(label, new BMessage('lpSe'));
    fFileMenu->AddItem(item);
    // Compares the bare file name, since the label also carries the level count.
    if (strcmp(gLevels.files[i]->name, fFileName) == 0) item->SetMarked(true);
  }
  const float fieldHeight = look.h + 6;
  fFileField = new BMenuField(BRect(16, 16, boxWidth - 16, 16 + fieldHeight), "Levels File",
                              "Levels File", fFileMenu);
  fFileField->SetDivider(look.font.StringWidth("Levels File") + 16);
  box->AddChild(fFileField);

  fNumberMenu = new BPopUpMenu("Levels Numbers", true, true);
  // A stored file name that is not among the loaded files gives a negative index. The number menu
  // then stays empty and the lookup of the starting level below finds no item to mark.
  const int16 file = LevelFileIndex(fFileName);
  BuildLevelsNumMenu(file >= 0 ? gLevels.files[file]->levelCount : 0, false);
  // fStartingLevel counts from 0 while the labels count from 1, so a stored 4 marks the item "5".
  // A level past the end of the menu yields null and marks nothing.
  if (BMenuItem* item = fNumberMenu->ItemAt(fStartingLevel)) item->SetMarked(true);
  const float numberTop = 16 + fieldHeight + 1;
  fNumberField = new BMenuField(BRect(16, numberTop, boxWidth - 16, numberTop + fieldHeight),
                                "Level Number", "Level Number", fNumberMenu);
  fNumberField->SetDivider(look.font.StringWidth("Level Number") + 16);
  box->AddChild(fNumberField);

  char text[64];
  snprintf(text, sizeof text, "Available Levels Files: %d", gLevels.fileCount);
  // The two totals are placed up from the bottom of the box: this one ends at boxHeight - 20 - h
  // and the next starts at boxHeight - 16 - h, 4 pixels lower.
  BStringView* files =
      new BStringView(BRect(16, boxHeight - 20 - 2 * look.h, look.font.StringWidth(text) + 16,
                            boxHeight - 20 - look.h),
                      "Total Levels Files", text);
  files->SetFont(&look.font);
  box->AddChild(files);
  snprintf(text, sizeof text, "Available Levels: %d", gLevels.total);
  BStringView* levels = new BStringView(
      BRect(16, boxHeight - 16 - look.h, look.font.StringWidth(text) + 16, boxHeight - 16),
      "Total Levels", text);
  levels->SetFont(&look.font);
  box->AddChild(levels);
}

// Appends the items "1" to count. With clear, the old items are removed and deleted first; without
// it the new ones would follow the previous file's numbers. A count of 0 leaves the menu empty.
void PelkLevelsWindow::BuildLevelsNumMenu(int16 count, bool clear) {
  if (clear) fNumberMenu->RemoveItems(0, fNumberMenu->CountItems(), true);
  for (int16 i = 1; i <= count; i++) {
    char label[16];
    snprintf(label, sizeof label, "%d", i);
    fNumberMenu->AddItem(new BMenuItem(label, new BMessage('lnSe')));
  }
}

// Takes the menu and Cancel messages before normal dispatching and passes everything else on. A
// chosen menu item adds its position to its message as "index", which equals the index into
// gLevels.files or the level counted from 0.
void PelkLevelsWindow::DispatchMessage(BMessage* message, BHandler* handler) {
  int32 index = -1;
  switch (message->what) {
    case 'lnSe':
      if (message->FindInt32("index", &index) == B_OK && index >= 0) fStartingLevel = (int16)index;
      return;
    case 'lpSe':
      // The index selects from gLevels.files, so one outside the list is dropped before use.
      if (message->FindInt32("index", &index) != B_OK || index < 0 || index >= gLevels.fileCount)
        return;
      snprintf(fFileName, sizeof fFileName, "%s", gLevels.files[index]->name);
      BuildLevelsNumMenu(gLevels.files[index]->levelCount, true);
      // The level chosen in the previous file may not exist in this one, so the choice returns to
      // the first level. The rebuilt items are unmarked, so the first is marked to match; a file
      // without levels has none to mark.
      fStartingLevel = 0;
      if (BMenuItem* first = fNumberMenu->ItemAt(0)) first->SetMarked(true);
      fNumberField->Invalidate();
      return;
    case 'cnLW':
      // Cleared before the quit request is posted, because QuitRequested reads it to decide
      // whether to store. Cancel still takes the normal closing path, so the owner is told either
      // way.
      fSaveOnClose = false;
      PostMessage(B_QUIT_REQUESTED);
      return;
    default:
      BWindow::DispatchMessage(message, handler);
  }
}

// Stores the choice unless Cancel was pressed, then tells the owner that the window is gone.
// Closing by the title bar stores too, since fSaveOnClose starts out true.
bool PelkLevelsWindow::QuitRequested() {
  if (fSaveOnClose) {
    BLooper* looper = nullptr;
    fOwner.Target(&looper);
    BWindow* game = dynamic_cast<BWindow*>(looper);
    // The menu items changed below belong to another window, so its lock is needed. If the owner
    // is gone or is no window, the preferences are still written and the menu marks are skipped.
    const bool locked = game != nullptr && fOwner.LockTarget();
    fPrefs->startLevel = fStartingLevel;
    snprintf(fPrefs->startFile, sizeof fPrefs->startFile, "%s", fFileName);
    const int16 file = LevelFileIndex(fFileName);
    // The starting position of play changes only when the file is among the loaded ones, so
    // beginLevelFile does not receive a negative index.
    if (file >= 0) {
      beginLevelFile = file;
      beginLevelNum = fStartingLevel;
    }
    // Choosing a starting level implies linear play: 1 is the mode the hall of fame shows as
    // "Linear". The marks of the two play items in the game's menu are moved to agree.
    fPrefs->playMode = 1;
    if (locked && game->KeyMenuBar() != nullptr) {
      if (BMenuItem* item = game->KeyMenuBar()->FindItem((uint32)'pRan')) item->SetMarked(false);
      if (BMenuItem* item = game->KeyMenuBar()->FindItem((uint32)'pLin')) item->SetMarked(true);
    }
    if (locked) game->Unlock();
  }
  // Sent on Cancel as well, and after the unlock. The owner uses it to forget this window, so that
  // the next request opens a new one.
  fOwner.SendMessage('rmLW');
  return true;
}

// ---- PelkScoreWindow ----

PelkScoreWindow::PelkScoreWindow(BPoint leftTop, char* name, int16 index)
    : BWindow(BRect(leftTop.x, leftTop.y, leftTop.x + 350, leftTop.y + 130), "Enter Your Name",
              B_MODAL_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      fNameControl(nullptr),
      fName(name),
      fIndex(index) {
  const Look look = SmallLook();
  BFont bold(ourBoldFont);
  bold.SetSize(18);
  font_height height;
  bold.GetHeight(&height);
  const char* cheer = "That's a high score! Congratulations!";
  // Wide enough for the whole cheer with its margins.
  const float wanted = ceilf(bold.StringWidth(cheer)) + 32;
  // Must come before the main view and the buttons, which take their places from the window's
  // bounds. A cheer 340.4 wide gives 341 + 32 = 373, more than 350, so the window grows to 373.
  if (wanted > Bounds().Width()) ResizeTo(wanted, Bounds().Height());
  BView* main = new BView(Bounds(), "Score_MainView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  main->SetViewColor(222, 222, 222);
  AddChild(main);
  AddButtons(main, look, nullptr);

  BStringView* title = new BStringView(
      BRect(16, 16, bold.StringWidth(cheer) + 16, 16 + height.ascent + height.descent), "Title",
      cheer);
  title->SetFont(&bold);
  main->AddChild(title);

  // The stored field may fill its 32 bytes without a NUL; the field shows
  // at most 31 of them, whole characters only.
  char current[32];
  // strnlen stops at the end of the field when there is no NUL. If a two-byte character occupies
  // bytes 31 and 32, the limit of 31 would split it, so 30 bytes are shown.
  const size_t shown = utf8_prefix_length(name, strnlen(name, sizeof current), sizeof current - 1);
  memcpy(current, name, shown);
  current[shown] = '\0';
  const float top = title->Frame().bottom + 16;
  fNameControl = new BTextControl(BRect(16, top, Bounds().right - 16, top + 2 * look.h),
                                  "Player Name", "Player Name:", current, nullptr);
  fNameControl->SetFont(&look.font);
  fNameControl->TextView()->SetFont(&look.font);
  fNameControl->SetDivider(look.font.StringWidth("Player Name:") + 16);
  main->AddChild(fNameControl);
  fNameControl->MakeFocus(true);
}

bool PelkScoreWindow::QuitRequested() {
  // The field holds 32 bytes: at most 31 of the typed name, whole
  // characters only, and the NUL.
  const char* typed = fNameControl->Text();
  const size_t kept = utf8_prefix_length(typed, strlen(typed), 31);
  // Writes straight into the caller's field, which therefore has to stay valid until this window
  // closes.
  memcpy(fName, typed, kept);
  fName[kept] = '\0';
  BMessage highlight(kHighlightRow);
  highlight.AddInt16("index", fIndex);
  {
    std::lock_guard<std::mutex> guard(openHofLock);
    // Sent after the name is in place, because the receiver reads its score list again when it
    // redraws. The row index also moves the highlight to the new entry.
    if (openHof.IsValid()) openHof.SendMessage(&highlight);
  }
  // The name entered, the pointer is the system's arrow again.
  if (be_app != nullptr) be_app->SetCursor(B_HAND_CURSOR);
  return true;
}

// ---- PelkHOFWindow ----

namespace {

struct Column {
  float left;
  float right;  // < 0: distance from the window's right edge
  alignment align;
  const char* header;
  // Header views have names of their own, while rowName is shared by the whole column. Single
  // cells are therefore reached through fRows and not by view name.
  const char* headerName;
  const char* rowName;
};
// The levels and mode columns are a few pixels wider than the narrowest
// layout would make them, so that "Lvls" and "Random" show whole in the
// 15-point bold font; the date column starts that much further right.
const Column kColumns[5] = {
    {16, 216, B_ALIGN_LEFT, "Name", "HName", "Name"},
    {220, 300, B_ALIGN_RIGHT, "Score", "HScore", "Score"},
    {304, 340, B_ALIGN_LEFT, "Lvls", "HLevels", "Levels"},
    {344, 416, B_ALIGN_RIGHT, "Mode", "HMode", "PlayMode"},
    {420, -16, B_ALIGN_RIGHT, "Time & Date", "HDate", "Date"},
};
// The last column's time and date.
const char* const kDateFormat = "%X %x";

}  // namespace

// Keeps the scores pointer without copying the list, so the kScoreCount entries must outlive the
// window. The width is settled first, then the views are built, filled, and the window is
// announced in openHof.
PelkHOFWindow::PelkHOFWindow(BPoint leftTop, int16 highlighted, const ScoreList* scores,
                             BMessenger owner)
    : BWindow(BRect(leftTop.x, leftTop.y, leftTop.x + 550, leftTop.y + 320),
              "Mazlo Deluxe Hall Of Fame", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      fRows(),
      fHighlighted(highlighted),
      fScores(scores),
      fOwner(owner) {
  BFont rowFont(ourBoldFont);
  rowFont.SetSize(15);
  {
    // The last column takes the widest time and date this locale writes
    // (two-digit fields at their widest) and its header; the window grows
    // to fit it.
    struct tm widest = {};
    widest.tm_hour = 20, widest.tm_min = 58, widest.tm_sec = 58;
    widest.tm_mday = 28, widest.tm_mon = 11, widest.tm_year = 2088 - 1900;
    char sample[64];
    // Starts from the header's width, which remains the measure if strftime cannot fit the sample
    // and returns 0.
    float dateWidth = rowFont.StringWidth(kColumns[4].header);
    if (strftime(sample, sizeof sample, kDateFormat, &widest) != 0)
      dateWidth = std::max(dateWidth, rowFont.StringWidth(sample));
    // Subtracting the negative right value adds the 16-pixel margin. A date 180.3 wide gives 420 +
    // 181 + 4 + 16 = 621, so the window grows from 550 to 621 and the column runs from 420 to 605.
    const float wanted = kColumns[4].left + ceilf(dateWidth) + 4 - kColumns[4].right;
    if (wanted > Bounds().Width()) ResizeTo(wanted, Bounds().Height());
  }
  // Read after the possible resize, since the title and the last column depend on the final width.
  const BRect bounds = Bounds();
  BView* main = new BView(bounds, "HOF_MainView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  main->SetViewColor(0, 0, 0);
  main->SetLowColor(0, 0, 0);
  main->SetHighColor(255, 255, 255);
  AddChild(main);

  BFont titleFont(ourBoldFont);
  titleFont.SetSize(36);
  font_height height;
  titleFont.GetHeight(&height);
  BStringView* title = new BStringView(BRect(0, 0, bounds.right, height.ascent + height.descent),
                                       "Title", "Hall Of Fame");
  title->SetFont(&titleFont);
  title->SetAlignment(B_ALIGN_CENTER);
  title->SetViewColor(0, 0, 0);
  title->SetLowColor(0, 0, 0);
  title->SetHighColor(255, 255, 255);
  main->AddChild(title);

  rowFont.GetHeight(&height);
  const float line = height.ascent + height.descent;
  float top = title->Frame().bottom + 16;
  for (const Column& column : kColumns) {
    const float right = column.right < 0 ? bounds.right + column.right : column.right;
    BStringView* view = new BStringView(BRect(column.left, top, right, top + line),
                                        column.headerName, column.header);
    view->SetFont(&rowFont);
    view->SetAlignment(column.align);
    view->SetViewColor(0, 0, 0);
    view->SetLowColor(0, 0, 0);
    view->SetHighColor(255, 0, 0);
    main->AddChild(view);
  }
  top += line + 16;
  for (int row = 0; row < kScoreCount; row++) {
    for (int c = 0; c < 5; c++) {
      const Column& column = kColumns[c];
      const float right = column.right < 0 ? bounds.right + column.right : column.right;
      // Cells start empty and without a text colour of their own; FillFields supplies both.
      BStringView* view =
          new BStringView(BRect(column.left, top, right, top + line), column.rowName, "");
      view->SetFont(&rowFont);
      view->SetAlignment(column.align);
      view->SetViewColor(0, 0, 0);
      view->SetLowColor(0, 0, 0);
      main->AddChild(view);
      // The view hierarchy owns the cell; fRows just points to it for later updates.
      fRows[row][c] = view;
    }
    top += line + 4;
  }
  FillFields();
  std::lock_guard<std::mutex> guard(openHofLock);
  // Done last, once the rows are filled. A later window replaces the messenger of an earlier one.
  openHof = BMessenger(this);
}

// Rewrites all cells from the score list, so it picks up changed names as well as a moved
// highlight. The window lock can be taken again by the thread that holds it, which lets the
// constructor and the message handler both call this.
void PelkHOFWindow::FillFields() {
  if (!Lock()) return;
  for (int row = 0; row < kScoreCount; row++) {
    const ScoreList& entry = fScores[row];
    char text[5][64];
    // The precision bounds the read, because a name may fill its field without a NUL.
    snprintf(text[0], sizeof text[0], "%.*s", (int)strnlen(entry.name, sizeof entry.name),
             entry.name);
    snprintf(text[1], sizeof text[1], "%7ld", (long)entry.score);
    snprintf(text[2], sizeof text[2], "%3d", entry.levels);
    snprintf(text[3], sizeof text[3], "%s", entry.mode == 1 ? "Linear" : "Random");
    const time_t date = entry.date;
    struct tm local;
    // A date that cannot be converted or formatted leaves the cell empty, since the buffer's
    // content is not usable then.
    if (localtime_r(&date, &local) == nullptr ||
        strftime(text[4], sizeof text[4], kDateFormat, &local) == 0)
      text[4][0] = 0;
    // A highlight that matches no row, such as -1, leaves every row white.
    const rgb_color color =
        row == fHighlighted ? rgb_color{255, 0, 0, 255} : rgb_color{255, 255, 255, 255};
    for (int c = 0; c < 5; c++) {
      fRows[row][c]->SetHighColor(color);
      fRows[row][c]->SetText(text[c]);
      // Setting a colour does not redraw by itself, and the text may be unchanged, so a moved
      // highlight needs this to show.
      fRows[row][c]->Invalidate();
    }
  }
  Unlock();
}

// Row and column are not checked: they must lie within 0 to kScoreCount - 1 and 0 to 4. The text
// belongs to the cell and lasts until the next FillFields.
const char* PelkHOFWindow::CellText(int16 row, int16 column) const {
  return fRows[row][column]->Text();
}

// The first cell speaks for the row, as FillFields gives all five the same colour.
rgb_color PelkHOFWindow::RowColor(int16 row) const { return fRows[row][0]->HighColor(); }

void PelkHOFWindow::SetHilited(int16 row) {
  // Set before the refill, which compares each row with it; the previously red row turns white in
  // the same pass.
  fHighlighted = row;
  FillFields();
}

void PelkHOFWindow::MessageReceived(BMessage* message) {
  int16 index;
  // A highlight message without an "index" is left to BWindow like any unknown one.
  if (message->what == kHighlightRow && message->FindInt16("index", &index) == B_OK)
    SetHilited(index);
  else
    BWindow::MessageReceived(message);
}

bool PelkHOFWindow::QuitRequested() {
  {
    std::lock_guard<std::mutex> guard(openHofLock);
    // Clears the shared messenger only if it still points here, so closing an older window does
    // not cut off a newer one.
    if (openHof.Target(nullptr) == this) openHof = BMessenger();
  }
  fOwner.SendMessage('rmHf');
  return true;
}
