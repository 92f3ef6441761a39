// The test kit: thin calls into the display server's input path and
// surfaces, and the idle seam of the application kit.
#include "TestKit.h"

#include <Idle.h>
#include <PngWriter.h>
#include <View.h>
#include <Window.h>

#include "Keymap.h"
#include "Server.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace test_kit {
namespace {

// Tests never open real windows unless they ask for it.
[[maybe_unused]] const bool kHeadless = [] {
  // The last argument 0 keeps a value already in the environment, so a caller's own SUITE_BACKEND
  // wins.
  setenv("SUITE_BACKEND", "headless", 0);
  return true;
}();

server::Server* display() { return server::Server::Instance(); }

// A null window maps to id 0, which FindWindow also reads as no window.
int32 id_of(BWindow* window) { return window != nullptr ? display()->IdOf(window) : 0; }

}  // namespace

const char* BackendName() { return display()->BackendName(); }

BWindow* FindWindow(const char* title, bigtime_t timeout) {
  // Real time: the window comes from other threads' work, which goes on
  // while a test's clock stands still.
  using namespace std::chrono;
  const steady_clock::time_point end = steady_clock::now() + microseconds(timeout);
  // The title is looked up before the deadline is checked, so a timeout of 0 still looks once.
  for (;;) {
    const int32 id = display()->IdTitled(title);
    if (id != 0) return display()->WindowOf(id);
    if (steady_clock::now() >= end) return nullptr;
    std::this_thread::sleep_for(milliseconds(1));
  }
}

bool IsShown(BWindow* window) { return display()->IsVisible(id_of(window)); }

bool IsActive(BWindow* window) {
  const int32 id = id_of(window);
  // Without the check for 0, a null window would count as active whenever the server reported 0 as
  // the active window.
  return id != 0 && display()->ActiveWindow() == id;
}

void MouseMove(BWindow* window, BPoint where, uint32 modifiers) {
  display()->PointerMoved(id_of(window), where, modifiers);
}

void MouseDown(BWindow* window, BPoint where, uint32 buttons, uint32 modifiers, int32 clicks) {
  const uint32 held = display()->LivePointer().buttons;
  // The server is given the whole set of buttons down, not the change. With button 1 held,
  // pressing button 2 sends 3; MouseUp of button 1 then clears its bit and sends 2.
  display()->PointerButtons(id_of(window), where, held | buttons, modifiers, clicks);
}

void MouseUp(BWindow* window, BPoint where, uint32 buttons, uint32 modifiers) {
  const uint32 held = display()->LivePointer().buttons;
  display()->PointerButtons(id_of(window), where, held & ~buttons, modifiers);
}

void Click(BWindow* window, BPoint where, uint32 buttons, uint32 modifiers, int32 clicks) {
  MouseDown(window, where, buttons, modifiers, clicks);
  MouseUp(window, where, buttons, modifiers);
}

void Wheel(BWindow* window, float dx, float dy, uint32 modifiers) {
  display()->WheelTurned(id_of(window), dx, dy, modifiers);
}

void KeyDown(BWindow* window, uint32 rawKey, uint32 modifiers, const char* bytes) {
  display()->KeyChanged(id_of(window), rawKey, true, modifiers, bytes);
}

void KeyUp(BWindow* window, uint32 rawKey, uint32 modifiers, const char* bytes) {
  display()->KeyChanged(id_of(window), rawKey, false, modifiers, bytes);
}

void TypeKey(BWindow* window, uint32 rawKey, uint32 modifiers, const char* bytes) {
  KeyDown(window, rawKey, modifiers, bytes);
  KeyUp(window, rawKey, modifiers, bytes);
}

void TypeText(BWindow* window, const char* text) {
  if (text == nullptr) return;
  const char* end = text + strlen(text);
  while (text < end) {
    // One UTF-8 character at a time.
    size_t length = 1;
    // Unsigned, because where char is signed a lead byte such as 0xe2 would be negative and fail
    // every comparison below.
    const uint8 lead = (uint8)*text;
    if (lead >= 0xf0)
      length = 4;
    else if (lead >= 0xe0)
      length = 3;
    else if (lead >= 0xc0)
      length = 2;
    // Text cut off inside a character must not be read past its end: a lone 0xe2 as the last byte
    // gives length 1 instead of 3.
    if (length > (size_t)(end - text)) length = (size_t)(end - text);
    // Room for the longest character, four bytes, and the terminating zero that the initializer
    // leaves behind it.
    char character[5] = {};
    memcpy(character, text, length);
    text += length;
    uint32 raw = 0;
    bool shift = false;
    // Only single bytes are looked up in the keymap; longer characters keep raw code 0 and no
    // Shift, and travel by their bytes alone.
    if (length == 1) server::key_for_char(character[0], &raw, &shift);
    const uint32 modifiers = shift ? B_SHIFT_KEY | B_LEFT_SHIFT_KEY : 0;
    TypeKey(window, raw, modifiers, character);
  }
}

void SetModifiers(uint32 modifiers) { interface_kit::SetModifiers(modifiers); }

void Resize(BWindow* window, float width, float height) {
  display()->UserResized(id_of(window), width, height);
}

void Move(BWindow* window, BPoint leftTop) { display()->UserMoved(id_of(window), leftTop); }

void CloseBox(BWindow* window) { display()->CloseRequested(id_of(window)); }

void Focus(BWindow* window, bool focused) { display()->FocusChanged(id_of(window), focused); }

void ChangeScreen(int32 width, int32 height, color_space space) {
  display()->ScreenChanged(width, height, space);
}

bool WaitUntilIdle(bigtime_t timeout) {
  if (platform::wait_until_idle(timeout)) return true;
  // Every caller learns what kept the program busy, not only that it was.
  fprintf(stderr, "WaitUntilIdle: not idle after %.1f s: %s\n", (double)timeout / 1e6,
          platform::busy_text().c_str());
  return false;
}

int32 AddIdlePredicate(std::function<bool()> predicate) {
  return platform::add_idle_predicate(std::move(predicate));
}

void RemoveIdlePredicate(int32 id) { platform::remove_idle_predicate(id); }

uint32 Capture::At(int32 x, int32 y) const {
  // The result for a point outside cannot be mistaken for a pixel, since ReadPixels clears the top
  // byte of each one it stores.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xffffffffu;
  return pixels[(size_t)y * width + x];
}

bool ReadPixels(BWindow* window, Capture* capture) {
  std::shared_ptr<interface_kit::Surface> surface = display()->SurfaceOf(id_of(window));
  if (!surface || capture == nullptr) return false;
  // Held through the whole copy, so size and pixels belong to the same state of the surface; the
  // shared pointer keeps the surface alive meanwhile.
  std::lock_guard<std::mutex> lock(surface->lock);
  capture->width = surface->width;
  capture->height = surface->height;
  capture->pixels.resize(surface->pixels.size());
  for (size_t i = 0; i < surface->pixels.size(); i++)
    capture->pixels[i] = surface->pixels[i] & 0x00ffffffu;
  return true;
}

uint32 PixelAt(BWindow* window, int32 x, int32 y) {
  std::shared_ptr<interface_kit::Surface> surface = display()->SurfaceOf(id_of(window));
  if (!surface) return 0xffffffffu;
  std::lock_guard<std::mutex> lock(surface->lock);
  if (x < 0 || y < 0 || x >= surface->width || y >= surface->height) return 0xffffffffu;
  return surface->pixels[(size_t)y * surface->width + x] & 0x00ffffffu;
}

InkMargins InkMarginsOf(BWindow* window, BView* view) {
  InkMargins margins;
  if (window == nullptr || view == nullptr || !window->Lock()) return margins;
  // The view's frame is converted by way of the screen into window coordinates, which are also
  // those of the capture. The window is unlocked again before the pixels are read.
  const BRect frame = window->ConvertFromScreen(view->ConvertToScreen(view->Bounds()));
  window->Unlock();
  Capture capture;
  if (!ReadPixels(window, &capture)) return margins;
  // The scan is clipped to the capture, so a view partly outside the window adds no out-of-range
  // values to the colour counts.
  const int32 left = std::max<int32>(0, int32(frame.left));
  const int32 right = std::min<int32>(capture.width - 1, int32(frame.right));
  const int32 top = std::max<int32>(0, int32(frame.top));
  const int32 bottom = std::min<int32>(capture.height - 1, int32(frame.bottom));
  std::map<uint32, int64> counts;
  for (int32 y = top; y <= bottom; y++)
    for (int32 x = left; x <= right; x++) counts[capture.At(x, y)]++;
  // One colour means no ink; no colours at all means the clipped area is empty. Both leave the
  // margins at -1.
  if (counts.size() < 2) return margins;
  uint32 background = 0;
  int64 most = 0;
  for (const auto& [colour, count] : counts)
    if (count > most) {
      background = colour;
      most = count;
    }
  int32 first = -1, last = -1;
  // Column by column, one differing pixel is enough to mark a column. The first marked column
  // stays in first, while last moves on to the rightmost. At least two colours were counted, so
  // both end up set.
  for (int32 x = left; x <= right; x++)
    for (int32 y = top; y <= bottom; y++)
      if (capture.At(x, y) != background) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  // Measured from the view's own edges, not the clipped ones. A frame from 10 to 49 with ink in
  // columns 13 to 40 gives left 3 and right 9.
  margins.left = first - int32(frame.left);
  margins.right = int32(frame.right) - last;
  return margins;
}

status_t SavePng(BWindow* window, const char* path) {
  std::shared_ptr<interface_kit::Surface> surface = display()->SurfaceOf(id_of(window));
  if (!surface) return B_BAD_VALUE;
  // The lock is held until the file is written, because the writer is given the surface's own
  // pixels, not a copy.
  std::lock_guard<std::mutex> lock(surface->lock);
  return interface_kit::WritePng(path, surface->pixels.data(), surface->BytesPerRow(), B_RGB32,
                                 surface->width, surface->height);
}

}  // namespace test_kit
