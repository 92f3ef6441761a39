// Wait-until-idle, for tests that drive the program from outside.
//
// The platform is idle when every looper's queue is empty and no looper is
// handling a message or doing timed work, every registered idle predicate
// says yes, and under a test's clock no deadline has passed that a thread
// has yet to act on (ClockSource.h). Each message counts from the moment
// it is posted to the end of its dispatch, so a handler that posts further
// messages keeps the platform busy without a gap. Threads that are not loopers (the
// modeller's logic thread asleep on an empty ring) register a predicate
// that tells whether they are idle, and call idle_state_changed() when they
// become idle, so that waiters look again at once.
//
// Under a test's clock that waits may move (ScopedVirtualClock::
// AdvanceWhileWaited), the platform is idle only when, besides all that,
// every program thread waits; while it is not idle and every program
// thread waits, the wait moves the clock to the earliest deadline.
#pragma once

#include <OS.h>

#include <functional>
#include <string>

namespace platform {

// Waits at most `timeout` microseconds of real time (whatever the clock
// source) for the platform to be idle; true when it is. The default is
// long: it returns as soon as the platform is idle, and on a machine busy
// with other work a program's backlog can take many seconds to drain.
bool wait_until_idle(bigtime_t timeout = 30000000);
// The state right now.
bool is_idle();
// What keeps the platform busy right now, for a waiter's failure message:
// "3 messages or timed works pending, 1 of 2 idle conditions unmet".
std::string busy_text();

// Registers a predicate (called from the waiting thread, with no kit lock
// held; it must be thread-safe). Returns an id for remove_idle_predicate.
int32 add_idle_predicate(std::function<bool()> predicate);
void remove_idle_predicate(int32 id);
void idle_state_changed();

}  // namespace platform
