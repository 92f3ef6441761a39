// What the program's tests on a virtual X display share: the screen read
// over a connection of the test's own, windows found by their exact title
// and their place on the screen, and drags made on a settled window.
#pragma once

#include <PngWriter.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "peer.h"
#include "pnm.h"
#include "xdisplay.h"

namespace xwindows {

// A window's place on the screen.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// The screen of a display, read over a connection of its own: a shot costs
// milliseconds where starting a screenshot tool costs a good part of a
// second of processor time. Shots are at least kInterval apart, so that two
// shots alike still mean the program had time to draw. Not shared between
// threads; the connection closes when the object goes.
class Screen {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};

  explicit Screen(const std::string &display) : fDisplay(XOpenDisplay(display.c_str())) {}
  ~Screen() {
    if (fDisplay != nullptr) XCloseDisplay(fDisplay);
  }
  Screen(const Screen &) = delete;
  Screen &operator=(const Screen &) = delete;

  bool connected() const { return fDisplay != nullptr; }

  // The whole screen, pixels 0x00RRGGBB; false when it could not be read
  // or its pixels are not 24-bit true colour.
  bool shoot(testsupport::Image &image) {
    if (fDisplay == nullptr) return false;
    std::this_thread::sleep_until(fLast + kInterval);
    fLast = std::chrono::steady_clock::now();
    // A failed read is an answer here, not the end of the test program.
    XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const Window root = DefaultRootWindow(fDisplay);
    XWindowAttributes attributes;
    XImage *shot = XGetWindowAttributes(fDisplay, root, &attributes)
                       ? XGetImage(fDisplay, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)
                       : nullptr;
    XSetErrorHandler(previous);
    if (shot == nullptr) return false;
    // The virtual display's 24-bit pixels, as words in this machine's order.
    const bool readable = shot->bits_per_pixel == 32 && shot->red_mask == 0xFF0000 && shot->green_mask == 0xFF00 &&
                          shot->blue_mask == 0xFF && shot->byte_order == LSBFirst;
    if (readable) {
      image.width = shot->width;
      image.height = shot->height;
      image.pixels.resize(size_t(shot->width) * shot->height);
      for (int y = 0; y < shot->height; y++) {
        uint32_t *row = &image.pixels[size_t(y) * shot->width];
        memcpy(row, shot->data + size_t(y) * shot->bytes_per_line, size_t(shot->width) * 4);
        for (int x = 0; x < shot->width; x++) row[x] &= 0xFFFFFF;
      }
    }
    XDestroyImage(shot);
    return readable;
  }

 private:
  Display *fDisplay;
  std::chrono::steady_clock::time_point fLast{};
};

// A window title as an exact pattern for xdotool's search.
inline std::string exactly(const std::string &title) {
  std::string pattern = "^";
  for (char c : title) {
    if (std::string(".[]()*+?{}^$|\\").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

// The pixels of `image` within g, row by row, down to the image's lower
// edge; false, with none, when g does not fit across the image or starts
// below it.
inline bool pixelsOf(const testsupport::Image &image, const Geometry &g, std::vector<uint32_t> *pixels) {
  pixels->clear();
  if (g.x < 0 || g.y < 0 || g.x + g.width > image.width || g.y >= image.height) return false;
  for (int py = 0; py < g.height && g.y + py < image.height; py++)
    for (int px = 0; px < g.width; px++) pixels->push_back(image.at(g.x + px, g.y + py));
  return true;
}

// The area g of a shot as a PNG, for people to look at.
inline bool keepPng(const testsupport::Image &shot, const Geometry &g, const std::string &png) {
  std::vector<uint32_t> pixels;
  if (!pixelsOf(shot, g, &pixels) || pixels.empty()) return false;
  return interface_kit::WritePng(png.c_str(), pixels.data(), g.width * 4, B_RGB32, g.width,
                                 int32(pixels.size() / g.width)) == B_OK;
}

// The program's input queue keeps only the latest drag of a window, so a
// drag it has not taken yet is lost to the next one (a menu row that opens
// a submenu is passed over). `move` is made on a settled window (two shots
// of `area` in a row alike), then this waits until the area has changed;
// at most 30 s each. `area` fills the pixels it shows, false when no shot
// could be taken.
inline bool dragWhenSettled(const std::function<bool(std::vector<uint32_t> *)> &area,
                            const std::function<void()> &move) {
  std::vector<uint32_t> before, now;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((before.empty() || before != now) && std::chrono::steady_clock::now() < end) {
    before.swap(now);
    if (!area(&now)) now.clear();
  }
  move();
  for (end = std::chrono::steady_clock::now() + std::chrono::seconds(30); std::chrono::steady_clock::now() < end;)
    if (area(&now) && now != before) return true;
  return false;
}

// A visible window by its exact title, waited for at most `seconds`: its
// place in *g and its id in *id when asked; false when none appeared.
inline bool windowNamed(const testsupport::VirtualDisplay &display, const std::string &title, int seconds, Geometry *g,
                        long *id = nullptr) {
  testsupport::XWindow found;
  if (!display.findWindow(exactly(title), seconds, &found)) return false;
  *g = Geometry{found.x, found.y, found.width, found.height};
  if (id != nullptr) *id = atol(found.id.c_str());
  return true;
}

}  // namespace xwindows
