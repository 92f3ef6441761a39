/* displayWarningMsg: a message above one to three buttons. */
#include "askstring.h"

#include "grbutton.h"
#include "grstatic.h"
#include "zkbe_main.h"

static grWindowDef warnWindow;
static buttonDef warnButtons[3];
static textDef warnText;
static int warnCount;  /* buttons shown */
static int warnSum;    /* their widths together */
static int warnResult; /* 1, 2 or 3 once a button was pressed */
static int warnBusy;

static int warnPress(grObjDef *button) {
  warnResult = (int)((buttonDef *)button - warnButtons) + 1;
  rmWindow(warnWindow.id);
  return 0;
}

/* The buttons evenly spaced along the bottom of a window of that width, on
   the row at y. */
static void placeButtons(int width, int y) {
  int gap = (width - warnSum) / (warnCount + 1), x = gap;
  for (int i = 0; i < warnCount; i++) {
    warnButtons[i].x = x;
    warnButtons[i].y = y;
    x += warnButtons[i].width + gap;
  }
}

/* The layout at any window size: the text above, the buttons 30 pixels
   above the bottom edge. */
static void warnResize(int width, int height) {
  warnText.x = 10;
  warnText.y = 10;
  warnText.width = width - 20;
  warnText.height = height - 50;
  placeButtons(width, height - 30);
}

int displayWarningMsg(const char *title, const char *message, const char *first, const char *second,
                      const char *third) {
  if (!first) return -1;
  if (warnBusy) return 0;
  warnBusy = 1;
  const char *labels[3] = {first, second, second ? third : NULL};
  warnCount = !second ? 1 : !third ? 2 : 3;
  warnSum = 0;
  for (int i = 0; i < warnCount; i++) {
    buttonDef *b = &warnButtons[i];
    *b = buttonDef();
    b->type = grButton;
    b->owner = &warnWindow;
    int tw, th;
    stringSize(labels[i], &tw, &th);
    b->width = tw + 10 > 70 ? tw + 10 : 70;
    b->height = 20;
    b->text = labels[i];
    b->callback = warnPress;
    warnSum += b->width;
  }
  int width = 40 + warnSum > 310 ? 40 + warnSum : 310;

  warnText = textDef();
  warnText.type = grText;
  warnText.owner = &warnWindow;
  warnText.x = 10;
  warnText.y = 10;
  warnText.width = width - 20;
  warnText.text = message;
  int lines = textNbLines(&warnText);
  placeButtons(width, lines * lineHeight + 20);
  for (int i = 0; i < warnCount; i++) addObject(&warnWindow, &warnButtons[i]);
  addObject(&warnWindow, &warnText);

  warnResult = 0;
  warnWindow.keyFn = NULL;
  warnWindow.resizeFn = warnResize;
  warnWindow.closeFn = NULL;
  if (addWindow(&warnWindow, CENTERED, CENTERED, title, width, lines * lineHeight + 50)) mainBlockLoop();
  cleanWindow(&warnWindow);
  warnBusy = 0;
  return warnResult;
}
