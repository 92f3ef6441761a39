// The preferences window "Zubrant Preferences Dialog": the date format of
// the panes' date column, case-sensitive sorting, the progress bar, the
// panes' header and footer, alternate row backgrounds and four list
// colours, on two tab pages ("General", "Appearance").
//
// The window loads the preference keys from "Zubrant.pref" when it is
// built and keeps its own copy of them; "OK" writes all 22 keys (in the
// order of kPreferenceKeys) and posts MSG_PREFS_CHANGED to the window given
// at construction, staying open; "Cancel" and the close box close it and
// write nothing. A failed write is reported by the settings helpers (one
// alert per key) and the notification still goes. The window shows
// itself; the opener keeps no reference.
#pragma once

#include <Invoker.h>
#include <View.h>
#include <Window.h>

class BCheckBox;
class BColorControl;
class BRadioButton;
class BTabView;

const uint32 MSG_OPTIONS_OK = 3500;
const uint32 MSG_OPTIONS_HELP = 3501;
const uint32 MSG_DATE_FORMAT = 3502;
const uint32 MSG_COLOR_CHANGED = 623;
const uint32 MSG_COLOR_TARGET = 624;

// The keys the window reads and writes, in the order they are written.
extern const char* const kPreferenceKeys[22];
// The date formats the "General" page offers, in menu order.
extern const char* const kDateFormats[3];

// The "General" page: the date-format menu (its item of `dateFormat`
// marked; a format of none of them marks none) and four check boxes.
class GeneralOptionsView : public BView {
 public:
  GeneralOptionsView(BRect frame, const char* dateFormat);
  ~GeneralOptionsView() override;

  BCheckBox* caseSensitiveSort;
  BCheckBox* showProgressBar;
  BCheckBox* showHeader;
  BCheckBox* showFooter;
};

// The "Appearance" page: the colour control, the alternate-colours box,
// four radio buttons choosing the colour being edited and a swatch of each
// colour, in the order background, text, selected text, selection bar.
class AppearanceOptionsView : public BView {
 public:
  explicit AppearanceOptionsView(BRect frame);
  ~AppearanceOptionsView() override;

  BColorControl* color;
  BCheckBox* alternateColors;
  BRadioButton* radios[4];
  BView* swatches[4];
};

// A page with no children; the window builds one and shows it nowhere.
class AdvancedOptionsView : public BView {
 public:
  explicit AdvancedOptionsView(BRect frame);
  ~AdvancedOptionsView() override;
};

class OptionsWindow : public BWindow {
 public:
  // Centred on `frame`; notifications go to `target`. Shows itself.
  OptionsWindow(BRect frame, BWindow* target);
  ~OptionsWindow() override;

  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;

  // Fills the options from the settings file (defaults for missing keys).
  void GetOptions();
  // Takes the check boxes into the options and writes every key.
  void SetOptions();

  // The options as edited. dateFormat holds at most 63 characters; a
  // longer stored format is cut.
  char dateFormat[64];
  bool caseSensitiveSort = true, showProgressBar = true, showHeader = true, showFooter = true,
       alternateColors = true;
  rgb_color backColor, textColor, selTextColor, selBackColor;

  BTabView* tabView = nullptr;
  GeneralOptionsView* general = nullptr;
  AppearanceOptionsView* appearance = nullptr;
  AdvancedOptionsView* advanced = nullptr;

 private:
  // Where each key of kPreferenceKeys lives in the options.
  struct Slot {
    char* text;      // DateFormat
    bool* flag;      // the flags
    uint8* channel;  // the colour channels
    const char* fallback;
  };
  void Slots(Slot slots[22]);
  // The index (background, text, selected text, selection bar) of the
  // first radio button that is on, -1 when none is.
  int32 EditedColor() const;
  rgb_color* ColorAt(int32 index);

  // Posts MSG_PREFS_CHANGED to the target window.
  BInvoker notifier;
};
