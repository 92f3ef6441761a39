/* The tools toolbox: its table, the whole-object modifiers, the plane-picking starts, the mirror and deformer entries,
 * pivot editing and re-editing by construction kind. */
#include "3dmdtool.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "3dmath.h"
#include "3dmddefo.h"
#include "3dmdtobj.h"
#include "3dtools.h"
#include "blob3d.h"
#include "csg3d.h"
#include "hfieldwin.h"
#include "list.h"
#include "meshface.h"
#include "modlog.h"
#include "objnew.h"
#include "objops.h"
#include "objprim.h"
#include "plantwin.h"
#include "toolframe.h"
#include "undo3d.h"
#include "zkmem.h"

modif3dDialogsDef modif3dDialogs = {heightfieldWinOpen, plantWinOpen, chooseDeformersWinOpen};

static int enterAction(int action) {
  edit3d.action = action;
  modelerChangeAction();
  return 1;
}

static int backToTools(void) { return enterAction(actionToolSelect); }

static editObj3dDef *firstObject(void) {
  return edit3d.selection ? ((selected3dDef *)edit3d.selection->element)->obj : NULL;
}

/* The objects a tool works on, each once, in selection order: every
   selected object in the object selection kind, the first entry's object in
   the others. A new list whose nodes the caller frees. */
static listDef *targetObjects(void) {
  listDef *objects = NULL;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (obj && !elemInList(&objects, obj)) addElemAtEnd(&objects, obj);
    if (edit3d.selectKind != selKindObject) break;
  }
  return objects;
}

/* After a tool replaced the faces of obj's mesh: entries naming obj point
   at its first face, so that none keeps a face the mesh lost. */
static void repointEntries(const editObj3dDef *obj) {
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    if (entry->obj == obj) entry->face = obj->mesh.nbFaces > 0 ? obj->mesh.faces : NULL;
  }
}

/* Runs change on each target object; converted objects become edited
   meshes. Then redraw and back to the tools toolbox. */
static int eachObject(void (*change)(editObj3dDef *obj, const void *data), const void *data, int convert) {
  listDef *objects = targetObjects();
  for (listDef *o = objects; o; o = o->next) {
    editObj3dDef *obj = (editObj3dDef *)o->element;
    change(obj, data);
    if (convert) csg3dChangeId(CSG_MESH, 0, obj);
    repointEntries(obj);
  }
  freeList(&objects);
  modelerRedraw();
  return backToTools();
}

/* --- selection and pivot --- */

int toolSelectCallback(void) { return backToTools(); }

int pivot3dObjCallback(void) {
  if (!edit3d.selection) return 1;
  while (edit3d.selection->next) freeSelectedElem(rmNthElem(&edit3d.selection, 1));
  return enterAction(actionObjPivot);
}

/* --- mirrors and turns --- */

/* The centre the object tools turn and mirror about: the pivot of an only
   selected object, else the barycentre of the selection. */
static vector3d selectionCentre(void) {
  vector3d c;
  const selected3dDef *only = (const selected3dDef *)edit3d.selection->element;
  if (!edit3d.selection->next && only->obj)
    c = only->obj->pivot.local;
  else
    computeBarycenter(&c);
  return c;
}

/* One row per mirror and turn: the axis, the log line and the undo label. */
typedef struct {
  int axis;
  const char *log;
  const char *undo;
} objAxisToolDef;

static const objAxisToolDef symmetryTools[3] = {
    {0, "tools: yz symetry", "yz symmetry"},
    {1, "tools: xz symetry", "xz symmetry"},
    {2, "tools: xy symetry", "xy symmetry"},
};
static const objAxisToolDef rotationTools[3] = {
    {0, "tools: 45 deg x rotation", "x rotation"},
    {1, "tools: 45 deg y rotation", "y rotation"},
    {2, "tools: 45 deg z rotation", "z rotation"},
};

typedef struct {
  int axis;
  vector3d centre;
} axisChangeDef;

static void mirrorObject(editObj3dDef *obj, const void *data) {
  const axisChangeDef *a = (const axisChangeDef *)data;
  obj3dSymetry(obj, a->axis, a->axis == 0 ? a->centre.x : a->axis == 1 ? a->centre.y : a->centre.z);
}

static void turnObject(editObj3dDef *obj, const void *data) {
  const axisChangeDef *a = (const axisChangeDef *)data;
  editObj3dRotate(obj, a->axis == 0 ? 45 : 0, a->axis == 1 ? 45 : 0, a->axis == 2 ? 45 : 0, &a->centre);
}

static int objAxisTool(const objAxisToolDef *tool, int mirror) {
  if (!edit3d.selection) return backToTools();
  addModelerLogFile(tool->log);
  edit3dAddUndo(UNDO_CHANGED, tool->undo, actionObjSelect);
  axisChangeDef change = {tool->axis, selectionCentre()};
  return eachObject(mirror ? mirrorObject : turnObject, &change, 0);
}

int yzSymetry3dObjCallback(void) { return objAxisTool(&symmetryTools[0], 1); }
int xzSymetry3dObjCallback(void) { return objAxisTool(&symmetryTools[1], 1); }
int xySymetry3dObjCallback(void) { return objAxisTool(&symmetryTools[2], 1); }
int yzRotation3dObjCallback(void) { return objAxisTool(&rotationTools[0], 0); }
int xzRotation3dObjCallback(void) { return objAxisTool(&rotationTools[1], 0); }
int xyRotation3dObjCallback(void) { return objAxisTool(&rotationTools[2], 0); }

/* --- perturbation, triangulation, subdivision --- */

static void perturbObject(editObj3dDef *obj, const void *data) { editObj3dPerturb(obj, *(const float *)data); }

int perturbFaces3dObjCallback(void) {
  if (!edit3d.selection) return backToTools();
  const char *answer = obj3dDialogs.askString("Perturbation", "Maximum perturbation :", "1.0");
  float amplitude = answer ? (float)atof(answer) : 0.0f;
  addFfvalModelerLogFile("tools: perturb %g", amplitude);
  edit3dAddUndo(UNDO_CHANGED, "perturbation", actionObjSelect);
  return eachObject(perturbObject, &amplitude, 1);
}

static void triangulateObject(editObj3dDef *obj, const void *) {
  if (!editObj3dTriangulate(obj))
    modelerWarning("Triangulate", "The object has too many faces' corners to triangulate: it is left as it was.", "Ok",
                   NULL, NULL);
}
static void quadrangulateObject(editObj3dDef *obj, const void *) { editObj3dTriangleAndQuadrangle(obj); }

int triangulate3dObjCallback(void) {
  if (!edit3d.selection) return backToTools();
  int answer =
      modelerWarning("Triangulate", "Convert 3d Object faces to :", "Triangles", "Triangles and Quandrangles", NULL);
  if (answer == 1) {
    addModelerLogFile("tools: triangulate");
    edit3dAddUndo(UNDO_CHANGED, "Triangulate object", actionObjSelect);
    return eachObject(triangulateObject, NULL, 1);
  }
  addModelerLogFile("tools: triangle and quadrangle");
  edit3dAddUndo(UNDO_CHANGED, "Tri & quandrangle faces", actionObjSelect);
  return eachObject(quadrangulateObject, NULL, 1);
}

static void smoothObject(editObj3dDef *obj, const void *) {
  if (!obj->mesh.segments) initSegObj3d(&obj->mesh, NULL); /* the step reads the edge list */
  if (smoothObj3d(&obj->mesh) < 0)
    modelerWarning("Smooth", "The object has too many faces' corners to smooth: it is left as it was.", "Ok", NULL,
                   NULL);
  editObj3dCenterMax(obj);
}

int smooth3dObjCallback(void) {
  if (!edit3d.selection) return backToTools();
  addModelerLogFile("tools: smooth");
  edit3dAddUndo(UNDO_CHANGED, "Smooth object", actionObjSelect);
  return eachObject(smoothObject, NULL, 1);
}

/* --- merging coplanar faces --- */

/* Merges faces lo < hi of the mesh through merge3dFaces on a mesh of those
   two faces alone, so that the cost is the two outlines' and not the whole
   mesh's. The merged outline goes to lo; hi is left without corners for
   the pass to drop. 1 when merged. */
static int mergePair(obj3dDef *mesh, int lo, int hi) {
  face3dDef pair[2] = {mesh->faces[lo], mesh->faces[hi]};
  obj3dDef view;
  memset(&view, 0, sizeof view);
  view.nbPoints = mesh->nbPoints;
  view.points = mesh->points;
  view.nbFaces = 2;
  view.faces = pair;
  if (!merge3dFaces(&view, 0, 1)) return 0; /* the outlines may start elsewhere: same faces */
  mesh->faces[lo] = pair[0];
  face3dDef *gone = &mesh->faces[hi]; /* its arrays went with the view's second face */
  gone->nbPoints = 0;
  gone->points = NULL;
  gone->normals = NULL;
  gone->texturePos = NULL;
  return 1;
}

/* An edge's subdivision weight, kept across the rebuild of the edge list. */
typedef struct {
  int p1, p2, weight;
} edgeWeightDef;

static int compareEdgeWeights(const void *a, const void *b) {
  const edgeWeightDef *x = (const edgeWeightDef *)a, *y = (const edgeWeightDef *)b;
  if (x->p1 != y->p1) return x->p1 < y->p1 ? -1 : 1;
  return x->p2 < y->p2 ? -1 : x->p2 > y->p2;
}

/* The weighted edges of the mesh sorted by vertex pair (*count of them),
   none when no edge is weighted. */
static edgeWeightDef *keepWeights(const obj3dDef *mesh, int *count) {
  *count = 0;
  for (int s = 0; s < mesh->nbSegments; s++) *count += mesh->segments[s].weight != 0;
  if (*count == 0) return NULL;
  edgeWeightDef *kept = (edgeWeightDef *)gMallocArray(*count, sizeof(edgeWeightDef));
  int k = 0;
  for (int s = 0; s < mesh->nbSegments; s++)
    if (mesh->segments[s].weight) kept[k++] = {mesh->segments[s].p1, mesh->segments[s].p2, mesh->segments[s].weight};
  qsort(kept, (size_t)k, sizeof *kept, compareEdgeWeights);
  return kept;
}

static void restoreWeights(obj3dDef *mesh, edgeWeightDef *kept, int count) {
  if (!kept) return;
  for (int s = 0; s < mesh->nbSegments; s++) {
    edgeWeightDef key = {mesh->segments[s].p1, mesh->segments[s].p2, 0};
    const edgeWeightDef *found =
        (const edgeWeightDef *)bsearch(&key, kept, (size_t)count, sizeof key, compareEdgeWeights);
    if (found) mesh->segments[s].weight = (unsigned char)found->weight;
  }
  gFree(kept);
}

/* Two faces sharing edges: the candidates of a pass. The merges of a pass
   are tried along the longest shared runs first, then by the direction of
   the run, then by its place, so that neighbours grow alike (a grid merges
   into aligned rectangles, not a pinwheel that no convex merge can undo). */
typedef struct {
  int lo, hi;     /* the faces, lo < hi */
  float length;   /* of the shared edges */
  int dir[3];     /* a shared edge's direction, sign made canonical, in thousandths */
  long at[3];     /* the least midpoint of the shared edges, quantised */
  long lengthKey; /* the length quantised for the order */
} mergePairDef;

static int comparePairFaces(const void *a, const void *b) {
  const mergePairDef *x = (const mergePairDef *)a, *y = (const mergePairDef *)b;
  if (x->lo != y->lo) return x->lo < y->lo ? -1 : 1;
  return x->hi < y->hi ? -1 : x->hi > y->hi;
}

static int compareAt(const long *a, const long *b) {
  for (int k = 0; k < 3; k++)
    if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
  return 0;
}

static int comparePairOrder(const void *a, const void *b) {
  const mergePairDef *x = (const mergePairDef *)a, *y = (const mergePairDef *)b;
  if (x->lengthKey != y->lengthKey) return x->lengthKey > y->lengthKey ? -1 : 1;
  for (int k = 0; k < 3; k++)
    if (x->dir[k] != y->dir[k]) return x->dir[k] < y->dir[k] ? -1 : 1;
  int at = compareAt(x->at, y->at);
  return at ? at : comparePairFaces(a, b);
}

/* The pairs of distinct faces of the edge list, each once with the summed
   length of their shared edges, in the order of the pass (*count of them;
   none when there is none). */
static mergePairDef *mergeCandidates(const obj3dDef *mesh, int *count) {
  const int nbFaces = mesh->nbFaces;
  mergePairDef *pairs = NULL;
  int n = 0;
  vector3d lo, hi;
  obj3dExtent(mesh, &lo, &hi);
  float span = fmaxf(hi.x - lo.x, fmaxf(hi.y - lo.y, hi.z - lo.z));
  const float unit = span > 0 ? span * 1e-5f : 1.0f;
  for (int s = 0; s < mesh->nbSegments; s++) {
    const segmentDef *edge = &mesh->segments[s];
    long a = edge->face1 - mesh->faces, b = edge->face2 - mesh->faces;
    if (a < 0 || b < 0 || a >= nbFaces || b >= nbFaces || a == b) continue;
    if (edge->p1 < 0 || edge->p2 < 0 || edge->p1 >= mesh->nbPoints || edge->p2 >= mesh->nbPoints) continue;
    if (!pairs) pairs = (mergePairDef *)gMallocArray(mesh->nbSegments, sizeof(mergePairDef));
    mergePairDef *p = &pairs[n++];
    p->lo = (int)(a < b ? a : b);
    p->hi = (int)(a < b ? b : a);
    const vector3d &e1 = mesh->points[edge->p1].local, &e2 = mesh->points[edge->p2].local;
    p->at[0] = lrintf((e1.x + e2.x) / 2 / unit);
    p->at[1] = lrintf((e1.y + e2.y) / 2 / unit);
    p->at[2] = lrintf((e1.z + e2.z) / 2 / unit);
    vector3d d;
    vectorSub(&d, &e2, &e1);
    p->length = vectorLen(&d);
    if (p->length > 0) vectorScale(&d, 1.0f / p->length);
    float sign = d.x < -1e-6f || (d.x <= 1e-6f && (d.y < -1e-6f || (d.y <= 1e-6f && d.z < 0))) ? -1.0f : 1.0f;
    p->dir[0] = (int)lrintf(d.x * sign * 1000);
    p->dir[1] = (int)lrintf(d.y * sign * 1000);
    p->dir[2] = (int)lrintf(d.z * sign * 1000);
  }
  *count = 0;
  if (!n) return NULL;
  /* one record per pair of faces: the lengths summed, the least midpoint */
  qsort(pairs, (size_t)n, sizeof *pairs, comparePairFaces);
  int k = 0;
  float longest = 0;
  for (int i = 0; i < n; i++) {
    if (k > 0 && pairs[k - 1].lo == pairs[i].lo && pairs[k - 1].hi == pairs[i].hi) {
      pairs[k - 1].length += pairs[i].length;
      if (compareAt(pairs[i].at, pairs[k - 1].at) < 0) memcpy(pairs[k - 1].at, pairs[i].at, sizeof pairs[i].at);
    } else {
      pairs[k++] = pairs[i];
    }
    if (pairs[k - 1].length > longest) longest = pairs[k - 1].length;
  }
  for (int i = 0; i < k; i++) pairs[i].lengthKey = longest > 0 ? lrintf(pairs[i].length / longest * 1e5f) : 0;
  qsort(pairs, (size_t)k, sizeof *pairs, comparePairOrder);
  *count = k;
  return pairs;
}

/* One pass: each pair of neighbours once, each face in at most one merge
   (so that faces grow evenly and no outline grows long within a pass).
   The merged faces leave the array in place (earlier faces keep their
   addresses) and the edge list is rebuilt once. Returns the faces merged
   away. */
static int mergePass(obj3dDef *mesh, progress3dFunc progress) {
  const int nbFaces = mesh->nbFaces;
  int nbPairs;
  mergePairDef *pairs = nbFaces >= 2 ? mergeCandidates(mesh, &nbPairs) : NULL;
  if (!pairs) return 0;
  enum { faceFree = 0, faceMerged = 1, faceGone = 2 };
  unsigned char *state = (unsigned char *)gMalloc(nbFaces);
  memset(state, faceFree, (size_t)nbFaces);
  int merged = 0;
  for (int i = 0; i < nbPairs; i++) {
    const mergePairDef *p = &pairs[i];
    if (!state[p->lo] && !state[p->hi] && mergePair(mesh, p->lo, p->hi)) {
      state[p->lo] = faceMerged;
      state[p->hi] = faceGone;
      merged++;
    }
    if (progress) progress(i, nbPairs);
  }
  gFree(pairs);
  if (merged) {
    int k = 0;
    for (int f = 0; f < nbFaces; f++)
      if (state[f] != faceGone) mesh->faces[k++] = mesh->faces[f];
    mesh->nbFaces = k;
    int weighted;
    edgeWeightDef *kept = keepWeights(mesh, &weighted);
    initSegObj3d(mesh, NULL);
    restoreWeights(mesh, kept, weighted);
  }
  gFree(state);
  return merged;
}

int obj3dMergeCoplanar(obj3dDef *mesh, progress3dFunc progress) {
  if (!mesh) return 0;
  if (!mesh->segments && mesh->nbFaces > 1) initSegObj3d(mesh, NULL);
  int total = 0;
  for (int merged; (merged = mergePass(mesh, progress)) > 0;) total += merged;
  if (progress) progress(mesh->nbSegments, mesh->nbSegments);
  return total;
}

static void simplifyObject(editObj3dDef *obj, const void *) { obj3dMergeCoplanar(&obj->mesh, progress3dSimplify); }

int simplify3dObjCallback(void) {
  if (!edit3d.selection) return backToTools();
  addModelerLogFile("tools: simplify");
  edit3dAddUndo(UNDO_CHANGED, "Simplify object", actionObjSelect);
  return eachObject(simplifyObject, NULL, 1);
}

/* --- plane-picking starts --- */

/* Keeps the selection aside for the pending operation and picks a plane on
   the first entry's object (its first face). */
static int startPlanePick(int pending) {
  freeDrawObj3d(edit3d.guideObj);
  edit3d.guideObj = NULL;
  editObj3dDef *obj = firstObject();
  freeListAndElems(&edit3d.savedSelection, freeSelectedElem);
  edit3d.savedSelection = edit3d.selection;
  edit3d.selection = NULL;
  addElem(&edit3d.selection, newSelected3d(obj));
  edit3d.selectKind = selKindFace;
  edit3d.pendingAction = pending;
  return enterAction(actionPlanePickFace);
}

int stick3dFacesCallback(void) {
  if (nbElem(edit3d.selection) < 2) {
    modelerWarning("Merge", "This function require two selected objects.", "Ok", NULL, NULL);
    return 1;
  }
  return startPlanePick(actionStickFaces);
}

int planeCut3dObjCallback(void) {
  if (!edit3d.selection) return backToTools();
  addModelerLogFile("tools: open plane cut");
  return startPlanePick(actionPlaneCut);
}

int polycut3dObjCallback(void) {
  if (!edit3d.selection) return backToTools();
  addModelerLogFile("tools: open polycut");
  return startPlanePick(actionPolyCut);
}

/* --- mirror and deformers --- */

int planeMiror3dObjCallback(void) {
  addModelerLogFile("tools: open miror");
  edit3d.mirorThickness = 0.1f;
  return enterAction(actionMirorSelect);
}

int deform3dObjCallback(void) {
  if (modif3dDialogs.chooseDeformersWinOpen) modif3dDialogs.chooseDeformersWinOpen();
  return 1;
}

/* --- re-editing by construction kind --- */

/* Grids of older documents carry this kind. */
#define CSG_OLD_GRID 11

/* A stored size, or the builders' standard 10 when none was stored. The
   re-edits of boxes, cylinders, spheres and grids keep the object's sizes
   and push an undo step: rebuilding at 10 would throw the user's sizes away
   with no way back. */
static float storedSize(float size) { return size > 0 ? size : 10.0f; }

static int rebuilt(void) {
  modelerUpdate();
  return modelerChangeAction();
}

static int editBox(editObj3dDef *obj) {
  edit3d.action = actionObjSelect;
  edit3d.editExisting = 0;
  askStringEntryDef counts[3] = {};
  const char *prompts[3] = {
      "Number of subdivision on X :", "Number of subdivision on Y :", "Number of subdivision on Z :"};
  for (int i = 0; i < 3; i++) {
    counts[i].prompt = prompts[i];
    strcpy(counts[i].answer, "1");
  }
  obj3dDialogs.askMultipleStrings("Add Cube", 3, counts);
  vector3d nb = {(float)atoi(counts[0].answer), (float)atoi(counts[1].answer), (float)atoi(counts[2].answer)};
  addVectorModelerLogFile("tools: edit cude : nb=", &nb);
  edit3dAddUndo(UNDO_CHANGED, "Edit cube", actionObjSelect);
  const float *f = obj->csg3d.floatParams;
  vector3d size = {storedSize(f[0]), storedSize(f[1]), storedSize(f[2])};
  modelerNewCube(&edit3d, &size, (int)nb.x, (int)nb.y, (int)nb.z, obj);
  return rebuilt();
}

static int editCylinder(editObj3dDef *obj) {
  edit3d.action = actionObjSelect;
  edit3d.editExisting = 0;
  const char *answer = obj3dDialogs.askString("Create Cylinder", "Nb Parts", "1");
  int parts = answer ? atoi(answer) : 0;
  addIntModelerLogFile("tools: edit cylinder, nbPart=%d", parts);
  edit3dAddUndo(UNDO_CHANGED, "Edit cylinder", actionObjSelect);
  const float *f = obj->csg3d.floatParams;
  modelerNewCylinder(&edit3d, storedSize(f[0]), storedSize(f[1]), parts, edit3d.splineRes, 1, 1, obj);
  return rebuilt();
}

static int editSphere(editObj3dDef *obj) {
  addModelerLogFile("tools: edit sphere");
  edit3d.action = actionObjSelect;
  edit3d.editExisting = 0;
  edit3dAddUndo(UNDO_CHANGED, "Edit sphere", actionObjSelect);
  modelerNewSphere(&edit3d, storedSize(obj->csg3d.floatParams[0]), edit3d.splineRes, edit3d.splineRes, obj);
  return rebuilt();
}

static int editGrid(editObj3dDef *obj) {
  askStringEntryDef counts[2] = {};
  counts[0].prompt = "Number of subdivision on X :";
  counts[1].prompt = "Number of subdivision on Y :";
  strcpy(counts[0].answer, "1");
  strcpy(counts[1].answer, "1");
  obj3dDialogs.askMultipleStrings("Add Grid", 2, counts);
  int nx = atoi(counts[0].answer), ny = atoi(counts[1].answer);
  vector3d nb = {(float)nx, (float)ny, 0};
  addVectorModelerLogFile("tools: edit grid : nb=", &nb);
  edit3dAddUndo(UNDO_CHANGED, "Edit grid", actionObjSelect);
  const float *f = obj->csg3d.floatParams;
  modelerNewGrid(&edit3d, storedSize(f[0]), storedSize(f[1]), nx + 1, ny + 1, 0, obj);
  return rebuilt();
}

static int editTerrain(editObj3dDef *obj) {
  heightfieldDef *field =
      modif3dDialogs.heightfieldWinOpen ? modif3dDialogs.heightfieldWinOpen(&edit3d, obj->csg3d.heightfield) : NULL;
  if (field) {
    edit3dAddUndo(UNDO_CHANGED, "Edit terrain", actionToolSelect);
    modelerNewTerrain(&edit3d, field, 5.0f, obj);
    freeHeightfield(field);
    modelerUpdate();
  }
  return backToTools();
}

static int editPlant(editObj3dDef *obj) {
  addModelerLogFile("tools: edit plant");
  /* the window edits a copy: the object's own L-system stays as it is
     until the plant is rebuilt from the answer */
  lsystemDef *copy = obj->csg3d.lsystem ? lsystemDup(obj->csg3d.lsystem) : NULL;
  lsystemDef *ls = modif3dDialogs.plantWinOpen ? modif3dDialogs.plantWinOpen(&edit3d, copy) : NULL;
  if (ls) {
    edit3dAddUndo(UNDO_CHANGED, "Edit plant", actionToolSelect);
    modelerNewPlant(&edit3d, ls, obj);
    modelerUpdate();
  }
  if (ls) freeLsystem(ls);
  if (copy && copy != ls) freeLsystem(copy);
  return backToTools();
}

/* The object goes back to the shape tools with a copy of its source shape;
   their OK builds it again by the pending operation. */
static int editShape(editObj3dDef *obj, const char *log, int pending, int closed) {
  addModelerLogFile(log);
  edit3d.pendingAction = pending;
  edit3d.shapeClosed = closed;
  freeShape2dSet(edit3d.shapeSet);
  edit3d.shapeSet = newShape2dSet();
  edit3d.currentShape = NULL;
  if (obj->csg3d.shape2d) {
    shape2dDef *shape = shape2dDup(obj->csg3d.shape2d);
    shape2dSetAdd(edit3d.shapeSet, shape);
    edit3d.currentShape = shape;
  }
  edit3d.editExisting = 1;
  edit3d.editedObj = obj;
  edit3dEmptySelection(&edit3d);
  return enterAction(closed ? actionShapeSelect : actionShapePointSelect);
}

static int editBlob(editObj3dDef *obj) {
  addModelerLogFile("tools: edit blob");
  freeBlob(edit3d.blob);
  edit3d.blob = obj->csg3d.blob ? blobDup(obj->csg3d.blob) : NULL;
  edit3d.blobPreview = 0;
  freeObj3d(edit3d.blobPreviewObj);
  edit3d.blobPreviewObj = NULL;
  edit3d.editExisting = 1;
  edit3d.editedObj = obj;
  edit3dEmptySelection(&edit3d);
  return enterAction(actionBlobSelect);
}

int edit3dObjCallback(void) {
  editObj3dDef *obj = firstObject();
  if (!obj) return backToTools();
  switch (obj->csg3d.id) {
    case CSG_BOX: return editBox(obj);
    case CSG_CYLINDER: return editCylinder(obj);
    case CSG_SPHERE: return editSphere(obj);
    /* an open profile turned about its axis: its curve is edited point by
       point. Each log line names the kind it edits ("torus lathe": the
       closed profile), as the lathe tool's own question does. */
    case CSG_LATHE: return editShape(obj, "tools: edit lathe", actionBuildLathe, 0);
    case CSG_CLOSED_LATHE: return editShape(obj, "tools: edit torus lathe", actionBuildLathe, 1);
    case CSG_EXTRUDE: return editShape(obj, "tools: edit extrude", actionBuildExtrude, 1);
    case CSG_PYRAMID: return editShape(obj, "tools: edit pyramid", actionBuildPyramid, 1);
    case CSG_PLANE_POLYGON: return editShape(obj, "tools: edit poly3d", actionBuildPolygon, 1);
    case CSG_SKIN: return editShape(obj, "tools: edit extrude", actionBuildSkin, 1);
    case CSG_BLOB: return editBlob(obj);
    case CSG_GRID:
    case CSG_OLD_GRID: return editGrid(obj);
    case CSG_HEIGHT_FIELD: return editTerrain(obj);
    case CSG_LSYSTEM: return editPlant(obj);
    default: return 1; /* no way to re-edit this kind */
  }
}

/* --- the table --- */

static int selectTool(grObjDef *) { return toolSelectCallback(); }
static int pivotTool(grObjDef *) { return pivot3dObjCallback(); }
static int xySymTool(grObjDef *) { return xySymetry3dObjCallback(); }
static int yzSymTool(grObjDef *) { return yzSymetry3dObjCallback(); }
static int xzSymTool(grObjDef *) { return xzSymetry3dObjCallback(); }
static int simplifyTool(grObjDef *) { return simplify3dObjCallback(); }
static int triangulateTool(grObjDef *) { return triangulate3dObjCallback(); }
static int zRotTool(grObjDef *) { return xyRotation3dObjCallback(); }
static int xRotTool(grObjDef *) { return yzRotation3dObjCallback(); }
static int yRotTool(grObjDef *) { return xzRotation3dObjCallback(); }
static int perturbTool(grObjDef *) { return perturbFaces3dObjCallback(); }
static int stickTool(grObjDef *) { return stick3dFacesCallback(); }
static int smoothTool(grObjDef *) { return smooth3dObjCallback(); }
static int planeCutTool(grObjDef *) { return planeCut3dObjCallback(); }
static int mirorTool(grObjDef *) { return planeMiror3dObjCallback(); }
static int deformTool(grObjDef *) { return deform3dObjCallback(); }
static int polyCutTool(grObjDef *) { return polycut3dObjCallback(); }
static int editTool(grObjDef *) { return edit3dObjCallback(); }

/* The turns' tips hold the single byte 0xA7 after "45", as stored. */
toolFuncDef modif3dFunc[MODIF3D_NB_TOOLS] = {
    {NULL, NULL, selectTool, "Select object", "toolSelect"},
    {NULL, NULL, pivotTool, "Edit the object pivot", "toolPivot"},
    {NULL, NULL, xySymTool, "(xy) Symmetry", "toolXYSym"},
    {NULL, NULL, yzSymTool, "(yz) Symmetry", "toolYZSym"},
    {NULL, NULL, xzSymTool, "(xz) Symmetry", "toolXZSym"},
    {NULL, NULL, simplifyTool, "Merge coplanar faces", "toolSimplify"},
    {NULL, NULL, triangulateTool, "Triangulate", "toolTriangulate"},
    {NULL, NULL, zRotTool, "Rotate by 45\xA7 around the z axis", "toolZRot"},
    {NULL, NULL, xRotTool, "Rotate by 45\xA7 around the x axis", "toolXRot"},
    {NULL, NULL, yRotTool, "Rotate by 45\xA7 around the y axis", "toolYRot"},
    {NULL, NULL, perturbTool, "Perturb randomly the selected objects", "toolRand"},
    {NULL, NULL, stickTool, "Move the second object", "toolStick"},
    {NULL, NULL, smoothTool, "Mesh subdivision", "toolSubdivide"},
    {NULL, NULL, planeCutTool, "Cut the selected objects with a plane", "toolPlanCut"},
    {NULL, NULL, mirorTool, "Miror the last selected object", "toolMiror"},
    {NULL, NULL, deformTool, "Deform tool", "toolModifiers"},
    {NULL, NULL, polyCutTool, "Cut with a polygon", "toolPolyCut"},
    {NULL, NULL, editTool, "Edit the last selected object", "toolEdit"},
};

int modif3dInitTools(void) {
  modelerRegisterToolTable(toolsModif3d, modif3dFunc, MODIF3D_NB_TOOLS);
  return modelerInitTools(MODIF3D_NB_TOOLS, modif3dFunc);
}
