/* Singly linked lists of untyped elements. Every node carries an id taken
   from one counter for the whole process, so an id names one node anywhere.
   Lists never own their elements; freeListAndElems releases them through a
   function the caller gives. A list is a pointer to its first node (null
   when empty); operations that change a list take the list's address. */
#ifndef LIST_H
#define LIST_H

typedef struct listDef {
  void *element;
  int id;
  struct listDef *next;
} listDef;

/* Orders elements: the sorting operations keep compare(earlier, later) >= 0. */
typedef int (*listCompareFunc)(const void *a, const void *b);
typedef void (*listFreeFunc)(void *element);

/* The next id to hand out: starts at 1, only grows. */
extern int listNextId;

int addDebugElem(listDef **list, void *element, const char *file, int line);
int addDebugElemAtEnd(listDef **list, void *element, const char *file, int line);
#define addElem(list, element) addDebugElem((list), (element), __FILE__, __LINE__)
#define addElemAtEnd(list, element) addDebugElemAtEnd((list), (element), __FILE__, __LINE__)

/* Inserts before the first node whose element e gives compare(e, element) < 0. */
int insertSortedElem(listDef **list, void *element, listCompareFunc compare);

void *rmElem(listDef **list, int id);
int delElem(listDef **list, void *element);
void *rmNthElem(listDef **list, int n);
int elemPos(listDef *list, void *element);
int idElemPos(listDef *list, int id);
void *getNthElem(listDef **list, int n);
int nbElem(listDef *list);
int elemInList(listDef **list, void *element);

void freeListAndElems(listDef **list, listFreeFunc freeFunc);
void simpleFree(void *element);
void freeList(listDef **list);

void invertList(listDef **list);
/* Sorts so that compare(earlier, later) >= 0; every node is made anew. */
void qsortList(listDef **list, listCompareFunc compare);
/* Links second's nodes after list's last node (shared, not copied). */
void addList(listDef **list, listDef *second);

#endif
