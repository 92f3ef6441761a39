/* The inverse-kinematics tool of the 3D views: choosing a posed bone end, building the joint chain and the gradient
 * steps of a drag. */
#include "3dedik.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dedanim.h"
#include "3dedobj.h"
#include "action3d.h"
#include "keyframe.h"
#include "zkbe_main.h"
#include "util.h"

ed3dIkDragDef ed3dIkDrag;

void ed3ddrawIkResetDrag(void) {
  freeList(&ed3dIkDrag.chain);
  memset(&ed3dIkDrag, 0, sizeof ed3dIkDrag);
}

float ed3ddrawIkJointGain(const bone3dDef *bone, const vector3d *error, const vector3d *axis,
                          const vector3d *direction) {
  float length = vectorLen(error);
  if (!(length > 0)) return 0;
  vector3d e = *error;
  vectorScale(&e, 1 / length);
  vector3d a, d, c;
  vectorTransform(&a, axis, &bone->matrix);
  vectorTransform(&d, direction, &bone->matrix);
  float s1 = vectorLen(vectorCross(&c, &a, &e));
  float s2 = vectorLen(vectorCross(&c, &d, &e));
  float sign = vectorDot(vectorCross(&c, &a, &d), &e) > 0 ? 1.0f : -1.0f;
  return s1 * s2 * length * sign;
}

/* Into -360..360, as repeated turns of 360 would bring it (a value that
   is no number is left alone). */
static float wrapAngle(float angle) {
  if (angle > 360) {
    angle = fmodf(angle, 360);
    if (angle <= 0) angle += 360;
  } else if (angle < -360) {
    angle = fmodf(angle, 360);
    if (angle >= 0) angle -= 360;
  }
  return angle;
}

/* The angle moved by change, held in min..max and wrapped; an empty
   range keeps it. */
static float turn(float angle, float change, float min, float max) {
  if (!(min < max)) return angle;
  angle += change;
  if (angle < min) angle = min;
  if (angle > max) angle = max;
  return wrapAngle(angle);
}

void ed3ddrawIkStep(listDef *chain, const vector3d *target, float gain) {
  if (!chain) return;
  const bone3dDef *chosen = ((const joint3dDef *)chain->element)->bone;
  vector3d end, error;
  ed3ddrawBonePosedEnd(chosen, &end);
  vectorSub(&error, target, &end);
  for (listDef *n = chain; n; n = n->next) {
    joint3dDef *joint = (joint3dDef *)n->element;
    const bone3dDef *b = joint->bone;
    joint->xRot = turn(joint->xRot, ed3ddrawIkJointGain(b, &error, &b->xAxis.local, &b->zAxis.local) * gain, b->minXRot,
                       b->maxXRot);
    joint->yRot = turn(joint->yRot, ed3ddrawIkJointGain(b, &error, &b->yAxis.local, &b->zAxis.local) * gain, b->minYRot,
                       b->maxYRot);
  }
}

/* The first joint of the keyframe holding the bone, or null. */
static joint3dDef *jointOf(const keyframeDef *kf, const bone3dDef *bone) {
  for (int i = 0; i < kf->nbJoints; i++)
    if (kf->joints[i] && kf->joints[i]->bone == bone) return kf->joints[i];
  return NULL;
}

static void ikPress(int x, int y, grObjDef *view, keyframeDef *kf) {
  ed3dIkDragDef *d = &ed3dIkDrag;
  ed3ddrawIkResetDrag();
  const bone3dDef *chosen = NULL;
  for (int i = 0; i < kf->nbJoints && !chosen; i++) {
    const joint3dDef *joint = kf->joints[i];
    if (!joint || !joint->bone) continue;
    vector3d end;
    int sx, sy;
    ed3ddrawBonePosedEnd(joint->bone, &end);
    ed3dToolProject(view, &end, &d->depth, &sx, &sy);
    if (abs(x - sx) <= boxWidth && abs(y - sy) <= boxWidth) chosen = joint->bone;
  }
  if (!chosen) return;
  /* the chosen bone's joint, then its father's, up to the root's son */
  for (const bone3dDef *b = chosen; b->father; b = b->father) {
    joint3dDef *joint = jointOf(kf, b);
    if (joint) addElem(&d->chain, joint);
  }
  invertList(&d->chain);
  d->keyframe = kf;
  modelerRedraw();
  char text[256];
  strFormatBounded(text, sizeof text, "selected :\n%s", chosen->name ? chosen->name : "");
  ed3dToolText(view, text);
}

static void ikDrag(int x, int y, grObjDef *view, keyframeDef *kf) {
  vector3d target;
  ed3dToolMapBackAt(view, &ed3dIkDrag.depth, x, y, 0, &target);
  /* Each step reads only the bones' pose matrices: the steps between pose
     the skeleton alone (an empty mesh), and the mesh is skinned once from
     the last pose, as it would be after posing every step. */
  obj3dDef bonesOnly;
  memset(&bonesOnly, 0, sizeof bonesOnly);
  for (int i = 0; i < IK_STEPS; i++) {
    ed3ddrawIkStep(ed3dIkDrag.chain, &target, IK_GAIN);
    keyframeSetPos(kf, i + 1 < IK_STEPS ? &bonesOnly : &edit3d.animObj->mesh, &matrixUnit);
  }
  modelerRedraw();
  ed3dToolVectorText(view, "target :\nx=%g\ny=%g\nz=%g", &target);
}

int ed3ddrawIkEv(int type, int x, int y, int, grObjDef *view) {
  if (view->owner) setDrawWindow(view->owner->id);
  if (type == grEvButton2Up) {
    ed3ddrawObjDefaultPopup(view, x, y);
    return 1;
  }
  keyframeDef *kf = edit3d.keyframe;
  if (!kf || !edit3d.animObj) return 1;
  /* a chain built in another keyframe is dropped */
  if (ed3dIkDrag.chain && ed3dIkDrag.keyframe != kf) ed3ddrawIkResetDrag();
  switch (type) {
    case grEvButtonDown: ikPress(x, y, view, kf); break;
    case grEvDrag:
      if (ed3dIkDrag.chain) ikDrag(x, y, view, kf);
      break;
    case grEvButtonUp: ed3ddrawIkResetDrag(); break;
    default: break;
  }
  return 1;
}

int ed3ddrawIkStart(void) {
  if (!edit3d.animObj || !edit3d.animObj->bones || !edit3d.keyframe) return 0;
  if (edit3d.allocatedSet && edit3d.allocatedFree) {
    void (*cleanUp)(void) = edit3d.allocatedFree;
    edit3d.allocatedSet = 0;
    edit3d.allocatedFree = NULL;
    cleanUp();
  }
  ed3ddrawIkResetDrag();
  edit3d.allocatedSet = 1;
  edit3d.allocatedAction = actionPoseIk;
  edit3d.allocatedFree = ed3ddrawIkResetDrag;
  edit3d.action = actionPoseIk;
  modelerChangeAction();
  return 1;
}

void ed3ddrawIkRegister(void) { ed3ddrawRegisterTool(actionPoseIk, actionPoseIk, ed3ddrawIkEv); }
