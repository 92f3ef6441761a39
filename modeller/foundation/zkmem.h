/* The tracked allocator: every heap block of the modeller names the source
   file and line that made it. In developer mode (ZKDEV=TRUE) damaged guards,
   bad releases and, at exit, the blocks never released are written to
   "mem.dbg". A second, untracked family stands beside it. */
#ifndef ZKMEM_H
#define ZKMEM_H

#include <stddef.h>

void gMemInit(void);
void gMemClose(void);

void *gDebugMalloc(int size, const char *file, int line);
void gDebugFree(void *ptr, const char *file, int line);
char *gDebugStrdup(const char *text, const char *file, int line);
void *gDebugRealloc(void *ptr, int size, const char *file, int line);
void gDebugWrite(const char *text);

void *gStdMalloc(int size);
void *gStdRealloc(void *ptr, int size);
void gStdFree(void *ptr);
char *gStdStrdup(const char *text);

/* The usual spellings at call sites: the caller's own file and line. */
#define gMalloc(size) gDebugMalloc((size), __FILE__, __LINE__)
#define gFree(ptr) gDebugFree((ptr), __FILE__, __LINE__)
#define gStrdup(text) gDebugStrdup((text), __FILE__, __LINE__)
#define gRealloc(ptr, size) gDebugRealloc((ptr), (size), __FILE__, __LINE__)

#endif
