// The overwrite prompt and the helpers that fill it.
#include "OverWin.h"

#include <Button.h>
#include <Entry.h>
#include <Message.h>
#include <StringView.h>
#include <View.h>

#include <string>

namespace {

// Puts a question with six buttons to the user and hands the pressed one to the thread that waits
// for it. A button's `what` is both its message and the answer kept: MessageReceived stores it on
// the window's thread, then HideDisplay clears `waiting` and wakes WaitForAnswer. Every display
// must be filled first and ends with one such press.
struct ButtonSpec {
  const char* name;
  const char* label;
  uint32 what;
  BRect frame;
};

// In the order they are added, which is the keyboard's order.
const ButtonSpec kButtons[6] = {
    {"Overwrite", "Overwrite", OW_OVERWRITE, BRect(10, 81, 150, 111)},
    {"OverwriteAll", "Overwrite All", OW_OVERWRITE_ALL, BRect(155, 81, 295, 111)},
    {"Skip", "Skip", OW_SKIP, BRect(300, 81, 440, 111)},
    {"Cancel", "Cancel", OW_CANCEL, BRect(10, 121, 150, 151)},
    {"OverwriteOlder", "Overwrite All Older", OW_OVERWRITE_OLDER, BRect(155, 121, 295, 151)},
    {"SkipAll", "Skip All", OW_SKIP_ALL, BRect(300, 121, 440, 151)},
};

// Half of the 450 by 162 container lies on each side of the centre: (100, 100, 500, 300) has its
// centre at (300, 200) and gives (75, 119, 525, 281).
BRect centred_frame(BRect on) {
  float cx = on.left + (on.right - on.left) * 0.5f;
  float cy = on.top + (on.bottom - on.top) * 0.5f;
  return BRect(cx - 225, cy - 81, cx + 225, cy + 81);
}

}  // namespace

OverWin::OverWin(BRect frame, const char* title, BWindow*)
    : BWindow(centred_frame(frame), title, B_MODAL_WINDOW,
              B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE,
              B_CURRENT_WORKSPACE),
      waiting(false) {
  fContainer = new BView(BRect(0, 0, 450, 162), "FtpConContainer", B_FOLLOW_ALL, 0);
  fContainer->SetViewColor(216, 216, 216);
  // Lines 1 and 2 name the files, 3 and 4 sit indented under them.
  const struct {
    // The names occur twice, so a line is reached by its index in fLines, which SetPaths shares
    // with fTexts.
    const char* name;
    BRect frame;
  } lines[4] = {{"OverwriteFile", BRect(10, 10, 440, 20)},
                {"OverwriteWith", BRect(10, 50, 440, 60)},
                {"OverwriteFile", BRect(30, 25, 440, 35)},
                {"OverwriteWith", BRect(30, 65, 440, 75)}};
  for (int i = 0; i < 4; i++) {
    fLines[i] = new BStringView(lines[i].frame, lines[i].name, "");
    fContainer->AddChild(fLines[i]);
  }
  for (int i = 0; i < 6; i++) {
    fButtons[i] = new BButton(kButtons[i].frame, kButtons[i].name, kButtons[i].label,
                              new BMessage(kButtons[i].what));
    fContainer->AddChild(fButtons[i]);
  }
  AddChild(fContainer);
  // Focus needs a view that is already in a window, hence after AddChild.
  fButtons[0]->MakeFocus(true);
  // The looper runs from the start (hidden), so any thread may lock the
  // prompt to fill it, whichever thread created it.
  Run();
}

OverWin::~OverWin() = default;

void OverWin::MessageReceived(BMessage* message) {
  if (message->what >= OW_OVERWRITE && message->what <= OW_CANCEL) {
    // Stored before HideDisplay, which releases the thread that reads it.
    answer.store((int32)message->what);
    HideDisplay();
    return;
  }
  BWindow::MessageReceived(message);
}

// Both values are set before Show: a press could otherwise come first, and setting `waiting` after
// it would block the waiter for good. An "All" answer is wiped here too, so callers look at
// `answer` beforehand.
void OverWin::DoDisplay() {
  answer.store(0);
  waiting.store(true);
  Show();
}

void OverWin::HideDisplay() {
  Hide();
  // Under the mutex the change cannot fall between the waiter's test and its sleep, where the
  // wake-up would be lost.
  std::lock_guard<std::mutex> lock(fWaitMutex);
  waiting.store(false);
  fAnswered.notify_all();
}

void OverWin::Ask(const char* existing, const char* incoming, const char* existingInfo,
                  const char* incomingInfo) {
  SetPaths(existing, incoming, existingInfo, incomingInfo);
  DoDisplay();
  WaitForAnswer();
}

// Must not run on the window's own thread or with its lock held, since the press that ends the
// wait could then never be handled.
int32 OverWin::WaitForAnswer() {
  std::unique_lock<std::mutex> lock(fWaitMutex);
  fAnswered.wait(lock, [this] { return !waiting.load(); });
  return answer.load();
}

void OverWin::SetPaths(const char* first, const char* second, const char* firstInfo,
                       const char* secondInfo) {
  // When the window can no longer be locked, the lines keep their old texts.
  if (!Lock()) return;
  fTexts[0] = std::string("Overwrite: ") + (first != nullptr ? first : "");
  fTexts[1] = std::string("With file: ") + (second != nullptr ? second : "");
  fTexts[2] = firstInfo != nullptr ? firstInfo : "";
  fTexts[3] = secondInfo != nullptr ? secondInfo : "";
  for (int i = 0; i < 4; i++) fLines[i]->SetText(fTexts[i].c_str());
  Unlock();
}

void Overwrite(const char* existing, const char* incoming, OverWin* prompt) {
  if (prompt == nullptr) return;
  std::string lines[2];
  const char* paths[2] = {existing, incoming};
  for (int i = 0; i < 2; i++) {
    BEntry entry(paths[i], false);
    off_t size = 0;
    time_t modified = 0;
    entry.GetSize(&size);
    entry.GetModificationTime(&modified);
    lines[i] = OverwriteInfoLine(size, modified);
  }
  prompt->Ask(existing, incoming, lines[0].c_str(), lines[1].c_str());
}
