// What the file manager's screen tests share: its main window's title and
// File > Quit clicked as a person does, again until it takes.
#pragma once

#include <functional>
#include <string>

#include "peer.h"
#include "xdisplay.h"

namespace zubranttest {

// The main window's title, as xdotool's pattern.
const char* const kMainWindow = "^Zubrant v0\\.7\\.2$";

// Clicks File in the main window until its menu shows (a click may come
// before the window listens), then Quit, the menu's last item below twelve
// others and three lines, until `program` has ended, five rounds at most;
// `shown` runs each time the menu is open. Empty when the program ended,
// else what went wrong.
inline std::string quitFromFileMenu(const testsupport::VirtualDisplay& xvfb,
                                    testsupport::Child* program,
                                    const std::function<void()>& shown = {}) {
  auto click = [&](int x, int y) {
    testsupport::run(xvfb.command("xdotool mousemove " + std::to_string(x) + " " +
                                  std::to_string(y) + " click 1"));
  };
  for (int round = 0; round < 5 && program->running(); round++) {
    testsupport::XWindow main, menu;
    if (!xvfb.findWindow(kMainWindow, 30, &main)) return "no main window";
    for (int tries = 0; tries < 10 && !xvfb.findWindow("^File$", 0, &menu); tries++) {
      if (!xvfb.findWindow(kMainWindow, 30, &main)) return "no main window";
      click(main.x + 16, main.y + 8);
      xvfb.findWindow("^File$", 10, &menu);
    }
    if (menu.id.empty()) return "the File menu did not open";
    if (shown) shown();
    click(main.x + 30, main.y + 225);
    program->waitExit(20);
  }
  return program->waitExit(0) ? "" : "the program did not quit";
}

}  // namespace zubranttest
