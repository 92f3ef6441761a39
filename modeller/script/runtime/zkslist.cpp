/* Typed lists, dynamic arrays and iterators of scripts: their host
   functions, the iterator makers for host libraries, the debugger's texts
   and the generated declarations of each family. */
#include "zkslist.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "zkmem.h"

/* Node elements hold words. */
static inline void *wordElem(int32_t w) { return (void *)(uintptr_t)(uint32_t)w; }
// The inverse of wordElem. Going through uint32_t widens a word without its sign, so -1 is kept as
// the pointer value 0xFFFFFFFF and comes back as -1.
static inline int32_t elemWord(const void *e) { return (int32_t)(uint32_t)(uintptr_t)e; }

scriptListDef *zksList(scriptMachineDef *m, uint32_t list) { return (scriptListDef *)zksObject(m, list, RM_KIND_LIST); }

// The result may be null, so the callers test it before they touch a field. They treat a null
// array as an empty one or as nothing to do.
scriptArrayDef *zksArray(scriptMachineDef *m, uint32_t array) {
  return (scriptArrayDef *)zksObject(m, array, RM_KIND_ARRAY);
}

scriptIteratorDef *zksIterator(scriptMachineDef *m, uint32_t iterator) {
  return (scriptIteratorDef *)zksObject(m, iterator, RM_KIND_ITERATOR);
}

/* ---- lists ---- */

/* A node's bytes as they count against the machine's heap limit: a script
   that adds elements without end is refused at that limit, as a script
   that makes arrays is, before the system's memory runs out. */
#define LIST_NODE_BYTES ((int64_t)sizeof(listDef))

/* The nodes go with the list, also when its machine is freed. */
static void finalizeList(regMachineDef *cpu, void *object) {
  scriptListDef *l = (scriptListDef *)object;
  // Gives back what zksListAddElem charged node by node, so count must equal the number of linked
  // nodes. With three nodes left, three times LIST_NODE_BYTES is returned.
  regMachineCharge(cpu, -LIST_NODE_BYTES * l->count);
  freeList(&l->head);
}

uint32_t zksNewList(scriptMachineDef *m) {
  uint32_t h;
  // The nodes are allocated apart from the list object, so the object carries a finalizer that
  // frees them. Arrays pass NULL here because their elements lie in a block from zksMalloc.
  zksNewObject(m, sizeof(scriptListDef), RM_KIND_LIST, finalizeList, &h);
  return h;
}

void zksFreeList(scriptMachineDef *m, uint32_t list) {
  if (list) zksFreeObject(m, list, RM_KIND_LIST);
}

void zksListAddElem(scriptMachineDef *m, uint32_t list, int32_t elem) {
  scriptListDef *l = zksList(m, list);
  if (!l) return;
  // The charge comes before the node is made, so a refused element leaves the list, its position
  // and its count as they were.
  if (!regMachineCharge(&m->cpu, LIST_NODE_BYTES)) {
    regMachineError(&m->cpu, "No memory left for another list element");
    return;
  }
  addDebugElem(&l->head, wordElem(elem), "zkslist", __LINE__);
  // The new element goes in at the head and becomes the current one. Adding 1, 2 and 3 in turn
  // gives the order 3, 2, 1 with the position on 3.
  l->current = l->head;
  l->count++;
}

/* Moves the current position on (to the first node after the last) when
   asked, then unlinks the node after prev (or the head); the position never
   stays on the freed node. */
static void unlinkNode(scriptMachineDef *m, scriptListDef *l, listDef *prev, int moveCurrent) {
  // The position moves while the node is still linked, as its next pointer is needed here. In the
  // list 4, 6 with the position on 6, removing 6 takes the position back to 4.
  if (moveCurrent && l->current) l->current = l->current->next ? l->current->next : l->head;
  listDef *node = prev ? prev->next : l->head;
  if (prev)
    prev->next = node->next;
  else
    l->head = node->next;
  // The wrap to the head above can land on the very node being removed, as when it is the sole
  // node: the position then becomes null. The check must come before the node is freed, because it
  // reads node->next.
  if (l->current == node) l->current = node->next;
  gFree(node);
  l->count--;
  regMachineCharge(&m->cpu, -LIST_NODE_BYTES);
}

// Removes the first node whose word equals elem and leaves later duplicates in place. Raw words
// are compared, whatever the element type of the script's list. An element that is not found
// changes nothing.
void zksListDelElem(scriptMachineDef *m, uint32_t list, int32_t elem) {
  scriptListDef *l = zksList(m, list);
  if (!l) return;
  listDef *prev = NULL;
  for (listDef *n = l->head; n; prev = n, n = n->next) {
    if (elemWord(n->element) == elem) {
      // The position moves on when its element has the deleted value, even if it stands on another
      // node than the one removed. In 5, 5, 7 with the position on the second 5, deleting 5
      // unlinks the first 5 and moves the position to 7.
      unlinkNode(m, l, prev, l->current && elemWord(l->current->element) == elem);
      return;
    }
  }
}

void zksListMoveFirst(scriptMachineDef *m, uint32_t list) {
  scriptListDef *l = zksList(m, list);
  if (l) l->current = l->head;
}

void zksListMoveNext(scriptMachineDef *m, uint32_t list) {
  scriptListDef *l = zksList(m, list);
  // Stepping on from the last node makes the position null, and it stays null until
  // zksListMoveFirst, a new element or a removal that wraps sets it again.
  if (l && l->current) l->current = l->current->next;
}

// True once the position has passed the last node, not while it stands on it, so a loop that tests
// this before reading visits the last element too. An empty list or a handle without a list also
// gives true, which ends such a loop at once.
bool zksListIsLastElem(scriptMachineDef *m, uint32_t list) {
  scriptListDef *l = zksList(m, list);
  return !l || !l->current;
}

int32_t zksListCurrentElem(scriptMachineDef *m, uint32_t list) {
  scriptListDef *l = zksList(m, list);
  // A result of 0 is ambiguous: it may be a stored 0, a position past the end or a missing list.
  // zksListIsLastElem tells the first from the other two.
  return l && l->current ? elemWord(l->current->element) : 0;
}

int32_t zksListNumElems(scriptMachineDef *m, uint32_t list) {
  scriptListDef *l = zksList(m, list);
  // A missing list gives -1, which keeps it apart from an empty list, whose count is 0.
  return l ? l->count : -1;
}

// Positions count from 0, so n = 0 reads the head. A negative n, or one at or past the end, gives
// 0.
int32_t zksListGetNthElem(scriptMachineDef *m, uint32_t list, int32_t n) {
  scriptListDef *l = zksList(m, list);
  if (!l || n < 0) return 0;
  listDef *node = l->head;
  while (node && n-- > 0) node = node->next;
  return node ? elemWord(node->element) : 0;
}

int32_t zksListRmNthElem(scriptMachineDef *m, uint32_t list, int32_t n) {
  scriptListDef *l = zksList(m, list);
  // The loop below follows next pointers without testing for null. It relies on this bound and on
  // count matching the linked nodes.
  if (!l || n < 0 || n >= l->count) return 0;
  listDef *prev = NULL, *node = l->head;
  for (int32_t i = 0; i < n; i++) {
    prev = node;
    node = node->next;
  }
  int32_t elem = elemWord(node->element);
  // Here the position moves when it stands on this very node, where zksListDelElem goes by equal
  // values. The element was read before this call because the node is freed in it.
  unlinkNode(m, l, prev, l->current == node);
  return elem;
}

// Gives the zero-based place of the first match, which zksListGetNthElem and zksListRmNthElem
// accept as it is. In 3, 8, 8 the element 8 is at 1; an element that is not found gives -1.
int32_t zksListElemPos(scriptMachineDef *m, uint32_t list, int32_t elem) {
  scriptListDef *l = zksList(m, list);
  if (!l) return -1;
  int32_t pos = 0;
  for (listDef *n = l->head; n; n = n->next, pos++)
    if (elemWord(n->element) == elem) return pos;
  return -1;
}

void zksListInvertList(scriptMachineDef *m, uint32_t list) {
  scriptListDef *l = zksList(m, list);
  // The position is not set here, so a script that wants to walk the inverted list from its start
  // calls zksListMoveFirst first.
  if (l) invertList(&l->head);
}

/* ---- arrays ---- */

uint32_t zksNewArray(scriptMachineDef *m, int32_t n) {
  // The limit keeps the byte size n * 4 within RM_MAX_HEAP_BYTES. A refused size gives the handle
  // 0.
  if (n < 0 || n > RM_MAX_HEAP_BYTES / 4) return 0;
  int32_t *elements = (int32_t *)zksMalloc(m, n * 4);
  if (!elements) return 0;
  uint32_t h;
  scriptArrayDef *a = (scriptArrayDef *)zksNewObject(m, sizeof(scriptArrayDef), RM_KIND_ARRAY, NULL, &h);
  // The element block was made first and nothing else refers to it yet, so it must be given back
  // when the array object cannot be made.
  if (!a) {
    zksFree(m, elements);
    return 0;
  }
  // count is what scripts see and what bounds their reads; capacity is the size of the block in
  // words. They start equal and may part in zksArrayResize.
  a->count = n;
  a->capacity = n;
  a->elements = elements;
  return h;
}

void zksFreeArray(scriptMachineDef *m, uint32_t array) {
  if (!array) return;
  scriptArrayDef *a = zksArray(m, array);
  // The array has no finalizer, so its elements are freed here by hand, before the object that
  // holds the pointer to them goes.
  if (a) zksFree(m, a->elements);
  zksFreeObject(m, array, RM_KIND_ARRAY);
}

/* An array grown an element at a time doubles its buffer, so growing it to n
   copies each element a bounded number of times; one shrunk below a quarter
   of its buffer gives the rest back to the heap. Elements beyond the old
   count read 0. */
void zksArrayResize(scriptMachineDef *m, uint32_t array, int32_t n) {
  scriptArrayDef *a = zksArray(m, array);
  // A missing array or a refused size leaves everything untouched, the position included.
  if (!a || n < 0 || n > RM_MAX_HEAP_BYTES / 4) return;
  int32_t kept = n < a->count ? n : a->count;
  // The block is kept while n lies between a quarter of the capacity and the capacity. With a
  // capacity of 100, resizing to 25 keeps the block and resizing to 24 replaces it. The division
  // rounds down, so a capacity below 4 does not shrink.
  if (n > a->capacity || n < a->capacity / 4) {
    int64_t doubled = (int64_t)a->capacity * 2;
    // From a capacity of 8, growing to 9 takes 16 words, while growing to 20 takes exactly 20
    // because doubling is not enough. Shrinking also takes exactly n. The doubling is done in 64
    // bits so that it cannot overflow before it is compared with the limit.
    int32_t capacity = n > a->capacity && doubled > n && doubled <= RM_MAX_HEAP_BYTES / 4 ? (int32_t)doubled : n;
    /* Every word below the count is copied or cleared before it is read. */
    int32_t *elements = (int32_t *)zksMallocUncleared(m, capacity * 4);
    // When the heap has no room for the doubled block, the exact size is tried before giving up.
    if (!elements && capacity > n) elements = (int32_t *)zksMallocUncleared(m, (capacity = n) * 4);
    // On failure the old block, count and position stay valid. The script can notice this by
    // asking for the number of elements.
    if (!elements) return;
    memcpy(elements, a->elements, (size_t)kept * 4);
    zksFree(m, a->elements);
    a->elements = elements;
    a->capacity = capacity;
  }
  // A kept block may still hold words from before an earlier shrink. Going from 10 elements to 5
  // and back to 10 keeps the block, and this clears words 5 to 9. When the array shrinks the
  // length is 0 and nothing is cleared.
  memset(a->elements + kept, 0, (size_t)(n - kept) * 4);
  a->count = n;
  // A position from before the resize could lie beyond a smaller count. Together with the bound in
  // zksArrayMoveNext, this keeps current from exceeding count, which the equality test in
  // zksArrayIsLastElem depends on.
  a->current = 0;
}

void zksArrayMoveFirst(scriptMachineDef *m, uint32_t array) {
  scriptArrayDef *a = zksArray(m, array);
  if (a) a->current = 0;
}

void zksArrayMoveNext(scriptMachineDef *m, uint32_t array) {
  scriptArrayDef *a = zksArray(m, array);
  // The position may reach count itself, one past the last element, and stops there.
  if (a && a->current < a->count) a->current++;
}

bool zksArrayIsLastElem(scriptMachineDef *m, uint32_t array) {
  scriptArrayDef *a = zksArray(m, array);
  return !a || a->current == a->count;
}

int32_t zksArrayCurrentElem(scriptMachineDef *m, uint32_t array) {
  scriptArrayDef *a = zksArray(m, array);
  return a && a->current < a->count ? a->elements[a->current] : 0;
}

int32_t zksArrayNumElems(scriptMachineDef *m, uint32_t array) {
  scriptArrayDef *a = zksArray(m, array);
  return a ? a->count : -1;
}

// The machine may do this read itself, through the form set in zkscriptSetTypedArrayLib. A change
// to the bounds rule or to the 0 for a bad index must therefore agree with what that form does.
int32_t zksArrayGetNthElem(scriptMachineDef *m, uint32_t array, int32_t n) {
  scriptArrayDef *a = zksArray(m, array);
  return a && n >= 0 && n < a->count ? a->elements[n] : 0;
}

// An index out of range is ignored and does not grow the array; zksArrayResize does that. As with
// the read, the machine may do this write itself.
void zksArraySetNthElem(scriptMachineDef *m, uint32_t array, int32_t n, int32_t elem) {
  scriptArrayDef *a = zksArray(m, array);
  if (a && n >= 0 && n < a->count) a->elements[n] = elem;
}

/* ---- iterators ---- */

static uint32_t newIterator(scriptMachineDef *m, int kind, int32_t *countRef, int32_t count, int32_t elemSize,
                            void *data, int elemKind) {
  uint32_t h;
  scriptIteratorDef *it = (scriptIteratorDef *)zksNewObject(m, sizeof(scriptIteratorDef), RM_KIND_ITERATOR, NULL, &h);
  if (!it) return 0;
  it->kind = kind;
  // The count reference and the data pointer are kept, not what they point to. The host memory
  // must stay valid while the iterator is used, or the iterator needs an owner whose locate
  // function sets them anew.
  it->countRef = countRef;
  it->count = count;
  it->elemSize = elemSize;
  // arrayElem reads the pointers kind through the pointers field and the others through data, so
  // the address is stored where its kind will look for it.
  if (kind == scriptIterPointers)
    it->pointers = (void **)data;
  else
    it->data = data;
  it->elemKind = elemKind;
  return h;
}

uint32_t zksListIteratorNew(scriptMachineDef *m, listDef *first, int elemKind) {
  uint32_t h = newIterator(m, scriptIterList, NULL, 0, 0, NULL, elemKind);
  scriptIteratorDef *it = zksIterator(m, h);
  // No count is kept for a list: iterCount walks the nodes from first. Both fields are set so that
  // the iterator starts on the first element without a call to move there.
  if (it) it->first = it->current = first;
  return h;
}

// When countRef is not null it takes the place of count, and is read at each use, so elements that
// the host adds later are seen.
uint32_t zksArrayPtrIteratorNew(scriptMachineDef *m, int32_t *countRef, int32_t count, void **pointers, int elemKind) {
  return newIterator(m, scriptIterPointers, countRef, count, (int32_t)sizeof(void *), pointers, elemKind);
}

// Script elements are handles to the records where they lie in data, not copies. elemSize is the
// distance in bytes from one record to the next.
uint32_t zksArrayIteratorNew(scriptMachineDef *m, int32_t *countRef, int32_t count, int32_t elemSize, void *data,
                             int elemKind) {
  return newIterator(m, scriptIterRecords, countRef, count, elemSize, data, elemKind);
}

uint32_t zksByteIteratorNew(scriptMachineDef *m, int32_t *countRef, int32_t count, void *data) {
  return newIterator(m, scriptIterBytes, countRef, count, 1, data, 0);
}

uint32_t zksWordIteratorNew(scriptMachineDef *m, int32_t *countRef, int32_t count, void *data) {
  return newIterator(m, scriptIterWords, countRef, count, 2, data, 0);
}

uint32_t zksDWordIteratorNew(scriptMachineDef *m, int32_t *countRef, int32_t count, void *data) {
  return newIterator(m, scriptIterDWords, countRef, count, 4, data, 0);
}

// With an owner set, liveIterator checks it at each use, and a list iterator walks by position in
// place of its current node. Since position and current are not converted into each other, set the
// owner before the iterator is moved.
void zksIteratorSetOwner(scriptMachineDef *m, uint32_t iterator, uint32_t owner, int ownerKind,
                         zksIterLocateFunc locate) {
  scriptIteratorDef *it = zksIterator(m, iterator);
  if (!it) return;
  it->owner = owner;
  it->ownerKind = ownerKind;
  it->locate = locate;
}

/* The iterator of a handle, its owner looked up anew: null when either is
   gone or the kind is unknown. */
static scriptIteratorDef *liveIterator(scriptMachineDef *m, uint32_t iterator) {
  scriptIteratorDef *it = zksIterator(m, iterator);
  // The test is a range, so the enumerators of the usable kinds must stay between
  // scriptIterRecords and scriptIterDWords. A new kind also needs a case in arrayElem, whose
  // default reads 4-byte words.
  if (!it || it->kind < scriptIterRecords || it->kind > scriptIterDWords) return NULL;
  if (it->owner) {
    // The owner is held by handle and not by pointer, so one that is gone shows up here as null,
    // and the iterator then acts as if it were empty.
    void *owner = zksObject(m, it->owner, it->ownerKind);
    if (!owner) return NULL;
    // Runs before the callers read the count, the data or the first node, because the owner may
    // have moved them since the last call.
    if (it->locate) it->locate(m, owner, it);
  }
  return it;
}

/* The element count: through the reference, or the nodes of a list. */
static int32_t iterCount(const scriptIteratorDef *it) {
  if (it->kind == scriptIterList) {
    int32_t n = 0;
    for (listDef *node = it->first; node; node = node->next) n++;
    return n;
  }
  int32_t n = it->countRef ? *it->countRef : it->count;
  // A negative count from the host is read as an empty iterator, so the bounds tests built on it
  // refuse every index.
  return n < 0 ? 0 : n;
}

/* A list node's element as a word or a handle. */
static int32_t nodeElem(scriptMachineDef *m, const scriptIteratorDef *it, const listDef *node) {
  if (!node) return 0;
  // With an element kind the node holds a pointer to a host object, which scripts get as a handle.
  // Kind 0 means that the node holds the word itself.
  if (it->elemKind) return (int32_t)zksHostHandle(m, node->element, it->elemKind);
  return elemWord(node->element);
}

/* Element i of an array kind, for 0 <= i < the count. */
static int32_t arrayElem(scriptMachineDef *m, const scriptIteratorDef *it, int32_t i) {
  const unsigned char *data = (const unsigned char *)it->data;
  switch (it->kind) {
    case scriptIterRecords:
      // The offset is worked out in size_t so that a large index cannot overflow 32 bits. Record 3
      // of records of 12 bytes starts at byte 36.
      return data ? (int32_t)zksHostHandle(m, (void *)(data + (size_t)i * it->elemSize), it->elemKind) : 0;
    case scriptIterPointers: return it->pointers ? (int32_t)zksHostHandle(m, it->pointers[i], it->elemKind) : 0;
    // Bytes are read unsigned and 2-byte words signed: the byte 0xFF gives 255, the word 0xFFFF
    // gives -1.
    case scriptIterBytes: return data ? data[i] : 0;
    // memcpy reads the word without asking for an aligned address, which host data need not have.
    case scriptIterWords: {
      int16_t w = 0;
      if (data) memcpy(&w, data + (size_t)i * 2, 2);
      return w;
    }
    default: {
      int32_t w = 0;
      if (data) memcpy(&w, data + (size_t)i * 4, 4);
      return w;
    }
  }
}

/* The node at a position counted from the first, or null. */
static listDef *nthNode(listDef *node, int32_t n) {
  // Without this test a negative n would end the loop at once and return the first node.
  if (n < 0) return NULL;
  while (node && n-- > 0) node = node->next;
  return node;
}

/* A list iterator with an owner keeps a position, not a node. */
static listDef *listCurrent(const scriptIteratorDef *it) {
  // The owner may free or relink nodes between two calls, which would leave a kept node pointer
  // dangling. Counting from first each time avoids that, at the price of a walk as long as the
  // position.
  return it->owner ? nthNode(it->first, it->position) : it->current;
}

void zksArrayIteratorFree(scriptMachineDef *m, uint32_t iterator) {
  // Uses the plain handle and not liveIterator, so an iterator can still be freed after its owner
  // is gone.
  if (iterator) zksFreeObject(m, iterator, RM_KIND_ITERATOR);
}

void zksArrayIteratorMoveFirst(scriptMachineDef *m, uint32_t iterator) {
  scriptIteratorDef *it = liveIterator(m, iterator);
  if (!it) return;
  // Both ways of keeping the place are reset, so this works for list iterators with and without an
  // owner and for the array kinds.
  it->position = 0;
  it->current = it->first;
}

void zksArrayIteratorMoveNext(scriptMachineDef *m, uint32_t iterator) {
  scriptIteratorDef *it = liveIterator(m, iterator);
  if (!it) return;
  if (it->kind != scriptIterList) {
    if (it->position < iterCount(it)) it->position++;
  } else if (it->owner) {
    // The position grows only while it names a node, so repeated calls stop one past the last
    // element.
    if (listCurrent(it)) it->position++;
  } else if (it->current) {
    it->current = it->current->next;
  }
}

bool zksArrayIteratorIsLastElem(scriptMachineDef *m, uint32_t iterator) {
  scriptIteratorDef *it = liveIterator(m, iterator);
  if (!it) return true;
  if (it->kind == scriptIterList) return !listCurrent(it);
  // The count may have dropped below the position since the last move, so this tests for at least
  // the count and not for equality.
  return it->position >= iterCount(it);
}

int32_t zksArrayIteratorCurrentElem(scriptMachineDef *m, uint32_t iterator) {
  scriptIteratorDef *it = liveIterator(m, iterator);
  if (!it) return 0;
  if (it->kind == scriptIterList) return nodeElem(m, it, listCurrent(it));
  // The bound is checked again at the read, since the host may have lowered the count after the
  // script's last test for the end.
  return it->position >= 0 && it->position < iterCount(it) ? arrayElem(m, it, it->position) : 0;
}

int32_t zksArrayIteratorNumElems(scriptMachineDef *m, uint32_t iterator) {
  scriptIteratorDef *it = liveIterator(m, iterator);
  // A dead iterator gives 0 here, the same as an empty one, where the list and array counts give
  // -1.
  return it ? iterCount(it) : 0;
}

int32_t zksArrayIteratorGetNthElem(scriptMachineDef *m, uint32_t iterator, int32_t n) {
  scriptIteratorDef *it = liveIterator(m, iterator);
  if (!it) return 0;
  if (it->kind == scriptIterList) return nodeElem(m, it, nthNode(it->first, n));
  return n >= 0 && n < iterCount(it) ? arrayElem(m, it, n) : 0;
}

/* ---- the debugger's texts ---- */

/* A new tracked text formatted like printf. */
static char *formatText(const char *format, ...) __attribute__((format(printf, 1, 2)));
static char *formatText(const char *format, ...) {
  va_list args;
  va_start(args, format);
  // The first pass writes nothing and gives the length without the closing zero, hence the n + 1
  // below. The caller owns the text and frees it with gFree.
  int n = vsnprintf(NULL, 0, format, args);
  va_end(args);
  if (n < 0) return NULL;
  char *text = (char *)gMalloc(n + 1);
  if (!text) return NULL;
  // The first pass used up the argument list, so it must be started again before the text is
  // written.
  va_start(args, format);
  vsnprintf(text, (size_t)n + 1, format, args);
  va_end(args);
  return text;
}

static char *countText(const char *name, int found, int32_t count) {
  if (!name) name = "";
  // For a list of three named items the text is "items", a line break and "  #elems = 3"; when the
  // handle finds no object it is "items = NULL".
  return found ? formatText("%s\n  #elems = %d", name, count) : formatText("%s = NULL", name);
}

char *zksListDisplay(scriptMachineDef *m, const char *name, int value) {
  scriptListDef *l = zksList(m, (uint32_t)value);
  return countText(name, l != NULL, l ? l->count : 0);
}

char *zksArrayDisplay(scriptMachineDef *m, const char *name, int value) {
  scriptArrayDef *a = zksArray(m, (uint32_t)value);
  return countText(name, a != NULL, a ? a->count : 0);
}

char *zksIteratorDisplay(scriptMachineDef *m, const char *name, int value) {
  // Goes through liveIterator, so an iterator whose owner is gone is shown as NULL, and the count
  // is that of the owner's present data.
  scriptIteratorDef *it = liveIterator(m, (uint32_t)value);
  return countText(name, it != NULL, it ? iterCount(it) : 0);
}

/* ---- generated declarations ---- */

/* One function of a family: its declaration template, where every "%1"
   stands for the element type, and its host function. */
typedef struct {
  // With the type int, "%1List %1ListNew(void);" becomes "intList intListNew(void);".
  const char *declaration;
  regHostFunc f;
} familyFuncDef;

// One set of host functions serves every element type, because elements are plain 32-bit words.
// The parameters of a template must match those of its host function after the machine, in number
// and order.
static const familyFuncDef listFamily[] = {
    {"extern funcdef %1List %1ListNew(void);", ZKS_HOST(zksNewList)},
    {"extern funcdef void %1ListFree(%1List list);", ZKS_HOST(zksFreeList)},
    {"extern funcdef void %1ListAddElem(%1List list, %1 elem);", ZKS_HOST(zksListAddElem)},
    {"extern funcdef void %1ListDelElem(%1List list, %1 elem);", ZKS_HOST(zksListDelElem)},
    {"extern funcdef void %1ListMoveFirst(%1List list);", ZKS_HOST(zksListMoveFirst)},
    {"extern funcdef void %1ListMoveNext(%1List list);", ZKS_HOST(zksListMoveNext)},
    {"extern funcdef bool %1ListIsLast(%1List list);", ZKS_HOST(zksListIsLastElem)},
    {"extern funcdef %1 %1ListCurrentElem(%1List list);", ZKS_HOST(zksListCurrentElem)},
    {"extern funcdef int %1ListNumElems(%1List list);", ZKS_HOST(zksListNumElems)},
    {"extern funcdef %1 %1ListGetNthElem(%1List list, int elemNum);", ZKS_HOST(zksListGetNthElem)},
    {"extern funcdef %1 %1ListRmNthElem(%1List list, int elemNum);", ZKS_HOST(zksListRmNthElem)},
    {"extern funcdef int %1ListElemPos(%1List list, %1 elem);", ZKS_HOST(zksListElemPos)},
    {"extern funcdef void %1ListInvert(%1List list);", ZKS_HOST(zksListInvertList)},
};

static const familyFuncDef arrayFamily[] = {
    {"extern funcdef %1DArray %1DArrayNew(int numElems);", ZKS_HOST(zksNewArray)},
    {"extern funcdef void %1DArrayFree(%1DArray array);", ZKS_HOST(zksFreeArray)},
    {"extern funcdef void %1DArrayResize(%1DArray array, int numElems);", ZKS_HOST(zksArrayResize)},
    {"extern funcdef void %1DArrayMoveFirst(%1DArray array);", ZKS_HOST(zksArrayMoveFirst)},
    {"extern funcdef void %1DArrayMoveNext(%1DArray array);", ZKS_HOST(zksArrayMoveNext)},
    {"extern funcdef bool %1DArrayIsLast(%1DArray array);", ZKS_HOST(zksArrayIsLastElem)},
    {"extern funcdef %1 %1ArrayGetCurrentElem(%1DArray array);", ZKS_HOST(zksArrayCurrentElem)},
    {"extern funcdef int %1DArrayGetNumElems(%1DArray array);", ZKS_HOST(zksArrayNumElems)},
    {"extern funcdef %1 %1DArrayGetNthElem(%1DArray array, int elemNum);", ZKS_HOST(zksArrayGetNthElem)},
    {"extern funcdef void %1DArraySetNthElem(%1DArray array,           int elemNum, %1 elem);",
     ZKS_HOST(zksArraySetNthElem)},
};

// There is no function to make an iterator: scripts receive them from host libraries, which use
// the makers above.
static const familyFuncDef iteratorFamily[] = {
    {"extern funcdef void %1IteratorFree(%1Iterator iterator);", ZKS_HOST(zksArrayIteratorFree)},
    {"extern funcdef void %1IteratorMoveFirst(%1Iterator iterator);", ZKS_HOST(zksArrayIteratorMoveFirst)},
    {"extern funcdef void %1IteratorMoveNext(%1Iterator iterator);", ZKS_HOST(zksArrayIteratorMoveNext)},
    {"extern funcdef bool %1IteratorIsLast(%1Iterator iterator);", ZKS_HOST(zksArrayIteratorIsLastElem)},
    {"extern funcdef %1 %1IteratorGetCurrentElem(%1Iterator iterator);", ZKS_HOST(zksArrayIteratorCurrentElem)},
    {"extern funcdef int %1IteratorGetNumElems(%1Iterator iterator);", ZKS_HOST(zksArrayIteratorNumElems)},
    {"extern funcdef %1 %1IteratorNthElem(%1Iterator iterator,           int elemNum);",
     ZKS_HOST(zksArrayIteratorGetNthElem)},
};

/* A new tracked text: the template with every "%1" replaced by the type. */
static char *instantiate(const char *pattern, const char *type) {
  size_t typeLen = strlen(type), n = 0;
  // Measures the result first. A "%1" counts as the length of the type, and the extra p++ skips
  // its second character: "%1List" with "int" takes 3 + 4 = 7 characters.
  for (const char *p = pattern; *p; p++) n += p[0] == '%' && p[1] == '1' ? (p++, typeLen) : 1;
  char *text = (char *)gMalloc((int)n + 1), *out = text;
  for (const char *p = pattern; *p; p++) {
    if (p[0] == '%' && p[1] == '1') {
      memcpy(out, type, typeLen);
      out += typeLen;
      p++;
    } else {
      *out++ = *p;
    }
  }
  *out = 0;
  return text;
}

static int registerFamily(scriptMachineDef *m, const char *type, const char *typeTemplate, scriptDisplayFunc display,
                          const familyFuncDef *funcs, int count) {
  if (!type) return 0;
  char *decl = instantiate(typeTemplate, type);
  // The type is registered first because the function declarations that follow use its name.
  int result = zkScriptRegisterType(m, decl, NULL, display);
  gFree(decl);
  for (int i = 0; i < count; i++) {
    decl = instantiate(funcs[i].declaration, type);
    result = zkScriptRegisterFunc(m, funcs[i].f, decl, NULL);
    // The text is freed straight after its registration, which rests on the machine not keeping a
    // pointer to it.
    gFree(decl);
  }
  return result;
}

// Works on a table itself and not on a pointer to one, so the counts are taken where the tables
// are named and handed on as arguments.
#define COUNT(table) ((int)(sizeof table / sizeof table[0]))

int zkscriptSetTypedListLib(scriptMachineDef *m, const char *type) {
  return registerFamily(m, type, "extern typedef %1List;", zksListDisplay, listFamily, COUNT(listFamily));
}

int zkscriptSetTypedArrayLib(scriptMachineDef *m, const char *type) {
  int result = registerFamily(m, type, "extern typedef %1DArray;", zksArrayDisplay, arrayFamily, COUNT(arrayFamily));
  /* Element reads and writes are most of the work of scripts over arrays: the machine does
     them itself where it can, as these functions do them. */
  const regWordVectorDef elements = {RM_KIND_ARRAY, (int32_t)offsetof(scriptArrayDef, count),
                                     (int32_t)offsetof(scriptArrayDef, elements)};
  // The offsets follow scriptArrayDef when its fields are reordered, but count must stay a 32-bit
  // number and elements a pointer to 32-bit words. The two host functions are shared by the
  // element types, so registering another type sets the same forms again.
  regMachineSetHostForm(&m->cpu, ZKS_HOST(zksArrayGetNthElem), RM_HOST_VECTOR_GET, &elements);
  regMachineSetHostForm(&m->cpu, ZKS_HOST(zksArraySetNthElem), RM_HOST_VECTOR_SET, &elements);
  return result;
}

int zkscriptSetArrayIteratorLib(scriptMachineDef *m, const char *type) {
  return registerFamily(m, type, "extern typedef %1Iterator;", zksIteratorDisplay, iteratorFamily,
                        COUNT(iteratorFamily));
}

/* ---- the standard families and their documentation ---- */

typedef struct {
  const char *shown, *description;
} docEntryDef;

// Written for readers with xxx as the element type, and not derived from listFamily: a function
// added or changed there needs its entry here changed by hand.
static const docEntryDef listDoc[] = {
    {"extern typedef xxxList", "Defines list of element of type xxx."},
    {"xxxList xxxListNew(void);", "Creates an empty list of element of type xxx."},
    {"void xxxListFree(xxxList list);", "Frees a list of element of type xxx."},
    {"void xxxListAddElem(xxxList list, xxx elem);    ",
     "Adds an element at the beginning of a list    of element of type xxx"},
    {"void xxxListDelElem(xxxList list, xxx elem);    ", "Removes the first element equal to elem from     the list."},
    {"void xxxListMoveFirst(xxxList list);", "Sets the current element to the first of the list.    "},
    {"void xxxListMoveNext(xxxList list);", "Moves the current element to the next of the list.    "},
    {"bool xxxListIsLast(xxxList list)", "Returns true if the current element is the last of the list.    "},
    {"xxx xxxListCurrentElem(xxxList list);", "Returns the current element of the list."},
    {"int xxxListNumElems(xxxList list);", "Returns the number of elements in the list."},
    {"xxx xxxListGetNthElem(xxxList list,    int elemNum);", "Returns the nth element of the list."},
    {"xxx xxxListRmNthElem(xxxList list,    int elemNum);", "Removes the nth element of the list."},
    {"int xxxListElemPos(xxxList list,    xxx elem);",
     "Returns the position of the first occurence of elem    in the list. If the element is not "
     "found, returns -1."},
    {"void xxxListInvert(xxxList list);", "Inverts the order of the elements of the list."},
};

static const docEntryDef arrayDoc[] = {
    {"extern typedef xxxDArray;", "Defines dynamic array of type xxx."},
    {"xxxDArray xxxDArrayNew(int numElems);", "Creates a dynamic array of type xxx with numElems elements.    "},
    {"void xxxDArrayFree(xxxDArray array);", "Frees a dynamic array of elements of type xxx."},
    {"void xxxDArrayResize(xxxDArray array,    int numElems);", "Resizes the dynamic array, preserving elements."},
    {"void xxxDArrayMoveFirst(xxxDArray array);    ",
     "Sets the current element to the first of the dynamic array.    "},
    {"void xxxDArrayMoveNext(xxxDArray array);", "Moves the current element to the next of the dynamic array.    "},
    {"bool xxxDArrayIsLast(xxxDArray array);",
     "Returns true if the current element is the last of    the dynamic array."},
    {"xxx xxxArrayGetCurrentElem(    xxxDArray array);", "Returns the current element of the dynamic array.    "},
    {"int xxxDArrayGetNumElems(xxxDArray array);    ", "Returns the number of elements in the dynamic array.    "},
    {"xxx xxxDArrayGetNthElem(xxxDArray array,    int elemNum);", "Returns the nth element of the dynamic array."},
    {"void xxxDArraySetNthElem(xxxDArray array,           int elemNum, xxx elem);",
     "Sets the nth element of the dynamic array."},
};

static const docEntryDef iteratorDoc[] = {
    {"extern typedef xxxIterator;", "Defines a xxx typed Iterator."},
    {"void xxxIteratorFree(xxxIterator iterator);    ", "Releases an Iterator on type xxx."},
    {"void xxxIteratorMoveFirst(xxxIterator iterator);    ",
     "Sets the current element of the Iterator to the first element.    "},
    {"void xxxIteratorMoveNext(xxxIterator iterator);    ",
     "Moves the current element of the Iterator to the next element.    "},
    {"bool xxxIteratorIsLast(xxxIterator iterator);    ",
     "Returns true if the current element of the Iterator is    the last one."},
    {"xxx xxxIteratorGetCurrentElem(    xxxIterator iterator);", "Returns the current element of the Iterator."},
    {"int xxxIteratorGetNumElems(    xxxIterator iterator);", "Returns the number of elements in the Iterator."},
    {"xxx xxxIteratorNthElem(xxxIterator iterator,     int elemNum);", "Returns the nth element of the Iterator."},
};

// These types get their families when a standard library is declared. Host libraries can add
// further types through the functions that take a type name.
static const char *const standardTypes[] = {"bool", "int", "float", "string"};

static int registerStandard(scriptMachineDef *m, const char *anchor, const char *title, const docEntryDef *doc,
                            int docCount, int (*family)(scriptMachineDef *, const char *)) {
  // The documentation is written once with the placeholder type, while the loop below declares the
  // family for each standard type. For lists that makes 4 types with 13 functions each, 52 in all.
  zksDocHeading(m, 1, anchor, title);
  for (int i = 0; i < docCount; i++) zksDocEntry(m, doc[i].shown, doc[i].description);
  zksDocClose(m);
  int result = 1;
  for (const char *type : standardTypes) result = family(m, type);
  return result;
}

int zkscriptSetListLib(scriptMachineDef *m) {
  return registerStandard(m, "lists", "Typed lists", listDoc, COUNT(listDoc), zkscriptSetTypedListLib);
}

int zkscriptSetArrayLib(scriptMachineDef *m) {
  return registerStandard(m, "darray", "Typed Dynamic Arrays", arrayDoc, COUNT(arrayDoc), zkscriptSetTypedArrayLib);
}

int zkscriptSetStdIteratorLib(scriptMachineDef *m) {
  return registerStandard(m, "iterator", "Typed Iterartors", iteratorDoc, COUNT(iteratorDoc),
                          zkscriptSetArrayIteratorLib);
}
