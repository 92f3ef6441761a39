/* The morph-target tool's handlers, the target-editing popup and its drawing hook. */
#include "3dedmorp.h"

#include "3dedcalls.h"
#include "3dedfacs.h"
#include "3dedobj.h"
#include "3dedpick.h"
#include "3dedvtx.h"
#include "action3d.h"
#include "morph3d.h"

/* The current target when it is one of the morph object's; null otherwise. */
static const morph3dTargetDef *currentTarget(void) {
  const editObj3dDef *obj = edit3d.morphObj;
  if (!obj || !edit3d.morphTarget) return NULL;
  // The target is looked up by address only, so an edit3d.morphTarget that no longer belongs to
  // the object is rejected without being read.
  for (int i = 0; i < obj->nbMorphTargets; i++)
    if (obj->morphTargets && obj->morphTargets[i] == edit3d.morphTarget) return edit3d.morphTarget;
  return NULL;
}

// Returns 1 for any event, so the two states that use it answer the same way whether or not a
// popup was opened.
static int popupOnly(int type, int x, int y, grObjDef *view) {
  if (type == grEvButton2Down) ed3ddrawObjDefaultPopup(view, x, y);
  return 1;
}

int ed3ddrawMorphEv(int type, int x, int y, int, grObjDef *view) { return popupOnly(type, x, y, view); }

int ed3ddrawMorphPlayEv(int type, int x, int y, int, grObjDef *view) { return popupOnly(type, x, y, view); }

int ed3ddrawMorphSelFacesEv(int type, int x, int y, int key, grObjDef *view) {
  // The second button is taken out before the dispatch, so neither face tool sees it and the
  // default popup opens whatever the sub-action is.
  if (type == grEvButton2Down) return popupOnly(type, x, y, view);
  switch (edit3d.morphAction) {
    case actionFaceSelect: return ed3ddrawFaceSelEv(type, x, y, key, view);
    case actionFaceRectSelect: return ed3ddrawFaceRecSelEv(type, x, y, key, view);
    default: return 1;
  }
}

// Filters the selection in place, then refills it if nothing is left. Without a current target
// every entry goes and no refill follows, so the selection ends up empty. An entry of another
// object is dropped even when its index happens to be one of the target's.
int ed3ddrawMorphKeepSelection(void) {
  const morph3dTargetDef *target = currentTarget();
  editObj3dDef *obj = edit3d.morphObj;
  int changed = 0;
  // The walk holds the address of the link, not the node. After delElem that link already leads to
  // the following entry, so it advances only past an entry that is kept; advancing after a removal
  // would skip one.
  for (listDef **link = &edit3d.selection; *link;) {
    selected3dDef *entry = (selected3dDef *)(*link)->element;
    if (target && entry->obj == obj && morph3dTargetHasVertex(target, entry->index)) {
      link = &(*link)->next;
      continue;
    }
    delElem(link, entry);
    freeSelectedElem(entry);
    changed = 1;
  }
  /* a target without vertices leaves the selection empty */
  if (!edit3d.selection && target && obj && target->nbVertices > 0 && target->vertexIndexes &&
      target->vertexIndexes[0] >= 0 && target->vertexIndexes[0] < obj->mesh.nbPoints) {
    addElem(&edit3d.selection, ed3dPickIndexEntry(obj, target->vertexIndexes[0]));
    changed = 1;
  }
  if (changed) modelerUpdate();
  return changed;
}

// The sub-action is read anew at each event and picks the vertex tool that does the work. The two
// selecting tools are marked because they can bring in vertices outside the target; the moving,
// scaling and rotating tools run on the selection as it stands.
int ed3ddrawMorphEditEv(int type, int x, int y, int key, grObjDef *view) {
  if (type == grEvButton2Down) {
    ed3ddrawMorphPopup(view, x, y);
    return 1;
  }
  ed3ddrawToolFn tool;
  int selecting = 0;
  switch (edit3d.morphAction) {
    case actionVertexSelect:
      tool = ed3ddrawVertexSelEv;
      selecting = 1;
      break;
    case actionVertexRectSelect:
      tool = ed3ddrawVertexRecSelEv;
      selecting = 1;
      break;
    case actionVertexMove: tool = ed3ddrawVertexMoveEv; break;
    case actionVertexGrab: tool = ed3ddrawVertexGrabEv; break;
    case actionVertexMoveParallel: tool = ed3ddrawVertexMoveFaceEv; break;
    case actionVertexMoveNormal: tool = ed3ddrawVertexMoveNormalEv; break;
    case actionVertexScale: tool = ed3ddrawVertexScaleEv; break;
    case actionVertexRotate: tool = ed3ddrawVertexRotateEv; break;
    default: return 1;
  }
  int result = tool(type, x, y, key, view);
  // Runs after every event passed to a selecting tool, not just the release, so a stray vertex is
  // gone before the next event arrives. The value returned is still the tool's own, whether or not
  // entries were removed.
  if (selecting) ed3ddrawMorphKeepSelection();
  return result;
}

// The item callbacks ignore the menu object they are given and pass on the result of the matching
// entry of ed3dToolCalls, so the change of state stays in the morph tool's callbacks.
static int selItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.morphingTargetEditSelCallback); }
static int recSelItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.morphingTargetEditRecSelCallback); }
static int moveItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.morphingTargetEditMoveCallback); }
static int grabItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.morphingTargetEditGrabCallback); }
static int faceMoveItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.morphingTargetEditFaceMoveCallback); }
static int normalMoveItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.morphingTargetEditNormalMoveCallback); }
static int scaleItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.morphingTargetEditScaleCallback); }
static int rotateItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.morphingTargetEditRotateCallback); }

popupMenuDef *ed3ddrawMorphPopup(grObjDef *view, int x, int y) {
  // The popup is static because the window keeps a pointer to it after this call. It is refilled
  // at each opening, which also brings the disabled items up to date.
  static popupMenuDef popup;
  // Scaling and rotating need at least two selected entries: with 0 or 1 both items are disabled,
  // with 2 both can be chosen.
  int pair = nbElem(edit3d.selection) < 2 ? MENU_ITEM_DISABLED : MENU_ITEM_NORMAL;
  ed3dToolPopupFrame(&popup, view);
  ed3dToolPopupItem(&popup, "Select vertices tool", MENU_ITEM_NORMAL, selItem, NULL);
  ed3dToolPopupItem(&popup, "Select vertices by rectangle tool", MENU_ITEM_NORMAL, recSelItem, NULL);
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Move vertices tool", MENU_ITEM_NORMAL, moveItem, NULL);
  ed3dToolPopupItem(&popup, "Grab vertices tool", MENU_ITEM_NORMAL, grabItem, NULL);
  ed3dToolPopupItem(&popup, "Move plane vertices tool", MENU_ITEM_NORMAL, faceMoveItem, NULL);
  ed3dToolPopupItem(&popup, "Move normal vertices tool", MENU_ITEM_NORMAL, normalMoveItem, NULL);
  ed3dToolPopupItem(&popup, "Scale vertices tool", pair, scaleItem, NULL);
  ed3dToolPopupItem(&popup, "Rotate vertices tool", pair, rotateItem, NULL);
  return ed3dToolPopupShow(&popup, view, x, y);
}

void ed3ddrawMorphEditDraw(grObjDef *view) {
  if (edit3d.morphAction == actionVertexRotate) ed3ddrawVertexRotateDraw(view);
}

void ed3ddrawMorpRegister(void) {
  // The actions, not the sub-actions, are registered. A change of edit3d.morphAction therefore
  // takes effect at the next event or drawing with nothing to register again.
  ed3ddrawRegisterTool(actionMorph, actionMorph, ed3ddrawMorphEv);
  ed3ddrawRegisterTool(actionMorphFaceSelect, actionMorphFaceSelect, ed3ddrawMorphSelFacesEv);
  ed3ddrawRegisterTool(actionMorphEdit, actionMorphEdit, ed3ddrawMorphEditEv);
  ed3ddrawRegisterTool(actionMorphPlay, actionMorphPlay, ed3ddrawMorphPlayEv);
  ed3ddrawRegisterOverlay(actionMorphEdit, actionMorphEdit, ED3D_OVERLAY_TOOL, ed3ddrawMorphEditDraw);
}
