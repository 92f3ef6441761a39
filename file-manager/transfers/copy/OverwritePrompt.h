// OverwritePrompt: the question the copy engine asks before it replaces an
// existing entry, and the six answers to it. The engine only asks and
// reads the answer; how the question reaches the user (the operation
// window's prompt, OverWin) is its implementer's.
//
// Threads: Ask is called by the thread doing the copy and blocks until the
// question is answered; `answer` may be read from any thread. The answer
// stays stored until the next question, which is how the "All" answers
// hold for the rest of an operation. Whoever creates a prompt ends it,
// never while a thread waits in Ask.
#pragma once

#include <SupportDefs.h>

#include <time.h>

#include <atomic>
#include <string>

// The answers: also the `what` of each of the prompt's button messages.
enum {
  OW_OVERWRITE = 1000,
  OW_OVERWRITE_ALL = 1001,
  OW_OVERWRITE_OLDER = 1002,
  OW_SKIP = 1003,
  OW_SKIP_ALL = 1004,
  OW_CANCEL = 1005
};

class OverwritePrompt {
 public:
  virtual ~OverwritePrompt() = default;

  // Names the existing entry and the incoming one, each with its info line
  // (OverwriteInfoLine), and returns once the question is answered; the
  // answer is then in `answer`.
  virtual void Ask(const char* existing, const char* incoming, const char* existingInfo,
                   const char* incomingInfo) = 0;

  // The last answer, 0 while none was given since the question was asked.
  std::atomic<int32> answer{0};
};

// "2 K  Sun Dec 13 08:00:00 2026": the size (up to 1024 in bytes, else
// truncated KiB) and the modification time as ctime prints it.
std::string OverwriteInfoLine(int64 size, time_t modified);
