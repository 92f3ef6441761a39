/* The run record of a boolean operation: its reach, its work area and its looks. */
#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "shapebool.h"

namespace shapebool {

/* ------------------------------------------------------------------------
   Work area: the large temporaries of an operation are carved from one
   block, kept from one operation to the next (up to SCRATCH_KEPT bytes),
   so that an operation on long outlines does not take fresh pages from
   the system for them and give them back every time. A block that does
   not fit comes from the heap, and the area is made large enough for it
   when the outermost step using it ends. Under the address sanitizer every
   block comes from the heap, so that overruns are caught.
   ------------------------------------------------------------------------ */

#if defined(__SANITIZE_ADDRESS__)
#define SCRATCH_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCRATCH_OFF 1
#endif
#endif

#define SCRATCH_KEPT ((size_t)32 << 20)
#define SCRATCH_HEAD 16 /* before each block: the fill before it, and its end */

/* Makes same2 the run's reach, with cells to suit it. */
void putReach(boolRunDef *run, float same2) {
  float side = sqrtf(same2) * CELL_WIDENING;
  run->reach.same2 = same2;
  /* no reach at all meets nothing: any cells will do */
  run->reach.cellScale = side > 0.0f && isfinite(1.0f / side) ? 1.0f / side : 1.0f;
}

/* The looks of every operation ended so far. */
static std::atomic<long long> looksSoFar;

/* The work area kept between operations: an operation takes it when it
   starts and gives it back when it ends, so that two operations at once
   never share one (the later starts with none). The allocator takes it
   back when it is closed, before its report lists the blocks left; the
   holder itself lives as long as the process, so that a close at exit still
   finds it. */
struct keptAreaDef {
  std::mutex lock;
  unsigned char *base = NULL;
  size_t size = 0;
};

static void releaseKeptArea(void);

static keptAreaDef &keptArea(void) {
  static keptAreaDef *const kept = [] {
    gMemOnClose(releaseKeptArea);
    return new keptAreaDef;
  }();
  return *kept;
}

static void releaseKeptArea(void) {
  keptAreaDef &kept = keptArea();
  std::lock_guard<std::mutex> hold(kept.lock);
  gFreeAny(kept.base);
  kept.base = NULL;
  kept.size = 0;
}

/* A run with the first reach and the kept work area. */
void startRun(boolRunDef *run) {
  memset(run, 0, sizeof *run);
  run->reach = FIRST_REACH;
  keptAreaDef &kept = keptArea();
  std::lock_guard<std::mutex> hold(kept.lock);
  std::swap(run->scratch.base, kept.base);
  std::swap(run->scratch.size, kept.size);
}

/* Counts the run's looks and keeps the larger of its work area and the
   one kept meanwhile. */
void endRun(boolRunDef *run) {
  looksSoFar.fetch_add(run->looks, std::memory_order_relaxed);
  keptAreaDef &kept = keptArea();
  unsigned char *spare = run->scratch.base;
  size_t size = run->scratch.size;
  {
    std::lock_guard<std::mutex> hold(kept.lock);
    if (size > kept.size) {
      std::swap(kept.base, spare);
      std::swap(kept.size, size);
    }
  }
  gFreeAny(spare);
}

void scratchBegin(boolRunDef *run) { run->scratch.depth++; }

/* Ends a step: every block it took must have been given back. */
void scratchEnd(boolRunDef *run) {
  scratchDef *s = &run->scratch;
  if (--s->depth > 0) return;
  s->used = 0;
  if (s->wanted > s->size) {
    gFreeAny(s->base);
    s->size = 0;
    s->base = NULL;
    if (s->wanted <= SCRATCH_KEPT) {
      size_t size = std::min(SCRATCH_KEPT, s->wanted + s->wanted / 2);
      s->base = (unsigned char *)gMalloc((int)size);
      if (s->base) s->size = size;
    }
  }
  s->wanted = s->spilled = 0;
}

void *scratchTake(boolRunDef *run, size_t bytes) {
  scratchDef *s = &run->scratch;
  size_t need = SCRATCH_HEAD + ((bytes + 15) & ~(size_t)15);
#ifndef SCRATCH_OFF
  if (s->depth > 0 && s->used + need <= s->size) {
    unsigned char *block = s->base + s->used;
    ((size_t *)block)[0] = s->used;
    s->used += need;
    ((size_t *)block)[1] = s->used;
    return block + SCRATCH_HEAD;
  }
#endif
  if (s->depth > 0) {
    s->spilled += need;
    s->wanted = std::max(s->wanted, s->used + s->spilled);
  }
  return gMalloc((int)std::max((size_t)1, bytes));
}

/* A block from the area goes back when it is the last one taken (else
   with the step); one from the heap goes back to it. */
void scratchGive(boolRunDef *run, void *p) {
  scratchDef *s = &run->scratch;
  unsigned char *u = (unsigned char *)p;
  if (s->base && u >= s->base + SCRATCH_HEAD && u <= s->base + s->size) {
    const size_t *head = (const size_t *)(u - SCRATCH_HEAD);
    if (head[1] == s->used) s->used = head[0];
    return;
  }
  gFree(p);
}

}  // namespace shapebool

using namespace shapebool;

long long shape2dBooleanLooks(void) { return looksSoFar.load(std::memory_order_relaxed); }
