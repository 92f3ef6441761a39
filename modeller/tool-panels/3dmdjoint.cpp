/* The "Join Definition" window: joint type and limits of one bone. */
#include "3dmdjoint.h"

#include <stdio.h>
#include <stdlib.h>

#include "graphobj.h"
#include "grframe.h"
#include "zkbe_main.h"

// Lets the user edit one bone's joint type and its eight limits through a static set of widgets.
// Opening builds the widgets the first time, fills them from the bone, attaches them to the window
// and blocks in the main loop; once the loop is over the widgets are read back into the bone. The
// radio callbacks just move the check mark and Ok just removes the window, so the bone is not
// written while the loop runs. Filling, layout and reading back share one index order for the
// limits.
articulation3dWinDef articulation3dWin;

// Maps a limit index to the bone's field. The array must keep the order of the jw enum: an even
// index is a minimum, the odd one after it the maximum of the same axis. There is no range check,
// so k has to be in 0..jwNbLimits-1.
static float *boneLimit(bone3dDef *bone, int k) {
  float *const fields[jwNbLimits] = {&bone->minXRot, &bone->maxXRot, &bone->minYRot,  &bone->maxYRot,
                                     &bone->minZRot, &bone->maxZRot, &bone->minTrans, &bone->maxTrans};
  return fields[k];
}

static void placeCheck(radioDef *check, int y, const char *text, grCallbackFn callback) {
  *check = radioDef();
  placeObject(check, &articulation3dWin.window, grRadio, 10, y, 150, 20);
  check->text = text;
  check->callback = callback;
}

static void placePrompt(promptDef *prompt, int x, int y, const char *text) {
  *prompt = promptDef();
  placeObject(prompt, &articulation3dWin.window, grPrompt, x, y, 0, 0);
  prompt->text = text;
}

void articulation3dWinInit(void) {
  articulation3dWinDef *w = &articulation3dWin;
  if (w->built) return;
  placeCheck(&w->none, 10, "None", articulation3dWinNoneCallback);
  placeCheck(&w->rotation, 40, "Rotation", articulation3dWinRotCallback);
  placeCheck(&w->translation, 70, "Translation", articulation3dWinTransCallback);
  static const char *const axisTexts[4] = {"x Rotation :", "y Rotation :", "z Rotation :", "z Translation :"};
  for (int row = 0; row < 4; row++) {
    const int y = 100 + 60 * row;
    placePrompt(&w->axisPrompts[row], 10, y, axisTexts[row]);
    placePrompt(&w->arrows[row], 120, y + 27, "->");
    for (int side = 0; side < 2; side++) {
      // Row 2 (z Rotation, y 220) gets limits[4] and limits[5], that is jwMinZ on the left and
      // jwMaxZ on the right, both at y 240.
      inputDef *input = &w->limits[2 * row + side];
      *input = inputDef();
      placeObject(input, &w->window, grInput, side ? 140 : 10, y + 20, 100, 27);
      input->editable = 1;
      input->enterCallback = emptyCallback;
    }
  }
  w->ok = buttonDef();
  placeObject(&w->ok, &w->window, grButton, 10, 360, 70, 20);
  w->ok.text = "Ok";
  w->ok.callback = articulation3dWinOkCallback;
  w->built = 1;
}

void articulation3dWinFill(const bone3dDef *bone) {
  articulation3dWinDef *w = &articulation3dWin;
  w->none.checked = bone->joint == JOINT_FIXED;
  w->rotation.checked = bone->joint == JOINT_ROTATION;
  w->translation.checked = bone->joint == JOINT_TRANSLATION;
  for (int k = 0; k < jwNbLimits; k++)
    snprintf(w->limits[k].text, sizeof w->limits[k].text, "%g", *boneLimit((bone3dDef *)bone, k));
}

void articulation3dWinApply(bone3dDef *bone) {
  articulation3dWinDef *w = &articulation3dWin;
  // With no box checked, as after filling from an unknown joint type, the bone gets JOINT_FIXED.
  bone->joint = w->translation.checked ? JOINT_TRANSLATION : w->rotation.checked ? JOINT_ROTATION : JOINT_FIXED;
  for (int k = 0; k < jwNbLimits; k++) *boneLimit(bone, k) = (float)atof(w->limits[k].text);
}

bone3dDef *articulation3dWinOpen(bone3dDef *bone) {
  articulation3dWinDef *w = &articulation3dWin;
  // A second opening while the window is up must stop here: filling again would overwrite what the
  // user has typed so far.
  if (!bone || w->window.isOpen) return bone;
  articulation3dWinInit();
  articulation3dWinFill(bone);
  grObjDef *const records[] = {&w->none,           &w->rotation,       &w->translation,    &w->axisPrompts[0],
                               &w->axisPrompts[1], &w->axisPrompts[2], &w->axisPrompts[3], &w->arrows[0],
                               &w->arrows[1],      &w->arrows[2],      &w->arrows[3],      &w->limits[0],
                               &w->limits[1],      &w->limits[2],      &w->limits[3],      &w->limits[4],
                               &w->limits[5],      &w->limits[6],      &w->limits[7],      &w->ok};
  for (grObjDef *record : records) addObject(&w->window, record);
  // If addWindow returns 0 the loop is skipped, and the values just filled in are what gets
  // applied below.
  if (addWindow(&w->window, CENTERED, CENTERED, "Join Definition", 250, 390)) mainBlockLoop();
  cleanWindow(&w->window);
  articulation3dWinApply(bone);
  return bone;
}

/* The three boxes act as one choice. */
static int chooseJoint(radioDef *chosen) {
  articulation3dWinDef *w = &articulation3dWin;
  radioDef *const boxes[3] = {&w->none, &w->rotation, &w->translation};
  for (radioDef *box : boxes) {
    box->checked = box == chosen;
    // The check marks can change without a window; drawing is limited to the time it is open.
    if (w->window.isOpen) objDraw(box);
  }
  return 1;
}

int articulation3dWinNoneCallback(grObjDef *) { return chooseJoint(&articulation3dWin.none); }
int articulation3dWinRotCallback(grObjDef *) { return chooseJoint(&articulation3dWin.rotation); }
int articulation3dWinTransCallback(grObjDef *) { return chooseJoint(&articulation3dWin.translation); }

int articulation3dWinOkCallback(grObjDef *) {
  if (articulation3dWin.window.isOpen) rmWindow(articulation3dWin.window.id);
  return 0;
}
