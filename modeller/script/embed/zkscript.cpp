/* The script machine and its embedding interface: creation and release,
   declarations for the compiler, the HTML reference, table queries, calls
   with arguments and results, the script heap and breakpoints by source
   line. */
#include "zkscript.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "html.h"
#include "safefile.h"
#include "zkabscod.h"
#include "zkscomp.h"
#include "zkmem.h"
#include "zksbuf.h"

/* Calls nested through host functions deeper than this are refused, so
   that a callback calling itself cannot exhaust the host's own stack. */
#define ZKS_MAX_NESTING 64

/* ---- creation and release ---- */

scriptMachineDef *zkScriptNewMachine(int debugInfo) {
  // Returns NULL only when this first allocation fails. Clearing the record leaves every count at
  // 0 and every list empty, so zkScriptFreeMachine can release a machine into which nothing was
  // ever compiled.
  scriptMachineDef *m = (scriptMachineDef *)gMalloc(sizeof(scriptMachineDef));
  if (!m) return NULL;
  memset(m, 0, sizeof *m);
  initRegMachine(&m->cpu, 8192, 8192);
  m->debugInfo = debugInfo;
  m->lastStop = RM_RUNNING;
  // The documentation starts as an empty string with room for just its terminator. docAppend
  // relies on that, and a NULL doc means instead that the documentation was removed.
  m->doc = gStrdup("");
  m->docMax = 1;
  return m;
}

// Releases the names and the array itself but not the types: an entry only points to its type,
// which belongs to the machine's type list.
static void freeVarEntries(scriptVarEntryDef *vars, int32_t n) {
  for (int32_t i = 0; i < n; i++) gFreeAny(vars[i].name);
  gFreeAny(vars);
}

void zkScriptFreeMachine(scriptMachineDef *m) {
  if (!m) return;
  freeListAndElems(&m->types, freeType);
  freeVarEntries(m->globals, m->nbGlobals);
  for (int32_t i = 0; i < m->nbFunctions; i++) {
    scriptFuncEntryDef *f = &m->functions[i];
    gFree(f->name);
    freeVarEntries(f->params, f->nbParams);
    freeVarEntries(f->locals, f->nbLocals);
  }
  gFreeAny(m->functions);
  gFreeAny(m->lines);
  gFreeAny(m->lineBreakpoints);
  freeRegMachine(&m->cpu);
  gFree(m->doc);
  freeListAndElems(&m->messages, simpleFree);
  gFree(m);
}

/* ---- documentation ---- */

static int keepDoc;

// One flag serves all machines, and it counts at the moment of each registration: what is
// registered while it is off stays out of the reference. The result is the argument itself, not
// the previous setting.
int zkScriptKeepDoc(int flag) {
  keepDoc = flag != 0;
  return flag;
}

/* Appends n bytes to the documentation (which exists). */
static void docAppend(scriptMachineDef *m, const char *text, int32_t n) {
  if (n <= 0) return;
  // The length with its terminator must fit an int. The sum is taken in 64 bits here, and once it
  // has passed, the plain int sums below cannot overflow.
  if ((int64_t)m->docLen + n + 1 > INT_MAX) return;
  if (m->docLen + n + 1 > m->docMax) {
    // Doubling keeps the number of reallocations low, and a text longer than that gets exactly
    // what it needs. From docMax 1, adding 10 bytes gives 2, raised to 11; adding 5 more needs 16
    // and gives 22.
    int64_t max = (int64_t)m->docMax * 2;
    if (max < m->docLen + n + 1) max = m->docLen + n + 1;
    if (max > INT_MAX) max = INT_MAX;
    char *doc = (char *)gRealloc(m->doc, (int)max);
    // Without memory the new text is dropped, while doc, docLen and docMax stay as they were.
    if (!doc) return;
    m->doc = doc;
    m->docMax = (int32_t)max;
  }
  memcpy(m->doc + m->docLen, text, (size_t)n);
  m->docLen += n;
  // docLen leaves the terminator out, so the next append overwrites this zero and goes on from
  // there.
  m->doc[m->docLen] = 0;
}

static void docAppendText(scriptMachineDef *m, const char *text) {
  // The cap keeps the length positive in an int32_t; a longer text is cut at that point.
  docAppend(m, text, (int32_t)strnlen(text, INT_MAX / 2));
}

scriptMachineDef *zkScriptAddToDoc(scriptMachineDef *m, const char *html) {
  if (!m || !keepDoc || !html || !m->doc) return m;
  docAppendText(m, html);
  docAppendText(m, "<BR>");
  return m;
}

// Opens a section and leaves its BLOCKQUOTE open, so each heading needs a later zksDocClose. The
// anchor and title bypass the small buffer, which holds only the fixed tags and the level, so
// their length is not bound by it.
void zksDocHeading(scriptMachineDef *m, int level, const char *anchor, const char *title) {
  if (!m || !keepDoc || !m->doc) return;
  char open[32];
  snprintf(open, sizeof open, "\n<H%d><A NAME=\"", level);
  docAppendText(m, open);
  docAppendText(m, anchor);
  docAppendText(m, "\">");
  docAppendText(m, title);
  snprintf(open, sizeof open, "</A></H%d>\n", level);
  docAppendText(m, open);
  zkScriptAddToDoc(m, "<BLOCKQUOTE>");
}

void zksDocClose(scriptMachineDef *m) { zkScriptAddToDoc(m, "</BLOCKQUOTE>\n"); }

void zksDocEntry(scriptMachineDef *m, const char *bold, const char *text) {
  if (!m || !keepDoc || !m->doc || !bold || !text) return;
  docAppendText(m, "<B>");
  docAppendText(m, bold);
  docAppendText(m, "</B><BR><BLOCKQUOTE>");
  docAppendText(m, text);
  docAppendText(m, "</BLOCKQUOTE>\n");
}

/* A type declaration from its word "typedef" on, each member of a structure
   (separated by ";") or an enumeration (by ",") on its own indented line. */
static void docTypeDeclaration(scriptMachineDef *m, const char *decl) {
  const char *from = strstr(decl, "typedef");
  if (!from) from = decl;
  // "struct" is looked for first, so a declaration holding both words is split at semicolons. With
  // neither word, or without a brace, the text is written in one piece.
  char sep = strstr(from, "struct") ? ';' : strstr(from, "enum") ? ',' : 0;
  const char *open = sep ? strchr(from, '{') : NULL;
  if (!open) {
    docAppendText(m, from);
    return;
  }
  docAppend(m, from, (int32_t)(open + 1 - from));
  const char *p = open + 1;
  for (;;) {
    // Remembers where this line break begins, so that the indentation can be taken back if only
    // the closing brace follows.
    int32_t pending = m->docLen;
    docAppendText(m, "<BR>&nbsp;&nbsp;");
    if (*p == '}' || *p == 0) {
      /* The closing brace gets a line of its own, without the indentation. */
      if (m->docLen - pending == 16) {
        // The break with its indentation is 16 characters, of which the first 4 are the <BR>. The
        // length test makes sure the append really took place before it is cut back, since
        // docAppend may drop a text.
        m->docLen = pending + 4;
        m->doc[m->docLen] = 0;
      }
      // The first closing brace ends the splitting: the rest of the declaration, such as the
      // type's name, goes out as it stands.
      docAppendText(m, p);
      return;
    }
    const char *q = p;
    while (*q && *q != '}' && *q != sep) q++;
    // The separator stays with its member. "{int a; int b;}" gives "int a;" and " int b;", then
    // "}" on its own line. As p stands on neither a brace nor the end here, each round moves at
    // least one character on.
    if (*q == sep) q++;
    docAppend(m, p, (int32_t)(q - p));
    p = q;
  }
}

/* What follows the keyword and one blank, or the whole declaration. */
static const char *afterWord(const char *decl, const char *word) {
  const char *p = strstr(decl, word);
  return p ? p + strlen(word) : decl;
}

// The declaration always goes to the compiler's buffer; the reference entry and the display
// function are extras whose absence does not change the result. The display function is kept only
// when debugInfo is exactly 1.
int zkScriptRegisterType(scriptMachineDef *m, const char *declaration, const char *doc, scriptDisplayFunc display) {
  if (!declaration) return 0;
  zksBufferAddString(declaration);
  if (keepDoc && doc && m->doc) {
    docAppendText(m, "<B>");
    docTypeDeclaration(m, declaration);
    docAppendText(m, "</B><BR><BLOCKQUOTE>");
    docAppendText(m, doc);
    docAppendText(m, "</BLOCKQUOTE>\n");
  }
  if (m->debugInfo == 1 && display) zksRegisterDisplayType(declaration, display);
  return 1;
}

int zkScriptRegisterFunc(scriptMachineDef *m, regHostFunc f, const char *declaration, const char *doc) {
  // The host function is entered first, so that when this fails the compiler is not given a
  // declaration with no function behind it.
  if (!declaration || !f || !zksAddExtFunction(declaration, f)) return 0;
  zksBufferAddString(declaration);
  // The keyword is left out of the reference: "funcdef int f(int);" is listed as "int f(int);".
  if (keepDoc && doc && m->doc) zksDocEntry(m, afterWord(declaration, "funcdef "), doc);
  return 1;
}

int zkScriptRegisterVariable(scriptMachineDef *m, const char *declaration, const char *doc) {
  if (!declaration) return 0;
  zksBufferAddString(declaration);
  if (keepDoc && doc && m->doc) zksDocEntry(m, afterWord(declaration, "vardef "), doc);
  return 1;
}

int zkScriptAddStringCode(scriptMachineDef *m, const char *text) {
  (void)m;
  if (!text) return 0;
  /* source given as text is held to the length a script file may have */
  if ((long long)zksBufferSize() + (long long)strlen(text) + 1 > ZKS_FILE_LIMIT) {
    zksBufferRefuse();
    return 0;
  }
  zksBufferAddString(text);
  return 1;
}

int zkScriptAddFileCode(scriptMachineDef *m, FILE *file) {
  (void)m;
  if (!file) return 0;
  // The file may use only what earlier sources have left of the limit.
  int added = zksBufferAddFile(file, ZKS_FILE_LIMIT - zksBufferSize());
  // A negative result becomes 0, so callers can test the result as a plain yes or no.
  return added < 0 ? 0 : added;
}

/* Splits the reference into pages in its own folder. */
static int splitBeside(const char *path) {
  const char *slash = strrchr(path, '/');
  if (!slash) return zkHTMLSplitDocument(path, NULL);
  char *folder = gStrdup(path);
  // Cuts the copy at the last slash: "doc/ref.html" gives "doc". For "/ref.html" the slash is at
  // offset 0 and one character is kept, so the folder is "/" and not an empty string.
  folder[slash - path == 0 ? 1 : slash - path] = 0;
  int ok = zkHTMLSplitDocument(path, folder);
  gFree(folder);
  return ok;
}

int zkScriptSaveDoc(scriptMachineDef *m, const char *path) {
  if (!m || !m->doc || !path) return 0;
  // With nothing documented this counts as success, and no file is written.
  if (m->docLen == 0) return 1;
  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, path, "w");
  if (!file) return 0;
  fputs("<HEAD><TITLE>zkScript Functions Lists</TITLE></HEAD>\n", file);
  fputs("<BODY>\n", file);
  fputs("<H1>zkScript Functions Lists</H1><BR><BR><BR>\n<HR>\n", file);
  fputs("<H1>Table of Content</H1>\n", file);
  fputs("<TABLE_OF_CONTENT>\n\n", file);
  fputs("</TABLE_OF_CONTENT>\n<HR>\n", file);
  safeFileWrite(&sf, m->doc, (size_t)m->docLen);
  fputs("</BODY>\n", file);
  // The file has to be complete and closed before the next two steps, which work on it by its
  // path. A failure in any of them makes the whole call fail.
  if (!safeFileClose(&sf)) return 0;
  if (!zkHtmlTableOfContent(path)) return 0;
  return splitBeside(path);
}

scriptMachineDef *zkScriptRemoveDoc(scriptMachineDef *m) {
  if (!m) return m;
  gFree(m->doc);
  // From now on the documentation writers find NULL and do nothing, and zkScriptSaveDoc returns 0,
  // whereas an empty documentation gives 1.
  m->doc = NULL;
  m->docLen = m->docMax = 0;
  return m;
}

/* ---- globals and functions ---- */

static scriptVarEntryDef *globalEntry(scriptMachineDef *m, int n) {
  return m && n >= 0 && n < m->nbGlobals ? &m->globals[n] : NULL;
}

int zkScriptNumGlobalVariables(scriptMachineDef *m) { return m ? m->nbGlobals : 0; }

const char *zkScriptGetGlobalVariableName(scriptMachineDef *m, int n) {
  scriptVarEntryDef *v = globalEntry(m, n);
  return v ? v->name : NULL;
}

const char *zkScriptGetGlobalVariableType(scriptMachineDef *m, int n) {
  scriptVarEntryDef *v = globalEntry(m, n);
  return v && v->type ? v->type->name : NULL;
}

int32_t *zkScriptGetGlobalVariableAdr(scriptMachineDef *m, int n) {
  scriptVarEntryDef *v = globalEntry(m, n);
  // The address is an index of words in the machine's data, not a host pointer. Compared as
  // unsigned, a negative one becomes huge and is refused by the same test.
  if (!v || (uint32_t)v->address >= (uint32_t)m->cpu.dataSize) return NULL;
  return &m->cpu.data[v->address];
}

int zkScriptGetGlobalVariableSize(scriptMachineDef *m, int n) {
  scriptVarEntryDef *v = globalEntry(m, n);
  // The type's size is in bytes and the result in 32-bit words, so 12 bytes give 3.
  return v && v->type ? v->type->size / 4 : 0;
}

static scriptFuncEntryDef *findFunction(scriptMachineDef *m, const char *name) {
  if (!m || !name) return NULL;
  for (int32_t i = 0; i < m->nbFunctions; i++)
    if (m->functions[i].name && strcmp(m->functions[i].name, name) == 0) return &m->functions[i];
  return NULL;
}

int32_t zkScriptGetFuncAdr(scriptMachineDef *m, const char *name) {
  scriptFuncEntryDef *f = findFunction(m, name);
  // 0 stands for an unknown name. Test for it before running, because zkScriptRunFunc refuses only
  // negative addresses and those past the code.
  return f ? f->codeAdr : 0;
}

int zkScriptGetFuncNumParams(scriptMachineDef *m, const char *name) {
  scriptFuncEntryDef *f = findFunction(m, name);
  // -1 tells an unknown function from one without parameters, which gives 0.
  return f ? f->nbParams : -1;
}

const char *zkScriptGetFuncParamType(scriptMachineDef *m, const char *name, int n) {
  scriptFuncEntryDef *f = findFunction(m, name);
  if (!f || n < 0 || n >= f->nbParams || !f->params[n].type) return "";
  return f->params[n].type->name;
}

const char *zkScriptGetFuncReturnType(scriptMachineDef *m, const char *name) {
  scriptFuncEntryDef *f = findFunction(m, name);
  if (!f) return "";
  // A known function without a return type gives "void", an unknown one the empty string.
  return f->returnType ? f->returnType->name : "void";
}

/* ---- arguments, running, results ---- */

/* Pushes a word when the stack reserve has room. */
static int pushWord(regMachineDef *c, int32_t v) {
  // r[15] is the index of the next free word and the stack grows downwards: with 500 in it, the
  // value goes to data[500] and r[15] becomes 499. On refusal nothing changes, so callers must
  // look at the result.
  int32_t sp = c->r[15];
  if (sp < c->stackLimit || sp >= c->dataSize) return 0;
  c->data[sp] = v;
  c->r[15] = sp - 1;
  return 1;
}

int zkScriptAddBoolParam(scriptMachineDef *m, int value) { return pushWord(&m->cpu, value != 0); }
// Only the low byte is passed, so a negative char arrives as 0 to 255; -1 becomes 255.
int zkScriptAddCharParam(scriptMachineDef *m, int c) { return pushWord(&m->cpu, c & 0xff); }
int zkScriptAddIntParam(scriptMachineDef *m, int32_t value) { return pushWord(&m->cpu, value); }
int zkScriptAddFloatParam(scriptMachineDef *m, float value) { return pushWord(&m->cpu, zksToWord(value)); }
int zkScriptAddExternParam(scriptMachineDef *m, uint32_t handle) { return pushWord(&m->cpu, (int32_t)handle); }

// Runs the function at adr on the arguments already pushed, and returns 1 only if it came to its
// regular end. It may be called again from a host function while a run is going on; runDepth tells
// the two cases apart.
int zkScriptRunFunc(scriptMachineDef *m, int32_t adr) {
  regMachineDef *c = &m->cpu;
  if (adr < 0 || adr >= c->codeSize) return 0;
  if (c->runDepth > 0 && c->abortRun) {
    /* The run this one would nest in is being stopped. */
    m->lastStop = c->abortRun;
    // The refused call's result reads as 0 instead of whatever the interrupted run had in the
    // register.
    c->r[0] = 0;
    return 0;
  }
  // runDepth is tested before it is raised, so up to 64 runs can be active at once and the next
  // one is refused.
  if (c->runDepth >= ZKS_MAX_NESTING) {
    regMachineError(c, "Too many nested calls");
    m->lastStop = RM_STOP_NESTING;
    c->r[0] = 0;
    return 0;
  }
  /* The state of a run this call interrupts, put back afterwards. */
  int32_t pc = c->pc, stop = c->stopReason;
  uint32_t flag = c->flag;
  int32_t r[16];
  // Copied before the return address is pushed, so the saved r[15] still has the arguments on top.
  memcpy(r, c->r, sizeof r);
  if (c->runDepth == 0) {
    // Only an outermost run starts the count afresh; nested ones add to the count of the run they
    // interrupt.
    c->steps = 0;
    c->abortRun = 0;
  }
  // This is the return address: when the function returns, it goes to address 0, and a halt there
  // is what marks a regular end below.
  if (!pushWord(c, 0)) {
    regMachineError(c, "Stack Overflow");
    m->lastStop = RM_STOP_FAULT;
    return 0;
  }
  c->pc = adr;
  c->runDepth++;
  if (m->debugging && m->debugRun)
    m->debugRun(m);
  else
    regMachineRun(c);
  c->runDepth--;
  int done = c->stopReason == RM_STOP_HALT && c->pc == 0;
  // A halt at another address also leaves RM_STOP_HALT here although the call returns 0, so
  // completion must be judged by the return value.
  m->lastStop = done ? RM_STOP_HALT : c->stopReason;
  if (c->runDepth > 0) {
    c->pc = pc;
    c->flag = flag;
    // All registers but r[0] go back to the interrupted run. r[0] holds the nested call's result,
    // which the host still has to fetch with zkScriptGetIntParam or one of its siblings.
    memcpy(&c->r[1], &r[1], sizeof r - sizeof r[0]);
    c->stopReason = stop;
  } else if (!done) {
    /* The stack as the host left it, its arguments on top. */
    c->r[15] = r[15];
  }
  return done;
}

int zkScriptStopReason(scriptMachineDef *m) { return m->lastStop; }

void zkScriptSetBudget(scriptMachineDef *m, int64_t instructions) {
  m->cpu.budget = instructions > 0 ? instructions : 0;
}

void zkScriptSetStopFunc(scriptMachineDef *m, regStopFunc f, void *data) {
  m->cpu.stopFunc = f;
  m->cpu.stopData = data;
}

// This and the two functions below read the same result register, differing only in how they
// interpret the word. Reading does not use it up, but the next run may overwrite it, so fetch it
// first.
int32_t zkScriptGetIntParam(scriptMachineDef *m) { return m->cpu.r[0]; }
float zkScriptGetFloatParam(scriptMachineDef *m) { return zksFromWord<float>(m->cpu.r[0]); }
uint32_t zkScriptGetExternParam(scriptMachineDef *m) { return (uint32_t)m->cpu.r[0]; }

scriptMachineDef *zkScriptUnstack(scriptMachineDef *m, int count) {
  (void)count;
  // Empties the stack down to its base whatever the count, so a call made between pushing
  // arguments and running would discard them.
  m->cpu.r[15] = m->cpu.stackBase;
  return m;
}

/* ---- messages and errors ---- */

const char *zkScriptGetNextError(scriptMachineDef *m) {
  // Stops the cursor before its increment could overflow. Each call moves it on by one, and the
  // text returned still belongs to the message list, which is released with the machine.
  if (m->nextMessage == INT_MAX) return NULL;
  return (const char *)getNthElem(&m->messages, m->nextMessage++);
}

int zkScriptRegisterErrorFunc(scriptMachineDef *m, regErrorFunc f, void *data) {
  m->cpu.errorFunc = f;
  m->cpu.errorData = data;
  return 1;
}

/* ---- the heap ---- */

void *zksMalloc(scriptMachineDef *m, int32_t bytes) { return regMachineMalloc(&m->cpu, bytes); }
void *zksMallocUncleared(scriptMachineDef *m, int32_t bytes) { return regMachineMallocUncleared(&m->cpu, bytes); }
void zksFree(scriptMachineDef *m, void *p) { regMachineFree(&m->cpu, p); }
int zksIsAllocated(scriptMachineDef *m, const void *p) { return regMachineIsAllocated(&m->cpu, p); }

void *zksNewObject(scriptMachineDef *m, int32_t bytes, int kind, regFinalizeFunc finalize, uint32_t *handle) {
  return regMachineNewObject(&m->cpu, bytes, kind, finalize, handle);
}

int zksFreeObject(scriptMachineDef *m, uint32_t handle, int kind) {
  return regMachineFreeObject(&m->cpu, handle, kind);
}

uint32_t zksHostHandle(scriptMachineDef *m, void *record, int kind) {
  return regMachineHostHandle(&m->cpu, record, kind);
}

void zksForgetHost(scriptMachineDef *m, void *record) { regMachineForgetHost(&m->cpu, record); }

/* ---- breakpoints by source line ---- */

int zkscriptAddBreakpoint(scriptMachineDef *m, int line) {
  if (line < 1) line = 1;
  for (int32_t i = 0; i < m->nbLines; i++) {
    scriptLineEntryDef *e = &m->lines[i];
    if (e->line < line) continue;
    // The longer list is built beside the old one, so a failed allocation leaves the existing
    // breakpoints untouched.
    scriptLineBreakDef *bp = (scriptLineBreakDef *)gMallocArray((m->nbLineBreakpoints + 1), sizeof(scriptLineBreakDef));
    if (!bp) return -1;
    if (m->nbLineBreakpoints) memcpy(bp, m->lineBreakpoints, (size_t)m->nbLineBreakpoints * sizeof *bp);
    bp[m->nbLineBreakpoints].line = e->line;
    bp[m->nbLineBreakpoints].codeAdr = e->codeAdr;
    m->nbLineBreakpoints++;
    gFree(m->lineBreakpoints);
    m->lineBreakpoints = bp;
    regMachineAddBreakpoint(&m->cpu, e->codeAdr);
    return e->line;
  }
  return -1;
}

int zkscriptRmBreakpoint(scriptMachineDef *m, int line) {
  for (int32_t i = 0; i < m->nbLineBreakpoints; i++) {
    // The line must be the one zkscriptAddBreakpoint returned, not the one asked for: if 4 was
    // moved to 5, only 5 is found here, and 4 gives 0.
    if (m->lineBreakpoints[i].line != line) continue;
    // The address has to be used before the move below overwrites this record.
    regMachineRmBreakpoint(&m->cpu, m->lineBreakpoints[i].codeAdr);
    memmove(&m->lineBreakpoints[i], &m->lineBreakpoints[i + 1],
            (size_t)(m->nbLineBreakpoints - i - 1) * sizeof(scriptLineBreakDef));
    m->nbLineBreakpoints--;
    return 1;
  }
  return 0;
}
