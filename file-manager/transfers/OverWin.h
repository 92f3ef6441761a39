// OverWin: the overwrite prompt as a window. It names the existing and the
// incoming file with their sizes and dates and offers six answers; the
// answer stays stored until the next display, which is how the "All"
// answers hold for the rest of an operation.
//
// Threads: the prompt runs its own looper (started by the constructor,
// hidden); the copying thread fills it (SetPaths), shows it (DoDisplay)
// and blocks in WaitForAnswer until a button was pressed (Ask does all
// three); `answer` is stored before the wait ends. The creator quits it
// (Lock, Quit) when its operation is over, never while a thread waits for
// it.
#pragma once

#include "OverwritePrompt.h"

#include <Window.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

class BButton;
class BStringView;
class BView;

class OverWin : public BWindow, public OverwritePrompt {
 public:
  // Centred on `frame` (normally the opener's frame); `owner` is not kept.
  OverWin(BRect frame, const char* title, BWindow* owner);
  ~OverWin() override;

  void MessageReceived(BMessage* message) override;

  // True from DoDisplay until a button was pressed.
  bool IsShown() const { return waiting.load(); }
  // Clears the answer, marks the prompt waiting and shows it.
  void DoDisplay();
  // Hides it and ends the wait.
  void HideDisplay();
  // Blocks until the prompt is answered (returns at once when it is not
  // waiting); the answer.
  int32 WaitForAnswer();
  // "Overwrite: <first>", its info line under it; "With file: <second>",
  // its info line under it.
  void SetPaths(const char* first, const char* second, const char* firstInfo,
                const char* secondInfo);
  // Fills, shows and waits, as above.
  void Ask(const char* existing, const char* incoming, const char* existingInfo,
           const char* incomingInfo) override;

  std::atomic<bool> waiting;

 private:
  BButton* fButtons[6];
  BStringView* fLines[4];
  std::string fTexts[4];
  BView* fContainer;
  std::mutex fWaitMutex;
  std::condition_variable fAnswered;
};

// Fills the prompt for an existing path and the incoming one (sizes and
// times from the entries themselves, links not followed), shows it and
// waits for the answer, which the caller reads from `answer`.
void Overwrite(const char* existing, const char* incoming, OverWin* prompt);
