// BMessenger: a looper id and a handler token, resolved at every use.
#include <Messenger.h>

#include <Handler.h>
#include <LockCore.h>
#include <Looper.h>
#include <Message.h>

#include <ClockSource.h>

#include "AppPrivate.h"

#include <unistd.h>

// Addresses a handler by looper id and handler token, never by a stored pointer, and asks the
// registry afresh on each use. The other constructor fills in these numbers, and the sending calls
// pass them to post_to_looper. The synchronous send also shares a ReplyTarget with the receiving
// side and sleeps on it until it is marked done or the deadline passes.
BMessenger::BMessenger() {}

// On failure the members keep their defaults, so the looper id stays -1 and later sends return
// B_BAD_PORT_ID.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result) {
  status_t status = B_OK;
  if (handler != nullptr) {
    BLooper* owner = handler->Looper();
    if (owner == nullptr)
      status = B_BAD_HANDLER;
    else if (looper != nullptr && looper != owner)
      status = B_MISMATCHED_VALUES;
    else {
      fLooperId = owner->_Id();
      fHandlerToken = handler->_Token();
    }
  } else if (looper != nullptr) {
    fLooperId = looper->_Id();
    fPreferred = true;
  } else {
    status = B_BAD_VALUE;
  }
  if (result != nullptr) *result = status;
}

BHandler* BMessenger::Target(BLooper** looper) const {
  BLooper* found = nullptr;
  std::shared_ptr<platform::LockCore> lock = platform::looper_lock_by_id(fLooperId, &found);
  if (looper != nullptr) *looper = lock ? found : nullptr;
  if (!lock || fPreferred) return nullptr;
  BHandler* handler = platform::handler_for_token(fHandlerToken);
  // A handler that now sits in another looper counts as gone: the result is null although *looper
  // has been set.
  return handler != nullptr && handler->Looper() == found ? handler : nullptr;
}

bool BMessenger::LockTarget() const {
  // The shared pointer keeps the lock object alive after the registry lets go of its mutex, so
  // waiting in Acquire does not block the registry. On true the caller holds the looper's lock and
  // must release it.
  std::shared_ptr<platform::LockCore> lock = platform::looper_lock_by_id(fLooperId, nullptr);
  return lock && lock->Acquire() == B_OK;
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const {
  BMessage message(command);
  return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo,
                                 bigtime_t /*timeout*/) const {
  if (message == nullptr) return B_BAD_VALUE;
  if (fLooperId < 0) return B_BAD_PORT_ID;
  std::shared_ptr<platform::ReplyTarget> address;
  if (replyTo != nullptr && replyTo->Looper() != nullptr) {
    address = std::make_shared<platform::ReplyTarget>();
    address->looperId = replyTo->Looper()->_Id();
    address->token = replyTo->_Token();
  }
  return platform::post_to_looper(fLooperId, *message, fPreferred ? -1 : fHandlerToken, fPreferred,
                                  std::move(address));
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const {
  BMessage message(command);
  return SendMessage(&message, reply);
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t /*deliveryTimeout*/,
                                 bigtime_t replyTimeout) const {
  if (message == nullptr || reply == nullptr) return B_BAD_VALUE;
  if (fLooperId < 0) return B_BAD_PORT_ID;
  // A looper that is gone yields -1 here, and the post below then reports B_BAD_PORT_ID.
  if (platform::looper_thread(fLooperId) == find_thread(nullptr)) return B_WOULD_BLOCK;
  // Shared, because after a timeout this call returns while the receiving side may still hold the
  // target and its mutex.
  auto target = std::make_shared<platform::ReplyTarget>();
  target->waiting = true;
  const status_t posted = platform::post_to_looper(
      fLooperId, *message, fPreferred ? -1 : fHandlerToken, fPreferred, target);
  if (posted != B_OK) return posted;
  const bigtime_t deadline = platform::deadline_after(replyTimeout);
  std::unique_lock<std::mutex> lock(target->mutex);
  // The deadline is fixed once, so early wakeups do not lengthen the wait. done is tested again
  // after a timeout, so an answer arriving just at the deadline still counts.
  while (!target->done) {
    if (platform::clock_wait_until(target->cv, lock, deadline) && !target->done) return B_TIMED_OUT;
  }
  *reply = *target->reply;
  return B_OK;
}

bool BMessenger::IsValid() const { return fLooperId >= 0 && platform::looper_exists(fLooperId); }

bool BMessenger::operator==(const BMessenger& other) const {
  // Messengers that were never set, or failed to construct, compare equal to each other.
  return fLooperId == other.fLooperId && fHandlerToken == other.fHandlerToken &&
         fPreferred == other.fPreferred;
}
