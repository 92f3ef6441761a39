/* The test library of script hosts. */
#include "zkstestlib.h"

#include "list.h"
#include "zkmem.h"
#include "zkslist.h"
#include "zksrst.h"

// NULL here means stdout. out() resolves it at each write, so passing NULL to zksTestLibSetOutput
// goes back to stdout.
static FILE *output;

void zksTestLibSetOutput(FILE *out) { output = out; }

static FILE *out() { return output ? output : stdout; }

static void printInt(scriptMachineDef *, int32_t v) { fprintf(out(), "%d\n", v); }
static void printFloat(scriptMachineDef *, float v) { fprintf(out(), "%g\n", (double)v); }
static void printBool(scriptMachineDef *, bool v) { fputs(v ? "true\n" : "false\n", out()); }
static void printChar(scriptMachineDef *, int32_t c) { fprintf(out(), "%c\n", (char)c); }
static void printStr(scriptMachineDef *m, uint32_t s) {
  const char *text = zksStrText(m, s);
  fprintf(out(), "%s\n", text ? text : "(null)");
}

/* A tObj: a host record handed to scripts by handle. */
typedef struct {
  int32_t x;
} testObjDef;

// Owns the records of tObjNew until tObjFree or zksTestLibReset frees them. The list is one for
// the process, not one per machine.
static listDef *testObjects;

static uint32_t tObjNew(scriptMachineDef *m, int32_t x) {
  testObjDef *o = (testObjDef *)gMalloc(sizeof(testObjDef));
  o->x = x;
  addElem(&testObjects, o);
  // The kind given here must be the one testObj asks for, or the lookup would not match the
  // handle.
  return zksHostHandle(m, o, RM_KIND_HOST);
}

// Callers test the result for NULL, so a handle without a record reads as x = 0, ignores a set and
// bumps to -1.
static testObjDef *testObj(scriptMachineDef *m, uint32_t h) { return (testObjDef *)zksObject(m, h, RM_KIND_HOST); }

static int32_t tObjGetX(scriptMachineDef *m, uint32_t h) {
  testObjDef *o = testObj(m, h);
  return o ? o->x : 0;
}

static void tObjSetX(scriptMachineDef *m, uint32_t h, int32_t x) {
  testObjDef *o = testObj(m, h);
  if (o) o->x = x;
}

static int32_t tObjBump(scriptMachineDef *m, uint32_t h, int32_t by) {
  testObjDef *o = testObj(m, h);
  return o ? (o->x += by) : -1;
}

static void tObjFree(scriptMachineDef *m, uint32_t h) {
  testObjDef *o = testObj(m, h);
  if (!o) return;
  // The handle is dropped while the record still exists. Unlinking it next keeps zksTestLibReset
  // from freeing it a second time.
  zksForgetHost(m, o);
  delElem(&testObjects, o);
  gFree(o);
}

// A tSub is a plain testObjDef with x at 100. The subtype exists in the script declarations alone,
// so the tObj functions take it unchanged.
static uint32_t tSubNew(scriptMachineDef *m) { return tObjNew(m, 100); }

/* Runs the script function at f with x: a run nested in the one that
   called here. */
static int32_t callBack(scriptMachineDef *m, int32_t f, int32_t x) {
  // The parameter is pushed before the run. Afterwards the result is read from the stack and that
  // one entry is removed, which leaves the waiting script's stack as it was.
  zkScriptAddIntParam(m, x);
  zkScriptRunFunc(m, f);
  int32_t r = zkScriptGetIntParam(m);
  zkScriptUnstack(m, 1);
  return r;
}

/* An iterator over the elements of a script array, which it finds in the
   array anew at every call. */
static void locateInts(scriptMachineDef *, void *owner, scriptIteratorDef *it) {
  scriptArrayDef *a = (scriptArrayDef *)owner;
  it->data = a->elements;
  // A reference to the array's own count, not a copy, so elements added during the iteration are
  // seen.
  it->countRef = &a->count;
}

static uint32_t intsOf(scriptMachineDef *m, uint32_t array) {
  if (!zksArray(m, array)) return 0;
  // The iterator starts with no data and a count of 0. Naming the array as owner, with locateInts,
  // is what connects it to the elements.
  uint32_t it = zksDWordIteratorNew(m, NULL, 0, NULL);
  zksIteratorSetOwner(m, it, array, RM_KIND_ARRAY, locateInts);
  return it;
}

void zksTestLibRegister(scriptMachineDef *m) {
  zkScriptRegisterFunc(m, ZKS_HOST(printInt), "extern funcdef void printInt(int v);", NULL);
  zkScriptRegisterFunc(m, ZKS_HOST(printFloat), "extern funcdef void printFloat(float v);", NULL);
  zkScriptRegisterFunc(m, ZKS_HOST(printBool), "extern funcdef void printBool(bool v);", NULL);
  zkScriptRegisterFunc(m, ZKS_HOST(printChar), "extern funcdef void printChar(char v);", NULL);
  zkScriptRegisterFunc(m, ZKS_HOST(printStr), "extern funcdef void printStr(string v);", NULL);
  // Types come before the functions whose declarations name them: tObj before its subtype tSub,
  // and intFn before callBack.
  zkScriptRegisterType(m, "extern typedef tObj;", NULL, NULL);
  zkScriptRegisterType(m, "extern subtypedef tSub tObj;", NULL, NULL);
  zkScriptRegisterType(m, "typedef int intFn(int a);", NULL, NULL);
  zkScriptRegisterFunc(m, ZKS_HOST(tObjNew), "extern funcdef tObj tObjNew(int x);", NULL);
  zkScriptRegisterFunc(m, ZKS_HOST(tObjGetX), "extern funcdef int tObjGetX(tObj o);", NULL);
  zkScriptRegisterFunc(m, ZKS_HOST(tObjSetX), "extern funcdef void tObjSetX(tObj o, int x);", NULL);
  zkScriptRegisterFunc(m, ZKS_HOST(tObjBump), "extern funcdef int tObjBump(tObj o, int by);", NULL);
  zkScriptRegisterFunc(m, ZKS_HOST(tObjFree), "extern funcdef void tObjFree(tObj o);", NULL);
  zkScriptRegisterFunc(m, ZKS_HOST(tSubNew), "extern funcdef tSub tSubNew(void);", NULL);
  zkScriptRegisterFunc(m, ZKS_HOST(callBack), "extern funcdef int callBack(intFn f, int x);", NULL);
  zkScriptRegisterFunc(m, ZKS_HOST(intsOf), "extern funcdef intIterator intsOf(intDArray a);", NULL);
}

void zksTestLibError(const char *text, void *) { fprintf(out(), "error: %s\n", text); }

void zksTestLibReset(scriptMachineDef *m) {
  // The handles are forgotten first, while the elements are still there to name them. With m NULL
  // the loop does nothing and the records are just freed.
  for (listDef *n = testObjects; n && m; n = n->next) zksForgetHost(m, n->element);
  freeListAndElems(&testObjects, simpleFree);
}
