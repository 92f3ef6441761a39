/* The script register machine: the interpreter, the handle table and guarded
   heap, host functions, breakpoints and the disassembler. */
#include "regcpu.h"

#include <stdarg.h>
#include <string.h>

#include "regops.h"
#include "zkmem.h"

#define HEAP_GUARD 0x12345678u

const regOpcodeDef regOpcodeTable[] = {
    {RM_HALT, "HALT    ", 0},   {RM_MOV, "MOV     ", 2},     {RM_MOVC, "MOVC    ", 2},
    {RM_ADD, "ADD     ", 2},    {RM_ADDF, "ADDF    ", 2},    {RM_SUB, "SUB     ", 2},
    {RM_SUBF, "SUBF    ", 2},   {RM_MULT, "MULT    ", 2},    {RM_MULTF, "MULTF   ", 2},
    {RM_DIV, "DIV     ", 2},    {RM_DIVF, "DIVF    ", 2},    {RM_MOD, "MOD     ", 2},
    {RM_NEG, "NEG     ", 1},    {RM_NEGF, "NEGF    ", 1},    {RM_AND, "AND     ", 2},
    {RM_OR, "OR      ", 2},     {RM_XOR, "XOR     ", 2},     {RM_NOT, "NOT     ", 1},
    {RM_NOTB, "NOTB    ", 1},   {RM_DEC, "DEC     ", 1},     {RM_INC, "INC     ", 1},
    {RM_RSHIFT, "RSHIFT  ", 2}, {RM_LSHIFT, "LSHIFT  ", 2},  {RM_ISG, "ISG     ", 2},
    {RM_ISGF, "ISGF    ", 2},   {RM_ISGE, "ISGE    ", 2},    {RM_ISGEF, "ISGEF   ", 2},
    {RM_ISE, "ISE     ", 2},    {RM_ISEF, "ISEF    ", 2},    {RM_ISLE, "ISLE    ", 2},
    {RM_ISLEF, "ISLEF   ", 2},  {RM_ISL, "ISL     ", 2},     {RM_ISLF, "ISLF    ", 2},
    {RM_ISNE, "ISNE    ", 2},   {RM_ISNEF, "ISNEF   ", 2},   {RM_JMP, "JMP     ", 1},
    {RM_JT, "JT      ", 1},     {RM_JF, "JF      ", 1},      {RM_CALL, "CALL    ", 1},
    {RM_RET, "RET     ", 0},    {RM_NOP, "NOP     ", 0},     {RM_PUSH, "PUSH    ", 1},
    {RM_POP, "POP     ", 1},    {RM_FLAG, "FLAG    ", 1},    {RM_NEW, "NEW     ", 1},
    {RM_FREE, "FREE    ", 1},   {RM_SYSCALL, "SYSCALL ", 1}, {RM_MOVR, "MOVR    ", 1},
    {RM_STACK, "STACK   ", 1},  {RM_END, "END     ", 0},     {0, "", 0}};

/* ---- words and values ---- */

static inline float wordFloat(int32_t w) {
  float f;
  memcpy(&f, &w, 4);
  return f;
}

static inline int32_t floatWord(float f) {
  int32_t w;
  memcpy(&w, &f, 4);
  return w;
}

/* The word of a float operation's result r on the words d and s. A not-a-number operand gives
   its own bits, made quiet, d's before s's: the processor's rule, written out because the C++
   compiler may swap the operands of + and *, and then the bits would depend on the handler.
   Inlined whole: an outlined not-a-number path would be a call in every float handler of the
   fast loop, and the loop's pointers would then not stay in registers across it. */
static inline __attribute__((always_inline)) int32_t floatResult(int32_t d, int32_t s, float r) {
  if (__builtin_expect(r == r, 1)) return floatWord(r);
  const uint32_t exponent = 0x7f800000u, quiet = 0x00400000u;
  if (((uint32_t)d & 0x7fffffffu) > exponent) return (int32_t)((uint32_t)d | quiet);
  if (((uint32_t)s & 0x7fffffffu) > exponent) return (int32_t)((uint32_t)s | quiet);
  return floatWord(r);
}

/* Wrapping arithmetic on 32-bit words. */
static inline int32_t wrapAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
static inline int32_t wrapSub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
static inline int32_t wrapMul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }

/* The effects of the instruction lists (regops.h) as functions of operand values, the one
   definition every interpreter below calls. */
#define TWO_OPERAND_EFFECT(OP, NAME, RESULT, REFUSAL, VALUE)                                  \
  static inline int32_t NAME##Value([[maybe_unused]] int32_t d, [[maybe_unused]] int32_t s) { \
    return (int32_t)(VALUE);                                                                  \
  }                                                                                           \
  static inline const char *NAME##Refusal([[maybe_unused]] int32_t d, [[maybe_unused]] int32_t s) { return REFUSAL; }
RM_TWO_OPERAND_INSTRUCTIONS(TWO_OPERAND_EFFECT)
#undef TWO_OPERAND_EFFECT

#define ONE_OPERAND_EFFECT(OP, NAME, VALUE) \
  static inline int32_t NAME##Value(int32_t d) { return (int32_t)(VALUE); }
RM_ONE_OPERAND_INSTRUCTIONS(ONE_OPERAND_EFFECT)
#undef ONE_OPERAND_EFFECT

#define JUMP_EFFECT(OP, NAME, TAKEN, MESSAGE) \
  static inline int NAME##Taken([[maybe_unused]] uint32_t f) { return TAKEN; }
RM_JUMP_INSTRUCTIONS(JUMP_EFFECT)
#undef JUMP_EFFECT

/* The stack grows down from R15 towards the machine's stack limit; the checks and moves that
   every interpreter shares. */
enum { STACK_OK, STACK_OVERFLOW, STACK_OUTSIDE };

/* Whether a word can be pushed at sp: below the reserve is an overflow (a fault), outside the
   data memory an illegal write. */
static inline int pushCheck(int32_t sp, int32_t stackLimit, uint32_t dataSize) {
  if (sp < stackLimit) return STACK_OVERFLOW;
  return (uint32_t)sp < dataSize ? STACK_OK : STACK_OUTSIDE;
}

static inline int canPopAt(int32_t sp, uint32_t dataSize) { return sp >= 0 && (int64_t)sp < (int64_t)dataSize - 1; }

/* Whether STACK can take t zeroed words below sp. */
static inline int canReserve(int32_t sp, int32_t t, int32_t stackLimit, uint32_t dataSize) {
  return t >= 0 && (uint32_t)sp < dataSize && (int64_t)sp - t + 1 >= stackLimit;
}

static inline void stackPush(int32_t *data, int32_t *r, int32_t v) { data[r[15]--] = v; }
static inline int32_t stackPop(const int32_t *data, int32_t *r) { return data[++r[15]]; }
static inline void stackReserve(int32_t *data, int32_t *r, int32_t t) {
  int32_t *low = &data[r[15] - t + 1];
  /* A function's few locals: stores cost less than a call of memset. */
  if (t <= 8) {
    for (int32_t i = 0; i < t; i++) low[i] = 0;
  } else {
    memset(low, 0, (size_t)t * 4);
  }
  r[15] -= t;
}

void regMachineError(regMachineDef *m, const char *text) {
  if (m->errorFunc) m->errorFunc(text, m->errorData);
}

/* A fault ends the run: the step that meets it returns 0. */
static void fault(regMachineDef *m, const char *text, int reason) {
  regMachineError(m, text);
  m->stopReason = reason;
}

/* ---- set-up ---- */

/* A script's sizes are the script's to choose: every block of the machine is
   refused (null) past one block or when the system refuses the room, never
   the end of the program. */
static void *zeroBlock(int64_t bytes) {
  if (bytes <= 0) return NULL;
  void *p = gTryMallocArray(bytes, 1);
  if (p) memset(p, 0, (size_t)bytes);
  return p;
}

regMachineDef *initRegMachine(regMachineDef *m, int32_t codeBytes, int32_t dataBytes) {
  memset(m, 0, sizeof *m);
  m->codeSize = codeBytes > 0 ? (int32_t)(((int64_t)codeBytes + 3) / 4) : 0;
  m->dataSize = dataBytes > 0 ? (int32_t)(((int64_t)dataBytes + 3) / 4) : 0;
  m->code = (uint32_t *)zeroBlock((int64_t)m->codeSize * 4);
  m->data = (int32_t *)zeroBlock((int64_t)m->dataSize * 4);
  if (!m->code) m->codeSize = 0;
  if (!m->data) m->dataSize = 0;
  m->r[15] = m->dataSize - 1;
  m->stackBase = m->dataSize - 1;
  m->budget = RM_DEFAULT_BUDGET;
  m->heap.freeHead = m->heap.freeTail = -1;
  m->heap.epoch = 1;
  return m;
}

int regMachineResizeCode(regMachineDef *m, int32_t words) {
  if (words < 0) return 0;
  uint32_t *code = (uint32_t *)zeroBlock((int64_t)words * 4);
  if (!code && words > 0) return 0;
  if (code && m->code) memcpy(code, m->code, (size_t)(words < m->codeSize ? words : m->codeSize) * 4);
  gFree(m->code);
  m->code = code;
  m->codeSize = words;
  regMachineCodeChanged(m);
  return 1;
}

int regMachineLayoutData(regMachineDef *m, int32_t globalWords) {
  if (globalWords < 0 || globalWords > 0x7fffffff / 4 - RM_STACK_WORDS) return 0;
  int32_t words = globalWords + RM_STACK_WORDS;
  int32_t *data = (int32_t *)zeroBlock((int64_t)words * 4);
  if (!data) return 0;
  gFree(m->data);
  m->data = data;
  m->dataSize = words;
  m->stackLimit = globalWords;
  m->r[15] = words - 1;
  m->stackBase = words - 1;
  return 1;
}

int32_t regMachineAddHostFunc(regMachineDef *m, regHostFunc f) {
  for (int32_t i = 0; i < m->nbHostFuncs; i++)
    if (m->hostFuncs[i] == f) return i;
  if (m->nbHostFuncs == m->maxHostFuncs) {
    int32_t max = m->maxHostFuncs ? m->maxHostFuncs * 2 : 64;
    regHostFunc *funcs = (regHostFunc *)gReallocArray(m->hostFuncs, max, sizeof(regHostFunc));
    if (!funcs) return -1;
    m->hostFuncs = funcs;
    m->maxHostFuncs = max;
  }
  m->hostFuncs[m->nbHostFuncs] = f;
  return m->nbHostFuncs++;
}

int regMachineSetHostForm(regMachineDef *m, regHostFunc f, int form, const regWordVectorDef *vector) {
  if ((form != RM_HOST_VECTOR_GET && form != RM_HOST_VECTOR_SET) || !f || !vector || vector->kind <= RM_KIND_NONE ||
      vector->kind >= RM_KIND_COUNT)
    return 0;
  int32_t i = 0;
  while (i < m->nbHostForms && m->hostForms[i].func != f) i++;
  if (i == RM_MAX_HOST_FORMS) return 0;
  m->hostForms[i].func = f;
  m->hostForms[i].form = form;
  m->hostForms[i].vector = *vector;
  if (i == m->nbHostForms) m->nbHostForms++;
  m->heap.epoch++;
  /* The decoded code may call f where it would now do its work. */
  regMachineCodeChanged(m);
  return 1;
}

/* The declaration of the host function at index in the machine's table, or null. */
static const regHostFormDef *hostForm(const regMachineDef *m, int32_t index) {
  if (index < 0 || index >= m->nbHostFuncs) return NULL;
  for (int32_t i = 0; i < m->nbHostForms; i++)
    if (m->hostForms[i].func == m->hostFuncs[index]) return &m->hostForms[i];
  return NULL;
}

/* ---- the handle table ---- */

static inline uint32_t makeHandle(int32_t index, uint16_t gen, int kind) {
  return (uint32_t)index | (uint32_t)(gen & ((1u << RM_HANDLE_GEN_BITS) - 1)) << RM_HANDLE_INDEX_BITS |
         (uint32_t)kind << (RM_HANDLE_INDEX_BITS + RM_HANDLE_GEN_BITS);
}

/* The live slot a handle names, or null. */
static inline regSlotDef *handleSlot(regMachineDef *m, uint32_t h) {
  int32_t index = (int32_t)(h & ((1u << RM_HANDLE_INDEX_BITS) - 1));
  if (h == 0 || index >= m->heap.nbSlots) return NULL;
  regSlotDef *s = &m->heap.slots[index];
  if (!s->ptr || makeHandle(index, s->gen, s->kind) != h) return NULL;
  return s;
}

static inline uint32_t hashPointer(const void *p) {
  uint64_t v = (uint64_t)(uintptr_t)p;
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdull;
  v ^= v >> 33;
  return (uint32_t)v;
}

/* The cell of the index holding p's slot, or -1. */
static int32_t indexFind(const regHeapDef *h, const void *p) {
  if (!h->indexSize || !p) return -1;
  uint32_t mask = (uint32_t)h->indexSize - 1;
  for (uint32_t i = hashPointer(p) & mask;; i = (i + 1) & mask) {
    int32_t cell = h->index[i];
    if (cell == 0) return -1;
    if (cell > 0 && h->slots[cell - 1].ptr == p) return (int32_t)i;
  }
}

static void indexPut(regHeapDef *h, int32_t slot) {
  uint32_t mask = (uint32_t)h->indexSize - 1;
  uint32_t i = hashPointer(h->slots[slot].ptr) & mask;
  while (h->index[i] > 0) i = (i + 1) & mask;
  if (h->index[i] == 0) h->indexUsed++;
  h->index[i] = slot + 1;
}

/* Keeps the index at most half full (deleted cells included). */
static int indexReserve(regHeapDef *h) {
  if ((int64_t)(h->indexUsed + 1) * 2 <= h->indexSize) return 1;
  int32_t size = h->indexSize ? h->indexSize : 256;
  while ((int64_t)(h->nbLive + 1) * 4 > size) size *= 2;
  int32_t *index = (int32_t *)zeroBlock((int64_t)size * 4);
  if (!index) return 0;
  gFreeAny(h->index);
  h->index = index;
  h->indexSize = size;
  h->indexUsed = 0;
  for (int32_t s = 0; s < h->nbSlots; s++)
    if (h->slots[s].ptr) indexPut(h, s);
  return 1;
}

/* A free slot taken from the queue or the end of the table; -1 at the cap. */
static int32_t takeSlot(regHeapDef *h) {
  if (h->nbLive >= RM_MAX_OBJECTS || !indexReserve(h)) return -1;
  if (h->freeHead >= 0) {
    int32_t s = h->freeHead;
    h->freeHead = h->slots[s].nextFree;
    if (h->freeHead < 0) h->freeTail = -1;
    return s;
  }
  if (h->nbSlots == h->maxSlots) {
    int32_t max = h->maxSlots ? h->maxSlots * 2 : 256;
    if (max > RM_MAX_OBJECTS) max = RM_MAX_OBJECTS;
    regSlotDef *slots = (regSlotDef *)gReallocArray(h->slots, max, sizeof(regSlotDef));
    if (!slots) return -1;
    h->slots = slots;
    h->maxSlots = max;
  }
  memset(&h->slots[h->nbSlots], 0, sizeof(regSlotDef));
  return h->nbSlots++;
}

static uint32_t fillSlot(regHeapDef *h, int32_t s, void *p, int32_t size, int kind, int owned,
                         regFinalizeFunc finalize) {
  regSlotDef *slot = &h->slots[s];
  slot->ptr = p;
  slot->size = size;
  slot->kind = (uint8_t)kind;
  slot->owned = (uint8_t)owned;
  slot->finalize = finalize;
  slot->nextFree = -1;
  h->nbLive++;
  indexPut(h, s);
  return makeHandle(s, slot->gen, kind);
}

/* Empties a slot: its handle goes stale, it joins the end of the queue. */
static void releaseSlot(regHeapDef *h, int32_t s) {
  h->epoch++;
  int32_t cell = indexFind(h, h->slots[s].ptr);
  if (cell >= 0) h->index[cell] = -1;
  regSlotDef *slot = &h->slots[s];
  slot->ptr = NULL;
  slot->gen++;
  slot->finalize = NULL;
  slot->nextFree = -1;
  if (h->freeTail >= 0)
    h->slots[h->freeTail].nextFree = s;
  else
    h->freeHead = s;
  h->freeTail = s;
  h->nbLive--;
}

/* Guarded blocks: 4 bytes of padding, the front guard, the usable bytes
   (8-byte aligned), the end guard. */
static inline uint32_t *frontGuard(void *p) { return (uint32_t *)p - 1; }
static inline uint32_t *endGuard(void *p, int32_t size) { return (uint32_t *)((unsigned char *)p + size); }
static inline void *blockStart(void *p) { return (unsigned char *)p - 8; }

/* The bytes of heap blocks the machine may hold. */
static int64_t heapLimit(const regMachineDef *m) {
  return m->heapLimit > 0 && m->heapLimit < RM_MAX_HEAP_BYTES ? m->heapLimit : RM_MAX_HEAP_BYTES;
}

static void *newBlock(regMachineDef *m, int32_t bytes, int kind, regFinalizeFunc finalize, uint32_t *handle,
                      int clear) {
  if (handle) *handle = 0;
  if (bytes < 0 || bytes > RM_MAX_HEAP_BYTES) return NULL;
  int32_t size = (int32_t)(((int64_t)bytes + 3) / 4 * 4);
  if (m->heap.bytes + size > heapLimit(m)) return NULL;
  int32_t s = takeSlot(&m->heap);
  if (s < 0) return NULL;
  unsigned char *block = (unsigned char *)gTryMallocArray((int64_t)size + 12, 1);
  if (!block) {
    regHeapDef *h = &m->heap;
    h->slots[s].nextFree = -1;
    if (h->freeTail >= 0)
      h->slots[h->freeTail].nextFree = s;
    else
      h->freeHead = s;
    h->freeTail = s;
    return NULL;
  }
  void *p = block + 8;
  if (clear) memset(p, 0, (size_t)size);
  *frontGuard(p) = HEAP_GUARD;
  *endGuard(p, size) = HEAP_GUARD;
  m->heap.bytes += size;
  m->heap.made += size;
  uint32_t h = fillSlot(&m->heap, s, p, size, kind, 1, finalize);
  if (handle) *handle = h;
  return p;
}

/* Frees an owned slot's block after its finalizer, checking the guards. */
static void freeSlotBlock(regMachineDef *m, int32_t s, int check) {
  regSlotDef *slot = &m->heap.slots[s];
  void *p = slot->ptr;
  int32_t size = slot->size;
  regFinalizeFunc finalize = slot->finalize;
  if (finalize) finalize(m, p);
  if (check) {
    if (*frontGuard(p) != HEAP_GUARD) regMachineError(m, "Block overwrited at the beginning");
    if (*endGuard(p, size) != HEAP_GUARD) regMachineError(m, "Block overwrited at the end");
  }
  m->heap.bytes -= size;
  releaseSlot(&m->heap, s);
  gFree(blockStart(p));
}

int regMachineCharge(regMachineDef *m, int64_t bytes) {
  if (bytes > 0 && m->heap.bytes + bytes > heapLimit(m)) return 0;
  m->heap.bytes += bytes;
  return 1;
}

void *regMachineMalloc(regMachineDef *m, int32_t bytes) { return newBlock(m, bytes, RM_KIND_BUFFER, NULL, NULL, 1); }
void *regMachineMallocUncleared(regMachineDef *m, int32_t bytes) {
  return newBlock(m, bytes, RM_KIND_BUFFER, NULL, NULL, 0);
}

void *regMachineNewObject(regMachineDef *m, int32_t bytes, int kind, regFinalizeFunc finalize, uint32_t *handle) {
  if (kind <= RM_KIND_NONE || kind >= RM_KIND_COUNT) {
    if (handle) *handle = 0;
    return NULL;
  }
  return newBlock(m, bytes, kind, finalize, handle, 1);
}

void regMachineFree(regMachineDef *m, void *p) {
  int32_t cell = indexFind(&m->heap, p);
  int32_t s = cell >= 0 ? m->heap.index[cell] - 1 : -1;
  if (s < 0 || !m->heap.slots[s].owned) {
    regMachineError(m, "Free non allocated block");
    return;
  }
  freeSlotBlock(m, s, 1);
}

int regMachineIsAllocated(regMachineDef *m, const void *p) {
  int32_t cell = indexFind(&m->heap, p);
  return cell >= 0 && m->heap.slots[m->heap.index[cell] - 1].owned;
}

void *regMachineResizeObject(regMachineDef *m, uint32_t handle, int32_t bytes) {
  regSlotDef *slot = handleSlot(m, handle);
  if (!slot || !slot->owned || bytes < 0 || bytes > RM_MAX_HEAP_BYTES) return NULL;
  int32_t size = (int32_t)(((int64_t)bytes + 3) / 4 * 4);
  if (m->heap.bytes - slot->size + size > heapLimit(m)) return NULL;
  unsigned char *block = (unsigned char *)gTryMallocArray((int64_t)size + 12, 1);
  if (!block) return NULL;
  void *p = block + 8;
  void *old = slot->ptr;
  memcpy(p, old, (size_t)(size < slot->size ? size : slot->size));
  if (size > slot->size) memset((unsigned char *)p + slot->size, 0, (size_t)(size - slot->size));
  *frontGuard(p) = HEAP_GUARD;
  *endGuard(p, size) = HEAP_GUARD;
  int32_t s = (int32_t)(slot - m->heap.slots);
  int32_t cell = indexFind(&m->heap, old);
  if (cell >= 0) m->heap.index[cell] = -1;
  m->heap.bytes += size - slot->size;
  m->heap.made += size;
  m->heap.epoch++;
  slot->ptr = p;
  slot->size = size;
  indexPut(&m->heap, s);
  gFree(blockStart(old));
  return p;
}

int regMachineHandleKind(regMachineDef *m, uint32_t handle) {
  regSlotDef *s = handleSlot(m, handle);
  return s ? (int)s->kind : (int)RM_KIND_NONE;
}

int regMachineFreeObject(regMachineDef *m, uint32_t handle, int kind) {
  regSlotDef *s = handleSlot(m, handle);
  if (!s || !s->owned || s->kind != kind) {
    regMachineError(m, "Free non allocated block");
    return 0;
  }
  freeSlotBlock(m, (int32_t)(s - m->heap.slots), 1);
  return 1;
}

uint32_t regMachineHandleOf(regMachineDef *m, const void *p) {
  int32_t cell = indexFind(&m->heap, p);
  if (cell < 0) return 0;
  int32_t s = m->heap.index[cell] - 1;
  return makeHandle(s, m->heap.slots[s].gen, m->heap.slots[s].kind);
}

uint32_t regMachineHostHandle(regMachineDef *m, void *p, int kind) {
  if (!p || kind <= RM_KIND_NONE || kind >= RM_KIND_COUNT) return 0;
  int32_t cell = indexFind(&m->heap, p);
  if (cell >= 0) {
    regSlotDef *slot = &m->heap.slots[m->heap.index[cell] - 1];
    /* The address now names another record: the old handle goes stale. */
    if (slot->owned) return 0;
    if (slot->kind == kind) return makeHandle(m->heap.index[cell] - 1, slot->gen, kind);
    releaseSlot(&m->heap, m->heap.index[cell] - 1);
  }
  int32_t s = takeSlot(&m->heap);
  if (s < 0) return 0;
  return fillSlot(&m->heap, s, p, 0, kind, 0, NULL);
}

void regMachineForgetHost(regMachineDef *m, void *p) {
  int32_t cell = indexFind(&m->heap, p);
  if (cell < 0) return;
  int32_t s = m->heap.index[cell] - 1;
  if (!m->heap.slots[s].owned) releaseSlot(&m->heap, s);
}

void freeRegMachine(regMachineDef *m) {
  if (!m) return;
  regHeapDef *h = &m->heap;
  for (int32_t s = 0; s < h->nbSlots; s++) {
    regSlotDef *slot = &h->slots[s];
    if (!slot->ptr || !slot->owned) continue;
    if (slot->finalize) slot->finalize(m, slot->ptr);
    gFree(blockStart(slot->ptr));
  }
  gFreeAny(h->slots);
  gFreeAny(h->index);
  gFreeAny(m->code);
  gFreeAny(m->data);
  gFreeAny(m->breakpoints);
  gFreeAny(m->hostFuncs);
  gFreeAny(m->decoded);
  memset(m, 0, sizeof *m);
}

/* ---- breakpoints ---- */

regMachineDef *regMachineAddBreakpoint(regMachineDef *m, int32_t adr) {
  int32_t *bp = (int32_t *)gMallocArray((m->nbBreakpoints + 1), sizeof(int32_t));
  if (!bp) return m;
  if (m->nbBreakpoints) memcpy(bp, m->breakpoints, (size_t)m->nbBreakpoints * sizeof(int32_t));
  bp[m->nbBreakpoints++] = adr;
  gFree(m->breakpoints);
  m->breakpoints = bp;
  return m;
}

int regMachineRmBreakpoint(regMachineDef *m, int32_t adr) {
  for (int32_t i = 0; i < m->nbBreakpoints; i++) {
    if (m->breakpoints[i] != adr) continue;
    memmove(&m->breakpoints[i], &m->breakpoints[i + 1], (size_t)(m->nbBreakpoints - i - 1) * sizeof(int32_t));
    m->nbBreakpoints--;
    return 1;
  }
  return 0;
}

static int atBreakpoint(const regMachineDef *m) {
  for (int32_t i = 0; i < m->nbBreakpoints; i++)
    if (m->breakpoints[i] == m->pc) return 1;
  return 0;
}

/* ---- the interpreter ---- */

/* The running state kept in locals while the interpreter loops; written
   back to the machine before anything outside the loop can look at it. */
typedef struct {
  regMachineDef *m;
  const uint32_t *code;
  uint32_t codeSize;
  int32_t *data;
  uint32_t dataSize;
  int32_t *r;
  int32_t pc;
} cpuDef;

#define ALWAYS_INLINE inline __attribute__((always_inline))
/* The step's decoding of operands, stack moves and host calls, forced into every case for
   speed. A build that instruments every access (RM_INSTRUMENTED) keeps them as calls instead:
   inlined, they make functions its optimiser takes minutes over. */
#ifdef RM_INSTRUMENTED
#define STEP_INLINE __attribute__((noinline))
#else
#define STEP_INLINE ALWAYS_INLINE
#endif

/* A fault ends the run: the machine's pc is the local one. */
static void cpuFault(cpuDef *c, const char *text, int reason) {
  c->m->pc = c->pc;
  fault(c->m, text, reason);
}

/* The next code word; a fetch outside the code is a fault. */
static ALWAYS_INLINE int fetch(cpuDef *c, int32_t *w) {
  if ((uint32_t)c->pc >= c->codeSize) {
    cpuFault(c, "Illegal Address", RM_STOP_FAULT);
    return 0;
  }
  *w = (int32_t)c->code[c->pc++];
  return 1;
}

static ALWAYS_INLINE int inCpuData(const cpuDef *c, int32_t a) { return (uint32_t)a < c->dataSize; }

/* Whether a source mode takes an extension word. */
static inline int srcHasExt(uint32_t mode) { return mode == 0 || mode == 2 || mode == 4 || mode == 5; }

/* The destination operand's cell, or null (reported) when it cannot be
   decoded; extension words are consumed either way. */
static STEP_INLINE int32_t *dstCell(cpuDef *c, uint32_t w) {
  int32_t imm, a;
  int rd = (w >> 8) & 15;
  switch (w & 15) {
    case RM_DST_REG: return &c->r[rd];
    case RM_DST_IDX:
      if (!fetch(c, &imm)) return NULL;
      a = wrapAdd(c->r[rd], imm);
      break;
    case RM_DST_ABS:
      if (!fetch(c, &imm)) return NULL;
      a = imm;
      break;
    case RM_DST_IND: a = c->r[rd]; break;
    case RM_DST_IDXIND:
      if (!fetch(c, &imm)) return NULL;
      a = wrapAdd(c->r[rd], imm);
      if (!inCpuData(c, a)) {
        regMachineError(c->m, "Illegal Memory Read");
        return NULL;
      }
      a = c->data[a];
      break;
    case RM_DST_FLAG: return (int32_t *)&c->m->flag;
    default: regMachineError(c->m, "ASM illegal dst mode"); return NULL;
  }
  if (!inCpuData(c, a)) {
    regMachineError(c->m, "Illegal Memory Write");
    return NULL;
  }
  return &c->data[a];
}

/* The source operand's value; 0 (reported) when it cannot be decoded. */
static STEP_INLINE int srcValue(cpuDef *c, uint32_t w, int32_t *v) {
  int32_t imm, a;
  int rs = (w >> 12) & 15;
  switch ((w >> 4) & 15) {
    case RM_SRC_IMM: return fetch(c, v);
    case RM_SRC_REG: *v = c->r[rs]; return 1;
    case RM_SRC_IDX:
      if (!fetch(c, &imm)) return 0;
      a = wrapAdd(c->r[rs], imm);
      break;
    case RM_SRC_ABS:
      if (!fetch(c, &imm)) return 0;
      a = imm;
      break;
    case RM_SRC_IND: a = c->r[rs]; break;
    case RM_SRC_IDXIND:
      if (!fetch(c, &imm)) return 0;
      a = wrapAdd(c->r[rs], imm);
      if (!inCpuData(c, a)) {
        regMachineError(c->m, "Illegal Memory Read");
        return 0;
      }
      a = c->data[a];
      break;
    case RM_SRC_FLAG: *v = (int32_t)c->m->flag; return 1;
    default: regMachineError(c->m, "ASM illegal src mode"); return 0;
  }
  if (!inCpuData(c, a)) {
    regMachineError(c->m, "Illegal Memory Read");
    return 0;
  }
  *v = c->data[a];
  return 1;
}

/* Both operands of a two-operand instruction. With the flag as destination
   the source is not decoded and reads as 0. 0 when either failed (the
   source's extension word is still consumed). */
static STEP_INLINE int twoOperands(cpuDef *c, uint32_t w, int32_t **d, int32_t *s) {
  *d = dstCell(c, w);
  if ((w & 15) == RM_DST_FLAG) {
    *s = 0;
    return 1;
  }
  if (!*d) {
    int32_t skip;
    if (c->m->stopReason == RM_RUNNING && srcHasExt((w >> 4) & 15)) fetch(c, &skip);
    return 0;
  }
  return srcValue(c, w, s);
}

/* Pushes v: "Stack Overflow" (a fault) below the reserve, "Illegal Memory
   Write" for a stack pointer outside the data memory. */
static STEP_INLINE int push(cpuDef *c, int32_t v) {
  switch (pushCheck(c->r[15], c->m->stackLimit, c->dataSize)) {
    case STACK_OVERFLOW: cpuFault(c, "Stack Overflow", RM_STOP_FAULT); return 0;
    case STACK_OUTSIDE: regMachineError(c->m, "Illegal Memory Write"); return 0;
    default: stackPush(c->data, c->r, v); return 1;
  }
}

static ALWAYS_INLINE int canPop(const cpuDef *c) { return canPopAt(c->r[15], c->dataSize); }

/* A host call of the machine with its argument words: R0 holds their count,
   R15 the stack pointer under them, pc is past the SYSCALL. A host function
   may run the machine again: the caller reloads whatever it keeps. */
static ALWAYS_INLINE void hostCall(regMachineDef *m, int32_t index, const int32_t *args) {
  int32_t base = m->stackBase;
  m->stackBase = m->r[15];
  int32_t result = m->hostFuncs[index](m, args);
  /* The function may have changed any object: the vectors a run keeps are stale. */
  m->heap.epoch++;
  m->stackBase = base;
  m->r[0] = result;
  if (m->abortRun) m->stopReason = m->abortRun;
}

/* The SYSCALL instruction's host call, after the checks of its count, function and arguments. */
static STEP_INLINE void sysCallAt(regMachineDef *m, int32_t index) {
  int32_t n = m->r[0];
  if (n < 0 || n > 7) {
    regMachineError(m, "SYS_CALL : Illegal number of parameters");
    return;
  }
  if (index < 0 || index >= m->nbHostFuncs) {
    regMachineError(m, "SYS_CALL : Illegal Address");
    return;
  }
  int32_t sp = m->r[15];
  if (n > 0 && (sp < -1 || (int64_t)sp + n >= (int64_t)m->dataSize)) {
    regMachineError(m, "Illegal Memory Read");
    return;
  }
  /* Word by word: a memset here costs as much as a short host function. */
  int32_t args[7];
  for (int32_t i = 0; i < 7; i++) args[i] = i < n ? m->data[sp + 1 + i] : 0;
  hostCall(m, index, args);
}

static void sysCall(cpuDef *c, int32_t index) {
  regMachineDef *m = c->m;
  m->pc = c->pc;
  sysCallAt(m, index);
  c->pc = m->pc;
  c->code = m->code;
  c->codeSize = (uint32_t)m->codeSize;
  c->data = m->data;
  c->dataSize = (uint32_t)m->dataSize;
}

static void freeInstr(cpuDef *c, uint32_t w) {
  int form = w & 7;
  if (form >= 4) {
    int32_t skip;
    if (!fetch(c, &skip)) return;
  }
  if (form == 0) return;
  if (form == 1) {
    regMachineFreeObject(c->m, (uint32_t)c->r[(w >> 4) & 15], RM_KIND_BLOCK);
    return;
  }
  /* Forms that would read host memory: no host address is a word here. */
  regMachineError(c->m, "Free non allocated block");
}

static STEP_INLINE int jumpTarget(cpuDef *c, int32_t *target, const char *message) {
  if (!fetch(c, target)) return 0;
  if ((uint32_t)*target >= c->codeSize) {
    regMachineError(c->m, message);
    return 0;
  }
  return 1;
}

/* Executes up to maxSteps instructions, stopping after a step that stops
   the machine or, with breaks, reaches a breakpoint. Returns the count of
   instructions executed; the machine's stopReason says why it ended
   (RM_RUNNING when the count ran out). */
static int32_t execute(regMachineDef *m, int32_t maxSteps, int breaks) {
  cpuDef cpu = {m, m->code, (uint32_t)m->codeSize, m->data, (uint32_t)m->dataSize, m->r, m->pc};
  cpuDef *c = &cpu;
  int32_t n = 0;
  while (n < maxSteps) {
    n++;
    if ((uint32_t)c->pc >= c->codeSize) {
      cpuFault(c, "Illegal Address", RM_STOP_FAULT);
      break;
    }
    uint32_t w = c->code[c->pc++];
    int32_t op = (int32_t)w >> 16;
    int32_t *d, s, t;
    switch (op) {
      case RM_HALT:
        c->pc--;
        m->stopReason = RM_STOP_HALT;
        break;
/* The result of a two-operand instruction goes to its destination or to the flag. */
#define DST_RESULT(v) *d = (v)
#define FLAG_RESULT(v) m->flag = (uint32_t)(v)
#define TWO_OPERAND_CASE(OP, NAME, RESULT, REFUSAL, VALUE) \
  case OP:                                                 \
    if (twoOperands(c, w, &d, &s)) {                       \
      const char *refused = NAME##Refusal(*d, s);          \
      if (refused)                                         \
        regMachineError(m, refused);                       \
      else                                                 \
        RESULT##_RESULT(NAME##Value(*d, s));               \
    }                                                      \
    break;
        RM_TWO_OPERAND_INSTRUCTIONS(TWO_OPERAND_CASE)
#undef TWO_OPERAND_CASE
#undef DST_RESULT
#undef FLAG_RESULT
#define ONE_OPERAND_CASE(OP, NAME, VALUE)          \
  case OP:                                         \
    if ((d = dstCell(c, w))) *d = NAME##Value(*d); \
    break;
        RM_ONE_OPERAND_INSTRUCTIONS(ONE_OPERAND_CASE)
#undef ONE_OPERAND_CASE
#define JUMP_CASE(OP, NAME, TAKEN, MESSAGE)                            \
  case OP:                                                             \
    if (jumpTarget(c, &t, MESSAGE) && NAME##Taken(m->flag)) c->pc = t; \
    break;
        RM_JUMP_INSTRUCTIONS(JUMP_CASE)
#undef JUMP_CASE
      case RM_CALL:
        if (jumpTarget(c, &t, "CALL : Illegal Address") && push(c, c->pc)) c->pc = t;
        break;
      case RM_RET:
        if (!canPop(c)) {
          regMachineError(m, "RET : Stack Underflow");
          break;
        }
        t = c->data[c->r[15] + 1];
        if ((uint32_t)t >= c->codeSize) {
          char text[48];
          snprintf(text, sizeof text, "RET : Illegal Address (0x%04x)", (unsigned)t);
          regMachineError(m, text);
          break;
        }
        c->pc = stackPop(c->data, c->r);
        break;
      case RM_NOP: break;
      case RM_PUSH:
        if (twoOperands(c, w, &d, &s)) push(c, s);
        break;
      case RM_POP:
        if (!(d = dstCell(c, w))) break;
        if (!canPop(c)) {
          regMachineError(m, "POP : Stack Underflow");
          break;
        }
        *d = stackPop(c->data, c->r);
        break;
      case RM_FLAG: c->r[(w >> 8) & 15] = m->flag != 0; break;
      case RM_MOVR: {
        if (!fetch(c, &t)) break;
        int from = (w >> 8) & 15, to = (w >> 4) & 15;
        int64_t bytes = t;
        int64_t room = 4 * (16 - (from > to ? from : to));
        if (bytes > room) bytes = room;
        if (bytes > 0) memmove((char *)&c->r[to], (char *)&c->r[from], (size_t)bytes);
        break;
      }
      case RM_NEW:
        if (twoOperands(c, w, &d, &s)) {
          uint32_t h = 0;
          newBlock(m, s, RM_KIND_BLOCK, NULL, &h, 1);
          *d = (int32_t)h;
        }
        break;
      case RM_FREE: freeInstr(c, w); break;
      case RM_SYSCALL:
        if (fetch(c, &t)) sysCall(c, t);
        break;
      case RM_STACK: {
        if (!fetch(c, &t) || t == 0) break;
        int32_t sp = c->r[15];
        if (!canReserve(sp, t, m->stackLimit, c->dataSize)) {
          cpuFault(c, "Stack Overflow", RM_STOP_FAULT);
          break;
        }
        stackReserve(c->data, c->r, t);
        break;
      }
      default:
        m->stopReason = RM_STOP_UNKNOWN;
        m->pc = c->pc;
        regMachineError(m, "Unknow instruction");
        break;
    }
    if (m->stopReason != RM_RUNNING) break;
    if (breaks) {
      m->pc = c->pc;
      if (atBreakpoint(m)) {
        m->stopReason = RM_STOP_BREAKPOINT;
        break;
      }
    }
  }
  m->pc = c->pc;
  return n;
}

/* ---- the fast interpreter ----
   Runs without breakpoints execute decoded instructions. The code is decoded whole when a run
   first meets it after it was loaded or changed (regMachineResizeCode, regMachineCodeChanged):
   every code position keeps its operands sorted into registers (R), data words at a register
   plus an offset (M), array elements whose address such a word holds (N) and immediates (I),
   and the handler for that combination, so a jump may land on any word. Where the compiler's
   usual sequences follow each other a position stands for the sequence: a copy into a data word
   and an operation on that word make one three-address handler (with the copy of the result
   elsewhere after it, one more), a comparison and the conditional jump after it one
   compare-and-branch, a line of float arithmetic on one frame (x = x * a + b) one handler
   checking its words' addresses once, a function's entry and exit one handler each, a call with
   its arguments and the callee's entry one, and an array element's address with the copy of the
   element to or from a frame word one, also with the row-major index the address is made from
   (row times a row's length plus column). A host call of a function declared to read or write
   a word of an object's vector (regMachineSetHostForm) is done in place, a read also with what
   uses the word read next (a comparison and jump, a copy, or a copy and an operation on it); the
   object's vector is looked up once and kept until a
   host call or a change of the heap, so that a loop over an array indexes its words directly. A
   sequence still leaves every register and data word as its instructions do. Addresses are
   checked where a handler computes them, jump targets when they are decoded. Anything unusual
   (an error, a rare mode or instruction, a sequence that would fail halfway) goes to the step
   above, one instruction at a time, which reports exactly as it always does. */

/* Handlers of the decoded instructions: one per jump, two per one-operand instruction (register
   or memory operand) and six per two-operand instruction (destination register or memory,
   source register, memory or immediate) of the instruction lists; then the sequences: a copy
   from memory to memory followed by an operation with memory or immediate source on the copy
   (F), that and a copy of the result to memory (S), a comparison in any of its six forms
   followed by JT or JF (J), and a loop's step: INC or DEC of a data word followed, perhaps
   through a JMP, by a comparison of a data word with a data word or an immediate and its jump
   (L); a line of float arithmetic such as x = x * a + b: an F of FLOAT_CHAIN's first
   operation whose line goes on into an S of its second that copies the F's result (C); last an
   S (O) and an L with two data words (K) whose words all lie at one register and close
   together, so that one check of the lowest and the highest covers them, and an O of a float
   operation that chains followed by a C on the same words (T), such as s = s + x before
   x = x * a + b; and a host function's read of a vector's word done in place followed by a
   comparison of that word with a data word or an immediate and its jump (V), which may stand
   for an INC or DEC of the word holding the index before them too, or of a data word with that
   word (W), or followed by an O whose copy source is that word (G); an F adding an immediate to
   a copy of a data word or subtracting one, followed by the comparison of another data word
   with the F's result and its jump (B), as a loop tests a bound it works out again each turn,
   which may stand for that loop's INC or DEC of its counter before them too. */
// clang-format off
/* The float operations that chain, every first with every second: X(first, second). */
#define FLOAT_CHAIN_AFTER(X, FIRST) X(FIRST, addf) X(FIRST, subf) X(FIRST, multf)
#define FLOAT_CHAIN(X) \
  FLOAT_CHAIN_AFTER(X, addf) FLOAT_CHAIN_AFTER(X, subf) FLOAT_CHAIN_AFTER(X, multf)
/* Those and the integer product and sum of a row-major index (k = i * n + j) as chains of data
   words (C). */
#define OPERATION_CHAIN(X) FLOAT_CHAIN(X) X(mult, add) X(add, mult)
/* An operation of the same kind before a chain: X(before, first, second). */
#define FLOAT_LINE_CHAIN(X, BEFORE, FIRST) X(BEFORE, FIRST, addf) X(BEFORE, FIRST, subf) X(BEFORE, FIRST, multf)
#define FLOAT_LINE_AFTER(X, BEFORE) \
  FLOAT_LINE_CHAIN(X, BEFORE, addf) FLOAT_LINE_CHAIN(X, BEFORE, subf) FLOAT_LINE_CHAIN(X, BEFORE, multf)
#define FLOAT_LINE(X) FLOAT_LINE_AFTER(X, addf) FLOAT_LINE_AFTER(X, subf) FLOAT_LINE_AFTER(X, multf)
/* Integer operations with immediates that chain, such as an index's 2 * i + 1 or (i + 1) * n:
   X(first, second); none refuses. */
#define INTEGER_CHAIN(X) X(mult, add) X(mult, sub) X(add, mult) X(sub, mult)
/* Every handler as FAST_HANDLER(number, label), in the order of the numbers: the one list the
   numbers and the interpreter's table of labels are made from. */
#define DST_PAIR_HANDLERS(NAME) \
  FAST_HANDLER(H_##NAME##_FMM, h_##NAME##_fmm) FAST_HANDLER(H_##NAME##_FMI, h_##NAME##_fmi) \
  FAST_HANDLER(H_##NAME##_SMM, h_##NAME##_smm) FAST_HANDLER(H_##NAME##_SMI, h_##NAME##_smi) \
  FAST_HANDLER(H_##NAME##_OMM, h_##NAME##_omm) \
  FAST_HANDLER(H_##NAME##_FMN, h_##NAME##_fmn) FAST_HANDLER(H_##NAME##_SMN, h_##NAME##_smn) \
  FAST_HANDLER(H_##NAME##_G, h_##NAME##_g)
#define FLAG_PAIR_HANDLERS(NAME) \
  FAST_HANDLER(H_##NAME##_JRR, h_##NAME##_jrr) FAST_HANDLER(H_##NAME##_JRM, h_##NAME##_jrm) \
  FAST_HANDLER(H_##NAME##_JRI, h_##NAME##_jri) FAST_HANDLER(H_##NAME##_JMR, h_##NAME##_jmr) \
  FAST_HANDLER(H_##NAME##_JMM, h_##NAME##_jmm) FAST_HANDLER(H_##NAME##_JMI, h_##NAME##_jmi) \
  FAST_HANDLER(H_##NAME##_LMM, h_##NAME##_lmm) FAST_HANDLER(H_##NAME##_LMI, h_##NAME##_lmi) \
  FAST_HANDLER(H_##NAME##_KMM, h_##NAME##_kmm) \
  FAST_HANDLER(H_##NAME##_VM, h_##NAME##_vm) FAST_HANDLER(H_##NAME##_VI, h_##NAME##_vi) \
  FAST_HANDLER(H_##NAME##_W, h_##NAME##_w) FAST_HANDLER(H_##NAME##_AMM, h_##NAME##_amm) \
  FAST_HANDLER(H_##NAME##_BMM, h_##NAME##_bmm)
#define JUMP_HANDLER(OP, NAME, TAKEN, MESSAGE) FAST_HANDLER(H_##NAME, h_##NAME)
/* N: an array element, the data word whose address is the data word at a register plus an
   offset. */
#define ONE_OPERAND_HANDLERS(OP, NAME, VALUE) \
  FAST_HANDLER(H_##NAME##_R, h_##NAME##_r) FAST_HANDLER(H_##NAME##_M, h_##NAME##_m) \
  FAST_HANDLER(H_##NAME##_N, h_##NAME##_n)
#define TWO_OPERAND_HANDLERS(OP, NAME, RESULT, REFUSAL, VALUE) \
  FAST_HANDLER(H_##NAME##_RR, h_##NAME##_rr) FAST_HANDLER(H_##NAME##_RM, h_##NAME##_rm) \
  FAST_HANDLER(H_##NAME##_RI, h_##NAME##_ri) FAST_HANDLER(H_##NAME##_MR, h_##NAME##_mr) \
  FAST_HANDLER(H_##NAME##_MM, h_##NAME##_mm) FAST_HANDLER(H_##NAME##_MI, h_##NAME##_mi) \
  FAST_HANDLER(H_##NAME##_RN, h_##NAME##_rn) FAST_HANDLER(H_##NAME##_MN, h_##NAME##_mn) \
  FAST_HANDLER(H_##NAME##_NR, h_##NAME##_nr) FAST_HANDLER(H_##NAME##_NM, h_##NAME##_nm) \
  FAST_HANDLER(H_##NAME##_NI, h_##NAME##_ni)
#define PAIR_HANDLERS(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_PAIR_HANDLERS(NAME)
#define CHAIN_HANDLER(FIRST, SECOND) FAST_HANDLER(H_##FIRST##_##SECOND##_C, h_##FIRST##_##SECOND##_c)
#define INTEGER_CHAIN_HANDLER(FIRST, SECOND) FAST_HANDLER(H_##FIRST##_##SECOND##_I, h_##FIRST##_##SECOND##_i)
#define LINE_HANDLER(BEFORE, FIRST, SECOND) \
  FAST_HANDLER(H_##BEFORE##_##FIRST##_##SECOND##_T, h_##BEFORE##_##FIRST##_##SECOND##_t)
#define FAST_HANDLERS \
  FAST_HANDLER(H_SLOW, slow) \
  FAST_HANDLER(H_END, h_end) \
  FAST_HANDLER(H_HALT, h_halt) \
  FAST_HANDLER(H_NOP, h_nop) \
  FAST_HANDLER(H_CALL, h_call) \
  FAST_HANDLER(H_RET, h_ret) \
  FAST_HANDLER(H_STACK, h_stack) \
  FAST_HANDLER(H_SYSCALL, h_syscall) \
  FAST_HANDLER(H_PUSH_I, h_push_i) \
  FAST_HANDLER(H_PUSH_R, h_push_r) \
  FAST_HANDLER(H_PUSH_M, h_push_m) \
  FAST_HANDLER(H_PUSH_N, h_push_n) \
  FAST_HANDLER(H_POP_R, h_pop_r) \
  FAST_HANDLER(H_POP_M, h_pop_m) \
  /* PUSH R14, MOV R14 R15, STACK n: a function's entry */ \
  FAST_HANDLER(H_ENTER, h_enter) \
  /* ADD R15 n, POP R14, RET: a function's exit */ \
  FAST_HANDLER(H_LEAVE, h_leave) \
  /* MOV R0 n, SYSCALL f: a host call with n arguments */ \
  FAST_HANDLER(H_HOST, h_host) \
  /* MOV [a + x] Rb, ADD R15 n: a result kept, the arguments dropped */ \
  FAST_HANDLER(H_TAKE, h_take) \
  /* PUSH [b + y], PUSH [c + z]: two arguments (b and c not R15) */ \
  FAST_HANDLER(H_PUSH_MM, h_push_mm) \
  /* three or four PUSH [b + ...] of one register b (not R15): a call's arguments */ \
  FAST_HANDLER(H_PUSHES, h_pushes) \
  /* PUSH [b + y], CALL x: a call with one argument */ \
  FAST_HANDLER(H_CALL_M, h_call_m) \
  /* PUSH [b + y], CALL x where x is a function's entry: the call and the entry */ \
  FAST_HANDLER(H_CALL_ENTER, h_call_enter) \
  /* MOV [a + x] y, ADD [a + x] [c + z]: an element's address, a base plus an index */ \
  FAST_HANDLER(H_ADDRESS, h_address) \
  /* that, then MOV [v + u] [[a + x]]: an element read */ \
  FAST_HANDLER(H_ADDRESS_LOAD, h_address_load) \
  /* that, then MOV [[a + x]] [v + u]: an element written */ \
  FAST_HANDLER(H_ADDRESS_STORE, h_address_store) \
  /* MOV [a + x] [a + y], MULT [a + x] y, MOV [b] [a + x], ADD [b] [c], then an element's \
     address from [b] (H_ADDRESS), perhaps with its read or write: a row-major element, every \
     word at one register */ \
  FAST_HANDLER(H_INDEX, h_index) \
  FAST_HANDLER(H_INDEX_LOAD, h_index_load) \
  FAST_HANDLER(H_INDEX_STORE, h_index_store) \
  /* MOV R0 y, SYSCALL u, MOV [a + x] R0, ADD R15 z: a host call keeping its result */ \
  FAST_HANDLER(H_HOST_TAKE, h_host_take) \
  /* MOV R0 y, SYSCALL x, ADD R15 z: a host call whose result is not kept */ \
  FAST_HANDLER(H_HOST_DROP, h_host_drop) \
  /* PUSH [b + y], PUSH [c + z], MOV R0 2, SYSCALL u, MOV [a + x] R0, ADD R15 w: a host call of \
     two arguments keeping its result */ \
  FAST_HANDLER(H_HOST2_TAKE, h_host2_take) \
  /* PUSH [b + y], PUSH [c + z], MOV R0 2, SYSCALL, MOV [a + x] R0, ADD R15 w of a host function \
     declared a vector's word read (hostForms[u]): the word read in place */ \
  FAST_HANDLER(H_VECTOR_GET, h_vector_get) \
  /* that, then MOV [v + low] [a + x]: the word read copied on */ \
  FAST_HANDLER(H_VECTOR_COPY, h_vector_copy) \
  /* PUSH [b + y], PUSH [c + z], PUSH [a + x], MOV R0 3, SYSCALL, ADD R15 w of one declared a \
     vector's word written, whether the three words lie at one register (H_PUSHES) or not, such \
     as a global array's handle after a frame's index and word: the word written in place */ \
  FAST_HANDLER(H_VECTOR_SET, h_vector_set) \
  /* H_VECTOR_GET, then H_VECTOR_SET: a read and a write after it */ \
  FAST_HANDLER(H_VECTOR_MOVE, h_vector_move) \
  /* MOV [a + x] [b + y], then ADD or SUB [a + x] with an immediate or [c + z], then \
     H_VECTOR_GET or H_VECTOR_COPY at that index: a read at a neighbour's index */ \
  FAST_HANDLER(H_OFFSET_GET, h_offset_get) \
  FAST_HANDLER(H_OFFSET_COPY, h_offset_copy) \
  /* the same F, then H_CALL_ENTER pushing that word: a call whose first argument is worked out \
     last, as in f(n - 1) */ \
  FAST_HANDLER(H_OFFSET_CALL, h_offset_call) \
  /* MOV R0 [b + y], then (perhaps through a JMP) ADD R15 z, POP R14, RET */ \
  FAST_HANDLER(H_RETURN_M, h_return_m) \
  /* MOV R0 y, then the same exit */ \
  FAST_HANDLER(H_RETURN_I, h_return_i) \
  RM_JUMP_INSTRUCTIONS(JUMP_HANDLER) \
  RM_ONE_OPERAND_INSTRUCTIONS(ONE_OPERAND_HANDLERS) \
  RM_TWO_OPERAND_INSTRUCTIONS(TWO_OPERAND_HANDLERS) \
  RM_TWO_OPERAND_INSTRUCTIONS(PAIR_HANDLERS) \
  OPERATION_CHAIN(CHAIN_HANDLER) \
  FLOAT_LINE(LINE_HANDLER) \
  INTEGER_CHAIN(INTEGER_CHAIN_HANDLER)
#define FAST_HANDLER(NUMBER, LABEL) NUMBER,
enum { FAST_HANDLERS H_COUNT };
#undef FAST_HANDLER
// clang-format on

/* Operand kinds: a register, a data word at a register plus an offset, an immediate, an array
   element (the data word whose address is such a word). */
enum { K_R = 0, K_M = 1, K_I = 2, K_N = 3, K_BAD = 4 };

typedef struct regOpDef {
  const void *target; /* the handler's code in the interpreter */
  int32_t x, y;       /* destination offset or jump target, source offset or immediate */
  int32_t z;          /* a sequence's second source offset or immediate, or its jump target */
  int32_t u;          /* the offset of a copy of a sequence's result; a vector form's declaration
                         in the machine's hostForms */
  uint16_t h;         /* handler */
  uint8_t a, b, c, v; /* destination, source, a sequence's second source and its copy's (or a V's
                         or W's comparison's, or a vector copy's) registers; 16 reads as 0 */
  int32_t low;        /* the lowest offset of a C, O, K, T or a G's O, whose words lie at one
                         register; a V's or W's comparison's offset or immediate; a vector copy's
                         destination offset */
  uint16_t span;      /* from that lowest offset to the highest */
  int32_t len;        /* from pc to the next instruction: its words, or to the target of a JMP
                         after it */
  uint8_t steps;      /* instructions: more for a sequence or a JMP after it, 0 past the end */
  uint8_t taken;      /* a compare-and-branch jumps when the flag equals it */
  int8_t step;        /* what a loop step (L) adds to its counter [v + u] before its comparison,
                         a V to its index [b + y] before the read */
  uint8_t o[12];      /* a T's words from its lowest one, when they lie within 256 words: the O's
                         x, y, z, u, then the C's first x, y, z and its second x, z, u; a host
                         call with its two pushes: o[0] the words of the pushes; a G: its O's x,
                         z and u from the lowest, then the read's own words in o[3] */
  int32_t w;          /* a T's words from pc to the next instruction; the host call's drop of
                         the arguments; a V's jump target */
  /* 64 bytes with the padding: an entry's address is one shift of pc, and the interpreter ran
     fewer instructions and faster so than at 48 bytes. */
} regOpDef;
static_assert(sizeof(regOpDef) == 64, "a decoded entry is 64 bytes");

/* The next extension word of the instruction at pc into *v; 0 past the code. */
static int takeExtension(const regMachineDef *m, int32_t pc, regOpDef *e, int32_t *v) {
  if (pc + e->len >= m->codeSize) return 0;
  *v = (int32_t)m->code[pc + e->len];
  e->len++;
  return 1;
}

/* Sorts the destination field into R, M (register a plus offset x) or N (the word whose address
   that word holds). */
static int decodeDst(const regMachineDef *m, int32_t pc, uint32_t w, regOpDef *e) {
  int rd = (w >> 8) & 15;
  switch (w & 15) {
    case RM_DST_REG: e->a = (uint8_t)rd; return K_R;
    case RM_DST_IND:
      e->a = (uint8_t)rd;
      e->x = 0;
      return K_M;
    case RM_DST_ABS:
    case RM_DST_IDX:
      if (!takeExtension(m, pc, e, &e->x)) return K_BAD;
      e->a = (w & 15) == RM_DST_ABS ? 16 : (uint8_t)rd;
      return K_M;
    case RM_DST_IDXIND:
      if (!takeExtension(m, pc, e, &e->x)) return K_BAD;
      e->a = (uint8_t)rd;
      return K_N;
    default: return K_BAD;
  }
}

/* Sorts the source field into R, M (register b plus offset y), N (the word whose address that
   word holds) or I (y). */
static int decodeSrc(const regMachineDef *m, int32_t pc, uint32_t w, regOpDef *e) {
  int rs = (w >> 12) & 15, mode = (w >> 4) & 15;
  if (mode == RM_SRC_REG) {
    e->b = (uint8_t)rs;
    return K_R;
  }
  if (mode == RM_SRC_IND) {
    e->b = (uint8_t)rs;
    e->y = 0;
    return K_M;
  }
  if (mode != RM_SRC_IMM && mode != RM_SRC_ABS && mode != RM_SRC_IDX && mode != RM_SRC_IDXIND) return K_BAD;
  if (!takeExtension(m, pc, e, &e->y)) return K_BAD;
  if (mode == RM_SRC_IMM) return K_I;
  if (mode == RM_SRC_IDXIND) {
    e->b = (uint8_t)rs;
    return K_N;
  }
  e->b = mode == RM_SRC_ABS ? 16 : (uint8_t)rs;
  return K_M;
}

/* The handler of an operand that is a register (R), a data word (M) or an array element (N) for
   one-operand instructions, from the first of the three; of a destination and a source for
   two-operand ones, from the first of the eleven (ONE_OPERAND_HANDLERS, TWO_OPERAND_HANDLERS).
   An element both read and written goes the slow way (H_SLOW is 0). */
static inline uint16_t oneHandler(int first, int dk) { return (uint16_t)(first + (dk == K_N ? 2 : dk)); }
static inline uint16_t twoHandler(int first, int dk, int sk) {
  /* By destination kind, then source kind (R, M, I, N); no destination is an immediate. */
  static const int8_t form[4][4] = {{0, 1, 2, 6}, {3, 4, 5, 7}, {-1, -1, -1, -1}, {8, 9, 10, -1}};
  int f = form[dk][sk];
  return f < 0 ? (uint16_t)H_SLOW : (uint16_t)(first + f);
}

/* An instruction whose one extension word goes to x. A code address outside the code goes the
   slow way, which reports it. */
static void decodeExtension(const regMachineDef *m, int32_t pc, regOpDef *e, int handler, int codeAddress) {
  if (!takeExtension(m, pc, e, &e->x)) return;
  if (!codeAddress || (uint32_t)e->x < (uint32_t)m->codeSize) e->h = (uint16_t)handler;
}

/* The instruction at pc alone; the slow handler when it is unusual. */
static void decodeOp(const regMachineDef *m, int32_t pc, regOpDef *e) {
  uint32_t w = m->code[pc];
  memset(e, 0, sizeof *e);
  e->len = 1;
  e->steps = 1;
  int32_t op = (int32_t)w >> 16;
  int dk, sk;
  switch (op) {
    case RM_HALT: e->h = H_HALT; return;
    case RM_NOP: e->h = H_NOP; return;
    case RM_RET: e->h = H_RET; return;
#define JUMP_DECODE(OP, NAME, TAKEN, MESSAGE) \
  case OP: decodeExtension(m, pc, e, H_##NAME, 1); return;
      RM_JUMP_INSTRUCTIONS(JUMP_DECODE)
#undef JUMP_DECODE
    case RM_CALL: decodeExtension(m, pc, e, H_CALL, 1); return;
    case RM_STACK: decodeExtension(m, pc, e, H_STACK, 0); return;
    case RM_SYSCALL: decodeExtension(m, pc, e, H_SYSCALL, 0); return;
    case RM_PUSH:
      if ((w & 15) != RM_DST_REG) return;
      sk = decodeSrc(m, pc, w, e);
      if (sk != K_BAD) e->h = (uint16_t)(sk == K_I ? H_PUSH_I : sk == K_R ? H_PUSH_R : sk == K_M ? H_PUSH_M : H_PUSH_N);
      return;
    case RM_POP:
      dk = decodeDst(m, pc, w, e);
      if (dk == K_R || dk == K_M) e->h = oneHandler(H_POP_R, dk);
      return;
#define ONE_OPERAND_DECODE(OP, NAME, VALUE)               \
  case OP:                                                \
    dk = decodeDst(m, pc, w, e);                          \
    if (dk != K_BAD) e->h = oneHandler(H_##NAME##_R, dk); \
    return;
      RM_ONE_OPERAND_INSTRUCTIONS(ONE_OPERAND_DECODE)
#undef ONE_OPERAND_DECODE
#define TWO_OPERAND_DECODE(OP, NAME, RESULT, REFUSAL, VALUE)   \
  case OP:                                                     \
    dk = decodeDst(m, pc, w, e);                               \
    sk = dk == K_BAD ? K_BAD : decodeSrc(m, pc, w, e);         \
    if (sk != K_BAD) e->h = twoHandler(H_##NAME##_RR, dk, sk); \
    return;
      RM_TWO_OPERAND_INSTRUCTIONS(TWO_OPERAND_DECODE)
#undef TWO_OPERAND_DECODE
    default: return;
  }
}

/* Whether e is a copy to memory that starts a three-address sequence with the instruction n
   after it (null past the code). */
static int startsCopy(const regOpDef *e, const regOpDef *n) {
  if (e->h != H_mov_MM || !n || n->a != e->a || n->x != e->x) return 0;
#define COPY_START(NAME) || n->h == H_##NAME##_MM || n->h == H_##NAME##_MI || n->h == H_##NAME##_MN
#define DST_COPY_START(NAME) COPY_START(NAME)
#define FLAG_COPY_START(NAME)
#define PAIR_DECODE(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_COPY_START(NAME)
  return 0 RM_TWO_OPERAND_INSTRUCTIONS(PAIR_DECODE);
#undef PAIR_DECODE
#undef FLAG_COPY_START
#undef DST_COPY_START
#undef COPY_START
}

/* Makes the position e stand for itself and the instructions n, n2 and n3 after it (null past
   the code or after an unusual one) when they start with one of the sequences. */
static void pairOp(regOpDef *e, const regOpDef *n, const regOpDef *n2, const regOpDef *n3) {
  int first = -1, second = n->h;
  int merged = 2; /* instructions */
  if (startsCopy(e, n)) {
    /* The copy of the result: a MOV from the operation's destination to memory, unless that
       copy starts a sequence of its own. */
    int store = n2 && n2->h == H_mov_MM && n2->b == e->a && n2->y == e->x && !startsCopy(n2, n3);
#define COPY_PAIR(NAME)                                                         \
  if (second == H_##NAME##_MM) first = store ? H_##NAME##_SMM : H_##NAME##_FMM; \
  if (second == H_##NAME##_MI) first = store ? H_##NAME##_SMI : H_##NAME##_FMI; \
  if (second == H_##NAME##_MN) first = store ? H_##NAME##_SMN : H_##NAME##_FMN;
#define DST_COPY_PAIR(NAME) COPY_PAIR(NAME)
#define FLAG_COPY_PAIR(NAME)
#define PAIR_DECODE(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_COPY_PAIR(NAME)
    RM_TWO_OPERAND_INSTRUCTIONS(PAIR_DECODE)
#undef PAIR_DECODE
#undef FLAG_COPY_PAIR
#undef DST_COPY_PAIR
#undef COPY_PAIR
    if (first < 0) return;
    e->c = n->b;
    e->z = n->y;
    if (store) {
      e->v = n2->a;
      e->u = n2->x;
      e->len += n2->len;
      merged = 3;
    }
  } else if (second == H_jt || second == H_jf) {
#define BRANCH_PAIR(NAME) \
  if (e->h >= H_##NAME##_RR && e->h <= H_##NAME##_MI) first = H_##NAME##_JRR + (e->h - H_##NAME##_RR);
#define DST_BRANCH_PAIR(NAME)
#define FLAG_BRANCH_PAIR(NAME) BRANCH_PAIR(NAME)
#define PAIR_DECODE(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_BRANCH_PAIR(NAME)
    RM_TWO_OPERAND_INSTRUCTIONS(PAIR_DECODE)
#undef PAIR_DECODE
#undef FLAG_BRANCH_PAIR
#undef DST_BRANCH_PAIR
#undef BRANCH_PAIR
    if (first < 0) return;
    e->z = n->x;
    e->taken = second == H_jt;
  } else if (e->h == H_PUSH_R && e->b == 14 && second == H_mov_RR && n->a == 14 && n->b == 15 && n2 &&
             n2->h == H_STACK) {
    first = H_ENTER;
    e->x = n2->x;
    e->len += n2->len;
    merged = 3;
  } else if (e->h == H_add_RI && e->a == 15 && second == H_POP_R && n->a == 14 && n2 && n2->h == H_RET) {
    first = H_LEAVE;
    e->len += n2->len;
    merged = 3;
  } else if (e->h == H_mov_RI && e->a == 0 && second == H_SYSCALL) {
    /* The result copied from R0 to a data word and the arguments dropped, or only dropped. */
    const regOpDef *n3Drop = n3 && n3->h == H_add_RI && n3->a == 15 ? n3 : NULL;
    if (n2 && n2->h == H_mov_MR && n2->b == 0 && n3Drop) {
      first = H_HOST_TAKE;
      e->u = n->x;
      e->a = n2->a;
      e->x = n2->x;
      e->z = n3Drop->y;
      e->len += n2->len + n3Drop->len;
      merged = 4;
    } else if (n2 && n2->h == H_add_RI && n2->a == 15) {
      first = H_HOST_DROP;
      e->x = n->x;
      e->z = n2->y;
      e->len += n2->len;
      merged = 3;
    } else {
      first = H_HOST;
      e->x = n->x;
    }
  } else if (e->h == H_PUSH_M && second == H_CALL) {
    first = H_CALL_M;
    e->x = n->x;
  } else if (e->h == H_PUSH_M && second == H_PUSH_M && e->b != 15 && n->b != 15) {
    first = H_PUSH_MM;
    e->c = n->b;
    e->z = n->y;
  } else if (e->h == H_mov_MI && second == H_add_MM && n->a == e->a && n->x == e->x) {
    first = H_ADDRESS;
    e->c = n->b;
    e->z = n->y;
  } else if (e->h == H_mov_MR && second == H_add_RI && n->a == 15) {
    first = H_TAKE;
    e->z = n->y;
  } else {
    return;
  }
  e->h = (uint16_t)first;
  e->len += n->len;
  e->steps = (uint8_t)merged;
}

/* Makes e, two pushes followed by the host call n of two arguments that keeps its result, one
   handler: the usual call of a host function with two arguments, or the read of a vector's
   word done in place when the function is declared one and the result's word lies at neither
   register the sequence changes. */
static void hostWithArguments(const regMachineDef *m, regOpDef *e, const regOpDef *n) {
  if (e->h != H_PUSH_MM || n->h != H_HOST_TAKE || n->y != 2 || e->len > UINT8_MAX) return;
  const regHostFormDef *form = hostForm(m, n->u);
  if (form && form->form == RM_HOST_VECTOR_GET && n->a != 0 && n->a != 15) {
    e->h = H_VECTOR_GET;
    e->u = (int32_t)(form - m->hostForms);
  } else {
    e->h = H_HOST2_TAKE;
    e->o[0] = (uint8_t)e->len;
    e->u = n->u;
  }
  e->a = n->a;
  e->x = n->x;
  e->w = n->z;
  e->len += n->len;
  e->steps = (uint8_t)(e->steps + n->steps);
}

/* Makes e, two pushes followed by one or two more n of the same register, one handler: the
   words' offsets from the lowest in o, their count in c. */
static void pushRun(regOpDef *e, const regOpDef *n) {
  if (e->h != H_PUSH_MM || e->c != e->b || (n->h != H_PUSH_M && n->h != H_PUSH_MM) || n->b != e->b ||
      (n->h == H_PUSH_MM && n->c != e->b))
    return;
  int count = n->h == H_PUSH_MM ? 4 : 3;
  const int32_t offsets[] = {e->y, e->z, n->y, n->z};
  int32_t lo = offsets[0], hi = offsets[0];
  for (int i = 1; i < count; i++) {
    lo = offsets[i] < lo ? offsets[i] : lo;
    hi = offsets[i] > hi ? offsets[i] : hi;
  }
  if ((int64_t)hi - lo > UINT8_MAX) return;
  for (int i = 0; i < count; i++) e->o[i] = (uint8_t)(offsets[i] - lo);
  e->low = lo;
  e->span = (uint16_t)(hi - lo);
  e->c = (uint8_t)count;
  e->h = H_PUSHES;
  e->len += n->len;
  e->steps = (uint8_t)(e->steps + n->steps);
}

/* Makes e, three pushes followed by the host call of three arguments whose result is not kept,
   one handler that writes the word itself when the function is declared a vector's word written:
   the pushes of one register (H_PUSHES, n the call), or two (H_PUSH_MM) and a push n of another
   register (n2 the call), such as a global array's handle after a frame's index and word. The
   words pushed go to b + y, c + z and a + x in their order. */
static void hostVectorSet(const regMachineDef *m, regOpDef *e, const regOpDef *n, const regOpDef *n2) {
  int sameRegister = e->h == H_PUSHES && e->c == 3;
  if (!sameRegister && (e->h != H_PUSH_MM || n->h != H_PUSH_M || n->b == 15 || !n2)) return;
  const regOpDef *call = sameRegister ? n : n2;
  if (call->h != H_HOST_DROP || call->y != 3) return;
  const regHostFormDef *form = hostForm(m, call->x);
  if (!form || form->form != RM_HOST_VECTOR_SET) return;
  if (sameRegister) {
    e->y = wrapAdd(e->low, e->o[0]);
    e->c = e->a = e->b;
    e->z = wrapAdd(e->low, e->o[1]);
    e->x = wrapAdd(e->low, e->o[2]);
  } else {
    e->a = n->b;
    e->x = n->y;
    e->len += n->len;
    e->steps = (uint8_t)(e->steps + n->steps);
  }
  e->h = H_VECTOR_SET;
  e->u = (int32_t)(form - m->hostForms);
  e->w = call->z;
  e->len += call->len;
  e->steps = (uint8_t)(e->steps + call->steps);
}

/* Makes e, a vector's word read in place followed by the comparison and jump n of that word
   with a data word or an immediate, one handler (V), or of a data word with that word (W), when
   the read drops its two arguments and the data word's address does not depend on R0, which the
   read changes. */
static void vectorBranch(regOpDef *e, const regOpDef *n) {
  if (e->h != H_VECTOR_GET || e->w != 2) return;
  int first = -1;
  int asSource = n->b == e->a && n->y == e->x && n->a != 0;
  if (n->a == e->a && n->x == e->x) asSource = 0;
#define DST_VECTOR_BRANCH(NAME)
#define FLAG_VECTOR_BRANCH(NAME)                                                                  \
  if (n->h == H_##NAME##_JMM && n->a == e->a && n->x == e->x && n->b != 0) first = H_##NAME##_VM; \
  if (n->h == H_##NAME##_JMI && n->a == e->a && n->x == e->x) first = H_##NAME##_VI;              \
  if (n->h == H_##NAME##_JMM && asSource) first = H_##NAME##_W;
#define VECTOR_BRANCH(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_VECTOR_BRANCH(NAME)
  RM_TWO_OPERAND_INSTRUCTIONS(VECTOR_BRANCH)
#undef VECTOR_BRANCH
#undef FLAG_VECTOR_BRANCH
#undef DST_VECTOR_BRANCH
  if (first < 0) return;
  e->h = (uint16_t)first;
  e->v = asSource ? n->a : n->b;
  e->low = asSource ? n->x : n->y;
  e->w = n->z;
  e->taken = n->taken;
  e->len += n->len;
  e->steps = (uint8_t)(e->steps + n->steps);
}

/* Makes e, a vector's word read in place whose line goes on to the O n copying that word and
   operating on the copy, to the copy n of that word to a data word, or to a vector's word
   written in place, one handler (G, the copy or the move): when the other words lie at no
   register the read changes, and an O's words within 256 of its lowest. The write's words are
   read from its own position, the read's length on (o[3]). */
static void vectorUse(regOpDef *e, const regOpDef *n) {
  if (e->h != H_VECTOR_GET || e->len <= 0 || e->len > UINT8_MAX || e->steps + n->steps > UINT8_MAX) return;
  if (n->h == H_VECTOR_SET) {
    e->h = H_VECTOR_MOVE;
    e->o[3] = (uint8_t)e->len;
  } else if (n->h == H_mov_MM && n->b == e->a && n->y == e->x && n->a != 0 && n->a != 15) {
    e->h = H_VECTOR_COPY;
    e->v = n->a;
    e->low = n->x;
  } else {
    int first = -1;
#define FLAG_VECTOR_USE(NAME)
#define DST_VECTOR_USE(NAME) \
  if (n->h == H_##NAME##_OMM) first = H_##NAME##_G;
#define VECTOR_USE(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_VECTOR_USE(NAME)
    RM_TWO_OPERAND_INSTRUCTIONS(VECTOR_USE)
#undef VECTOR_USE
#undef DST_VECTOR_USE
#undef FLAG_VECTOR_USE
    if (first < 0 || n->a != e->a || n->y != e->x || n->span > UINT8_MAX) return;
    e->h = (uint16_t)first;
    e->low = n->low;
    e->span = n->span;
    e->o[0] = (uint8_t)(n->x - n->low);
    e->o[1] = (uint8_t)(n->z - n->low);
    e->o[2] = (uint8_t)(n->u - n->low);
    e->o[3] = (uint8_t)e->len;
  }
  e->len += n->len;
  e->steps = (uint8_t)(e->steps + n->steps);
}

/* Makes e, an F with an immediate whose line goes on to the F or S n with an immediate copying
   the F's result, one handler (I) when the operations chain. */
static void integerChain(regOpDef *e, const regOpDef *n) {
  if (e->len <= 0 || e->len > UINT8_MAX || e->steps + n->steps > UINT8_MAX || n->b != e->a || n->y != e->x) return;
  int first = -1, copies = 0;
#define INTEGER_CHAIN_DECODE(FIRST, SECOND)                                                \
  if (e->h == H_##FIRST##_FMI && (n->h == H_##SECOND##_FMI || n->h == H_##SECOND##_SMI)) { \
    first = H_##FIRST##_##SECOND##_I;                                                      \
    copies = n->h == H_##SECOND##_SMI;                                                     \
  }
  INTEGER_CHAIN(INTEGER_CHAIN_DECODE)
#undef INTEGER_CHAIN_DECODE
  if (first < 0) return;
  e->taken = (uint8_t)copies;
  e->o[0] = (uint8_t)e->len;
  e->h = (uint16_t)first;
  e->len += n->len;
  e->steps = (uint8_t)(e->steps + n->steps);
}

/* The A (bound 0) or B (bound 1) handler of the comparison whose comparison and jump of two
   data words is the handler h; -1 for any other h. */
static int comparedForm(int h, int bound) {
#define DST_COMPARED_FORM(NAME)
#define FLAG_COMPARED_FORM(NAME) \
  if (h == H_##NAME##_JMM) return bound ? H_##NAME##_BMM : H_##NAME##_AMM;
#define COMPARED_FORM(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_COMPARED_FORM(NAME)
  RM_TWO_OPERAND_INSTRUCTIONS(COMPARED_FORM)
#undef COMPARED_FORM
#undef FLAG_COMPARED_FORM
#undef DST_COMPARED_FORM
  return -1;
}

/* Makes e, an F adding or subtracting an immediate whose line goes on to the comparison and
   jump n of its destination with a data word, one handler (A), as in child + 1 <= end: the
   immediate as an addend in low, the comparison's source at v + u, its target in w; the F's
   own words and immediate stay where they are. */
static void addBranch(regOpDef *e, const regOpDef *n) {
  if ((e->h != H_add_FMI && e->h != H_sub_FMI) || n->a != e->a || n->x != e->x || e->steps + n->steps > UINT8_MAX)
    return;
  int first = comparedForm(n->h, 0);
  if (first < 0) return;
  e->low = e->h == H_add_FMI ? e->z : wrapSub(0, e->z);
  e->v = n->b;
  e->u = n->y;
  e->w = n->z;
  e->taken = n->taken;
  e->h = (uint16_t)first;
  e->len += n->len;
  e->steps = (uint8_t)(e->steps + n->steps);
}

/* Makes e, an element's address followed by the copy n of that element to a data word or of a
   data word to it, one handler: the copy's other word at v + u. */
static void elementCopy(regOpDef *e, const regOpDef *n) {
  if (e->h != H_ADDRESS) return;
  if (n->h == H_mov_MN && n->b == e->a && n->y == e->x) {
    e->h = H_ADDRESS_LOAD;
    e->v = n->a;
    e->u = n->x;
  } else if (n->h == H_mov_NM && n->a == e->a && n->x == e->x) {
    e->h = H_ADDRESS_STORE;
    e->v = n->b;
    e->u = n->y;
  } else {
    return;
  }
  e->len += n->len;
  e->steps = (uint8_t)(e->steps + n->steps);
}

/* Makes e, the F of an index times a row's length whose line goes on to the F n adding the
   column to a copy of the product and to the address n2 of the element from that sum, one
   handler of a row-major element (with the element's read or write when n2 has one): when every
   word lies at one register within 256 words, each word the sequence writes is another than the
   words it reads after writing, and the column is neither. The words' offsets from the lowest
   go to o: the product, the row, the sum, the column, the address, the element's copy; the
   length to y, the base to z. */
static void rowIndex(regOpDef *e, const regOpDef *n, const regOpDef *n2) {
  int first = n2->h == H_ADDRESS         ? H_INDEX
              : n2->h == H_ADDRESS_LOAD  ? H_INDEX_LOAD
              : n2->h == H_ADDRESS_STORE ? H_INDEX_STORE
                                         : -1;
  uint8_t r = e->a;
  if (first < 0 || e->h != H_mult_FMI || n->h != H_add_FMM || e->b != r || n->a != r || n->b != r || n->c != r ||
      n2->a != r || n2->c != r || (first != H_INDEX && n2->v != r))
    return;
  if (n->y != e->x || n->z == e->x || n->z == n->x || n2->z != n->x || n2->x == n->x) return;
  const int32_t offsets[] = {e->x, e->y, n->x, n->z, n2->x, first == H_INDEX ? n2->x : n2->u};
  int32_t lo = offsets[0], hi = offsets[0];
  for (int i = 1; i < 6; i++) {
    lo = offsets[i] < lo ? offsets[i] : lo;
    hi = offsets[i] > hi ? offsets[i] : hi;
  }
  if ((int64_t)hi - lo > UINT8_MAX) return;
  for (int i = 0; i < 6; i++) e->o[i] = (uint8_t)(offsets[i] - lo);
  e->low = lo;
  e->span = (uint16_t)(hi - lo);
  e->y = e->z;
  e->z = n2->y;
  e->h = (uint16_t)first;
  e->len += n->len + n2->len;
  e->steps = (uint8_t)(e->steps + n->steps + n2->steps);
}

/* Makes e, an INC or DEC of the data word [a + x] after which the line goes on to the
   comparison and jump n, a loop step (L) when n compares a data word with a data word or an
   immediate. */
static void loopStep(regOpDef *e, const regOpDef *n) {
  int first = -1;
#define DST_LOOP_STEP(NAME)
#define FLAG_LOOP_STEP(NAME)                          \
  if (n->h == H_##NAME##_JMM) first = H_##NAME##_LMM; \
  if (n->h == H_##NAME##_JMI) first = H_##NAME##_LMI;
#define LOOP_STEP(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_LOOP_STEP(NAME)
  RM_TWO_OPERAND_INSTRUCTIONS(LOOP_STEP)
#undef LOOP_STEP
#undef FLAG_LOOP_STEP
#undef DST_LOOP_STEP
  if (first < 0) return;
  int32_t len = e->len + n->len;
  uint8_t steps = (uint8_t)(e->steps + n->steps);
  int8_t step = e->h == H_inc_M ? 1 : -1;
  uint8_t v = e->a;
  int32_t u = e->x;
  *e = *n;
  e->h = (uint16_t)first;
  e->v = v;
  e->u = u;
  e->step = step;
  e->len = len;
  e->steps = steps;
}

/* Makes e, an INC or DEC of the data word [a + x] after which the line goes on to the V n that
   reads the vector at that index, that V stepping the index first. */
static void vectorStep(regOpDef *e, const regOpDef *n) {
  int isV = 0;
#define DST_VECTOR_STEP(NAME)
#define FLAG_VECTOR_STEP(NAME) isV |= n->h == H_##NAME##_VM || n->h == H_##NAME##_VI;
#define VECTOR_STEP(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_VECTOR_STEP(NAME)
  RM_TWO_OPERAND_INSTRUCTIONS(VECTOR_STEP)
#undef VECTOR_STEP
#undef FLAG_VECTOR_STEP
#undef DST_VECTOR_STEP
  if (!isV || n->step != 0 || n->b != e->a || n->y != e->x || e->steps + n->steps > UINT8_MAX) return;
  int32_t len = e->len + n->len;
  uint8_t steps = (uint8_t)(e->steps + n->steps);
  int8_t step = e->h == H_inc_M ? 1 : -1;
  *e = *n;
  e->step = step;
  e->len = len;
  e->steps = steps;
}

/* Whether the offsets lie within UINT16_MAX of each other; then e keeps the lowest and the
   distance to the highest. */
static int closeTogether(regOpDef *e, const int32_t *offsets, int count) {
  int32_t lo = offsets[0], hi = offsets[0];
  for (int i = 1; i < count; i++) {
    lo = offsets[i] < lo ? offsets[i] : lo;
    hi = offsets[i] > hi ? offsets[i] : hi;
  }
  if ((int64_t)hi - lo > UINT16_MAX) return 0;
  e->low = lo;
  e->span = (uint16_t)(hi - lo);
  return 1;
}

/* Makes e, an F adding an immediate to a copy of a data word or subtracting one whose line goes
   on to the comparison and jump n of another data word with the F's destination, one handler
   (B), as in j < n - 1: when every word lies at the one register within 256 words. The
   offsets from the lowest go to o: the F's destination and source, a counter the handler
   steps first (here its destination, by 0: boundStep gives it a counter) and the comparison's
   destination; the addend to z, the target to w. */
static void boundBranch(regOpDef *e, const regOpDef *n) {
  if ((e->h != H_add_FMI && e->h != H_sub_FMI) || e->b != e->a || n->a != e->a || n->b != e->a || n->y != e->x ||
      n->x == e->x || e->steps + n->steps > UINT8_MAX)
    return;
  int first = comparedForm(n->h, 1);
  const int32_t offsets[] = {e->x, e->y, e->x, n->x};
  if (first < 0 || !closeTogether(e, offsets, 4) || e->span > UINT8_MAX) return;
  for (int i = 0; i < 4; i++) e->o[i] = (uint8_t)(offsets[i] - e->low);
  if (e->h == H_sub_FMI) e->z = wrapSub(0, e->z);
  e->step = 0;
  e->w = n->z;
  e->taken = n->taken;
  e->h = (uint16_t)first;
  e->len += n->len;
  e->steps = (uint8_t)(e->steps + n->steps);
}

/* Whether h is a B (boundBranch). */
static int isBound(int h) {
#define DST_IS_BOUND(NAME)
#define FLAG_IS_BOUND(NAME) || h == H_##NAME##_BMM
#define IS_BOUND(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_IS_BOUND(NAME)
  return 0 RM_TWO_OPERAND_INSTRUCTIONS(IS_BOUND);
#undef IS_BOUND
#undef FLAG_IS_BOUND
#undef DST_IS_BOUND
}

/* Makes e, an INC or DEC of the data word [a + x] after which the line goes on to the B n
   without a counter, that B with this word as its counter: a loop's step and a test against a
   bound worked out again each time, as in for (j = 1; j < n - 1; j++). */
static void boundStep(regOpDef *e, const regOpDef *n) {
  if (!isBound(n->h) || n->step != 0 || n->a != e->a || e->steps + n->steps > UINT8_MAX) return;
  int32_t offsets[4];
  for (int i = 0; i < 4; i++) offsets[i] = n->low + n->o[i];
  offsets[2] = e->x;
  int8_t step = e->h == H_inc_M ? 1 : -1;
  int32_t len = e->len + n->len;
  uint8_t steps = (uint8_t)(e->steps + n->steps);
  regOpDef made = *n;
  if (!closeTogether(&made, offsets, 4) || made.span > UINT8_MAX) return;
  for (int i = 0; i < 4; i++) made.o[i] = (uint8_t)(offsets[i] - made.low);
  made.step = step;
  made.len = len;
  made.steps = steps;
  *e = made;
}

/* Makes e, an F adding a data word or an immediate to a copy of a data word or subtracting one,
   whose line goes on to the position n that takes the word the F made as its first (a vector's
   word read at that index, H_VECTOR_GET or H_VECTOR_COPY, or the argument of a call into a
   function's entry, H_CALL_ENTER), one handler, as in get(a, k - 1) or f(n - 1): the F, then n
   from its own position. taken says what the F does: 0 adds the immediate z (a subtracted one
   negated), 1 adds [c + z], 2 subtracts it. e's length stays the F's. */
static void offsetIndex(regOpDef *e, const regOpDef *n) {
  /* An F of data words at one register is an O copying to its destination by now. */
  int plain = e->h == H_add_FMM || e->h == H_sub_FMM || ((e->h == H_add_OMM || e->h == H_sub_OMM) && e->u == e->x);
  int kind = e->h == H_add_FMI || e->h == H_sub_FMI ? 0 : !plain ? -1 : e->h == H_add_FMM || e->h == H_add_OMM ? 1 : 2;
  int first = n->h == H_VECTOR_GET    ? H_OFFSET_GET
              : n->h == H_VECTOR_COPY ? H_OFFSET_COPY
              : n->h == H_CALL_ENTER  ? H_OFFSET_CALL
                                      : -1;
  if (kind < 0 || first < 0 || n->b != e->a || n->y != e->x || e->steps + n->steps > UINT8_MAX) return;
  if (e->h == H_sub_FMI) e->z = wrapSub(0, e->z);
  e->taken = (uint8_t)kind;
  e->h = (uint16_t)first;
  e->steps = (uint8_t)(e->steps + n->steps);
}

/* Makes e, an F whose line goes on to the S n, a chain (C) when n copies e's result,
   both operations chain and every word they touch is at one register plus offsets close
   together: then one check of the lowest and highest covers them all. The handler runs n from
   its own position, so n stays as it is. */
static void floatChain(regOpDef *e, const regOpDef *n) {
  if (n->b != e->a || n->y != e->x || e->b != e->a || e->c != e->a || n->a != e->a || n->c != e->a || n->v != e->a)
    return;
  int first = -1;
#define CHAIN_DECODE(FIRST, SECOND) \
  if (e->h == H_##FIRST##_FMM && n->h == H_##SECOND##_SMM) first = H_##FIRST##_##SECOND##_C;
  OPERATION_CHAIN(CHAIN_DECODE)
#undef CHAIN_DECODE
  const int32_t offsets[] = {e->x, e->y, e->z, n->x, n->z, n->u};
  if (first < 0 || !closeTogether(e, offsets, 6)) return;
  e->h = (uint16_t)first;
  e->steps = (uint8_t)(e->steps + n->steps);
}

/* Makes an S or an L with two data words whose words all lie at one register close together
   an O or a K, which check those words once; an F so too an O whose copy goes to its
   destination again. */
static void oneRegister(regOpDef *e) {
#define DST_ONE_REGISTER(NAME)                                                  \
  if (e->h == H_##NAME##_SMM && e->b == e->a && e->c == e->a && e->v == e->a) { \
    const int32_t offsets[] = {e->x, e->y, e->z, e->u};                         \
    if (closeTogether(e, offsets, 4)) e->h = H_##NAME##_OMM;                    \
  }                                                                             \
  if (e->h == H_##NAME##_FMM && e->b == e->a && e->c == e->a) {                 \
    const int32_t offsets[] = {e->x, e->y, e->z};                               \
    if (closeTogether(e, offsets, 3)) {                                         \
      e->h = H_##NAME##_OMM;                                                    \
      e->v = e->a;                                                              \
      e->u = e->x;                                                              \
    }                                                                           \
  }
#define FLAG_ONE_REGISTER(NAME)                                 \
  if (e->h == H_##NAME##_LMM && e->b == e->a && e->v == e->a) { \
    const int32_t offsets[] = {e->x, e->y, e->u};               \
    if (closeTogether(e, offsets, 3)) e->h = H_##NAME##_KMM;    \
  }
#define ONE_REGISTER(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_ONE_REGISTER(NAME)
  RM_TWO_OPERAND_INSTRUCTIONS(ONE_REGISTER)
#undef ONE_REGISTER
#undef FLAG_ONE_REGISTER
#undef DST_ONE_REGISTER
}

/* Makes the O at pc, whose line goes on to a C, a T when the operations chain and the C's words
   lie at the O's register within 256 words of the O's: then the handler finds all ten words
   from the lowest without looking at the C's positions. A source that is its own operation's
   destination is read where that destination was copied from, which holds the same word. An F
   whose words lie at one register does as an O whose copy goes to its destination again, as in
   c = x * x + y * y. */
static void floatLine(regOpDef *ops, int32_t size, int32_t pc) {
  regOpDef *e = &ops[pc];
  if (pc + e->len >= size || pc + e->len < 0) return;
  const regOpDef *n = &ops[pc + e->len];
  int32_t second = pc + e->len + n->len;
  if (second >= size || second < 0) return;
  const regOpDef *n2 = &ops[second];
  int first = -1, copies = 1, oneRegister = e->b == e->a && e->c == e->a;
#define LINE_DECODE(BEFORE, FIRST, SECOND)                                                                           \
  if ((e->h == H_##BEFORE##_OMM || (e->h == H_##BEFORE##_FMM && oneRegister)) && n->h == H_##FIRST##_##SECOND##_C && \
      (n2->h == H_##SECOND##_SMM || n2->h == H_##SECOND##_OMM)) {                                                    \
    first = H_##BEFORE##_##FIRST##_##SECOND##_T;                                                                     \
    copies = e->h == H_##BEFORE##_OMM;                                                                               \
  }
  FLOAT_LINE(LINE_DECODE)
#undef LINE_DECODE
  if (first < 0 || n->a != e->a) return;
  const int32_t offsets[] = {e->x,
                             e->y,
                             e->z == e->x ? e->y : e->z,
                             copies ? e->u : e->x,
                             n->x,
                             n->y,
                             n->z == n->x ? n->y : n->z,
                             n2->x,
                             n2->z == n2->x ? n->x : n2->z,
                             n2->u};
  int32_t lo = offsets[0], hi = offsets[0];
  for (int i = 1; i < 10; i++) {
    lo = offsets[i] < lo ? offsets[i] : lo;
    hi = offsets[i] > hi ? offsets[i] : hi;
  }
  if ((int64_t)hi - lo > UINT8_MAX) return;
  for (int i = 0; i < 10; i++) e->o[i] = (uint8_t)(offsets[i] - lo);
  e->low = lo;
  e->span = (uint16_t)(hi - lo);
  e->w = e->len + n->len + n2->len;
  e->h = (uint16_t)first;
  e->steps = (uint8_t)(e->steps + n->steps);
}

/* Whether a handler goes on anywhere but to the instruction after its position. */
static int leavesTheLine(int h) {
#define DST_BRANCHES(NAME)
#define PAIR_BRANCHES(OP, NAME, RESULT, REFUSAL, VALUE) RESULT##_BRANCHES(NAME)
#define FLAG_BRANCHES(NAME)                                                                                          \
  || (h >= H_##NAME##_JRR && h <= H_##NAME##_JMI) || h == H_##NAME##_LMM || h == H_##NAME##_LMI ||                   \
      h == H_##NAME##_KMM || h == H_##NAME##_VM || h == H_##NAME##_VI || h == H_##NAME##_W || h == H_##NAME##_AMM || \
      h == H_##NAME##_BMM
  return h == H_SLOW || h == H_END || h == H_HALT || h == H_CALL || h == H_CALL_M || h == H_RET || h == H_LEAVE ||
         h == H_CALL_ENTER || h == H_RETURN_M || h == H_RETURN_I || h == H_SYSCALL || h == H_HOST || h == H_HOST_TAKE ||
         h == H_HOST_DROP || h == H_HOST2_TAKE || h == H_jmp || h == H_jt ||
         h == H_jf RM_TWO_OPERAND_INSTRUCTIONS(PAIR_BRANCHES);
#undef PAIR_BRANCHES
#undef FLAG_BRANCHES
#undef DST_BRANCHES
}

/* The decoded code, made when the code was loaded or changed since the last run: every
   position, then the pairs, and past the end a position that ends the run. Null when it cannot
   be made. */
static regOpDef *decodedTable(regMachineDef *m, const void *const *handlers) {
  if (m->decoded && m->decodedSize == m->codeSize) return m->decoded;
  regMachineCodeChanged(m);
  if (m->codeSize <= 0) return NULL;
  int32_t size = m->codeSize;
  /* The positions, then the vector each last found, in one block. */
  static_assert(sizeof(regOpDef) % alignof(regVectorCacheDef) == 0, "the vectors follow the positions aligned");
  regOpDef *ops = (regOpDef *)zeroBlock(((int64_t)size + 1) * (int64_t)(sizeof(regOpDef) + sizeof(regVectorCacheDef)));
  if (!ops) return NULL;
  for (int32_t pc = 0; pc < size; pc++) decodeOp(m, pc, &ops[pc]);
  ops[size].h = H_END;
  /* Forwards: the instructions after a position are still alone when it is merged. */
  for (int32_t pc = 0; pc < size; pc++) {
    const regOpDef *n[3] = {NULL, NULL, NULL};
    const regOpDef *at = &ops[pc];
    int32_t next = pc;
    for (int i = 0; i < 3 && at->h != H_SLOW; i++) {
      next += at->len;
      if (next >= size) break;
      at = n[i] = &ops[next];
    }
    if (ops[pc].h != H_SLOW && n[0]) pairOp(&ops[pc], n[0], n[1], n[2]);
  }
  for (int32_t pc = 0; pc < size; pc++)
    if (pc + ops[pc].len < size) hostWithArguments(m, &ops[pc], &ops[pc + ops[pc].len]);
  for (int32_t pc = 0; pc < size; pc++)
    if (pc + ops[pc].len < size) pushRun(&ops[pc], &ops[pc + ops[pc].len]);
  for (int32_t pc = 0; pc < size; pc++) {
    int32_t next = pc + ops[pc].len;
    if (next < size)
      hostVectorSet(m, &ops[pc], &ops[next], next + ops[next].len < size ? &ops[next + ops[next].len] : NULL);
  }
  for (int32_t pc = 0; pc < size; pc++)
    if (pc + ops[pc].len < size) vectorBranch(&ops[pc], &ops[pc + ops[pc].len]);
  for (int32_t pc = 0; pc < size; pc++)
    if (pc + ops[pc].len < size) elementCopy(&ops[pc], &ops[pc + ops[pc].len]);
  for (int32_t pc = 0; pc < size; pc++) {
    int32_t next = pc + ops[pc].len;
    if (next < size && next + ops[next].len < size) rowIndex(&ops[pc], &ops[next], &ops[next + ops[next].len]);
  }
  /* A position that goes on to the instruction after it goes on through a JMP there to its
     target. The JMP's own position stays for jumps that land on it. */
  for (int32_t pc = 0; pc < size; pc++) {
    regOpDef *e = &ops[pc];
    if (leavesTheLine(e->h) || pc + e->len >= size || ops[pc + e->len].h != H_jmp) continue;
    e->len = ops[pc + e->len].x - pc;
    e->steps++;
  }
  /* Then a line that goes on into a comparison and its jump or into a function's exit takes
     them in: a loop's step and its test, a result and the return. */
  for (int32_t pc = 0; pc < size; pc++) {
    regOpDef *e = &ops[pc];
    if (pc + e->len >= size || pc + e->len < 0) continue;
    const regOpDef *n = &ops[pc + e->len];
    if (e->h == H_inc_M || e->h == H_dec_M) loopStep(e, n);
    if (e->h == H_inc_M || e->h == H_dec_M) vectorStep(e, n);
    if (n->h == H_LEAVE && (e->h == H_mov_RM || e->h == H_mov_RI) && e->a == 0) {
      e->h = e->h == H_mov_RM ? H_RETURN_M : H_RETURN_I;
      e->z = n->y;
      e->steps = (uint8_t)(e->steps + n->steps);
    }
  }
  for (int32_t pc = 0; pc < size; pc++) {
    regOpDef *e = &ops[pc];
    if (pc + e->len < size && pc + e->len >= 0) floatChain(e, &ops[pc + e->len]);
  }
  /* Last, as the float chains look for plain S after them. */
  for (int32_t pc = 0; pc < size; pc++) oneRegister(&ops[pc]);
  for (int32_t pc = 0; pc < size; pc++) floatLine(ops, size, pc);
  for (int32_t pc = 0; pc < size; pc++)
    if (pc + ops[pc].len < size && pc + ops[pc].len >= 0) vectorUse(&ops[pc], &ops[pc + ops[pc].len]);
  /* Before the integer chains: an F compared at once costs less as an A after the F before it
     than as a chain's second followed by the comparison. */
  for (int32_t pc = 0; pc < size; pc++)
    if (pc + ops[pc].len < size && pc + ops[pc].len >= 0) addBranch(&ops[pc], &ops[pc + ops[pc].len]);
  for (int32_t pc = 0; pc < size; pc++)
    if (pc + ops[pc].len < size && pc + ops[pc].len >= 0) boundBranch(&ops[pc], &ops[pc + ops[pc].len]);
  for (int32_t pc = 0; pc < size; pc++) {
    regOpDef *e = &ops[pc];
    if ((e->h == H_inc_M || e->h == H_dec_M) && pc + e->len < size && pc + e->len >= 0) boundStep(e, &ops[pc + e->len]);
  }
  for (int32_t pc = 0; pc < size; pc++)
    if (pc + ops[pc].len < size && pc + ops[pc].len >= 0) integerChain(&ops[pc], &ops[pc + ops[pc].len]);
  /* A call with one argument into a function's entry takes the entry in, its len and steps as
     they are now. */
  for (int32_t pc = 0; pc < size; pc++) {
    regOpDef *e = &ops[pc];
    if (e->h != H_CALL_M || ops[e->x].h != H_ENTER || e->steps + ops[e->x].steps > UINT8_MAX) continue;
    e->h = H_CALL_ENTER;
    e->z = ops[e->x].x;
    e->u = e->x + ops[e->x].len;
    e->steps = (uint8_t)(e->steps + ops[e->x].steps);
  }
  for (int32_t pc = 0; pc < size; pc++)
    if (pc + ops[pc].len < size && pc + ops[pc].len >= 0) offsetIndex(&ops[pc], &ops[pc + ops[pc].len]);
  for (int32_t pc = 0; pc <= size; pc++) ops[pc].target = handlers[ops[pc].h];
  m->decoded = ops;
  m->decodedSize = size;
  m->decodedVectors = (regVectorCacheDef *)(ops + size + 1);
  return ops;
}

void regMachineCodeChanged(regMachineDef *m) {
  gFreeAny(m->decoded);
  m->decoded = NULL;
  m->decodedSize = 0;
  m->decodedVectors = NULL;
}

/* The vector of the object a handle names, where a host function of a vector form finds it: 0
   for a handle of no live object of the form's kind. */
static ALWAYS_INLINE int findVector(const regMachineDef *m, const regWordVectorDef *v, uint32_t handle, int32_t *count,
                                    int32_t **words) {
  /* handleSlot's checks with the declared kind, which is never RM_KIND_NONE: a null handle
     then never matches its slot. */
  uint32_t slotIndex = handle & ((1u << RM_HANDLE_INDEX_BITS) - 1);
  if (slotIndex >= (uint32_t)m->heap.nbSlots) return 0;
  const regSlotDef *slot = &m->heap.slots[slotIndex];
  if (handle != makeHandle((int32_t)slotIndex, slot->gen, v->kind) || slot->kind != v->kind || !slot->ptr) return 0;
  const unsigned char *object = (const unsigned char *)slot->ptr;
  memcpy(count, object + v->countOffset, sizeof *count);
  memcpy(words, object + v->wordsOffset, sizeof *words);
  return 1;
}

/* Finds and keeps in c the vector of the object a handle names, then its word at index: the
   miss of vectorWord, out of the loop's way. A handle of nothing is not kept, nor a negative
   count, which has no words. */
static __attribute__((noinline, cold)) int32_t *keepVector(regMachineDef *m, int32_t form, uint32_t handle,
                                                           int32_t index, regVectorCacheDef *c) {
  int32_t count;
  int32_t *words;
  if (!findVector(m, &m->hostForms[form].vector, handle, &count, &words) || count < 0) return NULL;
  c->handle = handle;
  c->count = count;
  c->words = words;
  c->epoch = m->heap.epoch;
  return (uint32_t)index < (uint32_t)count ? &words[index] : NULL;
}

/* The word of the vector of the object a handle names where such a host function finds it;
   null where it reads 0 and writes nothing. The vector comes from c, what the position found
   last, while the heap's epoch stands, so that it is looked up once per host call or heap
   change rather than once per word. c's words are taken before its test and apart from the
   handle, so that a hit waits on the handle's load only for the comparison. */
static ALWAYS_INLINE int32_t *vectorWord(regMachineDef *m, int32_t form, regVectorCacheDef *c, uint32_t handle,
                                         int32_t index) {
  uint32_t kept = c->handle;
  uint64_t epoch = c->epoch;
  uint32_t count = (uint32_t)c->count;
  int32_t *words = c->words;
  if (__builtin_expect(kept != handle || epoch != m->heap.epoch, 0)) return keepVector(m, form, handle, index, c);
  return (uint32_t)index < count ? &words[index] : NULL;
}

/* The word such a host function reads: vectorWord's, 0 where it finds none. */
static ALWAYS_INLINE int32_t vectorRead(regMachineDef *m, int32_t form, regVectorCacheDef *c, uint32_t handle,
                                        int32_t index) {
  const int32_t *word = vectorWord(m, form, c, handle, index);
  return word ? *word : 0;
}

/* Whether the two pushes at sp and sp - 1 are both allowed: pushCheck's test of each. */
static ALWAYS_INLINE int canPushTwo(int32_t sp, int32_t stackLimit, uint32_t dataSize) {
  return sp > 0 && (uint32_t)sp < dataSize && sp > stackLimit;
}

static int32_t executeFast(regMachineDef *m, int32_t maxSteps) {
  static const void *const handlers[] = {
#define FAST_HANDLER(NUMBER, LABEL) &&LABEL,
      FAST_HANDLERS
#undef FAST_HANDLER
  };
  static_assert(sizeof handlers / sizeof handlers[0] == H_COUNT, "one handler per decoded form");

  if (!decodedTable(m, handlers) || m->dataSize <= 0) return execute(m, maxSteps, 0);
  /* The host may have changed any object since the last run. */
  m->heap.epoch++;
  uint32_t codeSize = (uint32_t)m->codeSize;
  int32_t *data = m->data;
  uint32_t dataSize = (uint32_t)m->dataSize;
  /* The registers through m, which the loop keeps anyway, rather than a pointer of their own. */
#define R (m->r)
  /* The decoded code through m too: one load at each dispatch, which leaves a register for the
     data the handlers address. */
#define ops (m->decoded)
  R[16] = 0;
  uint32_t flag = m->flag;
  int32_t pc = m->pc;
  int32_t left = maxSteps; /* instructions this call may still start */
  const regOpDef *e;

/* The dispatch and the forms of the handlers, one macro per group of instructions; one file
   so that the loop below reads as the list of its groups. */
#include "regfastforms.h"

  if ((uint32_t)pc > codeSize) goto out;
  DISPATCH();

  RM_TWO_OPERAND_INSTRUCTIONS(TWO_OPERAND_FORMS)
  RM_TWO_OPERAND_INSTRUCTIONS(PAIR_FORMS)
  OPERATION_CHAIN(CHAIN_FORM)
  FLOAT_LINE(LINE_FORM)
  INTEGER_CHAIN(INTEGER_CHAIN_FORM)
  RM_ONE_OPERAND_INSTRUCTIONS(ONE_OPERAND_FORMS)
  RM_JUMP_INSTRUCTIONS(JUMP_FORM)

/* Calls, returns, the stack, host calls and array elements. */
#include "regfastcalls.h"

partial:
  if (left == 0) goto out;
  left--;
slow:
  /* The instruction at pc through the step that reports everything. */
  m->flag = flag;
  m->pc = pc;
  execute(m, 1, 0);
reload:
  /* A host function may have changed the code or the memories. */
  flag = m->flag;
  pc = m->pc;
  decodedTable(m, handlers);
  codeSize = (uint32_t)m->codeSize;
  data = m->data;
  dataSize = (uint32_t)m->dataSize;
  if (m->stopReason != RM_RUNNING || !ops) goto done;
  if ((uint32_t)pc > codeSize) goto out;
  DISPATCH();

out:
  m->flag = flag;
  m->pc = pc;
  if ((uint32_t)pc >= codeSize && left > 0) {
    fault(m, "Illegal Address", RM_STOP_FAULT);
    left--;
  }
done:
  return maxSteps - left;
#undef DISPATCH
#undef NEXT
#undef SLOW
#undef CELL
#undef ELEMENT
#undef ELEMENT_FORMS
#undef DST_RESULT
#undef FLAG_RESULT
#undef TWO_BODY
#undef TWO_FORMS
#undef TWO_OPERAND_FORMS
#undef COPY_BODY
#undef COPY_CELL
#undef COPY_FORMS
#undef COPIED_ELEMENT
#undef DST_PAIR_FORMS
#undef BRANCH_BODY
#undef VECTOR_GET
#undef VECTOR_READ
#undef VECTOR_BRANCH_BODY
#undef VECTOR_BRANCH_FORMS
#undef VECTOR_SOURCE_BRANCH_FORM
#undef ADD_BRANCH_FORM
#undef BOUND_BRANCH_FORM
#undef VECTOR_OPERATION_FORM
#undef OPERATION_WORD
#undef FLAG_PAIR_FORMS
#undef LOOP_FORMS
#undef CHAIN_WORD
#undef SPAN_BASE
#undef SPAN_WORD
#undef ONE_REGISTER_FORM
#undef ONE_REGISTER_LOOP_FORM
#undef CHAIN_BODY
#undef CHAIN_FORM
#undef LINE_FORM
#undef LINE_WORD
#undef INTEGER_CHAIN_FORM
#undef PAIR_FORMS
#undef ONE_OPERAND_FORMS
#undef JUMP_FORM
#undef R
#undef ops
}

int regMachineSingleStep(regMachineDef *m) {
  m->stopReason = RM_RUNNING;
  execute(m, 1, 0);
  return m->stopReason == RM_RUNNING;
}

/* Runs in slices of RM_CHECK_STEPS instructions, checking the budget and
   the stop function between slices. */
static void run(regMachineDef *m, int breaks) {
  m->stopReason = RM_RUNNING;
  for (;;) {
    m->steps += breaks ? execute(m, RM_CHECK_STEPS, 1) : executeFast(m, RM_CHECK_STEPS);
    if (m->stopReason != RM_RUNNING) return;
    if (m->budget > 0 && m->steps >= m->budget) {
      fault(m, "Instruction Budget Exceeded", RM_STOP_BUDGET);
      m->abortRun = RM_STOP_BUDGET;
      return;
    }
    if (m->stopFunc && m->stopFunc(m->stopData)) {
      fault(m, "Execution Stopped", RM_STOP_REQUEST);
      m->abortRun = RM_STOP_REQUEST;
      return;
    }
  }
}

void regMachineRun(regMachineDef *m) { run(m, m->nbBreakpoints > 0); }

int regMachineRunNoBreak(regMachineDef *m) {
  run(m, 0);
  return 0;
}

/* ---- the disassembler ---- */

static const regOpcodeDef *findOpcode(int32_t op) {
  const regOpcodeDef *row = regOpcodeTable;
  while (row->name[0] && row->opcode != op) row++;
  return row->name[0] ? row : NULL;
}

/* The code word at adr, 0 outside the code. */
static int32_t codeWord(const regMachineDef *m, int32_t adr) {
  return (uint32_t)adr < (uint32_t)m->codeSize ? (int32_t)m->code[adr] : 0;
}

/* Appends printf output to the machine's text. */
static void addText(regMachineDef *m, const char *format, ...) __attribute__((format(printf, 2, 3)));
static void addText(regMachineDef *m, const char *format, ...) {
  size_t used = strlen(m->disasm);
  va_list args;
  va_start(args, format);
  vsnprintf(m->disasm + used, sizeof m->disasm - used, format, args);
  va_end(args);
}

/* A destination in the forms of one-operand instructions (no trailing
   blank); 0 when the mode has no such form. */
static int oneOperandText(regMachineDef *m, uint32_t w, int32_t adr, int *len) {
  int rd = (w >> 8) & 15;
  switch (w & 15) {
    case 0: addText(m, "R%x", rd); return 1;
    case 1:
      addText(m, "[0x%04x]", (unsigned)codeWord(m, adr + 1));
      *len = 2;
      return 1;
    case 2: addText(m, "[R%x]", rd); return 1;
    case 3:
      addText(m, "[R%x+0x%04x]", rd, (unsigned)codeWord(m, adr + 1));
      *len = 2;
      return 1;
    case 4:
      addText(m, "[[R%x+0x%04x]]", rd, (unsigned)codeWord(m, adr + 1));
      *len = 2;
      return 1;
    case 7: addText(m, "flag"); return 1;
    default: return 0;
  }
}

/* A source operand whose extension word, when it has one, is at ext. */
static void sourceText(regMachineDef *m, uint32_t w, int32_t ext, int *len) {
  int rs = (w >> 12) & 15;
  unsigned imm = (unsigned)codeWord(m, ext);
  switch ((w >> 4) & 15) {
    case 0:
      addText(m, "0x%04x", imm);
      (*len)++;
      break;
    case 1: addText(m, "R%x", rs); break;
    case 2:
      addText(m, "[0x%04x]", imm);
      (*len)++;
      break;
    case 3: addText(m, "[R%x]", rs); break;
    case 4:
      addText(m, "[R%x+0x%04x]", rs, imm);
      (*len)++;
      break;
    case 5:
      addText(m, "[[R%x+0x%04x]]", rs, imm);
      (*len)++;
      break;
    case 7: addText(m, "flag"); break;
    default: break;
  }
}

const char *regMachineDesassembleInstr(regMachineDef *m, int32_t adr, int *len) {
  m->disasm[0] = 0;
  *len = 1;
  if ((uint32_t)adr >= (uint32_t)m->codeSize) return m->disasm;
  uint32_t w = m->code[adr];
  int32_t op = (int32_t)w >> 16;
  const regOpcodeDef *row = findOpcode(op);
  if (!row) {
    addText(m, "unknow code : 0x%x", (unsigned)op);
    return m->disasm;
  }
  addText(m, "%s", row->name);
  if (row->nbOperands == 0) return m->disasm;
  switch (op) {
    case RM_NEG:
    case RM_NEGF:
    case RM_NOT:
    case RM_DEC:
    case RM_INC:
    case RM_POP:
    case RM_NOTB:
    case RM_FREE:
      if (oneOperandText(m, w, adr, len)) return m->disasm;
      break;
    case RM_JMP:
    case RM_JT:
    case RM_JF:
    case RM_CALL:
    case RM_SYSCALL:
      addText(m, "0x%04x", (unsigned)codeWord(m, adr + 1));
      *len = 2;
      return m->disasm;
    case RM_PUSH: {
      uint32_t mode = (w >> 4) & 15;
      if (mode <= 5 || mode == 7) {
        sourceText(m, w, adr + 1, len);
        return m->disasm;
      }
      break;
    }
    case RM_MOVR:
      addText(m, "R%x R%x 0x%04x", (unsigned)(w >> 8) & 15, (unsigned)(w >> 12) & 15, (unsigned)codeWord(m, adr + 1));
      *len = 2;
      return m->disasm;
    default: break;
  }
  /* Two operands, FLAG, NEW, STACK and the forms above without text. */
  *len = 1;
  int rd = (w >> 8) & 15;
  unsigned imm = (unsigned)codeWord(m, adr + 1);
  switch (w & 15) {
    case 0: addText(m, "R%x ", rd); break;
    case 1:
      addText(m, "[0x%04x] ", imm);
      (*len)++;
      break;
    case 2: addText(m, "[R%x] ", rd); break;
    case 3:
      addText(m, "[R%x+0x%04x] ", rd, imm);
      (*len)++;
      break;
    case 4:
      addText(m, "[[R%x+0x%04x]] ", rd, imm);
      (*len)++;
      break;
    case 7: addText(m, "flag "); return m->disasm;
    default: break;
  }
  sourceText(m, w, adr + *len, len);
  return m->disasm;
}

void regMachineDesassemble(regMachineDef *m, FILE *file) {
  int32_t adr = 0;
  while (adr < m->codeSize) {
    int len;
    const char *text = regMachineDesassembleInstr(m, adr, &len);
    fprintf(file, "0x%08x   %s\n", (unsigned)adr, text);
    if (m->code[adr] == RM_W_END) break;
    adr += len;
  }
}
