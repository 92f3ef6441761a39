/* The face tools: toolbox callbacks, the face panels and their callbacks, the inset in progress and the moving-vertex
 * protocol. */
#include "3dmdface.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "3d.h"
#include "3dedfacs.h"
#include "3dedffe.h"
#include "3dedobj.h"
#include "3dedpick.h"
#include "action3d.h"
#include "csg3d.h"
#include "edit3d.h"
#include "grframe.h"
#include "grinput.h"
#include "grstatic.h"
#include "list.h"
#include "meshface.h"
#include "modlog.h"
#include "objops.h"
#include "toolframe.h"
#include "undo3d.h"
#include "zkmem.h"

// Runs the face toolboxes: each callback turns the selection into a list of faces sorted by object
// and index, records an undo step where it supports one, changes the meshes, points the selection
// at the resulting faces and enters the next action. Faces are handled by index while a mesh
// changes, because the selection holds pointers into face arrays that an operation may replace.
// Tools that stay adjustable, such as the inset and the extrusion, keep static state between calls
// and register a clean-up in edit3d, which must run before another tool takes over. Their panels
// and the mouse drags feed the same proceed functions.
face3dHooksDef face3dHooks;

/* --- registered clean-ups --- */

/* Runs and forgets the clean-up of the tool in progress. */
static void dropCleanUp(void) {
  // The registration is cleared before the clean-up is called, so a clean-up that comes back here
  // finds nothing to run and cannot free its state twice.
  void (*cleanUp)(void) = edit3d.allocatedSet ? edit3d.allocatedFree : NULL;
  edit3d.allocatedSet = 0;
  edit3d.allocatedFree = NULL;
  if (cleanUp) cleanUp();
}

void vertexMovesRegister(int action, void (*cleanUp)(void)) {
  // The special case is a tool started again while its action is current but no clean-up is
  // recorded for it. In every other case win3dSetAllocatedAction does the registering.
  if (action == edit3d.action && !(edit3d.allocatedSet && edit3d.allocatedAction == action)) {
    /* restarted inside its own action after its clean-up was dropped (an
       undo runs it): the new state needs a registration of its own */
    dropCleanUp();
    edit3d.allocatedSet = 1;
    edit3d.allocatedFree = cleanUp;
    edit3d.allocatedAction = action;
    return;
  }
  win3dSetAllocatedAction(action, cleanUp);
}

/* The view editor's extrusion, scaling and rotation hold one state each
   that a second start cannot join: the clean-up in place runs first
   (whatever its action), then the new one is recorded. */
static void replaceCleanUp(int action, void (*cleanUp)(void)) {
  // The old clean-up has to run before the new one is written, otherwise the state it would free
  // is lost.
  dropCleanUp();
  edit3d.allocatedSet = 1;
  edit3d.allocatedFree = cleanUp;
  edit3d.allocatedAction = action;
}

/* --- the moving-vertex protocol --- */

void vertexMovesAdd(vertexMoveStoreDef *store, editObj3dDef *obj, linearVertexMoveArrayDef *moves) {
  // A null array means the operation produced no moves for this face; nothing is stored, so the
  // stored entries can be used without a test. The store takes over the array and releases it in
  // freeMoveEntry.
  if (!moves) return;
  vertexMoveEntryDef *entry = (vertexMoveEntryDef *)gMalloc((int)sizeof(vertexMoveEntryDef));
  entry->obj = obj;
  entry->moves = moves;
  addElem(&store->entries, entry);
}

// The factor applies to all stored moves alike, 0 and 1 being the two ends of the path for a
// percentage of 0 and 100. The store is left as it is, so the function can be called again for
// each step of a drag.
void vertexMovesProceed(vertexMoveStoreDef *store, float factor) {
  obj3dDef *replaned = NULL;
  for (listDef *n = store->entries; n; n = n->next) {
    vertexMoveEntryDef *entry = (vertexMoveEntryDef *)n->element;
    // An entry is skipped when its object has left the scene or when its moves were made for
    // another mesh than the object's own, because the vertex indexes would then mean nothing.
    if (!ed3dToolObjInScene(entry->obj) || entry->moves->obj != &entry->obj->mesh) continue;
    linearVertexMoveArrayProceed(entry->moves, factor);
    /* entries of one object follow each other: its planes once */
    if (replaned != entry->moves->obj) initObj3dNormal(entry->moves->obj);
    replaned = entry->moves->obj;
  }
}

static void freeMoveEntry(void *element) {
  vertexMoveEntryDef *entry = (vertexMoveEntryDef *)element;
  // The entry owns its move array, so the array goes first and the record that points to it
  // second. The object is only referred to and stays.
  freeLinearVertexMoveArray(entry->moves);
  gFree(entry);
}

// Empties the list along with its elements, so the same store can be filled again by the next
// start of the tool.
void vertexMovesFree(vertexMoveStoreDef *store) { freeListAndElems(&store->entries, freeMoveEntry); }

/* --- the selected faces --- */

namespace {
// The index stays usable while the mesh changes, whereas the face pointer in entry may go stale.
// entry is kept so that the selection can be pointed at the right face again afterwards.
struct FaceRef {
  editObj3dDef *obj;
  int index;
  int grown; /* faces the operation added */
  selected3dDef *entry;
};
}  // namespace

/* The entries naming a face of their object, ordered by object and face. */
static std::vector<FaceRef> selectedFaces(void) {
  std::vector<FaceRef> refs;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    // A negative index marks an entry that names no face of its object; it is left out, so the
    // result can be empty even when the selection is not.
    int index = ed3dFaceIndexOf(entry);
    if (index >= 0) refs.push_back({entry->obj, index, 0, entry});
  }
  // Sorting puts the faces of one object together in rising order, and a face selected twice next
  // to its double. The callers' grouping, their skipping of doubles and their work from the
  // highest index down all depend on this order.
  std::stable_sort(refs.begin(), refs.end(), [](const FaceRef &a, const FaceRef &b) {
    return a.obj != b.obj ? std::less<editObj3dDef *>()(a.obj, b.obj) : a.index < b.index;
  });
  return refs;
}

// Compares two positions of the sorted list. Doubles are always neighbours there, so callers test
// only the entry before or after.
static bool sameFace(const std::vector<FaceRef> &refs, size_t a, size_t b) {
  return refs[a].obj == refs[b].obj && refs[a].index == refs[b].index;
}

/* Applies op to each selected face, the highest index of an object first
   so that the faces still to do keep their index (an operation puts its
   pieces at the face's place and moves the later faces up), then points
   every entry at the face now at its face's place. A face selected twice
   is done once; with convert its object becomes an edited mesh first. */
static void replaceSelectedFaces(std::vector<FaceRef> &refs, void (*op)(editObj3dDef *obj, int index), int convert) {
  // With faces 2 and 5 selected and 3 faces added by each operation, face 5 is done first and face
  // 2 still has its index. Doing 2 first would have moved the other face to 8 before its turn.
  for (size_t k = refs.size(); k-- > 0;) {
    FaceRef &r = refs[k];
    // Of a run of doubles only the last is worked on; the others keep grown at 0.
    if (k + 1 < refs.size() && sameFace(refs, k, k + 1)) continue;
    if (convert) csg3dChangeId(CSG_MESH, 0, r.obj);
    // The growth is measured from the face count instead of being returned by op, so a refused
    // operation that adds nothing counts as 0.
    int before = r.obj->mesh.nbFaces;
    op(r.obj, r.index);
    r.grown = r.obj->mesh.nbFaces - before;
  }
  // The second pass runs upwards and adds the growth of the faces already passed. In the example
  // above entry 2 stays at 2, shift becomes 3, and entry 5 is pointed at 5 + 3 = 8.
  int shift = 0;
  for (size_t k = 0; k < refs.size(); k++) {
    // Growth in one mesh does not move the faces of another, so the shift starts again for each
    // object.
    if (k > 0 && refs[k - 1].obj != refs[k].obj) shift = 0;
    // The pointers are set only now, when all operations on the mesh are over, because each of
    // them may have replaced the face array.
    refs[k].entry->face = &refs[k].obj->mesh.faces[refs[k].index + shift];
    // Doubles all get the same face: the shift grows only after the last one of the run, which is
    // the one that carries the growth.
    if (k + 1 == refs.size() || !sameFace(refs, k, k + 1)) shift += refs[k].grown;
  }
}

// Counts entries and not distinct faces, so doubles and entries without a face are included in the
// logged numbers.
static int selectionCount(void) { return nbElem(edit3d.selection); }

static selected3dDef *lastEntry(void) {
  listDef *n = edit3d.selection;
  while (n && n->next) n = n->next;
  return n ? (selected3dDef *)n->element : NULL;
}

/* The selection becomes one entry of obj on its face index (none when out
   of range), in the face kind. */
static void selectFace(editObj3dDef *obj, int index) {
  // The selection is emptied first, so the caller must have read what it needs from the old
  // entries. A null obj leaves the selection empty but still in the face kind.
  edit3dEmptySelection(&edit3d);
  if (obj) {
    selected3dDef *entry = newSelected3d(obj);
    entry->face = index >= 0 && index < obj->mesh.nbFaces ? &obj->mesh.faces[index] : NULL;
    addElem(&edit3d.selection, entry);
  }
  edit3d.selectKind = selKindFace;
}

/* --- tools that only choose the action --- */

int select3dFaceCallback(void) { return toolEnterAction(actionFaceSelect); }
int recSelect3dFaceCallback(void) { return toolEnterAction(actionFaceRectSelect); }
int faceAddPolyAddEgdeCallback(void) { return toolEnterAction(actionFacePolyAddEdge); }
int faceAddPolyDelEgdeCallback(void) { return toolEnterAction(actionFacePolyDelEdge); }
int faceAddPolyMovePointCallback(void) { return toolEnterAction(actionFacePolyMovePoint); }
int faceAddPolyDelPointCallback(void) { return toolEnterAction(actionFacePolyDelPoint); }
int faceAddPolyAddSquareCallback(void) { return toolEnterAction(actionFacePolyAddSquare); }
int faceAddPolyAddRegularCallback(void) { return toolEnterAction(actionFacePolyAddRegular); }

/* --- extrusion, scaling, rotation (the view editor's operations) --- */

static int startTool(void (*init)(void), void (*cleanUp)(void), int action) {
  // The order matters when a tool is restarted: the previous state is freed first, then init
  // builds the new one. The other way round, the clean-up would free the state just built.
  replaceCleanUp(action, cleanUp);
  init();
  return toolEnterAction(action);
}

int extrude3dFaceCallback(void) { return startTool(extrude3dFaceInit, extrudeFaceFree, actionFaceExtrude); }
int scale3dFaceCallback(void) { return startTool(scale3dFaceInit, scaleFaceFree, actionFaceScale); }
int rotate3dFaceCallback(void) { return startTool(rotate3dFaceInit, rotateFaceFree, actionFaceRotate); }

/* --- material --- */

int color3dFaceCallback(void) {
  selected3dDef *first = toolFirstEntry();
  if (!first || !first->obj) {
    toolEnterAction(actionFaceSelect);
    modelerUpdate();
    return 1;
  }
  // One selected entry opens the material window on the selection; several go to the texture
  // projector, which works from the first entry's object.
  if (selectionCount() == 1) {
    addModelerLogFile("face : open material");
    edit3dAddUndo(UNDO_CHANGED, "Faces material properties", actionFaceSelect);
    // The hooks are filled in from outside and may be null, in which case no window opens.
    if (face3dHooks.materialWinOpen) face3dHooks.materialWinOpen(edit3d.selectKind, edit3d.selection);
    return toolEnterAction(actionFaceSelect);
  }
  edit3dAddUndo(UNDO_CHANGED, "Faces material properties", actionObjSelect);
  edit3d.projObj = first->obj;
  if (face3dHooks.newTextureProjector) face3dHooks.newTextureProjector();
  // The action is not changed here, unlike in the single-face branch; the projector's start
  // decides what comes next.
  return 1;
}

/* --- delete --- */

int del3dFaceCallback(void) {
  std::vector<FaceRef> refs = selectedFaces();
  selected3dDef *last = lastEntry();
  if (refs.empty() || !last) return 1;
  addIntModelerLogFile("face : delete %d selected faces", selectionCount());
  edit3dAddUndo(UNDO_CHANGED, "Remove faces", actionFaceSelect);
  /* the face before the last entry's once the faces below it are gone */
  editObj3dDef *keepObj = last->obj;
  // Taken before any face is removed, while the entry's pointer still lies in the mesh. An entry
  // that names no face gives a negative value, which ends up as face 0 below.
  int keep = ed3dFaceIndexOf(last) - 1;
  // Faces are removed from the highest index down, so each removal leaves the indexes still to be
  // handled valid. A double is skipped, since its index would by then name another face.
  for (size_t k = refs.size(); k-- > 0;) {
    if (k + 1 < refs.size() && sameFace(refs, k, k + 1)) continue;
    csg3dChangeId(CSG_MESH, 0, refs[k].obj);
    // With faces 2 and 5 selected and 5 the last entry, keep starts at 4. Removing 5 leaves it
    // alone, removing 2 lowers it to 3, which is where the old face 4 now sits.
    if (refs[k].obj == keepObj && refs[k].index <= keep) keep--;
    rm3dFace(&refs[k].obj->mesh, refs[k].index);
  }
  // The last entry may have no object; the selection then goes to the object of the last face in
  // sorted order.
  if (!keepObj) keepObj = refs.back().obj;
  // When the mesh has lost all its faces, index 0 is out of range too and selectFace leaves the
  // entry without a face.
  selectFace(keepObj, keep < 0 ? 0 : keep);
  modelerUpdate();
  return toolEnterAction(actionFaceSelect);
}

/* --- split at the middle, inset, convex pieces --- */

/* Faces left whole because their object could not take their fans, told
   once after the whole selection. */
static int splitsRefused;

// A refusal is counted in a static because the operation passed to replaceSelectedFaces has no way
// to hand a result back.
static void splitOne(editObj3dDef *obj, int index) {
  if (splitFaceMiddle(&obj->mesh, index) < 0) splitsRefused++;
}

int midPoint3dFaceCallback(void) {
  std::vector<FaceRef> refs = selectedFaces();
  if (refs.empty()) return 1;
  addIntModelerLogFile("face : split middle %d selected faces", selectionCount());
  edit3dAddUndo(UNDO_CHANGED, "Faces split middle", actionFaceSelect);
  // Reset on each run, as the counter outlives the call. The warning then comes once for the whole
  // selection, after the entries point at valid faces again.
  splitsRefused = 0;
  replaceSelectedFaces(refs, splitOne, 1);
  if (splitsRefused)
    modelerWarning("Split", "The object has too many faces to split them all: those it could not take are left whole.",
                   "Ok", NULL, NULL);
  modelerUpdate();
  return toolEnterAction(actionFaceSelect);
}

// The moves of the inset in progress. They are filled by small3dFaceCallback, replayed by each
// change of the percentage and released by the registered smallFaceFree.
static vertexMoveStoreDef smallFaceMoves;
// Kept apart from the input because the panel may not be built yet; paramsSmallFaceInit starts its
// input from this value.
static float smallFacePercentage = 50;

// Makes the inner face at 50 percent and stores the moves that can slide its vertices later. The
// 50 has to match the percentage small3dFaceCallback shows.
static void insetOne(editObj3dDef *obj, int index) {
  vertexMovesAdd(&smallFaceMoves, obj, smallFaceMiddleExtended(&obj->mesh, index, 50));
}

void smallFaceFree(void) { vertexMovesFree(&smallFaceMoves); }

int small3dFaceCallback(void) {
  /* before the mesh changes: a previous tool's clean-up must not see it */
  vertexMovesRegister(actionFaceSmall, smallFaceFree);
  addIntModelerLogFile("face : small %d selected faces", selectionCount());
  edit3dAddUndo(UNDO_CHANGED, "Faces insert small", actionFaceSelect);
  std::vector<FaceRef> refs = selectedFaces();
  // Conversion is on, so each object is an edited mesh before its moves are recorded. Afterwards
  // the entries point at the faces standing at the old places.
  replaceSelectedFaces(refs, insetOne, 1);
  /* every new inset starts half-way: the panel shows it */
  smallFaceSetPercentage(50);
  modelerUpdate();
  return toolEnterAction(actionFaceSmall);
}

// Turns a percentage into the factor the moves take: 25 becomes 0.25.
void small3dFaceProceed(float percentage) { vertexMovesProceed(&smallFaceMoves, percentage / 100); }

// The scale runs against the moves: a scale of 30 proceeds to 70 percent, and 100 puts the moves
// at their start.
void small3dFaceScale(float scale) { small3dFaceProceed(100 - scale); }

/* The "Small Face" input. */
static ffvalInputDef smallFaceScale;

float smallFaceGetPercentage(void) { return smallFacePercentage; }

// Records and shows the percentage but moves no vertex; the caller proceeds on its own. Before the
// panel is built only the static changes.
void smallFaceSetPercentage(float percentage) {
  smallFacePercentage = percentage;
  if (paramsSmallFace.built) {
    smallFaceScale.value = percentage;
    smallFaceScale.reformat = 1;
    paramsAskRedraw();
  }
}

/* Faces left whole because their object could not take their pieces. */
static int convexRefused;

// The second step is tried only when the first succeeded, because || stops at the first failure. A
// face therefore counts once as refused, whichever step failed.
static void convexOne(editObj3dDef *obj, int index) {
  if (concaveFaceToConvexFaces(&obj->mesh, index) < 0 || faceToPlanarFace(&obj->mesh, index) < 0) convexRefused++;
}

int toConvex3dFaceCallback(void) {
  addIntModelerLogFile("face : to convex %d selected faces", selectionCount());
  edit3dAddUndo(UNDO_CHANGED, "Faces to convex faces", actionFaceSelect);
  std::vector<FaceRef> refs = selectedFaces();
  convexRefused = 0;
  // Conversion is off here, so this function does not turn the objects into edited meshes itself.
  replaceSelectedFaces(refs, convexOne, 0);
  if (convexRefused)
    modelerWarning("Convex", "The object has too many faces to cut them all: those it could not take are left whole.",
                   "Ok", NULL, NULL);
  return toolEnterAction(actionFaceSelect);
}

/* --- divide --- */

int split3dFaceCallback(void) {
  // The list is taken before the mesh changes. Without a face the tool only falls back to face
  // selection and adds no undo step.
  std::vector<FaceRef> refs = selectedFaces();
  if (refs.empty()) return toolEnterAction(actionFaceSelect);
  addIntModelerLogFile("face : divide %d selected faces", selectionCount());
  edit3dAddUndo(UNDO_CHANGED, "Faces divide", actionFaceSelect);
  listDef *divided = NULL;
  int refused = 0;
  /* each object's faces are divided in its own mesh: an index of one
     object's face names another face, or none, in another object's mesh */
  for (size_t k = 0; k < refs.size();) {
    // The inner loop advances k through one object's run, which is why the outer loop has no step
    // of its own. Each distinct face goes into the list once.
    editObj3dDef *obj = refs[k].obj;
    listDef *faces = NULL;
    for (; k < refs.size() && refs[k].obj == obj; k++)
      if (k == 0 || !sameFace(refs, k - 1, k)) addElem(&faces, intToElem(refs[k].index));
    csg3dChangeId(CSG_MESH, 0, obj);
    int tooLarge = 0;
    listDef *pieces = divideFaces(&obj->mesh, faces, &tooLarge);
    // The flag gathers over all objects, so one warning covers them and the objects that did fit
    // are still divided.
    refused |= tooLarge;
    for (listDef *n = pieces; n; n = n->next) {
      int f = elemToInt(n->element);
      // Piece numbers are checked against the face count after the division, then turned into
      // pointers into the current face array. The mesh is not divided again after this, so they
      // stay valid.
      if (f < 0 || f >= obj->mesh.nbFaces) continue;
      selected3dDef *entry = newSelected3d(obj);
      entry->face = &obj->mesh.faces[f];
      addElem(&divided, entry);
    }
    freeList(&pieces);
    freeList(&faces);
  }
  if (refused)
    modelerWarning("Divide", "The object has too many faces to divide its faces: it is left as it was.", "Ok", NULL,
                   NULL);
  // The old entries are dropped only after all objects are done, and the pieces take their place.
  // If nothing was divided, the selection ends up empty.
  edit3dEmptySelection(&edit3d);
  edit3d.selection = divided;
  modelerUpdate();
  return toolEnterAction(actionFaceSelect);
}

/* --- polygons drawn on a face --- */

int addPoly3dFaceCallback(void) {
  if (!toolFirstEntry()) return toolEnterAction(actionFaceSelect);
  addModelerLogFile("face : draw poly");
  // The drawing may decline to start, and then face selection is entered. When it does start, the
  // action is left as ed3ddrawFacePolyBegin set it.
  if (!ed3ddrawFacePolyBegin()) return toolEnterAction(actionFaceSelect);
  return 1;
}

static int endPolygons(int keep) {
  // Without a drawing in progress, OK and Cancel both just go back to face selection; otherwise
  // keep tells whether the drawn polygons are cut into the face.
  if (!edit3d.polyFaceMesh) return toolEnterAction(actionFaceSelect);
  ed3ddrawFacePolyEnd(keep);
  return 1;
}

int faceAddPolyOkCallback(void) { return endPolygons(1); }
int faceAddPolyCancelCallback(void) { return endPolygons(0); }

/* --- flip, vertices, hiding --- */

int invert3dFaceCallback(void) {
  // Flipping is its own inverse, so a face selected twice must be turned once only; a second turn
  // would put it back. The number of faces does not change, so the selection stays valid.
  std::vector<FaceRef> refs = selectedFaces();
  if (refs.empty()) return 1;
  addIntModelerLogFile("face : invert %d selected faces", selectionCount());
  edit3dAddUndo(UNDO_CHANGED, "Faces invert", actionFaceSelect);
  /* the corners turn with their normal indexes and texture positions; the
     object keeps its kind */
  for (size_t k = 0; k < refs.size(); k++)
    if (k == 0 || !sameFace(refs, k - 1, k)) obj3dFlipFace(&refs[k].obj->mesh.faces[refs[k].index]);
  modelerUpdate();
  return toolEnterAction(actionFaceSelect);
}

int vertex3dFaceCallback(void) {
  std::vector<FaceRef> refs = selectedFaces();
  if (refs.empty()) return 1;
  addIntModelerLogFile("face : select vertex of %d selected faces", selectionCount());
  /* each vertex once, so that a move moves a shared vertex once */
  listDef *vertices = NULL;
  std::vector<char> taken;
  for (size_t k = 0; k < refs.size(); k++) {
    const obj3dDef *mesh = &refs[k].obj->mesh;
    // taken holds one flag per vertex of the current mesh and is rebuilt when the object changes,
    // which works because refs is grouped by object. Two triangles sharing an edge have 6 corners
    // but give 4 entries.
    if (k == 0 || refs[k - 1].obj != refs[k].obj) taken.assign((size_t)mesh->nbPoints, 0);
    const face3dDef *face = &mesh->faces[refs[k].index];
    for (int c = 0; c < face->nbPoints; c++) {
      int v = face->points[c];
      // The range test has to come before the lookup in taken, which has room for the mesh's own
      // vertices only.
      if (v < 0 || v >= mesh->nbPoints || taken[(size_t)v]) continue;
      taken[(size_t)v] = 1;
      selected3dDef *entry = newSelected3d(refs[k].obj);
      entry->index = v;
      addElemAtEnd(&vertices, entry);
    }
  }
  // The new list is complete before the old entries are freed. The kind changes along with it,
  // since these entries name a vertex by index and no longer a face.
  edit3dEmptySelection(&edit3d);
  edit3d.selection = vertices;
  edit3d.selectKind = selKindVertex;
  modelerUpdate();
  return toolEnterAction(actionVertexMove);
}

int hide3dFaceCallback(void) {
  std::vector<FaceRef> refs = selectedFaces();
  selected3dDef *last = lastEntry();
  if (refs.empty() || !last) return 1;
  addIntModelerLogFile("face : hide %d selected faces", selectionCount());
  // Setting the flag twice does no harm, so doubles need no skipping here.
  for (const FaceRef &r : refs) r.obj->mesh.faces[r.index].hidden = 1;
  // Read before ed3dPickKeepFirst, which reduces the selection to its first entry and so may
  // release the last one.
  editObj3dDef *obj = last->obj;
  const obj3dDef *mesh = &obj->mesh;
  int shown = 0;
  while (shown < mesh->nbFaces && mesh->faces[shown].hidden) shown++;
  selected3dDef *first = toolFirstEntry();
  ed3dPickKeepFirst();
  /* all hidden: the first entry keeps its face when it is one of obj's */
  if (shown < mesh->nbFaces)
    first->face = &mesh->faces[shown];
  else if (first->obj != obj)
    first->face = mesh->nbFaces > 0 ? &mesh->faces[0] : NULL;
  // The remaining entry moves to the last entry's object, with the first face still shown there.
  // With faces 0 and 1 hidden, that is face 2.
  first->obj = obj;
  modelerUpdate();
  return toolEnterAction(actionFaceSelect);
}

int unhide3dFaceCallback(void) {
  selected3dDef *first = toolFirstEntry();
  if (!first || !first->obj) return 1;
  addIntModelerLogFile("face : unhide %d selected faces", selectionCount());
  obj3dDef *mesh = &first->obj->mesh;
  // All faces of the first entry's object are shown again, selected or not; the objects of other
  // entries are not touched.
  for (int f = 0; f < mesh->nbFaces; f++) mesh->faces[f].hidden = 0;
  modelerUpdate();
  return toolEnterAction(actionFaceSelect);
}

/* --- separate --- */

int separate3dFaceCallback(void) {
  std::vector<FaceRef> refs = selectedFaces();
  addIntModelerLogFile("face : separate %d selected faces", selectionCount());
  edit3dAddUndo(UNDO_CHANGED, "Separate faces", actionFaceSelect);
  if (refs.empty()) return 1;
  if (toolFirstEntry()->obj) csg3dChangeId(CSG_MESH, 0, toolFirstEntry()->obj);
  /* one new object per object of the selection, its faces copied (the
     source keeps them) */
  listDef *made = NULL;
  for (size_t k = 0; k < refs.size();) {
    editObj3dDef *obj = refs[k].obj;
    listDef *faces = NULL;
    for (; k < refs.size() && refs[k].obj == obj; k++)
      if (k == 0 || !sameFace(refs, k - 1, k)) addElemAtEnd(&faces, intToElem(refs[k].index));
    // The new object is built from a copy, so the source mesh is never handed to
    // newObj3dFromFaces. The copy and the index list are released whatever the outcome.
    obj3dDef *copy = dupObj3d(&obj->mesh);
    obj3dDef *part = newObj3dFromFaces(copy, faces);
    freeObj3d(copy);
    freeList(&faces);
    // An object whose faces give no new mesh is passed over and the others go on; k already stands
    // at the next object.
    if (!part) continue;
    const char *source = obj->csg3d.name ? obj->csg3d.name : "";
    // Two bytes more than the source name: one for the added quote and one for the closing zero.
    // "Cube" needs 4 + 2 = 6 bytes for "Cube'". An object without a name gives just the quote.
    char *name = (char *)gMalloc((int)strlen(source) + 2);
    sprintf(name, "%s'", source);
    editObj3dDef *added = modelerNewObj3d(&edit3d, CSG_MESH, name, part);
    gFree(name);
    if (added) addElem(&made, added);
  }
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindFace;
  // The selection is filled after all objects exist, one entry for each on its first face, so the
  // new parts are selected and not the faces they came from.
  for (listDef *n = made; n; n = n->next) {
    editObj3dDef *obj = (editObj3dDef *)n->element;
    selected3dDef *entry = newSelected3d(obj);
    entry->face = obj->mesh.nbFaces > 0 ? obj->mesh.faces : NULL;
    addElem(&edit3d.selection, entry);
  }
  freeList(&made);
  modelerUpdate();
  return toolEnterAction(actionFaceSelect);
}

/* --- the new-face tool --- */

int new3dFaceCallback(void) {
  selected3dDef *first = toolFirstEntry();
  if (!first || !first->obj) return toolEnterAction(actionFaceSelect);
  // One entry is kept so that the tool still knows which object the new face belongs to.
  ed3dPickKeepFirst();
  return toolEnterAction(actionFaceNew);
}

int faceNewCancelCallback(void) {
  // The object is read from the first entry before selectFace frees that entry. Its first face
  // becomes the selection.
  selected3dDef *first = toolFirstEntry();
  selectFace(first ? first->obj : NULL, 0);
  modelerUpdate();
  return toolEnterAction(actionFaceSelect);
}

/* The picked vertices, oldest first; empty when one is not a vertex of the
   mesh or is picked twice (no face can be made of them). */
static std::vector<int> pickedCorners(const obj3dDef *mesh) {
  std::vector<int> corners;
  // The newest pick stands at the head of the selection, so the list is turned round: picks 4, 7,
  // 9 are stored as 9, 7, 4 and come out as 4, 7, 9. The order of the picks thus sets the order of
  // the corners, and with it the side the face looks to.
  for (listDef *n = edit3d.selection; n; n = n->next) corners.push_back(((selected3dDef *)n->element)->index);
  std::reverse(corners.begin(), corners.end());
  std::vector<char> seen((size_t)mesh->nbPoints, 0);
  for (int v : corners) {
    // One bad pick voids the whole set instead of being left out, so the face made is never
    // another one than the user picked.
    if (v < 0 || v >= mesh->nbPoints || seen[(size_t)v]) return {};
    seen[(size_t)v] = 1;
  }
  return corners;
}

int faceNewOkCallback(void) {
  selected3dDef *first = toolFirstEntry();
  // Fewer than three vertices make no face, so OK then acts as Cancel. The same test is made again
  // on the checked corners, which may come back empty.
  if (!first || !first->obj || selectionCount() < 3) return faceNewCancelCallback();
  editObj3dDef *obj = first->obj;
  obj3dDef *mesh = &obj->mesh;
  std::vector<int> corners = pickedCorners(mesh);
  if (corners.size() < 3) return faceNewCancelCallback();
  // The sum is done in long long, so a face count at the top of the int range does not overflow
  // before it is tested.
  if (!gArrayFits(mesh->nbFaces + 1LL, sizeof(face3dDef))) {
    modelerWarning("New face", "The object has too many faces to take one more: it is left as it was.", "Ok", NULL,
                   NULL);
    return faceNewCancelCallback();
  }
  csg3dChangeId(CSG_MESH, 0, obj);
  face3dDef *faces = newFace3d(mesh->nbFaces + 1);
  // The face records are copied as they are, so the new array takes over the point arrays they
  // refer to. That is why only the old outer array is freed below and not what its faces own.
  for (int i = 0; i < mesh->nbFaces; i++) faces[i] = mesh->faces[i];
  face3dDef *face = &faces[mesh->nbFaces];
  if (mesh->nbFaces > 0) {
    /* the colours of the mesh's first face, drawn flat (no corner normals) */
    const face3dDef *like = &mesh->faces[0];
    face->ambient = like->ambient;
    face->diffuse = like->diffuse;
    face->red = like->red;
    face->green = like->green;
    face->blue = like->blue;
    face->color = like->color;
    face->material = like->material;
  }
  face->nbPoints = (int)corners.size();
  // The new face owns its point array. It must be filled before initFace3dNormal, which needs the
  // corners to work out the plane.
  face->points = (int *)gMallocArray(face->nbPoints, sizeof(int));
  std::copy(corners.begin(), corners.end(), face->points);
  gFree(mesh->faces);
  mesh->faces = faces;
  // The count goes up only once the new array is in place, so the mesh never claims a face it does
  // not hold.
  mesh->nbFaces++;
  initFace3dNormal(mesh, face);
  // The edges are derived from the faces, so they are rebuilt after the new one is in.
  initSegObj3d(mesh, NULL);
  // Replaces the picked vertices with the new face, at nbFaces - 1 since the count has already
  // grown. It has to follow the array swap, because the entry points into the array.
  selectFace(obj, mesh->nbFaces - 1);
  modelerUpdate();
  return toolEnterAction(actionFaceSelect);
}

/* --- the panels --- */

paramsPanelDef paramsFace, paramsSmallFace, paramsExtrudeFace, paramsScaleFace, paramsRotateFace;

// Static for the panel's sake: its cells hold the addresses of these widgets for as long as the
// panel exists.
static promptDef faceNamePrompt, faceNumberPrompt, facePointsPrompt, facePropertiesPrompt;
static inputDef faceName, faceNumber, facePoints, faceProperties;

void paramsFaceInit(void) {
  if (paramsFace.built) return;
  paramsCellDef numberPrompt = paramsPromptCell(&faceNumberPrompt, "Face nu. :");
  // Gives the number's prompt a slot of its own, which paramsPromptCell does not do.
  numberPrompt.slot = pfSelRowPrompt;
  const paramsCellDef cells[] = {
      paramsPromptCell(&faceNamePrompt, "obj. name :"),
      paramsCellReadOnly(paramsDisplayCell(&faceName, pfSelName, 80, 20)),
      numberPrompt,
      paramsDisplayCell(&faceNumber, pfSelRowText, 80, 20),
      paramsPromptCell(&facePointsPrompt, "# Points :"),
      paramsCellReadOnly(paramsDisplayCell(&facePoints, pfSelPoints, 80, 20)),
      paramsPromptCell(&facePropertiesPrompt, "Properties :"),
      paramsCellReadOnly(paramsDisplayCell(&faceProperties, pfSelProperties, 117, 20)),
  };
  paramsPanelBuild(&paramsFace, "Sel. Faces", 1, 8, cells);
  // Of the four texts only the face number can be typed; the other three are read-only and need no
  // callback.
  faceNumber.changeCallback = paramsFaceCallback;
}

static promptDef smallFacePrompt;

// Scale input of 0 to 100 in steps of 1. It starts at smallFacePercentage and not at a fixed 50,
// so a panel built during an inset shows that inset's current value.
void paramsSmallFaceInit(void) {
  if (paramsSmallFace.built) return;
  const paramsCellDef cells[] = {
      paramsPromptCell(&smallFacePrompt, "Scale (%) :"),
      paramsCellValue(
          paramsCellStep(
              paramsCellMax(
                  paramsCellMin(paramsFloatCell(&smallFaceScale, pfFactor, 100, 20, paramsSmallFaceCallback), 0), 100),
              1),
          smallFacePercentage),
  };
  paramsPanelBuild(&paramsSmallFace, "Small Face", 1, 2, cells);
}

static promptDef extrudeFacePrompt;
static ffvalInputDef extrudeFaceBy;

// No minimum or maximum is set, so a negative amount can be typed as well.
void paramsExtrudeFaceInit(void) {
  if (paramsExtrudeFace.built) return;
  const paramsCellDef cells[] = {
      paramsPromptCell(&extrudeFacePrompt, "Extrude by :"),
      paramsFloatCell(&extrudeFaceBy, pfFactor, 100, 20, paramsExtrudeFaceCallback),
  };
  paramsPanelBuild(&paramsExtrudeFace, "Face Extrude", 1, 2, cells);
}

static promptDef scaleFacePrompt;
static ffvalInputDef scaleFaceBy;

// Starts at 1, the factor that leaves the faces at their size, and steps by 0.05.
void paramsScaleFaceInit(void) {
  if (paramsScaleFace.built) return;
  const paramsCellDef cells[] = {
      paramsPromptCell(&scaleFacePrompt, "Scale by :"),
      paramsCellValue(paramsCellStep(paramsFloatCell(&scaleFaceBy, pfFactor, 100, 20, paramsScaleFaceCallback), 0.05f),
                      1),
  };
  paramsPanelBuild(&paramsScaleFace, "Face Scale", 1, 2, cells);
}

static promptDef rotateFacePrompt, rotateFaceLabels[3];
static intInputDef rotateFaceBy[3];

// One whole-degree input per axis, held between -180 and 180. The slots follow each other from
// pfFactor, so axis 2 uses pfFactor + 2.
static paramsCellDef angleCell(int axis) {
  return paramsCellMax(
      paramsCellMin(paramsIntCell(&rotateFaceBy[axis], pfFactor + axis, "0", 80, 20, paramsRotateFaceCallback), -180),
      180);
}

void paramsRotateFaceInit(void) {
  if (paramsRotateFace.built) return;
  const paramsCellDef cells[] = {
      paramsEmptyCell(),
      paramsPromptCell(&rotateFacePrompt, "Rotate by :"),
      paramsPromptCell(&rotateFaceLabels[0], "u:"),
      angleCell(0),
      paramsPromptCell(&rotateFaceLabels[1], "v:"),
      angleCell(1),
      paramsPromptCell(&rotateFaceLabels[2], "w:"),
      angleCell(2),
  };
  paramsPanelBuild(&paramsRotateFace, "Face Rotate", 2, 4, cells);
  // Marks the three inputs to be printed again, so their texts are made from their values.
  for (int axis = 0; axis < 3; axis++) rotateFaceBy[axis].reformat = 1;
}

// Exactly one entry must be selected, which also guarantees that the entry is not null when its
// object is read.
int paramsFaceCallback(grObjDef *) {
  selected3dDef *entry = toolFirstEntry();
  if (selectionCount() != 1 || !entry->obj) return 1;
  addModelerLogFile("tools: down face");
  int index = atoi(faceNumber.text);
  const obj3dDef *mesh = &entry->obj->mesh;
  // A number outside the mesh, or the one already selected, changes nothing. Text without a number
  // reads as 0 in atoi.
  if (index != ed3dFaceIndexOf(entry) && index >= 0 && index < mesh->nbFaces) {
    entry->face = &mesh->faces[index];
    paramsAskRedraw();
  }
  modelerRedraw();
  return 1;
}

int paramsSmallFaceCallback(grObjDef *) {
  float scale = smallFaceScale.value < 0 ? 0 : smallFaceScale.value > 100 ? 100 : smallFaceScale.value;
  // Stored before proceeding, so smallFaceGetPercentage agrees with the panel. The static is set
  // directly because the input already shows the typed text.
  smallFacePercentage = scale;
  paramsAskRedraw();
  small3dFaceScale(scale);
  modelerRedraw();
  return 1;
}

// The typed amount goes to the extrusion in progress as it is, without a clamp here.
int paramsExtrudeFaceCallback(grObjDef *) {
  paramsAskRedraw();
  extrude3dFaceProceed(extrudeFaceBy.value);
  modelerRedraw();
  return 1;
}

// Lets a change made outside the panel appear in the input. It does not run
// paramsScaleFaceCallback, so the scaling is not applied again.
void scaleFaceShowFactor(float factor) {
  if (!paramsScaleFace.built) return;
  scaleFaceBy.value = factor;
  scaleFaceBy.reformat = 1;
  paramsAskRedraw();
}

int paramsScaleFaceCallback(grObjDef *) {
  paramsAskRedraw();
  scale3dFaceProceed(scaleFaceBy.value);
  modelerRedraw();
  return 1;
}

// The three angles are always sent together, so changing one keeps the other two in force.
int paramsRotateFaceCallback(grObjDef *) {
  paramsAskRedraw();
  rotate3dFaceProceed(rotateFaceBy[0].value, rotateFaceBy[1].value, rotateFaceBy[2].value);
  modelerRedraw();
  return 1;
}

// Only panels that were opened have been built, so the others are skipped.
void paramFreeFaces(void) {
  paramsPanelDef *panels[] = {&paramsFace, &paramsSmallFace, &paramsExtrudeFace, &paramsScaleFace, &paramsRotateFace};
  for (paramsPanelDef *panel : panels)
    if (panel->built) paramsPanelFree(panel);
}

/* --- the tool tables --- */

#define TOOL(callback) \
  static int callback##Tool(grObjDef *) { return callback(); }
// Wraps each callback in a function with the toolkit's signature, as the tables need; the caller
// is ignored. A callback must be listed here before a table below can name it.
TOOL(select3dFaceCallback)
TOOL(recSelect3dFaceCallback)
TOOL(color3dFaceCallback)
TOOL(del3dFaceCallback)
TOOL(midPoint3dFaceCallback)
TOOL(small3dFaceCallback)
TOOL(split3dFaceCallback)
TOOL(addPoly3dFaceCallback)
TOOL(invert3dFaceCallback)
TOOL(extrude3dFaceCallback)
TOOL(scale3dFaceCallback)
TOOL(rotate3dFaceCallback)
TOOL(toConvex3dFaceCallback)
TOOL(separate3dFaceCallback)
TOOL(vertex3dFaceCallback)
TOOL(new3dFaceCallback)
TOOL(hide3dFaceCallback)
TOOL(unhide3dFaceCallback)
TOOL(faceNewOkCallback)
TOOL(faceNewCancelCallback)
TOOL(faceAddPolyAddEgdeCallback)
TOOL(faceAddPolyDelEgdeCallback)
TOOL(faceAddPolyMovePointCallback)
TOOL(faceAddPolyDelPointCallback)
TOOL(faceAddPolyAddRegularCallback)
TOOL(faceAddPolyAddSquareCallback)
TOOL(faceAddPolyOkCallback)
TOOL(faceAddPolyCancelCallback)
#undef TOOL

/* Icons come from the settings ("<key>Bmp"); without one an entry shows
   as a blank button. */
toolFuncDef face3dFunc[FACE3D_TOOLS] = {
    {NULL, NULL, select3dFaceCallbackTool, "Select faces", "faceSelect"},
    {NULL, NULL, recSelect3dFaceCallbackTool, "Select faces by rectangle", "faceRectSel"},
    {NULL, NULL, color3dFaceCallbackTool, "Material edit of selected faces", "faceMaterial"},
    {NULL, NULL, del3dFaceCallbackTool, "Remove the selected faces", "faceDel"},
    {NULL, NULL, midPoint3dFaceCallbackTool, "Add a vertex in the center and split the selected faces", "faceMid"},
    {NULL, NULL, small3dFaceCallbackTool, "Add small faces inside the selected faces", "faceSmall"},
    {NULL, NULL, split3dFaceCallbackTool, "Divide selected faces", "faceSplit"},
    {NULL, NULL, addPoly3dFaceCallbackTool, "Split the last selected face by drawing poygons on it", "faceAddPoly"},
    {NULL, NULL, invert3dFaceCallbackTool, "Flip the normal of the selected faces", "faceFlip"},
    {NULL, NULL, extrude3dFaceCallbackTool, "Extrude the selected faces", "faceExtrude"},
    {NULL, NULL, scale3dFaceCallbackTool, "Scale the selected faces", "faceScale"},
    {NULL, NULL, rotate3dFaceCallbackTool, "Rotate the selected faces", "faceRotate"},
    {NULL, NULL, toConvex3dFaceCallbackTool, "Convert the selected faces to planar convex faces", "faceConvex"},
    {NULL, NULL, separate3dFaceCallbackTool, "Create a new object with the selected faces", "faceToObj"},
    {NULL, NULL, vertex3dFaceCallbackTool, "Select the vertices of the selected faces and activate the vertex Toolbox",
     "faceVertices"},
    {NULL, NULL, new3dFaceCallbackTool, "Create a new face", "faceNew"},
    {NULL, NULL, hide3dFaceCallbackTool, "Hide selected face", "faceHide"},
    {NULL, NULL, unhide3dFaceCallbackTool, "Unhide all faces", "faceUnhide"},
};

// The first two entries do nothing when pressed: picking vertices is already the current action,
// and the second is a spacer with neither tip nor settings key.
toolFuncDef newFace3dFunc[NEW_FACE3D_TOOLS] = {
    {NULL, NULL, emptyCallback, "Select vertex of the new face", "faceNewSelect"},
    {NULL, NULL, emptyCallback, "", NULL},
    {NULL, NULL, faceNewOkCallbackTool, "Proceed", "faceNewOk"},
    {NULL, NULL, faceNewCancelCallbackTool, "Cancel", "faceNewCancel"},
};

// The first six entries change the drawing action and leave the drawing open; the last two end it
// through endPolygons.
toolFuncDef faceAddPolyFunc[FACE_ADD_POLY_TOOLS] = {
    {NULL, NULL, faceAddPolyAddEgdeCallbackTool, "Add a new edge", "facePolyAddEdge"},
    {NULL, NULL, faceAddPolyDelEgdeCallbackTool, "Remove an added edge", "facePolyRmEdge"},
    {NULL, NULL, faceAddPolyMovePointCallbackTool, "Move an added vertex", "facePolyMoveVtx"},
    {NULL, NULL, faceAddPolyDelPointCallbackTool, "Remove an added vertex", "facePolyRmVtx"},
    {NULL, NULL, faceAddPolyAddRegularCallbackTool, "Add a regular polygon", "facePolyRegular"},
    {NULL, NULL, faceAddPolyAddSquareCallbackTool, "Add a rectangle", "facePolyRectangle"},
    {NULL, NULL, faceAddPolyOkCallbackTool, "Proceed", "facePolyOk"},
    {NULL, NULL, faceAddPolyCancelCallbackTool, "Cancel", "facePolyCancel"},
};

// The tables and panels are registered first, then each table's settings are loaded. Only the
// result of the last load is returned.
int face3dInitTools(void) {
  modelerRegisterToolTable(toolsFace3d, face3dFunc, FACE3D_TOOLS);
  modelerRegisterToolTable(toolsFaceAddPoly, faceAddPolyFunc, FACE_ADD_POLY_TOOLS);
  modelerRegisterToolTable(toolsNewFace3d, newFace3dFunc, NEW_FACE3D_TOOLS);
  paramsRegisterPanel(pnFace, &paramsFace, paramsFaceInit, NULL);
  paramsRegisterPanel(pnSmallFace, &paramsSmallFace, paramsSmallFaceInit, NULL);
  paramsRegisterPanel(pnExtrudeFace, &paramsExtrudeFace, paramsExtrudeFaceInit, NULL);
  paramsRegisterPanel(pnScaleFace, &paramsScaleFace, paramsScaleFaceInit, NULL);
  paramsRegisterPanel(pnRotateFace, &paramsRotateFace, paramsRotateFaceInit, NULL);
  modelerInitTools(FACE3D_TOOLS, face3dFunc);
  modelerInitTools(FACE_ADD_POLY_TOOLS, faceAddPolyFunc);
  return modelerInitTools(NEW_FACE3D_TOOLS, newFace3dFunc);
}
