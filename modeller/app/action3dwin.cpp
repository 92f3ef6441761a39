/* The action switch: the action table, the toolboxes it fills, the shortcut letters drawn on tool icons and the
 * selection-kind switch. */
#include "action3dwin.h"

#include <string.h>

#include "bone3d.h"
#include "modimages.h"
#include "modredraw.h"
#include "modstart.h"
#include "params3d.h"
#include "win3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Turns the current action number into the contents of the modeller's two toolboxes and the kind
// of thing that is selected. The caller sets edit3d.action and then runs changeActionCallback,
// which finds the action's row, fills the tab box and the function box in win3d, adapts the
// selection and redraws if the window is open; a click on a standard tab does the same through
// toolChangeCallback. Tab images are borrowed from shared rasters or from a cache kept here, while
// tool images are fresh rasters that the function box owns until the next switch.
const standardTabDef standardTabs[NB_STANDARD_TABS] = {
    {"tbxVerticesBmp", "Vertex toolbox", actionVertexSelect}, {"tbxEdgesBmp", "Edge toolbox", actionEdgeSelect},
    {"tbxFacesBmp", "Face toolbox", actionFaceSelect},        {"tbxObjectsBmp", "Object toolbox", actionObjSelect},
    {"tbxToolboxBmp", "Tools toolbox", actionToolSelect},     {"tbxAnimBmp", "Animation toolbox", actionBoneSelect},
    {"tbxCamerasBmp", "Camera toolbox", actionCameraSelect},  {"tbxLightsBmp", "Light toolbox", actionLightSelect},
};

// Searched by pending action up to the -1 entry, which must stay last: it ends the search and also
// supplies the tab for any action not listed before it.
const planePickTabDef planePickTabs[NB_PLANE_PICK_TABS] = {
    {actionPlaneCut, "Plane cut tool", "tbxPlaneCutBmp"},
    {actionVertexParallelPick, "Select a face tool", "tbxSelFaceBmp"},
    {actionPolyCut, "Select a polygon plane", "tbxPolyCutBmp"},
    {-1, "Select a plane", "tbxSelNormalBmp"},
};

// The three macros fill the row's fields after the action by position: tab, tip, image key, tool
// table, current tool, selection mode, selection kind, message, row kind. A tab of 0 or more is an
// index into standardTabs, and -1 replaces the standard tabs by a single one made from tip and
// key. So TAB(3, toolsObj3d, 1, selSwitch, 0) shows "Object toolbox" as the selected tab, marks
// tool 1 of toolsObj3d and switches to selection kind 0.
#define TAB(n, table, cur, mode, kind) n, NULL, NULL, table, cur, mode, kind, NULL, rowPlain
#define SINGLE(tip, key, table, cur, mode, kind) -1, tip, key, table, cur, mode, kind, NULL, rowPlain
#define MSG(tip, key, table, cur, mode, kind, msg, row) -1, tip, key, table, cur, mode, kind, msg, row

static const char *const curvesTip = "Draw curves";
static const char *const morphTip = "Morphing animation tool";

// One row per action, found by a search from the top, so the order is free but a repeated action
// would never reach its second row. The selection mode decides how the kind is used: selSwitch
// goes through modelerChangeSelectId, selSet only stores the kind, selEmptySet empties the
// selection and stores it, and selKeep ignores the kind, so the 0 in those rows has no effect.
const actionRowDef actionTable[] = {
    {actionObjSelect, TAB(3, toolsObj3d, 0, selSwitch, 0)},
    {actionObjMove, TAB(3, toolsObj3d, 1, selSwitch, 0)},
    {actionObjRotate, TAB(3, toolsObj3d, 2, selSwitch, 0)},
    {actionObjScale, TAB(3, toolsObj3d, 3, selSwitch, 0)},
    {actionObjDup, TAB(3, toolsObj3d, 4, selSwitch, 0)},
    {actionObjPivot, TAB(4, toolsModif3d, 1, selSwitch, 0)},
    {actionToolSelect, TAB(4, toolsModif3d, 0, selSwitch, 0)},
    {actionMirorSelect, SINGLE("Miror tool", "tbxMirorBmp", toolsMiror3d, 0, selSwitch, 2)},
    {actionMirorThickness, SINGLE("Miror tool", "tbxMirorBmp", toolsMiror3d, 1, selSwitch, 2)},
    {actionFaceSelect, TAB(2, toolsFace3d, 0, selSwitch, 1)},
    /* the face family's unnamed values, and the other unnamed or spare values
       of a family below, show their family's toolbox as its first tool does */
    {33, TAB(2, toolsFace3d, 0, selSwitch, 1)},
    {34, TAB(2, toolsFace3d, 0, selSwitch, 1)},
    {35, TAB(2, toolsFace3d, 0, selSwitch, 1)},
    {36, TAB(2, toolsFace3d, 0, selSwitch, 1)},
    {actionFaceExtrude, TAB(2, toolsFace3d, 9, selSwitch, 1)},
    {actionFaceScale, TAB(2, toolsFace3d, 10, selSwitch, 1)},
    {actionFaceRotate, TAB(2, toolsFace3d, 11, selSwitch, 1)},
    {actionFaceRectSelect, TAB(2, toolsFace3d, 1, selSwitch, 1)},
    {actionFaceSmall, TAB(2, toolsFace3d, 5, selSwitch, 1)},
    {actionFaceNew, SINGLE("Create a new face", "tbxNewFaceBmp", toolsNewFace3d, 0, selSwitch, 2)},
    {actionVertexSelect, TAB(0, toolsVertex3d, 0, selSwitch, 2)},
    {actionVertexMove, TAB(0, toolsVertex3d, 2, selSwitch, 2)},
    {actionVertexGrab, TAB(0, toolsVertex3d, 3, selSwitch, 2)},
    {actionVertexAdd, TAB(0, toolsVertex3d, 6, selSwitch, 2)},
    {52, TAB(0, toolsVertex3d, 0, selSwitch, 2)},
    {actionVertexMoveParallel, TAB(0, toolsVertex3d, 9, selSwitch, 2)},
    {actionVertexMoveNormal, TAB(0, toolsVertex3d, 10, selSwitch, 2)},
    {actionVertexNormal, SINGLE("Edit vertices normals tool", "tbxNormalBmp", toolsNormal3d, 0, selKeep, 0)},
    {actionVertexRectSelect, TAB(0, toolsVertex3d, 1, selSwitch, 2)},
    {actionVertexScale, TAB(0, toolsVertex3d, 5, selSwitch, 2)},
    {actionVertexRotate, TAB(0, toolsVertex3d, 4, selSwitch, 2)},
    {actionVertexBevel, TAB(0, toolsVertex3d, 12, selSwitch, 2)},
    {actionStickFaces, SINGLE("Stick objects tool", "tbxStickFaceBmp", toolsSelFace3d, 0, selSwitch, 1)},
    {actionStickFacesNext, SINGLE("Stick objects tool", "tbxStickFaceBmp", toolsSelFace3d, 0, selSwitch, 1)},
    {actionPlanePickFace, MSG(NULL, NULL, toolsSelFace3d, 0, selSwitch, 1, NULL, rowPlanePick)},
    {actionPlanePick3Vtx, MSG(NULL, NULL, toolsSelFace3d, 1, selSwitch, 2, NULL, rowPlanePick)},
    {actionLightMove, TAB(7, toolsLight3d, 1, selSwitch, 8)},
    {actionLightAdd, TAB(7, toolsLight3d, 2, selSwitch, 8)},
    {82, TAB(7, toolsLight3d, 1, selSwitch, 8)}, /* the views move lights in 82 and 83 as in 80 */
    {83, TAB(7, toolsLight3d, 1, selSwitch, 8)},
    {actionLightSelect, TAB(7, toolsLight3d, 0, selSwitch, 8)},
    {actionLightAddSpot, TAB(7, toolsLight3d, 3, selSwitch, 8)},
    {actionCameraMove, TAB(6, toolsCamera3d, 1, selSwitch, 9)},
    {actionCameraSelect, TAB(6, toolsCamera3d, 0, selSwitch, 9)},
    {actionCameraAdd, TAB(6, toolsCamera3d, 2, selSwitch, 9)},
    {actionDeformSelect, SINGLE("Free Deformer tool", "tbxDeformBmp", toolsFreeDeformer, 0, selEmptySet, 2)},
    {actionDeformMove, SINGLE("Free Deformer tool", "tbxDeformBmp", toolsFreeDeformer, 1, selEmptySet, 2)},
    {actionArchitecture, SINGLE("Draw plan", "tbxArchitectureBmp", toolsArchitecture3d, 0, selKeep, 0)},
    {actionGhostEllipse, SINGLE("Place ghost ellipse", "tbxEllipseBmp", toolsEllipse3d, 0, selKeep, 0)},
    {actionGhostRectangle, SINGLE("Place ghost rectangle", "tbxRectangleBmp", toolsRectangle3d, 0, selKeep, 0)},
    {actionPatchSelect, SINGLE("Edit patch toolbox", "tbxBezierPatchBmp", toolsBezierPatch, 0, selSwitch, 10)},
    {actionPatchMove, SINGLE("Edit patch toolbox", "tbxBezierPatchBmp", toolsBezierPatch, 1, selSwitch, 10)},
#define POLYFACE(n) SINGLE("Draw polygons on a face toolbox", "tbxAddPolyFaceBmp", toolsFaceAddPoly, n, selKeep, 0)
    {actionFacePolyAddEdge, POLYFACE(0)},
    {actionFacePolyDelEdge, POLYFACE(1)},
    {actionFacePolyMovePoint, POLYFACE(2)},
    {actionFacePolyDelPoint, POLYFACE(3)},
    {actionFacePolyAddSquare, POLYFACE(4)},
    {actionFacePolyAddRegular, POLYFACE(5)},
#undef POLYFACE
    {actionShapeSelect, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve2d, 0, selSwitch, 6)},
    {actionShapePointSelect, MSG(curvesTip, "tbxPolyBmp", toolsCurve2dPt, 0, selSwitch, 7, NULL, rowShapePoints)},
    {actionShapePointMove, MSG(curvesTip, "tbxPolyBmp", toolsCurve2dPt, 3, selSwitch, 7, NULL, rowShapePoints)},
    {actionShapePointAdd, MSG(curvesTip, "tbxPolyBmp", toolsCurve2dPt, 4, selSwitch, 7, NULL, rowShapePoints)},
    {actionShapePointDel, MSG(curvesTip, "tbxPolyBmp", toolsCurve2dPt, 5, selSwitch, 7, NULL, rowShapePoints)},
    {actionShapeDup, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve2d, 7, selSwitch, 6)},
    {actionShapeMove, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve2d, 4, selSwitch, 6)},
    {actionShapeScale, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve2d, 5, selSwitch, 6)},
    {actionShapeUnifScale, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve2d, 5, selSwitch, 6)},
    {actionShapeRotate, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve2d, 6, selSwitch, 6)},
    {actionShapeBool, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve2d, 8, selSwitch, 6)},
    {219, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve2d, 8, selSwitch, 6)},
    {220, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve2d, 8, selSwitch, 6)},
    {actionShapeParallel, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve2d, 10, selSwitch, 6)},
    {actionShapeOther, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve2d, 0, selSwitch, 6)},
    {actionCurve3dSelect, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve3dPt, 0, selSwitch, 5)},
    {actionCurve3dMove, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve3dPt, 3, selSwitch, 5)},
    {actionCurve3dAdd, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve3dPt, 4, selSwitch, 5)},
    {actionCurve3dOther, SINGLE(curvesTip, "tbxPolyBmp", toolsCurve3dPt, 0, selSwitch, 5)},
    {actionDeformStretch, SINGLE("Stretch Deformer tool", "tbxDeformBmp", toolsStretchDeformer, 1, selEmptySet, 2)},
    {actionDeformBlend, SINGLE("Blend Deformer tool", "tbxDeformBmp", toolsBlendDeformer, 1, selEmptySet, 2)},
    {actionDeformTwist, SINGLE("Twist Deformer tool", "tbxDeformBmp", toolsTwistDeformer, 1, selEmptySet, 2)},
    {actionDeformShear, SINGLE("Shear Deformer tool", "tbxDeformBmp", toolsShearDeformer, 1, selEmptySet, 2)},
    {actionDeformTube, SINGLE("Tube Deformer tool", "tbxDeformBmp", toolsTubeDeformer, 0, selSwitch, 5)},
    {actionEdgeSelect, TAB(1, toolsEdge3d, 0, selSwitch, 11)},
    {actionEdgeMove, TAB(1, toolsEdge3d, 2, selSwitch, 11)},
    {actionEdgeAdd, TAB(1, toolsEdge3d, 4, selSwitch, 11)},
    {actionEdgeBevel, TAB(1, toolsEdge3d, 7, selSwitch, 11)},
    {actionEdgeRectSelect, TAB(1, toolsEdge3d, 1, selSwitch, 11)},
    {actionEdgeDouble, TAB(1, toolsEdge3d, 8, selSwitch, 11)},
    {actionEdgeTriple, TAB(1, toolsEdge3d, 9, selSwitch, 11)},
    {actionEdgeHole, TAB(1, toolsEdge3d, 10, selSwitch, 11)},
    {actionEdgeBorder, TAB(1, toolsEdge3d, 11, selSwitch, 11)},
#define BONES(cur) 5, NULL, NULL, toolsAnimation3d, cur, selSet, 4, NULL, rowBones
    {actionBoneSelect, BONES(0)},
    {actionBoneMove, BONES(1)},
    {actionBoneAdd, BONES(2)},
    {actionBoneOther, BONES(0)},
    {actionBoneAttach, BONES(6)},
    {actionBoneWeight, BONES(7)},
#undef BONES
    {actionPoseEdit, SINGLE("Edit a keyframe", "tbxEditPosBmp", toolsPosEdit3d, 0, selKeep, 0)},
    {actionBoneVertexRectSelect,
     MSG("Bone animation tool", "tbxAnimSelVtxBmp", toolsAnimWeight3d, 0, selSwitch, 2, "Select vertices", rowPlain)},
    {actionPoseIk, SINGLE("Edit a keyframe", "tbxEditPosBmp", toolsPosEdit3d, 1, selKeep, 0)},
    {actionKeyframeEdit, SINGLE("Edit keyframes toolbox", "tbxKeyframeBmp", toolsKeyframe3d, 0, selKeep, 0)},
    {actionSequenceEdit, SINGLE("Edit movement toolbox", "tbxAnimBmp", toolsSequence3d, 0, selKeep, 0)},
    {actionAnimPlay, SINGLE("Play a keyframes sequence", "tbxPlayBmp", toolsPlay3d, 0, selKeep, 0)},
    {actionViewRotateFree, SINGLE("view", "tbxViewBmp", toolsView3d, 0, selKeep, 0)},
    {actionViewRotateClock, SINGLE("view", "tbxViewBmp", toolsView3d, 1, selKeep, 0)},
    {actionViewRotateUpDown, SINGLE("view", "tbxViewBmp", toolsView3d, 3, selKeep, 0)},
    {actionViewRotateLeftRight, SINGLE("view", "tbxViewBmp", toolsView3d, 2, selKeep, 0)},
    {actionViewZoom, SINGLE("view", "tbxViewBmp", toolsView3d, 4, selKeep, 0)},
    {actionViewPan, SINGLE("view", "tbxViewBmp", toolsView3d, 5, selKeep, 0)},
    {actionMorph, MSG(morphTip, "tbxMorphBmp", toolsMorphing3d, 0, selSwitch, 0, "Define morphing targets", rowMorph)},
    {actionMorphFaceSelect, MSG(morphTip, "tbxMorphBmp", toolsMorphing3dFace, 0, selSwitch, 1,
                                "Select faces Defining a morphing targets", rowMorphFace)},
    {actionMorphEdit,
     MSG(morphTip, "tbxMorphBmp", toolsMorphing3dEdit, 0, selSwitch, 2, "Define a morphing targets", rowMorphEdit)},
    {actionMorphPlay,
     MSG(morphTip, "tbxMorphBmp", toolsMorphing3dPlay, 0, selKeep, 0, "Test the morphing targets", rowPlain)},
    {actionBlobSelect, SINGLE("Blob toolbox", "tbxBlobBmp", toolsBlob, 0, selSwitch, 3)},
    {actionBlobMove, SINGLE("Blob toolbox", "tbxBlobBmp", toolsBlob, 1, selSwitch, 3)},
    {actionBlobRotate, SINGLE("Blob toolbox", "tbxBlobBmp", toolsBlob, 2, selSwitch, 3)},
    {actionBlobScale, SINGLE("Blob toolbox", "tbxBlobBmp", toolsBlob, 3, selSwitch, 3)},
    {actionBlobAddSphere, SINGLE("Blob toolbox", "tbxBlobBmp", toolsBlob, 4, selSwitch, 3)},
    {actionBlobAddEllipse, SINGLE("Blob toolbox", "tbxBlobBmp", toolsBlob, 5, selSwitch, 3)},
    {774, SINGLE("Blob toolbox", "tbxBlobBmp", toolsBlob, 0, selSwitch, 3)},
    {775, SINGLE("Blob toolbox", "tbxBlobBmp", toolsBlob, 0, selSwitch, 3)},
    {actionBlobOther, SINGLE("Blob toolbox", "tbxBlobBmp", toolsBlob, 0, selSwitch, 3)},
    {actionBlobDup, SINGLE("Blob toolbox", "tbxBlobBmp", toolsBlob, 10, selSwitch, 3)},
    {actionTextureProj, MSG("Texture Projector tool", "tbxProjectorBmp", toolsTextureProj3d, 0, selKeep, 0,
                            "Project texture on an object/faces", rowTextureProj)},
    {actionScriptModifier, MSG("Modifier script", "tbxMorphBmp", toolsScript3d, 0, selKeep, 0, "", rowPlain)},
};
#undef TAB
#undef SINGLE
#undef MSG

// Taken from the array itself, so a new row needs no count changed.
const int actionTableCount = (int)(sizeof actionTable / sizeof actionTable[0]);
// Shown for an action without a row, and for the texture projector when nothing is selected: the
// object tab with its first tool. It only stores selection kind 0 and does not touch the selected
// entries.
const actionRowDef actionDefaultRow = {-1, 3, NULL, NULL, toolsObj3d, 0, selSet, 0, NULL, rowPlain};

// Never returns null, so callers can use the row unchecked. The row belongs to the static tables.
const actionRowDef *actionRowOf(int action) {
  for (int i = 0; i < actionTableCount; i++)
    if (actionTable[i].action == action) return &actionTable[i];
  return &actionDefaultRow;
}

// Glyph numbers for the shortcut letters, indexed by the tool's place in its toolbox: tool 0 gets
// glyph 1 and tool 3 gets glyph 6. Tools from index NB_FREE_LETTERS on get no letter. Each value
// must lie within 0 to 25, or modelerDrawShortcutLetter draws nothing.
const int fontFreeLetters[NB_FREE_LETTERS] = {1, 3, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16, 17, 19, 20, 22, 24, 25};

/* The current tool of the morph face and morph edit rows by morphAction. */
typedef struct {
  int morphAction;
  // Index of the tool to mark in the row's tool table, not an action number.
  int current;
} morphToolDef;
// The first entry of each map is also its fallback and has to stand for tool 0, since morphCurrent
// returns 0 for it without reading the field.
static const morphToolDef morphFaceTools[] = {{32, 0}, {41, 1}};
static const morphToolDef morphEditTools[] = {{48, 0}, {49, 2}, {50, 3}, {54, 4}, {56, 5}, {58, 1}, {59, 6}, {60, 7}};
// Works on a real array only; inside morphCurrent the map is a pointer, which is why the count is
// passed along.
#define NB_MORPH_TOOLS(map) ((int)(sizeof(map) / sizeof((map)[0])))

/* Current tool for morphAction in a map; an unknown value becomes the map's
   first and tool 0. */
static int morphCurrent(const morphToolDef *map, int count) {
  for (int i = 0; i < count; i++)
    if (map[i].morphAction == edit3d.morphAction) return map[i].current;
  // The shared value is corrected as well, so that it agrees with the tool shown. Entering the
  // morph edit row with morphAction 32, which belongs to the face map, sets it to 48 and marks
  // tool 0.
  edit3d.morphAction = map[0].morphAction;
  return 0;
}

// One pixel more than the icon, with everything from 32 up treated as 32: an icon size of 24 gives
// 25, and 32 or 48 gives 33.
int modelerButtonSize(int iconSize) { return iconSize >= 32 ? 33 : iconSize + 1; }

/* --- images --- */

/* Toolbox images at the icon size (below 32), made on first use and kept;
   made again when the icon size changed. */
static rasterDef *scaledImages[WIN3D_NB_TOOL_IMAGES];
// The icon size the cached images were made for; 0 while the cache is empty.
static int scaledSize = 0;

// The tabs in win3d.toolBox point straight at these rasters, so after this call they must be
// filled again before they are drawn. The slots are nulled, which makes a second call harmless.
void modelerFreeScaledImages(void) {
  for (int i = 0; i < WIN3D_NB_TOOL_IMAGES; i++)
    if (scaledImages[i]) {
      freeRaster(scaledImages[i]);
      scaledImages[i] = NULL;
    }
  scaledSize = 0;
}

/* The tab image of a key at the current icon size. */
static rasterDef *tabImage(const char *key) {
  int index = win3dToolImageIndex(key);
  // An unknown key gives a tab without an image.
  if (index < 0) return NULL;
  // From 32 up the shared raster itself is returned. As with the cached ones below, the caller
  // only borrows it and must not free it.
  if (edit3d.iconSize >= 32) return toolImage[index];
  // The cache holds a single size. It has to be dropped before the new size is stored, because
  // freeing it resets scaledSize to 0.
  if (scaledSize != edit3d.iconSize) modelerFreeScaledImages();
  scaledSize = edit3d.iconSize;
  if (!scaledImages[index] && toolImage[index])
    scaledImages[index] = scaleRaster(toolImage[index], edit3d.iconSize, edit3d.iconSize);
  return scaledImages[index];
}

// Frees the rasters made by modelerToolButtonImage. It goes through every slot and not just the
// first nbTools, so it does not depend on what the box shows at the moment.
void modelerFreeFuncImages(void) {
  toolGrpDef *func = &win3d.funcBox;
  for (int i = 0; i < TOOLGRP_MAX_TOOLS; i++)
    if (func->tools[i].image) {
      freeRaster(func->tools[i].image);
      func->tools[i].image = NULL;
    }
}

// Draws into the bottom right corner of the image: 7 columns wide, starting 9 rows above the lower
// edge. In a 33 by 33 image the corner starts at column 26, row 24.
void modelerDrawShortcutLetter(rasterDef *image, int letter) {
  // Smaller images would give a negative start, and a letter outside 0 to 25 would read outside
  // the alphabet's glyphs, so both leave the image as it is.
  if (!image || image->width < 7 || image->height < 9 || letter < 0 || letter > 25) return;
  const rasterDef *font = modelerFont6x8();
  int x0 = image->width - 7, y0 = image->height - 9;
  for (int row = 0; row < FONT6X8_HEIGHT; row++)
    for (int col = 0; col < 7; col++) {
      // Glyphs lie side by side 6 columns apart, so letter 3 starts at column 18. A font pixel of
      // -1 is background and any other value is ink.
      int ink = font->pixels[row * font->width + 6 * letter + col] != -1;
      int *p = &image->pixels[(y0 + row) * image->width + x0 + col];
      if (ink) {
        *p = 63 << 16;
      } else if (*p != -1) {
        // Around the letter the icon is lightened so that the ink stands out: each channel gains
        // 127 and stops at 255, so 60 becomes 187 and 200 becomes 255. Pixels of -1 are skipped,
        // since this sum would turn them into plain white.
        int r = ((*p >> 16) & 255) + 127, g = ((*p >> 8) & 255) + 127, b = (*p & 255) + 127;
        *p = ((r > 255 ? 255 : r) << 16) | ((g > 255 ? 255 : g) << 8) | (b > 255 ? 255 : b);
      }
    }
}

// Returns a new raster that the caller must free, or null without an icon. The copy is needed even
// at full size, because the letter is drawn into the pixels and the icon is shared. At 32 and up
// the icon keeps its own size; below that it is scaled to the button size, for example 25 for an
// icon size of 24.
rasterDef *modelerToolButtonImage(const rasterDef *icon, int index, int iconSize) {
  if (!icon) return NULL;
  int size = modelerButtonSize(iconSize);
  rasterDef *image = iconSize >= 32 ? dupRaster(icon) : scaleRaster(icon, size, size);
  if (!edit3d.hideShortcut && index >= 0 && index < NB_FREE_LETTERS)
    modelerDrawShortcutLetter(image, fontFreeLetters[index]);
  return image;
}

/* --- selection kind --- */

static int keepsFirstEntry(int kind) {
  // Between these kinds modelerChangeSelectId can carry one entry over, because it can be rebuilt
  // from the object alone. Other kinds start from an empty selection.
  return kind == selKindObject || kind == selKindFace || kind == selKindVertex || kind == selKindEdge;
}

// Going from objects to faces with three objects selected leaves one entry, the first object with
// its face 0. Going from objects to lights empties the selection. With the same kind or nothing
// selected, only the kind is stored and no update runs.
void modelerChangeSelectId(int kind) {
  // Kinds outside the range are ignored, so selKindEdge has to stay the highest value the table
  // passes in.
  if (kind < 0 || kind > selKindEdge) return;
  if ((int)edit3d.selectKind != kind && edit3d.selection) {
    if (keepsFirstEntry(kind) && keepsFirstEntry(edit3d.selectKind)) {
      // The first entry is taken off the list before the rest is emptied, so it survives to be
      // added again.
      selected3dDef *first = (selected3dDef *)rmNthElem(&edit3d.selection, 0);
      edit3dEmptySelection(&edit3d);
      // The old index counted things of the old kind, so it starts again at 0. The face is null
      // when the entry has no object or the mesh has no faces.
      first->index = 0;
      first->face = first->obj && first->obj->mesh.nbFaces > 0 ? &first->obj->mesh.faces[0] : NULL;
      addElem(&edit3d.selection, first);
    } else {
      edit3dEmptySelection(&edit3d);
    }
    // Stored before the update, so that the update already finds the new kind.
    edit3d.selectKind = (edit3dSelectKind)kind;
    modeler3dUpdate();
  }
  edit3d.selectKind = (edit3dSelectKind)kind;
}

/* --- the switch --- */

/* Sets tab 0 as the single tab. */
static void singleTab(toolGrpDef *tools, int size, const char *tip, const char *key) {
  // This overwrites the first standard tab, and nbTools = 1 takes the others out of use. The next
  // switch fills in all the standard tabs again.
  toolGrpItemDef *tab = &tools->tools[0];
  tab->width = tab->height = (unsigned short)size;
  tab->label = NULL;
  tab->tip = tip;
  // Only the pointer is kept, so the key must last as long as the tab; the tables pass string
  // literals.
  tab->data = (void *)key;
  tab->image = tabImage(key);
  tab->callback = emptyCallback;
  tools->nbTools = 1;
  tools->selected = 0;
}

/* The first selected object, or null. */
static editObj3dDef *firstSelectedObj(void) {
  return edit3d.selection ? ((selected3dDef *)edit3d.selection->element)->obj : NULL;
}

/* A tool that needs a selection was chosen without one: back to the object
   tools with the message titled by the setting. */
static void refuseWithoutSelection(const char *titleKey, const char *title) {
  // The action must change before the nested switch. With the old action still set, that call
  // would be refused in the same way and recurse without end.
  edit3d.action = actionObjSelect;
  changeActionCallback();
  modeler3dUpdate();
  // Each text falls back to its English wording when the settings have none.
  const char *t = modelerSettingText(titleKey), *text = modelerSettingText("strSelectAnObject"),
             *ok = modelerSettingText("strOk");
  modelerWarning(t ? t : title, text ? text : "You must select an object", ok ? ok : "Ok", NULL, NULL);
}

/* The bone tools: the first selected object's skeleton becomes the
   selection. 0 when there is no object to animate. */
static int enterBones(void) {
  // Already among the bones, the selection stays, so changing from one bone tool to another keeps
  // the chosen bone.
  if (edit3d.selectKind == selKindBone) return 1;
  // The object has to be read before the selection is emptied, because it is reached through the
  // first entry.
  editObj3dDef *obj = firstSelectedObj();
  if (!obj) return 0;
  edit3d.animObj = obj;
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindBone;
  // The skeleton is made the first time an object is animated and kept on the object; the weights
  // are normalized at every entry.
  if (!obj->bones) obj->bones = newBone3d(&obj->mesh);
  bone3dNormalizeWeights(&obj->mesh, obj->bones);
  selected3dDef *entry = newSelected3d(obj);
  entry->bone = obj->bones;
  addElem(&edit3d.selection, entry);
  modeler3dUpdate();
  return 1;
}

/* Redraws the toolboxes over a cleared background. */
static void drawToolbox(toolGrpDef *tools) {
  setDrawWindow(win3d.window.id);
  setColor(grLightGrey);
  // A toolbox can shrink from one action to the next, for example from the standard tabs to a
  // single one, and without clearing the old buttons would remain visible.
  putRectangle(tools->x, tools->y, tools->x + tools->width, tools->y + tools->height);
  objDraw(tools);
}

// Rebuilds both toolboxes from edit3d.action, which the caller sets beforehand. Everything up to
// the drawing also runs while the window is closed, so the boxes are ready when it opens. The
// order matters: the row may still be replaced or refused before it changes the selection, and the
// tools are filled in only after that.
int changeActionCallback(void) {
  win3dFreeAllocatedAction();
  int size = modelerButtonSize(edit3d.iconSize);
  toolGrpDef *tabs = &win3d.toolBox, *func = &win3d.funcBox;
  // The standard tabs are filled in for every action, even one that then replaces them by a single
  // tab.
  for (int i = 0; i < NB_STANDARD_TABS; i++) {
    toolGrpItemDef *tab = &tabs->tools[i];
    tab->width = tab->height = (unsigned short)size;
    tab->label = NULL;
    tab->image = tabImage(standardTabs[i].imageKey);
    tab->tip = standardTabs[i].tip;
    tab->data = (void *)standardTabs[i].imageKey;
    tab->callback = toolChangeCallback;
  }
  tabs->nbTools = NB_STANDARD_TABS;
  // The old images have to go before the slots receive new ones further down, as the slots hold
  // the only pointers to them.
  modelerFreeFuncImages();

  const actionRowDef *row = actionRowOf(edit3d.action);
  // The projector without a selection shows the object tools without a warning, and edit3d.action
  // keeps its value. The default row is a plain one, so the projector steps below are skipped too.
  if (row->kind == rowTextureProj && !edit3d.selection) row = &actionDefaultRow;
  // enterBones does more than test: on success it has already put the skeleton into the selection.
  // It is called for bone rows only.
  if ((row->kind == rowBones && !enterBones()) || (row->kind == rowMorph && !edit3d.selection)) {
    if (row->kind == rowBones)
      refuseWithoutSelection("boneAnimationTitle", "Bone Animation");
    else
      refuseWithoutSelection("morphingTitle", "Morphing Target");
    // The nested call in refuseWithoutSelection has already filled and drawn the object tools;
    // going on with the refused row would overwrite them.
    return 1;
  }
  if (row->tab >= 0) {
    tabs->selected = row->tab;
  } else if (row->kind == rowPlanePick) {
    // A pending action that is not listed stops at the -1 entry and shows "Select a plane".
    int p = 0;
    while (planePickTabs[p].pending != -1 && planePickTabs[p].pending != edit3d.pendingAction) p++;
    singleTab(tabs, size, planePickTabs[p].tip, planePickTabs[p].imageKey);
  } else {
    singleTab(tabs, size, row->tip, row->imageKey);
  }
  // For bone rows selSet merely stores the kind again, because enterBones has built the selection.
  // A selKeep row matches none of the branches and leaves both kind and selection alone.
  if (row->selMode == selSwitch)
    modelerChangeSelectId(row->selKind);
  else if (row->selMode == selSet)
    edit3d.selectKind = (edit3dSelectKind)row->selKind;
  else if (row->selMode == selEmptySet) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = (edit3dSelectKind)row->selKind;
  }
  toolTableId tableId = row->table;
  int current = row->current;
  // While the shape is still open, the point tools come from another table; the row's current tool
  // index is used for both.
  if (row->kind == rowShapePoints && !edit3d.shapeClosed) tableId = toolsCurve2dPtOpen;
  if (row->kind == rowMorphFace) current = morphCurrent(morphFaceTools, NB_MORPH_TOOLS(morphFaceTools));
  if (row->kind == rowMorphEdit) current = morphCurrent(morphEditTools, NB_MORPH_TOOLS(morphEditTools));
  // A projection that is already current stays; otherwise the object's first one is taken, if it
  // has any.
  if (row->kind == rowTextureProj && !edit3d.projection && edit3d.projObj && edit3d.projObj->nbTextureProjections > 0)
    edit3d.projection = edit3d.projObj->textureProjections[0];
  // Rows without a message do not set one here.
  if (row->message) modelerSetMessage(row->message);

  const toolTableDef *table = &toolTables[tableId];
  // An id without a table gives an empty toolbox, and a long table is cut to the slots the box
  // has.
  int count = table->table ? table->count : 0;
  if (count > TOOLGRP_MAX_TOOLS) count = TOOLGRP_MAX_TOOLS;
  func->nbTools = count;
  // An index past the end falls back to the first tool: with 8 tools a current of 9 marks tool 0.
  func->selected = current < count ? current : 0;
  for (int i = 0; i < count; i++) {
    const toolFuncDef *tool = &table->table[i];
    toolGrpItemDef *item = &func->tools[i];
    item->width = item->height = (unsigned short)size;
    item->label = tool->label;
    item->tip = tool->tip;
    item->data = (void *)tool->key;
    item->callback = tool->callback;
    // The slot owns this raster until modelerFreeFuncImages runs. The index i also picks the
    // shortcut letter, so moving a tool within its table changes its letter.
    item->image = modelerToolButtonImage(tool->icon, i, edit3d.iconSize);
  }

  if (win3d.window.isOpen) {
    win3d.stateBar.total = 0;
    exStateBarUpdate(&win3d.stateBar);
    objDraw(&win3d.views[0]);
    objDraw(&win3d.stateBar);
    drawToolbox(tabs);
    drawToolbox(func);
    win3dSetParams();
  }
  return 1;
}

int toolChangeCallback(grObjDef *toolBox) {
  (void)toolBox;
  int tab = win3d.toolBox.selected;
  // The index is checked because it is used directly on standardTabs below.
  if (tab < 0 || tab >= NB_STANDARD_TABS) return 1;
  // 6 is the camera entry's place in standardTabs and has to follow it if the tabs are reordered.
  // The cameras are updated before their tools are shown.
  if (tab == 6)
    for (listDef *node = edit3d.cameras; node; node = node->next)
      updateModelerCamera((modelerCameraDef *)node->element);
  // Each tab starts its family at the action listed in standardTabs, whichever tool was in use
  // there before.
  edit3d.action = standardTabs[tab].action;
  changeActionCallback();
  return 1;
}

// Only moves the mark to the first tool; edit3d.action and the tool's callback are not involved.
void modelerFirstFunc(void) {
  win3d.funcBox.selected = 0;
  if (win3d.window.isOpen) drawToolbox(&win3d.funcBox);
}
