// BHandler: an object that receives messages on its looper's thread.
// Messages a handler does not understand go on to its next handler (views
// pass them to their parents, then to the window); at the end of the chain
// they are dropped.
#pragma once

#include <OS.h>

#include <atomic>
#include <string>

class BLooper;
class BMessage;

class BHandler {
 public:
  explicit BHandler(const char* name = nullptr);
  virtual ~BHandler();

  BHandler(const BHandler&) = delete;
  BHandler& operator=(const BHandler&) = delete;

  // The default passes the message to the next handler, if any.
  virtual void MessageReceived(BMessage* message);

  BLooper* Looper() const;
  void SetName(const char* name);
  const char* Name() const;
  virtual void SetNextHandler(BHandler* handler);
  BHandler* NextHandler() const;

  // Lock and unlock the looper this handler belongs to; false when it has
  // none or the looper has quit (or changed) meanwhile.
  bool LockLooper();
  status_t LockLooperWithTimeout(bigtime_t timeout);
  void UnlockLooper();

  // Platform extension: the token that names this handler in messages and
  // messengers (never reused; a token of a deleted handler finds nothing).
  int32 _Token() const { return fToken; }

 private:
  friend class BLooper;

  std::atomic<BLooper*> fLooper{nullptr};
  BHandler* fNextHandler = nullptr;
  std::string fName;
  bool fHasName = false;
  int32 fToken;
};
