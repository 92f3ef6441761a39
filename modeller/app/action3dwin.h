/* The action switch of the main window: shows the edit state's current tool in the two toolboxes, the selection kind
   and the parameter panels, by a table from action value to toolbox, tool table and selection kind.

   The toolboxes own copies of the tool images they show; the tool tables
   and tab images belong to their families and the main window.
   Everything runs on the logic thread. */
#ifndef ACTION3DWIN_H
#define ACTION3DWIN_H

#include "action3d.h"
#include "edit3d.h"
#include "toolframe.h"

/* Applies edit3d.action to the window (clean-up of the previous tool,
   toolboxes, selection kind, shortcut letters, panels, redraw). Returns 1. */
int changeActionCallback(void);

/* Callback of the eight standard tabs: the tab's action, then the switch
   (while icons are picked, hands the tab's key to the picker). Returns 1. */
int toolChangeCallback(grObjDef *toolBox);

/* Switches the selection to a kind (kinds above 11 ignored); see the
   kinds that keep their first entry. */
void modelerChangeSelectId(int kind);

/* The tool-table registry and its loader (modelerInitTools) and the
   clean-up registration of interactive actions are the tool frame's. */

/* The letters drawn on function tools 0 to 17 (0 = a) from the 6 x 8
   font (modimages.h). */
#define NB_FREE_LETTERS 18
extern const int fontFreeLetters[NB_FREE_LETTERS];
/* Draws letter n of the font at the right edge of image (see the switch);
   images narrower than 7 or lower than 9 pixels are left as they are. */
void modelerDrawShortcutLetter(rasterDef *image, int letter);
/* The image of function tool index of a toolbox as the toolbox shows it at
   that icon size: a copy of icon (32 or more) or icon scaled to the button
   size, with the tool's shortcut letter unless hidden; null without icon. */
rasterDef *modelerToolButtonImage(const rasterDef *icon, int index, int iconSize);

/* The eight standard tabs of the tool toolbox: image key, tip, the action
   the tab chooses. */
#define NB_STANDARD_TABS 8
typedef struct {
  const char *imageKey;
  const char *tip;
  int action;
} standardTabDef;
extern const standardTabDef standardTabs[NB_STANDARD_TABS];

/* How a row of the action table sets the selection kind. */
typedef enum {
  selSwitch,   /* modelerChangeSelectId(selKind) */
  selSet,      /* selectKind = selKind */
  selEmptySet, /* the selection emptied, then selectKind = selKind */
  selKeep      /* unchanged */
} actionSelModeType;

/* Rows whose work goes beyond the table's columns. */
typedef enum {
  rowPlain,
  rowPlanePick,   /* the single tab chosen by pendingAction (planePickTabs) */
  rowShapePoints, /* the table by shapeClosed: curve2dPtFunc, else curve2dPtOpenFunc */
  rowMorphFace,   /* the current tool by morphAction (32: 0, 41: 1, else 32 and 0) */
  rowMorphEdit,   /* the current tool by morphAction (morphEditTools, else 48 and 0) */
  rowBones,       /* needs a selection: the skeleton of the first selected object */
  rowMorph,       /* needs a selection */
  rowTextureProj  /* needs a selection; the projector's first projection */
} actionRowKind;

/* One row per action value shown by the switch. */
typedef struct {
  int action;
  int tab;         /* the standard tab made current; -1: a single tab */
  const char *tip; /* the single tab's tip and image key */
  const char *imageKey;
  toolTableId table;
  int current; /* the current function tool */
  actionSelModeType selMode;
  int selKind;
  const char *message; /* written into the state bar's message; null: none */
  actionRowKind kind;
} actionRowDef;

extern const actionRowDef actionTable[];
extern const int actionTableCount;
/* The row of every value the table does not hold. */
extern const actionRowDef actionDefaultRow;
/* The row applied for an action value. */
const actionRowDef *actionRowOf(int action);

/* The single tab of the plane-pick rows, by pendingAction; the last entry
   (pending -1) serves every other value. */
typedef struct {
  int pending;
  const char *tip;
  const char *imageKey;
} planePickTabDef;
#define NB_PLANE_PICK_TABS 4
extern const planePickTabDef planePickTabs[NB_PLANE_PICK_TABS];

/* Button size of the toolboxes for an icon size: 33 from 32 on, else the
   icon size + 1. */
int modelerButtonSize(int iconSize);

/* Makes the first function tool the current one (edit state's hook). */
void modelerFirstFunc(void);

/* Frees the images of the function toolbox's current items (shutdown). */
void modelerFreeFuncImages(void);
/* Frees the scaled toolbox image cache (shutdown). */
void modelerFreeScaledImages(void);

#endif
