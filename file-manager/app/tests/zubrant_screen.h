// What the file manager's screen tests share: its main window's title and
// File > Quit clicked as a person does, again until it takes.
#pragma once

#include <functional>
#include <string>

#include "deadline.h"
#include "peer.h"
#include "xdisplay.h"

namespace zubranttest {

// The main window's title, as xdotool's pattern.
const char* const kMainWindow = "^Zubrant v0\\.7\\.2$";

// Clicks File in the main window until its menu shows (a click may come
// before the window listens), then Quit, the menu's last item below twelve
// others and three lines, until `program` has ended, for two minutes at
// most; `shown` runs each time the menu is open. Empty when the program
// ended, else what went wrong.
inline std::string quitFromFileMenu(const testsupport::VirtualDisplay& xvfb,
                                    testsupport::Child* program,
                                    const std::function<void()>& shown = {}) {
  auto click = [&](int x, int y) {
    testsupport::run(xvfb.command("xdotool mousemove " + std::to_string(x) + " " +
                                  std::to_string(y) + " click 1"));
  };
  std::string seen = "the program did not quit in 120 s";
  const bool ended = testsupport::waitUntil(
      120,
      [&] {
        if (!program->running()) return true;
        testsupport::XWindow main, menu;
        if (!xvfb.findWindow(kMainWindow, 30, &main)) {
          seen = "no main window";
          return false;
        }
        const bool opened = testsupport::waitUntil(
            30,
            [&] {
              if (xvfb.findWindow("^File$", 0, &menu)) return true;
              if (!xvfb.findWindow(kMainWindow, 30, &main)) return false;
              click(main.x + 16, main.y + 8);
              return xvfb.findWindow("^File$", 10, &menu);
            },
            std::chrono::milliseconds(0));
        if (!opened) {
          seen = "the File menu did not open";
          return false;
        }
        if (shown) shown();
        click(main.x + 30, main.y + 225);
        return program->waitExit(20);
      },
      std::chrono::milliseconds(0));
  return ended ? "" : seen;
}

}  // namespace zubranttest
