// Windows and views of the file manager that no command opens: a
// command-line strip, a floating FTP status window, a semaphore-driven
// modal dialog with a text-entry form, a text-entry window answering its
// opener, a three-button message box, and the progress callbacks of
// archive work that drive an operation window.
//
// Each window builds its views in its constructor and quits itself; the
// modal dialog is quit by DoModal once its answer is in.
#pragma once

#include <View.h>
#include <Window.h>

#include <OS.h>

#include <string>

class BButton;
class BScrollView;
class BStringView;
class BTextControl;
class BTextView;
class EditControl;

// Codes of the modal dialog's buttons.
const uint32 kModalCancel = 'mDCL';
const uint32 kModalOk = 'mDOK';
// Codes of GetTextWin's buttons.
const uint32 kTextButton1 = 200;
const uint32 kTextButton2 = 201;
const uint32 kTextButton3 = 202;

// A strip with a bevel, a text of its own (nothing sets it) and an input
// line on its right half sending 611 (accept) and 612 (cancel) to the
// window it was attached to when it was made (none).
class CommandLine : public BView {
 public:
  explicit CommandLine(BRect frame);
  ~CommandLine() override;
  void Draw(BRect updateRect) override;
  // Keeps the input line on the right half.
  void ResizeTo(float width, float height);

  EditControl* inputLine;

 private:
  float fAscent;
  std::string fText;
};

// "Status": a floating window at the top right of `frame` whose text view
// gets a line per MSG_FTP_STATUS ("status") and follows the end.
class FTPStatus : public BWindow {
 public:
  FTPStatus(BRect frame, BWindow* owner);
  ~FTPStatus() override;
  void MessageReceived(BMessage* message) override;

  BTextView* statusView;
  BScrollView* scrollView;
};

// A 250 x 75 modal window centred on the screen. DoModal shows it and
// waits (keeping the calling window drawn when called from one) until
// EndDialog, then quits it and returns the result: kModalCancel, or
// kModalOk once ValidateData agrees. The semaphore DoModal waits for is
// made with the window, so an answer given before the wait still counts;
// call DoModal once.
class ModalDlg : public BWindow {
 public:
  ModalDlg();
  ~ModalDlg() override;
  void MessageReceived(BMessage* message) override;
  virtual bool ValidateData();

  uint32 DoModal();
  void EndDialog(uint32 result);

 protected:
  static void WaitForDelete(sem_id sem);

 private:
  uint32 fResult;
  sem_id fSemaphore;
};

// A modal form with a label, a text field and OK and Cancel. OK copies
// the field into `buffer` (`size` bytes, always terminated, cut when
// longer); Cancel leaves the buffer alone.
class mdlGetTextDlg : public ModalDlg {
 public:
  mdlGetTextDlg(const char* label, char* buffer, int size);
  ~mdlGetTextDlg() override;
  void WindowActivated(bool active) override;
  bool ValidateData() override;

  BTextControl* textField;

 private:
  char* fBuffer;
  int fSize;
};

// A modal entry window: a label, a text field and one to three buttons
// (a third only with a second). A button answers `target` with a message
// of `code` holding "title", "text" (the field's text for the first
// button, "" for the others) and "button" (int8 0, 1, 2), handled at once
// with the target's looper locked, and closes the window.
class GetTextWin : public BWindow {
 public:
  GetTextWin(BRect frame, const char* title, BHandler* target, const char* label, const char* text,
             int code, const char* button1, const char* button2, const char* button3);
  ~GetTextWin() override;
  void MessageReceived(BMessage* message) override;
  void WindowActivated(bool active) override;

  BStringView* labelView;
  BTextControl* textField;
  BButton* buttons[3];

 private:
  std::string fTitle;
  BHandler* fTarget;
  int fCode;
};

// An information alert with up to three buttons; returns when dismissed.
void MessageBox(const char* text, const char* title, const char* button1,
                const char* button2 = nullptr, const char* button3 = nullptr);

// Progress of archive work on an operation window (a CopyWin, or null):
// the bars show `file` and `total` (nothing for total -1), the file bar's
// text the last part of `path`, the "From" line `path`. Always 1 (go on).
int UnZipCallback(int total, int file, const char* path, void* window);
int ZipCallback(int total, int file, const char* path, void* window);
