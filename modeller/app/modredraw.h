/* The main window's refresh routines (modeler3dUpdate, modeler3dRedraw, modeler3dEdit) and the layout commands of the
   Views menu.

   The derived meshes of mirrored and subdivision objects belong to their
   objects; modeler3dRedraw rebuilds one only when its fingerprint (cage,
   level, mirror parameters) changed. Everything runs on the logic thread. */
#ifndef MODREDRAW_H
#define MODREDRAW_H

#include "csg3d.h"
#include "win3d.h"

/* Copies text (when not null, bounded to the info buffer) into the Info
   frame, redraws it and refreshes the panels. The first argument is not
   read. */
void modeler3dEdit(int unused, const char *text);
/* The full refresh: Info, derived meshes, object list, views, panels, and
   the open animation window's tree. Returns win3dSetParams' result. */
int modeler3dUpdate(void);
/* Derived meshes up to date, then the object list and the shown views. */
win3dDef *modeler3dRedraw(void);
/* Brings one object's derived mesh up to date (visible mirrored and
   subdivision objects); returns 1 when it was rebuilt. */
int modeler3dUpdateDerived(editObj3dDef *obj);

/* Panels, Info box, object list and views follow every command: after each
   input event served (the port's event end hook, set by mainApp), when the
   action, the selection or the scene's objects changed since the last
   look, the Info text is emptied and everything is refreshed
   (modeler3dUpdate); then the served window is the drawing window again.
   modeler3dCommandStart takes the first look. Logic thread. */
void modeler3dCommandStart(void);
void modeler3dCommandEnded(int windowId);

/* Forgets the fingerprints of the derived meshes (shutdown). */
void modeler3dForgetDerived(void);

/* The Views menu; each returns 1. */
int modeler1ViewCallback(grObjDef *object);
int modeler2VertViewCallback(grObjDef *object);
int modeler2HorizViewCallback(grObjDef *object);
int modeler3VertViewCallback(grObjDef *object);
int modeler3HorizViewCallback(grObjDef *object);
int modeler4ViewCallback(grObjDef *object);
int modeler4StdViewCallback(grObjDef *object);

#endif
