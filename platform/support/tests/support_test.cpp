// Type codes keep their platform values; BLocker and BAutolock are recursive and time out, and a
// killed lock fails its waiters; stop watches run on the clock; blocks clip to an image; string
// edits stay within the text.
#include <Autolock.h>
#include <BlockClip.h>
#include <ClockSource.h>
#include <LockCore.h>
#include <Locker.h>
#include <StopWatch.h>
#include <String.h>
#include <SupportDefs.h>
#include <TypeConstants.h>
#include <Utf8.h>

#include <gtest/gtest.h>

#include "deadline.h"

#include <errno.h>
#include <string.h>

#include <atomic>

#include "deadline.h"
#include "boundedthread.h"

namespace {

// Type codes are four characters, the first one highest.
TEST(TypeCodes, KeepThePlatformValues) {
  EXPECT_EQ((uint32)B_STRING_TYPE, 0x43535452u);  // 'CSTR'
  EXPECT_EQ((uint32)B_MIME_TYPE, 0x4D494D45u);
}

TEST(Locker, IsRecursiveForItsOwnerOnly) {
  BLocker locker("test");
  EXPECT_FALSE(locker.IsLocked());
  ASSERT_TRUE(locker.Lock());
  ASSERT_TRUE(locker.Lock());
  EXPECT_TRUE(locker.IsLocked());
  EXPECT_EQ(locker.CountLocks(), 2);
  EXPECT_EQ(locker.LockingThread(), find_thread(nullptr));
  testsupport::BoundedThread other("the thread trying the lock", [&] {
    EXPECT_FALSE(locker.IsLocked());
    EXPECT_EQ(locker.LockWithTimeout(0), B_WOULD_BLOCK);
    bigtime_t start = system_time();
    EXPECT_EQ(locker.LockWithTimeout(20000), B_TIMED_OUT);
    EXPECT_GE(system_time() - start, 20000);
    locker.Unlock();  // not the owner: ignored
  });
  ASSERT_TRUE(other.joinWithin(10)) << "trying the lock with a time-out of 20 ms took over 10 s";
  EXPECT_EQ(locker.CountLocks(), 2);
  locker.Unlock();
  EXPECT_TRUE(locker.IsLocked());
  locker.Unlock();
  EXPECT_FALSE(locker.IsLocked());
  EXPECT_EQ(locker.LockingThread(), -1);
  testsupport::BoundedThread taker("the thread taking the free lock", [&] {
    EXPECT_EQ(locker.LockWithTimeout(0), B_OK);
    locker.Unlock();
  });
  ASSERT_TRUE(taker.joinWithin(10)) << "taking the free lock took over 10 s";
}

TEST(Locker, AWaiterGetsTheLockWhenItIsFreed) {
  BLocker locker;
  std::atomic<int> state{0};
  locker.Lock();
  testsupport::BoundedThread waiter("the thread waiting for the lock", [&] {
    state = 1;
    EXPECT_TRUE(locker.Lock());
    state = 2;
    locker.Unlock();
  });
  int32 requests = 0;
  EXPECT_TRUE(testsupport::waitUntil(
      10, [&] { return (requests = locker.CountLockRequests()) >= 2; },
      std::chrono::milliseconds(1)))
      << "waited 10 s for a second request of the lock; it counted " << requests;
  EXPECT_EQ(state.load(), 1);
  locker.Unlock();
  ASSERT_TRUE(waiter.joinWithin(10)) << "the waiter had not taken the lock 10 s after it was freed";
  EXPECT_EQ(state.load(), 2);
}

// A lock taken once (a looper's, by the thread that made it) is given up
// for its owner by another thread: it then belongs to no one, and its
// former owner takes it again as a first level.
TEST(Locker, ASingleLevelGivenUpForItsOwnerLeavesTheLockFree) {
  platform::LockCore core;
  ASSERT_EQ(core.Acquire(), B_OK);
  const thread_id owner = find_thread(nullptr);
  std::atomic<bool> released{false};
  testsupport::BoundedThread other("the thread giving up the lock",
                                   [&] { released = core.ReleaseSingleLevelOf(owner); });
  ASSERT_TRUE(other.joinWithin(10)) << "giving up the lock took over 10 s";
  EXPECT_TRUE(released.load());
  EXPECT_EQ(core.Owner(), -1);
  EXPECT_FALSE(core.HeldByCaller());
  ASSERT_EQ(core.Acquire(), B_OK);
  EXPECT_EQ(core.Count(), 1);
}

// A lock whose owner goes away: the thread waiting for it wakes and fails,
// the owner's levels are gone, and no later lock succeeds.
TEST(Locker, AKilledLockWakesItsWaiterAndDropsItsOwner) {
  platform::LockCore core;
  ASSERT_EQ(core.Acquire(), B_OK);
  ASSERT_EQ(core.Acquire(), B_OK);
  std::atomic<status_t> waited{B_OK};
  testsupport::BoundedThread waiter("the thread waiting for the lock",
                                    [&] { waited = core.Acquire(system_time() + 10000000); });
  int32 requests = 0;
  EXPECT_TRUE(testsupport::waitUntil(10, [&] { return (requests = core.Requests()) == 2; }))
      << "the second thread never waited for the lock; requests: " << requests;
  core.Kill();
  ASSERT_TRUE(waiter.joinWithin(10)) << "the waiter still waited 10 s after the lock was killed";
  EXPECT_EQ(waited.load(), B_BAD_SEM_ID) << "the waiter was not woken to fail";
  EXPECT_EQ(core.Owner(), -1);
  EXPECT_EQ(core.Count(), 0);
  EXPECT_FALSE(core.HeldByCaller());
  EXPECT_FALSE(core.Release());
  EXPECT_EQ(core.Acquire(), B_BAD_SEM_ID);
}

TEST(Autolock, LocksForTheScope) {
  BLocker locker;
  {
    BAutolock outer(locker);
    EXPECT_TRUE(outer.IsLocked());
    BAutolock inner(&locker);
    EXPECT_EQ(locker.CountLocks(), 2);
  }
  EXPECT_FALSE(locker.IsLocked());
  EXPECT_EQ(locker.CountLocks(), 0);
}

}  // namespace

TEST(StopWatches, CountRunningTimeOnTheKitsClockAndPrintItAtTheEnd) {
  platform::ScopedVirtualClock clock(1000);
  testing::internal::CaptureStdout();
  {
    BStopWatch watch("Copy Timer");
    EXPECT_STREQ(watch.Name(), "Copy Timer");
    clock.Advance(250);
    watch.Suspend();
    clock.Advance(1000);  // not counted
    EXPECT_EQ(watch.ElapsedTime(), 250);
    watch.Resume();
    clock.Advance(50);
    EXPECT_EQ(watch.ElapsedTime(), 300);
    BStopWatch silent("silent", true);
    clock.Advance(7);
    silent.Reset();
    clock.Advance(3);
    EXPECT_EQ(silent.ElapsedTime(), 3);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "StopWatch \"Copy Timer\": 310 usecs.\n");
}

// A block placed over a 10 x 8 image keeps only its part inside; the skip
// says where in the block that part starts.
TEST(BlockClip, ABlockShrinksToThePartInsideTheImage) {
  struct Case {
    const char* name;
    int32 x, y, width, height;
    bool left;
    int32 clippedX, clippedY, clippedWidth, clippedHeight, skipX, skipY;
  } cases[] = {
      {"inside", 2, 3, 4, 2, true, 2, 3, 4, 2, 0, 0},
      {"up to the far edges", 6, 4, 4, 4, true, 6, 4, 4, 4, 0, 0},
      {"over the left and top", -3, -2, 5, 4, true, 0, 0, 2, 2, 3, 2},
      {"over the right and bottom", 8, 6, 5, 5, true, 8, 6, 2, 2, 0, 0},
      {"over every side", -1, -1, 12, 10, true, 0, 0, 10, 8, 1, 1},
      {"left of the image", -5, 0, 5, 2, false, 0, 0, 0, 2, 5, 0},
      {"right of the image", 10, 0, 3, 2, false, 10, 0, 0, 2, 0, 0},
      {"below the image", 0, 8, 3, 2, false, 0, 8, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32 x = c.x, y = c.y, width = c.width, height = c.height, skipX = -1, skipY = -1;
    EXPECT_EQ(clip_block(10, 8, x, y, width, height, skipX, skipY), c.left) << c.name;
    EXPECT_EQ(x, c.clippedX) << c.name;
    EXPECT_EQ(y, c.clippedY) << c.name;
    EXPECT_EQ(width, c.clippedWidth) << c.name;
    EXPECT_EQ(height, c.clippedHeight) << c.name;
    EXPECT_EQ(skipX, c.skipX) << c.name;
    EXPECT_EQ(skipY, c.skipY) << c.name;
  }
}

// Edits out of range are cut to the string, never past it: a remove from
// before the start or beyond the end, a byte set past the end, a buffer
// asked smaller than the text.
// A formatted text too long for its buffer ends before the character that
// would not fit whole; the answer is still the whole text's length.
TEST(String, FormattedTextsAreCutBetweenCharacters) {
  const struct {
    const char* name;
    size_t size;
    const char* kept;
  } cases[] = {
      {"fits", 16, "Name: ab\xC3\xA9"},
      {"a two-byte letter straddles the cut", 10, "Name: ab"},
      {"the letter just fits", 11, "Name: ab\xC3\xA9"},
      {"only the zero fits", 1, ""},
  };
  for (const auto& c : cases) {
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(utf8_format(buffer, c.size, "Name: %s", "ab\xC3\xA9"), 10) << c.name;
    EXPECT_STREQ(buffer, c.kept) << c.name;
  }
}

// Bytes that are not UTF-8 at the cut: one that starts no character stays
// as itself and continuation bytes with no first byte are cut where they
// fall, but a first byte the cut leaves last goes when it announces more
// bytes than fit, whatever followed it, since a cut buffer no longer shows
// what did. Cutting a text and formatting it into a buffer agree.
TEST(String, StrayBytesAtTheCutAreTreatedAlike) {
  const struct {
    const char* name;
    const char* text;
    size_t maxBytes, kept;
  } cases[] = {
      {"a byte never in UTF-8 last",
       "ab\xFF"
       "cd",
       3, 3},
      {"stray continuation bytes over the cut", "a\x80\x80\x80\x80", 3, 3},
      {"a lone first byte last, a letter after it",
       "ab\xE9"
       "cd",
       3, 2},
      {"a two-byte letter over the cut", "ab\xC3\xA9", 3, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_prefix_length(c.text, strlen(c.text), c.maxBytes), c.kept) << c.name;
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(utf8_format(buffer, c.maxBytes + 1, "%s", c.text), (int)strlen(c.text)) << c.name;
    EXPECT_EQ(std::string(buffer), std::string(c.text, c.kept)) << c.name;
  }
}

TEST(String, EditsStayWithinTheText) {
  struct Case {
    const char* name;
    void (*edit)(BString&);
    const char* result;
  } cases[] = {
      {"remove inside", [](BString& s) { s.Remove(1, 2); }, "hlo"},
      {"remove from before the start", [](BString& s) { s.Remove(-2, 3); }, "lo"},
      {"remove past the end", [](BString& s) { s.Remove(3, 10); }, "hel"},
      {"remove at the very end", [](BString& s) { s.Remove(5, 1); }, "hello"},
      {"remove a negative length", [](BString& s) { s.Remove(1, -1); }, "hello"},
      {"truncate", [](BString& s) { s.Truncate(2); }, "he"},
      {"truncate longer", [](BString& s) { s.Truncate(9); }, "hello"},
      {"set the last byte", [](BString& s) { s.SetByteAt(4, '!'); }, "hell!"},
      {"set past the end", [](BString& s) { s.SetByteAt(5, '!'); }, "hello"},
      {"set before the start", [](BString& s) { s.SetByteAt(-1, '!'); }, "hello"},
      {"a small buffer", [](BString& s) { s.LockBuffer(2), s.UnlockBuffer(); }, "hello"},
  };
  for (const Case& c : cases) {
    BString text("hello");
    c.edit(text);
    EXPECT_STREQ(text.String(), c.result) << c.name;
    EXPECT_EQ(text.Length(), (int32)strlen(c.result)) << c.name;
    EXPECT_TRUE(text == BString(c.result)) << c.name;
    EXPECT_FALSE(text == BString("hello!")) << c.name;
  }
}
