/* The "Function Call" window of the source debugger. */
#include "dbgfuncw.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "askstring.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grinput.h"
#include "grstatic.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "util.h"

#define FUNC_WIDTH 400
#define FUNC_HEIGHT 280
#define FUNC_ROWS 8
/* The narrowest an argument field gets beside a long label, and the width
   the window opens wide enough to give it when the screen allows. */
#define FUNC_FIELD_MIN 60
#define FUNC_FIELD_WANTED 120
/* The frame's inside, left of the labels and right of the fields. */
#define FUNC_FRAME_LEFT 8
#define FUNC_FRAME_RIGHT 8

static struct {
  scriptMachineDef *machine;
  grWindowDef window;
  promptDef functionLabel;
  comboDef functions;
  const char **names; /* the function table's names, ended by null; owned array */
  groupDef parameters;
  promptDef labels[FUNC_ROWS];
  char labelTexts[FUNC_ROWS][64]; /* whole */
  char labelShown[FUNC_ROWS][64]; /* cut to the labels' column */
  int longestLabel;               /* the widest label any function's rows get */
  int labelColumn;                /* the width the labels have in this window */
  inputDef inputs[FUNC_ROWS];
  buttonDef call, cancel;
} fw;

static int closeWindow(void) {
  if (fw.window.isOpen) rmWindow(fw.window.id);
  return 0;
}

/* The labels as they fit their column: a longer one ends in "..". */
static void cutLabels(void) {
  int fits = fw.labelColumn / (charWidth > 0 ? charWidth : 1);
  if (fits > 63) fits = 63;
  for (int i = 0; i < FUNC_ROWS; i++) {
    char *shown = fw.labelShown[i];
    snprintf(shown, sizeof fw.labelShown[i], "%s", fw.labelTexts[i]);
    if ((int)strlen(shown) <= fits) continue;
    /* the dots replace whole characters */
    const size_t kept = fits > 2 ? utf8Prefix(shown, (size_t)(fits - 2)) : 0;
    memcpy(shown + kept, "..", 3);
    shown[fits] = '\0';
  }
}

/* Rows for the selected function: its first eight parameters, "Unused" after. */
static void fillRows(void) {
  scriptMachineDef *m = fw.machine;
  int f = fw.functions.current;
  scriptFuncEntryDef *fn = f >= 0 && f < m->nbFunctions ? &m->functions[f] : NULL;
  for (int i = 0; i < FUNC_ROWS; i++) {
    inputDef *in = &fw.inputs[i];
    if (fn && i < fn->nbParams) {
      const scriptVarEntryDef *p = &fn->params[i];
      strFormatBounded(fw.labelTexts[i], sizeof fw.labelTexts[i], "%s (%s) :", p->name,
                       p->type && p->type->name ? p->type->name : "");
      in->text[0] = '\0';
      in->editable = 1;
    } else {
      snprintf(fw.labelTexts[i], sizeof fw.labelTexts[i], "-");
      snprintf(in->text, sizeof in->text, "Unused");
      in->editable = 0;
    }
    in->cursor = in->scroll = 0;
  }
  cutLabels();
  if (fw.window.isOpen) mainRedraw(fw.window.id, 1);
}

static int functionChosen(grObjDef *) {
  fillRows();
  return 1;
}

/* The argument word of a row's text, by the parameter's type; 0 when the
   type is not one of the standard ones. */
static int argumentWord(const scriptTypeDef *type, const char *text, int32_t *word) {
  switch (type ? type->kind : 0) {
    case ZKS_BOOL: *word = strcmp(text, "FALSE") != 0; return 1;
    case ZKS_CHAR: *word = (unsigned char)text[0]; return 1;
    case ZKS_INT: *word = (int32_t)strtol(text, NULL, 10); return 1;
    case ZKS_FLOAT: *word = zksToWord((float)strtod(text, NULL)); return 1;
    default: return 0;
  }
}

static int callChosen(grObjDef *) {
  scriptMachineDef *m = fw.machine;
  regMachineDef *c = &m->cpu;
  int f = fw.functions.current;
  if (f < 0 || f >= m->nbFunctions) return closeWindow();
  scriptFuncEntryDef *fn = &m->functions[f];
  c->r[15] = c->dataSize - 1;
  c->stackBase = c->r[15];
  if (fn->nbParams <= FUNC_ROWS) {
    int32_t words[FUNC_ROWS];
    for (int i = 0; i < fn->nbParams; i++) {
      if (!argumentWord(fn->params[i].type, fw.inputs[i].text, &words[i])) {
        char message[512];
        snprintf(message, sizeof message,
                 "The function %s can not be call, because the parameter %s is not one of the "
                 "standard type.",
                 fn->name, fn->params[i].name);
        displayWarningMsg("Call Error", message, "Ok", NULL, NULL);
        return closeWindow();
      }
    }
    int pushed = 1;
    for (int i = fn->nbParams - 1; i >= 0 && pushed; i--) pushed = zkScriptAddIntParam(m, words[i]);
    if (pushed && zkScriptAddIntParam(m, 0)) c->pc = fn->codeAdr;
  }
  return closeWindow();
}

static int cancelChosen(grObjDef *) { return closeWindow(); }

/* Enter in a field calls (the fields' own commit also runs when they lose
   the focus, which must not call). */
static int keyPressed(int key) {
  if (key != 13) return 0;
  callChosen(NULL);
  return -1;
}

static void place(grObjDef *o, int x, int y, int w, int h) {
  o->x = x;
  o->y = y;
  o->width = w;
  o->height = h;
}

/* A widget of the window, cleared; layOut gives it its place. */
template <class T>
static T *made(T *o, int type) {
  *o = T();
  o->type = (unsigned char)type;
  o->owner = &fw.window;
  return o;
}

/* The half of the window each side takes, for a window w wide. */
static int halfOf(int w) { return (w - 15) / 2; }

/* Lays the window out for w x h: the function list left, the frame right
   with the rows inside it. The labels' column leaves every field at least
   FUNC_FIELD_MIN wide and the fields end inside the frame; labels longer
   than their column are cut. */
static void layOut(int w, int h) {
  int a = halfOf(w), c = (h - 40) / 2 - 17;
  place(&fw.functionLabel, 5, c, a, 15);
  place(&fw.functions, 5, c + 15, a, 20);
  place(&fw.parameters, a + 10, 5, a, h - 35);
  int left = a + 10 + FUNC_FRAME_LEFT, right = a + 10 + a - FUNC_FRAME_RIGHT;
  int column = right - left - 7 - FUNC_FIELD_MIN;
  if (column > fw.longestLabel) column = fw.longestLabel;
  if (column < 0) column = 0;
  fw.labelColumn = column;
  int inputX = left + column + 7;
  for (int i = 0; i < FUNC_ROWS; i++) {
    place(&fw.labels[i], left, 20 + 25 * i, column + 2, 20);
    place(&fw.inputs[i], inputX, 20 + 25 * i, right - inputX, 20);
  }
  place(&fw.call, 5, h - 25, 70, 20);
  place(&fw.cancel, 80, h - 25, 70, 20);
  cutLabels();
}

static void resized(int w, int h) {
  layOut(w, h);
  mainRedraw(fw.window.id, 1);
}

/* Wide enough for the longest label beside a FUNC_FIELD_WANTED field,
   never narrower than FUNC_WIDTH nor wider than the screen. */
static int openingWidth(void) {
  int a = FUNC_FRAME_LEFT + fw.longestLabel + 7 + FUNC_FIELD_WANTED + FUNC_FRAME_RIGHT;
  int w = 2 * a + 15, screenW, screenH;
  getScreenSize(&screenW, &screenH);
  if (screenW > 0 && w > screenW - 20) w = screenW - 20;
  return w < FUNC_WIDTH ? FUNC_WIDTH : w;
}

void zksFuncWinOpen(scriptMachineDef *m) {
  if (!m || fw.machine) return;
  fw.machine = m;
  int n = m->nbFunctions;
  fw.names = n > 0 ? (const char **)gMallocArray((n + 1), sizeof(char *)) : NULL;
  if (fw.names) {
    for (int i = 0; i < n; i++) fw.names[i] = m->functions[i].name;
    fw.names[n] = NULL;
  }
  /* The widest label a parameter row can get: the fields start after it. */
  fw.longestLabel = 0;
  for (int i = 0; i < n; i++)
    for (int p = 0; p < m->functions[i].nbParams && p < FUNC_ROWS; p++) {
      char text[64];
      const scriptVarEntryDef *v = &m->functions[i].params[p];
      strFormatBounded(text, sizeof text, "%s (%s) :", v->name, v->type && v->type->name ? v->type->name : "");
      int tw, th;
      stringSize(text, &tw, &th);
      if (tw > fw.longestLabel) fw.longestLabel = tw;
    }
  made(&fw.functionLabel, grPrompt)->text = "Function :";
  made(&fw.functions, grCombo)->items = fw.names;
  fw.functions.current = 0;
  fw.functions.callback = functionChosen;
  made(&fw.parameters, grGroup)->title = "Parameters";
  for (int i = 0; i < FUNC_ROWS; i++) {
    made(&fw.labels[i], grPrompt)->text = fw.labelShown[i];
    made(&fw.inputs[i], grInput)->enterCallback = emptyCallback;
  }
  made(&fw.call, grButton)->text = "Call";
  fw.call.callback = callChosen;
  made(&fw.cancel, grButton)->text = "Cancel";
  fw.cancel.callback = cancelChosen;
  int width = openingWidth();
  layOut(width, FUNC_HEIGHT);
  fillRows();

  grWindowDef *win = &fw.window;
  addObject(win, &fw.parameters);
  for (int i = 0; i < FUNC_ROWS; i++) {
    addObject(win, &fw.labels[i]);
    addObject(win, &fw.inputs[i]);
  }
  addObject(win, &fw.functionLabel);
  addObject(win, &fw.functions);
  addObject(win, &fw.call);
  addObject(win, &fw.cancel);
  win->keyFn = keyPressed;
  win->resizeFn = resized;
  win->closeFn = NULL;
  if (addWindow(win, 4, 4, "Function Call", width, FUNC_HEIGHT)) mainBlockLoop();
  cleanWindow(win);
  gFree(fw.names);
  fw.names = NULL;
  fw.machine = NULL;
}
