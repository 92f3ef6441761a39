// The display server: starting it, the windows' records, activation and
// stacking, presenting, the pointer journal and the composite for BScreen.
#include "Server.h"

#include <Bitmap.h>
#include <Message.h>
#include <Painter.h>
#include <Screen.h>
#include <Window.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace server {
namespace {

// Pointer states GetMouse can still ask about.
const size_t kJournalSize = 4096;
const rgb_color kDesktop = {51, 102, 152, 255};

// Only the exact value "headless" counts. Instance() keeps the answer in fHeadlessAsked, because a
// null backend alone cannot tell a headless run that was asked for from a fallback.
bool headless_asked() {
  const char* forced = getenv("SUITE_BACKEND");
  return forced != nullptr && strcmp(forced, "headless") == 0;
}

// Null means headless, whether asked for, chosen for lack of a display or fallen back to. An
// unknown value such as "x11" is reported and then treated like an unset one, so $DISPLAY decides;
// an empty value is treated as unset without a report.
Backend* choose_backend(Server* server) {
  const char* forced = getenv("SUITE_BACKEND");
  const std::string wanted = forced != nullptr ? forced : "";
  if (headless_asked()) return nullptr;
  const bool sdlForced = wanted == "sdl";
  if (!wanted.empty() && !sdlForced)
    fprintf(stderr,
            "display server: SUITE_BACKEND=%s is neither \"headless\" nor \"sdl\"; choosing by "
            "the display\n",
            wanted.c_str());
  const char* display = getenv("DISPLAY");
  // SUITE_BACKEND=sdl skips this test, so SDL is tried even without $DISPLAY. An empty $DISPLAY
  // counts as none.
  if (!sdlForced && (display == nullptr || display[0] == 0)) return nullptr;
  std::string error;
  // The server is handed over as a pointer because this runs inside Instance()'s call_once: a call
  // of Instance() from another thread would wait until this start has ended.
  Backend* backend = start_sdl_backend(server, &error);
  if (backend == nullptr)
    fprintf(stderr, "display server: cannot show windows (%s); running without a display\n",
            error.c_str());
  return backend;
}

// ActivateLocked calls this with fLock held, so the messages about a change of focus go out in the
// order of the changes: the old window's false before the new window's true.
void tell_activated(const WindowRecord& record, bool active) {
  BMessage message(B_WINDOW_ACTIVATED);
  message.AddInt64("when", system_time());
  message.AddBool("active", active);
  record.messenger.SendMessage(&message);
}

// A plain function, since SetScreenReader is given a function pointer and not a method. The bool
// is ignored.
status_t read_screen(BBitmap* into, BRect screenRect, bool) {
  return Server::Instance()->ReadScreen(into, screenRect);
}

}  // namespace

Server::Server() {
  fPointer.sequence = 0;
  fPointer.where = BPoint(0, 0);
  fPointer.buttons = 0;
}

// The first caller builds the server while callers on other threads wait in call_once. The
// instance pointer is set last, after the backend choice and the screen reader, so whoever gets
// the pointer gets a fully started server. It is not deleted here.
Server* Server::Instance() {
  static Server* instance = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    Server* server = new Server;
    server->fHeadlessAsked = headless_asked();
    server->fBackend = choose_backend(server);
    interface_kit::SetScreenReader(&read_screen);
    instance = server;
  });
  return instance;
}

// Headless counts as usable only when SUITE_BACKEND asked for it. With no variable and no $DISPLAY
// the server still keeps its records, but this returns false.
bool Server::Usable() { return fBackend != nullptr || fHeadlessAsked; }

const char* Server::BackendName() { return fBackend != nullptr ? fBackend->Name() : "headless"; }

// The caller must hold fLock. The result points into fWindows, so it is good only until the next
// push_back or erase; code that calls Raise() has to look the record up again.
WindowRecord* Server::Find(int32 id) {
  for (WindowRecord& record : fWindows)
    if (record.id == id) return &record;
  return nullptr;
}

// Called after fLock is released, since a woken backend takes that lock in TakeWindows(). Without
// a backend the ticket is 0.
uint64 Server::WakeBackend() { return fBackend != nullptr ? fBackend->Wake() : 0; }

// ---- windows ----

int32 Server::AddWindow(const interface_kit::WindowSpec& spec) {
  WindowRecord record;
  record.window = spec.window;
  record.messenger = BMessenger(spec.window);
  {
    std::lock_guard<std::mutex> lock(fLock);
    // Ids start at 1 and are not reused on removal, which leaves 0 free to mean "no window" in
    // fActive, IdOf() and IdTitled().
    record.id = fNextId++;
    record.title = spec.title != nullptr ? spec.title : "";
    record.frame = spec.frame;
    record.type = spec.type;
    record.flags = spec.flags;
    record.surface = spec.surface;
    // A new window joins at the top of the stack but hidden, as visible starts false. It neither
    // covers others nor takes the focus until SetVisible() shows it.
    fWindows.push_back(record);
  }
  WakeBackend();
  return record.id;
}

void Server::RemoveWindow(int32 id) {
  {
    std::lock_guard<std::mutex> lock(fLock);
    WindowRecord* record = Find(id);
    if (record == nullptr) return;
    // Noted before the erase, after which record no longer points at this window.
    const bool wasActive = fActive == id;
    fWindows.erase(fWindows.begin() + (record - fWindows.data()));
    if (wasActive) {
      // Cleared by hand, as the record is gone and ActivateLocked could not find it to deactivate.
      // If no other window can take the focus, fActive stays 0 instead of naming a removed window.
      fActive = 0;
      HandOverFocus(id);
    }
  }
  WakeBackend();
}

void Server::SetTitle(int32 id, const char* title) {
  {
    std::lock_guard<std::mutex> lock(fLock);
    WindowRecord* record = Find(id);
    if (record == nullptr) return;
    record->title = title != nullptr ? title : "";
  }
  WakeBackend();
}

void Server::SetFrame(int32 id, BRect frame) {
  {
    std::lock_guard<std::mutex> lock(fLock);
    WindowRecord* record = Find(id);
    if (record == nullptr) return;
    record->frame = frame;
  }
  WakeBackend();
}

void Server::SetSizeLimits(int32 id, float minWidth, float maxWidth, float minHeight,
                           float maxHeight) {
  {
    std::lock_guard<std::mutex> lock(fLock);
    WindowRecord* record = Find(id);
    if (record == nullptr) return;
    record->minWidth = minWidth;
    record->maxWidth = maxWidth;
    record->minHeight = minHeight;
    record->maxHeight = maxHeight;
  }
  WakeBackend();
}

void Server::SetVisible(int32 id, bool visible) {
  {
    std::lock_guard<std::mutex> lock(fLock);
    WindowRecord* record = Find(id);
    // Showing a window that is already visible ends here, so it is not raised again.
    if (record == nullptr || record->visible == visible) return;
    record->visible = visible;
    if (visible) {
      Raise(id);
    } else if (fActive == id) {
      // The window is still in the list, so unlike in RemoveWindow() it is told that it lost the
      // focus before the next one is told that it gained it.
      ActivateLocked(id, false, false);
      HandOverFocus(id);
    }
  }
  WakeBackend();
}

void Server::Activate(int32 id, bool active) {
  {
    std::lock_guard<std::mutex> lock(fLock);
    ActivateLocked(id, active, true);
  }
  WakeBackend();
}

// Moves the window to the top of the stack.
void Server::Raise(int32 id) {
  // The caller holds fLock. The flag is set before the copy is taken, so the moved record carries
  // the request to the backend, even when the window was already on top. The copy must come before
  // the erase, which shifts later records into its place.
  WindowRecord* record = Find(id);
  if (record == nullptr) return;
  record->raiseRequested = true;
  WindowRecord moved = *record;
  fWindows.erase(fWindows.begin() + (record - fWindows.data()));
  fWindows.push_back(moved);
}

// The caller holds fLock. Deactivating a window that is not active does nothing, and a hidden
// window cannot be activated. Activating the active window may still raise it but sends no second
// message.
void Server::ActivateLocked(int32 id, bool active, bool raise) {
  WindowRecord* record = Find(id);
  if (record == nullptr) return;
  if (!active) {
    if (fActive != id) return;
    fActive = 0;
    tell_activated(*record, false);
    return;
  }
  if (!record->visible) return;
  if (raise) Raise(id);
  if (fActive == id) return;
  // The recursive call sets fActive to 0 and tells the old window. It goes no deeper, because the
  // inactive branch returns.
  if (fActive != 0) ActivateLocked(fActive, false, false);
  // Raise() may have moved the records, which leaves the earlier pointer on another window or past
  // the end.
  record = Find(id);
  fActive = id;
  tell_activated(*record, true);
}

// The window that was active has gone or hidden: the topmost visible window
// that takes the focus becomes active.
void Server::HandOverFocus(int32 leaving) {
  // The list runs from bottom to top, so walking it backwards meets the topmost window first. The
  // new active window keeps its place in the stack, as raise is false.
  for (auto it = fWindows.rbegin(); it != fWindows.rend(); ++it) {
    if (it->id == leaving || !it->visible || (it->flags & B_AVOID_FOCUS)) continue;
    ActivateLocked(it->id, true, false);
    return;
  }
}

void Server::Present(int32 id, bool wait) {
  if (fBackend == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(fLock);
    WindowRecord* record = Find(id);
    if (record == nullptr) return;
    record->presentRequested = true;
  }
  // Wake() and the wait run without fLock: the backend needs that lock in TakeWindows() to do the
  // present, so waiting with it held would never end. The request is marked before the wake, so
  // the ticket covers it.
  const uint64 ticket = fBackend->Wake();
  if (wait) fBackend->WaitPresented(ticket);
}

std::vector<WindowRecord> Server::TakeWindows() {
  std::lock_guard<std::mutex> lock(fLock);
  // Copied before the flags are cleared, so each request reaches the backend in one batch. The
  // copies share the surfaces through their shared_ptr and do not duplicate pixels.
  std::vector<WindowRecord> copies(fWindows);
  for (WindowRecord& record : fWindows) {
    record.presentRequested = false;
    record.raiseRequested = false;
  }
  return copies;
}

// ---- pointer ----

int64 Server::RecordPointer(BPoint screen, uint32 buttons) {
  // Takes no lock itself; the caller must hold fLock, under which the readers below use fPointer
  // and fJournal. Rising sequences keep the journal sorted, which both searches rely on.
  fPointer.sequence = ++fSequence;
  fPointer.where = screen;
  fPointer.buttons = buttons;
  fJournal.push_back(fPointer);
  // The 4097th entry pushes out the oldest. From then on fJournalTrimmed tells PointerAt() that a
  // miss means "forgotten" and not "before the first event".
  if (fJournal.size() > kJournalSize) {
    fJournal.pop_front();
    fJournalTrimmed = true;
  }
  return fPointer.sequence;
}

interface_kit::PointerState Server::LivePointer() {
  std::lock_guard<std::mutex> lock(fLock);
  return fPointer;
}

bool Server::PointerAt(int64 sequence, interface_kit::PointerState* state) {
  std::lock_guard<std::mutex> lock(fLock);
  // Finds the newest state not later than the sequence: with entries 5, 6 and 9, asking for 7
  // gives 6.
  for (auto it = fJournal.rbegin(); it != fJournal.rend(); ++it) {
    if (it->sequence <= sequence) {
      *state = *it;
      return true;
    }
  }
  if (fJournalTrimmed) return false;
  // Before the first pointer event: where the pointer started.
  *state = interface_kit::PointerState();
  return true;
}

bool Server::PointerAfter(int64 sequence, interface_kit::PointerState* state) {
  std::lock_guard<std::mutex> lock(fLock);
  // Finds the oldest state later than the sequence: with entries 5, 6 and 9, asking for 6 gives 9.
  // Asking for 9 finds none and gives the current state with false.
  for (const interface_kit::PointerState& entry : fJournal) {
    if (entry.sequence > sequence) {
      *state = entry;
      return true;
    }
  }
  *state = fPointer;
  return false;
}

// ---- look-ups ----

int32 Server::IdOf(const BWindow* window) {
  std::lock_guard<std::mutex> lock(fLock);
  for (const WindowRecord& record : fWindows)
    if (record.window == window) return record.id;
  return 0;
}

int32 Server::IdTitled(const char* title) {
  if (title == nullptr) return 0;
  std::lock_guard<std::mutex> lock(fLock);
  // The topmost of that title: a window just opened in place of one
  // closing under the same title is the one meant.
  for (auto record = fWindows.rbegin(); record != fWindows.rend(); ++record)
    if (record->title == title) return record->id;
  return 0;
}

BWindow* Server::WindowOf(int32 id) {
  std::lock_guard<std::mutex> lock(fLock);
  WindowRecord* record = Find(id);
  return record != nullptr ? record->window : nullptr;
}

std::shared_ptr<interface_kit::Surface> Server::SurfaceOf(int32 id) {
  std::lock_guard<std::mutex> lock(fLock);
  WindowRecord* record = Find(id);
  return record != nullptr ? record->surface : nullptr;
}

BRegion Server::VisibleRegionOf(int32 id) {
  std::lock_guard<std::mutex> lock(fLock);
  BRegion visible;
  for (size_t i = 0; i < fWindows.size(); i++) {
    if (fWindows[i].id != id) continue;
    if (!fWindows[i].visible) return visible;
    visible.Set(fWindows[i].frame);
    // Windows above this one come later in the list, so only those are cut out. The result is in
    // screen coordinates and may be empty when they cover it all.
    for (size_t j = i + 1; j < fWindows.size(); j++)
      if (fWindows[j].visible) visible.Exclude(fWindows[j].frame);
    return visible;
  }
  return visible;
}

bool Server::FrameOf(int32 id, BRect* frame) {
  std::lock_guard<std::mutex> lock(fLock);
  WindowRecord* record = Find(id);
  if (record == nullptr) return false;
  *frame = record->frame;
  return true;
}

bool Server::IsVisible(int32 id) {
  std::lock_guard<std::mutex> lock(fLock);
  WindowRecord* record = Find(id);
  return record != nullptr && record->visible;
}

int32 Server::ActiveWindow() {
  std::lock_guard<std::mutex> lock(fLock);
  return fActive;
}

// ---- the composite ----

status_t Server::ReadScreen(BBitmap* into, BRect screenRect) {
  std::vector<uint32> pixels;
  BRect shown;
  const status_t read =
      fBackend != nullptr ? fBackend->ReadScreen(screenRect, &pixels, &shown) : B_UNSUPPORTED;
  // Only B_UNSUPPORTED falls back to the composite; any other error goes to the caller.
  if (read == B_UNSUPPORTED) return Compose(into, screenRect);
  if (read != B_OK) return read;
  Painter painter;
  if (!painter.SetTarget(into)) return B_BAD_VALUE;
  // Beyond the edges of the screen there is only the desktop's colour.
  painter.SetHighColor(kDesktop);
  painter.FillRect(BRect(0, 0, into->PixelWidth() - 1, into->PixelHeight() - 1));
  if (!shown.IsValid()) return B_OK;
  // A BRect's edges are both inside it, so 0 to 99 has a width of 99 but covers 100 pixels.
  const int32 width = shown.IntegerWidth() + 1, height = shown.IntegerHeight() + 1;
  // Where the picture lands in the bitmap: if screenRect starts at -10 and shown at 0, it is drawn
  // from column 10 and the columns before it keep the desktop colour.
  const float left = shown.left - screenRect.left, top = shown.top - screenRect.top;
  painter.DrawPixels(pixels.data(), width * 4, B_RGB32, width, height,
                     BRect(0, 0, width - 1, height - 1),
                     BRect(left, top, left + width - 1, top + height - 1));
  return B_OK;
}

status_t Server::Compose(BBitmap* into, BRect screenRect) {
  struct Layer {
    BRect frame;
    std::shared_ptr<interface_kit::Surface> surface;
  };
  std::vector<Layer> layers;
  {
    // fLock is held only to copy frames and surface pointers, not while drawing. The shared
    // pointers keep a surface alive if its window is removed meanwhile.
    std::lock_guard<std::mutex> lock(fLock);
    for (const WindowRecord& record : fWindows)
      if (record.visible) layers.push_back(Layer{record.frame, record.surface});
  }
  Painter painter;
  if (!painter.SetTarget(into)) return B_BAD_VALUE;
  painter.SetHighColor(kDesktop);
  painter.FillRect(BRect(0, 0, into->PixelWidth() - 1, into->PixelHeight() - 1));
  // Bottom of the stack first, so upper windows paint over lower ones. Each surface's own lock is
  // held while its pixels and size are read.
  for (const Layer& layer : layers) {
    std::lock_guard<std::mutex> lock(layer.surface->lock);
    const interface_kit::Surface& surface = *layer.surface;
    const float left = layer.frame.left - screenRect.left;
    const float top = layer.frame.top - screenRect.top;
    painter.DrawPixels(surface.pixels.data(), surface.width * 4, B_RGB32, surface.width,
                       surface.height, BRect(0, 0, surface.width - 1, surface.height - 1),
                       BRect(left, top, left + surface.width - 1, top + surface.height - 1));
  }
  return B_OK;
}

}  // namespace server

namespace {

// Only the function's address is installed at program start; the server itself starts when this is
// first called.
interface_kit::DisplayServer* start_display_server() { return server::Server::Instance(); }

}  // namespace

// Linking the server installs it as the window kit's display server: every
// program that links the server links with this symbol undefined (see
// CMakeLists.txt), which takes this file into the program and so runs the
// installation below while the program starts.
extern "C" const bool suite_display_server_installed;
extern "C" const bool suite_display_server_installed =
    interface_kit::InstallDisplayServer(&start_display_server);
