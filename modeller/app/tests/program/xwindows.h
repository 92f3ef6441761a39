// What the program's tests on a virtual X display share: the screen read
// over a connection of the test's own, windows found by their exact title
// and their place on the screen, and drags made on a settled window.
#pragma once

#include <PngWriter.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "deadline.h"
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
    XImage *shot = nullptr;
    {
      ErrorsAnswered answered;
      const Window root = DefaultRootWindow(fDisplay);
      XWindowAttributes attributes;
      if (XGetWindowAttributes(fDisplay, root, &attributes))
        shot = XGetImage(fDisplay, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    }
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

  // The first viewable window titled exactly `title` (as xdotool's search
  // --onlyvisible --name finds it), its place in *g and its id in *id when
  // asked; false when none is shown now. A window going while it looks is
  // passed over.
  bool find(const std::string &title, Geometry *g, long *id = nullptr) {
    if (fDisplay == nullptr) return false;
    ErrorsAnswered answered;
    Window found = 0;
    XWindowAttributes attributes;
    if (!search(DefaultRootWindow(fDisplay), title, &found, &attributes)) return false;
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(fDisplay, found, DefaultRootWindow(fDisplay), 0, 0, &x, &y, &child)) return false;
    *g = Geometry{x, y, attributes.width, attributes.height};
    if (id != nullptr) *id = long(found);
    return true;
  }

 private:
  // While one lives, an X error is an answer of the call that met it (a
  // window gone, a failed read), not the end of the test program.
  struct ErrorsAnswered {
    XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    ~ErrorsAnswered() { XSetErrorHandler(previous); }
  };

  // Depth first below `parent`, bottom to top as the server stacks them.
  bool search(Window parent, const std::string &title, Window *found, XWindowAttributes *attributes) {
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(fDisplay, parent, &root, &up, &children, &count)) return false;
    bool matched = false;
    for (unsigned i = 0; i < count && !matched; i++) {
      char *name = nullptr;
      if (XGetWindowAttributes(fDisplay, children[i], attributes) && attributes->map_state == IsViewable &&
          XFetchName(fDisplay, children[i], &name) && name != nullptr && title == name) {
        *found = children[i];
        matched = true;
      }
      if (name != nullptr) XFree(name);
      if (!matched) matched = search(children[i], title, found, attributes);
    }
    if (children != nullptr) XFree(children);
    return matched;
  }

  Display *fDisplay;
  std::chrono::steady_clock::time_point fLast{};
};

// The pixels of `image` within g, row by row, down to the image's lower
// edge; false, with none, when g does not fit across the image or starts
// below it.
inline bool pixelsOf(const testsupport::Image &image, const Geometry &g, std::vector<uint32_t> *pixels) {
  pixels->clear();
  if (g.x < 0 || g.y < 0 || g.x + g.width > image.width || g.y >= image.height) return false;
  pixels->reserve(size_t(g.width) * g.height);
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
inline bool windowNamed(Screen &screen, const std::string &title, int seconds, Geometry *g, long *id = nullptr) {
  return testsupport::waitUntil(seconds, [&] { return screen.find(title, g, id); });
}

// Runs xdotool with `arguments` on `display`, without a shell, for at most
// 20 s (it is killed then); true when it ended well.
inline bool xdotool(const std::string &display, const std::vector<std::string> &arguments) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testsupport::Child tool;
  if (!testsupport::spawn(&tool, argv, {"DISPLAY=" + display}, "", "/dev/null")) return false;
  return tool.waitExit(20) && WIFEXITED(tool.status) && WEXITSTATUS(tool.status) == 0;
}

}  // namespace xwindows
