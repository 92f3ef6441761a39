/* The application, its platform windows and their views: start-up, the
   logic thread, the program's entry, window management by integer ids, the
   translation of platform input into message records, and the application's
   colour conversions. */
#include "zkbe_app.h"

#include <Bitmap.h>
#include <Font.h>
#include <Idle.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>

#include <string.h>

#include "color.h"
#include "fixed.h"
#include "mainapp.h"
#include "safefile.h"
#include "zkevents.h"
#include "zkmem.h"

zkguiApplication *zkgui_app = NULL;

/* Messages of the Command + letter shortcuts: 'ct-a' .. 'ct-z'. */
#define SHORTCUT_BASE 'ct-a'
/* Asks a window to release the semaphore in its "sem" field. */
#define WINDOW_CAUGHT_UP 'zkcu'

/* Metrics of a 12-pixel fixed font, for a font that cannot be measured. */
#define FALLBACK_CHAR_WIDTH 7
#define FALLBACK_FONT_HEIGHT 13
#define FALLBACK_FONT_DESCENT 3

/* ---- The view ---- */

zkguiView::zkguiView(BRect frame, int id, uint32 flags, zkRedrawFunc redrawFn, zkEventFunc eventFn, zkCloseFunc closeFn)
    : BView(frame, NULL, B_FOLLOW_ALL_SIDES, flags),
      id(id),
      redrawFn(redrawFn),
      eventFn(eventFn),
      closeFn(closeFn),
      viewColor(make_color(0, 0, 0, 255)),
      pressed(0),
      releaseType(0) {
  memset(&msg, 0, sizeof msg);
}

zkguiView::~zkguiView() {}

void zkguiView::postEvent(int type, int x, int y, int key) {
  /* A record that would call nothing is not worth a place in the ring. */
  if (!eventFn || !zkgui_app) return;
  memset(&msg, 0, sizeof msg);
  msg.eventFn = eventFn;
  msg.window = id;
  msg.type = type;
  msg.x = x;
  msg.y = y;
  msg.key = key;
  zkgui_app->postZkBeMsg(&msg);
}

void zkguiView::AttachedToWindow() {
  BFont font(be_fixed_font);
  font.SetSize(12);
  SetFont(&font, B_FONT_ALL);
  int red, green, blue;
  colorToRGB(172, &red, &green, &blue);
  viewColor = make_color((uint8)red, (uint8)green, (uint8)blue, 255);
  SetViewColor(viewColor);
}

void zkguiView::DetachedFromWindow() {
  if (!closeFn || !zkgui_app) return;
  memset(&msg, 0, sizeof msg);
  msg.closeFn = closeFn;
  msg.window = id;
  zkgui_app->postZkBeMsg(&msg);
}

void zkguiView::Draw(BRect update) {
  if (!redrawFn || !zkgui_app) return;
  memset(&msg, 0, sizeof msg);
  msg.redrawFn = redrawFn;
  msg.window = id;
  msg.type = update == Bounds() ? 1 : 0;
  zkgui_app->postZkBeMsg(&msg);
}

void zkguiView::MouseDown(BPoint where) {
  MakeFocus(true);
  /* The buttons of this press; the live state when the message lacks them. */
  int32 buttons = 0;
  BMessage *current = Window() ? Window()->CurrentMessage() : NULL;
  if (!current || current->FindInt32("buttons", &buttons) != B_OK) {
    BPoint point;
    uint32 live = 0;
    GetMouse(&point, &live, false);
    buttons = (int32)live;
  }
  int type = grEvButtonDown;
  releaseType = grEvButtonUp;
  if (buttons & (B_SECONDARY_MOUSE_BUTTON | B_TERTIARY_MOUSE_BUTTON)) {
    type = grEvButton2Down;
    releaseType = grEvButton2Up;
  }
  pressed = 1;
  SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
  postEvent(type, (int)where.x, (int)where.y, 0);
}

void zkguiView::MouseUp(BPoint where) {
  pressed = 0;
  if (releaseType != 0) {
    postEvent(releaseType, (int)where.x, (int)where.y, 0);
    releaseType = 0;
  }
}

void zkguiView::MouseMoved(BPoint where, uint32 transit, const BMessage *dragged) {
  (void)transit;
  (void)dragged;
  postEvent(pressed ? grEvDrag : grEvMove, (int)where.x, (int)where.y, 0);
}

void zkguiView::WindowActivated(bool active) {
  (void)active;
  postEvent(grEvActivate, 0, 0, 0);
}

void zkguiView::KeyDown(const char *bytes, int32 count) {
  if (count < 1 || !bytes) return;
  postKeyMsg(convertKeyCode((unsigned char)bytes[0]));
}

void zkguiView::postKeyMsg(int key) {
  BPoint point;
  uint32 buttons = 0;
  GetMouse(&point, &buttons, false);
  postEvent(grEvKey, (int)point.x, (int)point.y, key);
}

/* Command + letter: grKeyCommand plus the letter, except for the letters
   that stand for editing keys, and M, which gives the upper-case letter. */
static int commandKeyCode(char letter) {
  switch (letter) {
    case 'a': return grKeyHome;
    case 'c': return grKeyCopy;
    case 'e': return grKeyEnd;
    case 'k': return grKeyKillLine;
    case 'l': return grKeyCenter;
    case 'm': return grKeyCommand + 'M';
    case 'v': return grKeyPaste;
    case 'x': return grKeyCut;
    default: return grKeyCommand + letter;
  }
}

void zkguiView::MessageReceived(BMessage *message) {
  if (message->what >= (uint32)SHORTCUT_BASE && message->what <= (uint32)SHORTCUT_BASE + 25) {
    postKeyMsg(commandKeyCode((char)('a' + (message->what - SHORTCUT_BASE))));
    return;
  }
  BView::MessageReceived(message);
}

int zkguiView::convertKeyCode(unsigned char byte) {
  switch (byte) {
    case B_HOME: return grKeyHome;
    case 3: return grKeyCopy; /* Control+C */
    case B_END: return grKeyEnd;
    case B_INSERT: return grKeyInsert;
    case B_ENTER: return 13;
    case B_PAGE_UP: return grKeyPageUp;
    case B_PAGE_DOWN: return grKeyPageDown;
    case B_FUNCTION_KEY: { /* F11 and F12 too: the modeller binds F12 */
      int32 key = 0;
      BMessage *current = Window() ? Window()->CurrentMessage() : NULL;
      if (current && current->FindInt32("key", &key) == B_OK && key >= B_F1_KEY && key <= B_F12_KEY)
        return grKeyF1 + (key - B_F1_KEY);
      return 0;
    }
    case 22: return grKeyPaste; /* Control+V */
    case 24: return grKeyCut;   /* Control+X */
    case B_ESCAPE: return grKeyEscape;
    case B_LEFT_ARROW: return grKeyLeft;
    case B_RIGHT_ARROW: return grKeyRight;
    case B_UP_ARROW: return grKeyUp;
    case B_DOWN_ARROW: return grKeyDown;
    case B_DELETE: return grKeyDelete;
    default: return byte;
  }
}

/* The platform repaints only the strip a resize uncovers, and a partial
   redraw draws the widgets over what is there; but the layout may move
   every widget. So the whole view is redrawn after the resize record,
   cleared first, and no former edge stays on screen. */
void zkguiView::FrameResized(float width, float height) {
  postEvent(grEvResize, (int)width, (int)height, 0);
  Invalidate();
}

void zkguiView::Pulse() {
  if (zkgui_app) zkgui_app->dealTimeEvent();
}

/* ---- Windows ---- */

zkguiWindow::zkguiWindow(BRect frame, const char *title, int id, zkRedrawFunc redrawFn, zkEventFunc eventFn,
                         zkCloseFunc closeFn)
    : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_CLOSABLE | B_OUTLINE_RESIZE, B_CURRENT_WORKSPACE),
      view(NULL),
      id(id),
      parentClips(NULL),
      redrawFn(redrawFn),
      eventFn(eventFn),
      closeFn(closeFn) {
  view = new zkguiView(frame.OffsetToCopy(0, 0), id, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, redrawFn, eventFn,
                       closeFn);
  AddChild(view);
  view->MakeFocus(true);
  /* Command + letter reaches the view, in place of the built-in Command+Q
     and Command+W. */
  for (int i = 0; i < 26; i++)
    AddShortcut((uint32)('a' + i), B_COMMAND_KEY, new BMessage((uint32)(SHORTCUT_BASE + i)), view);
}

zkguiWindow::~zkguiWindow() {
  /* Runs on the window's thread; the logic thread no longer names this
     window (closeWindow took it out of the array before quitting it). */
  while (parentClips) delete (BRegion *)rmNthElem(&parentClips, 0);
}

void zkguiWindow::MessageReceived(BMessage *message) {
  int32 done;
  if (message->what == WINDOW_CAUGHT_UP && message->FindInt32("sem", &done) == B_OK) {
    release_sem(done);
    return;
  }
  BWindow::MessageReceived(message);
}

void zkguiWindow::waitCaughtUp() {
  sem_id done = create_sem(0, "zkguiCaughtUp");
  if (done < 0) return;
  BMessage message(WINDOW_CAUGHT_UP);
  message.AddInt32("sem", done);
  /* Messages are handled in the order they were posted. */
  if (PostMessage(&message) == B_OK) acquire_sem(done);
  delete_sem(done);
}

zkguiFirstWindow::zkguiFirstWindow(BRect frame, const char *title, int id)
    : zkguiWindow(frame, title, id, NULL, NULL, NULL) {
  zkguiView *pulseView = new zkguiView(frame.OffsetToCopy(0, 0), id,
                                       B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE | B_PULSE_NEEDED, NULL, NULL, NULL);
  AddChild(pulseView);
  view = pulseView;
}

zkguiFirstWindow::~zkguiFirstWindow() {}

void zkguiFirstWindow::ScreenChanged(BRect frame, color_space space) {
  if (zkgui_app) zkgui_app->ScreenChanged(frame.right + 1, frame.bottom + 1, space);
}

zkguiWindow *zkbeFindWindow(int id) {
  if (!zkgui_app) return NULL;
  for (int i = 0; i < zkgui_app->nbWindows; i++)
    if (zkgui_app->windowIds[i] == id) return zkgui_app->windows[i];
  return NULL;
}

zkguiWindow *zkbeDrawWindow(void) {
  if (!zkgui_app || zkgui_app->nbWindows == 0) return NULL;
  return zkgui_app->windows[zkgui_app->drawWindow];
}

int openWindow(int xCode, int yCode, const char *title, int width, int height, int resizable, zkRedrawFunc redrawFn,
               zkEventFunc eventFn, zkCloseFunc closeFn) {
  (void)resizable;
  zkguiApplication *app = zkgui_app;
  /* The array is full: refuse rather than write past it. */
  if (!app || app->nbWindows >= ZKGUI_MAX_WINDOWS) return 0;
  float screenWidth = app->screenWidth, screenHeight = app->screenHeight;
  /* The frame spans width + 2 by height + 2 pixels: a window put at the right
     or bottom edge ends on the screen's last column or row. */
  float left = xCode == 0 ? screenWidth - width - 2 : xCode == 2 ? 20 : (screenWidth - width) / 2;
  float top = yCode == 1 ? 20 : yCode == 3 ? screenHeight - height - 2 : (screenHeight - height) / 2;
  BRect frame(left, top, left + width + 1, top + height + 1);
  zkguiWindow *window = new zkguiWindow(frame, title ? title : "", app->nextWindowId, redrawFn, eventFn, closeFn);
  window->SetSizeLimits(width, screenWidth, height, screenHeight);
  window->Show();
  /* The window's first update clears it: drawing from this thread must come
     after it, or a window thread that starts late wipes it. */
  window->waitCaughtUp();
  app->windows[app->nbWindows] = window;
  app->windowIds[app->nbWindows] = window->id;
  app->drawWindow = app->nbWindows;
  app->nbWindows++;
  return app->nextWindowId++;
}

void closeWindow(int id) {
  zkguiApplication *app = zkgui_app;
  if (!app) return;
  /* The hidden first window lives as long as the application: its pulse
     drives the timers and drawing falls back to it. */
  for (int i = 1; i < app->nbWindows; i++) {
    if (app->windowIds[i] != id) continue;
    zkguiWindow *window = app->windows[i];
    memmove(&app->windows[i], &app->windows[i + 1], (size_t)(app->nbWindows - i - 1) * sizeof app->windows[0]);
    memmove(&app->windowIds[i], &app->windowIds[i + 1], (size_t)(app->nbWindows - i - 1) * sizeof app->windowIds[0]);
    app->nbWindows--;
    /* Drawing stays with its window when an earlier one goes; when its own
       window goes it passes to the next one, or the last. */
    if (i < app->drawWindow) app->drawWindow--;
    if (app->drawWindow >= app->nbWindows) app->drawWindow = app->nbWindows - 1;
    /* Quitting from this thread waits until the window's thread has
       destroyed it, which detaches the view and so posts the close record. */
    if (window->Lock()) window->Quit();
    return;
  }
}

void setFrontWindow(int id) {
  zkguiWindow *window = zkbeFindWindow(id);
  if (!window || !window->Lock()) return;
  window->Activate(true);
  window->Unlock();
}

void setWindowSizes(int id, int width, int height) {
  zkguiWindow *window = zkbeFindWindow(id);
  if (!window || !window->Lock()) return;
  window->ResizeTo(width, height);
  window->Unlock();
}

void setDrawWindow(int id) {
  zkguiApplication *app = zkgui_app;
  if (!app || app->nbWindows == 0) return;
  if (app->windowIds[app->drawWindow] == id) return;
  app->drawWindow = 0;
  for (int i = 0; i < app->nbWindows; i++) {
    if (app->windowIds[i] == id) {
      app->drawWindow = i;
      return;
    }
  }
}

void setAppCursor(int hotX, int hotY, const unsigned char *transparentBits, const unsigned char *imageBits) {
  if (!be_app || !transparentBits || !imageBits) return;
  uint8 cursor[68];
  memset(cursor, 0, sizeof cursor);
  cursor[0] = 16;
  cursor[1] = 1;
  cursor[2] = (uint8)hotX;
  cursor[3] = (uint8)hotY;
  uint8 *colour = cursor + 4, *mask = cursor + 36;
  for (int i = 0; i < 32; i++) {
    mask[i] = (uint8)~transparentBits[i];
    colour[i] = (uint8)(imageBits[i] & ~transparentBits[i]);
  }
  be_app->SetCursor(cursor);
}

void closeGraph(void) {
  if (zkgui_app) zkgui_app->PostMessage(B_QUIT_REQUESTED);
}

/* ---- The application ---- */

zkguiApplication::zkguiApplication()
    : BApplication(ZKGUI_SIGNATURE),
      thread(0),
      screenWidth(0),
      screenHeight(0),
      colorSpace(B_RGB32),
      nextWindowId(2),
      nbWindows(0),
      drawWindow(0),
      firstWindow(NULL),
      fontDescent(0),
      timers(NULL),
      images(NULL),
      rasterScratch(NULL),
      idlePredicate(-1) {
  memset(&colorMap, 0, sizeof colorMap);
  memset(cubeToScreen, 0, sizeof cubeToScreen);
  memset(windows, 0, sizeof windows);
}

zkguiApplication::~zkguiApplication() {
  delete rasterScratch;
  if (idlePredicate >= 0) platform::remove_idle_predicate(idlePredicate);
}

void zkguiApplication::ScreenChanged(float width, float height, color_space space) {
  screenWidth = width;
  screenHeight = height;
  colorSpace = space;
}

/* The fixed font's metrics: the box of "X" plus 2.5 for the character width,
   ascent + descent + 0.5 for the height, each truncated. */
static void measureFont(const BFont &font, int *width, int *height, int *descent) {
  BRect box;
  font.GetBoundingBoxesAsGlyphs("X", 1, B_SCREEN_METRIC, &box);
  font_height metrics;
  font.GetHeight(&metrics);
  *width = box.IsValid() ? (int)(box.right - box.left + 2.5f) : 0;
  *height = (int)(metrics.ascent + metrics.descent + 0.5f);
  *descent = (int)metrics.descent;
  /* A font that cannot be measured would leave text no width, and the
     toolkit divides by it: take the metrics of a 12-pixel fixed font. */
  if (*width <= 0 || *height <= 0) {
    *width = FALLBACK_CHAR_WIDTH;
    *height = FALLBACK_FONT_HEIGHT;
    *descent = FALLBACK_FONT_DESCENT;
  }
}

int zkguiApplication::runApp() {
  /* Started already: a second start would make a second hidden window and
     a second logic thread. */
  if (thread != 0) return 1;
  {
    BScreen screen(B_MAIN_SCREEN_ID);
    colorSpace = screen.ColorSpace();
    BRect frame = screen.Frame();
    screenWidth = frame.right + 1;
    screenHeight = frame.bottom + 1;
    const color_map *map = screen.ColorMap();
    if (map) colorMap = *map;
  }

  zkguiFirstWindow *first = new zkguiFirstWindow(BRect(20, 20, 220, 220), "zkgui_dummy", 1);
  windows[0] = first;
  windowIds[0] = 1;
  firstWindow = first;
  drawWindow = 0;
  nbWindows = 1;
  nextWindowId = 2;
  first->Show();
  first->Hide();

  if (first->Lock()) {
    BFont font;
    first->view->GetFont(&font);
    measureFont(font, &charWidth, &lineHeight, &fontDescent);
    first->Unlock();
  } else {
    /* The view's font is the fixed font at size 12: measure that. */
    BFont font(be_fixed_font);
    font.SetSize(12);
    measureFont(font, &charWidth, &lineHeight, &fontDescent);
  }
  lineHeight += 3;

  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++) {
        int best = 0, bestDistance = -1;
        for (int i = 0; i < 256; i++) {
          const rgb_color &c = colorMap.color_list[i];
          int dr = c.red - 51 * r, dg = c.green - 51 * g, db = c.blue - 51 * b;
          int distance = dr * dr + dg * dg + db * db;
          if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
          }
        }
        cubeToScreen[36 * r + 6 * g + b] = (unsigned char)best;
      }

  zkbeRingReset();
  if (!zkbeRingInit()) return 0;
  if (idlePredicate < 0) idlePredicate = platform::add_idle_predicate([] { return zkbeLogicIdle(); });
  thread_id logic = spawn_thread(zkguiApp, "zkguiThread", 15, NULL);
  if (logic < 0) return 0;
  zkbeLogicStarted();
  thread = logic;
  resume_thread(logic);
  return 1;
}

void zkguiApplication::Flush() {
  for (int i = 1; i < nbWindows; i++) {
    if (windows[i]->Lock()) {
      windows[i]->Flush();
      windows[i]->Unlock();
    }
  }
}

/* ---- Colour conversions ---- */

static inline int red(int rgb) { return (rgb >> 16) & 255; }
static inline int green(int rgb) { return (rgb >> 8) & 255; }
static inline int blue(int rgb) { return rgb & 255; }

/* Cube indices 216 to 255 have no entry: they give entry 0. */
int zkguiApplication::colorToCmap8(int c) const { return c >= 0 && c < 216 ? cubeToScreen[c] : 0; }
int zkguiApplication::colorToRgb15(int c) const { return rgbToRgb15(colorToRgb((unsigned char)c)); }
int zkguiApplication::colorToRgb16(int c) const { return rgbToRgb16(colorToRgb((unsigned char)c)); }
int zkguiApplication::colorToRgb32(int c) const { return colorToRgb((unsigned char)c); }
void zkguiApplication::colorToRgb32(int c, rgb_color *out) const { rgbToRgb32(colorToRgb((unsigned char)c), out); }
int zkguiApplication::rgbToCmap8(int rgb) const { return colorMap.index_map[rgbToRgb15(rgb)]; }
int zkguiApplication::rgb32ToCmap8(int rgb) const { return rgbToCmap8(rgb); }
int zkguiApplication::rgbToRgb15(int rgb) const {
  return (red(rgb) >> 3) << 10 | (green(rgb) >> 3) << 5 | (blue(rgb) >> 3);
}
int zkguiApplication::rgb32ToRgb15(int rgb) const { return rgbToRgb15(rgb); }
int zkguiApplication::rgbToRgb16(int rgb) const {
  return (red(rgb) >> 3) << 11 | (green(rgb) >> 2) << 5 | (blue(rgb) >> 3);
}
int zkguiApplication::rgbToRgb32(int rgb) const { return (int)((unsigned)rgb | 0xFF000000u); }
void zkguiApplication::rgbToRgb32(int rgb, rgb_color *out) const {
  *out = make_color((uint8)red(rgb), (uint8)green(rgb), (uint8)blue(rgb), 255);
}
int zkguiApplication::rgb15ToCmap8(int v) const { return colorMap.index_map[v & 0x7FFF]; }
int zkguiApplication::rgb15ToRgb32(int v) const {
  return (((v >> 10) & 31) << 3) << 16 | (((v >> 5) & 31) << 3) << 8 | ((v & 31) << 3);
}
int zkguiApplication::cmap8ToRgb32(int i) const {
  /* 0xAARRGGBB like the other 32-bit words here, red highest (the entry's
     bytes read as a word would put red lowest). */
  const rgb_color &c = colorMap.color_list[i & 255];
  return (int)((uint32)c.alpha << 24 | (uint32)c.red << 16 | (uint32)c.green << 8 | (uint32)c.blue);
}
int zkguiApplication::cmap8ToRgb15(int i) const { return rgbToRgb15(cmap8ToRgb32(i)); }

/* ---- Threads and the program's entry ---- */

int32 zkguiApp(void *argument) {
  (void)argument;
  gMemInit();
  initColorVar();
  initFixed();
  mainApp(0, NULL);
  /* Marked first: once the quit request is out, the program's entry may
     wait for this thread and then destroy the application. */
  zkbeLogicEnded();
  closeGraph();
  return 0;
}

int zkguiMain(void) {
  /* A write past the file-size limit fails and is cleaned up by the safe
     writer instead of ending the program. */
  safeFileIgnoreSizeSignal();
  zkgui_app = new zkguiApplication();
  if (zkgui_app->runApp()) {
    zkgui_app->Run();
  } else {
    zkguiWindow *first = zkgui_app->windows[0];
    if (first && first->Lock()) first->Quit();
  }
  /* The logic thread may still run modeller code when the application quit
     from elsewhere; then the application stays for it until the process
     ends. Once it has finished, everything goes. */
  thread_id logic = zkgui_app->thread;
  if (logic != 0 && !zkbeLogicHasEnded()) return 0;
  if (logic != 0) {
    status_t result;
    wait_for_thread(logic, &result);
  }
  delete zkgui_app;
  zkgui_app = NULL;
  zkbeRingClose();
  return 0;
}
