/* The modeller's tool vocabulary: the values of the edit state's action (and of its pending, morph and allocated
 * actions) and the entry of a tool table. */
#ifndef ACTION3D_H
#define ACTION3D_H

#include "raster.h"

struct grObjDef;

/* The current tool. A value noted as pending is held by pendingAction while
   a plane is picked or a shape or path is drawn, and acted on when that
   ends. Shutdown sets the action to -1. */
typedef enum {
  /* objects */
  actionObjSelect = 0,
  actionObjMove = 1,
  actionObjRotate = 2,
  actionObjScale = 3,
  actionObjDup = 4, /* also pending while a duplication's path is drawn */
  actionObjPivot = 6,
  actionToolSelect = 10,
  /* plane tools */
  actionPlaneCut = 11, /* pending: cut the selection with the picked plane */
  actionMirorSelect = 12,
  actionMirorThickness = 14,
  actionPolyCut = 15, /* pending, then the action after the plane pick */
  /* building from drawn shapes (all pending) */
  actionBuildLathe = 16,
  actionBuildExtrude = 17,
  actionBuildExtrudePath = 18,
  actionBuildPolygon = 19,
  actionBuildPyramid = 20,
  actionBuildSkin = 21,
  actionBuildSkinPath = 22,
  /* faces */
  actionFaceSelect = 32,
  actionFaceExtrude = 38,
  actionFaceScale = 39,
  actionFaceRotate = 40,
  actionFaceRectSelect = 41,
  actionFaceSmall = 42,
  actionFaceNew = 43,
  /* vertices */
  actionVertexSelect = 48,
  actionVertexMove = 49,
  actionVertexGrab = 50,
  actionVertexAdd = 51,
  actionVertexParallelPick = 53, /* pending; becomes 54 after the plane pick */
  actionVertexMoveParallel = 54,
  actionVertexNormalPick = 55, /* pending; becomes 56 */
  actionVertexMoveNormal = 56,
  actionVertexNormal = 57,
  actionVertexRectSelect = 58,
  actionVertexScale = 59,
  actionVertexRotate = 60,
  actionVertexBevel = 61,
  /* sticking and plane picking */
  actionStickFaces = 64,     /* pending, then the action after the plane pick */
  actionStickFacesNext = 65, /* pending: the second face of a sticking */
  actionPlanePickFace = 74,
  actionPlanePick3Vtx = 75,
  /* lights and cameras */
  actionLightMove = 80,
  actionLightAdd = 81,
  actionLightSelect = 84,
  actionLightAddSpot = 85,
  actionCameraMove = 96,
  actionCameraSelect = 97,
  actionCameraAdd = 98,
  /* deformers, plan and guides */
  actionDeformSelect = 106,
  actionDeformMove = 107,
  actionArchitecture = 128,
  actionGhostEllipse = 144,
  actionGhostRectangle = 145,
  /* patches and polygons on a face */
  actionPatchSelect = 176,
  actionPatchMove = 177,
  actionPatchOther = 191, /* reaches the patch handler and does nothing */
  actionFacePolyAddEdge = 192,
  actionFacePolyDelEdge = 193,
  actionFacePolyMovePoint = 194,
  actionFacePolyDelPoint = 195,
  actionFacePolyAddSquare = 196,
  actionFacePolyAddRegular = 197,
  /* 2D shapes and 3D curves */
  actionShapeSelect = 208,
  actionShapePointSelect = 209,
  actionShapePointMove = 210,
  actionShapePointAdd = 211,
  actionShapePointDel = 212,
  actionShapeDup = 213,
  actionShapeMove = 214,
  actionShapeScale = 215,
  actionShapeUnifScale = 216,
  actionShapeRotate = 217,
  actionShapeBool = 218,
  actionShapeParallel = 221,
  actionShapeOther = 223,
  actionCurve3dSelect = 224,
  actionCurve3dMove = 225,
  actionCurve3dAdd = 226,
  actionCurve3dOther = 227,
  /* deformers with a lattice */
  actionDeformStretch = 240,
  actionDeformBlend = 241,
  actionDeformTwist = 242,
  actionDeformShear = 243,
  actionDeformTube = 244,
  /* edges */
  actionEdgeSelect = 256,
  actionEdgeMove = 257,
  actionEdgeAdd = 258,
  actionEdgeBevel = 259,
  actionEdgeRectSelect = 260,
  actionEdgeDouble = 261,
  actionEdgeTriple = 262,
  actionEdgeHole = 263,
  actionEdgeBorder = 264,
  /* skeletons and keyframes */
  actionBoneSelect = 512,
  actionBoneMove = 513,
  actionBoneAdd = 514,
  actionBoneOther = 515,
  actionBoneAttach = 516,
  actionBoneWeight = 517,
  actionPoseEdit = 518,
  actionBoneVertexRectSelect = 519,
  actionPoseIk = 520,
  actionKeyframeEdit = 528,
  actionSequenceEdit = 529,
  actionAnimPlay = 544,
  /* view tools */
  actionViewRotateFree = 560,
  actionViewRotateClock = 561,
  actionViewRotateUpDown = 562,
  actionViewRotateLeftRight = 563,
  actionViewZoom = 564,
  actionViewPan = 565,
  /* morph targets */
  actionMorph = 576,
  actionMorphFaceSelect = 577,
  actionMorphEdit = 578,
  actionMorphPlay = 579,
  /* blobs */
  actionBlobSelect = 768, /* also pending while a component's path or outline is edited */
  actionBlobMove = 769,
  actionBlobRotate = 770,
  actionBlobScale = 771,
  actionBlobAddSphere = 772,
  actionBlobAddEllipse = 773,
  actionBlobOther = 776, /* selects as 768 does */
  actionBlobDup = 777,
  /* projectors and scripts */
  actionTextureProj = 1024,
  actionScriptModifier = 1280
} edit3dActionType;

/* A tool of a tool family's table: shown with its label when it has no
   icon. The table owns nothing it points to (static data, or an icon loaded
   from the settings for the rest of the run). The callback is the
   toolkit's (the toolbox or menu that calls it, which tool callbacks do
   not read) and returns 1. */
typedef struct {
  const char *label;
  rasterDef *icon;
  int (*callback)(struct grObjDef *caller);
  const char *tip;
  const char *key; /* settings prefix of its icon and tip; null: none */
} toolFuncDef;

#endif
