// BAlert: layout, drawing, buttons and keys, and waiting for the answer or
// taking a scripted one.
#include <Alert.h>

#include <Invoker.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>

#include "MenuLook.h"
#include "Scripts.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>

namespace {

// Builds an alert window, draws it and turns a click or key into a button index. AlertView
// measures and paints what BAlert holds and reports a press through _Choose(), which passes it to
// the UserWait that _Run() keeps in fTrack while it blocks. Go() takes a scripted answer or calls
// _Run(); Go(invoker) does the waiting in _AsyncEntry() on a spawned thread. Both paths quit the
// window before they log the result, so whatever the log needs is copied into a ChoiceRecord
// first.
const float kAlertWidth = 340;
const float kMargin = 10;
const float kIconSize = 32;
const float kButtonHeight = 24;
const float kButtonGap = 9;
const float kUsualButtonWidth = 75;

// Indexed by fType, so the order must follow alert_type. _Init() turns a type outside the enum
// into B_INFO_ALERT, which keeps the index in bounds.
const rgb_color kTypeColors[] = {
    {219, 219, 219, 255},  // empty
    {80, 120, 200, 255},   // info
    {240, 200, 40, 255},   // idea
    {240, 160, 40, 255},   // warning
    {200, 40, 40, 255},    // stop
};

// Splits the text into lines that fit `width` (at spaces; a word longer
// than the line stands alone) and at its line breaks.
std::vector<std::string> wrap(const std::string& text, float width) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    const std::string paragraph =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string line;
    size_t at = 0;
    // The bound is <= so that an empty paragraph still makes one pass and yields one empty line,
    // which keeps blank lines in the text. For "a b" (size 3), `at` goes 0, 2, 4: the last word
    // ends at the paragraph's size and the step past it ends the loop.
    while (at <= paragraph.size()) {
      size_t space = paragraph.find(' ', at);
      if (space == std::string::npos) space = paragraph.size();
      const std::string word = paragraph.substr(at, space - at);
      const std::string candidate = line.empty() ? word : line + " " + word;
      if (!line.empty() && be_plain_font->StringWidth(candidate.c_str()) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      at = space + 1;
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

// The one view of an alert: icon, text and buttons.
class AlertView : public BView {
 public:
  AlertView(BRect frame, BAlert* alert)
      : BView(frame, "alert", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE), fAlert(alert) {
    SetViewColor(interface_kit::kMenuPanelColor);
  }

  // Needs the view's final bounds for the button row and can be repeated: the lines are replaced
  // and the rectangles cleared first.
  void Layout(float textWidth) {
    fLines = wrap(fAlert->fText, textWidth);
    float widest = 0;
    for (const std::string& label : fAlert->fLabels)
      widest = std::max(widest, ceilf(be_plain_font->StringWidth(label.c_str())) + 20);
    fButtons.clear();
    float right = Bounds().right - kMargin;
    const float top = Bounds().bottom - kMargin - kButtonHeight;
    // Placed from the right edge leftwards, each inserted at the front so that fButtons[i] belongs
    // to fLabels[i]. With the right bound at 339 and 75-pixel buttons, the last one spans 255 to
    // 329 and the one before it 171 to 245, which leaves 9 free pixels between them.
    for (int32 i = (int32)fAlert->fLabels.size() - 1; i >= 0; i--) {
      const float labelWidth = ceilf(be_plain_font->StringWidth(fAlert->fLabels[i].c_str())) + 20;
      float width = labelWidth;
      if (fAlert->fWidthMode == B_WIDTH_AS_USUAL) width = std::max(labelWidth, kUsualButtonWidth);
      if (fAlert->fWidthMode == B_WIDTH_FROM_WIDEST) width = widest;
      fButtons.insert(fButtons.begin(), BRect(right - width + 1, top, right, top + kButtonHeight));
      right -= width + kButtonGap;
    }
  }

  void Draw(BRect) override {
    SetHighColor(kTypeColors[fAlert->fType]);
    if (fAlert->fType != B_EMPTY_ALERT)
      FillRect(BRect(kMargin, kMargin, kMargin + kIconSize - 1, kMargin + kIconSize - 1));
    font_height height;
    be_plain_font->GetHeight(&height);
    const float line = interface_kit::menu_line_height() + 2;
    SetHighColor(interface_kit::kMenuTextColor);
    SetLowColor(ViewColor());
    float y = kMargin + ceilf(height.ascent);
    for (const std::string& text : fLines) {
      DrawString(text.c_str(), BPoint(TextLeft(), y));
      y += line;
    }
    for (size_t i = 0; i < fButtons.size(); i++) DrawButton((int32)i);
  }

  void DrawButton(int32 index) {
    const BRect frame = fButtons[index];
    const bool pressed = index == fPressed;
    SetHighColor(pressed ? interface_kit::kMenuShadowColor : interface_kit::kMenuPanelColor);
    FillRect(frame);
    SetHighColor(pressed ? interface_kit::kMenuShadowColor : interface_kit::kMenuLightColor);
    StrokeLine(frame.LeftTop(), frame.RightTop());
    StrokeLine(frame.LeftTop(), frame.LeftBottom());
    SetHighColor(interface_kit::kMenuShadowColor);
    StrokeLine(frame.LeftBottom(), frame.RightBottom());
    StrokeLine(frame.RightTop(), frame.RightBottom());
    // The last index is also what KeyDown() picks for Enter; the two must agree. The frame reaches
    // 2 pixels out, well inside the 9-pixel gap.
    if (index == (int32)fButtons.size() - 1) {
      // The default button: a dark outer frame.
      SetHighColor(interface_kit::kMenuTextColor);
      StrokeRect(frame.InsetByCopy(-2, -2));
    }
    font_height height;
    be_plain_font->GetHeight(&height);
    const char* label = fAlert->fLabels[index].c_str();
    const float width = be_plain_font->StringWidth(label);
    SetHighColor(interface_kit::kMenuTextColor);
    SetLowColor(pressed ? interface_kit::kMenuShadowColor : interface_kit::kMenuPanelColor);
    DrawString(label, BPoint(floorf((frame.left + frame.right - width) / 2),
                             floorf((frame.top + frame.bottom + ceilf(height.ascent)) / 2)));
  }

  float TextLeft() const {
    return fAlert->fType != B_EMPTY_ALERT ? kMargin * 2 + kIconSize : kMargin;
  }

  int32 ButtonAt(BPoint where) const {
    for (size_t i = 0; i < fButtons.size(); i++)
      if (fButtons[i].Contains(where)) return (int32)i;
    return -1;
  }

  void MouseDown(BPoint where) override {
    fPressed = ButtonAt(where);
    if (fPressed >= 0) {
      Invalidate(fButtons[fPressed]);
      SetMouseEventMask(B_POINTER_EVENTS);
    }
  }

  void MouseUp(BPoint where) override {
    // fPressed is cleared before the redraw so that the button is painted raised again. A release
    // on another button or on none chooses nothing.
    const int32 pressed = fPressed;
    fPressed = -1;
    if (pressed < 0) return;
    Invalidate(fButtons[pressed]);
    if (ButtonAt(where) == pressed) fAlert->_Choose(pressed);
  }

  void KeyDown(const char* bytes, int32 numBytes) override {
    if (numBytes < 1) return;
    // Shortcuts come before Enter, so one set to B_ENTER overrides the default button. A key of 0
    // means no shortcut, and the lowest index wins when two buttons share a key.
    for (size_t i = 0; i < fAlert->fShortcuts.size(); i++) {
      if (fAlert->fShortcuts[i] != 0 && fAlert->fShortcuts[i] == bytes[0]) {
        fAlert->_Choose((int32)i);
        return;
      }
    }
    if (bytes[0] == B_ENTER) fAlert->_Choose((int32)fAlert->fLabels.size() - 1);
  }

  float TextHeight() const {
    // The same line step as in Draw(); it counts fLines, so it is 0 until Layout() has run.
    return (float)fLines.size() * (interface_kit::menu_line_height() + 2);
  }

 private:
  BAlert* fAlert;
  std::vector<std::string> fLines;
  std::vector<BRect> fButtons;
  int32 fPressed = -1;
};

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : BWindow(BRect(0, 0, kAlertWidth - 1, 99), title, B_MODAL_WINDOW,
              B_NOT_CLOSABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE) {
  _Init(text, button0, button1, button2, width, type);
}

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, button_spacing, alert_type type)
    : BAlert(title, text, button0, button1, button2, width, type) {}

BAlert::~BAlert() {}

void BAlert::_Init(const char* text, const char* button0, const char* button1, const char* button2,
                   button_width width, alert_type type) {
  fText = text != nullptr ? text : "";
  // Null labels are skipped, not kept as gaps: "A", null, "C" makes two buttons, and "C" answers
  // with 1, not 2.
  for (const char* label : {button0, button1, button2})
    if (label != nullptr) fLabels.push_back(label);
  // At least one button must exist, as Enter chooses the index size - 1.
  if (fLabels.empty()) fLabels.push_back("OK");
  fShortcuts.assign(fLabels.size(), 0);
  fType = type >= B_EMPTY_ALERT && type <= B_STOP_ALERT ? type : B_INFO_ALERT;
  fWidthMode = width;

  AlertView* view = new AlertView(Bounds(), this);
  // With an icon the text starts at 52, which leaves 340 - 52 - 10 = 278 pixels; without one it
  // starts at 10 and gets 320.
  const float textWidth = kAlertWidth - view->TextLeft() - kMargin;
  // The first pass finds the number of lines, which decides the height; the second, after the
  // resize, puts the buttons at the new bottom edge. The view is not yet a child of the window, so
  // it has to be resized by hand.
  view->Layout(textWidth);
  const float textHeight = std::max(view->TextHeight(), fType != B_EMPTY_ALERT ? kIconSize : 0);
  const float height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
  ResizeTo(kAlertWidth - 1, height - 1);
  view->ResizeTo(kAlertWidth - 1, height - 1);
  view->Layout(textWidth);
  AddChild(view);
  view->MakeFocus(true);
  // Centred across, but with a third of the spare height above. On a 1024 by 768 screen an alert
  // 340 by 86 lands at (1023 - 339) / 2 = 342 and floor((767 - 85) / 3) = 227.
  const BRect screen = BScreen(this).Frame();
  MoveTo(floorf((screen.Width() - Frame().Width()) / 2),
         floorf((screen.Height() - Frame().Height()) / 3));
}

void BAlert::SetShortcut(int32 index, char key) {
  if (index >= 0 && index < CountButtons()) fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const {
  return index >= 0 && index < CountButtons() ? fShortcuts[index] : 0;
}

int32 BAlert::CountButtons() const { return (int32)fLabels.size(); }

const char* BAlert::Text() const { return fText.c_str(); }

void BAlert::_Choose(int32 index) {
  // fTrack is null until _Run() sets it, so a choice made before anyone waits is dropped.
  if (fTrack != nullptr) fTrack->Answer(index);
}

int32 BAlert::Go() {
  interface_kit::ChoiceRecord record;
  record.title = Title();
  record.text = fText;
  record.type = fType;
  record.labels = fLabels;
  int32 answer;
  if (interface_kit::PopAlertAnswer(&answer)) {
    record.scripted = true;
    // Checked while the alert still exists, since CountButtons() and Title() read it; after Quit()
    // just the local record is used.
    if (answer < 0 || answer >= CountButtons()) {
      fprintf(stderr, "alert \"%s\": the scripted answer %d is not a button\n", Title(),
              (int)answer);
      answer = -1;
    }
    // Never shown. Made on another thread, whose lock it still holds: run
    // it (hidden), which gives that lock up, so that this thread can quit it.
    if (!IsLocked()) Run();
    if (IsLocked() || Lock()) Quit();
  } else {
    answer = _Run();
  }
  record.chosen = answer;
  if (answer >= 0) record.choice = record.labels[answer];
  interface_kit::RecordAlert(record);
  return answer;
}

int32 BAlert::_Run() {
  interface_kit::UserWait wait;
  // Set before Show(), because the window's thread may deliver a click as soon as the alert is
  // visible.
  fTrack = &wait;
  Show();
  const int32 answer = wait.Wait();
  // The alert is gone before the wait ends: nothing answers into it any
  // more.
  if (Lock()) Quit();
  return answer;
}

namespace {

// Carries both pointers through the single argument of a thread entry. _AsyncEntry() frees the
// struct but not the invoker, which must stay alive until the answer has been sent.
struct AsyncAlert {
  BAlert* alert;
  BInvoker* invoker;
};

}  // namespace

status_t BAlert::Go(BInvoker* invoker) {
  int32 scripted;
  // Popped to learn whether the alert is scripted, then pushed again because Go() does its own
  // pop, check and logging. No thread is started, so the invoker runs on the caller's thread
  // before this returns.
  if (interface_kit::PopAlertAnswer(&scripted)) {
    interface_kit::PushAlertAnswer(scripted);
    const int32 answer = Go();
    if (invoker != nullptr && invoker->Message() != nullptr) {
      // "which" goes into a copy, so the invoker's own message stays unchanged and a second use
      // does not collect a second index.
      BMessage copy(*invoker->Message());
      copy.AddInt32("which", answer);
      invoker->Invoke(&copy);
    }
    return B_OK;
  }
  AsyncAlert* data = new AsyncAlert{this, invoker};
  const thread_id thread = spawn_thread(_AsyncEntry, "alert", B_NORMAL_PRIORITY, data);
  // The thread will never run, so the struct is freed here; the negative id is itself the error
  // code.
  if (thread < 0) {
    delete data;
    return thread;
  }
  // The alert's thread shows it; the constructing thread's lock is given
  // up when the window starts running.
  resume_thread(thread);
  return B_OK;
}

int32 BAlert::_AsyncEntry(void* data) {
  AsyncAlert* async = static_cast<AsyncAlert*>(data);
  BAlert* alert = async->alert;
  BInvoker* invoker = async->invoker;
  delete async;
  // Filled before _Run(), which deletes the alert.
  interface_kit::ChoiceRecord record;
  record.title = alert->Title();
  record.text = alert->fText;
  record.type = alert->fType;
  record.labels = alert->fLabels;
  const int32 answer = alert->_Run();
  record.chosen = answer;
  if (answer >= 0) record.choice = record.labels[answer];
  interface_kit::RecordAlert(record);
  if (invoker != nullptr && invoker->Message() != nullptr) {
    BMessage copy(*invoker->Message());
    copy.AddInt32("which", answer);
    invoker->Invoke(&copy);
  }
  return 0;
}
