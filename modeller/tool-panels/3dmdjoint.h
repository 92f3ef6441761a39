/* The modal "Join Definition" window: the joint type of a bone (none, rotation, translation) and the limits of its
   degrees of freedom.

   The window and its widgets are one static record built on first use and
   kept for the whole run; every opening fills them again from the bone.
   The values are written into the bone only when the modal loop ends
   ("Ok" or the close box); nothing is allocated, nothing fails: a limit
   whose text is not a number becomes 0. Runs on the logic thread. */
#ifndef MD3DJOINT_H
#define MD3DJOINT_H

#include "bone3d.h"
#include "grbutton.h"
#include "grinput.h"
#include "grradio.h"
#include "grstatic.h"

/* The limit inputs, in the order they are filled and read back. */
enum { jwMinX, jwMaxX, jwMinY, jwMaxY, jwMinZ, jwMaxZ, jwMinTrans, jwMaxTrans, jwNbLimits };

typedef struct {
  grWindowDef window;
  radioDef none, rotation, translation;
  promptDef axisPrompts[4], arrows[4];
  inputDef limits[jwNbLimits];
  buttonDef ok;
  int built;
} articulation3dWinDef;

extern articulation3dWinDef articulation3dWin;

/* Builds the widgets once. */
void articulation3dWinInit(void);
/* Fills the widgets from the bone: the box of its joint type checked (none
   for a type outside 0..2), the eight limits printed "%g". */
void articulation3dWinFill(const bone3dDef *bone);
/* Writes the widgets back: type 2 when "Translation" is checked, else 1
   for "Rotation", else 0; the eight limits read as decimal numbers. */
void articulation3dWinApply(bone3dDef *bone);
/* Fills, runs the window modally, applies; returns the bone. */
bone3dDef *articulation3dWinOpen(bone3dDef *bone);

int articulation3dWinNoneCallback(grObjDef *check);
int articulation3dWinRotCallback(grObjDef *check);
int articulation3dWinTransCallback(grObjDef *check);
/* Removes the window, which ends the modal loop; returns 0. */
int articulation3dWinOkCallback(grObjDef *button);

#endif
