// The preferences window: its pages, the settings keys it loads and saves,
// and colour editing.
#include "OptionsWindow.h"

#include <Button.h>
#include <CheckBox.h>
#include <ColorControl.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <String.h>
#include <TabView.h>
#include <Utf8.h>

#include <string.h>
#include <time.h>

#include <string>

#include "Helpers.h"
#include "Messages.h"
#include "Settings.h"

// Builds a two-page preferences dialog around a working copy of 22 settings kept in the window's
// own fields. The constructor loads that copy before it creates the pages, then pushes the values
// into the controls. Date and colour messages change the copy as the user edits, while the check
// boxes are read back only when OK runs SetOptions. Slots ties each index of this table to a
// field, so both must keep the same order when a key is added. Colour keys run red, blue, green,
// alpha, with the alternate-colours flag between the first two colours.
const char* const kPreferenceKeys[22] = {"DateFormat",      "bCaseSensitiveSort",
                                         "ShowProgressBar", "ShowHeader",
                                         "ShowFooter",      "bgRed",
                                         "bgBlue",          "bgGreen",
                                         "bgAlpha",         "bAlternateColors",
                                         "txtRed",          "txtBlue",
                                         "txtGreen",        "txtAlpha",
                                         "seltxtRed",       "seltxtBlue",
                                         "seltxtGreen",     "seltxtAlpha",
                                         "sbRed",           "sbBlue",
                                         "sbGreen",         "sbAlpha"};

// strftime patterns. The first is also the fallback when no DateFormat is stored, and a stored
// format marks a menu item only if its text matches one of these exactly.
const char* const kDateFormats[3] = {"%D %R", "%D %T", "%a %b %d %x %Y"};

namespace {

const rgb_color kPanel = {216, 216, 216, 255};

// Fills a text field of `size` bytes with as much of `format` as fits,
// whole characters only: a cut inside one would show as garbage.
void CopyFormat(char* field, size_t size, const char* format) {
  // One byte is held back for the terminator, so `size` must be at least 1. With 64 bytes, a
  // three-byte character starting at offset 61 would need all 64, so the copy stops at 61 bytes.
  const size_t kept = utf8_prefix_length(format, strlen(format), size - 1);
  memmove(field, format, kept);
  field[kept] = '\0';
}

}  // namespace

// ---- pages ----

GeneralOptionsView::GeneralOptionsView(BRect frame, const char* dateFormat)
    : BView(frame, "foo", B_FOLLOW_ALL_SIDES, 0) {
  const BRect P = frame;
  BPopUpMenu* menu = new BPopUpMenu("Date Format");
  menu->SetRadioMode(true);
  menu->SetLabelFromMarked(true);
  // Read once, so the three menu labels show the same moment in different formats.
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  for (const char* format : kDateFormats) {
    char label[255];
    // strftime returns 0 when the result does not fit and leaves the buffer undefined, so the
    // label is emptied rather than shown.
    if (strftime(label, sizeof(label), format, &local) == 0) label[0] = '\0';
    // The message carries the pattern, not the visible label, because the window stores the
    // pattern as the option.
    BMessage* message = new BMessage(MSG_DATE_FORMAT);
    message->AddString("Date Format", format);
    BMenuItem* item = new BMenuItem(label, message);
    menu->AddItem(item);
    if (strcmp(format, dateFormat) == 0) item->SetMarked(true);
  }
  BMenuField* field =
      new BMenuField(BRect(P.left, P.top + 22, 300, 42), "DateFormat", "Select Date Fomat", menu,
                     B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
  field->SetDivider(100);
  AddChild(field);
  struct {
    BCheckBox** box;
    const char* name;
    const char* label;
    float top, bottom;
  } boxes[] = {
      {&caseSensitiveSort, "CaseSensitiveSort", "Sort Case Sensitive?", P.top + 71, 88},
      {&showProgressBar, "ShowProgressBar", "Show Progress Bar?", P.top + 88, 108},
      {&showHeader, "ShowHeader", "Show Header?", P.top + 105, 125},
      {&showFooter, "ShowFooter", "Show Footer?", P.top + 122, 142},
  };
  // Stores each new box through the row's member pointer, which is how the window later reaches it
  // by name. The boxes have no message: a click changes only the box's own value until SetOptions
  // reads it.
  for (const auto& each : boxes) {
    *each.box =
        new BCheckBox(BRect(P.left, each.top, P.right - 10, each.bottom), each.name, each.label,
                      nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    AddChild(*each.box);
    (*each.box)->ResizeToPreferred();
  }
}

GeneralOptionsView::~GeneralOptionsView() = default;

AppearanceOptionsView::AppearanceOptionsView(BRect frame)
    : BView(frame, "Appearance", B_FOLLOW_ALL_SIDES, 0) {
  const BRect P = frame;
  color = new BColorControl(BPoint(P.left, P.top), B_CELLS_32x8, 1, "Color",
                            new BMessage(MSG_COLOR_CHANGED), false);
  AddChild(color);
  // Row i becomes radios[i] and swatches[i], and the window uses the same i for its colours in
  // ColorAt. Reordering these rows alone would make a radio button edit another colour.
  struct {
    const char* name;
    const char* label;
    const char* swatch;
    float top;
  } rows[4] = {{"brbBackground", "Background", "BackgroundColor", 80},
               {"brbText", "Text", "TextColor", 105},
               {"brbSelectedText", "Selected Text", "SelectedTextColor", 130},
               {"brbSelectionBar", "SelectionBar", "SelectionBarColor", 155}};
  BRect first;
  for (int i = 0; i < 4; i++) {
    radios[i] = new BRadioButton(BRect(0, rows[i].top, 70, rows[i].top + 20), rows[i].name,
                                 rows[i].label, new BMessage(MSG_COLOR_TARGET),
                                 B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    AddChild(radios[i]);
    radios[i]->ResizeToPreferred();
    // The swatch column is placed from the first radio button, and only after ResizeToPreferred
    // has given it its real width.
    if (i == 0) {
      const BRect r = radios[0]->Frame();
      first = BRect(r.right + 15, r.top, r.right + 35, r.top + 20);
    }
    // Flags 0 ask for no Draw calls: a swatch is painted by its view colour alone. The last one
    // starts 69 below the first.
    swatches[i] = new BView(first.OffsetByCopy(0, 23 * i), rows[i].swatch, B_FOLLOW_ALL_SIDES, 0);
    AddChild(swatches[i]);
    if (i == 0) {
      alternateColors = new BCheckBox(BRect(first.right + 5, 80, P.right - 10, 100),
                                      "chAlternateColors", "Alternate Backgrounnd Colors?", nullptr,
                                      B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
      AddChild(alternateColors);
      alternateColors->ResizeToPreferred();
    }
  }
}

AppearanceOptionsView::~AppearanceOptionsView() = default;

AdvancedOptionsView::AdvancedOptionsView(BRect frame)
    : BView(frame, "foo", B_FOLLOW_ALL_SIDES, 0) {}

AdvancedOptionsView::~AdvancedOptionsView() = default;

// ---- the window ----

OptionsWindow::OptionsWindow(BRect frame, BWindow* target)
    : BWindow(BRect(frame.left + frame.Width() / 2 - 220, frame.top + frame.Height() / 2 - 106,
                    frame.left + frame.Width() / 2 + 220, frame.top + frame.Height() / 2 + 106),
              "Zubrant Preferences Dialog", B_FLOATING_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      notifier(new BMessage(MSG_PREFS_CHANGED), target) {
  Lock();
  // Must come first: dateFormat and the four colours have no initial values, and the pages and
  // swatches below read them.
  GetOptions();
  BView* container =
      new BView(BRect(0, 0, 440, 212), "QueryContainer", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  container->SetViewColor(kPanel);
  AddChild(container);

  BRect tabs = Bounds().InsetByCopy(5, 5);
  // Leaves room for the buttons: the tabs end at 335, and the button column runs from 345 to 435.
  tabs.right -= 100;
  tabView = new BTabView(
      tabs, "tab_view", B_WIDTH_AS_USUAL, B_FOLLOW_ALL_SIDES,
      B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS | B_NAVIGABLE);
  tabView->SetViewColor(kPanel);
  BRect page = tabView->Bounds().InsetByCopy(5, 5);
  page.bottom -= tabView->TabHeight();
  general = new GeneralOptionsView(page, dateFormat);
  appearance = new AppearanceOptionsView(page);
  advanced = new AdvancedOptionsView(page);
  // The casts give the list one element type; three different page pointers would not deduce.
  for (BView* each : {(BView*)general, (BView*)appearance, (BView*)advanced})
    each->SetViewColor(kPanel);

  general->caseSensitiveSort->SetValue(caseSensitiveSort);
  general->showProgressBar->SetValue(showProgressBar);
  general->showHeader->SetValue(showHeader);
  general->showFooter->SetValue(showFooter);
  appearance->color->SetValue(backColor);
  const rgb_color* colors[4] = {&backColor, &textColor, &selTextColor, &selBackColor};
  for (int i = 0; i < 4; i++) appearance->swatches[i]->SetViewColor(*colors[i]);
  appearance->alternateColors->SetValue(alternateColors);
  // Matches the background colour just put in the colour control. With no radio button on,
  // EditedColor would return -1 and colour changes would be dropped.
  appearance->radios[0]->SetValue(B_CONTROL_ON);

  BTab* tab = new BTab;
  tabView->AddTab(general, tab);
  // A BTab takes its label from its view, so the label is set after AddTab has attached the page.
  tab->SetLabel("General");
  tab = new BTab;
  tabView->AddTab(appearance, tab);
  tab->SetLabel("Appearance");
  container->AddChild(tabView);

  const BRect B = Bounds().InsetByCopy(5, 5);
  const float h = tabView->TabHeight();
  BButton* ok = new BButton(BRect(B.right - 90, B.top + h, B.right, B.top + h + 20), "SaveOptions",
                            "OK", new BMessage(MSG_OPTIONS_OK), B_FOLLOW_LEFT | B_FOLLOW_TOP,
                            B_WILL_DRAW | B_NAVIGABLE);
  container->AddChild(ok);
  ok->MakeDefault(true);
  // Cancel takes the same route as the close box, through QuitRequested; the edited copy simply
  // goes with the window.
  container->AddChild(new BButton(BRect(B.right - 90, B.top + h + 30, B.right, B.top + h + 50),
                                  "CancelOptions", "Cancel", new BMessage(B_QUIT_REQUESTED),
                                  B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE));
  container->AddChild(new BButton(BRect(B.right - 90, B.top + h + 60, B.right, B.top + h + 80),
                                  "Help", "Help", new BMessage(MSG_OPTIONS_HELP),
                                  B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE));
  Unlock();
  // Starts the window's message thread, so every field the handlers use has to be set before this.
  Show();
}

// The advanced page is never added to a parent, so no view tree deletes it. The other two pages go
// with the tab view.
OptionsWindow::~OptionsWindow() { delete advanced; }

// Fills 22 rows: the format, four flags, four background channels, the alternate-colours flag at
// index 9, then three colours of four channels. Each row sets exactly one of its three pointers,
// and the callers choose the conversion by testing which. The pointers lead into this window, so
// writing through a row changes the option itself.
void OptionsWindow::Slots(Slot slots[22]) {
  int i = 0;
  slots[i++] = {dateFormat, nullptr, nullptr, kDateFormats[0]};
  for (bool* flag : {&caseSensitiveSort, &showProgressBar, &showHeader, &showFooter})
    slots[i++] = {nullptr, flag, nullptr, "1"};
  // Each colour in the order red, blue, green, alpha, with its defaults.
  auto colour = [&](rgb_color* c, const char* r, const char* b, const char* g, const char* a) {
    slots[i++] = {nullptr, nullptr, &c->red, r};
    slots[i++] = {nullptr, nullptr, &c->blue, b};
    slots[i++] = {nullptr, nullptr, &c->green, g};
    slots[i++] = {nullptr, nullptr, &c->alpha, a};
  };
  colour(&backColor, "255", "255", "255", "255");
  slots[i++] = {nullptr, &alternateColors, nullptr, "1"};
  colour(&textColor, "0", "0", "0", "0");
  colour(&selTextColor, "255", "0", "0", "0");
  colour(&selBackColor, "200", "200", "200", "200");
}

void OptionsWindow::GetOptions() {
  Slot slots[22];
  Slots(slots);
  for (int i = 0; i < 22; i++) {
    std::string value;
    if (!GetProfileString(kSettingsFolder, kPreferenceKeys[i], &value, kSettingsFile))
      value = slots[i].fallback;
    // A channel is narrowed to eight bits without a range check, so a parsed 300 would end up as
    // 44.
    if (slots[i].text != nullptr) {
      // A longer format is cut to the buffer, before a character.
      CopyFormat(slots[i].text, sizeof(dateFormat), value.c_str());
    } else if (slots[i].flag != nullptr) {
      *slots[i].flag = fm::atoi(value.c_str()) != 0;
    } else {
      *slots[i].channel = (uint8)fm::atoi(value.c_str());
    }
  }
}

// Check boxes are copied first because Slots sees only the window's fields. The format and colours
// are already there, put in by their messages.
void OptionsWindow::SetOptions() {
  caseSensitiveSort = general->caseSensitiveSort->Value() != B_CONTROL_OFF;
  showProgressBar = general->showProgressBar->Value() != B_CONTROL_OFF;
  showHeader = general->showHeader->Value() != B_CONTROL_OFF;
  showFooter = general->showFooter->Value() != B_CONTROL_OFF;
  alternateColors = appearance->alternateColors->Value() != B_CONTROL_OFF;
  Slot slots[22];
  Slots(slots);
  for (int i = 0; i < 22; i++) {
    // Lives for one pass of the loop, as does `value` when it points here. A channel needs at most
    // three digits and the terminator.
    char number[12];
    const char* value = number;
    if (slots[i].text != nullptr)
      value = slots[i].text;
    else if (slots[i].flag != nullptr)
      value = *slots[i].flag ? "1" : "0";
    else
      fm::itoa(*slots[i].channel, number);
    SetProfileString(kSettingsFolder, kPreferenceKeys[i], value, kSettingsFile);
  }
}

// Radio buttons under one parent switch each other off, so at most one is on. Callers must check
// for -1 before using the index.
int32 OptionsWindow::EditedColor() const {
  for (int32 i = 0; i < 4; i++)
    if (appearance->radios[i]->Value() != B_CONTROL_OFF) return i;
  return -1;
}

// The index is not checked and must be 0 to 3, in the order of the radio buttons and swatches.
rgb_color* OptionsWindow::ColorAt(int32 index) {
  rgb_color* colors[4] = {&backColor, &textColor, &selTextColor, &selBackColor};
  return colors[index];
}

void OptionsWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case MSG_OPTIONS_OK:
      // Saving comes before the notification, so a target that rereads the settings file finds the
      // new values. Invoke sends a copy of the message, so OK can be pressed again.
      SetOptions();
      notifier.Invoke();
      break;
    case MSG_OPTIONS_HELP:
      fm::MsgBox("Help not implemented for Options Dialog.\nMaybe Someday...", B_INFO_ALERT);
      break;
    case MSG_DATE_FORMAT: {
      const char* format = nullptr;
      if (message->FindString("Date Format", &format) == B_OK) {
        // The found string belongs to the message, so it is copied before the message is freed.
        CopyFormat(dateFormat, sizeof(dateFormat), format);
      }
      break;
    }
    case MSG_COLOR_CHANGED: {
      Lock();
      const int32 index = EditedColor();
      if (index >= 0) {
        *ColorAt(index) = appearance->color->ValueAsColor();
        // SetViewColor does not repaint by itself; Invalidate makes the new colour appear.
        appearance->swatches[index]->SetViewColor(*ColorAt(index));
        appearance->swatches[index]->Invalidate();
      }
      Unlock();
      break;
    }
    case MSG_COLOR_TARGET: {
      Lock();
      const int32 index = EditedColor();
      // The reverse direction: the swatch, kept equal to the stored colour, loads the control.
      // SetValue sends no MSG_COLOR_CHANGED, so this does not feed back.
      if (index >= 0) appearance->color->SetValue(appearance->swatches[index]->ViewColor());
      Unlock();
      break;
    }
    default:
      BWindow::MessageReceived(message);
  }
}

bool OptionsWindow::QuitRequested() { return true; }
