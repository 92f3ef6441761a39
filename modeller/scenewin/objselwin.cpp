/* The "Select a Target" window and what it does to the chosen objects. */
#include "objselwin.h"

#include <stdio.h>
#include <string.h>

#include "askstring.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grradio.h"
#include "grstatic.h"
#include "morph3d.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "util.h"

// Offers the other objects of the scene in a modal combo and turns the pick into a morph target or
// a projection. objSelWinOpen collects the candidates, fills the static widgets and blocks in
// mainBlockLoop until selClose records which button ended the window. Only then is the combo's
// index mapped back to an object and handed to objSelApply, which does the work and may delete the
// pick.
#define PROMPT_SIZE 256

static grWindowDef selWindow;
static textDef selText;
static comboDef selCombo;
static radioDef selDelete;
static buttonDef selOk, selCancel;
static int selAccepted;
static char selPrompt[PROMPT_SIZE];

static void place(grObjDef *object, int type, int x, int y, int width, int height) {
  placeObject(object, &selWindow, type, x, y, width, height);
}

// Serves both buttons: the address of the pressed one decides, so anything but selOk counts as a
// refusal.
static int selClose(grObjDef *button) {
  selAccepted = button == &selOk;
  rmWindow(selWindow.id);
  return 0;
}

/* Removes the object from the scene and frees it. */
static void dropObject(editObj3dDef *target) {
  // The edit state must let go of the object and the scene list must lose its entry before the
  // memory goes, or both would keep a dangling pointer.
  edit3dForgetObj(&edit3d, target);
  delElem(&edit3d.objects, target);
  freeEditObj3d(target);
}

int objSelApply(editObj3dDef *obj, editObj3dDef *target, int mode, const char *name, int deleteAfter) {
  if (mode == OBJSEL_PROJECT) {
    if (!project3dObject(&obj->mesh, &target->mesh)) {
      modelerWarning("Trelliant", "Errors while projecting the object.", "Ok", NULL, NULL);
      return 0;
    }
  } else {
    int n = target->mesh.nbPoints;
    // Checked before the target is created, so a mismatch leaves obj untouched with nothing to
    // free.
    if (n != obj->mesh.nbPoints) return 0;
    morph3dTargetDef *t = newMorph3dTarget(NULL, name);
    for (int i = 0; i < n; i++) {
      point3dDef d;
      memset(&d, 0, sizeof d);
      // Stores a displacement, not a position: obj's x of 2 and the target's x of 5 give 3.
      vectorSub(&d.local, &target->mesh.points[i].local, &obj->mesh.points[i].local);
      morph3dTargetAddVertex(t, i, &d);
    }
    obj->morphTargets =
        (morph3dTargetDef **)gReallocArray(obj->morphTargets, (obj->nbMorphTargets + 1), sizeof(morph3dTargetDef *));
    obj->morphTargets[obj->nbMorphTargets++] = t;
  }
  // Reached on success only; the early returns above keep the target in the scene.
  if (deleteAfter) dropObject(target);
  return 1;
}

void objSelWinOpen(editObj3dDef *obj, int mode) {
  if (mode != OBJSEL_MORPH && mode != OBJSEL_PROJECT) return;
  listDef *candidates = NULL;
  for (listDef *n = edit3d.objects; n; n = n->next) {
    editObj3dDef *other = (editObj3dDef *)n->element;
    // Morphing pairs vertices by index and so needs equal counts; projecting accepts any other
    // object.
    if (other == obj || (mode == OBJSEL_MORPH && other->mesh.nbPoints != obj->mesh.nbPoints)) continue;
    addElemAtEnd(&candidates, other);
  }
  int count = nbElem(candidates);
  if (count == 0) {
    modelerWarning("Trelliant", "There is no object with the same number of vertices", "Ok", NULL, NULL);
    return;
  }
  const char **names = (const char **)gMallocArray((count + 1), sizeof(char *));
  int k = 0;
  for (listDef *n = candidates; n; n = n->next) {
    const char *name = ((editObj3dDef *)n->element)->csg3d.name;
    // The strings stay the objects' own. A null name becomes "" because a null entry marks the end
    // of the list.
    names[k++] = name ? name : "";
  }
  names[k] = NULL;
  /* a long name is cut to what the prompt holds */
  strFormatBounded(selPrompt, sizeof selPrompt,
                   mode == OBJSEL_MORPH ? "Select the morphing target for the object %s :"
                                        : "Select the projecting target for the object %s :",
                   obj->csg3d.name ? obj->csg3d.name : "");
  selText = textDef();
  place(&selText, grText, 5, 5, 200, 50);
  selText.text = selPrompt;
  selCombo = comboDef();
  place(&selCombo, grCombo, 5, 55, 200, 20);
  selCombo.items = names;
  selCombo.callback = emptyCallback;
  selDelete = radioDef();
  place(&selDelete, grRadio, 5, 80, 200, 20);
  selDelete.text = "Del. object after";
  selDelete.callback = emptyCallback;
  selOk = buttonDef();
  place(&selOk, grButton, 5, 110, 70, 20);
  selOk.text = "Ok";
  selOk.callback = selClose;
  selCancel = buttonDef();
  place(&selCancel, grButton, 90, 110, 70, 20);
  selCancel.text = "cancel";
  selCancel.callback = selClose;
  // Cleared before opening, so an earlier "Ok" cannot count if the window fails to open.
  selAccepted = 0;
  addObject(&selWindow, &selText);
  addObject(&selWindow, &selCombo);
  addObject(&selWindow, &selDelete);
  addObject(&selWindow, &selOk);
  addObject(&selWindow, &selCancel);
  selWindow.keyFn = NULL;
  selWindow.resizeFn = NULL;
  selWindow.closeFn = NULL;
  if (addWindow(&selWindow, CENTERED, CENTERED, "Select a Target", 215, 140)) mainBlockLoop();
  cleanWindow(&selWindow);
  if (selAccepted && selCombo.current >= 0 && selCombo.current < count) {
    // names and candidates were filled in the same order, so the combo's index also finds the
    // object.
    editObj3dDef *target = (editObj3dDef *)getNthElem(&candidates, selCombo.current);
    if (mode == OBJSEL_PROJECT) {
      objSelApply(obj, target, mode, NULL, selDelete.checked);
    } else {
      const char *answer = askString("Morphing Target", "Morphing Target name :", "");
      if (answer && answer[0]) objSelApply(obj, target, mode, answer, selDelete.checked);
    }
  }
  // Frees the array and the list cells only; the names and objects belong to the scene.
  gFree(names);
  freeList(&candidates);
  modelerUpdate();
}
