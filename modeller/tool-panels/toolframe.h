/* The frame every tool family builds on: the parameter-panel record and the table of panels, the panel builder over a
   table of cells, the fitting of panels to the parameter area and their release; the registry of tool tables with their
   settings loader; the clean-up of interactive actions; and the program hooks the panels call.

   Ownership: every panel is one static record of its family and every cell
   one static widget record of its family; the panel table and the cells'
   table only point at them. A built panel owns its child array (tracked
   block, columns x rows pointers and one trailing null) until
   paramsPanelFree. Tool tables are static arrays of their families; the
   registry borrows them. Icons loaded from the settings belong to the
   settings table. Nothing here fails loudly: an unknown id or a missing
   panel is refused with 0 or null, a missing setting keeps the built-in
   value. Everything runs on the logic thread. */
#ifndef TOOLFRAME_H
#define TOOLFRAME_H

#include "action3d.h"
#include "grcontainer.h"
#include "grdropdown.h"
#include "grgrid.h"
#include "raster.h"

struct buttonDef;
struct comboDef;
struct ffvalInputDef;
struct imageDef;
struct inputDef;
struct intInputDef;
struct promptDef;
struct radioDef;

/* --- the panel record and the table of panels --- */

#define PARAMS_MAX_FIELDS 16

/* One parameter panel: a drop-down holding a grid of prompts and fields. */
typedef struct paramsPanelDef {
  dropDownButtonDef drop;
  gridContainerDef grid;
  grObjDef **children;                 /* grid cells in row order and one trailing null; tracked */
  grObjDef *fields[PARAMS_MAX_FIELDS]; /* refreshed fields by slot; borrowed */
  int built;                           /* 1 once the init has run; stays 1 after the free */
} paramsPanelDef;

/* The panels, one row each in paramsPanels (same order). */
typedef enum {
  pnMiror,
  pnStretch,
  pnBlend,
  pnTwist,
  pnShear,
  pnMorph,
  pnTextureProj,
  pnTextureProjPos,
  pnTextureProjPlane,
  pnTextureProjCyl,
  pnObjSel,
  pnPivot,
  pnMesh,
  pnCube,
  pnCylinder,
  pnSphere,
  pn2Curves,
  pn1Curve,
  pnGrid,
  pnCone,
  pnTorus,
  pnSds,
  pnSdsMesh,
  pnThickCube,
  pnThickCylinder,
  pnThickSphere,
  pnThickCone,
  pnThickTorus,
  pnMove,
  pnRotate,
  pnScale,
  pnUnifScale,
  pnMaterial,
  pnFile,
  pnFace,
  pnExtrudeFace,
  pnScaleFace,
  pnRotateFace,
  pnSmallFace,
  pnVertex,
  pnWeightVertex,
  pnMoveVertices,
  pnVertexGrab,
  pnScaleVertices,
  pnRotateVertices,
  pnBevelVertex,
  pnEdge,
  pnWeightEdge,
  pnMoveEdges,
  pnBevelEdge,
  pnBlob,
  pnBlobSphere,
  pnBlobEllipse,
  pnBlobObj,
  pnBlobSpline,
  pnAnimBone,
  pnAnimSkeleton,
  pnBone,
  pnAnimTranslation,
  pnAnimRotation,
  pnCurve3d,
  pnCurve3dPt,
  pnShape,
  pnShapeSel,
  pnShapeMove,
  pnScaleShape,
  pnUnifScaleShape,
  pnRotateShape,
  pnCircleShape,
  pnRectangleShape,
  pnPolyShape,
  pnCurve2dPt,
  pnLight,
  pnLightFade,
  pnLightDir,
  pnLightPointTo,
  pnCamera,
  pnCameraAim,
  pnCount
} paramsPanelId;

typedef struct {
  const char *title;       /* the drop-down's title, set when stacked; null: the shower sets it */
  const char *name;        /* the family's record, e.g. "paramsCube" */
  paramsPanelDef *panel;   /* null until registered */
  void (*init)(void);      /* builds the panel once; null: built by its registrar */
  void (*freeExtra)(void); /* frees what the panel owns beside its child array; may be null */
} paramsPanelRowDef;

extern paramsPanelRowDef paramsPanels[pnCount];

/* A family hands a panel to the table (at start-up). Returns 1, 0 for an
   unknown id. */
int paramsRegisterPanel(paramsPanelId id, paramsPanelDef *panel, void (*init)(void), void (*freeExtra)(void));
/* The row's panel built (its init run when not built yet); null when the
   row has no panel or its init built nothing. */
paramsPanelDef *paramsGetPanel(paramsPanelId id);

/* Field slots of the refreshed panels (index into fields[]). */
enum { pfMirorThickness };
enum { pfMorphObjName, pfMorphName, pfMorphNumVertices };
enum { pfProjType, pfProjOn, pfProjTexture, pfProjName };
enum { pfPosX, pfPosY, pfPosZ }; /* "Position", "Pivot" */
enum { pfProjPlaneW, pfProjPlaneH };
enum { pfProjCylHeight, pfProjCylLoops };
enum { pfObjSelX, pfObjSelY, pfObjSelZ, pfObjSelSizeX, pfObjSelSizeY, pfObjSelSizeZ };
enum { pfMeshVertices, pfMeshEdges, pfMeshFaces }; /* "Mesh", "SdsMesh" */
enum { pfCubeX, pfCubeY, pfCubeZ, pfCubeDivX, pfCubeDivY, pfCubeDivZ };
enum { pfCylR, pfCylH, pfCylN, pfCylS, pfCylBottom, pfCylTop };
enum { pfSphereR, pfSphereV, pfSphereZ };
enum { pfCurvesDiv1, pfCurvesDiv2 }; /* two-curve and one-curve panels */
enum { pfGridX, pfGridY, pfGridDivX, pfGridDivY, pfGrid2Sided };
enum { pfConeR, pfConeH, pfConeS, pfConeCap };
enum { pfTorusB, pfTorusS, pfTorusDivB, pfTorusDivS };
enum { pfSdsLevel };
enum { pfTCubeX, pfTCubeY, pfTCubeZ, pfTCubeTX, pfTCubeTY, pfTCubeTZ, pfTCubeDivX, pfTCubeDivY, pfTCubeDivZ };
enum { pfTCylR, pfTCylH, pfTCylRT, pfTCylHT, pfTCylN, pfTCylS, pfTCylBottom, pfTCylTop };
enum { pfTSphereR1, pfTSphereR2, pfTSphereV, pfTSphereZ };
enum { pfTConeR, pfTConeH, pfTConeRT, pfTConeHT, pfTConeS, pfTConeCap };
enum { pfTTorusB, pfTTorusS, pfTTorusThick, pfTTorusDivB, pfTTorusDivS };
/* "Sel. Faces", "Sel. Vertices", "Sel. Edges": name, the row-2 prompt and
   text, then by kind. */
enum { pfSelName, pfSelRowPrompt, pfSelRowText, pfSelPoints, pfSelProperties };
enum { pfSelPosPrompt = 3, pfSelX, pfSelY, pfSelZ, pfSelColor, pfSelLength = pfSelColor };
enum { pfWeight };                       /* "SdS Weight" */
enum { pfFactor, pfFactorV, pfFactorW }; /* one-value tool panels; rotate u, v, w */
enum { pfBlobThreshold, pfBlobStep, pfBlobElems };
/* Blob components: centre (or spline point), radius x y z, strength. */
enum { pfCompX, pfCompY, pfCompZ, pfCompR, pfCompRY, pfCompRZ, pfCompStrength };
enum { pfBoneStartX, pfBoneStartY, pfBoneStartZ, pfBoneEndX, pfBoneEndY, pfBoneEndZ };
enum { pfSkelObject, pfSkelVertices, pfSkelBones };
enum { pfBoneName, pfBoneFather, pfBoneChilds, pfBoneVertices, pfBoneJoint };
/* "Trans. Joint": min, max; "Rot. Joint": min, max of x, then y, then z. */
enum { pfJointMin, pfJointMax, pfJointMinY, pfJointMaxY, pfJointMinZ, pfJointMaxZ };
enum { pfCountText, pfCountText2, pfCountText3 }; /* "3d Curve", "Shape" counts */
enum { pfPtX, pfPtY, pfPtZ, pfPtContinuity };     /* 3D point; the 2D point has no z */
enum { pfShapeSelX, pfShapeSelY, pfShapeSelMaxX, pfShapeSelMaxY };
enum { pfShapeA, pfShapeB }; /* circle r; rectangle x, y; polygon n, r */
enum { pfLightName, pfLightX, pfLightY, pfLightZ, pfLightI, pfLightColor };
enum { pfFadeUse, pfFadeBegin, pfFadeEnd };
enum { pfSpotF, pfSpotO, pfSpotX, pfSpotY, pfSpotZ, pfSpotAimTo };
/* "Light Aim", "Camera Aim". The object choice's entries are a tracked
   array (or null) that every refresh frees and replaces. */
enum { pfAimAnchor, pfAimVertex, pfAimDX, pfAimDY, pfAimDZ, pfAimObject };
enum { pfCamName, pfCamX, pfCamY, pfCamZ, pfCamToX, pfCamToY, pfCamToZ, pfCamFov, pfCamAimTo };
/* The document and material panels of the main window. */
enum { pfFileDir, pfFileName, pfFileRaster };
enum {
  pfMatName,
  pfMatAmbient,
  pfMatDiffuse,
  pfMatSpecular,
  pfMatShininess,
  pfMatTransparency,
  pfMatReflexivity,
  pfMatSmooth,
  pfMatEdit
};

/* --- the builder --- */

/* The parameter area (the main window's container); null until the
   program sets it. Builders take its window and width (200 without it). */
extern containerDef *params;

/* The kinds of a panel cell. */
typedef enum {
  cellEmpty,   /* a dash: holds its grid position, adds no size */
  cellPrompt,  /* grPrompt: text, sized by stringSize */
  cellInt,     /* grIntInput: bounds, initial text, size, callback */
  cellFloat,   /* grFfvalInput: bounds, step, size, callback */
  cellDisplay, /* grInput showing a value: size, emptyCallback */
  cellButton,  /* grButton: text, size, callback */
  cellCheck,   /* grRadio: text, size, callback */
  cellCombo,   /* grCombo: size, callback (items set by the refresh) */
  cellImage    /* grImage: size and raster (borrowed) */
} paramsCellKind;

/* One cell of a panel table. obj is the family's static widget record of
   the cell's kind (null for an empty cell); the builder clears and fills
   it. slot >= 0 also puts it into the panel's fields[slot]. */
typedef struct {
  paramsCellKind kind;
  grObjDef *obj;
  const char *text;      /* prompt, button and check text; an int input's initial text */
  int width, height;     /* build-time size (prompts: from their text) */
  unsigned int bounds;   /* GR_INPUT_MAX | GR_INPUT_MIN */
  float min, max;        /* the bounds (an int input takes them truncated) */
  float step;            /* float input's step; 0.1 unless set */
  float value;           /* a numeric input's build-time value */
  int readOnly;          /* 1: the input is not editable */
  grCallbackFn callback; /* null: emptyCallback */
  int slot;              /* fields[] slot, -1: none */
  rasterDef *raster;     /* an image's raster */
} paramsCellDef;

/* Cell makers for the tables (empty bounds, step 0.1, editable). */
paramsCellDef paramsEmptyCell(void);
paramsCellDef paramsPromptCell(struct promptDef *prompt, const char *text);
paramsCellDef paramsIntCell(struct intInputDef *input, int slot, const char *initial, int width, int height,
                            grCallbackFn callback);
paramsCellDef paramsFloatCell(struct ffvalInputDef *input, int slot, int width, int height, grCallbackFn callback);
paramsCellDef paramsDisplayCell(struct inputDef *input, int slot, int width, int height);
paramsCellDef paramsButtonCell(struct buttonDef *button, const char *text, int width, int height,
                               grCallbackFn callback);
paramsCellDef paramsCheckCell(struct radioDef *check, int slot, const char *text, int width, int height,
                              grCallbackFn callback);
paramsCellDef paramsComboCell(struct comboDef *combo, int slot, int width, int height, grCallbackFn callback);
paramsCellDef paramsImageCell(struct imageDef *image, int slot, int width, int height, rasterDef *raster);
/* Modifiers returning the changed cell: lower bound, upper bound, step,
   build-time value, read-only. */
paramsCellDef paramsCellMin(paramsCellDef cell, float min);
paramsCellDef paramsCellMax(paramsCellDef cell, float max);
paramsCellDef paramsCellStep(paramsCellDef cell, float step);
paramsCellDef paramsCellValue(paramsCellDef cell, float value);
paramsCellDef paramsCellReadOnly(paramsCellDef cell);

/* Builds a panel once: head (title, open, x 5, y 10, area width - 25,
   height 15), grid (x 5, y 5, spacing 3 and 3), the child array of
   nbColumns x nbRows cells in row order (cells holds that many) and one
   trailing null, then the sizes; the panel becomes built. A built panel
   is left as it is (no second child array). Counts outside 1 .. 128 build
   nothing. */
void paramsPanelBuild(paramsPanelDef *panel, const char *title, int nbColumns, int nbRows, const paramsCellDef *cells);
/* The frame paramsPanelBuild lays out, for panels whose cells come from
   elsewhere: the head and the grid as above in the panel's window, a
   fresh child array of nbColumns x nbRows cells and one more (the panel
   owns it; contents unset), the grid added to the head. The caller fills
   the cells, ends them with a null, may lower the grid's rows, then sizes
   grid and head. */
void paramsPanelFrame(paramsPanelDef *panel, const char *title, int nbColumns, int nbRows);
/* Fits one stacked panel to an area width: panel width - 25, its grid at
   x 5 as wide as the panel less 10; in a one-column grid every input,
   button and combo as wide as the grid, in a two-column grid as wide as
   the grid less the other column's widest other cell and the spacing;
   all of them 16 high; grids of three columns or more keep their sizes.
   Then the grid and panel sizes. */
void paramsFitPanel(dropDownButtonDef *panel, int areaWidth);
/* Fits every drop-down of the container to its width. */
void paramsLayout(containerDef *container);
/* Frees the child array and empties the drop-down of a built panel; the
   built flag stays 1 (a freed panel is not built again). Safe twice. */
void paramsPanelFree(paramsPanelDef *panel);

/* --- what the panels call of the program --- */

/* Set by the program at start-up; a null hook does nothing (and answers 1). */
typedef struct {
  int (*win3dSetParams)(void);    /* rebuilds the parameter area */
  int (*win3dUpdateParams)(void); /* writes the current values into it */
} paramsFrameHooksDef;
extern paramsFrameHooksDef paramsFrameHooks;

int paramsRebuild(void);
int paramsRefresh(void);
/* Asks the parameter area to redraw itself after the event. */
void paramsAskRedraw(void);

/* --- tool tables --- */

/* The tool tables of the families, each a pointer with its count; null
   until the family registers its table. The action switch names them by
   this index. */
typedef enum {
  toolsObj3d,
  toolsModif3d,
  toolsFace3d,
  toolsVertex3d,
  toolsEdge3d,
  toolsLight3d,
  toolsCamera3d,
  toolsAnimation3d,
  toolsCurve2d,
  toolsCurve2dPt,
  toolsCurve2dPtOpen,
  toolsCurve3dPt,
  toolsFaceAddPoly,
  toolsBezierPatch,
  toolsNormal3d,
  toolsSelFace3d,
  toolsFreeDeformer,
  toolsStretchDeformer,
  toolsBlendDeformer,
  toolsTwistDeformer,
  toolsShearDeformer,
  toolsTubeDeformer,
  toolsArchitecture3d,
  toolsEllipse3d,
  toolsRectangle3d,
  toolsNewFace3d,
  toolsMiror3d,
  toolsPosEdit3d,
  toolsAnimWeight3d,
  toolsKeyframe3d,
  toolsSequence3d,
  toolsPlay3d,
  toolsView3d,
  toolsMorphing3d,
  toolsMorphing3dFace,
  toolsMorphing3dEdit,
  toolsMorphing3dPlay,
  toolsBlob,
  toolsTextureProj3d,
  toolsScript3d,
  toolsCount
} toolTableId;

typedef struct {
  const char *name;   /* the family's table name, e.g. "obj3dFunc" */
  int count;          /* its entry count */
  toolFuncDef *table; /* null until registered */
} toolTableDef;

extern toolTableDef toolTables[toolsCount];

/* A tool family hands its table to the switch (count as listed in
   toolTables; a differing count or unknown id is refused with 0). */
int modelerRegisterToolTable(toolTableId id, toolFuncDef *table, int count);

/* Loads icons, transparent colours and tips of the first count entries
   of a tool table from the settings: "<key>Bmp" (an image replaces the
   icon; then "<key>BmpTransp", decimal or "0x" hexadecimal, names the
   colour made transparent, -1), "<key>Tip". A keyed entry with a
   callback left without icon and label is labelled with the initials of
   its tip (at most three; the first two letters of a one-word tip), so
   that the toolbox shows it as a button. Entries without key keep their
   values. Returns count. */
int modelerInitTools(int count, toolFuncDef *table);

/* --- settings --- */

/* The integer of a decimal text, or of a hexadecimal one after "0x"; a
   text of zero or one character gives its first code minus '0'. Null is
   read as the empty text. */
int atox(const char *text);
/* A setting of edit3dResource: its text, or null when absent (or no
   table); its image, or null when absent or not an image. Both live as
   long as the table. */
const char *modelerSettingText(const char *key);
rasterDef *modelerSettingImage(const char *key);

/* --- entering a tool --- */

/* Makes action the current interactive action and lets the program follow
   (cursor, panels); returns 1 for the tool callback to return. */
int toolEnterAction(int action);
/* The first entry of the selection, or null when nothing is selected. */
struct selected3dDef *toolFirstEntry(void);
/* The whole number typed in text, or fallback for a text that is not one
   (or is null). */
int toolTypedInt(const char *text, int fallback);
/* The decimal number that text begins with, as a float; a text that is
   null, begins with no number, or names one no float holds (infinite, not
   a number, beyond the float range) reads as 0, so that a typed value can
   never carry a mesh to infinity. */
float toolTypedFloat(const char *text);

/* --- clean-up of interactive actions --- */

/* Registers freeFn as the clean-up of action (ignored when action is the
   current one); a clean-up registered before runs first. */
void win3dSetAllocatedAction(int action, void (*freeFn)(void));
/* Runs and forgets the registered clean-up unless its action is current. */
void win3dFreeAllocatedAction(void);
/* The action whose clean-up win3dFreeAllocatedAction ran last; -1 before
   any. */
int win3dFreedAction(void);

#endif
