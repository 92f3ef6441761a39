// The screen: its frame, colour space and colour map, and read-back of what
// it shows. There is one screen. Without a display it is a virtual one,
// 1024 x 768 in B_RGB32 unless a test or the display server sets another
// mode (interface_kit::SetScreenMode).
#pragma once

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Rect.h>

class BWindow;

class BScreen {
 public:
  explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
  explicit BScreen(BWindow* window);
  ~BScreen();

  bool IsValid() const { return true; }
  status_t SetToNext() { return B_ERROR; }
  screen_id ID() const { return B_MAIN_SCREEN_ID; }

  color_space ColorSpace() const;
  BRect Frame() const;

  const color_map* ColorMap() const;
  uint8 IndexForColor(rgb_color color) const;
  uint8 IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255) const;
  rgb_color ColorForIndex(uint8 index) const;
  uint8 InvertIndex(uint8 index) const;

  // Copies what the screen shows in bounds (screen coordinates; the whole
  // frame when null) into bitmap, converted to the bitmap's colour space.
  // B_ERROR when no display server is there to compose the screen.
  status_t ReadBitmap(BBitmap* bitmap, bool drawCursor = true, BRect* bounds = nullptr);
  // The same into a new bitmap in the screen's colour space, which the
  // caller deletes; *bitmap is null on failure.
  status_t GetBitmap(BBitmap** bitmap, bool drawCursor = true, BRect* bounds = nullptr);
};

namespace interface_kit {

// The screen mode: frame (0, 0, width - 1, height - 1) and colour space. The
// display server sets it from the display; tests set it for their case.
void SetScreenMode(int32 width, int32 height, color_space space);

// The display server's read-back: fills the bitmap with the composite of the
// windows in screenRect (as wide and high as the bitmap).
typedef status_t (*screen_reader)(BBitmap* into, BRect screenRect, bool drawCursor);
void SetScreenReader(screen_reader reader);

}  // namespace interface_kit
