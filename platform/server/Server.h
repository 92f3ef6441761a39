// The display server of the process. It keeps the windows (frames, titles,
// visibility, stacking, activation, surfaces), the pointer and keyboard
// state, and turns input into the platform's messages on the windows'
// loopers. A backend shows the windows:
//  - headless: nothing is shown; the server is the windows' records and the
//    composite that BScreen reads back. No thread of its own.
//  - sdl: one server thread owns SDL2; every window is an SDL window, SDL
//    input comes back through the input calls below, and what the windows
//    draw is presented after every message they handle, on Flush/Sync, and
//    at about 60 Hz for threads that draw outside the window's messages.
// The backend is chosen when the server starts (at the first window, or at
// the first BScreen of a program with a BApplication): SUITE_BACKEND=headless
// or sdl forces one; otherwise sdl when $DISPLAY names a display it can open,
// headless when not. An sdl backend that cannot start falls back to headless
// with a message on standard error.
//
// Input calls are the one path from devices and from tests into windows:
// coordinates are the window's, `modifiers` the modifier keys held (which
// become the live state that modifiers() reports), and the messages are
// posted in the order of the calls. Ids name windows in the server; an id
// that names no window is ignored.
#pragma once

#include <DisplayServer.h>
#include <Messenger.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BBitmap;

namespace server {

class Server;

// What a backend does for the server; it reads the windows' records through
// Server::TakeWindows() on its own thread.
class Backend {
 public:
  virtual ~Backend() {}
  virtual const char* Name() const = 0;
  // The windows changed or a present was asked for. Returns a ticket for
  // WaitPresented.
  virtual uint64 Wake() = 0;
  // Returns once every present asked for up to the ticket has been done
  // (or the backend has stopped).
  virtual void WaitPresented(uint64 ticket) = 0;
  // What the real screen shows of `wanted` (screen coordinates), clipped to
  // the screen: `pixels` B_RGB32, `shown` the part they cover. Any thread.
  // B_UNSUPPORTED when the backend has no screen of its own to read (the
  // server then composes its windows); another error when reading failed.
  virtual status_t ReadScreen(BRect wanted, std::vector<uint32>* pixels, BRect* shown) {
    (void)wanted;
    (void)pixels;
    (void)shown;
    return B_UNSUPPORTED;
  }
};

// Starts the sdl backend on its own thread; null with the reason when SDL
// cannot open a display.
Backend* start_sdl_backend(Server* server, std::string* error);

// One window as the server knows it.
struct WindowRecord {
  int32 id = 0;
  BWindow* window = nullptr;  // identity only; never used to reach the window
  BMessenger messenger;       // the window's looper
  std::string title;
  BRect frame;
  window_type type = B_TITLED_WINDOW;
  uint32 flags = 0;
  float minWidth = 0, maxWidth = 32767, minHeight = 0, maxHeight = 32767;
  bool visible = false;
  bool presentRequested = false;
  bool raiseRequested = false;
  std::shared_ptr<interface_kit::Surface> surface;
};

class Server : public interface_kit::DisplayServer {
 public:
  static Server* Instance();

  // DisplayServer.
  int32 AddWindow(const interface_kit::WindowSpec& spec) override;
  void RemoveWindow(int32 id) override;
  void SetTitle(int32 id, const char* title) override;
  void SetFrame(int32 id, BRect frame) override;
  void SetSizeLimits(int32 id, float minWidth, float maxWidth, float minHeight,
                     float maxHeight) override;
  void SetVisible(int32 id, bool visible) override;
  void Activate(int32 id, bool active) override;
  void Present(int32 id, bool wait) override;
  interface_kit::PointerState LivePointer() override;
  bool PointerAt(int64 sequence, interface_kit::PointerState* state) override;
  bool PointerAfter(int64 sequence, interface_kit::PointerState* state) override;
  bool PostToWindowAt(BPoint screen, BMessage* message) override;
  bool Usable() override;

  // Input.
  void PointerMoved(int32 id, BPoint where, uint32 modifiers);
  // `buttons` is the new set of buttons held (B_PRIMARY_MOUSE_BUTTON ...):
  // more than before posts B_MOUSE_DOWN, fewer B_MOUSE_UP. `clicks` 0 counts
  // them (the same buttons again within half a second and 4 pixels).
  void PointerButtons(int32 id, BPoint where, uint32 buttons, uint32 modifiers, int32 clicks = 0);
  void WheelTurned(int32 id, float dx, float dy, uint32 modifiers);
  // A key (raw code) went down or up. Null `bytes` takes them from the
  // keymap for the modifiers. Modifier keys post B_MODIFIERS_CHANGED, keys
  // without bytes B_UNMAPPED_KEY_DOWN/UP.
  void KeyChanged(int32 id, uint32 rawKey, bool down, uint32 modifiers, const char* bytes = nullptr,
                  int32 repeat = 0);
  // The user resized the window (right - left, bottom - top), within its
  // limits and resizability.
  void UserResized(int32 id, float width, float height);
  void UserMoved(int32 id, BPoint leftTop);
  // The window manager's close request: B_QUIT_REQUESTED, unless the window
  // is B_NOT_CLOSABLE.
  void CloseRequested(int32 id);
  void FocusChanged(int32 id, bool focused);
  // A new screen mode: every window gets B_SCREEN_CHANGED.
  void ScreenChanged(int32 width, int32 height, color_space space);

  // Look-ups (any thread).
  int32 IdOf(const BWindow* window);
  // The topmost window of that title; 0 when none.
  int32 IdTitled(const char* title);
  BWindow* WindowOf(int32 id);
  std::shared_ptr<interface_kit::Surface> SurfaceOf(int32 id);
  bool FrameOf(int32 id, BRect* frame);
  // The part of the window's frame (screen coordinates) that no visible
  // window above it covers; empty when it is hidden or unknown.
  BRegion VisibleRegionOf(int32 id);
  bool IsVisible(int32 id);
  int32 ActiveWindow();
  const char* BackendName();

  // For backends: copies of the records, bottom of the stack first; the
  // present and raise requests are taken (cleared) with them.
  std::vector<WindowRecord> TakeWindows();

  // What the screen shows in screenRect, into a bitmap: the display's own
  // picture when the backend can read it (the X root window), else the
  // composite of the visible windows over the desktop.
  status_t ReadScreen(BBitmap* into, BRect screenRect);
  // The composite of the visible windows over the desktop, into a bitmap.
  status_t Compose(BBitmap* into, BRect screenRect);

 private:
  Server();
  WindowRecord* Find(int32 id);
  void Raise(int32 id);
  void ActivateLocked(int32 id, bool active, bool raise);
  void HandOverFocus(int32 leaving);
  int64 RecordPointer(BPoint screen, uint32 buttons);
  uint64 WakeBackend();

  std::mutex fLock;
  std::vector<WindowRecord> fWindows;  // bottom of the stack first
  int32 fNextId = 1;
  int32 fActive = 0;
  Backend* fBackend = nullptr;
  bool fHeadlessAsked = false;  // SUITE_BACKEND=headless when it started

  int64 fSequence = 0;
  interface_kit::PointerState fPointer;
  std::deque<interface_kit::PointerState> fJournal;
  bool fJournalTrimmed = false;

  int32 fClickWindow = 0;
  bigtime_t fClickTime = 0;
  BPoint fClickWhere;
  uint32 fClickButtons = 0;
  int32 fClicks = 0;
};

}  // namespace server
