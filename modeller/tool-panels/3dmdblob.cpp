/* The blob tools: toolbox, the blob and component panels, import, OK and cancel, and the path and outline hooks of the
 * components. */
#include "3dmdblob.h"

#include <stdio.h>
#include <string.h>

#include "2dshapfc.h"
#include "3dedblob.h"
#include "3dedcurv.h"
#include "3dedobj.h"
#include "3dmdtobj.h"
#include "3dobject.h"
#include "3dprim.h"
#include "blob3d.h"
#include "blobpoly.h"
#include "edit3d.h"
#include "gr_files.h"
#include "grcombo.h"
#include "grinput.h"
#include "grstatic.h"
#include "list.h"
#include "modlog.h"
#include "objnew.h"
#include "toolframe.h"
#include "undo3d.h"
#include "zkmem.h"

// Turns toolbar clicks and panel input into changes to the blob held in edit3d, which these
// callbacks share with the rest of the modeller. A tool callback usually pushes an undo state,
// changes the component list, rebuilds the preview and enters an action; a panel callback writes
// the typed values into the single selected component. Splines and outlined faces are edited on a
// working copy in the curve editor, and the hooks stored in edit3d bring the result back on OK or
// drop it on cancel. blobOkCallback finally turns the blob into an object and frees it, while
// blobCancelCallback only frees it.
blobDialogsDef blobDialogs = {selectFileFiltered};

/* The view editor's switch between sketch and preview, as a tool. */
static int blobViewTool(grObjDef *) { return blobViewCallback(); }

// BLOB_NB_TOOLS has to match the number of rows: with too few rows the last entries are zero, and
// with too many the table does not compile. blobInitTools passes the same count on twice.
toolFuncDef blobFunc[BLOB_NB_TOOLS] = {
    {NULL, NULL, blobSelectCallback, "Select components", "blobSelect"},
    {NULL, NULL, blobMoveCallback, "Move the selected components", "blobMove"},
    {NULL, NULL, blobRotateCallback, "Rotate selected components", "blobRotate"},
    {NULL, NULL, blobScaleCallback, "Scale selected components", "blobScale"},
    {NULL, NULL, blobAddSphereCallback, "Add Sphere Component", "blobSphere"},
    {NULL, NULL, blobAddEllipseCallback, "Add Ellipse Component", "blobEllipse"},
    {NULL, NULL, blobAddSplineCallback, "Add Spline Component", "blobSpline"},
    {NULL, NULL, blobAddFaceCallback, "Add Face Component", "blobFace"},
    {NULL, NULL, blobAddCubeCallback, "Add Cube Component", "blobCube"},
    {NULL, NULL, blobAddCylinderCallback, "Add Cylinder Component", "blobCylinder"},
    {NULL, NULL, blobAddConeCallback, "Add Cone Component", "blobCone"},
    {NULL, NULL, blobEditCallback, "Edit selected Component", "blobEdit"},
    {NULL, NULL, blobDelCallback, "Delete selected blobs", "blobDelete"},
    {NULL, NULL, blobDupCallback, "Dupliacte the selected blobs", "blobDup"},
    {NULL, NULL, blobViewTool, "Switch between differents view modes", "blobView"},
    {NULL, NULL, blobImportCallback, "Import a blob file", "blobLoad"},
    {NULL, NULL, blobOkCallback, "Compute the blob object", "blobOk"},
    {NULL, NULL, blobCancelCallback, "Cancel", "blobCancel"},
};

int blobInitTools(void) {
  // The panels are only registered here, each with its build function; the result returned is that
  // of modelerInitTools alone.
  paramsRegisterPanel(pnBlob, &paramsBlob, paramsBlobInit, NULL);
  paramsRegisterPanel(pnBlobSphere, &paramsBlobSphere, paramsBlobSphereInit, NULL);
  paramsRegisterPanel(pnBlobEllipse, &paramsBlobEllipse, paramsBlobEllipseInit, NULL);
  paramsRegisterPanel(pnBlobSpline, &paramsBlobSpline, paramsBlobSplineInit, NULL);
  paramsRegisterPanel(pnBlobObj, &paramsBlobObj, paramsBlobObjInit, NULL);
  modelerRegisterToolTable(toolsBlob, blobFunc, BLOB_NB_TOOLS);
  return modelerInitTools(BLOB_NB_TOOLS, blobFunc);
}

/* --- shared steps --- */

/* The component of the blob at index, or null. */
static blobComponentDef *componentAt(int index) {
  blobDef *blob = edit3d.blob;
  // Callers rely on this test: blobEditCallback passes -1 for an empty selection, and
  // blobDelCallback marks entries -1 once their component is gone.
  if (!blob || index < 0 || index >= blob->nbComponents) return NULL;
  return blob->components[index];
}

/* The only selected component when it is of that kind, else null. */
static blobComponentDef *onlySelected(int kind) {
  // With two or more entries selected the result is null, so a component panel changes nothing
  // rather than picking one of them.
  if (!edit3d.selection || edit3d.selection->next) return NULL;
  blobComponentDef *c = componentAt(((selected3dDef *)edit3d.selection->element)->index);
  return c && c->kind == kind ? c : NULL;
}

/* The selection becomes the one component at index (blob kind). */
static void selectComponent(int index) {
  // The old entries go first, as their indices belong to the former kind of selection. The new
  // entry carries no object, only the index.
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindBlob;
  selected3dDef *entry = newSelected3d(NULL);
  entry->index = index;
  addElem(&edit3d.selection, entry);
}

static void refreshPreview(void) {
  if (!edit3d.blobPreview || !edit3d.blob) return;
  // The old preview mesh is owned by edit3d and replaced as a whole. Nothing is computed while the
  // preview is off, so callers may call this after any change.
  freeObj3d(edit3d.blobPreviewObj);
  edit3d.blobPreviewObj = blobQuickPolygonize(edit3d.blob, edit3d.blobStep);
}

/* The end of every panel change. */
static int panelChanged(void) {
  // The preview is rebuilt before the redraw, so that the picture shows the changed component and
  // not the mesh from before it.
  refreshPreview();
  modelerRedraw();
  return 1;
}

// To be called before the blob is touched, since the state pushed is the one undo returns to.
static int pushBlobUndo(const char *label) { return ed3dToolPushUndo(UNDO_BLOB, label, actionBlobSelect); }

/* --- the "Blob" panel --- */

paramsPanelDef paramsBlob;
// The cells hold the addresses of these widgets, which is why they are static and not locals of
// the init function.
static promptDef blobPrompts[3];
static ffvalInputDef blobThreshold, blobStep;
static inputDef blobElems;

void paramsBlobInit(void) {
  const paramsCellDef cells[] = {
      paramsPromptCell(&blobPrompts[0], "Threshold :"),
      paramsCellStep(paramsCellMin(paramsFloatCell(&blobThreshold, pfBlobThreshold, 80, 20, paramsBlobCallback), 0.0f),
                     0.05f),
      paramsPromptCell(&blobPrompts[1], "Grid step :"),
      paramsCellStep(paramsCellMin(paramsFloatCell(&blobStep, pfBlobStep, 80, 20, paramsBlobCallback), 0.0f), 0.1f),
      paramsPromptCell(&blobPrompts[2], "# elems :"),
      paramsDisplayCell(&blobElems, pfBlobElems, 80, 20),
  };
  // The two numbers multiply to the number of cells: 1 by 6 here, 2 by 8 and 2 by 10 in the
  // component panels. Adding a cell means changing them too.
  paramsPanelBuild(&paramsBlob, "Blob", 1, 6, cells);
}

int paramsBlobCallback(grObjDef *input) {
  if (!edit3d.blob) return 1;
  // A null input applies both fields, otherwise only the one that changed. A negative threshold is
  // stored as 0.
  if (!input || input == &blobThreshold) edit3d.blob->threshold = blobThreshold.value < 0 ? 0.0f : blobThreshold.value;
  // A step of 0 or less is ignored and the former one stays, because refreshPreview hands the step
  // straight to the polygoniser.
  if ((!input || input == &blobStep) && blobStep.value > 0) edit3d.blobStep = blobStep.value;
  return panelChanged();
}

/* --- the component panels --- */

/* A coordinate row: prompt, then an input stepped by the grid. */
static void coordinateCells(paramsCellDef *cells, promptDef prompts[3], ffvalInputDef inputs[3], int slot,
                            grCallbackFn callback, int bounded) {
  static const char *const names[3] = {"x:", "y:", "z:"};
  // The grid steps are read once, when the panel is built.
  const float steps[3] = {edit3d.gridStepX, edit3d.gridStepY, edit3d.gridStepZ};
  for (int i = 0; i < 3; i++) {
    // Fills six cells in pairs, prompt then input, and uses three consecutive slots from slot on.
    // For i = 2 that is cells 4 and 5 with slot + 2, so the slot constants for x, y and z must
    // follow one another.
    cells[2 * i] = paramsPromptCell(&prompts[i], names[i]);
    paramsCellDef input = paramsCellStep(paramsFloatCell(&inputs[i], slot + i, 80, 20, callback), steps[i]);
    // Radii are bounded at 0, while centres and path points may be negative.
    cells[2 * i + 1] = bounded ? paramsCellMin(input, 0.0f) : input;
  }
}

/* Sphere and Obj: centre, radius (its step given), strength. */
typedef struct {
  // Each panel needs a set of its own, as the built cells point into it; sphere and Obj therefore
  // have separate static instances.
  promptDef head[3], axis[3];
  ffvalInputDef centre[3], radius, strength;
} blobRoundPanelDef;

static void buildRoundPanel(paramsPanelDef *panel, const char *title, blobRoundPanelDef *w, float radiusStep,
                            grCallbackFn callback) {
  // Sixteen cells make eight rows of two. A heading row is an empty cell and a prompt, and
  // coordinateCells fills cells 2 to 7, so the next fixed cell is 8.
  paramsCellDef cells[16];
  cells[0] = paramsEmptyCell();
  cells[1] = paramsPromptCell(&w->head[0], "Center :");
  coordinateCells(&cells[2], w->axis, w->centre, pfCompX, callback, 0);
  cells[8] = paramsEmptyCell();
  cells[9] = paramsPromptCell(&w->head[1], "Radius :");
  cells[10] = paramsEmptyCell();
  cells[11] = paramsCellStep(paramsCellMin(paramsFloatCell(&w->radius, pfCompR, 80, 20, callback), 0.0f), radiusStep);
  cells[12] = paramsEmptyCell();
  cells[13] = paramsPromptCell(&w->head[2], "Strength :");
  cells[14] = paramsEmptyCell();
  cells[15] =
      paramsCellStep(paramsCellMin(paramsFloatCell(&w->strength, pfCompStrength, 80, 20, callback), 0.0f), 0.1f);
  paramsPanelBuild(panel, title, 2, 8, cells);
}

paramsPanelDef paramsBlobSphere;
static blobRoundPanelDef sphereWidgets;

void paramsBlobSphereInit(void) {
  buildRoundPanel(&paramsBlobSphere, "Sphere", &sphereWidgets, edit3d.gridStepX, paramsBlobSphereCallback);
}

int paramsBlobSphereCallback(grObjDef *) {
  // The cast holds because onlySelected has checked the kind. Without a single selected sphere the
  // typed values are dropped.
  blobSphereDef *s = (blobSphereDef *)onlySelected(blobKindSphere);
  if (!s) return 1;
  // All fields are written whichever input changed, so the widgets must already show this
  // component's values, or the untouched ones would overwrite it.
  s->center = {sphereWidgets.centre[0].value, sphereWidgets.centre[1].value, sphereWidgets.centre[2].value};
  s->radius = sphereWidgets.radius.value;
  // The square is stored beside the radius and must be renewed with it.
  s->radius2 = s->radius * s->radius;
  s->strength = sphereWidgets.strength.value;
  return panelChanged();
}

paramsPanelDef paramsBlobObj;
static blobRoundPanelDef objWidgets;

void paramsBlobObjInit(void) { buildRoundPanel(&paramsBlobObj, "Obj", &objWidgets, 0.1f, paramsBlobObjCallback); }

int paramsBlobObjCallback(grObjDef *) {
  // The Obj panel serves face components, both solids and outlined ones. One without a mesh has no
  // points to move, but still takes radius and strength.
  blobFaceDef *f = (blobFaceDef *)onlySelected(blobKindFace);
  if (!f) return 1;
  if (f->mesh) {
    /* moves the vertices, not the placement, so the extent's centre lands
       on the typed one */
    vector3d min, max;
    f->head.extent(&f->head, &min, &max);
    // The shift is the typed centre minus the present one. With an extent from -10 to 30 in x the
    // centre is 10, so typing 25 moves each point by 15.
    vector3d d = {objWidgets.centre[0].value - (min.x + max.x) / 2, objWidgets.centre[1].value - (min.y + max.y) / 2,
                  objWidgets.centre[2].value - (min.z + max.z) / 2};
    for (int i = 0; i < f->mesh->nbPoints; i++) {
      vector3d *p = &f->mesh->points[i].local;
      p->x += d.x;
      p->y += d.y;
      p->z += d.z;
    }
    // Must follow the loop, since it works on the points in their new position.
    initFace3dD(f->mesh);
  }
  f->radius = objWidgets.radius.value;
  f->radius2 = f->radius * f->radius;
  f->strength = objWidgets.strength.value;
  return panelChanged();
}

paramsPanelDef paramsBlobEllipse;
static promptDef ellipseHead[3], ellipseAxis[6];
static ffvalInputDef ellipseCentre[3], ellipseRadii[3], ellipseStrength;

void paramsBlobEllipseInit(void) {
  paramsCellDef cells[20];
  cells[0] = paramsEmptyCell();
  cells[1] = paramsPromptCell(&ellipseHead[0], "Center :");
  coordinateCells(&cells[2], ellipseAxis, ellipseCentre, pfCompX, paramsBlobEllipseCallback, 0);
  cells[8] = paramsEmptyCell();
  cells[9] = paramsPromptCell(&ellipseHead[1], "Radius :");
  // The radii take three consecutive slots from pfCompR and the last three axis prompts, the first
  // three being used by the centre.
  coordinateCells(&cells[10], &ellipseAxis[3], ellipseRadii, pfCompR, paramsBlobEllipseCallback, 1);
  cells[16] = paramsEmptyCell();
  cells[17] = paramsPromptCell(&ellipseHead[2], "Strength :");
  cells[18] = paramsEmptyCell();
  cells[19] = paramsCellStep(
      paramsCellMin(paramsFloatCell(&ellipseStrength, pfCompStrength, 80, 20, paramsBlobEllipseCallback), 0.0f), 0.1f);
  paramsPanelBuild(&paramsBlobEllipse, "Ellipse", 2, 10, cells);
}

int paramsBlobEllipseCallback(grObjDef *) {
  blobEllipseDef *e = (blobEllipseDef *)onlySelected(blobKindEllipse);
  if (!e) return 1;
  e->center = {ellipseCentre[0].value, ellipseCentre[1].value, ellipseCentre[2].value};
  for (int i = 0; i < 3; i++) {
    e->radii[i] = ellipseRadii[i].value;
    // The inverse is kept beside each radius, 0.25 for a radius of 4. A radius of 0 has none, so
    // the division is skipped and the former inverse stays.
    if (e->radii[i] != 0) e->invRadii[i] = 1.0f / e->radii[i];
  }
  e->strength = ellipseStrength.value;
  return panelChanged();
}

paramsPanelDef paramsBlobSpline;
static promptDef splineHead[4], splineAxis[3];
static ffvalInputDef splinePoint[3], splineRadius, splineStrength;
static comboDef splineMode;
// The position in this list is the value stored as the spline's radiusMode, 0 for Smooth and 1 for
// Linear, so the order must not change. The null ends the list.
const char *blobRadiusModes[3] = {"Smooth", "Linear", NULL};

void paramsBlobSplineInit(void) {
  paramsCellDef cells[20];
  cells[0] = paramsEmptyCell();
  cells[1] = paramsPromptCell(&splineHead[0], "Selected Pt :");
  coordinateCells(&cells[2], splineAxis, splinePoint, pfCompX, paramsBlobSplineCallback, 0);
  cells[8] = paramsEmptyCell();
  cells[9] = paramsPromptCell(&splineHead[1], "Radius :");
  cells[10] = paramsEmptyCell();
  cells[11] = paramsCellMin(paramsFloatCell(&splineRadius, pfCompR, 80, 20, paramsBlobSplineCallback), 0.0f);
  cells[12] = paramsEmptyCell();
  cells[13] = paramsPromptCell(&splineHead[2], "Strength :");
  cells[14] = paramsEmptyCell();
  cells[15] = paramsCellMin(paramsFloatCell(&splineStrength, pfCompStrength, 80, 20, paramsBlobSplineCallback), 0.0f);
  cells[16] = paramsEmptyCell();
  cells[17] = paramsPromptCell(&splineHead[3], "Rad :");
  cells[18] = paramsEmptyCell();
  cells[19] = paramsComboCell(&splineMode, pfCompRY, 100, 20, paramsBlobSplineCallback);
  paramsPanelBuild(&paramsBlobSpline, "Spline", 2, 10, cells);
  splineMode.items = blobRadiusModes;
  splineMode.current = 0;
}

int paramsBlobSplineCallback(grObjDef *) {
  blobSplineDef *s = (blobSplineDef *)onlySelected(blobKindSpline);
  if (!s) return 1;
  int index = ((selected3dDef *)edit3d.selection->element)->index;
  // The point selected in the view counts only when it belongs to the selected component.
  // Otherwise point is -1 and just strength and mode are applied, which keeps another spline's
  // point number from moving a point here.
  int point = ed3dblobGetSelectedOwner() == index ? ed3dblobGetSelectedPoint() : -1;
  if (s->path && point >= 0 && point < s->path->nbPoints) {
    curve3dPtDef *p = &s->path->points[point];
    p->x = splinePoint[0].value;
    p->y = splinePoint[1].value;
    p->z = splinePoint[2].value;
    // The points were written directly, so the curve has to be updated before the preview reads
    // it.
    curve3dUpdate(s->path);
    // Radii are numbered by blobGetNumOn and not by position in the path. A number outside the
    // array leaves the radii alone.
    int n = blobGetNumOn(&s->head, point);
    if (n >= 0 && n < s->radiiCount) s->radii[n] = splineRadius.value;
  }
  s->strength = splineStrength.value;
  // Any other combo value keeps the mode the spline had.
  if (splineMode.current == 0 || splineMode.current == 1) s->radiusMode = splineMode.current;
  return panelChanged();
}

void paramFreeBlob(void) {
  paramsPanelFree(&paramsBlob);
  paramsPanelFree(&paramsBlobSphere);
  paramsPanelFree(&paramsBlobEllipse);
  paramsPanelFree(&paramsBlobSpline);
  paramsPanelFree(&paramsBlobObj);
}

/* --- the simple tools --- */

int blobSelectCallback(grObjDef *) { return toolEnterAction(actionBlobSelect); }
int blobMoveCallback(grObjDef *) { return toolEnterAction(actionBlobMove); }
int blobRotateCallback(grObjDef *) { return toolEnterAction(actionBlobRotate); }
int blobScaleCallback(grObjDef *) { return toolEnterAction(actionBlobScale); }
int blobAddSphereCallback(grObjDef *) { return toolEnterAction(actionBlobAddSphere); }
int blobAddEllipseCallback(grObjDef *) { return toolEnterAction(actionBlobAddEllipse); }
int blobDupCallback(grObjDef *) { return toolEnterAction(actionBlobDup); }
int blobEmptyCallback(grObjDef *) { return modelerChangeAction(); }

/* A solid face component (radius 10, strength 2) of the mesh, appended and
   selected. */
static int addSolid(const char *label, obj3dDef *mesh) {
  // addSolid takes over the mesh. The callers build it before knowing whether a blob exists, so it
  // is freed here when no component can receive it.
  if (!edit3d.blob) {
    freeObj3d(mesh);
    return toolEnterAction(actionBlobSelect);
  }
  pushBlobUndo(label);
  blobFaceDef *f = (blobFaceDef *)newBlobFace(10.0f, 2.0f);
  f->mesh = mesh;
  blobAddComponent(edit3d.blob, &f->head);
  // The component was appended, so the last index names it.
  selectComponent(edit3d.blob->nbComponents - 1);
  refreshPreview();
  modelerUpdate();
  return toolEnterAction(actionBlobSelect);
}

int blobAddCubeCallback(grObjDef *) {
  const vector3d size = {20.0f, 20.0f, 20.0f};
  return addSolid("Add Cube", build3dCube(&size, 1, 1, 1));
}

int blobAddCylinderCallback(grObjDef *) {
  return addSolid("Add Cylinder", build3dCylinder(20.0f, 30.0f, 1, edit3d.splineRes, 1, 1));
}

int blobAddConeCallback(grObjDef *) {
  /* the cone's circle has four outline points per subdivision */
  int subdivision = edit3d.splineRes / 4 > 0 ? edit3d.splineRes / 4 : 1;
  // A splineRes of 24 gives 6 subdivisions, hence 24 outline points; below 4 the division would
  // give 0, so 1 is used.
  return addSolid("Add Cone", build3dCone(20.0f, 20.0f, subdivision, 1));
}

int blobDelCallback(grObjDef *) {
  if (!edit3d.blob) return toolEnterAction(actionBlobSelect);
  pushBlobUndo("Delete");
  addIntModelerLogFile("blob: delete %d components", nbElem(edit3d.selection));
  // Removing a component moves the later ones down by one, so the entries still to come are
  // corrected after each removal. With 1, 3 and 4 selected, removing 1 turns the others into 2 and
  // 3, and removing 2 turns the last into 2.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    int i = ((selected3dDef *)n->element)->index;
    if (!componentAt(i)) continue;
    blobDelComponent(edit3d.blob, i);
    for (listDef *later = n->next; later; later = later->next) {
      selected3dDef *e = (selected3dDef *)later->element;
      /* a second entry of the removed component names nothing now */
      if (e->index == i)
        e->index = -1;
      else if (e->index > i)
        e->index--;
    }
  }
  // The entries now name removed components or shifted indices, so they go before anything reads
  // the selection again.
  edit3dEmptySelection(&edit3d);
  ed3ddrawBlobResetDrag();
  refreshPreview();
  toolEnterAction(actionBlobSelect);
  modelerUpdate();
  return 1;
}

int blobImportCallback(grObjDef *) {
  if (!edit3d.blob) return 1;
  const char *path = blobDialogs.selectFile ? blobDialogs.selectFile("*.blb", 0) : NULL;
  // Leaving the file dialog without a name returns before the undo push, so no empty undo step
  // remains.
  if (!path || !*path) return 1;
  add2ModelerLogFile("blob: import file %s", path);
  // Pushed before the read, because readBlobFile works on the blob in place.
  pushBlobUndo("Import");
  if (readBlobFile(edit3d.blob, path)) {
    /* the entries named components of the blob as it was */
    edit3dEmptySelection(&edit3d);
    ed3ddrawBlobResetDrag();
  }
  refreshPreview();
  return toolEnterAction(actionBlobSelect);
}

int blobOkCallback(grObjDef *) {
  if (!edit3d.blob) return toolEnterAction(actionObjSelect);
  /* A step that is no number above 0 would never end the polygonising, and
     a blob without surface makes no object: both keep the blob in editing
     with a warning, as freeing it would throw the user's components away
     for nothing. */
  char preset[32];
  // The current preview step is offered as the default answer.
  snprintf(preset, sizeof preset, "%g", edit3d.blobStep);
  float step = 0;
  // Written as !(step > 0) so that a NaN is refused too; step <= 0 would let it through.
  if (!ed3dToolReadFloat(obj3dDialogs.askString("Blob", "Evaluation grid step :", preset), &step) || !(step > 0)) {
    modelerWarning("Blob", "The grid step must be a number greater than 0.", "Ok", NULL, NULL);
    return toolEnterAction(actionBlobSelect);
  }
  addFfvalModelerLogFile("blob: create object, step = %g", step);
  // A null target asks for a new object; otherwise the object the blob was opened from is rebuilt.
  editObj3dDef *target = edit3d.editExisting ? edit3d.editedObj : NULL;
  /* the polygoniser caps its samples and coarsens the step (with a warning) */
  editObj3dDef *made = modelerNewBolb(&edit3d, edit3d.blob, step, target);
  // Nothing has been freed or reset up to here, so this return leaves the blob as it was for
  // another try.
  if (!made) {
    modelerWarning("Blob", "The blob gives no surface at this grid step.", "Ok", NULL, NULL);
    return toolEnterAction(actionBlobSelect);
  }
  edit3d.editExisting = 0;
  edit3d.editedObj = NULL;
  // The preview belongs to the blob being edited and is dropped with it. Clearing the flag also
  // keeps refreshPreview idle.
  if (edit3d.blobPreview) {
    freeObj3d(edit3d.blobPreviewObj);
    edit3d.blobPreviewObj = NULL;
    edit3d.blobPreview = 0;
  }
  ed3ddrawBlobResetDrag();
  // The object is made by now, so the blob is no longer needed; the pointer is cleared because the
  // callbacks test it to know whether a blob is being edited.
  freeBlob(edit3d.blob);
  edit3d.blob = NULL;
  /* the object made or rebuilt is the selection, as after any addition */
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindObject;
  addElem(&edit3d.selection, newSelected3d(made));
  toolEnterAction(actionObjSelect);
  modelerUpdate();
  return 1;
}

int blobCancelCallback(grObjDef *) {
  if (edit3d.blobPreview) {
    freeObj3d(edit3d.blobPreviewObj);
    edit3d.blobPreviewObj = NULL;
    edit3d.blobPreview = 0;
  }
  ed3ddrawBlobResetDrag();
  freeBlob(edit3d.blob);
  edit3d.blob = NULL;
  edit3d.editExisting = 0;
  // The object is only forgotten here, not freed: cancelling ends the editing and leaves the
  // object itself alone.
  edit3d.editedObj = NULL;
  addModelerLogFile("blob: cancel");
  toolEnterAction(actionObjSelect);
  modelerUpdate();
  return 1;
}

/* --- editing a component's path or outline --- */

/* The component being edited: its index, whether it is an edit (1) or an
   addition (0), the original kept while a copy stands in for it, and the
   blob's own re-edit state set aside meanwhile. onCount is the path's
   on-curve count last seen by the radius hooks. */
static struct {
  int index;
  int editing;
  // Owned here during an edit: freed when the edit is accepted, put back into the blob when it is
  // cancelled. Null for an addition.
  blobComponentDef *kept;
  int blobEditExisting;
  editObj3dDef *blobEditedObj;
  int onCount;
} editedComponent = {-1, 0, NULL, 0, NULL, 0};

static int onCurveBefore(const curve3dDef *curve, int n) {
  int on = 0;
  // Counts the on-curve points among the first n, which is also the radius number of point n if
  // that one is on the curve. With flags 1, 0, 0, 1 and n = 3 the result is 1. An n past the end
  // counts the whole curve.
  for (int p = 0; p < n && p < curve->nbPoints; p++) on += curve->points[p].onCurve == 1;
  return on;
}

static void setHooks(void *component, void (*add)(void), void (*del)(int, void *), void (*ok)(void *),
                     void (*cancel)(void *)) {
  // The five fields change together, so that a hook never meets the component of another edit.
  // Nulls in all of them mean that no component is being edited.
  edit3d.blobComponent = component;
  edit3d.blobAddHook = add;
  edit3d.blobDelHook = del;
  edit3d.blobOkHook = ok;
  edit3d.blobCancelHook = cancel;
}

/* The start of a component edit: the component at index (a copy standing
   in for kept when editing). */
static void beginComponent(int index, int editing, blobComponentDef *kept) {
  editedComponent.index = index;
  editedComponent.editing = editing;
  editedComponent.kept = kept;
  // The blob's own re-edit state must be saved before editExisting is overwritten below, as the
  // curve editor uses the same flag for the component. endComponent gives it back.
  editedComponent.blobEditExisting = edit3d.editExisting;
  editedComponent.blobEditedObj = edit3d.editedObj;
  edit3d.editExisting = editing;
}

static void enterPathEdit(int index, int editing, blobComponentDef *kept) {
  // The component must already stand at index, so callers append it or swap in the copy first. Its
  // path must exist, since the duplicate is read below.
  blobSplineDef *s = (blobSplineDef *)edit3d.blob->components[index];
  beginComponent(index, editing, kept);
  freeCurve3d(edit3d.curve3d);
  // The editor works on a duplicate, so the component's path stays unchanged until curve3dBlobOk
  // hands the edited curve over.
  edit3d.curve3d = curve3dDup(s->path);
  edit3d.shapeClosed = 0;
  // The starting count, against which the add and delete hooks see whether an on-curve point came
  // or went.
  editedComponent.onCount = onCurveBefore(edit3d.curve3d, edit3d.curve3d->nbPoints);
  setHooks(s, curve3dBlobAdd, curve3dBlobDel, curve3dBlobOk, curve3dBlobCancel);
  ed3dCurvEnter(actionBlobSelect, selKindCurve3dPoint, actionCurve3dSelect);
}

static void enterShapeEdit(int index, int editing, blobComponentDef *kept) {
  blobFaceDef *f = (blobFaceDef *)edit3d.blob->components[index];
  beginComponent(index, editing, kept);
  freeShape2dSet(edit3d.shapeSet);
  edit3d.shapeSet = shape2dSetDup(f->shapes);
  // The current shape may lie in the set just freed, so it must not be kept.
  edit3d.currentShape = NULL;
  edit3d.shapeClosed = 1;
  // Outlines have no radius per point, so adding and removing points needs no hook here.
  setHooks(f, NULL, NULL, curve2dBlobOk, curve2dBlobCancel);
  ed3dCurvEnter(actionBlobSelect, selKindShape, actionShapeSelect);
}

/* The component edited when the hook names it, else null (a hook of an
   edit that ended, or a blob replaced meanwhile). */
static blobComponentDef *hookComponent(const void *component, int kind) {
  blobComponentDef *c = componentAt(editedComponent.index);
  if (!c || c != component || c->kind != kind) return NULL;
  return c;
}

/* The end of a component edit: hooks cleared, the blob's re-edit state
   given back, the blob tools current with the selection of index (none
   for -1). */
static void endComponent(int select) {
  // Callers pass editedComponent.index itself; select is a copy of it, so clearing the index below
  // does no harm.
  setHooks(NULL, NULL, NULL, NULL, NULL);
  // Given back before any tool runs again, so that blobOkCallback still knows which object the
  // blob came from.
  edit3d.editExisting = editedComponent.blobEditExisting;
  edit3d.editedObj = editedComponent.blobEditedObj;
  editedComponent.index = -1;
  editedComponent.kept = NULL;
  edit3d.pendingAction = actionObjSelect;
  if (select >= 0) {
    selectComponent(select);
  } else {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindBlob;
  }
  refreshPreview();
  toolEnterAction(actionBlobSelect);
  modelerUpdate();
}

/* Cancel: the original back in place of its copy, or the new component
   removed. */
static void restoreComponent(void) {
  int i = editedComponent.index;
  if (editedComponent.editing) {
    // Relies on the caller having checked the hook's component, since blob and index are used
    // without a test.
    blobComponentDef *copy = edit3d.blob->components[i];
    // The copy is freed through its own free function, and the pointer held by the hook is dead
    // from here on.
    copy->free(copy);
    edit3d.blob->components[i] = editedComponent.kept;
  } else {
    blobDelComponent(edit3d.blob, i);
  }
}

int blobAddSplineCallback(grObjDef *) {
  if (!edit3d.blob) return toolEnterAction(actionBlobSelect);
  pushBlobUndo("Add Curve");
  // The spline joins the blob before it has its points, since the hooks look it up there by index.
  // Cancelling removes it again.
  blobAddComponent(edit3d.blob, newBlobSpline(2.0f));
  enterPathEdit(edit3d.blob->nbComponents - 1, 0, NULL);
  return 1;
}

int blobAddFaceCallback(grObjDef *) {
  if (!edit3d.blob) return toolEnterAction(actionBlobSelect);
  pushBlobUndo("Add Face");
  blobFaceDef *f = (blobFaceDef *)newBlobFace(10.0f, 2.0f);
  // An empty outline set, which blobEditCallback also takes as the mark of a face that can be
  // edited; solids from addSolid get none.
  f->shapes = newShape2dSet();
  blobAddComponent(edit3d.blob, &f->head);
  enterShapeEdit(edit3d.blob->nbComponents - 1, 0, NULL);
  return 1;
}

int blobEditCallback(grObjDef *) {
  // Only the first selected entry is edited, even when several are selected.
  int index = edit3d.selection ? ((selected3dDef *)edit3d.selection->element)->index : -1;
  blobComponentDef *c = componentAt(index);
  int path = c && c->kind == blobKindSpline && ((blobSplineDef *)c)->path;
  int outline = c && c->kind == blobKindFace && ((blobFaceDef *)c)->shapes;
  if (!path && !outline) return toolEnterAction(actionBlobSelect);
  // Copied before the undo push, so that a failed copy leaves neither an undo step nor a changed
  // blob.
  blobComponentDef *copy = c->dup(c);
  if (!copy) return toolEnterAction(actionBlobSelect);
  pushBlobUndo(path ? "Edit Curve" : "Edit Face");
  // The copy takes the slot before the edit starts, because the enter functions read the component
  // from there. The original goes along as the kept one.
  edit3d.blob->components[index] = copy;
  if (path)
    enterPathEdit(index, 1, c);
  else
    enterShapeEdit(index, 1, c);
  return 1;
}

void curve3dBlobAdd(void) {
  blobSplineDef *s = (blobSplineDef *)hookComponent(edit3d.blobComponent, blobKindSpline);
  const curve3dDef *curve = edit3d.curve3d;
  if (!s || !curve) return;
  addModelerLogFile("blob spline: add point, center");
  // The hook runs with the new point already in the curve, so a count above the remembered one
  // means an on-curve point was added. Off-curve points have no radius.
  int on = onCurveBefore(curve, curve->nbPoints);
  int point = edit3d.selection ? ((selected3dDef *)edit3d.selection->element)->index : -1;
  if (on > editedComponent.onCount && point >= 0 && point < curve->nbPoints) {
    /* the new on-curve point takes the radius of the one before it (of
       the one after it at the start) */
    int r = onCurveBefore(curve, point);
    int count = s->radiiCount + 1;
    float *radii = (float *)gMallocArray(count, sizeof(float));
    // Copies the old radii and puts one in at r. With radii 5 and 8 and a new point between them r
    // is 1, giving 5, 5, 8. At the start the first radius is doubled, and the very first point
    // gets 10.
    for (int k = 0, from = 0; k < count; k++) {
      if (k == r)
        radii[k] =
            s->radiiCount == 0 ? 10.0f : s->radii[r > 0 ? (r - 1 < s->radiiCount ? r - 1 : s->radiiCount - 1) : 0];
      else
        radii[k] = from < s->radiiCount ? s->radii[from++] : radii[k - 1];
    }
    // Freed only now, as the loop still read the old array.
    if (s->radii) gFree(s->radii);
    s->radii = radii;
    s->radiiCount = count;
  }
  // Remembered even when no radius was added, so the next call compares with the curve as it is
  // now.
  editedComponent.onCount = on;
}

void curve3dBlobDel(int index, void *component) {
  blobSplineDef *s = (blobSplineDef *)hookComponent(component, blobKindSpline);
  const curve3dDef *curve = edit3d.curve3d;
  if (!s || !curve) return;
  addModelerLogFile("blob spline: rm point, center");
  int on = onCurveBefore(curve, curve->nbPoints);
  // The point has already left the curve; a count that did not fall means it was off the curve,
  // and the radii stay.
  if (on < editedComponent.onCount && s->radiiCount > 0) {
    // The points before index have not moved, so their count still gives the removed radius. With
    // radii 5, 8, 3 and one on-curve point before index, r is 1 and 5, 3 remain.
    int r = onCurveBefore(curve, index);
    if (r >= s->radiiCount) r = s->radiiCount - 1;
    // For the last radius the size is 0 and nothing moves. The array keeps its allocated size and
    // only the count shrinks.
    memmove(&s->radii[r], &s->radii[r + 1], sizeof(float) * (size_t)(s->radiiCount - r - 1));
    s->radiiCount--;
  }
  editedComponent.onCount = on;
}

void curve3dBlobOk(void *component) {
  blobSplineDef *s = (blobSplineDef *)hookComponent(component, blobKindSpline);
  if (!s) return;
  addModelerLogFile(editedComponent.editing ? "blob spline: end edit" : "blob spline: end add");
  if (edit3d.curve3d) {
    freeCurve3d(s->path);
    // The working curve changes owner here. edit3d's pointer is cleared, or the next freeCurve3d
    // on it would free the component's path.
    s->path = edit3d.curve3d;
    edit3d.curve3d = NULL;
  }
  /* one radius per path point, as the tube keeps them */
  blobSplineFitRadii(s);
  // The edited copy stays in the blob for good, so the original is given up. An addition has none.
  if (editedComponent.kept) editedComponent.kept->free(editedComponent.kept);
  endComponent(editedComponent.index);
}

void curve3dBlobCancel(void *component) {
  if (!hookComponent(component, blobKindSpline)) return;
  addModelerLogFile(editedComponent.editing ? "blob spline: cancel edit" : "blob spline: cancel add");
  // The component is gone or freed after this call, so only the working curve and the shared state
  // are handled below.
  restoreComponent();
  freeCurve3d(edit3d.curve3d);
  edit3d.curve3d = NULL;
  endComponent(-1);
}

/* The flat mesh of the outlines: the first shape's faces with every further
   shape's appended, and its edges; null when no shape gives faces or one
   mesh cannot hold them all. */
static obj3dDef *outlineMesh(const shape2dSetDef *shapes) {
  // Half of splineRes but at least 1: 20 gives 10 steps, and 1 gives 1.
  int steps = edit3d.splineRes / 2 > 0 ? edit3d.splineRes / 2 : 1;
  obj3dDef *mesh = NULL;
  for (int i = 0; i < shapes->nbShapes; i++) {
    obj3dDef *part = shapeToFacesObj(shapes->shapes[i], steps, 1.0f);
    if (!part) continue;
    if (!mesh) {
      mesh = part;
    } else {
      // The part is freed whether or not it was joined, so mesh does not depend on it afterwards.
      int joined = obj3dAdd(mesh, part);
      freeObj3d(part);
      if (!joined) {
        // One failed join gives up the whole mesh, so a face is not left with some of its outlines
        // missing.
        freeObj3d(mesh);
        return NULL;
      }
    }
  }
  // Edges are built once at the end, when the faces of all shapes are in the mesh.
  if (mesh) initSegObj3d(mesh, NULL);
  return mesh;
}

void curve2dBlobOk(void *component) {
  blobFaceDef *f = (blobFaceDef *)hookComponent(component, blobKindFace);
  if (!f) return;
  addModelerLogFile(editedComponent.editing ? "blob face: end edit" : "blob face: end add");
  if (edit3d.shapeSet) {
    freeShape2dSet(f->shapes);
    // The working set becomes the component's own, and edit3d lets go of it so that it is not
    // freed twice.
    f->shapes = edit3d.shapeSet;
    edit3d.shapeSet = NULL;
  }
  edit3d.currentShape = NULL;
  freeObj3d(f->mesh);
  // The mesh is derived from the outlines and therefore rebuilt as a whole; without outlines the
  // face has none.
  f->mesh = f->shapes && f->shapes->nbShapes > 0 ? outlineMesh(f->shapes) : NULL;
  if (f->mesh && !editedComponent.editing) {
    for (int i = 0; i < f->mesh->nbPoints; i++) {
      point3d placed;
      // The result goes into a separate point first, so that the transform does not overwrite the
      // coordinates it is still reading.
      pointTransform(&placed, &f->mesh->points[i].local, &f->matrix);
      f->mesh->points[i].local = placed;
    }
    initFace3dD(f->mesh);
  }
  if (editedComponent.kept) editedComponent.kept->free(editedComponent.kept);
  endComponent(editedComponent.index);
}

void curve2dBlobCancel(void *component) {
  if (!hookComponent(component, blobKindFace)) return;
  addModelerLogFile(editedComponent.editing ? "blob face: cancel edit" : "blob face: cancel add");
  restoreComponent();
  // The working set was a duplicate, so freeing it does not touch the outlines of the component
  // just restored.
  freeShape2dSet(edit3d.shapeSet);
  edit3d.shapeSet = NULL;
  edit3d.currentShape = NULL;
  endComponent(-1);
}
