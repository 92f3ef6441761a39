/* The object tools that the menus call: the four default primitives and the deletion of the selected objects. / */
#include "obj3dtool.h"

#include "action3d.h"
#include "edit3d.h"
#include "list.h"
#include "modlog.h"
#include "objops.h"
#include "objprim.h"
#include "undo3d.h"

int obj3dToolAdded(const char *undoLabel) {
  edit3d.editExisting = 0;
  modelerUpdate();
  edit3d.action = actionObjSelect;
  modelerChangeAction();
  edit3dAddUndo(UNDO_ADDED, undoLabel, 0);
  return 1;
}

int addCubeCallback(grObjDef *) {
  addModelerLogFile("object: add cube");
  vector3d size = {10, 10, 10};
  modelerNewCube(&edit3d, &size, 1, 1, 1, NULL);
  return obj3dToolAdded("Add cube");
}

int addCylinderCallback(grObjDef *) {
  addModelerLogFile("object: add cylinder");
  modelerNewCylinder(&edit3d, 10, 10, 1, edit3d.splineRes, 1, 1, NULL);
  return obj3dToolAdded("Add cylinder");
}

int addSphereCallback(grObjDef *) {
  addModelerLogFile("object: add sphere");
  modelerNewSphere(&edit3d, 10, edit3d.splineRes, edit3d.splineRes, NULL);
  return obj3dToolAdded("Add sphere");
}

int addConeCallback(grObjDef *) {
  addModelerLogFile("object: add cone");
  modelerNewCone(&edit3d, 10, 10, edit3d.splineRes, 1, NULL);
  return obj3dToolAdded("Add cone");
}

/* With faces, vertices or edges selected the whole objects holding them
   go: the selection becomes one entry per object before the deletion, so
   that the undo step (which copied those objects) gives back exactly what
   was deleted. */
static void selectWholeObjects(void) {
  listDef *objects = NULL;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (obj && !objInSelected(objects, obj)) addElem(&objects, newSelected3d(obj));
  }
  edit3dEmptySelection(&edit3d);
  edit3d.selection = objects;
  edit3d.selectKind = selKindObject;
}

int del3dObjCallback(grObjDef *) {
  addIntModelerLogFile("object: delete %d objects", nbElem(edit3d.selection));
  edit3dAddUndo(UNDO_DELETED, "Delete object(s)", 0);
  if (edit3d.selectKind != selKindObject) selectWholeObjects();
  delSelected3dObj(&edit3d);
  edit3d.action = actionObjSelect;
  modelerChangeAction();
  modelerUpdate();
  return 1;
}
