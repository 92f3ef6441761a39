// The one screen's mode, colour map and read-back hook.
#include <Screen.h>

#include <AppDefs.h>
#include <Application.h>
#include <DisplayServer.h>
#include <Message.h>
#include <Window.h>

#include <mutex>

#include "PixelFormats.h"

// Keeps one screen's size, colour space and read-back function behind a lock and answers frame,
// colour and bitmap queries. BScreen's methods read that state afresh on each call, so existing
// objects see a mode change at once. set_screen_space() looks a space constant up in a table,
// stores the resulting mode and posts the change to the application's windows. The count of cursor
// hides is separate and has its own lock.
const screen_id B_MAIN_SCREEN_ID = {0};

namespace {

struct ScreenState {
  std::mutex lock;
  // This mode holds until SetScreenMode() is first called.
  int32 width = 1024;
  int32 height = 768;
  color_space space = B_RGB32;
  interface_kit::screen_reader reader = nullptr;
};

ScreenState& state() {
  // Built on first use, so a call from another file's static initialiser still finds it
  // constructed.
  static ScreenState s;
  return s;
}

}  // namespace

void interface_kit::SetScreenMode(int32 width, int32 height, color_space space) {
  ScreenState& s = state();
  // The three values change under one lock, so Frame() cannot pair an old width with a new height.
  std::lock_guard<std::mutex> guard(s.lock);
  s.width = width;
  s.height = height;
  s.space = space;
}

void interface_kit::SetScreenReader(screen_reader reader) {
  ScreenState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.reader = reader;
}

// A program with an application sees the display's screen: the display
// server starts here if no window started it yet. Without an application
// the screen stays the virtual one.
BScreen::BScreen(screen_id) {
  if (be_app != nullptr) interface_kit::display_server();
}

// The window is not looked at, and unlike the constructor above this one asks for the display
// server without testing be_app.
BScreen::BScreen(BWindow*) { interface_kit::display_server(); }

BScreen::~BScreen() {}

color_space BScreen::ColorSpace() const {
  ScreenState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.space;
}

BRect BScreen::Frame() const {
  ScreenState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Right and bottom are inclusive: 1024 x 768 gives (0, 0, 1023, 767).
  return BRect(0, 0, s.width - 1, s.height - 1);
}

const color_map* BScreen::ColorMap() const { return system_colors(); }

uint8 BScreen::IndexForColor(rgb_color color) const {
  // Alpha matters only when the whole word equals the transparent magic value, which gives the
  // transparent index; other colours are looked up by the top five bits of each channel.
  return pixel::Cmap8(pixel::palette()).Store(pixel::color_word(color));
}

uint8 BScreen::IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha) const {
  return IndexForColor(make_color(red, green, blue, alpha));
}

rgb_color BScreen::ColorForIndex(uint8 index) const { return system_colors()->color_list[index]; }

uint8 BScreen::InvertIndex(uint8 index) const { return system_colors()->inversion_map[index]; }

status_t BScreen::ReadBitmap(BBitmap* bitmap, bool drawCursor, BRect* bounds) {
  if (bitmap == nullptr || !bitmap->IsValid()) return B_BAD_VALUE;
  interface_kit::screen_reader reader;
  {
    ScreenState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The pointer is copied out so that the lock is free again before Frame() below, which takes
    // the same non-recursive mutex and would otherwise deadlock, and before the reader runs.
    reader = s.reader;
  }
  if (reader == nullptr) return B_ERROR;
  BRect rect = bounds != nullptr ? *bounds : Frame();
  // Only the left top corner of bounds counts; the size is the bitmap's. Bounds starting at (10,
  // 20) with a 64 x 48 bitmap read (10, 20, 73, 67).
  rect.right = rect.left + bitmap->PixelWidth() - 1;
  rect.bottom = rect.top + bitmap->PixelHeight() - 1;
  return reader(bitmap, rect, drawCursor);
}

// On B_OK the caller owns the new bitmap; on a failure after the null check *bitmap is null.
status_t BScreen::GetBitmap(BBitmap** bitmap, bool drawCursor, BRect* bounds) {
  if (bitmap == nullptr) return B_BAD_VALUE;
  *bitmap = nullptr;
  BRect rect = bounds != nullptr ? *bounds : Frame();
  if (!rect.IsValid()) return B_BAD_VALUE;
  // The bitmap's bounds start at (0, 0), while rect keeps its screen position for ReadBitmap().
  BBitmap* result = new BBitmap(rect.OffsetToCopy(0, 0), ColorSpace());
  status_t status = result->InitCheck();
  if (status == B_OK) status = ReadBitmap(result, drawCursor, &rect);
  if (status != B_OK) {
    delete result;
    return status;
  }
  *bitmap = result;
  return B_OK;
}

// ---- Screen spaces and the pointer ----

namespace {

struct SpaceMode {
  uint32 space;
  int32 width, height;
  color_space colorSpace;
};

const SpaceMode kSpaceModes[] = {
    {B_8_BIT_640x480, 640, 480, B_CMAP8},      {B_8_BIT_800x600, 800, 600, B_CMAP8},
    {B_8_BIT_1024x768, 1024, 768, B_CMAP8},    {B_8_BIT_1152x900, 1152, 900, B_CMAP8},
    {B_8_BIT_1280x1024, 1280, 1024, B_CMAP8},  {B_8_BIT_1600x1200, 1600, 1200, B_CMAP8},
    {B_15_BIT_640x480, 640, 480, B_RGB15},     {B_15_BIT_800x600, 800, 600, B_RGB15},
    {B_15_BIT_1024x768, 1024, 768, B_RGB15},   {B_15_BIT_1152x900, 1152, 900, B_RGB15},
    {B_15_BIT_1280x1024, 1280, 1024, B_RGB15}, {B_15_BIT_1600x1200, 1600, 1200, B_RGB15},
    {B_16_BIT_640x480, 640, 480, B_RGB16},     {B_16_BIT_800x600, 800, 600, B_RGB16},
    {B_16_BIT_1024x768, 1024, 768, B_RGB16},   {B_16_BIT_1152x900, 1152, 900, B_RGB16},
    {B_16_BIT_1280x1024, 1280, 1024, B_RGB16}, {B_16_BIT_1600x1200, 1600, 1200, B_RGB16},
    {B_32_BIT_640x480, 640, 480, B_RGB32},     {B_32_BIT_800x600, 800, 600, B_RGB32},
    {B_32_BIT_1024x768, 1024, 768, B_RGB32},   {B_32_BIT_1152x900, 1152, 900, B_RGB32},
    {B_32_BIT_1280x1024, 1280, 1024, B_RGB32}, {B_32_BIT_1600x1200, 1600, 1200, B_RGB32},
};

std::mutex sCursorLock;
int32 sCursorHides = 0;  // hide calls not yet shown again

}  // namespace

// Each output pointer may be null if that value is not wanted. For an unknown space the outputs
// stay untouched.
bool screen_space_mode(uint32 space, int32* width, int32* height, color_space* colorSpace) {
  for (const SpaceMode& mode : kSpaceModes) {
    if (mode.space != space) continue;
    if (width != nullptr) *width = mode.width;
    if (height != nullptr) *height = mode.height;
    if (colorSpace != nullptr) *colorSpace = mode.colorSpace;
    return true;
  }
  return false;
}

status_t set_screen_space(int32 index, uint32 space, bool) {
  int32 width, height;
  color_space colorSpace;
  if (index != 0 || !screen_space_mode(space, &width, &height, &colorSpace)) return B_BAD_VALUE;
  // Stored before the messages go out, so a window that reacts to B_SCREEN_CHANGED by asking
  // BScreen gets the new mode or a later one.
  interface_kit::SetScreenMode(width, height, colorSpace);
  if (be_app == nullptr) return B_OK;
  for (int32 i = 0; i < be_app->CountWindows(); i++) {
    BWindow* window = be_app->WindowAt(i);
    if (window == nullptr) continue;
    BMessage message(B_SCREEN_CHANGED);
    message.AddInt64("when", system_time());
    message.AddRect("frame", BRect(0, 0, width - 1, height - 1));
    message.AddInt32("mode", (int32)colorSpace);
    window->PostMessage(&message);
  }
  return B_OK;
}

void hide_cursor() {
  std::lock_guard<std::mutex> guard(sCursorLock);
  sCursorHides++;
}

void show_cursor() {
  std::lock_guard<std::mutex> guard(sCursorLock);
  // Hides nest: two hides need two shows. A show without a matching hide is ignored, so it cannot
  // cancel a later hide.
  if (sCursorHides > 0) sCursorHides--;
}

bool is_cursor_hidden() {
  std::lock_guard<std::mutex> guard(sCursorLock);
  return sCursorHides > 0;
}
