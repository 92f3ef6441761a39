/* Typed containers of scripts: for an element type T the families TList (a
   linked list), TDArray (a dynamic array) and TIterator (a walk over data of
   a host or of another object), generated as declaration text, with the host
   functions that serve every family. */
#ifndef ZKSLIST_H
#define ZKSLIST_H

#include <stdint.h>

#include "list.h"
#include "zkscript.h"

/* Elements are 32-bit words: values, float bit patterns or handles. The
   containers never look into what a handle names. */

/* A list: a heap object of kind RM_KIND_LIST; its nodes come from the
   tracked allocator and are freed with the list or with its machine. */
typedef struct {
  int32_t count;
  listDef *head;    /* node elements hold the words */
  listDef *current; /* null: past the end */
} scriptListDef;

/* An array: a heap object of kind RM_KIND_ARRAY, its elements a heap buffer
   of capacity words, of which the first count are the array's. */
typedef struct {
  int32_t count;
  int32_t *elements;
  int32_t current;  /* 0 <= current <= count; count: past the end */
  int32_t capacity; /* count <= capacity */
} scriptArrayDef;

typedef enum {
  scriptIterRecords = 0,  /* records of elemSize bytes: an element is the record's handle */
  scriptIterPointers = 1, /* an array of pointers: an element is the pointed record's handle */
  scriptIterList = 2,     /* a modeller list: an element is the node's word, or its handle */
  scriptIterBytes = 3,    /* bytes: 0..255 */
  scriptIterWords = 4,    /* 16-bit words, sign-extended */
  scriptIterDWords = 5    /* 32-bit words */
} scriptIteratorKind;

struct scriptIteratorDef;

/* Refreshes what an iterator walks (data, pointers, first, countRef, count)
   from its owner, before every use. */
typedef void (*zksIterLocateFunc)(scriptMachineDef *m, void *owner, struct scriptIteratorDef *it);

/* An iterator: a heap object of kind RM_KIND_ITERATOR. The data it walks
   belongs to its maker. An iterator with an owner re-resolves the owner's
   handle at every call and walks nothing once the owner is gone; without
   one, its maker keeps the data in place while the script may use it. */
typedef struct scriptIteratorDef {
  int32_t kind;      /* scriptIteratorKind */
  int32_t *countRef; /* the count read at every call, or null */
  int32_t count;     /* the count without countRef */
  int32_t elemSize;  /* bytes from one element to the next */
  void *data;        /* kinds 0, 3, 4, 5 */
  void **pointers;   /* kind 1 */
  int32_t position;  /* array kinds, and kind 2 with an owner; count: past the end */
  listDef *first;    /* kind 2 */
  listDef *current;  /* kind 2 without an owner */
  int32_t elemKind;  /* kinds 0, 1, 2: handles of this kind; 0 for kind 2 of words */
  uint32_t owner;    /* 0: none */
  int32_t ownerKind;
  zksIterLocateFunc locate;
} scriptIteratorDef;

/* The records of live handles, or null. */
scriptListDef *zksList(scriptMachineDef *m, uint32_t list);
scriptArrayDef *zksArray(scriptMachineDef *m, uint32_t array);
scriptIteratorDef *zksIterator(scriptMachineDef *m, uint32_t iterator);

/* Lists. Null lists give nothing, 0, -1 for the count and true for IsLast. */
uint32_t zksNewList(scriptMachineDef *m);
void zksFreeList(scriptMachineDef *m, uint32_t list);
void zksListAddElem(scriptMachineDef *m, uint32_t list, int32_t elem);
void zksListDelElem(scriptMachineDef *m, uint32_t list, int32_t elem);
void zksListMoveFirst(scriptMachineDef *m, uint32_t list);
void zksListMoveNext(scriptMachineDef *m, uint32_t list);
bool zksListIsLastElem(scriptMachineDef *m, uint32_t list);
int32_t zksListCurrentElem(scriptMachineDef *m, uint32_t list);
int32_t zksListNumElems(scriptMachineDef *m, uint32_t list);
int32_t zksListGetNthElem(scriptMachineDef *m, uint32_t list, int32_t n);
int32_t zksListRmNthElem(scriptMachineDef *m, uint32_t list, int32_t n);
int32_t zksListElemPos(scriptMachineDef *m, uint32_t list, int32_t elem);
void zksListInvertList(scriptMachineDef *m, uint32_t list);

/* Arrays. A negative count makes no array (null) and resizes nothing. */
uint32_t zksNewArray(scriptMachineDef *m, int32_t n);
void zksFreeArray(scriptMachineDef *m, uint32_t array);
void zksArrayResize(scriptMachineDef *m, uint32_t array, int32_t n);
void zksArrayMoveFirst(scriptMachineDef *m, uint32_t array);
void zksArrayMoveNext(scriptMachineDef *m, uint32_t array);
bool zksArrayIsLastElem(scriptMachineDef *m, uint32_t array);
int32_t zksArrayCurrentElem(scriptMachineDef *m, uint32_t array);
int32_t zksArrayNumElems(scriptMachineDef *m, uint32_t array);
int32_t zksArrayGetNthElem(scriptMachineDef *m, uint32_t array, int32_t n);
void zksArraySetNthElem(scriptMachineDef *m, uint32_t array, int32_t n, int32_t elem);

/* Iterator makers for host libraries: handles of new iterators, 0 when the
   heap is full. countRef may be null (count is then fixed). */
uint32_t zksListIteratorNew(scriptMachineDef *m, listDef *first, int elemKind);
uint32_t zksArrayPtrIteratorNew(scriptMachineDef *m, int32_t *countRef, int32_t count, void **pointers, int elemKind);
uint32_t zksArrayIteratorNew(scriptMachineDef *m, int32_t *countRef, int32_t count, int32_t elemSize, void *data,
                             int elemKind);
uint32_t zksByteIteratorNew(scriptMachineDef *m, int32_t *countRef, int32_t count, void *data);
uint32_t zksWordIteratorNew(scriptMachineDef *m, int32_t *countRef, int32_t count, void *data);
uint32_t zksDWordIteratorNew(scriptMachineDef *m, int32_t *countRef, int32_t count, void *data);
/* Ties an iterator to its owner object: locate runs before every use while
   the owner's handle is live. */
void zksIteratorSetOwner(scriptMachineDef *m, uint32_t iterator, uint32_t owner, int ownerKind,
                         zksIterLocateFunc locate);

/* Iterators of scripts. Null or ownerless-and-gone iterators give 0 and
   true for IsLast. */
void zksArrayIteratorFree(scriptMachineDef *m, uint32_t iterator);
void zksArrayIteratorMoveFirst(scriptMachineDef *m, uint32_t iterator);
void zksArrayIteratorMoveNext(scriptMachineDef *m, uint32_t iterator);
bool zksArrayIteratorIsLastElem(scriptMachineDef *m, uint32_t iterator);
int32_t zksArrayIteratorCurrentElem(scriptMachineDef *m, uint32_t iterator);
int32_t zksArrayIteratorNumElems(scriptMachineDef *m, uint32_t iterator);
int32_t zksArrayIteratorGetNthElem(scriptMachineDef *m, uint32_t iterator, int32_t n);

/* The debugger's texts: "name\n  #elems = n", or "name = NULL". New
   tracked texts. */
char *zksListDisplay(scriptMachineDef *m, const char *name, int value);
char *zksArrayDisplay(scriptMachineDef *m, const char *name, int value);
char *zksIteratorDisplay(scriptMachineDef *m, const char *name, int value);

/* The families of one element type; each returns its last registration's
   result. */
int zkscriptSetTypedListLib(scriptMachineDef *m, const char *type);
int zkscriptSetTypedArrayLib(scriptMachineDef *m, const char *type);
int zkscriptSetArrayIteratorLib(scriptMachineDef *m, const char *type);
/* The documentation block of the kind, then the families of bool, int,
   float and string. */
int zkscriptSetListLib(scriptMachineDef *m);
int zkscriptSetArrayLib(scriptMachineDef *m);
int zkscriptSetStdIteratorLib(scriptMachineDef *m);

#endif
