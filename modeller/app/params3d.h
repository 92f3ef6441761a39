/* The main window's parameter area: the table of parameter panels, the stack chosen by the current tool and the selection, the document and material panels, the refresh that copies the scene's values into the panels, and the release of every panel at shutdown.

   Ownership: every panel is one static record of its family; the table
   only points at it (null until the family registers it). A built panel
   owns its child array (tracked block) and, for the material panel, its
   three swatch rasters; freeParams releases them. The container borrows
   the panels. The refreshed fields of a panel are named by slot (the enums
   below): the panel's init puts each field it has in fields[slot]; a slot
   left null is skipped by the refresh. Everything runs on the logic
   thread; failures are silent (a missing panel or field is skipped). */
#ifndef PARAMS3D_H
#define PARAMS3D_H

#include "3dmat.h"
#include "edit3d.h"
#include "grcontainer.h"
#include "grdropdown.h"
#include "grgrid.h"

#define PARAMS_MAX_FIELDS 16

/* One parameter panel: a drop-down holding a grid of prompts and fields. */
typedef struct paramsPanelDef {
  dropDownButtonDef drop;
  gridContainerDef grid;
  grObjDef **children;                /* grid cells in row order, null-terminated; tracked */
  grObjDef *fields[PARAMS_MAX_FIELDS]; /* refreshed fields by slot; borrowed */
  int built;                          /* 1 once the init has run */
} paramsPanelDef;

/* The panels, one row each in paramsPanels (same order). */
typedef enum {
  pnMiror, pnStretch, pnBlend, pnTwist, pnShear, pnMorph,
  pnTextureProj, pnTextureProjPos, pnTextureProjPlane, pnTextureProjCyl,
  pnObjSel, pnPivot, pnMesh, pnCube, pnCylinder, pnSphere, pn2Curves, pn1Curve, pnGrid,
  pnCone, pnTorus, pnSds, pnSdsMesh, pnThickCube, pnThickCylinder, pnThickSphere,
  pnThickCone, pnThickTorus, pnMove, pnRotate, pnScale, pnUnifScale, pnMaterial, pnFile,
  pnFace, pnExtrudeFace, pnScaleFace, pnRotateFace, pnSmallFace,
  pnVertex, pnWeightVertex, pnMoveVertices, pnVertexGrab, pnScaleVertices,
  pnRotateVertices, pnBevelVertex,
  pnEdge, pnWeightEdge, pnMoveEdges, pnBevelEdge,
  pnBlob, pnBlobSphere, pnBlobEllipse, pnBlobObj, pnBlobSpline,
  pnAnimBone, pnAnimSkeleton, pnBone, pnAnimTranslation, pnAnimRotation,
  pnCurve3d, pnCurve3dPt, pnShape, pnShapeSel, pnShapeMove, pnScaleShape,
  pnUnifScaleShape, pnRotateShape, pnCircleShape, pnRectangleShape, pnPolyShape, pnCurve2dPt,
  pnLight, pnLightFade, pnLightDir, pnLightPointTo, pnCamera, pnCameraAim,
  pnCount
} paramsPanelId;

typedef struct {
  const char *title;        /* the drop-down's title, set when stacked */
  const char *name;         /* the family's record, e.g. "paramsCube" */
  paramsPanelDef *panel;    /* null until registered */
  void (*init)(void);       /* builds the panel once; null: built by its registrar */
  void (*freeExtra)(void);  /* frees what the panel owns beside its child array; may be null */
} paramsPanelRowDef;

extern paramsPanelRowDef paramsPanels[pnCount];

/* A family hands a panel to the table (the document and material panels
   are registered by this module). Returns 1, 0 for an unknown id. */
int paramsRegisterPanel(paramsPanelId id, paramsPanelDef *panel, void (*init)(void),
                        void (*freeExtra)(void));
/* The row's panel built (its init run when not built yet); null when the
   row has no panel. */
paramsPanelDef *paramsGetPanel(paramsPanelId id);

/* Field slots of the refreshed panels (index into fields[]). */
enum { pfMirorThickness };
enum { pfMorphObjName, pfMorphName, pfMorphNumVertices };
enum { pfProjType, pfProjOn, pfProjTexture, pfProjName };
enum { pfPosX, pfPosY, pfPosZ };                   /* "Position", "Pivot" */
enum { pfProjPlaneW, pfProjPlaneH };
enum { pfProjCylHeight, pfProjCylLoops };
enum { pfObjSelX, pfObjSelY, pfObjSelZ, pfObjSelSizeX, pfObjSelSizeY, pfObjSelSizeZ };
enum { pfMeshVertices, pfMeshEdges, pfMeshFaces }; /* "Mesh", "SdsMesh" */
enum { pfCubeX, pfCubeY, pfCubeZ, pfCubeDivX, pfCubeDivY, pfCubeDivZ };
enum { pfCylR, pfCylH, pfCylN, pfCylS, pfCylBottom, pfCylTop };
enum { pfSphereR, pfSphereV, pfSphereZ };
enum { pfCurvesDiv1, pfCurvesDiv2 };               /* two-curve and one-curve panels */
enum { pfGridX, pfGridY, pfGridDivX, pfGridDivY, pfGrid2Sided };
enum { pfConeR, pfConeH, pfConeS, pfConeCap };
enum { pfTorusB, pfTorusS, pfTorusDivB, pfTorusDivS };
enum { pfSdsLevel };
enum { pfTCubeX, pfTCubeY, pfTCubeZ, pfTCubeTX, pfTCubeTY, pfTCubeTZ, pfTCubeDivX,
       pfTCubeDivY, pfTCubeDivZ };
enum { pfTCylR, pfTCylH, pfTCylRT, pfTCylHT, pfTCylN, pfTCylS, pfTCylBottom, pfTCylTop };
enum { pfTSphereR1, pfTSphereR2, pfTSphereV, pfTSphereZ };
enum { pfTConeR, pfTConeH, pfTConeRT, pfTConeHT, pfTConeS, pfTConeCap };
enum { pfTTorusB, pfTTorusS, pfTTorusThick, pfTTorusDivB, pfTTorusDivS };
/* "Sel. Faces", "Sel. Vertices", "Sel. Edges": name, the row-2 prompt and
   text, then by kind. */
enum { pfSelName, pfSelRowPrompt, pfSelRowText, pfSelPoints, pfSelProperties };
enum { pfSelPosPrompt = 3, pfSelX, pfSelY, pfSelZ, pfSelColor, pfSelLength = pfSelColor };
enum { pfWeight };                                 /* "SdS Weight" */
enum { pfFactor, pfFactorV, pfFactorW };           /* one-value tool panels; rotate u, v, w */
enum { pfBlobThreshold, pfBlobStep, pfBlobElems };
/* Blob components: centre (or spline point), radius x y z, strength. */
enum { pfCompX, pfCompY, pfCompZ, pfCompR, pfCompRY, pfCompRZ, pfCompStrength };
enum { pfBoneStartX, pfBoneStartY, pfBoneStartZ, pfBoneEndX, pfBoneEndY, pfBoneEndZ };
enum { pfSkelObject, pfSkelVertices, pfSkelBones };
enum { pfBoneName, pfBoneFather, pfBoneChilds, pfBoneVertices, pfBoneJoint };
/* "Trans. Joint": min, max; "Rot. Joint": min, max of x, then y, then z. */
enum { pfJointMin, pfJointMax, pfJointMinY, pfJointMaxY, pfJointMinZ, pfJointMaxZ };
enum { pfCountText, pfCountText2, pfCountText3 };  /* "3d Curve", "Shape" counts */
enum { pfPtX, pfPtY, pfPtZ, pfPtContinuity };       /* 3D point; the 2D point has no z */
enum { pfShapeSelX, pfShapeSelY, pfShapeSelMaxX, pfShapeSelMaxY };
enum { pfShapeA, pfShapeB };                        /* circle r; rectangle x, y; polygon n, r */
enum { pfLightName, pfLightX, pfLightY, pfLightZ, pfLightI, pfLightColor };
enum { pfFadeUse, pfFadeBegin, pfFadeEnd };
enum { pfSpotF, pfSpotO, pfSpotX, pfSpotY, pfSpotZ, pfSpotAimTo };
/* "Light Aim", "Camera Aim". The object choice's entries are a tracked
   array (or null) that every refresh frees and replaces. */
enum { pfAimAnchor, pfAimVertex, pfAimDX, pfAimDY, pfAimDZ, pfAimObject };
enum { pfCamName, pfCamX, pfCamY, pfCamZ, pfCamToX, pfCamToY, pfCamToZ, pfCamFov, pfCamAimTo };
/* The document and material panels of this module. */
enum { pfFileDir, pfFileName, pfFileRaster };
enum { pfMatName, pfMatAmbient, pfMatDiffuse, pfMatSpecular, pfMatShininess,
       pfMatTransparency, pfMatReflexivity, pfMatSmooth, pfMatEdit };

/* What the panels need of the tool panels, the script binding, the
   materials windows and the view editor's tools, each null until it is
   built (a null entry is skipped). */
typedef struct {
  /* the weight panels of the morph targets, the joint panels of the pose */
  void (*morphTargetInit)(void);
  void (*morphTargetAddToParams)(void);
  void (*morphTargetUpdate)(void);
  void (*skeletonAnimInit)(void);
  void (*skeletonAnimAddToParams)(void);
  void (*skeletonAnimUpdate)(void);
  /* the running script's panel: built for the script, its values taken back */
  paramsPanelDef *(*scriptInit)(struct modelerScriptDef *script);
  void (*scriptUpdate)(void);
  /* the view editor's current vertex scale and picked blob path point */
  float (*vertexScaleFactor)(void);
  int (*blobSelectedPoint)(void);
  /* centre and half extent of the selected 2D shapes */
  void (*shapeExtention)(float *cx, float *cy, float *hx, float *hy);
  /* rebuilds the guide and projection of the current texture projector */
  void (*textureProjectorUpdate)(void);
  /* the modal material window: the material chosen for the one given */
  rawMaterialDef *(*rawMaterialWinOpen)(rawMaterialDef *material);
} paramsHooksDef;

extern paramsHooksDef paramsHooks;

/* The parameter container, fetched from the main window when unset. */
extern containerDef *params;

/* Rebuilds the stack for edit3d's action and selection, lays the panels
   out to the container's width and refreshes them. Returns the number of
   selection entries when the selection ended the rebuild early (an empty
   one, or a bone selection of other than one entry), 0 without a
   container, else 1. */
int win3dSetParams(void);
/* Copies the scene's values into the stacked panels and draws the
   container (not after an empty object selection, nor for a bone
   selection of other than one entry outside pose editing). Returns 1. */
int win3dUpdateParams(void);
/* Shows a material in the material panel (built when needed); no drawing. */
void win3dUpdateMatParams(const rawMaterialDef *material);
/* Lays out the stacked panels to the container's width (the stretchable
   fields of one- and two-column grids fill the grid). */
void paramsLayout(containerDef *container);
/* The material panel's "Edit ..." button; inert until the material window
   is there (paramsHooks.rawMaterialWinOpen). Returns 1. */
int paramsMaterialEditCallback(grObjDef *button);

void paramsFileInit(void);
void paramFreeFile(void);
void paramsMaterialInit(void);
void paramFreeMaterial(void);
/* Shutdown: frees every built panel in table order and empties the
   container. */
void freeParams(void);

/* The component of edit3d's blob at an index; null when out of range. */
struct blobComponentDef *paramsBlobComponent(int index);

/* The 16 x 16 image of a textured material whose texture has no image yet. */
extern rasterDef m_gentextcfg;

#endif
