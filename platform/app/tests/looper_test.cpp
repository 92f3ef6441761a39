// BLooper and BHandler: FIFO on the looper's own thread, locking from other
// threads, quitting from inside and outside, handlers, messengers, the idle
// seam and timed work.
#include <Autolock.h>
#include <ClockSource.h>
#include <Idle.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "deadline.h"
#include "kernelthreads.h"
#include "boundedthread.h"

namespace {

// One message as the handler saw it. sender and n stay -1 when the message carries no such field,
// because a failed find leaves its output alone; locked says whether the looper held its own lock
// during the call.
struct Delivery {
  uint32 what;
  int32 sender;
  int32 n;
  thread_id thread;
  bool locked;
};

// A looper that records what it handles and tells when it is destroyed.
class Recorder : public BLooper {
 public:
  // The destructor writes through destroyedOn, so the atomic must outlive the looper. With null
  // nothing is recorded.
  explicit Recorder(std::atomic<thread_id>* destroyedOn = nullptr)
      : BLooper("recorder"), fDestroyedOn(destroyedOn) {}
  ~Recorder() override {
    // Storing the thread id from the destructor lets a test tell whether the looper was deleted on
    // its own thread or on the caller's.
    if (fDestroyedOn != nullptr) fDestroyedOn->store(find_thread(nullptr));
  }

  void MessageReceived(BMessage* message) override {
    Delivery delivery{message->what, -1, -1, find_thread(nullptr), IsLocked()};
    message->FindInt32("sender", &delivery.sender);
    message->FindInt32("n", &delivery.n);
    // A what of 0 marks a delivery during which CurrentMessage() was some other message, so a test
    // comparing what with the code it posted fails.
    if (CurrentMessage() != message) delivery.what = 0;
    // This mutex is separate from the looper's lock: the test thread reads deliveries without
    // locking the looper.
    std::lock_guard<std::mutex> lock(mutex);
    deliveries.push_back(delivery);
  }

  bool QuitRequested() override { return agreeToQuit.load(); }

  std::mutex mutex;
  std::vector<Delivery> deliveries;
  // Atomic, because the test flips it while the looper's thread may be asking QuitRequested.
  std::atomic<bool> agreeToQuit{true};

 private:
  std::atomic<thread_id>* fDestroyedOn;
};

// Quit wants the caller to hold the lock, hence the order. The looper is deleted by the time Quit
// returns, so the pointer must not be used to reach its members afterwards. The ASSERT leaves just
// this function: if the lock fails, Quit is skipped and the calling test goes on.
void quitFromOutside(BLooper* looper) {
  ASSERT_TRUE(looper->Lock());
  looper->Quit();
}

// Four threads post 500 messages each at the same time. How the senders interleave is left open;
// what must hold is that the messages of one sender arrive in the order it posted them.
TEST(Looper, HandlesMessagesInPostedOrderOnItsOwnThread) {
  Recorder* looper = new Recorder;
  thread_id thread = looper->Run();
  ASSERT_GT(thread, 0);
  EXPECT_EQ(looper->Thread(), thread);
  EXPECT_EQ(BLooper::LooperForThread(thread), looper);
  std::vector<std::unique_ptr<testsupport::BoundedThread>> posters;
  for (int32 sender = 0; sender < 4; sender++) {
    // sender is captured by value, because the loop variable moves on while the thread is still
    // running.
    posters.push_back(std::make_unique<testsupport::BoundedThread>("a poster", [looper, sender] {
      for (int32 n = 0; n < 500; n++) {
        BMessage message('post');
        message.AddInt32("sender", sender);
        message.AddInt32("n", n);
        EXPECT_EQ(looper->PostMessage(&message), B_OK);
      }
    }));
  }
  // The posters must be done before the idle wait. Otherwise the looper could fall idle between
  // two posts and the count below would come short of 2000.
  for (auto& poster : posters)
    ASSERT_TRUE(poster->joinWithin(10)) << "a poster had not posted its 500 messages in 10 s";
  ASSERT_TRUE(platform::wait_until_idle());
  {
    // The inner scope releases the mutex before the looper that owns it is destroyed by the quit
    // at the end.
    std::lock_guard<std::mutex> lock(looper->mutex);
    ASSERT_EQ(looper->deliveries.size(), 2000u);
    // next[s] is the n expected next from sender s. Deliveries (0,0), (2,0), (0,1) pass: next[0]
    // goes from 0 to 2 and next[2] from 0 to 1.
    int32 next[4] = {0, 0, 0, 0};
    for (const Delivery& delivery : looper->deliveries) {
      EXPECT_EQ(delivery.what, (uint32)'post');
      EXPECT_EQ(delivery.thread, thread);
      EXPECT_TRUE(delivery.locked);
      // An ASSERT, since a sender of -1 would index outside next on the following line.
      ASSERT_GE(delivery.sender, 0);
      EXPECT_EQ(delivery.n, next[delivery.sender]++) << "sender " << delivery.sender;
    }
  }
  quitFromOutside(looper);
}

TEST(Looper, QueuedMessagesOfOneKindAreDroppedAndTheRestHandled) {
  Recorder* looper = new Recorder;
  looper->Run();
  // Held by this thread, the looper queues everything posted meanwhile (it
  // may already hold the first message, waiting for the lock).
  ASSERT_TRUE(looper->Lock());
  // The first message must not be a 'keyd': the looper may have taken it off the queue already,
  // and the removal would then count 2 instead of 3.
  const uint32 order[] = {'post', 'keyd', 'post', 'keyd', 'keyd'};
  for (uint32 what : order) ASSERT_EQ(looper->PostMessage(what), B_OK);
  EXPECT_EQ(looper->_RemoveQueuedMessages('keyd'), 3);
  // Nothing left to remove is a count of 0, not an error.
  EXPECT_EQ(looper->_RemoveQueuedMessages('keyd'), 0);
  looper->Unlock();
  // The dropped messages no longer keep the platform busy.
  ASSERT_TRUE(platform::wait_until_idle());
  {
    std::lock_guard<std::mutex> lock(looper->mutex);
    // Five posted less three dropped leaves the two 'post' messages.
    ASSERT_EQ(looper->deliveries.size(), 2u);
    EXPECT_EQ(looper->deliveries[0].what, (uint32)'post');
    EXPECT_EQ(looper->deliveries[1].what, (uint32)'post');
  }
  quitFromOutside(looper);
}

// Answers 'ask?' with its "n" doubled, keeps 'hold' unanswered for later,
// drops everything else, and tries to ask itself on 'self'.
class Answerer : public BLooper {
 public:
  Answerer() : BLooper("answerer") {}
  void MessageReceived(BMessage* message) override {
    switch (message->what) {
      case 'ask?': {
        int32 n = 0;
        message->FindInt32("n", &n);
        BMessage answer('ans!');
        answer.AddInt32("n", 2 * n);
        // Both statuses describe the last 'ask?' handled; a later one overwrites them. The second
        // reply is sent on purpose, to record how it is refused.
        firstReply = message->SendReply(&answer);
        secondReply = message->SendReply('ans!');
        break;
      }
      case 'hold':
        // Detaching takes the message from the looper, so it outlives this call and held owns it.
        // Left attached, it would be dropped at the end of the handling and its sender would get
        // B_NO_REPLY.
        held.reset(DetachCurrentMessage());
        break;
      case 'self': {
        BMessage reply;
        // This runs on the looper's own thread, the one that would have to handle the 'ask?', so
        // waiting here for a reply could not end.
        selfSend = BMessenger(this).SendMessage('ask?', &reply);
        break;
      }
    }
  }
  std::unique_ptr<BMessage> held;
  // They start as B_ERROR, a value no test expects, so a send that was not made cannot pass for
  // one that was.
  status_t firstReply = B_ERROR, secondReply = B_ERROR, selfSend = B_ERROR;
};

// Takes replies sent to it.
class ReplyTaker : public BLooper {
 public:
  ReplyTaker() : BLooper("taker") {}
  void MessageReceived(BMessage* message) override {
    // A message without an n is recorded as -1, which cannot be mistaken for the expected 10.
    int32 n = -1;
    message->FindInt32("n", &n);
    std::lock_guard<std::mutex> lock(mutex);
    taken.push_back({message->what, message->IsReply(), n});
  }
  struct Taken {
    uint32 what;
    bool reply;
    int32 n;
  };
  std::mutex mutex;
  std::vector<Taken> taken;
};

// One Answerer serves the whole test: a prompt answer, refused arguments, a dropped message, a
// held one, a time-out and a send to itself. The first exchange sends 21 and gets back 42.
TEST(Messenger, ASynchronousSendWaitsForTheAnswerOnce) {
  Answerer* answerer = new Answerer;
  answerer->Run();
  BMessenger to(answerer);
  BMessage ask('ask?'), reply;
  ask.AddInt32("n", 21);
  ASSERT_EQ(to.SendMessage(&ask, &reply), B_OK);
  EXPECT_EQ(reply.what, (uint32)'ans!');
  int32 n = 0;
  EXPECT_EQ(reply.FindInt32("n", &n), B_OK);
  EXPECT_EQ(n, 42);
  EXPECT_TRUE(reply.IsReply());
  // The sender may wake before the handler has ended: its lock waits.
  ASSERT_TRUE(answerer->Lock());
  EXPECT_EQ(answerer->firstReply, B_OK);
  EXPECT_EQ(answerer->secondReply, B_DUPLICATE_REPLY);
  answerer->Unlock();

  // No message, or nowhere to put the reply: refused before anything is sent.
  EXPECT_EQ(to.SendMessage(static_cast<BMessage*>(nullptr), &reply), B_BAD_VALUE);
  EXPECT_EQ(
      to.SendMessage(&ask, static_cast<BMessage*>(nullptr), B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT),
      B_BAD_VALUE);

  // Dropped unanswered: the message answers B_NO_REPLY itself.
  ASSERT_EQ(to.SendMessage('drop', &reply), B_OK);
  // The send itself returned B_OK, so the status alone does not tell a caller that the target gave
  // no answer; reply.what does.
  EXPECT_EQ(reply.what, (uint32)B_NO_REPLY);

  // Held by the target: answered later, from another thread.
  BMessage later;
  // The thread writes into later, which is therefore read only after the join below.
  testsupport::BoundedThread asker("the sender waiting for a reply", [&to, &later] {
    EXPECT_EQ(to.SendMessage('hold', &later), B_OK);
  });
  // The waiting sender does not keep the platform busy; the handling does.
  bool held = false;
  ASSERT_TRUE(testsupport::waitUntil(10, [&] {
    // One round may not be enough: the platform can be idle before the asker has sent anything.
    // held is set on the looper's thread, so it is read under the looper's lock.
    if (!platform::wait_until_idle() || !answerer->Lock()) return false;
    held = answerer->held != nullptr;
    answerer->Unlock();
    return held;
  })) << "waited 10 s for the answerer to hold the message; it held none";
  ASSERT_TRUE(answerer->Lock());
  EXPECT_TRUE(answerer->held->IsSourceWaiting());
  EXPECT_EQ(answerer->held->SendReply('late'), B_OK);
  // The source stops counting as waiting once the reply is sent, whether or not its thread has
  // woken yet.
  EXPECT_FALSE(answerer->held->IsSourceWaiting());
  answerer->held.reset();
  answerer->Unlock();
  ASSERT_TRUE(asker.joinWithin(10)) << "the sender still waited 10 s after the reply was sent";
  EXPECT_EQ(later.what, (uint32)'late');

  // Held and never answered in time.
  BMessage hold('hold'), none;
  // The third argument bounds the delivery and the fourth the wait for a reply, here 1000
  // microseconds. Delivery may well succeed; it is the missing answer that times out.
  EXPECT_EQ(to.SendMessage(&hold, &none, B_INFINITE_TIMEOUT, 1000), B_TIMED_OUT);

  // A looper cannot wait for itself.
  ASSERT_EQ(to.SendMessage('self'), B_OK);
  ASSERT_TRUE(platform::wait_until_idle());
  // Read without the lock, which is fine once the idle wait has seen the handling end.
  EXPECT_EQ(answerer->selfSend, B_WOULD_BLOCK);
  quitFromOutside(answerer);
}

TEST(Messenger, AnAsynchronousSendsAnswerGoesToTheReplyHandler) {
  Answerer* answerer = new Answerer;
  ReplyTaker* taker = new ReplyTaker;
  answerer->Run();
  taker->Run();
  BMessage ask('ask?');
  ask.AddInt32("n", 5);
  // With a handler as second argument the call does not wait: the answer is posted to taker, with
  // n doubled from 5 to 10.
  ASSERT_EQ(BMessenger(answerer).SendMessage(&ask, taker), B_OK);
  // Sent second on purpose, so that secondReply ends up describing this message and not the
  // duplicate reply to the first.
  ASSERT_EQ(BMessenger(answerer).SendMessage('ask?'), B_OK);  // no one to answer
  ASSERT_TRUE(platform::wait_until_idle());
  {
    std::lock_guard<std::mutex> lock(taker->mutex);
    // One entry shows that neither the duplicate reply nor an answer to the bare ask reached the
    // taker.
    ASSERT_EQ(taker->taken.size(), 1u);
    EXPECT_EQ(taker->taken[0].what, (uint32)'ans!');
    EXPECT_TRUE(taker->taken[0].reply);
    EXPECT_EQ(taker->taken[0].n, 10);
  }
  EXPECT_EQ(answerer->secondReply, B_BAD_REPLY) << "the last ask had no return address";
  BMessage plain('x');
  // A message that was not sent has no return address either and fails the same way.
  EXPECT_EQ(plain.SendReply('y'), B_BAD_REPLY);
  quitFromOutside(taker);
  quitFromOutside(answerer);
}

TEST(Looper, DispatchOnANeverRunLooperCallsTheHookAtOnce) {
  std::atomic<thread_id> destroyedOn{-1};
  Recorder* looper = new Recorder(&destroyedOn);
  EXPECT_TRUE(looper->IsLocked());  // by its constructor, until Run
  BMessage message('dsp!');
  message.AddInt32("n", 7);
  // No loop is running, so the hook runs inside this call, on this thread. That is why deliveries
  // can be read below without its mutex.
  looper->DispatchMessage(&message, looper);
  ASSERT_EQ(looper->deliveries.size(), 1u);
  EXPECT_EQ(looper->deliveries[0].n, 7);
  EXPECT_EQ(looper->deliveries[0].thread, find_thread(nullptr));
  looper->Quit();  // never run: deleted at once
  EXPECT_EQ(destroyedOn.load(), find_thread(nullptr));
}

TEST(Looper, LockIsRecursiveAndFailsOnceTheLooperIsGone) {
  std::atomic<thread_id> destroyedOn{-1};
  Recorder* looper = new Recorder(&destroyedOn);
  thread_id thread = looper->Run();
  EXPECT_FALSE(looper->IsLocked());
  ASSERT_TRUE(looper->Lock());
  ASSERT_TRUE(looper->Lock());
  // Locks nest and are counted: two Lock calls by one thread make 2.
  EXPECT_EQ(looper->CountLocks(), 2);
  EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));
  testsupport::BoundedThread other("the thread trying the lock", [looper] {
    // IsLocked asks about the calling thread, so it is false here although the test thread holds
    // the lock.
    EXPECT_FALSE(looper->IsLocked());
    // A time-out of 0 does not wait and reports B_WOULD_BLOCK; a wait that runs out, here after 10
    // ms, reports B_TIMED_OUT.
    EXPECT_EQ(looper->LockWithTimeout(0), B_WOULD_BLOCK);
    EXPECT_EQ(looper->LockWithTimeout(10000), B_TIMED_OUT);
  });
  ASSERT_TRUE(other.joinWithin(10)) << "trying the lock with a time-out of 10 ms took over 10 s";
  // Quit from a thread that holds the lock twice but is not the looper's.
  looper->Quit();
  // Quit returns after the looper is gone, so the value is there without further waiting. It names
  // the looper's thread, not the one that called Quit.
  EXPECT_EQ(destroyedOn.load(), thread);
  EXPECT_FALSE(looper->Lock());
  looper->Unlock();  // ignored
  EXPECT_EQ(BLooper::LooperForThread(thread), nullptr);
}

// Its destructor holds the looper's thread until released, so that other
// threads can be caught waiting for the lock while the looper goes away.
class SlowToDie : public BLooper {
 public:
  ~SlowToDie() override {
    // Set before the wait, so the test learns that the destructor has begun while the looper still
    // exists.
    dying = true;
    // The wait is bounded, so a test that fails before releasing the looper does not hang the run.
    EXPECT_TRUE(testsupport::waitUntil(
        10, [] { return release.load(); }, std::chrono::milliseconds(1)))
        << "the dying looper waited 10 s for the test to release it";
  }
  // Static, because the test uses them while the object is being destroyed.
  static std::atomic<bool> dying, release;
};
std::atomic<bool> SlowToDie::dying{false}, SlowToDie::release{false};

TEST(Looper, ForeignQuitRunsTheHooksOnTheLooperThreadAndFailsWaitingLockers) {
  // The flags outlive a run of the test, so they are reset before the looper exists.
  SlowToDie::dying = false;
  SlowToDie::release = false;
  SlowToDie* looper = new SlowToDie;
  looper->Run();
  // -1 means Lock has not returned, 0 that it failed and 1 that it succeeded.
  std::atomic<int> lockResult{-1};
  // Quit blocks until the looper is gone, and the looper waits for release, so the call needs a
  // thread of its own.
  testsupport::BoundedThread quitter("the thread quitting the looper",
                                     [looper] { quitFromOutside(looper); });
  EXPECT_TRUE(testsupport::waitUntil(
      10, [] { return SlowToDie::dying.load(); }, std::chrono::milliseconds(1)))
      << "waited 10 s for the looper's destructor to run after a foreign Quit; it had not started";
  testsupport::BoundedThread locker("the thread waiting for the lock",
                                    [&] { lockResult = looper->Lock() ? 1 : 0; });
  int32 requests = 0;
  // Two requests are the one held by the dying looper and the one waiting in locker. Releasing
  // earlier could let the looper vanish before locker had waited at all.
  EXPECT_TRUE(testsupport::waitUntil(
      10, [&] { return (requests = looper->CountLockRequests()) >= 2; },
      std::chrono::milliseconds(1)))
      << "waited 10 s for a second lock request on the dying looper; it counted " << requests;
  // Still -1: the locker is blocked while the destructor runs.
  EXPECT_EQ(lockResult.load(), -1);
  SlowToDie::release = true;
  EXPECT_TRUE(locker.joinWithin(10))
      << "the waiting locker still waited 10 s after the looper went";
  EXPECT_TRUE(quitter.joinWithin(10))
      << "the foreign Quit had not returned 10 s after the looper went";
  EXPECT_EQ(lockResult.load(), 0);
}

TEST(Looper, QuitRequestedDecidesOnItsOwnThread) {
  std::atomic<thread_id> destroyedOn{-1};
  Recorder* looper = new Recorder(&destroyedOn);
  thread_id thread = looper->Run();
  // Made while the looper lives and used after its end, when the looper pointer may no longer be
  // followed.
  BMessenger messenger(looper);
  looper->agreeToQuit = false;
  EXPECT_EQ(looper->PostMessage(B_QUIT_REQUESTED), B_OK);
  ASSERT_TRUE(platform::wait_until_idle());
  // A refused request leaves the looper running, so its messenger stays valid.
  EXPECT_TRUE(messenger.IsValid());
  looper->agreeToQuit = true;
  EXPECT_EQ(messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
  // Here the looper quits by itself and no Quit call waits for it, so the test waits for the
  // thread to end before it reads destroyedOn.
  EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 10));
  EXPECT_EQ(destroyedOn.load(), thread);
  EXPECT_FALSE(messenger.IsValid());
  EXPECT_EQ(messenger.SendMessage('late'), B_BAD_PORT_ID);
}

TEST(Looper, MessagesBeforeAForeignQuitAreHandledFirst) {
  std::atomic<thread_id> destroyedOn{-1};
  Recorder* looper = new Recorder(&destroyedOn);
  // Kept outside the looper, since the count is read after the looper has been destroyed.
  std::vector<Delivery>* seen = new std::vector<Delivery>;
  struct Watcher : BHandler {
    std::vector<Delivery>* seen;
    void MessageReceived(BMessage* message) override {
      // The zeros and the true are fillers; the test looks at the number of entries.
      seen->push_back(Delivery{message->what, 0, 0, find_thread(nullptr), true});
    }
  };
  Watcher* watcher = new Watcher;
  watcher->seen = seen;
  looper->AddHandler(watcher);
  looper->Run();
  ASSERT_TRUE(looper->Lock());
  // Posted under the lock, the messages are still unhandled when Quit is called, so Quit itself
  // has to let all 50 through.
  for (int i = 0; i < 50; i++) looper->PostMessage('work', watcher);
  looper->Quit();
  EXPECT_EQ(seen->size(), 50u);
  // The looper does not delete its handlers when it goes; the test still owns the watcher.
  delete watcher;
  delete seen;
}

// Handles 'chn1' and posts the next one itself, with left reduced by one. A first message with
// left 2 is followed by 1 and 0, so it is handled three times in all. A message without left
// counts as 0 and has no successor.
class Chain : public BHandler {
 public:
  void MessageReceived(BMessage* message) override {
    if (message->what != 'chn1') {
      // The base class passes the message up the chain; without this call 'up  ' would not reach
      // the looper.
      BHandler::MessageReceived(message);
      return;
    }
    int32 left = 0;
    message->FindInt32("left", &left);
    handled++;
    if (left > 0) {
      BMessage next('chn1');
      next.AddInt32("left", left - 1);
      // Posted before the current message is finished, so there is no gap between two links in
      // which the platform could look idle.
      Looper()->PostMessage(&next, this);
    }
  }
  std::atomic<int> handled{0};
};

TEST(Looper, HandlersTargetsAndTheHandlerChain) {
  Recorder* looper = new Recorder;
  Recorder* other = new Recorder;
  Chain* chain = new Chain;
  // No Lock is needed here: the constructor leaves the looper locked by this thread until Run.
  looper->AddHandler(chain);
  EXPECT_EQ(chain->Looper(), looper);
  EXPECT_EQ(chain->NextHandler(), looper);
  // The looper is a handler of its own and counts as one beside chain.
  EXPECT_EQ(looper->CountHandlers(), 2);
  looper->Run();
  other->Run();
  // chain belongs to looper, so a post to it through other is refused.
  EXPECT_EQ(other->PostMessage('nope', chain), B_MISMATCHED_VALUES);

  // A chain of messages each posted by the one before: idle only at the end.
  BMessage first('chn1');
  first.AddInt32("left", 200);
  BMessenger toChain(chain);
  EXPECT_EQ(toChain.SendMessage(&first), B_OK);
  ASSERT_TRUE(platform::wait_until_idle());
  // left runs from 200 down to 0, which makes 201 messages.
  EXPECT_EQ(chain->handled.load(), 201);

  // Unhandled messages climb to the looper; the preferred handler gets
  // messages posted with a null handler.
  EXPECT_EQ(looper->PostMessage('up  ', chain), B_OK);
  ASSERT_TRUE(looper->Lock());
  looper->SetPreferredHandler(chain);
  looper->Unlock();
  BMessage toPreferred('chn1');
  // A null handler with a looper names the looper's preferred handler. The message has no left, so
  // the count rises by one to 202.
  EXPECT_EQ(BMessenger(nullptr, looper).SendMessage(&toPreferred), B_OK);
  ASSERT_TRUE(platform::wait_until_idle());
  EXPECT_EQ(chain->handled.load(), 202);
  {
    std::lock_guard<std::mutex> lock(looper->mutex);
    // Just 'up  ' got this far; the 'chn1' messages stopped at chain.
    ASSERT_EQ(looper->deliveries.size(), 1u);
    EXPECT_EQ(looper->deliveries[0].what, (uint32)'up  ');
  }

  // A handler removed before its message is handled gets nothing.
  ASSERT_TRUE(looper->Lock());
  // Posted and removed under one lock, so the looper cannot handle the message in between.
  looper->PostMessage('chn1', chain);
  EXPECT_TRUE(looper->RemoveHandler(chain));
  looper->Unlock();
  ASSERT_TRUE(platform::wait_until_idle());
  EXPECT_EQ(chain->handled.load(), 202);
  BLooper* target = nullptr;
  EXPECT_EQ(toChain.Target(&target), nullptr);
  // Once removed, the handler is the test's to delete. The idle wait above makes sure the message
  // aimed at it has been dealt with first.
  delete chain;
  quitFromOutside(looper);
  quitFromOutside(other);
}

TEST(Looper, MessengerChecksItsArguments) {
  status_t result;
  BHandler loose;
  // The handler belongs to no looper, so there is nowhere to deliver to. Sending then fails with
  // the same code as for a looper that has gone.
  BMessenger toLoose(&loose, nullptr, &result);
  EXPECT_EQ(result, B_BAD_HANDLER);
  EXPECT_FALSE(toLoose.IsValid());
  EXPECT_EQ(toLoose.SendMessage('none'), B_BAD_PORT_ID);
  BMessenger empty(nullptr, nullptr, &result);
  EXPECT_EQ(result, B_BAD_VALUE);
  BLooper* a = new BLooper("a");
  BLooper* b = new BLooper("b");
  // A looper is its own handler, so a does not belong to b.
  BMessenger mismatched(a, b, &result);
  EXPECT_EQ(result, B_MISMATCHED_VALUES);
  BMessenger toA(a, nullptr, &result);
  EXPECT_EQ(result, B_OK);
  EXPECT_TRUE(toA.IsValid());
  EXPECT_EQ(toA, BMessenger(a));
  EXPECT_NE(toA, BMessenger(b));
  BLooper* found = nullptr;
  // The handler and the looper found are the same object, as a was given as the handler.
  EXPECT_EQ(toA.Target(&found), a);
  EXPECT_EQ(found, a);
  // Neither looper was run, so both are still locked by this thread and Quit deletes them at once.
  a->Quit();
  b->Quit();
  EXPECT_FALSE(toA.IsValid());
}

TEST(Idle, PredicatesOfOtherThreadsCount) {
  std::atomic<bool> busy{true};
  std::atomic<int> asked{0};
  // The predicate refers to locals of this test, so it must be removed before they go out of
  // scope.
  int32 id = platform::add_idle_predicate([&] {
    asked++;
    return !busy.load();
  });
  // The limit is in microseconds: after 30 ms with the predicate still saying busy, the wait gives
  // up with false.
  EXPECT_FALSE(platform::wait_until_idle(30000));
  // The other thread becomes idle once the wait below has asked it.
  const int askedBefore = asked;
  testsupport::BoundedThread worker("the thread becoming idle", [&] {
    // Waiting for asked to rise keeps busy set until the waiter has seen it, so the wait below has
    // to be ended by the notification.
    EXPECT_TRUE(testsupport::waitUntil(
        10, [&] { return asked > askedBefore; }, std::chrono::milliseconds(1)))
        << "waited 10 s for the waiter to ask whether the thread was idle; it had not";
    // Cleared before the notification, so that a waiter asking again finds the thread idle.
    busy = false;
    platform::idle_state_changed();
  });
  EXPECT_TRUE(platform::wait_until_idle()) << platform::busy_text();
  ASSERT_TRUE(worker.joinWithin(10)) << "the thread had not become idle in 10 s";
  platform::remove_idle_predicate(id);
}

// Periodic work on the looper's thread, as a window's pulse does it.
class Ticker : public BLooper {
 public:
  Ticker() : BLooper("ticker") {}
  // Gives the absolute time of the next tick, not a delay. Without a period there is none, and the
  // loop may wait for messages without limit.
  bigtime_t NextTimedWork() override {
    std::lock_guard<std::mutex> lock(mutex);
    return period > 0 ? last + period : B_INFINITE_TIMEOUT;
  }
  void DoTimedWork() override {
    EXPECT_TRUE(IsLocked());
    EXPECT_EQ(find_thread(nullptr), Thread());
    std::lock_guard<std::mutex> lock(mutex);
    // Counted from now and not from the time the tick was due, so several missed periods make one
    // tick.
    last = system_time();
    ticks++;
  }
  void SetPeriod(bigtime_t newPeriod) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      period = newPeriod;
      // Restarts the count, so the first tick comes one full period after the call.
      last = system_time();
    }
    // The loop may be waiting on the old due time, or on none, and has to ask NextTimedWork again.
    // The mutex is released first because that method takes it too.
    WakeLoop();
  }
  int Ticks() {
    std::lock_guard<std::mutex> lock(mutex);
    return ticks;
  }

 private:
  // Guards period, last and ticks, which the test thread and the looper's thread share.
  std::mutex mutex;
  bigtime_t period = 0, last = 0;
  int ticks = 0;
};

// Advancing the clock wakes the loop, and the platform is not idle until
// the work that came due is done: no test needs to sleep.
TEST(Looper, TimedWorkRunsOnVirtualTime) {
  platform::ScopedVirtualClock clock(1000000);
  Ticker* ticker = new Ticker;
  ticker->Run();
  ticker->SetPeriod(100000);
  // Time starts at 1000000, so the first tick is due at 1100000. The second is not there at
  // 1199999 but is at 1200000. The jump to 1450000 gives a single tick and moves the next one to
  // 1550000, which the last two steps reach one microsecond at the end.
  const struct {
    bigtime_t advance;
    int ticks;
  } steps[] = {{0, 0},
               {100000, 1},
               {99999, 1},
               {1, 2},
               // Periods missed while nothing advanced give one tick.
               {250000, 3},
               {99999, 3},
               {1, 4}};
  for (const auto& step : steps) {
    clock.Advance(step.advance);
    EXPECT_TRUE(platform::wait_until_idle());
    EXPECT_EQ(ticker->Ticks(), step.ticks) << "at " << system_time();
  }
  quitFromOutside(ticker);
}

TEST(Looper, AutolockOnALooper) {
  BLooper* looper = new BLooper("autolocked");
  looper->Run();
  {
    BAutolock lock(looper);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(looper->IsLocked());
  }
  // The lock went with the scope; quitFromOutside then takes its own.
  EXPECT_FALSE(looper->IsLocked());
  quitFromOutside(looper);
}

}  // namespace
