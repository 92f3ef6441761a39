// BInvoker: a message and a target; Invoke() posts a copy of the message to
// the target's looper.
//
// Ownership: the invoker owns its message (SetMessage deletes the previous
// one) and never owns its target. The target is kept as a messenger, so an
// invoker may outlive its target: Invoke then fails with the messenger's
// status and nothing else happens. Invoke may be called from any thread;
// the post is asynchronous and keeps the looper's order.
#pragma once

#include <Messenger.h>
#include <OS.h>

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
 public:
  BInvoker();
  // Takes the message; a null handler with a looper means the looper's
  // preferred handler.
  BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
  BInvoker(BMessage* message, BMessenger target);
  virtual ~BInvoker();

  BInvoker(const BInvoker&) = delete;
  BInvoker& operator=(const BInvoker&) = delete;

  virtual status_t SetMessage(BMessage* message);
  BMessage* Message() const;
  uint32 Command() const;

  // B_BAD_HANDLER when the handler belongs to no looper (the target is then
  // cleared), B_MISMATCHED_VALUES when it is not the looper's.
  virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
  virtual status_t SetTarget(BMessenger messenger);
  BHandler* Target(BLooper** looper = nullptr) const;
  BMessenger Messenger() const;

  // Posts a copy of `message` (the invoker's own when null) to the target.
  // B_BAD_VALUE without a message; the messenger's status otherwise.
  virtual status_t Invoke(BMessage* message = nullptr);

 private:
  BMessage* fMessage = nullptr;
  BMessenger fMessenger;
};
