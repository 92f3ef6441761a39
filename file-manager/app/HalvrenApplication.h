// The file manager's application object: builds, configures and shows the
// one main window before its loop runs, and shows the folders of the
// command line and of opened references in the focused pane.
#pragma once

#include <Application.h>

class HalvrenWindow;

class HalvrenApplication : public BApplication {
 public:
  HalvrenApplication();
  ~HalvrenApplication() override;

  // Each argument after the program's name, in order, in the focused pane.
  void ArgvReceived(int32 argc, char** argv) override;
  // The "refs" entries from the last to the first, in the focused pane.
  void RefsReceived(BMessage* message) override;

  // Not owned: the window deletes itself when it quits.
  HalvrenWindow* mainWindow;
};

// The window's title and the application's signature.
extern const char* const kWindowTitle;  // "Zubrant v0.7.2"
extern const char* const kAppSignature;
