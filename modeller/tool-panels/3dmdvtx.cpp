/* The vertex tools: the vertex and vertex-normal toolboxes, their tool callbacks, the vertex panels and the typed
 * vertex operations. */
#include "3dmdvtx.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "3d.h"
#include "3dedobj.h"
#include "3dedpick.h"
#include "3dedvtx.h"
#include "3dvertex.h"
#include "askstring.h"
#include "csg3d.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grinput.h"
#include "grradio.h"
#include "grstatic.h"
#include "list.h"
#include "modlog.h"
#include "objops.h"
#include "raster.h"
#include "toolframe.h"
#include "undo3d.h"
#include "zkmem.h"

/* --- the selection --- */

namespace {
/* One selected vertex with its place in the selection list. */
struct VertexRef {
  editObj3dDef *obj;
  int index;
  // Position in the list counted from 0. It breaks ties in the sort and later indexes the drop
  // flags.
  int order;
};
}  // namespace

// Sorts by object, then vertex index, then list position, so entries naming the same pair end up
// side by side with the earliest in front. std::less is used because a plain < on pointers to
// unrelated objects has no guaranteed order.
static bool byObjectVertexOrder(const VertexRef &a, const VertexRef &b) {
  if (a.obj != b.obj) return std::less<editObj3dDef *>()(a.obj, b.obj);
  return a.index != b.index ? a.index < b.index : a.order < b.order;
}

// Sorts copies of the entries, flags each one that equals its predecessor, then unlinks the
// flagged ones in a single walk. For (A,5), (A,2), (A,5) the sorted positions are 1, 0, 2; the
// last two match, so position 2 is dropped and the result is 1. The first list entry always
// survives, since nothing earlier can equal it. Pointers to other entries may be dead after the
// call.
int vertexSelectionUnique(void) {
  /* the entries to drop: every one but the first naming its pair */
  std::vector<VertexRef> refs;
  int order = 0;
  for (listDef *n = edit3d.selection; n; n = n->next, order++) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    // Null objects and indexes outside the mesh are taken in as well; they are compared like other
    // pairs and never dereferenced here.
    refs.push_back({entry->obj, entry->index, order});
  }
  std::sort(refs.begin(), refs.end(), byObjectVertexOrder);
  // Indexed by list position, not by sorted position, so the list can be walked in its own order
  // below. After the loop above, order equals the number of entries.
  std::vector<char> drop((size_t)order, 0);
  for (size_t i = 1; i < refs.size(); i++)
    if (refs[i].obj == refs[i - 1].obj && refs[i].index == refs[i - 1].index) drop[(size_t)refs[i].order] = 1;
  int dropped = 0;
  // Points at the link that leads to the current node, so removing the head also updates
  // edit3d.selection without a special case.
  listDef **at = &edit3d.selection;
  for (size_t i = 0; *at; i++) {
    if (drop[i]) {
      // After the removal the link already leads to the next node, so at stays where it is; i
      // still advances because it counts positions in the original list.
      freeSelectedElem(rmNthElem(at, 0));
      dropped++;
    } else {
      at = &(*at)->next;
    }
  }
  return dropped;
}

/* Normals, planes, bounding sphere, centre and maximum corner after the
   vertices of an object moved or went. */
static void finishObject(editObj3dDef *obj) {
  // The bounds and normals are derived from the points, so this must run after the last change to
  // the points, not between changes.
  initObj3dNormal(&obj->mesh);
  initObj3dBoundingSphere(&obj->mesh);
  editObj3dCenterMax(obj);
}

/* --- typed operations --- */

int vertexMoveSelected(const vector3d *delta) {
  /* per object touched: a flag per vertex, so that a pair listed twice
     moves once (one walk, no sorting) */
  struct Touched {
    editObj3dDef *obj;
    // Sized by the vertex count when the object is first met, which holds for the whole walk
    // because a move adds or removes no vertex.
    std::vector<unsigned char> moved;
  };
  std::vector<Touched> touched;
  // Maps an object to its place in touched. It holds an index and not a pointer because push_back
  // may move the elements.
  std::unordered_map<const editObj3dDef *, size_t> slot;
  // The slot of the object met last, so a run of entries of one object needs no further lookup.
  size_t current = 0;
  int count = 0;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    editObj3dDef *obj = entry->obj;
    // Must come before the flags and points are indexed: an entry without an object or with an
    // index outside the mesh is passed over and not counted.
    if (!obj || entry->index < 0 || entry->index >= obj->mesh.nbPoints) continue;
    // The empty test has to stand first, since current is 0 before anything has been stored there.
    if (touched.empty() || touched[current].obj != obj) {
      auto found = slot.find(obj);
      if (found == slot.end()) {
        // Done once per object, at its first valid entry and so before its first point changes.
        csg3dChangeId(CSG_MESH, 0, obj);
        found = slot.emplace(obj, touched.size()).first;
        touched.push_back({obj, std::vector<unsigned char>((size_t)obj->mesh.nbPoints, 0)});
      }
      current = found->second;
    }
    // A reference into a vector that a later push_back may move; it is valid for this pass of the
    // loop and must not be kept longer.
    unsigned char &done = touched[current].moved[(size_t)entry->index];
    if (done) continue;
    done = 1;
    vector3d *p = &obj->mesh.points[entry->index].local;
    vectorAdd(p, p, delta);
    count++;
  }
  // Recomputing here costs one pass per object; inside the loop it would cost one per moved
  // vertex.
  for (Touched &t : touched) finishObject(t.obj);
  return count;
}

// The vertex goes at the end of the array, so the indexes already held by faces and bones keep
// their meaning. In a mesh of 8 points it gets index 8 and the count becomes 9. No face uses it
// yet.
void vertexAddNew(const vector3d *p) {
  selected3dDef *first = toolFirstEntry();
  if (!first || !first->obj) return;
  editObj3dDef *obj = first->obj;
  /* the step copies the object while it is still selected */
  edit3dAddUndo(UNDO_CHANGED, "Add new vertex", actionVertexSelect);
  csg3dChangeId(CSG_MESH, 0, obj);
  // From here on first must not be used; obj was read out of it beforehand.
  edit3dEmptySelection(&edit3d);
  addVectorModelerLogFile("vertex: new at ", p);
  obj3dDef *mesh = &obj->mesh;
  // The array is replaced by one that is a record longer. Whole records are copied, so the old
  // vertices keep their weights and other fields along with their positions.
  point3dDef *points = (point3dDef *)gMallocArray((size_t)(mesh->nbPoints + 1), sizeof(point3dDef));
  if (mesh->nbPoints > 0) memcpy(points, mesh->points, (size_t)mesh->nbPoints * sizeof(point3dDef));
  // Clears the fields other than the position, which the new memory would otherwise leave
  // undefined.
  memset(&points[mesh->nbPoints], 0, sizeof(point3dDef));
  points[mesh->nbPoints].local = *p;
  if (mesh->points) gFree(mesh->points);
  mesh->points = points;
  // The count has to grow before finishObject, which reads the mesh, and before the selection
  // entry below takes the last index from it.
  mesh->nbPoints++;
  finishObject(obj);
  addElem(&edit3d.selection, ed3dPickIndexEntry(obj, mesh->nbPoints - 1));
  modelerUpdate();
  toolEnterAction(actionVertexSelect);
}

void bevelVertexProceed(float percent) { ed3ddrawVertexBevelProceed(percent); }

/* --- tool callbacks --- */

int select3dVertexCallback(grObjDef *) { return toolEnterAction(actionVertexSelect); }
int select3dVertexByRectangleCallback(grObjDef *) { return toolEnterAction(actionVertexRectSelect); }
int move3dVertexCallback(grObjDef *) { return toolEnterAction(actionVertexMove); }
int add3dVertexCallback(grObjDef *) { return toolEnterAction(actionVertexAdd); }
int editNormal3dVertexCallback(grObjDef *) { return toolEnterAction(actionVertexNormal); }
int normal3dOkCallback(grObjDef *) { return toolEnterAction(actionVertexSelect); }

int grab3dVertexCallback(grObjDef *) {
  if (edit3d.grabRadius <= 0) edit3d.grabRadius = 10;
  addFfvalModelerLogFile("vertex: grab radius=%g", edit3d.grabRadius);
  return toolEnterAction(actionVertexGrab);
}

/* Scaling and rotation need two vertices: the step, the start of the
   interactive tool and its action; else the selection tool. */
static int startTwoVertexTool(const char *undoLabel, void (*init)(void), int action) {
  // The undo step comes before init, so it holds the state from before the tool, and it is pushed
  // only when the tool does start: the fallback leaves no step behind.
  if (nbElem(edit3d.selection) > 1) {
    edit3dAddUndo(UNDO_CHANGED, undoLabel, actionVertexSelect);
    init();
    return toolEnterAction(action);
  }
  return toolEnterAction(actionVertexSelect);
}

int scaleVerticesCallback(grObjDef *) {
  return startTwoVertexTool("Scale vertices", ed3ddrawVertexScaleInit, actionVertexScale);
}
int rotateVerticesCallback(grObjDef *) {
  return startTwoVertexTool("rotate vertices", ed3ddrawVertexRotateInit, actionVertexRotate);
}

// The merge renumbers vertices as it goes, so k and the entries still to come are corrected after
// each removal. With 5, 2, 7 selected, merging 2 turns k into 4 and the 7 into 6; merging 6 then
// leaves k at 4, and two vertices are gone.
int merge3dVertexCallback(grObjDef *) {
  if (!edit3d.selection) return 1;
  edit3dAddUndo(UNDO_CHANGED, "Merge vertices", actionVertexSelect);
  // Duplicates must go before the loop: a second entry for a vertex just merged away would keep
  // its number and so name the vertex that slid into its place. It also has to precede reading
  // first, as entries are freed here.
  vertexSelectionUnique();
  selected3dDef *first = toolFirstEntry();
  editObj3dDef *obj = first->obj;
  int k = first->index;
  // If the first entry names no vertex, or stands alone, the mesh is left as it is, but the
  // selection is still cut to that entry below.
  if (obj && k >= 0 && k < obj->mesh.nbPoints && edit3d.selection->next) {
    csg3dChangeId(CSG_MESH, 0, obj);
    obj3dDef *mesh = &obj->mesh;
    for (listDef *n = edit3d.selection->next; n; n = n->next) {
      selected3dDef *entry = (selected3dDef *)n->element;
      int a = entry->index;
      // The upper bound is read from the mesh on each pass, because the vertex count shrinks with
      // every merge.
      if (entry->obj != obj || a < 0 || a >= mesh->nbPoints || a == k) continue;
      // The two indexes travel in a vector because the log call takes one; the third component is
      // filler.
      vector3d pair = {(float)k, (float)a, 0};
      addVectorModelerLogFile("vertex: merge vertices, nu vertices=", &pair);
      int before = mesh->nbPoints;
      obj3dMergeVertex(mesh, k, a);
      // Without a removal no index has shifted, so the corrections below would make k and the
      // later entries wrong.
      if (mesh->nbPoints == before) continue; /* no edge list: nothing merged */
      // Receives a in the numbering from before the removal.
      ed3ddrawVertexRemoved(obj, a);
      // Vertices above the removed one slide down by one, and the target is among them when it lay
      // higher.
      if (a < k) k--;
      // Earlier entries are done with and are discarded after the loop, so only the later ones
      // need correcting. Entries of other objects keep their indexes.
      for (listDef *m = n->next; m; m = m->next) {
        selected3dDef *later = (selected3dDef *)m->element;
        if (later->obj == obj && later->index > a) later->index--;
      }
    }
    finishObject(obj);
  }
  ed3dPickKeepFirst();
  // The entry still carries the number from before the merges; k is the number the vertex has now.
  // It is written after the other entries are gone, through first, which is the one kept.
  first->index = k;
  modelerUpdate();
  return toolEnterAction(actionVertexSelect);
}

int faceMove3dVertexCallback(grObjDef *) {
  if (!edit3d.selection) return 1;
  // Clears a guide object left by an earlier use before the picking of the plane begins.
  edit3d.guideObj = NULL;
  return ed3ddrawVertexPlanePickStart(actionVertexParallelPick);
}

int normalMove3dVertexCallback(grObjDef *) {
  if (!edit3d.selection) return 1;
  edit3d.guideObj = NULL;
  return ed3ddrawVertexPlanePickStart(actionVertexNormalPick);
}

// Checks for an object before asking, so the dialog does not appear when there is nothing to add a
// vertex to. The undo step and the change itself are left to vertexAddNew.
int new3dVertexCallback(grObjDef *) {
  selected3dDef *first = toolFirstEntry();
  if (!first || !first->obj) return 1;
  askStringEntryDef entries[3];
  const char *prompts[3] = {"x :", "y :", "z :"};
  memset(entries, 0, sizeof entries);
  for (int i = 0; i < 3; i++) {
    entries[i].prompt = prompts[i];
    // The fields start at zero, so an answer left as it stands puts that coordinate at 0.
    strcpy(entries[i].answer, "0.0");
  }
  askMultipleStrings("New Vertex Position", 3, entries);
  vector3d p;
  // Lets the loop below fill the three components by number, in the order of the prompts.
  float *at[3] = {&p.x, &p.y, &p.z};
  for (int i = 0; i < 3; i++) {
    // Forces an end to the text within its buffer, so the parsing cannot run past it.
    entries[i].answer[ASK_ANSWER_SIZE - 1] = '\0';
    *at[i] = toolTypedFloat(entries[i].answer);
  }
  vertexAddNew(&p);
  return 1;
}

/* --- panels --- */

static paramsPanelDef paramsVertex, paramsVertexGrab, paramsScaleVertices, paramsMoveVertices, paramsRotateVertices,
    paramsBevelVertex, paramsWeightVertex;

/* "Sel. Vertices" */
static promptDef vtxNamePrompt, vtxRowPrompt, vtxPosPrompt, vtxXPrompt, vtxYPrompt, vtxZPrompt, vtxColorPrompt;
static inputDef vtxName, vtxNumber;
static ffvalInputDef vtxX, vtxY, vtxZ;
static buttonDef vtxColor;
/* "Vertex Grab", "Unif. Scale", "Move Vertices", "Rotate Vertices", "Bevel", "SdS Weight" */
static promptDef grabPrompt, grabRPrompt, scalePrompt, scaleSPrompt, movePrompt, moveXPrompt, moveYPrompt, moveZPrompt,
    rotAxisPrompt, rotAnglePrompt, bevelPrompt, weightPrompt;
static ffvalInputDef grabRadius, scaleFactor, bevelPercent, weightValue;
// Plain text inputs, unlike the value inputs above: they are parsed when Proceed is pressed, so
// typing in them moves nothing.
static inputDef moveDX, moveDY, moveDZ;
static buttonDef moveProceed;
static radioDef rotX, rotY, rotZ;
static intInputDef rotAngle;

// For cells whose maker takes no slot argument, such as prompts and buttons. The cell is passed by
// value and the changed copy returned, so it can be used inside a table.
static paramsCellDef withSlot(paramsCellDef cell, int slot) {
  cell.slot = slot;
  return cell;
}

// The step is the grid step at the moment the panel is built, which happens once.
static paramsCellDef coordinateCell(ffvalInputDef *input, int slot, float step) {
  return paramsCellStep(paramsFloatCell(input, slot, 80, 20, paramsVertexPositionCallback), step);
}

/* The white swatch of the colour button, at its size less 6 and 4. */
static void remakeSwatch(void) {
  // Frees the former image first, so a repeated call does not lose it. A button of 80 by 20 gets a
  // swatch of 74 by 16; very small buttons get at least 1 by 1, never a zero or negative size.
  if (vtxColor.image) freeRaster(vtxColor.image);
  vtxColor.image = newRaster(vtxColor.width - 6 > 0 ? vtxColor.width - 6 : 1,
                             vtxColor.height - 4 > 0 ? vtxColor.height - 4 : 1, 0xFFFFFF);
}

static void freeVertexSwatch(void) {
  if (vtxColor.image) freeRaster(vtxColor.image);
  // Cleared because this runs from two places, the panel's registered free function and
  // paramFreeVertices; the second call then finds nothing to free.
  vtxColor.image = NULL;
}

void paramsVertexInit(void) {
  if (paramsVertex.built) return;
  // Two columns by ten rows, listed row by row; the empty cells keep the prompts and inputs in the
  // right column.
  const paramsCellDef cells[2 * 10] = {
      paramsEmptyCell(),
      paramsPromptCell(&vtxNamePrompt, "obj. name :"),
      paramsEmptyCell(),
      paramsCellReadOnly(paramsDisplayCell(&vtxName, pfSelName, 80, 20)),
      paramsEmptyCell(),
      withSlot(paramsPromptCell(&vtxRowPrompt, "nb vertices :"), pfSelRowPrompt),
      paramsEmptyCell(),
      paramsDisplayCell(&vtxNumber, pfSelRowText, 80, 20),
      paramsEmptyCell(),
      withSlot(paramsPromptCell(&vtxPosPrompt, "Position :"), pfSelPosPrompt),
      paramsPromptCell(&vtxXPrompt, "x:"),
      coordinateCell(&vtxX, pfSelX, edit3d.gridStepX),
      paramsPromptCell(&vtxYPrompt, "y:"),
      coordinateCell(&vtxY, pfSelY, edit3d.gridStepY),
      paramsPromptCell(&vtxZPrompt, "z:"),
      coordinateCell(&vtxZ, pfSelZ, edit3d.gridStepZ),
      paramsEmptyCell(),
      paramsPromptCell(&vtxColorPrompt, "Color :"),
      paramsEmptyCell(),
      withSlot(paramsButtonCell(&vtxColor, NULL, 80, 20, vertexColorCallback), pfSelColor),
  };
  // Has to precede the two settings below: the callback is added to a finished input, and the
  // swatch takes its size from the button record.
  paramsPanelBuild(&paramsVertex, "Sel. Vertices", 2, 10, cells);
  /* every edit of the number applies it */
  vtxNumber.changeCallback = paramsVertexCallback;
  remakeSwatch();
}

void paramsVertexGrabInit(void) {
  if (paramsVertexGrab.built) return;
  const paramsCellDef cells[2 * 2] = {
      paramsEmptyCell(),
      paramsPromptCell(&grabPrompt, "Grab radius :"),
      paramsPromptCell(&grabRPrompt, "r:"),
      paramsCellValue(paramsCellMin(paramsFloatCell(&grabRadius, pfFactor, 80, 20, paramsVertexGrabCallback), 0), 1.0f),
  };
  paramsPanelBuild(&paramsVertexGrab, "Vertex Grab", 2, 2, cells);
}

void paramsScaleVerticesInit(void) {
  if (paramsScaleVertices.built) return;
  // A starting factor of 1 leaves sizes unchanged, and the step of 0.05 gives 1.05 or 0.95 as the
  // next values.
  const paramsCellDef cells[2 * 2] = {
      paramsEmptyCell(),
      paramsPromptCell(&scalePrompt, "Scale by :"),
      paramsPromptCell(&scaleSPrompt, "s:"),
      paramsCellValue(
          paramsCellStep(paramsFloatCell(&scaleFactor, pfFactor, 80, 20, paramsScaleVerticesCallback), 0.05f), 1.0f),
  };
  paramsPanelBuild(&paramsScaleVertices, "Unif. Scale", 2, 2, cells);
}

void paramsMoveVerticesInit(void) {
  if (paramsMoveVertices.built) return;
  // The order of the cells is the order of the panel's children, empty cells included: children[3]
  // is the dx input and children[9] the Proceed button. Code that reaches the widgets by number
  // depends on it, as the vertex move benchmark does.
  const paramsCellDef cells[2 * 5] = {
      paramsEmptyCell(),
      paramsPromptCell(&movePrompt, "Move by :"),
      paramsPromptCell(&moveXPrompt, "dx:"),
      paramsDisplayCell(&moveDX, -1, 80, 20),
      paramsPromptCell(&moveYPrompt, "dy:"),
      paramsDisplayCell(&moveDY, -1, 80, 20),
      paramsPromptCell(&moveZPrompt, "dz:"),
      paramsDisplayCell(&moveDZ, -1, 80, 20),
      paramsEmptyCell(),
      paramsButtonCell(&moveProceed, "Proceed", 80, 25, paramsMoveVerticesCallback),
  };
  paramsPanelBuild(&paramsMoveVertices, "Move Vertices", 2, 5, cells);
  // With zeros in place, pressing Proceed at once parses to a zero move.
  strcpy(moveDX.text, "0");
  strcpy(moveDY.text, "0");
  strcpy(moveDZ.text, "0");
}

void paramsRotateVerticesInit(void) {
  if (paramsRotateVertices.built) return;
  const paramsCellDef cells[1 * 6] = {
      paramsPromptCell(&rotAxisPrompt, "Axis :"),
      paramsCheckCell(&rotX, -1, "x", 80, 20, paramsRotateVerticesAxisCallback),
      paramsCheckCell(&rotY, -1, "y", 80, 20, paramsRotateVerticesAxisCallback),
      paramsCheckCell(&rotZ, -1, "z", 80, 20, paramsRotateVerticesAxisCallback),
      paramsPromptCell(&rotAnglePrompt, "Angle :"),
      paramsIntCell(&rotAngle, -1, "0", 80, 20, paramsRotateVerticesCallback),
  };
  paramsPanelBuild(&paramsRotateVertices, "Rotate Vertices", 1, 6, cells);
  rotAngle.reformat = 1;
}

void paramsBevelVertexInit(void) {
  if (paramsBevelVertex.built) return;
  // The wrappers apply from the inside out: lower limit 0, upper limit 100, step 1, starting value
  // 50.
  const paramsCellDef cells[1 * 2] = {
      paramsPromptCell(&bevelPrompt, "Scale (%) :"),
      paramsCellValue(
          paramsCellStep(
              paramsCellMax(
                  paramsCellMin(paramsFloatCell(&bevelPercent, pfFactor, 100, 20, paramsBevelVertexCallback), 0), 100),
              1),
          50),
  };
  paramsPanelBuild(&paramsBevelVertex, "Bevel", 1, 2, cells);
}

void paramsWeightVertexInit(void) {
  if (paramsWeightVertex.built) return;
  const paramsCellDef cells[1 * 2] = {
      paramsPromptCell(&weightPrompt, "weight :"),
      paramsCellStep(
          paramsCellMax(paramsCellMin(paramsFloatCell(&weightValue, pfWeight, 100, 20, paramsWeightVertexCallback), 0),
                        100),
          1),
  };
  paramsPanelBuild(&paramsWeightVertex, "SdS Weight", 1, 2, cells);
}

/* The "Bevel" input shows the percentage of a bevel just started or
   dragged in a view. */
static void showBevelPercent(float percent) {
  // A bevel may begin before this panel was ever shown. Building it first matters, because a later
  // build would replace the percentage with the starting value of 50.
  paramsBevelVertexInit();
  bevelPercent.value = percent;
  bevelPercent.reformat = 1;
  paramsAskRedraw();
}

// Nothing is built here: each panel is registered with its record and its init function, which
// returns at once if the panel exists. The vertex panel alone has a free function, for its swatch.
void vertex3dRegisterPanels(void) {
  paramsRegisterPanel(pnVertex, &paramsVertex, paramsVertexInit, freeVertexSwatch);
  paramsRegisterPanel(pnVertexGrab, &paramsVertexGrab, paramsVertexGrabInit, NULL);
  paramsRegisterPanel(pnScaleVertices, &paramsScaleVertices, paramsScaleVerticesInit, NULL);
  paramsRegisterPanel(pnMoveVertices, &paramsMoveVertices, paramsMoveVerticesInit, NULL);
  paramsRegisterPanel(pnRotateVertices, &paramsRotateVertices, paramsRotateVerticesInit, NULL);
  paramsRegisterPanel(pnBevelVertex, &paramsBevelVertex, paramsBevelVertexInit, NULL);
  paramsRegisterPanel(pnWeightVertex, &paramsWeightVertex, paramsWeightVertexInit, NULL);
  edit3dHooks.vertexBevelPercent = showBevelPercent;
}

void paramFreeVertices(void) {
  freeVertexSwatch();
  // A panel added to vertex3dRegisterPanels has to be listed here too, or its child array is not
  // freed.
  paramsPanelDef *panels[] = {&paramsVertex,         &paramsVertexGrab,  &paramsScaleVertices, &paramsMoveVertices,
                              &paramsRotateVertices, &paramsBevelVertex, &paramsWeightVertex};
  for (paramsPanelDef *panel : panels) paramsPanelFree(panel);
}

/* --- panel callbacks --- */

/* The only selected entry when it names an object, else null. */
static selected3dDef *onlyEntry(void) {
  selected3dDef *first = toolFirstEntry();
  // A first entry implies a non-empty list, so testing it first makes reading the next link sound.
  return first && !edit3d.selection->next && first->obj ? first : NULL;
}

// Changes the index inside the existing entry, so the selection keeps its one element and the
// object stays the same.
int paramsVertexCallback(grObjDef *) {
  selected3dDef *entry = onlyEntry();
  if (!entry) return 1;
  addModelerLogFile("tools: down vertex num");
  // Parsing stops at the first character that is no digit: "12a" gives 12, and text without a
  // number gives 0, which names vertex 0. The range is checked on the long value, before it is
  // narrowed to int.
  long number = strtol(vtxNumber.text, NULL, 10);
  if (number != entry->index && number >= 0 && number < entry->obj->mesh.nbPoints) {
    entry->index = (int)number;
    paramsAskRedraw();
  }
  modelerRedraw();
  return 1;
}

// Takes all three inputs together, whichever of them was edited, so the two others must already
// show the vertex's current position.
int paramsVertexPositionCallback(grObjDef *) {
  selected3dDef *entry = onlyEntry();
  if (!entry) return 1;
  addModelerLogFile("tools: down vertex");
  obj3dDef *mesh = &entry->obj->mesh;
  if (entry->index >= 0 && entry->index < mesh->nbPoints) {
    csg3dChangeId(CSG_MESH, 0, entry->obj);
    mesh->points[entry->index].local = vector3d{vtxX.value, vtxY.value, vtxZ.value};
    /* the faces around the vertex take their new planes, as after a drag in
       a view: stale planes would mislead the picking and the shading */
    finishObject(entry->obj);
  }
  modelerRedraw();
  return 1;
}

int vertexColorCallback(grObjDef *) {
  modelerWarning("Vertex Color", "Not done yet!", "Ok", NULL, NULL);
  return 1;
}

int paramsVertexGrabCallback(grObjDef *) {
  // The input allows 0, which is stored as it is; grab3dVertexCallback turns it into 10 when the
  // grab tool is next entered.
  edit3d.grabRadius = grabRadius.value;
  addFfvalModelerLogFile("drop grab :", grabRadius.value);
  modelerRedraw();
  return 1;
}

// Pushes no undo step of its own; scaleVerticesCallback pushes one when it starts the tool.
int paramsScaleVerticesCallback(grObjDef *) {
  ed3ddrawVertexScaleProceed(scaleFactor.value);
  modelerRedraw();
  return 1;
}

int paramsMoveVerticesCallback(grObjDef *) {
  vector3d d = {toolTypedFloat(moveDX.text), toolTypedFloat(moveDY.text), toolTypedFloat(moveDZ.text)};
  addVectorModelerLogFile("drop translate vertices :", &d);
  /* the step copies every object the selection names, not only the first */
  edit3dSelectKind kind = edit3d.selectKind;
  edit3d.selectKind = selKindObject;
  edit3dAddUndo(UNDO_CHANGED, "Move vertices", actionObjSelect);
  // Put back before the move, so the change of kind is seen by the undo step and by nothing after
  // it.
  edit3d.selectKind = kind;
  vertexMoveSelected(&d);
  modelerRedraw();
  // The positions have changed, so the values shown in the panels are fetched again before the
  // redraw.
  paramsRefresh();
  paramsAskRedraw();
  return 1;
}

int paramsRotateVerticesAxisCallback(grObjDef *radio) {
  radioDef *clicked = (radioDef *)radio;
  // The other two are cleared only when the clicked one is on. Switching the current axis off can
  // therefore leave none checked, which paramsRotateVerticesCallback treats as nothing to do.
  if (clicked && clicked->checked)
    for (radioDef *r : {&rotX, &rotY, &rotZ})
      if (r != clicked) r->checked = 0;
  paramsRefresh();
  paramsAskRedraw();
  return 1;
}

// The axis is settled before anything is logged or pushed, so without a checked axis the call
// leaves no undo step.
int paramsRotateVerticesCallback(grObjDef *) {
  vector3d axis;
  if (rotX.checked)
    axis = vector3d{1, 0, 0};
  else if (rotY.checked)
    axis = vector3d{0, 1, 0};
  else if (rotZ.checked)
    axis = vector3d{0, 0, 1};
  else
    return 1;
  addVectorModelerLogFile("drop rotate vertices :", &axis);
  edit3dAddUndo(UNDO_CHANGED, "Rotate vertices", actionObjSelect);
  ed3ddrawVertexRotateProceed(&axis, rotAngle.value);
  modelerRedraw();
  paramsRefresh();
  paramsAskRedraw();
  return 1;
}

int paramsBevelVertexCallback(grObjDef *) {
  // The value is limited here as well as in the input: 130 gives 100 and -5 gives 0.
  float percent = bevelPercent.value < 0 ? 0 : bevelPercent.value > 100 ? 100 : bevelPercent.value;
  paramsAskRedraw();
  bevelVertexProceed(percent);
  modelerRedraw();
  return 1;
}

int paramsWeightVertexCallback(grObjDef *) {
  // The weight goes to the first entry's vertex alone, even when more are selected.
  selected3dDef *first = toolFirstEntry();
  if (!first) return 1;
  float weight = weightValue.value < 0 ? 0 : weightValue.value > 1 ? 1 : weightValue.value;
  if (first->obj && first->index >= 0 && first->index < first->obj->mesh.nbPoints)
    first->obj->mesh.points[first->index].weight = (unsigned char)(weight * 255);
  paramsAskRedraw();
  modelerRedraw();
  return 1;
}

/* --- the tool tables --- */

/* The view editor's operations under the toolkit's callback shape; deletion
   and bevelling see each selected vertex once. */
static int delVertexTool(grObjDef *) {
  vertexSelectionUnique();
  return del3dVertexCallback();
}
static int bevelVertexTool(grObjDef *) {
  vertexSelectionUnique();
  return bevel3dVertexCallback();
}

// The array size is fixed by VERTEX3D_TOOLS: one row too many does not compile, while a missing
// row would leave a zeroed entry with a null callback. Change the constant together with the rows.
toolFuncDef vertex3dFunc[VERTEX3D_TOOLS] = {
    {NULL, NULL, select3dVertexCallback, "Select vertices", "vtxSelect"},
    {NULL, NULL, select3dVertexByRectangleCallback, "Select vertices by rectangle", "vtxRectSel"},
    {NULL, NULL, move3dVertexCallback, "Move the selected vertices", "vtxMove"},
    {NULL, NULL, grab3dVertexCallback, "Grab the selected vertices", "vtxGrab"},
    {NULL, NULL, rotateVerticesCallback, "Rotate the selected vertices", "vtxRotate"},
    {NULL, NULL, scaleVerticesCallback, "Scale the selected vertices", "vtxScale"},
    {NULL, NULL, add3dVertexCallback, "Add vertices on edges", "vtxAdd"},
    {NULL, NULL, delVertexTool, "Remove selected vertices", "vtxDel"},
    {NULL, NULL, merge3dVertexCallback, "Merge selected vertices", "vtxMerge"},
    {NULL, NULL, faceMove3dVertexCallback, "Move selected vertices in parallel direction to a plane", "vtxParallel"},
    {NULL, NULL, normalMove3dVertexCallback, "Move selected vertices perpendicularly to a plane", "vtxOrtho"},
    {NULL, NULL, editNormal3dVertexCallback, "Edit the vertices normals", "vtxNormal"},
    {NULL, NULL, bevelVertexTool, "Bevel the selected vertices", "vtxBevel"},
    {NULL, NULL, new3dVertexCallback, "Add a new vertex", "vtxNew"},
};

toolFuncDef normal3dFunc[NORMAL3D_TOOLS] = {
    {NULL, NULL, emptyCallback, "Move the normal direction", "vtxSelectNormal"},
    {NULL, NULL, normal3dOkCallback, "Return to the vertex toolbox", "vtxOkNormal"},
};

int vertex3dInitTools(void) {
  vertex3dRegisterPanels();
  // Each table is passed with its own row count, which must match the array's size since the
  // callee sees just a pointer.
  modelerRegisterToolTable(toolsVertex3d, vertex3dFunc, VERTEX3D_TOOLS);
  modelerRegisterToolTable(toolsNormal3d, normal3dFunc, NORMAL3D_TOOLS);
  modelerInitTools(VERTEX3D_TOOLS, vertex3dFunc);
  return modelerInitTools(NORMAL3D_TOOLS, normal3dFunc);
}
