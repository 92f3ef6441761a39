// BWindow: a looper with a frame on the screen, a tree of views and a
// persistent 32-bit surface they draw into.
//
// Life cycle. The constructor leaves the window locked by the constructing
// thread and hidden; the looper thread starts at the first Show(). Show and
// Hide nest (a window shown once and hidden once is hidden); a hidden window
// keeps running and pulsing. Show() activates the window, which reaches it
// and its views as WindowActivated(true). Quit() may come from any thread
// that holds the lock: the views are detached (DetachedFromWindow) and
// deleted on the window's own thread, and afterwards Lock() on the window
// returns false.
//
// Frames include their right and bottom edges: a window of frame
// (10, 10, 109, 59) is 100 x 50 pixels; ResizeTo(w, h) makes right = left + w
// and FrameResized reports right - left.
//
// Input arrives from the display server as messages on the window's looper:
// mouse messages go to the view under the pointer, or to the view that
// captured the pointer with SetMouseEventMask until every button is up; key
// messages go to the focus view after Command + key shortcuts had their
// turn. Every Command + letter shortcut added with AddShortcut overrides the
// built-in ones (Command+Q asks the application to quit, Command+W closes a
// closable window).
//
// Drawing may happen at any time from any thread that holds the window
// lock; what changed is shown after every message the window handles, on
// Flush() and Sync(), and by the server's own regular presenting.
#pragma once

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Messenger.h>
#include <Rect.h>
#include <Region.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class BButton;
class BMenuBar;
class BView;

namespace interface_kit {
struct Surface;
}

class BWindow : public BLooper {
 public:
  BWindow(BRect frame, const char* title, window_type type, uint32 flags,
          uint32 workspace = B_CURRENT_WORKSPACE);
  ~BWindow() override;

  void Quit() override;
  bool QuitRequested() override;
  void DispatchMessage(BMessage* message, BHandler* handler) override;
  void MessageReceived(BMessage* message) override;

  virtual void Show();
  virtual void Hide();
  bool IsHidden() const;
  void Activate(bool active = true);
  bool IsActive() const;

  virtual void WindowActivated(bool active);
  virtual void FrameMoved(BPoint newPosition);
  virtual void FrameResized(float newWidth, float newHeight);
  virtual void ScreenChanged(BRect screenFrame, color_space mode);

  // Views (the window locked).
  void AddChild(BView* child, BView* before = nullptr);
  bool RemoveChild(BView* child);
  int32 CountChildren() const;
  BView* ChildAt(int32 index) const;
  BView* FindView(const char* name) const;
  BView* FindView(BPoint point) const;
  BView* CurrentFocus() const;
  // The button that takes Enter wherever the focus is (BButton::MakeDefault
  // sets it); null for none.
  void SetDefaultButton(BButton* button);
  BButton* DefaultButton() const;
  // The menu bar whose items' shortcuts the window's keys fire (the first
  // menu bar added, unless set otherwise); null for none.
  void SetKeyMenuBar(BMenuBar* bar);
  BMenuBar* KeyMenuBar() const;

  BRect Bounds() const;
  BRect Frame() const;
  void MoveTo(BPoint point);
  void MoveTo(float x, float y);
  void MoveBy(float dx, float dy);
  // Kept within the size limits.
  void ResizeTo(float width, float height);
  void ResizeBy(float dx, float dy);
  void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
  void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
  // The largest width and height Zoom() gives the window (no bound at
  // first); the size limits still win over them.
  void SetZoomLimits(float maxWidth, float maxHeight);
  // The window fills its screen (within its zoom and size limits); zoomed
  // already, it goes back to the frame it had before. Both through the
  // hook, which moves and resizes.
  void Zoom();
  virtual void Zoom(BPoint origin, float width, float height);

  void SetTitle(const char* title);
  const char* Title() const;
  window_type Type() const;
  uint32 Flags() const;

  // Microseconds between pulses (B_PULSE_NEEDED views); 0 stops them. May be
  // called from any thread, also from Pulse().
  void SetPulseRate(bigtime_t rate);
  bigtime_t PulseRate() const;

  // Command + key (a letter is matched in either case) posts a copy of the
  // message to the target (the window when null). The window keeps the
  // message.
  void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);
  void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
  bool HasShortcut(uint32 key, uint32 modifiers);

  // Flush shows what was drawn; Sync also waits until it is shown.
  void Flush() const;
  void Sync() const;
  // Called on the window's thread: handles a pending update at once.
  void UpdateIfNeeded();
  bool NeedsUpdate() const;

  void ConvertToScreen(BPoint* point) const;
  BPoint ConvertToScreen(BPoint point) const;
  void ConvertToScreen(BRect* rect) const;
  BRect ConvertToScreen(BRect rect) const;
  void ConvertFromScreen(BPoint* point) const;
  BPoint ConvertFromScreen(BPoint point) const;
  void ConvertFromScreen(BRect* rect) const;
  BRect ConvertFromScreen(BRect rect) const;

  // Platform extension: the window's id in the display server.
  int32 _ServerId() const { return fServerId; }

 protected:
  bigtime_t NextTimedWork() override;
  void DoTimedWork() override;

 private:
  friend class BView;

  struct Shortcut {
    uint32 key;
    uint32 modifiers;  // Shift, Control, Option (Command is implied)
    int kind;          // 0: message, 1: quit the application, 2: close the window
    BMessage* message;
    BMessenger target;
  };

  bool _IsRunning() const { return Thread() >= 0; }
  void _GeometryChanged() { fGeometryGeneration++; }
  void _Invalidate(const BRegion& region);  // window coordinates
  void _Invalidate(BRect rect);
  void _PostUpdate(bool starting = false);
  void _Update();
  void _DrawTree(BView* view, const BRegion& region);
  void _ApplySize(float width, float height, bool tellServer);
  void _PostFrameEvents(bool starting = false);
  void _FrameEvents();
  void _Activated(bool active);
  void _HandleMouse(BMessage* message);
  void _Drop(BMessage* dropped, BPoint where);
  void _HandleKey(BMessage* message);
  bool _FireShortcut(uint32 key, uint32 modifiers);
  void _AddBuiltInShortcuts();
  Shortcut* _FindShortcut(uint32 key, uint32 modifiers);
  void _ViewRemoved(BView* view);
  void _Clear(const BRegion& region, rgb_color color);
  void _UpdatePulseWanted();
  void _PresentIfDirty() const;
  BView* _ViewAt(BPoint where) const;

  BView* fTopView;
  BView* fFocus = nullptr;
  BView* fCaptureView = nullptr;
  BView* fLastMouseView = nullptr;
  BButton* fDefaultButton = nullptr;
  BMenuBar* fKeyMenuBar = nullptr;

  std::string fTitle;
  window_type fType;
  uint32 fFlags;
  BRect fFrame;
  float fMinWidth = 0, fMaxWidth = 32767, fMinHeight = 0, fMaxHeight = 32767;
  float fZoomWidth = 32767, fZoomHeight = 32767;
  int32 fShowLevel = 1;
  bool fActive = false;
  bool fClosing = false;  // Quit() called: no more activation hooks

  int32 fServerId = 0;
  std::shared_ptr<interface_kit::Surface> fSurface;
  uint32 fGeometryGeneration = 1;

  BRegion fInvalid;
  bool fUpdatePending = false;
  bool fFrameEventsPending = false;
  float fNotifiedWidth, fNotifiedHeight;
  BRect fUnzoomed;  // the frame before Zoom(), while zoomed

  std::vector<Shortcut> fShortcuts;

  std::atomic<bigtime_t> fPulseRate{500000};
  std::atomic<bigtime_t> fNextPulse;
  std::atomic<bool> fPulseWanted{false};

  // GetMouse on the window's thread: the sequence of the input event it last
  // answered with during the current message (-1: none yet).
  int64 fPointerCursor = -1;
};
