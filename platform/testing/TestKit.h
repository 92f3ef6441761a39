// Driving windows from tests: find a window, inject pointer, key and
// window-manager events exactly as the display server delivers device input
// (the same calls the sdl backend makes), wait until every looper is idle,
// and read what a window shows.
//
// Linking this library makes the display server headless unless
// SUITE_BACKEND says otherwise, so tests never open real windows.
//
// Coordinates are the window's. Injection is asynchronous like real input:
// the messages are queued on the window's looper in the order of the calls;
// WaitUntilIdle() waits until they have been handled. Modifiers given with
// an event are the keys held from then on (modifiers() reports them) until
// the next event says otherwise.
#pragma once

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>

#include <functional>
#include <vector>

class BView;
class BWindow;

namespace test_kit {

// The name of the display backend in use ("headless" or "sdl").
const char* BackendName();

// The first window with this title, waiting up to `timeout` microseconds
// of real time (whatever the clock source) for one to appear; null when
// there is none.
BWindow* FindWindow(const char* title, bigtime_t timeout = 0);
bool IsShown(BWindow* window);
bool IsActive(BWindow* window);

// Pointer. MouseDown adds `buttons` to those held, MouseUp releases them.
// `clicks` 0 lets the server count clicks.
void MouseMove(BWindow* window, BPoint where, uint32 modifiers = 0);
void MouseDown(BWindow* window, BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON,
               uint32 modifiers = 0, int32 clicks = 0);
void MouseUp(BWindow* window, BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON,
             uint32 modifiers = 0);
void Click(BWindow* window, BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON,
           uint32 modifiers = 0, int32 clicks = 0);
void Wheel(BWindow* window, float dx, float dy, uint32 modifiers = 0);

// Keys by raw code (the platform's PC layout: F1 0x02, Escape 0x01, C 0x4e,
// ...). Null bytes take them from the keymap for the modifiers (Control+C
// gives 3, a function key B_FUNCTION_KEY).
void KeyDown(BWindow* window, uint32 rawKey, uint32 modifiers = 0, const char* bytes = nullptr);
void KeyUp(BWindow* window, uint32 rawKey, uint32 modifiers = 0, const char* bytes = nullptr);
void TypeKey(BWindow* window, uint32 rawKey, uint32 modifiers = 0, const char* bytes = nullptr);
// Each character as a key press (Shift where the US layout needs it);
// characters no key types arrive with raw code 0.
void TypeText(BWindow* window, const char* text);
// The live modifier state without a key event.
void SetModifiers(uint32 modifiers);

// The window manager.
void Resize(BWindow* window, float width, float height);
void Move(BWindow* window, BPoint leftTop);
void CloseBox(BWindow* window);
void Focus(BWindow* window, bool focused = true);
void ChangeScreen(int32 width, int32 height, color_space space);

// Waiting: every looper idle and every registered predicate true, at most
// `timeout` microseconds of real time (as long as wait_until_idle's, for a
// busy machine).
bool WaitUntilIdle(bigtime_t timeout = 30000000);
int32 AddIdlePredicate(std::function<bool()> predicate);
void RemoveIdlePredicate(int32 id);

// What a window shows, pixels 0x00RRGGBB row by row.
struct Capture {
  int32 width = 0;
  int32 height = 0;
  std::vector<uint32> pixels;
  uint32 At(int32 x, int32 y) const;
};
bool ReadPixels(BWindow* window, Capture* capture);
// One pixel, or 0xFFFFFFFF when the window or the pixel does not exist.
uint32 PixelAt(BWindow* window, int32 x, int32 y);
// The room between a view's side edges and what is drawn in it: the columns
// from its left edge to the first that shows a colour other than the view's
// background (the colour most of its pixels show), and from the last such
// column to its right edge. Both -1 when the view shows one colour or is
// not in a shown window. Locks the window while it reads the view's place.
struct InkMargins {
  int32 left = -1;
  int32 right = -1;
};
InkMargins InkMarginsOf(BWindow* window, BView* view);
// A PNG of the window for people to look at.
status_t SavePng(BWindow* window, const char* path);

}  // namespace test_kit

// ---- Function keys, drags, scripted menus and alerts, launches and drawn
// text (TestKitMenus.cpp) ----

#include <Scripts.h>

#include <mutex>
#include <string>

namespace test_kit {

// A function key (1 = F1 ... 12 = F12) pressed and released; its bytes are
// B_FUNCTION_KEY and its "key" the raw code.
void PressFunctionKey(BWindow* window, int32 number, uint32 modifiers = 0);

// A drag with the primary button: pressed at `from` in one window, moved in
// `steps` even steps toward `to` (in the source window while the target is
// another one), moved onto `to` in the target window and released there.
// For a target in another window it waits until the source window has
// handled the press and the moves first.
void Drag(BWindow* fromWindow, BPoint from, BWindow* toWindow, BPoint to, uint32 modifiers = 0,
          int32 steps = 4);

// Scripted answers, used in order: the next menu shown for a choice takes
// the item of that label (null: nothing is chosen); the next alert's Go()
// answers with that button index.
void ChooseMenuItem(const char* label);
void AnswerAlert(int32 button);

// Menus and alerts offered since the last take, oldest first.
using Offered = interface_kit::ChoiceRecord;
std::vector<Offered> TakeMenuLog();
std::vector<Offered> TakeAlertLog();

// For the life of the object: scripts and logs start empty, launches are
// recorded (argument vectors, program first) instead of started, and text
// drawn by views is logged. Unused scripts are dropped at the end.
class ScopedRecording {
 public:
  ScopedRecording();
  ~ScopedRecording();
  ScopedRecording(const ScopedRecording&) = delete;
  ScopedRecording& operator=(const ScopedRecording&) = delete;

  std::vector<std::vector<std::string>> TakeLaunches();
  std::vector<interface_kit::DrawRecord> TakeDrawLog();

 private:
  std::mutex fMutex;
  std::vector<std::vector<std::string>> fLaunches;
};

}  // namespace test_kit
