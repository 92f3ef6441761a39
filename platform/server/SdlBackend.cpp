// The sdl backend: one thread owns SDL2. Every window of the server is an
// SDL window (hidden until shown, no close box effect for not-closable
// windows); what the windows draw is copied from their surfaces into the
// SDL window surfaces; SDL input goes back into the server's input calls.
// Keys: Alt is Command, Ctrl is Control, the Super keys are Option. On X the
// screen's picture is the root window, read on a connection of its own.
#include "Server.h"

#include "SdlKeys.h"

#include <AppHooks.h>
#include <Font.h>
#include <InterfaceDefs.h>
#include <Screen.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>

namespace server {
namespace {

const Uint32 kTickMilliseconds = 16;

uint32 button_bit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return B_PRIMARY_MOUSE_BUTTON;
    case SDL_BUTTON_RIGHT:
      return B_SECONDARY_MOUSE_BUTTON;
    case SDL_BUTTON_MIDDLE:
      return B_TERTIARY_MOUSE_BUTTON;
    default:
      return 0;
  }
}

int32 pixels(float extent) { return std::max((int32)lroundf(extent) + 1, (int32)1); }

class SdlBackend : public Backend {
 public:
  explicit SdlBackend(Server* server)
      : fServer(server),
        fKeys([server](int32 window, uint32 raw, bool down, uint32 modifiers, const char* bytes,
                       int32 repeat) {
          server->KeyChanged(window, raw, down, modifiers, bytes, repeat);
        }) {}

  bool Start(std::string* error);
  const char* Name() const override { return "sdl"; }
  uint64 Wake() override;
  void WaitPresented(uint64 ticket) override;
  status_t ReadScreen(BRect wanted, std::vector<uint32>* pixels, BRect* shown) override;
  static void StopAtExit();
  static void CursorChanged(void* cookie);

 private:
  // An SDL window and what it shows of its server record.
  struct Shown {
    SDL_Window* window = nullptr;
    std::string title;
    BRect frame;
    float limits[4] = {-1, -1, -1, -1};
    bool visible = false;
    bool full = true;                                // present everything next time
    std::vector<std::pair<int, int>> expectedSizes;  // sizes we asked SDL for
  };

  void Run();
  void Stop();
  void CloseScreenDisplay();
  void HandleEvent(const SDL_Event& event);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void Update(bool tick);
  void Present(Shown& shown, interface_kit::Surface& surface);
  void UpdateCursor();
  int32 IdOf(Uint32 sdlId) {
    auto found = fBySdlId.find(sdlId);
    return found != fBySdlId.end() ? found->second : 0;
  }

  Server* fServer;
  std::thread fThread;
  Uint32 fWakeEvent = 0;

  std::mutex fMutex;
  std::condition_variable fCv;
  bool fStarted = false;
  bool fFailed = false;
  std::string fError;
  bool fQuit = false;
  bool fStopped = false;
  bool fCursorChanged = false;
  uint64 fRequested = 0;
  uint64 fDone = 0;

  // The screen's picture: SDL runs on X (set before Start returns), and
  // the connection that reads the root window, opened at the first read.
  bool fOnX = false;
  std::mutex fScreenLock;
  Display* fScreenDisplay = nullptr;

  // Server thread only.
  std::map<int32, Shown> fShown;
  std::map<Uint32, int32> fBySdlId;
  int32 fActive = 0;       // the window the server made active last
  int32 fLeft = 0;         // the window it took over from, while watched
  bool fMustAsk = false;   // that window went away: the keyboard is asked for
  bool fAsked = false;     // asked at least once since it became active
  Uint32 fAskedSince = 0;  // since when (SDL ticks)
  static constexpr Uint32 kFocusAskMs = 5000;
  uint32 fButtons = 0;
  KeyInput fKeys;
  SDL_Cursor* fCursor = nullptr;
  uint32 fCursorSerial = 0;
};

SdlBackend* gBackend = nullptr;

bool SdlBackend::Start(std::string* error) {
  fThread = std::thread([this] { Run(); });
  std::unique_lock<std::mutex> lock(fMutex);
  fCv.wait(lock, [this] { return fStarted || fFailed; });
  if (fFailed) {
    *error = fError;
    lock.unlock();
    fThread.join();
    return false;
  }
  return true;
}

uint64 SdlBackend::Wake() {
  uint64 ticket;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fStopped) return 0;
    ticket = ++fRequested;
  }
  SDL_Event event;
  SDL_zero(event);
  event.type = fWakeEvent;
  SDL_PushEvent(&event);
  return ticket;
}

void SdlBackend::WaitPresented(uint64 ticket) {
  std::unique_lock<std::mutex> lock(fMutex);
  // Bounded: a display that hangs must not hang the program's windows.
  fCv.wait_for(lock, std::chrono::seconds(2), [&] { return fStopped || fDone >= ticket; });
}

void SdlBackend::Stop() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fStopped || fQuit) return;
    fQuit = true;
  }
  SDL_Event event;
  SDL_zero(event);
  event.type = fWakeEvent;
  SDL_PushEvent(&event);
  if (fThread.joinable()) fThread.join();
  CloseScreenDisplay();
}

void SdlBackend::StopAtExit() {
  if (gBackend != nullptr) gBackend->Stop();
}

void SdlBackend::CursorChanged(void* cookie) {
  SdlBackend* backend = static_cast<SdlBackend*>(cookie);
  {
    std::lock_guard<std::mutex> lock(backend->fMutex);
    backend->fCursorChanged = true;
  }
  backend->Wake();
}

namespace {

XErrorHandler gPreviousXErrorHandler = nullptr;
// The connection that reads the screen, and whether a request on it failed.
std::atomic<Display*> gScreenDisplay{nullptr};
std::atomic<bool> gScreenReadFailed{false};

// X is asynchronous: a window another client (or this one) has just
// destroyed can still be named in an event sent to it. That is no reason
// to end the program, as Xlib's default handler would; every other error
// goes to the handler that was there before.
// A failed read of the screen is reported to its caller, not fatal either.
int IgnoreEventsToVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  if (display == gScreenDisplay.load()) {
    gScreenReadFailed = true;
    return 0;
  }
  return gPreviousXErrorHandler != nullptr ? gPreviousXErrorHandler(display, error) : 0;
}

// One channel of an X pixel as 0..255, from the channel's mask.
uint32 channel_of(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long most = mask >> shift;
  return (uint32)(((pixel & mask) >> shift) * 255 / most);
}

}  // namespace

status_t SdlBackend::ReadScreen(BRect wanted, std::vector<uint32>* pixels, BRect* shown) {
  if (!fOnX) return B_UNSUPPORTED;
  std::lock_guard<std::mutex> lock(fScreenLock);
  if (fScreenDisplay == nullptr) {
    fScreenDisplay = XOpenDisplay(nullptr);
    if (fScreenDisplay == nullptr) return B_ERROR;
    gScreenDisplay = fScreenDisplay;
  }
  Display* display = fScreenDisplay;
  const Window root = DefaultRootWindow(display);
  gScreenReadFailed = false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, root, &attributes) == 0 || gScreenReadFailed) return B_ERROR;
  const int left = std::max(0, (int)floorf(wanted.left));
  const int top = std::max(0, (int)floorf(wanted.top));
  const int right = std::min(attributes.width - 1, (int)floorf(wanted.right));
  const int bottom = std::min(attributes.height - 1, (int)floorf(wanted.bottom));
  pixels->clear();
  *shown = BRect();
  if (left > right || top > bottom) return B_OK;
  const int width = right - left + 1, height = bottom - top + 1;
  XImage* image =
      XGetImage(display, root, left, top, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
  if (image == nullptr || gScreenReadFailed) {
    if (image != nullptr) XDestroyImage(image);
    return B_ERROR;
  }
  // 32-bit pixels in this machine's order are read in place; any other
  // layout through Xlib.
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  pixels->resize((size_t)width * height);
  for (int y = 0; y < height; y++) {
    const uint32* row = (const uint32*)(image->data + (size_t)y * image->bytes_per_line);
    for (int x = 0; x < width; x++) {
      const unsigned long pixel = direct ? row[x] : XGetPixel(image, x, y);
      (*pixels)[(size_t)y * width + x] = 0xff000000u | channel_of(pixel, image->red_mask) << 16 |
                                         channel_of(pixel, image->green_mask) << 8 |
                                         channel_of(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  *shown = BRect(left, top, right, bottom);
  return B_OK;
}

void SdlBackend::CloseScreenDisplay() {
  std::lock_guard<std::mutex> lock(fScreenLock);
  if (fScreenDisplay == nullptr) return;
  gScreenDisplay = nullptr;
  XCloseDisplay(fScreenDisplay);
  fScreenDisplay = nullptr;
}

void SdlBackend::Run() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  // When no real display can be opened SDL may fall back to a driver that
  // shows nothing; unless that driver was asked for, that is a failure to
  // show windows, which the server reports and replaces with headless.
  if (ok && getenv("SDL_VIDEODRIVER") == nullptr) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) {
      SDL_Quit();
      SDL_SetError("no display could be opened; SDL fell back to its '%s' driver", driver);
      ok = false;
    }
  }
  fOnX = ok && strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  if (fOnX) gPreviousXErrorHandler = XSetErrorHandler(IgnoreEventsToVanishedWindows);
  SDL_DisplayMode mode;
  if (ok && SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    SDL_Quit();
    ok = false;
  }
  if (ok) fWakeEvent = SDL_RegisterEvents(1);
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!ok || fWakeEvent == (Uint32)-1) {
      fFailed = true;
      fError = SDL_GetError();
      fCv.notify_all();
      return;
    }
  }
  interface_kit::SetScreenMode(mode.w, mode.h, B_RGB32);
  interface_kit::SetTextAntialiasing(true);
  SDL_StartTextInput();
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fStarted = true;
    fCv.notify_all();
  }

  Uint32 lastTick = SDL_GetTicks();
  for (;;) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kTickMilliseconds)) {
      do HandleEvent(event);
      while (SDL_PollEvent(&event));
      // A key's text comes in the batch of the key.
      fKeys.Flush();
    }
    uint64 ticket;
    bool cursor;
    {
      std::lock_guard<std::mutex> lock(fMutex);
      if (fQuit) break;
      ticket = fRequested;
      cursor = fCursorChanged;
      fCursorChanged = false;
    }
    const Uint32 now = SDL_GetTicks();
    const bool tick = now - lastTick >= kTickMilliseconds;
    if (tick) lastTick = now;
    Update(tick);
    if (cursor) UpdateCursor();
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fDone = ticket;
    }
    fCv.notify_all();
  }

  for (auto& entry : fShown) SDL_DestroyWindow(entry.second.window);
  fShown.clear();
  if (fCursor != nullptr) SDL_FreeCursor(fCursor);
  SDL_Quit();
  std::lock_guard<std::mutex> lock(fMutex);
  fStopped = true;
  fCv.notify_all();
}

void SdlBackend::HandleEvent(const SDL_Event& event) {
  // Pointer and window events come after a key that still waits for its
  // text, as they came from the device.
  if (event.type == SDL_WINDOWEVENT || event.type == SDL_MOUSEMOTION ||
      event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
      event.type == SDL_MOUSEWHEEL)
    fKeys.Flush();
  switch (event.type) {
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_MOUSEMOTION:
      fServer->PointerMoved(IdOf(event.motion.windowID), BPoint(event.motion.x, event.motion.y),
                            modifiers_of(SDL_GetModState()));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const uint32 bit = button_bit(event.button.button);
      if (bit == 0) break;
      if (event.type == SDL_MOUSEBUTTONDOWN)
        fButtons |= bit;
      else
        fButtons &= ~bit;
      fServer->PointerButtons(IdOf(event.button.windowID), BPoint(event.button.x, event.button.y),
                              fButtons, modifiers_of(SDL_GetModState()));
      break;
    }
    case SDL_MOUSEWHEEL: {
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      fServer->WheelTurned(IdOf(event.wheel.windowID), flip * event.wheel.x, -flip * event.wheel.y,
                           modifiers_of(SDL_GetModState()));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      fKeys.Key(IdOf(event.key.windowID), event.key);
      break;
    case SDL_TEXTINPUT:
      fKeys.Text(IdOf(event.text.windowID), event.text.text, modifiers_of(SDL_GetModState()));
      break;
    default:
      break;
  }
}

void SdlBackend::HandleWindowEvent(const SDL_WindowEvent& event) {
  const int32 id = IdOf(event.windowID);
  if (id == 0) return;
  Shown& shown = fShown[id];
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      fServer->CloseRequested(id);
      break;
    case SDL_WINDOWEVENT_RESIZED: {
      shown.full = true;
      auto expected = std::find(shown.expectedSizes.begin(), shown.expectedSizes.end(),
                                std::make_pair((int)event.data1, (int)event.data2));
      if (expected != shown.expectedSizes.end()) {
        shown.expectedSizes.erase(shown.expectedSizes.begin(), expected + 1);
        break;
      }
      shown.frame.right = shown.frame.left + event.data1 - 1;
      shown.frame.bottom = shown.frame.top + event.data2 - 1;
      fServer->UserResized(id, event.data1 - 1, event.data2 - 1);
      break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
      shown.full = true;
      break;
    case SDL_WINDOWEVENT_MOVED:
      shown.frame.OffsetTo(event.data1, event.data2);
      fServer->UserMoved(id, BPoint(event.data1, event.data2));
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      fServer->FocusChanged(id, true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      fServer->FocusChanged(id, false);
      break;
    default:
      break;
  }
}

// Brings the SDL windows in line with the server's records and presents
// what was asked for (and, on a tick, whatever changed).
void SdlBackend::Update(bool tick) {
  std::vector<WindowRecord> windows = fServer->TakeWindows();
  for (auto it = fShown.begin(); it != fShown.end();) {
    const bool kept = std::any_of(windows.begin(), windows.end(),
                                  [&](const WindowRecord& r) { return r.id == it->first; });
    if (kept) {
      ++it;
      continue;
    }
    if (it->second.window != nullptr) {
      fBySdlId.erase(SDL_GetWindowID(it->second.window));
      SDL_DestroyWindow(it->second.window);
    }
    it = fShown.erase(it);
  }
  for (WindowRecord& record : windows) {
    Shown& shown = fShown[record.id];
    const int w = pixels(record.frame.Width()), h = pixels(record.frame.Height());
    if (shown.window == nullptr) {
      // Made when first shown, where the window is then: on X a position
      // given to a window not yet mapped may be lost while SDL reports it
      // taken (a window centred after it was made stayed in the corner).
      if (!record.visible) continue;
      Uint32 flags = SDL_WINDOW_HIDDEN;
      if (!(record.flags & B_NOT_RESIZABLE)) flags |= SDL_WINDOW_RESIZABLE;
      shown.window = SDL_CreateWindow(record.title.c_str(), (int)record.frame.left,
                                      (int)record.frame.top, w, h, flags);
      if (shown.window == nullptr) {
        fShown.erase(record.id);
        continue;
      }
      fBySdlId[SDL_GetWindowID(shown.window)] = record.id;
      shown.title = record.title;
      shown.frame = record.frame;
    }
    if (shown.title != record.title) {
      SDL_SetWindowTitle(shown.window, record.title.c_str());
      shown.title = record.title;
    }
    const float limits[4] = {record.minWidth, record.maxWidth, record.minHeight, record.maxHeight};
    if (!std::equal(limits, limits + 4, shown.limits)) {
      std::copy(limits, limits + 4, shown.limits);
      SDL_SetWindowMinimumSize(shown.window, pixels(limits[0]), pixels(limits[2]));
      SDL_SetWindowMaximumSize(shown.window, pixels(limits[1]), pixels(limits[3]));
    }
    if (record.frame.Width() != shown.frame.Width() ||
        record.frame.Height() != shown.frame.Height()) {
      SDL_SetWindowSize(shown.window, w, h);
      shown.expectedSizes.emplace_back(w, h);
      if (shown.expectedSizes.size() > 8) shown.expectedSizes.erase(shown.expectedSizes.begin());
      shown.full = true;
    }
    if (record.frame.LeftTop() != shown.frame.LeftTop())
      SDL_SetWindowPosition(shown.window, (int)record.frame.left, (int)record.frame.top);
    shown.frame = record.frame;
    if (record.visible != shown.visible) {
      if (record.visible)
        SDL_ShowWindow(shown.window);
      else
        SDL_HideWindow(shown.window);
      shown.visible = record.visible;
      shown.full = true;
    }
    if (record.raiseRequested && record.visible) SDL_RaiseWindow(shown.window);
    if (shown.visible && (record.presentRequested || shown.full || tick))
      Present(shown, *record.surface);
  }
  // A window that takes over from one that went away (a dialog closed) is
  // given the keyboard: where no window manager runs, nobody else gives it,
  // and keys then reached no window. A window that opened has it from being
  // shown. The window it took over from is watched for a few seconds, not
  // judged once: the records above were taken before the active window was
  // read, so a dialog that closed in between still looks shown. Asked once
  // at least (what SDL believes has the keyboard may lag behind the server)
  // and again until the window has it: a window not mapped yet refuses it
  // without a word.
  const int32 active = fServer->ActiveWindow();
  const Uint32 now = SDL_GetTicks();
  if (active != fActive) {
    fLeft = fActive;
    fActive = active;
    fAskedSince = now;
    fAsked = false;
    fMustAsk = false;
  }
  if (fLeft != 0) {
    const auto holder = fShown.find(fLeft);
    if (holder == fShown.end() || !holder->second.visible) {
      fMustAsk = true;
      fLeft = 0;
    } else if (now - fAskedSince > kFocusAskMs) {
      fLeft = 0;
    }
  }
  const auto taker = fShown.find(active);
  if (fMustAsk && active != 0 && taker != fShown.end() && taker->second.visible) {
    if ((fAsked && SDL_GetKeyboardFocus() == taker->second.window) ||
        now - fAskedSince > kFocusAskMs) {
      fMustAsk = false;
    } else {
      SDL_SetWindowInputFocus(taker->second.window);
      fAsked = true;
    }
  }
}

void SdlBackend::Present(Shown& shown, interface_kit::Surface& surface) {
  SDL_Surface* target = SDL_GetWindowSurface(shown.window);
  if (target == nullptr) return;
  SDL_Rect rect;
  {
    std::lock_guard<std::mutex> lock(surface.lock);
    if (!surface.hasDirty && !shown.full) return;
    clipping_rect r =
        shown.full ? clipping_rect{0, 0, surface.width - 1, surface.height - 1} : surface.dirty;
    r.left = std::max(r.left, (int32)0);
    r.top = std::max(r.top, (int32)0);
    r.right = std::min({r.right, surface.width - 1, (int32)target->w - 1});
    r.bottom = std::min({r.bottom, surface.height - 1, (int32)target->h - 1});
    surface.hasDirty = false;
    if (r.left > r.right || r.top > r.bottom) return;
    rect = SDL_Rect{r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1};
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    const uint8* from = (const uint8*)surface.pixels.data() + (size_t)r.top * surface.width * 4 +
                        (size_t)r.left * 4;
    uint8* to = (uint8*)target->pixels + (size_t)r.top * target->pitch +
                (size_t)r.left * target->format->BytesPerPixel;
    SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_RGB888, from, surface.width * 4,
                      target->format->format, to, target->pitch);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  }
  if (shown.full) {
    SDL_UpdateWindowSurface(shown.window);
    shown.full = false;
  } else {
    SDL_UpdateWindowSurfaceRects(shown.window, &rect, 1);
  }
}

// The application's cursor: the legacy 16 x 16 one-bit cursor, whose colour
// bits (1 black) and mask bits (1 opaque) are SDL's data and mask.
void SdlBackend::UpdateCursor() {
  uint8 data[68];
  const uint32 serial = platform::current_cursor(data);
  if (serial == 0 || serial == fCursorSerial) return;
  fCursorSerial = serial;
  SDL_Cursor* cursor = SDL_CreateCursor(data + 4, data + 36, 16, 16, data[2] & 15, data[3] & 15);
  if (cursor == nullptr) return;
  SDL_SetCursor(cursor);
  if (fCursor != nullptr) SDL_FreeCursor(fCursor);
  fCursor = cursor;
}

}  // namespace

Backend* start_sdl_backend(Server* server, std::string* error) {
  SdlBackend* backend = new SdlBackend(server);
  if (!backend->Start(error)) {
    delete backend;
    return nullptr;
  }
  gBackend = backend;
  atexit(&SdlBackend::StopAtExit);
  platform::set_cursor_listener(&SdlBackend::CursorChanged, backend);
  // A cursor set before the display started.
  SdlBackend::CursorChanged(backend);
  return backend;
}

}  // namespace server
