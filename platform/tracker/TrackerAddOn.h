// The file manager's add-on loader: loads an add-on's shared object and
// calls its exported entry point
//   void process_refs(entry_ref directory, BMessage* message, void* reserved)
// with the folder of the window it was picked from and the selection
// ("refs"). The call returns when the add-on returns (a windowed add-on
// returns when its window has closed). The add-on resolves the kits'
// symbols from the loading program, so that program must export them.
//
// Failures: B_BAD_VALUE (null or relative path, null ref), B_ERROR (the
// object cannot be loaded: missing, not a shared object of this machine),
// B_NAME_NOT_FOUND (no process_refs). A loaded object stays
// loaded for the life of the process. Thread-safe: several calls may run
// at once on different threads.
#pragma once

#include <Entry.h>
#include <SupportDefs.h>

class BMessage;

namespace platform {

using ProcessRefsHook = void (*)(entry_ref directory, BMessage* message, void* reserved);

// The add-on's entry point, or null (and the reason in `error`).
ProcessRefsHook load_tracker_addon(const char* path, status_t* error);

status_t run_tracker_addon(const char* path, const entry_ref* directory, BMessage* message);

}  // namespace platform
