/* The morph target tools: the four toolboxes of morph mode (target list, face choice, target editing, test) with their
   tool callbacks, the "Morph" panel, and the weight panels of the test step that blend the targets.

   Everything works on the morphed object of the global edit state
   (edit3d.morphObj), its current target (edit3d.morphTarget) and the morph
   sub-action (edit3d.morphAction) that the views use as the face or vertex
   tool. In morph mode a mesh vertex's local position is the shown one and
   its world position the rest one. An object owns its targets. The copy of
   the vertex array taken when target editing starts is owned here until
   the editing's OK (or program end); the weight panels are heap records
   owned here from the first refresh of the test step until its OK. Every
   callback returns 1, also when its precondition fails (then it falls back
   to the target list or does nothing). Everything runs on the logic
   thread. */
#ifndef MD3DMORP_H
#define MD3DMORP_H

#include "action3d.h"
#include "grframe.h"
#include "grinput.h"
#include "grstatic.h"
#include "morph3d.h"
#include "toolframe.h"

/* What the tools need of the program's dialogs. */
typedef struct {
  /* The one-line prompt: the text left, in a buffer of the dialog's. */
  char *(*askString)(const char *title, const char *prompt, const char *defaultText);
} morph3dHooksDef;
extern morph3dHooksDef morph3dHooks;

#define MORPHING3D_TOOLS 11
#define MORPHING3D_EDIT_TOOLS 9
#define MORPHING3D_FACE_TOOLS 3
#define MORPHING3D_PLAY_TOOLS 2
extern toolFuncDef morphing3dFunc[MORPHING3D_TOOLS];
extern toolFuncDef morphing3dEditFunc[MORPHING3D_EDIT_TOOLS];
extern toolFuncDef morphing3dFaceFunc[MORPHING3D_FACE_TOOLS];
extern toolFuncDef morphing3dPlayFunc[MORPHING3D_PLAY_TOOLS];
/* Registers the "Morph" panel and the four tables and loads their icons and
   tips; the result of the last load. */
int morphInitTools(void);

/* --- the target list --- */

int morphingTargetAddCallback(grObjDef *caller);
/* The copy starts as the source: its editing begins on the rest shape
   with the source at full strength, so that the copy's displacements are
   the source's until its vertices are moved. */
int morphingTargetDupCallback(grObjDef *caller);
int morphingTargetRmCallback(grObjDef *caller);
int morphingTargetNameCallback(grObjDef *caller);
int morphingTargetEditCallback(grObjDef *caller);
int morphingTargetPlayCallback(grObjDef *caller);
int morphingTargetOkCallback(grObjDef *caller);
int morphSpacerCallback(grObjDef *caller);

/* --- the face choice --- */

int morphingTargetFaceSelCallback(grObjDef *caller);
int morphingTargetFaceRecSelCallback(grObjDef *caller);
/* Adds the vertices of the selected faces of the morphed object to the
   current target (each once) and starts editing it. */
int morphingTargetFaceOkCallback(grObjDef *caller);

/* --- target editing (also the views' popup entries) --- */

int morphingTargetEditSelCallback(void);
int morphingTargetEditRecSelCallback(void);
int morphingTargetEditMoveCallback(void);
int morphingTargetEditGrabCallback(void);
int morphingTargetEditFaceMoveCallback(void);
int morphingTargetEditNormalMoveCallback(void);
int morphingTargetEditScaleCallback(void);
int morphingTargetEditRotateCallback(void);
/* Ends editing: the rest positions back from the copy (for the vertices
   both have), then each target vertex's displacement := shown - rest. */
int morphingTargetEditOkCallback(grObjDef *caller);

/* --- the test --- */

int morphingTargetPlayOkCallback(grObjDef *caller);

/* --- panels --- */

void paramsMorphInit(void);
void paramFreeMorph(void);
int paramsMorphNameCallback(grObjDef *input);

/* One weight panel: the panel, its cells and the target it weighs. */
typedef struct {
  paramsPanelDef panel;
  promptDef prompt;
  intInputDef input;
  char title[64];
  morph3dTargetDef *target; /* the object's */
} paramsMorphTargetDef;

/* A new weight panel of the target (the caller frees it through the list). */
paramsMorphTargetDef *paramsMorphTargetNew(morph3dTargetDef *target);
/* Builds one weight panel per target of the morphed object unless they are
   there. */
void paramsMorphTargetInit(void);
/* Stacks the weight panels in the parameter area. */
void paramsMorphTargetAddToParams(void);
/* Shows every weight and blends the targets: rest shape plus each target
   at weight / 100, in array order. */
void paramsMorphTargetUpdate(void);
/* Frees the weight panels (taken out of the parameter area first). */
void paramsMorphTargetFree(void);
int paramsMorphTargetInputCallback(grObjDef *input);
/* The weight panels, in target order (read by tests). */
listDef *paramsMorphTargetPanels(void);

#endif
