/* The tracked allocator: every heap block of the modeller names the source
   file and line that made it. In developer mode (ZKDEV=TRUE) damaged guards,
   bad releases and, at exit, the blocks never released are written to
   "mem.dbg". A second, untracked family stands beside it. */
#ifndef ZKMEM_H
#define ZKMEM_H

#include <stddef.h>

void gMemInit(void);
void gMemClose(void);

/* Has gMemClose call release first, before it lists the blocks left: a
   cache kept from one call to the next on this allocator gives its blocks
   back there, so that the report lists only what was lost. Registered once,
   from a static's constructor (no lock); returns 0 when the table of such
   releases is full, and the cache's blocks are then listed. */
int gMemOnClose(void (*release)(void));

void *gDebugMalloc(int size, const char *file, int line);
void gDebugFree(void *ptr, const char *file, int line);
char *gDebugStrdup(const char *text, const char *file, int line);
void *gDebugRealloc(void *ptr, int size, const char *file, int line);
void gDebugWrite(const char *text);
/* gDebugRealloc for a caller that can do without the block: null, with the
   block left as it was and still the caller's, where gDebugRealloc would
   end the process (a negative size, the system refusing the room); the
   report line is written all the same. A size of 0 releases the block and
   gives null, as gDebugRealloc does. */
void *gDebugTryRealloc(void *ptr, int size, const char *file, int line);

/* Arrays. A block's size is an int, so an array's bytes (count records of
   size bytes) are counted here in 64 bits and measured against the most one
   block may take (2^31 - 1 bytes, lowered only by tests); every maker of an
   array goes through these rather than multiplying a count into an int.
   gArrayFits asks first, without allocating: 1 when count records fit in
   one block, 0 for a negative count or more bytes than the limit. A reader
   or an edit whose counts come from outside (a file, a script, a user's
   mesh) asks it and refuses with its own error, leaving its data as it was.
   gMallocArray and gReallocArray are for counts the program itself bounds:
   an array that does not fit in a block at all (a lowered limit does not
   apply to them) is the program's own mistake and ends the process after
   the report line, as a refused block does. The Try forms
   give null instead (the report line written), the block of gTryReallocArray
   left as it was and still the caller's. A count of 0 gives null (and the
   realloc forms release the block), as a size of 0 does. The limit is one value shared by every thread. */
int gArrayFits(long long count, size_t size);
/* The most bytes one block may take now. */
long long gBlockBytes(void);
/* Sets that limit (a value outside 0 .. 2^31 - 1 restores 2^31 - 1) and
   returns the one before; for tests, which put a refusal's boundary on a
   small input. */
long long gBlockLimit(long long bytes);
void *gDebugArrayMalloc(long long count, size_t size, int soft, const char *file, int line);
void *gDebugArrayRealloc(void *ptr, long long count, size_t size, int soft, const char *file, int line);

void *gStdMalloc(int size);
void *gStdRealloc(void *ptr, int size);
void gStdFree(void *ptr);
char *gStdStrdup(const char *text);

/* A pool carves the many small blocks of one owner (the faces of a mesh
   being read) from large chunks: no record, slab slot or table entry per
   block. Its blocks are blocks like any other to everybody else: gFree
   releases one, gRealloc moves one into an ordinary block, and a chunk goes
   back to the system once the pool is closed and its last block released,
   but for the latest such chunk, kept for the next pool to carve (the report lists a chunk with a live block as one
   block of the opening call's file and line). gPoolMalloc gives blocks aligned on 8 bytes, null for a size of 0 or
   less; larger blocks come from the ordinary family. Not for use from two threads at once, like the rest of the family.
 */
typedef struct memPoolDef memPoolDef;
memPoolDef *gDebugPoolOpen(const char *file, int line);
void *gPoolMalloc(memPoolDef *pool, int size);
/* gPoolMalloc for a caller that can do without the block: null, with the
   report line, where gPoolMalloc would end the process. */
void *gPoolTryMalloc(memPoolDef *pool, int size);
void gPoolClose(memPoolDef *pool); /* null accepted; its blocks stay */

/* The usual spellings at call sites: the caller's own file and line. */
#define gMalloc(size) gDebugMalloc((size), __FILE__, __LINE__)
#define gFree(ptr) gDebugFree((ptr), __FILE__, __LINE__)
#define gStrdup(text) gDebugStrdup((text), __FILE__, __LINE__)
#define gRealloc(ptr, size) gDebugRealloc((ptr), (size), __FILE__, __LINE__)
#define gTryRealloc(ptr, size) gDebugTryRealloc((ptr), (size), __FILE__, __LINE__)
#define gPoolOpen() gDebugPoolOpen(__FILE__, __LINE__)
#define gMallocArray(count, size) gDebugArrayMalloc((count), (size), 0, __FILE__, __LINE__)
#define gTryMallocArray(count, size) gDebugArrayMalloc((count), (size), 1, __FILE__, __LINE__)
#define gReallocArray(ptr, count, size) gDebugArrayRealloc((ptr), (count), (size), 0, __FILE__, __LINE__)
#define gTryReallocArray(ptr, count, size) gDebugArrayRealloc((ptr), (count), (size), 1, __FILE__, __LINE__)
/* Releases a block that may never have been made (a table not grown yet, a
   list still empty): null is passed over, where gFree reports it as a fault. */
#define gFreeAny(ptr)                                                 \
  do {                                                                \
    void *gFreeAnyBlock = (ptr);                                      \
    if (gFreeAnyBlock) gDebugFree(gFreeAnyBlock, __FILE__, __LINE__); \
  } while (0)

#endif
