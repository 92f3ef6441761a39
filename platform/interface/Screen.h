// The screen: its frame, colour space and colour map, and read-back of what
// it shows. There is one screen. Without a display it is a virtual one,
// 1024 x 768 in B_RGB32 unless a test or the display server sets another
// mode (interface_kit::SetScreenMode).
#pragma once

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Rect.h>

class BWindow;

// Screen spaces: a size and a depth, one bit each.
enum {
  B_8_BIT_640x480 = 0x00000001,
  B_8_BIT_800x600 = 0x00000002,
  B_8_BIT_1024x768 = 0x00000004,
  B_8_BIT_1280x1024 = 0x00000008,
  B_8_BIT_1600x1200 = 0x00000010,
  B_16_BIT_640x480 = 0x00000020,
  B_16_BIT_800x600 = 0x00000040,
  B_16_BIT_1024x768 = 0x00000080,
  B_16_BIT_1280x1024 = 0x00000100,
  B_16_BIT_1600x1200 = 0x00000200,
  B_32_BIT_640x480 = 0x00000400,
  B_32_BIT_800x600 = 0x00000800,
  B_32_BIT_1024x768 = 0x00001000,
  B_32_BIT_1280x1024 = 0x00002000,
  B_32_BIT_1600x1200 = 0x00004000,
  B_8_BIT_1152x900 = 0x00008000,
  B_16_BIT_1152x900 = 0x00010000,
  B_32_BIT_1152x900 = 0x00020000,
  B_15_BIT_640x480 = 0x00040000,
  B_15_BIT_800x600 = 0x00080000,
  B_15_BIT_1024x768 = 0x00100000,
  B_15_BIT_1280x1024 = 0x00200000,
  B_15_BIT_1600x1200 = 0x00400000,
  B_15_BIT_1152x900 = 0x00800000
};

// Sets the screen's mode to one space (one bit above) and tells the
// application's windows (ScreenChanged). The change lasts this session
// only, whatever `stick` says: the display itself is never reprogrammed
// and nothing is stored. B_BAD_VALUE for anything but one known space.
status_t set_screen_space(int32 index, uint32 space, bool stick = true);
// The size and colour space of a screen space; false when unknown.
bool screen_space_mode(uint32 space, int32* width, int32* height, color_space* colorSpace);

// The pointer's visibility: hidden while hide calls outnumber show calls
// (more shows than hides change nothing). Only this count so far: no
// display backend hides the pointer yet.
void hide_cursor();
void show_cursor();
bool is_cursor_hidden();

class BScreen {
 public:
  explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
  explicit BScreen(BWindow* window);
  ~BScreen();

  bool IsValid() const { return true; }
  screen_id ID() const { return B_MAIN_SCREEN_ID; }

  color_space ColorSpace() const;
  BRect Frame() const;

  const color_map* ColorMap() const;
  uint8 IndexForColor(rgb_color color) const;
  uint8 IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255) const;
  rgb_color ColorForIndex(uint8 index) const;
  uint8 InvertIndex(uint8 index) const;

  // Copies what the screen shows in bounds (screen coordinates; the whole
  // frame when null) into bitmap, converted to the bitmap's colour space:
  // on a display (the sdl backend on X) the display's own picture, every
  // program's windows over the desktop, without the pointer; without one,
  // this program's windows over the desktop colour, which also fills what
  // lies beyond the screen's edges. B_ERROR when no display server is
  // there to compose the screen, or when reading the display failed.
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
