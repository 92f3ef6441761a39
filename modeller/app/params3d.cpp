/* The parameter area of the main window: the panel table, the stack chosen by the current tool and selection, its layout, the document and material panels and the release of every panel. */
#include "params3d.h"

#include <stdio.h>
#include <string.h>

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

paramsHooksDef paramsHooks;

static paramsPanelDef paramsFile;
static paramsPanelDef paramsMaterial;
static void freeMaterialRasters(void);

/* The module's own panels join the table before anything runs (the
   table is constant-initialised, so it is there already). */
[[maybe_unused]] static const int ownPanelsRegistered =
    paramsRegisterPanel(pnMaterial, &paramsMaterial, paramsMaterialInit, freeMaterialRasters) &&
    paramsRegisterPanel(pnFile, &paramsFile, paramsFileInit, NULL);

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
  const paramsCellDef cells[6] = {
      paramsPromptCell(&fileDirPrompt, "Directory :"),  paramsDisplayCell(&fileDirInput, pfFileDir, 80, 16),
      paramsPromptCell(&fileNamePrompt, "File:"),       paramsDisplayCell(&fileNameInput, pfFileName, 80, 16),
      paramsPromptCell(&fileRasterPrompt, "Scene Raster:"),
      paramsImageCell(&fileRaster, pfFileRaster, 80, 80, NULL)};
  paramsPanelBuild(&paramsFile, "3de File", 1, 6, cells);
}

void paramFreeFile(void) { paramsPanelFree(&paramsFile); }

/* --- "Material" --- */

static promptDef matPrompts[9];
static inputDef matName, matShininess, matTransparency, matReflexivity, matSmooth;
static imageDef matAmbient, matDiffuse, matSpecular;
static buttonDef matEdit;

void paramsMaterialInit(void) {
  if (paramsMaterial.built) return;
  paramsContainer();
  static const char *const texts[9] = {"mat. Id :",    "Ambient:",      "Diffuse:",
                                       "Specular:",    "Shininess:",    "Transparency:",
                                       "Reflexivity:", "Smooth Group:", "Materials :"};
  paramsCellDef p[9];
  for (int i = 0; i < 9; i++) p[i] = paramsPromptCell(&matPrompts[i], texts[i]);
  const paramsCellDef none = paramsEmptyCell();
  const paramsCellDef cells[30] = {
      p[0], none, paramsDisplayCell(&matName, pfMatName, 100, 16), none,
      p[1], paramsImageCell(&matAmbient, pfMatAmbient, 16, 16, newRaster(16, 16, 0)),
      p[2], paramsImageCell(&matDiffuse, pfMatDiffuse, 16, 16, newRaster(16, 16, 0)),
      p[3], paramsImageCell(&matSpecular, pfMatSpecular, 16, 16, newRaster(16, 16, 0)),
      p[4], none, paramsDisplayCell(&matShininess, pfMatShininess, 80, 16), none,
      p[5], none, paramsDisplayCell(&matTransparency, pfMatTransparency, 80, 16), none,
      p[6], none, paramsDisplayCell(&matReflexivity, pfMatReflexivity, 80, 16), none,
      p[7], none, paramsDisplayCell(&matSmooth, pfMatSmooth, 80, 16), none,
      p[8], none, paramsButtonCell(&matEdit, "Edit ...", 80, 16, paramsMaterialEditCallback), none};
  paramsPanelBuild(&paramsMaterial, "Material", 2, 15, cells);
  paramsMaterial.fields[pfMatEdit] = &matEdit;
}

static void freeMaterialRasters(void) {
  freeRaster(matAmbient.raster);
  freeRaster(matDiffuse.raster);
  freeRaster(matSpecular.raster);
  matAmbient.raster = matDiffuse.raster = matSpecular.raster = NULL;
}

void paramFreeMaterial(void) {
  if (!paramsMaterial.built || !paramsMaterial.children) return;
  freeMaterialRasters();
  paramsPanelFree(&paramsMaterial);
}

static int packColor(const unsigned char *rgb) { return rgb[0] << 16 | rgb[1] << 8 | rgb[2]; }

void win3dUpdateMatParams(const rawMaterialDef *material) {
  paramsMaterialInit();
  fillRaster(matAmbient.raster, packColor(material->ambientColor));
  const modelerMaterialDef *texture = (const modelerMaterialDef *)material->modelerMaterial;
  if (texture) {
    const rasterDef *from = texture->preview ? texture->preview : modelerIcon("m_gentextcfg");
    rasterDef *zoomed = zoomRaster(from, matDiffuse.raster->width, matDiffuse.raster->height);
    if (zoomed) {
      memcpy(matDiffuse.raster->pixels, zoomed->pixels,
             sizeof(int) * (size_t)zoomed->width * (size_t)zoomed->height);
      freeRaster(zoomed);
    }
  } else {
    fillRaster(matDiffuse.raster, packColor(material->diffuseColor));
  }
  fillRaster(matSpecular.raster, packColor(material->specularColor));
  snprintf(matShininess.text, sizeof(matShininess.text), "%d", material->shininess);
  snprintf(matTransparency.text, sizeof(matTransparency.text), "%g",
           material->transparency / 255.0);
  snprintf(matReflexivity.text, sizeof(matReflexivity.text), "%g",
           material->reflexivity / 255.0);
  snprintf(matSmooth.text, sizeof(matSmooth.text), "%d", material->smoothGroup);
  snprintf(matName.text, sizeof(matName.text), "%s", material->name ? material->name : "");
}

int paramsMaterialEditCallback(grObjDef *button) {
  (void)button;
  if (!paramsHooks.rawMaterialWinOpen || !edit3d.selection) return 1; /* no material window yet */
  selected3dDef *entry = (selected3dDef *)edit3d.selection->element;
  if (!entry->obj) return 1;
  addModelerLogFile("tools: down face add material");
  rawMaterialDef *current = NULL;
  if (edit3d.selectKind == selKindFace && entry->face)
    current = entry->face->material;
  else if (entry->obj->mesh.nbFaces > 0)
    current = entry->obj->mesh.faces[0].material;
  if (!current) current = &defaultMat;
  rawMaterialDef *chosen = paramsHooks.rawMaterialWinOpen(current);
  containerDef *c = paramsContainer();
  if (chosen && elemInList(&edit3d.materials, chosen)) {
    modelerSetMaterial(chosen, modelerMaterialProgress);
    matSmoothObj3d(&entry->obj->mesh);
    if (c) c->redraw = 1;
    modelerUpdate();
  } else {
    for (listDef *l = edit3d.objects; l; l = l->next)
      matSmoothObj3d(&((editObj3dDef *)l->element)->mesh);
    win3dUpdateParams();
    if (c) c->redraw = 1;
    modeler3dRedraw();
  }
  return 1;
}

/* --- the stack --- */

static paramsPanelDef *stack(paramsPanelId id) {
  paramsPanelDef *panel = paramsGetPanel(id);
  if (!panel) return NULL;
  if (paramsPanels[id].title) panel->drop.title = paramsPanels[id].title;
  containerAdd(params, &panel->drop);
  return panel;
}

static void stackTitled(paramsPanelId id, const char *title) {
  paramsPanelDef *panel = stack(id);
  if (panel) panel->drop.title = title;
}

/* The construction panel of a single selected object, by its kind. */
static void stackConstruction(int kind) {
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

/* Second step, by selection kind. Returns -1 to go on with the layout,
   else the result of win3dSetParams (an empty selection). */
static int stackSelection(int action) {
  int n = nbElem(edit3d.selection);
  selected3dDef *entry = n > 0 ? (selected3dDef *)edit3d.selection->element : NULL;
  switch (edit3d.selectKind) {
  case selKindObject:
    if (n < 1) return n;
    stack(pnObjSel);
    if (n == 1) stack(pnPivot);
    stack(pnMesh);
    if (n == 1) {
      if (entry->obj) stackConstruction(entry->obj->csg3d.id);
      stack(pnMaterial);
    }
    if (action == actionObjMove) stack(pnMove);
    if (action == actionObjRotate) stack(pnRotate);
    if (action == actionObjScale) {
      /* "Resize" shows the selection's size each time it is shown: its
         init takes the size again once the panel is built. */
      if (paramsPanels[pnScale].panel && paramsPanels[pnScale].panel->built && paramsPanels[pnScale].init)
        paramsPanels[pnScale].init();
      stack(pnScale);
      stack(pnUnifScale);
    }
    stack(pnFile);
    break;
  case selKindFace:
    if (n < 1) return n;
    stack(pnMesh);
    stack(pnFace);
    stack(pnMaterial);
    if (action == actionFaceExtrude) stack(pnExtrudeFace);
    if (action == actionFaceScale) stack(pnScaleFace);
    if (action == actionFaceRotate) stack(pnRotateFace);
    if (action == actionFaceSmall) stack(pnSmallFace);
    break;
  case selKindVertex:
    if (n < 1) return n;
    stack(pnMesh);
    stack(pnVertex);
    if (n == 1 && isSdsKind(entry->obj)) stack(pnWeightVertex);
    if (action == actionVertexMove) stack(pnMoveVertices);
    if (action == actionVertexGrab) stack(pnVertexGrab);
    if (action == actionVertexScale) stack(pnScaleVertices);
    if (action == actionVertexRotate) stack(pnRotateVertices);
    if (action == actionVertexBevel) stack(pnBevelVertex);
    break;
  case selKindBlob:
    stack(pnBlob);
    if (n == 1) {
      blobComponentDef *c = paramsBlobComponent(entry->index);
      if (c) {
        if (c->kind == blobKindSphere) stack(pnBlobSphere);
        if (c->kind == blobKindEllipse) stack(pnBlobEllipse);
        if (c->kind == blobKindFace) stack(pnBlobObj);
        if (c->kind == blobKindSpline) stack(pnBlobSpline);
      }
    }
    break;
  case selKindBone:
    if (action == actionBoneSelect || action == actionBoneMove) stack(pnAnimBone);
    if (action == actionPoseEdit || action == actionPoseIk) {
      if (paramsHooks.skeletonAnimInit) paramsHooks.skeletonAnimInit();
      if (paramsHooks.skeletonAnimAddToParams) paramsHooks.skeletonAnimAddToParams();
      break;
    }
    stack(pnAnimSkeleton);
    if (n != 1) return n;
    /* the joint choices of "Bone" follow the selected bone: its init sets
       them on every showing */
    if (paramsPanels[pnBone].panel && paramsPanels[pnBone].panel->built && paramsPanels[pnBone].init)
      paramsPanels[pnBone].init();
    stack(pnBone);
    if (entry->bone && entry->bone->joint == JOINT_TRANSLATION) stack(pnAnimTranslation);
    if (entry->bone && entry->bone->joint == JOINT_ROTATION) stack(pnAnimRotation);
    break;
  case selKindCurve3dPoint:
    stack(pnCurve3d);
    if (n == 1) stack(pnCurve3dPt);
    break;
  case selKindShape:
    stack(pnShape);
    if (n < 1) return n;
    stack(pnShapeSel);
    if (action == actionShapeMove) stack(pnShapeMove);
    if (action == actionShapeScale) stack(pnScaleShape);
    if (action == actionShapeUnifScale) stack(pnUnifScaleShape);
    if (action == actionShapeRotate) stack(pnRotateShape);
    if (n == 1 && entry->shape && entry->shape->nbCurves == 1) {
      int kind = entry->shape->curves[0]->kind;
      if (kind == 1) stack(pnCircleShape);
      if (kind == 2) stack(pnRectangleShape);
      if (kind == 3) stack(pnPolyShape);
    }
    break;
  case selKindShapePoint:
    stack(pnShape);
    if (n == 1) stack(pnCurve2dPt);
    break;
  case selKindLight:
    if (n == 1 && entry->light) {
      stack(pnLight);
      stack(pnLightFade);
      if (entry->light->lightDef.spot) {
        stack(pnLightDir);
        if (entry->light->pointedObj) stack(pnLightPointTo);
      }
    }
    break;
  case selKindCamera:
    if (n == 1 && entry->camera) {
      stack(pnCamera);
      if (entry->camera->pointedObj) stack(pnCameraAim);
    }
    break;
  case selKindPatchPoint: break;
  case selKindEdge:
    if (n < 1) return n;
    stack(pnMesh);
    stack(pnEdge);
    if (n == 1 && isSdsKind(entry->obj)) stack(pnWeightEdge);
    if (action == actionEdgeMove) stack(pnMoveEdges);
    if (action == actionEdgeBevel) stack(pnBevelEdge);
    break;
  }
  return -1;
}

int win3dSetParams(void) {
  if (!paramsContainer()) return 0;
  containerRemoveAll(params);
  int action = edit3d.action;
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
  if (early >= 0 && !deformer) {
    /* the panels of the selection before go from the screen too; those
       left (a bone selection's skeleton, the shapes' count) are filled */
    paramsLayout(params);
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
    if (!row->panel || !row->panel->built || !row->panel->children) continue;
    if (row->freeExtra) row->freeExtra();
    paramsPanelFree(row->panel);
  }
  if (params) containerRemoveAll(params);
}

