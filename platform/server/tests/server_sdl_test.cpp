// The sdl backend on a real X server: the demo program runs under Xvfb with
// SUITE_BACKEND=sdl, its window shows what it drew (read back with
// ImageMagick's screenshot of the root window), and input made with the X
// test extension (xdotool) and window-manager requests reach the program
// as the platform's messages with their fields; the keyboard passes on
// when the window holding it closes; a window moved before it
// is shown shows where it was moved to, a window uncovered shows its
// drawing again, a change low in a window reaches the screen alone, and a
// read of the screen past its edge keeps to it.
#include <InterfaceDefs.h>
#include <PngWriter.h>

#include "deadline.h"
#include "peer.h"
#include "pnm.h"
#include "tempdir.h"
#include "xdisplay.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using testsupport::runOutput;
using testsupport::shellQuote;

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A child process with its standard input and output on pipes.
class Child {
 public:
  ~Child() { Stop(); }

  // argv[0] is the program; `env` entries are added to the environment.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The environment is made before the fork: the child only calls what
    // is safe after forking a process with threads.
    std::vector<std::string> entries(env);
    for (char** entry = environ; *entry != nullptr; entry++) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('=') + 1);
      bool replaced = false;
      for (const std::string& added : env)
        replaced = replaced || added.compare(0, name.size(), name) == 0;
      if (!replaced) entries.push_back(text);
    }
    std::vector<char*> envp;
    for (const std::string& entry : entries) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    fPid = fork();
    if (fPid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    fIn = in[1];
    fOut = out[0];
    return fPid > 0;
  }

  // The next line of output, waiting at most `timeoutMs`; false at the end
  // of the output or on timeout.
  bool ReadLine(std::string* line, int timeoutMs) {
    const int64_t end = nowMs() + timeoutMs;
    for (;;) {
      const size_t newline = fBuffer.find('\n');
      if (newline != std::string::npos) {
        *line = fBuffer.substr(0, newline);
        fBuffer.erase(0, newline + 1);
        fLines.push_back(*line);
        return true;
      }
      const int64_t left = end - nowMs();
      if (left <= 0 || fOut < 0) return false;
      pollfd fd{fOut, POLLIN, 0};
      if (poll(&fd, 1, (int)left) <= 0) continue;
      char chunk[512];
      const ssize_t n = read(fOut, chunk, sizeof chunk);
      if (n <= 0) {
        close(fOut);
        fOut = -1;
        continue;
      }
      fBuffer.append(chunk, (size_t)n);
    }
  }

  // Reads until a line starting with `prefix`; the lines read on the way
  // are kept in Lines().
  bool WaitFor(const std::string& prefix, std::string* line, int timeoutMs = 10000) {
    const int64_t end = nowMs() + timeoutMs;
    std::string read;
    while (ReadLine(&read, (int)std::max<int64_t>(end - nowMs(), 0))) {
      if (read.compare(0, prefix.size(), prefix) == 0) {
        if (line != nullptr) *line = read;
        return true;
      }
    }
    return false;
  }

  bool Send(const std::string& line) {
    const std::string text = line + "\n";
    return fIn >= 0 && write(fIn, text.data(), text.size()) == (ssize_t)text.size();
  }

  void CloseInput() {
    if (fIn >= 0) close(fIn);
    fIn = -1;
  }

  // The exit status, waiting at most `timeoutMs` (the child's pidfd
  // becomes readable when it ends); -1 when it did not end.
  int Wait(int timeoutMs) {
    if (fPid <= 0) return -1;
    const int fd = (int)syscall(SYS_pidfd_open, fPid, 0);
    if (fd >= 0) {
      pollfd ended{fd, POLLIN, 0};
      poll(&ended, 1, timeoutMs);
      close(fd);
    }
    int status;
    if (waitpid(fPid, &status, WNOHANG) != fPid) return -1;
    fPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void Stop() {
    CloseInput();
    if (fPid > 0) {
      kill(fPid, SIGTERM);
      if (Wait(2000) < 0 && fPid > 0) {
        kill(fPid, SIGKILL);
        Wait(2000);
      }
    }
    if (fOut >= 0) close(fOut);
    fOut = -1;
  }

  const std::vector<std::string>& Lines() const { return fLines; }

 private:
  pid_t fPid = -1;
  int fIn = -1;
  int fOut = -1;
  std::string fBuffer;
  std::vector<std::string> fLines;
};

using testsupport::VirtualDisplay;

std::string screenshotTool() {
  for (const char* candidate : {"/usr/bin/import-im6.q16", "/usr/bin/import"})
    if (access(candidate, X_OK) == 0) return candidate;
  return "";
}

bool screenshot(const VirtualDisplay& display, const std::string& path, testsupport::Image* image) {
  const std::string command = display.command(screenshotTool() + " -window root " +
                                              shellQuote("ppm:" + path) + " 2>/dev/null");
  return testsupport::run(command) == 0 && testsupport::readPnm(path, *image);
}

struct Probe {
  int x, y;         // in the window
  uint32_t colour;  // 0xRRGGBB
};

// Takes screenshots until every probe shows its colour (the window may need
// a moment to be mapped and presented).
bool waitForPixels(const VirtualDisplay& display, const std::string& path, int left, int top,
                   const std::vector<Probe>& probes, testsupport::Image* image) {
  const int64_t end = nowMs() + 30000;
  while (nowMs() < end) {
    if (screenshot(display, path, image)) {
      bool all = true;
      for (const Probe& probe : probes) {
        const int x = left + probe.x, y = top + probe.y;
        all = all && x < image->width && y < image->height && image->at(x, y) == probe.colour;
      }
      if (all) return true;
    }
    usleep(50000);
  }
  // What was there instead, for a person to look at.
  if (image->width > 0)
    interface_kit::WritePng(testsupport::besideProgram("server_sdl_failure.png").c_str(),
                            image->pixels.data(), image->width * 4, B_RGB32, image->width,
                            image->height);
  return false;
}

// The window manager's close request, as a window manager sends it.
bool sendDeleteWindow(const std::string& displayName, unsigned long window) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) return false;
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0;
}

// Where the X server has the window (no window manager: on the root).
// The window that has the keyboard (0 for none).
unsigned long focusOf(const std::string& displayName) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) return 0;
  Window focus = 0;
  int revert;
  XGetInputFocus(display, &focus, &revert);
  XCloseDisplay(display);
  return focus;
}

bool waitForFocus(const std::string& displayName, unsigned long window) {
  const int64_t end = nowMs() + 10000;
  while (focusOf(displayName) != window) {
    if (nowMs() > end) return false;
    usleep(20000);
  }
  return true;
}

std::pair<int, int> placeOf(const std::string& displayName, unsigned long window) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) return {-1, -1};
  XWindowAttributes attributes;
  std::pair<int, int> place(-1, -1);
  if (XGetWindowAttributes(display, window, &attributes) != 0) place = {attributes.x, attributes.y};
  XCloseDisplay(display);
  return place;
}

// Puts the compose key (Multi_key) on the keyboard's Menu key, which the
// virtual server's keymap lacks. Without it xdotool maps a spare keycode
// for each such key and takes it away again once sent: a client that reads
// the changed keymap after that finds nothing on the key, and the compose
// sequence comes out as its plain characters.
bool mapComposeKey(const std::string& displayName) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) return false;
  const KeyCode menu = XKeysymToKeycode(display, XK_Menu);
  KeySym compose = XK_Multi_key;
  if (menu != 0) XChangeKeyboardMapping(display, menu, 1, &compose, 1);
  XSync(display, False);
  XCloseDisplay(display);
  return menu != 0;
}

// A black window of another client over a part of the screen, until it
// is destroyed.
class Cover {
 public:
  Cover(const std::string& displayName, int x, int y, int width, int height) {
    fDisplay = XOpenDisplay(displayName.c_str());
    if (fDisplay == nullptr) return;
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(fDisplay, DefaultScreen(fDisplay));
    fWindow = XCreateWindow(fDisplay, DefaultRootWindow(fDisplay), x, y, (unsigned)width,
                            (unsigned)height, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(fDisplay, fWindow);
    XSync(fDisplay, False);
  }
  ~Cover() { Remove(); }
  void Remove() {
    if (fDisplay == nullptr) return;
    XDestroyWindow(fDisplay, fWindow);
    XCloseDisplay(fDisplay);
    fDisplay = nullptr;
  }

 private:
  Display* fDisplay = nullptr;
  Window fWindow = 0;
};

// The X window of that title, looked for until it shows (at most 30 s: the
// display takes the name in its own time); 0 when none did.
unsigned long findWindow(const VirtualDisplay& display, const char* title) {
  const std::string search =
      display.command("xdotool search --name " + shellQuote(std::string("^") + title + "$"));
  unsigned long window = 0;
  testsupport::waitUntil(30, [&] {
    window = strtoul(runOutput(search).c_str(), nullptr, 10);
    return window != 0;
  });
  return window;
}

TEST(SdlBackend, ADemoUnderXvfbShowsItsDrawingAndGetsInputAsMessages) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  if (screenshotTool().empty())
    FAIL() << "import is missing: install the Debian package imagemagick";
  REQUIRE_TOOL("xdotool", "xdotool");

  testsupport::TempDir temp;
  VirtualDisplay display;
  std::string error;
  ASSERT_TRUE(display.start(temp.path(), &error)) << error;
  // Before the demo reads the keymap.
  ASSERT_TRUE(mapComposeKey(display.name())) << "no Menu key to put the compose key on";

  Child demo;
  // SDL's D-Bus and X libraries keep some allocations until exit.
  ASSERT_TRUE(demo.Start({SERVER_DEMO}, {"SUITE_BACKEND=sdl", "DISPLAY=" + display.name(),
                                         "ASAN_OPTIONS=detect_leaks=0"}));
  std::string line;
  ASSERT_TRUE(demo.ReadLine(&line, 15000)) << "the demo printed nothing";
  ASSERT_EQ(line, "backend sdl");
  ASSERT_TRUE(demo.WaitFor("ready ", &line));
  float left, top, right, bottom;
  ASSERT_EQ(sscanf(line.c_str(), "ready %f %f %f %f", &left, &top, &right, &bottom), 4);

  // What the view drew in Draw and what another thread drew outside it.
  const std::string shot = temp.file("screen.ppm");
  testsupport::Image image;
  const std::vector<Probe> drawn = {{50, 40, 0xdc1e1e},     // red rectangle
                                    {180, 60, 0x1e3cdc},    // blue ellipse
                                    {180, 145, 0x14a014},   // green bar, outside Draw
                                    {5, 100, 0xffffff},     // view colour
                                    {120, 130, 0x000000}};  // the line
  ASSERT_TRUE(waitForPixels(display, shot, (int)left, (int)top, drawn, &image))
      << "the window's drawing never reached the screen";
  interface_kit::WritePng(testsupport::besideProgram("server_sdl_screenshot.png").c_str(),
                          image.pixels.data(), image.width * 4, B_RGB32, image.width, image.height);

  // A read of the screen past its right edge: what is on the screen, and
  // the desktop's colour beyond it.
  ASSERT_TRUE(demo.Send("screen"));
  ASSERT_TRUE(demo.WaitFor("screen ", &line)) << "no answer to the screen read";
  EXPECT_EQ(line, "screen 0 dc1e1e 336698");

  // A change to a band low in the window, once all else is on the screen:
  // only that band is presented, at its own rows and columns, corners and
  // all (the band is 20..219 by 170..179).
  ASSERT_TRUE(demo.Send("bar"));
  ASSERT_TRUE(demo.WaitFor("bar drawn", &line)) << "the bar was not drawn";
  EXPECT_TRUE(waitForPixels(
      display, shot, (int)left, (int)top,
      {{21, 170, 0xc87800}, {219, 179, 0xc87800}, {100, 169, 0xffffff}, {50, 40, 0xdc1e1e}},
      &image))
      << "the bar drawn low in the window never reached the screen";

  const unsigned long mainWindow = findWindow(display, "Display demo");
  const unsigned long fixed = findWindow(display, "Fixed demo");
  ASSERT_NE(mainWindow, 0u);
  ASSERT_NE(fixed, 0u);
  // The window moved before it was shown is where it was moved to.
  EXPECT_EQ(placeOf(display.name(), fixed), std::make_pair(300, 50));

  // A window uncovered shows what it showed before, though it drew nothing
  // since: the part the other window covered is presented again.
  {
    Cover cover(display.name(), 290, 40, 60, 60);
    ASSERT_TRUE(waitForPixels(display, shot, 300, 50, {{20, 20, 0x000000}}, &image))
        << "the cover was never shown";
    cover.Remove();
    EXPECT_TRUE(waitForPixels(display, shot, 300, 50, {{20, 20, 0xffffff}}, &image))
        << "the uncovered part of the window was not shown again";
  }

  // Pointer: moves, a double click (counted), a secondary click.
  ASSERT_EQ(testsupport::run(display.command("xdotool mousemove --window " +
                                             std::to_string(mainWindow) + " 60 40")),
            0);
  ASSERT_TRUE(demo.WaitFor("moved 60 40", &line)) << "no B_MOUSE_MOVED";
  EXPECT_EQ(line, "moved 60 40 buttons 0");
  ASSERT_EQ(testsupport::run(display.command("xdotool click --repeat 2 --delay 60 1")), 0);
  ASSERT_EQ(testsupport::run(display.command("xdotool click 3")), 0);
  const char* clicks[] = {
      "down 60 40 buttons 1 clicks 1 modifiers 0", "up 60 40 buttons 0 modifiers 0",
      "down 60 40 buttons 1 clicks 2 modifiers 0", "up 60 40 buttons 0 modifiers 0",
      "down 60 40 buttons 2 clicks 1 modifiers 0", "up 60 40 buttons 0 modifiers 0"};
  for (const char* expected : clicks) {
    ASSERT_TRUE(demo.WaitFor(std::string(expected).substr(0, 2), &line)) << expected;
    EXPECT_EQ(line, expected);
  }

  // Keys, each down and up once: text from the keyboard layout, Control
  // making control bytes, Alt+N one Command+N (not again as its text), and
  // a compose sequence one key with the composed character. A key goes up
  // with its bytes; the modifiers then depend on the order xdotool lets go.
  // Each key is typed once its predecessor has come up: two lines each.
  const char* const sent[] = {"a", "ctrl+c", "alt+n", "Multi_key apostrophe e", "b"};
  char control[96], command[96];
  snprintf(control, sizeof control, "key down raw_char 99 key 78 bytes 3 modifiers %#x",
           (unsigned)(B_CONTROL_KEY | B_LEFT_CONTROL_KEY));
  snprintf(command, sizeof command, "key down raw_char 110 key 81 bytes 110 modifiers %#x",
           (unsigned)(B_COMMAND_KEY | B_LEFT_COMMAND_KEY));
  const std::vector<std::string> keys = {"key down raw_char 97 key 60 bytes 97 modifiers 0",
                                         "key up raw_char 97 key 60 bytes 97",
                                         control,
                                         "key up raw_char 99 key 78 bytes 3",
                                         command,
                                         "key up raw_char 110 key 81 bytes 110",
                                         "key down raw_char 101 key 41 bytes 195,169 modifiers 0",
                                         "key up raw_char 101 key 41 bytes 195,169",
                                         "key down raw_char 98 key 80 bytes 98 modifiers 0",
                                         "key up raw_char 98 key 80 bytes 98"};
  std::vector<std::string> typed;
  for (const char* key : sent) {
    ASSERT_EQ(testsupport::run(display.command("xdotool key " + std::string(key))), 0) << key;
    for (int lines = 0; lines < 2; lines++) {
      ASSERT_TRUE(demo.WaitFor("key ", &line))
          << "awaited the key messages of " << key << "; typed so far:\n"
          << testing::PrintToString(typed);
      typed.push_back(line.compare(0, 6, "key up") == 0 ? line.substr(0, line.find(" modifiers"))
                                                        : line);
    }
  }
  EXPECT_EQ(typed, keys);

  // A window that had the keyboard closes: the window the server makes
  // active next takes it, though no window manager hands it on.
  ASSERT_TRUE(demo.Send("dialog"));
  ASSERT_TRUE(demo.WaitFor("dialog shown", &line)) << "no dialog";
  const unsigned long dialog = findWindow(display, "Dialog demo");
  ASSERT_NE(dialog, 0u);
  ASSERT_TRUE(waitForFocus(display.name(), dialog)) << "the dialog never had the keyboard";
  ASSERT_TRUE(demo.Send("close dialog"));
  ASSERT_TRUE(demo.WaitFor("dialog closed", &line)) << "the dialog did not close";
  EXPECT_TRUE(waitForFocus(display.name(), mainWindow))
      << "the keyboard went to window " << focusOf(display.name());
  ASSERT_EQ(testsupport::run(display.command("xdotool key e")), 0);
  ASSERT_TRUE(demo.WaitFor("key down", &line)) << "the key reached no window";
  EXPECT_EQ(line, "key down raw_char 101 key 41 bytes 101 modifiers 0");

  // The user resizes: B_WINDOW_RESIZED with inclusive sizes, and the part
  // the window did not show before is drawn and presented.
  ASSERT_EQ(testsupport::run(
                display.command("xdotool windowsize " + std::to_string(mainWindow) + " 300 250")),
            0);
  ASSERT_TRUE(demo.WaitFor("resized ", &line)) << "no B_WINDOW_RESIZED";
  EXPECT_EQ(line, "resized 299 249");
  EXPECT_TRUE(waitForPixels(display, shot, (int)left, (int)top,
                            {{290, 240, 0xffffff}, {50, 40, 0xdc1e1e}}, &image))
      << "the grown part was not shown";

  // Close requests: ignored by the window that is not closable, a
  // B_QUIT_REQUESTED for the other (which then quits the program).
  ASSERT_TRUE(sendDeleteWindow(display.name(), fixed));
  ASSERT_TRUE(sendDeleteWindow(display.name(), mainWindow));
  ASSERT_TRUE(demo.WaitFor("main close requested", &line)) << "no B_QUIT_REQUESTED";
  EXPECT_EQ(demo.Wait(15000), 0);
  while (demo.ReadLine(&line, 1000)) {
  }
  for (const std::string& seen : demo.Lines())
    EXPECT_NE(seen, "fixed close requested") << "a B_NOT_CLOSABLE window got the close request";
}

}  // namespace
