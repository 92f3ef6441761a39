// The run window as a file manager add-on: process_refs opens a window on
// the folder with the selection as its file list and returns once that
// window has closed.
#include "runwindow.h"

#include <Entry.h>
#include <Message.h>
#include <OS.h>
#include <Path.h>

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
