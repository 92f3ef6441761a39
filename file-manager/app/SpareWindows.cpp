// The spare windows and views: command line, FTP status, modal dialogs,
// text entry, message box and archive progress.
#include "SpareWindows.h"

#include <Alert.h>
#include <Button.h>
#include <Message.h>
#include <Screen.h>
#include <ScrollView.h>
#include <StatusBar.h>
#include <String.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <Utf8.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CopyWin.h"
#include "EditControl.h"
#include "Messages.h"

namespace {

// Builds small windows and views and passes their results on in different ways. ModalDlg blocks
// its caller on a semaphore until EndDialog deletes it, GetTextWin calls its target's
// MessageReceived directly, and FTPStatus only takes text in. mdlGetTextDlg joins the modal path
// by overriding ValidateData, which runs on OK before the wait ends, so the buffer is filled by
// the time DoModal returns. The archive callbacks keep no state of their own: they lock the
// CopyWin given to them and move its bars.
const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBevelShadow = {152, 152, 152, 255};
const uint32 kCommandAccept = 611;
const uint32 kCommandCancel = 612;

}  // namespace

CommandLine::CommandLine(BRect frame)
    : BView(frame, "commandline", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW) {
  font_height height;
  GetFontHeight(&height);
  fAscent = std::ceil(height.ascent);
  const BRect input(frame.Width() * 0.5f + 1, 3, frame.Width() - 3, frame.Height() - 3);
  inputLine = new EditControl(input, 0, " ", Window(), kCommandAccept, kCommandCancel);
  inputLine->SetViewColor(kWhite);
  inputLine->SetLowColor(kWhite);
  inputLine->SetHighColor(kWhite);
  inputLine->SetWordWrap(false);
  inputLine->SetFontSize(12);
  AddChild(inputLine);
}

CommandLine::~CommandLine() {
  RemoveChild(inputLine);
  delete inputLine;
}

// Hides BView::ResizeTo, which is not virtual, so a call through a BView pointer skips the placing
// below. For a width of 400 the input line starts at x 201 and is 194 wide, ending at 395.
void CommandLine::ResizeTo(float width, float height) {
  // The strip first: the input line follows its parent's sides, so placing
  // it last keeps it where it is put.
  BView::ResizeTo(width, height);
  inputLine->MoveTo(width * 0.5f + 1, 5);
  inputLine->ResizeTo(width * 0.5f - 6, height - 6);
}

void CommandLine::Draw(BRect) {
  const BRect bounds = Bounds();
  SetHighColor(kWhite);
  StrokeLine(bounds.LeftTop(), bounds.RightTop());
  StrokeLine(bounds.LeftTop(), bounds.LeftBottom());
  // The shadow strokes come after the white ones and so own the two corners they share, bottom
  // left and top right.
  SetHighColor(kBevelShadow);
  StrokeLine(bounds.LeftBottom(), bounds.RightBottom());
  StrokeLine(bounds.RightTop(), bounds.RightBottom());
  SetDrawingMode(B_OP_OVER);
  SetHighColor(0, 0, 0);
  DrawString(fText.c_str(), BPoint(9, fAscent + 5));
}

FTPStatus::FTPStatus(BRect frame, BWindow*)
    : BWindow(BRect(frame.right - 200, frame.top, frame.right, frame.top + 100), "Status",
              B_FLOATING_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE) {
  const BRect text(0, 0, 186, 100);
  statusView = new BTextView(text, "StatusWindow", text, B_FOLLOW_ALL, B_WILL_DRAW);
  statusView->SetWordWrap(true);
  scrollView =
      new BScrollView("ScrollContainer", statusView, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER);
  AddChild(scrollView);
  Show();
  // Show has started the window's own thread, so from here on the views are touched only under the
  // lock.
  if (Lock()) {
    statusView->MakeFocus(true);
    Unlock();
  }
}

FTPStatus::~FTPStatus() {
  // Deleting the scroll view takes statusView with it, since that is its child; statusView must
  // not be deleted separately.
  RemoveChild(scrollView);
  delete scrollView;
}

void FTPStatus::MessageReceived(BMessage* message) {
  const char* status = nullptr;
  if (message->what == MSG_FTP_STATUS && message->FindString("status", &status) == B_OK) {
    // The line feed goes in front of the status, so the text begins with an empty line and does
    // not end in a line feed.
    statusView->Insert("\n");
    statusView->Insert(status);
    statusView->ScrollToOffset(statusView->TextLength());
    return;
  }
  BWindow::MessageReceived(message);
}

ModalDlg::ModalDlg()
    : BWindow(BRect(0, 0, 250, 75), "", B_MODAL_WINDOW, B_NOT_RESIZABLE),
      fResult(0),
      // Made here rather than in DoModal, so that an answer that comes
      // before the wait has begun still ends it.
      fSemaphore(create_sem(0, "ModalSem")) {
  const BRect screen = BScreen().Frame();
  const BRect frame = Frame();
  // On a 1024 x 768 screen the frame measures 1023 by 767, which gives floor(386.5) = 386 and 346;
  // the floor keeps the window on whole pixels.
  MoveTo(screen.left + std::floor((screen.Width() - frame.Width()) * 0.5f),
         screen.top + std::floor((screen.Height() - frame.Height()) * 0.5f));
}

// Covers a dialog destroyed without an answer. After EndDialog the semaphore is already gone and
// this call just returns an error.
ModalDlg::~ModalDlg() { delete_sem(fSemaphore); }

bool ModalDlg::ValidateData() { return true; }

// Must run on a thread other than the dialog's own, which has to stay free to handle the buttons.
// The dialog is gone on return, so the caller must neither use nor delete it.
uint32 ModalDlg::DoModal() {
  Show();
  WaitForDelete(fSemaphore);
  // Copied out first, because Quit destroys the object and fResult with it.
  const uint32 result = fResult;
  if (Lock()) Quit();
  return result;
}

// Nothing releases the semaphore: its deletion is the signal, seen here as B_BAD_SEM_ID. Any other
// outcome, a timeout included, goes round the loop again.
void ModalDlg::WaitForDelete(sem_id sem) {
  BWindow* window = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
  if (window != nullptr) {
    // Waking every 50 ms lets the calling window repaint, since its thread is held here and cannot
    // handle its own update messages.
    while (acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 50000) != B_BAD_SEM_ID)
      window->UpdateIfNeeded();
    return;
  }
  while (acquire_sem(sem) != B_BAD_SEM_ID) {
  }
}

// The result is stored before the semaphore goes, because the deletion wakes DoModal, which reads
// it at once. When called from MessageReceived the window is locked, so DoModal's Lock waits until
// the handler has returned before Quit can destroy the window.
void ModalDlg::EndDialog(uint32 result) {
  fResult = result;
  Hide();
  delete_sem(fSemaphore);
}

void ModalDlg::MessageReceived(BMessage* message) {
  // Cancel passes ValidateData by, so a derived form stores nothing; an OK that ValidateData turns
  // down leaves the dialog open.
  if (message->what == kModalCancel)
    EndDialog(kModalCancel);
  else if (message->what == kModalOk && ValidateData())
    EndDialog(kModalOk);
}

// `buffer` also supplies the field's first text, so it must hold a terminated string on entry and
// stay valid until DoModal returns.
mdlGetTextDlg::mdlGetTextDlg(const char* label, char* buffer, int size)
    : fBuffer(buffer), fSize(size) {
  BView* background = new BView(Bounds(), "Background", B_FOLLOW_ALL, B_WILL_DRAW);
  background->SetViewColor(216, 216, 216);
  AddChild(background);
  BButton* ok = new BButton(BRect(170, 10, 240, 34), "OK Button", "OK", new BMessage(kModalOk));
  BButton* cancel =
      new BButton(BRect(170, 45, 240, 69), "Cancel Button", "Cancel", new BMessage(kModalCancel));
  background->AddChild(ok);
  background->AddChild(cancel);
  ok->MakeDefault(true);
  BStringView* text = new BStringView(BRect(10, 10, 160, 30), "Label1", label);
  background->AddChild(text);
  text->ResizeTo(text->StringWidth(label), 20);
  textField = new BTextControl(BRect(10, 40, 160, 60), "Text1", nullptr, buffer, nullptr);
  background->AddChild(textField);
}

mdlGetTextDlg::~mdlGetTextDlg() {}

void mdlGetTextDlg::WindowActivated(bool active) {
  if (active) textField->MakeFocus(true);
  BWindow::WindowActivated(active);
}

bool mdlGetTextDlg::ValidateData() {
  // Without this test a size of 0 would turn into a huge limit once 0 - 1 is cast to size_t.
  if (fSize <= 0) return true;
  // Whole characters only: a cut inside one would show as garbage.
  const char* typed = textField->Text();
  // One byte is kept back for the terminator: with a size of 16 at most 15 bytes of text are
  // copied.
  const size_t kept = utf8_prefix_length(typed, strlen(typed), (size_t)fSize - 1);
  memcpy(fBuffer, typed, kept);
  fBuffer[kept] = '\0';
  return true;
}

GetTextWin::GetTextWin(BRect frame, const char* title, BHandler* target, const char* label,
                       const char* text, int code, const char* button1, const char* button2,
                       const char* button3)
    : BWindow(BRect(0, 0, 279, 79)
                  .OffsetToCopy(frame.left + (frame.Width() - 280) / 2,
                                frame.top + (frame.Height() - 80) / 2),
              title, B_MODAL_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      buttons{nullptr, nullptr, nullptr},
      fTitle(std::string(title).substr(0, utf8_prefix_length(title, strlen(title), 255))),
      fTarget(target),
      fCode(code) {
  const char* labels[3] = {button1, button2, button2 != nullptr ? button3 : nullptr};
  int count = 0;
  float widest = 0;
  for (const char* name : labels) {
    if (name == nullptr) continue;
    count++;
    widest = std::max(widest, be_plain_font->StringWidth(name));
  }
  const float labelWidth = be_plain_font->StringWidth(label);
  // The buttons share the width of the widest label. Of the 96, 48 is the padding of three buttons
  // at 16 each and the rest goes to the gaps; the final 10 leaves the label at least 5 on either
  // side.
  const float width = std::max(labelWidth, count * widest + 96) + 10;
  ResizeTo(width, 80);
  const float left = (width - labelWidth) / 2;
  labelView = new BStringView(BRect(left, 0, left + labelWidth, 20), "Label1", label);
  AddChild(labelView);
  textField =
      new BTextControl(BRect(left, 22, left + labelWidth, 42), "Text1", nullptr, text, nullptr);
  AddChild(textField);
  // With three buttons, a widest label of 50 and a field label of 120, the width is 246 + 10 = 256
  // and the gap (256 - 150 - 48) / 4 = 14.5. The buttons then start at 14.5, 95 and 175.5, and the
  // last ends at 241.5, 14.5 from the edge.
  const float gap = ((width - count * widest) - 48) / (count + 1);
  const float lefts[3] = {gap, 2 * gap + widest + 16, 2 * widest + 3 * gap + 32};
  const char* names[3] = {"Button1", "Button2", "Button3"};
  for (int i = 0; i < 3; i++) {
    if (labels[i] == nullptr) continue;
    // The message code carries the button's index; MessageReceived subtracts kTextButton1 to get
    // it back.
    buttons[i] = new BButton(BRect(lefts[i], 44, lefts[i] + widest + 16, 74), names[i], labels[i],
                             new BMessage(kTextButton1 + i));
    AddChild(buttons[i]);
  }
  // Enter presses the first button, the one whose answer carries the typed text.
  if (buttons[0] != nullptr) buttons[0]->MakeDefault(true);
}

GetTextWin::~GetTextWin() {
  for (BView* view : {static_cast<BView*>(labelView), static_cast<BView*>(textField),
                      static_cast<BView*>(buttons[0]), static_cast<BView*>(buttons[1]),
                      static_cast<BView*>(buttons[2])}) {
    if (view == nullptr) continue;
    RemoveChild(view);
    delete view;
  }
}

void GetTextWin::MessageReceived(BMessage* message) {
  if (message->what < kTextButton1 || message->what > kTextButton3) {
    BWindow::MessageReceived(message);
    return;
  }
  const int8 button = static_cast<int8>(message->what - kTextButton1);
  // The reply lives on this stack and is handled before the function goes on, so the target must
  // not keep a pointer to it.
  BMessage reply(fCode);
  reply.AddString("title", fTitle.c_str());
  reply.AddString("text", button == 0 ? textField->Text() : "");
  reply.AddInt8("button", button);
  // The target belongs to another looper: its handling runs with that
  // looper locked, as if it had been delivered there.
  if (fTarget != nullptr && fTarget->LockLooper()) {
    fTarget->MessageReceived(&reply);
    fTarget->UnlockLooper();
  }
  // Destroys this window, so nothing may follow that touches its members.
  Quit();
}

void GetTextWin::WindowActivated(bool active) {
  if (active) textField->MakeFocus(true);
  BWindow::WindowActivated(active);
}

// Go without an invoker waits for a button and then deletes the alert itself, which is why the new
// object is not kept.
void MessageBox(const char* text, const char* title, const char* button1, const char* button2,
                const char* button3) {
  (new BAlert(title, text, button1, button2, button3, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
}

// `path` may be null only when `total` is -1, since it is searched for a slash otherwise.
int UnZipCallback(int total, int file, const char* path, void* window) {
  CopyWin* copy = static_cast<CopyWin*>(window);
  if (copy == nullptr || !copy->Lock()) return 1;
  copy->UpdateIfNeeded();
  if (total != -1) {
    const char* slash = strrchr(path, '/');
    // Update takes a step, not a position, so the current value is subtracted: with the bar at 30
    // and `file` at 45 it moves by 15. The text for "docs/a/b.txt" is "b.txt".
    copy->fileBar->Update(std::round(file - copy->fileBar->CurrentValue()),
                          slash != nullptr ? slash + 1 : path);
    copy->totalBar->Update(std::round(total - copy->totalBar->CurrentValue()));
    copy->fromText->SetText(path);
  }
  copy->Unlock();
  return 1;
}

int ZipCallback(int total, int file, const char* path, void* window) {
  return UnZipCallback(total, file, path, window);
}
