// BClipboard: a named store of one message, shared by every BClipboard
// object of that name in the process ("system" is be_clipboard's). Lock()
// gives the caller a working copy in Data(); Clear() empties it; Commit()
// stores it as the clipboard's new content; Revert() takes the stored
// content again. Text goes in as raw data named "text/plain" of type
// B_MIME_TYPE. The server may mirror the "system" clipboard to the desktop's
// clipboard (AppHooks.h).
#pragma once

#include <Locker.h>
#include <Messenger.h>

#include <memory>
#include <string>

class BMessage;

namespace platform {
struct ClipboardStore;
}

class BClipboard {
 public:
  explicit BClipboard(const char* name, bool transient = false);
  virtual ~BClipboard();

  BClipboard(const BClipboard&) = delete;
  BClipboard& operator=(const BClipboard&) = delete;

  const char* Name() const;

  // Commit count of the content last read by this object, and of the store.
  uint32 LocalCount() const;
  uint32 SystemCount() const;

  bool Lock();
  void Unlock();
  bool IsLocked() const;

  status_t Clear();
  status_t Commit();
  status_t Revert();

  // The working copy; null unless the calling thread has the clipboard
  // locked.
  BMessage* Data() const;

 private:
  std::string fName;
  std::shared_ptr<platform::ClipboardStore> fStore;
  std::unique_ptr<BMessage> fData;
  uint32 fLocalCount = 0;
};

extern BClipboard* be_clipboard;
