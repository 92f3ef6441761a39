// The Run application: one run window on no folder; files dropped on the
// application are handed to the window's view.
#include "runwindow.h"

#include <AppDefs.h>
#include <Application.h>
#include <Entry.h>
#include <Message.h>

#include <cstdio>

namespace {

class RunApp : public BApplication {
 public:
  RunApp() : BApplication(run::kAppSig) {
    fWindow = new run::RunWindow("");
    printf("got started\n");
    fflush(stdout);
    fWindow->Show();
  }

  // The dropped files go on to the view with the "DATA" message.
  void RefsReceived(BMessage* message) override {
    printf("got refs\n");
    message->PrintToStream();
    entry_ref ref;
    if (message->FindRef("refs", 0, &ref) != B_OK || !fWindow->Lock()) return;
    if (BView* view = fWindow->FindView("RunView")) {
      BMessage data(*message);
      data.what = run::kDataMessage;
      fWindow->PostMessage(&data, view);
    }
    fWindow->Unlock();
  }

 private:
  run::RunWindow* fWindow;
};

}  // namespace

int main() {
  RunApp* app = new RunApp();
  app->Run();
  delete app;
  return 0;
}
