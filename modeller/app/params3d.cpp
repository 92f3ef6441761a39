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
#include "modlog.h"
#include "modredraw.h"
#include "texelem.h"
#include "txtproj.h"
#include "win3d.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zoom.h"

containerDef *params = NULL;
paramsHooksDef paramsHooks;

static paramsPanelDef paramsFile;
static paramsPanelDef paramsMaterial;
static void freeMaterialRasters(void);

/* Titles as stacked; the two shared curve panels take the kind's word. */
paramsPanelRowDef paramsPanels[pnCount] = {
    {"Miror", "paramsMiror", NULL, NULL, NULL},
    {"Stretch", "paramsStretchModifier", NULL, NULL, NULL},
    {"Blend", "paramsBlendModifier", NULL, NULL, NULL},
    {"Twist", "paramsTwistModifier", NULL, NULL, NULL},
    {"Shear", "paramsShearModifier", NULL, NULL, NULL},
    {"Morph", "paramsMorph", NULL, NULL, NULL},
    {"Projector", "paramsTextureProj", NULL, NULL, NULL},
    {"Position", "paramsTextureProjPos", NULL, NULL, NULL},
    {"Plane proj.", "paramsTextureProjPlane", NULL, NULL, NULL},
    {"Cylinder Proj.", "paramsTextureProjCyl", NULL, NULL, NULL},
    {"Sel. Objects", "paramsObjSel", NULL, NULL, NULL},
    {"Pivot", "paramsPivot", NULL, NULL, NULL},
    {"Mesh", "paramsMesh", NULL, NULL, NULL},
    {"Box", "paramsCube", NULL, NULL, NULL},
    {"Cylinder", "paramsCylinder", NULL, NULL, NULL},
    {"Sphere", "paramsSphere", NULL, NULL, NULL},
    {NULL, "params2CurvesObj", NULL, NULL, NULL},
    {NULL, "params1CurveObj", NULL, NULL, NULL},
    {"Plane", "paramsGrid", NULL, NULL, NULL},
    {"Cone", "paramsCone", NULL, NULL, NULL},
    {"Torus", "paramsTorus", NULL, NULL, NULL},
    {"SdS", "paramsSds", NULL, NULL, NULL},
    {"SdsMesh", "paramsSdsMesh", NULL, NULL, NULL},
    {"Thick Box", "paramsThickCube", NULL, NULL, NULL},
    {"Thick Cylinder", "paramsThickCylinder", NULL, NULL, NULL},
    {"Thick Sphere", "paramsThickSphere", NULL, NULL, NULL},
    {"Thick Cone", "paramsThickCone", NULL, NULL, NULL},
    {"Thick Torus", "paramsThickTorus", NULL, NULL, NULL},
    {"Move", "paramsMove", NULL, NULL, NULL},
    {"Free Rotate", "paramsRotate", NULL, NULL, NULL},
    {"Resize", "paramsScale", NULL, NULL, NULL},
    {"Unif. Scale", "paramsUnifScale", NULL, NULL, NULL},
    {"Material", "paramsMaterial", &paramsMaterial, paramsMaterialInit, freeMaterialRasters},
    {"3de File", "paramsFile", &paramsFile, paramsFileInit, NULL},
    {"Sel. Faces", "paramsFace", NULL, NULL, NULL},
    {"Face Extrude", "paramsExtrudeFace", NULL, NULL, NULL},
    {"Face Scale", "paramsScaleFace", NULL, NULL, NULL},
    {"Face Rotate", "paramsRotateFace", NULL, NULL, NULL},
    {"Small Face", "paramsSmallFace", NULL, NULL, NULL},
    {"Sel. Vertices", "paramsVertex", NULL, NULL, NULL},
    {"SdS Weight", "paramsWeightVertex", NULL, NULL, NULL},
    {"Move Vertices", "paramsMoveVertices", NULL, NULL, NULL},
    {"Vertex Grab", "paramsVertexGrab", NULL, NULL, NULL},
    {"Unif. Scale", "paramsScaleVertices", NULL, NULL, NULL},
    {"Rotate Vertices", "paramsRotateVertices", NULL, NULL, NULL},
    {"Bevel", "paramsBevelVertex", NULL, NULL, NULL},
    {"Sel. Edges", "paramsEdge", NULL, NULL, NULL},
    {"SdS Weight", "paramsWeightEdge", NULL, NULL, NULL},
    {"Move Edges", "paramsMoveEdges", NULL, NULL, NULL},
    {"Bevel", "paramsBevelEdge", NULL, NULL, NULL},
    {"Blob", "paramsBlob", NULL, NULL, NULL},
    {"Sphere", "paramsBlobSphere", NULL, NULL, NULL},
    {"Ellipse", "paramsBlobEllipse", NULL, NULL, NULL},
    {"Obj", "paramsBlobObj", NULL, NULL, NULL},
    {"Spline", "paramsBlobSpline", NULL, NULL, NULL},
    {"Bone", "paramsAnimBone", NULL, NULL, NULL},
    {"Skeleton", "paramsAnimSkeleton", NULL, NULL, NULL},
    {"Bone", "paramsBone", NULL, NULL, NULL},
    {"Trans. Joint", "paramsAnimTranslation", NULL, NULL, NULL},
    {"Rot. Joint", "paramsAnimRotation", NULL, NULL, NULL},
    {"3d Curve", "paramsCurve3d", NULL, NULL, NULL},
    {"Sel. Point", "paramsCurve3dPt", NULL, NULL, NULL},
    {"Shape", "paramsShape", NULL, NULL, NULL},
    {"Sel. Shapes", "paramsShapeSel", NULL, NULL, NULL},
    {"Move", "paramsShapeMove", NULL, NULL, NULL},
    {"Free Scale", "paramsScaleShape", NULL, NULL, NULL},
    {"Unif. Scale", "paramsUnifScaleShape", NULL, NULL, NULL},
    {"Rotate", "paramsRotateShape", NULL, NULL, NULL},
    {"Circle", "paramsCircleShape", NULL, NULL, NULL},
    {"Rectangle", "paramsRectangleShape", NULL, NULL, NULL},
    {"Polygon", "paramsPolyShape", NULL, NULL, NULL},
    {"Sel. Point", "paramsCurve2dPt", NULL, NULL, NULL},
    {"Light", "paramsLight", NULL, NULL, NULL},
    {"Light Fadeout", "paramsLightFade", NULL, NULL, NULL},
    {"Spot Light", "paramsLightDir", NULL, NULL, NULL},
    {"Light Aim", "paramsLightPointTo", NULL, NULL, NULL},
    {"Camera", "paramsCamera", NULL, NULL, NULL},
    {"Camera Aim", "paramsCamera", NULL, NULL, NULL},
};

int paramsRegisterPanel(paramsPanelId id, paramsPanelDef *panel, void (*init)(void),
                        void (*freeExtra)(void)) {
  if ((int)id < 0 || id >= pnCount) return 0;
  paramsPanels[id].panel = panel;
  paramsPanels[id].init = init;
  paramsPanels[id].freeExtra = freeExtra;
  return 1;
}

paramsPanelDef *paramsGetPanel(paramsPanelId id) {
  if ((int)id < 0 || id >= pnCount) return NULL;
  paramsPanelRowDef *row = &paramsPanels[id];
  if (!row->panel) return NULL;
  if (!row->panel->built && row->init) row->init();
  return row->panel->built ? row->panel : NULL;
}

static containerDef *paramsContainer(void) {
  if (!params) params = win3dGetParams();
  return params;
}

/* --- building a panel of this module --- */

static void promptInit(promptDef *p, const char *text) {
  memset(p, 0, sizeof(*p));
  p->type = grPrompt;
  p->text = text;
  p->width = (int)strlen(text) * charWidth;
  p->height = lineHeight;
}

static void inputInit(inputDef *in, int width) {
  memset(in, 0, sizeof(*in));
  in->type = grInput;
  in->width = width;
  in->height = 16;
  in->editable = 1;
  in->enterCallback = emptyCallback;
}

static void imageInit(imageDef *image, int width, int height, rasterDef *raster) {
  memset(image, 0, sizeof(*image));
  image->type = grImage;
  image->width = width;
  image->height = height;
  image->raster = raster;
}

/* The drop-down head and grid of a panel of this module, its child array
   (copied from cells, nbColumns x nbRows with empty cells null), its
   sizes; the panel becomes built. */
static void panelBuild(paramsPanelDef *panel, const char *title, int nbColumns, int nbRows,
                       grObjDef *const *cells) {
  containerDef *c = paramsContainer();
  dropDownButtonDef *d = &panel->drop;
  memset(d, 0, sizeof(*d));
  d->type = grDropDownButton;
  d->owner = c ? c->owner : NULL;
  d->x = 5;
  d->y = 10;
  d->width = (c ? c->width : 200) - 25;
  d->height = 15;
  d->resize = 2;
  d->title = title;
  d->open = 1;
  d->titleHeight = 15;
  d->panelHeight = 6;

  gridContainerDef *g = &panel->grid;
  memset(g, 0, sizeof(*g));
  g->type = grGridContainer;
  g->owner = d->owner;
  g->x = 5;
  g->y = 5;
  g->resize = 2;
  g->nbColumns = nbColumns;
  g->nbRows = nbRows;
  g->hGap = 3;
  g->vGap = 3;
  int n = nbColumns * nbRows;
  panel->children = (grObjDef **)gMalloc((size_t)(n + 1) * sizeof(grObjDef *));
  for (int i = 0; i < n; i++) {
    panel->children[i] = cells[i];
    if (cells[i]) cells[i]->owner = d->owner;
  }
  panel->children[n] = NULL;
  g->cells = panel->children;
  dropDownButtonAdd(d, g);
  gridContainerComputeSize(g);
  dropDownButtonComputeSize(d);
  panel->built = 1;
}

/* Frees the child array and empties the drop-down of a built panel. */
static void panelRelease(paramsPanelDef *panel) {
  if (!panel->built || !panel->children) return;
  gFree(panel->children);
  panel->children = NULL;
  panel->grid.cells = NULL;
  dropDownButtonRemoveAll(&panel->drop);
}

/* --- "3de File" --- */

static promptDef fileDirPrompt, fileNamePrompt, fileRasterPrompt;
static inputDef fileDirInput, fileNameInput;
static imageDef fileRaster;

void paramsFileInit(void) {
  if (paramsFile.built) return;
  promptInit(&fileDirPrompt, "Directory :");
  inputInit(&fileDirInput, 80);
  promptInit(&fileNamePrompt, "File:");
  inputInit(&fileNameInput, 80);
  promptInit(&fileRasterPrompt, "Scene Raster:");
  imageInit(&fileRaster, 80, 80, NULL);
  grObjDef *cells[6] = {&fileDirPrompt, &fileDirInput, &fileNamePrompt,
                        &fileNameInput, &fileRasterPrompt, &fileRaster};
  panelBuild(&paramsFile, "3de File", 1, 6, cells);
  paramsFile.fields[pfFileDir] = &fileDirInput;
  paramsFile.fields[pfFileName] = &fileNameInput;
  paramsFile.fields[pfFileRaster] = &fileRaster;
}

void paramFreeFile(void) { panelRelease(&paramsFile); }

/* --- "Material" --- */

static promptDef matPrompts[9];
static inputDef matName, matShininess, matTransparency, matReflexivity, matSmooth;
static imageDef matAmbient, matDiffuse, matSpecular;
static buttonDef matEdit;

/* Our own drawing: a grey and white checker with a blue diagonal. */
static int gentextcfgPixels[16 * 16];
rasterDef m_gentextcfg = {16, 16, gentextcfgPixels};

static void gentextcfgDraw(void) {
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++)
      gentextcfgPixels[y * 16 + x] =
          (x == y || x == 15 - y) ? 0x0000C0 : (((x / 4) + (y / 4)) & 1) ? 0xA0A0A0 : 0xFFFFFF;
}

void paramsMaterialInit(void) {
  if (paramsMaterial.built) return;
  static const char *const texts[9] = {"mat. Id :",    "Ambient:",      "Diffuse:",
                                       "Specular:",    "Shininess:",    "Transparency:",
                                       "Reflexivity:", "Smooth Group:", "Materials :"};
  for (int i = 0; i < 9; i++) promptInit(&matPrompts[i], texts[i]);
  inputInit(&matName, 100);
  inputInit(&matShininess, 80);
  inputInit(&matTransparency, 80);
  inputInit(&matReflexivity, 80);
  inputInit(&matSmooth, 80);
  imageInit(&matAmbient, 16, 16, newRaster(16, 16, 0));
  imageInit(&matDiffuse, 16, 16, newRaster(16, 16, 0));
  imageInit(&matSpecular, 16, 16, newRaster(16, 16, 0));
  memset(&matEdit, 0, sizeof(matEdit));
  matEdit.type = grButton;
  matEdit.width = 80;
  matEdit.height = 16;
  matEdit.text = "Edit ...";
  matEdit.callback = paramsMaterialEditCallback;
  gentextcfgDraw();
  grObjDef *cells[30] = {
      &matPrompts[0], NULL,        &matName,         NULL, &matPrompts[1],   &matAmbient,
      &matPrompts[2], &matDiffuse, &matPrompts[3],   &matSpecular,
      &matPrompts[4], NULL,        &matShininess,    NULL, &matPrompts[5],   NULL,
      &matTransparency, NULL,      &matPrompts[6],   NULL, &matReflexivity,  NULL,
      &matPrompts[7], NULL,        &matSmooth,       NULL, &matPrompts[8],   NULL,
      &matEdit,       NULL};
  panelBuild(&paramsMaterial, "Material", 2, 15, cells);
  grObjDef **f = paramsMaterial.fields;
  f[pfMatName] = &matName;
  f[pfMatAmbient] = &matAmbient;
  f[pfMatDiffuse] = &matDiffuse;
  f[pfMatSpecular] = &matSpecular;
  f[pfMatShininess] = &matShininess;
  f[pfMatTransparency] = &matTransparency;
  f[pfMatReflexivity] = &matReflexivity;
  f[pfMatSmooth] = &matSmooth;
  f[pfMatEdit] = &matEdit;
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
  panelRelease(&paramsMaterial);
}

static int packColor(const unsigned char *rgb) { return rgb[0] << 16 | rgb[1] << 8 | rgb[2]; }

void win3dUpdateMatParams(const rawMaterialDef *material) {
  paramsMaterialInit();
  fillRaster(matAmbient.raster, packColor(material->ambientColor));
  const modelerMaterialDef *texture = (const modelerMaterialDef *)material->modelerMaterial;
  if (texture) {
    const rasterDef *from = texture->preview ? texture->preview : &m_gentextcfg;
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
  if (early >= 0) return early;
  paramsLayout(params);
  win3dUpdateParams();
  return 1;
}

/* --- layout --- */

static int isStretchable(const grObjDef *o) {
  return o->type == grButton || o->type == grInput || o->type == grCombo ||
         o->type == grIntInput || o->type == grFfvalInput;
}

static void layoutGrid(gridContainerDef *g) {
  int cols = g->nbColumns, rows = g->nbRows;
  if (!g->cells || (cols != 1 && cols != 2)) return;
  if (cols == 1) {
    for (int r = 0; r < rows; r++) {
      grObjDef *cell = g->cells[r];
      if (cell && isStretchable(cell)) {
        cell->width = g->width;
        cell->height = 16;
      }
    }
    return;
  }
  int widest[2] = {0, 0};
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < 2; c++) {
      grObjDef *cell = g->cells[r * 2 + c];
      if (cell && !isStretchable(cell) && cell->width > widest[c]) widest[c] = cell->width;
    }
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < 2; c++) {
      grObjDef *cell = g->cells[r * 2 + c];
      if (cell && isStretchable(cell)) {
        cell->width = g->width - widest[1 - c] - g->hGap;
        cell->height = 16;
      }
    }
}

void paramsLayout(containerDef *container) {
  for (listDef *l = container->objects; l; l = l->next) {
    grObjDef *o = (grObjDef *)l->element;
    o->width = container->width - 25;
    if (o->type != grDropDownButton) continue;
    dropDownButtonDef *d = (dropDownButtonDef *)o;
    if (!d->objects) continue;
    grObjDef *first = (grObjDef *)d->objects->element;
    if (first->type != grGridContainer) continue;
    gridContainerDef *g = (gridContainerDef *)first;
    g->y = 5;
    g->width = d->width - 10;
    layoutGrid(g);
    gridContainerComputeSize(g);
    dropDownButtonComputeSize(d);
  }
}

/* --- shutdown --- */

void freeParams(void) {
  for (int i = 0; i < pnCount; i++) {
    paramsPanelRowDef *row = &paramsPanels[i];
    if (!row->panel || !row->panel->built || !row->panel->children) continue;
    if (row->freeExtra) row->freeExtra();
    panelRelease(row->panel);
  }
  if (params) containerRemoveAll(params);
}

