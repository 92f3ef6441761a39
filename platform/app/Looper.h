// BLooper: a thread with a message queue. Messages posted from any thread
// are handled one at a time, in the order they were posted, on the looper's
// own thread, with the looper locked.
//
// Life cycle. The constructor leaves the looper locked by the constructing
// thread; Run() starts the thread and gives that lock up. Lock() is
// recursive for the thread that holds it and returns false for a looper
// that no longer exists (every looper is in a registry that Lock consults
// before touching the object). Quit() needs the lock:
//  - called on the looper's thread (from a hook) the loop ends after the
//    current message, and the looper deletes itself on its thread;
//  - called from another thread it posts the quit to the looper, gives up
//    the caller's lock levels and waits until the looper's thread has
//    deleted the looper and ended, so destructor hooks (a window's views
//    being detached) run on the looper's thread; from the quit on, other
//    threads' Lock() waits and then fails when the looper is gone;
//  - on a looper that was never run it deletes the looper at once.
// After Quit() the caller must not touch the looper; an Unlock() that
// follows anyway is ignored.
//
// DispatchMessage(message, handler) on a looper that was never run simply
// calls the handler's MessageReceived on the caller's thread.
#pragma once

#include <ClockSource.h>
#include <Handler.h>
#include <OS.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class BMessage;

namespace platform {
class LockCore;
struct ReplyTarget;
}  // namespace platform

#define B_LOOPER_PORT_DEFAULT_CAPACITY 100

class BLooper : public BHandler {
 public:
  explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY,
                   int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
  ~BLooper() override;

  // Posting (any thread; the looper need not be locked). The message is
  // copied. PostMessage(message) targets the looper itself; with a handler
  // argument the message goes to that handler, which must belong to this
  // looper (else B_MISMATCHED_VALUES), and a null handler means the
  // preferred handler. The reply handler is accepted for compatibility.
  status_t PostMessage(uint32 command);
  status_t PostMessage(BMessage* message);
  status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
  status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

  // Handles B_QUIT_REQUESTED aimed at the looper itself (QuitRequested(),
  // then Quit() when it agrees) and gives every other message to the
  // handler's MessageReceived.
  virtual void DispatchMessage(BMessage* message, BHandler* handler);
  void MessageReceived(BMessage* message) override;

  // The message being dispatched by the looper's thread, or null. The
  // looper deletes it after dispatch unless it was detached.
  BMessage* CurrentMessage() const;
  BMessage* DetachCurrentMessage();

  void AddHandler(BHandler* handler);
  bool RemoveHandler(BHandler* handler);
  int32 CountHandlers() const;
  int32 IndexOf(BHandler* handler) const;
  void SetPreferredHandler(BHandler* handler);

  virtual thread_id Run();
  virtual void Quit();
  virtual bool QuitRequested();

  bool Lock();
  void Unlock();
  // True when the calling thread holds the lock.
  bool IsLocked() const;
  status_t LockWithTimeout(bigtime_t timeout);
  thread_id Thread() const;
  thread_id LockingThread() const;
  int32 CountLocks() const;
  int32 CountLockRequests() const;

  static BLooper* LooperForThread(thread_id thread);

  // A looper's memory is never given back: once destroyed it keeps the
  // vtable pointer of the object it was, so that a call through a stale
  // pointer (Lock() on a window that has quit) reaches the registry check
  // and fails cleanly, and no new looper can take its address.
  static void* operator new(size_t size);
  static void operator delete(void* memory, size_t size);

  // Platform extension (any thread): deletes every queued message whose
  // `what` is `command`, at once, and answers how many went. A game drops
  // the keys typed while it showed a title this way; the message being
  // dispatched is not touched.
  int32 _RemoveQueuedMessages(uint32 command);
  // Platform extension: the looper's id in the registry (never reused).
  int32 _Id() const { return fId; }
  // Platform extension: queues a copy of the message for the handler of
  // that token (or the preferred handler); B_BAD_PORT_ID once the loop has
  // ended.
  // The queued copy carries `replyTo` (where its reply goes) when given.
  status_t _Post(const BMessage& message, int32 handlerToken, bool preferred,
                 std::shared_ptr<platform::ReplyTarget> replyTo = nullptr);
  // Platform extension, on the looper's thread inside a handler: from
  // Begin to End the thread waits for the user (a modal alert, a menu), and
  // neither the handler nor the messages queued meanwhile keep the platform
  // from being idle (Idle.h).
  void _BeginUserWait();
  void _EndUserWait();

 protected:
  // Platform extension for loopers that do periodic work on their own thread
  // (a window's pulse). Before every wait the loop asks NextTimedWork() for
  // the system_time() at which work is due next (B_INFINITE_TIMEOUT for
  // none); once that time has come it calls DoTimedWork() with the looper
  // locked before it takes the next message. WakeLoop() (any thread) makes a waiting loop ask
  // again, after the period changed. NextTimedWork() is called without the
  // looper locked. Under a test's clock, work that has come due keeps the
  // platform from being idle until it is done (ClockSource.h).
  virtual bigtime_t NextTimedWork();
  virtual void DoTimedWork();
  void WakeLoop();

  // Platform extension for BApplication: runs the message loop on the
  // calling thread until Quit(); `deleteWhenDone` deletes the looper at the
  // end (a looper's own thread does; the application's main thread not).
  void _RunLoop(bool deleteWhenDone);
  // Marks the looper as running on `thread` (the application's Run).
  void _SetThread(thread_id thread);
  // Gives up the lock the constructor took: the caller's level, or the
  // constructing thread's single level when Run() is called elsewhere.
  void _ReleaseConstructorLock();

 private:
  friend class BMessenger;
  friend class BApplication;

  BMessage* _NextMessage(bool* timedWork);
  void _DiscardQueue();
  static int32 _LoopEntry(void* looper);

  int32 fId;
  std::shared_ptr<platform::LockCore> fLock;
  std::atomic<thread_id> fThread{-1};
  int32 fPriority;
  std::atomic<bool> fRunCalled{false};
  thread_id fConstructedBy;

  mutable std::mutex fQueueMutex;
  std::condition_variable fQueueCv;
  std::deque<BMessage*> fQueue;
  bool fWake = false;
  bool fQuitPosted = false;
  bool fLoopEnded = false;
  bool fUserWaiting = false;  // queued messages are not counted as activity
  // The due time of the timed work as the loop last asked for it; 0 (due
  // now) after WakeLoop until the loop asks again. Set under fQueueMutex.
  platform::DeadlineWatch fDueWatch;

  bool fQuitting = false;  // looper thread only
  BMessage* fCurrentMessage = nullptr;
  std::vector<BHandler*> fHandlers;
  BHandler* fPreferred = nullptr;
};
