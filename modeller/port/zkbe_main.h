/* The port layer's plain entry points, for the toolkit and the rest of the
   modeller. Everything here runs on the logic thread (the only thread that
   runs modeller code) unless said otherwise: window management, the event
   wait and the timers, drawing into the current drawing window, off-screen
   images, and the system services (modifier keys, clipboard, environment,
   folders). Platform windows are named by integer ids (the hidden first
   window is 1, the others count up from 2 and are never reused); images by
   the ids of their list nodes. Colours are colour-cube indices. */
#ifndef ZKBE_MAIN_H
#define ZKBE_MAIN_H

#include <stdint.h>

#include "canvas.h"
#include "raster.h"
#include "zkevents.h"
#include "zksys.h"

/* What a message record calls on the logic thread. */
typedef void (*zkRedrawFunc)(int window, int full);
typedef void (*zkCloseFunc)(int window);
typedef int (*zkEventFunc)(int window, int type, int x, int y, int key);
typedef void (*zkTimerFunc)(void *arg);

/* One record of the message ring. A redraw record names redrawFn (type is
   the full flag: 1 when the whole view is to be drawn); a close record
   closeFn; an event record eventFn with the event type (grEventType), the
   pointer position and the key code (grKeyCode or the typed byte); a timer
   record timerFn, with the timer's argument in `window`. */
typedef struct {
  zkRedrawFunc redrawFn;
  zkCloseFunc closeFn;
  zkEventFunc eventFn;
  zkTimerFunc timerFn;
  intptr_t window;
  int type;
  int x;
  int y;
  int key;
} zkbeMsgDef;

#define ZKBE_RING_SIZE 512
/* The wait that sleeps on an empty ring; every other wait polls. */
#define ZKBE_WAIT_FOREVER 0x7FFFFFFF

/* Fixed-font metrics of all toolkit text: a string is charWidth times its
   length in characters (a UTF-8 sequence is one) wide; lineHeight is the
   font's height plus 3. */
extern int charWidth;
extern int lineHeight;

/* ---- Event wait and loop ---- */

/* Handles at most one waiting record (its redraw, close, event and timer
   functions, in that order; an event function returning 0 ends the
   innermost loop). Only ZKBE_WAIT_FOREVER sleeps while the ring is empty. */
void waitEvent(int wait);
/* Called by waitEvent after each input event record it served (whatever
   the loop depth), with the record's window: where the program looks at
   what a command changed. Not called for records served by
   waitRedrawEvent. Null (the default) for none. Logic thread. */
typedef void (*zkEventEndFunc)(int windowId);
void setEventEndHook(zkEventEndFunc hook);
/* What a long operation serves between two steps so that the display
   stays alive without running another command: handles at most one
   waiting record, the oldest that is a redraw, a pointer move, or any
   record of the window windowId (its own progress or stop window; -1 for
   none). The others stay in the ring, in their order. Never sleeps. */
void waitRedrawEvent(int windowId);
/* Runs waitEvent(ZKBE_WAIT_FOREVER) until an event function returns 0 or
   exitMainLoop is called; loops nest. */
void mainLoop(void);
void exitMainLoop(void);

/* ---- Timers (fired from the hidden first window's pulse, at most every
   100 ms; periods are measured on the platform's clock, system_time) ---- */

/* Fires fn(arg) every period ms (a period below 1 counts as 1); returns the
   timer's id. */
int addTimeEvent(int period, zkTimerFunc fn, void *arg);
/* Removes the timer; records of it still waiting in the ring are dropped.
   An unknown id does nothing. */
void delTimeEvent(int id);

/* ---- Windows ---- */

/* Opens a platform window of width x height pixels and returns its id, or 0
   when no more windows can be opened. xCode: 0 right edge, 2 left (x 20),
   other centred; yCode: 1 top (y 20), 3 bottom, other centred. The window
   can be resized down to its opening size (resizable is ignored) and has no
   close box. The new window becomes the drawing window. */
/* A position code that centres the window on the screen on its axis. */
#define CENTERED 4
int openWindow(int xCode, int yCode, const char *title, int width, int height, int resizable, zkRedrawFunc redrawFn,
               zkEventFunc eventFn, zkCloseFunc closeFn);
/* The screen's size in pixels, for windows that size themselves to fit
   it; 0 x 0 while the application is not running. */
void getScreenSize(int *width, int *height);
/* Closes the window; its close record arrives later. Unknown ids do
   nothing. */
void closeWindow(int id);
void setFrontWindow(int id);
void setWindowSizes(int id, int width, int height);
/* Makes the window the one drawing goes to (the hidden first window for an
   unknown id). */
void setDrawWindow(int id);
/* The application's cursor: 16 rows of 2 bytes per plane, most significant
   bit leftmost; a transparency bit of 1 leaves the pixel clear. */
void setAppCursor(int hotX, int hotY, const unsigned char *transparentBits, const unsigned char *imageBits);
/* Asks the application to quit (any thread; returns at once). */
void closeGraph(void);

/* ---- Drawing into the drawing window (coordinates in the window, corners
   included) ---- */

void setColor(int color);
/* (0, 0, 0, 0) lifts the clip; a parent clip, when one is pushed, takes the
   place of the rectangle. */
void setClipRectangle(int x1, int y1, int x2, int y2);
/* Pushes a parent clip; (0, 0, 0, 0) pops one. */
void setParentClipRectangle(int x1, int y1, int x2, int y2);
int getMaxX(void);
int getMaxY(void);
void putPixel(int x, int y);
void putLine(int x1, int y1, int x2, int y2);
/* Inverts the line's pixels: drawing it twice restores them. */
void xorLine(int x1, int y1, int x2, int y2);
/* count lines as putLine draws them, four ints each (x1, y1, x2, y2), under
   one lock of the window: for drawings of many lines. */
void putLines(const int *coords, int count);
void putRectangle(int x1, int y1, int x2, int y2);
void putEllipse(int cx, int cy, int rx, int ry);
void putDisc(int cx, int cy, int rx, int ry);
/* Arc from angle a0 over a1 - a0 degrees (counter-clockwise, 0 at 3 o'clock). */
void putArcEllipse(int cx, int cy, int rx, int ry, float a0, float a1);
void xorArcEllipse(int cx, int cy, int rx, int ry, float a0, float a1);
/* Does nothing. */
void putPolygon(int n, const int *points);
/* Text in the fixed font, one character (a whole UTF-8 sequence) per
   cell; y is the bottom of the text cell. */
void putString(const char *s, int x, int y);
void putChar(int ch, int x, int y);
/* Characters x charWidth by lineHeight - 3; 0 by 0 for null. */
void stringSize(const char *s, int *width, int *height);
/* Does nothing: there is one fixed font. */
void setFont(int a, int b, int c);

/* ---- Off-screen images ---- */

/* What the screen shows in that rectangle of the drawing window. */
int getImage(int x1, int y1, int x2, int y2);
/* 0 by 0 for an unknown id. */
void imageSize(int id, int *width, int *height);
/* Draws the image at (x, y), skipping transparent pixels. */
void putImage(int id, int x, int y);
void freeImage(int id);
/* Raster pixels -1 stay transparent (light grey on a 16-bit screen). */
int rasterToImage(const rasterDef *raster);
/* Without the transparency test: -1 comes out white. */
int rasterToImageQuick(const rasterDef *raster);
/* Draws the raster at (x, y) as putImage of rasterToImageQuick would,
   without making an image: the port converts it band by band through one
   bitmap it keeps between calls. Nothing for a null or empty raster. */
void putRaster(const rasterDef *raster, int x, int y);
/* A canvas of colour-cube indices. */
int canvasToImage(const canvasDef *canvas);
/* A new raster of the image's pixels (0x00RRGGBB, the caller's); null for
   an unknown image. */
rasterDef *imageToRaster(int id);
/* Sets one pixel of the image to a colour-cube index; a point outside it
   or an unknown image does nothing. */
void putPixelImage(int id, int x, int y, int color);
/* These do nothing. */
void putLineImage(int id, int x1, int y1, int x2, int y2, int color);
void putEllipseImage(int id, int cx, int cy, int rx, int ry, int color);
void putRectangleImage(int id, int x1, int y1, int x2, int y2, int color);
void putDiscImage(int id, int cx, int cy, int rx, int ry, int color);

/* ---- System services ---- */

/* 1 while the key named by the key code is held: a modifier
   (grKeyLeftShift, grKeyRightShift, grKeyLeftControl, grKeyRightControl,
   grKeyLeftOption, grKeyRightOption), Escape, Home, End or an arrow; 0
   for any other code. */
int checkKey(int code);
/* 1 while either Shift key is held. */
static inline int shiftHeld(void) { return checkKey(grKeyLeftShift) || checkKey(grKeyRightShift); }
/* Replaces the system clipboard's text. */
void setClipboard(const char *text, int length);
/* The clipboard's text with a NUL after it as a new tracked block (release
   with gFree), or null when there is none. */
char *getClipboard(void);

/* Sound and full-screen blitting are not provided by this port: these keep
   the entry points and do nothing. */
int openSound(int rate, int bits, int channels);
void closeSound(void);
int prepareSoundBuf(void *buffer, int size);
int playSound(void *buffer, int size);
void emptySoundCallback(void);
void openBlitWindow(int width, int height);
void closeBlitWindow(void);
void blitCanvas(canvasDef *canvas);
void blitRaster(rasterDef *raster);

#endif
