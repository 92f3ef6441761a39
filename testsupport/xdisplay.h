// Child processes and a virtual X server, for tests that run a program on a
// real display (the sdl backend) and drive it with X tools.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A child process; killed and reaped if the test leaves it running. Not
// shared between threads.
struct Child {
  pid_t pid = -1;
  int status = 0;  // the wait status once it ended
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { stop(9); }
  bool running();
  // Waits at most `seconds` for it to end (its pidfd becomes readable then);
  // true when it has ended.
  bool waitExit(int seconds);
  // Sends the signal and reaps it.
  void stop(int signal);
};

// Starts argv (a path, or a name looked up on PATH) in `folder` (empty: the
// current one) with the extra environment `env` (replacing variables of the
// same names), standard output and error appended to `log`. Descriptors
// made without close-on-exec are inherited. False when it could not start.
bool spawn(Child* child, const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::string& folder, const std::string& log);

// A window on a display: its id and its place on the screen.
struct XWindow {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;
};

// An Xvfb server of our own, 24-bit and 1024 x 768 unless asked otherwise,
// on a display number it picks itself; it does not reset when its last client leaves, so a
// program's connection is not refused after one of our tools has ended. Stopped when the object
// goes.
class VirtualDisplay {
 public:
  // Starts the server with a screen of `width` x `height`, its log in
  // `folder`; on failure says why in `error`.
  bool start(const std::string& folder, std::string* error, int width = 1024, int height = 768);
  // ":N".
  const std::string& name() const { return fName; }
  // A shell command run with DISPLAY set to this display.
  std::string command(const std::string& command) const {
    return "DISPLAY=" + fName + " " + command;
  }
  // The first visible window whose title matches `pattern` (xdotool's),
  // with its place, waited for at most `seconds` (0: one look); false when
  // none showed. A search that meets a window going while it looks is tried
  // again, so a window the program replaces is found as it is now.
  bool findWindow(const std::string& pattern, int seconds, XWindow* window) const;
  // Shoots the window `id` into the file `shown` (ImageMagick's import)
  // until it equals the picture `expected` pixel for pixel, for at most
  // `seconds`: a window is drawn some time after it is mapped or given a
  // key, and a blinking cursor matches only in its phase. `differing`
  // receives the last comparison (ImageMagick's count of differing pixels,
  // or what went wrong); true when a picture matched.
  bool waitForPicture(const std::string& id, const std::string& shown, const std::string& expected,
                      int seconds, std::string* differing) const;

 private:
  Child fServer;
  std::string fName;
};

}  // namespace testsupport
