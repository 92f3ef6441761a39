/* The deformer tools: the start of the free, twist, stretch, blend, shear and tube deformers over the selected objects,
   the "Stretch", "Twist", "Shear" and "Blend" panels, the deformer toolboxes with OK and cancel, and the "Deformers"
   chooser.

   The lattice is the view editor's (edit3d.deform, 3deddefo.h); the tools
   enter and move between its actions through ed3ddrawDeformSetAction so
   that the lattice survives the action change. Every panel value reshapes
   the lattice from its rest positions, so a new value replaces the last
   deformation. OK keeps the shapes with one undo step that gives back the
   shapes of before the deformation; cancel puts every vertex back where it
   was. Both end in object selection with the deformed objects selected.

   Cell counts are 1 to DEFORM_MAX_CELLS per axis (a tube of at most
   DEFORM_MAX_TUBE_POINTS path points). Every callback returns 1; the
   dialogs are reached through obj3dDialogs (3dmdtobj.h). The panels are
   static records built on first use and freed by paramsFreeModifiers at
   program end. Logic thread only. */
#ifndef MD3DDEFO_H
#define MD3DDEFO_H

#include "action3d.h"
#include "grbutton.h"
#include "grframe.h"
#include "toolframe.h"

#define DEFORM_MAX_CELLS 256
/* 3n - 3 cells of a tube of n path points stay within DEFORM_MAX_CELLS. */
#define DEFORM_MAX_TUBE_POINTS 86

#define FREE_DEFORMER_NB_TOOLS 6
#define DEFORMER_NB_TOOLS 4
extern toolFuncDef freeDeformerFunc[FREE_DEFORMER_NB_TOOLS];
extern toolFuncDef stretchDeformerFunc[DEFORMER_NB_TOOLS];
extern toolFuncDef blendDeformerFunc[DEFORMER_NB_TOOLS];
extern toolFuncDef twistDeformerFunc[DEFORMER_NB_TOOLS];
extern toolFuncDef shearDeformerFunc[DEFORMER_NB_TOOLS];
extern toolFuncDef tubeDeformerFunc[DEFORMER_NB_TOOLS];
/* Registers the four panels and the six tables and runs the settings
   loader over the five of them that have settings; returns 1. */
int deformer3dInitTools(void);

/* --- starts: without a selection only the tool selection (action 10) --- */

/* Asks the cells on x, y and z ("Deform cube"). */
void startFreeDeformer(void);
void startTwistDeformer(void);
void startStretchDeformer(void);
void startBlendDeformer(void);
void startShearDeformer(void);
/* Asks the path's on-curve point count ("Tube Deformer") and makes the
   path the curve being edited. */
void startTubeDeformer(void);

/* --- toolboxes --- */

int deformEmptyCallback(grObjDef *caller);
int deformSelectCallback(grObjDef *caller);
int deformMoveCallback(grObjDef *caller);
int deformResolutionCallback(grObjDef *caller);
int deformViewCallback(grObjDef *caller);
int deformOkCallback(grObjDef *caller);
int deformCancelCallback(grObjDef *caller);

/* --- panels --- */

/* "Stretch": the profile editor (a curve edit widget owning its polygon,
   x the stretch and y the height from -1 to 1). */
extern paramsPanelDef paramsStretchModifier;
void paramsStretchModifierInit(void);
int paramsStretchModifierCallback(grObjDef *widget);
/* The profile editor of "Stretch" (null until built). */
grObjDef *stretchProfileEditor(void);
/* "Twist": the angle in degrees. */
extern paramsPanelDef paramsTwistModifier;
void paramsTwistModifierInit(void);
int paramsTwistModifierCallback(grObjDef *input);
/* "Shear": x and y. */
extern paramsPanelDef paramsShearModifier;
void paramsShearModifierInit(void);
int paramsShearModifierCallback(grObjDef *input);
/* "Blend": angle and radius. */
extern paramsPanelDef paramsBlendModifier;
void paramsBlendModifierInit(void);
int paramsBlendModifierCallback(grObjDef *input);
void paramsFreeModifiers(void);

/* --- the chooser --- */

#define DEFORM_CHOOSER_BUTTONS 7
typedef struct {
  grWindowDef window;
  buttonDef buttons[DEFORM_CHOOSER_BUTTONS]; /* Free, Blend, Shear, Twist, stretch, tube, Cancel */
} chooseDeformersWinDef;
extern chooseDeformersWinDef chooseDeformersWin;
/* Builds the window's buttons (every opening). */
void chooseDeformersWinInit(void);
/* Opens "Deformers" modally; a button starts its deformer and closes it. */
void chooseDeformersWinOpen(void);

#endif
