/* The core of the toolkit: the common head of every widget record, the
   toolkit window record, the kind table, the registry of open windows,
   and the dispatch of input events to widgets (keyboard focus, mouse
   captures, hover, rescaling on resize, modal loops).

   Everything here runs on the logic thread. Widgets are records owned by
   the dialogs that use them; the toolkit keeps pointers to them and never
   frees them. */
#ifndef GRAPHOBJ_H
#define GRAPHOBJ_H

#include "list.h"
#include "zkevents.h"

/* Widget kinds: the value selects the draw and event functions. */
typedef enum grObjType {
  grUser = 0,
  grButton = 1,
  grRadio = 2,
  grInput = 3,
  grPrompt = 4,
  grText = 5,
  grVScroll = 6,
  grHScroll = 7,
  grSelect = 8,
  grCombo = 9,
  grGroup = 10,
  grImage = 11,
  grMenu = 12,
  grGraphic = 13,
  grTextEdit = 14,
  grToolGrp = 15,
  grStateBar = 16,
  grExStateBar = 17,
  grOption = 18,
  grContainer = 19,
  grGridContainer = 20,
  grDropDownButton = 21,
  grMenuBar = 22,
  grSlider = 23,
  grTabObj = 24,
  grStateButton = 25,
  grResizer = 26,
  grIntInput = 27,
  grFfvalInput = 28
} grObjType;

/* The number of kinds that have draw and event functions; kinds from this
   value to 255 draw nothing, receive nothing and are looked through. */
#define GR_NB_KINDS 29

struct grWindowDef;
typedef struct popupMenuDef popupMenuDef;

/* The head every widget record begins with, fields in this order. Kind
   records derive from it (struct buttonDef : grObjDef { ... }), so a
   pointer to any widget is a pointer to its head. */
typedef struct grObjDef {
  unsigned char type;        /* grObjType */
  struct grWindowDef *owner; /* the window the object is drawn in */
  int y, x, width, height;   /* window pixels; inside is strict on all sides */
  int resize;                /* follows the window: 1 width, 2 height, 4 y, 8 x */
  unsigned char hasFocus;    /* 1 while it holds its window's keyboard focus */
  void *ownerWord;           /* free for the owner's use; the toolkit never reads it */
  struct grObjDef *parent;   /* the holder (container, grid, drop-down, tab) or null */
} grObjDef;

#define GR_RESIZE_WIDTH 1
#define GR_RESIZE_HEIGHT 2
#define GR_RESIZE_Y 4
#define GR_RESIZE_X 8

/* Every event function takes (type, x, y, key, object) and returns 0 to end
   the innermost event loop, anything else to go on; every draw function
   takes the object. */
typedef int (*grEventFn)(int type, int x, int y, int key, grObjDef *object);
typedef void (*grDrawFn)(grObjDef *object);

/* A user object (kind 0): its creator fills all three fields. */
typedef struct grUserDef : grObjDef {
  void *data;
  grEventFn eventFn;
  grDrawFn drawFn;
} grUserDef;

/* One record per dialog or main window, fields in this order. */
typedef struct grWindowDef {
  int id;     /* the platform window id while open */
  int nodeId; /* its node in the window list */
  unsigned char isOpen;
  listDef *objects;                            /* registered objects, most recent first */
  listDef *savedHeads;                         /* copies of their heads as added (design geometry) */
  int initWidth, initHeight;                   /* the opening size, the reference of rescaling */
  int fixedSize;                               /* 1: the user cannot resize the window */
  popupMenuDef *popup;                         /* the window's popup menu, or null */
  grObjDef *focus;                             /* the object holding the keyboard focus */
  grObjDef *hover;                             /* the object under the pointer at the last event */
  int (*keyFn)(int key);                       /* sees every key first: <0 ends the loop, >0 eats it, 0 goes on */
  void (*resizeFn)(int width, int height);     /* replaces the built-in rescaling */
  void (*closeFn)(struct grWindowDef *window); /* the platform closed the window */
  int opener; /* the window that took the last press or key before this one opened (0: none); set by addWindow */
} grWindowDef;

/* What each kind is and does, one row per grObjType value: its event,
   draw and commit functions and its flags. A null function does nothing
   (events answer 1). commit is the kind's own part of the commit when the
   object loses the keyboard focus (see commitObject); kinds with nothing
   to commit leave it null. Kind 0 takes its functions from the grUserDef
   record instead. */
typedef int (*grCommitFn)(grObjDef *object);
typedef struct grKindDef {
  grEventFn event;
  grDrawFn draw;
  grCommitFn commit;
  int flags; /* GR_KIND_... */
} grKindDef;

#define GR_KIND_TAKES_FOCUS 1 /* a primary press on it takes the keyboard focus */
#define GR_KIND_PASSES 2      /* the hit test looks through it to the objects behind */
#define GR_KIND_CONTAINER 4   /* holds widgets: its commit commits them (commitObject) */

/* The toolkit's own table (graphkinds.cpp), filled by the widget modules. */
extern const grKindDef grToolkitKinds[GR_NB_KINDS];
/* The table the dispatch reads: grToolkitKinds unless a test has put a
   table of its own (GR_NB_KINDS rows, outliving its use) in its place. */
extern const grKindDef *grKinds;

/* The popup menu functions of the menu module, set beside the kind table
   (graphkinds.cpp): whether a popup is shown, its event and draw
   functions. A null function does nothing. */
typedef struct grPopupHooksDef {
  int (*shown)(popupMenuDef *popup);
  int (*event)(int type, int x, int y, int key, popupMenuDef *popup);
  void (*draw)(popupMenuDef *popup);
} grPopupHooksDef;
extern grPopupHooksDef grPopupHooks;

/* Toolkit state: the open windows (most recently added or raised first;
   the first is the one a modal loop serves), the modal depth, and the
   objects that received the press of the held primary and secondary
   buttons. Menu bars clear grLeftCapture themselves. */
extern listDef *grWindowList;
extern int grModalDepth;
extern grObjDef *grLeftCapture;
extern grObjDef *grRightCapture;

/* The kind's flags in grKinds: whether a primary press on the kind takes
   the keyboard focus, and whether the hit test looks through it (kinds
   from GR_NB_KINDS on are looked through and take no focus). */
int objTakesFocus(int type);
int objPasses(int type);

/* Objects. */
/* Gives an object its kind, owner window and rectangle; its other fields
   stay as they are. */
void placeObject(grObjDef *object, grWindowDef *owner, int type, int x, int y, int width, int height);
int addObject(grWindowDef *window, grObjDef *object); /* returns the node id */
void rmObject(grWindowDef *window, int nodeId);
void delObject(grWindowDef *window, grObjDef *object);
void cleanWindow(grWindowDef *window);
grObjDef *winGetNthObject(grWindowDef *window, int n);
void reziseObject(grWindowDef *window, grObjDef *object);
int objEvent(int type, int x, int y, int key, grObjDef *object);
/* Draws the object by its kind (a user object through its own function)
   into its owner's window, whichever window was drawn in before. */
void objDraw(grObjDef *object);
void freeGraphobj(void);
int emptyShortcut(void);

/* The commit of an object losing the keyboard focus; returns the AND of
   the results involved. Container kinds (GR_KIND_CONTAINER: grContainer,
   grGridContainer, grDropDownButton): their commit hook commits every
   child with commitObject and returns the AND of the results; then the
   container's hasFocus is cleared and it is redrawn.
   Other kinds: nothing (1) unless hasFocus is set; otherwise the result of
   the kind's commit hook (1 without one: grInput calls its enterCallback,
   grIntInput and grFfvalInput read, clamp and reprint their text and call
   their callback), then hasFocus is cleared and the object redrawn. */
int commitObject(grObjDef *object);

/* Windows. A window remembers the one that took the last press or key
   before it opened (its opener); when it closes, by rmWindow or from the
   platform, the opener, if still open, is brought to the front and takes
   the keyboard again. */
int addWindow(grWindowDef *window, int xCode, int yCode, const char *title, int width, int height);
void rmWindow(int windowId);
grWindowDef *getWindow(int windowId);
int setFocus(grWindowDef *window, grObjDef *object);

/* The three functions every toolkit window hands to the port layer. */
void mainRedraw(int windowId, int full);
int mainEvent(int windowId, int type, int x, int y, int key);
void mainClose(int windowId);

/* Modal loops. */
void mainBlockLoop(void);
void lockWindow(int windowId);
void startBlockLoop(void);
void stopBlockLoop(void);

#endif
