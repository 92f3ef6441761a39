/* The tracked allocator: guarded blocks (the small ones carved from slabs,
   the large ones mappings of their own) recorded by source file and line in
   a hash of live blocks, pools of small blocks carved from counted chunks,
   the developer report "mem.dbg", and the untracked family. */
#include "zkmem.h"

#include "wholefile.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

/* Under the address sanitizer every block is the system's, so that its
   delayed reuse keeps catching use after release: no slabs there. */
#if defined(__SANITIZE_ADDRESS__)
#define MEM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEM_ASAN 1
#endif
#endif

/* A pool's chunk is one system block: under the address sanitizer whatever
   of it is not a live block's bytes is marked unaddressable, so that reaching
   past a pool block or into a released one is caught as for any block. */
#ifdef MEM_ASAN
#include <sanitizer/asan_interface.h>
#define MEM_POISON(at, bytes) ASAN_POISON_MEMORY_REGION((at), (bytes))
#define MEM_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION((at), (bytes))
#else
#define MEM_POISON(at, bytes) ((void)(at), (void)(bytes))
#define MEM_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#endif

/* One live tracked block. */
typedef struct memBlockDef {
  unsigned char *block; /* the system block, or a slot of a slab */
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
#define MEM_MAPPED_LEAST ((size_t)1 << 20)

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

/* Small blocks come from slabs: system blocks of MEM_SLAB_BYTES aligned on
   that size (so a slot finds its slab by its address), each cut into slots
   of one size, a multiple of MEM_ALIGN up to MEM_SLOT_LIMIT. A selection of
   tens of thousands of entries then costs no system call per entry. The
   slabs of a class with free slots are linked; a slab whose last slot comes
   back returns to the system unless it is the only one of its class with
   room. */
#define MEM_SLAB_BYTES ((size_t)64 << 10)
#define MEM_SLOT_LIMIT 256
#define MEM_CLASSES (MEM_SLOT_LIMIT / MEM_ALIGN)

typedef struct memSlabDef {
  struct memSlabDef *prev, *next; /* the class's slabs with free slots */
  unsigned char *freeSlot;        /* released slots, each linking the next */
  unsigned char *fresh;           /* the slots from here on were never used */
  int slotBytes;
  int live;
} memSlabDef;

#define MEM_SLAB_HEAD ((sizeof(memSlabDef) + MEM_ALIGN - 1) & ~(size_t)(MEM_ALIGN - 1))

static memSlabDef *roomySlabs[MEM_CLASSES];

/* The bytes a block of size user bytes takes, guards and padding included. */
static size_t blockBytes(int size) { return MEM_FRONT + (((size_t)size + 7) & ~(size_t)7) + MEM_GUARD; }

/* Whether a block of size user bytes lives in a slab slot. */
static int inSlot(int size) {
#ifdef MEM_ASAN
  (void)size;
  return 0;
#else
  return blockBytes(size) <= MEM_SLOT_LIMIT;
#endif
}

/* The length of the mapping of a block of size user bytes. */
static size_t mappedBytes(int size) { return (blockBytes(size) + MEM_HUGE_PAGE - 1) & ~(MEM_HUGE_PAGE - 1); }

/* Large blocks (whole images, the arrays of a big mesh) are mappings of
   their own, on huge-page boundaries and advised as such: touching a fresh
   48 MB raster page by page otherwise costs more than decoding the image
   into it. A block of a few megabytes (a big mesh's per-vertex or per-face
   table) is one too where whole huge pages waste no more of it than they
   do of the large ones (half): it then takes a fault or two, not the
   hundreds the system allocator's small pages cost. An array that keeps
   doubling then moves its pages when it grows (mremap) instead of being
   copied, as it would be wherever the system allocator keeps such a block
   in its heap, and a released one goes back to the system at once. Under
   the address sanitizer every block is the system's. */
static int isMapped(int size) {
#ifdef MEM_ASAN
  (void)size;
  return 0;
#else
  size_t bytes = blockBytes(size);
  return bytes >= MEM_HUGE_BLOCK || (bytes >= MEM_MAPPED_LEAST && 2 * mappedBytes(size) <= 3 * bytes);
#endif
}

/* A fresh mapping of bytes (a multiple of MEM_HUGE_PAGE) on a huge-page
   boundary; null when the system refuses it. */
static unsigned char *mapBlock(size_t bytes) {
  size_t span = bytes + MEM_HUGE_PAGE;
  void *raw = mmap(NULL, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return NULL;
  uintptr_t start = ((uintptr_t)raw + MEM_HUGE_PAGE - 1) & ~(uintptr_t)(MEM_HUGE_PAGE - 1);
  size_t head = start - (uintptr_t)raw;
  if (head) munmap(raw, head);
  if (span - head > bytes) munmap((void *)(start + bytes), span - head - bytes);
  madvise((void *)start, bytes, MADV_HUGEPAGE);
  return (unsigned char *)start;
}

/* Gives a system block (not a slab slot) of size user bytes back. */
static void releaseSystemBlock(unsigned char *block, int size) {
  if (isMapped(size))
    munmap(block, mappedBytes(size));
  else
    free(block);
}

static int slabClass(size_t slotBytes) { return (int)(slotBytes / MEM_ALIGN) - 1; }

static memSlabDef *slabOf(const unsigned char *slot) {
  return (memSlabDef *)((uintptr_t)slot & ~(uintptr_t)(MEM_SLAB_BYTES - 1));
}

static int slabFull(const memSlabDef *slab) {
  size_t used = (size_t)(slab->fresh - (unsigned char *)slab);
  return !slab->freeSlot && used + (size_t)slab->slotBytes > MEM_SLAB_BYTES;
}

static void linkSlab(memSlabDef *slab, int cls) {
  slab->prev = NULL;
  slab->next = roomySlabs[cls];
  if (slab->next) slab->next->prev = slab;
  roomySlabs[cls] = slab;
}

static void unlinkSlab(memSlabDef *slab, int cls) {
  if (slab->prev)
    slab->prev->next = slab->next;
  else
    roomySlabs[cls] = slab->next;
  if (slab->next) slab->next->prev = slab->prev;
}

/* A slot of slotBytes, its bytes open to the allocator; null when the
   system refuses a slab. */
static unsigned char *takeSlot(size_t slotBytes) {
  int cls = slabClass(slotBytes);
  memSlabDef *slab = roomySlabs[cls];
  if (!slab) {
    slab = (memSlabDef *)aligned_alloc(MEM_SLAB_BYTES, MEM_SLAB_BYTES);
    if (!slab) return NULL;
    slab->freeSlot = NULL;
    slab->fresh = (unsigned char *)slab + MEM_SLAB_HEAD;
    slab->slotBytes = (int)slotBytes;
    slab->live = 0;
    linkSlab(slab, cls);
  }
  unsigned char *slot = slab->freeSlot;
  if (slot) {
    memcpy(&slab->freeSlot, slot, sizeof slab->freeSlot);
  } else {
    slot = slab->fresh;
    slab->fresh += slotBytes;
  }
  slab->live++;
  if (slabFull(slab)) unlinkSlab(slab, cls);
  return slot;
}

/* Takes back a slot whose bytes are open to the allocator. */
static void giveSlot(unsigned char *slot) {
  memSlabDef *slab = slabOf(slot);
  int cls = slabClass((size_t)slab->slotBytes);
  if (slabFull(slab)) linkSlab(slab, cls);
  memcpy(slot, &slab->freeSlot, sizeof slab->freeSlot);
  slab->freeSlot = slot;
  if (--slab->live == 0 && (slab->prev || slab->next)) {
    unlinkSlab(slab, cls);
    free(slab);
  }
}

/* Pools: chunks of MEM_CHUNK_BYTES aligned on that size (so a block finds
   its chunk by its address, and the registry tells a pool block from any
   other), each cut from its start into pieces: the block's size, the front
   guard right before the user bytes, the back guard right after them, each
   piece on an 8-byte boundary. A chunk counts its live pieces; it goes back
   to the system (or becomes the spare, below) when that count reaches 0 and
   its pool has moved on to another chunk or closed. A released piece's size
   becomes 0, so a second release is told apart. A chunk is one huge page,
   on its boundary and advised as one: a reader that fills chunks by the
   hundred then takes one page fault per chunk rather than one per small
   page. */
#define MEM_CHUNK_BYTES MEM_HUGE_PAGE
#define MEM_PIECE_HEAD 8
#define MEM_POOL_LIMIT 4096
#define MEM_CHUNK_BUCKETS 256

typedef struct memPoolChunkDef {
  struct memPoolChunkDef *next; /* in its registry bucket */
  unsigned char *fresh;         /* where the next piece goes */
  long long live;               /* pieces not released */
  int open;                     /* its pool still carves from it */
  const char *file;             /* the pool's opening call */
  int line;
  long long serial;
} memPoolChunkDef;

#define MEM_CHUNK_HEAD ((sizeof(memPoolChunkDef) + MEM_ALIGN - 1) & ~(size_t)(MEM_ALIGN - 1))

struct memPoolDef {
  memPoolChunkDef *chunk; /* carved from now; null before the first block */
  const char *file;
  int line;
};

static memPoolChunkDef *chunkBuckets[MEM_CHUNK_BUCKETS];
static long long liveChunks;

static unsigned chunkBucket(uintptr_t chunk) { return (unsigned)((chunk / MEM_CHUNK_BYTES) % MEM_CHUNK_BUCKETS); }

/* The bytes a pool block of size user bytes takes. */
static size_t pieceBytes(int size) { return MEM_PIECE_HEAD + (((size_t)size + MEM_GUARD + 7) & ~(size_t)7); }

/* The live chunk ptr points into, null when none. */
static memPoolChunkDef *chunkOf(const void *ptr) {
  if (!liveChunks) return NULL;
  uintptr_t base = (uintptr_t)ptr & ~(uintptr_t)(MEM_CHUNK_BYTES - 1);
  for (memPoolChunkDef *chunk = chunkBuckets[chunkBucket(base)]; chunk; chunk = chunk->next)
    if ((uintptr_t)chunk == base) return chunk;
  return NULL;
}

/* The last chunk released, kept for the next pool: a reader of one small
   file after another (a folder of meshes, a fuzzer) would otherwise map,
   clear and unmap a whole huge page for each. Never in the registry; its
   bytes past the header stay poisoned while it waits, as every released
   piece and the part never carved already are. */
static memPoolChunkDef *spareChunk;

static memPoolChunkDef *newChunk(const memPoolDef *pool) {
  memPoolChunkDef *chunk = spareChunk;
  spareChunk = NULL;
  if (!chunk) {
    chunk = (memPoolChunkDef *)aligned_alloc(MEM_CHUNK_BYTES, MEM_CHUNK_BYTES);
    if (!chunk) return NULL;
    madvise(chunk, MEM_CHUNK_BYTES, MADV_HUGEPAGE);
  }
  chunk->fresh = (unsigned char *)chunk + MEM_CHUNK_HEAD;
  chunk->live = 0;
  chunk->open = 1;
  chunk->file = pool->file;
  chunk->line = pool->line;
  chunk->serial = allocCounter++;
  unsigned b = chunkBucket((uintptr_t)chunk);
  chunk->next = chunkBuckets[b];
  chunkBuckets[b] = chunk;
  liveChunks++;
  currentBytes += (long long)MEM_CHUNK_BYTES;
  if (currentBytes > maxBytes) maxBytes = currentBytes;
  MEM_POISON(chunk->fresh, MEM_CHUNK_BYTES - MEM_CHUNK_HEAD);
  return chunk;
}

static void releaseChunk(memPoolChunkDef *chunk) {
  memPoolChunkDef **link = &chunkBuckets[chunkBucket((uintptr_t)chunk)];
  while (*link != chunk) link = &(*link)->next;
  *link = chunk->next;
  liveChunks--;
  currentBytes -= (long long)MEM_CHUNK_BYTES;
  if (!spareChunk) {
    spareChunk = chunk;
    return;
  }
  MEM_UNPOISON(chunk, MEM_CHUNK_BYTES);
  free(chunk);
}

/* The size of the live pool block at user in chunk, -1 when user is none
   (not a block's start, or released). */
static int pieceSize(const memPoolChunkDef *chunk, const unsigned char *user) {
  const unsigned char *first = (const unsigned char *)chunk + MEM_CHUNK_HEAD + MEM_PIECE_HEAD;
  if (user < first || user >= chunk->fresh || ((uintptr_t)user & 7) != 0) return -1;
  int size;
  MEM_UNPOISON(user - MEM_PIECE_HEAD, sizeof size);
  memcpy(&size, user - MEM_PIECE_HEAD, sizeof size);
  MEM_POISON(user - MEM_PIECE_HEAD, sizeof size);
  return size > 0 && size <= MEM_POOL_LIMIT && user + size + MEM_GUARD <= chunk->fresh ? size : -1;
}

/* Neighbouring blocks go to neighbouring buckets, which keeps the walks of a
   mesh's many small blocks in cache; the table grows instead of the chains. */
static unsigned bucketOf(uintptr_t block) { return (unsigned)((block >> 4) & ((1u << bucketBits) - 1)); }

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
  /* Only a regular file (or none): a FIFO of that name would hold the start. */
  if (dev && strcmp(dev, "TRUE") == 0) report = openRegularFileToWrite("mem.dbg");
  atexit(gMemClose);
}

static void (*closeReleases[4])(void);
static int nbCloseReleases;

int gMemOnClose(void (*release)(void)) {
  if (nbCloseReleases >= (int)(sizeof closeReleases / sizeof closeReleases[0])) return 0;
  closeReleases[nbCloseReleases++] = release;
  return 1;
}

void gMemClose(void) {
  for (int i = 0; i < nbCloseReleases; i++) closeReleases[i]();
  /* Closed even without a report, so that the next gMemInit reads ZKDEV
     again: a report asked for after a first start would be lost. */
  initialised = 0;
  if (!report) return;
  fprintf(report, "\n\n###### End, not free memory block #######\n");
  fprintf(report, "max allocated : %lld bytes\n", maxBytes);
  long long count = 0;
  for (unsigned i = 0; buckets && i < 1u << bucketBits; i++) {
    for (memBlockDef *rec = buckets[i]; rec; rec = rec->next) {
      count++;
      fprintf(report, "%03lld; block %lld; file: %s; line %d; size %d\n", count, rec->serial, rec->file, rec->line,
              rec->size);
    }
  }
  for (unsigned i = 0; i < MEM_CHUNK_BUCKETS; i++)
    for (memPoolChunkDef *chunk = chunkBuckets[i]; chunk; chunk = chunk->next) {
      count++;
      fprintf(report, "%03lld; block %lld; file: %s; line %d; size %zu\n", count, chunk->serial, chunk->file,
              chunk->line, MEM_CHUNK_BYTES);
    }
  fprintf(report, "=> %lld blocks\n", count);
  fprintf(report, "num allocations = %lld\n", allocCounter);
  fclose(report);
  report = NULL;
}

/* Callers never test for failure, so a refused block ends the process after
   the report line, as the untracked family does. */
static void refused(int size, const char *file, int line) {
  reportLine("#block allocation failed. file: %s, line %d; size %d\n", file, line, size);
  exit(2);
}

/* A refused block where the caller asked to hear of it (soft): the report
   line, then null; elsewhere the end of the process. */
static void *declined(int size, const char *file, int line, int soft) {
  if (!soft) refused(size, file, line);
  reportLine("#block allocation failed. file: %s, line %d; size %d\n", file, line, size);
  return NULL;
}

/* gDebugMalloc, null when soft and the block cannot be had. */
static void *takeBlock(int size, const char *file, int line, int soft) {
  /* a negative size is a count times a record's size that overran int:
     handing back null would have the caller write through it */
  if (size < 0) return declined(size, file, line, soft);
  if (size == 0) return NULL;
  size_t total = blockBytes(size);
  memBlockDef *rec = takeRecord();
  size_t bytes = (total + MEM_ALIGN - 1) & ~(size_t)(MEM_ALIGN - 1);
  int slotted = inSlot(size);
  unsigned char *block = slotted          ? takeSlot(bytes)
                         : isMapped(size) ? mapBlock(mappedBytes(size))
                                          : (unsigned char *)aligned_alloc(MEM_ALIGN, bytes);
  if (!rec || !block) {
    if (rec) giveRecord(rec);
    if (!slotted && block) releaseSystemBlock(block, size);
    return declined(size, file, line, soft);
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

void *gDebugMalloc(int size, const char *file, int line) { return takeBlock(size, file, line, 0); }

/* The record of a user pointer and the link that points at it. */
static memBlockDef **findRecord(const void *ptr) {
  uintptr_t block = (uintptr_t)ptr - MEM_FRONT;
  if (!buckets) return NULL;
  memBlockDef **link = &buckets[bucketOf(block)];
  while (*link && (uintptr_t)(*link)->block != block) link = &(*link)->next;
  return *link ? link : NULL;
}

/* Releases a pool block (see gDebugFree). */
static void freePiece(memPoolChunkDef *chunk, unsigned char *user, const char *file, int line) {
  int size = pieceSize(chunk, user);
  if (size < 0) {
    reportLine("#free unknow pointer 0x%lx, file: %s, line %d\n", (unsigned long)(uintptr_t)user, file, line);
    return;
  }
  unsigned char *piece = user - MEM_PIECE_HEAD;
  MEM_UNPOISON(piece, pieceBytes(size));
  const char *damage = memcmp(user - MEM_GUARD, guard, MEM_GUARD) != 0 ? "header"
                       : memcmp(user + size, guard, MEM_GUARD) != 0    ? "footer"
                                                                       : NULL;
  if (damage) {
    reportLine("#block %s change. file: %s, line %d; size %d\n", damage, chunk->file, chunk->line, size);
    return;
  }
  memset(piece, 0, sizeof size);
  MEM_POISON(piece, pieceBytes(size));
  if (--chunk->live == 0 && !chunk->open) releaseChunk(chunk);
}

void gDebugFree(void *ptr, const char *file, int line) {
  if (!ptr) {
    reportLine("#free NULL pointer. file: %s, line %d;\n", file, line);
    return;
  }
  memPoolChunkDef *chunk = chunkOf(ptr);
  if (chunk) {
    freePiece(chunk, (unsigned char *)ptr, file, line);
    return;
  }
  memBlockDef **link = findRecord(ptr);
  if (!link) {
    reportLine("#free unknow pointer 0x%lx, file: %s, line %d\n", (unsigned long)(uintptr_t)ptr, file, line);
    return;
  }
  memBlockDef *rec = *link;
  unsigned char *user = rec->block + MEM_FRONT;
  int slotted = inSlot(rec->size);
  const char *damage = memcmp(user - MEM_GUARD, guard, MEM_GUARD) != 0   ? "header"
                       : memcmp(user + rec->size, guard, MEM_GUARD) != 0 ? "footer"
                                                                         : NULL;
  if (damage) {
    reportLine("#block %s change. file: %s, line %d; size %d\n", damage, rec->file, rec->line, rec->size);
    return;
  }
  currentBytes -= rec->size;
  liveBlocks--;
  *link = rec->next;
  if (slotted)
    giveSlot(rec->block);
  else
    releaseSystemBlock(rec->block, rec->size);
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

/* A block of the system's (not a slab slot) resized by the system, which
   moves a large block's pages rather than copying them, instead of a new
   block, a copy and a release: an array that keeps doubling then pays
   neither for the copies nor for clearing fresh pages each time. The
   record, the totals and the report see what the copying path gives: a new
   block (new serial, the caller's file and line) made before the old one
   is released. Null, with nothing done, where that path is needed: a slot
   on either side, a block passing between a mapping of its own and the
   system allocator's heap, an unknown pointer or a damaged guard. When
   the system refuses the larger block, the block stays as it was and
   *failed is set (soft), or the process ends. */
static void *resizeSystemBlock(void *ptr, int size, const char *file, int line, int soft, int *failed) {
  if (size <= 0 || inSlot(size)) return NULL;
  memBlockDef **link = findRecord(ptr);
  if (!link) return NULL;
  memBlockDef *rec = *link;
  unsigned char *user = rec->block + MEM_FRONT;
  if (inSlot(rec->size) || isMapped(rec->size) != isMapped(size) || memcmp(user - MEM_GUARD, guard, MEM_GUARD) != 0 ||
      memcmp(user + rec->size, guard, MEM_GUARD) != 0)
    return NULL;
  unsigned char *block;
  if (isMapped(size)) {
    /* the mapping keeps its huge-page advice wherever its pages go */
    void *moved = mremap(rec->block, mappedBytes(rec->size), mappedBytes(size), MREMAP_MAYMOVE);
    block = moved == MAP_FAILED ? NULL : (unsigned char *)moved;
  } else {
    block = (unsigned char *)realloc(rec->block, blockBytes(size));
  }
  if (!block) {
    *failed = 1;
    return declined(size, file, line, soft);
  }
  *link = rec->next;
  currentBytes += size;
  if (currentBytes > maxBytes) maxBytes = currentBytes;
  currentBytes -= rec->size;
  rec->serial = allocCounter++;
  rec->block = block;
  rec->size = size;
  rec->file = file;
  rec->line = line;
  memcpy(block + MEM_FRONT + size, guard, MEM_GUARD);
  unsigned b = bucketOf((uintptr_t)block);
  rec->next = buckets[b];
  buckets[b] = rec;
  return block + MEM_FRONT;
}

/* gDebugRealloc, or, when soft, null with the block left as it was where
   the new size cannot be had. */
static void *resizeBlock(void *ptr, int size, const char *file, int line, int soft) {
  if (size < 0) return declined(size, file, line, soft);
  /* A pool block moves into an ordinary block (pools only carve). */
  memPoolChunkDef *chunk = ptr ? chunkOf(ptr) : NULL;
  if (chunk) {
    int old = pieceSize(chunk, (const unsigned char *)ptr);
    void *fresh = takeBlock(size, file, line, soft);
    if (!fresh && size > 0) return NULL;
    if (fresh && old > 0) memcpy(fresh, ptr, (size_t)(old < size ? old : size));
    gDebugFree(ptr, file, line);
    return fresh;
  }
  int failed = 0;
  void *resized = ptr ? resizeSystemBlock(ptr, size, file, line, soft, &failed) : NULL;
  if (resized || failed) return resized;
  void *fresh = takeBlock(size, file, line, soft);
  if (!fresh && size > 0) return NULL;
  if (ptr) {
    memBlockDef **link = findRecord(ptr);
    if (link && fresh) memcpy(fresh, ptr, (size_t)((*link)->size < size ? (*link)->size : size));
    gDebugFree(ptr, file, line);
  }
  return fresh;
}

void *gDebugRealloc(void *ptr, int size, const char *file, int line) { return resizeBlock(ptr, size, file, line, 0); }

void *gDebugTryRealloc(void *ptr, int size, const char *file, int line) {
  return resizeBlock(ptr, size, file, line, 1);
}

static long long blockLimit = 0x7fffffff;

long long gBlockBytes(void) { return __atomic_load_n(&blockLimit, __ATOMIC_RELAXED); }

int gArrayFits(long long count, size_t size) {
  long long most = gBlockBytes();
  /* divided, not multiplied: a count near 2^63 must not wrap */
  return count >= 0 && (size == 0 || (unsigned long long)count <= (unsigned long long)most / size);
}

long long gBlockLimit(long long bytes) {
  long long before = __atomic_load_n(&blockLimit, __ATOMIC_RELAXED);
  __atomic_store_n(&blockLimit, bytes > 0x7fffffff || bytes < 0 ? 0x7fffffff : bytes, __ATOMIC_RELAXED);
  return before;
}

/* The bytes of an array, or -1 (what the report line says: an int would
   show a wrapped number) when it does not fit. The refusing forms measure
   it against the limit, which a test lowers to put a refusal on a small
   input; the ending forms, for counts the program bounds itself, against
   what a block can hold at all, so that a lowered limit never ends the
   program in work that has nothing to refuse. */
static int arrayBytes(long long count, size_t size, int soft) {
  int fits =
      soft ? gArrayFits(count, size) : count >= 0 && (size == 0 || (unsigned long long)count <= 0x7fffffffull / size);
  return fits ? (int)(count * (long long)size) : -1;
}

void *gDebugArrayMalloc(long long count, size_t size, int soft, const char *file, int line) {
  return takeBlock(arrayBytes(count, size, soft), file, line, soft);
}

void *gDebugArrayRealloc(void *ptr, long long count, size_t size, int soft, const char *file, int line) {
  return resizeBlock(ptr, arrayBytes(count, size, soft), file, line, soft);
}

memPoolDef *gDebugPoolOpen(const char *file, int line) {
  memPoolDef *pool = (memPoolDef *)malloc(sizeof *pool);
  if (!pool) refused((int)sizeof *pool, file, line);
  pool->chunk = NULL;
  pool->file = file;
  pool->line = line;
  return pool;
}

/* A chunk its pool leaves goes at once when none of its blocks is live. */
static void leaveChunk(memPoolChunkDef *chunk) {
  if (!chunk) return;
  chunk->open = 0;
  if (chunk->live == 0) releaseChunk(chunk);
}

/* A block carved from the pool; a chunk the system refuses ends the
   process, or gives null where the caller asked to hear of it (soft). */
static void *poolTake(memPoolDef *pool, int size, int soft) {
  if (size <= 0) return NULL;
  if (size > MEM_POOL_LIMIT)
    return soft ? resizeBlock(NULL, size, pool->file, pool->line, 1) : gDebugMalloc(size, pool->file, pool->line);
  size_t bytes = pieceBytes(size);
  memPoolChunkDef *chunk = pool->chunk;
  if (!chunk || (size_t)((unsigned char *)chunk + MEM_CHUNK_BYTES - chunk->fresh) < bytes) {
    leaveChunk(chunk);
    chunk = pool->chunk = newChunk(pool);
    if (!chunk) return declined(size, pool->file, pool->line, soft);
  }
  unsigned char *piece = chunk->fresh;
  unsigned char *user = piece + MEM_PIECE_HEAD;
  chunk->fresh += bytes;
  chunk->live++;
  allocCounter++;
  MEM_UNPOISON(piece, bytes);
  memcpy(piece, &size, sizeof size);
  memcpy(user - MEM_GUARD, guard, MEM_GUARD);
  memcpy(user + size, guard, MEM_GUARD);
  /* The guards stay addressable, as those of an ordinary block (a system
     block of its own under the sanitizer) are: a write just past either end
     is the allocator's to report, with the block's origin, when it is freed. */
  MEM_POISON(piece, bytes);
  MEM_UNPOISON(user - MEM_GUARD, (size_t)size + 2 * MEM_GUARD);
  return user;
}

void *gPoolMalloc(memPoolDef *pool, int size) { return poolTake(pool, size, 0); }

void *gPoolTryMalloc(memPoolDef *pool, int size) { return poolTake(pool, size, 1); }

void gPoolClose(memPoolDef *pool) {
  if (!pool) return;
  leaveChunk(pool->chunk);
  free(pool);
}

void gDebugWrite(const char *text) {
  if (text) reportLine("%s\n", text);
}

void *gStdMalloc(int size) {
  if (size < 0) exit(2); /* an overrun count, as in gDebugMalloc */
  if (size == 0) return NULL;
  void *block = malloc((size_t)size);
  if (!block) exit(2);
  return block;
}

void *gStdRealloc(void *ptr, int size) {
  if (size < 0) exit(2);
  if (size == 0) return NULL;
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
