// BClipboard: named stores shared by every clipboard object of the name.
#include <Clipboard.h>

#include <AppHooks.h>
#include <Message.h>

#include <atomic>
#include <map>
#include <mutex>

// Objects of one name share a store that holds the committed message and a commit count, while
// each object keeps its own working copy. The outermost Lock() fills that copy from the store, the
// caller edits it, and Commit() writes it back. Clear(), Commit() and Revert() answer
// B_NOT_ALLOWED, and Data() null, unless the store is locked.
BClipboard* be_clipboard = nullptr;

namespace platform {

struct ClipboardStore {
  BLocker lock{"clipboard"};
  BMessage data;  // guarded by `lock`
  std::atomic<uint32> count{0};
};

namespace {

std::mutex gStoresMutex;
std::atomic<ClipboardSync*> gSync{nullptr};

// Stores live as long as the process: content outlives the objects.
std::shared_ptr<ClipboardStore> storeNamed(const std::string& name) {
  // Allocated once and never deleted, so no static destructor can take the map away from clipboard
  // objects still used at exit.
  static auto* stores = new std::map<std::string, std::shared_ptr<ClipboardStore>>;
  std::lock_guard<std::mutex> lock(gStoresMutex);
  std::shared_ptr<ClipboardStore>& store = (*stores)[name];
  if (!store) store = std::make_shared<ClipboardStore>();
  return store;
}

}  // namespace

void set_clipboard_sync(ClipboardSync* sync) { gSync.store(sync); }

}  // namespace platform

BClipboard::BClipboard(const char* name, bool /*transient*/)
    : fName(name != nullptr ? name : "system"),
      fStore(platform::storeNamed(fName)),
      fData(new BMessage()) {}

BClipboard::~BClipboard() {}

const char* BClipboard::Name() const { return fName.c_str(); }

uint32 BClipboard::LocalCount() const { return fLocalCount; }

uint32 BClipboard::SystemCount() const { return fStore->count.load(); }

// A nested call skips the refill, so edits made to the working copy under the outer lock are kept.
bool BClipboard::Lock() {
  if (!fStore->lock.Lock()) return false;
  // The outermost lock takes the stored content (newer outside content
  // first, for the system clipboard).
  if (fStore->lock.CountLocks() == 1) {
    platform::ClipboardSync* sync = platform::gSync.load();
    BMessage outside;
    if (fName == "system" && sync != nullptr && sync->Fetch(&outside)) {
      fStore->data = outside;
      // Fetched content counts like a commit: a count of 4 becomes 5, and objects that last read 4
      // can see they are behind.
      fStore->count++;
    }
    *fData = fStore->data;
    fLocalCount = fStore->count.load();
  }
  return true;
}

void BClipboard::Unlock() { fStore->lock.Unlock(); }

bool BClipboard::IsLocked() const { return fStore->lock.IsLocked(); }

status_t BClipboard::Clear() {
  if (!IsLocked()) return B_NOT_ALLOWED;
  // The store keeps its content until Commit(), so Revert() can still undo this.
  fData->MakeEmpty();
  return B_OK;
}

status_t BClipboard::Commit() {
  if (!IsLocked()) return B_NOT_ALLOWED;
  fStore->data = *fData;
  fLocalCount = ++fStore->count;
  platform::ClipboardSync* sync = platform::gSync.load();
  if (fName == "system" && sync != nullptr) sync->Committed(fStore->data);
  return B_OK;
}

status_t BClipboard::Revert() {
  if (!IsLocked()) return B_NOT_ALLOWED;
  *fData = fStore->data;
  fLocalCount = fStore->count.load();
  return B_OK;
}

BMessage* BClipboard::Data() const { return IsLocked() ? fData.get() : nullptr; }
