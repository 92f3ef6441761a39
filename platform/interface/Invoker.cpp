// BInvoker: a kept message posted to a messenger on Invoke.
#include <Invoker.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

// Pairs an owned message with a target held as a messenger, and Invoke hands the message to that
// messenger. Setting a target replaces the messenger as a whole, and a failed attempt leaves an
// empty one, not the previous target.
BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : fMessage(message) {
  // Inside a constructor this runs BInvoker's own version, not a subclass override, and its status
  // is dropped.
  SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target) : fMessage(message), fMessenger(target) {}

BInvoker::~BInvoker() { delete fMessage; }

status_t BInvoker::SetMessage(BMessage* message) {
  // Setting the kept message again must not delete it.
  if (message == fMessage) return B_OK;
  delete fMessage;
  fMessage = message;
  return B_OK;
}

BMessage* BInvoker::Message() const { return fMessage; }

uint32 BInvoker::Command() const { return fMessage != nullptr ? fMessage->what : 0; }

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper) {
  if (handler == nullptr && looper == nullptr) {
    fMessenger = BMessenger();
    return B_OK;
  }
  status_t status = B_OK;
  fMessenger = BMessenger(handler, looper, &status);
  if (status != B_OK) fMessenger = BMessenger();
  return status;
}

status_t BInvoker::SetTarget(BMessenger messenger) {
  fMessenger = messenger;
  return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const {
  BLooper* dummy = nullptr;
  return fMessenger.Target(looper != nullptr ? looper : &dummy);
}

BMessenger BInvoker::Messenger() const { return fMessenger; }

status_t BInvoker::Invoke(BMessage* message) {
  // A message passed in is used for this call alone and stays the caller's.
  if (message == nullptr) message = fMessage;
  if (message == nullptr) return B_BAD_VALUE;
  return fMessenger.SendMessage(message);
}
