/* The skeleton and animation tools: the bone, vertex-weight, sequence, keyframe, pose-edit and play toolboxes with
   their callbacks, the "bone weighting" dialog, the "Skeleton", "Bone", "Trans. Joint", "Rot. Joint" and bone-ends
   panels, the per-bone joint panels of a pose, and the play loop.

   Everything works on the global edit state: the skeleton object
   edit3d.animObj (its root bone, mesh and sequences), the pose keyframe
   edit3d.keyframe, the current sequence and keyframe indexes, the keyframe
   clipboard edit3d.keyframeCopy and the stop flag edit3d.playStop. A
   missing object, skeleton, sequence or keyframe makes the dependent step
   do nothing; no callback shows a message and none pushes an undo step.
   Every callback returns 1.

   Ownership: the five static panels are built once and freed by
   paramsFreeAnim. The per-bone joint panels are heap records owned by the
   list skeletonAnimParams (from paramsSkeletonAnimInit to
   paramsSkeletonAnimFree, which takes them out of the parameter area and
   frees them). The pose keyframe and the clipboard are owned by the edit
   state; a keyframe handed to a sequence is owned by the sequence.
   Everything runs on the logic thread; the play loop is a nested event
   pump on it. */
#ifndef MD3DANIM_H
#define MD3DANIM_H

#include <stddef.h>

#include "3deddraw.h"
#include "action3d.h"
#include "bone3d.h"
#include "edit3d.h"
#include "g_altobj.h"
#include "grcombo.h"
#include "grinput.h"
#include "grstatic.h"
#include "keyframe.h"
#include "list.h"
#include "toolframe.h"

/* --- tool tables --- */

#define ANIMATION3D_TOOLS 12
#define ANIMWEIGHT3D_TOOLS 4
#define SEQUENCE3D_TOOLS 6
#define KEYFRAME3D_TOOLS 9
#define POSEDIT3D_TOOLS 4
#define PLAY3D_TOOLS 3
extern toolFuncDef animation3dFunc[ANIMATION3D_TOOLS];
extern toolFuncDef animWeight3dFunc[ANIMWEIGHT3D_TOOLS];
extern toolFuncDef sequence3dFunc[SEQUENCE3D_TOOLS];
extern toolFuncDef keyframe3dFunc[KEYFRAME3D_TOOLS];
extern toolFuncDef posEdit3dFunc[POSEDIT3D_TOOLS];
extern toolFuncDef play3dFunc[PLAY3D_TOOLS];

/* Start-up: registers the five panels and the six tables with the action
   switch and loads their settings; returns the sum of the loads. */
int anim3dInitTools(void);

/* What the tools ask of the program; the toolkit's own by default. Tests
   put recorders in their place. A null entry does nothing (the dialogs
   then answer with their default and Cancel). */
typedef struct {
  char *(*askString)(const char *title, const char *prompt, const char *defaultText);
  int (*askArray)(const char *title, int width, int height, arrayDef *array);
  bone3dDef *(*articulationWinOpen)(bone3dDef *bone);
  /* the status text of the play loop, shown in the object-list area */
  void (*showStatus)(const char *text);
  /* serves the pending events without waiting (how "Stop playing" and the
     other tools reach the play loop) */
  void (*pumpEvents)(void);
  /* the draw record of the current 3D view (show-bones flag); by default
     the view with the keyboard focus */
  ed3dDrawDef *(*currentView)(void);
  /* milliseconds */
  int (*clock)(void);
} anim3dHooksDef;
extern anim3dHooksDef anim3dHooks;

/* --- bone toolbox --- */

int anim3dSelectCallback(grObjDef *caller);
int anim3dEditCallback(grObjDef *caller);
int anim3dAddBoneCallback(grObjDef *caller);
/* Deletes the first selected bone (not the root; its sons go to its
   father, its joints leave every keyframe, the pose keyframe and the
   clipboard); the entry then holds the father. Also the views' popup. */
int anim3dDelBonesCallback(void);
int anim3dArticulationCallback(grObjDef *caller);
int anim3dAttachBonesCallback(grObjDef *caller);
int anim3dAttachCallback(grObjDef *caller);
int anim3dWeightCallback(grObjDef *caller);
int anim3dSequenceCallback(grObjDef *caller);
int anim3dPosEditCallback(grObjDef *caller);
int animation3dNullCallback(grObjDef *caller);

/* --- vertex-weight toolbox and the "bone weighting" dialog --- */

int animWeightSelectCallback(grObjDef *caller);
/* The dialog: one row per bone (name, mean weight of its selected attached
   vertices "%g"); on OK only the rows whose text the user changed are
   applied (0 detaches the selected vertices, another value attaches them
   and sets their weight); the selection is emptied. */
int animWeightOkCallback(grObjDef *caller);
int animWeightCancelCallback(grObjDef *caller);
/* The weighting of one bone by w over the selected vertex indexes (each
   once, in selection order): see animWeightOkCallback. */
void animWeightBone(bone3dDef *bone, const int *selected, int nbSelected, float w);

/* --- panels --- */

extern paramsPanelDef paramsAnimSkeleton, paramsBone, paramsAnimTranslation, paramsAnimRotation, paramsAnimBone;
/* The joint choices of "Bone": by joint type, the root's, and none. */
extern const char *paramsBoneJoints[4];
extern const char *paramsBoneRoot[2];
extern const char *paramsBoneNone[1];

void paramsAnimSkeletonInit(void);
/* Builds once; every call sets the joint choices for the selection. */
void paramsBoneInit(void);
void paramsAnimTranslationInit(void);
void paramsAnimRotationInit(void);
void paramsAnimBoneInit(void);
void paramsFreeAnim(void);

int paramsBoneCallback(grObjDef *combo);
int paramsAnimTranslationCallback(grObjDef *input);
int paramsAnimRotationCallback(grObjDef *input);
int paramsAnimBoneStartCallback(grObjDef *input);
int paramsAnimBoneEndCallback(grObjDef *input);

/* Moves a bone's start (its end kept) or its end (its start kept), then
   makes axis X perpendicular to the direction again, Y = direction x X and
   the length |end - start|. A start moved onto the end is refused (0,
   nothing changed); 1 otherwise. */
int anim3dMoveBoneStart(bone3dDef *bone, const vector3d *start);
int anim3dMoveBoneEnd(bone3dDef *bone, const vector3d *end);

/* A pose value held in a joint's range: lowered to max, then raised to
   min. */
float anim3dClampPose(float value, float min, float max);

/* --- per-bone joint panels of the pose --- */

/* A heap panel with up to three rows of a prompt and a float input. */
typedef struct {
  paramsPanelDef panel;
  promptDef prompts[3];
  ffvalInputDef inputs[3];
  int axes[3]; /* 0 x, 1 y, 2 z: the rotation axis of each row */
  int nbRows;
} animJointPanelDef;

typedef struct {
  bone3dDef *bone;
  joint3dDef *joint;              /* the pose keyframe's, or null */
  animJointPanelDef *rotation;    /* owned, or null */
  animJointPanelDef *translation; /* owned, or null */
} skeletonAnimParamDef;

extern listDef *skeletonAnimParams;

animJointPanelDef *paramsAnimPosRotNew(bone3dDef *bone);
animJointPanelDef *paramsAnimPosTransNew(bone3dDef *bone);
void freeSkeletonAnimElem(void *element);
void paramsSkeletonAnimInit(void);
void paramsSkeletonAnimAddToParams(void);
void paramsSkeletonAnimUpdate(void);
void paramsSkeletonAnimFree(void);
int paramsSkeletonAnimTransRotInputCallback(grObjDef *input);

/* --- sequence, keyframe, pose-edit and play toolboxes --- */

int sequence3dKeyframeCallback(grObjDef *caller);
int sequence3dEditCallback(grObjDef *caller);
int sequence3dEndCallback(grObjDef *caller);
int keyframe3dNewCallback(grObjDef *caller);
int keyframe3dEditCallback(grObjDef *caller);
int keyframe3dDelCallback(grObjDef *caller);
int keyframe3dCopyCallback(grObjDef *caller);
/* Pastes a copy of the clipboard into the current sequence (its time asked
   when the sequence has keyframes); a clipboard of another skeleton is
   not pasted. */
int keyframe3dPastCallback(grObjDef *caller);
/* Copies the current keyframe to the clipboard, then deletes it. */
int keyframe3dCutCallback(grObjDef *caller);
int keyframe3dPlayCallback(grObjDef *caller);
int keyframe3dEndCallback(grObjDef *caller);
int posEdit3dKCallback(grObjDef *caller);
int posEdit3dIKCallback(grObjDef *caller);
int posEdit3dViewCallback(grObjDef *caller);
int posEdit3dEndCallback(grObjDef *caller);
int play3dViewCallback(grObjDef *caller);
int play3dEndCallback(grObjDef *caller);

/* The stored time of a typed answer in seconds: x 1000 truncated toward
   zero (2.0009 gives 2000); text that is not a number gives 0, and values
   beyond the int range are held at it. */
int anim3dTimeOfAnswer(const char *answer);
/* The slow-down factor of a typed answer: a decimal integer, 1 for one of
   0 or less or none. */
int anim3dSpeedOfAnswer(const char *answer);

/* One pose of the play loop at p milliseconds into the sequence: the
   keyframe within 9 ms of p, keyframe 0 before the first time, or the
   interpolation of the two keyframes around p; the mesh is posed and the
   status text written (size bytes). Returns the index of the keyframe
   reached, -1 when p lies after every keyframe (nothing changed). */
int keyframe3dPlayPose(const sequence3dDef *sequence, int p, obj3dDef *mesh, char *status, size_t size);
/* The play loop: refused (0) without a valid sequence, keyframe or a last
   time above 0; otherwise plays until the stop flag is set, or the
   object, sequence or its keyframes go, or the action leaves
   actionAnimPlay; then the keyframe toolbox. Returns 1 when it played. */
int keyframe3dPlay(void);

#endif
