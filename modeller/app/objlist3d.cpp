/* The object list of the main window: drawing and pointer handling of its seven list kinds (objects with lights and
 * cameras, bones, sequences, keyframes, morph targets, texture projectors, blob components) and the object popup. */
#include "objlist3d.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3deddraw.h"
#include "action3d.h"
#include "askstring.h"
#include "blob3d.h"
#include "bone3d.h"
#include "grscroll.h"
#include "keyframe.h"
#include "morph3d.h"
#include "params3d.h"
#include "statwin.h"
#include "txtproj.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "util.h"

// Shows parts of the scene as one scrollable list and turns clicks on its rows into changes of the
// edit state. modeler3dSelectDraw and modeler3dSelectEvent work out the kind of list from the
// current action on each call and pass on to the object, bone or headed variant. Drawing and event
// handling take their geometry from modeler3dSelectGeom, so a click meets the row that was drawn
// there. The scroll bar is offered an event before the rows are. The object popup keeps its list
// and row in static variables, which its callbacks read back later.
#define LIST_BACKGROUND 0
#define LIST_SHOWN 30
#define LIST_HIDDEN 180
#define LIST_TREE_LINES 215

/* Our own drawings: a yellow bulb on a grey base, and a grey camera body
   with a blue lens; -1 is transparent. */
static int s_lightPixels[16 * 16];
static int s_cameraPixels[16 * 16];
rasterDef s_light = {16, 16, s_lightPixels};
rasterDef s_camera = {16, 16, s_cameraPixels};

// The pixels are computed once, when the first list is made. Until then both rasters hold only
// zeros.
static void iconsDraw(void) {
  static int drawn = 0;
  if (drawn) return;
  drawn = 1;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      // The bulb is a disc of radius 5 around (8, 6), as 25 is 5 squared. The pixel (8, 1) lies 5
      // above the centre and belongs to it; (8, 12) lies 6 below and falls to the base.
      int dx = x - 8, dy = y - 6;
      int bulb = dx * dx + dy * dy <= 25;
      int base = y >= 12 && y <= 14 && x >= 6 && x <= 10;
      s_lightPixels[y * 16 + x] = bulb ? 0xFFE040 : base ? 0x909090 : -1;
      int body = y >= 5 && y <= 12 && x >= 1 && x <= 11;
      int lens = y >= 6 && y <= 11 && x >= 12 && x <= 14;
      int lensCore = y >= 8 && y <= 9 && x >= 4 && x <= 7;
      // The blue core is tested first because it lies inside the body: at (5, 8) both conditions
      // hold, and the grey would hide it.
      s_cameraPixels[y * 16 + x] = lensCore ? 0x2040FF : body ? 0x808080 : lens ? 0x505050 : -1;
    }
}

// The list borrows the edit state and the caller owns the list. Making the icons here means that
// no list can be drawn before they exist.
selectListDef *newSelectList(edit3dDef *edit) {
  iconsDraw();
  selectListDef *list = (selectListDef *)gMalloc(sizeof(selectListDef));
  list->edit = edit;
  list->scrollPos = 0;
  list->scrollDrag = 0;
  return list;
}

// Releases the list alone; the edit state it points to is not its own.
void freeSelectList(selectListDef *list) { gFree(list); }

// Casts without a check, so the object must be a user object whose data came from newSelectList.
static selectListDef *listOf(const grObjDef *object) { return (selectListDef *)((const grUserDef *)object)->data; }

// Exact actions are tested before the number ranges, so sequence and key frame editing get their
// own lists even if their numbers fall within the bone range. The selection kind counts only when
// no action has decided. Action 559 gives bones, 560 does not.
selectListKind modeler3dSelectListKind(const edit3dDef *edit) {
  int action = edit->action;
  if (action == actionSequenceEdit) return selListSequences;
  if (action == actionKeyframeEdit) return selListKeyframes;
  if (action >= 512 && action < 560) return selListBones;
  if (action >= 576 && action < 580) return selListMorph;
  if (action == actionTextureProj) return selListProjectors;
  if (edit->selectKind == selKindBlob) return selListBlob;
  return selListObjects;
}

// Leaves a margin of 3 pixels around the rows and, on the right, 15 more for the scroll bar.
// firstTop is where row 0 starts, which lies above top once the list is scrolled.
void modeler3dSelectGeom(const grObjDef *object, int rows, selectListGeomDef *g) {
  g->left = object->x + 3;
  g->top = object->y + 3;
  g->width = object->width - 21;
  g->height = object->height - 6;
  int content = rows * lineHeight;
  // A list that fits ignores scrollPos, so a position left over from a longer list does not shift
  // it.
  g->scrollable = content > g->height;
  g->firstTop = g->top;
  // scrollPos runs in thousandths of the hidden height. With 20 rows of 16 pixels in an area of
  // 200, 120 pixels are hidden, and position 500 moves the first row up by 60. At 1000 the last
  // row ends at the bottom of the area.
  if (g->scrollable) g->firstTop -= (content - g->height) * listOf(object)->scrollPos / 1000;
}

// The bar is a temporary value built for each draw and each event. What must last, the position
// and the drag, lives in the list and is copied in here and back in scrollStep.
static scrollDef makeScroll(const grObjDef *object, const selectListGeomDef *g) {
  scrollDef bar = {};
  bar.type = grVScroll;
  bar.owner = object->owner;
  bar.x = object->x + object->width - 15;
  bar.y = object->y;
  bar.width = 15;
  bar.height = object->height;
  bar.value = listOf(object)->scrollPos;
  bar.disabled = !g->scrollable;
  bar.callback = emptyCallback;
  return bar;
}

/* Starts a draw: the inner area cleared and clipped. 0 when the object has
   no window to draw in. */
static int drawBegin(grObjDef *object, const selectListGeomDef *g) {
  // On 0 the caller must return without drawing and without drawEnd, since no window was selected.
  if (!grSelectWindow(object)) return 0;
  // The clip is exactly the inner area, so rows that are partly scrolled out cannot paint over the
  // border or the bar.
  setClipRectangle(g->left, g->top, object->x + object->width - 18, object->y + object->height - 3);
  setColor(LIST_BACKGROUND);
  putRectangle(g->left, g->top, g->left + g->width, g->top + g->height);
  return 1;
}

static void drawEnd(grObjDef *object, const selectListGeomDef *g) {
  // The clip of the rows is replaced first, because the bar lies to the right of the area they
  // were limited to.
  setClipRectangle(0, 0, 0, 0);
  scrollDef bar = makeScroll(object, g);
  vScrollDraw(&bar);
}

/* A row's text cut to the characters that fit, baseline at the row's bottom. */
static void rowText(const selectListGeomDef *g, const char *text, int x, int bottom, int cut) {
  char buffer[256];
  // One line height on the right stays free for the disc or icon of the row. A width of 180, a
  // line height of 16 and characters of 8 pixels leave 164 / 8, that is 20 characters.
  int max = cut ? (g->width - lineHeight) / charWidth : (int)sizeof(buffer) - 1;
  // A list narrower than a line height would give a negative count; it shows no text instead.
  if (max < 0) max = 0;
  /* max counts characters, each a whole UTF-8 sequence */
  const char *from = text ? text : "";
  // Copies whole characters until max are taken, the text ends, or the next one would leave no
  // room for the closing zero. Cutting by bytes could split a multibyte character.
  size_t bytes = 0;
  for (size_t step; max > 0 && (step = utf8CharBytes(from + bytes)) > 0 && bytes + step < sizeof buffer; max--)
    bytes += step;
  memcpy(buffer, from, bytes);
  buffer[bytes] = '\0';
  putString(buffer, x, bottom);
}

/* Scroll handling, the first step of every event: 1 when the scroll bar
   took the event. */
static int scrollStep(int type, int x, int y, int key, grObjDef *object, int rows) {
  selectListDef *list = listOf(object);
  selectListGeomDef g;
  modeler3dSelectGeom(object, rows, &g);
  scrollDef bar = makeScroll(object, &g);
  if (type == grEvButtonDown && grInside(&bar, x, y)) list->scrollDrag = 1;
  // A press inside the bar starts a drag, and from then on each event goes to the bar until the
  // button is released, even when the pointer has left it. Without this the rows would react in
  // the middle of a drag.
  if (!list->scrollDrag) return 0;
  objEvent(type, x, y, key, &bar);
  // Cleared after objEvent, so that the bar still receives the release itself.
  if (type == grEvButtonUp) list->scrollDrag = 0;
  // The bar is a copy, so a new value has to be carried back to the list; the redraw is spared
  // when nothing moved.
  if (bar.value != list->scrollPos) {
    list->scrollPos = bar.value;
    modeler3dSelectDraw(object);
  }
  return 1;
}

static void emptySelection(void) { edit3dEmptySelection(&edit3d); }

/* --- objects, lights and cameras --- */

static int objectRows(const edit3dDef *e) { return nbElem(e->objects) + nbElem(e->lights) + nbElem(e->cameras); }

/* A row of the list: an object (with its index among the objects), a
   light or a camera. */
typedef struct {
  // Exactly one of obj, light and camera is set in a row. objIndex is -1 for lights and cameras.
  editObj3dDef *obj;
  int objIndex;
  modelerLightDef *light;
  modelerCameraDef *camera;
} objRowDef;

/* Walks the rows in order: objects, lights, cameras. */
typedef struct {
  // The node to deliver next, not the one delivered last.
  listDef *node;
  int phase; /* 0 objects, 1 lights, 2 cameras */
  int objIndex;
} objWalkDef;

static void objWalkStart(const edit3dDef *e, objWalkDef *w) {
  w->node = e->objects;
  w->phase = 0;
  w->objIndex = 0;
}

// Fills row and returns 1, or returns 0 at the end with row untouched. Drawing and clicking both
// use this walk, which keeps their row order the same.
static int objWalkNext(const edit3dDef *e, objWalkDef *w, objRowDef *row) {
  // A loop and not a single step, because several lists may be empty: in a scene with only
  // cameras, phase goes from 0 to 2 at once.
  while (!w->node && w->phase < 2) {
    w->phase++;
    w->node = w->phase == 1 ? e->lights : e->cameras;
  }
  if (!w->node) return 0;
  row->obj = NULL;
  row->objIndex = -1;
  row->light = NULL;
  row->camera = NULL;
  if (w->phase == 0) {
    row->obj = (editObj3dDef *)w->node->element;
    // The index counts objects alone, so the popup can later find the object by its place in the
    // object list.
    row->objIndex = w->objIndex++;
  } else if (w->phase == 1) {
    row->light = (modelerLightDef *)w->node->element;
  } else {
    row->camera = (modelerCameraDef *)w->node->element;
  }
  w->node = w->node->next;
  return 1;
}

// Enough for lights and cameras, which are picked one at a time after the selection was emptied.
static selected3dDef *firstEntry(const edit3dDef *e) {
  return e->selection ? (selected3dDef *)e->selection->element : NULL;
}

static void modeler3dSelectObjDraw(grObjDef *object) {
  edit3dDef *e = listOf(object)->edit;
  int rows = objectRows(e);
  selectListGeomDef g;
  modeler3dSelectGeom(object, rows, &g);
  if (!drawBegin(object, &g)) return;
  int innerBottom = g.top + g.height, right = g.left + g.width;
  selected3dDef *first = firstEntry(e);
  objWalkDef walk;
  objRowDef row;
  objWalkStart(e, &walk);
  for (int top = g.firstTop; objWalkNext(e, &walk, &row); top += lineHeight) {
    int bottom = top + lineHeight;
    // Rows above the area are skipped but still walked, since their number sets the place of those
    // below. Below the area the loop can stop, as top only grows.
    if (bottom < g.top) continue;
    if (top >= innerBottom) break;
    if (row.obj) {
      setColor(objInSelected(e->selection, row.obj) ? selectedColor : unselectedColor);
      rowText(&g, row.obj->csg3d.name, g.left, bottom, 1);
      // The disc marks visibility by its colour. For a line height of 16, r is 8 and size is 6,
      // which puts the centre 6 pixels in from the right and from the bottom, with a radius of 3.
      int r = lineHeight / 2;
      setColor(row.obj->visible ? LIST_SHOWN : LIST_HIDDEN);
      int size = r - 2, cx = right - r - 1 + size / 2, cy = bottom - r - 1 + size / 2;
      putDisc(cx, cy, size / 2, size / 2);
    } else if (row.light) {
      // Drawing gives a nameless light a lasting name in the scene. A nameless camera stays so and
      // is drawn with empty text.
      if (!row.light->name) row.light->name = gStrdup("light");
      setColor(first && first->light == row.light ? selectedColor : unselectedColor);
      rowText(&g, row.light->name, g.left, bottom, 1);
      grPutRaster(&s_light, right - 16 - 1, bottom - 16);
    } else if (row.camera) {
      setColor(first && first->camera == row.camera ? selectedColor : unselectedColor);
      rowText(&g, row.camera->name, g.left, bottom, 1);
      grPutRaster(&s_camera, right - 16 - 1, bottom - 16);
    }
  }
  drawEnd(object, &g);
}

// The old selection is emptied first, so no object gets a second entry. Lights and cameras are not
// taken in.
static void selectAllObjects(edit3dDef *e) {
  emptySelection();
  for (listDef *l = e->objects; l; l = l->next) addElem(&e->selection, newSelected3d((editObj3dDef *)l->element));
}

// Returns 1 on every path, so the event counts as handled even when it changed nothing.
static int modeler3dSelectObjEvent(int type, int x, int y, int key, grObjDef *object) {
  edit3dDef *e = listOf(object)->edit;
  int rows = objectRows(e);
  if (scrollStep(type, x, y, key, object, rows)) return 1;
  edit3dSelectKind kind = e->selectKind;
  // For other selection kinds the rows do not react, but the list still scrolls, since the bar was
  // served before this test.
  if (kind != selKindObject && kind != selKindFace && kind != selKindVertex && kind != selKindLight &&
      kind != selKindCamera && kind != selKindEdge)
    return 1;
  if (type == grEvKey) {
    if (kind != selKindObject) return 1;
    if (key == 'a' || key == 'A') {
      selectAllObjects(e);
      modelerUpdate();
    } else if (key == 'n' || key == 'N') {
      emptySelection();
      modelerUpdate();
    }
    return 1;
  }
  if (type != grEvButtonDown && type != grEvButton2Down) return 1;
  selectListGeomDef g;
  modeler3dSelectGeom(object, rows, &g);
  int innerBottom = g.top + g.height;
  if (!(g.left < x && x < g.left + g.width)) return 1;
  objWalkDef walk;
  objRowDef row;
  objWalkStart(e, &walk);
  for (int top = g.firstTop; objWalkNext(e, &walk, &row); top += lineHeight) {
    if (top + lineHeight < g.top) continue;
    if (top >= innerBottom) break;
    // Both bounds are excluded, so the pixel between two rows belongs to neither: with a row from
    // 100 to 116, y from 101 to 115 hits it.
    if (!(top < y && y < top + lineHeight)) continue;
    // The popup opens on an object under each of the kinds let through above, not just while
    // objects are being selected.
    if (row.obj && type == grEvButton2Down) {
      modeler3dSelectPopup(object, x, y, row.objIndex);
    } else if (row.obj && kind == selKindObject) {
      // With shift held a click toggles the object and leaves the rest of the selection; without
      // it the object becomes the only one selected.
      if (shiftHeld()) {
        selected3dDef *found = NULL;
        for (listDef *l = e->selection; l && !found; l = l->next)
          if (((selected3dDef *)l->element)->obj == row.obj) found = (selected3dDef *)l->element;
        if (found) {
          // The entry leaves the list before it is freed, so the list never points to released
          // memory.
          delElem(&e->selection, found);
          freeSelectedElem(found);
        } else {
          addElem(&e->selection, newSelected3d(row.obj));
        }
      } else {
        emptySelection();
        addElem(&e->selection, newSelected3d(row.obj));
      }
      modelerUpdate();
    } else if (row.light && kind == selKindLight) {
      emptySelection();
      // A light is selected by an entry without an object whose light field is set; cameras do the
      // same with theirs. Shift has no effect here, so just one can be selected.
      selected3dDef *entry = newSelected3d(NULL);
      entry->light = row.light;
      addElem(&e->selection, entry);
      modelerUpdate();
    } else if (row.camera && kind == selKindCamera) {
      emptySelection();
      selected3dDef *entry = newSelected3d(NULL);
      entry->camera = row.camera;
      addElem(&e->selection, entry);
      modelerUpdate();
    }
    break;
  }
  return 1;
}

/* --- the object popup --- */

popupMenuDef modeler3dPopup;
// Menu callbacks receive only the menu item, so the list and the row the popup was opened on are
// remembered here.
static grObjDef *selectObj;
static int selectRow;

// Finds the object by its row each time instead of keeping a pointer, so a callback does not use
// an address remembered from before a change of the list. The callbacks test for null.
static editObj3dDef *popupObject(void) {
  if (!selectObj) return NULL;
  listDef *objects = listOf(selectObj)->edit->objects;
  return (editObj3dDef *)getNthElem(&objects, selectRow);
}

popupMenuDef *modeler3dSelectPopup(grObjDef *object, int x, int y, int row) {
  grWindowDef *window = object->owner ? getWindow(object->owner->id) : NULL;
  if (!window) return NULL;
  selectObj = object;
  selectRow = row;
  // Must follow the two assignments above, as popupObject reads them.
  editObj3dDef *obj = popupObject();
  edit3dDef *e = listOf(object)->edit;
  // Without an object the menu is built as for a visible, unselected one; its callbacks then
  // change no object.
  int shown = !obj || obj->visible, selected = obj && objInSelected(e->selection, obj);
  // Text and callback of the first two items are chosen by the same condition, so the label always
  // names what a click will do. The items without text separate the groups.
  const menuItemDef items[11] = {
      {shown ? "Hide" : "Unhide", MENU_ITEM_NORMAL, shown ? modeler3dHideCallback : modeler3dUnhideCallback, NULL,
       NULL},
      {selected ? "Unselect" : "Select", MENU_ITEM_NORMAL,
       selected ? modeler3dUnselectCallback : modeler3dSelectCallback, NULL, NULL},
      {NULL, MENU_ITEM_NORMAL, emptyCallback, NULL, NULL},
      {"Rename ...", MENU_ITEM_NORMAL, modeler3dRenameCallback, NULL, NULL},
      {"Statistics ...", MENU_ITEM_NORMAL, modeler3dStatCallback, NULL, NULL},
      {NULL, MENU_ITEM_NORMAL, emptyCallback, NULL, NULL},
      {"Select all   <a>", MENU_ITEM_NORMAL, modeler3dSelectAllCallback, NULL, NULL},
      {"Unselect all <n>", MENU_ITEM_NORMAL, modeler3dUnselectAllCallback, NULL, NULL},
      {NULL, MENU_ITEM_NORMAL, emptyCallback, NULL, NULL},
      {"Hide all", MENU_ITEM_NORMAL, modeler3dHideAllCallback, NULL, NULL},
      {"Unhide all", MENU_ITEM_NORMAL, modeler3dUnhideAllCallback, NULL, NULL},
  };
  // One static menu serves all openings and is rebuilt for each, because its labels depend on the
  // state of the object. The window borrows it.
  memset(&modeler3dPopup, 0, sizeof(modeler3dPopup));
  modeler3dPopup.type = grMenu;
  modeler3dPopup.owner = window;
  for (int i = 0; i < 11; i++) modeler3dPopup.items[i] = items[i];
  modeler3dPopup.nbItems = 11;
  modeler3dPopup.current = 0;
  modeler3dPopup.shown = 0;
  modeler3dPopup.openSub = -1;
  window->popup = &modeler3dPopup;
  return popupMenuShow(x, y, &modeler3dPopup);
}

static int setVisible(int visible) {
  editObj3dDef *obj = popupObject();
  if (obj) obj->visible = visible;
  modelerUpdate();
  return 1;
}

int modeler3dHideCallback(grObjDef *item) {
  (void)item;
  return setVisible(0);
}

int modeler3dUnhideCallback(grObjDef *item) {
  (void)item;
  return setVisible(1);
}

int modeler3dSelectCallback(grObjDef *item) {
  (void)item;
  editObj3dDef *obj = popupObject();
  // Adds to the selection without emptying it. The menu offers this only for an unselected object,
  // which avoids a second entry.
  if (obj) addElem(&edit3d.selection, newSelected3d(obj));
  modelerUpdate();
  return 1;
}

int modeler3dUnselectCallback(grObjDef *item) {
  (void)item;
  editObj3dDef *obj = popupObject();
  // The loop stops right after a removal, because the node it stands on is no longer part of the
  // list.
  for (listDef *l = edit3d.selection; obj && l; l = l->next) {
    selected3dDef *entry = (selected3dDef *)l->element;
    if (entry->obj != obj) continue;
    delElem(&edit3d.selection, entry);
    freeSelectedElem(entry);
    break;
  }
  modelerUpdate();
  return 1;
}

int modeler3dRenameCallback(grObjDef *item) {
  (void)item;
  editObj3dDef *obj = popupObject();
  if (obj) {
    char *answer = askString("Object Name", "Name :", obj->csg3d.name ? obj->csg3d.name : "");
    // The answer is copied before the old name is freed, since the old name was passed in as the
    // proposed text. No answer gives an empty name.
    char *name = gStrdup(answer ? answer : "");
    gFree(obj->csg3d.name);
    obj->csg3d.name = name;
  }
  modelerUpdate();
  return 1;
}

int modeler3dStatCallback(grObjDef *item) {
  (void)item;
  // Covers all objects of the scene, not just the one under the popup.
  stat3dWinOpen(edit3d.objects);
  modelerUpdate();
  return 1;
}

int modeler3dSelectAllCallback(grObjDef *item) {
  (void)item;
  selectAllObjects(&edit3d);
  modelerUpdate();
  return 1;
}

int modeler3dUnselectAllCallback(grObjDef *item) {
  (void)item;
  emptySelection();
  modelerUpdate();
  return 1;
}

// Changes the objects alone and leaves the selection as it is, so hidden objects may stay
// selected.
static int setAllVisible(int visible) {
  for (listDef *l = edit3d.objects; l; l = l->next) ((editObj3dDef *)l->element)->visible = visible;
  modelerUpdate();
  return 1;
}

int modeler3dHideAllCallback(grObjDef *item) {
  (void)item;
  return setAllVisible(0);
}

int modeler3dUnhideAllCallback(grObjDef *item) {
  (void)item;
  return setAllVisible(1);
}

/* --- the bone tree --- */

static bone3dDef *rootBone(const edit3dDef *e) { return e->animObj ? e->animObj->bones : NULL; }

/* Draws the bone's row and its subtree; returns the bottom of the last
   row drawn (or reached). */
static int drawBone(const selectListGeomDef *g, const edit3dDef *e, const bone3dDef *bone, int depth, int bottom) {
  // The incoming bottom is that of the row above, so the bone's own row ends one line lower. The
  // value returned becomes the starting point of the next brother, which places it below the whole
  // subtree.
  int innerBottom = g->top + g->height;
  bottom += lineHeight;
  // Each level moves 12 pixels to the right: depth 0 starts at 3, depth 2 at 27.
  int indent = depth * 12 + 3;
  if (bottom > g->top && bottom - lineHeight < innerBottom) {
    setColor(boneInSelected(e->selection, bone) ? selectedPartColor : unselectedColor);
    rowText(g, bone->name, g->left + indent, bottom, 1);
  }
  int ownBottom = bottom;
  for (int i = 0; i < bone->nbSons; i++) {
    // Once below the area nothing more can show, so the remaining sons are skipped; the value
    // returned is then no longer the full height of the tree.
    if (bottom > innerBottom) return bottom;
    // bottom is still the end of the row above the son, so half a line further is the middle of
    // the son's row.
    int middle = bottom + lineHeight / 2;
    setColor(LIST_TREE_LINES);
    putLine(g->left + indent, middle, g->left + indent + 10, middle);
    // A single vertical line, drawn with the last son, runs from under the parent to that son and
    // so passes all the brothers between.
    if (i == bone->nbSons - 1) putLine(g->left + indent, ownBottom, g->left + indent, middle);
    bottom = drawBone(g, e, bone->sons[i], depth + 1, bottom);
  }
  return bottom;
}

static void modeler3dSelectBoneDraw(grObjDef *object) {
  edit3dDef *e = listOf(object)->edit;
  bone3dDef *root = rootBone(e);
  selectListGeomDef g;
  modeler3dSelectGeom(object, root ? bone3dNbBones(root) : 0, &g);
  if (!drawBegin(object, &g)) return;
  // The root has no row above it, so the top of the first row stands in for that row's bottom.
  if (root) drawBone(&g, e, root, 0, g.firstTop);
  drawEnd(object, &g);
}

/* The bone whose row holds y, walking in drawing order. */
static bone3dDef *boneAt(bone3dDef *bone, int *top, int y) {
  // top is shared by the whole recursion and moves down one line for each bone visited, parents
  // before sons, exactly as drawBone places them. It is changed by the call, so callers pass a
  // local variable.
  if (*top < y && y < *top + lineHeight) return bone;
  *top += lineHeight;
  for (int i = 0; i < bone->nbSons; i++) {
    bone3dDef *found = boneAt(bone->sons[i], top, y);
    if (found) return found;
  }
  return NULL;
}

static joint3dDef *keyframeJoint(keyframeDef *keyframe, const bone3dDef *bone) {
  // Joints are matched by the address of their bone. A null key frame ends the loop at once and
  // gives null.
  for (int i = 0; keyframe && i < keyframe->nbJoints; i++)
    if (keyframe->joints[i]->bone == bone) return keyframe->joints[i];
  return NULL;
}

static float clampf(float v, float min, float max) {
  if (v > max) v = max;
  if (v < min) v = min;
  return v;
}

static int angle360(float angle) {
  // The fraction is cut towards zero before the angle is brought into 0 to 359: -30.7 becomes -30
  // and then 330, and 720 becomes 0.
  int a = (int)angle;
  while (a < 0) a += 360;
  while (a >= 360) a -= 360;
  return a;
}

// Turns about the bone's x axis, then about its y axis as carried along by the first turn, then
// about its z axis as carried along by both. Changing the order gives another pose for the same
// three angles.
void modeler3dRootRotation(const bone3dDef *bone, float xRot, float yRot, float zRot, matrix3d *out) {
  matrix3d r1, r2, r3, m, full;
  vector3d axis2, axis3;
  axeRotate(&bone->xAxis.local, angle360(xRot), &r1);
  vectorTransform(&axis2, &bone->yAxis.local, &r1);
  axeRotate(&axis2, angle360(yRot), &r2);
  matrix4x4Mul(&m, &r1, &r2);
  vectorTransform(&axis3, &bone->zAxis.local, &m);
  axeRotate(&axis3, angle360(zRot), &r3);
  matrix4x4Mul(&full, &m, &r3);
  // Only the 3 by 3 part is written. The fourth column of out keeps its translation, which
  // editPose has stored there just before.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) out->m[i][j] = full.m[i][j];
}

static void fill(askStringEntryDef *entry, const char *prompt, float value) {
  entry->prompt = prompt;
  snprintf(entry->answer, sizeof(entry->answer), "%g", value);
}

/* The pose edit of one bone in the edited keyframe. */
static void editPose(edit3dDef *e, bone3dDef *bone) {
  keyframeDef *keyframe = e->keyframe;
  joint3dDef *joint = keyframeJoint(keyframe, bone);
  // A bone without a joint in the edited key frame, or no edited key frame at all, opens no
  // dialog.
  if (!joint) return;
  char title[128];
  strFormatBounded(title, sizeof(title), "Bone : %s", bone->name ? bone->name : "");
  // A bone with a father moves against it, within its own limits. The root has no father and no
  // limits; it places the whole skeleton through the matrix of the key frame.
  if (bone->father) {
    askStringEntryDef entries[4];
    fill(&entries[0], "Rotation around x :", joint->xRot);
    fill(&entries[1], "Rotation around y :", joint->yRot);
    fill(&entries[2], "Rotation around z :", joint->zRot);
    fill(&entries[3], "Translation on z :", joint->trans);
    askMultipleStrings(title, 4, entries);
    // With a maximum of 90 a typed 120 is stored as 90. Text that is no number reads as 0 and is
    // then brought into the same range.
    joint->xRot = clampf((float)atof(entries[0].answer), bone->minXRot, bone->maxXRot);
    joint->yRot = clampf((float)atof(entries[1].answer), bone->minYRot, bone->maxYRot);
    joint->zRot = clampf((float)atof(entries[2].answer), bone->minZRot, bone->maxZRot);
    joint->trans = clampf((float)atof(entries[3].answer), bone->minTrans, bone->maxTrans);
  } else {
    askStringEntryDef entries[6];
    fill(&entries[0], "Translation on x :", keyframe->matrix.m[0][3]);
    fill(&entries[1], "Translation on y :", keyframe->matrix.m[1][3]);
    fill(&entries[2], "Translation on z :", keyframe->matrix.m[2][3]);
    fill(&entries[3], "Rotation around x :", joint->xRot);
    fill(&entries[4], "Rotation around y :", joint->yRot);
    fill(&entries[5], "Rotation around z :", joint->zRot);
    askMultipleStrings(title, 6, entries);
    for (int i = 0; i < 3; i++) keyframe->matrix.m[i][3] = (float)atof(entries[i].answer);
    joint->xRot = (float)atof(entries[3].answer);
    joint->yRot = (float)atof(entries[4].answer);
    joint->zRot = (float)atof(entries[5].answer);
    modeler3dRootRotation(bone, joint->xRot, joint->yRot, joint->zRot, &keyframe->matrix);
  }
  // Puts the edited pose on the mesh, so that the views drawn by the update show it.
  if (e->animObj) keyframeSetPos(keyframe, &e->animObj->mesh, &matrixUnit);
  modelerUpdate();
}

static int modeler3dSelectBoneEvent(int type, int x, int y, int key, grObjDef *object) {
  edit3dDef *e = listOf(object)->edit;
  bone3dDef *root = rootBone(e);
  if (scrollStep(type, x, y, key, object, root ? bone3dNbBones(root) : 0)) return 1;
  // Bones react when the button is released, while the object list reacts when it is pressed.
  if (!root || (type != grEvButtonUp && type != grEvButton2Up)) return 1;
  selectListGeomDef g;
  modeler3dSelectGeom(object, bone3dNbBones(root), &g);
  if (!(g.top < y && y < g.top + g.height)) return 1; /* only where rows are drawn */
  int top = g.firstTop;
  bone3dDef *bone = boneAt(root, &top, y);
  if (!bone) return 1;
  // The second button renames the bone during any of the bone actions. Only the list shows the
  // name, so just the list is drawn again.
  if (type == grEvButton2Up) {
    char *answer = askString("Bone", "Bone Name :", bone->name ? bone->name : "");
    char *name = gStrdup(answer ? answer : "");
    gFree(bone->name);
    bone->name = name;
    modeler3dSelectDraw(object);
    return 1;
  }
  if (e->action == actionBoneSelect || e->action == actionBoneAttach || e->action == actionBoneWeight) {
    emptySelection();
    // The root was reached through animObj, so animObj is not null here. The entry carries both
    // the object and the picked bone.
    selected3dDef *entry = newSelected3d(e->animObj);
    entry->bone = bone;
    addElem(&e->selection, entry);
    modelerUpdate();
  } else if (e->action == actionPoseEdit) {
    editPose(e, bone);
  }
  return 1;
}

/* --- headed lists --- */

typedef struct {
  const char *heading; /* null: nothing is drawn (no valid sequence) */
  int count;           /* entries after the heading */
  int cut;             /* texts cut to the width */
} headedDef;

static sequence3dDef *currentSequence(const edit3dDef *e) {
  sequences3dDef *set = e->animObj ? e->animObj->sequences : NULL;
  // The index may be -1 from start-up or lie past the end of another object's sequences; either
  // gives null, and the key frame list then stays empty.
  if (!set || e->sequenceIndex < 0 || e->sequenceIndex >= set->nbSequences) return NULL;
  return set->sequences[e->sequenceIndex];
}

static headedDef headedList(const edit3dDef *e, selectListKind kind) {
  headedDef h = {NULL, 0, 1};
  switch (kind) {
    case selListSequences:
      h.heading = "sequences :";
      h.count = e->animObj && e->animObj->sequences ? e->animObj->sequences->nbSequences : 0;
      break;
    case selListKeyframes: {
      sequence3dDef *s = currentSequence(e);
      if (s) {
        h.heading = s->name ? s->name : "";
        h.count = s->nbKeyframes;
      }
      break;
    }
    case selListMorph:
      h.heading = "morphing targets :";
      // One entry more than there are targets, for "no target" at the top. It is present even
      // without a morph object.
      h.count = 1 + (e->morphObj ? e->morphObj->nbMorphTargets : 0);
      break;
    case selListProjectors:
      h.heading = "projectors :";
      h.count = e->projObj ? e->projObj->nbTextureProjections : 0;
      break;
    case selListBlob:
      h.heading = "blob elems :";
      h.count = e->blob ? e->blob->nbComponents : 0;
      h.cut = 0;
      break;
    default: break;
  }
  return h;
}

/* The text of entry i and whether it is current or selected. */
static int headedEntry(const edit3dDef *e, selectListKind kind, int i, char *text, size_t size) {
  // Expects i to be below the count from headedList. That count is 0 when the object or set behind
  // it is null, which is why the pointers are followed here without tests.
  switch (kind) {
    case selListSequences: {
      sequence3dDef *s = e->animObj->sequences->sequences[i];
      strFormatBounded(text, size, "  %s", s->name ? s->name : "");
      return i == e->sequenceIndex;
    }
    case selListKeyframes: {
      keyframeDef *k = currentSequence(e)->keyframes[i];
      // Times are held in milliseconds and shown in seconds: the first key frame at 1500 reads "#0
      // -> 1.5 s".
      snprintf(text, size, "  #%d -> %g s", i, k->time / 1000.0);
      return i == e->keyframeIndex;
    }
    case selListMorph:
      if (i == 0) {
        snprintf(text, size, "  no target");
        return e->morphTarget == NULL;
      } else {
        morph3dTargetDef *t = e->morphObj->morphTargets[i - 1];
        strFormatBounded(text, size, "  %s", t->name ? t->name : "");
        return e->morphTarget == t;
      }
    case selListProjectors: {
      textureProjectionDef *p = e->projObj->textureProjections[i];
      strFormatBounded(text, size, "  %s", p->name ? p->name : "");
      return e->projection == p;
    }
    case selListBlob: {
      static const char *const names[4] = {"Sphere", "Obj", "Spline", "Ellipse"};
      int k = e->blob->components[i]->kind;
      // The number is the component's index with at least two digits: a component of kind 2 at
      // index 3 reads "Spline03". An unknown kind shows its number alone.
      snprintf(text, size, "  %s%02d", k >= 0 && k < 4 ? names[k] : "", i);
      for (listDef *l = e->selection; l; l = l->next)
        if (((selected3dDef *)l->element)->index == i) return 1;
      return 0;
    }
    default: text[0] = 0; return 0;
  }
}

static void modeler3dSelectHeadedDraw(grObjDef *object, selectListKind kind) {
  edit3dDef *e = listOf(object)->edit;
  headedDef h = headedList(e, kind);
  selectListGeomDef g;
  modeler3dSelectGeom(object, h.heading ? h.count + 1 : 0, &g);
  if (!drawBegin(object, &g)) return;
  int innerBottom = g.top + g.height;
  if (h.heading) {
    char text[256];
    if (kind == selListKeyframes)
      strFormatBounded(text, sizeof(text), "%s :", h.heading);
    else
      strFormatBounded(text, sizeof(text), "%s", h.heading);
    // The heading takes part in the scrolling and is left out as soon as it is partly above the
    // area.
    if (g.firstTop >= g.top) {
      setColor(selectedPartColor);
      rowText(&g, text, g.left, g.firstTop + lineHeight, h.cut);
    }
    for (int i = 0; i < h.count; i++) {
      int top = g.firstTop + (i + 1) * lineHeight;
      // A row cut by the upper edge is left out whole, unlike in the object list. The event
      // handler uses the same test, so such a row cannot be clicked either.
      if (top < g.top) continue;
      if (top >= innerBottom) break;
      int current = headedEntry(e, kind, i, text, sizeof(text));
      setColor(current ? selectedColor : unselectedColor);
      rowText(&g, text, g.left, top + lineHeight, h.cut);
    }
  }
  drawEnd(object, &g);
}

static void headedAct(edit3dDef *e, selectListKind kind, int i, int type) {
  switch (kind) {
    case selListSequences:
      // In this switch a return means that nothing changed, while a break leads to the update at
      // the end.
      if (type != grEvButtonUp) return;
      e->sequenceIndex = i;
      break;
    case selListKeyframes: {
      sequence3dDef *s = currentSequence(e);
      keyframeDef *k = s->keyframes[i];
      // The first button makes the key frame current and puts its pose on the mesh; the second
      // asks for a new time.
      if (type == grEvButtonUp) {
        e->keyframeIndex = i;
        if (e->animObj) keyframeSetPos(k, &e->animObj->mesh, &matrixUnit);
      } else {
        char current[64];
        snprintf(current, sizeof(current), "%g", k->time / 1000.0);
        char *answer = askString("Key frame", "Time :", current);
        /* a time that is no finite number of milliseconds an int holds
           ("nan", "1e30") leaves the key frame where it was */
        const double milliseconds = atof(answer ? answer : "0") * 1000;
        // Written as a negated test so that "nan", for which every comparison is false, is refused
        // as well. The bounds lie one outside the int range because the cast drops the fraction.
        if (!(milliseconds > INT_MIN - 1.0 && milliseconds < INT_MAX + 1.0)) break;
        k->time = (int)milliseconds;
        /* keep the sequence ordered by time: take the keyframe out and put it back */
        memmove(&s->keyframes[i], &s->keyframes[i + 1], sizeof(keyframeDef *) * (size_t)(s->nbKeyframes - i - 1));
        // The count is lowered before the key frame is added again, so the sequence holds it once
        // and at the place its new time gives.
        s->nbKeyframes--;
        sequence3dAddKeyframe(s, k);
        // A current key frame stays current: if it moves from index 0 behind two others,
        // keyframeIndex becomes 2.
        for (int j = 0; j < s->nbKeyframes; j++)
          if (s->keyframes[j] == k && e->keyframeIndex == i) e->keyframeIndex = j;
      }
      break;
    }
    case selListMorph:
      if (type != grEvButtonUp) return;
      // Entry 0 clears the target, so entry 1 stands for target 0.
      e->morphTarget = i == 0 ? NULL : e->morphObj->morphTargets[i - 1];
      break;
    case selListProjectors:
      if (type != grEvButtonUp) return;
      e->projection = e->projObj->textureProjections[i];
      if (paramsHooks.textureProjectorUpdate) paramsHooks.textureProjectorUpdate();
      break;
    case selListBlob: {
      if (type != grEvButtonUp) return;
      selected3dDef *found = NULL;
      for (listDef *l = e->selection; l && !found; l = l->next)
        if (((selected3dDef *)l->element)->index == i) found = (selected3dDef *)l->element;
      // Shift removes a selected component or adds an unselected one. A plain click empties the
      // selection first, which also frees the entry found, so it is not used after that.
      if (shiftHeld() && found) {
        delElem(&e->selection, found);
        freeSelectedElem(found);
      } else {
        if (!shiftHeld()) emptySelection();
        selected3dDef *entry = newSelected3d(NULL);
        entry->index = i;
        addElem(&e->selection, entry);
      }
      break;
    }
    default: return;
  }
  modelerUpdate();
}

static int modeler3dSelectHeadedEvent(int type, int x, int y, int key, grObjDef *object, selectListKind kind) {
  edit3dDef *e = listOf(object)->edit;
  headedDef h = headedList(e, kind);
  int rows = h.heading ? h.count + 1 : 0;
  if (scrollStep(type, x, y, key, object, rows)) return 1;
  if (!h.heading) return 1;
  // Only key frames answer to the second button, for their time dialog.
  int served = type == grEvButtonUp || (kind == selListKeyframes && type == grEvButton2Up);
  if (!served) return 1;
  selectListGeomDef g;
  modeler3dSelectGeom(object, rows, &g);
  int innerBottom = g.top + g.height;
  for (int i = 0; i < h.count; i++) {
    // Entry 0 lies one line below the heading, so a click on the heading picks nothing.
    int top = g.firstTop + (i + 1) * lineHeight;
    if (top < g.top) continue;
    if (top >= innerBottom) break;
    if (top < y && y < top + lineHeight) {
      headedAct(e, kind, i, type);
      break;
    }
  }
  return 1;
}

/* --- dispatch --- */

void modeler3dSelectDraw(grObjDef *object) {
  // All kinds share the one scroll position of the list, so it carries over when the action
  // changes the kind.
  selectListKind kind = modeler3dSelectListKind(listOf(object)->edit);
  if (kind == selListObjects)
    modeler3dSelectObjDraw(object);
  else if (kind == selListBones)
    modeler3dSelectBoneDraw(object);
  else
    modeler3dSelectHeadedDraw(object, kind);
}

// The kind is worked out again for each event, so an event is served by the variant that fits the
// action at that moment.
int modeler3dSelectEvent(int type, int x, int y, int key, grObjDef *object) {
  selectListKind kind = modeler3dSelectListKind(listOf(object)->edit);
  if (kind == selListObjects) return modeler3dSelectObjEvent(type, x, y, key, object);
  if (kind == selListBones) return modeler3dSelectBoneEvent(type, x, y, key, object);
  return modeler3dSelectHeadedEvent(type, x, y, key, object, kind);
}
