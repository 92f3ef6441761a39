// BApplication: the looper of the main thread, its quit handling and cursor.
#include <Application.h>

#include <AppHooks.h>
#include <ClockSource.h>
#include <Clipboard.h>
#include <LockCore.h>
#include <Message.h>
#include <SafeSave.h>

#include "AppPrivate.h"
#include "AppRegistry.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <mutex>

// Runs the program's main message loop and ties it to process-wide state: the globals, the system
// clipboard, the registry entry and the cursor. The constructor sets these up, SetCommandLine may
// queue arguments, and Run puts them and B_READY_TO_RUN at the head of the queue before looping.
// DispatchMessage turns messages for the application itself into hook calls and leaves the rest to
// BLooper. Quit only sets a flag on the loop's own thread; from elsewhere it posts a message and,
// once Run was called, waits for the loop to end.
BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace platform {
namespace {

const size_t kCursorSize = 68;

// The mutex guards all the other fields. The serial goes up with each cursor set, so a reader can
// tell a change by comparing it with the last one seen.
struct CursorState {
  std::mutex mutex;
  uint8 data[kCursorSize] = {};
  uint32 serial = 0;
  void (*listener)(void*) = nullptr;
  void* cookie = nullptr;
};

// Never deleted, so it can still be used while static objects are destroyed at exit.
CursorState& cursor() {
  static CursorState* state = new CursorState;
  return *state;
}

}  // namespace

// The buffer must hold 68 bytes; null asks for the serial alone. Both are read under one lock, so
// the serial belongs to the bytes returned.
uint32 current_cursor(uint8* data) {
  std::lock_guard<std::mutex> lock(cursor().mutex);
  if (data != nullptr) memcpy(data, cursor().data, kCursorSize);
  return cursor().serial;
}

// SetCursor calls the listener after unlocking, so a call to the old one may still be under way
// when this returns; its cookie must outlast that.
void set_cursor_listener(void (*listener)(void* cookie), void* cookie) {
  std::lock_guard<std::mutex> lock(cursor().mutex);
  cursor().listener = listener;
  cursor().cookie = cookie;
}

}  // namespace platform

BApplication::BApplication(const char* signature) : BApplication(signature, nullptr) {}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper(signature != nullptr ? signature : "application", B_NORMAL_PRIORITY),
      fSignature(signature != nullptr ? signature : "") {
  // A write past the file-size limit fails as any refused write, which the
  // program reports, rather than ending the program at once.
  safe_save_ignore_size_signal();
  // The bare prefix of 12 characters is not enough. A bad signature does not stop construction; it
  // only keeps the program out of the registry.
  fInitStatus = strncmp(fSignature.c_str(), "application/", 12) == 0 && fSignature.size() > 12
                    ? B_OK
                    : B_BAD_VALUE;
  if (be_app != nullptr) fprintf(stderr, "BApplication: a second application object\n");
  // A second application object is reported but still takes over both globals.
  be_app = this;
  be_app_messenger = BMessenger(this);
  if (be_clipboard == nullptr) {
    fOwnClipboard = new BClipboard("system");
    be_clipboard = fOwnClipboard;
  }
  // Entered in the registry of running programs; a program that cannot be
  // entered still runs, it is only not listed.
  if (fInitStatus == B_OK) platform::app_registry_add(fSignature.c_str());
  if (error != nullptr) *error = fInitStatus;
}

BApplication::~BApplication() {
  if (fInitStatus == B_OK) platform::app_registry_remove();
  // Cleared before the delete so that it does not point at a freed clipboard. One this object did
  // not make is left in place.
  if (be_clipboard == fOwnClipboard) be_clipboard = nullptr;
  delete fOwnClipboard;
  // When a later application object has taken over the globals, they stay as they are.
  if (be_app == this) {
    be_app = nullptr;
    be_app_messenger = BMessenger();
  }
}

status_t BApplication::InitCheck() const { return fInitStatus; }

thread_id BApplication::Run() {
  if (fRunCalled) {
    fprintf(stderr, "BApplication::Run: already running\n");
    return fThread;
  }
  thread_id self = find_thread(nullptr);
  _SetThread(self);
  // The command line and then ReadyToRun come first, before anything
  // posted earlier.
  {
    BMessage* ready = new BMessage(B_READY_TO_RUN);
    ready->fTargetToken = _Token();
    std::lock_guard<std::mutex> lock(fQueueMutex);
    platform::activity_begin();
    // Counted as activity by hand because it is not posted. Pushed before the command line, it
    // ends up behind it: a queue of [x, cmd] becomes [ready, x, cmd] and then [cmd, ready, x].
    fQueue.push_front(ready);
    auto queued = std::find(fQueue.begin(), fQueue.end(), fCommandLine);
    if (fCommandLine != nullptr && queued != fQueue.end()) {
      fQueue.erase(queued);
      fQueue.push_front(fCommandLine);
    }
    fCommandLine = nullptr;
  }
  _ReleaseConstructorLock();
  // The loop is the program's though the kits did not spawn its thread.
  platform::ScopedProgramThread programThread;
  _RunLoop(false);
  return self;
}

void BApplication::Quit() {
  thread_id self = find_thread(nullptr);
  // The loop's own thread cannot wait for itself to end, so it only leaves the flag and returns.
  if (fRunCalled && self == fThread) {
    fQuitting = true;
    return;
  }
  // Another thread, or an application not yet run: the loop ends when it
  // reaches the quit (at once, if Run is called later).
  BMessage quit(platform::kQuitMessage);
  _Post(quit, platform::kQuitToken, false);
  if (!fRunCalled) return;
  std::shared_ptr<platform::LockCore> lock = platform::looper_lock(this);
  // The caller may hold this looper's lock, and waiting with it held could keep the loop from ever
  // reaching the quit message.
  if (lock) lock->ReleaseAll();
  std::unique_lock<std::mutex> queueLock(fQueueMutex);
  while (!fLoopEnded) fQueueCv.wait(queueLock);
}

// Each window that agrees is quit before the next is asked, so when the third of three refuses,
// the first two are already gone.
bool BApplication::QuitRequested() {
  for (const platform::WindowEntry& entry : platform::window_list()) {
    BLooper* window = entry.looper;
    if (!window->Lock()) continue;  // already gone
    if (window->QuitRequested()) {
      // Quit takes over the locked window, so no Unlock follows and the window is not touched
      // again.
      window->Quit();
    } else {
      window->Unlock();
      return false;
    }
  }
  return true;
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler) {
  if (handler != this && handler != nullptr) {
    BLooper::DispatchMessage(message, handler);
    return;
  }
  switch (message->what) {
    case B_READY_TO_RUN:
      ReadyToRun();
      break;
    case B_ARGV_RECEIVED: {
      int32 argc = 0;
      if (message->FindInt32("argc", &argc) != B_OK || argc <= 0) break;
      std::vector<char*> argv;
      const char* argument;
      // Stops at the first missing string, so the hook gets the number found: an "argc" of 5 with
      // three strings gives 3.
      for (int32 i = 0; i < argc && message->FindString("argv", i, &argument) == B_OK; i++)
        argv.push_back(const_cast<char*>(argument));
      // Ends the array with a null as main's argv does, and the count passed on leaves it out. The
      // strings belong to the message, so a hook must copy what it wants to keep.
      argv.push_back(nullptr);
      ArgvReceived((int32)argv.size() - 1, argv.data());
      break;
    }
    case B_REFS_RECEIVED:
      RefsReceived(message);
      break;
    case B_ABOUT_REQUESTED:
      AboutRequested();
      break;
    default:
      BLooper::DispatchMessage(message, handler);
  }
}

void BApplication::SetCommandLine(int argc, const char* const* argv) {
  if (fRunCalled) return;
  int32 count = 0;
  while (count < argc && argv != nullptr && argv[count] != nullptr) count++;
  BMessage* message = nullptr;
  // The program's name alone makes no message, but the code below still takes away a command line
  // set earlier.
  if (count > 1) {
    message = new BMessage(B_ARGV_RECEIVED);
    message->fTargetToken = _Token();
    message->AddInt32("argc", count);
    for (int32 i = 0; i < count; i++) message->AddString("argv", argv[i]);
  }
  std::lock_guard<std::mutex> lock(fQueueMutex);
  auto queued = std::find(fQueue.begin(), fQueue.end(), fCommandLine);
  // Deleted only if found in the queue. Its share of the activity count is given back before the
  // new message takes its own.
  if (fCommandLine != nullptr && queued != fQueue.end()) {
    fQueue.erase(queued);
    delete fCommandLine;
    if (!fUserWaiting) platform::activity_end();
  }
  fCommandLine = nullptr;
  // Once the loop has ended nothing would take the message out of the queue, so it is deleted
  // here.
  if (message == nullptr || fLoopEnded) {
    delete message;
    return;
  }
  // Queued like a posted message: counted as activity until handled.
  if (!fUserWaiting) platform::activity_begin();
  fQueue.push_back(message);
  fCommandLine = message;
}

void BApplication::ReadyToRun() {}

void BApplication::ArgvReceived(int32 /*argc*/, char** /*argv*/) {}

void BApplication::RefsReceived(BMessage* /*message*/) {}

void BApplication::AboutRequested() {}

const unsigned char B_HAND_CURSOR[68] = {
    0x10, 0x01, 0x00, 0x00, 0x80, 0x00, 0xc0, 0x00, 0xa0, 0x00, 0x90, 0x00, 0x88, 0x00,
    0x84, 0x00, 0x82, 0x00, 0x81, 0x00, 0x80, 0x80, 0x87, 0xc0, 0x94, 0x00, 0xaa, 0x00,
    0xc5, 0x00, 0x85, 0x00, 0x03, 0x00, 0x00, 0x00, 0x80, 0x00, 0xc0, 0x00, 0xe0, 0x00,
    0xf0, 0x00, 0xf8, 0x00, 0xfc, 0x00, 0xfe, 0x00, 0xff, 0x00, 0xff, 0x80, 0xff, 0xc0,
    0xfc, 0x00, 0xee, 0x00, 0xc7, 0x00, 0x87, 0x00, 0x03, 0x00, 0x00, 0x00,
};

const unsigned char B_I_BEAM_CURSOR[68] = {
    0x10,
    0x01,
    0x07,
    0x07,
    // colour bits: serifs at both ends, a stem, a crossbar in the middle
    0x0c,
    0x60,
    0x02,
    0x80,
    0x01,
    0x00,
    0x01,
    0x00,
    0x01,
    0x00,
    0x01,
    0x00,
    0x01,
    0x00,
    0x07,
    0xc0,
    0x01,
    0x00,
    0x01,
    0x00,
    0x01,
    0x00,
    0x01,
    0x00,
    0x01,
    0x00,
    0x02,
    0x80,
    0x0c,
    0x60,
    0x00,
    0x00,
    // mask bits: the same one pixel wider
    0x1e,
    0xf0,
    0x07,
    0xc0,
    0x03,
    0x80,
    0x03,
    0x80,
    0x03,
    0x80,
    0x03,
    0x80,
    0x03,
    0x80,
    0x0f,
    0xe0,
    0x03,
    0x80,
    0x03,
    0x80,
    0x03,
    0x80,
    0x03,
    0x80,
    0x03,
    0x80,
    0x07,
    0xc0,
    0x1e,
    0xf0,
    0x00,
    0x00,
};

// Only the first two bytes are checked, so the data must have 68 readable bytes. Null or another
// header leaves the cursor unchanged.
void BApplication::SetCursor(const void* data) {
  const uint8* bytes = static_cast<const uint8*>(data);
  // The legacy cursor: 16 x 16 pixels at one bit each.
  if (bytes == nullptr || bytes[0] != 16 || bytes[1] != 1) return;
  void (*listener)(void*);
  void* cookie;
  {
    std::lock_guard<std::mutex> lock(platform::cursor().mutex);
    memcpy(platform::cursor().data, bytes, platform::kCursorSize);
    platform::cursor().serial++;
    // Copied for a call after unlocking, so the listener can use current_cursor, which takes the
    // same mutex.
    listener = platform::cursor().listener;
    cookie = platform::cursor().cookie;
  }
  if (listener != nullptr) listener(cookie);
}

int32 BApplication::CountWindows() const { return (int32)platform::window_list().size(); }

BWindow* BApplication::WindowAt(int32 index) const {
  // The list is taken anew, so an index from an earlier CountWindows may now name another window
  // or none.
  std::vector<platform::WindowEntry> windows = platform::window_list();
  if (index < 0 || index >= (int32)windows.size()) return nullptr;
  return windows[index].window;
}

// Points into the object's own string, so it lasts only as long as the application; a null
// signature reads as empty.
const char* BApplication::Signature() const { return fSignature.c_str(); }
