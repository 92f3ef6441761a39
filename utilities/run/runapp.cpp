// The Run application: one run window on no folder; files handed to the
// application (dropped on it, or named on its command line) go on to the
// window's view.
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

  // Files named on the command line are handed on as if dropped; a name
  // that is no entry is told and left out.
  void ArgvReceived(int32 argc, char** argv) override {
    BMessage refs(B_REFS_RECEIVED);
    for (int32 i = 1; i < argc; i++) {
      entry_ref ref;
      if (get_ref_for_path(argv[i], &ref) == B_OK && BEntry(&ref).Exists())
        refs.AddRef("refs", &ref);
      else
        fprintf(stderr, "Run: no such file: %s\n", argv[i]);
    }
    if (!refs.IsEmpty()) RefsReceived(&refs);
  }

 private:
  run::RunWindow* fWindow;
};

}  // namespace

int main(int argc, char** argv) {
  RunApp* app = new RunApp();
  app->SetCommandLine(argc, argv);
  app->Run();
  delete app;
  return 0;
}
