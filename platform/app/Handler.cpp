// BHandler: name, looper, next handler, and the token messages use.
#include <Handler.h>

#include <Looper.h>
#include <Message.h>

#include "AppPrivate.h"

// A handler takes a token when built and gives it up when destroyed; in between it may belong to a
// looper through fLooper and pass messages on through fNextHandler. The two locking methods read
// fLooper before they hold any lock, so they compare it again afterwards.
BHandler::BHandler(const char* name) : fToken(platform::register_handler(this)) { SetName(name); }

BHandler::~BHandler() {
  platform::unregister_handler(fToken);
  BLooper* looper = fLooper.load();
  // ~BLooper has cleared fLooper before this runs, so a looper does not try to remove itself.
  if (looper != nullptr && looper != static_cast<BHandler*>(this)) looper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message) {
  if (fNextHandler != nullptr) fNextHandler->MessageReceived(message);
}

BLooper* BHandler::Looper() const { return fLooper.load(); }

void BHandler::SetName(const char* name) {
  fHasName = name != nullptr;
  fName = name != nullptr ? name : "";
}

const char* BHandler::Name() const { return fHasName ? fName.c_str() : nullptr; }

void BHandler::SetNextHandler(BHandler* handler) { fNextHandler = handler; }

BHandler* BHandler::NextHandler() const { return fNextHandler; }

bool BHandler::LockLooper() {
  BLooper* looper = fLooper.load();
  if (looper == nullptr || !looper->Lock()) return false;
  // The handler may have changed loopers while this thread waited; the old looper's lock would not
  // protect it, so it is given back.
  if (fLooper.load() != looper) {
    looper->Unlock();
    return false;
  }
  return true;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout) {
  BLooper* looper = fLooper.load();
  if (looper == nullptr) return B_BAD_VALUE;
  status_t status = looper->LockWithTimeout(timeout);
  if (status != B_OK) return status;
  if (fLooper.load() != looper) {
    looper->Unlock();
    return B_MISMATCHED_VALUES;
  }
  return B_OK;
}

void BHandler::UnlockLooper() {
  BLooper* looper = fLooper.load();
  if (looper != nullptr) looper->Unlock();
}
