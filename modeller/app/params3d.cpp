/* The parameter area of the main window: the panel table, the stack chosen by the current tool and selection, its
 * layout, the document and material panels and the release of every panel. */
#include "params3d.h"

#include <stdio.h>
#include <string.h>

#include "2dcurve.h"
#include "action3d.h"
#include "blob3d.h"
#include "bone3d.h"
#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "modicons.h"
#include "modlog.h"
#include "modredraw.h"
#include "texelem.h"
#include "txtproj.h"
#include "win3d.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zoom.h"
#include "util.h"

// Fills the parameter area of the main window with the panels that fit the current tool and
// selection. win3dSetParams empties the shared container, stacks the tool's own panels, then lets
// stackSelection walk a table of conditions for the selection kind, and finally has the remaining
// panels laid out and filled. Panels are reached by id through the paramsPanels table, where the
// material and document panels defined here are registered too. The edit state and the container
// pointer params are shared by these steps, and stack uses params unchecked, so the container has
// to be fetched first. freeParams walks the same table to release what was built.
paramsHooksDef paramsHooks;

static paramsPanelDef paramsFile;
static paramsPanelDef paramsMaterial;
static void freeMaterialRasters(void);

/* The module's own panels join the table before anything runs (the
   table is constant-initialised, so it is there already). */
[[maybe_unused]] static const int ownPanelsRegistered =
    paramsRegisterPanel(pnMaterial, &paramsMaterial, paramsMaterialInit, freeMaterialRasters) &&
    paramsRegisterPanel(pnFile, &paramsFile, paramsFileInit, NULL);

// Fetches the container once and keeps it in params. While the main window yields none, params
// stays null and the lookup is repeated on the next call, so callers that use the result test it.
static containerDef *paramsContainer(void) {
  if (!params) params = win3dGetParams();
  return params;
}

/* --- "3de File" --- */

static promptDef fileDirPrompt, fileNamePrompt, fileRasterPrompt;
static inputDef fileDirInput, fileNameInput;
static imageDef fileRaster;

void paramsFileInit(void) {
  paramsContainer();
  // Captions and values alternate, and the six cells match the 1 by 6 grid given to
  // paramsPanelBuild; adding a cell means changing both that count and the array size.
  const paramsCellDef cells[6] = {
      paramsPromptCell(&fileDirPrompt, "Directory :"),      paramsDisplayCell(&fileDirInput, pfFileDir, 80, 16),
      paramsPromptCell(&fileNamePrompt, "File:"),           paramsDisplayCell(&fileNameInput, pfFileName, 80, 16),
      paramsPromptCell(&fileRasterPrompt, "Scene Raster:"), paramsImageCell(&fileRaster, pfFileRaster, 80, 80, NULL)};
  paramsPanelBuild(&paramsFile, "3de File", 1, 6, cells);
}

void paramFreeFile(void) { paramsPanelFree(&paramsFile); }

/* --- "Material" --- */

static promptDef matPrompts[9];
static inputDef matName, matShininess, matTransparency, matReflexivity, matSmooth;
// The three swatches own their rasters: paramsMaterialInit allocates them and freeMaterialRasters
// releases them, separately from the panel.
static imageDef matAmbient, matDiffuse, matSpecular;
static buttonDef matEdit;

void paramsMaterialInit(void) {
  // The cell list below allocates three rasters as it is evaluated, before paramsPanelBuild is
  // reached. Without this test a second call would replace the swatches' rasters and lose the old
  // ones; with it, win3dUpdateMatParams can call the function on each update.
  if (paramsMaterial.built) return;
  paramsContainer();
  static const char *const texts[9] = {"mat. Id :",     "Ambient:",     "Diffuse:",      "Specular:",  "Shininess:",
                                       "Transparency:", "Reflexivity:", "Smooth Group:", "Materials :"};
  paramsCellDef p[9];
  for (int i = 0; i < 9; i++) p[i] = paramsPromptCell(&matPrompts[i], texts[i]);
  const paramsCellDef none = paramsEmptyCell();
  // The cells are read in pairs, 2 by 15 making 30. The colour captions have their swatch as
  // partner, while the other captions and the value fields are paired with an empty cell, so a
  // value comes in the pair after its caption. An insertion has to keep the pairs whole or the
  // later cells shift.
  const paramsCellDef cells[30] = {p[0],
                                   none,
                                   paramsDisplayCell(&matName, pfMatName, 100, 16),
                                   none,
                                   p[1],
                                   paramsImageCell(&matAmbient, pfMatAmbient, 16, 16, newRaster(16, 16, 0)),
                                   p[2],
                                   paramsImageCell(&matDiffuse, pfMatDiffuse, 16, 16, newRaster(16, 16, 0)),
                                   p[3],
                                   paramsImageCell(&matSpecular, pfMatSpecular, 16, 16, newRaster(16, 16, 0)),
                                   p[4],
                                   none,
                                   paramsDisplayCell(&matShininess, pfMatShininess, 80, 16),
                                   none,
                                   p[5],
                                   none,
                                   paramsDisplayCell(&matTransparency, pfMatTransparency, 80, 16),
                                   none,
                                   p[6],
                                   none,
                                   paramsDisplayCell(&matReflexivity, pfMatReflexivity, 80, 16),
                                   none,
                                   p[7],
                                   none,
                                   paramsDisplayCell(&matSmooth, pfMatSmooth, 80, 16),
                                   none,
                                   p[8],
                                   none,
                                   paramsButtonCell(&matEdit, "Edit ...", 80, 16, paramsMaterialEditCallback),
                                   none};
  paramsPanelBuild(&paramsMaterial, "Material", 2, 15, cells);
  // The button cell takes no field id, unlike the display and image cells, so the button is
  // entered in the field table by hand.
  paramsMaterial.fields[pfMatEdit] = &matEdit;
}

// Also registered as the extra release of the material panel, so freeParams calls it just before
// freeing that panel. The pointers are cleared so that no swatch keeps a released raster; the next
// paramsMaterialInit allocates new ones.
static void freeMaterialRasters(void) {
  freeRaster(matAmbient.raster);
  freeRaster(matDiffuse.raster);
  freeRaster(matSpecular.raster);
  matAmbient.raster = matDiffuse.raster = matSpecular.raster = NULL;
}

void paramFreeMaterial(void) {
  // The rasters exist only after the panel was built, so an unbuilt panel leaves nothing to
  // release. The test is the one freeParams makes, and the order is the same: rasters first, then
  // the panel.
  if (!paramsMaterial.built || !paramsMaterial.children) return;
  freeMaterialRasters();
  paramsPanelFree(&paramsMaterial);
}

// Packs three bytes as 0xRRGGBB with the first byte highest: 255, 128, 0 gives 0xFF8000.
static int packColor(const unsigned char *rgb) { return rgb[0] << 16 | rgb[1] << 8 | rgb[2]; }

void win3dUpdateMatParams(const rawMaterialDef *material) {
  // Ensures the swatch rasters exist before they are written. The material itself must not be
  // null, as it is read at once.
  paramsMaterialInit();
  fillRaster(matAmbient.raster, packColor(material->ambientColor));
  const modelerMaterialDef *texture = (const modelerMaterialDef *)material->modelerMaterial;
  if (texture) {
    // A material with a modeler material shows its texture in the diffuse swatch in place of the
    // plain colour; when that has no preview yet, a general icon stands for it.
    const rasterDef *from = texture->preview ? texture->preview : modelerIcon("m_gentextcfg");
    rasterDef *zoomed = zoomRaster(from, matDiffuse.raster->width, matDiffuse.raster->height);
    if (zoomed) {
      // The scaled pixels are copied into the swatch's own raster, so the image cell keeps its
      // pointer and the temporary raster can be freed. The copy relies on the zoomed raster having
      // exactly the swatch's size, 16 by 16 here. If the zoom yields nothing, the swatch keeps its
      // earlier pixels.
      memcpy(matDiffuse.raster->pixels, zoomed->pixels, sizeof(int) * (size_t)zoomed->width * (size_t)zoomed->height);
      freeRaster(zoomed);
    }
  } else {
    fillRaster(matDiffuse.raster, packColor(material->diffuseColor));
  }
  fillRaster(matSpecular.raster, packColor(material->specularColor));
  snprintf(matShininess.text, sizeof(matShininess.text), "%d", material->shininess);
  // Stored as 0 to 255 but shown as a fraction: 51 is displayed as 0.2 and 255 as 1.
  snprintf(matTransparency.text, sizeof(matTransparency.text), "%g", material->transparency / 255.0);
  snprintf(matReflexivity.text, sizeof(matReflexivity.text), "%g", material->reflexivity / 255.0);
  snprintf(matSmooth.text, sizeof(matSmooth.text), "%d", material->smoothGroup);
  strFormatBounded(matName.text, sizeof(matName.text), "%s", material->name ? material->name : "");
}

// Offers the material of the first selected entry to the material window and acts on the one it
// returns. It returns 1 on every path, including those where nothing could be opened.
int paramsMaterialEditCallback(grObjDef *button) {
  (void)button;
  if (!paramsHooks.rawMaterialWinOpen || !edit3d.selection) return 1; /* no material window yet */
  selected3dDef *entry = (selected3dDef *)edit3d.selection->element;
  if (!entry->obj) return 1;
  addModelerLogFile("tools: down face add material");
  // In face mode the selected face decides; otherwise the first face of the entry's mesh does. A
  // selected face without a material goes straight to the default one, without trying the first
  // face of the mesh.
  rawMaterialDef *current = NULL;
  if (edit3d.selectKind == selKindFace && entry->face)
    current = entry->face->material;
  else if (entry->obj->mesh.nbFaces > 0)
    current = entry->obj->mesh.faces[0].material;
  if (!current) current = &defaultMat;
  rawMaterialDef *chosen = paramsHooks.rawMaterialWinOpen(current);
  containerDef *c = paramsContainer();
  // The returned pointer is used only if it is still in the scene's material list. A null or
  // unlisted result assigns nothing; the other branch then smooths all objects again and refreshes
  // the panels and views.
  if (chosen && elemInList(&edit3d.materials, chosen)) {
    modelerSetMaterial(chosen, modelerMaterialProgress);
    matSmoothObj3d(&entry->obj->mesh);
    if (c) c->redraw = 1;
    modelerUpdate();
  } else {
    for (listDef *l = edit3d.objects; l; l = l->next) matSmoothObj3d(&((editObj3dDef *)l->element)->mesh);
    win3dUpdateParams();
    if (c) c->redraw = 1;
    modeler3dRedraw();
  }
  return 1;
}

/* --- the stack --- */

static paramsPanelDef *stack(paramsPanelId id) {
  // An id that yields no panel is skipped, so a caller that needs the panel has to test the
  // result. Panels appear in the order of these calls.
  paramsPanelDef *panel = paramsGetPanel(id);
  if (!panel) return NULL;
  // The title is set again on each use because stackTitled may have changed it: pn2Curves serves
  // as "Lathe", "Extrude" or "Skin" depending on the object.
  if (paramsPanels[id].title) panel->drop.title = paramsPanels[id].title;
  containerAdd(params, &panel->drop);
  return panel;
}

static void stackTitled(paramsPanelId id, const char *title) {
  paramsPanelDef *panel = stack(id);
  // Must follow stack, which puts the table's title back.
  if (panel) panel->drop.title = title;
}

/* The construction panel of a single selected object, by its kind. */
static void stackConstruction(int kind) {
  // Several kinds share a panel and differ only in its title, and the subdivision surfaces get two
  // panels. A kind not named here adds nothing, leaving the rest of the object's rows unaffected.
  switch (kind) {
    case CSG_BOX: stack(pnCube); break;
    case CSG_CYLINDER: stack(pnCylinder); break;
    case CSG_SPHERE: stack(pnSphere); break;
    case CSG_LATHE:
    case CSG_CLOSED_LATHE: stackTitled(pn2Curves, "Lathe"); break;
    case CSG_EXTRUDE: stackTitled(pn2Curves, "Extrude"); break;
    case CSG_SKIN: stackTitled(pn2Curves, "Skin"); break;
    case CSG_PYRAMID: stackTitled(pn1Curve, "Pyramid"); break;
    case CSG_PLANE_POLYGON: stackTitled(pn1Curve, "Face Object"); break;
    case CSG_GRID: stack(pnGrid); break;
    case CSG_CONE: stack(pnCone); break;
    case CSG_TORUS: stack(pnTorus); break;
    case CSG_SDS:
    case CSG_SYMMETRICAL_SDS:
      stack(pnSds);
      stack(pnSdsMesh);
      break;
    case CSG_THICK_CUBE: stack(pnThickCube); break;
    case CSG_THICK_CYLINDER: stack(pnThickCylinder); break;
    case CSG_THICK_SPHERE: stack(pnThickSphere); break;
    case CSG_THICK_CONE: stack(pnThickCone); break;
    case CSG_THICK_TORUS: stack(pnThickTorus); break;
    default: break;
  }
}

static int isSdsKind(const editObj3dDef *obj) {
  return obj && (obj->csg3d.id == CSG_SDS || obj->csg3d.id == CSG_SYMMETRICAL_SDS);
}

/* When a row of the selection table takes effect; n counts the selected
   entries and "the entry" is the first of them. */
typedef enum {
  whenAlways,
  whenSelected,      /* gate: an empty selection ends the rebuild with its count */
  whenSingle,        /* gate: anything but one entry ends the rebuild with the count */
  whenOne,           /* one entry */
  whenOneSds,        /* one entry, on a subdivision surface */
  whenConstruction,  /* one object: the construction panel of its kind, not the row's */
  whenBlobKind,      /* one blob component of kind detail */
  whenCurveKind,     /* one shape of a single curve of kind detail */
  whenJoint,         /* the entry's bone has joint detail */
  whenLight,         /* one light */
  whenSpot,          /* one spot light */
  whenSpotFollows,   /* one spot light following an object */
  whenCamera,        /* one camera */
  whenCameraFollows, /* one camera following an object */
  whenPose           /* the skeleton animation hooks instead, and the kind's rows end */
} stackWhenType;

// Has to differ from every real tool value, since a row carrying it is exempt from the comparison
// with the current tool.
#define anyAction -1

/* One row per panel the selection adds, in stacking order; a kind's rows
   run until a gate ends the rebuild. */
typedef struct {
  edit3dSelectKind selectKind;
  int action; /* the tool the row needs; anyAction: every tool */
  stackWhenType when;
  int detail; /* the blob, curve or joint kind of its condition */
  // Gate, construction and pose rows hold pnCount here, which is the table's size and not a valid
  // index. stackSelection therefore has to deal with those rows before it looks up paramsPanels.
  paramsPanelId panel;
  int refresh; /* the panel's init runs again before it is shown (it shows
                  the selection's values each time) */
} stackRowDef;

// Row order within a kind matters, both for the stacking and for the gates: the shape kind puts
// pnShape before its gate, so that panel shows even with nothing selected, while an empty object
// selection stops at once. For two objects under the scale tool the rows give pnObjSel, pnMesh,
// pnScale, pnUnifScale and pnFile; pivot, construction and material need a single object and are
// passed over.
static const stackRowDef selectionTable[] = {
    {selKindObject, anyAction, whenSelected, 0, pnCount, 0},
    {selKindObject, anyAction, whenAlways, 0, pnObjSel, 0},
    {selKindObject, anyAction, whenOne, 0, pnPivot, 0},
    {selKindObject, anyAction, whenAlways, 0, pnMesh, 0},
    {selKindObject, anyAction, whenConstruction, 0, pnCount, 0},
    {selKindObject, anyAction, whenOne, 0, pnMaterial, 0},
    {selKindObject, actionObjMove, whenAlways, 0, pnMove, 0},
    {selKindObject, actionObjRotate, whenAlways, 0, pnRotate, 0},
    {selKindObject, actionObjScale, whenAlways, 0, pnScale, 1},
    {selKindObject, actionObjScale, whenAlways, 0, pnUnifScale, 0},
    {selKindObject, anyAction, whenAlways, 0, pnFile, 0},

    {selKindFace, anyAction, whenSelected, 0, pnCount, 0},
    {selKindFace, anyAction, whenAlways, 0, pnMesh, 0},
    {selKindFace, anyAction, whenAlways, 0, pnFace, 0},
    {selKindFace, anyAction, whenAlways, 0, pnMaterial, 0},
    {selKindFace, actionFaceExtrude, whenAlways, 0, pnExtrudeFace, 0},
    {selKindFace, actionFaceScale, whenAlways, 0, pnScaleFace, 0},
    {selKindFace, actionFaceRotate, whenAlways, 0, pnRotateFace, 0},
    {selKindFace, actionFaceSmall, whenAlways, 0, pnSmallFace, 0},

    {selKindVertex, anyAction, whenSelected, 0, pnCount, 0},
    {selKindVertex, anyAction, whenAlways, 0, pnMesh, 0},
    {selKindVertex, anyAction, whenAlways, 0, pnVertex, 0},
    {selKindVertex, anyAction, whenOneSds, 0, pnWeightVertex, 0},
    {selKindVertex, actionVertexMove, whenAlways, 0, pnMoveVertices, 0},
    {selKindVertex, actionVertexGrab, whenAlways, 0, pnVertexGrab, 0},
    {selKindVertex, actionVertexScale, whenAlways, 0, pnScaleVertices, 0},
    {selKindVertex, actionVertexRotate, whenAlways, 0, pnRotateVertices, 0},
    {selKindVertex, actionVertexBevel, whenAlways, 0, pnBevelVertex, 0},

    {selKindBlob, anyAction, whenAlways, 0, pnBlob, 0},
    {selKindBlob, anyAction, whenBlobKind, blobKindSphere, pnBlobSphere, 0},
    {selKindBlob, anyAction, whenBlobKind, blobKindEllipse, pnBlobEllipse, 0},
    {selKindBlob, anyAction, whenBlobKind, blobKindFace, pnBlobObj, 0},
    {selKindBlob, anyAction, whenBlobKind, blobKindSpline, pnBlobSpline, 0},

    {selKindBone, actionBoneSelect, whenAlways, 0, pnAnimBone, 0},
    {selKindBone, actionBoneMove, whenAlways, 0, pnAnimBone, 0},
    {selKindBone, actionPoseEdit, whenPose, 0, pnCount, 0},
    {selKindBone, actionPoseIk, whenPose, 0, pnCount, 0},
    {selKindBone, anyAction, whenAlways, 0, pnAnimSkeleton, 0},
    {selKindBone, anyAction, whenSingle, 0, pnCount, 0},
    /* the joint choices of "Bone" follow the selected bone */
    {selKindBone, anyAction, whenAlways, 0, pnBone, 1},
    {selKindBone, anyAction, whenJoint, JOINT_TRANSLATION, pnAnimTranslation, 0},
    {selKindBone, anyAction, whenJoint, JOINT_ROTATION, pnAnimRotation, 0},

    {selKindCurve3dPoint, anyAction, whenAlways, 0, pnCurve3d, 0},
    {selKindCurve3dPoint, anyAction, whenOne, 0, pnCurve3dPt, 0},

    {selKindShape, anyAction, whenAlways, 0, pnShape, 0},
    {selKindShape, anyAction, whenSelected, 0, pnCount, 0},
    {selKindShape, anyAction, whenAlways, 0, pnShapeSel, 0},
    {selKindShape, actionShapeMove, whenAlways, 0, pnShapeMove, 0},
    {selKindShape, actionShapeScale, whenAlways, 0, pnScaleShape, 0},
    {selKindShape, actionShapeUnifScale, whenAlways, 0, pnUnifScaleShape, 0},
    {selKindShape, actionShapeRotate, whenAlways, 0, pnRotateShape, 0},
    {selKindShape, anyAction, whenCurveKind, CURVE2D_CIRCLE, pnCircleShape, 0},
    {selKindShape, anyAction, whenCurveKind, CURVE2D_RECTANGLE, pnRectangleShape, 0},
    {selKindShape, anyAction, whenCurveKind, CURVE2D_POLY, pnPolyShape, 0},

    {selKindShapePoint, anyAction, whenAlways, 0, pnShape, 0},
    {selKindShapePoint, anyAction, whenOne, 0, pnCurve2dPt, 0},

    {selKindLight, anyAction, whenLight, 0, pnLight, 0},
    {selKindLight, anyAction, whenLight, 0, pnLightFade, 0},
    {selKindLight, anyAction, whenSpot, 0, pnLightDir, 0},
    {selKindLight, anyAction, whenSpotFollows, 0, pnLightPointTo, 0},

    {selKindCamera, anyAction, whenCamera, 0, pnCamera, 0},
    {selKindCamera, anyAction, whenCameraFollows, 0, pnCameraAim, 0},

    {selKindEdge, anyAction, whenSelected, 0, pnCount, 0},
    {selKindEdge, anyAction, whenAlways, 0, pnMesh, 0},
    {selKindEdge, anyAction, whenAlways, 0, pnEdge, 0},
    {selKindEdge, anyAction, whenOneSds, 0, pnWeightEdge, 0},
    {selKindEdge, actionEdgeMove, whenAlways, 0, pnMoveEdges, 0},
    {selKindEdge, actionEdgeBevel, whenAlways, 0, pnBevelEdge, 0},
};

/* 1 when the condition of a showing row holds for n entries, the first
   being entry. */
static int stackRowHolds(const stackRowDef *row, int n, const selected3dDef *entry) {
  // Null unless exactly one entry is selected, so the cases that test one first cover both the
  // empty and the multiple selection.
  const selected3dDef *one = n == 1 ? entry : NULL;
  switch (row->when) {
    case whenAlways: return 1;
    case whenOne: return one != NULL;
    case whenOneSds: return one && isSdsKind(one->obj);
    case whenConstruction: return one && one->obj;
    case whenBlobKind: {
      const blobComponentDef *c = one ? paramsBlobComponent(one->index) : NULL;
      return c && c->kind == row->detail;
    }
    case whenCurveKind:
      // The count is checked before curves[0] is read, so a shape without curves fails the
      // condition instead of being indexed.
      return one && one->shape && one->shape->nbCurves == 1 && one->shape->curves[0]->kind == row->detail;
    // Uses the first entry and not one; in the table the joint rows come after the whenSingle
    // gate, so just one bone is selected by then.
    case whenJoint: return entry && entry->bone && entry->bone->joint == row->detail;
    case whenLight: return one && one->light;
    case whenSpot: return one && one->light && one->light->lightDef.spot;
    case whenSpotFollows: return one && one->light && one->light->lightDef.spot && one->light->pointedObj;
    case whenCamera: return one && one->camera;
    case whenCameraFollows: return one && one->camera && one->camera->pointedObj;
    default: return 0; /* the gates and the pose hooks act in stackSelection */
  }
}

/* Second step, by selection kind: the rows of the kind that the tool
   shows. Returns -1 to go on with the layout, else the result of
   win3dSetParams (the count of a selection a gate stopped at). */
static int stackSelection(int action) {
  int n = nbElem(edit3d.selection);
  // The first element may be read only when the list is not empty; entry stays null otherwise.
  const selected3dDef *entry = n > 0 ? (const selected3dDef *)edit3d.selection->element : NULL;
  for (size_t i = 0; i < sizeof selectionTable / sizeof selectionTable[0]; i++) {
    const stackRowDef *row = &selectionTable[i];
    if (row->selectKind != edit3d.selectKind || (row->action != anyAction && row->action != action)) continue;
    if (row->when == whenSelected && n < 1) return n;
    // Rows stacked before the gate remain in the container. With three bones selected under a tool
    // other than the pose tools, pnAnimSkeleton is already there and 3 is returned. A count is
    // never negative, so it cannot be confused with the -1 that means go on.
    if (row->when == whenSingle && n != 1) return n;
    if (row->when == whenPose) {
      if (paramsHooks.skeletonAnimInit) paramsHooks.skeletonAnimInit();
      if (paramsHooks.skeletonAnimAddToParams) paramsHooks.skeletonAnimAddToParams();
      // Leaves before the ordinary bone rows further down the table, so the hooks' panels take the
      // place of the skeleton and joint panels. Either hook may be unset.
      return -1;
    }
    if (!stackRowHolds(row, n, entry)) continue;
    if (row->when == whenConstruction) {
      // The condition has already confirmed one entry with an object, so the pointers are valid.
      // The row's own panel is not a usable index, hence the continue.
      stackConstruction(entry->obj->csg3d.id);
      continue;
    }
    const paramsPanelRowDef *panelRow = &paramsPanels[row->panel];
    // Runs the init again only for a panel that is already built, and before stacking, so that it
    // is shown with choices matching the present selection. An unbuilt panel is left to stack.
    if (row->refresh && panelRow->panel && panelRow->panel->built && panelRow->init) panelRow->init();
    stack(row->panel);
  }
  return -1;
}

// Returns 0 without a container, 1 after a full rebuild, or the selection count when a gate
// stopped it. A count of 1 cannot come from a gate, as both gates let a single entry pass.
int win3dSetParams(void) {
  if (!paramsContainer()) return 0;
  // stack only adds, so without this the panels of the previous tool or selection would stay and
  // be joined by the new ones.
  containerRemoveAll(params);
  int action = edit3d.action;
  // Cases that return show only their own panels and ignore the selection table. Cases that break,
  // the deformers and the morph editing tools, put their panel first and have the selection's
  // panels stacked beneath it.
  switch (action) {
    case actionMirorSelect:
    case actionMirorThickness:
      stack(pnMiror);
      win3dUpdateParams();
      return 1;
    case actionDeformStretch: stack(pnStretch); break;
    case actionDeformBlend: stack(pnBlend); break;
    case actionDeformTwist: stack(pnTwist); break;
    case actionDeformShear: stack(pnShear); break;
    case actionMorph:
      stack(pnMorph);
      win3dUpdateParams();
      return 1;
    case actionMorphFaceSelect:
    case actionMorphEdit: stack(pnMorph); break;
    case actionMorphPlay:
      if (paramsHooks.morphTargetInit) paramsHooks.morphTargetInit();
      if (paramsHooks.morphTargetAddToParams) paramsHooks.morphTargetAddToParams();
      win3dUpdateParams();
      return 1;
    case actionTextureProj:
      // Without a projection the container stays empty, but it is still updated so that the former
      // panels do not linger.
      if (edit3d.projection) {
        stack(pnTextureProj);
        stack(pnTextureProjPos);
        if (edit3d.projection->projType == TXTPROJ_PLANE) stack(pnTextureProjPlane);
        if (edit3d.projection->projType == TXTPROJ_CYLINDER) stack(pnTextureProjCyl);
      }
      win3dUpdateParams();
      return 1;
    case actionScriptModifier:
      if (paramsHooks.scriptInit) {
        // The panel is supplied by the hook for the current script tool and not by the table, so
        // it is added to the container directly. The hook may be unset or give no panel; the area
        // is drawn in either case.
        paramsPanelDef *panel = paramsHooks.scriptInit(edit3d.scriptTool);
        if (panel) containerAdd(params, &panel->drop);
      }
      objDraw(params);
      return 1;
    default: break;
  }
  int early = stackSelection(action);
  /* a deformer's panel is shown even though its lattice emptied the
     selection */
  int deformer = action == actionDeformStretch || action == actionDeformBlend || action == actionDeformTwist ||
                 action == actionDeformShear;
  // With nothing selected, the object move tool gets 0 from the gate and returns 0 here. The
  // stretch tool gets the same 0 but passes on to the normal layout and returns 1.
  if (early >= 0 && !deformer) {
    /* the panels of the selection before go from the screen too; those
       left (a bone selection's skeleton, the shapes' count) are filled */
    paramsLayout(params);
    // An empty container has no fields to fill, so the update is skipped; the drawing below still
    // runs to clear the area, provided the owning window is open.
    if (params->objects) win3dUpdateParams();
    if (params->owner && params->owner->isOpen) objDraw(params);
    return early;
  }
  paramsLayout(params);
  win3dUpdateParams();
  return 1;
}

/* --- shutdown --- */

void freeParams(void) {
  for (int i = 0; i < pnCount; i++) {
    paramsPanelRowDef *row = &paramsPanels[i];
    // Panels that were never shown may not have been built, and those have nothing to free.
    if (!row->panel || !row->panel->built || !row->panel->children) continue;
    // Resources the panel does not release itself, such as the material swatches' rasters, go
    // first, while the panel is still whole.
    if (row->freeExtra) row->freeExtra();
    paramsPanelFree(row->panel);
  }
  if (params) containerRemoveAll(params);
}
