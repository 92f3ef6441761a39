/* The action switch of the main window: shows the edit state's current tool in the two toolboxes, the selection kind and the parameter panels; the tool-table loader and the clean-up registration of interactive tools.

   The toolboxes own copies of the tool images they show; the tool tables
   and tab images belong to their families and the main window.
   Everything runs on the logic thread. */
#ifndef ACTION3DWIN_H
#define ACTION3DWIN_H

#include "action3d.h"
#include "edit3d.h"

/* Applies edit3d.action to the window (clean-up of the previous tool,
   toolboxes, selection kind, shortcut letters, panels, redraw). Returns 1. */
int changeActionCallback(void);

/* Callback of the eight standard tabs: the tab's action, then the switch
   (while icons are picked, hands the tab's key to the picker). Returns 1. */
int toolChangeCallback(grObjDef *toolBox);

/* Loads icons, transparent colours and tips of a tool table from the
   settings ("<key>Bmp", "<key>BmpTransp", "<key>Tip"); returns count. */
int modelerInitTools(int count, toolFuncDef *table);

/* Switches the selection to a kind (kinds above 11 ignored); see the
   kinds that keep their first entry. */
void modelerChangeSelectId(int kind);

/* Clean-up registration of an interactive action. */
void win3dSetAllocatedAction(int action, void (*freeFn)(void));
void win3dFreeAllocatedAction(void);

/* The tool tables of the families, each a pointer with its count; null
   until the family registers its table (modelerRegisterToolTable). The
   action table names them by this index. */
typedef enum {
  toolsObj3d, toolsModif3d, toolsFace3d, toolsVertex3d, toolsEdge3d, toolsLight3d,
  toolsCamera3d, toolsAnimation3d, toolsCurve2d, toolsCurve2dPt, toolsCurve2dPtOpen,
  toolsCurve3dPt, toolsFaceAddPoly, toolsBezierPatch, toolsNormal3d, toolsSelFace3d,
  toolsFreeDeformer, toolsStretchDeformer, toolsBlendDeformer, toolsTwistDeformer,
  toolsShearDeformer, toolsTubeDeformer, toolsArchitecture3d, toolsEllipse3d,
  toolsRectangle3d, toolsNewFace3d, toolsMiror3d, toolsPosEdit3d, toolsAnimWeight3d,
  toolsKeyframe3d, toolsSequence3d, toolsPlay3d, toolsView3d, toolsMorphing3d,
  toolsMorphing3dFace, toolsMorphing3dEdit, toolsMorphing3dPlay, toolsBlob,
  toolsTextureProj3d, toolsScript3d,
  toolsCount
} toolTableId;

typedef struct {
  const char *name;   /* the family's table name, e.g. "obj3dFunc" */
  int count;          /* its entry count */
  toolFuncDef *table; /* null until registered */
} toolTableDef;

extern toolTableDef toolTables[toolsCount];

/* A tool family hands its table to the switch (count as listed in
   toolTables; a differing count is refused with 0). Returns 1. */
int modelerRegisterToolTable(toolTableId id, toolFuncDef *table, int count);

/* The letters drawn on function tools 0 to 17 (0 = a) from the 6 x 8
   font (modimages.h). */
#define NB_FREE_LETTERS 18
extern const int fontFreeLetters[NB_FREE_LETTERS];
/* Draws letter n of the font at the right edge of image (see the switch);
   images narrower than 7 or lower than 9 pixels are left as they are. */
void modelerDrawShortcutLetter(rasterDef *image, int letter);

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
  int tab;              /* the standard tab made current; -1: a single tab */
  const char *tip;      /* the single tab's tip and image key */
  const char *imageKey;
  toolTableId table;
  int current;          /* the current function tool */
  actionSelModeType selMode;
  int selKind;
  const char *message;  /* written into the state bar's message; null: none */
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
