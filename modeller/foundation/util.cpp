/* Small shared services: clamping, file names and relative paths, case
   conversion, pattern search, binary search, radix sort and the random
   generator. */
#include "util.h"

#include <Utf8.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Both bounds are inclusive: with 0 and 10, the value 10 stays and 11 becomes 10.
int insideDomain(int value, int minimum, int maximum) {
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

/* Copies text into a path buffer; 0 when it does not fit (the buffer then
   holds a terminated prefix). */
static int copyPath(char *buffer, const char *text) {
  size_t n = strlen(text);
  // The terminator needs a byte too, so 4095 characters is the longest text that fits.
  if (n >= UTIL_PATH_MAX) {
    memcpy(buffer, text, UTIL_PATH_MAX - 1);
    buffer[UTIL_PATH_MAX - 1] = 0;
    return 0;
  }
  memcpy(buffer, text, n + 1);
  return 1;
}

/* Appends n bytes of text; 0 when they do not fit. */
static int appendPath(char *buffer, const char *text, size_t n) {
  size_t used = strlen(buffer);
  // On failure the buffer keeps its earlier text, still terminated.
  if (used + n >= UTIL_PATH_MAX) return 0;
  memcpy(buffer + used, text, n);
  buffer[used + n] = 0;
  return 1;
}

const char *fileSuffix(const char *name) {
  const char *dot = strrchr(name, '.');
  return dot ? dot : name + strlen(name);
}

char *fileWithoutSuffix(const char *name) {
  static char buffer[UTIL_PATH_MAX];
  copyPath(buffer, name);
  char *dot = strrchr(buffer, '.');
  if (dot) *dot = 0;
  return buffer;
}

/* The last "/" of path that is not its first character, or null. */
static const char *lastSlash(const char *path) { return *path ? strrchr(path + 1, '/') : NULL; }

const char *fileWithoutPath(const char *path) {
  if (!path) return NULL;
  const char *slash = lastSlash(path);
  return slash ? slash + 1 : path;
}

char *filePath(const char *path) {
  static char buffer[UTIL_PATH_MAX];
  if (!path) return NULL;
  const char *slash = lastSlash(path);
  // The slash itself is counted; without one n is 0 and the result is an empty string.
  size_t n = slash ? (size_t)(slash - path) + 1 : 0;
  if (n >= UTIL_PATH_MAX) n = UTIL_PATH_MAX - 1;
  memcpy(buffer, path, n);
  buffer[n] = 0;
  return buffer;
}

// Finds the common folder, writes one "../" for each "/" left in base, then appends the rest of
// path. With base "/a/b/c" and path "/a/d/e" the common part is "/a/", "/b/c" holds two slashes,
// and the result is "../../d/e". The result may also be path itself or a pointer into it, so it
// lives no longer than path does.
const char *fileRelativePath(const char *base, const char *path, int maxUp) {
  static char buffer[UTIL_PATH_MAX];
  if (!path) return NULL;
  if (!base) return path;
  size_t i = 0;
  while (base[i] && base[i] == path[i]) i++;
  if (!base[i] && path[i] == '/') return path + i + 1;
  // The common beginning may end inside a name: "/a/bc" and "/a/bd" agree up to "/a/b", so j goes
  // back to just after the last shared "/".
  size_t j = i;
  while (j > 0 && path[j - 1] != '/') j--;
  if (j <= 1) return path; /* no common folder, or only the root */
  j--;                     /* the last "/" of the common beginning */
  int up = 0;
  for (size_t k = j; base[k]; k++)
    if (base[k] == '/') up++;
  if (up > maxUp) return path;
  buffer[0] = 0;
  for (int k = 0; k < up; k++)
    if (!appendPath(buffer, "../", 3)) return path;
  const char *rest = path + j + 1;
  if (!appendPath(buffer, rest, strlen(rest))) return path;
  return buffer;
}

static int isAbsolute(const char *path) {
  if (path[0] == '/') return 1;
  int letter = (path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z');
  return letter && path[1] == ':' && path[2] == '/';
}

// Only "./" and "../" at the start of relative are resolved; later ones are copied as they stand.
// Base "/a/b/" with "../c.png" gives "/a/c.png". In the cases that cannot be joined the argument
// relative itself comes back, not the buffer.
const char *fileFullPath(const char *base, const char *relative) {
  static char buffer[UTIL_PATH_MAX];
  if (!base || !relative || isAbsolute(relative)) return relative;
  if (!copyPath(buffer, base)) return relative;
  size_t n = strlen(buffer);
  // An empty base gets no "/", which would turn the result into a path from the root.
  if (n > 0 && buffer[n - 1] != '/' && !appendPath(buffer, "/", 1)) return relative;
  for (;;) {
    if (strncmp(relative, "./", 2) == 0) {
      relative += 2;
    } else if (strncmp(relative, "../", 3) == 0 || strcmp(relative, "..") == 0) {
      // A bare ".." is followed by the terminator, so it advances 2 and not 3, to stop on that
      // zero.
      relative += relative[2] ? 3 : 2;
      /* drop the last folder name and its "/"; the root stays, and a
         relative base of one folder becomes the current folder */
      n = strlen(buffer);
      if (n > 1) {
        n--;
        while (n > 0 && buffer[n - 1] != '/') n--;
        buffer[n] = 0;
      }
    } else {
      break;
    }
  }
  if (!appendPath(buffer, relative, strlen(relative))) return relative;
  return buffer;
}

// The two calls use separate static buffers, so the inner result can be read while the outer one
// is built. The result may lie in either buffer, so a later call of fileFullPath can overwrite it
// too.
const char *updateRelativePath(const char *oldBase, const char *newBase, const char *relative, int maxUp) {
  return fileRelativePath(newBase, fileFullPath(oldBase, relative), maxUp);
}

// Only ASCII letters change; the bytes of multi-byte UTF-8 characters are all above 127 and stay
// as they are.
void strToLower(char *text) {
  for (; *text; text++)
    if (*text >= 'A' && *text <= 'Z') *text = (char)(*text - 'A' + 'a');
}

void strToUpper(char *text) {
  for (; *text; text++)
    if (*text >= 'a' && *text <= 'z') *text = (char)(*text - 'a' + 'A');
}

size_t utf8Prefix(const char *text, size_t max) {
  /* one byte past max tells whether the text is cut at all */
  return utf8_prefix_length(text, strnlen(text, max + 1), max);
}

size_t utf8CharBytes(const char *text) {
  const unsigned char *t = (const unsigned char *)text;
  if (t[0] == 0) return 0;
  const size_t length = utf8_sequence_length(t[0]);
  for (size_t i = 1; i < length; i++)
    if ((t[i] & 0xC0) != 0x80) return 1; /* the zero ends the loop too */
  return length;
}

int utf8CharCount(const char *text, size_t bytes) {
  int count = 0;
  // A character that starts before the limit counts even when it ends beyond it.
  for (size_t at = 0, step; at < bytes && (step = utf8CharBytes(text + at)) > 0; at += step) count++;
  return count;
}

// Steps back over at most three continuation bytes, then measures forward to check that the
// character found ends exactly at the offset. In "a" followed by a two-byte character, offset 3
// leads to 1, since 1 + 2 is 3.
size_t utf8PrevChar(const char *text, size_t at) {
  if (at == 0) return 0;
  const unsigned char *t = (const unsigned char *)text;
  size_t lead = at - 1;
  while (lead > 0 && at - lead < 4 && (t[lead] & 0xC0) == 0x80) lead--;
  return lead + utf8CharBytes(text + lead) == at ? lead : at - 1;
}

void strCopyBounded(char *to, const char *from, size_t size) {
  size_t n = from ? utf8Prefix(from, size - 1) : 0;
  // memcpy must not get a null pointer even for zero bytes, hence the empty string.
  memcpy(to, from ? from : "", n);
  to[n] = '\0';
}

int strFormatBounded(char *to, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(to, size, format, args);
  va_end(args);
  if (length >= 0 && (size_t)length >= size) to[utf8_prefix_length(to, (size_t)length, size - 1)] = '\0';
  return length;
}

int strCopyWhole(char *to, const char *from, size_t size) {
  const size_t length = strlen(from);
  if (length >= size) {
    to[0] = '\0';
    return 0;
  }
  memcpy(to, from, length + 1);
  return 1;
}

// Tries each start in turn and returns the first match. A run is taken whole, with no going back
// to a shorter one. Pattern "a+b" in "xaab" fails at 0 and matches at 1 with end 4. An empty
// pattern matches at 0 with end 0.
searchResultDef searchString(const char *text, const char *pattern) {
  searchResultDef result = {0, 0, 0};
  for (int start = 0;; start++) {
    int t = start;
    int p = 0;
    int mismatch = 0;
    while (pattern[p] && !mismatch) {
      if (!text[t]) return result; /* text used up before the pattern */
      char c = pattern[p];
      // A "+" after "?" is an ordinary character, so "?+" matches any character followed by a plus
      // sign.
      if (c != '?' && pattern[p + 1] == '+') {
        if (text[t] != c) {
          mismatch = 1;
        } else {
          while (text[t] == c) t++;
          p += 2;
        }
      } else if (c == '?' || text[t] == c) {
        t++;
        p++;
      } else {
        mismatch = 1;
      }
    }
    if (!mismatch) {
      result.found = 1;
      result.start = start;
      result.end = t;
      return result;
    }
  }
}

long fileSize(FILE *file) {
  long here = ftell(file);
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, here, SEEK_SET);
  return size;
}

// With duplicates the index may be that of any equal element; a count of 0 skips the loop and
// gives -1.
int BSearch(int count, const int *array, int value) {
  int low = 0;
  int high = count - 1;
  while (low <= high) {
    int mid = low + (high - low) / 2;
    if (array[mid] == value) return mid;
    if (array[mid] < value)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return -1;
}

// Four passes, one per key byte from the lowest up. Records join the end of their bucket, so each
// pass keeps the order of the previous one among equal bytes, and equal keys keep their original
// order. Only links change; a null list returns null.
void *RadixSort(void *first) {
  radixRecordDef *list = (radixRecordDef *)first;
  for (int shift = 0; shift < 32; shift += 8) {
    radixRecordDef *head[256] = {0};
    radixRecordDef *last[256] = {0};
    for (radixRecordDef *rec = list, *next; rec; rec = next) {
      next = rec->next;
      unsigned b = (rec->key >> shift) & 255;
      rec->next = NULL;
      if (last[b])
        last[b]->next = rec;
      else
        head[b] = rec;
      last[b] = rec;
    }
    // tail is the link to fill next: first the list head, then the last record of each bucket that
    // has any.
    radixRecordDef **tail = &list;
    for (int b = 0; b < 256; b++) {
      if (!head[b]) continue;
      *tail = head[b];
      tail = &last[b]->next;
    }
    *tail = NULL;
  }
  return list;
}

static int randState = 1;

// Zero multiplied stays zero forever, so a seed of 0 becomes 1.
void zkSrand(int seed) { randState = seed ? (int)((unsigned)seed & 0x7FFFFFFFu) : 1; }

/* 16807 * s mod (2^31 - 1) without 64-bit arithmetic (Carta's method). */
int nextlongrand(int state) {
  // The product is lo + hi * 65536. Bits of weight 2^31 and above count as 1 and up, because 2^31
  // leaves remainder 1. State 131072 gives hi 33614, split into 846 * 65536 and 1, together
  // 55443457.
  uint32_t s = (uint32_t)state;
  uint32_t lo = 16807u * (s & 0xFFFFu);
  uint32_t hi = 16807u * (s >> 16);
  lo += (hi & 0x7FFFu) << 16;
  // Clearing the top bit and adding 1 subtracts the modulus 2^31 - 1.
  if (lo > 0x7FFFFFFFu) {
    lo &= 0x7FFFFFFFu;
    lo++;
  }
  lo += hi >> 15;
  if (lo > 0x7FFFFFFFu) {
    lo &= 0x7FFFFFFFu;
    lo++;
  }
  return (int)lo;
}

int zkRand(void) {
  randState = nextlongrand(randState);
  return randState;
}
