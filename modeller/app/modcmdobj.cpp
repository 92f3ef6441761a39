/* The Objects, Effects, Animation and Options menus' commands (objects of fixed parameters or of a dialog, subdivision
 * and mirror conversions, merging near vertices, physical properties, morph targets, mip-mapping, configuration) and
 * the open callbacks that grey the menus' items. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dedge.h"
#include "3dmat.h"
#include "3dmatraw.h"
#include "3drender.h"
#include "3deddraw.h"
#include "3dmddefo.h"
#include "3dmdtool.h"
#include "3dtools.h"
#include "action3d.h"
#include "askstring.h"
#include "blob3d.h"
#include "animwin.h"
#include "cfgwin3d.h"
#include "equation3d.h"
#include "hfieldwin.h"
#include "lsystem.h"
#include "modcmd.h"
#include "modcmdwin.h"
#include "modlog.h"
#include "morph3d.h"
#include "3dmdtobj.h"
#include "objnew.h"
#include "objops.h"
#include "objprim.h"
#include "objselwin.h"
#include "params3d.h"
#include "plantwin.h"
#include "polyedwin.h"
#include "subdiv3d.h"
#include "surfeqwin.h"
#include "txtlstw.h"
#include "undo3d.h"
#include "volint.h"
#include "win3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* --- objects --- */

int addGrid3dCallback(grObjDef *) {
  addModelerLogFile("object: add grid");
  modelerNewGrid(&edit3d, 10.0f, 10.0f, 1, 1, 0, NULL);
  return obj3dToolAdded("Add grid");
}

int addTorus3dCallback(grObjDef *) {
  addModelerLogFile("object: add torus");
  // The spline resolution of the edit state is passed for both of the torus's resolution
  // arguments, so changing that setting changes what this command adds next. The thick sphere and
  // thick torus commands do the same.
  modelerNewTorus(&edit3d, 10.0f, 2.0f, edit3d.splineRes, edit3d.splineRes, NULL);
  return obj3dToolAdded("Add torus");
}

int addThickCube3dCallback(grObjDef *) {
  addModelerLogFile("object: add thick cube");
  vector3d outer = {10, 10, 10}, thickness = {1, 1, 1};
  modelerNewThickCube(&edit3d, &outer, &thickness, 1, 1, 1, NULL);
  return obj3dToolAdded("Add thick cube");
}

int addThickCylinderCallback(grObjDef *) {
  addModelerLogFile("object: add thick cylinder");
  modelerNewThickCylinder(&edit3d, 10.0f, 10.0f, 1.0f, 1.0f, 1, edit3d.splineRes, 1, 1, NULL);
  return obj3dToolAdded("Add thick cylinder");
}

int addThickSphereCallback(grObjDef *) {
  addModelerLogFile("object: add thick sphere");
  modelerNewThickSphere(&edit3d, 10.0f, 1.0f, edit3d.splineRes, edit3d.splineRes, NULL);
  return obj3dToolAdded("Add thick sphere");
}

int addThickCone3dCallback(grObjDef *) {
  addModelerLogFile("object: add thick cone");
  modelerNewThickCone(&edit3d, 10.0f, 10.0f, 2.0f, 1.0f, edit3d.splineRes, 1, NULL);
  return obj3dToolAdded("Add thick cone");
}

int addThickTorus3dCallback(grObjDef *) {
  addModelerLogFile("object: add thick torus");
  modelerNewThickTorus(&edit3d, 10.0f, 2.0f, 1.0f, edit3d.splineRes, edit3d.splineRes, NULL);
  return obj3dToolAdded("Add thick torus");
}

int addBillboardBeam3dCallback(grObjDef *) {
  addModelerLogFile("object: add beam");
  modelerNewBeam(&edit3d);
  return obj3dToolAdded("Add Billboard Beam");
}

/* After a dialog's construction: the object tools become current. */
static void dialogObjectAdded(void) {
  edit3d.action = actionObjSelect;
  modelerChangeAction();
}

int terrain3dCallback(grObjDef *) {
  addModelerLogFile("open heightfiled");
  // A null return means that the window gave no field: the command then ends with the scene, the
  // current tool and the undo list untouched. Otherwise the field belongs to this callback, which
  // frees it once the terrain is built.
  heightfieldDef *field = heightfieldWinOpen(&edit3d, NULL);
  if (!field) return 1;
  modelerNewTerrain(&edit3d, field, 5.0f, NULL);
  freeHeightfield(field);
  dialogObjectAdded();
  // A step of kind UNDO_ADDED is recorded after the object exists, whereas the UNDO_CHANGED steps
  // in this file are recorded before the change they cover. Keep that order when adding commands.
  edit3dAddUndo(UNDO_ADDED, "Add hieghfield", 0);
  return 1;
}

int plant3dCallback(grObjDef *) {
  addModelerLogFile("open l-system");
  // As with the terrain, the definition returned by the window is owned here and freed after the
  // plant is made; null ends the command with nothing added.
  lsystemDef *ls = plantWinOpen(&edit3d, NULL);
  if (!ls) return 1;
  modelerNewPlant(&edit3d, ls, NULL);
  freeLsystem(ls);
  dialogObjectAdded();
  modelerUpdate();
  cmdStateReset();
  edit3dAddUndo(UNDO_ADDED, "Add plant", 0);
  return 1;
}

/* A new object of the mesh named by the base name and the shared counter. */
static void addNumberedObject(int kind, const char *baseName, obj3dDef *mesh) {
  char name[64];
  // The counter advances with each use and is shared by the base names: with the counter at 7, a
  // polygon becomes "Poly 007" and a surface made next "Surface 008". Three digits are a minimum
  // width, so 1000 prints in full, and snprintf cuts a long name to the buffer.
  snprintf(name, sizeof name, "%s%03d", baseName, edit3d.objectCounter++);
  modelerNewObj3d(&edit3d, kind, name, mesh);
}

int texturedPoly2dCallback(grObjDef *) {
  addModelerLogFile("open poly2d");
  // The mesh comes ready from the window and is handed on to the new object; this callback does
  // not free it afterwards.
  obj3dDef *mesh = editPoly2dObjWinOpen("2d polygon");
  if (!mesh) return 1;
  addNumberedObject(14, "Poly ", mesh);
  dialogObjectAdded();
  modelerUpdate();
  cmdStateReset();
  edit3dAddUndo(UNDO_ADDED, "Add Textured polygon", 0);
  return 1;
}

int mathSurface3dCallback(grObjDef *) {
  addModelerLogFile("open math surface");
  equation3dDef *equation = surfaceEquationWinOpen(NULL);
  if (!equation) return 1;
  obj3dDef *mesh = build3dSurface(equation);
  // The equation is needed just for the build, so it is freed before the mesh is tested; that way
  // the failure exit releases it too.
  freeEquation3d(equation);
  if (!mesh) return 1;
  addNumberedObject(15, "Surface ", mesh);
  dialogObjectAdded();
  modelerUpdate();
  return 1;
}

int blob3dCallback(grObjDef *) {
  /* a new blob edit: threshold 0.7, preview at step 15 and off */
  freeObj3d(edit3d.blobPreviewObj);
  // The pointer is cleared together with the free, because edit3d outlives this call and the next
  // start of a blob edit frees whatever the field holds.
  edit3d.blobPreviewObj = NULL;
  edit3d.blobPreview = 0;
  freeBlob(edit3d.blob);
  edit3d.blob = newBlob(0.7f);
  edit3d.blobStep = 15.0f;
  // These two fields drop the link to an object edited earlier, so the spheres placed from now on
  // belong to a new blob and not to that object.
  edit3d.editExisting = 0;
  edit3d.editedObj = NULL;
  edit3d.action = actionBlobAddSphere;
  modelerChangeAction();
  return 1;
}

/* The architectural plan's work buffer: six words, the first 0. */
#define PLAN_BUFFER_WORDS 6

int architectureCallback(grObjDef *) {
  // edit3d owns the plan buffer between calls. Starting the tool again discards the previous plan
  // before a cleared buffer takes its place.
  if (edit3d.planBuffer) gFree(edit3d.planBuffer);
  int *buffer = (int *)gMallocArray(PLAN_BUFFER_WORDS, sizeof(int));
  memset(buffer, 0, PLAN_BUFFER_WORDS * sizeof(int));
  edit3d.planBuffer = buffer;
  edit3d.editExisting = 0;
  edit3d.action = actionArchitecture;
  modelerChangeAction();
  return 1;
}

/* --- the mirror plane --- */

int modeler3dMirorPlane(const editObj3dDef *obj, plane3dDef *plane) {
  // The plane is stored as three vertex indices, in intParams 13, 14 and 15, and not as
  // coordinates. It therefore follows those vertices when they move, and must be worked out again
  // from the mesh at each use.
  const int *index = &obj->csg3d.intParams[13];
  // The indices may date from before an edit that removed vertices, so each is checked against the
  // current point count before it is used to read the array. One bad index refuses the whole
  // plane.
  for (int i = 0; i < 3; i++)
    if (index[i] < 0 || index[i] >= obj->mesh.nbPoints) return 0;
  const vector3d &a = obj->mesh.points[index[0]].local;
  const vector3d &b = obj->mesh.points[index[1]].local;
  const vector3d &c = obj->mesh.points[index[2]].local;
  // Both edges end at b, the second vertex, which is also the point used for the plane's distance
  // below.
  vector3d u = {b.x - a.x, b.y - a.y, b.z - a.z}, v = {b.x - c.x, b.y - c.y, b.z - c.z};
  // The normal is the cross product of u and v, so the order of the vertices decides which way it
  // points. With a = (1,0,0), b = (0,0,0) and c = (0,1,0), u is (-1,0,0), v is (0,-1,0) and n is
  // (0,0,1); swapping a and c gives (0,0,-1).
  vector3d n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  float length = sqrtf(n.x * n.x + n.y * n.y + n.z * n.z);
  // Coinciding or aligned vertices give a zero cross product and define no plane. Returning here
  // also keeps the divisions below from dividing by zero.
  if (length <= 0) return 0;
  n.x /= length;
  n.y /= length;
  n.z /= length;
  // The structure holds more than the two members set here, so the rest is cleared and the caller
  // may pass an uninitialised plane.
  memset(plane, 0, sizeof *plane);
  plane->normal.local = n;
  // The distance follows the convention that a point p lies on the plane when normal · p equals d.
  // Three vertices at z = 5 with normal (0,0,1) give d = 5.
  plane->d = n.x * b.x + n.y * b.y + n.z * b.z;
  return 1;
}

/* The mirrored mesh of a kind-64 or kind-65 object with its edges; null
   when its plane does not fit its mesh. */
static obj3dDef *mirroredMesh(const editObj3dDef *obj) {
  // The object is left unchanged and the result is a separate mesh that the caller must free or
  // move into an object. Callers treat null as a reason to skip the object.
  plane3dDef plane;
  if (!modeler3dMirorPlane(obj, &plane)) return NULL;
  obj3dDef *mirrored = mirorObj3d(&obj->mesh, &plane, obj->csg3d.floatParams[15]);
  if (mirrored) initSegObj3d(mirrored, NULL);
  return mirrored;
}

/* The mesh record moved out of obj into a new record. */
static obj3dDef *takeMesh(editObj3dDef *obj) {
  // This is a move and not a copy: the new record takes over the array pointers of the old one,
  // and the arrays themselves are not duplicated.
  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  *mesh = obj->mesh;
  // Clearing the source leaves a single owner for the arrays; without it, filling or freeing
  // obj->mesh later could release arrays that the new record still uses. The object has no mesh
  // until the caller moves another one in, as both callers do right after.
  memset(&obj->mesh, 0, sizeof obj->mesh);
  return mesh;
}

/* --- subdivision surfaces --- */

static editObj3dDef *firstSelected(void) {
  // The head of the selection list stands for the whole selection in the commands that work on one
  // object. The result is null for an empty selection, and also when the selected entry holds no
  // object.
  return edit3d.selection ? ((selected3dDef *)edit3d.selection->element)->obj : NULL;
}

int sds3dCallback(grObjDef *) {
  addIntModelerLogFile("sds %d 3d objects", nbElem(edit3d.selection));
  // The log gives the size of the whole selection, but the conversion applies to its first object.
  editObj3dDef *obj = firstSelected();
  if (obj) {
    /* the step holds the object as it was, so that undo gives it back */
    edit3dAddUndo(UNDO_CHANGED, "Convert to Subdivsion Surface", 0);
    // Weights left on the vertices and edges would carry over into the new surface, so it starts
    // with all of them at zero.
    for (int i = 0; i < obj->mesh.nbPoints; i++) obj->mesh.points[i].weight = 0;
    for (int i = 0; i < obj->mesh.nbSegments; i++) obj->mesh.segments[i].weight = 0;
    // A mirrored object keeps its mirror by taking the combined kind; an object of another kind
    // becomes a plain subdivision surface.
    csg3dChangeId(obj->csg3d.id == CSG_SYMMETRICAL ? CSG_SYMMETRICAL_SDS : CSG_SDS, 0, obj);
    // This parameter is the number of subdivision passes, read again by sds3dToObjectCallback when
    // it makes the surface permanent. A new surface starts with one.
    obj->csg3d.intParams[0] = 1;
  }
  modelerUpdate();
  return 1;
}

int unsds3dCallback(grObjDef *) {
  addIntModelerLogFile("unsds %d 3d objects", nbElem(edit3d.selection));
  editObj3dDef *obj = firstSelected();
  if (obj && (obj->csg3d.id == CSG_SDS || obj->csg3d.id == CSG_SYMMETRICAL_SDS)) {
    // obj->mesh has been the cage all along, so going back takes no geometry work: the kind
    // changes and the mirror, if there is one, stays.
    obj->csg3d.id = obj->csg3d.id == CSG_SDS ? CSG_MESH : CSG_SYMMETRICAL;
    // The derived mesh was computed for the subdivision kind and no longer matches the object.
    // Clearing the pointer keeps the freed mesh from being used or freed again.
    freeObj3d(obj->derivedMesh);
    obj->derivedMesh = NULL;
  }
  modelerUpdate();
  return 1;
}

/* Kinds of a subdivision object turned into a mesh, keeping its cage. */
#define CSG_SDS_CONVERTED 20
#define CSG_SYMMETRICAL_SDS_CONVERTED 66

// Each selected object is mirrored if its kind asks for it, subdivided as many times as its level
// says, and given the result as its own mesh. The cage goes into csg3d.obj3d, from where
// objectToSds3dCallback can bring it back.
int sds3dToObjectCallback(grObjDef *) {
  if (!edit3d.selection) return 1;
  addIntModelerLogFile("to sds %d 3d objects", nbElem(edit3d.selection));
  int refused = 0;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (!obj) continue;
    int mirrored = obj->csg3d.id == CSG_SYMMETRICAL_SDS;
    // The mirror is applied before subdividing, so the two halves are smoothed as one mesh. The
    // source stays null for an unmirrored object, whose own mesh is then read directly.
    obj3dDef *source = mirrored ? mirroredMesh(obj) : NULL;
    if (mirrored && !source) continue; /* its plane no longer fits its mesh */
    // The first pass stands outside the loop because its input may be the object's own mesh, which
    // must survive as the cage. The loop's inputs are intermediate results, which it can free.
    obj3dDef *result = obj3dSubdivisionSurface(source ? source : &obj->mesh);
    freeObj3d(source);
    // Counting starts at 1 for the pass already done: a level of 3 runs two more here, three in
    // total, while a level of 1 or less runs none. A failed pass leaves result null, which ends
    // the loop.
    for (int pass = 1; result && pass < obj->csg3d.intParams[0]; pass++) {
      obj3dDef *next = obj3dSubdivisionSurface(result);
      // The previous level is freed whether or not the next one could be built, so a failure
      // leaves no intermediate mesh behind.
      freeObj3d(result);
      result = next;
    }
    if (!result) {
      refused = 1; /* a level whose arrays pass one block: the object stays */
      continue;
    }
    // Nothing in the object has been altered up to here, which is what lets a refused object stay
    // as it was. Keep changes to obj below the test of result.
    obj->csg3d.id = mirrored ? CSG_SYMMETRICAL_SDS_CONVERTED : CSG_SDS_CONVERTED;
    freeObj3d(obj->csg3d.obj3d);
    // The cage must be moved out before the result is moved in, or it would be lost. For a
    // mirrored object this is the half mesh, not the mirrored copy that was subdivided.
    obj->csg3d.obj3d = takeMesh(obj);
    obj3dMoveInto(&obj->mesh, result);
    freeObj3d(obj->derivedMesh);
    obj->derivedMesh = NULL;
  }
  if (refused)
    modelerWarning("Subdivision", "An object is too large to subdivide so many times: it is left as it was.", "Ok",
                   NULL, NULL);
  edit3d.action = actionObjSelect;
  modelerChangeAction();
  modelerUpdate();
  return 1;
}

// This reverses sds3dToObjectCallback: the stored cage becomes the mesh again and the subdivided
// one is given up, together with any edit made to it since the conversion.
int objectToSds3dCallback(grObjDef *) {
  if (!edit3d.selection) return 1;
  addIntModelerLogFile("from sds %d 3d objects", nbElem(edit3d.selection));
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (!obj || (obj->csg3d.id != CSG_SDS_CONVERTED && obj->csg3d.id != CSG_SYMMETRICAL_SDS_CONVERTED)) continue;
    if (obj->csg3d.obj3d) {
      obj3dMoveInto(&obj->mesh, obj->csg3d.obj3d);
      // The record has been moved into obj->mesh, so the pointer is dropped without a free;
      // keeping it would give the same mesh two owners.
      obj->csg3d.obj3d = NULL;
      obj->csg3d.id = obj->csg3d.id == CSG_SDS_CONVERTED ? CSG_SDS : CSG_SYMMETRICAL_SDS;
    } else {
      // With no cage stored there is no surface to return to, so the object keeps its present mesh
      // and becomes an ordinary one.
      obj->csg3d.id = CSG_MESH;
    }
  }
  edit3d.action = actionObjSelect;
  modelerChangeAction();
  modelerUpdate();
  return 1;
}

/* --- mirrors --- */

int symmetrical3dRemoveCallback(grObjDef *) {
  addIntModelerLogFile("remove symmetrical for %d 3d objects", nbElem(edit3d.selection));
  // Removing a mirror changes the kind and nothing else. obj->mesh holds just the modelled half,
  // so the reflected half disappears without any geometry being edited, and a subdivided object
  // remains a subdivision surface.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (!obj) continue;
    if (obj->csg3d.id == CSG_SYMMETRICAL_SDS)
      obj->csg3d.id = CSG_SDS;
    else if (obj->csg3d.id == CSG_SYMMETRICAL)
      obj->csg3d.id = CSG_MESH;
  }
  edit3d.action = actionObjSelect;
  modelerChangeAction();
  modelerUpdate();
  return 1;
}

/* The history record of a made-permanent mirror. */
#define MIROR_HISTORY_ACTION 13

// The reflected half becomes real geometry here, in contrast to symmetrical3dRemoveCallback, which
// drops it. The construction record is replaced by a fresh one whose history holds the old record
// and the half mesh.
int symmetrical3dToObjectCallback(grObjDef *) {
  if (!edit3d.selection) return 1;
  addIntModelerLogFile("symmetrical to object for %d 3d objects", nbElem(edit3d.selection));
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (!obj || (obj->csg3d.id != CSG_SYMMETRICAL && obj->csg3d.id != CSG_SYMMETRICAL_SDS)) continue;
    // The mirrored mesh is built first, while the plane's vertex indices still refer to the half
    // mesh. If that fails, the object is skipped before anything in it has changed.
    obj3dDef *mirrored = mirroredMesh(obj);
    if (!mirrored) continue;
    // The new kind is read now because the record it depends on is freed and initialised again
    // below.
    int kind = obj->csg3d.id == CSG_SYMMETRICAL_SDS ? CSG_SDS : CSG_MESH;
    /* the record as it was becomes the only history, holding the half mesh */
    csg3dDef *copy = csg3dDup(&obj->csg3d);
    // The duplicate's own stored mesh gives way to the half mesh, so the history entry keeps the
    // geometry that the mirror was made from.
    freeObj3d(copy->obj3d);
    copy->obj3d = takeMesh(obj);
    obj3dMoveInto(&obj->mesh, mirrored);
    freeCsg3d(&obj->csg3d);
    // The name is taken from the duplicate, since the object's own record, and its name with it,
    // has just been freed.
    csg3dInit(&obj->csg3d, kind, copy->name);
    // The history takes the duplicate over, so it must not be freed here.
    csg3dAddHistory(&obj->csg3d, copy);
    obj->csg3d.changeAction = MIROR_HISTORY_ACTION;
    freeObj3d(obj->derivedMesh);
    obj->derivedMesh = NULL;
    // The mesh now covers both sides of the plane, so the measures kept for the half are out of
    // date.
    editObj3dCenterMax(obj);
  }
  edit3d.action = actionObjSelect;
  modelerChangeAction();
  modelerUpdate();
  return 1;
}

/* --- other effects --- */

int recompute3dNormalsCallback(grObjDef *) {
  int refused = 0;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    // A refusal is remembered and the loop goes on, so the remaining objects still get their
    // normals and a single warning covers them all.
    if (obj && !matSmoothObj3d(&obj->mesh)) refused = 1;
  }
  if (refused)
    modelerWarning("Normals", "An object has too many corners for its normals: it is left as it was.", "Ok", NULL,
                   NULL);
  modelerUpdate();
  return 1;
}

int simplify3dCallback(grObjDef *) { return simplify3dObjCallback(); }

int roundVertexToGridCallback(grObjDef *) {
  if (!edit3d.selection) return 1;
  // The step is recorded before the loop because the old positions cannot be worked out again once
  // they are rounded.
  edit3dAddUndo(UNDO_CHANGED, "Vertices to grid", 0);
  /* the grid steps are the edit state's, which every view shares: a view
     record on it stands for the last one shown */
  ed3dDrawDef draw = ed3dDrawDef();
  // The rounding function expects a view object, so one is put together on the stack with just the
  // edit state filled in. It must not be kept beyond this call.
  draw.edit = &edit3d;
  grUserDef viewObject = grUserDef();
  viewObject.data = &draw;
  const grObjDef *view = &viewObject;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (!obj) continue;
    for (int i = 0; i < obj->mesh.nbPoints; i++) {
      vector3d *v = &obj->mesh.points[i].local;
      // ed3ddrawToGrid changes an array of three floats in place, hence the copy out of the vector
      // and back.
      float p[3] = {v->x, v->y, v->z};
      ed3ddrawToGrid(view, p);
      *v = vector3d{p[0], p[1], p[2]};
    }
    // Moving the vertices makes the normals, the bounding sphere and the object's centre and
    // extent stale. They are redone once per object, after its last vertex.
    initObj3dNormal(&obj->mesh);
    initObj3dBoundingSphere(&obj->mesh);
    editObj3dCenterMax(obj);
  }
  modelerUpdate();
  return 1;
}

/* The Modifier submenu: the deformers' starts. */
int modeler3dBlendDeformerCallback(grObjDef *) {
  startBlendDeformer();
  return 1;
}
int modeler3dTwistDeformerCallback(grObjDef *) {
  startTwistDeformer();
  return 1;
}
int modeler3dStretchDeformerCallback(grObjDef *) {
  startStretchDeformer();
  return 1;
}
int modeler3dShearDeformerCallback(grObjDef *) {
  startShearDeformer();
  return 1;
}
int modeler3dTubeDeformerCallback(grObjDef *) {
  startTubeDeformer();
  return 1;
}
int modeler3dFreeDeformerCallback(grObjDef *) {
  startFreeDeformer();
  return 1;
}

int modeler3dCleanHistoryCallback(grObjDef *) {
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (obj) csg3dCleanHistory(obj);
  }
  return 1;
}

// No undo step is recorded here, so a caller that wants the merge to be undoable must add one
// first, as remove3dNearVerticesCallback does.
void modeler3dMergeNearVertices(float distance) {
  addFfvalModelerLogFile("vertex: merge near vertex, dis = %g", distance);
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (!obj) continue;
    removeSmallEdges(&obj->mesh, distance);
    // After the merge the mesh no longer follows from the parameters of its former kind, so the
    // object becomes a plain mesh.
    csg3dChangeId(CSG_MESH, 0, obj);
  }
}

int remove3dNearVerticesCallback(grObjDef *) {
  if (edit3d.selection) {
    edit3dAddUndo(UNDO_CHANGED, "merge near vertices", actionVertexSelect);
    char value[32];
    // The horizontal grid step is offered as the default distance; a step of 0.5 appears as "0.5".
    snprintf(value, sizeof value, "%g", edit3d.gridStepX);
    const char *answer = askString("Merge Vertices", "Minimum distance between two vertices to be merged : ", value);
    // atof does not report errors: text that does not begin with a number gives a distance of 0.
    modeler3dMergeNearVertices((float)atof(answer));
  }
  // The object tool becomes current even with an empty selection, when no question is asked.
  edit3d.action = actionObjSelect;
  modelerChangeAction();
  return 1;
}

// Writes the report into the caller's buffer and returns 1, or returns 0 without touching the
// buffer when the mass properties cannot be computed.
int modeler3dPhysicText(const editObj3dDef *obj, char *out, int size) {
  massPropertiesDef *p = obj3dMassProperties(&obj->mesh, 1.0f);
  if (!p) return 0;
  // This points into p, so the tensor has to be printed before p is freed.
  const float(*t)[3] = p->inertia;
  // snprintf never writes past size and returns the length the full text would have had. A report
  // cut short by a small buffer therefore still counts as written.
  int written =
      snprintf(out, (size_t)size,
               "Object : %s\nMass   : %.4g\nCenter : (%.4g, %.4g, %.4g)\n"
               "         |%.4g, %.4g, %.4g|\n"
               "Tensor = |%.4g, %.4g, %.4g|\n"
               "         |%.4g, %.4g, %.4g|\n",
               obj->csg3d.name ? obj->csg3d.name : "", p->mass, p->centre.local.x, p->centre.local.y, p->centre.local.z,
               t[0][0], t[0][1], t[0][2], t[1][0], t[1][1], t[1][2], t[2][0], t[2][1], t[2][2]);
  gFree(p);
  return written > 0;
}

int physicProperties3dCallback(grObjDef *) {
  editObj3dDef *obj = firstSelected();
  if (!obj) return 1;
  addModelerLogFile("compute physical properties");
  char text[1024];
  if (modeler3dPhysicText(obj, text, (int)sizeof text)) modelerWarning("Object Properties", text, "Ok", NULL, NULL);
  return 1;
}

int project3dObjectCallback(grObjDef *) {
  editObj3dDef *obj = firstSelected();
  // The same window serves two commands, told apart by the last argument: 1 here for projecting, 0
  // in set3dMorphingTargetCallback.
  if (obj) objSelWinOpen(obj, 1);
  return 1;
}

/* --- animation --- */

int animation3dCallback(grObjDef *) {
  if (win3d.initialised) setDrawWindow(win3d.window.id);
  // The animation window takes its width from the state bar; until that has a width, the main
  // window's starting width is used.
  animWinOpen(win3d.stateBar.width > 0 ? win3d.stateBar.width : WIN3D_START_WIDTH);
  return 1;
}

int boneAnimation3dCallback(grObjDef *) {
  edit3d.action = actionBoneSelect;
  modelerChangeAction();
  return 1;
}

// Faces, vertices and edges count as well as whole objects, since selecting them still means
// working on an object. Lights and cameras do not.
static int objectKind(edit3dSelectKind kind) {
  return kind == selKindObject || kind == selKindFace || kind == selKindVertex || kind == selKindEdge;
}

int morph3dTargetCallback(grObjDef *) {
  if (!objectKind(edit3d.selectKind)) return 1;
  editObj3dDef *obj = firstSelected();
  if (obj) {
    edit3d.morphObj = obj;
    /* the local positions become the rest shape the morph preview starts from */
    for (int i = 0; i < obj->mesh.nbPoints; i++) obj->mesh.points[i].world = obj->mesh.points[i].local;
    // The preview begins with the object's first morph target, or with none when it has no targets
    // yet.
    edit3d.morphTarget = obj->nbMorphTargets > 0 ? obj->morphTargets[0] : NULL;
  }
  edit3d.action = actionMorph;
  modelerChangeAction();
  modelerUpdate();
  return 1;
}

int set3dMorphingTargetCallback(grObjDef *) {
  editObj3dDef *obj = firstSelected();
  if (obj) objSelWinOpen(obj, 0);
  return 1;
}

/* --- options --- */

int mipmap3dCallback(grObjDef *) {
  lib3d.mipmap = !lib3d.mipmap;
  addIntModelerLogFile("midmap set to : %d", lib3d.mipmap);
  // The message is skipped while the main window is not built, but the setting itself changes all
  // the same.
  cmdStateMessage(lib3d.mipmap ? "midmap on" : "midmap off");
  modelerUpdate();
  return 1;
}

int modeler3dCfgCallback(grObjDef *) {
  modelerCfgWinOpen(win3d.views, WIN3D_NB_VIEWS, win3d.window.id);
  return 1;
}

/* --- menu open callbacks --- */

/* Sets the kind of every item of the list whose callback is fn. */
static void setKind(menuItemDef *items, int count, grCallbackFn fn, int kind) {
  for (int i = 0; i < menuItemCount(count); i++)
    if (items[i].callback == fn) items[i].kind = kind;
}

/* Sets the kind of every item but the separators, which have no kind to show. */
static void setAllKinds(menuItemDef *items, int count, int kind) {
  for (int i = 0; i < menuItemCount(count); i++)
    if (items[i].text && items[i].text[0]) items[i].kind = kind;
}

static int enabled(int flag) { return flag ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED; }

void objectMenuOpen3dCallback(menuDef *menu) {
  edit3dSelectKind k = edit3d.selectKind;
  int kind = enabled(k == selKindObject || k == selKindFace || k == selKindVertex || k == selKindLight ||
                     k == selKindCamera || k == selKindEdge);
  // One state applies to the whole menu: all the entries can be used while the selection kind is
  // one of those above, and none otherwise.
  setAllKinds(menu->items, menu->nbItems, kind);
  for (int i = 0; i < menuItemCount(menu->nbItems); i++) {
    popupMenuDef *sub = menu->items[i].subMenu;
    if (!sub) continue;
    menu->items[i].kind = kind;
    // The thick objects' submenu keeps its own item states; just the entry that opens it follows
    // the selection kind.
    if (sub != &win3d.thickBaseObjectsMenu) setAllKinds(sub->items, sub->nbItems, kind);
  }
}

void editMenuOpen3dCallback(menuDef *menu) {
  static const grCallbackFn needSelection[] = {translate3dCallback, rotate3dCallback,      scale3dCallback,
                                               scaleXYZ3dCallback,  center3dCallback,      invert3dCallback,
                                               fixNormal3dCallback, cut3dCallback,         copy3dCallback,
                                               del3dCallback,       showAllFaces3dCallback};
  int selected = enabled(edit3d.selection != NULL);
  for (grCallbackFn fn : needSelection) setKind(menu->items, menu->nbItems, fn, selected);
  setKind(menu->items, menu->nbItems, undo3dLevelCallback, enabled(edit3d.undoCount > 0));
  int a = edit3d.action;
  // Paste looks at the clipboard of the current tool family, each family taking 16 consecutive
  // action codes. With actionShapeSelect + 5 the copied shapes decide, with a curve tool the
  // copied curve, and with any other tool the copied object.
  int filled = a >= actionShapeSelect && a < actionShapeSelect + 16       ? edit3d.copyShapes != NULL
               : a >= actionCurve3dSelect && a < actionCurve3dSelect + 16 ? edit3d.copyCurve != NULL
                                                                          : edit3d.copyObj != NULL;
  setKind(menu->items, menu->nbItems, past3dCallback, enabled(filled));
}

void effectMenuOpen3dCallback(menuDef *menu) {
  menuItemDef *items = menu->items;
  int count = menu->nbItems;
  // Everything is greyed first and the code below enables what applies, so a new entry stays
  // greyed until it is given a rule here.
  setAllKinds(items, count, MENU_ITEM_DISABLED);
  // Selections of another kind count as zero objects, so selected faces or vertices do not enable
  // the object effects.
  int objects = edit3d.selectKind == selKindObject ? nbElem(edit3d.selection) : 0;
  if (objects > 0) {
    static const grCallbackFn anyObjects[] = {reinit3dCallback,
                                              recompute3dNormalsCallback,
                                              modeler3dCleanHistoryCallback,
                                              remove3dNearVerticesCallback,
                                              simplify3dCallback,
                                              roundVertexToGridCallback,
                                              emptyCallback};
    for (grCallbackFn fn : anyObjects) setKind(items, count, fn, MENU_ITEM_NORMAL);
    if (objects == 1) {
      setKind(items, count, decimation3dCallback, MENU_ITEM_NORMAL);
      setKind(items, count, physicProperties3dCallback, MENU_ITEM_NORMAL);
      // An entry without an object gives kind 0, which keeps the tests below from following a null
      // pointer.
      int id = firstSelected() ? firstSelected()->csg3d.id : 0;
      // The three branches exclude each other: a live surface can be undone or made permanent, a
      // converted one can go back to its cage, and any other kind can become a surface.
      if (id == CSG_SDS || id == CSG_SYMMETRICAL_SDS) {
        setKind(items, count, unsds3dCallback, MENU_ITEM_NORMAL);
        setKind(items, count, sds3dToObjectCallback, MENU_ITEM_NORMAL);
      } else if (id == CSG_SDS_CONVERTED || id == CSG_SYMMETRICAL_SDS_CONVERTED) {
        setKind(items, count, objectToSds3dCallback, MENU_ITEM_NORMAL);
      } else {
        setKind(items, count, sds3dCallback, MENU_ITEM_NORMAL);
      }
      // This test is separate from the chain above because a kind can belong to both:
      // CSG_SYMMETRICAL_SDS gets the two surface commands and the two mirror commands.
      if (id == CSG_SYMMETRICAL || id == CSG_SYMMETRICAL_SDS) {
        setKind(items, count, symmetrical3dRemoveCallback, MENU_ITEM_NORMAL);
        setKind(items, count, symmetrical3dToObjectCallback, MENU_ITEM_NORMAL);
      }
    }
  }
  /* the Modifier submenu follows its entry */
  setAllKinds(win3d.modifierMenu.items, win3d.modifierMenu.nbItems,
              objects > 0 ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED);
  /* projecting needs a selected object to project */
  setKind(items, count, project3dObjectCallback, enabled(firstSelected() != NULL));
  // This entry does not depend on the selection, so it is enabled again after the general greying.
  setKind(items, count, convertToPatchCallback, MENU_ITEM_NORMAL);
}

void materialMenuOpen3dCallback(menuDef *menu) {
  setAllKinds(menu->items, menu->nbItems, enabled(objectKind(edit3d.selectKind)));
}

int projector3dCallback(grObjDef *) {
  editObj3dDef *obj = edit3d.selection ? ((selected3dDef *)edit3d.selection->element)->obj : NULL;
  if (!obj) {
    modelerWarning("Texture Projector", "Please, select an Object.", "Ok", NULL, NULL);
    return 1;
  }
  // The tool edits projections that already exist and creates none, so an object without any is
  // refused before the current tool is changed.
  if (obj->nbTextureProjections < 1) {
    modelerWarning("Texture Projector", "There is no texture Projector associated with the selected object.", "Ok",
                   NULL, NULL);
    return 1;
  }
  edit3d.projObj = obj;
  edit3d.action = actionTextureProj;
  modelerChangeAction();
  modelerUpdate();
  return 1;
}

int viewTextureList3dCallback(grObjDef *) {
  cmdReleaseQuickBar();
  textureListWinOpen(NULL);
  return 1;
}

int rawMaterial3dCallback(grObjDef *) {
  cmdReleaseQuickBar();
  rawMaterialWinOpen(&defaultMat);
  // The default material may have changed in the window, and objects can depend on it for their
  // smoothing, so the normals of all scene objects are computed again and not just those of the
  // selection.
  for (listDef *node = edit3d.objects; node; node = node->next) matSmoothObj3d(&((editObj3dDef *)node->element)->mesh);
  win3dUpdateParams();
  return 1;
}
