// A small program that shows the display server at work: an application
// with a window that draws shapes and text (in Draw, and from another
// thread outside Draw), and a second window that cannot be closed. Every
// input message the windows get is printed on standard output, one line
// each, with the fields a program reads from it:
//   backend <name>
//   ready <left> <top> <right> <bottom>        (the drawing is on display)
//   down <x> <y> buttons <b> clicks <c> modifiers <m>
//   up <x> <y> buttons <b> modifiers <m>
//   moved <x> <y> buttons <b>
//   key down|up raw_char <r> key <k> bytes <b,...> modifiers <m>
//   resized <width> <height>
//   <window> close requested
//   screen <status> <first> <last>             (on the line "screen")
// The line "screen" on standard input reads one row of the screen, from
// the main window's red rectangle to past the screen's right edge, and
// prints the read's status and its first and last pixels (0xRRGGBB). The
// line "bar" draws an orange bar low in the main window from outside Draw
// (then prints "bar drawn"): only that part of the window changes. The
// line "dialog" shows a third window, "Dialog demo" (then prints "dialog
// shown"), and "close dialog" closes it again ("dialog closed").
// Closing the main window (or closing standard input) quits the program.
// The display test runs it under Xvfb with SUITE_BACKEND=sdl; run by hand
// it is a quick look at a backend: `SUITE_BACKEND=sdl server_demo`.
#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "Server.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Each line in one call, so that lines of the two windows never mix.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  printf("%s\n", line);
  fflush(stdout);
}

int32 field(const BMessage* message, const char* name) {
  int32 value = -1;
  if (message != nullptr) message->FindInt32(name, &value);
  return value;
}

// Released once the window has drawn for the first time.
sem_id drawn = -1;

class ShapesView : public BView {
 public:
  explicit ShapesView(BRect frame)
      : BView(frame, "shapes", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS) {}
  void AttachedToWindow() override {
    SetViewColor(255, 255, 255);
    MakeFocus();
  }
  void Draw(BRect) override {
    SetHighColor(220, 30, 30);
    FillRect(BRect(10, 10, 109, 69));
    SetHighColor(30, 60, 220);
    FillEllipse(BRect(130, 10, 229, 109));
    SetHighColor(0, 0, 0);
    StrokeLine(BPoint(10, 130), BPoint(229, 130));
    SetFont(be_fixed_font);
    DrawString("Display", BPoint(10, 160));
    if (!fDrawn.exchange(true)) release_sem(drawn);
  }
  void MouseDown(BPoint where) override {
    const BMessage* message = Window()->CurrentMessage();
    say("down %g %g buttons %d clicks %d modifiers %#x", where.x, where.y,
        field(message, "buttons"), field(message, "clicks"), field(message, "modifiers"));
  }
  void MouseUp(BPoint where) override {
    const BMessage* message = Window()->CurrentMessage();
    say("up %g %g buttons %d modifiers %#x", where.x, where.y, field(message, "buttons"),
        field(message, "modifiers"));
  }
  void MouseMoved(BPoint where, uint32, const BMessage*) override {
    say("moved %g %g buttons %d", where.x, where.y, field(Window()->CurrentMessage(), "buttons"));
  }
  void KeyDown(const char* bytes, int32 count) override { Key("down", bytes, count); }
  void KeyUp(const char* bytes, int32 count) override { Key("up", bytes, count); }

 private:
  void Key(const char* what, const char* bytes, int32 count) {
    const BMessage* message = Window()->CurrentMessage();
    std::string list;
    for (int32 i = 0; i < count; i++) list += (i ? "," : "") + std::to_string((uint8)bytes[i]);
    say("key %s raw_char %d key %d bytes %s modifiers %#x", what, field(message, "raw_char"),
        field(message, "key"), list.c_str(), field(message, "modifiers"));
  }

  std::atomic<bool> fDrawn{false};
};

// Says when the window manager asks it to close; the main window then
// quits the application.
class DemoWindow : public BWindow {
 public:
  DemoWindow(BRect frame, const char* title, uint32 flags, bool main)
      : BWindow(frame, title, B_TITLED_WINDOW, flags), fMain(main) {}
  void DispatchMessage(BMessage* message, BHandler* handler) override {
    if (message->what == B_QUIT_REQUESTED) {
      say("%s close requested", fMain ? "main" : "fixed");
      if (fMain) be_app->PostMessage(B_QUIT_REQUESTED);
      return;
    }
    BWindow::DispatchMessage(message, handler);
  }
  void FrameResized(float width, float height) override { say("resized %g %g", width, height); }

 private:
  bool fMain;
};

// One row of the screen from the red rectangle of the window at `frame` to
// 100 pixels past the screen's right edge.
void ReadScreenRow(BRect frame) {
  BScreen screen;
  const float y = frame.top + 40;
  BRect row(frame.left + 50, y, screen.Frame().right + 100, y);
  BBitmap* bitmap = nullptr;
  const status_t status = screen.GetBitmap(&bitmap, false, &row);
  uint32 first = 0, last = 0;
  if (status == B_OK) {
    const uint32* pixels = static_cast<const uint32*>(bitmap->Bits());
    first = pixels[0] & 0xffffff;
    last = pixels[row.IntegerWidth()] & 0xffffff;
  }
  delete bitmap;
  say("screen %d %06x %06x", (int)status, (unsigned)first, (unsigned)last);
}

class DemoApp : public BApplication {
 public:
  DemoApp() : BApplication("application/x-vnd.suite-server-demo") {}
  void ReadyToRun() override {
    say("backend %s", server::Server::Instance()->BackendName());
    // Made in the corner and moved before it is shown, as programs centre
    // their windows.
    DemoWindow* fixed =
        new DemoWindow(BRect(0, 0, 99, 79), "Fixed demo", B_NOT_CLOSABLE | B_NOT_RESIZABLE, false);
    fixed->AddChild(new BView(fixed->Bounds(), "empty", B_FOLLOW_ALL_SIDES, B_WILL_DRAW));
    if (fixed->Lock()) {
      fixed->Sync();  // the display has the window before it moves
      fixed->MoveTo(300, 50);
      fixed->Unlock();
    }
    fixed->Show();
    DemoWindow* window = new DemoWindow(BRect(40, 50, 279, 229), "Display demo", 0, true);
    window->AddChild(new ShapesView(window->Bounds()));
    window->Show();
    // Another thread draws as immediate-mode programs do, once the first
    // update has cleared the window (it would paint over what came
    // earlier), and waits for the end of standard input.
    std::thread([window] {
      // A window that never draws is reported, not waited for forever.
      if (acquire_sem_etc(drawn, 1, B_RELATIVE_TIMEOUT, 30000000) != B_OK) {
        say("failed: the window had not drawn 30 s after it was shown");
        be_app->PostMessage(B_QUIT_REQUESTED);
        return;
      }
      BRect frame;
      if (window->Lock()) {
        BView* view = window->FindView("shapes");
        view->SetHighColor(20, 160, 20);
        view->FillRect(BRect(130, 140, 229, 149));
        window->Sync();
        frame = window->Frame();
        window->Unlock();
        say("ready %g %g %g %g", frame.left, frame.top, frame.right, frame.bottom);
      }
      std::string line;
      BWindow* dialog = nullptr;
      char byte;
      while (read(0, &byte, 1) > 0) {
        if (byte != '\n') {
          line += byte;
          continue;
        }
        if (line == "screen") ReadScreenRow(frame);
        if (line == "bar" && window->Lock()) {
          BView* view = window->FindView("shapes");
          view->SetHighColor(200, 120, 0);
          view->FillRect(BRect(20, 170, 219, 179));
          window->Sync();
          window->Unlock();
          say("bar drawn");
        }
        if (line == "dialog" && dialog == nullptr) {
          dialog = new BWindow(BRect(60, 300, 159, 359), "Dialog demo", B_TITLED_WINDOW, 0);
          dialog->AddChild(new BView(dialog->Bounds(), "empty", B_FOLLOW_ALL_SIDES, B_WILL_DRAW));
          dialog->Show();
          if (dialog->Lock()) {
            dialog->Sync();
            dialog->Unlock();
          }
          say("dialog shown");
        }
        if (line == "close dialog" && dialog != nullptr && dialog->Lock()) {
          dialog->Quit();
          dialog = nullptr;
          say("dialog closed");
        }
        line.clear();
      }
      be_app->PostMessage(B_QUIT_REQUESTED);
    }).detach();
  }
};

}  // namespace

int main() {
  drawn = create_sem(0, "drawn");
  DemoApp app;
  app.Run();
  return 0;
}
