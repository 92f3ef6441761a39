/* The queue of host types' display functions, filled while a compilation's
   declarations are registered and emptied onto the declared types. */
#include <string.h>

#include "zkmem.h"
#include "zksprog.h"

// Pairs a type name cut out of a declaration's text with its display function. Entries collect in
// one static queue until setDiplayType matches them by name against a list of types, then frees
// them all, matched or not.
typedef struct {
  char *name;
  scriptDisplayFunc display;
} displayEntryDef;

static listDef *displayQueue; /* newest first */

static void freeDisplayEntry(void *element) {
  displayEntryDef *e = (displayEntryDef *)element;
  gFree(e->name);
  gFree(e);
}

void zksRegisterDisplayType(const char *declaration, scriptDisplayFunc display) {
  if (!declaration || !strstr(declaration, "extern")) return;
  const char *p = strstr(declaration, "typedef");
  if (!p) return;
  // Steps over the seven letters of "typedef", so "extern typedef point;" yields the name "point".
  p += 7;
  while (*p == ' ' || *p == '\t' || *p == '\n') p++;
  const char *end = p;
  while (*end && *end != ' ' && *end != ';' && *end != '\t' && *end != '\n') end++;
  displayEntryDef *e = (displayEntryDef *)gMalloc(sizeof(displayEntryDef));
  e->name = (char *)gMalloc((int)(end - p) + 1);
  memcpy(e->name, p, (size_t)(end - p));
  e->name[end - p] = 0;
  e->display = display;
  addElem(&displayQueue, e);
}

void setDiplayType(listDef *types) {
  for (listDef *t = types; t; t = t->next) {
    scriptTypeDef *type = (scriptTypeDef *)t->element;
    for (listDef *q = displayQueue; q; q = q->next) {
      displayEntryDef *e = (displayEntryDef *)q->element;
      // The queue is newest first, so stopping at the first match lets the latest registration of
      // a name win.
      if (type && type->name && strcmp(type->name, e->name) == 0) {
        type->display = e->display;
        break;
      }
    }
  }
  freeListAndElems(&displayQueue, freeDisplayEntry);
}
