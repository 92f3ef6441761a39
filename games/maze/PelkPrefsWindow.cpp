// The preferences window, its key fields and its frame-rate bar.
#include "PelkPrefsWindow.h"

#include "GameFonts.h"

#include <AppDefs.h>
#include <Box.h>
#include <Button.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <OS.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <StringView.h>

#include <cstdio>
#include <cstring>

namespace {

// The key roles in the window's order, which is also the order of the
// record's key fields.
const char* const kRoles[kKeyCount] = {"Left", "Right", "Down", "Up", "Pause"};

// Pairs the character a key sends with the label shown for it, for keys whose character has no
// useful printed form.
struct NamedKey {
  int16 character;
  const char* name;
};
// Searched from the front by KeyName, so the order is free, but a character listed twice would
// show only its first name.
const NamedKey kKeyNames[] = {
    {1, "Home"},         {4, "End"},       {5, "Insert"},      {8, "Backspace"}, {9, "TAB"},
    {10, "Return"},      {11, "Page Up"},  {12, "Page Down"},  {27, "Escape"},   {28, "Left Arrow"},
    {29, "Right Arrow"}, {30, "Up Arrow"}, {31, "Down Arrow"}, {32, "Space"},    {127, "Delete"},
};

// The regular font at 10 points, as the small windows use it.
BFont ControlFont() {
  // Works on a copy, so the size change does not reach the font the rest of the game draws with.
  BFont font(ourFont);
  font.SetSize(10);
  return font;
}

float LineHeight(const BFont& font) {
  font_height height;
  font.GetHeight(&height);
  return height.ascent + height.descent + height.leading;
}

// Gives null when the view is not attached or sits in another kind of window; callers must test
// for it.
PelkPrefsWindow* PrefsOf(BView* view) { return dynamic_cast<PelkPrefsWindow*>(view->Window()); }

}  // namespace

// Writes into the caller's buffer and returns it: 32 gives Space, 97 gives 'a' in quotes. The
// table goes first, since its characters would be invisible between quotes. Longer text is cut to
// size.
const char* KeyName(int16 character, char* buffer, size_t size) {
  for (const NamedKey& key : kKeyNames)
    if (key.character == character) {
      snprintf(buffer, size, "%s", key.name);
      return buffer;
    }
  snprintf(buffer, size, "'%c'", (char)character);
  return buffer;
}

// ---- GameKeyControl ----

GameKeyControl::GameKeyControl(BRect frame, const char* name, int16 key)
    : BControl(frame, name, name, nullptr, B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fDescent(0), fName() {
  // The control's value is the key's character itself; SetKeyName later turns it into the text
  // drawn.
  SetValue(key);
  SetViewColor(222, 222, 222);
  font_height height;
  ControlFont().GetHeight(&height);
  fDescent = height.descent;
}

void GameKeyControl::AttachedToWindow() {
  BControl::AttachedToWindow();
  SetViewColor(222, 222, 222);
  // The name can be fetched only now, because it comes from the window, which the constructor
  // cannot reach yet.
  SetKeyName();
}

void GameKeyControl::SetKeyName() {
  PelkPrefsWindow* window = PrefsOf(this);
  if (window == nullptr || !window->Lock()) return;
  // The window returns one buffer shared by all key fields, and the next GetKeyName overwrites it,
  // so the text is copied into the field while the window is locked.
  snprintf(fName, sizeof fName, "%s", window->GetKeyName((int16)Value()));
  window->Unlock();
}

void GameKeyControl::Draw(BRect) {
  BRect bounds = Bounds();
  // Without focus the frame is drawn in the background colour, which erases the blue one left from
  // before.
  SetHighColor(IsFocus() ? rgb_color{0, 0, 255, 255} : rgb_color{222, 222, 222, 255});
  StrokeRect(bounds);
  SetHighColor(0, 0, 0);
  // The baseline is raised by the descent and one pixel, so letters such as g or p stay clear of
  // the frame line.
  DrawString(fName, BPoint(bounds.left + 4, bounds.bottom - fDescent - 1));
}

void GameKeyControl::MouseDown(BPoint) {
  if (!IsFocus()) MakeFocus(true);
}

void GameKeyControl::KeyDown(const char* bytes, int32 numBytes) {
  // Characters of several UTF-8 bytes are ignored; a key is recorded only if it sends a single
  // byte.
  if (numBytes != 1) return;
  // The unsigned cast keeps bytes above 127 positive; a plain char may be signed and would store
  // them as negative numbers.
  SetValue((uint8)bytes[0]);
  int32 code = 0;
  // The raw key code is not among KeyDown's arguments, so it is read from the message being
  // handled. If it is absent, 0 is stored beside the character.
  if (Window()->CurrentMessage() == nullptr ||
      Window()->CurrentMessage()->FindInt32("key", &code) != B_OK)
    code = 0;
  // Must follow SetValue, because it looks up the name of the current value.
  SetKeyName();
  PelkPrefsWindow* window = PrefsOf(this);
  if (window != nullptr)
    for (int role = 0; role < kKeyCount; role++)
      if (strcmp(Name(), kRoles[role]) == 0) {
        window->GetPrefs()->keyChar[role] = (int16)Value();
        window->GetPrefs()->keyCode[role] = code;
      }
  Invalidate();
}

// ---- GameSpeedBar ----

GameSpeedBar::GameSpeedBar(BRect frame, const char* name, const char* label,
                           const char* trailingLabel)
    : BStatusBar(frame, name, label, trailingLabel) {}

void GameSpeedBar::ShowRate(float rate) {
  char text[16];
  snprintf(text, sizeof text, "%3.0f", rate);
  // The number goes in as trailing text, in front of the fixed trailing label; the null leaves no
  // changing text on the left.
  SetTo(rate, nullptr, text);
}

void GameSpeedBar::AttachedToWindow() {
  BStatusBar::AttachedToWindow();
  PelkPrefsWindow* window = PrefsOf(this);
  if (window == nullptr || !window->Lock()) return;
  // A period read from the file is at least 1; the rate shown stays within
  // the bar's 1 ... 100.
  int64 period = window->GetPrefs()->framePeriod;
  // Converts microseconds per frame to frames per second: 33333 gives 30. The check on period
  // prevents a division by zero, and a period of 5000 would give 200 and show as 100. Only the
  // display is limited; the stored period stays as it is until the bar is pressed.
  int64 rate = 1000000 / (period > 0 ? period : 1);
  ShowRate((float)(rate < 1 ? 1 : rate > 100 ? 100 : rate));
  window->Unlock();
}

// Follows the mouse in a polling loop until the primary button is released, so the window handles
// no other messages meanwhile. The rate is stored at each pass, not only on release.
void GameSpeedBar::MouseDown(BPoint where) {
  uint32 buttons = B_PRIMARY_MOUSE_BUTTON;
  GetMouse(&where, &buttons);
  BRect bounds = Bounds();
  while (buttons & B_PRIMARY_MOUSE_BUTTON) {
    // Only the strip of the bar itself counts, not the label above it. Dragging out of the strip
    // keeps the last rate, and returning resumes.
    if (where.y >= bounds.bottom - BarHeight() && where.y <= bounds.bottom) {
      float x = where.x - bounds.left;
      // Clamping x keeps the rate at 100 or below when the pointer is dragged past the ends: at
      // width 300, x 90 gives 30 and x 450 counts as 300.
      if (x < 0) x = 0;
      if (x > bounds.Width()) x = bounds.Width();
      // A press at the very left would give no rate at all; 1 frame per
      // second is the slowest.
      float rate = (float)(int32)(x * 100 / bounds.Width());
      if (rate < 1) rate = 1;
      ShowRate(rate);
      PelkPrefsWindow* window = PrefsOf(this);
      if (window != nullptr && window->Lock()) {
        // ConvertSpeed reads the bar's current value, so ShowRate has to come before it.
        window->GetPrefs()->framePeriod = ConvertSpeed();
        window->Unlock();
      }
    }
    // A pause of 10 milliseconds per pass keeps the loop from occupying a processor while the
    // button is held.
    snooze(10000);
    GetMouse(&where, &buttons);
  }
}

// Inverse of the conversion in AttachedToWindow. The division drops the remainder, yet whole rates
// from 1 to 100 survive the round trip: 60 gives 16666, and that gives 60 again.
int64 GameSpeedBar::ConvertSpeed() const {
  int64 rate = (int64)CurrentValue();
  return 1000000 / (rate < 1 ? 1 : rate);
}

// ---- PelkPrefsWindow ----

PelkPrefsWindow::PelkPrefsWindow(BPoint leftTop, GamePrefs* prefs,
                                 const std::vector<std::string>* musics, BMessenger owner)
    : BWindow(BRect(leftTop.x, leftTop.y, leftTop.x + 400, leftTop.y + 400),
              "Mazlo Deluxe Preferences", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      fSaveOnClose(true),
      fKeyName(),
      fGamePrefs(prefs),
      fCopy(new GamePrefs(*prefs)),
      fMusics(musics != nullptr ? *musics : std::vector<std::string>()),
      fSoundValid(musics != nullptr),
      fOwner(owner),
      fMusicFields() {
  // The views added below call back into this window from AttachedToWindow. That works inside the
  // constructor body because the members are already initialised and the object's dynamic type is
  // already PelkPrefsWindow, so the cast in PrefsOf succeeds.
  Lock();
  const BFont font = ControlFont();
  font_height metrics;
  font.GetHeight(&metrics);
  const float h = LineHeight(font);
  const float w = font.StringWidth("Okay");
  const BRect bounds = Bounds();

  BView* main = new BView(bounds, "Prefs_MainView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  main->SetViewColor(222, 222, 222);
  AddChild(main);

  // Buttons are twice the width of "Okay" and end 16 pixels from the right edge; Cancel is the
  // same frame moved left by one button and a 16-pixel gap.
  BRect okay(bounds.right - 16 - 2 * w, bounds.bottom - 2 * h - h, bounds.right - 16,
             bounds.bottom - 2 * h);
  // Okay sends the same message as closing the window, so both save. Only Cancel takes another
  // route.
  BButton* okayButton = new BButton(okay, "Okay", "Okay", new BMessage(B_QUIT_REQUESTED));
  main->AddChild(okayButton);
  okayButton->MakeDefault(true);
  BRect cancel = okay;
  cancel.OffsetBy(-(2 * w + 16), 0);
  main->AddChild(new BButton(cancel, "Cancel", "Cancel", new BMessage('cnPr')));

  // Five rows and the four one-pixel gaps between them start 16 pixels down; the 37 in the box
  // height covers that margin, the gaps and 17 pixels below the last row.
  const float rowStep = h + metrics.descent + 1;
  BBox* keys =
      new BBox(BRect(16, 16, bounds.right - 16, 16 + (h + metrics.descent) * 5 + 37), "Keys");
  keys->SetLabel("Keys");
  main->AddChild(keys);
  const float r = font.StringWidth("Right");
  GameKeyControl* first = nullptr;
  for (int role = 0; role < kKeyCount; role++) {
    const float top = 16 + role * rowStep;
    BStringView* label =
        new BStringView(BRect(16, top, r + 32, top + h + metrics.descent), nullptr, kRoles[role]);
    label->SetAlignment(B_ALIGN_RIGHT);
    label->SetFont(&font);
    keys->AddChild(label);
    GameKeyControl* control = new GameKeyControl(
        BRect(r + 32, top, keys->Bounds().Width() - r, top + h + metrics.descent), kRoles[role],
        fCopy->keyChar[role]);
    keys->AddChild(control);
    if (first == nullptr) first = control;
  }
  // Focus can be given only to an attached view, hence after the loop has added the fields.
  first->MakeFocus(true);

  BRect speedFrame = keys->Frame();
  speedFrame.top = keys->Frame().bottom + 8;
  speedFrame.bottom = speedFrame.top + 64;
  BBox* speed = new BBox(speedFrame, "Speed");
  speed->SetLabel("Speed");
  main->AddChild(speed);
  speed->AddChild(new GameSpeedBar(BRect(16, 16, speed->Bounds().Width() - 32, 32), "Speed",
                                   "Frame Rate", " frames/second"));

  BRect musicFrame = speedFrame;
  musicFrame.top = speedFrame.bottom + 8;
  // The music box takes whatever height remains between the speed box and the buttons, so a larger
  // font leaves it less room.
  musicFrame.bottom = okay.top - 16;
  BBox* music = new BBox(musicFrame, "Music");
  music->SetLabel("Music");
  main->AddChild(music);
  const char* const modes[3] = {"None", "Random", "Selected"};
  const uint32 modeMessages[3] = {'mmNo', 'mmRa', 'mmSe'};
  float y = 16;
  for (int mode = 0; mode < 3; mode++) {
    BRadioButton* radio =
        new BRadioButton(BRect(16, y, 16 + font.StringWidth(modes[mode]) + 30, y + h + 4),
                         modes[mode], modes[mode], new BMessage(modeMessages[mode]));
    music->AddChild(radio);
    // The loop index is the stored mode: 0 none, 1 random, 2 selected. The order of modes must
    // match the numbers set in DispatchMessage.
    radio->SetValue(fCopy->musicMode == mode ? B_CONTROL_ON : B_CONTROL_OFF);
    radio->SetEnabled(fSoundValid);
    y += h + 6;
  }
  struct MusicChoice {
    const char* label;
    uint32 what;
    const char* current;
  };
  const MusicChoice choices[3] = {{"Music In Menus", 'mMSe', fCopy->menuMusic},
                                  {"Music In Game", 'gMSe', fCopy->gameMusic},
                                  {"Music In Scores", 'hMSe', fCopy->scoreMusic}};
  for (int i = 0; i < 3; i++) {
    BMenuField* field = new BMenuField(
        BRect(16, y, music->Bounds().Width() - 16, y + h + 6), choices[i].label, choices[i].label,
        MusicMenu(choices[i].label, choices[i].what, choices[i].current));
    field->SetDivider(font.StringWidth(choices[i].label) + 16);
    music->AddChild(field);
    fMusicFields[i] = field;
    y += h + 10;
  }
  // Has to wait until all three entries of fMusicFields are set, because it dereferences each of
  // them.
  EnableMusicFields();
  Unlock();
}

PelkPrefsWindow::~PelkPrefsWindow() { delete fCopy; }

BPopUpMenu* PelkPrefsWindow::MusicMenu(const char* name, uint32 what, const char* current) {
  // The two flags select radio mode and showing the marked item as the field's label. If current
  // matches no title, nothing is marked.
  BPopUpMenu* menu = new BPopUpMenu(name, true, true);
  for (const std::string& music : fMusics) {
    BMenuItem* item = new BMenuItem(music.c_str(), new BMessage(what));
    // Items are added in the order of fMusics, so an item's position in the menu is also its index
    // there; DispatchMessage depends on this.
    menu->AddItem(item);
    if (music == current) item->SetMarked(true);
  }
  return menu;
}

void PelkPrefsWindow::EnableMusicFields() {
  // The titles can be chosen only in mode 2, and only if a music list was given to the
  // constructor.
  for (BMenuField* field : fMusicFields) field->SetEnabled(fSoundValid && fCopy->musicMode == 2);
}

// The result points into fKeyName and lasts until the next call; keep a copy if it is needed
// longer.
const char* PelkPrefsWindow::GetKeyName(int16 character) {
  return KeyName(character, fKeyName, sizeof fKeyName);
}

// Takes the window's own messages before they reach a handler and passes all others to BWindow.
// Choices change only fCopy, so Cancel has nothing to undo. The three menu messages just pick a
// target field, and the shared code at the end fills it.
void PelkPrefsWindow::DispatchMessage(BMessage* message, BHandler* handler) {
  char* target = nullptr;
  switch (message->what) {
    case 'cnPr':
      // The flag must be cleared before the quit message is posted, since QuitRequested reads it
      // to decide about saving.
      fSaveOnClose = false;
      PostMessage(B_QUIT_REQUESTED);
      return;
    case 'mmNo':
    case 'mmRa':
    case 'mmSe':
      fCopy->musicMode = message->what == 'mmNo' ? 0 : message->what == 'mmRa' ? 1 : 2;
      EnableMusicFields();
      return;
    case 'mMSe':
      target = fCopy->menuMusic;
      break;
    case 'gMSe':
      target = fCopy->gameMusic;
      break;
    case 'hMSe':
      target = fCopy->scoreMusic;
      break;
    default:
      BWindow::DispatchMessage(message, handler);
      return;
  }
  int32 index;
  // The menu itself adds "index", the position of the chosen item. It is checked against the list
  // before use, so a message without a valid index leaves the title unchanged.
  if (fSoundValid && message->FindInt32("index", &index) == B_OK && index >= 0 &&
      index < (int32)fMusics.size())
    snprintf(target, sizeof fCopy->menuMusic, "%s", fMusics[(size_t)index].c_str());
}

bool PelkPrefsWindow::QuitRequested() {
  if (fSaveOnClose) {
    // The game thread reads the record under the game window's lock.
    BLooper* owner = nullptr;
    // Finds the looper behind the messenger, since the messenger can lock its target but unlocking
    // goes through the looper. If the target is gone, the record is copied without a lock.
    fOwner.Target(&owner);
    const bool locked = owner != nullptr && fOwner.LockTarget();
    *fGamePrefs = *fCopy;
    if (locked) owner->Unlock();
  }
  // Sent after the copy, so the owner finds the new settings in place when it hears of the
  // closing, and sent after Cancel too. Returning true then lets the window close.
  fOwner.SendMessage('rmPr');
  return true;
}
