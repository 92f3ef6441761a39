/* Hash tables whose buckets are lists (list.h). The table holds element
   pointers and never owns them unless freed with freeHashTableAndElems. */
#ifndef ZKHASH_H
#define ZKHASH_H

#include "list.h"

typedef int (*hashFunc)(const void *element);

typedef struct {
  int nbBuckets;     /* at least 1 */
  listDef **buckets; /* one list per bucket */
  hashFunc hash;
  int nbElem;
} hashTableDef;

/* A table of max(nbBuckets, 1) buckets; a null function means hashStringFunc. */
hashTableDef *newHashTable(int nbBuckets, hashFunc hash);
void freeHashTable(hashTableDef *table);
void freeHashTableAndElems(hashTableDef *table, listFreeFunc freeFunc);

void hashTableAddElem(hashTableDef *table, void *element);
/* 1 when the element was found and removed, 0 when absent. */
int hashTableDelElem(hashTableDef *table, void *element);
int hashTableNbElem(const hashTableDef *table);
int hashTableElemInList(const hashTableDef *table, void *element);

/* A new list of every element (last bucket's elements first). */
listDef *hashTableToList(const hashTableDef *table);
/* Takes every bucket list, linked in bucket order; the table is left empty. */
listDef *hashTableConcatenate(hashTableDef *table);

/* Sum of the text's bytes (unsigned) plus its length. */
int hashStringFunc(const void *text);

#endif
