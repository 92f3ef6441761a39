// The run window as a file manager add-on: process_refs opens a window on
// the folder with the selection as its file list and returns once that
// window has closed. Started as a program, the same file says where it
// belongs in an alert and ends.
#include "runwindow.h"

#include <Alert.h>
#include <Application.h>
#include <DisplayServer.h>
#include <Entry.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <Path.h>

#include <stdio.h>

extern "C" __attribute__((visibility("default"))) void process_refs(entry_ref directory,
                                                                    BMessage* message, void*) {
  BPath path;
  path.SetTo(&directory);
  run::RunWindow* window = new run::RunWindow(path.InitCheck() == B_OK ? path.Path() : "");
  entry_ref ref;
  if (message != nullptr && message->FindRef("refs", 0, &ref) == B_OK)
    window->PostMessage(message, window);
  window->Show();
  const thread_id thread = window->Thread();
  status_t result;
  wait_for_thread(thread, &result);
}

// Started as a program. The file is a shared object that names the
// dynamic loader as its interpreter and the C library's start code as its
// entry (see CMakeLists.txt), which calls main.
extern "C" __attribute__((section(".interp"), used)) const char dashlet_interpreter[] =
    DASHLET_INTERPRETER;

// The initialisers of the add-on's own copy of the kits, moved out of the
// list the loader runs: loaded as an add-on, the kit symbols bind to the
// loading program's kits, which these would initialise a second time. Only
// the program runs them, before anything else uses the kits.
using Initialiser = void (*)(int, char**, char**);
extern "C" __attribute__((visibility("hidden"))) const Initialiser __start_dashlet_kit_init[];
extern "C" __attribute__((visibility("hidden"))) const Initialiser __stop_dashlet_kit_init[];

int main(int argc, char** argv, char** envp) {
  for (const Initialiser* init = __start_dashlet_kit_init; init != __stop_dashlet_kit_init; init++)
    (*init)(argc, argv, envp);
  static const char kText[] =
      "Dashlet:\nI am a Tracker add-on!\n\nI like to live in home/config/add-ons/Tracker/. "
      "\nPut me there, and activate me through the Tracker's Add-ons menu, or by typing "
      "Alt-Opt-R or Command-Opt-R in a Tracker window. Thanks!";
  BApplication* application = new BApplication(run::kAppSig);
  // Without a display nobody could read the alert or close it: the text
  // goes to standard error instead, and the start fails.
  if (!interface_kit::display_usable()) {
    fprintf(stderr, "Dashlet: no display to show this on:\n%s\n", kText);
    delete application;
    return 1;
  }
  BAlert* alert = new BAlert("", kText, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
  alert->SetShortcut(0, B_ESCAPE);
  alert->Go();
  delete application;
  return 0;
}
