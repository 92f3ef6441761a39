// BLooper: the message loop, its queue, its lock and its quitting.
#include <Looper.h>

#include <Autolock.h>
#include <ClockSource.h>
#include <LockCore.h>
#include <Message.h>

#include "AppPrivate.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace {

using platform::kQuitMessage;
using platform::kQuitToken;

// Messages are copied onto fQueue by _Post(), taken off by _NextMessage(), which also reports
// timed work that is due, and handled by _RunLoop() under the looper's lock. The queue and its
// flags have a mutex of their own, so posting does not wait for a handler to finish. Each turn of
// the loop is matched by a begin and an end in the activity count. Locking goes through a registry
// instead of the object, which lets it fail for a looper that is gone.
void unlockLooper(void* looper) { static_cast<BLooper*>(looper)->Unlock(); }

// Loopers being deleted on this thread with the vtable pointer each had as
// a whole object: taken before the destructors run when a looper deletes
// itself, otherwise BLooper's, taken in ~BLooper. A list, since a
// destructor may delete other loopers.
struct Dying {
  BLooper* looper;
  void* vptr;
};
thread_local std::vector<Dying> tDying;

void rememberVptr(BLooper* looper) {
  // The first entry wins: deleteLooper() records the pointer of the whole object, and the later
  // call from ~BLooper, which sees BLooper's own, must not replace it.
  for (const Dying& dying : tDying)
    if (dying.looper == looper) return;
  Dying dying{looper, nullptr};
  memcpy(&dying.vptr, static_cast<void*>(looper), sizeof dying.vptr);
  tDying.push_back(dying);
}

void deleteLooper(BLooper* looper) {
  rememberVptr(looper);
  delete looper;
}

std::mutex gKeptMutex;
std::vector<void*>* gKept = new std::vector<void*>;  // reachable: not a leak

}  // namespace

BAutolock::BAutolock(BLooper* looper)
    : fObject(looper), fUnlock(&unlockLooper), fLocked(looper != nullptr && looper->Lock()) {}

BAutolock::BAutolock(BLooper& looper) : BAutolock(&looper) {}

BLooper::BLooper(const char* name, int32 priority, int32 /*portCapacity*/)
    : BHandler(name), fLock(std::make_shared<platform::LockCore>()), fPriority(priority) {
  // Locked by the constructing thread until Run(), before anyone can find it.
  fConstructedBy = find_thread(nullptr);
  fLock->Acquire();
  fId = platform::register_looper(this, fLock);
  fLooper = this;
  // The looper is its own first handler, so CountHandlers() starts at 1 and IndexOf(this) is 0.
  fHandlers.push_back(this);
}

void* BLooper::operator new(size_t size) { return ::operator new(size); }

void BLooper::operator delete(void* memory, size_t size) {
  char* start = static_cast<char*>(memory);
  for (auto dying = tDying.begin(); dying != tDying.end(); ++dying) {
    char* object = reinterpret_cast<char*>(static_cast<void*>(dying->looper));
    // The BLooper part may lie anywhere inside the block being deleted, so a range is tested, not
    // equality. With 8-byte pointers, a looper at offset 16 of a 200-byte block matches, since 16
    // + 8 <= 200.
    if (object >= start && object + sizeof(void*) <= start + size) {
      memcpy(object, &dying->vptr, sizeof dying->vptr);
      tDying.erase(dying);
      break;
    }
  }
  std::lock_guard<std::mutex> lock(gKeptMutex);
  // The block stays allocated, so memory grows by the size of each looper deleted.
  gKept->push_back(memory);
}

BLooper::~BLooper() {
  rememberVptr(this);
  // The order matters: unregistering makes new lookups fail, and Kill() then deals with threads
  // that had already found the lock.
  platform::unregister_looper(fId);
  fLock->Kill();
  {
    std::lock_guard<std::mutex> lock(fQueueMutex);
    // Set before the queue is emptied, so a post arriving in between is refused and not left
    // behind.
    fLoopEnded = true;
  }
  _DiscardQueue();
  for (BHandler* handler : fHandlers) {
    if (handler == this) continue;
    // Handlers are not owned: they are detached, not deleted, and lose their links to this looper.
    handler->fLooper = nullptr;
    if (handler->fNextHandler == this) handler->fNextHandler = nullptr;
  }
  fHandlers.clear();
  fLooper = nullptr;
  delete fCurrentMessage;
  fCurrentMessage = nullptr;
}

status_t BLooper::PostMessage(uint32 command) {
  BMessage message(command);
  return _Post(message, _Token(), false);
}

status_t BLooper::PostMessage(BMessage* message) {
  if (message == nullptr) return B_BAD_VALUE;
  return _Post(*message, _Token(), false);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo) {
  BMessage message(command);
  return PostMessage(&message, handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* /*replyTo*/) {
  if (message == nullptr) return B_BAD_VALUE;
  // The preferred handler is chosen at dispatch, so a change made after posting still counts.
  if (handler == nullptr) return _Post(*message, -1, true);
  if (handler->Looper() != this) return B_MISMATCHED_VALUES;
  // Queued by token, not by pointer, so a handler deleted before dispatch is not called.
  return _Post(*message, handler->_Token(), false);
}

status_t BLooper::_Post(const BMessage& message, int32 handlerToken, bool preferred,
                        std::shared_ptr<platform::ReplyTarget> replyTo) {
  BMessage* copy = new BMessage(message);
  copy->fTargetToken = handlerToken;
  copy->fPreferredTarget = preferred;
  copy->fReplyTo = std::move(replyTo);
  std::lock_guard<std::mutex> lock(fQueueMutex);
  if (fLoopEnded) {
    delete copy;
    return B_BAD_PORT_ID;
  }
  // Counted before the mutex is released, so the loop cannot finish the message first. During a
  // user wait it stays uncounted, and _EndUserWait() adds whatever is still queued.
  if (!fUserWaiting) platform::activity_begin();
  fQueue.push_back(copy);
  // Notified under the lock: once it is released the looper may be gone.
  platform::notify_waiters(fQueueCv);
  return B_OK;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler) {
  if (handler == nullptr) handler = this;
  if (message->what == B_QUIT_REQUESTED && handler == this) {
    if (QuitRequested()) Quit();
    // Quit() deletes a looper that was never run, so nothing may touch the object after it.
    return;
  }
  handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message) { BHandler::MessageReceived(message); }

BMessage* BLooper::CurrentMessage() const { return fCurrentMessage; }

BMessage* BLooper::DetachCurrentMessage() {
  BMessage* message = fCurrentMessage;
  // Clearing the field hands the message to the caller, since _RunLoop() deletes whatever it still
  // finds there.
  fCurrentMessage = nullptr;
  return message;
}

void BLooper::AddHandler(BHandler* handler) {
  if (handler == nullptr || handler->Looper() != nullptr) return;
  handler->fLooper = this;
  // A next handler chosen before the handler was added is kept.
  if (handler->fNextHandler == nullptr) handler->fNextHandler = this;
  fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler) {
  if (handler == nullptr || handler == this || handler->Looper() != this) return false;
  fHandlers.erase(std::remove(fHandlers.begin(), fHandlers.end(), handler), fHandlers.end());
  handler->fLooper = nullptr;
  if (handler->fNextHandler == this) handler->fNextHandler = nullptr;
  if (fPreferred == handler) fPreferred = nullptr;
  return true;
}

int32 BLooper::CountHandlers() const { return (int32)fHandlers.size(); }

int32 BLooper::IndexOf(BHandler* handler) const {
  auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
  return found == fHandlers.end() ? -1 : (int32)(found - fHandlers.begin());
}

void BLooper::SetPreferredHandler(BHandler* handler) {
  // A handler of another looper counts as none, and preferred messages then go to the looper
  // itself.
  fPreferred = handler != nullptr && handler->Looper() == this ? handler : nullptr;
}

thread_id BLooper::Run() {
  if (fRunCalled) {
    fprintf(stderr, "BLooper::Run: the looper \"%s\" is already running\n",
            Name() != nullptr ? Name() : "");
    return fThread;
  }
  thread_id thread =
      spawn_thread(_LoopEntry, Name() != nullptr ? Name() : "looper", fPriority, this);
  // On failure the constructor's lock is still held and fRunCalled still false, so Run() can be
  // tried again.
  if (thread < 0) return thread;
  _SetThread(thread);
  _ReleaseConstructorLock();
  // Resumed last, so fThread is set and the constructor's lock given up before the loop begins.
  resume_thread(thread);
  return thread;
}

int32 BLooper::_LoopEntry(void* looper) {
  static_cast<BLooper*>(looper)->_RunLoop(true);
  return 0;
}

void BLooper::Quit() {
  // This reference keeps the lock alive after the looper has been deleted.
  std::shared_ptr<platform::LockCore> lock = platform::looper_lock(this);
  if (!lock) return;
  if (!lock->HeldByCaller()) {
    fprintf(stderr, "BLooper::Quit: the looper must be locked first\n");
    if (lock->Acquire() != B_OK) return;
  }
  if (!fRunCalled) {
    deleteLooper(this);
    return;
  }
  thread_id thread = fThread;
  if (find_thread(nullptr) == thread) {
    // Only a flag is set: the handler goes on running on a live looper, and _RunLoop() stops once
    // it returns.
    fQuitting = true;
    return;
  }
  BMessage quit(kQuitMessage);
  // Posted while the lock is held, so the looper's thread cannot delete the object first. Messages
  // queued earlier are still handled before the quit.
  _Post(quit, kQuitToken, false);
  // Only the looper's thread may lock it from here on: a thread waiting in
  // Lock() must not take the lock the caller gives up (the looper's thread
  // would wait for it, and this thread for the looper's); it fails once
  // the looper is gone.
  lock->ReserveFor(thread);
  // Every level must go: a caller with 3 levels that released one would still hold 2, and the wait
  // below would never end.
  lock->ReleaseAll();
  wait_for_thread(thread, nullptr);
}

bool BLooper::QuitRequested() { return true; }

bool BLooper::Lock() {
  // The local reference keeps the lock valid while this thread waits, even if the looper is
  // destroyed meanwhile.
  std::shared_ptr<platform::LockCore> lock = platform::looper_lock(this);
  return lock && lock->Acquire() == B_OK;
}

void BLooper::Unlock() {
  std::shared_ptr<platform::LockCore> lock = platform::looper_lock(this);
  if (lock) lock->Release();
}

bool BLooper::IsLocked() const {
  std::shared_ptr<platform::LockCore> lock = platform::looper_lock(this);
  return lock && lock->HeldByCaller();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout) {
  std::shared_ptr<platform::LockCore> lock = platform::looper_lock(this);
  if (!lock) return B_BAD_VALUE;
  if (timeout <= 0) return lock->Acquire(B_INFINITE_TIMEOUT, true);
  return lock->Acquire(platform::deadline_after(timeout));
}

thread_id BLooper::Thread() const { return fThread; }

thread_id BLooper::LockingThread() const {
  std::shared_ptr<platform::LockCore> lock = platform::looper_lock(this);
  return lock ? lock->Owner() : -1;
}

int32 BLooper::CountLocks() const {
  std::shared_ptr<platform::LockCore> lock = platform::looper_lock(this);
  return lock ? lock->Count() : 0;
}

int32 BLooper::CountLockRequests() const {
  std::shared_ptr<platform::LockCore> lock = platform::looper_lock(this);
  return lock ? lock->Requests() : 0;
}

BLooper* BLooper::LooperForThread(thread_id thread) { return platform::looper_for_thread(thread); }

int32 BLooper::_RemoveQueuedMessages(uint32 command) {
  std::deque<BMessage*> removed;
  {
    std::lock_guard<std::mutex> lock(fQueueMutex);
    for (auto it = fQueue.begin(); it != fQueue.end();) {
      if ((*it)->what == command) {
        removed.push_back(*it);
        it = fQueue.erase(it);
      } else {
        ++it;
      }
    }
    // Removing 3 messages lowers the count by 3, except during a user wait, when queued messages
    // are not in the count.
    if (!removed.empty() && !fUserWaiting) platform::activity_end((int32)removed.size());
  }
  // Deleted after the mutex is released, so posting threads do not wait for the destructors.
  for (BMessage* message : removed) delete message;
  return (int32)removed.size();
}

void BLooper::_BeginUserWait() {
  std::lock_guard<std::mutex> lock(fQueueMutex);
  if (fUserWaiting) return;
  fUserWaiting = true;
  // The message being handled and those waiting behind it.
  platform::activity_end(1 + (int32)fQueue.size());
}

void BLooper::_EndUserWait() {
  std::lock_guard<std::mutex> lock(fQueueMutex);
  if (!fUserWaiting) return;
  fUserWaiting = false;
  // Runs once more than there are queued messages, to count the one being handled: with 2 queued,
  // i goes from 0 to 2 and adds 3.
  for (size_t i = 0; i <= fQueue.size(); i++) platform::activity_begin();
}

bigtime_t BLooper::NextTimedWork() { return B_INFINITE_TIMEOUT; }

void BLooper::DoTimedWork() {}

void BLooper::WakeLoop() {
  std::lock_guard<std::mutex> lock(fQueueMutex);
  fWake = true;
  // Until the running loop has asked again, work may be due at once.
  if (fRunCalled && !fLoopEnded) fDueWatch.Set(0);
  platform::notify_waiters(fQueueCv);
}

void BLooper::_SetThread(thread_id thread) {
  fThread = thread;
  fRunCalled = true;
  platform::set_looper_thread(fId, thread);
}

// From here on the loop takes the lock per message.
void BLooper::_ReleaseConstructorLock() {
  if (fLock->HeldByCaller())
    fLock->Release();
  else
    fLock->ReleaseSingleLevelOf(fConstructedBy);
}

BMessage* BLooper::_NextMessage(bool* timedWork) {
  *timedWork = false;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(fQueueMutex);
      // Cleared before asking: a WakeLoop() during NextTimedWork(), which runs without the mutex,
      // sets it again and causes another round instead of being lost.
      fWake = false;
    }
    bigtime_t due = NextTimedWork();
    std::unique_lock<std::mutex> lock(fQueueMutex);
    // Stays set after the work has come due, until the loop asks again.
    if (!fWake) fDueWatch.Set(due);
    while (!fWake) {
      // Due work goes ahead of queued messages: with due at 5000 and the time at 5001, null is
      // returned even if messages wait. NextTimedWork() must therefore move on after the work, or
      // messages are never taken.
      if (due != B_INFINITE_TIMEOUT && system_time() >= due) {
        *timedWork = true;
        return nullptr;
      }
      if (!fQueue.empty()) {
        BMessage* message = fQueue.front();
        fQueue.pop_front();
        return message;
      }
      // Whatever ends the wait, the loop tests the flag, the time and the queue again, so a
      // spurious wakeup does no harm.
      platform::clock_wait_until(fQueueCv, lock, due);
    }
  }
}

void BLooper::_RunLoop(bool deleteWhenDone) {
  for (;;) {
    bool timedWork;
    BMessage* message = _NextMessage(&timedWork);
    // Timed work was never posted, so it is counted here, and one activity_end() per turn balances
    // both kinds.
    if (timedWork) platform::activity_begin();
    if (fLock->Acquire() != B_OK) {
      // The message is null when timed work was due, which delete accepts.
      delete message;
      platform::activity_end();
      return;
    }
    if (timedWork) {
      DoTimedWork();
    } else if (message->what == kQuitMessage && message->fTargetToken == kQuitToken) {
      // Both `what` and the token must match, so a message posted to a handler with the same
      // `what` does not end the loop.
      fQuitting = true;
      delete message;
    } else {
      BHandler* handler = nullptr;
      if (message->fPreferredTarget) {
        handler = fPreferred != nullptr ? fPreferred : this;
      } else if (message->fTargetToken == _Token()) {
        handler = this;
      } else {
        handler = platform::handler_for_token(message->fTargetToken);
        // A handler that has gone or changed loopers since the post gives null, and its message is
        // deleted without being dispatched.
        if (handler != nullptr && handler->Looper() != this) handler = nullptr;
      }
      fCurrentMessage = message;
      if (handler != nullptr) DispatchMessage(message, handler);
      delete fCurrentMessage;  // null when detached
      fCurrentMessage = nullptr;
    }
    // Leaves with the lock held and this turn still counted; the two endings below settle both.
    if (fQuitting) break;
    platform::activity_end();
    fLock->Release();
  }
  // The message that quit counts as activity until the looper has gone, so
  // that an idle platform has no looper half-way down (a window still
  // listed, its views not yet detached).
  if (deleteWhenDone) {
    // Still locked: hooks of the subclasses' destructors run on this thread.
    deleteLooper(this);
    // The object is gone by now, so only calls that do not use it may follow.
    platform::activity_end();
    return;
  }
  fLock->ReleaseAll();
  {
    std::lock_guard<std::mutex> lock(fQueueMutex);
    fLoopEnded = true;
    // This looper outlives its loop, and with nobody left to do timed work, an old due time must
    // not count as a deadline.
    fDueWatch.Set(B_INFINITE_TIMEOUT);
    platform::notify_waiters(fQueueCv);
  }
  _DiscardQueue();
  platform::activity_end();
}

void BLooper::_DiscardQueue() {
  std::deque<BMessage*> discarded;
  {
    std::lock_guard<std::mutex> lock(fQueueMutex);
    // Swapped out under the mutex, so the messages can be deleted without holding it.
    discarded.swap(fQueue);
  }
  if (!discarded.empty()) platform::activity_end((int32)discarded.size());
  for (BMessage* message : discarded) delete message;
}
