/* The blob tools: the blob toolbox, the "Blob" panel and the component panels ("Sphere", "Ellipse", "Spline", "Obj"),
   ".blb" import, OK and cancel, and the hooks through which the shape and path editors hand an edited outline or tube
   path back to its component.

   The tools work on the blob being edited (edit3d.blob, owned by the edit
   state) with the selection in the blob kind (each entry's index names a
   component). Every tool and panel callback is a toolkit callback (the
   caller is never read, a direct call passes null) returning 1; the panel
   callbacks change nothing unless exactly one component of the panel's
   kind is selected. Tools that change the blob push a blob undo step
   first.

   Editing a component's path or outline: the component stays in the blob
   (a new one, or a copy standing in for the kept original) while the
   editor works on a private copy of its path or shapes in edit3d.curve3d or
   edit3d.shapeSet (owned by the edit state), so the editors' own undo steps
   never free what the blob holds. The editor's OK hands the copy to the
   component; its cancel restores the blob exactly (the new component
   removed, or the original put back). The blob's own re-edit state (the
   object a re-edit rebuilds) is kept aside while a component is edited and
   given back at the end, so that a component edit does not turn a re-edit
   into a new object.

   OK refuses a grid step that is not a number above 0, and a blob that
   gives no surface at the step is kept in the editor after a warning. The
   panel records are static, built on first use and freed by paramFreeBlob
   at program end. Logic thread only. */
#ifndef MD3DBLOB_H
#define MD3DBLOB_H

#include "action3d.h"
#include "grframe.h"
#include "toolframe.h"

#define BLOB_NB_TOOLS 18
extern toolFuncDef blobFunc[BLOB_NB_TOOLS];
/* Registers the five panels and the table, loads the table's icons and
   tips from the settings; the result of the load. */
int blobInitTools(void);

/* The file selector of the import (the program's by default); tests
   answer it. It returns a path, or an empty text or null when cancelled. */
typedef struct {
  char *(*selectFile)(const char *filter, int save);
} blobDialogsDef;
extern blobDialogsDef blobDialogs;

/* --- the toolbox --- */

int blobSelectCallback(grObjDef *caller);
int blobMoveCallback(grObjDef *caller);
int blobRotateCallback(grObjDef *caller);
int blobScaleCallback(grObjDef *caller);
int blobAddSphereCallback(grObjDef *caller);
int blobAddEllipseCallback(grObjDef *caller);
/* A new tube whose path is then edited in the 3D curve editor. */
int blobAddSplineCallback(grObjDef *caller);
/* A new face component whose outline is then drawn in the shape editor. */
int blobAddFaceCallback(grObjDef *caller);
int blobAddCubeCallback(grObjDef *caller);
int blobAddCylinderCallback(grObjDef *caller);
int blobAddConeCallback(grObjDef *caller);
/* The first selected tube's path or face component's outline edited. */
int blobEditCallback(grObjDef *caller);
/* Removes the selected components. */
int blobDelCallback(grObjDef *caller);
int blobDupCallback(grObjDef *caller);
/* Asks a ".blb" file and replaces the blob's threshold and components by
   it; an unreadable file leaves the blob as it was. */
int blobImportCallback(grObjDef *caller);
/* Asks the grid step and polygonises the blob into a new object, or into
   the object being re-edited. */
int blobOkCallback(grObjDef *caller);
/* Drops the blob; a re-edited object stays as it was. */
int blobCancelCallback(grObjDef *caller);
int blobEmptyCallback(grObjDef *caller);

/* --- the editors' hooks (installed by the add and edit tools) --- */

/* A point was inserted into the path (it is the only selected point):
   the tube gains a radius there equal to its neighbour's. */
void curve3dBlobAdd(void);
/* Path point index was removed: the tube loses the radius of a removed
   on-curve point. */
void curve3dBlobDel(int index, void *component);
void curve3dBlobOk(void *component);
void curve3dBlobCancel(void *component);
void curve2dBlobOk(void *component);
void curve2dBlobCancel(void *component);

/* --- the panels --- */

/* "Blob": threshold, grid step of the preview, component count. */
extern paramsPanelDef paramsBlob;
void paramsBlobInit(void);
int paramsBlobCallback(grObjDef *input);
/* "Sphere": centre, radius, strength. */
extern paramsPanelDef paramsBlobSphere;
void paramsBlobSphereInit(void);
int paramsBlobSphereCallback(grObjDef *input);
/* "Ellipse": centre, three radii, strength. */
extern paramsPanelDef paramsBlobEllipse;
void paramsBlobEllipseInit(void);
int paramsBlobEllipseCallback(grObjDef *input);
/* "Spline": the picked path point, its radius, strength, and the
   interpolation of the radii (a combo in slot pfCompRY). */
extern paramsPanelDef paramsBlobSpline;
void paramsBlobSplineInit(void);
int paramsBlobSplineCallback(grObjDef *input);
/* "Obj": centre of the component's extent, radius, strength. */
extern paramsPanelDef paramsBlobObj;
void paramsBlobObjInit(void);
int paramsBlobObjCallback(grObjDef *input);
/* The items of the "Spline" panel's combo. */
extern const char *blobRadiusModes[3];
void paramFreeBlob(void);

#endif
