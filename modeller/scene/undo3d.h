/* The undo ring: before a command changes the scene it pushes a step
   holding private copies of what it is about to change (the selected
   objects, the 2D shapes being drawn, the 3D curve being drawn, the blob
   being edited); undo hands the copies back. Up to 32 steps, the oldest
   dropped when the ring is full; no redo. Steps of the object family
   (kinds 0, 1, 2) are pushed and undone while objects, faces, vertices or
   edges are selected, the shape, curve and blob steps while their
   selection kinds are current; in the other selection kinds nothing is
   pushed or undone.

   Object copies are held compactly (each mesh's per-face arrays in one
   block) and made whole again when they go back into the scene. A step
   owns its copies until they are handed back or the step is freed. The
   routines work on the global edit state. */
#ifndef UNDO3D_H
#define UNDO3D_H

#include "edit3d.h"

/* Pushes a step of that kind (used in the object family; the other
   families take their kind from the selection kind), label and action. */
void edit3dAddUndo(int kind, const char *label, int undoAction);
/* Undoes the n newest steps (clamped to the steps held). When there is a
   step to undo, the registered clean-up of the current tool runs first
   (and is unregistered), so no tool keeps pointers into what the undo
   frees. */
void edit3dUndo(int n);
/* Lists the steps in the choice window and undoes as many as chosen. */
void edit3dUndoAskLevel(void);
/* Drops the newest step (an operation abandoned right after its push). */
void edit3dUndoRemove(void);
/* Frees every step. */
void edit3dUndoEmpty(void);
/* Frees the contents of the step at a ring position. */
void edit3dUndoFree(int position);
/* As edit3dUndoEmpty for any edit state. */
void undo3dEmptyRing(edit3dDef *edit);

#endif
