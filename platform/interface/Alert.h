// BAlert: a modal window with a message and up to three buttons.
//
// Go() shows the alert centred on the screen and waits on the calling
// thread, whatever thread that is (a window's, the application's, a worker
// of the program's own), until a button is chosen: clicked, its shortcut
// key pressed (SetShortcut; Escape is a common one), or Enter for the last
// button, which is the default. It returns the button's index (0 for the
// leftmost) and the alert is gone (deleted) by then. A window thread that
// waits keeps its window redrawn. Go(invoker) returns at once and, once a
// button is chosen, invokes a copy of the invoker's message with the int32
// "which" = the index, on a thread of the alert's own.
//
// Tests script the answers and read a log of every alert shown (title,
// text, kind, labels, answer; platform/testing TestKit.h): a scripted alert
// never opens a window. An answer outside the buttons gives -1.
//
// Ownership: the alert deletes itself in Go; the caller never deletes it.
#pragma once

#include <Window.h>

#include <string>
#include <vector>

class BInvoker;

enum alert_type {
  B_EMPTY_ALERT = 0,
  B_INFO_ALERT,
  B_IDEA_ALERT,
  B_WARNING_ALERT,
  B_STOP_ALERT,
};

enum button_width {
  B_WIDTH_AS_USUAL,
  B_WIDTH_FROM_WIDEST,
  B_WIDTH_FROM_LABEL,
};

enum button_spacing {
  B_EVEN_SPACING,
  B_OFFSET_SPACING,
};

namespace interface_kit {
class UserWait;
}

class BAlert : public BWindow {
 public:
  BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
         const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
         alert_type type = B_INFO_ALERT);
  BAlert(const char* title, const char* text, const char* button0, const char* button1,
         const char* button2, button_width width, button_spacing spacing, alert_type type);
  ~BAlert() override;

  int32 Go();
  status_t Go(BInvoker* invoker);

  void SetShortcut(int32 index, char key);
  char Shortcut(int32 index) const;
  int32 CountButtons() const;
  const char* Text() const;

 private:
  friend class AlertView;

  void _Init(const char* text, const char* button0, const char* button1, const char* button2,
             button_width width, alert_type type);
  int32 _Run();
  void _Choose(int32 index);
  static int32 _AsyncEntry(void* data);

  std::string fText;
  std::vector<std::string> fLabels;
  std::vector<char> fShortcuts;
  alert_type fType = B_INFO_ALERT;
  button_width fWidthMode = B_WIDTH_AS_USUAL;
  interface_kit::UserWait* fTrack = nullptr;
};
