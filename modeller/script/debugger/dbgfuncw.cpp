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

#define FUNC_WIDTH 400
#define FUNC_HEIGHT 280
#define FUNC_ROWS 8

static struct {
  scriptMachineDef *machine;
  grWindowDef window;
  promptDef functionLabel;
  comboDef functions;
  const char **names; /* the function table's names, ended by null; owned array */
  groupDef parameters;
  promptDef labels[FUNC_ROWS];
  char labelTexts[FUNC_ROWS][64];
  inputDef inputs[FUNC_ROWS];
  buttonDef call, cancel;
} fw;

static int closeWindow(void) {
  if (fw.window.isOpen) rmWindow(fw.window.id);
  return 0;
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
      snprintf(fw.labelTexts[i], sizeof fw.labelTexts[i], "%s (%s) :", p->name,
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
    case ZKS_BOOL:
      *word = strcmp(text, "FALSE") != 0;
      return 1;
    case ZKS_CHAR:
      *word = (unsigned char)text[0];
      return 1;
    case ZKS_INT:
      *word = (int32_t)strtol(text, NULL, 10);
      return 1;
    case ZKS_FLOAT:
      *word = zksToWord((float)strtod(text, NULL));
      return 1;
    default:
      return 0;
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

template <class T>
static T *placed(T *o, int type, int x, int y, int w, int h) {
  *o = T();
  o->type = (unsigned char)type;
  o->owner = &fw.window;
  o->x = x;
  o->y = y;
  o->width = w;
  o->height = h;
  return o;
}

void zksFuncWinOpen(scriptMachineDef *m) {
  if (!m || fw.machine) return;
  fw.machine = m;
  int n = m->nbFunctions;
  fw.names = n > 0 ? (const char **)gMalloc((n + 1) * (int)sizeof(char *)) : NULL;
  if (fw.names) {
    for (int i = 0; i < n; i++) fw.names[i] = m->functions[i].name;
    fw.names[n] = NULL;
  }
  int w = FUNC_WIDTH, h = FUNC_HEIGHT, a = (w - 15) / 2, c = (h - 40) / 2 - 17;
  placed(&fw.functionLabel, grPrompt, 5, c, a, 15)->text = "Function :";
  placed(&fw.functions, grCombo, 5, c + 15, a, 20)->items = fw.names;
  fw.functions.current = 0;
  fw.functions.callback = functionChosen;
  placed(&fw.parameters, grGroup, a + 10, 5, a, h - 35)->title = "Parameters";
  /* The inputs start after the longest label a parameter row can get. */
  int labelWidth = 0;
  for (int i = 0; i < n; i++)
    for (int p = 0; p < m->functions[i].nbParams && p < FUNC_ROWS; p++) {
      char text[64];
      const scriptVarEntryDef *v = &m->functions[i].params[p];
      snprintf(text, sizeof text, "%s (%s) :", v->name, v->type && v->type->name ? v->type->name : "");
      int tw, th;
      stringSize(text, &tw, &th);
      if (tw > labelWidth) labelWidth = tw;
    }
  int inputX = a + 20 + labelWidth + 5, inputWidth = a + 10 + a - 8 - inputX;
  if (inputWidth < 40) inputWidth = 40;
  for (int i = 0; i < FUNC_ROWS; i++) {
    placed(&fw.labels[i], grPrompt, a + 18, 20 + 25 * i, labelWidth + 2, 20)->text = fw.labelTexts[i];
    placed(&fw.inputs[i], grInput, inputX, 20 + 25 * i, inputWidth, 20)->enterCallback = emptyCallback;
  }
  placed(&fw.call, grButton, 5, h - 25, 70, 20)->text = "Call";
  fw.call.callback = callChosen;
  placed(&fw.cancel, grButton, 80, h - 25, 70, 20)->text = "Cancel";
  fw.cancel.callback = cancelChosen;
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
  win->resizeFn = NULL;
  win->closeFn = NULL;
  if (addWindow(win, 4, 4, "Function Call", FUNC_WIDTH, FUNC_HEIGHT)) mainBlockLoop();
  cleanWindow(win);
  gFree(fw.names);
  fw.names = NULL;
  fw.machine = NULL;
}
