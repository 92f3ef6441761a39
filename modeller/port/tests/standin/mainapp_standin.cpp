/* The stand-in mainApp: one toolkit window with one user object. */
#include "mainapp.h"
#include "mainapp_standin.h"

#include <stdio.h>
#include <string.h>

#include "graphobj.h"
#include "zkbe_main.h"

// Runs one toolkit window from creation to teardown on the thread that calls mainApp. While
// mainLoop runs, redraws arrive in sceneDraw and input in sceneEvent, and both tell the observer
// before they paint. They share paint, which shows the text that the latest counted event left in
// lastEvent.
standinObserverFunc standinObserver = NULL;

/* Command+Q (0xFE00 + 'q') ends the loop. */
#define QUIT_KEY (0xFE00 + 'q')

static grWindowDef window;
static grUserDef scene;
static int events = 0;
static char lastEvent[64] = "";

static void paint(grObjDef *object) {
  // The drawing and size calls below name no window, so the target must be chosen first.
  setDrawWindow(object->owner->id);
  int maxX = getMaxX(), maxY = getMaxY();
  setColor(215);
  putRectangle(10, 10, maxX - 10, maxY - 10);
  setColor(0);
  putLine(10, 10, maxX - 10, 10);
  putLine(10, maxY - 10, maxX - 10, maxY - 10);
  putLine(10, 10, 10, maxY - 10);
  putLine(maxX - 10, 10, maxX - 10, maxY - 10);
  setColor(5);
  putString("Trelliant", 20, 20 + lineHeight);
  setColor(180);
  putDisc(maxX / 2, maxY / 2, 30, 20);
  setColor(0);
  putEllipse(maxX / 2, maxY / 2, 40, 30);
  setColor(129);
  putString(lastEvent, 20, maxY - 20);
}

static void sceneDraw(grObjDef *object) {
  if (standinObserver) standinObserver(standinDraw, 0, 0, 0, 0);
  paint(object);
}

static int sceneEvent(int type, int x, int y, int key, grObjDef *object) {
  if (standinObserver) standinObserver(standinEvent, type, x, y, key);
  // Zero ends mainLoop; the observer has already seen the key, but it is neither counted nor
  // painted.
  if (type == grEvKey && key == QUIT_KEY) return 0;
  if (type == grEvEnter || type == grEvLeave) return 1;
  events++;
  // Longer text is cut to 63 characters plus the terminator.
  snprintf(lastEvent, sizeof lastEvent, "event %d: type %d at %d, %d key %d", events, type, x, y, key);
  /* Show the newest event at once, as a widget would. */
  paint(object);
  return 1;
}

int mainApp(int argc, char **argv) {
  (void)argc;
  (void)argv;
  // Statics outlive a run, so a second call must start from zero.
  memset(&window, 0, sizeof window);
  memset(&scene, 0, sizeof scene);
  events = 0;
  lastEvent[0] = 0;
  /* The object covers the whole window (inside is strict) and follows its
     size. */
  scene.type = grUser;
  scene.owner = &window;
  scene.x = -1;
  scene.y = -1;
  // Across, -1 + 323 = 322, so strictly inside means columns 0 to 321.
  scene.width = STANDIN_WIDTH + 3;
  scene.height = STANDIN_HEIGHT + 3;
  scene.resize = GR_RESIZE_WIDTH | GR_RESIZE_HEIGHT;
  scene.eventFn = sceneEvent;
  scene.drawFn = sceneDraw;
  addObject(&window, &scene);
  addWindow(&window, 4, 4, STANDIN_TITLE, STANDIN_WIDTH, STANDIN_HEIGHT);
  setFocus(&window, &scene);
  mainLoop();
  rmWindow(window.id);
  cleanWindow(&window);
  freeGraphobj();
  return 0;
}
