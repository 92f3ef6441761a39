// BMessenger: names a handler in a looper (or a looper's preferred handler)
// by id, so it can be kept and used from any thread after the target is
// gone: IsValid() turns false once the target's looper has quit, and
// sending then fails with B_BAD_PORT_ID (B_BAD_HANDLER for a handler that
// was deleted or left its looper, found at delivery).
#pragma once

#include <OS.h>

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
 public:
  BMessenger();
  // A handler (in its looper) or, with a null handler, the looper's
  // preferred handler. `result`: B_OK, B_BAD_HANDLER (handler in no
  // looper), B_MISMATCHED_VALUES (handler not in that looper), B_BAD_VALUE
  // (neither given).
  BMessenger(const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
  BMessenger(const BMessenger& other) = default;
  BMessenger& operator=(const BMessenger& other) = default;
  ~BMessenger() = default;

  // The target handler and its looper (null when the target is the
  // preferred handler or gone).
  BHandler* Target(BLooper** looper) const;
  bool LockTarget() const;

  // Asynchronous: the message is copied into the target's queue; its
  // reply, if the target sends one, goes to `replyTo` (a handler in a
  // looper), else nowhere.
  status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
  status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
                       bigtime_t timeout = B_INFINITE_TIMEOUT) const;
  // Synchronous: waits until the target answers (BMessage::SendReply) and
  // copies the answer into `reply`; a target that drops the message
  // unanswered answers B_NO_REPLY. B_TIMED_OUT after `replyTimeout`
  // (`deliveryTimeout` is accepted: queues are never full), B_WOULD_BLOCK
  // when called on the target looper's own thread (it could never answer),
  // B_BAD_PORT_ID when the target is gone.
  status_t SendMessage(uint32 command, BMessage* reply) const;
  status_t SendMessage(BMessage* message, BMessage* reply,
                       bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
                       bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

  bool IsValid() const;

  bool operator==(const BMessenger& other) const;
  bool operator!=(const BMessenger& other) const { return !(*this == other); }

 private:
  int32 fLooperId = -1;
  int32 fHandlerToken = -1;
  bool fPreferred = false;
};
