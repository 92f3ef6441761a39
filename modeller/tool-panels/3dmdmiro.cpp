/* The mirror tool: toolbox, "Miror" panel and the OK that makes a mirrored object or a symmetrical one. */
#include "3dmdmiro.h"

#include "3dedmiro.h"
#include "3dtools.h"
#include "csg3d.h"
#include "edit3d.h"
#include "grinput.h"
#include "grstatic.h"
#include "modlog.h"
#include "objnew.h"
#include "toolframe.h"
#include "undo3d.h"

// Mirrors an object about a plane given by three picked vertices. Two tools switch the editor to
// picking or to dragging the thickness, and the panel input edits the same thickness in edit3d.
// The OK callback checks the picks, asks which kind of result is wanted and either turns the
// picked object into a symmetrical one or adds a mirrored mesh as a new object. Cancel goes back
// to object selection.
toolFuncDef miror3dFunc[MIROR3D_TOOLS] = {
    {NULL, NULL, mirorSelectCallback, "Select the 3 vertices that define the miror plane", "mirorSelect"},
    {NULL, NULL, mirorPlaneThicknessCallback, "Change the thickness of the miror", "mirorPlaneThickness"},
    {NULL, NULL, mirorOkCallback, "Miror the object", "mirorOk"},
    {NULL, NULL, mirorCancelCallback, "Cancel the miror operation", "mirorCancel"},
};

int miror3dInitTools(void) {
  paramsRegisterPanel(pnMiror, &paramsMiror, paramsMirorInit, NULL);
  modelerRegisterToolTable(toolsMiror3d, miror3dFunc, MIROR3D_TOOLS);
  return modelerInitTools(MIROR3D_TOOLS, miror3dFunc);
}

/* --- the panel --- */

paramsPanelDef paramsMiror;
static promptDef mirorPrompt;
static ffvalInputDef mirorThickness;

void paramsMirorInit(void) {
  const paramsCellDef cells[] = {
      paramsPromptCell(&mirorPrompt, "thickness :"),
      paramsCellValue(
          paramsCellStep(
              paramsCellMin(paramsFloatCell(&mirorThickness, pfMirorThickness, 100, 20, paramsMirorCallback), 0.0f),
              2.0f),
          edit3d.mirorThickness),
  };
  paramsPanelBuild(&paramsMiror, "Miror", 1, 2, cells);
}

int paramsMirorCallback(grObjDef *input) {
  (void)input;
  edit3d.mirorThickness = mirorThickness.value;
  paramsAskRedraw();
  modelerRedraw();
  return 1;
}

void paramFreeMiror(void) { paramsPanelFree(&paramsMiror); }

/* --- the tools --- */

int mirorSelectCallback(grObjDef *caller) {
  (void)caller;
  return toolEnterAction(actionMirorSelect);
}

int mirorPlaneThicknessCallback(grObjDef *caller) {
  (void)caller;
  return toolEnterAction(actionMirorThickness);
}

int mirorCancelCallback(grObjDef *caller) {
  (void)caller;
  addModelerLogFile("miror : cancel");
  return toolEnterAction(actionObjSelect);
}

/* The first three entries of the selection, when they name vertices of one
   object that span a plane (n, d). */
static int pickedPlane(selected3dDef *picks[3], plane3dDef *plane) {
  // The loop follows three nodes without testing for the end of the list, so the caller must have
  // counted at least three entries first.
  listDef *node = edit3d.selection;
  for (int i = 0; i < 3; i++, node = node->next) picks[i] = (selected3dDef *)node->element;
  // The first pick must name an object and the other two are compared with it, so three entries
  // without an object are refused too.
  if (!picks[0]->obj || picks[1]->obj != picks[0]->obj || picks[2]->obj != picks[0]->obj) return 0;
  vector3d n;
  float d;
  if (!ed3ddrawMirorPlane(&n, &d)) return 0;
  plane->normal.local = n;
  plane->d = d;
  return 1;
}

int mirorOkCallback(grObjDef *caller) {
  (void)caller;
  // With fewer than three picks nothing is made and no message appears; control falls through to
  // object selection at the end.
  if (nbElem(edit3d.selection) >= 3) {
    selected3dDef *picks[3];
    plane3dDef plane = {};
    if (!pickedPlane(picks, &plane)) {
      modelerWarning("Miror", "The 3 vertices must belong to one object and span a plane", "Ok", NULL, NULL);
      return toolEnterAction(actionMirorSelect);
    }
    editObj3dDef *obj = picks[0]->obj;
    if (modelerWarning("Miror", "Create a symetrical object ?", "Yes", "No", NULL) == 1) { /* "Yes" */
      // The object keeps its subdivision kind: CSG_SDS becomes CSG_SYMMETRICAL_SDS, any other id
      // CSG_SYMMETRICAL. The mirror itself is stored as parameters, the thickness in float slot 15
      // and the vertex indices in integer slots 13 to 15.
      csg3dChangeId(obj->csg3d.id == CSG_SDS ? CSG_SYMMETRICAL_SDS : CSG_SYMMETRICAL, actionMirorSelect, obj);
      obj->csg3d.floatParams[15] = edit3d.mirorThickness;
      for (int i = 0; i < 3; i++) obj->csg3d.intParams[13 + i] = picks[i]->index;
    } else {
      // The indices are put in a vector just because the log function takes one.
      vector3d indices = {(float)picks[0]->index, (float)picks[1]->index, (float)picks[2]->index};
      addVectorModelerLogFile("miror : proceed, ref vertices : ", &indices);
      obj3dDef *mirrored = mirorObj3d(&obj->mesh, &plane, edit3d.mirorThickness);
      if (mirrored) {
        modelerObjFromMesh(&edit3d, NULL, CSG_MESH, "Mirored ", mirrored);
        /* the new object is the selection: undoing removes it */
        edit3dAddUndo(UNDO_ADDED, "Miror object", actionVertexSelect);
      } else {
        modelerWarning("Miror", "The object has too many faces to mirror: no mirrored object was made.", "Ok", NULL,
                       NULL);
      }
    }
  }
  toolEnterAction(actionObjSelect);
  modelerUpdate();
  return 1;
}
