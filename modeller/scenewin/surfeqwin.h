/* The modal "Surface Equation" window: the expression z = f(x, y) and the
   x and y ranges and steps of an equation surface. Its widgets are static
   and keep their texts between openings. It runs on the logic thread, one
   opening at a time (a nested opening returns null at once). */
#ifndef SURFEQWIN_H
#define SURFEQWIN_H

#include "equation3d.h"
#include "graphobj.h"

/* Builds the window's widgets once; later calls do nothing. */
void surfaceEquationWinInit(void);
/* Shows the window (with initial's numbers, "%g", and expression when
   given, else the texts of the last closing) until "Ok" or "Cancel". "Ok"
   (or Enter in the expression) gives a new record, the caller's, with a
   copy of the expression and the six numbers read with atof; "Cancel"
   gives null. */
equation3dDef *surfaceEquationWinOpen(const equation3dDef *initial);
/* The buttons' callbacks, and the closing of the window. */
int surfaceEquationOkCallback(grObjDef *object);
int surfaceEquationCancelCallback(grObjDef *object);
void surfaceEquationWinClose(void);

#endif
