/* The progress window "Process Data": its widgets, its steps and its modal depth. */
#include "gr_done.h"

#include <string.h>

#include "g_altobj.h"
#include "grstatic.h"
#include "util.h"
#include "zkbe_main.h"

#define DONE_WIDTH 200
#define DONE_TEXT_SIZE 1024

static struct {
  int current;
  int total;
  promptDef prompt;
  grUserDef *slide;
  grWindowDef window;
  int built;
  int open; /* between showDoneInit and showDoneEnd */
  char text[DONE_TEXT_SIZE];
} grDone;

static void build(int doneColor, int restColor) {
  grDone.prompt = promptDef();
  grDone.prompt.type = grPrompt;
  grDone.prompt.owner = &grDone.window;
  grDone.prompt.x = 10;
  grDone.prompt.y = 10;
  grDone.prompt.width = 20;
  grDone.prompt.height = 14;
  grDone.prompt.text = grDone.text;
  grObjDef slide = {};
  slide.owner = &grDone.window;
  slide.x = 10;
  slide.y = 50;
  slide.width = 180;
  slide.height = 20;
  grDone.slide = makeSlide(&slide, 0, restColor, doneColor);
  addObject(&grDone.window, grDone.slide);
  addObject(&grDone.window, &grDone.prompt);
  grDone.built = 1;
}

void showDoneInit(int total, int doneColor, int restColor, const char *text) {
  if (!grDone.built) build(doneColor, restColor);
  grDone.total = total;
  grDone.current = 0;
  strCopyBounded(grDone.text, text, DONE_TEXT_SIZE);
  int tw, th;
  stringSize(grDone.text, &tw, &th);
  grDone.prompt.x = (DONE_WIDTH - tw) / 2;
  grDone.window.keyFn = NULL;
  grDone.window.resizeFn = NULL;
  grDone.window.closeFn = NULL;
  if (grDone.open) return; /* already showing: only the text and the count change */
  addWindow(&grDone.window, CENTERED, CENTERED, "Process Data", DONE_WIDTH, 100);
  grDone.open = 1;
  startBlockLoop();
}

void showDone(int done) {
  if (!grDone.built) return;
  grDone.current = done;
  slideDef *slide = (slideDef *)grDone.slide->data;
  /* In 64 bits, so that totals such as file sizes cannot overflow. */
  long long total = grDone.total, value = 1000;
  if (total > 0) value = 1000 - (total - done) * 1000 / total;
  slide->value = value < -1000000 ? -1000000 : value > 1000000 ? 1000000 : (int)value;
  if (getWindow(grDone.window.id)) objDraw(grDone.slide);
  waitRedrawEvent(grDone.window.id);
}

void showDoneEnd(void) {
  if (!grDone.open) return;
  grDone.open = 0;
  /* Unregistered at once, so that the port's later close report finds no
     toolkit window and ends no event loop. */
  rmWindow(grDone.window.id);
  stopBlockLoop();
}
