/* The modeller's edit state: one record (the global edit3d) holding the
   scene (objects, lights, cameras, materials, texture elements, icon, view
   camera), the state of the interactive tools, the selection, the current
   tool, the copy buffers and the undo ring. Also the scene light and
   camera records with the update of their aim, the selection entry and the
   routines over the selection, the recolouring of faces after a selection
   change, the progress callbacks of long operations, the routine that
   makes the scene forget an object before it is freed, and the table of
   program hooks through which this layer reaches the main window.

   Ownership: an edit state owns every list, every element in its lists and
   every record its pointer fields hold, the undo ring's copies and its two
   texts; the two built-in materials are static and never freed. A
   selection entry owns nothing it points to. Everything runs on the
   modeller's logic thread. Destructors accept null. */
#ifndef EDIT3D_H
#define EDIT3D_H

#include "2dshape.h"
#include "3dcurve.h"
#include "3dlight.h"
#include "csg3d.h"
#include "list.h"
#include "raster.h"
#include "rc.h"

struct blobDef;
struct patch3dDef;
struct keyframeDef;
struct morph3dTargetDef;
struct modelerScriptDef;
struct textureGenArrayDef;
struct rayTraceDef;
struct ed3ddrawDeformDef;
struct bone3dDef;

/* What the selection holds. */
typedef enum {
  selKindObject = 0,
  selKindFace = 1,
  selKindVertex = 2,
  selKindBlob = 3,
  selKindBone = 4,
  selKindCurve3dPoint = 5,
  selKindShape = 6,
  selKindShapePoint = 7,
  selKindLight = 8,
  selKindCamera = 9,
  selKindPatchPoint = 10,
  selKindEdge = 11
} edit3dSelectKind;

typedef struct modelerLightDef {
  light3dDef lightDef; /* first: handed to the renderer as it is */
  point3dDef target;   /* the point aimed at */
  char *name;
  editObj3dDef *pointedObj; /* object followed; null for the fixed target */
  int pointedVertex;        /* vertex followed; out of range: the centre */
  point3dDef pointOffset;   /* added to the followed point */
  struct animObjDef *anim;
  uint32_t pointedId; /* scratch of the document: the identifier of pointedObj */
} modelerLightDef;

typedef struct modelerCameraDef {
  camera3dDef cameraDef;
  point3dDef target;
  char *name;
  editObj3dDef *pointedObj;
  int pointedVertex;
  point3dDef pointOffset;
  float fov; /* field of view in degrees */
  struct animObjDef *anim;
  uint32_t pointedId; /* scratch of the document: the identifier of pointedObj */
} modelerCameraDef;

typedef struct selected3dDef {
  editObj3dDef *obj;
  face3dDef *face; /* into obj's mesh */
  int index;       /* vertex, edge, component or point, by kind */
  struct bone3dDef *bone;
  shape2dDef *shape;
  curve2dDef *curve; /* the shape's first curve */
  modelerLightDef *light;
  modelerCameraDef *camera;
} selected3dDef;

/* One copy held by an undo step: the object (null once handed back), the
   id of its node and the block holding the per-face arrays of the copy's
   mesh until the copy goes back into the scene. */
typedef struct {
  editObj3dDef *obj;
  int id;
  void *pack;
} edit3dUndoObjDef;

/* Kinds of undo steps. */
enum { UNDO_ADDED = 0, UNDO_CHANGED = 1, UNDO_DELETED = 2, UNDO_SHAPES = 3, UNDO_CURVE = 4, UNDO_BLOB = 5 };

#define UNDO_LEVELS 32

typedef struct {
  int kind;
  char *label;
  int nbCopies;
  edit3dUndoObjDef *copies;
  shape2dSetDef *shapeSetCopy;
  shape2dDef *curShapeCopy; /* inside shapeSetCopy */
  curve3dDef *curveCopy;
  struct blobDef *blobCopy;
  int undoAction;
  int undoPendingAction;
} edit3dUndoDef;

typedef struct edit3dDef {
  listDef *objects;   /* editObj3dDef */
  listDef *lights;    /* modelerLightDef */
  listDef *cameras;   /* modelerCameraDef */
  listDef *materials; /* rawMaterialDef */
  listDef *textures;  /* textureElemDef */
  rasterDef *icon;
  struct modelerScriptDef *scriptTool;
  camera3dDef viewCamera;
  int objectCounter; /* number of the next generated name; never reset */
  int shapeClosed;
  shape2dSetDef *shapeSet;
  shape2dDef *currentShape;
  curve3dDef *curve3d;
  void *blobComponent;
  void (*blobAddHook)(void);
  void (*blobDelHook)(int index, void *component);
  void (*blobOkHook)(void *component);
  void (*blobCancelHook)(void *component);
  struct blobDef *blob;
  float blobStep;
  int blobPreview;
  obj3dDef *blobPreviewObj;
  struct patch3dDef *patch;
  obj3dDef *patchObj;
  obj3dDef *patchNetObj;
  int patchSteps;
  int patchViewMode;
  editObj3dDef *editedObj;
  point3dDef pickedPlaneNormal;
  float pickedPlaneDistance;
  drawObj3dDef *guideObj;
  struct ed3ddrawDeformDef *deform; /* the deformers' lattice (view editor) */
  float mirorThickness;
  obj3dDef *polyFaceSave;
  obj3dDef *polyFaceMesh;
  face3dDef *polyFace;
  int polyFacePointStart;
  int polyFaceSegmentStart;
  void *planBuffer;
  editObj3dDef *animObj;
  struct keyframeDef *keyframe;
  int sequenceIndex;
  int keyframeIndex;
  struct keyframeDef *keyframeCopy;
  int playStop;
  editObj3dDef *morphObj;
  struct morph3dTargetDef *morphTarget;
  editObj3dDef *projObj;
  struct textureProjectionDef *projection;
  int splineRes;
  float gridStepX, gridStepY, gridStepZ;
  float grabRadius;
  int editExisting;
  struct rayTraceDef *rayTrace;
  shape2dSetDef *copyShapes;
  curve3dDef *copyCurve;
  editObj3dDef *copyObj; /* with private copies of its materials */
  int undoFirst;
  int undoCount;
  edit3dUndoDef undoRing[UNDO_LEVELS];
  int action;
  int morphAction;
  int pendingAction;
  int iconPicking;
  int allocatedSet;
  int allocatedAction;
  void (*allocatedFree)(void);
  int drawDepth; /* 8 or 32 */
  edit3dSelectKind selectKind;
  listDef *selection; /* selected3dDef */
  listDef *savedSelection;
  char *fileName;
  int iconSize;
  unsigned char hideShortcut;
  unsigned char grid3d;
  float grid3dStep;
  float grid3dSize;
  char *rcFile;
  int devMode;
  struct textureGenArrayDef *textureGens;
} edit3dDef;

extern edit3dDef edit3d;

/* The modeller's settings table ("modeler.rc"), loaded by start-up; null
   until then, and every lookup then falls back to its built-in value. */
extern resourceTableDef *edit3dResource;

/* Colours of faces (colour-cube indices) set from the settings at
   start-up: unselected faces and selected parts. */
extern int unselectedColor;
extern int selectedPartColor;

/* What this layer needs of the main window, filled by the program (tests
   fill it with recorders). A null hook does nothing; the dialog hooks then
   answer 0 (the first button) and -1 (cancelled). */
typedef struct {
  /* Applies the current action to the toolboxes, panels and views. */
  int (*changeActionCallback)(void);
  /* Redraws the info box, the object list and the views; rebuilds the panels. */
  void (*modeler3dUpdate)(void);
  /* Makes the first tool of the function toolbox current. */
  void (*edit3dFirstFunc)(void);
  /* Shows label and current of total in the state bar of the window
     (modelerGetStateBar) and serves one pending event; a total below 1
     puts the bar back to its message. */
  void (*stateBarProgress)(const char *label, int current, int total);
  /* The modal warning: title, text, up to three buttons; the one pressed. */
  int (*displayWarningMsg)(const char *title, const char *text, const char *button1, const char *button2,
                           const char *button3);
  /* The modal choice list over a list of texts; the position chosen, -1
     when cancelled. */
  int (*selectWinOpen)(const char *title, const char *ok, const char *cancel, listDef *texts);
  /* The view editor's lattice update: moves the bound vertices after the
     deformers placed the control points; its result is theirs. */
  int (*ed3ddrawDeformUpdate)(struct ed3ddrawDeformDef *deform);
  /* Redraws every shown 3D view (derived meshes rebuilt first). */
  void (*modeler3dRedraw)(void);
  /* The main window shows one view / four views at their standard settings. */
  int (*modeler1ViewCallback)(void);
  int (*modeler4StdViewCallback)(void);
  /* Sets the application's cursor to one of the main window's records. */
  void (*setCursor)(int cursor);
  /* Projects the object's texture projectors onto its mesh again. */
  editObj3dDef *(*modelerObjUpdateTxtProj)(editObj3dDef *object);
  /* The vertex bevel's percentage, set by its start or a drag in a view:
     the "Bevel" panel shows it (its input, marked changed, and the
     parameter area asked to redraw). */
  void (*vertexBevelPercent)(float percent);
} edit3dHooksDef;

/* The cursors of the hook setCursor. */
enum { CURSOR_DEFAULT = 0, CURSOR_MODELER = 1, CURSOR_MOVE = 2, CURSOR_SCALE = 3, CURSOR_ROTATE = 4 };

extern edit3dHooksDef edit3dHooks;

/* The hooks, each doing nothing when unset. */
int modelerChangeAction(void);
void modelerUpdate(void);
void edit3dFirstFunc(void);
void modelerRedraw(void);
void modelerSetCursor(int cursor);
void modelerVertexBevelPercent(float percent);
int modelerWarning(const char *title, const char *text, const char *button1, const char *button2, const char *button3);

/* --- records --- */

/* Intensity 1.0, white. */
modelerLightDef *newModelerLight(void);
void freeModelerLight(modelerLightDef *light);
/* Zeroed: callers that make a usable camera set its fov. */
modelerCameraDef *newModelerCamera(void);
void freeModelerCamera(modelerCameraDef *camera);
/* Recompute the aim from the followed object (when there is one) and
   point the direction at the target; the camera's up vector is made
   orthogonal to it and of length 1. */
void updateModelerLight(modelerLightDef *light);
void updateModelerCamera(modelerCameraDef *camera);

/* An entry for obj (its first face) or an empty one for null. */
selected3dDef *newSelected3d(editObj3dDef *obj);
void freeSelectedElem(void *entry);
/* 1 when an entry of the selection is that object / that bone. */
int objInSelected(listDef *selection, const editObj3dDef *obj);
int boneInSelected(listDef *selection, const struct bone3dDef *bone);
/* Frees the selection's entries of the edit state and empties it. */
void edit3dEmptySelection(edit3dDef *edit);
/* The object of the first entry of an object selection; null without a
   selection or for a selection of another kind. */
editObj3dDef *edit3dFirstSelectedObject(const edit3dDef *edit);

/* --- the selection (of the global edit state) --- */

/* Centre of the selected objects; zero unless objects are selected. */
void computeBarycenter(vector3d *out);
/* The componentwise maximum of the selected objects' maximum corners, or
   start when no object is selected. */
void computeMax(vector3d *out, const vector3d *start);
/* Extent of the selected objects; zero unless objects are selected. */
void computeSize(vector3d *out);
/* After an object's face array was reallocated: selected faces of index
   greater than after move by shift, the others keep their index. */
void selectedFaceUpdate(const face3dDef *oldFaces, int shift, int after);
/* Face colours after a selection change. */
void edit3dColorSelectedfaces(void);
/* Display colours of the faces from their RGB values. */
void edit3dRgbToColorFaces(void);
/* Frees and clears the three copy buffers. */
void edit3dFreeCopy(void);

/* Progress of loading, of building edges and of merging faces; each
   redraws at most once per whole per cent. */
void progress3dLoad(int i, int n);
void progress3dSeg(int i, int n);
void progress3dSimplify(int i, int n);

/* --- objects leaving the scene --- */

/* Run before a scene object is freed: lights and cameras following it keep
   their present target as a fixed target, and the tool fields that point
   at the object (or into its mesh) are cleared. */
void edit3dForgetObj(edit3dDef *edit, const editObj3dDef *obj);
/* When an object is replaced by another (undo of a change): what follows
   or edits the old object moves to the new one. */
void edit3dReplaceObj(edit3dDef *edit, const editObj3dDef *old, editObj3dDef *by);
/* Frees the scene part of an edit state (selection, objects, lights,
   cameras, texture elements, materials, icon), forgetting each object
   first, and the blob being edited with its preview (the edit state owns
   both; blob, blobComponent and blobPreviewObj become NULL); the lists are
   left empty. */
void edit3dFreeScene(edit3dDef *edit);

#endif
