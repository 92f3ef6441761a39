/* The view popup of the 3D views, its "From ..." submenu, the default popup, the viewpoints of cameras and lights, and
 * the view toolbox callback. */
#include <string.h>

#include "3deddraw.h"
#include "action3d.h"
#include "grmenu.h"
#include "zkmem.h"
#include "zoom.h"

/* The popups (one static record each) and the view they were built for. */
static popupMenuDef ed3dViewMenu;
static popupMenuDef ed3dFromMenu;
// Both popup builders set this, and the item callbacks read it because they are handed the popup
// and not the view. Building a menu for another view therefore redirects later choices to that
// view.
static grObjDef *ed3dPopupView;

/* The registered window of a view, or null. */
static grWindowDef *viewWindow(const grObjDef *view) { return view && view->owner ? getWindow(view->owner->id) : NULL; }

// The static records are reused for every opening, so the old items and count are wiped before
// addItem appends again. openSub is set after the memset, which would leave it at 0 instead of -1.
static void clearPopup(popupMenuDef *popup, grWindowDef *window) {
  memset((void *)popup, 0, sizeof *popup);
  popup->type = grMenu;
  popup->owner = window;
  popup->openSub = -1;
}

// Once the record holds MENU_MAX_ITEMS entries a further item is dropped silently, so callers that
// care must check nbItems first. The text pointer is stored as given, so a name must outlive the
// popup. Separators pass a null text, and a null callback becomes emptyCallback so that the item
// still has a function to call.
static void addItem(popupMenuDef *popup, const char *text, int kind, grCallbackFn callback, void *data = NULL,
                    popupMenuDef *subMenu = NULL) {
  if (popup->nbItems >= MENU_MAX_ITEMS) return;
  menuItemDef *item = &popup->items[popup->nbItems++];
  item->text = text;
  item->kind = kind;
  item->callback = callback ? callback : emptyCallback;
  item->data = data;
  item->subMenu = subMenu;
}

// The result points into the popup's own static record and holds until that popup is rebuilt. An
// index outside the filled items gives null, which the callbacks take as nothing chosen.
static const menuItemDef *chosenItem(grObjDef *popup) {
  popupMenuDef *menu = (popupMenuDef *)popup;
  if (menu->current < 0 || menu->current >= menu->nbItems) return NULL;
  return &menu->items[menu->current];
}

/* --- the view popup --- */

static int toolboxChosen(grObjDef *) { return viewModifyToolCallback(); }

// The item's data is the draw type number itself carried in the pointer, not an address: the entry
// built for type 2 holds 2, and the cast back restores it.
static int drawTypeChosen(grObjDef *popup) {
  const menuItemDef *item = chosenItem(popup);
  if (!item || !ed3dPopupView) return 1;
  ed3ddrawOf(ed3dPopupView)->drawType = (int)(intptr_t)item->data;
  objDraw(ed3dPopupView);
  return 1;
}

// isoView flips between 0 and 1, and 0 is the perspective state that the menu shows as checked.
static int perspectiveChosen(grObjDef *) {
  if (!ed3dPopupView) return 1;
  ed3dDrawDef *draw = ed3ddrawOf(ed3dPopupView);
  draw->isoView = 1 - draw->isoView;
  objDraw(ed3dPopupView);
  return 1;
}

static int lightChosen(grObjDef *) {
  if (!ed3dPopupView) return 1;
  ed3dDrawDef *draw = ed3ddrawOf(ed3dPopupView);
  draw->lightAtUser = !draw->lightAtUser;
  objDraw(ed3dPopupView);
  return 1;
}

// The longer side of the picture becomes 100 and the other keeps the proportion, with the fraction
// cut off: 640 x 480 gives 100 x 75, and 300 x 200 gives 100 x 66. Pictures without a positive
// size are refused first, since both sides serve as divisors.
static int iconChosen(grObjDef *) {
  if (!ed3dPopupView) return 1;
  const ed3dDrawDef *draw = ed3ddrawOf(ed3dPopupView);
  const rasterDef *raster = draw->raster;
  if (!raster || raster->width <= 0 || raster->height <= 0) return 1;
  int w, h;
  if (raster->width >= raster->height) {
    w = 100;
    h = (int)(100.0f * ((float)raster->height / (float)raster->width));
  } else {
    h = 100;
    w = (int)(100.0f * ((float)raster->width / (float)raster->height));
  }
  // The edit state holds one icon at a time, so the old raster is released before its pointer is
  // overwritten.
  if (draw->edit->icon) freeRaster(draw->edit->icon);
  draw->edit->icon = zoomRaster(raster, w, h);
  return 1;
}

// Marks and checks are read from the view's state while building, so the menu has to be built anew
// for each opening to show the current settings. Null when the view has no registered window.
popupMenuDef *ed3ddrawViewPopup(grObjDef *view) {
  grWindowDef *window = viewWindow(view);
  if (!window) return NULL;
  popupMenuDef *from = ed3ddrawViewSettingPopup(view);
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  ed3dPopupView = view;
  popupMenuDef *popup = &ed3dViewMenu;
  clearPopup(popup, window);
  addItem(popup, "From ...", MENU_ITEM_NORMAL, NULL, NULL, from);
  addItem(popup, NULL, MENU_ITEM_NORMAL, NULL);
  addItem(popup, "View toolbox ...", MENU_ITEM_NORMAL, toolboxChosen);
  addItem(popup, NULL, MENU_ITEM_NORMAL, NULL);
  // The loop index is both the position in drawTypeList and the value drawTypeChosen stores, so
  // the list must follow the numbering of the draw types.
  for (int type = 0; type < ED3D_NB_DRAW_TYPES; type++)
    addItem(popup, drawTypeList[type], type == draw->drawType ? MENU_ITEM_MARKED : MENU_ITEM_NORMAL, drawTypeChosen,
            (void *)(intptr_t)type);
  addItem(popup, NULL, MENU_ITEM_NORMAL, NULL);
  addItem(popup, "Perspective view", draw->isoView == 0 ? MENU_ITEM_CHECKED : MENU_ITEM_NORMAL, perspectiveChosen);
  addItem(popup, "Light from view point", draw->lightAtUser ? MENU_ITEM_CHECKED : MENU_ITEM_NORMAL, lightChosen);
  /* The icon comes from the rendered picture: without one (8-bit
     drawing) the item is left out. */
  if ((draw->drawType == ED3D_FLAT || draw->drawType == ED3D_PHONG) && draw->raster) {
    addItem(popup, NULL, MENU_ITEM_NORMAL, NULL);
    addItem(popup, "Set as scene icon", MENU_ITEM_NORMAL, iconChosen);
  }
  return popup;
}

/* --- the "From ..." submenu --- */

/* The six axis views: the three rows (axis and translation) of each. */
static const float ed3dAxisViews[6][3][4] = {
    {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 150}}, {{0, -1, 0, 0}, {0, 0, 1, 0}, {-1, 0, 0, 150}},
    {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 150}}, {{0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 150}},
    {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 150}}, {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 150}},
};
// The order must match ed3dAxisViews, since one index picks both the name and the matrix. A name
// tells the side looked from: for "-x" the third row gives view z = x + 150, which is zero at x =
// -150.
static const char *const ed3dAxisViewNames[6] = {"-x", "+x", "-y", "+y", "-z", "+z"};

// An axis view replaces more than the matrix: it also sets the wire drawing, turns the light at
// the view point off and leaves perspective.
static int axisChosen(grObjDef *popup) {
  const menuItemDef *item = chosenItem(popup);
  if (!item || !ed3dPopupView) return 1;
  ed3dDrawDef *draw = ed3ddrawOf(ed3dPopupView);
  memcpy(draw->worldToView.m, ed3dAxisViews[(intptr_t)item->data], sizeof draw->worldToView.m);
  draw->drawType = ED3D_WIRE_ALL;
  draw->lightAtUser = 0;
  draw->isoView = 1;
  objDraw(ed3dPopupView);
  return 1;
}

// Without an installed hook the choice does nothing and returns 1, as the other callbacks do.
static int oneViewChosen(grObjDef *) {
  return edit3dHooks.modeler1ViewCallback ? edit3dHooks.modeler1ViewCallback() : 1;
}

static int fourViewsChosen(grObjDef *) {
  return edit3dHooks.modeler4StdViewCallback ? edit3dHooks.modeler4StdViewCallback() : 1;
}

static int cameraChosen(grObjDef *popup) {
  const menuItemDef *item = chosenItem(popup);
  if (!item || !ed3dPopupView) return 1;
  ed3dDrawDef *draw = ed3ddrawOf(ed3dPopupView);
  /* The camera may have left the scene since the menu was built. */
  if (!elemInList(&draw->edit->cameras, item->data)) return 1;
  viewFromCamera(draw, (const modelerCameraDef *)item->data);
  objDraw(ed3dPopupView);
  return 1;
}

static int spotChosen(grObjDef *popup) {
  const menuItemDef *item = chosenItem(popup);
  if (!item || !ed3dPopupView) return 1;
  ed3dDrawDef *draw = ed3ddrawOf(ed3dPopupView);
  // The stored pointer may be stale by now, so the light is read only after it has been found in
  // the scene's list.
  if (!elemInList(&draw->edit->lights, item->data)) return 1;
  viewFromLight(draw, (const modelerLightDef *)item->data);
  objDraw(ed3dPopupView);
  return 1;
}

// Sets ed3dPopupView itself, so the submenu also works when it is built without the main popup.
// Ten entries, separators included, come before the first camera.
popupMenuDef *ed3ddrawViewSettingPopup(grObjDef *view) {
  grWindowDef *window = viewWindow(view);
  if (!window) return NULL;
  const edit3dDef *edit = ed3ddrawOf(view)->edit;
  ed3dPopupView = view;
  popupMenuDef *popup = &ed3dFromMenu;
  clearPopup(popup, window);
  for (int i = 0; i < 6; i++) addItem(popup, ed3dAxisViewNames[i], MENU_ITEM_NORMAL, axisChosen, (void *)(intptr_t)i);
  addItem(popup, NULL, MENU_ITEM_NORMAL, NULL);
  addItem(popup, "1 view", MENU_ITEM_NORMAL, oneViewChosen);
  addItem(popup, "4 std. views", MENU_ITEM_NORMAL, fourViewsChosen);
  addItem(popup, NULL, MENU_ITEM_NORMAL, NULL);
  /* Every listed camera and spot light carries its record and works when
     chosen, however many come before it: an entry that did nothing would
     only look broken. */
  for (listDef *node = edit->cameras; node; node = node->next) {
    modelerCameraDef *camera = (modelerCameraDef *)node->element;
    // A camera without a name gets an empty text, because a null text is what separators are built
    // with.
    addItem(popup, camera->name ? camera->name : "", MENU_ITEM_NORMAL, cameraChosen, camera);
  }
  int separated = 0;
  for (listDef *node = edit->lights; node && popup->nbItems < MENU_MAX_ITEMS; node = node->next) {
    modelerLightDef *light = (modelerLightDef *)node->element;
    if (!light->lightDef.spot) continue;
    /* A separator only when a light entry can follow it. */
    if (!separated) {
      // Room is needed for the separator and one light. With a single free slot the loop ends
      // here, so the menu does not close on a bare separator.
      if (popup->nbItems + 2 > MENU_MAX_ITEMS) break;
      addItem(popup, NULL, MENU_ITEM_NORMAL, NULL);
      separated = 1;
    }
    addItem(popup, light->name ? light->name : "", MENU_ITEM_NORMAL, spotChosen, light);
  }
  return popup;
}

// Returns 1 when the popup was shown, and 0 when the view has no registered window or showing it
// failed. The window is given a pointer to the static record, not a copy of its own.
int ed3ddrawObjDefaultPopup(grObjDef *view, int x, int y) {
  popupMenuDef *popup = ed3ddrawViewPopup(view);
  if (!popup) return 0;
  popup->owner->popup = popup;
  return popupMenuShow(x, y, popup) != NULL;
}

/* --- viewpoints --- */

ed3dDrawDef *viewFromCamera(ed3dDrawDef *draw, const modelerCameraDef *camera) {
  // The direction is copied before it is normalised, so the camera's record keeps its own length
  // and need not hold a unit vector.
  vector3d z = camera->cameraDef.direction.local;
  vectorNorm(&z);
  ed3ddrawLookFrom(draw, &camera->cameraDef.position.local, &z);
  return draw;
}

ed3dDrawDef *viewFromLight(ed3dDrawDef *draw, const modelerLightDef *light) {
  vector3d z = light->lightDef.direction.local;
  vectorNorm(&z);
  ed3ddrawLookFrom(draw, &light->lightDef.position.local, &z);
  return draw;
}

int viewModifyToolCallback(void) {
  // The running action is saved before it is overwritten, and modelerChangeAction is called last
  // so that it finds both fields set.
  edit3d.pendingAction = edit3d.action;
  edit3d.action = actionViewRotateFree;
  modelerChangeAction();
  return 1;
}
