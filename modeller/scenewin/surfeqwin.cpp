/* The "Surface Equation" window. */
#include "surfeqwin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "grbutton.h"
#include "grframe.h"
#include "grinput.h"
#include "grstatic.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* The six number fields in record order: x min, x max, x step, y min,
   y max, y step, with their labels, places and first texts. */
typedef struct {
  const char *label;
  // The label's place. The input sits 20 below it at the same x.
  int x, y;
  const char *text;
} numberFieldDef;

// The opening and the final reading go through the inputs in this same order. Reordering the rows
// means reordering the number arrays in surfaceEquationWinOpen too.
static const numberFieldDef numberFields[6] = {{"x min :", 30, 70, "-10"},  {"x max :", 170, 70, "10"},
                                               {"x step :", 310, 70, "1"},  {"y min :", 30, 130, "-10"},
                                               {"y max :", 170, 130, "10"}, {"y step :", 310, 130, "1"}};

static grWindowDef surfaceWindow;
static promptDef zLabel, numberLabels[6];
static inputDef expressionInput, numberInputs[6];
static buttonDef okButton, cancelButton;
// The first says that the widgets exist, the second carries the outcome from the callbacks to the
// blocked opening, and the third turns away a nested opening.
static int built, confirmed, open;

static void place(grObjDef *object, int type, int x, int y, int width, int height) {
  placeObject(object, &surfaceWindow, type, x, y, width, height);
}

static void fillInput(inputDef *input, int x, int y, int width, int height, const char *text) {
  *input = inputDef();
  place(input, grInput, x, y, width, height);
  input->editable = 1;
  input->enterCallback = emptyCallback;
  // The copy is bounded by the size of the field's text, so a longer one is cut.
  strCopyBounded(input->text, text, GR_INPUT_SIZE);
}

static void fillLabel(promptDef *label, int x, int y, const char *text) {
  *label = promptDef();
  place(label, grPrompt, x, y, 20, 14);
  label->text = text;
}

static void fillButton(buttonDef *button, int x, const char *text, grCallbackFn callback) {
  *button = buttonDef();
  place(button, grButton, x, 200, 70, 20);
  button->text = text;
  button->callback = callback;
}

void surfaceEquationWinInit(void) {
  // A second build would put the starting texts back over what was typed at the last opening.
  if (built) return;
  built = 1;
  fillLabel(&zLabel, 10, 20, "z =");
  /* Enter in the expression acts as "Ok" (through the window's keys: the
     field's own callback also runs when it merely loses the focus) */
  fillInput(&expressionInput, 50, 14, 400, 31, "");
  expressionInput.resize = GR_RESIZE_WIDTH;
  for (int i = 0; i < 6; i++) {
    const numberFieldDef *f = &numberFields[i];
    fillLabel(&numberLabels[i], f->x, f->y, f->label);
    fillInput(&numberInputs[i], f->x, f->y + 20, 100, 27, f->text);
  }
  fillButton(&okButton, 20, "Ok", surfaceEquationOkCallback);
  fillButton(&cancelButton, 110, "Cancel", surfaceEquationCancelCallback);
}

void surfaceEquationWinClose(void) { rmWindow(surfaceWindow.id); }

int surfaceEquationOkCallback(grObjDef *) {
  // The outcome is set before the window goes, because surfaceEquationWinOpen reads it once its
  // loop has ended.
  confirmed = 1;
  surfaceEquationWinClose();
  return 0;
}

int surfaceEquationCancelCallback(grObjDef *) {
  confirmed = 0;
  surfaceEquationWinClose();
  return 0;
}

/* Enter in the expression field confirms; other keys go on. */
static int surfaceKey(int key) {
  // Key 13 is Enter. The focus test leaves Enter in a number field to that field.
  if (key != 13 || surfaceWindow.focus != &expressionInput) return 0;
  surfaceEquationOkCallback(&expressionInput);
  return -1;
}

equation3dDef *surfaceEquationWinOpen(const equation3dDef *initial) {
  if (open) return NULL;
  surfaceEquationWinInit();
  // Without a record the fields keep their texts: those of the last closing, or at first the
  // table's -10, 10 and 1.
  if (initial) {
    const float numbers[6] = {initial->xMin, initial->xMax, initial->xStep,
                              initial->yMin, initial->yMax, initial->yStep};
    for (int i = 0; i < 6; i++) snprintf(numberInputs[i].text, GR_INPUT_SIZE, "%g", (double)numbers[i]);
    strCopyBounded(expressionInput.text, initial->expression ? initial->expression : "", GR_INPUT_SIZE);
  }
  expressionInput.cursor = (int)strlen(expressionInput.text); /* typing goes on after the text */
  open = 1;
  // Cleared at each opening, so an earlier Ok can't count for this one. A closing that doesn't go
  // through Ok gives null.
  confirmed = 0;
  addObject(&surfaceWindow, &zLabel);
  addObject(&surfaceWindow, &expressionInput);
  for (int i = 0; i < 6; i++) {
    addObject(&surfaceWindow, &numberLabels[i]);
    addObject(&surfaceWindow, &numberInputs[i]);
  }
  addObject(&surfaceWindow, &okButton);
  addObject(&surfaceWindow, &cancelButton);
  surfaceWindow.keyFn = surfaceKey;
  surfaceWindow.resizeFn = NULL;
  surfaceWindow.closeFn = NULL;
  if (addWindow(&surfaceWindow, CENTERED, CENTERED, "Surface Equation", 520, 230)) {
    setFocus(&surfaceWindow, &expressionInput);
    mainBlockLoop();
  } else {
    confirmed = 0;
  }
  // The window's object list is emptied here and filled again at the next opening. The records and
  // their texts stay.
  cleanWindow(&surfaceWindow);
  open = 0;
  if (!confirmed) return NULL;
  // The record and its expression are separate allocations, and both pass to the caller.
  equation3dDef *eq = (equation3dDef *)gMalloc((int)sizeof(equation3dDef));
  eq->expression = gStrdup(expressionInput.text);
  float *numbers[6] = {&eq->xMin, &eq->xMax, &eq->xStep, &eq->yMin, &eq->yMax, &eq->yStep};
  // Text that doesn't begin with a number gives 0, and trailing characters are ignored: "2.5x"
  // reads as 2.5.
  for (int i = 0; i < 6; i++) *numbers[i] = (float)atof(numberInputs[i].text);
  return eq;
}
