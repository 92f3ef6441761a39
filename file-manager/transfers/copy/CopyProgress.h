// CopyProgress: what the copy engine and the entry operations tell the
// operation that runs them (progress, the prompt coming up) and ask it (go
// on, pause, stop). The operation window implements it; tests implement it
// without a window. Every call comes from the thread doing the copy and
// none is made while the engine holds a lock.
#pragma once

#include <SupportDefs.h>

class CopyProgress {
 public:
  virtual ~CopyProgress() = default;

  // A file is about to be copied: its source and destination paths and
  // its size in bytes.
  virtual void FileStarted(const char* from, const char* to, int64 size) = 0;
  // One buffer of the current file was written: the file's name, the
  // bytes of it done so far and the bytes this buffer added.
  virtual void BytesCopied(const char* name, int64 fileDone, int64 added) = 0;
  // Check point between buffers and between entries: returns once the
  // operation is not paused; true when it was stopped (the caller then
  // removes what it left unfinished and returns).
  virtual bool CheckStop() = 0;
  // The overwrite prompt is about to show (the window hides) and has been
  // answered (it shows again).
  virtual void PromptShown() = 0;
  virtual void PromptHidden() = 0;
  // The destination `target` refused the attribute `name` (status says
  // why); the file is kept without it. Nothing by default.
  virtual void AttributeNotCopied(const char* /*target*/, const char* /*name*/,
                                  status_t /*status*/) {}
  // Something was refused for a reason its result does not tell (the
  // destination volume has no room for a file, an entry is neither file,
  // folder nor link): `text` says it to the user. The window shows it as
  // an alert and returns once that is dismissed. Nothing by default.
  virtual void Alert(const char* /*text*/) {}
};
