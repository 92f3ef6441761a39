// The one screen's mode, colour map and read-back hook.
#include <Screen.h>

#include <Application.h>
#include <DisplayServer.h>

#include <mutex>

#include "PixelFormats.h"

const screen_id B_MAIN_SCREEN_ID = {0};

namespace {

struct ScreenState {
  std::mutex lock;
  int32 width = 1024;
  int32 height = 768;
  color_space space = B_RGB32;
  interface_kit::screen_reader reader = nullptr;
};

ScreenState& state() {
  static ScreenState s;
  return s;
}

}  // namespace

void interface_kit::SetScreenMode(int32 width, int32 height, color_space space) {
  ScreenState& s = state();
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
  return BRect(0, 0, s.width - 1, s.height - 1);
}

const color_map* BScreen::ColorMap() const { return system_colors(); }

uint8 BScreen::IndexForColor(rgb_color color) const {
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
    reader = s.reader;
  }
  if (reader == nullptr) return B_ERROR;
  BRect rect = bounds != nullptr ? *bounds : Frame();
  rect.right = rect.left + bitmap->PixelWidth() - 1;
  rect.bottom = rect.top + bitmap->PixelHeight() - 1;
  return reader(bitmap, rect, drawCursor);
}

status_t BScreen::GetBitmap(BBitmap** bitmap, bool drawCursor, BRect* bounds) {
  if (bitmap == nullptr) return B_BAD_VALUE;
  *bitmap = nullptr;
  BRect rect = bounds != nullptr ? *bounds : Frame();
  if (!rect.IsValid()) return B_BAD_VALUE;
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
