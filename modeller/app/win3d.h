/* The modeller's main window: its record (menus, quick buttons, toolboxes, parameter container, Info frame, object
   list, four 3D views, state bar, resizers), its layouts and its key routine.

   win3d is built once by win3dInit and lives for the whole run; it owns
   the state bar's message buffer, the info text, the function toolbox's
   item images and the four view records (freed by win3dFree). Menus and
   items are static. Everything runs on the logic thread. */
#ifndef WIN3D_H
#define WIN3D_H

#include "graphobj.h"
#include "grcontainer.h"
#include "grmenu.h"
#include "grresizer.h"
#include "grstatebar.h"
#include "grstatic.h"
#include "grtool.h"

/* Sizes of the window's fixed buffers. */
#define WIN3D_INFO_SIZE 520    /* the Info text, terminating zero included */
#define WIN3D_MESSAGE_SIZE 128 /* the state bar's message */
#define WIN3D_NB_VIEWS 4
#define WIN3D_NB_QUICK 16 /* quick buttons, separators included */
#define WIN3D_START_WIDTH 780
#define WIN3D_START_HEIGHT 560

typedef struct win3dDef {
  /* menus and submenus */
  menuDef fileMenu;
  popupMenuDef importMenu;
  popupMenuDef exportMenu;
  popupMenuDef modifierMenu;
  menuDef effectsMenu;
  menuDef helpMenu;
  menuDef optionsMenu;
  menuDef renderingMenu;
  menuDef animationMenu;
  menuDef scriptMenu;
  menuDef editMenu;
  menuDef viewsMenu;
  menuDef objectsMenu;
  menuDef materialsMenu;
  menuBarDef menuBar;
  popupMenuDef baseObjectsMenu;
  popupMenuDef thickBaseObjectsMenu;
  toolGrpDef quickBar;
  toolGrpDef toolBox;              /* the tabs; its items' data: resource key */
  toolGrpDef funcBox;              /* the tools of the current family; owns its item images */
  containerDef params;             /* "Params" */
  groupDef infoFrame;              /* "Info :" */
  textDef infoText;                /* shows info */
  grUserDef objList;               /* data: the object list's record (struct selectListDef) */
  int nbViews;                     /* 1 to 4 */
  int layout;                      /* 0 to 5, see win3dResize */
  grUserDef views[WIN3D_NB_VIEWS]; /* data: an ed3dDrawDef each */
  exStateBarDef stateBar;          /* text: message */
  resizerDef resizer1;             /* x-moving: width of the right-hand column */
  resizerDef resizer2;             /* y-moving: parameters above, object list below */
  grWindowDef window;
  int initialised;
  char info[WIN3D_INFO_SIZE];
  char *message; /* WIN3D_MESSAGE_SIZE bytes */
} win3dDef;

extern win3dDef win3d;

/* Menus: one table per menu or submenu. An entry with a null text is a
   separator; a flag marks developer-mode items. */
#define MENU_DEV 1
typedef struct {
  const char *text;
  const char *key; /* setting replacing the text; may be null */
  grCallbackFn callback;
  int flags;
  popupMenuDef *subMenu;
} win3dMenuEntryDef;

typedef struct {
  const char *title;
  const char *titleKey; /* may be null: a fixed title */
  menuDef *menu;
  menuOpenCallback open;
  const win3dMenuEntryDef *entries;
  int count;
} win3dMenuTableDef;

typedef struct {
  popupMenuDef *popup;
  const win3dMenuEntryDef *entries;
  int count;
} win3dSubMenuTableDef;

/* The eleven menus in menu-bar order; the five submenus. */
#define WIN3D_NB_MENUS 11
#define WIN3D_NB_SUBMENUS 5
extern const win3dMenuTableDef win3dMenus[WIN3D_NB_MENUS];
extern const win3dSubMenuTableDef win3dSubMenus[WIN3D_NB_SUBMENUS];

/* Fills a menu's items from its table (developer items only in developer
   mode); returns the item count. */
int win3dFillMenuItems(menuItemDef *items, const win3dMenuEntryDef *entries, int count);

/* The quick buttons: tip, command (emptyCallback for a separator), image
   (quickImageId; -1 for a separator). */
typedef struct {
  const char *tip;
  grCallbackFn callback;
  int image;
} win3dQuickDef;
extern const win3dQuickDef win3dQuickButtons[WIN3D_NB_QUICK];

/* The keyboard shortcuts besides the Command+letter function tools. */
typedef enum { shortcutTool, shortcutCommand, shortcutAction, shortcutSds, shortcutNextView } win3dShortcutKind;
typedef struct {
  int key;
  win3dShortcutKind kind;
  int tool;             /* shortcutTool */
  grCallbackFn command; /* shortcutCommand */
  int action;           /* shortcutAction: set when the selection kind is in kinds */
  int kinds;            /* bit k: selection kind k */
} win3dShortcutDef;
extern const win3dShortcutDef win3dShortcuts[];
extern const int win3dNbShortcuts;
/* The function tool of a Command+letter key (either case), -1 when none. */
int win3dShortcutTool(int key);

/* Orients views 1 to 3 to front, side and top (wire, parallel) and view 4
   along the view camera, put on the diagonal at 150 from the origin, with
   the draw type given; setLights: views 1 to 3 unlit, view 4 lit from the
   eye. */
void win3dStandardViews(int view4DrawType, int setLights);

/* Builds the main window once (later calls return at once); returns win3d. */
win3dDef *win3dInit(void);
/* Frees what win3dInit allocated: the menus leave the bar, the function
   toolbox's images, the message buffer, the object list's record and the
   four view records. The toolkit frees the window itself. */
void win3dFree(void);

/* The geometry of the window for its size (line height L, input height I
   of the toolkit). Also the window's resize routine. Returns win3d. */
win3dDef *win3dResize(int width, int height);
/* The resize routine handed to the window record. */
void win3dResizeFn(int width, int height);

/* The toolbox column: width and height of the tool toolbox for an icon
   size (16 gives 21 x 153; others 2 s + 8 by 4 s + 14). */
void win3dToolboxSize(int iconSize, int *width, int *height);

/* The window's key routine: 1 when key is a shortcut (used), else 0. */
int win3dShortcut(int key);

/* Tip routine of the three tool groups: the item's tip becomes the state
   bar's message (bounded to the buffer). */
void win3dToolDisplayTips(toolGrpItemDef *item);

/* Resizer routines: a move of either handle, the release of resizer 1. */
void win3dResizerDrag(resizerDef *resizer);
void win3dResizerRelease(resizerDef *resizer);

/* Accessors of the window's objects. */
containerDef *win3dGetParams(void);
menuBarDef *modelerGetMenubar(void);
exStateBarDef *modelerGetStateBar(void);
toolGrpDef *modeler3dGetFuncObj(void);
toolGrpDef *modeler3dGetToolObj(void);
/* Writes a text (bounded) into the state bar's message; null empties it. */
void modelerSetMessage(const char *text);

/* The toolbox images: count, keys (one table), the image at an index
   (built-in when no setting gives one). */
#define WIN3D_NB_TOOL_IMAGES 37
extern const char *const toolImageRc[WIN3D_NB_TOOL_IMAGES];
extern rasterDef *toolImage[WIN3D_NB_TOOL_IMAGES];
/* Index of a toolbox image key in toolImageRc, -1 when it is not one. */
int win3dToolImageIndex(const char *key);

#endif
