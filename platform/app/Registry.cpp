// The process-wide registry of handlers and loopers. One mutex guards it;
// it is never held while a looper lock is awaited, so Lock() may consult it
// from any thread.
#include "AppPrivate.h"

#include <AppHooks.h>
#include <Looper.h>

#include <LockCore.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// Maps handler tokens and looper ids to live objects, so other code can keep numbers instead of
// pointers. Objects are entered and removed by the register and unregister calls, and lookups in
// between copy out what they find under the mutex. Posting is different: it keeps the mutex while
// the looper takes the message. The window list shares the structure but has its own mutex.
struct LooperEntry {
  BLooper* looper;
  std::shared_ptr<LockCore> lock;
  thread_id thread;
};

// looperIds is the reverse of loopers, and the two must change together under mutex; windows is
// guarded by gWindowMutex instead.
struct Registry {
  std::mutex mutex;
  std::map<int32, BHandler*> handlers;
  std::map<int32, LooperEntry> loopers;
  std::map<const BLooper*, int32> looperIds;
  std::vector<WindowEntry> windows;  // own lock below
};

Registry& registry() {
  // Never freed, so it stays usable for threads and destructors that run while the process exits.
  static Registry* instance = new Registry;
  return *instance;
}

std::mutex gWindowMutex;
// Numbers count up from 1 and are not handed out again after an unregister, short of wrapping, so
// a stale one finds nothing instead of a newer object.
std::atomic<int32> gNextToken{1};
std::atomic<int32> gNextLooperId{1};

}  // namespace

int32 register_handler(BHandler* handler) {
  int32 token = gNextToken.fetch_add(1);
  std::lock_guard<std::mutex> lock(registry().mutex);
  registry().handlers[token] = handler;
  return token;
}

void unregister_handler(int32 token) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  registry().handlers.erase(token);
}

// The registry does not own handlers: the pointer is good only while something else keeps the
// handler from being deleted.
BHandler* handler_for_token(int32 token) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto found = registry().handlers.find(token);
  return found == registry().handlers.end() ? nullptr : found->second;
}

int32 register_looper(BLooper* looper, std::shared_ptr<LockCore> lock) {
  int32 id = gNextLooperId.fetch_add(1);
  std::lock_guard<std::mutex> guard(registry().mutex);
  // The thread stays -1 until set_looper_thread fills it in.
  registry().loopers[id] = LooperEntry{looper, std::move(lock), -1};
  registry().looperIds[looper] = id;
  return id;
}

void unregister_looper(int32 id) {
  // Waits for any post_to_looper in progress, so once this returns no post through this id still
  // uses the looper.
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto found = registry().loopers.find(id);
  if (found == registry().loopers.end()) return;
  registry().looperIds.erase(found->second.looper);
  registry().loopers.erase(found);
}

void set_looper_thread(int32 id, thread_id thread) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto found = registry().loopers.find(id);
  if (found != registry().loopers.end()) found->second.thread = thread;
}

// The pointer serves only as a map key and is not dereferenced, so asking about a looper that is
// already gone gives null.
std::shared_ptr<LockCore> looper_lock(const BLooper* looper) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto id = registry().looperIds.find(looper);
  if (id == registry().looperIds.end()) return nullptr;
  return registry().loopers[id->second].lock;
}

std::shared_ptr<LockCore> looper_lock_by_id(int32 id, BLooper** looper) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto found = registry().loopers.find(id);
  if (found == registry().loopers.end()) return nullptr;
  // Left untouched when the id is unknown, so callers must test the returned lock before using
  // *looper.
  if (looper != nullptr) *looper = found->second.looper;
  return found->second.lock;
}

bool looper_exists(int32 id) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  return registry().loopers.count(id) != 0;
}

BLooper* looper_for_thread(thread_id thread) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  for (auto& entry : registry().loopers)
    if (entry.second.thread == thread) return entry.second.looper;
  return nullptr;
}

status_t post_to_looper(int32 id, const BMessage& message, int32 token, bool preferred,
                        std::shared_ptr<ReplyTarget> replyTo) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto found = registry().loopers.find(id);
  if (found == registry().loopers.end()) return B_BAD_PORT_ID;
  // Holding the mutex keeps the looper registered during the call. _Post must not call back into
  // these functions, as the mutex is not recursive.
  return found->second.looper->_Post(message, token, preferred, std::move(replyTo));
}

thread_id looper_thread(int32 id) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto found = registry().loopers.find(id);
  // Asks the looper itself, not the thread noted in its entry; Thread() runs under the mutex and
  // must not enter the registry either.
  return found == registry().loopers.end() ? -1 : found->second.looper->Thread();
}

void register_window(BWindow* window, BLooper* looper) {
  std::lock_guard<std::mutex> lock(gWindowMutex);
  registry().windows.push_back(WindowEntry{window, looper});
}

void unregister_window(BWindow* window) {
  std::lock_guard<std::mutex> lock(gWindowMutex);
  auto& windows = registry().windows;
  windows.erase(
      std::remove_if(windows.begin(), windows.end(),
                     [window](const WindowEntry& entry) { return entry.window == window; }),
      windows.end());
}

std::vector<WindowEntry> window_list() {
  std::lock_guard<std::mutex> lock(gWindowMutex);
  // Returns a copy, so callers can walk it without the lock, but windows may come and go
  // meanwhile.
  return registry().windows;
}

}  // namespace platform
