/* The tracked allocator: guarded blocks recorded by source file and line in
   a hash of live blocks, the developer report "mem.dbg", and the untracked
   family. */
#include "zkmem.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

/* One live tracked block. */
typedef struct memBlockDef {
  unsigned char *block; /* the system block */
  int size;
  const char *file;
  int line;
  long long serial;
  struct memBlockDef *next;
} memBlockDef;

/* The table of live blocks starts with 2^MEM_FIRST_BITS buckets and doubles
   whenever the live blocks outnumber twice its buckets, so that a lookup
   stays a short walk however many blocks a big mesh keeps alive. */
#define MEM_FIRST_BITS 14
/* User blocks are 16-byte aligned: the system block starts with padding, then
   the front guard sits right before the user bytes and the back guard right
   after them. */
#define MEM_ALIGN 16
#define MEM_GUARD 4
#define MEM_FRONT MEM_ALIGN
#define MEM_HUGE_PAGE ((size_t)2 << 20)
#define MEM_HUGE_BLOCK ((size_t)4 << 20)

static const unsigned char guard[MEM_GUARD] = {0x35, 0x69, 0xAC, 0x35};

static memBlockDef **buckets;
static unsigned bucketBits;
static long long liveBlocks;
/* Live blocks may add up to far more than an int counts. */
static long long currentBytes;
static long long maxBytes;
static long long allocCounter;
static int initialised;
static FILE *report;

/* Records come from chunks of many, handed out and taken back through a
   free list: a tracked block then costs one system allocation, not two. */
#define MEM_CHUNK_RECORDS 1023
typedef struct memChunkDef {
  struct memChunkDef *next;
  memBlockDef records[MEM_CHUNK_RECORDS];
} memChunkDef;

static memChunkDef *chunks;
static memBlockDef *freeRecords;

static memBlockDef *takeRecord(void) {
  if (!freeRecords) {
    memChunkDef *chunk = (memChunkDef *)malloc(sizeof *chunk);
    if (!chunk) return NULL;
    chunk->next = chunks;
    chunks = chunk;
    for (int i = 0; i < MEM_CHUNK_RECORDS; i++) {
      chunk->records[i].next = freeRecords;
      freeRecords = &chunk->records[i];
    }
  }
  memBlockDef *rec = freeRecords;
  freeRecords = rec->next;
  return rec;
}

static void giveRecord(memBlockDef *rec) {
  rec->next = freeRecords;
  freeRecords = rec;
}

/* Neighbouring blocks go to neighbouring buckets, which keeps the walks of a
   mesh's many small blocks in cache; the table grows instead of the chains. */
static unsigned bucketOf(uintptr_t block) {
  return (unsigned)((block >> 4) & ((1u << bucketBits) - 1));
}

static void growBuckets(void) {
  unsigned oldCount = buckets ? 1u << bucketBits : 0;
  memBlockDef **old = buckets;
  unsigned bits = buckets ? bucketBits + 1 : MEM_FIRST_BITS;
  memBlockDef **table = (memBlockDef **)calloc((size_t)1 << bits, sizeof *table);
  if (!table) return; /* the old table keeps working, only slower */
  buckets = table;
  bucketBits = bits;
  for (unsigned i = 0; i < oldCount; i++)
    for (memBlockDef *rec = old[i], *next; rec; rec = next) {
      next = rec->next;
      unsigned b = bucketOf((uintptr_t)rec->block);
      rec->next = buckets[b];
      buckets[b] = rec;
    }
  free(old);
}

static void reportLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void reportLine(const char *format, ...) {
  if (!report) return;
  va_list args;
  va_start(args, format);
  vfprintf(report, format, args);
  va_end(args);
  fflush(report);
}

void gMemInit(void) {
  if (initialised) return;
  if (!buckets) growBuckets();
  currentBytes = 0;
  maxBytes = 0;
  initialised = 1;
  const char *dev = getenv("ZKDEV");
  if (dev && strcmp(dev, "TRUE") == 0) report = fopen("mem.dbg", "w");
  atexit(gMemClose);
}

void gMemClose(void) {
  if (!report) return;
  fprintf(report, "\n\n###### End, not free memory block #######\n");
  fprintf(report, "max allocated : %lld bytes\n", maxBytes);
  long long count = 0;
  for (unsigned i = 0; buckets && i < 1u << bucketBits; i++) {
    for (memBlockDef *rec = buckets[i]; rec; rec = rec->next) {
      count++;
      fprintf(report, "%03lld; block %lld; file: %s; line %d; size %d\n", count, rec->serial,
              rec->file, rec->line, rec->size);
    }
  }
  fprintf(report, "=> %lld blocks\n", count);
  fprintf(report, "num allocations = %lld\n", allocCounter);
  fclose(report);
  report = NULL;
  initialised = 0;
}

/* Callers never test for failure, so a refused block ends the process after
   the report line, as the untracked family does. */
static void refused(int size, const char *file, int line) {
  reportLine("#block allocation failed. file: %s, line %d; size %d\n", file, line, size);
  exit(2);
}

void *gDebugMalloc(int size, const char *file, int line) {
  if (size <= 0) return NULL;
  size_t total = MEM_FRONT + (((size_t)size + 7) & ~(size_t)7) + MEM_GUARD;
  memBlockDef *rec = takeRecord();
  /* Large blocks (whole images) are placed on huge-page boundaries and
     advised as such: touching a fresh 48 MB raster page by page otherwise
     costs more than decoding the image into it. */
  size_t align = total >= MEM_HUGE_BLOCK ? MEM_HUGE_PAGE : MEM_ALIGN;
  size_t bytes = (total + align - 1) & ~(align - 1);
  unsigned char *block = (unsigned char *)aligned_alloc(align, bytes);
  if (block && align == MEM_HUGE_PAGE) madvise(block, bytes, MADV_HUGEPAGE);
  if (!rec || !block) {
    if (rec) giveRecord(rec);
    free(block);
    refused(size, file, line);
  }
  rec->serial = allocCounter++;
  unsigned char *user = block + MEM_FRONT;
  memcpy(user - MEM_GUARD, guard, MEM_GUARD);
  memcpy(user + size, guard, MEM_GUARD);
  rec->block = block;
  rec->size = size;
  rec->file = file;
  rec->line = line;
  if (!buckets || liveBlocks >= 2ll << bucketBits) growBuckets();
  liveBlocks++;
  unsigned b = bucketOf((uintptr_t)block);
  rec->next = buckets[b];
  buckets[b] = rec;
  currentBytes += size;
  if (currentBytes > maxBytes) maxBytes = currentBytes;
  return user;
}

/* The record of a user pointer and the link that points at it. */
static memBlockDef **findRecord(const void *ptr) {
  uintptr_t block = (uintptr_t)ptr - MEM_FRONT;
  if (!buckets) return NULL;
  memBlockDef **link = &buckets[bucketOf(block)];
  while (*link && (uintptr_t)(*link)->block != block) link = &(*link)->next;
  return *link ? link : NULL;
}

void gDebugFree(void *ptr, const char *file, int line) {
  if (!ptr) {
    reportLine("#free NULL pointer. file: %s, line %d;\n", file, line);
    return;
  }
  memBlockDef **link = findRecord(ptr);
  if (!link) {
    reportLine("#free unknow pointer 0x%lx, file: %s, line %d\n", (unsigned long)(uintptr_t)ptr,
               file, line);
    return;
  }
  memBlockDef *rec = *link;
  unsigned char *user = rec->block + MEM_FRONT;
  if (memcmp(user - MEM_GUARD, guard, MEM_GUARD) != 0) {
    reportLine("#block header change. file: %s, line %d; size %d\n", rec->file, rec->line,
               rec->size);
    return;
  }
  if (memcmp(user + rec->size, guard, MEM_GUARD) != 0) {
    reportLine("#block footer change. file: %s, line %d; size %d\n", rec->file, rec->line,
               rec->size);
    return;
  }
  currentBytes -= rec->size;
  liveBlocks--;
  *link = rec->next;
  free(rec->block);
  giveRecord(rec);
}

char *gDebugStrdup(const char *text, const char *file, int line) {
  if (!text) return NULL;
  size_t n = strlen(text) + 1;
  if (n > 0x7FFFFFFF) refused(-1, file, line);
  char *copy = (char *)gDebugMalloc((int)n, file, line);
  memcpy(copy, text, n);
  return copy;
}

void *gDebugRealloc(void *ptr, int size, const char *file, int line) {
  void *fresh = gDebugMalloc(size, file, line);
  if (ptr) {
    memBlockDef **link = findRecord(ptr);
    if (link && fresh) memcpy(fresh, ptr, (size_t)((*link)->size < size ? (*link)->size : size));
    gDebugFree(ptr, file, line);
  }
  return fresh;
}

void gDebugWrite(const char *text) {
  if (text) reportLine("%s\n", text);
}

void *gStdMalloc(int size) {
  if (size <= 0) return NULL;
  void *block = malloc((size_t)size);
  if (!block) exit(2);
  return block;
}

void *gStdRealloc(void *ptr, int size) {
  if (size <= 0) return NULL;
  void *block = realloc(ptr, (size_t)size);
  if (!block) exit(2);
  return block;
}

void gStdFree(void *ptr) { free(ptr); }

char *gStdStrdup(const char *text) {
  if (!text) return NULL;
  char *copy = strdup(text);
  if (!copy) exit(2);
  return copy;
}
