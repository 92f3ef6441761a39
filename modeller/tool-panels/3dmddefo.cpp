/* The deformer tools: starts, modifier panels, toolboxes with OK and cancel, and the "Deformers" chooser. */
#include "3dmddefo.h"

#include <stdlib.h>
#include <string.h>

#include "3dedcurv.h"
#include "3deddefo.h"
#include "3dedobj.h"
#include "3dmdtobj.h"
#include "csg3d.h"
#include "edit3d.h"
#include "grcurved.h"
#include "grinput.h"
#include "grstatic.h"
#include "list.h"
#include "modicons.h"
#include "modlog.h"
#include "objops.h"
#include "undo3d.h"

/* No entry has a settings key: the entries carry the labels the loader
   gives icon-less keyed entries (the initials of the tip), so the toolbox
   shows them as buttons until the program attaches its built-in icons,
   and wherever it has no picture for an entry. */
toolFuncDef freeDeformerFunc[FREE_DEFORMER_NB_TOOLS] = {
    {"SH", NULL, deformSelectCallback, "Select handles", NULL},
    {"MSH", NULL, deformMoveCallback, "Move selected handles", NULL},
    {"nb", NULL, deformResolutionCallback, NULL, NULL},
    {"VTD", NULL, deformViewCallback, "View/hide the deform net", NULL},
    {"LTO", NULL, deformOkCallback, "Let the object in its current set", NULL},
    {"CTD", NULL, deformCancelCallback, "Cancel the deformation", NULL},
};

/* The modifier deformers' tables differ only in the first entry: its
   label and tip. */
#define MODIFIER_DEFORMER_TABLE(label, tip)                                                   \
  {                                                                                           \
    {label, NULL, deformEmptyCallback, tip, NULL}, {"", NULL, deformEmptyCallback, "", NULL}, \
        {"LTO", NULL, deformOkCallback, "Let the object in its current set", NULL},           \
        {"CTD", NULL, deformCancelCallback, "Cancel the deformation", NULL},                  \
  }

toolFuncDef stretchDeformerFunc[DEFORMER_NB_TOOLS] = MODIFIER_DEFORMER_TABLE("St", "Stretch");
toolFuncDef blendDeformerFunc[DEFORMER_NB_TOOLS] = MODIFIER_DEFORMER_TABLE("Bl", "Blend");
toolFuncDef twistDeformerFunc[DEFORMER_NB_TOOLS] = MODIFIER_DEFORMER_TABLE("Tw", "Twist");
toolFuncDef shearDeformerFunc[DEFORMER_NB_TOOLS] = MODIFIER_DEFORMER_TABLE("Sh", "Shear");
toolFuncDef tubeDeformerFunc[DEFORMER_NB_TOOLS] = MODIFIER_DEFORMER_TABLE("Tu", "Tube");

#undef MODIFIER_DEFORMER_TABLE

// Declared ahead of its body because the registration below hands it over as the release function
// of the stretch panel.
static void freeStretchEditor(void);

// Each panel is registered with the function that builds it, so nothing is laid out here. Only the
// stretch panel also gets a release function, since its curve editor is allocated on its own,
// while the widgets of the other panels are static records.
int deformer3dInitTools(void) {
  paramsRegisterPanel(pnStretch, &paramsStretchModifier, paramsStretchModifierInit, freeStretchEditor);
  paramsRegisterPanel(pnTwist, &paramsTwistModifier, paramsTwistModifierInit, NULL);
  paramsRegisterPanel(pnShear, &paramsShearModifier, paramsShearModifierInit, NULL);
  paramsRegisterPanel(pnBlend, &paramsBlendModifier, paramsBlendModifierInit, NULL);
  modelerRegisterToolTable(toolsFreeDeformer, freeDeformerFunc, FREE_DEFORMER_NB_TOOLS);
  modelerRegisterToolTable(toolsStretchDeformer, stretchDeformerFunc, DEFORMER_NB_TOOLS);
  modelerRegisterToolTable(toolsBlendDeformer, blendDeformerFunc, DEFORMER_NB_TOOLS);
  modelerRegisterToolTable(toolsTwistDeformer, twistDeformerFunc, DEFORMER_NB_TOOLS);
  modelerRegisterToolTable(toolsShearDeformer, shearDeformerFunc, DEFORMER_NB_TOOLS);
  modelerRegisterToolTable(toolsTubeDeformer, tubeDeformerFunc, DEFORMER_NB_TOOLS);
  modelerInitTools(FREE_DEFORMER_NB_TOOLS, freeDeformerFunc);
  modelerInitTools(DEFORMER_NB_TOOLS, blendDeformerFunc);
  modelerInitTools(DEFORMER_NB_TOOLS, shearDeformerFunc);
  modelerInitTools(DEFORMER_NB_TOOLS, twistDeformerFunc);
  modelerInitTools(DEFORMER_NB_TOOLS, stretchDeformerFunc);
  return 1;
}

/* --- starts --- */

static int clampCells(int n) { return n < 1 ? 1 : n > DEFORM_MAX_CELLS ? DEFORM_MAX_CELLS : n; }

/* Without a selection a deformer falls back to the tool selection. */
static int noSelection(void) {
  // A result of 1 tells the caller to stop at once: the action has already been changed here. The
  // starts test this before they open a dialog, write a log line or create a lattice.
  if (edit3d.selection) return 0;
  edit3d.action = actionToolSelect;
  modelerChangeAction();
  return 1;
}

/* The lattice over the selection, its net shown or not; the tool
   selection when it cannot be held. */
static int startLattice(int cx, int cy, int cz, int visible) {
  // Counts are clamped here too, so callers may pass computed values. On 0 the action has already
  // gone back to the tool selection, and the caller must not set a deformer action after it.
  if (!ed3ddrawDeformInit(&edit3d, clampCells(cx), clampCells(cy), clampCells(cz))) {
    edit3d.action = actionToolSelect;
    modelerChangeAction();
    return 0;
  }
  // The lattice is reached through edit3d.deform, so the flag can be set only after the init has
  // succeeded.
  ed3ddrawLatticeOf(edit3d.deform)->visible = visible;
  return 1;
}

void startFreeDeformer(void) {
  if (noSelection()) return;
  askStringEntryDef entries[3] = {{"Number of subdivision on X :", "1"},
                                  {"Number of subdivision on Y :", "1"},
                                  {"Number of subdivision on Z :", "1"}};
  obj3dDialogs.askMultipleStrings("Deform cube", 3, entries);
  int c[3];
  // Clamped before logging, so the log line shows the counts really used: a typed 0 or -4 becomes
  // 1 cell on that axis.
  for (int i = 0; i < 3; i++) c[i] = clampCells(toolTypedInt(entries[i].answer, 1));
  vector3d cells = {(float)c[0], (float)c[1], (float)c[2]};
  addVectorModelerLogFile("tools: open deform : ", &cells);
  // The free deformer is the only start that shows the net, because its handles are picked and
  // moved directly. The others are driven by a panel or a path.
  if (startLattice(c[0], c[1], c[2], 1)) ed3ddrawDeformSetAction(actionDeformSelect);
}

/* The modifier deformers: a column of cells along z, the net hidden. */
static void startModifier(const char *log, int cz, int action) {
  // Common start of twist, stretch, blend and shear: one cell across x and y, cz cells along z.
  // The first three ask for 10 levels of cells; shear asks for 1, so it has no level between the
  // bottom and the top.
  if (noSelection()) return;
  addModelerLogFile(log);
  if (startLattice(1, 1, cz, 0)) ed3ddrawDeformSetAction(action);
}

void startTwistDeformer(void) { startModifier("tools: open twist deformer", 10, actionDeformTwist); }
void startStretchDeformer(void) { startModifier("tools: open stretch deformer", 10, actionDeformStretch); }
void startBlendDeformer(void) { startModifier("tools: open blend deformer", 10, actionDeformBlend); }
void startShearDeformer(void) { startModifier("tools: open shear deformer", 1, actionDeformShear); }

// Builds a lattice and a vertical path through it. The n typed points are the on-curve ones; two
// handles lie between neighbours, which gives 3n - 2 path points and 3n - 3 cells along z, one
// cell per step of the path. With n = 3 that is 7 points and 6 cells.
void startTubeDeformer(void) {
  if (noSelection()) return;
  int n = toolTypedInt(obj3dDialogs.askString("Tube Deformer", "Nb Points : ", "3"), 2);
  // At least two points are needed: n = 1 would give a single path point, and the spacing below
  // would divide by count - 1 = 0.
  if (n < 2) n = 2;
  if (n > DEFORM_MAX_TUBE_POINTS) n = DEFORM_MAX_TUBE_POINTS;
  addModelerLogFile("tools: open tube deformer");
  // The lattice comes first because the path is placed from its box. When it fails, the current
  // edit3d.curve3d is still untouched.
  if (!startLattice(1, 1, 3 * n - 3, 0)) return;
  const ed3ddrawDeformDef *cells = edit3d.deform;
  int count = 3 * n - 2;
  curve3dDef *path = newCurve3d(count);
  // The path runs straight up the middle of the box, so x and y are the same for every point.
  float x = (cells->boxMin.x + cells->boxMax.x) / 2, y = (cells->boxMin.y + cells->boxMax.y) / 2;
  for (int k = 0; k < count; k++) {
    curve3dPtDef *p = &path->points[k];
    p->x = x;
    p->y = y;
    // Even spacing from the bottom to the top of the box, both included. For a box from z = 0 to
    // 12 and 7 points the step is 2, so k = 3 lands on 6 and k = 6 on 12.
    p->z = cells->boxMin.z + k * (cells->boxMax.z - cells->boxMin.z) / (float)(count - 1);
    // Every third point is on the curve: for n = 3 these are 0, 3 and 6, while 1, 2, 4 and 5 are
    // handles and start hidden.
    p->onCurve = k % 3 == 0;
    p->visible = p->onCurve;
    // Only inner on-curve points get continuity 1 (k = 3 when n = 3). The first and last have a
    // handle on one side only and keep 0, as do the handles themselves.
    p->continuity = p->onCurve && k > 0 && k < count - 1 ? 1 : 0;
  }
  curve3dUpdate(path);
  // The edit state owns its path: the previous one is freed before the pointer is replaced, and
  // the new one then belongs to edit3d. The action is set last, once the path is in place.
  freeCurve3d(edit3d.curve3d);
  edit3d.curve3d = path;
  ed3ddrawDeformSetAction(actionDeformTube);
}

/* --- the panels --- */

paramsPanelDef paramsStretchModifier;
static promptDef stretchPrompts[3];
// NULL until the stretch panel is built and again after it is freed; the change callback relies on
// this to know whether there is a profile to read.
static curveEditDef *stretchEditor;

grObjDef *stretchProfileEditor(void) { return stretchEditor; }

// Adapter: the editor's callback returns nothing, while the panel callback returns an int.
static void stretchChanged(grObjDef *widget) { paramsStretchModifierCallback(widget); }

// Builds the panel, then puts a curve editor in the place of its empty second cell. The early
// return matters: a second run would allocate another editor and lose the pointer to the first.
void paramsStretchModifierInit(void) {
  if (paramsStretchModifier.built) return;
  const paramsCellDef cells[] = {
      paramsPromptCell(&stretchPrompts[0], "Profile :"),
      paramsEmptyCell(),
      paramsPromptCell(&stretchPrompts[1], "Left but. = move"),
      paramsPromptCell(&stretchPrompts[2], "Right = add/del"),
  };
  paramsPanelBuild(&paramsStretchModifier, "Stretch", 1, 4, cells);
  if (!paramsStretchModifier.built) return;
  // The editor is a square as wide as the panel less a margin of 5 on each side. The width and the
  // owner are known only after the panel has been built.
  int side = paramsStretchModifier.drop.width - 10;
  grObjDef head = grObjDef();
  head.owner = paramsStretchModifier.drop.owner;
  head.x = 5;
  head.y = 5;
  head.width = side;
  head.height = side;
  head.resize = 2;
  stretchEditor = newCurveEdit(&head);
  curveEditDataDef *data = (curveEditDataDef *)stretchEditor->data;
  // The starting profile is a vertical line at s = 0 from p = -1 to p = 1.
  polygon2dDef *profile = newPolygon2d(2);
  profile->points[0] = {0.0f, -1.0f};
  profile->points[1] = {0.0f, 1.0f};
  data->polygon = profile;
  data->xMin = -10;
  data->xMax = 10;
  data->yMin = -1;
  data->yMax = 1;
  data->xLabel = "s";
  data->yLabel = "p";
  // The scale makes the p range, 2 units high, fill the side less 18: a side of 118 gives a zoom
  // of 50, so the range takes 100.
  data->zoom = (side - 18) / 2.0f;
  /* the ends stay at the bottom and the top of the objects */
  data->lockFirstY = 1;
  data->lockLastY = 1;
  data->callback = stretchChanged;
  // Index 1 is the empty cell of the list above, so the editor appears right under "Profile :".
  paramsStretchModifier.children[1] = stretchEditor;
  // The child was swapped after the panel was built, so the sizes are computed again: the grid
  // first, then the drop-down around it.
  gridContainerComputeSize(&paramsStretchModifier.grid);
  dropDownButtonComputeSize(&paramsStretchModifier.drop);
}

// The pointer is cleared so that a later change callback returns early instead of reading a freed
// editor.
static void freeStretchEditor(void) {
  freeCurveEdit(stretchEditor);
  stretchEditor = NULL;
}

// The widget argument is unused: the whole profile is read from the editor at each change. Without
// an editor or an active lattice nothing happens, not even a redraw.
int paramsStretchModifierCallback(grObjDef *) {
  if (!stretchEditor || !edit3d.deform) return 1;
  stretchDeformer(edit3d.deform, ((curveEditDataDef *)stretchEditor->data)->polygon);
  modelerRedraw();
  return 1;
}

paramsPanelDef paramsTwistModifier;
static promptDef twistPrompt;
static intInputDef twistAngle;

void paramsTwistModifierInit(void) {
  const paramsCellDef cells[] = {
      paramsPromptCell(&twistPrompt, "Angle :"),
      paramsIntCell(&twistAngle, pfFactor, "0", 100, 20, paramsTwistModifierCallback),
  };
  paramsPanelBuild(&paramsTwistModifier, "Twist", 1, 2, cells);
}

int paramsTwistModifierCallback(grObjDef *) {
  paramsAskRedraw();
  // The full angle is passed, not the difference from the last one. With no lattice the typed
  // value just stays in the panel.
  if (edit3d.deform) twistDeformer(edit3d.deform, twistAngle.value);
  modelerRedraw();
  return 1;
}

paramsPanelDef paramsShearModifier;
static promptDef shearPrompts[2];
static ffvalInputDef shearX, shearY;

// The increments of the two fields come from the grid steps as they are when this runs.
void paramsShearModifierInit(void) {
  const paramsCellDef cells[] = {
      paramsPromptCell(&shearPrompts[0], "x :"),
      paramsCellStep(paramsFloatCell(&shearX, pfFactor, 100, 20, paramsShearModifierCallback), edit3d.gridStepX),
      paramsPromptCell(&shearPrompts[1], "y :"),
      paramsCellStep(paramsFloatCell(&shearY, pfFactorV, 100, 20, paramsShearModifierCallback), edit3d.gridStepY),
  };
  paramsPanelBuild(&paramsShearModifier, "Shear", 1, 4, cells);
}

int paramsShearModifierCallback(grObjDef *) {
  paramsAskRedraw();
  // Either field triggers this, and both offsets are passed together, so changing y keeps the x
  // already typed.
  if (edit3d.deform) shearDeformer(edit3d.deform, shearX.value, shearY.value);
  modelerRedraw();
  return 1;
}

paramsPanelDef paramsBlendModifier;
static promptDef blendPrompts[2];
static intInputDef blendAngle;
static ffvalInputDef blendRadius;

// The radius cell is built from the inside out: a float field, limited to 0 or more, stepped by
// the x grid step and starting at 10. The angle starts at 0.
void paramsBlendModifierInit(void) {
  const paramsCellDef cells[] = {
      paramsPromptCell(&blendPrompts[0], "Angle :"),
      paramsIntCell(&blendAngle, pfFactor, "0", 100, 20, paramsBlendModifierCallback),
      paramsPromptCell(&blendPrompts[1], "Radius :"),
      paramsCellValue(
          paramsCellStep(
              paramsCellMin(paramsFloatCell(&blendRadius, pfFactorV, 100, 20, paramsBlendModifierCallback), 0.0f),
              edit3d.gridStepX),
          10.0f),
  };
  paramsPanelBuild(&paramsBlendModifier, "Blend", 1, 4, cells);
}

int paramsBlendModifierCallback(grObjDef *) {
  paramsAskRedraw();
  if (edit3d.deform) blendDeformer(edit3d.deform, blendAngle.value, blendRadius.value);
  modelerRedraw();
  return 1;
}

void paramsFreeModifiers(void) {
  // The editor is released before the panel, while the built flag still tells whether one was
  // made.
  if (paramsStretchModifier.built) freeStretchEditor();
  paramsPanelFree(&paramsStretchModifier);
  paramsPanelFree(&paramsTwistModifier);
  paramsPanelFree(&paramsShearModifier);
  paramsPanelFree(&paramsBlendModifier);
}

/* --- toolboxes --- */

int deformEmptyCallback(grObjDef *) {
  edit3dFirstFunc();
  return 1;
}

int deformSelectCallback(grObjDef *) {
  ed3ddrawDeformSetAction(actionDeformSelect);
  return 1;
}

int deformMoveCallback(grObjDef *) {
  ed3ddrawDeformSetAction(actionDeformMove);
  return 1;
}

int deformResolutionCallback(grObjDef *) { return deformSelectCallback(NULL); }

int deformViewCallback(grObjDef *) {
  // Without a lattice nothing is toggled or logged, and the button only returns to handle
  // selection.
  ed3ddrawLatticeDef *l = ed3ddrawLatticeOf(edit3d.deform);
  if (l) {
    l->visible = !l->visible;
    addIntModelerLogFile("deform : visible = %d", l->visible);
  }
  return deformSelectCallback(NULL);
}

/* The selection becomes the lattice's objects that are still in the scene
   (object kind). */
static void selectLatticeObjects(const ed3ddrawLatticeDef *l) {
  // With NULL this just empties the selection, which is how OK and cancel use it when the lattice
  // cannot be trusted. Otherwise each object is checked against the scene before it is selected,
  // since the lattice keeps plain pointers that may outlive their objects.
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindObject;
  for (listDef *node = l ? l->objects : NULL; node; node = node->next) {
    editObj3dDef *obj = (editObj3dDef *)node->element;
    if (ed3dToolObjInScene(obj)) addElem(&edit3d.selection, newSelected3d(obj));
  }
}

/* 1 when every object of the lattice is still in the scene with the
   vertices it was bound with. */
static int latticeWhole(const ed3ddrawLatticeDef *l) {
  // The scene test comes before the mesh is read, as an object that has left the scene must not be
  // accessed. Then the totals are compared: objects of 8 and 12 points were bound as 20 vertices,
  // so if the second now has 14, the sum of 22 refuses the lattice.
  int count = 0;
  for (listDef *node = l->objects; node; node = node->next) {
    const editObj3dDef *obj = (const editObj3dDef *)node->element;
    if (!ed3dToolObjInScene(obj)) return 0;
    count += obj->mesh.nbPoints;
  }
  return count == l->nbVertices;
}

/* The end of either button: the lattice let go, object selection. */
static int endDeform(void) {
  // The registration is dropped before the lattice is freed, and only if it is the deformer's own
  // cancel function; one set by another tool stays. Callers must finish with their lattice pointer
  // before calling this.
  if (edit3d.allocatedSet && edit3d.allocatedFree == ed3ddrawDeformCancel) edit3d.allocatedSet = 0;
  ed3ddrawDeformFree(edit3d.deform);
  edit3d.action = actionObjSelect;
  modelerChangeAction();
  modelerUpdate();
  return 1;
}

// Exchanges the local and world fields of each bound vertex; during a deformation world holds the
// rest position. Calling it twice restores the first state, so calls must come in pairs. The
// bindings point straight into the meshes, so latticeWhole has to hold first.
static void swapRest(ed3ddrawLatticeDef *l) {
  for (int b = 0; b < l->nbVertices; b++) {
    point3dDef *v = l->bindings[b].vertex;
    vector3d deformed = v->local;
    v->local = v->world;
    v->world = deformed;
  }
}

int deformOkCallback(grObjDef *) {
  ed3ddrawLatticeDef *l = ed3ddrawLatticeOf(edit3d.deform);
  // If an object is gone or its point count changed, the bindings may no longer match the
  // vertices. Nothing is written to the meshes then: the selection is emptied and the lattice
  // dropped.
  if (!l || !latticeWhole(l)) {
    selectLatticeObjects(NULL);
    return endDeform();
  }
  /* the undo step keeps the shapes of before the deformation */
  swapRest(l);
  // The objects are selected before the undo step is taken, while their vertices are at rest. The
  // second swap must follow the step, or the deformation would be lost from the meshes.
  selectLatticeObjects(l);
  edit3dAddUndo(UNDO_CHANGED, "Deform object", actionObjSelect);
  swapRest(l);
  addModelerLogFile("deform : ok => set");
  selectLatticeObjects(l);
  for (listDef *node = l->objects; node; node = node->next) {
    editObj3dDef *obj = (editObj3dDef *)node->element;
    // The vertices now keep their deformed positions, so what was derived from the old shape is
    // renewed for each object: its CSG id, normals, centre and extent, and bounding sphere.
    csg3dChangeId(CSG_MESH, actionObjSelect, obj);
    initObj3dNormal(&obj->mesh);
    editObj3dCenterMax(obj);
    initObj3dBoundingSphere(&obj->mesh);
  }
  return endDeform();
}

int deformCancelCallback(grObjDef *) {
  addModelerLogFile("deform : cancel");
  ed3ddrawLatticeDef *l = ed3ddrawLatticeOf(edit3d.deform);
  // Selected before the lattice goes, because its object list is needed here. No undo step is
  // pushed, since cancelling brings back the rest shape.
  selectLatticeObjects(l && latticeWhole(l) ? l : NULL);
  /* every bound vertex back at its rest position */
  ed3ddrawDeformCancel();
  return endDeform();
}

/* --- the chooser --- */

chooseDeformersWinDef chooseDeformersWin;

// Runs the chosen start, or returns to object selection for NULL, and then closes the chooser. A
// start that asks for values does so while the chooser is still open.
static int chooserPressed(void (*start)(void)) {
  if (start) {
    start();
  } else {
    edit3d.action = actionObjSelect;
    modelerChangeAction();
  }
  rmWindow(chooseDeformersWin.window.id);
  return 0;
}

// A button callback receives only its widget, so each tool has a small function of its own that
// names its start.
static int pressFree(grObjDef *) { return chooserPressed(startFreeDeformer); }
static int pressBlend(grObjDef *) { return chooserPressed(startBlendDeformer); }
static int pressShear(grObjDef *) { return chooserPressed(startShearDeformer); }
static int pressTwist(grObjDef *) { return chooserPressed(startTwistDeformer); }
static int pressStretch(grObjDef *) { return chooserPressed(startStretchDeformer); }
static int pressTube(grObjDef *) { return chooserPressed(startTubeDeformer); }
static int pressCancel(grObjDef *) { return chooserPressed(NULL); }

// Runs at every opening and resets each button first, so no state is left over from the last time
// the window was shown.
void chooseDeformersWinInit(void) {
  /* Blend has no picture of its own: its button shows the text alone. */
  static const struct {
    const char *label, *icon;
    grCallbackFn press;
  } buttons[DEFORM_CHOOSER_BUTTONS] = {{"Free", "i_deform", pressFree},        {"Blend", NULL, pressBlend},
                                       {"Shear", "i_shear", pressShear},       {"Twist", "i_twist", pressTwist},
                                       {"stretch", "i_stretch", pressStretch}, {"tube", "i_tube", pressTube},
                                       {"Cancel", "i_cancel", pressCancel}};
  for (int i = 0; i < DEFORM_CHOOSER_BUTTONS; i++) {
    buttonDef *b = &chooseDeformersWin.buttons[i];
    *b = buttonDef();
    // Buttons are 100 wide with gaps of 10: the seventh, i = 6, starts at 670 and ends at 770,
    // inside the window width of 780. Another button would need a wider window.
    placeObject(b, &chooseDeformersWin.window, grButton, 10 + 110 * i, 10, 100, 33);
    b->resize = 0;
    b->text = buttons[i].label;
    b->image = buttons[i].icon ? modelerIcon(buttons[i].icon) : NULL;
    b->callback = buttons[i].press;
  }
}

void chooseDeformersWinOpen(void) {
  chooseDeformersWinInit();
  for (int i = 0; i < DEFORM_CHOOSER_BUTTONS; i++)
    addObject(&chooseDeformersWin.window, &chooseDeformersWin.buttons[i]);
  chooseDeformersWin.window.fixedSize = 1;
  // The loop blocks here until the chooser is closed, and is entered only if the window could be
  // added. The cleanup runs in both cases, after the loop, because the buttons are in use until
  // then.
  if (addWindow(&chooseDeformersWin.window, 4, 4, "Deformers", 780, 50)) mainBlockLoop();
  cleanWindow(&chooseDeformersWin.window);
}
