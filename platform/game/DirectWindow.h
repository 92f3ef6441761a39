// BDirectWindow: a window whose content the program writes straight into
// a frame buffer, outside the window's messages and locks.
//
// The frame buffer is a screen-sized B_RGB32 shadow of the screen owned by
// the window: a pixel at screen (x, y) is at bits + y * bytes_per_row +
// x * 4. DirectConnected tells the program where its window is
// (window_bounds) and which parts of it it may write (the clip list: the
// window's frame less the windows above it), with B_DIRECT_START when the
// window is shown, B_DIRECT_MODIFY (with B_CLIPPING_MODIFIED,
// B_BUFFER_MOVED or B_BUFFER_RESIZED) when that changes (seen at the next
// tick, or at PresentNow), and B_DIRECT_STOP
// before it is hidden or closed; after STOP the buffer must not be
// written. The calls come from the thread that shows or hides the window
// and from the window's presenting thread, one at a time.
//
// What the program writes shows in the window about 60 times a second (and
// at once on PresentNow), over the window's own drawing except where one of
// its views (a menu bar) lies; views whose view colour is
// B_TRANSPARENT_COLOR let it show. The shadow is never the real screen. End
// the window with Quit (which disconnects before it is destroyed).
#pragma once

#include <Region.h>
#include <Window.h>

#include <memory>
#include <mutex>

#include "PresentTicker.h"

class BBitmap;

namespace game_kit {
// Whether direct windows and window screens present by themselves about 60
// times a second (the default) or only on PresentNow, which tests choose:
// the frame buffers are shared without locks, as a card's memory is.
void SetAutoPresent(bool automatic);
bool AutoPresent();
}  // namespace game_kit

enum direct_buffer_state {
  B_DIRECT_MODE_MASK = 0x0f,
  B_DIRECT_START = 0,
  B_DIRECT_STOP = 1,
  B_DIRECT_MODIFY = 2,
  B_CLIPPING_MODIFIED = 0x10,
  B_BUFFER_RESIZED = 0x20,
  B_BUFFER_MOVED = 0x40,
  B_BUFFER_RESET = 0x80
};

enum direct_driver_state { B_DRIVER_CHANGED = 0x01, B_MODE_CHANGED = 0x02 };

// Made by the window for each call; clip_list holds clip_list_count
// rectangles (screen coordinates, inclusive).
struct direct_buffer_info {
  direct_buffer_state buffer_state;
  direct_driver_state driver_state;
  void* bits;
  int32 bytes_per_row;
  uint32 bits_per_pixel;
  color_space pixel_format;
  clipping_rect window_bounds;
  clipping_rect clip_bounds;
  uint32 clip_list_count;
  clipping_rect clip_list[1];
};

class BDirectWindow : public BWindow {
 public:
  BDirectWindow(BRect frame, const char* title, window_type type, uint32 flags,
                uint32 workspace = B_CURRENT_WORKSPACE);
  ~BDirectWindow() override;

  // Called with the connection's state; the default does nothing.
  virtual void DirectConnected(direct_buffer_info* info);
  // The clip list now, and the window's left top on the screen.
  status_t GetClippingRegion(BRegion* region, BPoint* origin = nullptr) const;

  // Windowed direct access is always offered; full screen is not.
  static bool SupportsWindowMode(screen_id id = B_MAIN_SCREEN_ID);
  status_t SetFullScreen(bool enable);

  // Shows what the program wrote now (the clip list brought up to date
  // first), instead of at the next tick.
  void PresentNow();

  void Show() override;
  void Hide() override;
  void Quit() override;

 private:
  void Connect(uint32 state);
  void Disconnect();
  void Tick();
  void Present();

  std::unique_ptr<BBitmap> fShadow;
  BView* fSurfaceView;

  mutable std::mutex fConnectLock;  // the connection below
  bool fConnected;
  BRegion fClip;  // screen coordinates
  BRect fBounds;  // the frame last told

  game_kit::PresentTicker fPresenter;
};
