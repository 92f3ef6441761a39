/* The port layer in memory for the toolkit's tests: windows, logged drawing, a queue for a ring. */
#include "fakeport.h"

#include <string.h>

#include <deque>
#include <map>
#include <set>

#include "util.h"
#include "zkmem.h"

bool fakeRefuseOpen = false;
std::vector<std::string> fakeLog;
int fakeStarved = 0;
int fakeQuitRequests = 0;

// A closed window stays in this table with open false, so a test can still read its title and
// size; only fakePortReset removes entries.
static std::map<int, fakeWindowDef> windows;
static std::deque<zkbeMsgDef> ring;
static int nextId = 2;
// 1 stands for no open window of this table, since ids start at 2; getMaxX and getMaxY then answer
// 199.
static int drawWindow = 1;
// One flag serves all nested main loops. exitMainLoop, an event function returning 0 and a forever
// wait on an empty ring clear it.
static int mainLoopFlag = 1;
/* The toolkit hands every window the same three functions: records posted
   for a window not yet open use the last ones seen. */
static zkRedrawFunc anyRedrawFn;
static zkEventFunc anyEventFn;
static zkCloseFunc anyCloseFn;

static void log(const std::string &line) { fakeLog.push_back(line); }
// Declared ahead because fakePortReset needs it, while the state it clears is defined further
// down.
static void resetImagesAndClipboard();

void fakePortReset() {
  windows.clear();
  ring.clear();
  fakeLog.clear();
  nextId = 2;
  drawWindow = 1;
  mainLoopFlag = 1;
  fakeStarved = 0;
  fakeQuitRequests = 0;
  fakeRefuseOpen = false;
  resetImagesAndClipboard();
  fakeCursorBits = NULL;
}

fakeWindowDef *fakeWindow(int id) {
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : &it->second;
}

int fakeOpenCount() {
  int n = 0;
  for (auto &w : windows) n += w.second.open;
  return n;
}

static void post(const zkbeMsgDef &msg) { ring.push_back(msg); }

// The callback is chosen when the record is posted, not when it runs. A record for an id not yet
// opened takes the function of the window opened last, which lets a test queue a dialog's input
// before opening it.
void fakePostEvent(int window, int type, int x, int y, int key) {
  fakeWindowDef *w = fakeWindow(window);
  zkbeMsgDef msg = {};
  msg.eventFn = w ? w->eventFn : anyEventFn;
  msg.window = window;
  msg.type = type;
  msg.x = x;
  msg.y = y;
  msg.key = key;
  post(msg);
}

void fakePostRedraw(int window, int full) {
  fakeWindowDef *w = fakeWindow(window);
  zkbeMsgDef msg = {};
  msg.redrawFn = w ? w->redrawFn : anyRedrawFn;
  msg.window = window;
  // A redraw record has no field of its own for full; it travels in type, and dispatch hands it
  // back from there.
  msg.type = full;
  post(msg);
}

void fakePostClose(int window) {
  fakeWindowDef *w = fakeWindow(window);
  zkbeMsgDef msg = {};
  msg.closeFn = w ? w->closeFn : anyCloseFn;
  msg.window = window;
  post(msg);
}

void fakePostTimer(zkTimerFunc fn, void *arg) {
  zkbeMsgDef msg = {};
  msg.timerFn = fn;
  // The window field carries the timer's argument, so it must not be read as a window id in a
  // timer record.
  msg.window = (intptr_t)arg;
  post(msg);
}

int fakeWaiting() { return (int)ring.size(); }

/* Runs a record taken out of the queue, as the port does. */
static void dispatch(const zkbeMsgDef &msg) {
  if (msg.redrawFn) msg.redrawFn((int)msg.window, msg.type);
  if (msg.closeFn) msg.closeFn((int)msg.window);
  if (msg.eventFn && msg.eventFn((int)msg.window, msg.type, msg.x, msg.y, msg.key) == 0) mainLoopFlag = 0;
  if (msg.timerFn) msg.timerFn((void *)msg.window);
}

// Runs at most one record. With an empty ring it returns at once, and only a forever wait counts
// as starved and ends the loop.
void waitEvent(int wait) {
  if (ring.empty()) {
    if (wait == ZKBE_WAIT_FOREVER) {
      fakeStarved++;
      mainLoopFlag = 0;
    }
    return;
  }
  // The record is copied and removed before it runs, because its callback may post more records or
  // run a nested loop, which would otherwise meet the same record again.
  zkbeMsgDef msg = ring.front();
  ring.pop_front();
  dispatch(msg);
}

// Runs the first record that is a redraw or a mouse move for whichever window, or one of another
// kind for windowId; what it passes over keeps its place. With a timer, a key for 3 and a redraw
// for 4 queued, windowId 2 runs the redraw and windowId 3 the key. Without a match it returns
// without waiting.
void waitRedrawEvent(int windowId) {
  for (auto at = ring.begin(); at != ring.end(); ++at) {
    // Timers are excluded first, since their argument could happen to equal the id. A negative
    // windowId matches no window's own records.
    bool own = !at->timerFn && windowId >= 0 && at->window == windowId;
    if (at->redrawFn || (at->eventFn && at->type == grEvMove) || own) {
      zkbeMsgDef msg = *at;
      // Erasing invalidates the iterator and the callback may change the ring, so the scan ends
      // after this one record.
      ring.erase(at);
      dispatch(msg);
      return;
    }
  }
}

void mainLoop(void) {
  mainLoopFlag = 1;
  while (mainLoopFlag) waitEvent(ZKBE_WAIT_FOREVER);
  // Set again for an outer loop whose callback ran this one; left at 0, the flag would end that
  // loop too.
  mainLoopFlag = 1;
}

void exitMainLoop(void) { mainLoopFlag = 0; }

int openWindow(int xCode, int yCode, const char *title, int width, int height, int resizable, zkRedrawFunc redrawFn,
               zkEventFunc eventFn, zkCloseFunc closeFn) {
  // A refused open uses up no id and leaves the log and the drawing window as they were.
  if (fakeRefuseOpen) return 0;
  int id = nextId++;
  anyRedrawFn = redrawFn;
  anyEventFn = eventFn;
  anyCloseFn = closeFn;
  windows[id] = fakeWindowDef{id,        title ? title : "", xCode, yCode,    width,   height, resizable,
                              width - 1, height - 1,         true,  redrawFn, eventFn, closeFn};
  drawWindow = id;
  log("open " + std::to_string(id));
  return id;
}

/* As on the platform, the closed window's close record follows. */
void closeWindow(int id) {
  fakeWindowDef *w = fakeWindow(id);
  // A second close, or one of an unknown id, logs nothing and queues no further close record.
  if (!w || !w->open) return;
  w->open = false;
  log("close " + std::to_string(id));
  fakePostClose(id);
}

void setFrontWindow(int id) { log("front " + std::to_string(id)); }

void setDrawWindow(int id) {
  fakeWindowDef *w = fakeWindow(id);
  // A closed or unknown window falls back to 1, so later drawing is logged under 1 and not under
  // the old id.
  drawWindow = w && w->open ? id : 1;
}

int getMaxX(void) {
  fakeWindowDef *w = fakeWindow(drawWindow);
  return w ? w->maxX : 199;
}

int getMaxY(void) {
  fakeWindowDef *w = fakeWindow(drawWindow);
  return w ? w->maxY : 199;
}

void setColor(int color) { log("color " + std::to_string(color)); }

void closeGraph(void) { fakeQuitRequests++; }

/* ---- Text, the rest of the drawing calls, images and the clipboard ---- */

/* The real fixed font's metrics. */
int charWidth = 7;
int lineHeight = 17;
std::string fakeClipboard;
bool fakeHasClipboard = false;

static std::string coords(std::initializer_list<int> values) {
  std::string s = std::to_string(drawWindow) + ":";
  for (int v : values) s += " " + std::to_string(v);
  return s;
}

void putRectangle(int x1, int y1, int x2, int y2) { log("rect " + coords({x1, y1, x2, y2})); }
void setClipRectangle(int x1, int y1, int x2, int y2) { log("clip " + coords({x1, y1, x2, y2})); }
void setParentClipRectangle(int x1, int y1, int x2, int y2) { log("pclip " + coords({x1, y1, x2, y2})); }
void putPixel(int x, int y) { log("pixel " + coords({x, y})); }
void putLine(int x1, int y1, int x2, int y2) { log("line " + coords({x1, y1, x2, y2})); }
void xorLine(int x1, int y1, int x2, int y2) { log("xorline " + coords({x1, y1, x2, y2})); }
void putEllipse(int cx, int cy, int rx, int ry) { log("ellipse " + coords({cx, cy, rx, ry})); }
void putDisc(int cx, int cy, int rx, int ry) { log("disc " + coords({cx, cy, rx, ry})); }
// The casts cut the angles toward zero: 89.9 is logged as 89.
void putArcEllipse(int cx, int cy, int rx, int ry, float a0, float a1) {
  log("arc " + coords({cx, cy, rx, ry, (int)a0, (int)a1}));
}
void xorArcEllipse(int cx, int cy, int rx, int ry, float a0, float a1) {
  log("xorarc " + coords({cx, cy, rx, ry, (int)a0, (int)a1}));
}
void putString(const char *s, int x, int y) { log("string " + coords({x, y}) + " " + (s ? s : "")); }
void putChar(int ch, int x, int y) { log("char " + coords({x, y}) + " " + std::string(1, (char)ch)); }
// Four ASCII characters such as "45 %" measure 28 by 14; a null string measures 0 by 0.
void stringSize(const char *s, int *width, int *height) {
  *width = s ? utf8CharCount(s, strlen(s)) * charWidth : 0;
  *height = s ? lineHeight - 3 : 0;
}

/* Images are sizes only; the log names them by size. */
static std::map<int, std::pair<int, int>> images;
static int nextImage = 1;

static int newImage(int width, int height) {
  images[nextImage] = {width, height};
  return nextImage++;
}

int getImage(int x1, int y1, int x2, int y2) {
  // Both corners belong to the image: x from 0 to 9 makes it 10 wide.
  int id = newImage(x2 - x1 + 1, y2 - y1 + 1);
  log("getimage " + coords({x1, y1, x2, y2}));
  return id;
}
// A freed or unknown id gives 0 by 0, which putImage then logs as the size.
void imageSize(int id, int *width, int *height) {
  auto it = images.find(id);
  *width = it == images.end() ? 0 : it->second.first;
  *height = it == images.end() ? 0 : it->second.second;
}
void putImage(int id, int x, int y) {
  int w, h;
  imageSize(id, &w, &h);
  log("image " + coords({x, y, w, h}));
}
void freeImage(int id) { images.erase(id); }
std::vector<const rasterDef *> fakeRasters;
int rasterToImage(const rasterDef *raster) {
  // Only the pointer is kept, so a test may read through it only while the raster still exists.
  fakeRasters.push_back(raster);
  return newImage(raster->width, raster->height);
}
int rasterToImageQuick(const rasterDef *raster) {
  fakeRasters.push_back(raster);
  return newImage(raster->width, raster->height);
}
int fakeImageCount() { return (int)images.size(); }

static void resetImagesAndClipboard() {
  images.clear();
  nextImage = 1;
  fakeClipboard.clear();
  fakeHasClipboard = false;
  fakeRasters.clear();
  fakeHeldKeys.clear();
}

std::set<int> fakeHeldKeys;
// Only the low 16 bits of the code are compared: 0x1002A matches a held 0x2A.
int checkKey(int code) { return fakeHeldKeys.count(code & 0xFFFF) ? 1 : 0; }

char *getClipboard(void) { return fakeHasClipboard ? gStrdup(fakeClipboard.c_str()) : NULL; }
void setClipboard(const char *text, int length) {
  // Takes exactly length bytes, so the text needs no terminator.
  fakeClipboard.assign(text, (size_t)length);
  fakeHasClipboard = true;
}

const unsigned char *fakeCursorBits = NULL;

void setAppCursor(int hotX, int hotY, const unsigned char *transparentBits, const unsigned char *) {
  fakeCursorBits = transparentBits;
  log("cursor " + std::to_string(hotX) + " " + std::to_string(hotY));
}

/* ---- Timers: kept in a table; the test fires them with fakeFireTimers ---- */

struct fakeTimerDef {
  int period;
  zkTimerFunc fn;
  void *arg;
};
static std::map<int, fakeTimerDef> timers;
static int nextTimer = 1;

int addTimeEvent(int period, zkTimerFunc fn, void *arg) {
  timers[nextTimer] = {period < 1 ? 1 : period, fn, arg};
  return nextTimer++;
}
void delTimeEvent(int id) { timers.erase(id); }
int fakeTimerCount() { return (int)timers.size(); }
// Works on a copy, because a callback may add or delete timers. One added meanwhile waits for the
// next call; one deleted by an earlier callback is skipped by the lookup in the live table, which
// is reliable because ids are not reused.
void fakeFireTimers() {
  std::map<int, fakeTimerDef> due = timers;
  for (auto &t : due)
    if (timers.count(t.first)) t.second.fn(t.second.arg);
}
