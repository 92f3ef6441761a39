// A small program for the display tests: an application with one window
// that draws a few shapes and text. Once the drawing is on the display it
// prints the window's frame ("ready left top right bottom") and then quits
// when its standard input closes.
#include <AppDefs.h>
#include <Application.h>
#include <View.h>
#include <Window.h>

#include <stdio.h>
#include <unistd.h>

#include <thread>

namespace {

class ShapesView : public BView {
 public:
  explicit ShapesView(BRect frame) : BView(frame, "shapes", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
  void AttachedToWindow() override { SetViewColor(255, 255, 255); }
  void Draw(BRect) override {
    SetHighColor(220, 30, 30);
    FillRect(BRect(10, 10, 109, 69));
    SetHighColor(30, 60, 220);
    FillEllipse(BRect(130, 10, 229, 109));
    SetHighColor(0, 0, 0);
    StrokeLine(BPoint(10, 130), BPoint(229, 130));
    SetFont(be_fixed_font);
    DrawString("Display", BPoint(10, 160));
  }
};

class DemoApp : public BApplication {
 public:
  DemoApp() : BApplication("application/x-vnd.suite-server-demo") {}
  void ReadyToRun() override {
    BWindow* window = new BWindow(BRect(40, 50, 279, 229), "Display demo", B_TITLED_WINDOW,
                                  B_NOT_RESIZABLE);
    window->AddChild(new ShapesView(window->Bounds()));
    window->Show();
    // Wait on another thread so that the windows keep running.
    std::thread([window] {
      // Draw outside Draw as well, as immediate-mode programs do.
      if (window->Lock()) {
        BView* view = window->FindView("shapes");
        view->SetHighColor(20, 160, 20);
        view->FillRect(BRect(130, 140, 229, 149));
        window->Sync();
        BRect frame = window->Frame();
        window->Unlock();
        snooze(300000);
        printf("ready %g %g %g %g\n", frame.left, frame.top, frame.right, frame.bottom);
        fflush(stdout);
      }
      char buffer[16];
      while (read(0, buffer, sizeof buffer) > 0) {
      }
      be_app->PostMessage(B_QUIT_REQUESTED);
    }).detach();
  }
};

}  // namespace

int main() {
  DemoApp app;
  app.Run();
  return 0;
}
