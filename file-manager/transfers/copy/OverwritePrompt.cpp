// The info line the overwrite question shows under each entry.
#include "OverwritePrompt.h"

#include <stdio.h>
#include <string.h>

std::string OverwriteInfoLine(int64 size, time_t modified) {
  char text[96];
  // 1024 still reads "1024 Bytes"; 1025 and 2047 both read "1 K".
  if (size <= 1024)
    snprintf(text, sizeof(text), "%lld Bytes", (long long)size);
  else
    snprintf(text, sizeof(text), "%lld K", (long long)(size / 1024));
  char date[64];
  // ctime_r fails for a year it cannot represent; emptying the buffer keeps strlen defined, and
  // the line then ends after the two spaces.
  if (ctime_r(&modified, date) == nullptr) date[0] = '\0';
  size_t length = strlen(date);
  if (length > 0 && date[length - 1] == '\n') date[length - 1] = '\0';
  return std::string(text) + "  " + date;
}
