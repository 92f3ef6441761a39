/* The "Level" dialog: a grey level 0 to 255 by a decimal field, a scrollbar and a swatch. */
#include <stdio.h>
#include <stdlib.h>

#include "grbutton.h"
#include "grinput.h"
#include "grscroll.h"
#include "grstatic.h"
#include "paledit.h"
#include "util.h"
#include "zkbe_main.h"

// Lets the user set one grey level through a field or a scrollbar that stay in step. Both
// callbacks store their input in level and call refresh, which rewrites the swatch, the field and
// the bar from it. levelWinOpen builds the objects, runs the window modally and returns level, so
// this one static record carries the result as well as the widgets.
static struct {
  grWindowDef window;
  promptDef label;
  imageDef swatch;
  scrollDef bar;
  inputDef field;
  buttonDef ok, cancel;
  unsigned char level;   /* the level shown */
  unsigned char opening; /* the level the dialog opened on */
  int busy;
} levelWin;

/* The swatch, the field and the scrollbar show the level. */
static void refresh(void) {
  // Multiplying by 0x010101 copies the level into all three channels: 0x80 gives 0x808080.
  fillRaster(levelWin.swatch.raster, levelWin.level * 0x010101);
  snprintf(levelWin.field.text, sizeof levelWin.field.text, "%d", levelWin.level);
  levelWin.field.cursor = levelWin.field.scroll = 0;
  levelWin.bar.value = levelWin.level * 1000 / 255;
  // levelWinOpen calls this before the window exists, when only the values are to be set.
  if (!levelWin.window.isOpen) return;
  objDraw(&levelWin.swatch);
  objDraw(&levelWin.field);
  objDraw(&levelWin.bar);
}

static int barMoved(grObjDef *) {
  // Both scale conversions truncate, so the bar settles on the level's own position: 500 gives
  // level 127, and refresh moves the bar to 498.
  levelWin.level = (unsigned char)(insideDomain(levelWin.bar.value, 0, 1000) * 255 / 1000);
  refresh();
  return 1;
}

/* The decimal number the text begins with (blanks and a sign allowed, 0
   when there is none), brought into 0 to 255. */
static int fieldEntered(grObjDef *) {
  long typed = strtol(levelWin.field.text, NULL, 10);
  // Clamping comes before the narrowing cast, which would otherwise wrap 256 to 0.
  levelWin.level = (unsigned char)(typed < 0 ? 0 : typed > 255 ? 255 : typed);
  refresh();
  return 1;
}

static int answer(grObjDef *button) {
  // Cancel puts the opening level back; Ok leaves level as it stands, so no separate result flag
  // is needed.
  if (button == &levelWin.cancel) levelWin.level = levelWin.opening;
  rmWindow(levelWin.window.id);
  return 0;
}

static void head(grObjDef *o, int type, int x, int y, int w, int h) {
  o->type = (unsigned char)type;
  o->owner = &levelWin.window;
  o->x = x, o->y = y, o->width = w, o->height = h;
}

// Each object is reset to its defaults first, because the static record still holds the values of
// the previous run.
static void build(void) {
  levelWin.label = promptDef();
  head(&levelWin.label, grPrompt, 10, 13, 20, 14);
  levelWin.label.text = "Level :";
  levelWin.field = inputDef();
  head(&levelWin.field, grInput, 65, 11, 70, 20);
  levelWin.field.editable = 1;
  levelWin.field.enterCallback = fieldEntered;
  levelWin.swatch = imageDef();
  head(&levelWin.swatch, grImage, 246, 10, 20, 20);
  levelWin.swatch.raster = newRaster(20, 20, 0);
  levelWin.bar = scrollDef();
  head(&levelWin.bar, grHScroll, 10, 40, 257, 15);
  levelWin.bar.callback = barMoved;
  levelWin.ok = buttonDef();
  head(&levelWin.ok, grButton, 10, 70, 70, 20);
  levelWin.ok.text = "Ok";
  levelWin.ok.callback = answer;
  // The copy shares the place, size and callback of Ok; answer tells the two apart by address.
  levelWin.cancel = levelWin.ok;
  levelWin.cancel.x = 90;
  levelWin.cancel.text = "Cancel";

  grWindowDef *win = &levelWin.window;
  grObjDef *order[] = {&levelWin.label, &levelWin.swatch, &levelWin.bar,
                       &levelWin.field, &levelWin.ok,     &levelWin.cancel};
  for (grObjDef *o : order) addObject(win, o);
  win->fixedSize = 1;
  win->keyFn = NULL;
  win->resizeFn = NULL;
  win->closeFn = NULL;
}

int levelWinOpen(int level) {
  level = insideDomain(level, 0, 255);
  if (levelWin.busy) return level;
  levelWin.busy = 1;
  build();
  levelWin.level = levelWin.opening = (unsigned char)level;
  // Needs build first, since it paints into the swatch's raster.
  refresh();
  if (addWindow(&levelWin.window, CENTERED, CENTERED, "Level", 275, 100)) mainBlockLoop();
  cleanWindow(&levelWin.window);
  // build makes a new raster at every opening, so each run must free its own.
  freeRaster(levelWin.swatch.raster);
  levelWin.swatch.raster = NULL;
  levelWin.busy = 0;
  return levelWin.level;
}
