/* The compiler's source buffer: a growing text of declaration lines and
   script source. */
#include "zksbuf.h"

#include <limits.h>
#include <string.h>

#include "zkmem.h"

#define BUFFER_STEP 1024
#define READ_STEP 65536

static char *text;
static int used;
static int capacity;
static int refused;

/* Makes room for n more bytes and a terminating zero; 0 when the buffer
   cannot hold them. Capacity stays a multiple of the step and at least
   doubles, so long runs of small additions copy the text few times. */
static int reserve(int n) {
  if (n < 0 || used > INT_MAX - BUFFER_STEP - 1 - n) return 0;
  if (used + n + 1 < capacity) return 1;
  long long want = (long long)used + n + 1;
  if (want < 2LL * capacity) want = 2LL * capacity;
  want = (want + BUFFER_STEP - 1) / BUFFER_STEP * BUFFER_STEP;
  if (want > INT_MAX - 1) want = (long long)(INT_MAX - 1) / BUFFER_STEP * BUFFER_STEP;
  char *grown = (char *)gMalloc((int)want + 1);
  if (used) memcpy(grown, text, (size_t)used);
  grown[used] = 0;
  if (text) gFree(text);
  text = grown;
  capacity = (int)want;
  return 1;
}

void zksBufferAddBytes(const char *bytes, int size) {
  if (size <= 0 || !reserve(size)) return;
  memcpy(text + used, bytes, (size_t)size);
  used += size;
  text[used] = 0;
}

void zksBufferAddString(const char *string) {
  if (!string) return;
  size_t n = strlen(string);
  if (n >= INT_MAX || !reserve((int)n + 1)) return;
  memcpy(text + used, string, n);
  used += (int)n;
  text[used++] = '\n';
  text[used] = 0;
}

int zksBufferAddFile(FILE *file, int limit) {
  if (!file) return 0;
  rewind(file);
  int added = 0;
  /* Read straight into the buffer, a step at a time, until the end. */
  while (reserve(READ_STEP)) {
    size_t n = fread(text + used, 1, READ_STEP, file);
    used += (int)n;
    added += (int)n;
    text[used] = 0;
    if (added > limit) {
      used -= added;
      text[used] = 0;
      zksBufferRefuse();
      return -1;
    }
    if (n < READ_STEP) break;
  }
  return added;
}

void zksBufferRefuse(void) { refused = 1; }

int zksBufferTakeRefusal(void) {
  int was = refused;
  refused = 0;
  return was;
}

int zksBufferSize(void) { return used; }

int zksBufferNumLines(void) {
  int lines = 0;
  for (int i = 0; i < used && text[i]; i++)
    if (text[i] == '\n') lines++;
  return lines;
}

const char *zksBufferGet(void) { return text; }

void zksBufferFree(void) {
  if (text) gFree(text);
  text = NULL;
  used = 0;
  capacity = 0;
}

char *zksBufferDetach(int *size) {
  char *held = text;
  *size = used;
  text = NULL;
  used = 0;
  capacity = 0;
  return held;
}
