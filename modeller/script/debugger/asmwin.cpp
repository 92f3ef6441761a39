/* The machine-level debug window "ASM": listing, registers, data memory and
   single-instruction stepping. */
#include "asmwin.h"

#include <stdio.h>
#include <string.h>

#include "askstring.h"
#include "grbutton.h"
#include "grframe.h"
#include "grinput.h"
#include "grmenu.h"
#include "grscroll.h"
#include "grstatic.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "util.h"

// Drives one modal window on one script machine, with all state in the static asmWin record.
// asmWinOpen builds the widgets, disassembles the code into the listing, points the data display
// at the machine's memory and blocks in the main loop; once that returns it releases the listing
// and clears the machine pointer. In between, asmWinNextCallback runs one instruction, moves the
// listing's cursor to the pc, rewrites the register texts and redraws. Both displays share the
// frame and scroll bar helpers and keep their scroll position in thousandths.
#define ASM_WIDTH 805
#define ASM_HEIGHT 560
#define ASM_SCROLL_WIDTH 15
// The listing ends at the first instruction address that holds this word, which is itself shown as
// the last line.
#define ASM_END_WORD 0xff0000u

static int pcArrowPixels[9 * 9];

/* Rows of the arrow, X red and . transparent. */
static const char *const pcArrowRows[9] = {"....X....", "....XX...", "XXXXXXX..", "XXXXXXXX.", "XXXXXXXXX",
                                           "XXXXXXXX.", "XXXXXXX..", "....XX...", "....X...."};

// Returns the array it fills so that the initialiser of asmPcArrow can call it; the pixels are
// thus set during static initialisation, without a separate call.
static int *fillPcArrow(void) {
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 9; x++) pcArrowPixels[y * 9 + x] = pcArrowRows[y][x] == 'X' ? 0x00FF0000 : -1;
  return pcArrowPixels;
}

const rasterDef asmPcArrow = {9, 9, fillPcArrow()};

/* The window's state. */
static struct {
  scriptMachineDef *machine;
  grWindowDef window;
  menuBarDef bar;
  menuDef file;
  grUserDef listing, data;
  scrollDef listScroll, dataScroll;
  asmDataDisplayDef dataRecord;
  groupDef registers;
  promptDef regLabels[17];
  // Room for "R0 :" to "Rf :", four characters and the terminator.
  char regLabelTexts[16][5];
  // Fields 0 to 15 are the registers, 16 is the flag.
  inputDef regFields[17];
  buttonDef next, jump, run;
} asmWin;

/* ---- Scrolled text displays ---- */

/* Visible lines of a display of the given height. */
static int visibleLines(int height) {
  int v = (height - 6) / lineHeight;
  return v < 0 ? 0 : v;
}

// Maps scroll 0 .. 1000 onto the possible first lines. For 100 lines with 30 visible, scroll 500
// gives 70 * 500 / 1000 = 35, and 1000 gives 70, the last full page. A text that fits starts at 0
// whatever the scroll is.
static int firstShown(int n, int v, int scroll) { return n > v ? (int)((long long)(n - v) * scroll / 1000) : 0; }

/* Places the display's scroll bar at its right edge. */
static scrollDef *displayScroll(grUserDef *d) {
  // The bars are not added to the window as objects. They are placed again from the display's
  // current rectangle at each draw and event, so they follow a resize by themselves.
  scrollDef *bar = d == &asmWin.data ? &asmWin.dataScroll : &asmWin.listScroll;
  bar->owner = d->owner;
  bar->x = d->x + d->width - ASM_SCROLL_WIDTH - 2;
  bar->y = d->y + 2;
  bar->width = ASM_SCROLL_WIDTH;
  bar->height = d->height - 4;
  return bar;
}

/* The sunken frame and white text area; clips to the text area. */
static void displayBegin(grUserDef *d) {
  drawDownBox(d->x, d->y, d->width, d->height);
  setColor(grWhite);
  putRectangle(d->x + 2, d->y + 2, d->x + d->width - ASM_SCROLL_WIDTH - 3, d->y + d->height - 3);
  setClipRectangle(d->x + 2, d->y + 2, d->x + d->width - ASM_SCROLL_WIDTH - 3, d->y + d->height - 3);
  setColor(grBlack);
}

static int redrawOnScroll(grObjDef *bar) {
  // scrollBarEvent stored the display in ownerWord. The bar's value must be copied into the
  // display's record before redrawing, because the draw functions set the bar from that record.
  grUserDef *d = (grUserDef *)bar->ownerWord;
  // The two records have different layouts, so the widget's address decides which type data points
  // to.
  if (d->data)
    *(d == &asmWin.data ? &((asmDataDisplayDef *)d->data)->scroll : &((asmSourceDisplayDef *)d->data)->scroll) =
        ((scrollDef *)bar)->value;
  objDraw(d);
  return 1;
}

/* Events in the scroll bar's column go to it; -1 when the event was
   elsewhere. */
static int scrollBarEvent(int type, int x, int y, int key, grUserDef *d, int scroll) {
  scrollDef *bar = displayScroll(d);
  // Only x is compared, so an event of whatever type right of this edge goes to the bar.
  if (x < bar->x) return -1;
  bar->ownerWord = d;
  bar->callback = redrawOnScroll;
  bar->value = scroll;
  return vScrollEvent(type, x, y, key, bar);
}

/* ---- The listing ---- */

void freeSourceDisplay(asmSourceDisplayDef *listing) {
  if (!listing) return;
  for (int i = 0; i < listing->nbLines; i++) gFree(listing->lines[i].text);
  gFree(listing->lines);
  gFree(listing);
}

static int addLine(asmSourceDisplayDef *s, int *max, scriptMachineDef *m, int32_t adr, int *len) {
  // The array doubles when full: 64, 128, 256 lines. The caller keeps the capacity in max, as the
  // listing stores only the count.
  if (s->nbLines == *max) {
    int grown = *max ? *max * 2 : 64;
    asmLineDef *lines = (asmLineDef *)gReallocArray(s->lines, grown, sizeof(asmLineDef));
    if (!lines) return 0;
    s->lines = lines;
    *max = grown;
  }
  const char *text = regMachineDesassembleInstr(&m->cpu, adr, len);
  char line[96];
  strFormatBounded(line, sizeof line, "0x%08x   %s", (unsigned)adr, text);
  char *copy = gStrdup(line);
  if (!copy) return 0;
  // The count rises only once the text copy exists, so freeSourceDisplay finds an owned text in
  // each counted line.
  s->lines[s->nbLines].codeAdr = adr;
  s->lines[s->nbLines++].text = copy;
  return 1;
}

void asmSrcDisplayGetSource(grUserDef *listing, scriptMachineDef *m) {
  freeSourceDisplay((asmSourceDisplayDef *)listing->data);
  asmSourceDisplayDef *s = (asmSourceDisplayDef *)gMalloc((int)sizeof(asmSourceDisplayDef));
  listing->data = s;
  if (!s) return;
  // Zeroing leaves lines null for the first growth in addLine, and puts cursor and scroll at the
  // top.
  memset(s, 0, sizeof *s);
  int max = 0;
  int32_t adr = 0;
  while (adr < m->cpu.codeSize && m->cpu.code[adr] != ASM_END_WORD) {
    int len = 1;
    if (!addLine(s, &max, m, adr, &len)) return;
    // Moves on by at least one word, so a reported length of 0 cannot hold the loop in place.
    adr += len < 1 ? 1 : len;
  }
  // True when the loop stopped at the end word and not at the end of the code; that word gets a
  // line too.
  if (adr < m->cpu.codeSize) {
    int len;
    addLine(s, &max, m, adr, &len);
  }
}

int asmSrcDisplayLineOf(const asmSourceDisplayDef *listing, int32_t adr) {
  for (int i = 0; i < listing->nbLines; i++)
    if (listing->lines[i].codeAdr >= adr) return i;
  // An empty listing gives -1 here, which asmSrcDisplaySetCursor clamps to 0.
  return listing->nbLines - 1;
}

void asmSrcDisplaySetCursor(grUserDef *listing, int line) {
  asmSourceDisplayDef *s = (asmSourceDisplayDef *)listing->data;
  if (!s) return;
  // The upper bound comes first: for an empty listing it makes the line -1, and the next test
  // brings it back to 0.
  if (line > s->nbLines - 1) line = s->nbLines - 1;
  if (line < 0) line = 0;
  int v = visibleLines(listing->height);
  if (v > s->nbLines) v = s->nbLines;
  if (v < s->nbLines) {
    long long scroll = (long long)(line - v / 2) * 1000 / (s->nbLines - v);
    s->scroll = scroll < 0 ? 0 : scroll > 1000 ? 1000 : (int)scroll;
  }
  s->current = line;
}

void asmSrcDisplayDraw(grObjDef *widget) {
  grUserDef *d = (grUserDef *)widget;
  asmSourceDisplayDef *s = (asmSourceDisplayDef *)d->data;
  if (!grDrawBegin(d)) return;
  displayBegin(d);
  if (s) {
    int v = visibleLines(d->height);
    int first = firstShown(s->nbLines, v, s->scroll);
    for (int i = first; i < s->nbLines && i < first + v; i++) {
      int base = d->y + 3 + (i - first + 1) * lineHeight;
      putString(s->lines[i].text, d->x + 10, base - 3);
      if (i == s->current) grPutRaster(&asmPcArrow, d->x + 1, base - lineHeight / 2 - 4 - 2);
    }
  }
  // The scroll bar lies just right of the text's clip rectangle, so the clip is changed before the
  // bar is drawn.
  setClipRectangle(0, 0, 0, 0);
  scrollDef *bar = displayScroll(d);
  bar->value = s ? s->scroll : 0;
  vScrollDraw(bar);
  grDrawEnd(d);
}

int asmSrcDisplayEvent(int type, int x, int y, int key, grObjDef *widget) {
  grUserDef *d = (grUserDef *)widget;
  asmSourceDisplayDef *s = (asmSourceDisplayDef *)d->data;
  if (!s) return 1;
  int r = scrollBarEvent(type, x, y, key, d, s->scroll);
  if (r >= 0) return r;
  // F10 steps only when the listing receives the key; F7 does so through the window's key
  // function.
  if (type == grEvKey && key == grKeyF10) return asmWinNextCallback(widget);
  return 1;
}

const asmSourceDisplayDef *asmWinListing(void) {
  return asmWin.machine ? (const asmSourceDisplayDef *)asmWin.listing.data : NULL;
}

/* ---- The data display ---- */

void asmDataLineText(char *out, int32_t address, int32_t word) {
  float f;
  // Copies the bits instead of converting the value, so one word reads as hexadecimal, integer and
  // float: word 0x3f800000 at address 5 gives "0x0005   0x3f800000 1065353216 1".
  memcpy(&f, &word, 4);
  snprintf(out, 64, "0x%04x   0x%04x %06d %g", (unsigned)address, (unsigned)word, word, (double)f);
}

void dataDisplayDraw(grObjDef *widget) {
  grUserDef *d = (grUserDef *)widget;
  asmDataDisplayDef *r = (asmDataDisplayDef *)d->data;
  if (!grDrawBegin(d)) return;
  displayBegin(d);
  if (r && r->data) {
    int v = visibleLines(d->height);
    int first = firstShown(r->nbWords, v, r->scroll);
    char line[64];
    for (int i = first; i < r->nbWords && i < first + v; i++) {
      // The words are read from the machine's memory at each draw, so a redraw after a step shows
      // new values without any copying.
      asmDataLineText(line, i, r->data[i]);
      putString(line, d->x + 10, d->y + (i - first + 1) * lineHeight);
    }
  }
  setClipRectangle(0, 0, 0, 0);
  scrollDef *bar = displayScroll(d);
  bar->value = r ? r->scroll : 0;
  vScrollDraw(bar);
  grDrawEnd(d);
}

int dataDisplayEvent(int type, int x, int y, int key, grObjDef *widget) {
  grUserDef *d = (grUserDef *)widget;
  asmDataDisplayDef *r = (asmDataDisplayDef *)d->data;
  if (!r) return 1;
  int result = scrollBarEvent(type, x, y, key, d, r->scroll);
  return result >= 0 ? result : 1;
}

/* ---- The window ---- */

void asmWinDisplayError(const char *message, void *) {
  displayWarningMsg("Execution Error", message, "Ok", NULL, NULL);
}

void asmWinUpdateRegisters(void) {
  scriptMachineDef *m = asmWin.machine;
  if (!m) return;
  for (int i = 0; i < 16; i++) {
    snprintf(asmWin.regFields[i].text, sizeof asmWin.regFields[i].text, "0x%04x", (unsigned)m->cpu.r[i]);
    asmWin.regFields[i].cursor = 0;
  }
  snprintf(asmWin.regFields[16].text, sizeof asmWin.regFields[16].text, "%s", m->cpu.flag ? "TRUE" : "FALSE");
}

int asmWinNextCallback(grObjDef *) {
  scriptMachineDef *m = asmWin.machine;
  if (!m) return 1;
  regMachineSingleStep(&m->cpu);
  asmSourceDisplayDef *s = (asmSourceDisplayDef *)asmWin.listing.data;
  // The pc is read after the step, so the arrow marks the instruction that runs next.
  if (s) asmSrcDisplaySetCursor(&asmWin.listing, asmSrcDisplayLineOf(s, m->cpu.pc));
  asmWinUpdateRegisters();
  if (asmWin.window.isOpen) mainRedraw(asmWin.window.id, 1);
  return 1;
}

int asmWinClose(void) {
  // Only takes the window down; asmWinOpen releases the listing and the machine pointer after its
  // main loop returns.
  if (asmWin.window.isOpen) rmWindow(asmWin.window.id);
  return 0;
}

static int closeChosen(grObjDef *) { return asmWinClose(); }

static int asmWinKey(int key) {
  if (key == grKeyF1 + 6) return asmWinNextCallback(NULL);
  return key == grKeyF1 + 4 || key == grKeyF1 + 5;
}

static void asmWinResize(int width, int height) {
  // Keeps the margins of the initial layout: at 805 x 560 these formulas give the data display 190
  // x 520, the listing height 480 and the buttons y 530, as in asmWinInit. The listing's width and
  // the register group stay fixed.
  asmWin.data.width = width - asmWin.data.x - 10;
  asmWin.data.height = height - asmWin.data.y - 10;
  asmWin.listing.height = height - 80;
  asmWin.next.y = asmWin.jump.y = asmWin.run.y = height - 30;
}

template <class T>
static T *placed(T *o, int type, int x, int y, int w, int h) {
  // Sets the fields that all these widget types share and returns the widget with its own type, so
  // that the caller can set a specific field in the same statement.
  o->type = (unsigned char)type;
  o->owner = &asmWin.window;
  o->x = x;
  o->y = y;
  o->width = w;
  o->height = h;
  return o;
}

void asmWinInit(void) {
  grWindowDef *win = &asmWin.window;
  // The record is static and used again at each opening, so every widget is first assigned a fresh
  // value to drop what the last session left.
  asmWin.file = menuDef();
  asmWin.file.type = grMenu;
  asmWin.file.title = "File";
  asmWin.file.items[0] = {"Close", MENU_ITEM_NORMAL, closeChosen, NULL, NULL};
  asmWin.file.nbItems = 1;
  asmWin.bar = menuBarDef();
  placed(&asmWin.bar, grMenuBar, 0, 0, ASM_WIDTH, 24)->spacing = 8;
  menuBarAdd(&asmWin.bar, &asmWin.file);

  asmWin.listing = grUserDef();
  placed(&asmWin.listing, grUser, 5, 30, 450, 480);
  asmWin.listing.eventFn = asmSrcDisplayEvent;
  asmWin.listing.drawFn = asmSrcDisplayDraw;
  asmWin.listScroll = scrollDef();
  asmWin.listScroll.type = grVScroll;

  asmWin.registers = groupDef();
  placed(&asmWin.registers, grGroup, 465, 30, 130, 445)->title = "Registers";
  for (int i = 0; i < 17; i++) {
    // The last row, 16, starts at 45 + 400 = 445 and ends at 465, inside the group's frame, which
    // ends at 475.
    int y = 45 + i * 25;
    asmWin.regLabels[i] = promptDef();
    if (i < 16) snprintf(asmWin.regLabelTexts[i], sizeof asmWin.regLabelTexts[i], "R%x :", i);
    placed(&asmWin.regLabels[i], grPrompt, 475, y, 40, 20)->text = i < 16 ? asmWin.regLabelTexts[i] : "Flg:";
    asmWin.regFields[i] = inputDef();
    placed(&asmWin.regFields[i], grInput, 515, y, 70, 20)->enterCallback = emptyCallback;
  }

  asmWin.data = grUserDef();
  placed(&asmWin.data, grUser, 605, 30, 190, 520);
  asmWin.data.eventFn = dataDisplayEvent;
  asmWin.data.drawFn = dataDisplayDraw;
  asmWin.data.data = &asmWin.dataRecord;
  asmWin.dataScroll = scrollDef();
  asmWin.dataScroll.type = grVScroll;

  asmWin.next = buttonDef();
  placed(&asmWin.next, grButton, 5, 530, 80, 20)->text = "Next (F7)";
  asmWin.next.callback = asmWinNextCallback;
  asmWin.jump = buttonDef();
  placed(&asmWin.jump, grButton, 90, 530, 80, 20)->text = "Jump (F6)";
  asmWin.jump.callback = emptyCallback;
  asmWin.run = buttonDef();
  placed(&asmWin.run, grButton, 175, 530, 80, 20)->text = "Run (F5)";
  asmWin.run.callback = emptyCallback;

  addObject(win, &asmWin.listing);
  addObject(win, &asmWin.registers);
  for (int i = 0; i < 17; i++) {
    addObject(win, &asmWin.regLabels[i]);
    addObject(win, &asmWin.regFields[i]);
  }
  addObject(win, &asmWin.data);
  addObject(win, &asmWin.next);
  addObject(win, &asmWin.jump);
  addObject(win, &asmWin.run);
  addObject(win, &asmWin.bar);
}

void asmWinOpen(scriptMachineDef *m) {
  // A set machine pointer also means that the window is in use, so a second call returns without
  // touching the first session.
  if (!m || asmWin.machine) return;
  asmWin.machine = m;
  zkScriptRegisterErrorFunc(m, asmWinDisplayError, NULL);
  // Has to come before the listing is filled, because it assigns a fresh listing widget and would
  // lose the pointer to the lines.
  asmWinInit();
  asmWin.dataRecord.nbWords = m->cpu.dataSize;
  asmWin.dataRecord.data = m->cpu.data;
  asmWin.dataRecord.scroll = 0;
  asmSrcDisplayGetSource(&asmWin.listing, m);
  asmWinUpdateRegisters();
  asmSourceDisplayDef *s = (asmSourceDisplayDef *)asmWin.listing.data;
  if (s) asmSrcDisplaySetCursor(&asmWin.listing, asmSrcDisplayLineOf(s, m->cpu.pc));
  grWindowDef *win = &asmWin.window;
  win->keyFn = asmWinKey;
  win->resizeFn = asmWinResize;
  win->closeFn = NULL;
  // When the window cannot be added the loop is skipped, but the clean-up below still runs.
  if (addWindow(win, 4, 4, "ASM", ASM_WIDTH, ASM_HEIGHT)) mainBlockLoop();
  cleanWindow(win);
  menuBarRemoveAll(&asmWin.bar);
  freeSourceDisplay((asmSourceDisplayDef *)asmWin.listing.data);
  asmWin.listing.data = NULL;
  // The memory belongs to the machine, so only the pointer is dropped.
  asmWin.dataRecord.data = NULL;
  asmWin.machine = NULL;
}
