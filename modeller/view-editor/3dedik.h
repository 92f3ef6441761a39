/* The inverse-kinematics tool of the 3D views: a press chooses a posed bone end, each drag event turns the joints from
 * that bone up to the root's son by 200 solver steps towards the pointer. */
/* The tool poses the edit keyframe (edit3d.keyframe) of the edited object
   (edit3d.animObj): it changes the X and Y rotations of the joints only,
   poses the skeleton after every step and skins the mesh once per event
   (keyframeSetPos: rest positions in the mesh's world positions, posed
   ones written to local) and pushes no undo
   step. The chain is a list of the keyframe's joints (the joints are not
   owned); it lives from a press to the release, or until the clean-up or
   a change of the edit keyframe drops it. Without an edited object or an
   edit keyframe every event does nothing. Everything runs on the
   modeller's logic thread. */
#ifndef ED3DIK_H
#define ED3DIK_H

#include "3deddraw.h"
#include "bone3d.h"

/* Solver steps per drag event and the gain of each step. */
#define IK_STEPS 200
#define IK_GAIN 0.02f

/* The signed change in degrees (before the gain) that turning the bone
   about the axis brings towards the error: |a x e| |d x e| |error|, signed
   by (a x d) . e, where a and d are the axis and the direction (given in
   the rest frame) turned by the bone's pose, e the unit error; 0 for a
   zero error. */
float ed3ddrawIkJointGain(const bone3dDef *bone, const vector3d *error, const vector3d *axis,
                          const vector3d *direction);
/* One step over the chain (list of joint3dDef, the chosen bone's first)
   towards the target: every joint's X and Y rotations move by gain times
   their joint gain for the error at the chosen end (computed once), held
   in the bone's range (a range whose minimum is not below its maximum
   keeps the angle) and brought into -360..360. */
void ed3ddrawIkStep(listDef *chain, const vector3d *target, float gain);

/* Action 520; returns 1. */
int ed3ddrawIkEv(int type, int x, int y, int key, grObjDef *view);

/* The drag state, shared by the four views: the chain (null: no drag),
   the keyframe it belongs to, and the chosen end with its view depth at
   the press. */
typedef struct {
  listDef *chain;
  void *keyframe;
  point3dDef depth;
} ed3dIkDragDef;

extern ed3dIkDragDef ed3dIkDrag;
/* Drops the chain (the clean-up of action 520). */
void ed3ddrawIkResetDrag(void);
/* Enters action 520: ends the clean-up of the tool in progress and
   registers this one's. 0 and nothing changed without an edited object
   with a skeleton and an edit keyframe. */
int ed3ddrawIkStart(void);
/* Registers the handler for action 520. */
void ed3ddrawIkRegister(void);

#endif
