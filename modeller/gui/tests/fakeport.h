/* A port layer in memory for the toolkit's tests: windows are records, the
   drawing calls are logged as text, and the message ring is a queue that
   the test fills and waitEvent empties on the calling thread. */
#ifndef FAKEPORT_H
#define FAKEPORT_H

#include <set>
#include <string>
#include <vector>

#include "zkbe_main.h"

struct fakeWindowDef {
  int id;
  std::string title;
  int xCode, yCode, width, height, resizable;
  int maxX, maxY;
  bool open;
  zkRedrawFunc redrawFn;
  zkEventFunc eventFn;
  zkCloseFunc closeFn;
};

/* Forgets every window, record and log line; ids start again at 2. */
void fakePortReset();
/* The window with that id (open or closed), or null. */
fakeWindowDef *fakeWindow(int id);
int fakeOpenCount();
/* Makes openWindow refuse (return 0) while set. */
extern bool fakeRefuseOpen;

/* Queues a record as a window's hooks would. */
void fakePostEvent(int window, int type, int x, int y, int key);
void fakePostRedraw(int window, int full);
void fakePostClose(int window);
/* Queues a timer record, as the pulse does for a due timer. */
void fakePostTimer(zkTimerFunc fn, void *arg);
int fakeWaiting();
/* Timers added with addTimeEvent and not deleted; fakeFireTimers calls
   each once, as if all were due (timers live across fakePortReset). */
int fakeTimerCount();
void fakeFireTimers();

/* The drawing and window calls made, one line each ("color 172",
   "rect 0 0 99 49", "front 3", "close 3", "draw 3"). */
extern std::vector<std::string> fakeLog;
/* Times a forever wait found the ring empty (it would sleep for ever: the
   fake ends the loop instead), and closeGraph calls. */
extern int fakeStarved;
extern int fakeQuitRequests;

/* Drawing calls log "line 3: x1 y1 x2 y2", "string 3: x y text",
   "clip 3: ..." (setClipRectangle), "pclip 3: ..." (parent clips),
   "ellipse", "disc", "pixel", "image 3: x y width height" (putImage),
   "getimage 3: x1 y1 x2 y2"; 3 is the drawing window. Text uses the real
   fixed font's metrics (charWidth 7, lineHeight 17). Images are sizes only;
   fakeImageCount tells how many are not freed. */
int fakeImageCount();
/* The rasters handed to rasterToImage and rasterToImageQuick, in order
   (which icon a widget drew); fakePortReset empties it. */
extern std::vector<const rasterDef *> fakeRasters;
/* getClipboard hands out a copy of fakeClipboard while fakeHasClipboard. */
extern std::string fakeClipboard;
extern bool fakeHasClipboard;
/* checkKey answers 1 for the modifier codes in this set (grKeyLeftShift,
   ...); fakePortReset empties it. */
extern std::set<int> fakeHeldKeys;

/* setAppCursor logs "cursor hotX hotY" and keeps the transparency plane it
   was given (null until the first call; fakePortReset clears it). */
extern const unsigned char *fakeCursorBits;

#endif
