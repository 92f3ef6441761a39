/* The edge tools: toolbox callbacks, cutting and faces on edges, and the edge panels with their callbacks. */
#include "3dmdedge.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "3d.h"
#include "3dedgetool.h"
#include "3dededge.h"
#include "3dedobj.h"
#include "askstring.h"
#include "csg3d.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grframe.h"
#include "grinput.h"
#include "grstatic.h"
#include "list.h"
#include "meshface.h"
#include "modlog.h"
#include "toolframe.h"
#include "undo3d.h"

/* The edge an entry names with its two ends in range; null otherwise. */
static segmentDef *entrySegment(const selected3dDef *entry) {
  // The null tests cover an empty selection and an entry without an object, so callers may pass
  // toolFirstEntry() straight in. Both ends are range-checked as well, and that lets the callers
  // index mesh->points with p1 and p2 without testing again.
  if (!entry || !entry->obj) return NULL;
  obj3dDef *mesh = &entry->obj->mesh;
  if (entry->index < 0 || entry->index >= mesh->nbSegments) return NULL;
  segmentDef *s = &mesh->segments[entry->index];
  if (s->p1 < 0 || s->p1 >= mesh->nbPoints || s->p2 < 0 || s->p2 >= mesh->nbPoints) return NULL;
  return s;
}

/* --- tools that only choose the action --- */

int select3dEdgeCallback(void) {
  // modelerUpdate follows the action change, so the views and panels are refreshed with the new
  // action already in place.
  toolEnterAction(actionEdgeSelect);
  modelerUpdate();
  return 1;
}

// The rectangle and move tools only switch the action here; the views do the rest when the mouse
// is used.
int select3dEdgeByRectangleCallback(void) { return toolEnterAction(actionEdgeRectSelect); }
int move3dEdgeCallback(void) { return toolEnterAction(actionEdgeMove); }

/* --- cutting --- */

namespace {
// An edge is held by its two vertices rather than by its index, because an index read before a
// mesh change may name another edge after it. Two entries name the same edge exactly when the
// object and both ends agree, which needs a to be the smaller end.
struct EdgeEnds {
  editObj3dDef *obj;
  int a, b; /* a < b */
  bool operator<(const EdgeEnds &o) const {
    // std::less gives a total order even for pointers to unrelated objects, where a plain <
    // promises none. Edges of one object end up next to each other.
    if (obj != o.obj) return std::less<editObj3dDef *>()(obj, o.obj);
    return a != o.a ? a < o.a : b < o.b;
  }
  // std::unique compares with this, so it has to agree with operator<: equal here means neither
  // sorts before the other.
  bool operator==(const EdgeEnds &o) const { return obj == o.obj && a == o.a && b == o.b; }
};
}  // namespace

/* The selected edges by their ends, each once. */
static std::vector<EdgeEnds> selectedEdgeEnds(void) {
  // Entries that name no edge are dropped. An edge stored as 7-3 and one stored as 3-7 both become
  // (3, 7), so after sorting they are neighbours and unique keeps one of them.
  std::vector<EdgeEnds> ends;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    const segmentDef *s = entrySegment(entry);
    if (s) ends.push_back({entry->obj, std::min(s->p1, s->p2), std::max(s->p1, s->p2)});
  }
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  return ends;
}

/* The edge joining a and b in the mesh; -1 when there is none. */
static int edgeBetween(const obj3dDef *mesh, int a, int b) {
  // The ends may be stored either way round, so both orders are tried. This is a scan of all the
  // mesh's edges for each lookup.
  for (int e = 0; e < mesh->nbSegments; e++) {
    const segmentDef *s = &mesh->segments[e];
    if ((s->p1 == a && s->p2 == b) || (s->p1 == b && s->p2 == a)) return e;
  }
  return -1;
}

// The list of edges is worked out once, before the first cut, and lives through the loop, so the
// pieces made by a cut are not cut again. Only successful cuts are counted in the result.
int cut3dSelectedEdges(int parts) {
  if (parts < 2 || parts > EDGE_CUT_TOOL_MAX_PARTS) return 0;
  addIntModelerLogFile("edge : cut egde, nbParts = %d", parts);
  /* a cut renumbers nothing but appends edges: each edge is found again by
     its ends so that earlier cuts on the mesh cannot mislead it */
  int cut = 0, refused = 0;
  for (const EdgeEnds &ends : selectedEdgeEnds()) {
    int e = edgeBetween(&ends.obj->mesh, ends.a, ends.b);
    // An edge that is no longer in the mesh is passed over and counts neither as cut nor as
    // refused.
    if (e < 0) continue;
    csg3dChangeId(CSG_MESH, 0, ends.obj);
    // A negative result means the mesh could not take the new vertices. The loop goes on, since a
    // later edge may belong to another object that still has room.
    if (cut3dEgde(&ends.obj->mesh, e, parts) < 0)
      refused++;
    else
      cut++;
  }
  if (refused)
    modelerWarning("Cut edge",
                   "The object has too many vertices to cut every edge: those it could not take are left whole.", "Ok",
                   NULL, NULL);
  return cut;
}

// The test looks at the first entry only; selectedEdgeEnds filters the others. The undo step is
// recorded before anything changes, so that it holds the uncut mesh.
int cut3dEdgeCallback(void) {
  if (!entrySegment(toolFirstEntry())) return 1;
  edit3dAddUndo(UNDO_CHANGED, "Cut edge", actionEdgeSelect);
  int parts = 0;
  // A cancelled question or a text that is not a number becomes 0, which cut3dSelectedEdges turns
  // down, so the mesh stays as it is.
  if (!ed3dToolReadInt(askString("Cut edge", "How many part the edge will be cut ?", "2"), &parts)) parts = 0;
  cut3dSelectedEdges(parts);
  toolEnterAction(actionEdgeSelect);
  modelerUpdate();
  return 1;
}

/* --- a face on an edge --- */

int edge3dToFaceCallback(void) {
  // Works on the first selected edge alone. An edge with the same face index on both sides leaves
  // nothing to choose and takes side 1 without a question.
  selected3dDef *first = toolFirstEntry();
  segmentDef *s = entrySegment(first);
  if (!s) return 1;
  edit3dAddUndo(UNDO_CHANGED, "Cut edge", actionEdgeSelect);
  addModelerLogFile("edge : egde to face");
  int side = 1;
  if (s->face1 != s->face2) {
    int pressed = modelerWarning("Add Face on Edge", "Do you want to add a face on face:", "1", "2", "Cancel");
    // Buttons 1 and 2 double as the side number handed to edgeAddFace; any other answer goes back
    // to edge selection with the mesh untouched.
    if (pressed != 1 && pressed != 2) return toolEnterAction(actionEdgeSelect);
    side = pressed;
  }
  csg3dChangeId(CSG_MESH, 0, first->obj);
  // The edge is passed by index and not through s, which points into the edge array as it was
  // before csg3dChangeId ran.
  edgeAddFace(&first->obj->mesh, first->index, side);
  modelerUpdate();
  return toolEnterAction(actionEdgeSelect);
}

/* --- the panels --- */

paramsPanelDef paramsEdge, paramsMoveEdges, paramsBevelEdge, paramsWeightEdge;

// The widgets are static because the cells carry their addresses into the panel, which goes on
// using them after the init function has returned.
static promptDef edgeNamePrompt, edgeNumberPrompt, edgeCentrePrompt, edgeLengthPrompt, edgeAxisPrompts[3];
static inputDef edgeName, edgeNumber, edgeLength;
static ffvalInputDef edgeCentre[3];

// paramsPromptCell takes no slot, so a prompt that needs one gets it here, on the cell, before the
// panel is built from it.
static paramsCellDef promptInSlot(promptDef *prompt, const char *text, int slot) {
  paramsCellDef cell = paramsPromptCell(prompt, text);
  cell.slot = slot;
  return cell;
}

// The built flag makes a second call harmless. The 20 cells fill 2 columns by 10 rows from left to
// right, with empty cells as padding, so adding a line means adding two cells and raising the row
// count. The three centre inputs step by the grid as it is when the panel is built.
void paramsEdgeInit(void) {
  if (paramsEdge.built) return;
  const float steps[3] = {edit3d.gridStepX, edit3d.gridStepY, edit3d.gridStepZ};
  paramsCellDef centre[3];
  for (int axis = 0; axis < 3; axis++)
    centre[axis] =
        paramsCellStep(paramsFloatCell(&edgeCentre[axis], pfSelX + axis, 80, 20, paramsEdgeCallback), steps[axis]);
  const paramsCellDef cells[] = {
      paramsEmptyCell(),
      paramsPromptCell(&edgeNamePrompt, "obj. name :"),
      paramsEmptyCell(),
      paramsCellReadOnly(paramsDisplayCell(&edgeName, pfSelName, 80, 20)),
      paramsEmptyCell(),
      promptInSlot(&edgeNumberPrompt, "nb edges :", pfSelRowPrompt),
      paramsEmptyCell(),
      paramsDisplayCell(&edgeNumber, pfSelRowText, 80, 20),
      paramsEmptyCell(),
      promptInSlot(&edgeCentrePrompt, "Center :", pfSelPosPrompt),
      paramsPromptCell(&edgeAxisPrompts[0], "x:"),
      centre[0],
      paramsPromptCell(&edgeAxisPrompts[1], "y:"),
      centre[1],
      paramsPromptCell(&edgeAxisPrompts[2], "z:"),
      centre[2],
      paramsEmptyCell(),
      paramsPromptCell(&edgeLengthPrompt, "length:"),
      paramsEmptyCell(),
      paramsCellReadOnly(paramsDisplayCell(&edgeLength, pfSelLength, 80, 20)),
  };
  paramsPanelBuild(&paramsEdge, "Sel. Edges", 2, 10, cells);
  // paramsDisplayCell takes no callback, so the edge number gets its own here. It shares
  // paramsEdgeCallback with the three centre inputs.
  edgeNumber.changeCallback = paramsEdgeCallback;
}

static promptDef moveEdgesPrompt, moveEdgesAxisPrompts[3];
static inputDef moveEdgesBy[3];
static buttonDef moveEdgesProceed;

// The three inputs have slot -1 and no callback: typing changes nothing until Proceed reads their
// texts.
void paramsMoveEdgesInit(void) {
  if (paramsMoveEdges.built) return;
  const paramsCellDef cells[] = {
      paramsEmptyCell(),
      paramsPromptCell(&moveEdgesPrompt, "Move by :"),
      paramsPromptCell(&moveEdgesAxisPrompts[0], "dx:"),
      paramsDisplayCell(&moveEdgesBy[0], -1, 80, 20),
      paramsPromptCell(&moveEdgesAxisPrompts[1], "dy:"),
      paramsDisplayCell(&moveEdgesBy[1], -1, 80, 20),
      paramsPromptCell(&moveEdgesAxisPrompts[2], "dz:"),
      paramsDisplayCell(&moveEdgesBy[2], -1, 80, 20),
      paramsEmptyCell(),
      paramsButtonCell(&moveEdgesProceed, "Proceed", 80, 25, paramsMoveEdgesCallback),
  };
  paramsPanelBuild(&paramsMoveEdges, "Move Edges", 2, 5, cells);
  // With "0" in each input, Proceed on an untouched panel moves by the null vector.
  for (inputDef &input : moveEdgesBy) snprintf(input.text, sizeof input.text, "0");
}

static promptDef bevelEdgePrompt;
static ffvalInputDef bevelEdgeScale;

// The limits nest around the float cell: 0 to 100 in steps of 1, starting at 50.
// bevelEdgeShowPercentage replaces that start value when a bevel begins.
void paramsBevelEdgeInit(void) {
  if (paramsBevelEdge.built) return;
  const paramsCellDef cells[] = {
      paramsPromptCell(&bevelEdgePrompt, "Scale (%) :"),
      paramsCellValue(
          paramsCellStep(
              paramsCellMax(
                  paramsCellMin(paramsFloatCell(&bevelEdgeScale, pfFactor, 100, 20, paramsBevelEdgeCallback), 0), 100),
              1),
          50),
  };
  paramsPanelBuild(&paramsBevelEdge, "Bevel", 1, 2, cells);
}

static promptDef weightEdgePrompt;
static ffvalInputDef weightEdge;

void paramsWeightEdgeInit(void) {
  if (paramsWeightEdge.built) return;
  const paramsCellDef cells[] = {
      paramsPromptCell(&weightEdgePrompt, "weight :"),
      paramsCellStep(
          paramsCellMax(paramsCellMin(paramsFloatCell(&weightEdge, pfWeight, 100, 20, paramsWeightEdgeCallback), 0),
                        100),
          1),
  };
  paramsPanelBuild(&paramsWeightEdge, "SdS Weight", 1, 2, cells);
}

// The number and the three centre inputs all end here, so the callback compares each with the
// current edge and acts only on what differs. The move comes first and applies to the edge
// selected until now; the typed number may select another one afterwards.
int paramsEdgeCallback(grObjDef *) {
  selected3dDef *entry = toolFirstEntry();
  if (nbElem(edit3d.selection) != 1 || !entry->obj) return 1;
  obj3dDef *mesh = &entry->obj->mesh;
  segmentDef *s = entrySegment(entry);
  if (s) {
    vector3d *a = &mesh->points[s->p1].local, *b = &mesh->points[s->p2].local;
    // Both ends get the same shift, so length and direction are kept. With ends at x 0 and 4 and a
    // typed centre of 5, d.x is 5 - 2 = 3 and the ends land on 3 and 7.
    vector3d d = {edgeCentre[0].value - (a->x + b->x) / 2, edgeCentre[1].value - (a->y + b->y) / 2,
                  edgeCentre[2].value - (a->z + b->z) / 2};
    // Without a real shift the object is not turned into an edited mesh, so changing only the edge
    // number leaves its kind alone.
    if (d.x != 0 || d.y != 0 || d.z != 0) {
      csg3dChangeId(CSG_MESH, 0, entry->obj);
      vectorAdd(a, a, &d);
      vectorAdd(b, b, &d);
      initObj3dNormal(mesh);
    }
  }
  addModelerLogFile("tools: down edge");
  // atoi gives 0 for text that holds no number. An index outside the mesh is ignored and the entry
  // keeps its edge.
  int index = atoi(edgeNumber.text);
  if (index != entry->index && index >= 0 && index < mesh->nbSegments) {
    entry->index = index;
    paramsAskRedraw();
  }
  modelerRedraw();
  return 1;
}

int paramsMoveEdgesCallback(grObjDef *) {
  vector3d by = {toolTypedFloat(moveEdgesBy[0].text), toolTypedFloat(moveEdgesBy[1].text),
                 toolTypedFloat(moveEdgesBy[2].text)};
  addVectorModelerLogFile("drop translate edges :", &by);
  edit3dAddUndo(UNDO_CHANGED, "Move edges", actionEdgeSelect);
  /* each vertex once, however many selected edges share it */
  std::vector<std::pair<editObj3dDef *, int>> vertices;
  // Selected edges 1-2 and 2-3 give the vertices 1, 2, 2, 3, and the sort with unique reduces them
  // to 1, 2, 3. Otherwise vertex 2 would move twice as far as the others.
  for (const EdgeEnds &ends : selectedEdgeEnds()) {
    vertices.push_back({ends.obj, ends.a});
    vertices.push_back({ends.obj, ends.b});
  }
  std::sort(vertices.begin(), vertices.end(),
            [](const std::pair<editObj3dDef *, int> &x, const std::pair<editObj3dDef *, int> &y) {
              return x.first != y.first ? std::less<editObj3dDef *>()(x.first, y.first) : x.second < y.second;
            });
  vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
  for (size_t k = 0; k < vertices.size(); k++) {
    editObj3dDef *obj = vertices[k].first;
    // The vertices are grouped by object, so the first of a group converts the object before its
    // points are touched and the last recomputes the normals once all of them have moved.
    if (k == 0 || vertices[k - 1].first != obj) csg3dChangeId(CSG_MESH, 0, obj);
    vector3d *p = &obj->mesh.points[vertices[k].second].local;
    vectorAdd(p, p, &by);
    if (k + 1 == vertices.size() || vertices[k + 1].first != obj) initObj3dNormal(&obj->mesh);
  }
  modelerRedraw();
  paramsRefresh();
  paramsAskRedraw();
  return 1;
}

// Sets the input's value directly and does not run paramsBevelEdgeCallback, so showing the
// percentage of a drag does not apply the bevel a second time.
void bevelEdgeShowPercentage(float percentage) {
  if (!paramsBevelEdge.built) return;
  bevelEdgeScale.value = percentage;
  bevelEdgeScale.reformat = 1;
  paramsAskRedraw();
}

// Clamps once more before proceeding, so the bevel gets 0 to 100 whatever value the input holds.
int paramsBevelEdgeCallback(grObjDef *) {
  float percentage = bevelEdgeScale.value < 0 ? 0 : bevelEdgeScale.value > 100 ? 100 : bevelEdgeScale.value;
  paramsAskRedraw();
  ed3ddrawEdgeBevelProceed(percentage);
  modelerRedraw();
  return 1;
}

int paramsWeightEdgeCallback(grObjDef *) {
  segmentDef *s = entrySegment(toolFirstEntry());
  if (s) {
    // The clamp to 0 .. 1 keeps the product within an unsigned char. The cast drops the fraction:
    // 0.5 gives 127.5 and is stored as 127, while 1 gives 255.
    float weight = weightEdge.value < 0 ? 0 : weightEdge.value > 1 ? 1 : weightEdge.value;
    s->weight = (unsigned char)(weight * 255);
    paramsAskRedraw();
  }
  modelerRedraw();
  return 1;
}

// Panels are built on first use, so one that was never opened has nothing to free and is skipped.
void paramFreeEdges(void) {
  paramsPanelDef *panels[] = {&paramsEdge, &paramsMoveEdges, &paramsBevelEdge, &paramsWeightEdge};
  for (paramsPanelDef *panel : panels)
    if (panel->built) paramsPanelFree(panel);
}

/* --- the tool table --- */

#define TOOL(callback) \
  static int callback##Tool(grObjDef *) { return callback(); }
// Each line makes a static function with the toolkit's signature that drops the caller and returns
// the callback's result, since the table cannot hold functions without a parameter. A new tool
// needs a line here and an entry in edge3dFunc.
TOOL(select3dEdgeCallback)
TOOL(select3dEdgeByRectangleCallback)
TOOL(move3dEdgeCallback)
TOOL(cut3dEdgeCallback)
TOOL(add3dEdgeCallback)
TOOL(edge3dToFaceCallback)
TOOL(del3dEdgeCallback)
TOOL(double3dEdgeCallback)
TOOL(triple3dEdgeCallback)
TOOL(hole3dEdgeCallback)
TOOL(extrude3dEdgeCallback)
#undef TOOL

/* The bevel starts at its percentage, which the "Bevel" input shows. */
static int bevel3dEdgeCallbackTool(grObjDef *) {
  // The start may decline, for example without a usable edge, so the action is tested afterwards
  // and the input is touched only when a bevel is really in progress.
  bevel3dEdgeCallback();
  if (edit3d.action == actionEdgeBevel) bevelEdgeShowPercentage(ed3ddrawEdgeBevelGetPercentage());
  return 1;
}

/* Icons come from the settings ("<key>Bmp"); without one an entry shows
   as a blank button. */
toolFuncDef edge3dFunc[EDGE3D_TOOLS] = {
    {NULL, NULL, select3dEdgeCallbackTool, "Select edges", "edgeSelect"},
    {NULL, NULL, select3dEdgeByRectangleCallbackTool, "Select Edges by rectangle", "edgeRectSel"},
    {NULL, NULL, move3dEdgeCallbackTool, "Move the selected edges", "edgeMove"},
    {NULL, NULL, cut3dEdgeCallbackTool, "Cut an edge in equal parts", "edgeCut"},
    {NULL, NULL, add3dEdgeCallbackTool, "Add an edge", "edgeAdd"},
    {NULL, NULL, edge3dToFaceCallbackTool, "Replace the selected edge by a face", "edgeToFace"},
    {NULL, NULL, del3dEdgeCallbackTool, "Remove the edge", "edgeRm"},
    {NULL, NULL, bevel3dEdgeCallbackTool, "Bevel the selected edge", "edgeBevel"},
    {NULL, NULL, double3dEdgeCallbackTool, "Duplicate the selected edges path", "edgeDouble"},
    {NULL, NULL, triple3dEdgeCallbackTool, "Duplicate the selected edge path on both side of the path", "edgeTriple"},
    {NULL, NULL, hole3dEdgeCallbackTool, "Hole along the selected edge path", "edgeHole"},
    {NULL, NULL, extrude3dEdgeCallbackTool, "Extrude faces of selected edges", "edgeBorder"},
};

// The table and the panels are registered before the settings are loaded into the table. The init
// functions are only handed over here; each panel is built later, when it is first needed.
int edge3dInitTools(void) {
  modelerRegisterToolTable(toolsEdge3d, edge3dFunc, EDGE3D_TOOLS);
  paramsRegisterPanel(pnEdge, &paramsEdge, paramsEdgeInit, NULL);
  paramsRegisterPanel(pnMoveEdges, &paramsMoveEdges, paramsMoveEdgesInit, NULL);
  paramsRegisterPanel(pnBevelEdge, &paramsBevelEdge, paramsBevelEdgeInit, NULL);
  paramsRegisterPanel(pnWeightEdge, &paramsWeightEdge, paramsWeightEdgeInit, NULL);
  return modelerInitTools(EDGE3D_TOOLS, edge3dFunc);
}
