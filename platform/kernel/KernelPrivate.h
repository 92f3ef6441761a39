// Between the kernel's own files and its tests: the cooperative suspension
// point that snooze and semaphore acquires pass through, and a read-out of
// a parked thread.
#pragma once

#include <OS.h>

namespace platform {

// When another thread asked to suspend the calling thread, sleeps here until
// it is resumed.
void honour_suspend_request();

// Test read-out: waits until `thread` sleeps in a suspension (B_OK), or
// B_BAD_THREAD_ID when it is unknown or ends first.
status_t wait_until_parked(thread_id thread);

}  // namespace platform
