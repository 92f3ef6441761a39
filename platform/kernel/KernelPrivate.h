// Between the kernel's own files: the cooperative suspension point that
// snooze and semaphore acquires pass through.
#pragma once

#include <OS.h>

namespace platform {

// When another thread asked to suspend the calling thread, sleeps here until
// it is resumed.
void honour_suspend_request();

}  // namespace platform
