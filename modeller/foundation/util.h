/* Small shared services: clamping, file-name and path operations, ASCII case
   conversion, the pattern search of the text editor's Find, binary search,
   radix sort and the modeller's reproducible random generator.
   Path results that live in static buffers stay valid until the next call of
   the same operation. */
#ifndef UTIL_H
#define UTIL_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/* Size of the static path buffers, terminator included. */
#define UTIL_PATH_MAX 4096

int insideDomain(int value, int minimum, int maximum);

/* Pointer to the last "." of name, or to its terminating zero. */
const char *fileSuffix(const char *name);
/* name without its last "." and what follows; static buffer. */
char *fileWithoutSuffix(const char *name);
/* Pointer just after the last "/" (a "/" in first place does not count). */
const char *fileWithoutPath(const char *path);
/* The folder part up to and including the last "/"; static buffer. */
char *filePath(const char *path);
/* path relative to base (no trailing "/"), climbing at most maxUp levels;
   otherwise the path itself; static buffer. */
const char *fileRelativePath(const char *base, const char *path, int maxUp);
/* base (ending in "/") joined with a relative path; static buffer. */
const char *fileFullPath(const char *base, const char *relative);
const char *updateRelativePath(const char *oldBase, const char *newBase, const char *relative, int maxUp);

void strToLower(char *text);
void strToUpper(char *text);
/* The length of the longest start of text of at most max bytes that does
   not end inside a UTF-8 character: text shown or stored whole-character
   only. The kits' utf8_prefix_length for a text ended by a zero. */
size_t utf8Prefix(const char *text, size_t max);
/* The number of bytes of the character text starts with: its whole UTF-8
   sequence, or 1 for a byte that starts no complete sequence (shown as a
   character of its own); 0 at the terminating zero. */
size_t utf8CharBytes(const char *text);
/* The number of characters, as utf8CharBytes steps, in the first bytes
   bytes of text (fewer when the text ends before). */
int utf8CharCount(const char *text, size_t bytes);
/* The offset of the character that ends at offset at of text (0 at the
   start): back over its whole UTF-8 sequence, or one byte when no whole
   sequence ends there. */
size_t utf8PrevChar(const char *text, size_t at);
/* Copies as much of from (null counts as "") as fits in size - 1 bytes
   without cutting a UTF-8 character, and ends the copy with a zero; size
   must be at least 1. */
void strCopyBounded(char *to, const char *from, size_t size);
/* Formats as snprintf does into to (size bytes, at least 1), but a text
   too long is cut before the first UTF-8 character that would not fit
   whole: for texts shown to people. Returns snprintf's answer, the length
   the whole text has. */
int strFormatBounded(char *to, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));
/* Copies from into to when it fits whole, its zero included, in size
   bytes (at least 1), and returns 1; otherwise to is left empty and 0 is
   returned: a path cut short names another file and must not be used. */
int strCopyWhole(char *to, const char *from, size_t size);

/* "?" matches any character, "c+" a run of c's; end is exclusive. */
typedef struct {
  unsigned char found;
  int start;
  int end;
} searchResultDef;
searchResultDef searchString(const char *text, const char *pattern);

/* Size of an open file in bytes; the position is kept. */
long fileSize(FILE *file);

/* Index of value in an increasing array, -1 when absent. */
int BSearch(int count, const int *array, int value);

/* A record that RadixSort orders: it begins with its key and next pointer. */
typedef struct radixRecordDef {
  uint32_t key;
  struct radixRecordDef *next;
} radixRecordDef;
/* Orders a linked list of records by increasing key; returns the new first. */
void *RadixSort(void *first);

/* Park-Miller minimal standard generator; the state starts at 1. */
void zkSrand(int seed);
int zkRand(void);
int nextlongrand(int state);

#endif
