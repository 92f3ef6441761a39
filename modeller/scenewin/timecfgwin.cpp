/* The "Time Configuration" dialog. */
#include "timecfgwin.h"

#include <stdio.h>

#include "animtree.h"
#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "zkbe_main.h"

// One static set of records serves each opening: timeCfgWinInit refills the fields, prompts and
// buttons, and the callback and timeCfgWinOpen share timeAccepted.
static grWindowDef timeWindow;
static inputDef framesInput, rateInput;
static promptDef framesPrompt, ratePrompt;
static buttonDef timeOk, timeCancel;
static int timeAccepted;

static void place(grObjDef *object, int type, int x, int y, int width, int height) {
  placeObject(object, &timeWindow, type, x, y, width, height);
}

static int timeClose(grObjDef *button) {
  // Both buttons share this callback and are told apart by address: timeOk sets 1, timeCancel 0.
  timeAccepted = button == &timeOk;
  rmWindow(timeWindow.id);
  return 0;
}

// Starts from a fresh record, so typing left over from a cancelled opening is gone; the text is
// then the current value in decimal, bounded by GR_INPUT_SIZE.
static void fillInput(inputDef *input, int y, int height, int value) {
  *input = inputDef();
  place(input, grInput, 170, y, 80, height);
  input->editable = 1;
  input->enterCallback = emptyCallback;
  snprintf(input->text, GR_INPUT_SIZE, "%d", value);
}

static void fillPrompt(promptDef *prompt, int y, const char *text) {
  *prompt = promptDef();
  place(prompt, grPrompt, 10, y, 150, 14);
  prompt->text = text;
}

static void fillButton(buttonDef *button, int x, const char *text) {
  *button = buttonDef();
  place(button, grButton, x, 90, 70, 20);
  button->text = text;
  button->callback = timeClose;
}

void timeCfgWinInit(void) {
  fillInput(&framesInput, 9, 20, animTime.frameCount);
  fillInput(&rateInput, 44, 22, animTime.framesPerSecond);
  fillPrompt(&framesPrompt, 10, "Num. Frames :");
  fillPrompt(&ratePrompt, 45, "Num. Frame per sec. :");
  fillButton(&timeOk, 10, "Ok");
  fillButton(&timeCancel, 90, "Cancel");
}

void timeCfgWinOpen(void) {
  timeCfgWinInit();
  // Cleared before the window runs, so a failed addWindow or an end without "Ok" counts as a
  // cancel and leaves animTime alone.
  timeAccepted = 0;
  addObject(&timeWindow, &framesInput);
  addObject(&timeWindow, &rateInput);
  addObject(&timeWindow, &framesPrompt);
  addObject(&timeWindow, &ratePrompt);
  addObject(&timeWindow, &timeOk);
  addObject(&timeWindow, &timeCancel);
  timeWindow.keyFn = NULL;
  timeWindow.resizeFn = NULL;
  timeWindow.closeFn = NULL;
  if (addWindow(&timeWindow, CENTERED, CENTERED, "Time Configuration", 260, 120)) mainBlockLoop();
  cleanWindow(&timeWindow);
  // The typed texts are read just here, after the modal loop has ended.
  if (timeAccepted) animTimeConfigure(&animTime, framesInput.text, rateInput.text);
}
