// A Tracker add-on for the tests: hands the folder and message it gets to
// record_process_refs, which the loading test program exports.
#include <Entry.h>

class BMessage;

extern "C" void record_process_refs(const entry_ref* folder, BMessage* message);

extern "C" void process_refs(entry_ref folder, BMessage* message, void*) {
  record_process_refs(&folder, message);
}
