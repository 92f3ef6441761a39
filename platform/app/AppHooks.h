// Seams between the application kit and the rest of the platform layer
// (window kit, server, testing). Not part of the programs' interface.
#pragma once

#include <OS.h>

#include <functional>
#include <string>
#include <vector>

class BLooper;
class BMessage;
class BWindow;
struct entry_ref;

namespace platform {

// Windows. The window kit registers every window while it exists (from its
// constructor to its destructor) with the looper it is; BApplication's
// window list and quit handling walk these in registration order. The list
// has its own lock, never the application's, so a window may unregister on
// its own thread while the application waits for it to quit.
void register_window(BWindow* window, BLooper* looper);
void unregister_window(BWindow* window);
struct WindowEntry {
  BWindow* window;
  BLooper* looper;
};
std::vector<WindowEntry> window_list();

// The cursor last given to BApplication::SetCursor: copies its 68 bytes to
// `data` (when not null) and returns a serial that grows with every
// SetCursor, 0 when none was set yet.
uint32 current_cursor(uint8* data);
// Called (on the setting thread) after every SetCursor; null removes it.
void set_cursor_listener(void (*listener)(void* cookie), void* cookie);

// Mirror of the "system" clipboard: Fetch is asked on every Lock and may
// fill `data` with newer outside content (true: take it); Committed is told
// every Commit. Both run with the clipboard locked. Null removes it.
class ClipboardSync {
 public:
  virtual ~ClipboardSync() = default;
  virtual bool Fetch(BMessage* data) = 0;
  virtual void Committed(const BMessage& data) = 0;
};
void set_clipboard_sync(ClipboardSync* sync);

// BRoster's launches. The storage kit tells the roster how a ref becomes
// a native path (B_OK and the path, or the failure); setting returns the
// resolver set before. With a recorder set, a launch hands it the
// argument vector it would start (program first) and returns its status
// instead of starting a process; an empty recorder removes it.
using RefPathResolver = status_t (*)(const entry_ref* ref, std::string* path);
RefPathResolver set_ref_path_resolver(RefPathResolver resolver);
using LaunchRecorder = std::function<status_t(const std::vector<std::string>& argv)>;
void set_launch_recorder(LaunchRecorder recorder);

}  // namespace platform
