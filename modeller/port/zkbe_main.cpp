/* The port layer's plain entry points: the message ring between the window
   threads and the logic thread, the event wait and loop, the timers, the
   off-screen images, the clipboard, the modifier keys and the stubs. The
   drawing calls are in zkbe_draw.cpp. */
#include "zkbe_main.h"

#include <Clipboard.h>
#include <Idle.h>
#include <InterfaceDefs.h>
#include <Keymap.h>
#include <Message.h>
#include <OS.h>
#include <Screen.h>

#include <climits>
#include <string.h>

#include "zkbe_app.h"
#include "zkevents.h"
#include "zkmem.h"

/* ---- The ring ---- */

sem_id zkguiSem = -1;
static zkbeMsgDef msgStack[ZKBE_RING_SIZE];
static int firstMsg = 0; /* the entry the next record goes to */
static int lastMsg = 0;  /* the oldest waiting record */
static int nbMsg = 0;
static int mainLoopFlag = 1;
static zkEventEndFunc eventEndHook = NULL;
/* Read by the idle test of other threads. */
static std::atomic<bool> logicSleeping{false};
enum { logicNone, logicRunning, logicDone };
static std::atomic<int> logicState{logicNone};

void zkbeRingReset(void) {
  firstMsg = lastMsg = nbMsg = 0;
  mainLoopFlag = 1;
  logicSleeping = false;
  logicState = logicNone;
}

int zkbeRingInit(void) {
  zkguiSem = create_sem(1, "zkguiSem");
  return zkguiSem >= 0;
}

void zkbeRingClose(void) {
  if (zkguiSem >= 0) delete_sem(zkguiSem);
  zkguiSem = -1;
}

/* Removes the waiting record at offset `at` (0 = oldest) and closes the gap:
   later records move one entry towards the oldest. Semaphore held. */
static void ringRemove(int at) {
  for (int i = at; i < nbMsg - 1; i++)
    msgStack[(lastMsg + i) % ZKBE_RING_SIZE] = msgStack[(lastMsg + i + 1) % ZKBE_RING_SIZE];
  firstMsg = (firstMsg + ZKBE_RING_SIZE - 1) % ZKBE_RING_SIZE;
  nbMsg--;
}

/* A waiting record that the new one replaces: a redraw of the same window
   with the same function, or a drag of the same window. */
static int ringFindPredecessor(const zkbeMsgDef *record) {
  int drag = !record->redrawFn && record->eventFn && record->type == grEvDrag;
  if (!record->redrawFn && !drag) return -1;
  for (int i = 0; i < nbMsg; i++) {
    const zkbeMsgDef *old = &msgStack[(lastMsg + i) % ZKBE_RING_SIZE];
    if (old->window != record->window) continue;
    if (drag ? old->eventFn == record->eventFn && old->type == grEvDrag : old->redrawFn == record->redrawFn) return i;
  }
  return -1;
}

/* Records that a full ring may lose: redraws, drags and moves, which a
   later record of the same kind supersedes. Presses, releases, keys,
   closes and timers are never given up for them. */
static int ringDroppable(const zkbeMsgDef *record) {
  if (record->redrawFn) return 1;
  return record->eventFn && (record->type == grEvDrag || record->type == grEvMove);
}

/* The oldest waiting record that may be dropped, or -1. Semaphore held. */
static int ringFindDroppable(void) {
  for (int i = 0; i < nbMsg; i++)
    if (ringDroppable(&msgStack[(lastMsg + i) % ZKBE_RING_SIZE])) return i;
  return -1;
}

void zkguiApplication::postZkBeMsg(const zkbeMsgDef *record) {
  thread_id logic = thread.load();
  if (logic == 0 || acquire_sem(zkguiSem) != B_OK) return;
  int old = ringFindPredecessor(record);
  if (old >= 0) ringRemove(old);
  /* Full: a record that must arrive takes the place of the oldest
     droppable one; a droppable record, or one finding only records that
     must arrive, is dropped and the logic thread is left alone. */
  if (nbMsg == ZKBE_RING_SIZE && !ringDroppable(record)) {
    int victim = ringFindDroppable();
    if (victim >= 0) ringRemove(victim);
  }
  if (nbMsg == ZKBE_RING_SIZE) {
    release_sem(zkguiSem);
    return;
  }
  msgStack[firstMsg] = *record;
  firstMsg = (firstMsg + 1) % ZKBE_RING_SIZE;
  nbMsg++;
  release_sem(zkguiSem);
  resume_thread(logic);
}

int zkbeWaitingRecords(void) {
  if (acquire_sem(zkguiSem) != B_OK) return 0;
  int count = nbMsg;
  release_sem(zkguiSem);
  return count;
}

void zkbeRingPurgeTimer(int timerId) {
  if (acquire_sem(zkguiSem) != B_OK) return;
  for (int i = 0; i < nbMsg;) {
    const zkbeMsgDef *old = &msgStack[(lastMsg + i) % ZKBE_RING_SIZE];
    if (old->timerFn && old->type == timerId)
      ringRemove(i);
    else
      i++;
  }
  release_sem(zkguiSem);
}

void zkbeLogicStarted(void) { logicState = logicRunning; }

bool zkbeLogicIdle(void) {
  if (logicState != logicRunning) return true;
  if (!logicSleeping) return false;
  if (acquire_sem(zkguiSem) != B_OK) return true;
  bool empty = nbMsg == 0;
  release_sem(zkguiSem);
  return empty && logicSleeping;
}

void zkbeLogicEnded(void) {
  logicState = logicDone;
  platform::idle_state_changed();
}

bool zkbeLogicHasEnded(void) { return logicState == logicDone; }

/* ---- Event wait and loop ---- */

/* Runs a record taken out of the ring: its redraw, close, event and timer
   functions, in that order; an event function returning 0 ends the
   innermost loop. */
static void dispatchRecord(const zkbeMsgDef *record) {
  if (record->redrawFn) record->redrawFn((int)record->window, record->type);
  if (record->closeFn) record->closeFn((int)record->window);
  if (record->eventFn && record->eventFn((int)record->window, record->type, record->x, record->y, record->key) == 0)
    mainLoopFlag = 0;
  if (record->timerFn) record->timerFn((void *)record->window);
}

void waitEvent(int wait) {
  if (!zkgui_app) return;
  zkgui_app->Flush();
  if (wait == ZKBE_WAIT_FOREVER) {
    if (acquire_sem(zkguiSem) != B_OK) return;
    if (nbMsg == 0) {
      logicSleeping = true;
      release_sem(zkguiSem);
      platform::idle_state_changed();
      /* A post between the release and this sleep leaves a pending resume,
         which ends the sleep at once: no wake-up is lost. */
      suspend_thread(find_thread(NULL));
      logicSleeping = false;
    } else {
      release_sem(zkguiSem);
    }
  }
  if (acquire_sem(zkguiSem) != B_OK) return;
  if (nbMsg == 0) {
    release_sem(zkguiSem);
    return;
  }
  zkbeMsgDef record = msgStack[lastMsg];
  lastMsg = (lastMsg + 1) % ZKBE_RING_SIZE;
  nbMsg--;
  release_sem(zkguiSem);
  dispatchRecord(&record);
  if (record.eventFn && eventEndHook) eventEndHook((int)record.window);
}

void setEventEndHook(zkEventEndFunc hook) { eventEndHook = hook; }

/* A record a long operation may serve: a redraw, a pointer move, or any
   record of its own window. */
static int servedDuringWork(const zkbeMsgDef *record, int windowId) {
  if (record->redrawFn) return 1;
  if (record->timerFn) return 0;
  if (record->eventFn && record->type == grEvMove) return 1;
  return windowId >= 0 && record->window == windowId;
}

void waitRedrawEvent(int windowId) {
  if (!zkgui_app) return;
  zkgui_app->Flush();
  if (acquire_sem(zkguiSem) != B_OK) return;
  int at = -1;
  for (int i = 0; i < nbMsg && at < 0; i++)
    if (servedDuringWork(&msgStack[(lastMsg + i) % ZKBE_RING_SIZE], windowId)) at = i;
  if (at < 0) {
    release_sem(zkguiSem);
    return;
  }
  zkbeMsgDef record = msgStack[(lastMsg + at) % ZKBE_RING_SIZE];
  ringRemove(at);
  release_sem(zkguiSem);
  dispatchRecord(&record);
}

void mainLoop(void) {
  mainLoopFlag = 1;
  while (mainLoopFlag) waitEvent(ZKBE_WAIT_FOREVER);
  mainLoopFlag = 1;
}

void exitMainLoop(void) { mainLoopFlag = 0; }

/* ---- Timers ---- */

typedef struct {
  unsigned last; /* timerNow() of the last firing */
  int period;    /* ms, at least 1 */
  zkTimerFunc fn;
  void *arg;
} timerDef;

/* Timers run on the platform's clock, the one the pulse runs on (a test's
   clock, when it installs one), in milliseconds. The count wraps:
   differences are taken in unsigned 32 bits. */
static unsigned timerNow(void) { return (unsigned)(system_time() / 1000); }

/* The pulse never comes more often than this (microseconds). */
#define ZKBE_MIN_PULSE 100000

int addTimeEvent(int period, zkTimerFunc fn, void *arg) {
  if (!zkgui_app) return 0;
  timerDef *timer = (timerDef *)gMalloc(sizeof(timerDef));
  timer->last = timerNow();
  timer->period = period < 1 ? 1 : period;
  timer->fn = fn;
  timer->arg = arg;
  int id;
  {
    std::lock_guard<std::mutex> guard(zkgui_app->timerLock);
    id = addElem(&zkgui_app->timers, timer);
  }
  zkgui_app->dealTimeEvent();
  return id;
}

void delTimeEvent(int id) {
  if (!zkgui_app) return;
  timerDef *timer;
  {
    std::lock_guard<std::mutex> guard(zkgui_app->timerLock);
    timer = (timerDef *)rmElem(&zkgui_app->timers, id);
    /* Under the timer lock no pass can post for it again: drop what it
       already posted, so its function never runs with a stale argument. */
    if (timer) zkbeRingPurgeTimer(id);
  }
  if (timer) gFree(timer);
}

void zkguiApplication::dealTimeEvent() {
  int next = INT_MAX;
  {
    std::lock_guard<std::mutex> guard(timerLock);
    if (!timers) return;
    unsigned now = timerNow();
    for (listDef *node = timers; node; node = node->next) {
      timerDef *timer = (timerDef *)node->element;
      unsigned elapsed = now - timer->last;
      if (elapsed >= (unsigned)timer->period) {
        timer->last = now;
        zkbeMsgDef record;
        memset(&record, 0, sizeof record);
        record.timerFn = timer->fn;
        record.window = (intptr_t)timer->arg;
        record.type = node->id; /* names the timer for delTimeEvent */
        postZkBeMsg(&record);
        elapsed = 0;
      }
      int left = timer->period - (int)elapsed;
      if (left < next) next = left;
    }
  }
  /* Set outside the timer lock: the first window's thread may be waiting
     for that lock inside its own pulse. */
  bigtime_t rate = (bigtime_t)next * 1000;
  if (rate < ZKBE_MIN_PULSE) rate = ZKBE_MIN_PULSE;
  if (firstWindow) firstWindow->SetPulseRate(rate);
}

void getScreenSize(int *width, int *height) {
  *width = zkgui_app ? (int)zkgui_app->ScreenWidth() : 0;
  *height = zkgui_app ? (int)zkgui_app->ScreenHeight() : 0;
}

/* ---- Images ---- */

typedef struct {
  BBitmap *bitmap;
  int id;
} imageDef;

static imageDef *findImage(int id) {
  if (!zkgui_app) return NULL;
  for (listDef *node = zkgui_app->images; node; node = node->next)
    if (node->id == id) return (imageDef *)node->element;
  return NULL;
}

/* A new image of width x height pixels in the screen's colour space. */
static imageDef *newImage(int width, int height) {
  imageDef *image = (imageDef *)gMalloc(sizeof(imageDef));
  image->bitmap = new BBitmap(BRect(0, 0, width - 1, height - 1), zkgui_app->colorSpace.load(), true);
  image->id = addElem(&zkgui_app->images, image);
  return image;
}

int getImage(int x1, int y1, int x2, int y2) {
  zkguiWindow *window = zkbeDrawWindow();
  if (!window) return 0;
  imageDef *image = newImage(x2 - x1 + 1, y2 - y1 + 1);
  if (image->bitmap->IsValid() && window->Lock()) {
    /* What the screen shows there, whichever window it belongs to, once
       the drawing made so far has reached it: a list saved right after the
       one before it was put away must not keep a copy of that list. */
    BRect onScreen = window->view->ConvertToScreen(BRect(x1, y1, x2, y2));
    window->Sync();
    window->Unlock();
    BScreen screen(B_MAIN_SCREEN_ID);
    screen.ReadBitmap(image->bitmap, false, &onScreen);
  }
  return image->id;
}

void imageSize(int id, int *width, int *height) {
  imageDef *image = findImage(id);
  *width = image ? image->bitmap->PixelWidth() : 0;
  *height = image ? image->bitmap->PixelHeight() : 0;
}

void putImage(int id, int x, int y) {
  imageDef *image = findImage(id);
  zkguiWindow *window = zkbeDrawWindow();
  if (!image || !image->bitmap->IsValid() || !window || !window->Lock()) return;
  window->view->SetDrawingMode(B_OP_OVER);
  window->view->MovePenTo(BPoint(x, y));
  window->view->DrawBitmap(image->bitmap, BPoint(x, y));
  window->view->SetDrawingMode(B_OP_COPY);
  window->Unlock();
}

void freeImage(int id) {
  if (!zkgui_app) return;
  imageDef *image = (imageDef *)rmElem(&zkgui_app->images, id);
  if (!image) return;
  delete image->bitmap;
  gFree(image);
}

/* Converts rows of raster pixels, width each, into the first rows of a
   bitmap that wide by the bitmap's colour space, at the bitmap's stride.
   With `transparent`, -1 pixels become the space's transparent value (light
   grey in 16 bits, which has none). */
static void convertRows(BBitmap *bitmap, const int *source, int width, int rows, bool transparent) {
  const zkguiApplication *app = zkgui_app;
  uint8 *bits = (uint8 *)bitmap->Bits();
  int32 stride = bitmap->BytesPerRow();
  switch (bitmap->ColorSpace()) {
    case B_CMAP8:
      for (int row = 0; row < rows; row++, source += width) {
        uint8 *out = bits + (size_t)row * stride;
        for (int col = 0; col < width; col++)
          out[col] =
              transparent && source[col] == -1 ? (uint8)B_TRANSPARENT_MAGIC_CMAP8 : (uint8)app->rgbToCmap8(source[col]);
      }
      break;
    case B_RGB15:
    case B_RGBA15:
      for (int row = 0; row < rows; row++, source += width) {
        uint16 *out = (uint16 *)(bits + (size_t)row * stride);
        for (int col = 0; col < width; col++)
          out[col] = transparent && source[col] == -1 ? (uint16)B_TRANSPARENT_MAGIC_RGBA15
                                                      : (uint16)app->rgbToRgb15(source[col]);
      }
      break;
    case B_RGB16: {
      uint16 grey = (uint16)app->rgbToRgb16(0xCCCCCC);
      for (int row = 0; row < rows; row++, source += width) {
        uint16 *out = (uint16 *)(bits + (size_t)row * stride);
        for (int col = 0; col < width; col++)
          out[col] = transparent && source[col] == -1 ? grey : (uint16)app->rgbToRgb16(source[col]);
      }
      break;
    }
    case B_RGB32:
    case B_RGBA32:
      for (int row = 0; row < rows; row++, source += width) {
        uint32 *out = (uint32 *)(bits + (size_t)row * stride);
        if (transparent) {
          for (int col = 0; col < width; col++)
            out[col] = source[col] == -1 ? (uint32)B_TRANSPARENT_MAGIC_RGBA32 : (uint32)app->rgbToRgb32(source[col]);
        } else {
          /* rgbToRgb32 written out, so that whole rows convert at once */
          uint32 *__restrict to = out;
          const int *__restrict from = source;
          for (int col = 0; col < width; col++) to[col] = (uint32)from[col] | 0xFF000000u;
        }
      }
      break;
    default: break;
  }
}

static int rasterImage(const rasterDef *raster, bool transparent) {
  if (!zkgui_app || !raster) return 0;
  imageDef *image = newImage(raster->width, raster->height);
  if (image->bitmap->IsValid()) convertRows(image->bitmap, raster->pixels, raster->width, raster->height, transparent);
  return image->id;
}

/* putRaster converts this many rows at a time, so that they are still in
   the cache when they are drawn. */
#define RASTER_BAND_ROWS 128

void putRaster(const rasterDef *raster, int x, int y) {
  zkguiWindow *window = zkbeDrawWindow();
  if (!zkgui_app || !raster || raster->width <= 0 || raster->height <= 0 || !window) return;
  color_space space = zkgui_app->colorSpace.load();
  int band = raster->height < RASTER_BAND_ROWS ? raster->height : RASTER_BAND_ROWS;
  BBitmap *&scratch = zkgui_app->rasterScratch;
  if (scratch &&
      (scratch->PixelWidth() != raster->width || scratch->PixelHeight() != band || scratch->ColorSpace() != space)) {
    delete scratch;
    scratch = NULL;
  }
  if (!scratch) scratch = new BBitmap(BRect(0, 0, raster->width - 1, band - 1), space);
  if (!scratch->IsValid() || !window->Lock()) return;
  /* Opaque 32-bit pixels are never the transparent value, so copying them
     shows what drawing over would, by whole rows. */
  bool opaque = space == B_RGB32 || space == B_RGBA32;
  window->view->SetDrawingMode(opaque ? B_OP_COPY : B_OP_OVER);
  window->view->MovePenTo(BPoint(x, y));
  for (int top = 0; top < raster->height; top += band) {
    int rows = raster->height - top < band ? raster->height - top : band;
    convertRows(scratch, raster->pixels + (size_t)top * raster->width, raster->width, rows, false);
    window->view->DrawBitmap(scratch, BRect(0, 0, raster->width - 1, rows - 1),
                             BRect(x, y + top, x + raster->width - 1, y + top + rows - 1));
  }
  window->view->SetDrawingMode(B_OP_COPY);
  window->Unlock();
}

int rasterToImage(const rasterDef *raster) { return rasterImage(raster, true); }

int rasterToImageQuick(const rasterDef *raster) { return rasterImage(raster, false); }

int canvasToImage(const canvasDef *canvas) {
  if (!zkgui_app || !canvas) return 0;
  imageDef *image = newImage(canvas->width, canvas->height);
  BBitmap *bitmap = image->bitmap;
  if (!bitmap->IsValid()) return image->id;
  const zkguiApplication *app = zkgui_app;
  uint8 *bits = (uint8 *)bitmap->Bits();
  int32 stride = bitmap->BytesPerRow();
  color_space space = bitmap->ColorSpace();
  for (int row = 0; row < canvas->height; row++) {
    const unsigned char *source = canvas->lines[row];
    uint8 *line = bits + (size_t)row * stride;
    switch (space) {
      case B_CMAP8:
        for (int col = 0; col < canvas->width; col++) line[col] = (uint8)app->colorToCmap8(source[col]);
        break;
      case B_RGB15:
      case B_RGBA15:
        for (int col = 0; col < canvas->width; col++) ((uint16 *)line)[col] = (uint16)app->colorToRgb15(source[col]);
        break;
      case B_RGB16:
        for (int col = 0; col < canvas->width; col++) ((uint16 *)line)[col] = (uint16)app->colorToRgb16(source[col]);
        break;
      case B_RGB32:
      case B_RGBA32:
        /* The alpha byte stays 0. */
        for (int col = 0; col < canvas->width; col++) ((uint32 *)line)[col] = (uint32)app->colorToRgb32(source[col]);
        break;
      default: break;
    }
  }
  return image->id;
}

rasterDef *imageToRaster(int id) {
  imageDef *image = findImage(id);
  if (!image || !image->bitmap->IsValid()) return NULL;
  BBitmap *bitmap = image->bitmap;
  int width = bitmap->PixelWidth(), height = bitmap->PixelHeight();
  rasterDef *raster = newRaster(width, height, 0);
  if (!raster) return NULL;
  const zkguiApplication *app = zkgui_app;
  const uint8 *bits = (const uint8 *)bitmap->Bits();
  int32 stride = bitmap->BytesPerRow();
  color_space space = bitmap->ColorSpace();
  for (int row = 0; row < height; row++) {
    const uint8 *line = bits + (size_t)row * stride;
    int *out = raster->pixels + (size_t)row * width;
    for (int col = 0; col < width; col++) {
      switch (space) {
        case B_CMAP8: out[col] = app->cmap8ToRgb32(line[col]) & 0xFFFFFF; break;
        case B_RGB15:
        case B_RGBA15: out[col] = app->rgb15ToRgb32(((const uint16 *)line)[col]) & 0xFFFFFF; break;
        case B_RGB16: {
          int v = ((const uint16 *)line)[col];
          out[col] = (((v >> 11) & 31) << 3) << 16 | (((v >> 5) & 63) << 2) << 8 | ((v & 31) << 3);
          break;
        }
        case B_RGB32:
        case B_RGBA32: out[col] = (int)(((const uint32 *)line)[col] & 0xFFFFFF); break;
        default: break;
      }
    }
  }
  return raster;
}

void putPixelImage(int id, int x, int y, int color) {
  imageDef *image = findImage(id);
  if (!image || !image->bitmap->IsValid()) return;
  BBitmap *bitmap = image->bitmap;
  if (x < 0 || y < 0 || x >= bitmap->PixelWidth() || y >= bitmap->PixelHeight()) return;
  const zkguiApplication *app = zkgui_app;
  uint8 *line = (uint8 *)bitmap->Bits() + (size_t)y * bitmap->BytesPerRow();
  switch (bitmap->ColorSpace()) {
    case B_CMAP8: line[x] = (uint8)app->colorToCmap8(color); break;
    case B_RGB15:
    case B_RGBA15: ((uint16 *)line)[x] = (uint16)app->colorToRgb15(color); break;
    case B_RGB16: ((uint16 *)line)[x] = (uint16)app->colorToRgb16(color); break;
    case B_RGB32:
    case B_RGBA32: ((uint32 *)line)[x] = (uint32)app->rgbToRgb32(app->colorToRgb32(color)); break;
    default: break;
  }
}
void putLineImage(int, int, int, int, int, int) {}
void putEllipseImage(int, int, int, int, int, int) {}
void putRectangleImage(int, int, int, int, int, int) {}
void putDiscImage(int, int, int, int, int, int) {}

/* ---- Keys and clipboard ---- */

/* The keys checkKey reports besides the modifiers, by raw code. */
static const struct {
  int code;
  uint32 raw;
} heldKeys[] = {{grKeyEscape, server::kRawEscape},  {grKeyHome, server::kRawHome},        {grKeyEnd, server::kRawEnd},
                {grKeyLeft, server::kRawLeftArrow}, {grKeyRight, server::kRawRightArrow}, {grKeyUp, server::kRawUp},
                {grKeyDown, server::kRawDown}};

int checkKey(int code) {
  uint32 bit;
  switch (code & 0xFFFF) {
    case grKeyLeftShift: bit = B_LEFT_SHIFT_KEY; break;
    case grKeyRightShift: bit = B_RIGHT_SHIFT_KEY; break;
    case grKeyLeftControl: bit = B_LEFT_CONTROL_KEY; break;
    case grKeyRightControl: bit = B_RIGHT_CONTROL_KEY; break;
    case grKeyLeftOption: bit = B_LEFT_OPTION_KEY; break;
    case grKeyRightOption: bit = B_RIGHT_OPTION_KEY; break;
    default: {
      for (const auto &held : heldKeys)
        if (held.code == (code & 0xFFFF)) {
          key_info info;
          if (get_key_info(&info) != B_OK) return 0;
          return (info.key_states[held.raw / 8] & (0x80 >> (held.raw % 8))) ? 1 : 0;
        }
      return 0;
    }
  }
  return (modifiers() & bit) ? 1 : 0;
}

#define CLIPBOARD_TEXT "text/plain"

void setClipboard(const char *text, int length) {
  if (!be_clipboard || !text || length < 0 || !be_clipboard->Lock()) return;
  be_clipboard->Clear();
  BMessage *data = be_clipboard->Data();
  if (data) {
    data->AddData(CLIPBOARD_TEXT, B_MIME_TYPE, text, length);
    be_clipboard->Commit();
  }
  be_clipboard->Unlock();
}

char *getClipboard(void) {
  if (!be_clipboard || !be_clipboard->Lock()) return NULL;
  char *copy = NULL;
  const void *bytes = NULL;
  ssize_t length = 0;
  BMessage *data = be_clipboard->Data();
  if (data && data->FindData(CLIPBOARD_TEXT, B_MIME_TYPE, &bytes, &length) == B_OK && length >= 0 && length < INT_MAX) {
    copy = (char *)gMalloc((int)length + 1);
    memcpy(copy, bytes, (size_t)length);
    copy[length] = 0;
  }
  be_clipboard->Unlock();
  return copy;
}

/* ---- Stubs ---- */

int openSound(int, int, int) { return 1; }
void closeSound(void) {}
int prepareSoundBuf(void *, int) { return 1; }
int playSound(void *, int) { return 1; }
void emptySoundCallback(void) { closeSound(); }
void openBlitWindow(int, int) {}
void closeBlitWindow(void) {}
void blitCanvas(canvasDef *) {}
void blitRaster(rasterDef *) {}
