/* The duplicate chooser and the "Duplicate Objects" window. */
#include "dupwin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dprim.h"
#include "askstring.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grinput.h"
#include "grstatebar.h"
#include "grstatic.h"
#include "grtab.h"
#include "grtool.h"
#include "modicons.h"
#include "undo3d.h"
#include "util.h"
#include "view3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Runs two modal windows: a chooser that turns a pressed button into a mode code, and a window
// that reads a pattern from the current tab page and duplicates the selection with it. The pattern
// is read from the fields afresh by both the preview and Ok, and both pass it to modelerWinDup,
// the preview with a unit cube and Ok with the selected edit objects. The records are statics
// filled before the window is added, and the open flags refuse a second opening while they are in
// use. Results are left in statics or in edit3d by the button callbacks, which close the window.
static void warnTooMany(void) {
  char text[128];
  snprintf(text, sizeof text, "Too many copies: at most %d", DUP_MAX_POSITIONS);
  displayWarningMsg("Duplicate Objects", text, "Ok", NULL, NULL);
}

/* ---- the chooser ---- */

typedef struct {
  int code;
  const char *icon; /* the built-in icon */
  const char *description;
} dupModeDef;

/* The buttons in their order. */
static const dupModeDef dupModes[6] = {
    {DUP_MODE_CIRCLE, "i_cirdup", "Duplicate around a circle seted with the mouse"},
    {DUP_MODE_RECTANGLE, "i_recdup", "Duplicate on a rectangle seted with the mouse"},
    {DUP_MODE_SPLINE, "i_adpoly", "Duplicate along a 3D spline"},
    {DUP_MODE_WINDOW, "i_win", "Duplicate on a cube or a sphere with numerical values"},
    {DUP_MODE_MOUSE, "i_select", "Duplicate with the mouse"},
    {DUP_MODE_CANCEL, "i_cancel", "Cancel duplicate process"}};

#define DUP_STATE_SIZE 128

// Static because the window keeps pointers to these records while its loop runs; chooserText is
// allocated and freed by each opening.
static grWindowDef chooserWindow;
static promptDef chooserLabel;
static toolGrpDef chooserTools;
static stateBarDef chooserState;
static char *chooserText;
static int chooserCode, chooserOpen;

static void chooserHover(toolGrpItemDef *tool) {
  // The item's data points to its row in dupModes, set when the tools are filled.
  const dupModeDef *mode = (const dupModeDef *)tool->data;
  strCopyBounded(chooserText, mode && mode->description ? mode->description : "", DUP_STATE_SIZE);
  objDraw(&chooserState);
}

static int chooserPressed(grObjDef *) {
  int selected = chooserTools.selected;
  // Goes through the table because button order and codes differ: the fourth button, index 3, is
  // DUP_MODE_WINDOW, whose code is 4. An index outside the table leaves DUP_MODE_CANCEL in place.
  if (selected >= 0 && selected < 6) chooserCode = dupModes[selected].code;
  rmWindow(chooserWindow.id);
  return 0;
}

int duplicate3dWinOpen(void) {
  // A nested call would refill the records of the window on screen, so it answers as if cancelled.
  if (chooserOpen) return DUP_MODE_CANCEL;
  chooserOpen = 1;
  /* closed without a button: nothing is started */
  chooserCode = DUP_MODE_CANCEL;
  chooserLabel = promptDef();
  placeObject(&chooserLabel, &chooserWindow, grPrompt, 10, 5, 20, 14);
  chooserLabel.text = "Duplicate with :";
  chooserTools = toolGrpDef();
  placeObject(&chooserTools, &chooserWindow, grToolGrp, 5, 30, 370, 45);
  chooserTools.hSpace = 10;
  chooserTools.vSpace = 5;
  chooserTools.selected = -1;
  chooserTools.nbTools = 6;
  for (int i = 0; i < 6; i++) {
    toolGrpItemDef *tool = &chooserTools.tools[i];
    tool->width = 50;
    tool->height = 35;
    tool->image = modelerIcon(dupModes[i].icon);
    tool->tip = dupModes[i].description;
    tool->data = (void *)&dupModes[i];
    tool->callback = chooserPressed;
  }
  chooserTools.hoverCallback = chooserHover;
  // Allocated before the state bar is given the pointer, since chooserHover later rewrites this
  // same buffer in place.
  chooserText = (char *)gMalloc(DUP_STATE_SIZE);
  strCopyBounded(chooserText, "Choose the duplicate mode", DUP_STATE_SIZE);
  chooserState = stateBarDef();
  placeObject(&chooserState, &chooserWindow, grStateBar, 0, 84, 379, 25);
  chooserState.text = chooserText;
  addObject(&chooserWindow, &chooserTools);
  addObject(&chooserWindow, &chooserState);
  addObject(&chooserWindow, &chooserLabel);
  chooserWindow.keyFn = NULL;
  chooserWindow.resizeFn = NULL;
  chooserWindow.closeFn = NULL;
  chooserWindow.fixedSize = 1;
  // If the window cannot be added the loop is skipped, and the cleanup below still runs and
  // returns DUP_MODE_CANCEL.
  if (addWindow(&chooserWindow, CENTERED, CENTERED, "Duplicate Type", 380, 110)) mainBlockLoop();
  cleanWindow(&chooserWindow);
  // Freed only after cleanWindow, as the state bar's text points to it until then.
  gFree(chooserText);
  chooserText = NULL;
  chooserOpen = 0;
  return chooserCode;
}

/* ---- the "Duplicate Objects" window ---- */

typedef struct {
  const char *label; /* null: the page has no such row */
  const char *from, *to;
} dupRowDef;

// One tab page. Row i feeds component i of the pattern, so the rows must stand in the order
// walkLayout reads x, y and z: angle, radius, height for the cylinder.
typedef struct {
  const char *title;
  dupRowDef rows[3];
} dupPageDef;

static const dupPageDef dupPages[DUP_NB_LAYOUTS] = {
    {"Cube", {{"x:", "-10", "10"}, {"y:", "-10", "10"}, {"z:", "-10", "10"}}},
    {"Sphere", {{"a:", "0", "360"}, {"b:", "-90", "90"}, {"r:", "10", "10"}}},
    {"Cylinder", {{"a:", "0", "360"}, {"r:", "0", "10"}, {"h:", "-10", "10"}}},
    {"Rectangle", {{"x:", "-10", "10"}, {"y:", "-10", "10"}, {NULL, NULL, NULL}}},
    {"Circle", {{"a:", "0", "360"}, {"r:", "0", "10"}, {NULL, NULL, NULL}}},
    {"Line", {{"x:", "-10", "10"}, {NULL, NULL, NULL}, {NULL, NULL, NULL}}}};

static const int dupRowY[3] = {33, 58, 83};

// The objects of one page. Rows the page lacks keep their records unfilled, so code that reads
// them has to test the row's label first.
typedef struct {
  groupDef times, range;
  promptDef countLabel[3], rangeLabel[3];
  inputDef count[3], from[3], to[3];
} dupPageRecordsDef;

static grWindowDef dupWindow;
static tabObjDef dupTabs;
static dupPageRecordsDef dupPageRecords[DUP_NB_LAYOUTS];
static promptDef previewLabel, randomLabel, numberLabel;
static buttonDef okButton, cancelButton;
static inputDef randomInput, numberInput;
static view3dObjDef *preview;
static int dupOpen;

/* The pattern of the current page as typed. */
typedef struct {
  int layout;
  vector3d from, to;
  int n[3];
  float r;
} dupPatternDef;

static void readPattern(dupPatternDef *p) {
  // The page index doubles as the layout code, which is why dupPages follows the order of the
  // DUP_LAYOUT codes.
  p->layout = dupTabs.page;
  if (p->layout < 0 || p->layout >= DUP_NB_LAYOUTS) p->layout = 0;
  p->r = (float)atof(randomInput.text);
  float from[3] = {0, 0, 0}, to[3] = {0, 0, 0};
  const dupPageDef *page = &dupPages[p->layout];
  dupPageRecordsDef *rec = &dupPageRecords[p->layout];
  for (int i = 0; i < 3; i++) {
    // An absent row leaves its count and range at 0, and an empty count field also reads as 0; the
    // layout takes such counts as 1.
    p->n[i] = 0;
    if (!page->rows[i].label) continue;
    from[i] = (float)atof(rec->from[i].text);
    to[i] = (float)atof(rec->to[i].text);
    p->n[i] = atoi(rec->count[i].text);
  }
  p->from = {from[0], from[1], from[2]};
  p->to = {to[0], to[1], to[2]};
}

static void freeMesh(void *mesh) { freeObj3d((obj3dDef *)mesh); }
static void freeMeshList(listDef **list) { freeListAndElems(list, freeMesh); }

/* The point the preview looks at for a pattern. */
static void patternCentre(const dupPatternDef *p, vector3d *c) {
  // Only components that are lengths can be averaged into a point. A cylinder from height -10 to
  // 30 is looked at in (0, 0, 10); the sphere and the circle are centred on the origin.
  vector3d mid = {(p->from.x + p->to.x) / 2, (p->from.y + p->to.y) / 2, (p->from.z + p->to.z) / 2};
  switch (p->layout) {
    case DUP_LAYOUT_CUBE: *c = mid; break;
    case DUP_LAYOUT_CYLINDER: *c = {0, 0, mid.z}; break;
    case DUP_LAYOUT_RECTANGLE: *c = {mid.x, mid.y, 0}; break;
    case DUP_LAYOUT_LINE: *c = {mid.x, 0, 0}; break;
    default: *c = {0, 0, 0}; break;
  }
}

// Enter in a pattern field rebuilds the whole preview: the old meshes are freed, the layout is run
// on one unit cube, the camera is turned from its home position towards the pattern, and the
// position count is shown.
static int recomputePreview(grObjDef *) {
  dupPatternDef p;
  readPattern(&p);
  view3dDef *view = (view3dDef *)preview->data;
  // The meshes in the view belong to this window, so they are freed before the list is replaced.
  freeMeshList(&view->objects);
  vector3d unit = {1, 1, 1};
  obj3dDef *cube = build3dCube(&unit, 1, 1, 1);
  listDef *one = NULL;
  addElem(&one, cube);
  int count = 0;
  view->objects =
      modelerWinDup(one, p.layout, &p.from, &p.to, p.n[0], p.n[1], p.n[2], &count, p.r, dupWinCopyMesh, dupWinMoveMesh);
  // The list received copies only, so the model cube and its node can go at once.
  freeList(&one);
  freeObj3d(cube);
  vector3d centre, direction;
  patternCentre(&p, &centre);
  vectorSub(&direction, &centre, &view->homeEye);
  vectorNorm(&direction);
  vector3d eye = view->homeEye;
  view3dResetMatrix(preview, &eye, &direction);
  snprintf(numberInput.text, GR_INPUT_SIZE, "%d", count);
  objDraw(&numberInput);
  objDraw(preview);
  // With a single element the number of positions alone decides. Over the limit the list is empty,
  // the field shows 100001 and the warning comes after the redraw.
  if (count > DUP_MAX_POSITIONS) warnTooMany();
  return 1;
}

static int dupOk(grObjDef *) {
  dupPatternDef p;
  // Read again here, so values typed without pressing Enter count too. Jitter is also drawn anew,
  // so with a random amount the copies do not repeat the preview's offsets.
  readPattern(&p);
  listDef *sources = NULL;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *sel = (selected3dDef *)n->element;
    if (sel->obj) addElem(&sources, sel->obj);
  }
  int count = 0;
  listDef *copies = modelerWinDup(sources, p.layout, &p.from, &p.to, p.n[0], p.n[1], p.n[2], &count, p.r,
                                  dupWinCopyEditObj, dupWinMoveEditObj);
  // The same product that makes modelerWinDup return an empty list, so nothing has to be undone
  // here. Returning 1 without rmWindow keeps the window open for other values. With 250 positions
  // the limit is reached at 400 selected objects.
  if ((long long)count * nbElem(sources) > DUP_MAX_POSITIONS) {
    freeList(&sources);
    warnTooMany();
    return 1;
  }
  /* the copies become the scene's and the selection, so that one undo step
     (kind "added", as a paste) takes them all back */
  if (copies) edit3dEmptySelection(&edit3d);
  // Each copy enters both lists: the scene takes the object itself, the selection a new record
  // pointing to it. With nothing selected there are no copies, and the old selection and the undo
  // list stay as they were.
  for (listDef *n = copies; n; n = n->next) {
    editObj3dDef *obj = (editObj3dDef *)n->element;
    addElem(&edit3d.objects, obj);
    addElem(&edit3d.selection, newSelected3d(obj));
  }
  if (copies) edit3dAddUndo(UNDO_ADDED, "Duplicate", edit3d.action);
  // Frees the nodes only; the copied objects now belong to edit3d.objects.
  freeList(&copies);
  freeList(&sources);
  rmWindow(dupWindow.id);
  return 0;
}

static int dupCancel(grObjDef *) {
  rmWindow(dupWindow.id);
  return 0;
}

static void fillInput(inputDef *input, grWindowDef *window, int x, int y, const char *text, grCallbackFn enter) {
  *input = inputDef();
  placeObject(input, window, grInput, x, y, 70, 20);
  input->editable = 1;
  input->enterCallback = enter;
  strCopyBounded(input->text, text, GR_INPUT_SIZE);
}

static void fillLabel(promptDef *label, grWindowDef *window, int x, int y, const char *text) {
  *label = promptDef();
  placeObject(label, window, grPrompt, x, y, 20, 14);
  label->text = text;
}

static void fillPage(int index) {
  const dupPageDef *page = &dupPages[index];
  dupPageRecordsDef *rec = &dupPageRecords[index];
  rec->times = groupDef();
  placeObject(&rec->times, &dupWindow, grGroup, 10, 10, 120, 110);
  rec->times.title = "Times";
  rec->range = groupDef();
  placeObject(&rec->range, &dupWindow, grGroup, 140, 10, 200, 110);
  rec->range.title = "From, To";
  // The page's objects are registered with the tab object instead of the window, so that they
  // belong to one page; modelerDupWinOpen adds only dupTabs.
  tabObjAdd(&dupTabs, index, &rec->times);
  tabObjAdd(&dupTabs, index, &rec->range);
  for (int i = 0; i < 3; i++) {
    const dupRowDef *row = &page->rows[i];
    if (!row->label) continue;
    int y = dupRowY[i];
    // The count starts empty, which the layout reads as 1.
    fillInput(&rec->count[i], &dupWindow, 40, y, "", recomputePreview);
    fillLabel(&rec->countLabel[i], &dupWindow, 20, y + 2, row->label);
    fillInput(&rec->from[i], &dupWindow, 170, y, row->from, recomputePreview);
    fillInput(&rec->to[i], &dupWindow, 250, y, row->to, recomputePreview);
    fillLabel(&rec->rangeLabel[i], &dupWindow, 150, y + 2, row->label);
    tabObjAdd(&dupTabs, index, &rec->count[i]);
    tabObjAdd(&dupTabs, index, &rec->countLabel[i]);
    tabObjAdd(&dupTabs, index, &rec->from[i]);
    tabObjAdd(&dupTabs, index, &rec->to[i]);
    tabObjAdd(&dupTabs, index, &rec->rangeLabel[i]);
  }
}

static void fillDupWindow(void) {
  // Reset before any fillPage call, as the pages are filled by adding objects to this record.
  dupTabs = tabObjDef();
  placeObject(&dupTabs, &dupWindow, grTabObj, 5, 5, 370, 210);
  dupTabs.nbPages = DUP_NB_LAYOUTS;
  dupTabs.page = 0;
  for (int i = 0; i < DUP_NB_LAYOUTS; i++) dupTabs.pages[i].title = dupPages[i].title;
  tabObjWidth(&dupTabs);
  for (int i = 0; i < DUP_NB_LAYOUTS; i++) fillPage(i);
  fillLabel(&previewLabel, &dupWindow, 380, 10, "Preview :");
  okButton = buttonDef();
  placeObject(&okButton, &dupWindow, grButton, 10, 280, 70, 20);
  okButton.text = "Ok";
  okButton.callback = dupOk;
  cancelButton = buttonDef();
  placeObject(&cancelButton, &dupWindow, grButton, 90, 280, 70, 20);
  cancelButton.text = "Cancel";
  cancelButton.callback = dupCancel;
  fillLabel(&randomLabel, &dupWindow, 10, 225, "Random :");
  fillInput(&randomInput, &dupWindow, 70, 223, "0", recomputePreview);
  fillLabel(&numberLabel, &dupWindow, 380, 240, "Num. Objects :");
  fillInput(&numberInput, &dupWindow, 480, 238, "", emptyCallback);
  // Only recomputePreview writes this field, with the number of positions.
  numberInput.editable = 0;
}

void modelerDupWinOpen(void) {
  if (dupOpen) return;
  dupOpen = 1;
  fillDupWindow();
  grObjDef head = grObjDef();
  // head only carries the placement into newView3dObj; the object returned, not this local, is
  // added to the window.
  placeObject(&head, &dupWindow, grUser, 380, 30, 200, 200);
  vector3d eye = edit3d.viewCamera.position.local, direction = edit3d.viewCamera.direction.local;
  preview = newView3dObj(&head, &eye, &direction);
  preview->resize = GR_RESIZE_WIDTH | GR_RESIZE_HEIGHT | GR_RESIZE_X | GR_RESIZE_Y;
  ((view3dDef *)preview->data)->drawType = VIEW3D_FLAT;
  addObject(&dupWindow, &dupTabs);
  addObject(&dupWindow, preview);
  addObject(&dupWindow, &previewLabel);
  addObject(&dupWindow, &okButton);
  addObject(&dupWindow, &cancelButton);
  addObject(&dupWindow, &randomLabel);
  addObject(&dupWindow, &randomInput);
  addObject(&dupWindow, &numberLabel);
  addObject(&dupWindow, &numberInput);
  dupWindow.keyFn = NULL;
  dupWindow.resizeFn = NULL;
  dupWindow.closeFn = NULL;
  dupWindow.fixedSize = 1;
  if (addWindow(&dupWindow, CENTERED, CENTERED, "Duplicate Objects", 585, 310)) mainBlockLoop();
  cleanWindow(&dupWindow);
  // The static page records were added to the tabs on this opening and will be added again on the
  // next.
  for (int i = 0; i < DUP_NB_LAYOUTS; i++) tabObjRemoveAll(&dupTabs, i);
  // Must precede freeView3dObj, because the list of meshes is reached through the view's data.
  freeMeshList(&((view3dDef *)preview->data)->objects);
  freeView3dObj(preview);
  preview = NULL;
  dupOpen = 0;
}
