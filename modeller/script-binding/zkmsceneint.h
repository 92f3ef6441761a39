/* What the scene script libraries share among themselves: membership of
   animation records in the scene and the registration of their point
   references. Internal to the libraries. */
#ifndef ZKMSCENEINT_H
#define ZKMSCENEINT_H

#include <stdint.h>

#include "3dmath.h"
#include "zkscript.h"

/* 1 when the record hangs under one of the scene's objects. */
int zkmBoneInScene(const void *bone);
int zkmSequenceInScene(const void *sequence);
int zkmKeyframeInScene(const void *keyframe);
int zkmJointInScene(const void *joint);

/* Adds the check that knows the point records the camera, light and bone
   libraries hand out by reference (once; later calls do nothing new). */
void zkmSceneAddPointOwners(void);
/* A reference to a point of a camera, light or bone, its check added. */
uint32_t zkmScenePointRef(scriptMachineDef *m, point3dDef *p);

/* Whole degrees from a script's float: truncated toward zero and brought
   into 0..359; not-a-number gives 0. */
int zkmWholeDegrees(float angle);

#endif
