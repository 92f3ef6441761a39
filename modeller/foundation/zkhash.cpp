/* Hash tables whose buckets are lists: string hashing, adding, removing,
   membership and flattening into one list. */
#include "zkhash.h"

#include <string.h>

#include "zkmem.h"

// Spreads element pointers over an array of lists, choosing the list from the element's hash.
// Adding, removing and membership all go through the same bucket choice, so whatever the hash
// reads must not change while an element is in the table. The element count is kept apart from the
// lists and moves with each add and successful removal. Flattening either builds a separate list
// or takes the buckets' own nodes.
int hashStringFunc(const void *text) {
  const unsigned char *t = (const unsigned char *)text;
  int sum = 0;
  int n = 0;
  for (; t[n]; n++) sum += t[n];
  // In ASCII "ab" gives 97 + 98 + 2 = 197, and so does "ba": reordered texts share a bucket.
  return sum + n;
}

/* A negative hash value still names a bucket. */
static listDef **bucketOf(const hashTableDef *table, const void *element) {
  // With 10 buckets a hash of -1 becomes 4294967295 and picks bucket 5; a signed remainder would
  // index at -1.
  return &table->buckets[(unsigned)table->hash(element) % (unsigned)table->nbBuckets];
}

hashTableDef *newHashTable(int nbBuckets, hashFunc hash) {
  if (nbBuckets < 1) nbBuckets = 1;
  hashTableDef *table = (hashTableDef *)gMalloc(sizeof(hashTableDef));
  table->nbBuckets = nbBuckets;
  table->buckets = (listDef **)gMallocArray(nbBuckets, sizeof(listDef *));
  memset(table->buckets, 0, sizeof(listDef *) * (size_t)nbBuckets);
  // With the default hash, elements must point to zero-terminated text.
  table->hash = hash ? hash : hashStringFunc;
  table->nbElem = 0;
  return table;
}

void freeHashTable(hashTableDef *table) {
  if (!table) return;
  for (int i = 0; i < table->nbBuckets; i++) freeList(&table->buckets[i]);
  gFree(table->buckets);
  gFree(table);
}

void freeHashTableAndElems(hashTableDef *table, listFreeFunc freeFunc) {
  if (!table) return;
  for (int i = 0; i < table->nbBuckets; i++) freeListAndElems(&table->buckets[i], freeFunc);
  gFree(table->buckets);
  gFree(table);
}

void hashTableAddElem(hashTableDef *table, void *element) {
  addElem(bucketOf(table, element), element);
  table->nbElem++;
}

int hashTableDelElem(hashTableDef *table, void *element) {
  if (!delElem(bucketOf(table, element), element)) return 0;
  table->nbElem--;
  return 1;
}

int hashTableNbElem(const hashTableDef *table) { return table->nbElem; }

int hashTableElemInList(const hashTableDef *table, void *element) {
  return elemInList(bucketOf(table, element), element);
}

listDef *hashTableToList(const hashTableDef *table) {
  listDef *list = NULL;
  for (int i = 0; i < table->nbBuckets; i++)
    for (listDef *node = table->buckets[i]; node; node = node->next) addElem(&list, node->element);
  return list;
}

listDef *hashTableConcatenate(hashTableDef *table) {
  listDef *list = NULL;
  // Points at the link to fill next; an empty bucket leaves it in place, so the following bucket
  // overwrites that null.
  listDef **tail = &list;
  for (int i = 0; i < table->nbBuckets; i++) {
    *tail = table->buckets[i];
    // The nodes now belong to the returned list; freeing the table later must not reach them.
    table->buckets[i] = NULL;
    while (*tail) tail = &(*tail)->next;
  }
  table->nbElem = 0;
  return list;
}
