// The window kit's link to the display server: what a BWindow tells the
// server about itself, the surface the two share, and the pointer state
// the server keeps. The kit owns this interface and the server
// (platform/server, above the kit) implements it and installs itself, so
// the kit never links the server. Internal to the platform layer; programs
// never include it.
#pragma once

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Rect.h>
#include <Region.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

class BMessage;
class BWindow;

namespace interface_kit {

// A window's pixels: B_RGB32 (memory B, G, R, X), rows of `width` words,
// kept for the life of the window so that drawing may happen at any time.
// Threads that draw hold the window's lock and `lock`; the server holds
// `lock` while it reads. Replacing the pixels (a resize) happens with both
// held and changes `generation`. `dirty` bounds what changed since the
// server last presented it.
struct Surface {
  std::mutex lock;
  std::vector<uint32> pixels;
  int32 width = 0;
  int32 height = 0;
  uint32 generation = 0;
  bool hasDirty = false;
  clipping_rect dirty = {0, 0, -1, -1};

  uint32* Bits() { return pixels.data(); }
  int32 BytesPerRow() const { return width * 4; }

  void AddDirty(const clipping_rect& r) {
    if (r.left > r.right || r.top > r.bottom) return;
    if (!hasDirty) {
      dirty = r;
      hasDirty = true;
      return;
    }
    dirty.left = std::min(dirty.left, r.left);
    dirty.top = std::min(dirty.top, r.top);
    dirty.right = std::max(dirty.right, r.right);
    dirty.bottom = std::max(dirty.bottom, r.bottom);
  }

  // New size (at least 1 x 1), keeping the pixels both sizes share and
  // filling the rest with `fill`; everything becomes dirty. Caller holds
  // `lock`.
  void Resize(int32 newWidth, int32 newHeight, uint32 fill) {
    newWidth = std::max(newWidth, (int32)1);
    newHeight = std::max(newHeight, (int32)1);
    std::vector<uint32> next((size_t)newWidth * (size_t)newHeight, fill);
    const int32 w = std::min(width, newWidth), h = std::min(height, newHeight);
    for (int32 y = 0; y < h; y++)
      std::copy(pixels.begin() + (size_t)y * width, pixels.begin() + (size_t)y * width + w,
                next.begin() + (size_t)y * newWidth);
    pixels.swap(next);
    width = newWidth;
    height = newHeight;
    generation++;
    hasDirty = true;
    dirty = clipping_rect{0, 0, width - 1, height - 1};
  }
};

// The pointer after one input event.
struct PointerState {
  int64 sequence = 0;  // of the event; 0 when there was none yet
  BPoint where;        // screen coordinates
  uint32 buttons = 0;
};

struct WindowSpec {
  BWindow* window;
  int32 looperId;      // the window's looper, for posting
  int32 handlerToken;  // the window's own handler token
  const char* title;
  BRect frame;  // screen coordinates, inclusive
  window_type type;
  uint32 flags;
  std::shared_ptr<Surface> surface;
};

// Input messages the server posts carry the event's sequence number in this
// field, so that GetMouse can tell where the pointer was at that event.
#define B_INPUT_SEQUENCE_FIELD "be:input_seq"

class DisplayServer {
 public:
  virtual ~DisplayServer() {}

  // Registers a window (hidden); returns its id in the server.
  virtual int32 AddWindow(const WindowSpec& spec) = 0;
  virtual void RemoveWindow(int32 id) = 0;
  virtual void SetTitle(int32 id, const char* title) = 0;
  // The program moved or resized the window.
  virtual void SetFrame(int32 id, BRect frame) = 0;
  virtual void SetSizeLimits(int32 id, float minWidth, float maxWidth, float minHeight,
                             float maxHeight) = 0;
  virtual void SetVisible(int32 id, bool visible) = 0;
  // Activation changes reach the windows as B_WINDOW_ACTIVATED messages.
  virtual void Activate(int32 id, bool active) = 0;
  // Shows what changed in the surface; with `wait`, returns once it is on
  // the display. Never takes a window lock.
  virtual void Present(int32 id, bool wait) = 0;

  // The pointer now; the pointer after the latest event at or before
  // `sequence` (false when the server no longer knows such an event); the
  // pointer after the first event later than `sequence`, or else, read
  // under the same lock, the pointer now (false then), so no event can
  // come between the two answers.
  virtual PointerState LivePointer() = 0;
  virtual bool PointerAt(int64 sequence, PointerState* state) = 0;
  virtual bool PointerAfter(int64 sequence, PointerState* state) = 0;

  // Posts a copy of the message to the topmost visible window whose frame
  // holds the screen point; false when there is none.
  virtual bool PostToWindowAt(BPoint screen, BMessage* message) = 0;

  // Whether what the windows show can reach anyone: a display shows them,
  // or the program was asked to run without one (its windows are then
  // driven by whoever asked). False when no display could be opened.
  virtual bool Usable() { return true; }
};

// The process's display server, started on first use by the starter the
// server installed (the backend is chosen then: see platform/server). A
// program that makes windows without the server linked in stops here with
// a message on standard error.
DisplayServer* display_server();

// Whether the process's display server (started now if need be) is
// usable: a program that would wait on a window or an alert nobody can see
// asks this first, and says so and ends instead.
bool display_usable();

// Installs the function that starts the process's display server. The
// server calls this once while the program starts (from a static
// initialiser), before any window exists; it returns true so that the
// server can keep the result in the variable its users' links pull in.
bool InstallDisplayServer(DisplayServer* (*starter)());

}  // namespace interface_kit
