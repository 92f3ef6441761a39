// The activity log store: "Vantreel_log", an append-only file of entries,
// each a 4-byte length in the machine's byte order and that many bytes of
// a flattened message carrying a "timestamp" text. Reading walks the file
// from the start; a cut, oversized or corrupt entry ends the walk (null)
// and is never trusted: a length past kMaxLogEntry or the file's end is
// refused before any room is taken for it. The file is opened only during a call. Not
// thread-safe.
#pragma once

#include <Message.h>

#include <string>

extern const char kLogFileName[];
// No entry is read past this size.
const uint32 kMaxLogEntry = 16 * 1024 * 1024;

class Log {
 public:
  // The log in "/boot/home/config/settings".
  Log();
  explicit Log(const char* folder);

  void SetFileLoc(const char* folder);
  const char* Path() const { return fPath.c_str(); }
  // Adds "timestamp" (local time, "%a %b %d %I:%M:%S %p") and appends the
  // event; 0, or -1 when any step fails (nothing half-written stays).
  int32 PostLogEvent(BMessage* event);
  // The next entry (the caller deletes it), or null at the end or on a
  // bad entry.
  BMessage* GetNextEntry();
  // Back to the first entry.
  void Rewind() { fPosition = 0; }
  status_t EraseLogFile();

 private:
  std::string fPath;
  int64 fPosition;
};
