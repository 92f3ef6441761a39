// Feeds arbitrary bytes to the source view's line splitter as a script file
// would reach it, and checks what the view draws from: every line starts
// inside the text, in order, no longer than the longest, free of carriage
// returns and tabs, and the lines together hold every byte of the text.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "dbgwin.h"
#include "zkmem.h"

// The window kit's start-up calls the program's entry; no window is opened.
int mainApp(int, char **) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1 << 20)) return 0;
  char *text = NULL;
  dbgLineDef *lines = NULL;
  int count = 0, maxLen = 0;
  if (!dbgSourceLines((const char *)data, size, &text, &lines, &count, &maxLen)) return 0;
  const size_t length = strlen(text);
  size_t covered = 0;
  for (int i = 0; i < count; i++) {
    const char *start = lines[i].start;
    if (start < text || start > text + length || (i > 0 && start <= lines[i - 1].start)) abort();
    const char *end = strchr(start, '\n');
    const size_t l = end ? (size_t)(end - start) : strlen(start);
    if ((int)l > maxLen || memchr(start, '\r', l) || memchr(start, '\t', l) || lines[i].breakpoint) abort();
    covered += l + (end != NULL);
  }
  if (covered != length) abort();
  gFree(lines);
  gFree(text);
  return 0;
}
