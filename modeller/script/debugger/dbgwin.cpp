/* The source debug window: source display, breakpoints, variable lists and
   stepping by source lines. */
#include "dbgwin.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "askstring.h"
#include "asmwin.h"
#include "dbgfuncw.h"
#include "grbutton.h"
#include "gr_files.h"
#include "grframe.h"
#include "grlist.h"
#include "grmenu.h"
#include "grscroll.h"
#include "grstatic.h"
#include "wholefile.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zksrst.h"
#include "util.h"

#define DBG_WIDTH 780
#define DBG_HEIGHT 430
#define DBG_SCROLL_WIDTH 15
#define DBG_MESSAGES_MAX 4096
// The most bytes the row of one global may take, counting the lines of all its elements or
// members; appendf cuts off what goes beyond.
#define DBG_GLOBAL_TEXT 4096
#define DBG_LOCAL_TEXT 2048
#define DBG_MARGIN 13

// These values index labels, lists and texts alike, so build must name the labels in this order.
enum { DBG_BREAKS, DBG_GLOBALS, DBG_LOCALS };

// The state of the one debug window. A non-null machine marks it as taken, from
// zkscriptDebugWinOpen until that function has released everything again, so a second window
// cannot be opened meanwhile.
static struct {
  scriptMachineDef *machine;
  grWindowDef window;
  menuBarDef bar;
  menuDef file;
  buttonDef next, over, toCursor, run, call, add, del, removeAll;
  promptDef labels[3];
  selectDef lists[3];
  char **texts[3]; /* owned lines ended by null */
  grUserDef source;
  scrollDef scroll;
  textDef status;
  char statusText[128];
  char *text; /* the source, owned */
  // Each start points into text, so both are replaced and freed together.
  dbgLineDef *lines;
  // current is an index from 0, or -1 when there is no current line; scrollValue is in thousandths
  // of the scroll range.
  int nbLines, maxLen, current, scrollValue;
  int waiting; /* zkScriptRunFunc calls waiting in the window */
} dbg;

/* ---- Lists ---- */

static void freeTexts(char **texts) {
  if (!texts) return;
  for (char **t = texts; *t; t++) gFree(*t);
  gFree(texts);
}

/* The text split at line feeds into owned lines ended by null; null when
   memory runs out. */
static char **splitLines(const char *text) {
  // Counts the lines first: "a\nb" has one line feed and an unfinished last line, giving 2; "a\n"
  // gives 1; an empty text gives 0 and an array holding just the closing null.
  int n = 0;
  for (const char *p = text; *p; p++) n += *p == '\n';
  if (*text && text[strlen(text) - 1] != '\n') n++;
  char **lines = (char **)gTryMallocArray(n + 1LL, sizeof(char *));
  if (!lines) return NULL;
  int i = 0;
  for (const char *p = text; *p && i < n; i++) {
    const char *end = strchr(p, '\n');
    int len = end ? (int)(end - p) : (int)strlen(p);
    lines[i] = (char *)gMalloc(len + 1);
    if (lines[i]) {
      memcpy(lines[i], p, len);
      lines[i][len] = '\0';
    } else {
      lines[i] = gStrdup("");
    }
    // Skips the line feed if there was one; a last line without it leaves p on the terminating
    // zero, which ends the loop.
    p += len + (end != NULL);
  }
  lines[i] = NULL;
  return lines;
}

// The new lines are built before the old ones are freed, so a list keeps its former content when
// memory runs out. The items must point to the new array before the list is drawn, as the old
// strings are gone by then.
static void setList(int which, const char *text) {
  char **lines = splitLines(text);
  if (!lines) return;
  freeTexts(dbg.texts[which]);
  dbg.texts[which] = lines;
  dbg.lists[which].items = (const char **)lines;
  if (dbg.window.isOpen) objDraw(&dbg.lists[which]);
}

/* ---- The value formatter ---- */

static int32_t dataWord(scriptMachineDef *m, int32_t adr) {
  return adr >= 0 && adr < m->cpu.dataSize ? m->cpu.data[adr] : 0;
}

static void appendf(char *out, int cap, const char *format, ...) __attribute__((format(printf, 3, 4)));
// Appends to the string already in out, which must therefore be terminated beforehand, as rowRoom
// does. cap is the size of the whole buffer, not of what is left; text that does not fit is cut
// and still terminated.
static void appendf(char *out, int cap, const char *format, ...) {
  int used = (int)strlen(out);
  if (used >= cap - 1) return;
  va_list args;
  va_start(args, format);
  vsnprintf(out + used, cap - used, format, args);
  va_end(args);
}

// Appends "name = value" lines for one variable. The value is taken from direct when that is given
// (a local held in a register), otherwise from data word adr. Arrays and structures call this
// again for each part, so one variable may give many lines.
void dbgFormatValue(scriptMachineDef *m, const scriptTypeDef *type, const char *name, int32_t adr,
                    const int32_t *direct, int isRef, char *out, int cap) {
  if (!type || cap <= 0) return;
  int32_t word = direct ? *direct : dataWord(m, adr);
  // For a reference, the word read so far is the address of the real value. direct is dropped
  // because that value lies in memory even when the reference itself was in a register.
  if (isRef) {
    adr = word;
    direct = NULL;
    word = dataWord(m, adr);
  }
  switch (type->kind) {
    case ZKS_BOOL: appendf(out, cap, word ? "%s = TRUE\n" : "%s = FALSE\n", name); break;
    case ZKS_CHAR: {
      // The low byte alone counts: 65 shows as 'A' (0x41), while 10 is below 32 and shows as
      // (0x0a), which keeps a line feed from splitting the row.
      int c = word & 0xff;
      if (c < 32)
        appendf(out, cap, "%s = (0x%02x)\n", name, c);
      else
        appendf(out, cap, "%s = '%c' (0x%02x)\n", name, c, c);
      break;
    }
    case ZKS_INT: appendf(out, cap, "%s = %d (0x%04x)\n", name, word, (unsigned)word); break;
    case ZKS_FLOAT: {
      float f;
      // Copies the bits unchanged, as a cast would convert the number instead: the word 0x3f800000
      // shows as 1.
      memcpy(&f, &word, 4);
      appendf(out, cap, "%s = %g\n", name, (double)f);
      break;
    }
    case ZKS_ARRAY: {
      // direct holds a single word, so an array can be listed from memory alone; the same goes for
      // a structure below.
      if (direct || !type->elemType) break;
      // Type sizes are in bytes and addresses in words. With elements of 12 bytes the step is 3,
      // and element 2 of an array at 100 is read at 106.
      int step = type->elemType->size / 4;
      char element[160];
      // Stops once out is full, so a huge array costs no more than the text that can be shown.
      for (int i = 0; i < type->elemCount && (int)strlen(out) < cap - 1; i++) {
        strFormatBounded(element, sizeof element, "%s[%d]", name, i);
        dbgFormatValue(m, type->elemType, element, adr + i * step, NULL, 0, out, cap);
      }
      break;
    }
    case ZKS_STRUCT: {
      if (direct) break;
      appendf(out, cap, "%s\n", name);
      // Members are indented two blanks deeper than the name of their structure. The depth is read
      // back from the name's own leading blanks, so a structure within a structure gets 4, and
      // array elements keep the indent of their array.
      int blanks = (int)strspn(name, " ") + 2;
      char member[160];
      for (int i = 0; i < type->nbMembers && (int)strlen(out) < cap - 1; i++) {
        strFormatBounded(member, sizeof member, "%*s%s", blanks, "", type->memberNames[i]);
        dbgFormatValue(m, type->memberTypes[i], member, adr, NULL, 0, out, cap);
        // Members follow one another without gaps, each taking its size in words.
        adr += type->memberTypes[i]->size / 4;
      }
      break;
    }
    case ZKS_ENUM:
      // The word comes from the script's memory and may be anything, so it is checked before it
      // indexes the names.
      if (word >= 0 && word < type->nbValues)
        appendf(out, cap, "%s = %s\n", name, type->valueNames[word]);
      else
        appendf(out, cap, "%s = WRONG VALUE\n", name);
      break;
    case ZKS_EXTERN:
      // A type's own display function comes first and also gets the word 0. It hands over the text
      // it returns, which is freed here; null adds no row.
      if (type->display) {
        char *shown = type->display(m, name, word);
        if (shown) appendf(out, cap, "%s\n", shown);
        gFree(shown);
      } else if (word == 0) {
        appendf(out, cap, "%s = NULL\n", name);
      } else if (strcmp(type->name, "string") == 0) {
        const scriptStringDef *s = (const scriptStringDef *)zksObject(m, (uint32_t)word, RM_KIND_STRING);
        if (s && s->text)
          appendf(out, cap, "%s = \"%s\"\n", name, s->text);
        else
          appendf(out, cap, "%s = Not initialized\n", name);
      } else {
        appendf(out, cap, "%s = Object\n", name);
      }
      break;
    default: break;
  }
}

/* ---- Lines and the program counter ---- */

/* The index of the first line entry whose code address is at least pc, or -1. */
static int entryAtOrAfter(scriptMachineDef *m, int32_t pc) {
  // Taking the first match relies on the entries being in ascending order of code address.
  for (int i = 0; i < m->nbLines; i++)
    if (m->lines[i].codeAdr >= pc) return i;
  return -1;
}

/* The entry of the line holding pc, or -1. */
static int entryOfPc(scriptMachineDef *m, int32_t pc) {
  int i = entryAtOrAfter(m, pc);
  // With entries at 10, 14 and 20, pc 14 gives entry 1 directly; pc 16 finds entry 2 at 20 and
  // steps back to 1. A pc before the first entry gives 0, and one past the last entry's address
  // gives -1.
  if (i <= 0 || m->lines[i].codeAdr == pc) return i;
  return i - 1;
}

// Turns the line numbers of the machine, which start at 1, into an index into dbg.lines. A pc of 0
// means that the called function has returned, so no line is current.
int dbgLineOfPc(scriptMachineDef *m, int32_t pc) {
  if (pc == 0) return -1;
  int i = entryOfPc(m, pc);
  if (i < 0) return -1;
  return m->lines[i].line > 1 ? m->lines[i].line - 1 : 0;
}

/* ---- Refreshing ---- */

/* A list's text, grown row by row. A script may have a million globals, so
   the room doubles as rows come rather than being sized for the most every
   row could take; a text that would pass what one block holds ends with a
   line saying the rest is not listed, in room kept for it all along. */
typedef struct {
  char *text;
  // used leaves out the terminating zero; it is where the next row starts.
  size_t used, room;
  int full;
} dbgTextDef;

#define DBG_TEXT_END "(more not listed)\n"

/* Room for a row of at most most bytes at the text's end, or null once the
   text is full. */
static char *rowRoom(dbgTextDef *t, int most) {
  // The end line and its zero are counted in each time. For rows of 16 bytes the first need is 0 +
  // 16 + 19 = 35 and the room becomes 64; after three rows of 10 bytes the need is 65, and the
  // room doubles to 128.
  size_t need = t->used + (size_t)most + sizeof DBG_TEXT_END;
  if (t->full) return NULL;
  if (need > t->room) {
    size_t room = t->room ? t->room : 4 * (size_t)most;
    while (room < need) room *= 2;
    // Cut to the largest block. If that is less than the need, the text counts as full, just as
    // when the allocation fails.
    if (room > (size_t)gBlockBytes()) room = (size_t)gBlockBytes();
    char *grown = room >= need ? (char *)gTryRealloc(t->text, (int)room) : NULL;
    if (!grown) {
      t->full = 1;
      // This fits because the last successful growth left room for it. The old block is still in
      // place, and is null if not even the first row found memory.
      if (t->text) strcpy(t->text + t->used, DBG_TEXT_END);
      return NULL;
    }
    t->text = grown;
    t->room = room;
  }
  t->text[t->used] = '\0';
  return t->text + t->used;
}

/* The row just written at the text's end joins the text. */
static void rowWritten(dbgTextDef *t) {
  // Rows are mostly shorter than the room asked for, so the true length is measured. Once the text
  // is full, nothing was written and nothing may be added.
  if (!t->full) t->used += strlen(t->text + t->used);
}

/* Shows the text in a list and releases it. */
static void showText(int which, dbgTextDef *t) {
  // A text without rows still goes to the list, as an empty string, so that old rows disappear.
  // setList copies the lines, so the text can be freed right after.
  setList(which, t->text ? t->text : "");
  if (t->text) gFree(t->text);
}

static void refreshGlobals(void) {
  scriptMachineDef *m = dbg.machine;
  dbgTextDef text = {};
  for (int i = 0; i < m->nbGlobals; i++) {
    char *row = rowRoom(&text, DBG_GLOBAL_TEXT);
    if (!row) break;
    scriptVarEntryDef *g = &m->globals[i];
    dbgFormatValue(m, g->type, g->name, g->address, NULL, g->isRef, row, DBG_GLOBAL_TEXT);
    rowWritten(&text);
  }
  showText(DBG_GLOBALS, &text);
}

// Lists the parameters and locals of the function that holds pc. When no frame can be read, it
// returns early and the list keeps what it showed.
static void refreshLocals(void) {
  scriptMachineDef *m = dbg.machine;
  regMachineDef *c = &m->cpu;
  if (m->nbFunctions == 0) return;
  // Each function reaches up to the start of the next, so they must be in code order. The last one
  // has no successor to compare with and is the default.
  int f = m->nbFunctions - 1;
  for (int i = 0; i + 1 < m->nbFunctions; i++)
    if (m->functions[i].codeAdr <= c->pc && c->pc < m->functions[i + 1].codeAdr) f = i;
  scriptFuncEntryDef *fn = &m->functions[f];
  // Variables are addressed from r[14], and r[15] is the stack, which grows downwards. A base
  // below the stack top belongs to no frame.
  if (c->pc < fn->codeAdr || c->r[14] < c->r[15]) return;
  int n = fn->nbParams + fn->nbLocals;
  dbgTextDef text = {};
  for (int i = 0; i < n; i++) {
    scriptVarEntryDef *v = i < fn->nbParams ? &fn->params[i] : &fn->locals[i - fn->nbParams];
    // Locals whose names begin with '$' are left out; parameters are shown whatever their names.
    if (i >= fn->nbParams && v->name[0] == '$') continue;
    char *row = rowRoom(&text, DBG_LOCAL_TEXT);
    if (!row) break;
    // A local with a register number from 0 to 15 is read from that register; any other number
    // means it lies in the frame at r[14] + address. Parameters are read from the frame.
    int inRegister = i >= fn->nbParams && v->reg >= 0 && v->reg < 16;
    dbgFormatValue(m, v->type, v->name, c->r[14] + v->address, inRegister ? &c->r[v->reg] : NULL, v->isRef, row,
                   DBG_LOCAL_TEXT);
    rowWritten(&text);
  }
  showText(DBG_LOCALS, &text);
}

/* The breakpoint list and the dots. */
static void refreshBreakpoints(void) {
  scriptMachineDef *m = dbg.machine;
  for (int i = 0; i < dbg.nbLines; i++) dbg.lines[i].breakpoint = 0;
  dbgTextDef text = {};
  for (int i = 0; i < m->nbLineBreakpoints; i++) {
    int line = m->lineBreakpoints[i].line;
    // A full text does not end the loop, since the remaining breakpoints still need their dots.
    char *row = rowRoom(&text, 16);
    if (row) snprintf(row, 16, "Line %04d\n", line);
    rowWritten(&text);
    if (line >= 1 && line <= dbg.nbLines) dbg.lines[line - 1].breakpoint = 1;
  }
  showText(DBG_BREAKS, &text);
  if (dbg.window.isOpen) objDraw(&dbg.source);
}

static void refreshCurrentLine(void) {
  dbg.current = dbgLineOfPc(dbg.machine, dbg.machine->cpu.pc);
  // Scrolls to the same share of the source as the current line has: line index 50 of 200 gives
  // 250. With 24 visible lines, firstShown then starts at 176 * 250 / 1000 = 44, so the line is in
  // view. The product is made in 64 bits so that long sources do not overflow it.
  if (dbg.current >= 0 && dbg.nbLines > 0) dbg.scrollValue = (int)((long long)dbg.current * 1000 / dbg.nbLines);
}

static void refreshAll(void) {
  refreshLocals();
  refreshGlobals();
  refreshCurrentLine();
  if (dbg.window.isOpen) objDraw(&dbg.source);
}

/* What a command returns to the loop it runs in: 0 ends the loop of a
   waiting call once its function has returned, and any loop once the
   window is closed. */
static int commandResult(void) {
  if (!dbg.window.isOpen) return 0;
  return dbg.waiting > 0 && dbg.machine->cpu.pc == 0 ? 0 : 1;
}

/* ---- Commands ---- */

/* Steps to the start of another source line: into calls, or over them.
   Over a call, a deeper frame of the same function (recursion) is stepped
   over too: a line of the same frame starts with the stack as high as the
   noted one, unless the step began at the function's entry, before its
   frame was made. */
static int stepLines(int into) {
  scriptMachineDef *m = dbg.machine;
  regMachineDef *c = &m->cpu;
  int k = entryOfPc(m, c->pc);
  int line = k >= 0 ? m->lines[k].line : -1, func = k >= 0 ? m->lines[k].func : -1;
  // At the entry r[15] has not yet been lowered for the frame, so the lines of the body would all
  // seem deeper than the noted stack; the height test is dropped in that case.
  int atEntry = func >= 0 && func < m->nbFunctions && m->functions[func].codeAdr == c->pc;
  int32_t stack = c->r[15];
  // Ends when the machine stops stepping or when pc becomes 0, the return address of the called
  // function.
  while (regMachineSingleStep(c) && c->pc != 0) {
    int e = entryAtOrAfter(m, c->pc);
    // Only an address where an entry begins can be a stop. Entries of the starting line are passed
    // too, so a loop written on one line is stepped through as a whole.
    if (e < 0 || m->lines[e].codeAdr != c->pc || m->lines[e].line == line) continue;
    // When stepping over from a stack of 900, a recursive call at 880 fails the test and runs on;
    // back at 900 the next line stops.
    if (into || (m->lines[e].func == func && (atEntry || c->r[15] >= stack))) break;
  }
  refreshAll();
  return commandResult();
}

static int stepInto(grObjDef *) { return stepLines(1); }
static int stepOver(grObjDef *) { return stepLines(0); }

// Lets the machine run until it stops by itself, then shows where it stands. The Run button and F5
// both come here.
int zkDebugWinRunCallback(void) {
  if (!dbg.machine) return 1;
  regMachineRun(&dbg.machine->cpu);
  refreshAll();
  return commandResult();
}

static int runChosen(grObjDef *) { return zkDebugWinRunCallback(); }

static void addBreakpointAt(int line) {
  // Lines count from 1. The 0 that atoi gives for an answer without a number is dropped here.
  if (line >= 1) zkscriptAddBreakpoint(dbg.machine, line);
  refreshBreakpoints();
}

static int addChosen(grObjDef *) {
  char *answer = askString("Add Breakpoint", "Breakpoint line :", "");
  if (answer) addBreakpointAt(atoi(answer));
  gFree(answer);
  return 1;
}

static int delChosen(grObjDef *) {
  scriptMachineDef *m = dbg.machine;
  selectDef *l = &dbg.lists[DBG_BREAKS];
  if (m->nbLineBreakpoints == 0 || l->nbSelected < 1) return 1;
  int i = l->selected[0];
  // The selected row has the same index as the breakpoint. It is checked because a selection may
  // outlast the rows it was made in.
  if (i >= 0 && i < m->nbLineBreakpoints) zkscriptRmBreakpoint(m, m->lineBreakpoints[i].line);
  refreshBreakpoints();
  return 1;
}

static int removeAllChosen(grObjDef *) {
  scriptMachineDef *m = dbg.machine;
  // Removing the first one moves the loop on; a removal that reports failure ends it, as it would
  // otherwise repeat forever.
  while (m->nbLineBreakpoints > 0 && zkscriptRmBreakpoint(m, m->lineBreakpoints[0].line)) {
  }
  refreshBreakpoints();
  return 1;
}

static int assemblerChosen(grObjDef *) {
  asmWinOpen(dbg.machine);
  // Registered again once the assembler window is done, so that later errors come up in this
  // window's box.
  zkScriptRegisterErrorFunc(dbg.machine, zkDebugWinDisplayError, NULL);
  refreshAll();
  return 1;
}

// The call window may have moved pc and the stack, so the locals and the current line are read
// anew. No script code has run, so the globals are left alone.
static int callWindowChosen(grObjDef *) {
  zksFuncWinOpen(dbg.machine);
  refreshLocals();
  refreshCurrentLine();
  if (dbg.window.isOpen) objDraw(&dbg.source);
  return 1;
}

// Removes the window and returns 0 to end the loop; the memory is released by zkscriptDebugWinOpen
// after its loop returns.
static int closeChosen(grObjDef *) {
  if (dbg.window.isOpen) rmWindow(dbg.window.id);
  return 0;
}

static int docChosen(grObjDef *);

void zkDebugWinDisplayError(const char *message, void *) {
  displayWarningMsg("Execution Error", message, "Ok", NULL, NULL);
}

int zkscriptDebugWinId(void) { return dbg.window.isOpen ? dbg.window.id : -1; }
int dbgWinCurrentLine(void) { return dbg.current; }
// The lines belong to the window and last until the list is next refreshed or the window is
// closed.
const char *const *dbgWinListTexts(int which) {
  return which >= 0 && which < 3 && dbg.machine ? (const char *const *)dbg.texts[which] : NULL;
}

static int docChosen(grObjDef *) {
  const char *path = selectFileFiltered("*.html", 1);
  if (path && *path) zkScriptSaveDoc(dbg.machine, path);
  return 1;
}

/* ---- The source display ---- */

static int visibleLines(void) {
  int v = (dbg.source.height - 6) / lineHeight;
  return v < 0 ? 0 : v;
}

// Maps the scroll value to the lines that do not fit: with 200 lines, 30 of them visible, 500
// gives 170 * 500 / 1000 = 85. A source that fits starts at 0.
static int firstShown(void) {
  int v = visibleLines();
  return dbg.nbLines > v ? (int)((long long)(dbg.nbLines - v) * dbg.scrollValue / 1000) : 0;
}

// The scroll bar is not an object of the window. It is placed from the source area before each
// drawing and each event, so it follows a resize without help from layout.
static scrollDef *placeScroll(void) {
  grUserDef *d = &dbg.source;
  dbg.scroll.owner = d->owner;
  dbg.scroll.x = d->x + d->width - DBG_SCROLL_WIDTH - 2;
  dbg.scroll.y = d->y + 2;
  dbg.scroll.width = DBG_SCROLL_WIDTH;
  dbg.scroll.height = d->height - 4;
  dbg.scroll.value = dbg.scrollValue;
  return &dbg.scroll;
}

static void sourceDisplayDraw(grObjDef *widget) {
  grUserDef *d = (grUserDef *)widget;
  if (!grDrawBegin(d)) return;
  int right = d->x + d->width - DBG_SCROLL_WIDTH - 3, bottom = d->y + d->height - 3;
  drawDownBox(d->x, d->y, d->width, d->height);
  setColor(grWhite);
  putRectangle(d->x + 2, d->y + 2, right, bottom);
  setClipRectangle(d->x + 2, d->y + 2, right, bottom);
  int v = visibleLines(), first = firstShown();
  // maxLen is the longest line of the source, so any line fits with its zero. Without memory the
  // text is skipped and the rest is still drawn.
  char *line = (char *)gMalloc(dbg.maxLen + 1);
  for (int i = first; line && i < dbg.nbLines && i < first + v; i++) {
    int base = d->y + 3 + (i - first + 1) * lineHeight, middle = base - lineHeight / 2 - 2;
    const char *start = dbg.lines[i].start, *end = strchr(start, '\n');
    int len = end ? (int)(end - start) : (int)strlen(start);
    // Copied because the lines in dbg.text end in a line feed, while putString needs a terminated
    // string.
    memcpy(line, start, len);
    line[len] = '\0';
    setColor(grBlack);
    putString(line, d->x + 10, base - 3);
    if (dbg.lines[i].breakpoint) {
      setColor(24);
      putDisc(d->x + 5, middle, 4, 4);
    }
    if (i == dbg.current) grPutRaster(&asmPcArrow, d->x + 1, middle - 4);
  }
  gFree(line);
  // The clip is lifted before the scroll bar is drawn, as the bar lies to the right of the clipped
  // area.
  setClipRectangle(0, 0, 0, 0);
  vScrollDraw(placeScroll());
  grDrawEnd(d);
}

static int scrollMoved(grObjDef *bar) {
  // The value must be kept in dbg, since placeScroll overwrites the one in the bar.
  dbg.scrollValue = ((scrollDef *)bar)->value;
  objDraw(&dbg.source);
  return 1;
}

int sourceDisplayEvent(int type, int x, int y, int key, grObjDef *widget) {
  grUserDef *d = (grUserDef *)widget;
  scrollDef *bar = placeScroll();
  if (x >= bar->x) {
    bar->callback = scrollMoved;
    return vScrollEvent(type, x, y, key, bar);
  }
  if (type == grEvButton2Up && x <= d->x + DBG_MARGIN) {
    int line = (y - (d->y + 3)) / lineHeight + 1 + firstShown();
    addBreakpointAt(line);
  }
  return 1;
}

// Makes a cleaned copy of the source and an index of its lines. On success the caller owns both
// blocks and returns 1; on failure it returns 0 with null pointers and zero counts. maxLen is
// measured after tabs are widened, as the drawing buffer is sized by it.
int dbgSourceLines(const char *bytes, size_t size, char **text, dbgLineDef **lines, int *count, int *maxLen) {
  *text = NULL;
  *lines = NULL;
  *count = *maxLen = 0;
  /* Each byte gives at most four (a tab), and the end one more. */
  if (size > ((size_t)INT32_MAX - 1) / 4) return 0;
  char *out = (char *)gMallocArray(size * 4 + 1, 1);
  if (!out) return 0;
  int len = 0;
  for (size_t i = 0; i < size; i++) {
    const char c = bytes[i];
    // Zero bytes are dropped because the string functions below would take them for the end of the
    // text.
    if (c == '\r' || c == '\0') continue;
    if (c == '\t') {
      memcpy(out + len, "    ", 4);
      len += 4;
    } else {
      out[len++] = c;
    }
  }
  out[len] = '\0';
  // One more line than line feeds, less one if the text ends in a line feed: "a\nb" and "a\nb\n"
  // both give 2. An empty source gives one empty line.
  int n = 1;
  for (int i = 0; i < len; i++) n += out[i] == '\n';
  if (len > 0 && out[len - 1] == '\n') n--;
  dbgLineDef *found = (dbgLineDef *)gMallocArray((n > 0 ? n : 1), sizeof(dbgLineDef));
  if (!found) {
    gFree(out);
    return 0;
  }
  const char *p = out;
  for (int i = 0; i < n; i++) {
    found[i].start = p;
    found[i].breakpoint = 0;
    const char *end = strchr(p, '\n');
    int l = end ? (int)(end - p) : (int)strlen(p);
    if (l > *maxLen) *maxLen = l;
    p += l + (end != NULL);
  }
  *text = out;
  *lines = found;
  *count = n;
  return 1;
}

/* Reads the source (see dbgSourceLines). Leaves the display empty when the
   file cannot be read. */
static void readSource(const char *path) {
  /* Only a regular file: a FIFO in its place never holds the debugger. */
  size_t size = 0;
  unsigned char *bytes = loadWholeFile(path, &size);
  if (!bytes) return;
  dbgSourceLines((const char *)bytes, size, &dbg.text, &dbg.lines, &dbg.nbLines, &dbg.maxLen);
  gFree(bytes);
}

/* ---- The window ---- */

static void layout(int w, int h) {
  // The source takes about two thirds of the width, the lists the rest. At 780 by 430, column is
  // 500, c is 520, listWidth is 250 and b, the height of each list, is 83.
  int column = (w - 30) / 3 * 2, c = column + 20, listWidth = w - c - 10, b = (h - 60) / 3 - 40;
  grUserDef *src = &dbg.source;
  src->x = 10;
  src->y = 40;
  src->width = column;
  src->height = h - 100;
  buttonDef *row[5] = {&dbg.next, &dbg.over, &dbg.toCursor, &dbg.run, &dbg.call};
  for (int i = 0; i < 5; i++) {
    row[i]->x = 10 + 90 * i;
    row[i]->y = h - 50;
    row[i]->width = i < 4 ? 80 : 70;
    row[i]->height = 20;
  }
  dbg.status.x = 0;
  dbg.status.y = h - 21;
  dbg.status.width = w - 1;
  dbg.status.height = 20;
  int labelY[3] = {10, b + 60, 2 * b + 85};
  for (int i = 0; i < 3; i++) {
    dbg.labels[i].x = c;
    dbg.labels[i].y = labelY[i];
    dbg.labels[i].width = listWidth;
    dbg.labels[i].height = 15;
    dbg.lists[i].x = c;
    dbg.lists[i].y = labelY[i] + 15;
    dbg.lists[i].width = listWidth;
    dbg.lists[i].height = b;
  }
  int bx[3] = {c, c + 60, c + 120}, bw[3] = {50, 50, 80};
  buttonDef *bps[3] = {&dbg.add, &dbg.del, &dbg.removeAll};
  for (int i = 0; i < 3; i++) {
    bps[i]->x = bx[i];
    bps[i]->y = b + 30;
    bps[i]->width = bw[i];
    bps[i]->height = 20;
  }
  dbg.bar.width = w;
}

static void resized(int w, int h) { layout(w, h); }

static int keyPressed(int key) {
  int r;
  if (key == grKeyF1 + 4)
    r = zkDebugWinRunCallback();
  else if (key == grKeyF1 + 5)
    r = stepLines(0);
  else if (key == grKeyF1 + 6)
    r = stepLines(1);
  else
    return 0;
  // 0 already says that the key is not used here, so a command that ends the loop is reported as
  // -1.
  return r ? 1 : -1;
}

static void button(buttonDef *b, const char *text, grCallbackFn callback) {
  *b = buttonDef();
  b->type = grButton;
  b->owner = &dbg.window;
  b->text = text;
  b->callback = callback;
}

static void menuItem(int i, const char *text, grCallbackFn callback) {
  dbg.file.items[i] = {text, MENU_ITEM_NORMAL, callback, NULL, NULL};
}

static void build(void) {
  grWindowDef *win = &dbg.window;
  // dbg outlives each window, so every widget is reset before it is filled in. Positions are lost
  // with that, which is why layout has to come after all the resets.
  dbg.file = menuDef();
  dbg.file.type = grMenu;
  dbg.file.title = "File";
  int n = 0;
  menuItem(n++, "Assembler ...", assemblerChosen);
  const char *dev = getenv("ZKDEV");
  // The documentation item appears only with ZKDEV set to TRUE and a script that has documentation
  // text.
  if (dev && strcmp(dev, "TRUE") == 0 && dbg.machine->doc && dbg.machine->doc[0])
    menuItem(n++, "Generate Documentation ...", docChosen);
  menuItem(n++, NULL, emptyCallback);
  menuItem(n++, "Close", closeChosen);
  dbg.file.nbItems = n;
  dbg.bar = menuBarDef();
  dbg.bar.type = grMenuBar;
  dbg.bar.owner = win;
  dbg.bar.height = 24;
  dbg.bar.spacing = 8;
  menuBarAdd(&dbg.bar, &dbg.file);

  button(&dbg.next, "Next (F7)", stepInto);
  button(&dbg.over, "Next{} (F6)", stepOver);
  button(&dbg.toCursor, "to Cursor", emptyCallback);
  button(&dbg.run, "Run (F5)", runChosen);
  button(&dbg.call, "Call ...", callWindowChosen);
  button(&dbg.add, "Add", addChosen);
  button(&dbg.del, "Del", delChosen);
  button(&dbg.removeAll, "Remove All", removeAllChosen);
  const char *labels[3] = {"Breakpoints :", "Global Variables :", "Local Variables :"};
  for (int i = 0; i < 3; i++) {
    dbg.labels[i] = promptDef();
    dbg.labels[i].type = grPrompt;
    dbg.labels[i].owner = win;
    dbg.labels[i].text = labels[i];
    dbg.lists[i] = selectDef();
    dbg.lists[i].type = grSelect;
    dbg.lists[i].owner = win;
    dbg.lists[i].selected = SELECT_INITIAL(0);
    dbg.lists[i].callback = emptyCallback;
  }
  dbg.source = grUserDef();
  dbg.source.type = grUser;
  dbg.source.owner = win;
  dbg.source.eventFn = sourceDisplayEvent;
  dbg.source.drawFn = sourceDisplayDraw;
  dbg.scroll = scrollDef();
  dbg.scroll.type = grVScroll;
  dbg.status = textDef();
  dbg.status.type = grText;
  dbg.status.owner = win;
  dbg.statusText[0] = '\0';
  dbg.status.text = dbg.statusText;
  layout(DBG_WIDTH, DBG_HEIGHT);

  grObjDef *objects[] = {&dbg.source,    &dbg.next,      &dbg.over,     &dbg.toCursor, &dbg.run,       &dbg.call,
                         &dbg.labels[0], &dbg.lists[0],  &dbg.add,      &dbg.del,      &dbg.removeAll, &dbg.labels[1],
                         &dbg.lists[1],  &dbg.labels[2], &dbg.lists[2], &dbg.status,   &dbg.bar};
  for (grObjDef *o : objects) addObject(win, o);
}

/* zkScriptRunFunc's way while the window is open: the call waits in the
   window until its function returns to code address 0. When the window
   is closed meanwhile, the call finishes without breakpoints. */
static void runWaiting(scriptMachineDef *m) {
  if (dbg.window.isOpen && dbg.machine == m) {
    // A count rather than a flag, as a command given in this loop may start another waiting call.
    dbg.waiting++;
    refreshAll();
    mainBlockLoop();
    dbg.waiting--;
  }
  // Still not 0 when the window was closed before the function returned, or when the window
  // belongs to another machine; the caller needs the function finished either way.
  if (m->cpu.pc != 0) regMachineRunNoBreak(&m->cpu);
}

// Blocks until the window is closed. It does nothing without a machine or while another debug
// window is in use.
void zkscriptDebugWinOpen(scriptMachineDef *m, const char *path) {
  if (!m || dbg.machine) return;
  /* The compile messages, errors keeping the window closed. */
  char messages[DBG_MESSAGES_MAX] = "";
  int errors = 0, any = 0;
  for (listDef *node = m->messages; node; node = node->next) {
    const char *text = (const char *)node->element;
    if (!text) continue;
    any = 1;
    // Any message without the word "Warning" in it counts as an error.
    errors |= strstr(text, "Warning") == NULL;
    appendf(messages, sizeof messages, "%s\n", text);
  }
  if (errors) {
    displayWarningMsg("Error", messages, "Ok", NULL, NULL);
    return;
  }
  // Set before build and the refreshes, which all read the machine through dbg.
  dbg.machine = m;
  zkScriptRegisterErrorFunc(m, zkDebugWinDisplayError, NULL);
  m->debugging = 1;
  m->debugRun = runWaiting;
  dbg.current = -1;
  dbg.scrollValue = 0;
  build();
  // The source must be read before the breakpoints and the current line are refreshed, since the
  // dots are set in its lines and the scroll value depends on their number.
  readSource(path);
  refreshGlobals();
  refreshBreakpoints();
  refreshCurrentLine();
  grWindowDef *win = &dbg.window;
  win->keyFn = keyPressed;
  win->resizeFn = resized;
  win->closeFn = NULL;
  // If the window cannot be added, the loop is skipped and the cleanup below still runs.
  if (addWindow(win, 4, 4, "zkScript Debug Window", DBG_WIDTH, DBG_HEIGHT)) {
    if (any) displayWarningMsg("Error", messages, "Ok", NULL, NULL);
    mainBlockLoop();
  }
  m->debugging = 0;
  cleanWindow(win);
  menuBarRemoveAll(&dbg.bar);
  for (int i = 0; i < 3; i++) {
    // The starting value set by build is not freed; the counts tell whether the list has held a
    // selection of its own.
    if (dbg.lists[i].nbSelected > 0 || dbg.lists[i].maxSelected > 0) gFree(dbg.lists[i].selected);
    dbg.lists[i].selected = NULL;
    dbg.lists[i].items = NULL;
    freeTexts(dbg.texts[i]);
    dbg.texts[i] = NULL;
  }
  gFree(dbg.lines);
  gFree(dbg.text);
  dbg.lines = NULL;
  dbg.text = NULL;
  dbg.nbLines = dbg.maxLen = 0;
  // Cleared last, as this is what allows the window to be opened again.
  dbg.machine = NULL;
}
