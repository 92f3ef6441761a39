/* The dispatch: registered objects and windows, kind flags, focus, captures, hover, modal loops. */
#include "graphobj.h"

#include <stdint.h>
#include <string.h>

#include "zkbe_main.h"
#include "zkmem.h"

listDef *grWindowList = NULL;
int grModalDepth = 0;
grObjDef *grLeftCapture = NULL;
grObjDef *grRightCapture = NULL;

/* The platform id of the window that took the last press or key: a window
   opened now was opened from it. */
static int inputWindowId = 0;

/* The window background, colour-cube light grey. */
static const int backgroundColor = 172;

/* The kind's flags; kinds past the table have none. */
static int kindFlags(int type) { return type >= 0 && type < GR_NB_KINDS ? grKinds[type].flags : 0; }

int objTakesFocus(int type) { return (kindFlags(type) & GR_KIND_TAKES_FOCUS) != 0; }

int objPasses(int type) { return type >= GR_NB_KINDS || (kindFlags(type) & GR_KIND_PASSES) != 0; }

static int isContainerKind(int type) { return (kindFlags(type) & GR_KIND_CONTAINER) != 0; }

/* ---- Objects ---- */

/* Clears the window's and the toolkit's references to an object that
   leaves the window, so that no event reaches a record its dialog may
   have released. */
static void forgetObject(grWindowDef *window, grObjDef *object) {
  if (window->focus == object) window->focus = NULL;
  if (window->hover == object) window->hover = NULL;
  if (grLeftCapture == object) grLeftCapture = NULL;
  if (grRightCapture == object) grRightCapture = NULL;
}

void placeObject(grObjDef *object, grWindowDef *owner, int type, int x, int y, int width, int height) {
  object->type = (unsigned char)type;
  object->owner = owner;
  object->x = x;
  object->y = y;
  object->width = width;
  object->height = height;
}

int addObject(grWindowDef *window, grObjDef *object) {
  grObjDef *head = (grObjDef *)gMalloc(sizeof(grObjDef));
  memcpy(head, object, sizeof(grObjDef));
  addElem(&window->savedHeads, head);
  return addElem(&window->objects, object);
}

static void removeAt(grWindowDef *window, int pos) {
  grObjDef *object = (grObjDef *)rmNthElem(&window->objects, pos);
  gFree(rmNthElem(&window->savedHeads, pos));
  forgetObject(window, object);
}

void rmObject(grWindowDef *window, int nodeId) {
  int pos = idElemPos(window->objects, nodeId);
  if (pos >= 0) removeAt(window, pos);
}

void delObject(grWindowDef *window, grObjDef *object) {
  int pos = elemPos(window->objects, object);
  if (pos >= 0) removeAt(window, pos);
}

void cleanWindow(grWindowDef *window) {
  for (listDef *node = window->objects; node; node = node->next) forgetObject(window, (grObjDef *)node->element);
  freeList(&window->objects);
  freeListAndElems(&window->savedHeads, simpleFree);
}

grObjDef *winGetNthObject(grWindowDef *window, int n) { return (grObjDef *)getNthElem(&window->savedHeads, n); }

/* size x value / reference with the product taken whole and the quotient
   truncated; a window opened with no size keeps the value. */
static int scale(int size, int value, int reference) {
  if (reference == 0) return value;
  return (int)((int64_t)size * value / reference);
}

/* The geometry of an object in a window of width x height: the fields its
   saved head marks as following the window, scaled from the saved head. */
static void scaleObject(const grWindowDef *window, grObjDef *o, const grObjDef *s, int width, int height) {
  if (s->resize & GR_RESIZE_WIDTH) o->width = scale(width, s->width, window->initWidth);
  if (s->resize & GR_RESIZE_HEIGHT) o->height = scale(height, s->height, window->initHeight);
  if (s->resize & GR_RESIZE_Y) o->y = scale(height, s->y, window->initHeight);
  if (s->resize & GR_RESIZE_X) o->x = scale(width, s->x, window->initWidth);
}

void reziseObject(grWindowDef *window, grObjDef *object) {
  int pos = elemPos(window->objects, object);
  if (pos < 0) return;
  grObjDef *saved = winGetNthObject(window, pos);
  setDrawWindow(window->id);
  int maxX = getMaxX(), maxY = getMaxY();
  /* The object's present geometry becomes its design geometry. */
  if (saved->resize & GR_RESIZE_WIDTH) saved->width = object->width;
  if (saved->resize & GR_RESIZE_HEIGHT) saved->height = object->height;
  if (saved->resize & GR_RESIZE_Y) saved->y = object->y;
  if (saved->resize & GR_RESIZE_X) saved->x = object->x;
  scaleObject(window, object, saved, maxX, maxY);
}

int objEvent(int type, int x, int y, int key, grObjDef *object) {
  if (!object) return 1;
  if (object->type == grUser) {
    grUserDef *user = (grUserDef *)object;
    return user->eventFn ? user->eventFn(type, x, y, key, object) : 1;
  }
  if (object->type >= GR_NB_KINDS || !grKinds[object->type].event) return 1;
  return grKinds[object->type].event(type, x, y, key, object);
}

void objDraw(grObjDef *object) {
  if (!object) return;
  /* Drawing goes to whichever window was drawn in last: a user object's
     function draws straight away, so its own window is made current here. */
  if (object->owner) setDrawWindow(object->owner->id);
  if (object->type == grUser) {
    grUserDef *user = (grUserDef *)object;
    if (user->drawFn) user->drawFn(object);
    return;
  }
  if (object->type < GR_NB_KINDS && grKinds[object->type].draw) grKinds[object->type].draw(object);
}

int commitObject(grObjDef *object) {
  if (!object) return 1;
  grCommitFn commit = object->type < GR_NB_KINDS ? grKinds[object->type].commit : NULL;
  if (!isContainerKind(object->type) && !object->hasFocus) return 1;
  int result = commit ? commit(object) : 1;
  object->hasFocus = 0;
  objDraw(object);
  return result;
}

void freeGraphobj(void) {
  for (listDef *node = grWindowList; node; node = node->next) cleanWindow((grWindowDef *)node->element);
  freeList(&grWindowList);
  grLeftCapture = grRightCapture = NULL;
  grModalDepth = 0;
  inputWindowId = 0;
}

int emptyShortcut(void) { return 0; }

/* ---- Windows ---- */

grWindowDef *getWindow(int windowId) {
  for (listDef *node = grWindowList; node; node = node->next) {
    grWindowDef *window = (grWindowDef *)node->element;
    if (window->id == windowId) return window;
  }
  return NULL;
}

int addWindow(grWindowDef *window, int xCode, int yCode, const char *title, int width, int height) {
  if (elemInList(&grWindowList, window)) return window->id;
  window->nodeId = addElem(&grWindowList, window);
  window->initWidth = width;
  window->initHeight = height;
  int id = openWindow(xCode, yCode, title, width, height, window->fixedSize == 0, mainRedraw, mainEvent, mainClose);
  if (id == 0) {
    /* No platform window could be made: the record stays unregistered. */
    delElem(&grWindowList, window);
    window->id = 0;
    return 0;
  }
  window->id = id;
  window->isOpen = 1;
  window->focus = NULL;
  window->hover = NULL;
  window->opener = inputWindowId;
  return id;
}

/* A closed window hands the keyboard back to the window it was opened
   from, when that one is still open; otherwise the platform picks one. */
static void giveFocusBack(const grWindowDef *window) {
  grWindowDef *opener = window->opener ? getWindow(window->opener) : NULL;
  if (opener && opener->isOpen) setFrontWindow(opener->id);
}

/* What closing does to a window's record, from either side: the objects
   get their design geometry back, the window loses its focus, hover and any
   capture held by its objects, and it leaves the window list. */
static void unregisterWindow(grWindowDef *window) {
  listDef *object = window->objects;
  listDef *saved = window->savedHeads;
  for (; object && saved; object = object->next, saved = saved->next) {
    grObjDef *o = (grObjDef *)object->element;
    const grObjDef *s = (const grObjDef *)saved->element;
    o->y = s->y;
    o->x = s->x;
    o->width = s->width;
    o->height = s->height;
    o->resize = s->resize;
    if (grLeftCapture == o) grLeftCapture = NULL;
    if (grRightCapture == o) grRightCapture = NULL;
  }
  window->isOpen = 0;
  if (window->focus) window->focus->hasFocus = 0;
  window->focus = NULL;
  window->hover = NULL;
  delElem(&grWindowList, window);
}

void rmWindow(int windowId) {
  grWindowDef *window = getWindow(windowId);
  if (!window) return;
  unregisterWindow(window);
  closeWindow(windowId);
  giveFocusBack(window);
  waitEvent(0);
}

int setFocus(grWindowDef *window, grObjDef *object) {
  if (!window || !window->isOpen) return 1;
  if (object && window->focus == object && !isContainerKind(object->type)) return 1;
  int result = window->focus ? commitObject(window->focus) : 1;
  window->focus = object;
  if (object) {
    object->hasFocus = 1;
    objDraw(object);
  }
  return result;
}

/* ---- The functions handed to the port layer ---- */

void mainRedraw(int windowId, int full) {
  grWindowDef *window = getWindow(windowId);
  if (!window) return;
  if (full == 1) {
    setDrawWindow(window->id);
    setColor(backgroundColor);
    putRectangle(0, 0, getMaxX(), getMaxY());
  }
  for (listDef *node = window->objects; node; node = node->next) objDraw((grObjDef *)node->element);
  if (window->popup && grPopupHooks.shown && grPopupHooks.shown(window->popup) && grPopupHooks.draw)
    grPopupHooks.draw(window->popup);
}

static void rescaleObjects(grWindowDef *window, int width, int height) {
  listDef *object = window->objects;
  listDef *saved = window->savedHeads;
  for (; object && saved; object = object->next, saved = saved->next)
    scaleObject(window, (grObjDef *)object->element, (const grObjDef *)saved->element, width, height);
}

static void resizeWindow(grWindowDef *window, int width, int height) {
  if (window->resizeFn)
    window->resizeFn(width, height);
  else
    rescaleObjects(window, width, height);
}

static int contains(const grObjDef *object, int x, int y) {
  return object->x < x && x < object->x + object->width && object->y < y && y < object->y + object->height;
}

/* The event goes to the object under the pointer, front first, through
   the kinds that are looked through; hover enter and leave on the way. */
static int hitTest(grWindowDef *window, int type, int x, int y, int key) {
  listDef *node = window->objects;
  while (node) {
    grObjDef *object = (grObjDef *)node->element;
    node = node->next;
    if (!contains(object, x, y)) continue;
    if (window->hover != object) {
      if (window->hover) objEvent(grEvLeave, x, y, key, window->hover);
      window->hover = object;
      objEvent(grEvEnter, x, y, key, object);
    }
    if (type == grEvButtonDown) {
      grLeftCapture = object;
      if (objTakesFocus(object->type) && setFocus(window, object) == 0) return 0;
    } else if (type == grEvButton2Down) {
      grRightCapture = object;
    }
    if (!objPasses(object->type)) return objEvent(type, x, y, key, object);
  }
  if (window->hover) {
    grObjDef *left = window->hover;
    window->hover = NULL;
    objEvent(grEvLeave, x, y, key, left);
  }
  return 1;
}

int mainEvent(int windowId, int type, int x, int y, int key) {
  grWindowDef *window;
  if (grModalDepth > 0) {
    if (!grWindowList) return 0;
    window = (grWindowDef *)grWindowList->element;
    if (window->id != windowId) {
      /* Input for other windows waits for the modal one to close; their
         size still follows, since their redraws are not held back. A late
         record of a window already closed leaves the depth alone: lowering
         it would free the windows behind a dialog that is still open. */
      grWindowDef *other = type == grEvResize ? getWindow(windowId) : NULL;
      if (other)
        resizeWindow(other, x, y);
      else if (type == grEvActivate)
        setFrontWindow(window->id);
      else if (type == grEvButtonUp)
        grLeftCapture = NULL;
      else if (type == grEvButton2Up)
        grRightCapture = NULL;
      return 1;
    }
  } else {
    window = getWindow(windowId);
    if (!window) return 1;
  }

  if (type == grEvButtonDown || type == grEvButton2Down || type == grEvKey) inputWindowId = window->id;
  if (type == grEvActivate) return 1;
  if (type == grEvResize) {
    resizeWindow(window, x, y);
    return 1;
  }
  if (grLeftCapture && (grLeftCapture->type == grMenuBar || grLeftCapture->type == grCombo))
    return objEvent(type, x, y, key, grLeftCapture);
  if (window->popup && grPopupHooks.shown && grPopupHooks.shown(window->popup)) {
    grLeftCapture = grRightCapture = NULL;
    return grPopupHooks.event ? grPopupHooks.event(type, x, y, key, window->popup) : 1;
  }
  if (grLeftCapture) {
    grObjDef *captured = grLeftCapture;
    if (type == grEvButtonUp) {
      grLeftCapture = NULL;
      if (captured->owner != window) return 1;
    }
    return objEvent(type, x, y, key, captured);
  }
  if (grRightCapture) {
    grObjDef *captured = grRightCapture;
    if (type == grEvButton2Up) {
      grRightCapture = NULL;
      if (captured->owner != window) return 1;
    }
    return objEvent(type, x, y, key, captured);
  }
  if (type == grEvKey && window->keyFn) {
    int r = window->keyFn(key);
    if (r < 0) return 0;
    if (r > 0) return 1;
  }
  if (type == grEvKey && window->focus) return objEvent(type, x, y, key, window->focus);
  return hitTest(window, type, x, y, key);
}

void mainClose(int windowId) {
  if (grModalDepth > 0 && grWindowList && ((grWindowDef *)grWindowList->element)->id == windowId) exitMainLoop();
  grWindowDef *window = getWindow(windowId);
  if (!window) return;
  unregisterWindow(window);
  giveFocusBack(window);
  if (window->closeFn) window->closeFn(window);
  if (!grWindowList) closeGraph();
}

/* ---- Modal loops ---- */

void mainBlockLoop(void) {
  grModalDepth++;
  mainLoop();
  stopBlockLoop();
}

void lockWindow(int windowId) {
  if (!grWindowList) return;
  grWindowDef *window = getWindow(windowId);
  if (!window) return;
  if (grWindowList->element != window) {
    delElem(&grWindowList, window);
    window->nodeId = addElem(&grWindowList, window);
  }
  startBlockLoop();
}

void startBlockLoop(void) {
  grModalDepth++;
  waitEvent(0);
}

void stopBlockLoop(void) {
  if (grModalDepth > 0) grModalDepth--;
}
