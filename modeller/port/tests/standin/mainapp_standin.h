/* The stand-in for the modeller's logic until its main window exists: it
   opens one toolkit window, "Trelliant", whose one object draws a small
   scene and takes every event, runs mainLoop until Command+Q, and frees
   what it built. Tests watch what reaches the object through the
   observer. */
#ifndef MAINAPP_STANDIN_H
#define MAINAPP_STANDIN_H

#define STANDIN_TITLE "Trelliant"
#define STANDIN_WIDTH 320
#define STANDIN_HEIGHT 200

/* What the object saw: a draw, or an event with its type, position and key. */
enum { standinDraw = 0, standinEvent = 1 };
/* Called on the logic thread for every draw and event of the object, when
   set; it may block (the window threads go on posting meanwhile). */
typedef void (*standinObserverFunc)(int what, int type, int x, int y, int key);
extern standinObserverFunc standinObserver;

#endif
