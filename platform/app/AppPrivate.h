// Between the application kit's own files: the registry of handler tokens
// and loopers, and the activity count behind Idle.h.
#pragma once

#include <OS.h>

#include <condition_variable>
#include <memory>
#include <mutex>

class BHandler;
class BLooper;
class BMessage;

namespace platform {

class LockCore;

// The quit that Quit() posts from another thread travels through the queue
// (so the messages before it are handled first) under a token no handler
// has.
const uint32 kQuitMessage = '_QIT';
const int32 kQuitToken = -2;

// Handlers get a token for life; messages and messengers name them by it.
int32 register_handler(BHandler* handler);
void unregister_handler(int32 token);
// The handler of a token, or null. The caller keeps it alive by other means
// (it holds the handler's looper locked).
BHandler* handler_for_token(int32 token);

// Loopers get an id for life and stay in the registry until destroyed.
int32 register_looper(BLooper* looper, std::shared_ptr<LockCore> lock);
void unregister_looper(int32 id);
void set_looper_thread(int32 id, thread_id thread);
// The lock of a living looper, by address; null once it is gone.
std::shared_ptr<LockCore> looper_lock(const BLooper* looper);
std::shared_ptr<LockCore> looper_lock_by_id(int32 id, BLooper** looper);
bool looper_exists(int32 id);
BLooper* looper_for_thread(thread_id thread);
// Where the reply to a delivered message goes: a sender waiting in
// BMessenger::SendMessage (the reply lands in `reply`, `done` is set and
// `cv` notified) or, when no one waits, a handler's address the reply is
// posted to. Shared by the sender and the delivered message, so a late
// reply after the sender gave up lands harmlessly.
struct ReplyTarget {
  bool waiting = false;
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::unique_ptr<BMessage> reply;
  int32 looperId = -1;  // the asynchronous return address
  int32 token = -1;
};

// Posts a copy of the message to a living looper (B_BAD_PORT_ID when gone);
// the copy carries `replyTo` when given.
status_t post_to_looper(int32 id, const BMessage& message, int32 token, bool preferred,
                        std::shared_ptr<ReplyTarget> replyTo = nullptr);
// The thread of a living looper (-1 when gone or not running).
thread_id looper_thread(int32 id);

// Messages posted and not yet handled, plus loopers doing timed work.
void activity_begin();
void activity_end(int32 count = 1);

}  // namespace platform
