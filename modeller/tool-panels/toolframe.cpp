/* The tool panels' frame: the panel table, the panel builder and fitting, the release of panels, the tool-table
 * registry and its settings loader, the settings lookups and the clean-up registration of interactive actions. */
#include "toolframe.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dedobj.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grinput.h"
#include "grradio.h"
#include "grstatic.h"
#include "rc.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Describes panels as arrays of cells, turns them into widgets in a grid inside a drop-down
// button, and refits them when the container's width changes. A panel is registered with an init
// function, which paramsGetPanel runs at the first request; the init normally ends in
// paramsPanelBuild. The frame takes its owner and width from this shared container, so it should
// be set before a panel is built. Tool tables are registered first and then completed from the
// settings. Interactive tools leave a clean-up function in edit3d, which runs once the current
// action is no longer theirs.
containerDef *params = NULL;
paramsFrameHooksDef paramsFrameHooks;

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
    {"Material", "paramsMaterial", NULL, NULL, NULL},
    {"3de File", "paramsFile", NULL, NULL, NULL},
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

// The row keeps the pointer, so the panel must live as long as the table uses it. Registering the
// same id again replaces the row; an id out of range changes nothing and returns 0.
int paramsRegisterPanel(paramsPanelId id, paramsPanelDef *panel, void (*init)(void), void (*freeExtra)(void)) {
  if ((int)id < 0 || id >= pnCount) return 0;
  paramsPanels[id].panel = panel;
  paramsPanels[id].init = init;
  paramsPanels[id].freeExtra = freeExtra;
  return 1;
}

// Builds on demand: init runs while the panel is not marked built. NULL means an id out of range,
// an unregistered panel or an init that did not finish, so callers must check it.
paramsPanelDef *paramsGetPanel(paramsPanelId id) {
  if ((int)id < 0 || id >= pnCount) return NULL;
  paramsPanelRowDef *row = &paramsPanels[id];
  if (!row->panel) return NULL;
  if (!row->panel->built && row->init) row->init();
  return row->panel->built ? row->panel : NULL;
}

/* --- cells --- */

paramsCellDef paramsEmptyCell(void) {
  paramsCellDef cell;
  memset(&cell, 0, sizeof cell);
  cell.kind = cellEmpty;
  // Slot 0 is a real field, so a cell that is not to be found through the panel's fields needs -1.
  cell.slot = -1;
  return cell;
}

static paramsCellDef makeCell(paramsCellKind kind, grObjDef *obj, int slot, const char *text, int width, int height,
                              grCallbackFn callback) {
  paramsCellDef cell = paramsEmptyCell();
  // A null widget turns the cell into an empty one, so a caller can leave a gap in the grid
  // without shifting the cells after it.
  cell.kind = obj ? kind : cellEmpty;
  cell.obj = obj;
  cell.slot = slot;
  cell.text = text;
  cell.width = width;
  cell.height = height;
  // The default step; fillCell reads it for float cells only.
  cell.step = 0.1f;
  cell.callback = callback;
  return cell;
}

// The size is left at 0 because fillCell measures the text. The text itself is not copied and must
// outlive the panel.
paramsCellDef paramsPromptCell(promptDef *prompt, const char *text) {
  return makeCell(cellPrompt, prompt, -1, text, 0, 0, NULL);
}

// The initial text and the number are separate: the text is copied into the input, while its value
// stays 0 unless paramsCellValue sets it.
paramsCellDef paramsIntCell(intInputDef *input, int slot, const char *initial, int width, int height,
                            grCallbackFn callback) {
  return makeCell(cellInt, input, slot, initial, width, height, callback);
}

paramsCellDef paramsFloatCell(ffvalInputDef *input, int slot, int width, int height, grCallbackFn callback) {
  return makeCell(cellFloat, input, slot, NULL, width, height, callback);
}

// Despite its name the input can be edited unless the cell also goes through paramsCellReadOnly.
paramsCellDef paramsDisplayCell(inputDef *input, int slot, int width, int height) {
  return makeCell(cellDisplay, input, slot, NULL, width, height, NULL);
}

paramsCellDef paramsButtonCell(buttonDef *button, const char *text, int width, int height, grCallbackFn callback) {
  return makeCell(cellButton, button, -1, text, width, height, callback);
}

paramsCellDef paramsCheckCell(radioDef *check, int slot, const char *text, int width, int height,
                              grCallbackFn callback) {
  return makeCell(cellCheck, check, slot, text, width, height, callback);
}

// The combo is cleared when the panel is built, so its entries have to be added after that.
paramsCellDef paramsComboCell(comboDef *combo, int slot, int width, int height, grCallbackFn callback) {
  return makeCell(cellCombo, combo, slot, NULL, width, height, callback);
}

paramsCellDef paramsImageCell(imageDef *image, int slot, int width, int height, rasterDef *raster) {
  paramsCellDef cell = makeCell(cellImage, image, slot, NULL, width, height, NULL);
  cell.raster = raster;
  return cell;
}

// Takes and returns the cell by value, so the modifiers nest: paramsCellMax(paramsCellMin(cell,
// 0), 10) sets both limits. The flag is what makes the limit count; a min of 0 without it is no
// limit. Integer cells cut the fraction off, so 0.5 becomes 0.
paramsCellDef paramsCellMin(paramsCellDef cell, float min) {
  cell.bounds |= GR_INPUT_MIN;
  cell.min = min;
  return cell;
}

paramsCellDef paramsCellMax(paramsCellDef cell, float max) {
  // Added with OR so that a lower limit set earlier stays in force.
  cell.bounds |= GR_INPUT_MAX;
  cell.max = max;
  return cell;
}

paramsCellDef paramsCellStep(paramsCellDef cell, float step) {
  cell.step = step;
  return cell;
}

// Read for int and float cells; an int cell drops the fraction, so 2.9 starts as 2.
paramsCellDef paramsCellValue(paramsCellDef cell, float value) {
  cell.value = value;
  return cell;
}

// Has an effect on int, float and display cells, the kinds whose editable flag fillCell derives
// from it.
paramsCellDef paramsCellReadOnly(paramsCellDef cell) {
  cell.readOnly = 1;
  return cell;
}

/* --- building --- */

/* Clears the cell's widget and fills it by the cell's kind. */
static void fillCell(const paramsCellDef *cell, grWindowDef *owner) {
  // Cells without a callback get the empty one, so the widget has a function to call.
  grCallbackFn callback = cell->callback ? cell->callback : emptyCallback;
  grObjDef *o = cell->obj;
  switch (cell->kind) {
    // Must return here and not break: an empty cell has no widget, and the lines after the switch
    // write through it.
    case cellEmpty: return;
    case cellPrompt: {
      promptDef *p = (promptDef *)o;
      memset(p, 0, sizeof *p);
      p->type = grPrompt;
      p->text = cell->text;
      stringSize(cell->text, &p->width, &p->height);
      break;
    }
    case cellInt: {
      intInputDef *in = (intInputDef *)o;
      memset(in, 0, sizeof *in);
      in->type = grIntInput;
      in->flags = cell->bounds;
      in->min = (int)cell->min;
      in->max = (int)cell->max;
      in->value = (int)cell->value;
      // A copy limited to the input's buffer: a longer initial text is cut, and a missing one
      // gives an empty input.
      strCopyBounded(in->text, cell->text ? cell->text : "", sizeof in->text);
      in->editable = (unsigned char)!cell->readOnly;
      in->callback = callback;
      break;
    }
    case cellFloat: {
      ffvalInputDef *in = (ffvalInputDef *)o;
      memset(in, 0, sizeof *in);
      in->type = grFfvalInput;
      in->step = cell->step;
      in->flags = cell->bounds;
      in->min = cell->min;
      in->max = cell->max;
      in->value = cell->value;
      in->reformat = 1;
      in->editable = (unsigned char)!cell->readOnly;
      in->callback = callback;
      break;
    }
    case cellDisplay: {
      inputDef *in = (inputDef *)o;
      memset(in, 0, sizeof *in);
      in->type = grInput;
      in->editable = (unsigned char)!cell->readOnly;
      in->enterCallback = emptyCallback;
      break;
    }
    case cellButton: {
      buttonDef *b = (buttonDef *)o;
      memset(b, 0, sizeof *b);
      b->type = grButton;
      b->text = cell->text;
      b->callback = callback;
      break;
    }
    case cellCheck: {
      radioDef *r = (radioDef *)o;
      memset(r, 0, sizeof *r);
      r->type = grRadio;
      r->text = cell->text;
      r->callback = callback;
      break;
    }
    case cellCombo: {
      comboDef *c = (comboDef *)o;
      memset(c, 0, sizeof *c);
      c->type = grCombo;
      c->callback = callback;
      break;
    }
    case cellImage: {
      imageDef *image = (imageDef *)o;
      memset(image, 0, sizeof *image);
      image->type = grImage;
      image->raster = cell->raster;
      break;
    }
  }
  o->owner = owner;
  o->resize = 2;
  // Prompts keep the width and height measured from their text; the cell's zeros would wipe them
  // out.
  if (cell->kind != cellPrompt) {
    o->x = 5;
    o->y = 20;
    o->width = cell->width;
    o->height = cell->height;
  }
}

// Expects nbColumns * nbRows cells, row by row: in a grid of two columns, cell 5 is row 2, column
// 1, both counted from 0. A second call returns at once, so the widgets keep their present state.
// Dimensions out of range leave the panel unbuilt, and paramsGetPanel then returns NULL.
void paramsPanelBuild(paramsPanelDef *panel, const char *title, int nbColumns, int nbRows, const paramsCellDef *cells) {
  if (panel->built) return;
  if (nbColumns < 1 || nbRows < 1 || nbColumns > GRID_MAX_CELLS || nbRows > GRID_MAX_CELLS) return;
  paramsPanelFrame(panel, title, nbColumns, nbRows);
  grWindowDef *owner = panel->drop.owner;
  int n = nbColumns * nbRows;
  for (int i = 0; i < n; i++) {
    fillCell(&cells[i], owner);
    grObjDef *o = cells[i].kind == cellEmpty ? NULL : cells[i].obj;
    panel->children[i] = o;
    // A slot outside the field array is skipped, though the widget still appears in the grid. If
    // two cells name the same slot, the later one wins.
    if (o && cells[i].slot >= 0 && cells[i].slot < PARAMS_MAX_FIELDS) panel->fields[cells[i].slot] = o;
  }
  // Ends the child list; paramsPanelFrame allocates one pointer more than there are cells for
  // this.
  panel->children[n] = NULL;
  // The grid is measured before the button that holds it, the same order as in paramsFitPanel.
  gridContainerComputeSize(&panel->grid);
  dropDownButtonComputeSize(&panel->drop);
  // Set last, so that paramsGetPanel does not hand out a panel that is half filled.
  panel->built = 1;
}

// Prepares the button and the grid but fills no cells and leaves the built flag alone, so an init
// that calls it directly has both left to do. It allocates a new child array on every call and
// should run once per panel.
void paramsPanelFrame(paramsPanelDef *panel, const char *title, int nbColumns, int nbRows) {
  grWindowDef *owner = params ? params->owner : NULL;
  dropDownButtonDef *d = &panel->drop;
  memset(d, 0, sizeof *d);
  d->type = grDropDownButton;
  d->owner = owner;
  d->x = 5;
  d->y = 10;
  // Without a container a width of 200 is assumed, which gives 200 - 25 = 175.
  d->width = (params ? params->width : 200) - 25;
  d->height = 15;
  d->resize = 2;
  d->title = title;
  d->open = 1;
  d->titleHeight = 15;
  d->panelHeight = 6;

  gridContainerDef *g = &panel->grid;
  memset(g, 0, sizeof *g);
  g->type = grGridContainer;
  g->owner = owner;
  g->x = 5;
  g->y = 5;
  g->resize = 2;
  g->nbColumns = nbColumns;
  g->nbRows = nbRows;
  g->hGap = 3;
  g->vGap = 3;
  // A grid of 2 by 4 gets 9 pointers: 8 cells and the closing NULL.
  panel->children = (grObjDef **)gMallocArray((nbColumns * nbRows + 1), sizeof(grObjDef *));
  // The grid and the panel share this one array; paramsPanelFree releases it through the panel.
  g->cells = panel->children;
  dropDownButtonAdd(d, g);
}

// Releases the child array but not the widgets, whose memory belongs to whoever described the
// cells. A second call finds no children and does nothing.
void paramsPanelFree(paramsPanelDef *panel) {
  if (!panel->built || !panel->children) return;
  gFree(panel->children);
  panel->children = NULL;
  // This was the same array, so the pointer has to go too; fitGrid takes a null one as nothing to
  // fit.
  panel->grid.cells = NULL;
  dropDownButtonRemoveAll(&panel->drop);
}

/* --- fitting --- */

/* The cells that take their width from the grid. */
static int isStretchable(const grObjDef *o) {
  // Other kinds, such as prompts, checks and images, keep the width they were built with, and
  // fitGrid gives the stretchable cells what is left.
  return o->type == grButton || o->type == grInput || o->type == grCombo || o->type == grIntInput ||
         o->type == grFfvalInput;
}

static void fitGrid(gridContainerDef *g) {
  int cols = g->nbColumns, rows = g->nbRows;
  // Grids of three or more columns keep the cell sizes they were built with.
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
  // First pass: the widest fixed cell of each column. It has to be complete before any width is
  // given out, since one wide prompt narrows the inputs of all rows.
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
        // The other column's widest fixed cell and the gap are taken off. With a grid width of
        // 165, prompts up to 60 wide on the left and a gap of 3, an input on the right gets 165 -
        // 60 - 3 = 102.
        cell->width = g->width - widest[1 - c] - g->hGap;
        cell->height = 16;
      }
    }
}

// An area of 200 gives a button of 175 and a grid of 165. The button's width is set before the
// checks, so an empty or differently filled button still follows the container.
void paramsFitPanel(dropDownButtonDef *d, int areaWidth) {
  d->width = areaWidth - 25;
  if (!d->objects) return;
  grObjDef *first = (grObjDef *)d->objects->element;
  // Only a grid in first place is fitted, which is where paramsPanelFrame puts it.
  if (first->type != grGridContainer) return;
  gridContainerDef *g = (gridContainerDef *)first;
  g->x = 5;
  g->width = d->width - 10;
  fitGrid(g);
  // Both sizes depend on the cell widths just set, so they are recomputed afterwards, from the
  // inside out.
  gridContainerComputeSize(g);
  dropDownButtonComputeSize(d);
}

// Widgets placed directly in the container get the same width as the drop-down buttons, so their
// right edges can line up with the panels.
void paramsLayout(containerDef *container) {
  for (listDef *l = container->objects; l; l = l->next) {
    grObjDef *o = (grObjDef *)l->element;
    if (o->type == grDropDownButton)
      paramsFitPanel((dropDownButtonDef *)o, container->width);
    else
      o->width = container->width - 25;
  }
}

/* --- the program's part --- */

int paramsRebuild(void) { return paramsFrameHooks.win3dSetParams ? paramsFrameHooks.win3dSetParams() : 1; }

// Without a hook nothing is refreshed and 1 is returned, so panel code also runs where the program
// has installed none.
int paramsRefresh(void) { return paramsFrameHooks.win3dUpdateParams ? paramsFrameHooks.win3dUpdateParams() : 1; }

// Sets a flag and draws nothing itself; before the container exists the request is dropped.
void paramsAskRedraw(void) {
  if (params) params->redraw = 1;
}

/* --- tool tables --- */

toolTableDef toolTables[toolsCount] = {
    {"obj3dFunc", 18, NULL},         {"modif3dFunc", 18, NULL},       {"face3dFunc", 18, NULL},
    {"vertex3dFunc", 14, NULL},      {"edge3dFunc", 12, NULL},        {"light3dFunc", 5, NULL},
    {"camera3dFunc", 5, NULL},       {"animation3dFunc", 12, NULL},   {"curve2dFunc", 18, NULL},
    {"curve2dPtFunc", 10, NULL},     {"curve2dPtOpenFunc", 14, NULL}, {"curve3dPtFunc", 14, NULL},
    {"faceAddPolyFunc", 8, NULL},    {"bezierPatchFunc", 8, NULL},    {"normal3dFunc", 2, NULL},
    {"selFace3dFunc", 8, NULL},      {"freeDeformerFunc", 6, NULL},   {"stretchDeformerFunc", 4, NULL},
    {"blendDeformerFunc", 4, NULL},  {"twistDeformerFunc", 4, NULL},  {"shearDeformerFunc", 4, NULL},
    {"tubeDeformerFunc", 4, NULL},   {"architecture3dFunc", 4, NULL}, {"ellipse3dFunc", 4, NULL},
    {"rectangle3dFunc", 4, NULL},    {"newFace3dFunc", 4, NULL},      {"miror3dFunc", 4, NULL},
    {"posEdit3dFunc", 4, NULL},      {"animWeight3dFunc", 4, NULL},   {"keyframe3dFunc", 9, NULL},
    {"sequence3dFunc", 6, NULL},     {"play3dFunc", 3, NULL},         {"view3dFunc", 7, NULL},
    {"morphing3dFunc", 11, NULL},    {"morphing3dFaceFunc", 3, NULL}, {"morphing3dEditFunc", 9, NULL},
    {"morphing3dPlayFunc", 2, NULL}, {"blobFunc", 18, NULL},          {"textureProj3dFunc", 12, NULL},
    {"script3dFunc", 4, NULL},
};

// The count must equal the one listed for the id: view3dFunc is accepted with 7 entries and
// refused with 6 or 8. The table is kept by pointer, not copied, so it must stay alive.
int modelerRegisterToolTable(toolTableId id, toolFuncDef *table, int count) {
  if ((int)id < 0 || id >= toolsCount || count != toolTables[id].count) return 0;
  toolTables[id].table = table;
  return 1;
}

/* The labels given to tools that the settings leave without icon or label,
   which the toolbox would take for blank spacers that cannot be pressed.
   The tables hold no pictures themselves: the program attaches its
   built-in icons once the tables are registered, in place of such a label
   wherever it has a picture for the entry. */
#define TOOL_LABEL_POOL 512
// Four bytes hold three letters and the closing zero. The storage is static because tool entries
// keep pointers into it.
static char toolLabels[TOOL_LABEL_POOL][4];
// Only grows: labels are not handed back, so the pool has to cover all the labels made in one run.
static int nbToolLabels = 0;

/* Up to three initials of the tip's words, or the first two letters of a
   one-word tip; null for a tip without letters or a full pool. */
static const char *labelOfTip(const char *tip) {
  if (!tip || nbToolLabels == TOOL_LABEL_POOL) return NULL;
  char *label = toolLabels[nbToolLabels];
  int n = 0, words = 0;
  const char *first = NULL;
  for (const char *c = tip; *c && n < 3; c++) {
    int letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
    // A word starts with a letter at the beginning or after a space or slash. "Quit view mode"
    // gives "QVM", while "Left-right" counts as one word.
    int starts = letter && (c == tip || *(c - 1) == ' ' || *(c - 1) == '/');
    if (!starts) continue;
    if (!first) first = c;
    label[n++] = (char)(*c >= 'a' ? *c - 'a' + 'A' : *c);
    words++;
  }
  // Returns before the counter moves, so the slot is used again for the next tip.
  if (words == 0) return NULL;
  // A single word adds its second letter in lower case: "Zoom" becomes "Zo". For a tip of one
  // letter, first[1] is the closing zero, which fails both tests, and the label stays one letter
  // long.
  if (words == 1 && ((first[1] >= 'a' && first[1] <= 'z') || (first[1] >= 'A' && first[1] <= 'Z')))
    label[n++] = first[1] >= 'A' && first[1] <= 'Z' ? (char)(first[1] - 'A' + 'a') : first[1];
  label[n] = 0;
  nbToolLabels++;
  return label;
}

// Looks up three settings per entry, formed from its key: for "zoom" they are "zoomBmp",
// "zoomBmpTransp" and "zoomTip". A missing setting leaves the entry's own value in place. Entries
// without a key are passed over entirely and get no label either.
int modelerInitTools(int count, toolFuncDef *table) {
  char key[256];
  for (int i = 0; i < count; i++) {
    toolFuncDef *tool = &table[i];
    if (!tool->key) continue;
    snprintf(key, sizeof key, "%sBmp", tool->key);
    rasterDef *icon = modelerSettingImage(key);
    if (icon) {
      tool->icon = icon;
      snprintf(key, sizeof key, "%sBmpTransp", tool->key);
      const char *transparent = modelerSettingText(key);
      // Changes the raster held by the settings themselves, not a copy, so whoever else uses this
      // image sees the replaced colour too.
      if (transparent) rasterReplaceColor(icon, atox(transparent), -1);
    }
    snprintf(key, sizeof key, "%sTip", tool->key);
    const char *tip = modelerSettingText(key);
    // Only an absent setting keeps the built-in tip; one that is present without text replaces it
    // with an empty string.
    if (tip) tool->tip = tip;
    // Comes after the tip has been settled, since the label is made from it. An entry without a
    // callback is left blank and so remains a spacer.
    if (!tool->icon && (!tool->label || !tool->label[0]) && tool->callback) tool->label = labelOfTip(tool->tip);
  }
  return count;
}

/* --- settings --- */

int atox(const char *text) {
  if (!text) text = "";
  // A text of one character is taken as a decimal digit without looking further, so "7" gives 7.
  if (!text[0] || !text[1]) return text[0] - '0';
  int value = 0;
  // The prefix needs a lower-case x; "0X1F" goes on to the decimal loop, which stops at the X and
  // gives 0.
  if (text[0] == '0' && text[1] == 'x') {
    for (const char *c = text + 2;; c++) {
      int digit;
      if (*c >= '0' && *c <= '9')
        digit = *c - '0';
      else if (*c >= 'a' && *c <= 'f')
        digit = *c - 'a' + 10;
      else if (*c >= 'A' && *c <= 'F')
        digit = *c - 'A' + 10;
      else
        break;
      // "0x1F" goes 1, then 1 * 16 + 15 = 31. The shift is done unsigned because eight digits can
      // reach the sign bit: with a 32-bit int, 0xFFFFFFFF becomes -1. Further digits push the
      // first ones out.
      value = (int)(((unsigned)value << 4) | (unsigned)digit);
    }
    return value;
  }
  // Stops at the first character that is not a digit: "12px" gives 12, and "-5" gives 0 because
  // signs are not read. Unsigned arithmetic lets long numbers wrap instead of overflowing.
  for (const char *c = text; *c >= '0' && *c <= '9'; c++) value = (int)((unsigned)value * 10u + (unsigned)(*c - '0'));
  return value;
}

// NULL means no such setting, while an empty string means one without text; modelerInitTools
// relies on the difference. The text still belongs to the resource table, so pointers kept from
// here are good only as long as that table.
const char *modelerSettingText(const char *key) {
  resourceDef *r = edit3dResource && key ? resourceTableGetElem(edit3dResource, key) : NULL;
  return r ? (r->text ? r->text : "") : NULL;
}

// An entry of another kind under this key counts as missing, so callers get either the settings'
// own raster or NULL.
rasterDef *modelerSettingImage(const char *key) {
  resourceDef *r = edit3dResource && key ? resourceTableGetElem(edit3dResource, key) : NULL;
  return r && r->kind == RESOURCE_IMAGE ? r->raster : NULL;
}

/* --- entering a tool --- */

int toolEnterAction(int action) {
  // The new action must be stored before the change is announced: win3dFreeAllocatedAction
  // compares it with the registered one to see whether a tool has been left.
  edit3d.action = action;
  modelerChangeAction();
  return 1;
}

// NULL when nothing is selected, so callers must test it before using the entry.
selected3dDef *toolFirstEntry(void) { return edit3d.selection ? (selected3dDef *)edit3d.selection->element : NULL; }

int toolTypedInt(const char *text, int fallback) {
  int value = fallback;
  // Falls back by the reader's return value, not by what it may have left in value.
  return ed3dToolReadInt(text, &value) ? value : fallback;
}

float toolTypedFloat(const char *text) {
  const double value = text ? strtod(text, NULL) : 0;
  // strtod reads the leading number, so "2.5cm" gives 2.5 and a text without a number 0.
  // Infinities, NaN and sizes above 3.0e38, such as "1e39", also become 0, which keeps the cast
  // within the range of a float.
  return isfinite(value) && fabs(value) <= 3.0e38 ? (float)value : 0.0f;
}

/* --- clean-up registration --- */

void win3dSetAllocatedAction(int action, void (*freeFn)(void)) {
  // Call this before edit3d.action is set to the tool's own action. Once the tool is current the
  // call does nothing, which keeps the existing registration when the same tool is entered again.
  if (action == edit3d.action) return;
  // Only one registration is held, so the previous tool's clean-up has to run before its function
  // is overwritten.
  if (edit3d.allocatedSet && edit3d.allocatedFree) edit3d.allocatedFree();
  edit3d.allocatedSet = 1;
  edit3d.allocatedFree = freeFn;
  edit3d.allocatedAction = action;
}

// Stays -1 until win3dFreeAllocatedAction has run a clean-up.
static int freedAction = -1;

void win3dFreeAllocatedAction(void) {
  // The registered tool is still the current one, so its working state must survive, for example
  // when the same action is announced again.
  if (edit3d.allocatedSet && edit3d.allocatedAction == edit3d.action) return;
  if (edit3d.allocatedSet && edit3d.allocatedFree) {
    // Noted before the clean-up runs, so code called from it can already ask win3dFreedAction.
    freedAction = edit3d.allocatedAction;
    edit3d.allocatedFree();
  }
  // The registration is cleared even if no function was given, so the next call has nothing to
  // free. The old allocatedAction may stay, since it counts only while allocatedSet is on.
  edit3d.allocatedSet = 0;
  edit3d.allocatedFree = NULL;
}

// Reading does not reset it: the value stands until win3dFreeAllocatedAction runs another
// clean-up. One run from win3dSetAllocatedAction is not noted here.
int win3dFreedAction(void) { return freedAction; }
