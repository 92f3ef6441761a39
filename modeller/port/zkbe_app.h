/* The port layer's classes: the application, its platform windows and the
   one view of each window, which turns platform input into message records
   for the logic thread. The plain entry points that the modeller calls are
   in zkbe_main.h; this header is for the port layer itself, the program's
   entry and tests. */
#ifndef ZKBE_APP_H
#define ZKBE_APP_H

#include <Application.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <atomic>
#include <mutex>

#include "list.h"
#include "zkbe_main.h"

#define ZKGUI_SIGNATURE "application/x-vnd.zkgui-app"
#define ZKGUI_MAX_WINDOWS 256

class zkguiView : public BView {
 public:
  zkguiView(BRect frame, int id, uint32 flags, zkRedrawFunc redrawFn, zkEventFunc eventFn, zkCloseFunc closeFn);
  ~zkguiView() override;

  void MessageReceived(BMessage *message) override;
  void AttachedToWindow() override;
  void DetachedFromWindow() override;
  void Draw(BRect update) override;
  void MouseDown(BPoint where) override;
  void MouseUp(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage *dragged) override;
  void WindowActivated(bool active) override;
  void KeyDown(const char *bytes, int32 count) override;
  void Pulse() override;
  void FrameResized(float width, float height) override;

  /* The toolkit key code of a platform key byte (function keys read the
     message being handled). */
  int convertKeyCode(unsigned char byte);
  void postKeyMsg(int key);

  int id;
  zkRedrawFunc redrawFn;
  zkEventFunc eventFn;
  zkCloseFunc closeFn;
  rgb_color viewColor;
  int pressed;     /* 1 while a button is down on the view */
  int releaseType; /* grEvButtonUp, grEvButton2Up, or 0: no release to post */
  zkbeMsgDef msg;  /* reused for every post (posting copies it) */

 private:
  void postEvent(int type, int x, int y, int key);
};

class zkguiWindow : public BWindow {
 public:
  zkguiWindow(BRect frame, const char *title, int id, zkRedrawFunc redrawFn, zkEventFunc eventFn, zkCloseFunc closeFn);
  ~zkguiWindow() override;

  void MessageReceived(BMessage *message) override;
  /* Waits until the window's thread has handled everything posted to it
     before; after Show, that is its first update, which clears the whole
     window. Called from another thread than the window's. */
  void waitCaughtUp();

  zkguiView *view;
  int id;
  listDef *parentClips; /* BRegion pointers, the newest first */
  zkRedrawFunc redrawFn;
  zkEventFunc eventFn;
  zkCloseFunc closeFn;
};

/* The hidden first window: its second view asks for the pulse that drives
   the timers, and it hears of screen changes. */
class zkguiFirstWindow : public zkguiWindow {
 public:
  zkguiFirstWindow(BRect frame, const char *title, int id);
  ~zkguiFirstWindow() override;
  void ScreenChanged(BRect frame, color_space space) override;
};

class zkguiApplication : public BApplication {
 public:
  zkguiApplication();
  ~zkguiApplication() override;

  /* Start-up on the main thread: 1 when the logic thread runs (or ran),
     0 when the ring's semaphore cannot be made. */
  int runApp();
  float ScreenWidth() const { return screenWidth; }
  float ScreenHeight() const { return screenHeight; }
  void ScreenChanged(float width, float height, color_space space);

  /* Copies one record into the ring (any thread). */
  void postZkBeMsg(const zkbeMsgDef *record);
  /* Posts the due timers' records and sets the first window's pulse rate
     (the pulse's thread, and the logic thread after a change). */
  void dealTimeEvent();
  /* Pushes the pending drawing of every window but the hidden one. */
  void Flush();

  /* Colour conversions between the colour cube, 0x00RRGGBB and the
     screen's pixel formats. */
  int colorToCmap8(int c) const;
  int colorToRgb15(int c) const;
  int colorToRgb16(int c) const;
  int colorToRgb32(int c) const;
  void colorToRgb32(int c, rgb_color *out) const;
  int rgbToCmap8(int rgb) const;
  int rgb32ToCmap8(int rgb) const;
  int rgbToRgb15(int rgb) const;
  int rgb32ToRgb15(int rgb) const;
  int rgbToRgb16(int rgb) const;
  int rgbToRgb32(int rgb) const;
  void rgbToRgb32(int rgb, rgb_color *out) const;
  int rgb15ToCmap8(int v) const;
  int rgb15ToRgb32(int v) const;
  int cmap8ToRgb32(int i) const;
  int cmap8ToRgb15(int i) const;

  std::atomic<thread_id> thread;
  std::atomic<float> screenWidth, screenHeight;
  std::atomic<color_space> colorSpace;
  color_map colorMap; /* the screen's map as it was at start-up */
  unsigned char cubeToScreen[216];
  int nextWindowId;
  int nbWindows;
  int drawWindow;
  zkguiWindow *windows[ZKGUI_MAX_WINDOWS];
  /* The ids of `windows`, read in their place: a window asked to quit by
     another thread than the logic's is gone before its close record
     reaches closeWindow, and its entry must not be read through. */
  int windowIds[ZKGUI_MAX_WINDOWS];
  /* The hidden first window, whose pulse drives the timers; set before any
     other thread runs, so its thread may read it while the logic thread
     changes `windows`. */
  zkguiFirstWindow *firstWindow;
  int fontDescent;
  listDef *timers; /* guarded by timerLock */
  listDef *images;
  BBitmap *rasterScratch; /* putRaster's band of rows, owned, kept between calls */
  std::mutex timerLock;

 private:
  int idlePredicate;
};

extern zkguiApplication *zkgui_app;

/* The logic thread's entry. */
int32 zkguiApp(void *argument);
/* The program's entry: makes the application, starts it, runs its message
   loop on the calling thread and destroys it; returns the exit status 0.
   Tests call it on a thread of their own that stands for the main thread. */
int zkguiMain(void);

/* The platform window of an id, or null (logic thread). */
zkguiWindow *zkbeFindWindow(int id);
/* The current drawing window (logic thread). */
zkguiWindow *zkbeDrawWindow(void);

/* Ring internals shared by the port's files. */
void zkbeRingReset(void);
int zkbeRingInit(void);
void zkbeRingClose(void);
/* Drops the waiting records of a deleted timer. */
void zkbeRingPurgeTimer(int timerId);
/* The logic thread's state, for the idle test and the program's end. */
void zkbeLogicStarted(void);
void zkbeLogicEnded(void);
bool zkbeLogicHasEnded(void);
/* True while the logic thread sleeps on an empty ring or does not run. */
bool zkbeLogicIdle(void);

/* The ring's semaphore. */
extern sem_id zkguiSem;
/* For tests: the number of records waiting in the ring. */
int zkbeWaitingRecords(void);

#endif
