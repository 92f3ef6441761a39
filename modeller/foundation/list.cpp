/* Singly linked lists with process-wide element ids: adding, sorted
   insertion, removal, lookup by position or id, sorting and joining. */
#include "list.h"

#include "zkmem.h"

int listNextId = 1;

static listDef *newNode(void *element, listDef *next, const char *file, int line) {
  listDef *node = (listDef *)gDebugMalloc(sizeof(listDef), file, line);
  node->element = element;
  node->id = listNextId++;
  node->next = next;
  return node;
}

int addDebugElem(listDef **list, void *element, const char *file, int line) {
  *list = newNode(element, *list, file, line);
  return (*list)->id;
}

int addDebugElemAtEnd(listDef **list, void *element, const char *file, int line) {
  while (*list) list = &(*list)->next;
  *list = newNode(element, NULL, file, line);
  return (*list)->id;
}

int insertSortedElem(listDef **list, void *element, listCompareFunc compare) {
  while (*list && compare((*list)->element, element) >= 0) list = &(*list)->next;
  *list = newNode(element, *list, __FILE__, __LINE__);
  return (*list)->id;
}

/* Unlinks and releases the node that *link points at; returns its element. */
static void *dropNode(listDef **link) {
  listDef *node = *link;
  void *element = node->element;
  *link = node->next;
  gFree(node);
  return element;
}

void *rmElem(listDef **list, int id) {
  while (*list && (*list)->id != id) list = &(*list)->next;
  return *list ? dropNode(list) : NULL;
}

int delElem(listDef **list, void *element) {
  while (*list && (*list)->element != element) list = &(*list)->next;
  if (!*list) return 0;
  dropNode(list);
  return 1;
}

void *rmNthElem(listDef **list, int n) {
  if (n < 0) return NULL;
  while (*list && n-- > 0) list = &(*list)->next;
  return *list ? dropNode(list) : NULL;
}

int elemPos(listDef *list, void *element) {
  for (int pos = 0; list; list = list->next, pos++)
    if (list->element == element) return pos;
  return -1;
}

int idElemPos(listDef *list, int id) {
  for (int pos = 0; list; list = list->next, pos++)
    if (list->id == id) return pos;
  return -1;
}

void *getNthElem(listDef **list, int n) {
  if (n < 0) return NULL;
  listDef *node = *list;
  while (node && n-- > 0) node = node->next;
  return node ? node->element : NULL;
}

int nbElem(listDef *list) {
  int n = 0;
  for (; list; list = list->next) n++;
  return n;
}

int elemInList(listDef **list, void *element) { return elemPos(*list, element) >= 0; }

void freeListAndElems(listDef **list, listFreeFunc freeFunc) {
  while (*list) freeFunc(dropNode(list));
}

void simpleFree(void *element) { gFree(element); }

void freeList(listDef **list) {
  while (*list) dropNode(list);
}

void invertList(listDef **list) {
  listDef *done = NULL;
  listDef *node = *list;
  while (node) {
    listDef *next = node->next;
    node->next = done;
    done = node;
    node = next;
  }
  *list = done;
}

/* Merges two sorted chains; ties take the left chain first. */
static listDef *merge(listDef *a, listDef *b, listCompareFunc compare) {
  listDef *head = NULL;
  listDef **tail = &head;
  while (a && b) {
    listDef **from = compare(a->element, b->element) >= 0 ? &a : &b;
    *tail = *from;
    tail = &(*from)->next;
    *from = (*from)->next;
  }
  *tail = a ? a : b;
  return head;
}

/* Merge sort of a chain of n nodes: recursion depth stays logarithmic and
   the cost n log n, whatever the order of the input. */
static listDef *mergeSort(listDef *chain, int n, listCompareFunc compare) {
  if (n < 2) return chain;
  int half = n / 2;
  listDef *mid = chain;
  for (int i = 1; i < half; i++) mid = mid->next;
  listDef *second = mid->next;
  mid->next = NULL;
  return merge(mergeSort(chain, half, compare), mergeSort(second, n - half, compare), compare);
}

void qsortList(listDef **list, listCompareFunc compare) {
  if (!list || !*list || !(*list)->next) return;
  listDef *k = (*list)->next;
  while (k && compare((*list)->element, k->element) == 0) k = k->next;
  if (!k) return; /* every element equals the first: the list stays as it is */
  /* The sorted list is made of new nodes, as callers expect new ids. */
  listDef *copy = NULL;
  int n = 0;
  for (listDef *node = *list; node; node = node->next, n++) copy = newNode(node->element, copy, __FILE__, __LINE__);
  freeList(list);
  *list = mergeSort(copy, n, compare);
}

void addList(listDef **list, listDef *second) {
  while (*list) list = &(*list)->next;
  *list = second;
}
