/* The object tools' callbacks that the menus call: a box, a cylinder, a sphere or a cone of default size, and deleting the selected objects.

   Each is a toolkit callback (grCallbackFn; the object argument is never
   read, a direct call passes null) returning 1. Each writes its log line,
   changes the global edit state edit3d, pushes its undo step and reaches
   the main window through edit3dHooks (refresh, action change). */
#ifndef OBJ3DTOOL_H
#define OBJ3DTOOL_H

#include "grframe.h"

int addCubeCallback(grObjDef *object);
int addCylinderCallback(grObjDef *object);
int addSphereCallback(grObjDef *object);
int addConeCallback(grObjDef *object);
int del3dObjCallback(grObjDef *object);

/* What every addition does once its constructor made and selected the new
   object: the object tools become current and the step is undoable under
   undoLabel. Returns 1, as the callbacks do. */
int obj3dToolAdded(const char *undoLabel);

#endif
