// What the program's tests on a virtual X display share: the screenshot
// tool, windows found by their exact title and their place on the screen,
// and drags made on a settled window.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "peer.h"
#include "pnm.h"
#include "xdisplay.h"

namespace xwindows {

// The program that takes screenshots: ImageMagick's import; empty when
// missing.
inline std::string importTool() {
  if (access("/usr/bin/import-im6.q16", X_OK) == 0) return "/usr/bin/import-im6.q16";
  return testsupport::haveTool("import") ? "import" : "";
}

// A window's place on the screen.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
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
